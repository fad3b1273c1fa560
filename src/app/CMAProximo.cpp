/*
 * Lists the airstrips, helipads and aerial-means centres near the place the main window has
 * located, in a window whose controls keep fixed positions. The constructor lays out three kind
 * boxes and a unit box above the list. aoCarregar ticks the three kinds, unticks the miles box and
 * lists once. Every later click on a box lists again through listaProximas. The place is read from
 * the main window on each listing and is never kept here.
 */
#include "app/CMAProximo.h"

#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "platform/Messages.h"
#include "resources/Pistas.h"
#include "widgets/Controlos.h"
#include "widgets/Janelas.h"
#include "widgets/ListHelpers.h"
#include "widgets/ListaVista.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace vorn::app {

using namespace widgets;

namespace {

// Top of the list in twips, just below the row of boxes, which start at MARGEM and are 255 high,
// ending at 315.
constexpr int TOPO_LISTA = 375;
constexpr int MARGEM = 60;
constexpr int LARGURA_MILHAS = 1710;

} // namespace

CMAProximo::CMAProximo(Programa& programa) : QWidget(nullptr, MOLDURA_JANELA), programa_(programa)
{
    preparaJanela(this, "CMAProximo", QStringLiteral("CMAs + Próximos"));
    widgets::setOuterSizeTwips(this, QSize(LARGURA, ALTURA));

    CKPistas = cria<QCheckBox>(this, "CKPistas", MARGEM, MARGEM, 780, 255, QStringLiteral("Pistas"));
    CKHelipistas = cria<QCheckBox>(this, "CKHelipistas", 900, MARGEM, 1100, 255, QStringLiteral("Helipistas"));
    CkCMA = cria<QCheckBox>(this, "CkCMA", 2040, MARGEM, 760, 255, QStringLiteral("CMAs"));
    // Client width in twips, used to right-align the miles box and to stretch the list; for
    // example, a width of 4560 twips puts the box's left edge at 4560 - 1710 - 60 = 2790.
    const int largura = widgets::pixelsToTwips(width());
    CKMilhasNauticas = cria<QCheckBox>(this, "CKMilhasNauticas", largura - LARGURA_MILHAS - MARGEM, MARGEM,
                                       LARGURA_MILHAS, 255, QStringLiteral("MilhasNauticas"));
    // Resizing the window moves and stretches none of the controls.
    LvPistas =
        criaLista<QTreeWidget>(this, "LvPistas", 0, TOPO_LISTA, largura, widgets::pixelsToTwips(height()) - TOPO_LISTA,
                               {.alturaUnica = false, .cabecalhoVazio = false});

    // A click on any box lists again with all four boxes as they stand, so changing the unit
    // measures again too.
    for (QCheckBox* c : {CKPistas, CKHelipistas, CkCMA, CKMilhasNauticas})
        connect(c, &QCheckBox::clicked, this, [this] { listaProximas(); });
}

void CMAProximo::aoCarregar()
{
    CKPistas->setChecked(true);
    CKHelipistas->setChecked(true);
    CkCMA->setChecked(true);
    CKMilhasNauticas->setChecked(false);
    listaProximas();
}

void CMAProximo::listaProximas()
{
    // A main window that is not loaded is treated the same as one with no located place.
    auto* principal = programa_.instancia<CartLocalizacaoOcorrencias_light>();
    const auto local = principal ? principal->localLocalizado() : std::nullopt;
    if (!local) {
        LvPistas->clear();
        platform::messages().show(MSG_SEM_LOCAL, platform::MsgKind::Plain);
        return;
    }
    // The opener reopens the toponymy database for this lookup; the place's two coordinates and
    // the four box states go through as they are.
    mostraLista(LvPistas, recursos::listaPistasProximas(programa_.globais.abreToponimia(), local->first, local->second,
                                                        CKPistas->isChecked(), CKHelipistas->isChecked(),
                                                        CkCMA->isChecked(), CKMilhasNauticas->isChecked()));
}

void CMAProximo::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    // Runs after the base close, so the program releases this instance only once the close has
    // been handled.
    programa_.descarrega<CMAProximo>();
}

} // namespace vorn::app

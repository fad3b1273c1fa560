#include "app/CMAProximo.h"

#include "app/Controlos.h"
#include "app/Globais.h"
#include "app/ListHelpers.h"
#include "app/ListaVista.h"
#include "app/MainWindow.h"
#include "widgets/Janelas.h"
#include "platform/Messages.h"
#include "widgets/Twips.h"
#include "resources/Pistas.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace vorn::app {

namespace {

constexpr int TOPO_LISTA = 375;
constexpr int MARGEM = 60;
constexpr int LARGURA_MILHAS = 1710;

} // namespace

CMAProximo::CMAProximo()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("CMAProximo"));
    setWindowTitle(QStringLiteral("CMAs + Próximos"));
    QFont f = font();
    f.setPointSizeF(8);
    setFont(f);
    widgets::setOuterSizeTwips(this, QSize(LARGURA, ALTURA));

    CKPistas = cria<QCheckBox>(this, "CKPistas", MARGEM, MARGEM, 780, 255, QStringLiteral("Pistas"));
    CKHelipistas = cria<QCheckBox>(this, "CKHelipistas", 900, MARGEM, 1100, 255, QStringLiteral("Helipistas"));
    CkCMA = cria<QCheckBox>(this, "CkCMA", 2040, MARGEM, 760, 255, QStringLiteral("CMAs"));
    const int largura = widgets::pixelsToTwips(width());
    CKMilhasNauticas = cria<QCheckBox>(this, "CKMilhasNauticas", largura - LARGURA_MILHAS - MARGEM, MARGEM,
                                       LARGURA_MILHAS, 255, QStringLiteral("MilhasNauticas"));
    LvPistas = cria<QTreeWidget>(this, "LvPistas", 0, TOPO_LISTA, largura,
                                 widgets::pixelsToTwips(height()) - TOPO_LISTA);
    // Resizing the window moves and stretches none of the controls.
    LvPistas->setRootIsDecorated(false);
    LvPistas->setAllColumnsShowFocus(true);
    LvPistas->header()->setSectionsClickable(true);

    for (QCheckBox* c : {CKPistas, CKHelipistas, CkCMA, CKMilhasNauticas})
        connect(c, &QCheckBox::clicked, this, [this] { listaProximas(); });
    connect(LvPistas->header(), &QHeaderView::sectionClicked, this,
            [this](int coluna) { ordenaColunaLista(LvPistas, coluna); });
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
    auto* principal = widgets::Janelas::instancia<CartLocalizacaoOcorrencias_light>();
    const auto local = principal ? principal->localLocalizado() : std::nullopt;
    if (!local) {
        LvPistas->clear();
        platform::messages().show(MSG_SEM_LOCAL, platform::MsgKind::Plain);
        return;
    }
    mostraLista(LvPistas, recursos::listaPistasProximas([] { return reabreToponimia(); }, local->first, local->second,
                                                        CKPistas->isChecked(), CKHelipistas->isChecked(),
                                                        CkCMA->isChecked(), CKMilhasNauticas->isChecked()));
}

void CMAProximo::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    widgets::Janelas::descarrega<CMAProximo>();
}

} // namespace vorn::app

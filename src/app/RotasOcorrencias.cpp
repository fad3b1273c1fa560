// The navigation window's tab "Ocorrências": the district command, the
// active occurrences of its server filtered by nature, their map and the
// accept of one as a waypoint.
#include "app/ComboCDOS.h"
#include "app/ControlosRotas.h"
#include "app/Globais.h"
#include "app/Programa.h"
#include "app/Rotas.h"
#include "navigation/DistritosCDOS.h"
#include "navigation/Ocorrencias.h"
#include "widgets/Controlos.h"
#include "widgets/ListaVista.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>

namespace vorn::navegacao {

// Builds the tab's controls, which ligaOcorrencias then connects, so this must run first. "Tipos
// IF" starts ticked and "Tipos Outros" unticked, so a refresh with no clicks asks only for the
// first kind. The refresher is created here because ligaOcorrencias subscribes to its terminou
// signal.
void rotas::criaOcorrencias(QWidget* pagina)
{
    widgets::criaRotulo(pagina, QStringLiteral("Nº CDOS"), 90, 105, 750);
    cmbCDOS = widgets::cria<QComboBox>(pagina, "cmbCDOS", 840, 60, 840, 315);
    cdos_ = new ComboCDOS(cmbCDOS, programa_.globais);
    CKIncendios = widgets::cria<QCheckBox>(pagina, "CKIncendios", 1900, 90, 1300, 255, QStringLiteral("Tipos IF"));
    CKIncendios->setChecked(true);
    CKOutros = widgets::cria<QCheckBox>(pagina, "CKOutros", 3300, 90, 1600, 255, QStringLiteral("Tipos Outros"));
    FrameFogos =
        widgets::cria<QGroupBox>(pagina, "FrameFogos", 60, 420, 5400, 2400, QStringLiteral("Ocorrências Activas:"));
    LvFogos = widgets::criaLista<QTreeWidget>(FrameFogos, "LvFogos", 60, 240, 5280, 2100);
    Command11 = botaoPontoSeleccionado(pagina, "Command11");
    // The button comes from the same helper as the "Ponto Selecionado" buttons of the other tabs,
    // but it is relabelled because here it only asks for the list again.
    Command11->setText(QStringLiteral("Refrescar"));
    Command20 = botaoMostrar(pagina, "Command20");
    CmdOkFogos = botaoAceitar(pagina, "CmdOkFogos");
    refrescoOcorrencias = new ListaOcorrenciasActivas(this);
}

void rotas::ligaOcorrencias()
{
    // Each filter click and the refresh button start a new request with the district, connection
    // and filters read at that moment. The rows arrive later through terminou.
    connect(CKIncendios, &QCheckBox::clicked, this, [this] { listaOcorrenciasActivas(); });
    connect(CKOutros, &QCheckBox::clicked, this, [this] { listaOcorrenciasActivas(); });
    connect(Command11, &QPushButton::clicked, this, [this] { listaOcorrenciasActivas(); });
    // A finished request replaces the rows of LvFogos with its list.
    connect(refrescoOcorrencias, &ListaOcorrenciasActivas::terminou, this,
            [this](const platform::Lista& l) { widgets::mostraLista(LvFogos, l); });
    // Rows of another district leave the screen with it.
    connect(cdos_, &ComboCDOS::distritoMudou, this, [this] {
        // The refresher is told to drop its request before the rows go, so the old district's rows
        // are not left on screen.
        refrescoOcorrencias->descarta();
        LvFogos->clear();
    });
    // Rebuilds the rows from what the list now shows. Column 0 becomes texto and the other columns
    // become subitens in order, so a 4-column list gives texto plus 3 subitens. An empty list
    // sends an empty vector to the map.
    connect(Command20, &QPushButton::clicked, this, [this] {
        std::vector<platform::Linha> linhas;
        for (int i = 0; i < LvFogos->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = LvFogos->topLevelItem(i);
            platform::Linha l;
            l.texto = item->text(0);
            for (int c = 1; c < LvFogos->columnCount(); ++c) l.subitens << item->text(c);
            linhas.push_back(std::move(l));
        }
        mostraOcorrenciasKml(linhas);
    });
    // The button and a double-click share this action. It passes the first selected row, or
    // nullptr when none is selected, and leaves that case to aceitaOcorrencia.
    const auto aceita = [this] {
        const QList<QTreeWidgetItem*> s = LvFogos->selectedItems();
        aceitaOcorrencia(s.isEmpty() ? nullptr : s.first());
    };
    connect(CmdOkFogos, &QPushButton::clicked, this, aceita);
    connect(LvFogos, &QTreeWidget::itemDoubleClicked, this, aceita);
}

void rotas::listaOcorrenciasActivas()
{
    // The district is read as the combo's current text, not as a stored index.
    refrescoOcorrencias->listaOcorrenciasActivas(cmbCDOS->currentText(), programa_.globais.ligacaoOcorrencias,
                                                 CKIncendios->isChecked(), CKOutros->isChecked());
}

} // namespace vorn::navegacao

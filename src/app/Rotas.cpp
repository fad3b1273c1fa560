/*
 * Builds and runs the air navigation window: the constructor lays out the tabs and the route frame
 * in twips and then wires the signals, and aoCarregar fills the lists and labels. LVRotas is
 * refilled only through actualizaRota, which sets aRefrescarRota_ so that selection signals during
 * the refill do not call segueSeleccao, and then calls it once at the end. mostrados_ keeps the
 * waypoints as they were last shown so that pontoNaLista can return a row's full record. The
 * status bar panels are numbered from 1. "Localizações" hides the window and gives the main window
 * back; closing the window does the same and then unloads it.
 */
#include "app/Rotas.h"

#include "app/ComboCDOS.h"
#include "app/ControlosRotas.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "navigation/DistritosCDOS.h"
#include "navigation/ListaRota.h"
#include "navigation/PontoSeleccionado.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "resources/Aereos.h"
#include "widgets/Controlos.h"
#include "widgets/Janelas.h"
#include "widgets/ListHelpers.h"
#include "widgets/ListaVista.h"
#include "widgets/Separadores.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>
#include <climits>

namespace vorn::navegacao {

namespace {

// Height of the status bar in twips: the bar sits at the bottom edge, at ALTURA minus this.
constexpr int ALTURA_BARRA = 315;
// Widths of the status bar's first four panels; the fifth takes the rest.
constexpr int LARGURA_PAINEL[] = {1800, 4200, 1200, 1200};

} // namespace

rotas::rotas(app::Programa& programa)
    : QWidget(nullptr, widgets::MOLDURA_JANELA | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint),
      programa_(programa)
{
    widgets::preparaJanela(this, "rotas", QStringLiteral("Módulo de Navegação Aérea "));
    // Fixed border: the size changes only by code.
    setFixedSize(widgets::twipsToPixels(LARGURA), widgets::twipsToPixels(ALTURA));

    SSTab1 = new widgets::Separadores(4, 300, this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    widgets::setGeometryTwips(SSTab1, 60, 60, 5600, 3900);
    const char* nomes[] = {"Ocorrências", "Coord",       "Locais",    "P. Água",
                           "Pistas",      "P. Scooping", "Aeronaves", "P.Selecc."};
    // Pages are added in the order of nomes, so the page enum values used below must equal these
    // positions.
    QWidget* paginas[8];
    for (int i = 0; i < 8; ++i) {
        paginas[i] = new QWidget;
        SSTab1->addTab(paginas[i], QString::fromUtf8(nomes[i]));
    }
    TabOcorrencias = paginas[Ocorrencias];
    TabOcorrencias->setObjectName(QStringLiteral("TabOcorrencias"));
    criaOcorrencias(TabOcorrencias);
    criaCoord(paginas[Coord]);
    criaLocais(paginas[Locais]);
    criaRecursos(paginas[PAgua], paginas[Pistas], paginas[PScooping], paginas[Aeronaves]);
    criaSeleccionado(paginas[PSelecc]);
    // Opens on the airstrip tab; the list click handler in ligaRota dispatches on this index.
    SSTab1->setCurrentIndex(Pistas);
    // Made after the tabs and before any liga call, because every connection needs its widgets to
    // exist.
    criaRota();

    ligaRota();
    ligaOcorrencias();
    ligaCoord();
    ligaLocais();
    ligaRecursos();
    ligaSeleccionado();
}

rotas::~rotas()
{
    // The route list's selection goes with its rows while the children are
    // deleted: nothing follows it then.
    disconnect(LVRotas, nullptr, this, nullptr);
}

void rotas::criaRota()
{
    Frame2 = widgets::cria<QGroupBox>(this, "Frame2", 5700, 0, 6090, 3990, QStringLiteral("Rota"));
    // One row per waypoint in route order, each leg beside its start: never sorted.
    LVRotas = widgets::criaLista<QTreeWidget>(Frame2, "LVRotas", 90, 240, 5910, 2880, {.ordenaAoClicar = false});

    auto* sair = widgets::cria<QGroupBox>(Frame2, "Frame3", 90, 3150, 1290, 780, QString());
    Command2 = widgets::cria<QPushButton>(sair, "Command2", 60, 150, 1170, 540, QStringLiteral("Localizações"));
    auto* raios = widgets::cria<QGroupBox>(Frame2, "Frame7", 1440, 3150, 2760, 780, QString());
    CMDraio = widgets::cria<QPushButton>(raios, "CMDraio", 60, 150, 840, 270, QStringLiteral("R40km"));
    cmdR50 = widgets::cria<QPushButton>(raios, "cmdR50", 960, 150, 840, 270, QStringLiteral("R70km"));
    cmdR125 = widgets::cria<QPushButton>(raios, "cmdR125", 1860, 150, 840, 270, QStringLiteral("R125km"));
    CmdRotas = widgets::cria<QPushButton>(raios, "CmdRotas", 60, 450, 2640, 270, QStringLiteral("Desenhar Rota"));

    Command6 = widgets::cria<QPushButton>(Frame2, "Command6", 4260, 3195, 840, 330, QStringLiteral("Subir"));
    Command7 = widgets::cria<QPushButton>(Frame2, "Command7", 4260, 3570, 840, 330, QStringLiteral("Descer"));
    Command13 = widgets::cria<QPushButton>(Frame2, "Command13", 5160, 3195, 870, 330, QStringLiteral("Eliminar"));
    Command14 = widgets::cria<QPushButton>(Frame2, "Command14", 5160, 3570, 870, 330, QStringLiteral("Nova Lista"));

    // Placed by absolute geometry: y = ALTURA - 315 puts its top edge so that the bar ends at the
    // window's bottom edge.
    StatusBar1 = widgets::cria<QStatusBar>(this, "StatusBar1", 0, ALTURA - ALTURA_BARRA, LARGURA, ALTURA_BARRA);
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        auto* p = new QLabel(StatusBar1);
        p->setObjectName(QStringLiteral("painel%1").arg(i + 1));
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Sunken);
        if (i < 4) p->setFixedWidth(widgets::twipsToPixels(LARGURA_PAINEL[i]));
        StatusBar1->addWidget(p, i < 4 ? 0 : 1);
        // paineis_[0..4] are panels 1..5 as painel and definePainel number them.
        paineis_ << p;
    }
    paineis_[0]->setText(QStringLiteral("Local Selecionado:"));
}

void rotas::ligaRota()
{
    // A click runs the handler of the tab that is open (scooping points, airstrips or water
    // points); on any other tab it does nothing.
    connect(LVRotas, &QTreeWidget::itemClicked, this, [this] {
        switch (SSTab1->currentIndex()) {
        case PScooping: Command15_Click(); break;
        case Pistas: Check3_Click(); break;
        case PAgua: Command8_Click(); break;
        default: break;
        }
    });
    // The operator moving the selection (a click, a key); a refresh follows it once, at its end.
    connect(LVRotas, &QTreeWidget::itemSelectionChanged, this, [this] {
        // aRefrescarRota_ is true only while actualizaRota refills the list.
        if (!aRefrescarRota_) segueSeleccao();
    });
    connect(Command13, &QPushButton::clicked, this, [this] { eliminaPonto(); });
    connect(Command14, &QPushButton::clicked, this, [this] { novaLista(); });
    connect(Command6, &QPushButton::clicked, this, [this] { movePonto(true); });
    connect(Command7, &QPushButton::clicked, this, [this] { movePonto(false); });
    // The radius is read from Globais at each click, so a changed value applies without
    // reconnecting.
    connect(CMDraio, &QPushButton::clicked, this, [this] { desenhaRaioPonto(programa_.globais.raioKm1); });
    connect(cmdR50, &QPushButton::clicked, this, [this] { desenhaRaioPonto(programa_.globais.raioKm2); });
    connect(cmdR125, &QPushButton::clicked, this, [this] { desenhaRaioPonto(programa_.globais.raioKm3); });
    connect(CmdRotas, &QPushButton::clicked, this, [this] { CmdRotas_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { sai(); });
}

void rotas::aoCarregar()
{
    const app::Globais& g = programa_.globais;
    // Replaces the constructor's labels with the current radii, e.g. raioKm1 = 40 gives "R40km".
    CMDraio->setText(QStringLiteral("R%1km").arg(g.raioKm1));
    cmdR50->setText(QStringLiteral("R%1km").arg(g.raioKm2));
    cmdR125->setText(QStringLiteral("R%1km").arg(g.raioKm3));
    try {
        QSqlQuery q = platform::query(programa_.globais.reabreToponimia(),
                                      QStringLiteral("SELECT desig FROM distritos ORDER BY rowid"));
        while (q.next()) ComDistrito->addItem(q.value(0).toString());
        // Emptied after filling, so no district shows as chosen.
        ComDistrito->setEditText(QString());
    } catch (const std::exception& e) {
        platform::mostraFalha(e);
    }
    widgets::mostraLista(
        LvAero, recursos::listaAereos(programa_.globais.abreToponimia(), Check4->isChecked(), Check5->isChecked()));
    // Both boxes are checked before Check3_Click runs, so the airstrip list is built with them on.
    Check3->setChecked(true);
    CkCMA->setChecked(true);
    Check3_Click();
    // A refresh that adds no point and has no call sign; lugar 1 chooses the first row if there is
    // one.
    actualizaRota(std::nullopt, QString(), 1);
    // Only one of the two coordinate frames is visible, chosen by OptCoord1.
    Frame5->setVisible(OptCoord1->isChecked());
    Frame6->setVisible(!OptCoord1->isChecked());
    cdos_->iniciaCDOS();
}

void rotas::sai()
{
    if (auto* principal = programa_.instancia<app::CartLocalizacaoOcorrencias_light>()) {
        // Acts only if the main window is loaded; "0" is handed to it before it is shown.
        principal->Arranca_EditaLocalizacaoOcorrencia(QStringLiteral("0"));
        principal->show();
        widgets::janelaSempreVisivel(principal, true);
    }
    // Hidden, not unloaded: the route and the lists stay for the next opening.
    hide();
}

int rotas::numeroPontos() { return LVRotas->topLevelItemCount(); }

std::optional<IdPonto> rotas::seleccionado()
{
    const QList<QTreeWidgetItem*> s = LVRotas->selectedItems();
    if (s.isEmpty()) return std::nullopt;
    // No selection gives no waypoint; otherwise the waypoint of the first selected row.
    return pontoNaLista(LVRotas->indexOfTopLevelItem(s.first()));
}

std::optional<IdPonto> rotas::pontoNaLista(int i) const
{
    const QTreeWidgetItem* it = LVRotas->topLevelItem(i);
    // An index outside the list gives no waypoint.
    if (!it) return std::nullopt;
    bool ok = false, okLinha = false;
    const int ordem = widgets::tagDaLinha(it).toInt(&ok);
    const qint64 linha = widgets::linhaGuardada(it).toLongLong(&okLinha);
    // A row whose tag or stored row id is not an integer is not a waypoint.
    if (!ok || !okLinha) return std::nullopt;
    // The cached record is used only when both the row id and the order match at the same
    // position, so a list that changed since the last refill falls back to the two numbers alone.
    if (std::size_t(i) < mostrados_.size() && mostrados_[std::size_t(i)].linha == linha
        && mostrados_[std::size_t(i)].ordem == ordem)
        return mostrados_[std::size_t(i)];
    // Not among the rows shown (a list filled otherwise): its row and number.
    IdPonto p;
    p.linha = linha;
    p.ordem = ordem;
    return p;
}

void rotas::rotaMudou()
{
    platform::messages().show(MSG_ROTA_MUDOU, platform::MsgKind::Plain);
    // Rereads the list and chooses the first row; unlike CmdRotas_Click, it keeps neither the call
    // sign nor the row id.
    actualizaRota(std::nullopt, QString(), 1);
}

std::optional<int> rotas::ordemSeleccionada()
{
    const auto p = seleccionado();
    return p ? std::optional<int>(p->ordem) : std::nullopt;
}

void rotas::actualizaRota(const std::optional<NovoPonto>& ponto, const QString& indicativo, int lugar,
                          std::optional<qint64> linha)
{
    // Without a point, the default NovoPonto's fields are passed, but ponto.has_value() tells the
    // refresh that none is added.
    const NovoPonto p = ponto.value_or(NovoPonto{});
    indicativoLista_ = indicativo;
    ++refrescosRota_;
    aRefrescarRota_ = true;
    // If navegacao::actualizaRota throws, the guard clears the flag, so later selection changes
    // are followed again.
    auto fimRefresco = qScopeGuard([this] { aRefrescarRota_ = false; });
    // The list shown, its waypoint chosen and painted before the map is written.
    navegacao::actualizaRota(programa_.globais.basesRota(), ponto.has_value(), indicativo, p.x, p.y, p.nome, p.tipo,
                             p.lat, p.lon, aeronave_, &mostrados_, [&](const platform::Lista& l) {
                                 widgets::mostraLista(LVRotas, l);
                                 const int n = LVRotas->topLevelItemCount();
                                 QTreeWidgetItem* escolhida = nullptr;
                                 // The row id wins over the position: the search stops at the
                                 // first row whose stored id equals linha.
                                 for (int i = 0; i < n && linha && !escolhida; ++i)
                                     if (widgets::linhaGuardada(LVRotas->topLevelItem(i)).toLongLong() == *linha)
                                         escolhida = LVRotas->topLevelItem(i);
                                 // Falls back to a position, e.g. lugar INT_MAX with 5 rows clamps
                                 // to row 5, the last; lugar 0 chooses no row.
                                 if (!escolhida && n > 0 && lugar > 0)
                                     escolhida = LVRotas->topLevelItem(std::clamp(lugar, 1, n) - 1);
                                 if (escolhida) {
                                     LVRotas->setCurrentItem(escolhida);
                                     LVRotas->scrollToItem(escolhida);
                                 }
                                 // Painted here, so the list is seen before the map is written.
                                 widgets::pintaJa();
                             });
    fimRefresco.dismiss();
    aRefrescarRota_ = false;
    // Called once, however many selection signals the refill emitted.
    segueSeleccao();
}

std::optional<NovoPonto> rotas::resolvePonto(const PedidoPonto& pedido)
{
    PontoObtido r;
    try {
        platform::Hourglass ampulheta;
        // The hourglass is destroyed when control leaves the try block, before any failure or
        // refusal message is shown.
        r = obtemPontoSeleccionado(programa_.globais.reabreToponimia(), pedido);
    } catch (const std::exception& e) {
        platform::mostraFalha(e);
        return std::nullopt;
    }
    // A refused point carries its reason in recusa and is shown as a warning; the route is left
    // unchanged.
    if (!r.ponto) platform::messages().show(r.recusa, platform::MsgKind::Warning);
    return r.ponto;
}

void rotas::aceitaPonto(const PedidoPonto& pedido)
{
    // Panel 5's text is passed as the call sign; INT_MAX clamps to the last row after the refill.
    if (const auto p = resolvePonto(pedido)) actualizaRota(p, painel(5), INT_MAX);
}

void rotas::aceitaOcorrencia(const QTreeWidgetItem* linha)
{
    if (!linha) {
        platform::messages().show(QStringLiteral("Tem de selecionar uma ocorrência!..."), platform::MsgKind::Critical);
        return;
    }
    // Column 3 of the occurrence row goes as text; columns 4 and 5 go as whole numbers.
    aceitaPonto({TipoPonto::Ocorrencia, linha->text(3), wholeNumber(linha->text(4)), wholeNumber(linha->text(5)), {}});
}

void rotas::CmdRotas_Click()
{
    // The map and the list from one read of the route: the list shown again
    // as the table holds it, timed as it was, its waypoint still chosen.
    const std::optional<IdPonto> ponto = seleccionado();
    const QList<QTreeWidgetItem*> s = LVRotas->selectedItems();
    // lugar is 1-based: selected row index i gives i + 1, and no selection gives 0; with no
    // selection ponto is empty too, so no row is chosen.
    actualizaRota(std::nullopt, indicativoLista_, s.isEmpty() ? 0 : LVRotas->indexOfTopLevelItem(s.first()) + 1,
                  ponto ? std::optional<qint64>(ponto->linha) : std::nullopt);
}

// n runs from 1 to the number of panels; any other n gives an empty string.
QString rotas::painel(int n) const { return n >= 1 && n <= paineis_.size() ? paineis_[n - 1]->text() : QString(); }

void rotas::definePainel(int n, const QString& texto)
{
    if (n < 1 || n > paineis_.size()) return;
    paineis_[n - 1]->setText(texto);
    // The tooltip shows the whole text when the fixed-width panel cuts it off.
    paineis_[n - 1]->setToolTip(texto);
}

void rotas::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Every resize puts it on top again (janelaSempreVisivel may resize it).
    if (aPorNoTopo_) return;
    aPorNoTopo_ = true;
    widgets::janelaSempreVisivel(this, true);
    aPorNoTopo_ = false;
}

void rotas::closeEvent(QCloseEvent* e)
{
    // sai runs first, so the main window is back before this window is unloaded.
    sai();
    e->accept();
    // Removed from the registry, so the next carrega makes a new window.
    programa_.descarrega<rotas>();
}

} // namespace vorn::navegacao

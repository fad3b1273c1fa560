// The navigation window's resource tabs: "P. Água", "Pistas", "P. Scooping"
// and "Aeronaves", their lists, layers and accepts, and the point they
// measure from.
#include "app/ControlosRotas.h"
#include "app/Globais.h"
#include "app/Programa.h"
#include "app/Rotas.h"
#include "navigation/Pernas.h"
#include "navigation/PontoSeleccionado.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "resources/Aereos.h"
#include "resources/Camadas.h"
#include "resources/Pistas.h"
#include "resources/PontosAgua.h"
#include "widgets/Controlos.h"
#include "widgets/ListHelpers.h"
#include "widgets/ListaVista.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

#include <array>

namespace vorn::navegacao {

namespace {

// Appended to the checked server base, followed by the row's percent-encoded key, in
// abrePaginaPontoAgua.
const QString CAMINHO_PAGINA = QStringLiteral("/2004/pagua3/Pontosview.asp?ID=");

// Critical message shown by the three accepts below when no keyed row is chosen.
void recusa(const QString& texto) { platform::messages().show(texto, platform::MsgKind::Critical); }

// The chosen row of a list, when it has a key.
const QTreeWidgetItem* linhaComChave(const QTreeWidget* lista)
{
    const QList<QTreeWidgetItem*> s = lista->selectedItems();
    // A selected row whose tag is null counts as no choice, so the accept refuses it as if nothing
    // were selected.
    if (s.isEmpty() || widgets::tagDaLinha(s.first()).isNull()) return nullptr;
    return s.first();
}

// A tab of the points near a waypoint: its list, then "Ponto Selecionado",
// "Mostrar" and "Aceitar" at its foot.
void criaPaginaPontos(QWidget* pagina, const std::array<const char*, 4>& nomes, QTreeWidget*& lista,
                      QPushButton*& seleccionado, QPushButton*& mostrar, QPushButton*& aceitar)
{
    // nomes are taken in the order list, "Ponto Selecionado", "Mostrar", "Aceitar"; the created
    // widgets are written through the four reference parameters.
    lista = widgets::criaLista<QTreeWidget>(pagina, nomes[0], 60, 60, 5400, 2760);
    seleccionado = botaoPontoSeleccionado(pagina, nomes[1]);
    mostrar = botaoMostrar(pagina, nomes[2]);
    aceitar = botaoAceitar(pagina, nomes[3]);
}

} // namespace

// Builds the four resource tabs. The water and scooping tabs share the list-plus-three-buttons
// layout, the airstrip tab adds four filter boxes, and the aircraft tab adds two.
void rotas::criaRecursos(QWidget* agua, QWidget* pistas, QWidget* scooping, QWidget* aeronaves)
{
    criaPaginaPontos(agua, {"LvPagua", "Command8", "Command12", "CmdOkPagua"}, LvPagua, Command8, Command12,
                     CmdOkPagua);

    Check1 = widgets::cria<QCheckBox>(pistas, "Check1", 90, 60, 1000, 255, QStringLiteral("Pistas"));
    Check2 = widgets::cria<QCheckBox>(pistas, "Check2", 1150, 60, 1300, 255, QStringLiteral("Helipistas"));
    CkCMA = widgets::cria<QCheckBox>(pistas, "CkCMA", 2500, 60, 900, 255, QStringLiteral("CMAs"));
    Check3 = widgets::cria<QCheckBox>(pistas, "Check3", 3500, 60, 1300, 255, QStringLiteral("Distâncias"));
    for (QCheckBox* c : {Check1, Check2, CkCMA, Check3}) c->setChecked(true);
    // Hidden but left ticked, and still read by Check3_Click and the map, so airstrip lists ask
    // for distances unless the list call itself turns that off.
    Check3->hide();
    LvPistas = widgets::criaLista<QTreeWidget>(pistas, "LvPistas", 60, 360, 5400, 2460);
    // The label text is passed to botaoMostrar exactly as given.
    Command17 = botaoMostrar(pistas, "Command17", QStringLiteral("Mostar"));
    Command10 = botaoAceitar(pistas, "Command10");

    criaPaginaPontos(scooping, {"LVScooping", "Command15", "Command18", "Command5"}, LVScooping, Command15, Command18,
                     Command5);

    Check4 = widgets::cria<QCheckBox>(aeronaves, "Check4", 90, 60, 1200, 255, QStringLiteral("Aviões"));
    Check5 = widgets::cria<QCheckBox>(aeronaves, "Check5", 1400, 60, 1600, 255, QStringLiteral("Helicópteros"));
    Check4->setChecked(true);
    Check5->setChecked(true);
    LvAero = widgets::criaLista<QTreeWidget>(aeronaves, "LvAero", 60, 360, 5400, 2820);
}

void rotas::ligaRecursos()
{
    // Every airstrip filter box, including the hidden one, refills the list through Check3_Click,
    // which also records what the distances were measured from.
    for (QCheckBox* c : {Check1, Check2, CkCMA, Check3})
        connect(c, &QCheckBox::clicked, this, [this] { Check3_Click(); });
    connect(Command17, &QPushButton::clicked, this, [this] {
        recursos::mostraPistasKml(programa_.globais.abreToponimia(), programa_.globais.abreLocal(), *this,
                                  Check1->isChecked(), Check2->isChecked(), Check3->isChecked(), CkCMA->isChecked());
    });
    // The aircraft list is only built when one of its two boxes is clicked, each time with both
    // boxes' current state.
    for (QCheckBox* c : {Check4, Check5})
        connect(c, &QCheckBox::clicked, this, [this] {
            widgets::mostraLista(LvAero, recursos::listaAereos(programa_.globais.abreToponimia(), Check4->isChecked(),
                                                               Check5->isChecked()));
        });
    connect(LvAero, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* l) { escolheAeronave(l); });

    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command12, &QPushButton::clicked, this, [this] {
        // When obtemPontoOrigem gives no origin, it has already shown why, and no map is made.
        if (const auto o = obtemPontoOrigem())
            recursos::mostraPaguaKml(programa_.globais.abreToponimia(), o->first, o->second);
    });
    connect(Command15, &QPushButton::clicked, this, [this] { Command15_Click(); });
    connect(Command18, &QPushButton::clicked, this, [this] {
        if (const auto o = obtemPontoOrigem())
            recursos::mostraPScoopKml(programa_.globais.abreToponimia(), o->first, o->second);
    });
    connect(LvPagua, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* l) { abrePaginaPontoAgua(l); });

    // Accepts are built as {type, name, x, y, key}. For water points only the row's key is filled.
    // The airstrip accept also passes the row's stored data, and the scooping accept uses column 2
    // as the name.
    const auto aceitaAgua = [this] {
        if (const QTreeWidgetItem* l = linhaComChave(LvPagua))
            aceitaPonto({TipoPonto::PontoAgua, {}, {}, {}, widgets::tagDaLinha(l)});
        else
            recusa(QStringLiteral("Tem de selecionar um Ponto de Água!..."));
    };
    const auto aceitaPista = [this] {
        if (const QTreeWidgetItem* l = linhaComChave(LvPistas))
            aceitaPonto({TipoPonto::Pista, {}, {}, {}, widgets::tagDaLinha(l), widgets::linhaGuardada(l)});
        else
            recusa(QStringLiteral("Tem de selecionar uma pista!..."));
    };
    const auto aceitaScooping = [this] {
        if (const QTreeWidgetItem* l = linhaComChave(LVScooping))
            aceitaPonto({TipoPonto::PontoScooping, l->text(2), {}, {}, widgets::tagDaLinha(l)});
        else
            recusa(QStringLiteral("Tem de selecionar um Ponto de scooping!..."));
    };
    connect(CmdOkPagua, &QPushButton::clicked, this, aceitaAgua);
    connect(LvPagua, &QTreeWidget::itemDoubleClicked, this, aceitaAgua);
    connect(Command10, &QPushButton::clicked, this, aceitaPista);
    connect(LvPistas, &QTreeWidget::itemDoubleClicked, this, aceitaPista);
    connect(Command5, &QPushButton::clicked, this, aceitaScooping);
    connect(LVScooping, &QTreeWidget::itemDoubleClicked, this, aceitaScooping);
}

void rotas::Check3_Click()
{
    // A copy: the list may clear it, the box stays ticked.
    bool distancias = Check3->isChecked();
    // distancias goes in as a copy so the list call may change it without unticking the hidden
    // box. Its value afterwards decides what is recorded below.
    const platform::Lista l =
        recursos::listaPistas(programa_.globais.abreToponimia(), programa_.globais.abreLocal(), *this,
                              Check1->isChecked(), Check2->isChecked(), distancias, CkCMA->isChecked());
    widgets::mostraLista(LvPistas, l);
    // By distance from the selected waypoint, else by name.
    registaMedida(medidaPistas_, l, distancias ? posicaoSeleccionada() : std::nullopt, false);
}

void rotas::Command8_Click()
{
    // With no origin, the list and its recorded measure stay as they were.
    const auto o = obtemPontoOrigem();
    if (!o) return;
    const platform::Lista l = recursos::listaPaguaHelis(programa_.globais.abreToponimia(), o->first, o->second);
    widgets::mostraLista(LvPagua, l);
    // local is true when the route is empty and the origin came from the panels rather than a
    // waypoint.
    registaMedida(medidaAgua_, l, o, numeroPontos() == 0);
}

void rotas::Command15_Click()
{
    const auto o = obtemPontoOrigem();
    if (!o) return;
    const platform::Lista l = recursos::listaPScoopProximos(programa_.globais.abreToponimia(), o->first, o->second);
    widgets::mostraLista(LVScooping, l);
    registaMedida(medidaScooping_, l, o, numeroPontos() == 0);
}

void rotas::registaMedida(Medida& m, const platform::Lista& l, std::optional<std::pair<double, double>> ponto,
                          bool local)
{
    // Intacta leaves the record as it was. SemLinhas forgets the point. Nova stores the point, and
    // marks it local only when a point exists, so {nullopt, true} is never stored.
    switch (l.efeito) {
    case platform::Efeito::Intacta: return;
    case platform::Efeito::SemLinhas: m = {}; return;
    case platform::Efeito::Nova: m = {ponto, local && ponto.has_value()}; return;
    }
}

std::optional<std::pair<double, double>> rotas::posicaoSeleccionada()
{
    const std::optional<IdPonto> p = seleccionado();
    // A selected waypoint lacking either coordinate has no position.
    if (!p || !p->x || !p->y) return std::nullopt;
    return std::pair{*p->x, *p->y};
}

// Keeps the three distance lists in step with the selected waypoint, using the point each list
// recorded through registaMedida. Example: water measured from waypoint A when B, with
// coordinates, becomes selected. The ponto A differs from B, so Command8_Click runs, Nova records
// B with local false, and the list stays. If that fill finds no origin, the record still holds A,
// and the list is cleared.
void rotas::segueSeleccao()
{
    const std::optional<std::pair<double, double>> agora = posicaoSeleccionada();
    // Snapshot of the route refresh counter, used to see whether a fill below made the route
    // refresh itself.
    const unsigned refresco = refrescosRota_;
    struct Seguida {
        Medida& medida;
        QTreeWidget* lista;
        // Pointer to the member that refills this list, called as this->*mede.
        void (rotas::*mede)();
    };
    const Seguida listas[] = {{medidaAgua_, LvPagua, &rotas::Command8_Click},
                              {medidaPistas_, LvPistas, &rotas::Check3_Click},
                              {medidaScooping_, LVScooping, &rotas::Command15_Click}};
    const auto medidaDoSeleccionado = [&](const Medida& m) { return agora && !m.local && m.ponto == agora; };
    for (const Seguida& s : listas) {
        // No distances, or from where they should be.
        if (!s.medida.ponto || (s.medida.local ? !agora : medidaDoSeleccionado(s.medida))) continue;
        // Measured again from the waypoint now selected; the airstrips of an
        // empty route by name.
        const bool porNome = s.lista == LvPistas && numeroPontos() == 0;
        // With no position and a non-empty route there is no origin to refill from, so only the
        // clearing step below applies.
        if (agora || porNome) (this->*s.mede)();
        // The route changed under the fill and was shown again: that refresh
        // has made the lists follow it.
        if (refrescosRota_ != refresco) return;
        // No waypoint to measure from, or a fill that failed: no distances
        // from another point.
        if (porNome ? s.medida.ponto.has_value() : !medidaDoSeleccionado(s.medida)) {
            s.lista->clear();
            // Cleared together with its list, so the list is not treated as measured again until
            // it is refilled.
            s.medida = {};
        }
    }
}

std::optional<std::pair<double, double>> rotas::obtemPontoOrigem()
{
    // With waypoints in the route, the origin is the selected waypoint as stored in the
    // configuration database. With none, it is the x and y shown in panels 3 and 4.
    if (numeroPontos() > 0) {
        const std::optional<IdPonto> ponto = seleccionado();
        if (!ponto) {
            platform::messages().show(MSG_SEM_PONTO_ROTA, platform::MsgKind::Plain);
            return std::nullopt;
        }
        std::optional<PontoRota> p;
        try {
            // Read again from the database rather than from the list, so a waypoint removed
            // meanwhile is detected.
            p = Rota(programa_.globais.bdConfiguracao).ponto(*ponto);
        } catch (const std::exception& e) {
            platform::mostraFalha(e);
            return std::nullopt;
        }
        if (!p) {
            // The selected waypoint is no longer in the stored route, so the route views are
            // refreshed instead of measuring.
            rotaMudou();
            return std::nullopt;
        }
        if (!p->temPosicao()) {
            platform::messages().show(
                QStringLiteral("O ponto %1 da rota não tem coordenadas x, y!...").arg(ponto->ordem),
                platform::MsgKind::Plain);
            return std::nullopt;
        }
        return std::pair{*p->x, *p->y};
    }
    const double x = leadingNumber(painel(3));
    // Written as !(x > 0) so that zero, negative values and NaN are all refused. The y from panel
    // 4 is not checked.
    if (!(x > 0)) {
        platform::messages().show(QStringLiteral("Tem de seleccionar um ponto!..."), platform::MsgKind::Plain);
        return std::nullopt;
    }
    return std::pair{x, leadingNumber(painel(4))};
}

void rotas::abrePaginaPontoAgua(const QTreeWidgetItem* linha)
{
    if (!linha) return;
    QString base = platform::installSetting(QString::fromLatin1(platform::chave::servidorPontosAgua)).trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl servidor(base, QUrl::StrictMode);
    // Only a web server's address: no other scheme, no program, no file.
    if (!servidor.isValid()
        || (servidor.scheme() != QLatin1String("http") && servidor.scheme() != QLatin1String("https"))
        || servidor.host().isEmpty() || servidor.hasQuery() || servidor.hasFragment()) {
        platform::messages().show(
            QStringLiteral("O servidor das páginas dos pontos de água (servidorPontosAgua em vorn.ini) não é um "
                           "endereço http ou https: \"%1\". A página do ponto não foi aberta!...")
                .arg(base),
            platform::MsgKind::Warning);
        return;
    }
    // The key is percent-encoded so characters such as '&' or '#' in it stay inside the ID value
    // instead of adding query or fragment parts.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(platform::textoCelula(widgets::tagDaLinha(linha))));
    platform::openOrTell(QUrl(base + CAMINHO_PAGINA + id, QUrl::StrictMode).toString(QUrl::FullyEncoded));
}

void rotas::escolheAeronave(const QTreeWidgetItem* linha)
{
    if (!linha) return;
    try {
        // The row's stored data is kept in aeronave_ only if a call sign is found for it.
        const QVariant aeronave = widgets::linhaGuardada(linha);
        if (const auto indicativo =
                indicativoDaAeronave(programa_.globais.reabreToponimia(), widgets::tagDaLinha(linha), aeronave)) {
            // Panel 5 and aeronave_ change together, or not at all.
            definePainel(5, *indicativo);
            aeronave_ = aeronave;
        }
    } catch (const std::exception& e) {
        platform::mostraFalha(e);
    }
    // Runs even when the lookup failed or threw, so the route is updated with whatever panel 5 now
    // holds.
    const auto ponto = seleccionado();
    const QList<QTreeWidgetItem*> s = LVRotas->selectedItems();
    // The position is 1-based: no selected route row gives 1, and the third row (index 2) gives 3.
    actualizaRota(std::nullopt, painel(5), s.isEmpty() ? 1 : LVRotas->indexOfTopLevelItem(s.first()) + 1,
                  ponto ? std::optional<qint64>(ponto->linha) : std::nullopt);
}

} // namespace vorn::navegacao

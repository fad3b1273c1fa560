// The navigation window's buttons under the route list: "Eliminar", "Nova
// Lista", "Subir", "Descer" and the three radius maps.
#include "app/Globais.h"
#include "app/Programa.h"
#include "app/Rotas.h"
#include "geo/LimitesAdmin.h"
#include "geo/Locator.h"
#include "navigation/MapasNavegacao.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "widgets/ListHelpers.h"

#include <QTreeWidget>

namespace vorn::navegacao {

namespace {

void mostra(const QString& texto, platform::MsgKind tipo = platform::MsgKind::Plain)
{
    platform::messages().show(texto, tipo);
}

} // namespace

// Asks for confirmation before deleting. The row read below is the selected one, which
// seleccionado() has just reported, so selectedItems() is not empty here.
void rotas::eliminaPonto()
{
    const std::optional<IdPonto> ponto = seleccionado();
    if (!ponto) return mostra(MSG_SEM_PONTO_ROTA);
    QTreeWidgetItem* linha = LVRotas->selectedItems().first();
    // Rows count from 0 and places from 1. Deleting the third row (index 2) asks for place 3
    // afterwards, which is the waypoint that moved up into it. Deleting the last row asks for a
    // place beyond the route, and actualizaRota turns that into the new last waypoint.
    const int lugar = LVRotas->indexOfTopLevelItem(linha) + 1;
    const QString nome = linha->text(1);
    if (!platform::messages().ask(QStringLiteral("Tem a certeza que quer eliminar o ponto \"%1 - %2\" da lista?")
                                      .arg(ponto->ordem)
                                      .arg(nome)))
        return;
    Rota::Edicao r;
    try {
        // The edit runs on a Rota over the configuration database. Any exception is shown to the
        // operator and the list is left as it was.
        r = Rota(programa_.globais.bdConfiguracao).elimina(*ponto);
    } catch (const std::exception& e) {
        return platform::mostraFalha(e);
    }
    // SemPonto means the table no longer holds the waypoint the list showed. The operator is told
    // and the route is shown again rather than edited.
    if (r == Rota::Edicao::SemPonto) return rotaMudou();
    // The waypoint that took its place stays chosen.
    actualizaRota(std::nullopt, QString(), lugar);
}

void rotas::novaLista()
{
    // Clears every waypoint of the route only after the operator confirms.
    if (!platform::messages().ask(QStringLiteral("Tem a certeza que quer eliminar a lista?"))) return;
    try {
        Rota(programa_.globais.bdConfiguracao).limpa();
    } catch (const std::exception& e) {
        return platform::mostraFalha(e);
    }
    // Place 1 of an empty route selects nothing; the list and its map are redrawn empty.
    actualizaRota(std::nullopt, QString(), 1);
}

void rotas::movePonto(bool subir)
{
    const std::optional<IdPonto> ponto = seleccionado();
    if (!ponto) return mostra(MSG_SEM_PONTO_ROTA);
    // The waypoint it swaps with, as the list shows it.
    const int i = LVRotas->indexOfTopLevelItem(LVRotas->selectedItems().first());
    // At the top row i - 1 is -1, and at the bottom row i + 1 is one past the end. In both cases
    // pontoNaLista gives none, and that is passed on to sobe/desce as it is.
    const std::optional<IdPonto> vizinho = pontoNaLista(subir ? i - 1 : i + 1);
    Rota::Edicao r;
    try {
        Rota rota(programa_.globais.bdConfiguracao);
        r = subir ? rota.sobe(*ponto, vizinho) : rota.desce(*ponto, vizinho);
    } catch (const std::exception& e) {
        return platform::mostraFalha(e);
    }
    // Only Feita goes on to redraw the list. Every other result is told and leaves the list as it
    // stands.
    switch (r) {
    case Rota::Edicao::NoInicio:
        return mostra(QStringLiteral("Este ponto não pode subir!..."), platform::MsgKind::Warning);
    case Rota::Edicao::NoFim: return mostra(QStringLiteral("Este ponto não pode descer"), platform::MsgKind::Info);
    case Rota::Edicao::SemPonto:
        // The list was behind the table: shown again as it is.
        return rotaMudou();
    case Rota::Edicao::Feita: break;
    }
    // The moved waypoint stays chosen, to move it on.
    actualizaRota(std::nullopt, QString(), 1, ponto->linha);
}

void rotas::desenhaRaioPonto(std::int32_t raioKm)
{
    const std::optional<IdPonto> ponto = seleccionado();
    if (!ponto) return mostra(QStringLiteral("Tem de seleccionar uma linha da lista para calcular o raio!..."));
    // The hourglass stays up while the radius map is written, for the life of this object.
    platform::Hourglass ampulheta;
    app::Globais& g = programa_.globais;
    // The callback names the parish, county and district holding a point x, y. It throws when the
    // parish boundaries layer is not loaded, and the map-writing call is left to deal with that.
    const maps::MapaEscrito r = navegacao::desenhaRaioPonto(g.bdConfiguracao, *ponto, raioKm, [&g](double x, double y) {
        if (!g.limitesFreguesias)
            throw platform::DbError(platform::dberro::ObjectoNaoDefinido,
                                    QStringLiteral("A camada das freguesias não está carregada."));
        FreguesiaPonto f;
        // Filled in by freguesiaDoPonto but not used by the map.
        std::int32_t bombeiros = 0;
        Locator::freguesiaDoPonto(g.reabreToponimia(), *g.limitesFreguesias, x, y, f.distrito, f.concelho, f.freguesia,
                                  f.ine, bombeiros);
        return f;
    });
    // Refused as the route changed (told): shown again as it is.
    if (r.resultado == maps::ResultadoMapa::Recusado && r.erro == MSG_ROTA_MUDOU)
        actualizaRota(std::nullopt, QString(), 1);
}

} // namespace vorn::navegacao

/*
 * Drives the two airstrip lists against test databases. listaPistasProximas ranks strips from a
 * point by exact distance and shows a padded km or nautical-mile figure and the bearing from the
 * strip. listaPistas ranks by name when the route is empty, and otherwise measures from the
 * route's selected waypoint in whole km. Each test reads the returned Lista's efeito (Nova,
 * SemLinhas or Intacta), its headers, widths, tags and cells, and the messages raised, which carry
 * a numeric code prefix.
 */
#include "resources/BaseRecursos.h"

#include "geo/CodigoPV.h"
#include "resources/Pistas.h"

#include <limits>

using namespace vorn;
using namespace vorn::recursos;
using vorn::testes::BaseRecursos;
using vorn::testes::cabecalhos;
using vorn::testes::celulas;
using vorn::testes::RotaFalsa;
using vorn::testes::tags;

namespace {

class Pistas : public BaseRecursos {
protected:
    Lista proximas(double x, double y, bool milhas = false, bool pistas = true, bool helipistas = true,
                   bool soCma = false)
    {
        return listaPistasProximas(abreTopo(), x, y, pistas, helipistas, soCma, milhas);
    }
    Lista lista(bool& distancias, bool pistas = true, bool helipistas = true, bool soCma = false)
    {
        return listaPistas(abreTopo(), abreLocal(), rota, pistas, helipistas, distancias, soCma);
    }
    // Adds a route row whose only usable position is x, y; the empty Lat and Lon show the distance
    // comes from x, y.
    void pontoRota(int ordem, double x, double y)
    {
        insere(local, "rotas", "ordem, Nome, Tipo, Lat, Lon, x, y", {ordem, "P", "Coordenadas", "", "", x, y});
    }
    RotaFalsa rota{&local};
};

// PERTO at 10100 m and LONGE at 10900 m share the whole km 10, yet PERTO leads because the rank
// uses the exact distance. The km cell has one decimal and zero padding, so 12345 m shows as
// "012.3km". The bearing points from the strip to the origin: west (270) from (10100, 0) and south
// (180) from (0, 12345).
TEST_F(Pistas, NearestByExactDistanceEvenWithinTheSameKm)
{
    pista("LONGE", "Dez vírgula nove", "pista", 0, 10900, 0);
    pista("PERTO", "Dez vírgula um", "helipista", 1, 10100, 0);
    pista("OUTRA", "Doze", "pista", 0, 0, 12345);
    const Lista l = proximas(0, 0);
    EXPECT_EQ(l.efeito, Efeito::Nova);
    EXPECT_EQ(cabecalhos(l), (QStringList{"Nome", "tipo de pista", "Dist_km", "Rumo"}));
    EXPECT_EQ(l.colunas[0].largura.emTwips(4200), 1000);
    EXPECT_EQ(l.colunas[3].largura.emTwips(4500), 1000);
    EXPECT_EQ(tags(l), (QStringList{"PERTO", "LONGE", "OUTRA"}));
    EXPECT_EQ(celulas(l)[0], (QStringList{"Dez vírgula um", "helipista", "010.1km", "270.0º"}));
    EXPECT_EQ(celulas(l)[2], (QStringList{"Doze", "pista", "012.3km", "180.0º"}));
    EXPECT_TRUE(mensagens->entries.empty());
}

TEST_F(Pistas, NauticalMilesAndTheBearingFromTheStrip)
{
    struct Caso {
        double x, y; // the strip, the origin at (200000, 300000)
        bool milhas;
        QString distancia, rumo;
    };
    const Caso casos[] = {
        {200000, 318520, false, "018.5km", "180.0º"},
        {200000, 318520, true, "010.0mn", "180.0º"},
        {212345, 300000, true, "006.7mn", "270.0º"},
        {190000, 290000, false, "014.1km", "045.0º"},
        // On the place itself: no bearing, marked by calculaRumo's negative value.
        {200000, 300000, false, "000.0km", "-57238.5º"},
    };
    for (const Caso& c : casos) {
        platform::exec(topo, "DELETE FROM pistas_geral");
        pista("C", "CMA", "pista", 1, c.x, c.y);
        const Lista l = proximas(200000, 300000, c.milhas);
        ASSERT_EQ(l.linhas.size(), 1u);
        EXPECT_EQ(l.linhas[0].subitens.mid(1), (QStringList{c.distancia, c.rumo})) << c.x << "," << c.y;
    }
    // The coincident-point marker is this float; printed with one decimal, it gives the
    // "-57238.5º" expected above.
    EXPECT_EQ(CodigoPV::RUMO_COINCIDENTES, -57238.484375f);
}

// Strips missing x or y go after the measured ones, in stored order, with blank distance and
// bearing cells. Each failure is reported in a single message listing the rows. A strip without a
// name is listed by its code, and it also appears in a second message for the missing name.
TEST_F(Pistas, StripsWithoutAPositionComeLastAndAreNamedOnce)
{
    const QVariant nulo;
    pista("SEMX", "Campo sem x", "pista", 0, nulo, 5000);
    pista("PERTO", "Perto", "pista", 0, 1000, 0);
    pista("SEMY", nulo, nulo, nulo, 5000, nulo);
    const Lista l = proximas(0, 0);
    EXPECT_EQ(tags(l), (QStringList{"PERTO", "SEMX", "SEMY"}));
    EXPECT_EQ(celulas(l)[1], (QStringList{"Campo sem x", "pista", "", ""}));
    EXPECT_EQ(celulas(l)[2], (QStringList{"", "", "", ""}));
    EXPECT_EQ(mensagens->texts(),
              (QStringList{"94 - Utilização inválida de Null: sem coordenadas x, y, no fim da lista e sem distância: "
                           "Campo sem x, SEMY.",
                           "94 - Utilização inválida de Null: pistas sem nome: SEMY."}));
}

// With only a "pista" and helipistas alone asked for, nothing matches. The list is still Nova with
// its four columns, so the window replaces its old rows with none.
TEST_F(Pistas, NoStripOrNoDatabase)
{
    // No strip of the filter: new columns, no row.
    pista("P", "Pista", "pista", 0, 1, 1);
    Lista l = proximas(0, 0, false, false, true, false);
    EXPECT_EQ(l.efeito, Efeito::Nova);
    EXPECT_EQ(l.colunas.size(), 4u);
    EXPECT_TRUE(l.linhas.empty());
    EXPECT_TRUE(mensagens->entries.empty());

    // A missing file or table is told, and the old rows go.
    l = listaPistasProximas(abreFalta(), 0, 0, true, true, false, false);
    // When the file cannot be opened, the list is SemLinhas: the old rows are cleared and no new
    // columns are built.
    EXPECT_EQ(l.efeito, Efeito::SemLinhas);
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.startsWith("3024 - ")) << mensagens->entries[0].text.toStdString();

    platform::exec(topo, "DROP TABLE pistas_geral");
    l = proximas(0, 0);
    EXPECT_EQ(l.efeito, Efeito::SemLinhas);
    ASSERT_EQ(mensagens->entries.size(), 2u);
    EXPECT_EQ(mensagens->entries[1].text, "3078 - O motor de base de dados não encontra a tabela 'pistas_geral'.");
    // The busy indicator is turned off again after the failures.
    EXPECT_FALSE(mensagens->hourglassOn());
}

// The name sort ignores case and accents, so "Évora" and "évora velha" sit between Alandroal and
// Faro. The cma column shows True, False, or nothing for Null.
TEST_F(Pistas, NameModeWithAnEmptyRoute)
{
    pista("B", "Évora", "pista", 1, 1, 1);
    pista("A", "évora velha", "helipista", 0, 1, 1);
    pista("C", "Alandroal", "heliporto", QVariant(), 1, 1);
    pista("D", "Faro", "pista", 0, 1, 1); // after the E's, accented ones too
    bool distancias = true;
    const Lista l = lista(distancias);
    // With no waypoint to measure from, the caller's distance flag is switched off through the
    // reference.
    EXPECT_FALSE(distancias) << "cleared with no waypoint";
    EXPECT_EQ(l.efeito, Efeito::Nova);
    EXPECT_EQ(cabecalhos(l), (QStringList{"Nome", "tipo de pista", "cma"}));
    EXPECT_EQ(l.colunas[2].largura.emTwips(3000), 1500);
    EXPECT_EQ(celulas(l), (std::vector<QStringList>{{"Alandroal", "heliporto", ""},
                                                    {"Évora", "pista", "True"},
                                                    {"évora velha", "helipista", "False"},
                                                    {"Faro", "pista", "False"}}));
    EXPECT_EQ(tags(l), (QStringList{"C", "B", "A", "D"}));
}

// In name mode, an empty result is SemLinhas. Distance mode with no match instead gives Nova with
// its columns (see below).
TEST_F(Pistas, NameModeWithNoStripKeepsTheColumns)
{
    pista("P", "Pista", "pista", 0, 1, 1);
    bool distancias = false;
    const Lista l = lista(distancias, false, true);
    EXPECT_EQ(l.efeito, Efeito::SemLinhas);
    EXPECT_TRUE(l.linhas.empty());
}

// Distances run from waypoint 2 at (100000, 0). C at 10100 m and B at 10900 m both show 10, and A,
// 99500 m away, shows 99. The km figure is cut toward zero.
TEST_F(Pistas, DistanceModeMeasuresFromTheSelectedWaypoint)
{
    pontoRota(1, 0, 0);
    pontoRota(2, 100000, 0);
    pista("A", "Junto ao primeiro", "pista", 0, 500, 0);
    pista("B", "A 10.9 km do segundo", "pista", 0, 110900, 0);
    pista("C", "A 10.1 km do segundo", "pista", 0, 89900, 0);
    rota.pontos = 2;
    rota.ordem = 2;
    bool distancias = true;
    const Lista l = lista(distancias);
    EXPECT_TRUE(distancias);
    EXPECT_EQ(cabecalhos(l), (QStringList{"Nome", "tipo de pista", "Dist_km"}));
    EXPECT_EQ(l.colunas[1].largura.emTwips(3000), 1000);
    EXPECT_EQ(celulas(l), (std::vector<QStringList>{{"A 10.1 km do segundo", "pista", "10"},
                                                    {"A 10.9 km do segundo", "pista", "10"},
                                                    {"Junto ao primeiro", "pista", "99"}}));
}

// The route has points but no usable selection, either none or an order missing from the table.
// The result is Intacta, the window keeps what it shows, and nothing is reported.
TEST_F(Pistas, DistanceModeWithoutASelectedWaypointLeavesTheList)
{
    pontoRota(1, 0, 0);
    pista("A", "A", "pista", 0, 500, 0);
    rota.pontos = 1;
    bool distancias = true;
    for (const std::optional<int> seleccionado : {std::optional<int>(), std::optional<int>(7)}) {
        rota.ordem = seleccionado;
        EXPECT_EQ(lista(distancias).efeito, Efeito::Intacta);
    }
    EXPECT_TRUE(mensagens->entries.empty());
}

// Another program wrote the route again since the list showed it: the row
// of the waypoint shown holds another one. Nothing is measured from it, and
// the window is asked to say so and show the route again.
TEST_F(Pistas, AWaypointWrittenAgainSinceItWasShownIsNotMeasuredFrom)
{
    pontoRota(1, 0, 0);
    pontoRota(2, 100000, 0);
    pista("A", "A", "pista", 0, 500, 0);
    rota.pontos = 2;
    rota.ordem = 2;
    // Records the waypoint as shown. After the table is rewritten, row 2 holds a different
    // position, so the next call measures nothing, returns Intacta and counts one change in
    // mudancas.
    rota.mostrado = rota.seleccionado();
    bool distancias = true;
    ASSERT_EQ(lista(distancias).efeito, Efeito::Nova);
    EXPECT_EQ(rota.mudancas, 0);
    platform::exec(local, "DELETE FROM rotas");
    pontoRota(1, 0, 0);
    pontoRota(2, 50000, 0);
    EXPECT_EQ(lista(distancias).efeito, Efeito::Intacta);
    EXPECT_EQ(rota.mudancas, 1);
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

// In distance mode, even an empty result replaces the columns with the three of this mode.
TEST_F(Pistas, DistanceModeWithNoStripStillReplacesTheColumns)
{
    pontoRota(1, 0, 0);
    pista("P", "Pista", "pista", 0, 1, 1);
    rota.pontos = 1;
    rota.ordem = 1;
    bool distancias = true;
    const Lista l = lista(distancias, false, true);
    EXPECT_EQ(l.efeito, Efeito::Nova);
    EXPECT_EQ(l.colunas.size(), 3u);
    EXPECT_TRUE(l.linhas.empty());
}

// The selected waypoint gives no distance when its position is damaged: the
// failure is told, never a distance of "Inf".
TEST_F(Pistas, AWaypointWithoutAUsablePositionIsTold)
{
    const double infinito = std::numeric_limits<double>::infinity();
    const std::pair<QVariant, const char*> casos[] = {
        {QVariant(), "94 - "}, {QStringLiteral("abc"), "13 - "}, {infinito, "6 - "}, {-infinito, "6 - "},
        {1e300, "6 - "},
    };
    pista("P", "Pista", "pista", 0, 1, 1);
    for (const auto& [x, erro] : casos) {
        SCOPED_TRACE(erro);
        platform::exec(local, "DELETE FROM rotas");
        insere(local, "rotas", "ordem, Nome, x, y", {1, "Sem posição", x, 5});
        mensagens->entries.clear();
        rota.pontos = 1;
        rota.ordem = 1;
        bool distancias = true;
        const Lista l = lista(distancias);
        EXPECT_EQ(l.efeito, Efeito::SemLinhas);
        EXPECT_TRUE(l.linhas.empty());
        ASSERT_EQ(mensagens->entries.size(), 1u);
        EXPECT_TRUE(mensagens->entries[0].text.startsWith(QLatin1String(erro)))
            << mensagens->entries[0].text.toStdString();
    }
}

// Reading the route may load the window that shows it, whose load fills its
// own airstrip list first.
TEST_F(Pistas, ARouteReadThatFillsAnotherListFirst)
{
    pista("P", "Pista", "pista", 0, 1, 1);
    std::optional<Lista> interior;
    RotaFalsa carrega;
    // Reading the counting route runs a second, complete listaPistas call with an empty route
    // before the outer list is built. Both calls must finish with the strip P.
    carrega.aoContar = [&] {
        bool d = true;
        RotaFalsa vazia;
        interior = listaPistas(abreTopo(), abreLocal(), vazia, true, true, d, false);
    };
    bool distancias = true;
    const Lista l = listaPistas(abreTopo(), abreLocal(), carrega, true, true, distancias, false);
    ASSERT_TRUE(interior);
    EXPECT_EQ(tags(*interior), QStringList{"P"});
    EXPECT_EQ(tags(l), QStringList{"P"});
}

} // namespace

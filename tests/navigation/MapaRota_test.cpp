/*
 * Tests the route map that escreveKmlRotas writes from the waypoints in the local rotas table.
 * Each test seeds waypoints with ponto, writes the map, and then reads the file at mapa() back
 * through OGR, compares it byte for byte with a stored file, or checks that a failed write leaves
 * the old map and opens nothing. The shell fixture records each map it opens and the view it was
 * opened over, and mensagens holds what the operator was told.
 */
#include "BaseRota.h"

#include "geo/Coordenadas.h"
#include "maps/LeituraOgr.h"
#include "navigation/MapaRota.h"

using namespace vorn;
using namespace vorn::navegacao;
using vorn::testes::BaseRota;

namespace {

// GaussMilitarParaWGS84 gives a west-positive longitude, so it is negated to match the KML
// vertices, where west longitudes are negative.
std::pair<double, double> lonLat(double x, double y)
{
    double lonW = 0, lat = 0;
    Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat);
    return {-lonW, lat};
}

// One placemark expected in the read-back: its name, its OGR geometry type and its Gauss-Militar
// vertices in order.
struct Esperado {
    QString nome, tipo;
    std::vector<std::pair<double, double>> xy;
};

TEST_F(BaseRota, RouteMapsOfZeroToThreeWaypointsReadBack)
{
    const std::pair<double, double> p[] = {{250000, 180000}, {253000, 180000}, {240000, 200000}};
    const QString nomes[] = {"Évora", "Barragem & Açude", "Monte <Novo>"};
    // casos[n] is what a route of the first n waypoints must give. Each leg's line comes just
    // before the placemark of the waypoint where it starts, and the last waypoint's placemark
    // closes the list. For n = 3 that is leg 0→1, point 0, leg 1→2, point 1, point 2.
    const std::vector<std::vector<Esperado>> casos = {
        {},
        {{nomes[0], "POINT", {p[0]}}},
        {{"Rotas", "LINESTRING", {p[0], p[1]}}, {nomes[0], "POINT", {p[0]}}, {nomes[1], "POINT", {p[1]}}},
        {{"Rotas", "LINESTRING", {p[0], p[1]}},
         {nomes[0], "POINT", {p[0]}},
         {"Rotas", "LINESTRING", {p[1], p[2]}},
         {nomes[1], "POINT", {p[1]}},
         {nomes[2], "POINT", {p[2]}}},
    };
    for (std::size_t n = 0; n < casos.size(); ++n) {
        // The table is cleared each round, so round n holds exactly waypoints 1..n.
        platform::exec(local, "DELETE FROM rotas");
        for (std::size_t i = 0; i < n; ++i) ponto(int(i) + 1, nomes[i], p[i].first, p[i].second);
        ASSERT_TRUE(escreveKmlRotas(local));
        const LeituraOgr lido = leComOgr(mapa());
        VORN_REQUIRE_OGR(lido);
        // An empty route still writes a file, but OGR need not call it valid, so validity is only
        // required from one waypoint up.
        ASSERT_TRUE(lido.valido || n == 0) << lido.saida.toStdString();
        ASSERT_EQ(lido.marcadores.size(), casos[n].size()) << n << lido.saida.toStdString();
        for (std::size_t k = 0; k < casos[n].size(); ++k) {
            const Esperado& e = casos[n][k];
            EXPECT_EQ(lido.marcadores[k].nome, e.nome) << n << " " << k;
            EXPECT_EQ(lido.marcadores[k].tipo, e.tipo) << n << " " << k;
            ASSERT_EQ(lido.marcadores[k].vertices.size(), e.xy.size());
            for (std::size_t v = 0; v < e.xy.size(); ++v) {
                const auto [lon, lat] = lonLat(e.xy[v].first, e.xy[v].second);
                EXPECT_NEAR(lido.marcadores[k].vertices[v].first, lon, 1e-9);
                EXPECT_NEAR(lido.marcadores[k].vertices[v].second, lat, 1e-9);
            }
        }
    }
    // One map is opened per round, the empty route's included.
    EXPECT_EQ(shell->opened.size(), casos.size());
    // Opened over the route: nowhere for an empty one, then over its middle.
    EXPECT_FALSE(shell->vistas[0]);
    ASSERT_TRUE(shell->vistas[3]);
    // The view centre is the middle of the waypoints' extent: x (240000 + 253000) / 2 = 246500, y
    // (180000 + 200000) / 2 = 190000.
    const auto [lon, lat] = lonLat(246500, 190000);
    EXPECT_NEAR(shell->vistas[3]->longitude, lon, 1e-9);
    EXPECT_NEAR(shell->vistas[3]->latitude, lat, 1e-9);
    EXPECT_DOUBLE_EQ(shell->vistas[3]->distanciaKm, 30);
    EXPECT_DOUBLE_EQ(shell->vistas[1]->distanciaKm, 15);
}

TEST_F(BaseRota, RouteMapAsStored)
{
    ponto(1, "Évora", 250000, 180000, "Toponímia");
    ponto(2, "Barragem & Açude", 253000, 180000, "Ponto de Água");
    ponto(3, "Mesmo sítio", 253000, 180000, "P.Seleccionado");
    ponto(4, "Monte <Novo>", 240000, 200000, "Pista");
    ASSERT_TRUE(escreveKmlRotas(local));
    // The comparison is byte for byte, so any change to the output's text or line endings must
    // also be made in this stored file.
    QFile f(QStringLiteral(VORN_SOURCE_DIR "/tests/navigation/expected/rota.kml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray esperado = f.readAll();
    EXPECT_EQ(conteudoMapa(), esperado);
    // 3000 m due east: 90º and 3000m in the balloon; two waypoints on one place: 0 and 0.
    EXPECT_TRUE(esperado.contains("<description>Tipo: Toponímia\rRumo: 90º\rDistância: 3000m</description>\r\n"));
    EXPECT_TRUE(esperado.contains("<description>Tipo: Ponto de Água\rRumo: 0º\rDistância: 0m</description>\r\n"));
    // The last waypoint has no next leg, so its balloon stops after the type.
    EXPECT_TRUE(esperado.contains("<description>Tipo: Pista\r</description>\r\n<Point>"));
}

TEST_F(BaseRota, AMapThatCannotBeWrittenIsToldAndNotOpened)
{
    ponto(1, "A", 250000, 180000);
    // A directory standing at the map's path makes the write fail.
    ASSERT_TRUE(QDir().mkpath(mapa())); // a folder where the file goes
    EXPECT_FALSE(escreveKmlRotas(local));
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.startsWith("Não foi possível escrever o mapa"))
        << mensagens->entries[0].text.toStdString();
    EXPECT_TRUE(shell->opened.isEmpty());
    // The route itself is left as it was.
    EXPECT_EQ(Rota(local).pontos().size(), 1u);
}

// A waypoint beyond where a WGS84 position exists: the map is not written,
// the previous one stays and the operator is told which point.
TEST_F(BaseRota, AWaypointWithoutWGS84PositionLeavesThePreviousMap)
{
    ponto(1, "A", 250000, 180000);
    ASSERT_TRUE(escreveKmlRotas(local));
    const QByteArray antes = conteudoMapa();
    ponto(2, "Longe", 200000, 20300000);
    // Cleared so that the failed write can be checked to open nothing.
    shell->opened.clear();
    EXPECT_FALSE(escreveKmlRotas(local));
    EXPECT_EQ(conteudoMapa(), antes);
    EXPECT_TRUE(shell->opened.isEmpty());
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.endsWith("o ponto x = 200000, y = 20300000 não tem posição em WGS84."))
        << mensagens->entries[0].text.toStdString();
}

} // namespace

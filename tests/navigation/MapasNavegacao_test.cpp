// The navigation window's own maps (a waypoint's radius, the typed
// coordinates, a toponym, the handed-over place) and the two sets of boxes
// of the coordinates tab.
#include "BaseRota.h"

#include "geo/Coordenadas.h"
#include "geo/LayersFixture.h"
#include "geo/LimitesAdmin.h"
#include "geo/Locator.h"
#include "maps/DocumentoKml.h"
#include "maps/LeituraOgr.h"
#include "navigation/CaixasCoordenadas.h"
#include "navigation/MapasNavegacao.h"
#include "navigation/PontoSeleccionado.h"
#include "platform/NumText.h"

#include <QFile>

using namespace vorn;
using namespace vorn::navegacao;
using vorn::testes::BaseRota;

namespace {

const QString CR = QStringLiteral("\r");
const QString XML = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
const QString KML = QStringLiteral("<kml xmlns=\"http://earth.google.com/kml/2.2\">");

class MapasNavegacao : public BaseRota {
protected:
    // Splits on CRLF and drops the empty piece after the final terminator, so index i is the
    // file's line i counted from 0.
    QStringList linhas() const
    {
        QStringList l = QString::fromUtf8(conteudoMapa()).split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }

    // Stub parish lookup: it ignores the position and always answers the same parish, with INE
    // 70512.
    static FreguesiaPonto evora(double, double) { return {"Évora", "Évora", "Sé & São Pedro", 70512}; }
};

TEST_F(MapasNavegacao, RadiusMapOfTheSelectedWaypoint)
{
    ponto(1, "Outro", 150000, 250000);
    // Waypoint 2 is inserted with its own Lat/Lon texts, and the balloon is expected to show those
    // texts as stored.
    insere(local, "rotas", "ordem, Nome, Tipo, Lat, Lon, x, y",
           {2, "Monte <Novo>", "Pista", "38º34'1''", "7º54'3''", 200000, 300000});
    const maps::MapaEscrito r = desenhaRaioPonto(local, pontoMostrado(2), 40, evora);
    ASSERT_EQ(r.resultado, maps::ResultadoMapa::Escrito);
    const QStringList l = linhas();
    ASSERT_EQ(l.size(), 393);
    EXPECT_EQ(l[2], "<Document>");
    EXPECT_EQ(l[3], "    <Style id=\"sn_ylw-pushpin\">");
    EXPECT_EQ(l[15], "<Placemark>");
    EXPECT_EQ(l[16], "    <name>Monte &lt;Novo&gt;</name>") << "the waypoint's own name";
    EXPECT_EQ(l[17], "    <description>Nome: Monte &lt;Novo&gt;" + CR + "Tipo: Pista" + CR + "Distrito: Évora" + CR
                         + "Concelho: Évora" + CR + "Freguesia: Sé &amp; São Pedro" + CR + "x(GaussMilitar): 200000"
                         + CR + "y(GaussMilitar): 300000" + CR + "Lat(WGS84): 38º34'1''" + CR + "Lon(WGS84): 7º54'3''"
                         + CR + " Cod INE: 70512" + CR + "</description>");
    EXPECT_EQ(l[19], "      <coordinates>" + *maps::coordenadaKml(200000, 300000) + "</coordinates>");
    EXPECT_EQ(l[23], "<name>Raio40Km</name>");
    // The first vertex lies the radius due east: 200000 + 40000 = 240000.
    EXPECT_EQ(l[27], *maps::coordenadaKml(240000, 300000) + " ");
    // Only the first 8 characters of the due-west point, 200000 − 40000 = 160000, are compared.
    EXPECT_TRUE(l[207].startsWith(maps::coordenadaKml(160000, 300000)->left(8))) << "vertex 180 due west";
    // Each vertex line carries a zero altitude and a trailing space.
    for (int i = 27; i < 388; ++i) EXPECT_TRUE(l[i].endsWith(",0 ")) << i;
    EXPECT_EQ(l.mid(388), (QStringList{"</coordinates>", "</LineString>", "</Placemark>", "</Document>", "</kml>"}));
    EXPECT_EQ(shell->opened, QStringList{mapa()});
    EXPECT_TRUE(mensagens->entries.empty());

    VORN_LE_KML(lido, mapa());
    ASSERT_EQ(lido.marcadores.size(), 2u);
    EXPECT_EQ(lido.marcadores[0].nome, "Monte <Novo>");
    EXPECT_EQ(lido.marcadores[1].nome, "Raio40Km");
    EXPECT_EQ(lido.marcadores[1].tipo, "LINESTRING");
    // 361 vertices, matching the 361 vertex lines counted above.
    EXPECT_EQ(lido.marcadores[1].vertices.size(), 361u);
}

TEST_F(MapasNavegacao, ARadiusMapThatCannotBeMadeWritesNothing)
{
    // Waypoint 1 has no x, so no circle can be drawn around it.
    ponto(1, "Sem posição", QVariant(), 300000);
    ponto(2, "Bom", 200000, 300000);
    // A known map is written first, so that each failing case can be checked to leave that file
    // unchanged and open nothing.
    ASSERT_EQ(mapaCoordenadas(190000, 290000).resultado, maps::ResultadoMapa::Escrito);
    const QByteArray antes = conteudoMapa();
    shell->opened.clear();

    struct Caso {
        const char* nome;
        int ordem;
        std::int32_t raio;
        std::function<FreguesiaPonto(double, double)> freguesia;
        QString mensagem; // empty: nothing told
    };
    // An unknown order number is told as a changed route; a missing x or y and a radius outside
    // 0..2147483 km are each told with their own text.
    const Caso casos[] = {
        {"no such waypoint", 9, 40, evora, MSG_ROTA_MUDOU},
        {"a waypoint without position", 1, 40, evora,
         "O ponto 1 da rota não tem coordenadas x, y: não há raio para desenhar!..."},
        {"a radius out of range", 2, -1, evora,
         "O raio de -1 km da configuração não é válido: tem de estar entre 0 e 2147483 km!..."},
    };
    for (const Caso& c : casos) {
        // Cleared each round, so each case's messages are checked on their own.
        mensagens->entries.clear();
        EXPECT_NE(desenhaRaioPonto(local, pontoMostrado(c.ordem), c.raio, c.freguesia).resultado,
                  maps::ResultadoMapa::Escrito)
            << c.nome;
        EXPECT_EQ(mensagens->texts(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem}) << c.nome;
        EXPECT_EQ(conteudoMapa(), antes) << c.nome;
        EXPECT_TRUE(shell->opened.isEmpty()) << c.nome;
    }
}

// The parish is only part of the balloon: when its lookup fails, the failure
// is told and the circle is still drawn, the parish values empty and INE 0.
TEST_F(MapasNavegacao, AFailedParishLookupIsToldAndTheCircleStillDrawn)
{
    ponto(1, "Monte", 200000, 300000, "Pista");
    // The lookup throws instead of answering. The error is expected to be shown with its code and
    // text while the map is still written.
    const auto falha = [](double, double) -> FreguesiaPonto {
        throw platform::DbError(platform::dberro::TabelaNaoEncontrada, "Sem FregCart.");
    };
    ASSERT_EQ(desenhaRaioPonto(local, pontoMostrado(1), 70, falha).resultado, maps::ResultadoMapa::Escrito);
    EXPECT_EQ(mensagens->texts(), QStringList{"3078 - Sem FregCart."});
    const QStringList l = linhas();
    ASSERT_EQ(l.size(), 393);
    // The parish fields come out empty and the INE is 0, while the rest of the balloon is filled
    // as usual.
    EXPECT_EQ(l[17], "    <description>Nome: Monte" + CR + "Tipo: Pista" + CR + "Distrito: " + CR + "Concelho: " + CR
                         + "Freguesia: " + CR + "x(GaussMilitar): 200000" + CR + "y(GaussMilitar): 300000" + CR
                         + "Lat(WGS84): N38º30'0''" + CR + "Lon(WGS84): W8º0'0''" + CR + " Cod INE: 0" + CR
                         + "</description>");
    // The radius is part of the circle's name: 70 km gives Raio70Km.
    EXPECT_EQ(l[23], "<name>Raio70Km</name>");
    EXPECT_EQ(shell->opened, QStringList{mapa()});
}

// A waypoint that no parish holds (out at sea), looked up through a real
// parish layer: the names that say the database does not know it, INE 0.
TEST_F(MapasNavegacao, RadiusMapOfAWaypointOutsideEveryParish)
{
    // One parish, a square of 10 km far from the waypoint.
    const std::vector<float> xs{200000, 210000, 210000, 200000, 200000}, ys{300000, 300000, 310000, 310000, 300000};
    // A single parish polygon, a closed 10 km square of 5 vertices, with its vertex arrays stored
    // as little-endian floats.
    insere(topo, "geodatafreg98", "INE, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy",
           {70512, 5, 200000, 210000, 300000, 310000, testes::floatsLE(xs), testes::floatsLE(ys)});
    insere(topo, "FregCart", "CodINE, Distrito, Concelho, Freguesia", {70512, "Évora", "Évora", "Sé"});
    LimitesAdmin freguesias;
    // The layer reads the polygons from the same topo.sqlite file that the inserts above wrote to.
    freguesias.setBdCaminho(dir.filePath("topo.sqlite"));
    freguesias.setBdGeoTabela("geodatafreg98");
    freguesias.setBdGeoId("INE");
    freguesias.setBdGeoNumVertices("Nvertices");
    freguesias.setBdGeoVerticesX("vx");
    freguesias.setBdGeoVerticesY("vy");
    // AbrirBD returning 1 is taken as the layer being open; otherwise the messages are shown.
    ASSERT_EQ(freguesias.AbrirBD(), 1) << mensagens->texts().join("|").toStdString();
    // Adapts Locator::freguesiaDoPonto to the lookup signature; the fire brigade value it also
    // returns is discarded.
    const auto pelaCamada = [&](double x, double y) {
        FreguesiaPonto f;
        std::int32_t bombeiros = 0;
        Locator::freguesiaDoPonto(topo, freguesias, x, y, f.distrito, f.concelho, f.freguesia, f.ine, bombeiros);
        return f;
    };
    // Checks that the layer finds the parish for a point inside the square, so the miss below
    // comes from the position alone.
    ASSERT_EQ(pelaCamada(205000, 305000).ine, 70512) << "the layer finds its parish";

    // 90000, 150000 lies far outside the square. No type is given here, and the balloon is
    // expected to show "Coordenadas".
    ponto(1, "Ao largo", 90000, 150000);
    ASSERT_EQ(desenhaRaioPonto(local, pontoMostrado(1), 40, pelaCamada).resultado, maps::ResultadoMapa::Escrito);
    const QStringList l = linhas();
    ASSERT_EQ(l.size(), 393);
    EXPECT_EQ(l[17], "    <description>Nome: Ao largo" + CR + "Tipo: Coordenadas" + CR
                         + "Distrito: BD Desconhece Distrito" + CR + "Concelho: BD Desconhece Concelho" + CR
                         + "Freguesia: BD Desconhece Freguesia" + CR + "x(GaussMilitar): 90000" + CR
                         + "y(GaussMilitar): 150000" + CR + "Lat(WGS84): N38º30'0''" + CR + "Lon(WGS84): W8º0'0''" + CR
                         + " Cod INE: 0" + CR + "</description>");
    // The first vertex is 40 km due east: 90000 + 40000 = 130000.
    EXPECT_EQ(l[27], *maps::coordenadaKml(130000, 150000) + " ");
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("|").toStdString();
    EXPECT_EQ(shell->opened, QStringList{mapa()});
}

TEST_F(MapasNavegacao, SinglePointMaps)
{
    // All three maps below place their point at 180000, 260000, so they share this one coordinates
    // line.
    const QString coordenadas = "      <coordinates>" + *maps::coordenadaKml(180000, 260000) + "</coordinates>";
    ASSERT_EQ(mapaCoordenadas(180000, 260000).resultado, maps::ResultadoMapa::Escrito);
    EXPECT_EQ(linhas(), (QStringList{XML, KML, "<Placemark>", "    <name>Coordenadas</name>", "    <Point>",
                                     coordenadas, "    </Point>", "  </Placemark>", "</kml>"}));
    // The point's longitude is written negative (west).
    EXPECT_TRUE(coordenadas.contains(">-"));

    // In the description '&' is escaped, while the '/' and parentheses in the name pass unchanged.
    ASSERT_EQ(mapaToponimo("Alvor / Alvor(Vila)", "Faro", "Portimão & Lagoa", "Toponímia", 180000, 260000).resultado,
              maps::ResultadoMapa::Escrito);
    EXPECT_EQ(linhas(), (QStringList{XML, KML, "<Placemark>", "    <name>Alvor / Alvor(Vila)</name>",
                                     "    <description>Distrito: Faro" + CR + "Concelho: Portimão &amp; Lagoa" + CR
                                         + "Tipo: Toponímia" + CR + "</description>",
                                     "    <Point>", coordenadas, "    </Point>", "  </Placemark>", "</kml>"}));

    maps::PainelMapa p;
    p.txtLocal = "Vale <Fundo>";
    p.txtDistrito = "Faro";
    // "180000.0" is accepted as a position and shown exactly as typed.
    p.txtX = "180000.0";
    p.txtY = "260000";
    p.TxtAps = "Ria Formosa";
    ASSERT_EQ(mapaLocalSeleccionado(p).resultado, maps::ResultadoMapa::Escrito);
    const QStringList l = linhas();
    ASSERT_EQ(l.size(), 10);
    EXPECT_EQ(l[3], "    <name>Vale &lt;Fundo&gt;</name>");
    // Twelve balloon fields, each ended by a CR.
    EXPECT_EQ(l[4].count('\r'), 12);
    EXPECT_TRUE(l[4].contains("x(GaussMilitar): 180000.0" + CR)) << "the box's text as it stands";
    EXPECT_TRUE(l[4].contains("Área Protegida: Ria Formosa" + CR));
    EXPECT_EQ(l[6], coordenadas);
    // One map opened for each of the three calls.
    EXPECT_EQ(shell->opened.size(), 3);

    VORN_LE_KML(lido, mapa());
    ASSERT_EQ(lido.marcadores.size(), 1u);
    EXPECT_EQ(lido.marcadores[0].nome, "Vale <Fundo>");
    EXPECT_EQ(lido.marcadores[0].tipo, "POINT");
}

TEST_F(MapasNavegacao, NoPlaceHandedOverNoMap)
{
    ASSERT_EQ(mapaCoordenadas(180000, 260000).resultado, maps::ResultadoMapa::Escrito);
    const QByteArray antes = conteudoMapa();
    // An empty text, zero, a non-number and a number followed by letters are each refused with the
    // same notice, and the previous map is left untouched.
    for (const char* x : {"", "0", "abc", "12abc"}) {
        mensagens->entries.clear();
        maps::PainelMapa p;
        p.txtX = x;
        p.txtY = "260000";
        EXPECT_EQ(mapaLocalSeleccionado(p).resultado, maps::ResultadoMapa::Recusado) << x;
        EXPECT_EQ(mensagens->texts(), QStringList{MSG_SEM_LOCAL_PASSADO}) << x;
        EXPECT_EQ(conteudoMapa(), antes) << x;
    }
}

TEST(CaixasCoordenadas, EachSetOfBoxesFollowsTheOther)
{
    double x = 0, y = 0;
    // 39º40'0'' N, 8º7'54.862'' W, with the conversion required to succeed. numText is expected to
    // give these as whole numbers without a decimal point.
    ASSERT_TRUE(Coordenadas::WGS84ParaGaussMilitar(39, 40, 0, 8, 7, 54.862, x, y));
    const CaixasGM gm{numText(x), numText(y), true};
    EXPECT_FALSE(gm.xx.contains('.'));
    struct Caso {
        const char* nome;
        CaixasWGS84 wgs;
        CaixasGM esperado;
    };
    // A sign on the longitude is ignored, leading numbers are read (so "39abc" gives 39), texts
    // with no number read as 0, and an impossible latitude of 95 gives "0", "0" and false.
    const Caso casos[] = {
        {"typed", {"39", "40", "0", "8", "7", "54.862"}, gm},
        {"a longitude with a sign is still west", {"39", "40", "0", "-8", "7", "54.862"}, gm},
        {"leading numbers", {"39abc", " 40", "0", "8", "7", "54.862"}, gm},
        {"texts that are no number read 0",
         {"abc", "", " ", "8", "7", "54.862"},
         [] {
             double a = 0, b = 0;
             Coordenadas::WGS84ParaGaussMilitar(0, 0, 0, 8, 7, 54.862, a, b);
             return CaixasGM{numText(a), numText(b), true};
         }()},
        {"no conversion", {"95", "0", "0", "8", "0", "0"}, {"0", "0", false}},
    };
    for (const Caso& c : casos) EXPECT_EQ(passoW(c.wgs), c.esperado) << c.nome;

    // And back: whole seconds, cut.
    const auto wgs = passoG(gm.xx, gm.yy);
    // The round trip lands just under 40', and cutting instead of rounding keeps the latitude at
    // 39º39' and the longitude seconds at 54.
    ASSERT_TRUE(wgs);
    EXPECT_EQ(wgs->latd, "39");
    EXPECT_EQ(wgs->latm, "39");
    EXPECT_EQ(wgs->lond, "8");
    EXPECT_EQ(wgs->lonm, "7");
    EXPECT_EQ(wgs->lons, "54") << "54.8 and some: cut";
    // An x of 1e300 gives no WGS84 boxes at all.
    EXPECT_FALSE(passoG("1e300", "0"));
}

} // namespace

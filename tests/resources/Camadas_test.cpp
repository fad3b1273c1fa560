// The resource layers written to temp.kml: which rows, in which order, with
// which balloons, read back as KML; and a failed read that keeps the old map.
#include "resources/BaseRecursos.h"

#include "geo/Coordenadas.h"
#include "maps/DocumentoKml.h"
#include "maps/LeituraOgr.h"
#include "platform/NumText.h"
#include "platform/Shell.h"
#include "resources/Camadas.h"
#include "support/TempHome.h"

#include <QFile>

#include <functional>
#include <limits>

using namespace vorn;
using namespace vorn::recursos;
using vorn::testes::BaseRecursos;
using vorn::testes::RotaFalsa;

namespace {

// A lone carriage return separates the fields inside each balloon, while the file's lines end in
// CR LF. The expected descriptions are built from this.
const QString CR = QStringLiteral("\r");

// Each test gets a temporary home where the layers write temp.kml. It also gets a recording shell
// that collects in opened each path the code asks to open.
class Camada : public BaseRecursos {
protected:
    void SetUp() override
    {
        BaseRecursos::SetUp();
        // Without a valid home, every check on temp.kml would read somewhere else, so the test
        // stops before any layer is written.
        ASSERT_TRUE(home.isValid());
    }

    QString mapa() const { return home.filePath(QStringLiteral("temp.kml")); }

    // Splits the UTF-8 text on CR LF only, so the lone CRs inside a description stay within its
    // line. The empty piece after the final CR LF is dropped. A file that cannot be opened gives
    // an empty list, which the failure test compares against.
    QStringList linhas() const
    {
        QFile f(mapa());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList l = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }

    // The placemarks' names and description lines, in file order.
    QStringList nomes() const
    {
        // Cuts the ten characters of the indent and <name> and the seven of </name>. An empty name
        // comes back as an empty string, and entities stay escaped as written.
        QStringList r;
        for (const QString& l : linhas())
            if (l.startsWith(QStringLiteral("    <name>"))) r << l.mid(10).chopped(7);
        return r;
    }
    QStringList descricoes() const
    {
        // Cuts the seventeen characters of the indented opening tag and the fourteen of
        // </description>. The inner CRs stay, so each non-empty entry ends in CR.
        QStringList r;
        for (const QString& l : linhas())
            if (l.startsWith(QStringLiteral("    <description>"))) r << l.mid(17).chopped(14);
        return r;
    }

    // Longitude is always -8.25, and lat defaults to 38.5 with access "sim". These are the values
    // the balloon expectations use.
    void agua(int id, const QVariant& nome, const QVariant& x, const QVariant& y, const QVariant& lat = 38.5,
              const QString& acesso = QStringLiteral("sim"))
    {
        insere(topo, "pagua", "id, nome, x, y, lat, lon, AcessoHelis", {id, nome, x, y, lat, -8.25, acesso});
    }
    // The id is a QVariant, so text ids such as "A" go in. Latitude and longitude are fixed.
    void scoop(const QVariant& id, const QVariant& nome, const QVariant& x, const QVariant& y)
    {
        insere(topo, "pscoop", "ID, nome, x, y, lat, lon", {id, nome, x, y, 39.1, -8.2});
    }

    TempHome home;
    platform::ScopedRecordingShell shell;
};

TEST(DescricaoCampos, FirstColumnAlwaysOthersWhenNotNull)
{
    struct Caso {
        const char* nome;
        Campos campos;
        QString esperado;
    };
    const Caso casos[] = {
        {"every value", {{"x", 240000.0}, {"ID", 7}, {"nome", "Barragem"}}, "x: 240000\rID: 7\rnome: Barragem\r"},
        {"a Null first", {{"x", QVariant()}, {"nome", "A"}}, "x: \rnome: A\r"},
        {"a Null later", {{"nome", "A"}, {"lat", QVariant()}, {"lon", -8.25}}, "nome: A\rlon: -8.25\r"},
        {"text as stored", {{"nome", "  Açude  "}}, "nome:   Açude  \r"},
        {"escaped", {{"tipo <b>", "A & B \"C\""}}, "tipo &lt;b&gt;: A &amp; B &quot;C&quot;\r"},
        {"nothing", {}, ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(descricaoCampos(c.campos), c.esperado) << c.nome;
}

// Rows rank by distance cut to whole metres. The 24 charcas sit 1000 to 24000 m away. The five
// ties fall between 30000.0 and 30000.9, all in metre 30000, so they come in stored order (Empate
// 0 to 4) right after them. That makes 29 placemarks, and the row at 30001 m is left out.
TEST_F(Camada, WaterLayerHoldsTheTiesOfTheTwentyFifth)
{
    // 24 points a km apart, then five in the same whole metre as the 25th,
    // stored out of their exact order, and one a metre beyond.
    for (int i = 1; i <= 24; ++i) agua(i, QStringLiteral("Charca %1").arg(i), 200000 + 1000 * i, 300000);
    const double empate[] = {30000.7, 30000.1, 30000.9, 30000.4, 30000.0};
    for (int i = 0; i < 5; ++i) agua(25 + i, QStringLiteral("Empate %1").arg(i), 200000, 300000 + empate[i]);
    agua(30, "Fora", 200000, 300000 + 30001.0);
    // Helicopters' access is not asked; a Null name and a Null lat.
    platform::exec(topo, "UPDATE pagua SET AcessoHelis = 'não', nome = NULL, lat = NULL WHERE id = 2");

    ASSERT_TRUE(mostraPaguaKml(abreTopo(), 200000, 300000));
    QStringList esperados;
    // Row 2 has a Null name, so its placemark name is empty.
    for (int i = 1; i <= 24; ++i) esperados << (i == 2 ? QString() : QStringLiteral("Charca %1").arg(i));
    for (int i = 0; i < 5; ++i) esperados << QStringLiteral("Empate %1").arg(i);
    EXPECT_EQ(nomes(), esperados);
    const QStringList d = descricoes();
    ASSERT_EQ(d.size(), 29);
    // In the balloon, x, y, ID and Dist come first, then lat, lon and nome.
    EXPECT_EQ(d[0], "x: 201000" + CR + "y: 300000" + CR + "ID: 1" + CR + "Dist: 1000" + CR + "lat: 38.5" + CR
                        + "lon: -8.25" + CR + "nome: Charca 1" + CR);
    // Row 2's Null lat and Null name are left out. Its access of "não" does not drop it from the
    // layer.
    EXPECT_EQ(d[1], "x: 202000" + CR + "y: 300000" + CR + "ID: 2" + CR + "Dist: 2000" + CR + "lon: -8.25" + CR);
    // The 25th placemark is Empate 0 at 30000.7 m, shown truncated to 30000.
    EXPECT_TRUE(d[24].contains("Dist: 30000" + CR));
    EXPECT_TRUE(linhas().contains("    <name></name>"));
    EXPECT_EQ(shell->opened, QStringList{mapa()});
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();

    VORN_LE_KML(lido, mapa());
    ASSERT_EQ(lido.marcadores.size(), 29u);
    double lonW = 0, lat = 0;
    // The converter's longitude is taken here as west-positive, so the file must hold its
    // negation, which lies below zero.
    Coordenadas::GaussMilitarParaWGS84(201000, 300000, lonW, lat);
    EXPECT_EQ(lido.marcadores[0].tipo, "POINT");
    EXPECT_NEAR(lido.marcadores[0].vertices[0].first, -lonW, 1e-9);
    EXPECT_NEAR(lido.marcadores[0].vertices[0].second, lat, 1e-9);
    EXPECT_LT(lido.marcadores[0].vertices[0].first, 0);
}

// A value to show that is an infinity: the balloon shows it empty and the
// row is named; the point is still on the map.
TEST_F(Camada, AValueThatIsNotFiniteIsShownEmptyAndNamed)
{
    // A latitude of minus infinity is a value to show that is not finite.
    agua(1, "Charca", 201000, 300000, -std::numeric_limits<double>::infinity());
    ASSERT_TRUE(mostraPaguaKml(abreTopo(), 200000, 300000));
    EXPECT_EQ(descricoes(), QStringList{"x: 201000" + CR + "y: 300000" + CR + "ID: 1" + CR + "Dist: 1000" + CR
                                        + "lat: " + CR + "lon: -8.25" + CR + "nome: Charca" + CR});
    EXPECT_EQ(mensagens->texts(),
              QStringList{"Linhas com valores que não são números finitos, mostrados em branco: Charca."});
}

// Charlie is 500 m away. Bravo (1234.9) and Aguieira (1234.2) share metre 1234, and Bravo comes
// first as the earlier row even though Aguieira is nearer. The row with a Null x is reported with
// code 94 and left off the map.
TEST_F(Camada, ScoopingLayerInWholeMetresThenStoredOrder)
{
    // Bravo and Aguieira in the same whole metre, stored out of their exact order.
    scoop("B", "Bravo", 181234.9, 260000);
    scoop("A", "Aguieira", 180000, 261234.2);
    scoop("C", "Charlie", 180500, 260000);
    scoop("N", "Sem posição", QVariant(), 260000);
    ASSERT_TRUE(mostraPScoopKml(abreTopo(), 180000, 260000));
    EXPECT_EQ(nomes(), (QStringList{"Charlie", "Bravo", "Aguieira"}));
    EXPECT_EQ(descricoes(), (QStringList{"Distancia: 500" + CR, "Distancia: 1234" + CR, "Distancia: 1234" + CR}));
    EXPECT_EQ(
        mensagens->texts(),
        QStringList{"94 - Utilização inválida de Null: sem coordenadas x, y válidas, fora do mapa: Sem posição."});

    // The whole file of one point, line by line.
    platform::exec(topo, "DELETE FROM pscoop");
    // The ampersand and angle brackets check that the name is escaped in the file.
    scoop("A", "Aguieira & <Sul>", 180000, 260000);
    // The origin is 1234.9 m from the point, which the balloon shows as 1234.
    ASSERT_TRUE(mostraPScoopKml(abreTopo(), 181234.9, 260000));
    const QString coordenadas = *maps::coordenadaKml(180000, 260000);
    EXPECT_EQ(linhas(), (QStringList{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                     "<kml xmlns=\"http://earth.google.com/kml/2.2\">", "<Document>", "<Placemark>",
                                     "    <name>Aguieira &amp; &lt;Sul&gt;</name>",
                                     "    <description>Distancia: 1234" + CR + "</description>", "    <Point>",
                                     "      <coordinates>" + coordenadas + "</coordinates>", "    </Point>",
                                     "  </Placemark>", "</Document>", "</kml>"}));
    // Longitude comes first in the coordinates, and for this point it is negative.
    EXPECT_TRUE(coordenadas.startsWith('-'));
}

// Each of the four layers, run over an empty table, still writes the header and an empty Document
// and still opens the map once.
TEST_F(Camada, EmptyTablesGiveAnEmptyLayerStillOpened)
{
    // A route with no points, so the airstrip layer falls back to its by-name path.
    RotaFalsa rota{&local};
    const std::pair<const char*, std::function<bool()>> casos[] = {
        {"pagua", [&] { return mostraPaguaKml(abreTopo(), 200000, 300000); }},
        {"pscoop", [&] { return mostraPScoopKml(abreTopo(), 200000, 300000); }},
        {"pistas", [&] { return mostraPistasKml(abreTopo(), abreLocal(), rota, true, true, true, false); }},
        {"postos", [&] { return mostraPostosKml(abreTopo()); }},
    };
    for (const auto& [nome, camada] : casos) {
        // Clearing opened and deleting the file makes each case prove its own write and open.
        shell->opened.clear();
        QFile::remove(mapa());
        ASSERT_TRUE(camada()) << nome;
        EXPECT_EQ(linhas(), (QStringList{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                         "<kml xmlns=\"http://earth.google.com/kml/2.2\">", "<Document>", "</Document>",
                                         "</kml>"}))
            << nome;
        EXPECT_EQ(shell->opened, QStringList{mapa()}) << nome;
    }
    EXPECT_TRUE(mensagens->entries.empty());
}

// Waypoint 2 at (229000.5, 300000) is 999.5 m from Sem tipo, 19000.5 m from Outra and 29000.5 m
// from Almeida, and about 100 km from Viseu. In distance mode the balloon fields come in another
// order, with Dist truncated to 19000.
TEST_F(Camada, AirstripsByNameOrFromTheSelectedWaypoint)
{
    pista("VIS", "Viseu", "pista", 1, 220000, 400000);
    pista("ALM", "Almeida", "HELIPISTA", 0, 200000, 300000);
    pista("OUT", "Outra", "hangar", 1, 210000, 300000);
    pista("SEM", "Sem tipo", QVariant(), 1, 230000, 300000);
    insere(local, "rotas", "ordem, Nome, x, y", {1, "P1", 200000, 300000});
    insere(local, "rotas", "ordem, Nome, x, y", {2, "P2", 229000.5, 300000});
    RotaFalsa rota{&local};

    // Empty route: by name, whatever the distance flag.
    ASSERT_TRUE(mostraPistasKml(abreTopo(), abreLocal(), rota, true, true, true, false));
    EXPECT_EQ(nomes(), (QStringList{"Almeida", "Outra", "Sem tipo", "Viseu"}));
    EXPECT_EQ(descricoes()[0], "nome: Almeida" + CR + "tipo de pista: HELIPISTA" + CR + "codigo pista: ALM" + CR
                                   + "x: 200000" + CR + "y: 300000" + CR);

    // Waypoints: nearest first from the selected one, with Dist in whole metres.
    rota.pontos = 2;
    rota.ordem = 2;
    ASSERT_TRUE(mostraPistasKml(abreTopo(), abreLocal(), rota, true, true, true, false));
    EXPECT_EQ(nomes(), (QStringList{"Sem tipo", "Outra", "Almeida", "Viseu"}));
    EXPECT_EQ(descricoes()[1], "x: 210000" + CR + "y: 300000" + CR + "nome: Outra" + CR + "tipo de pista: hangar" + CR
                                   + "Dist: 19000" + CR + "codigo pista: OUT" + CR);
    // The same without asking for distances: by name.
    ASSERT_TRUE(mostraPistasKml(abreTopo(), abreLocal(), rota, true, true, false, false));
    EXPECT_EQ(nomes(), (QStringList{"Almeida", "Outra", "Sem tipo", "Viseu"}));

    // The filter: neither kind, CMAs only.
    ASSERT_TRUE(mostraPistasKml(abreTopo(), abreLocal(), rota, false, false, true, true));
    EXPECT_EQ(nomes(), QStringList{"Outra"});

    // A selected waypoint gone from the table, or none selected: no placemark.
    for (const std::optional<int> s : {std::optional<int>(7), std::optional<int>()}) {
        rota.ordem = s;
        shell->opened.clear();
        ASSERT_TRUE(mostraPistasKml(abreTopo(), abreLocal(), rota, true, true, true, false));
        EXPECT_TRUE(nomes().isEmpty());
        EXPECT_EQ(shell->opened, QStringList{mapa()});
    }
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

TEST_F(Camada, TheRouteIsAskedBeforeTheLayerIsBegun)
{
    pista("VIS", "Viseu", "pista", 1, 220000, 400000);
    RotaFalsa rota{&local};
    // A window loaded by the question opens its route map first.
    rota.aoContar = [&] { shell->opened << QStringLiteral("mapa da rota"); };
    ASSERT_TRUE(mostraPistasKml(abreTopo(), abreLocal(), rota, true, true, false, false));
    EXPECT_EQ(shell->opened, (QStringList{"mapa da rota", mapa()}));
}

// The balloon lists every column in table order, id included, and leaves out the Null designacao.
// The placemark name is the indicativo.
TEST_F(Camada, LookoutPostsEveryColumnInTableOrder)
{
    insere(topo, "postos_vigia", "indicativo, designacao, xx, yy", {"11-01", "Monte Alto", 180000, 250000});
    insere(topo, "postos_vigia", "indicativo, designacao, xx, yy", {"11-02", QVariant(), 190000, 260000});
    ASSERT_TRUE(mostraPostosKml(abreTopo()));
    EXPECT_EQ(nomes(), (QStringList{"11-01", "11-02"}));
    EXPECT_EQ(descricoes(),
              (QStringList{"id: 1" + CR + "indicativo: 11-01" + CR + "designacao: Monte Alto" + CR + "xx: 180000" + CR
                               + "yy: 250000" + CR,
                           "id: 2" + CR + "indicativo: 11-02" + CR + "xx: 190000" + CR + "yy: 260000" + CR}));
    VORN_LE_KML(lido, mapa());
    EXPECT_EQ(lido.marcadores.size(), 2u);
}

// A failed read must return false with exactly one message carrying its code prefix. It must also
// leave the earlier temp.kml unchanged, open nothing, and leave the busy indicator off.
TEST_F(Camada, AFailedReadKeepsThePreviousMapWhole)
{
    scoop("A", "Aguieira", 180000, 260000);
    ASSERT_TRUE(mostraPScoopKml(abreTopo(), 180000, 260000));
    const QStringList antes = linhas();
    shell->opened.clear();
    RotaFalsa rota{&local};
    rota.pontos = 1;
    rota.ordem = 1;
    // The only waypoint has a Null x, so measuring from it fails with code 94.
    insere(local, "rotas", "ordem, Nome, x, y", {1, "P1", QVariant(), 300000});

    struct Caso {
        const char* nome;
        std::function<bool()> camada;
        QString inicio;
    };
    const Caso casos[] = {
        {"no database", [&] { return mostraPaguaKml(abreFalta(), 0, 0); }, "3024 - "},
        {"no table",
         [&] {
             // The drop runs only when this case is reached, after the missing-database case.
             platform::exec(topo, "DROP TABLE postos_vigia");
             return mostraPostosKml(abreTopo());
         },
         "3078 - "},
        {"waypoint without x", [&] { return mostraPistasKml(abreTopo(), abreLocal(), rota, true, true, true, false); },
         "94 - "},
    };
    for (const Caso& c : casos) {
        mensagens->entries.clear();
        EXPECT_FALSE(c.camada()) << c.nome;
        ASSERT_EQ(mensagens->entries.size(), 1u) << c.nome;
        EXPECT_TRUE(mensagens->entries[0].text.startsWith(c.inicio))
            << c.nome << ": " << mensagens->entries[0].text.toStdString();
        EXPECT_EQ(linhas(), antes) << c.nome;
        EXPECT_TRUE(shell->opened.isEmpty()) << c.nome;
        EXPECT_FALSE(mensagens->busy) << c.nome;
    }
}

} // namespace

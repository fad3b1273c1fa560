/*
 * Checks the radius map, a KML document with the located place and a closed circle of the chosen
 * radius around it, drawn last after whatever the main map draws for the case. Each test starts
 * from estadoBase, switches on one case, writes, and then reads the file back through OGR
 * (leComOgr) and as text lines (linhasDe). The fixture writes into a temporary folder through
 * documentoRaio. escreveMapaRaio writes temp.kml in the home folder and hands it to the viewer.
 * The place sits at 250000, 200000, as the vertex checks show. A refused or failed write must
 * leave any earlier file byte for byte as it was.
 */
#include "ApoioMapas.h"

#include "maps/DocumentoKml.h"
#include "maps/MapaRaio.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "support/TempHome.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>

using namespace vorn::maps;
using namespace apoio;

namespace {

// Each test gets a fresh temporary folder and an empty set of posts in memory, so no file or post
// carries over from one test to the next.
class MapaRaioTeste : public ::testing::Test {
protected:
    QString caminho() const { return dir.filePath("temp.kml"); }
    // The default of 40 km is what the expected circle name "Raio40Km" and the vertex offsets of
    // 40000 follow.
    MapaEscrito escreve(const EstadoMapa& e, std::int32_t raio = 40)
    {
        return documentoRaio(e, postos, raio, caminho());
    }
    QTemporaryDir dir;
    PostosEmMemoria postos;
};

// The name the place placemark must carry in every case; its backslash has to survive both writing
// and OGR's reading.
const QString LOCAL = QStringLiteral("Vale Grande \\ Lugar");

} // namespace

TEST_F(MapaRaioTeste, CadaCasoDoMapaComOCirculoPorUltimo)
{
    // One row per map case: how to prepare the state, the case the writer must report, the
    // placemark names in file order, and how many sight lines share the style.
    struct Variante {
        const char* nome;
        std::function<void(EstadoMapa&)> prepara;
        CasoMapa caso;
        QStringList marcadores;
        int visadas; // sight lines
    };
    // The circle is always last. Aerial triangulation puts its two posts first and its two lines
    // after the place, while each detection puts its line before its post's name.
    const std::vector<Variante> variantes = {
        {"aerial triangulation",
         triangulacaoAerea,
         CasoMapa::TriangulacaoAerea,
         {"P1", "P2", LOCAL, "Tessellated", "Tessellated", "Raio40Km"},
         2},
        {"typed coordinates",
         [](EstadoMapa& e) { e.OptCoordenadas = true; },
         CasoMapa::Coordenadas,
         {LOCAL, "Raio40Km"},
         0},
        {"toponym", [](EstadoMapa& e) { e.OptTopo = true; }, CasoMapa::Toponimo, {LOCAL, "Raio40Km"}, 0},
        {"detections",
         [](EstadoMapa& e) {
             // Two detections give two sight lines, one for each post.
             e.deteccoes = {{"PV1", "45"}, {"PV2", "330"}};
         },
         CasoMapa::Deteccoes,
         {"Tessellated", "PV1", "Tessellated", "PV2", LOCAL, "Raio40Km"},
         2},
    };
    for (const Variante& v : variantes) {
        // A fresh state for each variant, so an option switched on by one variant never leaks into
        // the next.
        EstadoMapa e = estadoBase();
        v.prepara(e);
        const MapaEscrito r = escreve(e);
        // ASSERT rather than EXPECT: with nothing written, the reads below have no file to check.
        ASSERT_EQ(r.resultado, ResultadoMapa::Escrito) << v.nome;
        EXPECT_EQ(r.caso, v.caso) << v.nome;

        const LeituraOgr lido = leComOgr(caminho());
        VORN_REQUIRE_OGR(lido);
        ASSERT_TRUE(lido.valido) << v.nome << "\n" << lido.saida.toStdString();
        EXPECT_EQ(nomes(lido), v.marcadores) << v.nome;
        // The circle is taken from the end of the list, because every case writes it last.
        const MarcadorLido& circulo = lido.marcadores.back();
        EXPECT_EQ(circulo.tipo, "LINESTRING");
        // 361 vertices, one per degree from 0 to 359 and a last one that repeats vertex 0 to close
        // the outline. For example, vertex 90 lies 40000 north of the centre, at 250000, 240000.
        ASSERT_EQ(circulo.vertices.size(), 361u) << v.nome;
        esperaVertice(circulo.vertices[0], 250000 + 40000, 200000, "vertex 0 due east");
        esperaVertice(circulo.vertices[90], 250000, 200000 + 40000, "vertex 90 due north");
        esperaVertice(circulo.vertices[180], 250000 - 40000, 200000, "vertex 180 due west");
        esperaVertice(circulo.vertices[360], 250000 + 40000, 200000, "vertex 360 closes the outline");
        // The place is found by its position in the expected names, so the same check works
        // whether the case puts it first or in the middle.
        esperaVertice(lido.marcadores[v.marcadores.indexOf(LOCAL)].vertices.at(0), 250000, 200000, "place");

        // One style block, right after the document element, in every case:
        // the circle and each sight line use it; the place has the plain
        // description, without links.
        const QStringList linhas = linhasDe(caminho());
        ASSERT_GT(linhas.size(), 4) << v.nome;
        EXPECT_EQ(linhas[2], "<Document>");
        EXPECT_EQ(linhas[3], "    <Style id=\"sn_ylw-pushpin\">");
        EXPECT_EQ(linhas[14], "    </Style>");
        EXPECT_EQ(linhas.filter("<Style").size(), 1) << v.nome;
        // The circle plus one per sight line: aerial triangulation gives 1 + 2 = 3 styleUrl lines,
        // and typed coordinates give 1.
        EXPECT_EQ(linhas.filter("styleUrl").size(), 1 + v.visadas) << v.nome;
        EXPECT_EQ(linhas.filter("<styleUrl>#sn_ylw-pushpin</styleUrl>").size(), 1 + v.visadas) << v.nome;
        EXPECT_EQ(linhas.filter("StyleMap").size(), 0) << v.nome;
        EXPECT_EQ(linhas.filter("href").size(), 0) << v.nome;
        // Exactly 361 lines end in ",0 ", one per circle vertex, so no other coordinate line is
        // written in that form.
        EXPECT_EQ(linhas.filter(QRegularExpression(",0 $")).size(), 361) << v.nome;
        // Because the circle is written last, the document closes right after its coordinates.
        EXPECT_EQ(linhas.mid(linhas.size() - 5),
                  (QStringList{"</coordinates>", "</LineString>", "</Placemark>", "</Document>", "</kml>"}));
    }
}

TEST_F(MapaRaioTeste, DocumentoPequenoIgualAoEsperado)
{
    EstadoMapa e = estadoBase();
    e.OptCoordenadas = true;
    ASSERT_EQ(escreve(e).resultado, ResultadoMapa::Escrito);
    // The expected file is kept in the source tree, and the assertion on the next line makes a
    // missing or empty file fail instead of comparing empty with empty.
    const QByteArray esperado = conteudo(QStringLiteral(VORN_SOURCE_DIR "/tests/maps/expected/raio.kml"));
    ASSERT_FALSE(esperado.isEmpty());
    // Compared byte for byte, so line endings and indentation count as well.
    EXPECT_EQ(conteudo(caminho()), esperado);

    // Another radius changes the circle's name and vertices only.
    ASSERT_EQ(escreve(e, 125).resultado, ResultadoMapa::Escrito);
    // The expected text is split at CRLF. The empty string appended to the written lines lets both
    // lists line up, as the size check requires.
    const QStringList r40 = QString::fromUtf8(esperado).split("\r\n");
    const QStringList r125 = linhasDe(caminho()) << QString();
    ASSERT_EQ(r125.size(), r40.size());
    const qsizetype nome = r40.indexOf("<name>Raio40Km</name>");
    ASSERT_GT(nome, 0);
    EXPECT_EQ(r125[nome], "<name>Raio125Km</name>");
    for (qsizetype i = 0; i < r40.size(); ++i) {
        if (i == nome || (i > nome + 3 && i <= nome + 3 + 361)) continue;
        EXPECT_EQ(r125[i], r40[i]) << "line " << i;
    }
}

// With radius 0, every vertex falls on the place, so all 361 vertex lines are the same text as the
// centre's coordinate.
TEST_F(MapaRaioTeste, RaioZeroDaUmPontoRepetido)
{
    EstadoMapa e = estadoBase();
    e.OptTopo = true;
    ASSERT_EQ(escreve(e, 0).resultado, ResultadoMapa::Escrito);
    const QStringList linhas = linhasDe(caminho());
    EXPECT_TRUE(linhas.contains("<name>Raio0Km</name>"));
    const QStringList vertices = linhas.filter(QRegularExpression(",0 $"));
    ASSERT_EQ(vertices.size(), 361);
    EXPECT_EQ(vertices.first(), coordenadaKml(250000, 200000).value() + " ");
    EXPECT_EQ(vertices.count(vertices.first()), 361);
}

// Each refusal must return Recusado, show exactly one message with the expected text, and leave
// the earlier map in the home folder untouched.
TEST_F(MapaRaioTeste, SemLocalOuRaioInvalidoNadaEscritoEOperadorAvisado)
{
    vorn::platform::ScopedRecordingMessages mensagens;
    vorn::platform::ScopedRecordingShell shell;
    TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString mapa = QDir(home.path()).filePath("temp.kml");
    // An earlier file with known contents shows that a refusal never opens it for writing.
    QFile anterior(mapa);
    ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
    anterior.write("mapa anterior");
    anterior.close();

    struct Caso {
        const char* nome;
        std::function<void(EstadoMapa&)> prepara;
        std::int32_t raio;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"never located",
         [](EstadoMapa& e) {
             e.OptCoordenadas = true;
             // Empty coordinates count as a place never located.
             e.painel.txtX = e.painel.txtY = "";
         },
         40, MSG_SEM_LOCAL},
        {"panel cleared",
         [](EstadoMapa& e) {
             e.OptTopo = true;
             // Zero in both fields counts as a cleared panel, with no place.
             e.painel.txtX = e.painel.txtY = "0";
         },
         40, MSG_SEM_LOCAL},
        {"single detection without a place",
         [](EstadoMapa& e) {
             // A single detection with no typed or toponym option still needs a place.
             e.painel.txtX = e.painel.txtY = "0";
             e.deteccoes = {{"PV1", "90"}};
         },
         40, MSG_SEM_LOCAL},
        {"x without y",
         [](EstadoMapa& e) {
             e.OptTopo = true;
             // x stays as estadoBase sets it and only y is zeroed: one coordinate alone is not a
             // place.
             e.painel.txtY = "0";
         },
         40, MSG_SEM_LOCAL},
        {"negative radius", [](EstadoMapa& e) { e.OptTopo = true; }, -5, mensagemRaioInvalido(-5)},
        {"radius whose metres overflow", [](EstadoMapa& e) { e.OptTopo = true; }, RAIO_MAXIMO_KM + 1,
         mensagemRaioInvalido(RAIO_MAXIMO_KM + 1)},
    };
    for (const Caso& c : casos) {
        // Cleared for each case, so each case sees only its own message.
        mensagens->entries.clear();
        EstadoMapa e = estadoBase();
        c.prepara(e);
        // escreveMapaRaio writes to the home folder and opens the result. That is why the earlier
        // map and the shell's record are checked here, not the fixture's folder.
        const MapaEscrito r = escreveMapaRaio(e, postos, c.raio);
        EXPECT_EQ(r.resultado, ResultadoMapa::Recusado) << c.nome;
        EXPECT_EQ(mensagens->texts(), QStringList{c.mensagem}) << c.nome;
        EXPECT_EQ(conteudo(mapa), "mapa anterior") << c.nome;
    }
    // The limit is the largest kilometre count whose metres fit in 32 bits: 2147483 km is
    // 2147483000 m, under 2147483647, while 2147484 km is 2147484000 m and does not fit.
    EXPECT_EQ(mensagemRaioInvalido(2147484),
              "O raio de 2147484 km da configuração não é válido: tem de estar entre 0 e 2147483 km!...");
    // No refused case handed anything to the viewer.
    EXPECT_TRUE(shell->opened.isEmpty());

    // A located place for which the main map draws nothing: silent, as "Mapa".
    mensagens->entries.clear();
    // estadoBase with no case option draws nothing. The result is NadaEscrito with no message, and
    // the earlier file stays.
    EXPECT_EQ(escreveMapaRaio(estadoBase(), postos, 40).resultado, ResultadoMapa::NadaEscrito);
    EXPECT_TRUE(mensagens->entries.empty());
    EXPECT_EQ(conteudo(mapa), "mapa anterior");

    // Written: handed to the viewer.
    EstadoMapa e = estadoBase();
    e.OptTopo = true;
    EXPECT_EQ(escreveMapaRaio(e, postos, 70).resultado, ResultadoMapa::Escrito);
    EXPECT_EQ(shell->opened, QStringList{mapa});
    // Opened over the place, the whole circle in sight.
    ASSERT_TRUE(shell->vistas.back().has_value());
    // The view is centred on the place and sized by the 70 km radius, so the whole circle is in
    // sight.
    EXPECT_EQ(shell->vistas.back(), vistaSobre(250000, 200000, 70));
    EXPECT_TRUE(linhasDe(mapa).contains("<name>Raio70Km</name>"));
}

// Markup characters and a CDATA terminator in the place name, parish and protected area are read
// back unchanged by OGR, so the written document stays valid KML.
TEST_F(MapaRaioTeste, TextosPerigososNaDescricaoDaoKmlValida)
{
    EstadoMapa e = estadoBase();
    e.OptTopo = true;
    e.painel.txtLocal = "A<b>&c]]>d";
    e.painel.txtFreguesia = "S. João & <Santa>";
    e.painel.TxtAps = "x]]>y";
    ASSERT_EQ(escreve(e).resultado, ResultadoMapa::Escrito);
    VORN_LE_KML(lido, caminho());
    EXPECT_EQ(nomes(lido), (QStringList{"A<b>&c]]>d", "Raio40Km"}));
    EXPECT_TRUE(lido.saida.contains("Freguesia: S. João & <Santa>")) << lido.saida.toStdString();
    EXPECT_TRUE(lido.saida.contains("Área Protegida: x]]>y")) << lido.saida.toStdString();
}

// Of the thirteen panel values, the fourth ("L") does not appear in the description. The empty
// eleventh value still gets its label and its CR.
TEST(DescricaoLocal, DozeValoresCadaUmSeguidoDeCR)
{
    PainelMapa p{"D", "C", "F", "L", "1", "2", "la", "lo", "ine", "nut", "", "per", "af"};
    EXPECT_EQ(descricaoLocal(p),
              "    <description>Distrito: D\rConcelho: C\rFreguesia: F\rx(GaussMilitar): 1\ry(GaussMilitar): 2\r"
              "Lat(WGS84): la\rLon(WGS84): lo\rCod INE: ine\rCod NUT: nut\rÁrea Protegida: \r"
              "Perímetro Florestal: per\rQuadricula Afocelca: af\r</description>");
}

// A circle whose vertices leave the area where the inverse projection
// settles is not written: no vertex at 0, 0, and the earlier map stays.
TEST_F(MapaRaioTeste, CirculoSemPosicaoWGS84NaoEscreveOMapa)
{
    // An earlier map with known contents, to show that the failed write keeps it.
    QFile antigo(caminho());
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("mapa anterior");
    antigo.close();
    EstadoMapa e = estadoBase();
    e.OptTopo = true;
    // The largest accepted radius passes validation, but its vertices cannot be projected, so the
    // result is FalhaEscrita and not Recusado.
    const MapaEscrito r = escreve(e, RAIO_MAXIMO_KM);
    EXPECT_EQ(r.resultado, ResultadoMapa::FalhaEscrita);
    EXPECT_TRUE(r.erro.endsWith("não tem posição em WGS84")) << r.erro.toStdString();
    EXPECT_EQ(conteudo(caminho()), "mapa anterior");
}

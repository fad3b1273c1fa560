/*
 * Tests the main map. decideCaso picks which of five cases an EstadoMapa draws. documentoLocal
 * writes the KML to a given path and reports a MapaEscrito, and mapaPrincipal writes temp.kml
 * under VORN_HOME, reports failures as messages and hands a written map to the shell. Written
 * files are read back through leComOgr for placemark names and vertices, and line by line for what
 * OGR does not show. The failure tests expect an earlier file to keep its bytes, or no file to
 * appear. The file ends with lookups through PostosVigiaBD and with escapaXml.
 */
#include "ApoioMapas.h"

#include "maps/DocumentoKml.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "platform/Schema.h"
#include "platform/Shell.h"
#include "support/Sincronizacoes.h"
#include "support/TempHome.h"

#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>
#include <memory>

using namespace vorn::maps;
using namespace apoio;
using vorn::CodigoPV::PostosVigiaBD;

// The cases pin the order. Aerial triangulation needs OptCoordenadas and Option4 together and wins
// over detections, while typed coordinates with an empty place give Nenhum. The toponym ignores
// detections and needs only x nonzero. With a place of 0, 0, one detection gives DeteccaoUnica
// even under the toponym option; two detections, or one with y of 5, give Nenhum.
TEST(DecisaoMapa, CincoCasosPelaOrdem)
{
    struct Caso {
        const char* nome;
        bool coordenadas, triangulacao, topo;
        const char *x, *y;
        int deteccoes;
        CasoMapa esperado;
    };
    const Caso casos[] = {
        {"aerial triangulation beats detections", true, true, false, "250000", "200000", 2,
         CasoMapa::TriangulacaoAerea},
        {"typed coordinates", true, false, false, "250000", "200000", 0, CasoMapa::Coordenadas},
        {"typed coordinates, never located", true, false, false, "", "", 0, CasoMapa::Nenhum},
        {"toponymy leaves detections out", false, false, true, "250000", "200000", 2, CasoMapa::Toponimo},
        {"toponymy tests x only", false, false, true, "250000", "0", 0, CasoMapa::Toponimo},
        {"toponymy, no place, one detection", false, false, true, "0", "0", 1, CasoMapa::DeteccaoUnica},
        {"posts with a place", false, false, false, "250000", "200000", 3, CasoMapa::Deteccoes},
        {"one detection and a place", false, false, false, "250000", "200000", 1, CasoMapa::Deteccoes},
        {"two detections, no place", false, false, false, "0", "0", 2, CasoMapa::Nenhum},
        {"one detection, y not zero", false, false, false, "0", "5", 1, CasoMapa::Nenhum},
        {"nothing", false, false, false, "", "", 0, CasoMapa::Nenhum},
    };
    for (const Caso& c : casos) {
        EstadoMapa e = estadoBase();
        e.OptCoordenadas = c.coordenadas;
        e.Option4 = c.triangulacao;
        e.OptTopo = c.topo;
        e.painel.txtX = c.x;
        e.painel.txtY = c.y;
        // Detections are named PV1, PV2 and so on, all with bearing 45; only their count matters
        // here.
        for (int i = 0; i < c.deteccoes; ++i) e.deteccoes.push_back({QStringLiteral("PV%1").arg(i + 1), "45"});
        EXPECT_EQ(decideCaso(e), c.esperado) << c.nome;
    }
}

class MapaEscritoTeste : public ::testing::Test {
protected:
    QString caminho() const { return dir.filePath("temp.kml"); }
    // Writes temp.kml in the fixture's own temporary folder, with the year 2026, the shared bases
    // and the in-memory posts PV1 to PV3.
    MapaEscrito escreve(const EstadoMapa& e) { return documentoLocal(e, postos, caminho(), 2026, BASES); }
    QTemporaryDir dir;
    PostosEmMemoria postos;
};

TEST_F(MapaEscritoTeste, CadaCasoLidoDeVoltaPeloGdal)
{
    struct Variante {
        const char* nome;
        CasoMapa caso;
        QStringList marcadores; // names in file order
    };
    // In the detections case each sight line appears as "Tessellated" before its post's point, and
    // the place, named by its panel text, comes last.
    const Variante variantes[] = {
        {"aerial triangulation",
         CasoMapa::TriangulacaoAerea,
         {"P1", "P2", "Vale Grande \\ Lugar", "Tessellated", "Tessellated"}},
        {"typed coordinates", CasoMapa::Coordenadas, {"Vale Grande \\ Lugar"}},
        {"toponym", CasoMapa::Toponimo, {"Vale Grande \\ Lugar"}},
        {"detections",
         CasoMapa::Deteccoes,
         {"Tessellated", "PV1", "Tessellated", "PV2", "Tessellated", "PV3", "Vale Grande \\ Lugar"}},
        {"single detection", CasoMapa::DeteccaoUnica, {"Tessellated", "PV2"}},
    };
    for (const Variante& v : variantes) {
        EstadoMapa e = estadoBase();
        switch (v.caso) {
        case CasoMapa::TriangulacaoAerea: triangulacaoAerea(e); break;
        case CasoMapa::Coordenadas: e.OptCoordenadas = true; break;
        case CasoMapa::Toponimo: e.OptTopo = true; break;
        case CasoMapa::Deteccoes: e.deteccoes = {{"PV1", "45"}, {"PV2", "330"}, {"PV3", "170"}}; break;
        case CasoMapa::DeteccaoUnica:
            // A place of 0, 0 is what turns one detection into DeteccaoUnica.
            e.painel.txtX = e.painel.txtY = "0";
            e.deteccoes = {{"PV2", "90"}};
            break;
        case CasoMapa::Nenhum: break;
        }
        const MapaEscrito r = escreve(e);
        ASSERT_EQ(r.resultado, ResultadoMapa::Escrito) << v.nome;
        EXPECT_EQ(r.caso, v.caso) << v.nome;

        const LeituraOgr lido = leComOgr(caminho());
        // Skips the test where ogrinfo cannot be found.
        VORN_REQUIRE_OGR(lido);
        ASSERT_TRUE(lido.valido) << v.nome << "\n" << lido.saida.toStdString();
        EXPECT_EQ(nomes(lido), v.marcadores) << v.nome;

        // Every vertex is where it should be.
        for (const auto& m : lido.marcadores) {
            ASSERT_FALSE(m.vertices.empty()) << v.nome << " " << m.nome.toStdString();
            if (m.nome == "P1") esperaVertice(m.vertices[0], 240000, 190000, "P1");
            if (m.nome == "P2") esperaVertice(m.vertices[0], 262000, 185000, "P2");
            if (m.nome.startsWith("PV")) {
                const PostoVigia& p = postos.postos.at(m.nome);
                esperaVertice(m.vertices[0], p.xx, p.yy, "post");
            }
            if (m.nome.startsWith("Vale")) esperaVertice(m.vertices[0], 250000, 200000, "place");
            if (m.tipo == "LINESTRING") {
                ASSERT_EQ(m.vertices.size(), 2u);
                // The lone ray from PV2 at (262000, 185000) with bearing 90 ends 30000 m east, at
                // x 292000; every other sight line ends at the place (250000, 200000).
                if (v.caso == CasoMapa::DeteccaoUnica)
                    esperaVertice(m.vertices[1], 262000 + 30000, 185000, "ray end, bearing 90");
                else
                    esperaVertice(m.vertices[1], 250000, 200000, "sight line ends at the place");
            }
        }
    }
}

TEST_F(MapaEscritoTeste, RaioParaNorteEPostoDesconhecido)
{
    EstadoMapa e = estadoBase();
    e.painel.txtX = e.painel.txtY = "0";
    e.deteccoes = {{"PV1", "0"}};
    ASSERT_EQ(escreve(e).resultado, ResultadoMapa::Escrito);
    const QByteArray antes = conteudo(caminho());
    const LeituraOgr lido = leComOgr(caminho());
    VORN_REQUIRE_OGR(lido);
    ASSERT_EQ(lido.marcadores.size(), 2u);
    // PV1 stands at (240000, 190000), so its bearing 0 ray ends 30000 m north, at y 220000.
    esperaVertice(lido.marcadores[0].vertices.at(1), 240000, 190000 + 30000, "ray end, bearing 0");

    // An unknown post writes nothing and keeps the earlier map.
    e.deteccoes = {{"PV9", "0"}};
    // With no place and only an unknown post, nothing is written and the earlier file keeps its
    // bytes.
    const MapaEscrito r = escreve(e);
    EXPECT_EQ(r.resultado, ResultadoMapa::NadaEscrito);
    EXPECT_EQ(conteudo(caminho()), antes);

    // With a place, a post that left the table is skipped, the others drawn.
    e.painel.txtX = "250000";
    e.painel.txtY = "200000";
    e.deteccoes = {{"PV9", "10"}, {"PV3", "170"}};
    ASSERT_EQ(escreve(e).resultado, ResultadoMapa::Escrito);
    // With a place, the unknown PV9 is left out, while PV3's line and point are still drawn.
    EXPECT_EQ(nomes(leComOgr(caminho())), (QStringList{"Tessellated", "PV3", "Vale Grande \\ Lugar"}));
}

// The lines that GDAL does not show: descriptions, styles, layouts and the
// document element, each block written whole and the blocks in file order.
TEST_F(MapaEscritoTeste, LinhasDeCadaCaso)
{
    // Lone CRs survive the split on CR LF inside a line, which the last check looks for.
    const QString cr = QStringLiteral("\r");
    // coordenadaKml gives an optional; value() is taken because every point here has a WGS84
    // position.
    auto coord = [](double x, double y) { return coordenadaKml(x, y).value(); };
    const QStringList cabeca{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                             "<kml xmlns=\"http://earth.google.com/kml/2.2\">"};
    // The sight lines' style: their line as the viewer draws one of no
    // style, with neither their name nor an icon over the place they reach.
    const QStringList estiloLinha{"<Style id=\"linha\">", "   <LineStyle>",  "      <color>ff000000</color>",
                                  "   </LineStyle>",      "   <LabelStyle>", "      <scale>0</scale>",
                                  "   </LabelStyle>",     "</Style>"};
    // The sight line from P1 to the place has each coordinate on its own line, with the closing
    // tag after the second.
    const QStringList linhaP1{"<Placemark>",
                              "<name>Tessellated</name>",
                              "<description></description>",
                              "<styleUrl>#linha</styleUrl>",
                              "<LineString>",
                              "<tessellate>1</tessellate>",
                              "<coordinates>",
                              coord(240000, 190000),
                              coord(250000, 200000) + " </coordinates>",
                              "</LineString>",
                              "</Placemark>"};
    struct Variante {
        const char* nome;
        std::function<void(EstadoMapa&)> prepara;
        std::vector<QStringList> blocos;
    };
    const std::vector<Variante> variantes = {
        {"aerial triangulation",
         triangulacaoAerea,
         {cabeca + QStringList{"<Document>"} + estiloLinha
              + QStringList{"<Placemark>", "<name>P1</name>",
                            "<description>Posição: P1" + cr + "Rumo: 45ºN</description>", "<Point>",
                            "<coordinates>" + coord(240000, 190000) + "</coordinates>", "</Point>", "</Placemark>",
                            "<Placemark>", "<name>P2</name>",
                            "<description>Posição: P2" + cr + "Rumo: 320.5ºN</description>"},
          {"  </Placemark>"},
          linhaP1,
          {"</LineString>", "</Placemark>", "</Document>", "</kml>"}}},
        {"typed coordinates",
         [](EstadoMapa& e) { e.OptCoordenadas = true; },
         {cabeca + QStringList{"<Placemark>", "    <name>Vale Grande \\ Lugar</name>"},
          {"    <Point>", "      <coordinates>" + coord(250000, 200000) + "</coordinates>", "    </Point>",
           "  </Placemark>", "</kml>"}}},
        {"toponym",
         [](EstadoMapa& e) { e.OptTopo = true; },
         {cabeca
              + QStringList{"<StyleMap id=\"msn_ylw-pushpin\">", "<Pair>", "<key>normal</key>",
                            "<styleUrl>#sn_ylw-pushpin</styleUrl>", "</Pair>", "<Pair>", "<key>highlight</key>",
                            "<styleUrl>#sh_ylw-pushpin</styleUrl>", "</Pair>", "</StyleMap>", "<Placemark>",
                            "    <name>Vale Grande \\ Lugar</name>"},
          {" <styleUrl>#msn_ylw-pushpin</styleUrl>", "    <Point>"},
          {"  </Placemark>", "</kml>"}}},
        {"detections",
         [](EstadoMapa& e) {
             e.deteccoes = {{"PV2", "330"}};
         },
         {cabeca + QStringList{"<Document>"} + estiloLinha
              + QStringList{"<Placemark>", "<name>Tessellated</name>", "<description></description>",
                            "<styleUrl>#linha</styleUrl>"},
          {"</LineString>", "</Placemark>", "<Placemark>", "<name>PV2</name>",
           "<description>Indicativo: PV2" + cr + "Nome: Serra &amp; &lt;Vale&gt;" + cr + "Rumo: 330ºN</description>",
           "<Point>", "<coordinates>" + coord(262000, 185000) + "</coordinates>", "</Point>", "</Placemark>",
           "<Placemark>", "    <name>Vale Grande \\ Lugar</name>"},
          {"  </Placemark>", "</Document>", "</kml>"}}},
        {"single detection",
         [](EstadoMapa& e) {
             e.painel.txtX = e.painel.txtY = "0";
             // The bearing keeps its spacing as typed, as the expected description line shows.
             e.deteccoes = {{"PV1", " 0.0"}};
         },
         {cabeca + QStringList{"<Document>"} + estiloLinha
              + QStringList{"<Placemark>", "<name>Tessellated</name>", "<description></description>",
                            "<styleUrl>#linha</styleUrl>"},
          {"<description>Indicativo: PV1" + cr + "Nome: Monte Alto" + cr + "Rumo:  0.0ºN</description>"},
          {"</Placemark>", "</Document>", "</kml>"}}},
    };
    for (const Variante& v : variantes) {
        EstadoMapa e = estadoBase();
        v.prepara(e);
        ASSERT_EQ(escreve(e).resultado, ResultadoMapa::Escrito) << v.nome;
        const QByteArray bytes = conteudo(caminho());
        ASSERT_TRUE(bytes.endsWith("</kml>\r\n")) << v.nome;
        // The file is known to end with CR LF, so chopped(2) drops that last one and split yields
        // no empty trailing line.
        const QStringList linhas = QString::fromUtf8(bytes).chopped(2).split(QStringLiteral("\r\n"));
        qsizetype desde = 0;
        for (const QStringList& bloco : v.blocos) {
            qsizetype i = desde;
            // Looks from desde for the block's lines in a row. If there is no match, i runs one
            // past the last start that fits, which the assertion below catches.
            for (; i + bloco.size() <= linhas.size(); ++i)
                if (linhas.mid(i, bloco.size()) == bloco) break;
            ASSERT_LE(i + bloco.size(), linhas.size()) << v.nome << ": block missing or out of order\n"
                                                       << bloco.join("\n").toStdString();
            // Starting the next search after this block's end is what enforces file order.
            desde = i + bloco.size();
        }
        // Only the balloon's own CRs stand alone, inside one description line.
        for (const QString& l : linhas) {
            if (l.contains(cr)) {
                // Two description forms occur: a sight line's or post's description starts at the
                // margin, and the place's balloon is indented.
                EXPECT_TRUE(l.startsWith("<description>") || l.startsWith("    <description>")) << v.nome;
            }
        }
    }
}

TEST_F(MapaEscritoTeste, TextoPerigosoDaBaseOuDoOperadorDaKmlValida)
{
    EstadoMapa e = estadoBase();
    e.OptTopo = false;
    // Markup, an ampersand, a CDATA end and a quote go into the panel fields and the bearing; OGR
    // must still read the file.
    const QString perigoso = QStringLiteral("A<b>&c]]>d\"e");
    e.painel.txtLocal = perigoso;
    e.painel.txtDistrito = perigoso;
    e.painel.txtConcelho = perigoso;
    e.painel.TxtAps = perigoso;
    e.deteccoes = {{"PV2", "12]]><x>"}};
    ASSERT_EQ(escreve(e).resultado, ResultadoMapa::Escrito);
    VORN_LE_KML(lido, caminho());
    // The place's name reads back exactly as typed, and PV2's designation appears unescaped in
    // OGR's output.
    EXPECT_EQ(nomes(lido), (QStringList{"Tessellated", "PV2", perigoso}));
    EXPECT_TRUE(lido.saida.contains("Serra & <Vale>")) << lido.saida.toStdString();
}

TEST_F(MapaEscritoTeste, DocumentoPequenoIgualAoEsperado)
{
    EstadoMapa e = estadoBase();
    e.OptCoordenadas = true;
    ASSERT_EQ(escreve(e).resultado, ResultadoMapa::Escrito);
    // The stored file must exist and match byte for byte.
    const QByteArray esperado = conteudo(QStringLiteral(VORN_SOURCE_DIR "/tests/maps/expected/coordenadas.kml"));
    ASSERT_FALSE(esperado.isEmpty());
    EXPECT_EQ(conteudo(caminho()), esperado);

    // A shorter second map leaves nothing of the first behind.
    e.painel.txtLocal.clear();
    e.painel.txtDistrito.clear();
    ASSERT_EQ(escreve(e).resultado, ResultadoMapa::Escrito);
    const QByteArray segundo = conteudo(caminho());
    // A shorter second map must replace the file rather than overwrite its start, so it is smaller
    // and still ends with the closing tag.
    EXPECT_LT(segundo.size(), esperado.size());
    EXPECT_TRUE(segundo.endsWith("</kml>\r\n"));
    EXPECT_TRUE(segundo.contains("\r\n    <name></name>\r\n"));
}

// The operator never waits for the disk: a map is written whole without a
// flush (the next map writes it again).
TEST_F(MapaEscritoTeste, EscritoSemEsperarPeloDisco)
{
    EstadoMapa e = estadoBase();
    e.OptCoordenadas = true;
    MapaEscrito r;
    // Runs the write and returns how many flushes it caught, or a negative number where it cannot
    // count them.
    const int sincronizacoes = vorn::testes::sincronizacoes([&] { r = escreve(e); });
    if (sincronizacoes < 0) GTEST_SKIP() << "this system cannot catch the flushes";
    EXPECT_EQ(sincronizacoes, 0);
    EXPECT_EQ(r.resultado, ResultadoMapa::Escrito);
    EXPECT_EQ(conteudo(caminho()), conteudo(QStringLiteral(VORN_SOURCE_DIR "/tests/maps/expected/coordenadas.kml")));
}

TEST_F(MapaEscritoTeste, FalhaAoEscreverDitaAoOperadorEMapaAnteriorIntacto)
{
    vorn::platform::ScopedRecordingMessages mensagens;
    vorn::platform::ScopedRecordingShell shell;
    // VORN_HOME is given back as it was however the test ends.
    TempHome home;
    ASSERT_TRUE(home.isValid());
    EstadoMapa e = estadoBase();
    e.OptCoordenadas = true;

    // A program folder below a regular file can never be written, even by root.
    QFile bloqueio(home.filePath("ficheiro"));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    // The folder "ficheiro/sub" cannot be created because "ficheiro" is a regular file, so the
    // write fails and no viewer is opened.
    qputenv("VORN_HOME", QFile::encodeName(home.filePath("ficheiro/sub")));
    const MapaEscrito r = mapaPrincipal(e, postos, BASES);
    EXPECT_EQ(r.resultado, ResultadoMapa::FalhaEscrita);
    ASSERT_EQ(mensagens->entries.size(), 1u);
    // The message names the full path with native separators.
    EXPECT_EQ(mensagens->entries[0].text,
              QStringLiteral("Não foi possível escrever o mapa \"%1\": o ficheiro não pôde ser criado.")
                  .arg(QDir::toNativeSeparators(home.filePath("ficheiro/sub/temp.kml"))));
    EXPECT_TRUE(shell->opened.isEmpty());

    // Written: handed to the viewer; a viewer that fails is told too.
    qputenv("VORN_HOME", QFile::encodeName(home.path()));
    // The shell now reports a failed open. The map still counts as Escrito and its path is handed
    // over, and a second message is recorded.
    shell->succeed = false;
    EXPECT_EQ(mapaPrincipal(e, postos, BASES).resultado, ResultadoMapa::Escrito);
    EXPECT_EQ(shell->opened, QStringList{QDir(home.path()).filePath("temp.kml")});
    EXPECT_EQ(mensagens->entries.size(), 2u);
}

// A point that has no WGS84 position (far beyond where the inverse
// projection settles) is never written as 0, 0: the map is not written, the
// earlier one stays, and the operator is told which point it was.
TEST_F(MapaEscritoTeste, PontoSemPosicaoWGS84NaoEscreveOMapa)
{
    // Each variant puts this point in a different role. The file is first given the text "mapa
    // anterior", so seeing that text afterwards shows that nothing was written.
    const char* longe = "20300000"; // y, 20 000 km north of the origin
    double lonW = 0, lat = 0;
    ASSERT_FALSE(vorn::Coordenadas::GaussMilitarParaWGS84(200000, 20300000, lonW, lat));
    EXPECT_FALSE(coordenadaKml(200000, 20300000).has_value());
    postos.postos["PVL"] = {"PVL", "Longe", 200000, 20300000};

    struct Variante {
        const char* nome;
        std::function<void(EstadoMapa&)> prepara;
    };
    const std::vector<Variante> variantes = {
        {"the place of typed coordinates",
         [&](EstadoMapa& e) {
             e.OptCoordenadas = true;
             e.painel.txtX = "200000";
             e.painel.txtY = longe;
         }},
        {"the place of a toponym",
         [&](EstadoMapa& e) {
             e.OptTopo = true;
             e.painel.txtX = "200000";
             e.painel.txtY = longe;
         }},
        {"an observer of the aerial triangulation",
         [&](EstadoMapa& e) {
             triangulacaoAerea(e);
             e.txtx2 = "200000";
             e.txty2 = longe;
         }},
        {"a lookout post beside the place",
         [](EstadoMapa& e) {
             e.deteccoes = {{"PV1", "45"}, {"PVL", "180"}};
         }},
        {"the post of a single detection",
         [](EstadoMapa& e) {
             e.painel.txtX = e.painel.txtY = "0";
             e.deteccoes = {{"PVL", "90"}};
         }},
    };
    for (const Variante& v : variantes) {
        QFile antigo(caminho());
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("mapa anterior");
        antigo.close();

        EstadoMapa e = estadoBase();
        v.prepara(e);
        const MapaEscrito r = escreve(e);
        EXPECT_EQ(r.resultado, ResultadoMapa::FalhaEscrita) << v.nome;
        // The error names the point by its Gauss coordinates, whichever role it had.
        EXPECT_EQ(r.erro, "o ponto x = 200000, y = 20300000 não tem posição em WGS84") << v.nome;
        EXPECT_EQ(conteudo(caminho()), "mapa anterior") << v.nome;
    }

    // The whole action tells the operator and opens nothing.
    vorn::platform::ScopedRecordingMessages mensagens;
    vorn::platform::ScopedRecordingShell shell;
    TempHome home;
    ASSERT_TRUE(home.isValid());
    qputenv("VORN_HOME", QFile::encodeName(home.path()));
    EstadoMapa e = estadoBase();
    variantes[0].prepara(e);
    EXPECT_EQ(mapaPrincipal(e, postos, BASES).resultado, ResultadoMapa::FalhaEscrita);
    // mapaPrincipal puts the path before r.erro and a full stop after it.
    EXPECT_EQ(mensagens->texts(),
              QStringList{QStringLiteral("Não foi possível escrever o mapa \"%1\": o ponto x = 200000, y = 20300000 "
                                         "não tem posição em WGS84.")
                              .arg(QDir::toNativeSeparators(QDir(home.path()).filePath("temp.kml")))});
    EXPECT_TRUE(shell->opened.isEmpty());
    // In a fresh home the failed write leaves no temp.kml behind.
    EXPECT_FALSE(QFile::exists(QDir(home.path()).filePath("temp.kml")));
}

// A lookout post stored beyond the range of a position has none: the map
// tells why, as reading the field does, before the file is touched.
TEST_F(MapaEscritoTeste, PostoForaDoAlcanceDitoComoOCampoENadaEscrito)
{
    // An x of 1e12 is out of range for a stored position. It is used once beside a place with
    // bearing 45, and once as a lone detection with no place at bearing 90.
    postos.postos["PVF"] = {"PVF", "Fora", 1e12, 190000};
    for (const char* rumo : {"45", "90"}) {
        EstadoMapa e = estadoBase();
        e.deteccoes = {{"PV1", "45"}, {"PVF", rumo}};
        if (QString(rumo) == "90") {
            e.painel.txtX = "0";
            e.painel.txtY = "0";
            e.deteccoes = {{"PVF", rumo}};
        }
        try {
            escreve(e);
            ADD_FAILURE() << rumo << ": written";
        } catch (const vorn::platform::DbError& erro) {
            // The lookup throws DbError with the column named, before any file exists.
            EXPECT_EQ(erro.texto(), "6 - Capacidade excedida (coluna 'xx').") << rumo;
        }
        EXPECT_FALSE(QFile::exists(caminho())) << rumo;
    }
}

// A number beyond the range of a double in a box the map reads is an
// overflow, not a point or a bearing of 0.
TEST_F(MapaEscritoTeste, NumeroAlemDeUmDoubleEExcedido)
{
    struct Variante {
        const char* nome;
        std::function<void(EstadoMapa&)> prepara;
    };
    const std::vector<Variante> variantes = {
        {"place x",
         [](EstadoMapa& e) {
             e.OptCoordenadas = true;
             // "1E400" and "-1E400" overflow a double; each must throw vorn::OverflowError instead
             // of being read as 0, and no file may appear.
             e.painel.txtX = "1E400";
         }},
        {"observer y",
         [](EstadoMapa& e) {
             triangulacaoAerea(e);
             e.txty1 = "-1E400";
         }},
        {"bearing of a single detection",
         [](EstadoMapa& e) {
             e.painel.txtX = e.painel.txtY = "0";
             e.deteccoes = {{"PV1", "1E400"}};
         }},
    };
    for (const Variante& v : variantes) {
        EstadoMapa e = estadoBase();
        v.prepara(e);
        EXPECT_THROW(escreve(e), vorn::OverflowError) << v.nome;
        EXPECT_FALSE(QFile::exists(caminho())) << v.nome;
    }
}

// The viewer is told where to look: over the place, nearer for a place alone
// than for sight lines; over the post for its lone sight line.
TEST_F(MapaEscritoTeste, OVisualizadorAbreSobreOLugar)
{
    vorn::platform::ScopedRecordingMessages mensagens;
    vorn::platform::ScopedRecordingShell shell;
    TempHome home;
    ASSERT_TRUE(home.isValid());
    struct Caso {
        const char* nome;
        std::function<void(EstadoMapa&)> prepara;
        double x, y, km;
    };
    // A place alone is viewed from 15 km and any case with sight lines from 40 km; the lone
    // detection is centred on PV2 at (262000, 185000).
    const Caso casos[] = {
        {"typed coordinates", [](EstadoMapa& e) { e.OptCoordenadas = true; }, 250000, 200000, 15},
        {"toponym", [](EstadoMapa& e) { e.OptTopo = true; }, 250000, 200000, 15},
        {"aerial triangulation", triangulacaoAerea, 250000, 200000, 40},
        {"detections",
         [](EstadoMapa& e) {
             e.deteccoes = {{"PV1", "45"}, {"PV3", "170"}};
         },
         250000, 200000, 40},
        {"single detection",
         [](EstadoMapa& e) {
             e.painel.txtX = e.painel.txtY = "0";
             e.deteccoes = {{"PV2", "90"}};
         },
         262000, 185000, 40},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EstadoMapa e = estadoBase();
        c.prepara(e);
        ASSERT_EQ(mapaPrincipal(e, postos, BASES).resultado, ResultadoMapa::Escrito);
        // One view is recorded per opened file, so the last view belongs to this case's map.
        ASSERT_EQ(shell->vistas.size(), shell->opened.size());
        ASSERT_TRUE(shell->vistas.back().has_value());
        const auto [lon, lat] = lonLat(c.x, c.y);
        EXPECT_NEAR(shell->vistas.back()->longitude, lon, 1e-9);
        EXPECT_NEAR(shell->vistas.back()->latitude, lat, 1e-9);
        EXPECT_EQ(shell->vistas.back()->distanciaKm, c.km);
    }
    // None of the five writes records a message.
    EXPECT_TRUE(mensagens->entries.empty());
}

TEST(PostosVigiaBD, PrimeiroDoCodigoENuncaUmPostoSemPosicao)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSqlDatabase db = vorn::platform::createDatabase(dir.filePath("topo.sqlite"));
    vorn::platform::criaTabelasToponimia(db);
    // The rows hold a code stored twice, a null designation and a null x.
    const QVariantList linhas[] = {
        {"PV1", "Monte Alto", 240000, 190000},
        {"PV1", "Repetido", 1, 1},
        {"PV2", QVariant(), 262000, 185000},
        {"PV3", "Sem X", QVariant(), 215000},
    };
    for (const QVariantList& l : linhas)
        vorn::platform::exec(db, "INSERT INTO postos_vigia (indicativo, designacao, xx, yy) VALUES (?, ?, ?, ?)", l);
    auto postos = std::make_unique<PostosVigiaBD>(db);
    // The test drops its own handle; the lookups below go through PostosVigiaBD only.
    db = QSqlDatabase();

    const auto pv1 = postos->procura("pv1"); // codes match in any letter case
    ASSERT_TRUE(pv1.has_value());
    // The first PV1 row wins over the later duplicate.
    EXPECT_EQ(pv1->designacao, "Monte Alto");
    EXPECT_EQ(pv1->xx, 240000);
    EXPECT_EQ(pv1->yy, 190000);
    const auto pv2 = postos->procura("PV2");
    ASSERT_TRUE(pv2.has_value());
    EXPECT_EQ(pv2->designacao, "");
    EXPECT_FALSE(postos->procura("PV9").has_value());
    // A code holding quotes and an OR clause is matched as a plain value and finds nothing.
    EXPECT_FALSE(postos->procura("PV1' OR '1'='1").has_value());
    try {
        postos->procura("PV3");
        ADD_FAILURE() << "a post without x was returned";
    } catch (const vorn::platform::DbError& e) {
        // A post with a null x throws rather than coming back without a position.
        EXPECT_EQ(e.numero, vorn::platform::dberro::UsoInvalidoNull);
    }
    // The lookup object is destroyed before closeAllDatabases closes the connection it used.
    postos.reset();
    vorn::platform::closeAllDatabases();
}

TEST(EscapaXml, ValoresSeguros)
{
    // The apostrophe stays as it is, while the other four markup characters become entities.
    EXPECT_EQ(escapaXml("a<b&c>d\"e'f"), QStringLiteral("a&lt;b&amp;c&gt;d&quot;e'f"));
    // Escaping the > alone is enough to break a CDATA end.
    EXPECT_EQ(escapaXml("x]]>y"), QStringLiteral("x]]&gt;y"));
    // A CR becomes the reference &#13;, an LF stays, and the control character U+0001 is dropped.
    EXPECT_EQ(escapaXml(QStringLiteral("São\r\nJoão\x01")), QStringLiteral("São&#13;\nJoão"));
    // Read back whole by an XML reader, which turns a CR as it stands into LF.
    const QString valor = QStringLiteral("Tipo:\r\x02~N\r\n567300 <Sé>\r");
    QXmlStreamReader x(QStringLiteral("<d>") + escapaXml(valor) + QStringLiteral("</d>"));
    ASSERT_EQ(x.readNext(), QXmlStreamReader::StartDocument);
    ASSERT_EQ(x.readNext(), QXmlStreamReader::StartElement);
    // \x02 is expected to vanish, while every CR, the CR LF pair and the escaped "<Sé>" come back
    // as they were.
    EXPECT_EQ(x.readElementText(), QStringLiteral("Tipo:\r~N\r\n567300 <Sé>\r"));
}

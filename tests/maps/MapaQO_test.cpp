// The grid maps on a small QO table: 10 x 10 squares of 1 km from (200000,
// 150000), each coded by its south-west corner in km ("E204N154"), and a few
// squares apart for the odd cases.
#include "ApoioMapas.h"

#include "maps/DocumentoKml.h"
#include "maps/MapaQO.h"
#include "maps/SubQuadriculasQO.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "platform/Shell.h"
#include "support/TempHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using namespace vorn;
using namespace vorn::maps;
using namespace apoio;

namespace {

QString textoGMS(double x, double y, bool latitude)
{
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    Coordenadas::GaussMilitarParaGMS(x, y, a, b, c, d, e, f);
    return latitude ? gmsText(a, b, c) : gmsText(d, e, f);
}

// The description line of the first placemark named `nome`.
QString descricaoDe(const QStringList& linhas, const QString& nome)
{
    const qsizetype i = linhas.indexOf("<name>" + nome + "</name>");
    return i < 0 || i + 1 >= linhas.size() ? QString() : linhas[i + 1];
}

// Each test gets its own temporary directory holding a SQLite file with a QO table, and a
// QuadriculasQOBD reading it; nothing is shared between tests.
class MapasQO : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = platform::createDatabase(dir.filePath("topo.sqlite"));
        // COLLATE NOCASE on qo makes the code lookup ignore letter case, which lets " e204n154 "
        // find E204N154 and makes "DESLOC" and "desloc" the same code.
        platform::exec(db, "CREATE TABLE QO (qo TEXT COLLATE NOCASE, XMIN REAL, XMAX REAL, YMIN REAL, YMAX REAL, "
                           "X_c REAL, Y_c REAL, Concelho TEXT COLLATE NOCASE, Area REAL)");
        platform::exec(db, "CREATE INDEX QO_qo ON QO (qo)");
        const QString ins = "INSERT INTO QO VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
        // i runs west to east and j south to north, each step 1 km: i=4, j=4 gives the corner
        // (204000, 154000) and the code "E204N154". The grid spans E200 to E209 and N150 to N159.
        for (int i = 0; i < 10; ++i) {
            for (int j = 0; j < 10; ++j) {
                const int x = 200000 + 1000 * i, y = 150000 + 1000 * j;
                const QString codigo = QStringLiteral("E%1N%2").arg(x / 1000).arg(y / 1000);
                QVariant concelho = QStringLiteral("Évora");
                // A null Concelho on E205N154; the balloon test expects it written as an empty
                // value.
                if (codigo == "E205N154") concelho = QVariant(QMetaType(QMetaType::QString));
                // This name holds &, < and > and the sequence "]]>", which would end a CDATA
                // section if written raw; the balloon test checks how it is escaped.
                if (codigo == "E203N154") concelho = QStringLiteral("Vila & <Nova>]]>");
                // The centre is the corner plus 500 m each way, and every Area is 1.
                platform::exec(db, ins, {codigo, x, x + 1000, y, y + 1000, x + 500, y + 500, concelho, 1});
            }
        }
        // A null of type Double, used as N2's X_c so that drawing meets a square without a centre.
        const QVariant nulo{QMetaType(QMetaType::Double)};
        const QVariantList apartes[] = {
            // A square coded "0", far from every other.
            {"0", 600000, 601000, 600000, 601000, 600500, 600500, "Zero", 1},
            // West edge off the hundreds: names follow XMIN, corners X_c.
            {"DESLOC", 300050, 301050, 400000, 401000, 300500, 400500, "Desloc", 1},
            // The same code again, in other letters: the first row wins.
            {"desloc", 500000, 501000, 500000, 501000, 500500, 500500, "Outro", 1},
            // A square whose east neighbour has no centre.
            {"N1", 400000, 401000, 400000, 401000, 400500, 400500, "N", 1},
            {"N2", 401000, 402000, 400000, 401000, nulo, 400500, "N", 1},
        };
        // These rows go in after the grid and in this order, so "DESLOC" comes before "desloc".
        for (const QVariantList& l : apartes) platform::exec(db, ins, l);
        // The source is built only after every row is in place.
        fonte = std::make_unique<QuadriculasQOBD>(db);
    }

    // The source and the connection handle are dropped before all databases are closed, so nothing
    // still holds the connection when it closes.
    void TearDown() override
    {
        fonte.reset();
        db = QSqlDatabase();
        platform::closeAllDatabases();
    }

    QString caminho(const char* nome = "tempQO.kml") const { return dir.filePath(nome); }
    // Writes the 5 x 5 grid for TxtQO straight to tempQO.kml in the test directory, with the place
    // at (218800, 189000) and the year 2026. Unlike mapaQO, it opens no viewer.
    MapaEscrito qo(const QString& TxtQO)
    {
        return documentoQO({TxtQO, "218800", "189000"}, *fonte, caminho(), 2026, BASES);
    }
    // Same as qo() for the sub-squares, with the given columns and rows, written to tempsubQO.kml.
    MapaEscrito sub(const QString& TxtQO, int colunas, int linhas)
    {
        return documentoSubQuadriculas({TxtQO, "218800", "189000"}, *fonte, colunas, linhas, caminho("tempsubQO.kml"),
                                       2026, BASES);
    }

    QTemporaryDir dir;
    QSqlDatabase db;
    std::unique_ptr<QuadriculasQOBD> fonte;
};

} // namespace

// The 59 placemarks are 25 squares each followed by its label (50), then the frame, then 8 corner
// labels.
TEST_F(MapasQO, BlocoCompletoLidoPeloGdal)
{
    ASSERT_EQ(qo(" e204n154 ").resultado, ResultadoMapa::Escrito); // blanks off, any letter case
    VORN_LE_KML(lido, caminho());
    ASSERT_EQ(lido.marcadores.size(), 59u);

    // Column by column from the west, each from the south; each square then its label.
    for (int i = -2, k = 0; i <= 2; ++i) {
        // k steps by 2 because each square is followed by its label.
        for (int j = -2; j <= 2; ++j, k += 2) {
            const int x0 = 204000 + 1000 * i, y0 = 154000 + 1000 * j;
            const QString codigo = QStringLiteral("E%1N%2").arg(x0 / 1000).arg(y0 / 1000);
            const MarcadorLido& quadrado = lido.marcadores[k];
            EXPECT_EQ(quadrado.nome, codigo);
            ASSERT_EQ(quadrado.vertices.size(), 5u) << codigo.toStdString();
            // Vertex 0 is the south-west corner and vertex 2 the north-east one; the fifth vertex
            // closes the ring.
            esperaVertice(quadrado.vertices[0], x0, y0, "south-west corner");
            esperaVertice(quadrado.vertices[2], x0 + 1000, y0 + 1000, "north-east corner");
            EXPECT_EQ(lido.marcadores[k + 1].nome, codigo);
            // The label sits 350 m west and 350 m north of the square's centre: for E204N154 that
            // is (204150, 154850).
            esperaVertice(lido.marcadores[k + 1].vertices.at(0), x0 + 500 - 350, y0 + 500 + 350, "code label");
        }
    }
    // The current square is in column 3 at row 3, so 2 columns of 5 squares and 2 more squares
    // come before it. That makes 12 squares, or 24 placemarks, so its index is 24.
    EXPECT_EQ(lido.marcadores[24].nome, "E204N154"); // the current square is the 13th

    // The unnamed frame reaches 2750 m from the current centre (204500, 154500), from 201750 to
    // 207250. That is 250 m beyond the block's edges at 202000 and 207000.
    const MarcadorLido& moldura = lido.marcadores[50];
    EXPECT_EQ(moldura.nome, "");
    ASSERT_EQ(moldura.vertices.size(), 5u);
    esperaVertice(moldura.vertices[0], 204500 - 2750, 154500 - 2750, "frame south-west");
    esperaVertice(moldura.vertices[1], 204500 - 2750, 154500 + 2750, "frame north-west");
    esperaVertice(moldura.vertices[2], 204500 + 2750, 154500 + 2750, "frame north-east");

    // W, E, S and N are the centres of the outermost columns and rows, 2000 m from the current
    // square's centre.
    const double W = 202500, E = 206500, S = 152500, N = 156500;
    const QString cantos[] = {"x:202500m", "y:156500m", "Lat:" + textoGMS(W, S, true), "Lon:" + textoGMS(W, S, false),
                              "x:206500m", "y:152500m", "Lat:" + textoGMS(E, N, true), "Lon:" + textoGMS(E, N, false)};
    // The first four labels stand 600 m west of W: two above N and two below S. The last four
    // stand 600 m east of E, listed from south to north.
    const double pontos[][2] = {{W - 600, N + 700}, {W - 600, N + 530}, {W - 600, S - 530}, {W - 600, S - 700},
                                {E + 600, S - 700}, {E + 600, S - 530}, {E + 600, N + 530}, {E + 600, N + 700}};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(lido.marcadores[51 + c].nome, cantos[c]);
        esperaVertice(lido.marcadores[51 + c].vertices.at(0), pontos[c][0], pontos[c][1], "corner label");
    }
    // The Lat text has whole degrees, a º, minutes with one quote and seconds with two, and 38 is
    // the degree value expected for this grid.
    EXPECT_TRUE(QRegularExpression("^Lat:38º\\d+'\\d+''$").match(lido.marcadores[53].nome).hasMatch())
        << lido.marcadores[53].nome.toStdString();
}

TEST_F(MapasQO, BalaoComTodasAsColunasNulosETextoPerigoso)
{
    ASSERT_EQ(qo("E204N154").resultado, ResultadoMapa::Escrito);
    VORN_LE_KML(lido, caminho());

    const QStringList linhas = linhasDe(caminho());
    // Every column of the row appears in table order, each as " <br> name - value". After them
    // come the links built from the square's centre, with the longitude negated, and from the
    // place, year and bases.
    EXPECT_EQ(descricaoDe(linhas, "E204N154"),
              "<description>Quadricula Operacional <![CDATA[ <br> qo - E204N154 <br> XMIN - 204000 <br> "
              "XMAX - 205000 <br> YMIN - 154000 <br> YMAX - 155000 <br> X_c - 204500 <br> Y_c - 154500 <br> "
              "Concelho - Évora <br> Area - 1 <br> "
                  + ligacoesBalaoQuadricula(lonLat(204500, 154500).first * -1, lonLat(204500, 154500).second, "204500",
                                            "154500", "218800", "189000", 2026, BASES)
                  + "  ]]></description>");
    // A null Concelho leaves nothing between "Concelho - " and " <br>".
    EXPECT_TRUE(descricaoDe(linhas, "E205N154").contains(" <br> Concelho -  <br> Area - 1 <br> "));
    // &, < and > are escaped even inside CDATA, so the "]]>" in the name cannot close the section
    // early.
    EXPECT_TRUE(descricaoDe(linhas, "E203N154").contains("Concelho - Vila &amp; &lt;Nova&gt;]]&gt; <br> "));
    // Inside the balloon's HTML the entities read as the characters.
    EXPECT_TRUE(lido.saida.contains("Concelho - Vila &amp; &lt;Nova&gt;]]&gt; <br> Area - 1"))
        << lido.saida.toStdString();
}

TEST_F(MapasQO, LinhasIguaisAoFicheiroGuardado)
{
    ASSERT_EQ(qo("E204N154").resultado, ResultadoMapa::Escrito);
    // The non-empty check keeps an expected file that could not be read from matching an empty
    // output.
    const QByteArray esperado = conteudo(QStringLiteral(VORN_SOURCE_DIR "/tests/maps/expected/qo.kml"));
    ASSERT_FALSE(esperado.isEmpty());
    EXPECT_EQ(conteudo(caminho()), esperado);
}

// E200N150 is the grid's south-west square, so of its 5 x 5 block only columns 200 to 202 and rows
// 150 to 152 exist. That gives 9 squares and 9 labels, then the frame at index 18 and 8 corner
// labels, 27 in all.
TEST_F(MapasQO, QuadriculaNaBordaDeixaAsCelulasVazias)
{
    ASSERT_EQ(qo("E200N150").resultado, ResultadoMapa::Escrito);
    VORN_LE_KML(lido, caminho());
    // 3 x 3 squares with their labels, the frame and its corner labels; the
    // empty cells never become the square coded "0".
    QStringList esperado;
    for (int i = 200; i <= 202; ++i)
        for (int j = 150; j <= 152; ++j)
            esperado << QStringLiteral("E%1N%2").arg(i).arg(j) << QStringLiteral("E%1N%2").arg(i).arg(j);
    esperado << ""
             << "x:198500m"
             << "y:152500m";
    // The corner labels still use the full block: x is 200500 - 2000 = 198500, a column with no
    // squares.
    EXPECT_EQ(nomes(lido).mid(0, 21), esperado);
    EXPECT_EQ(lido.marcadores.size(), 27u);
    EXPECT_FALSE(nomes(lido).contains("0"));
    esperaVertice(lido.marcadores[18].vertices.at(0), 200500 - 2750, 150500 - 2750, "frame spans the empty cells");
    esperaVertice(lido.marcadores[18].vertices.at(2), 200500 + 2750, 150500 + 2750, "frame spans the empty cells");
}

TEST_F(MapasQO, SubQuadriculasDoQuadradoActual)
{
    // 200 placemarks are 100 sub-squares of 100 m, each followed by its label. They go column by
    // column from the west, each from the south, so index 1 is 100 m north of index 0 and index 10
    // starts the next column.
    ASSERT_EQ(sub("E204N154", SUBQO_COLUNAS, SUBQO_LINHAS).resultado, ResultadoMapa::Escrito);
    VORN_LE_KML(lido, caminho("tempsubQO.kml"));
    ASSERT_EQ(lido.marcadores.size(), 200u);
    struct Par {
        int ordem;
        const char* nome;
        int x0, y0;
    };
    // Each name is the corner's x and y divided by 100, joined by a dot: (204900, 154900) gives
    // "2049.1549".
    const Par pares[] = {{0, "2040.1540", 204000, 154000},
                         {1, "2040.1541", 204000, 154100},
                         {10, "2041.1540", 204100, 154000},
                         {99, "2049.1549", 204900, 154900}};
    for (const Par& p : pares) {
        const MarcadorLido& quadrado = lido.marcadores[2 * p.ordem];
        EXPECT_EQ(quadrado.nome, p.nome);
        ASSERT_EQ(quadrado.vertices.size(), 5u);
        esperaVertice(quadrado.vertices[0], p.x0, p.y0, p.nome);
        esperaVertice(quadrado.vertices[2], p.x0 + 100, p.y0 + 100, p.nome);
        EXPECT_EQ(lido.marcadores[2 * p.ordem + 1].nome, p.nome);
        // The label sits 20 m east and 80 m north of the sub-square's south-west corner.
        esperaVertice(lido.marcadores[2 * p.ordem + 1].vertices.at(0), p.x0 + 20, p.y0 + 80, "label");
    }
    // Weather link at the south-east corner; the unused tilted style is kept.
    const QStringList linhas = linhasDe(caminho("tempsubQO.kml"));
    const QString primeiro = descricaoDe(linhas, "2040.1540");
    EXPECT_TRUE(
        primeiro.startsWith("<description>Sub Quadricula Operacional <![CDATA[ <br> 2040.1540 <br>   <br>  <a href="));
    // The weather link uses the sub-square's south-east corner (204100, 154000). Its longitude is
    // the negated value formatted to two decimals, with the leading number negated back.
    const auto [lon, lat] = lonLat(204100, 154000);
    EXPECT_TRUE(primeiro.contains("/lon/" + numText(-leadingNumber(formatMask(-lon, u"#0.00"))) + "/lat/"
                                  + formatMask(lat, u"#0.00") + "\""));
    // The style is defined but no placemark refers to it.
    EXPECT_TRUE(linhas.contains("<Style id=\"limpinho90\">"));
    EXPECT_TRUE(linhas.filter("#limpinho90").isEmpty());
}

TEST_F(MapasQO, SubQuadriculasDoBlocoCadaUmaComOCentroDoSeuQuadrado)
{
    // With these sizes the block covers 3 km east by 2 km north from E204N154's corner. That is 30
    // x 20 = 600 sub-squares, or 1200 placemarks.
    ASSERT_EQ(sub("E204N154", SUBQONMP_COLUNAS, SUBQONMP_LINHAS).resultado, ResultadoMapa::Escrito);
    VORN_LE_KML(lido, caminho("tempsubQO.kml"));
    ASSERT_EQ(lido.marcadores.size(), 1200u);
    // With 20 rows to a column, index 10 is 1 km north in the first column, and index 20 starts
    // the second column.
    EXPECT_EQ(lido.marcadores[2 * 10].nome, "2040.1550");
    EXPECT_EQ(lido.marcadores[2 * 20].nome, "2041.1540");
    EXPECT_EQ(lido.marcadores[1198].nome, "2069.1559");
    esperaVertice(lido.marcadores[1198].vertices.at(2), 207000, 156000, "north-east corner of the block");

    const QStringList linhas = linhasDe(caminho("tempsubQO.kml"));
    struct Caso {
        const char* nome;
        const char* centro;
    };
    // Each sub-square's map and trend links carry the centre of the 1 km square it lies in:
    // 2055.1555 lies in E205N155, whose centre is (205500, 155500).
    const Caso casos[] = {
        {"2040.1540", "x=204500&y=154500"}, {"2049.1549", "x=204500&y=154500"}, {"2050.1540", "x=205500&y=154500"},
        {"2055.1555", "x=205500&y=155500"}, {"2069.1559", "x=206500&y=155500"}, {"2040.1551", "x=204500&y=155500"},
    };
    for (const Caso& c : casos) {
        const QString d = descricaoDe(linhas, c.nome);
        EXPECT_TRUE(d.contains(QStringLiteral("mapa.asp?%1\"").arg(c.centro))) << c.nome;
        EXPECT_TRUE(d.contains(QStringLiteral("tendencia.asp?%1\"").arg(c.centro))) << c.nome;
        // The occurrence link carries the place, the year and a radius of 5000 in every case.
        EXPECT_TRUE(d.contains("Ocorrenciaslist.asp?x=218800&y=189000&ano=2026&raio=5000\"")) << c.nome;
    }
}

TEST_F(MapasQO, SubQuadriculasByteABytePorCadaBloco)
{
    // The files of the writer as it was first built, with the squares'
    // outline style added, by their SHA-256: every byte of each block is kept.
    struct Caso {
        const char* TxtQO;
        int colunas, linhas;
        const char* sha256;
    };
    const Caso casos[] = {
        {"E204N154", SUBQO_COLUNAS, SUBQO_LINHAS, "694efb5bd42dd67b7b317a3503164024b464e1466e246d577d83af78b43a73d0"},
        {"E204N154", SUBQONMP_COLUNAS, SUBQONMP_LINHAS,
         "f64e0603055f2ab410240d48dcaedb1e45960b16cb4530d8b6bd835659c88e28"},
        {"E202N152", SUBQONMP_COLUNAS, SUBQONMP_LINHAS,
         "5c2e0785206095f64976a4f2972c738cc394e30dac72c120e2651b15050bb3f6"},
        {"DESLOC", SUBQONMP_COLUNAS, SUBQONMP_LINHAS,
         "2234d460ecd30cf97d8a8e0db94125914ef3f0e89b2bae696955eeac5732952d"},
        {"0", SUBQO_COLUNAS, SUBQO_LINHAS, "6a332d276b55d1cfa430a7bc9327ced0f03f6e924290c5974cb62a3c4d25a728"},
    };
    // Every case writes over the same file, so its hash is taken right after each write.
    for (const Caso& c : casos) {
        ASSERT_EQ(sub(c.TxtQO, c.colunas, c.linhas).resultado, ResultadoMapa::Escrito) << c.TxtQO;
        EXPECT_EQ(QCryptographicHash::hash(conteudo(caminho("tempsubQO.kml")), QCryptographicHash::Sha256)
                      .toHex()
                      .toStdString(),
                  c.sha256)
            << c.TxtQO << " " << c.colunas;
    }
}

// DESLOC's names follow XMIN: 300050 / 100 = 3000.5, then ".", then 400000 / 100 = 4000, giving
// "3000.5.4000". Its corners follow X_c - 500 = 300000.
TEST_F(MapasQO, SubQuadriculasComNomesDoXMINEGeometriaDoCentro)
{
    ASSERT_EQ(sub("DESLOC", SUBQO_COLUNAS, SUBQO_LINHAS).resultado, ResultadoMapa::Escrito);
    VORN_LE_KML(lido, caminho("tempsubQO.kml"));
    ASSERT_EQ(lido.marcadores.size(), 200u);
    EXPECT_EQ(lido.marcadores[0].nome, "3000.5.4000");
    esperaVertice(lido.marcadores[0].vertices.at(0), 300000, 400000, "corner from X_c");
    EXPECT_EQ(lido.marcadores[198].nome, "3009.5.4009");
}

TEST_F(MapasQO, SemQuadriculaOuDesconhecidaOperadorAvisadoENadaEscrito)
{
    // mapaQO and mostraSubQuadriculasKml write into the home directory and open the viewer through
    // the shell, so both are recorded and the home directory is temporary. The files placed there
    // first must survive every refusal.
    platform::ScopedRecordingMessages mensagens;
    platform::ScopedRecordingShell shell;
    TempHome home;
    ASSERT_TRUE(home.isValid());
    for (const char* nome : {"tempQO.kml", "tempsubQO.kml"}) {
        QFile f(QDir(home.path()).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mapa anterior");
    }
    struct Caso {
        const char* TxtQO;
        QString mensagem;
    };
    // Blanks count as no code. A code with quotes must be refused as unknown, its text quoted back
    // in the message, rather than match any row.
    const Caso casos[] = {
        {"", MSG_SEM_QUADRICULA},
        {"   ", MSG_SEM_QUADRICULA},
        {"E999N999", "A quadrícula QO \"E999N999\" não existe na base de dados!..."},
        {"E204N154' OR '1'='1", mensagemQuadriculaDesconhecida("E204N154' OR '1'='1")},
    };
    for (const Caso& c : casos) {
        for (int mapa = 0; mapa < 3; ++mapa) {
            // Messages are cleared before each call, so each refusal must post exactly one
            // message.
            mensagens->entries.clear();
            const EstadoQO e{c.TxtQO, "218800", "189000"};
            const MapaEscrito r = mapa == 0   ? mapaQO(e, *fonte, BASES)
                                  : mapa == 1 ? mostraSubQuadriculasKml(e, *fonte, 10, 10, BASES)
                                              : mostraSubQuadriculasKml(e, *fonte, 30, 20, BASES);
            EXPECT_EQ(r.resultado, ResultadoMapa::Recusado) << c.TxtQO << " map " << mapa;
            EXPECT_EQ(mensagens->texts(), QStringList{c.mensagem}) << c.TxtQO << " map " << mapa;
        }
    }
    EXPECT_TRUE(shell->opened.isEmpty());
    EXPECT_EQ(conteudo(QDir(home.path()).filePath("tempQO.kml")), "mapa anterior");
    EXPECT_EQ(conteudo(QDir(home.path()).filePath("tempsubQO.kml")), "mapa anterior");

    // Found: written and handed to the viewer.
    mensagens->entries.clear();
    // On success both files are written and opened in the order of the calls, and no message is
    // posted.
    EXPECT_EQ(mapaQO({"E204N154", "1", "2"}, *fonte, BASES).resultado, ResultadoMapa::Escrito);
    EXPECT_EQ(mostraSubQuadriculasKml({"E204N154", "1", "2"}, *fonte, 30, 20, BASES).resultado, ResultadoMapa::Escrito);
    EXPECT_EQ(shell->opened,
              (QStringList{QDir(home.path()).filePath("tempQO.kml"), QDir(home.path()).filePath("tempsubQO.kml")}));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

// Each grid map opens in the viewer at a scale where its labels can be
// read: the 5 x 5 squares with their frame and its labels, 600 m east of
// the located place's square, or the 1 km square across most of the window for the sub-squares, over the
// point halfway between that square's middle and the place, so that the
// place is in view in a narrow window too; on the street map when the
// machine is online, on the offline map otherwise.
TEST_F(MapasQO, CadaGrelhaAbreNumaEscalaLegivel)
{
    platform::ScopedRecordingMessages mensagens;
    platform::ScopedRecordingShell shell;
    TempHome home;
    ASSERT_TRUE(home.isValid());
    // Turns a national-grid point into the viewer's --latlon argument, with six decimals. A point
    // with no view fails the test and yields an empty string.
    const auto latlon = [](double x, double y) {
        const std::optional<platform::VistaMapa> v = vistaSobre(x, y, 1);
        EXPECT_TRUE(v);
        return v ? QStringLiteral("--latlon=%1,%2")
                       .arg(QString::number(v->latitude, 'f', 6), QString::number(v->longitude, 'f', 6))
                 : QString();
    };
    // local is halfway between the square's centre (204500, 154500) and the place (204100,
    // 154900): ((204500 + 204100) / 2, (154500 + 154900) / 2) = (204300, 154700).
    const QString quadrado = latlon(204500, 154500), local = latlon(204300, 154700);
    // The block a little left of the view's middle: its corner labels, which
    // reach further east than its frame, clear of the viewer's buttons at
    // the right edge.
    const QString bloco = latlon(205100, 154500);
    // A place near the north-west corner of its square.
    const EstadoQO e{"E204N154", "204100", "154900"};
    // With no place given, the sub-square map centres on the square's middle.
    const EstadoQO semLocal{"E204N154", "", ""};
    struct Caso {
        const char* nome;
        std::function<MapaEscrito()> mapa;
        QString ficheiro;
        QString centro;
        QString distancia;
    };
    const Caso casos[] = {
        {"QO", [&] { return mapaQO(e, *fonte, BASES); }, "tempQO.kml", bloco, "--distance=3"},
        {"SubQO", [&] { return mostraSubQuadriculasKml(e, *fonte, 10, 10, BASES); }, "tempsubQO.kml", local,
         "--distance=0.4"},
        {"SubQONMP", [&] { return mostraSubQuadriculasKml(e, *fonte, 30, 20, BASES); }, "tempsubQO.kml", local,
         "--distance=0.4"},
        {"SubQO without a place", [&] { return mostraSubQuadriculasKml(semLocal, *fonte, 10, 10, BASES); },
         "tempsubQO.kml", quadrado, "--distance=0.4"},
    };
    for (const bool comLigacao : {false, true}) {
        shell->comLigacao = comLigacao;
        for (const Caso& c : casos) {
            ASSERT_EQ(c.mapa().resultado, ResultadoMapa::Escrito) << c.nome;
            // The viewer's last command line must be the map for the current online state, the
            // centre, the distance and the file, in that order.
            EXPECT_EQ(shell->linhas.last(), (QStringList{"--map=" + platform::mapaDoVisualizador(comLigacao), c.centro,
                                                         c.distancia, QDir(home.path()).filePath(c.ficheiro)}))
                << c.nome << (comLigacao ? " online" : " offline");
        }
    }
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

TEST_F(MapasQO, CentroNuloFalhaComONomeDaQuadriculaEMapaAnteriorIntacto)
{
    QFile f(caminho());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mapa anterior");
    f.close();
    struct Caso {
        const char* TxtQO;
        bool grelha;
    };
    // N1 is complete, but its 5 x 5 block takes in N2 to the east, so its grid meets N2's null X_c
    // too. Both N2 cases meet it in N2's own row.
    const Caso casos[] = {{"N1", true}, {"N2", true}, {"N2", false}};
    for (const Caso& c : casos) {
        try {
            if (c.grelha)
                qo(c.TxtQO);
            else
                sub(c.TxtQO, 10, 10);
            // Only reached when no exception came out of the drawing call.
            ADD_FAILURE() << c.TxtQO << ": a square without a centre was drawn";
        } catch (const platform::DbError& e) {
            // The error must name the column 'X_c' and the square "N2", whichever square was asked
            // for.
            EXPECT_EQ(e.numero, platform::dberro::UsoInvalidoNull) << c.TxtQO;
            EXPECT_TRUE(e.descricao.contains("'X_c'") && e.descricao.contains("\"N2\"")) << e.descricao.toStdString();
        }
    }
    EXPECT_EQ(conteudo(caminho()), "mapa anterior");
}

// A square far beyond where the inverse projection settles: its map is not
// written (no square, label or link at 0, 0) and the earlier one stays.
TEST_F(MapasQO, QuadriculaSemPosicaoWGS84NaoEscreveOMapa)
{
    // Its y, 20300000, lies far beyond the grid, where the inverse projection gives no WGS84
    // position.
    platform::exec(db, "INSERT INTO QO VALUES ('LONGE', 200000, 201000, 20300000, 20301000, 200500, 20300500, 'L', 1)");
    for (const char* nome : {"tempQO.kml", "tempsubQO.kml"}) {
        QFile f(caminho(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mapa anterior");
    }
    const MapaEscrito mapas[] = {qo("LONGE"), sub("LONGE", 10, 10), sub("LONGE", 30, 20)};
    for (const MapaEscrito& r : mapas) {
        // All three maps fail to write with the same ending to the message, and the files written
        // earlier keep their content.
        EXPECT_EQ(r.resultado, ResultadoMapa::FalhaEscrita);
        EXPECT_TRUE(r.erro.endsWith("não tem posição em WGS84")) << r.erro.toStdString();
    }
    EXPECT_EQ(conteudo(caminho("tempQO.kml")), "mapa anterior");
    EXPECT_EQ(conteudo(caminho("tempsubQO.kml")), "mapa anterior");
}

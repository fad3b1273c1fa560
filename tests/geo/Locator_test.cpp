/*
 * Checks Locator's lookups against a SQLite database that the BaseToponimia fixture prepares. It
 * covers administrative data by INE code; the parish, forest perimeter, afocelca square and
 * protected area that LimitesAdmin layers find for a point; the QO grid square; and the nearest
 * toponym. Rows go in through small helpers in column order, and abre must open each layer on the
 * same database file before it is queried. Many tests preset outputs with marker values to show
 * which outputs a lookup writes, empties or leaves alone, also when DbError comes part-way. Two
 * tests compare Locator with a reference: a walk over every toponym, and the same QO query run
 * directly.
 */
#include "LayersFixture.h"

#include "geo/LimitesAdmin.h"
#include "geo/Locator.h"
#include "platform/NumText.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::testes;
using platform::DbError;

namespace {

// Adds row-insert helpers for FregCart, continente, Cartas25 and QO, and four layers that abre
// points at the fixture's database file.
class LocatorTest : public BaseToponimia {
protected:
    // Every layer gets an empty path before the base teardown, the same reset FreguesiaDoPonto
    // does by hand for its local layer.
    void TearDown() override
    {
        for (LimitesAdmin* l : {&freguesias, &perimetros, &afocelca, &aps}) l->setBdCaminho(QString());
        BaseToponimia::TearDown();
    }
    // Sets file, table and id column, then needs AbrirBD to give 1. Being a gtest ASSERT in a void
    // helper, a failure returns only from abre, and the calling test goes on.
    void abre(LimitesAdmin& l, const char* tabela, const char* id)
    {
        l.setBdCaminho(caminho);
        l.setBdGeoTabela(QString::fromUtf8(tabela));
        l.setBdGeoId(QString::fromUtf8(id));
        ASSERT_EQ(l.AbrirBD(), 1);
    }
    // Nine values in the order of the column list; Nulo stores Null.
    void fregCart(const QVariantList& linha)
    {
        sql(QStringLiteral("INSERT INTO FregCart (CodINE, Distrito, Concelho, Freguesia, Nut, CodPostal, "
                           "RegiaoAgraria, NucleoFlorestal, CBOMB) VALUES (?,?,?,?,?,?,?,?,?)"),
            linha);
    }
    // Ids count up from 1 through ultimoId, and every toponym gets Ine 10101. descricao and folha
    // may be Nulo, and folha may be a text sheet number.
    void toponimo(const QString& nome, double x, double y, const QVariant& descricao, const QVariant& folha)
    {
        sql(QStringLiteral("INSERT INTO continente (id, nome, xx, yy, Ine, \"descrição\", folha) "
                           "VALUES (?,?,?,?,?,?,?)"),
            {++ultimoId, nome, x, y, 10101, descricao, folha});
    }
    // Arguments give the x range, then the y range, matching Xmin, Xmax, Ymin, Ymax.
    void folha(const QVariant& carta, double x0, double x1, double y0, double y1)
    {
        sql(QStringLiteral("INSERT INTO Cartas25 (Carta, Xmin, Xmax, Ymin, Ymax) VALUES (?,?,?,?,?)"),
            {carta, x0, x1, y0, y1});
    }
    // Same order as folha; the code may be Nulo.
    void qo(const QVariant& codigo, double x0, double x1, double y0, double y1)
    {
        sql(QStringLiteral("INSERT INTO QO (qo, XMIN, XMAX, YMIN, YMAX) VALUES (?,?,?,?,?)"), {codigo, x0, x1, y0, y1});
    }
    // The parish name that dadosAdministrativosINE gives for a code.
    QString freguesiaINE(std::int32_t ine)
    {
        QString d, c, f, nut, regiao, nucleo;
        std::int32_t postal = 0;
        // The other outputs are filled by the call and dropped.
        Locator::dadosAdministrativosINE(bd, ine, d, c, f, nut, postal, regiao, nucleo);
        return f;
    }
    // Opened by abre only in the tests that need them.
    LimitesAdmin freguesias, perimetros, afocelca, aps;
    int ultimoId = 0;
};

// A string-typed QVariant with no value, bound by the helpers so the column gets Null.
const QVariant Nulo = QVariant(QMetaType(QMetaType::QString));

TEST_F(LocatorTest, DadosAdministrativosINE)
{
    // A full row: Nut as the number 161, postal code 3750 and CBOMB 5.
    fregCart({10101, "Aveiro", "Águeda", "Agadão", 161, 3750, "Beira Litoral", "Vouga", 5});
    // Nut given as text and every optional column Null, to show the Null fallbacks.
    fregCart({10102, "Aveiro", "Águeda", "Aguada de Baixo", "161", Nulo, Nulo, Nulo, Nulo});

    // regiao and nucleo start as "antes", so the check shows the call overwrites them.
    QString d, c, f, nut, regiao = QStringLiteral("antes"), nucleo = QStringLiteral("antes");
    std::int32_t postal = -1;
    Locator::dadosAdministrativosINE(bd, 10101, d, c, f, nut, postal, regiao, nucleo);
    EXPECT_EQ(QStringList({d, c, f, nut, regiao, nucleo}),
              QStringList({"Aveiro", "Águeda", "Agadão", "161", "Beira Litoral", "Vouga"}));
    EXPECT_EQ(postal, 3750);

    // With Null columns, regiao and nucleo read "-" and the postal code reads 0.
    Locator::dadosAdministrativosINE(bd, 10102, d, c, f, nut, postal, regiao, nucleo);
    EXPECT_EQ(f, "Aguada de Baixo");
    EXPECT_EQ(regiao, "-");
    EXPECT_EQ(nucleo, "-");
    EXPECT_EQ(postal, 0);

    // Preset so the unknown-code call can show it leaves these two alone.
    regiao = QStringLiteral("R");
    nucleo = QString();
    Locator::dadosAdministrativosINE(bd, 999999, d, c, f, nut, postal, regiao, nucleo);
    EXPECT_EQ(QStringList({d, c, f, nut}),
              QStringList({"BD Desconhece Distrito", "BD Desconhece Concelho", "BD Desconhece Freguesia", "0"}));
    EXPECT_EQ(postal, 0);
    EXPECT_EQ(regiao, "R") << "untouched when the code has no row";
    EXPECT_EQ(nucleo, QString());
}

TEST_F(LocatorTest, NuloOndeSeEsperaValorFalhaComMensagem)
{
    // Freguesia is Null in a column the lookup needs as text.
    fregCart({10103, "Aveiro", "Águeda", Nulo, "161", Nulo, Nulo, Nulo, Nulo});
    QString d, c, f, nut, regiao, nucleo;
    std::int32_t postal = 0;
    try {
        Locator::dadosAdministrativosINE(bd, 10103, d, c, f, nut, postal, regiao, nucleo);
        // Reached only if no DbError was thrown.
        ADD_FAILURE();
    } catch (const DbError& e) {
        EXPECT_EQ(e.numero, platform::dberro::UsoInvalidoNull);
        EXPECT_TRUE(e.descricao.contains(QStringLiteral("Freguesia")));
    }
    // c held an empty string before the call, so Concelho was written before the Null Freguesia
    // threw.
    EXPECT_EQ(c, "Águeda") << "outputs stay as they were when the failure came";
}

// Each case gives a point and the parish, INE code and CBOMB value expected for it. A point in no
// box gets code 0 and the unknown texts.
TEST_F(LocatorTest, FreguesiaDoPonto)
{
    // Two parishes: boxes x < 101 and x >= 102.
    insereAnel(QStringLiteral("geodatafreg98"), QStringLiteral("INE"),
               Anel{.id = 10101,
                    .pontos = {{0, 0}, {101, 0}, {101, 100}, {-1, 100}, {-1, 0}},
                    .xmin = 0.0,
                    .xmax = 101.0,
                    .ymin = 0.0,
                    .ymax = 100.0});
    // This ring starts at x 100, inside ring 10101, but its box starts at 102. So the point read
    // as 100 falls only in 10101's box, and 102 only in this one.
    insereAnel(QStringLiteral("geodatafreg98"), QStringLiteral("INE"),
               Anel{.id = 10102,
                    .pontos = {{100, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 0}},
                    .xmin = 102.0,
                    .xmax = 200.0,
                    .ymin = 0.0,
                    .ymax = 100.0});
    // Agadão has CBOMB 17; Aguada de Baixo has Null CBOMB, which comes back as 0.
    fregCart({10101, "Aveiro", "Águeda", "Agadão", "161", 3750, "BL", "V", 17});
    fregCart({10102, "Aveiro", "Águeda", "Aguada de Baixo", "161", Nulo, Nulo, Nulo, Nulo});
    abre(freguesias, "geodatafreg98", "INE");

    struct Caso {
        double x, y;
        const char* freguesia;
        int ine, bombeiros;
    };
    const Caso casos[] = {
        {50, 50, "Agadão", 10101, 17},
        {100.5, 50, "Agadão", 10101, 17},         // 100.5 -> 100
        {101.5, 50, "Aguada de Baixo", 10102, 0}, // 101.5 -> 102; Null CBOMB
        {500, 500, "BD Desconhece Freguesia", 0, 0},
    };
    for (const Caso& k : casos) {
        // Markers that every output must overwrite, also when no parish holds the point.
        QString d = "x", c = "x", f = "x";
        std::int32_t ine = -1, bombeiros = -1;
        Locator::freguesiaDoPonto(bd, freguesias, k.x, k.y, d, c, f, ine, bombeiros);
        EXPECT_EQ(f, QString::fromUtf8(k.freguesia)) << k.x;
        EXPECT_EQ(ine, k.ine) << k.x;
        EXPECT_EQ(bombeiros, k.bombeiros) << k.x;
        EXPECT_EQ(d, k.ine ? "Aveiro" : "BD Desconhece Distrito");
        EXPECT_EQ(c, k.ine ? "Águeda" : "BD Desconhece Concelho");
    }

    // A failure inside the layer comes before the pre-fill.
    LimitesAdmin semTabela;
    // A missing table still opens, as abre asserts; the failure comes only with the lookup.
    abre(semTabela, "naoexiste", "INE");
    QString d = "meu", c = "meu", f = "meu";
    std::int32_t ine = 5, bombeiros = 6;
    // The throw leaves every output with its marker, so it comes before the unknown-parish texts
    // are written.
    EXPECT_THROW(Locator::freguesiaDoPonto(bd, semTabela, 50, 50, d, c, f, ine, bombeiros), DbError);
    EXPECT_EQ(QStringList({d, c, f}), QStringList({"meu", "meu", "meu"}));
    EXPECT_EQ(ine, 5);
    // Cleared by hand, as TearDown does for the fixture's layers.
    semTabela.setBdCaminho(QString());
}

TEST_F(LocatorTest, AreasDoPonto)
{
    // One square shared by a perimeter, an afocelca square and a protected area.
    const auto q = quadrado(0, 0, 100, 100);
    insereAnel(QStringLiteral("geodataperimetros02"), QStringLiteral("id"),
               Anel{.id = 3, .pontos = q, .nome = "Perímetro da Lousã"});
    // A second perimeter with a Null name, east of the first.
    insereAnel(QStringLiteral("geodataperimetros02"), QStringLiteral("id"),
               Anel{.id = 4, .pontos = quadrado(200, 0, 300, 100), .nome = Nulo});
    insereAnel(QStringLiteral("geodataafocelpa05"), QStringLiteral("id"), Anel{.id = 8, .pontos = q, .nome = "AF-12"});
    insereAnel(QStringLiteral("geodataaps02"), QStringLiteral("id"),
               Anel{.id = 5, .pontos = q, .nome = "Serra da Estrela", .classificacao = "Parque Natural"});
    insereAnel(QStringLiteral("geodataaps02"), QStringLiteral("id"),
               Anel{.id = 6, .pontos = quadrado(200, 0, 300, 100), .nome = "Paul de Arzila", .classificacao = Nulo});
    abre(perimetros, "geodataperimetros02", "id");
    abre(afocelca, "geodataafocelpa05", "id");
    abre(aps, "geodataaps02", "id");

    QString nome = "x", classe = "x";
    Locator::perimetroFlorestalDoPonto(bd, perimetros, 50, 50, nome);
    EXPECT_EQ(nome, "Perímetro da Lousã");
    Locator::perimetroFlorestalDoPonto(bd, perimetros, 250, 50, nome);
    EXPECT_EQ(nome, "") << "Null name";
    Locator::quadriculaAfocelcaDoPonto(bd, afocelca, 50, 50, nome);
    EXPECT_EQ(nome, "AF-12");
    Locator::areaProtegidaDoPonto(bd, aps, 50, 50, nome, classe);
    EXPECT_EQ(nome, "Serra da Estrela");
    EXPECT_EQ(classe, "Parque Natural");
    Locator::areaProtegidaDoPonto(bd, aps, 250, 50, nome, classe);
    EXPECT_EQ(nome, "Paul de Arzila");
    EXPECT_EQ(classe, "");
    // x 5000 is in no protected area, so both outputs are emptied.
    Locator::areaProtegidaDoPonto(bd, aps, 5000, 50, nome, classe);
    EXPECT_EQ(nome, "");
    EXPECT_EQ(classe, "");

    // Outside every perimeter the name is not read at all: without its Nome
    // column the table still serves the layer, but a name query would fail.
    sql(QStringLiteral("ALTER TABLE geodataperimetros02 DROP COLUMN Nome"));
    // Preset so the empty result shows the miss clears the name.
    nome = "x";
    EXPECT_NO_THROW(Locator::perimetroFlorestalDoPonto(bd, perimetros, 5000, 5000, nome));
    EXPECT_EQ(nome, "");
    // Inside the perimeter the name query runs and fails on the dropped column.
    EXPECT_THROW(Locator::perimetroFlorestalDoPonto(bd, perimetros, 50, 50, nome), DbError);

    // The name is taken before the class is read.
    sql(QStringLiteral("ALTER TABLE geodataaps02 DROP COLUMN Classificacao"));
    EXPECT_THROW(Locator::areaProtegidaDoPonto(bd, aps, 50, 50, nome, classe), DbError);
    EXPECT_EQ(nome, "Serra da Estrela");
    // classe was already empty from the miss at x 5000, so this shows only that the failing call
    // did not fill it.
    EXPECT_EQ(classe, "");
}

// Squares A1, B1 and B2 touch at x 0 and x 100; the fourth square has a Null code.
TEST_F(LocatorTest, QuadriculaQO)
{
    qo("A1", -10, 0, 0, 200);
    qo("B1", 0, 100, 0, 200);
    qo("B2", 100, 200, 0, 200);
    qo(Nulo, 300, 400, 0, 200);
    struct Caso {
        double x, y;
        const char* codigo;
    };
    // 0.4 lies in B1 but is looked up as 0. Both A1, stored before B1, and B1 hold 0, so A1 wins.
    const Caso casos[] = {
        {50, 50, "B1"},    {100, 50, "B1"},  // shared edge: first stored
        {100.4, 50, "B1"}, {150, 200, "B2"}, // north edge included
        {0.4, 100, "A1"},                    // passes x > 0, looked up as 0
        {350, 50, ""},                       // Null code
        {1000, 50, ""},
    };
    for (const Caso& k : casos) {
        QString codigo = "x";
        Locator::quadriculaQODoPonto(bd, k.x, k.y, codigo);
        EXPECT_EQ(codigo, QString::fromUtf8(k.codigo)) << k.x << ", " << k.y;
    }
    // Not above 0: no query at all (the table is gone and nothing fails).
    sql(QStringLiteral("DROP TABLE QO"));
    // In each pair, x or y is at or below 0.
    for (auto [x, y] : {std::pair{0.0, 50.0}, {50.0, 0.0}, {-5.0, 50.0}, {50.0, -0.1}}) {
        QString codigo = "x";
        EXPECT_NO_THROW(Locator::quadriculaQODoPonto(bd, x, y, codigo));
        EXPECT_EQ(codigo, "");
    }
    QString codigo;
    // With x and y above 0 the query runs, and the missing table throws.
    EXPECT_THROW(Locator::quadriculaQODoPonto(bd, 50, 50, codigo), DbError);
}

// A column computed by a function that fails once the rows are in: a table
// that passes the statement check and fails part-way through being read, as
// a damaged file does.
bool ficheiroDanificado = false;
// The flag is read on every call, so rows can be written first and the function made to fail
// afterwards.
void colunaLida(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (ficheiroDanificado)
        sqlite3_result_error(ctx, "database disk image is malformed", -1);
    else
        sqlite3_result_value(ctx, argv[0]);
}

TEST_F(LocatorTest, FalhaAMeioDaLeituraTemONumeroEADescricaoDoMotor)
{
    // SQLite accepts only deterministic functions in a generated column, hence
    // SQLITE_DETERMINISTIC. The function is tied to this connection's handle.
    ASSERT_EQ(sqlite3_create_function_v2(platform::sqliteHandle(bd), "colunaLida", 1,
                                         SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, colunaLida, nullptr, nullptr,
                                         nullptr),
              SQLITE_OK);
    sql(QStringLiteral("DROP TABLE QO"));
    // XMIN is a virtual generated column, so colunaLida runs whenever a row's XMIN is read.
    sql(QStringLiteral("CREATE TABLE QO (qo TEXT, x REAL, XMIN AS (colunaLida(x)), XMAX REAL, YMIN REAL, YMAX REAL)"));
    sql(QStringLiteral("INSERT INTO QO (qo, x, XMAX, YMIN, YMAX) VALUES ('A1', 0, 10, 0, 10)"));
    // Set after the insert, so only the read fails.
    ficheiroDanificado = true;
    QString codigo = QStringLiteral("x");
    try {
        Locator::quadriculaQODoPonto(bd, 5, 5, codigo);
        ADD_FAILURE() << "no failure";
    } catch (const DbError& e) {
        // The malformed-file error from the engine arrives as FormatoNaoReconhecido.
        EXPECT_EQ(e.numero, platform::dberro::FormatoNaoReconhecido) << e.descricao.toStdString();
        EXPECT_TRUE(e.descricao.startsWith(QStringLiteral("Formato de base de dados"))) << e.descricao.toStdString();
    }
    // Put back so the global flag does not carry into a later test.
    ficheiroDanificado = false;
    // The code was emptied before the read that failed.
    EXPECT_EQ(codigo, QString());
}

// The point's own sheet is searched with no distance limit. A point on no sheet, or on a sheet
// edge, is searched in rings up to 5000 m, where a toponym must be strictly closer than the ring.
TEST_F(LocatorTest, LocalMaisProximo)
{
    // Sheet 1: 0..10000 x 0..10000; sheet 2 east of it.
    folha(1, 0, 10000, 0, 10000);
    folha(2, 10000, 20000, 0, 10000);
    const double px = 9900, py = 5000;
    // P1 and Vale Grande are on sheet 1, 300 m and 100 m west of the point. P3 is only 50 m east
    // but on sheet 2, so from (9900, 5000) Vale Grande wins.
    toponimo("P1", px - 300, py, "Lugar", 1);
    toponimo("  Vale Grande ", px - 100, py, "Lugar", 1);
    toponimo("P3", px + 50, py, "Lugar", 2);
    // With a Null description, the result is the name without a description part.
    toponimo("Sem Descrição", 5000, 9000, Nulo, 1);
    // Sheet 3 holds one toponym 7000 m away from the point.
    folha(3, 100000, 110000, 0, 10000);
    // 108000 is 7000 m from (101000, 1000), past the 5000 m ring limit, yet it is found because it
    // is on the point's sheet.
    toponimo("Longe", 101000 + 7000, 1000, "Casal", 3);
    // Points outside every sheet, with toponyms of no sheet.
    toponimo("A1500", 500000 + 1500, 0, "Monte", 0);
    // Folha 0 is no sheet. A1500, A4500 and A5000 lie 1500, 4500 and 5000 m from (500000, 0),
    // (600000, 0) and (700000, 0).
    toponimo("A4500", 600000, 4500, "Monte", 0);
    toponimo("A5000", 700000, 5000, "Monte", 0);
    toponimo("  Sem posição", 1, 1, "X", 1);
    // A Null x leaves this toponym with no position, and no case returns it.
    sql(QStringLiteral("UPDATE continente SET xx = NULL WHERE nome = '  Sem posição'"));
    // Sheet numbers that are not whole numbers join as the engine joins them.
    folha("12-A", 200000, 210000, 0, 10000);
    // Sheet "12-A" is matched to the toponym by its text.
    toponimo("Folha Texto", 201000 + 7000, 1000, "Casal", "12-A");
    // A second row with sheet 3, stored as 3.0, which the toponym's 3 equals. From (301000, 1000),
    // Folha Real at 6000 m is nearer than Longe.
    folha(3.0, 300000, 310000, 0, 10000);
    toponimo("Folha Real", 301000 + 6000, 1000, "Casal", 3);

    struct Caso {
        double x, y;
        const char* esperado;
        const char* porque;
    };
    const Caso casos[] = {
        {px, py, "Vale Grande \\ Lugar", "nearest on the point's sheet, trimmed name"},
        {101000, 1000, "Longe \\ Casal", "the sheet's only toponym, 7000 m away"},
        {5000, 9001, "Sem Descrição", "Null description: the name alone"},
        {500000, 0, "A1500 \\ Monte", "no sheet: second ring"},
        {600000, 0, "A4500 \\ Monte", "no sheet: fifth ring"},
        {700000, 0, "BD Desconhece Local", "exactly 5000 m: not strictly closer"},
        {10000, 5000, "P3 \\ Lugar", "on the shared sheet edge: rings, 50 m"},
        {201000, 1000, "Folha Texto \\ Casal", "sheet numbered by text, 7000 m away"},
        {301000, 1000, "Folha Real \\ Casal", "sheet number stored as 3.0, toponym's as 3"},
    };
    for (const Caso& k : casos)
        EXPECT_EQ(Locator::localMaisProximo(bd, k.x, k.y), QString::fromUtf8(k.esperado)) << k.porque;
}

// The nearest toponym as a walk over every toponym finds it: many toponyms
// on sheets and between them, some at the same place (the first stored
// wins), some with a position that is not a finite number (never the
// nearest outside a sheet), and points on sheets, between them and off them.
TEST_F(LocatorTest, LocalMaisProximoComoUmaVoltaPorTodos)
{
    // Sheets 1 to 6 of 10 km, two rows of three, with a 20 km gap between
    // the second and third columns.
    struct Folha {
        double x0, x1, y0, y1;
    };
    std::vector<Folha> folhas;
    for (int linha = 0; linha < 2; ++linha)
        for (int coluna = 0; coluna < 3; ++coluna) {
            // Columns 0 and 1 cover x 0 to 20000; column 2 is shifted by 20000 to x 40000 to
            // 50000. Sheets are numbered 1 to 6 in push order.
            const double x0 = coluna * 10000 + (coluna == 2 ? 20000 : 0), y0 = linha * 10000;
            folhas.push_back({x0, x0 + 10000, y0, y0 + 10000});
            folha(int(folhas.size()), x0, x0 + 10000, y0, y0 + 10000);
        }
    struct Toponimo {
        double x, y;
        int folha;
    };
    std::vector<Toponimo> todos;
    // Fixed seed, so every run stores the same toponyms and points.
    std::uint32_t semente = 12345;
    const auto aleatorio = [&](double de, double ate) {
        // A 32-bit linear congruential step; unsigned overflow wraps modulo 2^32.
        semente = semente * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 give a fraction in [0, 1), so the result is a whole number
        // from de up to below ate. For example, a fraction of 0.5 with (-8000, 58000) gives -8000
        // + 33000 = 25000.
        return std::floor(de + (ate - de) * (semente >> 8) / double(1 << 24));
    };
    const auto folhaDe = [&](double x, double y) {
        // Half-open boxes: a toponym on a shared edge goes to the sheet on its high side, so x
        // 10000 goes to sheet 2, not sheet 1.
        for (std::size_t k = 0; k < folhas.size(); ++k)
            if (x >= folhas[k].x0 && x < folhas[k].x1 && y >= folhas[k].y0 && y < folhas[k].y1) return int(k) + 1;
        return 0;
    };
    // 400 toponyms over x -8000 to 58000 and y -8000 to 28000, so some fall off every sheet or in
    // the gap.
    for (int i = 0; i < 400; ++i) {
        Toponimo p{aleatorio(-8000, 58000), aleatorio(-8000, 28000), 0};
        if (i % 40 == 39) p = todos[std::size_t(i / 2)]; // the same place as one stored before
        p.folha = folhaDe(p.x, p.y);
        todos.push_back(p);
        toponimo(QStringLiteral("T%1").arg(i), p.x, p.y, "Lugar", p.folha);
    }
    // Positions that are not finite numbers, near everything.
    sql(QStringLiteral(
        "INSERT INTO continente (id, nome, xx, yy, Ine, \"descrição\", folha) VALUES "
        "(900, 'Texto', 'x', 5000, 10101, 'Lugar', 0), (901, 'Infinito', 1e999, 5000, 10101, 'Lugar', 0), "
        "(902, 'Menos infinito', 5000, -1e999, 10101, 'Lugar', 0)"));

    // Nearest first, equal distances in stored order; nothing when none.
    const auto maisProximo = [&](double px, double py, const auto& conta, double limite) -> QString {
        // Strict < keeps the lowest index among equal distances, which is stored order.
        double melhor = std::numeric_limits<double>::infinity();
        int achado = -1;
        for (std::size_t i = 0; i < todos.size(); ++i) {
            const Toponimo& p = todos[i];
            if (!conta(p)) continue;
            const double d2 = (p.x - px) * (p.x - px) + (p.y - py) * (p.y - py);
            if (achado < 0 || d2 < melhor) {
                melhor = d2;
                achado = int(i);
            }
        }
        // The distance must be strictly below limite. The on-sheet search passes infinity, so
        // there it misses only when no toponym is on the sheet.
        if (achado < 0 || !(std::sqrt(melhor) < limite)) return {};
        return QStringLiteral("T%1 \\ Lugar").arg(achado);
    };
    // Reference answer: the point's own sheet first, then the rings, then DESCONHECE_LOCAL.
    const auto esperado = [&](double px, double py) {
        int dentro = 0;
        // The point's sheet uses open boxes, so a point on any sheet edge keeps dentro at 0 and
        // goes to the rings. A sheet with no toponyms also falls through to them.
        for (std::size_t k = 0; k < folhas.size(); ++k)
            if (folhas[k].x0 < px && folhas[k].x1 > px && folhas[k].y0 < py && folhas[k].y1 > py) dentro = int(k) + 1;
        if (dentro) {
            const QString n = maisProximo(
                px, py, [&](const Toponimo& p) { return p.folha == dentro; }, std::numeric_limits<double>::infinity());
            if (!n.isEmpty()) return n;
        }
        for (int r = 1000; r <= 5000; r += 1000) {
            const QString n = maisProximo(
                px, py,
                [&](const Toponimo& p) {
                    // Candidates lie in a box one metre wider than r on each side, edges excluded.
                    // For r 1000 at x 500000, x must be above 498999 and below 501001, and then
                    // maisProximo needs a distance below 1000.
                    return p.x > px - r - 1 && p.x < px + r + 1 && p.y > py - r - 1 && p.y < py + r + 1;
                },
                r);
            if (!n.isEmpty()) return n;
        }
        return Locator::DESCONHECE_LOCAL;
    };
    std::vector<std::pair<double, double>> pontos;
    // Random points with x at half metres, over a range wider than the toponyms', so some are far
    // from all of them.
    for (int i = 0; i < 300; ++i) pontos.emplace_back(aleatorio(-15000, 65000) + 0.5, aleatorio(-15000, 35000));
    // Every seventh toponym's own position, some of them on a sheet edge.
    for (std::size_t i = 0; i < todos.size(); i += 7) pontos.emplace_back(todos[i].x, todos[i].y);
    pontos.emplace_back(10000, 5000); // on an edge between two sheets
    int semLocal = 0;
    for (const auto& [x, y] : pontos) {
        const QString e = esperado(x, y);
        semLocal += e == Locator::DESCONHECE_LOCAL;
        EXPECT_EQ(Locator::localMaisProximo(bd, x, y), e) << x << ", " << y;
    }
    EXPECT_GT(semLocal, 0); // some points are more than 5 km from every toponym
}

// The square found is the statement's first row (stored order) whose edges
// hold the point, whether every side is a whole number or one is not: a
// side with a fraction, a text, an infinite one.
TEST_F(LocatorTest, QuadriculaQOComoAInstrucao)
{
    // The sides tried for square B: a whole number, a fraction, a text and an infinite value.
    const QVariantList outros[] = {
        {100, 200}, {100.5, 200}, {"x", 200}, {100, std::numeric_limits<double>::infinity()}};
    for (const QVariantList& outro : outros) {
        SCOPED_TRACE(outro[0].toString().toStdString() + " " + outro[1].toString().toStdString());
        sql(QStringLiteral("DELETE FROM QO"));
        qo("A", 0, 100, 0, 100);
        // B is stored second with the side under test. C and D overlap A and B, so stored order
        // decides which row comes first.
        sql(QStringLiteral("INSERT INTO QO (qo, XMIN, XMAX, YMIN, YMAX) VALUES ('B', ?, ?, 0, 100)"), outro);
        qo("C", 50, 300, 50, 150);
        qo("D", -100, 1000, -100, 1000);
        // No coordinate ends in .5, so std::round agrees with any rounding to the nearest whole
        // number. 100.4 and 100.6 fall on either side of the edge at 100.
        for (const double x : {0.4, 50.0, 99.6, 100.0, 100.4, 100.6, 150.0, 200.0, 250.0, 999.0, 2000.0})
            for (const double y : {10.0, 60.0, 100.4, 120.0}) {
                // Reference: the same conditions run directly on the rounded point, taking the
                // first row by rowid.
                QSqlQuery q = platform::query(bd,
                                              QStringLiteral("SELECT qo FROM QO WHERE XMIN <= ? AND XMAX >= ? AND "
                                                             "YMIN <= ? AND YMAX >= ? ORDER BY rowid LIMIT 1"),
                                              {std::round(x), std::round(x), std::round(y), std::round(y)});
                const QString esperado = q.next() ? q.value(0).toString() : QString();
                // The "?" marker shows that a miss must empty the code.
                QString codigo = QStringLiteral("?");
                Locator::quadriculaQODoPonto(bd, x, y, codigo);
                EXPECT_EQ(codigo, esperado) << x << ", " << y;
            }
    }
}

// The codes of the QO squares come back as stored, whether every code is a
// Latin-1 text or one is not.
TEST_F(LocatorTest, CodigosQOComoGuardados)
{
    // One code in Latin-1, one in Greek.
    for (const char* outro : {"Évora 9", "Ωμέγα"}) {
        sql(QStringLiteral("DELETE FROM QO"));
        qo("E219N178", 0, 100, 0, 100);
        qo(QString::fromUtf8(outro), 100, 200, 0, 100);
        // A stored empty code reads back the same as no square at x 450.
        qo("", 200, 300, 0, 100);
        qo("F1", 300, 400, 0, 100);
        const std::pair<double, const char*> casos[] = {
            {50, "E219N178"}, {150, outro}, {250, ""}, {350, "F1"}, {450, ""}};
        for (const auto& [x, esperado] : casos) {
            QString codigo = QStringLiteral("x");
            Locator::quadriculaQODoPonto(bd, x, 50, codigo);
            EXPECT_EQ(codigo, QString::fromUtf8(esperado)) << outro << " " << x;
        }
    }
}

// The range lookups keep a copy of QO, Cartas25 and continente per
// connection: a change to the file, or the connection reopened, is seen.
TEST_F(LocatorTest, MudancasNaBaseSaoVistas)
{
    folha(1, 0, 10000, 0, 10000);
    toponimo("Antigo", 5000, 5500, "Lugar", 1);
    qo("Q1", 0, 100, 0, 100);
    QString codigo;
    Locator::quadriculaQODoPonto(bd, 50, 50, codigo);
    ASSERT_EQ(codigo, "Q1");
    ASSERT_EQ(Locator::localMaisProximo(bd, 5000, 5000), "Antigo \\ Lugar");

    // Novo is 100 m from (5000, 5000) and Antigo is 500 m, so Novo wins once it is seen.
    toponimo("Novo", 5000, 5100, "Casal", 1);
    // Q1 now ends at x 10, so (50, 50) falls only in Q2.
    sql(QStringLiteral("UPDATE QO SET XMAX = 10"));
    qo("Q2", 0, 100, 0, 100);
    Locator::quadriculaQODoPonto(bd, 50, 50, codigo);
    EXPECT_EQ(codigo, "Q2");
    EXPECT_EQ(Locator::localMaisProximo(bd, 5000, 5000), "Novo \\ Casal");

    // The connection is reopened, and bd now holds the new one.
    platform::closeDatabase(caminho);
    bd = platform::openDatabase(caminho);
    sql(QStringLiteral("DELETE FROM continente WHERE nome = 'Novo'"));
    EXPECT_EQ(Locator::localMaisProximo(bd, 5000, 5000), "Antigo \\ Lugar");
    // (5, 50) is in both Q1 and Q2; Q1 is stored first.
    Locator::quadriculaQODoPonto(bd, 5, 50, codigo);
    EXPECT_EQ(codigo, "Q1");
    fregCart({10101, "Aveiro", "Águeda", "Agadão", "161", Nulo, Nulo, Nulo, Nulo});
    EXPECT_EQ(freguesiaINE(10101), "Agadão");
}

TEST_F(LocatorTest, BaseSemTabelasOuFechada)
{
    // With both tables gone, the lookups throw rather than return the unknown texts.
    sql(QStringLiteral("DROP TABLE FregCart"));
    sql(QStringLiteral("DROP TABLE continente"));
    QString d, c, f, nut, regiao, nucleo;
    std::int32_t postal = 0;
    EXPECT_THROW(Locator::dadosAdministrativosINE(bd, 1, d, c, f, nut, postal, regiao, nucleo), DbError);
    EXPECT_THROW(Locator::localMaisProximo(bd, 1, 1), DbError);
    // A default QSqlDatabase is not open; with x and y above 0 the lookup reaches the query and
    // throws.
    EXPECT_THROW(Locator::quadriculaQODoPonto(QSqlDatabase(), 1, 1, d), DbError);
}

} // namespace

// The names of the areas and parishes are kept in memory; each is the row
// that "id = ?" finds first, as the engine compares the stored id with the
// number: a text id column compares the number's own digits ("07" is not 7).
TEST_F(LocatorTest, NomesGuardadosComoABaseOsEncontra)
{
    // Rebuilt with id as TEXT, so stored ids keep a leading zero.
    sql(QStringLiteral("DROP TABLE geodataperimetros02"));
    sql(QStringLiteral("CREATE TABLE geodataperimetros02 (id TEXT, Nvertices INTEGER, Xmin REAL, Xmax REAL, "
                       "Ymin REAL, Ymax REAL, vx BLOB, vy BLOB, Nome TEXT)"));
    // "07" holds the ring at 0 to 100; "7" holds the one at 200 to 300.
    insereAnel(QStringLiteral("geodataperimetros02"), QStringLiteral("id"),
               Anel{.id = "07", .pontos = quadrado(0, 0, 100, 100), .nome = "Zero sete"});
    insereAnel(QStringLiteral("geodataperimetros02"), QStringLiteral("id"),
               Anel{.id = "7", .pontos = quadrado(200, 0, 300, 100), .nome = "Sete"});
    abre(perimetros, "geodataperimetros02", "id");
    QString esperado;
    {
        // Reference: the engine's own answer for id = 7 bound as a number. Against a TEXT column
        // the 7 is compared as "7", so the "07" row does not match.
        QSqlQuery q = platform::query(bd,
                                      QStringLiteral("SELECT Nome FROM geodataperimetros02 WHERE id = ? "
                                                     "ORDER BY rowid LIMIT 1"),
                                      {7});
        ASSERT_TRUE(q.next());
        esperado = q.value(0).toString();
    }
    QString nome;
    Locator::perimetroFlorestalDoPonto(bd, perimetros, 50, 50, nome); // the ring of "07" reads id 7
    EXPECT_EQ(nome, esperado);
    EXPECT_EQ(nome, "Sete");

    // A change reaches the next lookup.
    sql(QStringLiteral("UPDATE geodataperimetros02 SET Nome = 'Sete novo' WHERE id = '7'"));
    // The renamed perimeter is seen without reopening the layer.
    Locator::perimetroFlorestalDoPonto(bd, perimetros, 50, 50, nome);
    EXPECT_EQ(nome, "Sete novo");
    fregCart({10101, "Aveiro", "Águeda", "Agadão", "161", Nulo, Nulo, Nulo, Nulo});
    ASSERT_EQ(freguesiaINE(10101), "Agadão");
    // The renamed parish is seen by the next call.
    sql(QStringLiteral("UPDATE FregCart SET Freguesia = 'Agadão de Cima'"));
    EXPECT_EQ(freguesiaINE(10101), "Agadão de Cima");
}

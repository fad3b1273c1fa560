/*
 * Tests LimitesAdmin, a layer that finds the stored ring containing an integer point, opens its
 * database, and draws rings into a JanelaDesenho window. Each test stores rings through the
 * fixture, opens the layer with camada or by hand, and checks retiraID. Some checks use explicit
 * cases and others compare against retiraIDReferencia, a plain SQL box query plus crossing count
 * that serves as the reference answer. Further tests cover default properties, damaged rows
 * raising DbError, the single message AbrirBD shows on failure, rows changed after opening, index
 * size through bytesIndice, and drawing with progress and cancelling.
 */
#include "LayersFixture.h"

#include "geo/LimitesAdmin.h"
#include "platform/Messages.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace vorn;
using namespace vorn::testes;
using platform::DbError;
namespace dberro = platform::dberro;

namespace {

// Keeps one layer per test. camada configures and opens it, and TearDown releases it before the
// fixture closes the file.
class LimitesAdminTest : public BaseToponimia {
protected:
    // A parish layer on the fixture's database, opened.
    LimitesAdmin& camada(const QString& tabela = QStringLiteral("geodatafreg98"),
                         const QString& id = QStringLiteral("INE"))
    {
        // Path, table and id column are set before AbrirBD, which returns 1 when it succeeds.
        limites.setBdCaminho(caminho);
        limites.setBdGeoTabela(tabela);
        limites.setBdGeoId(id);
        EXPECT_EQ(limites.AbrirBD(), 1);
        return limites;
    }
    void freguesia(int id, std::vector<Ponto> pontos)
    {
        // Stores the ring in geodatafreg98 under INE, with its box and count taken from the
        // points.
        insereAnel(QStringLiteral("geodatafreg98"), QStringLiteral("INE"), Anel{.id = id, .pontos = std::move(pontos)});
    }
    void TearDown() override
    {
        // Clearing the path has to come before the base TearDown closes the database.
        limites.setBdCaminho(QString()); // lets go of the connection
        BaseToponimia::TearDown();
    }
    LimitesAdmin limites;
};

// The lookup as a plain walk: box query in stored order, working copy of the
// points floored edge by edge, first ring that contains the point.
std::int32_t retiraIDReferencia(const QSqlDatabase& bd, const QString& tabela, const QString& colId, std::int32_t x,
                                std::int32_t y)
{
    // A row is a candidate when Xmin <= x < Xmax and Ymin < y <= Ymax; a Null side makes its
    // comparison false, so that row is skipped. Ordering by rowid makes the first containing ring
    // in stored order the answer.
    QSqlQuery q = platform::query(
        bd,
        QStringLiteral("SELECT * FROM %1 WHERE ? >= Xmin AND ? < Xmax AND ? <= Ymax AND ? > Ymin ORDER BY rowid")
            .arg(tabela),
        {x, x, y, y});
    while (q.next()) {
        const std::int32_t id = platform::campoInteiro(q, colId);
        const std::int32_t n = platform::campoInteiro(q, QStringLiteral("Nvertices"));
        const QByteArray bx = platform::campo(q, QStringLiteral("vx")).toByteArray();
        const QByteArray by = platform::campo(q, QStringLiteral("vy")).toByteArray();
        // The vectors are sized from Nvertices, so only the first n floats of each blob are read,
        // however long the blob is.
        std::vector<float> px(static_cast<std::size_t>(n)), py(static_cast<std::size_t>(n));
        std::memcpy(px.data(), bx.constData(), std::size_t(n) * 4);
        std::memcpy(py.data(), by.constData(), std::size_t(n) * 4);
        bool dentro = false;
        // Only vertex k, the start of edge k, is floored, so the last vertex is never floored, and
        // no edge from the last vertex back to the first is added.
        for (int k = 0; k + 1 < n; ++k) {
            px[std::size_t(k)] = std::floor(px[std::size_t(k)]);
            py[std::size_t(k)] = std::floor(py[std::size_t(k)]);
            const double ax = px[std::size_t(k)], ay = py[std::size_t(k)];
            const double bx2 = px[std::size_t(k) + 1], by2 = py[std::size_t(k) + 1];
            // Half-open rule: an edge counts when y is strictly above its lower end and at or
            // below its upper end. Horizontal edges never count, and a vertex shared by two edges
            // is counted once.
            if ((ay < y && by2 >= y) || (by2 < y && ay >= y)) {
                // X is where the edge meets the line at height y. Only crossings strictly west of
                // x toggle the flag, so for the square 0..10 the point (0, 5) crosses at X = 0,
                // which is not < 0, and is outside.
                const double X = (bx2 - ax) * (y - ay) / (by2 - ay) + ax;
                if (X < x) dentro = !dentro;
            }
        }
        // Returns the first ring with an odd crossing count, or 0 when no candidate holds the
        // point.
        if (dentro) return id;
    }
    return 0;
}

TEST(LimitesAdminPropriedades, ValoresIniciaisESetters)
{
    LimitesAdmin l;
    EXPECT_EQ(l.bdCaminho(), QString());
    // Defaults; the setter checked below changes only its own property.
    EXPECT_EQ(l.bdGeoTabela(), "geodata");
    EXPECT_EQ(l.bdGeoId(), "INE");
    EXPECT_EQ(l.bdGeoVerticesX(), "vx");
    EXPECT_EQ(l.bdGeoVerticesY(), "vy");
    EXPECT_EQ(l.bdGeoNumVertices(), "Nvertices");
    EXPECT_TRUE(l.visivel());
    EXPECT_EQ(l.corTraco(), 0xFF0000u);
    EXPECT_EQ(l.corArea(), 0u);
    EXPECT_EQ(l.estiloArea(), 1);
    EXPECT_EQ(l.janela(), nullptr);

    l.setBdGeoNumVertices(QStringLiteral("qualquer coisa"));
    EXPECT_EQ(l.bdGeoNumVertices(), "qualquer coisa");
    EXPECT_EQ(l.bdGeoId(), "INE");
    EXPECT_EQ(l.bdGeoTabela(), "geodata");
}

TEST_F(LimitesAdminTest, QuadradoFechadoBordasEVertices)
{
    freguesia(10101, quadrado(0, 0, 10, 10));
    auto& l = camada();
    struct Caso {
        int x, y, esperado;
        const char* porque;
    };
    // The box's half-open sides decide the candidates, and then the crossing rule decides the
    // answer, as in retiraIDReferencia.
    const Caso casos[] = {
        {5, 5, 10101, "centre"},
        {5, 10, 10101, "north edge belongs to the box; west edge crossing at 0 < 5"},
        {0, 5, 0, "west edge of the box: candidate, but no crossing strictly west"},
        {10, 5, 0, "east edge of the box: not a candidate"},
        {5, 0, 0, "south edge of the box: not a candidate"},
        {0, 10, 0, "north-west corner"},
        {0, 0, 0, "south-west vertex"},
        {9, 1, 10101, "near the south-east corner"},
        {-1, 5, 0, "west of the box"},
        {5, 11, 0, "north of the box"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(l.retiraID(c.x, c.y), c.esperado) << c.porque << " (" << c.x << ", " << c.y << ")";
}

TEST_F(LimitesAdminTest, VerticeInicialArredondadoParaBaixo)
{
    // The first edge runs from the floored start (5, 10) to (4, 0): it crosses
    // y = 9 at 4.9, west of x = 5, although the stored edge crosses at 5.35.
    insereAnel(QStringLiteral("geodatafreg98"), QStringLiteral("INE"),
               Anel{.id = 7,
                    .pontos = {{5.5f, 10}, {4, 0}, {20, 0}, {20, 10}, {5.5f, 10}},
                    .xmin = 4.0,
                    .xmax = 20.0,
                    .ymin = 0.0,
                    .ymax = 10.0});
    EXPECT_EQ(camada().retiraID(5, 9), 7);
}

TEST_F(LimitesAdminTest, UltimoVerticeNaoArredondadoNemFechado)
{
    // Open ring: no closing edge is added, so a point inside the "triangle"
    // (0,0)-(10,0)-(10,10) crosses only the stored edges.
    insereAnel(
        QStringLiteral("geodatafreg98"), QStringLiteral("INE"),
        Anel{.id = 8, .pontos = {{0, 0}, {10, 0}, {10, 10}}, .xmin = 0.0, .xmax = 12.0, .ymin = 0.0, .ymax = 12.0});
    // Only the edge (10,0)->(10,10) spans y = 5; it crosses at x = 10.
    EXPECT_EQ(camada().retiraID(8, 5), 0) << "a closing edge would put (8, 5) inside";
    // The edge's crossing X = 10 is not < 10, so there is no toggle.
    EXPECT_EQ(limites.retiraID(10, 5), 0);
    // Inside the box (Xmax 12), and the crossing at 10 is west of 11, giving one toggle.
    EXPECT_EQ(limites.retiraID(11, 5), 8);
}

TEST_F(LimitesAdminTest, AnelDeUmVerticeFicaFora)
{
    insereAnel(QStringLiteral("geodatafreg98"), QStringLiteral("INE"),
               Anel{.id = 5, .pontos = {{3, 3}}, .xmin = 0.0, .xmax = 10.0, .ymin = 0.0, .ymax = 10.0});
    // With one vertex the edge loop never runs, so the flag stays false even though the box holds
    // the point.
    EXPECT_EQ(camada().retiraID(5, 5), 0);
}

TEST_F(LimitesAdminTest, PrimeiroAnelQueContemNaOrdemGuardada)
{
    // Two boxes hold (5, 5); only the second ring contains it.
    freguesia(20202, {{0, 0}, {10, 0}, {10, 2}, {0, 2}, {0, 0}});
    insereAnel(QStringLiteral("geodatafreg98"), QStringLiteral("INE"),
               Anel{.id = 30303, .pontos = quadrado(0, 0, 10, 10)});
    // Two overlapping rings that both contain (15, 15): stored first wins,
    // although its id is the larger.
    freguesia(90909, quadrado(12, 12, 20, 20));
    freguesia(40404, quadrado(11, 11, 21, 21));
    // One parish in two rings (islands).
    freguesia(50505, quadrado(100, 100, 110, 110));
    freguesia(50505, quadrado(200, 200, 210, 210));
    auto& l = camada();
    EXPECT_EQ(l.retiraID(5, 5), 30303);
    EXPECT_EQ(l.retiraID(15, 15), 90909);
    // 90909's box starts at x = 12, so it is no candidate; 40404's west edge crosses at 11, which
    // is not < 11.
    EXPECT_EQ(l.retiraID(11, 15), 0);
    EXPECT_EQ(l.retiraID(12, 15), 40404) << "on the west edge of the first ring: not in it, so the next one";
    EXPECT_EQ(l.retiraID(13, 15), 90909);
    // The same id on two separate rings is found from either ring.
    EXPECT_EQ(l.retiraID(105, 105), 50505);
    EXPECT_EQ(l.retiraID(205, 205), 50505);
    EXPECT_EQ(l.retiraID(150, 150), 0);
}

// Boxes with a Null or an empty side never make a candidate, as in the
// plain walk.
TEST_F(LimitesAdminTest, CaixasNulasOuVazias)
{
    const auto anel = [&](int id, std::vector<Ponto> p, QVariant x0, QVariant x1, QVariant y0, QVariant y1) {
        insereAnel(QStringLiteral("geodatafreg98"), QStringLiteral("INE"),
                   Anel{.id = id, .pontos = std::move(p), .xmin = x0, .xmax = x1, .ymin = y0, .ymax = y1});
    };
    // A Null Xmin makes the SQL comparison false, so this row is never a candidate.
    anel(4, quadrado(200, 0, 210, 10), QVariant(QMetaType(QMetaType::Double)), 210.0, 0.0, 10.0); // Null
    anel(2, quadrado(0, 0, 10, 10), 0.0, 10.0, 0.0, 10.0); // the only bounded box
    // Xmin == Xmax makes x >= 300 and x < 300 impossible together.
    anel(5, quadrado(300, 0, 310, 10), 300.0, 300.0, 0.0, 10.0);
    anel(7, quadrado(400, 0, 410, 10), 400.0, 410.0, QVariant(QMetaType(QMetaType::Double)), 10.0);
    auto& l = camada();
    struct Caso {
        int x, y, esperado;
    };
    const Caso casos[] = {
        {9, 9, 2}, {5, 5, 2}, {205, 5, 0}, {305, 5, 0}, {405, 5, 0}, {50, 50, 0}, {-5, -5, 0},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(l.retiraID(c.x, c.y), c.esperado) << "(" << c.x << ", " << c.y << ")";
        // The reference walk must agree case by case, showing the layer keeps the same box rules.
        EXPECT_EQ(retiraIDReferencia(bd, QStringLiteral("geodatafreg98"), QStringLiteral("INE"), c.x, c.y), c.esperado)
            << "walk (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(LimitesAdminTest, BuracoDesenhadoNoProprioAnel)
{
    // A square with a square hole, drawn as one ring through a cut.
    freguesia(61,
              {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}, {10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}, {0, 0}});
    auto& l = camada();
    // At y = 15 only the outer west edge (X = 0) lies west of 5, giving one crossing.
    EXPECT_EQ(l.retiraID(5, 15), 61);
    // The outer west edge at 0 and the hole's west edge at 10 give two crossings, so the point is
    // in the hole.
    EXPECT_EQ(l.retiraID(15, 15), 0);
    EXPECT_EQ(l.retiraID(25, 25), 61);
}

// A damaged row fails the lookups that reach it, naming its table and id; the
// rows stored before it still answer. A damaged box can rule no point out,
// so it is reached wherever no earlier ring holds the point.
TEST_F(LimitesAdminTest, LinhasDefeituosasSoFalhamQuandoAlcancadas)
{
    const std::vector<Ponto> q = quadrado(0, 0, 10, 10);
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr double infD = std::numeric_limits<double>::infinity();
    const std::vector<Ponto> comVertice = [&] {
        auto p = q;
        // Replaces the x of the third vertex, (10, 10), with NaN.
        p[2] = {nan, 10};
        return p;
    }();
    struct Caso {
        const char* nome;
        Anel anel;
        int numero;
        bool emTodoOLado;
        const char* nomeia;
    };
    std::vector<Caso> casos = {
        {"vx shorter than Nvertices x 4", Anel{.id = 1, .pontos = q, .nvertices = 5, .vx = floatsLE({0, 10, 10, 0})},
         dberro::ErroGeral, false, nullptr},
        {"vy Null", Anel{.id = 1, .pontos = q, .vy = QVariant(QMetaType(QMetaType::QByteArray))}, dberro::ErroGeral,
         false, nullptr},
        {"ring over the vertex limit", Anel{.id = 1, .pontos = q, .nvertices = 40000}, dberro::ErroGeral, false,
         nullptr},
        {"Null id", Anel{.id = QVariant(), .pontos = q}, dberro::UsoInvalidoNull, false, nullptr},
        {"Null Nvertices", Anel{.id = 1, .pontos = q, .nvertices = QVariant(QMetaType(QMetaType::Int))},
         dberro::UsoInvalidoNull, false, nullptr},
        {"a NaN vertex", Anel{.id = 4242, .pontos = comVertice, .xmin = 0.0, .xmax = 10.0, .ymin = 0.0, .ymax = 10.0},
         dberro::ErroGeral, false, "4242"},
        {"an infinite vertex",
         Anel{.id = 4242,
              .pontos = q,
              .xmin = 0.0,
              .xmax = 10.0,
              .ymin = 0.0,
              .ymax = 10.0,
              .vy = floatsLE({0, 0, 10, -inf, 0})},
         dberro::ErroGeral, false, "4242"},
        {"an infinite box side", Anel{.id = 4242, .pontos = q, .xmax = infD}, dberro::ErroGeral, true, "4242"},
        {"a box unbounded every way",
         Anel{.id = 4242, .pontos = q, .xmin = -infD, .xmax = infD, .ymin = -infD, .ymax = infD}, dberro::ErroGeral,
         true, "4242"},
        {"a box side beyond the float range", Anel{.id = 4242, .pontos = q, .ymax = 1e39}, dberro::ErroGeral, true,
         "4242"},
        {"a box side that reads NaN", Anel{.id = 4242, .pontos = q, .xmin = QStringLiteral("NaN")}, dberro::ErroGeral,
         true, "4242"},
        {"a box side that is no number", Anel{.id = 4242, .pontos = q, .ymin = QStringLiteral("abc")},
         dberro::ErroGeral, true, "4242"},
    };
    for (Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql(QStringLiteral("DELETE FROM geodatafreg98"));
        // 777 is stored before the faulty row and 888 after it, so (5, 5), inside 888's square,
        // reaches the faulty row first, while (25, 5) is answered by 777.
        freguesia(777, quadrado(20, 0, 30, 10));
        insereAnel(QStringLiteral("geodatafreg98"), QStringLiteral("INE"), c.anel);
        freguesia(888, quadrado(0, 0, 10, 10));
        // A new layer per case opens on the rows as they are now; the id column keeps its default,
        // INE.
        LimitesAdmin l;
        l.setBdCaminho(caminho);
        l.setBdGeoTabela(QStringLiteral("geodatafreg98"));
        ASSERT_EQ(l.AbrirBD(), 1);
        // Expects a DbError with the case's number and a description; when nomeia is set, the
        // description must name the table and the row's id.
        const auto falha = [&](int x, int y) {
            try {
                l.retiraID(x, y);
                ADD_FAILURE() << "no error for a faulty candidate at (" << x << ", " << y << ")";
            } catch (const DbError& e) {
                EXPECT_EQ(e.numero, c.numero);
                EXPECT_FALSE(e.descricao.isEmpty());
                if (c.nomeia) {
                    EXPECT_TRUE(e.descricao.contains(QStringLiteral("geodatafreg98"))) << e.descricao.toStdString();
                    EXPECT_TRUE(e.descricao.contains(QString::fromLatin1(c.nomeia))) << e.descricao.toStdString();
                }
            }
        };
        falha(5, 5);
        // The other rings still answer; the faulty one is reached only where
        // its box may hold the point.
        EXPECT_EQ(l.retiraID(25, 5), 777);
        // (50, 50) lies outside every sound box, so it reaches the faulty row only when the damage
        // is in the box itself.
        if (c.emTodoOLado)
            falha(50, 50);
        else
            EXPECT_EQ(l.retiraID(50, 50), 0);
    }
}

TEST_F(LimitesAdminTest, CampoMaisLongoLidoSoAteNvertices)
{
    // Two extra vertices past the count would close a different shape.
    std::vector<float> xs{0, 10, 10, 0, 0, 500, 600}, ys{0, 0, 10, 10, 0, 500, 600};
    insereAnel(QStringLiteral("geodatafreg98"), QStringLiteral("INE"),
               Anel{.id = 3,
                    .xmin = 0.0,
                    .xmax = 10.0,
                    .ymin = 0.0,
                    .ymax = 10.0,
                    .nvertices = 5,
                    .vx = floatsLE(xs),
                    .vy = floatsLE(ys)});
    // Nvertices 5 limits the read to the closed square, so (5, 5) is inside and the two extra
    // vertices are ignored.
    EXPECT_EQ(camada().retiraID(5, 5), 3);
}

TEST_F(LimitesAdminTest, TabelaOuColunaEmFalta)
{
    {
        LimitesAdmin l;
        l.setBdCaminho(caminho);
        l.setBdGeoTabela(QStringLiteral("naoexiste"));
        // AbrirBD only connects, so a missing table shows up at the lookup, whose query fails.
        EXPECT_EQ(l.AbrirBD(), 1) << "only the connection is opened";
        EXPECT_THROW(l.retiraID(1, 1), DbError);
    }
    {
        // An id column that does not exist fails only when a row is reached.
        freguesia(1, quadrado(0, 0, 10, 10));
        LimitesAdmin l;
        l.setBdCaminho(caminho);
        l.setBdGeoTabela(QStringLiteral("geodatafreg98"));
        l.setBdGeoId(QStringLiteral("Codigo"));
        ASSERT_EQ(l.AbrirBD(), 1);
        // No box holds (50, 50), so no row is read and the missing column is never needed.
        EXPECT_EQ(l.retiraID(50, 50), 0);
        try {
            l.retiraID(5, 5);
            ADD_FAILURE();
        } catch (const DbError& e) {
            EXPECT_EQ(e.numero, platform::dberro::ItemNaoEncontrado);
            EXPECT_TRUE(e.descricao.contains(QStringLiteral("Codigo")));
        }
    }
}

TEST_F(LimitesAdminTest, AbrirBDFalhaComUmaMensagem)
{
    // 4096 bytes of 'x' make a file that exists but is no database; the folder bd serves as a path
    // that is a directory.
    QFile texto(dir.filePath(QStringLiteral("texto.sqlite")));
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    texto.write(QByteArray(4096, 'x'));
    texto.close();
    QDir(dir.path()).mkdir(QStringLiteral("bd"));
    struct Caso {
        QString caminho;
        int numero;
        const char* porque;
    };
    const Caso casos[] = {
        {dir.filePath(QStringLiteral("bd/naoexiste.mdb")), platform::dberro::FicheiroNaoEncontrado, "no such file"},
        {QString(), platform::dberro::FicheiroNaoEncontrado, "no path (no setting for it)"},
        {dir.filePath(QStringLiteral("bd")), platform::dberro::FicheiroNaoEncontrado,
         "the folder itself (a Null setting)"},
        {texto.fileName(), platform::dberro::FormatoNaoReconhecido, "not a database"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.porque);
        platform::ScopedRecordingMessages msgs;
        LimitesAdmin l;
        l.setBdCaminho(c.caminho);
        l.setBdGeoTabela(QStringLiteral("geodatafreg98"));
        EXPECT_EQ(l.AbrirBD(), 0);
        // Exactly one message per failed AbrirBD.
        ASSERT_EQ(msgs->entries.size(), 1u);
        // Description immediately followed by the number, in a box with no icon.
        const QString texto = msgs->entries[0].text;
        const QString numero = QString::number(c.numero);
        // The text must end in the error number, and the part before it must be non-empty with no
        // trailing space or hyphen.
        ASSERT_TRUE(texto.endsWith(numero)) << texto.toStdString();
        const QString descricao = texto.chopped(numero.size());
        EXPECT_FALSE(descricao.isEmpty());
        EXPECT_FALSE(descricao.endsWith(u' ') || descricao.endsWith(u'-')) << texto.toStdString();
        EXPECT_EQ(msgs->entries[0].kind, platform::MsgKind::Plain);
        EXPECT_FALSE(l.ligacao().isOpen());
        // The lookup works without AbrirBD and reports the same failure itself.
        EXPECT_THROW(l.retiraID(1, 1), DbError);
        EXPECT_EQ(msgs->entries.size(), 1u);
    }
}

TEST_F(LimitesAdminTest, AneisAlteradosDepoisDeAbrirSaoVistos)
{
    freguesia(1, quadrado(0, 0, 10, 10));
    auto& l = camada();
    ASSERT_EQ(l.retiraID(25, 5), 0);
    freguesia(2, quadrado(20, 0, 30, 10));
    // A ring inserted after AbrirBD must be found by the next lookup.
    EXPECT_EQ(l.retiraID(25, 5), 2);
    sql(QStringLiteral("DELETE FROM geodatafreg98 WHERE INE = 1"));
    // A deleted ring must no longer answer.
    EXPECT_EQ(l.retiraID(5, 5), 0);
}

// Without AbrirBD, or once the layer's connection has been closed and the
// file opened again, the lookup still answers from the file as it is now.
TEST_F(LimitesAdminTest, AneisAlteradosSemALigacaoDaCamada)
{
    // Runs once without AbrirBD and once with it.
    for (const bool abrir : {false, true}) {
        SCOPED_TRACE(abrir ? "connection closed and reopened" : "without AbrirBD");
        sql(QStringLiteral("DELETE FROM geodatafreg98"));
        freguesia(42, quadrado(0, 0, 10, 10));
        LimitesAdmin l;
        l.setBdCaminho(caminho);
        l.setBdGeoTabela(QStringLiteral("geodatafreg98"));
        if (abrir) {
            ASSERT_EQ(l.AbrirBD(), 1);
        }
        ASSERT_EQ(l.retiraID(5, 5), 42);
        if (abrir) {
            // Closes the fixture's connection and opens a new one, so the writes below go through
            // the new handle.
            platform::closeDatabase(caminho);
            bd = platform::openDatabase(caminho);
        }
        // Renumbers the stored ring, so the same point must now answer 43.
        sql(QStringLiteral("UPDATE geodatafreg98 SET INE = 43"));
        freguesia(44, quadrado(20, 0, 30, 10));
        EXPECT_EQ(l.retiraID(5, 5), 43);
        EXPECT_EQ(l.retiraID(25, 5), 44);
    }
}

// Random overlapping rings, integer and fractional vertices, small and large
// (banded) rings: the index answers exactly what the plain walk answers.
TEST_F(LimitesAdminTest, IndiceIgualAoPercursoSimples)
{
    // A fixed seed makes the sample the same on every run.
    std::mt19937 gen(20261214);
    std::uniform_real_distribution<double> centro(0, 20000), raio(50, 3000), ruido(0.6, 1.0);
    std::uniform_int_distribution<int> vertices(3, 300), inteiro(0, 1);
    {
        // One transaction around the 300 inserts.
        platform::Transaction tx(bd);
        for (int i = 0; i < 300; ++i) {
            const double cx = centro(gen), cy = centro(gen), r = raio(gen);
            const int n = vertices(gen);
            const bool inteiros = inteiro(gen) == 1;
            std::vector<Ponto> p;
            for (int k = 0; k < n; ++k) {
                // Vertices go round the centre at evenly spaced angles, with the radius scaled by
                // 0.6 to 1.0, so rings are star-shaped and may overlap.
                const double a = 2 * M_PI * k / n, rr = r * ruido(gen);
                double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
                if (inteiros) {
                    x = std::round(x);
                    y = std::round(y);
                }
                p.emplace_back(float(x), float(y));
            }
            // Repeats the first vertex to close the ring.
            p.push_back(p.front());
            freguesia(1000 + i, p);
        }
        tx.commit();
    }
    auto& l = camada();
    std::uniform_int_distribution<int> coord(-500, 20500);
    int dentro = 0;
    std::vector<std::pair<int, int>> pontos;
    for (int i = 0; i < 3000; ++i) pontos.emplace_back(coord(gen), coord(gen));
    // Points on stored vertices and box edges are where the rules bite.
    QSqlQuery q = platform::query(bd, QStringLiteral("SELECT vx, vy, Xmin, Ymax FROM geodatafreg98"));
    while (q.next()) {
        const QByteArray bx = q.value(0).toByteArray(), by = q.value(1).toByteArray();
        float x, y;
        std::memcpy(&x, bx.constData(), 4);
        std::memcpy(&y, by.constData(), 4);
        pontos.emplace_back(int(std::floor(x)), int(std::floor(y)));
        pontos.emplace_back(int(std::ceil(x)), int(std::ceil(y)));
        pontos.emplace_back(int(q.value(2).toDouble()), int(q.value(3).toDouble()));
    }
    for (const auto& [x, y] : pontos) {
        const std::int32_t esperado =
            retiraIDReferencia(bd, QStringLiteral("geodatafreg98"), QStringLiteral("INE"), x, y);
        ASSERT_EQ(l.retiraID(x, y), esperado) << "(" << x << ", " << y << ")";
        dentro += esperado != 0;
    }
    // Guards against a sample that misses nearly every ring and so proves little.
    EXPECT_GT(dentro, 300) << "the sample should hit many rings";
}

// The index grows with the vertices, however the rings are shaped: a ring
// of long zig-zag edges, or many rings whose boxes all cover the whole layer,
// cost a bounded number of bytes per vertex and per ring. The answers stay
// those of the plain walk.
TEST_F(LimitesAdminTest, IndiceCresceComOsVertices)
{
    struct Caso {
        const char* nome;
        std::function<void()> enche;
        int aneis;
        int vertices;
    };
    const Caso casos[] = {
        {"one zig-zag ring of 32768 vertices",
         [&] {
             std::vector<Ponto> p;
             // MAX_VERTICES - 1 points, stepping 0.5 in x and alternating between y 0 and 20000,
             // plus the closing point make MAX_VERTICES vertices.
             for (int k = 0; k + 1 < LimitesAdmin::MAX_VERTICES; ++k)
                 p.emplace_back(float(k) * 0.5f, k % 2 == 0 ? 0.0f : 20000.0f);
             p.push_back(p.front());
             freguesia(1, p);
         },
         1, LimitesAdmin::MAX_VERTICES},
        {"3000 small rings whose boxes each cover the whole layer",
         [&] {
             platform::Transaction tx(bd);
             for (int i = 0; i < 3000; ++i) {
                 // 50-unit squares in 60 columns spaced 100 apart, but each box is given as the
                 // whole 6000 by 5000 layer.
                 const float x = float(i % 60) * 100, y = float(i / 60) * 100;
                 insereAnel(QStringLiteral("geodatafreg98"), QStringLiteral("INE"),
                            Anel{.id = 10 + i,
                                 .pontos = quadrado(x, y, x + 50, y + 50),
                                 .xmin = 0.0,
                                 .xmax = 6000.0,
                                 .ymin = 0.0,
                                 .ymax = 5000.0});
             }
             tx.commit();
         },
         3000, 5 * 3000},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql(QStringLiteral("DELETE FROM geodatafreg98"));
        c.enche();
        LimitesAdmin l;
        l.setBdCaminho(caminho);
        l.setBdGeoTabela(QStringLiteral("geodatafreg98"));
        ASSERT_EQ(l.AbrirBD(), 1);
        // 64 bytes per vertex plus 512 per ring; the second case allows 64 x 15000 + 512 x 3000 =
        // 2496000 bytes.
        const std::size_t limite = 64 * std::size_t(c.vertices) + 512 * std::size_t(c.aneis);
        EXPECT_LE(l.bytesIndice(), limite);
        std::mt19937 gen(7);
        std::uniform_int_distribution<int> coord(-100, 20100);
        for (int i = 0; i < 50; ++i) {
            // The remainder keeps x below 16400, around the zig-zag's x span of 0 to 16383;
            // negative draws stay negative.
            const int x = coord(gen) % 16400, y = coord(gen);
            ASSERT_EQ(l.retiraID(x, y),
                      retiraIDReferencia(bd, QStringLiteral("geodatafreg98"), QStringLiteral("INE"), x, y))
                << "(" << x << ", " << y << ")";
        }
        EXPECT_LE(l.bytesIndice(), limite); // the bands worked out by the lookups too
    }
}

// ---- drawing ----

class DesenhoTest : public LimitesAdminTest {
protected:
    void SetUp() override
    {
        LimitesAdminTest::SetUp();
        // A 500 by 500 white image. The scale maps world 0..1000 onto it with y flipped: px = x /
        // 2 and py = (1000 - y) / 2.
        janela.imagem = QImage(500, 500, QImage::Format_RGB32);
        janela.imagem.fill(Qt::white);
        janela.scaleLeft = 0;
        janela.scaleWidth = 1000;
        janela.scaleTop = 1000;
        janela.scaleHeight = -1000;
        // Drawing settings that are not the layer's own, so the tests can check that they are
        // restored.
        janela.drawWidth = 3;
        janela.foreColor = 0x123456;
        janela.fillStyle = 5;
    }
    JanelaDesenho janela;
};

TEST_F(DesenhoTest, MundoParaJanelaEPreenchimento)
{
    freguesia(1, quadrado(240, 240, 260, 260));
    auto& l = camada();
    l.setJanela(&janela);
    l.setCorArea(0x0000FF); // red as 0x00BBGGRR
    l.setEstiloArea(0);
    EXPECT_EQ(l.desenhaAreaId(1), 1);
    // x = 250 -> px 125; y = 250 -> py 375.
    EXPECT_EQ(janela.imagem.pixelColor(125, 375), QColor(255, 0, 0));
    EXPECT_EQ(janela.imagem.pixelColor(125, 125), QColor(Qt::white));
    // Drawing settings put back.
    EXPECT_EQ(janela.drawWidth, 3);
    EXPECT_EQ(janela.foreColor, 0x123456u);
    EXPECT_EQ(janela.fillStyle, 5);
    // No ring has id 2, so nothing is drawn.
    EXPECT_EQ(l.desenhaAreaId(2), 0);
}

TEST_F(DesenhoTest, DesenhaTudoProgressoECancelamento)
{
    freguesia(1, quadrado(100, 100, 600, 600));
    freguesia(2, quadrado(200, 200, 700, 700));
    freguesia(3, quadrado(300, 300, 800, 800));
    // This ring is outside the window, so only three rings are drawn.
    freguesia(4, quadrado(5000, 5000, 5100, 5100)); // outside the window
    auto& l = camada();
    l.setJanela(&janela);
    std::vector<float> eventos;
    int cancelarNo = 0;
    // The slot records each percentage and sets the cancel flag on the cancelarNo-th event; with
    // 0, the count is never equal, so nothing is cancelled.
    QObject::connect(&l, &LimitesAdmin::percentagemDesenhada, [&](float p, bool& cancelar) {
        eventos.push_back(p);
        if (int(eventos.size()) == cancelarNo) cancelar = true;
    });
    EXPECT_EQ(l.desenhaTudo(), 3);
    ASSERT_EQ(eventos.size(), 4u);
    EXPECT_FLOAT_EQ(eventos[0], 0.0f);
    EXPECT_LT(eventos[0], eventos[1]);
    EXPECT_LT(eventos[1], eventos[2]);
    EXPECT_FLOAT_EQ(eventos[3], 100.0f);
    EXPECT_EQ(janela.drawWidth, 3);

    // West edge of the third square (x 300 -> px 150, y 750 -> py 125) is
    // on no other outline.
    EXPECT_NE(janela.imagem.pixelColor(150, 125), QColor(Qt::white));
    // Pixel (50, 400) is world (100, 200), on the first square's west edge.
    EXPECT_NE(janela.imagem.pixelColor(50, 400), QColor(Qt::white)) << "first square's west edge";
    janela.imagem.fill(Qt::white);
    eventos.clear();
    // Cancelling on the second event leaves the first square painted and the third square not.
    cancelarNo = 2;
    EXPECT_EQ(l.desenhaTudo(), 0);
    EXPECT_EQ(eventos.size(), 2u);
    EXPECT_NE(janela.imagem.pixelColor(50, 400), QColor(Qt::white));
    EXPECT_EQ(janela.imagem.pixelColor(150, 125), QColor(Qt::white)) << "the third square is not painted";
    EXPECT_EQ(janela.drawWidth, 1) << "a cancelled drawing leaves its own settings";

    eventos.clear();
    l.setVisivel(false);
    // An invisible layer draws nothing and sends no progress.
    EXPECT_EQ(l.desenhaTudo(), 0);
    EXPECT_TRUE(eventos.empty());
}

TEST_F(DesenhoTest, DesenhaWhereComCondicaoEValores)
{
    freguesia(1, quadrado(100, 100, 200, 200));
    freguesia(2, quadrado(300, 300, 400, 400));
    // Covers the whole window, yet none of its corners is inside it, so the counts below leave it
    // out.
    freguesia(3, quadrado(-5000, -5000, 5000, 5000)); // no corner inside
    auto& l = camada();
    l.setJanela(&janela);
    // The bound value 1 leaves rings 2 and 3, and only ring 2 is drawn.
    EXPECT_EQ(l.desenhaWhere(QStringLiteral("INE > ?"), {1}), 1);
    EXPECT_EQ(l.desenhaWhere(QStringLiteral("1=1")), 2);
    // A condition cannot widen the window's selection.
    EXPECT_EQ(l.desenhaWhere(QStringLiteral("0=1 OR 1=1")), 2);
    // A second statement makes the call throw; the lookup after it shows ring 3 is still stored.
    EXPECT_THROW(l.desenhaWhere(QStringLiteral("1=1; DELETE FROM geodatafreg98")), DbError);
    EXPECT_EQ(l.retiraID(0, 0), 3);
}

TEST_F(DesenhoTest, CamposDesiguaisETestaVertices)
{
    freguesia(1, quadrado(100, 100, 200, 200));
    auto& l = camada();
    EXPECT_EQ(l.testaVertices(), "OK");

    std::vector<float> dez(10, 150.0f), nove(9, 150.0f);
    insereAnel(QStringLiteral("geodatafreg98"), QStringLiteral("INE"),
               Anel{.id = 7,
                    .xmin = 100.0,
                    .xmax = 200.0,
                    .ymin = 100.0,
                    .ymax = 200.0,
                    .nvertices = 10,
                    .vx = floatsLE(dez),
                    .vy = floatsLE(nove)});
    // The report lists the row whose vx and vy byte lengths differ: 10 floats give 40 bytes and 9
    // give 36.
    EXPECT_EQ(l.testaVertices(), "id=7 ;nVert=10 ;Xbytes=40 ; Ybytes=36\r\n");
    l.setJanela(&janela);
    // The uneven row cannot be drawn, and drawing everything also returns 0.
    EXPECT_EQ(l.desenhaAreaId(7), 0);
    EXPECT_EQ(l.desenhaTudo(), 0);
}

TEST_F(DesenhoTest, SemJanelaFalha)
{
    freguesia(1, quadrado(100, 100, 200, 200));
    auto& l = camada();
    // With no window set, both drawing calls throw DbError.
    EXPECT_THROW(l.desenhaAreaId(1), DbError);
    EXPECT_THROW(l.desenhaTudo(), DbError);
}

} // namespace

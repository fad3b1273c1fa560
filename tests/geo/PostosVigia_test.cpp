/*
 * Tests how a watch post's position is validated and how posts are read from a temporary SQLite
 * table. A table of cases checks that posicao() and faltaPosicao() agree for each stored x and y.
 * The TabelaPostos fixture gives each test a fresh database file holding the toponymy tables. Its
 * tests cover lookup by code, listing, a table with fewer columns, and opening the table only on
 * the first read.
 */
#include "geo/PostosVigia.h"

#include "platform/Database.h"
#include "platform/Schema.h"
#include "support/ImprimeQt.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace vorn::CodigoPV;
using vorn::platform::DbError;

namespace {

// The one rule for a post's position, field by field.
TEST(PostoVigia, APositionIsTwoFiniteNumbersWithinRange)
{
    const QVariant nulo;
    const double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        const char* nome;
        QVariant xx, yy;
        std::optional<Posicao> posicao;
        const char* falta; // faltaPosicao()'s text; empty for none
    };
    // Null is reported before a text that is not a number, and x is checked before y.
    // POSICAO_MAXIMA itself is accepted, while POSICAO_MAXIMA + 1, 1e300 and infinity give error
    // 6.
    const Caso casos[] = {
        {"numbers", 240000, 190000.5, Posicao{240000, 190000.5}, ""},
        {"a text that reads as a number", QStringLiteral("240000"), 190000, Posicao{240000, 190000}, ""},
        {"halves are kept as stored", 2.5, -2.5, Posicao{2.5, -2.5}, ""},
        {"at the edge of the range", POSICAO_MAXIMA, -POSICAO_MAXIMA, Posicao{POSICAO_MAXIMA, -POSICAO_MAXIMA}, ""},
        {"Null x", nulo, 190000, std::nullopt, "94 - Utilização inválida de Null (coluna 'xx')."},
        {"Null y", 240000, nulo, std::nullopt, "94 - Utilização inválida de Null (coluna 'yy')."},
        {"x before y", nulo, QStringLiteral("abc"), std::nullopt, "94 - Utilização inválida de Null (coluna 'xx')."},
        {"a text", 240000, QStringLiteral("abc"), std::nullopt, "13 - Tipo incompatível (coluna 'yy')."},
        {"beyond the range", 1e300, 190000, std::nullopt, "6 - Capacidade excedida (coluna 'xx')."},
        {"just beyond it", 240000, POSICAO_MAXIMA + 1, std::nullopt, "6 - Capacidade excedida (coluna 'yy')."},
        {"infinite", -inf, 190000, std::nullopt, "6 - Capacidade excedida (coluna 'xx')."},
    };
    for (const Caso& c : casos) {
        // Only xx and yy vary here; the other fields stay empty because the position rule does not
        // read them.
        const PostoVigia p{QStringLiteral("PV1"), c.xx, c.yy, QString(), {}, false};
        const std::optional<Posicao> posicao = p.posicao();
        // ASSERT ends the test on a mismatch, so both optionals are known to be engaged before
        // they are dereferenced below.
        ASSERT_EQ(posicao.has_value(), c.posicao.has_value()) << c.nome;
        if (posicao) {
            EXPECT_EQ(posicao->x, c.posicao->x) << c.nome;
            EXPECT_EQ(posicao->y, c.posicao->y) << c.nome;
        }
        const std::optional<DbError> falta = p.faltaPosicao();
        // No failure is turned into an empty QString, so it compares equal to the "" used in the
        // cases.
        EXPECT_EQ(falta ? falta->texto() : QString(), QString::fromUtf8(c.falta)) << c.nome;
    }
}

class TabelaPostos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A new file in a new temporary directory, so no rows carry over from another test.
        db = vorn::platform::createDatabase(dir.filePath("topo.sqlite"));
        vorn::platform::criaTabelasToponimia(db);
    }
    void TearDown() override
    {
        // The handle is dropped first, so no copy of the connection is still held when every
        // connection is closed.
        db = QSqlDatabase();
        vorn::platform::closeAllDatabases();
    }
    void posto(const QVariant& indicativo, const QVariant& designacao, const QVariant& xx, const QVariant& yy)
    {
        // The values go in as QVariant so a test can store Null, text or out-of-range numbers in
        // the position columns.
        vorn::platform::exec(db, "INSERT INTO postos_vigia (indicativo, designacao, xx, yy) VALUES (?, ?, ?, ?)",
                             {indicativo, designacao, xx, yy});
    }

    QTemporaryDir dir;
    QSqlDatabase db;
};

// A post looked up by its code: a position field without a number fails as
// reading it does; a number out of range comes back without a position.
TEST_F(TabelaPostos, TheLookupFailsOnlyForAFieldWithoutANumber)
{
    posto("PV1", "Monte Alto", 240000, 190000);
    // This duplicate code is stored second, and the lookup below still yields "Monte Alto".
    posto("PV1", "Repetido", 1, 1);
    posto("PV2", "Sem X", QVariant(), 215000);
    posto("PV3", "Texto", 240000, "norte");
    posto("PV4", "Longe", 1e12, 190000);
    PostosVigiaBD postos(db);

    // The lower-case "pv1" finds "PV1".
    const auto pv1 = postos.procura("pv1");
    ASSERT_TRUE(pv1);
    EXPECT_EQ(pv1->designacao, "Monte Alto");
    EXPECT_TRUE(pv1->posicao());
    EXPECT_FALSE(postos.procura("PV9"));
    // Reading such a post throws a DbError whose numero matches faltaPosicao's for that field: 94
    // for Null x, 13 for the text y.
    for (const auto& [codigo, numero] : {std::pair{"PV2", 94}, std::pair{"PV3", 13}}) {
        try {
            postos.procura(codigo);
            ADD_FAILURE() << codigo << ": no failure";
        } catch (const DbError& e) {
            EXPECT_EQ(e.numero, numero) << codigo;
        }
    }
    // 1e12 has a number but is out of range, so the post comes back without a position instead of
    // throwing.
    const auto pv4 = postos.procura("PV4");
    ASSERT_TRUE(pv4);
    EXPECT_FALSE(pv4->posicao());
    EXPECT_EQ(pv4->faltaPosicao()->numero, vorn::platform::dberro::CapacidadeExcedida);
}

// Every post in stored order, those without a position too; their codes; a
// post by its id, with its rowid.
TEST_F(TabelaPostos, ListsNeverFailForAPost)
{
    posto("PV1", "Monte Alto", 240000, 190000);
    posto(QVariant(), "Sem código", QVariant(), "abc");
    posto("PV3", QVariant(), 1e12, 190000);
    PostosVigiaBD postos(db);

    // Listing does not throw for the Null code, the text y or the 1e12 x.
    const std::vector<PostoVigia> todos = postos.todos();
    ASSERT_EQ(todos.size(), 3u);
    EXPECT_EQ(todos[0].indicativo, "PV1");
    EXPECT_TRUE(todos[0].posicao());
    EXPECT_TRUE(todos[1].indicativo.isNull());
    EXPECT_FALSE(todos[1].posicao());
    EXPECT_EQ(todos[2].designacao, "");
    EXPECT_FALSE(todos[2].posicao());
    // The Null code is listed as an empty entry, keeping one entry per row in stored order.
    EXPECT_EQ(postos.indicativos(), (QStringList{"PV1", "", "PV3"}));

    // porId returns a pair whose second member is the post; the unknown id 999 yields nothing.
    const auto segundo = postos.porId(todos[1].id);
    ASSERT_TRUE(segundo);
    EXPECT_EQ(segundo->second.designacao, "Sem código");
    EXPECT_FALSE(postos.porId(999));
}

// A table of fewer columns: the code and the position are needed, the name
// and the id read empty.
TEST_F(TabelaPostos, AMissingColumnIsToldAsReadingItIs)
{
    vorn::platform::exec(db, "DROP TABLE postos_vigia");
    vorn::platform::exec(db, "CREATE TABLE postos_vigia (indicativo TEXT, xx REAL)");
    vorn::platform::exec(db, "INSERT INTO postos_vigia VALUES ('PV1', 1)");
    PostosVigiaBD postos(db);
    // Listing codes needs only the indicativo column, so it succeeds while yy is absent.
    EXPECT_EQ(postos.indicativos(), QStringList{"PV1"});
    try {
        postos.todos();
        ADD_FAILURE() << "no failure";
    } catch (const DbError& e) {
        EXPECT_EQ(e.numero, vorn::platform::dberro::ItemNaoEncontrado);
        EXPECT_TRUE(e.descricao.contains("coluna 'yy' da tabela 'postos_vigia'")) << e.descricao.toStdString();
    }
    // The same object, built before yy existed, finds it now.
    vorn::platform::exec(db, "ALTER TABLE postos_vigia ADD COLUMN yy REAL");
    vorn::platform::exec(db, "UPDATE postos_vigia SET yy = 2");
    const auto pv1 = postos.procura("PV1");
    ASSERT_TRUE(pv1);
    // Without a designacao or id column these read as an empty name and an invalid id.
    EXPECT_EQ(pv1->designacao, "");
    EXPECT_FALSE(pv1->id.isValid());
}

// The table is read only when a post is first looked up.
TEST_F(TabelaPostos, OpenedAtTheFirstRead)
{
    posto("PV1", "Monte Alto", 240000, 190000);
    int aberturas = 0;
    // The function is counted to show when the database is actually fetched.
    PostosVigiaBD postos([&] {
        ++aberturas;
        return db;
    });
    EXPECT_EQ(aberturas, 0);
    EXPECT_TRUE(postos.procura("PV1"));
    EXPECT_TRUE(postos.procura("PV1"));
    // Two lookups, one opening: the fetched database is kept after the first read.
    EXPECT_EQ(aberturas, 1);
}

} // namespace

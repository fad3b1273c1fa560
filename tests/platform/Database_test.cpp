#include "platform/Database.h"
#include "platform/Schema.h"

#include "DbErrorOf.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace vorn::platform;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { closeAllDatabases(); }
    QString path(const QString& name) const { return dir.filePath(name); }

    QSqlDatabase textTable(const QStringList& values)
    {
        QSqlDatabase db = createDatabase(path("t.sqlite"));
        exec(db, "CREATE TABLE t (nome TEXT COLLATE NOCASE)");
        for (const QString& v : values)
            exec(db, "INSERT INTO t (nome) VALUES (?)", {v});
        return db;
    }

    TempHome dir;
};

} // namespace

TEST_F(DatabaseTest, TextComparesWithoutCaseButWithAccents)
{
    QSqlDatabase db = textTable({"Évora", "São Brás de Alportel", "Faro", "MÉRTOLA"});
    struct Case { const char* sql; const char* arg; int count; };
    const Case cases[] = {
        {"nome = ?", "évora", 1},
        {"nome = ?", "ÉVORA", 1},
        {"nome = ?", "evora", 0},
        {"nome = ?", "são brás de alportel", 1},
        {"nome = ?", "mértola", 1},
        {"nome LIKE ?", "%vora", 1},
        {"nome LIKE ?", "é%", 1},
        {"nome LIKE ?", "e%", 0},
        {"nome LIKE ?", "_VORA", 1},
        {"nome LIKE ?", "%BRÁS%", 1},
        {"nome LIKE ?", "%bras%", 0},
        {"nome LIKE ?", "faro", 1},
        {"nome LIKE ?", "far", 0},
        {"nome IN (SELECT ?)", "FARO", 1},
    };
    for (const Case& c : cases) {
        QSqlQuery q = query(db, QString("SELECT count(*) FROM t WHERE %1").arg(c.sql), {QString(c.arg)});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.count) << c.sql << " " << c.arg;
    }
    // LIKE folds case on any expression, not only on declared columns.
    QSqlQuery q = query(db, "SELECT ? LIKE ?", {QString("Águeda"), QString("águ%")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    q = query(db, "SELECT '10%' LIKE ? ESCAPE '!'", {QString("10!%")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    q = query(db, "SELECT '10x' LIKE ? ESCAPE '!'", {QString("10!%")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    // Many runs of "%" against a long text that almost matches end at once.
    q = query(db, "SELECT ? LIKE ?", {QString(5000, 'a'), QString("%a%a%a%a%a%a%a%a%a%a%b")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    q = query(db, "SELECT jetlike(?, ?)", {QString("*a*a*a*a*a*a*a*a*a*a*b"), QString(5000, 'a')});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

TEST_F(DatabaseTest, JetPatternsMatchWithTheirWildcards)
{
    QSqlDatabase db = textTable({});
    struct Case { const char* pattern; const char* text; bool match; };
    const Case cases[] = {
        {"E219*", "E219N178", true},   {"e219*", "E219N178", true},  {"*N178", "E219N178", true},
        {"E2?9N178", "E219N178", true}, {"E2?9", "E219N178", false}, {"E###N###", "E219N178", true},
        {"E#9N178", "E219N178", false}, {"[DE]219*", "E219N178", true}, {"[!E]219*", "E219N178", false},
        {"[a-f]219*", "E219N178", true}, {"*", "", true},            {"?", "", false},
        {"100%", "100%", true},        {"100%", "1000", false},      {"a_b", "axb", false},
        {"[x", "[x", true},            {"ÉVORA*", "évora 2", true},  {"evora", "Évora", false},
    };
    for (const Case& c : cases) {
        QSqlQuery q = query(db, "SELECT jetlike(?, ?)", {QString(c.pattern), QString(c.text)});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.match ? 1 : 0) << c.pattern << " ~ " << c.text;
    }
    QSqlQuery q = query(db, "SELECT jetlike(?, NULL)", {QString("*")});
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
}

TEST_F(DatabaseTest, OrderByPutsAccentedLettersWithTheirBaseLetter)
{
    QSqlDatabase db = textTable({"faro", "Évora", "aveiro", "Elvas", "ÉVORA", "beja"});
    QSqlQuery q = query(db, "SELECT nome FROM t ORDER BY nome, rowid");
    QStringList got;
    while (q.next())
        got << q.value(0).toString();
    EXPECT_EQ(got, (QStringList{"aveiro", "beja", "Elvas", "Évora", "ÉVORA", "faro"}));
    // The lists' sort compares text by the same order.
    QStringList ordenados{"faro", "Évora", "aveiro", "Elvas", "ÉVORA", "beja"};
    std::stable_sort(ordenados.begin(), ordenados.end(),
                     [](const QString& a, const QString& b) { return comparaTexto(a, b) < 0; });
    EXPECT_EQ(ordenados, got);
    EXPECT_EQ(comparaTexto("Évora", "ÉVORA"), 0);
    q = query(db, "SELECT count(*) FROM (SELECT DISTINCT nome FROM t)");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
}

TEST_F(DatabaseTest, SamePathGivesTheOneOpenConnection)
{
    createDatabase(path("a.sqlite"));
    QDir().mkpath(path("sub"));
    {
        QSqlDatabase a = openDatabase(path("a.sqlite"));
        QSqlDatabase b = openDatabase(path("sub/../a.sqlite"));
        EXPECT_EQ(a.connectionName(), b.connectionName());
        exec(a, "CREATE TABLE x (v)");
        EXPECT_TRUE(tableExists(b, "X"));
    }
    closeDatabase(path("a.sqlite"));
    QSqlDatabase c = openDatabase(path("a.sqlite"));
    EXPECT_TRUE(c.isOpen());
    EXPECT_TRUE(tableExists(c, "x"));
}

TEST_F(DatabaseTest, BoundValuesAreStoredAsTheyStand)
{
    QSqlDatabase db = textTable({});
    const QString evil = "O'Neill'); DROP TABLE t; --";
    exec(db, "INSERT INTO t (nome) VALUES (?)", {evil});
    QSqlQuery q = query(db, "SELECT nome FROM t WHERE nome = ?", {evil});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), evil);
    EXPECT_TRUE(tableExists(db, "t"));
}

TEST_F(DatabaseTest, BadFilesGiveClearErrorsAndCreateNothing)
{
    EXPECT_EQ(errorOf([&] { openDatabase(path("falta.sqlite")); }), dberro::FicheiroNaoEncontrado);
    EXPECT_FALSE(QFile::exists(path("falta.sqlite")));
    EXPECT_EQ(errorOf([&] { openDatabase(path("falta.mdb")); }), dberro::FicheiroNaoEncontrado);
    EXPECT_EQ(errorOf([&] { openDatabase(dir.path()); }), dberro::FicheiroNaoEncontrado);
    EXPECT_EQ(errorOf([&] { openDatabase(QString()); }), dberro::FicheiroNaoEncontrado);

    QFile junk(path("estragada.sqlite"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_EQ(errorOf([&] { openDatabase(path("estragada.sqlite")); }), dberro::FormatoNaoReconhecido);
    // The damaged file is left as it was.
    EXPECT_EQ(QFileInfo(path("estragada.sqlite")).size(), 4096);
}

TEST_F(DatabaseTest, EngineFailuresMapToTheirNumbers)
{
    QSqlDatabase db = textTable({"Beja"});
    exec(db, "CREATE TABLE n (v INTEGER, w TEXT)");
    exec(db, "INSERT INTO n VALUES (NULL, NULL)");
    exec(db, "CREATE UNIQUE INDEX u ON t(nome)");
    struct Case { const char* what; std::function<void()> f; int numero; };
    const Case cases[] = {
        {"missing table", [&] { query(db, "SELECT * FROM nada"); }, dberro::TabelaNaoEncontrada},
        {"missing column in SQL", [&] { query(db, "SELECT coluna FROM t"); }, dberro::ItemNaoEncontrado},
        {"missing column by name", [&] { QSqlQuery q = query(db, "SELECT * FROM t"); q.next(); campo(q, "coluna"); },
         dberro::ItemNaoEncontrado},
        {"no current row", [&] { QSqlQuery q = query(db, "SELECT * FROM t WHERE 0"); q.next(); campo(q, "nome"); },
         dberro::SemRegistoActual},
        {"null as text", [&] { QSqlQuery q = query(db, "SELECT * FROM n"); q.next(); campoTexto(q, "w"); },
         dberro::UsoInvalidoNull},
        {"null as number", [&] { QSqlQuery q = query(db, "SELECT * FROM n"); q.next(); campoInteiro(q, "V"); },
         dberro::UsoInvalidoNull},
        {"duplicate key", [&] { exec(db, "INSERT INTO t VALUES (?)", {QString("BEJA")}); }, dberro::ValorDuplicado},
        {"syntax", [&] { query(db, "SELEC nome FROM t"); }, dberro::ErroSintaxe},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.f), c.numero) << c.what;

    QSqlQuery q = query(db, "SELECT * FROM t");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(campoTexto(q, "NOME"), "Beja");
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted)
{
    QSqlDatabase db = textTable({"a"});
    {
        Transaction tx(db);
        exec(db, "DELETE FROM t");
    }
    QSqlQuery q = query(db, "SELECT count(*) FROM t");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    {
        Transaction tx(db);
        exec(db, "DELETE FROM t");
        tx.commit();
    }
    q = query(db, "SELECT count(*) FROM t");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    // An inner one undone, the outer kept.
    {
        Transaction outer(db);
        exec(db, "INSERT INTO t VALUES ('b')");
        {
            Transaction inner(db);
            exec(db, "INSERT INTO t VALUES ('c')");
        }
        outer.commit();
    }
    q = query(db, "SELECT group_concat(nome) FROM t");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "b");
}

TEST_F(DatabaseTest, CreatedFilesAreOwnerOnly)
{
    createDatabase(path("novo.sqlite"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("novo.sqlite")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DatabaseTest, NamesResolveInsideBdOnly)
{
    const QString bd = QDir(dir.path()).filePath("bd");
    EXPECT_EQ(programFolder(), QDir(dir.path()).absolutePath());
    struct Case { const char* name; const char* expected; };
    const Case ok[] = {
        {"portugal2002.mdb", "/portugal2002.mdb"},
        {"sub\\topo.mdb", "/sub/topo.mdb"},
        {"./topo.mdb", "/./topo.mdb"},
        {"", ""},
    };
    for (const Case& c : ok)
        EXPECT_EQ(resolveInBd(c.name), QDir::cleanPath(bd + c.expected)) << c.name;
    const char* refused[] = {"..\\VORN_Files.mdb", "../x.mdb", "a/../../x.mdb", "/etc/passwd",
                             "C:\\bd\\x.mdb", "\\\\servidor\\x.mdb", "sub/.."};
    for (const char* name : refused)
        EXPECT_EQ(errorOf([&] { resolveInBd(name); }), dberro::CaminhoRecusado) << name;
}

TEST_F(DatabaseTest, SchemaTablesAnswerCaseInsensitiveNames)
{
    QSqlDatabase db = createDatabase(path("topo.sqlite"));
    criaTabelasToponimia(db);
    criaTabelasToponimia(db); // twice is harmless
    exec(db, "INSERT INTO FregCart (CodINE, Distrito, Concelho, Freguesia, Nut) VALUES (70101, 'Évora', 'Alandroal', 'Nossa Senhora da Conceição', '1830701')");
    QSqlQuery q = query(db, "SELECT * FROM fregcart WHERE [CodIne] = ?", {70101});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(campoTexto(q, "distrito"), "Évora");
    q = query(db, "SELECT count(*) FROM FREGCART WHERE distrito = ?", {QString("ÉVORA")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    // The parish code is numeric whatever text it is given.
    exec(db, "INSERT INTO freguesias (DDCCFF, desig) VALUES (?, ?)", {QString("070101"), QString("x")});
    q = query(db, "SELECT DDCCFF FROM freguesias WHERE DDCCFF = ?", {70101});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 70101);
    // Polygon vertices stay byte-exact.
    const QByteArray vx("\x00\x00\x80\x3f\x00\x00\x00\x00", 8);
    exec(db, "INSERT INTO geodatafreg98 (INE, Nvertices, vx, vy) VALUES (1, 2, ?, ?)", {vx, vx});
    q = query(db, "SELECT vx FROM GeoDataFreg98");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toByteArray(), vx);
}

TEST_F(DatabaseTest, WholeNumbersFromAColumnRoundHalfToEven)
{
    QSqlDatabase db = createDatabase(path("n.sqlite"));
    exec(db, "CREATE TABLE n (v)"); // no declared type: each value stays as given
    struct Case { QVariant valor; int esperado; int erro; };
    const Case cases[] = {
        {7, 7, 0},
        {12.5, 12, 0},
        {13.5, 14, 0},
        {12.6, 13, 0},
        {-2.5, -2, 0},
        {-2.6, -3, 0},
        {QString("12.6"), 13, 0},
        {QString("40"), 40, 0},
        {QString("abc"), 0, dberro::TipoIncompativel},
        {3e9, 0, dberro::CapacidadeExcedida},
        {QString("3000000000"), 0, dberro::CapacidadeExcedida},
        {2147483647.4, 2147483647, 0},
    };
    for (const Case& c : cases) {
        exec(db, "DELETE FROM n");
        exec(db, "INSERT INTO n VALUES (?)", {c.valor});
        QSqlQuery q = query(db, "SELECT v FROM n");
        ASSERT_TRUE(q.next());
        const std::string what = c.valor.toString().toStdString();
        if (c.erro) {
            EXPECT_EQ(errorOf([&] { campoInteiro(q, "v"); }), c.erro) << what;
        } else {
            try {
                EXPECT_EQ(campoInteiro(q, "v"), c.esperado) << what;
            } catch (const DbError& e) {
                ADD_FAILURE() << what << ": " << e.what();
            }
        }
    }
}

#include "platform/Database.h"
#include "platform/Schema.h"

#include "DbErrorOf.h"
#include "platform/Lista.h"
#include "platform/Messages.h"
#include "support/CustoCpu.h"
#include "support/ShellSqlite.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>

using namespace vorn::platform;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        closeAllDatabases();
        setEsperaBloqueioMs(5000);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QSqlDatabase textTable(const QStringList& values)
    {
        QSqlDatabase db = createDatabase(path("t.sqlite"));
        exec(db, "CREATE TABLE t (nome TEXT COLLATE NOCASE)");
        for (const QString& v : values) exec(db, "INSERT INTO t (nome) VALUES (?)", {v});
        return db;
    }

    TempHome dir;
};

} // namespace

TEST_F(DatabaseTest, TextComparesWithoutCaseButWithAccents)
{
    QSqlDatabase db = textTable({"Évora", "São Brás de Alportel", "Faro", "MÉRTOLA"});
    struct Case {
        const char* sql;
        const char* arg;
        int count;
    };
    const Case cases[] = {
        {"nome = ? COLLATE TEXTO", "évora", 1},
        {"nome = ? COLLATE TEXTO", "ÉVORA", 1},
        {"nome = ? COLLATE TEXTO", "evora", 0},
        {"nome = ? COLLATE TEXTO", "são brás de alportel", 1},
        {"nome = ? COLLATE TEXTO", "mértola", 1},
        {"nome COLLATE TEXTO IN (SELECT ?)", "FARO", 1},
        {"jetlike(?, nome)", "*vora", 1},
        {"jetlike(?, nome)", "é*", 1},
        {"jetlike(?, nome)", "e*", 0},
        {"jetlike(?, nome)", "?VORA", 1},
        {"jetlike(?, nome)", "*BRÁS*", 1},
        {"jetlike(?, nome)", "*bras*", 0},
        {"jetlike(?, nome)", "faro", 1},
        {"jetlike(?, nome)", "far", 0},
    };
    for (const Case& c : cases) {
        QSqlQuery q = query(db, QString("SELECT count(*) FROM t WHERE %1").arg(c.sql), {QString(c.arg)});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.count) << c.sql << " " << c.arg;
    }
    // Many runs of "*" against a long text that almost matches end at once.
    QSqlQuery q = query(db, "SELECT jetlike(?, ?)", {QString("*a*a*a*a*a*a*a*a*a*a*b"), QString(5000, 'a')});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// Other programs may write a text with combining accents, or as a blob: the
// program's comparison takes it as the text it reads as, precomposed.
TEST_F(DatabaseTest, TextComparesAsItsCanonicalCompositionAndABlobAsItsText)
{
    const QString nfd = QString::fromUtf8("A\u0301GUA-NFD"), nfc = QString::fromUtf8("ÁGUA-NFD");
    ASSERT_NE(nfd, nfc);
    struct Par {
        QString a, b;
        int sinal;
    };
    const Par pares[] = {
        {nfd, nfc, 0},
        {nfd, "água-nfd", 0},
        {QString::fromUtf8("e\u0302\u0323"), QString::fromUtf8("\u1EC7"), 0}, // marks out of canonical order
        {QString::fromUtf8("E\u0301vora"), "évora", 0},
        {QString::fromUtf8("a\u0301"), QString::fromUtf8("à"), 1},
        {QString::fromUtf8("E\u0301vora"), "Faro", -1},
        {"evora", QString::fromUtf8("E\u0301vora"), -1},
        {QString::fromUtf8("\u0301a"), QString::fromUtf8("\u0301a"), 0}, // a mark with nothing before it
        // Folded after the decomposition: a capital whose folding is not its
        // decomposition's, a mark that folds to a letter.
        {QString::fromUtf8("PVİ-1"), QString::fromUtf8("PVI\u0307-1"), 0},
        {QString::fromUtf8("PVİ-1"), QString::fromUtf8("pvi\u0307-1"), 0},
        {QString::fromUtf8("PVİ-1"), "PVI-1", 1},
        {QString::fromUtf8("\u1F88"), QString::fromUtf8("\u1F08\u0345"), 0},
        {QString::fromUtf8("\u1F88"), QString::fromUtf8("\u1F80"), 0},
        {QString::fromUtf8("\u1FFC"), QString::fromUtf8("\u03A9\u0345"), 0},
    };
    for (const Par& p : pares) {
        EXPECT_EQ(comparaTexto(p.a, p.b), p.sinal) << p.a.toStdString() << " " << p.b.toStdString();
        EXPECT_EQ(comparaTexto(p.b, p.a), -p.sinal) << p.a.toStdString() << " " << p.b.toStdString();
    }

    QSqlDatabase db = createDatabase(path("t.sqlite"));
    exec(db, "CREATE TABLE t (nome)");
    exec(db, "INSERT INTO t VALUES (?), (X'5056424C4F42'), (12), ('Faro'), (?), (?)",
         {nfd, QString::fromUtf8("PVI\u0307-1"), QString::fromUtf8("\u1F08\u0345")});
    struct Caso {
        QVariant valor;
        int linhas;
    };
    const Caso casos[] = {
        {nfc, 1},
        {"água-nfd", 1},
        {"pvblob", 1},
        {QByteArray("PVBLOB"), 1},
        {"12", 1},
        {12, 1},
        {"FARO", 1},
        {"agua-nfd", 0},
        {QString::fromUtf8("pvİ-1"), 1},
        {QString::fromUtf8("\u1F88"), 1},
        {QString::fromUtf8("\u1F00\u03B9"), 1},
    };
    for (const Caso& c : casos) {
        QSqlQuery q = query(db, "SELECT count(*) FROM t WHERE " + igualTexto("nome"), {c.valor});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.linhas) << c.valor.toString().toStdString();
    }
    // Patterns too.
    for (const char* padrao : {"Á*", "PVİ*", "?V?\u0307-#", "\u1F88"}) {
        QSqlQuery q = query(db, "SELECT count(*) FROM t WHERE jetlike(?, nome)", {QString::fromUtf8(padrao)});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1) << padrao;
    }
}

// Other programs open and write the same files: SQLite's own NOCASE and
// LIKE (which their indexes and the shell's lookups use) answer in the
// program exactly as they do in the sqlite3 shell.
TEST_F(DatabaseTest, NocaseAndLikeAnswerAsInTheSqliteShell)
{
    SALTA_SEM_SHELL_SQLITE();
    QSqlDatabase db = textTable({});
    const char* expressoes[] = {
        "'Évora' = 'ÉVORA' COLLATE NOCASE",
        "'évora' = 'Évora' COLLATE NOCASE",
        "'faro' = 'FARO' COLLATE NOCASE",
        "'Zebreira' < 'Évora' COLLATE NOCASE",
        "'Évora' LIKE 'é%'",
        "'Évora' LIKE 'É%'",
        "'FARO' LIKE 'f%'",
        "'10%' LIKE '10!%' ESCAPE '!'",
        "'10x' LIKE '10!%' ESCAPE '!'",
    };
    QString programa, script;
    for (const char* e : expressoes) {
        QSqlQuery q = query(db, QString("SELECT %1").arg(e));
        ASSERT_TRUE(q.next()) << e;
        programa += q.value(0).toString() + "\n";
        script += QString("SELECT %1;\n").arg(e);
    }
    EXPECT_EQ(programa, shellSqlite(path("t.sqlite"), script));
}

TEST_F(DatabaseTest, JetPatternsMatchWithTheirWildcards)
{
    QSqlDatabase db = textTable({});
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"E219*", "E219N178", true},
        {"e219*", "E219N178", true},
        {"*N178", "E219N178", true},
        {"E2?9N178", "E219N178", true},
        {"E2?9", "E219N178", false},
        {"E###N###", "E219N178", true},
        {"E#9N178", "E219N178", false},
        {"[DE]219*", "E219N178", true},
        {"[!E]219*", "E219N178", false},
        {"[a-f]219*", "E219N178", true},
        {"*", "", true},
        {"?", "", false},
        {"100%", "100%", true},
        {"100%", "1000", false},
        {"a_b", "axb", false},
        {"[x", "[x", true},
        {"ÉVORA*", "évora 2", true},
        {"evora", "Évora", false},
        {"[a][b", "a[b", true},
        {"[[a]", "a", true},
        {"[a]b[", "ab[", true},
        {"k*", "\u212Aelvin", true}, // the Kelvin sign folds to a Latin letter
        {"*ω*", "Evora", false},
        {"ω", "Ω", true},
        {"*µ*", "µ", true},
    };
    for (const Case& c : cases) {
        QSqlQuery q = query(db, "SELECT jetlike(?, ?)", {QString(c.pattern), QString(c.text)});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.match ? 1 : 0) << c.pattern << " ~ " << c.text;
        // The same answer on a folded text kept in Latin-1.
        const QString dobrado = QString::fromUtf8(c.text).toCaseFolded();
        if (std::all_of(dobrado.cbegin(), dobrado.cend(), [](QChar x) { return x.unicode() < 0x100; })) {
            EXPECT_EQ(PadraoJet(QString::fromUtf8(c.pattern)).casaDobrado(QLatin1StringView(dobrado.toLatin1())),
                      c.match)
                << c.pattern << " ~ " << c.text << " in Latin-1";
        }
    }
    QSqlQuery q = query(db, "SELECT jetlike(?, NULL)", {QString("*")});
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
}

// A pattern as long as one can paste, and texts of long accented names,
// take time in proportion to their length: the wildcards' "[" without "]"
// were each looked for to the end, and the accents were taken off by a
// decomposition that moved the whole text at every accented letter.
TEST_F(DatabaseTest, PatternsAndTextOrderTakeTimeInProportionToTheirLength)
{
    EXPECT_TRUE(vorn::teste::cresceEmProporcao(25000, [](long n) {
        PadraoJet p(QString(n, QLatin1Char('[')));
        (void)p.casaDobrado(u"[[[");
    })) << "patterns of \"[\"";
    EXPECT_TRUE(vorn::teste::cresceEmProporcao(12500, [](long n) {
        EXPECT_GT(comparaTexto(QString(n, QChar(u'ç')), QString(n, QLatin1Char('c'))), 0);
    })) << "two long names";
}

// The letters without their accents are the canonical decomposition without
// its non-spacing marks, as Qt's normalization gives it.
TEST(SemMarcas, AsTheCanonicalDecompositionWithoutItsMarks)
{
    const char16_t* textos[] = {
        u"Évora",      u"São Brás de Alportel", u"Ação",           u"Ǆemal",   u"\u212Bngstrom", u"\uD55C\uAD6D",
        u"Tiếng Việt", u"\u0390\u0344",         u"a\u0301\u0323b", u"\uFB01m", u"\U0001D15E",    u"",
    };
    for (const char16_t* t : textos) {
        const QString s = QString::fromUtf16(t);
        QString esperado;
        for (QChar c : s.normalized(QString::NormalizationForm_D))
            if (c.category() != QChar::Mark_NonSpacing) esperado += c;
        EXPECT_EQ(semMarcas(s), esperado) << s.toStdString();
    }
}

TEST_F(DatabaseTest, OrderByPutsAccentedLettersWithTheirBaseLetter)
{
    QSqlDatabase db = textTable({"faro", "Évora", "aveiro", "Elvas", "ÉVORA", "beja"});
    QSqlQuery q = query(db, "SELECT nome FROM t ORDER BY nome COLLATE TEXTO, rowid");
    QStringList got;
    while (q.next()) got << q.value(0).toString();
    EXPECT_EQ(got, (QStringList{"aveiro", "beja", "Elvas", "Évora", "ÉVORA", "faro"}));
    // The lists' sort compares text by the same order.
    QStringList ordenados{"faro", "Évora", "aveiro", "Elvas", "ÉVORA", "beja"};
    std::stable_sort(ordenados.begin(), ordenados.end(),
                     [](const QString& a, const QString& b) { return comparaTexto(a, b) < 0; });
    EXPECT_EQ(ordenados, got);
    EXPECT_EQ(comparaTexto("Évora", "ÉVORA"), 0);
    q = query(db, "SELECT count(*) FROM (SELECT DISTINCT nome COLLATE TEXTO FROM t)");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
}

// A text read with the engine's own calls is the text a query through Qt
// reads, whatever bytes the file holds: well-formed UTF-8 of every length,
// a byte-order mark, a NUL, and what is not UTF-8 (cut short, too long, a
// surrogate, bytes that never start a letter); but U+FFFE and U+FFFF, which
// Qt reads as U+FFFD, are read as they are. The collation reads the stored
// bytes alike: each value read finds its own row and no other.
TEST_F(DatabaseTest, TextReadWithTheEnginesCallsIsTheTextQtReads)
{
    const QByteArray textos[] = {
        "",
        "\xC3\x89vora, S\xC3\xA3o Jo\xC3\xA3o",
        "\xE2\x82\xAC e \xF0\x9F\x98\x80",
        "\xEF\xBB\xBF"
        "com marca",
        "com marca",
        "\xEF\xBB\xBF\xEF\xBB\xBF",
        QByteArray("antes\0depois", 12),
        "cortado \xC3",
        "longo \xC0\xAF demais",
        "\xED\xA0\x80 metade",
        "n\xEF\xBF\xBEo \xEF\xBF\xBF",
        "\xF8\x88\x80\x80\x80 e \xFF",
        "limites \xC2\x80 \xEF\xBF\xBD \xEE\x80\x80 \xF4\x8F\xBF\xBF",
        "longos \xC1\xBF \xE0\x80\x80 \xF0\x80\x80\x80",
        "al\xC3\xA9m \xF4\x90\x80\x80",
    };
    QSqlDatabase db = createDatabase(path("t.sqlite"));
    exec(db, "CREATE TABLE t (nome TEXT)");
    sqlite3_stmt* insere = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(sqliteHandle(db), "INSERT INTO t (nome) VALUES (?)", -1, &insere, nullptr), SQLITE_OK);
    for (const QByteArray& t : textos) {
        sqlite3_bind_text(insere, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insere), SQLITE_DONE);
        sqlite3_reset(insere);
    }
    sqlite3_finalize(insere);
    QStringList lidos;
    percorre(db, "SELECT nome FROM t ORDER BY rowid", {}, [&](sqlite3_stmt* st) {
        const QVariant v = valorDaColuna(st, 0);
        EXPECT_EQ(v.typeId(), QMetaType::QString);
        EXPECT_EQ(textoDaColuna(st, 0), v.toString());
        lidos << v.toString();
    });
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT nome FROM t ORDER BY rowid"));
    for (int i = 0; q.next(); ++i) {
        ASSERT_LT(i, lidos.size());
        const QString qt = q.value(0).toString();
        if (utf8BemFormado(textos[i])) {
            QStringDecoder exacto(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            EXPECT_EQ(lidos[i], QString(exacto.decode(textos[i]))) << textos[i].toHex().toStdString();
            QString comoQt = lidos[i];
            comoQt.replace(QChar(0xFFFE), QChar(0xFFFD)).replace(QChar(0xFFFF), QChar(0xFFFD));
            EXPECT_EQ(qt, comoQt) << textos[i].toHex().toStdString();
        } else {
            EXPECT_EQ(lidos[i], qt) << textos[i].toHex().toStdString();
        }
    }
    EXPECT_EQ(lidos.size(), qsizetype(std::size(textos)));
    for (const QString& t : std::as_const(lidos)) {
        q = query(db, "SELECT count(*) FROM t WHERE nome = ? COLLATE TEXTO", {t});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1) << t.toUtf8().toHex().toStdString();
    }
}

// Every text is stored, read and compared as given, bound through Qt or
// with the engine's own calls: Qt binds UTF-16, whose leading U+FEFF the
// engine takes for a byte-order mark and drops, and after a leading U+FFFE
// reads the rest in the other byte order.
TEST_F(DatabaseTest, EveryTextIsStoredReadAndComparedAsGiven)
{
    const auto de = [](std::initializer_list<char16_t> letras) {
        QString s;
        for (char16_t c : letras) s += QChar(c);
        return s;
    };
    const QString textos[] = {
        de({0xFEFF, 'a'}),         de({0xFFFE, 'a', 'b'}), de({0xFEFF}),
        de({0xFEFF, 0xFEFF, 'x'}), de({'a', 0xFEFF}),      de({'n', 0xFFFE, 'o', 0xFFFF}),
        de({0xFEFF, 0xC9, 'v'}),
    };
    QSqlDatabase db = createDatabase(path("t.sqlite"));
    exec(db, "CREATE TABLE t (nome TEXT)");
    for (const QString& t : textos) {
        const std::string hex = t.toUtf8().toHex().toStdString();
        exec(db, "DELETE FROM t");
        exec(db, "INSERT INTO t (nome) VALUES (?)", {t});
        percorre(db, "INSERT INTO t (nome) VALUES (?)", {t}, [](sqlite3_stmt*) {});
        int linhas = 0;
        percorre(db, "SELECT nome, hex(nome) FROM t ORDER BY rowid", {}, [&](sqlite3_stmt* st) {
            ++linhas;
            EXPECT_EQ(textoDaColuna(st, 1), t.toUtf8().toHex().toUpper()) << hex << " stored";
            EXPECT_EQ(textoDaColuna(st, 0), t) << hex << " read back";
        });
        EXPECT_EQ(linhas, 2);
        QSqlQuery q = query(db, "SELECT count(*), length(?) FROM t WHERE nome = ? COLLATE TEXTO", {t, t});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 2) << hex;
        EXPECT_EQ(q.value(1).toInt(), t.size()) << hex;
        percorre(db, "SELECT count(*) FROM t WHERE nome = ? COLLATE TEXTO", {t},
                 [&](sqlite3_stmt* st) { EXPECT_EQ(sqlite3_column_int(st, 0), 2) << hex; });
        // The engine's order is comparaTexto's.
        for (const QString& outro : {QStringLiteral("b"), QStringLiteral("a"), QString(t).remove(0, 1)}) {
            q = query(db, "SELECT ? < ? COLLATE TEXTO, ? = ? COLLATE TEXTO", {t, outro, t, outro});
            ASSERT_TRUE(q.next());
            const int c = comparaTexto(t, outro);
            EXPECT_EQ(q.value(0).toBool(), c < 0) << hex << " / " << outro.toStdString();
            EXPECT_EQ(q.value(1).toBool(), c == 0) << hex << " / " << outro.toStdString();
        }
    }
}

// A cell's text read from the engine is the text of the value it reads, for
// every kind of value a column may hold.
TEST_F(DatabaseTest, CellTextFromTheEngineIsTheTextOfItsValue)
{
    QSqlDatabase db = createDatabase(path("t.sqlite"));
    exec(db, "CREATE TABLE t (v)");
    exec(db, "INSERT INTO t (v) VALUES (NULL), (0), (-9007199254740993), (2.5), (1e300 * 1e300), (-1e300 * 1e300), "
             "(1e-7), (123456789012.0), (X'C389766F7261'), (X''), ('texto'), ('')");
    int linhas = 0;
    percorre(db, "SELECT v FROM t ORDER BY rowid", {}, [&](sqlite3_stmt* st) {
        ++linhas;
        EXPECT_EQ(textoDaColuna(st, 0), textoCelula(valorDaColuna(st, 0))) << linhas;
    });
    EXPECT_EQ(linhas, 12);
}

// Descriptors of this process open on `file`.
int descritoresAbertos(const QString& file)
{
    int n = 0;
    const QString alvo = QFileInfo(file).canonicalFilePath();
    for (const QFileInfo& f : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        if (f.symLinkTarget() == alvo) ++n;
    return n;
}

TEST_F(DatabaseTest, AKeptStatementRunsAgainWithItsValuesAndGoesWithItsConnection)
{
    QSqlDatabase db = textTable({"a", "b", "c"});
    const QString sql = QStringLiteral("SELECT nome FROM t WHERE rowid >= ? ORDER BY rowid");
    const auto le = [&](qint64 desde) {
        QStringList l;
        percorreGuardada(db, sql, {desde}, [&](sqlite3_stmt* st) { l << textoDaColuna(st, 0); });
        return l;
    };
    EXPECT_EQ(le(2), (QStringList{"b", "c"}));
    EXPECT_EQ(le(1), (QStringList{"a", "b", "c"}));
    // Another program's write, a change of the table and a failure in between.
    {
        sqlite3* outro = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path("t.sqlite")).constData(), &outro), SQLITE_OK);
        sqlite3_exec(outro, "INSERT INTO t (nome) VALUES ('d')", nullptr, nullptr, nullptr);
        sqlite3_close(outro);
    }
    exec(db, "ALTER TABLE t ADD COLUMN extra");
    EXPECT_EQ(le(3), (QStringList{"c", "d"}));
    EXPECT_THROW(percorreGuardada(db, "SELECT nada FROM t", {}, [](sqlite3_stmt*) {}), DbError);
    EXPECT_EQ(le(4), QStringList{"d"});
    // Nothing kept holds the file once its connection is closed.
    ASSERT_GT(descritoresAbertos(path("t.sqlite")), 0);
    closeDatabase(path("t.sqlite"));
    EXPECT_EQ(descritoresAbertos(path("t.sqlite")), 0);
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
    exec(db, "CREATE TABLE obrigatorio (v TEXT NOT NULL)");
    exec(db, "CREATE TABLE vigiada (v INTEGER)");
    exec(db, "CREATE TRIGGER aviso BEFORE INSERT ON vigiada BEGIN SELECT RAISE(ABORT, 'registo locked'); END");
    struct Case {
        const char* what;
        std::function<void()> f;
        int numero;
    };
    const Case cases[] = {
        {"missing table", [&] { query(db, "SELECT * FROM nada"); }, dberro::TabelaNaoEncontrada},
        {"missing column in SQL", [&] { query(db, "SELECT coluna FROM t"); }, dberro::ItemNaoEncontrado},
        {"missing column by name",
         [&] {
             QSqlQuery q = query(db, "SELECT * FROM t");
             q.next();
             campo(q, "coluna");
         },
         dberro::ItemNaoEncontrado},
        {"no current row",
         [&] {
             QSqlQuery q = query(db, "SELECT * FROM t WHERE 0");
             q.next();
             campo(q, "nome");
         },
         dberro::SemRegistoActual},
        {"null as text",
         [&] {
             QSqlQuery q = query(db, "SELECT * FROM n");
             q.next();
             campoTexto(q, "w");
         },
         dberro::UsoInvalidoNull},
        {"null as number",
         [&] {
             QSqlQuery q = query(db, "SELECT * FROM n");
             q.next();
             campoInteiro(q, "V");
         },
         dberro::UsoInvalidoNull},
        {"duplicate key", [&] { exec(db, "INSERT INTO t VALUES (?)", {QString("BEJA")}); }, dberro::ValorDuplicado},
        {"syntax", [&] { query(db, "SELEC nome FROM t"); }, dberro::ErroSintaxe},
        {"not null", [&] { exec(db, "INSERT INTO obrigatorio VALUES (NULL)"); }, dberro::CampoObrigatorio},
        // Failures whose message merely has the words of another.
        {"trigger saying locked", [&] { exec(db, "INSERT INTO vigiada VALUES (1)"); }, dberro::ErroGeral},
        {"malformed JSON", [&] { query(db, "SELECT json('x')"); }, dberro::ErroGeral},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.f), c.numero) << c.what;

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
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case ok[] = {
        {"portugal2002.mdb", "/portugal2002.mdb"},
        {"sub\\topo.mdb", "/sub/topo.mdb"},
        {"./topo.mdb", "/./topo.mdb"},
        {"", ""},
    };
    for (const Case& c : ok) EXPECT_EQ(resolveInBd(c.name), QDir::cleanPath(bd + c.expected)) << c.name;
    const char* refused[] = {"..\\VORN_Files.mdb",  "../x.mdb", "a/../../x.mdb", "/etc/passwd", "C:\\bd\\x.mdb",
                             "\\\\servidor\\x.mdb", "sub/.."};
    for (const char* name : refused) EXPECT_EQ(errorOf([&] { resolveInBd(name); }), dberro::CaminhoRecusado) << name;
}

TEST_F(DatabaseTest, SchemaTablesAnswerCaseInsensitiveNames)
{
    QSqlDatabase db = createDatabase(path("topo.sqlite"));
    criaTabelasToponimia(db);
    criaTabelasToponimia(db); // twice is harmless
    exec(db, "INSERT INTO FregCart (CodINE, Distrito, Concelho, Freguesia, Nut) VALUES (70101, 'Évora', 'Alandroal', "
             "'Nossa Senhora da Conceição', '1830701')");
    QSqlQuery q = query(db, "SELECT * FROM fregcart WHERE [CodIne] = ?", {70101});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(campoTexto(q, "distrito"), "Évora");
    q = query(db, "SELECT count(*) FROM FREGCART WHERE distrito = ? COLLATE TEXTO", {QString("ÉVORA")});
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
    struct Case {
        QVariant valor;
        int esperado;
        int erro;
    };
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

namespace {

// A file as the program wrote it while it took NOCASE for its own accent
// order: an index on NOCASE ordered with "Évora" among the E's.
void escreveComoAntes(const QString& ficheiro, const QStringList& nomes)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(ficheiro).constData(), &h), SQLITE_OK);
    sqlite3_create_collation_v2(
        h, "NOCASE", SQLITE_UTF8, nullptr,
        [](void*, int n1, const void* a, int n2, const void* b) {
            return comparaTexto(QString::fromUtf8(static_cast<const char*>(a), n1),
                                QString::fromUtf8(static_cast<const char*>(b), n2));
        },
        nullptr);
    QString sql = "CREATE TABLE postos_vigia (indicativo TEXT COLLATE NOCASE, xx REAL);"
                  "CREATE INDEX ix_postos_vigia_indicativo ON postos_vigia (indicativo);";
    for (const QString& n : nomes) sql += QString("INSERT INTO postos_vigia VALUES ('%1', 1);").arg(n);
    EXPECT_EQ(sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

const QStringList kNomesAcentuados{"Évora-2", "Águeda", "Zebreira", "Óbidos", "PV10", "alvito"};

} // namespace

// The operators' files are written by the sqlite3 shell between two of the
// program's sessions: every index stays in the order that both use, the
// program finds what the shell wrote as Jet would (case ignored, accents
// too), and the file stays valid for the shell after the program writes.
TEST_F(DatabaseTest, TheSqliteShellWritesBetweenTwoSessionsAndTheFileStaysValid)
{
    SALTA_SEM_SHELL_SQLITE();
    const QString f = path("topo.sqlite");
    {
        QSqlDatabase db = createDatabase(f);
        criaTabelasToponimia(db);
        for (const QString& n : kNomesAcentuados)
            exec(db, "INSERT INTO postos_vigia (indicativo, designacao, xx, yy) VALUES (?, ?, 1, 2)", {n, n});
    }
    closeAllDatabases();
    ASSERT_EQ(shellSqlite(f,
                          "INSERT INTO postos_vigia (indicativo, designacao, xx, yy) VALUES ('PV50', 'Serra', 3, 4);\n"
                          "INSERT INTO postos_vigia (indicativo, designacao, xx, yy) VALUES ('Ílhavo', 'Ria', 5, 6);\n"
                          "PRAGMA integrity_check;\n"),
              "ok\n");

    {
        ScopedRecordingMessages rec;
        QSqlDatabase db = openDatabase(f);
        EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
        struct Caso {
            const char* procura;
            const char* acha;
        };
        const Caso casos[] = {{"pv50", "PV50"},     {"PV50", "PV50"},     {"ÉVORA-2", "Évora-2"}, {"ílhavo", "Ílhavo"},
                              {"ÁGUEDA", "Águeda"}, {"ALVITO", "alvito"}, {"evora-2", nullptr}};
        for (const Caso& c : casos) {
            QSqlQuery q = query(db, "SELECT indicativo FROM postos_vigia WHERE indicativo = ? COLLATE TEXTO",
                                {QString(c.procura)});
            if (c.acha) {
                ASSERT_TRUE(q.next()) << c.procura;
                EXPECT_EQ(q.value(0).toString(), c.acha);
            }
            EXPECT_FALSE(q.next()) << c.procura;
        }
        exec(db, "INSERT INTO postos_vigia (indicativo, designacao, xx, yy) VALUES (?, ?, 7, 8)",
             {QString("Évora-3"), QString("Alto")});
        QSqlQuery q = query(db, "SELECT indicativo FROM postos_vigia ORDER BY indicativo COLLATE TEXTO, rowid");
        QStringList ordem;
        while (q.next()) ordem << q.value(0).toString();
        EXPECT_EQ(ordem, (QStringList{"Águeda", "alvito", "Évora-2", "Évora-3", "Ílhavo", "Óbidos", "PV10", "PV50",
                                      "Zebreira"}));
    }
    closeAllDatabases();
    // The shell checks the file, finds through the index what the program
    // wrote, and writes the file again.
    EXPECT_EQ(shellSqlite(f, "PRAGMA integrity_check;\n"
                             "SELECT count(*) FROM postos_vigia WHERE indicativo = 'pv50';\n"
                             "SELECT count(*) FROM postos_vigia WHERE indicativo = 'Évora-3';\n"
                             "UPDATE postos_vigia SET indicativo = 'Évora-4' WHERE indicativo = 'Évora-3';\n"
                             "PRAGMA integrity_check;\n"),
              "ok\n1\n1\nok\n");
    // Nothing in the file needs a collation or a function of the program's.
    EXPECT_EQ(shellSqlite(f, "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%TEXTO%' "
                             "OR sql LIKE '%jetlike%';\n"),
              "0\n");
}

// A file that an earlier version of the program wrote is converted on its
// first open: its indexes then agree with SQLite's NOCASE and the file is
// marked, so that later opens leave it alone.
TEST_F(DatabaseTest, AFileOfAnEarlierVersionIsConvertedOnItsFirstOpen)
{
    SALTA_SEM_SHELL_SQLITE();
    const QString f = path("antigo.sqlite");
    escreveComoAntes(f, kNomesAcentuados);
    ASSERT_NE(shellSqlite(f, "PRAGMA integrity_check;\n"), "ok\n") << "the fault of the earlier versions";

    {
        ScopedRecordingMessages rec;
        QSqlDatabase db = openDatabase(f);
        EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
        QSqlQuery q = query(db, "SELECT count(*) FROM postos_vigia WHERE indicativo = 'pv10'");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    closeAllDatabases();
    EXPECT_EQ(shellSqlite(f, "PRAGMA integrity_check;\nPRAGMA user_version;\n"), "ok\n1\n");

    // Marked: opened again while another program writes it, with no wait
    // and no word.
    setEsperaBloqueioMs(100);
    ShellComTransaccao outro(f, "BEGIN IMMEDIATE; INSERT INTO postos_vigia VALUES ('PV60', 2);");
    ASSERT_TRUE(outro.pronta()) << outro.erros().toStdString();
    ScopedRecordingMessages rec;
    EXPECT_EQ(errorOf([&] { query(openDatabase(f), "SELECT count(*) FROM postos_vigia"); }), 0);
    EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
}

// An earlier version's file that cannot be written now (another program
// writes it) is used as it is, with a warning, and converted at a later
// open; an unmarked file whose indexes agree all the same is not told about.
TEST_F(DatabaseTest, AnOldFileThatCannotBeWrittenIsToldAndConvertedLater)
{
    SALTA_SEM_SHELL_SQLITE();
    setEsperaBloqueioMs(100);
    const QString antigo = path("antigo.sqlite");
    escreveComoAntes(antigo, kNomesAcentuados);
    {
        ShellComTransaccao outro(antigo, "BEGIN IMMEDIATE;");
        ASSERT_TRUE(outro.pronta()) << outro.erros().toStdString();
        ScopedRecordingMessages rec;
        QSqlDatabase db = openDatabase(antigo);
        ASSERT_EQ(rec->entries.size(), 1u) << rec->texts().join(" | ").toStdString();
        EXPECT_EQ(rec->entries[0].kind, MsgKind::Warning);
        EXPECT_TRUE(rec->entries[0].text.contains(QDir::toNativeSeparators(antigo)));
        EXPECT_TRUE(rec->entries[0].text.contains("em uso por outro programa")) << rec->entries[0].text.toStdString();
        QSqlQuery q = query(db, "SELECT count(*) FROM postos_vigia");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), kNomesAcentuados.size());
        db = QSqlDatabase();
        closeAllDatabases();
    }
    EXPECT_EQ(shellSqlite(antigo, "PRAGMA user_version;\n"), "0\n");
    {
        ScopedRecordingMessages rec;
        openDatabase(antigo);
        EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
        closeAllDatabases();
    }
    EXPECT_EQ(shellSqlite(antigo, "PRAGMA integrity_check;\nPRAGMA user_version;\n"), "ok\n1\n");

    const QString doShell = path("do-shell.sqlite");
    ASSERT_EQ(shellSqlite(doShell, "CREATE TABLE t (nome TEXT COLLATE NOCASE);\n"
                                   "CREATE INDEX ix ON t (nome);\n"
                                   "INSERT INTO t VALUES ('Évora'), ('Zebreira'), ('Águeda');\n"),
              "");
    ShellComTransaccao outro(doShell, "BEGIN IMMEDIATE;");
    ASSERT_TRUE(outro.pronta()) << outro.erros().toStdString();
    ScopedRecordingMessages rec;
    openDatabase(doShell);
    EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
}

// A file that another program holds locked is told as in use (try again),
// not as damaged and not as a failed write; a damaged file and a missing
// column name their file and table.
TEST_F(DatabaseTest, ALockIsToldAsALockAndDamageNamesItsFile)
{
    SALTA_SEM_SHELL_SQLITE();
    setEsperaBloqueioMs(100);
    const QString f = path("t.sqlite");
    QSqlDatabase db = textTable({"Beja"});
    const QString g = path("g.sqlite");
    exec(createDatabase(g), "CREATE TABLE g (v)");
    closeDatabase(g);
    {
        ShellComTransaccao a(f, "BEGIN EXCLUSIVE; INSERT INTO t VALUES ('x');");
        ASSERT_TRUE(a.pronta()) << a.erros().toStdString();
        ShellComTransaccao b(g, "BEGIN EXCLUSIVE; INSERT INTO g VALUES (1);");
        ASSERT_TRUE(b.pronta()) << b.erros().toStdString();
        const std::function<void()> leituras[] = {
            [&] { query(db, "SELECT nome FROM t"); },
            [&] { percorre(db, "SELECT nome FROM t", {}, [](sqlite3_stmt*) {}); },
            [&] { exec(db, "INSERT INTO t VALUES ('y')"); },
            [&] { openDatabase(g); },
        };
        for (const auto& f2 : leituras) {
            try {
                f2();
                ADD_FAILURE() << "no failure under the lock";
            } catch (const DbError& e) {
                EXPECT_EQ(e.numero, dberro::FicheiroEmUso) << e.descricao.toStdString();
                EXPECT_TRUE(e.descricao.contains("em uso por outro programa")) << e.descricao.toStdString();
                EXPECT_FALSE(e.descricao.contains("escrever")) << e.descricao.toStdString();
            }
        }
    }
    // Let go: both read again.
    EXPECT_EQ(errorOf([&] { query(db, "SELECT nome FROM t"); }), 0);
    EXPECT_EQ(errorOf([&] { query(openDatabase(g), "SELECT v FROM g"); }), 0);

    try {
        query(db, "SELECT coluna FROM t");
        ADD_FAILURE() << "a missing column";
    } catch (const DbError& e) {
        EXPECT_EQ(e.numero, dberro::ItemNaoEncontrado);
        EXPECT_EQ(e.descricao,
                  QString("Item não encontrado nesta colecção: coluna 'coluna' da tabela 't' (ficheiro '%1').")
                      .arg(QDir::toNativeSeparators(f)));
    }
    try {
        QSqlQuery q = query(db, "SELECT nome FROM t");
        q.next();
        campo(q, "coluna");
        ADD_FAILURE() << "a missing column by name";
    } catch (const DbError& e) {
        EXPECT_EQ(e.descricao,
                  QString("Item não encontrado nesta colecção: coluna 'coluna' da tabela 't' (ficheiro '%1').")
                      .arg(QDir::toNativeSeparators(f)));
    }

    {
        QSqlQuery q(db);
        ASSERT_FALSE(q.prepare("SELECT coluna FROM \"t\" WHERE 1"));
        EXPECT_EQ(errorFrom(q).descricao,
                  QString("Item não encontrado nesta colecção: coluna 'coluna' da tabela 't' (ficheiro '%1').")
                      .arg(QDir::toNativeSeparators(f)));
    }

    QFile junk(path("estragada.sqlite"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    try {
        openDatabase(junk.fileName());
        ADD_FAILURE() << "a damaged file";
    } catch (const DbError& e) {
        EXPECT_EQ(e.numero, dberro::FormatoNaoReconhecido);
        EXPECT_TRUE(e.descricao.contains("danificado")) << e.descricao.toStdString();
        EXPECT_TRUE(e.descricao.contains(QDir::toNativeSeparators(junk.fileName()))) << e.descricao.toStdString();
    }
}

// The engine's result codes: each kind of failure gets its own number and words.
TEST_F(DatabaseTest, EngineCodesGiveTheirNumbers)
{
    struct Caso {
        int codigo;
        const char* mensagem;
        int numero;
        const char* palavras;
    };
    const Caso casos[] = {
        {SQLITE_BUSY, "database is locked", dberro::FicheiroEmUso, "em uso por outro programa"},
        {SQLITE_LOCKED, "database table is locked", dberro::FicheiroEmUso, "em uso por outro programa"},
        {SQLITE_READONLY, "attempt to write a readonly database", dberro::FicheiroBloqueado, "escrever"},
        {SQLITE_CANTOPEN, "unable to open database file", dberro::FicheiroBloqueado, "abrir"},
        {SQLITE_IOERR, "disk I/O error", dberro::ErroDisco, "leitura"},
        {SQLITE_CORRUPT, "database disk image is malformed", dberro::FormatoNaoReconhecido, "danificado"},
        {SQLITE_NOTADB, "file is not a database", dberro::FormatoNaoReconhecido, "não reconhecido"},
        {SQLITE_ERROR, "no such table: x", dberro::TabelaNaoEncontrada, "'x'"},
        {SQLITE_CONSTRAINT, "UNIQUE constraint failed: t.nome", dberro::ValorDuplicado, "'t.nome'"},
        {0, "database is locked", dberro::FicheiroEmUso, "em uso por outro programa"},
    };
    for (const Caso& c : casos) {
        const DbError e = errorFrom(QSqlError("Unable to fetch row", c.mensagem, QSqlError::StatementError,
                                              c.codigo ? QString::number(c.codigo) : QString()));
        EXPECT_EQ(e.numero, c.numero) << c.mensagem;
        EXPECT_TRUE(e.descricao.contains(QString::fromUtf8(c.palavras))) << e.descricao.toStdString();
    }
}

namespace {

// How many times the item kept under "k" (read from `tabelas`) was read.
struct Leituras {
    int n = 0;
    std::shared_ptr<const int> le(const QSqlDatabase& db, const QStringList& tabelas)
    {
        return guardadoDaLigacao<int>(db, "k", tabelas, [&] { return std::make_shared<const int>(++n); });
    }
};

} // namespace

TEST_F(DatabaseTest, AWriteDropsOnlyWhatItsTableFeeds)
{
    struct Caso {
        const char* nome;
        std::vector<const char*> escrita; // on the program's connection
        bool relido;
    };
    const Caso casos[] = {
        {"a row added to another table", {"INSERT INTO pistas VALUES (3)"}, false},
        {"a row changed in another table", {"UPDATE pistas SET v = 9"}, false},
        {"rows deleted from another table", {"DELETE FROM pistas WHERE v > 0"}, false},
        {"a row added to the table", {"INSERT INTO topo VALUES (3)"}, true},
        {"the table named in another case", {"INSERT INTO TOPO VALUES (3)"}, true},
        {"a row deleted from the table", {"DELETE FROM topo WHERE v = 1"}, true},
        {"the table emptied at once", {"DELETE FROM topo"}, true},
        {"a write undone", {"BEGIN", "INSERT INTO topo VALUES (5)", "ROLLBACK"}, true},
        {"the table rebuilt under its name",
         {"CREATE TABLE novo (v)", "INSERT INTO novo SELECT v FROM topo", "DROP TABLE topo",
          "ALTER TABLE novo RENAME TO topo"},
         true},
        {"another table without rowids written", {"INSERT INTO semrowid VALUES (1)"}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        closeAllDatabases();
        QFile::remove(path("w.sqlite"));
        QSqlDatabase db = createDatabase(path("w.sqlite"));
        exec(db, "CREATE TABLE topo (v)");
        exec(db, "CREATE TABLE pistas (v)");
        exec(db, "CREATE TABLE semrowid (v PRIMARY KEY) WITHOUT ROWID");
        exec(db, "INSERT INTO topo VALUES (1)");
        exec(db, "INSERT INTO pistas VALUES (1)");
        Leituras l;
        const auto antes = l.le(db, {"topo"});
        EXPECT_EQ(l.le(db, {"topo"}), antes);
        for (const char* sql : c.escrita) exec(db, sql);
        const auto depois = l.le(db, {"topo"});
        EXPECT_EQ(depois != antes, c.relido);
        EXPECT_EQ(l.le(db, {"topo"}), depois);
    }
}

// Another connection's commit is learned from the file at the next use,
// with nothing read on the program's connection in between; what only reads
// the file, or writes and takes it back, keeps what is kept.
TEST_F(DatabaseTest, AWriteThroughAnotherConnectionDropsEverythingKept)
{
    struct Caso {
        const char* nome;
        const char* outra; // run by the other connection
        bool relido;
    };
    const Caso casos[] = {
        {"a row added to another table", "INSERT INTO pistas VALUES (1)", true},
        {"a row changed in the table", "UPDATE topo SET v = 0", true},
        {"a read", "SELECT count(*) FROM topo", false},
        {"a write taken back", "BEGIN IMMEDIATE; INSERT INTO topo VALUES (2); ROLLBACK", false},
    };
    for (const char* modo : {"DELETE", "WAL"}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(modo) + ": " + c.nome);
            closeAllDatabases();
            for (const char* sufixo : {"", "-wal", "-shm"}) QFile::remove(path("w.sqlite") + sufixo);
            QSqlDatabase db = createDatabase(path("w.sqlite"));
            exec(db, QStringLiteral("PRAGMA journal_mode = %1").arg(modo));
            exec(db, "CREATE TABLE topo (v)");
            exec(db, "CREATE TABLE pistas (v)");
            exec(db, "INSERT INTO topo VALUES (1)");
            Leituras l;
            const auto antes = l.le(db, {"topo"});
            sqlite3* outra = nullptr;
            ASSERT_EQ(sqlite3_open(path("w.sqlite").toUtf8().constData(), &outra), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(outra, c.outra, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(outra);
            const auto depois = l.le(db, {"topo"});
            EXPECT_EQ(depois != antes, c.relido);
            EXPECT_EQ(l.le(db, {"topo"}), depois);
            // A change of the program's own that it takes back, having written nothing.
            {
                Transaction recusada(db);
                exec(db, "SELECT count(*) FROM topo");
            }
            EXPECT_EQ(l.le(db, {"topo"}), depois);
        }
    }
    // Reopened: read again.
    QSqlDatabase db = openDatabase(path("w.sqlite"));
    Leituras l;
    const auto reaberta = l.le(db, {"topo"});
    db = QSqlDatabase();
    closeAllDatabases();
    db = openDatabase(path("w.sqlite"));
    EXPECT_NE(l.le(db, {"topo"}), reaberta);
}

TEST_F(DatabaseTest, WhatAnotherConnectionReadIsKeptOnlyWhereItsTablesDidNotChange)
{
    QSqlDatabase db = createDatabase(path("w.sqlite"));
    exec(db, "CREATE TABLE topo (v)");
    exec(db, "CREATE TABLE pistas (v)");
    exec(db, "INSERT INTO topo VALUES (1)");
    const InstantaneoTabelas antes(db);
    std::vector<GuardadoSolto> lidos;
    {
        const QSqlDatabase propria = abreLigacaoDaThread(path("w.sqlite"), "leitura");
        guardadoDaLigacao<int>(propria, "topo", {"topo"}, [] { return std::make_shared<const int>(1); });
        guardadoDaLigacao<int>(propria, "pistas", {"pistas"}, [] { return std::make_shared<const int>(2); });
        guardadoDaLigacao<int>(propria, "ambas", {"topo", "pistas"}, [] { return std::make_shared<const int>(3); });
        lidos = largaGuardados(propria);
        EXPECT_EQ(largaGuardados(propria).size(), 0u);
    }
    fechaLigacaoDaThread("leitura");
    ASSERT_EQ(lidos.size(), 3u);
    exec(db, "INSERT INTO pistas VALUES (7)"); // after `antes`: what read pistas may be stale
    EXPECT_EQ(acolheGuardados(db, std::move(lidos), antes), 1);
    int relidos = 0;
    const auto le = [&](const char* chave, const QStringList& tabelas) {
        return *guardadoDaLigacao<int>(db, chave, tabelas,
                                       [&] { return std::make_shared<const int>(100 + ++relidos); });
    };
    EXPECT_EQ(le("topo", {"topo"}), 1);
    EXPECT_EQ(le("pistas", {"pistas"}), 101);
    EXPECT_EQ(le("ambas", {"topo", "pistas"}), 102);
    // What is read here meanwhile stays.
    std::vector<GuardadoSolto> tarde{{"pistas", {"pistas"}, std::make_shared<const int>(5)}};
    EXPECT_EQ(acolheGuardados(db, std::move(tarde), InstantaneoTabelas(db)), 0);
    EXPECT_EQ(le("pistas", {"pistas"}), 101);
}

TEST_F(DatabaseTest, AFirstUseWaitsForWhatIsReadAheadInsteadOfReadingItAgain)
{
    QSqlDatabase db = createDatabase(path("w.sqlite"));
    exec(db, "CREATE TABLE topo (v)");
    const InstantaneoTabelas antes(db);
    int esperas = 0;
    defineLeituraAntecipada(db.connectionName(), [&] {
        ++esperas;
        std::vector<GuardadoSolto> lidos{{"topo", {"topo"}, std::make_shared<const int>(7)}};
        acolheGuardados(db, std::move(lidos), antes);
    });
    int leituras = 0;
    const auto le = [&](const char* chave) {
        return *guardadoDaLigacao<int>(db, chave, {"topo"}, [&] { return std::make_shared<const int>(++leituras); });
    };
    EXPECT_EQ(le("topo"), 7);
    EXPECT_EQ(le("outro"), 1); // not read ahead: read here, the wait done once
    EXPECT_EQ(esperas, 1);
    EXPECT_EQ(leituras, 1);
}

namespace {

// The values of topo in stored order as the sqlite3 shell reads them in the
// file at `f`, and the file's integrity check.
QString noFicheiro(const QString& f)
{
    return shellSqlite(f, "SELECT group_concat(v) FROM (SELECT v FROM topo ORDER BY rowid);\n"
                          "PRAGMA integrity_check;\n");
}

// Another program's way to deliver an updated file: a copy beside it,
// changed, renamed over it.
void preparaCopia(const QString& f, const char* modo, const QString& alteracao)
{
    const QString novo = f + ".novo";
    ASSERT_EQ(shellSqlite(f, QString(".backup '%1'\n").arg(novo)), "");
    ASSERT_EQ(shellSqlite(novo, QString("PRAGMA journal_mode = %1;\n%2\n").arg(modo, alteracao)),
              QString(modo).toLower() + "\n");
}
void poeCopia(const QString& f)
{
    ASSERT_EQ(std::rename(QFile::encodeName(f + ".novo").constData(), QFile::encodeName(f).constData()), 0);
}
void substitui(const QString& f, const char* modo, const QString& alteracao)
{
    preparaCopia(f, modo, alteracao);
    poeCopia(f);
}

// topo (v) holding 1, in journal mode `modo`, and a table kept in memory
// from it: its values in stored order.
struct Topo {
    Topo(const QString& f, const char* modo) : db(createDatabase(f))
    {
        exec(db, QString("PRAGMA journal_mode = %1").arg(modo));
        exec(db, "CREATE TABLE topo (v)");
        exec(db, "INSERT INTO topo VALUES (1)");
    }
    QString guardado()
    {
        return *guardadoDaLigacao<QString>(db, "topo", {"topo"}, [&] {
            QSqlQuery q = query(db, "SELECT group_concat(v) FROM (SELECT v FROM topo ORDER BY rowid)");
            q.next();
            return std::make_shared<const QString>(q.value(0).toString());
        });
    }
    QSqlDatabase db;
};

} // namespace

// A file that another program puts at the path (renamed over the one open)
// is read from then on, and written: a kept table, a statement and a reopen
// show it, and changes land in it, in both journal modes.
TEST_F(DatabaseTest, AFileReplacedByRenameIsReadAndWrittenInItsPlace)
{
    SALTA_SEM_SHELL_SQLITE();
    for (const char* modo : {"DELETE", "WAL"}) {
        SCOPED_TRACE(modo);
        closeAllDatabases();
        const QString f = path(QString("w-%1.sqlite").arg(modo));
        Topo t(f, modo);
        EXPECT_EQ(t.guardado(), "1");
        substitui(f, modo, "UPDATE topo SET v = 2;");
        EXPECT_EQ(t.guardado(), "2");
        substitui(f, modo, "INSERT INTO topo VALUES (3);");
        {
            QSqlQuery q = query(t.db, "SELECT count(*) FROM topo");
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 2);
        }
        substitui(f, modo, "INSERT INTO topo VALUES (4);");
        {
            QSqlQuery q = query(openDatabase(f), "SELECT count(*) FROM topo");
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 3);
        }
        // Changes made right after a replacement, nothing read in between.
        substitui(f, modo, "INSERT INTO topo VALUES (5);");
        {
            Transaction tx(t.db);
            exec(t.db, "INSERT INTO topo VALUES (6)");
            EXPECT_EQ(errorOf([&] { tx.commit(); }), 0);
        }
        substitui(f, modo, "INSERT INTO topo VALUES (7);");
        EXPECT_EQ(errorOf([&] { exec(t.db, "INSERT INTO topo VALUES (8)"); }), 0);
        EXPECT_EQ(noFicheiro(f), "2,3,4,5,6,7,8\nok\n");
        EXPECT_EQ(t.guardado(), "2,3,4,5,6,7,8");
    }
}

// A change whose file is replaced after its write lock was taken, or while
// it is committed, is told as not made, naming the file; the file at the
// path keeps the other program's rows alone, and the next change lands in it.
TEST_F(DatabaseTest, AChangeWhoseFileIsReplacedBeforeItsCommitEndsIsToldAsNotMade)
{
    SALTA_SEM_SHELL_SQLITE();
    const auto naoFeita = [](Transaction& tx, const QString& f) {
        try {
            tx.commit();
            ADD_FAILURE() << "told as made";
        } catch (const DbError& e) {
            EXPECT_EQ(e.numero, dberro::FicheiroSubstituido);
            EXPECT_TRUE(e.descricao.contains("não foi gravada")) << e.descricao.toStdString();
            EXPECT_TRUE(e.descricao.contains(QDir::toNativeSeparators(f))) << e.descricao.toStdString();
        }
    };
    for (const char* modo : {"DELETE", "WAL"}) {
        SCOPED_TRACE(modo);
        closeAllDatabases();
        const QString f = path(QString("w-%1.sqlite").arg(modo));
        Topo t(f, modo);
        {
            Transaction tx(t.db);
            exec(t.db, "INSERT INTO topo VALUES (9)");
            substitui(f, modo, "INSERT INTO topo VALUES (2);");
            naoFeita(tx, f);
        }
        EXPECT_EQ(noFicheiro(f), "1,2\nok\n");
        EXPECT_EQ(t.guardado(), "1,2");

        // Renamed over the file after the lock was taken, before the first
        // write: the write or the commit is refused as not made.
        {
            Transaction tx(t.db);
            substitui(f, modo, "INSERT INTO topo VALUES (5);");
            try {
                exec(t.db, "INSERT INTO topo VALUES (9)");
                naoFeita(tx, f);
            } catch (const DbError& e) {
                EXPECT_EQ(e.numero, dberro::FicheiroSubstituido) << e.descricao.toStdString();
                EXPECT_TRUE(e.descricao.contains("não foi gravada")) << e.descricao.toStdString();
                EXPECT_TRUE(e.descricao.contains(QFileInfo(f).fileName())) << e.descricao.toStdString();
            }
        }
        EXPECT_EQ(noFicheiro(f), "1,2,5\nok\n");
        EXPECT_EQ(t.guardado(), "1,2,5");
        exec(t.db, "DELETE FROM topo WHERE v = 5");

        // Renamed over the file while the engine commits: as it writes
        // (rollback journal) or just after (write-ahead log).
        preparaCopia(f, modo, "INSERT INTO topo VALUES (3);");
        confereLigacao(t.db);
        static QByteArray de, para;
        de = QFile::encodeName(f + ".novo");
        para = QFile::encodeName(f);
        sqlite3* h = sqliteHandle(t.db);
        if (std::string(modo) == "WAL")
            sqlite3_wal_hook(
                h,
                [](void*, sqlite3* ligacao, const char* base, int) {
                    std::rename(de.constData(), para.constData());
                    return sqlite3_wal_checkpoint(ligacao, base); // as the program's own hook does next
                },
                nullptr);
        else
            sqlite3_commit_hook(
                h, [](void*) { return std::rename(de.constData(), para.constData()); }, nullptr);
        {
            Transaction tx(t.db);
            exec(t.db, "INSERT INTO topo VALUES (8)");
            naoFeita(tx, f);
        }
        EXPECT_EQ(noFicheiro(f), "1,2,3\nok\n");
        exec(t.db, "INSERT INTO topo VALUES (4)");
        EXPECT_EQ(noFicheiro(f), "1,2,3,4\nok\n");
        EXPECT_EQ(t.guardado(), "1,2,3,4");
    }
}

// A file taken away from the path is told as not found, and nothing is
// written to the one left open; put back, it is used again.
TEST_F(DatabaseTest, AFileTakenAwayFromThePathIsToldAndNotWritten)
{
    SALTA_SEM_SHELL_SQLITE();
    const QString f = path("w.sqlite"), fora = path("fora.sqlite");
    const QByteArray noCaminho = QFile::encodeName(f), aoLado = QFile::encodeName(fora);
    Topo t(f, "DELETE");
    EXPECT_EQ(t.guardado(), "1");
    {
        Transaction tx(t.db);
        exec(t.db, "INSERT INTO topo VALUES (2)");
        ASSERT_EQ(std::rename(noCaminho.constData(), aoLado.constData()), 0);
        EXPECT_EQ(errorOf([&] { tx.commit(); }), dberro::FicheiroNaoEncontrado);
    }
    EXPECT_EQ(errorOf([&] { t.guardado(); }), dberro::FicheiroNaoEncontrado);
    EXPECT_EQ(errorOf([&] { exec(t.db, "INSERT INTO topo VALUES (3)"); }), dberro::FicheiroNaoEncontrado);
    EXPECT_EQ(errorOf([&] {
                  Transaction tx(t.db);
                  exec(t.db, "INSERT INTO topo VALUES (3)");
                  tx.commit();
              }),
              dberro::FicheiroNaoEncontrado);
    EXPECT_EQ(noFicheiro(fora), "1\nok\n");
    ASSERT_EQ(std::rename(aoLado.constData(), noCaminho.constData()), 0);
    exec(t.db, "INSERT INTO topo VALUES (4)");
    EXPECT_EQ(t.guardado(), "1,4");
}

// A database reached through a symbolic link is watched at the path as it is
// named: a file that another program renames over the link is read and
// written from then on, through the connection held all along.
TEST_F(DatabaseTest, AFileRenamedOverALinkIsReadAndWrittenInItsPlace)
{
    SALTA_SEM_SHELL_SQLITE();
    const QString alvo = path("alvo.sqlite"), ligacao = path("ligacao.sqlite");
    ASSERT_EQ(shellSqlite(alvo, "CREATE TABLE topo (v); INSERT INTO topo VALUES (1);"), "");
    ASSERT_TRUE(QFile::link(alvo, ligacao));
    QSqlDatabase db = openDatabase(ligacao);
    const auto guardado = [&] {
        return *guardadoDaLigacao<QString>(db, "topo", {"topo"}, [&] {
            QSqlQuery q = query(db, "SELECT group_concat(v) FROM (SELECT v FROM topo ORDER BY rowid)");
            q.next();
            return std::make_shared<const QString>(q.value(0).toString());
        });
    };
    EXPECT_EQ(guardado(), "1");
    exec(db, "INSERT INTO topo VALUES (2)");
    EXPECT_EQ(noFicheiro(alvo), "1,2\nok\n");

    // The link replaced by a copy with another program's change.
    const QString novo = path("novo.sqlite");
    ASSERT_TRUE(QFile::copy(alvo, novo));
    ASSERT_EQ(shellSqlite(novo, "INSERT INTO topo VALUES (3);"), "");
    ASSERT_EQ(std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(ligacao).constData()), 0);
    ASSERT_FALSE(QFileInfo(ligacao).isSymLink());
    {
        const AccaoOperador accao;
        EXPECT_EQ(guardado(), "1,2,3");
    }
    exec(db, "INSERT INTO topo VALUES (4)");
    {
        Transaction tx(db);
        exec(db, "INSERT INTO topo VALUES (5)");
        tx.commit();
    }
    EXPECT_EQ(noFicheiro(ligacao), "1,2,3,4,5\nok\n");
    EXPECT_EQ(noFicheiro(alvo), "1,2\nok\n");
    EXPECT_EQ(openDatabase(ligacao).connectionName(), db.connectionName());
}

// In write-ahead mode, the program's own frames that another program's read
// keeps in the log are waited for before the file left is let go; while they
// cannot be copied into it, nothing is read from or written to the file put
// in its place, and the operator is told why. Once the read ends, the new
// file is used with every row it holds.
TEST_F(DatabaseTest, AReplacedWalFileIsLetGoOnlyOnceItsFramesAreInIt)
{
    SALTA_SEM_SHELL_SQLITE();
    setEsperaBloqueioMs(300);
    const QString f = path("w.sqlite");
    Topo t(f, "WAL");
    EXPECT_EQ(t.guardado(), "1");
    preparaCopia(f, "WAL", "INSERT INTO topo VALUES (3);");
    {
        const ShellComTransaccao leitor(f, "BEGIN; SELECT count(*) FROM topo;");
        ASSERT_TRUE(leitor.pronta()) << leitor.erros().toStdString();
        exec(t.db, "INSERT INTO topo VALUES (2)"); // its frames stay in the log past the reader's snapshot
        poeCopia(f);
        for (int i = 0; i < 2; ++i) {
            const AccaoOperador accao;
            const auto [numero, mensagem] = errorAndMessageOf([&] { exec(t.db, "INSERT INTO topo VALUES (9)"); });
            EXPECT_EQ(numero, dberro::FicheiroEmUso) << mensagem.toStdString();
            EXPECT_TRUE(mensagem.contains(QDir::toNativeSeparators(f))) << mensagem.toStdString();
        }
    }
    const AccaoOperador accao;
    EXPECT_EQ(t.guardado(), "1,3");
    EXPECT_EQ(noFicheiro(f), "1,3\nok\n");
    exec(t.db, "INSERT INTO topo VALUES (4)");
    EXPECT_EQ(noFicheiro(f), "1,3,4\nok\n");
}

// An action whose look at the path finds the file as it was when it was last
// read, changed well before that, reads nothing of it; a write by another
// program since, however soon after, is read and seen.
TEST_F(DatabaseTest, AFileNotWrittenSinceItWasReadIsNotReadAgain)
{
    SALTA_SEM_SHELL_SQLITE();
    const QString f = path("w.sqlite");
    struct statfs fs = {};
    ASSERT_EQ(statfs(QFile::encodeName(dir.path()).constData(), &fs), 0);
    if (fs.f_type != 0xEF53 && fs.f_type != 0x01021994 && fs.f_type != 0x58465342 && fs.f_type != 0x9123683E)
        GTEST_SKIP() << "the temporary folder is not on a local file system that the check knows";
    Topo t(f, "DELETE");
    // Until the file's last change is more than 2 s old; the wait is bounded
    // by a minute, not timed.
    const auto velho = [&] {
        struct stat st = {};
        timespec agora = {};
        clock_gettime(CLOCK_REALTIME_COARSE, &agora);
        return ::stat(QFile::encodeName(f).constData(), &st) == 0 && st.st_ctim.tv_sec + 3 < agora.tv_sec;
    };
    for (int i = 0; i < 600 && !velho(); ++i) QThread::msleep(100);
    ASSERT_TRUE(velho());
    const auto leituras = [&](const std::function<void()>& f2) {
        const quint64 antes = conferenciasFeitas().leituras;
        const AccaoOperador accao;
        f2();
        return conferenciasFeitas().leituras - antes;
    };
    EXPECT_EQ(t.guardado(), "1");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(leituras([&] { EXPECT_EQ(t.guardado(), "1"); }), 0u) << i;
    ASSERT_EQ(shellSqlite(f, "UPDATE topo SET v = 2;"), "");
    EXPECT_EQ(leituras([&] { EXPECT_EQ(t.guardado(), "2"); }), 1u);
    // Changed just now: read at every check until the change is old.
    ASSERT_EQ(shellSqlite(f, "UPDATE topo SET v = 3;"), "");
    EXPECT_EQ(leituras([&] { EXPECT_EQ(t.guardado(), "3"); }), 1u);
    EXPECT_EQ(leituras([&] { EXPECT_EQ(t.guardado(), "3"); }), 1u);
}

// A copy written over the file in place (same inode) is read, also when its
// change counter happens to equal the file's: two files given the same
// number of commits since they were one carry equal counters.
TEST_F(DatabaseTest, AFileCopiedOverInPlaceIsReadWhateverItsChangeCounter)
{
    SALTA_SEM_SHELL_SQLITE();
    const QString f = path("w.sqlite"), copia = path("copia.sqlite");
    Topo t(f, "DELETE");
    ASSERT_TRUE(QFile::copy(f, copia));
    // One commit each: the copy's adds pages.
    ASSERT_EQ(shellSqlite(copia, "BEGIN; UPDATE topo SET v = 3; CREATE TABLE extra (x);\n"
                                 "INSERT INTO extra VALUES (zeroblob(20000)); COMMIT;"),
              "");
    ASSERT_EQ(shellSqlite(f, "UPDATE topo SET v = 2;"), "");
    {
        const AccaoOperador accao;
        EXPECT_EQ(t.guardado(), "2");
    }
    const auto cabecalho = [](const QString& ficheiro) {
        QFile q(ficheiro);
        return q.open(QIODevice::ReadOnly) ? q.read(40).mid(24, 4) : QByteArray();
    };
    ASSERT_EQ(cabecalho(copia), cabecalho(f)) << "the two files' counters differ: the case is not made";
    struct stat antes = {}, depois = {};
    ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &antes), 0);
    {
        QFile origem(copia), destino(f);
        ASSERT_TRUE(origem.open(QIODevice::ReadOnly));
        ASSERT_TRUE(destino.open(QIODevice::ReadWrite)); // written over, not replaced
        ASSERT_EQ(destino.write(origem.readAll()), origem.size());
        ASSERT_TRUE(destino.resize(origem.size()));
    }
    ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &depois), 0);
    ASSERT_EQ(antes.st_ino, depois.st_ino);
    const AccaoOperador accao;
    EXPECT_EQ(t.guardado(), "3");
    EXPECT_EQ(noFicheiro(f), "3\nok\n");
}

// Inside an operator action the file is looked at once, whatever the reads;
// another program's commit or file during the action is seen at the next
// one, and a change still looks at the file itself.
TEST_F(DatabaseTest, InsideAnOperatorActionTheFileIsLookedAtOnce)
{
    SALTA_SEM_SHELL_SQLITE();
    const QString f = path("w.sqlite");
    Topo t(f, "DELETE");
    t.guardado();
    const auto olhares = [](const Conferencias& antes) {
        const Conferencias c = conferenciasFeitas();
        return std::pair<quint64, quint64>{c.identidade - antes.identidade, c.dados - antes.dados};
    };
    {
        const Conferencias antes = conferenciasFeitas();
        for (int i = 0; i < 3; ++i) t.guardado();
        EXPECT_EQ(olhares(antes), (std::pair<quint64, quint64>{3, 3})) << "outside any action: at every use";
    }
    {
        AccaoOperador accao;
        const Conferencias antes = conferenciasFeitas();
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(t.guardado(), "1");
            query(t.db, "SELECT count(*) FROM topo");
            openDatabase(f);
            AccaoOperador dentro;
            percorre(t.db, "SELECT v FROM topo", {}, [](sqlite3_stmt*) {});
        }
        EXPECT_EQ(olhares(antes), (std::pair<quint64, quint64>{1, 1}));
        ASSERT_EQ(shellSqlite(f, "UPDATE topo SET v = 2;"), "");
        EXPECT_EQ(t.guardado(), "1");
    }
    {
        AccaoOperador accao;
        EXPECT_EQ(t.guardado(), "2");
        substitui(f, "DELETE", "UPDATE topo SET v = 3;");
        EXPECT_EQ(t.guardado(), "2");
        exec(t.db, "INSERT INTO topo VALUES (4)");
        EXPECT_EQ(noFicheiro(f), "3,4\nok\n");
    }
    {
        AccaoOperador accao;
        EXPECT_EQ(t.guardado(), "3,4");
        substitui(f, "DELETE", "UPDATE topo SET v = 5;");
    }
    AccaoOperador accao;
    QSqlQuery q = query(openDatabase(f), "SELECT group_concat(v) FROM topo");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "5,5");
}

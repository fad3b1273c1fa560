#include "platform/AccessImport.h"
#include "platform/Database.h"

#include "DbErrorOf.h"
#include "support/TestData.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

using namespace vorn::platform;

namespace {

// The tables as mdb-tables prints them, one a line.
QStringList mdbTables(const QString& file)
{
    QProcess p;
    p.start("mdb-tables", {"-1", file});
    p.waitForFinished(120000);
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    out.sort();
    return out;
}

QString mdbExport(const QString& file, const QString& table)
{
    QProcess p;
    p.start("mdb-export", {"-b", "hex", "-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S", file, table});
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class AccessImportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { closeAllDatabases(); }

    // The shared file is read-only data: work on a copy.
    QString copyOf(const QString& shared)
    {
        const QString target = dir.filePath(QFileInfo(shared).fileName());
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(shared, target));
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return target;
    }

    // Every table, row count and value of the twin equals what mdb-export prints.
    void expectSameAsExport(const QString& access)
    {
        QSqlDatabase db = openDatabase(access);
        const QStringList tables = mdbTables(access);
        ASSERT_FALSE(tables.isEmpty());
        // The same tables, no more and no fewer.
        QStringList twinTables;
        QSqlQuery t = query(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (t.next()) twinTables << t.value(0).toString();
        twinTables.sort();
        EXPECT_EQ(twinTables, tables);
        for (const QString& table : tables) {
            SCOPED_TRACE(table.toStdString());
            expectTableSameAsExport(db, table, parseExportCsv(mdbExport(access, table)));
        }
    }

    // The twin's table holds the rows that mdb-export printed (header first).
    void expectTableSameAsExport(const QSqlDatabase& db, const QString& table, const QList<QStringList>& rows)
    {
        ASSERT_FALSE(rows.isEmpty());
        const QStringList header = rows.first();
        // The same columns in the same order.
        QSqlQuery cols = query(db, QString("SELECT * FROM \"%1\" LIMIT 0").arg(table));
        QStringList twinColumns;
        for (int c = 0; c < cols.record().count(); ++c) twinColumns << cols.record().fieldName(c);
        EXPECT_EQ(twinColumns, header);
        QSqlQuery q = query(db, QString("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        int r = 1;
        while (q.next()) {
            ASSERT_LT(r, rows.size());
            for (int c = 0; c < header.size(); ++c) {
                const QString& want = rows[r][c];
                const QVariant got = q.value(header[c]);
                if (want.isNull()) {
                    EXPECT_TRUE(got.isNull()) << header[c].toStdString() << " row " << r;
                } else if (got.typeId() == QMetaType::QByteArray) {
                    EXPECT_EQ(got.toByteArray().toHex().toUpper(), want.toLatin1().toUpper())
                        << header[c].toStdString() << " row " << r;
                } else if (got.typeId() == QMetaType::Double) {
                    EXPECT_DOUBLE_EQ(got.toDouble(), want.toDouble()) << header[c].toStdString();
                } else {
                    EXPECT_EQ(got.toString(), want) << header[c].toStdString() << " row " << r;
                }
            }
            ++r;
        }
        EXPECT_EQ(r, rows.size()) << "row count";
    }

    QTemporaryDir dir;
};

} // namespace

TEST(ExportCsv, SplitsQuotedFieldsNullsAndLineBreaks)
{
    struct Case {
        QString text;
        QList<QStringList> rows;
    };
    const QString nul;
    const Case cases[] = {
        {"a,b\n1,\"x\"\n", {{"a", "b"}, {"1", "x"}}},
        {"a,b\n,\"\"\n", {{"a", "b"}, {nul, ""}}},
        {"a\n\"dito \"\"assim\"\", não\"\n", {{"a"}, {"dito \"assim\", não"}}},
        {"a,b\n\"linha 1\r\nlinha 2\",2\n", {{"a", "b"}, {"linha 1\r\nlinha 2", "2"}}},
        {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"a,b\r\n\"\",\"x\"\"\"\r\n", {{"a", "b"}, {"", "x\""}}},
    };
    for (const Case& c : cases) {
        const auto got = parseExportCsv(c.text);
        ASSERT_EQ(got.size(), c.rows.size()) << c.text.toStdString();
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], c.rows[i]) << c.text.toStdString();
            for (int k = 0; k < got[i].size(); ++k)
                EXPECT_EQ(got[i][k].isNull(), c.rows[i][k].isNull()) << c.text.toStdString();
        }
        // Fed one character at a time (a doubled quote or CR LF split between
        // pieces) the rows are the same.
        QList<QStringList> pieces;
        ExportCsvParser p([&](const QStringList& r) { pieces << r; });
        for (QChar ch : c.text) p.feed(QStringView(&ch, 1));
        p.finish();
        EXPECT_EQ(pieces, c.rows) << c.text.toStdString();
    }
}

TEST_F(AccessImportTest, Jet3FileImportsEveryTableAndValue)
{
    VORN_REQUIRE_SHARED_DATA(shared, "access/nwind.mdb");
    const QString access = copyOf(shared);
    expectSameAsExport(access);
    EXPECT_EQ(QFile::permissions(dir.filePath("nwind.sqlite")) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner); // owner-only twin

    QSqlDatabase db = openDatabase(access);
    // Pictures byte for byte, accented text, case-insensitive text columns.
    QSqlQuery q = query(db, "SELECT Picture FROM Categories WHERE CategoryName = ?", {QString("BEVERAGES")});
    ASSERT_TRUE(q.next());
    const QByteArray pic = q.value(0).toByteArray();
    EXPECT_GT(pic.size(), 10000);
    EXPECT_EQ(pic.left(4).toHex().toUpper(), "151C2F00");
    q = query(db, "SELECT count(*) FROM Orders WHERE jetlike(?, ShipAddress)", {QString("*BOLÍVAR*")});
    ASSERT_TRUE(q.next());
    EXPECT_GT(q.value(0).toInt(), 0);
    q = query(db, "SELECT count(*) FROM \"order details\"");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2155);
}

TEST_F(AccessImportTest, Access2007FileImportsEveryTableAndValue)
{
    VORN_REQUIRE_SHARED_DATA(shared, "access/ASampleDatabase.accdb");
    expectSameAsExport(copyOf(shared));
}

TEST_F(AccessImportTest, TwinIsReusedWhileNewerAndRedoneWhenOlder)
{
    VORN_REQUIRE_SHARED_DATA(shared, "access/nwind.mdb");
    const QString access = copyOf(shared);
    const QString twin = dir.filePath("nwind.sqlite");
    {
        QSqlDatabase db = openDatabase(access);
        exec(db, "CREATE TABLE marca (v)");
    }
    closeAllDatabases();
    // Reused: the mark survives.
    EXPECT_TRUE(tableExists(openDatabase(access), "marca"));
    closeAllDatabases();

    // The Access file changed after the import: imported again.
    QFile f(access);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QFileInfo(twin).lastModified().addSecs(10), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_FALSE(tableExists(openDatabase(access), "marca"));
    EXPECT_TRUE(tableExists(openDatabase(access), "Customers"));
    closeAllDatabases();

    // Without the Access file the twin is opened as it is.
    ASSERT_TRUE(QFile::remove(access));
    EXPECT_TRUE(tableExists(openDatabase(access), "customers"));
}

TEST_F(AccessImportTest, FileNameStartingWithADashIsNotAnOption)
{
    VORN_REQUIRE_SHARED_DATA(shared, "access/ASampleDatabase.accdb");
    const QString original = QDir::currentPath();
    ASSERT_TRUE(QFile::copy(shared, dir.filePath("-b.accdb")));
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QStringList tables;
    int erro = errorOf([&] {
        tables = accessTables("-b.accdb");
        importAccess("-b.accdb", "b.sqlite");
    });
    QDir::setCurrent(original);
    EXPECT_EQ(erro, 0);
    EXPECT_EQ(tables, QStringList{"Asset Items"});
    EXPECT_TRUE(tableExists(openDatabase(dir.filePath("b.sqlite")), "asset items"));
}

// Tables whose names start with "-" or "--" are imported like any other:
// no table name ever reaches a command line, where it would read as an
// option ("-hippers" as a request for help).
TEST_F(AccessImportTest, TableNamesStartingWithADashAreNotOptions)
{
    VORN_REQUIRE_SHARED_DATA(shared, "access/nwind.mdb");
    const QString access = copyOf(shared);
    {
        QFile f(access);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // Same length, so the catalog stays whole.
        bytes.replace("Shippers", "-hippers").replace("Products", "--oducts");
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    ASSERT_TRUE(mdbTables(access).contains("-hippers"));
    // The rows that mdb-export prints for the tables under their own names.
    QSqlDatabase db = openDatabase(access);
    for (const auto& [nome, original] : {std::pair{"-hippers", "Shippers"}, std::pair{"--oducts", "Products"}}) {
        SCOPED_TRACE(nome);
        expectTableSameAsExport(db, nome, parseExportCsv(mdbExport(shared, original)));
    }
}

// A number the Access file holds as NaN is not imported as Null (which would
// read as "no value" and hide the damage): it keeps its text.
TEST_F(AccessImportTest, ANaNIsNotImportedAsNull)
{
    VORN_REQUIRE_SHARED_DATA(shared, "access/nwind.mdb");
    const QString access = copyOf(shared);
    {
        // The Discount of order 10267, product 76 (0.15 as a float) made NaN.
        QFile f(access);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        constexpr qint64 posicao = 854763;
        ASSERT_TRUE(f.seek(posicao));
        ASSERT_EQ(f.read(4).toHex(), "9a99193e") << "not the sample this test knows";
        ASSERT_TRUE(f.seek(posicao));
        f.write(QByteArray::fromHex("0000c07f"));
    }
    QSqlDatabase db = openDatabase(access);
    QSqlQuery q = query(db, "SELECT Discount FROM \"Order Details\" WHERE OrderID = 10267 AND ProductID = 76");
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.value(0).isNull());
    EXPECT_EQ(q.value(0).toString().toLower(), "nan");
}

TEST_F(AccessImportTest, UnreadableAccessFileLeavesNoTwin)
{
    for (const char* name : {"lixo.mdb", "vazio.accdb"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (QByteArray(name) == "lixo.mdb") f.write(QByteArray(5000, '\x5a'));
        f.close();
        EXPECT_EQ(errorOf([&] { openDatabase(dir.filePath(name)); }), dberro::FormatoNaoReconhecido) << name;
    }
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(left, (QStringList{"lixo.mdb", "vazio.accdb"}));
}

namespace {

// A damaged copy of a sample file, as the import meets it.
struct Dano {
    const char* nome;
    const char* amostra; // in the shared data
    // Damages the bytes; false when they are not the sample this test knows.
    std::function<bool(QByteArray&)> estraga;
    // What the message tells, besides the file's path, and what it does not.
    QStringList diz;
    LimitesImportacao limites = {};
    QStringList naoDiz = {};
};

void PrintTo(const Dano& d, std::ostream* os) { *os << d.nome; }

constexpr int kPaginaJet3 = 2048;
constexpr int kPaginaJet4 = 4096;

std::function<bool(QByteArray&)> trunca(qsizetype tamanho)
{
    return [=](QByteArray& b) {
        b.truncate(tamanho);
        return true;
    };
}

std::function<bool(QByteArray&)> zeraPagina(qsizetype pagina, qsizetype tamanho)
{
    return [=](QByteArray& b) {
        if (b.size() < (pagina + 1) * tamanho) return false;
        b.replace(pagina * tamanho, tamanho, QByteArray(tamanho, '\0'));
        return true;
    };
}

std::function<bool(QByteArray&)> copiaPagina(qsizetype de, qsizetype para, qsizetype tamanho)
{
    return [=](QByteArray& b) {
        if (b.size() < (std::max(de, para) + 1) * tamanho) return false;
        b.replace(para * tamanho, tamanho, b.mid(de * tamanho, tamanho));
        return true;
    };
}

// Each of `posicoes` holds `antes` and is given `depois`.
std::function<bool(QByteArray&)> poeBytes(QList<qsizetype> posicoes, char antes, char depois)
{
    return [=](QByteArray& b) {
        for (qsizetype p : posicoes) {
            if (p >= b.size() || b[p] != antes) return false;
            b[p] = depois;
        }
        return true;
    };
}

// Every one of the `vezes` occurrences of `de` becomes `para`, as long.
std::function<bool(QByteArray&)> trocaTexto(const QByteArray& de, const QByteArray& para, int vezes)
{
    return [=](QByteArray& b) {
        if (b.count(de) != vezes || de.size() != para.size()) return false;
        b.replace(de, para);
        return true;
    };
}

LimitesImportacao limites(qint64 memoria, qint64 tempoMs)
{
    LimitesImportacao l;
    l.memoriaBase = memoria;
    l.memoriaPorByte = 0;
    l.tempoBaseMs = tempoMs;
    l.tempoMsPorMiB = 0;
    return l;
}

const Dano danos[] = {
    // mdbtools exits 0 and lists no table, telling the read error only on
    // its error output.
    {"Jet3Truncated", "access/nwind.mdb", trunca(16 << 10), {"mdb-schema", "error: reading page 18 failed."}},
    {"Jet4Truncated",
     "access/ASampleDatabase.accdb",
     trunca(32 << 10),
     {"mdb-schema", "error: reading page 17 failed."}},
    // No error anywhere: Employees just gives no rows, and an empty table
    // in the twin would read as a valid one.
    {"Jet3PageOfARowsZeroed",
     "access/nwind.mdb",
     zeraPagina(95, kPaginaJet3),
     {"a tabela 'Employees' deu 0 das 9 linhas"}},
    {"Jet4PageOfARowsZeroed",
     "access/ASampleDatabase.accdb",
     zeraPagina(43, kPaginaJet4),
     {"a tabela 'Asset Items' deu 0 das 65 linhas"}},
    // The pieces of a photo loop: read until memory runs out and then
    // written as Null.
    {"Jet3LongValuePagesLoop",
     "access/nwind.mdb",
     copiaPagina(111, 113, kPaginaJet3),
     {"o valor longo da coluna 'Photo' da linha 2 da tabela 'Employees' não pôde ser lido inteiro"}},
    // mdbtools writes a warning at some MB/s and never ends.
    {"Jet3ErrorFlood",
     "access/nwind.mdb",
     poeBytes({1524958}, '\0', '\xff'),
     {"mdb-schema escreveu mais de 64 KiB de erros", "Warning: mdb_col_to_string called on unsupported data type 0."}},
    // mdbtools loops with its memory growing: stopped by its memory limit...
    {"Jet3LoopPastItsMemory",
     "access/nwind.mdb",
     zeraPagina(744, kPaginaJet3),
     {"mdb-schema terminou com o sinal", "memória limitada a 64 MiB"},
     limites(qint64(64) << 20, 10 * 60'000)},
    // A crash far from the memory bound is not told as the bound.
    {"Jet3TableDefinitionZeroed",
     "access/nwind.mdb",
     zeraPagina(94, kPaginaJet3),
     {"mdb-schema terminou com o sinal 11", "Page 94"},
     {},
     {"memória"}},
    // ... or by its time, whichever comes first.
    {"Jet3LoopPastItsTime",
     "access/nwind.mdb",
     zeraPagina(744, kPaginaJet3),
     {"mdb-schema não terminou em 1 s"},
     limites(qint64(8) << 30, 1000)},
    // Files that read without any error but hold no table: the user
    // tables' catalog rows made queries, the catalog's page zeroed.
    {"Jet3NoTable",
     "access/nwind.mdb",
     poeBytes({46181, 45931, 45763, 45223, 1461667, 1461597, 1461527, 1460922}, '\1', '\5'),
     {"o ficheiro não tem nenhuma tabela"}},
    {"Jet4NoTable", "access/ASampleDatabase.accdb", zeraPagina(6, kPaginaJet4), {"o ficheiro não tem nenhuma tabela"}},
    // Names that the SQLite file cannot take as the Access file gives them:
    // what the engine said, with the Access file and the table.
    {"Jet3TwoTablesOfOneName",
     "access/nwind.mdb",
     trocaTexto("Shippers", "PRODUCTS", 26),
     {"a tabela 'PRODUCTS' não pôde ser copiada para o ficheiro SQLite", "already exists"}},
    {"Jet3ColumnNameWithABacktick",
     "access/nwind.mdb",
     trocaTexto("ShipperID", "Shipper`D", 6),
     {"a tabela 'Shippers' não pôde ser copiada para o ficheiro SQLite", "has no column named Shipper`D"}},
};

class DamagedAccessFile : public ::testing::TestWithParam<Dano> {
protected:
    void TearDown() override
    {
        closeAllDatabases();
        setLimitesImportacao({});
    }
    QTemporaryDir dir;
};

QByteArray hashOf(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// A damaged Access file fails the import with a message that names the file
// and what failed; the twin from an earlier import stays byte for byte.
TEST_P(DamagedAccessFile, FailsTheImportAndKeepsTheTwin)
{
    const Dano& d = GetParam();
    VORN_REQUIRE_SHARED_DATA(shared, d.amostra);
    ASSERT_TRUE(dir.isValid());
    const QFileInfo amostra(shared);
    const QString access = dir.filePath(amostra.fileName());
    const QString twin = dir.filePath(amostra.completeBaseName() + ".sqlite");
    {
        QFile f(shared);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        ASSERT_TRUE(d.estraga(bytes)) << "not the sample this test knows";
        QFile out(access);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    // The twin of an earlier import, older than the Access file.
    {
        QSqlDatabase db = createDatabase(twin);
        exec(db, "CREATE TABLE Employees (nome TEXT)");
        exec(db, "INSERT INTO Employees VALUES ('Nancy')");
    }
    closeAllDatabases();
    {
        QFile t(twin);
        ASSERT_TRUE(t.open(QIODevice::ReadWrite));
        ASSERT_TRUE(t.setFileTime(QFileInfo(access).lastModified().addSecs(-60), QFileDevice::FileModificationTime));
    }
    const QByteArray antes = hashOf(twin);
    ASSERT_FALSE(antes.isEmpty());

    setLimitesImportacao(d.limites);
    const auto [numero, mensagem] = errorAndMessageOf([&] { openDatabase(access); });
    EXPECT_EQ(numero, dberro::ImportacaoFalhou) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(access)) << mensagem.toStdString();
    for (const QString& parte : d.diz) EXPECT_TRUE(mensagem.contains(parte)) << mensagem.toStdString();
    for (const QString& parte : d.naoDiz) EXPECT_FALSE(mensagem.contains(parte)) << mensagem.toStdString();
    EXPECT_EQ(hashOf(twin), antes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{amostra.fileName(), amostra.completeBaseName() + ".sqlite"}));
    // No step is left running or unwaited for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

INSTANTIATE_TEST_SUITE_P(Samples, DamagedAccessFile, ::testing::ValuesIn(danos),
                         [](const ::testing::TestParamInfo<Dano>& i) { return std::string(i.param.nome); });

// A window is told of an import on its thread while it runs and once at its
// end, whether it fails or not.
TEST_F(AccessImportTest, AWindowIsToldWhileAnImportRuns)
{
    VORN_REQUIRE_SHARED_DATA(shared, "access/ASampleDatabase.accdb");
    const QString boa = copyOf(shared);
    const QString truncada = dir.filePath("truncada.accdb");
    {
        QFile f(shared);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QFile out(truncada);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.read(32 << 10));
    }
    QStringList avisos;
    setAvisoImportacao({[&](const QString& a) { avisos << a; }, [&] { avisos << "fim"; }});
    for (const auto& caso : {std::pair{boa, 0}, std::pair{truncada, dberro::ImportacaoFalhou}}) {
        const QString& ficheiro = caso.first;
        const int falha = caso.second;
        SCOPED_TRACE(ficheiro.toStdString());
        avisos.clear();
        EXPECT_EQ(errorOf([&] { importAccess(ficheiro, ficheiro + ".sqlite"); }), falha);
        ASSERT_GE(avisos.size(), 2);
        EXPECT_EQ(avisos.first(), ficheiro);
        EXPECT_EQ(avisos.count("fim"), 1);
        EXPECT_EQ(avisos.last(), "fim");
    }
    // Another thread's import is not told to this window.
    avisos.clear();
    std::thread outra(
        [&] { EXPECT_EQ(errorOf([&] { importAccess(truncada, truncada + ".sqlite"); }), dberro::ImportacaoFalhou); });
    outra.join();
    EXPECT_TRUE(avisos.isEmpty());
    setAvisoImportacao({});
}

// Options of mdbtools in the user's environment that make it write warnings
// do not fail the import.
TEST_F(AccessImportTest, MdbtoolsOptionsOfTheEnvironmentAreNotPassedOn)
{
    VORN_REQUIRE_SHARED_DATA(shared, "access/ASampleDatabase.accdb");
    const QString access = copyOf(shared);
    qputenv("MDBOPTS", "no_memo:use_index");
    const int erro = errorOf([&] { importAccess(access, dir.filePath("b.sqlite")); });
    qunsetenv("MDBOPTS");
    EXPECT_EQ(erro, 0);
}

namespace {

// The processes that this one started and has not yet waited for.
QSet<int> filhos()
{
    QSet<int> r;
    const QByteArray pai = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& nome : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numero = false;
        const int pid = nome.toInt(&numero);
        QFile f("/proc/" + nome + "/stat");
        if (!numero || !f.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray st = f.readAll();
        const QList<QByteArray> campos = st.mid(st.lastIndexOf(')') + 2).split(' ');
        if (campos.size() > 1 && campos[1] == pai) r.insert(pid);
    }
    return r;
}

} // namespace

// An Access file replaced while it is imported is imported again from the
// start; one replaced after its import by a file of an older time is not
// taken for the one imported; one that keeps changing fails the import, told,
// and the twin stays as it was.
TEST_F(AccessImportTest, AFileReplacedDuringOrAfterItsImportIsImportedAgain)
{
    VORN_REQUIRE_SHARED_DATA(shared, "access/nwind.mdb");
    const QString access = copyOf(shared);
    const QString twin = dir.filePath("nwind.sqlite");
    const auto expedidor = [&] {
        closeAllDatabases();
        QSqlQuery q = query(openDatabase(access), "SELECT CompanyName FROM Shippers WHERE ShipperID = 3");
        return q.next() ? q.value(0).toString() : QString();
    };
    // The sample with another name for a shipper, renamed over the file.
    const auto substitui = [&](const QByteArray& nome, const QDateTime& hora = {}) {
        QFile f(shared);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        ASSERT_EQ(bytes.count("Federal Shipping"), 2) << "not the sample this test knows";
        bytes.replace("Federal Shipping", nome);
        const QString novo = dir.filePath("novo.mdb");
        QFile out(novo);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
        if (hora.isValid()) {
            ASSERT_TRUE(out.setFileTime(hora, QFileDevice::FileModificationTime));
        }
        out.close();
        ASSERT_EQ(::rename(QFile::encodeName(novo).constData(), QFile::encodeName(access).constData()), 0);
    };

    // Replaced once the shippers were read: the schema and the table list
    // are the first two steps, then one export a table.
    const int passosAteExpedidores = 2 + int(accessTables(access).indexOf("Shippers")) + 1;
    ASSERT_GT(passosAteExpedidores, 2);
    QSet<int> passos;
    bool substituido = false;
    setAvisoImportacao({[&](const QString&) {
                            passos += filhos();
                            if (substituido || passos.size() <= passosAteExpedidores) return;
                            substitui("Federal Shipp1ng");
                            substituido = true;
                        },
                        {}});
    EXPECT_EQ(expedidor(), "Federal Shipp1ng");
    EXPECT_TRUE(substituido);
    setAvisoImportacao({});

    substitui("Federal Shipp2ng", QDateTime::fromSecsSinceEpoch(978307200)); // 2001
    EXPECT_EQ(expedidor(), "Federal Shipp2ng");

    closeAllDatabases();
    const QByteArray antes = hashOf(twin);
    substitui("Federal Shipp3ng");
    int vezes = 0;
    setAvisoImportacao({[&](const QString&) { substitui(++vezes % 2 ? "Federal Shipp4ng" : "Federal Shipp5ng"); }, {}});
    const auto [numero, mensagem] = errorAndMessageOf([&] { openDatabase(access); });
    setAvisoImportacao({});
    EXPECT_EQ(numero, dberro::ImportacaoFalhou) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(access) && mensagem.contains("mudou enquanto era importado"))
        << mensagem.toStdString();
    EXPECT_EQ(hashOf(twin), antes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"nwind.mdb", "nwind.sqlite"}));
}

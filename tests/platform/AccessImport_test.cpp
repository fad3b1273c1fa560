#include "platform/AccessImport.h"
#include "platform/Database.h"

#include "DbErrorOf.h"
#include "support/TestData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>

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

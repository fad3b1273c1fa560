#include "place/ReparaTabelas.h"

#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Schema.h"
#include "support/ShellSqlite.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

using namespace vorn;
using namespace vorn::platform;

namespace {

class ReparaTabelasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = createDatabase(dir.filePath("topo.sqlite"));
        criaTabelasToponimia(db);
    }
    void TearDown() override
    {
        db = QSqlDatabase();
        closeAllDatabases();
        setEsperaBloqueioMs(5000);
    }

    void fregCart(int codine, const QString& distrito, const QString& concelho, const QString& freguesia)
    {
        exec(db, "INSERT INTO FregCart (CodINE, Distrito, Concelho, Freguesia, Nut) VALUES (?, ?, ?, ?, '0')",
             {codine, distrito, concelho, freguesia});
    }
    // n placeholder rows whose names say they were never rebuilt.
    void enche(const QString& tabela, const QString& coluna, int n)
    {
        exec(db, QString("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                         "INSERT INTO %2 (%3, desig) SELECT i, 'antigo' FROM s")
                     .arg(n)
                     .arg(tabela, coluna));
    }
    QList<QPair<QString, QString>> linhas(const QString& tabela, const QString& coluna)
    {
        QList<QPair<QString, QString>> out;
        QSqlQuery q = query(db, QString("SELECT %1, desig FROM %2 ORDER BY rowid").arg(coluna, tabela));
        while (q.next()) out.append({q.value(0).toString(), q.value(1).toString()});
        return out;
    }
    int conta(const QString& tabela)
    {
        QSqlQuery q = query(db, QString("SELECT count(*) FROM %1").arg(tabela));
        q.next();
        return q.value(0).toInt();
    }
    QList<int> repara()
    {
        QList<int> erros;
        place::reparaTabelasAdministrativas(db, [&](const DbError& e) { erros << e.numero; });
        return erros;
    }

    QTemporaryDir dir;
    QSqlDatabase db;
};

} // namespace

TEST_F(ReparaTabelasTest, RowCountRulesDecideTheRebuild)
{
    struct Case {
        const char* tabela;
        const char* coluna;
        int linhas;
        bool reconstroi;
    };
    const Case cases[] = {
        {"distritos", "DD", 17, false},       {"distritos", "DD", 18, false},
        {"distritos", "DD", 19, true},        {"distritos", "DD", 0, true},
        {"concelhos", "DDCC", 278, false},    {"concelhos", "DDCC", 279, true},
        {"freguesias", "DDCCFF", 4036, true}, {"freguesias", "DDCCFF", 4037, false},
        {"freguesias", "DDCCFF", 4038, true},
    };
    fregCart(70101, "Évora", "Alandroal", "Nossa Senhora da Conceição");
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.tabela).arg(c.linhas).toStdString());
        for (const char* t : {"distritos", "concelhos", "freguesias"}) exec(db, QString("DELETE FROM %1").arg(t));
        // The other two tables are kept at a count that their rule leaves alone.
        enche("distritos", "DD", 1);
        enche("concelhos", "DDCC", 1);
        enche("freguesias", "DDCCFF", 4037);
        exec(db, QString("DELETE FROM %1").arg(c.tabela));
        enche(c.tabela, c.coluna, c.linhas);
        EXPECT_TRUE(repara().isEmpty());
        EXPECT_EQ(conta(c.tabela), c.reconstroi ? 1 : c.linhas);
        for (const char* t : {"distritos", "concelhos", "freguesias"}) {
            if (QString(t) != c.tabela) {
                EXPECT_EQ(conta(t), QString(t) == "freguesias" ? 4037 : 1) << t;
            }
        }
    }
}

TEST_F(ReparaTabelasTest, CodesTakeTheirLeadingZeroAndZeroCodesAreDropped)
{
    fregCart(10101, "Aveiro", "Águeda", "Agadão");
    fregCart(10102, "Aveiro", "Águeda", "Aguada de Baixo");
    fregCart(110203, "Lisboa", "Amadora", "Alfragide");
    fregCart(0, "Nenhum", "Nenhum", "Nenhuma");
    fregCart(80101, "Faro", "Albufeira", "Albufeira");
    fregCart(80102, "FARO", "Albufeira", "Ferreiras"); // same name in other case: one row
    fregCart(80103, "Fáro", "Albufeira", "Guia");      // another form of the name: its own row
    EXPECT_TRUE(repara().isEmpty());

    using L = QList<QPair<QString, QString>>;
    L distritos = linhas("distritos", "DD");
    for (auto& d : distritos) d.second = d.second.toLower(); // which of "Faro"/"FARO" stands is the engine's choice
    EXPECT_EQ(distritos, (L{{"01", "aveiro"}, {"08", "faro"}, {"08", "fáro"}, {"11", "lisboa"}}));
    EXPECT_EQ(linhas("concelhos", "DDCC"), (L{{"0101", "Águeda"}, {"0801", "Albufeira"}, {"1102", "Amadora"}}));
    EXPECT_EQ(linhas("freguesias", "DDCCFF"), (L{{"10101", "Agadão"},
                                                 {"10102", "Aguada de Baixo"},
                                                 {"80101", "Albufeira"},
                                                 {"80102", "Ferreiras"},
                                                 {"80103", "Guia"},
                                                 {"110203", "Alfragide"}}));
    // The parish code is a number: readers compare it with numbers.
    QSqlQuery q = query(db, "SELECT count(*) FROM freguesias WHERE DDCCFF = ?", {10101});
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// Jet groups names without regard to letter case, accented letters too; a
// name without its accent is another name.
TEST_F(ReparaTabelasTest, ANameInAnotherLetterCaseIsTheSameName)
{
    fregCart(70101, "Évora", "Évora", "Sé");
    fregCart(70102, "ÉVORA", "évora", "Horta das Figueiras");
    fregCart(70103, "Evora", "ÉVORA", "Malagueira");
    EXPECT_TRUE(repara().isEmpty());
    using L = QList<QPair<QString, QString>>;
    L distritos = linhas("distritos", "DD");
    for (auto& d : distritos) d.second = d.second.toLower();
    EXPECT_EQ(distritos, (L{{"07", "evora"}, {"07", "évora"}}));
    const L concelhos = linhas("concelhos", "DDCC");
    ASSERT_EQ(concelhos.size(), 1);
    EXPECT_EQ(concelhos[0].second.toLower(), "évora");
}

TEST_F(ReparaTabelasTest, EmptySourceChangesNothing)
{
    EXPECT_TRUE(repara().isEmpty());
    EXPECT_EQ(conta("concelhos"), 0);
    enche("freguesias", "DDCCFF", 12);
    EXPECT_TRUE(repara().isEmpty());
    EXPECT_EQ(conta("freguesias"), 12);
}

TEST_F(ReparaTabelasTest, FailuresAreReportedAndTheRestGoesOn)
{
    fregCart(70101, "Évora", "Alandroal", "Conceição");
    fregCart(70102, "Evora", "Alandroal", "São Brás");
    exec(db, "DROP TABLE concelhos");
    // A key the table refuses: that row is reported and skipped.
    exec(db, "CREATE UNIQUE INDEX so_um ON distritos (DD)");
    const QList<int> erros = repara();
    EXPECT_EQ(erros, (QList<int>{dberro::ValorDuplicado, dberro::TabelaNaoEncontrada}));
    EXPECT_EQ(conta("distritos"), 1);
    EXPECT_EQ(conta("freguesias"), 2);

    // No FregCart: a table due for a rebuild reports and keeps its rows
    // (distritos, with 1 row, is not due; concelhos is still missing).
    exec(db, "DROP TABLE FregCart");
    exec(db, "DELETE FROM freguesias");
    enche("freguesias", "DDCCFF", 3);
    EXPECT_EQ(repara(), (QList<int>{dberro::TabelaNaoEncontrada, dberro::TabelaNaoEncontrada}));
    EXPECT_EQ(conta("freguesias"), 3);
}

TEST_F(ReparaTabelasTest, ATableThatRefusesEveryRowKeepsItsRows)
{
    fregCart(70101, "Évora", "Alandroal", "Conceição");
    fregCart(70102, "Évora", "Alandroal", "São Brás");
    enche("freguesias", "DDCCFF", 5); // due for a rebuild (not 4037 rows)
    exec(db, "CREATE TRIGGER recusa BEFORE INSERT ON freguesias BEGIN SELECT RAISE(ABORT, 'recusada'); END");
    EXPECT_EQ(repara().size(), 2); // each refused row is reported
    EXPECT_EQ(conta("freguesias"), 5);
    EXPECT_EQ(linhas("freguesias", "DDCCFF").front().second, "antigo");
    EXPECT_EQ(conta("distritos"), 1); // the other tables were rebuilt
}

TEST_F(ReparaTabelasTest, DefaultReportShowsNumberDashDescription)
{
    exec(db, "DROP TABLE distritos");
    ScopedRecordingMessages rec;
    place::reparaTabelasAdministrativas(db);
    ASSERT_EQ(rec->entries.size(), 1u);
    EXPECT_TRUE(rec->entries[0].text.startsWith("3078-")) << rec->entries[0].text.toStdString();
    EXPECT_EQ(rec->entries[0].kind, MsgKind::Plain); // no icon, like every start-up failure
}

// A file the engine finds damaged, even where the repair reads nothing, is
// reported once and not written.
TEST_F(ReparaTabelasTest, ADamagedFileIsNeverWritten)
{
    fregCart(70101, "Évora", "Alandroal", "Conceição");
    // Toponyms last, so that the file's last pages hold them.
    exec(db, "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 3000) "
             "INSERT INTO continente (id, nome, xx, yy, Ine) SELECT i, 'Monte ' || i, i, i, 70101 FROM s");
    const QString caminho = dir.filePath("topo.sqlite");
    db = QSqlDatabase();
    closeAllDatabases();
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 8 * 4096);
        ASSERT_TRUE(f.seek(f.size() - 4096)); // the header of the last page
        f.write(QByteArray(16, '\xFF'));
    }
    db = openDatabase(caminho);
    ASSERT_EQ(conta("distritos"), 0) << "the tables the repair reads are whole";

    ScopedRecordingMessages rec;
    place::reparaTabelasAdministrativas(db);
    ASSERT_EQ(rec->entries.size(), 1u) << rec->texts().join(" | ").toStdString();
    EXPECT_TRUE(rec->entries[0].text.startsWith("3343-A base de dados das toponimias está danificada"))
        << rec->entries[0].text.toStdString();
    EXPECT_EQ(conta("distritos"), 0);
    EXPECT_EQ(conta("concelhos"), 0);
    EXPECT_EQ(conta("freguesias"), 0);
}

// The parish table never holds 4037 rows here, so its rule asks for a
// rebuild at every start: one whose rows would be the table's own writes
// nothing, and a real difference is still rebuilt.
TEST_F(ReparaTabelasTest, ARebuildThatChangesNothingWritesNothing)
{
    fregCart(70101, "Évora", "Alandroal", "Nossa Senhora da Conceição");
    fregCart(70102, "Évora", "Alandroal", "São Brás dos Matos");
    fregCart(80103, "Faro", "Albufeira", "Guia");
    ASSERT_TRUE(repara().isEmpty());
    const auto antes = linhas("freguesias", "DDCCFF");
    ASSERT_EQ(antes.size(), 3);

    const qint64 escritas = dataVersion(db).changes;
    EXPECT_TRUE(repara().isEmpty());
    EXPECT_EQ(dataVersion(db).changes, escritas);
    EXPECT_EQ(linhas("freguesias", "DDCCFF"), antes);

    // A connection that may not write: the start-up stays quiet.
    exec(db, "PRAGMA query_only = ON");
    EXPECT_TRUE(repara().isEmpty());
    exec(db, "PRAGMA query_only = OFF");

    // Each difference in the stored rows brings the rebuild back.
    struct Caso {
        const char* nome;
        QStringList sql;
    };
    const Caso casos[] = {
        {"letter case of a name", {"UPDATE freguesias SET desig = 'GUIA' WHERE DDCCFF = 80103"}},
        {"a code stored as text", {"UPDATE freguesias SET DDCCFF = 'x' WHERE DDCCFF = 80103"}},
        {"a row missing", {"DELETE FROM freguesias WHERE DDCCFF = 70102"}},
        {"a row too many", {"INSERT INTO freguesias (DDCCFF, desig) VALUES (90101, 'Sé')"}},
        {"rows out of order",
         {"DELETE FROM freguesias WHERE DDCCFF = 70101",
          "INSERT INTO freguesias (DDCCFF, desig) VALUES (70101, 'Nossa Senhora da Conceição')"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const QString& sql : c.sql) exec(db, sql);
        ASSERT_NE(linhas("freguesias", "DDCCFF"), antes);
        EXPECT_TRUE(repara().isEmpty());
        EXPECT_EQ(linhas("freguesias", "DDCCFF"), antes);
    }

    // A source row changed: the table follows it.
    exec(db, "UPDATE FregCart SET Freguesia = 'Guia (Albufeira)' WHERE CodINE = 80103");
    EXPECT_TRUE(repara().isEmpty());
    EXPECT_EQ(linhas("freguesias", "DDCCFF").back().second, "Guia (Albufeira)");
}

// A table whose rows would be rebuilt into a file that may not be written
// reports the refusal, and keeps its rows.
TEST_F(ReparaTabelasTest, ARealChangeToAReadOnlyFileIsReported)
{
    fregCart(70101, "Évora", "Alandroal", "Conceição");
    ASSERT_TRUE(repara().isEmpty());
    exec(db, "UPDATE freguesias SET desig = 'antigo'");
    exec(db, "PRAGMA query_only = ON");
    EXPECT_EQ(repara(), QList<int>{dberro::FicheiroBloqueado});
    exec(db, "PRAGMA query_only = OFF");
    EXPECT_EQ(linhas("freguesias", "DDCCFF").front().second, "antigo");
}

// Another program takes the file between the repair's reads and its change
// (the change takes the write lock as it begins, check included): that is
// told as a lock (try again), not as damage, and nothing is written.
TEST_F(ReparaTabelasTest, AFileLockedBeforeTheCheckIsToldAsInUseNotAsDamaged)
{
    SALTA_SEM_SHELL_SQLITE();
    fregCart(70101, "Évora", "Alandroal", "Conceição");
    const QString caminho = dir.filePath("topo.sqlite");
    db = QSqlDatabase();
    closeAllDatabases();
    setEsperaBloqueioMs(100);
    db = openDatabase(caminho);

    // The shell takes the file when the change starts.
    struct Gatilho {
        QString ficheiro;
        std::unique_ptr<ShellComTransaccao> shell;
    } gatilho{caminho, nullptr};
    sqlite3_trace_v2(
        sqliteHandle(db), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) {
            auto* g = static_cast<Gatilho*>(ctx);
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
            if (!g->shell && sql && QByteArray(sql).startsWith("BEGIN IMMEDIATE"))
                g->shell = std::make_unique<ShellComTransaccao>(g->ficheiro, "BEGIN EXCLUSIVE;");
            return 0;
        },
        &gatilho);
    ScopedRecordingMessages rec;
    place::reparaTabelasAdministrativas(db);
    sqlite3_trace_v2(sqliteHandle(db), 0, nullptr, nullptr);
    ASSERT_TRUE(gatilho.shell && gatilho.shell->pronta());
    gatilho.shell.reset();

    ASSERT_EQ(rec->entries.size(), 1u) << rec->texts().join(" | ").toStdString();
    EXPECT_TRUE(rec->entries[0].text.startsWith(QString::number(dberro::FicheiroEmUso) + "-"))
        << rec->entries[0].text.toStdString();
    EXPECT_TRUE(rec->entries[0].text.contains("em uso por outro programa")) << rec->entries[0].text.toStdString();
    EXPECT_FALSE(rec->entries[0].text.contains("danificad")) << rec->entries[0].text.toStdString();
    EXPECT_EQ(conta("distritos"), 0);
    EXPECT_EQ(conta("freguesias"), 0);
}

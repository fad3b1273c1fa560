/*
 * Tests the start-up splash Arranque against a temporary program folder holding a SQLite local
 * settings database and a toponymy database. The table-driven tests rebuild the folder for each
 * case with TearDown and SetUp, and fill the fileloc rows. Each case then runs carrega with
 * message boxes recorded rather than shown. It checks the message texts and kinds, the progress
 * values, the globals, the outcome (desfecho), the exit code passed to the end function and the
 * windows left visible. The other tests cover the minimum splash time, the Access import, locks
 * held by other connections or programs, a failing hand-over step and Qt's Portuguese button
 * texts.
 */
#include "ProgramaTeste.h"
#include "app/Arranque.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "geo/LimitesAdmin.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Schema.h"
#include "support/ShellSqlite.h"
#include "support/TestData.h"
#include "widgets/Janelas.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::app;
using platform::MsgKind;

namespace {

// One fileloc row. A null caminho stands for an SQL NULL column, as opposed to an empty string.
struct Linha {
    QString nome;
    QVariant caminho; // QVariant() is Null
};

// The complete settings. Alone they lead to the main window with radii 35, 50 and 100.
const QList<Linha> linhasCompletas = {
    {"Raio1", "35"},           {"Raio2", "50"},     {"Raio3", "100"}, {"caminhoBDTopo", "portugal2002.mdb"},
    {"NomeCPD", "CDOS Évora"}, {"CodigoCPD", "07"},
};

// The exact sequence of values the progress bar emits, 91 before 90 included. The shorter list
// ends where a boundary layer that fails stops the start-up.
const QList<int> progressoCompleto = {10, 20, 30, 40, 50, 55, 60, 70, 75, 80, 83, 85, 91, 90, 95, 100};
const QList<int> progressoAte90 = {10, 20, 30, 40, 50, 55, 60, 70, 75, 80, 83, 85, 91, 90};

// Keeps the order of the remaining rows. The match is case-sensitive, so "raio1" is not removed by
// sem("Raio1").
QList<Linha> sem(const QString& chave)
{
    QList<Linha> l;
    for (const Linha& x : linhasCompletas)
        if (x.nome != chave) l << x;
    return l;
}

// Replaces the value of every row whose name equals the key exactly, and keeps the row order.
QList<Linha> com(const QString& chave, const QVariant& valor)
{
    QList<Linha> l = linhasCompletas;
    for (Linha& x : l)
        if (x.nome == chave) x.caminho = valor;
    return l;
}

// A program folder in a temporary folder: the local database (as the SQLite
// twin of VORN_Files.mdb) and bd/portugal2002 with the toponymy tables.
class ArranqueTest : public testes::PastaPrograma {
protected:
    QString local() const { return pasta->filePath("VORN_Files.sqlite"); }
    QString toponimia() const { return pasta->filePath("bd/portugal2002.sqlite"); }

    // The inner scope destroys the QSqlDatabase handle before closeDatabase. A null caminho is
    // bound as a null QVariant of string type, so the column stores NULL.
    void criaLocal(const QList<Linha>& linhas)
    {
        {
            QSqlDatabase db = platform::createDatabase(local());
            platform::criaTabelasLocais(db);
            for (const Linha& l : linhas)
                platform::exec(db, "insert into fileloc (nome, caminho) values (?, ?)",
                               {l.nome, l.caminho.isNull() ? QVariant(QMetaType(QMetaType::QString)) : l.caminho});
        }
        platform::closeDatabase(local());
    }

    // verticesVersao < 0: no row 10101.
    void criaToponimia(int verticesVersao = 400)
    {
        ASSERT_TRUE(QDir(pasta->path()).mkpath("bd"));
        {
            QSqlDatabase db = platform::createDatabase(toponimia());
            platform::criaTabelasToponimia(db);
            if (verticesVersao >= 0) {
                const QByteArray v(verticesVersao * 4, '\0');
                platform::exec(db,
                               "insert into geodatafreg98 (INE, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy) "
                               "values (10101, ?, 0, 1, 0, 1, ?, ?)",
                               {verticesVersao, v, v});
            }
        }
        platform::closeDatabase(toponimia());
    }

    // Read in rowid order, so rows the start-up appends come last, as in the expected lists such
    // as raio1Acrescentado.
    QList<Linha> linhasDepois()
    {
        QList<Linha> r;
        QSqlQuery q =
            platform::query(platform::openDatabase(local()), "select nome, caminho from fileloc order by rowid");
        while (q.next()) r << Linha{q.value(0).toString(), q.value(1)};
        return r;
    }

    // Runs the start-up with no minimum time; the progress values shown.
    QList<int> arranca(Arranque& a)
    {
        QList<int> valores;
        QObject::connect(a.ProgressBar1, &QProgressBar::valueChanged, [&valores](int v) { valores << v; });
        a.setTempoMinimoMs(0);
        a.setTerminaAplicacao([this](int codigo) { codigoSaida = codigo; });
        a.carrega();
        return valores;
    }

    QList<QWidget*> janelasVisiveis() const
    {
        QList<QWidget*> r;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) r << w;
        return r;
    }

    // Stays -1 until the start-up calls the end function set in arranca.
    int codigoSaida = -1;
};

// Compares null-ness and text rather than QVariant types, so "35" bound as text matches whatever
// type SQLite hands back.
bool igual(const QList<Linha>& a, const QList<Linha>& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].nome != b[i].nome || a[i].caminho.isNull() != b[i].caminho.isNull()
            || a[i].caminho.toString() != b[i].caminho.toString())
            return false;
    return true;
}

// Renders the rows as name=value text for failure output, with NULL shown as "Null".
std::string descreve(const QList<Linha>& l)
{
    QStringList s;
    for (const Linha& x : l) s << x.nome + "=" + (x.caminho.isNull() ? "Null" : x.caminho.toString());
    return s.join(", ").toStdString();
}

} // namespace

// Start-ups that reach the hand-over: settings, radii and messages.
TEST_F(ArranqueTest, SettingsRadiiAndMessages)
{
    // Each case gives the settings rows, the version vertices and the message prefixes in order.
    // It also gives the three expected radii, the rows expected afterwards (empty meaning
    // unchanged), and whether the main window is the outcome.
    struct Caso {
        const char* nome;
        QList<Linha> linhas;
        int verticesVersao;
        QStringList mensagens; // in order ("13-" etc.: prefix of the text)
        std::int32_t raios[3];
        QList<Linha> depois; // empty: unchanged
        bool janelaPrincipal;
    };
    // A missing radius row is appended at the end with its default. Raio1 defaults to 40 and Raio3
    // to 125, matching the raios columns below.
    QList<Linha> raio1Acrescentado = sem("Raio1");
    raio1Acrescentado << Linha{"Raio1", "40"};
    QList<Linha> raio3Acrescentado = sem("Raio3");
    raio3Acrescentado << Linha{"Raio3", "125"};
    // The duplicate list has "raio1"=20 first, then the complete list, then "RAIO1"=30. The
    // expected radius 20 shows that the first row whose key matches in any case wins.
    QList<Linha> duplicado = linhasCompletas;
    duplicado.prepend(Linha{"raio1", "20"});
    duplicado << Linha{"RAIO1", "30"};
    const QString versao = "A versão da Base de dados portugal2002.mdb que está a usar não é a mais recente";

    const Caso casos[] = {
        {"every setting present", linhasCompletas, 400, {}, {35, 50, 100}, {}, true},
        {"no Raio1 row: added with 40", sem("Raio1"), 400, {}, {40, 50, 100}, raio1Acrescentado, true},
        {"no Raio2 row: added with 70",
         sem("Raio2"),
         400,
         {},
         {35, 70, 100},
         [] {
             auto l = sem("Raio2");
             l << Linha{"Raio2", "70"};
             return l;
         }(),
         true},
        {"no Raio3 row: added with 125", sem("Raio3"), 400, {}, {35, 50, 125}, raio3Acrescentado, true},
        {"Null radius: default, row kept", com("Raio1", QVariant()), 400, {}, {40, 50, 100}, {}, true},
        {"radius not a number: 0 and one message", com("Raio2", "abc"), 400, {"13-"}, {35, 0, 100}, {}, true},
        {"fractions round half to even",
         [] {
             // In linhasCompletas order l[1] is Raio2 and l[2] is Raio3. The expected radii are
             // 40.5→40 and 71.5→72 (half to even), and " 99.7 "→100 once trimmed.
             auto l = com("Raio1", "40.5");
             l[1].caminho = "71.5";
             l[2].caminho = " 99.7 ";
             return l;
         }(),
         400,
         {},
         {40, 72, 100},
         {},
         true},
        {"radius beyond 32 bits", com("Raio3", "3e10"), 400, {"6-"}, {35, 50, 0}, {}, true},
        {"first of two rows of one key, any case", duplicado, 400, {}, {20, 50, 100}, {}, true},
        {"no NomeCPD row", sem("NomeCPD"), 400, {"ERRO: não está definido o CPD/TARM ..."}, {35, 50, 100}, {}, true},
        {"no CodigoCPD row",
         sem("CodigoCPD"),
         400,
         {"ERRO: não está definido o código do CPD/TARM ..."},
         {35, 50, 100},
         {},
         false},
        {"empty CodigoCPD: no message, no main window", com("CodigoCPD", ""), 400, {}, {35, 50, 100}, {}, false},
        {"Null CodigoCPD", com("CodigoCPD", QVariant()), 400, {"94-"}, {35, 50, 100}, {}, false},
        {"old toponymy database", linhasCompletas, 392, {versao}, {35, 50, 100}, {}, true},
        {"version row with 393 vertices", linhasCompletas, 393, {}, {35, 50, 100}, {}, true},
        {"no version row", linhasCompletas, -1, {}, {35, 50, 100}, {}, true},
    };
    // Each case gets a fresh fixture, so no database, folder or window is carried over from the
    // previous case.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        criaLocal(c.linhas);
        criaToponimia(c.verticesVersao);
        // Messages are recorded in place of boxes for the lifetime of msgs.
        platform::ScopedRecordingMessages msgs;
        Arranque a(*programa);
        const QList<int> progresso = arranca(a);

        const QStringList textos = msgs->texts();
        // Asserted rather than expected, so the indexing of c.mensagens below stays within the
        // list.
        ASSERT_EQ(textos.size(), c.mensagens.size()) << textos.join(" | ").toStdString();
        for (qsizetype i = 0; i < textos.size(); ++i) {
            EXPECT_TRUE(textos[i].startsWith(c.mensagens[i])) << textos[i].toStdString();
            // Only the version message has an icon.
            EXPECT_EQ(msgs->entries[i].kind, c.mensagens[i] == versao ? MsgKind::Info : MsgKind::Plain);
        }
        EXPECT_EQ(progresso, progressoCompleto);

        const Globais& g = globais();
        EXPECT_EQ(g.raioKm1, c.raios[0]);
        EXPECT_EQ(g.raioKm2, c.raios[1]);
        EXPECT_EQ(g.raioKm3, c.raios[2]);
        // The global keeps the configured ".mdb" name even though the file opened is the SQLite
        // twin.
        EXPECT_EQ(QFileInfo(g.caminhoBaseDados).fileName(), "portugal2002.mdb");
        EXPECT_EQ(g.caminhoBDPostos, g.caminhoBaseDados);
        EXPECT_TRUE(g.bdToponimia.isOpen());
        for (const LimitesAdmin* camada :
             {g.limitesFreguesias, g.limitesAreasProtegidas, g.limitesPerimetros, g.limitesAfocelca})
            ASSERT_NE(camada, nullptr);
        EXPECT_EQ(g.limitesAfocelca->bdGeoTabela(), "geodataafocelpa05");
        EXPECT_EQ(g.limitesFreguesias->bdGeoId(), "INE");

        // An empty depois means the start-up wrote nothing, so the rows must equal those the case
        // created.
        const QList<Linha> esperadas = c.depois.isEmpty() ? c.linhas : c.depois;
        const QList<Linha> depois = linhasDepois();
        EXPECT_TRUE(igual(depois, esperadas)) << descreve(depois);

        EXPECT_FALSE(a.isVisible());
        EXPECT_FALSE(msgs->busy);
        auto* principal = programa->instancia<CartLocalizacaoOcorrencias_light>();
        // On the main-window outcome, the main window is the only visible top-level window and
        // stays on top. With no CPD code there is no window at all, yet the exit code is still 0.
        if (c.janelaPrincipal) {
            EXPECT_EQ(a.desfecho(), Arranque::Desfecho::JanelaPrincipal);
            ASSERT_NE(principal, nullptr);
            EXPECT_EQ(janelasVisiveis(), QList<QWidget*>{principal});
            EXPECT_TRUE(principal->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            EXPECT_EQ(codigoSaida, 0);
        } else {
            EXPECT_EQ(a.desfecho(), Arranque::Desfecho::SemCodigoCPD);
            EXPECT_EQ(principal, nullptr);
            EXPECT_TRUE(janelasVisiveis().isEmpty());
            EXPECT_EQ(codigoSaida, 0);
        }
    }
}

// Start-ups that end at the first boundary layer.
TEST_F(ArranqueTest, ALayerThatCannotOpenItsDatabaseEndsTheProgram)
{
    // Each case makes the toponymy database unusable in a different way. The expected messages end
    // with the critical one about the parish layer, and progress stops at 90.
    struct Caso {
        const char* nome;
        QList<Linha> linhas;
        QStringList mensagens; // prefixes, in order; the last one is the critical one
        std::int32_t raios[3];
    };
    const QString freguesias = "Erro na base de dados das Freguesias";
    const Caso casos[] = {
        {"no caminhoBDTopo row",
         sem("caminhoBDTopo"),
         {"ERRO: não há caminho para a Base de dados das toponimias...", freguesias},
         {35, 50, 100}},
        {"toponymy file missing",
         com("caminhoBDTopo", "falta.mdb"),
         {"Não foi possível encontrar o ficheiro '", freguesias},
         {35, 50, 100}},
        {"Null caminhoBDTopo: the folder bd itself", com("caminhoBDTopo", QVariant()), {"", freguesias}, {35, 50, 100}},
        {"a path leaving bd/", com("caminhoBDTopo", "../portugal2002.mdb"), {"3044-", freguesias}, {35, 50, 100}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        criaLocal(c.linhas);
        criaToponimia();
        platform::ScopedRecordingMessages msgs;
        Arranque a(*programa);
        const QList<int> progresso = arranca(a);

        const QStringList textos = msgs->texts();
        ASSERT_EQ(textos.size(), c.mensagens.size()) << textos.join(" | ").toStdString();
        for (qsizetype i = 0; i < textos.size(); ++i)
            EXPECT_TRUE(textos[i].startsWith(c.mensagens[i])) << textos[i].toStdString();
        EXPECT_EQ(msgs->entries.back().kind, MsgKind::Critical);
        EXPECT_EQ(progresso, progressoAte90);
        EXPECT_EQ(a.desfecho(), Arranque::Desfecho::ErroCamada);
        EXPECT_EQ(codigoSaida, 1);
        EXPECT_TRUE(janelasVisiveis().isEmpty());
        EXPECT_FALSE(msgs->busy);
        const Globais& g = globais();
        EXPECT_EQ(g.raioKm1, c.raios[0]);
        EXPECT_EQ(g.raioKm2, c.raios[1]);
        EXPECT_EQ(g.raioKm3, c.raios[2]);
        // The protected-areas layer is never built, since the parish layer failed before it.
        EXPECT_EQ(g.limitesAreasProtegidas, nullptr);
        // The failed open must not leave a new portugal2002.mdb in the program folder.
        EXPECT_FALSE(QFileInfo::exists(pasta->filePath("portugal2002.mdb")));
    }
}

// Without a program folder or a usable local database nothing of the start-up
// can work: one message, with the critical icon, tells which and why, and the
// program ends before anything else is tried.
TEST_F(ArranqueTest, NoProgramFolderOrLocalDatabaseIsToldOnce)
{
    // prepara shapes the temporary folder and returns the path to use as the program folder. That
    // path is put into VORN_HOME.
    struct Caso {
        const char* nome;
        std::function<QString(const QString& pasta)> prepara; // gives the program folder
        QString mensagem;                                     // prefix
    };
    const Caso casos[] = {
        {"no local database", [](const QString& p) { return p; }, "3024-A base de dados local \""},
        {"a local file that is no database",
         [this](const QString& p) {
             // 4096 bytes of 'x' make a file that SQLite cannot read as a database.
             QFile f(local());
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
             return p;
         },
         "3343-A base de dados local \""},
        {"a local database without its settings table",
         [this](const QString& p) {
             platform::exec(platform::createDatabase(local()), "create table outra (x)");
             platform::closeDatabase(local());
             return p;
         },
         "3078-A base de dados local \""},
        {"no program folder", [](const QString& p) { return p + "/nao-existe"; }, "A pasta do programa \""},
        {"a file in place of the program folder",
         [](const QString& p) {
             QFile f(p + "/ficheiro");
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             return f.fileName();
         },
         "A pasta do programa \""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        // The toponymy database is always present, so only the program folder or local database
        // can be at fault.
        criaToponimia();
        const QString pastaPrograma = c.prepara(pasta->path());
        // VORN_HOME is set before the splash is built. It is put back to the fixture's folder
        // afterwards, so that later cases and TearDown use the right folder.
        qputenv("VORN_HOME", QFile::encodeName(pastaPrograma));
        platform::ScopedRecordingMessages msgs;
        Arranque a(*programa);
        const QList<int> progresso = arranca(a);
        qputenv("VORN_HOME", QFile::encodeName(pasta->path()));

        // Exactly one critical message, naming the folder in native separators, and no progress at
        // all. This shows the start-up stopped before its first progress step.
        ASSERT_EQ(msgs->entries.size(), 1u) << msgs->texts().join(" | ").toStdString();
        EXPECT_TRUE(msgs->entries[0].text.startsWith(c.mensagem)) << msgs->entries[0].text.toStdString();
        EXPECT_TRUE(msgs->entries[0].text.contains(QDir::toNativeSeparators(pastaPrograma)))
            << msgs->entries[0].text.toStdString();
        EXPECT_EQ(msgs->entries[0].kind, MsgKind::Critical);
        EXPECT_TRUE(progresso.isEmpty());
        EXPECT_EQ(a.desfecho(), Arranque::Desfecho::SemBaseLocal);
        EXPECT_EQ(codigoSaida, 1);
        EXPECT_TRUE(janelasVisiveis().isEmpty());
        EXPECT_FALSE(msgs->busy);
        EXPECT_EQ(globais().limitesFreguesias, nullptr);
    }
}

namespace {

// The texts a label shows when it is painted.
class TextosPintados : public QObject {
public:
    // The filter returns false, so the label still paints. A text is recorded only when it differs
    // from the last one recorded. This proves the import text reached the screen, not only the
    // label.
    explicit TextosPintados(QLabel* l) : label(l) { l->installEventFilter(this); }
    QStringList textos;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && (textos.isEmpty() || textos.last() != label->text())) textos << label->text();
        return false;
    }

private:
    QLabel* label;
};

} // namespace

// A local database that is an Access file is imported during the start-up:
// while it runs the splash says so and is painted; afterwards its status line
// is as before.
TEST_F(ArranqueTest, AnAccessImportIsToldOnTheSplashWhileItRuns)
{
    VORN_REQUIRE_SHARED_DATA(amostra, "access/ASampleDatabase.accdb");
    criaToponimia();
    // Placing the Access file as VORN_Files.mdb makes the start-up import it into
    // VORN_Files.sqlite.
    ASSERT_TRUE(QFile::copy(amostra, pasta->filePath("VORN_Files.mdb")));
    platform::ScopedRecordingMessages msgs;
    Arranque a(*programa);
    TextosPintados pintados(a.LabelStatus);
    arranca(a);

    EXPECT_TRUE(pintados.textos.contains("A importar o ficheiro Access \"VORN_Files.mdb\"...Aguarde!"))
        << pintados.textos.join(" | ").toStdString();
    EXPECT_EQ(a.LabelStatus->text(), "A inicializar...Aguarde!");
    // Imported; the sample has no settings table, which ends the start-up.
    EXPECT_TRUE(QFileInfo::exists(local()));
    ASSERT_EQ(msgs->entries.size(), 1u) << msgs->texts().join(" | ").toStdString();
    EXPECT_TRUE(msgs->entries[0].text.startsWith("3078-A base de dados local \""))
        << msgs->entries[0].text.toStdString();
}

// A radius row that cannot be added (another program holds the write lock):
// reported, the radius has its default, the start-up goes on.
TEST_F(ArranqueTest, ALockedLocalDatabase)
{
    criaLocal(sem("Raio2"));
    criaToponimia();
    // A second connection takes the write lock with BEGIN IMMEDIATE and an insert. The start-up
    // then cannot append the missing Raio2 row.
    QSqlDatabase outra = QSqlDatabase::addDatabase("QSQLITE", "outro-programa");
    outra.setDatabaseName(local());
    ASSERT_TRUE(outra.open());
    QSqlQuery(outra).exec("BEGIN IMMEDIATE");
    ASSERT_TRUE(QSqlQuery(outra).exec("insert into fileloc (nome, caminho) values ('x', 'y')"));

    platform::ScopedRecordingMessages msgs;
    Arranque a(*programa);
    arranca(a);
    // Rolls back, closes and drops the last handle before removeDatabase, so the lock is released
    // and the connection name can be removed.
    QSqlQuery(outra).exec("ROLLBACK");
    outra.close();
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase("outro-programa");

    // One message for the failed append. Raio2 still takes its default of 70, and the table is
    // left as it was created.
    ASSERT_EQ(msgs->entries.size(), 1u) << msgs->texts().join(" | ").toStdString();
    EXPECT_EQ(globais().raioKm2, 70);
    EXPECT_EQ(a.desfecho(), Arranque::Desfecho::JanelaPrincipal);
    EXPECT_TRUE(igual(linhasDepois(), sem("Raio2")));
}

// A database that another program holds in a write transaction at
// start-up is told as in use (try again), never as damaged or unknown, so
// that no one restores a healthy file.
TEST_F(ArranqueTest, ADatabaseHeldByAnotherProgramIsToldAsInUse)
{
    SALTA_SEM_SHELL_SQLITE();
    struct Caso {
        const char* nome;
        bool local;            // else the toponymy database
        QStringList mensagens; // prefixes, in order; the last one is the critical one
        Arranque::Desfecho desfecho;
    };
    const Caso casos[] = {
        {"local database", true, {"3045-A base de dados local \""}, Arranque::Desfecho::SemBaseLocal},
        {"toponymy database",
         false,
         {"A base de dados '", "Erro na base de dados das Freguesias"},
         Arranque::Desfecho::ErroCamada},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        criaLocal(linhasCompletas);
        criaToponimia();
        // A short lock wait keeps each case quick. The longer wait is restored after the start-up.
        platform::setEsperaBloqueioMs(100);
        const QString ficheiro = c.local ? local() : toponimia();
        // The other program opens an exclusive transaction with deletes on both tables and keeps
        // it open. pronta reports whether it holds the transaction.
        ShellComTransaccao outro(ficheiro, "BEGIN EXCLUSIVE; DELETE FROM geodatafreg98; DELETE FROM fileloc;");
        ASSERT_TRUE(outro.pronta()) << outro.erros().toStdString();
        platform::ScopedRecordingMessages msgs;
        Arranque a(*programa);
        arranca(a);
        platform::setEsperaBloqueioMs(5000);

        const QStringList textos = msgs->texts();
        ASSERT_EQ(textos.size(), c.mensagens.size()) << textos.join(" | ").toStdString();
        for (qsizetype i = 0; i < textos.size(); ++i)
            EXPECT_TRUE(textos[i].startsWith(c.mensagens[i])) << textos[i].toStdString();
        // The first message must say the file is in use and name it. It must not use the words for
        // an unrecognised or damaged database.
        EXPECT_TRUE(textos[0].contains("em uso por outro programa")) << textos[0].toStdString();
        EXPECT_TRUE(textos[0].contains(QDir::toNativeSeparators(ficheiro))) << textos[0].toStdString();
        EXPECT_FALSE(textos[0].contains("reconhecido") || textos[0].contains("danificad")) << textos[0].toStdString();
        EXPECT_EQ(msgs->entries.back().kind, MsgKind::Critical);
        EXPECT_EQ(a.desfecho(), c.desfecho);
        EXPECT_EQ(codigoSaida, 1);
    }
}

// A failing step of the hand-over: "number - description" in a plain box,
// the hand-over goes on; with no window left on the screen the program ends.
TEST_F(ArranqueTest, AFailingHandOverStep)
{
    struct Caso {
        const char* nome;
        // janelaMostrada makes the replacement step show a window before throwing.
        bool janelaMostrada; // the step fails after a window was shown
        Arranque::Desfecho desfecho;
        int codigo;
    };
    const Caso casos[] = {
        {"the main window cannot be loaded", false, Arranque::Desfecho::SemJanela, 1},
        {"a later step fails", true, Arranque::Desfecho::JanelaPrincipal, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        criaLocal(linhasCompletas);
        criaToponimia();
        platform::ScopedRecordingMessages msgs;
        // Declared before the splash, so the window outlives it.
        QWidget janela;
        Arranque a(*programa);
        // The replacement step always throws DbError 3024. The message is formatted as "number -
        // description" in a plain box.
        a.setAbreJanelaPrincipal([&]() -> QWidget* {
            if (c.janelaMostrada) janela.show();
            throw platform::DbError(3024, "Ficheiro não encontrado");
        });
        arranca(a);

        ASSERT_EQ(msgs->texts(), QStringList{"3024 - Ficheiro não encontrado"});
        EXPECT_EQ(msgs->entries[0].kind, MsgKind::Plain);
        // A window left visible keeps the main-window outcome with code 0. With none visible the
        // program ends with SemJanela and code 1.
        EXPECT_EQ(a.desfecho(), c.desfecho);
        EXPECT_EQ(codigoSaida, c.codigo);
        EXPECT_EQ(janelasVisiveis().size(), c.janelaMostrada ? 1 : 0);
        EXPECT_FALSE(a.isVisible());
        EXPECT_FALSE(msgs->busy);
    }
}

// The load returns with the minimum time still to run: the splash is up and
// the event loop goes on; once the time is over the rest runs, once.
TEST_F(ArranqueTest, MinimumTimeIsWaitedOutWithoutBlockingAndRunsOnce)
{
    // Saved because the start-up left unfinished in the block does not restore this setting.
    const bool fechaNaUltima = QGuiApplication::quitOnLastWindowClosed();
    {
        // A minimum far longer than any load.
        criaLocal(linhasCompletas);
        criaToponimia();
        platform::ScopedRecordingMessages msgs;
        Arranque a(*programa);
        QList<int> progresso;
        QObject::connect(a.ProgressBar1, &QProgressBar::valueChanged, [&progresso](int v) { progresso << v; });
        // One hour, so carrega returns with the start-up still EmCurso and progress at 95, short
        // of 100.
        a.setTempoMinimoMs(60 * 60 * 1000);
        a.setTerminaAplicacao([](int) {});
        a.carrega();

        EXPECT_EQ(a.desfecho(), Arranque::Desfecho::EmCurso);
        EXPECT_TRUE(a.isVisible());
        EXPECT_EQ(progresso.last(), 95);
        EXPECT_EQ(a.LabelStatus->text(), "A inicializar...Aguarde!");
        EXPECT_TRUE(a.Label5->text().startsWith("Versão 5.05."));
        const QImage fundo = a.grab().toImage();
        // The splash background runs from blue 250 at the top row to blue 100 at the bottom row.
        EXPECT_EQ(fundo.pixelColor(0, 0), QColor(0, 0, 250));
        EXPECT_EQ(fundo.pixelColor(0, fundo.height() - 1), QColor(0, 0, 100));
        // The event loop answers meanwhile, and the start-up goes on waiting.
        bool respondeu = false;
        // A zero-time timer firing shows the event loop keeps running while the splash waits.
        QTimer::singleShot(0, [&respondeu] { respondeu = true; });
        ASSERT_TRUE(QTest::qWaitFor([&respondeu] { return respondeu; }, testes::ESPERA_MS));
        EXPECT_EQ(a.desfecho(), Arranque::Desfecho::EmCurso);
        EXPECT_TRUE(a.isVisible());
        EXPECT_TRUE(msgs->entries.empty());
    }
    // The start-up left unfinished does not give that setting back.
    QGuiApplication::setQuitOnLastWindowClosed(fechaNaUltima);

    TearDown();
    SetUp();
    criaLocal(linhasCompletas);
    criaToponimia();
    platform::ScopedRecordingMessages msgs;
    Arranque a(*programa);
    QList<int> progresso;
    QObject::connect(a.ProgressBar1, &QProgressBar::valueChanged, [&progresso](int v) { progresso << v; });
    // A 300 ms minimum time. The test then waits for terminado, which must come exactly once, with
    // progress at 100 and the bar hidden.
    a.setTempoMinimoMs(300);
    a.setTerminaAplicacao([](int) {});
    QSignalSpy fim(&a, &Arranque::terminado);
    a.carrega();
    ASSERT_TRUE(QTest::qWaitFor([&fim] { return !fim.isEmpty(); }, testes::ESPERA_MS));
    EXPECT_EQ(fim.count(), 1);
    EXPECT_EQ(a.desfecho(), Arranque::Desfecho::JanelaPrincipal);
    EXPECT_EQ(progresso.last(), 100);
    EXPECT_EQ(a.LabelStatus->text(), "Click Ok para abrir a aplicação!");
    EXPECT_FALSE(a.ProgressBar1->isVisible());
    EXPECT_TRUE(a.iniciado);

    // A second load or hand-over does nothing.
    a.carrega();
    a.Command1_Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(fim.count(), 1);
    EXPECT_TRUE(msgs->entries.empty());
}

namespace {

// How long the splash is on the screen: from its showing to its hiding.
class TempoNoEcra : public QObject {
public:
    // Starts timing at the first Show event. The ms < 0 check keeps the first Hide only, so later
    // show and hide events do not overwrite the time on screen.
    explicit TempoNoEcra(QWidget* w) { w->installEventFilter(this); }
    qint64 ms = -1;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show) relogio.start();
        if (e->type() == QEvent::Hide && relogio.isValid() && ms < 0) ms = relogio.elapsed();
        return false;
    }

private:
    QElapsedTimer relogio;
};

// A message box that the operator closes after `ms` milliseconds; the event
// loop runs while it is open, as under a real box.
struct CaixaDemorada : platform::RecordingMessages {
    int ms = 0;
    // Records the message and then keeps the event loop running for ms milliseconds, in slices of
    // at most 5 ms. The splash's timers can fire during the box, as they would under a modal box.
    void show(const QString& t, MsgKind k, const QString& titulo) override
    {
        RecordingMessages::show(t, k, titulo);
        QElapsedTimer aberta;
        aberta.start();
        while (aberta.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

} // namespace

// The splash stays up its whole minimum time, measured from its showing,
// however the ticks of its timer fall: never a moment less.
TEST_F(ArranqueTest, SplashStaysUpAtLeastTwoSeconds)
{
    criaLocal(linhasCompletas);
    // A version of 392 raises the version message late in the start-up. Its box stays open 100 ms.
    criaToponimia(392); // the version message, late in the start-up
    auto caixa = std::make_unique<CaixaDemorada>();
    caixa->ms = 100;
    // setMessages hands back the previous sink, which is restored once the start-up has ended.
    auto antes = platform::setMessages(std::move(caixa));
    Arranque a(*programa);
    a.setTerminaAplicacao([](int) {});
    TempoNoEcra tempo(&a);
    QSignalSpy fim(&a, &Arranque::terminado);
    // The program was busy a moment between making the splash and loading it.
    QTest::qWait(450);
    a.carrega();
    ASSERT_TRUE(QTest::qWaitFor([&fim] { return !fim.isEmpty(); }, testes::ESPERA_MS));
    EXPECT_EQ(fim.count(), 1);
    platform::setMessages(std::move(antes));
    EXPECT_EQ(a.desfecho(), Arranque::Desfecho::JanelaPrincipal);
    // msDecorridos is printed on failure to show what the splash measured.
    EXPECT_GE(tempo.ms, Arranque::TEMPO_MINIMO_MS) << a.msDecorridos;
}

// Time that the start-up's message boxes stay open counts towards the
// splash's minimum time: a box open longer than the minimum leaves no wait
// after the load; one open for part of it leaves the splash up for the rest.
TEST_F(ArranqueTest, TimeUnderAMessageBoxCountsTowardsTheMinimum)
{
    struct Caso {
        const char* nome;
        int aberta;
        bool semEspera;
    };
    // Against the 500 ms minimum, a 700 ms box leaves terminado already emitted when carrega
    // returns. A 150 ms box leaves the splash up for the rest of the minimum.
    const Caso casos[] = {
        {"a box open longer than the minimum: no wait", 700, true},
        {"a box open for part of it: the rest is waited", 150, false},
    };
    constexpr int minimo = 500;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        // Without NomeCPD the start-up shows exactly one message box.
        criaLocal(sem("NomeCPD")); // one message box
        criaToponimia();
        Arranque a(*programa);
        auto caixa = std::make_unique<CaixaDemorada>();
        caixa->ms = c.aberta;
        CaixaDemorada* rec = caixa.get();
        auto antes = platform::setMessages(std::move(caixa));
        a.setTempoMinimoMs(minimo);
        a.setTerminaAplicacao([](int) {});
        TempoNoEcra tempo(&a);
        QSignalSpy fim(&a, &Arranque::terminado);
        a.carrega();

        EXPECT_EQ(rec->entries.size(), 1u);
        // The box's open time is counted in the splash's elapsed time.
        EXPECT_GE(a.msDecorridos, c.aberta);
        if (c.semEspera) {
            EXPECT_EQ(fim.count(), 1);
        }
        ASSERT_TRUE(QTest::qWaitFor([&fim] { return !fim.isEmpty(); }, testes::ESPERA_MS));
        EXPECT_EQ(fim.count(), 1);
        EXPECT_EQ(a.desfecho(), Arranque::Desfecho::JanelaPrincipal);
        EXPECT_GE(tempo.ms, minimo);
        platform::setMessages(std::move(antes));
    }
}

// The start-up loads Qt's own Portuguese: the standard buttons of the boxes
// read as the operators' desktops show them.
TEST_F(ArranqueTest, StandardButtonsReadInPortuguese)
{
    criaLocal(linhasCompletas);
    criaToponimia();
    platform::ScopedRecordingMessages msgs;
    Arranque a(*programa);
    arranca(a);
    // Built after the start-up, so it uses the translation the start-up installed.
    QMessageBox caixa(QMessageBox::Question, "VORN", "Apagar a rota?",
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(caixa.button(QMessageBox::Yes)->text(), "&Sim");
    EXPECT_EQ(caixa.button(QMessageBox::No)->text(), "&Não");
    EXPECT_EQ(caixa.button(QMessageBox::Cancel)->text(), "Cancelar");
}

// The revision goes after the version's last dot, followed by two spaces, "de :" and the date
// text.
TEST(TextoVersao, JoinsVersionRevisionAndDate) { EXPECT_EQ(textoVersao(7), "Versão 5.05.7  de : 28-01-2016"); }

/*
 * Tests the administration of lookout posts and airstrips: listing, picking, adding, editing and
 * deleting rows in the topography database through listaPostosVigia, escolhePosto, adicionaPosto,
 * editaPosto, apagaPosto and their strip counterparts, plus coordinate parsing and the lat/lon
 * form a strip takes. The fixtures derive from BaseRecursos and use its `topo` connection,
 * `abreTopo`, `insere`, `dir` and the recording `mensagens`, which captures each notice and
 * answers each question with `answer`. A test seeds rows, calls the function under test, then
 * compares the table read back as joined strings and the recorded texts. confereRecusas runs
 * refusal cases in turn, each expected to fail with one plain message and leave the table
 * unchanged. The last test checks that edits made here reach the location fill and toponym search
 * that the panel reads next.
 */
#include "place/BasePainel.h"
#include "resources/BaseRecursos.h"

#include "geo/Coordenadas.h"
#include "geo/PostosVigia.h"
#include "place/PesquisaToponimia.h"
#include "platform/NumText.h"
#include "resources/Administracao.h"
#include "resources/Pistas.h"
#include "support/ShellSqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace vorn;
using namespace vorn::recursos;
using vorn::testes::BaseRecursos;
using vorn::testes::cabecalhos;
using vorn::testes::celulas;
using vorn::testes::tags;
using namespace vorn::place;

namespace {

// Every row of a query, its values joined by "|" (Null as "<null>").
QStringList linhas(const QSqlDatabase& bd, const QString& sql)
{
    // Reads the rows in the order the SQL gives. Null becomes "<null>" so it can't pass for an
    // empty text; any other value goes through textoCelula, so a REAL 150000 reads "150000", as
    // the expected rows below show.
    QSqlQuery q = platform::query(bd, sql);
    QStringList l;
    while (q.next()) {
        QStringList v;
        // The column count is taken from each row's record, so one helper serves every SELECT in
        // the file.
        for (int i = 0; i < q.record().count(); ++i)
            v << (q.value(i).isNull() ? QStringLiteral("<null>") : textoCelula(q.value(i)));
        l << v.join(QLatin1Char('|'));
    }
    return l;
}

// An editor and the message that refuses it.
template <class Editor>
struct Recusa {
    // The editor whose write is expected to fail; `mensagem` is the one text it must produce, and
    // nothing else.
    Editor editor;
    QString mensagem;
};

// Each case's editor refused with its message alone, the table left as it was.
template <class Casos, class Escreve, class Tabela>
void confereRecusas(platform::RecordingMessages& m, const Casos& casos, Escreve escreve, Tabela tabela)
{
    // Taken once before all cases, so each case is compared with the table as it first stood; a
    // case that wrote anything would also fail every later case.
    const QStringList antes = tabela();
    for (const auto& c : casos) {
        // Cleared per case so the texts checked are this case's alone; without it they pile up and
        // the one-message check fails from the second case on.
        m.entries.clear();
        EXPECT_FALSE(escreve(c.editor)) << c.mensagem.toStdString();
        EXPECT_EQ(m.texts(), QStringList{c.mensagem});
        // Guards the index: with no entry recorded, entries[0] would be out of range; the texts
        // check just above has already reported that case.
        if (!m.entries.empty()) {
            EXPECT_EQ(m.entries[0].kind, platform::MsgKind::Plain);
        }
        EXPECT_EQ(tabela(), antes) << c.mensagem.toStdString();
        // A refusal must not leave the busy state on.
        EXPECT_FALSE(m.busy);
    }
}

// Coordinates that are no place the lists, layers and triangulation can
// read: beyond 32 bits or without a WGS84 position.
struct CoordenadaRecusada {
    // Texts as typed in the x and y boxes, passed straight into an editor.
    const char* x;
    const char* y;
    QString mensagem;
};
// Every pair parses as a nonzero number (so coordenadaEditor lets it through) but is no place:
// 2147483648 is one past the largest 32-bit int, 2147483647.5 rounds past it, 1e308 is far beyond.
// The y cases keep x at 150000, so the refusal names y.
const CoordenadaRecusada COORDENADAS_RECUSADAS[] = {
    {"1e308", "250000", MSG_SEM_X},        {"2147483648", "250000", MSG_SEM_X}, {"2000000000", "250000", MSG_SEM_X},
    {"2147483647.5", "250000", MSG_SEM_X}, {"150000", "1e308", MSG_SEM_Y},      {"150000", "2000000000", MSG_SEM_Y},
};

// coordenadaEditor trims spaces and reads a number with a point, refusing any zero ("0", "0.0",
// "-0"), a comma, trailing letters and an overflow ("1E400"). It judges no range: 1e308 and
// 2147483648 pass here and are refused only later, as a place.
TEST(CoordenadaEditor, OnlyANumberOtherThanZeroPasses)
{
    struct Caso {
        const char* texto;
        std::optional<double> valor;
    };
    // Cases run top to bottom; 4.9e-324, the smallest positive double, passes because it is not
    // zero.
    const Caso casos[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"0", std::nullopt},
        {"0.0", std::nullopt},
        {"-0", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"150000,5", std::nullopt},
        {"1E400", std::nullopt},
        {"-5", -5.0},
        {" 150000 ", 150000.0},
        {"1.5", 1.5},
        {"2e5", 200000.0},
        {"150000.25", 150000.25},
        {"4.9e-324", 4.9e-324},
        // Places are judged with the point (posicaoEditor).
        {"1e308", 1e308},
        {"2147483648", 2147483648.0},
    };
    for (const Caso& c : casos) EXPECT_EQ(coordenadaEditor(QString::fromUtf8(c.texto)), c.valor) << c.texto;
}

// ---- Lookout posts

class Postos : public BaseRecursos {
protected:
    // The two posts get ids 1 and 2 from the table, since `posto` writes no id; later tests rely
    // on those numbers.
    void SetUp() override
    {
        BaseRecursos::SetUp();
        posto("PV01", "Monte Évora", 150000, 250000);
        posto("PV02", "Serra d'Ossa", 160000, 260000);
    }
    // QVariant arguments let a test store a Null, an infinity or a blob in any column, values the
    // editors cannot produce.
    void posto(const QVariant& indicativo, const QVariant& designacao, const QVariant& xx, const QVariant& yy)
    {
        insere(topo, "postos_vigia", "indicativo, designacao, xx, yy", {indicativo, designacao, xx, yy});
    }
    QStringList tabela()
    {
        // rowid order is insertion order, so rows added later come last; the id shows how the
        // table numbered each row.
        return linhas(topo, "SELECT id, indicativo, designacao, xx, yy FROM postos_vigia ORDER BY rowid");
    }
    // Aggregate order is id, indicativo, designacao, x, y; an empty id stands for an editor that
    // picked no post.
    static EditorPosto novo(const QString& indicativo, const QString& designacao, const QString& x, const QString& y,
                            const QString& id = {})
    {
        return {id, indicativo, designacao, x, y};
    }
};

// The extra row has a Null code and a Null xx, both shown as empty cells; its tag is still its id,
// "3".
TEST_F(Postos, ListHasEveryPostInStoredOrderTaggedByItsId)
{
    posto(QVariant(), "Sem indicativo", QVariant(), 1);
    const Lista l = listaPostosVigia(abreTopo());
    EXPECT_EQ(l.efeito, Efeito::Nova);
    EXPECT_EQ(cabecalhos(l), (QStringList{"Nome", "designacao", "xx", "yy"}));
    // Each column's width resolves to half of a 2600-twip total.
    for (const Coluna& c : l.colunas) EXPECT_EQ(c.largura.emTwips(2600), 1300);
    EXPECT_EQ(celulas(l), (std::vector<QStringList>{{"PV01", "Monte Évora", "150000", "250000"},
                                                    {"PV02", "Serra d'Ossa", "160000", "260000"},
                                                    {"", "Sem indicativo", "", "1"}}));
    EXPECT_EQ(tags(l), (QStringList{"1", "2", "3"}));
    // The row without a code is named in one notice.
    ASSERT_EQ(mensagens->texts().size(), 1);
    // "94 - " is the start of the notice's text as shown; only the prefix is checked.
    EXPECT_TRUE(mensagens->texts()[0].startsWith("94 - ")) << mensagens->texts()[0].toStdString();
}

// A position that another program stored as an infinity is shown empty,
// never "Inf", and its post is named.
TEST_F(Postos, APositionThatIsNotFiniteIsShownEmptyAndNamed)
{
    // An infinity written through QVariant reaches the REAL column as a number, which the list
    // must not print.
    posto("PV03", "Alto", -std::numeric_limits<double>::infinity(), 270000);
    const Lista l = listaPostosVigia(abreTopo());
    ASSERT_EQ(l.linhas.size(), 3u);
    EXPECT_EQ(celulas(l)[2], (QStringList{"PV03", "Alto", "", "270000"}));
    EXPECT_EQ(mensagens->texts(),
              QStringList{"Linhas com valores que não são números finitos, mostrados em branco: PV03."});
}

// So is a code or a name stored as an infinity (in a table that another
// program made without column types).
TEST_F(Postos, ACodeOrNameThatIsNotFiniteIsShownEmptyAndNamed)
{
    // Copying the rows out and back rebuilds postos_vigia without column types, so the next
    // inserts can keep an infinity in indicativo and designacao instead of a text; the copy keeps
    // ids 1 and 2.
    platform::exec(topo, "CREATE TABLE p AS SELECT * FROM postos_vigia");
    platform::exec(topo, "DROP TABLE postos_vigia");
    platform::exec(topo, "CREATE TABLE postos_vigia (id INTEGER PRIMARY KEY, indicativo, designacao, xx, yy)");
    platform::exec(topo, "INSERT INTO postos_vigia SELECT id, indicativo, designacao, xx, yy FROM p");
    posto(std::numeric_limits<double>::infinity(), "Alto", 250000, 270000);
    posto("PV04", -std::numeric_limits<double>::infinity(), 250000, 270000);
    const Lista l = listaPostosVigia(abreTopo());
    ASSERT_EQ(l.linhas.size(), 4u);
    // A post with no readable code is named by its designation, "Alto", in the notice; PV04 is
    // named by its code.
    EXPECT_EQ(celulas(l)[2], (QStringList{"", "Alto", "250000", "270000"}));
    EXPECT_EQ(celulas(l)[3], (QStringList{"PV04", "", "250000", "270000"}));
    EXPECT_EQ(mensagens->texts(),
              QStringList{"Linhas com valores que não são números finitos, mostrados em branco: Alto, PV04."});
}

TEST_F(Postos, EmptyTableOrNoTableKeepsTheColumns)
{
    // An empty table gives SemLinhas and no notice at all.
    platform::exec(topo, "DELETE FROM postos_vigia");
    EXPECT_EQ(listaPostosVigia(abreTopo()).efeito, Efeito::SemLinhas);
    EXPECT_TRUE(mensagens->entries.empty());

    // A database that can't be read gives SemLinhas too, with one "3024 - " notice, and the busy
    // state ends.
    const Lista falha = listaPostosVigia(abreFalta());
    EXPECT_EQ(falha.efeito, Efeito::SemLinhas);
    ASSERT_EQ(mensagens->texts().size(), 1);
    EXPECT_TRUE(mensagens->texts()[0].startsWith("3024 - ")) << mensagens->texts()[0].toStdString();
    EXPECT_FALSE(mensagens->busy);
}

TEST_F(Postos, PickTakesTheListedTextsAndTheIdWhileThePostExists)
{
    // The pick takes the texts from the listed row and looks the id up in the table.
    const Lista l = listaPostosVigia(abreTopo());
    EXPECT_EQ(escolhePosto(abreTopo(), l.linhas[1]), novo("PV02", "Serra d'Ossa", "160000", "260000", "2"));
    platform::exec(topo, "DELETE FROM postos_vigia WHERE id = 2");
    // With post 2 gone, the pick still carries the listed texts but an empty id, so a later edit
    // or delete sees no pick.
    EXPECT_EQ(escolhePosto(abreTopo(), l.linhas[1]), novo("PV02", "Serra d'Ossa", "160000", "260000"));
}

TEST_F(Postos, AddRunsItsChecksInOrderAndWritesNothingWhenOneRefuses)
{
    // The cases follow the order of the checks: each passes every earlier check and fails at its
    // own. The second has x "abc" yet is refused for its empty designation, which is checked
    // first. "pv01" repeats PV01 across letter case, and "250000.0" repeats 250000 as a number.
    const Recusa<EditorPosto> casos[] = {
        {novo("", "", "", ""), MSG_SEM_INDICATIVO},
        {novo("PV03", "", "abc", ""), MSG_SEM_DESIGNACAO},
        {novo("PV03", "Nova", "0", "1"), MSG_SEM_X},
        {novo("PV03", "Nova", "   ", "1"), MSG_SEM_X},
        {novo("PV03", "Nova", "12abc", "1"), MSG_SEM_X},
        {novo("PV03", "Nova", "1", "0.0"), MSG_SEM_Y},
        {novo("pv01", "Nova", "1", "1"), MSG_INDICATIVO_REPETIDO},
        {novo("PV03", "MONTE ÉVORA", "1", "1"), MSG_DESIGNACAO_REPETIDA},
        {novo("PV03", "Nova", "150000", "250000.0"), MSG_COORDENADAS_POSTO_REPETIDAS},
    };
    confereRecusas(
        *mensagens, casos, [this](const EditorPosto& e) { return adicionaPosto(abreTopo(), e); },
        [this] { return tabela(); });
}

TEST_F(Postos, ACoordinateThatIsNoPlaceIsNeitherAddedNorWritten)
{
    // The same refused coordinates are tried as a new post and as an edit of post 1 that keeps its
    // own code and name.
    std::vector<Recusa<EditorPosto>> adicoes, edicoes;
    for (const CoordenadaRecusada& c : COORDENADAS_RECUSADAS) {
        adicoes.push_back({novo("PV03", "Nova", c.x, c.y), c.mensagem});
        edicoes.push_back({novo("PV01", "Monte Évora", c.x, c.y, "1"), c.mensagem});
    }
    confereRecusas(
        *mensagens, adicoes, [this](const EditorPosto& e) { return adicionaPosto(abreTopo(), e); },
        [this] { return tabela(); });
    confereRecusas(
        *mensagens, edicoes, [this](const EditorPosto& e) { return editaPosto(abreTopo(), e); },
        [this] { return tabela(); });
}

// " 150000 " is trimmed and shares only x with PV01, "1.5" shares only y; neither is a repetition,
// so both are written as ids 3 and 4.
TEST_F(Postos, AddWritesTheNumbersAndLetsTheTableNumberThePost)
{
    // Sharing only x, or only y, with another post is no repetition.
    EXPECT_TRUE(adicionaPosto(abreTopo(), novo("PV'03", "Alto d'Ossa", " 150000 ", "-5")));
    EXPECT_TRUE(adicionaPosto(abreTopo(), novo("PV04", "Cume", "1.5", "250000")));
    EXPECT_TRUE(mensagens->entries.empty());
    EXPECT_EQ(tabela().mid(2), (QStringList{"3|PV'03|Alto d'Ossa|150000|-5", "4|PV04|Cume|1.5|250000"}));
    // typeof gives "real" for both, so the typed texts are stored as numbers, not as text.
    QSqlQuery q = platform::query(topo, "SELECT typeof(xx), typeof(yy) FROM postos_vigia WHERE id = 3");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "real");
    EXPECT_EQ(q.value(1).toString(), "real");
}

// A fraction of a metre is taken as typed: the triangulation reads the
// whole metres of it.
TEST_F(Postos, AFractionIsAddedAndEditedAsTyped)
{
    // Fractions stay as typed in add and edit: 150000.5, 250000.25, 149999.75 and -0.5 read back
    // unchanged.
    EXPECT_TRUE(adicionaPosto(abreTopo(), novo("PV03", "Nova", "150000.5", "250000.25")));
    EXPECT_TRUE(editaPosto(abreTopo(), novo("PV01", "Monte Évora", "149999.75", "-0.5", "1")));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join(" | ").toStdString();
    EXPECT_EQ(tabela(), (QStringList{"1|PV01|Monte Évora|149999.75|-0.5", "2|PV02|Serra d'Ossa|160000|260000",
                                     "3|PV03|Nova|150000.5|250000.25"}));
}

// Another program wrote a post's code with a combining accent and another's
// code and designation as blobs: each is still the text it reads as, for the
// repetition checks and for the lookup by code.
TEST_F(Postos, APostWrittenDecomposedOrAsABlobIsStillARepetition)
{
    // The test is skipped where the sqlite3 shell can't be run.
    SALTA_SEM_SHELL_SQLITE();
    const QString ficheiro = dir.filePath("topo.sqlite");
    // The shell writes one code with a separate combining acute after "A" and another row's code
    // and designation as blobs; the shell must print nothing, i.e. raise no error.
    ASSERT_EQ(shellSqlite(ficheiro, QString::fromUtf8("INSERT INTO postos_vigia (indicativo, designacao, xx, yy) "
                                                      "VALUES ('A\u0301GUA-NFD', 'Ribeira', 170000, 270000);\n"
                                                      "INSERT INTO postos_vigia (indicativo, designacao, xx, yy) "
                                                      "VALUES (X'5056424C4F42', X'4D6F6E746520426C6F62', 171000, "
                                                      "271000);\n")),
              "");
    // Both rows are repetitions in either letter case and whether typed composed or matched
    // against the blob's text.
    const Recusa<EditorPosto> casos[] = {
        {novo("ÁGUA-NFD", "Outra", "1", "1"), MSG_INDICATIVO_REPETIDO},
        {novo("água-nfd", "Outra", "1", "1"), MSG_INDICATIVO_REPETIDO},
        {novo("PVBLOB", "Outra", "1", "1"), MSG_INDICATIVO_REPETIDO},
        {novo("pvblob", "Outra", "1", "1"), MSG_INDICATIVO_REPETIDO},
        {novo("PV51", "MONTE BLOB", "1", "1"), MSG_DESIGNACAO_REPETIDA},
    };
    confereRecusas(
        *mensagens, casos, [this](const EditorPosto& e) { return adicionaPosto(abreTopo(), e); },
        [this] { return tabela(); });
    // The lookup by code reaches both rows; the expected xx (171000 or 170000) tells which row was
    // found.
    for (const char* indicativo : {"ÁGUA-NFD", "pvblob"}) {
        const auto posto = CodigoPV::PostosVigiaBD(topo).procura(QString::fromUtf8(indicativo));
        ASSERT_TRUE(posto) << indicativo;
        EXPECT_EQ(posto->xx.toInt(), std::string(indicativo) == "pvblob" ? 171000 : 170000);
    }
}

// Another program holds the write lock for a second (a write in progress;
// as the journal is kept either way): the add waits for it and is written.
// Under another program's read lock the add fails once the wait is over,
// naming the file, and writes nothing.
TEST_F(Postos, AnotherProgramsLockIsWaitedForAndNamedWhenItStays)
{
    // Needs the shell for the second program holding locks.
    SALTA_SEM_SHELL_SQLITE();
    const QString ficheiro = dir.filePath("topo.sqlite");
    // Run once with each journal mode, since WAL and DELETE lock the file in different ways.
    for (const char* modo : {"WAL", "DELETE"}) {
        SCOPED_TRACE(modo);
        QSqlQuery q = platform::query(topo, QStringLiteral("PRAGMA journal_mode = %1").arg(modo));
        ASSERT_TRUE(q.next());
        ASSERT_EQ(q.value(0).toString().toUpper(), modo);
        q = QSqlQuery();
        const QString indicativo = QStringLiteral("PV-%1").arg(modo);
        // BEGIN IMMEDIATE takes the write lock at once; the other program's row uses y 1 or 2 per
        // mode.
        ShellComTransaccao outro(ficheiro, QStringLiteral("BEGIN IMMEDIATE; INSERT INTO postos_vigia (indicativo, "
                                                          "designacao, xx, yy) VALUES ('Outro-%1', 'Outro %1', 1, "
                                                          "%2);")
                                               .arg(modo)
                                               .arg(std::string(modo) == "WAL" ? 1 : 2));
        ASSERT_TRUE(outro.pronta()) << outro.erros().toStdString();
        // The other program sleeps a second inside its transaction, then commits; the add below
        // must wait through that second.
        outro.escreve(".shell sleep 1\nCOMMIT;\n");
        // y is "1" in WAL and "2" in DELETE so the two passes' posts, both at x 151000, do not
        // share a position and refuse each other.
        EXPECT_TRUE(
            adicionaPosto(abreTopo(), novo(indicativo, indicativo, "151000", std::string(modo) == "WAL" ? "1" : "2")));
        EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join(" | ").toStdString();
        // LIKE '%WAL' (or '%DELETE') keeps only this pass's rows; the other program's row comes
        // first because it committed first.
        EXPECT_EQ(linhas(topo, QStringLiteral(
                                   "SELECT indicativo FROM postos_vigia WHERE indicativo LIKE '%%1' ORDER BY rowid")
                                   .arg(modo)),
                  (QStringList{QStringLiteral("Outro-%1").arg(modo), indicativo}));
    }

    // Closing every connection and reopening lets the 200 ms wait take effect for the new
    // connection, so the read-lock case fails quickly.
    topo = QSqlDatabase();
    platform::closeAllDatabases();
    platform::setEsperaBloqueioMs(200);
    topo = platform::openDatabase(ficheiro);
    const QStringList antes = tabela();
    {
        // The file is left in DELETE mode by the loop's last pass; there a reader's open
        // transaction keeps a writer from committing, so the add must give up once the wait ends.
        ShellComTransaccao leitor(ficheiro, "BEGIN; SELECT count(*) FROM postos_vigia;");
        ASSERT_TRUE(leitor.pronta()) << leitor.erros().toStdString();
        EXPECT_FALSE(adicionaPosto(abreTopo(), novo("PV09", "Nove", "159000", "259000")));
    }
    // Restored before the asserts, since a failing ASSERT returns at once and would leave the
    // short wait for later tests.
    platform::setEsperaBloqueioMs(5000);
    ASSERT_EQ(mensagens->texts().size(), 1);
    const QString m = mensagens->texts()[0];
    EXPECT_TRUE(m.startsWith("3045 - ")) << m.toStdString();
    // The notice names the file by its canonical path in native separators.
    EXPECT_TRUE(m.contains(QDir::toNativeSeparators(QFileInfo(ficheiro).canonicalFilePath()))) << m.toStdString();
    EXPECT_EQ(tabela(), antes);
}

// Here id is a plain INTEGER column, not the row number, so the table gives no id; the add must
// write one past the largest, 7 + 1 = 8.
TEST_F(Postos, ATableThatDoesNotNumberItsRowsGetsTheNextId)
{
    platform::exec(topo, "DROP TABLE postos_vigia");
    platform::exec(topo, "CREATE TABLE postos_vigia (id INTEGER, indicativo TEXT COLLATE NOCASE, "
                         "designacao TEXT COLLATE NOCASE, xx REAL, yy REAL)");
    insere(topo, "postos_vigia", "id, indicativo, designacao, xx, yy", {7, "PV07", "Sete", 1, 1});
    EXPECT_TRUE(adicionaPosto(abreTopo(), novo("PV08", "Oito", "2", "2")));
    EXPECT_EQ(tabela(), (QStringList{"7|PV07|Sete|1|1", "8|PV08|Oito|2|2"}));
}

// The trigger refuses any UPDATE; the add is refused too because it sets the id with a second
// statement, and that failure must take its inserted row back.
TEST_F(Postos, AWriteThatFailsIsToldAndLeavesTheTableAsItWas)
{
    // The id is set by a second statement: its failure takes the new row back.
    platform::exec(topo, "DROP TABLE postos_vigia");
    platform::exec(topo, "CREATE TABLE postos_vigia (id INTEGER, indicativo TEXT COLLATE NOCASE, "
                         "designacao TEXT COLLATE NOCASE, xx REAL, yy REAL)");
    insere(topo, "postos_vigia", "id, indicativo, designacao, xx, yy", {1, "PV01", "Um", 1, 1});
    platform::exec(topo,
                   "CREATE TRIGGER falha BEFORE UPDATE ON postos_vigia BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    const QStringList antes = tabela();

    EXPECT_FALSE(adicionaPosto(abreTopo(), novo("PV02", "Dois", "2", "2")));
    EXPECT_FALSE(editaPosto(abreTopo(), novo("PV01", "Um", "3", "3", "1")));
    // Answering yes lets the delete get past its question and reach the trigger that refuses it.
    mensagens->answer = true;
    platform::exec(
        topo, "CREATE TRIGGER falhaApagar BEFORE DELETE ON postos_vigia BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    EXPECT_FALSE(apagaPosto(abreTopo(), novo("PV01", "Um", "1", "1", "1")));

    EXPECT_EQ(tabela(), antes);
    const QStringList t = mensagens->texts();
    // Four texts: the add's and the edit's failures, the delete's question, then its failure; each
    // failure text carries a code, " - ", and the trigger's "recusado".
    ASSERT_EQ(t.size(), 4); // two failures, the question, the third failure
    for (int i : {0, 1, 3}) EXPECT_TRUE(t[i].contains(" - ") && t[i].contains("recusado")) << t[i].toStdString();
    EXPECT_FALSE(mensagens->busy);
}

TEST_F(Postos, EditNeedsAPickedPostThatStillExists)
{
    // No id at all gives MSG_SEM_REGISTO; id 9, which no row has, gives MSG_POSTO_INEXISTENTE; id
    // 1 with an empty code gives MSG_SEM_INDICATIVO.
    EXPECT_FALSE(editaPosto(abreTopo(), novo("", "", "", "")));
    EXPECT_FALSE(editaPosto(abreTopo(), novo("PV09", "Nove", "9", "9", "9")));
    EXPECT_FALSE(editaPosto(abreTopo(), novo("", "Nove", "9", "9", "1")));
    EXPECT_EQ(mensagens->texts(), (QStringList{MSG_SEM_REGISTO, MSG_POSTO_INEXISTENTE, MSG_SEM_INDICATIVO}));
}

TEST_F(Postos, EditRewritesThePickedPostAndRefusesAnotherPostsCodeNameOrPosition)
{
    struct Caso {
        EditorPosto editor;
        // An empty message means the case must be written with no notice.
        QString mensagem; // empty: written
    };
    const Caso casos[] = {
        {novo("pv02", "Outra", "1", "1", "1"), MSG_INDICATIVO_REPETIDO},
        {novo("PV01", "SERRA D'OSSA", "1", "1", "1"), MSG_DESIGNACAO_REPETIDA},
        {novo("PV01", "Outra", "160000", "260000", "1"), MSG_COORDENADAS_POSTO_REPETIDAS},
        // The post is no repetition of itself.
        {novo("pv01", "monte évora", "150000", "250000", "1"), ""},
        {novo("PV01", "Monte Novo", "151000", "-5", "1"), ""},
    };
    for (const Caso& c : casos) {
        mensagens->entries.clear();
        const QStringList antes = tabela();
        // Each case is judged alone: messages cleared, the table snapshotted, and only a refused
        // case must leave it unchanged.
        EXPECT_EQ(editaPosto(abreTopo(), c.editor), c.mensagem.isEmpty()) << c.mensagem.toStdString();
        EXPECT_EQ(mensagens->texts(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        if (!c.mensagem.isEmpty()) {
            EXPECT_EQ(tabela(), antes);
        }
    }
    // After all cases only the last write stands, in post 1's row.
    EXPECT_EQ(tabela(), (QStringList{"1|PV01|Monte Novo|151000|-5", "2|PV02|Serra d'Ossa|160000|260000"}));
}

// The sqlite3 shell adds posts between two sessions of the program (the
// table also holds accented codes): "adicionar" still refuses each of them,
// in any letter case, and the file stays valid for the shell.
TEST_F(Postos, APostThatTheSqliteShellAddedIsStillARepetition)
{
    SALTA_SEM_SHELL_SQLITE();
    // Accented codes are stored before the shell runs, so the table holds them when the shell adds
    // its own.
    posto("Évora-2", "Alto de São Bento", 155000, 255000);
    posto("Águeda", "Serra do Caramulo", 156000, 256000);
    const QString ficheiro = dir.filePath("topo.sqlite");
    // Every connection is closed so the shell works on the file alone.
    topo = QSqlDatabase();
    platform::closeAllDatabases();
    // The shell's own integrity check must print "ok" after its inserts.
    ASSERT_EQ(shellSqlite(ficheiro, "INSERT INTO postos_vigia (indicativo, designacao, xx, yy) "
                                    "VALUES ('PV50', 'Serra da Estrela', 170000, 270000);\n"
                                    "INSERT INTO postos_vigia (indicativo, designacao, xx, yy) "
                                    "VALUES ('Ílhavo', 'Ria de Aveiro', 171000, 271000);\n"
                                    "PRAGMA integrity_check;\n"),
              "ok\n");
    topo = platform::openDatabase(ficheiro);

    // Each shell-added code or designation is refused in another letter case, accented ones too.
    const Recusa<EditorPosto> casos[] = {
        {novo("PV50", "Outra", "1", "1"), MSG_INDICATIVO_REPETIDO},
        {novo("pv50", "Outra", "1", "1"), MSG_INDICATIVO_REPETIDO},
        {novo("ÍLHAVO", "Outra", "1", "1"), MSG_INDICATIVO_REPETIDO},
        {novo("évora-2", "Outra", "1", "1"), MSG_INDICATIVO_REPETIDO},
        {novo("PV51", "SERRA DA ESTRELA", "1", "1"), MSG_DESIGNACAO_REPETIDA},
        {novo("PV51", "ria de aveiro", "1", "1"), MSG_DESIGNACAO_REPETIDA},
    };
    confereRecusas(
        *mensagens, casos, [this](const EditorPosto& e) { return adicionaPosto(abreTopo(), e); },
        [this] { return tabela(); });
    mensagens->entries.clear();
    EXPECT_TRUE(adicionaPosto(abreTopo(), novo("Évora-3", "Monte Novo", "157000", "257000")));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join(" | ").toStdString();

    topo = QSqlDatabase();
    platform::closeAllDatabases();
    // The shell still finds the file valid, finds PV50 when asked for 'pv50' (count 1), and finds
    // the program's new "Évora-3" by its exact text.
    EXPECT_EQ(shellSqlite(ficheiro, "PRAGMA integrity_check;\n"
                                    "SELECT count(*) FROM postos_vigia WHERE indicativo = 'pv50';\n"
                                    "SELECT indicativo FROM postos_vigia WHERE indicativo = 'Évora-3';\n"),
              "ok\n1\nÉvora-3\n");
}

TEST_F(Postos, DeleteAsksAndTellsAPostThatIsGone)
{
    // No id: refused before any question, with MSG_SEM_REGISTO.
    EXPECT_FALSE(apagaPosto(abreTopo(), novo("PV01", "x", "1", "1")));
    EXPECT_EQ(mensagens->texts(), QStringList{MSG_SEM_REGISTO});

    mensagens->entries.clear();
    mensagens->answer = false;
    // Only the id matters here: the code in the box is changed, yet the question names the stored
    // code, PV01.
    const EditorPosto picado = novo("texto mudado", "", "", "", "1");
    // A "no" answer leaves both rows.
    EXPECT_FALSE(apagaPosto(abreTopo(), picado));
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_EQ(mensagens->entries[0].kind, platform::MsgKind::Question);
    EXPECT_EQ(mensagens->entries[0].text, "Tem a certeza que quer eliminar o posto de vigia PV01?");
    EXPECT_EQ(tabela().size(), 2);

    mensagens->entries.clear();
    mensagens->answer = true;
    // A "yes" deletes post 1 only.
    EXPECT_TRUE(apagaPosto(abreTopo(), picado));
    EXPECT_EQ(tabela(), QStringList{"2|PV02|Serra d'Ossa|160000|260000"});
    // Pressed again on the same pick.
    EXPECT_FALSE(apagaPosto(abreTopo(), picado));
    // The second press on the deleted pick is refused with MSG_POSTO_INEXISTENTE after the earlier
    // question, without asking again.
    EXPECT_EQ(mensagens->texts().mid(1), QStringList{MSG_POSTO_INEXISTENTE});
    EXPECT_EQ(tabela().size(), 1);
}

// ---- Airstrips

class PistasAdmin : public BaseRecursos {
protected:
    void SetUp() override
    {
        BaseRecursos::SetUp();
        // EVR is an airstrip with cma 1, "hel" a helipad stored in small letters with cma 0, OUT a
        // third kind with a Null cma and no lat or lon.
        pistaLatLon("EVR", "Aeródromo de Évora", "pista", 1, 221500, 176000, 38.5, -7.9);
        pistaLatLon("hel", "Heliporto de Portel", "helipista", 0, 213000, 148000, 38.3, -7.7);
        pistaLatLon("OUT", "Campo d'Outro", "hidro", QVariant(), 173000, 210000, QVariant(), QVariant());
    }
    void pistaLatLon(const QVariant& codigo, const QVariant& nome, const QVariant& tipo, const QVariant& cma,
                     const QVariant& x, const QVariant& y, const QVariant& lat, const QVariant& lon)
    {
        // Column names with spaces are quoted; lat and lon are written as given, in any form.
        insere(topo, "pistas_geral", "\"codigo pista\", nome, \"tipo de pista\", cma, x, y, lat, lon",
               {codigo, nome, tipo, cma, x, y, lat, lon});
    }
    QStringList tabela()
    {
        return linhas(topo,
                      "SELECT \"codigo pista\", nome, \"tipo de pista\", cma, x, y FROM pistas_geral ORDER BY rowid");
    }
    QStringList latLon(const QString& codigo)
    {
        QSqlQuery q = platform::query(topo, "SELECT lat, lon FROM pistas_geral WHERE \"codigo pista\" = ?", {codigo});
        // No row gives an empty list, which no expected pair matches.
        if (!q.next()) return {};
        return {textoCelula(q.value(0)), textoCelula(q.value(1))};
    }
    // pista is set to the opposite of helipista, so a new editor has exactly one kind chosen.
    static EditorPista nova(const QString& codigo, const QString& nome, const QString& x, const QString& y,
                            bool helipista = false, bool cma = false)
    {
        EditorPista e;
        e.codigo = codigo;
        e.nome = nome;
        e.x = x;
        e.y = y;
        e.helipista = helipista;
        e.pista = !helipista;
        e.cma = cma;
        return e;
    }
    // Picks by code alone, with no listed row.
    EditorPista escolhe(const QString& tag) { return escolhePista(abreTopo(), tag); }
};

// Decimal degrees of a point, east-positive, to six places.
QStringList grausDecimais(double x, double y)
{
    // lonW is the longitude the conversion returns, negated below to east-positive; both are
    // rounded to six decimals, e.g. lonW 7.9 gives "-7.9".
    double lonW = 0, lat = 0;
    EXPECT_TRUE(Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat));
    return {numText(std::round(lat * 1e6) / 1e6), numText(-std::round(lonW * 1e6) / 1e6)};
}

TEST_F(PistasAdmin, PickShowsTheStoredStripWithItsKindInAnyCase)
{
    // "HEL" finds the row stored as "hel": the id keeps the stored code while the code box shows
    // the text asked for.
    EditorPista helipista = escolhe("HEL");
    EXPECT_EQ(helipista.id, "hel");
    EXPECT_EQ(helipista.codigo, "HEL");
    EXPECT_EQ(helipista.nome, "Heliporto de Portel");
    EXPECT_TRUE(helipista.helipista);
    EXPECT_FALSE(helipista.pista);
    EXPECT_FALSE(helipista.cma);
    EXPECT_EQ(helipista.x, "213000");

    const EditorPista pista = escolhe("EVR");
    EXPECT_TRUE(pista.pista && !pista.helipista && pista.cma);

    // Another kind, or none, chooses neither option; a Null cma is not ticked.
    const EditorPista outra = escolhe("OUT");
    EXPECT_FALSE(outra.pista || outra.helipista || outra.cma);

    // A code that matches nothing gives an editor holding only that code, and no notice.
    EditorPista perdida;
    perdida.codigo = "NADA";
    EXPECT_EQ(escolhe("NADA"), perdida);
    EXPECT_TRUE(mensagens->entries.empty());
}

TEST_F(PistasAdmin, AddRunsItsChecksInOrderAndWritesNothingWhenOneRefuses)
{
    // As with posts, each case passes every earlier check: code, name, x, y, repeated code,
    // repeated name, repeated position.
    const Recusa<EditorPista> casos[] = {
        {nova("", "", "", ""), MSG_SEM_CODIGO},
        {nova("NOV", "", "", ""), MSG_SEM_NOME},
        {nova("NOV", "Nova", "abc", "1"), MSG_SEM_X},
        {nova("NOV", "Nova", "12abc", "1"), MSG_SEM_X},
        {nova("NOV", "Nova", "1", ""), MSG_SEM_Y},
        {nova("evr", "Nova", "1", "1"), MSG_CODIGO_REPETIDO},
        {nova("NOV", "AERÓDROMO DE ÉVORA", "1", "1"), MSG_NOME_REPETIDO},
        {nova("NOV", "Nova", "221500", "176000"), MSG_COORDENADAS_PISTA_REPETIDAS},
    };
    confereRecusas(
        *mensagens, casos, [this](const EditorPista& e) { return adicionaPista(abreTopo(), e); },
        [this] { return tabela(); });
}

TEST_F(PistasAdmin, ACoordinateThatIsNoPlaceIsNeitherAddedNorWritten)
{
    // The edit cases start from EVR's own pick, so only the coordinates differ.
    std::vector<Recusa<EditorPista>> adicoes, edicoes;
    for (const CoordenadaRecusada& c : COORDENADAS_RECUSADAS) {
        adicoes.push_back({nova("NOV", "Nova", c.x, c.y), c.mensagem});
        EditorPista e = escolhe("EVR");
        e.x = c.x;
        e.y = c.y;
        edicoes.push_back({e, c.mensagem});
    }
    confereRecusas(
        *mensagens, adicoes, [this](const EditorPista& e) { return adicionaPista(abreTopo(), e); },
        [this] { return tabela(); });
    confereRecusas(
        *mensagens, edicoes, [this](EditorPista e) { return editaPista(abreTopo(), e); }, [this] { return tabela(); });
}

// Strips may share a code: the strip picked in the list is the one shown,
// rewritten and deleted, not the first with its code.
TEST_F(PistasAdmin, EachStripOfARepeatedCodeIsItself)
{
    // A second strip with code EVR; its rowid tells the two apart.
    pistaLatLon("EVR", "Évora Heliporto", "helipista", 0, 222500, 177000, QVariant(), QVariant());
    QSqlQuery q = platform::query(topo, "SELECT rowid FROM pistas_geral WHERE nome = 'Évora Heliporto'");
    ASSERT_TRUE(q.next());
    const QVariant segunda = q.value(0);

    // The list names each row; a pick of the second shows the second.
    bool distancias = false;
    testes::RotaFalsa rota;
    // The list is tagged by code, so both EVR rows share a tag and only the row field tells them
    // apart.
    const Lista l = listaPistas(abreTopo(), abreLocal(), rota, true, true, distancias, false);
    const auto it =
        std::find_if(l.linhas.begin(), l.linhas.end(), [](const Linha& r) { return r.texto == "Évora Heliporto"; });
    ASSERT_NE(it, l.linhas.end());
    EXPECT_EQ(it->tag, "EVR");
    EXPECT_EQ(it->linha, segunda);
    // Picking with the row's rowid shows the second EVR strip, not the first with that code.
    EditorPista e = escolhePista(abreTopo(), it->tag, it->linha);
    EXPECT_EQ(e.nome, "Évora Heliporto");
    EXPECT_TRUE(e.helipista);
    EXPECT_EQ(e.x, "222500");

    e.nome = "Évora Heliporto Municipal";
    EXPECT_TRUE(editaPista(abreTopo(), e));
    // The edit changes only the picked row; the first EVR row stays as it was, and the kind of the
    // edited row is written in capitals.
    EXPECT_EQ(tabela()[0], "EVR|Aeródromo de Évora|pista|1|221500|176000");
    EXPECT_EQ(tabela()[3], "EVR|Évora Heliporto Municipal|HELIPISTA|0|222500|177000");

    mensagens->answer = true;
    // The question names the picked strip, and the delete takes only that row.
    EXPECT_TRUE(apagaPista(abreTopo(), e));
    EXPECT_EQ(mensagens->texts().last(), "Tem a certeza que quer eliminar a pista Évora Heliporto Municipal?");
    EXPECT_EQ(tabela().size(), 3);
    EXPECT_EQ(tabela()[0], "EVR|Aeródromo de Évora|pista|1|221500|176000");
}

TEST_F(PistasAdmin, AddWritesKindCmaAndAPositionInStep)
{
    // With neither option chosen the strip is written as PISTA, with cma 0.
    EditorPista semTipo = nova("N'1", "Pista d'Água", "200000", "-5");
    semTipo.pista = false; // neither option: an airstrip
    EXPECT_TRUE(adicionaPista(abreTopo(), semTipo));
    EXPECT_TRUE(adicionaPista(abreTopo(), nova("N2", "Heli Novo", "190000.5", "220000", true, true)));
    EXPECT_TRUE(mensagens->entries.empty());
    EXPECT_EQ(tabela().mid(3),
              (QStringList{"N'1|Pista d'Água|PISTA|0|200000|-5", "N2|Heli Novo|HELIPISTA|1|190000.5|220000"}));
    // N2's lat and lon are computed from 190000.5, 220000 and written as numbers, matching the
    // fixture's numeric rows.
    EXPECT_EQ(latLon("N2"), grausDecimais(190000.5, 220000));
}

// A strip stored with a fraction is picked and edited; a box that still
// shows the stored coordinate keeps it to the last digit, with its lat and
// lon.
TEST_F(PistasAdmin, AStripStoredWithAFractionIsEditedAsStored)
{
    // x has more digits than the box shows: the pick gives "190000.123456789", 15 significant
    // digits.
    const double x = 190000.12345678901, y = 220000.5;
    pistaLatLon("FRA", "Fracção", "pista", 1, x, y, 38.1, -8.1);
    EditorPista e = escolhe("FRA");
    EXPECT_EQ(e.x, "190000.123456789");
    EXPECT_EQ(e.y, "220000.5");
    e.nome = "Fracção Nova";
    // The box still shows the stored value, so x and y keep their stored doubles exactly and lat
    // and lon stay 38.1 and -8.1.
    EXPECT_TRUE(editaPista(abreTopo(), e));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join(" | ").toStdString();
    QSqlQuery q = platform::query(topo, "SELECT nome, x, y FROM pistas_geral WHERE \"codigo pista\" = 'FRA'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Fracção Nova");
    EXPECT_EQ(q.value(1).toDouble(), x);
    EXPECT_EQ(q.value(2).toDouble(), y);
    EXPECT_EQ(latLon("FRA"), (QStringList{"38.1", "-8.1"}));
    // Moved by a fraction: written as typed, lat and lon with it.
    e.y = "220000.75";
    // With y moved, lat and lon are computed again from the exact stored x.
    EXPECT_TRUE(editaPista(abreTopo(), e));
    EXPECT_EQ(tabela().last(), "FRA|Fracção Nova|PISTA|1|190000.123456789|220000.75");
    EXPECT_EQ(latLon("FRA"), grausDecimais(x, 220000.75));
}

// Another program wrote a strip's code as a blob and its name with a
// combining accent: the strip is a repetition of both, is picked by its code,
// edited and deleted.
TEST_F(PistasAdmin, AStripWrittenAsABlobOrDecomposedIsFoundByItsText)
{
    // A QByteArray code is stored as a blob, and the name carries a separate combining acute.
    pistaLatLon(QByteArray("CBLOB"), QString::fromUtf8("Heliporto de A\u0301gueda"), "helipista", 1, 230000, 240000,
                QVariant(), QVariant());
    const Recusa<EditorPista> casos[] = {
        {nova("cblob", "Nova", "1", "1"), MSG_CODIGO_REPETIDO},
        {nova("NOV", "HELIPORTO DE ÁGUEDA", "1", "1"), MSG_NOME_REPETIDO},
    };
    confereRecusas(
        *mensagens, casos, [this](const EditorPista& e) { return adicionaPista(abreTopo(), e); },
        [this] { return tabela(); });
    // The pick finds the blob by its text; its id reads "CBLOB".
    EditorPista e = escolhe("CBLOB");
    EXPECT_EQ(e.id, "CBLOB");
    EXPECT_TRUE(e.helipista && e.cma);
    EXPECT_EQ(e.x, "230000");
    e.cma = false;
    mensagens->entries.clear();
    EXPECT_TRUE(editaPista(abreTopo(), e));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join(" | ").toStdString();
    mensagens->answer = true;
    EXPECT_TRUE(apagaPista(abreTopo(), e));
    EXPECT_EQ(tabela().size(), 3);
}

TEST_F(PistasAdmin, EditRewritesOnlyThePickedStrip)
{
    // After "limpar" nothing is picked: a newly typed strip overwrites nothing.
    EditorPista e = nova("NOV", "Nova", "1", "1");
    // A freshly typed strip has no id, so edit refuses with MSG_PISTA_INEXISTENTE rather than
    // overwrite one.
    EXPECT_FALSE(editaPista(abreTopo(), e));
    EXPECT_EQ(mensagens->texts(), QStringList{MSG_PISTA_INEXISTENTE});

    // The strip shown is the one written, its code changed; a second edit
    // without a new pick goes on with it.
    e = escolhe("EVR");
    e.codigo = "EV2";
    // After a changed code the editor's id follows it to "EV2", so the next edit finds the same
    // row.
    EXPECT_TRUE(editaPista(abreTopo(), e));
    EXPECT_EQ(e.id, "EV2");
    e.nome = "Aeródromo Municipal de Évora";
    EXPECT_TRUE(editaPista(abreTopo(), e));
    EXPECT_EQ(tabela()[0], "EV2|Aeródromo Municipal de Évora|PISTA|1|221500|176000");
    EXPECT_EQ(tabela().size(), 3);

    // A pick whose strip is gone since.
    mensagens->entries.clear();
    EditorPista velha = escolhe("HEL");
    platform::exec(topo, "DELETE FROM pistas_geral WHERE \"codigo pista\" = 'hel'");
    // The row was deleted after the pick, so the edit is refused.
    EXPECT_FALSE(editaPista(abreTopo(), velha));
    EXPECT_EQ(mensagens->texts(), QStringList{MSG_PISTA_INEXISTENTE});
}

TEST_F(PistasAdmin, EditRefusesAnotherStripsCodeNameOrPosition)
{
    const EditorPista base = escolhe("EVR");
    // Four copies of EVR's pick, each changed in one field only.
    std::vector<Recusa<EditorPista>> casos(4, {base, {}});
    casos[0].editor.codigo = "HEL";
    casos[0].mensagem = MSG_CODIGO_REPETIDO;
    casos[1].editor.nome = "heliporto de portel";
    casos[1].mensagem = MSG_NOME_REPETIDO;
    casos[2].editor.x = "213000";
    casos[2].editor.y = "148000";
    casos[2].mensagem = MSG_COORDENADAS_PISTA_REPETIDAS;
    casos[3].editor.x = "0";
    casos[3].mensagem = MSG_SEM_X;
    confereRecusas(
        *mensagens, casos,
        [this](EditorPista e) {
            // The editor is taken by value into the call; after a refusal its id must still be
            // "EVR".
            const bool escrita = editaPista(abreTopo(), e);
            EXPECT_EQ(e.id, "EVR");
            return escrita;
        },
        [this] { return tabela(); });
}

TEST_F(PistasAdmin, EditKeepsTheKindThatThePickShows)
{
    // A helipad stored in small letters stays a helipad.
    EditorPista e = escolhe("hel");
    EXPECT_TRUE(editaPista(abreTopo(), e));
    // Neither option chosen keeps a kind that is neither.
    e = escolhe("OUT");
    // OUT's "hidro" is kept though cma changes to 1.
    e.cma = true;
    EXPECT_TRUE(editaPista(abreTopo(), e));
    EXPECT_EQ(tabela().mid(1), (QStringList{"hel|Heliporto de Portel|HELIPISTA|0|213000|148000",
                                            "OUT|Campo d'Outro|hidro|1|173000|210000"}));
}

TEST_F(PistasAdmin, EditKeepsLatLonInStepWithThePosition)
{
    // Unmoved: the stored position stays as it was.
    EditorPista e = escolhe("EVR");
    e.nome = "Évora";
    // Only the name changed, so the stored 38.5 and -7.9 stay.
    EXPECT_TRUE(editaPista(abreTopo(), e));
    EXPECT_EQ(latLon("EVR"), (QStringList{"38.5", "-7.9"}));
    // Moved: computed again.
    e.x = "222000";
    // x moved from 221500 to 222000, so lat and lon are computed again.
    EXPECT_TRUE(editaPista(abreTopo(), e));
    EXPECT_EQ(latLon("EVR"), grausDecimais(222000, 176000));
    // Unmoved but without a position: filled.
    e = escolhe("OUT");
    // OUT had no lat or lon: an unmoved edit fills them from its position.
    EXPECT_TRUE(editaPista(abreTopo(), e));
    EXPECT_EQ(latLon("OUT"), grausDecimais(173000, 210000));
}

TEST_F(PistasAdmin, DeleteTakesThePickedStripNotTheTypedCode)
{
    EditorPista e = escolhe("EVR");
    // The typed code points at another strip, but the delete follows the pick's id.
    e.codigo = "HEL";
    mensagens->answer = false;
    // A "no" answer deletes nothing; the question names the picked strip, Aeródromo de Évora.
    EXPECT_FALSE(apagaPista(abreTopo(), e));
    EXPECT_EQ(mensagens->texts(), QStringList{"Tem a certeza que quer eliminar a pista Aeródromo de Évora?"});
    EXPECT_EQ(tabela().size(), 3);

    mensagens->answer = true;
    EXPECT_TRUE(apagaPista(abreTopo(), e));
    EXPECT_EQ(tabela().size(), 2);
    EXPECT_TRUE(tabela()[0].startsWith("hel|"));

    mensagens->entries.clear();
    // Pressed again, the pick is gone; an empty editor has no pick at all.
    EXPECT_FALSE(apagaPista(abreTopo(), e));
    EXPECT_FALSE(apagaPista(abreTopo(), EditorPista{}));
    EXPECT_EQ(mensagens->texts(), (QStringList{MSG_PISTA_INEXISTENTE, MSG_SEM_REGISTO}));
    EXPECT_EQ(tabela().size(), 2);
}

TEST_F(PistasAdmin, AFailedWriteIsToldAndLeavesTheTableAsItWas)
{
    // AFTER triggers abort after the row is written; the whole write must still be taken back.
    platform::exec(topo,
                   "CREATE TRIGGER falha AFTER UPDATE ON pistas_geral BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    platform::exec(topo,
                   "CREATE TRIGGER falhaI AFTER INSERT ON pistas_geral BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    const QStringList antes = tabela();
    EditorPista e = escolhe("EVR");
    e.codigo = "EV2";
    EXPECT_FALSE(editaPista(abreTopo(), e));
    // The refused edit leaves the id as it was, not the typed EV2.
    EXPECT_EQ(e.id, "EVR");
    EXPECT_FALSE(adicionaPista(abreTopo(), nova("NOV", "Nova", "1", "1")));
    EXPECT_EQ(tabela(), antes);
    ASSERT_EQ(mensagens->texts().size(), 2);
    for (const QString& t : mensagens->texts())
        EXPECT_TRUE(t.contains(" - ") && t.contains("recusado")) << t.toStdString();
}

TEST_F(PistasAdmin, LatLonFollowTheFormTheTableHolds)
{
    struct Caso {
        QVariant lat, lon;
        FormaLatLon forma;
    };
    const Caso casos[] = {
        {38.5, -7.9, {FormaLatLon::Numero, false}},
        {38.5, 7.9, {FormaLatLon::Numero, true}},
        {"38.5", "-7.9", {FormaLatLon::TextoDecimal, false}},
        {" N38º30'0'' ", "W7º54'0''", {FormaLatLon::TextoGMS, false}},
        {"38º30'0''", "7º54'0''", {FormaLatLon::TextoGMSSemLetra, false}},
    };
    for (const Caso& c : casos) {
        platform::exec(topo, "DELETE FROM pistas_geral");
        // SEM's Null lat and empty lon are passed over, so the form comes from row A alone.
        pistaLatLon("SEM", "Sem", "pista", 0, 1, 1, QVariant(), ""); // passed over
        pistaLatLon("A", "A", "pista", 0, 1, 1, c.lat, c.lon);
        // A negative longitude gives the flag unset, a positive one sets it; texts are told apart
        // as decimal, GMS with hemisphere letters, or GMS without.
        EXPECT_EQ(formaLatLon(topo), c.forma) << c.lat.toString().toStdString();
    }
    platform::exec(topo, "DELETE FROM pistas_geral");
    // An empty table gives numbers with the flag unset.
    EXPECT_EQ(formaLatLon(topo), (FormaLatLon{FormaLatLon::Numero, false}));

    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, lonW = 0, lat = 0;
    ASSERT_TRUE(Coordenadas::GaussMilitarParaGMS(200000, 200000, a, b, c, d, e, f));
    ASSERT_TRUE(Coordenadas::GaussMilitarParaWGS84(200000, 200000, lonW, lat));
    const double lat6 = std::round(lat * 1e6) / 1e6, lon6 = std::round(lonW * 1e6) / 1e6;
    // With the flag unset lonW is written negated; with it set lonW is written as it comes.
    EXPECT_EQ(latLonDaPista(200000, 200000, {FormaLatLon::Numero, false}),
              (std::pair<QVariant, QVariant>{lat6, -lon6}));
    EXPECT_EQ(latLonDaPista(200000, 200000, {FormaLatLon::Numero, true}), (std::pair<QVariant, QVariant>{lat6, lon6}));
    EXPECT_EQ(latLonDaPista(200000, 200000, {FormaLatLon::TextoDecimal, false}),
              (std::pair<QVariant, QVariant>{numText(lat6), numText(-lon6)}));
    EXPECT_EQ(latLonDaPista(200000, 200000, {FormaLatLon::TextoGMS, false}),
              (std::pair<QVariant, QVariant>{"N" + gmsText(a, b, c), "W" + gmsText(d, e, f)}));
    EXPECT_EQ(latLonDaPista(200000, 200000, {FormaLatLon::TextoGMSSemLetra, false}),
              (std::pair<QVariant, QVariant>{gmsText(a, b, c), gmsText(d, e, f)}));
    // A point the conversion cannot take gets no position rather than a wrong one.
    const auto longe = latLonDaPista(1e300, 1e300, {});
    EXPECT_TRUE(longe.first.isNull() && longe.second.isNull());
}

TEST_F(PistasAdmin, AddedStripTakesTheTablesForm)
{
    // Doubled quotes in SQL store N38º30'0'' and W7º54'0''; the new strip is written in that same
    // lettered GMS form.
    platform::exec(topo, "UPDATE pistas_geral SET lat = 'N38º30''0''''', lon = 'W7º54''0'''''");
    EXPECT_TRUE(adicionaPista(abreTopo(), nova("NOV", "Nova", "200000", "200000")));
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    ASSERT_TRUE(Coordenadas::GaussMilitarParaGMS(200000, 200000, a, b, c, d, e, f));
    EXPECT_EQ(latLon("NOV"), (QStringList{"N" + gmsText(a, b, c), "W" + gmsText(d, e, f)}));
}

} // namespace

// Edits made through the administration functions must show in the next location fill and toponym
// search on the same database.
TEST_F(Painel, EdicaoNaAdministracaoEntraNoPreenchimentoSeguinte)
{
    vorn::platform::ScopedRecordingMessages mensagens;
    mensagens->answer = true;
    // Every call here works on the panel's db, so reads see the writes at once.
    const AbreBase topo = [this] { return db; };
    const FontesLocal fontes = abreCamadas();
    const PedidoPesquisa pedido{"Évora", "", false, "", true};
    // Fills a location at (250000, 200000) and returns the nearest CMA name with its distance
    // text.
    auto cma = [&] {
        Localizacao l;
        preencheLocalizacao(l, 250000, 200000, fontes);
        return l.txtcmaprox + " " + l.txtcmadist;
    };
    auto ids = [&] {
        std::vector<qint64> v;
        for (const auto& n : pesquisaToponimos(db, pedido).nos) v.push_back(n.id);
        return v;
    };
    // Before any edit the nearest CMA is Évora at "10.00".
    ASSERT_EQ(cma(), "CMA Évora 10.00");
    const std::vector<qint64> antes = ids();
    ASSERT_EQ(antes.size(), 2u);

    EditorPista nova;
    nova.codigo = "C3";
    nova.nome = "CMA Novo";
    nova.pista = nova.cma = true;
    nova.x = "250000";
    nova.y = "201000";
    ASSERT_TRUE(adicionaPista(topo, nova));
    // A CMA strip 1000 m north at y 201000 becomes the nearest, shown as "1.00".
    EXPECT_EQ(cma(), "CMA Novo 1.00");

    EditorPista e = escolhePista(topo, "C3");
    e.nome = "CMA Renomeado";
    e.y = "202000";
    ASSERT_TRUE(editaPista(topo, e));
    // Moved to y 202000 and renamed, it shows "CMA Renomeado 2.00".
    EXPECT_EQ(cma(), "CMA Renomeado 2.00");
    e.cma = false;
    ASSERT_TRUE(editaPista(topo, e));
    // Unticking cma takes it out of the search, so Évora is nearest again.
    EXPECT_EQ(cma(), "CMA Évora 10.00");
    e.cma = true;
    ASSERT_TRUE(editaPista(topo, e));
    EXPECT_EQ(cma(), "CMA Renomeado 2.00");
    ASSERT_TRUE(apagaPista(topo, escolhePista(topo, "C3")));
    // Deleting the strip also restores Évora.
    EXPECT_EQ(cma(), "CMA Évora 10.00");

    // A post written: what is read again after it is the same.
    ASSERT_TRUE(adicionaPosto(topo, {"", "PV09", "Monte Novo", "250500", "200500"}));
    EXPECT_EQ(cma(), "CMA Évora 10.00");
    EXPECT_EQ(ids(), antes);
    Localizacao l;
    preencheLocalizacao(l, 250000, 200000, fontes);
    EXPECT_EQ(l.txtLocal, "Vale Grande \\ Lugar");
    EXPECT_EQ(l.TxtQO, "QO 1234");
    EXPECT_EQ(l.txtFreguesia, "Bacelo");
    // The only text is the delete's question; no write raised a notice.
    EXPECT_EQ(mensagens->texts().size(), 1); // the delete's question
}

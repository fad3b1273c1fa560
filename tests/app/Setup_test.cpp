// "..." on the demo program folder: the administration window opened over
// the hidden main window, its two tabs at work on the demo's tables, and the
// way back.
#include "maps/LeituraOgr.h"

#include "ProgramaTeste.h"
#include "app/Deteccoes.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/Rotas.h"
#include "app/Setup.h"
#include "geo/CodigoPV.h"
#include "geo/Triangulacao.h"
#include "platform/Database.h"
#include "platform/NumText.h"
#include "widgets/Janelas.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>

#include <cmath>

using namespace vorn;
using namespace vorn::app;

namespace {

// Opens the administration window from the demo's main window before each case. The shell and
// message logs are emptied first, so each case sees only what opening the window and its own steps
// record.
class JanelaSetup : public testes::JanelaDemo {
protected:
    void SetUp() override
    {
        testes::JanelaDemo::SetUp();
        // A fatal failure in the demo start-up leaves no main window to click, so the rest is
        // skipped.
        if (HasFatalFailure()) return;
        shell->opened.clear();
        mensagens->entries.clear();
        // Clicking "cmdsetup" is what loads the Setup window. It is also what hides the main
        // window and consults the route.
        QTest::mouseClick(w->cmdsetup, Qt::LeftButton);
        // A null instance means the click loaded no Setup window. The assertion ends the case
        // there, so no later step touches a null pointer.
        s = programa->instancia<recursos::Setup>();
        ASSERT_NE(s, nullptr);
    }

    // Opened again on every call from the configured path, so each query reads what the window has
    // just written.
    QSqlDatabase bd() const { return platform::openDatabase(globais().caminhoBaseDados); }
    // The first column of each row, as text, in the query's own order. A query with no rows gives
    // an empty list.
    QStringList coluna(const QString& sql) const
    {
        QSqlQuery q = platform::query(bd(), sql);
        QStringList v;
        while (q.next()) v << platform::textoValor(q.value(0));
        return v;
    }
    // Reads only top-level items, top to bottom, in column c. Child items are not included.
    static QStringList textos(const QTreeWidget* lista, int c = 0)
    {
        QStringList t;
        for (int i = 0; i < lista->topLevelItemCount(); ++i) t << lista->topLevelItem(i)->text(c);
        return t;
    }
    // Scrolls first, because the rectangle of an item scrolled out of view would fall outside the
    // viewport. It then clicks 20 pixels in, at the row's vertical centre, as the operator would.
    // A missing row fails the assertion and returns from this helper only.
    static void clica(QTreeWidget* lista, int linha)
    {
        QTreeWidgetItem* it = lista->topLevelItem(linha);
        ASSERT_NE(it, nullptr);
        lista->scrollToItem(it);
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, QPoint(20, lista->visualItemRect(it).center().y()));
    }
    // "Sair", then a flush of deferred deletions. Without the flush the window would still count
    // as loaded when the next check runs.
    void sai()
    {
        QTest::mouseClick(s->Command1, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Set in SetUp and set again whenever a case reopens the window.
    recursos::Setup* s = nullptr;
};

TEST_F(JanelaSetup, OpensOverTheHiddenMainWindowWithBothListsFilled)
{
    EXPECT_TRUE(s->isVisible());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(s->windowTitle(), "Gestão de Postos Vigia e CMAs");
    // Both sizes are in twips, the unit the window's layout constants use.
    EXPECT_EQ(widgets::outerSizeTwips(s), QSize(recursos::Setup::LARGURA, recursos::Setup::ALTURA));
    EXPECT_EQ(s->SSTab1->currentIndex(), recursos::Setup::TAB_CMAS);
    EXPECT_EQ(s->SSTab1->tabText(0), "Postos Vigia");
    EXPECT_EQ(s->SSTab1->tabText(1), "CMAs");
    EXPECT_EQ(widgets::geometryTwips(s->LVPostos).size(), QSize(2595, 2595));
    EXPECT_EQ(widgets::geometryTwips(s->LVCMAs).size(), QSize(2595, 1965));
    // Every named control lies whole inside what holds it, on either tab.
    for (int tab : {recursos::Setup::TAB_POSTOS, recursos::Setup::TAB_CMAS}) {
        s->SSTab1->setCurrentIndex(tab);
        for (QWidget* c : s->findChildren<QWidget*>()) {
            // Unnamed widgets, hidden widgets and widgets on the tab not shown are skipped. Only
            // the rest must fit inside their parent's rectangle.
            if (c->objectName().isEmpty() || !c->isVisibleTo(s) || !c->parentWidget()->isVisible()) continue;
            EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry())) << c->objectName().toStdString();
        }
    }

    // All three filter boxes start ticked. With CkCMA ticked, only strips whose cma is not zero
    // are listed.
    EXPECT_TRUE(s->Check1->isChecked() && s->Check2->isChecked() && s->CkCMA->isChecked());
    // Sorted by name with the TEXTO collation, then by rowid, so strips that share a name keep
    // their table order.
    EXPECT_EQ(textos(s->LVCMAs),
              coluna("SELECT nome FROM pistas_geral WHERE cma <> 0 ORDER BY nome COLLATE TEXTO, rowid"));
    EXPECT_EQ(textos(s->LVPostos), coluna("SELECT indicativo FROM postos_vigia ORDER BY rowid"));
    // Nothing is picked on opening, so both editors hold their default, empty values.
    EXPECT_EQ(s->editorPosto(), recursos::EditorPosto{});
    EXPECT_EQ(s->editorPista(), recursos::EditorPista{});
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join('\n').toStdString();

    // Unticking "CMAs" lists every strip.
    QTest::mouseClick(s->CkCMA, Qt::LeftButton);
    // With CkCMA unticked, the filter on cma is dropped and the same ordering is kept.
    EXPECT_EQ(textos(s->LVCMAs), coluna("SELECT nome FROM pistas_geral ORDER BY nome COLLATE TEXTO, rowid"));
}

TEST_F(JanelaSetup, SairAndTheCloseBoxShowTheMainWindowAgain)
{
    // The airstrip list consulted the route: the navigation window loaded
    // hidden and opened its route map.
    const QString mapa = pasta->filePath("temp.kml");
    // Opening the window loaded the navigation window. This is the single map the shell recorded
    // after the logs were emptied.
    ASSERT_TRUE(programa->carregada<navegacao::rotas>());
    EXPECT_FALSE(programa->instancia<navegacao::rotas>()->isVisible());
    EXPECT_EQ(shell->opened, QStringList{mapa});

    sai();
    // After "Sair" and the flush, the Setup window is no longer loaded.
    EXPECT_FALSE(programa->carregada<recursos::Setup>());
    EXPECT_TRUE(w->isVisible());

    // Opened again it starts afresh; its close box leads back too.
    QTest::mouseClick(w->cmdsetup, Qt::LeftButton);
    s = programa->instancia<recursos::Setup>();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(w->isVisible());
    // The shell log was not emptied before reopening, so a second route map would show here as a
    // second entry.
    EXPECT_EQ(shell->opened, QStringList{mapa}); // the navigation window stays loaded: no second route map
    s->close();
    // Closing by the close box also defers the deletion, hence the flush before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(programa->carregada<recursos::Setup>());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(JanelaSetup, APostAddedHereIsTheOneTheTriangulationReads)
{
    // The first post in rowid order serves as the second sight line's post.
    QSqlQuery q = platform::query(bd(), "SELECT indicativo, xx, yy FROM postos_vigia ORDER BY rowid LIMIT 1");
    ASSERT_TRUE(q.next());
    const QString outro = q.value(0).toString();
    const double ox = q.value(1).toDouble(), oy = q.value(2).toDouble();
    // The new post stands 9 km east and 4 km north of a place 6 km south of the other.
    const double alvoX = ox, alvoY = oy - 6000;
    const double nx = alvoX + 9000, ny = alvoY + 4000;

    s->SSTab1->setCurrentIndex(recursos::Setup::TAB_POSTOS);
    // Fields in order: an empty id for a new record, then call sign, designation, x and y as text.
    s->mostraEditorPosto({"", "PV NOVO", "Posto Novo d'Ensaio", numText(nx), numText(ny)});
    // Command3 adds the record. Success shows no message and places the new post last in the list.
    QTest::mouseClick(s->Command3, Qt::LeftButton);
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join('\n').toStdString();
    EXPECT_EQ(textos(s->LVPostos).last(), "PV NOVO");
    sai();
    ASSERT_TRUE(w->isVisible());
    // Once back, the main window's post picker already offers the post added in Setup.
    EXPECT_GE(w->CmbPvigia->findText("PV NOVO"), 0);

    w->OptPvigia->setChecked(true);
    auto entra = [this](const QString& posto, double px, double py, double x, double y) {
        {
            // The blocker keeps the edit text from firing the picker's signals. Its scope ends
            // before "Adicionar" is clicked.
            const QSignalBlocker bloqueio(w->CmbPvigia);
            w->CmbPvigia->setEditText(posto);
        }
        // The bearing is worked out from the post's coordinates after roundHalfEven32 rounding,
        // toward the target.
        w->TxtRumo->setText(numText(CodigoPV::calculaRumo(roundHalfEven32(px), roundHalfEven32(py), x, y)));
        QTest::mouseClick(w->Command18, Qt::LeftButton);
    };
    entra(outro, ox, oy, alvoX, alvoY);
    entra("PV NOVO", nx, ny, alvoX, alvoY);
    // Two detections must reach the list, or the triangulation below has only one sight line.
    ASSERT_EQ(numeroDeteccoes(w->LVDeteccoes), 2) << mensagens->texts().join('\n').toStdString();

    CodigoPV::PostosVigiaMemoria memoria;
    memoria.adiciona(outro, ox, oy);
    memoria.adiciona("PV NOVO", nx, ny);
    CodigoPV::ListaDeteccoesVector lista;
    // The triangulation is repeated outside the window with the same posts and the bearings the
    // window stored.
    for (const Deteccao& d : deteccoes(w->LVDeteccoes)) lista.entradas.push_back({d.posto, d.rumo});
    double x = 0, y = 0;
    ASSERT_TRUE(CodigoPV::triangulaVisadas(lista, memoria, x, y));
    // A tolerance of 20 allows for the rounding of the post coordinates and of the bearing text.
    EXPECT_NEAR(x, alvoX, 20);
    EXPECT_NEAR(y, alvoY, 20);
    // The window's coordinates match this independent result exactly as text, so it triangulated
    // with the new post's stored position.
    EXPECT_EQ(w->txtX->text(), numText(x));
    EXPECT_EQ(w->txtY->text(), numText(y));
}

TEST_F(JanelaSetup, APickedPostIsEditedAndDeletedFromTheTab)
{
    s->SSTab1->setCurrentIndex(recursos::Setup::TAB_POSTOS);
    const QStringList antes = textos(s->LVPostos);
    ASSERT_GE(antes.size(), 2);
    clica(s->LVPostos, 1);
    const recursos::EditorPosto picado = s->editorPosto();
    EXPECT_EQ(picado.indicativo, antes[1]);
    // The list follows rowid order, so row 1 is the second record by rowid.
    EXPECT_EQ(picado.id, coluna("SELECT id FROM postos_vigia ORDER BY rowid")[1]);

    s->txtDesignacao->setText("Designação Nova");
    // Command2 saves the edit. The table row and the list's column 1 both change.
    QTest::mouseClick(s->Command2, Qt::LeftButton);
    EXPECT_EQ(coluna("SELECT designacao FROM postos_vigia ORDER BY rowid")[1], "Designação Nova");
    EXPECT_EQ(textos(s->LVPostos, 1)[1], "Designação Nova");
    // The pick survives the save, so a further edit still targets the same record.
    EXPECT_EQ(s->editorPosto().id, picado.id);

    // Answers the delete confirmation with yes. The confirmation is logged as a Question.
    mensagens->answer = true;
    QTest::mouseClick(s->Command4, Qt::LeftButton);
    QStringList depois = antes;
    depois.removeAt(1);
    EXPECT_EQ(textos(s->LVPostos), depois);
    EXPECT_EQ(mensagens->entries.back().kind, platform::MsgKind::Question);

    // "refrescar" empties the editor: nothing is picked any more.
    mensagens->entries.clear();
    QTest::mouseClick(s->Command5, Qt::LeftButton);
    EXPECT_EQ(s->editorPosto(), recursos::EditorPosto{});
    // With nothing picked, delete only reports that there is no record.
    QTest::mouseClick(s->Command4, Qt::LeftButton);
    EXPECT_EQ(mensagens->texts(), QStringList{recursos::MSG_SEM_REGISTO});
}

TEST_F(JanelaSetup, TheStripTabEditsOnlyThePickedStrip)
{
    // Unticking CkCMA lists every strip, CMA or not.
    QTest::mouseClick(s->CkCMA, Qt::LeftButton); // every strip
    const int n = s->LVCMAs->topLevelItemCount();
    ASSERT_GE(n, 2);
    clica(s->LVCMAs, 0);
    const recursos::EditorPista picada = s->editorPista();
    EXPECT_FALSE(picada.id.isEmpty());
    EXPECT_EQ(picada.nome, textos(s->LVCMAs)[0]);
    // A picked strip has exactly one of the two kinds set.
    EXPECT_NE(picada.pista, picada.helipista);

    // "limpar" empties both options and the pick: an edit then refuses.
    QTest::mouseClick(s->Command10, Qt::LeftButton);
    EXPECT_EQ(s->editorPista(), recursos::EditorPista{});
    s->mostraEditorPista({"", "NOVA", "Pista Nova", false, true, false, "200000", "200000"});
    // With no id picked, the edit is refused with a single message and the list keeps its n rows.
    QTest::mouseClick(s->Command8, Qt::LeftButton);
    EXPECT_EQ(mensagens->texts(), QStringList{recursos::MSG_PISTA_INEXISTENTE});
    EXPECT_EQ(s->LVCMAs->topLevelItemCount(), n);

    // Added, picked, renamed, deleted.
    QTest::mouseClick(s->Command7, Qt::LeftButton);
    ASSERT_EQ(s->LVCMAs->topLevelItemCount(), n + 1);
    // indexOf gives −1 when the name is absent, which the next assertion catches.
    const int linha = int(textos(s->LVCMAs).indexOf("Pista Nova"));
    ASSERT_GE(linha, 0);
    clica(s->LVCMAs, linha);
    EXPECT_EQ(s->txtidpistas->text(), "NOVA");
    EXPECT_TRUE(s->optpista->isChecked());
    s->txtcodigo->setText("NOVA2");
    s->txtnomepista->setText("Pista Renovada");
    QTest::mouseClick(s->Command8, Qt::LeftButton);
    // The code field shows the new code after the save.
    EXPECT_EQ(s->txtidpistas->text(), "NOVA2");
    EXPECT_TRUE(textos(s->LVCMAs).contains("Pista Renovada"));
    // Choosing the "pista" option stores the type TIPO_PISTA.
    EXPECT_EQ(coluna("SELECT \"tipo de pista\" FROM pistas_geral WHERE \"codigo pista\" = 'NOVA2'"),
              QStringList{recursos::TIPO_PISTA});
    // The save leaves a latitude in the lat column, not an empty value.
    EXPECT_FALSE(coluna("SELECT lat FROM pistas_geral WHERE \"codigo pista\" = 'NOVA2'").value(0).isEmpty());

    mensagens->answer = true;
    QTest::mouseClick(s->Command6, Qt::LeftButton);
    EXPECT_EQ(s->LVCMAs->topLevelItemCount(), n);
    EXPECT_TRUE(coluna("SELECT nome FROM pistas_geral WHERE \"codigo pista\" = 'NOVA2'").isEmpty());
}

// A strip sharing its code with another (tables written elsewhere): the
// row clicked is the strip shown, rewritten and deleted.
TEST_F(JanelaSetup, AStripSharingACodeIsPickedAsItself)
{
    QTest::mouseClick(s->CkCMA, Qt::LeftButton); // every strip
    ASSERT_GT(s->LVCMAs->topLevelItemCount(), 0);
    // The list keeps each strip's code in column 0 under Qt::UserRole.
    const QString codigo = s->LVCMAs->topLevelItem(0)->data(0, Qt::UserRole).toString();
    const QString nome = textos(s->LVCMAs)[0];
    QSqlQuery q =
        platform::query(bd(), "SELECT x, y FROM pistas_geral WHERE \"codigo pista\" = ? ORDER BY rowid", {codigo});
    ASSERT_TRUE(q.next());
    // The twin stands 1000 east of the first row with that code, so its x tells the two strips
    // apart.
    const double x = q.value(0).toDouble() + 1000, y = q.value(1).toDouble();
    // Written straight into the table with cma 0 and the type HELIPISTA, so only the unfiltered
    // list shows it.
    platform::exec(bd(),
                   "INSERT INTO pistas_geral (\"codigo pista\", nome, \"tipo de pista\", cma, x, y) "
                   "VALUES (?, 'Zz Gémea', 'HELIPISTA', 0, ?, ?)",
                   {codigo, x, y});
    QTest::mouseClick(s->Command9, Qt::LeftButton); // "refrescar"
    const int gemea = int(textos(s->LVCMAs).indexOf("Zz Gémea"));
    // Greater than zero: the twin must be a different row from row 0, which holds the original
    // strip.
    ASSERT_GT(gemea, 0);

    clica(s->LVCMAs, gemea);
    EXPECT_EQ(s->txtnomepista->text(), "Zz Gémea");
    EXPECT_EQ(s->txtidpistas->text(), codigo);
    // The x shown is the twin's, not the original's, so the click picked that exact row.
    EXPECT_EQ(s->txtxpistas->text(), numText(x));
    EXPECT_TRUE(s->opthelipista->isChecked());

    s->txtnomepista->setText("Zz Gémea Renomeada");
    QTest::mouseClick(s->Command8, Qt::LeftButton);
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join('\n').toStdString();
    const QString sql =
        QStringLiteral("SELECT nome FROM pistas_geral WHERE \"codigo pista\" = '%1' ORDER BY rowid").arg(codigo);
    // In rowid order the original keeps its name and only the twin is renamed.
    EXPECT_EQ(coluna(sql), (QStringList{nome, "Zz Gémea Renomeada"}));

    mensagens->answer = true;
    QTest::mouseClick(s->Command6, Qt::LeftButton);
    // The delete removes the twin alone. The original row remains.
    EXPECT_EQ(coluna(sql), QStringList{nome});
}

TEST_F(JanelaSetup, MostraAndMostrarMapThePostsAndTheStripsOfTheFilter)
{
    const QString mapa = pasta->filePath("temp.kml");
    shell->opened.clear();
    QTest::mouseClick(s->Command12, Qt::LeftButton);
    // Both maps are written to the same temp.kml, and each opening is logged once.
    ASSERT_EQ(shell->opened, QStringList{mapa});
    LeituraOgr lido = leComOgr(mapa);
    VORN_REQUIRE_OGR(lido);
    ASSERT_TRUE(lido.valido) << lido.saida.toStdString();
    QStringList nomes;
    for (const MarcadorLido& m : lido.marcadores) nomes << m.nome;
    // The markers follow the posts' rowid order.
    EXPECT_EQ(nomes, coluna("SELECT indicativo FROM postos_vigia ORDER BY rowid"));

    // Helipads only, CMAs or not: by name.
    QTest::mouseClick(s->Check1, Qt::LeftButton);
    QTest::mouseClick(s->CkCMA, Qt::LeftButton);
    QTest::mouseClick(s->Command11, Qt::LeftButton);
    ASSERT_EQ(shell->opened.size(), 2);
    lido = leComOgr(mapa);
    ASSERT_TRUE(lido.valido) << lido.saida.toStdString();
    nomes.clear();
    for (const MarcadorLido& m : lido.marcadores) nomes << m.nome;
    // The type is matched case-insensitively, so 'HELIPISTA' rows count too.
    const QStringList helipistas = coluna("SELECT nome FROM pistas_geral WHERE \"tipo de pista\" = 'helipista' COLLATE "
                                          "NOCASE ORDER BY nome COLLATE TEXTO, rowid");
    ASSERT_FALSE(helipistas.isEmpty());
    EXPECT_EQ(nomes, helipistas);
    // The map and the list come from the same filter and the same order.
    EXPECT_EQ(textos(s->LVCMAs), helipistas);
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join('\n').toStdString();
}

} // namespace

// The navigation window on the demo program folder: opened by the main
// window's "Rotas" with the located place, waypoints taken from each tab,
// the route edited from its buttons, each tab's map read back, and the way
// back to the main window.
#include "app/ProgramaTeste.h"

#include "app/Globais.h"
#include "app/Rotas.h"
#include "maps/LeituraOgr.h"
#include "navigation/MapasNavegacao.h"
#include "navigation/PontoSeleccionado.h"
#include "platform/Database.h"
#include "platform/NumText.h"
#include "platform/Settings.h"
#include "support/ShellSqlite.h"
#include "widgets/Janelas.h"
#include "widgets/ListaVista.h"
#include "widgets/Separadores.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace vorn;
using namespace vorn::navegacao;

namespace {

// Fixture helpers that drive the demo program's windows, write the route table rotas directly, and
// recompute from the database what the resource lists should show. The tests read shell->opened
// for the paths handed over to be opened and mensagens for the messages shown. Each helper that
// asserts is wrapped in ASSERT_NO_FATAL_FAILURE by its callers, because a fatal assertion inside a
// void helper only returns from the helper.
class JanelaRotas : public app::testes::JanelaDemo {
protected:
    // Locates a point by coordinates and stops the caller if txtX does not then echo x, so later
    // checks never run against an unlocated place.
    void localiza(const QString& x, const QString& y)
    {
        w->OptCoordenadas->setChecked(true);
        // The boxes are crossed: Text2 takes x and Text1 takes y.
        w->Text2->setText(x);
        w->Text1->setText(y);
        QTest::mouseClick(w->Calcular, Qt::LeftButton);
        ASSERT_EQ(w->txtX->text(), x);
    }

    // Clicks Command3 and returns the loaded rotas instance. The Command3 clicked on the rotas
    // window itself is a different button, P.Selecc.'s "Aceitar".
    rotas* abre()
    {
        w->Command3->click();
        return programa->instancia<rotas>();
    }

    // The tests compare this path with shell->opened, and remove or read it back to tell whether a
    // button wrote a map.
    QString mapa() const { return pasta->filePath(QStringLiteral("temp.kml")); }

    // Types a point in the WGS 84 boxes of tab "Coord".
    static void escreveWgs84(rotas* r, const QStringList& seis)
    {
        // Box order matches the six strings: latitude degrees, minutes and seconds, then
        // longitude. seis.value(i) gives an empty string past the end, so a shorter list blanks
        // the remaining boxes.
        QLineEdit* caixas[] = {r->txtLatd, r->txtLatm, r->txtLats, r->txtLond, r->txtLonm, r->txtLons};
        for (int i = 0; i < 6; ++i) caixas[i]->setText(seis.value(i));
    }

    static void escolhe(QTreeWidget* lista, int linha)
    {
        // Without this bound, topLevelItem would hand a null item to setCurrentItem. This only
        // sets the current row; no mouse event reaches the list, unlike clica.
        ASSERT_LT(linha, lista->topLevelItemCount()) << lista->objectName().toStdString();
        lista->setCurrentItem(lista->topLevelItem(linha));
    }

    // Kind of each waypoint, as the route list shows it.
    static QStringList tipos(const rotas* r)
    {
        QStringList t;
        // Column 2 of the route list holds the waypoint's kind, such as "Pista" or "Toponímia".
        for (int i = 0; i < r->LVRotas->topLevelItemCount(); ++i) t << r->LVRotas->topLevelItem(i)->text(2);
        return t;
    }
    // The aerial-means centres of the demo.
    int centros()
    {
        // Counts the airstrips whose cma is not zero. The load lists only these rows, so the count
        // is the expected row total. It returns -1 when the query yields no row.
        QSqlQuery q = platform::query(platform::openDatabase(globais().caminhoBaseDados),
                                      "SELECT count(*) FROM pistas_geral WHERE cma <> 0");
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The route written straight into table rotas, as another program
    // writes it (the numbers as given), then shown with its first row chosen.
    struct PontoEscrito {
        // A QVariant, so a route can carry repeated or out-of-sequence numbers, written exactly as
        // given.
        QVariant ordem;
        QString nome;
        double x, y;
    };
    // Replaces the whole table: every old row is deleted, then each point is inserted in vector
    // order as kind 'Coordenadas' with empty Lat and Lon.
    void rotaNaBase(rotas* r, const std::vector<PontoEscrito>& pontos)
    {
        const QSqlDatabase bd = globais().bdConfiguracao;
        platform::exec(bd, "DELETE FROM rotas");
        for (const PontoEscrito& p : pontos)
            platform::exec(
                bd, "INSERT INTO rotas (ordem, Nome, Tipo, Lat, Lon, x, y) VALUES (?, ?, 'Coordenadas', '', '', ?, ?)",
                {p.ordem, p.nome, p.x, p.y});
        // Without this refresh, the list would keep showing the rows from before the DELETE.
        r->actualizaRota(std::nullopt, QString(), 1);
    }

    // A click of the mouse on a row of a list.
    static void clica(QTreeWidget* lista, int linha)
    {
        // Sends a real mouse click, so the list's own click handling runs; escolhe does not do
        // this.
        QTreeWidgetItem* it = lista->topLevelItem(linha);
        ASSERT_NE(it, nullptr) << lista->objectName().toStdString();
        // Scrolling first keeps the row's rectangle inside the viewport. Otherwise the click point
        // could fall outside it.
        lista->scrollToItem(it);
        // x = 20 lands inside the first column, and y is the middle of the row's rectangle.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, QPoint(20, lista->visualItemRect(it).center().y()));
        // Shows that the click actually landed on the intended row.
        ASSERT_EQ(lista->currentItem(), it);
    }

    // Each row of a resource list shows in `coluna` its whole km from (x,
    // y), its point read by `sql` with the row's key (`chave`); rows
    // without a position show none.
    void confereKm(
        const QTreeWidget* lista, int coluna, const QString& sql,
        const std::function<QVariant(const QTreeWidgetItem*)>& chave, double x, double y,
        const std::function<QString(double)>& texto = [](double m) { return QString::number(qint64(m / 1000)); })
    {
        // Reads positions from the topography database, not from the configuration database that
        // holds rotas.
        const QSqlDatabase bd = platform::openDatabase(globais().caminhoBaseDados);
        // Stops the check from passing vacuously over an empty list.
        ASSERT_GT(lista->topLevelItemCount(), 0) << lista->objectName().toStdString();
        for (int i = 0; i < lista->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = lista->topLevelItem(i);
            // The key comes from the row itself, so each row is matched to its own table row
            // whatever the list's order.
            QSqlQuery q = platform::query(bd, sql, {chave(it)});
            ASSERT_TRUE(q.next()) << i;
            // Rows whose x or y is NULL are skipped. No distance is checked for them.
            if (q.value(0).isNull() || q.value(1).isNull()) continue;
            const double dx = q.value(0).toDouble() - x, dy = q.value(1).toDouble() - y;
            // Worked example: waypoint (215000, 480000) and point (218000, 484000) give dx 3000
            // and dy 4000, a distance of 5000 m. The default text truncates this to "5", and
            // 189999 m would give "189".
            EXPECT_EQ(it->text(coluna), texto(std::sqrt(dx * dx + dy * dy)))
                << lista->objectName().toStdString() << " row " << i;
        }
    }
    void confereKmPistas(const rotas* r, double x, double y)
    {
        // "Dist_km" is the header when the airstrips are measured from a point. "cma" is the
        // header when they are listed by name.
        EXPECT_EQ(r->LvPistas->headerItem()->text(2), "Dist_km");
        // Airstrip rows are keyed by widgets::linhaGuardada, matched against pistas_geral's rowid.
        // Distances are in column 2.
        confereKm(r->LvPistas, 2, "SELECT x, y FROM pistas_geral WHERE rowid = ?", &widgets::linhaGuardada, x, y);
    }
    void confereKmScooping(const rotas* r, double x, double y)
    {
        // Scooping rows are keyed by their tag, matched against pscoop.ID. The distance sits in
        // column 0.
        confereKm(r->LVScooping, 0, "SELECT x, y FROM pscoop WHERE ID = ?", &widgets::tagDaLinha, x, y);
    }
    // The water points' first cell: whole metres / 1000.
    void confereKmAgua(const rotas* r, double x, double y)
    {
        // Example: 5432.9 m is truncated to 5432 and then divided, so numText receives 5.432.
        confereKm(r->LvPagua, 0, "SELECT x, y FROM pagua WHERE id = ?", &widgets::tagDaLinha, x, y,
                  [](double m) { return numText(std::trunc(m) / 1000); });
    }

    // Returns the stored names in number order. It also expects the numbers to run 1, 2, 3… with
    // no gap or repeat. EXPECT rather than ASSERT lets every row still be collected when the
    // numbering is off.
    QStringList nomesNaBase()
    {
        QSqlQuery q = platform::query(globais().bdConfiguracao, "SELECT ordem, Nome FROM rotas ORDER BY ordem");
        QStringList n;
        while (q.next()) {
            EXPECT_EQ(q.value(0).toInt(), n.size() + 1);
            n << q.value(1).toString();
        }
        return n;
    }
};

TEST_F(JanelaRotas, RotasHandsOverThePlaceAndLocalizacoesComesBack)
{
    // A located place gives the window something to take over into its boxes and panels.
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    // Cleared so that only what the load opens is counted.
    shell->opened.clear();
    // Kept to check that "Localizações" brings the other window back exactly where it was.
    const QRect moldura = w->frameGeometry(), area = w->geometry();
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isVisible());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(r->windowTitle(), QStringLiteral("Módulo de Navegação Aérea "));
    // The size comes from the class's twip constants, converted to pixels.
    EXPECT_EQ(r->size(), QSize(widgets::twipsToPixels(rotas::LARGURA), widgets::twipsToPixels(rotas::ALTURA)));
    EXPECT_TRUE(r->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The fifteen boxes and the panels.
    const std::pair<QLineEdit*, QLineEdit*> caixas[] = {{r->txtDistrito, w->txtDistrito},
                                                        {r->txtConcelho, w->txtConcelho},
                                                        {r->txtFreguesia, w->txtFreguesia},
                                                        {r->txtLocal, w->txtLocal},
                                                        {r->txtX, w->txtX},
                                                        {r->txtY, w->txtY},
                                                        {r->txtLat, w->txtLat},
                                                        {r->txtLon, w->txtLon},
                                                        {r->txtINE, w->txtINE},
                                                        {r->txtNut, w->txtNut},
                                                        {r->TxtAfocelpa, w->TxtAfocelpa},
                                                        {r->txtNucleoFlorestal, w->txtNucleoFlorestal},
                                                        {r->txtRegiaoAgraria, w->txtRegiaoAgraria}};
    // Every copied box must match its source and be disabled, so the operator cannot edit it here.
    for (const auto& [nossa, principal] : caixas) {
        EXPECT_EQ(nossa->text(), principal->text()) << nossa->objectName().toStdString();
        EXPECT_FALSE(nossa->isEnabled());
    }
    EXPECT_FALSE(w->txtDistrito->text().isEmpty());
    EXPECT_EQ(r->TxtAps->toPlainText(), w->TxtAps->toPlainText());
    EXPECT_EQ(r->txtPerimetro->toPlainText(), w->txtPerimetro->toPlainText());
    // Panels 1 to 5: a caption, the place name, x, y, and an empty fifth panel. The fifth panel
    // takes an aircraft's callsign once one is clicked.
    EXPECT_EQ((QStringList{r->painel(1), r->painel(2), r->painel(3), r->painel(4), r->painel(5)}),
              (QStringList{"Local Selecionado:", w->txtLocal->text(), "218800", "189000", ""}));

    // The load: radius captions, the tab "Pistas", lists filled but water and scooping.
    EXPECT_EQ((QStringList{r->CMDraio->text(), r->cmdR50->text(), r->cmdR125->text()}),
              (QStringList{"R40km", "R70km", "R125km"}));
    // The window opens on "Pistas", which is why the airstrip list is the one filled at load.
    EXPECT_EQ(r->SSTab1->currentIndex(), rotas::Pistas);
    QStringList separadores;
    for (int i = 0; i < r->SSTab1->count(); ++i) separadores << r->SSTab1->tabText(i);
    EXPECT_EQ(separadores, (QStringList{"Ocorrências", "Coord", "Locais", "P. Água", "Pistas", "P. Scooping",
                                        "Aeronaves", "P.Selecc."}));
    EXPECT_EQ(r->LvPagua->topLevelItemCount(), 0);
    EXPECT_EQ(r->LVScooping->topLevelItemCount(), 0);
    // The aircraft list is filled at load from the demo data.
    EXPECT_EQ(r->LvAero->topLevelItemCount(), 46);
    EXPECT_EQ(r->LvPistas->topLevelItemCount(), centros()) << "CMAs only, ticked by the load";
    EXPECT_EQ(r->LvPistas->headerItem()->text(2), "cma") << "by name: the route is empty";
    EXPECT_TRUE(r->Check3->isChecked());
    // Check3 is ticked but never shown. Frame5, the WGS 84 boxes, is visible, and Frame6, the
    // projected boxes, is hidden until OptCoord2 is chosen.
    EXPECT_TRUE(r->Check3->isHidden());
    EXPECT_FALSE(r->Frame5->isHidden());
    EXPECT_TRUE(r->Frame6->isHidden());
    EXPECT_EQ(r->ComDistrito->count(), 18);
    // Column 7 is where the legs' times appear once an aircraft is clicked.
    EXPECT_EQ(r->LVRotas->headerItem()->text(7), "Tempo");
    // The load itself writes the route map and hands it over once.
    EXPECT_EQ(shell->opened, QStringList{mapa()}) << "the route map, at the load";
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();

    // "Localizações": back to the main window, this one only hidden.
    r->Command2->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->frameGeometry(), moldura) << "where it was";
    EXPECT_EQ(w->geometry(), area);
    EXPECT_FALSE(r->isVisible());
    // After "Localizações" the window is hidden but still loaded, so its state carries over to the
    // next "Rotas".
    EXPECT_TRUE(programa->carregada<rotas>());
    // Clicked while hidden; the single waypoint found on reopening comes from this click.
    r->Command3->click(); // P.Selecc.'s "Aceitar": a waypoint that outlives the window
    ASSERT_NO_FATAL_FAILURE(localiza("250000", "180000"));
    shell->opened.clear();
    // Reopening returns the same instance and only refreshes the copied boxes and panels from the
    // new place.
    EXPECT_EQ(abre(), r);
    EXPECT_EQ(r->txtX->text(), "250000");
    EXPECT_EQ(r->painel(3), "250000");
    EXPECT_EQ(r->LVRotas->topLevelItemCount(), 1);
    EXPECT_TRUE(shell->opened.isEmpty()) << "no second load";

    // The close box unloads it; the next "Rotas" loads it afresh.
    r->SSTab1->setCurrentIndex(rotas::Aeronaves);
    r->close();
    // Runs deferred deletions so the closed window is really gone before carregada is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(programa->carregada<rotas>());
    EXPECT_TRUE(w->isVisible());
    rotas* outra = abre();
    ASSERT_NE(outra, nullptr);
    EXPECT_EQ(outra->SSTab1->currentIndex(), rotas::Pistas);
    // The waypoint accepted earlier is stored in table rotas, so a fresh instance reads it back.
    EXPECT_EQ(outra->LVRotas->topLevelItemCount(), 1) << "the route read again from table rotas";
    EXPECT_EQ(outra->painel(5), "");
}

TEST_F(JanelaRotas, AWaypointFromEachTab)
{
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    rotas* r = abre();
    ASSERT_NE(r, nullptr);

    // P.Selecc.
    r->Command3->click();
    // Coord, in WGS 84.
    escreveWgs84(r, {"38", "34", "10", "7", "54", "30"});
    r->CmdOKCoord->click();
    // Accepting the WGS 84 point also fills the projected x box.
    EXPECT_FALSE(r->txtxx->text().isEmpty());
    // Locais: nothing chosen, the root, then a toponym.
    r->CmdOKLocais->click();
    // Typing a code into txtINE_intro selects the matching council in ComConcelho.
    r->txtINE_intro->setText("0705");
    EXPECT_EQ(r->ComConcelho->currentText(), "Évora");
    r->Command16->click();
    const QAbstractItemModel* locais = r->TVLocais->model();
    ASSERT_EQ(locais->rowCount(), 1);
    const QModelIndex raiz = locais->index(0, 0);
    ASSERT_GT(locais->rowCount(raiz), 0);
    // The root node is not a toponym, so accepting it gives the second refusal.
    r->TVLocais->setCurrentIndex(raiz);
    r->CmdOKLocais->click();
    // The root's first child is a real toponym; it becomes the third waypoint.
    r->TVLocais->setCurrentIndex(locais->index(0, 0, raiz));
    r->CmdOKLocais->click();
    // P. Água: an empty list refuses, then the list around the last waypoint.
    r->CmdOkPagua->click();
    r->SSTab1->setCurrentIndex(rotas::PAgua);
    // Command8 lists water points around the last waypoint, the toponym.
    r->Command8->click();
    ASSERT_NO_FATAL_FAILURE(escolhe(r->LvPagua, 0));
    r->CmdOkPagua->click();
    // Pistas, by "Aceitar" and by a double click.
    ASSERT_NO_FATAL_FAILURE(escolhe(r->LvPistas, 0));
    // Command10 accepts the chosen airstrip. The signal below adds row 1 the way a double click
    // would.
    r->Command10->click();
    emit r->LvPistas->itemDoubleClicked(r->LvPistas->topLevelItem(1), 0);
    // P. Scooping.
    r->Command15->click();
    ASSERT_NO_FATAL_FAILURE(escolhe(r->LVScooping, 0));
    r->Command5->click();

    // The seven kinds appear in the order the waypoints were appended; the three refusals added
    // nothing.
    EXPECT_EQ(tipos(r), (QStringList{"P.Seleccionado", "Coordenadas", "Toponímia", "Ponto de Água", "Pista", "Pista",
                                     "Ponto de Scooping"}));
    EXPECT_EQ(r->LVRotas->topLevelItem(0)->text(1), w->txtLocal->text());
    EXPECT_EQ(r->LVRotas->topLevelItem(2)->text(1), locais->index(0, 0, raiz).data().toString());
    EXPECT_TRUE(r->LVRotas->topLevelItem(6)->text(1).endsWith(" \\ PSooping"));
    EXPECT_EQ(r->ordemSeleccionada(), 7) << "the waypoint appended last";
    EXPECT_EQ(nomesNaBase().size(), 7);
    EXPECT_EQ(mensagens->texts(),
              (QStringList{"Tem de selecionar um local!...", "Tem de selecionar uma toponímia válida!...",
                           "Tem de selecionar um Ponto de Água!..."}));
    // A click on a waypoint relists the current tab around it.
    const QString primeiraAgua = r->LvPagua->topLevelItem(0)->text(0);
    r->LVRotas->setCurrentItem(r->LVRotas->topLevelItem(0));
    emit r->LVRotas->itemClicked(r->LVRotas->topLevelItem(0), 0);
    // "P. Água" is still the current tab, so the water list is remeasured from waypoint 1 and its
    // first row changes.
    EXPECT_NE(r->LvPagua->topLevelItem(0)->text(0), primeiraAgua);
}

// Tab "Locais" as the operator types into it: a click in the district box
// and its first letters, a click in the letters' box and the letters,
// "Concelho:" unticked (the whole district), "Pesquisar". The councils
// filled on leaving the district box take neither the focus nor the letters.
TEST_F(JanelaRotas, TheLettersTypedForAPlaceStayInTheirBox)
{
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    // An active window is needed so that mouse clicks move the keyboard focus as they would for
    // the operator.
    r->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(r, app::testes::ESPERA_MS));
    r->SSTab1->setCurrentIndex(rotas::Locais);
    // ineDe opens a code range of 10000. For example, 80000 covers codes 80000 to 89999, the
    // places the letters are counted in.
    const struct {
        const char* distrito;
        const char* letras;
        qint64 ineDe;
    } casos[] = {{"Far", "Meio", 80000}, {"bra", "Vila", 30000}};
    const QSqlDatabase bd = platform::openDatabase(globais().caminhoBaseDados);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.distrito);
        // Keys go where the focus is, as the operator's do.
        const auto escreveEm = [](QWidget* caixa, const char* texto) {
            QTest::mouseClick(caixa, Qt::LeftButton);
            // Ctrl+A selects the box's earlier text, so the letters replace it rather than being
            // appended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            app::testes::escreve(QApplication::focusWidget(), QString::fromUtf8(texto));
        };
        // Leaving the district box for the letters box is what fills the councils.
        escreveEm(r->ComDistrito->lineEdit(), c.distrito);
        escreveEm(r->letras, c.letras);
        EXPECT_TRUE(r->letras->hasFocus());
        EXPECT_EQ(r->letras->text(), QString::fromUtf8(c.letras));
        EXPECT_EQ(r->ComConcelho->currentText(), "");
        ASSERT_EQ(r->CKConcelho->checkState(), Qt::Checked);
        // x = 5 hits the check box's indicator at its left edge, which unticks "Concelho:".
        QTest::mouseClick(r->CKConcelho, Qt::LeftButton, {}, QPoint(5, r->CKConcelho->height() / 2));
        QTest::mouseClick(r->Command16, Qt::LeftButton);
        EXPECT_EQ(r->ComConcelho->currentText(), "");

        // LIKE '%letters%' counts every place within the district's code range whose name contains
        // the letters. The tree's root must hold that many children.
        QSqlQuery q =
            platform::query(bd, "SELECT count(*) FROM continente WHERE nome LIKE ? AND Ine >= ? AND Ine < ?",
                            {QStringLiteral("%") + QString::fromUtf8(c.letras) + "%", c.ineDe, c.ineDe + 10000});
        ASSERT_TRUE(q.next());
        const QAbstractItemModel* m = r->TVLocais->model();
        ASSERT_EQ(m->rowCount(), 1);
        const QModelIndex raiz = m->index(0, 0);
        EXPECT_EQ(raiz.data().toString(), "Concelho: ");
        EXPECT_GT(q.value(0).toInt(), 0);
        EXPECT_EQ(m->rowCount(raiz), q.value(0).toInt());
        // Ticks the box again so the next case starts from the ticked state asserted above.
        QTest::mouseClick(r->CKConcelho, Qt::LeftButton, {}, QPoint(5, r->CKConcelho->height() / 2));
    }
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

TEST_F(JanelaRotas, TheCoordinatesTabKeepsItsTwoSetsOfBoxesInStep)
{
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    // Fractional seconds and a negative longitude are written in.
    escreveWgs84(r, {"38", "34", "10.9", "-7", "54", "30"});
    // Switching to the projected boxes converts the WGS 84 point into x and y.
    r->OptCoord2->click();
    EXPECT_TRUE(r->Frame5->isHidden());
    EXPECT_FALSE(r->Frame6->isHidden());
    const QString x = r->txtxx->text(), y = r->txtyy->text();
    EXPECT_FALSE(x.contains('.')) << "whole metres";
    r->OptCoord1->click();
    EXPECT_FALSE(r->Frame5->isHidden());
    // Converting back keeps degrees and minutes; the seconds come back as whole numbers.
    EXPECT_EQ((QStringList{r->txtLatd->text(), r->txtLond->text(), r->txtLonm->text()}),
              (QStringList{"38", "7", "54"}));
    EXPECT_FALSE(r->txtLats->text().contains('.')) << "whole seconds";
    // The round trip through WGS 84 leaves the projected boxes as they were.
    EXPECT_EQ(r->txtxx->text(), x);
    EXPECT_EQ(r->txtyy->text(), y);
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();

    // A position with no conversion is told; nothing appended, no map.
    escreveWgs84(r, {"95", "0", "0", "8", "0", "0"});
    shell->opened.clear();
    // Each of the two buttons reports its failure, which gives the two messages counted below.
    r->CmdOKCoord->click();
    r->Command4->click();
    EXPECT_EQ(mensagens->entries.size(), 2u);
    EXPECT_EQ(r->txtxx->text(), "0");
    EXPECT_EQ(r->LVRotas->topLevelItemCount(), 0);
    EXPECT_TRUE(shell->opened.isEmpty());
}

TEST_F(JanelaRotas, EachMapReadsBack)
{
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    r->Command3->click();
    // Empty seconds are accepted as a position.
    escreveWgs84(r, {"38", "34", "", "7", "54", ""});
    r->CmdOKCoord->click();
    // Two waypoints so far: the handed-over place and the coordinates.
    ASSERT_EQ(r->LVRotas->topLevelItemCount(), 2);
    r->txtINE_intro->setText("0705");
    r->letras->setText("Évora");
    r->Command16->click();
    const QAbstractItemModel* locais = r->TVLocais->model();
    ASSERT_GT(locais->rowCount(locais->index(0, 0)), 0);
    r->TVLocais->setCurrentIndex(locais->index(0, 0, locais->index(0, 0)));
    // Waypoint 1 was appended last and is the one selected, so the radius maps centre on it and
    // name it first.
    const QString nomePonto = r->LVRotas->topLevelItem(1)->text(1);

    struct Caso {
        const char* nome;
        QPushButton* botao;
        // A count of zero stands for "at least 25" in the check below.
        std::size_t marcadores; // 0: at least 25
        QString primeiro;
        QString circulo = {}; // the radius circle, last
    };
    const Caso casos[] = {
        {"route", r->CmdRotas, 3, "Rotas"},
        {"radius", r->CMDraio, 2, nomePonto, "Raio40Km"},
        {"second radius", r->cmdR50, 2, nomePonto, "Raio70Km"},
        {"third radius", r->cmdR125, 2, nomePonto, "Raio125Km"},
        {"water points", r->Command12, 0, {}},
        {"airstrips", r->Command17, std::size_t(centros()), {}},
        {"scooping points", r->Command18, 238, {}},
        {"coordinates", r->Command4, 1, "Coordenadas"},
        {"toponym", r->Command9, 1, locais->index(0, 0, locais->index(0, 0)).data().toString()},
        {"handed-over place", r->Command19, 1, w->txtLocal->text()},
    };
    for (const Caso& c : casos) {
        // Removing the file first keeps a map left by an earlier button from passing the
        // read-back.
        QFile::remove(mapa());
        shell->opened.clear();
        c.botao->click();
        EXPECT_EQ(shell->opened, QStringList{mapa()}) << c.nome;
        const LeituraOgr lido = leComOgr(mapa());
        VORN_REQUIRE_OGR(lido);
        ASSERT_TRUE(lido.valido) << c.nome << lido.saida.toStdString();
        if (c.marcadores)
            EXPECT_EQ(lido.marcadores.size(), c.marcadores) << c.nome;
        else
            EXPECT_GE(lido.marcadores.size(), 25u) << c.nome;
        if (!c.primeiro.isEmpty()) EXPECT_EQ(lido.marcadores.front().nome, c.primeiro) << c.nome;
        if (!c.circulo.isEmpty()) {
            EXPECT_EQ(lido.marcadores.back().nome, c.circulo) << c.nome;
            // The circle is checked by its vertex count.
            EXPECT_EQ(lido.marcadores.back().vertices.size(), 361u) << c.nome;
        }
    }
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

TEST_F(JanelaRotas, TheRouteEditedFromItsButtons)
{
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    // Three waypoints are accepted, all taken from the same place.
    for (int i = 0; i < 3; ++i) r->Command3->click();
    // Renames them P1, P2 and P3 by their numbers, so that moves and deletions show in the names.
    platform::exec(globais().bdConfiguracao, "UPDATE rotas SET Nome = 'P' || ordem");
    r->actualizaRota(std::nullopt, QString(), 1);

    // No waypoint chosen: told, nothing changed.
    r->LVRotas->clearSelection();
    mensagens->entries.clear();
    // Command13 deletes, Command6 moves up, Command7 moves down, and CMDraio maps a radius.
    for (QPushButton* b : {r->Command13, r->Command6, r->Command7, r->CMDraio}) b->click();
    EXPECT_EQ(mensagens->texts(), (QStringList{MSG_SEM_PONTO_ROTA, MSG_SEM_PONTO_ROTA, MSG_SEM_PONTO_ROTA,
                                               "Tem de seleccionar uma linha da lista para calcular o raio!..."}));
    EXPECT_EQ(nomesNaBase(), (QStringList{"P1", "P2", "P3"}));

    struct Passo {
        const char* nome;
        int linha;
        QPushButton* botao;
        bool resposta;
        QStringList depois;
        QString mensagem;
        std::optional<int> seleccionado;
    };
    // Each step chooses a row, answers any question with `resposta`, and checks the stored names,
    // any message and the number left selected. Example: "up the second" moves P2 above P1, giving
    // P2, P1, P3, and the moved waypoint stays selected at number 1.
    const Passo passos[] = {
        {"up the first", 0, r->Command6, true, {"P1", "P2", "P3"}, "Este ponto não pode subir!...", 1},
        {"down the last", 2, r->Command7, true, {"P1", "P2", "P3"}, "Este ponto não pode descer", 3},
        {"up the second", 1, r->Command6, true, {"P2", "P1", "P3"}, {}, 1},
        {"down the first", 0, r->Command7, true, {"P1", "P2", "P3"}, {}, 2},
        {"delete, answered no",
         1,
         r->Command13,
         false,
         {"P1", "P2", "P3"},
         "Tem a certeza que quer eliminar o ponto \"2 - P2\" da lista?",
         2},
        {"delete the second",
         1,
         r->Command13,
         true,
         {"P1", "P3"},
         "Tem a certeza que quer eliminar o ponto \"2 - P2\" da lista?",
         2},
        {"new list", 0, r->Command14, true, {}, "Tem a certeza que quer eliminar a lista?", std::nullopt},
    };
    for (const Passo& p : passos) {
        // Each step continues from the route the previous step left.
        ASSERT_NO_FATAL_FAILURE(escolhe(r->LVRotas, p.linha));
        mensagens->entries.clear();
        mensagens->answer = p.resposta;
        shell->opened.clear();
        p.botao->click();
        EXPECT_EQ(nomesNaBase(), p.depois) << p.nome;
        EXPECT_EQ(r->LVRotas->topLevelItemCount(), p.depois.size()) << p.nome;
        EXPECT_EQ(mensagens->texts(), p.mensagem.isEmpty() ? QStringList() : QStringList{p.mensagem}) << p.nome;
        EXPECT_EQ(r->ordemSeleccionada(), p.seleccionado) << p.nome;
        // A completed change opens the route map again.
        const bool mudou = p.resposta && (p.mensagem.isEmpty() || p.mensagem.startsWith("Tem a certeza"));
        EXPECT_EQ(shell->opened.size(), mudou ? 1 : 0) << p.nome;
    }
}

// The operator reads the route list first: a refresh paints it before the
// route map is written and handed to the viewer.
TEST_F(JanelaRotas, TheRouteListIsPaintedBeforeItsMap)
{
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    // The window must be exposed before paint events reach the list.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(r));
    r->Command3->click();
    // Flushes the paints from the first waypoint so that only the second refresh is recorded.
    QCoreApplication::processEvents();
    QFile::remove(mapa());
    shell->opened.clear();
    struct Pintura {
        int linhas;
        bool mapaEscrito;
        qsizetype abertos;
    };
    std::vector<Pintura> vistas;
    // Each call records the row count, whether the map file exists yet, and how many paths were
    // opened so far.
    app::testes::Pinturas pinturas(r->LVRotas->viewport(), [&] {
        vistas.push_back({r->LVRotas->topLevelItemCount(), QFile::exists(mapa()), shell->opened.size()});
    });
    r->Command3->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(r->LVRotas->topLevelItemCount(), 2);
    ASSERT_EQ(shell->opened, QStringList{mapa()});
    // The first recorded paint that shows both rows must come before the map is written and
    // opened.
    const auto cheia = std::find_if(vistas.begin(), vistas.end(), [](const Pintura& p) { return p.linhas == 2; });
    ASSERT_NE(cheia, vistas.end());
    EXPECT_FALSE(cheia->mapaEscrito);
    EXPECT_EQ(cheia->abertos, 0);
}

TEST_F(JanelaRotas, AClickOnAWaypointMeasuresTheAirstripsAndScoopingPointsFromIt)
{
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    // Two waypoints far apart, so the distances from each differ.
    rotaNaBase(r, {{1, "Sul", 218800, 189000}, {2, "Norte", 215000, 480000}});
    r->SSTab1->setCurrentIndex(rotas::Pistas);
    ASSERT_NO_FATAL_FAILURE(clica(r->LVRotas, 1));
    confereKmPistas(r, 215000, 480000);
    // Remembered to show that measuring from Sul changes the first row.
    const QString maisPerto = r->LvPistas->topLevelItem(0)->text(0);
    ASSERT_NO_FATAL_FAILURE(clica(r->LVRotas, 0));
    confereKmPistas(r, 218800, 189000);
    EXPECT_NE(r->LvPistas->topLevelItem(0)->text(0), maisPerto);

    r->SSTab1->setCurrentIndex(rotas::PScooping);
    ASSERT_NO_FATAL_FAILURE(clica(r->LVRotas, 1));
    confereKmScooping(r, 215000, 480000);
    ASSERT_NO_FATAL_FAILURE(clica(r->LVRotas, 0));
    confereKmScooping(r, 218800, 189000);
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

// The resource lists show their distances from the waypoint selected: when
// the selection moves (the waypoint deleted, another program's change, a
// key), each list measured from a waypoint is measured again from the one
// now selected, hidden tabs too, or emptied when none is.
TEST_F(JanelaRotas, TheResourceListsFollowTheSelectedWaypoint)
{
    // The located place differs from every waypoint, so distances measured from it can be told
    // apart.
    ASSERT_NO_FATAL_FAILURE(localiza("160000", "420000"));
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    rotaNaBase(r, {{1, "Sul", 218800, 189000}, {2, "Centro", 200000, 300000}, {3, "Norte", 215000, 480000}});
    const auto confereTodas = [&](double x, double y) {
        confereKmAgua(r, x, y);
        confereKmPistas(r, x, y);
        confereKmScooping(r, x, y);
    };
    // One click per tab, each with that tab current, so every list is measured from Norte.
    for (const int separador : {rotas::PAgua, rotas::Pistas, rotas::PScooping}) {
        r->SSTab1->setCurrentIndex(separador);
        ASSERT_NO_FATAL_FAILURE(clica(r->LVRotas, 2));
    }
    ASSERT_NO_FATAL_FAILURE(confereTodas(215000, 480000));

    // "Eliminar", "Sim": "Centro" takes its place.
    mensagens->answer = true;
    // Norte is selected, and deleting it moves the selection to Centro. All three lists follow,
    // including the hidden tabs.
    r->Command13->click();
    ASSERT_EQ(r->LVRotas->currentItem()->text(1), "Centro");
    ASSERT_NO_FATAL_FAILURE(confereTodas(200000, 300000));

    // Another program renamed "Centro": "Subir" on it shows the route again,
    // the first waypoint selected.
    platform::exec(globais().bdConfiguracao, "UPDATE rotas SET Nome = 'Centro2' WHERE Nome = 'Centro'");
    // The stored name no longer matches the row shown, so the move is refused and the route is
    // shown again.
    r->Command6->click();
    EXPECT_EQ(mensagens->texts().last(), MSG_ROTA_MUDOU);
    ASSERT_EQ(r->LVRotas->currentItem()->text(1), "Sul");
    ASSERT_NO_FATAL_FAILURE(confereTodas(218800, 189000));

    // A key moves the selection down.
    r->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(r, app::testes::ESPERA_MS));
    r->LVRotas->setFocus();
    // A key press, not a click, moves the selection, and the lists follow it all the same.
    QTest::keyClick(r->LVRotas, Qt::Key_Down);
    ASSERT_EQ(r->LVRotas->currentItem()->text(1), "Centro2");
    ASSERT_NO_FATAL_FAILURE(confereTodas(200000, 300000));

    // No waypoint left: the water and scooping lists emptied, the airstrips by name.
    r->Command14->click();
    EXPECT_EQ(r->LVRotas->topLevelItemCount(), 0);
    EXPECT_EQ(r->LvPagua->topLevelItemCount(), 0);
    EXPECT_EQ(r->LVScooping->topLevelItemCount(), 0);
    EXPECT_EQ(r->LvPistas->headerItem()->text(2), "cma");
    EXPECT_GT(r->LvPistas->topLevelItemCount(), 0);

    // Measured from the handed-over place while the route is empty, until a
    // waypoint is selected.
    r->Command8->click();
    ASSERT_NO_FATAL_FAILURE(confereKmAgua(r, 160000, 420000));
    r->Command14->click();
    ASSERT_NO_FATAL_FAILURE(confereKmAgua(r, 160000, 420000));
    // Selecting a new waypoint remeasures the water list. The scooping list has not been filled
    // since it was emptied, so it stays empty.
    rotaNaBase(r, {{1, "Norte", 215000, 480000}});
    ASSERT_NO_FATAL_FAILURE(confereKmAgua(r, 215000, 480000));
    EXPECT_EQ(r->LVScooping->topLevelItemCount(), 0) << "never measured since";
}

// Two rows numbered 2, as an older program could leave them: every action
// takes the row chosen, not the first of its number.
TEST_F(JanelaRotas, ARepeatedOrderNumberActsOnTheRowChosen)
{
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    // B and C share number 2. C is the third row in the list.
    const std::vector<PontoEscrito> rota = {
        {1, "A", 218800, 189000}, {2, "B", 160000, 420000}, {2, "C", 260000, 120000}, {3, "D", 200000, 300000}};
    // Rewrites the route each time, because each edit below changes the table.
    const auto escolheC = [&] {
        rotaNaBase(r, rota);
        ASSERT_EQ(tipos(r).size(), 4);
        ASSERT_EQ(r->LVRotas->topLevelItem(2)->text(1), "C");
        ASSERT_NO_FATAL_FAILURE(clica(r->LVRotas, 2));
    };

    // The resource tabs and the radius map measure from C.
    r->SSTab1->setCurrentIndex(rotas::Pistas);
    ASSERT_NO_FATAL_FAILURE(escolheC());
    EXPECT_EQ(r->LVRotas->topLevelItem(2)->text(0), "2");
    confereKmPistas(r, 260000, 120000);
    r->SSTab1->setCurrentIndex(rotas::PScooping);
    ASSERT_NO_FATAL_FAILURE(escolheC());
    confereKmScooping(r, 260000, 120000);
    shell->opened.clear();
    r->CMDraio->click();
    ASSERT_EQ(shell->opened, QStringList{mapa()});
    QFile f(mapa());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The radius map names C, so it was drawn around the clicked row and not the first row
    // numbered 2.
    EXPECT_TRUE(f.readAll().contains("<name>C</name>")) << "the radius map of C";

    // The edits move or delete C, and number the route 1..n.
    struct Caso {
        const char* nome;
        QPushButton* botao;
        QStringList depois;
    };
    // Up swaps C with B, the row above it. Down swaps it with D. Delete removes C alone.
    // nomesNaBase then also expects the numbers to run 1..n.
    const Caso casos[] = {
        {"up", r->Command6, {"A", "C", "B", "D"}},
        {"down", r->Command7, {"A", "B", "D", "C"}},
        {"delete", r->Command13, {"A", "B", "D"}},
    };
    mensagens->answer = true;
    for (const Caso& c : casos) {
        ASSERT_NO_FATAL_FAILURE(escolheC());
        mensagens->entries.clear();
        c.botao->click();
        EXPECT_EQ(nomesNaBase(), c.depois) << c.nome;
        if (c.botao == r->Command13) {
            EXPECT_EQ(mensagens->texts(), QStringList{"Tem a certeza que quer eliminar o ponto \"2 - C\" da lista?"});
        } else {
            EXPECT_TRUE(mensagens->entries.empty()) << c.nome;
            // Moves keep the moved waypoint chosen, whatever its new number.
            EXPECT_EQ(r->LVRotas->currentItem()->text(1), "C") << "the moved waypoint stays chosen";
        }
    }
}

// The waypoints' names in the stored order and as the list shows them.
void rotaNaBaseENaLista(const QSqlDatabase& bd, rotas* r, const QStringList& esperada)
{
    QStringList naBase;
    // Rowid breaks ties, so rows that share a number come in a fixed order.
    for (QSqlQuery q = platform::query(bd, "SELECT Nome FROM rotas ORDER BY ordem, rowid"); q.next();)
        naBase << q.value(0).toString();
    EXPECT_EQ(naBase, esperada);
    QStringList naLista;
    for (int i = 0; i < r->LVRotas->topLevelItemCount(); ++i) naLista << r->LVRotas->topLevelItem(i)->text(1);
    EXPECT_EQ(naLista, esperada) << "shown again";
}

// Another program writes the route again under the list (its row ids start
// over), or VACUUMs the table without its index while two rows share a
// number: each action on the row shown as "2 - B" says that the route
// changed and shows it again, and changes nothing; "Eliminar" never deletes C.
TEST_F(JanelaRotas, AnActionOnARowThatAnotherProgramChangedSaysSoAndShowsTheRouteAgain)
{
    // The other program's SQL runs through shellSqlite on the database file, outside this
    // connection.
    SALTA_SEM_SHELL_SQLITE();
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    // The file of the configuration database, which the other program writes to.
    const QString ficheiro = globais().bdConfiguracao.databaseName();
    struct Caso {
        const char* nome;
        std::vector<PontoEscrito> rota;
        const char* outro;
        QStringList depois; // the route as the other program leaves it
    };
    // "written again": deleting and reinserting the rows gives C the rowid B had. "vacuumed": X's
    // row is deleted and VACUUM compacts the table, after which C holds the rowid B had.
    const Caso casos[] = {
        {"written again",
         {{1, "A", 218800, 189000}, {2, "B", 160000, 420000}, {3, "C", 260000, 120000}},
         "DELETE FROM rotas;"
         "INSERT INTO rotas (ordem, Nome, Tipo, Lat, Lon, x, y) VALUES (1, 'A', 'Coordenadas', '', '', 218800, 189000),"
         "(2, 'C', 'Coordenadas', '', '', 260000, 120000), (3, 'B', 'Coordenadas', '', '', 160000, 420000);",
         {"A", "C", "B"}},
        {"vacuumed",
         {{1, "A", 218800, 189000}, {9, "X", 200000, 300000}, {2, "B", 160000, 420000}, {2, "C", 260000, 120000}},
         "DROP INDEX ix_rotas_ordem; DELETE FROM rotas WHERE Nome = 'X'; VACUUM;",
         {"A", "B", "C"}},
    };
    const std::pair<const char*, std::function<void()>> accoes[] = {
        {"delete", [&] { r->Command13->click(); }},
        {"up", [&] { r->Command6->click(); }},
        {"down", [&] { r->Command7->click(); }},
        {"radius map", [&] { r->CMDraio->click(); }},
        {"water points", [&] { r->Command8->click(); }},
        {"airstrips",
         [&] {
             r->SSTab1->setCurrentIndex(rotas::Pistas);
             r->Check3_Click();
         }},
    };
    mensagens->answer = true;
    for (const Caso& c : casos) {
        for (const auto& [accao, faz] : accoes) {
            SCOPED_TRACE(std::string(c.nome) + ", " + accao);
            // Recreated on each pass, because the "vacuumed" case drops the index.
            platform::exec(globais().bdConfiguracao, "CREATE INDEX IF NOT EXISTS ix_rotas_ordem ON rotas (ordem)");
            rotaNaBase(r, c.rota);
            ASSERT_EQ(r->LVRotas->topLevelItem(1)->text(1), "B");
            ASSERT_NO_FATAL_FAILURE(escolhe(r->LVRotas, 1));
            // An empty output from shellSqlite is taken as success.
            ASSERT_EQ(shellSqlite(ficheiro, c.outro), "");
            QSqlQuery q = platform::query(globais().bdConfiguracao, "SELECT rowid FROM rotas WHERE Nome = 'C'");
            ASSERT_TRUE(q.next());
            // The list still holds B's rowid as the chosen row; after the other program's write,
            // that rowid belongs to C.
            ASSERT_EQ(q.value(0).toLongLong(), r->seleccionado()->linha) << "C is now in B's row";
            // Releases the query so it does not stay open while the action runs.
            q = QSqlQuery();
            mensagens->entries.clear();
            faz();
            // Every action reports that the route changed; "Eliminar" asks its question first.
            QStringList esperadas{MSG_ROTA_MUDOU};
            if (std::string(accao) == "delete")
                esperadas.prepend("Tem a certeza que quer eliminar o ponto \"2 - B\" da lista?");
            EXPECT_EQ(mensagens->texts(), esperadas);
            // Nothing was changed: the table keeps the other program's route, and the list now
            // shows it.
            rotaNaBaseENaLista(globais().bdConfiguracao, r, c.depois);
        }
    }
}

// Another program put X between C and the waypoint that the list shows next
// to it: "Subir" / "Descer" on C says that the route changed, shows it
// again and moves nothing.
TEST_F(JanelaRotas, AMoveOverAWaypointThatAnotherProgramPutBesideItSaysSo)
{
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    const struct {
        const char* nome;
        QPushButton* botao;
        int ordemX;
        QStringList depois;
    } casos[] = {
        {"up", r->Command6, 2, {"A", "B", "X", "C", "D"}},
        {"down", r->Command7, 3, {"A", "B", "C", "X", "D"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        rotaNaBase(
            r,
            {{1, "A", 218800, 189000}, {2, "B", 160000, 420000}, {3, "C", 260000, 120000}, {4, "D", 200000, 300000}});
        // C is chosen by a real click before X is added.
        ASSERT_NO_FATAL_FAILURE(clica(r->LVRotas, 2));
        platform::exec(globais().bdConfiguracao,
                       "INSERT INTO rotas (ordem, Nome, Tipo, Lat, Lon, x, y) VALUES (?, 'X', 'Coordenadas', '', '', "
                       "210000, 250000)",
                       {c.ordemX});
        mensagens->entries.clear();
        c.botao->click();
        EXPECT_EQ(mensagens->texts(), QStringList{MSG_ROTA_MUDOU});
        rotaNaBaseENaLista(globais().bdConfiguracao, r, c.depois);
    }
}

// Another program renames a waypoint and adds one under the list shown:
// "Desenhar Rota" maps the route as the table now holds it and shows that
// same route in the list, its waypoint still chosen (or none, as before) and
// its legs timed as before.
TEST_F(JanelaRotas, DesenharRotaShowsInTheListTheRouteItMaps)
{
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    const struct {
        const char* nome;
        std::optional<int> escolhido; // the waypoint chosen, by its number
        bool cronometrada;            // an aircraft times the list
    } casos[] = {{"second chosen, timed", 2, true}, {"none chosen, untimed", std::nullopt, false}};
    const QStringList depois{"Partida", "Segunda troca", "Chegada"};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from two waypoints, 60 km apart.
        rotaNaBase(r, {{1, "Partida", 200000, 300000}, {2, "Segunda", 200000, 360000}});
        if (c.cronometrada) {
            r->SSTab1->setCurrentIndex(rotas::Aeronaves);
            // Clicking the first aircraft times the legs.
            ASSERT_NO_FATAL_FAILURE(clica(r->LvAero, 0));
        }
        // Waypoint numbers start at 1, list rows at 0.
        if (c.escolhido)
            ASSERT_NO_FATAL_FAILURE(clica(r->LVRotas, *c.escolhido - 1));
        else
            r->LVRotas->clearSelection();
        ASSERT_EQ(r->LVRotas->topLevelItem(0)->text(7).isEmpty(), !c.cronometrada);
        // The other program's rename and addition happen behind the list; the list still shows the
        // old route.
        platform::exec(globais().bdConfiguracao, "UPDATE rotas SET Nome = 'Segunda troca' WHERE ordem = 2");
        platform::exec(globais().bdConfiguracao, "INSERT INTO rotas (ordem, Nome, Tipo, Lat, Lon, x, y) "
                                                 "VALUES (3, 'Chegada', 'Coordenadas', '', '', 230000, 360000)");
        QFile::remove(mapa());
        shell->opened.clear();
        mensagens->entries.clear();
        r->CmdRotas->click();

        ASSERT_EQ(shell->opened, QStringList{mapa()});
        QFile f(mapa());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList noMapa;
        // Collects every marker name in map order, skipping the route line's name "Rotas".
        static const QRegularExpression nome(QStringLiteral("<name>(.*)</name>"));
        for (auto m = nome.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();)
            if (const QString n = m.next().captured(1); n != "Rotas") noMapa << n;
        EXPECT_EQ(noMapa, depois) << "the map";
        rotaNaBaseENaLista(globais().bdConfiguracao, r, depois);
        // The chosen waypoint is kept by its number, or no waypoint is chosen.
        EXPECT_EQ(r->ordemSeleccionada(), c.escolhido);
        // Only rows 0 and 1 carry a leg: each leg sits beside its start, so the last waypoint has
        // none.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(r->LVRotas->topLevelItem(i)->text(7).isEmpty(), !c.cronometrada) << "leg " << i + 1;
        EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
    }
}

// The list is the route in its order, each leg beside its start: a click on
// a header sorts nothing.
TEST_F(JanelaRotas, AHeaderClickLeavesTheRouteInItsOrder)
{
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    // The names are out of alphabetical order, so any sort by name would show.
    rotaNaBase(r, {{1, "Zulu", 218800, 189000}, {2, "Alfa", 215000, 480000}, {3, "Mike", 200000, 300000}});
    const auto linhas = [r] {
        QStringList l;
        for (int i = 0; i < r->LVRotas->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = r->LVRotas->topLevelItem(i);
            l << it->text(0) + " " + it->text(1) + " " + it->text(5);
        }
        return l;
    };
    const QStringList antes = linhas();
    ASSERT_EQ(antes.size(), 3);
    QHeaderView* h = r->LVRotas->header();
    // Column 1 is clicked twice so that both sort directions are tried. Each click lands in the
    // middle of its header section.
    for (int coluna : {1, 1, 5, 0}) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(coluna) + h->sectionSize(coluna) / 2, h->height() / 2));
        EXPECT_EQ(linhas(), antes) << coluna;
    }
    EXPECT_FALSE(r->LVRotas->isSortingEnabled());
}

// Aircraft sharing a key: the row clicked times the legs with its own model.
TEST_F(JanelaRotas, AnAircraftSharingAKeyTimesWithItsOwnModel)
{
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    ASSERT_GT(r->LvAero->topLevelItemCount(), 0);
    const QTreeWidgetItem* primeira = r->LvAero->topLevelItem(0);
    const QString codigo = primeira->text(0), indicativo = primeira->text(1);
    const QSqlDatabase topo = platform::openDatabase(globais().caminhoBaseDados);
    // Adds a second aircraft with the first one's code and callsign but its own model.
    platform::exec(topo, "INSERT INTO aereos (codigo, indicativo, modelo, tipo) VALUES (?, ?, 'Gémeo Lento', 'h')",
                   {codigo, indicativo});
    // vtrabalho 60 is the new model's speed, used below for the legs' time.
    platform::exec(topo, "INSERT INTO aercaracteristicas (modelo, vtrabalho) VALUES ('Gémeo Lento', 60)");
    // Two clicks turn Check4 off and on again, which relists the aircraft with the new row.
    r->Check4->click();
    r->Check4->click();
    int gemeo = -1;
    for (int i = 0; i < r->LvAero->topLevelItemCount(); ++i)
        if (r->LvAero->topLevelItem(i)->text(2) == "Gémeo Lento") gemeo = i;
    // The new row must not be row 0, so clicking it cannot be confused with clicking the first
    // aircraft.
    ASSERT_GT(gemeo, 0);
    EXPECT_EQ(r->LvAero->topLevelItem(gemeo)->text(0), codigo);

    // 60 km due north: an hour at 60 km/h.
    rotaNaBase(r, {{1, "Partida", 200000, 300000}, {2, "Chegada", 200000, 360000}});
    r->SSTab1->setCurrentIndex(rotas::Aeronaves);
    ASSERT_NO_FATAL_FAILURE(clica(r->LvAero, gemeo));
    EXPECT_EQ(r->painel(5), indicativo);
    // One hour shows as "1:0".
    EXPECT_EQ(r->LVRotas->topLevelItem(0)->text(7), "1:0");
    // Accepting a waypoint keeps timing with it.
    r->Command3->click();
    EXPECT_EQ(r->LVRotas->topLevelItem(0)->text(7), "1:0");
    ASSERT_NO_FATAL_FAILURE(clica(r->LvAero, 0));
    EXPECT_EQ(r->LVRotas->topLevelItem(0)->text(7), "00:16") << "the first one's model";
}

TEST_F(JanelaRotas, TheAircraftTimesTheLegsTillTheNextEdit)
{
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    r->Command3->click();
    ASSERT_NO_FATAL_FAILURE(escolhe(r->LvPistas, 0));
    r->Command10->click();
    ASSERT_NO_FATAL_FAILURE(escolhe(r->LvAero, 0));
    // Making the aircraft current with setCurrentItem alone does not time the legs.
    EXPECT_EQ(r->LVRotas->topLevelItem(0)->text(7), "");
    // The click signal is what times the route.
    emit r->LvAero->itemClicked(r->LvAero->topLevelItem(0), 0);
    EXPECT_EQ(r->painel(5), "H01");
    EXPECT_FALSE(r->LVRotas->topLevelItem(0)->text(7).isEmpty()) << "timed at the AS350's speed";
    // Accepting keeps timing; an edit drops the times, the aircraft stays.
    r->Command3->click();
    EXPECT_FALSE(r->LVRotas->topLevelItem(1)->text(7).isEmpty());
    ASSERT_NO_FATAL_FAILURE(escolhe(r->LVRotas, 0));
    // Moving the first waypoint down counts as an edit, and it clears column 7.
    r->Command7->click();
    EXPECT_EQ(r->LVRotas->topLevelItem(0)->text(7), "");
    EXPECT_EQ(r->painel(5), "H01");
}

TEST_F(JanelaRotas, ResourceButtonsNeedAPointToMeasureFrom)
{
    // Nothing located: the place handed over reads 0.
    w->txtX->setText("0");
    w->txtY->setText("0");
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    QFile::remove(mapa());
    mensagens->entries.clear();
    shell->opened.clear();
    // Command8 and Command15 list the water and scooping points, and Command12 and Command18 map
    // them. Command19 maps the handed-over place, and Command3 accepts it.
    for (QPushButton* b : {r->Command8, r->Command12, r->Command15, r->Command18, r->Command19, r->Command3})
        b->click();
    EXPECT_EQ(mensagens->texts(), (QStringList{"Tem de seleccionar um ponto!...", "Tem de seleccionar um ponto!...",
                                               "Tem de seleccionar um ponto!...", "Tem de seleccionar um ponto!...",
                                               MSG_SEM_LOCAL_PASSADO, MSG_SEM_LOCAL_PASSADO}));
    EXPECT_EQ(r->LvPagua->topLevelItemCount(), 0);
    EXPECT_EQ(r->LVScooping->topLevelItemCount(), 0);
    EXPECT_EQ(r->LVRotas->topLevelItemCount(), 0);
    EXPECT_FALSE(QFile::exists(mapa()));
    EXPECT_TRUE(shell->opened.isEmpty());
}

TEST_F(JanelaRotas, TheWaterPointPageOpensOnlyOverHttp)
{
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    r->Command8->click();
    ASSERT_NO_FATAL_FAILURE(escolhe(r->LvPagua, 0));
    // The row's tag is the point's id, which ends the page's address.
    const QString id = widgets::tagDaLinha(r->LvPagua->topLevelItem(0)).toString();
    // Only http and https servers are opened, with the page path appended. A trailing slash on the
    // server does not double the slash. Any other scheme, a bare path or an empty setting opens
    // nothing and shows one message.
    const std::pair<const char*, QString> casos[] = {
        {"https://pontosagua.example.org", "https://pontosagua.example.org/2004/pagua3/Pontosview.asp?ID=" + id},
        {"http://intranet.local:8080/", "http://intranet.local:8080/2004/pagua3/Pontosview.asp?ID=" + id},
        {"file:///etc/passwd", {}},
        {"javascript:alert(1)", {}},
        {"/usr/bin/xterm", {}},
        {"", {}},
    };
    for (const auto& [servidor, aberto] : casos) {
        // The server is stored as an installation setting before each click.
        platform::setInstallSetting(platform::chave::servidorPontosAgua, servidor);
        shell->opened.clear();
        mensagens->entries.clear();
        emit r->LvPagua->itemClicked(r->LvPagua->topLevelItem(0), 0);
        EXPECT_EQ(shell->opened, aberto.isEmpty() ? QStringList() : QStringList{aberto}) << servidor;
        EXPECT_EQ(mensagens->entries.size(), aberto.isEmpty() ? 1u : 0u) << servidor;
    }
}

TEST_F(JanelaRotas, AskingTheRouteLoadsTheWindowHidden)
{
    EXPECT_FALSE(programa->carregada<rotas>());
    shell->opened.clear();
    // Asking the program for its route loads the rotas window.
    EXPECT_EQ(programa->rota().numeroPontos(), 0);
    ASSERT_TRUE(programa->carregada<rotas>());
    // The window is loaded without being shown.
    EXPECT_FALSE(programa->instancia<rotas>()->isVisible());
    EXPECT_EQ(shell->opened, QStringList{mapa()}) << "its load opened the route map";
    EXPECT_FALSE(programa->rota().seleccionado());
}

} // namespace

/*
 * Tests for the location window that `app::Programa` loads as `CartLocalizacaoOcorrencias_light`,
 * run under a temporary home directory with a fixed twips scale. Each test gets a fresh program
 * and window from the fixture, and `criaBase` writes a small SQLite toponymy base into that home.
 * The tests cover control places in twips and the vertical/horizontal layout toggle. They also
 * cover the detection list helpers, the re-initialisation done by
 * `Arranca_EditaLocalizacaoOcorrencia`, picker completion, tooltips and that captions fit their
 * controls. User messages go to a recorder that tests inspect through its entries and its `busy`
 * flag, and program termination is counted instead of ending the process.
 */
#include "app/Deteccoes.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "sightings/ListaMelhores.h"
#include "widgets/ListHelpers.h"
#include "widgets/Twips.h"

#include "support/TempHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vorn;
using app::CartLocalizacaoOcorrencias_light;
using widgets::geometryTwips;

namespace {

// Builds a new program and window before each test and releases both after it. `home`,
// `mensagens`, `terminacoes` and `w` are what the tests inspect or drive; `globais()` reaches the
// program's shared state, which only lives as long as `programa`.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every file the tests write or read (the database, the last-search file, the export)
        // lives in this directory, so nothing can run without it.
        ASSERT_TRUE(home.isValid());
        // Fixes the pixel density so that twip values are exact: at 96 DPI one pixel is 15 twips,
        // for example 3800 twips is about 253 pixels.
        widgets::setTwipsDpi(96);
        programa = std::make_unique<app::Programa>();
        // Known radii before the load; the activation test overwrites them to check the captions
        // built from them.
        globais().raioKm1 = 40;
        globais().raioKm2 = 70;
        globais().raioKm3 = 125;
        // Replaces the program's exit with a counter, so closing the window or pressing the exit
        // button can be counted without stopping the test run.
        programa->terminaPrograma = [this] { ++terminacoes; };
        // `w` points into the program's window and becomes dangling once `programa` is reset in
        // `TearDown`.
        w = programa->carrega<CartLocalizacaoOcorrencias_light>();
    }
    void TearDown() override
    {
        // The program and its window are released before the databases are closed. The DPI
        // override from `SetUp` is then undone so that it does not leak into other test suites.
        programa.reset();
        platform::closeAllDatabases();
        widgets::setTwipsDpi(0);
    }

    // A toponymy database with the tables the re-initialisation reads; the
    // councils are (DDCC, name) pairs.
    void criaBase(const QStringList& distritos, const QStringList& postos,
                  const QList<std::pair<QString, QString>>& concelhos = {})
    {
        // One file serves as both the toponymy base and the lookout-post base; later calls
        // overwrite the same path.
        const QString caminho = home.filePath(QStringLiteral("topo.sqlite"));
        QSqlDatabase db = platform::createDatabase(caminho);
        platform::exec(db, QStringLiteral("CREATE TABLE distritos (DD TEXT, desig TEXT)"));
        platform::exec(db, QStringLiteral("CREATE TABLE postos_vigia (indicativo TEXT, xx REAL, yy REAL)"));
        platform::exec(db, QStringLiteral("CREATE TABLE concelhos (DDCC TEXT, desig TEXT)"));
        for (const auto& [ddcc, nome] : concelhos)
            platform::exec(db, QStringLiteral("INSERT INTO concelhos VALUES (?, ?)"), {ddcc, nome});
        // District codes are derived from position, two digits zero-padded: the first district
        // gets "01" and the third "03". Council codes in `concelhos` must start with these to
        // belong to a district.
        for (int i = 0; i < distritos.size(); ++i)
            platform::exec(db, QStringLiteral("INSERT INTO distritos VALUES (?, ?)"),
                           {QStringLiteral("%1").arg(i + 1, 2, 10, QChar('0')), distritos[i]});
        // Every post gets the coordinates (1, 1); the tests here only look at the names and their
        // order.
        for (const QString& p : postos)
            platform::exec(db, QStringLiteral("INSERT INTO postos_vigia VALUES (?, 1, 1)"), {p});
        // Both paths point at the same file, so the window's next re-initialisation reads
        // districts, councils and posts from it.
        globais().caminhoBaseDados = caminho;
        globais().caminhoBDPostos = caminho;
    }

    // Two districts with councils of each, for the pickers.
    void criaBaseDosSeletores()
    {
        criaBase({QStringLiteral("Aveiro"), QStringLiteral("Beja")}, {QStringLiteral("PV12")},
                 {{QStringLiteral("0101"), QStringLiteral("Águeda")},
                  {QStringLiteral("0201"), QStringLiteral("Aljustrel")},
                  {QStringLiteral("0210"), QStringLiteral("Moura")},
                  {QStringLiteral("0102"), QStringLiteral("Albergaria-a-Velha")},
                  {QStringLiteral("0205"), QStringLiteral("Beja")}});
    }

    // Collects a combo's item texts in list order, so whole lists can be compared at once.
    static QStringList itens(const QComboBox* c)
    {
        QStringList r;
        for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
        return r;
    }

    // The run's shared state.
    app::Globais& globais() const { return programa->globais; }

    // Declared before `programa`, so it outlives the program even without the explicit reset in
    // `TearDown`.
    TempHome home;
    // Records every user message instead of showing it; `entries` and `busy` are checked after
    // calls that may report errors or change the pointer.
    platform::ScopedRecordingMessages mensagens;
    std::unique_ptr<app::Programa> programa;
    // Incremented once for each call of `terminaPrograma`.
    int terminacoes = 0;
    CartLocalizacaoOcorrencias_light* w = nullptr;
};

// A control's object name and its expected geometry in twips, as x, y, width, height.
struct Lugar {
    const char* nome;
    QRect twips;
};

// Design places of the controls whose places are given, as they stand after
// the load (the bottom rows are placed by the load itself).
TEST_F(MainWindowTest, ControlsStandAtTheirPlacesAfterTheLoad)
{
    // Controls inside a frame are given relative to that frame, because `geometryTwips` reads each
    // widget's own geometry relative to its parent.
    const Lugar lugares[] = {
        {"F3", {0, 0, 3705, 4155}},
        {"Frame6", {30, 4095, 3720, 3900}},
        {"Frame1", {3750, 0, 5775, 7605}},
        {"FTopo", {45, 405, 3570, 3705}},
        {"FCoordenadas", {30, 360, 3570, 3735}},
        {"FPVigia", {60, 405, 3570, 3765}},
        {"Command5", {7950, 7680, 1575, 285}},
        {"Command6", {6210, 7710, 1665, 255}},
        {"cmdsetup", {3270, 4860, 405, 255}},
        {"SubQONMP", {720, 8340, 1005, 225}},
        {"CMDraio", {50, 8035, 645, 255}},
        {"cmdR50", {50, 8335, 645, 225}},
        {"cmdR125", {700, 8035, 735, 255}},
        {"CmdSubQO", {1870, 8335, 645, 225}},
        {"CmdQO", {2150, 8035, 375, 225}},
        {"Command3", {2600, 8335, 555, 225}},
        {"Command1", {2600, 8035, 555, 255}},
        {"cmdPosicao", {3200, 8035, 435, 255}},
        {"Command2", {3200, 8335, 435, 225}},
        // Lookout-post frame (places within the frame).
        {"CmbPvigia", {600, 390, 2340, 315}},
        {"TxtRumo", {600, 735, 870, 285}},
        {"txtDist", {1830, 735, 795, 285}},
        {"DTPDHPvigia", {1185, 1065, 1770, 285}},
        {"Command24", {1500, 1440, 1005, 285}},
        {"Command18", {2565, 1440, 915, 285}},
        {"LVDeteccoes", {45, 1755, 3480, 1545}},
        {"Command25", {810, 3375, 1365, 240}},
        {"Command19", {2295, 3375, 1140, 240}},
    };
    for (const Lugar& l : lugares) {
        const auto* c = w->findChild<QWidget*>(QString::fromLatin1(l.nome));
        ASSERT_NE(c, nullptr) << l.nome;
        EXPECT_EQ(geometryTwips(c), l.twips) << l.nome;
    }
    // The loaded window is 3800 twips wide, and the load also stores its width, height and
    // "vertical" orientation in the shared state.
    EXPECT_EQ(widgets::outerSizeTwips(w).width(), 3800);
    EXPECT_EQ(globais().larguraJanela, 3800);
    EXPECT_EQ(globais().alturaJanela, widgets::outerSizeTwips(w).height());
    EXPECT_EQ(globais().orientacaoJanela, QStringLiteral("vertical"));
    // Frame1 is shown, yet beyond the right edge of the 3800-twip window.
    EXPECT_FALSE(w->Frame1->isHidden());
    // Frame1 is not hidden, but its left edge is at or past the window's own width in twips, so it
    // stays out of sight in the vertical layout.
    EXPECT_GE(geometryTwips(w->Frame1).x(), widgets::pixelsToTwips(w->width()));
    EXPECT_FALSE(w->CmdBestPV->isHidden());
    EXPECT_FALSE(w->CmdBestZone->isHidden());
    EXPECT_TRUE(w->CKConcelho->isChecked());
    EXPECT_TRUE(w->ComConcelho->isEnabled());
}

// The expected state after a given number of layout toggles: the outer size, whether Frame1 is
// shown, Frame6's top-left, the two button-row tops, six column lefts and the toggle button's
// caption.
struct Disposicao {
    const char* nome;
    int toggles;
    QSize exterior; // height -1: the designed height
    bool frame1;
    QPoint frame6;
    int linha1, linha2; // row tops
    int esquerdas[6];   // CMDraio/cmdR50; cmdR125; CmdSubQO; CmdQO; Command3/Command1; cmdPosicao/Command2
    const char* legenda;
};

TEST_F(MainWindowTest, LayoutToggleMovesFramesAndButtons)
{
    // `toggles` counts all clicks so far, not the clicks for that step. The layouts alternate, but
    // going back to vertical puts Frame6 at (0, 4125) and the rows at 8065/8365, not the load's
    // (30, 4095) and 8035/8335.
    const Disposicao casos[] = {
        {"after the load", 0, {3800, -1}, true, {30, 4095}, 8035, 8335, {50, 700, 1870, 2150, 2600, 3200}, "---"},
        {"horizontal", 1, {7670, 5030}, false, {3755, 0}, 3920, 4220, {3755, 4405, 5575, 5855, 6305, 6905}, "|"},
        {"vertical again", 2, {3800, -1}, true, {0, 4125}, 8065, 8365, {50, 700, 1870, 2150, 2600, 3200}, "---"},
        {"horizontal again", 3, {7670, 5030}, false, {3755, 0}, 3920, 4220, {3755, 4405, 5575, 5855, 6305, 6905}, "|"},
    };
    // The height chosen at the load. Cases whose expected height is -1 resolve to it, because the
    // vertical layout keeps the design height.
    const int alturaDesenho = globais().alturaJanela;
    w->show();
    int feitos = 0;
    for (const Disposicao& d : casos) {
        // `feitos` carries over between cases, so only the missing clicks are made: 0, then 1,
        // then 1, then 1.
        for (; feitos < d.toggles; ++feitos) QTest::mouseClick(w->cmdPosicao, Qt::LeftButton);
        SCOPED_TRACE(d.nome);
        // For example, the "horizontal" case expects 7670 by 5030 twips, while the vertical cases
        // expect a width of 3800 and the saved height.
        const QSize exterior(d.exterior.width(), d.exterior.height() < 0 ? alturaDesenho : d.exterior.height());
        EXPECT_EQ(widgets::outerSizeTwips(w), exterior);
        EXPECT_EQ(!w->Frame1->isHidden(), d.frame1);
        EXPECT_EQ(geometryTwips(w->Frame6).topLeft(), d.frame6);
        EXPECT_EQ(w->cmdPosicao->text(), QString::fromUtf8(d.legenda));
        // Each button's column indexes `esquerdas`, and its row picks `linha1` or `linha2`. Paired
        // buttons share a column, one in each row.
        const struct {
            QPushButton* b;
            int linha;
            int coluna;
        } botoes[] = {
            {w->CMDraio, d.linha1, 0},  {w->cmdR50, d.linha2, 0},     {w->cmdR125, d.linha1, 1},
            {w->CmdSubQO, d.linha2, 2}, {w->CmdQO, d.linha1, 3},      {w->Command3, d.linha2, 4},
            {w->Command1, d.linha1, 4}, {w->cmdPosicao, d.linha1, 5}, {w->Command2, d.linha2, 5},
        };
        for (const auto& b : botoes)
            EXPECT_EQ(geometryTwips(b.b).topLeft(), QPoint(d.esquerdas[b.coluna], b.linha))
                << b.b->objectName().toStdString();
        // Never moved.
        EXPECT_EQ(geometryTwips(w->SubQONMP).topLeft(), QPoint(720, 8340));
        EXPECT_EQ(geometryTwips(w->cmdsetup).topLeft(), QPoint(3270, 4860));
        EXPECT_EQ(geometryTwips(w->F3).topLeft(), QPoint(0, 0));
        // Hidden by the first toggle and never shown again.
        EXPECT_EQ(w->CmdBestPV->isHidden(), d.toggles > 0);
        EXPECT_EQ(w->CmdBestZone->isHidden(), d.toggles > 0);
    }
}

TEST_F(MainWindowTest, AnyOrientationButVerticalTogglesToVertical)
{
    // Any orientation text other than "vertical" counts as horizontal, so one toggle switches to
    // vertical and uses the re-toggled Frame6 place, not the load place.
    globais().orientacaoJanela = QStringLiteral("diagonal");
    w->alternaDisposicao();
    EXPECT_EQ(globais().orientacaoJanela, QStringLiteral("vertical"));
    EXPECT_EQ(geometryTwips(w->Frame6).topLeft(), QPoint(0, 4125));
}

TEST_F(MainWindowTest, ColocaBotoesPlacesTwoRowsFromTAndL)
{
    // Worked example with T = 1000 and L = 200: the rows are at T and T + 300, and the lefts are L
    // + 0, 650, 1820, 2100, 2550 and 3150. These are the same offsets as the design lefts 50…3200
    // measured from 50.
    w->colocaBotoes(1000, 200);
    const struct {
        QPushButton* b;
        QPoint p;
    } esperado[] = {
        {w->CMDraio, {200, 1000}},   {w->cmdR50, {200, 1300}},      {w->cmdR125, {850, 1000}},
        {w->CmdSubQO, {2020, 1300}}, {w->CmdQO, {2300, 1000}},      {w->Command3, {2750, 1300}},
        {w->Command1, {2750, 1000}}, {w->cmdPosicao, {3350, 1000}}, {w->Command2, {3350, 1300}},
    };
    for (const auto& e : esperado) EXPECT_EQ(geometryTwips(e.b).topLeft(), e.p) << e.b->objectName().toStdString();
    // Sizes stay the design ones.
    EXPECT_EQ(geometryTwips(w->cmdR125).size(), QSize(735, 255));
}

TEST_F(MainWindowTest, ModeSwitchShowsOnlyTheChosenFrame)
{
    w->show();
    // Visibility of the three mode frames in the order toponymy, lookout post, coordinates; the
    // window must be shown for `isVisible` to be meaningful.
    auto visiveis = [&] {
        return std::tuple(w->FTopo->isVisible(), w->FPVigia->isVisible(), w->FCoordenadas->isVisible());
    };
    EXPECT_EQ(visiveis(), std::tuple(true, false, false)) << "design state";
    QTest::mouseClick(w->OptPvigia, Qt::LeftButton);
    EXPECT_EQ(visiveis(), std::tuple(false, true, false));
    // Clicking the option that is already chosen changes nothing.
    QTest::mouseClick(w->OptPvigia, Qt::LeftButton);
    EXPECT_EQ(visiveis(), std::tuple(false, true, false));
    // Chosen by code, as the GPS launchers do: the same switch.
    w->txtLocal->setText(QStringLiteral("Monte"));
    // Setting the option from code triggers the same frame switch as a click, and the radio group
    // unchecks the lookout-post option.
    w->OptCoordenadas->setChecked(true);
    EXPECT_EQ(visiveis(), std::tuple(false, false, true));
    EXPECT_TRUE(w->OptCoordenadas->isChecked());
    EXPECT_FALSE(w->OptPvigia->isChecked());
    QTest::mouseClick(w->OptTopo, Qt::LeftButton);
    EXPECT_EQ(visiveis(), std::tuple(true, false, false));
    // Neither the panel nor the layout changes.
    EXPECT_EQ(w->txtLocal->text(), QStringLiteral("Monte"));
    EXPECT_EQ(globais().orientacaoJanela, QStringLiteral("vertical"));
}

TEST_F(MainWindowTest, DetectionListHasFiveQuarterColumns)
{
    QTreeWidget* lv = w->LVDeteccoes;
    // Column 0 and column 4 share the heading "PV".
    const QStringList cabecalhos{"PV", "Rumo", "DH", QStringLiteral("1ªDetecção"), "PV"};
    auto confere = [&] {
        ASSERT_EQ(lv->columnCount(), 5);
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(lv->headerItem()->text(c), cabecalhos[c]);
            EXPECT_EQ(lv->columnWidth(c), widgets::twipsToPixels(820)) << c; // 3480 / 4 - 50
        }
    };
    confere();
    app::acrescentaDeteccao(lv, {QStringLiteral("PV1"), QStringLiteral("45"), QStringLiteral("10:00 01/08/2026")});
    // Damages the list with an extra row and fewer columns. `preparaListaDeteccoes` must restore
    // all five columns and widths and empty the rows.
    lv->setColumnCount(2);
    app::preparaListaDeteccoes(lv);
    confere();
    // After preparing, the list holds no detections, and the recorder shows the busy pointer has
    // been turned off again.
    EXPECT_EQ(app::numeroDeteccoes(lv), 0);
    EXPECT_FALSE(mensagens->busy) << "normal pointer afterwards";
}

TEST_F(MainWindowTest, DetectionRowsAreNumberedFromOneInListOrder)
{
    QTreeWidget* lv = w->LVDeteccoes;
    const app::Deteccao a{QStringLiteral("AB01"), QStringLiteral("45"), QStringLiteral("09:05 14/12/2026")};
    const app::Deteccao b{QStringLiteral("CD02"), QStringLiteral("127.5"), QStringLiteral("09:07 14/12/2026")};
    const app::Deteccao c{QStringLiteral("EF03"), QStringLiteral("0"), QStringLiteral("09:09 14/12/2026")};
    // Each append returns the 1-based number of the new row, which is its position in the list.
    EXPECT_EQ(app::acrescentaDeteccao(lv, a), 1);
    EXPECT_EQ(app::acrescentaDeteccao(lv, b), 2);
    EXPECT_EQ(app::deteccaoSeleccionada(lv), 2) << "the row written is the selected one";
    EXPECT_EQ(app::acrescentaDeteccao(lv, c), 3);
    // A newly written row gets "True" in the first-detection column and nothing in the last
    // column.
    EXPECT_EQ(lv->topLevelItem(2)->text(3), QStringLiteral("True"));
    EXPECT_EQ(lv->topLevelItem(2)->text(4), QString());

    EXPECT_EQ(app::procuraPosto(lv, QStringLiteral("CD02")), 2);
    EXPECT_EQ(app::procuraPosto(lv, QStringLiteral("cd02")), 0) << "letter case counts";

    app::Deteccao b2 = b;
    b2.rumo = QStringLiteral("130");
    // Rewriting row 2 changes only its bearing; the row keeps its position and stays selected.
    ASSERT_TRUE(app::escreveDeteccao(lv, 2, b2));
    EXPECT_EQ(app::deteccao(lv, 2), b2) << "replaced in place";
    EXPECT_EQ(app::deteccaoSeleccionada(lv), 2);

    // Removing row 1 shifts the later rows up by one, so b2 becomes row 1 and the selection moves
    // with it.
    ASSERT_TRUE(app::removeDeteccao(lv, 1));
    EXPECT_EQ(app::deteccoes(lv), (std::vector<app::Deteccao>{b2, c})) << "renumbered";
    EXPECT_EQ(app::deteccaoSeleccionada(lv), 1) << "the selection follows its row";
    ASSERT_TRUE(app::removeDeteccao(lv, 1));
    EXPECT_EQ(app::deteccaoSeleccionada(lv), 0) << "removing the selected row leaves none selected";
    app::acrescentaDeteccao(lv, b2);
    app::seleccionaDeteccao(lv, 1);
    // Row numbers outside 1…count give no detection and make writes and removals return false; 0
    // is never a valid row.
    EXPECT_FALSE(app::deteccao(lv, 3).has_value());
    EXPECT_FALSE(app::removeDeteccao(lv, 0));
    EXPECT_FALSE(app::escreveDeteccao(lv, 5, a));
    // Selecting row 0 clears the selection.
    app::seleccionaDeteccao(lv, 0);
    EXPECT_EQ(app::deteccaoSeleccionada(lv), 0);
}

TEST_F(MainWindowTest, DetectionDateTimeText)
{
    const QDateTime dh(QDate(2026, 8, 1), QTime(7, 5));
    // The text form is "hh:mm dd/MM/yyyy" with zero padding. Parsing needs exactly that form, so
    // an unpadded, reordered text gives an invalid value.
    EXPECT_EQ(app::textoDataHora(dh), QStringLiteral("07:05 01/08/2026"));
    EXPECT_EQ(app::leDataHora(QStringLiteral("07:05 01/08/2026")), dh);
    EXPECT_FALSE(app::leDataHora(QStringLiteral("1/8/2026 7:05")).isValid());
    EXPECT_EQ(w->DTPDHPvigia->displayFormat(), app::FORMATO_DH);
}

TEST_F(MainWindowTest, ReinitialisationFillsTheListsOnceEachTime)
{
    // Three districts and three posts, with the posts deliberately not in sorted order.
    criaBase({QStringLiteral("Aveiro"), QStringLiteral("Beja"), QStringLiteral("Évora")},
             {QStringLiteral("PV12"), QStringLiteral("PV03"), QStringLiteral("PV07")});
    // A partly typed district before the first opening; the lists must still be filled from the
    // table, not from this text.
    w->ComDistrito->setEditText(QStringLiteral("Bej"));
    // Repeated openings must not append the same rows again: each list holds every row exactly
    // once.
    for (int vez = 0; vez < 3; ++vez) {
        w->Arranca_EditaLocalizacaoOcorrencia(QStringLiteral("0"));
        w->hide();
    }
    EXPECT_EQ(itens(w->ComDistrito), (QStringList{"Aveiro", "Beja", QStringLiteral("Évora")}));
    EXPECT_EQ(itens(w->CmbPvigia), (QStringList{"PV12", "PV03", "PV07"})) << "table order";
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join('|').toStdString();
    // The button's `Tag` property holds the argument passed to the opening.
    EXPECT_EQ(w->Command1->property("Tag").toString(), QStringLiteral("0"));
    // The date-time picker is reset to the current time, with two minutes allowed for a slow run.
    EXPECT_LE(qAbs(w->DTPDHPvigia->dateTime().secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_FALSE(mensagens->busy);
}

// The district and council pickers as the opening leaves them, with and
// without a last search. What the operator had typed is kept only when there
// is no last search.
TEST_F(MainWindowTest, OpeningSetsThePickersFromTheLastSearch)
{
    // Districts 01 and 02 with two and three councils; within a district, councils are listed in
    // table order, not by code.
    criaBaseDosSeletores();
    const struct {
        const char* nome;
        const char* ficheiro;        // nullptr: no last-search file
        const char* escritoDistrito; // the pickers' texts before the opening
        const char* escritoConcelho;
        const char* distrito;
        QStringList concelhos;
        const char* concelho;
    } casos[] = {
        {"first opening, no file", nullptr, "", "", "", {}, ""},
        {"no file keeps the typed text", nullptr, "Faro", "Mou", "Faro", {}, "Mou"},
        {"district and council restored",
         "CDOS Beja\r\n02\r\nBeja\r\nMoura\r\n",
         "Aveiro",
         "Sines",
         "Beja",
         {QStringLiteral("Aljustrel"), QStringLiteral("Moura"), QStringLiteral("Beja")},
         "Moura"},
    };
    // The last-search file read by the opening has CRLF lines. The case here gives a first line,
    // the district code, the district name and then the council name.
    const QString caminho = home.filePath(QStringLiteral("VORNgest.txt"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts without the file, and only the cases that give contents write it again.
        QFile::remove(caminho);
        if (c.ficheiro) {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.ficheiro);
        }
        w->ComDistrito->setEditText(QString::fromUtf8(c.escritoDistrito));
        w->ComConcelho->clear();
        w->ComConcelho->setEditText(QString::fromUtf8(c.escritoConcelho));
        w->Arranca_EditaLocalizacaoOcorrencia(QStringLiteral("0"));
        w->hide();
        // The district list is rebuilt on each opening, yet every district appears only once.
        EXPECT_EQ(itens(w->ComDistrito), (QStringList{"Aveiro", "Beja"})) << "each district once";
        EXPECT_EQ(w->ComDistrito->currentText(), QString::fromUtf8(c.distrito));
        EXPECT_EQ(itens(w->ComConcelho), c.concelhos);
        EXPECT_EQ(w->ComConcelho->currentText(), QString::fromUtf8(c.concelho));
        EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join('|').toStdString();
    }
}

// The texts restored at the opening are completed as typed ones are, with
// the last key typed into a picker (nothing after a Backspace); the operator
// typing in another box keeps the focus there, and the letters.
TEST_F(MainWindowTest, TheRestoredTextsAreCompletedWithoutTakingTheFocus)
{
    criaBaseDosSeletores();
    // All five councils in table order; this is the list expected when no district is resolved.
    const QStringList todos{"Águeda", "Aljustrel", "Moura", "Albergaria-a-Velha", "Beja"};
    const struct {
        const char* nome;
        std::int32_t tecla; // the last key typed into a picker
        const char* distritoGuardado;
        const char* concelhoGuardado;
        const char* distrito;
        QStringList concelhos;
        const char* concelho;
    } casos[] = {
        {"completed", 'u', "be", "mou", "Beja", {"Aljustrel", "Moura", "Beja"}, "Moura"},
        {"after a Backspace", widgets::TECLA_BACKSPACE, "be", "mou", "be", todos, "mou"},
        {"no district begins so", 'a', "Braga", "alb", "Braga", todos, "Albergaria-a-Velha"},
    };
    // The window must be active for focus checks to mean anything, and `letras` must be visible to
    // take the focus.
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_TRUE(w->letras->isVisible());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile f(home.filePath(QStringLiteral("VORNgest.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The saved district and council are written in lower case or as prefixes, so the opening
        // has to complete them as if they were typed.
        f.write(QByteArray("CDOS Beja\r\n02\r\n") + c.distritoGuardado + "\r\n" + c.concelhoGuardado + "\r\n");
        f.close();
        // The last key decides completion: a letter lets "be" become Beja and "mou" become Moura,
        // while a Backspace leaves both as written and the council list unfiltered.
        globais().ultimaTecla = c.tecla;
        w->letras->clear();
        w->letras->setFocus();
        w->Arranca_EditaLocalizacaoOcorrencia(QStringLiteral("0"));
        EXPECT_EQ(w->ComDistrito->currentText(), QString::fromUtf8(c.distrito));
        EXPECT_EQ(itens(w->ComConcelho), c.concelhos);
        EXPECT_EQ(w->ComConcelho->currentText(), QString::fromUtf8(c.concelho));
        // The opening fills the pickers without moving the focus out of `letras`, so keys typed
        // next still land there.
        EXPECT_TRUE(w->letras->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "Vila");
        EXPECT_EQ(w->letras->text(), "Vila");
        EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join('|').toStdString();
    }
}

TEST_F(MainWindowTest, ReinitialisationWithoutADatabaseStillShowsTheWindow)
{
    // The file sits in a directory that does not exist, so both database opens fail.
    globais().caminhoBaseDados = home.filePath(QStringLiteral("bd/nada.sqlite"));
    globais().caminhoBDPostos = globais().caminhoBaseDados;
    app::acrescentaDeteccao(w->LVDeteccoes, {QStringLiteral("PV1"), QStringLiteral("45"), QString()});
    w->Arranca_EditaLocalizacaoOcorrencia(QStringLiteral("0"));
    EXPECT_TRUE(w->isVisible());
    // One message for each open and each read that then fails, "number - description".
    ASSERT_EQ(mensagens->entries.size(), 4u) << mensagens->texts().join('|').toStdString();
    for (const auto& e : mensagens->entries) {
        EXPECT_TRUE(e.text.contains(QStringLiteral(" - "))) << e.text.toStdString();
        EXPECT_EQ(e.kind, platform::MsgKind::Plain);
    }
    // The first and third messages, the two failed opens, carry the number 3024; the other two are
    // the reads that fail after them.
    EXPECT_TRUE(mensagens->entries[0].text.startsWith(QStringLiteral("3024 - ")));
    EXPECT_TRUE(mensagens->entries[2].text.startsWith(QStringLiteral("3024 - ")));
    // The district list stays empty, but detections already in the list are left untouched.
    EXPECT_EQ(w->ComDistrito->count(), 0);
    EXPECT_EQ(app::numeroDeteccoes(w->LVDeteccoes), 1) << "the detections stay";
    EXPECT_FALSE(mensagens->busy);
}

TEST_F(MainWindowTest, ActivationSetsTheRadiusCaptionsAndHidesTheGpsButtons)
{
    EXPECT_EQ(w->CMDraio->text(), QStringLiteral("R35Km")) << "design caption before showing";
    // New radii set after the load; the captions only follow them once the window is shown, so the
    // design caption is still "R35Km" beforehand.
    globais().raioKm1 = 35;
    globais().raioKm2 = 50;
    globais().raioKm3 = 200;
    // Released while hidden: being shown makes it topmost again.
    w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    w->show();
    EXPECT_EQ(w->CMDraio->text(), QStringLiteral("R35km"));
    EXPECT_EQ(w->cmdR50->text(), QStringLiteral("R50km"));
    EXPECT_EQ(w->cmdR125->text(), QStringLiteral("R200km"));
    EXPECT_TRUE(w->cmd_gps->isHidden());
    EXPECT_TRUE(w->Command7->isHidden());
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Coming back to it from another window of the program runs the same steps.
    w->cmd_gps->show();
    globais().raioKm1 = 60;
    // A bare activation event, with no change of visibility, must rebuild the captions from the
    // current radii and hide the GPS button again.
    QEvent activacao(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &activacao);
    EXPECT_EQ(w->CMDraio->text(), QStringLiteral("R60km"));
    EXPECT_TRUE(w->cmd_gps->isHidden());
}

TEST_F(MainWindowTest, BestPostButtonsWidenOnlyFromTheOpeningWidthOr3875)
{
    // Only a starting width of 3800 (the load width) or 3875 makes the call widen to 9700 and
    // return true. Any other width is set to 3875 and the call returns false.
    const struct {
        int antes;
        int depois;
        bool analisa;
    } casos[] = {
        {3800, 9700, true},
        {3875, 9700, true},
        {9700, 3875, false},
        {7670, 3875, false},
    };
    for (const auto& c : casos) {
        // Sets the outer width directly, without the layout toggle, so only the width decides the
        // outcome.
        widgets::setOuterWidthTwips(w, c.antes);
        EXPECT_EQ(w->alternaLarguraMelhores(), c.analisa) << c.antes;
        EXPECT_EQ(widgets::outerSizeTwips(w).width(), c.depois) << c.antes;
    }
}

TEST_F(MainWindowTest, PostComboCompletesFromItsListAsTheOperatorTypes)
{
    criaBase({QStringLiteral("Aveiro")}, {QStringLiteral("PV12"), QStringLiteral("PV03")});
    w->Arranca_EditaLocalizacaoOcorrencia(QStringLiteral("0"));
    w->activateWindow();
    w->CmbPvigia->setFocus();
    // Keys reach the combo that has the focus, or its line edit.
    for (QWidget* alvo : {static_cast<QWidget*>(w->CmbPvigia), static_cast<QWidget*>(w->CmbPvigia->lineEdit())}) {
        SCOPED_TRACE(alvo->metaObject()->className());
        // The text is cleared before each pass so both targets start from an empty box.
        w->CmbPvigia->clearEditText();
        globais().ultimaTecla = widgets::TECLA_BACKSPACE; // left by another combo
        QTest::keyClicks(alvo, QStringLiteral("pv0"));
        // "pv0" matches PV03 regardless of letter case. The completion writes the item's own text
        // and leaves the added tail "3" selected, so the next key replaces it.
        EXPECT_EQ(w->CmbPvigia->currentText(), QStringLiteral("PV03"));
        EXPECT_EQ(w->CmbPvigia->lineEdit()->selectedText(), QStringLiteral("3"));
        // Backspace deletes the completed tail and completes nothing again.
        QTest::keyClick(alvo, Qt::Key_Backspace);
        EXPECT_EQ(w->CmbPvigia->currentText(), QStringLiteral("PV0"));
        EXPECT_EQ(globais().ultimaTecla, widgets::TECLA_BACKSPACE);
    }
}

TEST_F(MainWindowTest, BestPostListExportsToTextTransposed)
{
    // The best-post view's model is the list type that `preenche` fills; the test stops if the
    // model is of another type.
    auto* lv = qobject_cast<sightings::ListaMelhores*>(w->LVBestPV->model());
    ASSERT_NE(lv, nullptr);
    // Two columns, "A" and "B", and two rows of two cells each.
    lv->preenche({{QStringLiteral("A"), 600, false}, {QStringLiteral("B"), 600, false}},
                 {sightings::LinhaLista({QStringLiteral("x"), QStringLiteral("1")}),
                  sightings::LinhaLista({QStringLiteral("y"), QStringLiteral("2")})});
    w->show();
    // The export writes `lixo.txt` into the home directory, and the window has to be shown for the
    // click to reach the button.
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    QFile lixo(home.filePath(QStringLiteral("lixo.txt")));
    ASSERT_TRUE(lixo.open(QIODevice::ReadOnly));
    // Every line ends with ";" and CRLF, and the rows come out as columns: "x;y;" twice, then
    // "1;2;".
    EXPECT_EQ(lixo.readAll(), QByteArray("x;y;\r\nx;y;\r\n1;2;\r\n"));
}

TEST_F(MainWindowTest, ClosingOrSairEndsTheProgram)
{
    w->show();
    // Both the exit button and closing the window call `terminaPrograma` once each.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_EQ(terminacoes, 1);
    w->close();
    EXPECT_EQ(terminacoes, 2);
}

TEST_F(MainWindowTest, DesignStateOfTheSearchAndCoordinateFrames)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Localização de Informação"));
    // Fixed single border: a minimise button, no maximise button, no resizing.
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_TRUE(w->OptTopo->isChecked());
    EXPECT_TRUE(w->Option5->isChecked());
    EXPECT_TRUE(w->F_INE->isHidden());
    EXPECT_TRUE(w->OptmeioPalavra->isChecked());
    EXPECT_TRUE(w->Option1->isChecked());
    EXPECT_EQ(w->LBDis->text(), QStringLiteral("Dist:"));
    EXPECT_EQ(w->LBConc->text(), QStringLiteral("Conc:"));
    const struct {
        QLineEdit* c;
        const char* texto;
    } ocultas[] = {{w->txtx1, "Text5"}, {w->txty1, "Text6"}, {w->txtx2, "Text7"}, {w->txty2, "Text8"}};
    // The four coordinate boxes are hidden and keep the texts they were given at design time.
    for (const auto& o : ocultas) {
        EXPECT_TRUE(o.c->isHidden());
        EXPECT_EQ(o.c->text(), QString::fromLatin1(o.texto));
    }
    // The coordinate options share one group: choosing one unchooses the rest.
    w->Option8->setChecked(true);
    for (QRadioButton* o : {w->Option1, w->Option2, w->Option3, w->Option4, w->Option7})
        EXPECT_FALSE(o->isChecked()) << o->objectName().toStdString();
    // The panel's boxes are read-only for the operator.
    for (QLineEdit* c : {w->txtDistrito, w->txtX, w->txtY, w->txtcmadist}) EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(w->txtX->text().isEmpty());
    // The image list holds exactly 19 images.
    EXPECT_EQ(w->ImageList1.size(), 19);
    EXPECT_TRUE(w->LMMin->isHidden() && w->LMMax->isHidden() && w->Line1->isHidden());
}

// Every caption and label is seen whole, in the program's 8-point face, in
// each mode and in both layouts: its text fits its control and the control
// lies inside the window.
TEST_F(MainWindowTest, CaptionsAreSeenWhole)
{
    // Takes the first installed family of the two; text widths depend on the face, so the test
    // skips instead of measuring with another font.
    QString familia;
    for (const QString& f : {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")})
        if (familia.isEmpty() && QFontDatabase::hasFamily(f)) familia = f;
    if (familia.isEmpty()) GTEST_SKIP() << "neither Liberation Sans nor Arial is installed";
    QFont letra(familia);
    letra.setPointSize(8);
    w->setFont(letra);
    w->show();

    const auto confere = [&](const char* estado) {
        for (QWidget* c : w->findChildren<QWidget*>()) {
            // Controls hidden in the current mode or layout are skipped; the check only concerns
            // what the operator can see.
            if (!c->isVisibleTo(w)) continue;
            // The room the style leaves for the text of an option or a check box.
            QString texto;
            // Labels use their contents rectangle. For radio buttons and check boxes, the style
            // gives the area left beside the indicator, which is narrower than the widget.
            QRect espaco = c->contentsRect();
            if (auto* b = qobject_cast<QAbstractButton*>(c); b && !qobject_cast<QPushButton*>(c)) {
                texto = b->text();
                QStyleOptionButton o;
                o.initFrom(b);
                o.text = texto;
                espaco = b->style()->subElementRect(
                    qobject_cast<QCheckBox*>(c) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &o, b);
            } else if (auto* l = qobject_cast<QLabel*>(c)) {
                texto = l->text();
            }
            if (texto.isEmpty()) continue;
            // The control's rectangle in window coordinates, so a frame placed beyond the window
            // edge makes this check fail.
            const QRect naJanela(c->mapTo(w, QPoint(0, 0)), c->size());
            auto* l = qobject_cast<QLabel*>(c);
            // A wrapped label passes if each single word fits its width and the wrapped text needs
            // no more height than the label has.
            if (l && l->wordWrap()) {
                for (const QString& palavra : texto.split(u' '))
                    EXPECT_LE(c->fontMetrics().horizontalAdvance(palavra), espaco.width())
                        << estado << ": " << texto.toStdString();
                EXPECT_LE(l->heightForWidth(l->width()), l->height()) << estado << ": " << texto.toStdString();
            } else {
                EXPECT_LE(c->fontMetrics().horizontalAdvance(texto), espaco.width())
                    << estado << ": " << texto.toStdString();
            }
            // The whole control, not only its text, must lie inside the window's rectangle.
            EXPECT_TRUE(w->rect().contains(naJanela)) << estado << ": " << texto.toStdString();
        }
    };
    const struct {
        QRadioButton* modo;
        const char* nome;
    } modos[] = {{w->OptTopo, "toponimia"}, {w->OptPvigia, "postos"}, {w->OptCoordenadas, "coordenadas"}};
    // Each layout is checked in all three modes and in the INE entry state, and a toggle is made
    // after each, so two passes end in the layout they started from.
    for (const char* disposicao : {"vertical", "horizontal"}) {
        for (const auto& m : modos) {
            m.modo->setChecked(true);
            confere((std::string(disposicao) + "/" + m.nome).c_str());
        }
        // The INE code entry showing the longest names it can find.
        w->OptTopo->setChecked(true);
        w->Option6->setChecked(true);
        w->LBDis->setText(QStringLiteral("Dis: Viana do Castelo"));
        w->LBConc->setText(QStringLiteral("Conc: Santa Marta de Penaguião"));
        confere((std::string(disposicao) + "/ine").c_str());
        // Restores the default option before toggling, so the next layout starts from the design
        // state.
        w->Option5->setChecked(true);
        w->alternaDisposicao();
    }
}

} // namespace

// The panel's boxes are disabled and narrow: each one carries its whole
// text as its tooltip, which shows over the disabled box too.
TEST_F(MainWindowTest, PanelBoxesShowTheirWholeTextAsTooltip)
{
    // A long parish-like name, far wider than any of the narrow boxes.
    const QString longo = QStringLiteral("Nossa Senhora da Graça do Divor e São Sebastião da Giesteira");
    const QList<QWidget*> caixas = {
        w->txtDistrito, w->txtConcelho,  w->txtFreguesia,     w->txtLocal,  w->txtINE,
        w->txtNut,      w->txtLat,       w->txtLon,           w->txtX,      w->txtY,
        w->TxtAfocelpa, w->txtPerimetro, w->txtRegiaoAgraria, w->TxtAps,    w->txtNucleoFlorestal,
        w->TxtQO,       w->txtcmaprox,   w->txtcmarumo,       w->txtcmadist};
    // The list must name all 19 boxes; a missing or extra entry stops the test here.
    ASSERT_EQ(caixas.size(), 19);
    // Each box is a line edit or a plain text edit, and the text is written in whichever way that
    // type takes.
    const auto escreve = [](QWidget* c, const QString& t) {
        if (auto* l = qobject_cast<QLineEdit*>(c))
            l->setText(t);
        else
            qobject_cast<QPlainTextEdit*>(c)->setPlainText(t);
    };
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    for (QWidget* c : caixas) {
        SCOPED_TRACE(c->objectName().toStdString());
        ASSERT_FALSE(c->isEnabled());
        escreve(c, longo);
        // The tooltip follows the text, except for `txtX` and `txtY`, whose tooltip stays "0"
        // whatever they hold.
        EXPECT_EQ(c->toolTip(), c == w->txtX || c == w->txtY ? QStringLiteral("0") : longo);
        // A tooltip request sent straight to the disabled box, two pixels inside its corner, must
        // show the same text as its tooltip property.
        QHelpEvent pedido(QEvent::ToolTip, QPoint(2, 2), c->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(c, &pedido);
        EXPECT_EQ(QToolTip::text(), c->toolTip());
        // Hides the tooltip so that the next box's check does not read a tooltip left over from
        // this one.
        QToolTip::hideText();
        escreve(c, QString());
        EXPECT_EQ(c->toolTip(), c == w->txtX || c == w->txtY ? QStringLiteral("0") : QString());
    }
}

#include "platform/Messages.h"
#include "platform/Shell.h"
#include "support/VariavelAmbiente.h"
#include "widgets/ListHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <cstdio>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::widgets;

using vorn::teste::VariavelAmbiente;

namespace {

// A list with the given column captions and rows (item text first).
std::unique_ptr<QTreeWidget> lista(const QStringList& colunas, const QList<QStringList>& linhas)
{
    auto l = std::make_unique<QTreeWidget>();
    l->setColumnCount(static_cast<int>(colunas.size()));
    l->setHeaderLabels(colunas);
    for (const QStringList& linha : linhas) l->addTopLevelItem(new QTreeWidgetItem(linha));
    return l;
}

QStringList textos(QTreeWidget* l)
{
    QStringList r;
    for (int i = 0; i < l->topLevelItemCount(); ++i) r << l->topLevelItem(i)->text(0);
    return r;
}

QByteArray le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// ---------------------------------------------------------------- sort

TEST(OrdenaColunaLista, TogglesOneOrderOfTheListAcrossColumns)
{
    auto l = lista({"PV", "Dist"}, {{"b", "10"}, {"a", "9"}, {"c", "100"}});
    // The order belongs to the list: each click toggles it, whatever column.
    // Texts are compared as text: "10" < "100" < "9".
    struct Clique {
        int coluna;
        Qt::SortOrder ordem;
        QStringList itens;
    };
    const Clique cliques[] = {
        {0, Qt::DescendingOrder, {"c", "b", "a"}}, {0, Qt::AscendingOrder, {"a", "b", "c"}},
        {1, Qt::DescendingOrder, {"a", "c", "b"}}, {1, Qt::AscendingOrder, {"b", "c", "a"}},
        {0, Qt::DescendingOrder, {"c", "b", "a"}},
    };
    for (const Clique& c : cliques) {
        ordenaColunaLista(l.get(), c.coluna);
        EXPECT_TRUE(l->isSortingEnabled());
        EXPECT_EQ(l->sortColumn(), c.coluna);
        EXPECT_EQ(l->header()->sortIndicatorOrder(), c.ordem);
        EXPECT_EQ(textos(l.get()), c.itens) << "column " << c.coluna;
    }
}

TEST(OrdenaColunaLista, SortsTextAsTheOperatorReadsIt)
{
    // Letter case ignored, accented letters beside their base letter, as the
    // database collation orders them; code points would give
    // "Aveiro Faro beja viseu Évora".
    auto l =
        lista({"Distrito", "Sede"}, {{"Aveiro", "b"}, {"Faro", "Á"}, {"beja", "a"}, {"viseu", "C"}, {"Évora", "á"}});
    l->setCurrentItem(l->topLevelItem(4)); // Évora, chosen by the operator
    struct Clique {
        int coluna;
        QStringList itens;
    };
    const Clique cliques[] = {
        {0, {"viseu", "Faro", "Évora", "beja", "Aveiro"}},
        {0, {"Aveiro", "beja", "Évora", "Faro", "viseu"}},
        {1, {"viseu", "Aveiro", "Évora", "Faro", "beja"}}, // C, b, á, Á, a: accents after the bare letter
    };
    for (const Clique& c : cliques) {
        ordenaColunaLista(l.get(), c.coluna);
        EXPECT_EQ(textos(l.get()), c.itens) << "column " << c.coluna;
        ASSERT_NE(l->currentItem(), nullptr);
        EXPECT_EQ(l->currentItem()->text(0), "Évora");
        EXPECT_TRUE(l->currentItem()->isSelected());
    }
    // A row added to the sorted list takes its place in the same order.
    ordenaColunaLista(l.get(), 0);
    l->addTopLevelItem(new ItemLista(QStringList{"braga", "d"}));
    EXPECT_EQ(textos(l.get()), (QStringList{"Aveiro", "beja", "braga", "Évora", "Faro", "viseu"}));
}

TEST(OrdenaColunaLista, IgnoresAColumnOutsideTheList)
{
    auto l = lista({"PV"}, {{"b"}, {"a"}});
    ordenaColunaLista(l.get(), 3);
    ordenaColunaLista(static_cast<QTreeWidget*>(nullptr), 0);
    EXPECT_EQ(textos(l.get()), (QStringList{"b", "a"}));
}

// ---------------------------------------------------------------- type-ahead

TEST(AutoCompletaCombo, CompletesFromTheListAndSelectsTheTail)
{
    struct Caso {
        const char* nome;
        QStringList itens;
        QString escrito;
        std::int32_t tecla;
        QString texto;        // text afterwards
        QString seleccionado; // selected tail afterwards
    };
    const Caso casos[] = {
        {"other case, accents too", {"Aveiro", "Évora", "Faro"}, "év", 'v', "Évora", "ora"},
        {"first match in list order", {"Beja", "Braga", "Bragança"}, "BRAG", 'G', "Braga", "a"},
        {"whole entry typed", {"Faro"}, "faro", 'o', "Faro", ""},
        {"backspace never completes", {"Évora"}, "év", TECLA_BACKSPACE, "év", ""},
        {"no entry matches", {"Aveiro", "Beja"}, "Bx", 'x', "Bx", ""},
        {"text longer than every entry", {"Beja"}, "Bejas", 's', "Bejas", ""},
        {"empty list", {}, "Lis", 's', "Lis", ""},
        {"empty text", {"Lisboa"}, "", 'L', "", ""},
    };
    for (const Caso& c : casos) {
        QComboBox combo;
        combo.setEditable(true);
        combo.setCompleter(nullptr);
        combo.addItems(c.itens);
        combo.setEditText(c.escrito);
        // The change handler of the windows: completion with the last key,
        // raised again by the completion's own change of the text.
        QObject::connect(&combo, &QComboBox::editTextChanged, &combo,
                         [&combo, &c] { autoCompletaCombo(&combo, c.tecla); });
        autoCompletaCombo(&combo, c.tecla);
        EXPECT_EQ(combo.currentText(), c.texto) << c.nome;
        EXPECT_EQ(combo.lineEdit()->selectedText(), c.seleccionado) << c.nome;
        if (!c.seleccionado.isEmpty()) {
            EXPECT_EQ(combo.lineEdit()->selectionStart(), c.escrito.size()) << c.nome;
        }
        EXPECT_EQ(combo.count(), c.itens.size()) << c.nome;
    }
}

TEST(AutoCompletaCombo, NextKeyReplacesTheCompletedTail)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.setCompleter(nullptr);
    combo.addItems({"Santarém", "Setúbal"});
    combo.setEditText("s");
    autoCompletaCombo(&combo, 's');
    EXPECT_EQ(combo.currentText(), "Santarém");
    combo.lineEdit()->insert("e"); // typed over the selection
    autoCompletaCombo(&combo, 'e');
    EXPECT_EQ(combo.currentText(), "Setúbal");
    EXPECT_EQ(combo.lineEdit()->selectedText(), "túbal");
}

// Mended: a combo whose frame is hidden is completed where it stands; the
// focus stays where the operator types (taking it would hand a later click
// elsewhere the hidden combo's leaving, which refills what was just set).
TEST(AutoCompletaCombo, AComboInAHiddenFrameLeavesTheFocusWhereItIs)
{
    QWidget janela;
    auto* caixa = new QLineEdit(&janela);
    auto* quadro = new QWidget(&janela);
    auto* combo = new QComboBox(quadro);
    combo->setEditable(true);
    combo->addItems({"Beja", "Braga"});
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    quadro->hide();
    caixa->setFocus();
    ASSERT_TRUE(caixa->hasFocus());

    combo->setEditText("br");
    autoCompletaCombo(combo, 'r');
    EXPECT_EQ(combo->currentText(), "Braga");
    EXPECT_TRUE(caixa->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), caixa);

    // In sight it takes the focus, as when the operator types in it.
    quadro->show();
    combo->setEditText("be");
    autoCompletaCombo(combo, 'e');
    EXPECT_EQ(combo->currentText(), "Beja");
    EXPECT_TRUE(combo->hasFocus());
}

// The wired type-ahead completes what the operator types into the combo;
// the program filling its list or setting its text (with a key of another
// combo still kept) completes nothing and leaves the focus where the
// operator types.
TEST(LigaAutoCompletaCombo, CompletesOnlyWhatIsTypedIntoIt)
{
    QWidget janela;
    auto* caixa = new QLineEdit(&janela);
    auto* combo = new QComboBox(&janela);
    combo->move(0, 40);
    combo->setEditable(true);
    combo->setCompleter(nullptr);
    std::int32_t ultimaTecla = 0;
    ligaAutoCompletaCombo(combo, ultimaTecla);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    caixa->setFocus();
    ultimaTecla = 'a'; // typed into another combo

    combo->addItems({"Albufeira", "Alcoutim", "Faro"});
    combo->setEditText(QString());
    combo->setEditText("al");
    EXPECT_EQ(combo->currentText(), "al");
    EXPECT_TRUE(caixa->hasFocus());
    combo->setEditText("Fa");
    combo->addItem("Lagos");
    EXPECT_EQ(combo->currentText(), "Fa");
    EXPECT_TRUE(caixa->hasFocus());
    QTest::keyClicks(caixa, "Meio");
    EXPECT_EQ(caixa->text(), "Meio");

    combo->setFocus();
    combo->clearEditText();
    QTest::keyClicks(combo, "alc");
    EXPECT_EQ(combo->currentText(), "Alcoutim");
    EXPECT_EQ(combo->lineEdit()->selectedText(), "outim");
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(combo->currentText(), "Alc");
}

// ---------------------------------------------------------------- cut texts

namespace {

// The tooltip shown for a pointer resting at `p` of `alvo`.
QString dicaEm(QWidget* alvo, const QPoint& p)
{
    QHelpEvent e(QEvent::ToolTip, p, alvo->mapToGlobal(p));
    QApplication::sendEvent(alvo, &e);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

TEST(TextoCortado, ACutCellIsReadWholeInItsTooltip)
{
    QWidget janela;
    auto* l = new QTreeWidget(&janela);
    l->setGeometry(0, 0, 300, 200);
    l->setRootIsDecorated(false);
    l->setColumnCount(3);
    l->setHeaderLabels({"Nome", "Tipo", "Dist"});
    l->header()->setStretchLastSection(false);
    l->setColumnWidth(0, 40);
    l->setColumnWidth(1, 150);
    l->setColumnWidth(2, 200); // partly beyond the list's right edge
    auto* linha = new QTreeWidgetItem(QStringList{"Castelo Branco", "pista", "012.3km à direita do fim"});
    // A row whose cells carry its summary as their tooltip (the route list).
    auto* dica = new QTreeWidgetItem(QStringList{"Castelo Branco", "pista", "x"});
    for (int c = 0; c < 3; ++c) dica->setToolTip(c, "dica da linha");
    l->addTopLevelItems({linha, dica});
    dicasTextoCortado(l);
    dicasTextoCortado(l); // again: one filter, not two
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));

    const QModelIndex nome = l->model()->index(0, 0), tipo = l->model()->index(0, 1), dist = l->model()->index(0, 2);
    EXPECT_EQ(textoCortado(l, nome), "Castelo Branco");
    EXPECT_EQ(textoCortado(l, tipo), QString()) << "shown whole";
    EXPECT_EQ(textoCortado(l, dist), "012.3km à direita do fim");
    EXPECT_EQ(textoCortado(l, QModelIndex()), QString());

    EXPECT_EQ(dicaEm(l->viewport(), l->visualRect(nome).center()), "Castelo Branco");
    EXPECT_EQ(dicaEm(l->viewport(), l->visualRect(dist).topLeft() + QPoint(5, 5)), "012.3km à direita do fim");
    // A cell shown whole keeps a tooltip of its own; a cut one shows its own
    // whole text instead.
    const QModelIndex nomeDica = l->model()->index(1, 0), tipoDica = l->model()->index(1, 1);
    EXPECT_EQ(dicaEm(l->viewport(), l->visualRect(tipoDica).center()), "dica da linha");
    EXPECT_EQ(dicaEm(l->viewport(), l->visualRect(nomeDica).center()), "Castelo Branco");
    QToolTip::hideText();

    // The widths stay as set; the operator widens a column by dragging.
    EXPECT_EQ(l->columnWidth(0), 40);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(l->header()->sectionResizeMode(c), QHeaderView::Interactive) << c;
    l->setColumnWidth(0, 200);
    EXPECT_EQ(textoCortado(l, nome), QString());
}

TEST(TextoCortado, ACutLabelIsReadWholeInItsTooltip)
{
    QWidget janela;
    auto* cortado = new QLabel("221º 12.35km", &janela);
    cortado->setGeometry(0, 0, 30, 16);
    auto* inteiro = new QLabel("221º", &janela);
    inteiro->setGeometry(0, 20, 200, 16);
    auto* duasLinhas = new QLabel("Conc: Vila Nova de Famalicão", &janela);
    duasLinhas->setWordWrap(true);
    duasLinhas->setGeometry(0, 40, 110, 200);
    auto* umaLinha = new QLabel("Conc: Vila Nova de Famalicão", &janela);
    umaLinha->setWordWrap(true);
    umaLinha->setGeometry(0, 250, 60, 16);
    for (QLabel* r : {cortado, inteiro, duasLinhas, umaLinha}) dicasTextoCortado(r);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));

    EXPECT_EQ(textoCortado(cortado), "221º 12.35km");
    EXPECT_EQ(textoCortado(inteiro), QString());
    EXPECT_EQ(textoCortado(duasLinhas), QString()) << "its lines fit";
    EXPECT_EQ(textoCortado(umaLinha), "Conc: Vila Nova de Famalicão");
    EXPECT_EQ(dicaEm(cortado, QPoint(5, 5)), "221º 12.35km");
    // A text set later is read as it is then.
    cortado->setText("5º 1km");
    cortado->resize(200, 16);
    EXPECT_EQ(textoCortado(cortado), QString());
    cortado->setText("350º 123.45km e mais");
    cortado->resize(30, 16);
    EXPECT_EQ(dicaEm(cortado, QPoint(5, 5)), "350º 123.45km e mais");
    QToolTip::hideText();
}

// ---------------------------------------------------------------- lixo.txt

TEST(TextoLista, BytesOfBothLayouts)
{
    struct Caso {
        const char* nome;
        QStringList colunas;
        QList<QStringList> linhas;
        bool transposto;
        QByteArray bytes;
    };
    const Caso casos[] = {
        {"normal", {"A", "B"}, {{"x", "1"}, {"y", "2"}}, false, "A;B;\r\nx;1;\r\ny;2;\r\n"},
        {"transposed", {"A", "B"}, {{"x", "1"}, {"y", "2"}}, true, "x;y;\r\nx;y;\r\n1;2;\r\n"},
        {"empty list", {"A", "B"}, {}, false, "A;B;\r\n"},
        {"empty list transposed", {"A", "B"}, {}, true, "\r\n\r\n\r\n"},
        {"missing sub-item", {"A", "B", "C"}, {{"x"}}, false, "A;B;C;\r\nx;;;\r\n"},
        {"8-bit text, no quoting",
         {"Área", "Rumo º"},
         {{"Évora;€", "中"}},
         false,
         QByteArray("\xC1rea;Rumo \xBA;\r\n\xC9vora;\x80;?;\r\n")},
    };
    for (const Caso& c : casos) {
        auto l = lista(c.colunas, c.linhas);
        EXPECT_EQ(textoLista(l.get(), c.transposto), c.bytes) << c.nome;
    }
}

TEST(ExportaListaTexto, WritesLixoTxtInTheProgramFolderAndReplacesIt)
{
    QTemporaryDir dir;
    VariavelAmbiente home("VORN_HOME", QFile::encodeName(dir.path()));
    const QString ficheiro = dir.filePath("lixo.txt");
    {
        QFile f(ficheiro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteudo antigo muito mais comprido\r\n");
    }
    platform::ScopedRecordingMessages msgs;
    auto l = lista({"PV", "Rumo"}, {{"P1", "12.5"}, {"P2", "300"}});
    exportaListaTexto(l.get(), true);
    EXPECT_EQ(le(ficheiro), QByteArray("P1;P2;\r\nP1;P2;\r\n12.5;300;\r\n"));
    EXPECT_TRUE(msgs->entries.empty());
}

TEST(ExportaListaTexto, AFolderThatCannotBeWrittenGivesAMessageAndKeepsWhatWasThere)
{
    QTemporaryDir dir;
    const QString ficheiroRegular = dir.filePath("ficheiro");
    {
        QFile f(ficheiroRegular);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // "lixo.txt" taken by a folder: the export cannot replace it.
    ASSERT_TRUE(QDir(dir.path()).mkpath("ocupado/lixo.txt/dentro"));

    struct Caso {
        const char* nome;
        QString home;
        QString inicio;
    };
    const Caso casos[] = {
        {"program folder under a regular file", ficheiroRegular + "/sub", "76 - "},
        {"lixo.txt is a folder", dir.filePath("ocupado"), "75 - "},
    };
    for (const Caso& c : casos) {
        VariavelAmbiente home("VORN_HOME", QFile::encodeName(c.home));
        platform::ScopedRecordingMessages msgs;
        auto l = lista({"A"}, {{"x"}});
        exportaListaTexto(l.get(), false);
        ASSERT_EQ(msgs->entries.size(), 1u) << c.nome;
        EXPECT_TRUE(msgs->entries[0].text.startsWith(c.inicio))
            << c.nome << ": " << msgs->entries[0].text.toStdString();
        EXPECT_EQ(l->topLevelItemCount(), 1) << c.nome;
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("ocupado/lixo.txt/dentro")).isDir());
    EXPECT_EQ(le(ficheiroRegular), "x");
}

// ---------------------------------------------------------------- Excel

namespace {

// One member of a zip file, through unzip.
QByteArray membroZip(const QString& zip, const QString& membro)
{
    QProcess p;
    p.start("unzip", {"-p", zip, membro});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

} // namespace

TEST(ExportaListaExcel, WritesAWorkbookAndOpensIt)
{
    platform::ScopedRecordingMessages msgs;
    platform::ScopedRecordingShell shell;
    auto l = lista({"PV", "Rumo", "Distância"}, {{"Évora 1", "12.5", "3"}, {"P2", "", "4"}});
    exportaListaExcel(l.get());
    ASSERT_TRUE(msgs->entries.empty()) << msgs->texts().join("\n").toStdString();
    ASSERT_EQ(shell->opened.size(), 1);
    const QString livro = shell->opened[0];
    EXPECT_TRUE(livro.endsWith(".xlsx"));
    ASSERT_TRUE(QFileInfo::exists(livro));
    // In a folder of the operator's own that no one else can enter or plant
    // a name in, readable by the operator only.
    const QFileInfo pasta(QFileInfo(livro).absolutePath());
    EXPECT_NE(pasta.absoluteFilePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(pasta.permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                                | QFile::WriteUser | QFile::ExeUser);
    EXPECT_EQ(QFileInfo(livro).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    const QString folha = QString::fromUtf8(membroZip(livro, "xl/worksheets/sheet1.xml"));
    const QString textos = QString::fromUtf8(membroZip(livro, "xl/sharedStrings.xml"));
    const QString livroXml = QString::fromUtf8(membroZip(livro, "xl/workbook.xml"));
    QDir(pasta.absoluteFilePath()).removeRecursively();
    ASSERT_FALSE(folha.isEmpty()) << "unzip could not read the workbook";

    // Header in row 1, the items below it; names as text, the numbers as
    // numbers; nothing below row 3 and the empty value left out.
    for (const char* celula : {"A1", "B1", "C1", "A2", "A3"})
        EXPECT_TRUE(folha.contains(QStringLiteral("r=\"%1\" t=\"s\"").arg(celula))) << celula;
    for (const auto& [celula, numero] : {std::pair{"B2", "12.5"}, {"C2", "3"}, {"C3", "4"}})
        EXPECT_TRUE(folha.contains(QStringLiteral("r=\"%1\"><v>%2</v>").arg(celula, numero))) << celula;
    EXPECT_FALSE(folha.contains("r=\"B3\""));
    EXPECT_FALSE(folha.contains("<row r=\"4\""));
    for (const char* texto : {"PV", "Rumo", "Distância", "Évora 1", "P2"})
        EXPECT_TRUE(textos.contains(QStringLiteral("<t>%1</t>").arg(QString::fromUtf8(texto)))) << texto;
    EXPECT_TRUE(livroXml.contains("name=\"Folha1\""));
}

// Run by the test below in a process of its own (the variable says so):
// exports a list, and the program ends as usual.
TEST(ExportaListaExcel, FilhoExportaEAcaba)
{
    if (qEnvironmentVariableIsEmpty("VORN_TESTE_LIVRO_FILHO"))
        GTEST_SKIP() << "run by TheWorkbooksFolderGoesWhenTheProgramEnds";
    platform::ScopedRecordingShell shell;
    auto l = lista({"PV"}, {{"Évora"}});
    exportaListaExcel(l.get());
    ASSERT_EQ(shell->opened.size(), 1);
    ASSERT_TRUE(QFileInfo::exists(shell->opened[0])); // there while the program runs
    std::printf("livro: %s\n", QFile::encodeName(shell->opened[0]).constData());
}

// The spreadsheet has had the workbook by the time the program ends: its
// private folder under the temporary folder goes then.
TEST(ExportaListaExcel, TheWorkbooksFolderGoesWhenTheProgramEnds)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", temp.path());
    env.insert("VORN_TESTE_LIVRO_FILHO", "1");
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ExportaListaExcel.FilhoExportaEAcaba"});
    ASSERT_TRUE(filho.waitForFinished(60000));
    const QString saida = QString::fromUtf8(filho.readAll());
    ASSERT_EQ(filho.exitCode(), 0) << saida.toStdString();
    // In the temporary folder of the child's test process, inside the one given.
    EXPECT_TRUE(saida.contains(
        QRegularExpression("livro: " + QRegularExpression::escape(temp.path()) + "/vorn-teste-[^/]+/vorn-lista-")))
        << saida.toStdString();
    EXPECT_EQ(QDir(temp.path())
                  .entryList({"vorn-*"}, QDir::AllEntries | QDir::Hidden | QDir::System)
                  .join(", ")
                  .toStdString(),
              "");
}

// Each failure: one plain "number - description" box, the list untouched.
TEST(ExportaListaExcel, FailuresGiveOnePlainMessage)
{
    struct Caso {
        const char* nome;
        int colunas;
        bool abre;            // the desktop takes the workbook
        const char* mensagem; // part of the message, after the number
        bool livroEntregue;   // a workbook was handed to the desktop
    };
    const Caso casos[] = {
        {"a list wider than a sheet", 16385, true, " - A lista tem mais colunas", false},
        {"no program for the workbook", 2, false, "429 - Não há programa para abrir o livro", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        platform::ScopedRecordingMessages msgs;
        platform::ScopedRecordingShell shell;
        shell->succeed = c.abre;
        auto l = std::make_unique<QTreeWidget>();
        l->setColumnCount(c.colunas);
        l->addTopLevelItem(new QTreeWidgetItem(QStringList{"x"}));
        exportaListaExcel(l.get());
        ASSERT_EQ(msgs->entries.size(), 1u);
        EXPECT_TRUE(msgs->entries[0].text.contains(QString::fromUtf8(c.mensagem)))
            << msgs->entries[0].text.toStdString();
        EXPECT_EQ(msgs->entries[0].kind, platform::MsgKind::Plain);
        EXPECT_EQ(shell->opened.size(), c.livroEntregue ? 1 : 0);
        EXPECT_EQ(l->topLevelItemCount(), 1);
        if (c.livroEntregue) {
            // The workbook stays for the operator, and the message names it.
            EXPECT_TRUE(QFileInfo::exists(shell->opened[0]));
            EXPECT_TRUE(msgs->entries[0].text.endsWith(QDir::toNativeSeparators(shell->opened[0])));
            QDir(QFileInfo(shell->opened[0]).absolutePath()).removeRecursively();
        }
    }
}

// ---------------------------------------------------------------- topmost

TEST(JanelaSempreVisivel, SetsAndReleasesTopmostWithoutMovingOrResizing)
{
    QWidget janela;
    janela.setGeometry(120, 80, 300, 200);
    janela.show();
    const QRect antes = janela.geometry();

    EXPECT_NE(janelaSempreVisivel(&janela, true), 0);
    EXPECT_TRUE(janela.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(janela.isVisible());
    EXPECT_EQ(janela.geometry(), antes);

    EXPECT_NE(janelaSempreVisivel(&janela, true), 0); // already topmost: nothing to redo

    EXPECT_EQ(janelaSempreVisivel(&janela, false), 0);
    EXPECT_FALSE(janela.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(janela.isVisible());
    EXPECT_EQ(janela.geometry(), antes);

    QWidget escondida;
    EXPECT_NE(janelaSempreVisivel(&escondida, true), 0);
    EXPECT_FALSE(escondida.isVisible());
    EXPECT_EQ(janelaSempreVisivel(nullptr, true), 0);
}

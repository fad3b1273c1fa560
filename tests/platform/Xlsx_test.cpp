#include "platform/Xlsx.h"

#include "platform/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn::platform;

namespace {

QByteArray conteudo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A workbook path in `dir` where an older list already stands.
QString comListaAntiga(const QTemporaryDir& dir)
{
    const QString caminho = dir.filePath("lista.xlsx");
    QFile antigo(caminho);
    if (antigo.open(QIODevice::WriteOnly)) antigo.write("lista antiga");
    return caminho;
}

// Everything in the folder, hidden entries and folders included.
QStringList entradas(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Permission bits of a file or folder.
mode_t modo(const QString& caminho)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The cells of the first sheet, "A1" -> "s" (text) or the number written.
std::map<QString, QString> celulas(const QString& livro)
{
    QProcess p;
    p.start("unzip", {"-p", livro, "xl/worksheets/sheet1.xml"});
    std::map<QString, QString> r;
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return r;
    const QString folha = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression celula(
        QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"( t=\"s\")?[^>]*><v>([^<]*)</v></c>"));
    for (auto m = celula.globalMatch(folha); m.hasNext();) {
        const auto c = m.next();
        r[c.captured(1)] = c.captured(2).isEmpty() ? c.captured(3) : QStringLiteral("s");
    }
    return r;
}

} // namespace

TEST(Xlsx, WritesAWorkbookInPlaceOfTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = comListaAntiga(dir);
    ASSERT_EQ(conteudo(caminho), QByteArray("lista antiga"));

    const XlsxErro e = escreveXlsx(caminho, "Folha1", {{"Nome", "Tipo"}, {"Évora", ""}});
    EXPECT_EQ(e.numero, 0) << e.descricao.toStdString();
    EXPECT_TRUE(conteudo(caminho).startsWith("PK"));     // a zip package
    EXPECT_EQ(entradas(dir), QStringList{"lista.xlsx"}); // nothing left beside it
    EXPECT_EQ(modo(caminho), mode_t(0600));              // the operator's only
}

// A value that reads whole as a number in the program's form becomes a
// number cell, so that distances and bearings add up and sort as numbers;
// anything else stays text, a formula-looking one too.
TEST(Xlsx, NumbersBecomeNumberCellsAndTheRestStaysText)
{
    const struct {
        const char* texto;
        std::optional<double> numero;
    } casos[] = {
        {"12.5", 12.5},
        {"3", 3.0},
        {"-7", -7.0},
        {"012.3", 12.3}, // "000.0" mask
        {".5", 0.5},
        {"1E+15", 1e15},
        {"2.5E-07", 2.5e-7},
        {"0", 0.0},
        {"123456789012345", 123456789012345.0},
        {"1000000000000000000000", 1e21},
        {"1234567890123456", {}}, // more digits than number text carries: a code
        {"0.1234567890123456", {}},
        {"=1+1", {}},
        {"=SUM(A1:A3)", {}},
        {"+5", 5.0},
        {"12,5", {}},
        {"1,234", {}},
        {" 7", {}},
        {"7 ", {}},
        {"\t7", {}},
        {"&H10", {}},
        {"1E400", {}},
        {"NaN", {}},
        {"Inf", {}},
        {"45º", {}},
        {"PV1", {}},
        {"1.2.3", {}},
        {"-", {}},
        {".", {}},
        {"", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(numeroDaCelula(QString::fromUtf8(c.texto)), c.numero) << c.texto;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath("lista.xlsx");
    const XlsxErro e = escreveXlsx(
        caminho, "Folha1", {{"PV", "Distância", "Rumo"}, {"Évora", "012.5", "045.0"}, {"=1+1", "1E+15", "12,5"}});
    ASSERT_EQ(e.numero, 0) << e.descricao.toStdString();
    const std::map<QString, QString> esperado{
        {"A1", "s"},    {"B1", "s"},  {"C1", "s"}, {"A2", "s"},
        {"B2", "12.5"}, {"C2", "45"}, {"A3", "s"}, {"B3", "1000000000000000"},
        {"C3", "s"},
    };
    const auto lidas = celulas(caminho);
    ASSERT_FALSE(lidas.empty()) << "unzip could not read the workbook";
    EXPECT_EQ(lidas, esperado);
}

// The workbook is never written through a name that another local user
// could plant a link at beforehand (the old "<name>.gravar-<pid>").
TEST(Xlsx, ALinkPlantedBesideTheTargetIsNeverFollowed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath("lista.xlsx");
    const QString vitima = dir.filePath("vitima.txt");
    {
        QFile v(vitima);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("do operador");
    }
    const QString plantado = caminho + QStringLiteral(".gravar-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile::link(vitima, plantado));

    const XlsxErro e = escreveXlsx(caminho, "Folha1", {{"PV"}, {"12.5"}});
    ASSERT_EQ(e.numero, 0) << e.descricao.toStdString();
    EXPECT_EQ(conteudo(vitima), QByteArray("do operador"));
    EXPECT_FALSE(QFileInfo(caminho).isSymLink());
    EXPECT_TRUE(conteudo(caminho).startsWith("PK"));
    EXPECT_EQ(modo(caminho), mode_t(0600));
    EXPECT_EQ(entradas(dir), (QStringList{"lista.xlsx", "lista.xlsx" + plantado.mid(caminho.size()), "vitima.txt"}));
}

// A failure gives a number and a description and leaves a workbook that was
// already there as it was.
TEST(Xlsx, FailureLeavesTheOldFileAsItWas)
{
    struct Caso {
        const char* nome;
        QString folha;
        std::vector<QStringList> linhas;
    };
    const Caso casos[] = {
        {"sheet name the format refuses", "Folha[1]", {{"a"}}},
        {"sheet name too long", QString(40, u'x'), {{"a"}}},
        {"too many columns", "Folha1", {QStringList(16385, "a")}},
        // Control characters the writer would put in the file as they stand.
        {"sheet name with a control character", QStringLiteral("Fo1haU\x14"), {{"a"}}},
        {"sheet name with a NUL", QStringLiteral("Folha") + QChar(u'\0') + QStringLiteral("1"), {{"a"}}},
        // No characters of XML.
        {"sheet name with U+FFFF", QStringLiteral("Folha") + QChar(u'\uFFFF'), {{"a"}}},
        {"sheet name with a lone surrogate", QStringLiteral("Folha") + QChar(u'\xD800'), {{"a"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString caminho = comListaAntiga(dir);
        ASSERT_EQ(conteudo(caminho), QByteArray("lista antiga"));

        const XlsxErro e = escreveXlsx(caminho, c.folha, c.linhas);
        EXPECT_NE(e.numero, 0);
        EXPECT_FALSE(e.descricao.isEmpty());
        EXPECT_EQ(conteudo(caminho), QByteArray("lista antiga"));
        EXPECT_EQ(entradas(dir), QStringList{"lista.xlsx"});
    }
}

// A value read from a database may hold a NUL: the rest of the value stays
// in its cell, the NUL written as the format escapes control characters.
TEST(Xlsx, ANulInsideAValueDoesNotCutItsCell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath("lista.xlsx");
    const QString comNul = QStringLiteral("Évora") + QChar(u'\0') + QStringLiteral("Norte");
    const XlsxErro e = escreveXlsx(caminho, "Folha1", {{comNul, QString(QChar(u'\0'))}});
    ASSERT_EQ(e.numero, 0) << e.descricao.toStdString();
    QProcess p;
    p.start("unzip", {"-p", caminho, "xl/sharedStrings.xml"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString textos = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(textos.contains("<t>Évora_x0000_Norte</t>")) << textos.toStdString();
    EXPECT_TRUE(textos.contains("<t>_x0000_</t>")) << textos.toStdString();
}

// A text that holds the format's own escape "_xHHHH" reads back as it
// stands, also before a control character that the writer escapes.
TEST(Xlsx, ATextLikeTheFormatsEscapeReadsBackAsItStands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath("lista.xlsx");
    const QString antesDeControlo = QStringLiteral("_x00A1") + QChar(u'\x11');
    const XlsxErro e = escreveXlsx(caminho, "Folha1", {{"_x0041_", antesDeControlo, "a_x_b", "_X00e9_"}});
    ASSERT_EQ(e.numero, 0) << e.descricao.toStdString();
    QProcess p;
    p.start("unzip", {"-p", caminho, "xl/sharedStrings.xml"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString textos = QString::fromUtf8(p.readAllStandardOutput());
    // As a spreadsheet reads them: "_x005F_" is "_".
    EXPECT_TRUE(textos.contains("<t>_x005F_x0041_</t>")) << textos.toStdString();
    EXPECT_TRUE(textos.contains("<t>_x005F_x00A1_x0011_</t>")) << textos.toStdString();
    EXPECT_TRUE(textos.contains("<t>a_x_b</t>")) << textos.toStdString();
    EXPECT_TRUE(textos.contains("<t>_x005F_X00e9_</t>")) << textos.toStdString();
}

// U+FFFE and U+FFFF, which XML has no place for, go in the format's escape:
// the workbook stays well-formed and reads back as written.
TEST(Xlsx, CodeUnitsThatAreNoXmlCharactersGoInTheFormatsEscape)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath("lista.xlsx");
    const XlsxErro e = escreveXlsx(
        caminho, "Folha1", {{QStringLiteral("P") + QChar(u'\uFFFF') + QStringLiteral("x"), QString(QChar(u'\uFFFE'))}});
    ASSERT_EQ(e.numero, 0) << e.descricao.toStdString();
    QProcess p;
    p.start("unzip", {"-p", caminho, "xl/sharedStrings.xml"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray xml = p.readAllStandardOutput();
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd()) leitor.readNext();
    EXPECT_FALSE(leitor.hasError()) << leitor.errorString().toStdString();
    const QString textos = QString::fromUtf8(xml);
    EXPECT_TRUE(textos.contains("<t>P_xFFFF_x</t>")) << textos.toStdString();
    EXPECT_TRUE(textos.contains("<t>_xFFFE_</t>")) << textos.toStdString();
}

// A text whose escapes make it longer than a cell holds is cut, escapes
// whole, to the 32767 characters of a cell; the export goes on (the writer
// refused the whole workbook).
TEST(Xlsx, ATextLongerThanACellWithItsEscapesIsCutWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath("lista.xlsx");
    const XlsxErro e =
        escreveXlsx(caminho, "Folha1", {{QString(5000, QChar(u'\0')), QStringLiteral("_x0041").repeated(6000)}});
    ASSERT_EQ(e.numero, 0) << e.descricao.toStdString();
    QProcess p;
    p.start("unzip", {"-p", caminho, "xl/sharedStrings.xml"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString textos = QString::fromUtf8(p.readAllStandardOutput());
    const QString nulos = QStringLiteral("_x0000_").repeated(32767 / 7);
    const QString escapes = QStringLiteral("_x005F_x0041").repeated(2730) + QStringLiteral("_x005F_");
    ASSERT_EQ(escapes.size(), 32767);
    EXPECT_TRUE(textos.contains("<t>" + nulos + "</t>")) << textos.size();
    EXPECT_TRUE(textos.contains("<t>" + escapes + "</t>")) << textos.size();
}

// A text cut to fit a cell is told once the workbook is written: one notice
// for the whole export, naming the first cell cut; nothing for a text that
// fits nor for a workbook that was not written.
TEST(Xlsx, CutTextsAreToldOncePerExport)
{
    const QString cabe(32767, u'a'), passa(32768, u'a'), nulos(5000, QChar(u'\0'));
    struct Caso {
        const char* folha;
        std::vector<QStringList> linhas;
        QStringList avisos;
    };
    const Caso casos[] = {
        {"Folha1", {{"Nome", "Notas"}, {"Évora", cabe}}, {}},
        {"Folha1",
         {{"Nome", "Notas"}, {"Évora", passa}},
         {"O texto da célula B2 passa os 32767 caracteres que uma célula do livro admite: foi cortado."}},
        {"Folha1",
         {{"Nome", "Notas"}, {"Évora", cabe, passa}, {nulos, passa}},
         {"Os textos de 3 células passam os 32767 caracteres que uma célula do livro admite: foram cortados (o "
          "primeiro na célula C2)."}},
        {"Folha\x01", {{passa}}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(&c - casos);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ScopedRecordingMessages mensagens;
        const XlsxErro e = escreveXlsx(dir.filePath("lista.xlsx"), QString::fromUtf8(c.folha), c.linhas);
        EXPECT_EQ(e.numero != 0, QByteArray(c.folha) != "Folha1") << e.descricao.toStdString();
        EXPECT_EQ(mensagens->texts(), c.avisos);
    }
}

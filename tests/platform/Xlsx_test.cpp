#include "platform/Xlsx.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    if (antigo.open(QIODevice::WriteOnly))
        antigo.write("lista antiga");
    return caminho;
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
    EXPECT_TRUE(conteudo(caminho).startsWith("PK")); // a zip package
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"lista.xlsx"}); // nothing left beside it
}

// A failure gives a number and a description and leaves a workbook that was
// already there as it was.
TEST(Xlsx, FailureLeavesTheOldFileAsItWas)
{
    struct Caso { const char* nome; QString folha; std::vector<QStringList> linhas; };
    const Caso casos[] = {
        {"sheet name the format refuses", "Folha[1]", {{"a"}}},
        {"sheet name too long", QString(40, u'x'), {{"a"}}},
        {"too many columns", "Folha1", {QStringList(16385, "a")}},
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
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"lista.xlsx"});
    }
}

#include "platform/SubstituiFicheiro.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using vorn::platform::substituiFicheiro;

namespace {

QByteArray le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escreve(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

mode_t modo(const QString& caminho)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_mode : 0;
}

QStringList ficheiros(const QString& pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

} // namespace

// The new content replaces the file whole (a shorter one leaves nothing of
// the longer), with the old file's permissions; a new file gets the user's
// usual ones; a link stays a link to the file replaced; nothing is left
// beside.
TEST(SubstituiFicheiro, SubstituiInteiroComAsPermissoesDoAnterior)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString mapa = pasta.filePath("temp.kml");

    ASSERT_EQ(substituiFicheiro(mapa, "primeiro conteúdo, mais longo"), QFileDevice::NoError);
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    EXPECT_EQ(modo(mapa) & 07777, 0666 & ~mascara);

    ::chmod(QFile::encodeName(mapa).constData(), 0640);
    ASSERT_EQ(substituiFicheiro(mapa, "curto"), QFileDevice::NoError);
    EXPECT_EQ(le(mapa), QByteArray("curto"));
    EXPECT_EQ(modo(mapa) & 07777, mode_t(0640));

    const QString ligacao = pasta.filePath("ligacao.kml");
    ASSERT_TRUE(QFile::link(mapa, ligacao));
    ASSERT_EQ(substituiFicheiro(ligacao, "pela ligação"), QFileDevice::NoError);
    EXPECT_TRUE(S_ISLNK(modo(ligacao)));
    EXPECT_EQ(le(mapa), QByteArray("pela ligação"));
    EXPECT_EQ(ficheiros(pasta.path()), (QStringList{"ligacao.kml", "temp.kml"}));
}

// A file that cannot be made or put in place leaves the old one as it was
// and nothing beside it, and says why.
TEST(SubstituiFicheiro, FalhaDeixaOAnteriorIntacto)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    escreve(pasta.filePath("ficheiro"), "não é uma pasta");
    // Below a regular file nothing can be made, even by root.
    EXPECT_EQ(substituiFicheiro(pasta.filePath("ficheiro/temp.kml"), "x", true), QFileDevice::OpenError);

    // A folder where the file should be cannot be replaced by it.
    ASSERT_TRUE(QDir(pasta.path()).mkdir("temp.kml"));
    EXPECT_EQ(substituiFicheiro(pasta.filePath("temp.kml"), "x"), QFileDevice::RenameError);
    EXPECT_TRUE(QFileInfo(pasta.filePath("temp.kml")).isDir());
    EXPECT_EQ(ficheiros(pasta.path()), QStringList{"ficheiro"});
    EXPECT_EQ(le(pasta.filePath("ficheiro")), QByteArray("não é uma pasta"));
}

// In a folder where the user may not make a file, the file itself is
// rewritten when asked to; otherwise it stays as it was.
TEST(SubstituiFicheiro, PastaSemEscritaReescreveNoLugarQuandoPedido)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root may make files in any folder";
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString mapa = pasta.filePath("temp.kml");
    escreve(mapa, "anterior");
    ::chmod(QFile::encodeName(pasta.path()).constData(), 0500);
    EXPECT_EQ(substituiFicheiro(mapa, "novo"), QFileDevice::OpenError);
    EXPECT_EQ(le(mapa), QByteArray("anterior"));
    EXPECT_EQ(substituiFicheiro(mapa, "novo", true), QFileDevice::NoError);
    EXPECT_EQ(le(mapa), QByteArray("novo"));
    ::chmod(QFile::encodeName(pasta.path()).constData(), 0700);
}

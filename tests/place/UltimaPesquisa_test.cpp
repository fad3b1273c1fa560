/*
 * Tests that save the last search into a folder and read it back. gravaUltimaPesquisa writes four
 * lines, and lerUltimaPesquisa returns the district and municipality from the third and fourth
 * lines, plus whether the file was there. The helpers escreve and le write or read the file's raw
 * bytes, so a test can plant odd contents or check the exact bytes on disk.
 */
#include "place/UltimaPesquisa.h"
#include "support/Sincronizacoes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>

using namespace vorn::place;

namespace {

void escreve(const QString& pasta, const QByteArray& bytes)
{
    QFile f(QDir(pasta).filePath(FICHEIRO_ULTIMA_PESQUISA));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An unopenable file reads as empty, the same as an empty file.
QByteArray le(const QString& pasta)
{
    QFile f(QDir(pasta).filePath(FICHEIRO_ULTIMA_PESQUISA));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(UltimaPesquisa, GravaQuatroLinhasELeAsDuasUltimas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(gravaUltimaPesquisa(dir.path(), "  Évora, \"centro\"", "", "CDOS Évora", "07"));
    // The file holds the third and fourth arguments first, then the first and second, each ending
    // in CR LF and encoded as UTF-8. Blanks and quotes are kept as given, and an empty
    // municipality still leaves an empty fourth line.
    EXPECT_EQ(le(dir.path()), QByteArray("CDOS \xC3\x89vora\r\n07\r\n  \xC3\x89vora, \"centro\"\r\n\r\n"));
    const UltimaPesquisa r = lerUltimaPesquisa(dir.path());
    EXPECT_TRUE(r.existe);
    EXPECT_EQ(r.distrito, QStringLiteral("  Évora, \"centro\""));
    EXPECT_EQ(r.concelho, QString());

    // The same search again leaves the file as it is; another replaces it whole.
    const auto inode = [&] {
        // A stat failure gives inode 0. An unchanged inode means the file was left alone; a new
        // one means a new file took its name.
        struct stat st {};
        return ::stat(QFile::encodeName(dir.filePath(FICHEIRO_ULTIMA_PESQUISA)).constData(), &st) == 0 ? st.st_ino
                                                                                                       : ino_t(0);
    };
    const ino_t antes = inode();
    ASSERT_TRUE(gravaUltimaPesquisa(dir.path(), "  Évora, \"centro\"", "", "CDOS Évora", "07"));
    EXPECT_EQ(inode(), antes);
    ASSERT_TRUE(gravaUltimaPesquisa(dir.path(), "Faro", "Loulé", "x", "08"));
    EXPECT_NE(inode(), antes);
    EXPECT_EQ(lerUltimaPesquisa(dir.path()).concelho, QStringLiteral("Loulé"));
}

// The operator never waits for the disk: the file is replaced without a
// flush.
TEST(UltimaPesquisa, GravadaSemEsperarPeloDisco)
{
    QTemporaryDir dir;
    escreve(dir.path(), "anterior");
    bool gravada = false;
    const int sincronizacoes =
        vorn::testes::sincronizacoes([&] { gravada = gravaUltimaPesquisa(dir.path(), "Faro", "Loulé", "x", "08"); });
    // A negative count means this system cannot count flushes, so the check is skipped.
    if (sincronizacoes < 0) GTEST_SKIP() << "this system cannot catch the flushes";
    EXPECT_EQ(sincronizacoes, 0);
    EXPECT_TRUE(gravada);
    EXPECT_EQ(le(dir.path()), QByteArray("x\r\n08\r\nFaro\r\nLoul\xC3\xA9\r\n"));
}

TEST(UltimaPesquisa, FicheirosEstranhosLidosSemFalhar)
{
    struct Caso {
        const char* nome;
        QByteArray bytes;
        const char* distrito;
        const char* concelho;
    };
    // Every case exists, even an empty file. Missing lines read as empty and a cut UTF-8 letter is
    // dropped. Bare line feeds split lines, and bytes that are not UTF-8 read as Windows-1252.
    const Caso casos[] = {
        {"another district command", "CDOS Faro\r\n08\r\nBeja\r\nMoura\r\n", "Beja", "Moura"},
        {"two lines only", "CDOS\r\n07\r\n", "", ""},
        {"empty file", "", "", ""},
        {"cut inside line 3", "CDOS\r\n07\r\nBej", "Bej", ""},
        {"cut inside a letter", "CDOS\r\n07\r\nBeja\r\nLoul\xC3", "Beja", "Loul"},
        {"line feeds only", "CDOS\n07\nBeja\nMoura\n", "Beja", "Moura"},
        {"Windows-1252 bytes", "CDOS\r\n07\r\n\xC9vora\r\nMor\xE1\r\n", "Évora", "Morá"},
        {"binary rubbish", QByteArray("\x00\xFF\xFE\r\n\x01", 6), "", ""},
    };
    for (const Caso& c : casos) {
        QTemporaryDir dir;
        escreve(dir.path(), c.bytes);
        const UltimaPesquisa r = lerUltimaPesquisa(dir.path());
        EXPECT_TRUE(r.existe) << c.nome;
        EXPECT_EQ(r.distrito, QString::fromUtf8(c.distrito)) << c.nome;
        EXPECT_EQ(r.concelho, QString::fromUtf8(c.concelho)) << c.nome;
    }
}

TEST(UltimaPesquisa, SemFicheiroNadaERestaurado)
{
    QTemporaryDir dir;
    EXPECT_FALSE(lerUltimaPesquisa(dir.path()).existe);
}

TEST(UltimaPesquisa, PastaQueNaoSePodeEscreverGuardaAPesquisaAnterior)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder whose path leaves room for the file's own name but for no
    // longer one: the earlier search can be read there, but no new file can
    // be made beside it, even by root (modes do not stop root).
    QString pasta = dir.path();
    // The file's full path comes to PATH_MAX - 3 characters. With PATH_MAX 4096 it is 4093, plus
    // the terminating NUL, so only a name at most two characters longer would still fit.
    const int comprimento = PATH_MAX - 1 - int(FICHEIRO_ULTIMA_PESQUISA.size()) - 1 - 2;
    while (pasta.size() < comprimento) {
        // The 1 leaves room for the slash. Pieces stay at 200 characters at most, so one long run
        // never makes a single folder name too long.
        const int falta = comprimento - int(pasta.size()) - 1;
        pasta += u'/' + QString(std::min(falta, 200), u'p');
    }
    ASSERT_EQ(pasta.size(), comprimento);
    ASSERT_TRUE(QDir().mkpath(pasta));
    escreve(pasta, "CDOS\r\n07\r\nBeja\r\nMoura\r\n");
    ASSERT_EQ(lerUltimaPesquisa(pasta).distrito, QStringLiteral("Beja"));

    // The save fails, and the earlier search is still read whole.
    EXPECT_FALSE(gravaUltimaPesquisa(pasta, "Faro", "Loulé", "x", "08"));
    const UltimaPesquisa r = lerUltimaPesquisa(pasta);
    EXPECT_EQ(r.distrito, QStringLiteral("Beja"));
    EXPECT_EQ(r.concelho, QStringLiteral("Moura"));
}

// The throwaway PostgreSQL server of the tests (tests/support/servidor-pg),
// started again with the same state file, as a set-up run over and over
// (ctest --repeat) does.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct Corrida {
    int codigo = -1;
    QString erro;
};

Corrida servidorPg(const QString& accao, const QString& estado)
{
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(VORN_SOURCE_DIR "/tests/support/servidor-pg"), accao, estado});
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

QString valor(const QString& estado, const QString& chave)
{
    QFile f(estado);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(chave.toUtf8() + '=')) return QString::fromUtf8(l.mid(chave.size() + 1));
    return QString();
}

// The server's process, from the pid file in its data folder.
qint64 processo(const QString& pasta)
{
    QFile f(pasta + QStringLiteral("/dados/postmaster.pid"));
    return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed().toLongLong() : 0;
}

// Whether the process runs (a zombie that nobody reaped has ended).
bool vivo(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = f.readAll();
    const qsizetype fecho = s.lastIndexOf(')');
    return fecho >= 0 && fecho + 2 < s.size() && s[fecho + 2] != 'Z';
}

// Whether it ended, given a minute to.
bool acabou(qint64 pid)
{
    for (const QDeadlineTimer limite(60000); vivo(pid) && !limite.hasExpired();) QThread::msleep(50);
    return !vivo(pid);
}

TEST(ServidorPgDeTeste, EveryServerStartedIsStoppedAndItsFolderRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString estado = dir.filePath(QStringLiteral("estado"));
    const Corrida primeira = servidorPg(QStringLiteral("inicia"), estado);
    if (primeira.codigo != 0 && primeira.erro.contains(QStringLiteral("não está instalado")))
        GTEST_SKIP() << primeira.erro.toStdString();
    ASSERT_EQ(primeira.codigo, 0) << primeira.erro.toStdString();
    const QString pasta1 = valor(estado, QStringLiteral("pasta"));
    const qint64 pid1 = processo(pasta1);
    ASSERT_TRUE(vivo(pid1)) << pasta1.toStdString();

    // Started again on the same state file: the first server goes.
    const Corrida segunda = servidorPg(QStringLiteral("inicia"), estado);
    ASSERT_EQ(segunda.codigo, 0) << segunda.erro.toStdString();
    const QString pasta2 = valor(estado, QStringLiteral("pasta"));
    const qint64 pid2 = processo(pasta2);
    EXPECT_NE(pasta2, pasta1);
    EXPECT_TRUE(acabou(pid1));
    EXPECT_FALSE(QDir(pasta1).exists());
    EXPECT_TRUE(vivo(pid2));

    const Corrida fim = servidorPg(QStringLiteral("para"), estado);
    EXPECT_EQ(fim.codigo, 0) << fim.erro.toStdString();
    EXPECT_TRUE(acabou(pid2));
    EXPECT_FALSE(QDir(pasta2).exists());
    EXPECT_FALSE(QFile::exists(estado));
    // Stopping what is already stopped is no failure.
    EXPECT_EQ(servidorPg(QStringLiteral("para"), estado).codigo, 0);
}

} // namespace

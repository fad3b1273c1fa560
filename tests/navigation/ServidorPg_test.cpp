// The throwaway PostgreSQL server of the tests (tests/support/servidor-pg),
// started again with the same state file, as a set-up run over and over
// (ctest --repeat) does, and left by a process that was killed.
#include "support/ServidorPg.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

struct Corrida {
    int codigo = -1;
    QString erro;
};

Corrida servidorPg(const QString& accao, const QString& estado)
{
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(VORN_SOURCE_DIR "/tests/support/servidor-pg"), accao, estado});
    p.waitForFinished(600000);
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

// Whether it ended, given two minutes to.
bool acabou(qint64 pid)
{
    for (const QDeadlineTimer limite(120000); vivo(pid) && !limite.hasExpired();) QThread::msleep(50);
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

// A process that starts a server and goes on running, as ctest does with
// the fixture's: the server's owner.
class Dono {
public:
    explicit Dono(const QString& estado)
    {
        p_.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("bash \"$0\" inicia \"$1\" && exec sleep 600"),
                  QStringLiteral(VORN_SOURCE_DIR "/tests/support/servidor-pg"), estado});
        // A bound on a hang only.
        for (const QDeadlineTimer limite(600000); !QFile::exists(estado) && !limite.hasExpired();) {
            if (p_.state() == QProcess::NotRunning) break;
            p_.waitForFinished(100);
        }
    }
    QString erro() { return QString::fromUtf8(p_.readAllStandardError()).trimmed(); }
    void mata()
    {
        ::kill(pid_t(p_.processId()), SIGKILL);
        p_.waitForFinished(-1);
    }

private:
    QProcess p_;
};

// The shared memory segment that the server's pid file names, made by it.
QString segmento(const QString& pasta)
{
    QFile f(pasta + QStringLiteral("/dados/postmaster.pid"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll().split('\n').value(6).simplified().split(' ').value(1));
}

// The watchers of a folder (tests/support/vigia), by their arguments.
QList<qint64> vigias(const QString& pasta)
{
    QList<qint64> r;
    for (const QString& nome : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(nome));
        if (nome.toLongLong() <= 0 || !f.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> argumentos = f.readAll().split('\0');
        if (argumentos.value(1).endsWith("/vigia") && argumentos.contains(QFile::encodeName(pasta))
            && vivo(nome.toLongLong()))
            r << nome.toLongLong();
    }
    return r;
}

// Once it is gone, given two minutes to.
bool foi(const QString& caminho)
{
    for (const QDeadlineTimer limite(120000); QFileInfo::exists(caminho) && !limite.hasExpired();) QThread::msleep(50);
    return !QFileInfo::exists(caminho);
}

TEST(ServidorPgDeTeste, AServerWhoseOwnerIsKilledIsStoppedAndLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString estado = dir.filePath(QStringLiteral("estado"));
    Dono dono(estado);
    if (!QFile::exists(estado) && dono.erro().contains(QStringLiteral("não está instalado")))
        GTEST_SKIP() << "PostgreSQL is not installed";
    ASSERT_TRUE(QFile::exists(estado)) << dono.erro().toStdString();
    const QString pasta = valor(estado, QStringLiteral("pasta"));
    const qint64 pid = processo(pasta);
    const QString shm = segmento(pasta);
    ASSERT_TRUE(vivo(pid));
    ASSERT_TRUE(vorn::testes::segmentoExiste(shm, pid)) << shm.toStdString();
    // Its dynamic shared memory is in its folder, not in /dev/shm.
    QFile mapas(QStringLiteral("/proc/%1/maps").arg(pid));
    ASSERT_TRUE(mapas.open(QIODevice::ReadOnly));
    EXPECT_FALSE(mapas.readAll().contains("/dev/shm/"));

    dono.mata();
    EXPECT_TRUE(acabou(pid));
    EXPECT_TRUE(foi(pasta));
    EXPECT_TRUE(foi(estado));
    EXPECT_FALSE(vorn::testes::segmentoExiste(shm, pid));
}

// An owner killed with the server's watcher and the server itself (a whole
// process group ended, a machine stopped): the next start clears what they
// left, and leaves a server whose owner runs as it is.
TEST(ServidorPgDeTeste, TheNextStartClearsWhatAKilledOwnerLeft)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString estado = dir.filePath(QStringLiteral("estado")), outroEstado = dir.filePath(QStringLiteral("outro")),
                  novoEstado = dir.filePath(QStringLiteral("novo"));
    Dono dono(estado), outroDono(outroEstado);
    if (!QFile::exists(estado) && dono.erro().contains(QStringLiteral("não está instalado")))
        GTEST_SKIP() << "PostgreSQL is not installed";
    ASSERT_TRUE(QFile::exists(estado)) << dono.erro().toStdString();
    ASSERT_TRUE(QFile::exists(outroEstado)) << outroDono.erro().toStdString();
    const QString pasta = valor(estado, QStringLiteral("pasta")), outra = valor(outroEstado, QStringLiteral("pasta"));
    const qint64 pid = processo(pasta), outro = processo(outra);
    const QString shm = segmento(pasta);
    const QList<qint64> vigia = vigias(pasta);
    ASSERT_EQ(vigia.size(), 1);
    ::kill(pid_t(vigia[0]), SIGKILL);
    dono.mata();
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(acabou(pid));
    ASSERT_TRUE(QFileInfo::exists(pasta));
    ASSERT_TRUE(vorn::testes::segmentoExiste(shm, pid));

    const Corrida nova = servidorPg(QStringLiteral("inicia"), novoEstado);
    ASSERT_EQ(nova.codigo, 0) << nova.erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pasta));
    EXPECT_FALSE(QFile::exists(estado));
    EXPECT_FALSE(vorn::testes::segmentoExiste(shm, pid));
    EXPECT_TRUE(vivo(outro));
    EXPECT_TRUE(QFileInfo::exists(outra));

    const qint64 novo = processo(valor(novoEstado, QStringLiteral("pasta")));
    EXPECT_EQ(servidorPg(QStringLiteral("para"), novoEstado).codigo, 0);
    EXPECT_TRUE(acabou(novo));
    outroDono.mata();
    EXPECT_TRUE(acabou(outro));
    EXPECT_TRUE(foi(outra));
}

} // namespace

// The throwaway PostgreSQL server of the tests (tests/support/servidor-pg),
// started again with the same state file, as a set-up run over and over
// (ctest --repeat) does, left by a process that was killed, and one for each
// of two ctest runs side by side.
#include "BaseOcorrencias.h"

#include "navigation/Ocorrencias.h"
#include "support/ImprimeQt.h"
#include "support/ServidorPg.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <string>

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

// A ctest run of what the file CTestTestfile.cmake `lista` of a folder of
// its own lists, with TMPDIR `tmp` and the variables `mais`. It is waited
// for when it goes.
class CorridaCtest {
public:
    CorridaCtest(const QString& lista, const QStringList& argumentos, const QString& tmp,
                 const QProcessEnvironment& mais = {})
    {
        QFile f(pasta_.filePath(QStringLiteral("CTestTestfile.cmake")));
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(lista.toUtf8());
        f.close();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TMPDIR"), tmp);
        ambiente.insert(mais);
        p_.setProcessEnvironment(ambiente);
        p_.setProcessChannelMode(QProcess::MergedChannels);
        p_.start(QStringLiteral(VORN_CTEST),
                 QStringList{QStringLiteral("--test-dir"), pasta_.path(), QStringLiteral("--output-on-failure")}
                     + argumentos);
        iniciada_ = p_.waitForStarted(-1);
    }
    ~CorridaCtest() { espera(); }
    // Whether it still runs, given `ms` to end.
    bool corre(int ms = 0) { return p_.state() != QProcess::NotRunning && !p_.waitForFinished(ms); }
    // Its exit status once it ended; -1 when it did not start or end by itself.
    int espera()
    {
        if (p_.state() != QProcess::NotRunning) p_.waitForFinished(-1);
        return iniciada_ && p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -1;
    }
    std::string saida()
    {
        saida_ += QString::fromUtf8(p_.readAll());
        return saida_.toStdString();
    }

private:
    QTemporaryDir pasta_;
    QProcess p_;
    bool iniciada_ = false;
    QString saida_;
};

// The start time of process `pid`, as the watcher reads it.
QString inicio(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QByteArray s = f.readAll();
    return QString::fromUtf8(s.mid(s.lastIndexOf(')') + 2)).split(QLatin1Char(' ')).value(19);
}

// The test below runs this case in ctest runs of their own (with its folder
// VORN_SONDA_PG), as an occurrence test of each: it writes the port of its
// run's server there ("porta") and, once told to go on ("continua"), writes
// and reads on that server again.
class SondaDaCorrida : public ::testing::Test, public vorn::testes::DadosOcorrencias {
protected:
    void SetUp() override
    {
        if (pasta.isEmpty()) GTEST_SKIP() << "run by ServidorPgDaCorrida below in ctest runs of its own";
        criaBase();
    }
    void TearDown() override
    {
        if (!pasta.isEmpty()) apagaBase();
    }
    const QString pasta = qEnvironmentVariable("VORN_SONDA_PG");
};

TEST_F(SondaDaCorrida, UsesItsRunsServerToTheEnd)
{
    vorn::testes::Oc oc;
    oc.numero = 1;
    ocorrencia(oc);
    QSaveFile porta(pasta + QStringLiteral("/porta"));
    ASSERT_TRUE(porta.open(QIODevice::WriteOnly));
    porta.write(vorn::testes::servidorPg().porta.toUtf8());
    ASSERT_TRUE(porta.commit());
    // A bound on a hang only.
    for (const QDeadlineTimer limite(600000);
         !QFile::exists(pasta + QStringLiteral("/continua")) && !limite.hasExpired();)
        QThread::msleep(50);
    oc.numero = 2;
    ocorrencia(oc);
    EXPECT_EQ(vorn::navegacao::leOcorrencias(ligacao, true, true).ocorrencias.size(), 2u);
}

// What the file holds; empty when there is none.
QByteArray valor(const QString& ficheiro)
{
    QFile f(ficheiro);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the file when it goes.
struct Sinal {
    QString ficheiro;
    ~Sinal() { QFile(ficheiro).open(QIODevice::WriteOnly); }
};

// Two ctest runs of one build, the second started while the first one's
// occurrence test uses its server: each has a server of its own, and nothing
// of theirs is left once both have ended.
TEST(ServidorPgDaCorrida, TwoCtestRunsOfOneBuildSideBySideHaveAServerEach)
{
    QTemporaryDir tmp, sinais;
    ASSERT_TRUE(tmp.isValid() && sinais.isValid());
    // Passable to others: the runs' servers may run as another user.
    QFile::setPermissions(tmp.path(), QFile::permissions(tmp.path()) | QFile::ExeGroup | QFile::ExeOther);
    const QString lista = QStringLiteral("subdirs([==[" VORN_TESTES_CONSTRUIDOS "]==])\n");
    const QStringList sonda{QStringLiteral("-R"), QStringLiteral("^SondaDaCorrida\\.")};
    const auto ambiente = [&](const QString& nome) {
        QDir(sinais.path()).mkdir(nome);
        QProcessEnvironment a;
        a.insert(QStringLiteral("VORN_SONDA_PG"), sinais.filePath(nome));
        return a;
    };
    const QString portaA = sinais.filePath(QStringLiteral("a/porta")),
                  portaB = sinais.filePath(QStringLiteral("b/porta"));

    CorridaCtest primeira(lista, sonda, tmp.path(), ambiente(QStringLiteral("a")));
    // Its test goes on however this one ends.
    const Sinal continua{sinais.filePath(QStringLiteral("a/continua"))};
    while (!QFile::exists(portaA) && primeira.corre(100)) {}
    if (!QFile::exists(portaA) && primeira.saida().find("não está instalado") != std::string::npos)
        GTEST_SKIP() << "PostgreSQL is not installed";
    ASSERT_TRUE(QFile::exists(portaA)) << primeira.saida();

    // The second one's test goes on at once.
    const QProcessEnvironment ambienteB = ambiente(QStringLiteral("b"));
    QFile(sinais.filePath(QStringLiteral("b/continua"))).open(QIODevice::WriteOnly);
    CorridaCtest segunda(lista, sonda, tmp.path(), ambienteB);
    EXPECT_EQ(segunda.espera(), 0) << segunda.saida();
    QFile(continua.ficheiro).open(QIODevice::WriteOnly);
    EXPECT_EQ(primeira.espera(), 0) << primeira.saida();

    EXPECT_NE(valor(portaA), valor(portaB));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    // No state file names a server of theirs.
    const QDir construidos(QStringLiteral(VORN_TESTES_CONSTRUIDOS));
    for (const QString& nome : construidos.entryList(QDir::Files)) {
        QFile f(construidos.filePath(nome));
        if (f.size() < 4096 && f.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(f.readAll().contains(QFile::encodeName(tmp.path()))) << nome.toStdString();
        }
    }
}

// A start of a run's server clears the states of runs that ended (a ctest
// killed with its server's watcher) and their servers, never those of a
// run that goes on.
TEST(ServidorPgDaCorrida, AStartClearsTheStatesOfTheRunsThatEndedOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("servidor-pg"));
    // This process stands for a run that goes on; its number with another
    // start, for one that ended.
    const qint64 eu = QCoreApplication::applicationPid();
    const QString estadoViva = QStringLiteral("%1.%2-%3.estado").arg(base).arg(eu).arg(inicio(eu)),
                  estadoAcabada = QStringLiteral("%1.%2-%3.estado").arg(base).arg(eu).arg(inicio(eu).toLongLong() + 1);
    Dono viva(estadoViva), acabada(estadoAcabada);
    if (!QFile::exists(estadoViva) && viva.erro().contains(QStringLiteral("não está instalado")))
        GTEST_SKIP() << "PostgreSQL is not installed";
    ASSERT_TRUE(QFile::exists(estadoViva)) << viva.erro().toStdString();
    ASSERT_TRUE(QFile::exists(estadoAcabada)) << acabada.erro().toStdString();
    const QString pastaViva = valor(estadoViva, QStringLiteral("pasta")),
                  pastaAcabada = valor(estadoAcabada, QStringLiteral("pasta"));
    const qint64 pidViva = processo(pastaViva), pidAcabada = processo(pastaAcabada);

    CorridaCtest corrida(QStringLiteral("add_test(inicia_e_para bash -c [==[bash \"$0\" inicia --corrida \"$1\" && "
                                        "bash \"$0\" para --corrida \"$1\"]==] [==[%1]==] [==[%2]==])\n")
                             .arg(QStringLiteral(VORN_SOURCE_DIR "/tests/support/servidor-pg"), base),
                         {}, QDir::tempPath());
    EXPECT_EQ(corrida.espera(), 0) << corrida.saida();
    EXPECT_TRUE(acabou(pidAcabada));
    EXPECT_FALSE(QFileInfo::exists(pastaAcabada));
    EXPECT_TRUE(vivo(pidViva));
    // Of the states, only the one of the run that goes on is left.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("servidor-pg.*")}, QDir::Files),
              QStringList{QFileInfo(estadoViva).fileName()});

    EXPECT_EQ(servidorPg(QStringLiteral("para"), estadoViva).codigo, 0);
    EXPECT_TRUE(acabou(pidViva));
    viva.mata();
    acabada.mata();
    EXPECT_TRUE(foi(pastaViva));
    EXPECT_TRUE(foi(pastaAcabada));
}

} // namespace

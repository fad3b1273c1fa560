// What a test process leaves behind: nothing in the temporary folder, even
// where the session names no runtime folder (a CI job, a shell without a
// login), where Qt makes one in the temporary folder; and nothing either when
// it is killed: its virtual screen, the programs on it, its database server
// and its folders go.
#include "support/EcraVirtual.h"
#include "support/ImprimeQt.h"
#include "support/ServidorPg.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

namespace {

// What the run below does in a process of its own: a window shown.
TEST(ProcessoTeste, AWindowIsShown)
{
    QWidget w;
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
}

TEST(ProcessoTeste, ATestProcessLeavesNothingInTheTemporaryFolder)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    ambiente.insert(QStringLiteral("TMPDIR"), pasta.path());
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ProcessoTeste.AWindowIsShown")});
    // A bound on a hang only.
    ASSERT_TRUE(p.waitForFinished(240000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

// ---- A test process that is killed

// Where the run below writes what it made, when this program runs it as a child.
const char* const RELATORIO = "VORN_TESTE_RELATORIO";

// What a test makes, in a process of its own that then waits to be killed:
// a virtual screen with a program started on it, a database server of its
// own and a temporary folder with a file. Written to the file that
// VORN_TESTE_RELATORIO names, as "key=value" lines ("salta" when it cannot).
TEST(ProcessoTeste, MakesWhatATestMakesAndWaits)
{
    const QString relatorio = qEnvironmentVariable(RELATORIO);
    if (relatorio.isEmpty()) GTEST_SKIP() << "run by the tests below in a process of their own";
    QStringList linhas;
    const auto escreve = [&] {
        QSaveFile f(relatorio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((linhas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        ASSERT_TRUE(f.commit());
    };
    vorn::teste::EcraVirtual ecra;
    if (!ecra.pronto()) {
        linhas << QStringLiteral("salta=") + QString::fromUtf8(ecra.porqueNao());
        return escreve();
    }
    const vorn::testes::ServidorPg& pg = vorn::testes::servidorPg();
    if (!pg.valido()) {
        linhas << QStringLiteral("salta=") + pg.erro;
        return escreve();
    }
    qint64 programa = 0;
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("600")}, QString(), &programa));
    QTemporaryDir pasta;
    QFile ficheiro(pasta.filePath(QStringLiteral("f")));
    ASSERT_TRUE(ficheiro.open(QIODevice::WriteOnly));
    QFile x11(ecra.pasta() + QStringLiteral("/x11"));
    ASSERT_TRUE(x11.open(QIODevice::ReadOnly));
    const QList<QByteArray> ecraX = x11.readAll().simplified().split(' ');
    ASSERT_EQ(ecraX.size(), 2);
    QDirIterator procura(QDir::tempPath(), {QStringLiteral("postmaster.pid")}, QDir::Files,
                         QDirIterator::Subdirectories);
    ASSERT_TRUE(procura.hasNext());
    QFile pid(procura.next());
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const QList<QByteArray> pidServidor = pid.readAll().split('\n');
    ASSERT_GE(pidServidor.size(), 7);
    linhas << QStringLiteral("pasta=") + QDir::tempPath() << QStringLiteral("display=") + ecraX[0]
           << QStringLiteral("xvfb=") + ecraX[1] << QStringLiteral("programa=%1").arg(programa)
           << QStringLiteral("postmaster=") + pidServidor[0].trimmed()
           << QStringLiteral("shm=") + pidServidor[6].simplified().split(' ').value(1);
    escreve();
    QThread::sleep(600);
}

// Whether the process runs (a zombie has ended).
bool aCorrer(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = f.readAll();
    const qsizetype fecho = s.lastIndexOf(')');
    return fecho >= 0 && fecho + 2 < s.size() && s[fecho + 2] != 'Z';
}

// The running processes whose TMPDIR is `pasta` or a folder in it, or the
// watchers of those folders (tests/support/vigia).
QList<qint64> daPasta(const QString& pasta, bool vigias = false)
{
    const QByteArray p = QFile::encodeName(pasta);
    QList<qint64> r;
    for (const QString& nome : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numero = false;
        const qint64 pid = nome.toLongLong(&numero);
        if (!numero || pid == QCoreApplication::applicationPid() || !aCorrer(pid)) continue;
        QFile f(QStringLiteral("/proc/%1/%2").arg(nome, vigias ? "cmdline" : "environ"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> valores = f.readAll().split('\0');
        if (vigias && !(valores.size() > 1 && valores[1].endsWith("/vigia"))) continue;
        for (const QByteArray& v : valores) {
            const QByteArray valor = vigias ? v : (v.startsWith("TMPDIR=") ? v.mid(7) : QByteArray());
            if (valor == p || valor.startsWith(p + '/')) {
                r << pid;
                break;
            }
        }
    }
    return r;
}

// A child run of MakesWhatATestMakesAndWaits with `base` as its TMPDIR.
class Filho {
public:
    // `base` is made passable to others: the child's server may run as another user.
    explicit Filho(const QString& base)
    {
        QFile::setPermissions(base, QFile::permissions(base) | QFile::ExeGroup | QFile::ExeOther);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TMPDIR"), base);
        ambiente.insert(QString::fromLatin1(RELATORIO), relatorio_.filePath(QStringLiteral("r")));
        ambiente.remove(QStringLiteral("VORN_PG_ESTADOS"));
        p_.setProcessEnvironment(ambiente);
        p_.setProcessChannelMode(QProcess::MergedChannels);
        p_.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ProcessoTeste.MakesWhatATestMakesAndWaits")});
    }
    // What it made, once it has made it; "salta" when it could not, "erro"
    // when it ended or never told.
    std::map<QString, QString> espera()
    {
        std::map<QString, QString> r;
        QFile f(relatorio_.filePath(QStringLiteral("r")));
        // A bound on a hang only.
        for (const QDeadlineTimer limite(600000); !f.exists() && !limite.hasExpired();) {
            if (p_.state() == QProcess::NotRunning) break;
            p_.waitForFinished(100);
        }
        if (!f.open(QIODevice::ReadOnly)) {
            r[QStringLiteral("erro")] = QString::fromUtf8(p_.readAll());
            return r;
        }
        for (const QByteArray& l : f.readAll().split('\n'))
            if (const qsizetype i = l.indexOf('='); i > 0)
                r[QString::fromUtf8(l.left(i))] = QString::fromUtf8(l.mid(i + 1));
        if (r.count(QStringLiteral("pasta"))) pasta_ = r[QStringLiteral("pasta")];
        return r;
    }
    // Killed, as a test process that it stands for can be.
    void mata()
    {
        if (p_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(p_.processId()), SIGKILL);
        p_.waitForFinished(-1);
    }
    // A test that stops early leaves nothing either: the folder of the child
    // goes before the one it is in.
    ~Filho()
    {
        mata();
        for (const QDeadlineTimer limite(120000);
             !pasta_.isEmpty() && QFileInfo::exists(pasta_) && !limite.hasExpired();)
            QThread::msleep(100);
    }

private:
    QTemporaryDir relatorio_;
    QProcess p_;
    QString pasta_;
};

// Whether a process listens on the local socket `caminho`.
bool ouvido(const QString& caminho)
{
    QFile f(QStringLiteral("/proc/net/unix"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.simplified().split(' ').value(7) == QFile::encodeName(caminho)) return true;
    return false;
}

// What is still there of what a child made.
QStringList restos(const std::map<QString, QString>& feito)
{
    QStringList r;
    const QString pasta = feito.at(QStringLiteral("pasta"));
    if (QFileInfo::exists(pasta)) r << QStringLiteral("its folder");
    for (const char* p : {"xvfb", "programa", "postmaster"})
        if (aCorrer(feito.at(QString::fromLatin1(p)).toLongLong())) r << QString::fromLatin1(p);
    if (!daPasta(pasta).isEmpty()) r << QStringLiteral("processes started from it");
    // The display's socket, while its server runs or no other has taken it.
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + feito.at(QStringLiteral("display"));
    if (QFileInfo::exists(socket) && (aCorrer(feito.at(QStringLiteral("xvfb")).toLongLong()) || !ouvido(socket)))
        r << QStringLiteral("the display's socket");
    if (vorn::testes::segmentoExiste(feito.at(QStringLiteral("shm")),
                                     feito.at(QStringLiteral("postmaster")).toLongLong()))
        r << QStringLiteral("the server's shared memory");
    return r;
}

// Once nothing of it is left (a bound on a hang only), what is.
QStringList restosAoFim(const std::map<QString, QString>& feito)
{
    QStringList r = restos(feito);
    for (const QDeadlineTimer limite(120000); !r.isEmpty() && !limite.hasExpired(); r = restos(feito))
        QThread::msleep(100);
    return r;
}

// What a child made; "salta" when it could not, "erro" when it did not tell.
std::map<QString, QString> feito(Filho& filho)
{
    std::map<QString, QString> r = filho.espera();
    for (const char* c : {"pasta", "display", "xvfb", "programa", "postmaster", "shm"})
        if (!r.count(QString::fromLatin1(c)) && !r.count(QStringLiteral("salta")))
            r.emplace(QStringLiteral("erro"), QString());
    return r;
}

const QStringList TUDO{"its folder",
                       "xvfb",
                       "programa",
                       "postmaster",
                       "processes started from it",
                       "the display's socket",
                       "the server's shared memory"};

TEST(ProcessoTeste, ATestProcessThatIsKilledLeavesNothing)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    Filho filho(base.path());
    const std::map<QString, QString> r = feito(filho);
    if (r.count(QStringLiteral("salta"))) GTEST_SKIP() << r.at(QStringLiteral("salta")).toStdString();
    ASSERT_FALSE(r.count(QStringLiteral("erro"))) << r.at(QStringLiteral("erro")).toStdString();
    ASSERT_EQ(restos(r), TUDO);
    filho.mata();
    EXPECT_EQ(restosAoFim(r), QStringList{});
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

// A test process killed with its watchers (as the end of a whole process
// group, or a machine that stops): the next test process to start clears
// what it left, and only that.
TEST(ProcessoTeste, WhatAKilledTestAndItsWatchersLeftGoesAtTheNextRun)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    Filho morto(base.path()), vivo(base.path());
    const std::map<QString, QString> r = feito(morto), outro = feito(vivo);
    for (const auto* f : {&r, &outro}) {
        if (f->count(QStringLiteral("salta"))) GTEST_SKIP() << f->at(QStringLiteral("salta")).toStdString();
        ASSERT_FALSE(f->count(QStringLiteral("erro"))) << f->at(QStringLiteral("erro")).toStdString();
    }
    const QList<qint64> vigias = daPasta(r.at(QStringLiteral("pasta")), true);
    ASSERT_EQ(vigias.size(), 2) << "the watchers of the folder and of the server's";
    for (qint64 p : vigias) ::kill(pid_t(p), SIGKILL);
    morto.mata();
    // The screen and the server killed too: their socket and shared memory stay.
    for (const char* p : {"xvfb", "postmaster"}) ::kill(pid_t(r.at(QString::fromLatin1(p)).toLongLong()), SIGKILL);
    // What stays, and at most the display's socket too (another screen
    // started meanwhile may take its number).
    const QStringList deixados{"its folder", "programa", "processes started from it", "the server's shared memory"};
    const auto semSocket = [&] {
        QStringList agora = restos(r);
        agora.removeAll(QStringLiteral("the display's socket"));
        return agora;
    };
    for (const QDeadlineTimer limite(60000); semSocket() != deixados && !limite.hasExpired();) QThread::msleep(50);
    EXPECT_EQ(semSocket(), deixados);

    // Folders without an owner's record: one its owner was killed making,
    // long ago, goes; one being made now, or one that holds files, stays.
    const QDir b(base.path());
    const auto antiga = [&](const QString& nome) {
        const QByteArray caminho = QFile::encodeName(b.filePath(nome));
        const timespec horas[2] = {{::time(nullptr) - 1200, 0}, {::time(nullptr) - 1200, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, caminho.constData(), horas, 0), 0);
    };
    for (const char* nome : {"vorn-teste-semdono", "vorn-teste-afazer", "vorn-teste-comficheiros"})
        ASSERT_TRUE(b.mkdir(QString::fromLatin1(nome)));
    ASSERT_TRUE(QFile(b.filePath(QStringLiteral("vorn-teste-comficheiros/visto.txt"))).open(QIODevice::WriteOnly));
    antiga(QStringLiteral("vorn-teste-semdono"));
    antiga(QStringLiteral("vorn-teste-comficheiros"));

    // The next run: a test process that starts and ends.
    QProcess proximo;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("TMPDIR"), base.path());
    proximo.setProcessEnvironment(ambiente);
    proximo.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_list_tests")});
    ASSERT_TRUE(proximo.waitForFinished(240000));
    EXPECT_EQ(restos(r), QStringList{});
    // The folder of a test still running is its own.
    EXPECT_EQ(restos(outro), TUDO);
    EXPECT_FALSE(b.exists(QStringLiteral("vorn-teste-semdono")));
    EXPECT_TRUE(b.exists(QStringLiteral("vorn-teste-afazer")));
    EXPECT_TRUE(b.exists(QStringLiteral("vorn-teste-comficheiros/visto.txt")));
    EXPECT_TRUE(QDir(b.filePath(QStringLiteral("vorn-teste-comficheiros"))).removeRecursively());
    EXPECT_TRUE(b.rmdir(QStringLiteral("vorn-teste-afazer")));

    vivo.mata();
    EXPECT_EQ(restosAoFim(outro), QStringList{});
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

} // namespace

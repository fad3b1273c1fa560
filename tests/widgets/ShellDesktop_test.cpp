#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "support/ImprimeQt.h"
#include "support/Sincronizacoes.h"
#include "support/VariavelAmbiente.h"
#include "widgets/ShellDesktop.h"

#include "support/TempHome.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using namespace vorn::platform;
using vorn::widgets::criaShellDesktop;
using vorn::widgets::janelaInicialVisualizador;

using vorn::teste::VariavelAmbiente;

namespace {

// How long a wait for a stand-in program lasts at most: a bound on a hang.
constexpr int ESPERA_MS = 60000;

// A program folder of its own with a map file in it, PATH set to a folder
// of stand-in programs only (the real viewers stay out), the per-user data
// and settings folders temporary ones, no X display and no system bus (no
// network manager: offline); all put back at the end.
class Ambiente {
public:
    Ambiente()
        : caminho_("PATH", QFile::encodeName(programas.path())),
          dados_("XDG_DATA_HOME", QFile::encodeName(dados.path())),
          definicoes_("XDG_CONFIG_HOME", QFile::encodeName(dados.filePath(QStringLiteral("definicoes")))),
          ecra_("DISPLAY", QByteArray()),
          bus_("DBUS_SYSTEM_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + dados.filePath("sem-bus")))
    {
        EXPECT_TRUE(programas.isValid());
        EXPECT_TRUE(dados.isValid());
        QFile f(mapa());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<kml/>");
    }

    QString mapa() const { return home.filePath(QStringLiteral("temp.kml")); }

    // A further map file beside it.
    QString outroMapa(const QString& nome) const
    {
        QFile f(home.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<kml/>");
        return f.fileName();
    }

    // A stand-in that writes its arguments, one a line, and the web-engine
    // variable it was given to "<name>.aberto" beside it, and ends with `saida`.
    void programa(const QString& nome, int saida = 0) const
    {
        QFile script(programas.filePath(nome));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Shell built-ins only: PATH holds nothing else.
        script.write(QByteArray("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"${0}.aberto\"\n"
                                "echo \"flags=$QTWEBENGINE_CHROMIUM_FLAGS\" >> \"${0}.aberto\"\n"
                                ": > \"${0}.feito\"\nexit ")
                     + QByteArray::number(saida) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What the stand-in was given, once it has run (empty if it never did).
    QStringList recebido(const QString& nome, int esperaMs = ESPERA_MS) const
    {
        const QDeadlineTimer limite(esperaMs);
        while (!QFile::exists(programas.filePath(nome + QStringLiteral(".feito"))) && !limite.hasExpired())
            QThread::msleep(10);
        QFile a(programas.filePath(nome + QStringLiteral(".aberto")));
        if (!a.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(a.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // A viewer that stays up, as a real one does: each run adds its process
    // number to "<name>.pids" and writes its arguments to "<name>.aberto".
    void visualizadorQueFica(const QString& nome) const
    {
        QFile script(programas.filePath(nome));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"${0}.aberto\"\n"
                     "echo $$ >> \"${0}.pids\"\nexec /bin/sleep 60\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A viewer that stays up and is a program of its own, as a real one is
    // (not a script run by a shell); it leaves what the one above leaves.
    void visualizadorCompilado(const QString& nome) const
    {
        ASSERT_TRUE(QFile::link(QStringLiteral(VORN_VISUALIZADOR_FICTICIO), programas.filePath(nome)));
    }

    // The process numbers of the stand-in's runs, once there are `n` of them
    // (the event loop runs meanwhile, as the program's would).
    QList<qint64> execucoes(const QString& nome, int n) const
    {
        QList<qint64> pids;
        const QDeadlineTimer limite(ESPERA_MS);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            pids.clear();
            QFile f(programas.filePath(nome + QStringLiteral(".pids")));
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& l : f.readAll().split('\n'))
                    if (!l.trimmed().isEmpty()) pids << l.trimmed().toLongLong();
            if (pids.size() < n) QThread::msleep(10);
        } while (pids.size() < n && !limite.hasExpired());
        return pids;
    }

    QStringList argumentos(const QString& nome) const
    {
        QFile a(programas.filePath(nome + QStringLiteral(".aberto")));
        if (!a.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(a.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    TempHome home;
    QTemporaryDir programas;
    QTemporaryDir dados;

    // marble-qt's settings, where it keeps its window.
    QString definicoesMarble() const
    {
        return dados.filePath(QStringLiteral("definicoes/KDE/Marble Virtual Globe.conf"));
    }

    // The viewer the program recorded last, as it recorded it.
    QByteArray registo() const
    {
        QFile f(home.filePath(vorn::widgets::REGISTO_VISUALIZADOR));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    VariavelAmbiente caminho_, dados_, definicoes_, ecra_, bus_;
};

// Whether a process is still running (not ended, not left as a zombie).
bool aCorrer(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray stat = f.readAll();
    const qsizetype fim = stat.lastIndexOf(')');
    return fim > 0 && stat.size() > fim + 2 && stat.at(fim + 2) != 'Z';
}

// The stand-in viewers still running, once those that are being closed have
// had a moment to end.
QList<qint64> aindaAbertos(const QList<qint64>& pids, qsizetype esperados)
{
    QList<qint64> abertos;
    const QDeadlineTimer limite(ESPERA_MS);
    do {
        abertos.clear();
        for (qint64 p : pids)
            if (aCorrer(p)) abertos << p;
        if (abertos.size() > esperados) QThread::msleep(10);
    } while (abertos.size() > esperados && !limite.hasExpired());
    return abertos;
}

// Until every opener started has ended and its end been handled.
void esperaOsAbridores()
{
    const QDeadlineTimer limite(30000);
    while (!qApp->findChildren<QProcess*>().isEmpty() && !limite.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
}

} // namespace

// Map files go to the map viewer the installation names, else to marble-qt
// when it is installed (told where to look), else to the desktop's opener;
// what keeps a map from being opened is told as it happened.
TEST(Shell, MapFilesGoToTheMapViewer)
{
    const QString semSandbox = geteuid() == 0 ? QStringLiteral("flags=--no-sandbox") : QStringLiteral("flags=");
    struct Caso {
        const char* nome;
        QStringList programas;               // stand-ins on PATH
        std::optional<QString> visualizador; // the setting, when present
        bool ficheiro;                       // the map file exists
        QString quem;                        // the stand-in that gets it
        QStringList argumentos;              // what it gets
        QString aviso;                       // the reason told, when not opened
    };
    const QString vista = QStringLiteral("--latlon=38.500000,-8.250000");
    const Caso casos[] = {
        {"marble-qt installed",
         {"marble-qt", "xdg-open"},
         std::nullopt,
         true,
         "marble-qt",
         {"--map=" + MAPA_SEM_LIGACAO, vista, "--distance=15", "<mapa>", semSandbox},
         {}},
        {"no viewer installed: the desktop's opener",
         {"xdg-open"},
         std::nullopt,
         true,
         "xdg-open",
         {"<mapa>", QStringLiteral("flags=")},
         {}},
        {"the viewer named by the setting",
         {"marble-qt", "outro-visor"},
         QStringLiteral("outro-visor"),
         true,
         "outro-visor",
         {"<mapa>", semSandbox},
         {}},
        {"an empty setting leaves maps to the desktop",
         {"marble-qt", "xdg-open"},
         QString(),
         true,
         "xdg-open",
         {"<mapa>", QStringLiteral("flags=")},
         {}},
        {"the setting names a program that is not there",
         {"marble-qt"},
         QStringLiteral("nao-existe"),
         true,
         {},
         {},
         "o visualizador de mapas \"nao-existe\" indicado em vorn.ini não foi encontrado"},
        {"no map file", {"marble-qt"}, std::nullopt, false, {}, {}, "o ficheiro não existe"},
        {"nothing at all to open it",
         {},
         std::nullopt,
         true,
         {},
         {},
         "não há visualizador de mapas instalado e o ambiente de trabalho não tem programa para este tipo de ficheiro"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente a;
        for (const QString& p : c.programas) a.programa(p);
        if (c.visualizador) setInstallSetting(QStringLiteral("visualizadorMapas"), *c.visualizador);
        if (!c.ficheiro) QFile::remove(a.mapa());
        ScopedRecordingMessages rec;
        auto anterior = setShell(criaShellDesktop());
        const bool aberto = openMapOrTell(a.mapa(), VistaMapa{38.5, -8.25, 15});
        esperaOsAbridores();
        setShell(std::move(anterior));

        EXPECT_EQ(aberto, !c.quem.isEmpty());
        QStringList esperados = c.argumentos;
        esperados.replaceInStrings(QStringLiteral("<mapa>"), a.mapa());
        for (const QString& p : c.programas)
            EXPECT_EQ(a.recebido(p, p == c.quem ? ESPERA_MS : 0), p == c.quem ? esperados : QStringList())
                << p.toStdString();
        if (c.aviso.isEmpty()) {
            EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
        } else {
            ASSERT_EQ(rec->entries.size(), 1u);
            EXPECT_EQ(rec->entries[0].text,
                      QStringLiteral("Não foi possível abrir \"%1\": %2.").arg(a.mapa(), c.aviso));
        }
    }
}

// The desktop's opener (xdg-open) reports by its exit status whether some
// program took the file; a failure that comes after the open was handed over
// is still told, worded by that status.
TEST(Shell, DesktopOpenerFailureIsToldWhenItEnds)
{
    struct Caso {
        const char* nome;
        int saida;
        QString aviso;
    };
    const Caso casos[] = {
        {"viewer took it", 0, {}},
        {"the file is gone", 2, "o ficheiro não existe"},
        {"no program for the file", 3,
         "não há visualizador de mapas instalado e o ambiente de trabalho não tem programa para este tipo de ficheiro"},
        {"viewer failed", 4, "o programa do ambiente de trabalho não o conseguiu abrir"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente a;
        a.programa(QStringLiteral("xdg-open"), c.saida);
        ScopedRecordingMessages rec;
        auto anterior = setShell(criaShellDesktop()); // the desktop's shell
        EXPECT_TRUE(openOrTell(a.mapa()));
        esperaOsAbridores();
        setShell(std::move(anterior));

        EXPECT_EQ(a.recebido(QStringLiteral("xdg-open")), (QStringList{a.mapa(), QStringLiteral("flags=")}));
        if (!c.aviso.isEmpty()) {
            ASSERT_EQ(rec->entries.size(), 1u);
            EXPECT_EQ(rec->entries[0].text,
                      QStringLiteral("Não foi possível abrir \"%1\": %2.").arg(a.mapa(), c.aviso));
        } else {
            EXPECT_TRUE(rec->entries.empty());
        }
    }
}

// "Mapa" pressed again and again while no program takes the file: the
// failures that end while the box about that file is open add no boxes of
// their own; once it is closed, the next failure is told again.
TEST(Shell, RepeatedFailuresOfOneFileShowOneBoxAtATime)
{
    struct CaixaModal : RecordingMessages {
        void show(const QString& text, MsgKind kind, const QString& title) override
        {
            RecordingMessages::show(text, kind, title);
            // The other openers end while this box is up.
            const auto aCorrer = [] {
                for (const QProcess* p : qApp->findChildren<QProcess*>())
                    if (p->state() != QProcess::NotRunning) return true;
                return false;
            };
            const QDeadlineTimer limite(30000);
            while (aCorrer() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::processEvents();
        }
    };
    Ambiente a;
    a.programa(QStringLiteral("xdg-open"), 3);
    auto* caixas = new CaixaModal;
    auto mensagensAntes = setMessages(std::unique_ptr<Messages>(caixas));
    auto shellAntes = setShell(criaShellDesktop());

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(openOrTell(a.mapa()));
    esperaOsAbridores();
    EXPECT_EQ(caixas->entries.size(), 1u);
    EXPECT_TRUE(openOrTell(a.mapa()));
    esperaOsAbridores();
    EXPECT_EQ(caixas->entries.size(), 2u);

    setShell(std::move(shellAntes));
    setMessages(std::move(mensagensAntes));
}

// While failures are held back, nothing is told: not a refused open, not an
// opener that fails after the hold has ended, not a map that cannot be
// written. Afterwards they are told again.
TEST(Shell, HeldBackFailuresAreNotTold)
{
    Ambiente a;
    a.programa(QStringLiteral("xdg-open"), 4);
    ScopedRecordingMessages rec;
    {
        ScopedRecordingShell sh;
        sh->succeed = false;
        {
            const AvisosSuspensos suspensos;
            EXPECT_TRUE(avisosSuspensos());
            EXPECT_FALSE(openOrTell(a.mapa()));
            EXPECT_FALSE(openMapOrTell(a.mapa(), std::nullopt));
        }
        EXPECT_FALSE(avisosSuspensos());
        EXPECT_TRUE(rec->entries.empty());
        EXPECT_FALSE(openOrTell(a.mapa()));
        EXPECT_EQ(rec->entries.size(), 1u);
    }
    rec->entries.clear();
    auto anterior = setShell(criaShellDesktop());
    {
        const AvisosSuspensos suspensos;
        EXPECT_TRUE(openOrTell(a.mapa()));
    }
    esperaOsAbridores();
    setShell(std::move(anterior));
    EXPECT_FALSE(a.recebido(QStringLiteral("xdg-open")).isEmpty());
    EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
}

// Every map action hands its maps to the one viewer that the program keeps:
// the viewer started before is closed, and the maps of one action (a grid
// map, then the place's map) open together in one viewer.
TEST(Shell, MapActionsLeaveOneViewer)
{
    Ambiente a;
    a.visualizadorQueFica(QStringLiteral("marble-qt"));
    ScopedRecordingMessages rec;
    auto anterior = setShell(criaShellDesktop());
    const VistaMapa perto{38.5, -8.25, 15};
    const QStringList mapas{a.mapa(), a.outroMapa(QStringLiteral("tempRota.kml")),
                            a.outroMapa(QStringLiteral("tempQO.kml"))};
    QList<qint64> pids;
    for (int accao = 0; accao < 6; ++accao) {
        EXPECT_TRUE(openMapOrTell(mapas[accao % mapas.size()], perto));
        pids = a.execucoes(QStringLiteral("marble-qt"), accao + 1);
        ASSERT_EQ(pids.size(), accao + 1) << "the viewer of action " << accao << " never started";
    }
    EXPECT_EQ(aindaAbertos(pids, 1), QList<qint64>{pids.last()});

    // One action, two maps: one viewer over the first map's place.
    EXPECT_TRUE(openMapOrTell(mapas[2], VistaMapa{38.5, -8.25, 2.5}));
    EXPECT_TRUE(openMapOrTell(mapas[0], perto));
    pids = a.execucoes(QStringLiteral("marble-qt"), 7);
    ASSERT_EQ(pids.size(), 7);
    QThread::msleep(200);
    EXPECT_EQ(a.execucoes(QStringLiteral("marble-qt"), 7).size(), 7) << "a second viewer for the same action";
    EXPECT_EQ(a.argumentos(QStringLiteral("marble-qt")),
              (QStringList{"--map=" + MAPA_SEM_LIGACAO, QStringLiteral("--latlon=38.500000,-8.250000"),
                           QStringLiteral("--distance=2.5"), mapas[2], mapas[0]}));
    EXPECT_EQ(aindaAbertos(pids, 1), QList<qint64>{pids.last()});

    // The viewer stays when the program lets go of it.
    setShell(std::move(anterior));
    EXPECT_TRUE(aCorrer(pids.last()));
    EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
    for (qint64 p : pids)
        if (aCorrer(p)) kill(static_cast<pid_t>(p), SIGTERM);
}

// The viewer is a program of its own: out of the program's session (the
// operator's terminal ending leaves it open), the program's folder, the null device on
// its standard channels and none of the program's other descriptors; once
// it ends it is gone, never left as a zombie of the program.
TEST(Shell, TheViewerStartsOnItsOwn)
{
    Ambiente a;
    a.visualizadorQueFica(QStringLiteral("marble-qt"));
    ScopedRecordingMessages rec;
    auto anterior = setShell(criaShellDesktop());
    // A descriptor of the program's that is kept open across programs it runs.
    const int herdavel = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(herdavel, 0);
    const auto fecha = qScopeGuard([herdavel] { ::close(herdavel); });
    EXPECT_TRUE(openMapOrTell(a.mapa(), VistaMapa{38.5, -8.25, 15}));
    const QList<qint64> pids = a.execucoes(QStringLiteral("marble-qt"), 1);
    ASSERT_EQ(pids.size(), 1);
    const qint64 pid = pids[0];
    const auto termina = qScopeGuard([pid] { kill(static_cast<pid_t>(pid), SIGTERM); });
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    const auto comando = [&] {
        QFile f(proc + QStringLiteral("comm"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    };
    const QDeadlineTimer limite(ESPERA_MS);
    while (comando() != "sleep" && !limite.hasExpired()) QThread::msleep(10);
    ASSERT_EQ(comando(), "sleep");

    // Its name changes a moment before the descriptors closed on starting it are.
    const QStringList nulos{"0=/dev/null", "1=/dev/null", "2=/dev/null"};
    QStringList descritores;
    const QDeadlineTimer fechados(ESPERA_MS);
    do {
        descritores.clear();
        for (const QFileInfo& d : QDir(proc + QStringLiteral("fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
            descritores << d.fileName() + QLatin1Char('=') + d.symLinkTarget();
        descritores.sort();
    } while (descritores != nulos && !fechados.hasExpired() && (QThread::msleep(10), true));
    EXPECT_EQ(descritores, nulos);
    EXPECT_EQ(QFileInfo(proc + QStringLiteral("cwd")).symLinkTarget(),
              QFileInfo(QDir::currentPath()).canonicalFilePath());
    EXPECT_NE(getsid(static_cast<pid_t>(pid)), getsid(0)) << "in the program's session";

    kill(static_cast<pid_t>(pid), SIGTERM);
    const QDeadlineTimer fim(ESPERA_MS);
    while (QFile::exists(proc) && !fim.hasExpired()) QThread::msleep(10);
    EXPECT_FALSE(QFile::exists(proc)) << (aCorrer(pid) ? "still running" : "left as a zombie");
    setShell(std::move(anterior));
    EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
}

// A viewer left open by an earlier run of the program is closed when the
// next map opens, known by what that run recorded in the program folder. A
// record that names a process that is not that viewer any more (its number
// now another process's, a record of another boot, a damaged one), or that
// another program wrote for a process of its own, closes nothing: no
// process but one that runs the viewer's program is ever signalled.
TEST(Shell, AViewerOfAnEarlierRunIsClosedAndNoOtherProcess)
{
    Ambiente a;
    a.visualizadorCompilado(QStringLiteral("marble-qt"));
    ScopedRecordingMessages rec;
    const VistaMapa perto{38.5, -8.25, 15};
    // One run of the program: a map, then the program ends.
    const auto umaExecucao = [&](int viewers) {
        auto anterior = setShell(criaShellDesktop());
        EXPECT_TRUE(openMapOrTell(a.mapa(), perto));
        const QList<qint64> pids = a.execucoes(QStringLiteral("marble-qt"), viewers);
        setShell(std::move(anterior));
        return pids;
    };
    QList<qint64> pids = umaExecucao(1);
    ASSERT_EQ(pids.size(), 1);
    ASSERT_TRUE(aCorrer(pids[0]));
    pids = umaExecucao(2);
    ASSERT_EQ(pids.size(), 2) << "the next run's viewer never started";
    EXPECT_EQ(aindaAbertos(pids, 1), QList<qint64>{pids[1]}) << "the earlier run's viewer is still open";

    // Another process, started at least a clock tick after the viewer: a
    // start time of its own.
    QThread::msleep(static_cast<unsigned long>(2000 / sysconf(_SC_CLK_TCK)));
    QProcess outro;
    outro.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(outro.waitForStarted());
    const auto fim = qScopeGuard([&outro] {
        outro.kill();
        outro.waitForFinished();
    });
    const QByteArray registo = a.registo();
    ASSERT_TRUE(registo.contains("pid=" + QByteArray::number(pids[1]) + "\n"));
    QByteArray outroNumero = registo, outroArranque = registo;
    outroNumero.replace("pid=" + QByteArray::number(pids[1]), "pid=" + QByteArray::number(outro.processId()));
    outroArranque.replace("arranque=", "arranque=0");
    // The other process's own values, as a program that reads them can write.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(outro.processId()));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray campos = stat.readAll();
    const QByteArray inicio = campos.mid(campos.lastIndexOf(')') + 2).split(' ').value(19);
    QFile arranque(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    ASSERT_TRUE(arranque.open(QIODevice::ReadOnly));
    const QByteArray forjado = "pid=" + QByteArray::number(outro.processId()) + "\ninicio=" + inicio
                               + "\narranque=" + arranque.readAll().trimmed() + "\n";
    struct Caso {
        const char* nome;
        QByteArray registo;
    };
    const Caso casos[] = {
        {"its number now another process's", outroNumero},
        {"a record of another boot", outroArranque},
        {"a damaged record", "pid=" + QByteArray::number(outro.processId()) + "\ninicio=x\n"},
        {"a record of another program's process", forjado},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const qsizetype antes = pids.size();
        QFile f(a.home.filePath(vorn::widgets::REGISTO_VISUALIZADOR));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.registo);
        f.close();
        pids = umaExecucao(int(antes) + 1);
        ASSERT_EQ(pids.size(), antes + 1);
        EXPECT_EQ(outro.state(), QProcess::Running);
        EXPECT_TRUE(aCorrer(pids[antes - 1])) << "a viewer the record does not name was closed";
    }
    EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
    for (qint64 p : pids)
        if (aCorrer(p)) kill(static_cast<pid_t>(p), SIGTERM);
}

// The viewer started is recorded as a map is written: beside the old record
// and renamed over it, never flushed to the disk.
TEST(Shell, TheViewerIsRecordedWithoutWaitingForTheDisk)
{
    Ambiente a;
    // A viewer of the installation's own: no network question, no map of
    // the viewer's written first.
    a.visualizadorQueFica(QStringLiteral("outro-visor"));
    setInstallSetting(QStringLiteral("visualizadorMapas"), QStringLiteral("outro-visor"));
    ScopedRecordingMessages rec;
    // The shell on a thread whose flushes are counted, its events run there.
    const int sincronizacoes = vorn::testes::sincronizacoes([&] {
        QEventLoop eventos; // the thread's own
        auto anterior = setShell(criaShellDesktop());
        EXPECT_TRUE(openMapOrTell(a.mapa(), VistaMapa{38.5, -8.25, 15}));
        const QDeadlineTimer limite(ESPERA_MS);
        while (a.registo().isEmpty() && !limite.hasExpired()) {
            eventos.processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        EXPECT_FALSE(a.registo().isEmpty()) << "the viewer was recorded only when the shell went";
        setShell(std::move(anterior));
    });
    const QList<qint64> pids = a.execucoes(QStringLiteral("outro-visor"), 1);
    for (qint64 p : pids) kill(static_cast<pid_t>(p), SIGTERM);
    if (sincronizacoes < 0) GTEST_SKIP() << "this system cannot catch the flushes";
    ASSERT_EQ(pids.size(), 1);
    EXPECT_TRUE(a.registo().startsWith("pid=" + QByteArray::number(pids[0]) + "\n")) << a.registo().toStdString();
    EXPECT_EQ(sincronizacoes, 0);
    EXPECT_EQ(QDir(a.home.path()).entryList({QStringLiteral("visualizador.txt*")}, QDir::Files),
              QStringList{vorn::widgets::REGISTO_VISUALIZADOR});
    EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
}

// marble-qt opens at 640 x 557, half of it taken by its side panel, until it
// has kept a window of its own: the first time, its settings are given a
// window in the free area of the screen; a window it has kept (where the
// operator left it) is left as it is, and so is every other setting.
TEST(Shell, TheViewerGetsAWindowOnlyUntilItKeepsItsOwn)
{
    struct Caso {
        const char* nome;
        QByteArray antes; // marble-qt's settings before the first map
        bool recebe;
    };
    const Caso casos[] = {
        {"no settings yet", {}, true},
        {"settings without a window", "[Favorites]\ninitialized=true\n", true},
        {"no line break at the end", "[Favorites]\ninitialized=true", true},
        {"a window of its own",
         "[Favorites]\ninitialized=true\n\n[MainWindow]\npos=@Point(10 20)\nsize=@Size(700 500)\n", false},
    };
    const QRect livre = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente a;
        a.programa(QStringLiteral("marble-qt"));
        if (!c.antes.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(a.definicoesMarble()).path()));
            QFile f(a.definicoesMarble());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.antes);
        }
        QByteArray depois;
        for (int mapa = 0; mapa < 2; ++mapa) {
            // What this run of the stand-in wrote, not the one before's.
            QFile::remove(a.programas.filePath(QStringLiteral("marble-qt.feito")));
            auto anterior = setShell(criaShellDesktop());
            EXPECT_TRUE(openMapOrTell(a.mapa(), VistaMapa{38.5, -8.25, 15}));
            setShell(std::move(anterior)); // the waiting map goes to the viewer now
            EXPECT_FALSE(a.recebido(QStringLiteral("marble-qt")).isEmpty());
            QFile f(a.definicoesMarble());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            if (mapa == 1)
                EXPECT_EQ(f.readAll(), depois) << "the window given again";
            else
                depois = f.readAll();
        }
        if (!c.recebe) {
            EXPECT_EQ(depois, c.antes);
            continue;
        }
        EXPECT_TRUE(depois.startsWith(c.antes));
        EXPECT_EQ(depois.count("[MainWindow]"), 1);
        QSettings lido(a.definicoesMarble(), QSettings::IniFormat);
        EXPECT_EQ(lido.value("Favorites/initialized").toBool(), !c.antes.isEmpty());
        const QRect janela(lido.value("MainWindow/pos").toPoint(), lido.value("MainWindow/size").toSize());
        EXPECT_FALSE(janela.isEmpty());
        EXPECT_TRUE(livre.contains(janela))
            << janela.x() << "," << janela.y() << " " << janela.width() << "x" << janela.height();
    }
}

// The viewer's first window, as tall as the free area and 1050 pixels wide,
// enough for the maps, the rest of the screen left to the operator's other
// windows: beside the program's window where there is room, the right side
// first; else at the right edge, the program's window over its side panel
// rather than its map.
TEST(Shell, TheViewersFirstWindowIsBesideTheProgram)
{
    const QRect larga(0, 0, 1920, 1040), estreita(0, 30, 1024, 738);
    struct Caso {
        const char* nome;
        QRect livre, programa, janela;
    };
    const Caso casos[] = {
        {"room on both sides: the right", larga, {300, 0, 250, 600}, {550, 0, 1050, 1040}},
        {"program at the left edge", larga, {0, 0, 254, 700}, {254, 0, 1050, 1040}},
        {"just room on the right", {0, 0, 1300, 1040}, {0, 0, 250, 600}, {250, 0, 1050, 1040}},
        {"program at the right: the left", larga, {1670, 200, 250, 600}, {620, 0, 1050, 1040}},
        {"room on the left only", larga, {1100, 100, 250, 600}, {50, 0, 1050, 1040}},
        {"program in the middle: at the right edge", larga, {835, 100, 250, 600}, {870, 0, 1050, 1040}},
        {"more room on the left, but not enough", larga, {900, 100, 250, 600}, {870, 0, 1050, 1040}},
        {"no program window", larga, {}, {870, 0, 1050, 1040}},
        {"program on another screen", larga, {2000, 0, 250, 600}, {870, 0, 1050, 1040}},
        {"narrow screen: all its width", estreita, {0, 30, 250, 600}, {0, 30, 1024, 738}},
    };
    for (const Caso& c : casos) EXPECT_EQ(janelaInicialVisualizador(c.livre, c.programa), c.janela) << c.nome;
}

// Offline, the viewer opens on a copy of its relief map whose zoom goes as
// deep as the street map's (the installed one stops at about 5 pixels a
// km), written into the viewer's own per-user maps; without the installed
// relief map, on the installed map's name.
TEST(Shell, OfflineMapZoomsToStreetScale)
{
    const QString atlas = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                 QStringLiteral("marble/data/maps/earth/srtm/srtm.dgml"));
    if (atlas.isEmpty()) GTEST_SKIP() << "marble-data is not installed (scripts/install-deps installs it)";
    const auto abre = [](const Ambiente& a) {
        auto anterior = setShell(criaShellDesktop());
        EXPECT_TRUE(openMapOrTell(a.mapa(), VistaMapa{38.5, -8.25, 0.4}));
        setShell(std::move(anterior)); // the waiting map goes to the viewer now
        return a.recebido(QStringLiteral("marble-qt")).value(0);
    };
    {
        Ambiente a;
        a.programa(QStringLiteral("marble-qt"));
        EXPECT_EQ(abre(a), "--map=" + MAPA_SEM_LIGACAO);
        QFile tema(a.dados.filePath(QStringLiteral("marble/maps/earth/vorn/vorn.dgml")));
        ASSERT_TRUE(tema.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(tema.readAll());
        EXPECT_TRUE(texto.contains(QStringLiteral("<theme>vorn</theme>")));
        EXPECT_TRUE(texto.contains(QStringLiteral("<maximum>3500</maximum>")));
        EXPECT_TRUE(texto.contains(QStringLiteral("earth/srtm"))) << "the relief map's own tiles";
        QFile original(atlas);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(texto.count(QStringLiteral("<layer ")),
                  QString::fromUtf8(original.readAll()).count(QStringLiteral("<layer ")));
    }
    {
        Ambiente a;
        a.programa(QStringLiteral("marble-qt"));
        const VariavelAmbiente semMapas("XDG_DATA_DIRS", QFile::encodeName(a.dados.filePath(QStringLiteral("nada"))));
        EXPECT_EQ(abre(a), QStringLiteral("--map=earth/srtm/srtm.dgml"));
    }
}

namespace {

// A network manager on a bus of the test's own: it answers the question of
// connectivity with `conectividade`, or never when that is negative.
class GestorRedeFalso : public QDBusVirtualObject {
public:
    int conectividade = 4;
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
    {
        if (m.member() != QLatin1String("Get")) return false;
        if (conectividade >= 0)
            c.send(m.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(conectividade))))));
        return true;
    }
};

} // namespace

// Online is what the network manager says: full connectivity gives the
// street map; anything less, no network manager, or no answer in a moment,
// the offline map. The stand-in manager answers from this thread, which a
// loaded machine can keep waiting longer than the program's moment: the
// cases that answer wait for it as long as a hang takes.
TEST(Shell, StreetMapOnlyWhenTheNetworkManagerSaysOnline)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps installs it)";
    QTemporaryDir pastaBus;
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                       QStringLiteral("--address=unix:dir=") + pastaBus.path()});
    ASSERT_TRUE(bus.waitForStarted());
    const auto fim = qScopeGuard([&bus] {
        bus.kill();
        bus.waitForFinished();
    });
    ASSERT_TRUE(bus.waitForReadyRead(ESPERA_MS));
    const QByteArray endereco = bus.readLine().trimmed();
    QDBusConnection nm = QDBusConnection::connectToBus(QString::fromUtf8(endereco), QStringLiteral("gestor-falso"));
    ASSERT_TRUE(nm.isConnected());
    GestorRedeFalso gestor;

    struct Caso {
        const char* nome;
        bool servico;
        int conectividade;
        QString mapa;
        int esperaMs;
    };
    const Caso casos[] = {
        {"full connectivity", true, 4, MAPA_COM_LIGACAO, ESPERA_MS},
        {"limited connectivity", true, 3, MAPA_SEM_LIGACAO, ESPERA_MS},
        {"no answer in time", true, -1, MAPA_SEM_LIGACAO, vorn::widgets::ESPERA_LIGACAO_MS},
        {"no network manager", false, 4, MAPA_SEM_LIGACAO, vorn::widgets::ESPERA_LIGACAO_MS},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente a;
        a.programa(QStringLiteral("marble-qt"));
        const VariavelAmbiente sistema("DBUS_SYSTEM_BUS_ADDRESS", endereco);
        gestor.conectividade = c.conectividade;
        if (c.servico) {
            ASSERT_TRUE(nm.registerService(QStringLiteral("org.freedesktop.NetworkManager")));
            ASSERT_TRUE(nm.registerVirtualObject(QStringLiteral("/org/freedesktop/NetworkManager"), &gestor));
        }
        auto anterior = setShell(criaShellDesktop(c.esperaMs));
        EXPECT_TRUE(openMapOrTell(a.mapa(), VistaMapa{38.5, -8.25, 0.4}));
        // The viewer starts once the answer came, or its time ran out.
        QStringList recebido;
        const QDeadlineTimer limite(2 * ESPERA_MS);
        while (recebido.isEmpty() && !limite.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            recebido = a.recebido(QStringLiteral("marble-qt"), 0);
        }
        setShell(std::move(anterior));
        EXPECT_EQ(recebido.value(0), "--map=" + c.mapa);
        nm.unregisterObject(QStringLiteral("/org/freedesktop/NetworkManager"));
        nm.unregisterService(QStringLiteral("org.freedesktop.NetworkManager"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("gestor-falso"));
}

// A web address is handed to the desktop's opener exactly as given, every
// character that must be encoded still encoded: an encoded blank never
// reaches it as a blank that could split the address into options.
TEST(Shell, WebAddressReachesTheOpenerFullyEncoded)
{
    Ambiente a;
    a.programa(QStringLiteral("xdg-open"));
    const QString endereco =
        QStringLiteral("https://pontosagua.example.org/pontoagua.asp?id=%20-oProxyCommand=x%22%3B%20touch%20y");
    auto anterior = setShell(criaShellDesktop());
    EXPECT_TRUE(openOrTell(endereco));
    esperaOsAbridores();
    setShell(std::move(anterior));
    EXPECT_EQ(a.recebido(QStringLiteral("xdg-open")), (QStringList{endereco, QStringLiteral("flags=")}));
}

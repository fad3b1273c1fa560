#include "platform/Messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// VORN_TESTE_QT: 1 a core application, 2 a graphical one without widgets,
// 3 a widget one whose files open through the desktop, as the program's do.
#if VORN_TESTE_QT == 3
#include "platform/Shell.h"
#include "widgets/ShellDesktop.h"
#include <QApplication>
using Aplicacao = QApplication;
#elif VORN_TESTE_QT == 2
#include <QGuiApplication>
using Aplicacao = QGuiApplication;
#else
#include <QCoreApplication>
using Aplicacao = QCoreApplication;
#endif

namespace {

// The temporary folder of the test process: everything temporary that the
// process and the programs it starts make goes into it (it is their TMPDIR).
// Its file "dono" names the process. A watcher (tests/support/vigia) holds
// the other end of a channel of the process's: should the process end
// without telling it so (killed, or crashed), the watcher ends what the
// folder was left with (servers, a virtual screen, programs) and removes it.
// On a normal end the folder goes if the tests left it empty.
std::string pasta;
pid_t dono = 0;
int canal = -1;

// The process's start time, as the watcher reads it.
std::string inicioDoProcesso()
{
    std::ifstream f("/proc/self/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t fim = s.rfind(')');
    if (fim == std::string::npos) return {};
    std::istringstream campos(s.substr(fim + 2));
    std::string c;
    for (int i = 3; i <= 22 && campos >> c; ++i) {}
    return c;
}

void acabaPasta()
{
    if (pasta.empty() || ::getpid() != dono) return;
    ::unlink((pasta + "/dono").c_str());
    // Files left there stay to be seen; programs still running from it are
    // ended by the watcher.
    const char* fim = ::rmdir(pasta.c_str()) == 0 ? "fim\n" : "restos\n";
    if (canal >= 0) ::send(canal, fim, std::strlen(fim), MSG_NOSIGNAL);
}

// Starts the watcher of the folder, on the channel's end `seu`: it clears
// what killed tests left beside the folder, then leaves on its own (only
// that first step is waited for).
bool vigia(int seu)
{
    posix_spawn_file_actions_t accoes;
    posix_spawn_file_actions_init(&accoes);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&accoes, fd, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&accoes, seu, 3);
    const std::string programa = VORN_SOURCE_DIR "/tests/support/vigia";
    char* argumentos[] = {const_cast<char*>("bash"), const_cast<char*>(programa.c_str()), const_cast<char*>("--canal"),
                          pasta.data(), nullptr};
    pid_t filho = 0;
    const bool iniciado = posix_spawnp(&filho, "bash", &accoes, nullptr, argumentos, environ) == 0;
    posix_spawn_file_actions_destroy(&accoes);
    int estado = 0;
    while (iniciado && ::waitpid(filho, &estado, 0) < 0 && errno == EINTR) {}
    return iniciado;
}

void criaPasta()
{
    const char* tmp = std::getenv("TMPDIR");
    std::error_code erro;
    const std::filesystem::path base = std::filesystem::absolute(tmp && *tmp ? tmp : "/tmp", erro);
    std::string modelo = (base / "vorn-teste-XXXXXX").string();
    if (erro || !::mkdtemp(modelo.data())) return;
    // Others may pass through, not list: a database server that runs as
    // another user (tests/support/servidor-pg, run as root) keeps its
    // private folder in it.
    ::chmod(modelo.c_str(), 0711);
    const std::string inicio = inicioDoProcesso();
    {
        std::ofstream f(modelo + "/dono");
        f << ::getpid() << ' ' << inicio << '\n';
    }
    pasta = modelo;
    dono = ::getpid();
    std::atexit(acabaPasta);
    // The process's end of the channel is closed in every program it runs.
    int extremos[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, extremos) == 0) {
        if (vigia(extremos[1]))
            canal = extremos[0];
        else
            ::close(extremos[0]);
        ::close(extremos[1]);
    }
    ::setenv("TMPDIR", pasta.c_str(), 1);
}

} // namespace

// The offscreen platform is forced when no display is set.
int main(int argc, char** argv)
{
    criaPasta();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a session's runtime folder Qt makes "runtime-<user>" in the
    // temporary folder and leaves it there: the process gets one of its own,
    // removed when it ends.
    std::optional<QTemporaryDir> execucao;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        execucao.emplace(QDir::tempPath() + QStringLiteral("/vorn-teste-runtime-XXXXXX"));
        if (execucao->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao->path()));
    }
    Aplicacao app(argc, argv);
#if VORN_TESTE_QT == 3
    vorn::platform::setShell(vorn::widgets::criaShellDesktop());
#endif
    // A real message box would wait for a click that never comes: every test
    // starts with messages recorded; a test that wants real boxes installs them.
    vorn::platform::setMessages(std::make_unique<vorn::platform::RecordingMessages>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "widgets/ShellDesktop.h"

#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/SubstituiFicheiro.h"
#include "widgets/JanelasX11.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cerrno>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn::widgets {

using namespace platform;

namespace {

bool ficheiroDeMapa(const QString& target)
{
    return !target.contains(QStringLiteral("://")) && target.endsWith(QStringLiteral(".kml"), Qt::CaseInsensitive);
}

QString semPrograma(bool mapa)
{
    return mapa ? QStringLiteral("não há visualizador de mapas instalado e o ambiente de trabalho não tem "
                                 "programa para este tipo de ficheiro")
                : QStringLiteral("o ambiente de trabalho não tem programa para este tipo de ficheiro");
}

// The desktop opener's exit status (xdg-open's codes) in words.
QString porqueDoAmbiente(int codigo, QProcess::ExitStatus estado, bool mapa)
{
    if (estado != QProcess::NormalExit)
        return QStringLiteral("o programa do ambiente de trabalho que o abria terminou em falha");
    switch (codigo) {
    case 2: return QStringLiteral("o ficheiro não existe");
    case 3: return semPrograma(mapa);
    case 4: return QStringLiteral("o programa do ambiente de trabalho não o conseguiu abrir");
    default: return QStringLiteral("o programa do ambiente de trabalho terminou com o código %1").arg(codigo);
    }
}

// The start of a process, in clock ticks after the boot: with the boot, it
// tells the process apart from any other that gets its number later.
std::optional<quint64> inicioDoProcesso(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray stat = f.readAll();
    // After the name, which may hold blanks and brackets: state is field 3,
    // the start field 22.
    const QList<QByteArray> campos = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (campos.size() < 20) return std::nullopt;
    bool ok = false;
    const quint64 inicio = campos.at(19).toULongLong(&ok);
    return ok ? std::optional<quint64>(inicio) : std::nullopt;
}

QByteArray arranqueActual()
{
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// Whether a process runs the program at `programa` (a link taken to the file
// it leads to): false for another program, and for a process whose program
// this user may not see.
bool executa(qint64 pid, const QString& programa)
{
    const QString alvo = QFileInfo(programa).canonicalFilePath();
    if (alvo.isEmpty()) return false;
    char caminho[4096];
    const QByteArray ligacao = QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(pid));
    const ssize_t n = ::readlink(ligacao.constData(), caminho, sizeof caminho);
    if (n <= 0 || std::size_t(n) >= sizeof caminho) return false;
    return QFile::decodeName(QByteArray(caminho, qsizetype(n))) == alvo;
}

// The viewer that the program started last, held by a process descriptor:
// closing it can reach no other process, whatever number the system gives
// out later. It is recorded in the program folder, so that a later run
// closes it too, once it has checked that the process is still that viewer
// and runs the viewer's program: a record that another program wrote names
// no other process to be closed.
class Visualizador {
public:
    Visualizador() = default;
    Visualizador(const Visualizador&) = delete;
    Visualizador& operator=(const Visualizador&) = delete;
    ~Visualizador() { larga(); } // it stays open when this program ends

    void passaA(qint64 pid)
    {
        larga();
        fd_ = pidfd_open(static_cast<pid_t>(pid), 0);
        pid_ = pid;
        const std::optional<quint64> inicio = inicioDoProcesso(pid);
        const QByteArray arranque = arranqueActual();
        if (fd_ < 0 || !inicio || arranque.isEmpty()) return;
        // Written as the maps are, at every viewer start: beside the old
        // record and renamed over it, never flushed to the disk (after a
        // power cut no viewer of this boot is left to close).
        const QByteArray texto = "pid=" + QByteArray::number(pid) + "\ninicio=" + QByteArray::number(*inicio)
                                 + "\narranque=" + arranque + "\n";
        substituiFicheiro(caminhoRegisto(), texto, true);
    }

    // The viewer to close before the next one starts: the one held, else
    // the one an earlier run recorded while its process is still that one
    // and runs `programa`, the viewer's program.
    bool anterior(const QString& programa)
    {
        if (fd_ >= 0) return true;
        QFile f(caminhoRegisto());
        if (!f.open(QIODevice::ReadOnly)) return false;
        qint64 pid = 0;
        std::optional<quint64> inicio;
        QByteArray arranque;
        for (const QByteArray& linha : f.readAll().split('\n')) {
            const qsizetype igual = linha.indexOf('=');
            const QByteArray chave = linha.left(igual), valor = linha.mid(igual + 1).trimmed();
            bool ok = false;
            if (chave == "pid") {
                pid = valor.toLongLong();
            } else if (chave == "inicio") {
                const quint64 i = valor.toULongLong(&ok);
                if (ok) inicio = i;
            } else if (chave == "arranque") {
                arranque = valor;
            }
        }
        if (pid <= 0 || !inicio || arranque.isEmpty() || arranque != arranqueActual()) return false;
        // Held first, then checked: once held, the number cannot pass to
        // another process unseen.
        const int fd = pidfd_open(static_cast<pid_t>(pid), 0);
        if (fd < 0) return false;
        if (inicioDoProcesso(pid) != inicio || !executa(pid, programa)) {
            ::close(fd);
            return false;
        }
        fd_ = fd;
        pid_ = pid;
        return true;
    }

    qint64 pid() const { return pid_; }
    int descritor() const { return fd_; }
    bool aCorrer() const
    {
        pollfd p{fd_, POLLIN, 0};
        return fd_ >= 0 && poll(&p, 1, 0) == 0;
    }
    // Ends it at once (a viewer that has already ended is left as it is).
    void termina()
    {
        if (fd_ >= 0) pidfd_send_signal(fd_, SIGTERM, nullptr, 0);
    }
    void larga()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        pid_ = 0;
    }

private:
    static QString caminhoRegisto() { return QDir(programFolder()).filePath(REGISTO_VISUALIZADOR); }

    int fd_ = -1;
    qint64 pid_ = 0;
};

// A viewer asked to close saves where and how large the operator left its
// window; one that has not ended in this time (busy, or a box of its own
// open) is ended at once, and its window kept for it.
constexpr int PRAZO_FECHO_MS = 10000;
// How long after its start a viewer's windows are kept from taking the
// keyboard as they appear.
constexpr int PRAZO_TECLADO_MS = 120000;

// marble-qt's settings, where it keeps its window's place and size.
QString definicoesMarble()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/KDE/Marble Virtual Globe.conf");
}

// marble-qt opens at 640 x 557 with half of it taken by its side panel
// until its window has a place and size of its own: the first time, it is
// given one large enough for the maps, beside the program's window.
void preparaJanelaMarble()
{
    QFile f(definicoesMarble());
    QByteArray texto;
    if (f.open(QIODevice::ReadOnly)) texto = f.readAll();
    f.close();
    for (const QByteArray& linha : texto.split('\n'))
        if (linha.trimmed() == "[MainWindow]") return;
    // The program's window the operator works in, else one it shows.
    const QWindow* programa = QGuiApplication::focusWindow();
    for (const QWindow* w : QGuiApplication::topLevelWindows())
        if (!programa && w->isVisible() && w->type() == Qt::Window) programa = w;
    const QScreen* ecra = programa ? programa->screen() : QGuiApplication::primaryScreen();
    if (!ecra) return;
    const QRect moldura =
        janelaInicialVisualizador(ecra->availableGeometry(), programa ? programa->frameGeometry() : QRect());
    const QMargins m = programa ? programa->frameMargins() : QMargins();
    const QByteArray grupo = QStringLiteral("[MainWindow]\npos=@Point(%1 %2)\nsize=@Size(%3 %4)\n")
                                 .arg(moldura.x())
                                 .arg(moldura.y())
                                 .arg(std::max(1, moldura.width() - m.left() - m.right()))
                                 .arg(std::max(1, moldura.height() - m.top() - m.bottom()))
                                 .toUtf8();
    if (!QDir().mkpath(QFileInfo(f).path()) || !f.open(QIODevice::Append)) return;
    f.write((texto.isEmpty() || texto.endsWith('\n') ? QByteArray() : QByteArray("\n")) + grupo);
}

// Keeps in marble-qt's settings the window of a viewer that was ended before
// it could keep it itself: the place of its frame and the size of its client
// area, every other setting as it was.
void guardaJanelaMarble(const QRect& janela)
{
    QFile f(definicoesMarble());
    QByteArray texto;
    if (f.open(QIODevice::ReadOnly)) texto = f.readAll();
    f.close();
    QList<QByteArray> linhas = texto.split('\n');
    QList<QByteArray> chaves{QStringLiteral("pos=@Point(%1 %2)").arg(janela.x()).arg(janela.y()).toUtf8(),
                             QStringLiteral("size=@Size(%1 %2)").arg(janela.width()).arg(janela.height()).toUtf8()};
    qsizetype onde = -1; // the group's first line
    bool noGrupo = false;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QByteArray l = linhas[i].trimmed();
        if (l.startsWith('[')) {
            noGrupo = l == "[MainWindow]";
            if (noGrupo && onde < 0) onde = i;
            continue;
        }
        for (qsizetype k = 0; noGrupo && k < chaves.size(); ++k) {
            if (!l.startsWith(chaves[k].left(chaves[k].indexOf('=') + 1))) continue;
            linhas[i] = chaves.takeAt(k);
            break;
        }
    }
    // The keys it lacks, in its group, or in a group of their own.
    if (onde < 0) {
        if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
        linhas << "[MainWindow]"
               << "";
        onde = linhas.size() - 2;
    }
    for (const QByteArray& c : chaves) linhas.insert(++onde, c);
    QSaveFile novo(definicoesMarble());
    if (QDir().mkpath(QFileInfo(novo.fileName()).path()) && novo.open(QIODevice::WriteOnly)
        && novo.write(linhas.join('\n')) >= 0)
        novo.commit();
}

constexpr uint NM_LIGACAO_TOTAL = 4; // NM_CONNECTIVITY_FULL

// Asks NetworkManager whether the machine reaches the internet, without
// waiting for it: `resposta` runs once, from the event loop, with true only
// when NetworkManager says the connectivity is full; false with no system
// bus, no NetworkManager or no answer within `esperaMs`.
void perguntaLigacao(QObject* contexto, int esperaMs, const std::function<void(bool)>& resposta)
{
    // A connection of its own for each question, let go with the answer, to
    // the system bus where it is now.
    static int perguntas = 0;
    const QString nome = QStringLiteral("vorn-ligacao-%1").arg(++perguntas);
    const QString endereco =
        qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS", QStringLiteral("unix:path=/var/run/dbus/system_bus_socket"));
    QDBusConnection bus = QDBusConnection::connectToBus(endereco, nome);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(nome);
        QTimer::singleShot(0, contexto, [resposta] { resposta(false); });
        return;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop/NetworkManager"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    m << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("Connectivity");
    auto* w = new QDBusPendingCallWatcher(bus.asyncCall(m, esperaMs), contexto);
    QObject::connect(w, &QDBusPendingCallWatcher::destroyed, [nome] { QDBusConnection::disconnectFromBus(nome); });
    QObject::connect(w, &QDBusPendingCallWatcher::finished, contexto, [w, resposta] {
        const QDBusPendingReply<QDBusVariant> r = *w;
        w->deleteLater();
        resposta(!r.isError() && r.value().variant().toUInt() == NM_LIGACAO_TOTAL);
    });
}

const QString MAPA_ATLAS = QStringLiteral("earth/srtm/srtm.dgml");
// The street map's deepest zoom, in the viewer's map-theme units.
constexpr int ZOOM_MAXIMO = 3500;

// The viewer's offline relief map as installed, copied into its per-user maps
// under an id of its own with its zoom let go as deep as the street map's:
// that copy's id, or the installed map's when no copy could be made.
QString mapaSemLigacao()
{
    const QString origem =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("marble/data/maps/") + MAPA_ATLAS);
    QFile f(origem);
    if (origem.isEmpty() || !f.open(QIODevice::ReadOnly)) return MAPA_ATLAS;
    QString tema = QString::fromUtf8(f.readAll());
    static const QRegularExpression id(QStringLiteral("<theme>\\s*srtm\\s*</theme>"));
    static const QRegularExpression zoom(QStringLiteral("(<zoom>.*?<maximum>)\\s*\\d+\\s*(</maximum>.*?</zoom>)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression nome(QStringLiteral("<name>\\s*Atlas\\s*</name>"));
    if (!tema.contains(id) || !tema.contains(zoom)) return MAPA_ATLAS;
    tema.replace(id, QStringLiteral("<theme>vorn</theme>"));
    tema.replace(zoom, QStringLiteral("\\1%1\\2").arg(ZOOM_MAXIMO));
    tema.replace(nome, QStringLiteral("<name>Atlas (VORN)</name>"));

    const QDir pasta(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                     + QStringLiteral("/marble/maps/earth/vorn"));
    const QString destino = pasta.filePath(QStringLiteral("vorn.dgml"));
    const QByteArray conteudo = tema.toUtf8();
    QFile actual(destino);
    if (!actual.open(QIODevice::ReadOnly) || actual.readAll() != conteudo) {
        QSaveFile novo(destino);
        if (!pasta.mkpath(QStringLiteral(".")) || !novo.open(QIODevice::WriteOnly)
            || novo.write(conteudo) != conteudo.size() || !novo.commit())
            return MAPA_ATLAS;
    }
    // Its picture in the viewer's list of maps.
    const QString imagem = QStringLiteral("srtm-preview.png");
    if (!pasta.exists(imagem)) QFile::copy(QFileInfo(origem).dir().filePath(imagem), pasta.filePath(imagem));
    return MAPA_SEM_LIGACAO;
}

// Starts the viewer, a program of its own that stays when this one ends:
// in a session of its own, with this program's environment and folder, its
// standard channels on the null device and none of this program's other
// descriptors. It is started without a copy of this program's memory, which
// would leave every page that the program writes next to be copied, the
// painting of its windows included. Its number, or 0 when it could not start.
pid_t iniciaVisualizador(const QString& programa, const QStringList& argumentos)
{
    const QByteArray caminho = QFile::encodeName(programa);
    std::vector<QByteArray> textos{caminho};
    for (const QString& a : argumentos) textos.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& t : textos) argv.push_back(t.data());
    argv.push_back(nullptr);

    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    // A web engine refuses to run as root inside its sandbox.
    QByteArray semSandbox("QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox");
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) envp.push_back(semSandbox.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t accoes;
    posix_spawnattr_t atributos;
    if (posix_spawn_file_actions_init(&accoes) != 0) return 0;
    if (posix_spawnattr_init(&atributos) != 0) {
        posix_spawn_file_actions_destroy(&accoes);
        return 0;
    }
    sigset_t nenhum, todos;
    sigemptyset(&nenhum);
    sigfillset(&todos);
    bool ok = true;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        ok = ok
             && posix_spawn_file_actions_addopen(&accoes, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0)
                    == 0;
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&accoes, STDERR_FILENO + 1) == 0
         && posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)
                == 0
         && posix_spawnattr_setsigmask(&atributos, &nenhum) == 0
         && posix_spawnattr_setsigdefault(&atributos, &todos) == 0;
    pid_t pid = 0;
    if (ok && posix_spawn(&pid, caminho.constData(), &accoes, &atributos, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawnattr_destroy(&atributos);
    posix_spawn_file_actions_destroy(&accoes);
    return ok ? pid : 0;
}

// Collects the viewer's end, whenever it comes, so that it is never left as
// a zombie while this program runs.
void recolheAoTerminar(pid_t pid)
{
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }).detach();
}

class DesktopShell : public Shell {
public:
    explicit DesktopShell(int esperaLigacaoMs) : esperaLigacaoMs_(esperaLigacaoMs)
    {
        // Maps still waiting for the end of their action go to the viewer
        // before the program ends.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, &contexto_, [this] { terminaJa(); });
        fecho_.setSingleShot(true);
        QObject::connect(&fecho_, &QTimer::timeout, &contexto_, [this] {
            visualizador_.termina();
            semResposta_ = true;
            fechado();
        });
    }
    ~DesktopShell() override { terminaJa(); }

    bool open(const QString& target) override
    {
        if (ficheiroDeMapa(target)) return openMap(target, std::nullopt);
        falha_.clear();
        return abreNoAmbiente(target, false);
    }

    bool openMap(const QString& file, const std::optional<VistaMapa>& vista) override
    {
        falha_.clear();
        if (!QFileInfo(file).isFile()) {
            falha_ = QStringLiteral("o ficheiro não existe");
            return false;
        }
        QString programa;
        if (hasInstallSetting(QString::fromLatin1(chave::visualizadorMapas))) {
            const QString nome = installSetting(QString::fromLatin1(chave::visualizadorMapas)).trimmed();
            if (nome.isEmpty()) return abreNoAmbiente(file, true);
            programa = QStandardPaths::findExecutable(nome);
            if (programa.isEmpty()) {
                falha_ =
                    QStringLiteral("o visualizador de mapas \"%1\" indicado em vorn.ini não foi encontrado").arg(nome);
                return false;
            }
        } else {
            programa = QStandardPaths::findExecutable(QStringLiteral("marble-qt"));
            if (programa.isEmpty()) return abreNoAmbiente(file, true);
        }
        // A further map of the same action joins the viewer that the action opens.
        if (lote_ && lote_->programa == programa) {
            if (!lote_->ficheiros.contains(file)) lote_->ficheiros << file;
            if (!lote_->vista) lote_->vista = vista;
            return true;
        }
        if (lote_) arranca(false);
        lote_ = Lote{programa,
                     QFileInfo(programa).fileName().startsWith(QStringLiteral("marble")),
                     {file},
                     vista,
                     avisosSuspensos()};
        if (!QCoreApplication::instance()) {
            arranca(false);
        } else if (lote_->marble) {
            const int numero = ++lotes_;
            perguntaLigacao(&contexto_, esperaLigacaoMs_, [this, numero](bool comLigacao) {
                if (numero == lotes_) arranca(comLigacao);
            });
        } else {
            const int numero = ++lotes_;
            QTimer::singleShot(0, &contexto_, [this, numero] {
                if (numero == lotes_) arranca(false);
            });
        }
        return true;
    }

    QString falha() const override { return falha_; }

private:
    // The maps of one action, waiting for it to end.
    struct Lote {
        QString programa;
        bool marble = false; // a viewer that is told where to look and on which map
        QStringList ficheiros;
        std::optional<VistaMapa> vista; // the first map's that has one
        bool calado = false;            // its failures are not told
    };

    // The waiting maps go to a new viewer once the one started before has
    // been closed.
    void arranca(bool comLigacao)
    {
        if (!lote_) return;
        Lote l = std::move(*lote_);
        lote_.reset();
        ++lotes_;
        QStringList argumentos = l.ficheiros;
        if (l.marble)
            argumentos = argumentosVisualizador(comLigacao ? MAPA_COM_LIGACAO : mapaSemLigacao(), l.ficheiros, l.vista);
        // A newer action's maps replace those still waiting for the close.
        pendente_ = Inicio{std::move(l), std::move(argumentos)};
        if (!aFechar_) fechaAnterior();
    }

    // Asks the viewer started before to close as its close button does, so
    // that it keeps where and how large the operator put its window; one that
    // shows no such window, or has not ended in time, is ended at once.
    void fechaAnterior()
    {
        if (!visualizador_.anterior(pendente_->lote.programa) || !visualizador_.aCorrer()) {
            fechado();
            return;
        }
        janelaAnterior_ = x11::janelaDe(visualizador_.pid());
        if (!x11::pedeFecho(visualizador_.pid())) {
            visualizador_.termina();
            semResposta_ = true;
            fechado();
            return;
        }
        aFechar_ = std::make_unique<QSocketNotifier>(visualizador_.descritor(), QSocketNotifier::Read);
        QObject::connect(aFechar_.get(), &QSocketNotifier::activated, &contexto_, [this] { fechado(); });
        prazoFecho_.setRemainingTime(PRAZO_FECHO_MS);
        fecho_.start(PRAZO_FECHO_MS);
    }

    void fechado()
    {
        fecho_.stop();
        aFechar_.reset();
        visualizador_.larga();
        if (pendente_) inicia();
    }

    // Before the program ends: the waiting maps go to the viewer now, the one
    // started before waited for a moment at most.
    void terminaJa()
    {
        qDeleteAll(contexto_.findChildren<QDBusPendingCallWatcher*>());
        if (lote_) arranca(false);
        if (!aFechar_) return;
        pollfd p{visualizador_.descritor(), POLLIN, 0};
        if (poll(&p, 1, int(prazoFecho_.remainingTime())) <= 0) {
            visualizador_.termina();
            semResposta_ = true;
        }
        fechado();
    }

    void inicia()
    {
        const Inicio i = std::move(*pendente_);
        pendente_.reset();
        if (i.lote.marble && semResposta_ && janelaAnterior_) guardaJanelaMarble(*janelaAnterior_);
        semResposta_ = false;
        janelaAnterior_.reset();
        if (i.lote.marble) preparaJanelaMarble();
        // The maps come as the side effect of an action in the program (a
        // detection added, a place located, the route changed) as often as on
        // a button of their own: the viewer never takes the keyboard from
        // the operator, who clicks it when it is wanted.
        auto guarda = std::make_unique<x11::GuardaTeclado>();
        const pid_t pid = iniciaVisualizador(i.lote.programa, i.argumentos);
        if (pid <= 0) {
            if (!i.lote.calado && !avisosSuspensos())
                avisaFalhaAbrir(
                    i.lote.ficheiros.first(),
                    QStringLiteral("o visualizador de mapas \"%1\" não pôde ser iniciado").arg(i.lote.programa));
            return;
        }
        guarda->vigia(pid, PRAZO_TECLADO_MS);
        guarda_ = std::move(guarda);
        // Held and recorded before its end is collected, so that its number
        // cannot pass to another process meanwhile.
        visualizador_.passaA(pid);
        recolheAoTerminar(pid);
    }

    bool abreNoAmbiente(const QString& target, bool mapa)
    {
        const QUrl url = target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        // Qt only starts xdg-open and cannot know whether a program took the
        // file; xdg-open's own exit status says so, and may come late (it
        // waits for the viewer on a bare X server), so it is told when it comes.
        const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!xdg.isEmpty() && QCoreApplication::instance()) {
            auto* p = new QProcess(QCoreApplication::instance());
            p->setProgram(xdg);
            // A web address as it was given, every reserved character still encoded.
            p->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            p->setStandardInputFile(QProcess::nullDevice());
            const bool calado = avisosSuspensos();
            QObject::connect(p, &QProcess::finished, p,
                             [p, target, mapa, calado](int codigo, QProcess::ExitStatus estado) {
                                 p->deleteLater();
                                 if (!calado && (estado != QProcess::NormalExit || codigo != 0))
                                     avisaFalhaAbrir(target, porqueDoAmbiente(codigo, estado, mapa));
                             });
            p->start();
            if (p->waitForStarted()) return true;
            delete p;
            falha_ = semPrograma(mapa);
            return false;
        }
#endif
        if (QDesktopServices::openUrl(url)) return true;
        falha_ = semPrograma(mapa);
        return false;
    }

    // The viewer's command line, waiting for the one before to close.
    struct Inicio {
        Lote lote;
        QStringList argumentos;
    };

    QString falha_;
    QObject contexto_; // what waits for the end of an action
    const int esperaLigacaoMs_;
    std::optional<Lote> lote_;
    int lotes_ = 0; // the waiting maps' number: a later one makes earlier waits void
    Visualizador visualizador_;
    std::optional<Inicio> pendente_;
    std::unique_ptr<QSocketNotifier> aFechar_; // the viewer before, asked to close, ending
    QTimer fecho_;                             // the time it is given
    QDeadlineTimer prazoFecho_;
    std::optional<QRect> janelaAnterior_; // where the operator left it
    bool semResposta_ = false;            // ended before it could keep it
    std::unique_ptr<x11::GuardaTeclado> guarda_;
};

} // namespace

QRect janelaInicialVisualizador(const QRect& livre, const QRect& programa)
{
    const int largura = std::min(livre.width(), LARGURA_VISUALIZADOR);
    const QRect p = programa.intersected(livre);
    const int aDireita = p.isEmpty() ? 0 : livre.right() - p.right(),
              aEsquerda = p.isEmpty() ? 0 : p.left() - livre.left();
    // Beside it, no wider: the rest of the screen stays for the operator's
    // other windows.
    if (aDireita >= largura) return QRect(p.right() + 1, livre.top(), largura, livre.height());
    if (aEsquerda >= largura) return QRect(p.left() - largura, livre.top(), largura, livre.height());
    // At the right edge: the program's window, where it is over the viewer,
    // is over its side panel rather than its map.
    return QRect(QPoint(livre.right() + 1 - largura, livre.top()), livre.bottomRight());
}

std::unique_ptr<Shell> criaShellDesktop(int esperaLigacaoMs) { return std::make_unique<DesktopShell>(esperaLigacaoMs); }

} // namespace vorn::widgets

#include "widgets/ShellDesktop.h"

#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <functional>

#include <signal.h>
#include <sys/pidfd.h>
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

// The viewer that the program started last, held by a process descriptor:
// closing it can reach no other process, whatever number the system gives
// out later.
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
    }
    // Closes its window (a viewer that has already ended is left as it is).
    void fecha()
    {
        if (fd_ >= 0) pidfd_send_signal(fd_, SIGTERM, nullptr, 0);
        larga();
    }

private:
    void larga()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

// NetworkManager's answer within this time, or the machine counts as offline.
constexpr int ESPERA_LIGACAO_MS = 300;
constexpr uint NM_LIGACAO_TOTAL = 4; // NM_CONNECTIVITY_FULL

// Asks NetworkManager whether the machine reaches the internet, without
// waiting for it: `resposta` runs once, from the event loop, with true only
// when NetworkManager says the connectivity is full; false with no system
// bus, no NetworkManager or no answer in time.
void perguntaLigacao(QObject* contexto, const std::function<void(bool)>& resposta)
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
    auto* w = new QDBusPendingCallWatcher(bus.asyncCall(m, ESPERA_LIGACAO_MS), contexto);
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

class DesktopShell : public Shell {
public:
    DesktopShell()
    {
        // Maps still waiting for the end of their action go to the viewer
        // before the program ends.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, &contexto_, [this] {
                qDeleteAll(contexto_.findChildren<QDBusPendingCallWatcher*>());
                if (lote_) arranca(false);
            });
    }
    ~DesktopShell() override
    {
        qDeleteAll(contexto_.findChildren<QDBusPendingCallWatcher*>());
        if (lote_) arranca(false);
    }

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
            perguntaLigacao(&contexto_, [this, numero](bool comLigacao) {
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

    // Closes the viewer started before and starts the one of the waiting maps.
    void arranca(bool comLigacao)
    {
        if (!lote_) return;
        const Lote l = std::move(*lote_);
        lote_.reset();
        ++lotes_;
        QStringList argumentos = l.ficheiros;
        if (l.marble)
            argumentos = argumentosVisualizador(comLigacao ? MAPA_COM_LIGACAO : mapaSemLigacao(), l.ficheiros, l.vista);
        visualizador_.fecha();
        // The viewer is a program of its own: it stays when this one ends.
        QProcess p;
        p.setProgram(l.programa);
        p.setArguments(argumentos);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        // A web engine refuses to run as root inside its sandbox.
        if (geteuid() == 0 && !ambiente.contains(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")))
            ambiente.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox"));
        p.setProcessEnvironment(ambiente);
        qint64 pid = 0;
        if (!p.startDetached(&pid)) {
            if (!l.calado && !avisosSuspensos())
                avisaFalhaAbrir(l.ficheiros.first(),
                                QStringLiteral("o visualizador de mapas \"%1\" não pôde ser iniciado").arg(l.programa));
            return;
        }
        visualizador_.passaA(pid);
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

    QString falha_;
    QObject contexto_; // what waits for the end of an action
    std::optional<Lote> lote_;
    int lotes_ = 0; // the waiting maps' number: a later one makes earlier waits void
    Visualizador visualizador_;
};

} // namespace

std::unique_ptr<Shell> criaShellDesktop() { return std::make_unique<DesktopShell>(); }

} // namespace vorn::widgets

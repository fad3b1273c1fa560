#include "platform/Shell.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

namespace vorn::platform {
namespace {

int& suspensos()
{
    static int n = 0;
    return n;
}

void avisaFalha(const QString& target, const QString& porque)
{
    // An open of the same file that fails while its box is still up (the
    // button pressed again and again) adds no box of its own.
    static QStringList emAviso;
    if (emAviso.contains(target)) return;
    emAviso << target;
    const auto fim = qScopeGuard([&target] { emAviso.removeOne(target); });
    messages().show(QStringLiteral("Não foi possível abrir \"%1\": %2.")
                        .arg(target, porque.isEmpty()
                                         ? QStringLiteral("não há programa associado ou o ficheiro não existe")
                                         : porque),
                    MsgKind::Warning);
}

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

class DesktopShell : public Shell {
public:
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
                falha_ = QStringLiteral("o visualizador de mapas \"%1\" indicado em vorn.ini não foi encontrado").arg(nome);
                return false;
            }
        } else {
            programa = QStandardPaths::findExecutable(QStringLiteral("marble-qt"));
            if (programa.isEmpty()) return abreNoAmbiente(file, true);
        }
        QStringList argumentos;
        if (vista && QFileInfo(programa).fileName().startsWith(QStringLiteral("marble"))) {
            argumentos << QStringLiteral("--latlon=%1,%2")
                              .arg(QString::number(vista->latitude, 'f', 6), QString::number(vista->longitude, 'f', 6))
                       << QStringLiteral("--distance=%1").arg(QString::number(vista->distanciaKm, 'g', 6));
        }
        argumentos << file;
        // The viewer is a program of its own: it stays when this one ends.
        QProcess p;
        p.setProgram(programa);
        p.setArguments(argumentos);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        // A web engine refuses to run as root inside its sandbox.
        if (geteuid() == 0 && !ambiente.contains(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")))
            ambiente.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox"));
        p.setProcessEnvironment(ambiente);
        if (!p.startDetached()) {
            falha_ = QStringLiteral("o visualizador de mapas \"%1\" não pôde ser iniciado").arg(programa);
            return false;
        }
        return true;
    }

    QString falha() const override { return falha_; }

private:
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
            p->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString()});
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            p->setStandardInputFile(QProcess::nullDevice());
            const bool calado = avisosSuspensos();
            QObject::connect(p, &QProcess::finished, p,
                             [p, target, mapa, calado](int codigo, QProcess::ExitStatus estado) {
                                 p->deleteLater();
                                 if (!calado && (estado != QProcess::NormalExit || codigo != 0))
                                     avisaFalha(target, porqueDoAmbiente(codigo, estado, mapa));
                             });
            p->start();
            if (p->waitForStarted())
                return true;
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
};

std::unique_ptr<Shell>& current()
{
    static std::unique_ptr<Shell> s = std::make_unique<DesktopShell>();
    return s;
}

} // namespace

Shell& shell() { return *current(); }

std::unique_ptr<Shell> setShell(std::unique_ptr<Shell> s)
{
    auto prev = std::move(current());
    current() = s ? std::move(s) : std::make_unique<DesktopShell>();
    return prev;
}

bool openOrTell(const QString& target)
{
    if (shell().open(target)) return true;
    if (!avisosSuspensos()) avisaFalha(target, shell().falha());
    return false;
}

bool openMapOrTell(const QString& file, const std::optional<VistaMapa>& vista)
{
    if (shell().openMap(file, vista)) return true;
    if (!avisosSuspensos()) avisaFalha(file, shell().falha());
    return false;
}

AvisosSuspensos::AvisosSuspensos() { ++suspensos(); }
AvisosSuspensos::~AvisosSuspensos() { --suspensos(); }
bool avisosSuspensos() { return suspensos() > 0; }

} // namespace vorn::platform

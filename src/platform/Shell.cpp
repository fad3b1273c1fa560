#include "platform/Shell.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUrl>

namespace vorn::platform {
namespace {

void avisaFalha(const QString& target)
{
    // An open of the same file that fails while its box is still up (the
    // button pressed again and again) adds no box of its own.
    static QStringList emAviso;
    if (emAviso.contains(target)) return;
    emAviso << target;
    const auto fim = qScopeGuard([&target] { emAviso.removeOne(target); });
    messages().show(QStringLiteral("Não foi possível abrir \"%1\": não há programa associado ou o ficheiro não existe.")
                        .arg(target),
                    MsgKind::Warning);
}

class DesktopShell : public Shell {
public:
    bool open(const QString& target) override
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
            QObject::connect(p, &QProcess::finished, p, [p, target](int codigo, QProcess::ExitStatus estado) {
                p->deleteLater();
                if (estado != QProcess::NormalExit || codigo != 0)
                    avisaFalha(target);
            });
            p->start();
            if (p->waitForStarted())
                return true;
            delete p;
            return false;
        }
#endif
        return QDesktopServices::openUrl(url);
    }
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
    avisaFalha(target);
    return false;
}

} // namespace vorn::platform

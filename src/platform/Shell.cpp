#include "platform/Shell.h"
#include "platform/Messages.h"

#include <QDesktopServices>
#include <QUrl>

namespace vorn::platform {
namespace {

class DesktopShell : public Shell {
public:
    bool open(const QString& target) override
    {
        const QUrl url = target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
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
    messages().show(QStringLiteral("Não foi possível abrir \"%1\": não há programa associado ou o ficheiro não existe.")
                        .arg(target),
                    MsgKind::Warning);
    return false;
}

} // namespace vorn::platform

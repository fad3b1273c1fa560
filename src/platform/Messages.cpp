#include "platform/Messages.h"

#include <QApplication>
#include <QMessageBox>

namespace vorn::platform {
namespace {

class WidgetMessages : public Messages {
public:
    void show(const QString& text, MsgKind kind, const QString& title) override
    {
        const bool wasBusy = busy;
        if (wasBusy) hourglass(false);
        const QString caption = title.isEmpty() ? QStringLiteral("VORN") : title;
        switch (kind) {
        case MsgKind::Warning: QMessageBox::warning(nullptr, caption, text); break;
        case MsgKind::Critical: QMessageBox::critical(nullptr, caption, text); break;
        case MsgKind::Plain: {
            QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
            box.exec();
            break;
        }
        default: QMessageBox::information(nullptr, caption, text); break;
        }
        if (wasBusy) hourglass(true);
    }
    bool ask(const QString& text, const QString& title) override
    {
        const bool wasBusy = busy;
        if (wasBusy) hourglass(false);
        const auto r = QMessageBox::question(nullptr, title.isEmpty() ? QStringLiteral("VORN") : title, text,
                                             QMessageBox::Yes | QMessageBox::No);
        if (wasBusy) hourglass(true);
        return r == QMessageBox::Yes;
    }
    void hourglass(bool on) override
    {
        if (on == busy) return;
        busy = on;
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    }
    bool hourglassOn() const override { return busy; }

private:
    bool busy = false;
};

std::unique_ptr<Messages>& current()
{
    static std::unique_ptr<Messages> m = std::make_unique<WidgetMessages>();
    return m;
}

} // namespace

Messages& messages() { return *current(); }

std::unique_ptr<Messages> setMessages(std::unique_ptr<Messages> m)
{
    auto prev = std::move(current());
    current() = m ? std::move(m) : std::make_unique<WidgetMessages>();
    return prev;
}

} // namespace vorn::platform

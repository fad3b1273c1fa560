#include "platform/Messages.h"

#include <QtGlobal>

namespace vorn::platform {
namespace {

// Without a window system (the core alone): each text goes to the error
// output and a question is answered no.
class MensagensSemJanela : public Messages {
public:
    void show(const QString& text, MsgKind, const QString&) override { qWarning("%s", qUtf8Printable(text)); }
    bool ask(const QString& text, const QString&) override
    {
        qWarning("%s", qUtf8Printable(text));
        return false;
    }
    void hourglass(bool on) override { busy = on; }
    bool hourglassOn() const override { return busy; }

private:
    bool busy = false;
};

std::unique_ptr<Messages>& current()
{
    static std::unique_ptr<Messages> m = std::make_unique<MensagensSemJanela>();
    return m;
}

} // namespace

bool Messages::rowsChanged(const QString& notice, QStringList rows)
{
    rows.sort();
    QStringList& told = rowsTold_[notice];
    if (told == rows) return false;
    told = std::move(rows);
    return true;
}

Messages& messages() { return *current(); }

std::unique_ptr<Messages> setMessages(std::unique_ptr<Messages> m)
{
    auto prev = std::move(current());
    current() = m ? std::move(m) : std::make_unique<MensagensSemJanela>();
    return prev;
}

} // namespace vorn::platform

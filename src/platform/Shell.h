#pragma once
// The desktop's "open" of a file or a web address, behind an interface so that
// tests can record what would be opened.
#include <QString>
#include <QStringList>
#include <memory>

namespace vorn::platform {

class Shell {
public:
    virtual ~Shell() = default;
    // Opens a file (absolute path) or a web address with the desktop's default
    // program; false when it could not be handed over.
    virtual bool open(const QString& target) = 0;
};

Shell& shell();
std::unique_ptr<Shell> setShell(std::unique_ptr<Shell> s);

// Opens and tells the operator when the desktop could not open it.
bool openOrTell(const QString& target);

class RecordingShell : public Shell {
public:
    bool open(const QString& target) override { opened << target; return succeed; }
    QStringList opened;
    bool succeed = true;
};

class ScopedRecordingShell {
public:
    ScopedRecordingShell()
    { auto r = std::make_unique<RecordingShell>(); rec = r.get(); prev = setShell(std::move(r)); }
    ~ScopedRecordingShell() { setShell(std::move(prev)); }
    RecordingShell* operator->() const { return rec; }
private:
    RecordingShell* rec = nullptr;
    std::unique_ptr<Shell> prev;
};

} // namespace vorn::platform

#pragma once
// Message boxes and the hourglass pointer go through this interface, so that
// headless tests can see every text the operator would see.
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace vorn::platform {

// Plain is a box with no icon, only the text and an OK button.
enum class MsgKind { Info, Warning, Critical, Question, Plain };

class Messages {
public:
    virtual ~Messages() = default;
    // Shows a message and waits for the operator. While it is open the pointer
    // is the normal one; an hourglass that was showing is put back after it.
    virtual void show(const QString& text, MsgKind kind = MsgKind::Info, const QString& title = QString()) = 0;
    // Asks a yes/no question; true for yes.
    virtual bool ask(const QString& text, const QString& title = QString()) = 0;
    virtual void hourglass(bool on) = 0;
    virtual bool hourglassOn() const = 0;

    // A notice that names damaged rows is told when the rows it names
    // change, not at every refresh: true when `rows` (in any order) differ
    // from those that the notice `notice` named last, which they replace.
    bool rowsChanged(const QString& notice, QStringList rows);

private:
    QHash<QString, QStringList> rowsTold_;
};

// The interface in use. The program installs the message boxes and the
// override cursor (widgets/MensagensJanela.h); until then, and after
// setMessages(nullptr), each text goes to the error output and every
// question is answered no.
Messages& messages();
// Replaces the interface in use; returns the previous one.
std::unique_ptr<Messages> setMessages(std::unique_ptr<Messages> m);

// Shows the hourglass for a scope and restores the normal pointer after it.
class Hourglass {
public:
    Hourglass() { messages().hourglass(true); }
    ~Hourglass() { messages().hourglass(false); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// Records messages instead of showing them; answers questions with `answer`.
class RecordingMessages : public Messages {
public:
    struct Entry {
        QString text;
        MsgKind kind;
        QString title;
    };
    void show(const QString& text, MsgKind kind, const QString& title) override
    {
        entries.push_back({text, kind, title});
    }
    bool ask(const QString& text, const QString& title) override
    {
        entries.push_back({text, MsgKind::Question, title});
        return answer;
    }
    void hourglass(bool on) override { busy = on; }
    bool hourglassOn() const override { return busy; }
    QStringList texts() const
    {
        QStringList l;
        for (const auto& e : entries) l << e.text;
        return l;
    }

    std::vector<Entry> entries;
    bool answer = true;
    bool busy = false;
};

// Installs a RecordingMessages for a scope (tests) and puts the previous
// interface back afterwards.
class ScopedRecordingMessages {
public:
    ScopedRecordingMessages()
    {
        auto r = std::make_unique<RecordingMessages>();
        rec = r.get();
        prev = setMessages(std::move(r));
    }
    ~ScopedRecordingMessages() { setMessages(std::move(prev)); }
    RecordingMessages* operator->() const { return rec; }
    RecordingMessages& operator*() const { return *rec; }

private:
    RecordingMessages* rec = nullptr;
    std::unique_ptr<Messages> prev;
};

} // namespace vorn::platform

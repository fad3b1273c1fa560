#include "platform/Messages.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace vorn::platform;

TEST(Messages, RecorderSeesTextsAndRestoresPrevious)
{
    Messages* before = &messages();
    {
        ScopedRecordingMessages rec;
        messages().show(QStringLiteral("Erro!..."));
        { Hourglass h; EXPECT_TRUE(messages().hourglassOn()); }
        EXPECT_FALSE(messages().hourglassOn());
        EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Erro!...")});
    }
    EXPECT_EQ(before, &messages());
}

TEST(Messages, BoxShowsTheIconOfItsKind)
{
    const struct {
        MsgKind kind;
        QMessageBox::Icon icon;
    } cases[] = {
        {MsgKind::Plain, QMessageBox::NoIcon},
        {MsgKind::Info, QMessageBox::Information},
        {MsgKind::Warning, QMessageBox::Warning},
        {MsgKind::Critical, QMessageBox::Critical},
    };
    auto previous = setMessages(nullptr); // the real message boxes
    for (const auto& c : cases) {
        std::optional<QMessageBox::Icon> seen;
        QString title, text;
        QMessageBox::StandardButtons buttons;
        bool normalPointer = false;
        messages().hourglass(true);
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            normalPointer = QApplication::overrideCursor() == nullptr;
            seen = box->icon();
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            box->accept();
        });
        messages().show(QStringLiteral("As visadas não se intersectam !!!"), c.kind);
        ASSERT_TRUE(seen.has_value()) << int(c.kind);
        EXPECT_EQ(*seen, c.icon) << int(c.kind);
        EXPECT_EQ(title, QStringLiteral("VORN"));
        EXPECT_EQ(text, QStringLiteral("As visadas não se intersectam !!!"));
        EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The hourglass gives way to the normal pointer while the box is open.
        EXPECT_TRUE(normalPointer);
        EXPECT_TRUE(messages().hourglassOn());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        messages().hourglass(false);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    setMessages(std::move(previous));
}

TEST(Shell, FailureToOpenIsTold)
{
    ScopedRecordingMessages rec;
    ScopedRecordingShell sh;
    sh->succeed = false;
    EXPECT_FALSE(openOrTell(QStringLiteral("/tmp/temp.kml")));
    EXPECT_EQ(sh->opened, QStringList{QStringLiteral("/tmp/temp.kml")});
    ASSERT_EQ(rec->entries.size(), 1u);
    EXPECT_TRUE(rec->entries[0].text.contains(QStringLiteral("temp.kml")));
}

namespace {

// A stand-in xdg-open in `dir` that writes the file it was given to "aberto"
// beside it and ends with `saida`.
void xdgOpenDeTeste(const QTemporaryDir& dir, int saida)
{
    QFile script(dir.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QByteArray("#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/aberto\"\nexit ") + QByteArray::number(saida)
                 + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Until every opener started has ended and its end been handled.
void esperaOsAbridores()
{
    const QDeadlineTimer limite(30000);
    while (!qApp->findChildren<QProcess*>().isEmpty() && !limite.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
}

} // namespace

// The desktop's opener (xdg-open) reports by its exit status whether some
// program took the file; a failure that comes after the open was handed over
// is still told. A stand-in xdg-open on PATH plays the desktop.
TEST(Shell, DesktopOpenerFailureIsToldWhenItEnds)
{
    struct Caso { const char* nome; int saida; bool avisado; };
    const Caso casos[] = {
        {"viewer took it", 0, false},
        {"no program for the file", 3, true},
        {"viewer failed", 4, true},
    };
    const QByteArray pathAntes = qgetenv("PATH");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        xdgOpenDeTeste(dir, c.saida);
        qputenv("PATH", dir.path().toLocal8Bit() + ":" + pathAntes);

        ScopedRecordingMessages rec;
        auto anterior = setShell(nullptr); // the desktop's shell
        EXPECT_TRUE(openOrTell(QStringLiteral("/tmp/temp.kml")));
        esperaOsAbridores();
        setShell(std::move(anterior));
        qputenv("PATH", pathAntes);

        QFile aberto(dir.filePath(QStringLiteral("aberto")));
        ASSERT_TRUE(aberto.open(QIODevice::ReadOnly));
        EXPECT_EQ(aberto.readAll().trimmed(), QByteArray("/tmp/temp.kml"));
        if (c.avisado) {
            ASSERT_EQ(rec->entries.size(), 1u);
            EXPECT_TRUE(rec->entries[0].text.contains(QStringLiteral("temp.kml")));
        } else {
            EXPECT_TRUE(rec->entries.empty());
        }
    }
}

// "Mapa" pressed again and again while no program takes the file: the
// failures that end while the box about that file is open add no boxes of
// their own; once it is closed, the next failure is told again.
TEST(Shell, RepeatedFailuresOfOneFileShowOneBoxAtATime)
{
    struct CaixaModal : RecordingMessages {
        void show(const QString& text, MsgKind kind, const QString& title) override
        {
            RecordingMessages::show(text, kind, title);
            // The other openers end while this box is up.
            const auto aCorrer = [] {
                for (const QProcess* p : qApp->findChildren<QProcess*>())
                    if (p->state() != QProcess::NotRunning) return true;
                return false;
            };
            const QDeadlineTimer limite(30000);
            while (aCorrer() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::processEvents();
        }
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    xdgOpenDeTeste(dir, 3);
    const QByteArray pathAntes = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit() + ":" + pathAntes);
    auto* caixas = new CaixaModal;
    auto mensagensAntes = setMessages(std::unique_ptr<Messages>(caixas));
    auto shellAntes = setShell(nullptr);

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(openOrTell(QStringLiteral("/tmp/temp.kml")));
    esperaOsAbridores();
    EXPECT_EQ(caixas->entries.size(), 1u);
    EXPECT_TRUE(openOrTell(QStringLiteral("/tmp/temp.kml")));
    esperaOsAbridores();
    EXPECT_EQ(caixas->entries.size(), 2u);

    setShell(std::move(shellAntes));
    setMessages(std::move(mensagensAntes));
    qputenv("PATH", pathAntes);
}

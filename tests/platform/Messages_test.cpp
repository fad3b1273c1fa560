#include "platform/Messages.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QMessageBox>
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

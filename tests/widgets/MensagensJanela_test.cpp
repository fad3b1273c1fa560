/*
 * Checks, for each message kind, that the real message boxes show the matching icon, the program's
 * title, the given text and only an Ok button, and that an hourglass set beforehand gives way to
 * the normal pointer while the box is open and returns after it.
 */
#include "platform/Messages.h"
#include "widgets/MensagensJanela.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace vorn::platform;
using vorn::widgets::criaMensagensJanela;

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
    // setMessages hands back the sink in place, which is restored after the loop.
    auto previous = setMessages(criaMensagensJanela()); // the real message boxes
    for (const auto& c : cases) {
        std::optional<QMessageBox::Icon> seen;
        QString title, text;
        QMessageBox::StandardButtons buttons;
        bool normalPointer = false;
        messages().hourglass(true);
        // show waits until the box closes, so a zero-delay timer, run inside the box's own event
        // loop, reads the box and accepts it so that show can return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // With no modal box, seen stays empty and the assertion after show fails for that
            // kind.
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
        // Once the box closes, the hourglass is back on and its wait cursor is the override again.
        EXPECT_TRUE(messages().hourglassOn());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        messages().hourglass(false);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    setMessages(std::move(previous));
}

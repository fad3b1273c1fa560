#include "platform/Messages.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test binary gets a QApplication, so widget and SQL code can run;
// the offscreen platform is forced when no display is set.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A real message box would wait for a click that never comes: every test
    // starts with messages recorded; a test that wants real boxes installs them.
    vorn::platform::setMessages(std::make_unique<vorn::platform::RecordingMessages>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

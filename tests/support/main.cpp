#include <QApplication>
#include <gtest/gtest.h>

// Every test binary gets a QApplication, so widget and SQL code can run;
// the offscreen platform is forced when no display is set.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

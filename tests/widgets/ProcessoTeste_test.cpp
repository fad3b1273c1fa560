// What a test process leaves behind: nothing in the temporary folder, even
// where the session names no runtime folder (a CI job, a shell without a
// login), where Qt makes one in the temporary folder.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// What the run below does in a process of its own: a window shown.
TEST(ProcessoTeste, AWindowIsShown)
{
    QWidget w;
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
}

TEST(ProcessoTeste, ATestProcessLeavesNothingInTheTemporaryFolder)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    ambiente.insert(QStringLiteral("TMPDIR"), pasta.path());
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ProcessoTeste.AWindowIsShown")});
    // A bound on a hang only.
    ASSERT_TRUE(p.waitForFinished(240000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

} // namespace

#include "platform/Messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

// VORN_TESTE_QT: 1 a core application, 2 a graphical one without widgets,
// 3 a widget one whose files open through the desktop, as the program's do.
#if VORN_TESTE_QT == 3
#include "platform/Shell.h"
#include "widgets/ShellDesktop.h"
#include <QApplication>
using Aplicacao = QApplication;
#elif VORN_TESTE_QT == 2
#include <QGuiApplication>
using Aplicacao = QGuiApplication;
#else
#include <QCoreApplication>
using Aplicacao = QCoreApplication;
#endif

// The offscreen platform is forced when no display is set.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a session's runtime folder Qt makes "runtime-<user>" in the
    // temporary folder and leaves it there: the process gets one of its own,
    // removed when it ends.
    std::optional<QTemporaryDir> execucao;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        execucao.emplace(QDir::tempPath() + QStringLiteral("/vorn-teste-runtime-XXXXXX"));
        if (execucao->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao->path()));
    }
    Aplicacao app(argc, argv);
#if VORN_TESTE_QT == 3
    vorn::platform::setShell(vorn::widgets::criaShellDesktop());
#endif
    // A real message box would wait for a click that never comes: every test
    // starts with messages recorded; a test that wants real boxes installs them.
    vorn::platform::setMessages(std::make_unique<vorn::platform::RecordingMessages>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

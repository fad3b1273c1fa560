#pragma once
// Set-ups shared by the app tests: a program folder of its own for each test,
// and the demo program folder started up to the main window.
#include "app/Arranque.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "support/ImprimeQt.h"
#include "support/PastaDemo.h"
#include "support/TempHome.h"

#include <QString>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace vorn::app::testes {

// How long a test waits at most for what the program does by itself (a
// start-up, a read in the background): a bound on a hang, not on speed.
inline constexpr int ESPERA_MS = 120000;

// Types text key by key, accented letters too.
inline void escreve(QWidget* alvo, const QString& texto)
{
    for (QChar c : texto) {
        QTest::sendKeyEvent(QTest::Press, alvo, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, alvo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// An empty temporary folder as the program folder and a run of the program
// whose end does nothing. At the end the run goes (its windows, its layers
// and its state), the databases are closed and the folder let go.
// TearDown() then SetUp() starts again in a new one.
class PastaPrograma : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<TempHome>();
        ASSERT_TRUE(pasta->isValid());
        programa = std::make_unique<Programa>();
        programa->terminaPrograma = [] {};
    }

    void TearDown() override
    {
        programa.reset();
        platform::closeAllDatabases();
        pasta.reset();
    }

    // The run's shared state.
    Globais& globais() const { return programa->globais; }

    std::unique_ptr<TempHome> pasta;
    std::unique_ptr<Programa> programa;
};

// The demo program folder, started up (no minimum time) to the main window,
// which is active. Messages and opened files are recorded. The splash lives
// on as in the program, so what it read ahead is used.
class JanelaDemo : public PastaPrograma {
protected:
    void SetUp() override
    {
        PastaPrograma::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(copiaPastaDemo(pasta->path()));
        arranque = std::make_unique<Arranque>(*programa);
        Arranque& a = *arranque;
        a.setTempoMinimoMs(0);
        a.setTerminaAplicacao([](int) {});
        a.carrega();
        ASSERT_TRUE(QTest::qWaitFor([&a] { return a.desfecho() != Arranque::Desfecho::EmCurso; }, ESPERA_MS));
        ASSERT_EQ(a.desfecho(), Arranque::Desfecho::JanelaPrincipal) << mensagens->texts().join("\n").toStdString();
        w = programa->instancia<CartLocalizacaoOcorrencias_light>();
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, ESPERA_MS));
        // A first use of the toponymy connection takes over what the start-up
        // read ahead: the case's own writes never wait for that reading.
        platform::guardadoDaLigacao<int>(globais().bdToponimia, QStringLiteral("testes:leituraAntecipada"), {},
                                         [] { return std::make_shared<const int>(0); });
    }

    void TearDown() override
    {
        arranque.reset();
        PastaPrograma::TearDown();
    }

    platform::ScopedRecordingMessages mensagens;
    platform::ScopedRecordingShell shell;
    std::unique_ptr<Arranque> arranque;
    CartLocalizacaoOcorrencias_light* w = nullptr;
};

} // namespace vorn::app::testes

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

#include <QEvent>
#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace vorn::app::testes {

// Types text key by key, accented letters too.
inline void escreve(QWidget* alvo, const QString& texto)
{
    for (QChar c : texto) {
        QTest::sendKeyEvent(QTest::Press, alvo, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, alvo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Runs `registo` at each painting of `alvo` while it lives (for a list or a
// tree, pass its viewport): what the operator sees is read as it is painted.
class Pinturas : public QObject {
public:
    Pinturas(QWidget* alvo, std::function<void()> registo) : registo_(std::move(registo))
    {
        alvo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) registo_();
        return false;
    }

private:
    std::function<void()> registo_;
};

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
// which is active. Messages and opened files are recorded.
class JanelaDemo : public PastaPrograma {
protected:
    void SetUp() override
    {
        PastaPrograma::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(copiaPastaDemo(pasta->path()));
        Arranque a(*programa);
        a.setTempoMinimoMs(0);
        a.setTerminaAplicacao([](int) {});
        a.carrega();
        QTRY_VERIFY_WITH_TIMEOUT(a.desfecho() != Arranque::Desfecho::EmCurso, 10000);
        ASSERT_EQ(a.desfecho(), Arranque::Desfecho::JanelaPrincipal) << mensagens->texts().join("\n").toStdString();
        w = programa->instancia<CartLocalizacaoOcorrencias_light>();
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    platform::ScopedRecordingMessages mensagens;
    platform::ScopedRecordingShell shell;
    CartLocalizacaoOcorrencias_light* w = nullptr;
};

} // namespace vorn::app::testes

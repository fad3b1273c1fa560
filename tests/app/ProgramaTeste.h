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

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>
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

// A run of the demo program folder in a folder of its own, started up (no
// minimum time) to the main window. The splash lives on as in the program,
// so what it read ahead is used.
class CorridaDemo {
public:
    // Copies the folder and starts the run; failures are the test's.
    void arranca()
    {
        ASSERT_TRUE(pasta.isValid());
        ASSERT_NO_FATAL_FAILURE(copiaPastaDemo(pasta.path()));
        programa = std::make_unique<Programa>();
        programa->terminaPrograma = [] {};
        arranque = std::make_unique<Arranque>(*programa);
        Arranque& a = *arranque;
        a.setTempoMinimoMs(0);
        a.setTerminaAplicacao([](int) {});
        a.carrega();
        ASSERT_TRUE(QTest::qWaitFor([&a] { return a.desfecho() != Arranque::Desfecho::EmCurso; }, ESPERA_MS));
        ASSERT_EQ(a.desfecho(), Arranque::Desfecho::JanelaPrincipal) << mensagens();
        // A first use of the toponymy connection takes over what the start-up
        // read ahead: the case's own writes never wait for that reading.
        platform::guardadoDaLigacao<int>(programa->globais.bdToponimia, QStringLiteral("testes:leituraAntecipada"), {},
                                         [] { return std::make_shared<const int>(0); });
        aposArranque = programa->globais;
        pastaAposArranque = conteudo();
    }

    // The databases and settings files that are not as the start-up left
    // them.
    QStringList basesAlteradas() const
    {
        QStringList r;
        const QMap<QString, Ficheiro> agora = conteudo();
        for (auto f = pastaAposArranque.begin(); f != pastaAposArranque.end(); ++f)
            if ((f.key().endsWith(QStringLiteral(".sqlite")) || f.key().endsWith(QStringLiteral(".ini")))
                && !(agora.value(f.key()) == *f))
                r << f.key();
        return r;
    }

    // The main window loaded again as the hand-over loads it, over the
    // program's state as the start-up left it: the other windows unloaded, the
    // files written since removed and those changed put back.
    void recarrega()
    {
        programa->descarregaTodas();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        programa->globais = aposArranque;
        const QMap<QString, Ficheiro> agora = conteudo();
        for (auto f = agora.begin(); f != agora.end(); ++f) {
            const auto antes = pastaAposArranque.constFind(f.key());
            if (antes == pastaAposArranque.cend()) {
                if (QFileInfo(f.key()).isDir())
                    QDir(f.key()).removeRecursively();
                else
                    QFile::remove(f.key());
            } else if (!(*antes == *f)) {
                QFile ficheiro(f.key());
                ASSERT_TRUE(ficheiro.open(QIODevice::WriteOnly | QIODevice::Truncate)) << f.key().toStdString();
                ficheiro.write(antes->bytes);
            }
        }
        arranque = std::make_unique<Arranque>(*programa);
        arranque->setTerminaAplicacao([](int) {});
        arranque->Command1_Click();
        ASSERT_EQ(arranque->desfecho(), Arranque::Desfecho::JanelaPrincipal) << mensagens();
    }

    ~CorridaDemo()
    {
        arranque.reset();
        programa.reset();
        aposArranque = Globais{};
        platform::closeAllDatabases();
    }

    TempHome pasta;
    std::unique_ptr<Programa> programa;
    std::unique_ptr<Arranque> arranque;
    Globais aposArranque;

private:
    // A file or folder of the program folder: a database by its size and
    // time, any other file by its bytes.
    struct Ficheiro {
        qint64 tamanho = -1;
        QDateTime alterado;
        QByteArray bytes;
        bool operator==(const Ficheiro&) const = default;
    };
    QMap<QString, Ficheiro> conteudo() const
    {
        QMap<QString, Ficheiro> r;
        QDirIterator i(pasta.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                       QDirIterator::Subdirectories);
        while (i.hasNext()) {
            const QFileInfo f(i.next());
            Ficheiro c;
            if (f.isFile()) {
                c.tamanho = f.size();
                c.alterado = f.lastModified();
                if (!f.fileName().endsWith(QStringLiteral(".sqlite"))) {
                    QFile ficheiro(f.filePath());
                    if (ficheiro.open(QIODevice::ReadOnly)) c.bytes = ficheiro.readAll();
                    c.alterado = {};
                }
            }
            r.insert(f.filePath(), c);
        }
        return r;
    }
    QMap<QString, Ficheiro> pastaAposArranque;

    // What the recorded messages say, for a failure.
    static std::string mensagens()
    {
        const auto* r = dynamic_cast<const platform::RecordingMessages*>(&platform::messages());
        return r ? r->texts().join(QLatin1Char('\n')).toStdString() : std::string();
    }
};

// The demo program folder started up to the main window, which is active.
// Messages and opened files are recorded.
//
// Cases that leave the databases and the settings as they found them (they
// read, locate, map and fill windows) may share one run: their fixture
// overrides partilhada(), and CTest runs its cases in one process (vorn_test's
// CORRIDA_PARTILHADA). The first case takes the run as it started; each later
// one the main window loaded again (CorridaDemo::recarrega). A case that
// changes a database or the settings fails.
class JanelaDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (partilhada()) {
            std::unique_ptr<CorridaDemo>& c = corridaPartilhada();
            if (c) {
                ASSERT_NO_FATAL_FAILURE(c->recarrega());
            } else {
                c = std::make_unique<CorridaDemo>();
                ASSERT_NO_FATAL_FAILURE(c->arranca());
            }
            corrida = c.get();
        } else {
            propria = std::make_unique<CorridaDemo>();
            corrida = propria.get();
            ASSERT_NO_FATAL_FAILURE(propria->arranca());
        }
        pasta = &corrida->pasta;
        programa = corrida->programa.get();
        w = programa->instancia<CartLocalizacaoOcorrencias_light>();
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, ESPERA_MS));
    }

    void TearDown() override
    {
        if (partilhada() && corridaPartilhada()) {
            EXPECT_EQ(corridaPartilhada()->basesAlteradas(), QStringList{})
                << "a case that shares the run must leave its databases and settings as they were";
            // A shared run that a case left broken is not handed to the next.
            if (HasFailure()) corridaPartilhada().reset();
        }
        propria.reset();
    }

    static void TearDownTestSuite() { corridaPartilhada().reset(); }

    virtual bool partilhada() const { return false; }

    // The run's shared state.
    Globais& globais() const { return programa->globais; }

    platform::ScopedRecordingMessages mensagens;
    platform::ScopedRecordingShell shell;
    TempHome* pasta = nullptr;
    Programa* programa = nullptr;
    CartLocalizacaoOcorrencias_light* w = nullptr;

private:
    static std::unique_ptr<CorridaDemo>& corridaPartilhada()
    {
        static std::unique_ptr<CorridaDemo> c;
        return c;
    }
    std::unique_ptr<CorridaDemo> propria;
    CorridaDemo* corrida = nullptr;
};

} // namespace vorn::app::testes

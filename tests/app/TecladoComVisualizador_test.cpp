// The keyboard stays with the operator while the map viewer comes up beside
// the program, large enough for the maps: the program's main window and the
// real viewer, marble-qt, on
// a virtual screen with a window manager, the operator's typing sent through
// the screen as a keyboard's is. Skipped where Xvfb, openbox, marble-qt or
// xdotool are not installed (scripts/install-deps installs them).
#include "ProgramaTeste.h"
#include "app/Deteccoes.h"
#include "support/EcraVirtual.h"
#include "widgets/ShellDesktop.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTreeWidget>

using namespace vorn;
using namespace vorn::app;
using vorn::teste::EcraVirtual;
using vorn::teste::escreveEstado;
using vorn::teste::leEstado;

namespace {

// Set in the program's own process: the file where it says how far it is.
constexpr char JANELA[] = "VORN_TESTE_JANELA";

// A number of the program's state ("nome=N"); -1 before it is written.
int valorDoEstado(const QString& ficheiro, const QString& nome)
{
    for (const QString& linha : leEstado(ficheiro).split(QLatin1Char('\n')))
        if (linha.startsWith(nome + QLatin1Char('='))) return linha.mid(nome.size() + 1).toInt();
    return -1;
}

} // namespace

// The program, in a process of its own on the virtual screen: the demo
// program folder started up to the main window, on "Postos Vigia" with the
// keyboard in "Código", its maps going to the real viewer. It says in the
// file named by VORN_TESTE_JANELA when it is ready, how many detections it
// holds, how many times one of its windows got the keyboard and how many
// turns of its events it has run, until the file "<that>.fim" appears.
TEST(TecladoComVisualizador, JanelaDoPrograma)
{
    const QString estado = qEnvironmentVariable(JANELA);
    if (estado.isEmpty()) GTEST_SKIP() << "the program's window of TecladoComVisualizador.*, in a process of its own";
    TempHome pasta;
    ASSERT_TRUE(pasta.isValid());
    ASSERT_NO_FATAL_FAILURE(copiaPastaDemo(pasta.path()));
    auto programa = std::make_unique<Programa>();
    const auto fim = qScopeGuard([&programa] {
        programa.reset();
        platform::closeAllDatabases();
    });
    programa->terminaPrograma = [] {};
    {
        Arranque a(*programa);
        a.setTempoMinimoMs(0);
        a.setTerminaAplicacao([](int) {});
        a.carrega();
        QTRY_VERIFY_WITH_TIMEOUT(a.desfecho() != Arranque::Desfecho::EmCurso, 120000);
        ASSERT_EQ(a.desfecho(), Arranque::Desfecho::JanelaPrincipal);
    }
    auto* w = programa->instancia<CartLocalizacaoOcorrencias_light>();
    ASSERT_NE(w, nullptr);
    w->OptPvigia->click();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 120000));
    w->CmbPvigia->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(w->CmbPvigia->hasFocus(), 60000);
    int activacoes = 0;
    QObject::connect(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), &QGuiApplication::focusWindowChanged,
                     w, [&activacoes](QWindow* janela) {
                         if (janela) ++activacoes;
                     });
    const QDeadlineTimer limite(600000);
    for (int vez = 0; !QFile::exists(estado + QStringLiteral(".fim")) && !limite.hasExpired(); ++vez) {
        escreveEstado(estado, QStringLiteral("pronto\ndeteccoes=%1\nactivacoes=%2\nvez=%3\n")
                                  .arg(numeroDeteccoes(w->LVDeteccoes))
                                  .arg(activacoes)
                                  .arg(vez));
        QTest::qWait(50);
    }
}

// A detection added by typing opens its map in the viewer; the operator goes
// on typing the next detection, and it reaches the program, not the viewer.
TEST(TecladoComVisualizador, OTecladoFicaComOOperadorDepoisDeAdicionar)
{
    if (!qEnvironmentVariableIsEmpty(JANELA)) GTEST_SKIP() << "the program's own process";
    for (const char* p : {"marble-qt", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
            GTEST_SKIP() << p << " is not installed (scripts/install-deps installs it)";
    EcraVirtual ecra;
    if (!ecra.pronto()) GTEST_SKIP() << ecra.porqueNao();

    const QString estado = QDir(ecra.pasta()).filePath(QStringLiteral("estado"));
    teste::ProcessoDoTeste programa(JANELA, estado, QStringLiteral("TecladoComVisualizador.JanelaDoPrograma"));
    ASSERT_TRUE(programa.iniciado());
    const auto deteccoes = [&](int n) {
        return [&, n] { return leEstado(estado).contains(QStringLiteral("deteccoes=%1\n").arg(n)); };
    };
    ASSERT_TRUE(programa.espera([&] { return leEstado(estado).startsWith(QStringLiteral("pronto")); }, 300000))
        << "the program's main window never came up";
    // Typed as the operator types: the post, Enter, the bearing, Enter on the
    // bearing and Enter on "Adicionar".
    const auto escreve = [](const QString& posto, const QString& rumo) {
        const QStringList passos[] = {{"type", "--delay", "40", posto},
                                      {"key", "Return"},
                                      {"type", "--delay", "40", rumo},
                                      {"key", "--delay", "200", "Return", "Return"}};
        for (const QStringList& passo : passos) EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), passo), 0);
    };
    const auto dePrograma = [&](xcb_window_t w) { return ecra.pid(w) == programa.pid(); };

    escreve(QStringLiteral("PV01-01"), QStringLiteral("108.2"));
    ASSERT_TRUE(programa.espera(deteccoes(1), 120000)) << leEstado(estado).toStdString();
    // The single sight line's map comes up in the viewer beside the program.
    xcb_window_t visualizador = XCB_WINDOW_NONE;
    ASSERT_TRUE(programa.espera(
        [&] {
            for (xcb_window_t w : ecra.janelas())
                if (!dePrograma(w) && ecra.pid(w) && !ecra.janelasDe(*ecra.pid(w)).empty()) visualizador = w;
            return visualizador != XCB_WINDOW_NONE;
        },
        180000))
        << "the viewer never showed the map";
    // The first viewer opens large enough for the maps, as tall as the screen.
    const QRect moldura = ecra.moldura(visualizador);
    EXPECT_GE(moldura.width(), std::min(widgets::LARGURA_VISUALIZADOR, ecra.tamanho().width()));
    EXPECT_GE(moldura.height(), ecra.tamanho().height() * 9 / 10);
    // The keyboard with the program, and staying there.
    int seguidas = 0;
    EXPECT_TRUE(programa.espera(
        [&] {
            seguidas = dePrograma(ecra.activa()) ? seguidas + 1 : 0;
            return seguidas >= 10;
        },
        60000))
        << "the viewer has the keyboard";

    escreve(QStringLiteral("PV01-03"), QStringLiteral("73.8"));
    ASSERT_TRUE(programa.espera(deteccoes(2), 60000))
        << "the second detection never reached the program: " << leEstado(estado).toStdString();

    // The place the two lines locate comes up in a new viewer; the operator
    // clicks it and opens a box of its own with its keys: the box gets the
    // keyboard and the program never takes it back meanwhile.
    const std::optional<qint64> primeiro = ecra.pid(visualizador);
    xcb_window_t novo = XCB_WINDOW_NONE;
    ASSERT_TRUE(programa.espera(
        [&] {
            for (xcb_window_t w : ecra.janelas())
                if (const auto p = ecra.pid(w); p && !dePrograma(w) && p != primeiro && !ecra.janelasDe(*p).empty())
                    novo = w;
            return novo != XCB_WINDOW_NONE && dePrograma(ecra.activa());
        },
        180000))
        << "the located place's map never came up, or took the keyboard";
    const QRect mapa = ecra.moldura(novo);
    EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(mapa.right() - 150),
                                                            QString::number(mapa.center().y()), "click", "1"}),
              0);
    seguidas = 0;
    EXPECT_TRUE(programa.espera(
        [&] {
            seguidas = ecra.activa() == novo ? seguidas + 1 : 0;
            return seguidas >= 10;
        },
        60000))
        << "the viewer the operator clicked lost the keyboard";
    // Once the program has seen the click: its events run twice after it.
    const auto vistoPeloPrograma = [&] {
        const int vez = valorDoEstado(estado, QStringLiteral("vez"));
        EXPECT_TRUE(programa.espera([&] { return valorDoEstado(estado, QStringLiteral("vez")) >= vez + 2; }, 60000));
        return valorDoEstado(estado, QStringLiteral("activacoes"));
    };
    const int activacoes = vistoPeloPrograma();
    EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", "ctrl+o"}), 0);
    seguidas = 0;
    EXPECT_TRUE(programa.espera(
        [&] {
            const xcb_window_t a = ecra.activa();
            seguidas = a != novo && ecra.pid(a) == ecra.pid(novo) ? seguidas + 1 : 0;
            return seguidas >= 10;
        },
        60000))
        << "the viewer's own box did not keep the keyboard";
    EXPECT_EQ(vistoPeloPrograma(), activacoes) << "the program took the keyboard from the viewer's own box";
}

// The main window comes back from the navigation window where the operator
// left it: the program on a virtual screen with a window manager, the main
// window moved through the window manager as the operator moves it.
// Skipped where Xvfb or openbox is not installed (scripts/install-deps
// installs them).
#include "ProgramaTeste.h"
#include "app/Rotas.h"
#include "support/EcraVirtual.h"

#include <QPushButton>

using namespace vorn;
using namespace vorn::app;
using vorn::teste::EcraVirtual;
using vorn::teste::escreveEstado;
using vorn::teste::leEstado;

namespace {

// Set in the program's own process: the file where it says how far it is.
constexpr char LUGAR[] = "VORN_TESTE_LUGAR";

} // namespace

// The program, in a process of its own on the virtual screen: the demo
// program folder started up to the main window. At "<file>.vai" it goes to
// the navigation window ("Rotas"), at "<file>.volta" back ("Localizações").
// It says in the file named by VORN_TESTE_LUGAR how many times it came back,
// whether it is in the navigation window and where it sees its main
// window's client area, until the file "<that>.fim" appears.
TEST(LugarDaJanela, JanelaDoPrograma)
{
    const QString estado = qEnvironmentVariable(LUGAR);
    if (estado.isEmpty()) GTEST_SKIP() << "the program's window of LugarDaJanela.*, in a process of its own";
    platform::ScopedRecordingMessages mensagens;
    platform::ScopedRecordingShell shell;
    testes::CorridaDemo corrida;
    ASSERT_NO_FATAL_FAILURE(corrida.arranca());
    auto* w = corrida.programa->instancia<CartLocalizacaoOcorrencias_light>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, testes::ESPERA_MS));
    const QString vai = estado + QStringLiteral(".vai"), volta = estado + QStringLiteral(".volta"),
                  fim = estado + QStringLiteral(".fim");
    int voltas = 0;
    navegacao::rotas* r = nullptr;
    const QDeadlineTimer limite(600000);
    while (!QFile::exists(fim) && !limite.hasExpired()) {
        const QPoint area = w->geometry().topLeft();
        escreveEstado(
            estado,
            QStringLiteral("voltas=%1 rotas=%2 area=%3,%4\n").arg(voltas).arg(r ? 1 : 0).arg(area.x()).arg(area.y()));
        QTest::qWait(50);
        if (!r && QFile::remove(vai)) {
            w->Command3->click();
            r = corrida.programa->instancia<navegacao::rotas>();
            ASSERT_NE(r, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(r, testes::ESPERA_MS));
            ASSERT_FALSE(w->isVisible());
        } else if (r && QFile::remove(volta)) {
            r->Command2->click();
            r = nullptr;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w, testes::ESPERA_MS));
            ++voltas;
        }
    }
}

// The operator moves the main window, goes to the navigation window and
// comes back with "Localizações", three times over, each time to another
// place: the main window comes back each time where it was left.
TEST(LugarDaJanela, LocalizacoesMostraAJanelaPrincipalOndeOOperadorADeixou)
{
    if (!qEnvironmentVariableIsEmpty(LUGAR)) GTEST_SKIP() << "the program's own process";
    EcraVirtual ecra;
    if (!ecra.pronto()) GTEST_SKIP() << ecra.porqueNao();

    const QString estado = QDir(ecra.pasta()).filePath(QStringLiteral("estado"));
    teste::ProcessoDoTeste programa(LUGAR, estado, QStringLiteral("LugarDaJanela.JanelaDoPrograma"));
    ASSERT_TRUE(programa.iniciado());
    const auto pede = [&](const char* passo) {
        QFile(estado + QLatin1Char('.') + QLatin1String(passo)).open(QIODevice::WriteOnly);
    };
    // The program in the navigation window or not, after `voltas` ways back,
    // seeing its main window's client area where the screen has it.
    const auto programaEm = [&](int voltas, bool rotas, xcb_window_t janela) {
        const QPoint a = ecra.area(janela).topLeft();
        return leEstado(estado)
               == QStringLiteral("voltas=%1 rotas=%2 area=%3,%4\n")
                      .arg(voltas)
                      .arg(rotas ? 1 : 0)
                      .arg(a.x())
                      .arg(a.y());
    };
    ASSERT_TRUE(programa.espera([&] { return leEstado(estado).startsWith(QStringLiteral("voltas=0 ")); }, 300000))
        << "the program's main window never came up";
    // The program's one window on the screen, once it stands still for a
    // while (the window manager has done with it).
    xcb_window_t janela = XCB_WINDOW_NONE;
    const auto parada = [&] {
        QRect antes;
        int seguidas = 0;
        return programa.espera(
            [&] {
                const std::vector<xcb_window_t> w = ecra.janelasDe(programa.pid(), {100, 100});
                janela = w.size() == 1 ? w.front() : xcb_window_t(XCB_WINDOW_NONE);
                const QRect agora = janela == XCB_WINDOW_NONE ? QRect() : ecra.moldura(janela);
                seguidas = agora.isValid() && agora == antes ? seguidas + 1 : 0;
                antes = agora;
                return seguidas >= 10;
            },
            60000);
    };
    // Hidden, and let go by the window manager.
    const auto solta = [&](xcb_window_t w) {
        xcb_query_tree_reply_t* r = xcb_query_tree_reply(ecra.x(), xcb_query_tree(ecra.x(), w), nullptr);
        const bool naRaiz = r && r->parent == ecra.raiz();
        std::free(r);
        return naRaiz && !ecra.visivel(w);
    };

    const QPoint lugares[] = {{37, 53}, {911, 127}, {413, 509}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(parada()) << "the main window is not on the screen";
        const QPoint lugar = lugares[i];
        ecra.moveRedimensiona(janela, QRect(lugar, ecra.area(janela).size()));
        ASSERT_TRUE(programa.espera([&] { return ecra.moldura(janela).topLeft() == lugar; }, 60000))
            << "the window manager did not move the window";
        // Each click of the operator comes after what the program was
        // shown before it: the move, and the main window let go.
        ASSERT_TRUE(programa.espera([&] { return programaEm(i, false, janela); }, 60000))
            << "the program never saw its window moved: " << leEstado(estado).toStdString();
        pede("vai");
        ASSERT_TRUE(programa.espera([&] { return solta(janela) && programaEm(i, true, janela); }, 300000))
            << "the main window is still on the screen: " << leEstado(estado).toStdString();
        pede("volta");
        ASSERT_TRUE(programa.espera(
            [&] { return leEstado(estado).startsWith(QStringLiteral("voltas=%1 ").arg(i + 1)); }, 300000))
            << "the program never came back";
        ASSERT_TRUE(parada()) << "the main window did not come back";
        EXPECT_EQ(ecra.moldura(janela).topLeft(), lugar);
    }
}

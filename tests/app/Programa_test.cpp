/*
 * Runs two Programa objects side by side and checks that each one's main window labels its radius
 * buttons from that run's own globais. It also checks that destroying one run deletes its window,
 * while the other run still returns its own window as the instance and keeps it visible.
 */
#include "app/Programa.h"

#include "app/MainWindow.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "support/ImprimeQt.h"
#include "support/TempHome.h"

#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using app::CartLocalizacaoOcorrencias_light;

// Two runs side by side: each window reads the state of the run that loaded
// it, and a run that ends takes its windows with it and leaves the other's.
TEST(Programa, EachRunHandsItsOwnStateToItsWindowsAndTakesThemWithIt)
{
    TempHome pasta;
    ASSERT_TRUE(pasta.isValid());
    platform::ScopedRecordingMessages mensagens;
    {
        auto primeiro = std::make_unique<app::Programa>();
        app::Programa segundo;
        // Each run gets distinct radii (35 to 37 and 60 to 62), so a button label shows which
        // run's state the window read.
        for (auto [programa, raio] : {std::pair{primeiro.get(), 35}, std::pair{&segundo, 60}}) {
            programa->terminaPrograma = [] {};
            programa->globais.raioKm1 = raio;
            programa->globais.raioKm2 = raio + 1;
            programa->globais.raioKm3 = raio + 2;
        }
        auto* daquele = primeiro->mostra<CartLocalizacaoOcorrencias_light>();
        auto* deste = segundo.mostra<CartLocalizacaoOcorrencias_light>();
        ASSERT_NE(daquele, deste);
        EXPECT_EQ(daquele->CMDraio->text(), QStringLiteral("R35km"));
        EXPECT_EQ(deste->CMDraio->text(), QStringLiteral("R60km"));
        // With 60 + 2 in raioKm3, cmdR125 is expected to read R62km.
        EXPECT_EQ(deste->cmdR125->text(), QStringLiteral("R62km"));

        // A QPointer becomes null once its widget is deleted, so it can still be checked after
        // primeiro is reset.
        QPointer<QWidget> fechada = daquele;
        primeiro.reset();
        EXPECT_TRUE(fechada.isNull());
        EXPECT_EQ(segundo.instancia<CartLocalizacaoOcorrencias_light>(), deste);
        EXPECT_TRUE(deste->isVisible());
    }
    platform::closeAllDatabases();
}

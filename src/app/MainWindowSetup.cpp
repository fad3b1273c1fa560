// "...": the administration window, the main window hidden while it is open.
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "app/Setup.h"
#include "platform/Falhas.h"
#include "widgets/Janelas.h"
#include "widgets/ListHelpers.h"

#include <QPushButton>

namespace vorn::app {

void CartLocalizacaoOcorrencias_light::ligaSetup()
{
    connect(cmdsetup, &QPushButton::clicked, this, [this] {
        const bool novo = !programa_.carregada<recursos::Setup>();
        recursos::Setup* setup = programa_.carrega<recursos::Setup>();
        if (novo)
            connect(setup, &recursos::Setup::descarregada, this, [this] {
                // The posts may have changed: the picker offers them as they are now.
                try {
                    programa_.globais.reabrePostos();
                    enchePostosVigia();
                } catch (const std::exception& e) {
                    platform::mostraFalha(e);
                }
                show();
            });
        setup->show();
        hide();
    });
}

} // namespace vorn::app

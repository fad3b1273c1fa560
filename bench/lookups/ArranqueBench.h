#pragma once
// The program's start-up as the benchmarks that click through its windows
// run it (they link vorn_app).
#include "app/Arranque.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "platform/Messages.h"

#include <QLatin1Char>

#include <cstdio>

namespace vorn::bench {

// Runs the start-up of `programa` through `arranque`, with no minimum time
// and nothing ended: the main window, or nullptr with the messages told in
// `msgs` printed when the start-up did not reach it.
inline app::CartLocalizacaoOcorrencias_light*
arrancaAteJanelaPrincipal(app::Programa& programa, app::Arranque& arranque, const platform::RecordingMessages& msgs)
{
    programa.terminaPrograma = [] {};
    arranque.setTempoMinimoMs(0);
    arranque.setTerminaAplicacao([](int) {});
    arranque.carrega();
    auto* w = programa.instancia<app::CartLocalizacaoOcorrencias_light>();
    if (arranque.desfecho() == app::Arranque::Desfecho::JanelaPrincipal && w) return w;
    std::fprintf(stderr, "the start-up did not reach the main window:\n%s\n",
                 qPrintable(msgs.texts().join(QLatin1Char('\n'))));
    return nullptr;
}

} // namespace vorn::bench

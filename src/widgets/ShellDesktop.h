#pragma once
// The desktop's "open" (platform/Shell.h) as the program does it: map files
// to the map viewer of the installation (vorn.ini's "visualizadorMapas",
// else marble-qt, else xdg-open), told where to look and, through
// NetworkManager on the system bus, on the street map when the machine is
// online; anything else to the desktop's opener, whose failure is told when
// it ends.
//
// The viewer the program started before is asked to close as its close
// button does, so that it keeps where and how large the operator put its
// window, and the next one opens there; marble-qt, the first time, opens
// beside the program's window, large enough for the maps. A viewer coming
// up never takes the keyboard from the operator. The viewer started last is
// recorded in the program folder ("visualizador.txt": its process number,
// start and boot), so that a later run closes it too, and no process that is
// not that one or does not run the viewer's program.
#include "platform/Shell.h"

#include <QRect>
#include <QString>
#include <memory>

namespace vorn::widgets {

inline const QString REGISTO_VISUALIZADOR = QStringLiteral("visualizador.txt");

// The map viewer's window the first time, as the place and size of its frame
// in the screen's free area `livre`: as tall as the free area and
// LARGURA_VISUALIZADOR pixels wide (or as wide as the free area, when
// narrower); beside the program's window `programa` (its frame; empty when
// unknown) where there is room for it, the right side first; else at the
// right edge, where the program's window, which stays on top, covers the
// viewer's side panel rather than its map.
inline constexpr int LARGURA_VISUALIZADOR = 1050;
QRect janelaInicialVisualizador(const QRect& livre, const QRect& programa);

// NetworkManager's answer within this time, or the machine counts as offline
// and the viewer opens the offline map.
inline constexpr int ESPERA_LIGACAO_MS = 300;

// Made once the application object exists (it sends the waiting maps to the
// viewer before the program ends).
std::unique_ptr<platform::Shell> criaShellDesktop(int esperaLigacaoMs = ESPERA_LIGACAO_MS);

} // namespace vorn::widgets

#pragma once
// The desktop's "open" (platform/Shell.h) as the program does it: map files
// to the map viewer of the installation (vorn.ini's "visualizadorMapas",
// else marble-qt, else xdg-open), told where to look and, through
// NetworkManager on the system bus, on the street map when the machine is
// online; anything else to the desktop's opener, whose failure is told when
// it ends.
#include "platform/Shell.h"

#include <memory>

namespace vorn::widgets {

// Made once the application object exists (it sends the waiting maps to the
// viewer before the program ends).
std::unique_ptr<platform::Shell> criaShellDesktop();

} // namespace vorn::widgets

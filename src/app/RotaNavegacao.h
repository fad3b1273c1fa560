#pragma once
// The route of the navigation window as the airstrip lists and layers of
// the other windows consult it. Consulting it may load the navigation
// window, hidden, which then runs its own load.
#include "resources/Pistas.h"

#include <memory>

namespace vorn::app {

recursos::EstadoRota& rotaNavegacao();

// Puts in place the route that is consulted; gives the previous one back.
std::unique_ptr<recursos::EstadoRota> setRotaNavegacao(std::unique_ptr<recursos::EstadoRota> rota);

} // namespace vorn::app

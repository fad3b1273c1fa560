/*
 * Keeps one route for the whole process, starting as an empty route with no waypoints;
 * setRotaNavegacao swaps in a new one, falls back to the empty route when given null, and returns
 * the one it replaced.
 */
#include "app/RotaNavegacao.h"

namespace vorn::app {

namespace {

// Where no navigation window answers: a route without waypoints.
class SemRota : public recursos::EstadoRota {
public:
    int numeroPontos() override { return 0; }
    std::optional<int> ordemSeleccionada() override { return std::nullopt; }
};

std::unique_ptr<recursos::EstadoRota>& actual()
{
    static std::unique_ptr<recursos::EstadoRota> r = std::make_unique<SemRota>();
    return r;
}

} // namespace

recursos::EstadoRota& rotaNavegacao() { return *actual(); }

std::unique_ptr<recursos::EstadoRota> setRotaNavegacao(std::unique_ptr<recursos::EstadoRota> rota)
{
    if (!rota) rota = std::make_unique<SemRota>();
    actual().swap(rota);
    return rota;
}

} // namespace vorn::app

/*
 * Holds the state of one run: the default end action exits the event loop with code 0, the route
 * adapter forwards every query to the navigation window, and guardaCamada owns each boundary layer
 * while Globais keeps only a raw pointer to it.
 */
#include "app/Programa.h"

#include "app/Rotas.h"
#include "geo/LimitesAdmin.h"
#include "resources/Pistas.h"

#include <QCoreApplication>

namespace vorn::app {

namespace {

// Each call goes through carrega, so asking for the route loads the navigation window if it is not
// loaded and then answers from that single instance.
class RotaDaJanela : public recursos::EstadoRota {
public:
    explicit RotaDaJanela(Programa& p) : programa_(p) {}
    int numeroPontos() override { return programa_.carrega<navegacao::rotas>()->numeroPontos(); }
    std::optional<navegacao::IdPonto> seleccionado() override
    {
        return programa_.carrega<navegacao::rotas>()->seleccionado();
    }
    void rotaMudou() override { programa_.carrega<navegacao::rotas>()->rotaMudou(); }

private:
    Programa& programa_;
};

} // namespace

// rota_ holds a reference to this Programa, so it must not be used after the Programa is
// destroyed.
Programa::Programa() : terminaPrograma([] { QCoreApplication::exit(0); }), rota_(std::make_unique<RotaDaJanela>(*this))
{}

Programa::~Programa() = default;

void Programa::guardaCamada(std::unique_ptr<LimitesAdmin> camada, LimitesAdmin*& destino)
{
    destino = camada.get();
    camadas_.push_back(std::move(camada));
}

recursos::EstadoRota& Programa::rota() { return *rota_; }

} // namespace vorn::app

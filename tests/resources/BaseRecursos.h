#pragma once
// The list fixture (support/BaseListas.h) for the resource tests, and a
// route as a window would hold it.
#include "support/BaseListas.h"

#include "resources/ListaRecursos.h"
#include "resources/Pistas.h"

#include <functional>
#include <optional>
#include <utility>

namespace vorn::testes {

using BaseRecursos = BaseListas;

// The route as a window would hold it; `aoContar` runs when it is first asked.
// `ordem` is the selected waypoint's number; the tests write their routes
// into an empty table in order, so its row is the same number.
struct RotaFalsa : recursos::EstadoRota {
    int pontos = 0;
    std::optional<int> ordem;
    std::function<void()> aoContar;
    int numeroPontos() override
    {
        if (aoContar) std::exchange(aoContar, nullptr)();
        return pontos;
    }
    std::optional<navegacao::IdPonto> seleccionado() override
    {
        if (!ordem) return std::nullopt;
        return navegacao::IdPonto{*ordem, *ordem};
    }
};

} // namespace vorn::testes

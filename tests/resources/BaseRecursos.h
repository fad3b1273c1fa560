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
// into an empty table in order, so its row is the same number, and the
// waypoint is as that row of `local` holds it when asked (when it has one),
// or as `mostrado` says (the list shown before the table changed).
struct RotaFalsa : recursos::EstadoRota {
    explicit RotaFalsa(const QSqlDatabase* local = nullptr) : local(local) {}
    const QSqlDatabase* local;
    int pontos = 0;
    std::optional<int> ordem;
    std::function<void()> aoContar;
    std::optional<navegacao::IdPonto> mostrado;
    int mudancas = 0; // rotaMudou() calls
    int numeroPontos() override
    {
        if (aoContar) std::exchange(aoContar, nullptr)();
        return pontos;
    }
    std::optional<navegacao::IdPonto> seleccionado() override
    {
        if (mostrado) return mostrado;
        if (!ordem) return std::nullopt;
        if (local)
            for (const navegacao::PontoRota& p : navegacao::Rota(*local).pontos())
                if (p.linha == *ordem) return p.id();
        navegacao::IdPonto p;
        p.linha = p.ordem = *ordem;
        return p;
    }
    void rotaMudou() override { ++mudancas; }
};

} // namespace vorn::testes

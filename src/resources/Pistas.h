#pragma once
// Lists of table pistas_geral (airstrips, helipads and aerial-means centres):
// by name or by whole km from the selected waypoint of the route
// (listaPistas), and the nearest to a place with exact distance and bearing
// (listaPistasProximas). Both rank by exact distance, strips without a
// position last, and follow the fill rules of ListaRecursos.h.
#include "navigation/Rota.h"
#include "resources/ListaRecursos.h"

#include <optional>
#include <utility>

namespace vorn::recursos {

// The route as the window that shows it holds it.
class EstadoRota {
public:
    virtual ~EstadoRota() = default;
    // Rows of the route list. Reading it may load the window that shows it,
    // whose load may fill an airstrip list in its turn.
    virtual int numeroPontos() = 0;
    // The selected waypoint as the list shows it; none when no row is
    // selected.
    virtual std::optional<navegacao::IdPonto> seleccionado() = 0;
    // The selected waypoint's row no longer holds what the list shows: the
    // operator is told (navegacao::MSG_ROTA_MUDOU) and the list read again.
    virtual void rotaMudou() = 0;
};

// x and y of the selected waypoint in table rotas of `local`; none when no
// row is selected, or when its row no longer holds it (rota.rotaMudou() is
// then called). Throws platform::DbError when x or y is Null (94), no
// number (13), or not finite or beyond 1e12 (6).
std::optional<std::pair<double, double>> pontoSeleccionado(const AbreBase& local, EstadoRota& rota);

// With `distancias` set and waypoints in the route: the strips of the filter
// by whole km from the selected waypoint (columns "Nome", "tipo de pista",
// "Dist_km", a third of the list each; an empty result still replaces the
// columns). With no waypoint `distancias` is cleared, and without it the
// strips come by name (columns "Nome", "tipo de pista", "cma", half the list
// each, cma as True or False; an empty result only removes the rows). No
// selected waypoint, or its row no longer holding it (pontoSeleccionado):
// the list stays as it was. Tags are `codigo pista`; each row also
// names its own row of the table, as codes may repeat.
Lista listaPistas(const AbreBase& toponimia, const AbreBase& local, EstadoRota& rota, bool pistas, bool helipistas,
                  bool& distancias, bool soCma);

// The strips of the filter nearest to (x, y): columns "Nome" (the list's
// width / 4.2), "tipo de pista", "Dist_km" and "Rumo" (width / 4.5 each),
// replaced even when no strip is found. Distance "000.0" with "km", or in
// nautical miles with "mn"; the bearing from the strip to the point "000.0"
// with "º" (the negative mark of calculaRumo for a strip on the point).
Lista listaPistasProximas(const AbreBase& toponimia, double x, double y, bool pistas, bool helipistas, bool soCma,
                          bool milhasNauticas);

inline constexpr double KM_POR_MILHA_NAUTICA = 1.852;

} // namespace vorn::recursos

#pragma once
// The route list: one row per waypoint with the leg that starts there, and
// actualizaRota, which appends a waypoint when asked, rebuilds the list from
// table rotas and ends by writing the route map and handing it to the viewer.
#include "navigation/Rota.h"
#include "platform/Lista.h"

#include <optional>
#include <vector>

namespace vorn::navegacao {

// Where the route and the aircraft are read.
struct BasesRota {
    platform::AbreBase local;     // table rotas
    platform::AbreBase toponimia; // aereos and aercaracteristicas
};

// Font size of the route list.
inline constexpr double LETRA_ROTA = 7;

// The list of the waypoints: headers "Id", "Nome", "Tipo", "Lat", "Lon",
// "Dist", "Rumo", "Tempo" (0.03, 0.30, 0.20, 0.10, 0.10, 0.07, 0.09, 0.09 of
// the list's width), font size 7; per waypoint its number (also the tag),
// its row of the table, its texts, the tool tip "ordem - Nome - Tipo - Lat -
// Lon" and, but for the last, the leg to the next one, timed when a speed in
// km/h is given.
platform::Lista listaRota(const std::vector<PontoRota>& pontos, std::optional<double> kmh);

// True when every leg of the route has a flight time at `kmh` that the list
// can write (a finite number of minutes within 32 bits).
bool temposEscreviveis(const std::vector<PontoRota>& pontos, double kmh);

// The refresh of the route list. With `acrescentar` it first appends the
// waypoint of the last six arguments (a full route is refused with a
// message); the others are then ignored. Legs are timed at the working speed
// of the aircraft with call-sign `indicativo`, the row `aeronave` of table
// aereos (its rowid) where it still has that call-sign (an empty call-sign
// times nothing; an aircraft whose speed gives no time to every leg is told
// to the operator). Rows left out of the route and waypoints without a
// position are told. It ends by writing the route map and handing it to the
// viewer. A route that cannot be read is told to the operator: the list gets
// its headers and no row, and no map is written. `mostrados` takes each
// listed waypoint as the list shows it, row by row.
platform::Lista actualizaRota(const BasesRota& bases, bool acrescentar, const QString& indicativo, double x, double y,
                              const QString& nome, const QString& tipo, const QString& lat, const QString& lon,
                              const QVariant& aeronave = QVariant(), std::vector<IdPonto>* mostrados = nullptr);

} // namespace vorn::navegacao

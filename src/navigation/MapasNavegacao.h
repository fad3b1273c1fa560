#pragma once
// The maps of the navigation window besides the route: a circle around a
// waypoint, the typed coordinates, a toponym found and the place handed over
// by the main window. Each is written to "temp.kml" in the program folder
// and handed to the viewer, opened over its place; a map that is refused or
// cannot be written is told and the file is left as it was. Every text in
// them is escaped.
#include "maps/BalaoLocal.h"
#include "maps/MapaPrincipal.h"
#include "navigation/Rota.h"

#include <QSqlDatabase>
#include <QString>
#include <cstdint>
#include <functional>

namespace vorn::maps {
class DocumentoKml;
}

namespace vorn::navegacao {

// The parish of a point as freguesiaDoPonto gives it.
struct FreguesiaPonto {
    QString distrito, concelho, freguesia;
    std::int32_t ine = 0;
};

// The lines of the radius map of a waypoint with a position: the style of
// the circle, the waypoint named by its own name with its kind, parish and
// position in the balloon, then the circle of `raioKm` km.
void documentoRaioPonto(maps::DocumentoKml& kml, const PontoRota& p, const FreguesiaPonto& f, std::int32_t raioKm);

// The radius map around waypoint `ponto` of table rotas in `local`, its
// parish looked up by `freguesia`. Refused, nothing written: a radius out of
// range, a waypoint whose row no longer holds it (MSG_ROTA_MUDOU), a
// waypoint without a position. A read of the route that fails is told
// ("number - description") and nothing is written; a parish lookup that
// fails is told the same way and the map is still written, its district,
// council and parish empty and its INE 0.
maps::MapaEscrito desenhaRaioPonto(const QSqlDatabase& local, const IdPonto& ponto, std::int32_t raioKm,
                                   const std::function<FreguesiaPonto(double x, double y)>& freguesia);

// The one point "Coordenadas" without description.
maps::MapaEscrito mapaCoordenadas(double x, double y);

// A toponym: its name, and the district and council pickers' texts and the
// kind label in the balloon.
maps::MapaEscrito mapaToponimo(const QString& nome, const QString& distrito, const QString& concelho,
                               const QString& tipo, double x, double y);

// The place handed over: named by its txtLocal, the twelve labelled values
// of the panel in the balloon. Refused when its txtX or txtY is not a number
// as a whole, or its x not above 0 (no place handed over).
maps::MapaEscrito mapaLocalSeleccionado(const maps::PainelMapa& painel);

} // namespace vorn::navegacao

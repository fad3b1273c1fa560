#pragma once
// The route map: every leg as a line named "Rotas" and every waypoint as a
// point whose balloon gives its kind and the bearing and distance of the leg
// that starts there, written to "temp.kml" in the program folder and handed
// to the viewer.
#include "navigation/Rota.h"

#include <QString>
#include <vector>

namespace vorn::maps {
class DocumentoKml;
}

namespace vorn::navegacao {

// The lines of the route's document, from the header with its document
// element to the footer: for each waypoint but the last, the leg to the next
// one and then its point; then the last point. Texts from the table are
// escaped. A waypoint without a position has no point and no leg.
void documentoRota(maps::DocumentoKml& kml, const std::vector<PontoRota>& pontos);

// Reads the route from `local`, writes "temp.kml" and hands it to the viewer,
// opened over the middle of the route (15 km up at least, one and a half
// times its larger side).
// A route that cannot be read, a waypoint without a WGS84 position or a file
// that cannot be written is told to the operator, the file is left as it was
// and nothing is opened; false then.
bool escreveKmlRotas(const QSqlDatabase& local);

// The same from waypoints already read.
bool escreveKmlRotas(const std::vector<PontoRota>& pontos);

} // namespace vorn::navegacao

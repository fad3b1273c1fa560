#pragma once
// The resource layers: KML maps of the water points, the scooping points, the
// airstrips and the lookout posts, written to "temp.kml" in the program folder
// and handed to the viewer, opened over what they show.
//
// Every row is read before the file is touched: a database that cannot be
// opened or read is told to the operator ("number - description") and the
// previous map stays whole; false then. Rows without a usable position (a
// Null, a text or a point with no WGS84 place) are left off the map and named
// in one notice. Every text in the file is escaped.
#include "resources/Pistas.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace vorn::maps {
class DocumentoKml;
}

namespace vorn::recursos {

// Water points mapped, before the ties with the last one.
inline constexpr int PONTOS_AGUA_CAMADA = 25;

// One column of a result row: its name as the query gives it, and its value.
struct Campo {
    QString nome;
    QVariant valor;
};
using Campos = std::vector<Campo>;

// The balloon text of a row: the first column always as name, ": ", value
// and CR (an empty value for Null), then each further column that is not
// Null likewise. Values in default number text (a number that is not finite
// empty, its row named in a notice of the layer); names and values escaped.
QString descricaoCampos(const Campos& linha);

// One placemark of a layer.
struct MarcadorCamada {
    QString nome;
    QString descricao; // the text inside the description element
    double x = 0, y = 0;
};

// The lines of a layer: header with its document element, an indented
// placemark per entry, footer.
void documentoCamada(maps::DocumentoKml& kml, const std::vector<MarcadorCamada>& marcadores);

// The 25 water points (any access) nearest to (x, y) and every one in the
// same whole metre as the 25th, nearest first, each described by its x, y,
// ID, Dist (whole metres), lat, lon and nome.
bool mostraPaguaKml(const AbreBase& toponimia, double x, double y);

// Every scooping point, nearest first to (x, y), its balloon "Distancia: "
// and the whole metres.
bool mostraPScoopKml(const AbreBase& toponimia, double x, double y);

// The strips of the filter. Reading the route state first (which may load
// the window that shows it): with `distancias` and waypoints in the route,
// nearest first from the selected waypoint of table rotas in `local`
// (described by x, y, nome, tipo de pista, Dist, lat, lon, codigo pista);
// else by name (nome, tipo de pista, codigo pista, x, y). No selected
// waypoint, or none with its number in rotas: a layer with no placemark.
bool mostraPistasKml(const AbreBase& toponimia, const AbreBase& local, EstadoRota& rota, bool pistas, bool helipistas,
                     bool distancias, bool soCma);

// Every lookout post in stored order, named by its indicativo, at its xx,
// yy, described by every column of the table in its order.
bool mostraPostosKml(const AbreBase& toponimia);

} // namespace vorn::recursos

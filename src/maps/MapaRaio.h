#pragma once
// The radius maps ("R40km", "R70km", "R125km"): what "Mapa" shows in the same
// situation, the place with a plain description, and a circle of the radius
// around the place, written to "temp.kml".
#include "maps/MapaPrincipal.h"

#include <QString>
#include <cstdint>

namespace vorn::maps {

class DocumentoKml;

// Vertices of the circle: 0 to 360 degrees, both ends written.
inline constexpr int VERTICES_CIRCULO = 361;
// The largest radius whose metres fit a 32-bit whole number.
inline constexpr std::int32_t RAIO_MAXIMO_KM = INT32_MAX / 1000;

inline const QString MSG_SEM_LOCAL = QStringLiteral("Tem de localizar primeiro um local!...");
// The refusal of a radius below 0 or above RAIO_MAXIMO_KM.
QString mensagemRaioInvalido(std::int32_t raioKm);

// The place's description line: twelve labelled panel values, each followed
// by a CR, without links. Values are escaped.
QString descricaoLocal(const PainelMapa& painel);

// The one style of a radius map, which the circle and the sight lines take
// (opaque red, width 4, no icon).
inline constexpr char ESTILO_CIRCULO[] = "sn_ylw-pushpin";
void estiloCirculo(DocumentoKml& doc);

// The outline of `raioKm` km around (x0, y0) on the Gauss-Militar plane:
// vertex k at angle k degrees anticlockwise from grid east. The radius must
// lie in 0..RAIO_MAXIMO_KM.
void marcadorCirculo(DocumentoKml& doc, std::int32_t raioKm, double x0, double y0);

// Writes the radius map of the state into `caminho`. Refused (nothing
// written) when no place is located (the panel's x and y not both above 0)
// or when the radius is out of range; nothing written when the main map
// would draw nothing. Throws platform::DbError from the post lookup.
MapaEscrito documentoRaio(const EstadoMapa& estado, CodigoPV::FontePostos& postos, std::int32_t raioKm,
                          const QString& caminho);

// The whole action of a radius button: writes "temp.kml" in the program
// folder and hands it to the viewer; a refusal or a failure is told.
MapaEscrito escreveMapaRaio(const EstadoMapa& estado, CodigoPV::FontePostos& postos, std::int32_t raioKm);

} // namespace vorn::maps

#pragma once
// The sub-square maps: 100 m sub-squares of the located place's QO square
// ("SubQO", 10 x 10) or of the 3 km by 2 km block that starts with it
// ("SubQONMP", 30 x 20), written to "tempsubQO.kml".
#include "maps/MapaQO.h"

namespace vorn::maps {

inline constexpr int SUBQO_COLUNAS = 10, SUBQO_LINHAS = 10;
inline constexpr int SUBQONMP_COLUNAS = 30, SUBQONMP_LINHAS = 20;
// The viewer's eye over the located place's square: about 700 pixels a km,
// the square across most of the window and each 100 m sub-square wide
// enough for its label.
inline constexpr double KM_VISTA_SUBQO = 0.4;

// Writes the `colunas` x `linhas` sub-squares whose south-west corner is the
// located place's square's, column by column from west to east, each from
// south to north. Each balloon's maps-page and fire-frequency links carry the
// centre of the 1 km square that holds the sub-square. Refused (nothing
// written) when TxtQO names no square; throws platform::DbError from the
// lookup and for a square whose X_c, Y_c, XMIN or YMIN is damaged. The view
// is over the point halfway between the square's centre and the located
// place (txtX, txtY), or over the square's centre when those are not a place.
MapaEscrito documentoSubQuadriculas(const EstadoQO& estado, FonteQO& fonte, int colunas, int linhas,
                                    const QString& caminho, int ano, const LigacoesWeb& bases);

// The whole action of "SubQO" and "SubQONMP": writes "tempsubQO.kml" in the
// program folder and hands it to the viewer; a refusal or a failure is told.
// The caller then runs the main map when the result is Escrito.
MapaEscrito mostraSubQuadriculasKml(const EstadoQO& estado, FonteQO& fonte, int colunas, int linhas,
                                    const LigacoesWeb& bases);

} // namespace vorn::maps

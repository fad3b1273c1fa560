#pragma once
// The synthetic layers of the demo folder, spread over the real land of the
// parish map with a realistic density: toponyms named after the parishes'
// places and generic rural names, 1:25000 sheets, 1 km QO squares and 20 km
// Afocelca squares over the land, protected areas, forest perimeters,
// lookout posts and aerial-means centres.
#include "DemoData.h"
#include "MapaFreguesias.h"

#include <QSqlDatabase>
#include <QStringList>

namespace vorn::demo {

// Writes them into the toponymy database (inside the caller's transaction)
// and counts them in `r`. The aerial-means centres cover every district but
// Évora, whose airstrips the demo lists by hand.
void escreveCamadasSinteticas(const QSqlDatabase& db, const mapa::Mapa& mapa, Resumo& r);

// The places a parish's name is made of: "União das freguesias de Alandroal
// (Nossa Senhora da Conceição), São Brás dos Matos e Juromenha" gives
// Alandroal, São Brás dos Matos and Juromenha.
QStringList lugaresDaFreguesia(const QString& nome);

// WGS84 latitude and east-positive longitude of a Gauss-Militar point, in
// degrees to 6 decimals (the resource tables' lat and lon).
void latLon(double x, double y, double& lat, double& lon);

} // namespace vorn::demo

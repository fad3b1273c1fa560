#pragma once
// Full-scale synthetic resource tables for the resource benchmark: 2 000
// airstrips, helipads and centres, 20 000 water points, 500 scooping points,
// 200 aircraft of 20 models, over an outline of mainland Portugal (land only,
// denser in the north and centre), with real-length accented names and a few
// rows without a position; and a local database with a route of 30
// waypoints over the same land. Deterministic: the same files every time.
#include <QString>
#include <utility>
#include <vector>

namespace vorn::bench {

inline constexpr int PISTAS = 2000;
inline constexpr int PONTOS_AGUA = 20000;
inline constexpr int PONTOS_SCOOPING = 500;
inline constexpr int AERONAVES = 200;
inline constexpr int PONTOS_ROTA = 30;

// Writes the toponymy database (resource tables only) at `topo` and the
// local database with the route at `local`, replacing files that are there.
// `escala` multiplies the airstrips and the water points.
void geraRecursos(const QString& topo, const QString& local, int escala = 1);

// Points over the land of the outline, in Gauss-Militar metres.
std::vector<std::pair<double, double>> pontosEmTerra(int n, unsigned semente);

// Call-sign of an aircraft of the tables, whose model has a working speed.
QString indicativoComVelocidade();

} // namespace vorn::bench

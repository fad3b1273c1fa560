#pragma once
// Full-scale toponymy database for the benchmarks: the real parish layer of
// mainland Portugal (3 037 rings of 2 882 parishes, 477 176 vertices) with
// FregCart and the administrative tables (the demo folder's, tools/demo), and
// synthetic data of the real row counts over the mainland's Gauss-Militar
// box: 80 protected areas and 300 forest perimeters of thousands of vertices;
// 1 200 Afocelca squares; 640 1:25000 sheets; about 90 000 QO squares of
// 1 km over the land; 150 000 toponyms with place names, about as many in
// each parish (Braga, the largest district, about 17 000); 40 aerial-means
// centres. Deterministic: the same file every time.
#include <QString>

namespace vorn::bench {

// Gauss-Militar box that the data covers and the benchmarks sample: the
// mainland's bounding box (sea and Spain included) out to whole kilometres.
inline constexpr double GERA_X0 = 80000, GERA_X1 = 363000;
inline constexpr double GERA_Y0 = -1000, GERA_Y1 = 577000;

// Writes the database at `path` (replacing a file that is there), with
// `fatorToponimos` times the toponyms (the first 150 000 the same whatever
// the factor). Throws platform::DbError, also when the parish map cannot be
// read.
void geraBaseSintetica(const QString& path, int fatorToponimos = 1);

} // namespace vorn::bench

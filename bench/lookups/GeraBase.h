#pragma once
// Full-scale synthetic toponymy database for the benchmarks: the shapes and
// row counts of the real data (4 037 parish rings of about 400 vertices
// tiling mainland Portugal's Gauss-Militar box, a few parishes in two rings;
// 80 protected areas and 300 forest perimeters of thousands of vertices;
// 1 200 Afocelca squares; 640 1:25000 sheets; about 90 000 QO squares of
// 1 km over the land; 150 000 toponyms; 40 aerial-means centres; FregCart and
// the administrative tables for 4 037 parishes). Deterministic: the same file every time.
#include <QString>

namespace vorn::bench {

// Gauss-Militar box that the data covers (and the benchmarks sample).
inline constexpr double GERA_X0 = 80000, GERA_X1 = 370000;
inline constexpr double GERA_Y0 = 10000, GERA_Y1 = 580000;

// Writes the database at `path` (replacing a file that is there).
void geraBaseSintetica(const QString& path);

} // namespace vorn::bench

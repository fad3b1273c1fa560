#pragma once
// Lists of the water points that helicopters can use (table pagua) and of the
// scooping points (table pscoop), nearest first to an origin in Gauss-Militar
// metres. They follow the fill rules of ListaRecursos.h; points without a
// position come last, with no distance.
#include "resources/ListaRecursos.h"

namespace vorn::recursos {

// Water points listed at most, before the ties with the last one.
inline constexpr int MAX_PONTOS_AGUA = 100;

// Every scooping point by whole km: columns "Dist(Km)" (800 twips), "ID"
// (400), "Nome" (2000), "lat", "lon", "notas" (a quarter of the list each);
// the row's tool tip is its notes, its tag its ID. No point: the list stays
// as it was.
Lista listaPScoopProximos(const AbreBase& toponimia, double x, double y);

// The water points whose AcessoHelis is "sim" (any case), the nearest 100 and
// every point in the same whole metre as the hundredth: first cell the whole
// metres / 1000 ("12.345", "12"), then "nome", "lat", "lon"; tag `id`.
// No point: the list stays as it was.
Lista listaPaguaHelis(const AbreBase& toponimia, double x, double y);

} // namespace vorn::recursos

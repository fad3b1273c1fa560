#pragma once
// The demo's aerial and water resources: airstrips, helipads and aerial-means
// centres, water points, scooping points, and aircraft with their models'
// working speeds. Synthetic, laid over the demo's own land: between its
// toponyms and their nearest neighbours of the same parish, as many as the
// land they cover holds.
#include <QSqlDatabase>

namespace vorn::demo {

struct ResumoRecursos {
    int pistas = 0;
    int pontosAgua = 0;
    int pontosScooping = 0;
    int aeronaves = 0;
    int modelos = 0;
};

// Adds the rows to the toponymy database `db`, whose toponyms (table
// continente) are already there. A new aerial-means centre keeps at least
// DISTANCIA_ENTRE_CMAS from every centre of table pistas_geral. Throws
// platform::DbError.
ResumoRecursos criaRecursosDemo(const QSqlDatabase& db);

inline constexpr double DISTANCIA_ENTRE_CMAS = 30000; // metres

} // namespace vorn::demo

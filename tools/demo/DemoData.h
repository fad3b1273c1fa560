#pragma once
// A demo program folder: the local database with its settings rows, and in
// bd/ a toponymy database (SQLite) with the real parish map of the mainland
// (boundaries, codes and names of its districts, councils and parishes) and
// synthetic toponyms, map sheets, QO and Afocelca squares, protected areas,
// forest perimeters, lookout posts and aerial-means centres over its land;
// the map icons that ship with the program, in icones/.
#include <QString>

namespace vorn::demo {

struct Resumo {
    int distritos = 0;
    int concelhos = 0;
    int freguesias = 0;
    int toponimos = 0;
    int cartas = 0;
    int quadriculasQO = 0;
    int postosVigia = 0;
    int pistas = 0;
};

// Local database file name (opened by the program as "VORN_Files.mdb").
inline constexpr char FICHEIRO_LOCAL[] = "VORN_Files.sqlite";
// Toponymy database inside bd/ and the caminhoBDTopo value that names it.
inline constexpr char FICHEIRO_TOPONIMIA[] = "portugal2002.sqlite";
inline constexpr char CAMINHO_BD_TOPO[] = "portugal2002.mdb";
// The folder of the map icons (data/icones of the sources), beside the maps;
// the demo's icon setting names it.
inline constexpr char PASTA_ICONES[] = "icones";

// Creates the demo in `pasta` (created when missing). Refuses, with a
// platform::DbError, a folder that already holds either database (SQLite or
// Access), so that nothing is overwritten or hidden, and, before it writes
// anything, a parish map that cannot be read (mapa::leMapa).
Resumo criaPastaDemo(const QString& pasta);

} // namespace vorn::demo

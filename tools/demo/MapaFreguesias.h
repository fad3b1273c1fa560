#pragma once
// The real parish map of mainland Portugal (data/freguesias/freguesias.txt,
// made from the official boundaries by compacta.py beside it): every parish
// with its code, its names and its rings converted to Gauss-Militar metres;
// and the parish layer and administrative tables of a toponymy database
// written from it. The demo folder and the benchmarks' database share both.
#include "Escrita.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace vorn::mapa {

using escrita::Anel;
using escrita::Ponto;

// One part of a parish: its outer ring and the holes in it (closed rings).
struct Parte {
    Anel exterior;
    std::vector<Anel> buracos;

    // In order, the x at which its rings cross the horizontal line through y:
    // the part holds the stretches from the first to the second, from the
    // third to the fourth, and so on.
    std::vector<double> cortes(double y) const;
};

struct Freguesia {
    std::int32_t ine = 0; // DDCCFF as a number
    QString codigoMapa;   // the code as the map gives it ("0302FA")
    QString nome, concelho, distrito;
    std::vector<Parte> partes;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;

    // Inside one of its parts and outside that part's holes (even-odd rule).
    bool contem(double x, double y) const;
    // Metres from the point to the nearest edge of its rings.
    double distanciaAoContorno(double x, double y) const;
    // Square metres.
    double area() const;
    // A point inside, as far from the edges as the middle scanline of its
    // largest part allows.
    Ponto pontoInterior() const;
    // A point spread evenly over the parish.
    Ponto pontoAleatorio(escrita::Aleatorio& rnd) const;
};

struct Mapa {
    std::vector<Freguesia> freguesias; // in the file's order
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// The map in the source tree.
QString ficheiroMapa();

// Reads the map and converts every vertex from WGS84 to Gauss-Militar.
// Throws platform::DbError: 3024 when the file cannot be read, 3343 naming
// the line for a damaged file (an unknown line, a bad or repeated code, an
// empty name, a bad number, an open or short ring, a vertex outside the
// mainland, a ring before its parish or a hole before its outer ring).
Mapa leMapa(const QString& ficheiro = ficheiroMapa());

// The numeric INE code of a map code: six digits as they stand; the eight
// lettered codes of Barcelos (0302FA to 0302FH) get codes of that council
// that no parish of the map uses (030278 to 030289); nothing for another code.
std::optional<std::int32_t> codigoINE(QStringView codigoMapa);

// Which parish holds a point, through a grid over the parishes' boxes.
class IndiceMapa {
public:
    explicit IndiceMapa(const Mapa& mapa);
    // Index in mapa.freguesias of the parish that holds the point, -1 for none.
    int freguesia(double x, double y) const;

private:
    const Mapa& mapa_;
    double lado_ = 5000;
    int nx_ = 0, ny_ = 0;
    std::vector<std::vector<int>> celulas_;
};

struct Contagem {
    int distritos = 0, concelhos = 0, freguesias = 0, aneis = 0;
};

// Writes into an empty toponymy database (inside the caller's transaction)
// the parish layer geodatafreg98 (each part's outer ring a row with the
// parish's code, float32 vertices; parts with holes after every other ring,
// so that the parish that fills a hole is found first), FregCart (the real
// names, the other columns synthetic with a few Nulls) and distritos,
// concelhos and freguesias as the start-up's repair would build them.
Contagem escreveFreguesias(const QSqlDatabase& bd, const Mapa& mapa);

} // namespace vorn::mapa

#pragma once
// Helpers shared by the writers of toponymy databases (the demo folder and the
// benchmarks' database): a prepared insert, the polygon rows in the layers'
// vertex format, and deterministic pseudo-random numbers.
#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::escrita {

struct Ponto {
    double x = 0, y = 0;
};
// A closed ring: the last point repeats the first.
using Anel = std::vector<Ponto>;

// One statement prepared once and run for many rows. Throws
// platform::DbError when the engine refuses the statement or a row.
class Insercao {
public:
    Insercao(const QSqlDatabase& bd, const QString& sql);
    void operator()(const QVariantList& valores);

private:
    QSqlQuery q_;
};

// The ring's coordinates as consecutive 32-bit floats, little-endian: the
// `vx` (y = false) or `vy` (y = true) field of a polygon row.
QByteArray floatsLE(const Anel& anel, bool y);

// Inserts one ring with `ins`, prepared as "INSERT INTO t (id, Nvertices,
// Xmin, Xmax, Ymin, Ymax, vx, vy[, more]) VALUES (?, ...)": the id, the
// vertex count, the box of the stored (float) vertices, the two fields and
// then `extra`.
void insereAnel(Insercao& ins, std::int32_t id, const Anel& anel, const QVariantList& extra = {});

// Pseudo-random numbers from a seed: the same sequence on every run and
// every platform.
class Aleatorio {
public:
    explicit Aleatorio(std::uint64_t semente) : s_(semente) {}
    std::uint64_t proximo();
    double unidade();                 // [0, 1)
    double entre(double a, double b); // [a, b)
    int inteiro(int a, int b);        // [a, b)
    // An element of the array.
    template <class T, std::size_t N>
    const T& um(const T (&v)[N])
    {
        return v[std::size_t(inteiro(0, int(N)))];
    }

private:
    std::uint64_t s_;
};

// A star-shaped blob of n vertices around (cx, cy), its radius varying by
// about a third (closed: n + 1 points).
Anel mancha(Aleatorio& rnd, double cx, double cy, double raio, int n);

} // namespace vorn::escrita

/*
 * Builds the rows of a toponymy database: an Insercao prepares one SQL statement and then binds
 * and runs it once per row. insereAnel uses floatsLE to turn a closed ring into a polygon row of
 * id, vertex count, float bounding box and two little-endian float32 blobs. Aleatorio is a seeded
 * 64-bit generator whose only state is its counter s_, so equal seeds replay equal sequences.
 * mancha draws on it to shape irregular closed rings.
 */
#include "Escrita.h"

#include "platform/Database.h"
#include "platform/NumText.h"

#include <QSqlError>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn::escrita {

Insercao::Insercao(const QSqlDatabase& bd, const QString& sql) : q_(bd)
{
    // A statement the engine refuses fails here, before any row is bound.
    if (!q_.prepare(sql)) throw platform::errorFrom(q_.lastError());
}

void Insercao::operator()(const QVariantList& valores)
{
    // Values bind by position, so the list must follow the order of the statement's placeholders.
    for (int i = 0; i < valores.size(); ++i) platform::ligaValor(q_, i, valores[i]);
    if (!q_.exec()) throw platform::errorFrom(q_.lastError());
}

QByteArray floatsLE(const Anel& anel, bool y)
{
    // Four bytes per point, including the closing point that repeats the first.
    QByteArray b(qsizetype(anel.size()) * 4, '\0');
    for (std::size_t k = 0; k < anel.size(); ++k) {
        const float f = float(y ? anel[k].y : anel[k].x);
        std::uint32_t bits;
        // Copying the float's bits into an integer and writing them little-endian keeps the blob's
        // byte order the same on any host.
        std::memcpy(&bits, &f, 4);
        qToLittleEndian(bits, b.data() + 4 * k);
    }
    return b;
}

void insereAnel(Insercao& ins, std::int32_t id, const Anel& anel, const QVariantList& extra)
{
    // The box is taken from the float-rounded coordinates, so it matches the vertices as they are
    // stored in vx and vy rather than their double values.
    float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const Ponto& p : anel) {
        x0 = std::min(x0, float(p.x));
        x1 = std::max(x1, float(p.x));
        y0 = std::min(y0, float(p.y));
        y1 = std::max(y1, float(p.y));
    }
    QVariantList v{id,         qint32(anel.size()),   double(x0),          double(x1), double(y0),
                   double(y1), floatsLE(anel, false), floatsLE(anel, true)};
    v += extra;
    ins(v);
}

std::uint64_t Aleatorio::proximo()
{
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The shift keeps the top 53 bits, and dividing by 2^53 maps them into [0, 1) with equal steps.
double Aleatorio::unidade() { return double(proximo() >> 11) * (1.0 / 9007199254740992.0); }

double Aleatorio::entre(double a, double b) { return a + (b - a) * unidade(); }

// Needs b > a, since the span b - a is the modulus.
int Aleatorio::inteiro(int a, int b) { return a + int(proximo() % std::uint64_t(b - a)); }

Anel mancha(Aleatorio& rnd, double cx, double cy, double raio, int n)
{
    const double f1 = rnd.entre(0, 2 * PI), f2 = rnd.entre(0, 2 * PI);
    Anel v;
    v.reserve(std::size_t(n) + 1);
    for (int k = 0; k < n; ++k) {
        const double a = 2 * PI * k / n;
        // The two sines shift the radius by at most 0.45 and the noise by at most 0.02, so r stays
        // between 0.53 and 1.47 times raio and is always positive. With one vertex per angle, the
        // ring stays star-shaped around (cx, cy).
        const double r = raio * (1 + 0.3 * std::sin(3 * a + f1) + 0.15 * std::sin(7 * a + f2) + rnd.entre(-0.02, 0.02));
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    v.push_back(v.front());
    return v;
}

} // namespace vorn::escrita

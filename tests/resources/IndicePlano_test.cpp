#include "resources/IndicePlano.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using vorn::recursos::IndicePlano;

namespace {

using Ponto = IndicePlano::Ponto;

// The squared distance as the database computes it: none without a
// position or where it is not a number.
std::optional<double> quadradoBruto(const Ponto& p, double ox, double oy)
{
    if (!p.x || !p.y) return std::nullopt;
    const double d = (*p.x - ox) * (*p.x - ox) + (*p.y - oy) * (*p.y - oy);
    if (std::isnan(d)) return std::nullopt;
    return d;
}

// The order by measuring every row: squared distance, then rowid; rows
// without a position (or a distance) last by rowid.
std::vector<qint64> ordemBruta(const std::vector<Ponto>& pontos, double ox, double oy, std::uint32_t marcas = ~0u)
{
    struct R {
        qint64 rowid;
        std::optional<double> d2;
    };
    std::vector<R> v;
    for (const Ponto& p : pontos) {
        if (!(p.marcas & marcas)) continue;
        v.push_back({p.rowid, quadradoBruto(p, ox, oy)});
    }
    std::sort(v.begin(), v.end(), [](const R& a, const R& b) {
        if (a.d2.has_value() != b.d2.has_value()) return a.d2.has_value();
        if (a.d2 && *a.d2 != *b.d2) return *a.d2 < *b.d2;
        return a.rowid < b.rowid;
    });
    std::vector<qint64> r;
    for (const R& x : v) r.push_back(x.rowid);
    return r;
}

std::vector<qint64> rowids(const std::vector<IndicePlano::Achado>& v)
{
    std::vector<qint64> r;
    for (const auto& a : v) r.push_back(a.rowid);
    return r;
}

// Points on a coarse lattice (many equal distances from a lattice origin),
// rowids shuffled against the positions, a few without a position and a
// few far outside or not finite.
std::vector<Ponto> lattice(unsigned semente)
{
    std::mt19937 g(semente);
    std::vector<Ponto> v;
    qint64 rowid = 1;
    for (int i = -40; i <= 40; ++i)
        for (int j = -30; j <= 30; ++j)
            if (g() % 3 != 0) v.push_back({rowid++, 1000.0 * i, 1000.0 * j, std::uint32_t(1 + g() % 2)});
    // Two rows on the same spot, one without a position, odd ones.
    v.push_back({rowid++, 0.0, 0.0, 1});
    v.push_back({rowid++, std::nullopt, std::nullopt, 1});
    v.push_back({rowid++, 5e13, 0.0, 2});
    v.push_back({rowid++, std::numeric_limits<double>::infinity(), 0.0, 1});
    std::shuffle(v.begin(), v.end(), g);
    return v;
}

TEST(IndicePlano, TheNearestAndTheirReachInTheOrderOfMeasuringEveryRow)
{
    const std::vector<Ponto> pontos = lattice(7);
    const IndicePlano indice(pontos);
    const std::pair<double, double> origens[] = {
        {0, 0}, {500, 500}, {1000, -2000}, {-40000, 30000}, {123.4, -9876.5}, {-1e6, 2e5}, {3e9, -3e9}, {40000, 0},
    };
    for (const std::size_t n : {std::size_t(1), std::size_t(100), std::size_t(700)}) {
        for (const auto& [ox, oy] : origens) {
            const std::vector<qint64> bruta = ordemBruta(pontos, ox, oy);
            const auto achados = indice.primeiros(ox, oy, n, 1);
            // Every row within the reach of the nth, in the same places.
            ASSERT_GE(achados.size(), n);
            const double limite = std::sqrt(*achados[n - 1].d2) + 1;
            std::size_t dentro = 0;
            for (const qint64 r : bruta) {
                const auto p = std::find_if(pontos.begin(), pontos.end(), [&](const Ponto& q) { return q.rowid == r; });
                if (!p->x || std::hypot(*p->x - ox, *p->y - oy) >= limite) break;
                ++dentro;
            }
            ASSERT_GE(achados.size(), dentro) << ox << " " << oy << " " << n;
            const auto obtida = rowids(achados);
            EXPECT_TRUE(std::equal(bruta.begin(), bruta.begin() + std::ptrdiff_t(dentro), obtida.begin()))
                << ox << " " << oy << " " << n;
            // The distances handed back are those measured.
            for (const auto& a : achados) {
                const Ponto& p = indice.ponto(a.indice);
                ASSERT_EQ(p.rowid, a.rowid);
                EXPECT_EQ(*a.d2, (*p.x - ox) * (*p.x - ox) + (*p.y - oy) * (*p.y - oy));
            }
        }
    }
}

TEST(IndicePlano, EveryRowOfAFilterInOrder)
{
    // The rows handed over in any order, and in stored order as the tables
    // are read (ranked then by the distances' bits).
    std::vector<Ponto> emOrdem = lattice(11);
    std::sort(emOrdem.begin(), emOrdem.end(), [](const Ponto& a, const Ponto& b) { return a.rowid < b.rowid; });
    for (const std::vector<Ponto>& pontos : {lattice(11), emOrdem}) {
        const IndicePlano indice(pontos);
        for (const std::uint32_t marcas : {1u, 2u, 3u})
            for (const auto& [ox, oy] : {std::pair{0.0, 0.0}, std::pair{-20500.0, 7000.0}, std::pair{9e12, 1.0},
                                         std::pair{1e150, -3.5}, std::pair{0.25, 1e-300}}) {
                const auto achados = indice.todos(ox, oy, marcas);
                EXPECT_EQ(rowids(achados), ordemBruta(pontos, ox, oy, marcas)) << marcas << " " << ox;
                for (const auto& a : achados)
                    if (a.d2) EXPECT_EQ(*a.d2, *quadradoBruto(indice.ponto(a.indice), ox, oy));
            }
    }
}

TEST(IndicePlano, FewRowsOrAnOriginThatIsNoNumber)
{
    const std::vector<Ponto> pontos = {
        {3, 10.0, 0.0, 1}, {1, std::nullopt, std::nullopt, 1}, {2, 10.0, 0.0, 1}, {4, -10.0, 0.0, 1}, {5, 1.0, 1.0, 1}};
    const IndicePlano indice(pontos);
    // No more rows with a position than asked: all of them, then the others.
    EXPECT_EQ(rowids(indice.primeiros(0, 0, 4, 1)), (std::vector<qint64>{5, 2, 3, 4, 1}));
    EXPECT_EQ(rowids(indice.primeiros(0, 0, 2, 1)).front(), 5);
    // The database has no distance from an origin that is no number: stored order.
    const auto semDistancia = indice.primeiros(std::nan(""), 0, 2, 1);
    EXPECT_EQ(rowids(semDistancia), (std::vector<qint64>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(semDistancia.front().d2.has_value());
    EXPECT_EQ(rowids(indice.primeiros(std::numeric_limits<double>::infinity(), 0, 2, 1)),
              ordemBruta(pontos, std::numeric_limits<double>::infinity(), 0));
    EXPECT_TRUE(IndicePlano({}).primeiros(0, 0, 100, 1).empty());
}

} // namespace

#include "resources/IndicePlano.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vorn::recursos {

namespace {

// Beyond this the grid would lose its metres: such rows are measured apart.
constexpr double ALCANCE_GRELHA = 1e12;
// About this many rows a cell, and no more cells than this a side.
constexpr double POR_CELULA = 4;
constexpr long long CELULAS_LADO = 2048;

// The squared distance as the database computes it; a result that is not a
// number is none there too (the database gives Null for it).
std::optional<double> quadrado(const IndicePlano::Ponto& p, double ox, double oy)
{
    if (!p.x) return std::nullopt;
    const double dx = *p.x - ox, dy = *p.y - oy;
    const double d2 = dx * dx + dy * dy;
    if (std::isnan(d2)) return std::nullopt;
    return d2;
}

// The ranking order (an object, so that the sorts inline it).
constexpr auto antes = [](const IndicePlano::Achado& a, const IndicePlano::Achado& b) {
    if (a.d2.has_value() != b.d2.has_value()) return a.d2.has_value();
    if (a.d2 && *a.d2 != *b.d2) return *a.d2 < *b.d2;
    return a.rowid < b.rowid;
};

long long celula(double v, double v0, double lado, long long n)
{
    const double k = std::floor((v - v0) / lado);
    if (!(k > 0)) return 0;
    return k >= double(n - 1) ? n - 1 : static_cast<long long>(k);
}

} // namespace

IndicePlano::IndicePlano(std::vector<Ponto> pontos) : pontos_(std::move(pontos))
{
    std::vector<std::uint32_t> grelha;
    double x1 = 0, y1 = 0;
    for (std::uint32_t i = 0; i < pontos_.size(); ++i) {
        Ponto& p = pontos_[i];
        if (!p.x || !p.y) {
            p.x.reset();
            p.y.reset();
            semPosicao_.push_back(i);
            continue;
        }
        ++comPosicao_;
        const double x = *p.x, y = *p.y;
        if (!(std::abs(x) <= ALCANCE_GRELHA && std::abs(y) <= ALCANCE_GRELHA)) {
            fora_.push_back(i);
            continue;
        }
        if (grelha.empty()) {
            x0_ = x1 = x;
            y0_ = y1 = y;
        }
        x0_ = std::min(x0_, x);
        x1 = std::max(x1, x);
        y0_ = std::min(y0_, y);
        y1 = std::max(y1, y);
        grelha.push_back(i);
    }
    porRowid_ = std::adjacent_find(pontos_.begin(), pontos_.end(),
                                   [](const Ponto& a, const Ponto& b) { return a.rowid >= b.rowid; })
                == pontos_.end();
    std::stable_sort(semPosicao_.begin(), semPosicao_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return pontos_[a].rowid < pontos_[b].rowid; });

    const double largura = x1 - x0_, altura = y1 - y0_;
    const double celulas = std::max(1.0, double(grelha.size()) / POR_CELULA);
    lado_ = std::sqrt(std::max(largura * altura, 1.0) / celulas);
    lado_ = std::max({lado_, largura / double(CELULAS_LADO), altura / double(CELULAS_LADO), 1.0});
    nx_ = std::min<long long>(CELULAS_LADO, static_cast<long long>(largura / lado_) + 1);
    ny_ = std::min<long long>(CELULAS_LADO, static_cast<long long>(altura / lado_) + 1);

    // Counting sort of the rows by cell.
    std::vector<std::uint32_t> de(grelha.size());
    inicio_.assign(std::size_t(nx_ * ny_) + 1, 0);
    for (std::size_t k = 0; k < grelha.size(); ++k) {
        const Ponto& p = pontos_[grelha[k]];
        de[k] = std::uint32_t(celula(*p.x, x0_, lado_, nx_) * ny_ + celula(*p.y, y0_, lado_, ny_));
        ++inicio_[de[k] + 1];
    }
    for (std::size_t c = 1; c < inicio_.size(); ++c) inicio_[c] += inicio_[c - 1];
    std::vector<std::uint32_t> proximo(inicio_.begin(), inicio_.end() - 1);
    celulaPontos_.resize(grelha.size());
    celulaX_.resize(grelha.size());
    celulaY_.resize(grelha.size());
    for (std::size_t k = 0; k < grelha.size(); ++k) {
        const std::uint32_t onde = proximo[de[k]]++;
        celulaPontos_[onde] = grelha[k];
        celulaX_[onde] = *pontos_[grelha[k]].x;
        celulaY_[onde] = *pontos_[grelha[k]].y;
    }
}

std::vector<IndicePlano::Achado> IndicePlano::todos(double ox, double oy, std::uint32_t marcas) const
{
    // A distance (never negative, maybe infinite) ranks as its bits do, so
    // the rows are ranked by a stable radix sort of those bits; taken in
    // stored order, ties stay in stored order.
    struct Chave {
        std::uint64_t bits;
        std::uint32_t indice;
    };
    std::vector<Chave> chaves, troca;
    std::vector<Achado> sem;
    chaves.reserve(comPosicao_);
    for (std::uint32_t i = 0; i < pontos_.size(); ++i) {
        const Ponto& p = pontos_[i];
        if (!(p.marcas & marcas)) continue;
        if (const std::optional<double> d2 = quadrado(p, ox, oy))
            chaves.push_back({std::bit_cast<std::uint64_t>(*d2), i});
        else
            sem.push_back({i, p.rowid, d2});
    }
    if (porRowid_) {
        troca.resize(chaves.size());
        for (int desvio = 0; desvio < 64; desvio += 8) {
            std::size_t conta[257] = {};
            for (const Chave& c : chaves) ++conta[((c.bits >> desvio) & 0xff) + 1];
            if (std::any_of(std::begin(conta), std::end(conta), [&](std::size_t n) { return n == chaves.size(); }))
                continue; // every row has the same byte here
            for (int b = 1; b < 257; ++b) conta[b] += conta[b - 1];
            for (const Chave& c : chaves) troca[conta[(c.bits >> desvio) & 0xff]++] = c;
            chaves.swap(troca);
        }
    } else {
        std::sort(chaves.begin(), chaves.end(), [&](const Chave& a, const Chave& b) {
            return a.bits != b.bits ? a.bits < b.bits : pontos_[a.indice].rowid < pontos_[b.indice].rowid;
        });
    }
    std::vector<Achado> com;
    com.reserve(chaves.size() + sem.size());
    // The rows met in ranked order lie anywhere: each fetched a few ahead.
    constexpr std::size_t ANTES = 16;
    for (std::size_t k = 0; k < chaves.size(); ++k) {
        if (k + ANTES < chaves.size()) __builtin_prefetch(&pontos_[chaves[k + ANTES].indice]);
        const Chave& c = chaves[k];
        com.push_back({c.indice, pontos_[c.indice].rowid, std::bit_cast<double>(c.bits)});
    }
    // Without a position (or a distance): stored order, as they came.
    std::stable_sort(sem.begin(), sem.end(), [](const Achado& a, const Achado& b) { return a.rowid < b.rowid; });
    com.insert(com.end(), sem.begin(), sem.end());
    return com;
}

void IndicePlano::visitaCelula(long long i, long long j, double ox, double oy, std::vector<Achado>& v) const
{
    const std::size_t c = std::size_t(i * ny_ + j);
    for (std::uint32_t k = inicio_[c]; k < inicio_[c + 1]; ++k) {
        const double dx = celulaX_[k] - ox, dy = celulaY_[k] - oy;
        const std::uint32_t indice = celulaPontos_[k];
        v.push_back({indice, pontos_[indice].rowid, dx * dx + dy * dy});
    }
}

std::vector<IndicePlano::Achado> IndicePlano::primeiros(double ox, double oy, std::size_t n, double alcance) const
{
    if (comPosicao_ <= n || !std::isfinite(ox) || !std::isfinite(oy)) return todos(ox, oy);
    std::vector<Achado> v;
    for (const std::uint32_t i : fora_) v.push_back({i, pontos_[i].rowid, quadrado(pontos_[i], ox, oy)});
    if (nx_ > 0 && !celulaPontos_.empty()) {
        // Rings of cells around the origin's (the nearest cell when the
        // origin lies outside the grid), until what is left lies far enough.
        const long long ci = celula(ox, x0_, lado_, nx_), cj = celula(oy, y0_, lado_, ny_);
        for (long long r = 0;; ++r) {
            const long long i0 = std::max(0LL, ci - r), i1 = std::min(nx_ - 1, ci + r);
            const long long j0 = std::max(0LL, cj - r), j1 = std::min(ny_ - 1, cj + r);
            for (long long i = i0; i <= i1; ++i) {
                if (i == ci - r || i == ci + r) {
                    for (long long j = j0; j <= j1; ++j) visitaCelula(i, j, ox, oy, v);
                } else {
                    if (cj - r >= 0) visitaCelula(i, cj - r, ox, oy, v);
                    if (r > 0 && cj + r < ny_) visitaCelula(i, cj + r, ox, oy, v);
                }
            }
            if (ci - r <= 0 && ci + r >= nx_ - 1 && cj - r <= 0 && cj + r >= ny_ - 1) break;
            if (v.size() < n) continue;
            std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(n - 1), v.end(), antes);
            const std::optional<double> dn = v[n - 1].d2;
            if (!dn) continue;
            // The nearest of the cells not yet seen lies beyond one of the
            // ring's unfinished sides.
            double longe = std::numeric_limits<double>::infinity();
            if (ci - r > 0) longe = std::min(longe, ox - (x0_ + double(ci - r) * lado_));
            if (ci + r < nx_ - 1) longe = std::min(longe, x0_ + double(ci + r + 1) * lado_ - ox);
            if (cj - r > 0) longe = std::min(longe, oy - (y0_ + double(cj - r) * lado_));
            if (cj + r < ny_ - 1) longe = std::min(longe, y0_ + double(cj + r + 1) * lado_ - oy);
            // A metre to spare for the rounding of the cells' edges.
            if (longe >= std::sqrt(*dn) + alcance + 1) break;
        }
    }
    std::sort(v.begin(), v.end(), antes);
    return v;
}

} // namespace vorn::recursos

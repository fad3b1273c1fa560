// Time per point of our conversions and of PROJ's proj_trans doing the same
// transformation, over the same 100 000 points of mainland Portugal.
#include "geo/Coordenadas.h"

#include <proj.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

using namespace vorn::Coordenadas;

namespace {

constexpr int PONTOS = 100000;
constexpr int REPETICOES = 5;

constexpr const char* GAUSS_MILITAR =
    "+proj=tmerc +lat_0=39.6666666666667 +lon_0=-8.131906111111112 +k=1 +x_0=200000 +y_0=300000 "
    "+ellps=intl +towgs84=-304.046,-60.576,103.64 +units=m +no_defs +type=crs";
constexpr const char* WGS84 = "+proj=longlat +datum=WGS84 +no_defs +type=crs";
constexpr const char* UTM29 = "+proj=utm +zone=29 +datum=WGS84 +units=m +no_defs +type=crs";

PJ* transformacao(PJ_CONTEXT* ctx, const char* de, const char* para)
{
    PJ* raw = proj_create_crs_to_crs(ctx, de, para, nullptr);
    if (!raw) {
        std::fprintf(stderr, "PROJ: %s -> %s not available\n", de, para);
        std::exit(1);
    }
    PJ* pj = proj_normalize_for_visualization(ctx, raw);
    proj_destroy(raw);
    return pj;
}

struct Dms {
    double latG, latM, latS, lonG, lonM, lonS;
};

Dms paraDms(double lat, double lonW, bool arredonda)
{
    Dms d;
    d.latG = std::trunc(lat);
    d.latM = std::trunc((lat - d.latG) * 60);
    d.latS = ((lat - d.latG) * 60 - d.latM) * 60;
    d.lonG = std::trunc(lonW);
    d.lonM = std::trunc((lonW - d.lonG) * 60);
    d.lonS = ((lonW - d.lonG) * 60 - d.lonM) * 60;
    if (arredonda) { // seconds as an operator types them: 4 decimals
        d.latS = std::round(d.latS * 1e4) / 1e4;
        d.lonS = std::round(d.lonS * 1e4) / 1e4;
    }
    return d;
}

volatile double sumidouro;

// Best of REPETICOES runs of `ponto` over every point, in nanoseconds per
// point; the sum of what it returns keeps the work from being left out.
template <typename F>
double mede(F&& ponto)
{
    double melhor = 1e300;
    for (int r = 0; r < REPETICOES; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        double s = 0;
        for (int i = 0; i < PONTOS; ++i)
            s += ponto(i);
        sumidouro = s;
        const auto t1 = std::chrono::steady_clock::now();
        melhor = std::min(melhor, std::chrono::duration<double, std::nano>(t1 - t0).count() / PONTOS);
    }
    return melhor;
}

// PROJ's time for the same points through `pj`.
double medeProj(PJ* pj, const std::vector<double>& a, const std::vector<double>& b)
{
    return mede([&](int i) {
        const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(a[i], b[i], 0, 0));
        return c.xy.x + c.xy.y;
    });
}

void linha(const char* nome, double nosso, double proj)
{
    std::printf("%-46s %10.1f %10.1f %8.2f\n", nome, nosso, proj, nosso / proj);
}

} // namespace

int main()
{
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* gmWgs = transformacao(ctx, GAUSS_MILITAR, WGS84);
    PJ* wgsGm = transformacao(ctx, WGS84, GAUSS_MILITAR);
    PJ* wgsUtm = transformacao(ctx, WGS84, UTM29);

    // The same points for every conversion: Gauss-Militar points spread over
    // the mainland's extent and their WGS84 positions.
    std::mt19937_64 gerador(20261214);
    std::vector<double> xs(PONTOS), ys(PONTOS), lats(PONTOS), lonsE(PONTOS);
    std::vector<Dms> dms(PONTOS), dmsTeclado(PONTOS);
    for (int i = 0; i < PONTOS; ++i) {
        xs[i] = 80000 + double(gerador() % 280000000) / 1000;
        ys[i] = -10000 + double(gerador() % 590000000) / 1000;
        const PJ_COORD c = proj_trans(gmWgs, PJ_FWD, proj_coord(xs[i], ys[i], 0, 0));
        lonsE[i] = c.lp.lam;
        lats[i] = c.lp.phi;
        dms[i] = paraDms(lats[i], -lonsE[i], false);
        dmsTeclado[i] = paraDms(lats[i], -lonsE[i], true);
    }

    std::printf("%d points, best of %d runs, ns per point\n", PONTOS, REPETICOES);
    std::printf("%-46s %10s %10s %8s\n", "conversion", "ours", "PROJ", "ours/PROJ");

    const double projGm = medeProj(gmWgs, xs, ys);
    const double nossoGm = mede([&](int i) {
        double lonW = 0, lat = 0;
        GaussMilitarParaWGS84(xs[i], ys[i], lonW, lat);
        return lonW + lat;
    });
    linha("GM -> WGS84 (GaussMilitarParaWGS84)", nossoGm, projGm);

    const double projWgs = medeProj(wgsGm, lonsE, lats);
    const double nossoWgsGraus = mede([&](int i) {
        double x = 0, y = 0;
        WGS84ParaHayfordGauss(lats[i], lonsE[i], x, y);
        return x + y;
    });
    const auto wgsDms = [&](const std::vector<Dms>& v) {
        return mede([&](int i) {
            const Dms& d = v[i];
            double x = 0, y = 0;
            WGS84ParaGaussMilitar(d.latG, d.latM, d.latS, d.lonG, d.lonM, d.lonS, x, y);
            return x + y;
        });
    };
    linha("WGS84 -> GM, degrees (WGS84ParaHayfordGauss)", nossoWgsGraus, projWgs);
    linha("WGS84 -> GM, DMS, seconds to 4 decimals", wgsDms(dmsTeclado), projWgs);
    linha("WGS84 -> GM, DMS, seconds at full precision", wgsDms(dms), projWgs);

    const double projUtm = medeProj(wgsUtm, lonsE, lats);
    const double nossoUtm = mede([&](int i) {
        const Dms& d = dms[i];
        double e = 0, n = 0;
        std::int16_t zona = 0;
        QChar banda;
        WGS84ParaUTM(d.latG, d.latM, d.latS, d.lonG, d.lonM, d.lonS, u"N", u"W", e, n, zona, banda);
        return e + n;
    });
    linha("WGS84 -> UTM (WGS84ParaUTM)", nossoUtm, projUtm);

    proj_destroy(gmWgs);
    proj_destroy(wgsGm);
    proj_destroy(wgsUtm);
    proj_context_destroy(ctx);
    return 0;
}

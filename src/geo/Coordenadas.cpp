#include "geo/Coordenadas.h"

#include "platform/Messages.h"
#include "platform/NumText.h"

#include <cmath>
#include <limits>
#include <optional>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vorn::Coordenadas {

namespace {

constexpr double GRAUS = 180.0 / PI;

// sin 2φ, sin 4φ, sin 6φ and sin 8φ from sin φ and cos φ by the
// multiple-angle identities: one sincos in place of four sines, equal to
// them within a few units in the last place.
struct Multiplos {
    double s2, s4, s6, s8;
};

inline Multiplos multiplos(double s, double c)
{
    const double s2 = 2 * s * c, c2 = (c - s) * (c + s);
    const double s4 = 2 * s2 * c2, c4 = (c2 - s2) * (c2 + s2);
    return {s2, s4, s4 * c2 + c4 * s2, 2 * s4 * c4};
}

// Helmert's meridian-arc series for one ellipsoid, with the origin terms.
struct Arco {
    double K, c2, c4, c6, c8;
    double phi0;
    Multiplos origem;
};

Arco fazArco(double a, double e2)
{
    Arco r;
    const double b = a * std::sqrt(1 - e2);
    const double n = (a - b) / (a + b);
    const double n2 = n * n, n3 = n2 * n, n4 = n2 * n2;
    r.K = a * (1 - n) * (1 - n2) * (1 + 9.0 / 4.0 * n2 + 225.0 / 64.0 * n4);
    r.c2 = 3.0 / 2.0 * n - 9.0 / 16.0 * n3;
    r.c4 = 15.0 / 16.0 * n2 - 15.0 / 32.0 * n4;
    r.c6 = 35.0 / 48.0 * n3;
    r.c8 = 315.0 / 512.0 * n4;
    r.phi0 = GMSParaRadianos(39, 40, 0);
    r.origem = multiplos(std::sin(r.phi0), std::cos(r.phi0));
    return r;
}

// The arc at φ given sin φ and cos φ.
inline double arco(const Arco& k, double phi, double s, double c)
{
    const Multiplos m = multiplos(s, c);
    const Multiplos& o = k.origem;
    return k.K
           * ((phi - k.phi0) - k.c2 * (m.s2 - o.s2) + k.c4 * (m.s4 - o.s4) - k.c6 * (m.s6 - o.s6)
              + k.c8 * (m.s8 - o.s8));
}

// Forward series given sin, cos and tan of the latitude, as the projection
// and the inverse iteration share it.
inline void serie(double e2, double lambda0, double s, double c, double t, double nu, double m, double lon, double& E,
                  double& N)
{
    const double psi = (1 - e2 * s * s) / (1 - e2);
    const double w = lon - lambda0;
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi2 * psi2;
    const double P3 = psi - t2;
    const double P5 = (14 - 58 * t2) * psi + 40 * t2 + t4 - 9;
    const double P7 = 61 - 479 * t2 + 179 * t4 - t6;
    const double Q4 = 4 * psi2 + psi - t2;
    const double Q6 = 8 * psi4 * (11 - 24 * t2) - 28 * psi3 * (1 - 6 * t2) + psi2 * (1 - 32 * t2) - 2 * psi * t2 + t4;
    const double Q8 = 1385 - 3111 * t2 + 543 * t4 - t6;
    const double w2 = w * w, w4 = w2 * w2, w6 = w4 * w2;
    const double c2 = c * c, c4 = c2 * c2, c6 = c4 * c2;
    E = nu * w * c * (1 + (w2 / 6) * c2 * P3 + (w4 / 120) * c4 * P5 + (w6 / 5040) * c6 * P7);
    N = m + (w2 / 2) * nu * s * c * (1 + (w2 / 12) * c2 * Q4 + (w4 / 360) * c4 * Q6 + (w6 / 20160) * c6 * Q8);
}

// Constants of the Gauss-Militar system, computed once.
struct Gauss {
    Arco arco;
    double lambda0;
    double lat0Iter, lon0Iter;
    // Footpoint latitude from the rectifying latitude: the arc at the origin
    // over K, and the coefficients of sin 2μ .. sin 8μ.
    double mu0;
    double d2, d4, d6, d8;
};

const Gauss& gauss()
{
    static const Gauss g = [] {
        Gauss r;
        r.arco = fazArco(HAYFORD_A, HAYFORD_E2);
        r.lambda0 = GMSParaRadianos(-8, -7, -54.862);
        r.lat0Iter = GMSParaRadianos(40, 0, 0);
        r.lon0Iter = GMSParaRadianos(-9, -8, 0);
        const Arco& k = r.arco;
        const Multiplos& o = k.origem;
        r.mu0 = k.phi0 - k.c2 * o.s2 + k.c4 * o.s4 - k.c6 * o.s6 + k.c8 * o.s8;
        const double b = HAYFORD_A * std::sqrt(1 - HAYFORD_E2);
        const double n = (HAYFORD_A - b) / (HAYFORD_A + b);
        const double n2 = n * n, n3 = n2 * n, n4 = n2 * n2;
        r.d2 = 3.0 / 2.0 * n - 27.0 / 32.0 * n3;
        r.d4 = 21.0 / 16.0 * n2 - 55.0 / 32.0 * n4;
        r.d6 = 151.0 / 96.0 * n3;
        r.d8 = 1097.0 / 512.0 * n4;
        return r;
    }();
    return g;
}

// Where the inverse passes start from the footpoint series: a box well
// around the mainland, in metres from the false origin. Elsewhere they start
// from the fixed point near the origin, as they always have.
constexpr double PARTIDA_SERIE_X = 500000, PARTIDA_SERIE_Y = 1000000;

// Latitude and longitude of (xl, yl) about the false origin by the inverse
// series from the footpoint latitude: within a few 1E-13 rad of where the
// passes settle in the box above.
void partidaSerie(const Gauss& g, double xl, double yl, double& phi, double& lambda)
{
    constexpr double a = HAYFORD_A, e2 = HAYFORD_E2, ep2 = e2 / (1 - e2);
    const double mu = yl / g.arco.K + g.mu0;
    const Multiplos m = multiplos(std::sin(mu), std::cos(mu));
    const double phi1 = mu + g.d2 * m.s2 + g.d4 * m.s4 + g.d6 * m.s6 + g.d8 * m.s8;
    const double s = std::sin(phi1), c = std::cos(phi1), t = s / c;
    const double w = 1 - e2 * s * s, r = std::sqrt(w);
    const double nu = a / r, rho = a * (1 - e2) / (w * r);
    const double C = ep2 * c * c, T = t * t;
    const double D = xl / nu, D2 = D * D, D4 = D2 * D2;
    phi = phi1
          - (nu * t / rho)
                * (D2 / 2 - (5 + 3 * T + 10 * C - 4 * C * C - 9 * ep2) * D4 / 24
                   + (61 + 90 * T + 298 * C + 45 * T * T - 252 * ep2 - 3 * C * C) * D4 * D2 / 720);
    lambda =
        g.lambda0
        + D * (1 - (1 + 2 * T + C) * D2 / 6 + (5 - 2 * C + 28 * T - 3 * C * C + 8 * ep2 + 24 * T * T) * D4 / 120) / c;
}

// Datum shift (abridged Molodensky) between Lisboa and WGS84, on the
// Hayford ellipsoid both ways.
constexpr double DATUM_A = 6378388.0;
constexpr double DATUM_F = 1.0 / 297.0;
constexpr double DATUM_E2 = 2 * DATUM_F - DATUM_F * DATUM_F;

bool finito(double v) { return std::isfinite(v); }

// Every conversion starts by clearing the upper halves of the vector
// registers. Code built with 256-bit instructions may return without
// clearing them (Qt's string hash on cores with VAES does, at every QHash
// lookup and bound SQL value), and while they stay dirty every
// legacy-SSE instruction of this baseline x86-64 code waits on them: on
// current Intel cores the conversions then run several times slower.
// vzeroupper leaves the lower halves, where all of this code's values
// live, as they are, so no result changes; it is an AVX instruction,
// run only where the CPU and the system have AVX (without it the upper
// halves do not exist).
#if defined(__x86_64__) || defined(__i386__)
const bool TEM_AVX = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

[[gnu::target("avx"), gnu::noinline]] void zeraMetadesAltas() { _mm256_zeroupper(); }

inline void registosLimpos()
{
    if (TEM_AVX) zeraMetadesAltas();
}
#else
inline void registosLimpos() {}
#endif

} // namespace

// ---------------------------------------------------------------- building blocks

void radianosParaGMS(double angulo, double& graus, double& minutos, double& segundos)
{
    const double s = angulo > 0 ? 1 : (angulo < 0 ? -1 : 0);
    const double t = std::fabs(GRAUS * angulo);
    double g = std::floor(t);
    double m = std::floor((t - g) * 60);
    double sec = std::floor((t - g - m / 60) * 3600);
    if (s == -1) {
        g = -g;
        m = -m;
        sec = -sec;
    }
    graus = g + 0.0; // no negative zero
    minutos = m + 0.0;
    segundos = sec + 0.0;
}

double GMSParaRadianos(double graus, double minutos, double segundos)
{
    return (graus + minutos / 60 + segundos / 3600) * PI / 180;
}

double raioPrimeiroVertical(double a, double e2, double lat)
{
    registosLimpos();
    const double s = std::sin(lat);
    return a / std::sqrt(1 - e2 * s * s);
}

double raioMeridiano(double a, double e2, double lat)
{
    registosLimpos();
    const double s = std::sin(lat);
    const double r = std::sqrt(1 - e2 * s * s);
    return a * (1 - e2) / (r * r * r);
}

namespace {

// The arc series of an ellipsoid; Hayford's is the one computed once.
Arco arcoDe(double a, double e2) { return (a == HAYFORD_A && e2 == HAYFORD_E2) ? gauss().arco : fazArco(a, e2); }

} // namespace

double arcoMeridiano(double a, double e2, double lat)
{
    registosLimpos();
    return arco(arcoDe(a, e2), lat, std::sin(lat), std::cos(lat));
}

void geograficasParaHayfordGauss(double a, double e2, double lat, double lon, double& E, double& N)
{
    registosLimpos();
    const double s = std::sin(lat), c = std::cos(lat), t = s / c;
    const double nu = a / std::sqrt(1 - e2 * s * s);
    serie(e2, gauss().lambda0, s, c, t, nu, arco(arcoDe(a, e2), lat, s, c), lon, E, N);
}

bool hayfordGaussParaGeograficas(double x, double y, double& lat, double& lon, int* passagens)
{
    registosLimpos();
    if (!finito(x) || !finito(y)) return false;
    const Gauss& g = gauss();
    constexpr double a = HAYFORD_A, e2 = HAYFORD_E2;
    const double xl = x - 200000, yl = y - 300000;
    double phi = g.lat0Iter, lambda = g.lon0Iter;
    if (std::fabs(xl) <= PARTIDA_SERIE_X && std::fabs(yl) <= PARTIDA_SERIE_Y) partidaSerie(g, xl, yl, phi, lambda);
    for (int pass = 1; pass <= MAX_PASSAGENS; ++pass) {
        const double s = std::sin(phi), c = std::cos(phi), t = s / c;
        const double r = std::sqrt(1 - e2 * s * s);
        const double nu = a / r;
        const double rho = a * (1 - e2) / (r * r * r);
        double E, N;
        serie(e2, g.lambda0, s, c, t, nu, arco(g.arco, phi, s, c), lambda, E, N);
        const double dphi = (yl - N) / rho;
        const double dlambda = (xl - E) / (nu * c);
        if (!finito(dphi) || !finito(dlambda)) return false;
        if (std::fabs(dphi) <= 1e-14 && std::fabs(dlambda) <= 1e-14) {
            // A settled point beyond the pole or half a turn away has no meaning.
            if (std::fabs(phi) > PI / 2 || std::fabs(lambda) > PI) return false;
            lat = phi;
            lon = lambda;
            if (passagens) *passagens = pass;
            return true;
        }
        phi += dphi;
        lambda += dlambda;
    }
    return false;
}

// ---------------------------------------------------------------- Gauss-Militar -> WGS84

namespace {

// Lisboa -> WGS84; false when the result is not finite.
bool lisboaParaWGS84(double phi, double lambda, double& latW, double& lonE)
{
    constexpr double a = DATUM_A, f = DATUM_F, e2 = DATUM_E2;
    constexpr double dX = -304.046, dY = -60.576, dZ = 103.64, da = -251, df = -1.41927e-5;
    const double s = std::sin(phi), c = std::cos(phi);
    const double sl = std::sin(lambda), cl = std::cos(lambda);
    const double w = 1 - e2 * s * s, rw = std::sqrt(w);
    const double nuL = a / rw;
    const double rhoL = a * (1 - e2) / (w * rw);
    const double dphi = (-dX * s * cl - dY * s * sl + dZ * c + (a * df + f * da) * (2 * s * c)) / rhoL;
    const double dlambda = (-dX * sl + dY * cl) / (nuL * c);
    latW = phi + dphi;
    lonE = lambda + dlambda;
    return finito(latW) && finito(lonE);
}

bool gaussParaWGS84Rad(double x, double y, double& latW, double& lonWest)
{
    double phi, lambda, la, lo;
    if (!hayfordGaussParaGeograficas(x, y, phi, lambda) || !lisboaParaWGS84(phi, lambda, la, lo)) return false;
    latW = la;
    lonWest = -lo;
    return true;
}

} // namespace

bool GaussMilitarParaGMS(double x, double y, double& latG, double& latM, double& latS, double& lonG, double& lonM,
                         double& lonS)
{
    double la, lo;
    if (!gaussParaWGS84Rad(x, y, la, lo)) return false;
    radianosParaGMS(la, latG, latM, latS);
    radianosParaGMS(lo, lonG, lonM, lonS);
    return true;
}

bool GaussMilitarParaWGS84(double x, double y, double& lonW, double& lat)
{
    double la, lo;
    if (!gaussParaWGS84Rad(x, y, la, lo)) return false;
    lonW = lo * GRAUS;
    lat = la * GRAUS;
    return true;
}

// ---------------------------------------------------------------- WGS84 -> Gauss-Militar

namespace {

// The parts give their values through a plain double: an optional one,
// written and read whole, would stall on its way through memory.

// A latitude part: its number text (or the text itself) read by the
// leading-number rule. False when a number is not finite or a text's number
// lies beyond the range of a double.
bool parteLatitude(const ParteGMS& p, double& valor)
{
    if (p.eTexto()) {
        const std::optional<double> n = leadingNumberInRange(p.texto());
        valor = n.value_or(0);
        return n.has_value();
    }
    valor = numTextValue(p.numero());
    return finito(p.numero());
}

// A longitude part: the whole of it as a number, made absolute, then its
// number text read back. False when it is not a number as a whole.
bool parteLongitude(const ParteGMS& p, double& valor)
{
    double v = p.numero();
    if (p.eTexto()) {
        const std::optional<double> n = wholeNumber(p.texto());
        if (!n) return false;
        v = *n;
    }
    valor = numTextValue(std::fabs(v));
    return finito(v);
}

struct Serie103 {
    double A0, A2, A4, A6, A8;
    double phi0, lambda0, m0;
};

// The arc at φ given sin 2φ .. sin 8φ.
inline double meridiano103(const Serie103& k, double phi, const Multiplos& m)
{
    return HAYFORD_A * (k.A0 * phi - k.A2 * m.s2 + k.A4 * m.s4 - k.A6 * m.s6 + k.A8 * m.s8);
}

const Serie103& serie103()
{
    static const Serie103 k = [] {
        Serie103 r;
        constexpr double e2 = HAYFORD_E2, e4 = e2 * e2, e6 = e2 * e4, e8 = e4 * e4;
        r.A0 = 1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256 - 175 * e8 / 16384;
        r.A2 = 3.0 / 8.0 * (e2 + e4 / 4 + 15 * e6 / 128 - 455 * e8 / 4096);
        r.A4 = 15.0 / 256.0 * (e4 + 3 * e6 / 4 - 77 * e8 / 128);
        r.A6 = 35.0 / 3072.0 * (e6 - 41 * e8 / 32);
        r.A8 = -315.0 / 131072.0 * e8;
        r.phi0 = 39.66666667 * PI / 180;
        r.lambda0 = -8.1319061111 * PI / 180;
        const double p0 = r.phi0;
        r.m0 = meridiano103(r, p0, {std::sin(2 * p0), std::sin(4 * p0), std::sin(6 * p0), std::sin(8 * p0)});
        return r;
    }();
    return k;
}

} // namespace

namespace {

bool paraHayfordGauss(double lat, double lon, double& x, double& y)
{
    if (!finito(lat) || !finito(lon) || !(std::fabs(lat) < 90) || std::fabs(lon) > 180) return false;
    const double phi = lat * PI / 180, lambda = lon * PI / 180;

    // Reverse datum shift to Lisboa.
    constexpr double a = DATUM_A, e2d = DATUM_E2;
    const double s = std::sin(phi), c = std::cos(phi);
    const double sl = std::sin(lambda), cl = std::cos(lambda);
    const double w = 1 - e2d * s * s, rw = std::sqrt(w);
    const double nuL = a / rw;
    const double rhoL = a * (1 - e2d) / (w * rw);
    const double dphi =
        (-304.046 * s * cl - 60.576 * s * sl - 103.64 * c + (a * 1.41927e-5 + 251.0 / 297.0) * (2 * s * c)) / rhoL;
    const double dlambda = (60.576 * cl - 304.046 * sl) / (nuL * c);
    const double phiL = phi + dphi, lambdaL = lambda + dlambda;

    // Projection.
    const Serie103& k = serie103();
    constexpr double e2 = HAYFORD_E2, ep2 = 0.006768171;
    const double om = lambdaL - k.lambda0;
    const double sL = std::sin(phiL), cL = std::cos(phiL), t = sL / cL;
    const double nu = HAYFORD_A / std::sqrt(1 - e2 * sL * sL);
    const double eta2 = ep2 * cL * cL, eta4 = eta2 * eta2;
    const double t2 = t * t, t4 = t2 * t2;
    const double om2 = om * om, om3 = om2 * om, om4 = om2 * om2, om5 = om4 * om, om6 = om4 * om2;
    const double c3 = cL * cL * cL, c5 = c3 * cL * cL;
    const double E = om * nu * cL + om3 * (nu / 6) * c3 * (1 - t2 + eta2)
                     + om5 * (nu / 120) * c5 * (5 - 18 * t2 + t4 + 14 * eta2 - 58 * t2 * eta2);
    const double N = meridiano103(k, phiL, multiplos(sL, cL)) - k.m0 + om2 * (nu / 2) * sL * cL
                     + om4 * (nu / 24) * sL * c3 * (5 - t2 + 9 * eta2 + 4 * eta4)
                     + om6 * (nu / 720) * sL * c5 * (61 - 58 * t2 + t4);
    const double xr = 200000 + E, yr = 300000 + N;
    if (!finito(xr) || !finito(yr)) return false;
    x = xr;
    y = yr;
    return true;
}

bool paraGaussMilitar(const ParteGMS& latG, const ParteGMS& latM, const ParteGMS& latS, const ParteGMS& lonG,
                      const ParteGMS& lonM, const ParteGMS& lonS, double& x, double& y)
{
    // All six read before any is checked, so their reading overlaps.
    double g = 0, m = 0, s = 0, G = 0, M = 0, S = 0;
    const bool lidoLatG = parteLatitude(latG, g), lidoLatM = parteLatitude(latM, m);
    const bool lidoLatS = parteLatitude(latS, s), lidoLonG = parteLongitude(lonG, G);
    const bool lidoLonM = parteLongitude(lonM, M), lidoLonS = parteLongitude(lonS, S);
    if (!(lidoLatG && lidoLatM && lidoLatS && lidoLonG && lidoLonM && lidoLonS)) return false;
    const double lat = g + m / 60 + s / 3600;
    const double lon = -(G + M / 60 + S / 3600);
    double xr, yr;
    if (!paraHayfordGauss(lat, lon, xr, yr)) return false;
    // Whole metres cut toward zero, both written at the end.
    x = std::trunc(xr) + 0.0;
    y = std::trunc(yr) + 0.0;
    return true;
}

} // namespace

bool WGS84ParaHayfordGauss(double lat, double lon, double& x, double& y)
{
    registosLimpos();
    return paraHayfordGauss(lat, lon, x, y);
}

bool WGS84ParaGaussMilitar(ParteGMS latG, ParteGMS latM, ParteGMS latS, ParteGMS lonG, ParteGMS lonM, ParteGMS lonS,
                           double& x, double& y)
{
    registosLimpos();
    return paraGaussMilitar(latG, latM, latS, lonG, lonM, lonS, x, y);
}

ResultadoTexto textoWGS84ParaGaussMilitar(QStringView latTexto, QStringView lonTexto, double& latG, double& latM,
                                          double& latS, double& lonG, double& lonM, double& lonS, double& x, double& y)
{
    registosLimpos();
    // The six pieces in reading order; each is written only once it is known
    // that no piece overflows.
    double lido[6] = {};
    int quantos = 0;
    bool excedida = false;
    // Positions count from 1, 0 when absent, as the text markers are read.
    const auto ler = [&](QStringView original, QChar letra) {
        const QString t = original.toString().toUpper();
        const auto pos = [&](QStringView marca) { return t.indexOf(marca) + 1; };
        const qsizetype pL = pos(QStringView(&letra, 1));
        const QChar grau = GRAU;
        const qsizetype pG = pos(QStringView(&grau, 1));
        const qsizetype pM = pos(u"'");
        const qsizetype pS = pos(u"''");
        // The piece that starts just after position `depois` with `comprimento`
        // characters; a negative length is a bad text.
        const auto peca = [&](qsizetype depois, qsizetype comprimento) {
            if (comprimento < 0) return false;
            const qsizetype inicio = depois; // 0-based index of the character after it
            const std::optional<double> v =
                inicio >= t.size() ? 0.0 : leadingNumberInRange(QStringView(t).mid(inicio, comprimento));
            if (!v) {
                excedida = true;
                return false;
            }
            lido[quantos++] = *v;
            return true;
        };
        return peca(pL, pG - pL) && peca(pG, pM - pG) && peca(pM, pS - pM);
    };
    const bool lidos = ler(latTexto, u'N') && ler(lonTexto, u'W');
    if (excedida) return ResultadoTexto::CapacidadeExcedida;
    double* saidas[6] = {&latG, &latM, &latS, &lonG, &lonM, &lonS};
    for (int i = 0; i < quantos; ++i) *saidas[i] = lido[i];
    if (!lidos) return ResultadoTexto::TextoInvalido;
    return paraGaussMilitar(latG, latM, latS, lonG, lonM, lonS, x, y) ? ResultadoTexto::Ok
                                                                      : ResultadoTexto::ConversaoFalhou;
}

// ---------------------------------------------------------------- UTM

namespace {

constexpr double UTM_A = 6378137.0;
constexpr double UTM_E = 0.08181919133;
constexpr double UTM_E2 = UTM_E * UTM_E;
constexpr double UTM_E4 = UTM_E2 * UTM_E2;
constexpr double UTM_E6 = UTM_E4 * UTM_E2;
constexpr double UTM_EP2 = UTM_E2 / (1 - UTM_E2);
constexpr double UTM_K0 = 0.9996;

void mostra(const char16_t* texto) { platform::messages().show(QString::fromUtf16(texto), platform::MsgKind::Plain); }

bool cabe16(double v)
{
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

QChar bandaDe(double lat)
{
    static constexpr char letras[] = "CDEFGHJKLMNPQRSTUVWX";
    if (lat < -80 || lat > 84) return QChar();
    if (lat >= 72) return QChar(u'X');
    return QLatin1Char(letras[int(std::floor((lat + 80) / 8))]);
}

} // namespace

bool WGS84ParaUTM(double latG, double latM, double latS, double lonG, double lonM, double lonS,
                  QStringView latHemisferio, QStringView lonHemisferio, double& easting, double& northing,
                  std::int16_t& zona, QChar& banda)
{
    registosLimpos();
    const double sLat = latHemisferio == u"N" ? 1 : (latHemisferio == u"S" ? -1 : 0);
    const double sLon = lonHemisferio == u"W" ? -1 : (lonHemisferio == u"E" ? 1 : 0);
    if (latHemisferio.isEmpty()) mostra(MSG_ESCOLHER_NORTE_SUL);
    if (lonHemisferio.isEmpty()) mostra(MSG_ESCOLHER_OESTE_ESTE);

    const double lat = (std::fabs(latG) + (latS / 60 + latM) / 60) * sLat;
    const double lon = (std::fabs(lonG) + (lonS / 60 + lonM) / 60) * sLon;
    if (!finito(lat) || !finito(lon)) return false;
    const double lonAdj = (lon + 180) - std::floor((lon + 180) / 360) * 360 - 180;
    // A longitude outside -180..180 runs the series brought into that range,
    // the one the zone is chosen from (180 E and 190 W would otherwise lie
    // half a turn from their zone's meridian); any other is used as given,
    // since bringing it there can move its last bits.
    const double lonSerie = (lon >= -180 && lon < 180) ? lon : lonAdj;
    const double phi = lat * PI / 180, lambda = lonSerie * PI / 180;
    const double zonaD = std::floor((lonAdj + 180) / 6) + 1;
    if (!cabe16(zonaD)) return false;
    int z = int(zonaD);
    if (lat >= 56 && lat < 64 && lonAdj >= 3 && lonAdj < 12) z = 32;
    if (lat >= 72 && lat < 84) {
        if (lonAdj >= 0 && lonAdj < 9)
            z = 31;
        else if (lonAdj >= 9 && lonAdj < 21)
            z = 33;
        else if (lonAdj >= 21 && lonAdj < 33)
            z = 35;
        else if (lonAdj >= 33 && lonAdj < 42)
            z = 37;
    }
    const int meridiano = (z - 1) * 6 - 180 + 3;
    const double lambda0 = meridiano * PI / 180;
    const double falsoNorte = lat < 0 ? 10000000 : 0;

    const double s = std::sin(phi), c = std::cos(phi), tn = s / c;
    const Multiplos mult = multiplos(s, c);
    const double N = UTM_A / std::sqrt(1 - UTM_E2 * s * s);
    const double T = tn * tn;
    const double C = UTM_EP2 * c * c;
    const double A = (lambda - lambda0) * c;
    const double M = UTM_A
                     * ((1 - UTM_E2 / 4 - 3 * UTM_E4 / 64 - 5 * UTM_E6 / 256) * phi
                        - (3 * UTM_E2 / 8 + 3 * UTM_E4 / 32 + 45 * UTM_E6 / 1024) * mult.s2
                        + (15 * UTM_E4 / 256 + 45 * UTM_E6 / 1024) * mult.s4 - (35 * UTM_E6 / 3072) * mult.s6);
    const double A2 = A * A, A3 = A2 * A, A4 = A2 * A2, A5 = A4 * A, A6 = A4 * A2;
    const double e =
        UTM_K0 * N * (A + (1 - T + C) * A3 / 6 + (5 - 18 * T + T * T + 72 * C - 58 * UTM_EP2) * A5 / 120) + 500000;
    const double n = UTM_K0
                         * (M
                            + N * tn
                                  * (A2 / 2 + (5 - T + 9 * C + 4 * C * C) * A4 / 24
                                     + (61 - 58 * T + T * T + 600 * C - 330 * UTM_EP2) * A6 / 720))
                     + falsoNorte;
    if (!finito(e) || !finito(n)) return false;

    const QChar b = bandaDe(lat);
    if (lat > 84 || lat < -80) mostra(MSG_SEM_UTM_LATITUDE);
    easting = e;
    northing = n;
    zona = std::int16_t(z);
    banda = b;
    return true;
}

bool UTMParaWGS84(std::int16_t& latG, std::int16_t& latM, double& latS, std::int16_t& lonG, std::int16_t& lonM,
                  double& lonS, double easting, double northing, std::int16_t zona, QStringView hemisferio)
{
    registosLimpos();
    if (zona == 0) mostra(MSG_INDICAR_ZONA);
    // The central meridian is computed in 16-bit whole numbers.
    const int seis = 6 * int(zona);
    if (!cabe16(seis) || !cabe16(seis - 183)) return false;
    const double lambda0 = (seis - 183) * PI / 180;
    const double r = std::sqrt(1 - UTM_E2);
    const double e1 = (1 - r) / (1 + r);
    const double falsoNorte = hemisferio == u"Sul" ? 10000000 : 0;
    if (hemisferio.isEmpty()) mostra(MSG_INDICAR_HEMISFERIO);
    if (!finito(easting) || !finito(northing)) return false;

    const double M = (northing - falsoNorte) / UTM_K0;
    const double mu = M / (UTM_A * (1 - UTM_E2 / 4 - 3 * UTM_E4 / 64 - 5 * UTM_E6 / 256));
    const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_2 * e1_2;
    const double phi1 = mu + (3 * e1 / 2 - 27 * e1_3 / 32) * std::sin(2 * mu)
                        + (21 * e1_2 / 16 - 55 * e1_4 / 32) * std::sin(4 * mu) + (151 * e1_3 / 96) * std::sin(6 * mu)
                        + (1097 * e1_4 / 512) * std::sin(8 * mu);
    const double t = std::tan(phi1), T1 = t * t, c = std::cos(phi1), s = std::sin(phi1);
    const double w = 1 - UTM_E2 * s * s;
    const double N1 = UTM_A / std::sqrt(w);
    const double R1 = UTM_A * (1 - UTM_E2) / std::pow(w, 1.5);
    const double C1 = UTM_EP2 * c * c;
    const double eta2 = C1, eta4 = eta2 * eta2, eta6 = eta4 * eta2;
    const double Ep = easting - 500000;
    const double D = Ep / (N1 * UTM_K0);
    const double D2 = D * D, D4 = D2 * D2, D6 = D4 * D2;
    const double phi = phi1
                       - (N1 * t / R1)
                             * (D2 / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * UTM_EP2) * D4 / 24
                                + (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * UTM_EP2 - 3 * C1 * C1) * D6 / 720);
    const double nk = N1 * UTM_K0;
    const double nk3 = nk * nk * nk, nk5 = nk3 * nk * nk, nk7 = nk5 * nk * nk;
    const double Ep3 = Ep * Ep * Ep, Ep5 = Ep3 * Ep * Ep, Ep7 = Ep5 * Ep * Ep;
    const double lambda = lambda0 + Ep / (nk * c) - Ep3 * (1 + 2 * T1 + eta2) / (6 * nk3 * c)
                          + Ep5
                                * (5 + 6 * eta2 + 28 * T1 - 3 * eta4 + 8 * T1 * eta2 + 24 * T1 * T1 - 4 * eta6
                                   + 4 * T1 * eta4 + 24 * T1 * eta6)
                                / (120 * nk5 * c)
                          - Ep7 * (61 + 662 * T1 + 1320 * T1 * T1 + 720 * T1 * T1 * T1) / (5040 * nk7 * c);

    const double v = phi * 180 / PI, wl = lambda * 180 / PI;
    if (!finito(v) || !finito(wl)) return false;
    const double gV = std::trunc(v), gW = std::trunc(wl);
    if (!cabe16(gV) || !cabe16(gW)) return false;
    const double mV = std::fabs(std::trunc((v - gV) * 60)), mW = std::fabs(std::trunc((wl - gW) * 60));
    latG = std::int16_t(gV);
    latM = std::int16_t(mV);
    latS = std::fabs((std::fabs(v - gV) * 60 - mV) * 60);
    lonG = std::int16_t(gW);
    lonM = std::int16_t(mW);
    lonS = std::fabs((std::fabs(wl - gW) * 60 - mW) * 60);
    return true;
}

} // namespace vorn::Coordenadas

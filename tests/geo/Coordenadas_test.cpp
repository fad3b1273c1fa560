/*
 * Unit tests of the Coordenadas conversions: the Hayford projection's building blocks,
 * Gauss-Militar to WGS84 and back, WGS84 given as numbers or as text, UTM in both directions, and
 * the clearing of vector registers before each conversion. A failing call returns false, or a
 * ResultadoTexto other than Ok, and must leave every output as it was. The tests preset outputs to
 * odd values to check this. ParteGMS parts may be numbers or texts, and numbers are read through
 * their 15-digit text. That is why reference computations pass the seconds through numTextValue
 * before comparing whole metres.
 */
#include "geo/Coordenadas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "support/RegistosVectoriais.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::Coordenadas;

namespace {

// Non-finite inputs, used to check that every conversion fails on them rather than returning
// garbage.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------- projection

TEST(Projeccao, RadianosParaGMSCutsAndCarriesTheSign)
{
    // radianosParaGMS cuts each part toward zero and gives every part the sign of the angle.
    const struct {
        double rad, g, m, s;
    } cases[] = {
        {0.7, 40, 6, 25}, // 25.36'' cut, not rounded
        {-0.7, -40, -6, -25},
        {0, 0, 0, 0},
        {GMSParaRadianos(8, 7, 59.999), 8, 7, 59},
    };
    for (const auto& c : cases) {
        double g = 99, m = 99, s = 99;
        radianosParaGMS(c.rad, g, m, s);
        EXPECT_EQ(g, c.g) << c.rad;
        EXPECT_EQ(m, c.m) << c.rad;
        EXPECT_EQ(s, c.s) << c.rad;
        // Cutting a small negative remainder can produce -0, and the routine must return +0
        // instead.
        for (double part : {g, m, s}) EXPECT_FALSE(part == 0 && std::signbit(part)) << "no -0 for " << c.rad;
    }
}

TEST(Projeccao, BuildingBlocks)
{
    // The latitude of the projection's origin, 39º40'.
    const double phi0 = GMSParaRadianos(39, 40, 0);
    EXPECT_NEAR(phi0, 0.69231393662442, 1e-14);
    // With all parts negative, the result is negative radians; this is the origin's longitude,
    // 8º7'54.862'' W.
    EXPECT_NEAR(GMSParaRadianos(-8, -7, -54.862), -0.14192853610194, 1e-14);
    // The meridian arc is counted from the origin latitude, so it is exactly 0 there. At 40º, 20
    // minutes further north, it is about 37 km.
    EXPECT_EQ(arcoMeridiano(HAYFORD_A, HAYFORD_E2, phi0), 0.0);
    EXPECT_NEAR(arcoMeridiano(HAYFORD_A, HAYFORD_E2, 40 * PI / 180), 37011.526, 1e-3);
    EXPECT_NEAR(raioPrimeiroVertical(HAYFORD_A, HAYFORD_E2, phi0), 6387141.729, 1e-3);
    EXPECT_NEAR(raioMeridiano(HAYFORD_A, HAYFORD_E2, phi0), 6361628.658, 1e-3);
    // Another ellipsoid goes through the same series with its own constants.
    EXPECT_NE(arcoMeridiano(6378137, 0.00669438, 40 * PI / 180), arcoMeridiano(HAYFORD_A, HAYFORD_E2, 40 * PI / 180));
}

TEST(Projeccao, ForwardSeries)
{
    // Outputs are preset to 1, so the exact zeros at the origin are seen to be written.
    double E = 1, N = 1;
    geograficasParaHayfordGauss(HAYFORD_A, HAYFORD_E2, GMSParaRadianos(39, 40, 0), GMSParaRadianos(-8, -7, -54.862), E,
                                N);
    EXPECT_EQ(E, 0.0);
    EXPECT_EQ(N, 0.0);
    // At 40º N, 9º W, west of the origin gives a negative E and north of it a positive N.
    geograficasParaHayfordGauss(HAYFORD_A, HAYFORD_E2, 40 * PI / 180, -9 * PI / 180, E, N);
    EXPECT_NEAR(E, -74133.736, 1e-3);
    EXPECT_NEAR(N, 37372.533, 1e-3);
}

// ---------------------------------------------------------------- Gauss-Militar -> WGS84

TEST(GaussMilitar, ToWGS84KnownPoints)
{
    // The tolerance is looser for the points far from the origin.
    const struct {
        double x, y, lat, lonW, tol;
    } cases[] = {
        {200000, 300000, 39.668257604, 8.133106125, 1e-9},
        {0, 0, 36.944389, 10.378147, 1e-6},
        {350000, 550000, 41.905265, 6.325392, 1e-6},
    };
    for (const auto& c : cases) {
        double lonW = 0, lat = 0;
        ASSERT_TRUE(GaussMilitarParaWGS84(c.x, c.y, lonW, lat)) << c.x << "," << c.y;
        EXPECT_NEAR(lat, c.lat, c.tol) << c.x << "," << c.y;
        EXPECT_NEAR(lonW, c.lonW, c.tol) << c.x << "," << c.y;
    }
    // 39.668257604º is 39º40'5.727'' and 8.133106125º is 8º7'59.18''; cut toward zero, these give
    // 39, 40, 5 and 8, 7, 59.
    double g[6];
    ASSERT_TRUE(GaussMilitarParaGMS(200000, 300000, g[0], g[1], g[2], g[3], g[4], g[5]));
    EXPECT_EQ(std::vector<double>(g, g + 6), (std::vector<double>{39, 40, 5, 8, 7, 59}));
}

// A point far east of the origin passes Greenwich, so the west longitude parts turn negative.
TEST(GaussMilitar, EastOfGreenwichGivesNegativeLongitudeParts)
{
    double g[6];
    ASSERT_TRUE(GaussMilitarParaGMS(1000000, 300000, g[0], g[1], g[2], g[3], g[4], g[5]));
    EXPECT_LT(g[3], 0);
    EXPECT_LE(g[4], 0);
    EXPECT_LE(g[5], 0);
}

// Passing a pointer makes the inverse report its pass count. It must settle within 4 passes over
// the mainland, and within 40 on a ring 2500 km out.
TEST(GaussMilitar, InverseSettlesWithinItsPasses)
{
    int worstPortugal = 0;
    for (double x = 60000; x <= 400000; x += 20000)
        for (double y = -20000; y <= 600000; y += 20000) {
            double lat, lon;
            int passes = 0;
            ASSERT_TRUE(hayfordGaussParaGeograficas(x, y, lat, lon, &passes)) << x << "," << y;
            worstPortugal = std::max(worstPortugal, passes);
        }
    EXPECT_LE(worstPortugal, 4);

    int worstFar = 0;
    // The ring is sampled in 36 directions, 10º apart.
    for (int k = 0; k < 36; ++k) {
        const double ang = k * 10 * PI / 180;
        double lat, lon;
        int passes = 0;
        ASSERT_TRUE(hayfordGaussParaGeograficas(200000 + 2500000 * std::sin(ang), 300000 + 2500000 * std::cos(ang), lat,
                                                lon, &passes))
            << k;
        worstFar = std::max(worstFar, passes);
    }
    EXPECT_LE(worstFar, 40);
}

// The inverse as plain passes of the forward series from one fixed point
// near the origin (40º N, 9º08' W), with the same stopping test.
bool inversaDePontoFixo(double x, double y, double& lat, double& lon)
{
    double phi = GMSParaRadianos(40, 0, 0), lambda = GMSParaRadianos(-9, -8, 0);
    // The same pass limit as the inverse under test.
    for (int pass = 1; pass <= MAX_PASSAGENS; ++pass) {
        double E, N;
        geograficasParaHayfordGauss(HAYFORD_A, HAYFORD_E2, phi, lambda, E, N);
        // Newton-like steps: the northing misfit is divided by the meridian radius, and the
        // easting misfit by the radius of the parallel, giving radians.
        const double dphi = (y - 300000 - N) / raioMeridiano(HAYFORD_A, HAYFORD_E2, phi);
        const double dlambda = (x - 200000 - E) / (raioPrimeiroVertical(HAYFORD_A, HAYFORD_E2, phi) * std::cos(phi));
        // A step that is not finite is a failure, not a result.
        if (!std::isfinite(dphi) || !std::isfinite(dlambda)) return false;
        // Stops only when both steps are at most 1e-14 radians.
        if (std::fabs(dphi) <= 1e-14 && std::fabs(dlambda) <= 1e-14) {
            lat = phi;
            lon = lambda;
            // A settled point is still refused if it lies outside latitude ±π/2 or longitude ±π.
            return std::fabs(phi) <= PI / 2 && std::fabs(lambda) <= PI;
        }
        phi += dphi;
        lambda += dlambda;
    }
    return false;
}

// The cut degrees, minutes and seconds must match exactly, not only the radians within tolerance.
TEST(GaussMilitar, InverseSettlesWhereThePassesFromAFixedPointDo)
{
    // The mainland's 10 km grid (edges included) and a 1 km one over a
    // corner of it: the same point within the stopping tolerance, so the same
    // cut seconds on Datum Lisboa.
    std::vector<std::pair<double, double>> pontos;
    for (double x = 60000; x <= 400000; x += 10000)
        for (double y = -20000; y <= 600000; y += 10000) pontos.push_back({x, y});
    // The dense corner adds 101 × 101 points at 1 km steps.
    for (double x = 300000; x <= 400000; x += 1000)
        for (double y = 500000; y <= 600000; y += 1000) pontos.push_back({x, y});
    double pior = 0;
    for (const auto& [x, y] : pontos) {
        double lat = 0, lon = 0, latRef = 0, lonRef = 0;
        ASSERT_TRUE(hayfordGaussParaGeograficas(x, y, lat, lon)) << x << "," << y;
        ASSERT_TRUE(inversaDePontoFixo(x, y, latRef, lonRef)) << x << "," << y;
        pior = std::max({pior, std::fabs(lat - latRef), std::fabs(lon - lonRef)});
        double g[3], gRef[3];
        radianosParaGMS(lat, g[0], g[1], g[2]);
        radianosParaGMS(latRef, gRef[0], gRef[1], gRef[2]);
        EXPECT_EQ(std::vector<double>(g, g + 3), std::vector<double>(gRef, gRef + 3)) << x << "," << y;
        radianosParaGMS(lon, g[0], g[1], g[2]);
        radianosParaGMS(lonRef, gRef[0], gRef[1], gRef[2]);
        EXPECT_EQ(std::vector<double>(g, g + 3), std::vector<double>(gRef, gRef + 3)) << x << "," << y;
    }
    // Each stops within one step of 1E-14 of the same fixed point.
    EXPECT_LE(pior, 2e-14);
}

TEST(GaussMilitar, BadPointsFailAndLeaveOutputsAlone)
{
    const struct {
        double x, y;
    } cases[] = {
        {NaN, 300000},          {200000, NaN},          {Inf, 0}, {0, -Inf}, {1e300, 1e300},
        {-1e18, 5e17},          {200000 + 9e6, 300000}, // far beyond where the passes settle
        {200000, 300000 + 2e7},
    };
    for (const auto& c : cases) {
        // Preset to 7, so any write on failure shows.
        double lonW = 7, lat = 7;
        EXPECT_FALSE(GaussMilitarParaWGS84(c.x, c.y, lonW, lat)) << c.x << "," << c.y;
        EXPECT_EQ(lonW, 7);
        EXPECT_EQ(lat, 7);
        double g[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_FALSE(GaussMilitarParaGMS(c.x, c.y, g[0], g[1], g[2], g[3], g[4], g[5]));
        EXPECT_EQ(std::vector<double>(g, g + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    }
}

// ---------------------------------------------------------------- WGS84 -> Gauss-Militar

TEST(WGS84, ToGaussMilitarTable)
{
    // Latitude texts are read by their leading number (" 39º", "40abc"). Longitude texts must be
    // wholly a number, which here allows surrounding spaces and the &H form. All the rows land on
    // the same whole metres.
    const struct {
        ParteGMS p[6];
        double x, y;
    } cases[] = {
        {{41, 0, 0, 6, 30, 0}, 337407, 449162},
        {{37, 0, 0, 9, 0, 0}, 122831, 4165},
        {{39, 40, 5.7274, 8, 7, 59.182}, 200000, 299999},    // 299999.998 is cut
        {{39, 40, 5.7274, -8, -7, -59.182}, 200000, 299999}, // longitude always west
        {{39, 40, 5.7274, -8, 7, -59.182}, 200000, 299999},
        {{u"39", u"40", u"5.7274", u"8", u"7", u"59.182"}, 200000, 299999},
        {{u" 39º", u"40abc", u"5.7274''", u" 8 ", u"&H7", u"59.182"}, 200000, 299999},
    };
    for (const auto& c : cases) {
        double x = -1, y = -1;
        ASSERT_TRUE(WGS84ParaGaussMilitar(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], x, y));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        // Results are whole metres, already cut toward zero.
        EXPECT_EQ(x, std::trunc(x));
        EXPECT_EQ(y, std::trunc(y));
    }
}

TEST(WGS84, LatitudePartsKeepTheirOwnSign)
{
    // A latitude text that is no number reads 0 and is no failure.
    double x0 = -1, y0 = -1, xz = -2, yz = -2;
    // Empty or non-numeric latitude texts read as 0, giving the same point as numeric zeros.
    ASSERT_TRUE(WGS84ParaGaussMilitar(u"", u"x", 0, 8, 7, 59.182, x0, y0));
    ASSERT_TRUE(WGS84ParaGaussMilitar(0, 0, 0, 8, 7, 59.182, xz, yz));
    EXPECT_EQ(x0, xz);
    EXPECT_EQ(y0, yz);

    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Each latitude part keeps its own sign when added: -39 + 40/60 and -38 - 20/60 are both
    // -38.333º.
    ASSERT_TRUE(WGS84ParaGaussMilitar(-39, 40, 0, 8, 0, 0, x1, y1));
    ASSERT_TRUE(WGS84ParaGaussMilitar(-38, -20, 0, 8, 0, 0, x2, y2)); // both -38.333º
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
}

TEST(WGS84, NumbersGoThroughTheirNumberText)
{
    // A number reads as its 15-digit text: a difference beyond it is lost.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // A number and its text must give the same metres.
    ASSERT_TRUE(WGS84ParaGaussMilitar(39, 40, 5.72740000000000001, 8, 7, 59.182, x1, y1));
    ASSERT_TRUE(WGS84ParaGaussMilitar(u"39", u"40", u"5.7274", u"8", u"7", u"59.182", x2, y2));
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
}

// The projection written out with one library call for each sine, tangent
// and power, and the parts joined as the number texts read.
bool hayfordGaussDeReferencia(double lat, double lon, double& x, double& y)
{
    // The reference first applies a one-step datum shift in latitude and longitude on the Hayford
    // ellipsoid, then projects the shifted position.
    constexpr double a = 6378388.0, f = 1.0 / 297.0, e2d = 2 * f - f * f;
    const double phi = lat * PI / 180, lambda = lon * PI / 180;
    const double s = std::sin(phi), c = std::cos(phi);
    const double sl = std::sin(lambda), cl = std::cos(lambda);
    const double w = 1 - e2d * s * s;
    const double nuL = a / std::sqrt(w);
    const double rhoL = a * (1 - e2d) / std::pow(w, 1.5);
    const double dphi =
        (-304.046 * s * cl - 60.576 * s * sl - 103.64 * c + (a * 1.41927e-5 + 251.0 / 297.0) * std::sin(2 * phi))
        / rhoL;
    const double dlambda = (60.576 * cl - 304.046 * sl) / (nuL * c);
    const double phiL = phi + dphi, lambdaL = lambda + dlambda;

    // Coefficients of the meridian-arc series in powers of the squared eccentricity.
    constexpr double e2 = HAYFORD_E2, e4 = e2 * e2, e6 = e2 * e4, e8 = e4 * e4, ep2 = 0.006768171;
    const double A0 = 1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256 - 175 * e8 / 16384;
    const double A2 = 3.0 / 8.0 * (e2 + e4 / 4 + 15 * e6 / 128 - 455 * e8 / 4096);
    const double A4 = 15.0 / 256.0 * (e4 + 3 * e6 / 4 - 77 * e8 / 128);
    const double A6 = 35.0 / 3072.0 * (e6 - 41 * e8 / 32);
    const double A8 = -315.0 / 131072.0 * e8;
    const auto arco = [&](double p) {
        return HAYFORD_A
               * (A0 * p - A2 * std::sin(2 * p) + A4 * std::sin(4 * p) - A6 * std::sin(6 * p) + A8 * std::sin(8 * p));
    };
    // The origin, 39º40' N and 8º7'54.862'' W, written in decimal degrees.
    const double phi0 = 39.66666667 * PI / 180, lambda0 = -8.1319061111 * PI / 180;
    // om is the longitude difference from the central meridian, in radians.
    const double om = lambdaL - lambda0;
    const double sL = std::sin(phiL), cL = std::cos(phiL), t = std::tan(phiL);
    const double nu = HAYFORD_A / std::sqrt(1 - e2 * sL * sL);
    const double eta2 = ep2 * cL * cL, eta4 = eta2 * eta2;
    const double t2 = t * t, t4 = t2 * t2;
    const double om2 = om * om, om3 = om2 * om, om4 = om2 * om2, om5 = om4 * om, om6 = om4 * om2;
    const double c3 = cL * cL * cL, c5 = c3 * cL * cL;
    // The false origin 200000, 300000 is added to series that run to the fifth power of om in x
    // and the sixth power in y.
    x = 200000
        + (om * nu * cL + om3 * (nu / 6) * c3 * (1 - t2 + eta2)
           + om5 * (nu / 120) * c5 * (5 - 18 * t2 + t4 + 14 * eta2 - 58 * t2 * eta2));
    y = 300000
        + (arco(phiL) - arco(phi0) + om2 * (nu / 2) * sL * cL
           + om4 * (nu / 24) * sL * c3 * (5 - t2 + 9 * eta2 + 4 * eta4)
           + om6 * (nu / 720) * sL * c5 * (61 - 58 * t2 + t4));
    return std::isfinite(x) && std::isfinite(y);
}

TEST(WGS84, ProjectionGivesTheWholeMetresOfItsReferenceForm)
{
    // Positions of the mainland's 10 km grid (edges included) and a dense
    // random sample of its box, as decimal degrees and as degrees, minutes
    // and seconds (to 4 decimals, as typed, and at full precision): the
    // same whole metres, and metres within a few units in the last place.
    std::vector<std::pair<double, double>> pontos; // latitude, longitude west
    // Each grid point is first taken to WGS84, so the projection is tested on positions that map
    // back onto the grid.
    for (double x = 60000; x <= 400000; x += 10000)
        for (double y = -20000; y <= 600000; y += 10000) {
            double lonW = 0, lat = 0;
            ASSERT_TRUE(GaussMilitarParaWGS84(x, y, lonW, lat)) << x << "," << y;
            pontos.push_back({lat, lonW});
        }
    // Fixed seed, so the 200000 random positions repeat on each run.
    std::mt19937_64 gerador(20261214);
    // Latitude north 36.9 to 42.2 and longitude west 6.1 to 9.6, the mainland's box.
    std::uniform_real_distribution<double> la(36.9, 42.2), lo(6.1, 9.6);
    for (int i = 0; i < 200000; ++i) pontos.push_back({la(gerador), lo(gerador)});

    double pior = 0;
    for (const auto& [lat, lonW] : pontos) {
        double x = 0, y = 0, xr = 0, yr = 0;
        ASSERT_TRUE(WGS84ParaHayfordGauss(lat, -lonW, x, y)) << lat << "," << lonW;
        ASSERT_TRUE(hayfordGaussDeReferencia(lat, -lonW, xr, yr)) << lat << "," << lonW;
        pior = std::max({pior, std::fabs(x - xr), std::fabs(y - yr)});
        // Whole metres must match exactly, even though the raw values may differ in their last
        // bits.
        ASSERT_EQ(std::trunc(x), std::trunc(xr)) << std::setprecision(17) << lat << "," << lonW;
        ASSERT_EQ(std::trunc(y), std::trunc(yr)) << std::setprecision(17) << lat << "," << lonW;
        // teclado rounds the seconds to 4 decimals, as typed by hand; otherwise the seconds keep
        // full precision.
        for (const bool teclado : {true, false}) {
            double p[6];
            // Slots 0 to 2 hold the latitude parts, and slots 3 to 5 the longitude parts.
            for (const auto& [v, k] : {std::pair{lat, 0}, std::pair{lonW, 3}}) {
                p[k] = std::trunc(v);
                p[k + 1] = std::trunc((v - p[k]) * 60);
                p[k + 2] = ((v - p[k]) * 60 - p[k + 1]) * 60;
                if (teclado) p[k + 2] = std::round(p[k + 2] * 1e4) / 1e4;
            }
            ASSERT_TRUE(WGS84ParaGaussMilitar(p[0], p[1], p[2], p[3], p[4], p[5], x, y));
            ASSERT_TRUE(hayfordGaussDeReferencia(p[0] + p[1] / 60 + numTextValue(p[2]) / 3600,
                                                 -(p[3] + p[4] / 60 + numTextValue(p[5]) / 3600), xr, yr));
            // WGS84ParaGaussMilitar already returns truncated metres, so it is compared with the
            // reference's cut value.
            ASSERT_EQ(x, std::trunc(xr)) << std::setprecision(17) << lat << "," << lonW << " " << teclado;
            ASSERT_EQ(y, std::trunc(yr)) << std::setprecision(17) << lat << "," << lonW << " " << teclado;
        }
    }
    EXPECT_LE(pior, 1e-8); // a few units in the last place of the radians
    RecordProperty("worst_metres_from_reference", testing::PrintToString(pior));
}

TEST(WGS84, BadPartsFailAndLeaveXYAlone)
{
    const struct {
        ParteGMS p[6];
    } cases[] = {
        {{39, 40, 0, u"", 7, 0}},   // empty longitude text
        {{39, 40, 0, 8, u"7'", 0}}, // longitude text that is not wholly a number
        {{39, 40, 0, 8, 7, u"1E999"}},
        {{NaN, 40, 0, 8, 7, 0}},
        {{39, Inf, 0, 8, 7, 0}},
        {{39, 40, 0, 8, -Inf, 0}},
        {{90, 0, 0, 8, 0, 0}}, // pole: the series has no meaning there
        {{-95, 0, 0, 8, 0, 0}},
        {{u"1E300", 0, 0, 8, 0, 0}},
        // A latitude text beyond the range of a double fails as the
        // longitude's does; it is not read as 0.
        {{39, 40, u"1E400", 8, 7, 0}},
        {{u"-1E400", 40, 0, 8, 7, 0}},
        {{39, u"1E400º", 0, 8, 7, 0}},
        {{39, 40, 0, 8, 7, u"1E400"}},
        {{39, 0, 0, 181, 0, 0}},
        {{39, 0, 0, 1e300, 0, 0}},
    };
    for (const auto& c : cases) {
        // Preset to odd values, so any write on failure shows.
        double x = 11, y = 22;
        EXPECT_FALSE(WGS84ParaGaussMilitar(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], x, y));
        EXPECT_EQ(x, 11);
        EXPECT_EQ(y, 22);
    }
}

// The first row shows that a lowercase hemisphere letter is accepted, and the second that the
// latitude letter may be left out. Parts are written as they are parsed. A bad marker leaves the
// parts before it written and the rest untouched. A piece beyond a double writes nothing.
// ConversaoFalhou writes all six parts but not x and y.
TEST(WGS84, TextForm)
{
    const struct {
        const char16_t* lat;
        const char16_t* lon;
        ResultadoTexto r;
        double g[6];
        double x, y;
    } cases[] = {
        {u"n39º40'5.7274''", u"w8º7'59.182''", ResultadoTexto::Ok, {39, 40, 5.7274, 8, 7, 59.182}, 200000, 299999},
        {u"39º40'5.7274''", u"W8º7'59.182''", ResultadoTexto::Ok, {39, 40, 5.7274, 8, 7, 59.182}, 200000, 299999},
        {u"N39º40'12.5''", u"W8º7'59.182''", ResultadoTexto::Ok, {39, 40, 12.5, 8, 7, 59.182}, -1, -1},
        {u" N 39 º 40 ' 5.7274 ''",
         u"W 8º7'59.182''",
         ResultadoTexto::Ok,
         {39, 40, 5.7274, 8, 7, 59.182},
         200000,
         299999},
        // Missing seconds marker: fails after degrees and minutes are written.
        {u"N39º40'12.5", u"W8º7'59.182''", ResultadoTexto::TextoInvalido, {39, 40, -9, -9, -9, -9}, -9, -9},
        // Markers out of order.
        {u"N39'40º12''", u"W8º7'59.182''", ResultadoTexto::TextoInvalido, {39, -9, -9, -9, -9, -9}, -9, -9},
        {u"º39N", u"W8º7'59''", ResultadoTexto::TextoInvalido, {-9, -9, -9, -9, -9, -9}, -9, -9},
        {u"N39º40'5''", u"W8º7'", ResultadoTexto::TextoInvalido, {39, 40, 5, 8, 7, -9}, -9, -9},
        // Empty texts read 0, 0, 0 without failing.
        {u"", u"", ResultadoTexto::Ok, {0, 0, 0, 0, 0, 0}, -1, -1},
        // Degrees beyond the pole read fine but do not convert.
        {u"N95º0'0''", u"W8º0'0''", ResultadoTexto::ConversaoFalhou, {95, 0, 0, 8, 0, 0}, -9, -9},
        // Markers with nothing between them.
        {u"Nº'''", u"Wº'''", ResultadoTexto::Ok, {0, 0, 0, 0, 0, 0}, -1, -1},
        // A piece beyond the range of a double: nothing is written at all.
        {u"N39º40'1E400''", u"W8º7'59.182''", ResultadoTexto::CapacidadeExcedida, {-9, -9, -9, -9, -9, -9}, -9, -9},
        {u"N39º40'5''", u"W8º1E400'59''", ResultadoTexto::CapacidadeExcedida, {-9, -9, -9, -9, -9, -9}, -9, -9},
        // A bad marker before the overflowing piece is met first.
        {u"N39º40'5", u"W1E400º7'59''", ResultadoTexto::TextoInvalido, {39, 40, -9, -9, -9, -9}, -9, -9},
    };
    for (const auto& c : cases) {
        double g[6] = {-9, -9, -9, -9, -9, -9};
        double x = -9, y = -9;
        const ResultadoTexto r = textoWGS84ParaGaussMilitar(c.lat, c.lon, g[0], g[1], g[2], g[3], g[4], g[5], x, y);
        const std::string label = QString::fromUtf16(c.lat).toStdString();
        EXPECT_EQ(r, c.r) << label;
        EXPECT_EQ(std::vector<double>(g, g + 6), std::vector<double>(c.g, c.g + 6)) << label;
        // An expected x of -1 only requires that the metres were written, without pinning their
        // value.
        if (c.x != -1) {
            EXPECT_EQ(x, c.x) << label;
            EXPECT_EQ(y, c.y) << label;
        } else {
            EXPECT_NE(x, -9) << label;
        }
    }
}

// ---------------------------------------------------------------- UTM

struct Utm {
    // Defaults differ from any real result, so an output that was not written shows.
    bool ok = false;
    double e = -1, n = -1;
    std::int16_t zona = -1;
    QChar banda = u'?';
    QStringList msgs;
};

// Passes whole degrees with zero minutes and seconds, collects the messages recorded, and requires
// each to be a plain one.
Utm paraUtm(double lat, double lon, QStringView hLat = u"N", QStringView hLon = u"W")
{
    platform::ScopedRecordingMessages rec;
    Utm u;
    u.ok = WGS84ParaUTM(lat, 0, 0, lon, 0, 0, hLat, hLon, u.e, u.n, u.zona, u.banda);
    u.msgs = rec->texts();
    for (const auto& e : rec->entries) EXPECT_EQ(e.kind, platform::MsgKind::Plain) << e.text.toStdString();
    return u;
}

TEST(UTM, FromWGS84)
{
    // Nine degrees west is the central meridian of zone 29, so the easting is exactly 500000.
    const Utm a = paraUtm(40, 9);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.zona, 29);
    EXPECT_EQ(a.banda, QChar(u'T'));
    EXPECT_NEAR(a.e, 500000, 1e-9);
    EXPECT_NEAR(a.n, 4427757.219, 1e-3);
    EXPECT_TRUE(a.msgs.isEmpty());

    platform::ScopedRecordingMessages rec;
    double e, n;
    std::int16_t z;
    QChar b;
    ASSERT_TRUE(WGS84ParaUTM(39, 40, 5.7274, 8, 7, 59.182, u"N", u"W", e, n, z, b));
    EXPECT_EQ(z, 29);
    EXPECT_EQ(b, QChar(u'S'));
    EXPECT_NEAR(e, 574355.178, 2e-3); // PROJ gives 574355.1792 here
    EXPECT_NEAR(n, 4391297.198, 1e-3);
}

// These cases cover the Norway exception (56.5º N, 5º E in zone 32), the Svalbard zones 33, 35 and
// 37 at 75º N, and the edge bands X and C. Beyond 84º N or south of 80º S there is no band and one
// message is recorded, yet the call still succeeds. A longitude of 180 E is taken as -180, giving
// zone 1.
TEST(UTM, ZonesAndBands)
{
    const struct {
        double lat, lon;
        const char16_t* hLon;
        int zona;
        char16_t banda; // 0: none
        int msgs;
    } cases[] = {
        {56.5, 5, u"E", 32, u'V', 0},  {75, 10, u"E", 33, u'X', 0},
        {75, 20, u"E", 33, u'X', 0},   {75, 30, u"E", 35, u'X', 0},
        {75, 40, u"E", 37, u'X', 0},   {84, 9, u"W", 29, u'X', 0}, // 84 included in X, ordinary zone
        {84.5, 9, u"W", 29, 0, 1},     {-80, 9, u"W", 29, u'C', 0},
        {-80.5, 9, u"W", 29, 0, 1},    {0, 9, u"W", 29, u'N', 0},
        {-8, 9, u"W", 29, u'M', 0},    {-0.0001, 9, u"W", 29, u'M', 0},
        {40, 180, u"E", 1, u'T', 0}, // 180 E is brought to -180
        {40, 179.9, u"W", 1, u'T', 0}, {40, 6.5, u"W", 29, u'T', 0},
        {40, 5.5, u"W", 30, u'T', 0},  {40, 190, u"W", 59, u'T', 0}, // 190 W is brought to 170 E
    };
    for (const auto& c : cases) {
        const double sLat = c.lat < 0 ? -1 : 1;
        // Southern latitudes are given as absolute values with the hemisphere text "S".
        const Utm u = paraUtm(std::fabs(c.lat), c.lon, sLat < 0 ? u"S" : u"N", c.hLon);
        ASSERT_TRUE(u.ok) << c.lat << "," << c.lon;
        EXPECT_EQ(u.zona, c.zona) << c.lat << "," << c.lon;
        EXPECT_EQ(u.banda, c.banda ? QChar(c.banda) : QChar()) << c.lat << "," << c.lon;
        EXPECT_EQ(u.msgs.size(), c.msgs) << c.lat << "," << c.lon;
        if (c.msgs) {
            EXPECT_EQ(u.msgs.first(), QString::fromUtf16(MSG_SEM_UTM_LATITUDE));
        }
        if (c.lat < 0) {
            // A southern northing carries the 10000000 false northing.
            EXPECT_GT(u.n, 1e6) << "false northing expected at " << c.lat;
        } else {
            EXPECT_LT(u.n, 1e7) << c.lat;
        }
    }
}

TEST(UTM, EastingFollowsTheLongitudeAtItsLastBit)
{
    // A few steps of a double either side of zone 29's meridian (9 W) lie
    // west or east of it, however small the steps.
    const struct {
        double lonW;
        int sinal; // sign of easting - 500000
    } cases[] = {
        {9.0, 0},
        {9.000000000000007, -1},
        {8.999999999999993, 1},
        {8.1331061111111111, 1},
    };
    for (const auto& c : cases) {
        const Utm u = paraUtm(40, c.lonW);
        ASSERT_TRUE(u.ok);
        EXPECT_EQ(u.zona, 29);
        const double d = u.e - 500000;
        // The sign of d, as -1, 0 or 1.
        EXPECT_EQ((d > 0) - (d < 0), c.sinal) << std::setprecision(17) << c.lonW << " " << u.e;
    }
}

TEST(UTM, HemisphereTexts)
{
    // Lowercase "n" and the empty text both give the equator's northing, as if the latitude were
    // 0, with band N; only the empty text also records MSG_ESCOLHER_NORTE_SUL.
    const Utm lower = paraUtm(40, 9, u"n", u"W");
    const Utm empty = paraUtm(40, 9, u"", u"W");
    const Utm equator = paraUtm(0, 9, u"N", u"W");
    ASSERT_TRUE(lower.ok && empty.ok);
    EXPECT_TRUE(lower.msgs.isEmpty());
    EXPECT_EQ(empty.msgs, QStringList{QString::fromUtf16(MSG_ESCOLHER_NORTE_SUL)});
    EXPECT_EQ(lower.n, equator.n);
    EXPECT_EQ(empty.n, equator.n);
    EXPECT_EQ(lower.banda, QChar(u'N'));

    // An empty longitude hemisphere text records one message and takes longitude 0, which is zone
    // 31.
    const Utm noLon = paraUtm(40, 9, u"N", u"");
    EXPECT_EQ(noLon.msgs, QStringList{QString::fromUtf16(MSG_ESCOLHER_OESTE_ESTE)});
    EXPECT_EQ(noLon.zona, 31); // longitude 0
}

TEST(UTM, BackToWGS84)
{
    platform::ScopedRecordingMessages rec;
    std::int16_t latG, latM, lonG, lonM;
    double latS, lonS;
    ASSERT_TRUE(UTMParaWGS84(latG, latM, latS, lonG, lonM, lonS, 574355.178, 4391297.198, 29, u"Norte"));
    EXPECT_EQ(latG, 39);
    EXPECT_EQ(latM, 40);
    EXPECT_NEAR(latS, 5.727, 1e-3);
    // The west longitude comes back as negative degrees, with positive minutes and seconds.
    EXPECT_EQ(lonG, -8);
    EXPECT_EQ(lonM, 7);
    EXPECT_NEAR(lonS, 59.182, 1e-3);
    EXPECT_TRUE(rec->texts().isEmpty());

    // Any non-empty text but "Sul" is north; "Sul" counts from 10000000.
    for (const char16_t* h : {u"s", u"Norte", u"x"}) {
        std::int16_t g2, m2, g3, m3;
        double s2, s3;
        ASSERT_TRUE(UTMParaWGS84(g2, m2, s2, g3, m3, s3, 574355.178, 4391297.198, 29, h));
        EXPECT_EQ(g2, 39);
    }
    // With "Sul", the northing counts down from 10000000, so the mirrored northing gives -39º40'.
    ASSERT_TRUE(UTMParaWGS84(latG, latM, latS, lonG, lonM, lonS, 574355.178, 10000000 - 4391297.198, 29, u"Sul"));
    EXPECT_EQ(latG, -39);
    EXPECT_EQ(latM, 40);
    EXPECT_TRUE(rec->texts().isEmpty());
}

TEST(UTM, BackToWGS84Messages)
{
    platform::ScopedRecordingMessages rec;
    std::int16_t latG, latM, lonG, lonM;
    double latS, lonS;
    // Zone 0 and an empty hemisphere text each record a message, yet the call still converts.
    ASSERT_TRUE(UTMParaWGS84(latG, latM, latS, lonG, lonM, lonS, 500000, 4400000, 0, u""));
    EXPECT_EQ(rec->texts(),
              (QStringList{QString::fromUtf16(MSG_INDICAR_ZONA), QString::fromUtf16(MSG_INDICAR_HEMISFERIO)}));
    for (const auto& e : rec->entries) EXPECT_EQ(e.kind, platform::MsgKind::Plain);
    // Zone 0's central meridian is 6 × 0 - 183 = -183º, and an easting of 500000 lies on it.
    EXPECT_EQ(lonG, -183);
    EXPECT_EQ(latG, 39);
}

TEST(UTM, BadInputFailsAndLeavesOutputsAlone)
{
    platform::ScopedRecordingMessages rec;
    const struct {
        double e, n;
        std::int16_t zona;
    } back[] = {
        {NaN, 4e6, 29}, {5e5, Inf, 29}, {5e5, 4e6, 5500}, {5e5, 4e6, -5500}, {1e300, 4e6, 29}, {5e5, 1e300, 29},
    };
    for (const auto& c : back) {
        std::int16_t g[4] = {1, 2, 3, 4};
        double s[2] = {5, 6};
        EXPECT_FALSE(UTMParaWGS84(g[0], g[1], s[0], g[2], g[3], s[1], c.e, c.n, c.zona, u"Norte"))
            << c.e << "," << c.n << "," << c.zona;
        EXPECT_EQ(g[0], 1);
        EXPECT_EQ(g[3], 4);
        EXPECT_EQ(s[1], 6);
    }
    const struct {
        double lat, lon;
    } fwd[] = {{NaN, 9}, {40, Inf}, {-Inf, 9}, {1e308, 9}};
    for (const auto& c : fwd) {
        double e = 1, n = 2;
        std::int16_t z = 3;
        QChar b = u'Q';
        EXPECT_FALSE(WGS84ParaUTM(c.lat, 0, 0, c.lon, 0, 0, u"N", u"W", e, n, z, b)) << c.lat << "," << c.lon;
        EXPECT_EQ(e, 1);
        EXPECT_EQ(n, 2);
        EXPECT_EQ(z, 3);
        EXPECT_EQ(b, QChar(u'Q'));
    }
}

// ---------------------------------------------------------------- vector registers

// Left dirty by the calls before them (Qt's 256-bit string hash), the upper
// halves of the vector registers slow every conversion down several times
// on current Intel cores: each conversion clears them first, without a
// change in its results.
TEST(RegistosVectoriais, EveryConversionClearsTheUpperHalvesAndKeepsItsResults)
{
    namespace reg = testes::registos;
    // Skipped where the processor cannot say whether the upper halves are in use.
    if (!reg::legiveis())
        GTEST_SKIP() << "this CPU does not tell whether the upper halves of its vector registers are in use";
    platform::ScopedRecordingMessages rec;
    struct Caso {
        const char* nome;
        // Each conversion returns its success flag first, then its outputs as doubles.
        std::function<std::vector<double>()> converte;
    };
    const Caso casos[] = {
        {"GaussMilitarParaWGS84",
         [] {
             double lonW = 0, lat = 0;
             const bool ok = GaussMilitarParaWGS84(251234.5, 312345.25, lonW, lat);
             return std::vector<double>{double(ok), lonW, lat};
         }},
        {"GaussMilitarParaGMS",
         [] {
             double g[6] = {};
             const bool ok = GaussMilitarParaGMS(180000, 470000, g[0], g[1], g[2], g[3], g[4], g[5]);
             return std::vector<double>{double(ok), g[0], g[1], g[2], g[3], g[4], g[5]};
         }},
        {"hayfordGaussParaGeograficas",
         [] {
             double lat = 0, lon = 0;
             const bool ok = hayfordGaussParaGeograficas(-50000, 10000, lat, lon);
             return std::vector<double>{double(ok), lat, lon};
         }},
        {"WGS84ParaHayfordGauss",
         [] {
             double x = 0, y = 0;
             const bool ok = WGS84ParaHayfordGauss(38.7169, -9.1399, x, y);
             return std::vector<double>{double(ok), x, y};
         }},
        {"WGS84ParaGaussMilitar",
         [] {
             double x = 0, y = 0;
             const bool ok = WGS84ParaGaussMilitar(41, 8, 12.5, 7, 59, 3.25, x, y);
             return std::vector<double>{double(ok), x, y};
         }},
        {"textoWGS84ParaGaussMilitar",
         [] {
             double g[6] = {}, x = 0, y = 0;
             const ResultadoTexto r = textoWGS84ParaGaussMilitar(u"N39º40'12.5''", u"W8º7'59.182''", g[0], g[1], g[2],
                                                                 g[3], g[4], g[5], x, y);
             return std::vector<double>{double(r == ResultadoTexto::Ok), x, y};
         }},
        {"WGS84ParaUTM",
         [] {
             double e = 0, n = 0;
             std::int16_t z = 0;
             QChar b;
             const bool ok = WGS84ParaUTM(39, 40, 5.7274, 8, 7, 59.182, u"N", u"W", e, n, z, b);
             return std::vector<double>{double(ok), e, n, double(z)};
         }},
        {"UTMParaWGS84",
         [] {
             std::int16_t g[4] = {};
             double s[2] = {};
             const bool ok = UTMParaWGS84(g[0], g[1], s[0], g[2], g[3], s[1], 574355.178, 4391297.198, 29, u"Norte");
             return std::vector<double>{double(ok), double(g[0]), double(g[1]), s[0], double(g[2]), double(g[3]), s[1]};
         }},
        {"geograficasParaHayfordGauss",
         [] {
             double E = 0, N = 0;
             geograficasParaHayfordGauss(HAYFORD_A, HAYFORD_E2, 0.7, -0.15, E, N);
             return std::vector<double>{1, E, N};
         }},
        {"arcoMeridiano",
         [] {
             return std::vector<double>{1, arcoMeridiano(HAYFORD_A, HAYFORD_E2, 0.71)};
         }},
    };
    for (const Caso& c : casos) {
        // A first run, from a clean state, gives the baseline results.
        const std::vector<double> limpo = c.converte();
        reg::suja();
        // Checks that suja really dirtied the registers, so the test below means something.
        ASSERT_TRUE(reg::emUso()) << c.nome;
        const std::vector<double> sujo = c.converte();
        const bool emUso = reg::emUso();
        // After a conversion from the dirty state, the upper halves must be clear.
        EXPECT_FALSE(emUso) << c.nome << " ran with the upper halves dirty";
        ASSERT_EQ(sujo.size(), limpo.size());
        // memcmp compares the bits, so even a -0 or a different NaN counts as a change.
        EXPECT_EQ(std::memcmp(sujo.data(), limpo.data(), limpo.size() * sizeof(double)), 0) << c.nome;
        // The baseline conversion itself must have succeeded.
        EXPECT_EQ(limpo[0], 1.0) << c.nome << " failed";
    }
}

} // namespace

// The conversions checked against PROJ over a 10 km grid of mainland Portugal
// (Gauss-Militar x 60000..400000, y -20000..600000, edges included).
#include "geo/Coordenadas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include "support/ReferenciaProj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

using namespace vorn;
using namespace vorn::Coordenadas;
using namespace vorn::teste;

namespace {

// A grid position in Gauss-Militar metres.
struct Ponto {
    double x, y;
};

// The steps are whole multiples of 10000, so both ends are hit exactly: 35 x values by 63 y
// values, 2205 points.
std::vector<Ponto> grelha()
{
    std::vector<Ponto> g;
    for (double x = 60000; x <= 400000; x += 10000)
        for (double y = -20000; y <= 600000; y += 10000) g.push_back({x, y});
    return g;
}

// Ground distance in metres between two nearby positions in degrees.
double metros(double lat1, double lon1, double lat2, double lon2)
{
    // Metres per degree, used on both axes, with longitude shrunk by the cosine of the first
    // latitude. This is a flat approximation that holds only for nearby points.
    const double m = 111320.0;
    const double dy = (lat1 - lat2) * m;
    const double dx = (lon1 - lon2) * m * std::cos(lat1 * PI / 180);
    return std::hypot(dx, dy);
}

// Keeps the worst error and where it happened.
struct Pior {
    // erro starts at 0, so onde stays "none" while every error is 0.
    double erro = 0;
    std::string onde = "none";
    void ve(double e, const std::string& ponto)
    {
        if (!(e <= erro)) { // a NaN error counts as the worst
            erro = e;
            onde = ponto;
        }
    }
};

std::string nome(double a, double b)
{
    std::ostringstream s;
    // Twelve significant digits print grid metres and degrees without rounding the failing point
    // away.
    s.precision(12);
    s << "(" << a << ", " << b << ")";
    return s.str();
}

TEST(CoordenadasProj, GaussMilitarToWGS84AndBack)
{
    const Transformacao paraWgs(GAUSS_MILITAR, WGS84), paraGauss(WGS84, GAUSS_MILITAR);
    ASSERT_TRUE(paraWgs.ok() && paraGauss.ok());
    Pior ida, volta;
    for (const Ponto& p : grelha()) {
        // PROJ gives longitude east first, while GaussMilitarParaWGS84 gives longitude west as
        // positive; hence -lonW below.
        const PJ_XY ref = paraWgs.fwd(p.x, p.y); // lon (east), lat
        double lonW = 0, lat = 0;
        ASSERT_TRUE(GaussMilitarParaWGS84(p.x, p.y, lonW, lat)) << nome(p.x, p.y);
        ida.ve(metros(lat, -lonW, ref.y, ref.x), "Gauss-Militar " + nome(p.x, p.y));

        // Back from PROJ's WGS84 position, not cut to whole metres.
        double x = 0, y = 0;
        // WGS84ParaHayfordGauss takes latitude, then signed longitude east, and returns metres
        // that are not truncated.
        ASSERT_TRUE(WGS84ParaHayfordGauss(ref.y, ref.x, x, y)) << nome(ref.y, ref.x);
        const PJ_XY refG = paraGauss.fwd(ref.x, ref.y);
        // The return error is a plain distance in metres on the projection plane.
        volta.ve(std::hypot(x - refG.x, y - refG.y), "WGS84 lat/lon " + nome(ref.y, ref.x));
    }
    // The Lisbon datum shift is the abridged Molodensky one, which PROJ does
    // by a full Helmert shift through cartesian coordinates.
    EXPECT_LE(ida.erro, 0.15) << "worst at " << ida.onde;
    EXPECT_LE(volta.erro, 0.15) << "worst at " << volta.onde;
    // Stores the worst error in the test's XML output, so it can be tracked from run to run.
    RecordProperty("worst_gauss_to_wgs84_m", std::to_string(ida.erro));
    RecordProperty("worst_wgs84_to_gauss_m", std::to_string(volta.erro));
}

TEST(CoordenadasProj, TruncatedMetresMatchTheUntruncatedValue)
{
    // The degrees-minutes-seconds form gives the same point cut toward zero.
    const Transformacao paraWgs(GAUSS_MILITAR, WGS84);
    ASSERT_TRUE(paraWgs.ok());
    for (const Ponto& p : grelha()) {
        const PJ_XY ref = paraWgs.fwd(p.x, p.y);
        const double lat = ref.y, lonW = -ref.x;
        // Degrees and minutes are cut toward zero; the seconds keep their fraction.
        const double latG = std::trunc(lat), latM = std::trunc((lat - latG) * 60);
        const double latS = ((lat - latG) * 60 - latM) * 60;
        const double lonG = std::trunc(lonW), lonM = std::trunc((lonW - lonG) * 60);
        const double lonS = ((lonW - lonG) * 60 - lonM) * 60;
        double xt = 0, yt = 0, x = 0, y = 0;
        // The degrees-minutes-seconds form returns whole metres, cut toward zero.
        ASSERT_TRUE(WGS84ParaGaussMilitar(latG, latM, latS, lonG, lonM, lonS, xt, yt));
        // The seconds go through numTextValue, as the degrees-minutes-seconds form reads them, so
        // both calls start from the same number.
        ASSERT_TRUE(WGS84ParaHayfordGauss(latG + latM / 60 + numTextValue(latS) / 3600,
                                          -(lonG + lonM / 60 + numTextValue(lonS) / 3600), x, y));
        ASSERT_EQ(xt, std::trunc(x)) << nome(p.x, p.y);
        ASSERT_EQ(yt, std::trunc(y)) << nome(p.x, p.y);
    }
}

TEST(CoordenadasProj, WGS84ToUTMAndBack)
{
    platform::ScopedRecordingMessages rec;
    const Transformacao paraWgs(GAUSS_MILITAR, WGS84);
    // One PROJ transform per UTM zone, since the mainland grid spans zones 29 and 30.
    const Transformacao utm29(WGS84, utmDef(29).c_str()), utm30(WGS84, utmDef(30).c_str());
    ASSERT_TRUE(paraWgs.ok() && utm29.ok() && utm30.ok());
    Pior ida, volta;
    int zona30 = 0;
    for (const Ponto& p : grelha()) {
        const PJ_XY geo = paraWgs.fwd(p.x, p.y); // a WGS84 position of the grid
        const double lat = geo.y, lonW = -geo.x;
        const double latM = std::trunc((lat - std::trunc(lat)) * 60);
        const double latS = ((lat - std::trunc(lat)) * 60 - latM) * 60;
        const double lonM = std::trunc((lonW - std::trunc(lonW)) * 60);
        const double lonS = ((lonW - std::trunc(lonW)) * 60 - lonM) * 60;
        double e = 0, n = 0;
        std::int16_t zona = 0;
        QChar banda;
        ASSERT_TRUE(
            WGS84ParaUTM(std::trunc(lat), latM, latS, std::trunc(lonW), lonM, lonS, u"N", u"W", e, n, zona, banda));
        ASSERT_TRUE(zona == 29 || zona == 30) << nome(lat, -lonW);
        zona30 += zona == 30;
        // Compares against PROJ in whichever zone WGS84ParaUTM chose.
        const PJ_XY ref = (zona == 29 ? utm29 : utm30).fwd(geo.x, geo.y);
        ida.ve(std::hypot(e - ref.x, n - ref.y), "lat/lon " + nome(lat, -lonW));

        std::int16_t g1, m1, g2, m2;
        double s1, s2;
        // Converts back from PROJ's own UTM position, so the return error does not include the
        // forward one.
        ASSERT_TRUE(UTMParaWGS84(g1, m1, s1, g2, m2, s2, ref.x, ref.y, zona, u"Norte"));
        const double latB = g1 + m1 / 60.0 + s1 / 3600.0;
        const double lonB = g2 - m2 / 60.0 - s2 / 3600.0; // degrees carry the (west) sign
        volta.ve(metros(latB, lonB, lat, -lonW), "UTM " + nome(ref.x, ref.y) + " zone " + std::to_string(zona));
    }
    // Makes sure the zone 30 branch was actually exercised.
    EXPECT_GT(zona30, 0) << "the grid should reach zone 30";
    EXPECT_LE(ida.erro, 0.001) << "worst at " << ida.onde;
    EXPECT_LE(volta.erro, 0.001) << "worst at " << volta.onde;
    // No message may be recorded for any point of the grid.
    EXPECT_TRUE(rec->texts().isEmpty());
    RecordProperty("worst_wgs84_to_utm_m", std::to_string(ida.erro));
    RecordProperty("worst_utm_to_wgs84_m", std::to_string(volta.erro));
}

} // namespace

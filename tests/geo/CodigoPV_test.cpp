/*
 * Checks the CodigoPV routines against fixed cases: bearings from one point to another, the
 * distance from a point to a segment, and the crossing of two sight lines from a pair of posts.
 * Bearings are single-precision degrees, clockwise from north (positive dy). intersectaVisadas
 * either writes the crossing as whole metres, or leaves its outputs alone and records exactly one
 * plain message. intersectaVisadasSilencioso reports only through its ok flag and records nothing.
 * A fan test then requires intersectaLequeSilencioso to match 360 separate silent calls, one per
 * whole bearing. ScopedRecordingMessages captures every message a call sends, so each test can
 * compare the exact texts.
 */
#include "geo/CodigoPV.h"

#include "platform/Messages.h"

#include "CasosLegiveis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace vorn::CodigoPV;
using vorn::platform::ScopedRecordingMessages;

namespace {

// One bearing case: the offset from the first point to the second, and the exact single-precision
// bearing expected.
struct RumoCase {
    double dx, dy;
    // Kept as float so EXPECT_EQ compares against the routine's single-precision result bit for
    // bit.
    float rumo;
};

TEST(CalculaRumo, AxesDiagonalsAndCoincidentPointsAreExact)
{
    // The {0, 0} row is the coincident case, where calculaRumo returns the sentinel
    // RUMO_COINCIDENTES instead of a bearing.
    const RumoCase cases[] = {
        {0, 5, 0.0f},    {5, 0, 90.0f},    {0, -5, 180.0f}, {-5, 0, 270.0f},        {1, 1, 45.0f},
        {1, -1, 135.0f}, {-1, -1, 225.0f}, {-1, 1, 315.0f}, {0, 0, -57238.484375f},
    };
    for (const auto& c : cases) {
        // Same answer from an arbitrary origin, with whole or real metres.
        EXPECT_EQ(calculaRumo(0, 0, c.dx, c.dy), c.rumo) << c.dx << "," << c.dy;
        // Shifting both points by the same whole metres must not change the bearing, so only the
        // differences may matter.
        EXPECT_EQ(calculaRumo(150000, 250000, 150000 + c.dx, 250000 + c.dy), c.rumo) << c.dx << "," << c.dy;
    }
    // Pins the sentinel's literal value, so any change to RUMO_COINCIDENTES fails here and not
    // only in the table above.
    EXPECT_EQ(RUMO_COINCIDENTES, -57238.484375f);
}

// Near 360 a float step is 2^-15, about 3.05e-5 degrees. A point 0.1 west over 500000 north lies
// about 1.15e-5 degrees below 360, which is nearer 360 than the float below, so the bearing rounds
// up to 360.
TEST(CalculaRumo, OnlyANearlyNorthPointSlightlyWestRoundsUpTo360)
{
    // dx/dy about -2e-7: the double bearing is just below 360, single gives 360.
    EXPECT_EQ(calculaRumo(0, 0, -0.1, 500000), 360.0f);
    // dx/dy about -4e-7 stays below 360.
    const float r = calculaRumo(0, 0, -0.2, 500000);
    // At 0.2 west the gap is about 2.29e-5 degrees, nearer the float just below 360, so the result
    // stays under 360.
    EXPECT_LT(r, 360.0f);
    EXPECT_GT(r, 359.99f);
    // Slightly east of north is just above 0.
    EXPECT_GT(calculaRumo(0, 0, 0.1, 500000), 0.0f);
}

TEST(CalculaRumo, GeneralBearingsFollowTheQuadrants)
{
    // tan 30º is 1/sqrt(3), so dx 1 and dy sqrt(3) give 30º; flipping the signs mirrors this into
    // 150º, 210º and 330º.
    EXPECT_NEAR(calculaRumo(0, 0, 1, std::sqrt(3.0)), 30.0f, 1e-4);
    EXPECT_NEAR(calculaRumo(0, 0, 1, -std::sqrt(3.0)), 150.0f, 1e-4);
    EXPECT_NEAR(calculaRumo(0, 0, -1, -std::sqrt(3.0)), 210.0f, 1e-4);
    EXPECT_NEAR(calculaRumo(0, 0, -1, std::sqrt(3.0)), 330.0f, 1e-4);
}

// Point P, segment A to B, and the expected distance; 9999 marks a segment too short to measure
// against.
struct SegmentoCase {
    double px, py, ax, ay, bx, by;
    double distancia;
};

TEST(DistanciaPontoSegmento, FootInsideElseNearerEnd)
{
    const SegmentoCase cases[] = {
        {5, 5, 0, 0, 10, 0, 5},                      // foot inside
        {-3, 4, 0, 0, 10, 0, 5},                     // before A
        {13, 4, 0, 0, 10, 0, 5},                     // past B
        {10, 7, 0, 0, 10, 0, 7},                     // foot exactly at B (u = 1)
        {0.5, 7, 0, 0, 100000, 0, std::sqrt(49.25)}, // u below 0.00001: to A
        {5, -5, 10, 0, 0, 0, 5},                     // reversed segment
        {3, 4, 7, 7, 7, 7, 9999},                    // A = B
        {1e6, 1e6, 0, 0, 0, 1e-9, 9999},             // shorter than 1e-8
    };
    for (const auto& c : cases)
        EXPECT_NEAR(distanciaPontoSegmento(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.distancia, 1e-9)
            << c.px << "," << c.py;
    // A 3-4-5 triangle: the straight distance from (1, 2) to (4, 6) is 5.
    EXPECT_DOUBLE_EQ(distanciaEntrePontos(1, 2, 4, 6), 5);
}

// Post 1 (100000, 200000) and post 2 (110000, 200000), unless given.
struct VisadaCase {
    // Case label, which NomeDoCaso also turns into the gtest case name.
    const char* nome;
    std::int32_t x1, y1, x2, y2;
    double r1, r2;
    // Expected crossing in whole metres; empty when the call must fail.
    std::optional<std::pair<int, int>> cruzamento;
    // Exact message text expected when the call fails.
    QString mensagem; // when there is no crossing
};

// "NE e NW": posts 10000 m apart on one east-west line, with bearings 45 and 315, meet at the
// midpoint 5000 m north. Bearings above 360 or below 0 are refused rather than wrapped. The
// coincident posts give MSG_PONTOS_COINCIDENTES unless their bearings are parallel, in which case
// the table expects MSG_NAO_INTERSECTAM. "diferenca fora de 32 bits" has x2 - x1 = 4e9, beyond
// std::int32_t. "cruzamento fora de 32 bits" has two nearly parallel rays that meet beyond that
// range.
const VisadaCase visadas[] = {
    {"NE e NW", 100000, 200000, 110000, 200000, 45, 315, {{105000, 205000}}, {}},
    {"SE e SW", 100000, 200000, 110000, 200000, 135, 225, {{105000, 195000}}, {}},
    {"segunda para sul", 100000, 200000, 110000, 200000, 45, 180, {}, MSG_NAO_INTERSECTAM},
    {"paralelas", 100000, 200000, 110000, 200000, 45, 45, {}, MSG_NAO_INTERSECTAM},
    {"segunda a norte (0)", 100000, 200000, 110000, 200000, 45, 0, {{110000, 200000}}, {}},
    {"segunda a norte (360)", 100000, 200000, 110000, 200000, 45, 360, {{110000, 200000}}, {}},
    {"norte primeiro", 110000, 200000, 100000, 200000, 0, 45, {{110000, 210000}}, {}},
    {"360 primeiro", 110000, 200000, 100000, 200000, 360, 45, {{110000, 210000}}, {}},
    {"rumo acima de 360", 100000, 200000, 110000, 200000, 400, 315, {}, MSG_NAO_INTERSECTAM},
    {"rumo negativo", 100000, 200000, 110000, 200000, -45, 315, {}, MSG_NAO_INTERSECTAM},
    {"posto 2 a sul, 200/300", 100000, 210000, 100000, 200000, 200, 300, {{96992, 201737}}, {}},
    {"posto 2 a sul, 160/60", 100000, 210000, 100000, 200000, 160, 60, {{103008, 201737}}, {}},
    {"coincidentes", 100000, 200000, 100000, 200000, 10, 20, {}, MSG_PONTOS_COINCIDENTES},
    {"coincidentes paralelas", 100000, 200000, 100000, 200000, 10, 10, {}, MSG_NAO_INTERSECTAM},
    {"360 e 0 paralelas", 100000, 200000, 110000, 200000, 360, 0, {}, MSG_NAO_INTERSECTAM},
    {"de frente na base", 100000, 200000, 110000, 200000, 90, 270, {}, MSG_NAO_INTERSECTAM},
    {"posto 2 no raio 1", 100000, 200000, 110000, 200000, 90, 45, {{110000, 200000}}, {}},
    {"diferenca fora de 32 bits", -2000000000, 0, 2000000000, 0, 45, 315, {}, MSG_NAO_INTERSECTAM},
    {"cruzamento fora de 32 bits", 0, 0, 1000, 0, 45, 44.999996, {}, MSG_NAO_INTERSECTAM},
    // Just below the midpoint of two floats, this number rounds down to
    // 359.99997 in single precision, but its 15-digit text reads
    // 359.999984741211, which rounds to 360: north, parallel to the other.
    {"numero lido pelo seu texto",
     100000,
     200000,
     99999,
     200000,
     std::nextafter(360.0 - 1.0 / 65536, 0.0),
     0,
     {},
     MSG_NAO_INTERSECTAM},
};

// Prints only the label, so gtest names a failing case by nome instead of dumping the struct's
// bytes.
void PrintTo(const VisadaCase& c, std::ostream* os) { *os << c.nome; }

class Visadas : public ::testing::TestWithParam<VisadaCase> {};

TEST_P(Visadas, ComMensagens)
{
    const auto& c = GetParam();
    ScopedRecordingMessages rec;
    // Outputs are preset to -1 so a failing call can be seen to leave them untouched.
    std::int32_t xi = -1, yi = -1;
    const bool ok = intersectaVisadas(c.x1, c.y1, c.x2, c.y2, c.r1, c.r2, xi, yi);
    if (c.cruzamento) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(xi, c.cruzamento->first);
        EXPECT_EQ(yi, c.cruzamento->second);
        // A successful call must record no message at all.
        EXPECT_TRUE(rec->entries.empty());
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(xi, -1);
        EXPECT_EQ(yi, -1);
        // ASSERT rather than EXPECT, so entries[0] below is only read when exactly one message was
        // recorded.
        ASSERT_EQ(rec->texts(), QStringList{c.mensagem});
        EXPECT_TRUE(rec->entries[0].title.isEmpty());
        EXPECT_EQ(rec->entries[0].kind, vorn::platform::MsgKind::Plain);
    }
}

TEST_P(Visadas, Silencioso)
{
    const auto& c = GetParam();
    ScopedRecordingMessages rec;
    std::int32_t xi = -1, yi = -1;
    // ok starts as the opposite of the expected answer, so a call that never writes it cannot
    // pass.
    bool ok = !c.cruzamento; // the call must set it either way
    intersectaVisadasSilencioso(c.x1, c.y1, c.x2, c.y2, c.r1, c.r2, xi, yi, ok);
    EXPECT_EQ(ok, c.cruzamento.has_value());
    if (c.cruzamento) {
        EXPECT_EQ(xi, c.cruzamento->first);
        EXPECT_EQ(yi, c.cruzamento->second);
    } else {
        EXPECT_EQ(xi, -1);
        EXPECT_EQ(yi, -1);
    }
    // The silent form records no message on either outcome.
    EXPECT_TRUE(rec->entries.empty());
}

// NomeDoCaso replaces each character that is not a letter or digit with '_', so "NE e NW" becomes
// NE_e_NW.
INSTANTIATE_TEST_SUITE_P(CodigoPV, Visadas, ::testing::ValuesIn(visadas), NomeDoCaso());

struct RumoTextoCase {
    QString texto;
    double valor;
};

// RumoArg keeps the leading number of the text and ignores what follows. "12,5" reads 12 because
// the comma ends the number. "abc" and "" read 0. "1e2" reads 100. None of these sets excedida.
TEST(RumoArg, TextIsReadByItsLeadingNumber)
{
    const RumoTextoCase cases[] = {
        {"45", 45}, {" 315.5", 315.5}, {"45º", 45},  {"90abc", 90}, {"abc", 0},
        {"", 0},    {"1e2", 100},      {"-10", -10}, {"12,5", 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RumoArg(c.texto).valor, c.valor) << c.texto.toStdString();
        EXPECT_FALSE(RumoArg(c.texto).excedida) << c.texto.toStdString();
    }
    EXPECT_EQ(RumoArg("45").valor, 45);
    // Only a number beyond the range of a double sets excedida; the sign and trailing text do not
    // change that.
    EXPECT_TRUE(RumoArg("1E400").excedida);
    EXPECT_TRUE(RumoArg(QStringLiteral(" -1e999º")).excedida);
}

// Text beyond a double reports "Capacidade excedida" rather than being read as 0, in both the
// message form and the silent form.
TEST(IntersectaVisadas, BearingTextBeyondADoubleFailsAsAnOverflow)
{
    // Read as 0, "1E400" would be north: these lines would cross at
    // (110000, 210000).
    const std::pair<const char*, const char*> rumos[] = {{"45", "1E400"}, {"-1E400", "0"}};
    for (const auto& [r1, r2] : rumos) {
        ScopedRecordingMessages rec;
        std::int32_t xi = -1, yi = -1;
        EXPECT_FALSE(intersectaVisadas(100000, 200000, 110000, 200000, r1, r2, xi, yi)) << r1 << " " << r2;
        EXPECT_EQ(xi, -1);
        EXPECT_EQ(yi, -1);
        EXPECT_EQ(rec->texts(), QStringList{"6 - Capacidade excedida."});
        EXPECT_EQ(rec->entries.at(0).kind, vorn::platform::MsgKind::Plain);

        // ok starts true and the earlier entries are cleared, so the checks below see only what
        // the silent call does.
        bool ok = true;
        rec->entries.clear();
        intersectaVisadasSilencioso(100000, 200000, 110000, 200000, r1, r2, xi, yi, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(xi, -1);
        EXPECT_TRUE(rec->entries.empty());
    }
}

TEST(IntersectaVisadas, BearingsGivenAsText)
{
    ScopedRecordingMessages rec;
    std::int32_t xi = 0, yi = 0;
    EXPECT_TRUE(intersectaVisadas(100000, 200000, 110000, 200000, QString("45º"), QString(" 315 "), xi, yi));
    EXPECT_EQ(xi, 105000);
    EXPECT_EQ(yi, 205000);
    // Text that is not a number reads as north.
    EXPECT_TRUE(intersectaVisadas(110000, 200000, 100000, 200000, "lixo", "45", xi, yi));
    EXPECT_EQ(xi, 110000);
    EXPECT_EQ(yi, 210000);
    // A value beyond single precision is a fault, not a crash.
    xi = yi = -1;
    // 1e300 fits a double but not a float. This gives the ordinary no-crossing message, unlike the
    // overflow message for 1E400.
    EXPECT_FALSE(intersectaVisadas(100000, 200000, 110000, 200000, "1e300", "45", xi, yi));
    EXPECT_EQ(xi, -1);
    EXPECT_EQ(rec->texts(), (QStringList{MSG_NAO_INTERSECTAM}));
}

TEST(IntersectaVisadas, BearingsAreTakenInSinglePrecision)
{
    // 45.000000001 is 45 in single precision: parallel to the second line.
    ScopedRecordingMessages rec;
    std::int32_t xi = -1, yi = -1;
    // 45.000000001 and 45 are the same float, so the two rays are parallel.
    EXPECT_FALSE(intersectaVisadas(100000, 200000, 110000, 200000, 45.000000001, 45, xi, yi));
    EXPECT_EQ(rec->texts(), (QStringList{MSG_NAO_INTERSECTAM}));
}

// Post A takes the fan's bearings 0 to 359, and post B keeps its one bearing rumoB.
struct LequeCase {
    const char* nome;
    std::int32_t xA, yA, xB, yB;
    double rumoB;
};

// The fan of 360 bearings gives, bearing by bearing, what one silent call
// gives, in either order of the posts.
TEST(IntersectaLequeSilencioso, EachBearingAsOneSilentCall)
{
    std::vector<LequeCase> casos = {
        {"B a este", 100000, 200000, 110000, 200000, 270},
        {"B a norte, rumo 0", 200000, 200000, 200000, 230000, 0},
        {"rumo 180", 150000, 300000, 160000, 250000, 180},
        {"rumo 360", 150000, 300000, 140000, 250000, 360},
        {"rumo fraccionario", 210000, 180000, 246000, 188500, 291.37},
        {"coincidentes", 100000, 200000, 100000, 200000, 45},
        {"rumo fora de simples", 100000, 200000, 110000, 200000, 1e300},
        {"rumo acima de 360", 100000, 200000, 110000, 200000, 400},
        {"diferenca fora de 32 bits", -2000000000, 0, 2000000000, 0, 315},
        {"na linha de base", 100000, 200000, 110000, 200000, 90},
    };
    // A fixed seed, so the 40 random cases are the same on every run.
    std::mt19937 gerador(20240611);
    // Random posts are drawn from the same box as the mainland grid used by the coordinate tests.
    std::uniform_int_distribution<std::int32_t> x(60000, 370000), y(0, 580000);
    std::uniform_real_distribution<double> r(0, 360);
    for (int i = 0; i < 40; ++i)
        casos.push_back({"aleatorio", x(gerador), y(gerador), x(gerador), y(gerador), r(gerador)});

    for (const LequeCase& c : casos) {
        // With bPrimeiro, post B and its bearing are passed as the first post, and A's fan bearing
        // as the second.
        for (bool bPrimeiro : {false, true}) {
            std::array<CruzamentoLeque, 360> leque;
            intersectaLequeSilencioso(c.xA, c.yA, c.xB, c.yB, c.rumoB, bPrimeiro, leque);
            for (int i = 0; i < 360; ++i) {
                CruzamentoLeque um;
                if (bPrimeiro)
                    intersectaVisadasSilencioso(c.xB, c.yB, c.xA, c.yA, c.rumoB, i, um.x, um.y, um.ok);
                else
                    intersectaVisadasSilencioso(c.xA, c.yA, c.xB, c.yB, i, c.rumoB, um.x, um.y, um.ok);
                // ASSERT on ok stops at the first mismatch, before coordinates that may never have
                // been written are compared.
                ASSERT_EQ(leque[i].ok, um.ok) << c.nome << " bearing " << i << (bPrimeiro ? " B first" : "");
                // Coordinates are compared only where the single call finds a crossing.
                if (um.ok) {
                    EXPECT_EQ(leque[i].x, um.x) << c.nome << " bearing " << i;
                    EXPECT_EQ(leque[i].y, um.y) << c.nome << " bearing " << i;
                }
            }
        }
    }
    // A bearing text beyond the range of a double crosses nothing.
    std::array<CruzamentoLeque, 360> leque;
    // The text overload of the fan: a bearing text beyond a double must fail for all 360 entries.
    intersectaLequeSilencioso(100000, 200000, 110000, 200000, QStringLiteral("1E400"), false, leque);
    for (const CruzamentoLeque& c : leque) EXPECT_FALSE(c.ok);
}

} // namespace

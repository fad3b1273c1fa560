/*
 * Tests the coordinate entry of the location panel. They cover the text rules applied to each box,
 * which rule and which mode belong to each box, and calculaCoordenadas in each mode:
 * Gauss-Militar, WGS84 degrees-minutes-seconds, UTM, aerial triangulation, decimal degrees and QO
 * square. Converted positions are checked against PROJ transformations built once in proj(),
 * allowing for whole-metre and whole-second truncation. A global environment records messages so
 * no box waits for an operator. SemBase stands in for the QO services and records each lookup.
 * Boxes holding numbers beyond a double's range must make a mode fail with the overflow message
 * and leave every box untouched.
 */
#include "place/EntradaCoordenadas.h"

#include "platform/Database.h"
#include "platform/Messages.h"

#include "support/ReferenciaProj.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

using namespace vorn::place;
using vorn::platform::ScopedRecordingMessages;
using namespace vorn::teste;

namespace {

// ---- PROJ as the oracle -------------------------------------------------

// Metres that the conversions may differ from PROJ by.
constexpr double TOL_M = 0.15;
// The same on the ground, in degrees of latitude (and, loosely, of longitude).
constexpr double TOL_GRAUS = TOL_M / 80000.0;

// The three transformations the entries are checked against.
class Proj {
public:
    Proj()
    {
        // Any transformation that fails to build is reported with its error text, and the test
        // goes on.
        for (const Transformacao* t : {&gm_, &utm_, &utmGm_}) EXPECT_TRUE(t->ok()) << t->erro();
    }
    // WGS84 latitude, longitude East -> Gauss-Militar x, y.
    PJ_XY paraGM(double lat, double lonE) const { return gm_.fwd(lonE, lat); }
    // Gauss-Militar -> WGS84 (x = longitude East, y = latitude).
    PJ_XY deGM(double x, double y) const { return gm_.inv(x, y); }
    PJ_XY paraUTM(double lat, double lonE) const { return utm_.fwd(lonE, lat); }
    PJ_XY deUTM(double e, double n) const { return utm_.inv(e, n); }
    PJ_XY utmParaGM(double e, double n) const { return utmGm_.fwd(e, n); }

private:
    Transformacao gm_{WGS84, GAUSS_MILITAR};
    Transformacao utm_{WGS84, UTM29};
    Transformacao utmGm_{UTM29, GAUSS_MILITAR};
};

const Proj& proj()
{
    // A function-local static builds the three transformations once, on first use, and every test
    // shares them.
    static const Proj p;
    return p;
}

// Boxes are read with the panel's own parser, so the tests read numbers exactly as the code under
// test does.
double n(const QString& t) { return numeroDoCampo(t); }

// For example, 39, 40 and 5.7274 give 39 + 0.666667 + 0.001591 = 39.668258. The parts are added
// with their signs.
double graus(const QString& g, const QString& m, const QString& s) { return n(g) + n(m) / 60 + n(s) / 3600; }

// A whole metre cut toward zero from a value that PROJ gives within TOL_M.
void esperaCortado(double cortado, double exacto, const char* nome)
{
    // The value must be a whole number, and PROJ's exact value must lie in [cortado − 0.15,
    // cortado + 1.15). For cortado 299999 that accepts 299998.85 up to just under 300000.15.
    EXPECT_EQ(cortado, std::trunc(cortado)) << nome;
    EXPECT_GE(exacto, cortado - TOL_M) << nome;
    EXPECT_LT(exacto, cortado + 1 + TOL_M) << nome;
}

// Whole seconds cut from an angle that PROJ gives.
void esperaSegundosCortados(double gms, double exacto, const char* nome)
{
    // The same one-unit-wide window as esperaCortado, one second wide and converted to degrees.
    EXPECT_GE(exacto, gms - TOL_GRAUS) << nome;
    EXPECT_LT(exacto, gms + 1.0 / 3600 + TOL_GRAUS) << nome;
}

// Text4/Text3 against PROJ's UTM of the position the degree boxes hold.
void esperaUTMDasCaixas(const CamposCoordenadas& c)
{
    // The boxes hold West longitude as a positive number, and PROJ wants East positive, so it is
    // negated.
    const PJ_XY u = proj().paraUTM(graus(c.latG, c.LatM, c.LatS), -graus(c.LonGraus, c.LonM, c.Lons));
    EXPECT_NEAR(n(c.Text4), u.x, TOL_M);
    EXPECT_NEAR(n(c.Text3), u.y, TOL_M);
}

struct SemBase : ServicosCoordenadas {
    SemBase()
    {
        // Each request is recorded, and the answer is numbered by how many requests came so far:
        // the first returns "QO-1".
        quadriculaQO = [this](double x, double y) {
            pedidos.push_back({x, y});
            return QStringLiteral("QO-%1").arg(pedidos.size());
        };
        // No QO code is ever resolved to a centre.
        centroQO = [](const QString&) { return std::optional<QPointF>(); };
    }
    std::vector<QPointF> pedidos;
};

} // namespace

// No message box ever waits for an operator in these tests.
class SemCaixasDeMensagem : public ::testing::Environment {
public:
    // One recorder covers the whole run, from before the first test to after the last.
    void SetUp() override { rec_ = std::make_unique<ScopedRecordingMessages>(); }
    void TearDown() override { rec_.reset(); }

private:
    std::unique_ptr<ScopedRecordingMessages> rec_;
};
// gtest takes ownership of the environment. Keeping the result at namespace scope makes the
// registration happen during static initialisation, before the tests run.
const auto* const semCaixas = ::testing::AddGlobalTestEnvironment(new SemCaixasDeMensagem);

// ---- Field rules ----------------------------------------------------------

TEST(RegrasCampos, TextoColadoOuEscrito)
{
    struct Caso {
        Regra regra;
        const char* texto;
        const char* esperado;
    };
    // The expected values show the range of each rule. Graus clamps to ±180 and Minutos to ±60.
    // Segundos lets 61 through but cuts 61.2 to 60.99999; longitude seconds clamp to −60.9999 with
    // one decimal fewer. Rumo clamps to 0..360. "&H10" reads as hexadecimal 16.
    const Caso casos[] = {
        {Regra::Numero, "123456.7", "123456.7"},
        {Regra::Numero, "123 456", "123"}, // a pasted text ends at its first blank
        {Regra::Numero, "12\t3", "12"},
        {Regra::Numero, "  42", "42"},
        {Regra::Numero, "12abc", "12"},
        {Regra::Numero, "1.", "1"},
        {Regra::Numero, "1,5", "1"},       // comma is no decimal separator
        {Regra::Numero, "216,787", "216"}, // nor is it skipped in a pasted text
        {Regra::Numero, "", "0"},
        {Regra::Numero, "-", "0"},
        {Regra::Numero, "abc", "0"},
        {Regra::Numero, "-12.50", "-12.5"},
        {Regra::Numero, "1e3", "1000"},
        {Regra::Numero, "&H10", "16"},
        {Regra::Numero, "1.7976931348623157e308", "0"}, // its 15-digit text would read back as 0
        {Regra::Graus, "200", "180"},
        {Regra::Graus, "180", "180"},
        {Regra::Graus, "-180", "-180"},
        {Regra::Graus, "-180.5", "-180"},
        {Regra::Graus, "39.5", "39.5"},
        {Regra::Minutos, "75", "60"},
        {Regra::Minutos, "60", "60"},
        {Regra::Minutos, "-61", "-60"},
        {Regra::Minutos, "", "0"},
        {Regra::Segundos, "61", "61"},
        {Regra::Segundos, "60.5", "60.5"},
        {Regra::Segundos, "61.2", "60.99999"},
        {Regra::Segundos, "-61", "-61"},
        {Regra::Segundos, "-70", "-60.99999"},
        {Regra::SegundosLongitude, "-70", "-60.9999"},
        {Regra::SegundosLongitude, "70", "60.99999"},
        {Regra::Rumo, "400", "360"},
        {Regra::Rumo, "360", "360"},
        {Regra::Rumo, "-5", "0"},
        {Regra::Rumo, "", "0"},
        {Regra::Rumo, "45.5º", "45.5"},
        // A number beyond the range of a double is not read as 0: the text
        // stays, and the calculation that reads it fails as an overflow.
        {Regra::Numero, "1E400", "1E400"},
        {Regra::Graus, "-1e999", "-1e999"},
        {Regra::Segundos, "1E400", "1E400"},
        {Regra::Rumo, "1E400 graus", "1E400 graus"},
    };
    // The input is read as UTF-8 because "45.5º" is not ASCII. The failure message shows the rule
    // number and the typed text.
    for (const Caso& c : casos)
        EXPECT_EQ(aplicaRegra(c.regra, QString::fromUtf8(c.texto)), QString::fromLatin1(c.esperado))
            << int(c.regra) << " '" << c.texto << "'";
}

// Each key is inserted at a position and the box's change rule runs at once,
// as it does while the operator types; then the box is left.
TEST(RegrasCampos, DigitarTeclaATecla)
{
    struct Tecla {
        int pos; // -1: at the end
        char ch; // '\b': delete the character before pos
    };
    // Keys typed one after the other at the end of the text.
    const auto noFim = [](const char* escrito) {
        std::vector<Tecla> t;
        for (const char* k = escrito; *k; ++k) t.push_back({-1, *k});
        return t;
    };
    struct Caso {
        Regra regra;
        const char* inicial;
        std::vector<Tecla> teclas;
        const char* esperado;         // while the box still has the focus
        const char* aoSair = nullptr; // once it is left, when that differs
    };
    // Worked case: for Minutos, "40,5" drops the comma as it is typed, so the digits join into
    // 405, which clamps to 60. For "1.2.3", the second point goes and the third stays, giving
    // "1.23".
    const Caso casos[] = {
        {Regra::Minutos, "", {{-1, '7'}, {-1, '5'}}, "60"},
        {Regra::Minutos, "45", {{-1, '\b'}, {-1, '\b'}}, "0"},
        {Regra::Graus, "", {{-1, '2'}, {-1, '0'}, {-1, '0'}}, "180"},
        {Regra::Graus, "180", {{0, '-'}}, "-180"},
        // A point typed at the end waits for its decimals; left alone it goes.
        {Regra::Numero, "1", {{-1, '.'}}, "1.", "1"},
        {Regra::Numero, "", noFim("216787.5"), "216787.5"},
        {Regra::Minutos, "", noFim("40.5"), "40.5"},
        {Regra::Numero, "", noFim("1.2.3"), "1.23"},
        {Regra::Graus, "", noFim("200.5"), "180"},
        {Regra::Numero, "", {{-1, '-'}}, "0"},
        {Regra::Numero, "", {{-1, '.'}}, "0"},
        {Regra::Numero, "", {{-1, '1'}, {-1, '5'}, {1, '.'}}, "1.5"},
        {Regra::Numero,
         "",
         {{-1, '1'}, {-1, '2'}, {-1, '3'}, {-1, ' '}, {-1, '4'}, {-1, '5'}, {-1, '6'}},
         "123456"}, // a blank typed between digits is dropped at once
        // The comma is the thousands separator, never a decimal point: typed
        // after the digits it goes at once, and the digits join.
        {Regra::Numero, "", noFim("216,787"), "216787"},
        {Regra::Numero, "", noFim("4,281,614"), "4281614"},
        {Regra::Numero, "", noFim("190118,"), "190118"},
        {Regra::Minutos, "", noFim("40,5"), "60"},
    };
    for (const Caso& c : casos) {
        QString t = QString::fromLatin1(c.inicial);
        for (const Tecla& k : c.teclas) {
            // The end position is taken against the text's current length, which the rule may have
            // shortened after earlier keys.
            const int pos = k.pos < 0 ? int(t.size()) : k.pos;
            if (k.ch == '\b') {
                // A backspace at the very start deletes nothing.
                if (pos > 0) t.remove(pos - 1, 1);
            } else {
                t.insert(pos, QLatin1Char(k.ch));
            }
            // The rule runs after every key, as the box's change handler does, so the next key
            // lands in the rewritten text.
            t = regraAoEscrever(c.regra, t);
            // The rewritten text is a fixed point of the rule.
            EXPECT_EQ(regraAoEscrever(c.regra, t), t);
        }
        EXPECT_EQ(t, QString::fromLatin1(c.esperado)) << c.inicial;
        // aplicaRegra is the rule applied on leaving the box. Without aoSair, leaving must not
        // change the text.
        EXPECT_EQ(aplicaRegra(c.regra, t), QString::fromLatin1(c.aoSair ? c.aoSair : c.esperado)) << c.esperado;
    }
}

// regraDoCampo picks a rule from a box name and an event; opcaoDoClique picks the mode a click
// selects, or nothing.
TEST(RegrasCampos, QualRegraEQualOpcao)
{
    // The seconds and bearing boxes act when left, not while typed into.
    EXPECT_EQ(regraDoCampo(u"LatS", Evento::Alteracao), Regra::Nenhuma);
    EXPECT_EQ(regraDoCampo(u"Lons", Evento::PerdaFoco), Regra::SegundosLongitude);
    EXPECT_EQ(regraDoCampo(u"Rumo1", Evento::PerdaFoco), Regra::Rumo);
    // P1/P2 seconds, decimal degrees and the QO code keep what is typed.
    for (const char16_t* sem : {u"LatS1", u"LonS2", u"Text10", u"Text9", u"txtQO_Input"}) {
        EXPECT_EQ(regraDoCampo(sem, Evento::Alteracao), Regra::Nenhuma);
        EXPECT_EQ(regraDoCampo(sem, Evento::PerdaFoco), Regra::Nenhuma);
    }
    EXPECT_EQ(opcaoDoClique(u"Text9"), Opcao::Option8);
    EXPECT_EQ(opcaoDoClique(u"Frame1"), Opcao::Option3);
    EXPECT_EQ(opcaoDoClique(u"LonS2"), Opcao::Option4);
    EXPECT_FALSE(opcaoDoClique(u"Rumo1").has_value());
    EXPECT_FALSE(opcaoDoClique(u"UTMxy").has_value());
}

// ---- Gauss-Militar --------------------------------------------------------

TEST(ModoGaussMilitar, EspelhaOPontoEmWGS84EUTM)
{
    const double pontos[][2] = {
        {200000, 300000}, {100000, 500000}, {350000, 550000},
        {90000, 10000},   {300000, 150000}, {125866.264, 337372.533},
    };
    for (const auto& p : pontos) {
        ScopedRecordingMessages msgs;
        CamposCoordenadas c;
        // Three decimals read back to the same double for these points, so the exact equality
        // below shows the mode returns the typed x and y uncut.
        c.Text2 = QString::number(p[0], 'f', 3);
        c.Text1 = QString::number(p[1], 'f', 3);
        const Calculo r = calculaCoordenadas(Opcao::Option1, c, SemBase());
        EXPECT_TRUE(r.localizado());
        EXPECT_EQ(r.x, p[0]);
        EXPECT_EQ(r.y, p[1]);
        const PJ_XY w = proj().deGM(p[0], p[1]);
        // The degree boxes hold seconds cut to whole numbers. The longitude boxes are
        // West-positive, hence the negated PROJ x.
        esperaSegundosCortados(graus(c.latG, c.LatM, c.LatS), w.y, "lat");
        esperaSegundosCortados(graus(c.LonGraus, c.LonM, c.Lons), -w.x, "lon");
        for (const QString* s : {&c.LatS, &c.Lons}) EXPECT_EQ(n(*s), std::trunc(n(*s))) << "whole seconds";
        esperaUTMDasCaixas(c);
        EXPECT_TRUE(c.txtX.isEmpty()); // the panel fill writes x and y, not this mode
        EXPECT_TRUE(msgs->entries.empty());
    }
}

TEST(ModoGaussMilitar, OrigemDaQuadricula)
{
    CamposCoordenadas c;
    c.Text2 = "200000";
    c.Text1 = "300000";
    calculaCoordenadas(Opcao::Option1, c, SemBase());
    // The extra parentheses stop the commas inside the braces from splitting the macro arguments.
    EXPECT_EQ((QStringList{c.latG, c.LatM, c.LatS, c.LonGraus, c.LonM, c.Lons}),
              (QStringList{"39", "40", "5", "8", "7", "59"}));
}

TEST(ModoGaussMilitar, EntradasQueNaoLocalizam)
{
    struct Caso {
        const char* x;
        const char* y;
        bool escreve; // mirrors the point into the other boxes
    };
    const Caso casos[] = {
        {"-1", "300000", false}, {"200000", "-5", false}, {"", "300000", false},
        {"200000", "", false},   {"0", "300000", true},   {"200000", "0", true},
    };
    for (const Caso& k : casos) {
        ScopedRecordingMessages msgs;
        CamposCoordenadas c;
        c.Text2 = k.x;
        c.Text1 = k.y;
        const Calculo r = calculaCoordenadas(Opcao::Option1, c, SemBase());
        EXPECT_FALSE(r.localizado()) << k.x << " " << k.y;
        // A non-empty latitude-degrees box is taken as the sign that the point was written into
        // the other boxes.
        EXPECT_EQ(!c.latG.isEmpty(), k.escreve) << k.x << " " << k.y;
        EXPECT_TRUE(msgs->entries.empty());
    }
}

// ---- WGS84 degrees, minutes and seconds ---------------------------------

TEST(ModoWGS84, ConverteParaGaussMilitarEUTM)
{
    struct Caso {
        const char* g[6];    // as typed
        const char* norm[6]; // the boxes afterwards
    };
    // In the last case, "39,5" reads as 39 because the comma ends the number, and the degree box
    // of the longitude keeps its decimals, 8.25.
    const Caso casos[] = {
        {{"39", "40", "5.7274", "8", "7", "59.182"}, {"39", "40", "5.7274", "8", "7", "59.182"}},
        {{"41", "0", "0", "6", "30", "0"}, {"41", "0", "0", "6", "30", "0"}},
        {{"37", "0", "0", "9", "0", "0"}, {"37", "0", "0", "9", "0", "0"}},
        {{"40", "75", "0", "8", "0", "0"}, {"40", "60", "0", "8", "0", "0"}}, // minutes clamp
        {{" 38", "3 0", "12.5''", "-8", "15abc", "0"}, {"38", "3", "12.5", "-8", "15", "0"}},
        {{"39,5", "", "", "8.25", "", ""}, {"39", "0", "0", "8.25", "0", "0"}}, // comma stops the number
    };
    for (const Caso& k : casos) {
        ScopedRecordingMessages msgs;
        CamposCoordenadas c;
        QString* caixas[] = {&c.latG, &c.LatM, &c.LatS, &c.LonGraus, &c.LonM, &c.Lons};
        for (int i = 0; i < 6; ++i) *caixas[i] = QString::fromUtf8(k.g[i]);
        const Calculo r = calculaCoordenadas(Opcao::Option2, c, SemBase());
        for (int i = 0; i < 6; ++i) EXPECT_EQ(*caixas[i], QString::fromLatin1(k.norm[i])) << k.g[0] << " box " << i;
        // The longitude is West whatever the sign of its parts.
        const double lat = graus(c.latG, c.LatM, c.LatS);
        // The absolute values are added, so "-8" with 15 minutes is 8.25° West, the same as "8"
        // with 15 minutes.
        const double lonW = std::fabs(n(c.LonGraus)) + std::fabs(n(c.LonM)) / 60 + std::fabs(n(c.Lons)) / 3600;
        const PJ_XY gm = proj().paraGM(lat, -lonW);
        esperaCortado(r.x, gm.x, "x");
        esperaCortado(r.y, gm.y, "y");
        EXPECT_EQ(c.txtX, c.Text2);
        EXPECT_EQ(c.txtY, c.Text1);
        EXPECT_EQ(n(c.Text2), r.x);
        EXPECT_EQ(n(c.Text1), r.y);
        // esperaUTMDasCaixas adds the signed parts, which only gives the West longitude when the
        // degrees are not negative.
        if (n(c.LonGraus) >= 0) esperaUTMDasCaixas(c);
        EXPECT_TRUE(msgs->entries.empty());
    }
}

TEST(ModoWGS84, PosicaoDaOrigemCortaParaBaixo)
{
    CamposCoordenadas c;
    c.latG = "39";
    c.LatM = "40";
    c.LatS = "5.7274";
    c.LonGraus = "8";
    c.LonM = "7";
    c.Lons = "59.182";
    // The mode cuts to whole metres instead of rounding, which for this position gives x 200000
    // and y 299999.
    const Calculo r = calculaCoordenadas(Opcao::Option2, c, SemBase());
    EXPECT_EQ(r.x, 200000);
    EXPECT_EQ(r.y, 299999);
}

TEST(ModoWGS84, LatitudeImpossivelDaMensagemENaoLocaliza)
{
    ScopedRecordingMessages msgs;
    CamposCoordenadas c;
    c.latG = "180";
    c.LatM = "0";
    c.LatS = "0";
    c.LonGraus = "8";
    c.LonM = "0";
    c.Lons = "0";
    const Calculo r = calculaCoordenadas(Opcao::Option2, c, SemBase());
    EXPECT_FALSE(r.localizado());
    EXPECT_TRUE(c.txtX.isEmpty());
    // Exactly one message, a plain one, and nothing is written to the position boxes.
    EXPECT_EQ(msgs->texts(), QStringList{MSG_CONVERSAO_FALHOU});
    EXPECT_EQ(msgs->entries[0].kind, vorn::platform::MsgKind::Plain);
}

// ---- UTM ------------------------------------------------------------------

TEST(ModoUTM, ConverteParaWGS84EGaussMilitar)
{
    const double pontos[][2] = {
        {574355.178, 4391297.198}, {500000, 4427757.219}, {620000, 4650000}, {520000, 4100000}, {680000, 4300000},
    };
    for (const auto& p : pontos) {
        ScopedRecordingMessages msgs;
        CamposCoordenadas c;
        c.Text4 = QString::number(p[0], 'f', 3);
        c.Text3 = QString::number(p[1], 'f', 3);
        const Calculo r = calculaCoordenadas(Opcao::Option3, c, SemBase());
        // ASSERT ends the test at the first point that does not locate, since every check below
        // reads the boxes it would have filled.
        ASSERT_TRUE(r.localizado()) << p[0];
        const PJ_XY w = proj().deUTM(p[0], p[1]);
        EXPECT_NEAR(graus(c.latG, c.LatM, c.LatS), w.y, TOL_GRAUS);
        // Degrees negative in the West, minutes and seconds not.
        EXPECT_LT(n(c.LonGraus), 0);
        EXPECT_GE(n(c.LonM), 0);
        EXPECT_GE(n(c.Lons), 0);
        // The minus sign applies to the whole sum, matching the rule that only the degrees carry
        // it.
        EXPECT_NEAR(-(std::fabs(n(c.LonGraus)) + n(c.LonM) / 60 + n(c.Lons) / 3600), w.x, TOL_GRAUS);
        const PJ_XY gm = proj().utmParaGM(p[0], p[1]);
        esperaCortado(r.x, gm.x, "x");
        esperaCortado(r.y, gm.y, "y");
        EXPECT_EQ(n(c.Text2), r.x);
        EXPECT_EQ(n(c.Text1), r.y);
        EXPECT_TRUE(msgs->entries.empty());
    }
}

TEST(ModoUTM, OrigemVoltaAosSeusGraus)
{
    CamposCoordenadas c;
    c.Text4 = "574355.178";
    c.Text3 = "4391297.198";
    calculaCoordenadas(Opcao::Option3, c, SemBase());
    EXPECT_EQ(c.latG, "39");
    EXPECT_EQ(c.LatM, "40");
    EXPECT_NEAR(n(c.LatS), 5.727, 0.001);
    EXPECT_EQ(c.LonGraus, "-8");
    EXPECT_EQ(c.LonM, "7");
    EXPECT_NEAR(n(c.Lons), 59.182, 0.001);
}

TEST(ModoUTM, EntradasQueNaoFazemNada)
{
    // A negative or empty easting or northing writes neither the degree boxes nor the
    // Gauss-Militar boxes.
    for (const auto& [e, nn] : {std::pair{"-1", "4391297"}, {"574355", "-1"}, {"", "4391297"}, {"574355", ""}}) {
        CamposCoordenadas c;
        c.Text4 = e;
        c.Text3 = nn;
        EXPECT_FALSE(calculaCoordenadas(Opcao::Option3, c, SemBase()).localizado());
        EXPECT_TRUE(c.latG.isEmpty());
        EXPECT_TRUE(c.Text2.isEmpty());
    }
}

// Gauss-Militar, then UTM from the boxes the first calculation wrote: the
// same place up to the whole seconds of the degree boxes (about 31 m).
TEST(ModoUTM, DepoisDeGaussMilitarLocalizaOMesmoSitio)
{
    CamposCoordenadas c;
    c.Text2 = "215432";
    c.Text1 = "287654";
    calculaCoordenadas(Opcao::Option1, c, SemBase());
    // The second call reads the UTM boxes, Text4 and Text3, that the Gauss-Militar call wrote from
    // its whole-second degrees.
    const Calculo r = calculaCoordenadas(Opcao::Option3, c, SemBase());
    EXPECT_NEAR(r.x, 215432, 35);
    EXPECT_NEAR(r.y, 287654, 35);
}

// ---- WGS84 decimal degrees ----------------------------------------------

TEST(ModoWGS84Decimal, DecompoeConverteEProcuraOQO)
{
    struct Caso {
        const char* lat;
        const char* lon;
        const char* gms[6];
    };
    // Worked case for the second line: −8.25 splits as floor −9 plus 45 minutes, since −9 + 45/60
    // = −8.25. The longitude loses its sign either way.
    const Caso casos[] = {
        {"39.5", "8.25", {"39", "30", "0", "8", "15", "0"}},
        {"-8.25", "8.25", {"-9", "45", "0", "8", "15", "0"}}, // latitude keeps its floor split
        {"38.5", "-8.25", {"38", "30", "0", "8", "15", "0"}}, // a West longitude written with "-"
        {" 41.125 ", "6.75", {"41", "7", "30", "6", "45", "0"}},
    };
    for (const Caso& k : casos) {
        ScopedRecordingMessages msgs;
        SemBase base;
        CamposCoordenadas c;
        c.Text10 = k.lat;
        c.Text9 = k.lon;
        const Calculo r = calculaCoordenadas(Opcao::Option8, c, base);
        const QStringList gms{c.latG, c.LatM, c.LatS, c.LonGraus, c.LonM, c.Lons};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(n(gms[i]), std::atof(k.gms[i]), 1e-9) << k.lat << " box " << i;
        if (n(c.latG) < 0) continue; // south of the equator: no place of this system
        // The longitude counts as West whatever its sign, so its absolute value is negated into
        // East for PROJ.
        const PJ_XY gm = proj().paraGM(n(k.lat), -std::fabs(n(k.lon)));
        esperaCortado(r.x, gm.x, "x");
        esperaCortado(r.y, gm.y, "y");
        esperaUTMDasCaixas(c);
        // Exactly one QO lookup, made at the cut x and y, and its answer lands in the QO box.
        ASSERT_EQ(base.pedidos.size(), 1u);
        EXPECT_EQ(base.pedidos[0], QPointF(r.x, r.y));
        EXPECT_EQ(c.txtQO_Input, "QO-1");
        EXPECT_EQ(c.txtX, c.Text2);
        EXPECT_EQ(c.txtY, c.Text1);
        EXPECT_TRUE(msgs->entries.empty());
    }
}

TEST(ModoWGS84Decimal, TextoQueNaoENumeroNaoMexeEmNada)
{
    struct Caso {
        const char* lat;
        const char* lon;
        bool mensagem; // typed text that is no number is said so; an empty box is not
    };
    // Naming Caso in the first element lets the braced list deduce std::initializer_list<Caso>.
    for (const auto& [lat, lon, mensagem] : {Caso{"", "8.25", false},
                                             {"38.5", "", false},
                                             {" ", "", false},
                                             {"38,5", "8.25", true},
                                             {"38.5", "8,25", true},
                                             {"38.5N", "8.25", true},
                                             {"abc", "def", true},
                                             {"", "8 15", true}}) {
        ScopedRecordingMessages msgs;
        SemBase base;
        CamposCoordenadas c;
        c.Text10 = lat;
        c.Text9 = lon;
        // The preset "X" reveals any write to the QO box.
        c.txtQO_Input = "X";
        EXPECT_FALSE(calculaCoordenadas(Opcao::Option8, c, base).localizado()) << lat << " " << lon;
        EXPECT_TRUE(c.latG.isEmpty());
        EXPECT_TRUE(c.Text2.isEmpty());
        EXPECT_EQ(c.txtQO_Input, "X");
        EXPECT_TRUE(base.pedidos.empty());
        EXPECT_EQ(msgs->texts(), mensagem ? QStringList{MSG_CONVERSAO_FALHOU} : QStringList{}) << lat << " " << lon;
    }
}

// A QO lookup that fails leaves the UTM and Gauss-Militar boxes as they were:
// only the degree boxes, written before it, show the new position.
TEST(ModoWGS84Decimal, FalhaDoQONaoDeixaCaixasMeioEscritas)
{
    ScopedRecordingMessages msgs;
    ServicosCoordenadas s;
    // The exception leaves calculaCoordenadas uncaught and reaches the caller.
    s.quadriculaQO = [](double, double) -> QString { throw std::runtime_error("QO"); };
    CamposCoordenadas c;
    c.Text10 = "39.5";
    c.Text9 = "8.25";
    c.Text4 = "1";
    c.Text3 = "2";
    c.Text2 = "3";
    c.Text1 = "4";
    c.txtQO_Input = "Q";
    EXPECT_THROW(calculaCoordenadas(Opcao::Option8, c, s), std::runtime_error);
    EXPECT_EQ((QStringList{c.latG, c.LatM, c.LatS, c.LonGraus, c.LonM, c.Lons}),
              (QStringList{"39", "30", "0", "8", "15", "0"}));
    EXPECT_EQ((QStringList{c.Text4, c.Text3, c.Text2, c.Text1, c.txtQO_Input}), (QStringList{"1", "2", "3", "4", "Q"}));
    EXPECT_TRUE(c.txtX.isEmpty());
}

// ---- Aerial triangulation -------------------------------------------------

namespace {

struct Observacao {
    double lat, lonW; // decimal degrees
};

void escreveP(const Observacao& o, QString& g, QString& m, QString& s, QString& lg, QString& lm, QString& ls)
{
    // Splits decimal degrees by floor: 39.5 gives 39, 30 and "0.0000". The seconds keep four
    // decimals.
    auto parte = [](double v, QString& gg, QString& mm, QString& ss) {
        const double gi = std::floor(v);
        const double mi = std::floor((v - gi) * 60);
        gg = QString::number(gi);
        mm = QString::number(mi);
        ss = QString::number(((v - gi) * 60 - mi) * 60, 'f', 4);
    };
    parte(o.lat, g, m, s);
    // The longitude is split as a positive West value, which is how the longitude boxes hold it.
    parte(o.lonW, lg, lm, ls);
}

CamposCoordenadas triangulacao(const Observacao& p1, const Observacao& p2, const char* r1, const char* r2)
{
    CamposCoordenadas c;
    escreveP(p1, c.LatG1, c.LatM1, c.LatS1, c.LonG1, c.LonM1, c.LonS1);
    escreveP(p2, c.LatG2, c.LatM2, c.LatS2, c.LonG2, c.LonM2, c.LonS2);
    c.Rumo1 = r1;
    c.Rumo2 = r2;
    return c;
}

// Exact crossing of the two rays in the plane, or nothing when they do not
// meet in front of both observers.
std::optional<QPointF> cruzamento(QPointF a, double ra, QPointF b, double rb)
{
    // Bearings run clockwise from North, so the direction (sin, cos) points +y at 0° and +x at
    // 90°. The method solves a + s·da = b + t·db by Cramer's rule. For example, a = (0,0) at 45°
    // and b = (2,0) at 315° give det −1 and s = t = 1.414, so the rays meet at (1,1).
    const double ta = ra * M_PI / 180, tb = rb * M_PI / 180;
    const QPointF da(std::sin(ta), std::cos(ta)), db(std::sin(tb), std::cos(tb));
    const double det = da.x() * -db.y() + db.x() * da.y();
    // A determinant near zero means parallel rays, which never meet.
    if (std::fabs(det) < 1e-12) return std::nullopt;
    const QPointF d = b - a;
    const double s = (d.x() * -db.y() + db.x() * d.y()) / det;
    const double t = (da.x() * d.y() - da.y() * d.x()) / det;
    // A crossing at s or t ≤ 0 lies behind an observer, and that is not accepted.
    if (s <= 0 || t <= 0) return std::nullopt;
    return a + s * da;
}

} // namespace

TEST(ModoTriangulacaoAerea, VisadasQueSeCruzamENao)
{
    // The longitudes are West-positive, so oeste at 8.5 lies west of leste at 8.0, and norte lies
    // north of sul.
    const Observacao oeste{39.5, 8.5}, leste{39.5, 8.0}, norte{39.9, 8.2}, sul{39.3, 8.2};
    struct Caso {
        const char* nome;
        Observacao p1, p2;
        const char* r1;
        const char* r2;
        bool cruza;
    };
    const Caso casos[] = {
        {"crossing to the north", oeste, leste, "45", "315", true},
        {"crossing to the south", oeste, leste, "135", "225", true},
        {"second line due north", oeste, leste, "45", "0", true},
        {"second line due north written 360", oeste, leste, "45", "360", true},
        {"second line due south", oeste, leste, "135", "180", true},
        {"first line due north", leste, oeste, "0", "45", true},
        {"first line due south, second from the south", norte, sul, "200", "300", true},
        {"second line due north, first one turned away from it", norte, sul, "160", "360", false},
        {"parallel", oeste, leste, "45", "45", false},
        {"second line points away (crosses behind P2)", oeste, leste, "45", "180", false},
        {"both point away (cross behind both)", oeste, leste, "225", "135", false},
        {"first line points away", oeste, leste, "270", "315", false},
    };
    for (const Caso& k : casos) {
        ScopedRecordingMessages msgs;
        CamposCoordenadas c = triangulacao(k.p1, k.p2, k.r1, k.r2);
        const Calculo r = calculaCoordenadas(Opcao::Option4, c, SemBase());

        const PJ_XY a = proj().paraGM(k.p1.lat, -k.p1.lonW);
        const PJ_XY b = proj().paraGM(k.p2.lat, -k.p2.lonW);
        // The test's own geometry must agree with each case's expectation first, so a wrong case
        // is caught before it judges the code.
        EXPECT_EQ(cruzamento({a.x, a.y}, n(c.Rumo1), {b.x, b.y}, n(c.Rumo2)).has_value(), k.cruza) << k.nome;
        if (!k.cruza) {
            EXPECT_FALSE(r.localizado()) << k.nome;
            EXPECT_EQ(msgs->texts(), QStringList{"As visadas não se intersectam !!!"}) << k.nome;
            EXPECT_EQ(c.txtx1, "Text5") << k.nome;
            EXPECT_TRUE(c.txtX.isEmpty()) << k.nome;
            continue;
        }
        ASSERT_TRUE(r.localizado()) << k.nome << " " << msgs->texts().join('|').toStdString();
        EXPECT_TRUE(msgs->entries.empty()) << k.nome;
        // The observers, in the operator's order, against PROJ.
        esperaCortado(n(c.txtx1), a.x, "x1");
        esperaCortado(n(c.txty1), a.y, "y1");
        esperaCortado(n(c.txtx2), b.x, "x2");
        esperaCortado(n(c.txty2), b.y, "y2");
        // The crossing, against the exact crossing of the two rays.
        const auto esperado = cruzamento({n(c.txtx1), n(c.txty1)}, n(c.Rumo1), {n(c.txtx2), n(c.txty2)}, n(c.Rumo2));
        ASSERT_TRUE(esperado.has_value()) << k.nome;
        // The crossing is recomputed from the whole-metre observer boxes, and the mode's result
        // must lie within 1.5 m of it.
        EXPECT_NEAR(r.x, esperado->x(), 1.5) << k.nome;
        EXPECT_NEAR(r.y, esperado->y(), 1.5) << k.nome;
        // The X and Y boxes show the crossing with no decimals.
        EXPECT_EQ(c.txtX, QString::number(r.x, 'f', 0));
        EXPECT_EQ(c.txtY, QString::number(r.y, 'f', 0));
    }
}

TEST(ModoTriangulacaoAerea, FaltasEPontosCoincidentes)
{
    const Observacao p{39.5, 8.5}, q{39.5, 8.0};
    struct Caso {
        Observacao p1, p2;
        const char* r1;
        const char* r2;
        QString mensagem;
    };
    // With coincident observers, different bearings report the coincidence, while equal bearings
    // report rays that do not meet.
    const Caso casos[] = {
        {p, q, "", "315", MSG_FALTA_RUMO1},
        {p, q, "", "", MSG_FALTA_RUMO1},
        {p, q, "45", "", MSG_FALTA_RUMO2},
        {p, p, "10", "20", QStringLiteral("Não se pode calcular o rumo entre 2 pontos coincidentes")},
        {p, p, "10", "10", QStringLiteral("As visadas não se intersectam !!!")},
    };
    for (const Caso& k : casos) {
        ScopedRecordingMessages msgs;
        CamposCoordenadas c = triangulacao(k.p1, k.p2, k.r1, k.r2);
        c.txtx1 = "101";
        c.txty1 = "102";
        c.txtx2 = "103";
        c.txty2 = "104";
        // Marks the pointer as busy, as the caller's hourglass would, so the test can see whether
        // a message puts it back.
        msgs->busy = true; // Calcular's hourglass
        EXPECT_FALSE(calculaCoordenadas(Opcao::Option4, c, SemBase()).localizado());
        EXPECT_EQ(msgs->texts(), QStringList{k.mensagem});
        if (!msgs->entries.empty()) { // a box with an OK button and no icon
            EXPECT_EQ(msgs->entries[0].kind, vorn::platform::MsgKind::Plain) << k.mensagem.toStdString();
        }
        // The observer boxes are preset so the test can show that none of these failures
        // overwrites them.
        EXPECT_EQ((QStringList{c.txtx1, c.txty1, c.txtx2, c.txty2}), (QStringList{"101", "102", "103", "104"}));
        EXPECT_TRUE(c.txtX.isEmpty());
        // A missing bearing puts the normal pointer back with its message.
        if (k.mensagem == MSG_FALTA_RUMO1 || k.mensagem == MSG_FALTA_RUMO2) {
            EXPECT_FALSE(msgs->busy) << k.mensagem.toStdString();
        }
    }
}

TEST(ModoTriangulacaoAerea, NormalizaAsDozeCaixas)
{
    ScopedRecordingMessages msgs;
    CamposCoordenadas c = triangulacao({39.5, 8.5}, {39.5, 8.0}, "45", "315");
    // Each box is normalised before the calculation: 200 becomes 180, "75x" reads 75 and clamps to
    // 60, " 12 5" stops at its blank and becomes 12, and an empty box becomes 0.
    c.LatG1 = "200";
    c.LatM1 = "75x";
    c.LatS1 = " 12 5";
    c.LonS2 = "";
    calculaCoordenadas(Opcao::Option4, c, SemBase());
    EXPECT_EQ(c.LatG1, "180");
    EXPECT_EQ(c.LatM1, "60");
    EXPECT_EQ(c.LatS1, "12");
    EXPECT_EQ(c.LonS2, "0");
}

// ---- Numbers beyond the range of a double ----------------------------------

namespace {

// Every box a mode reads or writes.
QStringList todasAsCaixas(const CamposCoordenadas& c)
{
    // Read before and after a calculation to show that no box changed.
    return {c.Text2, c.Text1, c.latG,  c.LatM,  c.LatS,        c.LonGraus, c.LonM,  c.Lons,  c.Text4, c.Text3, c.Text10,
            c.Text9, c.LatG1, c.LatM1, c.LatS1, c.LonG1,       c.LonM1,    c.LonS1, c.Rumo1, c.LatG2, c.LatM2, c.LatS2,
            c.LonG2, c.LonM2, c.LonS2, c.Rumo2, c.txtQO_Input, c.txtx1,    c.txty1, c.txtx2, c.txty2, c.txtX,  c.txtY};
}

} // namespace

// Read as 0, "1E400" would locate a place (seconds 0, a bearing due north):
// the mode fails as an overflow instead and writes no box.
TEST(CaixaAlemDeUmDouble, CadaModoFalhaComoCapacidadeExcedida)
{
    struct Caso {
        const char* nome;
        Opcao opcao;
        // A pointer to member lets one loop place "1E400" in a different box for each case.
        QString CamposCoordenadas::*caixa;
    };
    const Caso casos[] = {
        {"Gauss-Militar x", Opcao::Option1, &CamposCoordenadas::Text2},
        {"Gauss-Militar y", Opcao::Option1, &CamposCoordenadas::Text1},
        {"latitude seconds", Opcao::Option2, &CamposCoordenadas::LatS},
        {"latitude degrees", Opcao::Option2, &CamposCoordenadas::latG},
        {"longitude minutes", Opcao::Option2, &CamposCoordenadas::LonM},
        {"UTM northing", Opcao::Option3, &CamposCoordenadas::Text3},
        {"P1 latitude seconds", Opcao::Option4, &CamposCoordenadas::LatS1},
        {"P2 longitude degrees", Opcao::Option4, &CamposCoordenadas::LonG2},
        {"second bearing", Opcao::Option4, &CamposCoordenadas::Rumo2},
        {"decimal latitude", Opcao::Option8, &CamposCoordenadas::Text10},
    };
    for (const Caso& k : casos) {
        ScopedRecordingMessages msgs;
        SemBase base;
        // Every other box holds a valid value, so the out-of-range box is the only reason a mode
        // can fail.
        CamposCoordenadas c = triangulacao({39.5, 8.5}, {39.5, 8.0}, "45", "315");
        c.Text2 = "216787";
        c.Text1 = "190118";
        c.latG = "39";
        c.LatM = "30";
        c.LatS = "0";
        c.LonGraus = "8";
        c.LonM = "15";
        c.Lons = "0";
        c.Text4 = "564000";
        c.Text3 = "4372000";
        c.Text10 = "39.5";
        c.Text9 = "8.25";
        c.*k.caixa = "1E400";
        const QStringList antes = todasAsCaixas(c);
        EXPECT_FALSE(calculaCoordenadas(k.opcao, c, base).localizado()) << k.nome;
        EXPECT_EQ(msgs->texts(), QStringList{"6 - Capacidade excedida."}) << k.nome;
        if (!msgs->entries.empty()) {
            EXPECT_EQ(msgs->entries[0].kind, vorn::platform::MsgKind::Plain) << k.nome;
        }
        EXPECT_EQ(todasAsCaixas(c), antes) << k.nome;
        // The failure comes before any QO lookup.
        EXPECT_TRUE(base.pedidos.empty()) << k.nome;
    }
}

// ---- QO square --------------------------------------------------------------

class ModoQO : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        bd = vorn::platform::createDatabase(dir.filePath("topo.sqlite"));
        // Only the code and the centre columns are filled; the bounds stay NULL.
        vorn::platform::exec(bd, "CREATE TABLE QO (qo TEXT COLLATE NOCASE, XMIN REAL, XMAX REAL, YMIN REAL, "
                                 "YMAX REAL, X_c REAL, Y_c REAL)");
        const char* linhas[][3] = {{"B12", "215000", "285000"}, {"A7", "205000", "295000"}, {"A12", "225000", "275000"},
                                   {"C%1", "235000", "265000"}, {"É5", "245000", "255000"}, {nullptr, "1", "1"}};
        for (const auto& l : linhas)
            vorn::platform::exec(bd, "INSERT INTO QO (qo, X_c, Y_c) VALUES (?, ?, ?)",
                                 {l[0] ? QVariant(QString::fromUtf8(l[0])) : QVariant(), l[1], l[2]});
    }
    void TearDown() override
    {
        bd = QSqlDatabase();
        vorn::platform::closeAllDatabases();
    }

    QTemporaryDir dir;
    QSqlDatabase bd;
};

TEST_F(ModoQO, CentroDoPrimeiroQuadradoQueCorresponde)
{
    ServicosCoordenadas s;
    s.centroQO = [this](const QString& p) { return centroQuadriculaQO(bd, p); };
    struct Caso {
        const char* codigo;
        double x, y; // 0: nothing located
    };
    // The codes use wildcard patterns: * for any text, ? for one character, # for a digit, and
    // [..] or [!..] for a set. % and _ are plain characters, so "[AC]%1" finds "C%1" while "C_1"
    // finds nothing. When several rows match, the first in insertion order wins: "*" and "?12"
    // both give B12.
    const Caso casos[] = {
        {"A12", 225000, 275000},
        {" a12 ", 225000, 275000},
        {"*", 215000, 285000},
        {"A*", 205000, 295000},
        {"?12", 215000, 285000},
        {"A#", 205000, 295000},
        {"[!B]1#", 225000, 275000},
        {"[AC]%1", 235000, 265000},
        {"é5", 245000, 255000},
        {"C_1", 0, 0},
        {"Z9", 0, 0},
        {"", 0, 0},
        {"A12' OR '1'='1", 0, 0},
        {"%", 0, 0},
    };
    for (const Caso& k : casos) {
        CamposCoordenadas c;
        c.txtQO_Input = QString::fromUtf8(k.codigo);
        // Mode 7 takes its centre from the centroQO service, which here queries the fixture's
        // table.
        const Calculo r = calculaCoordenadas(Opcao::Option7, c, s);
        EXPECT_EQ(r.x, k.x) << k.codigo;
        EXPECT_EQ(r.y, k.y) << k.codigo;
        EXPECT_EQ(c.txtQO_Input, QString::fromUtf8(k.codigo)); // this mode writes no box
        EXPECT_TRUE(c.txtX.isEmpty());
    }
}

TEST_F(ModoQO, TabelaEmFaltaChegaAoChamador)
{
    vorn::platform::exec(bd, "DROP TABLE QO");
    // A missing table is reported as a DbError thrown to the caller, not as an empty result.
    EXPECT_THROW(centroQuadriculaQO(bd, "A12"), vorn::platform::DbError);
}

#include "geo/CodigoPV.h"

#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

namespace vorn::CodigoPV {
namespace {

// Angle in radians of the direction (dx, dy), clockwise from +y; -999 for a
// null direction. The arctangent is taken only when dy is not 0.
double anguloRumo(double dx, double dy)
{
    if (dx == 0) {
        if (dy == 0) return -999;
        return dy > 0 ? 0 : PI;
    }
    if (dx > 0) {
        if (dy == 0) return PI / 2;
        return dy > 0 ? std::atan(dx / dy) : std::atan(dx / dy) + PI;
    }
    if (dy == 0) return 9.42477796076937 / 2;
    return dy > 0 ? std::atan(dx / dy) + 6.28318530717958 : std::atan(dx / dy) + PI;
}

// Rounds to single precision; false when the value does not fit.
bool paraSimples(double v, float& out)
{
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX)) return false;
    out = static_cast<float>(v);
    return true;
}

// 32-bit difference; false when it leaves the range.
bool diferenca32(std::int32_t a, std::int32_t b, std::int32_t& out)
{
    const std::int64_t d = std::int64_t{a} - std::int64_t{b};
    if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max()) return false;
    out = static_cast<std::int32_t>(d);
    return true;
}

bool arredonda32(double v, std::int32_t& out)
{
    // NaN fails here too; what passes rounds to a 32-bit number.
    if (!(v >= -2147483648.5 && v < 2147483647.5)) return false;
    // Adding and taking away 1.5 * 2^52 leaves v rounded to a whole number,
    // halves to even, as roundHalfEven32 rounds it (without its branches).
    constexpr double DESLOCAMENTO = 6755399441055744.0;
    out = static_cast<std::int32_t>((v + DESLOCAMENTO) - DESLOCAMENTO);
    return true;
}

// Whether r2 lies on the arc between r1 and the back bearing b that does not
// hold the base-line bearing a (bounds as the crossing rules give them).
inline bool raiosCruzam(double r1, double r2, double a, double b)
{
    if (a < 180) {
        if (0 <= r1 && r1 <= a) return (0 <= r2 && r2 < r1) || (b <= r2 && r2 < 360);
        if (a <= r1 && r1 <= b) return r1 < r2 && r2 <= b;
        if (b <= r1 && r1 <= 360) return b <= r2 && r2 < r1;
        return false;
    }
    if (0 <= r1 && r1 <= b) return r1 < r2 && r2 <= b;
    if (b <= r1 && r1 <= a) return b <= r2 && r2 < r1;
    if (a <= r1 && r1 <= 360) return (0 <= r2 && r2 <= b) || (r1 < r2 && r2 < 360);
    return false;
}

enum class Falha { Nenhuma, Coincidentes, NaoIntersectam, CapacidadeExcedida };

// Slope (metres north per metre east) of a sight line; false on a fault.
// In single precision the angle, its tangent and the slope are all floats.
bool declive(float r, bool simples, double& m)
{
    if (r == 0) r = 360;
    const double theta = r * PI / 180;
    if (simples) {
        float thetaS, tS, mS;
        if (!paraSimples(theta, thetaS) || !paraSimples(std::tan(static_cast<double>(thetaS)), tS)) return false;
        if (tS == 0 || !paraSimples(1.0 / tS, mS)) return false;
        m = mS;
        return true;
    }
    const double t = std::tan(theta);
    if (t == 0) return false;
    m = 1 / t;
    return std::isfinite(m);
}

// Bearing in degrees of the base line from post 1 to post 2 (single
// precision when simples); false on a fault. Coincident posts give a < 0.
bool linhaBase(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, bool simples, double& a)
{
    std::int32_t dx, dy;
    if (!diferenca32(x2, x1, dx) || !diferenca32(y2, y1, dy)) return false;
    const double theta = anguloRumo(dx, dy);
    if (simples) {
        float thetaS, aS;
        if (!paraSimples(theta, thetaS) || !paraSimples(thetaS * 180.0 / PI, aS)) return false;
        a = aS;
    } else {
        a = theta * 180 / PI;
    }
    return true;
}

struct Declive {
    double m = 0;
    bool ok = false;
};

Declive declive(float r, bool simples)
{
    Declive d;
    d.ok = declive(r, simples, d.m);
    return d;
}

// The crossing of two sight lines whose bearings (360 already read as 0),
// base line (a, when aOk) and slopes are known.
Falha cruzaRaios(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, float r1, float r2, double a,
                 bool aOk, const Declive& d1, const Declive& d2, bool simples, std::int32_t& xi, std::int32_t& yi)
{
    // Equal bearings are parallel wherever the posts are.
    if (r1 == r2)
        a = 0;
    else if (!aOk)
        return Falha::NaoIntersectam;
    if (a < 0) return Falha::Coincidentes;
    double b = a >= 180 ? a - 180 : a + 180;
    if (simples) b = static_cast<float>(b);

    if (!raiosCruzam(r1, r2, a, b)) return Falha::NaoIntersectam;
    // Both lines on the base line, looking at each other: no single crossing.
    if (r1 == static_cast<float>(a) && r2 == static_cast<float>(b)) return Falha::NaoIntersectam;

    float m2S;
    if (!d1.ok || !d2.ok || !paraSimples(d2.m, m2S)) return Falha::NaoIntersectam;
    const double m1 = d1.m;
    const double m2 = m2S;
    if (m1 - m2 == 0) return Falha::NaoIntersectam;

    std::int32_t dy;
    if (!diferenca32(y2, y1, dy)) return Falha::NaoIntersectam;
    std::int32_t x, y, dxi;
    if (!arredonda32((dy - m2 * x2 + m1 * x1) / (m1 - m2), x)) return Falha::NaoIntersectam;
    if (!diferenca32(x, x2, dxi)) return Falha::NaoIntersectam;
    if (!arredonda32(m2 * dxi + y2, y)) return Falha::NaoIntersectam;
    xi = x;
    yi = y;
    return Falha::Nenhuma;
}

// A bearing in single precision, 360 read as 0; false when it does not fit.
bool rumoSimples(double rumo, float& r)
{
    if (!paraSimples(rumo, r)) return false;
    if (r == 360) r = 0;
    return true;
}

Falha intersecta(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, const RumoArg& rumo1,
                 const RumoArg& rumo2, bool simples, std::int32_t& xi, std::int32_t& yi)
{
    if (rumo1.excedida || rumo2.excedida) return Falha::CapacidadeExcedida;
    float r1, r2;
    if (!rumoSimples(rumo1.valor, r1) || !rumoSimples(rumo2.valor, r2)) return Falha::NaoIntersectam;
    double a = 0;
    const bool aOk = r1 == r2 || linhaBase(x1, y1, x2, y2, simples, a);
    return cruzaRaios(x1, y1, x2, y2, r1, r2, a, aOk, declive(r1, simples), declive(r2, simples), simples, xi, yi);
}

} // namespace

// A non-finite number stays as it is, so that it fails as a fault.
RumoArg::RumoArg(double v) : valor(std::isfinite(v) ? numTextValue(v) : v) {}
RumoArg::RumoArg(const QString& text) : RumoArg(QStringView(text)) {}
RumoArg::RumoArg(QStringView text)
{
    const std::optional<double> v = leadingNumberInRange(text);
    valor = v.value_or(0);
    excedida = !v;
}
RumoArg::RumoArg(const char* text) : RumoArg(text ? QString::fromUtf8(text) : QString()) {}

float calculaRumo(double x1, double y1, double x2, double y2)
{
    return static_cast<float>(anguloRumo(x2 - x1, y2 - y1) * 180 / PI);
}

double distanciaEntrePontos(double x1, double y1, double x2, double y2)
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double distanciaPontoSegmento(double px, double py, double ax, double ay, double bx, double by)
{
    const double l = distanciaEntrePontos(ax, ay, bx, by);
    if (l < 1e-8) return 9999;
    const double u = ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / (l * l);
    if (u >= 0.00001 && u <= 1) return distanciaEntrePontos(px, py, ax + (bx - ax) * u, ay + (by - ay) * u);
    const double da = distanciaEntrePontos(px, py, ax, ay);
    const double db = distanciaEntrePontos(px, py, bx, by);
    return db < da ? db : da;
}

bool intersectaVisadas(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, RumoArg rumo1, RumoArg rumo2,
                       std::int32_t& xi, std::int32_t& yi)
{
    switch (intersecta(x1, y1, x2, y2, rumo1, rumo2, false, xi, yi)) {
    case Falha::Nenhuma: return true;
    case Falha::Coincidentes:
        platform::messages().show(MSG_PONTOS_COINCIDENTES, platform::MsgKind::Plain);
        return false;
    case Falha::CapacidadeExcedida:
        platform::messages().show(platform::capacidadeExcedida().texto(), platform::MsgKind::Plain);
        return false;
    case Falha::NaoIntersectam: break;
    }
    platform::messages().show(MSG_NAO_INTERSECTAM, platform::MsgKind::Plain);
    return false;
}

void intersectaVisadasSilencioso(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, RumoArg rumo1,
                                 RumoArg rumo2, std::int32_t& xi, std::int32_t& yi, bool& ok)
{
    ok = intersecta(x1, y1, x2, y2, rumo1, rumo2, true, xi, yi) == Falha::Nenhuma;
}

void intersectaLequeSilencioso(std::int32_t xA, std::int32_t yA, std::int32_t xB, std::int32_t yB, RumoArg rumoB,
                               bool bPrimeiro, std::array<CruzamentoLeque, 360>& leque)
{
    // The slopes of the 360 whole bearings, worked out once.
    static const std::array<Declive, 360> declives = [] {
        std::array<Declive, 360> d;
        for (int i = 0; i < 360; ++i) d[i] = declive(static_cast<float>(i), true);
        return d;
    }();
    leque.fill(CruzamentoLeque{});
    float rB;
    if (rumoB.excedida || !rumoSimples(rumoB.valor, rB)) return;
    const Declive dB = declive(rB, true);
    double a = 0;
    const bool aOk = bPrimeiro ? linhaBase(xB, yB, xA, yA, true, a) : linhaBase(xA, yA, xB, yB, true, a);
    for (int i = 0; i < 360; ++i) {
        CruzamentoLeque& c = leque[i];
        const float r = static_cast<float>(i);
        const Falha f = bPrimeiro ? cruzaRaios(xB, yB, xA, yA, rB, r, a, aOk, dB, declives[i], true, c.x, c.y)
                                  : cruzaRaios(xA, yA, xB, yB, r, rB, a, aOk, declives[i], dB, true, c.x, c.y);
        c.ok = f == Falha::Nenhuma;
    }
}

} // namespace vorn::CodigoPV

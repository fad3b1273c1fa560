#pragma once
// Plane geometry on Gauss-Militar metres: bearings, distances and the
// crossing of two sight lines.
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

namespace vorn::CodigoPV {

// Bearing given to a sight-line intersection: a text read by its leading
// number ("45.5º" -> 45.5, "abc" -> 0), or a number read back from its
// number text (15 significant digits). A text whose number lies beyond the
// range of a double ("1E400") is `excedida`: the intersection fails on it.
class RumoArg {
public:
    RumoArg(double v);
    RumoArg(const QString& text);
    RumoArg(QStringView text);
    RumoArg(const char* text);
    double valor = 0;
    bool excedida = false;
};

// Bearing of point 2 seen from point 1, degrees clockwise from grid north,
// 0 to below 360 (360.0 only where single precision rounds up to it).
// Coincident points give RUMO_COINCIDENTES; callers test only for < 0.
float calculaRumo(double x1, double y1, double x2, double y2);
inline constexpr float RUMO_COINCIDENTES = -57238.484375f;

// Plain distance between two points.
double distanciaEntrePontos(double x1, double y1, double x2, double y2);

// Distance from P to the segment A-B: to the foot when it falls inside the
// segment, else to the nearer end (A on a tie); 9999 for a segment shorter
// than 1e-8 m.
double distanciaPontoSegmento(double px, double py, double ax, double ay, double bx, double by);

inline const QString MSG_PONTOS_COINCIDENTES =
    QStringLiteral("Não se pode calcular o rumo entre 2 pontos coincidentes");
inline const QString MSG_NAO_INTERSECTAM = QStringLiteral("As visadas não se intersectam !!!");

// Crossing of the ray from post 1 along rumo1 with the ray from post 2 along
// rumo2. On success writes xi, yi and returns true; otherwise shows why
// through platform::messages() and leaves xi, yi untouched: a bearing text
// beyond the range of a double shows "6 - Capacidade excedida.". The
// crossing's y is read off post 2's line, so a north-south line should go
// first.
bool intersectaVisadas(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, RumoArg rumo1, RumoArg rumo2,
                       std::int32_t& xi, std::int32_t& yi);

// The same in single precision, showing nothing: ok tells whether xi, yi
// were written.
void intersectaVisadasSilencioso(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, RumoArg rumo1,
                                 RumoArg rumo2, std::int32_t& xi, std::int32_t& yi, bool& ok);

// One crossing of a fan: xi, yi when ok.
struct CruzamentoLeque {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool ok = false;
};

// The crossings of post A's sight lines at the whole bearings 0 to 359 with
// post B's one sight line along rumoB, each exactly as
// intersectaVisadasSilencioso gives it: called with B first (B, A, rumoB, i)
// when bPrimeiro, else with A first (A, B, i, rumoB). leque[i] is bearing i.
void intersectaLequeSilencioso(std::int32_t xA, std::int32_t yA, std::int32_t xB, std::int32_t yB, RumoArg rumoB,
                               bool bPrimeiro, std::array<CruzamentoLeque, 360>& leque);

} // namespace vorn::CodigoPV

// The bearing and the distances are also part of the coordinates module.
namespace vorn::Coordenadas {
using CodigoPV::calculaRumo;
using CodigoPV::distanciaEntrePontos;
using CodigoPV::distanciaPontoSegmento;
} // namespace vorn::Coordenadas

#pragma once
// Legs of a route: bearing and distance from one waypoint to the next, their
// texts in the route list, and the flight time at an aircraft's working speed.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

namespace vorn::navegacao {

// The 12-digit pi of the leg bearings (not vorn::PI).
inline constexpr double PI_PERNAS = 3.14159265359;

struct RumoDistancia {
    float rumo = 0;       // degrees clockwise from grid north; negative: no bearing
    double distancia = 0; // whole metres
};

// Bearing (single precision) and whole-metre distance from point 1 to point 2
// on the Gauss-Militar plane. Coincident points give the bearing
// -999 * 180 / PI_PERNAS (-57238.484375).
RumoDistancia calculaRumoDistancia(double x1, double y1, double x2, double y2);

// "Dist": km with "#0.##" ("3." for 3 km, "0." for 0).
QString textoDistanciaPerna(double metros);
// "Rumo": "0" for a leg of 0 m, else the bearing with "0.##" ("90.", "36.87").
QString textoRumoPerna(const RumoDistancia& perna);
// "Tempo" of a flight of `minutos`: below one hour "00:" and the whole minutes
// cut ("00:59" for 59.9); from one hour on the minutes rounded half to even
// and written hours ":" minutes, neither padded ("1:0" for 60.4, "1:32" for
// 91.5). Empty for a time that is not a finite number or beyond 32 bits.
QString textoTempoPerna(double minutos);

// Minutes to fly `metros` at `kmh`; none when the speed is not a positive
// finite number or the time is not finite.
std::optional<double> tempoVoo(double metros, double kmh);

// The working speed of the aircraft with call-sign `indicativo`: its model in
// table aereos and the model's `vtrabalho` in table aercaracteristicas, both
// matched without regard to letter case. The aircraft is the row `aeronave`
// (its rowid) while that row has the call-sign, else the first with it.
struct Velocidade {
    enum class Estado {
        SemAeronave, // no aircraft with the call-sign (the empty one included)
        SemModelo,   // its model has no row
        Invalida,    // the speed is Null, not a number, zero, negative or so
                     // small that a km takes no finite time
        Valida,
    };
    Estado estado = Estado::SemAeronave;
    double kmh = 0;
    QString modelo;
};
// Throws platform::DbError when a table cannot be read.
Velocidade velocidadeTrabalho(const QSqlDatabase& toponimia, const QString& indicativo,
                              const QVariant& aeronave = QVariant());

// The call-sign of the aircraft whose key `codigo` is (the tag of its row in
// the aircraft list), Null read as empty: the row `linha` (its rowid) when
// given, else the first with the key; none when there is no such row.
// Throws platform::DbError.
std::optional<QString> indicativoDaAeronave(const QSqlDatabase& toponimia, const QVariant& codigo,
                                            const QVariant& linha = QVariant());

} // namespace vorn::navegacao

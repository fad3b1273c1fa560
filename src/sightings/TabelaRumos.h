#pragma once
// The bearing crossing table of a scanned point against the sight line of a
// detection, the bearing range read from it, and its text dump.
#include "geo/CodigoPV.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace vorn::sightings {

// Row i (0 to 360) stands for the whole bearing i of the scanned point:
// column 0 unused, 1 the bearing, 2 the valid flag (1 or 0), 3 the km from
// the scanned point to the crossing (two decimals). Row 360 stays 0.
using LinhaRumo = std::array<double, 4>;
using TabelaRumos = std::array<LinhaRumo, 361>;

// A crossing counts only strictly inside the mainland box, Gauss-Militar metres.
inline constexpr std::int32_t CAIXA_XMIN = 50000;
inline constexpr std::int32_t CAIXA_XMAX = 380000;
inline constexpr std::int32_t CAIXA_YMIN = -200;
inline constexpr std::int32_t CAIXA_YMAX = 586000;

// The km as "##.##" shows them (two decimals, halves away from zero on the
// 15-digit decimal), in hundredths, and back as a number.
std::int64_t centesimasKm(double km);
inline double kmDuasCasas(double km) { return static_cast<double>(centesimasKm(km)) / 100; }

// Whether the detection's sight line goes first into the crossing: a north
// or south detection bearing (0, 180, 360) would else have the crossing read
// off its nearly vertical line.
bool deteccaoPrimeiro(CodigoPV::RumoArg rumoB);

struct Cruzamento {
    int valida = 0; // 1 or 0
    double km = 0;  // two decimals; 0 when not valid
};

// Whether the sight line of the scanned post A at the whole bearing `rumo`
// crosses the sight line of the detecting post B along rumoB inside the
// mainland box, and how far from A.
Cruzamento testaCruzamento(std::int32_t xA, std::int32_t yA, int rumo, std::int32_t xB, std::int32_t yB,
                           CodigoPV::RumoArg rumoB);

// Fills rows 0 to 359 (columns 1 to 3) for the scanned A against B's sight
// line, as testaCruzamento gives each bearing. Column 0 and row 360 are left
// as they are. `centesimas`, when given, gets column 3 in hundredths.
void preencheTabelaRumos(TabelaRumos& t, std::int32_t xA, std::int32_t yA, std::int32_t xB, std::int32_t yB,
                         CodigoPV::RumoArg rumoB, std::array<std::int64_t, 360>* centesimas = nullptr);

// The range of crossing bearings, built one bearing at a time from 0 to 359:
// the first run in (rumoMin1, rumoMax1), the part of a run through north
// that ends at 359 in (rumoMin2, rumoMax2).
struct IntervaloRumos {
    std::int32_t rumoMin1 = 1000;
    std::int32_t rumoMax1 = 0;
    std::int32_t rumoMin2 = 1000;
    std::int32_t rumoMax2 = 0;

    void inicia() { *this = IntervaloRumos(); }
    void passo(const TabelaRumos& t, int i);

    // Low end as the list writes it (1000 when there is none) and high end.
    std::int32_t baixo() const { return rumoMin1 == 0 ? rumoMin2 : rumoMin1; }
    std::int32_t alto() const { return rumoMax1; }
    // The ends that exist: a low end up to 359, a high end whose bearing crosses.
    std::optional<int> extremoBaixo() const;
    std::optional<int> extremoAlto(const TabelaRumos& t) const;
};

// The range of a filled table (steps for 0 to 359).
IntervaloRumos calculaIntervaloRumos(const TabelaRumos& t);

// Label text of a range end: "123º 12.35km".
QString textoExtremo(const TabelaRumos& t, int rumo);

// Rows 0 to 359, the four columns in print zones of 14 characters, each
// value between blanks (a minus in place of the first for a negative one),
// lines ended by CR LF.
QByteArray textoDespejo(const TabelaRumos& t);

// Writes textoDespejo into the file `nome` of the program folder, replacing
// it. Throws platform::DbError (75 or 57) when it cannot be written.
void despejoTabelaRumos(const QString& nome, const TabelaRumos& t);

} // namespace vorn::sightings

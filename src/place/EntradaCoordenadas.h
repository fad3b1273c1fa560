#pragma once
// Locating by typed coordinates: the field rules of the coordinate boxes and
// the six input modes of "Calcular >>", on the boxes' texts, free of widgets.
#include <QPointF>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace vorn::place {

// ---- Field rules --------------------------------------------------------

// Reads a box: blanks anywhere are ignored, then the leading number.
double numeroDoCampo(QStringView texto);

// The text converts as a whole to a number ("." decimals, optional sign and
// exponent, blanks around): no thousands separators, no trailing letters.
std::optional<double> numeroInteiro(QStringView texto);

QString regraNumero(QStringView texto);   // number text of the leading number
QString regraGraus(QStringView texto);    // and -180..180
QString regraMinutos(QStringView texto);  // and -60..60
QString regraSegundos(QStringView texto, bool longitude); // beyond +-61 -> +-60.99999 (-60.9999 for Lons)
QString regraRumo(QStringView texto);     // and 0..360

enum class Regra { Nenhuma, Numero, Graus, Minutos, Segundos, SegundosLongitude, Rumo };
QString aplicaRegra(Regra regra, QStringView texto);

// When a box's rule runs: on every change of its text, or when it loses focus.
enum class Evento { Alteracao, PerdaFoco };

// The input modes of the coordinate frame, in the order "Calcular >>" tries them.
enum class Opcao { Option1, Option2, Option3, Option4, Option7, Option8 };

struct RegraDeCampo {
    const char* controlo;
    Evento evento;
    Regra regra;
};

// Every box of the coordinate frame (and the panel's txtX, txtY) that carries a rule.
inline constexpr RegraDeCampo REGRAS_CAMPOS[] = {
    {"latG", Evento::Alteracao, Regra::Graus},       {"LonGraus", Evento::Alteracao, Regra::Graus},
    {"LatM", Evento::Alteracao, Regra::Minutos},     {"LonM", Evento::Alteracao, Regra::Minutos},
    {"LatS", Evento::PerdaFoco, Regra::Segundos},    {"Lons", Evento::PerdaFoco, Regra::SegundosLongitude},
    {"LatG1", Evento::Alteracao, Regra::Graus},      {"LonG1", Evento::Alteracao, Regra::Graus},
    {"LatG2", Evento::Alteracao, Regra::Graus},      {"LonG2", Evento::Alteracao, Regra::Graus},
    {"LatM1", Evento::Alteracao, Regra::Minutos},    {"LonM1", Evento::Alteracao, Regra::Minutos},
    {"LatM2", Evento::Alteracao, Regra::Minutos},    {"LonM2", Evento::Alteracao, Regra::Minutos},
    {"Rumo1", Evento::PerdaFoco, Regra::Rumo},       {"Rumo2", Evento::PerdaFoco, Regra::Rumo},
    {"Text1", Evento::Alteracao, Regra::Numero},     {"Text2", Evento::Alteracao, Regra::Numero},
    {"Text3", Evento::Alteracao, Regra::Numero},     {"Text4", Evento::Alteracao, Regra::Numero},
    {"txtX", Evento::Alteracao, Regra::Numero},      {"txtY", Evento::Alteracao, Regra::Numero},
};

// The rule a control runs on an event (Regra::Nenhuma when it has none).
Regra regraDoCampo(QStringView controlo, Evento evento);

struct SeleccaoDeCampo {
    const char* controlo;
    Opcao opcao;
};

// A click into one of these controls chooses its group's option. The frame
// LatLon also chooses Option2 when a control is dropped on it.
inline constexpr SeleccaoDeCampo SELECCOES_CLIQUE[] = {
    {"latG", Opcao::Option2},  {"LatM", Opcao::Option2},  {"LatS", Opcao::Option2},
    {"LonGraus", Opcao::Option2}, {"LonM", Opcao::Option2}, {"Lons", Opcao::Option2},
    {"LatG1", Opcao::Option4}, {"LatM1", Opcao::Option4}, {"LatS1", Opcao::Option4},
    {"LonG1", Opcao::Option4}, {"LonM1", Opcao::Option4}, {"LonS1", Opcao::Option4},
    {"LatG2", Opcao::Option4}, {"LatM2", Opcao::Option4}, {"LatS2", Opcao::Option4},
    {"LonG2", Opcao::Option4}, {"LonM2", Opcao::Option4}, {"LonS2", Opcao::Option4},
    {"Text1", Opcao::Option1}, {"Text2", Opcao::Option1}, {"xy", Opcao::Option1},
    {"Text3", Opcao::Option3}, {"Text4", Opcao::Option3}, {"Frame1", Opcao::Option3},
    {"Text10", Opcao::Option8}, {"Text9", Opcao::Option8},
    {"txtQO_Input", Opcao::Option7},
};

// The option a click into a control chooses, if any.
std::optional<Opcao> opcaoDoClique(QStringView controlo);

} // namespace vorn::place

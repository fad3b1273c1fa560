#pragma once
// Locating by typed coordinates: the field rules of the coordinate boxes and
// the six input modes of "Calcular >>", on the boxes' texts, free of widgets.
#include <QPointF>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace vorn::place {

// ---- Field rules --------------------------------------------------------

// Reads a box by the leading-number rule: leading blanks skipped, the number
// ends at the first other character (a blank after digits included, and a
// comma, which is never a decimal point: "216,787" reads 216).
double numeroDoCampo(QStringView texto);

// Each rule gives the number text of the box's leading number, within its
// limits. A text whose number lies beyond the range of a double ("1E400")
// stays as it is, so that the calculation that reads it fails as an overflow.
QString regraNumero(QStringView texto);                   // number text of the leading number
QString regraGraus(QStringView texto);                    // and -180..180
QString regraMinutos(QStringView texto);                  // and -60..60
QString regraSegundos(QStringView texto, bool longitude); // beyond +-61 -> +-60.99999 (-60.9999 for Lons)
QString regraRumo(QStringView texto);                     // and 0..360

enum class Regra { Nenhuma, Numero, Graus, Minutos, Segundos, SegundosLongitude, Rumo };
QString aplicaRegra(Regra regra, QStringView texto);

// The change rule while the operator types into the box: as aplicaRegra, but
// a point just typed after a number that the rule keeps as it is waits for
// its decimals ("216787." stays, so that typing 216787.5 gives 216787.5);
// the rule run when the box is left drops a point left waiting. A comma
// typed after the digits goes at once, as any character that is no part of a
// number: typing 216,787 gives 216787.
QString regraAoEscrever(Regra regra, QStringView texto);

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
    {"latG", Evento::Alteracao, Regra::Graus},    {"LonGraus", Evento::Alteracao, Regra::Graus},
    {"LatM", Evento::Alteracao, Regra::Minutos},  {"LonM", Evento::Alteracao, Regra::Minutos},
    {"LatS", Evento::PerdaFoco, Regra::Segundos}, {"Lons", Evento::PerdaFoco, Regra::SegundosLongitude},
    {"LatG1", Evento::Alteracao, Regra::Graus},   {"LonG1", Evento::Alteracao, Regra::Graus},
    {"LatG2", Evento::Alteracao, Regra::Graus},   {"LonG2", Evento::Alteracao, Regra::Graus},
    {"LatM1", Evento::Alteracao, Regra::Minutos}, {"LonM1", Evento::Alteracao, Regra::Minutos},
    {"LatM2", Evento::Alteracao, Regra::Minutos}, {"LonM2", Evento::Alteracao, Regra::Minutos},
    {"Rumo1", Evento::PerdaFoco, Regra::Rumo},    {"Rumo2", Evento::PerdaFoco, Regra::Rumo},
    {"Text1", Evento::Alteracao, Regra::Numero},  {"Text2", Evento::Alteracao, Regra::Numero},
    {"Text3", Evento::Alteracao, Regra::Numero},  {"Text4", Evento::Alteracao, Regra::Numero},
    {"txtX", Evento::Alteracao, Regra::Numero},   {"txtY", Evento::Alteracao, Regra::Numero},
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
    {"latG", Opcao::Option2},     {"LatM", Opcao::Option2},  {"LatS", Opcao::Option2},
    {"LonGraus", Opcao::Option2}, {"LonM", Opcao::Option2},  {"Lons", Opcao::Option2},
    {"LatG1", Opcao::Option4},    {"LatM1", Opcao::Option4}, {"LatS1", Opcao::Option4},
    {"LonG1", Opcao::Option4},    {"LonM1", Opcao::Option4}, {"LonS1", Opcao::Option4},
    {"LatG2", Opcao::Option4},    {"LatM2", Opcao::Option4}, {"LatS2", Opcao::Option4},
    {"LonG2", Opcao::Option4},    {"LonM2", Opcao::Option4}, {"LonS2", Opcao::Option4},
    {"Text1", Opcao::Option1},    {"Text2", Opcao::Option1}, {"xy", Opcao::Option1},
    {"Text3", Opcao::Option3},    {"Text4", Opcao::Option3}, {"Frame1", Opcao::Option3},
    {"Text10", Opcao::Option8},   {"Text9", Opcao::Option8}, {"txtQO_Input", Opcao::Option7},
};

// The option a click into a control chooses, if any.
std::optional<Opcao> opcaoDoClique(QStringView controlo);

// ---- The six input modes ------------------------------------------------

// The texts of the coordinate frame's boxes (and of the panel's txtX, txtY,
// which some modes write), named as the window names them.
struct CamposCoordenadas {
    QString Text2, Text1;                                    // Gauss-Militar x, y
    QString latG, LatM, LatS, LonGraus, LonM, Lons;          // WGS84, longitude West
    QString Text4, Text3;                                    // UTM easting, northing (zone 29 N)
    QString Text10, Text9;                                   // decimal latitude, longitude West
    QString LatG1, LatM1, LatS1, LonG1, LonM1, LonS1, Rumo1; // P1
    QString LatG2, LatM2, LatS2, LonG2, LonM2, LonS2, Rumo2; // P2
    QString txtQO_Input;
    // Hidden P1 and P2 of the last aerial triangulation.
    QString txtx1 = QStringLiteral("Text5"), txty1 = QStringLiteral("Text6");
    QString txtx2 = QStringLiteral("Text7"), txty2 = QStringLiteral("Text8");
    QString txtX, txtY;
};

// What the modes need from the toponymy database.
struct ServicosCoordenadas {
    // Code of the QO square that holds a Gauss-Militar point ("" when none).
    std::function<QString(double x, double y)> quadriculaQO;
    // Centre of the first QO square whose code matches a pattern.
    std::function<std::optional<QPointF>(const QString& padrao)> centroQO;
};

// The point a calculation reached (0, 0 when the mode set none).
struct Calculo {
    double x = 0;
    double y = 0;
    bool localizado() const { return x > 0 && y > 0; }
};

inline const QString MSG_FALTA_RUMO1 = QStringLiteral("Tem de introduzir o 1º rumo !...");
inline const QString MSG_FALTA_RUMO2 = QStringLiteral("Tem de introduzir o 2º rumo!...");
inline const QString MSG_CONVERSAO_FALHOU = QStringLiteral("Não é possível converter estas coordenadas !...");

// Runs one mode on the boxes: reads its input boxes, writes the same position
// into the other systems' boxes (each write running that box's rule) and
// gives the Gauss-Militar point. Messages go through platform::messages().
// An input box whose number lies beyond the range of a double ends the mode
// with "6 - Capacidade excedida." and no box written.
// Database failures of the services reach the caller (platform::DbError).
Calculo calculaCoordenadas(Opcao opcao, CamposCoordenadas& c, const ServicosCoordenadas& servicos);

// Centre (X_c, Y_c) of the first row of table QO, in stored order, whose qo
// matches the Jet pattern ("*", "?", "#", "[a-c]", "[!a]", letter case
// ignored). Throws platform::DbError.
std::optional<QPointF> centroQuadriculaQO(const QSqlDatabase& bd, const QString& padrao);

} // namespace vorn::place

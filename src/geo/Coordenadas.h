#pragma once
// Coordinate conversions between Gauss-Militar (Hayford-Gauss on Datum
// Lisboa), WGS84 and UTM.
//
// Every conversion takes its inputs first and gives its results through the
// trailing by-reference outputs. A conversion that fails (a non-finite input,
// an angle out of range, an arithmetic overflow, an inverse that does not
// settle) returns false and leaves every output as it was; none of them
// throws. The numeric forms allocate nothing.
//
// Each conversion (all but the two angle helpers) first clears the upper
// halves of the vector registers where the CPU has them, so that it runs at
// full speed whatever the calls before it left there; no result changes.
#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace vorn::Coordenadas {

// Hayford (International 1924) ellipsoid as the projection series use it.
inline constexpr double HAYFORD_A = 6378388.0;
inline constexpr double HAYFORD_E2 = 0.00672267;

// Upper bound on the passes of the Gauss-Militar inverse. Points within
// 2500 km of the origin settle in at most 40, those of mainland Portugal
// (started from the footpoint series) in at most 4; a point that needs more
// is reported as a failure.
inline constexpr int MAX_PASSAGENS = 500;

// ---- Building blocks of the projection (angles in radians, east positive)

// Whole degrees, minutes and seconds (cut, not rounded), each carrying the
// angle's sign.
void radianosParaGMS(double angulo, double& graus, double& minutos, double& segundos);
double GMSParaRadianos(double graus, double minutos, double segundos);
double raioPrimeiroVertical(double a, double e2, double lat);
double raioMeridiano(double a, double e2, double lat);
// Meridian arc from the origin latitude 39º40'00'' N (positive north of it).
double arcoMeridiano(double a, double e2, double lat);
// Projection metres about the origin, without the false origin.
void geograficasParaHayfordGauss(double a, double e2, double lat, double lon, double& E, double& N);

// Inverse of the projection by iteration on Datum Lisboa: latitude and
// longitude (radians, east positive) of the Gauss-Militar point (x, y).
// Passes of the forward series until a step is at most 1E-14 rad, started
// from the inverse series near the mainland, else from 40º N 9º08' W.
// `passagens`, when given, receives the number of passes evaluated.
bool hayfordGaussParaGeograficas(double x, double y, double& lat, double& lon, int* passagens = nullptr);

// ---- Gauss-Militar to WGS84 (longitude positive west)

// Whole degrees, minutes and seconds (cut) of the WGS84 latitude and of the
// west-positive longitude, each part carrying the sign of its angle.
bool GaussMilitarParaGMS(double x, double y, double& latG, double& latM, double& latS, double& lonG, double& lonM,
                         double& lonS);
// Decimal degrees, not rounded: west-positive longitude, then latitude.
bool GaussMilitarParaWGS84(double x, double y, double& lonW, double& lat);

// ---- WGS84 to Gauss-Militar

// One angle part given as a number or as a text (a text box's contents).
// A text is only viewed: it must outlive the call it is passed to.
class ParteGMS {
public:
    ParteGMS(double v) : numero_(v) {}
    ParteGMS(int v) : numero_(v) {}
    ParteGMS(QStringView t) : texto_(t), eTexto_(true) {}
    ParteGMS(const QString& t) : texto_(t), eTexto_(true) {}
    ParteGMS(const char16_t* t) : texto_(t), eTexto_(true) {}

    bool eTexto() const { return eTexto_; }
    double numero() const { return numero_; }
    QStringView texto() const { return texto_; }

private:
    double numero_ = 0;
    QStringView texto_;
    bool eTexto_ = false;
};

// Gauss-Militar metres, not cut, of a WGS84 position in decimal degrees
// (latitude north, longitude east positive): the reverse datum shift and
// the projection series that WGS84ParaGaussMilitar cuts to whole metres.
// Fails outside latitudes (-90, 90) and longitudes [-180, 180].
bool WGS84ParaHayfordGauss(double lat, double lon, double& x, double& y);

// Latitude north and longitude west as degrees, minutes and seconds; x and y
// receive whole metres cut toward zero. Latitude parts are read by the
// leading-number rule (a text that is not a number reads 0); each longitude
// part must be a number as a whole (an empty text is a failure) and its sign
// is ignored: the longitude is always west. Also a failure: a non-finite
// number, a text whose number lies beyond the range of a double ("1E400"),
// a latitude outside (-90, 90) or a longitude beyond 180 degrees.
bool WGS84ParaGaussMilitar(ParteGMS latG, ParteGMS latM, ParteGMS latS, ParteGMS lonG, ParteGMS lonM, ParteGMS lonS,
                           double& x, double& y);

enum class ResultadoTexto {
    Ok,
    TextoInvalido,      // a marker missing or out of order: x and y untouched
    ConversaoFalhou,    // all six numbers read, the conversion failed: x and y untouched
    CapacidadeExcedida, // a piece's number beyond the range of a double: nothing written
};

// Reads "N39º40'12.5''" and "W8º7'59.182''" (letters in either case, the
// leading "N"/"W" optional) into the six numbers and converts them. The
// numbers are written one by one as they are read, so after TextoInvalido
// those read before the bad piece hold their new values.
ResultadoTexto textoWGS84ParaGaussMilitar(QStringView latTexto, QStringView lonTexto, double& latG, double& latM,
                                          double& latS, double& lonG, double& lonM, double& lonS, double& x, double& y);

// ---- UTM on WGS84

// Messages shown (through platform::messages()) by the UTM conversions.
inline constexpr const char16_t* MSG_ESCOLHER_NORTE_SUL = u"Tem que escolher Norte(N) ou Sul(S)";
inline constexpr const char16_t* MSG_ESCOLHER_OESTE_ESTE = u"Tem que escolher Oeste(W) ou Este(E)";
inline constexpr const char16_t* MSG_SEM_UTM_LATITUDE = u"Não existem coordenadas UTM para esta Latitude";
inline constexpr const char16_t* MSG_INDICAR_ZONA = u"Tem que indicar o nº da Zona UTM";
inline constexpr const char16_t* MSG_INDICAR_HEMISFERIO = u"Tem que indicar o Hemisfério";

// latHemisferio "N"/"S" and lonHemisferio "W"/"E", compared exactly; another
// text gives 0 for that angle, an empty one also shows its message. `banda`
// is the band letter, or a null QChar outside -80..84 (with its message;
// easting, northing and zone are still written). Fails only on a non-finite
// input or result, or a zone outside 16 bits.
bool WGS84ParaUTM(double latG, double latM, double latS, double lonG, double lonM, double lonS,
                  QStringView latHemisferio, QStringView lonHemisferio, double& easting, double& northing,
                  std::int16_t& zona, QChar& banda);

// Back to degrees, minutes and seconds: the degrees carry the sign (longitude
// negative in the west), minutes and seconds are never negative. hemisferio
// "Sul" is the south, any other non-empty text the north; zone 0 and an
// empty hemisphere show their messages and go on. Fails on a non-finite
// input or result, and when the zone or the degrees overflow 16 bits.
bool UTMParaWGS84(std::int16_t& latG, std::int16_t& latM, double& latS, std::int16_t& lonG, std::int16_t& lonM,
                  double& lonS, double easting, double northing, std::int16_t zona, QStringView hemisferio);

} // namespace vorn::Coordenadas

#include "place/EntradaCoordenadas.h"

#include "geo/CodigoPV.h"
#include "geo/Coordenadas.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QSqlQuery>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace vorn::place {

namespace {

// Number text that reads back as itself: a value that its 15 digits round
// beyond the range of a double reads 0, so it is written as 0 at once.
QString textoNumero(double v) { return numText(numTextValue(v)); }

// The rule's text for the box's number; a text whose number lies beyond the
// range of a double stays as typed, so that a calculation reading it fails.
template <class F>
QString comNumero(QStringView texto, F regra)
{
    const std::optional<double> v = leadingNumberInRange(texto);
    return v ? regra(*v) : texto.toString();
}

QString limita(QStringView texto, double minimo, double maximo, const QString& textoMin, const QString& textoMax)
{
    return comNumero(texto, [&](double v) {
        if (v > maximo) return textoMax;
        if (v < minimo) return textoMin;
        return textoNumero(v);
    });
}

} // namespace

double numeroDoCampo(QStringView texto) { return leadingNumber(texto); }

QString regraNumero(QStringView texto) { return comNumero(texto, textoNumero); }

QString regraGraus(QStringView texto)
{
    return limita(texto, -180, 180, QStringLiteral("-180"), QStringLiteral("180"));
}

QString regraMinutos(QStringView texto) { return limita(texto, -60, 60, QStringLiteral("-60"), QStringLiteral("60")); }

QString regraSegundos(QStringView texto, bool longitude)
{
    return limita(texto, -61, 61, longitude ? QStringLiteral("-60.9999") : QStringLiteral("-60.99999"),
                  QStringLiteral("60.99999"));
}

QString regraRumo(QStringView texto) { return limita(texto, 0, 360, QStringLiteral("0"), QStringLiteral("360")); }

QString aplicaRegra(Regra regra, QStringView texto)
{
    switch (regra) {
    case Regra::Nenhuma: return texto.toString();
    case Regra::Numero: return regraNumero(texto);
    case Regra::Graus: return regraGraus(texto);
    case Regra::Minutos: return regraMinutos(texto);
    case Regra::Segundos: return regraSegundos(texto, false);
    case Regra::SegundosLongitude: return regraSegundos(texto, true);
    case Regra::Rumo: return regraRumo(texto);
    }
    return texto.toString();
}

QString regraAoEscrever(Regra regra, QStringView texto)
{
    // A point just typed after a whole number that the rule keeps as it is
    // waits for its decimals (216787.5 is not to become 2167875).
    if (texto.endsWith(u'.')) {
        const QStringView numero = texto.chopped(1);
        if (!numero.contains(u'.') && aplicaRegra(regra, numero) == numero) return texto.toString();
    }
    return aplicaRegra(regra, texto);
}

Regra regraDoCampo(QStringView controlo, Evento evento)
{
    for (const auto& r : REGRAS_CAMPOS)
        if (r.evento == evento && controlo == QLatin1String(r.controlo)) return r.regra;
    return Regra::Nenhuma;
}

std::optional<Opcao> opcaoDoClique(QStringView controlo)
{
    for (const auto& s : SELECCOES_CLIQUE)
        if (controlo == QLatin1String(s.controlo)) return s.opcao;
    return std::nullopt;
}

// ---- The six input modes ------------------------------------------------

namespace {

namespace C = vorn::Coordenadas;
using platform::messages;

// Writing a box runs the rule of its change event.
void escreveGraus(QString& caixa, double v) { caixa = regraGraus(numText(v)); }
void escreveMinutos(QString& caixa, double v) { caixa = regraMinutos(numText(v)); }
void escreveNumero(QString& caixa, double v) { caixa = regraNumero(numText(v)); }
void escreveTexto(QString& caixa, double v) { caixa = numText(v); }

// The normal pointer, then a plain OK box.
void avisa(const QString& texto)
{
    messages().hourglass(false);
    messages().show(texto, platform::MsgKind::Plain);
}

void falhaConversao() { avisa(MSG_CONVERSAO_FALHOU); }

// A box whose number lies beyond the range of a double ends the mode as an
// overflow, before any box is written.
bool excedida(std::initializer_list<const QString*> caixas)
{
    for (const QString* c : caixas)
        if (!leadingNumberInRange(*c)) {
            avisa(platform::capacidadeExcedida().texto());
            return true;
        }
    return false;
}

// A box that a mode reads as its input: a number as a whole, or nothing.
std::optional<double> entrada(const QString& caixa) { return wholeNumber(caixa); }

// UTM easting and northing (zone 29 north) of six degree values.
struct UTM {
    double easting = 0, northing = 0;
};

std::optional<UTM> utm(double latG, double latM, double latS, double lonG, double lonM, double lonS)
{
    UTM u;
    std::int16_t zona = 0;
    QChar banda;
    if (!C::WGS84ParaUTM(latG, latM, latS, lonG, lonM, lonS, u"N", u"W", u.easting, u.northing, zona, banda))
        return std::nullopt;
    return u;
}

std::optional<UTM> utmDasCaixas(const CamposCoordenadas& c)
{
    return utm(numeroDoCampo(c.latG), numeroDoCampo(c.LatM), numeroDoCampo(c.LatS), numeroDoCampo(c.LonGraus),
               numeroDoCampo(c.LonM), numeroDoCampo(c.Lons));
}

// Into Text4 and Text3.
void escreveUTM(CamposCoordenadas& c, const std::optional<UTM>& u)
{
    if (u) {
        escreveNumero(c.Text4, u->easting);
        escreveNumero(c.Text3, u->northing);
    }
}

// Into the six degree boxes, each by its rule.
void escreveGMS(CamposCoordenadas& c, double latG, double latM, double latS, double lonG, double lonM, double lonS)
{
    escreveGraus(c.latG, latG);
    escreveMinutos(c.LatM, latM);
    escreveTexto(c.LatS, latS);
    escreveGraus(c.LonGraus, lonG);
    escreveMinutos(c.LonM, lonM);
    escreveTexto(c.Lons, lonS);
}

// Gauss-Militar metres of the six degree boxes; a failed conversion is said.
bool gaussMilitarDasCaixas(const CamposCoordenadas& c, double& x, double& y)
{
    if (C::WGS84ParaGaussMilitar(c.latG, c.LatM, c.LatS, c.LonGraus, c.LonM, c.Lons, x, y)) return true;
    falhaConversao();
    return false;
}

// The point in the panel's boxes and in the Gauss-Militar entry boxes.
void escreveGaussMilitar(CamposCoordenadas& c, double x, double y)
{
    escreveNumero(c.txtX, x);
    escreveNumero(c.txtY, y);
    escreveNumero(c.Text1, y);
    escreveNumero(c.Text2, x);
}

// Gauss-Militar metres.
Calculo modoGaussMilitar(CamposCoordenadas& c)
{
    if (excedida({&c.Text2, &c.Text1})) return {};
    const auto x = entrada(c.Text2);
    const auto y = entrada(c.Text1);
    if (!x || !y || *x < 0 || *y < 0) return {};
    double g[6] = {};
    if (!C::GaussMilitarParaGMS(*x, *y, g[0], g[1], g[2], g[3], g[4], g[5])) {
        falhaConversao();
        return {};
    }
    escreveGMS(c, g[0], g[1], g[2], g[3], g[4], g[5]);
    escreveUTM(c, utm(g[0], g[1], g[2], g[3], g[4], g[5]));
    return {*x, *y};
}

// WGS84 degrees, minutes and seconds.
Calculo modoWGS84(CamposCoordenadas& c)
{
    if (excedida({&c.latG, &c.LatM, &c.LatS, &c.LonGraus, &c.LonM, &c.Lons})) return {};
    c.latG = regraGraus(c.latG);
    c.LatM = regraMinutos(c.LatM);
    c.LatS = regraNumero(c.LatS);
    c.LonGraus = regraGraus(c.LonGraus);
    c.LonM = regraMinutos(c.LonM);
    c.Lons = regraNumero(c.Lons);
    double x = 0, y = 0;
    if (!gaussMilitarDasCaixas(c, x, y)) return {};
    escreveUTM(c, utmDasCaixas(c));
    escreveGaussMilitar(c, x, y);
    return {x, y};
}

// UTM zone 29 north.
Calculo modoUTM(CamposCoordenadas& c)
{
    if (excedida({&c.Text4, &c.Text3})) return {};
    const auto easting = entrada(c.Text4);
    const auto northing = entrada(c.Text3);
    if (!easting || !northing || *easting < 0 || *northing < 0) return {};
    std::int16_t latG = 0, latM = 0, lonG = 0, lonM = 0;
    double latS = 0, lonS = 0;
    if (!C::UTMParaWGS84(latG, latM, latS, lonG, lonM, lonS, *easting, *northing, 29, u"Norte")) {
        falhaConversao();
        return {};
    }
    escreveGMS(c, latG, latM, latS, lonG, lonM, lonS);
    double x = 0, y = 0;
    if (!gaussMilitarDasCaixas(c, x, y)) return {};
    escreveNumero(c.Text2, x);
    escreveNumero(c.Text1, y);
    return {x, y};
}

bool nortesul(float r) { return r == 0.0f || r == 180.0f || r == 360.0f; }

bool inteiro32(double v)
{
    return std::isfinite(v) && v >= std::numeric_limits<std::int32_t>::min()
           && v <= std::numeric_limits<std::int32_t>::max();
}

// Two observation points with their bearings.
Calculo modoTriangulacaoAerea(CamposCoordenadas& c)
{
    if (excedida({&c.LatG1, &c.LatM1, &c.LatS1, &c.LonG1, &c.LonM1, &c.LonS1, &c.Rumo1, &c.LatG2, &c.LatM2, &c.LatS2,
                  &c.LonG2, &c.LonM2, &c.LonS2, &c.Rumo2}))
        return {};
    for (QString* g : {&c.LatG1, &c.LonG1, &c.LatG2, &c.LonG2}) *g = regraGraus(*g);
    for (QString* m : {&c.LatM1, &c.LonM1, &c.LatM2, &c.LonM2}) *m = regraMinutos(*m);
    for (QString* s : {&c.LatS1, &c.LonS1, &c.LatS2, &c.LonS2}) *s = regraNumero(*s);

    if (c.Rumo1.trimmed().isEmpty()) {
        avisa(MSG_FALTA_RUMO1);
        return {};
    }
    if (c.Rumo2.trimmed().isEmpty()) {
        avisa(MSG_FALTA_RUMO2);
        return {};
    }

    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!C::WGS84ParaGaussMilitar(c.LatG1, c.LatM1, c.LatS1, c.LonG1, c.LonM1, c.LonS1, x1, y1)
        || !C::WGS84ParaGaussMilitar(c.LatG2, c.LatM2, c.LatS2, c.LonG2, c.LonM2, c.LonS2, x2, y2) || !inteiro32(x1)
        || !inteiro32(y1) || !inteiro32(x2) || !inteiro32(y2)) {
        falhaConversao();
        return {};
    }
    const auto p1x = std::int32_t(x1), p1y = std::int32_t(y1);
    const auto p2x = std::int32_t(x2), p2y = std::int32_t(y2);

    // The crossing's y is read off the second sight line, which a north-south
    // line cannot give: such a line goes first, as the detections do.
    const CodigoPV::RumoArg r1(c.Rumo1), r2(c.Rumo2);
    const bool troca = nortesul(float(r2.valor)) && !nortesul(float(r1.valor));
    std::int32_t xi = 0, yi = 0;
    const bool ok = troca ? CodigoPV::intersectaVisadas(p2x, p2y, p1x, p1y, r2, r1, xi, yi)
                          : CodigoPV::intersectaVisadas(p1x, p1y, p2x, p2y, r1, r2, xi, yi);
    if (!ok) return {};

    escreveNumero(c.txtX, xi);
    escreveNumero(c.txtY, yi);
    escreveTexto(c.txtx1, p1x);
    escreveTexto(c.txty1, p1y);
    escreveTexto(c.txtx2, p2x);
    escreveTexto(c.txty2, p2y);
    return {double(xi), double(yi)};
}

// The centre of a QO square.
Calculo modoQO(CamposCoordenadas& c, const ServicosCoordenadas& servicos)
{
    if (!servicos.centroQO) return {};
    const auto centro = servicos.centroQO(c.txtQO_Input.trimmed());
    if (!centro) return {};
    return {centro->x(), centro->y()};
}

// Whole degrees, minutes and the seconds left of a decimal angle, into three
// boxes; the minutes count from the degrees as the box holds them.
void decompoe(double v, QString& graus, QString& minutos, QString& segundos)
{
    escreveGraus(graus, std::floor(v));
    const double g = numeroDoCampo(graus);
    const double m = (v - g) * 60;
    escreveMinutos(minutos, std::floor(m));
    escreveTexto(segundos, (m - std::floor(m)) * 60);
}

// WGS84 decimal degrees, longitude West.
Calculo modoWGS84Decimal(CamposCoordenadas& c, const ServicosCoordenadas& servicos)
{
    if (excedida({&c.Text10, &c.Text9})) return {};
    const auto v = entrada(c.Text10);
    const auto w = entrada(c.Text9);
    if (!v || !w) {
        // These boxes keep what is typed: text that is no number is said so
        // (an empty box is only not used).
        if ((!v && !c.Text10.trimmed().isEmpty()) || (!w && !c.Text9.trimmed().isEmpty())) falhaConversao();
        return {};
    }
    decompoe(*v, c.latG, c.LatM, c.LatS);
    // The box holds degrees West; a value written with a minus sign (the
    // usual way of writing West) is split by its size, so that every part
    // of the boxes says the same longitude.
    decompoe(std::fabs(*w), c.LonGraus, c.LonM, c.Lons);

    double x = 0, y = 0;
    if (!gaussMilitarDasCaixas(c, x, y)) return {};
    // The UTM and the QO code first; the boxes are written once both are known.
    const auto u = utmDasCaixas(c);
    const QString qo = servicos.quadriculaQO ? servicos.quadriculaQO(x, y) : QString();
    escreveUTM(c, u);
    escreveGaussMilitar(c, x, y);
    c.txtQO_Input = qo;
    return {x, y};
}

} // namespace

Calculo calculaCoordenadas(Opcao opcao, CamposCoordenadas& c, const ServicosCoordenadas& servicos)
{
    switch (opcao) {
    case Opcao::Option1: return modoGaussMilitar(c);
    case Opcao::Option2: return modoWGS84(c);
    case Opcao::Option3: return modoUTM(c);
    case Opcao::Option4: return modoTriangulacaoAerea(c);
    case Opcao::Option7: return modoQO(c, servicos);
    case Opcao::Option8: return modoWGS84Decimal(c, servicos);
    }
    return {};
}

std::optional<QPointF> centroQuadriculaQO(const QSqlDatabase& bd, const QString& padrao)
{
    QSqlQuery q = platform::query(
        bd, QStringLiteral("SELECT X_c, Y_c FROM QO WHERE jetlike(?, qo) ORDER BY rowid LIMIT 1"), {padrao});
    if (!q.next()) return std::nullopt;
    return QPointF(platform::campoNumero(q, QStringLiteral("X_c")), platform::campoNumero(q, QStringLiteral("Y_c")));
}

} // namespace vorn::place

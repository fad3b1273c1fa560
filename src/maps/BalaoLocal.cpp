/*
 * Builds the HTML of the map balloons: the place balloon with the panel's texts and the links
 * block, and the grid square's links block. The link writers are templates over a sink with
 * parte() and parteNumero(), so the same sequence of pieces goes into a QString through SaidaTexto
 * or straight into a DocumentoKml. The order of the parte() calls is the order of the output.
 */
#include "maps/BalaoLocal.h"

#include "maps/DocumentoKml.h"
#include "platform/NumText.h"

#include <cmath>

namespace vorn::maps {

// std::nearbyint rounds in the current rounding mode, by default to nearest with halves to even:
// with casas 0, 2.5 gives 2 and 3.5 gives 4.
double arredondaPar(double v, int casas)
{
    const double escala = std::pow(10.0, casas);
    return std::nearbyint(v * escala) / escala;
}

namespace {

// The links are written piece by piece into a text or straight into a map
// document: parte() of a text or of UTF-8 bytes, parteNumero() of a number
// in default number text.
struct SaidaTexto {
    // The caller's string: pieces are appended to it, so the caller can also append to it directly
    // between calls.
    QString& t;
    void parte(QStringView v) { t += v; }
    void parte(const char* utf8) { t += QString::fromUtf8(utf8); }
    void parteNumero(double v) { t += numText(v); }
};

// The links both forms share; x and y are escaped texts.
template <class S>
void ligaPrevisao(S& s, double lonW, double lat, const LigacoesWeb& bases)
{
    s.parte("  <br>  <a href=\"");
    s.parte(escapaXml(bases.previsao));
    s.parte("/forecast/coordinates/lon/");
    // The longitude is cut to two decimals by the mask, read back and negated to east-positive:
    // lonW 8.1234 gives "8.12" and then -8.12. The latitude keeps the mask's own text.
    s.parteNumero(-leadingNumber(formatMask(lonW, u"#0.00")));
    s.parte("/lat/");
    s.parte(formatMask(lat, u"#0.00"));
    s.parte("\"><b>Previsoes Meteorologicas</b></a>");
}

// `fecho` closes the anchor, so each caller chooses what follows the link, such as a trailing "
// <br>".
template <class S>
void ligaMapas(S& s, QStringView x, QStringView y, const char* fecho, const LigacoesWeb& bases)
{
    s.parte("  <br>  <a href=\"");
    s.parte(escapaXml(bases.mapas));
    s.parte("?x=");
    s.parte(x);
    s.parte("&y=");
    s.parte(y);
    s.parte("\"");
    s.parte(fecho);
}

// The frequency link uses x, y, and the list link uses listaX, listaY with the year and a fixed
// radius of 5000.
template <class S>
void ligaIncendios(S& s, QStringView x, QStringView y, QStringView listaX, QStringView listaY, int ano,
                   const LigacoesWeb& bases)
{
    const QString florestas = escapaXml(bases.florestas);
    s.parte("  <br>  <a href=\"");
    s.parte(florestas);
    s.parte("/vorn2010/tendencia.asp?x=");
    s.parte(x);
    s.parte("&y=");
    s.parte(y);
    s.parte("\"><b>Frequência de incêndios</b></a>");
    s.parte("  <br>  <a href=\"");
    s.parte(florestas);
    s.parte("/VORN_app/Ocorrenciaslist.asp?x=");
    s.parte(listaX);
    s.parte("&y=");
    s.parte(listaY);
    s.parte("&ano=");
    s.parteNumero(ano);
    s.parte("&raio=5000\"><b>Lista de Incêndios</b></a>");
}

// px, py place the maps and frequency links, while txtX, txtY place only the fire list.
template <class S>
void ligacoesQuadricula(S& s, double lonW, double lat, const QString& px, const QString& py, const QString& txtX,
                        const QString& txtY, int ano, const LigacoesWeb& bases)
{
    const QString x = escapaXml(px), y = escapaXml(py);
    ligaPrevisao(s, lonW, lat, bases);
    ligaMapas(s, x, y, "><b>Mapas</b></a> <br>", bases);
    ligaIncendios(s, x, y, escapaXml(txtX), escapaXml(txtY), ano, bases);
    s.parte("  <br>  <iframe src=\"");
    s.parte(escapaXml(bases.ventoEmbebido));
    s.parte("/?");
    s.parteNumero(lat);
    s.parte(",");
    // The frame takes latitude first, then east-positive longitude, then zoom 10.
    s.parteNumero(-lonW);
    s.parte(",10,message,marker,metric.wind.km/h\" width=\"500\" height=\"300\" frameborder=\"0\"></iframe>");
}

} // namespace

QString ligacoesBalao(double lonW, double lat, const QString& txtX, const QString& txtY, int ano,
                      const LigacoesWeb& bases)
{
    // Rounded to three decimals with halves to even: lat 40.12345 gives 40.123 and lonW 8.5 gives
    // -8.5.
    const QString b3 = numText(arredondaPar(lat, 3));
    const QString l3 = numText(-arredondaPar(lonW, 3));
    const QString x = escapaXml(txtX), y = escapaXml(txtY);
    QString r;
    SaidaTexto s{r};
    ligaPrevisao(s, lonW, lat, bases);
    s.parte("  <br>  <a href=\"");
    s.parte(escapaXml(bases.vento));
    // Appended to r directly after s's piece, giving base/b3/l3?b3,l3 before ",15" closes the
    // address.
    r += QLatin1Char('/') + b3 + QLatin1Char('/') + l3 + QLatin1Char('?') + b3 + QLatin1Char(',') + l3;
    s.parte(",15\"><b>Windyty</b></a>");
    ligaMapas(s, x, y, "><b>Mapas</b></a>", bases);
    // Here the fire list uses the same place texts as the frequency link.
    ligaIncendios(s, x, y, x, y, ano, bases);
    return r;
}

QString ligacoesBalaoQuadricula(double lonW, double lat, const QString& px, const QString& py, const QString& txtX,
                                const QString& txtY, int ano, const LigacoesWeb& bases)
{
    QString r;
    SaidaTexto s{r};
    ligacoesQuadricula(s, lonW, lat, px, py, txtX, txtY, ano, bases);
    return r;
}

void escreveLigacoesBalaoQuadricula(DocumentoKml& doc, double lonW, double lat, const QString& px, const QString& py,
                                    const QString& txtX, const QString& txtY, int ano, const LigacoesWeb& bases)
{
    ligacoesQuadricula(doc, lonW, lat, px, py, txtX, txtY, ano, bases);
}

QString balaoLocal(const PainelMapa& p, double lonW, double lat, int ano, const LigacoesWeb& bases)
{
    const QChar cr(u'\r');
    // The district comes before the CDATA section opens; every later line is inside it and ends
    // with a carriage return.
    QString r = QStringLiteral("    <description>Distrito: ") + escapaXml(p.txtDistrito);
    r += cr;
    r += QStringLiteral("<![CDATA[ <br>");
    r += QStringLiteral("      Concelho: ") + escapaXml(p.txtConcelho) + cr;
    // Each label is paired with the panel text it shows; the loop writes the pairs in this order.
    const std::pair<const char16_t*, const QString*> campos[] = {
        {u"      Freguesia: ", &p.txtFreguesia},
        {u"     x(GaussMilitar): ", &p.txtX},
        {u"y(GaussMilitar): ", &p.txtY},
        {u"Lat(WGS84): ", &p.txtLat},
        {u"Lon(WGS84): ", &p.txtLon},
        {u"Cod INE: ", &p.txtINE},
        {u"Cod NUT: ", &p.txtNut},
        {u"Área Protegida: ", &p.TxtAps},
        {u"Perímetro Florestal: ", &p.txtPerimetro},
        {u"Quadricula Afocelca: ", &p.TxtAfocelpa},
    };
    for (const auto& [rotulo, valor] : campos)
        r += QStringLiteral(" <br>") + QString::fromUtf16(rotulo) + escapaXml(*valor) + cr;
    r += ligacoesBalao(lonW, lat, p.txtX, p.txtY, ano, bases);
    r += QStringLiteral("  ]]></description>");
    return r;
}

} // namespace vorn::maps

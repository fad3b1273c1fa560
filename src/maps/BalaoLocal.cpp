#include "maps/BalaoLocal.h"

#include "maps/DocumentoKml.h"
#include "platform/NumText.h"

#include <cmath>

namespace vorn::maps {

double arredondaPar(double v, int casas)
{
    const double escala = std::pow(10.0, casas);
    return std::nearbyint(v * escala) / escala;
}

namespace {

QString liga(const QString& endereco, const QString& rotulo)
{
    return QStringLiteral("  <br>  <a href=\"") + endereco + QStringLiteral("\"") + rotulo;
}

// The links both forms share; x and y are escaped texts.
QString ligaPrevisao(double lonW, double lat, const LigacoesWeb& bases)
{
    return liga(escapaXml(bases.previsao) + QStringLiteral("/forecast/coordinates/lon/")
                    + numText(-leadingNumber(formatMask(lonW, u"#0.00"))) + QStringLiteral("/lat/")
                    + formatMask(lat, u"#0.00"),
                QStringLiteral("><b>Previsoes Meteorologicas</b></a>"));
}

QString ligaMapas(const QString& x, const QString& y, const QString& fecho, const LigacoesWeb& bases)
{
    return liga(escapaXml(bases.mapas) + QStringLiteral("?x=") + x + QStringLiteral("&y=") + y, fecho);
}

QString ligaIncendios(const QString& x, const QString& y, const QString& listaX, const QString& listaY, int ano,
                      const LigacoesWeb& bases)
{
    return liga(escapaXml(bases.florestas) + QStringLiteral("/vorn2010/tendencia.asp?x=") + x + QStringLiteral("&y=")
                    + y,
                QStringLiteral("><b>Frequência de incêndios</b></a>"))
           + liga(escapaXml(bases.florestas) + QStringLiteral("/VORN_app/Ocorrenciaslist.asp?x=") + listaX
                      + QStringLiteral("&y=") + listaY + QStringLiteral("&ano=") + QString::number(ano)
                      + QStringLiteral("&raio=5000"),
                  QStringLiteral("><b>Lista de Incêndios</b></a>"));
}

} // namespace

QString ligacoesBalao(double lonW, double lat, const QString& txtX, const QString& txtY, int ano,
                      const LigacoesWeb& bases)
{
    const QString b3 = numText(arredondaPar(lat, 3));
    const QString l3 = numText(-arredondaPar(lonW, 3));
    const QString x = escapaXml(txtX), y = escapaXml(txtY);
    return ligaPrevisao(lonW, lat, bases)
           + liga(escapaXml(bases.vento) + QLatin1Char('/') + b3 + QLatin1Char('/') + l3 + QLatin1Char('?') + b3
                      + QLatin1Char(',') + l3 + QStringLiteral(",15"),
                  QStringLiteral("><b>Windyty</b></a>"))
           + ligaMapas(x, y, QStringLiteral("><b>Mapas</b></a>"), bases) + ligaIncendios(x, y, x, y, ano, bases);
}

QString ligacoesBalaoQuadricula(double lonW, double lat, const QString& px, const QString& py, const QString& txtX,
                                const QString& txtY, int ano, const LigacoesWeb& bases)
{
    const QString x = escapaXml(px), y = escapaXml(py);
    return ligaPrevisao(lonW, lat, bases) + ligaMapas(x, y, QStringLiteral("><b>Mapas</b></a> <br>"), bases)
           + ligaIncendios(x, y, escapaXml(txtX), escapaXml(txtY), ano, bases)
           + QStringLiteral("  <br>  <iframe src=\"") + escapaXml(bases.ventoEmbebido) + QStringLiteral("/?")
           + numText(lat) + QLatin1Char(',') + numText(-lonW)
           + QStringLiteral(",10,message,marker,metric.wind.km/h\" width=\"500\" height=\"300\" "
                            "frameborder=\"0\"></iframe>");
}

QString balaoLocal(const PainelMapa& p, double lonW, double lat, int ano, const LigacoesWeb& bases)
{
    const QChar cr(u'\r');
    QString r = QStringLiteral("    <description>Distrito: ") + escapaXml(p.txtDistrito);
    r += cr;
    r += QStringLiteral("<![CDATA[ <br>");
    r += QStringLiteral("      Concelho: ") + escapaXml(p.txtConcelho) + cr;
    const std::pair<const char16_t*, const QString*> campos[] = {
        {u"      Freguesia: ", &p.txtFreguesia}, {u"     x(GaussMilitar): ", &p.txtX},
        {u"y(GaussMilitar): ", &p.txtY},         {u"Lat(WGS84): ", &p.txtLat},
        {u"Lon(WGS84): ", &p.txtLon},            {u"Cod INE: ", &p.txtINE},
        {u"Cod NUT: ", &p.txtNut},               {u"Área Protegida: ", &p.TxtAps},
        {u"Perímetro Florestal: ", &p.txtPerimetro}, {u"Quadricula Afocelca: ", &p.TxtAfocelpa},
    };
    for (const auto& [rotulo, valor] : campos)
        r += QStringLiteral(" <br>") + QString::fromUtf16(rotulo) + escapaXml(*valor) + cr;
    r += ligacoesBalao(lonW, lat, p.txtX, p.txtY, ano, bases);
    r += QStringLiteral("  ]]></description>");
    return r;
}

} // namespace vorn::maps

/*
 * Builds the radius map. documentoRaio refuses when no place is located or the radius is out of
 * range. It then asks situacaoMapa what the main map would show, and writes nothing when that is
 * nothing. Otherwise it writes the circle's style, the main map's markers all in that one style
 * with the place described by descricaoLocal, and the circle around the situation's point, then
 * aims the view at the whole circle. escreveMapaRaio runs it through accaoMapa with the file name
 * "temp.kml".
 */
#include "maps/MapaRaio.h"

#include "maps/DocumentoKml.h"
#include "platform/NumText.h"

#include <algorithm>
#include <cmath>

namespace vorn::maps {

QString mensagemRaioInvalido(std::int32_t raioKm)
{
    return QStringLiteral("O raio de %1 km da configuração não é válido: tem de estar entre 0 e %2 km!...")
        .arg(raioKm)
        .arg(RAIO_MAXIMO_KM);
}

QString descricaoLocal(const PainelMapa& p)
{
    // Label and panel value in output order. The first label also opens the description element,
    // and labels go out unescaped, so they must stay valid XML text.
    const std::pair<const char16_t*, const QString*> campos[] = {
        {u"    <description>Distrito: ", &p.txtDistrito},
        {u"Concelho: ", &p.txtConcelho},
        {u"Freguesia: ", &p.txtFreguesia},
        {u"x(GaussMilitar): ", &p.txtX},
        {u"y(GaussMilitar): ", &p.txtY},
        {u"Lat(WGS84): ", &p.txtLat},
        {u"Lon(WGS84): ", &p.txtLon},
        {u"Cod INE: ", &p.txtINE},
        {u"Cod NUT: ", &p.txtNut},
        {u"Área Protegida: ", &p.TxtAps},
        {u"Perímetro Florestal: ", &p.txtPerimetro},
        {u"Quadricula Afocelca: ", &p.TxtAfocelpa},
    };
    QString r;
    for (const auto& [rotulo, valor] : campos) r += QString::fromUtf16(rotulo) + escapaXml(*valor) + QChar(u'\r');
    return r + QStringLiteral("</description>");
}

void estiloCirculo(DocumentoKml& doc)
{
    for (const char16_t* l :
         {u"    <Style id=\"sn_ylw-pushpin\">", u"        <IconStyle>", u"            <color>ff0000ff</color>",
          u"        </IconStyle>", u"        <LineStyle>", u"            <color>ff0000ff</color>",
          u"            <width>4</width>", u"        </LineStyle>", u"        <PolyStyle>",
          u"            <color>ff0000ff</color>", u"        </PolyStyle>", u"    </Style>"})
        doc.linha(QString::fromUtf16(l));
}

void marcadorCirculo(DocumentoKml& doc, std::int32_t raioKm, double x0, double y0)
{
    // This is a whole-number product, and raioKm * 1000 fits 32 bits only because callers keep
    // raioKm at or below RAIO_MAXIMO_KM (INT32_MAX / 1000). Example: 40 km gives 40000 m.
    const double r = raioKm * 1000;
    doc.linha(QStringLiteral("<Placemark>"));
    doc.linha(QStringLiteral("<name>Raio%1Km</name>").arg(raioKm));
    doc.linha(QStringLiteral("<styleUrl>#sn_ylw-pushpin</styleUrl>"));
    doc.linha(QStringLiteral("<LineString>"));
    doc.linha(QStringLiteral("<coordinates>"));
    for (int k = 0; k < VERTICES_CIRCULO; ++k) {
        // Degrees to radians. k runs from 0 to 360, so the last vertex repeats the first and the
        // ring closes. At k = 90 the vertex is (x0, y0 + r), due grid north.
        const double a = k * PI / 180;
        doc.linha(doc.vertice(x0 + r * std::cos(a), y0 + r * std::sin(a)) + QLatin1Char(' '));
    }
    doc.linha(QStringLiteral("</coordinates>"));
    doc.linha(QStringLiteral("</LineString>"));
    doc.linha(QStringLiteral("</Placemark>"));
}

MapaEscrito documentoRaio(const EstadoMapa& e, CodigoPV::FontePostos& postos, std::int32_t raioKm,
                          const QString& caminho)
{
    // With no place the circle would stand at the grid's origin, in the ocean.
    if (!localLocalizado(e.painel)) return {ResultadoMapa::Recusado, CasoMapa::Nenhum, MSG_SEM_LOCAL, std::nullopt};
    // This range check is what keeps marcadorCirculo's metre product from overflowing. A radius of
    // 0 passes and puts every vertex on the place.
    if (raioKm < 0 || raioKm > RAIO_MAXIMO_KM)
        return {ResultadoMapa::Recusado, CasoMapa::Nenhum, mensagemRaioInvalido(raioKm), std::nullopt};

    const SituacaoMapa s = situacaoMapa(e, postos);
    if (s.caso == CasoMapa::Nenhum) return {};
    MapaEscrito r = escreveDocumento(caminho, [&](DocumentoKml& doc) {
        doc.cabecalhoKml(true);
        estiloCirculo(doc);
        // Every line of the map in its one style.
        escreveMarcadores(
            doc, e, s,
            [&] { doc.marcadorPonto(Layout::Indentado, e.painel.txtLocal, {descricaoLocal(e.painel)}, s.x, s.y); },
            ESTILO_CIRCULO);
        marcadorCirculo(doc, raioKm, s.x, s.y);
        doc.rodapeKml(true);
    });
    r.caso = s.caso;
    // The whole circle in sight.
    r.vista = vistaSobre(s.x, s.y, std::max(1, raioKm));
    return r;
}

MapaEscrito escreveMapaRaio(const EstadoMapa& estado, CodigoPV::FontePostos& postos, std::int32_t raioKm)
{
    // The year that accaoMapa passes is not needed here.
    return accaoMapa(QStringLiteral("temp.kml"),
                     [&](const QString& caminho, int) { return documentoRaio(estado, postos, raioKm, caminho); });
}

} // namespace vorn::maps

#pragma once
// The balloon of the place placemark: the location panel repeated, with
// web links about the place.
#include <QString>

namespace vorn::maps {

// The location panel as the maps read it (the texts the boxes show).
struct PainelMapa {
    QString txtDistrito, txtConcelho, txtFreguesia, txtLocal;
    QString txtX, txtY, txtLat, txtLon, txtINE, txtNut;
    QString TxtAps, txtPerimetro, TxtAfocelpa;
};

// Base addresses of the linked web services (installation settings).
struct LigacoesWeb {
    QString previsao;      // weather forecast: scheme and host
    QString vento;         // wind map: scheme and host
    QString mapas;         // the maps page: whole address up to the query
    QString florestas;     // forest authority fire pages: scheme and host
    QString ventoEmbebido; // wind map in a frame of the grid balloons: scheme and host
    QString icones;        // the viewer's icon server (label styles): scheme and host

    // Defaults of an installation that sets none: only the wind map and the
    // icons have public services whose paths are these; the others are left to set.
    static LigacoesWeb omissao()
    {
        return {QString(), QStringLiteral("https://www.windy.com"),   QString(),
                QString(), QStringLiteral("https://embed.windy.com"), QStringLiteral("http://maps.google.com")};
    }
};

// The five links of the balloon; lonW positive west, lat in decimal degrees.
QString ligacoesBalao(double lonW, double lat, const QString& txtX, const QString& txtY, int ano,
                      const LigacoesWeb& bases);

// The link block of a grid square's balloon: weather forecast at the point
// (lonW positive west, lat), maps page and fire frequency at the texts px, py,
// the fire list at the located place txtX, txtY, and the wind map of the
// point in a frame. Texts are escaped.
QString ligacoesBalaoQuadricula(double lonW, double lat, const QString& px, const QString& py, const QString& txtX,
                                const QString& txtY, int ano, const LigacoesWeb& bases);

// The same link block written straight into a line of `doc`.
class DocumentoKml;
void escreveLigacoesBalaoQuadricula(DocumentoKml& doc, double lonW, double lat, const QString& px, const QString& py,
                                    const QString& txtX, const QString& txtY, int ano, const LigacoesWeb& bases);

// The whole description line of the place placemark. Panel values are escaped.
QString balaoLocal(const PainelMapa& painel, double lonW, double lat, int ano, const LigacoesWeb& bases);

// Rounds to `casas` decimals, an exact half going to the even digit.
double arredondaPar(double v, int casas);

} // namespace vorn::maps

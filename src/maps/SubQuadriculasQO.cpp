#include "maps/SubQuadriculasQO.h"

#include "maps/DocumentoKml.h"
#include "platform/Database.h"
#include "platform/NumText.h"

#include <cmath>

namespace vorn::maps {

MapaEscrito documentoSubQuadriculas(const EstadoQO& e, FonteQO& fonte, int colunas, int linhas, const QString& caminho,
                                    int ano, const LigacoesWeb& bases)
{
    QString recusa;
    const std::optional<QuadriculaQO> actual = quadriculaActual(e, fonte, recusa);
    if (!actual) return {ResultadoMapa::Recusado, CasoMapa::Nenhum, recusa, std::nullopt};
    // Geometry from the centre, names from the west and south edges.
    const double Xc = metrosInteiros(*actual, QStringLiteral("X_c"));
    const double Yc = metrosInteiros(*actual, QStringLiteral("Y_c"));
    const double XMIN = metrosInteiros(*actual, QStringLiteral("XMIN"));
    const double YMIN = metrosInteiros(*actual, QStringLiteral("YMIN"));

    // Centres of the 1 km squares of the block, as link texts: the current
    // square's as stored, its neighbours' 1 km further on.
    const QString xcTexto = platform::textoValor(actual->linha.value(QStringLiteral("X_c")));
    const QString ycTexto = platform::textoValor(actual->linha.value(QStringLiteral("Y_c")));
    auto centro = [](const QString& texto, double valor, int k) {
        return k == 0 ? texto : numText(valor + 1000.0 * k);
    };

    const QString titulo = QStringLiteral("<description>Sub Quadricula Operacional ");
    const QString limpinho = QStringLiteral("limpinho");
    MapaEscrito r = escreveDocumento(caminho, [&](DocumentoKml& doc) {
        doc.cabecalhoKml(true);
        estilosQuadricula(doc, bases);
        for (int c = 0; c < colunas; ++c) {
            const double W = Xc - 500 + 100.0 * c, E = W + 100;
            const QString px = centro(xcTexto, actual->X_c, c / 10);
            const QString nomeX = numText(XMIN / 100 + c) + QLatin1Char('.');
            for (int r = 0; r < linhas; ++r) {
                const double S = Yc - 500 + 100.0 * r, N = S + 100;
                const QString nome = nomeX + numText(YMIN / 100 + r);
                marcadorQuadricula(doc,
                                   {nome, titulo, escapaXml(nome) + QStringLiteral(" <br> "), E, S, px,
                                    centro(ycTexto, actual->Y_c, r / 10), W, E, S, N},
                                   e, ano, bases);
                etiquetaQuadricula(doc, nome, limpinho, E - 80, S + 80);
            }
        }
        doc.rodapeKml(true);
    });
    // Halfway between the square's middle and the located place: the place
    // at most 250 m from the middle of the view, in sight in a window as
    // narrow as 350 pixels (a view over the square's middle can leave it
    // out), and most of its square with it. Over the square without a place.
    bool xOk = false, yOk = false;
    const double x = e.txtX.trimmed().toDouble(&xOk), y = e.txtY.trimmed().toDouble(&yOk);
    const bool local = xOk && yOk && std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0;
    r.vista = local ? vistaSobre((x + Xc) / 2, (y + Yc) / 2, KM_VISTA_SUBQO) : vistaSobre(Xc, Yc, KM_VISTA_SUBQO);
    return r;
}

MapaEscrito mostraSubQuadriculasKml(const EstadoQO& estado, FonteQO& fonte, int colunas, int linhas,
                                    const LigacoesWeb& bases)
{
    return accaoMapa(QStringLiteral("tempsubQO.kml"), [&](const QString& caminho, int ano) {
        return documentoSubQuadriculas(estado, fonte, colunas, linhas, caminho, ano, bases);
    });
}

} // namespace vorn::maps

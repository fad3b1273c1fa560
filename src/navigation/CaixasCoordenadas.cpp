/*
 * Converts each set of coordinate boxes to the other through Coordenadas, reading every box by its
 * leading number and writing the results as number text.
 */
#include "navigation/CaixasCoordenadas.h"

#include "geo/Coordenadas.h"
#include "platform/NumText.h"

namespace vorn::navegacao {

CaixasGM passoW(const CaixasWGS84& w)
{
    double x = 0, y = 0;
    const bool ok =
        Coordenadas::WGS84ParaGaussMilitar(leadingNumber(w.latd), leadingNumber(w.latm), leadingNumber(w.lats),
                                           leadingNumber(w.lond), leadingNumber(w.lonm), leadingNumber(w.lons), x, y);
    // A failed conversion fills both boxes with "0" and marks them unconverted, rather than
    // leaving partial values.
    if (!ok) return {QStringLiteral("0"), QStringLiteral("0"), false};
    return {numText(x), numText(y), true};
}

std::optional<CaixasWGS84> passoG(const QString& xx, const QString& yy)
{
    double latG = 0, latM = 0, latS = 0, lonG = 0, lonM = 0, lonS = 0;
    // No result at all when the conversion fails, so the caller keeps the boxes it had.
    if (!Coordenadas::GaussMilitarParaGMS(leadingNumber(xx), leadingNumber(yy), latG, latM, latS, lonG, lonM, lonS))
        return std::nullopt;
    return CaixasWGS84{numText(latG), numText(latM), numText(latS), numText(lonG), numText(lonM), numText(lonS)};
}

} // namespace vorn::navegacao

/*
 * Builds the SQL fragments that the resource lists share and reads their results back. The kind
 * test from condicaoTipos feeds the airstrip filter. One position condition guards both the
 * squared-distance expression and the coordinate expression, so a row's coordinates and its
 * distance are Null together. The distance text holds four placeholders, bound in order from
 * valoresOrigem, and its square, once read back, goes through distanciaMetros and formaDistancia.
 */
#include "resources/ListaRecursos.h"

#include "platform/Database.h"

#include <algorithm>
#include <cmath>

namespace vorn::recursos {

namespace {

// Beyond this a coordinate is damaged, not a place (the mainland's lie
// within a million metres).
constexpr const char* COORDENADA_MAXIMA = "1e12";

} // namespace

QString condicaoTipos(const QString& coluna, const QString& a, const QString& b, bool comA, bool comB)
{
    if (comA && comB) return QString();
    if (comA) return QStringLiteral("%1 = '%2' COLLATE NOCASE").arg(coluna, a);
    if (comB) return QStringLiteral("%1 = '%2' COLLATE NOCASE").arg(coluna, b);
    return QStringLiteral("%1 <> '%2' COLLATE NOCASE AND %1 <> '%3' COLLATE NOCASE").arg(coluna, a, b);
}

QString filtroPistas(bool pistas, bool helipistas, bool soCma)
{
    QStringList partes;
    if (soCma) partes << QStringLiteral("cma <> 0");
    const QString tipo = condicaoTipos(QStringLiteral("\"tipo de pista\""), QStringLiteral("pista"),
                                       QStringLiteral("helipista"), pistas, helipistas);
    if (!tipo.isEmpty()) partes << tipo;
    // With only pistas and soCma set this gives: WHERE cma <> 0 AND "tipo de pista" = 'pista'
    // COLLATE NOCASE.
    return partes.isEmpty() ? QString() : QStringLiteral("WHERE ") + partes.join(QStringLiteral(" AND "));
}

namespace {

// The condition of a usable position. Text and blobs sort above every
// number, Null and infinities fall outside: only finite numbers in range pass.
QString condicaoPosicao(const QString& colunaX, const QString& colunaY)
{
    const QString x = platform::quoteIdentifier(colunaX), y = platform::quoteIdentifier(colunaY);
    const QString max = QString::fromLatin1(COORDENADA_MAXIMA);
    // Both bounds are inclusive, and -%3 becomes the numeric literal -1e12.
    return QStringLiteral("%1 BETWEEN -%3 AND %3 AND %2 BETWEEN -%3 AND %3").arg(x, y, max);
}

} // namespace

QString expressaoDistancia(const QString& colunaX, const QString& colunaY)
{
    const QString x = platform::quoteIdentifier(colunaX), y = platform::quoteIdentifier(colunaY);
    // The placeholders come in the order x, x, y, y, as valoresOrigem binds them; with no ELSE
    // branch the CASE gives Null.
    return QStringLiteral("(CASE WHEN %3 THEN (%1 - ?) * (%1 - ?) + (%2 - ?) * (%2 - ?) END)")
        .arg(x, y, condicaoPosicao(colunaX, colunaY));
}

QString expressaoCoordenada(const QString& coluna, const QString& colunaX, const QString& colunaY)
{
    return QStringLiteral("(CASE WHEN %1 THEN %2 * 1.0 END)")
        .arg(condicaoPosicao(colunaX, colunaY), platform::quoteIdentifier(coluna));
}

void olhaFicheiro(const QSqlDatabase& bd) { platform::confereLigacao(bd); }

QVariantList valoresOrigem(double x, double y) { return {x, x, y, y}; }

std::optional<double> distanciaMetros(const QVariant& quadrado)
{
    if (quadrado.isNull()) return std::nullopt;
    return std::sqrt(quadrado.toDouble());
}

double formaDistancia(double metros, FormaDistancia forma)
{
    switch (forma) {
    // 2500.7 m gives 2500 here, 2 under KmInteiros and 2.5007 under KmExactos.
    case FormaDistancia::MetrosInteiros: return std::trunc(metros);
    case FormaDistancia::KmInteiros: return std::trunc(metros / 1000);
    case FormaDistancia::KmExactos: break;
    }
    return metros / 1000;
}

} // namespace vorn::recursos

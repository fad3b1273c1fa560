/*
 * Turns the point chosen in the navigation window into a NovoPonto, or into a refusal text. The
 * kinds with a given position take x and y from the request. The kinds backed by a table read one
 * row through le, choosing it by rowid when one is given. Every point must then convert to
 * degrees-minutes-seconds texts, and two kinds are renamed after the nearest toponym. Each refusal
 * names the kind through oQue and ends with NAO_ACRESCENTADO.
 */
#include "navigation/PontoSeleccionado.h"

#include "geo/Coordenadas.h"
#include "geo/Locator.h"
#include "platform/Database.h"
#include "platform/Lista.h"
#include "platform/NumText.h"

#include <QSqlQuery>

#include <cmath>

namespace vorn::navegacao {

namespace {

const QString NAO_ACRESCENTADO = QStringLiteral(": não foi acrescentado à rota!...");

// A row read by le. existe tells a missing row apart from one whose x or y is not a number.
struct Linha {
    bool existe = false;
    std::optional<double> x, y;
    QString nome, tipo;
};

// The row of the key (`sql` with "%1" where a condition on the rowid may
// go): the row `linha` when given, else the first; its position in the
// columns `x`, `y`.
Linha le(const QSqlDatabase& bd, const QString& sql, const QVariant& chave, const QVariant& linha)
{
    const bool porLinha = linha.isValid() && !linha.isNull();
    // The key binds first and the rowid second, matching the ? that comes before %1 in each query.
    QSqlQuery q = platform::query(bd, sql.arg(porLinha ? QStringLiteral("AND rowid = ?") : QString()),
                                  porLinha ? QVariantList{chave, linha} : QVariantList{chave});
    Linha l;
    if (!q.next()) return l;
    l.existe = true;
    // A coordinate that numeroFinito gives none for stays empty, and the caller refuses it
    // separately from a missing row.
    l.x = platform::numeroFinito(q.value(0));
    l.y = platform::numeroFinito(q.value(1));
    l.nome = q.value(2).toString();
    l.tipo = q.value(3).toString();
    return l;
}

PontoObtido recusa(const QString& texto) { return {std::nullopt, texto}; }

QString oQue(TipoPonto t)
{
    switch (t) {
    case TipoPonto::Ocorrencia: return QStringLiteral("A ocorrência escolhida");
    case TipoPonto::Coordenadas: return QStringLiteral("O ponto escrito");
    case TipoPonto::Toponimia: return QStringLiteral("O local escolhido");
    case TipoPonto::PontoAgua: return QStringLiteral("O ponto de água escolhido");
    case TipoPonto::Pista: return QStringLiteral("A pista escolhida");
    case TipoPonto::PontoScooping: return QStringLiteral("O ponto de scooping escolhido");
    // Falls out of the switch to the default phrase, which any value outside the listed kinds also
    // gets.
    case TipoPonto::LocalSeleccionado: break;
    }
    return QStringLiteral("O local seleccionado");
}

} // namespace

std::optional<std::pair<QString, QString>> textosGMS(double x, double y)
{
    double latG = 0, latM = 0, latS = 0, lonG = 0, lonM = 0, lonS = 0;
    if (!Coordenadas::GaussMilitarParaGMS(x, y, latG, latM, latS, lonG, lonM, lonS)) return std::nullopt;
    return std::pair{gmsText(latG, latM, latS), gmsText(lonG, lonM, lonS)};
}

PontoObtido obtemPontoSeleccionado(const QSqlDatabase& toponimia, const PedidoPonto& p)
{
    const platform::AccaoOperador accao;
    NovoPonto n;
    n.nome = p.nome;
    std::optional<double> x = p.x, y = p.y;
    Linha l;
    switch (p.tipo) {
    case TipoPonto::Ocorrencia:
    case TipoPonto::Coordenadas:
        n.tipo = p.tipo == TipoPonto::Ocorrencia ? QStringLiteral("Ocor.") : QStringLiteral("Coordenadas");
        if (!x || !y) return recusa(oQue(p.tipo) + QStringLiteral(" não tem coordenadas x, y") + NAO_ACRESCENTADO);
        break;
    case TipoPonto::LocalSeleccionado:
        n.tipo = QStringLiteral("P.Seleccionado");
        // Only x is checked here: no x, or an x of 0 or below, counts as no place handed over.
        if (!x || *x <= 0) return recusa(MSG_SEM_LOCAL_PASSADO);
        break;
    case TipoPonto::Toponimia:
        n.tipo = QStringLiteral("Toponímia");
        l = le(toponimia, QStringLiteral("SELECT xx, yy FROM continente WHERE id = ? %1 ORDER BY rowid LIMIT 1"),
               p.chave, p.linha);
        break;
    case TipoPonto::PontoAgua:
        n.tipo = QStringLiteral("Ponto de Água");
        l = le(toponimia, QStringLiteral("SELECT x, y FROM pagua WHERE id = ? %1 ORDER BY rowid LIMIT 1"),
               platform::numeroFinito(p.chave).value_or(0), p.linha);
        break;
    case TipoPonto::Pista:
        n.tipo = QStringLiteral("Pista");
        l = le(toponimia,
               QStringLiteral("SELECT x, y, nome, \"tipo de pista\" FROM pistas_geral WHERE \"codigo pista\" = ? %1 "
                              "ORDER BY rowid LIMIT 1"),
               p.chave.toString(), p.linha);
        // The name is built even when the row is missing; that case is refused below, before the
        // name is used.
        n.nome = l.nome + QStringLiteral(" \\ ") + l.tipo;
        break;
    case TipoPonto::PontoScooping:
        n.tipo = QStringLiteral("Ponto de Scooping");
        l = le(toponimia, QStringLiteral("SELECT x, y, nome FROM pscoop WHERE ID = ? %1 ORDER BY rowid LIMIT 1"),
               p.chave.toString(), p.linha);
        n.nome = l.nome + QStringLiteral(" \\ PSooping");
        break;
    }
    // Only the table kinds replace the given position with the row's.
    if (p.tipo != TipoPonto::Ocorrencia && p.tipo != TipoPonto::Coordenadas && p.tipo != TipoPonto::LocalSeleccionado) {
        if (!l.existe)
            return recusa(oQue(p.tipo) + QStringLiteral(" já não existe na base de dados") + NAO_ACRESCENTADO);
        if (!l.x || !l.y) return recusa(oQue(p.tipo) + QStringLiteral(" não tem coordenadas x, y") + NAO_ACRESCENTADO);
        x = l.x;
        y = l.y;
    }
    n.x = x.value_or(0);
    n.y = y.value_or(0);
    const auto textos = textosGMS(n.x, n.y);
    // A position that GaussMilitarParaGMS cannot convert is refused, and the message quotes x and
    // y.
    if (!textos)
        return recusa(
            QStringLiteral("%1 (x = %2, y = %3) não tem posição em WGS84").arg(oQue(p.tipo), numText(n.x), numText(n.y))
            + NAO_ACRESCENTADO);
    n.lat = textos->first;
    n.lon = textos->second;
    // These two kinds drop any given name in favour of the nearest toponym's.
    if (p.tipo == TipoPonto::Coordenadas || p.tipo == TipoPonto::PontoAgua)
        n.nome = Locator::localMaisProximo(toponimia, n.x, n.y);
    return {n, QString()};
}

} // namespace vorn::navegacao

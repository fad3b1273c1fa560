#include "navigation/Rota.h"

#include "platform/Database.h"
#include "resources/ListaRecursos.h"

#include <QSqlQuery>

#include <cmath>

namespace vorn::navegacao {

namespace {

const QString COLUNAS = QStringLiteral("SELECT ordem, Nome, Tipo, Lat, Lon, x, y FROM rotas");

std::optional<double> coordenada(const QVariant& v)
{
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

PontoRota lePonto(const QSqlQuery& q)
{
    PontoRota p;
    p.ordem = platform::campoInteiro(q, QStringLiteral("ordem"));
    p.nome = q.value(1).toString();
    p.tipo = q.value(2).toString();
    p.lat = q.value(3).toString();
    p.lon = q.value(4).toString();
    p.x = coordenada(q.value(5));
    p.y = coordenada(q.value(6));
    return p;
}

} // namespace

std::vector<PontoRota> Rota::pontos() const
{
    QSqlQuery q = platform::query(bd_, COLUNAS + QStringLiteral(" ORDER BY ordem, rowid"));
    std::vector<PontoRota> v;
    while (q.next()) v.push_back(lePonto(q));
    return v;
}

std::optional<PontoRota> Rota::ponto(int ordem) const
{
    QSqlQuery q = platform::query(bd_, COLUNAS + QStringLiteral(" WHERE ordem = ? ORDER BY rowid"), {ordem});
    if (!q.next()) return std::nullopt;
    return lePonto(q);
}

int Rota::acrescenta(const NovoPonto& p)
{
    platform::Transaction tx(bd_);
    QSqlQuery q = platform::query(bd_, QStringLiteral("SELECT max(ordem) FROM rotas"));
    const qlonglong ultimo = q.next() ? q.value(0).toLongLong() : 0;
    if (ultimo >= ORDEM_MAXIMA)
        throw platform::DbError(platform::dberro::CapacidadeExcedida,
                                QStringLiteral("Capacidade excedida: a rota já tem o ponto número %1, o maior "
                                               "possível; o ponto \"%2\" não foi acrescentado.")
                                    .arg(ultimo)
                                    .arg(p.nome));
    const int ordem = int(std::max<qlonglong>(ultimo, 0)) + 1;
    platform::exec(bd_, QStringLiteral("INSERT INTO rotas (ordem, Nome, Tipo, Lat, Lon, x, y) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {ordem, p.nome, p.tipo, p.lat, p.lon, p.x, p.y});
    tx.commit();
    return ordem;
}

void avisaSemPosicao(const std::vector<PontoRota>& pontos)
{
    recursos::AvisoNull aviso(QStringLiteral("pontos da rota sem coordenadas x, y, sem pernas nem lugar no mapa"));
    for (const PontoRota& p : pontos)
        if (!p.temPosicao()) aviso.junta(p.nome.isEmpty() ? QStringLiteral("ponto %1").arg(p.ordem) : p.nome);
    aviso.mostra();
}

} // namespace vorn::navegacao

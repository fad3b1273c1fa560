#include "navigation/Rota.h"

#include "platform/Database.h"
#include "resources/ListaRecursos.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace vorn::navegacao {

namespace {

const QString COLUNAS = QStringLiteral("SELECT ordem, Nome, Tipo, Lat, Lon, x, y FROM rotas");

PontoRota lePonto(const QSqlQuery& q)
{
    PontoRota p;
    p.ordem = platform::campoInteiro(q, QStringLiteral("ordem"));
    p.nome = q.value(1).toString();
    p.tipo = q.value(2).toString();
    p.lat = q.value(3).toString();
    p.lon = q.value(4).toString();
    p.x = recursos::numeroFinito(q.value(5));
    p.y = recursos::numeroFinito(q.value(6));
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

Rota::Edicao Rota::edita(int ordem, const std::function<Edicao(std::vector<qint64>&, std::size_t)>& muda)
{
    platform::Transaction tx(bd_);
    std::vector<qint64> linhas;
    std::vector<qint64> ordens;
    {
        QSqlQuery q = platform::query(bd_, QStringLiteral("SELECT rowid, ordem FROM rotas ORDER BY ordem, rowid"));
        while (q.next()) {
            linhas.push_back(q.value(0).toLongLong());
            ordens.push_back(q.value(1).isNull() ? -1 : q.value(1).toLongLong());
        }
    }
    const auto it = std::find(ordens.begin(), ordens.end(), qint64(ordem));
    if (it == ordens.end()) return Edicao::SemPonto;
    std::unordered_map<qint64, qint64> antes;
    for (std::size_t k = 0; k < linhas.size(); ++k) antes.emplace(linhas[k], ordens[k]);
    const Edicao r = muda(linhas, std::size_t(it - ordens.begin()));
    if (r != Edicao::Feita) return r;
    // Only the rows whose number changes are written.
    for (std::size_t k = 0; k < linhas.size(); ++k)
        if (antes.at(linhas[k]) != qint64(k) + 1)
            platform::exec(bd_, QStringLiteral("UPDATE rotas SET ordem = ? WHERE rowid = ?"), {qint64(k) + 1, linhas[k]});
    tx.commit();
    return Edicao::Feita;
}

Rota::Edicao Rota::elimina(int ordem)
{
    return edita(ordem, [this](std::vector<qint64>& linhas, std::size_t i) {
        platform::exec(bd_, QStringLiteral("DELETE FROM rotas WHERE rowid = ?"), {linhas[i]});
        linhas.erase(linhas.begin() + std::ptrdiff_t(i));
        return Edicao::Feita;
    });
}

void Rota::limpa()
{
    platform::Transaction tx(bd_);
    platform::exec(bd_, QStringLiteral("DELETE FROM rotas"));
    tx.commit();
}

Rota::Edicao Rota::sobe(int ordem)
{
    return edita(ordem, [](std::vector<qint64>& linhas, std::size_t i) {
        if (i == 0) return Edicao::NoInicio;
        std::swap(linhas[i - 1], linhas[i]);
        return Edicao::Feita;
    });
}

Rota::Edicao Rota::desce(int ordem)
{
    return edita(ordem, [](std::vector<qint64>& linhas, std::size_t i) {
        if (i + 1 >= linhas.size()) return Edicao::NoFim;
        std::swap(linhas[i], linhas[i + 1]);
        return Edicao::Feita;
    });
}

void avisaSemPosicao(const std::vector<PontoRota>& pontos)
{
    recursos::AvisoNull aviso(QStringLiteral("pontos da rota sem coordenadas x, y, sem pernas nem lugar no mapa"));
    for (const PontoRota& p : pontos)
        if (!p.temPosicao()) aviso.junta(p.nome.isEmpty() ? QStringLiteral("ponto %1").arg(p.ordem) : p.nome);
    aviso.mostra();
}

} // namespace vorn::navegacao

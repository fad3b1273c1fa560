/*
 * Keeps the route's waypoints in table rotas, each row carrying an order number in column ordem.
 * Reads validate that number with ordemValida, sort by it stably and set aside the rows whose
 * number is not a 32-bit integer. Every change runs in a transaction that reads the rows in route
 * order, lets one step rearrange their rowids, then renumbers them 1..n with numera. A point is
 * named by IdPonto, its rowid and number, and each edit first checks it against the stored row, so
 * a list shown before another change cannot move or delete the wrong point.
 */
#include "navigation/Rota.h"

#include "geo/Coordenadas.h"
#include "platform/Database.h"
#include "platform/Lista.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QSqlQuery>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace vorn::navegacao {

namespace {

const QString COLUNAS = QStringLiteral("SELECT rowid, ordem, Nome, Tipo, Lat, Lon, x, y FROM rotas");

// The stored order number as the operator reads it in a notice.
QString textoOrdem(const QVariant& v)
{
    // Text is cut to 40 characters and quoted; anything that does not read as a finite number is
    // "não finita".
    if (v.isNull()) return QStringLiteral("vazia");
    if (v.typeId() == QMetaType::QByteArray) return QStringLiteral("binária");
    if (v.typeId() == QMetaType::QString) return QLatin1Char('"') + v.toString().left(40) + QLatin1Char('"');
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return QStringLiteral("não finita");
    return numText(d);
}

void lePosicao(PontoRota& p, const QVariant& x, const QVariant& y)
{
    // The Null flags tell an empty column apart from one holding text that is no number, and
    // avisaDanos reports the two cases separately.
    p.xNulo = x.isNull();
    p.yNulo = y.isNull();
    p.x = platform::numeroFinito(x);
    p.y = platform::numeroFinito(y);
    double lonW = 0, lat = 0;
    // The converted longitude and latitude are dropped; only whether the conversion succeeds is
    // kept.
    p.emWgs84 = p.temPosicao() && Coordenadas::GaussMilitarParaWGS84(*p.x, *p.y, lonW, lat);
}

// A row of COLUNAS, its columns given by `valor`.
template <class Valor>
PontoRota lePonto(const Valor& valor, int ordem)
{
    // valor reads column c either from a QSqlQuery or from an sqlite3 statement, as le and ponto
    // pass it. The order number arrives already validated.
    PontoRota p;
    p.linha = valor(0).toLongLong();
    p.ordem = ordem;
    p.nome = platform::textoCelula(valor(2));
    p.tipo = platform::textoCelula(valor(3));
    p.lat = platform::textoCelula(valor(4));
    p.lon = platform::textoCelula(valor(5));
    lePosicao(p, valor(6), valor(7));
    return p;
}

// A row by its place in the route: its rowid and its order number (none
// when damaged).
struct LinhaRota {
    qint64 linha = 0;
    std::optional<int> ordem;
};

// Every row in route order: by number, then in stored order; the damaged
// ones last, in stored order.
std::vector<LinhaRota> linhasDaRota(const QSqlDatabase& bd)
{
    std::vector<LinhaRota> boas, danificadas;
    QSqlQuery q = platform::query(bd, QStringLiteral("SELECT rowid, ordem FROM rotas ORDER BY rowid"));
    while (q.next()) {
        LinhaRota l{q.value(0).toLongLong(), ordemValida(q.value(1))};
        (l.ordem ? boas : danificadas).push_back(l);
    }
    // The stable sort keeps rowid order among equal numbers. For example, rowids 1, 2, 3, 4
    // holding 2, 1, 2 and text come out as 2, 1, 3, 4.
    std::stable_sort(boas.begin(), boas.end(),
                     [](const LinhaRota& a, const LinhaRota& b) { return *a.ordem < *b.ordem; });
    boas.insert(boas.end(), danificadas.begin(), danificadas.end());
    return boas;
}

// Numbers the rows 1..n in the order given, writing only those whose number
// changes.
void numera(const QSqlDatabase& bd, const std::vector<qint64>& linhas, const std::vector<LinhaRota>& antes)
{
    // Every rowid in linhas must be in antes, or at throws. Removing rows is fine; adding rows is
    // not.
    std::unordered_map<qint64, std::optional<int>> ordem;
    for (const LinhaRota& l : antes) ordem.emplace(l.linha, l.ordem);
    for (std::size_t k = 0; k < linhas.size(); ++k) {
        const std::optional<int>& tinha = ordem.at(linhas[k]);
        // Both sides are widened to qint64 so the size_t index is never compared with an int. For
        // stored numbers 1, 3, 3, only the second row is rewritten, to 2.
        if (!tinha || qint64(*tinha) != qint64(k) + 1)
            platform::exec(bd, QStringLiteral("UPDATE rotas SET ordem = ? WHERE rowid = ?"),
                           {qint64(k) + 1, linhas[k]});
    }
}

std::vector<qint64> soLinhas(const std::vector<LinhaRota>& v)
{
    std::vector<qint64> linhas;
    linhas.reserve(v.size());
    for (const LinhaRota& l : v) linhas.push_back(l.linha);
    return linhas;
}

} // namespace

std::optional<int> ordemValida(const QVariant& v)
{
    if (v.isNull()) return std::nullopt;
    // Integers outside the int range, fractional or non-finite doubles, and every other type, text
    // included, give none. So 3.0 is 3, while 3.5 and "3" are none.
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: {
        const qlonglong n = v.toLongLong();
        if (n < INT_MIN || n > INT_MAX) return std::nullopt;
        return int(n);
    }
    case QMetaType::ULongLong:
    case QMetaType::UInt: {
        const qulonglong n = v.toULongLong();
        if (n > qulonglong(INT_MAX)) return std::nullopt;
        return int(n);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || d < INT_MIN || d > INT_MAX) return std::nullopt;
        return int(d);
    }
    default: return std::nullopt;
    }
}

LeituraRota Rota::le() const
{
    LeituraRota r;
    // Rows are read in rowid order and sorted afterwards, so the damaged rows keep rowid order.
    QSqlQuery q = platform::query(bd_, COLUNAS + QStringLiteral(" ORDER BY rowid"));
    while (q.next()) {
        const QVariant ordem = q.value(1);
        if (const std::optional<int> n = ordemValida(ordem))
            r.pontos.push_back(lePonto([&](int c) { return q.value(c); }, *n));
        else
            r.danificados.push_back({q.value(0).toLongLong(), platform::textoCelula(q.value(2)), textoOrdem(ordem)});
    }
    // Repeated numbers keep their stored order.
    std::stable_sort(r.pontos.begin(), r.pontos.end(),
                     [](const PontoRota& a, const PontoRota& b) { return a.ordem < b.ordem; });
    return r;
}

std::optional<PontoRota> Rota::ponto(const IdPonto& id, std::pair<QVariant, QVariant>* xy) const
{
    std::optional<PontoRota> r;
    // Only the first row counts. It is taken when its stored number still equals id.ordem and the
    // point it makes has the same IdPonto; xy then gets the raw x and y values.
    platform::percorre(bd_, COLUNAS + QStringLiteral(" WHERE rowid = ?"), {id.linha}, [&](sqlite3_stmt* st) {
        const auto valor = [st](int c) { return platform::valorDaColuna(st, c); };
        if (r || ordemValida(valor(1)) != id.ordem) return;
        PontoRota p = lePonto(valor, id.ordem);
        if (p.id() != id) return;
        if (xy) *xy = {valor(6), valor(7)};
        r = std::move(p);
    });
    return r;
}

int Rota::acrescenta(const NovoPonto& p)
{
    platform::Transaction tx(bd_);
    const std::vector<LinhaRota> linhas = linhasDaRota(bd_);
    const qint64 n = qint64(linhas.size());
    // The limit counts every row, damaged ones included.
    if (n >= ORDEM_MAXIMA)
        throw platform::DbError(platform::dberro::CapacidadeExcedida,
                                QStringLiteral("Capacidade excedida: a rota já tem %1 pontos e não pode ter mais de "
                                               "%2; o ponto \"%3\" não foi acrescentado.")
                                    .arg(n)
                                    .arg(ORDEM_MAXIMA)
                                    .arg(p.nome));
    // Renumbering first gives the damaged rows numbers after the good ones, so the new point takes
    // n + 1. For example, numbers 1, 5 and a damaged row become 1, 2, 3, and the new point gets 4.
    numera(bd_, soLinhas(linhas), linhas);
    const int ordem = int(n) + 1;
    platform::exec(bd_,
                   QStringLiteral("INSERT INTO rotas (ordem, Nome, Tipo, Lat, Lon, x, y) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {ordem, p.nome, p.tipo, p.lat, p.lon, p.x, p.y});
    tx.commit();
    return ordem;
}

Rota::Edicao Rota::edita(const IdPonto& id,
                         const std::function<Edicao(std::vector<qint64>&, std::size_t, std::size_t)>& muda)
{
    platform::Transaction tx(bd_);
    // ponto() checks that the row still holds the point as identified; then its index in route
    // order is found.
    if (!ponto(id)) return Edicao::SemPonto;
    const std::vector<LinhaRota> antes = linhasDaRota(bd_);
    const auto it = std::find_if(antes.begin(), antes.end(),
                                 [&](const LinhaRota& l) { return l.linha == id.linha && l.ordem == id.ordem; });
    if (it == antes.end()) return Edicao::SemPonto;
    const std::size_t i = std::size_t(it - antes.begin());
    std::vector<qint64> linhas = soLinhas(antes);
    // n counts the rows with a valid number, which sort first, so indexes from n on are damaged
    // rows.
    const auto n =
        std::size_t(std::count_if(antes.begin(), antes.end(), [](const LinhaRota& l) { return l.ordem.has_value(); }));
    const Edicao r = muda(linhas, i, n);
    // Any result other than Feita returns before commit, so nothing muda did is committed.
    if (r != Edicao::Feita) return r;
    numera(bd_, linhas, antes);
    tx.commit();
    return Edicao::Feita;
}

Rota::Edicao Rota::elimina(const IdPonto& id)
{
    return edita(id, [this](std::vector<qint64>& linhas, std::size_t i, std::size_t) {
        // Deleting the row and erasing its rowid leaves numera to close the gap in the remaining
        // rows.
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

bool Rota::comoMostrado(std::optional<qint64> linha, const std::optional<IdPonto>& mostrado) const
{
    // Two absent values agree. Otherwise the neighbour's rowid must match and the point shown must
    // still read as it was shown.
    if (!linha || !mostrado) return !linha && !mostrado;
    return *linha == mostrado->linha && ponto(*mostrado);
}

Rota::Edicao Rota::sobe(const IdPonto& id, const std::optional<IdPonto>& anterior)
{
    return edita(id, [&](std::vector<qint64>& linhas, std::size_t i, std::size_t) {
        // The neighbour is checked before the start test, so at index 0 the caller must also have
        // shown no previous point.
        if (!comoMostrado(i > 0 ? std::optional(linhas[i - 1]) : std::nullopt, anterior)) return Edicao::SemPonto;
        if (i == 0) return Edicao::NoInicio;
        std::swap(linhas[i - 1], linhas[i]);
        return Edicao::Feita;
    });
}

Rota::Edicao Rota::desce(const IdPonto& id, const std::optional<IdPonto>& seguinte)
{
    return edita(id, [&](std::vector<qint64>& linhas, std::size_t i, std::size_t n) {
        // The bound is n, so a damaged row is never the following point, and the last good row
        // reports NoFim.
        if (!comoMostrado(i + 1 < n ? std::optional(linhas[i + 1]) : std::nullopt, seguinte)) return Edicao::SemPonto;
        if (i + 1 >= n) return Edicao::NoFim;
        std::swap(linhas[i], linhas[i + 1]);
        return Edicao::Feita;
    });
}

void avisaDanos(const LeituraRota& rota)
{
    QStringList foraDaRota;
    for (const PontoDanificado& d : rota.danificados)
        foraDaRota
            << QStringLiteral("%1 (ordem %2)").arg(d.nome.isEmpty() ? QStringLiteral("sem nome") : d.nome, d.ordem);
    // Each notice is told when the rows it names change, not at every refresh.
    const QString avisoOrdem =
        QStringLiteral("Pontos da rota cujo número de ordem não é um número inteiro de 32 bits, fora da lista e do "
                       "mapa até à próxima alteração da rota, que os numera a seguir aos outros: %1.");
    if (platform::messages().rowsChanged(avisoOrdem, foraDaRota) && !foraDaRota.isEmpty())
        platform::messages().show(avisoOrdem.arg(platform::listaDeNomes(foraDaRota)), platform::MsgKind::Plain);

    platform::AvisoNull semPosicao(QStringLiteral("pontos da rota sem coordenadas x, y, sem pernas nem lugar no mapa"));
    QStringList foraDoMapa;
    for (const PontoRota& p : rota.pontos) {
        if (p.temPosicao()) continue;
        // Unnamed points are named by their order number in the notices.
        const QString nome = p.nome.isEmpty() ? QStringLiteral("ponto %1").arg(p.ordem) : p.nome;
        // Null coordinates go to the shared Null notice, while text that is not a finite number
        // gets its own list.
        if (p.xNulo || p.yNulo)
            semPosicao.junta(nome);
        else
            foraDoMapa << nome;
    }
    semPosicao.mostra();
    const QString avisoMapa = QStringLiteral(
        "Pontos da rota cujas coordenadas x, y não são números finitos, sem pernas nem lugar no mapa: %1.");
    if (platform::messages().rowsChanged(avisoMapa, foraDoMapa) && !foraDoMapa.isEmpty())
        platform::messages().show(avisoMapa.arg(platform::listaDeNomes(foraDoMapa)), platform::MsgKind::Plain);
}

} // namespace vorn::navegacao

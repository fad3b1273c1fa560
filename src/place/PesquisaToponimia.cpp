#include "place/PesquisaToponimia.h"

#include "geo/TabelaToponimos.h"

#include "platform/Database.h"
#include "platform/NumText.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vorn::place {

namespace {

QString textoCampo(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// "%" and "_" of a value are ordinary characters in a LIKE pattern.
QString escapaLike(const QString& s)
{
    QString r;
    for (QChar c : s) {
        if (c == u'\\' || c == u'%' || c == u'_') r += u'\\';
        r += c;
    }
    return r;
}

QString primeiro(const QSqlDatabase& db, const QString& sql, const QVariant& valor)
{
    QSqlQuery q = platform::query(db, sql, {valor});
    return q.next() ? textoCampo(q.value(0)) : QString();
}

} // namespace

ResultadoPesquisa pesquisaToponimos(const QSqlDatabase& db, const PedidoPesquisa& pedido)
{
    const QString codigo =
        pedido.porConcelho ? primeiro(
            db, QStringLiteral("SELECT DDCC FROM concelhos WHERE desig = ? COLLATE TEXTO ORDER BY rowid LIMIT 1"),
            pedido.concelho)
                           : codigoDistrito(db, pedido.distrito);
    const qint64 n = static_cast<qint64>(std::trunc(leadingNumber(codigo)));
    const qint64 passo = pedido.porConcelho ? 100 : 10000;
    const qint64 de = n * passo, ate = (n + 1) * passo;

    const platform::PadraoJet padrao(pedido.meioPalavra ? QStringLiteral("*") + pedido.letras + QStringLiteral("*")
                                                        : pedido.letras + QStringLiteral("*"));

    // The rows of the range and their names, both matched in memory; then
    // by name as the database orders names, among equal names in stored order.
    const std::shared_ptr<const TabelaToponimos> t = TabelaToponimos::de(db);
    const std::vector<std::uint32_t> casam = t->linhasQueCasam(de, ate, padrao);
    std::vector<std::uint64_t> chaves;
    chaves.reserve(casam.size());
    for (const std::uint32_t i : casam) chaves.push_back(std::uint64_t(t->ordem(i)) << 32 | i);
    std::sort(chaves.begin(), chaves.end());
    std::vector<std::size_t> linhas(chaves.size());
    for (std::size_t k = 0; k < chaves.size(); ++k) linhas[k] = std::size_t(chaves[k] & 0xffffffffu);

    ResultadoPesquisa r;
    if (linhas.empty()) {
        r.textoRaiz = NADA_ENCONTRADO;
        return r;
    }
    r.encontrou = true;
    r.textoRaiz = QStringLiteral("Concelho: ") + pedido.concelho;
    r.nos.reserve(linhas.size());

    // The parishes of the range, read once; the first row of a code wins.
    QHash<qint64, QString> freguesias;
    {
        QSqlQuery q = platform::query(db,
                                      QStringLiteral("SELECT DDCCFF, desig FROM freguesias "
                                                     "WHERE DDCCFF >= ? AND DDCCFF < ? ORDER BY rowid"),
                                      {de, ate});
        while (q.next()) {
            const qint64 codigoFreguesia = q.value(0).toLongLong();
            if (!freguesias.contains(codigoFreguesia)) freguesias.insert(codigoFreguesia, textoCampo(q.value(1)));
        }
    }
    const QString barra = QStringLiteral(" / ");
    const QString nada;
    for (const std::size_t i : linhas) {
        const QAnyStringView nome = t->nome(i);
        const std::uint32_t d = t->descricao(i);
        const QString& descricao = d == TabelaToponimos::SEM_DESCRICAO ? nada : t->descricoes()[d];
        const auto f = t->ineInteiro(i) ? freguesias.constFind(t->ine(i)) : freguesias.cend();
        const bool comFreguesia = f != freguesias.cend();
        // Written straight into a text of its final length.
        QString texto(nome.size() + barra.size() + descricao.size() + (comFreguesia ? f->size() + 2 : 0),
                      Qt::Uninitialized);
        QChar* p = texto.data();
        const auto poe = [&p](QStringView v) { p = std::copy(v.begin(), v.end(), p); };
        p = t->copiaNome(i, p);
        poe(barra);
        if (comFreguesia) {
            poe(*f);
            *p++ = u'(';
            poe(descricao);
            *p++ = u')';
        } else {
            poe(descricao);
        }
        r.nos.push_back({t->id(i), std::move(texto)});
    }
    return r;
}

QString codigoDistrito(const QSqlDatabase& db, const QString& nomeDistrito)
{
    return primeiro(db, QStringLiteral("SELECT DD FROM distritos WHERE desig = ? COLLATE TEXTO ORDER BY rowid LIMIT 1"),
                    nomeDistrito);
}

QStringList concelhosDoDistrito(const QSqlDatabase& db, const QString& nomeDistrito)
{
    const QString codigo = codigoDistrito(db, nomeDistrito);
    QSqlQuery q =
        platform::query(db, QStringLiteral("SELECT desig FROM concelhos WHERE DDCC LIKE ? ESCAPE '\\' ORDER BY rowid"),
                        {escapaLike(codigo) + QLatin1Char('%')});
    QStringList r;
    while (q.next()) r << textoCampo(q.value(0));
    return r;
}

QString ResultadoINE::LBDis() const
{
    return estado == Encontrado || estado == SemConcelho ? QStringLiteral("Dis: ") + distrito : QStringLiteral("Dis: ");
}

QString ResultadoINE::LBConc() const
{
    return estado == Encontrado ? QStringLiteral("Conc: ") + concelho : QStringLiteral("Conc: ");
}

ResultadoINE procuraCodigoINE(const QSqlDatabase& db, const QString& texto)
{
    ResultadoINE r;
    const double v = leadingNumber(texto);
    if (!(v > 100 && v < 1899)) return r;
    {
        QSqlQuery q = platform::query(
            db, QStringLiteral("SELECT desig FROM distritos WHERE CAST(DD AS REAL) = ? ORDER BY rowid LIMIT 1"),
            {std::trunc(v / 100)});
        if (!q.next()) {
            r.estado = ResultadoINE::SemDistrito;
            return r;
        }
        r.distrito = textoCampo(q.value(0));
    }
    QSqlQuery q = platform::query(
        db, QStringLiteral("SELECT desig FROM concelhos WHERE CAST(DDCC AS REAL) = ? ORDER BY rowid LIMIT 1"), {v});
    if (!q.next()) {
        // The district shown a moment ago goes as well.
        r.estado = ResultadoINE::SemConcelho;
        r.distrito.clear();
        return r;
    }
    r.concelho = textoCampo(q.value(0));
    r.estado = ResultadoINE::Encontrado;
    return r;
}

std::optional<qint64> idDoNo(int tag, const QString& chave, const QString& chavePai)
{
    const QString* k = tag == 2 ? &chave : tag == 3 ? &chavePai : nullptr;
    if (!k || k->isEmpty()) return std::nullopt;
    const double v = leadingNumber(QStringView(*k).mid(1));
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15) return std::nullopt;
    return static_cast<qint64>(v);
}

std::optional<LinhaToponimo> lerToponimo(const QSqlDatabase& db, qint64 id)
{
    QSqlQuery q =
        platform::query(db, QStringLiteral("SELECT id, xx, yy, Ine, nome FROM continente WHERE id = ?"), {id});
    if (!q.next()) return std::nullopt;
    LinhaToponimo l;
    l.id = q.value(0).toLongLong();
    l.xx = platform::textoValor(q.value(1));
    l.yy = platform::textoValor(q.value(2));
    l.Ine = platform::textoValor(q.value(3));
    l.nome = textoCampo(q.value(4));
    return l;
}

} // namespace vorn::place

/*
 * Searches the toponymy data for the place-name tree. A district or municipality name becomes a
 * numeric code range. The rows of that range whose names match the typed letters come from
 * TabelaToponimos and are ordered by name rank, then by stored row. ListaToponimos holds those
 * rows with the range's parish names and writes each display text only when asked, keeping the
 * first ones after escreveAte; pesquisaToponimos instead writes every text at once. Smaller
 * lookups give a district code, a district's municipalities, the names for a typed INE code, a
 * tree node's id and one stored toponym row.
 */
#include "place/PesquisaToponimia.h"

#include "geo/TabelaToponimos.h"

#include "platform/Database.h"
#include "platform/NumText.h"
#include "platform/OrdenaDigitos.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace vorn::place {

namespace {

QString textoCampo(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// "%" and "_" of a value are ordinary characters in a LIKE pattern.
QString escapaLike(const QString& s)
{
    QString r;
    for (QChar c : s) {
        // The backslash is prefixed as well, because the query names it as the ESCAPE character:
        // "a_b%" becomes "a\_b\%".
        if (c == u'\\' || c == u'%' || c == u'_') r += u'\\';
        r += c;
    }
    return r;
}

// Column 0 of the first row the query yields for the one bound value, a Null read as empty. With
// no row the result is also empty, so a caller cannot tell a missing row from a Null value.
QString primeiro(const QSqlDatabase& db, const QString& sql, const QVariant& valor)
{
    std::optional<QString> r;
    platform::percorre(db, sql, {valor}, [&](sqlite3_stmt* st) {
        if (!r) r = textoCampo(platform::valorDaColuna(st, 0));
    });
    return r.value_or(QString());
}

// The rows by the rank of their names, among equal ranks by row: each a key
// of rank and row, sorted by its bits.
std::vector<std::uint32_t> porNome(const TabelaToponimos& t, const std::vector<std::uint32_t>& linhas)
{
    // Every row index is below t.linhas(), so this many low bits hold any index. For example, 5
    // rows give bit_width(5) = 3, and row 4 with rank 2 becomes the key 2 << 3 | 4 = 20.
    const int bitsLinha = std::bit_width(t.linhas());
    std::vector<std::uint64_t> chaves;
    chaves.reserve(linhas.size());
    std::uint32_t maiorOrdem = 0;
    for (const std::uint32_t i : linhas) {
        const std::uint32_t o = t.ordem(i);
        maiorOrdem = std::max(maiorOrdem, o);
        chaves.push_back(std::uint64_t(o) << bitsLinha | i);
    }
    // Only the bits some key can have set are sorted. Ordering whole keys orders by rank first
    // and, among equal ranks, by row index, because the row sits in the low bits.
    const int bits = bitsLinha + std::bit_width(maiorOrdem);

    platform::ordenaPorDigitos(chaves, 0, bits);

    std::vector<std::uint32_t> r(chaves.size());
    // Strips the rank back off: with 3 row bits the mask is 7, and key 20 gives row 4.
    const std::uint64_t mascara = (std::uint64_t(1) << bitsLinha) - 1;
    for (std::size_t k = 0; k < chaves.size(); ++k) r[k] = std::uint32_t(chaves[k] & mascara);
    return r;
}

} // namespace

// A list of texts already written. tabela_ stays empty, and id and texto read escritos_ directly.
ListaToponimos::ListaToponimos(std::vector<NoToponimo> nos) : escritos_(std::move(nos)) {}

// A list backed by the table. The texts are built from the table rows and the parish names only
// when asked for.
ListaToponimos::ListaToponimos(std::shared_ptr<const TabelaToponimos> tabela, std::vector<std::uint32_t> linhas,
                               QHash<qint64, QString> freguesias)
    : tabela_(std::move(tabela)), linhas_(std::move(linhas)), freguesias_(std::move(freguesias))
{}

qint64 ListaToponimos::id(std::size_t k) const { return tabela_ ? tabela_->id(linhas_[k]) : escritos_[k].id; }

QString ListaToponimos::texto(std::size_t k) const
{
    if (!tabela_) return escritos_[k].texto;
    // Texts past the ones escreveAte kept are written again at every call; they are not stored.
    return k < primeiros_.size() ? primeiros_[k] : escreve(k);
}

void ListaToponimos::escreveAte(std::size_t n)
{
    if (!tabela_) return;
    // Asking for more than there are rows keeps every text, and no more. Repeated calls only add
    // the texts still missing.
    n = std::min(n, linhas_.size());
    primeiros_.reserve(n);
    while (primeiros_.size() < n) primeiros_.push_back(escreve(primeiros_.size()));
}

QString ListaToponimos::escreve(std::size_t k) const
{
    const TabelaToponimos& t = *tabela_;
    const std::size_t i = linhas_[k];
    constexpr QStringView barra = u" / ";
    const QAnyStringView nome = t.nome(i);
    const std::uint32_t d = t.descricao(i);
    const QStringView descricao = d == TabelaToponimos::SEM_DESCRICAO ? QStringView() : t.descricoes()[d];
    // The parish is looked up only when the row's INE is a whole number. Name "Alto", parish "Sé"
    // and description "Lugar" give "Alto / Sé(Lugar)", 16 characters. Without a parish the same
    // row gives "Alto / Lugar".
    const auto f = t.ineInteiro(i) ? freguesias_.constFind(t.ine(i)) : freguesias_.cend();
    const bool comFreguesia = f != freguesias_.cend();
    // Written straight into a text of its final length.
    QString texto(nome.size() + barra.size() + descricao.size() + (comFreguesia ? f->size() + 2 : 0),
                  Qt::Uninitialized);
    QChar* p = texto.data();
    const auto poe = [&p](QStringView v) { p = std::copy(v.begin(), v.end(), p); };
    p = t.copiaNome(i, p);
    poe(barra);
    if (comFreguesia) {
        poe(*f);
        *p++ = u'(';
        poe(descricao);
        *p++ = u')';
    } else {
        poe(descricao);
    }
    return texto;
}

ResultadoPesquisa pesquisaToponimos(const QSqlDatabase& db, const PedidoPesquisa& pedido)
{
    ResultadoLista l = listaToponimos(db, pedido);
    ResultadoPesquisa r{l.encontrou, std::move(l.textoRaiz), {}};
    r.nos.reserve(l.nos.size());
    for (std::size_t k = 0; k < l.nos.size(); ++k) r.nos.push_back({l.nos.id(k), l.nos.texto(k)});
    return r;
}

ResultadoLista listaToponimos(const QSqlDatabase& db, const PedidoPesquisa& pedido)
{
    const platform::AccaoOperador accao;
    const QString codigo = pedido.porConcelho
                               ? primeiro(db,
                                          QStringLiteral("SELECT DDCC FROM concelhos WHERE %1 ORDER BY rowid LIMIT 1")
                                              .arg(platform::igualTexto(QStringLiteral("desig"))),
                                          pedido.concelho)
                               : codigoDistrito(db, pedido.distrito);
    // The code becomes a range of parish codes. Municipality "0105" gives n = 105 and the range
    // [10500, 10600); district "01" gives n = 1 and the range [10000, 20000).
    const qint64 n = static_cast<qint64>(std::trunc(leadingNumber(codigo)));
    const qint64 passo = pedido.porConcelho ? 100 : 10000;
    const qint64 de = n * passo, ate = (n + 1) * passo;

    // The rows of the range and their names, both matched in memory (no
    // letters: every name matches); then by name as the database orders
    // names, among equal names in stored order.
    std::shared_ptr<const TabelaToponimos> t = TabelaToponimos::de(db);
    std::vector<std::uint32_t> linhas = porNome(
        *t, pedido.letras.isEmpty()
                ? t->linhasComNome(de, ate)
                : t->linhasQueCasam(de, ate,
                                    platform::PadraoJet(pedido.meioPalavra
                                                            ? QStringLiteral("*") + pedido.letras + QStringLiteral("*")
                                                            : pedido.letras + QStringLiteral("*"))));

    ResultadoLista r;
    // With no matching row the list stays empty and the tree root shows NADA_ENCONTRADO in place
    // of the municipality.
    if (linhas.empty()) {
        r.textoRaiz = NADA_ENCONTRADO;
        return r;
    }
    r.encontrou = true;
    r.textoRaiz = QStringLiteral("Concelho: ") + pedido.concelho;

    // The parishes of the range, read once; the first row of a code wins.
    QHash<qint64, QString> freguesias;
    // Every parish of the range is read once, up front, for escreve. Rows are read by rowid, and
    // the contains check keeps the first name of a duplicated code.
    platform::percorre(db,
                       QStringLiteral("SELECT DDCCFF, desig FROM freguesias "
                                      "WHERE DDCCFF >= ? AND DDCCFF < ? ORDER BY rowid"),
                       {de, ate}, [&](sqlite3_stmt* st) {
                           const qint64 codigoFreguesia = platform::valorDaColuna(st, 0).toLongLong();
                           if (!freguesias.contains(codigoFreguesia))
                               freguesias.insert(codigoFreguesia, textoCampo(platform::valorDaColuna(st, 1)));
                       });
    r.nos = ListaToponimos(std::move(t), std::move(linhas), std::move(freguesias));
    return r;
}

QString codigoDistrito(const QSqlDatabase& db, const QString& nomeDistrito)
{
    return primeiro(db,
                    QStringLiteral("SELECT DD FROM distritos WHERE %1 ORDER BY rowid LIMIT 1")
                        .arg(platform::igualTexto(QStringLiteral("desig"))),
                    nomeDistrito);
}

QStringList concelhosDoDistrito(const QSqlDatabase& db, const QString& nomeDistrito)
{
    const platform::AccaoOperador accao;
    const QString codigo = codigoDistrito(db, nomeDistrito);
    // Municipality codes that begin with the district code. The code is escaped so that a "%" or
    // "_" in it matches only itself. An empty code gives the pattern "%", which matches every
    // non-Null DDCC.
    QSqlQuery q =
        platform::query(db, QStringLiteral("SELECT desig FROM concelhos WHERE DDCC LIKE ? ESCAPE '\\' ORDER BY rowid"),
                        {escapaLike(codigo) + QLatin1Char('%')});
    QStringList r;
    while (q.next()) r << textoCampo(q.value(0));
    return r;
}

QString ResultadoINE::LBDis() const
{
    // SemConcelho also clears distrito, so in that state this still reads "Dis: " with no name.
    return estado == Encontrado || estado == SemConcelho ? QStringLiteral("Dis: ") + distrito : QStringLiteral("Dis: ");
}

QString ResultadoINE::LBConc() const
{
    return estado == Encontrado ? QStringLiteral("Conc: ") + concelho : QStringLiteral("Conc: ");
}

ResultadoINE procuraCodigoINE(const QSqlDatabase& db, const QString& texto)
{
    const platform::AccaoOperador accao;
    ResultadoINE r;
    const double v = leadingNumber(texto);
    // Text that reads outside 100 to 1899 (both excluded) returns r just as it was built, with no
    // query run.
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
    // Tag 2 reads the node's own key and tag 3 its parent's key. Any other tag, or an empty key,
    // gives no id.
    const QString* k = tag == 2 ? &chave : tag == 3 ? &chavePai : nullptr;
    if (!k || k->isEmpty()) return std::nullopt;
    // The first character of the key is skipped before the number is read, so a key such as "#42"
    // gives 42.
    const double v = leadingNumber(QStringView(*k).mid(1));
    // The 9e15 bound keeps the value below 2^53, where every whole double is exact and fits a
    // qint64. The cast then drops any fraction toward zero.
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
    // Position and parish code are kept as the stored value's text, which preencheDoToponimo reads
    // back as numbers.
    l.xx = platform::textoValor(q.value(1));
    l.yy = platform::textoValor(q.value(2));
    l.Ine = platform::textoValor(q.value(3));
    l.nome = textoCampo(q.value(4));
    return l;
}

} // namespace vorn::place

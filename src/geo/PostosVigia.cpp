#include "geo/PostosVigia.h"
#include "platform/Lista.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace vorn::CodigoPV {

namespace {

const QString XX = QStringLiteral("xx");
const QString YY = QStringLiteral("yy");

// The number a position field holds, or the error of reading it.
std::optional<double> numero(const QVariant& v, const QString& coluna, std::optional<platform::DbError>& falta)
{
    // The checks run in this order: Null first, then conversion, then range. The first check that
    // fails sets the error.
    if (v.isNull()) {
        falta = platform::DbError(platform::dberro::UsoInvalidoNull,
                                  QStringLiteral("Utilização inválida de Null (coluna '%1').").arg(coluna));
        return std::nullopt;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) {
        falta = platform::DbError(platform::dberro::TipoIncompativel,
                                  QStringLiteral("Tipo incompatível (coluna '%1').").arg(coluna));
        return std::nullopt;
    }
    // A value such as 2e9, or an infinity, converts but is refused here as CapacidadeExcedida.
    // semNumero does not count that error, so a lookup returns the post without a position.
    if (!std::isfinite(d) || std::fabs(d) > POSICAO_MAXIMA) {
        falta = platform::DbError(platform::dberro::CapacidadeExcedida,
                                  QStringLiteral("Capacidade excedida (coluna '%1').").arg(coluna));
        return std::nullopt;
    }
    return d;
}

// A position field that holds no number at all (the lookup's failure).
bool semNumero(const platform::DbError& e)
{
    // Out-of-range numbers are left out here, so the caller gets the post back and reports it in
    // its own words.
    return e.numero == platform::dberro::UsoInvalidoNull || e.numero == platform::dberro::TipoIncompativel;
}

// The columns of a `SELECT *` of the table, found once.
struct Colunas {
    // A missing designacao or id stays at -1 and reads as an invalid QVariant. indicativo is
    // required every time, but xx and yy only when comPosicao is set.
    Colunas(const QSqlQuery& q, bool comPosicao)
    {
        const QSqlRecord r = q.record();
        indicativo = r.indexOf(QStringLiteral("indicativo"));
        designacao = r.indexOf(QStringLiteral("designacao"));
        id = r.indexOf(QStringLiteral("id"));
        xx = r.indexOf(XX);
        yy = r.indexOf(YY);
        // A missing column is told as reading it tells it.
        if (indicativo < 0) platform::campo(q, QStringLiteral("indicativo"));
        if (comPosicao && xx < 0) platform::campo(q, XX);
        if (comPosicao && yy < 0) platform::campo(q, YY);
    }
    PostoVigia posto(const QSqlQuery& q) const
    {
        const auto valor = [&q](int i) { return i < 0 ? QVariant() : q.value(i); };
        // A number that is not finite in a text column reads empty.
        const auto texto = [](const QVariant& v) { return platform::naoFinito(v) ? QStringLiteral("") : v.toString(); };
        // textoNaoFinito is set when either text column held a number that is not finite.
        const QVariant ind = valor(indicativo), des = valor(designacao);
        return {texto(ind), valor(xx), valor(yy),
                texto(des), valor(id), platform::naoFinito(ind) || platform::naoFinito(des)};
    }
    int indicativo, designacao, id, xx, yy;
};

// rowid comes first so that porId can read it at index 0. %1 is a WHERE clause or empty, and ORDER
// BY rowid gives stored order.
constexpr const char* SELECCAO = "SELECT rowid, * FROM postos_vigia %1 ORDER BY rowid";

} // namespace

std::optional<Posicao> PostoVigia::posicao() const
{
    std::optional<platform::DbError> falta;
    const auto x = numero(xx, XX, falta);
    // yy is read only once xx succeeded, so the error always names xx first.
    const auto y = x ? numero(yy, YY, falta) : std::nullopt;
    if (!x || !y) return std::nullopt;
    return Posicao{*x, *y};
}

std::optional<platform::DbError> PostoVigia::faltaPosicao() const
{
    std::optional<platform::DbError> falta;
    if (numero(xx, XX, falta)) numero(yy, YY, falta);
    return falta;
}

std::optional<PostoVigia> PostosVigiaMemoria::procura(const QString& indicativo)
{
    const auto it = postos_.constFind(indicativo);
    if (it == postos_.constEnd()) return std::nullopt;
    // Only a Null or a text in xx or yy throws here. A post with out-of-range numbers is returned.
    if (const auto falta = it->faltaPosicao(); falta && semNumero(*falta)) throw *falta;
    return *it;
}

QSqlDatabase PostosVigiaBD::bd()
{
    // Opened once. With no opener, the connection given to the constructor is used as it is.
    if (!bd_.isValid() && abre_) bd_ = abre_();
    return bd_;
}

std::optional<PostoVigia> PostosVigiaBD::procura(const QString& indicativo)
{
    QSqlQuery q = platform::query(bd(),
                                  QString::fromLatin1(SELECCAO).arg(
                                      QStringLiteral("WHERE ") + platform::igualTexto(QStringLiteral("indicativo"))),
                                  {indicativo});
    // Only the first matching row is used.
    if (!q.next()) return std::nullopt;
    const PostoVigia p = Colunas(q, true).posto(q);
    if (const auto falta = p.faltaPosicao(); falta && semNumero(*falta)) throw *falta;
    return p;
}

std::vector<PostoVigia> PostosVigiaBD::todos()
{
    QSqlQuery q = platform::query(bd(), QString::fromLatin1(SELECCAO).arg(QString()));
    std::vector<PostoVigia> r;
    std::optional<Colunas> c;
    while (q.next()) {
        // Columns are checked at the first row, so an empty table gives an empty list even without
        // xx or yy.
        if (!c) c.emplace(q, true);
        r.push_back(c->posto(q));
    }
    return r;
}

QStringList PostosVigiaBD::indicativos()
{
    QSqlQuery q = platform::query(bd(), QString::fromLatin1(SELECCAO).arg(QString()));
    QStringList r;
    std::optional<Colunas> c;
    while (q.next()) {
        // No position is required here, so a table without xx or yy still lists its codes.
        if (!c) c.emplace(q, false);
        r << q.value(c->indicativo).toString();
    }
    return r;
}

std::optional<std::pair<qint64, PostoVigia>> PostosVigiaBD::porId(const QVariant& id)
{
    // The id is bound as given and compared with `=`. The rowid is read from column 0.
    QSqlQuery q = platform::query(bd(), QString::fromLatin1(SELECCAO).arg(QStringLiteral("WHERE id = ?")), {id});
    if (!q.next()) return std::nullopt;
    return std::pair{q.value(0).toLongLong(), Colunas(q, false).posto(q)};
}

} // namespace vorn::CodigoPV

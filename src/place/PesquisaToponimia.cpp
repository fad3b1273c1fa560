#include "place/PesquisaToponimia.h"

#include "platform/Database.h"
#include "platform/NumText.h"

#include <QHash>
#include <algorithm>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace vorn::place {

namespace {

// The database's order of names: first by the letters without their accents
// and without regard to case ("Évora" among the E's), then by the case-folded
// text. `dobrado` is already case folded.
QString letrasBase(const QString& dobrado)
{
    const QString d = dobrado.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing) r.append(c);
    return r;
}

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
    const QString codigo = pedido.porConcelho
        ? primeiro(db, QStringLiteral("SELECT DDCC FROM concelhos WHERE desig = ? ORDER BY rowid LIMIT 1"),
                   pedido.concelho)
        : codigoDistrito(db, pedido.distrito);
    const qint64 n = static_cast<qint64>(std::trunc(leadingNumber(codigo)));
    const qint64 passo = pedido.porConcelho ? 100 : 10000;
    const qint64 de = n * passo, ate = (n + 1) * passo;

    const QString padrao = pedido.meioPalavra ? QStringLiteral("*") + pedido.letras + QStringLiteral("*")
                                              : pedido.letras + QStringLiteral("*");

    struct Linha {
        qint64 id;
        qint64 ine;
        qint64 ordem;  // stored order, among equal names
        QString nome, descricao;
        QString base, dobrado;  // sort keys
    };
    std::vector<Linha> linhas;
    {
        // A Null name matches no pattern, not even "*".
        QSqlQuery q = platform::query(db,
                                      QStringLiteral("SELECT id, nome, Ine, \"descrição\", rowid FROM continente "
                                                     "WHERE Ine >= ? AND Ine < ? AND jetlike(?, nome)"),
                                      {de, ate, padrao});
        while (q.next()) {
            const QString nome = q.value(1).toString();
            QString dobrado = nome.toCaseFolded();
            linhas.push_back({q.value(0).toLongLong(), q.value(2).toLongLong(), q.value(4).toLongLong(), nome,
                              textoCampo(q.value(3)), letrasBase(dobrado), std::move(dobrado)});
        }
    }
    // By name as the database orders names (see letrasBase), keys made once
    // per row rather than once per comparison.
    std::sort(linhas.begin(), linhas.end(), [](const Linha& a, const Linha& b) {
        if (a.dobrado != b.dobrado) {
            if (const int c = a.base.compare(b.base)) return c < 0;
            return a.dobrado.compare(b.dobrado) < 0;
        }
        return a.ordem < b.ordem;
    });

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
    for (const Linha& l : linhas) {
        NoToponimo no;
        no.id = l.id;
        const auto f = freguesias.constFind(l.ine);
        no.texto = f != freguesias.cend()
            ? l.nome + QStringLiteral(" / ") + *f + QLatin1Char('(') + l.descricao + QLatin1Char(')')
            : l.nome + QStringLiteral(" / ") + l.descricao;
        r.nos.push_back(std::move(no));
    }
    return r;
}

QString codigoDistrito(const QSqlDatabase& db, const QString& nomeDistrito)
{
    return primeiro(db, QStringLiteral("SELECT DD FROM distritos WHERE desig = ? ORDER BY rowid LIMIT 1"),
                    nomeDistrito);
}

QStringList concelhosDoDistrito(const QSqlDatabase& db, const QString& nomeDistrito)
{
    const QString codigo = codigoDistrito(db, nomeDistrito);
    QSqlQuery q = platform::query(
        db, QStringLiteral("SELECT desig FROM concelhos WHERE DDCC LIKE ? ESCAPE '\\' ORDER BY rowid"),
        {escapaLike(codigo) + QLatin1Char('%')});
    QStringList r;
    while (q.next()) r << textoCampo(q.value(0));
    return r;
}

QString ResultadoINE::LBDis() const
{
    return estado == Encontrado || estado == SemConcelho ? QStringLiteral("Dis: ") + distrito
                                                         : QStringLiteral("Dis: ");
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
    QSqlQuery q = platform::query(db, QStringLiteral("SELECT id, xx, yy, Ine, nome FROM continente WHERE id = ?"),
                                  {id});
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

#include "place/PesquisaToponimia.h"

#include "platform/Database.h"
#include "platform/NumText.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vorn::place {

namespace {

// The database's order of names: first by the letters without their accents
// and without regard to case ("Évora" among the E's), then by the case-folded
// text. `dobrado` is already case folded. Plain ASCII is its own base; Latin
// letters lose their marks one by one (the same as the canonical
// decomposition of the whole text without its marks); any other text is
// decomposed whole.
QStringView letrasBase(QStringView dobrado, QString& espaco)
{
    qsizetype i = 0;
    while (i < dobrado.size() && dobrado[i].unicode() < 0x80)
        ++i;
    if (i == dobrado.size()) return dobrado;
    espaco.resize(0);
    espaco.append(dobrado.left(i));
    const auto junta = [&](auto&& proprio, QChar c) -> bool {
        if (c.unicode() < 0x80) {
            espaco.append(c);
            return true;
        }
        if (c.category() == QChar::Mark_NonSpacing) return true;
        if (c.unicode() >= 0x250) return false;
        if (c.decompositionTag() == QChar::Canonical) {
            for (QChar d : c.decomposition())
                if (!proprio(proprio, d)) return false;
            return true;
        }
        espaco.append(c);
        return true;
    };
    for (; i < dobrado.size(); ++i)
        if (!junta(junta, dobrado[i])) {
            const QString d = dobrado.toString().normalized(QString::NormalizationForm_D);
            espaco.resize(0);
            for (QChar c : d)
                if (c.category() != QChar::Mark_NonSpacing) espaco.append(c);
            break;
        }
    return espaco;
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

namespace {

// Table continente as the search reads it, kept while the file does not
// change: each row's id, parish code and kind as a query gives them, its name
// and the name case folded (in two runs of text, each row's ending where the
// next one's starts), in stored order.
struct Toponimos {
    struct Linha {
        qint64 rowid = 0, id = 0, ine = 0;
        quint32 nome = 0, dobrado = 0;
        quint32 descricao = 0;  // in descricoes
        quint32 ordem = 0;      // the name's place in the database's order of names
        bool comNome = false;   // a Null name matches no pattern
    };
    std::vector<Linha> linhas;
    QString nomes, dobrados;
    std::vector<QString> descricoes;
    // A name that is not stored as text: the engine's own text of it, case
    // folded, as jetlike sees it.
    QHash<quint32, QString> dobradoDoMotor;

    QStringView nome(std::size_t i) const
    {
        const quint32 fim = i + 1 < linhas.size() ? linhas[i + 1].nome : quint32(nomes.size());
        return QStringView(nomes).mid(linhas[i].nome, fim - linhas[i].nome);
    }
    QStringView dobrado(std::size_t i) const
    {
        const quint32 fim = i + 1 < linhas.size() ? linhas[i + 1].dobrado : quint32(dobrados.size());
        return QStringView(dobrados).mid(linhas[i].dobrado, fim - linhas[i].dobrado);
    }
    std::size_t porRowid(qint64 rowid) const
    {
        // Rows numbered from 1 without gaps are where their number says.
        if (rowid >= 1 && std::size_t(rowid) <= linhas.size() && linhas[std::size_t(rowid - 1)].rowid == rowid)
            return std::size_t(rowid - 1);
        return std::size_t(std::lower_bound(linhas.begin(), linhas.end(), rowid,
                                            [](const Linha& l, qint64 r) { return l.rowid < r; })
                           - linhas.begin());
    }
};

std::shared_ptr<const Toponimos> toponimos(const QSqlDatabase& db)
{
    return platform::guardadoDaLigacao<Toponimos>(db, QStringLiteral("pesquisa:continente"), [&] {
        auto t = std::make_shared<Toponimos>();
        QHash<QString, quint32> descricoes;
        platform::percorre(db, QStringLiteral("SELECT rowid, id, nome, Ine, \"descrição\" FROM continente ORDER BY rowid"),
                           {}, [&](sqlite3_stmt* st) {
            Toponimos::Linha l;
            l.rowid = sqlite3_column_int64(st, 0);
            l.id = platform::valorDaColuna(st, 1).toLongLong();
            l.ine = platform::valorDaColuna(st, 3).toLongLong();
            l.nome = quint32(t->nomes.size());
            l.dobrado = quint32(t->dobrados.size());
            const int tipo = sqlite3_column_type(st, 2);
            l.comNome = tipo != SQLITE_NULL;
            const QString nome = platform::valorDaColuna(st, 2).toString();
            t->nomes += nome;
            t->dobrados += nome.toCaseFolded();
            if (l.comNome && tipo != SQLITE_TEXT)
                t->dobradoDoMotor.insert(quint32(t->linhas.size()),
                                         QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                                                           sqlite3_column_bytes(st, 2))
                                             .toCaseFolded());
            const QString descricao = textoCampo(platform::valorDaColuna(st, 4));
            auto it = descricoes.constFind(descricao);
            if (it == descricoes.cend()) {
                it = descricoes.insert(descricao, quint32(t->descricoes.size()));
                t->descricoes.push_back(descricao);
            }
            l.descricao = *it;
            t->linhas.push_back(l);
        });
        t->nomes.squeeze();
        t->dobrados.squeeze();
        t->linhas.shrink_to_fit();
        // Every distinct name ranked once in the database's order (see
        // letrasBase): a search then sorts its rows by rank and stored order.
        {
            QHash<QStringView, quint32> distintos;
            std::vector<quint32> primeiraLinha;
            for (std::size_t i = 0; i < t->linhas.size(); ++i) {
                const auto it = distintos.constFind(t->dobrado(i));
                if (it != distintos.cend()) {
                    t->linhas[i].ordem = *it;
                } else {
                    t->linhas[i].ordem = quint32(primeiraLinha.size());
                    distintos.insert(t->dobrado(i), t->linhas[i].ordem);
                    primeiraLinha.push_back(quint32(i));
                }
            }
            std::vector<QString> bases(primeiraLinha.size());
            QString espaco;
            for (std::size_t k = 0; k < primeiraLinha.size(); ++k)
                bases[k] = letrasBase(t->dobrado(primeiraLinha[k]), espaco).toString();
            std::vector<quint32> porOrdem(primeiraLinha.size());
            for (quint32 k = 0; k < porOrdem.size(); ++k)
                porOrdem[k] = k;
            std::sort(porOrdem.begin(), porOrdem.end(), [&](quint32 a, quint32 b) {
                if (const int c = bases[a].compare(bases[b])) return c < 0;
                return t->dobrado(primeiraLinha[a]).compare(t->dobrado(primeiraLinha[b])) < 0;
            });
            std::vector<quint32> posto(porOrdem.size());
            for (quint32 k = 0; k < porOrdem.size(); ++k)
                posto[porOrdem[k]] = k;
            for (Toponimos::Linha& l : t->linhas)
                l.ordem = posto[l.ordem];
        }
        return std::shared_ptr<const Toponimos>(std::move(t));
    });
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

    const platform::PadraoJet padrao(pedido.meioPalavra ? QStringLiteral("*") + pedido.letras + QStringLiteral("*")
                                                        : pedido.letras + QStringLiteral("*"));

    // The rows of the range as the engine picks them (through the index on
    // Ine), then their names matched in memory.
    const std::shared_ptr<const Toponimos> t = toponimos(db);
    std::vector<std::size_t> linhas;
    platform::percorre(db, QStringLiteral("SELECT rowid FROM continente WHERE Ine >= ? AND Ine < ?"), {de, ate},
                       [&](sqlite3_stmt* st) { linhas.push_back(std::size_t(sqlite3_column_int64(st, 0))); });
    // Taken in stored order, the rows are read from memory one after the
    // other rather than all over it.
    std::sort(linhas.begin(), linhas.end());
    for (std::size_t& i : linhas)
        i = t->porRowid(qint64(i));
    linhas.erase(std::remove_if(linhas.begin(), linhas.end(),
                                [&](std::size_t i) {
                                    if (i >= t->linhas.size() || !t->linhas[i].comNome) return true;
                                    const auto motor = t->dobradoDoMotor.isEmpty()
                                                           ? t->dobradoDoMotor.cend()
                                                           : t->dobradoDoMotor.constFind(quint32(i));
                                    return !padrao.casaDobrado(motor != t->dobradoDoMotor.cend() ? QStringView(*motor)
                                                                                                 : t->dobrado(i));
                                }),
                 linhas.end());
    // By name as the database orders names, among equal names in stored
    // order (the rows are already in stored order, and the sort keeps it).
    {
        std::vector<std::pair<quint32, std::size_t>> chaves;
        chaves.reserve(linhas.size());
        for (std::size_t i : linhas)
            chaves.emplace_back(t->linhas[i].ordem, i);
        std::stable_sort(chaves.begin(), chaves.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t k = 0; k < chaves.size(); ++k)
            linhas[k] = chaves[k].second;
    }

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
    for (const std::size_t i : linhas) {
        const Toponimos::Linha& linha = t->linhas[i];
        const QStringView nome = t->nome(i);
        const QString& descricao = t->descricoes[linha.descricao];
        NoToponimo no;
        no.id = linha.id;
        const auto f = freguesias.constFind(linha.ine);
        if (f != freguesias.cend()) {
            no.texto.reserve(nome.size() + barra.size() + f->size() + descricao.size() + 2);
            no.texto.append(nome).append(barra).append(*f).append(u'(').append(descricao).append(u')');
        } else {
            no.texto.reserve(nome.size() + barra.size() + descricao.size());
            no.texto.append(nome).append(barra).append(descricao);
        }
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

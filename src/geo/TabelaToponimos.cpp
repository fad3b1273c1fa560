#include "geo/TabelaToponimos.h"

#include "platform/Database.h"

#include <sqlite3.h>

#include <algorithm>

namespace vorn {

// Plain ASCII is its own base; Latin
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
            espaco = platform::semMarcas(dobrado);
            break;
        }
    return espaco;
}

std::int32_t TabelaToponimos::pequeno(qint64 v, QHash<std::uint32_t, qint64>& lado, std::size_t i)
{
    if (v > std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        return std::int32_t(v);
    lado.insert(std::uint32_t(i), v);
    return GRANDE;
}

std::size_t TabelaToponimos::porRowid(qint64 rowid) const
{
    if (rowids_.empty())
        return rowid >= 1 && std::size_t(rowid) <= linhas_.size() ? std::size_t(rowid - 1) : linhas_.size();
    const auto it = std::lower_bound(rowids_.begin(), rowids_.end(), rowid);
    return it != rowids_.end() && *it == rowid ? std::size_t(it - rowids_.begin()) : linhas_.size();
}

QStringView TabelaToponimos::nome(std::size_t i) const
{
    const std::uint32_t fim = i + 1 < linhas_.size() ? linhas_[i + 1].nome : std::uint32_t(nomes_.size());
    return QStringView(nomes_).mid(linhas_[i].nome, fim - linhas_[i].nome);
}

QStringView TabelaToponimos::dobrado(std::size_t i) const
{
    const std::uint32_t fim = i + 1 < linhas_.size() ? linhas_[i + 1].dobrado : std::uint32_t(dobrados_.size());
    return QStringView(dobrados_).mid(linhas_[i].dobrado, fim - linhas_[i].dobrado);
}

QStringView TabelaToponimos::dobradoDoMotor(std::size_t i) const
{
    if (!dobradoDoMotor_.isEmpty()) {
        const auto it = dobradoDoMotor_.constFind(std::uint32_t(i));
        if (it != dobradoDoMotor_.cend())
            return *it;
    }
    return dobrado(i);
}

std::shared_ptr<const TabelaToponimos> TabelaToponimos::de(const QSqlDatabase& db)
{
    return platform::guardadoDaLigacao<TabelaToponimos>(db, QStringLiteral("continente"), [&] {
        auto t = std::make_shared<TabelaToponimos>();
        t->carrega(db);
        return std::shared_ptr<const TabelaToponimos>(std::move(t));
    });
}

void TabelaToponimos::carrega(const QSqlDatabase& db)
{
    QHash<QString, std::uint32_t> descricoes;
    bool denso = true;
    platform::percorre(db, QStringLiteral("SELECT rowid, id, nome, Ine, \"descrição\" FROM continente ORDER BY rowid"),
                       {}, [&](sqlite3_stmt* st) {
        const std::size_t i = linhas_.size();
        const qint64 rowid = sqlite3_column_int64(st, 0);
        if (denso && rowid != qint64(i) + 1) {
            denso = false;
            for (std::size_t k = 0; k < i; ++k)
                rowids_.push_back(qint64(k) + 1);
        }
        if (!denso)
            rowids_.push_back(rowid);
        Linha l;
        l.id = pequeno(platform::valorDaColuna(st, 1).toLongLong(), idsGrandes_, i);
        l.ine = pequeno(platform::valorDaColuna(st, 3).toLongLong(), inesGrandes_, i);
        l.nome = std::uint32_t(nomes_.size());
        l.dobrado = std::uint32_t(dobrados_.size());
        const int tipo = sqlite3_column_type(st, 2);
        l.comNome = tipo != SQLITE_NULL;
        const QString nome = platform::valorDaColuna(st, 2).toString();
        nomes_ += nome;
        dobrados_ += nome.toCaseFolded();
        if (l.comNome && tipo != SQLITE_TEXT)
            dobradoDoMotor_.insert(std::uint32_t(i),
                                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                                                     sqlite3_column_bytes(st, 2))
                                       .toCaseFolded());
        const QVariant descricao = platform::valorDaColuna(st, 4);
        if (!descricao.isNull()) {
            const QString texto = descricao.toString();
            auto it = descricoes.constFind(texto);
            if (it == descricoes.cend()) {
                it = descricoes.insert(texto, std::uint32_t(descricoes_.size()));
                descricoes_.push_back(texto);
            }
            l.descricao = *it;
        }
        linhas_.push_back(l);
    });
    nomes_.squeeze();
    dobrados_.squeeze();
    linhas_.shrink_to_fit();
    rowids_.shrink_to_fit();

    // Every distinct name ranked once in the database's order: a search then
    // sorts its rows by rank and stored order.
    QHash<QStringView, std::uint32_t> distintos;
    std::vector<std::uint32_t> primeiraLinha;
    for (std::size_t i = 0; i < linhas_.size(); ++i) {
        const auto it = distintos.constFind(dobrado(i));
        if (it != distintos.cend()) {
            linhas_[i].ordem = *it;
        } else {
            linhas_[i].ordem = std::uint32_t(primeiraLinha.size());
            distintos.insert(dobrado(i), linhas_[i].ordem);
            primeiraLinha.push_back(std::uint32_t(i));
        }
    }
    std::vector<QString> bases(primeiraLinha.size());
    QString espaco;
    for (std::size_t k = 0; k < primeiraLinha.size(); ++k)
        bases[k] = letrasBase(dobrado(primeiraLinha[k]), espaco).toString();
    std::vector<std::uint32_t> porOrdem(primeiraLinha.size());
    for (std::uint32_t k = 0; k < porOrdem.size(); ++k)
        porOrdem[k] = k;
    std::sort(porOrdem.begin(), porOrdem.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (const int c = bases[a].compare(bases[b])) return c < 0;
        return dobrado(primeiraLinha[a]).compare(dobrado(primeiraLinha[b])) < 0;
    });
    std::vector<std::uint32_t> posto(porOrdem.size());
    for (std::uint32_t k = 0; k < porOrdem.size(); ++k)
        posto[porOrdem[k]] = k;
    for (Linha& l : linhas_)
        l.ordem = posto[l.ordem];
}

} // namespace vorn

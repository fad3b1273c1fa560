#pragma once
// Table continente kept in memory while the file does not change: for each
// row (stored order) its id, parish code, name and kind as the program reads
// them (platform::textoDeUtf8 for texts), the name folded as the program
// compares text (platform::dobraTexto), and the name's rank in the
// database's order of names. The toponymy search and the nearest toponym's text read it.
#include <QAnyStringView>
#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>

#include <utility>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace vorn {
namespace platform {
class PadraoJet;
}

class TabelaToponimos {
public:
    // The table of the connection's file, read on first use and again once
    // the file has changed. Throws platform::DbError.
    static std::shared_ptr<const TabelaToponimos> de(const QSqlDatabase& db);

    static constexpr std::uint32_t SEM_DESCRICAO = std::numeric_limits<std::uint32_t>::max();

    std::size_t linhas() const { return linhas_.size(); }
    // Index of the row with this rowid; linhas() when there is none.
    std::size_t porRowid(qint64 rowid) const;
    qint64 rowid(std::size_t i) const { return rowids_.empty() ? qint64(i) + 1 : rowids_[i]; }
    qint64 id(std::size_t i) const { return grande(linhas_[i].id, idsGrandes_, i); }
    qint64 ine(std::size_t i) const { return grande(linhas_[i].ine, inesGrandes_, i); }
    // The Ine is stored as a whole number (a real one never equals a code).
    bool ineInteiro(std::size_t i) const { return linhas_[i].tipoIne != INE_REAL; }
    // A Null name: no pattern matches it and it has no text.
    bool temNome(std::size_t i) const { return linhas_[i].comNome; }
    // Latin-1 while every name is, else UTF-16.
    QAnyStringView nome(std::size_t i) const;
    // Writes the name at p; returns the end of what was written.
    QChar* copiaNome(std::size_t i, QChar* p) const;
    // The name case folded: Latin-1 while every folded name is, else UTF-16.
    QAnyStringView dobrado(std::size_t i) const;
    // The name case folded as the engine's text of it (a name stored as a
    // number or bytes reads otherwise through the engine).
    QAnyStringView dobradoDoMotor(std::size_t i) const;
    // Index in descricoes(), SEM_DESCRICAO for Null.
    std::uint32_t descricao(std::size_t i) const
    {
        const std::uint16_t d = linhas_[i].descricao;
        if (d < DESCRICAO_GRANDE) return d;
        return d == DESCRICAO_NULA ? SEM_DESCRICAO : descricoesGrandes_.value(std::uint32_t(i));
    }
    const std::vector<QString>& descricoes() const { return descricoes_; }
    // Rank of the name in the database's order of names (equal names, equal ranks).
    std::uint32_t ordem(std::size_t i) const { return linhas_[i].ordem; }

    // The rows whose Ine holds a number in [de, ate), as "Ine >= de AND
    // Ine < ate" picks them on the column's integer type (a Null, a text or
    // bytes never), and whose name the pattern matches as jetlike does; in no
    // particular order.
    std::vector<std::uint32_t> linhasQueCasam(qint64 de, qint64 ate, const platform::PadraoJet& padrao) const;
    // The same for a pattern that every text matches ("*"): the rows of the
    // codes that have a name, none of their names read.
    std::vector<std::uint32_t> linhasComNome(qint64 de, qint64 ate) const;

    // Bytes the table holds, about: it grows linearly with the rows and their names.
    std::size_t bytes() const;

private:
    // 24 bytes a row: the rare values that do not fit are kept in side tables.
    struct Linha {
        std::int32_t id = 0, ine = 0; // GRANDE: in the side table
        std::uint32_t nome = 0, dobrado = 0;
        std::uint32_t ordem = 0;
        std::uint16_t descricao = DESCRICAO_NULA; // DESCRICAO_GRANDE: in the side table
        std::uint16_t tamanhoDobrado : 13 = 0;    // TAMANHO_GRANDE: in the side table
        std::uint16_t comNome : 1 = 0;
        std::uint16_t tipoIne : 2 = 0; // INE_*
    };
    static_assert(sizeof(Linha) == 24);
    static constexpr std::uint8_t INE_SEM_NUMERO = 0, INE_INTEIRO = 1, INE_REAL = 2;
    static constexpr std::int32_t GRANDE = std::numeric_limits<std::int32_t>::min();
    static constexpr std::uint16_t DESCRICAO_NULA = 0xFFFF, DESCRICAO_GRANDE = 0xFFFE;
    static constexpr std::uint16_t TAMANHO_GRANDE = 0x1FFF;
    std::uint32_t tamanhoDobrado(std::size_t i) const
    {
        const std::uint16_t t = linhas_[i].tamanhoDobrado;
        return t < TAMANHO_GRANDE ? t : tamanhosGrandes_.value(std::uint32_t(i));
    }
    static qint64 grande(std::int32_t v, const QHash<std::uint32_t, qint64>& lado, std::size_t i)
    {
        return v == GRANDE ? lado.value(std::uint32_t(i)) : v;
    }
    static std::int32_t pequeno(qint64 v, QHash<std::uint32_t, qint64>& lado, std::size_t i);
    void carrega(const QSqlDatabase& db);
    // Where row i's name lies in the names' text: start and length.
    std::pair<std::uint32_t, std::uint32_t> trechoNome(std::size_t i) const;
    // Whether the pattern matches the row's name as jetlike does.
    bool casa(std::size_t i, const platform::PadraoJet& padrao) const;
    // Lays the rows' folded names out from `inicio` (porIne_'s rows, then
    // the others) from their names at `nomes`, and ranks them; `onde` holds
    // each row's folded length (and is used up).
    template <class C, class Letra>
    void dispoe(C* inicio, const Letra* nomes, std::vector<std::uint32_t>& onde);
    // Ranks the distinct folded names in the database's order; a row's
    // ordem, its distinct name's number, becomes that rank.
    template <class Vista>
    void ordena(const std::vector<Vista>& distintos);

    std::vector<Linha> linhas_;
    std::vector<qint64> rowids_; // empty while the rows are numbered 1, 2, 3 ...
    QHash<std::uint32_t, qint64> idsGrandes_, inesGrandes_;
    QHash<std::uint32_t, std::uint32_t> descricoesGrandes_, tamanhosGrandes_;
    QString nomes_;
    QByteArray nomesLatin1_; // all the names, when they are all Latin-1 (nomes_ is then empty)
    // The folded names of the rows in porIne_'s order, then the others: the
    // names of a range of codes lie one after the other. In Latin-1 when
    // they all are (dobrados_ is then empty).
    QString dobrados_;
    QByteArray dobradosLatin1_;
    std::vector<QString> descricoes_;
    QHash<std::uint32_t, QString> dobradoDoMotor_;
    // The rows whose Ine is stored as a whole number, by Ine; those whose Ine
    // is stored as a real number, with it.
    std::vector<std::uint32_t> porIne_;
    std::vector<std::pair<std::uint32_t, double>> inesReais_;
};

} // namespace vorn

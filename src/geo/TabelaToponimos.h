#pragma once
// Table continente kept in memory while the file does not change: for each
// row (stored order) its id, parish code, name and kind as a query through
// Qt gives them, the name case folded, and the name's rank in the database's
// order of names. The toponymy search and the nearest toponym's text read it.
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

// Letters of a case-folded text without their accents: the database's order
// of names compares these first ("Évora" among the E's), then the folded
// text. The result may view `dobrado` itself or `espaco`.
QStringView letrasBase(QStringView dobrado, QString& espaco);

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
    QStringView dobrado(std::size_t i) const;
    // The name case folded as the engine's text of it (a name stored as a
    // number or bytes reads otherwise through the engine).
    QStringView dobradoDoMotor(std::size_t i) const;
    // Index in descricoes(), SEM_DESCRICAO for Null.
    std::uint32_t descricao(std::size_t i) const { return linhas_[i].descricao; }
    const std::vector<QString>& descricoes() const { return descricoes_; }
    // Rank of the name in the database's order of names (equal names, equal ranks).
    std::uint32_t ordem(std::size_t i) const { return linhas_[i].ordem; }

    // The rows whose Ine holds a number in [de, ate), as "Ine >= de AND
    // Ine < ate" picks them on the column's integer type (a Null, a text or
    // bytes never), and whose name the pattern matches as jetlike does; in no
    // particular order.
    std::vector<std::uint32_t> linhasQueCasam(qint64 de, qint64 ate, const platform::PadraoJet& padrao) const;

private:
    struct Linha {
        std::int32_t id = 0, ine = 0; // GRANDE: in the side table
        std::uint32_t nome = 0, dobrado = 0;
        std::uint32_t descricao = SEM_DESCRICAO;
        std::uint32_t ordem = 0;
        std::uint32_t tamanhoDobrado = 0;
        bool comNome = false;
        std::uint8_t tipoIne = 0; // INE_*
    };
    static constexpr std::uint8_t INE_SEM_NUMERO = 0, INE_INTEIRO = 1, INE_REAL = 2;
    static constexpr std::int32_t GRANDE = std::numeric_limits<std::int32_t>::min();
    static qint64 grande(std::int32_t v, const QHash<std::uint32_t, qint64>& lado, std::size_t i)
    {
        return v == GRANDE ? lado.value(std::uint32_t(i)) : v;
    }
    static std::int32_t pequeno(qint64 v, QHash<std::uint32_t, qint64>& lado, std::size_t i);
    void carrega(const QSqlDatabase& db);
    // Where row i's name lies in the names' text: start and length.
    std::pair<std::uint32_t, std::uint32_t> trechoNome(std::size_t i) const;

    std::vector<Linha> linhas_;
    std::vector<qint64> rowids_; // empty while the rows are numbered 1, 2, 3 ...
    QHash<std::uint32_t, qint64> idsGrandes_, inesGrandes_;
    // The folded names of the rows in porIne_'s order, then the others: the
    // names of a range of codes lie one after the other.
    QString nomes_, dobrados_;
    QByteArray nomesLatin1_; // all the names, when they are all Latin-1 (nomes_ is then empty)
    std::vector<QString> descricoes_;
    QHash<std::uint32_t, QString> dobradoDoMotor_;
    // The rows whose Ine is stored as a whole number, by Ine; those whose Ine
    // is stored as a real number, with it.
    std::vector<std::uint32_t> porIne_;
    std::vector<std::pair<std::uint32_t, double>> inesReais_;
};

} // namespace vorn

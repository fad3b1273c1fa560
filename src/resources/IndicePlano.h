#pragma once
// Rows of a table by their plane position, kept in memory to rank them by
// distance from an origin as the database would: squared distance
// (x - ox) * (x - ox) + (y - oy) * (y - oy), ties in stored order (rowid),
// rows without a position last in stored order. A grid of square cells finds
// the nearest without measuring the whole table.
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

namespace vorn::recursos {

class IndicePlano {
public:
    struct Ponto {
        qint64 rowid = 0;
        std::optional<double> x, y; // both or none: the position as the database computes with it
        std::uint32_t marcas = 0;   // the caller's filters that the row passes, one bit each
    };
    // A row ranked from an origin: its place in the vector handed to the
    // constructor and its squared distance (none without a position, or
    // where the distance is not a number).
    struct Achado {
        std::uint32_t indice = 0;
        qint64 rowid = 0;
        std::optional<double> d2;
    };

    explicit IndicePlano(std::vector<Ponto> pontos);

    std::size_t tamanho() const { return pontos_.size(); }
    const Ponto& ponto(std::uint32_t indice) const { return pontos_[indice]; }

    // Every row with one of the `marcas` bits, in order.
    std::vector<Achado> todos(double ox, double oy, std::uint32_t marcas = ~0u) const;

    // The rows in order up to the `n`th and, beyond it, at least every row
    // less than `alcance` metres further than the `n`th (all rows when there
    // are no more than `n` with a position): the caller cuts the ties.
    std::vector<Achado> primeiros(double ox, double oy, std::size_t n, double alcance) const;

private:
    void visitaCelula(long long i, long long j, double ox, double oy, std::vector<Achado>& v) const;

    std::vector<Ponto> pontos_;
    // Rows with a finite position within the grid's reach, by cell: cell c
    // holds celulaPontos_[inicio_[c] .. inicio_[c + 1]).
    std::vector<std::uint32_t> celulaPontos_, inicio_;
    std::vector<double> celulaX_, celulaY_; // their positions, in the same order
    // Rows with a position the grid does not hold (far outside or not
    // finite): measured at every search.
    std::vector<std::uint32_t> fora_;
    std::vector<std::uint32_t> semPosicao_; // in stored order
    std::size_t comPosicao_ = 0;
    bool porRowid_ = false; // the rows come in increasing rowid
    double x0_ = 0, y0_ = 0, lado_ = 1;
    long long nx_ = 0, ny_ = 0;
};

} // namespace vorn::recursos

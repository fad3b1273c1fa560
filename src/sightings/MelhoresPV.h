#pragma once
// Second observers of a single detection: every lookout post rated as a
// candidate (the best posts) or every point of a 101 x 101 grid of 1 km
// around the point 25 km along the sight line (the best zone). Plain values
// in, the rows of the list out, as text.
#include "geo/PostosVigia.h"
#include "sightings/TabelaRumos.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorn::sightings {

// The first detection: its post's position (CodigoPV::PostoVigia::posicao)
// and its bearing text. The post is taken at whole metres (halves to even).
struct PrimeiraDeteccao {
    double xx = 0;
    double yy = 0;
    QString rumo;
};

struct PontoInteiro {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The point 25 km from (xx, yy) along the bearing (degrees), whole metres.
// Throws OverflowError when it does not fit.
PontoInteiro pontoReferencia25(double xx, double yy, double rumo);

// Km in the format "##.##" ("12.35", "7.", ".5").
QString textoKm(double km);
// The same of km given in hundredths.
QString textoKmCentesimas(qint64 c);
// Number text of hundredths (as numText(c / 100.0) writes it: "12.35", "7", "0.5").
QString textoCentesimas(qint64 c);
// "DistF": textoKm prefixed "00" below 10 and "0" below 100 by the value it
// shows, so that the column's text order follows the distances; empty from
// 10000 km on.
QString textoDistF(double km);

struct Pontuacao {
    QString texto = QStringLiteral("0"); // "Val."
    bool azul = false;                   // scored
};

// Score of a row from its texts ("DistF", "DistR", "RRPVs"), the detection's
// bearing text and the count of stable bearings: (50 - DistF) + DistR + NAzi,
// given only when DistF < 50, DistR < 25, the candidate is more than 15
// degrees off the sight line ahead or behind (the difference taken round the
// circle) and NAzi > 10.
Pontuacao pontuacaoPV(QStringView distF, QStringView distR, QStringView rrpvs, QStringView rumoDeteccao, int nAzi);

// A column of the list: header, width in twips, right-aligned or not.
struct Coluna {
    QString cabecalho;
    int largura = 0;
    bool direita = false;
};

// One row of the list: its texts, column by column, held one after another
// in one string, and whether its item text shows in blue.
class LinhaLista {
public:
    LinhaLista() = default;
    LinhaLista(const QStringList& textos, bool azul = false);

    int colunas() const { return static_cast<int>(fins_.size()); }
    // The text of column c (empty beyond the row).
    QStringView celula(int c) const;
    QStringList textos() const;

    // Adds text to the column being written; fechaColuna ends it.
    void acrescenta(QStringView texto) { texto_ += texto; }
    void acrescentaInteiro(qint64 n);
    // Hundredths as the number text writes them ("12.35", "7", "0.5").
    void acrescentaCentesimas(qint64 c);
    // Hundredths of km in the format "##.##" ("12.35", "7.", ".5").
    void acrescentaKm(qint64 c);
    void fechaColuna() { fins_.push_back(static_cast<int>(texto_.size())); }

    // A whole column at once.
    void junta(QStringView texto) { acrescenta(texto), fechaColuna(); }
    void juntaInteiro(qint64 n) { acrescentaInteiro(n), fechaColuna(); }
    void juntaCentesimas(qint64 c) { acrescentaCentesimas(c), fechaColuna(); }
    void juntaKm(qint64 c) { acrescentaKm(c), fechaColuna(); }

    void reserva(int caracteres, int colunas);

    bool azul = false;

private:
    QString texto_;
    QVarLengthArray<int, 16> fins_;
};

// "PV", "Rmin", "Dmin", "Rmax", "Dmax", "RRPVs", "DistF", "DistR", "Val."
// and one column per whole bearing "0" to "359": 369 columns.
const std::vector<Coluna>& colunasMelhoresPV();
// "Ponto", the same eight, then "x", "y", "NAzi", "NTAzi", "MAzi", "MTAzi".
const std::vector<Coluna>& colunasMelhorZona();

struct MelhoresPV {
    std::vector<LinhaLista> linhas;     // one per post, in the order given
    std::optional<TabelaRumos> despejo; // the table of the post named in the combo
};

// Rates every post as a second observer of the detection. The post whose
// code equals `codigoCombo` has its table kept for the dump. Posts without a
// position are left out.
MelhoresPV melhoresPV(const PrimeiraDeteccao& d, const std::vector<CodigoPV::PostoVigia>& postos,
                      const QString& codigoCombo);

// Rates the 10 201 grid points, south-west corner first, row by row to the
// north-east corner.
std::vector<LinhaLista> melhorZona(const PrimeiraDeteccao& d);

} // namespace vorn::sightings

#pragma once
// Triangulation of lookout-post detections into one Gauss-Militar point.
#include "geo/PostosVigia.h"

#include <QString>
#include <optional>
#include <vector>

namespace vorn::CodigoPV {

// The detection list as the triangulation sees it: entries numbered from 1
// in list order, each a post code and a bearing text ("Rumo" column).
class ListaDeteccoes {
public:
    virtual ~ListaDeteccoes() = default;
    virtual int quantos() const = 0;
    virtual QString posto(int indice) const = 0;
    virtual QString rumo(int indice) const = 0;
    // Index of the selected entry, 0 when none is selected.
    virtual int seleccionada() const = 0;
    virtual void remove(int indice) = 0;
};

// A detection list held in a vector.
class ListaDeteccoesVector : public ListaDeteccoes {
public:
    struct Entrada {
        QString posto;
        QString rumo;
    };

    std::vector<Entrada> entradas;
    int seleccao = 0; // 1-based, 0 for none

    int quantos() const override { return static_cast<int>(entradas.size()); }
    QString posto(int indice) const override { return entradas.at(indice - 1).posto; }
    QString rumo(int indice) const override { return entradas.at(indice - 1).rumo; }
    int seleccionada() const override { return seleccao; }
    void remove(int indice) override;
};

// Message for a detection whose post has no known position.
QString msgPostoDesconhecido(const QString& indicativo);
// Message for a detection whose bearing is not a number.
QString msgRumoInvalido(const QString& indicativo);

// Crosses the sight lines of every pair of detections and folds the
// crossings into a running mean (later pairs weigh more). Each post is
// looked up in `postos` and taken at its position rounded to whole metres
// (halves to even); a post that is not there or has no position is told as
// unknown (msgPostoDesconhecido), and one whose position field holds no
// number throws the field's platform::DbError. Writes x, y and
// returns true when every pair crossed (fewer than two entries give 0, 0).
// On the first failing pair it explains why through platform::messages()
// (a bearing beyond the range of a double: "6 - Capacidade excedida."),
// removes the selected entry (if any), leaves x, y untouched and returns
// false.
bool triangulaVisadas(ListaDeteccoes& lista, FontePostos& postos, double& x, double& y);

} // namespace vorn::CodigoPV

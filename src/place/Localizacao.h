#pragma once
// The location panel: the located place as the 19 texts the main window shows.
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace vorn::place {

struct Localizacao {
    QString txtDistrito, txtConcelho, txtFreguesia, txtLocal;
    QString txtINE, txtNut, txtLat, txtLon, txtX, txtY;
    QString TxtAfocelpa, txtPerimetro, txtRegiaoAgraria, TxtAps, txtNucleoFlorestal, TxtQO;
    QString txtcmaprox, txtcmarumo, txtcmadist;

    // Both x and y read as numbers greater than 0.
    bool localizado() const;
};

// Empties the first sixteen fields and, when asked, the three nearest-CMA
// fields; x and y then read "0".
void limpaLocalizacao(Localizacao& l, bool incluiCma);

// Nearest aerial-means centre of a point: the name, the distance in km with
// at most two decimals and the bearing from the centre to the point with at
// most one decimal. With no centre in the table the name becomes empty and
// the two numbers keep what the caller passed. Throws platform::DbError.
void cmaMaisProximo(const QSqlDatabase& db, double x, double y, QString& nome, double& distancia, double& rumo);

// The three nearest-CMA texts of the panel.
QString textoDistanciaCma(double distancia);  // "##0.00"
QString textoRumoCma(double rumo);            // number text

} // namespace vorn::place

#pragma once
// The location panel: the located place as the 19 texts the main window shows.
#include <QSqlDatabase>
#include <QString>
#include <exception>
#include <functional>

namespace vorn {
class LimitesAdmin;
}

namespace vorn::place {

struct LinhaToponimo;

struct Localizacao {
    QString txtDistrito, txtConcelho, txtFreguesia, txtLocal;
    QString txtINE, txtNut, txtLat, txtLon, txtX, txtY;
    QString TxtAfocelpa, txtPerimetro, txtRegiaoAgraria, TxtAps, txtNucleoFlorestal, TxtQO;
    QString txtcmaprox, txtcmarumo, txtcmadist;

    // Both x and y read as numbers greater than 0.
    bool localizado() const;
};

// What the fill reads: the toponymy database and the four boundary layers.
struct FontesLocal {
    QSqlDatabase bd;
    LimitesAdmin* freguesias = nullptr;
    LimitesAdmin* areasProtegidas = nullptr;
    LimitesAdmin* perimetros = nullptr;
    LimitesAdmin* afocelca = nullptr;
};

// Fills every field for a Gauss-Militar point (parish and nearest toponym
// from the point). `antesDoCma`, when given, runs once everything but the
// nearest CMA is filled (the map of "Calcular >>"). A failing lookup throws
// (platform::DbError, OverflowError) with the fields filled so far; the
// nearest-CMA step reports its own failures and goes on.
void preencheLocalizacao(Localizacao& l, double x, double y, const FontesLocal& fontes,
                         const std::function<void(const Localizacao&)>& antesDoCma = {});

// Fills every field from a toponym row: its stored position, parish code
// and name. Each step that fails is handed to `falha` and the next one runs;
// a Null position or parish code is handed over as error 94, and the fields
// that need it stay empty (x and y "0").
void preencheDoToponimo(Localizacao& l, const LinhaToponimo& linha, const FontesLocal& fontes,
                        const std::function<void(const std::exception&)>& falha);

// Empties the first sixteen fields and, when asked, the three nearest-CMA
// fields; x and y then read "0".
void limpaLocalizacao(Localizacao& l, bool incluiCma);

// Nearest aerial-means centre of a point: the name, the distance in km with
// at most two decimals and the bearing from the centre to the point with at
// most one decimal. With no centre in the table the name becomes empty and
// the two numbers keep what the caller passed. Centres without a usable
// position are left out, named in a notice when they differ from those named
// last. Throws platform::DbError.
void cmaMaisProximo(const QSqlDatabase& db, double x, double y, QString& nome, double& distancia, double& rumo);

// Takes now, for `db`, what the first fill and the first toponymy search
// would read and keep: the lookups' copies (Locator::aquece) and the
// aerial-means centres. Tells nothing; may run on any thread, on that
// thread's connection.
void aqueceLocalizacao(const QSqlDatabase& db);

// The three nearest-CMA texts of the panel.
QString textoDistanciaCma(double distancia); // "##0.00"
QString textoRumoCma(double rumo);           // number text

} // namespace vorn::place

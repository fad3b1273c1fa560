#pragma once
// Place lookups on the toponymy database: administrative names of a parish,
// the parish, areas and grid squares that hold a Gauss-Militar point, and
// the nearest toponym. Each takes the open toponymy connection (and the
// boundary layer it asks); outputs are pre-filled with their defaults and
// overwritten only when a row is found. Failures (no table or column, a Null
// where a value is needed, a failing layer) are thrown as platform::DbError
// (vorn::OverflowError for a point outside the 32-bit range), with the
// outputs as they were at that moment.
//
// The lookups reuse the connection's prepared statements, and the QO square,
// the nearest toponym and the names by code work on a copy of QO, Cartas25,
// continente, FregCart and the areas' tables taken per connection on first
// use (about 70 ms for the full data) and taken again once one of the tables
// it was read from may have changed (platform::guardadoDaLigacao).
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <cstdint>
#include <optional>

namespace vorn {
class LimitesAdmin;
}

namespace vorn::Locator {

inline const QString DESCONHECE_DISTRITO = QStringLiteral("BD Desconhece Distrito");
inline const QString DESCONHECE_CONCELHO = QStringLiteral("BD Desconhece Concelho");
inline const QString DESCONHECE_FREGUESIA = QStringLiteral("BD Desconhece Freguesia");
inline const QString DESCONHECE_LOCAL = QStringLiteral("BD Desconhece Local");

// Names and codes of the parish `codigoINE` (DDCCFF) from table FregCart.
// No row: the three "BD Desconhece ..." texts, NUT "0", postal code 0, and
// the agrarian region and forest nucleus untouched. A Null agrarian region
// or forest nucleus gives "-"; a Null postal code leaves 0.
void dadosAdministrativosINE(const QSqlDatabase& bd, std::int32_t codigoINE, QString& distrito, QString& concelho,
                             QString& freguesia, QString& nut, std::int32_t& codPostal, QString& regiaoAgraria,
                             QString& nucleoFlorestal);

// Parish of a point through the parish layer (x and y rounded to whole
// metres, halves to even), then its names from FregCart. No parish: the
// default texts, INE 0, fire-brigade code 0.
void freguesiaDoPonto(const QSqlDatabase& bd, LimitesAdmin& limitesFreguesias, double x, double y, QString& distrito,
                      QString& concelho, QString& freguesia, std::int32_t& codigoINE, std::int32_t& codBombeiros);

// Name of the forest perimeter / Afocelca square / protected area (with its
// class) that holds the point; the empty text when none.
void perimetroFlorestalDoPonto(const QSqlDatabase& bd, LimitesAdmin& limitesPerimetros, double x, double y,
                               QString& nome);
void quadriculaAfocelcaDoPonto(const QSqlDatabase& bd, LimitesAdmin& limitesAfocelca, double x, double y,
                               QString& nome);
void areaProtegidaDoPonto(const QSqlDatabase& bd, LimitesAdmin& limitesAreasProtegidas, double x, double y,
                          QString& nome, QString& classificacao);

// Code of the QO square holding the point (edges included, first in stored
// order); the empty text when x or y is not above 0 or no square holds it.
void quadriculaQODoPonto(const QSqlDatabase& bd, double x, double y, QString& codigo);

// The first row of QO, in stored order, whose code is `codigo` (letter case
// ignored, as the database compares): every column in table order with its
// value. No row: nullopt.
std::optional<QSqlRecord> quadriculaQOPorCodigo(const QSqlDatabase& bd, const QString& codigo);

// "name \ kind" of the nearest toponym: the nearest on the 1:25000 sheet that
// holds the point strictly inside, else the nearest closer than 1, 2, 3, 4,
// 5 km; "BD Desconhece Local" when none.
QString localMaisProximo(const QSqlDatabase& bd, double x, double y);

// Takes now, for `bd`, the copies that the first lookups would take. A
// table that cannot be read is left for the lookup that needs it to tell.
// May run on any thread, on that thread's connection.
void aquece(const QSqlDatabase& bd);

} // namespace vorn::Locator

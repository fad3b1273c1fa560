#pragma once
// The operational grid maps: "QO", the 5 x 5 block of 1 km squares of table
// QO around the located place's square ("tempQO.kml"), and the pieces that the
// sub-square maps share with it: the label styles, the square placemark, the
// label placemark and the reading of the located place's square.
#include "maps/MapaPrincipal.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <cstdint>
#include <optional>

namespace vorn::maps {

class DocumentoKml;

// What the window holds that the grid maps read.
struct EstadoQO {
    QString TxtQO;      // code of the located place's square
    QString txtX, txtY; // the located place, for the fire-list links
};

// Where the squares of QO come from.
class FonteQO {
public:
    virtual ~FonteQO() = default;
    // Code of the square that holds the point; "" when none.
    virtual QString quadriculaDoPonto(double x, double y) = 0;
    // The first row whose code is `codigo`: every column in table order.
    virtual std::optional<QSqlRecord> porCodigo(const QString& codigo) = 0;
};

// Table QO of an open toponymy database, through the place lookups and the
// copy of QO they keep per connection. Throws platform::DbError.
class QuadriculasQOBD : public FonteQO {
public:
    explicit QuadriculasQOBD(QSqlDatabase db) : db_(std::move(db)) {}
    QString quadriculaDoPonto(double x, double y) override;
    std::optional<QSqlRecord> porCodigo(const QString& codigo) override;

private:
    QSqlDatabase db_;
};

// The viewer's eye over the block of 5 x 5 squares, a little east of its
// middle: about 93 pixels a km, each square's code readable, and the block,
// its frame (5.5 km across) and the frame's corner labels, which reach
// further east than the frame, in sight in a map 700 pixels wide, clear of
// the viewer's compass and zoom buttons at the map's right edge.
inline constexpr double KM_VISTA_QO = 3;
inline constexpr double M_VISTA_QO_A_LESTE = 600;

inline const QString MSG_SEM_QUADRICULA =
    QStringLiteral("O local não tem quadrícula QO: localize primeiro um local dentro da grelha QO!...");
// The refusal of a code that names no square.
QString mensagemQuadriculaDesconhecida(const QString& codigo);

// A row of QO as the maps draw it.
struct QuadriculaQO {
    QSqlRecord linha;        // every column in table order
    QString codigo;          // qo
    double X_c = 0, Y_c = 0; // centre, as stored
};

// The row read for drawing. Throws platform::DbError naming the square and
// the column when X_c or Y_c is missing, Null or not a number.
QuadriculaQO leQuadricula(const QSqlRecord& linha);

// A column of the square as whole metres (halves to even). Throws
// platform::DbError as leQuadricula does, or when it leaves the 32-bit range.
std::int32_t metrosInteiros(const QuadriculaQO& q, const QString& coluna);

// The located place's square: the row of TxtQO without its leading and
// trailing blanks. nullopt, with the operator's message in `recusa`, when
// TxtQO is empty or blank or names no square.
std::optional<QuadriculaQO> quadriculaActual(const EstadoQO& estado, FonteQO& fonte, QString& recusa);

// The style of the squares' outlines and of the block's frame: a line with
// no label and no icon (DocumentoKml::estiloLinha).
inline constexpr char ESTILO_QUADRICULA[] = "quadricula";

// The label styles "limpinho" and "limpinho90" (the latter with a tilt), in
// that order: an invisible icon from the icon server, a small label; then
// ESTILO_QUADRICULA.
void estilosQuadricula(DocumentoKml& doc, const LigacoesWeb& bases);

// What a square placemark shows.
struct Quadricula {
    QString nome;                      // escaped when written
    QString titulo;                    // "<description>..." before the balloon
    QString corpo;                     // the balloon's body, already escaped
    double xLigacao = 0, yLigacao = 0; // point of the weather and wind links
    QString px, py;                    // texts of the maps-page and fire-frequency links
    double W = 0, E = 0, S = 0, N = 0; // ring: west, east, south, north edges
};

// The square's outline (clockwise from the south-west corner, style
// "quadricula") with its balloon; the fire-list link carries the located
// place of `estado`.
void marcadorQuadricula(DocumentoKml& doc, const Quadricula& q, const EstadoQO& estado, int ano,
                        const LigacoesWeb& bases);

// A label at a point: a placemark with an empty description and the style
// `estilo` ("limpinho" or "limpinho90").
void etiquetaQuadricula(DocumentoKml& doc, const QString& nome, const QString& estilo, double x, double y);

// Writes the grid map of the located place's square into `caminho`: the 5 x 5
// squares with their labels, the frame and its eight corner labels. Refused
// (nothing written) when TxtQO names no square. Throws platform::DbError
// from the lookups and for a square whose needed values are damaged.
MapaEscrito documentoQO(const EstadoQO& estado, FonteQO& fonte, const QString& caminho, int ano,
                        const LigacoesWeb& bases);

// The whole "QO" action: writes "tempQO.kml" in the program folder and hands
// it to the viewer; a refusal or a failure is told. The caller then runs the
// main map when the result is Escrito.
MapaEscrito mapaQO(const EstadoQO& estado, FonteQO& fonte, const LigacoesWeb& bases);

} // namespace vorn::maps

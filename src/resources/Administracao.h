#pragma once
// The administration of two tables of the toponymy database: the lookout
// posts (postos_vigia) and the airstrips, helipads and aerial-means centres
// (pistas_geral). Each operation takes the editor as the window holds it,
// checks it, writes at most one row and says whether it wrote.
//
// Every check that refuses shows its fixed text in a plain box, and nothing
// is written. The checks and the write of one operation run in one
// transaction: a write that fails is told ("number - description") and
// leaves the table as it was. Every value reaches the database bound; texts
// compare without regard to letter case. The hourglass shows while the
// database is read. None of them throws.
#include "resources/ListaRecursos.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace vorn::recursos {

// ---- Texts shared by both tabs

inline const QString MSG_SEM_REGISTO = QStringLiteral("Tem de seleccionar um registo!...");
inline const QString MSG_SEM_X = QStringLiteral("Tem de seleccionar uma coordenada x!...");
inline const QString MSG_SEM_Y = QStringLiteral("Tem de seleccionar uma coordenada y!...");

// A coordinate box: its number when the whole text (blanks around it aside)
// is one number other than 0, fractions included; none for an empty text,
// blanks, 0, "abc", "12abc", "150000,5" or "1E400".
std::optional<double> coordenadaEditor(const QString& texto);

// True when the point (x, y) has a position in WGS84.
bool convertivelWgs84(double x, double y);

// ---- Lookout posts

inline const QString MSG_SEM_INDICATIVO = QStringLiteral("Tem de seleccionar um indicativo!...");
inline const QString MSG_SEM_DESIGNACAO = QStringLiteral("Tem de seleccionar uma designação!...");
inline const QString MSG_INDICATIVO_REPETIDO = QStringLiteral("Já existe um posto de vigia com o mesmo indicativo!...");
inline const QString MSG_DESIGNACAO_REPETIDA = QStringLiteral("Já existe um posto de vigia com a mesma designação!...");
inline const QString MSG_COORDENADAS_POSTO_REPETIDAS =
    QStringLiteral("Já existe um posto de vigia com as mesmas coordenadas!...");
inline const QString MSG_POSTO_INEXISTENTE = QStringLiteral("Não existe nehum posto com o id seleccionado!...");

// Every post in stored order: columns "Nome" (the indicativo), "designacao",
// "xx", "yy", half the list's width each; tag `id`. No post: the rows go,
// the columns stay.
Lista listaPostosVigia(const AbreBase& toponimia);

// The post editor: the texts of its five boxes.
struct EditorPosto {
    QString id; // of the picked post; empty when none is picked
    QString indicativo, designacao, x, y;
    bool operator==(const EditorPosto&) const = default;
};

// A listed post picked: the editor takes the row's texts as listed and,
// while the post is still in the table, its id (found by the row's tag).
EditorPosto escolhePosto(const AbreBase& toponimia, const Linha& linha);

// Checks (indicativo, designation, x, y, then no other post with the same
// indicativo, designation or position) and adds the post; its id is set by
// the table, or as the next after the highest where the table sets none.
// x and y are stored as typed; they pass when the whole metres that the
// triangulation reads of them (rounded half to even) are within 32 bits and
// have a position in WGS84.
bool adicionaPosto(const AbreBase& toponimia, const EditorPosto& e);
// The picked post (refused without one, or when it is gone) rewritten after
// the checks of the add, the post itself not counting as a duplicate.
bool editaPosto(const AbreBase& toponimia, const EditorPosto& e);
// The picked post deleted once the operator confirms it.
bool apagaPosto(const AbreBase& toponimia, const EditorPosto& e);

// ---- Airstrips, helipads and aerial-means centres

inline const QString MSG_SEM_CODIGO = QStringLiteral("Tem de seleccionar um codigo!...");
inline const QString MSG_SEM_NOME = QStringLiteral("Tem de seleccionar um nome!...");
inline const QString MSG_CODIGO_REPETIDO = QStringLiteral("Já existe uma pista com o mesmo código!...");
inline const QString MSG_NOME_REPETIDO = QStringLiteral("Já existe uma pista com a mesma nome!...");
inline const QString MSG_COORDENADAS_PISTA_REPETIDAS =
    QStringLiteral("Já existe uma pista com as mesmas coordenadas!...");
inline const QString MSG_PISTA_INEXISTENTE = QStringLiteral("Não existe nenhuma pista  seleccionada!...");

// Kinds as the editor writes them.
inline const QString TIPO_PISTA = QStringLiteral("PISTA");
inline const QString TIPO_HELIPISTA = QStringLiteral("HELIPISTA");

// The strip editor.
struct EditorPista {
    QString id; // `codigo pista` of the picked strip as stored; empty when none is picked
    QString codigo, nome;
    bool helipista = false; // the two options of "Tipo"; neither may be chosen
    bool pista = false;
    bool cma = false;
    QString x, y;
    // The picked strip's row of the table (its rowid): codes may repeat.
    // Invalid when none is picked.
    QVariant linha = QVariant();
    bool operator==(const EditorPista&) const = default;
};

// A listed strip picked by its tag (`codigo pista`) and its row `linha`
// (the first strip with that code when no row is given): the editor shows
// the strip as stored, the option of its kind (letter case ignored; neither
// for a strip of another kind or none) and its CMA flag. When it is gone,
// only the code box is filled.
EditorPista escolhePista(const AbreBase& toponimia, const QVariant& tag, const QVariant& linha = QVariant());

// Checks (code, name, x, y, then no other strip with the same code, name or
// position) and adds the strip: kind "HELIPISTA" with that option chosen,
// else "PISTA"; lat and lon from x and y, in the form the table holds them.
// x and y are stored as typed (the table holds fractions); they pass when
// the point has a position in WGS84.
bool adicionaPista(const AbreBase& toponimia, const EditorPista& e);
// The picked strip (`e.id` and `e.linha`; refused without one, or when it
// is gone) rewritten after the checks of the add, the strip itself not counting as a
// duplicate. With neither option chosen its kind stays as stored. An x or y
// box that still shows the stored value keeps it exactly; lat and lon follow
// a moved position (or are filled where empty). Once written, `e.id` takes
// the code now stored.
bool editaPista(const AbreBase& toponimia, EditorPista& e);
// The picked strip deleted once the operator confirms it.
bool apagaPista(const AbreBase& toponimia, const EditorPista& e);

// How a table holds lat and lon: decimal degrees (as numbers or texts, the
// longitude east- or west-positive), or degrees, minutes and seconds texts
// ("N38º34'12''", "W7º54'3''", or without the letters).
struct FormaLatLon {
    enum Tipo { Numero, TextoDecimal, TextoGMS, TextoGMSSemLetra };
    Tipo tipo = Numero;
    bool oestePositiva = false;
    bool operator==(const FormaLatLon&) const = default;
};

// The form of the first strip (stored order) that has both; decimal degree
// numbers east-positive for a table with none. Throws platform::DbError.
FormaLatLon formaLatLon(const QSqlDatabase& bd);
// lat and lon of a Gauss-Militar point in that form (decimal degrees to six
// places); two Nulls where the point cannot be converted.
std::pair<QVariant, QVariant> latLonDaPista(double x, double y, const FormaLatLon& forma);

} // namespace vorn::recursos

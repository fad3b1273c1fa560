#pragma once
// The lookout-post detections: one row of the list LVDeteccoes per post.
// Rows are numbered from 1 in list order; every value is text.
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class QTreeWidget;

namespace vorn::app {

// Date-time text of a detection (24-hour clock).
inline const QString FORMATO_DH = QStringLiteral("HH:mm dd/MM/yyyy");

struct Deteccao {
    QString posto;                                     // "PV": postos_vigia.indicativo
    QString rumo;                                      // "Rumo": degrees from grid north, as typed
    QString dataHora;                                  // "DH": "HH:mm dd/MM/yyyy"
    QString primeiraDeteccao = QStringLiteral("True"); // "1ªDetecção"
    bool operator==(const Deteccao&) const = default;
};

QString textoDataHora(const QDateTime& dh);
// Invalid QDateTime when the text is not "HH:mm dd/MM/yyyy".
QDateTime leDataHora(const QString& texto);

// Removes every column and row of the list and adds the five columns "PV",
// "Rumo", "DH", "1ªDetecção", "PV", each a quarter of the list's width less
// 50 twips. The text argument is not used (callers pass "0").
void preparaListaDeteccoes(QTreeWidget* lista, const QString& naoUsado = QStringLiteral("0"));

int numeroDeteccoes(const QTreeWidget* lista);
// Row `numero` (from 1); nothing when there is no such row.
std::optional<Deteccao> deteccao(const QTreeWidget* lista, int numero);
std::vector<Deteccao> deteccoes(const QTreeWidget* lista);
// Number of the row of the post (texts equal character for character), 0 when
// the post has no row.
int procuraPosto(const QTreeWidget* lista, const QString& posto);
// Number of the selected row, 0 when none is selected.
int deteccaoSeleccionada(const QTreeWidget* lista);
// Selects row `numero` (0 or an unknown number clears the selection).
void seleccionaDeteccao(QTreeWidget* lista, int numero);

// Appends a row and selects it; gives its number.
int acrescentaDeteccao(QTreeWidget* lista, const Deteccao& d);
// Rewrites row `numero` in place and selects it; false when there is no such row.
bool escreveDeteccao(QTreeWidget* lista, int numero, const Deteccao& d);
// Removes row `numero` (the rows after it move up); false when there is none.
bool removeDeteccao(QTreeWidget* lista, int numero);
void limpaDeteccoes(QTreeWidget* lista);

} // namespace vorn::app

#pragma once
// Helpers shared by every window: the message of a trapped failure, list
// exports (Excel workbook and "lixo.txt"), sort on a column click, type-ahead
// completion of a combo box and the topmost placement of a window.
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <cstdint>
#include <exception>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;
class QComboBox;
class QLabel;
class QModelIndex;
class QTreeView;
class QTreeWidget;
class QWidget;

namespace vorn::widgets {

// Key code of Backspace: the completion does nothing after it.
inline constexpr std::int32_t TECLA_BACKSPACE = 8;

// Exports the list (header row, then the items column by column) to a new
// workbook, numbers as number cells, in a private temporary folder (mode
// 0700, the workbook 0600) and opens it with the desktop's program. The
// folder stays while the program runs and is removed when it ends.
// A failure shows "number - description" and ends the export.
void exportaListaExcel(QTreeWidget* lista);
// The same for the rows of a table model (DisplayRole texts, horizontal headers).
void exportaListaExcel(const QAbstractItemModel* lista);

// Writes "lixo.txt" in the program folder: every value followed by ";",
// lines ended by CR LF, 8-bit text (Windows-1252). Normal layout: the header
// texts, then one line per item. Transposed: one line of the item texts, then
// one line per column with the value of every item. A failure shows
// "number - description" and leaves the previous file as it was.
void exportaListaTexto(QTreeWidget* lista, bool transposto);
void exportaListaTexto(const QAbstractItemModel* lista, bool transposto);

// Same export into the file `caminho` (the program-folder one uses it).
void exportaListaTexto(QTreeWidget* lista, bool transposto, const QString& caminho);
void exportaListaTexto(const QAbstractItemModel* lista, bool transposto, const QString& caminho);

// The bytes that the text export writes for the list.
QByteArray textoLista(QTreeWidget* lista, bool transposto);
QByteArray textoLista(const QAbstractItemModel* lista, bool transposto);

// Type-ahead: completes the combo's text to the first entry of its list that
// begins with it (letter case ignored) and selects the completed tail.
// Nothing happens when the text is empty or `tecla` is Backspace (8).
void autoCompletaCombo(QComboBox* combo, std::int32_t tecla);
// The same completion of a text that the program has just set (a restore),
// leaving the focus where it is.
void completaTextoPosto(QComboBox* combo, std::int32_t tecla);

// Wires the type-ahead of an editable combo: each key typed in it, whether
// it reaches the combo or its line edit, is kept in `ultimaTecla` (which
// outlives the combo) before the text changes, and every change of the text
// that the operator types is then completed with that key
// (autoCompletaCombo). A text or list set by the program is not completed.
void ligaAutoCompletaCombo(QComboBox* combo, std::int32_t& ultimaTecla);

// An item of a list that ordenaColunaLista sorts: its texts compare as the
// operator reads them, as the collation TEXTO compares (letter case ignored,
// accented letters beside their base letter). Lists that stay sorted while
// they are filled create their rows as these.
class ItemLista : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The values and flags of another row (not its children).
    explicit ItemLista(const QTreeWidgetItem& outro) : QTreeWidgetItem(outro) {}
    bool operator<(const QTreeWidgetItem& outro) const override;
};

// Column click: turns sorting on, sorts on `coluna` (0 for the item text) in
// text order as the operator reads it (see ItemLista; the list's rows become
// ItemLista) and toggles the list's one sort order (the first click sorts
// descending).
void ordenaColunaLista(QTreeWidget* lista, int coluna);
// The same for a view over a model: the model sorts (QAbstractItemModel::sort).
void ordenaColunaLista(QTreeView* lista, int coluna);

// A list whose cells its columns cut: the operator reads a cut cell whole in
// its tooltip (a cell shown whole keeps a tooltip of its own, such as its
// row's summary), and widens a column by dragging its header's edge. The widths stay as the list set them.
// Installing it again on the same list changes nothing.
void dicasTextoCortado(QAbstractItemView* lista);
// The same for a label that its box cuts.
void dicasTextoCortado(QLabel* rotulo);

// The whole text of the cell when the list shows only part of it (its column
// too narrow, or the cell partly beyond the list's edge), else empty.
QString textoCortado(const QAbstractItemView* lista, const QModelIndex& celula);
// The label's text when its box shows only part of it, else empty.
QString textoCortado(const QLabel* rotulo);

// Places the window above all others (`sempre` true) or releases it, without
// moving or resizing it. Returns non-zero when it was made topmost, 0 when
// released (or when there is no window).
std::int32_t janelaSempreVisivel(QWidget* janela, bool sempre);

} // namespace vorn::widgets

#pragma once
// The toponymy search frame as the main window and the navigation window both
// hold it: district and council pickers, INE code entry, the letters and the
// results tree, wired the same way in both.
#include "platform/Lista.h"

#include <QIcon>
#include <QList>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorn::widgets {

struct QuadroPesquisa {
    QComboBox* ComDistrito = nullptr;
    QComboBox* ComConcelho = nullptr;
    QCheckBox* CKConcelho = nullptr;       // "Concelho:"
    QRadioButton* Option5 = nullptr;       // "Distrito/Conc."
    QRadioButton* Option6 = nullptr;       // "Cod. Ine"
    QGroupBox* F_DDCC = nullptr;
    QGroupBox* F_INE = nullptr;
    QLineEdit* txtINE_intro = nullptr;
    QLabel* LBDis = nullptr;
    QLabel* LBConc = nullptr;
    QRadioButton* OptmeioPalavra = nullptr;  // "Meio" (else "Ini.")
    QLineEdit* letras = nullptr;
    QTreeWidget* TVLocais = nullptr;
    const QList<QIcon>* ImageList1 = nullptr;  // pictures 9 (root) and 10 (toponym)
    // Opens the toponymy database afresh for each lookup.
    platform::AbreBase toponimia;
    // Where the pickers' type-ahead keeps the last key (ligaAutoCompletaCombo).
    std::int32_t* ultimaTecla = nullptr;
};

// Where a results node keeps its Key (text) and its Tag (whole number).
inline constexpr int PAPEL_CHAVE = Qt::UserRole;
inline constexpr int PAPEL_TAG = Qt::UserRole + 1;

// The 19 pictures of a window's image list: picture n is [n - 1].
QList<QIcon> imagensArvore();

// Wires the frame: type-ahead in both pickers, the district's councils when
// the operator leaves the district picker, the council picker enabled with
// its box, the two code frames following the options, and the INE code
// entry (a code found fills both pickers, then `codigoEncontrado` runs).
void ligaQuadroPesquisa(QObject* dono, const QuadroPesquisa& q, std::function<void()> codigoEncontrado);

// Refills the council picker with the councils of the picked district (all
// of them for an unknown district); no council leaves it as it was.
void preencheConcelhos(const QuadroPesquisa& q);

// "Pesquisar": writes the last search (with the district of the occurrence
// servers, `cpdNome` and `cpdCodigo`), then lists the toponyms of the
// council (or district) whose names hold the letters under a root node, or
// the nothing-found node alone. A failed search empties the tree and is told.
void pesquisaLocais(const QuadroPesquisa& q, const QString& cpdNome, const QString& cpdCodigo);

// The node's Tag (0 for none) and Key.
int tagDoNo(const QTreeWidgetItem* no);
QString chaveDoNo(const QTreeWidgetItem* no);

} // namespace vorn::widgets

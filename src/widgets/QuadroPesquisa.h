#pragma once
// The toponymy search frame as the main window and the navigation window both
// hold it: district and council pickers, INE code entry, the letters and the
// results tree, wired the same way in both.
#include "place/PesquisaToponimia.h"
#include "platform/Lista.h"

#include <QAbstractItemModel>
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
class QTreeView;
class QWidget;

namespace vorn::widgets {

struct QuadroPesquisa {
    QComboBox* ComDistrito = nullptr;
    QComboBox* ComConcelho = nullptr;
    QCheckBox* CKConcelho = nullptr; // "Concelho:"
    QRadioButton* Option5 = nullptr; // "Distrito/Conc."
    QRadioButton* Option6 = nullptr; // "Cod. Ine"
    QGroupBox* F_DDCC = nullptr;
    QGroupBox* F_INE = nullptr;
    QLineEdit* txtINE_intro = nullptr;
    QLabel* LBDis = nullptr;
    QLabel* LBConc = nullptr;
    QRadioButton* OptmeioPalavra = nullptr; // "Meio" (else "Ini.")
    QLineEdit* letras = nullptr;
    QTreeView* TVLocais = nullptr;            // over a ModeloLocais (criaArvoreLocais)
    const QList<QIcon>* ImageList1 = nullptr; // pictures 9 (root) and 10 (toponym)
    // Opens the toponymy database afresh for each lookup.
    platform::AbreBase toponimia;
    // Where the pickers' type-ahead keeps the last key (ligaAutoCompletaCombo).
    std::int32_t* ultimaTecla = nullptr;
};

// The search frame of a window that holds the frame's controls under their names.
template <class Janela>
QuadroPesquisa quadroDaJanela(const Janela& j, platform::AbreBase toponimia, std::int32_t* ultimaTecla)
{
    return {j.ComDistrito,        j.ComConcelho, j.CKConcelho, j.Option5,        j.Option6, j.F_DDCC,   j.F_INE,
            j.txtINE_intro,       j.LBDis,       j.LBConc,     j.OptmeioPalavra, j.letras,  j.TVLocais, &j.ImageList1,
            std::move(toponimia), ultimaTecla};
}

// Where a results node keeps its Key (text) and its Tag (whole number).
inline constexpr int PAPEL_CHAVE = Qt::UserRole;
inline constexpr int PAPEL_TAG = Qt::UserRole + 1;

// The results of a search as the tree shows them: one root node ("Concelho:
// ..." or the nothing-found text, Tag 1, Key "Locais") and under it a node
// for each toponym found (Tag 2, Key "N<id>"), in the search's order. The
// nodes are answered from the results as the view asks for them, a node's
// text written when it is asked for.
class ModeloLocais final : public QAbstractItemModel {
public:
    using QAbstractItemModel::QAbstractItemModel;

    // The results shown in place of the ones before; the pictures of the root
    // and of a toponym.
    void mostra(place::ResultadoLista r, const QIcon& raiz, const QIcon& toponimo);
    // No node at all.
    void limpa();
    // The root node (invalid when there is none).
    QModelIndex raiz() const;

    QModelIndex index(int linha, int coluna, const QModelIndex& pai = {}) const override;
    QModelIndex parent(const QModelIndex& no) const override;
    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& no, int papel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& no) const override;

private:
    bool temRaiz_ = false;
    place::ResultadoLista r_;
    QIcon raiz_, toponimo_;
};

// The results tree of a search frame at its place in twips: one column
// without a header, as wide as its longest text and scrolling sideways
// (places of one name differ only at the end), one node chosen at a time.
QTreeView* criaArvoreLocais(QWidget* pai, const char* nome, int l, int t, int w, int h);

// The tree's model (null for a tree that criaArvoreLocais did not make).
ModeloLocais* modeloLocais(const QTreeView* arvore);

// Shows the results in the tree: the root expanded when something was
// found, the column fitted to the texts.
void mostraResultados(QTreeView* arvore, place::ResultadoLista r, const QIcon& raiz, const QIcon& toponimo);
void mostraResultados(QTreeView* arvore, place::ResultadoPesquisa r, const QIcon& raiz, const QIcon& toponimo);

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

// "Pesquisar": lists the toponyms of the council (or district) whose names
// hold the letters under a root node, or the nothing-found node alone, and
// once the tree is painted writes the last search (with the district of the
// occurrence servers, `cpdNome` and `cpdCodigo`). A failed search empties
// the tree and is told.
void pesquisaLocais(const QuadroPesquisa& q, const QString& cpdNome, const QString& cpdCodigo);

// The node's Tag (0 for none) and Key.
int tagDoNo(const QModelIndex& no);
QString chaveDoNo(const QModelIndex& no);

// The chosen node of the tree (invalid for none).
QModelIndex noEscolhido(const QTreeView* arvore);

} // namespace vorn::widgets

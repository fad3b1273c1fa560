#include "widgets/ListHelpers.h"

#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "platform/Xlsx.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeWidget>
#include <QWidget>

#include <memory>
#include <vector>

namespace vorn::widgets {

namespace {

// Error numbers of file failures, as the run time numbers them.
constexpr int ERRO_CAMINHO_NAO_ENCONTRADO = 76;
constexpr int ERRO_ACESSO_FICHEIRO = 75;
constexpr int ERRO_ESCRITA = 57;
// No program could take the workbook (the spreadsheet program is missing).
constexpr int ERRO_SEM_PROGRAMA = 429;

// The folders of the workbooks handed to the spreadsheet program, which
// reads each one after its export returns: kept while the program runs and
// removed, with what they hold, when it ends.
std::vector<std::unique_ptr<QTemporaryDir>>& pastasDosLivros()
{
    static std::vector<std::unique_ptr<QTemporaryDir>> pastas;
    return pastas;
}

void mostraErro(int numero, const QString& descricao)
{
    platform::messages().show(QString::number(numero) + QStringLiteral(" - ") + descricao, platform::MsgKind::Plain);
}

// Text of row i, column c (the item text for column 0).
QString valor(const QAbstractItemModel* m, int linha, int coluna)
{
    return m->data(m->index(linha, coluna)).toString();
}

// Windows-1252: Latin-1 plus the printable characters of 0x80..0x9F;
// what has no place in it becomes "?".
QByteArray paraCp1252(const QString& texto)
{
    static const char16_t altos[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray out;
    out.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t u = texto.at(i).unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char c = '?';
        for (int k = 0; k < 32; ++k)
            if (altos[k] != 0 && altos[k] == u) {
                c = static_cast<char>(0x80 + k);
                break;
            }
        // A surrogate pair is one character: one "?".
        if (QChar::isHighSurrogate(u) && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) ++i;
        out.append(c);
    }
    return out;
}

// Keeps the last key typed in a type-ahead combo.
class GuardaTecla : public QObject {
public:
    GuardaTecla(std::int32_t& ultimaTecla, QObject* pai) : QObject(pai), ultimaTecla_(ultimaTecla) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Backspace)
                ultimaTecla_ = TECLA_BACKSPACE;
            else if (!k->text().isEmpty())
                ultimaTecla_ = k->text().at(0).unicode();
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::int32_t& ultimaTecla_;
};

// The header texts, then one row per item: its text, then its sub-items.
std::vector<QStringList> linhasLista(const QAbstractItemModel* lista)
{
    const int n = lista->columnCount();
    const int m = lista->rowCount();
    std::vector<QStringList> linhas(static_cast<std::size_t>(m) + 1);
    for (int j = 0; j < n; ++j) linhas[0] << lista->headerData(j, Qt::Horizontal).toString();
    for (int i = 0; i < m; ++i)
        for (int c = 0; c < n; ++c) linhas[static_cast<std::size_t>(i) + 1] << valor(lista, i, c);
    return linhas;
}

void escreveLinha(QByteArray& out, const QStringList& valores)
{
    for (const QString& v : valores) {
        out += paraCp1252(v);
        out += ';';
    }
    out += "\r\n";
}

} // namespace

QByteArray textoLista(const QAbstractItemModel* lista, bool transposto)
{
    QByteArray out;
    if (!lista) return out;
    if (!transposto) {
        for (const QStringList& l : linhasLista(lista)) escreveLinha(out, l);
    } else {
        const int n = lista->columnCount();
        const int m = lista->rowCount();
        QStringList primeira;
        for (int i = 0; i < m; ++i) primeira << valor(lista, i, 0);
        escreveLinha(out, primeira);
        for (int c = 0; c < n; ++c) {
            QStringList l;
            for (int i = 0; i < m; ++i) l << valor(lista, i, c);
            escreveLinha(out, l);
        }
    }
    return out;
}

QByteArray textoLista(QTreeWidget* lista, bool transposto)
{
    return textoLista(lista ? lista->model() : nullptr, transposto);
}

void exportaListaTexto(QTreeWidget* lista, bool transposto)
{
    exportaListaTexto(lista ? lista->model() : nullptr, transposto);
}

void exportaListaTexto(const QAbstractItemModel* lista, bool transposto)
{
    exportaListaTexto(lista, transposto, QDir(platform::programFolder()).filePath(QStringLiteral("lixo.txt")));
}

void exportaListaTexto(QTreeWidget* lista, bool transposto, const QString& caminho)
{
    exportaListaTexto(lista ? lista->model() : nullptr, transposto, caminho);
}

void exportaListaTexto(const QAbstractItemModel* lista, bool transposto, const QString& caminho)
{
    if (!lista) return;
    const QFileInfo info(caminho);
    if (!info.absoluteDir().exists()) {
        mostraErro(ERRO_CAMINHO_NAO_ENCONTRADO,
                   QStringLiteral("Caminho não encontrado: %1").arg(QDir::toNativeSeparators(info.absolutePath())));
        return;
    }
    const QByteArray bytes = textoLista(lista, transposto);
    // The file is replaced whole or not at all: a failed export keeps the
    // previous one intact.
    QSaveFile f(caminho);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly)) {
        mostraErro(ERRO_ACESSO_FICHEIRO,
                   QStringLiteral("Erro de acesso ao ficheiro: %1").arg(QDir::toNativeSeparators(caminho)));
        return;
    }
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        f.cancelWriting();
        mostraErro(ERRO_ESCRITA,
                   QStringLiteral("Erro ao escrever o ficheiro: %1").arg(QDir::toNativeSeparators(caminho)));
    }
}

void exportaListaExcel(QTreeWidget* lista) { exportaListaExcel(lista ? lista->model() : nullptr); }

void exportaListaExcel(const QAbstractItemModel* lista)
{
    if (!lista) return;

    // A private folder of the operator's (mode 0700, made under a name no one
    // can guess) that stays after this call: the desktop's program opens the
    // workbook in it once we are done. It goes when the program ends.
    auto guardada =
        std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("vorn-lista-XXXXXX")));
    QTemporaryDir& pasta = *guardada;
    if (!pasta.isValid()) {
        mostraErro(ERRO_ACESSO_FICHEIRO, QStringLiteral("Não foi possível criar uma pasta temporária em %1")
                                             .arg(QDir::toNativeSeparators(QDir::tempPath())));
        return;
    }
    const QString caminho = pasta.filePath(QStringLiteral("lista.xlsx"));

    const platform::XlsxErro e = platform::escreveXlsx(caminho, QStringLiteral("Folha1"), linhasLista(lista));
    if (e.numero != 0) {
        mostraErro(e.numero, e.descricao);
        return;
    }
    pastasDosLivros().push_back(std::move(guardada));
    // The workbook stays where it is until the program ends, so that it can
    // also be opened by hand.
    if (!platform::shell().open(caminho))
        mostraErro(ERRO_SEM_PROGRAMA,
                   QStringLiteral("Não há programa para abrir o livro %1").arg(QDir::toNativeSeparators(caminho)));
}

namespace {

void completaCombo(QComboBox* combo, std::int32_t tecla, bool tomaFoco)
{
    if (!combo || !combo->isEditable()) return;
    const QString texto = combo->currentText();
    if (texto.isEmpty() || tecla == TECLA_BACKSPACE) return;

    const qsizetype k = texto.size();
    const QString alvo = texto.toUpper();
    for (int i = 0; i < combo->count(); ++i) {
        const QString entrada = combo->itemText(i);
        if (entrada.left(k).toUpper() != alvo) continue;
        // A combo whose frame is hidden cannot take the focus: the operator
        // types elsewhere.
        if (tomaFoco && combo->isVisibleTo(combo->window())) combo->setFocus();
        // Setting the text raises the combo's change again; that completion
        // finds this same entry, and the selection set below is what stays.
        combo->setEditText(entrada);
        if (QLineEdit* le = combo->lineEdit()) le->setSelection(static_cast<int>(k), static_cast<int>(entrada.size()));
        return;
    }
}

} // namespace

void autoCompletaCombo(QComboBox* combo, std::int32_t tecla) { completaCombo(combo, tecla, true); }

void completaTextoPosto(QComboBox* combo, std::int32_t tecla) { completaCombo(combo, tecla, false); }

void ligaAutoCompletaCombo(QComboBox* combo, std::int32_t& ultimaTecla)
{
    if (!combo) return;
    // The focus stays on the combo, which hands the keys to its line edit
    // without the line edit's filters seeing them: both are watched.
    auto* guarda = new GuardaTecla(ultimaTecla, combo);
    combo->installEventFilter(guarda);
    QLineEdit* le = combo->lineEdit();
    if (!le) return;
    le->installEventFilter(guarda);
    // Only the operator's own typing is completed: a text or a list that
    // the program sets (a refill, a restore) is left as set, and the focus
    // stays where the operator is typing.
    QObject::connect(le, &QLineEdit::textEdited, combo,
                     [combo, &ultimaTecla] { autoCompletaCombo(combo, ultimaTecla); });
}

bool ItemLista::operator<(const QTreeWidgetItem& outro) const
{
    const QTreeWidget* lista = treeWidget();
    const int coluna = lista ? lista->sortColumn() : 0;
    return platform::comparaTexto(text(coluna), outro.text(coluna)) < 0;
}

namespace {

// The list's rows as ItemLista, in place, each with its values, flags,
// children, selection and expansion; the current row stays current.
void comoItensLista(QTreeWidget* lista)
{
    // Rows go back where they were: the list sorts again afterwards.
    lista->setSortingEnabled(false);
    QTreeWidgetItem* actual = lista->currentItem();
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* antigo = lista->topLevelItem(i);
        if (dynamic_cast<ItemLista*>(antigo)) continue;
        auto* novo = new ItemLista(*antigo);
        novo->addChildren(antigo->takeChildren());
        const bool seleccionado = antigo->isSelected(), aberto = antigo->isExpanded();
        const bool eraActual = antigo == actual;
        delete lista->takeTopLevelItem(i);
        lista->insertTopLevelItem(i, novo);
        novo->setSelected(seleccionado);
        novo->setExpanded(aberto);
        if (eraActual) lista->setCurrentItem(novo, 0, QItemSelectionModel::NoUpdate);
    }
}

// The order belongs to the list, not to the column; a list starts
// ascending, so its first click sorts descending.
Qt::SortOrder alternaOrdem(QObject* lista)
{
    static const char* const propriedade = "vornOrdemLista";
    const QVariant guardada = lista->property(propriedade);
    const Qt::SortOrder actual = guardada.isValid() ? static_cast<Qt::SortOrder>(guardada.toInt()) : Qt::AscendingOrder;
    const Qt::SortOrder nova = actual == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    lista->setProperty(propriedade, static_cast<int>(nova));
    return nova;
}

} // namespace

void ordenaColunaLista(QTreeWidget* lista, int coluna)
{
    if (!lista || coluna < 0 || coluna >= lista->columnCount()) return;
    comoItensLista(lista);
    const Qt::SortOrder nova = alternaOrdem(lista);
    lista->setSortingEnabled(true);
    lista->sortItems(coluna, nova);
}

void ordenaColunaLista(QTreeView* lista, int coluna)
{
    if (!lista || !lista->model() || coluna < 0 || coluna >= lista->model()->columnCount()) return;
    const Qt::SortOrder nova = alternaOrdem(lista);
    lista->header()->setSortIndicatorShown(true);
    {
        // The indicator only: the model is sorted once, below.
        const QSignalBlocker bloqueio(lista->header());
        lista->header()->setSortIndicator(coluna, nova);
    }
    lista->model()->sort(coluna, nova);
}

namespace {

// Shows the whole text of a cut cell or label when the pointer rests on it.
class DicaTextoCortado : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::ToolTip) return QObject::eventFilter(o, e);
        const auto* ajuda = static_cast<QHelpEvent*>(e);
        QString texto;
        QRect zona;
        if (auto* rotulo = qobject_cast<QLabel*>(o)) {
            if (!rotulo->toolTip().isEmpty()) return false;
            texto = textoCortado(rotulo);
            zona = rotulo->rect();
        } else if (auto* lista = qobject_cast<QAbstractItemView*>(o->parent())) {
            const QModelIndex celula = lista->indexAt(ajuda->pos());
            if (!celula.isValid()) return false;
            texto = textoCortado(lista, celula);
            // A cell shown whole shows its own tooltip, as the list shows it.
            if (texto.isEmpty() && !celula.data(Qt::ToolTipRole).toString().isEmpty()) return false;
            zona = lista->visualRect(celula);
        } else {
            return false;
        }
        if (texto.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(ajuda->globalPos(), texto, static_cast<QWidget*>(o), zona);
        return true;
    }
};

const char* const PROPRIEDADE_DICAS = "vornDicasTextoCortado";

// Once per widget, however many times it is asked.
bool marcaDicas(QObject* o)
{
    if (o->property(PROPRIEDADE_DICAS).toBool()) return false;
    o->setProperty(PROPRIEDADE_DICAS, true);
    return true;
}

} // namespace

void dicasTextoCortado(QAbstractItemView* lista)
{
    if (!lista || !marcaDicas(lista)) return;
    lista->viewport()->installEventFilter(new DicaTextoCortado(lista));
    if (auto* arvore = qobject_cast<QTreeView*>(lista))
        arvore->header()->setSectionResizeMode(QHeaderView::Interactive);
}

void dicasTextoCortado(QLabel* rotulo)
{
    if (!rotulo || !marcaDicas(rotulo)) return;
    rotulo->installEventFilter(new DicaTextoCortado(rotulo));
}

QString textoCortado(const QAbstractItemView* lista, const QModelIndex& celula)
{
    if (!lista || !celula.isValid()) return {};
    const QString texto = celula.data(Qt::DisplayRole).toString();
    const QRect r = lista->visualRect(celula);
    if (texto.isEmpty() || !r.isValid()) return {};
    // What the cell needs, by the delegate that draws it.
    QStyleOptionViewItem opcao;
    opcao.initFrom(lista);
    opcao.widget = lista;
    opcao.font = lista->font();
    opcao.fontMetrics = QFontMetrics(opcao.font);
    opcao.rect = r;
    const int icone = lista->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, lista);
    opcao.decorationSize = lista->iconSize().isValid() ? lista->iconSize() : QSize(icone, icone);
    const QAbstractItemDelegate* d = lista->itemDelegateForIndex(celula);
    if (!d) return {};
    const int visivel = r.intersected(lista->viewport()->rect()).width();
    return d->sizeHint(opcao, celula).width() > visivel ? texto : QString();
}

QString textoCortado(const QLabel* rotulo)
{
    if (!rotulo || rotulo->text().isEmpty()) return {};
    const bool cortado = rotulo->wordWrap() ? rotulo->heightForWidth(rotulo->width()) > rotulo->height()
                                            : rotulo->sizeHint().width() > rotulo->width();
    return cortado ? rotulo->text() : QString();
}

std::int32_t janelaSempreVisivel(QWidget* janela, bool sempre)
{
    if (!janela) return 0;
    QWidget* w = janela->window();
    const bool jaEsta = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (jaEsta != sempre) {
        // Changing a window's flags hides it: put it back where it was, the
        // same size, and shown again when it was shown.
        const bool visivel = w->isVisible();
        const QRect geometria = w->geometry();
        const QPoint posicao = w->pos();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, sempre);
        if (visivel) {
            w->move(posicao);
            w->resize(geometria.size());
            w->show();
        }
    }
    return sempre ? 1 : 0;
}

} // namespace vorn::widgets

#include "widgets/QuadroPesquisa.h"

#include "place/Localizacao.h"
#include "place/PesquisaToponimia.h"
#include "place/UltimaPesquisa.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "widgets/Controlos.h"
#include "widgets/Janelas.h"
#include "widgets/ListHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

namespace vorn::widgets {

namespace {

const QString CHAVE_RAIZ = QStringLiteral("Locais");

// The search reports the number immediately followed by the description.
void mostraFalhaPesquisa(const std::exception& e)
{
    QString texto;
    if (const auto* db = dynamic_cast<const platform::DbError*>(&e))
        texto = QString::number(db->numero) + db->descricao;
    else
        texto = platform::textoFalha(e);
    platform::messages().show(texto, platform::MsgKind::Plain);
}

// The district picker losing the focus.
class FiltroDistrito : public QObject {
public:
    FiltroDistrito(std::function<void()> saiuDistrito, QObject* pai)
        : QObject(pai), saiuDistrito_(std::move(saiuDistrito))
    {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut) {
            // Only the operator moving on counts: not the list popping up,
            // another program taking over or the completion taking the focus.
            switch (static_cast<QFocusEvent*>(e)->reason()) {
            case Qt::MouseFocusReason:
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason: saiuDistrito_(); break;
            default: break;
            }
        }
        return false;
    }

private:
    std::function<void()> saiuDistrito_;
};

// The results tree's delegate: the size of a node's text measured once and
// kept (laying a text out to measure it is most of a search's time, and the
// operator searches the same places again).
class DelegadoLocais final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& no) const override
    {
        // What else the size depends on: the font, the picture and the
        // style's features, the same for every node of the tree.
        if (opcao.font != fonte_ || opcao.decorationSize != figura_ || opcao.features != caracteristicas_) {
            medidas_.clear();
            fonte_ = opcao.font;
            figura_ = opcao.decorationSize;
            caracteristicas_ = opcao.features;
        }
        const QString texto = no.data(Qt::DisplayRole).toString();
        if (const auto it = medidas_.constFind(texto); it != medidas_.cend()) return *it;
        const QSize medida = QStyledItemDelegate::sizeHint(opcao, no);
        if (medidas_.size() >= MEDIDAS_GUARDADAS) medidas_.clear();
        medidas_.insert(texto, medida);
        return medida;
    }

private:
    static constexpr qsizetype MEDIDAS_GUARDADAS = 10000; // a search measures its first 1000 nodes
    mutable QHash<QString, QSize> medidas_;
    mutable QFont fonte_;
    mutable QSize figura_;
    mutable QStyleOptionViewItem::ViewItemFeatures caracteristicas_;
};

} // namespace

QList<QIcon> imagensArvore()
{
    QList<QIcon> r;
    for (int i = 0; i < 19; ++i) {
        QPixmap p(16, 16);
        p.fill(Qt::transparent);
        QPainter pintor(&p);
        pintor.setBrush(QColor::fromHsv((i * 360) / 19, 200, 220));
        pintor.setPen(Qt::darkGray);
        if (i % 2)
            pintor.drawEllipse(2, 2, 11, 11);
        else
            pintor.drawRect(2, 2, 11, 11);
        r << QIcon(p);
    }
    return r;
}

void ligaQuadroPesquisa(QObject* dono, const QuadroPesquisa& q, std::function<void()> codigoEncontrado)
{
    // Pickers: type-ahead; the district's councils when the focus leaves it.
    for (QComboBox* c : {q.ComDistrito, q.ComConcelho}) ligaAutoCompletaCombo(c, *q.ultimaTecla);
    q.ComDistrito->installEventFilter(new FiltroDistrito([q] { preencheConcelhos(q); }, dono));

    // The council picker follows the check box, whoever changes it.
    QObject::connect(q.CKConcelho, &QCheckBox::stateChanged, dono,
                     [q](int estado) { q.ComConcelho->setEnabled(estado == Qt::Checked); });

    for (QRadioButton* o : {q.Option5, q.Option6})
        QObject::connect(o, &QRadioButton::toggled, dono, [q] {
            q.F_DDCC->setVisible(q.Option5->isChecked());
            q.F_INE->setVisible(q.Option6->isChecked());
        });

    QObject::connect(q.txtINE_intro, &QLineEdit::textChanged, dono, [q, codigoEncontrado](const QString& texto) {
        place::ResultadoINE r;
        try {
            r = place::procuraCodigoINE(q.toponimia(), texto);
        } catch (const std::exception& e) {
            // As a code not found: the names of the code before would pass
            // for this one's.
            const place::ResultadoINE falhou{place::ResultadoINE::SemConcelho, {}, {}};
            q.LBDis->setText(falhou.LBDis());
            q.LBConc->setText(falhou.LBConc());
            platform::mostraFalha(e);
            return;
        }
        if (r.estado == place::ResultadoINE::Ignorado) return;
        q.LBDis->setText(r.LBDis());
        q.LBConc->setText(r.LBConc());
        if (r.estado != place::ResultadoINE::Encontrado) return;
        q.ComDistrito->setEditText(r.distrito);
        preencheConcelhos(q);
        const int i = q.ComConcelho->findText(r.concelho, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0) q.ComConcelho->setCurrentIndex(i);
        if (codigoEncontrado) codigoEncontrado();
    });
}

void preencheConcelhos(const QuadroPesquisa& q)
{
    platform::Hourglass ampulheta;
    QStringList concelhos;
    try {
        concelhos = place::concelhosDoDistrito(q.toponimia(), q.ComDistrito->currentText());
    } catch (const std::exception& e) {
        platform::mostraFalha(e);
        return;
    }
    if (concelhos.isEmpty()) return;
    q.ComConcelho->clear();
    q.ComConcelho->addItems(concelhos);
    q.ComConcelho->setEditText(QString());
}

void pesquisaLocais(const QuadroPesquisa& q, const QString& cpdNome, const QString& cpdCodigo)
{
    platform::Hourglass ampulheta;
    place::ResultadoLista r;
    const place::PedidoPesquisa pedido{q.ComDistrito->currentText(), q.ComConcelho->currentText(),
                                       q.CKConcelho->checkState() == Qt::Checked, q.letras->text(),
                                       q.OptmeioPalavra->isChecked()};
    // The tree is painted before the last search is written: the operator
    // does not wait for the file.
    const auto gravaUltima = [&] {
        pintaJa();
        place::gravaUltimaPesquisa(platform::programFolder(), pedido.distrito, pedido.concelho, cpdNome, cpdCodigo);
    };
    try {
        r = place::listaToponimos(q.toponimia(), pedido);
    } catch (const std::exception& e) {
        // A failed search leaves no stale results behind.
        if (ModeloLocais* m = modeloLocais(q.TVLocais)) m->limpa();
        gravaUltima();
        mostraFalhaPesquisa(e);
        return;
    }
    mostraResultados(q.TVLocais, std::move(r), q.ImageList1->value(8), q.ImageList1->value(9));
    gravaUltima();
}

int tagDoNo(const QModelIndex& no) { return no.isValid() ? no.data(PAPEL_TAG).toInt() : 0; }

QString chaveDoNo(const QModelIndex& no) { return no.isValid() ? no.data(PAPEL_CHAVE).toString() : QString(); }

QModelIndex noEscolhido(const QTreeView* arvore)
{
    const QItemSelectionModel* s = arvore ? arvore->selectionModel() : nullptr;
    const QModelIndexList escolhidos = s ? s->selectedIndexes() : QModelIndexList();
    return escolhidos.value(0);
}

// The root is row 0 at the top (internal id 0); a toponym is a row under it
// (internal id 1).
namespace {
constexpr quintptr ID_RAIZ = 0, ID_TOPONIMO = 1;
}

void ModeloLocais::mostra(place::ResultadoLista r, const QIcon& raiz, const QIcon& toponimo)
{
    beginResetModel();
    r_ = std::move(r);
    raiz_ = raiz;
    toponimo_ = toponimo;
    temRaiz_ = true;
    endResetModel();
}

void ModeloLocais::limpa()
{
    beginResetModel();
    r_ = {};
    temRaiz_ = false;
    endResetModel();
}

QModelIndex ModeloLocais::raiz() const { return temRaiz_ ? createIndex(0, 0, ID_RAIZ) : QModelIndex(); }

QModelIndex ModeloLocais::index(int linha, int coluna, const QModelIndex& pai) const
{
    if (coluna != 0 || linha < 0) return {};
    if (!pai.isValid()) return linha == 0 && temRaiz_ ? createIndex(0, 0, ID_RAIZ) : QModelIndex();
    if (pai.internalId() != ID_RAIZ || std::size_t(linha) >= r_.nos.size()) return {};
    return createIndex(linha, 0, ID_TOPONIMO);
}

QModelIndex ModeloLocais::parent(const QModelIndex& no) const
{
    return no.isValid() && no.internalId() == ID_TOPONIMO ? createIndex(0, 0, ID_RAIZ) : QModelIndex();
}

int ModeloLocais::rowCount(const QModelIndex& pai) const
{
    if (!pai.isValid()) return temRaiz_ ? 1 : 0;
    return pai.internalId() == ID_RAIZ && pai.column() == 0 ? int(r_.nos.size()) : 0;
}

int ModeloLocais::columnCount(const QModelIndex&) const { return 1; }

QVariant ModeloLocais::data(const QModelIndex& no, int papel) const
{
    if (!no.isValid() || no.column() != 0) return {};
    const bool raiz = no.internalId() == ID_RAIZ;
    const std::size_t k = std::size_t(no.row());
    if (!raiz && k >= r_.nos.size()) return {};
    switch (papel) {
    case Qt::DisplayRole:
    case Qt::EditRole: return raiz ? r_.textoRaiz : r_.nos.texto(k);
    case Qt::DecorationRole: return raiz ? raiz_ : toponimo_;
    case PAPEL_CHAVE: return raiz ? CHAVE_RAIZ : place::NoToponimo{r_.nos.id(k), {}}.chave();
    case PAPEL_TAG: return raiz ? 1 : 2;
    default: return {};
    }
}

Qt::ItemFlags ModeloLocais::flags(const QModelIndex& no) const
{
    return no.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QTreeView* criaArvoreLocais(QWidget* pai, const char* nome, int l, int t, int w, int h)
{
    auto* arvore = cria<QTreeView>(pai, nome, l, t, w, h);
    arvore->setModel(new ModeloLocais(arvore));
    arvore->setItemDelegate(new DelegadoLocais(arvore));
    arvore->setHeaderHidden(true);
    // Its one column takes the width of its longest text (mostraResultados
    // sets it) and scrolls sideways.
    arvore->header()->setStretchLastSection(false);
    arvore->setSelectionMode(QAbstractItemView::SingleSelection);
    arvore->setUniformRowHeights(true);
    return arvore;
}

ModeloLocais* modeloLocais(const QTreeView* arvore)
{
    return arvore ? dynamic_cast<ModeloLocais*>(arvore->model()) : nullptr;
}

void mostraResultados(QTreeView* t, place::ResultadoPesquisa r, const QIcon& raiz, const QIcon& toponimo)
{
    mostraResultados(
        t, place::ResultadoLista{r.encontrou, std::move(r.textoRaiz), place::ListaToponimos(std::move(r.nos))}, raiz,
        toponimo);
}

void mostraResultados(QTreeView* t, place::ResultadoLista r, const QIcon& raiz, const QIcon& toponimo)
{
    ModeloLocais* m = modeloLocais(t);
    if (!m) return;
    // The texts that the column's fit measures (the rows from the top) written in one pass.
    const int medidas = t->header()->resizeContentsPrecision();
    r.nos.escreveAte(medidas < 0 ? r.nos.size() : std::size_t(medidas));
    const bool encontrou = r.encontrou;
    t->setUpdatesEnabled(false);
    m->mostra(std::move(r), raiz, toponimo);
    if (encontrou) t->expand(m->raiz());
    // Its one column takes the width of its longest text and scrolls sideways.
    t->resizeColumnToContents(0);
    t->setColumnWidth(0, std::max(t->viewport()->width(), t->columnWidth(0)));
    t->setUpdatesEnabled(true);
}

} // namespace vorn::widgets

#include "widgets/QuadroPesquisa.h"

#include "widgets/ListHelpers.h"
#include "place/Localizacao.h"
#include "place/PesquisaToponimia.h"
#include "place/UltimaPesquisa.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QTreeWidget>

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
    {
    }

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

// A results node answers its text, picture, Key and Tag from its own
// fields: a district lists thousands of them, and the item's general role
// storage costs several allocations each to fill and to free.
class NoLocal final : public QTreeWidgetItem {
public:
    NoLocal(QString texto, qint64 id, int tag, const QIcon& icone)
        : QTreeWidgetItem(UserType), texto_(std::move(texto)), icone_(icone), id_(id), tag_(tag)
    {
    }

    QVariant data(int coluna, int papel) const override
    {
        if (coluna != 0) return QTreeWidgetItem::data(coluna, papel);
        switch (papel) {
        case Qt::DisplayRole:
        case Qt::EditRole: return texto_;
        case Qt::DecorationRole: return icone_;
        case PAPEL_CHAVE: return tag_ == 2 ? place::NoToponimo{id_, {}}.chave() : CHAVE_RAIZ;
        case PAPEL_TAG: return tag_;
        default: return QTreeWidgetItem::data(coluna, papel);
        }
    }

private:
    QString texto_;
    QIcon icone_;
    qint64 id_;
    int tag_;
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
    place::gravaUltimaPesquisa(platform::programFolder(), q.ComDistrito->currentText(), q.ComConcelho->currentText(),
                               cpdNome, cpdCodigo);

    platform::Hourglass ampulheta;
    place::ResultadoPesquisa r;
    const place::PedidoPesquisa pedido{q.ComDistrito->currentText(), q.ComConcelho->currentText(),
                                       q.CKConcelho->checkState() == Qt::Checked, q.letras->text(),
                                       q.OptmeioPalavra->isChecked()};
    try {
        r = place::pesquisaToponimos(q.toponimia(), pedido);
    } catch (const std::exception& e) {
        // A failed search leaves no stale results behind.
        q.TVLocais->clear();
        mostraFalhaPesquisa(e);
        return;
    }
    QTreeWidget* t = q.TVLocais;
    t->setUpdatesEnabled(false);
    t->clear();
    const QIcon raiz = q.ImageList1->value(8), toponimo = q.ImageList1->value(9);
    QTreeWidgetItem* topo = new NoLocal(r.textoRaiz, 0, 1, raiz);
    QList<QTreeWidgetItem*> filhos;
    filhos.reserve(static_cast<qsizetype>(r.nos.size()));
    for (place::NoToponimo& n : r.nos) filhos << new NoLocal(std::move(n.texto), n.id, 2, toponimo);
    topo->addChildren(filhos);
    t->addTopLevelItem(topo);
    if (r.encontrou) topo->setExpanded(true);
    // Its one column takes the width of its longest text and scrolls sideways.
    t->resizeColumnToContents(0);
    t->setColumnWidth(0, std::max(t->viewport()->width(), t->columnWidth(0)));
    t->setUpdatesEnabled(true);
}

int tagDoNo(const QTreeWidgetItem* no) { return no ? no->data(0, PAPEL_TAG).toInt() : 0; }

QString chaveDoNo(const QTreeWidgetItem* no) { return no ? no->data(0, PAPEL_CHAVE).toString() : QString(); }

} // namespace vorn::widgets

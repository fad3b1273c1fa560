// The toponymy frame: district and council pickers, INE code entry,
// "Pesquisar" into TVLocais and the choice of a toponym in it.
#include "app/Globais.h"
#include "app/ListHelpers.h"
#include "app/MainWindow.h"
#include "place/PainelJanela.h"
#include "place/PesquisaToponimia.h"
#include "place/UltimaPesquisa.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>

namespace vorn::app {

namespace {

// Where a results node keeps its Key (text) and its Tag (whole number).
constexpr int PAPEL_CHAVE = Qt::UserRole;
constexpr int PAPEL_TAG = Qt::UserRole + 1;

const QString CHAVE_RAIZ = QStringLiteral("Locais");

// The search reports the number immediately followed by the description.
void mostraFalhaPesquisa(const std::exception& e)
{
    QString texto;
    if (const auto* db = dynamic_cast<const platform::DbError*>(&e))
        texto = QString::number(db->numero) + db->descricao;
    else
        texto = place::textoFalha(e);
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

QTreeWidgetItem* no(const QString& texto, const QString& chave, int tag, const QIcon& icone)
{
    auto* n = new QTreeWidgetItem(QStringList{texto});
    n->setData(0, PAPEL_CHAVE, chave);
    n->setData(0, PAPEL_TAG, tag);
    n->setIcon(0, icone);
    return n;
}

} // namespace

void CartLocalizacaoOcorrencias_light::ligaToponimia()
{
    // The panel's x and y always hold number text ("0" once emptied).
    for (QLineEdit* c : {txtX, txtY})
        connect(c, &QLineEdit::textChanged, this, [c](const QString& t) {
            const QString n = numText(leadingNumber(t));
            if (n != t) c->setText(n);
        });

    // Pickers: type-ahead; the district's councils when the focus leaves it.
    for (QComboBox* c : {ComDistrito, ComConcelho}) ligaAutoCompletaCombo(c);
    ComDistrito->installEventFilter(new FiltroDistrito([this] { preencheConcelhos(); }, this));

    // The council picker follows the check box, whoever changes it.
    connect(CKConcelho, &QCheckBox::stateChanged, this,
            [this](int estado) { ComConcelho->setEnabled(estado == Qt::Checked); });

    for (QRadioButton* o : {Option5, Option6})
        connect(o, &QRadioButton::toggled, this, [this] {
            F_DDCC->setVisible(Option5->isChecked());
            F_INE->setVisible(Option6->isChecked());
        });

    connect(txtINE_intro, &QLineEdit::textChanged, this, [this](const QString& texto) {
        place::ResultadoINE r;
        try {
            r = place::procuraCodigoINE(reabreToponimia(), texto);
        } catch (const std::exception& e) {
            // As a code not found: the names of the code before would pass
            // for this one's.
            const place::ResultadoINE falhou{place::ResultadoINE::SemConcelho, {}, {}};
            LBDis->setText(falhou.LBDis());
            LBConc->setText(falhou.LBConc());
            mostraFalha(e);
            return;
        }
        if (r.estado == place::ResultadoINE::Ignorado) return;
        LBDis->setText(r.LBDis());
        LBConc->setText(r.LBConc());
        if (r.estado != place::ResultadoINE::Encontrado) return;
        ComDistrito->setEditText(r.distrito);
        preencheConcelhos();
        const int i = ComConcelho->findText(r.concelho, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0) ComConcelho->setCurrentIndex(i);
        CKConcelho->setCheckState(Qt::Checked);
    });

    connect(Command9, &QPushButton::clicked, this, [this] {
        if (ComConcelho->currentText().isEmpty()) CKConcelho->setCheckState(Qt::Unchecked);
        const Globais& g = globais();
        place::gravaUltimaPesquisa(platform::programFolder(), ComDistrito->currentText(),
                                   ComConcelho->currentText(), g.cpdNome, g.cpdCodigo);

        platform::Hourglass ampulheta;
        place::ResultadoPesquisa r;
        const place::PedidoPesquisa pedido{ComDistrito->currentText(), ComConcelho->currentText(),
                                           CKConcelho->checkState() == Qt::Checked, letras->text(),
                                           OptmeioPalavra->isChecked()};
        try {
            r = place::pesquisaToponimos(reabreToponimia(), pedido);
        } catch (const std::exception& e) {
            // A failed search leaves no stale results behind.
            TVLocais->clear();
            mostraFalhaPesquisa(e);
            return;
        }
        TVLocais->setUpdatesEnabled(false);
        TVLocais->clear();
        const QIcon raiz = ImageList1.value(8), toponimo = ImageList1.value(9);
        QTreeWidgetItem* topo = no(r.textoRaiz, CHAVE_RAIZ, 1, raiz);
        QList<QTreeWidgetItem*> filhos;
        filhos.reserve(static_cast<qsizetype>(r.nos.size()));
        for (const place::NoToponimo& n : r.nos) filhos << no(n.texto, n.chave(), 2, toponimo);
        topo->addChildren(filhos);
        TVLocais->addTopLevelItem(topo);
        if (r.encontrou) topo->setExpanded(true);
        TVLocais->resizeColumnToContents(0);
        TVLocais->setColumnWidth(0, std::max(TVLocais->viewport()->width(), TVLocais->columnWidth(0)));
        TVLocais->setUpdatesEnabled(true);
    });

    connect(TVLocais, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        platform::Hourglass ampulheta;
        place::Localizacao l = place::lePainel(*this);
        place::limpaLocalizacao(l, false);
        place::escrevePainel(*this, l);

        const int tag = item->data(0, PAPEL_TAG).toInt();
        const QString pai = item->parent() ? item->parent()->data(0, PAPEL_CHAVE).toString() : QString();
        const std::optional<qint64> id = place::idDoNo(tag, item->data(0, PAPEL_CHAVE).toString(), pai);
        if (!id) {
            place::limpaLocalizacao(l, true);
            place::escrevePainel(*this, l);
            return;
        }
        std::optional<place::LinhaToponimo> linha;
        QSqlDatabase bd;
        try {
            bd = reabreToponimia();
            linha = place::lerToponimo(bd, *id);
        } catch (const std::exception& e) {
            // The last place's nearest CMA would pass for this one's.
            place::limpaLocalizacao(l, true);
            place::escrevePainel(*this, l);
            mostraFalha(e);
            return;
        }
        if (!linha) {
            place::limpaLocalizacao(l, true);
            place::escrevePainel(*this, l);
            platform::messages().show(
                QStringLiteral("O local escolhido já não existe na base de dados!... Pesquise de novo."),
                platform::MsgKind::Warning);
            return;
        }
        place::preencheDoToponimo(l, *linha, place::fontesDe(globais(), bd), mostraFalha);
        place::escrevePainel(*this, l);
    });

    connect(TVLocais, &QTreeWidget::itemDoubleClicked, this, [this] { Command1_Click(); });
}

void CartLocalizacaoOcorrencias_light::lerUltimaPesquisa()
{
    const place::UltimaPesquisa u = place::lerUltimaPesquisa(platform::programFolder());
    if (!u.existe) return;
    ComDistrito->setEditText(u.distrito);
    preencheConcelhos();
    ComConcelho->setEditText(u.concelho);
}

void CartLocalizacaoOcorrencias_light::preencheConcelhos()
{
    platform::Hourglass ampulheta;
    QStringList concelhos;
    try {
        concelhos = place::concelhosDoDistrito(reabreToponimia(), ComDistrito->currentText());
    } catch (const std::exception& e) {
        mostraFalha(e);
        return;
    }
    if (concelhos.isEmpty()) return;
    ComConcelho->clear();
    ComConcelho->addItems(concelhos);
    ComConcelho->setEditText(QString());
}

} // namespace vorn::app

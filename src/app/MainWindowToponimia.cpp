// The toponymy frame: district and council pickers, INE code entry,
// "Pesquisar" into TVLocais and the choice of a toponym in it.
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/PainelJanela.h"
#include "app/Programa.h"
#include "place/PesquisaToponimia.h"
#include "place/UltimaPesquisa.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "widgets/ListHelpers.h"
#include "widgets/QuadroPesquisa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

namespace vorn::app {

using namespace widgets;

void CartLocalizacaoOcorrencias_light::ligaToponimia()
{
    // The panel's x and y always hold number text ("0" once emptied).
    for (QLineEdit* c : {txtX, txtY})
        connect(c, &QLineEdit::textChanged, this, [c](const QString& t) {
            const QString n = numText(leadingNumber(t));
            if (n != t) c->setText(n);
        });

    ligaQuadroPesquisa(this, quadroPesquisa(), [this] { CKConcelho->setCheckState(Qt::Checked); });

    connect(Command9, &QPushButton::clicked, this, [this] {
        // A box set to the state it has is still repainted, with its frame.
        if (ComConcelho->currentText().isEmpty() && CKConcelho->checkState() != Qt::Unchecked)
            CKConcelho->setCheckState(Qt::Unchecked);
        pesquisaLocais(quadroPesquisa(), programa_.globais.cpdNome, programa_.globais.cpdCodigo);
    });

    connect(TVLocais, &QTreeView::clicked, this, [this](const QModelIndex& item) {
        const platform::AccaoOperador accao;
        platform::Hourglass ampulheta;
        place::Localizacao l = place::lePainel(*this);
        place::limpaLocalizacao(l, false);
        place::escrevePainel(*this, l);

        const std::optional<qint64> id = place::idDoNo(tagDoNo(item), chaveDoNo(item), chaveDoNo(item.parent()));
        if (!id) {
            place::limpaLocalizacao(l, true);
            place::escrevePainel(*this, l);
            return;
        }
        std::optional<place::LinhaToponimo> linha;
        QSqlDatabase bd;
        try {
            bd = programa_.globais.reabreToponimia();
            linha = place::lerToponimo(bd, *id);
        } catch (const std::exception& e) {
            // The last place's nearest CMA would pass for this one's.
            place::limpaLocalizacao(l, true);
            place::escrevePainel(*this, l);
            platform::mostraFalha(e);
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
        place::preencheDoToponimo(l, *linha, programa_.globais.fontesLocal(bd), platform::mostraFalha);
        place::escrevePainel(*this, l);
    });

    connect(TVLocais, &QTreeView::doubleClicked, this, [this] { Command1_Click(); });
}

void CartLocalizacaoOcorrencias_light::lerUltimaPesquisa()
{
    const place::UltimaPesquisa u = place::lerUltimaPesquisa(platform::programFolder());
    if (!u.existe) return;
    // Each text restored is completed as if typed, with the last key kept;
    // the operator's focus and typing stay where they are.
    const std::int32_t tecla = programa_.globais.ultimaTecla;
    ComDistrito->setEditText(u.distrito);
    completaTextoPosto(ComDistrito, tecla);
    preencheConcelhos();
    ComConcelho->setEditText(u.concelho);
    completaTextoPosto(ComConcelho, tecla);
}

void CartLocalizacaoOcorrencias_light::preencheConcelhos() { widgets::preencheConcelhos(quadroPesquisa()); }

widgets::QuadroPesquisa CartLocalizacaoOcorrencias_light::quadroPesquisa() const
{
    return widgets::quadroDaJanela(*this, programa_.globais.abreToponimia(), &programa_.globais.ultimaTecla);
}

} // namespace vorn::app

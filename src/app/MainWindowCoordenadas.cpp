// The coordinate frame: the field rules of its boxes, the choice of a mode by
// a click into its group, and "Calcular >>".
#include "app/GPSJanelas.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/PainelJanela.h"
#include "app/Programa.h"
#include "geo/Locator.h"
#include "place/EntradaCoordenadas.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "widgets/Janelas.h"
#include "widgets/ListHelpers.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include <array>
#include <utility>
#include <vector>

namespace vorn::app {

namespace {

using place::Evento;
using place::Opcao;
using place::Regra;

// Rules that run when a box is left, clicks that choose a mode, and a
// control dropped on the WGS84 frame.
class FiltroCoordenadas : public QObject {
public:
    using QObject::QObject;

    void aoSair(QLineEdit* caixa, Regra regra)
    {
        saidas_.push_back({caixa, regra});
        vigia(caixa);
    }
    // Left for another control, the box shows its text from the start.
    void mostraInicio(QLineEdit* caixa)
    {
        inicios_.push_back(caixa);
        vigia(caixa);
    }
    void aoClicar(QWidget* w, QRadioButton* opcao)
    {
        cliques_.push_back({w, opcao});
        vigia(w);
    }
    void aoLargar(QWidget* w, QRadioButton* opcao)
    {
        w->setAcceptDrops(true);
        largadas_.push_back({w, opcao});
        vigia(w);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::FocusOut:
            for (const auto& [caixa, regra] : saidas_)
                if (o == caixa) {
                    const QString novo = place::aplicaRegra(regra, caixa->text());
                    if (novo != caixa->text()) caixa->setText(novo);
                }
            // Not when a message box or a menu takes the focus for a while:
            // the operator comes back to the place of typing.
            switch (static_cast<QFocusEvent*>(e)->reason()) {
            case Qt::MouseFocusReason:
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                for (QLineEdit* caixa : inicios_)
                    if (o == caixa) caixa->setCursorPosition(0);
                break;
            default: break;
            }
            break;
        case QEvent::MouseButtonRelease:
            for (const auto& [w, opcao] : cliques_)
                if (o == w) opcao->setChecked(true);
            break;
        case QEvent::DragEnter:
            for (const auto& [w, opcao] : largadas_)
                if (o == w) {
                    static_cast<QDragEnterEvent*>(e)->acceptProposedAction();
                    return true;
                }
            break;
        case QEvent::Drop:
            for (const auto& [w, opcao] : largadas_)
                if (o == w) {
                    opcao->setChecked(true);
                    static_cast<QDropEvent*>(e)->acceptProposedAction();
                    return true;
                }
            break;
        default: break;
        }
        return QObject::eventFilter(o, e);
    }

private:
    void vigia(QWidget* w)
    {
        if (!vigiados_.contains(w)) {
            w->installEventFilter(this);
            vigiados_.push_back(w);
        }
    }

    std::vector<std::pair<QLineEdit*, Regra>> saidas_;
    std::vector<QLineEdit*> inicios_;
    std::vector<std::pair<QWidget*, QRadioButton*>> cliques_;
    std::vector<std::pair<QWidget*, QRadioButton*>> largadas_;
    QList<QWidget*> vigiados_;
};

// The mode buttons, in the order of place::Opcao.
std::array<QRadioButton*, 6> botoesModo(CartLocalizacaoOcorrencias_light& j)
{
    return {j.Option1, j.Option2, j.Option3, j.Option4, j.Option7, j.Option8};
}

// The boxes of the frame beside the texts the modes work on.
std::vector<std::pair<QLineEdit*, QString*>> caixas(CartLocalizacaoOcorrencias_light& j, place::CamposCoordenadas& c)
{
    return {
        {j.Text2, &c.Text2}, {j.Text1, &c.Text1},   {j.latG, &c.latG},
        {j.LatM, &c.LatM},   {j.LatS, &c.LatS},     {j.LonGraus, &c.LonGraus},
        {j.LonM, &c.LonM},   {j.Lons, &c.Lons},     {j.Text4, &c.Text4},
        {j.Text3, &c.Text3}, {j.Text10, &c.Text10}, {j.Text9, &c.Text9},
        {j.LatG1, &c.LatG1}, {j.LatM1, &c.LatM1},   {j.LatS1, &c.LatS1},
        {j.LonG1, &c.LonG1}, {j.LonM1, &c.LonM1},   {j.LonS1, &c.LonS1},
        {j.Rumo1, &c.Rumo1}, {j.LatG2, &c.LatG2},   {j.LatM2, &c.LatM2},
        {j.LatS2, &c.LatS2}, {j.LonG2, &c.LonG2},   {j.LonM2, &c.LonM2},
        {j.LonS2, &c.LonS2}, {j.Rumo2, &c.Rumo2},   {j.txtQO_Input, &c.txtQO_Input},
        {j.txtx1, &c.txtx1}, {j.txty1, &c.txty1},   {j.txtx2, &c.txtx2},
        {j.txty2, &c.txty2}, {j.txtX, &c.txtX},     {j.txtY, &c.txtY},
    };
}

place::CamposCoordenadas leCampos(CartLocalizacaoOcorrencias_light& j)
{
    place::CamposCoordenadas c;
    for (const auto& [caixa, texto] : caixas(j, c)) *texto = caixa->text();
    return c;
}

// Writes back what a calculation changed; each write runs the box's rule.
// A number longer than its box shows from its start (sign, whole part).
void escreveCampos(CartLocalizacaoOcorrencias_light& j, place::CamposCoordenadas& c)
{
    for (const auto& [caixa, texto] : caixas(j, c))
        if (caixa->text() != *texto) {
            caixa->setText(*texto);
            caixa->setCursorPosition(0);
        }
}

} // namespace

void CartLocalizacaoOcorrencias_light::ligaCoordenadas()
{
    auto* filtro = new FiltroCoordenadas(this);
    const auto botoes = botoesModo(*this);

    place::CamposCoordenadas vazio;
    for (const auto& [caixa, texto] : caixas(*this, vazio)) {
        const QString nome = caixa->objectName();
        // txtX and txtY keep their number text through the panel's own rule.
        if (caixa == txtX || caixa == txtY) continue;
        const Regra aoMudar = place::regraDoCampo(nome, Evento::Alteracao);
        if (aoMudar != Regra::Nenhuma)
            connect(caixa, &QLineEdit::textChanged, this, [caixa = caixa, aoMudar](const QString& t) {
                // While typed into, a point after the digits waits for the
                // decimals; the box's rule drops it when the box is left.
                const QString novo =
                    caixa->hasFocus() ? place::regraAoEscrever(aoMudar, t) : place::aplicaRegra(aoMudar, t);
                if (novo == t) return;
                // A box emptied or holding no number shows "0" with the
                // cursor after it, so that the digits typed next replace it.
                const int cursor = novo == QLatin1String("0") ? 1 : caixa->cursorPosition();
                caixa->setText(novo);
                caixa->setCursorPosition(std::min<int>(cursor, int(novo.size())));
            });
        const Regra aoSair = place::regraDoCampo(nome, Evento::PerdaFoco);
        if (aoSair != Regra::Nenhuma)
            filtro->aoSair(caixa, aoSair);
        else if (aoMudar != Regra::Nenhuma)
            filtro->aoSair(caixa, aoMudar); // the point left waiting at the end
        if (const auto o = place::opcaoDoClique(nome)) filtro->aoClicar(caixa, botoes[static_cast<std::size_t>(*o)]);
        filtro->mostraInicio(caixa);
    }
    filtro->aoClicar(xy, Option1);
    filtro->aoClicar(Frame1, Option3);
    filtro->aoLargar(LatLon, Option2);

    // The two GPS windows. Both buttons are hidden whenever this window is
    // activated, so these are never pressed in use.
    connect(cmd_gps, &QPushButton::clicked, this, [this] {
        programa_.carrega<Vorn_GPS>();
        OptCoordenadas->setChecked(true);
        auto* gps = programa_.carrega<GPS_Form>();
        gps->move(frameGeometry().left(), frameGeometry().top() + frameGeometry().height());
        gps->show();
    });
    connect(Command7, &QPushButton::clicked, this, [this] {
        programa_.carrega<Vorn_GPS>();
        OptCoordenadas->setChecked(true);
        programa_.mostra<Vorn_GPS>();
    });
}

void CartLocalizacaoOcorrencias_light::Calcular_Click() { calculaCoordenadasNaJanela(*this, true); }

void calculaCoordenadasNaJanela(CartLocalizacaoOcorrencias_light& j, bool mostraFalha)
{
    if (j.calculoEmCurso) return;
    j.calculoEmCurso = true;
    const auto fim = qScopeGuard([&j] { j.calculoEmCurso = false; });
    const platform::AccaoOperador accao;
    platform::Hourglass ampulheta;
    place::limpaLocalizacao(j, true);

    const auto botoes = botoesModo(j);
    std::optional<Opcao> escolhida;
    for (std::size_t i = 0; i < botoes.size(); ++i)
        if (botoes[i]->isChecked()) {
            escolhida = static_cast<Opcao>(i);
            break;
        }
    if (!escolhida) return;

    Globais& g = j.programa().globais;
    place::ServicosCoordenadas servicos;
    servicos.quadriculaQO = [&g](double x, double y) {
        QString codigo;
        Locator::quadriculaQODoPonto(g.reabreToponimia(), x, y, codigo);
        return codigo;
    };
    servicos.centroQO = [&g](const QString& padrao) { return place::centroQuadriculaQO(g.reabreToponimia(), padrao); };

    place::CamposCoordenadas campos = leCampos(j);
    try {
        const place::Calculo r = place::calculaCoordenadas(*escolhida, campos, servicos);
        escreveCampos(j, campos);
        if (r.localizado()) place::preencheLocalizacao(j, r.x, r.y, g.fontesLocal(g.reabreToponimia()), true);
    } catch (const std::exception& e) {
        // A database or map failure ends this calculation, never the program.
        escreveCampos(j, campos);
        if (!mostraFalha) throw;
        platform::mostraFalha(e);
    }
}

} // namespace vorn::app

// The navigation window's tabs "Coord" (typed WGS 84 or Gauss-Militar
// coordinates) and "Locais" (the toponymy search shared with the main window).
#include "app/ControlosRotas.h"
#include "app/Globais.h"
#include "app/Programa.h"
#include "app/Rotas.h"
#include "navigation/CaixasCoordenadas.h"
#include "navigation/MapasNavegacao.h"
#include "navigation/PontoSeleccionado.h"
#include "place/PesquisaToponimia.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "widgets/Controlos.h"
#include "widgets/ListHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>

namespace vorn::navegacao {

namespace {

// Every text box of these tabs is 285 twips high; only its place and width vary.
QLineEdit* caixa(QWidget* pai, const char* nome, int l, int t, int w)
{
    return widgets::cria<QLineEdit>(pai, nome, l, t, w, 285);
}

// One row of degree, minute and second boxes with their marks.
void linhaGMS(QWidget* pai, const QString& rotulo, int t, QLineEdit*& g, QLineEdit*& m, QLineEdit*& s,
              const char* nomes[3])
{
    // Each label sits 30 twips lower than its box so that the texts line up. Degree and minute
    // boxes are 700 twips wide and the seconds box is 1000.
    widgets::criaRotulo(pai, rotulo, 120, t + 30, 480);
    g = caixa(pai, nomes[0], 600, t, 700);
    widgets::criaRotulo(pai, QStringLiteral("º"), 1320, t + 30, 120);
    m = caixa(pai, nomes[1], 1470, t, 700);
    widgets::criaRotulo(pai, QStringLiteral("'"), 2190, t + 30, 120);
    s = caixa(pai, nomes[2], 2340, t, 1000);
    widgets::criaRotulo(pai, QStringLiteral("''"), 3360, t + 30, 240);
}

} // namespace

void rotas::criaCoord(QWidget* pagina)
{
    // WGS 84 is the starting system, so Frame5 is the frame that matches it.
    Frame4 = widgets::cria<QGroupBox>(pagina, "Frame4", 60, 60, 1620, 960, QStringLiteral("Sistema"));
    OptCoord1 = widgets::cria<QRadioButton>(Frame4, "OptCoord1", 120, 300, 1400, 255, QStringLiteral("WGS 84"));
    OptCoord2 = widgets::cria<QRadioButton>(Frame4, "OptCoord2", 120, 600, 1400, 255, QStringLiteral("Gauss Militar"));
    OptCoord1->setChecked(true);

    Frame5 = widgets::cria<QGroupBox>(pagina, "Frame5", 1800, 60, 3700, 1080, QStringLiteral("WGS 84"));
    const char* lat[3] = {"txtLatd", "txtLatm", "txtLats"};
    const char* lon[3] = {"txtLond", "txtLonm", "txtLons"};
    linhaGMS(Frame5, QStringLiteral("Lat:"), 300, txtLatd, txtLatm, txtLats, lat);
    linhaGMS(Frame5, QStringLiteral("Lon:"), 660, txtLond, txtLonm, txtLons, lon);

    // Frame6 takes exactly the place and size of Frame5. The radio handlers in ligaCoord show one
    // and hide the other.
    Frame6 = widgets::cria<QGroupBox>(pagina, "Frame6", 1800, 60, 3700, 1080, QStringLiteral("Gauss Militar"));
    widgets::criaRotulo(Frame6, QStringLiteral("X:"), 120, 330, 480);
    txtxx = caixa(Frame6, "txtxx", 600, 300, 2000);
    widgets::criaRotulo(Frame6, QStringLiteral("m"), 2640, 330, 240);
    widgets::criaRotulo(Frame6, QStringLiteral("Y:"), 120, 690, 480);
    txtyy = caixa(Frame6, "txtyy", 600, 660, 2000);
    widgets::criaRotulo(Frame6, QStringLiteral("m"), 2640, 690, 240);

    Command4 = botaoMostrar(pagina, "Command4");
    CmdOKCoord = botaoAceitar(pagina, "CmdOKCoord");
}

void rotas::ligaCoord()
{
    // toggled fires for both radios on a switch, and the one being unchecked returns at once, so
    // each switch converts only once. The typed point is carried into the newly chosen system
    // before the frames swap. A point with no conversion is told, but the switch still happens.
    connect(OptCoord2, &QRadioButton::toggled, this, [this](bool escolhido) {
        if (!escolhido) return;
        converteCoordenadas(true);
        Frame5->hide();
        Frame6->show();
    });
    connect(OptCoord1, &QRadioButton::toggled, this, [this](bool escolhido) {
        if (!escolhido) return;
        converteCoordenadas(false);
        Frame5->show();
        Frame6->hide();
    });
    connect(CmdOKCoord, &QPushButton::clicked, this, [this] {
        // Converting toward the Gauss-Militar boxes, or back from them, always ends with X/Y read
        // from txtxx and txtyy. So the accepted point is in Gauss-Militar metres whichever system
        // was typed.
        if (const auto p = converteCoordenadas(OptCoord1->isChecked()))
            aceitaPonto({TipoPonto::Coordenadas, {}, p->first, p->second, {}});
    });
    connect(Command4, &QPushButton::clicked, this, [this] {
        if (const auto p = converteCoordenadas(OptCoord1->isChecked())) mapaCoordenadas(p->first, p->second);
    });
}

std::optional<std::pair<double, double>> rotas::converteCoordenadas(bool deWgs84)
{
    if (deWgs84) {
        // The X and Y boxes take whatever passoW returns even when the conversion fails, before
        // the failure is told.
        const CaixasGM gm = passoW(
            {txtLatd->text(), txtLatm->text(), txtLats->text(), txtLond->text(), txtLonm->text(), txtLons->text()});
        txtxx->setText(gm.xx);
        txtyy->setText(gm.yy);
        if (!gm.convertido) {
            platform::messages().show(QStringLiteral("As coordenadas WGS 84 escritas não têm conversão para Gauss "
                                                     "Militar (latitude entre -90 e 90 graus, longitude até 180 "
                                                     "graus)!..."),
                                      platform::MsgKind::Warning);
            return std::nullopt;
        }
    } else {
        // On failure the six WGS 84 boxes keep what was typed; they are written only from a
        // successful result.
        const std::optional<CaixasWGS84> w = passoG(txtxx->text(), txtyy->text());
        if (!w) {
            platform::messages().show(
                QStringLiteral("O ponto x = %1, y = %2 não tem posição em WGS 84!...")
                    .arg(numText(leadingNumber(txtxx->text())), numText(leadingNumber(txtyy->text()))),
                platform::MsgKind::Warning);
            return std::nullopt;
        }
        txtLatd->setText(w->latd);
        txtLatm->setText(w->latm);
        txtLats->setText(w->lats);
        txtLond->setText(w->lond);
        txtLonm->setText(w->lonm);
        txtLons->setText(w->lons);
    }
    // The point is read back from the boxes, so it matches what the operator now sees. For WGS 84
    // input, these are the boxes just filled from gm.
    return std::pair{leadingNumber(txtxx->text()), leadingNumber(txtyy->text())};
}

// Builds the toponym search. F_DDCC (search by district and county) and F_INE (search by INE code)
// share one place, and F_INE starts hidden because Option5 starts checked.
void rotas::criaLocais(QWidget* pagina)
{
    ImageList1 = widgets::imagensArvore();
    FTopo = widgets::cria<QGroupBox>(pagina, "FTopo", 0, 0, 5540, 3260, QString());
    Option5 = widgets::cria<QRadioButton>(FTopo, "Option5", 90, 90, 1400, 255, QStringLiteral("Distrito/Conc."));
    Option6 = widgets::cria<QRadioButton>(FTopo, "Option6", 1550, 90, 1000, 255, QStringLiteral("Cod. Ine"));
    Option5->setChecked(true);

    F_DDCC = widgets::cria<QGroupBox>(FTopo, "F_DDCC", 60, 390, 2580, 1020, QString());
    widgets::criaRotulo(F_DDCC, QStringLiteral("Distrito:"), 60, 180, 800);
    ComDistrito = widgets::criaComboEscrita(F_DDCC, "ComDistrito", 1140, 150, 1380, 315);
    CKConcelho = widgets::cria<QCheckBox>(F_DDCC, "CKConcelho", 60, 570, 1080, 255, QStringLiteral("Concelho:"));
    CKConcelho->setChecked(true);
    ComConcelho = widgets::criaComboEscrita(F_DDCC, "ComConcelho", 1140, 540, 1380, 315);

    F_INE = widgets::cria<QGroupBox>(FTopo, "F_INE", 60, 390, 2580, 1020, QString());
    widgets::criaRotulo(F_INE, QStringLiteral("INE (DDCC)"), 60, 180, 900);
    txtINE_intro = caixa(F_INE, "txtINE_intro", 1000, 150, 900);
    LBDis = widgets::cria<QLabel>(F_INE, "LBDis", 60, 540, 1230, 420, QStringLiteral("Dist:"));
    LBConc = widgets::cria<QLabel>(F_INE, "LBConc", 1320, 540, 1200, 420, QStringLiteral("Conc:"));
    for (QLabel* l : {LBDis, LBConc}) {
        l->setFrameShape(QFrame::Box);
        l->setWordWrap(true);
    }
    F_INE->hide();

    auto* letra =
        widgets::cria<QGroupBox>(FTopo, "FrameLetras", 60, 1470, 1560, 570, QStringLiteral("Letra de pesq.:"));
    OptmeioPalavra = widgets::cria<QRadioButton>(letra, "OptmeioPalavra", 90, 255, 690, 255, QStringLiteral("Meio"));
    OptInicioPalavra =
        widgets::cria<QRadioButton>(letra, "OptInicioPalavra", 810, 255, 690, 255, QStringLiteral("Ini."));
    OptmeioPalavra->setChecked(true);
    letras = caixa(FTopo, "letras", 1680, 1590, 960);
    Command16 = widgets::cria<QPushButton>(FTopo, "Command16", 1380, 2130, 1260, 330, QStringLiteral("Pesquisar"));

    TVLocais = widgets::criaArvoreLocais(FTopo, "TVLocais", 2730, 90, 2730, 2700);
    Command9 = botaoMostrar(FTopo, "Command9");
    CmdOKLocais = botaoAceitar(FTopo, "CmdOKLocais");
}

widgets::QuadroPesquisa rotas::quadroPesquisa() const
{
    // Gathers this window's search controls, the toponymy database and the shared last-key record
    // for the search code that the main window also uses.
    return widgets::quadroDaJanela(*this, programa_.globais.abreToponimia(), &programa_.globais.ultimaTecla);
}

void rotas::ligaLocais()
{
    widgets::ligaQuadroPesquisa(this, quadroPesquisa(), nullptr);
    connect(Command16, &QPushButton::clicked, this, [this] {
        // The search also uses cpdNome and cpdCodigo from the program's globals.
        widgets::pesquisaLocais(quadroPesquisa(), programa_.globais.cpdNome, programa_.globais.cpdCodigo);
    });

    // The toponym of the chosen node; none (told) for the root, the
    // nothing-found node or no node.
    const auto pedido = [this]() -> std::optional<PedidoPonto> {
        // Only a node of tag 2 yields an id, from its key. Tag 1 is told as an invalid toponym.
        // Any other tag, no node, or a tag-2 node whose key gives no id is told as "select a
        // place".
        const QModelIndex no = widgets::noEscolhido(TVLocais);
        const int tag = widgets::tagDoNo(no);
        std::optional<qint64> id;
        if (tag == 2) id = place::idDoNo(tag, widgets::chaveDoNo(no), QString());
        if (tag == 1)
            platform::messages().show(QStringLiteral("Tem de selecionar uma toponímia válida!..."),
                                      platform::MsgKind::Critical);
        else if (!id)
            platform::messages().show(QStringLiteral("Tem de selecionar um local!..."), platform::MsgKind::Critical);
        if (!id) return std::nullopt;
        // The name is the node's shown text. The position is left empty for resolvePonto to find
        // from the id.
        return PedidoPonto{TipoPonto::Toponimia, no.data().toString(), {}, {}, *id};
    };
    // The button and a double click on the tree accept the same way.
    const auto aceita = [this, pedido] {
        if (const auto p = pedido()) aceitaPonto(*p);
    };
    connect(CmdOKLocais, &QPushButton::clicked, this, aceita);
    connect(TVLocais, &QTreeView::doubleClicked, this, aceita);
    connect(Command9, &QPushButton::clicked, this, [this, pedido] {
        const auto p = pedido();
        // "Mostrar" resolves the toponym without adding it to the route. It then maps it with the
        // current text of the district and county combos, which are used even while the search is
        // by INE code.
        const auto n = p ? resolvePonto(*p) : std::nullopt;
        if (n) mapaToponimo(n->nome, ComDistrito->currentText(), ComConcelho->currentText(), n->tipo, n->x, n->y);
    });
}

} // namespace vorn::navegacao

/*
 * Builds and runs the main search window. The constructor fixes the client area to the design size
 * in twips, builds every control through criaControlos and its four frame builders, then wires the
 * handlers through the liga* methods. The three mode option buttons show one of the three
 * overlapping frames inside F3. alternaDisposicao switches between the vertical and horizontal
 * layouts, restoring the vertical size that aoCarregar saved in Globais, and colocaBotoes lays out
 * the two rows of bottom buttons under Frame6. Arranca_EditaLocalizacaoOcorrencia reopens the
 * databases, refills the pickers one step at a time, then shows the window. Showing or activating
 * the window reapplies its outer size and refreshes the radius captions and the topmost state, and
 * closing it ends the program.
 */
#include "app/MainWindow.h"

#include "app/Deteccoes.h"
#include "app/Globais.h"
#include "app/Programa.h"
#include "geo/PostosVigia.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "widgets/Controlos.h"
#include "widgets/ListHelpers.h"
#include "widgets/QuadroPesquisa.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTreeWidget>
#include <exception>

namespace vorn::app {

using namespace widgets;

namespace {

// These helpers pass their arguments straight to cria (criaComboEscrita for combo): the parent,
// the object name and the design place left, top, width and height in twips, plus a caption where
// the kind has one.
QGroupBox* moldura(QWidget* pai, const char* nome, const QString& titulo, int l, int t, int w, int h)
{
    return cria<QGroupBox>(pai, nome, l, t, w, h, titulo);
}

// Boxes and option buttons default to a height of 255 twips, so most calls give only left, top and
// width.
QLineEdit* caixa(QWidget* pai, const char* nome, int l, int t, int w, int h = 255)
{
    return cria<QLineEdit>(pai, nome, l, t, w, h);
}

QPushButton* botao(QWidget* pai, const char* nome, const QString& texto, int l, int t, int w, int h)
{
    return cria<QPushButton>(pai, nome, l, t, w, h, texto);
}

QRadioButton* opcao(QWidget* pai, const char* nome, const QString& texto, int l, int t, int w, int h = 255)
{
    return cria<QRadioButton>(pai, nome, l, t, w, h, texto);
}

QComboBox* combo(QWidget* pai, const char* nome, int l, int t, int w, int h)
{
    return criaComboEscrita(pai, nome, l, t, w, h);
}

} // namespace

// The flags keep the window above others and give it a minimise button. The controls must exist
// before the liga* calls below, because those connect to the member pointers that criaControlos
// fills.
CartLocalizacaoOcorrencias_light::CartLocalizacaoOcorrencias_light(Programa& programa)
    : QWidget(nullptr, MOLDURA_JANELA | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint), programa_(programa)
{
    preparaJanela(this, "CartLocalizacaoOcorrencias_light", QStringLiteral("Localização de Informação"));
    // Fixed single border: the size changes only by code.
    const QSize cliente(widgets::twipsToPixels(LARGURA_DESENHO), widgets::twipsToPixels(ALTURA_DESENHO));
    setFixedSize(cliente);
    // The frame is measured in pixels and turned back into twips, so the outer size is the design
    // client size plus whatever border the window system draws.
    const QSize moldura = widgets::frameSizePixels(this);
    widgets::setOuterSizeTwips(this, QSize(LARGURA_DESENHO + widgets::pixelsToTwips(moldura.width()),
                                           ALTURA_DESENHO + widgets::pixelsToTwips(moldura.height())));

    // ligaJanela runs before the toponymy and coordinate wiring. Each liga* method only connects
    // signals, so none of them needs data loaded yet.
    criaControlos();
    ligaJanela();
    ligaToponimia();
    ligaCoordenadas();
}

CartLocalizacaoOcorrencias_light::~CartLocalizacaoOcorrencias_light() = default;

void CartLocalizacaoOcorrencias_light::criaControlos()
{
    ImageList1 = imagensArvore();

    // The three mode buttons share F3, so exactly one is checked. OptTopo starts checked to match
    // the builders below: the coordinate and lookout-post frames hide themselves, and FTopo is the
    // only one left shown.
    F3 = moldura(this, "F3", QString(), 0, 0, 3705, 4155);
    OptTopo = opcao(F3, "OptTopo", QStringLiteral("Toponimia"), 90, 120, 1050);
    OptPvigia = opcao(F3, "OptPvigia", QStringLiteral("Postos Vigia"), 1155, 120, 1215);
    OptCoordenadas = opcao(F3, "OptCoordenadas", QStringLiteral("Coordenadas"), 2385, 120, 1290);
    OptTopo->setChecked(true);

    // The three mode frames occupy nearly the same rectangle of F3 (about 30–60 left, 360–405 top,
    // 3570 wide), so mudaModo must show exactly one of them.
    criaTopo();
    criaCoordenadas();
    criaPVigia();
    criaPainel();

    // Frame1 starts at x 3750, right of F3. It is seen only when the window is wide (9700 twips
    // via alternaLarguraMelhores) and is hidden in the horizontal layout.
    Frame1 = moldura(this, "Frame1", QStringLiteral("Os melhores PV:"), 3750, 0, 5775, 7605);
    LVBestPV =
        criaLista<QTreeView>(Frame1, "LVBestPV", 90, 270, 5595, 7245, {.ordenaAoClicar = false, .focoNaLinha = false});
    Command5 = botao(this, "Command5", QStringLiteral("Exportar para Excel"), 7950, 7680, 1575, 285);
    Command6 = botao(this, "Command6", QStringLiteral("Exportar para texto"), 6210, 7710, 1665, 255);

    // Bottom buttons: design sizes; colocaBotoes places them.
    CMDraio = botao(this, "CMDraio", QStringLiteral("R35Km"), 0, 0, 645, 255);
    cmdR50 = botao(this, "cmdR50", QStringLiteral("R50Km"), 0, 0, 645, 225);
    cmdR125 = botao(this, "cmdR125", QStringLiteral("R125Km"), 0, 0, 735, 255);
    Command1 = botao(this, "Command1", QStringLiteral("Mapa"), 0, 0, 555, 255);
    CmdQO = botao(this, "CmdQO", QStringLiteral("QO"), 0, 0, 375, 225);
    CmdSubQO = botao(this, "CmdSubQO", QStringLiteral("SubQO"), 0, 0, 645, 225);
    // SubQONMP keeps its own design place: colocaBotoes never moves it.
    SubQONMP = botao(this, "SubQONMP", QStringLiteral("SubQONMP"), 720, 8340, 1005, 225);
    Command3 = botao(this, "Command3", QStringLiteral("Rotas"), 0, 0, 555, 225);
    cmdPosicao = botao(this, "cmdPosicao", QStringLiteral("---"), 0, 0, 435, 255);
    Command2 = botao(this, "Command2", QStringLiteral("Sair"), 0, 0, 435, 225);
    // Design places of the rows (those of the vertical layout after a toggle).
    colocaBotoes(8065, 50);

    // This button sits at the end of the parish row of Frame6. Frame6 starts at 4095 and the row
    // is at linha(2) = 705, giving about 4800. txtFreguesia ends at 30 + 900 + 2280 = 3210, just
    // left of 3270. raise keeps it drawn above Frame6's children.
    cmdsetup = botao(this, "cmdsetup", QStringLiteral("..."), 3270, 4860, 405, 255);
    cmdsetup->raise();
    // The Tag stays empty until Arranca_EditaLocalizacaoOcorrencia stores its codigo here.
    Command1->setProperty("Tag", QString());

    // What a label or a list cell cuts is read whole in its tooltip.
    for (QLabel* l : findChildren<QLabel*>()) dicasTextoCortado(l);
    for (QAbstractItemView* v : findChildren<QAbstractItemView*>()) dicasTextoCortado(v);
}

void CartLocalizacaoOcorrencias_light::criaTopo()
{
    // Option5 starts checked, matching the district/council frame being shown and the INE frame
    // hidden.
    FTopo = moldura(F3, "FTopo", QString(), 45, 405, 3570, 3705);
    Option5 = opcao(FTopo, "Option5", QStringLiteral("Distrito/Conc."), 90, 120, 1455);
    Option6 = opcao(FTopo, "Option6", QStringLiteral("Cod. Ine"), 1680, 120, 1095);
    Option5->setChecked(true);

    F_DDCC = moldura(FTopo, "F_DDCC", QString(), 60, 420, 3450, 1020);
    criaRotulo(F_DDCC, QStringLiteral("Distrito:"), 60, 180, 840);
    ComDistrito = combo(F_DDCC, "ComDistrito", 1095, 150, 2265, 315);
    // Starting checked, the council picker is in use from the first moment; aoCarregar checks it
    // again.
    CKConcelho = cria<QCheckBox>(F_DDCC, "CKConcelho", 60, 570, 1035, 255, QStringLiteral("Concelho:"));
    CKConcelho->setChecked(true);
    ComConcelho = combo(F_DDCC, "ComConcelho", 1095, 540, 2265, 315);

    // It has the same rectangle as F_DDCC, so the two frames stack, and only one is visible at a
    // time.
    F_INE = moldura(FTopo, "F_INE", QString(), 60, 420, 3450, 1020);
    criaRotulo(F_INE, QStringLiteral("INE (DDCC)"), 60, 180, 1020);
    txtINE_intro = caixa(F_INE, "txtINE_intro", 1140, 150, 900, 285);
    // Two lines each, so that a long council name is read whole.
    LBDis = cria<QLabel>(F_INE, "LBDis", 60, 540, 1650, 450, QStringLiteral("Dist:"));
    LBConc = cria<QLabel>(F_INE, "LBConc", 1740, 540, 1650, 450, QStringLiteral("Conc:"));
    for (QLabel* l : {LBDis, LBConc}) {
        l->setFrameShape(QFrame::Box);
        l->setWordWrap(true);
    }
    F_INE->hide();

    Frame2 = moldura(FTopo, "Frame2", QStringLiteral("Letra de pesq.:"), 60, 1500, 1560, 570);
    OptmeioPalavra = opcao(Frame2, "OptmeioPalavra", QStringLiteral("Meio"), 90, 255, 690);
    OptInicioPalavra = opcao(Frame2, "OptInicioPalavra", QStringLiteral("Ini."), 810, 255, 690);
    // Searching by the middle of a word is the default.
    OptmeioPalavra->setChecked(true);
    letras = caixa(FTopo, "letras", 1680, 1560, 1830, 285);
    Command9 = botao(FTopo, "Command9", QStringLiteral("Pesquisar"), 2415, 1875, 1095, 255);

    // The result tree fills the rest of FTopo below the search row: 2175 + 1470 = 3645 of its 3705
    // height.
    TVLocais = criaArvoreLocais(FTopo, "TVLocais", 60, 2175, 3450, 1470);
}

void CartLocalizacaoOcorrencias_light::criaCoordenadas()
{
    FCoordenadas = moldura(F3, "FCoordenadas", QString(), 30, 360, 3570, 3735);
    QWidget* f = FCoordenadas;
    // The option buttons share the frame, so exactly one is chosen; too
    // narrow for their captions, the label beside each names the system.
    Option1 = opcao(f, "Option1", QString(), 60, 150, 255);
    criaRotulo(f, QStringLiteral("Gauss-Militar:"), 330, 165, 1095);
    xy = moldura(f, "xy", QString(), 1440, 45, 2070, 420);
    criaRotulo(xy, QStringLiteral("x:"), 45, 120, 150);
    Text2 = caixa(xy, "Text2", 195, 90, 630);
    criaRotulo(xy, QStringLiteral("m"), 840, 120, 150);
    criaRotulo(xy, QStringLiteral("y:"), 1020, 120, 150);
    Text1 = caixa(xy, "Text1", 1170, 90, 630);
    criaRotulo(xy, QStringLiteral("m"), 1815, 120, 150);

    Option2 = opcao(f, "Option2", QString(), 60, 645, 255);
    criaRotulo(f, QStringLiteral("WGS84:"), 330, 660, 1095);
    LatLon = moldura(f, "LatLon", QString(), 1440, 480, 2070, 690);
    criaRotulo(LatLon, QStringLiteral("Lat:"), 45, 120, 360);
    latG = caixa(LatLon, "latG", 405, 90, 435);
    criaRotulo(LatLon, QStringLiteral("º"), 855, 120, 90);
    LatM = caixa(LatLon, "LatM", 945, 90, 435);
    criaRotulo(LatLon, QStringLiteral("'"), 1395, 120, 90);
    LatS = caixa(LatLon, "LatS", 1485, 90, 450);
    criaRotulo(LatLon, QStringLiteral("''"), 1950, 120, 105);
    criaRotulo(LatLon, QStringLiteral("Lon:"), 45, 405, 360);
    LonGraus = caixa(LatLon, "LonGraus", 405, 375, 435);
    criaRotulo(LatLon, QStringLiteral("º"), 855, 405, 90);
    LonM = caixa(LatLon, "LonM", 945, 375, 435);
    criaRotulo(LatLon, QStringLiteral("'"), 1395, 405, 90);
    Lons = caixa(LatLon, "Lons", 1485, 375, 450);
    criaRotulo(LatLon, QStringLiteral("''"), 1950, 405, 105);

    Option3 = opcao(f, "Option3", QString(), 60, 1350, 255);
    criaRotulo(f, QStringLiteral("UTM:"), 330, 1365, 1095);
    UTMxy = moldura(f, "UTMxy", QString(), 1440, 1185, 2070, 420);
    criaRotulo(UTMxy, QStringLiteral("x:"), 45, 120, 150);
    Text4 = caixa(UTMxy, "Text4", 195, 90, 810);
    criaRotulo(UTMxy, QStringLiteral("y:"), 1035, 120, 150);
    Text3 = caixa(UTMxy, "Text3", 1185, 90, 810);

    Option8 = opcao(f, "Option8", QString(), 60, 1815, 255);
    // On two lines: the frame beside it leaves no room for one.
    criaRotulo(f, QStringLiteral("WGS84 (decimal):"), 330, 1680, 1095, 390)->setWordWrap(true);
    Frame4 = moldura(f, "Frame4", QString(), 1440, 1650, 2070, 420);
    criaRotulo(Frame4, QStringLiteral("Lat:"), 45, 120, 330);
    Text10 = caixa(Frame4, "Text10", 375, 90, 630);
    criaRotulo(Frame4, QStringLiteral("Lon:"), 1050, 120, 330);
    Text9 = caixa(Frame4, "Text9", 1380, 90, 630);

    Option7 = opcao(f, "Option7", QStringLiteral("QO:"), 60, 2250, 1095);
    Frame3 = moldura(f, "Frame3", QString(), 1440, 2100, 1080, 420);
    txtQO_Input = caixa(Frame3, "txtQO_Input", 60, 90, 960);
    Calcular = botao(f, "Calcular", QStringLiteral("Calcular >>"), 2580, 2190, 930, 285);

    Option4 = opcao(f, "Option4", QString(), 60, 2565, 255);
    criaRotulo(f, QStringLiteral("Triangulação Aérea"), 330, 2580, 1800);
    TA1 = moldura(f, "TA1", QStringLiteral("P1"), 60, 2820, 1710, 885);
    TA2 = moldura(f, "TA2", QStringLiteral("P2"), 1800, 2820, 1710, 885);
    // The table pairs each member pointer with its object name so that one loop creates both
    // points' boxes. Indices 0–2 are latitude degrees, minutes and seconds, 3–5 are the same for
    // longitude, and 6 is the bearing.
    struct Ponto {
        QGroupBox* m;
        QLineEdit** c[7];
        const char* n[7];
        const char* rumo;
    };
    const Ponto pontos[] = {
        {TA1,
         {&LatG1, &LatM1, &LatS1, &LonG1, &LonM1, &LonS1, &Rumo1},
         {"LatG1", "LatM1", "LatS1", "LonG1", "LonM1", "LonS1", "Rumo1"},
         "Rumo1:"},
        {TA2,
         {&LatG2, &LatM2, &LatS2, &LonG2, &LonM2, &LonS2, &Rumo2},
         {"LatG2", "LatM2", "LatS2", "LonG2", "LonM2", "LonS2", "Rumo2"},
         "Rumo2:"},
    };
    for (const Ponto& p : pontos) {
        // Row 0 is latitude at top 195, row 1 is longitude at 195 + 240 = 435. The third box of
        // each row, the seconds, is wider: 750 against 420.
        for (int linha = 0; linha < 2; ++linha) {
            const int top = 195 + linha * 240;
            *p.c[linha * 3 + 0] = caixa(p.m, p.n[linha * 3 + 0], 45, top, 420, 240);
            *p.c[linha * 3 + 1] = caixa(p.m, p.n[linha * 3 + 1], 480, top, 420, 240);
            *p.c[linha * 3 + 2] = caixa(p.m, p.n[linha * 3 + 2], 915, top, 750, 240);
        }
        // The bearing row sits at 645, below both coordinate rows (435 + 240 = 675 overlaps
        // slightly, aligned to the box at 630).
        criaRotulo(p.m, QString::fromLatin1(p.rumo), 45, 645, 600, 240);
        *p.c[6] = caixa(p.m, p.n[6], 660, 630, 1005, 240);
    }
    // Gauss-Militar is the default coordinate system.
    Option1->setChecked(true);

    // Hidden boxes of the last aerial triangulation.
    txtx1 = caixa(f, "txtx1", 2580, 2520, 225);
    txty1 = caixa(f, "txty1", 2820, 2520, 225);
    txtx2 = caixa(f, "txtx2", 3060, 2520, 225);
    txty2 = caixa(f, "txty2", 3300, 2520, 225);
    txtx1->setText(QStringLiteral("Text5"));
    txty1->setText(QStringLiteral("Text6"));
    txtx2->setText(QStringLiteral("Text7"));
    txty2->setText(QStringLiteral("Text8"));
    // These four boxes are never shown; they only hold values for code that reads them.
    for (QLineEdit* e : {txtx1, txty1, txtx2, txty2}) e->hide();

    FCoordenadas->hide();
}

void CartLocalizacaoOcorrencias_light::criaPVigia()
{
    FPVigia = moldura(F3, "FPVigia", QString(), 60, 405, 3570, 3765);
    QWidget* f = FPVigia;
    // The bearing-range ends and the line between them start hidden.
    LMMin = cria<QLabel>(f, "LMMin", 45, 90, 525, 240);
    LMMax = cria<QLabel>(f, "LMMax", 3000, 90, 525, 240);
    LMMin->setFrameShape(QFrame::Box);
    LMMax->setFrameShape(QFrame::Box);
    Line1 = cria<QFrame>(f, "Line1", 570, 195, 2430, 30);
    Line1->setFrameShape(QFrame::HLine);
    LMMin->hide();
    LMMax->hide();
    Line1->hide();

    criaRotulo(f, QStringLiteral("Código:"), 30, 405, 570);
    // Typing in this combo autocompletes, through ligaAutoCompletaCombo in ligaJanela.
    CmbPvigia = combo(f, "CmbPvigia", 600, 390, 2340, 315);
    CmdBestPV = botao(f, "CmdBestPV", QStringLiteral("..."), 2970, 390, 270, 315);
    CmdBestZone = botao(f, "CmdBestZone", QStringLiteral("..."), 3255, 390, 270, 315);
    criaRotulo(f, QStringLiteral("Rumo:"), 60, 750, 540);
    TxtRumo = caixa(f, "TxtRumo", 600, 735, 870, 285);
    criaRotulo(f, QStringLiteral("Dist."), 1470, 750, 360);
    txtDist = caixa(f, "txtDist", 1830, 735, 795, 285);
    // The distance is shown, not typed, so the operator cannot edit it.
    txtDist->setReadOnly(true);
    criaRotulo(f, QStringLiteral("Km"), 2670, 750, 300);
    criaRotulo(f, QStringLiteral("DH Detecção:"), 60, 1110, 1110);
    DTPDHPvigia = cria<QDateTimeEdit>(f, "DTPDHPvigia", 1185, 1065, 1770, 285);
    DTPDHPvigia->setDisplayFormat(FORMATO_DH);
    DTPDHPvigia->setCalendarPopup(true);
    Command24 = botao(f, "Command24", QStringLiteral("Limpar"), 1500, 1440, 1005, 285);
    Command18 = botao(f, "Command18", QStringLiteral("Adicionar"), 2565, 1440, 915, 285);
    // The Tag starts empty.
    Command18->setProperty("Tag", QString());
    // Clicking a header does not sort this list, and its header is kept (cabecalhoVazio false).
    LVDeteccoes = criaLista<QTreeWidget>(f, "LVDeteccoes", 45, 1755, 3480, 1545,
                                         {.ordenaAoClicar = false, .focoNaLinha = false, .cabecalhoVazio = false});
    Command25 = botao(f, "Command25", QStringLiteral("Eliminar Registo"), 810, 3375, 1365, 240);
    Command19 = botao(f, "Command19", QStringLiteral("Limpar Lista"), 2295, 3375, 1140, 240);
    FPVigia->hide();
}

void CartLocalizacaoOcorrencias_light::criaPainel()
{
    Frame6 = moldura(this, "Frame6", QString(), 30, 4095, 3720, 3900);
    QWidget* f = Frame6;
    // Every row is 285 twips below the previous: linha(i) = 135 + 285·i, so linha(0) = 135 and
    // linha(8) = 2415.
    const int passo = 285;
    auto linha = [&](int i) { return 135 + i * passo; };

    cmd_gps = botao(f, "cmd_gps", QStringLiteral("Gps"), 2895, linha(0), 375, 255);
    Command7 = botao(f, "Command7", QStringLiteral("Command7"), 3285, linha(0), 375, 255);

    criaRotulo(f, QStringLiteral("Distrito:"), 60, linha(0), 840);
    txtDistrito = caixa(f, "txtDistrito", 900, linha(0), 1950);
    criaRotulo(f, QStringLiteral("Conc.:"), 60, linha(1), 840);
    txtConcelho = caixa(f, "txtConcelho", 900, linha(1), 2760);
    criaRotulo(f, QStringLiteral("Freg.:"), 60, linha(2), 840);
    // Narrower: the loose "..." button stands at its end.
    txtFreguesia = caixa(f, "txtFreguesia", 900, linha(2), 2280);
    criaRotulo(f, QStringLiteral("Local:"), 60, linha(3), 840);
    txtLocal = caixa(f, "txtLocal", 900, linha(3), 2760);
    criaRotulo(f, QStringLiteral("INE:"), 60, linha(4), 840);
    txtINE = caixa(f, "txtINE", 900, linha(4), 900);
    criaRotulo(f, QStringLiteral("Nut:"), 1860, linha(4), 420);
    txtNut = caixa(f, "txtNut", 2280, linha(4), 1380);
    criaRotulo(f, QStringLiteral("Lat:"), 60, linha(5), 840);
    txtLat = caixa(f, "txtLat", 900, linha(5), 900);
    criaRotulo(f, QStringLiteral("Lon:"), 1860, linha(5), 420);
    txtLon = caixa(f, "txtLon", 2280, linha(5), 1380);
    criaRotulo(f, QStringLiteral("X:"), 60, linha(6), 840);
    txtX = caixa(f, "txtX", 900, linha(6), 900);
    criaRotulo(f, QStringLiteral("Y:"), 1860, linha(6), 420);
    txtY = caixa(f, "txtY", 2280, linha(6), 1380);
    criaRotulo(f, QStringLiteral("Q.Afocelca:"), 45, linha(7), 855);
    TxtAfocelpa = caixa(f, "TxtAfocelpa", 900, linha(7), 900);
    criaRotulo(f, QStringLiteral("QO:"), 1860, linha(7), 420);
    TxtQO = caixa(f, "TxtQO", 2280, linha(7), 1380);
    criaRotulo(f, QStringLiteral("Perimetro:"), 60, linha(8), 840);
    txtPerimetro = cria<QPlainTextEdit>(f, "txtPerimetro", 900, linha(8), 2760, 420);
    // The protected-areas box starts 450 below the perimeter box, clearing its 420 height.
    criaRotulo(f, QStringLiteral("A. Prot."), 60, linha(8) + 450, 840);
    TxtAps = cria<QPlainTextEdit>(f, "TxtAps", 900, linha(8) + 450, 2760, 420);
    // ra = 2415 + 900 = 3315 and the Cma row is at 3600; its 255-high buttons end at 3855, inside
    // the 3900 of Frame6.
    const int ra = linha(8) + 900;
    // A short label, so that both names of this row keep room to be read.
    criaRotulo(f, QStringLiteral("R. A.:"), 60, ra, 420);
    txtRegiaoAgraria = caixa(f, "txtRegiaoAgraria", 480, ra, 1170);
    criaRotulo(f, QStringLiteral("Núcleo F.:"), 1680, ra, 735);
    txtNucleoFlorestal = caixa(f, "txtNucleoFlorestal", 2415, ra, 1245);
    const int cma = ra + passo;
    Command4 = botao(f, "Command4", QStringLiteral("Cma"), 60, cma, 480, 255);
    txtcmaprox = caixa(f, "txtcmaprox", 570, cma, 1335);
    criaRotulo(f, QStringLiteral("r."), 1935, cma, 150);
    txtcmarumo = caixa(f, "txtcmarumo", 2085, cma, 540);
    criaRotulo(f, QStringLiteral("º"), 2640, cma, 90);
    criaRotulo(f, QStringLiteral("d."), 2730, cma, 150);
    txtcmadist = caixa(f, "txtcmadist", 2880, cma, 540);
    criaRotulo(f, QStringLiteral("km"), 3420, cma, 225);

    // The panel is read, never typed in: its boxes are disabled, but their
    // text stays as dark as enabled text so the operator reads it at a glance.
    // A text longer than its box is read whole in the box's tooltip.
    for (QPlainTextEdit* m : {txtPerimetro, TxtAps}) {
        soLeitura(m);
        // With no scroll bar, a long text is read through the tooltip kept below instead.
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The tooltip is refreshed on every change, so it always holds the current whole text.
        connect(m, &QPlainTextEdit::textChanged, m, [m] { m->setToolTip(m->toPlainText()); });
    }
    for (QLineEdit* c :
         {txtDistrito, txtConcelho, txtFreguesia, txtLocal, txtINE, txtNut, txtLat, txtLon, txtX, txtY, TxtAfocelpa,
          txtRegiaoAgraria, txtNucleoFlorestal, TxtQO, txtcmaprox, txtcmarumo, txtcmadist}) {
        soLeitura(c);
        // A long name shows from its start, as the operator reads it.
        connect(c, &QLineEdit::textChanged, c, [c](const QString& t) {
            c->setCursorPosition(0);
            c->setToolTip(t);
        });
    }
    // These two boxes get a white background when disabled, overriding the palette for their
    // disabled state only.
    for (QLineEdit* c : {txtRegiaoAgraria, txtNucleoFlorestal}) {
        QPalette p = c->palette();
        p.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
        c->setPalette(p);
    }
}

void CartLocalizacaoOcorrencias_light::ligaJanela()
{
    // "Sair" ends the program, as closing the window does.
    connect(Command2, &QPushButton::clicked, this, [this] { programa_.terminaPrograma(); });
    connect(cmdPosicao, &QPushButton::clicked, this, [this] { alternaDisposicao(); });
    // toggled fires for the button being unchecked as well as the one being checked. Reacting only
    // when ligado is true runs mudaModo once per switch.
    for (QRadioButton* o : {OptTopo, OptPvigia, OptCoordenadas})
        connect(o, &QRadioButton::toggled, this, [this](bool ligado) {
            if (ligado) mudaModo();
        });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    ligaMapas();
    connect(Calcular, &QPushButton::clicked, this, [this] { Calcular_Click(); });
    ligaCma();
    ligaRotas();
    ligaSetup();

    // The autocompletion reads the last key pressed from Globais.
    ligaAutoCompletaCombo(CmbPvigia, programa_.globais.ultimaTecla);
    ligaDeteccoes();
}

void CartLocalizacaoOcorrencias_light::aoCarregar()
{
    // 3800 is one of the two narrow widths alternaLarguraMelhores recognises. The outer size
    // measured after it is saved as the vertical size that alternaDisposicao restores.
    widgets::setOuterWidthTwips(this, 3800);
    CKConcelho->setChecked(true);
    ComConcelho->setEnabled(true);
    preparaListaDeteccoes(LVDeteccoes, QStringLiteral("0"));
    const QSize exterior = widgets::outerSizeTwips(this);
    programa_.globais.alturaJanela = exterior.height();
    programa_.globais.larguraJanela = exterior.width();
    programa_.globais.orientacaoJanela = QStringLiteral("vertical");
    const QRect f6 = geometryTwips(Frame6);
    // In the vertical layout the buttons start 40 below Frame6 and 50 right of F3's left edge.
    colocaBotoes(f6.y() + f6.height() + 40, geometryTwips(F3).x() + 50);
    CmdBestPV->show();
    CmdBestZone->show();
}

// The first row is at T and the second at T + 300. Each column is placed from one already moved,
// so the order of the calls matters. With L = 50: CMDraio and cmdR50 at 50, cmdR125 at 700,
// CmdSubQO at 1870, CmdQO at 2150, Command3 and Command1 at 2600, cmdPosicao and Command2 at 3200.
void CartLocalizacaoOcorrencias_light::colocaBotoes(int T, int L)
{
    widgets::moveTwips(CMDraio, L, T);
    widgets::moveTwips(cmdR50, L, T + 300);
    widgets::moveTwips(cmdR125, geometryTwips(CMDraio).x() + 650, T);
    widgets::moveTwips(CmdSubQO, geometryTwips(cmdR50).x() + 1820, T + 300);
    widgets::moveTwips(CmdQO, geometryTwips(cmdR50).x() + 2100, T);
    widgets::moveTwips(Command3, geometryTwips(cmdR125).x() + 1900, T + 300);
    widgets::moveTwips(Command1, geometryTwips(Command3).x(), T);
    widgets::moveTwips(cmdPosicao, geometryTwips(Command3).x() + 600, T);
    widgets::moveTwips(Command2, geometryTwips(cmdPosicao).x(), T + 300);
}

void CartLocalizacaoOcorrencias_light::alternaDisposicao()
{
    Globais& e = programa_.globais;
    // F3 is never moved, so its rectangle read here anchors both layouts.
    const QRect f3 = geometryTwips(F3);
    // To horizontal: a fixed 7670 × 5030 size, Frame1 hidden, Frame6 moved 50 right of F3 at F3's
    // top, and the buttons 20 below Frame6 at the same left as Frame6.
    if (e.orientacaoJanela == QLatin1String("vertical")) {
        e.orientacaoJanela = QStringLiteral("horizontal");
        widgets::setOuterSizeTwips(this, QSize(7670, 5030));
        Frame1->hide();
        widgets::moveTwips(Frame6, f3.x() + f3.width() + 50, f3.y());
        cmdPosicao->setText(QStringLiteral("|"));
        const QRect f6 = geometryTwips(Frame6);
        colocaBotoes(f6.y() + f6.height() + 20, f3.x() + f3.width() + 50);
    } else {
        // Back to vertical: the size saved by aoCarregar, with Frame6 moved just under F3 (30
        // overlapping its bottom).
        e.orientacaoJanela = QStringLiteral("vertical");
        widgets::setOuterSizeTwips(this, QSize(e.larguraJanela, e.alturaJanela));
        Frame1->show();
        widgets::moveTwips(Frame6, f3.x(), f3.y() + f3.height() - 30);
        cmdPosicao->setText(QStringLiteral("---"));
        const QRect f6 = geometryTwips(Frame6);
        colocaBotoes(f6.y() + f6.height() + 40, f3.x() + 50);
    }
    // Both branches hide the two best-post buttons; only aoCarregar shows them.
    CmdBestPV->hide();
    CmdBestZone->hide();
}

void CartLocalizacaoOcorrencias_light::mudaModo()
{
    // The lookout-post frame is chosen only when toponymy is not. Any other state, including none
    // checked, shows the coordinate frame.
    const bool topo = OptTopo->isChecked();
    const bool postos = !topo && OptPvigia->isChecked();
    FTopo->setVisible(topo);
    FPVigia->setVisible(postos);
    FCoordenadas->setVisible(!topo && !postos);
}

bool CartLocalizacaoOcorrencias_light::alternaLarguraMelhores()
{
    const int largura = widgets::outerSizeTwips(this).width();
    // The width is compared exactly: 3800 comes from aoCarregar and 3875 from this method's own
    // narrow branch. Any other width, such as after a layout switch, narrows to 3875.
    if (largura == 3800 || largura == 3875) {
        widgets::setOuterWidthTwips(this, 9700);
        return true;
    }
    widgets::setOuterWidthTwips(this, 3875);
    return false;
}

void CartLocalizacaoOcorrencias_light::aoActivar()
{
    mantemTopo();
    const Globais& e = programa_.globais;
    // The three radius buttons show the radii held in Globais, e.g. raioKm1 = 35 gives "R35km".
    CMDraio->setText(QStringLiteral("R%1km").arg(e.raioKm1));
    cmdR50->setText(QStringLiteral("R%1km").arg(e.raioKm2));
    cmdR125->setText(QStringLiteral("R%1km").arg(e.raioKm3));
    // These stay hidden on every activation, whatever else may have shown them.
    Command7->hide();
    cmd_gps->hide();
}

void CartLocalizacaoOcorrencias_light::mantemTopo()
{
    // janelaSempreVisivel can lead to a resize or activation event, whose handlers call this
    // method again. The flag makes such a nested call return at once.
    if (aMostrar_) return;
    aMostrar_ = true;
    janelaSempreVisivel(this, true);
    aMostrar_ = false;
}

// Empties the combo's list, then fills it with what `le` reads; the combo's
// text stays as it was, and a failed read leaves the list empty.
static void encheCombo(QComboBox* c, const std::function<QStringList()>& le)
{
    // The typed text is saved first. Clearing the list with signals blocked tells no handler, and
    // the text is put back right away.
    const QString texto = c->currentText();
    {
        const QSignalBlocker bloqueio(c);
        c->clear();
        c->setEditText(texto);
    }
    // le runs outside the blockers: if it throws, the list stays empty and the text already
    // restored.
    const QStringList valores = le();
    // Adding items to an empty combo makes the first one current and replaces the text, so the
    // saved text is set again, still with signals blocked.
    const QSignalBlocker bloqueio(c);
    c->addItems(valores);
    c->setEditText(texto);
}

void CartLocalizacaoOcorrencias_light::Arranca_EditaLocalizacaoOcorrencia(const QString& codigo)
{
    // The hourglass is shown for the whole re-initialisation and goes when the method returns.
    platform::Hourglass ampulheta;
    // Each step on its own: a failing step is told and the next one runs.
    auto passo = [](auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            platform::mostraFalha(e);
        }
    };
    // The order matters: the toponymy database is reopened before the districts are read from it,
    // and the posts database before the post picker is filled.
    passo([this] { programa_.globais.reabreToponimia(); });
    passo([this] {
        encheCombo(ComDistrito, [this] {
            // Districts keep their stored order (rowid), not alphabetical order.
            QSqlQuery q = platform::query(programa_.globais.bdToponimia,
                                          QStringLiteral("SELECT desig FROM distritos ORDER BY rowid"));
            QStringList valores;
            while (q.next()) valores << platform::campo(q, QStringLiteral("desig")).toString();
            return valores;
        });
    });
    // Unlike the steps, every kind of failure here is swallowed, not only std::exception.
    try {
        lerUltimaPesquisa();
    } catch (...) {
        // The last search only saves typing: its failures are passed over.
    }
    passo([this] { programa_.globais.reabrePostos(); });
    passo([this] { enchePostosVigia(); });
    passo([this] { DTPDHPvigia->setDateTime(QDateTime::currentDateTime()); });
    // codigo is captured by reference, which holds because passo runs the lambda at once.
    passo([this, &codigo] { Command1->setProperty("Tag", codigo); });
    // Showing comes last, so showEvent and aoActivar run with the pickers already filled.
    passo([this] { show(); });
}

void CartLocalizacaoOcorrencias_light::enchePostosVigia()
{
    encheCombo(CmbPvigia, [this] { return CodigoPV::PostosVigiaBD(programa_.globais.bdPostos).indicativos(); });
}

std::optional<std::pair<double, double>> CartLocalizacaoOcorrencias_light::localLocalizado() const
{
    // Both values must read as numbers above 0: a zero, a negative or an unreadable box gives no
    // place.
    const double x = leadingNumber(txtX->text()), y = leadingNumber(txtY->text());
    if (x > 0 && y > 0) return std::pair{x, y};
    return std::nullopt;
}

bool CartLocalizacaoOcorrencias_light::event(QEvent* e)
{
    // Activation reapplies the outer size before refreshing captions; the event still reaches
    // QWidget::event.
    if (e->type() == QEvent::WindowActivate) {
        // By now the window system has framed the window: keep the outer size.
        widgets::reapplyOuterSize(this);
        aoActivar();
    }
    return QWidget::event(e);
}

void CartLocalizacaoOcorrencias_light::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // QWidget::showEvent runs first, then the outer size is reapplied over whatever size showing
    // gave.
    widgets::reapplyOuterSize(this);
    // Showing activates: the captions are right from the first moment seen.
    aoActivar();
}

void CartLocalizacaoOcorrencias_light::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A resize keeps the window topmost only while it is visible; a hidden window is left alone.
    if (isVisible()) mantemTopo();
}

void CartLocalizacaoOcorrencias_light::closeEvent(QCloseEvent* e)
{
    // The close is accepted and the whole program ends with it, not just this window.
    e->accept();
    programa_.terminaPrograma();
}

} // namespace vorn::app

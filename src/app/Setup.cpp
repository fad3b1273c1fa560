/*
 * Manages lookout posts and airstrips in a two-tab window, with a list on the left of each tab and
 * an editor frame beside it. Picking a row runs it through escolhePosto or escolhePista and loads
 * the result into the editor. The "adicionar", "editar" and "apagar" buttons hand the editor's
 * contents to the matching write call and relist only when that call returns true. The constructor
 * builds both tabs before connecting them, so every widget a connection names already exists.
 * aoCarregar resets the filters and editors and fills both lists, and closing announces the unload
 * and asks Programa to drop the window.
 */
#include "app/Setup.h"

#include "app/ControlosRotas.h"
#include "app/Globais.h"
#include "app/Programa.h"
#include "app/Rotas.h"
#include "resources/Camadas.h"
#include "resources/Pistas.h"
#include "widgets/Controlos.h"
#include "widgets/Janelas.h"
#include "widgets/ListaVista.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace vorn::recursos {

namespace {

// Client area at design, in twips (the outer size less a single border with
// a caption), and the strip below the tabs that holds "Sair".
constexpr int LARGURA_CLIENTE = 6045;
// Height of the tab widget; "Sair" sits just below it.
constexpr int ALTURA_TABS = 2970;
constexpr int ALTURA_BARRA_TABS = 300;
// A tab's page under its bar: as tall as the post list.
constexpr int ALTURA_PAGINA = 2595;

// Editor frames: labels at the left, boxes beside them.
constexpr int ESQUERDA_EDITOR = 2700;
constexpr int LARGURA_EDITOR = 3255;
constexpr int LARGURA_ROTULO = 1560;
constexpr int ESQUERDA_CAIXA = 1650;
constexpr int LARGURA_CAIXA = 1515;
constexpr int ALTURA_LINHA = 255;
// "refrescar" above "limpar" at the right of an editor frame.
constexpr int ESQUERDA_REFRESCAR = 2130;
constexpr int LARGURA_REFRESCAR = 1035;
constexpr int ALTURA_REFRESCAR = 270;

QLineEdit* caixa(QWidget* pai, const char* nome, const QString& rotulo, int t)
{
    // Label and box share the same top t, with the box at ESQUERDA_CAIXA.
    widgets::criaRotulo(pai, rotulo, 90, t, LARGURA_ROTULO, ALTURA_LINHA);
    return widgets::cria<QLineEdit>(pai, nome, ESQUERDA_CAIXA, t, LARGURA_CAIXA, ALTURA_LINHA);
}

// A text put in a box shows from its start.
void poeTexto(QLineEdit* c, const QString& texto)
{
    // The cursor is reset after the text is set, otherwise a long text shows its end.
    c->setText(texto);
    c->setCursorPosition(0);
}

// Disabled: shown, not editable, read as plainly as the others.
QPushButton* botao(QWidget* pai, const char* nome, const QString& texto, int l, int t, int w, int h = 300)
{
    // Height defaults to 300 unless the caller gives one.
    return widgets::cria<QPushButton>(pai, nome, l, t, w, h, texto);
}

// A report list whose header clicks do nothing.
QTreeWidget* lista(QWidget* pai, const char* nome, int l, int t, int w, int h)
{
    // Header clicks are turned off through the criaLista option ordenaAoClicar.
    return widgets::criaLista<QTreeWidget>(pai, nome, l, t, w, h, {.ordenaAoClicar = false});
}

// "apagar", "adicionar" and "editar" left to right in a frame at the bottom
// right of a tab, "mostra" between it and the list.
QPushButton* botoesEscrita(QWidget* tab, int topo, QPushButton*& apagar, QPushButton*& adicionar, QPushButton*& editar,
                           const char* nomeApagar, const char* nomeAdicionar, const char* nomeEditar)
{
    // The frame runs from topo to the page's bottom, and the buttons are centred in it. For topo
    // 2250 the frame is 345 high and t = (345 - 255) / 2 = 45; for 2265, t = 75 / 2 = 37. The
    // returned button sits in the tab at the same height, and its caller names and labels it.
    auto* f = widgets::cria<QGroupBox>(tab, "FrameBotoes", 3540, topo, 2415, ALTURA_PAGINA - topo);
    const int t = (ALTURA_PAGINA - topo - ALTURA_LINHA) / 2;
    apagar = botao(f, nomeApagar, QStringLiteral("apagar"), 60, t, 690, ALTURA_LINHA);
    adicionar = botao(f, nomeAdicionar, QStringLiteral("adicionar"), 795, t, 840, ALTURA_LINHA);
    editar = botao(f, nomeEditar, QStringLiteral("editar"), 1680, t, 690, ALTURA_LINHA);
    return botao(tab, "mostra", QString(), ESQUERDA_EDITOR, topo + t, 780, ALTURA_LINHA);
}

// Sets both options; either, both or neither may end up chosen.
void marcaTipo(QRadioButton* helipista, QRadioButton* pista, bool h, bool p)
{
    // Auto-exclusion is lifted while setting, because an auto-exclusive radio button that is
    // checked cannot be unchecked by setChecked(false).
    for (QRadioButton* o : {helipista, pista}) o->setAutoExclusive(false);
    helipista->setChecked(h);
    pista->setChecked(p);
    for (QRadioButton* o : {helipista, pista}) o->setAutoExclusive(true);
}

// A row as the list shows it.
Linha linhaDe(const QTreeWidgetItem* item)
{
    Linha l;
    l.tag = widgets::tagDaLinha(item);
    l.texto = item->text(0);
    // The columns come from the item's own columnCount, and the tag is carried so the pick can
    // find the record.
    for (int i = 1; i < item->columnCount(); ++i) l.subitens << item->text(i);
    return l;
}

// A pick when a row becomes current (mouse or keys) and when the current
// row is clicked again; once per click.
void ligaEscolha(QTreeWidget* lista, QObject* dono, const std::function<void(QTreeWidgetItem*)>& escolhe)
{
    // Remembers the item that currentItemChanged just handled. A click on a new row fires both
    // signals, and the click is skipped because it matches. A click on the current row fires only
    // itemClicked, finds nullptr, and picks.
    auto acabado = std::make_shared<QTreeWidgetItem*>(nullptr);
    QObject::connect(lista, &QTreeWidget::currentItemChanged, dono, [=](QTreeWidgetItem* item) {
        *acabado = item;
        if (item) escolhe(item);
    });
    QObject::connect(lista, &QTreeWidget::itemClicked, dono, [=](QTreeWidgetItem* item) {
        if (item && item != *acabado) escolhe(item);
        *acabado = nullptr;
    });
}

} // namespace

Setup::Setup(app::Programa& programa) : QWidget(nullptr, widgets::MOLDURA_JANELA), programa_(programa)
{
    widgets::preparaJanela(this, "Setup", QStringLiteral("Gestão de Postos Vigia e CMAs"));
    // The size is fixed before the outer size is set from LARGURA and ALTURA, in twips.
    setFixedSize(1, 1);
    widgets::setOuterSizeTwips(this, QSize(LARGURA, ALTURA));

    SSTab1 = widgets::cria<QTabWidget>(this, "SSTab1", 0, 0, LARGURA_CLIENTE, ALTURA_TABS);
    SSTab1->setDocumentMode(true);
    // The tab bar's height is converted from twips so the pages below keep their designed height.
    SSTab1->tabBar()->setFixedHeight(widgets::twipsToPixels(ALTURA_BARRA_TABS));
    auto* postos = new QWidget;
    auto* cmas = new QWidget;
    SSTab1->addTab(postos, QStringLiteral("Postos Vigia"));
    SSTab1->addTab(cmas, QStringLiteral("CMAs"));
    criaPostos(postos);
    criaCmas(cmas);
    Command1 = botao(this, "Command1", QStringLiteral("Sair"), 5010, ALTURA_TABS + 15, 960, 240);
    // Closing runs closeEvent, which unloads the window.
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
    ligaPostos();
    ligaCmas();
}

void Setup::criaPostos(QWidget* tab)
{
    LVPostos = lista(tab, "LVPostos", 45, 0, 2595, 2595);
    auto* f = widgets::cria<QGroupBox>(tab, "FramePosto", ESQUERDA_EDITOR, 0, LARGURA_EDITOR, 2220);
    txtID = caixa(f, "txtID", QStringLiteral("Id:"), 105);
    widgets::soLeitura(txtID);
    txtindicativo = caixa(f, "txtindicativo", QStringLiteral("Indicativo:"), 405);
    txtDesignacao = caixa(f, "txtDesignacao", QStringLiteral("Designacao:"), 705);
    txtx = caixa(f, "txtx", QStringLiteral("x (gauss-militar):"), 1005);
    txty = caixa(f, "txty", QStringLiteral("y (gauss-militar):"), 1305);
    Command5 = botao(f, "Command5", QStringLiteral("refrescar"), ESQUERDA_REFRESCAR, 1605, LARGURA_REFRESCAR,
                     ALTURA_REFRESCAR);
    cmdlimpar =
        botao(f, "cmdlimpar", QStringLiteral("limpar"), ESQUERDA_REFRESCAR, 1905, LARGURA_REFRESCAR, ALTURA_REFRESCAR);
    // Left to right the buttons are Command4 "apagar", Command3 "adicionar" and Command2 "editar".
    Command12 = botoesEscrita(tab, 2250, Command4, Command3, Command2, "Command4", "Command3", "Command2");
    Command12->setObjectName(QStringLiteral("Command12"));
    Command12->setText(QStringLiteral("mostra"));
}

void Setup::criaCmas(QWidget* tab)
{
    auto* filtro = widgets::cria<QGroupBox>(tab, "FrameFiltro", 45, 0, 2595, 570);
    Check1 = widgets::cria<QCheckBox>(filtro, "Check1", 90, 45, 1200, 240, QStringLiteral("Pistas"));
    Check2 = widgets::cria<QCheckBox>(filtro, "Check2", 90, 285, 1200, 240, QStringLiteral("Helipistas"));
    CkCMA = widgets::cria<QCheckBox>(filtro, "CkCMA", 1440, 45, 1000, 240, QStringLiteral("CMAs"));
    for (QCheckBox* c : {Check1, Check2, CkCMA}) c->setChecked(true);
    LVCMAs = lista(tab, "LVCMAs", 45, 630, 2595, 1965);

    auto* f = widgets::cria<QGroupBox>(tab, "FramePista", ESQUERDA_EDITOR, 0, LARGURA_EDITOR, 2235);
    txtidpistas = caixa(f, "txtidpistas", QStringLiteral("Id:"), 90);
    widgets::soLeitura(txtidpistas);
    txtcodigo = caixa(f, "txtcodigo", QStringLiteral("Código:"), 360);
    txtnomepista = caixa(f, "txtnomepista", QStringLiteral("Nome:"), 630);
    FrameTipo = widgets::cria<QGroupBox>(f, "FrameTipo", 90, 885, 1980, 480, QStringLiteral("Tipo"));
    opthelipista =
        widgets::cria<QRadioButton>(FrameTipo, "opthelipista", 90, 210, 1020, 240, QStringLiteral("Helipista"));
    optpista = widgets::cria<QRadioButton>(FrameTipo, "optpista", 1140, 210, 780, 240, QStringLiteral("Pista"));
    ckCMASimNao = widgets::cria<QCheckBox>(f, "ckCMASimNao", 90, 1395, 1200, 240, QStringLiteral("CMA"));
    txtxpistas = caixa(f, "txtxpistas", QStringLiteral("x (gauss-militar):"), 1665);
    txtypistas = caixa(f, "txtypistas", QStringLiteral("y (gauss-militar):"), 1935);
    Command9 = botao(f, "Command9", QStringLiteral("refrescar"), ESQUERDA_REFRESCAR, 1005, LARGURA_REFRESCAR,
                     ALTURA_REFRESCAR);
    Command10 =
        botao(f, "Command10", QStringLiteral("limpar"), ESQUERDA_REFRESCAR, 1350, LARGURA_REFRESCAR, ALTURA_REFRESCAR);
    Command11 = botoesEscrita(tab, 2265, Command6, Command7, Command8, "Command6", "Command7", "Command8");
    Command11->setObjectName(QStringLiteral("Command11"));
    Command11->setText(QStringLiteral("mostrar"));
}

// The CMAs tab is made current and the filters are re-ticked before the airstrips are listed, so
// each load starts from all types.
void Setup::aoCarregar()
{
    for (QCheckBox* c : {Check1, Check2, CkCMA}) c->setChecked(true);
    mostraEditorPista({});
    mostraEditorPosto({});
    SSTab1->setCurrentIndex(TAB_CMAS);
    listaCmas();
    listaPostos();
}

void Setup::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The outer size is applied again after Qt has shown the window.
    widgets::reapplyOuterSize(this);
}

void Setup::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    // The signal goes out before Programa is asked to unload the window.
    emit descarregada();
    programa_.descarrega<Setup>();
}

// ---- lookout posts

EditorPosto Setup::editorPosto() const
{
    // The texts are passed exactly as typed, including x and y, in the order id, call sign,
    // designation, x, y.
    return {txtID->text(), txtindicativo->text(), txtDesignacao->text(), txtx->text(), txty->text()};
}

void Setup::mostraEditorPosto(const EditorPosto& e)
{
    poeTexto(txtID, e.id);
    poeTexto(txtindicativo, e.indicativo);
    poeTexto(txtDesignacao, e.designacao);
    poeTexto(txtx, e.x);
    poeTexto(txty, e.y);
}

void Setup::listaPostos() { widgets::mostraLista(LVPostos, listaPostosVigia(programa_.globais.abreToponimia())); }

void Setup::ligaPostos()
{
    ligaEscolha(LVPostos, this, [this](QTreeWidgetItem* item) {
        // The row is passed as the list shows it and comes back as the editor's contents.
        mostraEditorPosto(escolhePosto(programa_.globais.abreToponimia(), linhaDe(item)));
    });
    connect(Command3, &QPushButton::clicked, this, [this] {
        // Relisted only when adding reports success; on failure the editor keeps what was typed.
        if (adicionaPosto(programa_.globais.abreToponimia(), editorPosto())) listaPostos();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        if (editaPosto(programa_.globais.abreToponimia(), editorPosto())) listaPostos();
    });
    connect(Command4, &QPushButton::clicked, this, [this] {
        if (apagaPosto(programa_.globais.abreToponimia(), editorPosto())) listaPostos();
    });
    connect(cmdlimpar, &QPushButton::clicked, this, [this] { mostraEditorPosto({}); });
    // "refrescar" also empties the editor, while "limpar" only empties it.
    connect(Command5, &QPushButton::clicked, this, [this] {
        mostraEditorPosto({});
        listaPostos();
    });
    connect(Command12, &QPushButton::clicked, this, [this] { mostraPostosKml(programa_.globais.abreToponimia()); });
}

// ---- airstrips

EditorPista Setup::editorPista() const
{
    EditorPista e;
    e.id = txtidpistas->text();
    e.codigo = txtcodigo->text();
    e.nome = txtnomepista->text();
    e.helipista = opthelipista->isChecked();
    e.pista = optpista->isChecked();
    e.cma = ckCMASimNao->isChecked();
    e.x = txtxpistas->text();
    e.y = txtypistas->text();
    // The stored row of the picked airstrip travels with the editor. mostraEditorPista sets it, so
    // "limpar" clears it too.
    e.linha = linhaPista_;
    return e;
}

void Setup::mostraEditorPista(const EditorPista& e)
{
    poeTexto(txtidpistas, e.id);
    // Kept beside the id so editing or deleting works on the row that was picked.
    linhaPista_ = e.linha;
    poeTexto(txtcodigo, e.codigo);
    poeTexto(txtnomepista, e.nome);
    marcaTipo(opthelipista, optpista, e.helipista, e.pista);
    ckCMASimNao->setChecked(e.cma);
    poeTexto(txtxpistas, e.x);
    poeTexto(txtypistas, e.y);
}

void Setup::listaCmas()
{
    // Always by name here: no distances asked.
    bool distancias = false;
    widgets::mostraLista(LVCMAs,
                         listaPistas(programa_.globais.abreToponimia(), programa_.globais.abreLocal(), programa_.rota(),
                                     Check1->isChecked(), Check2->isChecked(), distancias, CkCMA->isChecked()));
}

void Setup::ligaCmas()
{
    for (QCheckBox* c : {Check1, Check2, CkCMA}) connect(c, &QCheckBox::clicked, this, [this] { listaCmas(); });
    ligaEscolha(LVCMAs, this, [this](QTreeWidgetItem* item) {
        mostraEditorPista(
            escolhePista(programa_.globais.abreToponimia(), widgets::tagDaLinha(item), widgets::linhaGuardada(item)));
    });
    connect(Command7, &QPushButton::clicked, this, [this] {
        if (adicionaPista(programa_.globais.abreToponimia(), editorPista())) listaCmas();
    });
    connect(Command8, &QPushButton::clicked, this, [this] {
        EditorPista e = editorPista();
        if (!editaPista(programa_.globais.abreToponimia(), e)) return;
        // The id left in e by editaPista is written back to the box before relisting.
        txtidpistas->setText(e.id);
        listaCmas();
    });
    connect(Command6, &QPushButton::clicked, this, [this] {
        if (apagaPista(programa_.globais.abreToponimia(), editorPista())) listaCmas();
    });
    connect(Command10, &QPushButton::clicked, this, [this] { mostraEditorPista({}); });
    connect(Command9, &QPushButton::clicked, this, [this] {
        mostraEditorPista({});
        listaCmas();
    });
    // By name, as the list beside it.
    connect(Command11, &QPushButton::clicked, this, [this] {
        // false is the distances flag, matching listaCmas.
        mostraPistasKml(programa_.globais.abreToponimia(), programa_.globais.abreLocal(), programa_.rota(),
                        Check1->isChecked(), Check2->isChecked(), false, CkCMA->isChecked());
    });
}

} // namespace vorn::recursos

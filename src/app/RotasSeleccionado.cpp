// The navigation window's tab "P.Selecc.": the place handed over by the main
// window, its map and its accept.
#include "app/ControlosRotas.h"
#include "app/Rotas.h"
#include "navigation/MapasNavegacao.h"
#include "navigation/PontoSeleccionado.h"
#include "platform/NumText.h"
#include "widgets/Controlos.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vorn::navegacao {

namespace {

// Vertical step between successive boxes of a column, in the units the widgets::cria coordinates
// use.
constexpr int LINHA = 300;

} // namespace

void rotas::criaSeleccionado(QWidget* pagina)
{
    struct Caixa {
        // Address of the member pointer, so the loops below can store each created box in its
        // field.
        QLineEdit** c;
        const char* nome;
        const char* rotulo;
    };
    const Caixa esquerda[] = {{&txtDistrito, "txtDistrito", "Distrito:"},
                              {&txtConcelho, "txtConcelho", "Conc.:"},
                              {&txtFreguesia, "txtFreguesia", "Freg.:"},
                              {&txtLocal, "txtLocal", "Local:"},
                              {&txtX, "txtX", "X:"},
                              {&txtY, "txtY", "Y:"},
                              {&txtLat, "txtLat", "Lat:"},
                              {&txtLon, "txtLon", "Lon:"}};
    const Caixa direita[] = {{&txtINE, "txtINE", "INE:"},
                             {&txtNut, "txtNut", "Nut:"},
                             {&TxtAfocelpa, "TxtAfocelpa", "Q.Afocelca:"},
                             {&txtNucleoFlorestal, "txtNucleoFlorestal", "Núcleo F.:"},
                             {&txtRegiaoAgraria, "txtRegiaoAgraria", "R. A.:"}};
    // Each column starts at 60 and moves down LINHA per box. After the five right-hand boxes t is
    // 60 + 5*300 = 1560, where "A. Prot." goes; t then grows by 600 to 2160 for "Perimetro".
    int t = 60;
    for (const Caixa& c : esquerda) {
        // Labels sit 15 lower than their box so their text lines up with the box's text.
        widgets::criaRotulo(pagina, QString::fromUtf8(c.rotulo), 60, t + 15, 780);
        *c.c = widgets::cria<QLineEdit>(pagina, c.nome, 840, t, 1950, 285);
        t += LINHA;
    }
    t = 60;
    for (const Caixa& c : direita) {
        widgets::criaRotulo(pagina, QString::fromUtf8(c.rotulo), 2880, t + 15, 900);
        *c.c = widgets::cria<QLineEdit>(pagina, c.nome, 3800, t, 1660, 285);
        t += LINHA;
    }
    widgets::criaRotulo(pagina, QStringLiteral("A. Prot."), 2880, t + 15, 900);
    TxtAps = widgets::cria<QPlainTextEdit>(pagina, "TxtAps", 3800, t, 1660, 555);
    t += 600;
    widgets::criaRotulo(pagina, QStringLiteral("Perimetro:"), 2880, t + 15, 900);
    txtPerimetro = widgets::cria<QPlainTextEdit>(pagina, "txtPerimetro", 3800, t, 1660, 555);

    // Every box on this tab is read-only and only filled from outside.
    for (QLineEdit* c : {txtDistrito, txtConcelho, txtFreguesia, txtLocal, txtX, txtY, txtLat, txtLon, txtINE, txtNut,
                         TxtAfocelpa, txtNucleoFlorestal, txtRegiaoAgraria}) {
        widgets::soLeitura(c);
        // A long name shows from its start and whole in the tool tip.
        connect(c, &QLineEdit::textChanged, c, [c](const QString& texto) {
            c->setCursorPosition(0);
            c->setToolTip(texto);
        });
    }
    for (QPlainTextEdit* m : {TxtAps, txtPerimetro}) {
        widgets::soLeitura(m);
        connect(m, &QPlainTextEdit::textChanged, m, [m] { m->setToolTip(m->toPlainText()); });
    }

    Command19 = botaoMostrar(pagina, "Command19");
    Command3 = botaoAceitar(pagina, "Command3");
}

void rotas::ligaSeleccionado()
{
    // Copies what the tab shows into the map panel. The "Núcleo F." and "R. A." boxes are not
    // passed.
    connect(Command19, &QPushButton::clicked, this, [this] {
        maps::PainelMapa p;
        p.txtDistrito = txtDistrito->text();
        p.txtConcelho = txtConcelho->text();
        p.txtFreguesia = txtFreguesia->text();
        p.txtLocal = txtLocal->text();
        p.txtX = txtX->text();
        p.txtY = txtY->text();
        p.txtLat = txtLat->text();
        p.txtLon = txtLon->text();
        p.txtINE = txtINE->text();
        p.txtNut = txtNut->text();
        p.TxtAps = TxtAps->toPlainText();
        p.txtPerimetro = txtPerimetro->toPlainText();
        p.TxtAfocelpa = TxtAfocelpa->text();
        mapaLocalSeleccionado(p);
    });
    connect(Command3, &QPushButton::clicked, this, [this] {
        // The name is the "Local:" box, x and y are the leading numbers of their boxes, and the
        // key is left empty.
        aceitaPonto({TipoPonto::LocalSeleccionado,
                     txtLocal->text(),
                     leadingNumber(txtX->text()),
                     leadingNumber(txtY->text()),
                     {}});
    });
}

} // namespace vorn::navegacao

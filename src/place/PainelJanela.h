#pragma once
// The location panel on a window that has the 19 boxes as public members
// named as the panel names them (the main window): read, write and fill.
#include "place/Localizacao.h"
#include "place/PesquisaToponimia.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace vorn::place {

namespace detalhe {
inline QString texto(const QLineEdit* c) { return c->text(); }
inline QString texto(const QPlainTextEdit* c) { return c->toPlainText(); }
inline void escreve(QLineEdit* c, const QString& t)
{
    if (c->text() != t) c->setText(t);
}
inline void escreve(QPlainTextEdit* c, const QString& t)
{
    if (c->toPlainText() != t) c->setPlainText(t);
}
} // namespace detalhe

// The fill's sources from the program's shared state (app::globais()) and
// the open toponymy connection.
template <class Estado>
FontesLocal fontesDe(const Estado& g, const QSqlDatabase& bd)
{
    return {bd, g.limitesFreguesias, g.limitesAreasProtegidas, g.limitesPerimetros, g.limitesAfocelca};
}

template <class Janela>
Localizacao lePainel(const Janela& j)
{
    using detalhe::texto;
    Localizacao l;
    l.txtDistrito = texto(j.txtDistrito);
    l.txtConcelho = texto(j.txtConcelho);
    l.txtFreguesia = texto(j.txtFreguesia);
    l.txtLocal = texto(j.txtLocal);
    l.txtINE = texto(j.txtINE);
    l.txtNut = texto(j.txtNut);
    l.txtLat = texto(j.txtLat);
    l.txtLon = texto(j.txtLon);
    l.txtX = texto(j.txtX);
    l.txtY = texto(j.txtY);
    l.TxtAfocelpa = texto(j.TxtAfocelpa);
    l.txtPerimetro = texto(j.txtPerimetro);
    l.txtRegiaoAgraria = texto(j.txtRegiaoAgraria);
    l.TxtAps = texto(j.TxtAps);
    l.txtNucleoFlorestal = texto(j.txtNucleoFlorestal);
    l.TxtQO = texto(j.TxtQO);
    l.txtcmaprox = texto(j.txtcmaprox);
    l.txtcmarumo = texto(j.txtcmarumo);
    l.txtcmadist = texto(j.txtcmadist);
    return l;
}

template <class Janela>
void escrevePainel(Janela& j, const Localizacao& l)
{
    using detalhe::escreve;
    escreve(j.txtDistrito, l.txtDistrito);
    escreve(j.txtConcelho, l.txtConcelho);
    escreve(j.txtFreguesia, l.txtFreguesia);
    escreve(j.txtLocal, l.txtLocal);
    escreve(j.txtINE, l.txtINE);
    escreve(j.txtNut, l.txtNut);
    escreve(j.txtLat, l.txtLat);
    escreve(j.txtLon, l.txtLon);
    escreve(j.txtX, l.txtX);
    escreve(j.txtY, l.txtY);
    escreve(j.TxtAfocelpa, l.TxtAfocelpa);
    escreve(j.txtPerimetro, l.txtPerimetro);
    escreve(j.txtRegiaoAgraria, l.txtRegiaoAgraria);
    escreve(j.TxtAps, l.TxtAps);
    escreve(j.txtNucleoFlorestal, l.txtNucleoFlorestal);
    escreve(j.TxtQO, l.TxtQO);
    escreve(j.txtcmaprox, l.txtcmaprox);
    escreve(j.txtcmarumo, l.txtcmarumo);
    escreve(j.txtcmadist, l.txtcmadist);
}

// Empties the panel (all 19 boxes, or the first sixteen).
template <class Janela>
void limpaLocalizacao(Janela& j, bool incluiCma)
{
    Localizacao l = lePainel(j);
    limpaLocalizacao(l, incluiCma);
    escrevePainel(j, l);
}

// Clears the panel and fills it for a point; with `comMapa` the window's
// "Mapa" runs before the nearest CMA is looked up. Failures of the lookups
// reach the caller (the panel keeps what was filled so far).
template <class Janela>
void preencheLocalizacao(Janela& j, double x, double y, const FontesLocal& fontes, bool comMapa)
{
    Localizacao l = lePainel(j);
    limpaLocalizacao(l, true);
    escrevePainel(j, l);
    try {
        preencheLocalizacao(l, x, y, fontes, [&](const Localizacao& parcial) {
            if (!comMapa) return;
            escrevePainel(j, parcial);
            j.Command1_Click();
        });
    } catch (...) {
        escrevePainel(j, l);
        throw;
    }
    escrevePainel(j, l);
}

} // namespace vorn::place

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

// Calls f(box, field) for each of the 19 boxes and its field of the record.
template <class Janela, class Registo, class F>
void paraCadaCaixa(Janela& j, Registo& l, F&& f)
{
    f(j.txtDistrito, l.txtDistrito);
    f(j.txtConcelho, l.txtConcelho);
    f(j.txtFreguesia, l.txtFreguesia);
    f(j.txtLocal, l.txtLocal);
    f(j.txtINE, l.txtINE);
    f(j.txtNut, l.txtNut);
    f(j.txtLat, l.txtLat);
    f(j.txtLon, l.txtLon);
    f(j.txtX, l.txtX);
    f(j.txtY, l.txtY);
    f(j.TxtAfocelpa, l.TxtAfocelpa);
    f(j.txtPerimetro, l.txtPerimetro);
    f(j.txtRegiaoAgraria, l.txtRegiaoAgraria);
    f(j.TxtAps, l.TxtAps);
    f(j.txtNucleoFlorestal, l.txtNucleoFlorestal);
    f(j.TxtQO, l.TxtQO);
    f(j.txtcmaprox, l.txtcmaprox);
    f(j.txtcmarumo, l.txtcmarumo);
    f(j.txtcmadist, l.txtcmadist);
}

template <class Janela>
Localizacao lePainel(const Janela& j)
{
    Localizacao l;
    paraCadaCaixa(j, l, [](const auto* caixa, QString& campo) { campo = detalhe::texto(caixa); });
    return l;
}

template <class Janela>
void escrevePainel(Janela& j, const Localizacao& l)
{
    paraCadaCaixa(j, l, [](auto* caixa, const QString& campo) { detalhe::escreve(caixa, campo); });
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
// "Mapa" runs once the panel is filled (it paints the panel first). Failures
// of the lookups reach the caller (the panel keeps what was filled so far,
// and no map is written).
template <class Janela>
void preencheLocalizacao(Janela& j, double x, double y, const FontesLocal& fontes, bool comMapa)
{
    // All 19 boxes are emptied: nothing of the panel is kept.
    Localizacao l;
    limpaLocalizacao(l, true);
    escrevePainel(j, l);
    try {
        preencheLocalizacao(l, x, y, fontes);
    } catch (...) {
        escrevePainel(j, l);
        throw;
    }
    escrevePainel(j, l);
    if (comMapa) j.Command1_Click();
}

} // namespace vorn::place

#pragma once
// Controls of the program's windows, created as their forms name and place
// them, and the frame every window starts from.
#include "widgets/Twips.h"

#include <QComboBox>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <utility>

class QLabel;
class QTreeView;
class QTreeWidget;

namespace vorn::widgets {

// A control of type W in `pai`, named `nome`, at left, top, width and height
// in twips; `args` go to W's constructor before the parent.
template <class W, class... A>
W* cria(QWidget* pai, const char* nome, int l, int t, int w, int h, A&&... args)
{
    W* c = new W(std::forward<A>(args)..., pai);
    c->setObjectName(QString::fromLatin1(nome));
    widgets::setGeometryTwips(c, l, t, w, h);
    return c;
}

// A combo box the operator types in: nothing typed is added to its list, and
// no completer of its own (the windows complete by type-ahead).
inline QComboBox* criaComboEscrita(QWidget* pai, const char* nome, int l, int t, int w, int h)
{
    auto* c = cria<QComboBox>(pai, nome, l, t, w, h);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    return c;
}

// A box the operator reads but does not write: disabled, its text as dark as
// enabled text.
inline void soLeitura(QWidget* w)
{
    w->setEnabled(false);
    QPalette p = w->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    w->setPalette(p);
}

// A label showing `texto`, at left, top, width and height in twips.
QLabel* criaRotulo(QWidget* pai, const QString& texto, int l, int t, int w, int h = 255);

// How a report list (criaLista) answers the operator.
struct OpcoesLista {
    bool ordenaAoClicar = true; // a header click sorts on its column; false: the header does nothing
    bool focoNaLinha = true;    // the focus frame takes the whole row
    bool alturaUnica = true;    // every row as high as the first
    bool cabecalhoVazio = true; // one column with an empty header until the first fill (QTreeWidget)
};

// A report list (QTreeWidget or QTreeView): rows without a root branch, one
// row chosen at a time.
template <class V>
V* criaLista(QWidget* pai, const char* nome, int l, int t, int w, int h, OpcoesLista o = {});
extern template QTreeWidget* criaLista<QTreeWidget>(QWidget*, const char*, int, int, int, int, OpcoesLista);
extern template QTreeView* criaLista<QTreeView>(QWidget*, const char*, int, int, int, int, OpcoesLista);

// The frame of the program's windows: a title with the system menu and the
// close button. Each window adds its own extras (topmost, minimise).
inline constexpr Qt::WindowFlags MOLDURA_JANELA =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// A window's name and title, and its 8-point lettering.
void preparaJanela(QWidget* janela, const char* nome, const QString& titulo);

} // namespace vorn::widgets

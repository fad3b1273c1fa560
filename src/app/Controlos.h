#pragma once
// Controls of the program's windows, created as their forms name and place them.
#include "widgets/Twips.h"

#include <QComboBox>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <utility>

namespace vorn::app {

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

} // namespace vorn::app

#pragma once
// Controls of the program's windows, created as their forms name and place them.
#include "platform/Twips.h"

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
    platform::setGeometryTwips(c, l, t, w, h);
    return c;
}

} // namespace vorn::app

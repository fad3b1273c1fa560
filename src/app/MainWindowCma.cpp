// "Cma": the nearest-airstrip window, opened beside the main window.
#include "app/CMAProximo.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "widgets/Janelas.h"

#include <QPushButton>
#include <QScreen>

namespace vorn::app {

namespace {

// To the right of the main window, or to its left where the screen ends.
void poeAoLado(QWidget* janela, const QWidget* principal)
{
    const QRect p = principal->frameGeometry();
    const QRect ecra = principal->screen() ? principal->screen()->availableGeometry() : QRect();
    const int largura = janela->frameGeometry().width();
    int x = p.right() + 1;
    if (ecra.isValid() && x + largura > ecra.right() + 1) x = std::max(ecra.left(), p.left() - largura);
    janela->move(x, p.top());
}

} // namespace

void CartLocalizacaoOcorrencias_light::ligaCma()
{
    connect(Command4, &QPushButton::clicked, this, [this] {
        const bool novo = !programa_.carregada<CMAProximo>();
        CMAProximo* cma = programa_.carrega<CMAProximo>();
        if (novo) poeAoLado(cma, this);
        cma->show();
        cma->raise();
        cma->activateWindow();
    });
}

} // namespace vorn::app

/*
 * Creates labels and report lists placed in twips, and gives a window its name, title and 8-point
 * font.
 */
#include "widgets/Controlos.h"

#include "widgets/ListHelpers.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QTreeWidget>

namespace vorn::widgets {

QLabel* criaRotulo(QWidget* pai, const QString& texto, int l, int t, int w, int h)
{
    auto* r = new QLabel(texto, pai);
    setGeometryTwips(r, l, t, w, h);
    return r;
}

template <class V>
V* criaLista(QWidget* pai, const char* nome, int l, int t, int w, int h, OpcoesLista o)
{
    auto* v = cria<V>(pai, nome, l, t, w, h);
    v->setRootIsDecorated(false);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setAllColumnsShowFocus(o.focoNaLinha);
    v->setUniformRowHeights(o.alturaUnica);
    // Only QTreeWidget has header labels, so the call is compiled for it alone.
    if constexpr (std::is_same_v<V, QTreeWidget>) {
        if (o.cabecalhoVazio) v->setHeaderLabels({QString()});
    }
    v->header()->setSectionsClickable(o.ordenaAoClicar);
    if (o.ordenaAoClicar)
        QObject::connect(v->header(), &QHeaderView::sectionClicked, v,
                         [v](int coluna) { ordenaColunaLista(v, coluna); });
    return v;
}

// These two instantiations back the header's extern declarations; criaLista of another view type
// would not link.
template QTreeWidget* criaLista<QTreeWidget>(QWidget*, const char*, int, int, int, int, OpcoesLista);
template QTreeView* criaLista<QTreeView>(QWidget*, const char*, int, int, int, int, OpcoesLista);

void preparaJanela(QWidget* janela, const char* nome, const QString& titulo)
{
    janela->setObjectName(QString::fromLatin1(nome));
    janela->setWindowTitle(titulo);
    QFont f = janela->font();
    // Set on a copy of the window's font, which its child widgets inherit unless they set their
    // own.
    f.setPointSizeF(8);
    janela->setFont(f);
}

} // namespace vorn::widgets

/*
 * Makes the navigation window's shared controls, each placed in twips through app::cria or
 * setGeometryTwips, and the openers of the two databases its route code reads. The three foot
 * buttons share one top and one height, so they sit in one row.
 */
#include "navigation/ControlosRotas.h"

#include "app/Controlos.h"
#include "app/Globais.h"
#include "app/ListHelpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace vorn::navegacao {

namespace {

// The foot of a tab's page.
constexpr int TOPO_BOTOES = 2880;
constexpr int ALTURA_BOTAO = 330;

} // namespace

QTreeWidget* criaLista(QWidget* pai, const char* nome, int l, int t, int w, int h, bool ordena)
{
    auto* v = app::cria<QTreeWidget>(pai, nome, l, t, w, h);
    v->setRootIsDecorated(false);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setAllColumnsShowFocus(true);
    v->setUniformRowHeights(true);
    // One empty header: the list has a single column until its caller sets its own headers.
    v->setHeaderLabels({QString()});
    v->header()->setSectionsClickable(ordena);
    // Sorting is wired only when asked. The list is the connection's context object, so the
    // connection ends with the list.
    if (ordena)
        QObject::connect(v->header(), &QHeaderView::sectionClicked, v,
                         [v](int coluna) { app::ordenaColunaLista(v, coluna); });
    return v;
}

QLabel* criaRotulo(QWidget* pai, const QString& texto, int l, int t, int w, int h)
{
    auto* r = new QLabel(texto, pai);
    widgets::setGeometryTwips(r, l, t, w, h);
    return r;
}

QPushButton* botaoMostrar(QWidget* pagina, const char* nome, const QString& texto)
{
    // Left 2880 plus width 1260 ends at 4140, leaving 60 twips before Aceitar at 4200.
    return app::cria<QPushButton>(pagina, nome, 2880, TOPO_BOTOES, 1260, ALTURA_BOTAO, texto);
}

QPushButton* botaoAceitar(QWidget* pagina, const char* nome)
{
    return app::cria<QPushButton>(pagina, nome, 4200, TOPO_BOTOES, 1260, ALTURA_BOTAO, QStringLiteral("Aceitar"));
}

QPushButton* botaoPontoSeleccionado(QWidget* pagina, const char* nome)
{
    // Left 60 plus width 1800 ends at 1860, well clear of Mostrar at 2880.
    return app::cria<QPushButton>(pagina, nome, 60, TOPO_BOTOES, 1800, ALTURA_BOTAO, QStringLiteral("Ponto Selecionado"));
}

platform::AbreBase abreToponimia()
{
    // The toponymy database is reopened each time the opener runs, not when the opener is made.
    return [] { return app::reabreToponimia(); };
}

platform::AbreBase abreLocal()
{
    return [] { return app::globais().bdConfiguracao; };
}

// Local opener first, then toponymy, in the order of BasesRota's members.
BasesRota basesRota() { return {abreLocal(), abreToponimia()}; }

} // namespace vorn::navegacao

// The results tree of the toponymy search: the nodes answered from the
// results as the view asks for them read, look, measure and answer clicks as
// a tree of widget items made up front for every row does.
#include "widgets/QuadroPesquisa.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using namespace vorn::widgets;

namespace {

// Texts of real length, some far longer than the tree is wide.
place::ResultadoPesquisa resultados(int n)
{
    place::ResultadoPesquisa r;
    r.encontrou = n > 0;
    r.textoRaiz = n > 0 ? QStringLiteral("Concelho: Braga") : place::NADA_ENCONTRADO;
    for (int i = 0; i < n; ++i) {
        QString texto = QStringLiteral("Casal %1 / São Vicente(Lugar)").arg(i);
        if (i % 97 == 5)
            texto += QStringLiteral(" União das freguesias de Braga (São José de São Lázaro e São João do Souto)");
        r.nos.push_back({1000 + i, texto});
    }
    return r;
}

// The tree as widget items, each made up front: what the view must match.
void encheItens(QTreeWidget& t, const place::ResultadoPesquisa& r, const QIcon& raiz, const QIcon& toponimo)
{
    t.clear();
    auto* topo = new QTreeWidgetItem(QStringList{r.textoRaiz});
    topo->setIcon(0, raiz);
    for (const place::NoToponimo& n : r.nos) {
        auto* f = new QTreeWidgetItem(topo, QStringList{n.texto});
        f->setIcon(0, toponimo);
    }
    t.addTopLevelItem(topo);
    if (r.encontrou) topo->setExpanded(true);
    t.resizeColumnToContents(0);
    t.setColumnWidth(0, std::max(t.viewport()->width(), t.columnWidth(0)));
}

class ArvoreLocais : public ::testing::Test {
protected:
    void SetUp() override
    {
        janela.resize(900, 400);
        arvore = criaArvoreLocais(&janela, "TVLocais", 60, 90, 3450, 1470);
        itens = new QTreeWidget(&janela);
        itens->setHeaderHidden(true);
        itens->setColumnCount(1);
        itens->header()->setStretchLastSection(false);
        itens->setSelectionMode(QAbstractItemView::SingleSelection);
        itens->setUniformRowHeights(true);
        itens->setGeometry(arvore->geometry().translated(0, arvore->height() + 10));
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    }

    void mostraNosDois(const place::ResultadoPesquisa& r)
    {
        encheItens(*itens, r, imagens.value(8), imagens.value(9));
        mostraResultados(arvore, r, imagens.value(8), imagens.value(9));
    }

    QWidget janela;
    QTreeView* arvore = nullptr;
    QTreeWidget* itens = nullptr;
    const QList<QIcon> imagens = imagensArvore();
};

} // namespace

// More rows than the column's fit measures, a long text among the first and
// among the last; a nothing-found root alone.
TEST_F(ArvoreLocais, NosTextosImagensOrdemELargurasComoOsItens)
{
    for (const int n : {1500, 3, 0}) {
        SCOPED_TRACE(n);
        const place::ResultadoPesquisa r = resultados(n);
        mostraNosDois(r);
        const QAbstractItemModel* m = arvore->model();
        ASSERT_EQ(m->rowCount(), itens->topLevelItemCount());
        const QModelIndex raiz = m->index(0, 0);
        const QTreeWidgetItem* topo = itens->topLevelItem(0);
        EXPECT_EQ(raiz.data().toString(), topo->text(0));
        EXPECT_EQ(arvore->isExpanded(raiz), topo->isExpanded());
        EXPECT_EQ(m->hasChildren(raiz), topo->childCount() > 0);
        EXPECT_EQ(raiz.data(Qt::DecorationRole).value<QIcon>().cacheKey(), imagens.value(8).cacheKey());
        EXPECT_EQ(tagDoNo(raiz), 1);
        EXPECT_EQ(chaveDoNo(raiz), QStringLiteral("Locais"));
        ASSERT_EQ(m->rowCount(raiz), topo->childCount());
        for (int i = 0; i < topo->childCount(); ++i) {
            const QModelIndex no = m->index(i, 0, raiz);
            ASSERT_EQ(no.data().toString(), topo->child(i)->text(0)) << i;
            ASSERT_EQ(no.data(Qt::DecorationRole).value<QIcon>().cacheKey(), imagens.value(9).cacheKey()) << i;
            ASSERT_EQ(tagDoNo(no), 2) << i;
            ASSERT_EQ(chaveDoNo(no), QStringLiteral("N%1").arg(1000 + i)) << i;
            ASSERT_EQ(m->rowCount(no), 0) << i;
        }
        EXPECT_EQ(arvore->columnWidth(0), itens->columnWidth(0));
        for (int i = 0; i < std::min(topo->childCount(), 30); ++i)
            EXPECT_EQ(arvore->visualRect(m->index(i, 0, raiz)), itens->visualItemRect(topo->child(i))) << i;
        EXPECT_EQ(arvore->visualRect(raiz), itens->visualItemRect(topo));
        EXPECT_EQ(arvore->horizontalScrollBar()->maximum(), itens->horizontalScrollBar()->maximum());
        EXPECT_EQ(arvore->verticalScrollBar()->maximum(), itens->verticalScrollBar()->maximum());
        arvore->clearFocus();
        itens->clearFocus();
        EXPECT_EQ(arvore->grab().toImage(), itens->grab().toImage()) << "the tree looks as the items do";
    }
    // A failed search: no node at all.
    modeloLocais(arvore)->limpa();
    EXPECT_EQ(arvore->model()->rowCount(), 0);
    EXPECT_EQ(tagDoNo(arvore->model()->index(0, 0)), 0);
}

// A click on a node, a double click, the keys: the view answers as the items
// did (a click and a double click name their node; the keys move the choice
// without a click), and the chosen node is the one the operator sees chosen.
TEST_F(ArvoreLocais, CliquesTeclasEEscolha)
{
    mostraNosDois(resultados(40));
    const QAbstractItemModel* m = arvore->model();
    const QModelIndex raiz = m->index(0, 0);
    QSignalSpy cliques(arvore, &QTreeView::clicked), duplos(arvore, &QTreeView::doubleClicked);
    QSignalSpy cliquesItens(itens, &QTreeWidget::itemClicked), duplosItens(itens, &QTreeWidget::itemDoubleClicked);

    const QModelIndex terceiro = m->index(2, 0, raiz);
    // Where the operator sees the row: the column runs past the right edge.
    const QPoint p(arvore->viewport()->width() / 2, arvore->visualRect(terceiro).center().y());
    QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseClick(itens->viewport(), Qt::LeftButton, {}, p);
    ASSERT_EQ(cliques.size(), 1);
    ASSERT_EQ(cliquesItens.size(), 1);
    const QModelIndex clicado = cliques[0][0].value<QModelIndex>();
    EXPECT_EQ(clicado, terceiro);
    EXPECT_EQ(clicado.data().toString(), cliquesItens[0][0].value<QTreeWidgetItem*>()->text(0));
    EXPECT_EQ(chaveDoNo(clicado), QStringLiteral("N1002"));
    EXPECT_EQ(chaveDoNo(clicado.parent()), QStringLiteral("Locais"));
    EXPECT_EQ(noEscolhido(arvore), terceiro);

    QTest::mouseDClick(arvore->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(itens->viewport(), Qt::LeftButton, {}, p);
    ASSERT_EQ(duplos.size(), duplosItens.size());
    ASSERT_EQ(duplos.size(), 1);
    EXPECT_EQ(duplos[0][0].value<QModelIndex>(), terceiro);

    // The keys move the chosen node and click nothing.
    arvore->setFocus();
    itens->setFocus();
    QTest::keyClick(arvore, Qt::Key_Down);
    QTest::keyClick(itens, Qt::Key_Down);
    EXPECT_EQ(cliques.size(), cliquesItens.size());
    EXPECT_EQ(noEscolhido(arvore), m->index(3, 0, raiz));
    EXPECT_EQ(itens->selectedItems().value(0)->text(0), m->index(3, 0, raiz).data().toString());

    // The root: its own Tag and Key; a new search chooses nothing.
    QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {},
                      QPoint(arvore->viewport()->width() / 2, arvore->visualRect(raiz).center().y()));
    EXPECT_EQ(tagDoNo(cliques.last()[0].value<QModelIndex>()), 1);
    mostraNosDois(resultados(5));
    EXPECT_FALSE(noEscolhido(arvore).isValid());
    EXPECT_FALSE(noEscolhido(nullptr).isValid());
}

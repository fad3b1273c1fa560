// The results tree of the toponymy search: the nodes answered from the
// results as the view asks for them read, look, measure and answer clicks as
// a tree of widget items made up front for every row does.
#include "widgets/QuadroPesquisa.h"

#include "platform/Database.h"
#include "platform/Schema.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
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

    // The tree against the items: the root, each node's text, picture, Tag
    // and Key ("N" and the id of `r`'s node), the column's width, where the
    // nodes lie, the scroll ranges and how both look.
    void comparaComOsItens(const place::ResultadoPesquisa& r)
    {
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
        ASSERT_EQ(std::size_t(topo->childCount()), r.nos.size());
        for (int i = 0; i < topo->childCount(); ++i) {
            const QModelIndex no = m->index(i, 0, raiz);
            ASSERT_EQ(no.data().toString(), topo->child(i)->text(0)) << i;
            ASSERT_EQ(no.data(Qt::DecorationRole).value<QIcon>().cacheKey(), imagens.value(9).cacheKey()) << i;
            ASSERT_EQ(tagDoNo(no), 2) << i;
            ASSERT_EQ(chaveDoNo(no), QStringLiteral("N%1").arg(r.nos[std::size_t(i)].id)) << i;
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
        comparaComOsItens(r);
    }
    // A failed search: no node at all.
    modeloLocais(arvore)->limpa();
    EXPECT_EQ(arvore->model()->rowCount(), 0);
    EXPECT_EQ(tagDoNo(arvore->model()->index(0, 0)), 0);
}

// A search of a database, each node's text written only when the view reads
// it, against the items of every row written up front: more rows than the
// column's fit measures, accented names, long ones among the first and the
// last, nodes with a parish and without one, with a kind and without one.
TEST_F(ArvoreLocais, PesquisaDaBaseComoOsItens)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    {
        const QSqlDatabase db = platform::createDatabase(pasta.filePath(QStringLiteral("topo.sqlite")));
        platform::criaTabelasToponimia(db);
        const auto insere = [&db](const char* sql, const QVariantList& valores) {
            platform::exec(db, QString::fromUtf8(sql), valores);
        };
        insere("INSERT INTO distritos (DD, desig) VALUES (?, ?)", {"03", "Braga"});
        insere("INSERT INTO concelhos (DDCC, desig) VALUES (?, ?)", {"0303", "Braga"});
        insere("INSERT INTO freguesias (DDCCFF, desig) VALUES (?, ?)", {30301, "São Vicente"});
        insere("INSERT INTO freguesias (DDCCFF, desig) VALUES (?, ?)",
               {30302, "União das freguesias de Braga (São José de São Lázaro e São João do Souto)"});
        const char* nomes[] = {"Açoteias", "Casal", "Ínsua", "Pedraído", "Fão", "Monte d'Arcos"};
        ASSERT_TRUE(QSqlDatabase(db).transaction());
        for (int i = 0; i < 1500; ++i) {
            QString nome = QString::fromUtf8(nomes[i % 6]) + QStringLiteral(" %1").arg((i * 7919) % 1499);
            if (i % 211 == 7) nome += QStringLiteral(" de Cima, junto à ribeira do Alto da Serra do Gerês");
            const qint64 ine = i % 3 == 0 ? 30301 : i % 3 == 1 ? 30302 : 30399; // 30399: no parish
            insere("INSERT INTO continente (id, nome, xx, yy, Ine, \"descrição\") VALUES (?, ?, ?, ?, ?, ?)",
                   {1000 + i, nome, 200000, 500000, ine, i % 5 ? QVariant("Lugar") : QVariant()});
        }
        ASSERT_TRUE(QSqlDatabase(db).commit());

        const place::PedidoPesquisa pedido{"Braga", "", false, "", true};
        const place::ResultadoPesquisa escrito = place::pesquisaToponimos(db, pedido);
        ASSERT_EQ(escrito.nos.size(), 1500u);
        encheItens(*itens, escrito, imagens.value(8), imagens.value(9));
        mostraResultados(arvore, place::listaToponimos(db, pedido), imagens.value(8), imagens.value(9));
        comparaComOsItens(escrito);
        // A long name among the rows measured takes the column past the edge.
        EXPECT_GT(arvore->columnWidth(0), arvore->viewport()->width());
    }
    modeloLocais(arvore)->limpa();
    platform::closeAllDatabases();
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

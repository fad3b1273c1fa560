/*
 * Tests the ListaMelhores table model. preenche loads column definitions and rows, and the model
 * then serves display text, headers, a blue foreground for scored rows and right alignment for
 * flagged columns. sort orders the rows by a column's text, and that order is kept when preenche
 * loads new rows.
 */
#include "sightings/ListaMelhores.h"

#include <QBrush>
#include <QColor>
#include <gtest/gtest.h>

using namespace vorn::sightings;

namespace {

// Each column holds a header, a width and whether its text is right aligned; only DistF is.
const std::vector<Coluna> COLUNAS = {{QStringLiteral("PV"), 600, false}, {QStringLiteral("DistF"), 600, true}};

std::vector<LinhaLista> linhas()
{
    // Only the first row is marked as scored, so only it turns blue.
    return {{{QStringLiteral("b"), QStringLiteral("012.5")}, true},
            {{QStringLiteral("c"), QStringLiteral("005.")}},
            {{QStringLiteral("a"), QStringLiteral("123.4")}}};
}

// Reads column c's display text for every row, in the model's current order.
QStringList coluna(const ListaMelhores& m, int c)
{
    QStringList r;
    for (int i = 0; i < m.rowCount(); ++i) r << m.data(m.index(i, c)).toString();
    return r;
}

TEST(ListaMelhores, ShowsTheRowsAsGiven)
{
    ListaMelhores m;
    m.preenche(COLUNAS, linhas());
    ASSERT_EQ(m.rowCount(), 3);
    ASSERT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("DistF"));
    EXPECT_EQ(coluna(m, 0), (QStringList{"b", "c", "a"}));
    // A scored row shows its item text in blue.
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 255));
    EXPECT_FALSE(m.data(m.index(0, 1), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(m.data(m.index(1, 0), Qt::ForegroundRole).isValid());
    EXPECT_TRUE(m.data(m.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(m.data(m.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    // A row past the end yields an empty text.
    EXPECT_EQ(m.texto(7, 0), QString());
}

TEST(ListaMelhores, SortsOnTheTextAndKeepsTheSortForTheNextFill)
{
    ListaMelhores m;
    m.preenche(COLUNAS, linhas());
    m.sort(1, Qt::AscendingOrder);
    // The zero prefixes make the text order follow the distances.
    EXPECT_EQ(coluna(m, 1), (QStringList{"005.", "012.5", "123.4"}));
    // After the sort the scored row b sits at position 1: the blue mark moves with its row.
    EXPECT_TRUE(m.azul(1));
    m.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(coluna(m, 0), (QStringList{"c", "b", "a"}));
    m.preenche(COLUNAS, linhas());
    EXPECT_EQ(coluna(m, 0), (QStringList{"c", "b", "a"}));
    // Rows without the column and a column beyond the list.
    m.sort(5, Qt::AscendingOrder);
    EXPECT_EQ(coluna(m, 0), (QStringList{"c", "b", "a"}));
    // Loading no rows leaves an empty model.
    m.preenche({COLUNAS[0]}, {});
    EXPECT_EQ(m.rowCount(), 0);
}

TEST(ListaMelhores, SortsInTheOrderTheOperatorReads)
{
    ListaMelhores m;
    std::vector<LinhaLista> l;
    // Expected order ignores case and accents, and puts lower case first when only case differs:
    // évora precedes Évora.
    for (const char* t : {"Faro", "évora", "beja", "Aveiro", "Évora"}) l.push_back(LinhaLista({QString::fromUtf8(t)}));
    m.preenche({COLUNAS[0]}, std::move(l));
    m.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(coluna(m, 0), (QStringList{"Aveiro", "beja", "évora", "Évora", "Faro"}));
    EXPECT_EQ(m.columnCount(), 1);
}

} // namespace

// "Cma" on the demo program folder: the nearest-airstrip window opened after
// a location, its check boxes refilling the list, and its life beside the
// main window.
#include "ProgramaTeste.h"
#include "app/CMAProximo.h"
#include "app/Globais.h"
#include "platform/Database.h"
#include "platform/NumText.h"
#include "widgets/Janelas.h"
#include "widgets/ListHelpers.h"
#include "widgets/ListaVista.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

using namespace vorn;
using namespace vorn::app;
using namespace vorn::widgets;

namespace {

// One demo strip: its code, its kind in lower case, its CMA flag, and its straight-line distance
// from the point asked for, in the table's x/y units.
struct PistaDemo {
    QString codigo, tipo;
    bool cma;
    double distancia;
};

// The fixture locates a point through the main window `w`, opens the window, and works out the
// expected lists on its own from the demo database.
class JanelaCma : public testes::JanelaDemo {
protected:
    // The cases share one run of the demo folder: they only read it.
    bool partilhada() const override { return true; }

    // Selects coordinate mode, clicks Text2, types the coordinates and presses Calcular. The
    // assert on txtX lets callers stop the case through ASSERT_NO_FATAL_FAILURE when the location
    // fails.
    void localiza(const QString& x, const QString& y)
    {
        w->OptCoordenadas->setChecked(true);
        QTest::mouseClick(w->Text2, Qt::LeftButton);
        w->Text2->setText(x);
        w->Text1->setText(y);
        QTest::mouseClick(w->Calcular, Qt::LeftButton);
        ASSERT_EQ(w->txtX->text(), x);
    }

    // Clicks Command4 and returns the program's instance. A second call returns the same window.
    CMAProximo* abre()
    {
        QTest::mouseClick(w->Command4, Qt::LeftButton);
        return programa->instancia<CMAProximo>();
    }

    // The demo's strips nearest first, measured here from their rows.
    std::vector<PistaDemo> porDistancia(double x, double y)
    {
        // Reads every row straight from the database the program uses. A strip at (221800, 193000)
        // seen from (218800, 189000) has dx 3000 and dy 4000, so its distance is 5000.
        QSqlQuery q = platform::query(platform::openDatabase(globais().caminhoBaseDados),
                                      "SELECT \"codigo pista\", lower(\"tipo de pista\"), cma, x, y FROM pistas_geral");
        std::vector<PistaDemo> v;
        while (q.next())
            v.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() != 0,
                         std::hypot(q.value(3).toDouble() - x, q.value(4).toDouble() - y)});
        // stable_sort keeps the table's row order for equal distances, so the expectation assumes
        // the window breaks ties the same way.
        std::stable_sort(v.begin(), v.end(),
                         [](const PistaDemo& a, const PistaDemo& b) { return a.distancia < b.distancia; });
        return v;
    }

    // With both boxes ticked, any kind passes, including an empty one. With one box ticked, only
    // "pista" or only "helipista" passes. With neither ticked, only non-empty kinds other than
    // those two pass. soCma then keeps only the CMA strips.
    static QStringList codigos(const std::vector<PistaDemo>& v, bool pistas, bool helipistas, bool soCma)
    {
        QStringList c;
        for (const PistaDemo& p : v) {
            const bool kindOk =
                (p.tipo == "pista" && pistas) || (p.tipo == "helipista" && helipistas)
                || (!pistas && !helipistas && !p.tipo.isEmpty() && p.tipo != "pista" && p.tipo != "helipista")
                || (pistas && helipistas);
            if (kindOk && (!soCma || p.cma)) c << p.codigo;
        }
        return c;
    }

    // Reads each row's tag as the strip code, not the name shown in column 0.
    static QStringList listadas(const CMAProximo* cma)
    {
        QStringList c;
        for (int i = 0; i < cma->LvPistas->topLevelItemCount(); ++i)
            c << tagDaLinha(cma->LvPistas->topLevelItem(i)).toString();
        return c;
    }
};

TEST_F(JanelaCma, AfterALocationTheBoxesRefillTheList)
{
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    // Cleared here so the check at the end sees only messages from opening and refilling.
    mensagens->entries.clear();
    CMAProximo* cma = abre();
    ASSERT_NE(cma, nullptr);
    EXPECT_TRUE(cma->isVisible());
    EXPECT_TRUE(w->isVisible()) << "the main window stays shown";
    EXPECT_FALSE(cma->isModal());
    EXPECT_EQ(cma->windowTitle(), QStringLiteral("CMAs + Próximos"));
    EXPECT_EQ(widgets::outerSizeTwips(cma), QSize(CMAProximo::LARGURA, CMAProximo::ALTURA));
    EXPECT_FALSE(cma->frameGeometry().intersects(w->frameGeometry())) << "beside the main window";
    EXPECT_TRUE(cma->CKPistas->isChecked() && cma->CKHelipistas->isChecked() && cma->CkCMA->isChecked());
    EXPECT_FALSE(cma->CKMilhasNauticas->isChecked());

    const auto pistas = porDistancia(218800, 189000);
    // At load: the centres of both kinds, nearest first.
    EXPECT_EQ(listadas(cma), codigos(pistas, true, true, true));
    ASSERT_GT(cma->LvPistas->topLevelItemCount(), 1);
    const QTreeWidgetItem* primeira = cma->LvPistas->topLevelItem(0);
    EXPECT_EQ(primeira->text(0), w->txtcmaprox->text()) << "the panel's nearest CMA";
    // With CMA ticked the first row is the nearest CMA strip. Dereferencing the result assumes the
    // demo has at least one CMA strip.
    const PistaDemo& maisProxima =
        *std::find_if(pistas.begin(), pistas.end(), [](const PistaDemo& p) { return p.cma; });
    // The mask turns 5000 units into "005.0", which is followed by "km".
    EXPECT_EQ(primeira->text(2), formatMask(maisProxima.distancia / 1000, u"000.0") + "km");
    // The bearing is the leading number of the panel's bearing text, formatted again with the same
    // mask and the degree sign.
    EXPECT_EQ(primeira->text(3), formatMask(leadingNumber(w->txtcmarumo->text()), u"000.0") + GRAU);
    const QTreeWidgetItem* h = cma->LvPistas->headerItem();
    EXPECT_EQ((QStringList{h->text(0), h->text(1), h->text(2), h->text(3)}),
              (QStringList{"Nome", "tipo de pista", "Dist_km", "Rumo"}));

    struct Passo {
        QCheckBox* caixa;
        bool pistas, helipistas, soCma;
    };
    // Each click flips one box and the states add up. First CMA goes off, so every kind shows.
    // Then helipistas goes off, leaving pistas only. Then pistas goes off, leaving the other
    // kinds. Then helipistas comes on, and finally CMA comes on, giving helipista CMAs only.
    // Reordering the steps changes every expected list.
    const Passo passos[] = {
        {cma->CkCMA, true, true, false},      {cma->CKHelipistas, true, false, false},
        {cma->CKPistas, false, false, false}, {cma->CKHelipistas, false, true, false},
        {cma->CkCMA, false, true, true},
    };
    for (const Passo& p : passos) {
        p.caixa->click();
        EXPECT_EQ(listadas(cma), codigos(pistas, p.pistas, p.helipistas, p.soCma))
            << p.caixa->objectName().toStdString();
    }

    // Nautical miles, read again from the place shown now.
    cma->CKPistas->click();
    // Pistas was ticked again just before, so the boxes match the list at load. Only the unit
    // changes, and the values are read again from the current place.
    cma->CKMilhasNauticas->click();
    EXPECT_EQ(listadas(cma), codigos(pistas, true, true, true));
    // Divides by 1.852 km per nautical mile: 5000 becomes 2.7, shown as "002.7mn".
    EXPECT_EQ(cma->LvPistas->topLevelItem(0)->text(2),
              formatMask(maisProxima.distancia / 1000 / 1.852, u"000.0") + "mn");
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
    EXPECT_FALSE(mensagens->busy);
}

TEST_F(JanelaCma, ANewLocationWaitsForTheNextBoxAndClosingUnloads)
{
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    CMAProximo* cma = abre();
    ASSERT_NE(cma, nullptr);
    // Ticking nautical miles before moving lets the case show later that the box state survives
    // the new location and the second Command4.
    cma->CKMilhasNauticas->click();
    const QStringList antes = listadas(cma);

    ASSERT_NO_FATAL_FAILURE(localiza("280000", "150000"));
    EXPECT_EQ(listadas(cma), antes) << "not refreshed by the location";
    EXPECT_EQ(abre(), cma) << "a second Cma only brings it forward";
    EXPECT_TRUE(cma->CKMilhasNauticas->isChecked());
    // Unticking the box refills the list, and that refill reads the new location.
    cma->CKMilhasNauticas->click();
    EXPECT_EQ(listadas(cma), codigos(porDistancia(280000, 150000), true, true, true));

    // A column click sorts the list on it.
    emit cma->LvPistas->header()->sectionClicked(0);
    EXPECT_TRUE(cma->LvPistas->isSortingEnabled());
    EXPECT_EQ(cma->LvPistas->sortColumn(), 0);
    // A refill keeps that sort, in the operator's reading order.
    cma->CkCMA->click();
    ASSERT_GT(cma->LvPistas->topLevelItemCount(), 2);
    // Each adjacent pair must give comparaTexto a result of zero or more, the order that function
    // defines.
    for (int i = 1; i < cma->LvPistas->topLevelItemCount(); ++i)
        EXPECT_GE(platform::comparaTexto(cma->LvPistas->topLevelItem(i - 1)->text(0),
                                         cma->LvPistas->topLevelItem(i)->text(0)),
                  0)
            << i;

    cma->close();
    // Runs any deferred deletions posted by the close, so the window is gone before carregada is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(programa->carregada<CMAProximo>());
    CMAProximo* outra = abre();
    ASSERT_NE(outra, nullptr);
    // A new load starts from the designed defaults, not from the closed window's boxes.
    EXPECT_FALSE(outra->CKMilhasNauticas->isChecked()) << "a fresh load";
    EXPECT_TRUE(outra->LvPistas->topLevelItem(0)->text(2).endsWith("km"));
}

// Mended: resizing the window moves and stretches none of its controls.
TEST_F(JanelaCma, ResizingKeepsTheControlsInPlace)
{
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    CMAProximo* cma = abre();
    ASSERT_NE(cma, nullptr);
    const QList<QWidget*> controlos{cma->CKPistas, cma->CKHelipistas, cma->CkCMA, cma->CKMilhasNauticas, cma->LvPistas};
    QList<QRect> antes;
    for (QWidget* c : controlos) antes << c->geometry();
    // The list fills the window as it opens.
    EXPECT_EQ(cma->LvPistas->geometry().bottomRight(), cma->rect().bottomRight());
    QList<int> larguras;
    for (int c = 0; c < cma->LvPistas->columnCount(); ++c) larguras << cma->LvPistas->columnWidth(c);

    // Doubles and then halves the window size. processEvents lets the resize events run before the
    // geometries are compared.
    for (const QSize tamanho : {cma->size() * 2, cma->size() / 2}) {
        cma->resize(tamanho);
        QCoreApplication::processEvents();
        ASSERT_EQ(cma->size(), tamanho);
        for (qsizetype i = 0; i < controlos.size(); ++i)
            EXPECT_EQ(controlos[i]->geometry(), antes[i]) << controlos[i]->objectName().toStdString();
    }
    cma->CkCMA->click();
    QList<int> depois;
    for (int c = 0; c < cma->LvPistas->columnCount(); ++c) depois << cma->LvPistas->columnWidth(c);
    // After a refill the column widths match those at open, not widths fitted to the new rows.
    EXPECT_EQ(depois, larguras) << "a refill sizes the columns by the list as designed";
}

// Mended: a name the list's column cuts is read whole in its tooltip.
TEST_F(JanelaCma, ANameTheColumnCutsIsReadWholeInItsTooltip)
{
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    CMAProximo* cma = abre();
    ASSERT_NE(cma, nullptr);
    QTreeWidget* l = cma->LvPistas;
    int cortados = 0;
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        const QModelIndex nome = l->model()->index(i, 0);
        const int precisa = l->fontMetrics().horizontalAdvance(nome.data().toString());
        // A name under half the column's width counts as uncut. Names between half and the full
        // width are not checked either way.
        if (precisa < l->columnWidth(0) / 2) {
            EXPECT_EQ(textoCortado(l, nome), QString()) << nome.data().toString().toStdString();
        } else if (precisa > l->columnWidth(0)) {
            EXPECT_EQ(textoCortado(l, nome), nome.data().toString());
            // Only the first cut name goes through a real tooltip event. The rest check
            // textoCortado alone.
            if (!cortados++) {
                // The pointer resting on it.
                const QPoint p = l->visualRect(nome).center();
                // A tooltip event at the centre of the row, sent to the viewport the way resting
                // the pointer there would send it.
                QHelpEvent e(QEvent::ToolTip, p, l->viewport()->mapToGlobal(p));
                QApplication::sendEvent(l->viewport(), &e);
                EXPECT_TRUE(QToolTip::isVisible());
                EXPECT_EQ(QToolTip::text(), nome.data().toString());
                QToolTip::hideText();
            }
        }
    }
    EXPECT_GT(cortados, 0) << "the demo has names longer than the column";
    // Column 0 stays resizable by the operator, so a cut name can also be widened by hand.
    EXPECT_EQ(l->header()->sectionResizeMode(0), QHeaderView::Interactive);
}

TEST_F(JanelaCma, NothingLocatedIsTold)
{
    // Zero coordinates count as nothing located.
    w->txtX->setText("0");
    w->txtY->setText("0");
    mensagens->entries.clear();
    CMAProximo* cma = abre();
    ASSERT_NE(cma, nullptr);
    EXPECT_EQ(mensagens->texts(), QStringList{MSG_SEM_LOCAL});
    EXPECT_EQ(cma->LvPistas->topLevelItemCount(), 0);
    cma->CkCMA->click();
    // Each refill repeats the message, so one click adds one more entry.
    EXPECT_EQ(mensagens->texts(), (QStringList{MSG_SEM_LOCAL, MSG_SEM_LOCAL}));
    EXPECT_EQ(cma->LvPistas->topLevelItemCount(), 0);
}

TEST_F(JanelaCma, AToponymyDatabaseGoneIsToldAndEmptiesTheList)
{
    ASSERT_NO_FATAL_FAILURE(localiza("218800", "189000"));
    CMAProximo* cma = abre();
    ASSERT_NE(cma, nullptr);
    ASSERT_GT(cma->LvPistas->topLevelItemCount(), 0);
    mensagens->entries.clear();
    // The path changes after the window has loaded, so only the next refill tries to open the
    // missing file.
    globais().caminhoBaseDados = pasta->filePath("bd/nao_existe.sqlite");
    cma->CkCMA->click();
    ASSERT_EQ(mensagens->entries.size(), 1u);
    // Only the message's "3024 - " prefix is fixed, and the text after it is not checked.
    EXPECT_TRUE(mensagens->entries[0].text.startsWith("3024 - ")) << mensagens->entries[0].text.toStdString();
    EXPECT_EQ(cma->LvPistas->topLevelItemCount(), 0);
    EXPECT_EQ(cma->LvPistas->columnCount(), 4) << "the columns stay";
}

} // namespace

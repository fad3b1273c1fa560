// The typical request, end to end on the demo program folder: start-up, pick
// a district and a council, type letters, "Pesquisar", click a place, read
// the panel, "Mapa".
#include "maps/LeituraOgr.h"

#include "ProgramaTeste.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "widgets/QuadroPesquisa.h"
#include "geo/Coordenadas.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "platform/Shell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vorn;
using namespace vorn::app;
using namespace vorn::widgets;
using testes::escreve;

namespace {

QString gms(double x, double y, bool latitude)
{
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    Coordenadas::GaussMilitarParaGMS(x, y, a, b, c, d, e, f);
    return latitude ? gmsText(a, b, c) : gmsText(d, e, f);
}

QTreeWidgetItem* procuraNo(QTreeWidget* t, const QString& texto)
{
    const auto l = t->findItems(texto, Qt::MatchExactly | Qt::MatchRecursive);
    return l.isEmpty() ? nullptr : l.first();
}

void clica(QTreeWidget* t, QTreeWidgetItem* n, bool duplo = false)
{
    t->scrollToItem(n);
    // Where the operator sees the row: its centre may lie beyond the right
    // edge when a long text makes the tree scroll sideways.
    const QRect r = t->visualItemRect(n);
    const QPoint p(std::min(r.center().x(), t->viewport()->width() / 2), r.center().y());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
    if (duplo) QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
}

} // namespace

class PedidoTipico : public testes::JanelaDemo {
protected:
    // The district typed (completed by the type-ahead), then the focus moves on.
    void escolheDistritoEConcelho(const char* inicioDistrito, const QString& concelho)
    {
        w->ComDistrito->setFocus(Qt::MouseFocusReason);
        w->ComDistrito->lineEdit()->clear();
        escreve(w->ComDistrito, QString::fromUtf8(inicioDistrito));
        w->ComConcelho->setFocus(Qt::TabFocusReason);
        w->ComConcelho->setCurrentIndex(w->ComConcelho->findText(concelho));
    }

    void pesquisa(const QString& texto)
    {
        w->letras->setText(texto);
        QTest::mouseClick(w->Command9, Qt::LeftButton);
    }

    QStringList painel() const
    {
        return {w->txtDistrito->text(),      w->txtConcelho->text(),   w->txtFreguesia->text(),
                w->txtLocal->text(),         w->txtINE->text(),        w->txtNut->text(),
                w->txtLat->text(),           w->txtLon->text(),        w->txtX->text(),
                w->txtY->text(),             w->TxtAfocelpa->text(),   w->txtPerimetro->toPlainText(),
                w->txtRegiaoAgraria->text(), w->TxtAps->toPlainText(), w->txtNucleoFlorestal->text(),
                w->TxtQO->text(),            w->txtcmaprox->text(),    w->txtcmarumo->text(),
                w->txtcmadist->text()};
    }
};

TEST_F(PedidoTipico, PesquisaCliqueNoLocalEMapa)
{
    escolheDistritoEConcelho("év", QStringLiteral("Évora"));
    EXPECT_EQ(w->ComDistrito->currentText(), QStringLiteral("Évora"));
    EXPECT_EQ(w->ComConcelho->count(), 14);  // the councils of Évora

    pesquisa(QStringLiteral("ÉVORA"));
    ASSERT_EQ(w->TVLocais->topLevelItemCount(), 1);
    QTreeWidgetItem* raiz = w->TVLocais->topLevelItem(0);
    EXPECT_EQ(raiz->text(0), QStringLiteral("Concelho: Évora"));
    EXPECT_TRUE(raiz->isExpanded());
    QTreeWidgetItem* evora = procuraNo(w->TVLocais, QStringLiteral("Évora / União das freguesias de Évora (São Mamede, Sé, São Pedro e Santo Antão)(Cidade)"));
    ASSERT_NE(evora, nullptr);

    // The last search is remembered for the next opening.
    QFile f(pasta->filePath("VORNgest.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xC3\x89vora\r\n07\r\n\xC3\x89vora\r\n\xC3\x89vora\r\n"));

    clica(w->TVLocais, evora);
    EXPECT_EQ(painel(), (QStringList{"Évora", "Évora",
                                     "União das freguesias de Évora (São Mamede, Sé, São Pedro e Santo Antão)", "Évora",
                                     "70523", "183", gms(219593, 178330, true), gms(219593, 178330, false), "219593",
                                     "178330", "G9", "", "Alentejo", "", "Alentejo Central", "E219N178",
                                     "Aeródromo Municipal de Évora", "320.7", "3.01"}));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();

    QTest::mouseClick(w->Command1, Qt::LeftButton);
    const QString mapa = pasta->filePath("temp.kml");
    ASSERT_EQ(shell->opened, QStringList{mapa});
    VORN_LE_KML(lido, mapa);
    ASSERT_EQ(lido.marcadores.size(), 1u);
    EXPECT_EQ(lido.marcadores[0].nome, QStringLiteral("Évora"));
    double lonW = 0, lat = 0;
    Coordenadas::GaussMilitarParaWGS84(219593, 178330, lonW, lat);
    EXPECT_NEAR(lido.marcadores[0].vertices.at(0).first, -lonW, 1e-9);
    EXPECT_NEAR(lido.marcadores[0].vertices.at(0).second, lat, 1e-9);
    EXPECT_TRUE(lido.saida.contains("https://vento.example.org/")) << "links from vorn.ini";
}

TEST_F(PedidoTipico, RaizLimpaEDuploCliqueMapeia)
{
    escolheDistritoEConcelho("év", QStringLiteral("Évora"));
    pesquisa(QString());
    QTreeWidgetItem* raiz = w->TVLocais->topLevelItem(0);
    ASSERT_NE(raiz, nullptr);
    ASSERT_GT(raiz->childCount(), 1);

    clica(w->TVLocais, raiz->child(0), true);
    EXPECT_FALSE(w->txtLocal->text().isEmpty());
    EXPECT_EQ(shell->opened.size(), 1);  // the double click maps the place

    clica(w->TVLocais, raiz);
    QStringList vazio(19);
    vazio[8] = vazio[9] = "0";
    EXPECT_EQ(painel(), vazio);
}

TEST_F(PedidoTipico, DistritoInteiroEIneDigitado)
{
    escolheDistritoEConcelho("év", QString());
    EXPECT_EQ(w->ComConcelho->currentText(), QString());
    pesquisa(QStringLiteral("ribeira"));
    EXPECT_EQ(w->CKConcelho->checkState(), Qt::Unchecked);  // empty council: the whole district
    EXPECT_FALSE(w->ComConcelho->isEnabled());
    EXPECT_EQ(w->TVLocais->topLevelItem(0)->text(0), QStringLiteral("Concelho: "));
    EXPECT_GT(w->TVLocais->topLevelItem(0)->childCount(), 1);
    // Long texts are seen whole (the tree scrolls sideways): places of one
    // name differ only in their parish, at the end of the text.
    const QTreeWidgetItem* raizDistrito = w->TVLocais->topLevelItem(0);
    for (int i = 0; i < raizDistrito->childCount(); ++i) {
        const QTreeWidgetItem* n = raizDistrito->child(i);
        EXPECT_GE(w->TVLocais->visualItemRect(n).width(),
                  w->TVLocais->fontMetrics().horizontalAdvance(n->text(0)) + 16)  // 16: the picture
            << n->text(0).toStdString();
    }

    w->Option6->click();
    EXPECT_TRUE(w->F_INE->isVisibleTo(w));
    EXPECT_FALSE(w->F_DDCC->isVisibleTo(w));
    QTest::keyClicks(w->txtINE_intro, "0714");
    EXPECT_EQ(w->LBDis->text(), QStringLiteral("Dis: Évora"));
    EXPECT_EQ(w->LBConc->text(), QStringLiteral("Conc: Vila Viçosa"));
    EXPECT_EQ(w->ComConcelho->currentText(), QStringLiteral("Vila Viçosa"));
    EXPECT_EQ(w->CKConcelho->checkState(), Qt::Checked);
    EXPECT_TRUE(w->ComConcelho->isEnabled());

    w->txtINE_intro->clear();
    QTest::keyClicks(w->txtINE_intro, "0799");  // district 07, but no such council
    EXPECT_EQ(w->LBDis->text(), QStringLiteral("Dis: "));
    EXPECT_EQ(w->LBConc->text(), QStringLiteral("Conc: "));
    EXPECT_EQ(w->ComConcelho->currentText(), QStringLiteral("Vila Viçosa"));
}

// Mended: a code of another district than the one picked, typed with the
// council box unticked, sets the pickers as the labels say, and the search
// covers that council, not the whole district.
TEST_F(PedidoTipico, CodigoDeOutroDistritoEOConcelhoPesquisado)
{
    escolheDistritoEConcelho("év", QString());
    QTest::mouseClick(w->CKConcelho, Qt::LeftButton, {}, QPoint(5, w->CKConcelho->height() / 2));
    ASSERT_EQ(w->CKConcelho->checkState(), Qt::Unchecked);
    QTest::mouseClick(w->Option6, Qt::LeftButton, {}, QPoint(5, w->Option6->height() / 2));
    ASSERT_TRUE(w->F_INE->isVisibleTo(w));
    QTest::mouseClick(w->txtINE_intro, Qt::LeftButton);
    escreve(w->txtINE_intro, QStringLiteral("0312"));
    EXPECT_EQ(w->LBDis->text(), QStringLiteral("Dis: Braga"));
    EXPECT_EQ(w->LBConc->text(), QStringLiteral("Conc: Vila Nova de Famalicão"));
    EXPECT_TRUE(w->txtINE_intro->hasFocus()) << "the code is typed on where it was typed";

    // The letters, typed after a click in their box, then "Pesquisar".
    QTest::mouseClick(w->letras, Qt::LeftButton);
    escreve(w->letras, QStringLiteral("a"));
    QTest::mouseClick(w->Command9, Qt::LeftButton);
    EXPECT_EQ(w->ComDistrito->currentText(), QStringLiteral("Braga"));
    EXPECT_EQ(w->ComConcelho->currentText(), QStringLiteral("Vila Nova de Famalicão"));
    EXPECT_EQ(w->CKConcelho->checkState(), Qt::Checked);
    ASSERT_EQ(w->TVLocais->topLevelItemCount(), 1);
    const QTreeWidgetItem* raiz = w->TVLocais->topLevelItem(0);
    EXPECT_EQ(raiz->text(0), QStringLiteral("Concelho: Vila Nova de Famalicão"));
    ASSERT_GT(raiz->childCount(), 0);
    // Every place listed lies in council 0312.
    const QSqlDatabase bd = platform::openDatabase(globais().caminhoBaseDados);
    for (int i = 0; i < raiz->childCount(); ++i) {
        const QString chave = chaveDoNo(raiz->child(i));
        QSqlQuery q = platform::query(bd, "SELECT Ine FROM continente WHERE id = ?", {chave.mid(1).toLongLong()});
        ASSERT_TRUE(q.next()) << chave.toStdString();
        EXPECT_EQ(q.value(0).toLongLong() / 100, 312) << raiz->child(i)->text(0).toStdString();
    }

    // Back to the pickers: they show what the labels said.
    QTest::mouseClick(w->Option5, Qt::LeftButton, {}, QPoint(5, w->Option5->height() / 2));
    EXPECT_EQ(w->ComDistrito->currentText(), QStringLiteral("Braga"));
    EXPECT_EQ(w->ComConcelho->currentText(), QStringLiteral("Vila Nova de Famalicão"));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

TEST_F(PedidoTipico, FalhasDaBaseDitasSemFecharAJanela)
{
    escolheDistritoEConcelho("év", QStringLiteral("Évora"));
    pesquisa(QStringLiteral("évora"));
    QTreeWidgetItem* evora = procuraNo(w->TVLocais, QStringLiteral("Évora / União das freguesias de Évora (São Mamede, Sé, São Pedro e Santo Antão)(Cidade)"));
    ASSERT_NE(evora, nullptr);

    // A place deleted since the search.
    const QSqlDatabase bd = platform::openDatabase(globais().caminhoBaseDados);
    platform::exec(bd, "DELETE FROM continente WHERE nome = ?", {QStringLiteral("Évora")});
    clica(w->TVLocais, evora);
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.startsWith("O local escolhido já não existe"));
    EXPECT_EQ(w->txtX->text(), "0");
    EXPECT_EQ(w->txtcmaprox->text(), "");

    // A table gone in the middle of the work: a click that cannot read its
    // place leaves nothing of the place shown before, its nearest CMA included.
    pesquisa(QStringLiteral("a"));
    QTreeWidgetItem* raiz = w->TVLocais->topLevelItem(0);
    ASSERT_GE(raiz->childCount(), 2);
    clica(w->TVLocais, raiz->child(0));
    ASSERT_NE(w->txtcmaprox->text(), "");
    platform::exec(bd, "DROP TABLE continente");
    clica(w->TVLocais, raiz->child(1));
    ASSERT_EQ(mensagens->entries.size(), 2u);
    EXPECT_TRUE(painel().join(QString()) == QStringLiteral("00")) << painel().join('|').toStdString();

    pesquisa(QStringLiteral("a"));
    ASSERT_EQ(mensagens->entries.size(), 3u);
    EXPECT_TRUE(mensagens->entries[2].text.startsWith("3078")) << mensagens->entries[2].text.toStdString();
    EXPECT_FALSE(mensagens->entries[2].text.startsWith("3078 ")) << "number and description joined";
    EXPECT_EQ(mensagens->entries[2].kind, platform::MsgKind::Plain);
    EXPECT_EQ(w->TVLocais->topLevelItemCount(), 0);

    // A code that cannot be looked up leaves no names of the code before.
    w->Option6->click();
    QTest::keyClicks(w->txtINE_intro, "0714");
    ASSERT_EQ(w->LBConc->text(), QStringLiteral("Conc: Vila Viçosa"));
    platform::exec(bd, "DROP TABLE concelhos");
    w->txtINE_intro->setText(QStringLiteral("0711"));
    ASSERT_EQ(mensagens->entries.size(), 4u);
    EXPECT_EQ(w->LBDis->text(), QStringLiteral("Dis: "));
    EXPECT_EQ(w->LBConc->text(), QStringLiteral("Conc: "));

    EXPECT_FALSE(mensagens->busy);
    EXPECT_TRUE(w->isVisible());
}

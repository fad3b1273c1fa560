// The typical request, end to end on the demo program folder: start-up, pick
// a district and a council, type letters, "Pesquisar", click a place, read
// the panel, "Mapa".
#include "maps/LeituraOgr.h"

#include "ProgramaTeste.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "geo/Coordenadas.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "platform/Shell.h"
#include "widgets/QuadroPesquisa.h"

#include <QApplication>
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
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

QModelIndex procuraNo(QTreeView* t, const QString& texto)
{
    const auto l =
        t->model()->match(t->model()->index(0, 0), Qt::DisplayRole, texto, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return l.value(0);
}

void clica(QTreeView* t, const QModelIndex& n, bool duplo = false)
{
    t->scrollTo(n);
    // Where the operator sees the row: its centre may lie beyond the right
    // edge when a long text makes the tree scroll sideways.
    const QRect r = t->visualRect(n);
    const QPoint p(std::min(r.center().x(), t->viewport()->width() / 2), r.center().y());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
    if (duplo) QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
}

} // namespace

class PedidoTipico : public testes::JanelaDemo {
protected:
    // The cases share one run of the demo folder: they only read it.
    bool partilhada() const override { return true; }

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
        return {w->txtDistrito->text(),
                w->txtConcelho->text(),
                w->txtFreguesia->text(),
                w->txtLocal->text(),
                w->txtINE->text(),
                w->txtNut->text(),
                w->txtLat->text(),
                w->txtLon->text(),
                w->txtX->text(),
                w->txtY->text(),
                w->TxtAfocelpa->text(),
                w->txtPerimetro->toPlainText(),
                w->txtRegiaoAgraria->text(),
                w->TxtAps->toPlainText(),
                w->txtNucleoFlorestal->text(),
                w->TxtQO->text(),
                w->txtcmaprox->text(),
                w->txtcmarumo->text(),
                w->txtcmadist->text()};
    }
};

TEST_F(PedidoTipico, PesquisaCliqueNoLocalEMapa)
{
    escolheDistritoEConcelho("év", QStringLiteral("Évora"));
    EXPECT_EQ(w->ComDistrito->currentText(), QStringLiteral("Évora"));
    EXPECT_EQ(w->ComConcelho->count(), 14); // the councils of Évora

    pesquisa(QStringLiteral("ÉVORA"));
    ASSERT_EQ(w->TVLocais->model()->rowCount(), 1);
    const QModelIndex raiz = w->TVLocais->model()->index(0, 0);
    EXPECT_EQ(raiz.data().toString(), QStringLiteral("Concelho: Évora"));
    EXPECT_TRUE(w->TVLocais->isExpanded(raiz));
    const QModelIndex evora = procuraNo(
        w->TVLocais,
        QStringLiteral("Évora / União das freguesias de Évora (São Mamede, Sé, São Pedro e Santo Antão)(Cidade)"));
    ASSERT_TRUE(evora.isValid());

    // The last search is remembered for the next opening.
    QFile f(pasta->filePath("VORNgest.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xC3\x89vora\r\n07\r\n\xC3\x89vora\r\n\xC3\x89vora\r\n"));

    clica(w->TVLocais, evora);
    EXPECT_EQ(painel(),
              (QStringList{"Évora", "Évora", "União das freguesias de Évora (São Mamede, Sé, São Pedro e Santo Antão)",
                           "Évora", "70523", "183", gms(219593, 178330, true), gms(219593, 178330, false), "219593",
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

// The operator reads the tree first: "Pesquisar" paints it before the last
// search is written.
TEST_F(PedidoTipico, ArvorePintadaAntesDeGuardarAPesquisa)
{
    escolheDistritoEConcelho("év", QStringLiteral("Évora"));
    QCoreApplication::processEvents();
    const QString ultima = pasta->filePath("VORNgest.txt");
    QFile::remove(ultima);
    struct Pintura {
        int nos;
        bool guardada;
    };
    std::vector<Pintura> vistas;
    testes::Pinturas pinturas(w->TVLocais->viewport(), [&] {
        vistas.push_back({w->TVLocais->model()->rowCount(), QFile::exists(ultima)});
    });
    pesquisa(QStringLiteral("ÉVORA"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(QFile::exists(ultima));
    const auto cheia = std::find_if(vistas.begin(), vistas.end(), [](const Pintura& p) { return p.nos > 0; });
    ASSERT_NE(cheia, vistas.end());
    EXPECT_FALSE(cheia->guardada);
}

TEST_F(PedidoTipico, RaizLimpaEDuploCliqueMapeia)
{
    escolheDistritoEConcelho("év", QStringLiteral("Évora"));
    pesquisa(QString());
    const QModelIndex raiz = w->TVLocais->model()->index(0, 0);
    ASSERT_TRUE(raiz.isValid());
    ASSERT_GT(w->TVLocais->model()->rowCount(raiz), 1);

    clica(w->TVLocais, w->TVLocais->model()->index(0, 0, raiz), true);
    EXPECT_FALSE(w->txtLocal->text().isEmpty());
    EXPECT_EQ(shell->opened.size(), 1); // the double click maps the place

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
    EXPECT_EQ(w->CKConcelho->checkState(), Qt::Unchecked); // empty council: the whole district
    EXPECT_FALSE(w->ComConcelho->isEnabled());
    const QAbstractItemModel* m = w->TVLocais->model();
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("Concelho: "));
    EXPECT_GT(m->rowCount(m->index(0, 0)), 1);
    // Long texts are seen whole (the tree scrolls sideways): places of one
    // name differ only in their parish, at the end of the text.
    const QModelIndex raizDistrito = m->index(0, 0);
    for (int i = 0; i < m->rowCount(raizDistrito); ++i) {
        const QModelIndex n = m->index(i, 0, raizDistrito);
        EXPECT_GE(w->TVLocais->visualRect(n).width(),
                  w->TVLocais->fontMetrics().horizontalAdvance(n.data().toString()) + 16) // 16: the picture
            << n.data().toString().toStdString();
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
    QTest::keyClicks(w->txtINE_intro, "0799"); // district 07, but no such council
    EXPECT_EQ(w->LBDis->text(), QStringLiteral("Dis: "));
    EXPECT_EQ(w->LBConc->text(), QStringLiteral("Conc: "));
    EXPECT_EQ(w->ComConcelho->currentText(), QStringLiteral("Vila Viçosa"));
}

// The tree's column fits its texts as the tree's font measures them, in a
// search made again after the font changed too.
TEST_F(PedidoTipico, AColunaCabeOsTextosNaLetraDaArvore)
{
    escolheDistritoEConcelho("év", QString());
    const QFont antes = w->TVLocais->font();
    for (const int pontos : {0, 6}) {
        QFont f = antes;
        f.setPointSizeF(antes.pointSizeF() + pontos);
        w->TVLocais->setFont(f);
        pesquisa(QStringLiteral("ribeira"));
        const QAbstractItemModel* m = w->TVLocais->model();
        const QModelIndex raiz = m->index(0, 0);
        ASSERT_GT(m->rowCount(raiz), 1);
        int maior = 0;
        for (int i = 0; i < m->rowCount(raiz); ++i)
            maior =
                std::max(maior, w->TVLocais->fontMetrics().horizontalAdvance(m->index(i, 0, raiz).data().toString()));
        EXPECT_GE(w->TVLocais->columnWidth(0), maior + 16) << pontos; // 16: the picture
    }
    w->TVLocais->setFont(antes);
}

// A search of the whole district with the council box already unticked
// leaves the box alone: ticking it off again repainted it and its frame
// while the operator waited for the tree.
TEST_F(PedidoTipico, PesquisaDoDistritoNaoRepintaACaixaDoConcelho)
{
    escolheDistritoEConcelho("év", QString());
    pesquisa(QStringLiteral("ribeira"));
    ASSERT_EQ(w->CKConcelho->checkState(), Qt::Unchecked);
    QCoreApplication::processEvents();
    int pinturas = 0;
    testes::Pinturas caixa(w->CKConcelho, [&] { ++pinturas; });
    pesquisa(QStringLiteral("monte"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->CKConcelho->checkState(), Qt::Unchecked);
    EXPECT_GT(w->TVLocais->model()->rowCount(w->TVLocais->model()->index(0, 0)), 0);
    EXPECT_EQ(pinturas, 0);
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
    const QAbstractItemModel* m = w->TVLocais->model();
    ASSERT_EQ(m->rowCount(), 1);
    const QModelIndex raiz = m->index(0, 0);
    EXPECT_EQ(raiz.data().toString(), QStringLiteral("Concelho: Vila Nova de Famalicão"));
    ASSERT_GT(m->rowCount(raiz), 0);
    // Every place listed lies in council 0312.
    const QSqlDatabase bd = platform::openDatabase(globais().caminhoBaseDados);
    for (int i = 0; i < m->rowCount(raiz); ++i) {
        const QString chave = chaveDoNo(m->index(i, 0, raiz));
        QSqlQuery q = platform::query(bd, "SELECT Ine FROM continente WHERE id = ?", {chave.mid(1).toLongLong()});
        ASSERT_TRUE(q.next()) << chave.toStdString();
        EXPECT_EQ(q.value(0).toLongLong() / 100, 312) << m->index(i, 0, raiz).data().toString().toStdString();
    }

    // Back to the pickers: they show what the labels said.
    QTest::mouseClick(w->Option5, Qt::LeftButton, {}, QPoint(5, w->Option5->height() / 2));
    EXPECT_EQ(w->ComDistrito->currentText(), QStringLiteral("Braga"));
    EXPECT_EQ(w->ComConcelho->currentText(), QStringLiteral("Vila Nova de Famalicão"));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

// As the operator types: a click in the district box and its first letters
// (the type-ahead completes them), maybe a click in the council box and its
// first letters, then a click in the letters' box, the letters, "Pesquisar".
// Leaving the district box fills the council box; that fill never takes the
// focus, so the letters land in their own box and the council box keeps its
// text.
TEST_F(PedidoTipico, AsLetrasEscritasFicamNaSuaCaixaEOConcelhoComOSeuTexto)
{
    struct Caso {
        const char* distrito;   // typed
        const char* concelho;   // typed, or none
        const char* completado; // the council box afterwards
        const char* letras;
        qint64 ineDe, ineAte; // the search's range
    };
    const Caso casos[] = {
        {"Bra", "Barc", "Barcelos", "Vila", 30200, 30300},
        {"Far", nullptr, "", "Meio", 80000, 90000},
        {"bra", nullptr, "", "Vila", 30000, 40000},
    };
    const QSqlDatabase bd = platform::openDatabase(globais().caminhoBaseDados);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.distrito);
        if (!w->CKConcelho->isChecked())
            QTest::mouseClick(w->CKConcelho, Qt::LeftButton, {}, QPoint(5, w->CKConcelho->height() / 2));
        // Keys go where the focus is, as the operator's do.
        const auto escreveEm = [](QWidget* caixa, const char* texto) {
            QTest::mouseClick(caixa, Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            escreve(QApplication::focusWidget(), QString::fromUtf8(texto));
        };
        escreveEm(w->ComDistrito->lineEdit(), c.distrito);
        if (c.concelho) escreveEm(w->ComConcelho->lineEdit(), c.concelho);
        escreveEm(w->letras, c.letras);
        EXPECT_TRUE(w->letras->hasFocus());
        EXPECT_EQ(w->letras->text(), QString::fromUtf8(c.letras));
        EXPECT_EQ(w->ComConcelho->currentText(), QString::fromUtf8(c.completado));
        QTest::mouseClick(w->Command9, Qt::LeftButton);
        EXPECT_EQ(w->ComConcelho->currentText(), QString::fromUtf8(c.completado));

        // Every place whose name holds the letters in the range, and no other.
        QSqlQuery q = platform::query(bd, "SELECT count(*) FROM continente WHERE nome LIKE ? AND Ine >= ? AND Ine < ?",
                                      {QStringLiteral("%") + QString::fromUtf8(c.letras) + "%", c.ineDe, c.ineAte});
        ASSERT_TRUE(q.next());
        const QAbstractItemModel* m = w->TVLocais->model();
        ASSERT_EQ(m->rowCount(), 1);
        const QModelIndex raiz = m->index(0, 0);
        EXPECT_EQ(raiz.data().toString(), QStringLiteral("Concelho: ") + QString::fromUtf8(c.completado));
        EXPECT_GT(q.value(0).toInt(), 0);
        EXPECT_EQ(m->rowCount(raiz), q.value(0).toInt());
    }
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

// Cases that change the toponymy tables, each in a run of its own.
class PedidoTipicoBaseAlterada : public PedidoTipico {
protected:
    bool partilhada() const override { return false; }
};

TEST_F(PedidoTipicoBaseAlterada, FalhasDaBaseDitasSemFecharAJanela)
{
    escolheDistritoEConcelho("év", QStringLiteral("Évora"));
    pesquisa(QStringLiteral("évora"));
    const QModelIndex evora = procuraNo(
        w->TVLocais,
        QStringLiteral("Évora / União das freguesias de Évora (São Mamede, Sé, São Pedro e Santo Antão)(Cidade)"));
    ASSERT_TRUE(evora.isValid());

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
    const QAbstractItemModel* m = w->TVLocais->model();
    const QModelIndex raiz = m->index(0, 0);
    ASSERT_GE(m->rowCount(raiz), 2);
    clica(w->TVLocais, m->index(0, 0, raiz));
    ASSERT_NE(w->txtcmaprox->text(), "");
    platform::exec(bd, "DROP TABLE continente");
    clica(w->TVLocais, m->index(1, 0, raiz));
    ASSERT_EQ(mensagens->entries.size(), 2u);
    EXPECT_TRUE(painel().join(QString()) == QStringLiteral("00")) << painel().join('|').toStdString();

    pesquisa(QStringLiteral("a"));
    ASSERT_EQ(mensagens->entries.size(), 3u);
    EXPECT_TRUE(mensagens->entries[2].text.startsWith("3078")) << mensagens->entries[2].text.toStdString();
    EXPECT_FALSE(mensagens->entries[2].text.startsWith("3078 ")) << "number and description joined";
    EXPECT_EQ(mensagens->entries[2].kind, platform::MsgKind::Plain);
    EXPECT_EQ(m->rowCount(), 0);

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

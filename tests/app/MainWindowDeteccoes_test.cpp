// The lookout-post frame on the demo program folder: detections entered,
// replaced and removed, their triangulation into the panel and the map, the
// bearing range of a post, and the best second posts and zone.
#include "maps/LeituraOgr.h"

#include "ProgramaTeste.h"
#include "app/Deteccoes.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/PainelJanela.h"
#include "geo/CodigoPV.h"
#include "geo/Coordenadas.h"
#include "geo/Triangulacao.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "sightings/ListaMelhores.h"
#include "sightings/MelhoresPV.h"
#include "sightings/TabelaRumos.h"
#include "widgets/ListHelpers.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vorn;
using namespace vorn::app;
using namespace vorn::widgets;

namespace {

struct Posto {
    QString codigo;
    double xx = 0, yy = 0;
};

class FramePostos : public testes::JanelaDemo {
protected:
    // The cases share one run of the demo folder: they only read it.
    bool partilhada() const override { return true; }

    void SetUp() override
    {
        testes::JanelaDemo::SetUp();
        if (HasFatalFailure()) return;
        QSqlQuery q = platform::query(platform::openDatabase(globais().caminhoBaseDados),
                                      QStringLiteral("SELECT indicativo, xx, yy FROM postos_vigia ORDER BY rowid"));
        while (q.next()) postos.push_back({q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble()});
        ASSERT_GE(postos.size(), 4u) << "the demo has too few lookout posts";
        // A place amid the first three posts.
        alvoX = std::round((postos[0].xx + postos[1].xx + postos[2].xx) / 3);
        alvoY = std::round((postos[0].yy + postos[1].yy + postos[2].yy) / 3);
        w->OptPvigia->setChecked(true);
        mensagens->entries.clear();
    }

    // Post, bearing and "Adicionar", the combo's text set as the type-ahead leaves it.
    void entra(const QString& posto, const QString& rumo)
    {
        {
            const QSignalBlocker bloqueio(w->CmbPvigia);
            w->CmbPvigia->setEditText(posto);
        }
        w->TxtRumo->setText(rumo);
        QTest::mouseClick(w->Command18, Qt::LeftButton);
    }

    // The post picked in the combo: its change runs as the operator's would.
    void escolhe(const QString& posto)
    {
        {
            const QSignalBlocker bloqueio(w->CmbPvigia);
            w->CmbPvigia->setEditText(QString());
        }
        w->CmbPvigia->setEditText(posto);
    }

    // The bearing from post i to the place, as the operator would read it off.
    QString rumoAoAlvo(std::size_t i, double x, double y) const
    {
        return numText(CodigoPV::calculaRumo(roundHalfEven32(postos[i].xx), roundHalfEven32(postos[i].yy), x, y));
    }
    QString rumoAoAlvo(std::size_t i) const { return rumoAoAlvo(i, alvoX, alvoY); }

    void clicaLinha(int numero)
    {
        QTreeWidgetItem* it = w->LVDeteccoes->topLevelItem(numero - 1);
        ASSERT_NE(it, nullptr);
        const QRect r = w->LVDeteccoes->visualItemRect(it);
        QTest::mouseClick(w->LVDeteccoes->viewport(), Qt::LeftButton, {}, QPoint(20, r.center().y()));
    }

    QStringList linhas() const
    {
        QStringList r;
        for (const Deteccao& d : deteccoes(w->LVDeteccoes)) r << d.posto + QLatin1Char(' ') + d.rumo;
        return r;
    }

    QStringList textosPainel() const
    {
        const place::Localizacao l = place::lePainel(*w);
        return {l.txtDistrito, l.txtConcelho,  l.txtFreguesia,     l.txtLocal,  l.txtINE,
                l.txtNut,      l.txtLat,       l.txtLon,           l.txtX,      l.txtY,
                l.TxtAfocelpa, l.txtPerimetro, l.txtRegiaoAgraria, l.TxtAps,    l.txtNucleoFlorestal,
                l.TxtQO,       l.txtcmaprox,   l.txtcmarumo,       l.txtcmadist};
    }

    // Two detections that locate the place; the list and the panel they leave.
    std::pair<QStringList, QStringList> doisLocalizados()
    {
        entra(postos[0].codigo, rumoAoAlvo(0));
        entra(postos[1].codigo, rumoAoAlvo(1));
        mensagens->entries.clear();
        return {linhas(), textosPainel()};
    }

    // What the triangulation gives for the list, from the posts' stored positions.
    std::pair<double, double> esperado() const
    {
        CodigoPV::PostosVigiaMemoria memoria;
        for (const Posto& p : postos) memoria.adiciona(p.codigo, p.xx, p.yy);
        CodigoPV::ListaDeteccoesVector lista;
        for (const Deteccao& d : deteccoes(w->LVDeteccoes)) lista.entradas.push_back({d.posto, d.rumo});
        platform::ScopedRecordingMessages calado;
        double x = 0, y = 0;
        CodigoPV::triangulaVisadas(lista, memoria, x, y);
        return {x, y};
    }

    // The list holds n detections, and the panel their crossing by the
    // place aimed at.
    std::pair<double, double> confereLocal(int n) const
    {
        EXPECT_EQ(linhas().size(), n);
        const auto [x, y] = esperado();
        EXPECT_NEAR(x, alvoX, 20);
        EXPECT_NEAR(y, alvoY, 20);
        EXPECT_EQ(w->txtX->text(), numText(x));
        EXPECT_EQ(w->txtY->text(), numText(y));
        return {x, y};
    }

    sightings::ListaMelhores* lista() const { return static_cast<sightings::ListaMelhores*>(w->LVBestPV->model()); }
    int largura() const { return widgets::outerSizeTwips(w).width(); }
    QString mapa() const { return pasta->filePath(QStringLiteral("temp.kml")); }
    QByteArray le(const QString& nome) const
    {
        QFile f(pasta->filePath(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void executaSql(const QString& sql, const QVariantList& valores)
    {
        platform::exec(platform::openDatabase(globais().caminhoBaseDados), sql, valores);
    }

    std::vector<Posto> postos;
    double alvoX = 0, alvoY = 0;
};

// Cases that change the posts' table, each in a run of its own.
class FramePostosBaseAlterada : public FramePostos {
protected:
    bool partilhada() const override { return false; }
};

TEST_F(FramePostos, TwoDetectionsLocateThePlaceFillThePanelAndMapIt)
{
    const QString p0 = postos[0].codigo, p1 = postos[1].codigo;
    entra(p0, rumoAoAlvo(0));
    ASSERT_EQ(linhas(), QStringList{p0 + ' ' + rumoAoAlvo(0)});
    EXPECT_EQ(deteccaoSeleccionada(w->LVDeteccoes), 1);
    EXPECT_TRUE(w->txtX->text().isEmpty() || leadingNumber(w->txtX->text()) == 0);
    EXPECT_EQ(w->TxtRumo->text(), rumoAoAlvo(0)); // an added detection keeps the input
    EXPECT_EQ(w->Command18->text(), QStringLiteral("Adicionar"));
    EXPECT_TRUE(w->CmbPvigia->hasFocus() || w->CmbPvigia->lineEdit()->hasFocus());
    EXPECT_LT(std::abs(w->DTPDHPvigia->dateTime().secsTo(QDateTime::currentDateTime())), 120);
    ASSERT_EQ(shell->opened, QStringList{mapa()}); // the ray of the one detection

    entra(p1, rumoAoAlvo(1));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join('\n').toStdString();
    const auto [x, y] = confereLocal(2);
    EXPECT_FALSE(w->txtDistrito->text().isEmpty());
    EXPECT_FALSE(w->txtLat->text().isEmpty());
    EXPECT_FALSE(w->txtcmaprox->text().isEmpty());

    ASSERT_EQ(shell->opened.size(), 2);
    VORN_LE_KML(lido, mapa());
    ASSERT_EQ(lido.marcadores.size(), 5u);
    EXPECT_EQ(lido.marcadores[1].nome, p0);
    EXPECT_EQ(lido.marcadores[3].nome, p1);
    EXPECT_EQ(lido.marcadores[4].nome, w->txtLocal->text());
    double lonW = 0, lat = 0;
    Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat);
    for (std::size_t i : {0u, 2u}) {
        ASSERT_EQ(lido.marcadores[i].tipo, QStringLiteral("LINESTRING"));
        EXPECT_NEAR(lido.marcadores[i].vertices.at(1).first, -lonW, 1e-9);
        EXPECT_NEAR(lido.marcadores[i].vertices.at(1).second, lat, 1e-9);
    }
    EXPECT_NEAR(lido.marcadores[4].vertices.at(0).first, -lonW, 1e-9);

    // A third detection: the crossings of the three pairs folded together.
    entra(postos[2].codigo, rumoAoAlvo(2));
    confereLocal(3);
}

struct RecusaCase {
    const char* nome;
    const char* posto; // "0": the first demo post
    const char* rumo;
    QString mensagem; // empty: none
};

TEST_F(FramePostos, RefusedDetectionsChangeNoRow)
{
    const RecusaCase casos[] = {
        {"sem posto", "", "45", QStringLiteral("Tem de seleccionar um posto de vigia!...")},
        {"posto fora da lista", "XX99", "45", {}},
        {"posto com outra caixa", "lower", "45", {}},
        {"sem rumo", "0", "", QStringLiteral(" Tem de introduzir um rumo!...")},
        {"rumo acima de 360", "0", "400", QStringLiteral(" Tem de introduzir um rumo!...")},
        {"rumo negativo", "0", "-5", QStringLiteral(" Tem de introduzir um rumo!...")},
        {"rumo sem numero", "0", "abc", QStringLiteral(" Tem de introduzir um rumo!...")},
        {"rumo fora do alcance", "0", "1E400", QStringLiteral(" Tem de introduzir um rumo!...")},
    };
    for (const auto& c : casos) {
        mensagens->entries.clear();
        QString posto = QString::fromLatin1(c.posto);
        if (posto == QStringLiteral("0")) posto = postos[0].codigo;
        if (posto == QStringLiteral("lower")) posto = postos[0].codigo.toLower();
        entra(posto, QString::fromLatin1(c.rumo));
        EXPECT_EQ(numeroDeteccoes(w->LVDeteccoes), 0) << c.nome;
        EXPECT_EQ(mensagens->texts(), c.mensagem.isEmpty() ? QStringList{} : QStringList{c.mensagem}) << c.nome;
        if (!c.mensagem.isEmpty() && QString::fromLatin1(c.posto).isEmpty())
            EXPECT_EQ(mensagens->entries[0].kind, platform::MsgKind::Critical);
        EXPECT_EQ(w->Command18->text(), QStringLiteral("Adicionar")) << c.nome;
    }
    // North and due north again are bearings.
    for (const char* rumo : {"0", "360"}) {
        entra(postos[0].codigo, QString::fromLatin1(rumo));
        EXPECT_EQ(linhas(), QStringList{postos[0].codigo + ' ' + rumo});
    }
}

TEST_F(FramePostos, BearingBoxWritesItsValueWhenLeftAndEnterMovesOn)
{
    const struct {
        const char* escrito;
        const char* fica;
    } casos[] = {
        {"400", "360"},    {"-5", "0"},        {"abc", "0"},     {"", "0"},
        {"45.50", "45.5"}, {"127.5", "127.5"}, {"1E400", "360"}, {" -1E400", "0"},
    };
    for (const auto& c : casos) {
        w->TxtRumo->setFocus();
        w->TxtRumo->setText(QString::fromLatin1(c.escrito));
        w->DTPDHPvigia->setFocus();
        EXPECT_EQ(w->TxtRumo->text(), QString::fromLatin1(c.fica)) << c.escrito;
    }
    w->TxtRumo->setFocus();
    w->TxtRumo->setText(QStringLiteral("0"));
    QTest::keyClick(w->TxtRumo, Qt::Key_Return);
    EXPECT_TRUE(w->TxtRumo->hasFocus());
    w->TxtRumo->setText(QStringLiteral("10"));
    QTest::keyClick(w->TxtRumo, Qt::Key_Return);
    EXPECT_TRUE(w->Command18->hasFocus());
    // Enter in the post combo moves to the bearing.
    w->CmbPvigia->setFocus();
    QTest::keyClick(w->CmbPvigia, Qt::Key_Return);
    EXPECT_TRUE(w->TxtRumo->hasFocus());
}

// Mended: the bearing that choosing a post writes into the box is selected
// whole when the box takes the focus, so that a bearing typed replaces it.
TEST_F(FramePostos, ABearingTypedReplacesTheOneTheBoxHolds)
{
    w->txtX->setText(numText(alvoX));
    w->txtY->setText(numText(alvoY));
    struct Via {
        const char* nome;
        std::function<void()> foca;
    };
    const Via vias[] = {
        {"Enter in the combo",
         [this] {
             w->CmbPvigia->setFocus();
             QTest::keyClick(w->CmbPvigia, Qt::Key_Return);
         }},
        {"a click in the box", [this] { QTest::mouseClick(w->TxtRumo, Qt::LeftButton); }},
        {"Tab", [this] { w->TxtRumo->setFocus(Qt::TabFocusReason); }},
    };
    for (const Via& v : vias) {
        w->DTPDHPvigia->setFocus();
        escolhe(postos[1].codigo);
        ASSERT_EQ(w->TxtRumo->text(), rumoAoAlvo(1)) << v.nome;
        v.foca();
        ASSERT_TRUE(w->TxtRumo->hasFocus()) << v.nome;
        EXPECT_EQ(w->TxtRumo->selectedText(), rumoAoAlvo(1)) << v.nome;
        QTest::keyClicks(w->TxtRumo, "45");
        EXPECT_EQ(w->TxtRumo->text(), QStringLiteral("45")) << v.nome;
    }
    // A drag over part of the text keeps that part selected.
    w->DTPDHPvigia->setFocus();
    w->TxtRumo->setText(QStringLiteral("123.5"));
    const int y = w->TxtRumo->height() / 2;
    QTest::mousePress(w->TxtRumo, Qt::LeftButton, {}, QPoint(w->TxtRumo->width() - 4, y));
    QMouseEvent arrasta(QEvent::MouseMove, QPointF(2, y), w->TxtRumo->mapToGlobal(QPointF(2, y)), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->TxtRumo, &arrasta);
    QTest::mouseRelease(w->TxtRumo, Qt::LeftButton, {}, QPoint(2, y));
    EXPECT_TRUE(w->TxtRumo->hasSelectedText());
}

// Mended: the entry runs whole from the keyboard: post, Enter, bearing,
// Enter, Enter adds the detection; the focus is back in the post combo with
// its text selected, so the next post typed replaces it.
TEST_F(FramePostos, PostEnterBearingEnterEnterAddsTheDetection)
{
    w->CmbPvigia->setFocus();
    const struct {
        std::size_t posto;
        Qt::Key tecla;
    } entradas[] = {{0, Qt::Key_Return}, {1, Qt::Key_Enter}};
    for (const auto& e : entradas) {
        ASSERT_TRUE(w->CmbPvigia->hasFocus() || w->CmbPvigia->lineEdit()->hasFocus());
        testes::escreve(w->CmbPvigia, postos[e.posto].codigo);
        ASSERT_EQ(w->CmbPvigia->currentText(), postos[e.posto].codigo);
        QTest::keyClick(w->CmbPvigia, Qt::Key_Return);
        ASSERT_TRUE(w->TxtRumo->hasFocus());
        testes::escreve(w->TxtRumo, rumoAoAlvo(e.posto));
        QTest::keyClick(w->TxtRumo, Qt::Key_Return);
        ASSERT_TRUE(w->Command18->hasFocus());
        QTest::keyClick(w->Command18, e.tecla);
        EXPECT_EQ(w->CmbPvigia->lineEdit()->selectedText(), postos[e.posto].codigo);
    }
    EXPECT_EQ(linhas(), (QStringList{postos[0].codigo + ' ' + rumoAoAlvo(0), postos[1].codigo + ' ' + rumoAoAlvo(1)}));
    confereLocal(2);
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join('\n').toStdString();
}

TEST_F(FramePostos, ReplacingEditingDeletingAndClearing)
{
    const QString p0 = postos[0].codigo, p1 = postos[1].codigo, p2 = postos[2].codigo;
    entra(p0, QStringLiteral("10"));
    // The same post again, without a row click: rewritten in place.
    entra(p0, rumoAoAlvo(0));
    EXPECT_EQ(linhas(), QStringList{p0 + ' ' + rumoAoAlvo(0)});
    EXPECT_TRUE(w->TxtRumo->text().isEmpty());
    EXPECT_TRUE(w->txtDist->text().isEmpty());
    entra(p1, rumoAoAlvo(1));
    ASSERT_EQ(linhas().size(), 2);

    // A row click while a place is located: the bearing to the place.
    clicaLinha(1);
    EXPECT_EQ(w->CmbPvigia->currentText(), p0);
    EXPECT_EQ(w->Command18->text(), QStringLiteral("Editar"));
    EXPECT_EQ(w->Command18->property("Tag").toString(), QStringLiteral("1"));
    const double px = leadingNumber(w->txtX->text()), py = leadingNumber(w->txtY->text());
    EXPECT_EQ(w->TxtRumo->text(), rumoAoAlvo(0, px, py));
    EXPECT_FALSE(w->txtDist->text().isEmpty());
    EXPECT_EQ(w->xPostoVigia, roundHalfEven32(postos[0].xx));

    // "Editar" with the bearing only changed: the same row, the caption back.
    w->TxtRumo->setText(rumoAoAlvo(0));
    QTest::mouseClick(w->Command18, Qt::LeftButton);
    EXPECT_EQ(linhas(), (QStringList{p0 + ' ' + rumoAoAlvo(0), p1 + ' ' + rumoAoAlvo(1)}));
    EXPECT_EQ(w->Command18->text(), QStringLiteral("Adicionar"));
    EXPECT_TRUE(w->Command18->property("Tag").toString().isEmpty());

    // Row click, another post not in the list: the clicked row takes it.
    clicaLinha(2);
    entra(p2, rumoAoAlvo(2));
    EXPECT_EQ(linhas(), (QStringList{p0 + ' ' + rumoAoAlvo(0), p2 + ' ' + rumoAoAlvo(2)}));
    // Row click, another listed post: that post's row is the one rewritten.
    clicaLinha(1);
    entra(p2, rumoAoAlvo(2, alvoX + 500, alvoY));
    EXPECT_EQ(linhas(), (QStringList{p0 + ' ' + rumoAoAlvo(0), p2 + ' ' + rumoAoAlvo(2, alvoX + 500, alvoY)}));

    // Deleting: nothing selected, then down to one row.
    seleccionaDeteccao(w->LVDeteccoes, 0);
    mensagens->entries.clear();
    QTest::mouseClick(w->Command25, Qt::LeftButton);
    EXPECT_EQ(mensagens->texts(), QStringList{QStringLiteral("Tem de seleccionar um registo!...")});
    EXPECT_EQ(linhas().size(), 2);
    entra(p2, rumoAoAlvo(2));
    entra(p1, rumoAoAlvo(1));
    ASSERT_EQ(linhas().size(), 3);
    seleccionaDeteccao(w->LVDeteccoes, 2);
    QTest::mouseClick(w->Command25, Qt::LeftButton);
    ASSERT_EQ(linhas().size(), 2);
    EXPECT_EQ(w->txtX->text(), numText(esperado().first)); // the two left cross anew
    seleccionaDeteccao(w->LVDeteccoes, 1);
    shell->opened.clear();
    QTest::mouseClick(w->Command25, Qt::LeftButton);
    EXPECT_EQ(linhas().size(), 1);
    EXPECT_EQ(w->txtX->text(), QStringLiteral("0"));
    EXPECT_TRUE(w->txtDistrito->text().isEmpty());
    EXPECT_EQ(shell->opened, QStringList{mapa()}); // one sight line

    // "Limpar Lista": no row, no place.
    QTest::mouseClick(w->Command19, Qt::LeftButton);
    EXPECT_EQ(numeroDeteccoes(w->LVDeteccoes), 0);
    EXPECT_EQ(w->txtX->text(), QStringLiteral("0"));
    EXPECT_EQ(w->Command18->text(), QStringLiteral("Adicionar"));
}

TEST_F(FramePostos, SightLinesThatDoNotMeetTakeTheNewDetectionOut)
{
    const auto [antes, painelAntes] = doisLocalizados();
    // The third post's line runs beside the first's and never meets it.
    entra(postos[2].codigo, rumoAoAlvo(0));
    EXPECT_TRUE(mensagens->texts().contains(CodigoPV::MSG_NAO_INTERSECTAM));
    EXPECT_EQ(linhas(), antes);
    EXPECT_EQ(textosPainel(), painelAntes);
}

// Mended: a replaced detection whose new line meets no other keeps its
// former values, not vanishes.
TEST_F(FramePostos, AnEditThatDoesNotCrossPutsTheFormerValuesBack)
{
    const auto [antes, painelAntes] = doisLocalizados();
    clicaLinha(2);
    w->TxtRumo->setText(rumoAoAlvo(0)); // beside the first line
    QTest::mouseClick(w->Command18, Qt::LeftButton);
    EXPECT_TRUE(mensagens->texts().contains(CodigoPV::MSG_NAO_INTERSECTAM));
    EXPECT_EQ(linhas(), antes);
    EXPECT_EQ(textosPainel(), painelAntes);
}

// Mended: a failure inside an add keeps the list and the panel as they were.
TEST_F(FramePostosBaseAlterada, AFailureWhileAddingKeepsTheListAndThePanel)
{
    const auto [antes, painelAntes] = doisLocalizados();
    executaSql(QStringLiteral("UPDATE postos_vigia SET xx = NULL WHERE indicativo = ?"), {postos[2].codigo});
    entra(postos[2].codigo, QStringLiteral("123"));
    ASSERT_EQ(mensagens->texts().size(), 1);
    EXPECT_TRUE(mensagens->texts()[0].startsWith(QStringLiteral("94 "))) << mensagens->texts()[0].toStdString();
    EXPECT_EQ(linhas(), antes);
    EXPECT_EQ(textosPainel(), painelAntes);
    EXPECT_EQ(w->TxtRumo->text(), QStringLiteral("123")); // the input stays to try again
}

// Mended: a refused click does not leave the row it found to be replaced by
// the next detection of another post.
TEST_F(FramePostos, ARefusedClickRemembersNoRow)
{
    entra(postos[0].codigo, rumoAoAlvo(0));
    entra(postos[0].codigo, QString()); // refused: no bearing, after finding row 1
    EXPECT_EQ(w->Command18->text(), QStringLiteral("Adicionar"));
    entra(postos[3].codigo, rumoAoAlvo(3));
    EXPECT_EQ(linhas(), (QStringList{postos[0].codigo + ' ' + rumoAoAlvo(0), postos[3].codigo + ' ' + rumoAoAlvo(3)}));
}

TEST_F(FramePostos, ThePostsBearingRangeAgainstTheOneDetection)
{
    entra(postos[0].codigo, rumoAoAlvo(0));
    w->LMMin->setText(QStringLiteral("antigo"));
    w->LMMax->setText(QStringLiteral("antigo"));
    // Mended: the detecting post's own lines never cross: an empty range,
    // not "0º 0km" nor an older label.
    escolhe(postos[0].codigo);
    EXPECT_TRUE(w->LMMin->isVisible());
    EXPECT_TRUE(w->Line1->isVisible());
    EXPECT_TRUE(w->LMMin->text().isEmpty());
    EXPECT_TRUE(w->LMMax->text().isEmpty());

    w->TxtRumo->setText(QStringLiteral("99"));
    w->txtDist->setText(QStringLiteral("7."));
    escolhe(postos[1].codigo);
    sightings::TabelaRumos t{};
    sightings::preencheTabelaRumos(t, roundHalfEven32(postos[1].xx), roundHalfEven32(postos[1].yy),
                                   roundHalfEven32(postos[0].xx), roundHalfEven32(postos[0].yy), rumoAoAlvo(0));
    const sightings::IntervaloRumos r = sightings::calculaIntervaloRumos(t);
    ASSERT_TRUE(r.extremoBaixo() && r.extremoAlto(t));
    EXPECT_EQ(w->LMMin->text(), sightings::textoExtremo(t, *r.extremoBaixo()));
    EXPECT_EQ(w->LMMax->text(), sightings::textoExtremo(t, *r.extremoAlto(t)));
    EXPECT_TRUE(w->TxtRumo->text().isEmpty());
    EXPECT_EQ(w->txtDist->text(), QStringLiteral("7."));
    EXPECT_EQ(le(QStringLiteral("lixo.txt")), sightings::textoDespejo(t));
    EXPECT_EQ(le(QStringLiteral("lixo2.txt")), sightings::textoDespejo(t));

    // A code that names no post shows nothing.
    escolhe(QStringLiteral("XX99"));
    EXPECT_FALSE(w->LMMin->isVisible());

    // With a place located the bearing and km to it, and no range.
    w->txtX->setText(numText(alvoX));
    w->txtY->setText(numText(alvoY));
    escolhe(postos[2].codigo);
    EXPECT_FALSE(w->LMMin->isVisible());
    EXPECT_EQ(w->TxtRumo->text(), rumoAoAlvo(2));
    const double d = std::hypot(roundHalfEven32(postos[2].xx) - alvoX, roundHalfEven32(postos[2].yy) - alvoY) / 1000;
    EXPECT_EQ(w->txtDist->text(), sightings::textoKm(d));
}

TEST_F(FramePostos, BestPostsRankEveryPostAndTheButtonTogglesTheWidth)
{
    entra(postos[0].codigo, rumoAoAlvo(0));
    {
        const QSignalBlocker bloqueio(w->CmbPvigia);
        w->CmbPvigia->setEditText(postos[1].codigo);
    }
    EXPECT_EQ(largura(), 3800);
    QTest::mouseClick(w->CmdBestPV, Qt::LeftButton);
    EXPECT_EQ(largura(), 9700);
    ASSERT_EQ(lista()->columnCount(), 369);
    ASSERT_EQ(lista()->rowCount(), static_cast<int>(postos.size()));
    std::vector<CodigoPV::PostoVigia> todos;
    for (const Posto& p : postos) todos.push_back({p.codigo, p.xx, p.yy, {}, {}});
    const sightings::MelhoresPV r =
        sightings::melhoresPV({postos[0].xx, postos[0].yy, rumoAoAlvo(0)}, todos, postos[1].codigo);
    for (int i = 0; i < lista()->rowCount(); ++i) {
        for (int c = 0; c < 369; ++c) ASSERT_EQ(lista()->texto(i, c), r.linhas[i].celula(c)) << i << "," << c;
        EXPECT_EQ(lista()->azul(i), r.linhas[i].azul);
    }
    EXPECT_EQ(le(QStringLiteral("lixo3.txt")), sightings::textoDespejo(*r.despejo));
    EXPECT_TRUE(w->TxtRumo->text().isEmpty());
    EXPECT_EQ(w->xPostoVigia, roundHalfEven32(postos[0].xx));

    // A header click sorts on that column's text, the next one the other way.
    const int dist = 6;
    w->LVBestPV->header()->sectionClicked(dist);
    QStringList coluna;
    for (int i = 0; i < lista()->rowCount(); ++i) coluna << lista()->texto(i, dist);
    QStringList ordenada = coluna;
    std::sort(ordenada.begin(), ordenada.end(), std::greater<>());
    EXPECT_EQ(coluna, ordenada);

    // "Exportar para texto": the codes first, then one line per column.
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    const QList<QByteArray> exportado = le(QStringLiteral("lixo.txt")).split('\n');
    EXPECT_EQ(exportado.size(), 371);
    EXPECT_EQ(exportado[0], exportado[1]);

    // A row click: its post into the combo, and its range shown.
    const QRect linha = w->LVBestPV->visualRect(lista()->index(1, 0));
    QTest::mouseClick(w->LVBestPV->viewport(), Qt::LeftButton, {}, linha.center());
    EXPECT_EQ(w->CmbPvigia->currentText(), lista()->texto(1, 0));
    EXPECT_TRUE(w->LMMin->isVisible());

    // The next click narrows the window and changes nothing else; the third ranks again.
    QTest::mouseClick(w->CmdBestPV, Qt::LeftButton);
    EXPECT_EQ(largura(), 3875);
    EXPECT_EQ(lista()->rowCount(), static_cast<int>(postos.size()));
    lista()->preenche({}, {});
    QTest::mouseClick(w->CmdBestPV, Qt::LeftButton);
    EXPECT_EQ(largura(), 9700);
    EXPECT_EQ(lista()->rowCount(), static_cast<int>(postos.size()));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join('\n').toStdString();
}

// Mended: the bearing from the detecting post goes into the box beside
// that post's code, whatever the combo held.
TEST_F(FramePostos, BestPostsWithAPlaceLocatedGiveTheBearingToIt)
{
    entra(postos[0].codigo, rumoAoAlvo(0));
    w->txtX->setText(numText(alvoX));
    w->txtY->setText(numText(alvoY));
    const double d = std::hypot(roundHalfEven32(postos[0].xx) - alvoX, roundHalfEven32(postos[0].yy) - alvoY) / 1000;
    for (const auto& [botao, colunas] : {std::pair{w->CmdBestPV, 369}, {w->CmdBestZone, 15}}) {
        {
            const QSignalBlocker bloqueio(w->CmbPvigia);
            w->CmbPvigia->setEditText(postos[1].codigo);
        }
        w->TxtRumo->clear();
        widgets::setOuterWidthTwips(w, 3875);
        QTest::mouseClick(botao, Qt::LeftButton);
        EXPECT_EQ(lista()->columnCount(), colunas);
        EXPECT_EQ(lista()->rowCount(), 0);
        EXPECT_EQ(w->TxtRumo->text(), rumoAoAlvo(0)) << "from the detecting post";
        EXPECT_EQ(w->CmbPvigia->currentText(), postos[0].codigo) << "beside its code";
        EXPECT_EQ(w->txtDist->text(), sightings::textoKm(d));
    }
}

TEST_F(FramePostos, BestZoneRatesTheGridAroundThePoint25KmAlong)
{
    entra(postos[0].codigo, rumoAoAlvo(0));
    QTest::mouseClick(w->CmdBestZone, Qt::LeftButton);
    ASSERT_EQ(lista()->columnCount(), 15);
    ASSERT_EQ(lista()->rowCount(), 10201);
    const sightings::PontoInteiro ref =
        sightings::pontoReferencia25(postos[0].xx, postos[0].yy, leadingNumber(rumoAoAlvo(0)));
    EXPECT_EQ(lista()->texto(0, 0), QStringLiteral("00"));
    EXPECT_EQ(lista()->texto(0, 9), numText(ref.x - 50000.0));
    EXPECT_EQ(lista()->texto(10200, 10), numText(ref.y + 50000.0));
    EXPECT_EQ(lista()->texto(5100, 0), QStringLiteral("5050"));
    EXPECT_EQ(lista()->texto(5100, 9), numText(double(ref.x)));
    EXPECT_TRUE(w->TxtRumo->text().isEmpty());
}

// Posts without a usable position are left out of the ranking and named.
TEST_F(FramePostosBaseAlterada, PostsWithoutAPositionAreLeftOutOfTheRankingAndNamed)
{
    entra(postos[0].codigo, rumoAoAlvo(0));
    executaSql(QStringLiteral("UPDATE postos_vigia SET xx = NULL WHERE indicativo = ?"), {postos[2].codigo});
    executaSql(QStringLiteral("UPDATE postos_vigia SET yy = 'norte' WHERE indicativo = ?"), {postos[3].codigo});
    mensagens->entries.clear();
    QTest::mouseClick(w->CmdBestPV, Qt::LeftButton);
    EXPECT_EQ(mensagens->texts(),
              QStringList{QStringLiteral("Postos de vigia sem posição na base de dados, deixados de fora: %1, %2 !...")
                              .arg(postos[2].codigo, postos[3].codigo)});
    QStringList listados, esperados;
    for (int i = 0; i < lista()->rowCount(); ++i) listados << lista()->texto(i, 0);
    for (std::size_t i = 0; i < postos.size(); ++i)
        if (i != 2 && i != 3) esperados << postos[i].codigo;
    EXPECT_EQ(listados, esperados);

    // Named again only when those posts change (a click narrows the window,
    // the next ranks again).
    mensagens->entries.clear();
    const auto ordenaDeNovo = [&] {
        QTest::mouseClick(w->CmdBestPV, Qt::LeftButton);
        QTest::mouseClick(w->CmdBestPV, Qt::LeftButton);
        ASSERT_EQ(lista()->rowCount(), int(esperados.size()));
    };
    ordenaDeNovo();
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
    mensagens->entries.clear();
    executaSql(QStringLiteral("UPDATE postos_vigia SET yy = ? WHERE indicativo = ?"), {postos[3].yy, postos[3].codigo});
    esperados.insert(2, postos[3].codigo);
    ordenaDeNovo();
    EXPECT_EQ(mensagens->texts(),
              QStringList{QStringLiteral("Postos de vigia sem posição na base de dados, deixados de fora: %1 !...")
                              .arg(postos[2].codigo)});
}

// Mended: a cell or a label that its box cuts is read whole in its tooltip;
// the widths stay as designed and the columns widen by dragging.
TEST_F(FramePostos, CutTextsAreReadWholeInTheirTooltips)
{
    entra(postos[0].codigo, rumoAoAlvo(0));
    escolhe(postos[1].codigo);
    ASSERT_TRUE(w->LMMin->isVisible());
    for (QLabel* l : {w->LMMin, w->LMMax}) {
        ASSERT_TRUE(l->text().endsWith(QStringLiteral("km"))) << l->text().toStdString();
        EXPECT_EQ(widgets::geometryTwips(l).width(), 525);
        EXPECT_EQ(textoCortado(l), l->text()) << "a bearing and its km do not fit 525 twips";
    }
    QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), w->LMMin->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w->LMMin, &e);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), w->LMMin->text());
    QToolTip::hideText();

    QTest::mouseClick(w->CmdBestPV, Qt::LeftButton);
    ASSERT_GT(lista()->rowCount(), 0);
    QHeaderView* h = w->LVBestPV->header();
    EXPECT_EQ(h->sectionSize(0), widgets::twipsToPixels(600));
    EXPECT_EQ(h->sectionResizeMode(0), QHeaderView::Interactive);
    const QModelIndex pv = lista()->index(0, 0);
    EXPECT_EQ(textoCortado(w->LVBestPV, pv), lista()->texto(0, 0));
    QHelpEvent naCelula(QEvent::ToolTip, w->LVBestPV->visualRect(pv).center(),
                        w->LVBestPV->viewport()->mapToGlobal(w->LVBestPV->visualRect(pv).center()));
    QApplication::sendEvent(w->LVBestPV->viewport(), &naCelula);
    EXPECT_EQ(QToolTip::text(), lista()->texto(0, 0));
    QToolTip::hideText();
    h->resizeSection(0, widgets::twipsToPixels(1500));
    EXPECT_EQ(textoCortado(w->LVBestPV, pv), QString());
}

// Mended: a detecting post with no position ranks nothing around (0, 0).
TEST_F(FramePostosBaseAlterada, ADetectingPostWithoutPositionIsToldAndNothingIsListed)
{
    entra(postos[0].codigo, QStringLiteral("45"));
    executaSql(QStringLiteral("DELETE FROM postos_vigia WHERE indicativo = ?"), {postos[0].codigo});
    for (QPushButton* b : {w->CmdBestPV, w->CmdBestZone}) {
        mensagens->entries.clear();
        widgets::setOuterWidthTwips(w, 3875);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(mensagens->texts(), QStringList{CodigoPV::msgPostoDesconhecido(postos[0].codigo)});
        EXPECT_GT(lista()->columnCount(), 0);
        EXPECT_EQ(lista()->rowCount(), 0);
    }
    // The post picker tells it once, not at every key typed.
    mensagens->entries.clear();
    for (int i = 0; i < 3; ++i) escolhe(postos[1 + i].codigo);
    EXPECT_EQ(mensagens->texts(), QStringList{CodigoPV::msgPostoDesconhecido(postos[0].codigo)});
    EXPECT_TRUE(w->LMMin->isVisible());
    EXPECT_TRUE(w->LMMin->text().isEmpty());
}

// Mended: a second click that arrives while the window repaints after
// widening does nothing; the list is filled into the wide window.
TEST_F(FramePostos, AClickDuringAnAnalysisDoesNothing)
{
    entra(postos[0].codigo, rumoAoAlvo(0));
    QMetaObject::invokeMethod(w->CmdBestPV, &QPushButton::click, Qt::QueuedConnection);
    QTest::mouseClick(w->CmdBestPV, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(largura(), 9700);
    EXPECT_EQ(lista()->rowCount(), static_cast<int>(postos.size()));
}

} // namespace

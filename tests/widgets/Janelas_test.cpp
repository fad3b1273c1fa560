#include "widgets/Janelas.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

using vorn::widgets::Janelas;

namespace {

int carregamentos = 0;

// A window with a load handling and a box that starts empty at design.
class JanelaComCarga : public QWidget {
public:
    JanelaComCarga() { caixa = new QLineEdit(this); }
    void aoCarregar()
    {
        ++carregamentos;
        caixa->setText(QStringLiteral("carregada"));
    }
    QLineEdit* caixa;
};

class JanelaSimples : public QWidget {};

class JanelasTest : public ::testing::Test {
protected:
    void SetUp() override { carregamentos = 0; }
    void TearDown() override
    {
        Janelas::descarregaTodas();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(JanelasTest, LoadRunsTheLoadHandlingOnce)
{
    EXPECT_FALSE(Janelas::carregada<JanelaComCarga>());
    auto* a = Janelas::carrega<JanelaComCarga>();
    auto* b = Janelas::carrega<JanelaComCarga>();
    EXPECT_EQ(a, b);
    EXPECT_EQ(carregamentos, 1);
    EXPECT_TRUE(Janelas::carregada<JanelaComCarga>());
    EXPECT_FALSE(a->isVisible()) << "loading does not show";
    // A class without load handling loads too, as its own instance.
    EXPECT_NE(static_cast<QWidget*>(Janelas::carrega<JanelaSimples>()), static_cast<QWidget*>(a));
}

TEST_F(JanelasTest, ShowLoadsFirstAndHideKeepsTheContents)
{
    auto* j = Janelas::mostra<JanelaComCarga>();
    EXPECT_EQ(carregamentos, 1);
    EXPECT_TRUE(j->isVisible());
    j->caixa->setText(QStringLiteral("escrito"));
    Janelas::esconde<JanelaComCarga>();
    EXPECT_FALSE(j->isVisible());
    EXPECT_EQ(Janelas::mostra<JanelaComCarga>(), j);
    EXPECT_EQ(j->caixa->text(), QStringLiteral("escrito"));
    EXPECT_EQ(carregamentos, 1);
}

TEST_F(JanelasTest, UnloadDestroysAndTheNextLoadStartsFromTheDesign)
{
    auto* j = Janelas::mostra<JanelaComCarga>();
    j->caixa->setText(QStringLiteral("escrito"));
    QPointer<QWidget> antiga = j;
    Janelas::descarrega<JanelaComCarga>();
    EXPECT_FALSE(Janelas::carregada<JanelaComCarga>());
    EXPECT_EQ(Janelas::instancia<JanelaComCarga>(), nullptr);
    EXPECT_FALSE(antiga->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(antiga.isNull());

    auto* nova = Janelas::carrega<JanelaComCarga>();
    EXPECT_EQ(carregamentos, 2);
    EXPECT_EQ(nova->caixa->text(), QStringLiteral("carregada"));
    // Unloading what is not loaded, or hiding it, does nothing.
    Janelas::descarrega<JanelaSimples>();
    Janelas::esconde<JanelaSimples>();
    EXPECT_FALSE(Janelas::carregada<JanelaSimples>());
}

TEST_F(JanelasTest, AWindowDestroyedElsewhereIsForgotten)
{
    delete Janelas::carrega<JanelaComCarga>();
    EXPECT_FALSE(Janelas::carregada<JanelaComCarga>());
    Janelas::carrega<JanelaComCarga>();
    EXPECT_EQ(carregamentos, 2);
}

TEST_F(JanelasTest, AnOldInstanceDyingLateLeavesTheNewOneRegistered)
{
    QPointer<QWidget> antiga = Janelas::carrega<JanelaComCarga>();
    Janelas::descarrega<JanelaComCarga>();   // deletion still pending
    auto* nova = Janelas::carrega<JanelaComCarga>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(antiga.isNull());
    EXPECT_EQ(Janelas::instancia<JanelaComCarga>(), nova);
}

} // namespace

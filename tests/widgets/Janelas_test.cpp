/*
 * Checks the window registry Janelas. carrega creates a window of a given class once and runs its
 * aoCarregar if it has one, and mostra loads and shows. esconde hides a window but keeps it, and
 * descarrega drops it from the registry while deferring its deletion to the event loop. The tests
 * also cover windows deleted from outside and an old instance whose deferred deletion arrives
 * after a new one is loaded. They also check that a registry destroys its windows when it goes.
 * carregamentos counts aoCarregar calls within a test and is reset in SetUp.
 */
#include "widgets/Janelas.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

using vorn::widgets::Janelas;

namespace {

int carregamentos = 0;

// A window with a load handling and a box that starts empty at design.
class JanelaComCarga : public QWidget {
public:
    // The box is a child of the window, so it is deleted with it. Its text stays empty until
    // aoCarregar runs.
    JanelaComCarga() { caixa = new QLineEdit(this); }
    void aoCarregar()
    {
        ++carregamentos;
        caixa->setText(QStringLiteral("carregada"));
    }
    QLineEdit* caixa;
};

// This class has no aoCarregar, to check that loading works without one.
class JanelaSimples : public QWidget {};

class JanelasTest : public ::testing::Test {
protected:
    void SetUp() override { carregamentos = 0; }
    void TearDown() override
    {
        // Unloads everything and flushes deferred deletions, so no window outlives the test.
        janelas.descarregaTodas();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Janelas janelas;
};

TEST_F(JanelasTest, LoadRunsTheLoadHandlingOnce)
{
    EXPECT_FALSE(janelas.carregada<JanelaComCarga>());
    auto* a = janelas.carrega<JanelaComCarga>();
    auto* b = janelas.carrega<JanelaComCarga>();
    EXPECT_EQ(a, b);
    EXPECT_EQ(carregamentos, 1);
    EXPECT_TRUE(janelas.carregada<JanelaComCarga>());
    EXPECT_FALSE(a->isVisible()) << "loading does not show";
    // A class without load handling loads too, as its own instance.
    EXPECT_NE(static_cast<QWidget*>(janelas.carrega<JanelaSimples>()), static_cast<QWidget*>(a));
}

TEST_F(JanelasTest, ShowLoadsFirstAndHideKeepsTheContents)
{
    auto* j = janelas.mostra<JanelaComCarga>();
    EXPECT_EQ(carregamentos, 1);
    EXPECT_TRUE(j->isVisible());
    j->caixa->setText(QStringLiteral("escrito"));
    janelas.esconde<JanelaComCarga>();
    EXPECT_FALSE(j->isVisible());
    EXPECT_EQ(janelas.mostra<JanelaComCarga>(), j);
    EXPECT_EQ(j->caixa->text(), QStringLiteral("escrito"));
    EXPECT_EQ(carregamentos, 1);
}

TEST_F(JanelasTest, UnloadDestroysAndTheNextLoadStartsFromTheDesign)
{
    auto* j = janelas.mostra<JanelaComCarga>();
    j->caixa->setText(QStringLiteral("escrito"));
    QPointer<QWidget> antiga = j;
    janelas.descarrega<JanelaComCarga>();
    EXPECT_FALSE(janelas.carregada<JanelaComCarga>());
    EXPECT_EQ(janelas.instancia<JanelaComCarga>(), nullptr);
    // descarrega hides the window at once, but the object still exists until deferred deletions
    // run.
    EXPECT_FALSE(antiga->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(antiga.isNull());

    auto* nova = janelas.carrega<JanelaComCarga>();
    EXPECT_EQ(carregamentos, 2);
    // The text is the one aoCarregar sets, not "escrito", because this is a fresh instance loaded
    // anew.
    EXPECT_EQ(nova->caixa->text(), QStringLiteral("carregada"));
    // Unloading what is not loaded, or hiding it, does nothing.
    janelas.descarrega<JanelaSimples>();
    janelas.esconde<JanelaSimples>();
    EXPECT_FALSE(janelas.carregada<JanelaSimples>());
}

TEST_F(JanelasTest, AWindowDestroyedElsewhereIsForgotten)
{
    // Deleting the window directly must remove it from the registry, so the next load builds a new
    // one.
    delete janelas.carrega<JanelaComCarga>();
    EXPECT_FALSE(janelas.carregada<JanelaComCarga>());
    janelas.carrega<JanelaComCarga>();
    EXPECT_EQ(carregamentos, 2);
}

TEST_F(JanelasTest, AnOldInstanceDyingLateLeavesTheNewOneRegistered)
{
    QPointer<QWidget> antiga = janelas.carrega<JanelaComCarga>();
    janelas.descarrega<JanelaComCarga>(); // deletion still pending
    auto* nova = janelas.carrega<JanelaComCarga>();
    // The old instance is destroyed only now, and its deletion must not unregister nova.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(antiga.isNull());
    EXPECT_EQ(janelas.instancia<JanelaComCarga>(), nova);
}

TEST(Janelas, EachRegistryHoldsItsOwnWindowsAndDestroysThemWhenItGoes)
{
    auto primeiro = std::make_unique<Janelas>();
    Janelas segundo;
    QPointer<QWidget> daquele = primeiro->carrega<JanelaComCarga>();
    QPointer<QWidget> pendente = primeiro->carrega<JanelaSimples>();
    primeiro->descarrega<JanelaSimples>(); // deletion still pending
    QPointer<QWidget> deste = segundo.carrega<JanelaComCarga>();
    EXPECT_NE(daquele, deste);

    // Destroying the registry deletes its windows at once, including the one whose deferred
    // deletion is still pending. It leaves the other registry's window alone.
    primeiro.reset();
    EXPECT_TRUE(daquele.isNull());
    EXPECT_TRUE(pendente.isNull());
    EXPECT_FALSE(deste.isNull());
    EXPECT_EQ(segundo.instancia<JanelaComCarga>(), deste.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Flushing the posted deletions afterwards changes nothing for segundo.
    EXPECT_EQ(segundo.instancia<JanelaComCarga>(), deste.data());
}

} // namespace

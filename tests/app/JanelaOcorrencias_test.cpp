// The navigation window's tab "Ocorrências" on the demo program folder, its
// district's server a database of the test PostgreSQL server: the district
// chosen at the load, the list refreshed by nature, mapped and accepted as a
// waypoint, the district changed, and servers that answer slowly or never.
#include "navigation/BaseOcorrencias.h"

#include "app/Globais.h"
#include "app/ProgramaTeste.h"
#include "app/Rotas.h"
#include "maps/LeituraOgr.h"
#include "navigation/Ocorrencias.h"
#include "platform/Configuracao.h"
#include "platform/Settings.h"
#include "widgets/Janelas.h"
#include "widgets/Separadores.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>

#include <set>

using namespace vorn;
using namespace vorn::navegacao;
using vorn::testes::Oc;

namespace {

class JanelaOcorrencias : public app::testes::JanelaDemo, public testes::DadosOcorrencias {
protected:
    void SetUp() override
    {
        JanelaDemo::SetUp();
        if (HasFatalFailure()) return;
        criaBase();
    }
    void TearDown() override
    {
        programa->descarrega<rotas>();
        apagaBase();
        JanelaDemo::TearDown();
    }

    rotas* abre()
    {
        w->Command3->click();
        return programa->instancia<rotas>();
    }

    // Processes events until `feito` holds; a bound on a hang only.
    template <typename F>
    static bool espera(F feito)
    {
        return QTest::qWaitFor(feito, app::testes::ESPERA_MS);
    }

    static std::set<QString> numeros(const QTreeWidget* lista)
    {
        std::set<QString> n;
        for (int i = 0; i < lista->topLevelItemCount(); ++i) n.insert(lista->topLevelItem(i)->text(0));
        return n;
    }

    static QTreeWidgetItem* linha(const QTreeWidget* lista, const QString& numero)
    {
        for (int i = 0; i < lista->topLevelItemCount(); ++i)
            if (lista->topLevelItem(i)->text(0) == numero) return lista->topLevelItem(i);
        return nullptr;
    }

    QString config(const QString& nome)
    {
        return platform::leConfiguracao(globais().bdConfiguracao, nome).value_or(QStringLiteral("(sem linha)"));
    }

    // Refreshes and waits for the list.
    static void refresca(rotas* r)
    {
        r->Command11->click();
        ASSERT_TRUE(espera([r] { return !r->refrescoOcorrencias->emCurso(); }));
    }
};

Oc oc(qint64 n, int natureza, const QString& local, const QString& lat = QStringLiteral("N39º40'5.7274''"))
{
    Oc o;
    o.numero = n;
    o.natureza = natureza;
    o.local = local;
    o.latitude = lat;
    return o;
}

TEST_F(JanelaOcorrencias, ListedByNatureMappedAndAcceptedAsAWaypoint)
{
    platform::setInstallSetting(QStringLiteral("ligacoesCDOS/07"), ligacao);
    ocorrencia(oc(1, 1200, QStringLiteral("Mata Nacional & <Pinhal>")));
    ocorrencia(oc(2, 1101, QStringLiteral("Herdade da Mitra"), QStringLiteral("N38º31'0''")));
    ocorrencia(oc(3, 1300, QStringLiteral("Sem posição"), QStringLiteral("N38º31'")));
    ocorrencia(oc(4, 3101, QStringLiteral("Acidente")));

    rotas* r = abre();
    ASSERT_NE(r, nullptr);
    // The load chose the configured district; nothing is read yet.
    EXPECT_EQ(r->cmbCDOS->count(), 18);
    EXPECT_EQ(r->cmbCDOS->currentText(), "07");
    EXPECT_EQ(globais().ligacaoOcorrencias, ligacao);
    EXPECT_TRUE(r->CKIncendios->isChecked());
    EXPECT_FALSE(r->CKOutros->isChecked());
    EXPECT_EQ(r->LvFogos->topLevelItemCount(), 0);
    EXPECT_EQ(r->FrameFogos->title(), "Ocorrências Activas:");

    ASSERT_NO_FATAL_FAILURE(refresca(r));
    EXPECT_EQ(numeros(r->LvFogos), (std::set<QString>{"1", "2", "3"}));
    EXPECT_EQ(r->LvFogos->headerItem()->text(5), "y");
    EXPECT_FALSE(mensagens->hourglassOn());
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.endsWith(QStringLiteral(": 3.")))
        << mensagens->entries[0].text.toStdString();

    // A nature box refreshes at once with its new state.
    r->CKOutros->click();
    ASSERT_TRUE(espera([r] { return !r->refrescoOcorrencias->emCurso(); }));
    EXPECT_EQ(numeros(r->LvFogos), (std::set<QString>{"1", "2", "3", "4"}));
    r->CKIncendios->click();
    ASSERT_TRUE(espera([r] { return !r->refrescoOcorrencias->emCurso(); }));
    EXPECT_EQ(numeros(r->LvFogos), (std::set<QString>{"4"}));
    r->CKIncendios->click();
    r->CKOutros->click();
    ASSERT_TRUE(espera([r] { return !r->refrescoOcorrencias->emCurso() && r->LvFogos->topLevelItemCount() == 3; }));

    // "Mostrar": the rows with a position, names escaped.
    shell->opened.clear();
    r->Command20->click();
    ASSERT_EQ(shell->opened.size(), 1);
    const LeituraOgr lido = leComOgr(shell->opened[0]);
    if (lido.disponivel) {
        ASSERT_TRUE(lido.valido) << lido.saida.toStdString();
        EXPECT_EQ(lido.marcadores.size(), 2u);
    }

    // "Aceitar": the chosen occurrence appended to the route.
    const int antes = r->LVRotas->topLevelItemCount();
    r->LvFogos->setCurrentItem(linha(r->LvFogos, QStringLiteral("1")));
    r->CmdOkFogos->click();
    ASSERT_EQ(r->LVRotas->topLevelItemCount(), antes + 1);
    const QTreeWidgetItem* ponto = r->LVRotas->topLevelItem(antes);
    EXPECT_EQ(ponto->text(1), "Mata Nacional & <Pinhal>");
    EXPECT_EQ(ponto->text(2), "Ocor.");
    EXPECT_EQ(ponto->text(3), "39º40'5''");

    // One without a position is refused, and nothing is appended.
    mensagens->entries.clear();
    r->LvFogos->setCurrentItem(linha(r->LvFogos, QStringLiteral("3")));
    r->CmdOkFogos->click();
    EXPECT_EQ(r->LVRotas->topLevelItemCount(), antes + 1);
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.startsWith(QStringLiteral("A ocorrência escolhida não tem coordenadas")))
        << mensagens->entries[0].text.toStdString();

    // Nothing chosen.
    mensagens->entries.clear();
    r->LvFogos->clearSelection();
    r->CmdOkFogos->click();
    EXPECT_EQ(mensagens->texts(), QStringList{"Tem de selecionar uma ocorrência!..."});
}

TEST_F(JanelaOcorrencias, AnotherDistrictEmptiesTheListAndOnlyWholeCodesAreStored)
{
    platform::setInstallSetting(QStringLiteral("ligacoesCDOS/07"), ligacao);
    ocorrencia(oc(1, 1200, QStringLiteral("Cardigos")));
    rotas* r = abre();
    ASSERT_NO_FATAL_FAILURE(refresca(r));
    ASSERT_EQ(r->LvFogos->topLevelItemCount(), 1);

    // "1" on the way to "13": no district, no rows, nothing stored.
    r->cmbCDOS->lineEdit()->selectAll();
    QTest::keyClicks(r->cmbCDOS->lineEdit(), "1");
    EXPECT_EQ(r->LvFogos->topLevelItemCount(), 0);
    EXPECT_EQ(globais().ligacaoOcorrencias, "");
    EXPECT_EQ(config("CodigoCPD"), "07");
    mensagens->entries.clear();
    r->Command11->click();
    EXPECT_EQ(mensagens->texts(), QStringList{"Tem de escolher um CDOS de 01 a 18!..."});

    QTest::keyClicks(r->cmbCDOS->lineEdit(), "3");
    EXPECT_EQ(config("CodigoCPD"), "13");
    EXPECT_EQ(config("NomeCPD"), "Porto");
    mensagens->entries.clear();
    r->Command11->click();
    EXPECT_EQ(mensagens->texts(),
              QStringList{"Não está definida a ligação ao servidor de ocorrências do CDOS 13 - Porto "
                          "(ligacoesCDOS/13 em vorn.ini)!..."});

    // Back to 07 from the list: its rows again only after a refresh.
    r->cmbCDOS->setCurrentIndex(6);
    EXPECT_EQ(config("CodigoCPD"), "07");
    EXPECT_EQ(r->LvFogos->topLevelItemCount(), 0);
    ASSERT_NO_FATAL_FAILURE(refresca(r));
    EXPECT_EQ(r->LvFogos->topLevelItemCount(), 1);
}

TEST_F(JanelaOcorrencias, ASlowServerLeavesTheWindowAnswering)
{
    platform::setInstallSetting(QStringLiteral("ligacoesCDOS/07"), ligacao);
    ocorrencia(oc(1, 1200, QStringLiteral("Cardigos")));
    rotas* r = abre();
    // Another session holds the table: the query waits for it.
    ASSERT_TRUE(dados.transaction());
    executa(dados, QStringLiteral("LOCK TABLE dbo.OCORRENCIA IN ACCESS EXCLUSIVE MODE"));
    int tiques = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++tiques; });
    relogio.start(20);
    r->Command11->click();
    EXPECT_TRUE(mensagens->hourglassOn());
    // The interface thread goes on while the query waits.
    EXPECT_TRUE(espera([&] { return tiques >= 5; }));
    EXPECT_TRUE(r->refrescoOcorrencias->emCurso());
    // A second "Refrescar" while it runs does nothing; the window still answers.
    r->Command11->click();
    r->SSTab1->setCurrentIndex(rotas::Coord);
    EXPECT_EQ(r->SSTab1->currentIndex(), rotas::Coord);
    dados.rollback();
    ASSERT_TRUE(espera([r] { return !r->refrescoOcorrencias->emCurso(); }));
    QTest::qWait(200);
    EXPECT_FALSE(r->refrescoOcorrencias->emCurso()) << "only one refresh ran";
    EXPECT_EQ(r->LvFogos->topLevelItemCount(), 1);
    EXPECT_FALSE(mensagens->hourglassOn());
}

TEST_F(JanelaOcorrencias, TheLastRefreshAskedForRunsOnceForTheDistrictOnScreen)
{
    platform::setInstallSetting(QStringLiteral("ligacoesCDOS/07"), ligacao);
    platform::setInstallSetting(QStringLiteral("ligacoesCDOS/05"), ligacao + QLatin1Char(';'));
    ocorrencia(oc(1, 1200, QStringLiteral("Cardigos")));
    ocorrencia(oc(2, 3101, QStringLiteral("Acidente")));
    rotas* r = abre();
    QSignalSpy listas(r->refrescoOcorrencias, &ListaOcorrenciasActivas::terminou);
    // 07's read waits: another session holds the table.
    ASSERT_TRUE(dados.transaction());
    executa(dados, QStringLiteral("LOCK TABLE dbo.OCORRENCIA IN ACCESS EXCLUSIVE MODE"));
    r->Command11->click();
    ASSERT_TRUE(r->refrescoOcorrencias->emCurso());
    // Meanwhile 05 is chosen, "Refrescar" clicked and "Tipos Outros" ticked.
    r->cmbCDOS->setCurrentIndex(4);
    r->Command11->click();
    r->CKOutros->click();
    dados.rollback();

    // 07's rows never show; 05 is read once, with both boxes.
    ASSERT_TRUE(espera([&] { return listas.count() > 0 && !r->refrescoOcorrencias->emCurso(); }));
    EXPECT_EQ(listas.count(), 1);
    EXPECT_EQ(numeros(r->LvFogos), (std::set<QString>{"1", "2"}));
    EXPECT_EQ(r->LvFogos->columnCount(), 6);
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(mensagens->hourglassOn());
    // Nothing that nobody asked for runs afterwards.
    QTest::qWait(300);
    EXPECT_EQ(listas.count(), 1);
    EXPECT_FALSE(r->refrescoOcorrencias->emCurso());
}

TEST_F(JanelaOcorrencias, AnUnreachableServerIsToldAndItsRowsLeave)
{
    platform::setInstallSetting(QStringLiteral("ligacoesCDOS/07"), ligacao);
    // District 08 answers nowhere: a loopback port nothing listens on.
    platform::setInstallSetting(QStringLiteral("ligacoesCDOS/08"),
                                QStringLiteral("Provider=SQLOLEDB.1;Password=s3gredo;User ID=u;Initial Catalog=PCGO;"
                                               "Data Source=127.0.0.1,1"));
    ocorrencia(oc(1, 1200, QStringLiteral("Cardigos")));
    rotas* r = abre();
    ASSERT_NO_FATAL_FAILURE(refresca(r));
    ASSERT_EQ(r->LvFogos->topLevelItemCount(), 1);
    // The district's server stops answering: the next refresh says so and empties the list.
    platform::setInstallSetting(QStringLiteral("ligacoesCDOS/07"),
                                platform::installSetting(QStringLiteral("ligacoesCDOS/08")));
    r->cmbCDOS->setCurrentIndex(7);
    r->cmbCDOS->setCurrentIndex(6);
    mensagens->entries.clear();
    ASSERT_NO_FATAL_FAILURE(refresca(r));
    EXPECT_EQ(r->LvFogos->topLevelItemCount(), 0);
    EXPECT_EQ(r->LvFogos->columnCount(), 6);
    ASSERT_EQ(mensagens->entries.size(), 1u);
    const QString m = mensagens->entries[0].text;
    EXPECT_TRUE(
        m.startsWith(QStringLiteral("Não foi possível ligar ao servidor de ocorrências do CDOS 07 - Évora!...")))
        << m.toStdString();
    EXPECT_FALSE(m.contains(QStringLiteral("s3gredo")));
    EXPECT_FALSE(m.contains(QStringLiteral("Data Source")));
}

} // namespace

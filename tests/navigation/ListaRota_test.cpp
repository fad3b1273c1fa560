#include "BaseRota.h"

#include "navigation/Rota.h"

#include <QSqlQuery>

using namespace vorn;
using namespace vorn::navegacao;
using vorn::testes::BaseRota;
using vorn::testes::cabecalhos;
using vorn::testes::celulas;
using vorn::testes::tags;

namespace {

int contaPontos(const QSqlDatabase& bd)
{
    QSqlQuery q = platform::query(bd, "SELECT count(*) FROM rotas");
    return q.next() ? q.value(0).toInt() : -1;
}

TEST_F(BaseRota, AppendNumbersAfterTheLargest)
{
    Rota rota(local);
    EXPECT_EQ(rota.acrescenta({"Primeiro", "Coordenadas", "N1", "W1", 1, 2}), 1);
    for (int i = 2; i <= 3; ++i) rota.acrescenta({QString::number(i), "Pista", "", "", 0, 0});
    EXPECT_EQ(rota.acrescenta({"Quarto", "Toponímia", "", "", 0, 0}), 4);
    const std::vector<PontoRota> p = rota.pontos();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].nome, "Primeiro");
    EXPECT_EQ(p[0].lat, "N1");
    EXPECT_EQ(*p[0].y, 2);
    EXPECT_EQ(p[3].ordem, 4);
    EXPECT_EQ(rota.ponto(2)->nome, "2");
    EXPECT_FALSE(rota.ponto(9));
}

TEST_F(BaseRota, AFullRouteRefusesTheNextWaypoint)
{
    ponto(ORDEM_MAXIMA, "Último possível", 1000, 1000);
    Rota rota(local);
    try {
        rota.acrescenta({"Um a mais", "Pista", "", "", 0, 0});
        ADD_FAILURE() << "appended";
    } catch (const platform::DbError& e) {
        EXPECT_EQ(e.numero, 6);
    }
    EXPECT_EQ(contaPontos(local), 1);

    // The refresh that asked for it tells why and still shows the route.
    const recursos::Lista l = actualizaRota(bases(), true, QString(), 5, 5, "Um a mais", "Pista", "", "");
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_EQ(mensagens->entries[0].text,
              "6 - Capacidade excedida: a rota já tem o ponto número 32767, o maior possível; o ponto \"Um a mais\" "
              "não foi acrescentado.");
    EXPECT_EQ(tags(l), QStringList{"32767"});
    EXPECT_EQ(contaPontos(local), 1);
    EXPECT_EQ(shell->opened, QStringList{mapa()});
}

TEST_F(BaseRota, LegsWithDistanceBearingAndTime)
{
    aeronave("HEBL01", "AS350", 180);
    actualizaRota(bases(), true, QString(), 250000, 180000, "Évora", "Toponímia", "N38º34'", "W7º54'");
    actualizaRota(bases(), true, QString(), 253000, 180000, "Ponto & <Rio>", "Coordenadas", "N38º34'", "W7º52'");
    const recursos::Lista l =
        actualizaRota(bases(), true, "HEBL01", 253000, 480000, "Longe", "Pista", "N41º", "W7º52'");
    EXPECT_EQ(l.efeito, recursos::Efeito::Nova);
    EXPECT_EQ(l.tamanhoLetra, 7);
    EXPECT_EQ(cabecalhos(l), (QStringList{"Id", "Nome", "Tipo", "Lat", "Lon", "Dist", "Rumo", "Tempo"}));
    const double partes[] = {0.03, 0.30, 0.20, 0.10, 0.10, 0.07, 0.09, 0.09};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(l.colunas[i].largura.emTwips(10000), int(partes[i] * 10000)) << i;
    EXPECT_EQ(celulas(l), (std::vector<QStringList>{
                              {"1", "Évora", "Toponímia", "N38º34'", "W7º54'", "3.", "90.", "00:1"},
                              {"2", "Ponto & <Rio>", "Coordenadas", "N38º34'", "W7º52'", "300.", "0.", "1:40"},
                              {"3", "Longe", "Pista", "N41º", "W7º52'", "", "", ""},
                          }));
    EXPECT_EQ(tags(l), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(l.linhas[1].dica, "2 - Ponto & <Rio> - Coordenadas - N38º34' - W7º52'");
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
    // Every refresh wrote and opened the map.
    EXPECT_EQ(shell->opened, (QStringList{mapa(), mapa(), mapa()}));

    // Without a call-sign, or one whose model has no speed row, no times.
    for (const QString& indicativo : {QString(), QStringLiteral("NINGUEM")}) {
        const recursos::Lista sem = refresca(indicativo);
        EXPECT_EQ(sem.linhas[0].subitens.mid(4), (QStringList{"3.", "90.", ""}));
    }
    aeronave("SEMFICHA", "Outro", 1);
    platform::exec(topo, "DELETE FROM aercaracteristicas WHERE modelo = 'Outro'");
    EXPECT_EQ(refresca("SEMFICHA").linhas[0].subitens.last(), "");
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

TEST_F(BaseRota, ASpeedThatIsNotPositiveGivesNoTimeAndIsTold)
{
    ponto(1, "A", 0, 0);
    ponto(2, "B", 3000, 0);
    const std::pair<QString, QVariant> velocidades[] = {
        {"NULA", QVariant()}, {"ZERO", 0}, {"NEGATIVA", -180}, {"TEXTO", "depressa"}};
    for (const auto& [indicativo, v] : velocidades) {
        aeronave(indicativo, "Modelo " + indicativo, v);
        mensagens->entries.clear();
        const recursos::Lista l = refresca(indicativo);
        EXPECT_EQ(l.linhas[0].subitens.mid(4), (QStringList{"3.", "90.", ""})) << indicativo.toStdString();
        EXPECT_EQ(mensagens->texts(),
                  QStringList{QStringLiteral("O modelo \"Modelo %1\" da aeronave \"%1\" não tem uma velocidade de "
                                             "trabalho válida (um número maior que zero): as pernas ficam sem tempo.")
                                  .arg(indicativo)});
    }
}

TEST_F(BaseRota, AnEmptyRouteStillWritesItsMap)
{
    const recursos::Lista l = refresca();
    EXPECT_EQ(l.colunas.size(), 8u);
    EXPECT_TRUE(l.linhas.empty());
    EXPECT_EQ(shell->opened, QStringList{mapa()});
    EXPECT_TRUE(conteudoMapa().endsWith("<Document>\r\n</Document>\r\n</kml>\r\n"));
}

TEST_F(BaseRota, ARouteThatCannotBeReadIsToldAndDrawsNoMap)
{
    platform::exec(local, "DROP TABLE rotas");
    const recursos::Lista l = actualizaRota(bases(), true, QString(), 1, 1, "X", "Pista", "", "");
    EXPECT_EQ(l.efeito, recursos::Efeito::Nova);
    EXPECT_EQ(l.colunas.size(), 8u);
    EXPECT_TRUE(l.linhas.empty());
    EXPECT_EQ(mensagens->texts(), QStringList{"3078 - O motor de base de dados não encontra a tabela 'rotas'."});
    EXPECT_TRUE(shell->opened.isEmpty());

    // The same from a local database that does not open.
    mensagens->entries.clear();
    actualizaRota({abreFalta(), abreTopo()}, false, QString(), 0, 0, "", "", "", "");
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.startsWith("3024 - "));
    EXPECT_TRUE(shell->opened.isEmpty());
}

TEST_F(BaseRota, AWaypointWithoutPositionHasNoLegs)
{
    ponto(1, "A", 0, 0);
    ponto(2, "Sem x", QVariant(), 100);
    ponto(3, "C", 0, 100);
    const recursos::Lista l = refresca();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(l.linhas[std::size_t(i)].subitens.mid(4), (QStringList{"", "", ""})) << i;
    EXPECT_EQ(mensagens->texts(), QStringList{"94 - Utilização inválida de Null: pontos da rota sem coordenadas x, y, "
                                              "sem pernas nem lugar no mapa: Sem x."});
    EXPECT_EQ(shell->opened, QStringList{mapa()});
}

} // namespace

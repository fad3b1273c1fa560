/*
 * Tests appending to the route, the columns and legs of the route list, and the notices the list
 * gives for damaged rows in table rotas. Each test fills BaseRota's local database directly
 * (ponto, insere, raw SQL) or through Rota::acrescenta and actualizaRota. It then checks the
 * returned platform::Lista, the texts collected in mensagens and the maps opened through shell.
 * Order matters in several tests: a damaged row stays out of the list until the next change
 * numbers it after the others, and a notice is expected again only after its set of rows changes.
 */
#include "BaseRota.h"

#include "navigation/MapaRota.h"
#include "navigation/Rota.h"

#include <QSqlQuery>

#include <limits>

using namespace vorn;
using namespace vorn::navegacao;
using vorn::testes::BaseRota;
using vorn::testes::cabecalhos;
using vorn::testes::celulas;
using vorn::testes::tags;

namespace {

// Counts the stored rows without going through Rota, so rows the route leaves out are counted too;
// gives -1 when the query returns no row.
int contaPontos(const QSqlDatabase& bd)
{
    QSqlQuery q = platform::query(bd, "SELECT count(*) FROM rotas");
    return q.next() ? q.value(0).toInt() : -1;
}

// acrescenta returns the number given to the new waypoint: 1 on an empty table, then one above the
// largest, so the fourth append returns 4.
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
    EXPECT_EQ(rota.ponto(p[1].id())->nome, "2");
    // rota.ponto finds a waypoint only when both its row and its number match: number 9 on the
    // right row, or row 99, finds nothing.
    IdPonto outro = p[1].id();
    outro.ordem = 9;
    EXPECT_FALSE(rota.ponto(outro)) << "its row, with another number";
    outro = p[1].id();
    outro.linha = 99;
    EXPECT_FALSE(rota.ponto(outro)) << "another row";
}

TEST_F(BaseRota, AFullRouteRefusesTheNextWaypoint)
{
    // The recursive query stores numbers 1 to 32767 in one statement, filling the route to
    // ORDEM_MAXIMA, as the next line checks.
    platform::exec(local, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32767) "
                          "INSERT INTO rotas (ordem, Nome, Tipo, Lat, Lon, x, y) "
                          "SELECT i, 'P' || i, 'Pista', '', '', 200000, 300000 FROM n");
    ASSERT_EQ(contaPontos(local), ORDEM_MAXIMA);
    Rota rota(local);
    // The append past the limit must throw DbError with this exact text (code 6), and the count
    // checked afterwards must not move.
    try {
        rota.acrescenta({"Um a mais", "Pista", "", "", 0, 0});
        ADD_FAILURE() << "appended";
    } catch (const platform::DbError& e) {
        EXPECT_EQ(e.texto(),
                  "6 - Capacidade excedida: a rota já tem 32767 pontos e não pode ter mais de 32767; o ponto "
                  "\"Um a mais\" não foi acrescentado.");
    }
    EXPECT_EQ(contaPontos(local), ORDEM_MAXIMA);
}

TEST_F(BaseRota, ARefusedAppendIsToldAndTheRouteStillShown)
{
    ponto(1, "Primeiro", 200000, 300000);
    // The trigger aborts every insert, so the append fails; actualizaRota is still expected to
    // tell the error once, return the one stored row and open the map.
    platform::exec(local,
                   "CREATE TEMP TRIGGER cheio BEFORE INSERT ON rotas BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    const platform::Lista l = actualizaRota(bases(), true, QString(), 5, 5, "Um a mais", "Pista", "", "");
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.contains("disco cheio")) << mensagens->entries[0].text.toStdString();
    EXPECT_EQ(tags(l), QStringList{"1"});
    EXPECT_EQ(contaPontos(local), 1);
    EXPECT_EQ(shell->opened, QStringList{mapa()});
}

// The largest number is not the size of the route: numbers out of line are
// made 1..n by the append.
TEST_F(BaseRota, AnAppendNumbersTheRouteOneToNFirst)
{
    // The largest number is 32767, yet the append returns 4. The rows are first renumbered by
    // number and then stored order: Cinco 1, Outro cinco 2, Último possível 3, Novo 4.
    ponto(ORDEM_MAXIMA, "Último possível", 200000, 300000);
    ponto(5, "Cinco", 200000, 300000);
    ponto(5, "Outro cinco", 200000, 300000);
    EXPECT_EQ(Rota(local).acrescenta({"Novo", "Pista", "", "", 200000, 300000}), 4);
    QSqlQuery q = platform::query(local, "SELECT ordem, Nome FROM rotas ORDER BY ordem");
    QStringList r;
    while (q.next()) r << q.value(0).toString() + " " + q.value(1).toString();
    EXPECT_EQ(r, (QStringList{"1 Cinco", "2 Outro cinco", "3 Último possível", "4 Novo"}));
}

TEST_F(BaseRota, LegsWithDistanceBearingAndTime)
{
    aeronave("HEBL01", "AS350", 180);
    // Évora to Ponto is 3000 east and Ponto to Longe is 300000 north. The expected cells show the
    // distance divided by 1000 ("3.", "300.") and the bearing from north ("90.", "0."). At speed
    // 180, 300/180 = 1.667 hours is shown as 1:40.
    actualizaRota(bases(), true, QString(), 250000, 180000, "Évora", "Toponímia", "N38º34'", "W7º54'");
    actualizaRota(bases(), true, QString(), 253000, 180000, "Ponto & <Rio>", "Coordenadas", "N38º34'", "W7º52'");
    // Only this last call names a call-sign whose model has a speed, and the list it returns times
    // every leg.
    const platform::Lista l =
        actualizaRota(bases(), true, "HEBL01", 253000, 480000, "Longe", "Pista", "N41º", "W7º52'");
    EXPECT_EQ(l.efeito, platform::Efeito::Nova);
    EXPECT_EQ(l.tamanhoLetra, 7);
    EXPECT_EQ(cabecalhos(l), (QStringList{"Id", "Nome", "Tipo", "Lat", "Lon", "Dist", "Rumo", "Tempo"}));
    // Each width is a fraction of the list width: emTwips(10000) turns Nome's 0.30 into 3000.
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
        // With no call-sign, or an unknown one, the Tempo cell is empty and no notice is expected,
        // unlike an invalid speed in the next test.
        const platform::Lista sem = refresca(indicativo);
        EXPECT_EQ(sem.linhas[0].subitens.mid(4), (QStringList{"3.", "90.", ""}));
    }
    aeronave("SEMFICHA", "Outro", 1);
    // Removing the model's row from aercaracteristicas leaves SEMFICHA's model without a speed;
    // again the time is empty and nothing is told.
    platform::exec(topo, "DELETE FROM aercaracteristicas WHERE modelo = 'Outro'");
    EXPECT_EQ(refresca("SEMFICHA").linhas[0].subitens.last(), "");
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

TEST_F(BaseRota, ASpeedThatGivesNoTimeIsToldAndTimesNothing)
{
    ponto(1, "A", 0, 0);
    ponto(2, "B", 3000, 0);
    // The two smallest give times beyond what a double or the list holds.
    const std::pair<QString, QVariant> velocidades[] = {{"NULA", QVariant()},  {"ZERO", 0},
                                                        {"NEGATIVA", -180},    {"TEXTO", "depressa"},
                                                        {"MINUSCULA", 1e-308}, {"LENTISSIMA", 1e-9}};
    for (const auto& [indicativo, v] : velocidades) {
        // Each call-sign gets its own model, so the notice names both. Clearing mensagens first
        // keeps only this refresh's text. Null, zero, negative, text and the two tiny speeds must
        // each give the same notice.
        aeronave(indicativo, "Modelo " + indicativo, v);
        mensagens->entries.clear();
        const platform::Lista l = refresca(indicativo);
        EXPECT_EQ(l.linhas[0].subitens.mid(4), (QStringList{"3.", "90.", ""})) << indicativo.toStdString();
        EXPECT_EQ(mensagens->texts(),
                  QStringList{QStringLiteral("O modelo \"Modelo %1\" da aeronave \"%1\" não tem uma velocidade de "
                                             "trabalho válida (um número maior que zero que dê um tempo de voo a cada "
                                             "perna): as pernas ficam sem tempo.")
                                  .arg(indicativo)});
    }
}

TEST_F(BaseRota, AnEmptyRouteStillWritesItsMap)
{
    const platform::Lista l = refresca();
    EXPECT_EQ(l.colunas.size(), 8u);
    EXPECT_TRUE(l.linhas.empty());
    EXPECT_EQ(shell->opened, QStringList{mapa()});
    // With no waypoints, the map file still closes with an empty Document element.
    EXPECT_TRUE(conteudoMapa().endsWith("<Document>\r\n</Document>\r\n</kml>\r\n"));
}

TEST_F(BaseRota, ARouteThatCannotBeReadIsToldAndDrawsNoMap)
{
    // With the table gone, the list keeps its 8 columns with no rows. Only the code 3078 message
    // is told, and no map is opened.
    platform::exec(local, "DROP TABLE rotas");
    const platform::Lista l = actualizaRota(bases(), true, QString(), 1, 1, "X", "Pista", "", "");
    EXPECT_EQ(l.efeito, platform::Efeito::Nova);
    EXPECT_EQ(l.colunas.size(), 8u);
    EXPECT_TRUE(l.linhas.empty());
    EXPECT_EQ(mensagens->texts(), QStringList{"3078 - O motor de base de dados não encontra a tabela 'rotas'."});
    EXPECT_TRUE(shell->opened.isEmpty());

    // The same from a local database that does not open.
    mensagens->entries.clear();
    // The message only has to start with code 3024; the rest of its text is not checked.
    actualizaRota({abreFalta(), abreTopo()}, false, QString(), 0, 0, "", "", "", "");
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.startsWith("3024 - "));
    EXPECT_TRUE(shell->opened.isEmpty());
}

// Rows that other programs wrote with a number that is no 32-bit whole
// number: the others are the route, the damaged ones are named once and the
// next change numbers them after the others.
TEST_F(BaseRota, DamagedOrderNumbersAreLeftOutNamedAndNumberedByTheNextChange)
{
    const double infinito = std::numeric_limits<double>::infinity();
    // Only A (1) and E (2) are 32-bit whole numbers. The others are text, null, too large, a
    // fraction, infinity and bytes, each named in the notice by how its number is damaged.
    const std::pair<QVariant, QString> linhas[] = {
        {1, "A"}, {"dois", "B"}, {QVariant(), "C"}, {Q_INT64_C(9999999999), "D"},
        {2, "E"}, {2.5, "F"},    {infinito, ""},    {QByteArray("\x01\x02"), "H"},
    };
    // x grows 3000 per row, so E, the fifth row, sits at 212000; its leg from A is 12000, shown as
    // "12.".
    double x = 200000;
    for (const auto& [ordem, nome] : linhas) {
        insere(local, "rotas", "ordem, Nome, Tipo, Lat, Lon, x, y", {ordem, nome, "Pista", "", "", x, 300000});
        x += 3000;
    }
    const platform::Lista l = refresca();
    EXPECT_EQ(tags(l), (QStringList{"1", "2"}));
    EXPECT_EQ(l.linhas[0].subitens.first(), "A");
    EXPECT_EQ(l.linhas[1].subitens.first(), "E");
    EXPECT_EQ(l.linhas[0].subitens[4], "12.") << "the leg from A to E";
    EXPECT_EQ(
        mensagens->texts(),
        QStringList{"Pontos da rota cujo número de ordem não é um número inteiro de 32 bits, fora da lista e do "
                    "mapa até à próxima alteração da rota, que os numera a seguir aos outros: B (ordem \"dois\"), "
                    "C (ordem vazia), D (ordem 9999999999), F (ordem 2.5), sem nome (ordem não finita), "
                    "H (ordem binária)."});
    EXPECT_EQ(shell->opened, QStringList{mapa()});

    // The next append works and makes the route whole.
    mensagens->entries.clear();
    // The append numbers the good rows first (A, E), then the damaged ones in stored order (B, C,
    // D, F, unnamed, H), then Novo as 9. typeof shows that every number is then stored as an
    // integer.
    const platform::Lista depois = actualizaRota(bases(), true, QString(), 230000, 300000, "Novo", "Pista", "", "");
    EXPECT_EQ(tags(depois), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
    QSqlQuery q = platform::query(local, "SELECT ordem, typeof(ordem), Nome FROM rotas ORDER BY ordem");
    QStringList r;
    while (q.next()) r << q.value(0).toString() + " " + q.value(1).toString() + " " + q.value(2).toString();
    EXPECT_EQ(r, (QStringList{"1 integer A", "2 integer E", "3 integer B", "4 integer C", "5 integer D", "6 integer F",
                              "7 integer ", "8 integer H", "9 integer Novo"}));
}

// x and y that are no finite number are named; a position beyond WGS84 is
// named by the map; neither gives a leg, and no cell reads Inf or NaN.
TEST_F(BaseRota, DamagedCoordinatesGiveNoLegAndAreNamed)
{
    aeronave("HEBL01", "AS350", 180);
    ponto(1, "A", 200000, 300000);
    // Text and infinite coordinates share one notice. 1e300 is finite, so it passes that check,
    // but the map reports it in a second message as having no WGS84 position.
    ponto(2, "Texto", "abc", 300000);
    ponto(3, "Infinito", 200000, std::numeric_limits<double>::infinity());
    ponto(4, "Longe", 1e300, -1e300);
    ponto(5, "B", 203000, 300000);
    ponto(6, "C", 206000, 300000);
    const platform::Lista l = refresca("HEBL01");
    ASSERT_EQ(l.linhas.size(), 6u);
    // A leg needs both its waypoint and the next to have usable coordinates, so only B to C (index
    // 4) has one: 3000 east, "3.", "90.", "00:1".
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(l.linhas[i].subitens.mid(4), (QStringList{"", "", ""})) << i;
    EXPECT_EQ(l.linhas[4].subitens.mid(4), (QStringList{"3.", "90.", "00:1"}));
    const QStringList t = mensagens->texts();
    ASSERT_EQ(t.size(), 2) << t.join("\n").toStdString();
    EXPECT_EQ(t[0], "Pontos da rota cujas coordenadas x, y não são números finitos, sem pernas nem lugar no mapa: "
                    "Texto, Infinito.");
    EXPECT_TRUE(t[1].endsWith("o ponto x = 1E+300, y = -1E+300 não tem posição em WGS84.")) << t[1].toStdString();
}

TEST_F(BaseRota, AWaypointWithoutPositionHasNoLegs)
{
    ponto(1, "A", 0, 0);
    ponto(2, "Sem x", QVariant(), 100);
    ponto(3, "C", 0, 100);
    const platform::Lista l = refresca();
    // With a null x in the middle, no waypoint has a leg: A's next is Sem x, and C is the last.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.linhas[std::size_t(i)].subitens.mid(4), (QStringList{"", "", ""})) << i;
    EXPECT_EQ(mensagens->texts(), QStringList{"94 - Utilização inválida de Null: pontos da rota sem coordenadas x, y, "
                                              "sem pernas nem lugar no mapa: Sem x."});
    EXPECT_EQ(shell->opened, QStringList{mapa()});
}

// Each notice of damaged rows is told when the rows it names change, not at
// every refresh of the list or of the map.
TEST_F(BaseRota, ANoticeOfDamagedRowsIsToldAgainOnlyWhenItsRowsChange)
{
    struct Caso {
        QVariant ordem, x;
        const char* aviso;
    };
    // The cases damage a row in three ways: a text number, a null x and an infinite x. Each must
    // follow the same telling rule.
    const Caso casos[] = {
        {"dois", 200000, "Pontos da rota cujo número de ordem não é um número inteiro de 32 bits"},
        {2, QVariant(), "94 - Utilização inválida de Null: pontos da rota sem coordenadas x, y"},
        {2, std::numeric_limits<double>::infinity(), "Pontos da rota cujas coordenadas x, y não são números finitos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.aviso);
        const auto danificado = [&](const QString& nome) {
            insere(local, "rotas", "ordem, Nome, Tipo, Lat, Lon, x, y", {c.ordem, nome, "Pista", "", "", c.x, 300000});
        };
        const auto avisos = [&] {
            QStringList r = mensagens->texts();
            mensagens->entries.clear();
            return r;
        };
        // Gives whichever of D1 and D2 appear in a single message that starts with the case's
        // notice, so an extra message or another notice gives an empty list.
        const auto nomeados = [&](const QStringList& t) {
            QStringList nomes;
            for (const char* n : {"D1", "D2"})
                if (t.size() == 1 && t[0].startsWith(QString::fromUtf8(c.aviso)) && t[0].contains(n)) nomes << n;
            return nomes;
        };
        platform::exec(local, "DELETE FROM rotas");
        ponto(1, "A", 200000, 300000);
        danificado("D1");
        refresca();
        EXPECT_EQ(nomeados(avisos()), QStringList{"D1"});
        // A second refresh and a separate write of the map, over the same damaged rows, must tell
        // nothing.
        refresca();
        EXPECT_TRUE(escreveKmlRotas(local));
        EXPECT_EQ(avisos(), QStringList()) << "the same rows";

        danificado("D2");
        refresca();
        EXPECT_EQ(nomeados(avisos()), (QStringList{"D1", "D2"}));
        refresca();
        EXPECT_EQ(avisos(), QStringList());

        // Once no damaged rows are left, a refresh tells nothing. Damaging D1 again is then
        // expected to be told once more.
        platform::exec(local, "DELETE FROM rotas WHERE Nome <> 'A'");
        refresca();
        EXPECT_EQ(avisos(), QStringList());
        danificado("D1");
        refresca();
        EXPECT_EQ(nomeados(avisos()), QStringList{"D1"}) << "damaged again after a route without damage";
    }
}

} // namespace

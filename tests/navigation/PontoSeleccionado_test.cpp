// The chosen point of each kind made into a waypoint, and the points that
// cannot be placed refused with the reason.
#include "BaseRota.h"

#include "geo/Coordenadas.h"
#include "navigation/PontoSeleccionado.h"

#include <QSqlQuery>

using namespace vorn;
using namespace vorn::navegacao;
using vorn::testes::BaseRota;

namespace {

// Fixture that adds one row for each kind of point the tests look up. It adds a toponym with
// coordinates and one without, water points with and without x, two airstrips (one with no kind)
// and a scooping point.
class Ponto : public BaseRota {
protected:
    void SetUp() override
    {
        // The base setup must run first, because the inserts below write into its topo connection.
        BaseRota::SetUp();
        // The nearest toponym of the points below (no map sheet: within 1 km).
        insere(topo, "continente", "id, nome, xx, yy, Ine, \"descrição\"",
               {4711, "Alvor", 180100, 260000, 80501, "Vila"});
        // This row exists but has a null xx, so toponym 4712 gets the "no coordinates" refusal
        // rather than the "no longer exists" one.
        insere(topo, "continente", "id, nome, xx, yy, Ine", {4712, "Sem posição", QVariant(), 260000, 80501});
        insere(topo, "pagua", "id, nome, x, y", {7, "Charca Grande", 180000, 260000});
        // Water point 8 is found but has no x, which also makes it a coordinates refusal.
        insere(topo, "pagua", "id, nome, x, y", {8, "Charca Sem X", QVariant(), 260000});
        pista("VIS", "Viseu", "pista", 1, 181000, 261000);
        pista("ALM", "Almeida", QVariant(), 0, 182000, 262000);
        // The scooping case shows that the waypoint takes this table's name "Aguieira" plus a
        // fixed suffix, not the name passed from the list.
        insere(topo, "pscoop", "ID, nome, x, y", {"S1", "Aguieira", 183000, 263000});
    }

    // Builds a request from only what a case needs; the key, name and coordinates default to empty
    // or absent.
    static PedidoPonto pedido(TipoPonto t, const QVariant& chave = QVariant(), const QString& nome = QString(),
                              std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt)
    {
        // The brace order follows the fields of PedidoPonto: kind, name, x, y, key; linha stays at
        // its default.
        return {t, nome, x, y, chave};
    }
};

TEST_F(Ponto, EachKindGivesItsWaypoint)
{
    struct Caso {
        const char* nome;
        PedidoPonto pedido;
        QString nomePonto, tipo;
        double x, y;
    };
    const Caso casos[] = {
        {"occurrence", pedido(TipoPonto::Ocorrencia, {}, "Mata Nacional", 160000, 380000), "Mata Nacional", "Ocor.",
         160000, 380000},
        {"coordinates", pedido(TipoPonto::Coordenadas, {}, {}, 180000, 260000), "Alvor \\ Vila", "Coordenadas", 180000,
         260000},
        {"toponym", pedido(TipoPonto::Toponimia, 4711, "Alvor / Alvor(Vila)"), "Alvor / Alvor(Vila)", "Toponímia",
         180100, 260000},
        {"water point, named after the nearest toponym", pedido(TipoPonto::PontoAgua, 7), "Alvor \\ Vila",
         "Ponto de Água", 180000, 260000},
        {"airstrip", pedido(TipoPonto::Pista, "VIS"), "Viseu \\ pista", "Pista", 181000, 261000},
        {"airstrip code in other letters", pedido(TipoPonto::Pista, "vis"), "Viseu \\ pista", "Pista", 181000, 261000},
        {"airstrip without a kind", pedido(TipoPonto::Pista, "ALM"), "Almeida \\ ", "Pista", 182000, 262000},
        {"scooping point", pedido(TipoPonto::PontoScooping, "S1", "Aguieira lista"), "Aguieira \\ PSooping",
         "Ponto de Scooping", 183000, 263000},
        {"handed-over place", pedido(TipoPonto::LocalSeleccionado, {}, "Vale Fundo", 150000.5, 250000), "Vale Fundo",
         "P.Seleccionado", 150000.5, 250000},
    };
    // Latitude and longitude texts must equal textosGMS of the expected x, y, so a waypoint's text
    // and its position come from the same conversion.
    for (const Caso& c : casos) {
        const PontoObtido r = obtemPontoSeleccionado(topo, c.pedido);
        // ASSERT ends the case on a refusal so that the dereferences below never read an empty
        // ponto; the refusal text is printed.
        ASSERT_TRUE(r.ponto) << c.nome << ": " << r.recusa.toStdString();
        EXPECT_EQ(r.ponto->nome, c.nomePonto) << c.nome;
        EXPECT_EQ(r.ponto->tipo, c.tipo) << c.nome;
        EXPECT_EQ(r.ponto->x, c.x) << c.nome;
        EXPECT_EQ(r.ponto->y, c.y) << c.nome;
        const auto textos = textosGMS(c.x, c.y);
        ASSERT_TRUE(textos);
        EXPECT_EQ(r.ponto->lat, textos->first) << c.nome;
        EXPECT_EQ(r.ponto->lon, textos->second) << c.nome;
    }
}

// Each refusal yields no waypoint and an exact message. A missing row and a row without x, y give
// different texts; a handed-over place at 0, 0 counts as none given; x = 1e300 has no WGS84
// position and is shown as 1E+300.
TEST_F(Ponto, PointsThatCannotBePlacedAreRefused)
{
    const std::pair<PedidoPonto, QString> casos[] = {
        {pedido(TipoPonto::Ocorrencia, {}, "Sem coordenadas"),
         "A ocorrência escolhida não tem coordenadas x, y: não foi acrescentado à rota!..."},
        {pedido(TipoPonto::Toponimia, 9999, "Apagado"),
         "O local escolhido já não existe na base de dados: não foi acrescentado à rota!..."},
        {pedido(TipoPonto::Toponimia, 4712, "Sem posição"),
         "O local escolhido não tem coordenadas x, y: não foi acrescentado à rota!..."},
        {pedido(TipoPonto::PontoAgua, 99),
         "O ponto de água escolhido já não existe na base de dados: não foi acrescentado à rota!..."},
        {pedido(TipoPonto::PontoAgua, 8),
         "O ponto de água escolhido não tem coordenadas x, y: não foi acrescentado à rota!..."},
        {pedido(TipoPonto::Pista, "XXX"),
         "A pista escolhida já não existe na base de dados: não foi acrescentado à rota!..."},
        {pedido(TipoPonto::PontoScooping, "S9", "Da lista"),
         "O ponto de scooping escolhido já não existe na base de dados: não foi acrescentado à rota!..."},
        {pedido(TipoPonto::LocalSeleccionado, {}, "", 0, 0),
         "Não foi passado nenhum local da janela principal: localize primeiro um local e volte a abrir as Rotas!..."},
        {pedido(TipoPonto::LocalSeleccionado, {}, ""),
         "Não foi passado nenhum local da janela principal: localize primeiro um local e volte a abrir as Rotas!..."},
        {pedido(TipoPonto::Ocorrencia, {}, "Longe", 1e300, 0),
         "A ocorrência escolhida (x = 1E+300, y = 0) não tem posição em WGS84: não foi acrescentado à rota!..."},
    };
    for (const auto& [p, recusa] : casos) {
        const PontoObtido r = obtemPontoSeleccionado(topo, p);
        EXPECT_FALSE(r.ponto) << recusa.toStdString();
        EXPECT_EQ(r.recusa, recusa);
    }
    // With the strips table gone, the lookup throws DbError instead of returning a refusal.
    platform::exec(topo, "DROP TABLE pistas_geral");
    EXPECT_THROW(obtemPontoSeleccionado(topo, pedido(TipoPonto::Pista, "VIS")), platform::DbError);
}

// Strips may share a code: the row chosen in the list is the strip added.
TEST_F(Ponto, AStripIsTheRowChosenWhereCodesRepeat)
{
    // A second strip with code VIS, so the code alone no longer picks one row.
    pista("VIS", "Viseu Novo", "helipista", 0, 184000, 264000);
    QSqlQuery q = platform::query(topo, "SELECT rowid FROM pistas_geral WHERE nome = 'Viseu Novo'");
    ASSERT_TRUE(q.next());
    PedidoPonto p = pedido(TipoPonto::Pista, "VIS");
    // linha carries the rowid of the chosen list row, which then wins over the first row with the
    // code.
    p.linha = q.value(0);
    PontoObtido r = obtemPontoSeleccionado(topo, p);
    ASSERT_TRUE(r.ponto) << r.recusa.toStdString();
    EXPECT_EQ(r.ponto->nome, "Viseu Novo \\ helipista");
    EXPECT_EQ(r.ponto->x, 184000);
    // No row given: the first with the code.
    EXPECT_EQ(obtemPontoSeleccionado(topo, pedido(TipoPonto::Pista, "VIS")).ponto->nome, "Viseu \\ pista");
    // A row that no longer holds the code.
    p.chave = "ALM";
    // Now the row no longer holds the key ALM, so it is refused as missing rather than falling
    // back to another row.
    r = obtemPontoSeleccionado(topo, p);
    EXPECT_FALSE(r.ponto);
    EXPECT_EQ(r.recusa, "A pista escolhida já não existe na base de dados: não foi acrescentado à rota!...");
}

TEST(TextosGMS, WholeDegreesMinutesAndSecondsCut)
{
    double x = 0, y = 0;
    ASSERT_TRUE(Coordenadas::WGS84ParaGaussMilitar(40, 12, 5.5, 8, 25, 30.5, x, y));
    const auto t = textosGMS(x, y);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->first, QStringLiteral("40º12'5''"));
    EXPECT_EQ(t->second, QStringLiteral("8º25'30''"));
}

} // namespace

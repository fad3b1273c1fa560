/*
 * Tests triangulaVisadas, which crosses the bearings of a ListaDeteccoesVector's entries from the
 * lookout posts in a PostosVigiaMemoria and writes the resulting point to x and y. Each test
 * builds its list with lista, runs the call under ScopedRecordingMessages, then checks the return
 * value, the point, the recorded message texts and the entries left in the list. The cases show
 * the rules the function keeps. On failure, x and y keep their earlier values and only the
 * selected entry is removed. A success, or a list of fewer than two entries, leaves the list
 * whole.
 */
#include "geo/Triangulacao.h"

#include "geo/CodigoPV.h"
#include "platform/Messages.h"

#include "CasosLegiveis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace vorn::CodigoPV;
using vorn::platform::ScopedRecordingMessages;

namespace {

// Entries are counted from 1 for seleccao; the default 0 selects none, so a failing call then
// removes nothing.
ListaDeteccoesVector lista(std::vector<ListaDeteccoesVector::Entrada> entradas, int seleccao = 0)
{
    ListaDeteccoesVector l;
    l.entradas = std::move(entradas);
    l.seleccao = seleccao;
    return l;
}

// PV1 and PV2 stand 10 km apart on an east-west line; PV1's position is
// given in half metres so that it only lands on (100000, 200000) when
// rounded half to even. PVA and PVB share one place.
class Triangulacao : public ::testing::Test {
protected:
    void SetUp() override
    {
        postos.adiciona("PV1", 100000.5, 199999.5);
        postos.adiciona("PV2", 110000, 200000);
        // PV3 stands under the midpoint of PV1 and PV2, so its bearing 0 passes through (105000,
        // 205000), where their 45 and 315 lines meet; PV4, 1 km further east, spreads the three
        // crossings apart.
        postos.adiciona("PV3", 105000, 190000);
        postos.adiciona("PV4", 106000, 190000);
        postos.adiciona("PVA", 100000, 200000);
        postos.adiciona("PVB", 100000, 200000);
    }

    PostosVigiaMemoria postos;
};

struct ParCase {
    const char* nome;
    QString rumo1, rumo2;
    // Empty when the pair is expected to fail, and mensagens then holds every text recorded.
    std::optional<std::pair<double, double>> ponto;
    QStringList mensagens; // when no point comes out
};

// Lets gtest show a case by its name alone.
void PrintTo(const ParCase& c, std::ostream* os) { *os << c.nome; }

// From PV1 at (100000, 200000) and PV2 10 km east, bearings 45 and 315 each climb 5000 m over 5000
// m and meet at (105000, 205000). With 135 and 180, PV1's line reaches PV2's x after falling 10000
// m, which gives (110000, 190000). A bearing of 360 acts as 0, but 400 crosses nothing.
const ParCase pares[] = {
    {"concordantes", "45", "315", {{105000, 205000}}, {}},
    {"primeiro a norte (0)", "0", "315", {{100000, 210000}}, {}},
    {"primeiro a norte (360)", "360", "315", {{100000, 210000}}, {}},
    {"segundo a norte", "45", "0", {{110000, 210000}}, {}},
    {"segundo a norte (360)", "45", "360", {{110000, 210000}}, {}},
    {"segundo a sul", "135", "180", {{110000, 190000}}, {}},
    {"paralelas", "45", "45", {}, {MSG_NAO_INTERSECTAM, MSG_NAO_INTERSECTAM}},
    {"afastam-se", "225", "135", {}, {MSG_NAO_INTERSECTAM, MSG_NAO_INTERSECTAM}},
    {"rumo acima de 360", "400", "315", {}, {MSG_NAO_INTERSECTAM, MSG_NAO_INTERSECTAM}},
    {"segundo a norte sem cruzar", "315", "0", {}, {MSG_NAO_INTERSECTAM}},
};

class ParDeDeteccoes : public Triangulacao, public ::testing::WithParamInterface<ParCase> {};

TEST_P(ParDeDeteccoes, CruzaOuRetiraASeleccionada)
{
    const auto& c = GetParam();
    ScopedRecordingMessages rec;
    // Selection 2 points at PV2's entry, so a failure leaves only PV1's.
    auto l = lista({{"PV1", c.rumo1}, {"PV2", c.rumo2}}, 2);
    double x = 0, y = 0;
    const bool ok = triangulaVisadas(l, postos, x, y);
    EXPECT_EQ(rec->texts(), c.mensagens);
    if (c.ponto) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(x, c.ponto->first);
        EXPECT_EQ(y, c.ponto->second);
        // A crossing leaves both entries in place.
        EXPECT_EQ(l.quantos(), 2);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        ASSERT_EQ(l.quantos(), 1);
        EXPECT_EQ(l.posto(1), "PV1");
    }
}

// NomeDoCaso gives each instance its name in gtest's output.
INSTANTIATE_TEST_SUITE_P(CodigoPV, ParDeDeteccoes, ::testing::ValuesIn(pares), NomeDoCaso());

TEST_F(Triangulacao, CoincidentPostsAreReportedOncePerCall)
{
    {
        ScopedRecordingMessages rec;
        // With both posts in one place, bearings 10 and 20 record the message twice, while 10 and
        // 0 below record it once. This first call also removes entry 1, PVA, and keeps PVB.
        auto l = lista({{"PVA", "10"}, {"PVB", "20"}}, 1);
        double x = 0, y = 0;
        EXPECT_FALSE(triangulaVisadas(l, postos, x, y));
        EXPECT_EQ(rec->texts(), (QStringList{MSG_PONTOS_COINCIDENTES, MSG_PONTOS_COINCIDENTES}));
        ASSERT_EQ(l.quantos(), 1);
        EXPECT_EQ(l.posto(1), "PVB");
    }
    {
        ScopedRecordingMessages rec;
        auto l = lista({{"PVA", "10"}, {"PVB", "0"}}, 1);
        double x = 0, y = 0;
        EXPECT_FALSE(triangulaVisadas(l, postos, x, y));
        EXPECT_EQ(rec->texts(), QStringList{MSG_PONTOS_COINCIDENTES});
    }
}

TEST_F(Triangulacao, ThreeDetectionsFoldIntoOnePoint)
{
    struct Caso {
        const char* nome;
        std::vector<ListaDeteccoesVector::Entrada> entradas;
        double x, y;
    };
    const Caso casos[] = {
        {"three lines through one point", {{"PV1", "45"}, {"PV2", "315"}, {"PV3", "0"}}, 105000, 205000},
        // Crossings (1,2) = (105000, 205000), (1,3) = (106000, 206000),
        // (2,3) = (106000, 204000), weighed 1/4, 1/4, 1/2.
        {"later pairs weigh more in the mean", {{"PV1", "45"}, {"PV2", "315"}, {"PV4", "0"}}, 105750, 204750},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ScopedRecordingMessages rec;
        auto l = lista(c.entradas);
        double x = 0, y = 0;
        EXPECT_TRUE(triangulaVisadas(l, postos, x, y));
        // With the weights above, x = 26250 + 26500 + 53000 = 105750 and y = 51250 + 51500 +
        // 102000 = 204750.
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        // A successful crossing records no message at all.
        EXPECT_TRUE(rec->entries.empty());
    }
}

TEST_F(Triangulacao, FewerThanTwoDetectionsGiveZero)
{
    for (const auto& entradas :
         {std::vector<ListaDeteccoesVector::Entrada>{}, std::vector<ListaDeteccoesVector::Entrada>{{"PV1", "45"}}}) {
        auto l = lista(entradas);
        // Start values of 7 show that the call writes 0 to both outputs, and it still returns
        // true.
        double x = 7, y = 7;
        EXPECT_TRUE(triangulaVisadas(l, postos, x, y));
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
}

TEST_F(Triangulacao, FractionalBearingStillPicksTheCandidateOnBothLines)
{
    // PV1's north line with PV2 at 315.5: the crossing is at x = 100000,
    // y = 200000 + 10000 / tan(44.5 degrees).
    ScopedRecordingMessages rec;
    auto l = lista({{"PV1", "0"}, {"PV2", "315.5"}});
    double x = 0, y = 0;
    EXPECT_TRUE(triangulaVisadas(l, postos, x, y));
    EXPECT_EQ(x, 100000);
    // The crossing's y is not a whole number, hence the 1 m tolerance; x is exact because PV1's
    // line runs due north.
    EXPECT_NEAR(y, 200000 + 10000 / std::tan(44.5 * M_PI / 180), 1);
}

struct FalhaCase {
    const char* nome;
    std::vector<ListaDeteccoesVector::Entrada> entradas;
    int seleccionada;
    QStringList mensagens;
    QStringList restantes;
};

void PrintTo(const FalhaCase& c, std::ostream* os) { *os << c.nome; }

class FalhaNaLista : public Triangulacao, public ::testing::WithParamInterface<FalhaCase> {};

TEST_P(FalhaNaLista, MostraARazaoERetiraSoASeleccionada)
{
    const auto& c = GetParam();
    ScopedRecordingMessages rec;
    auto l = lista(c.entradas, c.seleccionada);
    // Start values other than 0 show that a failure writes neither output.
    double x = 1, y = 2;
    EXPECT_FALSE(triangulaVisadas(l, postos, x, y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(rec->texts(), c.mensagens);
    // Each failure message is expected as a plain message.
    for (const auto& e : rec->entries) EXPECT_EQ(e.kind, vorn::platform::MsgKind::Plain);
    QStringList restantes;
    for (const auto& e : l.entradas) restantes << e.posto;
    EXPECT_EQ(restantes, c.restantes);
}

// Work stops at the first failing pair. PV1 and PV2 cross, so the unknown XPTO gives the only
// message, and nothing is recorded for YYY. The selected entry is removed even when it is not in
// the failing pair.
const FalhaCase falhas[] = {
    {"posto desconhecido", {{"PV1", "45"}, {"XPTO", "315"}}, 2, {msgPostoDesconhecido("XPTO")}, {"PV1"}},
    {"rumo que nao e numero", {{"PV1", "45"}, {"PV2", "abc"}}, 2, {msgRumoInvalido("PV2")}, {"PV1"}},
    {"rumo vazio", {{"PV1", ""}, {"PV2", "315"}}, 1, {msgRumoInvalido("PV1")}, {"PV2"}},
    // Read as 0 it would be north, and the pair would cross.
    {"rumo alem do alcance de um double", {{"PV1", "45"}, {"PV2", "1E400"}}, 2, {"6 - Capacidade excedida."}, {"PV1"}},
    {"sem seleccao nada se retira",
     {{"PV1", "45"}, {"PV2", "45"}},
     0,
     {MSG_NAO_INTERSECTAM, MSG_NAO_INTERSECTAM},
     {"PV1", "PV2"}},
    {"retira a seleccionada mesmo fora do par",
     {{"PV1", "45"}, {"PV2", "45"}, {"PV3", "0"}},
     3,
     {MSG_NAO_INTERSECTAM, MSG_NAO_INTERSECTAM},
     {"PV1", "PV2"}},
    {"para no primeiro par que falha",
     {{"PV1", "45"}, {"PV2", "315"}, {"XPTO", "0"}, {"YYY", "0"}},
     3,
     {msgPostoDesconhecido("XPTO")},
     {"PV1", "PV2", "YYY"}},
};

INSTANTIATE_TEST_SUITE_P(CodigoPV, FalhaNaLista, ::testing::ValuesIn(falhas), NomeDoCaso());

// A stored x as large as 1e12 fails just as an unknown post does, with the same message.
TEST(PostosVigiaMemoria, PositionOutOfRangeIsReportedAsUnknown)
{
    ScopedRecordingMessages rec;
    PostosVigiaMemoria postos;
    postos.adiciona("PV1", 100000, 200000);
    postos.adiciona("LONGE", 1e12, 200000);
    auto l = lista({{"PV1", "45"}, {"LONGE", "315"}});
    double x = 0, y = 0;
    EXPECT_FALSE(triangulaVisadas(l, postos, x, y));
    EXPECT_EQ(rec->texts(), QStringList{msgPostoDesconhecido("LONGE")});
}

} // namespace

/*
 * Checks the shared pieces that the resource lists and map layers build on. The airstrip filter is
 * text that the tests run as a WHERE clause against pistas_geral. Distances in metres are reduced
 * to whole km, whole metres or exact km. The SQL distance expression gives Null wherever a row's
 * position is missing or is not a finite number.
 */
#include "resources/BaseRecursos.h"

#include "platform/NumText.h"
#include "resources/ListaRecursos.h"

#include <QSqlQuery>
#include <cmath>
#include <limits>

using namespace vorn;
using namespace vorn::recursos;
using vorn::testes::BaseRecursos;

namespace {

// Eight strips, two for each kind of type: "pista", "helipista", a third kind, and Null. In each
// pair one has cma 1 and the other has 0 or Null, and the types are written in mixed case. All
// stand at (1, 1), so only the filter tells them apart.
class Filtro : public BaseRecursos {
protected:
    void SetUp() override
    {
        BaseRecursos::SetUp();
        const QVariant nulo;
        pista("P1", "Pista Um", "pista", 1, 1, 1);
        pista("P2", "Pista Dois", "PISTA", 0, 1, 1); // as the administration window writes it
        pista("H1", "Heli Um", "helipista", 1, 1, 1);
        pista("H2", "Heli Dois", "Helipista", nulo, 1, 1);
        pista("O1", "Outra Um", "heliporto", 1, 1, 1);
        pista("O2", "Outra Dois", "heliporto", 0, 1, 1);
        pista("N1", "Sem Tipo Um", nulo, 1, 1, 1);
        pista("N2", "Sem Tipo Dois", nulo, 0, 1, 1);
    }

    // Pastes the filter text between the table name and ORDER BY. An empty filter therefore reads
    // every row, and a clause must carry its own WHERE. The codes come back in rowid order, so
    // expectations list them as inserted.
    QStringList codigos(const QString& filtro)
    {
        QSqlQuery q = platform::query(
            topo, QStringLiteral("SELECT \"codigo pista\" FROM pistas_geral %1 ORDER BY rowid").arg(filtro));
        QStringList c;
        while (q.next()) c << q.value(0).toString();
        return c;
    }
};

TEST_F(Filtro, EightCasesOfTheThreeFlags)
{
    struct Caso {
        bool pistas, helipistas, soCma;
        QStringList esperado;
    };
    const Caso casos[] = {
        {true, true, false, {"P1", "P2", "H1", "H2", "O1", "O2", "N1", "N2"}},
        {true, false, false, {"P1", "P2"}},
        {false, true, false, {"H1", "H2"}},
        // Neither kind: the strips of some third kind, not those without one.
        {false, false, false, {"O1", "O2"}},
        {true, true, true, {"P1", "H1", "O1", "N1"}},
        {true, false, true, {"P1"}},
        {false, true, true, {"H1"}},
        {false, false, true, {"O1"}},
    };
    // The type match ignores case, so "PISTA" and "Helipista" count. Only cma 1 passes the CMA
    // filter, so H2 with a Null cma is dropped as well.
    for (const Caso& c : casos)
        EXPECT_EQ(codigos(filtroPistas(c.pistas, c.helipistas, c.soCma)), c.esperado)
            << c.pistas << c.helipistas << c.soCma;
    // All kinds and not CMA only give an empty string, which adds no clause to the query.
    EXPECT_TRUE(filtroPistas(true, true, false).isEmpty());
}

// The whole forms truncate rather than round. For example, 1999.9 m is 1 km and 999.99 m is 999 m,
// while KmExactos divides by 1000 with nothing cut.
TEST(FormaDistancia, WholeFormsAreCutTowardZero)
{
    struct Caso {
        double metros;
        FormaDistancia forma;
        double esperado;
    };
    const Caso casos[] = {
        {1999.9, FormaDistancia::KmInteiros, 1},
        {999.99, FormaDistancia::KmInteiros, 0},
        {12000, FormaDistancia::KmInteiros, 12},
        {999.99, FormaDistancia::MetrosInteiros, 999},
        {12345.7, FormaDistancia::MetrosInteiros, 12345},
        {12345, FormaDistancia::KmExactos, 12.345},
        {0, FormaDistancia::KmExactos, 0},
    };
    for (const Caso& c : casos) EXPECT_DOUBLE_EQ(formaDistancia(c.metros, c.forma), c.esperado) << c.metros;
}

// The origin is bound through valoresOrigem(0, 0), so (3000, 4000) and (3000, -4000) both measure
// 5000. A Null in either coordinate, the text "abc" or an infinity yields no distance, which
// distanciaMetros hands back as nullopt.
TEST_F(BaseRecursos, DistanceIsNullWithoutAUsablePosition)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QVariant nulo;
    const std::pair<QVariant, QVariant> posicoes[] = {
        {3000, 4000}, {nulo, 4000}, {3000, nulo}, {QStringLiteral("abc"), 4000}, {inf, 4000}, {3000.0, -4000.0},
    };
    for (const auto& [x, y] : posicoes) insere(topo, "pscoop", "ID, x, y", {"S", x, y});
    QSqlQuery q = platform::query(
        topo, QStringLiteral("SELECT %1 FROM pscoop ORDER BY rowid").arg(expressaoDistancia()), valoresOrigem(0, 0));
    std::vector<std::optional<double>> d;
    while (q.next()) d.push_back(distanciaMetros(q.value(0)));
    const std::vector<std::optional<double>> esperado{5000,         std::nullopt, std::nullopt,
                                                      std::nullopt, std::nullopt, 5000};
    EXPECT_EQ(d, esperado);
}

} // namespace

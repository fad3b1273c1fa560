/*
 * Builds a small toponym land in a temporary SQLite database, runs the demo resource generator on
 * it once per test and checks what it wrote: counts, positions inside the land, display fields,
 * the distance between centres and aircraft with their models. SetUp fills the toponym table and
 * one existing airstrip in a single transaction, then keeps the generator's summary in resumo.
 * Each test compares that summary with row counts and positions read back through conta and
 * posicoes. A separate test runs the generator on empty toponym tables.
 */
#include "DemoRecursos.h"

#include "platform/Database.h"
#include "platform/Schema.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vorn;
using namespace vorn::platform;

namespace {

// A small land of toponyms in two patches, 100 km apart, with a centre.
class DemoRecursos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = createDatabase(dir.filePath("topo.sqlite"));
        criaTabelasToponimia(db);
        // One commit for the land: a commit per row waits for the disk each time.
        Transaction tx(db);
        // Ids run from 1 to 800 over the two 20 x 20 grids, so the row without a position gets
        // 801.
        int id = 0;
        // Each patch has a toponym every 1 km: x from x0 to x0 + 19000 and y from 150000 to
        // 169000. These are the bounds that emTerra checks.
        for (const double x0 : {200000.0, 300000.0})
            for (int i = 0; i < 20; ++i)
                for (int j = 0; j < 20; ++j)
                    exec(db, "INSERT INTO continente (id, nome, xx, yy) VALUES (?, ?, ?, ?)",
                         {++id, QStringLiteral("Lugar %1").arg(id), x0 + i * 1000, 150000 + j * 1000});
        // A toponym with a null xx. If the generator used it as a place, a resource would land
        // near x 0 and fail emTerra.
        exec(db, "INSERT INTO continente (id, nome, xx, yy) VALUES (?, ?, ?, ?)", {++id, "Sem posição", QVariant(), 0});
        // An airstrip that is already present, with cma set. The counts below expect it to remain
        // beside the generated ones, and the centre-distance test measures against it too.
        exec(db, "INSERT INTO pistas_geral (\"codigo pista\", nome, cma, x, y) VALUES ('EX', 'Existente', 1, 210000, "
                 "160000)");
        tx.commit();
        resumo = demo::criaRecursosDemo(db);
    }
    void TearDown() override
    {
        // The handle is dropped before closing, so no copy of the connection is still in use when
        // closeAllDatabases runs.
        db = QSqlDatabase();
        closeAllDatabases();
    }

    std::vector<std::pair<double, double>> posicoes(const QString& tabela, const QString& condicao = QString())
    {
        // condicao is pasted into the SQL as it stands, so it must be a whole clause such as
        // "WHERE cma <> 0".
        QSqlQuery q = query(db, QStringLiteral("SELECT x, y FROM %1 %2").arg(tabela, condicao));
        std::vector<std::pair<double, double>> v;
        while (q.next()) v.emplace_back(q.value(0).toDouble(), q.value(1).toDouble());
        return v;
    }
    int conta(const QString& sql)
    {
        QSqlQuery q = query(db, sql);
        // Returns -1 when the query gives no row, so a failed query is not mistaken for a count of
        // 0.
        return q.next() ? q.value(0).toInt() : -1;
    }

    QTemporaryDir dir;
    QSqlDatabase db;
    demo::ResumoRecursos resumo;
};

// Within a toponym patch (each resource lies between two of its toponyms).
bool emTerra(double x, double y)
{
    // These are the inclusive bounds of the toponym grids from SetUp. A point between the patches,
    // with x from 220000 to 299999, is outside.
    return y >= 150000 && y <= 169000 && ((x >= 200000 && x <= 219000) || (x >= 300000 && x <= 319000));
}

TEST_F(DemoRecursos, EveryKindLiesOnTheLand)
{
    // 2 x 16 squares of 5 km: 800 km² of land.
    EXPECT_EQ(resumo.pistas, 8);
    EXPECT_EQ(resumo.pontosAgua, 32);
    EXPECT_EQ(resumo.pontosScooping, 4);
    // One more than the generated count, because the existing airstrip "EX" is kept.
    EXPECT_EQ(conta("SELECT count(*) FROM pistas_geral"), resumo.pistas + 1);
    EXPECT_EQ(conta("SELECT count(*) FROM pagua"), resumo.pontosAgua);
    EXPECT_EQ(conta("SELECT count(*) FROM pscoop"), resumo.pontosScooping);
    for (const char* tabela : {"pistas_geral", "pagua", "pscoop"})
        for (const auto& [x, y] : posicoes(QString::fromLatin1(tabela)))
            EXPECT_TRUE(emTerra(x, y)) << tabela << " " << x << "," << y;
    // Names and positions for display come with every row.
    EXPECT_EQ(conta("SELECT count(*) FROM pagua WHERE nome IS NULL OR lat IS NULL OR lon IS NULL"), 0);
    // Scooping rows store lat and lon as text that starts with the hemisphere letter and holds a
    // degree sign.
    EXPECT_EQ(conta("SELECT count(*) FROM pscoop WHERE lat NOT LIKE 'N%º%' OR lon NOT LIKE 'W%º%'"), 0);
    // Names are distinct across the generated airstrips and "Existente", so no generated name
    // repeats another.
    EXPECT_EQ(conta("SELECT count(DISTINCT nome) FROM pistas_geral"), resumo.pistas + 1);
}

TEST_F(DemoRecursos, CentresKeepTheirDistance)
{
    const auto cmas = posicoes("pistas_geral", "WHERE cma <> 0");
    // At least two centres: the existing one and at least one generated centre.
    EXPECT_GE(cmas.size(), 2u);
    for (std::size_t i = 0; i < cmas.size(); ++i)
        for (std::size_t j = i + 1; j < cmas.size(); ++j)
            EXPECT_GE(std::hypot(cmas[i].first - cmas[j].first, cmas[i].second - cmas[j].second),
                      demo::DISTANCIA_ENTRE_CMAS);
}

TEST_F(DemoRecursos, AircraftHaveModelsWithWorkingSpeeds)
{
    EXPECT_EQ(conta("SELECT count(*) FROM aereos"), resumo.aeronaves);
    EXPECT_EQ(conta("SELECT count(*) FROM aercaracteristicas"), resumo.modelos);
    // Every aircraft must join a model with a positive working speed. A missing model or one with
    // zero speed lowers this count below resumo.aeronaves.
    EXPECT_EQ(conta("SELECT count(*) FROM aereos a JOIN aercaracteristicas m ON a.modelo = m.modelo "
                    "WHERE m.vtrabalho > 0"),
              resumo.aeronaves);
    EXPECT_GT(conta("SELECT count(*) FROM aereos WHERE tipo = 'h'"), 0);
    EXPECT_GT(conta("SELECT count(*) FROM aereos WHERE tipo = 'a'"), 0);
    // Besides helicopters ('h') and aeroplanes ('a'), at least one aircraft of another type must
    // exist.
    EXPECT_GT(conta("SELECT count(*) FROM aereos WHERE tipo NOT IN ('a', 'h')"), 0);
    EXPECT_EQ(conta("SELECT count(DISTINCT indicativo) FROM aereos"), resumo.aeronaves);
}

TEST(DemoRecursosSemTerra, NoToponymNoPlacedResource)
{
    QTemporaryDir dir;
    QSqlDatabase db = createDatabase(dir.filePath("topo.sqlite"));
    criaTabelasToponimia(db);
    const demo::ResumoRecursos r = demo::criaRecursosDemo(db);
    // Without toponyms nothing gets a position, yet aircraft, which need none, are still created.
    EXPECT_EQ(r.pistas + r.pontosAgua + r.pontosScooping, 0);
    EXPECT_GT(r.aeronaves, 0);
    db = QSqlDatabase();
    closeAllDatabases();
}

} // namespace

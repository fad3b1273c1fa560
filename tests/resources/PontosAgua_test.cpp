/*
 * Tests the three resource lists read from the topography database. Two are ranked by distance
 * from an origin: scooping points, and water points open to helicopters. The third lists aircraft
 * filtered by kind. The fixture inserts rows into pscoop, pagua and aereos on the topo connection.
 * Each test then builds a list with abreTopo() and checks the Lista returned: its efeito, headers,
 * widths, cells, tooltips, row tags, and the messages gathered in mensagens. Several tests clear
 * mensagens->entries between fills, because a list reports its rows without a position only when
 * that set changes.
 */
#include "resources/BaseRecursos.h"

#include "resources/Aereos.h"
#include "resources/PontosAgua.h"

#include <QSqlQuery>

#include <cmath>
#include <limits>

using namespace vorn;
using namespace vorn::recursos;
using vorn::testes::BaseRecursos;
using vorn::testes::cabecalhos;
using vorn::testes::celulas;
using vorn::testes::tags;

namespace {

// Fixture whose helpers add one row per call, giving fixed or derived values to the fields the
// tests do not vary.
class Agua : public BaseRecursos {
protected:
    // Adds a scooping point with lat always 38.5 and lon always the text -8º1'2'', so every
    // expected row repeats them; a null x or y leaves the point without a position.
    void scoop(const QVariant& id, const QVariant& nome, const QVariant& x, const QVariant& y,
               const QVariant& notas = QVariant())
    {
        insere(topo, "pscoop", "ID, nome, x, y, lat, lon, notas", {id, nome, x, y, 38.5, "-8º1'2''", notas});
    }
    // Adds a water point named "Charca <id>" at lat 38.5, lon -8.25; acesso goes into AcessoHelis,
    // which decides whether listaPaguaHelis shows the point.
    void agua(int id, const QVariant& acesso, const QVariant& x, const QVariant& y)
    {
        insere(topo, "pagua", "id, nome, x, y, lat, lon, AcessoHelis",
               {id, QStringLiteral("Charca %1").arg(id), x, y, 38.5, -8.25, acesso});
    }
    // Adds an aircraft whose indicativo is "I" followed by the code, so A1 gets IA1, and whose
    // modelo is always M.
    void aereo(const QVariant& codigo, const QVariant& tipo)
    {
        insere(topo, "aereos", "codigo, indicativo, modelo, tipo", {codigo, "I" + codigo.toString(), "M", tipo});
    }
};

// Distances are cut to whole km, not rounded: 5900 m shows 5. S52 at 5200 m still precedes S59, so
// the ranking uses the real distance. The point with a null x goes last, with an empty distance
// cell, and is named in one message.
TEST_F(Agua, ScoopingPointsByWholeKmNearestFirst)
{
    scoop("S6", "Seis", 6000, 0);
    scoop("S59", "Cinco e nove", 0, 5900, "Só ligeiros");
    scoop("S52", "Cinco e dois", -5200, 0);
    scoop("SN", "Sem posição", QVariant(), 0);
    const Lista l = listaPScoopProximos(abreTopo(), 0, 0);
    EXPECT_EQ(l.efeito, Efeito::Nova);
    EXPECT_EQ(cabecalhos(l), (QStringList{"Dist(Km)", "ID", "Nome", "lat", "lon", "notas"}));
    EXPECT_EQ(l.colunas[0].largura.emTwips(9999), 800);
    EXPECT_EQ(l.colunas[1].largura.emTwips(9999), 400);
    EXPECT_EQ(l.colunas[2].largura.emTwips(9999), 2000);
    EXPECT_EQ(l.colunas[5].largura.emTwips(4000), 1000);
    EXPECT_EQ(celulas(l), (std::vector<QStringList>{{"5", "S52", "Cinco e dois", "38.5", "-8º1'2''", ""},
                                                    {"5", "S59", "Cinco e nove", "38.5", "-8º1'2''", "Só ligeiros"},
                                                    {"6", "S6", "Seis", "38.5", "-8º1'2''", ""},
                                                    {"", "SN", "Sem posição", "38.5", "-8º1'2''", ""}}));
    // A row's tooltip is its notas text, and empty when notas is null.
    EXPECT_EQ(l.linhas[1].dica, "Só ligeiros");
    EXPECT_EQ(l.linhas[0].dica, "");
    EXPECT_EQ(mensagens->texts(), QStringList{"94 - Utilização inválida de Null: sem coordenadas x, y, no fim da "
                                              "lista e sem distância: Sem posição."});
}

// An infinity that another program stored as a value to show: the cell is
// empty, never "-Inf", and the row is named.
TEST_F(Agua, ValuesThatAreNotFiniteAreShownEmptyAndNamed)
{
    const double infinito = std::numeric_limits<double>::infinity();
    insere(topo, "pscoop", "ID, nome, x, y, lat, lon", {"S2", "Sem sítio", 1000, 0, -infinito, -8.2});
    Lista l = listaPScoopProximos(abreTopo(), 0, 0);
    EXPECT_EQ(celulas(l), (std::vector<QStringList>{{"1", "S2", "Sem sítio", "", "-8.2", ""}}));
    EXPECT_EQ(mensagens->texts(),
              QStringList{"Linhas com valores que não são números finitos, mostrados em branco: Sem sítio."});

    // Clearing the messages lets the water list's warning be checked on its own.
    mensagens->entries.clear();
    insere(topo, "pagua", "id, nome, x, y, lat, lon, AcessoHelis", {7, "Charca", 1000, 0, 38.5, infinito, "sim"});
    l = listaPaguaHelis(abreTopo(), 0, 0);
    // Water cells are distance, name, lat and lon: the infinite lon shows empty while the 1 km
    // distance still comes from x and y.
    EXPECT_EQ(celulas(l), (std::vector<QStringList>{{"1", "Charca", "38.5", ""}}));
    EXPECT_EQ(mensagens->texts(),
              QStringList{"Linhas com valores que não são números finitos, mostrados em branco: Charca."});
}

// A click on a waypoint fills both lists: each names its rows without a
// position once, and again only when they change.
TEST_F(Agua, EachListNamesItsRowsWithoutPositionOnlyWhenTheyChange)
{
    scoop("SN", "Sem posição", QVariant(), 0);
    agua(1, "sim", QVariant(), 0);
    // Fills both lists as one click does, then returns and clears the messages, so each call sees
    // only what that fill reported.
    const auto preenche = [&] {
        listaPScoopProximos(abreTopo(), 0, 0);
        listaPaguaHelis(abreTopo(), 0, 0);
        const QStringList t = mensagens->texts();
        mensagens->entries.clear();
        return t;
    };
    const auto aviso = [](const QString& nomes) {
        return "94 - Utilização inválida de Null: sem coordenadas x, y, no fim da lista e sem distância: " + nomes
               + ".";
    };
    EXPECT_EQ(preenche(), (QStringList{aviso("Sem posição"), aviso("Charca 1")}));
    // The same rows lack a position as before, so nothing is reported.
    EXPECT_EQ(preenche(), QStringList());
    // Charca 2 has a null y, so it joins the water list's rows without a position; the warning
    // then names both, comma separated, while the unchanged scooping list stays silent.
    agua(2, "sim", 0, QVariant());
    EXPECT_EQ(preenche(), QStringList{aviso("Charca 1, Charca 2")});
    EXPECT_EQ(preenche(), QStringList());
}

TEST_F(Agua, EmptyListsAndMissingTables)
{
    // No point: the list is left exactly as it was.
    EXPECT_EQ(listaPScoopProximos(abreTopo(), 0, 0).efeito, Efeito::Intacta);
    // The only water point has access não, so the water list has no row either and is left Intacta
    // without a message.
    agua(1, "não", 0, 0);
    EXPECT_EQ(listaPaguaHelis(abreTopo(), 0, 0).efeito, Efeito::Intacta);
    EXPECT_TRUE(mensagens->entries.empty());

    // What cannot be read is told and leaves no old rows behind.
    const std::pair<const char*, std::function<Lista()>> casos[] = {
        {"pscoop", [&] { return listaPScoopProximos(abreTopo(), 0, 0); }},
        {"pagua", [&] { return listaPaguaHelis(abreTopo(), 0, 0); }},
        {"aereos", [&] { return listaAereos(abreTopo(), true, true); }},
    };
    // Each case drops its table and expects SemLinhas with a 3078 message naming that table; drops
    // accumulate, so later cases run with earlier tables already gone.
    for (const auto& [tabela, lista] : casos) {
        mensagens->entries.clear();
        platform::exec(topo, QStringLiteral("DROP TABLE %1").arg(tabela));
        EXPECT_EQ(lista().efeito, Efeito::SemLinhas) << tabela;
        EXPECT_EQ(
            mensagens->texts(),
            QStringList{QStringLiteral("3078 - O motor de base de dados não encontra a tabela '%1'.").arg(tabela)});
    }
    mensagens->entries.clear();
    // With the connection from abreFalta() the read fails with a message starting 3024, and the
    // list again reports SemLinhas.
    EXPECT_EQ(listaPaguaHelis(abreFalta(), 0, 0).efeito, Efeito::SemLinhas);
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.startsWith("3024 - "));
}

// AcessoHelis matches sim in any case: Sim, SIM and sim are listed, while null, empty and não are
// not. Distances show whole metres as km, so 12345 m shows 12.345, and 12000.9 m shows 12, tying
// Charca 6 with Charca 5, which is listed first.
TEST_F(Agua, WaterPointsForHelicoptersOnly)
{
    agua(1, "Sim", 12345, 0);
    agua(2, QVariant(), 1, 0);
    agua(3, "", 2, 0);
    agua(4, "não", 3, 0);
    agua(5, "SIM", 0, 12000);
    agua(6, "sim", 0, -12000.9);
    const Lista l = listaPaguaHelis(abreTopo(), 0, 0);
    EXPECT_EQ(cabecalhos(l), (QStringList{"Dist(Km)", "nome", "lat", "lon"}));
    EXPECT_EQ(l.colunas[0].largura.emTwips(10000), 2200);
    EXPECT_EQ(l.colunas[3].largura.emTwips(10000), 1400);
    EXPECT_EQ(celulas(l), (std::vector<QStringList>{{"12", "Charca 5", "38.5", "-8.25"},
                                                    {"12", "Charca 6", "38.5", "-8.25"},
                                                    {"12.345", "Charca 1", "38.5", "-8.25"}}));
    // A row's tag is the point's id as a 64-bit integer.
    EXPECT_EQ(l.linhas[2].tag, QVariant(qint64(1)));
}

// The water list stops at the hundredth point but keeps later points in the same whole metre. At
// 100000.7 m, point 101 truncates to 100000 like point 100, so 101 rows show; at 100500 m it is
// cut. Point 102 at 400 km never shows.
TEST_F(Agua, TheNearestHundredAndTheirTies)
{
    struct Caso {
        double ultimo; // distance of point 101, the others at 1..100 km
        std::size_t listados;
    };
    const Caso casos[] = {
        {100500, 100},   // further than the hundredth
        {100000.7, 101}, // same whole metre as the hundredth
    };
    for (const Caso& c : casos) {
        // Each case starts from an empty table.
        platform::exec(topo, "DELETE FROM pagua");
        for (int i = 1; i <= 100; ++i) agua(i, "sim", 0, i * 1000.0);
        agua(101, "sim", c.ultimo, 0);
        agua(102, "sim", 0, 400000);
        const Lista l = listaPaguaHelis(abreTopo(), 0, 0);
        EXPECT_EQ(l.linhas.size(), c.listados) << c.ultimo;
        EXPECT_EQ(l.linhas[99].texto, "100");
    }
}

TEST_F(Agua, ManyTiesWithTheHundredth)
{
    // More ties than the database is first asked for.
    for (int i = 0; i < 450; ++i) agua(i, "sim", 7000, i % 2 ? 0.25 : 0);
    // At 7001 m this point is one metre beyond the 450 points at 7000 or 7000.0000045 m, which
    // share a whole metre, so it is the one cut.
    agua(999, "sim", 7001, 0);
    const Lista l = listaPaguaHelis(abreTopo(), 0, 0);
    EXPECT_EQ(l.linhas.size(), 450u);
    EXPECT_EQ(l.linhas.back().texto, "7");
}

// Checks both lists against the ranking the SQL expression and ORDEM_DISTANCIA give, over a 61 by
// 41 lattice of 2501 water points, from five origins including a far one.
TEST_F(Agua, TheListsRankAsTheDatabaseDoesTiesIncluded)
{
    // A lattice of whole-metre points: many equal distances and whole-metre
    // ties, rowids out of step with the positions, some without a position.
    platform::Transaction tx(topo);
    int id = 0;
    for (int i = -30; i <= 30; ++i)
        for (int j = -20; j <= 20; ++j) {
            const int k = ++id;
            // x is null on every 53rd point. y gains 0.5 m on every 7th, making near ties that
            // truncation to the metre must settle. Every 5th point has access não, and every 3rd
            // also gets a scooping point with the same x.
            const QVariant x = k % 53 ? QVariant(((k * 37) % 61 - 30) * 700.0) : QVariant();
            agua(k, k % 5 ? "sim" : "não", x, ((k * 11) % 41 - 20) * 700.0 + (k % 7 ? 0 : 0.5));
            if (k % 3 == 0) scoop(k, QStringLiteral("S%1").arg(k), x, ((k * 13) % 41 - 20) * 700.0);
        }
    tx.commit();

    // Returns a table's ids in the database's own ranking. expressaoDistancia() gives the squared
    // distance from the bound origin, hence d2, and ORDEM_DISTANCIA orders by it. filtro narrows
    // pagua to helicopter access as the list does.
    const auto porSql = [&](const QString& tabela, const QString& filtro, double x, double y) {
        QSqlQuery q =
            platform::query(topo,
                            QStringLiteral("SELECT %1, %2 AS d2 FROM %3 %4")
                                    .arg(tabela == "pagua" ? "id" : "ID", expressaoDistancia(), tabela, filtro)
                                + ORDEM_DISTANCIA,
                            valoresOrigem(x, y));
        QStringList r;
        while (q.next()) r << q.value(0).toString();
        return r;
    };
    const std::pair<double, double> origens[] = {{0, 0}, {700, -1400}, {350, 350}, {-25000, 9000}, {1e7, 1e7}};
    for (const auto& [x, y] : origens) {
        QStringList agua = porSql("pagua", "WHERE AcessoHelis = 'sim' COLLATE NOCASE", x, y);
        const Lista l = listaPaguaHelis(abreTopo(), x, y);
        ASSERT_GE(l.linhas.size(), 100u);
        // The water list must be a prefix of the SQL ranking, at least 100 rows long.
        EXPECT_EQ(tags(l), agua.mid(0, qsizetype(l.linhas.size()))) << x << " " << y;
        // The cut: those after the hundredth in its whole metre, the next row in another.
        for (std::size_t i = 100; i < l.linhas.size(); ++i) EXPECT_EQ(l.linhas[i].texto, l.linhas[99].texto);
        const auto metros = [](const QString& t) { return t.toDouble(); };
        // The scooping list has no cut, so it must equal the whole ranking, rows without a
        // position included.
        const Lista todos = listaPScoopProximos(abreTopo(), x, y);
        EXPECT_EQ(tags(todos), porSql("pscoop", "", x, y)) << x << " " << y;
        // When the cut left eligible points out, the first one omitted must lie in another whole
        // metre. Its distance is sqrt(d2) truncated to metres and divided by 1000, to compare with
        // the km text of the last row.
        if (qsizetype(l.linhas.size()) < agua.size()) {
            QSqlQuery q =
                platform::query(topo, QStringLiteral("SELECT %1 FROM pagua WHERE id = ?").arg(expressaoDistancia()),
                                valoresOrigem(x, y) + QVariantList{agua[qsizetype(l.linhas.size())]});
            ASSERT_TRUE(q.next());
            EXPECT_NE(std::trunc(std::sqrt(q.value(0).toDouble())) / 1000, metros(l.linhas.back().texto));
        }
    }
}

// Every fill reads the tables afresh, whether a write went through topo or through another
// connection to the same file.
TEST_F(Agua, TheListsFollowEveryWrite)
{
    for (int i = 1; i <= 150; ++i) agua(i, "sim", 0, i * 100.0);
    scoop("S1", "Um", 0, 5000);
    aereo("A1", "a");
    EXPECT_EQ(tags(listaPaguaHelis(abreTopo(), 0, 0)).front(), "1");
    EXPECT_EQ(tags(listaPScoopProximos(abreTopo(), 0, 0)), QStringList{"S1"});
    EXPECT_EQ(tags(listaAereos(abreTopo(), true, true)), QStringList{"A1"});
    // With aircraft off only helicopters show, and A1 has type a.
    EXPECT_EQ(tags(listaAereos(abreTopo(), false, true)), QStringList{});

    // Written through the program's connection.
    agua(900, "sim", 10, 0);
    scoop("S2", "Dois", 0, 10);
    aereo("H1", "h");
    EXPECT_EQ(tags(listaPaguaHelis(abreTopo(), 0, 0)).front(), "900");
    EXPECT_EQ(tags(listaAereos(abreTopo(), true, true)), (QStringList{"A1", "H1"}));
    EXPECT_EQ(tags(listaAereos(abreTopo(), false, true)), QStringList{"H1"});
    EXPECT_EQ(tags(listaPScoopProximos(abreTopo(), 0, 0)), (QStringList{"S2", "S1"}));
    // Access não removes point 900, so point 1 at 100 m is nearest again.
    platform::exec(topo, "UPDATE pagua SET AcessoHelis = 'não' WHERE id = 900");
    EXPECT_EQ(tags(listaPaguaHelis(abreTopo(), 0, 0)).front(), "1");

    // Written by another program.
    {
        // A second named connection to the same database file. Its QSqlDatabase must be out of
        // scope before removeDatabase is called, hence the block.
        QSqlDatabase outra = QSqlDatabase::addDatabase("QSQLITE", "outra");
        outra.setDatabaseName(topo.databaseName());
        ASSERT_TRUE(outra.open());
        // Point 150 moves to 5 m from the origin, nearer than point 1 at 100 m.
        platform::exec(outra, "UPDATE pagua SET x = 0, y = 5 WHERE id = 150");
        platform::exec(outra, "DELETE FROM pscoop WHERE ID = 'S2'");
        platform::exec(outra, "UPDATE aereos SET indicativo = 'Novo' WHERE codigo = 'H1'");
        outra.close();
    }
    QSqlDatabase::removeDatabase("outra");
    EXPECT_EQ(tags(listaPaguaHelis(abreTopo(), 0, 0)).front(), "150");
    EXPECT_EQ(tags(listaPScoopProximos(abreTopo(), 0, 0)), QStringList{"S1"});
    EXPECT_EQ(celulas(listaAereos(abreTopo(), false, true)), (std::vector<QStringList>{{"H1", "Novo", "M"}}));
}

// Kind matching ignores case: a and A are aircraft, h and H helicopters. With both flags every row
// shows in stored order, including type x and the null type. With neither flag only the x row
// shows, not the null one.
TEST_F(Agua, AircraftOfEachKindInStoredOrder)
{
    aereo("H1", "h");
    aereo("A1", "A");
    aereo("X1", "x");
    aereo("N1", QVariant());
    aereo("H2", "H");
    struct Caso {
        bool avioes, helicopteros;
        QStringList esperado;
    };
    const Caso casos[] = {
        {true, true, {"H1", "A1", "X1", "N1", "H2"}},
        {true, false, {"A1"}},
        {false, true, {"H1", "H2"}},
        {false, false, {"X1"}},
    };
    for (const Caso& c : casos) {
        const Lista l = listaAereos(abreTopo(), c.avioes, c.helicopteros);
        EXPECT_EQ(tags(l), c.esperado) << c.avioes << c.helicopteros;
        EXPECT_EQ(cabecalhos(l), (QStringList{"ID", "indicativo", "modelo"}));
    }
    EXPECT_EQ(celulas(listaAereos(abreTopo(), true, false)), (std::vector<QStringList>{{"A1", "IA1", "M"}}));

    // None of another kind: the rows go, the columns stay.
    platform::exec(topo, "DELETE FROM aereos WHERE codigo = 'X1'");
    // After X1 is deleted nothing of another kind remains: the result is SemLinhas with no rows.
    const Lista vazia = listaAereos(abreTopo(), false, false);
    EXPECT_EQ(vazia.efeito, Efeito::SemLinhas);
    EXPECT_TRUE(vazia.linhas.empty());
}

} // namespace

// Route editing on table rotas: each change leaves the route numbered 1..n,
// and a change that fails half-way leaves it as it was.
#include "BaseRota.h"

#include "navigation/Rota.h"
#include "platform/Schema.h"

#include <QSqlQuery>

using namespace vorn;
using namespace vorn::navegacao;
using vorn::testes::BaseRota;

namespace {

using Edicao = Rota::Edicao;

class EdicaoRota : public BaseRota {
protected:
    void rotaDe(int n)
    {
        platform::exec(local, "DELETE FROM rotas");
        for (int i = 1; i <= n; ++i) ponto(i, QStringLiteral("P%1").arg(i), 200000 + i, 300000);
    }

    // The waypoint numbered `ordem` as the list shows it.
    IdPonto id(int ordem) { return pontoMostrado(ordem); }

    // The names in stored order.
    QStringList guardados()
    {
        QSqlQuery q = platform::query(local, "SELECT Nome FROM rotas ORDER BY rowid");
        QStringList r;
        while (q.next()) r << q.value(0).toString();
        return r;
    }

    // The names in route order; a gap or a repeat in the numbers fails.
    QStringList nomes()
    {
        QSqlQuery q = platform::query(local, "SELECT ordem, Nome FROM rotas ORDER BY ordem, rowid");
        QStringList r;
        while (q.next()) {
            EXPECT_EQ(q.value(0).toInt(), r.size() + 1) << "numbered 1..n";
            r << q.value(1).toString();
        }
        return r;
    }
};

TEST_F(EdicaoRota, EachChangeLeavesTheRouteNumberedOneToN)
{
    struct Caso {
        const char* nome;
        int n;
        std::function<Edicao(Rota&)> muda;
        Edicao esperado;
        QStringList depois;
    };
    const Caso casos[] = {
        {"delete the first", 5, [this](Rota& r) { return r.elimina(id(1)); }, Edicao::Feita, {"P2", "P3", "P4", "P5"}},
        {"delete the middle", 5, [this](Rota& r) { return r.elimina(id(3)); }, Edicao::Feita, {"P1", "P2", "P4", "P5"}},
        {"delete the last", 5, [this](Rota& r) { return r.elimina(id(5)); }, Edicao::Feita, {"P1", "P2", "P3", "P4"}},
        {"delete the only", 1, [this](Rota& r) { return r.elimina(id(1)); }, Edicao::Feita, {}},
        {"delete one not there", 3, [this](Rota& r) { return r.elimina(id(9)); }, Edicao::SemPonto, {"P1", "P2", "P3"}},
        {"up from the top",
         5,
         [this](Rota& r) { return r.sobe(id(1), std::nullopt); },
         Edicao::NoInicio,
         {"P1", "P2", "P3", "P4", "P5"}},
        {"up the middle",
         5,
         [this](Rota& r) { return r.sobe(id(3), id(2)); },
         Edicao::Feita,
         {"P1", "P3", "P2", "P4", "P5"}},
        {"up the last",
         5,
         [this](Rota& r) { return r.sobe(id(5), id(4)); },
         Edicao::Feita,
         {"P1", "P2", "P3", "P5", "P4"}},
        {"down from the bottom",
         5,
         [this](Rota& r) { return r.desce(id(5), std::nullopt); },
         Edicao::NoFim,
         {"P1", "P2", "P3", "P4", "P5"}},
        {"down the middle",
         5,
         [this](Rota& r) { return r.desce(id(3), id(4)); },
         Edicao::Feita,
         {"P1", "P2", "P4", "P3", "P5"}},
        {"down the first",
         5,
         [this](Rota& r) { return r.desce(id(1), id(2)); },
         Edicao::Feita,
         {"P2", "P1", "P3", "P4", "P5"}},
        {"up in an empty route", 0, [this](Rota& r) { return r.sobe(id(1), std::nullopt); }, Edicao::SemPonto, {}},
        {"new list",
         5,
         [](Rota& r) {
             r.limpa();
             return Edicao::Feita;
         },
         Edicao::Feita,
         {}},
        {"new list of an empty route",
         0,
         [](Rota& r) {
             r.limpa();
             return Edicao::Feita;
         },
         Edicao::Feita,
         {}},
    };
    for (const Caso& c : casos) {
        rotaDe(c.n);
        Rota rota(local);
        EXPECT_EQ(c.muda(rota), c.esperado) << c.nome;
        EXPECT_EQ(nomes(), c.depois) << c.nome;
    }
}

TEST_F(EdicaoRota, NumbersOutOfLineAreMadeWholeByTheNextChange)
{
    // Left behind by an older program: a gap and a repeat.
    ponto(2, "A", 1, 1);
    ponto(5, "B", 1, 1);
    ponto(5, "C", 1, 1);
    ponto(9, "D", 1, 1);
    Rota rota(local);
    EXPECT_EQ(rota.elimina(id(9)), Edicao::Feita);
    EXPECT_EQ(nomes(), (QStringList{"A", "B", "C"}));
}

// Two rows numbered 2 are two waypoints: each change acts on the row given,
// whatever its number, and leaves the route numbered 1..n.
TEST_F(EdicaoRota, ARepeatedNumberActsOnTheRowGiven)
{
    struct Caso {
        const char* nome;
        std::function<Edicao(Rota&, const std::vector<PontoRota>&)> muda;
        QStringList depois;
    };
    // A 1, B 2, C 2, D 3: p[2] is C, the second row numbered 2.
    const Caso casos[] = {
        {"delete the second 2", [](Rota& r, const auto& p) { return r.elimina(p[2].id()); }, {"A", "B", "D"}},
        {"delete the first 2", [](Rota& r, const auto& p) { return r.elimina(p[1].id()); }, {"A", "C", "D"}},
        {"up the second 2", [](Rota& r, const auto& p) { return r.sobe(p[2].id(), p[1].id()); }, {"A", "C", "B", "D"}},
        {"down the second 2",
         [](Rota& r, const auto& p) { return r.desce(p[2].id(), p[3].id()); },
         {"A", "B", "D", "C"}},
        {"down the first 2",
         [](Rota& r, const auto& p) { return r.desce(p[1].id(), p[2].id()); },
         {"A", "C", "B", "D"}},
    };
    for (const Caso& c : casos) {
        platform::exec(local, "DELETE FROM rotas");
        ponto(1, "A", 1, 1);
        ponto(2, "B", 1, 1);
        ponto(2, "C", 1, 1);
        ponto(3, "D", 1, 1);
        Rota rota(local);
        const std::vector<PontoRota> p = rota.pontos();
        ASSERT_EQ(p.size(), 4u);
        EXPECT_EQ(c.muda(rota, p), Edicao::Feita) << c.nome;
        EXPECT_EQ(nomes(), c.depois) << c.nome;
    }
}

// Rows left out for a damaged number come after the others once the route
// changes; until then they are not waypoints.
TEST_F(EdicaoRota, DamagedNumbersAreNumberedAfterTheOthersByAChange)
{
    ponto(1, "A", 1, 1);
    insere(local, "rotas", "ordem, Nome", {"x", "Texto"});
    ponto(2, "B", 1, 1);
    insere(local, "rotas", "ordem, Nome", {QVariant(), "Nulo"});
    Rota rota(local);
    const std::vector<PontoRota> p = rota.pontos();
    ASSERT_EQ(p.size(), 2u);
    // B is the last waypoint: it cannot go down past the damaged rows.
    EXPECT_EQ(rota.desce(p[1].id(), std::nullopt), Edicao::NoFim);
    EXPECT_EQ(rota.sobe(p[1].id(), p[0].id()), Edicao::Feita);
    EXPECT_EQ(nomes(), (QStringList{"B", "A", "Texto", "Nulo"}));
}

// Another program changed the route after the list showed "3 - B": its row
// now holds another waypoint (the route written again, row ids from 1; a
// VACUUM of the table without its index renumbering the rows while two
// share a number), or B another name or place. No change acts on the row,
// and the route stays as the other program left it.
TEST_F(EdicaoRota, ARowThatNoLongerHoldsTheWaypointShownIsLeftAlone)
{
    struct Caso {
        const char* nome;
        QStringList escrita;
    };
    const Caso casos[] = {
        {"written again",
         {"DELETE FROM rotas", "INSERT INTO rotas (ordem, Nome, x, y) VALUES (1, 'A', 1, 1), "
                               "(2, 'X', 1, 1), (3, 'C', 3, 3), (4, 'B', 2, 2)"}},
        {"vacuumed", {"DROP INDEX ix_rotas_ordem", "DELETE FROM rotas WHERE Nome = 'X'", "VACUUM"}},
        {"renamed", {"UPDATE rotas SET Nome = 'B2' WHERE Nome = 'B'"}},
        {"moved east", {"UPDATE rotas SET x = 5 WHERE Nome = 'B'"}},
        {"moved north", {"UPDATE rotas SET y = 5 WHERE Nome = 'B'"}},
        {"position taken away", {"UPDATE rotas SET y = NULL WHERE Nome = 'B'"}},
    };
    // Each on B, its neighbours as the list shows them.
    using Mudanca = std::function<Edicao(Rota&, const IdPonto& b, const IdPonto& antes, const IdPonto& depois)>;
    const std::pair<const char*, Mudanca> mudancas[] = {
        {"delete", [](Rota& r, const IdPonto& p, const IdPonto&, const IdPonto&) { return r.elimina(p); }},
        {"up", [](Rota& r, const IdPonto& p, const IdPonto& antes, const IdPonto&) { return r.sobe(p, antes); }},
        {"down", [](Rota& r, const IdPonto& p, const IdPonto&, const IdPonto& depois) { return r.desce(p, depois); }},
    };
    for (const Caso& c : casos) {
        for (const auto& [nomeMudanca, muda] : mudancas) {
            SCOPED_TRACE(std::string(c.nome) + ", " + nomeMudanca);
            platform::exec(local, "DROP TABLE rotas");
            platform::criaTabelasLocais(local);
            ponto(1, "A", 1, 1);
            ponto(2, "X", 1, 1);
            ponto(3, "B", 2, 2);
            ponto(3, "C", 3, 3);
            const std::vector<PontoRota> mostrados = Rota(local).pontos();
            ASSERT_EQ(mostrados.size(), 4u);
            const IdPonto b = mostrados[2].id();
            ASSERT_EQ(b.nome, "B");
            for (const QString& sql : c.escrita) platform::exec(local, sql);
            const QStringList antes = guardados();
            Rota rota(local);
            EXPECT_FALSE(rota.ponto(b));
            EXPECT_EQ(muda(rota, b, mostrados[1].id(), mostrados[3].id()), Edicao::SemPonto);
            EXPECT_EQ(guardados(), antes);
        }
    }
}

// "Subir" and "Descer" swap the waypoint with the neighbour that the list
// shows. Another program put a waypoint between them (or before the first,
// after the last), took the neighbour away or changed it: nothing moves.
TEST_F(EdicaoRota, AMoveActsOnlyWhileTheNeighbourShownIsStillNextToIt)
{
    struct Caso {
        const char* nome;
        const char* escrita;
        bool subir;
        int linha; // of the list: A B C D
    };
    const Caso casos[] = {
        {"one put between B and C, C up", "INSERT INTO rotas (ordem, Nome, x, y) VALUES (2, 'X', 9, 9)", true, 2},
        {"one put between C and D, C down", "INSERT INTO rotas (ordem, Nome, x, y) VALUES (3, 'X', 9, 9)", false, 2},
        {"one put before A, A up", "INSERT INTO rotas (ordem, Nome, x, y) VALUES (0, 'X', 9, 9)", true, 0},
        {"one put after D, D down", "INSERT INTO rotas (ordem, Nome, x, y) VALUES (5, 'X', 9, 9)", false, 3},
        {"B taken away, C up", "DELETE FROM rotas WHERE Nome = 'B'", true, 2},
        {"A taken away, B up", "DELETE FROM rotas WHERE Nome = 'A'", true, 1},
        {"D taken away, C down", "DELETE FROM rotas WHERE Nome = 'D'", false, 2},
        {"B renamed, C up", "UPDATE rotas SET Nome = 'B2' WHERE Nome = 'B'", true, 2},
        {"D moved, C down", "UPDATE rotas SET x = 9 WHERE Nome = 'D'", false, 2},
    };
    const auto guardadosComOrdem = [this] {
        QStringList r;
        for (QSqlQuery q = platform::query(local, "SELECT ordem, Nome FROM rotas ORDER BY rowid"); q.next();)
            r << q.value(0).toString() + " " + q.value(1).toString();
        return r;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        platform::exec(local, "DELETE FROM rotas");
        for (const char* n : {"A", "B", "C", "D"}) ponto(int(*n - 'A') + 1, n, 200000 + (*n - 'A'), 300000);
        const std::vector<PontoRota> mostrados = Rota(local).pontos();
        ASSERT_EQ(mostrados.size(), 4u);
        const std::size_t i = std::size_t(c.linha);
        const std::optional<IdPonto> vizinho =
            c.subir ? (i > 0 ? std::optional(mostrados[i - 1].id()) : std::nullopt)
                    : (i + 1 < mostrados.size() ? std::optional(mostrados[i + 1].id()) : std::nullopt);
        platform::exec(local, c.escrita);
        const QStringList antes = guardadosComOrdem();
        Rota rota(local);
        EXPECT_EQ(c.subir ? rota.sobe(mostrados[i].id(), vizinho) : rota.desce(mostrados[i].id(), vizinho),
                  Edicao::SemPonto);
        EXPECT_EQ(guardadosComOrdem(), antes);
    }
}

TEST_F(EdicaoRota, AFailureHalfWayLeavesTheRouteAsItWas)
{
    const std::pair<const char*, std::function<Edicao(Rota&)>> casos[] = {
        {"delete", [this](Rota& r) { return r.elimina(id(1)); }},
        {"up", [this](Rota& r) { return r.sobe(id(3), id(2)); }},
        {"down", [this](Rota& r) { return r.desce(id(1), id(2)); }},
        {"new list",
         [](Rota& r) {
             r.limpa();
             return Edicao::Feita;
         }},
    };
    for (const auto& [nome, muda] : casos) {
        rotaDe(5);
        // The second statement of each change fails.
        platform::exec(local, "CREATE TEMP TRIGGER falha BEFORE UPDATE ON rotas WHEN NEW.ordem = 2 "
                              "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
        platform::exec(local, "CREATE TEMP TRIGGER falhaApagar BEFORE DELETE ON rotas WHEN OLD.ordem = 2 "
                              "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
        Rota rota(local);
        EXPECT_THROW(muda(rota), platform::DbError) << nome;
        platform::exec(local, "DROP TRIGGER falha");
        platform::exec(local, "DROP TRIGGER falhaApagar");
        EXPECT_EQ(nomes(), (QStringList{"P1", "P2", "P3", "P4", "P5"})) << nome;
    }
}

} // namespace

// Route editing on table rotas: each change leaves the route numbered 1..n,
// and a change that fails half-way leaves it as it was.
#include "BaseRota.h"

#include "navigation/Rota.h"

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
        {"delete the first", 5, [](Rota& r) { return r.elimina(1); }, Edicao::Feita, {"P2", "P3", "P4", "P5"}},
        {"delete the middle", 5, [](Rota& r) { return r.elimina(3); }, Edicao::Feita, {"P1", "P2", "P4", "P5"}},
        {"delete the last", 5, [](Rota& r) { return r.elimina(5); }, Edicao::Feita, {"P1", "P2", "P3", "P4"}},
        {"delete the only", 1, [](Rota& r) { return r.elimina(1); }, Edicao::Feita, {}},
        {"delete one not there", 3, [](Rota& r) { return r.elimina(9); }, Edicao::SemPonto, {"P1", "P2", "P3"}},
        {"up from the top", 5, [](Rota& r) { return r.sobe(1); }, Edicao::NoInicio, {"P1", "P2", "P3", "P4", "P5"}},
        {"up the middle", 5, [](Rota& r) { return r.sobe(3); }, Edicao::Feita, {"P1", "P3", "P2", "P4", "P5"}},
        {"up the last", 5, [](Rota& r) { return r.sobe(5); }, Edicao::Feita, {"P1", "P2", "P3", "P5", "P4"}},
        {"down from the bottom", 5, [](Rota& r) { return r.desce(5); }, Edicao::NoFim, {"P1", "P2", "P3", "P4", "P5"}},
        {"down the middle", 5, [](Rota& r) { return r.desce(3); }, Edicao::Feita, {"P1", "P2", "P4", "P3", "P5"}},
        {"down the first", 5, [](Rota& r) { return r.desce(1); }, Edicao::Feita, {"P2", "P1", "P3", "P4", "P5"}},
        {"up in an empty route", 0, [](Rota& r) { return r.sobe(1); }, Edicao::SemPonto, {}},
        {"new list", 5, [](Rota& r) { r.limpa(); return Edicao::Feita; }, Edicao::Feita, {}},
        {"new list of an empty route", 0, [](Rota& r) { r.limpa(); return Edicao::Feita; }, Edicao::Feita, {}},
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
    EXPECT_EQ(rota.elimina(9), Edicao::Feita);
    EXPECT_EQ(nomes(), (QStringList{"A", "B", "C"}));
}

TEST_F(EdicaoRota, AFailureHalfWayLeavesTheRouteAsItWas)
{
    const std::pair<const char*, std::function<Edicao(Rota&)>> casos[] = {
        {"delete", [](Rota& r) { return r.elimina(1); }},
        {"up", [](Rota& r) { return r.sobe(3); }},
        {"down", [](Rota& r) { return r.desce(1); }},
        {"new list", [](Rota& r) { r.limpa(); return Edicao::Feita; }},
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

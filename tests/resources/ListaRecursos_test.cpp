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

class Filtro : public BaseRecursos {
protected:
    void SetUp() override
    {
        BaseRecursos::SetUp();
        const QVariant nulo;
        pista("P1", "Pista Um", "pista", 1, 1, 1);
        pista("P2", "Pista Dois", "PISTA", 0, 1, 1);  // as the administration window writes it
        pista("H1", "Heli Um", "helipista", 1, 1, 1);
        pista("H2", "Heli Dois", "Helipista", nulo, 1, 1);
        pista("O1", "Outra Um", "heliporto", 1, 1, 1);
        pista("O2", "Outra Dois", "heliporto", 0, 1, 1);
        pista("N1", "Sem Tipo Um", nulo, 1, 1, 1);
        pista("N2", "Sem Tipo Dois", nulo, 0, 1, 1);
    }

    QStringList codigos(const QString& filtro)
    {
        QSqlQuery q = platform::query(topo, QStringLiteral("SELECT \"codigo pista\" FROM pistas_geral %1 ORDER BY rowid")
                                                .arg(filtro));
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
    for (const Caso& c : casos)
        EXPECT_EQ(codigos(filtroPistas(c.pistas, c.helipistas, c.soCma)), c.esperado)
            << c.pistas << c.helipistas << c.soCma;
    EXPECT_TRUE(filtroPistas(true, true, false).isEmpty());
}

TEST(FormaDistancia, WholeFormsAreCutTowardZero)
{
    struct Caso {
        double metros;
        FormaDistancia forma;
        double esperado;
    };
    const Caso casos[] = {
        {1999.9, FormaDistancia::KmInteiros, 1},    {999.99, FormaDistancia::KmInteiros, 0},
        {12000, FormaDistancia::KmInteiros, 12},    {999.99, FormaDistancia::MetrosInteiros, 999},
        {12345.7, FormaDistancia::MetrosInteiros, 12345}, {12345, FormaDistancia::KmExactos, 12.345},
        {0, FormaDistancia::KmExactos, 0},
    };
    for (const Caso& c : casos) EXPECT_DOUBLE_EQ(formaDistancia(c.metros, c.forma), c.esperado) << c.metros;
}

TEST_F(BaseRecursos, DistanceIsNullWithoutAUsablePosition)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QVariant nulo;
    const std::pair<QVariant, QVariant> posicoes[] = {
        {3000, 4000}, {nulo, 4000}, {3000, nulo}, {QStringLiteral("abc"), 4000}, {inf, 4000}, {3000.0, -4000.0},
    };
    for (const auto& [x, y] : posicoes)
        insere(topo, "pscoop", "ID, x, y", {"S", x, y});
    QSqlQuery q = platform::query(topo, QStringLiteral("SELECT %1 FROM pscoop ORDER BY rowid").arg(expressaoDistancia()),
                                  valoresOrigem(0, 0));
    std::vector<std::optional<double>> d;
    while (q.next()) d.push_back(distanciaMetros(q.value(0)));
    const std::vector<std::optional<double>> esperado{5000, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5000};
    EXPECT_EQ(d, esperado);
}

TEST(TextoValor, NullNumbersTextAndYesNo)
{
    EXPECT_EQ(textoValor(QVariant()), "");
    EXPECT_EQ(textoValor(QVariant(QMetaType(QMetaType::QString))), "");
    EXPECT_EQ(textoValor(12.5), "12.5");
    EXPECT_EQ(textoValor(3.0), "3");
    EXPECT_EQ(textoValor(38.123456789012345), "38.1234567890123");
    EXPECT_EQ(textoValor(qint64(7)), "7");
    EXPECT_EQ(textoValor(QStringLiteral("38º30'")), "38º30'");
    EXPECT_EQ(textoValor(true), "True");
    // An infinity stored by another program is damaged, never "Inf".
    EXPECT_EQ(textoValor(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(textoValor(-std::numeric_limits<double>::infinity()), "");
    EXPECT_TRUE(naoFinito(-std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(naoFinito(QStringLiteral("Inf")));
    EXPECT_FALSE(naoFinito(QVariant()));

    EXPECT_EQ(textoSimNao(QVariant()), "");
    EXPECT_EQ(textoSimNao(0), "False");
    EXPECT_EQ(textoSimNao(1), "True");
    EXPECT_EQ(textoSimNao(-1), "True");  // the Access engine's Yes
}

TEST(Largura, FixedTwipsOrAShareCutToWholeTwips)
{
    EXPECT_EQ(Largura::twips(800).emTwips(5000), 800);
    EXPECT_EQ(Largura::parte(0.25).emTwips(5000), 1250);
    EXPECT_EQ(Largura::parte(1 / 4.2).emTwips(4560), 1085);
    EXPECT_EQ(Largura::parte(0.5).emTwips(0), 0);
}

TEST(PreencheLista, AFailureIsShownAndEmptiesTheRows)
{
    platform::ScopedRecordingMessages mensagens;
    const Lista l = preencheLista([]() -> Lista {
        EXPECT_TRUE(platform::messages().hourglassOn());
        throw platform::DbError(platform::dberro::TabelaNaoEncontrada,
                                QStringLiteral("O motor de base de dados não encontra a tabela 'pscoop'."));
    });
    EXPECT_EQ(l.efeito, Efeito::SemLinhas);
    EXPECT_TRUE(l.linhas.empty());
    EXPECT_EQ(mensagens->texts(),
              QStringList{"3078 - O motor de base de dados não encontra a tabela 'pscoop'."});
    EXPECT_EQ(mensagens->entries[0].kind, platform::MsgKind::Plain);
    EXPECT_FALSE(mensagens->hourglassOn());
}

TEST(AvisoNull, NamesTheFirstTenAndCountsTheRest)
{
    AvisoNull a(QStringLiteral("sem nome"));
    EXPECT_TRUE(a.vazio());
    a.junta("A");
    EXPECT_EQ(a.texto(), "94 - Utilização inválida de Null: sem nome: A.");
    for (int i = 0; i < 11; ++i) a.junta(QString::number(i));
    EXPECT_EQ(a.texto(), "94 - Utilização inválida de Null: sem nome: A, 0, 1, 2, 3, 4, 5, 6, 7, 8 e mais 2.");
}

} // namespace

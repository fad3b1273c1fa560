/*
 * Tests for the list helpers. They cover cell text from stored values (null, numbers, text,
 * yes/no, infinities) and column widths given as fixed twips or as a share of a total. They check
 * that preencheLista turns a thrown database error into an empty list with one plain message and
 * the hourglass off. They also check the null and non-finite notices, which name rows and are told
 * again only when those rows change. Messages go to a ScopedRecordingMessages recorder, which the
 * tests read and clear.
 */
#include "platform/Database.h"
#include "platform/Lista.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vorn::platform;

namespace {

TEST(TextoCelula, NullNumbersTextAndYesNo)
{
    EXPECT_EQ(textoCelula(QVariant()), "");
    EXPECT_EQ(textoCelula(QVariant(QMetaType(QMetaType::QString))), "");
    EXPECT_EQ(textoCelula(12.5), "12.5");
    EXPECT_EQ(textoCelula(3.0), "3");
    // Two whole digits plus thirteen decimals make fifteen significant digits, so the tail 45 is
    // dropped.
    EXPECT_EQ(textoCelula(38.123456789012345), "38.1234567890123");
    EXPECT_EQ(textoCelula(qint64(7)), "7");
    EXPECT_EQ(textoCelula(QStringLiteral("38º30'")), "38º30'");
    EXPECT_EQ(textoCelula(true), "True");
    // An infinity stored by another program is damaged, never "Inf".
    EXPECT_EQ(textoCelula(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(textoCelula(-std::numeric_limits<double>::infinity()), "");
    EXPECT_TRUE(naoFinito(-std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(naoFinito(QStringLiteral("Inf")));
    EXPECT_FALSE(naoFinito(QVariant()));

    EXPECT_EQ(textoSimNao(QVariant()), "");
    EXPECT_EQ(textoSimNao(0), "False");
    EXPECT_EQ(textoSimNao(1), "True");
    // Any non-zero value counts as yes, not only 1.
    EXPECT_EQ(textoSimNao(-1), "True"); // the Access engine's Yes
}

TEST(Largura, FixedTwipsOrAShareCutToWholeTwips)
{
    EXPECT_EQ(Largura::twips(800).emTwips(5000), 800);
    EXPECT_EQ(Largura::parte(0.25).emTwips(5000), 1250);
    // 4560 / 4.2 is 1085.71…, cut down, not rounded, to 1085.
    EXPECT_EQ(Largura::parte(1 / 4.2).emTwips(4560), 1085);
    // A share of a zero total is zero, with no division involved.
    EXPECT_EQ(Largura::parte(0.5).emTwips(0), 0);
}

TEST(PreencheLista, AFailureIsShownAndEmptiesTheRows)
{
    ScopedRecordingMessages mensagens;
    const Lista l = preencheLista([]() -> Lista {
        // The hourglass is on while the filling function runs, and off again after the failure has
        // been told.
        EXPECT_TRUE(messages().hourglassOn());
        throw DbError(dberro::TabelaNaoEncontrada,
                      QStringLiteral("O motor de base de dados não encontra a tabela 'pscoop'."));
    });
    EXPECT_EQ(l.efeito, Efeito::SemLinhas);
    EXPECT_TRUE(l.linhas.empty());
    // The message is the error's number, " - ", then its text.
    EXPECT_EQ(mensagens->texts(), QStringList{"3078 - O motor de base de dados não encontra a tabela 'pscoop'."});
    EXPECT_EQ(mensagens->entries[0].kind, MsgKind::Plain);
    EXPECT_FALSE(mensagens->hourglassOn());
}

TEST(AvisoNull, NamesTheFirstTenAndCountsTheRest)
{
    AvisoNull a(QStringLiteral("sem nome"));
    EXPECT_TRUE(a.vazio());
    a.junta("A");
    EXPECT_EQ(a.texto(), "94 - Utilização inválida de Null: sem nome: A.");
    // Eleven more names make twelve. The first ten (A, 0 … 8) are named and the last two (9, 10)
    // are only counted.
    for (int i = 0; i < 11; ++i) a.junta(QString::number(i));
    EXPECT_EQ(a.texto(), "94 - Utilização inválida de Null: sem nome: A, 0, 1, 2, 3, 4, 5, 6, 7, 8 e mais 2.");
}

// A notice made at one place of the code is told again only when the rows
// it names change (in any order); the same notice made at another place is
// told apart.
TEST(AvisoNull, ToldAgainOnlyWhenItsRowsChange)
{
    ScopedRecordingMessages mensagens;
    // One fill, with both notices.
    const auto preenche = [&](const QStringList& nomes) {
        AvisoNull semNome(QStringLiteral("sem nome"));
        AvisoNaoFinitos naoFinitos;
        for (const QString& n : nomes) {
            semNome.junta(n);
            naoFinitos.junta(n);
        }
        semNome.mostra();
        naoFinitos.mostra();
        const int n = int(mensagens->entries.size());
        mensagens->entries.clear();
        return n;
    };
    struct Caso {
        QStringList nomes;
        int avisos;
    };
    // Traced: A is new (2 notices), then unchanged (0); A, B changes it (2); B, A is the same rows
    // in another order (0); a repeated A counts as a change (2); no rows tells nothing (0); after
    // that empty fill, B, A, A is told again (2).
    const Caso casos[] = {
        {{"A"}, 2}, {{"A"}, 0}, {{"A", "B"}, 2}, {{"B", "A"}, 0}, {{"B", "A", "A"}, 2}, {{}, 0}, {{"B", "A", "A"}, 2},
    };
    for (const Caso& c : casos) EXPECT_EQ(preenche(c.nomes), c.avisos) << c.nomes.join(", ").toStdString();

    // preenche cleared the entries after each fill, so only this notice is recorded below.
    AvisoNull outro(QStringLiteral("sem nome"));
    outro.junta("A");
    outro.junta("B");
    outro.mostra();
    EXPECT_EQ(mensagens->texts(), QStringList{"94 - Utilização inválida de Null: sem nome: A, B."});
}

} // namespace

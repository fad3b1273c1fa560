/*
 * Checks that textoFalha renders a failure as its number, " - " and its description: a DbError
 * keeps its own number, OverflowError gives 6 with a fixed text, and std::runtime_error gives 5
 * with its message.
 */
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/NumText.h"

#include <gtest/gtest.h>

#include <stdexcept>

using vorn::platform::textoFalha;

TEST(TextoFalha, NumeroEDescricaoEmPortugues)
{
    EXPECT_EQ(textoFalha(vorn::platform::DbError(3078, "Tabela 'QO' não encontrada.")),
              QStringLiteral("3078 - Tabela 'QO' não encontrada."));
    EXPECT_EQ(textoFalha(vorn::OverflowError()), QStringLiteral("6 - Capacidade excedida."));
    EXPECT_EQ(textoFalha(std::runtime_error("x")), QStringLiteral("5 - x"));
}

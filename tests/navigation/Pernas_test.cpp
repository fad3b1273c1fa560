#include "support/BaseListas.h"

#include "navigation/Pernas.h"

#include <cmath>
#include <limits>

using namespace vorn;
using namespace vorn::navegacao;
using vorn::testes::BaseListas;

namespace {

TEST(CalculaRumoDistancia, BearingAndWholeMetresOfEachQuadrant)
{
    struct Caso {
        double x2, y2; // from (0, 0)
        QString rumo;  // as the route list shows it
        double distancia;
    };
    const Caso casos[] = {
        {0, 100, "0.", 100},
        {100, 0, "90.", 100},
        {0, -100, "180.", 100},
        {-100, 0, "270.", 100},
        {-100, 100, "315.", 141},
        {100, -100, "135.", 141},
        {-100, -100, "225.", 141},
        {3, 4, "36.87", 5},
        // Less than a metre: no distance, so no bearing either.
        {0.3, 0.4, "0", 0},
        {0, 0, "0", 0},
    };
    for (const Caso& c : casos) {
        const RumoDistancia rd = calculaRumoDistancia(0, 0, c.x2, c.y2);
        EXPECT_EQ(textoRumoPerna(rd), c.rumo) << c.x2 << "," << c.y2;
        EXPECT_EQ(rd.distancia, c.distancia) << c.x2 << "," << c.y2;
        // The same from anywhere on the plane.
        EXPECT_EQ(calculaRumoDistancia(250000, 180000, 250000 + c.x2, 180000 + c.y2).rumo, rd.rumo);
    }
    EXPECT_NEAR(calculaRumoDistancia(0, 0, 3, 4).rumo, 36.8699f, 1e-4);
    EXPECT_NEAR(calculaRumoDistancia(0, 0, 0.3, 0.4).rumo, 36.8699f, 1e-4);
    EXPECT_EQ(calculaRumoDistancia(5, 5, 5, 5).rumo, -57238.484375f);
}

TEST(TextoPerna, DistanceAndFlightTimeTexts)
{
    const std::pair<double, QString> distancias[] = {
        {3000, "3."}, {0, "0."}, {12340, "12.34"}, {12345, "12.35"}, {999, "1."}, {123456789, "123456.79"},
    };
    for (const auto& [m, texto] : distancias) EXPECT_EQ(textoDistanciaPerna(m), texto) << m;

    const std::pair<double, QString> tempos[] = {
        {0, "00:0"},   {7.9, "00:7"}, {59.9, "00:59"},  {60.4, "1:0"},
        {61, "1:1"},   {65, "1:5"},   {90.5, "1:30"},   {91.5, "1:32"},
        {100, "1:40"}, {160, "2:40"}, {1439.6, "24:0"}, {std::numeric_limits<double>::quiet_NaN(), ""},
        {1e12, ""},
    };
    for (const auto& [minutos, texto] : tempos) EXPECT_EQ(textoTempoPerna(minutos), texto) << minutos;
}

TEST(TempoVoo, OnlyAPositiveSpeedGivingAFiniteTimeGivesATime)
{
    EXPECT_EQ(tempoVoo(300000, 180), 100);
    EXPECT_EQ(textoTempoPerna(*tempoVoo(300000, 180)), "1:40");
    EXPECT_EQ(textoTempoPerna(*tempoVoo(3000, 180)), "00:1");
    // 1e-308 km/h: the time itself is beyond a double.
    for (const double v :
         {0.0, -180.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e-308})
        EXPECT_FALSE(tempoVoo(3000, v)) << v;
}

TEST_F(BaseListas, WorkingSpeedOfACallSign)
{
    insere(topo, "aereos", "codigo, indicativo, modelo, tipo", {"A1", "HEBL01", "AS350 B3", "h"});
    insere(topo, "aereos", "codigo, indicativo, modelo, tipo", {"A2", "HEBM02", "Sem Ficha", "h"});
    insere(topo, "aereos", "codigo, indicativo, modelo, tipo", {"A3", "AVBP03", "Sem Velocidade", "a"});
    insere(topo, "aereos", "codigo, indicativo, modelo, tipo", {"A4", "AVBM04", "Parado", "a"});
    insere(topo, "aereos", "codigo, indicativo, modelo, tipo", {"A5", "AVBM05", "Texto", "a"});
    insere(topo, "aercaracteristicas", "modelo, vtrabalho", {"as350 b3", 220});
    insere(topo, "aercaracteristicas", "modelo, vtrabalho", {"Sem Velocidade", QVariant()});
    insere(topo, "aercaracteristicas", "modelo, vtrabalho", {"Parado", 0});
    insere(topo, "aercaracteristicas", "modelo, vtrabalho", {"Texto", "rápido"});
    using E = Velocidade::Estado;
    const std::pair<QString, E> casos[] = {
        {"hebl01", E::Valida},   {"HEBM02", E::SemModelo}, {"AVBP03", E::Invalida},  {"AVBM04", E::Invalida},
        {"AVBM05", E::Invalida}, {"", E::SemAeronave},     {"XPTO", E::SemAeronave},
    };
    for (const auto& [indicativo, estado] : casos)
        EXPECT_EQ(velocidadeTrabalho(topo, indicativo).estado, estado) << indicativo.toStdString();
    EXPECT_EQ(velocidadeTrabalho(topo, "HEBL01").kmh, 220);
    EXPECT_EQ(velocidadeTrabalho(topo, "AVBP03").modelo, "Sem Velocidade");

    // The key of a row of the aircraft list gives its call-sign.
    EXPECT_EQ(indicativoDaAeronave(topo, "a3"), std::optional<QString>("AVBP03"));
    EXPECT_FALSE(indicativoDaAeronave(topo, "A9"));
    EXPECT_FALSE(indicativoDaAeronave(topo, QVariant()));
}

// Aircraft may share a key and a call-sign: the row chosen in the list is
// the aircraft, its own model times the legs.
TEST_F(BaseListas, EachAircraftRowIsItself)
{
    insere(topo, "aereos", "codigo, indicativo, modelo, tipo", {"D1", "HEDU01", "Rápido", "h"});
    insere(topo, "aereos", "codigo, indicativo, modelo, tipo", {"D1", "HEDU01", "Lento", "h"});
    insere(topo, "aereos", "codigo, indicativo, modelo, tipo", {"D1", "HEDU02", "Lento", "h"});
    insere(topo, "aercaracteristicas", "modelo, vtrabalho", {"Rápido", 240});
    insere(topo, "aercaracteristicas", "modelo, vtrabalho", {"Lento", 120});

    EXPECT_EQ(indicativoDaAeronave(topo, "D1", 3), std::optional<QString>("HEDU02"));
    EXPECT_EQ(indicativoDaAeronave(topo, "d1", 2), std::optional<QString>("HEDU01"));
    EXPECT_EQ(velocidadeTrabalho(topo, "HEDU01", 2).kmh, 120);
    EXPECT_EQ(velocidadeTrabalho(topo, "HEDU01", 1).kmh, 240);
    // No row given: the first with the key or call-sign.
    EXPECT_EQ(indicativoDaAeronave(topo, "D1"), std::optional<QString>("HEDU01"));
    EXPECT_EQ(velocidadeTrabalho(topo, "HEDU01").kmh, 240);
    // A row that no longer has the key is no aircraft; one that no longer has
    // the call-sign leaves the first with it.
    EXPECT_FALSE(indicativoDaAeronave(topo, "D1", 99));
    EXPECT_EQ(velocidadeTrabalho(topo, "HEDU01", 3).kmh, 240);
}

} // namespace

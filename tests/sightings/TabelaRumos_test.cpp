#include "sightings/TabelaRumos.h"

#include "platform/NumText.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vorn;
using namespace vorn::sightings;

namespace {

TEST(CentesimasKm, RoundsAsTheTwoDecimalFormatReadBack)
{
    // Halves of the decimal text (1.005 is 1.00499... in binary) and values
    // near them.
    std::vector<double> valores = {0,     0.004, 0.005,  0.015,  0.125,  0.5,       1.005,          2.675,
                                   9.995, 9.996, 12.345, 12.346, 99.995, 0.0049999, 183.6150000001, 1234.565};
    std::mt19937 g(7);
    std::uniform_real_distribution<double> km(0, 800);
    for (int i = 0; i < 20000; ++i) valores.push_back(km(g));
    for (int c = 0; c < 100000; c += 7) valores.push_back(c / 1000.0 + 0.005);
    for (double v : valores) {
        const double esperado = leadingNumber(formatMask(v, u"##.##"));
        ASSERT_EQ(kmDuasCasas(v), esperado) << v;
    }
}

struct CaixaCase {
    const char* nome;
    std::int32_t xA, yA;
    int rumo;
    std::int32_t xB, yB;
    const char* rumoB;
    int valida;
    double km;
};

// Crossings on the edges of the mainland box: a horizontal sight line of B
// met by A looking north (A first), and a vertical one of B met by A looking
// west (B first: its bearing is north).
TEST(TestaCruzamento, CountsOnlyStrictlyInsideTheMainlandBox)
{
    const CaixaCase casos[] = {
        {"x no limite oeste", 50000, 200000, 0, 100000, 300000, "270", 0, 0},
        {"x um metro dentro", 50001, 200000, 0, 100000, 300000, "270", 1, 100},
        {"x no limite este", 380000, 200000, 0, 300000, 300000, "90", 0, 0},
        {"x um metro dentro a este", 379999, 200000, 0, 300000, 300000, "90", 1, 100},
        {"y no limite norte", 300000, 586000, 270, 200000, 100000, "0", 0, 0},
        {"y um metro dentro", 300000, 585999, 270, 200000, 100000, "0", 1, 100},
        {"y no limite sul", 300000, -200, 270, 200000, 100000, "180", 0, 0},
        {"y um metro dentro a sul", 300000, -199, 270, 200000, 100000, "180", 1, 100},
        {"posto coincidente", 200000, 200000, 45, 200000, 200000, "90", 0, 0},
        {"visadas divergentes", 200000, 200000, 180, 210000, 210000, "0", 0, 0},
    };
    for (const auto& c : casos) {
        const Cruzamento r = testaCruzamento(c.xA, c.yA, c.rumo, c.xB, c.yB, QString::fromLatin1(c.rumoB));
        EXPECT_EQ(r.valida, c.valida) << c.nome;
        EXPECT_EQ(r.km, c.km) << c.nome;
    }
}

// A detection due north or south: each crossing lies on its sight line, not
// on the detecting post nor far beyond it.
TEST(PreencheTabelaRumos, NorthAndSouthDetectionsCrossOnTheirSightLine)
{
    const std::int32_t xB = 200000, yB = 200000;
    for (const char* rumoB : {"0", "360", "180"}) {
        const bool norte = QString::fromLatin1(rumoB) != QStringLiteral("180");
        // The scanned post 10 km east of the line, 20 km along it.
        const std::int32_t xA = 210000, yA = norte ? 220000 : 180000;
        TabelaRumos t{};
        preencheTabelaRumos(t, xA, yA, xB, yB, QString::fromLatin1(rumoB));
        EXPECT_EQ(t[270][2], 1) << rumoB;
        EXPECT_EQ(t[270][3], 10) << rumoB;
        int validas = 0;
        for (int i = 0; i < 360; ++i) {
            EXPECT_EQ(t[i][1], i);
            if (t[i][2] == 0) {
                EXPECT_EQ(t[i][3], 0);
                continue;
            }
            ++validas;
            // Where bearing i from A meets the line x = xB, measured from A.
            const double b = i * PI / 180;
            const double ao = 10000 / std::fabs(std::sin(b));
            EXPECT_NEAR(t[i][3], ao / 1000, 0.02) << rumoB << " bearing " << i;
        }
        EXPECT_GT(validas, 90) << rumoB;
        EXPECT_EQ(t[0][0], 0);
        EXPECT_EQ(t[360][1], 0);
    }
}

// A table whose crossing bearings are the given closed ranges.
TabelaRumos tabelaCom(std::initializer_list<std::pair<int, int>> corridas)
{
    TabelaRumos t{};
    for (int i = 0; i < 360; ++i) t[i][1] = i;
    for (const auto& [de, ate] : corridas)
        for (int i = de; i <= ate; ++i) {
            t[i][2] = 1;
            t[i][3] = 10 + i / 100.0;
        }
    return t;
}

struct IntervaloCase {
    const char* nome;
    TabelaRumos t;
    int baixo, alto;                              // as the list writes them
    std::optional<int> extremoBaixo, extremoAlto; // as the labels show them
};

TEST(CalculaIntervaloRumos, RunsOfCrossingBearings)
{
    const IntervaloCase casos[] = {
        {"uma corrida", tabelaCom({{40, 75}}), 40, 75, 40, 75},
        {"pelo norte", tabelaCom({{350, 359}, {0, 10}}), 350, 10, 350, 10},
        {"nenhum cruzamento", tabelaCom({}), 1000, 0, std::nullopt, std::nullopt},
        {"a comecar em 0", tabelaCom({{0, 10}}), 1000, 10, std::nullopt, 10},
        {"so o 0", tabelaCom({{0, 0}}), 1000, 0, std::nullopt, 0},
        {"a acabar em 359", tabelaCom({{300, 359}}), 300, 359, 300, 359},
    };
    for (const auto& c : casos) {
        const IntervaloRumos r = calculaIntervaloRumos(c.t);
        EXPECT_EQ(r.baixo(), c.baixo) << c.nome;
        EXPECT_EQ(r.alto(), c.alto) << c.nome;
        EXPECT_EQ(r.extremoBaixo(), c.extremoBaixo) << c.nome;
        EXPECT_EQ(r.extremoAlto(c.t), c.extremoAlto) << c.nome;
    }
}

TEST(TextoExtremo, BearingDegreesAndKm)
{
    TabelaRumos t{};
    t[123][3] = 12.35;
    t[7][3] = 7;
    EXPECT_EQ(textoExtremo(t, 123), QStringLiteral("123º 12.35km"));
    EXPECT_EQ(textoExtremo(t, 7), QStringLiteral("7º 7km"));
}

TEST(TextoDespejo, ValuesStartAtTheFourteenCharacterZones)
{
    TabelaRumos t{};
    t[0] = {0, 0, 1, 12.35};
    t[1] = {1, 1, 0, 0};
    t[2] = {0, 2, 1, 123.4};
    t[3] = {-1.5, 3, 1, 0.5};
    const QByteArray d = textoDespejo(t);
    const QList<QByteArray> linhas = d.split('\n');
    ASSERT_EQ(linhas.size(), 361); // 360 lines, each ended by CR LF
    // Values at columns 1, 15, 29 and 43.
    const auto linha = [](const char* a, const char* b, const char* c, const char* e) {
        return QByteArray(a).leftJustified(14) + QByteArray(b).leftJustified(14) + QByteArray(c).leftJustified(14)
               + QByteArray(e) + '\r';
    };
    EXPECT_EQ(linhas[0], linha(" 0 ", " 0 ", " 1 ", " 12.35 "));
    EXPECT_EQ(linhas[1], linha(" 1 ", " 1 ", " 0 ", " 0 "));
    EXPECT_EQ(linhas[2], linha(" 0 ", " 2 ", " 1 ", " 123.4 "));
    EXPECT_EQ(linhas[3], linha("-1.5 ", " 3 ", " 1 ", " 0.5 "));
    EXPECT_EQ(linhas[359], linha(" 0 ", " 0 ", " 0 ", " 0 "));
    EXPECT_EQ(linhas[0].indexOf("12.35"), 43);
    EXPECT_TRUE(linhas[360].isEmpty());
}

// The dump of a scan against a stored copy, byte for byte.
TEST(DespejoTabelaRumos, WritesTheTableIntoTheProgramFolder)
{
    TempHome pasta;
    ASSERT_TRUE(pasta.isValid());
    TabelaRumos t{};
    preencheTabelaRumos(t, 203000, 176000, 246000, 188500, QStringLiteral("291.5"));
    despejoTabelaRumos(QStringLiteral("lixo.txt"), t);
    QFile escrito(pasta.filePath(QStringLiteral("lixo.txt")));
    ASSERT_TRUE(escrito.open(QIODevice::ReadOnly));
    QFile guardado(QStringLiteral(VORN_SOURCE_DIR "/tests/sightings/expected/lixo.txt"));
    ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
    EXPECT_EQ(escrito.readAll(), guardado.readAll());
}

TEST(DespejoTabelaRumos, AFolderThatCannotBeWrittenIsAnError)
{
    TempHome pasta;
    ASSERT_TRUE(pasta.isValid());
    ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("lixo.txt"))); // a folder in the file's place
    TabelaRumos t{};
    EXPECT_THROW(despejoTabelaRumos(QStringLiteral("lixo.txt"), t), std::exception);
}

} // namespace

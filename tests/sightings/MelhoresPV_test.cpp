/*
 * Tests the best-post and best-zone calculations: km and score formats, the point 25 km along a
 * bearing, the score pontuacaoPV gives a post, both column sets, and the lists built from one
 * first detection. melhoresPV gives one row per usable post with 369 cells: nine fixed values,
 * then the crossing distance for each bearing from 0 to 359. It also keeps the bearing table of
 * the post named in the combo. melhorZona gives a 101 by 101 grid of candidate points with 15
 * cells each. Several tests recompute a row with preencheTabelaRumos and calculaIntervaloRumos to
 * check that the list agrees.
 */
#include "sightings/MelhoresPV.h"

#include "geo/CodigoPV.h"
#include "platform/NumText.h"
#include "support/ImprimeQt.h"

#include <QList>
#include <QSet>
#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace vorn;
using namespace vorn::sightings;
using vorn::CodigoPV::PostoVigia;

namespace {

// Column numbers of the list.
enum { PV, RMIN, DMIN, RMAX, DMAX, RRPVS, DISTF, DISTR, VAL, X, Y, NAZI, NTAZI, MAZI, MTAZI };

TEST(TextoKm, TwoDecimalsAndTheBarePoint)
{
    const struct {
        double km;
        const char* texto;
    } casos[] = {
        {12.346, "12.35"}, {12, "12."}, {0.5, ".5"}, {7, "7."}, {0, "."}, {9.996, "10."},
    };
    for (const auto& c : casos) EXPECT_EQ(textoKm(c.km), QString::fromLatin1(c.texto)) << c.km;
}

TEST(TextoCentesimas, WritesWhatTheNumberTextWrites)
{
    // Checks every hundredth from 0 to 2000 km against the general formatters: textoCentesimas
    // must match numText, and textoKmCentesimas the ##.## mask, which drops the leading zero, as
    // .05 shows.
    for (std::int64_t c = 0; c <= 200000; ++c) {
        ASSERT_EQ(textoCentesimas(c), numText(c / 100.0)) << c;
        ASSERT_EQ(textoKmCentesimas(c), formatMask(c / 100.0, u"##.##")) << c;
    }
    EXPECT_EQ(textoCentesimas(1235), QStringLiteral("12.35"));
    EXPECT_EQ(textoCentesimas(700), QStringLiteral("7"));
    EXPECT_EQ(textoCentesimas(50), QStringLiteral("0.5"));
    EXPECT_EQ(textoKmCentesimas(5), QStringLiteral(".05"));
}

// Zero padding makes the text order follow the distance: 5 gives 005. and 12.34 gives 012.34, but
// 0 gives 00. and 9.996 rounds up to 010. A value of 10000 km gives an empty text.
TEST(TextoDistF, PrefixedByTheValueItShows)
{
    const struct {
        double km;
        const char* texto;
    } casos[] = {
        {5, "005."}, {12.34, "012.34"}, {123.4, "123.4"},     {9.996, "010."},
        {0, "00."},  {99.999, "100."},  {9999.99, "9999.99"}, {10000, ""},
    };
    for (const auto& c : casos) EXPECT_EQ(textoDistF(c.km), QString::fromLatin1(c.texto)) << c.km;
}

// Bearings run clockwise from north, 0 towards +y and 90 towards +x, and results are rounded to
// whole metres: at 45 degrees, 25000 × sin 45 = 17677.7, giving 217678.
TEST(PontoReferencia25, TwentyFiveKmAlongTheBearing)
{
    const struct {
        double rumo;
        std::int32_t x, y;
    } casos[] = {
        {0, 200000, 225000}, {90, 225000, 200000}, {180, 200000, 175000}, {270, 175000, 200000}, {45, 217678, 217678},
    };
    for (const auto& c : casos) {
        const PontoInteiro p = pontoReferencia25(200000, 200000, c.rumo);
        EXPECT_EQ(p.x, c.x) << c.rumo;
        EXPECT_EQ(p.y, c.y) << c.rumo;
    }
}

// One scoring case: DistF and DistR as the list writes them, the bearing to the post as a number,
// the detection bearing as text, and the count of stable bearings.
struct PontuacaoCase {
    const char* nome;
    const char* distF;
    const char* distR;
    double rrpvs;
    const char* rumo;
    int nAzi;
    const char* val; // "0": not scored
};

// A post scores 50 − DistF + DistR + NAzi, with at least three integer digits: 50 − 12.5 + 8.25 +
// 30 gives 075.75, and a whole score has no point, as in 041. It scores 0 when DistF reaches 50,
// when DistR reaches 25, or when NAzi is 10 or fewer. It also scores 0 when the post bearing is
// within 15 degrees of the detection bearing or its opposite, counted across north: 355 against 5
// fails, 10 against 350 scores.
TEST(PontuacaoPV, ScoresNearPostsOffTheSightLineWithManyStableBearings)
{
    const PontuacaoCase casos[] = {
        {"exemplo", "012.5", "8.25", 60, "0", 30, "075.75"},
        {"DistF 49.99", "049.99", "0.", 60, "0", 11, "011.01"},
        {"DistF 50", "050.", "0.", 60, "0", 30, "0"},
        {"DistR 24.99", "040.", "24.99", 60, "0", 11, "045.99"},
        {"DistR 25", "040.", "25.", 60, "0", 30, "0"},
        {"diferenca 15", "040.", "1.", 75, "60", 30, "0"},
        {"diferenca 15.01", "040.", "1.", 75.01, "60", 30, "041"},
        {"diferenca 165", "040.", "1.", 225, "60", 30, "0"},
        {"diferenca 164.99", "040.", "1.", 224.99, "60", 30, "041"},
        {"diferenca 195", "040.", "1.", 255, "60", 30, "0"},
        {"diferenca 195.01", "040.", "1.", 255.01, "60", 30, "041"},
        {"355 contra 5", "040.", "1.", 355, "5", 30, "0"},
        {"5 contra 355", "040.", "1.", 5, "355", 30, "0"},
        {"10 contra 350 (20 graus)", "040.", "1.", 10, "350", 30, "041"},
        {"NAzi 10", "040.", "1.", 60, "0", 10, "0"},
        {"NAzi 11", "040.", "1.", 60, "0", 11, "022"},
        {"o proprio posto", "00.", ".", CodigoPV::RUMO_COINCIDENTES, "0", 0, "0"},
        {"mais de 100", "00.", "20.", 90, "0", 300, "370"},
    };
    for (const auto& c : casos) {
        const Pontuacao p = pontuacaoPV(QString::fromLatin1(c.distF), QString::fromLatin1(c.distR), numText(c.rrpvs),
                                        QString::fromLatin1(c.rumo), c.nAzi);
        EXPECT_EQ(p.texto, QString::fromLatin1(c.val)) << c.nome;
        // Blue marks exactly the scored rows.
        EXPECT_EQ(p.azul, QString::fromLatin1(c.val) != QStringLiteral("0")) << c.nome;
    }
}

// The enum indexes both lists. In the post list, index 9 and on are bearings 0 to 359, each 100
// twips wide; X onwards applies only to the 15-column zone list. In both lists only DISTF, DISTR
// and VAL are right aligned.
TEST(Colunas, HeadersWidthsAndAlignment)
{
    const auto& pv = colunasMelhoresPV();
    ASSERT_EQ(pv.size(), 369u);
    EXPECT_EQ(pv[0].cabecalho, QStringLiteral("PV"));
    EXPECT_EQ(pv[8].cabecalho, QStringLiteral("Val."));
    EXPECT_EQ(pv[9].cabecalho, QStringLiteral("0"));
    EXPECT_EQ(pv[368].cabecalho, QStringLiteral("359"));
    EXPECT_EQ(pv[1].largura, 500);
    EXPECT_EQ(pv[368].largura, 100);
    const auto& zona = colunasMelhorZona();
    ASSERT_EQ(zona.size(), 15u);
    EXPECT_EQ(zona[0].cabecalho, QStringLiteral("Ponto"));
    EXPECT_EQ(zona[14].cabecalho, QStringLiteral("MTAzi"));
    for (const auto* colunas : {&pv, &zona})
        for (std::size_t c = 0; c < colunas->size(); ++c)
            EXPECT_EQ((*colunas)[c].direita, c == DISTF || c == DISTR || c == VAL) << c;
}

// One detection from (200000, 200000) looking east; the posts around it.
const PrimeiraDeteccao LESTE{200000, 200000, QStringLiteral("90")};

// A post on the detection point has no crossing bearing: RMIN shows 1000 and RMAX 0, as
// calculaIntervaloRumos gives for an empty table. DMIN is empty, all 360 bearing cells are 0 and
// the score is 0. An empty combo name keeps no table.
TEST(MelhoresPV, TheDetectingPostItselfCannotObserve)
{
    const MelhoresPV r = melhoresPV(LESTE, {{QStringLiteral("PV1"), 200000, 200000, {}, {}}}, QString());
    ASSERT_EQ(r.linhas.size(), 1u);
    const QStringList l = r.linhas[0].textos();
    ASSERT_EQ(l.size(), 369);
    EXPECT_EQ(l.mid(0, 9), (QStringList{"PV1", "1000", "", "0", "0", "-57238.48", "00.", ".", "0"}));
    for (int i = 0; i < 360; ++i) EXPECT_EQ(l[9 + i], QStringLiteral("0")) << i;
    EXPECT_FALSE(r.linhas[0].azul);
    EXPECT_FALSE(r.despejo);
}

TEST(MelhoresPV, RowsFollowTheTableAndTheScoreReadsThem)
{
    const std::vector<PostoVigia> postos = {
        {QStringLiteral("Sul"), 215000, 185000, {}, {}},    // south of the line: crosses it looking north
        {QStringLiteral("Longe"), 300000, 100000, {}, {}},  // beyond 50 km
        {QStringLiteral("Frente"), 230000, 200000, {}, {}}, // on the sight line ahead
        {QStringLiteral("Sem"), std::nan(""), 1, {}, {}},   // no usable position
    };
    // Rows keep the input order, and the post with a NaN x is left out. Only Sul is named in the
    // combo, so only its table is kept.
    const MelhoresPV r = melhoresPV(LESTE, postos, QStringLiteral("Sul"));
    ASSERT_EQ(r.linhas.size(), 3u);
    EXPECT_EQ(r.linhas[0].textos()[PV], QStringLiteral("Sul"));
    EXPECT_EQ(r.linhas[1].textos()[PV], QStringLiteral("Longe"));
    EXPECT_EQ(r.linhas[2].textos()[PV], QStringLiteral("Frente"));

    // The post named in the combo has its table kept, its first column 1.
    ASSERT_TRUE(r.despejo);
    const TabelaRumos& t = *r.despejo;
    for (int i = 0; i < 360; ++i) {
        EXPECT_EQ(t[i][0], 1) << i;
        // Each bearing cell is numText of that bearing's crossing distance in the kept table.
        EXPECT_EQ(r.linhas[0].textos()[9 + i], numText(t[i][3])) << i;
    }
    // Looking north from 15 km south of the line: 15 km.
    EXPECT_EQ(r.linhas[0].textos()[9 + 0], QStringLiteral("15"));
    const IntervaloRumos intervalo = calculaIntervaloRumos(t);
    EXPECT_EQ(r.linhas[0].textos()[RMIN], QString::number(intervalo.baixo()));
    EXPECT_EQ(r.linhas[0].textos()[RMAX], QString::number(intervalo.alto()));
    // Crossing bearings pass through north: from the post's west to its east.
    EXPECT_GT(intervalo.baixo(), 270);
    EXPECT_LT(intervalo.alto(), 90);

    const QStringList sul = r.linhas[0].textos();
    // RRPVS is the bearing from the detection point to the post, and DISTF their distance:
    // √(15000² + 15000²) = 21213 m, shown as 021.21.
    EXPECT_EQ(sul[RRPVS], numText(CodigoPV::calculaRumo(200000, 200000, 215000, 185000)));
    EXPECT_EQ(sul[DISTF], QStringLiteral("021.21"));
    EXPECT_EQ(sul[DISTR], QStringLiteral("15."));
    // Recounts the stable bearings from the cells: crossing bearings whose distance moved 0.50 km
    // or less from the previous bearing, with 0 wrapping back to 359. VAL must be what pontuacaoPV
    // gives with that count.
    int nAzi = 0;
    for (int i = 0; i < 360; ++i) {
        const double km = leadingNumber(sul[9 + i]), antes = leadingNumber(sul[9 + (i + 359) % 360]);
        if (t[i][2] == 1 && std::llround(std::fabs(km - antes) * 100) <= 50) ++nAzi;
    }
    EXPECT_GT(nAzi, 10);
    EXPECT_EQ(sul[VAL], pontuacaoPV(sul[DISTF], sul[DISTR], sul[RRPVS], LESTE.rumo, nAzi).texto);
    EXPECT_TRUE(r.linhas[0].azul);

    EXPECT_EQ(r.linhas[1].textos()[VAL], QStringLiteral("0")); // too far
    EXPECT_EQ(r.linhas[2].textos()[VAL], QStringLiteral("0")); // on the sight line
    EXPECT_FALSE(r.linhas[1].azul);
}

// A post 13.6 km behind the detecting post has eleven stable bearings, one
// of them moving its crossing by exactly 0.5 km: that one counts, so the post
// is scored (50 - 13.59 + 13.59 + 11); without it ten would not score.
TEST(MelhoresPV, ACrossingThatMovesExactlyHalfAKmIsStable)
{
    const MelhoresPV r =
        melhoresPV(LESTE, {{QStringLiteral("Atras"), 190000, 190800, {}, {}}}, QStringLiteral("Atras"));
    ASSERT_EQ(r.linhas.size(), 1u);
    ASSERT_TRUE(r.despejo);
    const QStringList l = r.linhas[0].textos();
    QList<int> meioKm;
    int estaveis = 0;
    for (int i = 0; i < 360; ++i) {
        if ((*r.despejo)[i][2] != 1) continue;
        // Each cell is rounded to whole hundredths before subtracting, so a move of exactly 0.50
        // km compares as 50 rather than drifting either side in floating point.
        const std::int64_t v = std::llabs(std::llround(leadingNumber(l[9 + i]) * 100)
                                          - std::llround(leadingNumber(l[9 + (i + 359) % 360]) * 100));
        if (v == 50) meioKm << i;
        if (v <= 50) ++estaveis;
    }
    EXPECT_EQ(meioKm.size(), 1) << "one bearing moves its crossing by exactly 0.5 km";
    EXPECT_EQ(estaveis, 11);
    EXPECT_EQ(l.mid(DISTF, 3), (QStringList{"013.59", "13.59", "061"}));
    EXPECT_TRUE(r.linhas[0].azul);
}

TEST(MelhoresPV, NoPostNamedInTheComboKeepsNoTable)
{
    // The combo name must match exactly: pv1 does not select PV1.
    EXPECT_FALSE(melhoresPV(LESTE, {{QStringLiteral("PV1"), 215000, 185000, {}, {}}}, QStringLiteral("pv1")).despejo);
}

// For a north bearing the reference point is (200000, 225000). Grid row j and column k lie at x =
// 200000 + (k − 50) km and y = 225000 + (j − 50) km, stored at index j × 101 + k. The corners
// therefore run from (150000, 175000) to (250000, 275000).
TEST(MelhorZona, GridAroundThePoint25KmAlongTheLine)
{
    const PrimeiraDeteccao norte{200000, 200000, QStringLiteral("0")};
    const std::vector<LinhaLista> l = melhorZona(norte);
    ASSERT_EQ(l.size(), 10201u);
    const auto ponto = [&](int j, int k) { return l[static_cast<std::size_t>(j * 101 + k)].textos(); };
    const struct {
        int j, k;
        const char* rotulo;
        double x, y;
    } cantos[] = {
        {0, 0, "00", 150000, 175000},     {50, 50, "5050", 200000, 225000}, {100, 100, "100100", 250000, 275000},
        {0, 100, "0100", 250000, 175000}, {100, 0, "1000", 150000, 275000},
    };
    for (const auto& c : cantos) {
        const QStringList p = ponto(c.j, c.k);
        ASSERT_EQ(p.size(), 15);
        EXPECT_EQ(p[PV], QString::fromLatin1(c.rotulo));
        EXPECT_EQ(p[X], numText(c.x)) << c.rotulo;
        EXPECT_EQ(p[Y], numText(c.y)) << c.rotulo;
    }
    EXPECT_EQ(l.front().textos()[PV], QStringLiteral("00"));
    EXPECT_EQ(l.back().textos()[PV], QStringLiteral("100100"));
    // Labels repeat; the coordinates tell the points apart.
    EXPECT_EQ(ponto(1, 11)[PV], ponto(11, 1)[PV]);
    EXPECT_NE(ponto(1, 11)[X], ponto(11, 1)[X]);
    // The detecting post is the point (25, 50).
    const QStringList posto = ponto(25, 50);
    EXPECT_EQ(posto.mid(RRPVS, 3), (QStringList{"-57238.48", "00.", "."}));
    EXPECT_EQ(posto.mid(NAZI, 4), (QStringList{"0", "0", "0", "0"}));
    EXPECT_EQ(posto[VAL], QStringLiteral("0"));
}

// Each grid point is scanned against the detection as a post would be: the
// range and the counts differ from point to point.
TEST(MelhorZona, EachPointHasItsOwnBearingTable)
{
    const PrimeiraDeteccao d{200000, 200000, QStringLiteral("60")};
    const std::vector<LinhaLista> l = melhorZona(d);
    const PontoInteiro ref = pontoReferencia25(d.xx, d.yy, 60);
    QSet<QString> ranges;
    for (const auto& [j, k] : {std::pair{0, 0}, {20, 70}, {50, 50}, {80, 30}, {100, 100}, {45, 62}}) {
        const QStringList p = l[static_cast<std::size_t>(j * 101 + k)].textos();
        // Lays out the point as melhorZona does, around the reference point 25 km along bearing
        // 60.
        const std::int32_t x = ref.x + (k - 50) * 1000, y = ref.y + (j - 50) * 1000;
        TabelaRumos t{};
        preencheTabelaRumos(t, x, y, 200000, 200000, d.rumo);
        int nTAzi = 0, nAzi = 0;
        std::int64_t somaT = 0, somaEstaveis = 0;
        for (int i = 0; i < 360; ++i) {
            // Crossings at 0.01 km or less count as 0 km before differences are taken, as the zone
            // list does.
            if (t[i][2] == 1 && t[i][3] <= 0.01) t[i][3] = 0;
        }
        for (int i = 0; i < 360; ++i) {
            if (t[i][2] != 1) continue;
            const std::int64_t v = std::llabs(std::llround(t[i][3] * 100) - std::llround(t[(i + 359) % 360][3] * 100));
            ++nTAzi;
            somaT += v;
            // Unlike the post list's count, a move of exactly 0.50 km is not stable here: only v
            // below 50 hundredths counts.
            if (v < 50) {
                ++nAzi;
                somaEstaveis += v;
            }
        }
        const IntervaloRumos r = calculaIntervaloRumos(t);
        EXPECT_EQ(p[RMIN], QString::number(r.baixo())) << j << "," << k;
        EXPECT_EQ(p[RMAX], QString::number(r.alto())) << j << "," << k;
        EXPECT_EQ(p[NTAZI], QString::number(nTAzi)) << j << "," << k;
        EXPECT_EQ(p[NAZI], QString::number(nAzi)) << j << "," << k;
        // Means are in km: the summed hundredths divided by 100 and by the count, or 0 when no
        // bearing is counted.
        EXPECT_EQ(p[MTAZI], nTAzi ? numText(somaT / 100.0 / nTAzi) : QStringLiteral("0")) << j << "," << k;
        // The stable bearings' mean is taken over the stable bearings only.
        EXPECT_EQ(p[MAZI], nAzi ? numText(somaEstaveis / 100.0 / nAzi) : QStringLiteral("0")) << j << "," << k;
        // Collects each point's range, distances and total count, so more than three distinct
        // combinations among the six points must appear.
        ranges.insert(p.mid(RMIN, 4).join(QLatin1Char(' ')) + p[NTAZI]);
    }
    EXPECT_GT(ranges.size(), 3);
}

} // namespace

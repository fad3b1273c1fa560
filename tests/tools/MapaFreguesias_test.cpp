// Reading the parish map's compact form: codes, names, rings converted to
// Gauss-Militar, and every way a damaged file is reported.
#include "MapaFreguesias.h"

#include "geo/Coordenadas.h"
#include "platform/Database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A parish line holds the letter F and four tab-separated fields: code, name, council and
// district.
const QByteArray FREGUESIA = "F\t070523\tUnião das freguesias de Évora (Sé)\tÉvora\tÉvora\n";
// A 0.02 degree square south-west of (-7.90, 38.58), a 0.005 degree hole in it.
const QByteArray QUADRADO = "E\t-79200000 385600000 200000 0 0 200000 -200000 0 0 -200000\n";
// E starts an outer ring and H starts a hole. The first pair is a longitude and latitude in
// ten-millionths of a degree, and each later pair is a step from the vertex before. This hole
// starts at (-7.915, 38.565) and steps 0.005 degrees back round to its start, so it lies inside
// QUADRADO.
const QByteArray BURACO = "H\t-79150000 385650000 50000 0 0 50000 -50000 0 0 -50000\n";

class MapaFreguesiasTest : public ::testing::Test {
protected:
    // These helpers use EXPECT rather than ASSERT because gtest's fatal assertions only work in
    // functions returning void. The QFile closes when it goes out of scope, so the text is on disk
    // before leMapa reads the returned path.
    QString escreve(const QByteArray& texto)
    {
        const QString f = dir.filePath("freguesias.txt");
        QFile ficheiro(f);
        EXPECT_TRUE(ficheiro.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ficheiro.write(texto);
        return f;
    }
    // The expected points go through the same WGS84 to Gauss-Militar conversion, so they can be
    // compared with the read vertices exactly.
    mapa::Ponto gm(double lat, double lon)
    {
        mapa::Ponto p;
        EXPECT_TRUE(Coordenadas::WGS84ParaHayfordGauss(lat, lon, p.x, p.y));
        return p;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(MapaFreguesiasTest, ReadsCodesNamesAndRingsInGaussMilitar)
{
    // The comment line ends in CR LF and must be skipped. The second parish has a lettered code
    // and two small rings, each 0.0001 degrees wide, at longitudes -7.80 and -7.81.
    const mapa::Mapa m = mapa::leMapa(escreve("# comment\r\n" + FREGUESIA + QUADRADO + BURACO
                                              + "F\t0302FA\tUnião das freguesias de Milhazes, Vilar de Figos e Faria\t"
                                                "Barcelos\tBraga\n"
                                              + "E\t-78000000 385600000 1000 0 0 1000 -1000 0 0 -1000\n"
                                                "E\t-78100000 385600000 1000 0 0 1000 -1000 0 0 -1000\n"));
    ASSERT_EQ(m.freguesias.size(), 2u);
    const mapa::Freguesia& f = m.freguesias[0];
    EXPECT_EQ(f.ine, 70523);
    EXPECT_EQ(f.codigoMapa, "070523");
    EXPECT_EQ(f.nome, "União das freguesias de Évora (Sé)");
    EXPECT_EQ(f.concelho, "Évora");
    EXPECT_EQ(f.distrito, "Évora");
    ASSERT_EQ(f.partes.size(), 1u);
    // Five vertices: the four corners, then the start repeated to close the ring.
    ASSERT_EQ(f.partes[0].exterior.size(), 5u);
    ASSERT_EQ(f.partes[0].buracos.size(), 1u);
    // Each vertex is the sum of the steps before it, converted by the program's own conversion.
    const mapa::Ponto sw = gm(38.56, -7.92), ne = gm(38.58, -7.90);
    EXPECT_EQ(f.partes[0].exterior[0].x, sw.x);
    EXPECT_EQ(f.partes[0].exterior[0].y, sw.y);
    EXPECT_EQ(f.partes[0].exterior[2].x, ne.x);
    EXPECT_EQ(f.partes[0].exterior[2].y, ne.y);
    EXPECT_EQ(f.partes[0].exterior[4].x, sw.x);
    // In Gauss-Militar the west edge is not a straight north line, so the north-west vertex may
    // lie further west than the south-west one. The box takes whichever x is smaller, and ymax
    // likewise takes the larger y.
    EXPECT_DOUBLE_EQ(f.xmin, std::min(sw.x, f.partes[0].exterior[3].x));
    EXPECT_DOUBLE_EQ(f.ymax, std::max(ne.y, f.partes[0].exterior[3].y));

    // Inside the ring but not in its hole.
    const mapa::Ponto dentro = gm(38.57, -7.918), noBuraco = gm(38.5675, -7.9125);
    EXPECT_TRUE(f.contem(dentro.x, dentro.y));
    EXPECT_FALSE(f.contem(noBuraco.x, noBuraco.y));
    const mapa::Ponto meio = f.pontoInterior();
    EXPECT_TRUE(f.contem(meio.x, meio.y));
    // A fixed seed gives the same 50 random points on every run.
    escrita::Aleatorio rnd(1);
    for (int i = 0; i < 50; ++i) {
        const mapa::Ponto p = f.pontoAleatorio(rnd);
        EXPECT_TRUE(f.contem(p.x, p.y));
    }
    // The area uses about 111000 m per degree of latitude and 87000 m per degree of longitude near
    // 38.6 degrees north. The tolerance is 5% of the outer square.
    EXPECT_NEAR(f.area(), (0.02 * 0.02 - 0.005 * 0.005) * 111000 * 87000, 0.02 * 0.02 * 111000 * 87000 * 0.05);

    // A lettered code and a parish in two parts.
    EXPECT_EQ(m.freguesias[1].ine, 30278);
    EXPECT_EQ(m.freguesias[1].partes.size(), 2u);
    // The index returns the position of the parish in m.freguesias, or -1 for a point in a hole or
    // beyond the map's bounding box.
    const mapa::IndiceMapa indice(m);
    EXPECT_EQ(indice.freguesia(dentro.x, dentro.y), 0);
    EXPECT_EQ(indice.freguesia(noBuraco.x, noBuraco.y), -1);
    EXPECT_EQ(indice.freguesia(m.xmax + 1, m.ymin), -1);
}

TEST(MapaFreguesiasCodigos, LetteredCodesOfBarcelosGetUnusedCodesOfTheirCouncil)
{
    // Each code is listed with its expected INE number, and 0 stands for no value. Lettered codes
    // map only under 0302 with the upper-case letters FA to FH. FI, another council, lower case, a
    // wrong length, a space, a sign and the empty string all give no value.
    const std::pair<const char16_t*, int> casos[] = {
        {u"010103", 10103}, {u"181710", 181710}, {u"0302FA", 30278}, {u"0302FB", 30280}, {u"0302FC", 30281},
        {u"0302FD", 30284}, {u"0302FE", 30285},  {u"0302FF", 30286}, {u"0302FG", 30288}, {u"0302FH", 30289},
        {u"0302FI", 0},     {u"0303FA", 0},      {u"0302fa", 0},     {u"10103", 0},      {u"0101031", 0},
        {u"01 103", 0},     {u"-10103", 0},      {u"", 0},
    };
    for (const auto& [codigo, ine] : casos)
        EXPECT_EQ(mapa::codigoINE(QStringView(codigo)).value_or(0), ine) << QString::fromUtf16(codigo).toStdString();
}

TEST_F(MapaFreguesiasTest, ADamagedFileIsReportedWithItsLine)
{
    const struct {
        const char* caso;
        QByteArray texto;
        const char* mensagem;
    } casos[] = {
        {"empty", "", "não tem freguesias"},
        {"comments only", "# nada\n", "não tem freguesias"},
        {"unknown line", "X\t1\n", "na linha 1: linha desconhecida"},
        {"no tab after the letter", "F070523\n", "na linha 1: linha desconhecida"},
        {"ring before any parish", QUADRADO, "na linha 1: um contorno antes de qualquer freguesia"},
        {"hole before its ring", "#\n" + FREGUESIA + BURACO, "na linha 3: um buraco antes do contorno"},
        {"lettered code of another council", "F\t0303FA\tX\tY\tZ\n", "código de freguesia '0303FA' inválido"},
        {"short code", "F\t70523\tX\tY\tZ\n", "código de freguesia '70523' inválido"},
        {"repeated code", FREGUESIA + QUADRADO + FREGUESIA + QUADRADO,
         "na linha 3: código de freguesia 070523 repetido"},
        {"missing field", "F\t070523\tSé\tÉvora\n", "deve ter código, nome, concelho e distrito"},
        {"extra field", "F\t070523\tSé\tÉvora\tÉvora\tx\n", "deve ter código, nome, concelho e distrito"},
        {"blank name", "F\t070523\t \tÉvora\tÉvora\n", "nome vazio na freguesia 070523"},
        {"letter in a number", FREGUESIA + "E\t-79200000 38560000x 0 0\n", "na linha 2: número inválido"},
        {"number beyond 64 bits", FREGUESIA + "E\t99999999999999999999 0\n", "na linha 2: número inválido"},
        {"step beyond the globe", FREGUESIA + "E\t9223372036854775807 0 0 0 0 0 0 0\n", "vértice fora do continente"},
        {"vertex in the sea far away", FREGUESIA + "E\t-79200000 0 1 0 0 1 -1 -1\n", "vértice fora do continente"},
        {"longitude without latitude", FREGUESIA + "E\t-79200000 385600000 1\n", "longitude sem latitude"},
        {"open ring", FREGUESIA + "E\t-79200000 385600000 200000 0 0 200000 -200000 0 0 -1\n", "anel aberto"},
        {"three vertices", FREGUESIA + "E\t-79200000 385600000 200000 0 -200000 0\n", "menos de 4 vértices"},
        {"parish without outline", FREGUESIA, "a freguesia 070523 não tem contorno"},
    };
    // SCOPED_TRACE labels any failure with the case name. Each text must make leMapa throw a
    // DbError with FormatoNaoReconhecido and a message holding both the given words and the file's
    // name.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            mapa::leMapa(escreve(c.texto));
            // This line is reached only if leMapa returns normally.
            ADD_FAILURE() << "no error";
        } catch (const platform::DbError& e) {
            EXPECT_EQ(e.numero, platform::dberro::FormatoNaoReconhecido);
            EXPECT_TRUE(e.descricao.contains(c.mensagem)) << e.descricao.toStdString();
            EXPECT_TRUE(e.descricao.contains("freguesias.txt")) << e.descricao.toStdString();
        }
    }
}

TEST_F(MapaFreguesiasTest, AMissingFileIsNamed)
{
    try {
        // A file that does not exist gives FicheiroNaoEncontrado rather than the format error, and
        // the message names the path.
        mapa::leMapa(dir.filePath("nao-existe.txt"));
        ADD_FAILURE() << "no error";
    } catch (const platform::DbError& e) {
        EXPECT_EQ(e.numero, platform::dberro::FicheiroNaoEncontrado);
        EXPECT_TRUE(e.descricao.startsWith("Não foi possível ler o mapa das freguesias")) << e.descricao.toStdString();
        EXPECT_TRUE(e.descricao.contains("nao-existe.txt"));
    }
}

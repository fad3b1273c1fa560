/*
 * Tests for the GPX position reader. lerUltimoPontoGpxTexto picks the track point with the latest
 * time from a text, and lerUltimoPontoGpx and leFicheiroGps do the same starting from a file, read
 * only up to TAMANHO_MAXIMO_GPS. textosEntregaGps turns a position into texts only for points
 * north and west, and mensagensPosicoesGpx gives one message per line that holds a point. trilho
 * builds the sample track and gravaFicheiro writes it into a temporary directory. An empty
 * PosicaoGPS{} is what every reader gives when it finds no point.
 */
#include "place/GPS.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vorn::place::ficheiroGpsExiste;
using vorn::place::leFicheiroGps;
using vorn::place::lerUltimoPontoGpx;
using vorn::place::lerUltimoPontoGpxTexto;
using vorn::place::mensagensPosicoesGpx;
using vorn::place::PosicaoGPS;
using vorn::place::TAMANHO_MAXIMO_GPS;
using vorn::place::textosEntregaGps;

namespace {

// A track as a GPS logger writes it: header, metadata time, bounds, one
// element per line, the time on a line of its own.
QString trilho(const QString& fimLinha)
{
    // The third point is last in the file but has an earlier time (10:00:03) than the second
    // (10:00:05), so the second is expected. The metadata time of 11:00 is later than both, but it
    // sits outside any trkpt and must not be taken.
    const QStringList linhas = {
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        R"(<gpx version="1.1" creator="logger" xmlns="http://www.topografix.com/GPX/1/1">)",
        R"(<metadata><time>2009-07-14T11:00:00Z</time>)",
        R"(<bounds minlat="38.40" minlon="-8.40" maxlat="38.60" maxlon="-8.10"/></metadata>)",
        R"(<trk><name>Ocorrência</name><trkseg>)",
        R"(<trkpt lat="38.500000" lon="-8.250000">)",
        R"(  <ele>112.4</ele>)",
        R"(  <time>2009-07-14T10:00:00Z</time>)",
        R"(</trkpt>)",
        R"(<trkpt lat="38.512345" lon="-8.241000">)",
        R"(  <ele>113.0</ele>)",
        R"(  <time>2009-07-14T10:00:05Z</time>)",
        R"(</trkpt>)",
        R"(<trkpt lat="38.505000" lon="-8.245000">)",
        R"(  <time>2009-07-14T10:00:03Z</time>)",
        R"(</trkpt>)",
        R"(</trkseg></trk></gpx>)",
    };
    // join only puts the ending between lines, so the final + gives the closing tag an ending too,
    // as a logger writing line by line would.
    return linhas.join(fimLinha) + fimLinha;
}

QString gravaFicheiro(const QTemporaryDir& dir, const QString& nome, const QByteArray& dados)
{
    const QString caminho = dir.filePath(nome);
    QFile f(caminho);
    // EXPECT rather than ASSERT: a gtest ASSERT can only be used in a function returning void, and
    // this one returns the path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The QFile is closed when it goes out of scope at the return, so the bytes are on disk before
    // the caller reads the path.
    f.write(dados);
    return caminho;
}

} // namespace

TEST(GpsLeitura, TrilhoRealEscolheOPontoMaisRecenteQualquerQueSejaOFimDeLinha)
{
    // Windows, Unix and old Mac endings; none of them may stop a time or attribute from being
    // read.
    for (const QString& fim : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}) {
        const PosicaoGPS p = lerUltimoPontoGpxTexto(trilho(fim));
        // 38.512345, -8.241 is the 10:00:05 point, the latest in time.
        EXPECT_DOUBLE_EQ(p.latitude, 38.512345) << fim.size();
        EXPECT_DOUBLE_EQ(p.longitude, -8.241) << fim.size();
    }
}

TEST(GpsLeitura, CasosDeUmaLinhaPorPonto)
{
    // An esperado of {0, 0} means no point may be chosen.
    struct Caso {
        const char* nome;
        QString texto;
        PosicaoGPS esperado;
    };
    // Each case isolates one rule. For example, 2009-07-15T01:00 beats 2009-07-14T23:59:59, so the
    // comparison covers the whole date and not the hour alone. In the unreadable case the six
    // rejects (a comma decimal, letters, latitude 95, longitude -181, month 13, an unquoted value)
    // are all later than the one valid point at 10:00, and that valid point must still win.
    const Caso casos[] = {
        {"the latest time wins",
         "<trkpt lat=\"38.1\" lon=\"-8.1\"><time>2009-07-14T10:00:00Z</time></trkpt>\r\n"
         "<trkpt lat=\"38.2\" lon=\"-8.2\"><time>2009-07-14T10:00:05Z</time></trkpt>\r\n"
         "<trkpt lat=\"38.3\" lon=\"-8.3\"><time>2009-07-14T10:00:03Z</time></trkpt>\r\n",
         {38.2, -8.2}},
        {"same latest time: the first read wins",
         "<trkpt lat=\"38.1\" lon=\"-8.1\"><time>2009-07-14T10:00:05Z</time></trkpt>\r\n"
         "<trkpt lat=\"38.2\" lon=\"-8.2\"><time>2009-07-14T10:00:05Z</time></trkpt>\r\n",
         {38.1, -8.1}},
        {"a later day beats a later hour",
         "<trkpt lat=\"38.1\" lon=\"-8.1\"><time>2009-07-15T01:00:00Z</time></trkpt>"
         "<trkpt lat=\"38.2\" lon=\"-8.2\"><time>2009-07-14T23:59:59Z</time></trkpt>",
         {38.1, -8.1}},
        {"longitude written before latitude",
         "<trkpt lon=\"-8.75\" lat=\"39.25\"><time>2010-01-01T00:00:00Z</time></trkpt>",
         {39.25, -8.75}},
        {"several points on one line keep their own longitude and time",
         "<trkpt lat=\"38.1\" lon=\"-8.1\"><time>2009-07-14T10:00:09Z</time></trkpt>"
         "<trkpt lat=\"38.2\" lon=\"-8.2\"><time>2009-07-14T10:00:01Z</time></trkpt>",
         {38.1, -8.1}},
        {"fractions and zone after the seconds are ignored",
         "<trkpt lat=\"38.1\" lon=\"-8.1\"><time>2009-07-14T10:00:05.900+01:00</time></trkpt>"
         "<trkpt lat=\"38.2\" lon=\"-8.2\"><time>2009-07-14T10:00:05Z</time></trkpt>",
         {38.1, -8.1}},
        {"single quotes", "<trkpt lat='38.4' lon='-8.4'><time>2009-07-14T10:00:00Z</time></trkpt>", {38.4, -8.4}},
        {"times up to 1900 are never chosen",
         "<trkpt lat=\"38.1\" lon=\"-8.1\"><time>1900-01-01T00:00:00Z</time></trkpt>"
         "<trkpt lat=\"38.2\" lon=\"-8.2\"><time>1899-12-31T23:00:00Z</time></trkpt>",
         {0, 0}},
        {"a point without time is passed over",
         "<trkpt lat=\"38.1\" lon=\"-8.1\"></trkpt>"
         "<trkpt lat=\"38.2\" lon=\"-8.2\"><time>2009-07-14T10:00:00Z</time></trkpt>",
         {38.2, -8.2}},
        {"a point without longitude does not borrow the next one's",
         "<trkpt lat=\"38.1\"><time>2009-07-14T11:00:00Z</time></trkpt>"
         "<trkpt lat=\"38.2\" lon=\"-8.2\"><time>2009-07-14T10:00:00Z</time></trkpt>",
         {38.2, -8.2}},
        {"unreadable values are passed over",
         "<trkpt lat=\"38,5\" lon=\"-8.1\"><time>2009-07-14T11:00:00Z</time></trkpt>"
         "<trkpt lat=\"abc\" lon=\"-8.1\"><time>2009-07-14T11:00:00Z</time></trkpt>"
         "<trkpt lat=\"95\" lon=\"-8.1\"><time>2009-07-14T11:00:00Z</time></trkpt>"
         "<trkpt lat=\"38.1\" lon=\"-181\"><time>2009-07-14T11:00:00Z</time></trkpt>"
         "<trkpt lat=\"38.1\" lon=\"-8.1\"><time>2009-13-14T11:00:00Z</time></trkpt>"
         "<trkpt lat=38.1 lon=\"-8.1\"><time>2009-07-14T11:00:00Z</time></trkpt>"
         "<trkpt lat=\"38.2\" lon=\"-8.2\"><time>2009-07-14T10:00:00Z</time></trkpt>",
         {38.2, -8.2}},
        {"empty text", "", {0, 0}},
        {"not GPX", "Relatório de ocorrências\r\nlatitude 38 longitude -8\r\n", {0, 0}},
        {"markers in the wrong letter case are not points",
         "<trkpt LAT=\"38.1\" LON=\"-8.1\"><TIME>2009-07-14T11:00:00Z</TIME></trkpt>",
         {0, 0}},
    };
    // The case name goes with each failure, because one loop covers every case.
    for (const Caso& c : casos) {
        const PosicaoGPS p = lerUltimoPontoGpxTexto(c.texto);
        EXPECT_DOUBLE_EQ(p.latitude, c.esperado.latitude) << c.nome;
        EXPECT_DOUBLE_EQ(p.longitude, c.esperado.longitude) << c.nome;
    }
}

// A file caught while the logger writes it: every cut of the track gives the
// latest complete point read so far, never a half-written one.
TEST(GpsLeitura, FicheiroAMeioDaEscritaNuncaDaUmPontoErrado)
{
    const QString completo = trilho(QStringLiteral("\r\n"));
    // fimSegundo is the index just past the "</time>" (7 characters) that closes the 10:00:05
    // time. From there on the second point must be chosen even though its "</trkpt>" is not yet
    // written.
    const qsizetype fimSegundo =
        completo.indexOf(QLatin1String("</time>"), completo.indexOf(QLatin1String("10:00:05"))) + 7;
    // n runs from 0 to size inclusive, so both the empty prefix and the whole text are tried.
    for (qsizetype n = 0; n <= completo.size(); ++n) {
        const PosicaoGPS p = lerUltimoPontoGpxTexto(QStringView(completo).first(n));
        const bool vazio = p == PosicaoGPS{};
        const bool primeiro = p == PosicaoGPS{38.5, -8.25};
        const bool segundo = p == PosicaoGPS{38.512345, -8.241};
        // The 10:00:03 point or a half-written number would fail here: any cut may only give no
        // point or one of the two complete ones.
        ASSERT_TRUE(vazio || primeiro || segundo) << n << ": " << p.latitude << " " << p.longitude;
        if (n >= fimSegundo) {
            ASSERT_TRUE(segundo) << n;
        }
    }
}

TEST(GpsLeitura, Ficheiros)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = gravaFicheiro(dir, "trilho.gpx", trilho("\r\n").toUtf8());
    const QString vazio = gravaFicheiro(dir, "vazio.gpx", {});
    // The length is given explicitly because the bytes hold NULs that would otherwise end the
    // array early; a stray lat=" followed by byte 0xff must still give no point.
    const QString binario = gravaFicheiro(dir, "imagem.gpx", QByteArray("\x89PNG\r\n\x1a\n\0\0lat=\"\xff", 16));

    EXPECT_EQ(lerUltimoPontoGpx(real), (PosicaoGPS{38.512345, -8.241}));
    EXPECT_EQ(lerUltimoPontoGpx(vazio), PosicaoGPS{});
    EXPECT_EQ(lerUltimoPontoGpx(binario), PosicaoGPS{});
    EXPECT_EQ(lerUltimoPontoGpx(dir.filePath("nao_existe.gpx")), PosicaoGPS{});
    // A directory path and an empty path give an empty position rather than a failure.
    EXPECT_EQ(lerUltimoPontoGpx(dir.path()), PosicaoGPS{});
    EXPECT_EQ(lerUltimoPontoGpx(QString()), PosicaoGPS{});

    EXPECT_TRUE(ficheiroGpsExiste(real));
    // An empty file still counts as existing: only existence is checked, not content. A directory
    // or a blank path does not count.
    EXPECT_TRUE(ficheiroGpsExiste(vazio));
    EXPECT_FALSE(ficheiroGpsExiste(dir.filePath("nao_existe.gpx")));
    EXPECT_FALSE(ficheiroGpsExiste(dir.path()));
    EXPECT_FALSE(ficheiroGpsExiste(QStringLiteral("   ")));
}

// Read at every tick: a file of a few hundred bytes takes memory of its own
// size, and a huge one is read only up to the bound.
TEST(GpsLeitura, LeOQueOFicheiroTemAteAoLimite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray texto = trilho("\r\n").toUtf8();
    const QByteArray pequeno = leFicheiroGps(gravaFicheiro(dir, "trilho.gpx", texto));
    EXPECT_EQ(pequeno, texto);
    EXPECT_LT(pequeno.capacity(), 64 * 1024) << "memory reserved for a file of " << texto.size() << " bytes";

    // Sparse: no disk taken beyond its first bytes.
    QFile enorme(dir.filePath("enorme.gpx"));
    ASSERT_TRUE(enorme.open(QIODevice::WriteOnly));
    ASSERT_EQ(enorme.write(texto), texto.size());
    // resize extends the file 4096 bytes past the bound. The read must stop at exactly
    // TAMANHO_MAXIMO_GPS bytes and still start with the track.
    ASSERT_TRUE(enorme.resize(TAMANHO_MAXIMO_GPS + 4096));
    enorme.close();
    const QByteArray inicio = leFicheiroGps(enorme.fileName());
    EXPECT_EQ(inicio.size(), TAMANHO_MAXIMO_GPS);
    EXPECT_TRUE(inicio.startsWith(texto));
}

TEST(GpsEntrega, SoUmPontoANorteEAOesteEEntregue)
{
    struct Caso {
        PosicaoGPS p;
        const char* latitude; // nullptr: nothing handed over
        const char* longitude;
    };
    // The longitude text is handed over without its minus sign, because west is implied;
    // 41.123456789012 keeps all twelve decimals. A zero on either axis, a point east or a point
    // south gives nothing.
    const Caso casos[] = {
        {{38.5, -8.25}, "38.5", "8.25"},
        {{41.123456789012, -6.5}, "41.123456789012", "6.5"},
        {{0, 0}, nullptr, nullptr},
        {{0, -8.25}, nullptr, nullptr},
        {{38.5, 0}, nullptr, nullptr},
        {{38.5, 8.25}, nullptr, nullptr},   // east of Greenwich: would be read as West
        {{-38.5, -8.25}, nullptr, nullptr}, // south of the equator
    };
    for (const Caso& c : casos) {
        // t is empty whenever the point may not be handed over.
        const auto t = textosEntregaGps(c.p);
        if (!c.latitude) {
            EXPECT_FALSE(t.has_value()) << c.p.latitude << " " << c.p.longitude;
            continue;
        }
        ASSERT_TRUE(t.has_value()) << c.p.latitude << " " << c.p.longitude;
        EXPECT_EQ(t->latitude, QString::fromLatin1(c.latitude));
        EXPECT_EQ(t->longitudeOeste, QString::fromLatin1(c.longitude));
    }
}

TEST(GpsMensagens, UmaMensagemPorLinhaComPonto)
{
    // The "abc" line gives no message. The third line has no time yet still gives one, so messages
    // need only a readable lat and lon; they are written as short numbers ("39", not "39.0"), and
    // a line may end in \r\n or \n.
    const QString texto = "<gpx>\r\n"
                          "<trkpt lat=\"38.5\" lon=\"-8.25\"><time>2009-07-14T10:00:00Z</time></trkpt>\r\n"
                          "<trkpt lat=\"abc\" lon=\"-8.25\">\r\n"
                          "<trkpt lat=\"39\" lon=\"-7.125\"></trkpt>\n"
                          "</gpx>";
    EXPECT_EQ(mensagensPosicoesGpx(texto), (QStringList{"lat=38.5 lon=-8.25", "lat=39 lon=-7.125"}));
    // Empty text gives an empty list, not a message.
    EXPECT_TRUE(mensagensPosicoesGpx(QString()).isEmpty());
}

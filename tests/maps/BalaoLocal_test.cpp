/*
 * Tests the links put into a map balloon. ligacoesBalao and ligacoesBalaoQuadricula build HTML
 * anchors from a longitude west, a latitude, coordinates as text, a year and the LigacoesWeb
 * bases. balaoLocal wraps the panel fields around those links in a KML description, and
 * escreveLigacoesBalaoQuadricula writes the same text straight into a DocumentoKml. The link
 * targets are pulled out with enderecos and compared one by one. The written file is compared byte
 * for byte with the string the builder returns.
 */
#include "maps/BalaoLocal.h"

#include "maps/DocumentoKml.h"
#include "platform/NumText.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn::maps;

namespace {
// Only four bases are set here; the quadricula tests build their own with all six.
const LigacoesWeb BASES{"https://p.test", "https://v.test", "https://m.test/mapa.asp",
                        "https://f.test", QString(),        QString()};

// Splits at each anchor opening, drops the text before the first one and keeps each piece up to
// its closing quote, so text with no anchor gives an empty list.
QStringList enderecos(const QString& bloco)
{
    QStringList r;
    for (const QString& parte : bloco.split("<a href=\"").mid(1)) r << parte.section('"', 0, 0);
    return r;
}
} // namespace

TEST(LigacoesBalao, EnderecosDosCincoServicos)
{
    struct Caso {
        double lonW, lat;
        const char* previsao;
        const char* vento;
    };
    // The longitude west 8.5 comes out as -8.5. The forecast link prints the latitude with two
    // decimals (40.10) and the longitude without trailing zeros (-8, -7.12). The wind link rounds
    // both to three decimals (38.568, -7.123).
    const Caso casos[] = {
        {8.5, 40.1, "https://p.test/forecast/coordinates/lon/-8.5/lat/40.10", "https://v.test/40.1/-8.5?40.1,-8.5,15"},
        {8.0, 40.0, "https://p.test/forecast/coordinates/lon/-8/lat/40.00", "https://v.test/40/-8?40,-8,15"},
        {7.12345, 38.56789, "https://p.test/forecast/coordinates/lon/-7.12/lat/38.57",
         "https://v.test/38.568/-7.123?38.568,-7.123,15"},
    };
    for (const Caso& c : casos) {
        const QStringList e = enderecos(ligacoesBalao(c.lonW, c.lat, "250000", "200000", 2026, BASES));
        ASSERT_EQ(e.size(), 5) << c.lonW;
        EXPECT_EQ(e[0], QString::fromUtf8(c.previsao));
        EXPECT_EQ(e[1], QString::fromUtf8(c.vento));
        EXPECT_EQ(e[2], "https://m.test/mapa.asp?x=250000&y=200000");
        EXPECT_EQ(e[3], "https://f.test/vorn2010/tendencia.asp?x=250000&y=200000");
        EXPECT_EQ(e[4], "https://f.test/VORN_app/Ocorrenciaslist.asp?x=250000&y=200000&ano=2026&raio=5000");
    }
    // Only the year changes from one year to the next.
    const QString dez = ligacoesBalao(8.5, 40.1, "1", "2", 2026, BASES);
    const QString jan = ligacoesBalao(8.5, 40.1, "1", "2", 2027, BASES);
    // Replacing the year in one block must give the other exactly.
    EXPECT_EQ(QString(dez).replace("&ano=2026", "&ano=2027"), jan);
}

TEST(LigacoesBalao, ArredondamentoMetadePar)
{
    // 0.0625 and 0.1875 are exact in binary, so each is a true half at the third decimal: 0.0625
    // drops to the even 2 and 0.1875 rises to the even 8.
    EXPECT_DOUBLE_EQ(arredondaPar(0.0625, 3), 0.062); // exact half: even digit
    EXPECT_DOUBLE_EQ(arredondaPar(0.1875, 3), 0.188);
    EXPECT_DOUBLE_EQ(arredondaPar(40.12345, 3), 40.123);
}

TEST(BalaoLocal, CamposVaziosEValoresEscapados)
{
    // Only two fields are set; the rest are empty, yet their labels are still written.
    PainelMapa p;
    p.txtDistrito = "A&B";
    p.txtConcelho = "C]]>D";
    const QString b = balaoLocal(p, 8.5, 40.1, 2026, BASES);
    // The first field is escaped as XML text before the CDATA section opens. Inside the section, a
    // "]]>" typed in a field becomes "]]&gt;", so the section does not close early. Lines within
    // the description end with a lone CR.
    EXPECT_TRUE(b.startsWith("    <description>Distrito: A&amp;B\r<![CDATA[ <br>      Concelho: C]]&gt;D\r"));
    EXPECT_TRUE(b.contains(" <br>      Freguesia: \r <br>     x(GaussMilitar): \r"));
    EXPECT_TRUE(b.contains(" <br>Quadricula Afocelca: \r  <br>  <a href="));
    EXPECT_TRUE(b.endsWith("<b>Lista de Incêndios</b></a>  ]]></description>"));
    EXPECT_EQ(b.count("]]>"), 1); // the section is closed once, at its end
}

TEST(LigacoesBalaoQuadricula, CentroDaQuadriculaLocalNaListaEVentoEmbebido)
{
    const LigacoesWeb bases{"https://p.test", "https://v.test", "https://m.test/mapa.asp",
                            "https://f.test", "https://e.test", "https://i.test"};
    struct Caso {
        double lonW, lat;
        const char* previsao;
        const char* vento;
    };
    // Four links come out and none of them is the wind link. The wind view is a frame from the
    // embedded base, with the coordinates unrounded and 10 where the plain wind link has 15. The
    // map and trend links use the first coordinate pair, and the incident list uses the second.
    const Caso casos[] = {
        {8.1, 40.1, "https://p.test/forecast/coordinates/lon/-8.1/lat/40.10",
         "https://e.test/?40.1,-8.1,10,message,marker,metric.wind.km/h"},
        {8.0, 40.0, "https://p.test/forecast/coordinates/lon/-8/lat/40.00",
         "https://e.test/?40,-8,10,message,marker,metric.wind.km/h"},
        {7.12345, 38.56789, "https://p.test/forecast/coordinates/lon/-7.12/lat/38.57",
         "https://e.test/?38.56789,-7.12345,10,message,marker,metric.wind.km/h"},
    };
    for (const Caso& c : casos) {
        const QString bloco =
            ligacoesBalaoQuadricula(c.lonW, c.lat, "204500", "154500", "218800", "189000", 2026, bases);
        const QStringList e = enderecos(bloco);
        ASSERT_EQ(e.size(), 4) << c.lonW;
        EXPECT_EQ(e[0], QString::fromUtf8(c.previsao));
        EXPECT_EQ(e[1], "https://m.test/mapa.asp?x=204500&y=154500");
        EXPECT_EQ(e[2], "https://f.test/vorn2010/tendencia.asp?x=204500&y=154500");
        EXPECT_EQ(e[3], "https://f.test/VORN_app/Ocorrenciaslist.asp?x=218800&y=189000&ano=2026&raio=5000");
        EXPECT_TRUE(bloco.contains("><b>Mapas</b></a> <br>  <br>  <a href=")) << c.lonW;
        EXPECT_TRUE(bloco.endsWith(QStringLiteral("  <br>  <iframe src=\"%1\" width=\"500\" height=\"300\" "
                                                  "frameborder=\"0\"></iframe>")
                                       .arg(QString::fromUtf8(c.vento))))
            << bloco.toStdString();
    }
    // Texts from the database are escaped.
    EXPECT_TRUE(ligacoesBalaoQuadricula(8, 40, "1&2", "<3>", "x", "y", 2026, bases).contains("?x=1&amp;2&y=&lt;3&gt;"));
}

TEST(LigacoesBalaoQuadricula, EscritasNoMapaSaoOsBytesDoTexto)
{
    // The bases hold an ampersand and a non-ASCII letter; the cases add a long fraction, a
    // negative longitude near zero, empty texts and texts needing escapes.
    const LigacoesWeb bases{"https://p.test",
                            "https://v.test",
                            "https://m.test/mapa.asp?a=1&b=2",
                            QString::fromUtf8("https://floresta\u00e7.test"),
                            "https://e.test",
                            "https://i.test"};
    struct Caso {
        double lonW, lat;
        const char* px;
        const char* py;
        const char* x;
        const char* y;
    };
    const Caso casos[] = {
        {8.1, 40.1, "204500", "154500", "218800", "189000"},
        {7.123456789012345, 38.005, "1&2", "<3>", "", "\xc3\xa9vora"},
        {-0.004, 0, "", "", "x", "y"},
    };
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    for (const Caso& c : casos) {
        const QString px = QString::fromUtf8(c.px), py = QString::fromUtf8(c.py);
        const QString x = QString::fromUtf8(c.x), y = QString::fromUtf8(c.y);
        DocumentoKml doc;
        doc.abre(pasta.filePath("balao.kml"));
        doc.parte("<b>");
        // The call sits between parte and parteNumero, so it must join the line already open
        // without ending it.
        escreveLigacoesBalaoQuadricula(doc, c.lonW, c.lat, px, py, x, y, 2026, bases);
        doc.parteNumero(c.lat);
        doc.fimLinha();
        ASSERT_TRUE(doc.fecha()) << doc.erro().toStdString();
        QFile f(pasta.filePath("balao.kml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Built from the same function, numText and the CR LF that fimLinha writes, then compared
        // as UTF-8 bytes.
        const QString texto =
            "<b>" + ligacoesBalaoQuadricula(c.lonW, c.lat, px, py, x, y, 2026, bases) + vorn::numText(c.lat) + "\r\n";
        EXPECT_EQ(f.readAll(), texto.toUtf8()) << c.lonW;
    }
}

// The real parish map through the program's own lookups on the demo folder
// that vorn-demo made: a point inside every part of every parish (found by
// GEOS) is placed in that parish, with its district, council and parish
// names; and well-known places given in WGS84.
#include "MapaFreguesias.h"

#include "geo/Coordenadas.h"
#include "geo/LimitesAdmin.h"
#include "geo/Locator.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "support/PastaDemo.h"
#include "support/TempHome.h"
#include "support/TestData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <geos_c.h>

#include <memory>
#include <vector>

using namespace vorn;

namespace {

// One part of a parish as the oracle knows it, in Gauss-Militar metres.
struct ParteEsperada {
    // Codes and names are kept as the source gives them. Council and district may be in upper case
    // there, which is why mesmoNome is used.
    QString codigo, freguesia, concelho, distrito;
    std::vector<mapa::Anel> aneis; // the outer ring, then the holes
};

// GeoJSON positions are [longitude, latitude], so index 1 is passed as the latitude. Each vertex
// is converted to Gauss-Militar metres.
mapa::Anel anelGeoJson(const QJsonArray& pontos)
{
    mapa::Anel a;
    for (const QJsonValue& p : pontos) {
        mapa::Ponto q;
        EXPECT_TRUE(Coordenadas::WGS84ParaHayfordGauss(p[1].toDouble(), p[0].toDouble(), q.x, q.y));
        a.push_back(q);
    }
    return a;
}

// Every part of the shared GeoJSON, independent of the project's compact copy.
std::vector<ParteEsperada> dasFreguesiasGeoJson(const QString& ficheiro)
{
    // A file that fails to open only records a failure. The empty read then yields no features,
    // and the test's count check fails.
    QFile f(ficheiro);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonArray fs = QJsonDocument::fromJson(f.readAll()).object().value("features").toArray();
    std::vector<ParteEsperada> partes;
    for (const QJsonValue& v : fs) {
        const QJsonObject p = v["properties"].toObject(), g = v["geometry"].toObject();
        QJsonArray poligonos = g["coordinates"].toArray();
        // A Polygon's coordinates are a list of rings, while a MultiPolygon's are a list of such
        // lists. After wrapping, each entry of poligonos is one part and gets the feature's
        // properties.
        if (g["type"].toString() == "Polygon") {
            // One polygon: wrap its rings (a braced copy is a plain copy with some compilers).
            QJsonArray um;
            um.append(poligonos);
            poligonos = um;
        }
        for (const QJsonValue& pol : poligonos) {
            ParteEsperada e{p["DICOFRE"].toString(),
                            p["freguesia"].toString(),
                            p["concelho"].toString(),
                            p["distrito"].toString(),
                            {}};
            for (const QJsonValue& anel : pol.toArray()) e.aneis.push_back(anelGeoJson(anel.toArray()));
            partes.push_back(std::move(e));
        }
    }
    return partes;
}

// This fallback oracle uses the program's own reader. Each part becomes its outer ring followed by
// its holes, the same layout as the GeoJSON path.
std::vector<ParteEsperada> dasFreguesiasDoProjecto(const QString& ficheiro)
{
    std::vector<ParteEsperada> partes;
    for (const mapa::Freguesia& f : mapa::leMapa(ficheiro).freguesias)
        for (const mapa::Parte& p : f.partes) {
            ParteEsperada e{f.codigoMapa, f.nome, f.concelho, f.distrito, {p.exterior}};
            e.aneis.insert(e.aneis.end(), p.buracos.begin(), p.buracos.end());
            partes.push_back(std::move(e));
        }
    return partes;
}

// Owns one GEOS context for the reentrant API. Copying is deleted so the context is finished only
// once.
class Geos {
public:
    Geos() : ctx_(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(ctx_); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    // A point of the part at least `margem` metres inside its edges when the
    // part is wide enough: the program floors vertices and rounds the point.
    mapa::Ponto pontoInterior(const ParteEsperada& e, double margem)
    {
        // Each ring's coordinates are copied into a sequence, which the new ring then owns.
        std::vector<GEOSGeometry*> aneis;
        for (const mapa::Anel& a : e.aneis) {
            GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx_, unsigned(a.size()), 2);
            for (std::size_t k = 0; k < a.size(); ++k) GEOSCoordSeq_setXY_r(ctx_, s, unsigned(k), a[k].x, a[k].y);
            aneis.push_back(GEOSGeom_createLinearRing_r(ctx_, s));
        }
        // The polygon takes ownership of the shell and the holes, so destroying pol later frees
        // all the rings. aneis must not be empty.
        GEOSGeometry* pol = GEOSGeom_createPolygon_r(ctx_, aneis[0], aneis.data() + 1, unsigned(aneis.size() - 1));
        GEOSGeometry* ponto = GEOSPointOnSurface_r(ctx_, pol);
        GEOSGeometry* contorno = GEOSBoundary_r(ctx_, pol);
        double d = 0;
        GEOSDistance_r(ctx_, ponto, contorno, &d);
        // If the point is nearer than margem to an edge, the polygon is shrunk by margem, with 8
        // segments per quarter circle, and a point is picked from what remains. A part too thin to
        // survive the shrink keeps the first point.
        if (d < margem) {
            GEOSGeometry* dentro = GEOSBuffer_r(ctx_, pol, -margem, 8);
            if (!GEOSisEmpty_r(ctx_, dentro)) {
                GEOSGeom_destroy_r(ctx_, ponto);
                ponto = GEOSPointOnSurface_r(ctx_, dentro);
            }
            GEOSGeom_destroy_r(ctx_, dentro);
        }
        mapa::Ponto p;
        GEOSGeomGetX_r(ctx_, ponto, &p.x);
        GEOSGeomGetY_r(ctx_, ponto, &p.y);
        // ponto and contorno are separate geometries, while pol also frees the rings it owns.
        for (GEOSGeometry* g : {ponto, contorno, pol}) GEOSGeom_destroy_r(ctx_, g);
        return p;
    }

private:
    GEOSContextHandle_t ctx_;
};

// The demo folder, its toponymy database and the program's parish layer.
class MapaRealTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_NO_FATAL_FAILURE(copiaPastaDemo(home.path()));
        // Both the lookup database and the parish layer use portugal2002.mdb from the copied demo
        // folder.
        bd = platform::openDatabase(platform::resolveInBd("portugal2002.mdb"));
        camada = std::make_unique<LimitesAdmin>();
        camada->setBdCaminho(platform::resolveInBd("portugal2002.mdb"));
        camada->setBdGeoTabela("geodatafreg98");
        camada->setBdGeoId("INE");
        // Collects the program's messages while the layer opens, so a failed AbrirBD prints them.
        platform::ScopedRecordingMessages rec;
        ASSERT_EQ(camada->AbrirBD(), 1) << rec->texts().join("|").toStdString();
    }
    void TearDown() override
    {
        // The layer goes first, then the handle, and only then are all connections closed.
        camada.reset();
        bd = QSqlDatabase();
        platform::closeAllDatabases();
    }

    struct Local {
        QString distrito, concelho, freguesia;
        // Stays -1 until the lookup sets it.
        std::int32_t ine = -1;
    };
    Local localiza(double x, double y)
    {
        Local l;
        // The lookup also writes a value into bombeiros, which these tests ignore.
        std::int32_t bombeiros = 0;
        Locator::freguesiaDoPonto(bd, *camada, x, y, l.distrito, l.concelho, l.freguesia, l.ine, bombeiros);
        return l;
    }

    TempHome home;
    QSqlDatabase bd;
    std::unique_ptr<LimitesAdmin> camada;
};

// For example, an expected "ÉVORA" with an obtained "Évora" passes. An obtained "ÉVORA" fails
// because it equals its own upper case.
bool mesmoNome(const QString& obtido, const QString& esperado)
{
    // The shared map has council and district in upper case; the program
    // shows them in their usual case.
    return obtido.compare(esperado, Qt::CaseInsensitive) == 0 && obtido != obtido.toUpper();
}

} // namespace

TEST_F(MapaRealTest, EveryPartOfEveryParishIsFoundInItsParish)
{
    const QString geojson = sharedDataPath("freguesias/freguesias.geojson");
    // The program's compact map is used only when it exists and the shared GeoJSON is absent.
    const QString compacto = QFile::exists(mapa::ficheiroMapa()) ? mapa::ficheiroMapa() : QString();
    if (geojson.isEmpty() && compacto.isEmpty())
        GTEST_SKIP() << "no parish map: neither ../shared/data/freguesias nor the project's data/freguesias";
    const std::vector<ParteEsperada> partes =
        geojson.isEmpty() ? dasFreguesiasDoProjecto(compacto) : dasFreguesiasGeoJson(geojson);
    // Whichever source is read must yield exactly 3037 parts.
    ASSERT_EQ(partes.size(), 3037u);

    Geos geos;
    int falhas = 0;
    for (const ParteEsperada& e : partes) {
        // A margin of 3 m, for the reason the Geos helper's comment gives.
        const mapa::Ponto p = geos.pontoInterior(e, 3);
        const Local l = localiza(p.x, p.y);
        // Gives -1 for a code that codigoINE rejects.
        const std::int32_t ine = mapa::codigoINE(e.codigo).value_or(-1);
        if (l.ine == ine && l.freguesia == e.freguesia && mesmoNome(l.concelho, e.concelho)
            && mesmoNome(l.distrito, e.distrito))
            continue;
        // Only the first ten mismatches are printed, while falhas counts them all.
        if (++falhas <= 10)
            ADD_FAILURE() << e.codigo.toStdString() << " " << e.freguesia.toStdString() << " ("
                          << e.concelho.toStdString() << ", " << e.distrito.toStdString() << ") at " << p.x << " "
                          << p.y << " was found as " << l.ine << " " << l.freguesia.toStdString() << " ("
                          << l.concelho.toStdString() << ", " << l.distrito.toStdString() << ")";
    }
    EXPECT_EQ(falhas, 0);
}

TEST_F(MapaRealTest, WellKnownPlacesGivenInWgs84)
{
    const struct {
        const char* lugar;
        double lat, lon;
        const char* freguesia;
        const char* concelho;
        const char* distrito;
    } casos[] = {
        {"Sé de Évora", 38.5719, -7.9070, "União das freguesias de Évora (São Mamede, Sé, São Pedro e Santo Antão)",
         "Évora", "Évora"},
        {"Câmara Municipal do Porto", 41.1503, -8.6108,
         "União das freguesias de Cedofeita, Santo Ildefonso, Sé, Miragaia, São Nicolau e Vitória", "Porto", "Porto"},
        {"Sé de Faro, na Vila Adentro", 37.0140, -7.9350, "União das freguesias de Faro (Sé e São Pedro)", "Faro",
         "Faro"},
        {"Castelo de Bragança", 41.8030, -6.7553, "União das freguesias de Sé, Santa Maria e Meixedo", "Bragança",
         "Bragança"},
        {"Praça do Comércio, Lisboa", 38.7075, -9.1364, "Santa Maria Maior", "Lisboa", "Lisboa"},
        {"Universidade de Coimbra", 40.2078, -8.4256,
         "União das freguesias de Coimbra (Sé Nova, Santa Cruz, Almedina e São Bartolomeu)", "Coimbra", "Coimbra"},
        // Outside the mainland: the sea off Cabo da Roca and Badajoz, in Spain.
        {"Atlântico", 38.7, -9.8, "BD Desconhece Freguesia", "BD Desconhece Concelho", "BD Desconhece Distrito"},
        {"Badajoz", 38.8794, -6.9707, "BD Desconhece Freguesia", "BD Desconhece Concelho", "BD Desconhece Distrito"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lugar);
        double x = 0, y = 0;
        // Each place is converted with the program's conversion before the lookup.
        ASSERT_TRUE(Coordenadas::WGS84ParaHayfordGauss(c.lat, c.lon, x, y));
        const Local l = localiza(x, y);
        // Outside the mainland the lookup gives the "BD Desconhece" texts for all three names, as
        // the last two cases expect.
        EXPECT_EQ(l.freguesia, QString::fromUtf8(c.freguesia));
        EXPECT_EQ(l.concelho, QString::fromUtf8(c.concelho));
        EXPECT_EQ(l.distrito, QString::fromUtf8(c.distrito));
    }
}

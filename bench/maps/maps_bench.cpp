// Times, on the full-scale synthetic database, the grid maps written to disk
// in the program folder: "QO" (25 squares looked up by point and by code, 59
// placemarks) and "SubQONMP" (1 200 placemarks, 4 200 conversions), beside
// the conversions alone that they cannot do without: clean, in the state the
// map's own query leaves (the program's state), and from the upper halves of
// the vector registers dirty (as Qt's 256-bit string hash leaves them on
// cores with VAES), with their share of the map.
#include "PastaBench.h"
#include "geo/Coordenadas.h"
#include "maps/DocumentoKml.h"
#include "maps/MapaQO.h"
#include "maps/SubQuadriculasQO.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "support/RegistosVectoriais.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vorn;

namespace {

// Placemarks in a written map (0 when it cannot be read).
int marcadores(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("<Placemark>")) : 0;
}

double mede(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const QString pasta = bench::preparaPasta(argc, argv, QStringLiteral("vorn-bench-maps"), QStringLiteral("CDOS"));
    platform::ScopedRecordingMessages msgs;
    const QSqlDatabase bd = platform::openDatabase(QDir(pasta).filePath(QStringLiteral("bd/portugal2002.sqlite")));

    // A square in the middle of the land.
    QString codigo;
    int quadriculas = 0;
    {
        QSqlQuery q = platform::query(bd, QStringLiteral("SELECT COUNT(*) FROM QO"));
        q.next();
        quadriculas = q.value(0).toInt();
        QSqlQuery m =
            platform::query(bd, QStringLiteral("SELECT qo FROM QO ORDER BY rowid LIMIT 1 OFFSET ?"), {quadriculas / 2});
        if (!m.next()) {
            std::fprintf(stderr, "no QO square in the database\n");
            return 1;
        }
        codigo = m.value(0).toString();
    }

    maps::QuadriculasQOBD fonte(bd);
    const maps::EstadoQO estado{codigo, QStringLiteral("250000"), QStringLiteral("300000")};
    const maps::LigacoesWeb bases{
        QStringLiteral("https://previsao.example.org"),       QStringLiteral("https://vento.example.org"),
        QStringLiteral("https://mapas.example.org/mapa.asp"), QStringLiteral("https://florestas.example.org"),
        QStringLiteral("https://vento.example.org/embed"),    QStringLiteral("https://icones.example.org")};
    const QString ficheiroQO = maps::caminhoMapa(QStringLiteral("tempQO.kml"));
    const QString ficheiroSub = maps::caminhoMapa(QStringLiteral("tempsubQO.kml"));
    auto qo = [&] { return maps::documentoQO(estado, fonte, ficheiroQO, 2026, bases); };
    auto sub = [&] {
        return maps::documentoSubQuadriculas(estado, fonte, maps::SUBQONMP_COLUNAS, maps::SUBQONMP_LINHAS, ficheiroSub,
                                             2026, bases);
    };

    // The first map after opening also takes the copy of QO.
    maps::MapaEscrito r;
    const double primeiro = mede([&] { r = qo(); });
    if (r.resultado != maps::ResultadoMapa::Escrito || marcadores(ficheiroQO) != 59) {
        std::fprintf(stderr, "the QO map of %s was not written whole (%d placemarks): %s\n", qPrintable(codigo),
                     marcadores(ficheiroQO), qPrintable(r.erro));
        return 1;
    }
    if (sub().resultado != maps::ResultadoMapa::Escrito || marcadores(ficheiroSub) != 1200) {
        std::fprintf(stderr, "the SubQONMP map was not written whole (%d placemarks)\n", marcadores(ficheiroSub));
        return 1;
    }

    namespace reg = testes::registos;
    // The map's 4 200 conversions, on the same points.
    double soma = 0;
    const auto conversoes = [&] {
        for (int k = 0; k < 4200; ++k) {
            double lonW = 0, lat = 0;
            Coordenadas::GaussMilitarParaWGS84(200000 + (k % 30) * 100, 300000 + (k / 30 % 20) * 100, lonW, lat);
            soma += lat;
        }
    };
    constexpr int voltas = 31;
    std::vector<double> tQO, tSub, tSubSujo, tConversoes, tConvPrograma, tConvSujas;
    for (int i = 0; i < voltas; ++i) {
        tQO.push_back(mede([&] { qo(); }));
        tSub.push_back(mede([&] { sub(); }));
        tConversoes.push_back(mede(conversoes));
        // After the map's own query, as the map runs them.
        fonte.porCodigo(codigo);
        tConvPrograma.push_back(mede(conversoes));
        if (reg::temAvx()) {
            reg::suja();
            tConvSujas.push_back(mede(conversoes));
            reg::suja();
            tSubSujo.push_back(mede([&] { sub(); }));
        }
    }
    if (soma == 0) return 1;

    // The upper halves as this CPU reports them, read right after each call.
    QString registos = QStringLiteral("this CPU does not tell whether they are in use");
    if (reg::legiveis()) {
        const auto texto = [](bool emUso) {
            return emUso ? QStringLiteral("in use (dirty)") : QStringLiteral("clean");
        };
        fonte.porCodigo(codigo);
        const bool aposConsulta = reg::emUso();
        reg::suja();
        sub();
        const bool aposMapa = reg::emUso();
        registos = QStringLiteral("after the map's query %1 on this CPU; from dirty, after the map %2")
                       .arg(texto(aposConsulta), texto(aposMapa));
    }

    const double mapa = bench::mediana(tSub);
    const auto parte = [&](const std::vector<double>& t) { return 100 * bench::mediana(t) / mapa; };
    std::printf("QO table: %d squares; square %s\n", quadriculas, qPrintable(codigo));
    std::printf(
        "\"QO\" map (59 placemarks) written:        median %.2f ms  (goal < 30 ms); first after opening %.1f ms\n",
        bench::mediana(tQO), primeiro);
    std::printf("\"SubQONMP\" map (1 200 placemarks) written: median %.2f ms  (goal < 10 ms in the program's state)\n",
                mapa);
    if (!tSubSujo.empty())
        std::printf("  begun with the upper halves dirty:        median %.2f ms\n", bench::mediana(tSubSujo));
    std::printf("  its 4 200 conversions alone, clean:        median %.2f ms  (%.0f%% of the map)\n",
                bench::mediana(tConversoes), parte(tConversoes));
    std::printf("  the same after the map's own query:        median %.2f ms  (%.0f%% of the map)\n",
                bench::mediana(tConvPrograma), parte(tConvPrograma));
    if (!tConvSujas.empty())
        std::printf("  the same from dirty upper halves:          median %.2f ms  (%.0f%% of the map)\n",
                    bench::mediana(tConvSujas), parte(tConvSujas));
    std::printf("  upper halves of the vector registers: %s\n", qPrintable(registos));
    std::printf("  file sizes: %lld and %lld bytes\n", QFile(ficheiroQO).size(), QFile(ficheiroSub).size());
    return 0;
}

// The grid maps as the operator meets them, on the full-scale synthetic
// database: the main window's "QO" (25 squares looked up by point and by
// code, 59 placemarks) and "SubQONMP" (1 200 placemarks, 4 200 conversions)
// clicked on a located place, each writing its map and the place's map to
// disk in the program folder and handing them to the viewer through the
// program's real shell, timed from the click to the viewer started (the
// viewer is vorn-bench-visualizador, which notes when it started and opens
// no window) and to the click's handler returning. Beside them, the map
// documents alone written to disk, and the conversions alone that they
// cannot do without: clean, in the state the map's own query leaves (the
// program's state), and from the upper halves of the vector registers dirty
// (as Qt's 256-bit string hash leaves them on cores with VAES), with their
// share of the map.
//   bench_maps [folder]
// Exits non-zero when a map is not the window's, a figure timed nothing or a
// goal it prints is missed.
#include "ArranqueBench.h"
#include "PastaBench.h"
#include "Veredicto.h"
#include "app/Arranque.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "geo/Coordenadas.h"
#include "maps/DocumentoKml.h"
#include "maps/MapaQO.h"
#include "maps/SubQuadriculasQO.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "support/RegistosVectoriais.h"
#include "widgets/ShellDesktop.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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

// One click of a map button: ms to the viewer started and to the handler's
// return; none when the viewer did not start with `ficheiros`.
struct Clique {
    double visualizador = -1, pega = -1;
};
Clique clica(QPushButton* botao, const QStringList& ficheiros)
{
    const std::size_t antes = bench::aberturas().size();
    const double t0 = bench::agoraMs();
    botao->click();
    const double t1 = bench::agoraMs();
    const std::optional<bench::Abertura> a = bench::esperaAbertura(antes + 1);
    if (!a || a->ficheiros != ficheiros) return {};
    return {a->ms - t0, t1 - t0};
}

} // namespace

int main(int argc, char** argv)
{
    bench::plataformaSemEcra();
    QApplication qapp(argc, argv);
    bench::semAvisosDeTamanho();
    const QString pasta = bench::preparaPasta(argc, argv, QStringLiteral("vorn-bench-maps"), QStringLiteral("CDOS"));
    bench::visualizadorNulo();
    platform::ScopedRecordingMessages msgs;
    platform::setShell(widgets::criaShellDesktop());

    app::Programa programa;
    app::Arranque arranque(programa);
    auto* w = bench::arrancaAteJanelaPrincipal(programa, arranque, *msgs);
    if (!w) return 1;
    const QSqlDatabase bd = platform::openDatabase(QDir(pasta).filePath(QStringLiteral("bd/portugal2002.sqlite")));

    // A square in the middle of the land, and its centre located.
    QString codigo;
    int quadriculas = 0;
    double cx = 0, cy = 0;
    {
        QSqlQuery q = platform::query(bd, QStringLiteral("SELECT COUNT(*) FROM QO"));
        q.next();
        quadriculas = q.value(0).toInt();
        QSqlQuery m = platform::query(
            bd,
            QStringLiteral("SELECT qo, (XMIN + XMAX) / 2, (YMIN + YMAX) / 2 FROM QO ORDER BY rowid LIMIT 1 OFFSET ?"),
            {quadriculas / 2});
        if (!m.next()) {
            std::fprintf(stderr, "no QO square in the database\n");
            return 1;
        }
        codigo = m.value(0).toString();
        cx = m.value(1).toDouble();
        cy = m.value(2).toDouble();
    }
    w->OptCoordenadas->setChecked(true);
    w->Option1->setChecked(true);
    w->Text2->setText(QString::number(qint64(cx)));
    w->Text1->setText(QString::number(qint64(cy)));
    const std::size_t antes = bench::aberturas().size();
    w->Calcular->click();
    if (w->TxtQO->text() != codigo || !bench::esperaAbertura(antes + 1)) {
        std::fprintf(stderr, "the place was not located in square %s (%s)\n", qPrintable(codigo),
                     qPrintable(w->TxtQO->text()));
        return 1;
    }

    const QString ficheiroQO = maps::caminhoMapa(QStringLiteral("tempQO.kml"));
    const QString ficheiroSub = maps::caminhoMapa(QStringLiteral("tempsubQO.kml"));
    const QString ficheiroLocal = maps::caminhoMapa(QStringLiteral("temp.kml"));
    // The first "QO" after opening also takes the copy of QO.
    const Clique primeiro = clica(w->CmdQO, {ficheiroQO, ficheiroLocal});
    if (primeiro.visualizador < 0 || marcadores(ficheiroQO) != 59) {
        std::fprintf(stderr, "the QO map of %s was not written whole (%d placemarks) and opened:\n%s\n",
                     qPrintable(codigo), marcadores(ficheiroQO), qPrintable(msgs->texts().join(QLatin1Char('\n'))));
        return 1;
    }
    if (clica(w->SubQONMP, {ficheiroSub, ficheiroLocal}).visualizador < 0 || marcadores(ficheiroSub) != 1200) {
        std::fprintf(stderr, "the SubQONMP map was not written whole (%d placemarks) and opened\n",
                     marcadores(ficheiroSub));
        return 1;
    }

    maps::QuadriculasQOBD fonte(bd);
    const maps::EstadoQO estado{w->TxtQO->text(), w->txtX->text(), w->txtY->text()};
    const maps::LigacoesWeb bases = maps::LigacoesWeb::omissao();
    const int ano = QDate::currentDate().year();
    auto qo = [&] { return maps::documentoQO(estado, fonte, ficheiroQO, ano, bases); };
    auto sub = [&] {
        return maps::documentoSubQuadriculas(estado, fonte, maps::SUBQONMP_COLUNAS, maps::SUBQONMP_LINHAS, ficheiroSub,
                                             ano, bases);
    };
    const QByteArray escritoQO = [&] {
        QFile f(ficheiroQO);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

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
    std::vector<double> cliqueQO, pegaQO, cliqueSub, pegaSub;
    std::vector<double> tQO, tSub, tSubSujo, tConversoes, tConvPrograma, tConvSujas;
    for (int i = 0; i < voltas; ++i) {
        const Clique a = clica(w->CmdQO, {ficheiroQO, ficheiroLocal});
        const Clique b = clica(w->SubQONMP, {ficheiroSub, ficheiroLocal});
        if (a.visualizador < 0 || b.visualizador < 0) {
            std::fprintf(stderr, "a map click did not reach the viewer\n");
            return 1;
        }
        cliqueQO.push_back(a.visualizador);
        pegaQO.push_back(a.pega);
        cliqueSub.push_back(b.visualizador);
        pegaSub.push_back(b.pega);
    }
    // The documents alone, away from the clicks (each viewer started
    // copies the program on the way, and its pages are written to again).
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
    // The document alone is the window's map.
    {
        QFile f(ficheiroQO);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != escritoQO) {
            std::fprintf(stderr, "the QO document alone differs from the window's map\n");
            return 1;
        }
    }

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

    bench::Veredicto veredicto;
    for (const auto& [t, nome] :
         {std::pair{&cliqueQO, "\"QO\" to the viewer started"}, std::pair{&pegaQO, "\"QO\" handler"},
          std::pair{&cliqueSub, "\"SubQONMP\" to the viewer started"}, std::pair{&pegaSub, "\"SubQONMP\" handler"},
          std::pair{&tQO, "the QO document alone"}, std::pair{&tSub, "the SubQONMP document alone"},
          std::pair{&tConversoes, "the conversions alone"},
          std::pair{&tConvPrograma, "the conversions after the map's query"}})
        veredicto.tempos(*t, nome);
    const double mapa = bench::mediana(tSub);
    const auto parte = [&](const std::vector<double>& t) { return 100 * bench::mediana(t) / mapa; };
    std::printf("QO table: %d squares; square %s; median of %d clicks of each\n", quadriculas, qPrintable(codigo),
                voltas);
    std::printf("\"QO\" clicked (59 placemarks, and the place's map) to the viewer started: median %.2f ms  (goal < "
                "10 ms: %s); first after opening %.1f ms\n",
                bench::mediana(cliqueQO),
                veredicto.objectivo(!cliqueQO.empty() && bench::mediana(cliqueQO) < 10,
                                    "\"QO\" to the viewer started under 10 ms"),
                primeiro.visualizador);
    std::printf("  its handler returned (both maps written, handed to the shell): median %.2f ms\n",
                bench::mediana(pegaQO));
    std::printf("\"SubQONMP\" clicked (1 200 placemarks, and the place's map) to the viewer started: median %.2f ms  "
                "(goal < 10 ms: %s)\n",
                bench::mediana(cliqueSub),
                veredicto.objectivo(!cliqueSub.empty() && bench::mediana(cliqueSub) < 10,
                                    "\"SubQONMP\" to the viewer started under 10 ms"));
    std::printf("  its handler returned (both maps written, handed to the shell): median %.2f ms\n",
                bench::mediana(pegaSub));
    std::printf("the \"QO\" document alone written to disk:       median %.2f ms\n", bench::mediana(tQO));
    std::printf("the \"SubQONMP\" document alone written to disk: median %.2f ms\n", mapa);
    if (!tSubSujo.empty())
        std::printf("  begun with the upper halves dirty:          median %.2f ms\n", bench::mediana(tSubSujo));
    std::printf("  its 4 200 conversions alone, clean:          median %.2f ms  (%.0f%% of the map)\n",
                bench::mediana(tConversoes), parte(tConversoes));
    std::printf("  the same after the map's own query:          median %.2f ms  (%.0f%% of the map)\n",
                bench::mediana(tConvPrograma), parte(tConvPrograma));
    if (!tConvSujas.empty())
        std::printf("  the same from dirty upper halves:            median %.2f ms  (%.0f%% of the map)\n",
                    bench::mediana(tConvSujas), parte(tConvSujas));
    std::printf("  upper halves of the vector registers: %s\n", qPrintable(registos));
    std::printf("  file sizes: %lld and %lld bytes\n", QFile(ficheiroQO).size(), QFile(ficheiroSub).size());
    programa.descarregaTodas();
    platform::setShell(nullptr);
    return veredicto.codigo();
}

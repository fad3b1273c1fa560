// Opening the navigation window on full-scale synthetic tables (2 000 strips,
// 200 aircraft, a route of 30 waypoints): the window built, its load run
// (district picker, aircraft list, airstrip list, the route refreshed with
// its legs timed and its map written) and the window shown, against the goal
// of 150 ms; beside it each step of the load timed on its own on the loaded
// window.
// Usage: bench_navigation [folder] (the tables are generated there once).
// Exits non-zero when the window is not whole, a figure timed nothing or the
// goal is missed.
#include "GeraRecursos.h"
#include "Medicao.h"
#include "Veredicto.h"

#include "app/ControlosRotas.h"
#include "app/Globais.h"
#include "app/Programa.h"
#include "app/Rotas.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "resources/Aereos.h"
#include "widgets/Janelas.h"
#include "widgets/ListaVista.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTreeWidget>

#include <cstdio>
#include <vector>

using namespace vorn;
using bench::mediana;
using bench::tempo;

namespace {

// Timed rounds per figure; the loop runs one round more, round 0, whose figures are dropped so
// that the first opening's warm-up is not in the medians.
constexpr int VOLTAS = 20;
constexpr double OBJECTIVO_MS = 150;

// The 18 districts, inserted by position with two-digit codes, so index 0 becomes "01" Aveiro and
// index 17 becomes "18" Viseu.
const char* const DISTRITOS[] = {"Aveiro", "Beja",     "Braga",   "Bragança",         "Castelo Branco", "Coimbra",
                                 "Évora",  "Faro",     "Guarda",  "Leiria",           "Lisboa",         "Portalegre",
                                 "Porto",  "Santarém", "Setúbal", "Viana do Castelo", "Vila Real",      "Viseu"};

// Unloads the navigation window, then runs the pending deferred deletions, since this program
// never enters an event loop that would run them; objects queued with deleteLater are destroyed
// here, before the next round builds again.
void descarrega(app::Programa& programa)
{
    programa.descarrega<navegacao::rotas>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller already chose a platform, so the window can be shown without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QString pasta =
        QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir(QDir::tempPath()).filePath("vorn-bench-navigation"))
            .absolutePath();
    QDir().mkpath(pasta);
    qputenv("VORN_HOME", QFile::encodeName(pasta));
    const QString topo = QDir(pasta).filePath("recursos.sqlite"), local = QDir(pasta).filePath("VORN_Files.sqlite");
    // The tables and districts are generated only when either file is missing; existing files are
    // reused as they are, so the districts are never inserted twice into the same folder.
    if (!QFileInfo::exists(topo) || !QFileInfo::exists(local)) {
        std::printf("generating the synthetic resource tables in %s ...\n", qPrintable(pasta));
        std::fflush(stdout);
        bench::geraRecursos(topo, local);
        const QSqlDatabase bd = platform::openDatabase(topo);
        for (int i = 0; i < 18; ++i)
            platform::exec(bd, "INSERT INTO distritos (DD, desig) VALUES (?, ?)",
                           {QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')), QString::fromUtf8(DISTRITOS[i])});
    }
    platform::ScopedRecordingMessages msgs;
    // The recording shell keeps each file handed to the viewer in `opened`, which each round
    // clears before it opens the window.
    platform::ScopedRecordingShell shell;
    app::Programa programa;
    app::Globais& g = programa.globais;
    g.bdConfiguracao = platform::openDatabase(local);
    g.caminhoBaseDados = topo;
    g.raioKm1 = 40;
    g.raioKm2 = 70;
    g.raioKm3 = 125;

    std::vector<double> abertura, controlos, aereos, pistas, rota;
    int linhasAereos = 0, linhasPistas = 0, linhasRota = 0;
    qsizetype mapas = 0;
    // With VOLTAS = 20 this is 21 rounds, 0 to 20 inclusive.
    for (int volta = 0; volta <= VOLTAS; ++volta) { // the first round warms up
        shell->opened.clear();
        navegacao::rotas* r = nullptr;
        // Times the whole opening: the window built with its load run, then shown.
        const double t = tempo([&] {
            r = programa.carrega<navegacao::rotas>();
            r->show();
        });
        // These counts are overwritten each round, so the printout and the checks see the last
        // round's values.
        mapas = shell->opened.size();
        linhasAereos = r->LvAero->topLevelItemCount();
        linhasPistas = r->LvPistas->topLevelItemCount();
        linhasRota = r->LVRotas->topLevelItemCount();
        // The load's steps again, one by one, on the loaded window.
        const double a = tempo([&] {
            // The aircraft list rebuilt from the same two check boxes the loaded window shows.
            widgets::mostraLista(
                r->LvAero, recursos::listaAereos(g.abreToponimia(), r->Check4->isChecked(), r->Check5->isChecked()));
        });
        const double p = tempo([&] { r->Check3_Click(); });
        const double k = tempo([&] { r->actualizaRota(std::nullopt, QString(), 1); });
        // The window is unloaded before the next timing, so the bare construction below does not
        // run beside a loaded window.
        descarrega(programa);
        // Builds and destroys a window without its load; this is "its controls" in the printout.
        const double c = tempo([&] { delete new navegacao::rotas(programa); });
        // Round 0 is skipped only after all its steps have run, so each step's first run is also
        // left out of the medians.
        if (volta == 0) continue;
        abertura.push_back(t);
        aereos.push_back(a);
        pistas.push_back(p);
        rota.push_back(k);
        controlos.push_back(c);
    }

    std::printf("opening the navigation window: %d aircraft, %d CMAs (of %d strips), a route of %d waypoints; "
                "median of %d rounds\n",
                linhasAereos, linhasPistas, bench::PISTAS, linhasRota, VOLTAS);
    std::printf("%-58s %8s %8s\n", "", "ms", "goal");
    bench::Veredicto veredicto;
    for (const auto& [t, nome] : {std::pair{&abertura, "the window opened"}, std::pair{&controlos, "its controls"},
                                  std::pair{&aereos, "the aircraft list"}, std::pair{&pistas, "the airstrip list"},
                                  std::pair{&rota, "the route refreshed"}})
        veredicto.tempos(*t, nome);
    std::printf("%-58s %8.2f %8.0f %s\n", "built, loaded and shown", mediana(abertura), OBJECTIVO_MS,
                veredicto.objectivo(!abertura.empty() && mediana(abertura) < OBJECTIVO_MS,
                                    "the navigation window opened under 150 ms"));
    std::printf("%-58s %8.2f\n", "  its controls built (the window alone)", mediana(controlos));
    std::printf("%-58s %8.2f\n", "  the aircraft list", mediana(aereos));
    std::printf("%-58s %8.2f\n", "  the airstrip list", mediana(pistas));
    std::printf("%-58s %8.2f\n", "  the route refreshed, its map written", mediana(rota));
    // "yes" only when exactly one file was handed to the shell during the last opening.
    std::printf("route map handed to the viewer at each opening: %s\n", mapas == 1 ? "yes" : "NO");
    if (!msgs->entries.empty()) std::printf("messages: %s\n", qPrintable(msgs->entries.front().text.left(120)));
    // Teardown order: windows unloaded and their deletions run, then the globals reset, which
    // drops their configuration database handle, before every database is closed.
    programa.descarregaTodas();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g = app::Globais();
    platform::closeAllDatabases();
    // The failures are recorded after the report, so they change only the exit code that
    // veredicto.codigo returns.
    if (mapas != 1) veredicto.falha("the route map was handed to the viewer %lld times at an opening", qint64(mapas));
    if (linhasRota != bench::PONTOS_ROTA)
        veredicto.falha("the route lists %d waypoints of %d", linhasRota, bench::PONTOS_ROTA);
    return veredicto.codigo();
}

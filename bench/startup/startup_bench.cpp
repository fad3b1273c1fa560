// Time from the start of the splash's load to the main window shown, without
// the minimum splash time, on the full-scale synthetic toponymy database;
// side by side with the time that opening the two databases alone takes.
//
//   bench_startup [folder]   (default: a folder under the system temp folder;
//                             the synthetic database is generated once there)
#include "PastaBench.h"
#include "app/Arranque.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "geo/LimitesAdmin.h"
#include "platform/Database.h"
#include "platform/Janelas.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vorn;
using bench::mediana;

namespace {

void limpa()
{
    platform::Janelas::descarregaTodas();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app::Globais& g = app::globais();
    for (LimitesAdmin* c : {g.limitesFreguesias, g.limitesAreasProtegidas, g.limitesPerimetros, g.limitesAfocelca})
        delete c;
    app::reiniciaGlobais();
    platform::closeAllDatabases();
}

} // namespace

int main(int argc, char** argv)
{
    bench::plataformaSemEcra();
    QApplication qapp(argc, argv);
    bench::semAvisosDeTamanho();
    const QString pasta =
        bench::preparaPasta(argc, argv, QStringLiteral("vorn-bench-startup"), QStringLiteral("CDOS Évora"));

    platform::ScopedRecordingMessages msgs;
    platform::ScopedRecordingShell shell;
    app::CartLocalizacaoOcorrencias_light::terminaPrograma() = [] {};

    constexpr int voltas = 7;
    std::vector<double> abertura, arranque;
    for (int i = 0; i < voltas; ++i) {
        limpa();
        QElapsedTimer t;
        t.start();
        platform::openDatabase(QDir(pasta).filePath(QStringLiteral("VORN_Files.mdb")));
        platform::openDatabase(QDir(pasta).filePath(QStringLiteral("bd/portugal2002.mdb")));
        abertura.push_back(t.nsecsElapsed() / 1e6);

        limpa();
        app::Arranque a;
        a.setTempoMinimoMs(0);
        a.setTerminaAplicacao([](int) {});
        t.restart();
        a.carrega();
        arranque.push_back(t.nsecsElapsed() / 1e6);
        if (a.desfecho() != app::Arranque::Desfecho::JanelaPrincipal) {
            std::fprintf(stderr, "the start-up did not reach the main window:\n%s\n",
                         qPrintable(msgs->texts().join(QLatin1Char('\n'))));
            return 1;
        }
    }
    limpa();

    const double m = mediana(arranque), o = mediana(abertura);
    std::printf("start-up to main window shown (no minimum splash time), median of %d: %8.1f ms (min %.1f)\n",
                voltas, m, *std::min_element(arranque.begin(), arranque.end()));
    std::printf("opening the two databases alone, median:                      %8.1f ms\n", o);
    std::printf("start-up beyond the database opening:                         %8.1f ms   (goal < 300 ms)\n", m - o);
    if (!msgs->entries.empty())
        std::printf("messages during the runs: %s\n", qPrintable(msgs->texts().join(QStringLiteral(" | "))));
    return 0;
}

// Times, on the full-scale synthetic database and through the main window:
// "Pesquisar" listing every toponym of the largest district into TVLocais,
// and the panel fill of one click on a toponym.
#include "PastaBench.h"
#include "app/Arranque.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/PainelJanela.h"
#include "app/Programa.h"
#include "geo/LimitesAdmin.h"
#include "place/PesquisaToponimia.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "widgets/Janelas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace vorn;

using bench::mediana;

int main(int argc, char** argv)
{
    bench::plataformaSemEcra();
    QApplication qapp(argc, argv);
    bench::semAvisosDeTamanho();
    bench::preparaPasta(argc, argv, QStringLiteral("vorn-bench-place"), QStringLiteral("CDOS"));

    platform::ScopedRecordingMessages msgs;
    platform::ScopedRecordingShell shell;
    app::Programa programa;
    programa.terminaPrograma = [] {};
    app::Arranque arranque(programa);
    arranque.setTempoMinimoMs(0);
    arranque.setTerminaAplicacao([](int) {});
    arranque.carrega();
    auto* w = programa.instancia<app::CartLocalizacaoOcorrencias_light>();
    if (arranque.desfecho() != app::Arranque::Desfecho::JanelaPrincipal || !w) {
        std::fprintf(stderr, "the start-up did not reach the main window:\n%s\n",
                     qPrintable(msgs->texts().join(QLatin1Char('\n'))));
        return 1;
    }

    // The district with the most toponyms.
    const QSqlDatabase bd = platform::openDatabase(programa.globais.caminhoBaseDados);
    QString distrito;
    int toponimos = 0;
    {
        QSqlQuery q = platform::query(bd, QStringLiteral("SELECT d.desig, COUNT(*) AS n FROM continente c "
                                                         "JOIN distritos d ON CAST(d.DD AS INTEGER) = c.Ine / 10000 "
                                                         "GROUP BY d.desig ORDER BY n DESC LIMIT 1"));
        if (!q.next()) {
            std::fprintf(stderr, "no toponym in the database\n");
            return 1;
        }
        distrito = q.value(0).toString();
        toponimos = q.value(1).toInt();
    }

    w->OptTopo->setChecked(true);
    w->ComDistrito->setEditText(distrito);
    w->ComConcelho->setEditText(QString());

    // Every toponym of the district, by both patterns; a few letters with an
    // accent inside the names; letters that no name holds. The rounds of the
    // cases alternate, so that each case meets the same machine state.
    struct Caso {
        const char* nome;
        QString letras;
        bool meio;
        double objectivo;
        std::vector<double> pesquisa, soConsulta;
        int nos = 0;
    };
    Caso casos[] = {
        {"all, \"Meio\"", QString(), true, 30, {}, {}, 0},
        {"all, \"Ini.\"", QString(), false, 30, {}, {}, 0},
        {"\"ão d\", \"Meio\"", QStringLiteral("ão d"), true, 30, {}, {}, 0},
        {"\"Casal\", \"Ini.\"", QStringLiteral("Casal"), false, 30, {}, {}, 0},
        {"no match, \"Meio\"", QStringLiteral("xyzw"), true, 10, {}, {}, 0},
    };
    constexpr int voltas = 9;
    for (int i = 0; i < voltas; ++i)
        for (Caso& c : casos) {
            w->letras->setText(c.letras);
            (c.meio ? w->OptmeioPalavra : w->OptInicioPalavra)->setChecked(true);
            QElapsedTimer t;
            t.start();
            w->Command9->click();
            qapp.processEvents();
            c.pesquisa.push_back(t.nsecsElapsed() / 1e6);
            QTreeWidgetItem* raiz = w->TVLocais->topLevelItem(0);
            c.nos = raiz ? raiz->childCount() : -1;

            t.restart();
            const auto r = place::pesquisaToponimos(bd, {distrito, QString(), false, c.letras, c.meio});
            c.soConsulta.push_back(t.nsecsElapsed() / 1e6);
            if (int(r.nos.size()) != c.nos) {
                std::fprintf(stderr, "%s: the tree holds %d nodes, the search gave %zu\n", c.nome, c.nos,
                             r.nos.size());
                return 1;
            }
            // The rows the operator sees: the search's texts, in its order.
            for (int k = 0; k < c.nos; ++k)
                if (raiz->child(k)->text(0) != r.nos[std::size_t(k)].texto) {
                    std::fprintf(stderr, "%s: node %d reads \"%s\", the search gave \"%s\"\n", c.nome, k,
                                 qPrintable(raiz->child(k)->text(0)), qPrintable(r.nos[std::size_t(k)].texto));
                    return 1;
                }
        }
    if (casos[0].nos != toponimos || casos[1].nos != toponimos || casos[4].nos != 0 || !msgs->entries.empty()) {
        std::fprintf(stderr, "the search listed %d and %d of %d toponyms, %d for no match\n%s\n", casos[0].nos,
                     casos[1].nos, toponimos, casos[4].nos, qPrintable(msgs->texts().join(QLatin1Char('\n'))));
        return 1;
    }
    w->letras->clear();
    w->OptmeioPalavra->setChecked(true);
    w->Command9->click();

    // One click on a toponym, spread over the tree.
    QTreeWidgetItem* raiz = w->TVLocais->topLevelItem(0);
    std::vector<double> clique;
    for (int i = 0; i < 200; ++i) {
        QTreeWidgetItem* no = raiz->child(static_cast<int>((static_cast<long long>(i) * 7919) % raiz->childCount()));
        QElapsedTimer t;
        t.start();
        emit w->TVLocais->itemClicked(no, 0);
        clique.push_back(t.nsecsElapsed() / 1e6);
    }
    // The same split into the row read and the lookups of the fill.
    std::vector<double> leitura, consultas;
    const place::FontesLocal fontes = programa.globais.fontesLocal(bd);
    for (int i = 0; i < 200; ++i) {
        const qint64 id = *place::idDoNo(2, raiz->child((i * 7919) % raiz->childCount())->data(0, Qt::UserRole).toString(), {});
        QElapsedTimer t;
        t.start();
        const auto linha = place::lerToponimo(bd, id);
        leitura.push_back(t.nsecsElapsed() / 1e6);
        place::Localizacao l;
        t.restart();
        place::preencheDoToponimo(l, *linha, fontes, [](const std::exception&) {});
        consultas.push_back(t.nsecsElapsed() / 1e6);
    }
    if (!msgs->entries.empty() || w->txtLocal->text().isEmpty()) {
        std::fprintf(stderr, "the panel fill failed:\n%s\n", qPrintable(msgs->texts().join(QLatin1Char('\n'))));
        return 1;
    }

    std::printf("district %s: %d toponyms; \"Pesquisar\" into TVLocais (tree filled), median of %d:\n",
                qPrintable(distrito), toponimos, voltas);
    std::printf("  %-22s %7s %9s %14s %6s\n", "letters", "nodes", "ms", "query+texts ms", "goal");
    for (const Caso& c : casos)
        std::printf("  %-22s %7d %9.1f %14.1f %6.0f\n", c.nome, c.nos, mediana(c.pesquisa), mediana(c.soConsulta),
                    c.objectivo);
    std::printf("panel fill of one click:            median %.2f ms  (goal < 5 ms)\n", mediana(clique));
    std::printf("  row read by id: median %.2f ms, lookups and nearest CMA: median %.2f ms\n", mediana(leitura),
                mediana(consultas));

    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("peak memory of this process (the program's windows, layers and searches): %.1f MB  (goal < 100 MB)\n",
                uso.ru_maxrss / 1024.0);

    programa.descarregaTodas();
    return 0;
}

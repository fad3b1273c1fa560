// Times, on the full-scale synthetic database and through the main window:
// "Pesquisar" listing every toponym of the largest district into TVLocais,
// and the panel fill of one click on a toponym. Beside each search, the
// peer: the best plain statement that gives the same rows (the engine's
// index on Ine, the letters matched by the engine's own LIKE, none of the
// program's SQL functions), the rows then ordered in C++ by the names' base
// letters, their folded text and stored order, into a tree of one widget
// item per row; the ratio of ours to it. The program's peak memory is read
// after the window's timed rounds, before the benchmark holds rows of its
// own: the search called by itself (timed, its rows checked against the
// tree's) and the peer's rows and tree come in a second set of rounds, which
// repeats the window's searches untimed. Last, the toponym table read cold
// (on a connection of its own, as a process's first search reads it) and
// the whole read-ahead of the splash, at 1, 2 and 4 times the toponyms.
//   bench_place [folder] [--toponimos=N]   (N times the toponyms; 1, 2, 4)
// Exits non-zero when the peer's rows differ from the search's.
#include "ArranqueBench.h"
#include "PastaBench.h"
#include "app/Arranque.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/PainelJanela.h"
#include "app/Programa.h"
#include "geo/LimitesAdmin.h"
#include "geo/TabelaToponimos.h"
#include "place/Localizacao.h"
#include "place/PesquisaToponimia.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "widgets/Janelas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

using namespace vorn;

using bench::mediana;

namespace {

// The peer's search: the rows of the range whose name holds the letters,
// by one plain statement, then ordered in C++ (the names' base letters,
// their folded text, stored order) and written as the program writes them.
struct NoPar {
    qint64 id;
    QString texto;
};
std::vector<NoPar> pesquisaPar(const QSqlDatabase& bd, qint64 de, qint64 ate, const QString& letras, bool meio,
                               bool varrimento)
{
    QString like = meio ? QStringLiteral("%") : QString();
    for (const QChar c : letras) {
        if (c == u'\\' || c == u'%' || c == u'_') like += u'\\';
        like += c;
    }
    like += u'%';
    struct Linha {
        qint64 rowid, id;
        QString nome, texto;
        int chave; // its name's base letters and folded text, in `chaves`
    };
    std::vector<Linha> linhas;
    std::vector<std::pair<QString, QString>> chaves;
    QHash<QString, int> porNome;
    sqlite3* db = platform::sqliteHandle(bd);
    sqlite3_stmt* st = nullptr;
    // Through the index on Ine, or by a scan of the table in stored order.
    const QByteArray sql = QByteArray("SELECT c.rowid, c.id, c.nome, c.\"descrição\", f.desig FROM continente c ")
                           + (varrimento ? "NOT INDEXED " : "")
                           + "LEFT JOIN freguesias f ON f.DDCCFF = c.Ine "
                             "WHERE c.Ine >= ? AND c.Ine < ? AND c.nome LIKE ? ESCAPE '\\'";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, de);
    sqlite3_bind_int64(st, 2, ate);
    const QByteArray padrao = like.toUtf8();
    sqlite3_bind_text(st, 3, padrao.constData(), int(padrao.size()), SQLITE_STATIC);
    const auto texto = [&](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString nome = texto(2), descricao = texto(3);
        auto it = porNome.constFind(nome);
        if (it == porNome.cend()) {
            const QString dobrado = nome.toCaseFolded();
            QString base;
            for (const QChar c : dobrado.normalized(QString::NormalizationForm_D))
                if (c.category() != QChar::Mark_NonSpacing) base += c;
            it = porNome.insert(nome, int(chaves.size()));
            chaves.emplace_back(base, dobrado);
        }
        linhas.push_back(
            {sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), nome,
             sqlite3_column_type(st, 4) == SQLITE_NULL
                 ? nome + QStringLiteral(" / ") + descricao
                 : nome + QStringLiteral(" / ") + texto(4) + QLatin1Char('(') + descricao + QLatin1Char(')'),
             *it});
    }
    sqlite3_finalize(st);
    std::sort(linhas.begin(), linhas.end(), [&](const Linha& a, const Linha& b) {
        if (a.chave != b.chave) {
            const auto& [ba, da] = chaves[std::size_t(a.chave)];
            const auto& [bb, db] = chaves[std::size_t(b.chave)];
            if (const int c = ba.compare(bb)) return c < 0;
            if (const int c = da.compare(db)) return c < 0;
        }
        return a.rowid < b.rowid;
    });
    std::vector<NoPar> r;
    r.reserve(linhas.size());
    for (Linha& l : linhas) r.push_back({l.id, std::move(l.texto)});
    return r;
}

// The peer's tree: a widget item for every row, filled up front.
void encheArvorePar(QTreeWidget& t, const std::vector<NoPar>& nos, const QIcon& raiz, const QIcon& toponimo)
{
    t.setUpdatesEnabled(false);
    t.clear();
    auto* topo = new QTreeWidgetItem(QStringList{QStringLiteral("Concelho: ")});
    topo->setIcon(0, raiz);
    QList<QTreeWidgetItem*> filhos;
    filhos.reserve(qsizetype(nos.size()));
    for (const NoPar& n : nos) {
        auto* f = new QTreeWidgetItem(QStringList{n.texto});
        f->setIcon(0, toponimo);
        f->setData(0, Qt::UserRole, QStringLiteral("N") + QString::number(n.id));
        filhos << f;
    }
    topo->addChildren(filhos);
    t.addTopLevelItem(topo);
    topo->setExpanded(true);
    t.resizeColumnToContents(0);
    t.setColumnWidth(0, std::max(t.viewport()->width(), t.columnWidth(0)));
    t.setUpdatesEnabled(true);
}

} // namespace

int main(int argc, char** argv)
{
    bench::plataformaSemEcra();
    int fator = 1;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--toponimos=", 12) == 0)
            fator = std::max(1, std::atoi(argv[i] + 12));
        else
            args.push_back(argv[i]);
    }
    argc = int(args.size());
    argv = args.data();
    QApplication qapp(argc, argv);
    bench::semAvisosDeTamanho();
    bench::preparaPasta(argc, argv, QStringLiteral("vorn-bench-place"), QStringLiteral("CDOS"), fator);

    platform::ScopedRecordingMessages msgs;
    platform::ScopedRecordingShell shell;
    app::Programa programa;
    app::Arranque arranque(programa);
    auto* w = bench::arrancaAteJanelaPrincipal(programa, arranque, *msgs);
    if (!w) return 1;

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

    qint64 de = 0;
    {
        QSqlQuery q = platform::query(
            bd, QStringLiteral("SELECT DD FROM distritos WHERE desig = ? COLLATE TEXTO ORDER BY rowid LIMIT 1"),
            {distrito});
        if (q.next()) de = q.value(0).toLongLong() * 10000;
    }
    const qint64 ate = de + 10000;
    // The peer's tree, in the window at the place of the window's own.
    QTreeWidget& arvorePar = *new QTreeWidget(w->TVLocais->parentWidget());
    arvorePar.setHeaderHidden(true);
    arvorePar.setColumnCount(1);
    arvorePar.header()->setStretchLastSection(false);
    arvorePar.setSelectionMode(QAbstractItemView::SingleSelection);
    arvorePar.setUniformRowHeights(true);
    arvorePar.setGeometry(w->TVLocais->geometry());
    arvorePar.show();
    arvorePar.lower();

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
        std::vector<double> pesquisa{}, soConsulta{}, parIndice{}, parVarrimento{}, arvorePar{};
        int nos = 0;
        // The peer: its best statement, and that with its tree.
        double parMelhor() const { return std::min(mediana(parIndice), mediana(parVarrimento)); }
        double par() const { return parMelhor() + mediana(arvorePar); }
    };
    Caso casos[] = {
        {"all, \"Meio\"", QString(), true, 30},
        {"all, \"Ini.\"", QString(), false, 30},
        {"\"ão d\", \"Meio\"", QStringLiteral("ão d"), true, 30},
        {"\"Casal\", \"Ini.\"", QStringLiteral("Casal"), false, 30},
        {"no match, \"Meio\"", QStringLiteral("xyzw"), true, 10},
    };
    constexpr int voltas = 9;
    double primeiraPesquisa = 0, primeiraPar = 0;
    // First the window's rounds, timed and nothing else, then the peak
    // memory of the program's searches is read; then the same rounds again
    // with what only the benchmark holds beside the window's results: the
    // search called by itself (timed, its rows checked against the tree's)
    // and the peer's statement and tree of items (timed, its rows checked
    // against the search's).
    double picoNosso = 0;
    std::vector<int> nosDoPasso0;
    for (int passo = 0; passo < 2; ++passo) {
        if (passo == 1) {
            rusage uso{};
            getrusage(RUSAGE_SELF, &uso);
            picoNosso = uso.ru_maxrss / 1024.0;
        }
        for (int i = 0; i < voltas; ++i)
            for (Caso& c : casos) {
                w->letras->setText(c.letras);
                (c.meio ? w->OptmeioPalavra : w->OptInicioPalavra)->setChecked(true);
                QElapsedTimer t;
                t.start();
                w->Command9->click();
                qapp.processEvents();
                if (passo == 0) c.pesquisa.push_back(t.nsecsElapsed() / 1e6);
                const QAbstractItemModel* m = w->TVLocais->model();
                const QModelIndex raiz = m->index(0, 0);
                c.nos = raiz.isValid() ? m->rowCount(raiz) : -1;
                if (passo == 0) {
                    if (i == 0 && &c == &casos[0]) primeiraPesquisa = c.pesquisa.back();
                    nosDoPasso0.push_back(c.nos);
                    continue;
                }
                // The same tree as in the timed round.
                const int nosAntes = nosDoPasso0[std::size_t(i) * std::size(casos) + std::size_t(&c - casos)];
                if (c.nos != nosAntes) {
                    std::fprintf(stderr, "%s: the tree holds %d nodes, in the timed round %d\n", c.nome, c.nos,
                                 nosAntes);
                    return 1;
                }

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
                    if (m->index(k, 0, raiz).data().toString() != r.nos[std::size_t(k)].texto) {
                        std::fprintf(stderr, "%s: node %d reads \"%s\", the search gave \"%s\"\n", c.nome, k,
                                     qPrintable(m->index(k, 0, raiz).data().toString()),
                                     qPrintable(r.nos[std::size_t(k)].texto));
                        return 1;
                    }

                // The peer: the statement (through the index, and by a scan)
                // and the order, then its tree.
                t.restart();
                const std::vector<NoPar> p = pesquisaPar(bd, de, ate, c.letras, c.meio, false);
                c.parIndice.push_back(t.nsecsElapsed() / 1e6);
                t.restart();
                const std::vector<NoPar> pv = pesquisaPar(bd, de, ate, c.letras, c.meio, true);
                c.parVarrimento.push_back(t.nsecsElapsed() / 1e6);
                t.restart();
                encheArvorePar(arvorePar, p, w->ImageList1.value(8), w->ImageList1.value(9));
                qapp.processEvents();
                c.arvorePar.push_back(t.nsecsElapsed() / 1e6);
                if (i == 0 && &c == &casos[0])
                    primeiraPar = std::min(c.parIndice.back(), c.parVarrimento.back()) + c.arvorePar.back();
                bool iguais = p.size() == r.nos.size() && pv.size() == r.nos.size();
                for (std::size_t k = 0; iguais && k < p.size(); ++k)
                    iguais = p[k].id == r.nos[k].id && p[k].texto == r.nos[k].texto && pv[k].id == p[k].id
                             && pv[k].texto == p[k].texto;
                if (!iguais) {
                    std::fprintf(stderr, "%s: the peer's %zu and %zu rows differ from the search's %zu\n", c.nome,
                                 p.size(), pv.size(), r.nos.size());
                    return 1;
                }
                if (i == 0 && c.nos > 0) {
                    // Widths as the peer's tree has them.
                    if (w->TVLocais->columnWidth(0) != arvorePar.columnWidth(0)) {
                        std::fprintf(stderr, "%s: column %d px wide, the peer's %d px\n", c.nome,
                                     w->TVLocais->columnWidth(0), arvorePar.columnWidth(0));
                        return 1;
                    }
                }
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
    const QAbstractItemModel* m = w->TVLocais->model();
    const QModelIndex raiz = m->index(0, 0);
    const int filhos = m->rowCount(raiz);
    std::vector<double> clique;
    for (int i = 0; i < 200; ++i) {
        const QModelIndex no = m->index(static_cast<int>((static_cast<long long>(i) * 7919) % filhos), 0, raiz);
        QElapsedTimer t;
        t.start();
        emit w->TVLocais->clicked(no);
        clique.push_back(t.nsecsElapsed() / 1e6);
    }
    // The same split into the row read and the lookups of the fill.
    std::vector<double> leitura, consultas;
    const place::FontesLocal fontes = programa.globais.fontesLocal(bd);
    for (int i = 0; i < 200; ++i) {
        const qint64 id = *place::idDoNo(2, m->index((i * 7919) % filhos, 0, raiz).data(Qt::UserRole).toString(), {});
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

    std::printf("toponyms x%d; district %s: %d toponyms; \"Pesquisar\" into TVLocais (tree shown), median of %d "
                "(first call in brackets), beside the peer's plain statement ordered in C++:\n",
                fator, qPrintable(distrito), toponimos, voltas);
    std::printf("  %-22s %7s %16s %8s | %9s %9s %9s %9s | %9s %9s %6s\n", "letters", "nodes", "ours ms", "search",
                "by index", "by scan", "its tree", "peer", "ours/peer", "search/st", "goal");
    for (const Caso& c : casos)
        std::printf("  %-22s %7d %7.1f (%6.1f) %8.1f | %9.1f %9.1f %9.1f %9.1f | %9.2f %9.2f %6.0f\n", c.nome, c.nos,
                    mediana(c.pesquisa), c.pesquisa.front(), mediana(c.soConsulta), mediana(c.parIndice),
                    mediana(c.parVarrimento), mediana(c.arvorePar), c.par(), mediana(c.pesquisa) / c.par(),
                    mediana(c.soConsulta) / c.parMelhor(), c.objectivo);
    std::printf("  (ours: the click to the tree filled; search: the search called by itself, its texts written; the "
                "peer's statement through the index on Ine or by a scan, each with its order and texts; its tree; "
                "peer: its best statement and its tree; ours/peer: the click against that; search/st: the search "
                "against the best statement)\n");
    std::printf("first search of the process (the toponym table read): %.1f ms; the peer's first: %.1f ms\n",
                primeiraPesquisa, primeiraPar);
    std::printf("panel fill of one click:            median %.2f ms  (goal < 5 ms)\n", mediana(clique));
    std::printf("  row read by id: median %.2f ms, lookups and nearest CMA: median %.2f ms\n", mediana(leitura),
                mediana(consultas));

    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("peak memory of the program's windows, layers and searches: %.1f MB  (goal < 100 MB); "
                "with the peer's tree: %.1f MB\n",
                picoNosso, uso.ru_maxrss / 1024.0);

    programa.descarregaTodas();
    platform::closeAllDatabases();

    // The toponym table read cold, as a process's first search reads it,
    // and the whole read-ahead of the splash (on a connection of its own
    // with a small page cache), at 1, 2 and 4 times the toponyms; the sizes
    // take turns, so that each meets the same machine state.
    const int fatores[] = {1, 2, 4};
    QString bases[std::size(fatores)];
    for (std::size_t k = 0; k < std::size(fatores); ++k)
        bases[k] = bench::baseSintetica(argc, argv, QStringLiteral("vorn-bench-place"), fatores[k]);
    std::vector<double> tabela[std::size(fatores)], aquecimento[std::size(fatores)];
    std::size_t linhas[std::size(fatores)] = {};
    constexpr int leituras = 5;
    for (int r = 0; r < leituras; ++r)
        for (std::size_t k = 0; k < std::size(fatores); ++k) {
            const QString nome = QStringLiteral("vorn-bench-frio-%1-%2").arg(r).arg(k);
            // The memory that the reads before freed goes back to the system,
            // as a new process has none: a smaller table would otherwise be
            // read into pages already there, a larger one into new pages.
            malloc_trim(0);
            {
                const QSqlDatabase propria = platform::abreLigacaoDaThread(bases[k], nome);
                QElapsedTimer t;
                t.start();
                linhas[k] = TabelaToponimos::de(propria)->linhas();
                tabela[k].push_back(t.nsecsElapsed() / 1e6);
            }
            platform::fechaLigacaoDaThread(nome);
            {
                const QSqlDatabase propria = platform::abreLigacaoDaThread(bases[k], nome);
                QSqlQuery(propria).exec(QStringLiteral("PRAGMA cache_size = -256"));
                malloc_trim(0);
                QElapsedTimer t;
                t.start();
                place::aqueceLocalizacao(propria);
                aquecimento[k].push_back(t.nsecsElapsed() / 1e6);
            }
            platform::fechaLigacaoDaThread(nome);
        }
    std::printf("the toponym table read cold and the splash's whole read-ahead, median of %d (ms):\n", leituras);
    std::printf("  %9s %8s %10s %8s %12s %8s\n", "toponyms", "rows", "table", "growth", "read-ahead", "growth");
    bool linear = true;
    for (std::size_t k = 0; k < std::size(fatores); ++k) {
        const bool primeiro = k == 0;
        const double crescimento = primeiro ? 0 : mediana(tabela[k]) / mediana(tabela[k - 1]);
        linear = linear && (primeiro || crescimento <= 2.1);
        std::printf("  %8dx %8zu %10.1f %8s %12.1f %8s\n", fatores[k], linhas[k], mediana(tabela[k]),
                    primeiro ? "" : qPrintable(QStringLiteral("x%1").arg(crescimento, 0, 'f', 2)),
                    mediana(aquecimento[k]),
                    primeiro ? ""
                             : qPrintable(QStringLiteral("x%1").arg(
                                 mediana(aquecimento[k]) / mediana(aquecimento[k - 1]), 0, 'f', 2)));
    }
    std::printf("  growth of the table for each doubling: goal at most x2.1: %s\n", linear ? "met" : "MISSED");
    return 0;
}

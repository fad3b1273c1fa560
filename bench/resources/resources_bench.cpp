// Resource lists and the route refresh on full-scale synthetic tables:
//  - each nearest list computed (the model any window shows) and then filled
//    into a list control, from points spread over the land, at the full size
//    and at ten times the airstrips and water points; the program's first
//    call (which reads what it keeps) beside its later ones. Beside it a peer
//    that keeps in memory what the program keeps (the rows of the airstrips
//    and scooping points, the positions of the water points, whose texts it
//    reads for the rows it lists; the aircraft are read at every call, as the
//    program reads them) and ranks them plainly (a sort of every row, a
//    partial sort where only the nearest are kept); the rows and their texts
//    compared; the program and the peer take turns at being called first;
//  - one refresh of a 30-waypoint route with the legs timed for an aircraft,
//    through the program's real shell (the viewer is vorn-bench-visualizador,
//    which notes when it started and opens no window): to the list painted,
//    to the route map written and handed over, to the viewer started; beside
//    it the same refresh looking the aircraft up again for every leg.
// Usage: bench_resources [folder] (the tables are generated there once).
// Exits non-zero when a list differs from its peer's or a figure times nothing.
#include "GeraRecursos.h"
#include "Medicao.h"

#include "geo/CodigoPV.h"
#include "navigation/ListaRota.h"
#include "navigation/MapaRota.h"
#include "navigation/Pernas.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "platform/Shell.h"
#include "resources/Aereos.h"
#include "resources/Pistas.h"
#include "resources/PontosAgua.h"
#include "widgets/Janelas.h"
#include "widgets/ListaVista.h"
#include "widgets/ShellDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

using namespace vorn;
using bench::mediana;
using bench::tempo;
using platform::Lista;

namespace {

constexpr int ORIGENS = 20;
constexpr int VOLTAS = 5;

// ---- The peer: what the program keeps, kept in memory on its first call,
// read through the C interface; every row ranked at each call.

struct Posicao {
    qint64 rowid;
    std::optional<double> x, y;
    double d2 = 0;
};

std::optional<double> numero(sqlite3_stmt* s, int c)
{
    const int t = sqlite3_column_type(s, c);
    if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) return std::nullopt;
    const double v = sqlite3_column_double(s, c);
    if (!std::isfinite(v) || std::abs(v) > 1e12) return std::nullopt;
    return v;
}

QString texto(sqlite3_stmt* s, int c)
{
    if (sqlite3_column_type(s, c) == SQLITE_NULL) return QString();
    if (sqlite3_column_type(s, c) == SQLITE_FLOAT) return numText(sqlite3_column_double(s, c));
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
}

bool antes(const Posicao& a, const Posicao& b)
{
    const bool pa = a.x && a.y, pb = b.x && b.y;
    if (pa != pb) return pa;
    if (pa && a.d2 != b.d2) return a.d2 < b.d2;
    return a.rowid < b.rowid;
}

// A row kept: its position and the texts of `colunas`.
struct Guardada {
    Posicao p;
    QStringList textos;
};

// Columns: rowid, x, y, then `n` texts; rows that `passa` lets through.
std::vector<Guardada> guarda(sqlite3* db, const char* sql, int n, const std::function<bool(sqlite3_stmt*)>& passa = {})
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::vector<Guardada> v;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (passa && !passa(s)) continue;
        Guardada g{{sqlite3_column_int64(s, 0), numero(s, 1), numero(s, 2)}, {}};
        for (int c = 0; c < n; ++c) g.textos << texto(s, 3 + c);
        v.push_back(std::move(g));
    }
    sqlite3_finalize(s);
    return v;
}

// Every kept row, nearest first from the origin.
std::vector<const Guardada*> ordena(const std::vector<Guardada>& linhas, double ox, double oy)
{
    std::vector<Posicao> p;
    p.reserve(linhas.size());
    for (const Guardada& g : linhas) {
        Posicao q = g.p;
        if (q.x && q.y) q.d2 = (*q.x - ox) * (*q.x - ox) + (*q.y - oy) * (*q.y - oy);
        p.push_back(q);
    }
    std::vector<std::uint32_t> ordem(linhas.size());
    for (std::uint32_t i = 0; i < ordem.size(); ++i) ordem[i] = i;
    std::sort(ordem.begin(), ordem.end(), [&](std::uint32_t a, std::uint32_t b) { return antes(p[a], p[b]); });
    std::vector<const Guardada*> r;
    r.reserve(ordem.size());
    for (const std::uint32_t i : ordem) r.push_back(&linhas[i]);
    return r;
}

double d2De(const Posicao& p, double ox, double oy) { return (*p.x - ox) * (*p.x - ox) + (*p.y - oy) * (*p.y - oy); }

// What the peer keeps for one file, read on the first call that needs it.
class Par {
public:
    explicit Par(sqlite3* db) : db_(db) {}

    QStringList pistasProximas(double ox, double oy)
    {
        QStringList r;
        for (const Guardada* g : ordena(pistas(), ox, oy)) {
            QStringList c{g->textos[0], g->textos[1], g->textos[2]};
            if (g->p.x && g->p.y)
                c << formatMask(std::sqrt(d2De(g->p, ox, oy)) / 1000, u"000.0") + QStringLiteral("km")
                  << formatMask(CodigoPV::calculaRumo(*g->p.x, *g->p.y, ox, oy), u"000.0") + GRAU;
            else
                c << QString() << QString();
            r << c.join(QLatin1Char('\t'));
        }
        return r;
    }

    QStringList pistasKm(double ox, double oy)
    {
        QStringList r;
        for (const Guardada* g : ordena(pistas(), ox, oy))
            r << QStringList{g->textos[0], g->textos[1], g->textos[2],
                             g->p.x && g->p.y ? numText(std::trunc(std::sqrt(d2De(g->p, ox, oy)) / 1000)) : QString()}
                     .join(QLatin1Char('\t'));
        return r;
    }

    QStringList scooping(double ox, double oy)
    {
        if (!scooping_)
            scooping_ = guarda(db_, "SELECT rowid, x, y, ID, nome, lat, lon, notas FROM pscoop ORDER BY rowid", 5);
        QStringList r;
        for (const Guardada* g : ordena(*scooping_, ox, oy))
            r << (QStringList{g->textos[0],
                              g->p.x && g->p.y ? numText(std::trunc(std::sqrt(d2De(g->p, ox, oy)) / 1000)) : QString(),
                              g->textos[0]}
                  + g->textos.mid(1))
                     .join(QLatin1Char('\t'));
        return r;
    }

    // The nearest 100 of the kept positions and the ties of the last, then
    // the texts of those rows read by rowid.
    QStringList agua(double ox, double oy)
    {
        if (!agua_) {
            agua_ = guarda(db_, "SELECT rowid, x, y, AcessoHelis FROM pagua ORDER BY rowid", 0, [](sqlite3_stmt* s) {
                return sqlite3_column_type(s, 3) != SQLITE_NULL
                       && QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3))).toCaseFolded()
                              == QLatin1String("sim");
            });
            sqlite3_prepare_v2(db_, "SELECT id, nome, lat, lon FROM pagua WHERE rowid = ?", -1, &textosAgua_, nullptr);
        }
        std::vector<Posicao> v;
        v.reserve(agua_->size());
        for (const Guardada& g : *agua_) {
            Posicao p = g.p;
            if (p.x && p.y) p.d2 = d2De(p, ox, oy);
            v.push_back(p);
        }
        const auto metros = [](const Posicao& p) { return p.x && p.y ? std::trunc(std::sqrt(p.d2)) : -1.0; };
        const std::size_t n = std::min<std::size_t>(recursos::MAX_PONTOS_AGUA, v.size());
        std::partial_sort(v.begin(), v.begin() + std::ptrdiff_t(n), v.end(), antes);
        std::size_t fim = n;
        if (n > 0) {
            const auto empatado = [&](const Posicao& p) { return metros(p) == metros(v[n - 1]); };
            const auto meio = std::partition(v.begin() + std::ptrdiff_t(n), v.end(), empatado);
            std::sort(v.begin() + std::ptrdiff_t(n), meio, antes);
            fim = std::size_t(meio - v.begin());
        }
        QStringList r;
        for (std::size_t i = 0; i < fim; ++i) {
            sqlite3_bind_int64(textosAgua_, 1, v[i].rowid);
            QStringList c;
            if (sqlite3_step(textosAgua_) == SQLITE_ROW)
                c = QStringList{texto(textosAgua_, 0), v[i].x && v[i].y ? numText(metros(v[i]) / 1000) : QString(),
                                texto(textosAgua_, 1), texto(textosAgua_, 2), texto(textosAgua_, 3)};
            sqlite3_reset(textosAgua_);
            r << c.join(QLatin1Char('\t'));
        }
        return r;
    }

    // Read at every call, as the program reads them.
    QStringList aereos()
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, "SELECT codigo, codigo, indicativo, modelo FROM aereos ORDER BY rowid", -1, &s,
                           nullptr);
        QStringList r;
        while (sqlite3_step(s) == SQLITE_ROW)
            r << QStringList{texto(s, 0), texto(s, 1), texto(s, 2), texto(s, 3)}.join(QLatin1Char('\t'));
        sqlite3_finalize(s);
        return r;
    }

    ~Par() { sqlite3_finalize(textosAgua_); }
    Par(const Par&) = delete;
    Par& operator=(const Par&) = delete;

private:
    const std::vector<Guardada>& pistas()
    {
        if (!pistas_)
            pistas_ = guarda(
                db_, "SELECT rowid, x, y, \"codigo pista\", nome, \"tipo de pista\" FROM pistas_geral ORDER BY rowid",
                3);
        return *pistas_;
    }

    sqlite3* db_;
    std::optional<std::vector<Guardada>> pistas_, scooping_, agua_;
    sqlite3_stmt* textosAgua_ = nullptr;
};

// Our rows in the same form.
QStringList linhasDe(const Lista& l)
{
    QStringList t;
    for (const auto& r : l.linhas) t << (QStringList{r.tag.toString(), r.texto} + r.subitens).join(QLatin1Char('\t'));
    return t;
}

std::size_t linhasDaTabela(sqlite3* db, const char* tabela)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, (QByteArray("SELECT COUNT(*) FROM ") + tabela).constData(), -1, &s, nullptr);
    sqlite3_step(s);
    const auto n = std::size_t(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    return n;
}

struct Figura {
    const char* nome = "";
    std::vector<double> modelo, lista, par;
    double primeira = 0, primeiraPar = 0; // the first call after opening, which reads what is kept
    std::size_t linhas = 0;
    bool iguais = true;
};

// One bearing per leg: the literal reading of the refresh, the aircraft
// looked up again for every leg.
Lista refrescaPorPerna(const navegacao::BasesRota& b, const QString& indicativo)
{
    const auto pontos = navegacao::Rota(b.local()).pontos();
    std::optional<double> kmh;
    for (std::size_t i = 0; i + 1 < pontos.size(); ++i) {
        const auto v = navegacao::velocidadeTrabalho(b.toponimia(), indicativo);
        if (v.estado == navegacao::Velocidade::Estado::Valida) kmh = v.kmh;
    }
    Lista l = navegacao::listaRota(pontos, kmh);
    navegacao::escreveKmlRotas(pontos);
    return l;
}

// The route as a window would hold it: a waypoint in the middle selected.
class RotaSeleccionada : public recursos::EstadoRota {
public:
    explicit RotaSeleccionada(navegacao::IdPonto p) : p_(p) {}
    int numeroPontos() override { return bench::PONTOS_ROTA; }
    std::optional<navegacao::IdPonto> seleccionado() override { return p_; }
    void rotaMudou() override {}

private:
    navegacao::IdPonto p_;
};

// The tables of `escala` in `pasta`, generated there once.
std::pair<QString, QString> tabelas(const QString& pasta, int escala)
{
    QDir().mkpath(pasta);
    const QString topo = QDir(pasta).filePath("recursos.sqlite"), local = QDir(pasta).filePath("VORN_Files.sqlite");
    if (!QFileInfo::exists(topo) || !QFileInfo::exists(local)) {
        std::printf("generating the synthetic resource tables (x%d) in %s ...\n", escala, qPrintable(pasta));
        std::fflush(stdout);
        bench::geraRecursos(topo, local, escala);
    }
    return {topo, local};
}

// Every nearest list from the origins, beside the peer, at one size; false
// when a list differs from the peer's.
bool medeListas(const QString& topo, const QString& local, int escala)
{
    const QSqlDatabase bdTopo = platform::openDatabase(topo), bdLocal = platform::openDatabase(local);
    const platform::AbreBase abreTopo = [&] { return bdTopo; }, abreLocal = [&] { return bdLocal; };
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(topo).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::size_t nPistas = linhasDaTabela(db, "pistas_geral"), nAgua = linhasDaTabela(db, "pagua"),
                      nScoop = linhasDaTabela(db, "pscoop");
    bool iguais = true;
    {
        Par par(db);
        QTreeWidget vista;
        vista.resize(600, 400);
        const navegacao::IdPonto meio = navegacao::Rota(bdLocal).pontos().at(bench::PONTOS_ROTA / 2 - 1).id();
        RotaSeleccionada rota(meio);
        const auto waypoint = navegacao::Rota(bdLocal).ponto(meio);

        const QByteArray nomes[] = {
            QStringLiteral("listaPistasProximas (all %1 strips)").arg(nPistas).toUtf8(),
            QStringLiteral("listaPistas by distance (%1)").arg(nPistas).toUtf8(),
            QStringLiteral("listaPaguaHelis (100 of %1)").arg(nAgua).toUtf8(),
            QStringLiteral("listaPScoopProximos (%1)").arg(nScoop).toUtf8(),
            QByteArrayLiteral("listaAereos (all)"),
        };
        Figura figuras[std::size(nomes)];
        for (std::size_t k = 0; k < std::size(nomes); ++k) figuras[k].nome = nomes[k].constData();
        const auto origens = bench::pontosEmTerra(ORIGENS, 99);
        for (int volta = 0; volta <= VOLTAS; ++volta) { // the first round warms up
            for (const auto& origem : origens) {
                const double x = origem.first, y = origem.second;
                const std::function<Lista()> nossas[] = {
                    [&] { return recursos::listaPistasProximas(abreTopo, x, y, true, true, false, false); },
                    [&] {
                        bool d = true;
                        return recursos::listaPistas(abreTopo, abreLocal, rota, true, true, d, false);
                    },
                    [&] { return recursos::listaPaguaHelis(abreTopo, x, y); },
                    [&] { return recursos::listaPScoopProximos(abreTopo, x, y); },
                    [&] { return recursos::listaAereos(abreTopo, true, true); },
                };
                const std::function<QStringList()> pares[] = {
                    [&] { return par.pistasProximas(x, y); },
                    [&] { return par.pistasKm(*waypoint->x, *waypoint->y); },
                    [&] { return par.agua(x, y); },
                    [&] { return par.scooping(x, y); },
                    [&] { return par.aereos(); },
                };
                // Whichever runs first after the other lists finds the caches
                // cold (worth a third of the shortest list): the program and the
                // peer take turns at going first.
                const bool parPrimeiro = (&origem - origens.data()) % 2 == 1;
                for (std::size_t k = 0; k < std::size(figuras); ++k) {
                    Lista l;
                    QStringList linhasPar;
                    double p = 0;
                    if (parPrimeiro) p = tempo([&] { linhasPar = pares[k](); });
                    const double m = tempo([&] { l = nossas[k](); });
                    const double f = tempo([&] { widgets::mostraLista(&vista, l); });
                    if (!parPrimeiro) p = tempo([&] { linhasPar = pares[k](); });
                    figuras[k].iguais = figuras[k].iguais && !l.linhas.empty() && linhasPar == linhasDe(l);
                    if (volta == 0) {
                        if (&origem == &origens.front()) {
                            figuras[k].primeira = m;
                            figuras[k].primeiraPar = p;
                        }
                        continue;
                    }
                    figuras[k].modelo.push_back(m);
                    figuras[k].lista.push_back(m + f);
                    figuras[k].par.push_back(p);
                    figuras[k].linhas = l.linhas.size();
                }
            }
        }
        std::printf("x%d: %d origins over the land, median of %d rounds (ms); the first call after opening (which "
                    "reads what is kept) apart; goal: each list under 10 ms and no slower than the peer, which keeps "
                    "in memory what the program keeps\n",
                    escala, ORIGENS, VOLTAS);
        std::printf("%-40s %9s %7s %10s | %9s %7s | %8s %6s %5s\n", "list", "1st call", "later", "+ control",
                    "peer 1st", "later", "ours/peer", "rows", "same");
        for (const Figura& f : figuras) {
            std::printf("%-40s %9.2f %7.2f %10.2f | %9.2f %7.2f | %8.2f %6zu %5s\n", f.nome, f.primeira,
                        mediana(f.modelo), mediana(f.lista), f.primeiraPar, mediana(f.par),
                        mediana(f.modelo) / mediana(f.par), f.linhas, f.iguais ? "yes" : "NO");
            iguais = iguais && f.iguais;
        }
        std::fflush(stdout);
    }
    sqlite3_close(db);
    return iguais;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QString pasta =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir(QDir::tempPath()).filePath("vorn-bench-resources");
    QDir().mkpath(pasta);
    qputenv("VORN_HOME", QFile::encodeName(pasta));
    const auto [topo, local] = tabelas(pasta, 1);
    const auto [topo10, local10] = tabelas(QDir(pasta).filePath("x10"), 10);
    platform::ScopedRecordingMessages msgs;
    std::optional<platform::ScopedRecordingShell> gravador(std::in_place);
    bool iguais = medeListas(topo, local, 1);
    iguais = medeListas(topo10, local10, 10) && iguais;
    const QSqlDatabase bdTopo = platform::openDatabase(topo), bdLocal = platform::openDatabase(local);
    const platform::AbreBase abreTopo = [&] { return bdTopo; }, abreLocal = [&] { return bdLocal; };

    const navegacao::BasesRota bases{abreLocal, abreTopo};
    const QString indicativo = bench::indicativoComVelocidade();
    std::vector<double> refresh, pintada, entregue, aberta, porPerna;
    Lista ultima;
    // The refresh as the route window does it, through the program's real
    // shell: the list shown and painted, then the map written and handed
    // over, the viewer started from the event loop.
    gravador.reset();
    platform::setShell(widgets::criaShellDesktop());
    bench::visualizadorNulo();
    const QString ficheiroMapa = QDir(pasta).filePath("temp.kml");
    bool abriuMapa = true;
    {
        QTreeWidget lvRotas;
        lvRotas.resize(900, 300);
        lvRotas.show();
        for (int i = 0; i < 31; ++i) {
            const std::size_t antes = bench::aberturas().size();
            double mostrada = -1;
            const double t0 = bench::agoraMs();
            ultima = navegacao::actualizaRota(bases, false, indicativo, 0, 0, {}, {}, {}, {}, {}, nullptr,
                                              [&](const platform::Lista& l) {
                                                  widgets::mostraLista(&lvRotas, l);
                                                  widgets::pintaJa();
                                                  mostrada = bench::agoraMs();
                                              });
            const double t1 = bench::agoraMs();
            const std::optional<bench::Abertura> a = bench::esperaAbertura(antes + 1);
            abriuMapa = abriuMapa && a && a->ficheiros == QStringList{ficheiroMapa};
            if (i == 0 || !a || mostrada < 0) continue;
            pintada.push_back(mostrada - t0);
            entregue.push_back(t1 - t0);
            aberta.push_back(a->ms - t0);
        }
    }
    platform::setShell(nullptr);
    gravador.emplace();
    for (int i = 0; i < 30; ++i) {
        const double r =
            tempo([&] { ultima = navegacao::actualizaRota(bases, false, indicativo, 0, 0, {}, {}, {}, {}); });
        if (i > 0) refresh.push_back(r);
    }
    for (int i = 0; i < 30; ++i) {
        const double p = tempo([&] { refrescaPorPerna(bases, indicativo); });
        if (i > 0) porPerna.push_back(p);
    }
    // The refresh's parts: the route read with its legs, and the map file
    // written.
    std::vector<double> pernas, mapaEscrito;
    for (int i = 0; i < 30; ++i) {
        std::vector<navegacao::PontoRota> pontos;
        pernas.push_back(tempo([&] {
            pontos = navegacao::Rota(bdLocal).pontos();
            const auto v = navegacao::velocidadeTrabalho(bdTopo, indicativo);
            navegacao::listaRota(pontos, v.kmh);
        }));
        mapaEscrito.push_back(tempo([&] { navegacao::escreveKmlRotas(pontos); }));
    }
    const bool tempos = !ultima.linhas.empty() && !ultima.linhas.front().subitens.last().isEmpty();
    const QByteArray mapa = [&] {
        QFile f(ficheiroMapa);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    std::printf("route refresh, %d waypoints, timed legs%s, through the program's shell (median of %zu):\n",
                bench::PONTOS_ROTA, tempos ? "" : "  [NO TIMES]", entregue.size());
    std::printf("  to the list painted:                                   median %.2f ms\n", mediana(pintada));
    std::printf("  to the map written (%lld bytes) and handed to the shell: median %.2f ms  (goal < 10 ms)\n",
                static_cast<long long>(mapa.size()), mediana(entregue));
    std::printf("  to the map viewer started:                             median %.2f ms%s\n", mediana(aberta),
                abriuMapa ? "" : "  [THE VIEWER DID NOT OPEN THE MAP]");
    std::printf("  the refresh alone, no control: median %.2f ms; of which the route read and its legs: median "
                "%.2f ms; the map file written: median %.2f ms\n",
                mediana(refresh), mediana(pernas), mediana(mapaEscrito));
    std::printf("  the same looking the aircraft up again for every leg:  median %.2f ms\n", mediana(porPerna));
    if (!msgs->entries.empty())
        std::printf("messages (rows without a position are told once per fill): %s\n",
                    qPrintable(msgs->entries.front().text.left(120)));
    platform::closeAllDatabases();
    if (!iguais) std::fprintf(stderr, "a list differs from its peer's\n");
    return iguais && tempos && abriuMapa && !entregue.empty() ? 0 : 1;
}

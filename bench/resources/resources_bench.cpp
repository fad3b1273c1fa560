// Resource lists and the route refresh on full-scale synthetic tables:
//  - each nearest list computed (the model any window shows) and then filled
//    into a list control, from points spread over the land; beside it the
//    same rows ranked by a peer that reads every row through SQLite's C
//    interface and sorts them in C++ (its best method: a partial sort where
//    only the nearest are kept), the two orders compared;
//  - one refresh of a 30-waypoint route with the legs timed for an aircraft
//    and the route map written; beside it the same refresh looking the
//    aircraft up again for every leg.
// Usage: bench_resources [folder] (the tables are generated there once).
#include "GeraRecursos.h"
#include "Medicao.h"

#include "widgets/ListaVista.h"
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

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace vorn;
using platform::Lista;
using bench::mediana;
using bench::tempo;

namespace {

constexpr int ORIGENS = 20;
constexpr int VOLTAS = 5;

// ---- The peer: every row read through the C interface, ranked in C++.

struct Linha {
    qint64 rowid;
    QString chave;
    std::vector<QString> textos;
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

// Columns: rowid, key, texts..., x, y (the last two).
std::vector<Linha> le(sqlite3* db, const char* sql, int textos, double ox, double oy,
                      const std::function<bool(sqlite3_stmt*)>& passa = {})
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::vector<Linha> v;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (passa && !passa(s)) continue;
        Linha l;
        l.rowid = sqlite3_column_int64(s, 0);
        l.chave = texto(s, 1);
        for (int i = 0; i < textos; ++i) l.textos.push_back(texto(s, 2 + i));
        l.x = numero(s, 2 + textos);
        l.y = numero(s, 3 + textos);
        if (l.x && l.y) l.d2 = (*l.x - ox) * (*l.x - ox) + (*l.y - oy) * (*l.y - oy);
        v.push_back(std::move(l));
    }
    sqlite3_finalize(s);
    return v;
}

bool antes(const Linha& a, const Linha& b)
{
    const bool pa = a.x && a.y, pb = b.x && b.y;
    if (pa != pb) return pa;
    if (pa && a.d2 != b.d2) return a.d2 < b.d2;
    return a.rowid < b.rowid;
}

// The rows as the lists show them, for the same work as ours.
QStringList formata(const std::vector<Linha>& v, const std::function<QString(const Linha&)>& distancia)
{
    QStringList chaves;
    for (const Linha& l : v) {
        QStringList celulas{distancia(l)};
        for (const QString& t : l.textos) celulas << t;
        chaves << l.chave;
    }
    return chaves;
}

QStringList parPistasProximas(sqlite3* db, double ox, double oy)
{
    auto v = le(db, "SELECT rowid, \"codigo pista\", nome, \"tipo de pista\", x, y FROM pistas_geral", 2, ox, oy);
    std::sort(v.begin(), v.end(), antes);
    return formata(v, [&](const Linha& l) {
        if (!l.x || !l.y) return QString();
        return formatMask(std::sqrt(l.d2) / 1000, u"000.0") + QStringLiteral("km")
               + formatMask(CodigoPV::calculaRumo(*l.x, *l.y, ox, oy), u"000.0");
    });
}

QStringList parPistasKm(sqlite3* db, double ox, double oy)
{
    auto v = le(db, "SELECT rowid, \"codigo pista\", nome, \"tipo de pista\", x, y FROM pistas_geral", 2, ox, oy);
    std::sort(v.begin(), v.end(), antes);
    return formata(v, [](const Linha& l) { return l.x && l.y ? numText(std::trunc(std::sqrt(l.d2) / 1000)) : QString(); });
}

QStringList parScooping(sqlite3* db, double ox, double oy)
{
    auto v = le(db, "SELECT rowid, ID, nome, lat, lon, notas, x, y FROM pscoop", 4, ox, oy);
    std::sort(v.begin(), v.end(), antes);
    return formata(v, [](const Linha& l) { return l.x && l.y ? numText(std::trunc(std::sqrt(l.d2) / 1000)) : QString(); });
}

QStringList parPagua(sqlite3* db, double ox, double oy)
{
    auto v = le(db, "SELECT rowid, id, nome, lat, lon, x, y, AcessoHelis FROM pagua", 3, ox, oy, [](sqlite3_stmt* s) {
        return sqlite3_column_type(s, 7) != SQLITE_NULL
               && QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 7))).toCaseFolded()
                      == QLatin1String("sim");
    });
    const auto metros = [](const Linha& l) { return l.x && l.y ? std::trunc(std::sqrt(l.d2)) : -1.0; };
    const std::size_t n = std::min<std::size_t>(recursos::MAX_PONTOS_AGUA, v.size());
    std::partial_sort(v.begin(), v.begin() + std::ptrdiff_t(n), v.end(), antes);
    std::size_t fim = n;
    if (n > 0) {
        std::sort(v.begin() + std::ptrdiff_t(n), v.end(), antes);
        while (fim < v.size() && metros(v[fim]) == metros(v[n - 1])) ++fim;
    }
    v.resize(fim);
    return formata(v, [&](const Linha& l) { return l.x && l.y ? numText(metros(l) / 1000) : QString(); });
}

QStringList parAereos(sqlite3* db)
{
    auto v = le(db, "SELECT rowid, codigo, indicativo, modelo, NULL, NULL FROM aereos", 2, 0, 0);
    return formata(v, [](const Linha& l) { return l.chave; });
}

QStringList tags(const Lista& l)
{
    QStringList t;
    for (const auto& r : l.linhas) t << r.tag.toString();
    return t;
}

struct Figura {
    const char* nome;
    std::vector<double> modelo, lista, par;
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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir(QDir::tempPath()).filePath("vorn-bench-resources");
    QDir().mkpath(pasta);
    qputenv("VORN_HOME", QFile::encodeName(pasta));
    const QString topo = QDir(pasta).filePath("recursos.sqlite"), local = QDir(pasta).filePath("VORN_Files.sqlite");
    if (!QFileInfo::exists(topo) || !QFileInfo::exists(local)) {
        std::printf("generating the synthetic resource tables in %s ...\n", qPrintable(pasta));
        std::fflush(stdout);
        bench::geraRecursos(topo, local);
    }
    platform::ScopedRecordingMessages msgs;
    platform::ScopedRecordingShell shell;
    const QSqlDatabase bdTopo = platform::openDatabase(topo), bdLocal = platform::openDatabase(local);
    const platform::AbreBase abreTopo = [&] { return bdTopo; }, abreLocal = [&] { return bdLocal; };
    sqlite3* par = nullptr;
    sqlite3_open_v2(QFile::encodeName(topo).constData(), &par, SQLITE_OPEN_READONLY, nullptr);

    QTreeWidget vista;
    vista.resize(600, 400);

    // The route as a window would hold it: a waypoint in the middle selected.
    const navegacao::IdPonto meio = navegacao::Rota(bdLocal).pontos().at(bench::PONTOS_ROTA / 2 - 1).id();
    class RotaSeleccionada : public recursos::EstadoRota {
    public:
        explicit RotaSeleccionada(navegacao::IdPonto p) : p_(p) {}
        int numeroPontos() override { return bench::PONTOS_ROTA; }
        std::optional<navegacao::IdPonto> seleccionado() override { return p_; }

    private:
        navegacao::IdPonto p_;
    } rota(meio);
    const auto waypoint = navegacao::Rota(bdLocal).ponto(meio);

    Figura figuras[] = {{"listaPistasProximas (all strips)", {}, {}, {}},
                        {"listaPistas by distance", {}, {}, {}},
                        {"listaPaguaHelis (100 nearest)", {}, {}, {}},
                        {"listaPScoopProximos", {}, {}, {}},
                        {"listaAereos (all)", {}, {}, {}}};
    const auto origens = bench::pontosEmTerra(ORIGENS, 99);
    for (int volta = 0; volta <= VOLTAS; ++volta) {  // the first round warms up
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
                [&] { return parPistasProximas(par, x, y); },
                [&] { return parPistasKm(par, *waypoint->x, *waypoint->y); },
                [&] { return parPagua(par, x, y); },
                [&] { return parScooping(par, x, y); },
                [&] { return parAereos(par); },
            };
            for (std::size_t k = 0; k < std::size(figuras); ++k) {
                Lista l;
                const double m = tempo([&] { l = nossas[k](); });
                const double f = tempo([&] { widgets::mostraLista(&vista, l); });
                QStringList chaves;
                const double p = tempo([&] { chaves = pares[k](); });
                if (volta == 0) continue;
                figuras[k].modelo.push_back(m);
                figuras[k].lista.push_back(m + f);
                figuras[k].par.push_back(p);
                figuras[k].linhas = l.linhas.size();
                figuras[k].iguais = figuras[k].iguais && chaves == tags(l);
            }
        }
    }

    const navegacao::BasesRota bases{abreLocal, abreTopo};
    const QString indicativo = bench::indicativoComVelocidade();
    std::vector<double> refresh, comLista, porPerna;
    Lista ultima;
    QTreeWidget lvRotas;
    lvRotas.resize(900, 300);
    for (int i = 0; i < 30; ++i) {
        const double r = tempo([&] { ultima = navegacao::actualizaRota(bases, false, indicativo, 0, 0, {}, {}, {}, {}); });
        const double f = tempo([&] { widgets::mostraLista(&lvRotas, ultima); });
        if (i > 0) {
            refresh.push_back(r);
            comLista.push_back(r + f);
        }
    }
    for (int i = 0; i < 30; ++i) {
        const double p = tempo([&] { refrescaPorPerna(bases, indicativo); });
        if (i > 0) porPerna.push_back(p);
    }
    // The refresh's parts: the route read with its legs, and the map file
    // written (the file is synced to the disk before it replaces the old one).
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
        QFile f(QDir(pasta).filePath("temp.kml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    std::printf("%d origins over the land, median of %d rounds (ms); goal: each list under 10 ms\n", ORIGENS, VOLTAS);
    std::printf("%-34s %7s %12s %16s %6s %6s\n", "list", "model", "+ control", "peer C API+sort", "rows", "same");
    for (const Figura& f : figuras)
        std::printf("%-34s %7.2f %12.2f %16.2f %6zu %6s\n", f.nome, mediana(f.modelo), mediana(f.lista), mediana(f.par),
                    f.linhas, f.iguais ? "yes" : "NO");
    std::printf("route refresh, %d waypoints, timed legs, map written (%lld bytes): median %.2f ms, "
                "+ control %.2f ms (goal < 10 ms)%s\n",
                bench::PONTOS_ROTA, static_cast<long long>(mapa.size()), mediana(refresh), mediana(comLista),
                tempos ? "" : "  [NO TIMES]");
    std::printf("  of which the route read and its legs: median %.2f ms; the map file written: median %.2f ms\n",
                mediana(pernas), mediana(mapaEscrito));
    std::printf("  the same looking the aircraft up again for every leg:            median %.2f ms\n", mediana(porPerna));
    if (!msgs->entries.empty())
        std::printf("messages (rows without a position are told once per fill): %s\n",
                    qPrintable(msgs->entries.front().text.left(120)));
    sqlite3_close(par);
    platform::closeAllDatabases();
    return 0;
}

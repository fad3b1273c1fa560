// Resource lists and the route refresh on full-scale synthetic tables:
//  - each nearest list computed (the model any window shows) and then filled
//    into a list control, from points spread over the land, at the full size
//    and at ten times the airstrips and water points; beside it the same rows
//    from a peer that reads only the positions through SQLite's C interface,
//    ranks them in C++ (its best method: a partial sort where only the
//    nearest are kept) and then reads the texts of the rows it keeps, the
//    rows and their texts compared;
//  - one refresh of a 30-waypoint route with the legs timed for an aircraft
//    and the route map written; beside it the same refresh looking the
//    aircraft up again for every leg.
// Usage: bench_resources [folder] (the tables are generated there once).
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
#include "widgets/ListaVista.h"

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
#include <unordered_map>
#include <vector>

using namespace vorn;
using bench::mediana;
using bench::tempo;
using platform::Lista;

namespace {

constexpr int ORIGENS = 20;
constexpr int VOLTAS = 5;

// ---- The peer: the positions read through the C interface and ranked in
// C++, then the texts of the kept rows fetched (by rowid, or in one pass
// when it keeps most of the table).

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

// Columns: rowid, x, y and what `passa` reads.
std::vector<Posicao> posicoes(sqlite3* db, const char* sql, double ox, double oy,
                              const std::function<bool(sqlite3_stmt*)>& passa = {})
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::vector<Posicao> v;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (passa && !passa(s)) continue;
        Posicao p{sqlite3_column_int64(s, 0), numero(s, 1), numero(s, 2)};
        if (p.x && p.y) p.d2 = (*p.x - ox) * (*p.x - ox) + (*p.y - oy) * (*p.y - oy);
        v.push_back(p);
    }
    sqlite3_finalize(s);
    return v;
}

bool antes(const Posicao& a, const Posicao& b)
{
    const bool pa = a.x && a.y, pb = b.x && b.y;
    if (pa != pb) return pa;
    if (pa && a.d2 != b.d2) return a.d2 < b.d2;
    return a.rowid < b.rowid;
}

// The texts of the kept rows, in their order: `colunas` read from `tabela`.
std::vector<QStringList> textos(sqlite3* db, const char* colunas, const char* tabela, const std::vector<Posicao>& v,
                                std::size_t linhasTabela)
{
    const int n = int(QByteArray(colunas).count(',')) + 1;
    std::vector<QStringList> r;
    r.reserve(v.size());
    sqlite3_stmt* s = nullptr;
    if (v.size() * 4 < linhasTabela) {
        const QByteArray sql = QByteArray("SELECT ") + colunas + " FROM " + tabela + " WHERE rowid = ?";
        sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
        for (const Posicao& p : v) {
            sqlite3_bind_int64(s, 1, p.rowid);
            QStringList t;
            if (sqlite3_step(s) == SQLITE_ROW)
                for (int c = 0; c < n; ++c) t << texto(s, c);
            sqlite3_reset(s);
            r.push_back(t);
        }
    } else {
        const QByteArray sql = QByteArray("SELECT rowid, ") + colunas + " FROM " + tabela;
        sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
        std::unordered_map<qint64, QStringList> porRowid;
        porRowid.reserve(linhasTabela);
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList t;
            for (int c = 0; c < n; ++c) t << texto(s, c + 1);
            porRowid.emplace(sqlite3_column_int64(s, 0), std::move(t));
        }
        for (const Posicao& p : v) r.push_back(porRowid[p.rowid]);
    }
    sqlite3_finalize(s);
    return r;
}

// Each row as "key, cells" (tab-separated): the distance cells, where the
// list puts them, before or after the texts read.
QStringList linhas(const std::vector<Posicao>& v, const std::vector<QStringList>& t,
                   const std::function<QStringList(const Posicao&, const QStringList&)>& celulas)
{
    QStringList r;
    r.reserve(qsizetype(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) r << celulas(v[i], t[i]).join(QLatin1Char('\t'));
    return r;
}

QStringList parPistasProximas(sqlite3* db, std::size_t total, double ox, double oy)
{
    auto v = posicoes(db, "SELECT rowid, x, y FROM pistas_geral", ox, oy);
    std::sort(v.begin(), v.end(), antes);
    const auto t = textos(db, "\"codigo pista\", nome, \"tipo de pista\", x, y", "pistas_geral", v, total);
    return linhas(v, t, [&](const Posicao& p, const QStringList& c) {
        QStringList r{c[0], c[1], c[2]};
        if (!p.x || !p.y) return r << QString() << QString();
        return r << formatMask(std::sqrt(p.d2) / 1000, u"000.0") + QStringLiteral("km")
                 << formatMask(CodigoPV::calculaRumo(*p.x, *p.y, ox, oy), u"000.0") + GRAU;
    });
}

QStringList parPistasKm(sqlite3* db, std::size_t total, double ox, double oy)
{
    auto v = posicoes(db, "SELECT rowid, x, y FROM pistas_geral", ox, oy);
    std::sort(v.begin(), v.end(), antes);
    const auto t = textos(db, "\"codigo pista\", nome, \"tipo de pista\"", "pistas_geral", v, total);
    return linhas(v, t, [](const Posicao& p, const QStringList& c) {
        return QStringList{c[0], c[1], c[2], p.x && p.y ? numText(std::trunc(std::sqrt(p.d2) / 1000)) : QString()};
    });
}

QStringList parScooping(sqlite3* db, std::size_t total, double ox, double oy)
{
    auto v = posicoes(db, "SELECT rowid, x, y FROM pscoop", ox, oy);
    std::sort(v.begin(), v.end(), antes);
    const auto t = textos(db, "ID, ID, nome, lat, lon, notas", "pscoop", v, total);
    return linhas(v, t, [](const Posicao& p, const QStringList& c) {
        return QStringList{c[0], p.x && p.y ? numText(std::trunc(std::sqrt(p.d2) / 1000)) : QString()} + c.mid(1);
    });
}

QStringList parPagua(sqlite3* db, std::size_t total, double ox, double oy)
{
    auto v = posicoes(db, "SELECT rowid, x, y, AcessoHelis FROM pagua", ox, oy, [](sqlite3_stmt* s) {
        return sqlite3_column_type(s, 3) != SQLITE_NULL
               && QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3))).toCaseFolded()
                      == QLatin1String("sim");
    });
    const auto metros = [](const Posicao& p) { return p.x && p.y ? std::trunc(std::sqrt(p.d2)) : -1.0; };
    const std::size_t n = std::min<std::size_t>(recursos::MAX_PONTOS_AGUA, v.size());
    // The nearest, then the ties of the last of them among the rest.
    std::partial_sort(v.begin(), v.begin() + std::ptrdiff_t(n), v.end(), antes);
    std::size_t fim = n;
    if (n > 0) {
        const auto empatado = [&](const Posicao& p) { return metros(p) == metros(v[n - 1]); };
        const auto meio = std::partition(v.begin() + std::ptrdiff_t(n), v.end(), empatado);
        std::sort(v.begin() + std::ptrdiff_t(n), meio, antes);
        fim = std::size_t(meio - v.begin());
    }
    v.resize(fim);
    const auto t = textos(db, "id, nome, lat, lon", "pagua", v, total);
    return linhas(v, t, [&](const Posicao& p, const QStringList& c) {
        return QStringList{c[0], p.x && p.y ? numText(metros(p) / 1000) : QString()} + c.mid(1);
    });
}

QStringList parAereos(sqlite3* db)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT codigo, codigo, indicativo, modelo FROM aereos ORDER BY rowid", -1, &s, nullptr);
    QStringList r;
    while (sqlite3_step(s) == SQLITE_ROW)
        r << QStringList{texto(s, 0), texto(s, 1), texto(s, 2), texto(s, 3)}.join(QLatin1Char('\t'));
    sqlite3_finalize(s);
    return r;
}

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
    double primeira = 0; // the first list after opening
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

// Every nearest list from the origins, beside the peer, at one size.
void medeListas(const QString& topo, const QString& local, int escala)
{
    const QSqlDatabase bdTopo = platform::openDatabase(topo), bdLocal = platform::openDatabase(local);
    const platform::AbreBase abreTopo = [&] { return bdTopo; }, abreLocal = [&] { return bdLocal; };
    sqlite3* par = nullptr;
    sqlite3_open_v2(QFile::encodeName(topo).constData(), &par, SQLITE_OPEN_READONLY, nullptr);
    const std::size_t nPistas = linhasDaTabela(par, "pistas_geral"), nAgua = linhasDaTabela(par, "pagua"),
                      nScoop = linhasDaTabela(par, "pscoop");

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
                [&] { return parPistasProximas(par, nPistas, x, y); },
                [&] { return parPistasKm(par, nPistas, *waypoint->x, *waypoint->y); },
                [&] { return parPagua(par, nAgua, x, y); },
                [&] { return parScooping(par, nScoop, x, y); },
                [&] { return parAereos(par); },
            };
            for (std::size_t k = 0; k < std::size(figuras); ++k) {
                Lista l;
                const double m = tempo([&] { l = nossas[k](); });
                const double f = tempo([&] { widgets::mostraLista(&vista, l); });
                QStringList linhasPar;
                const double p = tempo([&] { linhasPar = pares[k](); });
                figuras[k].iguais = figuras[k].iguais && linhasPar == linhasDe(l);
                if (volta == 0) {
                    if (&origem == &origens.front()) figuras[k].primeira = m;
                    continue;
                }
                figuras[k].modelo.push_back(m);
                figuras[k].lista.push_back(m + f);
                figuras[k].par.push_back(p);
                figuras[k].linhas = l.linhas.size();
            }
        }
    }
    std::printf("x%d: %d origins over the land, median of %d rounds (ms); goal: each list under 10 ms and no slower "
                "than the peer\n",
                escala, ORIGENS, VOLTAS);
    std::printf("%-40s %7s %10s %9s %22s %6s %6s\n", "list", "model", "+ control", "1st call", "peer positions+texts",
                "rows", "same");
    for (const Figura& f : figuras)
        std::printf("%-40s %7.2f %10.2f %9.2f %22.2f %6zu %6s\n", f.nome, mediana(f.modelo), mediana(f.lista),
                    f.primeira, mediana(f.par), f.linhas, f.iguais ? "yes" : "NO");
    std::fflush(stdout);
    sqlite3_close(par);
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
    platform::ScopedRecordingShell shell;
    medeListas(topo, local, 1);
    medeListas(topo10, local10, 10);
    const QSqlDatabase bdTopo = platform::openDatabase(topo), bdLocal = platform::openDatabase(local);
    const platform::AbreBase abreTopo = [&] { return bdTopo; }, abreLocal = [&] { return bdLocal; };

    const navegacao::BasesRota bases{abreLocal, abreTopo};
    const QString indicativo = bench::indicativoComVelocidade();
    std::vector<double> refresh, comLista, porPerna;
    Lista ultima;
    QTreeWidget lvRotas;
    lvRotas.resize(900, 300);
    for (int i = 0; i < 30; ++i) {
        const double r =
            tempo([&] { ultima = navegacao::actualizaRota(bases, false, indicativo, 0, 0, {}, {}, {}, {}); });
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

    std::printf("route refresh, %d waypoints, timed legs, map written (%lld bytes): median %.2f ms, "
                "+ control %.2f ms (goal < 10 ms)%s\n",
                bench::PONTOS_ROTA, static_cast<long long>(mapa.size()), mediana(refresh), mediana(comLista),
                tempos ? "" : "  [NO TIMES]");
    std::printf("  of which the route read and its legs: median %.2f ms; the map file written: median %.2f ms\n",
                mediana(pernas), mediana(mapaEscrito));
    std::printf("  the same looking the aircraft up again for every leg:            median %.2f ms\n",
                mediana(porPerna));
    if (!msgs->entries.empty())
        std::printf("messages (rows without a position are told once per fill): %s\n",
                    qPrintable(msgs->entries.front().text.left(120)));
    platform::closeAllDatabases();
    return 0;
}

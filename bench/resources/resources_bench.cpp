// Resource lists and the route refresh on full-scale synthetic tables:
//  - each nearest list computed (the model any window shows) and then filled
//    into a list control, from points spread over the land, at the full size
//    and at ten times the airstrips and water points; the program's first
//    call (which reads what it keeps) beside its later ones. Beside it a peer
//    that keeps in memory what the program keeps (the rows of the airstrips
//    and scooping points; the positions of the water points in a grid of
//    cells, the texts of the rows it lists read in one read transaction; the
//    aircraft's rows as listed) and ranks them plainly (a sort of every row;
//    the grid's nearest cells where only the nearest are kept), giving the
//    same rows; the rows and their texts
//    compared; the program and the peer take turns at being called first,
//    nothing between them;
//  - one refresh of a 30-waypoint route with the legs timed for an aircraft,
//    through the program's real shell (the viewer is vorn-bench-visualizador,
//    which notes when it started and opens no window): to the list painted,
//    to the route map written and handed over, to the viewer started; beside
//    it the same refresh looking the aircraft up again for every leg.
// Usage: bench_resources [folder] (the tables are generated there once).
// Exits non-zero when a list differs from its peer's, a figure times nothing
// or a goal it prints is missed.
#include "Frescura.h"
#include "GeraRecursos.h"
#include "Medicao.h"
#include "Veredicto.h"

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
#include <limits>
#include <optional>
#include <vector>

using namespace vorn;
using bench::mediana;
using bench::tempo;
using platform::Coluna;
using platform::Largura;
using platform::Linha;
using platform::Lista;

namespace {

constexpr int ORIGENS = 20;
constexpr int VOLTAS = 5;
constexpr double OBJECTIVO_LISTA_MS = 10;

// ---- The peer: what the program keeps, kept in memory on its first call,
// read through the C interface; the same rows as the program's lists.

// A coordinate as the lists compute with it: a finite number within 1e12.
std::optional<double> numero(sqlite3_stmt* s, int c)
{
    const int t = sqlite3_column_type(s, c);
    if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) return std::nullopt;
    const double v = sqlite3_column_double(s, c);
    if (!std::isfinite(v) || std::abs(v) > 1e12) return std::nullopt;
    return v;
}

// A cell's text: Null and a number that is not finite empty, a real number
// in number text, anything else as the engine's text.
QString texto(sqlite3_stmt* s, int c)
{
    switch (sqlite3_column_type(s, c)) {
    case SQLITE_NULL: return QString();
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(s, c);
        return std::isfinite(v) ? numText(v) : QString();
    }
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
    }
}

// Runs `sql` and hands each row to `linha`.
void cadaLinha(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& linha)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) linha(s);
    sqlite3_finalize(s);
}

// A kept row's place: its position, or none.
struct Lugar {
    std::optional<double> x, y;
    bool tem() const { return x && y; }
    double d2(double ox, double oy) const { return (*x - ox) * (*x - ox) + (*y - oy) * (*y - oy); }
};

// Rows with a position by squared distance from the origin (ties in stored
// order, which is the rows' order), then those without one in stored order.
struct Ordem {
    std::vector<std::pair<double, std::uint32_t>> com;
    std::vector<std::uint32_t> sem;
};
template <class T>
Ordem ordena(const std::vector<T>& linhas, double ox, double oy)
{
    Ordem o;
    o.com.reserve(linhas.size());
    for (std::uint32_t i = 0; i < linhas.size(); ++i) {
        if (linhas[i].lugar.tem())
            o.com.emplace_back(linhas[i].lugar.d2(ox, oy), i);
        else
            o.sem.push_back(i);
    }
    std::sort(o.com.begin(), o.com.end());
    return o;
}

struct Pista {
    Lugar lugar;
    qint64 rowid;
    QString codigo, nome, tipo;
};

struct Scooping {
    Lugar lugar;
    QString id, nome, lat, lon, notas;
};

struct Agua {
    Lugar lugar;
    qint64 rowid;
};

// The water points with a position in a grid of square cells, about four
// points a cell; the nearest found ring of cells by ring of cells.
class Grelha {
public:
    explicit Grelha(const std::vector<Agua>& pontos) : pontos_(pontos)
    {
        double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
        x0_ = y0_ = std::numeric_limits<double>::infinity();
        std::size_t n = 0;
        for (const Agua& p : pontos_)
            if (p.lugar.tem()) {
                ++n;
                x0_ = std::min(x0_, *p.lugar.x);
                y0_ = std::min(y0_, *p.lugar.y);
                x1 = std::max(x1, *p.lugar.x);
                y1 = std::max(y1, *p.lugar.y);
            }
        if (n == 0) return;
        lado_ = std::max(1.0, std::sqrt(std::max(1.0, (x1 - x0_) * (y1 - y0_)) / (double(n) / 4)));
        nx_ = int((x1 - x0_) / lado_) + 1;
        ny_ = int((y1 - y0_) / lado_) + 1;
        inicio_.assign(std::size_t(nx_) * std::size_t(ny_) + 1, 0);
        for (const Agua& p : pontos_)
            if (p.lugar.tem()) ++inicio_[celula(p) + 1];
        for (std::size_t c = 1; c < inicio_.size(); ++c) inicio_[c] += inicio_[c - 1];
        indices_.resize(n);
        std::vector<std::uint32_t> proximo(inicio_.begin(), inicio_.end() - 1);
        for (std::uint32_t i = 0; i < pontos_.size(); ++i)
            if (pontos_[i].lugar.tem()) indices_[proximo[celula(pontos_[i])]++] = i;
    }

    std::size_t comPosicao() const { return indices_.size(); }

    // Every point nearer than sqrt(d2 of the n-th nearest) + folga, and
    // perhaps a few more, with its squared distance; n <= comPosicao().
    std::vector<std::pair<double, std::uint32_t>> perto(double ox, double oy, std::size_t n, double folga) const
    {
        std::vector<std::pair<double, std::uint32_t>> v;
        const int ci = std::clamp(int(std::floor((ox - x0_) / lado_)), 0, nx_ - 1);
        const int cj = std::clamp(int(std::floor((oy - y0_) / lado_)), 0, ny_ - 1);
        for (int r = 0;; ++r) {
            // The ring's cells: its first and last columns whole, the ends
            // of the columns between.
            const auto visita = [&](int i, int j) {
                if (i < 0 || j < 0 || i >= nx_ || j >= ny_) return;
                const std::size_t c = std::size_t(i) * std::size_t(ny_) + std::size_t(j);
                for (std::uint32_t k = inicio_[c]; k < inicio_[c + 1]; ++k)
                    v.emplace_back(pontos_[indices_[k]].lugar.d2(ox, oy), indices_[k]);
            };
            for (int i = ci - r; i <= ci + r; ++i) {
                if (i == ci - r || i == ci + r) {
                    for (int j = cj - r; j <= cj + r; ++j) visita(i, j);
                } else {
                    visita(i, cj - r);
                    visita(i, cj + r);
                }
            }
            const bool tudo = ci - r <= 0 && cj - r <= 0 && ci + r >= nx_ - 1 && cj + r >= ny_ - 1;
            if (tudo) return v;
            if (v.size() < n) continue;
            std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(n - 1), v.end());
            // The cells not seen yet lie at least this far from the origin.
            const double fora = std::min({ox - (x0_ + (ci - r) * lado_), x0_ + (ci + r + 1) * lado_ - ox,
                                          oy - (y0_ + (cj - r) * lado_), y0_ + (cj + r + 1) * lado_ - oy});
            if (fora >= std::sqrt(v[n - 1].first) + folga) return v;
        }
    }

private:
    std::size_t celula(const Agua& p) const
    {
        const int i = std::clamp(int((*p.lugar.x - x0_) / lado_), 0, nx_ - 1);
        const int j = std::clamp(int((*p.lugar.y - y0_) / lado_), 0, ny_ - 1);
        return std::size_t(i) * std::size_t(ny_) + std::size_t(j);
    }

    const std::vector<Agua>& pontos_;
    double x0_ = 0, y0_ = 0, lado_ = 1;
    int nx_ = 0, ny_ = 0;
    std::vector<std::uint32_t> inicio_, indices_;
};

// What the peer keeps for one file, read on the first call that needs it
// and again once the file has changed.
class Par {
public:
    Par(sqlite3* db, const QByteArray& caminho, sqlite3* local) : db_(db), local_(local), frescura_(db, caminho) {}

    // At the start of each call: what is kept goes when the file changed.
    void confere()
    {
        if (frescura_.igual()) return;
        pistas_.reset();
        scooping_.reset();
        grelha_.reset();
        agua_.reset();
        aereos_.reset();
    }

    Lista pistasProximas(double ox, double oy)
    {
        confere();
        const std::vector<Pista>& p = pistas();
        const Ordem o = ordena(p, ox, oy);
        Lista l;
        const Largura coluna = Largura::parte(1 / 4.5);
        l.colunas = {{QStringLiteral("Nome"), Largura::parte(1 / 4.2)},
                     {QStringLiteral("tipo de pista"), coluna},
                     {QStringLiteral("Dist_km"), coluna},
                     {QStringLiteral("Rumo"), coluna}};
        l.linhas.reserve(p.size());
        for (const auto& [d2, i] : o.com) {
            const Pista& s = p[i];
            l.linhas.push_back({s.codigo,
                                s.nome,
                                {s.tipo, formatMask(std::sqrt(d2) / 1000, u"000.0") + QStringLiteral("km"),
                                 formatMask(CodigoPV::calculaRumo(*s.lugar.x, *s.lugar.y, ox, oy), u"000.0") + GRAU},
                                {}});
        }
        for (const std::uint32_t i : o.sem) l.linhas.push_back({p[i].codigo, p[i].nome, {p[i].tipo, {}, {}}, {}});
        return l;
    }

    // From the route's waypoint, its position read from the local file.
    Lista pistasKm(const navegacao::IdPonto& ponto)
    {
        if (!waypoint_)
            sqlite3_prepare_v2(local_, "SELECT x, y FROM rotas WHERE rowid = ? AND ordem = ?", -1, &waypoint_, nullptr);
        sqlite3_bind_int64(waypoint_, 1, ponto.linha);
        sqlite3_bind_int(waypoint_, 2, ponto.ordem);
        std::optional<double> ox, oy;
        if (sqlite3_step(waypoint_) == SQLITE_ROW) {
            ox = numero(waypoint_, 0);
            oy = numero(waypoint_, 1);
        }
        sqlite3_reset(waypoint_);
        if (!ox || !oy) return {};
        confere();
        const std::vector<Pista>& p = pistas();
        const Ordem o = ordena(p, *ox, *oy);
        Lista l;
        const Largura terco = Largura::parte(1.0 / 3);
        l.colunas = {{QStringLiteral("Nome"), terco},
                     {QStringLiteral("tipo de pista"), terco},
                     {QStringLiteral("Dist_km"), terco}};
        l.linhas.reserve(p.size());
        for (const auto& [d2, i] : o.com)
            l.linhas.push_back(
                {p[i].codigo, p[i].nome, {p[i].tipo, numText(std::trunc(std::sqrt(d2) / 1000))}, {}, p[i].rowid});
        for (const std::uint32_t i : o.sem)
            l.linhas.push_back({p[i].codigo, p[i].nome, {p[i].tipo, QString()}, {}, p[i].rowid});
        return l;
    }

    Lista scooping(double ox, double oy)
    {
        confere();
        if (!scooping_) {
            scooping_.emplace();
            cadaLinha(db_, "SELECT x, y, ID, nome, lat, lon, notas FROM pscoop ORDER BY rowid", [&](sqlite3_stmt* s) {
                scooping_->push_back(
                    {{numero(s, 0), numero(s, 1)}, texto(s, 2), texto(s, 3), texto(s, 4), texto(s, 5), texto(s, 6)});
            });
        }
        const Ordem o = ordena(*scooping_, ox, oy);
        Lista l;
        const Largura quarto = Largura::parte(0.25);
        l.colunas = {{QStringLiteral("Dist(Km)"), Largura::twips(800)},
                     {QStringLiteral("ID"), Largura::twips(400)},
                     {QStringLiteral("Nome"), Largura::twips(2000)},
                     {QStringLiteral("lat"), quarto},
                     {QStringLiteral("lon"), quarto},
                     {QStringLiteral("notas"), quarto}};
        l.linhas.reserve(scooping_->size());
        const auto linha = [&](std::uint32_t i, const QString& km) {
            const Scooping& s = (*scooping_)[i];
            l.linhas.push_back({s.id, km, {s.id, s.nome, s.lat, s.lon, s.notas}, s.notas});
        };
        for (const auto& [d2, i] : o.com) linha(i, numText(std::trunc(std::sqrt(d2) / 1000)));
        for (const std::uint32_t i : o.sem) linha(i, QString());
        return l;
    }

    // The nearest 100 of the kept positions and the points in the same
    // whole metre as the hundredth, then the texts of those rows read by
    // rowid in one read transaction.
    Lista agua(double ox, double oy)
    {
        confere();
        if (!agua_) {
            agua_.emplace();
            cadaLinha(db_, "SELECT rowid, x, y FROM pagua WHERE AcessoHelis = 'sim' COLLATE NOCASE ORDER BY rowid",
                      [&](sqlite3_stmt* s) {
                          agua_->push_back({{numero(s, 1), numero(s, 2)}, sqlite3_column_int64(s, 0)});
                      });
            grelha_.emplace(*agua_);
            if (!textosAgua_)
                sqlite3_prepare_v2(db_, "SELECT id, nome, lat, lon FROM pagua WHERE rowid = ?", -1, &textosAgua_,
                                   nullptr);
        }
        const std::size_t n = recursos::MAX_PONTOS_AGUA;
        // (whole metres, or none, and the point)
        std::vector<std::pair<std::optional<double>, std::uint32_t>> listados;
        if (grelha_->comPosicao() < n) {
            // All of them, those without a position too.
            Ordem o = ordena(*agua_, ox, oy);
            for (const auto& [d2, i] : o.com) listados.emplace_back(std::trunc(std::sqrt(d2)), i);
            for (const std::uint32_t i : o.sem) listados.emplace_back(std::nullopt, i);
        } else {
            auto v = grelha_->perto(ox, oy, n, 1);
            std::sort(v.begin(), v.end());
            const double ultimo = std::trunc(std::sqrt(v[n - 1].first));
            for (const auto& [d2, i] : v) {
                const double m = std::trunc(std::sqrt(d2));
                if (listados.size() >= n && m != ultimo) break;
                listados.emplace_back(m, i);
            }
        }
        Lista l;
        l.colunas = {{QStringLiteral("Dist(Km)"), Largura::parte(0.22)},
                     {QStringLiteral("nome"), Largura::parte(0.40)},
                     {QStringLiteral("lat"), Largura::parte(0.15)},
                     {QStringLiteral("lon"), Largura::parte(0.14)}};
        l.linhas.reserve(listados.size());
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& [m, i] : listados) {
            sqlite3_bind_int64(textosAgua_, 1, (*agua_)[i].rowid);
            if (sqlite3_step(textosAgua_) == SQLITE_ROW)
                l.linhas.push_back({texto(textosAgua_, 0),
                                    m ? numText(*m / 1000) : QString(),
                                    {texto(textosAgua_, 1), texto(textosAgua_, 2), texto(textosAgua_, 3)},
                                    {}});
            sqlite3_reset(textosAgua_);
        }
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        return l;
    }

    // The rows as listed, kept as the program keeps them.
    Lista aereos()
    {
        confere();
        if (!aereos_) {
            aereos_.emplace();
            cadaLinha(db_, "SELECT codigo, indicativo, modelo, rowid FROM aereos ORDER BY rowid", [&](sqlite3_stmt* s) {
                const QString codigo = texto(s, 0);
                aereos_->push_back({codigo, codigo, {texto(s, 1), texto(s, 2)}, {}, sqlite3_column_int64(s, 3)});
            });
        }
        Lista l;
        l.linhas = *aereos_;
        l.colunas = {{QStringLiteral("ID"), Largura::parte(0.15)},
                     {QStringLiteral("indicativo"), Largura::parte(0.30)},
                     {QStringLiteral("modelo"), Largura::parte(0.45)}};
        return l;
    }

    ~Par()
    {
        sqlite3_finalize(textosAgua_);
        sqlite3_finalize(waypoint_);
    }
    Par(const Par&) = delete;
    Par& operator=(const Par&) = delete;

private:
    const std::vector<Pista>& pistas()
    {
        if (!pistas_) {
            pistas_.emplace();
            cadaLinha(db_,
                      "SELECT x, y, rowid, \"codigo pista\", nome, \"tipo de pista\" FROM pistas_geral ORDER BY rowid",
                      [&](sqlite3_stmt* s) {
                          pistas_->push_back({{numero(s, 0), numero(s, 1)},
                                              sqlite3_column_int64(s, 2),
                                              texto(s, 3),
                                              texto(s, 4),
                                              texto(s, 5)});
                      });
        }
        return *pistas_;
    }

    sqlite3 *db_, *local_;
    bench::Frescura frescura_;
    std::optional<std::vector<Pista>> pistas_;
    std::optional<std::vector<Scooping>> scooping_;
    std::optional<std::vector<Agua>> agua_;
    std::optional<Grelha> grelha_;
    std::optional<std::vector<Linha>> aereos_;
    sqlite3_stmt *textosAgua_ = nullptr, *waypoint_ = nullptr;
};

// The same list: the same columns, and the same keys, texts, sub-items and
// tool tips in order.
bool mesmasLinhas(const Lista& nossa, const Lista& par)
{
    if (nossa.linhas.size() != par.linhas.size() || nossa.colunas.size() != par.colunas.size()) return false;
    for (std::size_t i = 0; i < nossa.colunas.size(); ++i) {
        const Coluna &a = nossa.colunas[i], &b = par.colunas[i];
        if (a.cabecalho != b.cabecalho || a.largura.valor != b.largura.valor || a.largura.fraccao != b.largura.fraccao)
            return false;
    }
    for (std::size_t i = 0; i < nossa.linhas.size(); ++i) {
        const Linha &a = nossa.linhas[i], &b = par.linhas[i];
        if (a.tag.toString() != b.tag.toString() || a.texto != b.texto || a.subitens != b.subitens || a.dica != b.dica
            || a.linha.toString() != b.linha.toString())
            return false;
    }
    return true;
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

// Every nearest list from the origins, beside the peer, at one size; the
// run fails when a list differs from the peer's, timed nothing or missed
// its goals.
void medeListas(const QString& topo, const QString& local, int escala, bench::Veredicto& veredicto)
{
    const QSqlDatabase bdTopo = platform::openDatabase(topo), bdLocal = platform::openDatabase(local);
    const platform::AbreBase abreTopo = [&] { return bdTopo; }, abreLocal = [&] { return bdLocal; };
    sqlite3 *db = nullptr, *dbLocal = nullptr;
    sqlite3_open_v2(QFile::encodeName(topo).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(QFile::encodeName(local).constData(), &dbLocal, SQLITE_OPEN_READONLY, nullptr);
    const std::size_t nPistas = linhasDaTabela(db, "pistas_geral"), nAgua = linhasDaTabela(db, "pagua"),
                      nScoop = linhasDaTabela(db, "pscoop");
    {
        Par par(db, QFile::encodeName(topo), dbLocal);
        QTreeWidget vista;
        vista.resize(600, 400);
        const navegacao::IdPonto meio = navegacao::Rota(bdLocal).pontos().at(bench::PONTOS_ROTA / 2 - 1).id();
        RotaSeleccionada rota(meio);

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
                const std::function<Lista()> pares[] = {
                    [&] { return par.pistasProximas(x, y); },
                    [&] { return par.pistasKm(meio); },
                    [&] { return par.agua(x, y); },
                    [&] { return par.scooping(x, y); },
                    [&] { return par.aereos(); },
                };
                // Whichever runs first after the other lists finds the caches
                // cold: the program and the peer take turns at going first,
                // nothing between them; the list control is filled after both.
                const bool parPrimeiro = ((&origem - origens.data()) + volta) % 2 == 1;
                for (std::size_t k = 0; k < std::size(figuras); ++k) {
                    Lista l, lp;
                    double p = 0, m = 0;
                    // The allocator's work for what the list control freed
                    // done first, so that neither pays for it alone.
                    bench::assentaMemoria();
                    if (parPrimeiro) {
                        p = tempo([&] { lp = pares[k](); });
                        m = tempo([&] { l = nossas[k](); });
                    } else {
                        m = tempo([&] { l = nossas[k](); });
                        p = tempo([&] { lp = pares[k](); });
                    }
                    const double f = tempo([&] { widgets::mostraLista(&vista, l); });
                    figuras[k].iguais = figuras[k].iguais && !l.linhas.empty() && mesmasLinhas(l, lp);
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
                    "reads what is kept) apart; goals: each list (later calls) under %.0f ms and no slower than the "
                    "peer, which keeps in memory what the program keeps\n",
                    escala, ORIGENS, VOLTAS, OBJECTIVO_LISTA_MS);
        std::printf("%-40s %9s %7s %10s | %9s %7s | %8s %6s %5s %6s\n", "list", "1st call", "later", "+ control",
                    "peer 1st", "later", "ours/peer", "rows", "same", "goals");
        for (const Figura& f : figuras) {
            const QByteArray nome = QByteArray("x") + QByteArray::number(escala) + ' ' + f.nome;
            const bool tempos = veredicto.tempos(f.modelo, nome.constData())
                                && veredicto.tempos(f.par, nome.constData())
                                && veredicto.tempos(f.lista, nome.constData());
            const double razao = mediana(f.modelo) / mediana(f.par);
            const bool cumpridos = tempos && mediana(f.modelo) < OBJECTIVO_LISTA_MS && razao <= 1;
            std::printf(
                "%-40s %9.2f %7.2f %10.2f | %9.2f %7.2f | %8.2f %6zu %5s %6s\n", f.nome, f.primeira, mediana(f.modelo),
                mediana(f.lista), f.primeiraPar, mediana(f.par), razao, f.linhas, f.iguais ? "yes" : "NO",
                veredicto.objectivo(cumpridos, (nome + ": under 10 ms and no slower than the peer").constData()));
            if (!f.iguais) veredicto.falha("%s: the rows differ from the peer's", nome.constData());
        }
        std::fflush(stdout);
    }
    sqlite3_close(db);
    sqlite3_close(dbLocal);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    // Absolute: the program and its viewer name the map by its absolute path.
    const QString pasta =
        QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir(QDir::tempPath()).filePath("vorn-bench-resources"))
            .absolutePath();
    QDir().mkpath(pasta);
    qputenv("VORN_HOME", QFile::encodeName(pasta));
    const auto [topo, local] = tabelas(pasta, 1);
    const auto [topo10, local10] = tabelas(QDir(pasta).filePath("x10"), 10);
    platform::ScopedRecordingMessages msgs;
    std::optional<platform::ScopedRecordingShell> gravador(std::in_place);
    bench::Veredicto veredicto;
    medeListas(topo, local, 1, veredicto);
    medeListas(topo10, local10, 10, veredicto);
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
    std::printf("  to the map written (%lld bytes) and handed to the shell: median %.2f ms  (goal < 10 ms: %s)\n",
                static_cast<long long>(mapa.size()), mediana(entregue),
                veredicto.objectivo(!entregue.empty() && mediana(entregue) < 10,
                                    "the route refresh to the map handed to the shell under 10 ms"));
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
    for (const auto& [t, nome] :
         {std::pair{&pintada, "the route refresh to the list painted"},
          std::pair{&entregue, "the route refresh to the map handed over"},
          std::pair{&aberta, "the route refresh to the viewer started"}, std::pair{&refresh, "the route refresh alone"},
          std::pair{&porPerna, "the refresh looking the aircraft up for every leg"},
          std::pair{&pernas, "the route read with its legs"}, std::pair{&mapaEscrito, "the route map written"}})
        veredicto.tempos(*t, nome);
    if (!tempos) veredicto.falha("the route's legs have no times");
    if (!abriuMapa) veredicto.falha("the viewer did not open the route map %s", qPrintable(ficheiroMapa));
    return veredicto.codigo();
}

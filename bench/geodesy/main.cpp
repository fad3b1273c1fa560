// Time per point of our conversions beside PROJ's proj_trans doing the same
// transformation over the same 100 000 points of the mainland's box, by two
// methods: PROJ's exact one (its default transformation) and ours (the
// approximate transverse Mercator series, "+approx", and the abridged
// Molodensky shift). Every result of ours is checked against both: within
// 0.15 m of the exact method and 1 mm of the same method, or the run fails.
// PROJ is timed anew beside each of our rows, the three interleaved.
//
// Each conversion is timed in three states of the CPU: clean, as a loop of
// conversions alone runs; after the program's own calls (a statement through
// its database layer and a QHash insert before every block of points, as the
// program makes them between its conversions); and with the upper halves of
// the vector registers dirty before every block, the state that Qt's 256-bit
// string hash leaves on cores with VAES, where legacy-SSE code slows down
// several times. Whether the program's calls leave them dirty on this CPU,
// and whether a conversion leaves them clean, is read and printed.
#include "Veredicto.h"
#include "geo/Coordenadas.h"
#include "platform/Database.h"
#include "platform/NumText.h"
#include "support/ReferenciaProj.h"
#include "support/RegistosVectoriais.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <proj.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

using namespace vorn;
using namespace vorn::Coordenadas;
using vorn::PI;

namespace {

constexpr int PONTOS = 100000;
constexpr int REPETICOES = 7;
constexpr int BLOCO = 100;                 // points between two of the program's calls
constexpr double TOLERANCIA_EXACTO = 0.15; // metres
constexpr double TOLERANCIA_MESMO = 0.001; // metres

using teste::GAUSS_MILITAR;
using teste::UTM29;
using teste::WGS84;

// Our method in PROJ's words: Gauss-Militar (x, y) to WGS84 (lon, lat) in degrees.
constexpr const char* GM_WGS84_MESMO =
    "+proj=pipeline "
    "+step +inv +proj=tmerc +approx +lat_0=39.6666666666667 +lon_0=-8.131906111111112 +k=1 +x_0=200000 "
    "+y_0=300000 +ellps=intl "
    "+step +proj=molodensky +ellps=intl +dx=-304.046 +dy=-60.576 +dz=103.64 +da=-251 +df=-1.41927e-5 +abridged "
    "+step +proj=unitconvert +xy_in=rad +xy_out=deg";
// WGS84 (lon, lat) in degrees to UTM zone 29.
constexpr const char* UTM29_MESMO = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                                    "+step +proj=utm +zone=29 +approx +ellps=WGS84";

PJ_CONTEXT* contexto = nullptr;

PJ* exacta(const char* de, const char* para)
{
    PJ* raw = proj_create_crs_to_crs(contexto, de, para, nullptr);
    if (!raw) {
        std::fprintf(stderr, "PROJ: %s -> %s not available\n", de, para);
        std::exit(1);
    }
    PJ* pj = proj_normalize_for_visualization(contexto, raw);
    proj_destroy(raw);
    return pj;
}

PJ* pipeline(const char* definicao)
{
    PJ* pj = proj_create(contexto, definicao);
    if (!pj) {
        std::fprintf(stderr, "PROJ: pipeline not available: %s\n", definicao);
        std::exit(1);
    }
    return pj;
}

struct Dms {
    double latG, latM, latS, lonG, lonM, lonS;
    double lat() const { return latG + latM / 60 + latS / 3600; }
    double lonE() const { return -(lonG + lonM / 60 + lonS / 3600); }
};

Dms paraDms(double lat, double lonW, bool arredonda)
{
    Dms d;
    d.latG = std::trunc(lat);
    d.latM = std::trunc((lat - d.latG) * 60);
    d.latS = ((lat - d.latG) * 60 - d.latM) * 60;
    d.lonG = std::trunc(lonW);
    d.lonM = std::trunc((lonW - d.lonG) * 60);
    d.lonS = ((lonW - d.lonG) * 60 - d.lonM) * 60;
    if (arredonda) { // seconds as an operator types them: 4 decimals
        d.latS = std::round(d.latS * 1e4) / 1e4;
        d.lonS = std::round(d.lonS * 1e4) / 1e4;
    }
    return d;
}

volatile double sumidouro;

// What runs before each block of points; none for the clean state.
using Antes = std::function<void()>;

// Nanoseconds per point of one pass of `ponto` over every point; the sum of
// what it returns keeps the work from being left out. With `antes`, it runs
// before every block of BLOCO points, outside the time.
double umaPassagem(const std::function<double(int)>& ponto, const Antes& antes)
{
    double s = 0;
    double ns = 0;
    if (!antes) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < PONTOS; ++i) s += ponto(i);
        ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    } else {
        for (int b = 0; b < PONTOS; b += BLOCO) {
            antes();
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = b; i < b + BLOCO; ++i) s += ponto(i);
            ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        }
    }
    sumidouro = s;
    return ns / PONTOS;
}

// Median of REPETICOES passes of each, the three taking turns.
struct Tempos {
    double nosso = 0, exacto = 0, mesmo = 0;
};

// Middle value; not a number for none.
double mediana(std::vector<double> v)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each pass of the three begins with another of them, so that none always
// runs first.
Tempos mede(const std::function<double(int)>& nosso, const std::function<double(int)>& exacto,
            const std::function<double(int)>& mesmo, const Antes& antes)
{
    std::vector<double> tempos[3];
    const std::function<double(int)>* formas[] = {&nosso, &exacto, &mesmo};
    for (int r = 0; r < REPETICOES; ++r)
        for (int k = 0; k < 3; ++k) {
            const int f = (r + k) % 3;
            tempos[f].push_back(umaPassagem(*formas[f], antes));
        }
    return {mediana(tempos[0]), mediana(tempos[1]), mediana(tempos[2])};
}

// The program's own calls between its conversions: a statement with a bound
// value through its database layer, its row read, and the row's text as a
// QHash key.
class Programa {
public:
    Programa()
    {
        if (!pasta_.isValid()) {
            std::fprintf(stderr, "no temporary folder\n");
            std::exit(1);
        }
        bd_ = platform::createDatabase(pasta_.filePath(QStringLiteral("estado.sqlite")));
        platform::exec(bd_, QStringLiteral("CREATE TABLE IF NOT EXISTS Locais (id INTEGER PRIMARY KEY, nome TEXT)"));
        const char* const nomes[] = {"Vila Nova de Foz Côa", "Castanheira de Pêra", "Oliveira do Hospital",
                                     "São Pedro do Sul", "Proença-a-Nova"};
        for (int i = 0; i < 5; ++i)
            platform::exec(bd_, QStringLiteral("INSERT OR REPLACE INTO Locais VALUES (?, ?)"),
                           {i + 1, QString::fromUtf8(nomes[i])});
    }
    void operator()()
    {
        QSqlQuery q = platform::query(bd_, QStringLiteral("SELECT nome FROM Locais WHERE id = ?"), {n_ % 5 + 1});
        if (q.next()) chaves_.insert(q.value(0).toString() + QString::number(n_ % 64), n_);
        ++n_;
    }

private:
    QTemporaryDir pasta_;
    QSqlDatabase bd_;
    QHash<QString, int> chaves_;
    int n_ = 0;
};

// The three states a conversion is timed in.
struct Estado {
    const char* nome;
    Antes antes;
};

// PROJ on one point; the sum of its outputs.
double trans(PJ* pj, double a, double b, PJ_COORD* fora = nullptr)
{
    const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(a, b, 0, 0));
    if (fora) *fora = c;
    return c.xy.x + c.xy.y;
}

// Worst disagreement of a row, in metres, against each method.
struct Desvio {
    double exacto = 0, mesmo = 0;
};

// One row per state: the first with the conversion's name and its worst
// disagreements (the same results in every state). A row over its goal, or
// one that timed nothing, fails the run.
void linha(const char* nome, const char* estado, const Tempos& t, const Desvio* d, double objectivo,
           bench::Veredicto& veredicto)
{
    std::printf("%-44s %-8s %7.1f %7.1f %7.1f %6.2f %6.2f %5.2f", nome, estado, t.nosso, t.exacto, t.mesmo,
                t.nosso / t.exacto, t.nosso / t.mesmo, objectivo);
    if (d) std::printf("   %6.3f %7.4f", d->exacto, d->mesmo);
    const bool tempos = t.nosso > 0 && t.exacto > 0 && t.mesmo > 0; // false for NaN too
    const bool cumprido = tempos && t.nosso / t.mesmo <= objectivo;
    std::printf("%s\n", cumprido ? "" : tempos ? "  over the goal" : "  NOTHING TIMED");
    if (!tempos)
        veredicto.falha("%s (%s): nothing timed", nome, estado);
    else if (!cumprido)
        veredicto.falha("goal missed: %s (%s) at most %.2f of PROJ's same method", nome, estado, objectivo);
}

void falha(const char* nome, int i, const char* metodo, double desvio)
{
    std::fprintf(stderr, "%s: point %d differs from PROJ (%s) by %.4f m\n", nome, i, metodo, desvio);
    std::exit(1);
}

// Metres between two positions in degrees (lon, lat), a few metres apart at most.
double metrosGraus(double lon1, double lat1, double lon2, double lat2)
{
    const double m = 111320.0;
    return std::hypot((lon1 - lon2) * m * std::cos(lat1 * PI / 180), (lat1 - lat2) * m);
}

// How far `v` lies outside the metre that `corte` (a value cut toward zero)
// stands for.
double foraDoCorte(double corte, double v)
{
    const double lo = corte > 0 ? corte : (corte < 0 ? corte - 1 : -1);
    const double hi = corte < 0 ? corte : corte + 1;
    return v < lo ? lo - v : (v > hi ? v - hi : 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    namespace reg = testes::registos;
    Programa programa;
    bench::Veredicto veredicto;
    std::vector<Estado> estados = {{"clean", {}}, {"program", [&] { programa(); }}};
    if (reg::temAvx()) estados.push_back({"dirty", [] { reg::suja(); }});

    contexto = proj_context_create();
    PJ* gmWgs = exacta(GAUSS_MILITAR, WGS84);
    PJ* wgsGm = exacta(WGS84, GAUSS_MILITAR);
    PJ* wgsUtm = exacta(WGS84, UTM29);
    PJ* gmWgsMesmo = pipeline(GM_WGS84_MESMO);
    PJ* utmMesmo = pipeline(UTM29_MESMO);

    // The same points for every conversion: Gauss-Militar points spread over
    // the mainland's box and their WGS84 positions.
    std::mt19937_64 gerador(20261214);
    std::vector<double> xs(PONTOS), ys(PONTOS), lats(PONTOS), lonsE(PONTOS);
    std::vector<Dms> dms(PONTOS), dmsTeclado(PONTOS);
    for (int i = 0; i < PONTOS; ++i) {
        xs[i] = 80000 + double(gerador() % 283000000) / 1000;
        ys[i] = -1000 + double(gerador() % 578000000) / 1000;
        PJ_COORD c;
        trans(gmWgs, xs[i], ys[i], &c);
        lonsE[i] = c.lp.lam;
        lats[i] = c.lp.phi;
        dms[i] = paraDms(lats[i], -lonsE[i], false);
        dmsTeclado[i] = paraDms(lats[i], -lonsE[i], true);
    }

    std::printf("%d points over the mainland's box, median of %d interleaved passes, ns per point;\n", PONTOS,
                REPETICOES);
    std::printf("PROJ exact: its default transformation; PROJ same: +approx series and abridged Molodensky.\n");
    std::printf("states: clean, a loop of conversions alone; program, after the program's own calls before every\n"
                "%d points (a statement with a bound value through its database layer and a QHash insert);\n"
                "dirty, after a 256-bit write before every %d points (the upper halves of the vector registers\n"
                "in use, as Qt's 256-bit string hash leaves them on cores with VAES)%s.\n",
                BLOCO, BLOCO, reg::temAvx() ? "" : " - not run: this CPU has no AVX");
    std::printf("%-44s %-8s %7s %7s %7s %6s %6s %5s   %6s %7s\n", "conversion", "state", "ours", "PROJ", "PROJ",
                "ours/", "ours/", "goal", "max m", "max m");
    std::printf("%-44s %-8s %7s %7s %7s %6s %6s %5s   %6s %7s\n", "", "", "", "exact", "same", "exact", "same", "/same",
                "exact", "same");

    // Every state of a conversion, timed beside PROJ.
    const auto estadosDe = [&](const char* nome, const std::function<double(int)>& nosso,
                               const std::function<double(int)>& exacto, const std::function<double(int)>& mesmo,
                               const Desvio& d, double objectivo) {
        for (std::size_t e = 0; e < estados.size(); ++e)
            linha(e == 0 ? nome : "", estados[e].nome, mede(nosso, exacto, mesmo, estados[e].antes),
                  e == 0 ? &d : nullptr, objectivo, veredicto);
    };

    // Gauss-Militar -> WGS84.
    {
        Desvio d;
        for (int i = 0; i < PONTOS; ++i) {
            double lonW = 0, lat = 0;
            if (!GaussMilitarParaWGS84(xs[i], ys[i], lonW, lat)) falha("GM -> WGS84", i, "no result", 0);
            PJ_COORD m;
            trans(gmWgsMesmo, xs[i], ys[i], &m);
            d.exacto = std::max(d.exacto, metrosGraus(-lonW, lat, lonsE[i], lats[i]));
            d.mesmo = std::max(d.mesmo, metrosGraus(-lonW, lat, m.lp.lam, m.lp.phi));
            if (d.exacto > TOLERANCIA_EXACTO) falha("GM -> WGS84", i, "exact", d.exacto);
            if (d.mesmo > TOLERANCIA_MESMO) falha("GM -> WGS84", i, "same method", d.mesmo);
        }
        estadosDe(
            "GM -> WGS84 (GaussMilitarParaWGS84)",
            [&](int i) {
                double lonW = 0, lat = 0;
                GaussMilitarParaWGS84(xs[i], ys[i], lonW, lat);
                return lonW + lat;
            },
            [&](int i) { return trans(gmWgs, xs[i], ys[i]); }, [&](int i) { return trans(gmWgsMesmo, xs[i], ys[i]); },
            d, 0.8);
    }

    // WGS84 -> Gauss-Militar: the degrees and the two DMS forms. PROJ is
    // given the degrees that the row's input stands for.
    {
        struct Linha {
            const char* nome;
            const std::vector<Dms>* dms; // null: decimal degrees
        };
        const Linha linhas[] = {
            {"WGS84 -> GM, degrees (WGS84ParaHayfordGauss)", nullptr},
            {"WGS84 -> GM, DMS, seconds to 4 decimals", &dmsTeclado},
            {"WGS84 -> GM, DMS, seconds at full precision", &dms},
        };
        for (const Linha& l : linhas) {
            std::vector<double> la(PONTOS), lo(PONTOS);
            for (int i = 0; i < PONTOS; ++i) {
                la[i] = l.dms ? (*l.dms)[i].lat() : lats[i];
                lo[i] = l.dms ? (*l.dms)[i].lonE() : lonsE[i];
            }
            Desvio d;
            for (int i = 0; i < PONTOS; ++i) {
                double x = 0, y = 0;
                bool ok;
                if (l.dms) {
                    const Dms& g = (*l.dms)[i];
                    ok = WGS84ParaGaussMilitar(g.latG, g.latM, g.latS, g.lonG, g.lonM, g.lonS, x, y);
                } else {
                    ok = WGS84ParaHayfordGauss(la[i], lo[i], x, y);
                }
                if (!ok) falha(l.nome, i, "no result", 0);
                PJ_COORD e, m;
                trans(wgsGm, lo[i], la[i], &e);
                m = proj_trans(gmWgsMesmo, PJ_INV, proj_coord(lo[i], la[i], 0, 0));
                const auto desvio = [&](const PJ_COORD& c) {
                    return l.dms ? std::max(foraDoCorte(x, c.xy.x), foraDoCorte(y, c.xy.y))
                                 : std::hypot(x - c.xy.x, y - c.xy.y);
                };
                d.exacto = std::max(d.exacto, desvio(e));
                d.mesmo = std::max(d.mesmo, desvio(m));
                if (d.exacto > TOLERANCIA_EXACTO) falha(l.nome, i, "exact", d.exacto);
                if (d.mesmo > TOLERANCIA_MESMO) falha(l.nome, i, "same method", d.mesmo);
            }
            estadosDe(
                l.nome,
                [&](int i) {
                    double x = 0, y = 0;
                    if (l.dms) {
                        const Dms& g = (*l.dms)[i];
                        WGS84ParaGaussMilitar(g.latG, g.latM, g.latS, g.lonG, g.lonM, g.lonS, x, y);
                    } else {
                        WGS84ParaHayfordGauss(la[i], lo[i], x, y);
                    }
                    return x + y;
                },
                [&](int i) { return trans(wgsGm, lo[i], la[i]); },
                [&](int i) {
                    const PJ_COORD c = proj_trans(gmWgsMesmo, PJ_INV, proj_coord(lo[i], la[i], 0, 0));
                    return c.xy.x + c.xy.y;
                },
                d, 0.8);
        }
    }

    // WGS84 -> UTM.
    {
        Desvio d;
        for (int i = 0; i < PONTOS; ++i) {
            const Dms& g = dms[i];
            double e = 0, n = 0;
            std::int16_t zona = 0;
            QChar banda;
            if (!WGS84ParaUTM(g.latG, g.latM, g.latS, g.lonG, g.lonM, g.lonS, u"N", u"W", e, n, zona, banda)
                || zona != 29)
                falha("WGS84 -> UTM", i, "no result in zone 29", 0);
            PJ_COORD ex, m;
            trans(wgsUtm, lonsE[i], lats[i], &ex);
            trans(utmMesmo, lonsE[i], lats[i], &m);
            d.exacto = std::max(d.exacto, std::hypot(e - ex.xy.x, n - ex.xy.y));
            d.mesmo = std::max(d.mesmo, std::hypot(e - m.xy.x, n - m.xy.y));
            if (d.exacto > TOLERANCIA_EXACTO) falha("WGS84 -> UTM", i, "exact", d.exacto);
            if (d.mesmo > TOLERANCIA_MESMO) falha("WGS84 -> UTM", i, "same method", d.mesmo);
        }
        estadosDe(
            "WGS84 -> UTM (WGS84ParaUTM)",
            [&](int i) {
                const Dms& g = dms[i];
                double e = 0, n = 0;
                std::int16_t zona = 0;
                QChar banda;
                WGS84ParaUTM(g.latG, g.latM, g.latS, g.lonG, g.lonM, g.lonS, u"N", u"W", e, n, zona, banda);
                return e + n;
            },
            [&](int i) { return trans(wgsUtm, lonsE[i], lats[i]); },
            [&](int i) { return trans(utmMesmo, lonsE[i], lats[i]); }, d, 0.8);
    }
    std::printf("every result agrees with PROJ: within %.2f m of the exact method and %.3f m of the same method\n",
                TOLERANCIA_EXACTO, TOLERANCIA_MESMO);

    // The upper halves as this CPU reports them, read right after each call.
    if (!reg::legiveis()) {
        std::printf("upper halves of the vector registers: this CPU does not tell whether they are in use\n");
    } else {
        const auto texto = [](bool emUso) { return emUso ? "in use (dirty)" : "clean"; };
        programa();
        const bool aposPrograma = reg::emUso();
        reg::suja();
        double lonW = 0, lat = 0;
        GaussMilitarParaWGS84(xs[0], ys[0], lonW, lat);
        const bool aposNosso = reg::emUso();
        reg::suja();
        proj_trans(gmWgsMesmo, PJ_FWD, proj_coord(xs[0], ys[0], 0, 0));
        const bool aposProj = reg::emUso();
        std::printf("upper halves of the vector registers: after the program's calls %s on this CPU;\n"
                    "from dirty, after one GaussMilitarParaWGS84 %s, after one proj_trans %s\n",
                    texto(aposPrograma), texto(aposNosso), texto(aposProj));
    }

    for (PJ* pj : {gmWgs, wgsGm, wgsUtm, gmWgsMesmo, utmMesmo}) proj_destroy(pj);
    proj_context_destroy(contexto);
    return veredicto.codigo();
}

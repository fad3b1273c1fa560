// Lookup benchmark on the full-scale toponymy database (real parish layer):
//  - opening the database and making the four boundary layers ready;
//  - the parish layer's point lookup, side by side with GEOS (STRtree of
//    prepared polygons) answering the same question on the same points, both
//    timed after a pass over the same points has built their indexes, in
//    turn (each first in every other round): inside an operator action, as
//    in a fill (its file already checked), and outside any action (each
//    lookup checks the file); every answer that differs must lie within a
//    metre of a ring's edge (where the layer's rule of floored vertices and
//    GEOS's differ);
//  - the check of the file that an operator action makes once;
//  - the whole panel fill of one point (its 19 fields: parish and FregCart
//    data, three area layers, QO square, nearest toponym, latitude and
//    longitude texts, nearest aerial-means centre), median time per point.
// Exits non-zero when an answer differs, when nothing was timed or when a
// goal it prints is missed.
// Usage: bench_lookups [database path] (generated there when absent).
// VORN_BENCH_CHAMADAS=n: only n panel fills on land after the opening and a
// first fill, between write(-1, "vorn:inicio") and write(-1, "vorn:fim"), for
// counting their system calls with strace -f.
#include "GeraBase.h"

#include "geo/Coordenadas.h"
#include "geo/LimitesAdmin.h"
#include "geo/Locator.h"
#include "place/Localizacao.h"
#include "platform/Database.h"
#include "platform/NumText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <unistd.h>
#include <vector>

using namespace vorn;
using Relogio = std::chrono::steady_clock;

namespace {

const int PONTOS = qEnvironmentVariableIntValue("VORN_BENCH_PONTOS") > 0
                       ? qEnvironmentVariableIntValue("VORN_BENCH_PONTOS")
                       : 100000;

double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double us(Relogio::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Camadas {
    LimitesAdmin freguesias, aps, perimetros, afocelca;
    QSqlDatabase bd;
};

void abreCamada(LimitesAdmin& l, const QString& caminho, const char* tabela, const char* id)
{
    l.setBdCaminho(caminho);
    l.setBdGeoTabela(QString::fromLatin1(tabela));
    l.setBdGeoId(QString::fromLatin1(id));
    l.setBdGeoNumVertices(QStringLiteral("Nvertices"));
    l.setBdGeoVerticesX(QStringLiteral("vx"));
    l.setBdGeoVerticesY(QStringLiteral("vy"));
    if (l.AbrirBD() != 1) {
        std::fprintf(stderr, "AbrirBD falhou: %s\n", tabela);
        std::exit(1);
    }
}

std::unique_ptr<Camadas> abreTudo(const QString& caminho)
{
    auto c = std::make_unique<Camadas>();
    c->bd = platform::openDatabase(caminho);
    if (qEnvironmentVariableIsSet("VORN_BENCH_PRAGMA"))
        platform::exec(c->bd, QString::fromLocal8Bit(qgetenv("VORN_BENCH_PRAGMA")));
    abreCamada(c->freguesias, caminho, "geodatafreg98", "INE");
    abreCamada(c->aps, caminho, "geodataaps02", "id");
    abreCamada(c->perimetros, caminho, "geodataperimetros02", "id");
    abreCamada(c->afocelca, caminho, "geodataafocelpa05", "id");
    return c;
}

// The parish rings as GEOS prepared polygons in an STRtree.
struct Geos {
    GEOSContextHandle_t ctx = GEOS_init_r();
    std::vector<GEOSGeometry*> geoms;
    std::vector<const GEOSPreparedGeometry*> prep;
    std::vector<std::int32_t> ids;
    GEOSSTRtree* arvore = nullptr;

    explicit Geos(const QSqlDatabase& bd)
    {
        arvore = GEOSSTRtree_create_r(ctx, 10);
        QSqlQuery q =
            platform::query(bd, QStringLiteral("SELECT INE, Nvertices, vx, vy FROM geodatafreg98 ORDER BY rowid"));
        while (q.next()) {
            const int n = q.value(1).toInt();
            const QByteArray bx = q.value(2).toByteArray(), by = q.value(3).toByteArray();
            GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, unsigned(n), 2);
            for (int k = 0; k < n; ++k) {
                float x, y;
                std::memcpy(&x, bx.constData() + 4 * k, 4);
                std::memcpy(&y, by.constData() + 4 * k, 4);
                GEOSCoordSeq_setXY_r(ctx, s, unsigned(k), x, y);
            }
            GEOSGeometry* anel = GEOSGeom_createLinearRing_r(ctx, s);
            GEOSGeometry* pol = GEOSGeom_createPolygon_r(ctx, anel, nullptr, 0);
            geoms.push_back(pol);
            ids.push_back(q.value(0).toInt());
        }
        for (std::size_t i = 0; i < geoms.size(); ++i) {
            prep.push_back(GEOSPrepare_r(ctx, geoms[i]));
            GEOSSTRtree_insert_r(ctx, arvore, geoms[i], reinterpret_cast<void*>(i));
        }
    }
    ~Geos()
    {
        GEOSSTRtree_destroy_r(ctx, arvore);
        for (auto* p : prep) GEOSPreparedGeom_destroy_r(ctx, p);
        for (auto* g : geoms) GEOSGeom_destroy_r(ctx, g);
        GEOS_finish_r(ctx);
    }
    // Metres from the point to the nearest edge of the rings of a parish.
    double aoContorno(std::int32_t id, double x, double y)
    {
        GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(ctx, x, y);
        double melhor = 1e300;
        for (std::size_t i = 0; i < geoms.size(); ++i) {
            if (ids[i] != id) continue;
            GEOSGeometry* borda = GEOSBoundary_r(ctx, geoms[i]);
            double d = 1e300;
            if (GEOSDistance_r(ctx, borda, pt, &d) == 1) melhor = std::min(melhor, d);
            GEOSGeom_destroy_r(ctx, borda);
        }
        GEOSGeom_destroy_r(ctx, pt);
        return melhor;
    }
    std::int32_t procura(double x, double y)
    {
        GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(ctx, x, y);
        candidatos.clear();
        GEOSSTRtree_query_r(
            ctx, arvore, pt,
            [](void* item, void* dados) {
                static_cast<std::vector<std::size_t>*>(dados)->push_back(reinterpret_cast<std::size_t>(item));
            },
            &candidatos);
        std::sort(candidatos.begin(), candidatos.end()); // stored order
        std::int32_t id = 0;
        for (std::size_t i : candidatos)
            if (GEOSPreparedContains_r(ctx, prep[i], pt) == 1) {
                id = ids[i];
                break;
            }
        GEOSGeom_destroy_r(ctx, pt);
        return id;
    }
    std::vector<std::size_t> candidatos;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString caminho =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath(QStringLiteral("vorn-bench-topo.sqlite"));
    try {
        if (!QFileInfo::exists(caminho)) {
            const auto t0 = Relogio::now();
            bench::geraBaseSintetica(caminho);
            std::printf("base de desempenho gerada em %.1f s: %s\n", ms(Relogio::now() - t0) / 1000,
                        qPrintable(caminho));
        }

        // Opening and the four layers, cold connection each time (file in
        // the page cache after the first).
        const int chamadas = qEnvironmentVariableIntValue("VORN_BENCH_CHAMADAS");
        std::vector<double> aberturas;
        std::unique_ptr<Camadas> c;
        for (int r = 0; r < (chamadas > 0 ? 1 : 7); ++r) {
            c.reset();
            platform::closeAllDatabases();
            const auto t0 = Relogio::now();
            c = abreTudo(caminho);
            aberturas.push_back(ms(Relogio::now() - t0));
        }
        const double primeira = aberturas.front();
        std::sort(aberturas.begin(), aberturas.end());
        const double medianaAbertura = aberturas[aberturas.size() / 2];
        if (chamadas <= 0)
            std::printf(
                "\nabrir a base e preparar as 4 camadas: primeira %.1f ms, mediana %.1f ms (objectivo < 100 ms)\n",
                primeira, medianaAbertura);
        bool falhou = false;
        const auto objectivo = [&](bool cumprido, const char* qual) {
            if (!cumprido) {
                std::printf("  OBJECTIVO FALHADO: %s\n", qual);
                falhou = true;
            }
        };
        if (chamadas <= 0) objectivo(medianaAbertura < 100, "abrir < 100 ms");

        std::mt19937 g(42);
        std::uniform_real_distribution<double> ux(bench::GERA_X0, bench::GERA_X1), uy(bench::GERA_Y0, bench::GERA_Y1);
        std::vector<std::pair<double, double>> pontos(PONTOS);
        for (auto& p : pontos) p = {ux(g), uy(g)};
        std::vector<std::pair<std::int32_t, std::int32_t>> inteiros;
        for (const auto& [x, y] : pontos)
            inteiros.emplace_back(std::int32_t(std::lround(x)), std::int32_t(std::lround(y)));
        const place::FontesLocal fontes{c->bd, &c->freguesias, &c->aps, &c->perimetros, &c->afocelca};

        if (const int n = chamadas; n > 0) {
            // The system calls of n fills on land, for strace.
            std::vector<std::pair<double, double>> emTerra;
            for (std::size_t i = 0; i < pontos.size(); ++i)
                if (c->freguesias.retiraID(inteiros[i].first, inteiros[i].second) != 0) emTerra.push_back(pontos[i]);
            if (emTerra.empty()) return 1;
            place::Localizacao l;
            // Each point once, so that what the fills keep is read before the marks.
            for (const auto& [x, y] : emTerra) place::preencheLocalizacao(l, x, y, fontes);
            [[maybe_unused]] ssize_t marca = ::write(-1, "vorn:inicio", 11);
            for (int i = 0; i < n; ++i) {
                const auto [x, y] = emTerra[std::size_t(i) % emTerra.size()];
                place::preencheLocalizacao(l, x, y, fontes);
            }
            marca = ::write(-1, "vorn:fim", 8);
            std::printf("%d preenchimentos em terra entre as marcas\n", n);
            return 0;
        }

        // retiraID against GEOS, each after a pass over the same points; inside
        // an operator action (as in a fill, whose first lookup checked the
        // file) and outside any (each lookup checks it).
        std::vector<std::int32_t> nossos(PONTOS), foraDaAccao(PONTOS), deles(PONTOS);
        const auto retira = [&](std::vector<std::int32_t>& r, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) r[i] = c->freguesias.retiraID(inteiros[i].first, inteiros[i].second);
        };
        {
            const platform::AccaoOperador accao;
            retira(nossos, pontos.size());
        }
        auto t0 = Relogio::now();
        Geos geos(c->bd);
        const double tGeosPrep = ms(Relogio::now() - t0);
        const auto procura = [&] {
            for (int i = 0; i < PONTOS; ++i)
                deles[std::size_t(i)] = geos.procura(inteiros[std::size_t(i)].first, inteiros[std::size_t(i)].second);
        };
        procura();
        const std::size_t nFora = std::max<std::size_t>(pontos.size() / 10, 1);
        double tNosso = 1e300, tGeos = 1e300, tFora = 1e300;
        for (int r = 0; r < 4; ++r) {
            const auto nosso = [&] {
                t0 = Relogio::now();
                {
                    const platform::AccaoOperador accao;
                    retira(nossos, pontos.size());
                }
                tNosso = std::min(tNosso, us(Relogio::now() - t0) / PONTOS);
                t0 = Relogio::now();
                retira(foraDaAccao, nFora);
                tFora = std::min(tFora, us(Relogio::now() - t0) / double(nFora));
            };
            const auto geosCronometrado = [&] {
                t0 = Relogio::now();
                procura();
                tGeos = std::min(tGeos, us(Relogio::now() - t0) / PONTOS);
            };
            if (r % 2) {
                geosCronometrado();
                nosso();
            } else {
                nosso();
                geosCronometrado();
            }
        }
        int iguais = 0, achados = 0;
        double foraMaximo = 0;
        for (int i = 0; i < PONTOS; ++i) {
            const std::int32_t a = nossos[std::size_t(i)], b = deles[std::size_t(i)];
            if (std::size_t(i) < nFora && foraDaAccao[std::size_t(i)] != a) {
                std::fprintf(stderr, "ponto %d: retiraID %d numa acção, %d fora\n", i, a, foraDaAccao[std::size_t(i)]);
                return 1;
            }
            iguais += a == b;
            achados += a != 0;
            if (a == b) continue;
            const auto [x, y] = inteiros[std::size_t(i)];
            const double d = std::min(a ? geos.aoContorno(a, x, y) : 1e300, b ? geos.aoContorno(b, x, y) : 1e300);
            foraMaximo = std::max(foraMaximo, d);
            if (d > 1.0) {
                std::fprintf(stderr, "point (%d, %d): retiraID %d, GEOS %d, %.3f m from their edges\n", x, y, a, b, d);
                return 1;
            }
        }
        std::printf(
            "\nretiraID, camada das freguesias (%d pontos, %d numa freguesia), melhor de 4, à vez com o GEOS:\n",
            PONTOS, achados);
        std::printf("  VORN retiraID numa acção (como no preenchimento) %8.3f us/ponto\n", tNosso);
        std::printf("  VORN retiraID fora de acções (%zu pontos)        %8.3f us/ponto  (cada consulta olha para o "
                    "ficheiro)\n",
                    nFora, tFora);
        std::printf("  GEOS STRtree+prepared                            %8.3f us/ponto  (preparação %.0f ms, índices "
                    "feitos antes)\n",
                    tGeos, tGeosPrep);
        std::printf("  razão VORN/GEOS numa acção                       %8.3f  (objectivo <= 0.5)\n", tNosso / tGeos);
        std::printf("  respostas iguais       %d de %d; as outras a %.3f m ou menos de uma aresta\n", iguais, PONTOS,
                    foraMaximo);
        objectivo(tNosso / tGeos <= 0.5, "retiraID numa acção <= 0.5 x GEOS");

        // The check of the file that an action makes once.
        {
            std::vector<double> v;
            for (int i = 0; i < 20000; ++i) {
                t0 = Relogio::now();
                const platform::AccaoOperador accao;
                platform::confereLigacao(c->bd);
                v.push_back(us(Relogio::now() - t0));
            }
            std::sort(v.begin(), v.end());
            std::printf("\nconferência do ficheiro, uma por acção: mediana %.2f us\n", v[v.size() / 2]);
        }

        // The whole panel fill of one point.
        {
            place::Localizacao l;
            t0 = Relogio::now();
            place::preencheLocalizacao(l, pontos.front().first, pontos.front().second, fontes);
            std::printf("\npreenchimento do painel, primeiro ponto %.1f ms (lê QO, Cartas25 e continente)\n",
                        ms(Relogio::now() - t0));
        }
        // On land: the point lies in a parish; outside: at sea or in Spain.
        std::vector<double> tempos, terra, fora;
        std::vector<bool> emTerra;
        tempos.reserve(PONTOS);
        std::size_t soma = 0;
        for (const auto& [x, y] : pontos) {
            place::Localizacao l;
            const auto m0 = Relogio::now();
            place::preencheLocalizacao(l, x, y, fontes);
            const double t = us(Relogio::now() - m0);
            tempos.push_back(t);
            emTerra.push_back(l.txtINE != QLatin1String("0"));
            (emTerra.back() ? terra : fora).push_back(t);
            soma += std::size_t(l.txtFreguesia.size() + l.txtLocal.size() + l.TxtQO.size() + l.txtLat.size()
                                + l.txtcmaprox.size());
        }
        std::printf("preenchimento do painel, 19 campos (%d pontos) [%zu]:\n", PONTOS, soma);
        const auto percentil = [](std::vector<double> v, int p) {
            std::sort(v.begin(), v.end());
            return v[v.size() * std::size_t(p) / 100];
        };
        const auto linha = [&](const char* nome, const std::vector<double>& v, const char* objectivoTexto) {
            if (v.empty()) return;
            const double media = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
            std::printf("  %-22s %6zu pontos: mediana %5.1f us, p90 %5.1f us, p99 %5.1f us, média %5.1f us%s\n", nome,
                        v.size(), percentil(v, 50), percentil(v, 90), percentil(v, 99), media, objectivoTexto);
        };
        linha("todos", tempos, "");
        linha("em terra (numa freguesia)", terra, "  (objectivo mediana < 20 us, p99 < 60 us)");
        linha("fora (mar, Espanha)", fora, "");
        if (terra.empty()) {
            std::printf("  NADA CRONOMETRADO em terra\n");
            return 1;
        }
        objectivo(percentil(terra, 50) < 20, "preenchimento em terra, mediana < 20 us");
        objectivo(percentil(terra, 99) < 60, "preenchimento em terra, p99 < 60 us");

        // The same steps one by one, each point an operator action as the fill is.
        const char* passos[] = {
            "freguesiaDoPonto",          "dadosAdministrativosINE",      "perimetroFlorestalDoPonto",
            "quadriculaAfocelcaDoPonto", "areaProtegidaDoPonto",         "quadriculaQODoPonto",
            "localMaisProximo",          "GaussMilitarParaGMS e textos", "cmaMaisProximo"};
        constexpr int N = int(std::size(passos));
        double porPasso[2][N] = {};
        for (std::size_t i = 0; i < pontos.size(); ++i) {
            const auto [x, y] = pontos[i];
            const platform::AccaoOperador accao;
            Relogio::time_point m[N + 1];
            m[0] = Relogio::now();
            QString distrito, concelho, freguesia, nut, regiao, nucleo, perimetro, afocelca, ap, classe, qo, cma;
            std::int32_t ine = 0, bombeiros = 0, postal = 0;
            Locator::freguesiaDoPonto(c->bd, c->freguesias, x, y, distrito, concelho, freguesia, ine, bombeiros);
            m[1] = Relogio::now();
            Locator::dadosAdministrativosINE(c->bd, ine, distrito, concelho, freguesia, nut, postal, regiao, nucleo);
            m[2] = Relogio::now();
            Locator::perimetroFlorestalDoPonto(c->bd, c->perimetros, x, y, perimetro);
            m[3] = Relogio::now();
            Locator::quadriculaAfocelcaDoPonto(c->bd, c->afocelca, x, y, afocelca);
            m[4] = Relogio::now();
            Locator::areaProtegidaDoPonto(c->bd, c->aps, x, y, ap, classe);
            m[5] = Relogio::now();
            Locator::quadriculaQODoPonto(c->bd, x, y, qo);
            m[6] = Relogio::now();
            const QString local = Locator::localMaisProximo(c->bd, x, y);
            m[7] = Relogio::now();
            double latG = 0, latM = 0, latS = 0, lonG = 0, lonM = 0, lonS = 0;
            Coordenadas::GaussMilitarParaGMS(x, y, latG, latM, latS, lonG, lonM, lonS);
            const QString textos = gmsText(latG, latM, latS) + gmsText(lonG, lonM, lonS) + numText(x) + numText(y);
            m[8] = Relogio::now();
            double distancia = 0, rumo = 0;
            place::cmaMaisProximo(c->bd, x, y, cma, distancia, rumo);
            m[9] = Relogio::now();
            for (int k = 0; k < N; ++k) porPasso[emTerra[i] ? 0 : 1][k] += us(m[k + 1] - m[k]);
            soma += std::size_t(local.size() + textos.size() + cma.size());
        }
        std::printf("  passo a passo, cada ponto uma acção (o primeiro passo olha para o ficheiro), média em terra | "
                    "fora [%zu]:\n",
                    soma);
        for (int k = 0; k < N; ++k)
            std::printf("    %-30s %7.1f us | %7.1f us\n", passos[k],
                        porPasso[0][k] / double(std::max<std::size_t>(terra.size(), 1)),
                        porPasso[1][k] / double(std::max<std::size_t>(fora.size(), 1)));
        if (falhou) return 1;
    } catch (const platform::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.texto()));
        return 1;
    }
    return 0;
}

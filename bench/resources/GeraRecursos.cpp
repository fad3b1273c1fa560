/*
 * Builds the benchmark's synthetic SQLite files so that every run produces the same ones. A fixed
 * outline is converted once into projected metres and used as a polygon. Candidate points are
 * drawn uniformly in its bounding box and kept only when they fall inside it and a second draw
 * lands under a density weighted toward the north and centre. geraRecursos deletes both files,
 * fills the toponymy tables in one transaction from a single seeded generator, then writes the
 * route into the local file. Because every name, type and point comes from that one generator in a
 * fixed order, changing any loop's draws shifts every later row.
 */
#include "GeraRecursos.h"

#include "Escrita.h"
#include "geo/Coordenadas.h"
#include "platform/Database.h"
#include "platform/NumText.h"
#include "platform/Schema.h"

#include <QFile>
#include <QSqlQuery>

#include <cmath>
#include <random>

namespace vorn::bench {

namespace {

// Mainland Portugal's outline (longitude east, latitude), clockwise from the
// Minho's mouth.
const double kContorno[][2] = {
    {-8.87, 41.87}, {-8.17, 42.15}, {-7.40, 41.85}, {-6.55, 41.95}, {-6.19, 41.58}, {-6.93, 41.03}, {-6.80, 40.35},
    {-7.02, 39.67}, {-7.53, 39.66}, {-7.25, 39.27}, {-7.20, 38.80}, {-7.32, 38.45}, {-7.10, 38.18}, {-7.50, 37.60},
    {-7.41, 37.18}, {-7.90, 37.00}, {-8.60, 37.10}, {-8.99, 37.02}, {-8.85, 37.30}, {-8.79, 37.95}, {-8.90, 38.45},
    {-9.20, 38.42}, {-9.25, 38.66}, {-9.50, 38.71}, {-9.42, 39.05}, {-9.38, 39.36}, {-9.05, 39.75}, {-8.88, 40.15},
    {-8.75, 40.60}, {-8.67, 41.15}, {-8.80, 41.55},
};

struct Contorno {
    std::vector<double> x, y;
    // The bounds start at plus and minus 1e300 so the first vertex replaces them.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
};

const Contorno& contorno()
{
    // The outline is built once, on the first call; each vertex is passed as latitude then
    // longitude.
    static const Contorno c = [] {
        Contorno r;
        for (const auto& v : kContorno) {
            double x = 0, y = 0;
            Coordenadas::WGS84ParaHayfordGauss(v[1], v[0], x, y);
            r.x.push_back(x);
            r.y.push_back(y);
            r.x0 = std::min(r.x0, x);
            r.x1 = std::max(r.x1, x);
            r.y0 = std::min(r.y0, y);
            r.y1 = std::max(r.y1, y);
        }
        return r;
    }();
    return c;
}

bool emTerra(double x, double y)
{
    const Contorno& c = contorno();
    bool dentro = false;
    // An even-odd ray test in which j starts at the last vertex, so the edge closing the outline
    // is also tested. The division only runs when the edge straddles y, so its denominator is
    // never zero.
    for (std::size_t i = 0, j = c.x.size() - 1; i < c.x.size(); j = i++)
        if ((c.y[i] > y) != (c.y[j] > y) && x < (c.x[j] - c.x[i]) * (y - c.y[i]) / (c.y[j] - c.y[i]) + c.x[i])
            dentro = !dentro;
    return dentro;
}

// Relative density: the forested north and centre hold more than the south.
double densidade(double x, double y)
{
    const Contorno& c = contorno();
    const double norte = (y - c.y0) / (c.y1 - c.y0);
    const double serra = std::exp(-std::pow((x - 230000) / 60000, 2) - std::pow((y - 380000) / 70000, 2));
    // norte runs from 0 at the southern bound to 1 at the northern one, and serra peaks at 1 at
    // (230000, 380000), so the result lies between 0.25 and 1.35.
    return 0.25 + 0.5 * norte + 0.6 * serra;
}

std::pair<double, double> pontoEmTerra(std::mt19937& g)
{
    const Contorno& c = contorno();
    // The upper limit of u is the density's maximum, 0.25 + 0.5 + 0.6, so a point is kept with
    // probability densidade/1.35. A southern point far from the peak has about 0.25/1.35 ≈ 0.19; a
    // northern one on the peak has nearly 1.
    std::uniform_real_distribution<double> ux(c.x0, c.x1), uy(c.y0, c.y1), u(0, 1.35);
    for (;;) {
        // Points are rounded to whole metres before the test, so the stored x and y are integers.
        const double x = std::round(ux(g)), y = std::round(uy(g));
        if (emTerra(x, y) && u(g) < densidade(x, y)) return {x, y};
    }
}

const char* const kPrefixos[] = {"Vale",    "Monte",  "Serra",   "Quinta", "Herdade", "Ribeira", "Fonte",  "Casal",
                                 "Outeiro", "Cabeço", "Portela", "Chã",    "Lameira", "Tapada",  "Courela"};
const char* const kLigas[] = {"do", "da", "de", "dos", "das"};
const char* const kNomes[] = {
    "Freixo",      "Sobreiro",    "Azinheira",      "Carvalhal",   "Moinho Velho",
    "Lobo",        "Cortiça",     "Pinheiro Manso", "Salgueiro",   "Vinha",
    "Eira",        "Castanheiro", "São Brás",       "Santa Luzia", "Nossa Senhora da Conceição",
    "Açor",        "Gavião",      "Águias",         "Tojal",       "Estrela",
    "Medronheiro", "Ínsua",       "Póvoa",          "Conceição"};

template <std::size_t N>
QString de(std::mt19937& g, const char* const (&v)[N])
{
    // N is deduced from the array, so every entry is equally likely.
    return QString::fromUtf8(v[std::uniform_int_distribution<std::size_t>(0, N - 1)(g)]);
}

QString lugar(std::mt19937& g)
{
    // Takes three draws in a fixed order, so each call advances g by the same count.
    return de(g, kPrefixos) + QLatin1Char(' ') + de(g, kLigas) + QLatin1Char(' ') + de(g, kNomes);
}

using escrita::Insercao;

std::pair<QVariant, QVariant> latLon(double x, double y)
{
    double lonW = 0, lat = 0;
    Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat);
    // Both values are rounded to six decimals (41.1234567 becomes 41.123457). The stored lon is
    // the negation of the longitude returned.
    return {std::round(lat * 1e6) / 1e6, -std::round(lonW * 1e6) / 1e6};
}

// One row in 200 has lost its position.
bool semPosicao(int i) { return i % 200 == 199; }

struct Modelo {
    const char* nome;
    const char* tipo;
    double v;
};
const Modelo kModelos[] = {
    {"AS350 B3 Esquilo", "h", 220},
    {"Bell 407", "h", 220},
    {"AW119 Koala", "h", 240},
    {"Bell 212", "h", 190},
    {"Bell 412", "h", 210},
    {"Kamov Ka-32A11BC", "h", 210},
    {"AS332 Super Puma", "h", 250},
    {"Sikorsky S-64 Skycrane", "h", 190},
    {"H125", "h", 230},
    {"AW109", "h", 260},
    {"Air Tractor AT-802", "a", 300},
    {"Air Tractor AT-802F Fire Boss", "a", 280},
    {"Canadair CL-215", "a", 290},
    {"Canadair CL-415", "a", 310},
    {"PZL M-18 Dromader", "a", 230},
    {"Grumman S-2T Tracker", "a", 330},
    {"Thrush 510G", "a", 270},
    {"Partenavia P.68 Observer", "v", 250},
    {"Cessna 337 Skymaster", "v", 270},
    {"Modelo sem ficha", "a", 0},
};

} // namespace

std::vector<std::pair<double, double>> pontosEmTerra(int n, unsigned semente)
{
    std::mt19937 g(semente);
    std::vector<std::pair<double, double>> v;
    // Uses its own generator, so the same seed gives the same points regardless of geraRecursos's
    // draws.
    for (int i = 0; i < n; ++i) v.push_back(pontoEmTerra(g));
    return v;
}

// Aircraft 0 takes kModelos[0], a type "h" model with speed 220, so it gets the prefix HEBL and
// the number 0001.
QString indicativoComVelocidade() { return QStringLiteral("HEBL0001"); }

void geraRecursos(const QString& topo, const QString& local, int escala)
{
    // Each file is closed before removal so that no open connection keeps the old file.
    for (const QString& f : {topo, local}) {
        platform::closeDatabase(f);
        QFile::remove(f);
    }
    QSqlDatabase bd = platform::createDatabase(topo);
    platform::exec(bd, QStringLiteral("PRAGMA journal_mode=OFF"));
    platform::criaTabelasToponimia(bd);
    std::mt19937 g(20240611);
    {
        platform::Transaction tx(bd);
        Insercao pg(bd, QStringLiteral("INSERT INTO pistas_geral (\"codigo pista\", nome, \"tipo de pista\", cma, x, "
                                       "y, lat, lon) VALUES (?,?,?,?,?,?,?,?)"));
        // The heliport test ignores case, so three of these five entries give a heliport name.
        const char* const tipos[] = {"pista", "helipista", "PISTA", "HELIPISTA", "helipista"};
        for (int i = 0; i < PISTAS * escala; ++i) {
            const auto [x, y] = pontoEmTerra(g);
            const auto [lat, lon] = latLon(x, y);
            const QString tipo = de(g, tipos);
            const bool heli = tipo.startsWith(QLatin1String("heli"), Qt::CaseInsensitive);
            // Row 0 gets the code P00001. cma is 1 on rows 0, 25, 50 and so on. semPosicao nulls
            // only x; y, lat and lon stay set.
            pg({QStringLiteral("P%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                (heli ? QStringLiteral("Heliporto de ") : QStringLiteral("Aeródromo de ")) + lugar(g), tipo,
                i % 25 == 0 ? 1 : 0, semPosicao(i) ? QVariant() : QVariant(x), y, lat, lon});
        }
        Insercao pa(bd,
                    QStringLiteral("INSERT INTO pagua (id, nome, x, y, lat, lon, AcessoHelis) VALUES (?,?,?,?,?,?,?)"));
        const char* const kinds[] = {"Charca", "Tanque", "Reservatório", "Barragem", "Poço", "Ponto de Água"};
        const char* const acessos[] = {"sim", "sim", "Sim", "SIM", "não", "Não"};
        for (int i = 0; i < PONTOS_AGUA * escala; ++i) {
            const auto [x, y] = pontoEmTerra(g);
            const auto [lat, lon] = latLon(x, y);
            // AcessoHelis is null on rows 0, 97, 194 and so on; otherwise four of its six values
            // are spellings of yes.
            pa({i + 1, de(g, kinds) + QStringLiteral(" da ") + lugar(g), semPosicao(i) ? QVariant() : QVariant(x), y,
                lat, lon, i % 97 == 0 ? QVariant() : QVariant(de(g, acessos))});
        }
        Insercao ps(bd, QStringLiteral("INSERT INTO pscoop (ID, nome, x, y, lat, lon, notas) VALUES (?,?,?,?,?,?,?)"));
        // The scooping count is not multiplied by escala. Notes go on two rows in three, those
        // where i % 3 is non-zero.
        for (int i = 0; i < PONTOS_SCOOPING; ++i) {
            const auto [x, y] = pontoEmTerra(g);
            const auto [lat, lon] = latLon(x, y);
            ps({QStringLiteral("S%1").arg(i + 1, 4, 10, QLatin1Char('0')), QStringLiteral("Albufeira de ") + lugar(g),
                semPosicao(i) ? QVariant() : QVariant(x), y, lat, lon,
                i % 3 ? QVariant(QStringLiteral("Aproximação pelo sul; linhas eléctricas a norte da barragem"))
                      : QVariant()});
        }
        Insercao me(bd, QStringLiteral("INSERT INTO aercaracteristicas (modelo, vtrabalho) VALUES (?,?)"));
        for (const Modelo& m : kModelos) me({QString::fromUtf8(m.nome), m.v});
        Insercao ae(bd, QStringLiteral("INSERT INTO aereos (codigo, indicativo, modelo, tipo) VALUES (?,?,?,?)"));
        for (int i = 0; i < AERONAVES; ++i) {
            // The 200 aircraft cycle through the 20 models, so each model appears ten times,
            // including the one with speed 0.
            const Modelo& m = kModelos[std::size_t(i) % std::size(kModelos)];
            const QString prefixo = QString::fromLatin1(m.tipo[0] == 'h'   ? "HEBL"
                                                        : m.tipo[0] == 'a' ? "AVBM"
                                                                           : "AVRAC");
            ae({QStringLiteral("AER%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                prefixo + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')), QString::fromUtf8(m.nome),
                QString::fromLatin1(m.tipo)});
        }
        tx.commit();
    }
    // ANALYZE runs after the commit so the planner statistics cover the rows just written.
    platform::exec(bd, QStringLiteral("ANALYZE"));

    QSqlDatabase lo = platform::createDatabase(local);
    platform::criaTabelasLocais(lo);
    platform::Transaction tx(lo);
    Insercao ro(lo, QStringLiteral("INSERT INTO rotas (ordem, Nome, Tipo, Lat, Lon, x, y) VALUES (?,?,?,?,?,?,?)"));
    const char* const tipos[] = {"Ocor.", "Coordenadas", "Toponímia", "Ponto de Água", "Pista", "Ponto de Scooping"};
    int ordem = 0;
    // The route points use their own seed, but their names and types come from g after all the
    // earlier draws, so they differ between escala 1 and 10.
    for (const auto& [x, y] : pontosEmTerra(PONTOS_ROTA, 7)) {
        double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
        Coordenadas::GaussMilitarParaGMS(x, y, a, b, c, d, e, f);
        // ordem counts from 1.
        ro({++ordem, lugar(g), de(g, tipos), QStringLiteral("N") + gmsText(a, b, c),
            QStringLiteral("W") + gmsText(d, e, f), x, y});
    }
    tx.commit();
}

} // namespace vorn::bench

/*
 * Generates the demo's airstrips, water points, scooping points and aircraft. Terra reads the
 * toponyms already in the continente table, groups them by 5 km square and hands out points beside
 * them. The number of occupied squares sets the land area, and so how many of each resource are
 * drawn. One seeded Sorteio is shared by the three point generators in a fixed order, so the
 * output repeats as long as the toponyms and that order do. Aircraft and models come from a fixed
 * table and are written even when there is no land.
 */
#include "DemoRecursos.h"

#include "Escrita.h"
#include "geo/Coordenadas.h"
#include "platform/Database.h"
#include "platform/NumText.h"

#include <QHash>
#include <QSqlQuery>

#include <cmath>
#include <vector>

namespace vorn::demo {

namespace {

// Land is the 5 km squares that hold a toponym; each kind of resource comes
// at a density per km² of that land, at least a few of each.
constexpr double LADO_QUADRADO = 5000;
constexpr double KM2_POR_PISTA = 150;
constexpr double KM2_POR_PONTO_AGUA = 25;
constexpr double KM2_POR_SCOOPING = 400;
// The chance that a strip is drawn as an aerial-means centre; longeDe can still turn it into an
// ordinary strip.
constexpr double PARTE_CMA = 0.3; // of the strips, where the spacing allows

// ine holds the toponym's Ine column, compared to find neighbours in the same parish; points that
// ponto returns leave it at 0.
struct Lugar {
    double x, y;
    QString nome;
    qint64 ine = 0;
};

using escrita::Insercao;

// Deterministic draws: the same demo on every run.
class Sorteio : public escrita::Aleatorio {
public:
    // A fixed seed, so the sequence of draws is the same on every run.
    Sorteio() : escrita::Aleatorio(20240611u) {}
};

// The demo's land: its toponyms, by 5 km square.
class Terra {
public:
    explicit Terra(const QSqlDatabase& db)
    {
        // Only named rows whose coordinates are stored as numbers are read. Rowid order keeps the
        // indices, and with them the draws, the same from run to run.
        QSqlQuery q = platform::query(db, QStringLiteral("SELECT xx, yy, nome, Ine FROM continente WHERE typeof(xx) IN "
                                                         "('integer', 'real') AND typeof(yy) IN ('integer', 'real') "
                                                         "AND nome IS NOT NULL ORDER BY rowid"));
        while (q.next()) {
            const Lugar l{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toString().trimmed(),
                          q.value(3).toLongLong()};
            // The index is pushed before the place is, so it equals the place's position in
            // lugares_.
            quadrados_[quadrado(l)].push_back(lugares_.size());
            lugares_.push_back(l);
        }
    }
    bool vazia() const { return lugares_.empty(); }
    // Each occupied square counts as 25 km², however many toponyms it holds: 40 squares give 1000
    // km².
    double areaKm2() const { return double(quadrados_.size()) * (LADO_QUADRADO / 1000) * (LADO_QUADRADO / 1000); }

    // A point beside a toponym drawn at random, in whole metres: part of the
    // way from it to the nearest other toponym of its parish in its square,
    // so on the land as the toponyms show it.
    Lugar ponto(Sorteio& s) const
    {
        const Lugar& l = lugares_[std::size_t(s.inteiro(0, int(lugares_.size())))];
        const Lugar* vizinho = &l;
        double melhor = 0;
        for (std::size_t i : quadrados_.value(quadrado(l))) {
            const double d = std::hypot(lugares_[i].x - l.x, lugares_[i].y - l.y);
            // d > 0 skips the toponym itself and any other at the same spot. The first match seeds
            // melhor, and later ones must be nearer. With no match, vizinho stays l and the point
            // is l itself, rounded.
            if (d > 0 && lugares_[i].ine == l.ine && (vizinho == &l || d < melhor)) {
                vizinho = &lugares_[i];
                melhor = d;
            }
        }
        // With l at (1000, 2000) and its neighbour at (2000, 2000), t = 0.3 gives (1300, 2000).
        const double t = s.entre(0.2, 0.5);
        return {std::round(l.x + t * (vizinho->x - l.x)), std::round(l.y + t * (vizinho->y - l.y)), l.nome};
    }

private:
    static QPair<qint64, qint64> quadrado(const Lugar& l)
    {
        // floor rather than truncation, so x = -1 falls in square -1 and not in square 0.
        return {qint64(std::floor(l.x / LADO_QUADRADO)), qint64(std::floor(l.y / LADO_QUADRADO))};
    }

    std::vector<Lugar> lugares_;
    QHash<QPair<qint64, qint64>, std::vector<std::size_t>> quadrados_;
};

// Latitude and longitude as stored: decimal degrees (east negative) or text
// in degrees, minutes and seconds, as the tables come.
std::pair<QVariant, QVariant> latLon(double x, double y, bool texto)
{
    if (texto) {
        double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
        // When the conversion fails, both values come back as invalid QVariants.
        if (!Coordenadas::GaussMilitarParaGMS(x, y, a, b, c, d, e, f)) return {};
        return {QStringLiteral("N") + gmsText(a, b, c), QStringLiteral("W") + gmsText(d, e, f)};
    }
    double lonW = 0, lat = 0;
    if (!Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat)) return {};
    // Rounded to 6 decimals, with the sign of lonW flipped.
    return {std::round(lat * 1e6) / 1e6, -std::round(lonW * 1e6) / 1e6};
}

std::vector<Lugar> cmasExistentes(const QSqlDatabase& db)
{
    // The centres already written with coordinates, which new centres must keep their distance
    // from.
    QSqlQuery q = platform::query(db, QStringLiteral("SELECT x, y FROM pistas_geral WHERE cma <> 0 AND x IS NOT NULL "
                                                     "AND y IS NOT NULL"));
    std::vector<Lugar> v;
    while (q.next()) v.push_back({q.value(0).toDouble(), q.value(1).toDouble(), {}});
    return v;
}

// True when p is at least DISTANCIA_ENTRE_CMAS from every centre, and also when there are none.
bool longeDe(const std::vector<Lugar>& cmas, const Lugar& p)
{
    for (const Lugar& c : cmas)
        if (std::hypot(c.x - p.x, c.y - p.y) < DISTANCIA_ENTRE_CMAS) return false;
    return true;
}

int pistas(const QSqlDatabase& db, const Terra& terra, int n, Sorteio& s)
{
    struct Tipo {
        const char* prefixo;
        const char* tipo;
    };
    // Mostly lower case; the administration window writes upper case.
    const Tipo tipos[] = {{"Aeródromo de ", "pista"},
                          {"Pista de ", "pista"},
                          {"Pista Agrícola de ", "PISTA"},
                          {"Heliporto de ", "helipista"},
                          {"Heliporto Municipal de ", "helipista"},
                          {"Heliporto de ", "HELIPISTA"}};
    Insercao ins(db, QStringLiteral("INSERT INTO pistas_geral (\"codigo pista\", nome, \"tipo de pista\", cma, x, y, "
                                    "lat, lon) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    std::vector<Lugar> cmas = cmasExistentes(db);
    QSet<QString> nomes;
    int feitas = 0;
    // At most four draws per strip are made. A draw whose name is taken is skipped, so fewer than
    // n strips come back when names run out.
    for (int i = 0; i < n * 4 && feitas < n; ++i) {
        const Lugar p = terra.ponto(s);
        const Tipo& t = s.um(tipos);
        // longeDe is only evaluated after the chance draw succeeds. A point that is too close
        // becomes an ordinary strip with the prefix drawn for t.
        const bool cma = s.unidade() < PARTE_CMA && longeDe(cmas, p);
        const QString nome =
            (cma ? QStringLiteral("Centro de Meios Aéreos de ") : QString::fromUtf8(t.prefixo)) + p.nome;
        if (nomes.contains(nome.toCaseFolded())) continue; // names are unique, as the administration keeps them
        nomes.insert(nome.toCaseFolded());
        // The new centre joins the list, so later centres keep their distance from it too.
        if (cma) cmas.push_back(p);
        const auto [lat, lon] = latLon(p.x, p.y, false);
        // Codes count only the strips kept: PG0001, PG0002 and so on.
        ins({QStringLiteral("PG%1").arg(++feitas, 4, 10, QLatin1Char('0')), nome, QString::fromUtf8(t.tipo),
             cma ? 1 : 0, p.x, p.y, lat, lon});
    }
    return feitas;
}

int pontosAgua(const QSqlDatabase& db, const Terra& terra, int n, Sorteio& s)
{
    const char* const tipos[] = {"Charca de ",   "Tanque de ", "Reservatório de ",
                                 "Barragem de ", "Poço de ",   "Ponto de Água de "};
    // Most points take helicopters; the column is written in several ways.
    const char* const acessos[] = {"sim", "sim", "sim", "Sim", "SIM", "não", "Não", nullptr};
    Insercao ins(db, QStringLiteral("INSERT INTO pagua (id, nome, x, y, lat, lon, AcessoHelis) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // Ids start at 20001, clear of the 1001 to 1008 that the demo writes by hand.
    for (int i = 0; i < n; ++i) {
        const Lugar p = terra.ponto(s);
        const auto [lat, lon] = latLon(p.x, p.y, false);
        const char* acesso = s.um(acessos);
        ins({20001 + i, QString::fromUtf8(s.um(tipos)) + p.nome, p.x, p.y, lat, lon,
             acesso ? QVariant(QString::fromUtf8(acesso)) : QVariant(QMetaType(QMetaType::QString))});
    }
    return n;
}

int pontosScooping(const QSqlDatabase& db, const Terra& terra, int n, Sorteio& s)
{
    const char* const tipos[] = {"Albufeira de ", "Barragem de ", "Lagoa de ", "Açude de "};
    const char* const notas[] = {"Plano de água extenso, aproximação livre",
                                 "Só aviões anfíbios ligeiros",
                                 "Linhas eléctricas a norte; aproximação por sul",
                                 "Nível baixo no fim do Verão",
                                 nullptr,
                                 nullptr};
    Insercao ins(db,
                 QStringLiteral("INSERT INTO pscoop (ID, nome, x, y, lat, lon, notas) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < n; ++i) {
        const Lugar p = terra.ponto(s);
        // Scooping points store their latitude and longitude as degree, minute and second text.
        const auto [lat, lon] = latLon(p.x, p.y, true);
        const char* nota = s.um(notas);
        // Codes run SC001, SC002 and so on.
        ins({QStringLiteral("SC%1").arg(i + 1, 3, 10, QLatin1Char('0')), QString::fromUtf8(s.um(tipos)) + p.nome, p.x,
             p.y, lat, lon, nota ? QVariant(QString::fromUtf8(nota)) : QVariant(QMetaType(QMetaType::QString))});
    }
    return n;
}

// Models with typical working speeds (km/h), the kind ("a" plane, "h"
// helicopter, "v" surveillance plane) and the call-sign prefix and count of
// the demo's aircraft of each.
struct Modelo {
    const char* modelo;
    double vtrabalho;
    const char* tipo;
    const char* prefixo;
    int aeronaves;
};
// Thirteen models; the aeronaves column sets how many aircraft each gets, 42 in all.
const Modelo kModelos[] = {
    {"AS350 B3 Esquilo", 220, "h", "HEBL", 8},
    {"Bell 407", 220, "h", "HEBL", 4},
    {"AW119 Koala", 240, "h", "HEBL", 4},
    {"Bell 212", 190, "h", "HEBM", 4},
    {"Bell 412", 210, "h", "HEBM", 2},
    {"Kamov Ka-32A11BC", 210, "h", "HEBP", 3},
    {"AS332 Super Puma", 250, "h", "HEBP", 1},
    {"Air Tractor AT-802", 300, "a", "AVBM", 4},
    {"Air Tractor AT-802F Fire Boss", 280, "a", "AVBA", 4},
    {"Canadair CL-215", 290, "a", "AVBP", 2},
    {"Canadair CL-415", 310, "a", "AVBP", 2},
    {"PZL M-18 Dromader", 230, "a", "AVBM", 2},
    {"Partenavia P.68 Observer", 250, "v", "AVRAC", 2},
};

std::pair<int, int> aeronaves(const QSqlDatabase& db)
{
    Insercao modelo(db, QStringLiteral("INSERT INTO aercaracteristicas (modelo, vtrabalho) VALUES (?, ?)"));
    Insercao aereo(db, QStringLiteral("INSERT INTO aereos (codigo, indicativo, modelo, tipo) VALUES (?, ?, ?, ?)"));
    QHash<QString, int> porPrefixo;
    int n = 0;
    for (const Modelo& m : kModelos) {
        const QString nome = QString::fromUtf8(m.modelo);
        modelo({nome, m.vtrabalho});
        for (int i = 0; i < m.aeronaves; ++i) {
            const QString prefixo = QString::fromLatin1(m.prefixo);
            // Call signs are numbered per prefix across models: the three HEBL models give HEBL01
            // to HEBL16, while codes run AER01 to AER42 over all the aircraft.
            const int k = ++porPrefixo[prefixo];
            aereo({QStringLiteral("AER%1").arg(++n, 2, 10, QLatin1Char('0')),
                   prefixo + QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')), nome, QString::fromLatin1(m.tipo)});
        }
    }
    // Returns the aircraft count and the model count.
    return {n, int(std::size(kModelos))};
}

// With 25000 km² of land: 166 strips, 1000 water points and 62 scooping points. A small land gets
// the minimum instead.
int quantos(double area, double km2PorUm, int minimo) { return std::max(minimo, int(area / km2PorUm)); }

} // namespace

ResumoRecursos criaRecursosDemo(const QSqlDatabase& db)
{
    ResumoRecursos r;
    const Terra terra(db);
    // With no toponyms, no strips, water points or scooping points are drawn and their counts stay
    // 0.
    if (!terra.vazia()) {
        const double area = terra.areaKm2();
        // The call order below fixes which draws each generator gets, so reordering it changes
        // every generated point.
        Sorteio s;
        r.pistas = pistas(db, terra, quantos(area, KM2_POR_PISTA, 8), s);
        r.pontosAgua = pontosAgua(db, terra, quantos(area, KM2_POR_PONTO_AGUA, 20), s);
        r.pontosScooping = pontosScooping(db, terra, quantos(area, KM2_POR_SCOOPING, 4), s);
    }
    std::tie(r.aeronaves, r.modelos) = aeronaves(db);
    return r;
}

} // namespace vorn::demo

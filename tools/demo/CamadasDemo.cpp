/*
 * Builds synthetic demo layers from a parish map and writes them to database tables through
 * Insercao statements. escreveCamadasSinteticas groups parishes into councils by code and draws
 * toponyms inside the parishes. It marks each 1 km square that the land or a toponym touches in a
 * Grelha, and that grid then decides which 1:25000 sheets, QO squares and 20 km Afocelca squares
 * get rows. Protected areas, forest perimeters, lookout posts and aerial-means centres follow. All
 * of them draw from one fixed-seed Aleatorio, so the order of the steps fixes which random values
 * each layer gets.
 */
#include "CamadasDemo.h"

#include "geo/Coordenadas.h"
#include "platform/Database.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace vorn::demo {

namespace {

using escrita::Aleatorio;
using escrita::Anel;
using escrita::Insercao;
using escrita::Ponto;
using mapa::Freguesia;
using mapa::Mapa;

// Generic places per square kilometre of a parish (at least two a parish).
constexpr double TOPONIMOS_POR_KM2 = 1.0;

// 1:25000 sheets (west-east by south-north) and Afocelca squares, metres.
constexpr int CARTA_LARGURA = 16000, CARTA_ALTURA = 10000;
constexpr int AFOCELCA = 20000;

// The whole-kilometre squares over the map that touch the land.
class Grelha {
public:
    // The origin is the map's bounds floored to whole kilometres, and the size runs to the bounds
    // rounded up, so xmin 12300 and xmax 15100 give x0 12 and nx 4. Every cell starts unmarked.
    explicit Grelha(const Mapa& m)
        : x0_(int(std::floor(m.xmin / 1000))),
          // The QO lookup answers only north of y = 0.
          y0_(std::max(0, int(std::floor(m.ymin / 1000)))),
          nx_(int(std::ceil(m.xmax / 1000)) - x0_),
          ny_(int(std::ceil(m.ymax / 1000)) - y0_),
          terra_(std::size_t(nx_) * std::size_t(ny_), 0)
    {}

    // Marks the square holding the point, counted from the grid origin. Points outside the grid,
    // such as those south of y = 0, are ignored.
    void marca(double x, double y)
    {
        const int c = int(std::floor(x / 1000)) - x0_, l = int(std::floor(y / 1000)) - y0_;
        if (c >= 0 && c < nx_ && l >= 0 && l < ny_) terra_[std::size_t(l) * std::size_t(nx_) + std::size_t(c)] = 1;
    }
    // Column c, row l (from the south) touches the land.
    bool terra(int c, int l) const
    {
        return c >= 0 && c < nx_ && l >= 0 && l < ny_ && terra_[std::size_t(l) * std::size_t(nx_) + std::size_t(c)];
    }
    int x0() const { return x0_; }
    int y0() const { return y0_; }
    int nx() const { return nx_; }
    int ny() const { return ny_; }

private:
    // x0_ and y0_ are in kilometres; nx_ and ny_ count columns and rows.
    int x0_, y0_, nx_, ny_;
    // One byte a square, row by row from the south, with 1 for land.
    std::vector<unsigned char> terra_;
};

// Squares whose centre lies in a parish and squares its outline crosses.
void marcaTerra(const Mapa& m, Grelha& g)
{
    for (const Freguesia& f : m.freguesias)
        for (const mapa::Parte& p : f.partes) {
            // Each part's outline must have at least one vertex; its lowest and highest y bound
            // the scan.
            double y0 = p.exterior.front().y, y1 = y0;
            for (const Ponto& q : p.exterior) {
                y0 = std::min(y0, q.y);
                y1 = std::max(y1, q.y);
            }
            // Scans along the row centres, y = k*1000 + 500, so a lowest y of 1800 gives a first
            // scan line at 1500.
            for (double y = std::floor(y0 / 1000) * 1000 + 500; y < y1; y += 1000) {
                const std::vector<double> cortes = p.cortes(y);
                // Crossings come in pairs, each pair an inside span. x starts at the first square
                // centre at or past the span's start, so a span from 1230 to 3600 marks the
                // centres 1500, 2500 and 3500.
                for (std::size_t k = 0; k + 1 < cortes.size(); k += 2)
                    for (double x = std::ceil((cortes[k] - 500) / 1000) * 1000 + 500; x <= cortes[k + 1]; x += 1000)
                        g.marca(x, y);
            }
            // The centre scan misses squares the outline only clips, so each edge is walked in
            // steps of at most 250 m. A 600 m edge gives passos 3, with samples at 0, 200, 400 and
            // 600 m.
            for (std::size_t k = 0; k + 1 < p.exterior.size(); ++k) {
                const Ponto a = p.exterior[k], b = p.exterior[k + 1];
                const int passos = 1 + int(std::hypot(b.x - a.x, b.y - a.y) / 250);
                for (int s = 0; s <= passos; ++s)
                    g.marca(a.x + (b.x - a.x) * s / passos, a.y + (b.y - a.y) * s / passos);
            }
        }
}

// Converts WGS84 latitude and longitude to Hayford-Gauss x and y through Coordenadas.
Ponto gaussMilitar(double lat, double lon)
{
    Ponto p;
    Coordenadas::WGS84ParaHayfordGauss(lat, lon, p.x, p.y);
    return p;
}

// Whole metres: the toponyms, posts and centres of the data lie on them.
Ponto metros(Ponto p) { return {std::round(p.x), std::round(p.y)}; }

// ---- Names

bool doSul(std::int32_t ine)
{
    // ine / 10000 keeps the leading district digits of the code, so 70101 gives 7 and picks the
    // southern list.
    switch (ine / 10000) {
    case 2:
    case 7:
    case 8:
    case 12:
    case 14:
    case 15: return true;
    default: return false;
    }
}

// A generic place word. feminino picks the adjective form, and tipo is the kind written with the
// toponym.
struct Generico {
    const char* nome;
    bool feminino;
    const char* tipo; // nullptr: no kind
};

const Generico kNorte[] = {
    {"Lugar", false, "Lugar"},
    {"Casal", false, "Lugar"},
    {"Quinta", true, "Quinta"},
    {"Aldeia", true, "Lugar"},
    {"Moinho", false, "Moinho"},
    {"Fonte", true, "Fonte"},
    {"Ribeiro", false, "Curso de água"},
    {"Cabeço", false, "Elevação"},
    {"Outeiro", false, "Elevação"},
    {"Portela", true, "Lugar"},
    {"Souto", false, nullptr},
    {"Bouça", true, nullptr},
    {"Eira", true, "Lugar"},
    {"Chão", false, nullptr},
    {"Ponte", true, "Ponte"},
    {"Capela", true, "Capela"},
};

const Generico kSul[] = {
    {"Monte", false, "Monte"},      {"Herdade", true, "Herdade"},       {"Courela", true, "Courela"},
    {"Tapada", true, "Tapada"},     {"Moinho", false, "Moinho"},        {"Fonte", true, "Fonte"},
    {"Horta", true, "Horta"},       {"Vale", false, "Lugar"},           {"Cerro", false, "Elevação"},
    {"Barragem", true, "Barragem"}, {"Ribeira", true, "Curso de água"}, {"Sítio", false, "Lugar"},
    {"Malhada", true, nullptr},     {"Quinta", true, "Quinta"},         {"Poço", false, "Poço"},
};

const char* const kComplementos[] = {
    "do Freixo",           "da Cortiça",        "de Baixo",         "de Cima",          "das Oliveiras",
    "do Ribeiro",          "dos Moinhos",       "do Carvalhal",     "da Azinheira",     "do Sobreiro",
    "das Pedras",          "da Serra",          "do Vale Fundo",    "de São Pedro",     "de Santo António",
    "da Senhora da Saúde", "do Pinheiro Manso", "da Ribeira",       "dos Castanheiros", "do Barreiro",
    "da Lameira",          "da Várzea",         "das Lajes",        "do Pereiro",       "da Cruz",
    "do Outeiro",          "da Amendoeira",     "do Zambujeiro",    "da Figueira",      "do Medronhal",
    "das Eiras",           "do Poço Novo",      "da Estrada",       "dos Currais",      "do João Gomes",
    "da Maria Rosa",       "do Meio",           "de Além",          "da Igreja",        "do Forno",
    "das Covas",           "da Boavista",       "do Corgo",         "de Vale de Lobos", "da Carrasqueira",
    "do Azinhal",          "dos Mouros",        "de Santa Bárbara", "das Fontainhas",   "do Álamo",
    "da Água Santa",       "do Tojal",
};

// Masculine and feminine forms, indexed by Generico::feminino.
const char* const kAdjectivos[][2] = {
    {"Novo", "Nova"},     {"Velho", "Velha"}, {"Grande", "Grande"},   {"Pequeno", "Pequena"}, {"Alto", "Alta"},
    {"Branco", "Branca"}, {"Seco", "Seca"},   {"Redondo", "Redonda"}, {"Fundo", "Funda"},
};

// tipo holds a string or a null string; ine is the parish code written with the row.
struct Toponimo {
    QString nome;
    QVariant tipo;
    Ponto p;
    std::int32_t ine = 0;
};

Toponimo generico(Aleatorio& rnd, const Freguesia& f)
{
    const Generico& g = doSul(f.ine) ? rnd.um(kSul) : rnd.um(kNorte);
    QString nome = QString::fromUtf8(g.nome);
    // A forma below 7 adds a complement; any other value adds a gendered adjective, and 9 adds a
    // complement after the adjective as well.
    const int forma = rnd.inteiro(0, 10);
    if (forma < 7) {
        nome += QLatin1Char(' ') + QString::fromUtf8(rnd.um(kComplementos));
    } else {
        nome += QLatin1Char(' ') + QString::fromUtf8(rnd.um(kAdjectivos)[g.feminino ? 1 : 0]);
        if (forma == 9) nome += QLatin1Char(' ') + QString::fromUtf8(rnd.um(kComplementos));
    }
    // The kind is dropped for words without one, and also when this draw gives 0. It is then
    // written as a null QString variant.
    const bool semTipo = !g.tipo || rnd.inteiro(0, 11) == 0;
    // The point is left empty here and filled in by the caller.
    return {nome, semTipo ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QString::fromUtf8(g.tipo)), {}, f.ine};
}

// A point of the parish on whole metres, north of y = 0 (where the QO squares
// are) and a few metres from its edges, so that the program's own lookup,
// which floors the vertices, places it in the parish too.
bool serve(const Freguesia& f, Ponto p)
{
    return p.y >= 1 && f.contem(p.x, p.y) && f.distanciaAoContorno(p.x, p.y) >= 5;
}

Ponto pontoNaFreguesia(Aleatorio& rnd, const Freguesia& f)
{
    // Up to 200 random rounded points are tried. The interior point is the fallback and is
    // returned without the serve check.
    for (int tentativa = 0; tentativa < 200; ++tentativa) {
        const Ponto p = metros(f.pontoAleatorio(rnd));
        if (serve(f, p)) return p;
    }
    return metros(f.pontoInterior());
}

// The seat of a council: the middle of its parish where that will do.
Ponto pontoDaSede(Aleatorio& rnd, const Freguesia& f)
{
    const Ponto p = metros(f.pontoInterior());
    return serve(f, p) ? p : pontoNaFreguesia(rnd, f);
}

// ---- Councils

struct Concelho {
    QString nome, distrito;
    // Pointers into the Mapa's parishes, so the Mapa must outlive the map built from it.
    std::vector<const Freguesia*> freguesias;
    const Freguesia* sede = nullptr;
    // Sum of the parish areas in square metres; it is compared with 50e6 below for 50 km².
    double area = 0;
};

std::map<int, Concelho> concelhos(const Mapa& m)
{
    std::map<int, Concelho> c;
    for (const Freguesia& f : m.freguesias) {
        // ine / 100 is the council key, so 70101 goes to 701. Name and district are copied from
        // each parish in turn, and the last one stays.
        Concelho& k = c[f.ine / 100];
        k.nome = f.concelho;
        k.distrito = f.distrito;
        k.freguesias.push_back(&f);
        k.area += f.area();
    }
    // The seat: the first parish (by code) named after the council.
    for (auto& [ddcc, k] : c) {
        // Sorting by code makes the seat choice and the parish order independent of the map's
        // order.
        std::sort(k.freguesias.begin(), k.freguesias.end(),
                  [](const Freguesia* a, const Freguesia* b) { return a->ine < b->ine; });
        for (const Freguesia* f : k.freguesias)
            if (!k.sede && lugaresDaFreguesia(f->nome).contains(k.nome, Qt::CaseInsensitive)) k.sede = f;
        // With no such parish, the one with the lowest code is the seat.
        if (!k.sede) k.sede = k.freguesias.front();
    }
    return c;
}

// The parish of largest area. The list is never empty, since each council is created by adding a
// parish.
const Freguesia* maior(const Concelho& k)
{
    return *std::max_element(k.freguesias.begin(), k.freguesias.end(),
                             [](const Freguesia* a, const Freguesia* b) { return a->area() < b->area(); });
}

// ---- Areas

struct AreaProtegida {
    const char* nome;
    const char* classe; // nullptr: Null
    // Centre in WGS84 degrees; raioKm is scaled to metres for escrita::mancha.
    double lat, lon, raioKm;
};

const AreaProtegida kAreasProtegidas[] = {
    {"Peneda-Gerês", "Parque Nacional", 41.77, -8.15, 14},
    {"Montesinho", "Parque Natural", 41.90, -6.85, 13},
    {"Douro Internacional", "Parque Natural", 41.15, -6.75, 11},
    {"Alvão", "Parque Natural", 41.38, -7.80, 5},
    {"Serra da Estrela", "Parque Natural", 40.35, -7.60, 14},
    {"Serras de Aire e Candeeiros", "Parque Natural", 39.50, -8.80, 10},
    {"Sintra-Cascais", "Parque Natural", 38.77, -9.42, 6},
    {"Arrábida", "Parque Natural", 38.49, -8.98, 5},
    {"Serra de São Mamede", "Parque Natural", 39.33, -7.35, 9},
    {"Tejo Internacional", "Parque Natural", 39.70, -7.30, 10},
    {"Vale do Guadiana", "Parque Natural", 37.70, -7.65, 12},
    {"Ria Formosa", "Parque Natural", 37.03, -7.85, 7},
    {"Sudoeste Alentejano e Costa Vicentina", "Parque Natural", 37.55, -8.78, 10},
    {"Estuário do Tejo", "Reserva Natural", 38.83, -8.98, 7},
    {"Paul de Arzila", "Reserva Natural", 40.17, -8.55, 2},
    {"Serra do Açor", "Paisagem Protegida", 40.22, -7.90, 3},
    {"Monfurado", "Sítio de Importância Comunitária", 38.60, -8.27, 8},
    {"Cabeção", nullptr, 38.95, -8.07, 6},
};

} // namespace

void latLon(double x, double y, double& lat, double& lon)
{
    double lonW = 0;
    lat = 0;
    // The longitude from the conversion is negated, so 8.5 becomes -8.5. Both values are rounded
    // to six decimals, so 38.7312344 gives 38.731234.
    Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat);
    lat = std::round(lat * 1e6) / 1e6;
    lon = -std::round(lonW * 1e6) / 1e6;
}

QStringList lugaresDaFreguesia(const QString& nome)
{
    // The union prefix and parenthesised notes are stripped, then the rest is split at ", ", " e "
    // and " - ". So "União das freguesias de A, B e C (X)" gives A, B and C.
    static const QRegularExpression uniao(QStringLiteral("^União d(as|e) freguesias (de|da|do|das|dos) "));
    static const QRegularExpression parenteses(QStringLiteral("\\s*\\([^)]*\\)"));
    static const QRegularExpression separadores(QStringLiteral(", | e | - "));
    QString t = nome;
    t.remove(uniao);
    t.remove(parenteses);
    QStringList l;
    for (const QString& p : t.split(separadores, Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty()) l << p.trimmed();
    // A name that leaves no parts is returned whole, so the list is never empty and callers can
    // take front().
    if (l.isEmpty()) l << nome;
    return l;
}

void escreveCamadasSinteticas(const QSqlDatabase& db, const Mapa& m, Resumo& r)
{
    // Every layer draws from this one generator, so adding or reordering a draw changes everything
    // written after it.
    Aleatorio rnd(20021);
    Grelha grelha(m);
    marcaTerra(m, grelha);
    const std::map<int, Concelho> cs = concelhos(m);

    // Toponyms: the parishes' places and seats, then generic places.
    std::vector<Toponimo> toponimos;
    for (const auto& [ddcc, k] : cs) {
        // A council named like its district gets Cidade and the others get Vila, placed in the
        // seat parish.
        const bool capital = k.nome.compare(k.distrito, Qt::CaseInsensitive) == 0;
        toponimos.push_back(
            {k.nome, QString::fromLatin1(capital ? "Cidade" : "Vila"), pontoDaSede(rnd, *k.sede), k.sede->ine});
        for (const Freguesia* f : k.freguesias) {
            // Places named like the council are skipped, because the seat toponym already stands
            // for them.
            for (const QString& lugar : lugaresDaFreguesia(f->nome))
                if (lugar.compare(k.nome, Qt::CaseInsensitive) != 0)
                    toponimos.push_back({lugar, QStringLiteral("Lugar"), pontoNaFreguesia(rnd, *f), f->ine});
            // At least two generic places a parish, otherwise one per km² rounded: 3.4 km² gives
            // 3, and 0.8 km² gives 2.
            const int n = std::max(2, int(std::lround(f->area() / 1e6 * TOPONIMOS_POR_KM2)));
            for (int i = 0; i < n; ++i) {
                Toponimo t = generico(rnd, *f);
                t.p = pontoNaFreguesia(rnd, *f);
                toponimos.push_back(std::move(t));
            }
        }
    }
    // Toponym squares are marked too, so a toponym's square counts as land for the sheets and QO
    // squares below.
    for (const Toponimo& t : toponimos) grelha.marca(t.p.x, t.p.y);

    // 1:25000 sheets from the north-west, numbered row by row where they hold land.
    const int cx0 = grelha.x0() * 1000;
    // Sheets hang from a north edge rounded up to a whole sheet height, so a grid top at 283000
    // gives cy1 290000.
    const int cy1 = int(std::ceil((grelha.y0() + grelha.ny()) * 1000.0 / CARTA_ALTURA)) * CARTA_ALTURA;
    // Ceiling divisions: 200 km of columns give 13 sheets across, and the rows run from cy1 down
    // past the grid's south edge.
    const int cartasX = (grelha.nx() * 1000 + CARTA_LARGURA - 1) / CARTA_LARGURA;
    const int cartasY = (cy1 - grelha.y0() * 1000 + CARTA_ALTURA - 1) / CARTA_ALTURA;
    // Looks for any land square in the half-open box [x0, x1) by [y0, y1). The corners are whole
    // kilometres, and squares outside the grid read as no land.
    const auto temTerra = [&](int x0, int y0, int x1, int y1) {
        for (int l = y0 / 1000 - grelha.y0(); l < y1 / 1000 - grelha.y0(); ++l)
            for (int c = x0 / 1000 - grelha.x0(); c < x1 / 1000 - grelha.x0(); ++c)
                if (grelha.terra(c, l)) return true;
        return false;
    };
    // Sheet numbers by row from the north and column from the west; 0 marks a sheet without land.
    std::vector<int> numeroCarta(std::size_t(cartasX) * std::size_t(cartasY), 0);
    {
        Insercao ins(db, QStringLiteral("INSERT INTO Cartas25 (Carta, Xmin, Xmax, Ymin, Ymax) VALUES (?, ?, ?, ?, ?)"));
        for (int fila = 0; fila < cartasY; ++fila)
            for (int col = 0; col < cartasX; ++col) {
                const int x0 = cx0 + col * CARTA_LARGURA, y1 = cy1 - fila * CARTA_ALTURA;
                if (!temTerra(x0, y1 - CARTA_ALTURA, x0 + CARTA_LARGURA, y1)) continue;
                // Numbers continue from r.cartas, which also serves as the count.
                numeroCarta[std::size_t(fila) * std::size_t(cartasX) + std::size_t(col)] = ++r.cartas;
                ins({r.cartas, x0, x0 + CARTA_LARGURA, y1 - CARTA_ALTURA, y1});
            }
    }
    // Finds the sheet of a point: x = cx0 + 20000 gives column 1, and y = cy1 - 5000 gives row 0.
    // A point in a sheet without land reads 0.
    const auto cartaDoPonto = [&](Ponto p) {
        const int col = int(std::floor((p.x - cx0) / CARTA_LARGURA));
        const int fila = int(std::floor((cy1 - p.y) / CARTA_ALTURA));
        return numeroCarta[std::size_t(fila) * std::size_t(cartasX) + std::size_t(col)];
    };
    {
        Insercao ins(db, QStringLiteral("INSERT INTO continente (id, nome, xx, yy, Ine, \"descrição\", folha) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        // Ids continue from r.toponimos, in the order the toponyms were built.
        for (const Toponimo& t : toponimos) {
            ++r.toponimos;
            ins({r.toponimos, t.nome, t.p.x, t.p.y, t.ine, t.tipo, cartaDoPonto(t.p)});
        }
    }

    // QO squares of 1 km over the land.
    {
        Insercao ins(
            db, QStringLiteral("INSERT INTO QO (qo, XMIN, XMAX, YMIN, YMAX, X_c, Y_c) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (int l = 0; l < grelha.ny(); ++l)
            for (int c = 0; c < grelha.nx(); ++c) {
                if (!grelha.terra(c, l)) continue;
                const int x = (grelha.x0() + c) * 1000, y = (grelha.y0() + l) * 1000;
                // Named from the south-west corner in kilometres, three digits each, so x 245000
                // and y 12000 give E245N012.
                ins({QStringLiteral("E%1N%2")
                         .arg(x / 1000, 3, 10, QLatin1Char('0'))
                         .arg(y / 1000, 3, 10, QLatin1Char('0')),
                     x, x + 1000, y, y + 1000, x + 500, y + 500});
                ++r.quadriculasQO;
            }
    }

    // Afocelca squares of 20 km over the land, a column letter and a row number from the south.
    {
        Insercao ins(db, QStringLiteral("INSERT INTO geodataafocelpa05 (id, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy, "
                                        "Nome) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        int id = 0;
        const int ax0 = grelha.x0() * 1000, ay0 = grelha.y0() * 1000;
        // Squares start at the grid's south-west corner. Rows count from 1 northwards and columns
        // are letters from A, so the third column of the second row is C2.
        for (int y = ay0, fila = 1; y < (grelha.y0() + grelha.ny()) * 1000; y += AFOCELCA, ++fila)
            for (int x = ax0, col = 0; x < (grelha.x0() + grelha.nx()) * 1000; x += AFOCELCA, ++col) {
                if (!temTerra(x, y, x + AFOCELCA, y + AFOCELCA)) continue;
                const double x1 = x + AFOCELCA, y1 = y + AFOCELCA;
                // The ring repeats its first corner to close.
                escrita::insereAnel(
                    ins, ++id,
                    {{double(x), double(y)}, {x1, double(y)}, {x1, y1}, {double(x), y1}, {double(x), double(y)}},
                    {QStringLiteral("%1%2").arg(QChar(u'A' + col)).arg(fila)});
            }
    }

    // Protected areas near their real places, with synthetic outlines.
    {
        Insercao ins(db,
                     QStringLiteral("INSERT INTO geodataaps02 (id, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy, Nome, "
                                    "Classificacao) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        int id = 0;
        for (const AreaProtegida& a : kAreasProtegidas) {
            // Only the centre comes from the table; the outline is a random patch around it, and a
            // missing class is written as a null string.
            const Ponto c = gaussMilitar(a.lat, a.lon);
            escrita::insereAnel(ins, ++id, escrita::mancha(rnd, c.x, c.y, a.raioKm * 1000, 480),
                                {QString::fromUtf8(a.nome), a.classe ? QVariant(QString::fromUtf8(a.classe))
                                                                     : QVariant(QMetaType(QMetaType::QString))});
        }
    }

    // Forest perimeters around places of the inland parishes, one of them without a name.
    {
        Insercao ins(db,
                     QStringLiteral("INSERT INTO geodataperimetros02 (id, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy, "
                                    "Nome) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // The first perimeter has id 1 and a fixed centre; ids 2 to 60 follow.
        const Ponto ossa = gaussMilitar(38.73, -7.55);
        escrita::insereAnel(ins, 1, escrita::mancha(rnd, ossa.x, ossa.y, 7000, 600),
                            {QStringLiteral("Perímetro Florestal da Serra d'Ossa")});
        for (int id = 2; id <= 60; ++id) {
            // The parish is drawn from the whole list. The perimeter centre is a random point of
            // it, neither rounded nor checked with serve.
            const Freguesia& f = m.freguesias[std::size_t(rnd.inteiro(0, int(m.freguesias.size())))];
            const Ponto c = f.pontoAleatorio(rnd);
            const QStringList lugares = lugaresDaFreguesia(f.nome);
            // Id 2 gets a null name; the rest are named after the parish's first place.
            escrita::insereAnel(ins, id, escrita::mancha(rnd, c.x, c.y, rnd.entre(1500, 5000), rnd.inteiro(200, 900)),
                                {id == 2 ? QVariant(QMetaType(QMetaType::QString))
                                         : QVariant(QStringLiteral("Perímetro Florestal de %1").arg(lugares.front()))});
        }
    }

    // Lookout posts: one in each council of at least 50 km², numbered by district.
    {
        Insercao ins(db,
                     QStringLiteral("INSERT INTO postos_vigia (indicativo, designacao, xx, yy) VALUES (?, ?, ?, ?)"));
        const char* const formas[] = {"Alto de %1", "Serra de %1", "Cabeço de %1", "Monte de %1", "%1"};
        std::map<int, int> porDistrito;
        for (const auto& [ddcc, k] : cs) {
            // 50e6 m² is 50 km².
            if (k.area < 50e6) continue;
            const Freguesia& f = *maior(k);
            const Ponto p = pontoNaFreguesia(rnd, f);
            // ddcc / 100 is the district, so 701 gives 7.
            const int dd = ddcc / 100;
            const QString lugar = lugaresDaFreguesia(f.nome).front();
            // The indicativo is the two-digit district plus a per-district counter, so the third
            // post of district 8 is PV08-03. Councils come in code order, so the counters follow
            // the codes.
            ins({QStringLiteral("PV%1-%2")
                     .arg(dd, 2, 10, QLatin1Char('0'))
                     .arg(++porDistrito[dd], 2, 10, QLatin1Char('0')),
                 QString::fromUtf8(formas[rnd.inteiro(0, 5)]).arg(lugar), p.x, p.y});
            ++r.postosVigia;
        }
    }

    // Aerial-means centres: the district's capital and its largest other council.
    {
        Insercao ins(db,
                     QStringLiteral("INSERT INTO pistas_geral (\"codigo pista\", nome, \"tipo de pista\", cma, x, y, "
                                    "lat, lon) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        std::map<int, std::vector<const Concelho*>> porDistrito;
        for (const auto& [ddcc, k] : cs) porDistrito[ddcc / 100].push_back(&k);
        for (auto& [dd, lista] : porDistrito) {
            // District 7 gets no centres.
            if (dd == 7) continue;
            // The council named like its district comes first, then larger areas. The stable sort
            // keeps code order on equal areas.
            std::stable_sort(lista.begin(), lista.end(), [](const Concelho* a, const Concelho* b) {
                const bool ca = a->nome.compare(a->distrito, Qt::CaseInsensitive) == 0;
                const bool cb = b->nome.compare(b->distrito, Qt::CaseInsensitive) == 0;
                return ca != cb ? ca : a->area > b->area;
            });
            // At most two per district: the first is a helipista with code suffix 1 and the second
            // a pista with suffix 2, as in CM081 and CM082.
            for (int i = 0; i < 2 && i < int(lista.size()); ++i) {
                const Concelho& k = *lista[std::size_t(i)];
                const Ponto p = pontoNaFreguesia(rnd, *k.sede);
                double lat, lon;
                // The stored lat and lon come from the same whole-metre point, through latLon.
                latLon(p.x, p.y, lat, lon);
                ins({QStringLiteral("CM%1%2").arg(dd, 2, 10, QLatin1Char('0')).arg(i + 1),
                     QStringLiteral("Centro de Meios Aéreos de %1").arg(k.nome),
                     QString::fromLatin1(i == 0 ? "helipista" : "pista"), 1, p.x, p.y, lat, lon});
                ++r.pistas;
            }
        }
    }
}

} // namespace vorn::demo

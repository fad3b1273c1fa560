/*
 * Builds a synthetic database for the lookup benchmarks, starting from an empty file at the given
 * path. The real parish layer is read and written first. Then come random protected areas and
 * forest perimeters, a regular grid of Afocelca squares, 1:25000 sheets, 1 km QO squares that lie
 * between a wavy coast and a wavy border, toponyms spread by parish, and aerial-means centres. All
 * of this is inserted inside one transaction, and ANALYZE runs after the commit. Every random
 * source is seeded with a fixed constant.
 */
#include "GeraBase.h"

#include "Escrita.h"
#include "MapaFreguesias.h"
#include "platform/Database.h"
#include "platform/NumText.h"
#include "platform/Schema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vorn::bench {

namespace {

// Counts of generated features; the grid sizes give 30 × 40 = 1 200 Afocelca squares and 20 × 32 =
// 640 sheets.
constexpr int APS = 80, PERIMETROS = 300;
constexpr int AF_NX = 30, AF_NY = 40; // 1 200
constexpr int CT_NX = 20, CT_NY = 32; // 640
// Side of a QO square, in the same metre units as the GERA box.
constexpr int QO_LADO = 1000;         // QO squares of 1 km over the land: about 90 000
// Base number of toponyms; geraBaseSintetica multiplies it by its factor, which is raised to at
// least 1.
constexpr int TOPONIMOS = 150000;
constexpr int CMAS = 40;

using escrita::Insercao;
using escrita::insereAnel;

// A place name of the kinds the mainland's map is full of: "Casal do
// Pinheiro", "Monte da Azinheira de Baixo", "São Brás", "Vale de Éguas".
QString nomeDeLugar(escrita::Aleatorio& rnd)
{
    static const char* const tipos[] = {
        "Casal", "Monte",   "Quinta",  "Vale",  "Herdade", "Moinho", "Cabeço", "Fonte",  "Outeiro", "Alto",
        "Cerro", "Courela", "Portela", "Covão", "Chão",    "Tapada", "Eira",   "Azenha", "Lameira", "Barroca",
        "Póvoa", "Sítio",   "Cruz",    "Ponte", "Poço",    "Corga",  "Cimo",   "Fundo",  "Lomba",   "Rechã"};
    static const char* const complementos[] = {
        "do Pinheiro",      "da Azinheira", "dos Carvalhos",  "das Eiras",      "de São João",    "de Santo António",
        "do Sobreiro",      "da Oliveira",  "do Castanheiro", "da Nogueira",    "da Figueira",    "do Freixo",
        "da Amendoeira",    "do Barreiro",  "da Pedreira",    "do Ferreiro",    "do Moleiro",     "do Mouro",
        "do Conde",         "do Bispo",     "do Padre",       "da Ribeira",     "do Açude",       "da Lagoa",
        "da Cruz",          "da Serra",     "do Meão",        "da Calçada",     "do Gavião",      "do Falcão",
        "do Lobo",          "da Raposa",    "de João Gordo",  "de Pêro Viegas", "de Álvaro",      "da Inês",
        "da Luzia",         "do Estêvão",   "de Brás",        "do Gonçalo",     "das Éguas",      "dos Açores",
        "do Tojal",         "das Estevas",  "do Mato",        "do Poço Novo",   "da Fonte Santa", "de Vale Grande",
        "do Carriço",       "da Boiça",     "do Fojo",        "da Chã",         "do Castelo",     "da Atalaia",
        "de Nossa Senhora", "dos Mártires", "do Sapateiro",   "da Várzea",      "do Rossio",      "da Malhada"};
    static const char* const simples[] = {
        "Carvalhal", "Azinhal",  "Souto",       "Sobral",     "Pinhal",   "Freixial",    "Olival",     "Vinhais",
        "Granja",    "Boavista", "Aldeia Nova", "Vila Verde", "São Brás", "Santa Luzia", "São Miguel", "Santo Amaro",
        "Pereiro",   "Amieira",  "Cortiçada",   "Fundão",     "Gândara",  "Várzea",      "Lousã",      "Lagoaça",
        "Alcaria",   "Açoteias", "Barrocal",    "Corval",     "Mértola",  "Tojeira"};
    static const char* const apostos[] = {"de Cima", "de Baixo", "do Meio", "Grande"};
    // Picks one entry of a list through rnd, used as an index into that list.
    const auto um = [&](const auto& lista) { return QString::fromUtf8(lista[rnd.inteiro(0, int(std::size(lista)))]); };
    QString nome;
    // One draw of forma chooses the shape: below 6 a type and a complement, 6 or 7 a plain name,
    // otherwise a type and a plain name.
    const int forma = rnd.inteiro(0, 10);
    if (forma < 6)
        nome = um(tipos) + u' ' + um(complementos);
    else if (forma < 8)
        nome = um(simples);
    else
        nome = um(tipos) + u' ' + um(simples);
    // A further draw adds a suffix such as "de Cima" only when it comes out 0.
    if (rnd.inteiro(0, 5) == 0) nome += u' ' + um(apostos);
    return nome;
}

} // namespace

void geraBaseSintetica(const QString& path, int fatorToponimos)
{
    // The database is closed through the platform layer before its file is removed, so that
    // creation starts from nothing.
    platform::closeDatabase(path);
    QFile::remove(path);
    QSqlDatabase bd = platform::createDatabase(path);
    // Without a journal or synchronous writes, an interrupted build leaves a broken file; a new
    // call removes it and starts over.
    platform::exec(bd, QStringLiteral("PRAGMA journal_mode=OFF"));
    platform::exec(bd, QStringLiteral("PRAGMA synchronous=OFF"));
    platform::criaTabelasToponimia(bd);
    platform::Transaction tx(bd);
    // Shared by the area centres, their sizes and the CMA positions in the order drawn, so moving
    // a block changes every later position.
    std::mt19937 g(20261214);

    // The real parish layer and the administrative tables.
    const mapa::Mapa mapa = mapa::leMapa();
    // The parish map must fit inside the GERA box that the grids and random points use; otherwise
    // this throws before anything is committed.
    if (mapa.xmin < GERA_X0 || mapa.xmax > GERA_X1 || mapa.ymin < GERA_Y0 || mapa.ymax > GERA_Y1)
        throw platform::DbError(platform::dberro::ErroGeral,
                                QStringLiteral("O mapa das freguesias sai da caixa dos testes de desempenho."));
    mapa::escreveFreguesias(bd, mapa);
    // Protected areas and forest perimeters.
    {
        std::uniform_real_distribution<double> cx(GERA_X0, GERA_X1), cy(GERA_Y0, GERA_Y1);
        escrita::Aleatorio forma(20261214);
        Insercao ap(bd, QStringLiteral("INSERT INTO geodataaps02 (id, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy, "
                                       "Nome, Classificacao) VALUES (?,?,?,?,?,?,?,?,?,?)"));
        const QStringList classes{"Parque Natural", "Reserva Natural", "Paisagem Protegida", "Monumento Natural"};
        std::uniform_real_distribution<double> raioAp(3000, 15000);
        std::uniform_int_distribution<int> nAp(2000, 4000);
        for (int i = 0; i < APS; ++i) {
            // Each protected area is a blob of 3 to 15 km radius with 2 000 to 4 000 vertices; its
            // outline comes from forma and its centre and size from g.
            const auto anel = escrita::mancha(forma, cx(g), cy(g), raioAp(g), nAp(g));
            insereAnel(ap, i + 1, anel,
                       {QStringLiteral("Área Protegida %1").arg(i + 1),
                        i % 10 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(classes[i % classes.size()])});
        }
        Insercao pf(bd,
                    QStringLiteral("INSERT INTO geodataperimetros02 (id, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy, "
                                   "Nome) VALUES (?,?,?,?,?,?,?,?,?)"));
        std::uniform_real_distribution<double> raioPf(1500, 6000);
        std::uniform_int_distribution<int> nPf(1000, 3000);
        for (int i = 0; i < PERIMETROS; ++i) {
            const auto anel = escrita::mancha(forma, cx(g), cy(g), raioPf(g), nPf(g));
            insereAnel(pf, i + 1, anel, {QStringLiteral("Perímetro Florestal %1").arg(i + 1)});
        }
    }
    // Afocelca squares.
    {
        Insercao af(bd, QStringLiteral("INSERT INTO geodataafocelpa05 (id, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy, "
                                       "Nome) VALUES (?,?,?,?,?,?,?,?,?)"));
        // Cell width and height: the box divided into 30 columns and 40 rows.
        const double w = (GERA_X1 - GERA_X0) / AF_NX, h = (GERA_Y1 - GERA_Y0) / AF_NY;
        for (int j = 0; j < AF_NY; ++j)
            for (int i = 0; i < AF_NX; ++i) {
                const double x0 = GERA_X0 + i * w, y0 = GERA_Y0 + j * h;
                // A closed ring repeats its first corner as a fifth point. Ids are row-major, so i
                // = 2, j = 1 gives 1·30 + 2 + 1 = 33, named "AF3-2".
                insereAnel(af, j * AF_NX + i + 1, {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}},
                           {QStringLiteral("AF%1-%2").arg(i + 1).arg(j + 1)});
            }
    }
    // 1:25000 sheets and QO squares.
    const double fw = (GERA_X1 - GERA_X0) / CT_NX, fh = (GERA_Y1 - GERA_Y0) / CT_NY;
    {
        Insercao ct(bd, QStringLiteral("INSERT INTO Cartas25 (Carta, Xmin, Xmax, Ymin, Ymax) VALUES (?,?,?,?,?)"));
        // Sheet numbers are row-major from 1 to 640; the toponyms' folha below uses the same fw,
        // fh and numbering.
        for (int j = 0; j < CT_NY; ++j)
            for (int i = 0; i < CT_NX; ++i)
                ct({j * CT_NX + i + 1, GERA_X0 + i * fw, GERA_X0 + (i + 1) * fw, GERA_Y0 + j * fh,
                    GERA_Y0 + (j + 1) * fh});
        // The land of each 1 km row: from a wiggly coast in the west to a
        // wiggly border in the east, about 160 km wide as on the mainland.
        Insercao qo(bd, QStringLiteral("INSERT INTO QO (qo, XMIN, XMAX, YMIN, YMAX, X_c, Y_c) VALUES (?,?,?,?,?,?,?)"));
        // North of y = 0 only: the QO lookup answers nothing south of it.
        for (double y0 = std::max(GERA_Y0, 0.0); y0 < GERA_Y1; y0 += QO_LADO) {
            // t runs from 0 at the box's southern edge towards 1 at its northern edge, so both
            // edges wiggle along the height.
            const double t = (y0 - GERA_Y0) / (GERA_Y1 - GERA_Y0);
            // The coast lies 60 km east of the western edge, give or take up to 33 km; the border
            // lies 70 km west of the eastern edge, give or take up to 26 km.
            const double costa = GERA_X0 + 60000 + 25000 * std::sin(5 * PI * t) + 8000 * std::sin(23 * PI * t + 1);
            const double fronteira = GERA_X1 - 70000 + 20000 * std::sin(3 * PI * t + 2) + 6000 * std::sin(17 * PI * t);
            for (double x0 = GERA_X0; x0 < GERA_X1; x0 += QO_LADO) {
                // A square is kept when it overlaps the land: it is skipped only if it lies wholly
                // west of the coast or starts at or past the border.
                if (x0 + QO_LADO <= costa || x0 >= fronteira) continue;
                // The code comes from the corner in whole km: x0 = 253000, y0 = 117000 gives
                // "E253N117".
                qo({QString::asprintf("E%03dN%03d", int(x0 / 1000), int(y0 / 1000)), x0, x0 + QO_LADO, y0, y0 + QO_LADO,
                    x0 + QO_LADO / 2, y0 + QO_LADO / 2});
            }
        }
    }
    // Toponyms, unevenly spread: each parish holds about as many places
    // whatever its size, so the small parishes of the north are dense and the
    // large ones of the south sparse (the largest district, Braga, about
    // 17 000). Names as the map has them: accents, spaces, repeats.
    {
        Insercao ct(bd, QStringLiteral("INSERT INTO continente (id, nome, xx, yy, Ine, \"descrição\", folha) "
                                       "VALUES (?,?,?,?,?,?,?)"));
        const QStringList tipos{"Lugar", "Casal", "Monte", "Quinta", "Serra", "Ribeira", "Aldeia"};
        escrita::Aleatorio rnd(20261215);
        std::vector<double> acumulado;
        double total = 0;
        for (const mapa::Freguesia& f : mapa.freguesias) {
            // The weight grows only as area to the 0.05 power, so a parish 100 times larger weighs
            // about 1.26 times as much before the 0.5 to 1.5 random factor. Areas below 1 count as
            // 1.
            total += std::pow(std::max(f.area(), 1.0), 0.05) * rnd.entre(0.5, 1.5);
            acumulado.push_back(total);
        }
        for (int i = 0; i < TOPONIMOS * std::max(fatorToponimos, 1); ++i) {
            const double u = rnd.entre(0, total);
            // upper_bound finds the first parish whose running total exceeds u; the min keeps a
            // draw equal to total on the last parish.
            const std::size_t f = std::min<std::size_t>(
                std::size_t(std::upper_bound(acumulado.begin(), acumulado.end(), u) - acumulado.begin()),
                acumulado.size() - 1);
            const mapa::Freguesia& freguesia = mapa.freguesias[f];
            const escrita::Ponto p = freguesia.pontoAleatorio(rnd);
            // Coordinates are rounded to whole metres before the sheet is found; the clamps put
            // points on or beyond the box edge into the outermost sheet.
            const double px = std::round(p.x), py = std::round(p.y);
            const int fi = std::clamp(int((px - GERA_X0) / fw), 0, CT_NX - 1);
            const int fj = std::clamp(int((py - GERA_Y0) / fh), 0, CT_NY - 1);
            // Every eleventh toponym (i % 11 == 0) gets a null description; folha is the row-major
            // sheet number, as in Cartas25.
            ct({i + 1, nomeDeLugar(rnd), px, py, freguesia.ine,
                i % 11 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(tipos[i % tipos.size()]),
                fj * CT_NX + fi + 1});
        }
    }
    // Aerial-means centres.
    {
        Insercao pg(bd,
                    QStringLiteral("INSERT INTO pistas_geral (\"codigo pista\", nome, \"tipo de pista\", cma, x, y) "
                                   "VALUES (?,?,?,?,?,?)"));
        std::uniform_real_distribution<double> x(GERA_X0, GERA_X1), y(GERA_Y0, GERA_Y1);
        // Codes are zero-padded to two digits, CMA01 to CMA40; every third centre, starting with
        // the first, is a heliport.
        for (int i = 0; i < CMAS; ++i)
            pg({QStringLiteral("CMA%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                QStringLiteral("Centro de Meios Aéreos %1").arg(i + 1),
                i % 3 == 0 ? QStringLiteral("Heliporto") : QStringLiteral("Pista"), 1, std::round(x(g)),
                std::round(y(g))});
    }
    tx.commit();
    // Run after the commit so the query planner has statistics on the filled tables before the
    // benchmarks query them.
    platform::exec(bd, QStringLiteral("ANALYZE"));
}

} // namespace vorn::bench

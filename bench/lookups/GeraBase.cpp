#include "GeraBase.h"

#include "platform/Database.h"
#include "platform/NumText.h"
#include "platform/Schema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace vorn::bench {

namespace {

constexpr int NX = 56, NY = 72;   // parish cells: 4 032
constexpr int LADO = 100;         // segments per cell side: 401 vertices a ring
constexpr int PARTIDAS = 5;       // cells stored as two rings: 4 037 rings
constexpr int FREGUESIAS = 4037;  // FregCart rows
constexpr int APS = 80, PERIMETROS = 300;
constexpr int AF_NX = 30, AF_NY = 40;     // 1 200
constexpr int CT_NX = 20, CT_NY = 32;     // 640
constexpr int QO_LADO = 1000;             // QO squares of 1 km over the land: about 90 000
constexpr int TOPONIMOS = 150000;
constexpr int CMAS = 40;

struct P { double x, y; };

std::uint64_t mistura(std::uint64_t a)
{
    a += 0x9E3779B97F4A7C15ull;
    a = (a ^ (a >> 30)) * 0xBF58476D1CE4E5B9ull;
    a = (a ^ (a >> 27)) * 0x94D049BB133111EBull;
    return a ^ (a >> 31);
}

double unidade(std::uint64_t chave) // [0, 1)
{
    return double(mistura(chave) >> 11) * (1.0 / 9007199254740992.0);
}

const double CW = (GERA_X1 - GERA_X0) / NX;
const double CH = (GERA_Y1 - GERA_Y0) / NY;

P canto(int i, int j)
{
    P p{GERA_X0 + i * CW, GERA_Y0 + j * CH};
    if (i > 0 && i < NX)
        p.x += (unidade(std::uint64_t(i) * 7919 + std::uint64_t(j) * 104729 + 1) - 0.5) * 0.4 * CW;
    if (j > 0 && j < NY)
        p.y += (unidade(std::uint64_t(i) * 7919 + std::uint64_t(j) * 104729 + 2) - 0.5) * 0.4 * CH;
    return p;
}

// Wiggly side from a to b (LADO + 1 points), the same for both neighbours;
// straight along the outer edge.
std::vector<P> lado(P a, P b, std::uint64_t chave, bool horizontal, bool borda)
{
    std::vector<P> v;
    const double amp = borda ? 0 : 0.07 * (horizontal ? CH : CW);
    const double f1 = unidade(chave * 3 + 1) * 2 * PI, f2 = unidade(chave * 3 + 2) * 2 * PI;
    for (int k = 0; k <= LADO; ++k) {
        const double t = double(k) / LADO;
        const double o = amp * std::sin(PI * t) * (0.6 * std::sin(3 * PI * t + f1) + 0.4 * std::sin(11 * PI * t + f2));
        P p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        if (horizontal)
            p.y += o;
        else
            p.x += o;
        v.push_back(p);
    }
    return v;
}

std::vector<P> ladoH(int i, int j) // (i,j) -> (i+1,j)
{
    return lado(canto(i, j), canto(i + 1, j), std::uint64_t(i) * 100003 + std::uint64_t(j) * 17 + 11, true,
                j == 0 || j == NY);
}

std::vector<P> ladoV(int i, int j) // (i,j) -> (i,j+1)
{
    return lado(canto(i, j), canto(i, j + 1), std::uint64_t(i) * 100019 + std::uint64_t(j) * 23 + 5, false,
                i == 0 || i == NX);
}

void junta(std::vector<P>& anel, const std::vector<P>& parte, bool inverso, int de, int ate)
{
    // Points de..ate of the side (inclusive), skipping one that repeats the last.
    const int passo = inverso ? -1 : 1;
    for (int k = de;; k += passo) {
        const P p = parte[std::size_t(k)];
        if (anel.empty() || anel.back().x != p.x || anel.back().y != p.y)
            anel.push_back(p);
        if (k == ate)
            break;
    }
}

std::vector<std::vector<P>> aneisDaCelula(int i, int j, bool partida)
{
    const auto b = ladoH(i, j), t = ladoH(i, j + 1), l = ladoV(i, j), r = ladoV(i + 1, j);
    std::vector<std::vector<P>> aneis;
    if (!partida) {
        std::vector<P> a;
        junta(a, b, false, 0, LADO);
        junta(a, r, false, 0, LADO);
        junta(a, t, true, LADO, 0);
        junta(a, l, true, LADO, 0);
        aneis.push_back(a);
        return aneis;
    }
    const int m = LADO / 2;
    std::vector<P> baixo, cima;
    junta(baixo, b, false, 0, LADO);
    junta(baixo, r, false, 0, m);
    junta(baixo, l, true, m, 0);
    junta(cima, r, false, m, LADO);
    junta(cima, t, true, LADO, 0);
    junta(cima, l, true, LADO, m);
    cima.push_back(cima.front());
    aneis.push_back(baixo);
    aneis.push_back(cima);
    return aneis;
}

// Star-shaped blob of n vertices (closed).
std::vector<P> mancha(std::mt19937& g, double cx, double cy, double raio, int n)
{
    std::uniform_real_distribution<double> fase(0, 2 * PI), ruido(-0.02, 0.02);
    const double f1 = fase(g), f2 = fase(g);
    std::vector<P> v;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * PI * k / n;
        const double r = raio * (1 + 0.3 * std::sin(3 * a + f1) + 0.15 * std::sin(7 * a + f2) + ruido(g));
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    v.push_back(v.front());
    return v;
}

QByteArray floatsLE(const std::vector<P>& v, bool y)
{
    QByteArray b(qsizetype(v.size()) * 4, '\0');
    for (std::size_t k = 0; k < v.size(); ++k) {
        const float f = float(y ? v[k].y : v[k].x);
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        qToLittleEndian(bits, b.data() + 4 * k);
    }
    return b;
}

class Insercao {
public:
    Insercao(const QSqlDatabase& bd, const QString& sql) : q(bd)
    {
        if (!q.prepare(sql))
            throw platform::errorFrom(q.lastError());
    }
    void operator()(const QVariantList& valores)
    {
        for (int i = 0; i < valores.size(); ++i)
            q.bindValue(i, valores[i]);
        if (!q.exec())
            throw platform::errorFrom(q.lastError());
    }
private:
    QSqlQuery q;
};

void insereAnel(Insercao& ins, std::int32_t id, const std::vector<P>& anel, const QVariantList& extra = {})
{
    float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const P& p : anel) {
        x0 = std::min(x0, float(p.x));
        x1 = std::max(x1, float(p.x));
        y0 = std::min(y0, float(p.y));
        y1 = std::max(y1, float(p.y));
    }
    QVariantList v{id, qint32(anel.size()), double(x0), double(x1), double(y0), double(y1),
                   floatsLE(anel, false), floatsLE(anel, true)};
    v += extra;
    ins(v);
}

std::int32_t codigoFreguesia(int i)
{
    const int c = i / 15;
    return (c / 15 + 1) * 10000 + (c % 15 + 1) * 100 + (i % 15 + 1);
}

QString dois(int v) { return QString::asprintf("%02d", v); }

} // namespace

void geraBaseSintetica(const QString& path)
{
    platform::closeDatabase(path);
    QFile::remove(path);
    QSqlDatabase bd = platform::createDatabase(path);
    platform::exec(bd, QStringLiteral("PRAGMA journal_mode=OFF"));
    platform::exec(bd, QStringLiteral("PRAGMA synchronous=OFF"));
    platform::criaTabelasToponimia(bd);
    platform::Transaction tx(bd);
    std::mt19937 g(20261214);

    // Parishes: cells in row order, a few of them in two rings.
    {
        Insercao ins(bd, QStringLiteral("INSERT INTO geodatafreg98 (INE, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy) "
                                        "VALUES (?,?,?,?,?,?,?,?)"));
        int partidas = 0;
        for (int j = 0; j < NY; ++j)
            for (int i = 0; i < NX; ++i) {
                const int c = j * NX + i;
                const bool partida = c % 800 == 400 && partidas < PARTIDAS;
                partidas += partida;
                for (const auto& anel : aneisDaCelula(i, j, partida))
                    insereAnel(ins, codigoFreguesia(c), anel);
            }
    }
    // FregCart and the administrative tables for every parish code.
    {
        Insercao fc(bd, QStringLiteral("INSERT INTO FregCart (CodINE, Distrito, Concelho, Freguesia, Nut, CodPostal, "
                                       "RegiaoAgraria, NucleoFlorestal, CBOMB) VALUES (?,?,?,?,?,?,?,?,?)"));
        Insercao fr(bd, QStringLiteral("INSERT INTO freguesias (DDCCFF, desig) VALUES (?,?)"));
        Insercao co(bd, QStringLiteral("INSERT INTO concelhos (DDCC, desig) VALUES (?,?)"));
        Insercao di(bd, QStringLiteral("INSERT INTO distritos (DD, desig) VALUES (?,?)"));
        const QVariant nulo(QMetaType(QMetaType::QString));
        int ultimoConcelho = -1, ultimoDistrito = -1;
        for (int i = 0; i < FREGUESIAS; ++i) {
            const std::int32_t ine = codigoFreguesia(i);
            const int dd = ine / 10000, ddcc = ine / 100;
            const QString distrito = QStringLiteral("Distrito %1").arg(dd);
            const QString concelho = QStringLiteral("Concelho %1").arg(ddcc);
            const QString freguesia = QStringLiteral("Freguesia %1").arg(ine);
            fc({ine, distrito, concelho, freguesia, QString::number(110 + dd), 1000 + i,
                i % 7 == 0 ? nulo : QVariant(QStringLiteral("Região %1").arg(dd % 7)),
                i % 5 == 0 ? nulo : QVariant(QStringLiteral("Núcleo %1").arg(ddcc % 40)),
                i % 9 == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(100 + ddcc % 300)});
            fr({ine, freguesia});
            if (ddcc != ultimoConcelho)
                co({QString::asprintf("%04d", ddcc), concelho});
            if (dd != ultimoDistrito)
                di({dois(dd), distrito});
            ultimoConcelho = ddcc;
            ultimoDistrito = dd;
        }
    }
    // Protected areas and forest perimeters.
    {
        std::uniform_real_distribution<double> cx(GERA_X0, GERA_X1), cy(GERA_Y0, GERA_Y1);
        Insercao ap(bd, QStringLiteral("INSERT INTO geodataaps02 (id, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy, "
                                       "Nome, Classificacao) VALUES (?,?,?,?,?,?,?,?,?,?)"));
        const QStringList classes{"Parque Natural", "Reserva Natural", "Paisagem Protegida", "Monumento Natural"};
        std::uniform_real_distribution<double> raioAp(3000, 15000);
        std::uniform_int_distribution<int> nAp(2000, 4000);
        for (int i = 0; i < APS; ++i) {
            const auto anel = mancha(g, cx(g), cy(g), raioAp(g), nAp(g));
            insereAnel(ap, i + 1, anel,
                       {QStringLiteral("Área Protegida %1").arg(i + 1),
                        i % 10 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(classes[i % classes.size()])});
        }
        Insercao pf(bd, QStringLiteral("INSERT INTO geodataperimetros02 (id, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy, "
                                       "Nome) VALUES (?,?,?,?,?,?,?,?,?)"));
        std::uniform_real_distribution<double> raioPf(1500, 6000);
        std::uniform_int_distribution<int> nPf(1000, 3000);
        for (int i = 0; i < PERIMETROS; ++i) {
            const auto anel = mancha(g, cx(g), cy(g), raioPf(g), nPf(g));
            insereAnel(pf, i + 1, anel, {QStringLiteral("Perímetro Florestal %1").arg(i + 1)});
        }
    }
    // Afocelca squares.
    {
        Insercao af(bd, QStringLiteral("INSERT INTO geodataafocelpa05 (id, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy, "
                                       "Nome) VALUES (?,?,?,?,?,?,?,?,?)"));
        const double w = (GERA_X1 - GERA_X0) / AF_NX, h = (GERA_Y1 - GERA_Y0) / AF_NY;
        for (int j = 0; j < AF_NY; ++j)
            for (int i = 0; i < AF_NX; ++i) {
                const double x0 = GERA_X0 + i * w, y0 = GERA_Y0 + j * h;
                insereAnel(af, j * AF_NX + i + 1,
                           {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}},
                           {QStringLiteral("AF%1-%2").arg(i + 1).arg(j + 1)});
            }
    }
    // 1:25000 sheets and QO squares.
    const double fw = (GERA_X1 - GERA_X0) / CT_NX, fh = (GERA_Y1 - GERA_Y0) / CT_NY;
    {
        Insercao ct(bd, QStringLiteral("INSERT INTO Cartas25 (Carta, Xmin, Xmax, Ymin, Ymax) VALUES (?,?,?,?,?)"));
        for (int j = 0; j < CT_NY; ++j)
            for (int i = 0; i < CT_NX; ++i)
                ct({j * CT_NX + i + 1, GERA_X0 + i * fw, GERA_X0 + (i + 1) * fw, GERA_Y0 + j * fh,
                    GERA_Y0 + (j + 1) * fh});
        // The land of each 1 km row: from a wiggly coast in the west to a
        // wiggly border in the east, about 160 km wide as on the mainland.
        Insercao qo(bd, QStringLiteral("INSERT INTO QO (qo, XMIN, XMAX, YMIN, YMAX, X_c, Y_c) VALUES (?,?,?,?,?,?,?)"));
        for (double y0 = GERA_Y0; y0 < GERA_Y1; y0 += QO_LADO) {
            const double t = (y0 - GERA_Y0) / (GERA_Y1 - GERA_Y0);
            const double costa = GERA_X0 + 60000 + 25000 * std::sin(5 * PI * t) + 8000 * std::sin(23 * PI * t + 1);
            const double fronteira = GERA_X1 - 70000 + 20000 * std::sin(3 * PI * t + 2) + 6000 * std::sin(17 * PI * t);
            for (double x0 = GERA_X0; x0 < GERA_X1; x0 += QO_LADO) {
                if (x0 + QO_LADO <= costa || x0 >= fronteira)
                    continue;
                qo({QString::asprintf("E%03dN%03d", int(x0 / 1000), int(y0 / 1000)), x0, x0 + QO_LADO, y0,
                    y0 + QO_LADO, x0 + QO_LADO / 2, y0 + QO_LADO / 2});
            }
        }
    }
    // Toponyms.
    {
        Insercao ct(bd, QStringLiteral("INSERT INTO continente (id, nome, xx, yy, Ine, \"descrição\", folha) "
                                       "VALUES (?,?,?,?,?,?,?)"));
        const QStringList tipos{"Lugar", "Casal", "Monte", "Quinta", "Serra", "Ribeira", "Aldeia"};
        std::uniform_real_distribution<double> x(GERA_X0, GERA_X1), y(GERA_Y0, GERA_Y1);
        for (int i = 0; i < TOPONIMOS; ++i) {
            const double px = std::round(x(g)), py = std::round(y(g));
            const int fi = std::min(CT_NX - 1, int((px - GERA_X0) / fw));
            const int fj = std::min(CT_NY - 1, int((py - GERA_Y0) / fh));
            const int ci = std::min(NX - 1, int((px - GERA_X0) / CW));
            const int cj = std::min(NY - 1, int((py - GERA_Y0) / CH));
            ct({i + 1, QStringLiteral("Lugar %1").arg(i + 1), px, py, codigoFreguesia(cj * NX + ci),
                i % 11 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(tipos[i % tipos.size()]),
                fj * CT_NX + fi + 1});
        }
    }
    // Aerial-means centres.
    {
        Insercao pg(bd, QStringLiteral("INSERT INTO pistas_geral (\"codigo pista\", nome, \"tipo de pista\", cma, x, y) "
                                       "VALUES (?,?,?,?,?,?)"));
        std::uniform_real_distribution<double> x(GERA_X0, GERA_X1), y(GERA_Y0, GERA_Y1);
        for (int i = 0; i < CMAS; ++i)
            pg({QStringLiteral("CMA%1").arg(i + 1, 2, 10, QLatin1Char('0')), QStringLiteral("Centro de Meios Aéreos %1").arg(i + 1),
                i % 3 == 0 ? QStringLiteral("Heliporto") : QStringLiteral("Pista"), 1, std::round(x(g)), std::round(y(g))});
    }
    tx.commit();
    platform::exec(bd, QStringLiteral("ANALYZE"));
}

} // namespace vorn::bench

#include "sightings/MelhoresPV.h"

#include "geo/CodigoPV.h"
#include "platform/NumText.h"

#include <cmath>
#include <cstdlib>

namespace vorn::sightings {

namespace {

// Far beyond the mainland, yet 75 km from it still fits 32 bits.
constexpr double POSICAO_MAXIMA = 1e9;

// Half the grid's side in points, and its step in metres.
constexpr int MEIA_GRELHA = 50;
constexpr double PASSO_GRELHA = 1000;

struct Contexto {
    std::int32_t xPV = 0;  // detecting post, whole metres
    std::int32_t yPV = 0;
    PontoInteiro ref;      // pontoReferencia25
    QString rumo;          // the detection's bearing text
    CodigoPV::RumoArg rumoB{0.0};
};

Contexto contexto(const PrimeiraDeteccao& d)
{
    Contexto c;
    c.xPV = roundHalfEven32(d.xx);
    c.yPV = roundHalfEven32(d.yy);
    c.rumo = d.rumo;
    c.rumoB = CodigoPV::RumoArg(d.rumo);
    c.ref = pontoReferencia25(d.xx, d.yy, c.rumoB.valor);
    return c;
}

// "RRPVs", "DistF" and "DistR" of a candidate at (cx, cy).
struct Comuns {
    QString rrpvs, distF, distR;
};

Comuns comuns(const Contexto& c, double cx, double cy)
{
    const double dx = cx - c.xPV, dy = cy - c.yPV;
    return {numText(CodigoPV::calculaRumo(c.xPV, c.yPV, cx, cy)), textoDistF(std::sqrt(dx * dx + dy * dy) / 1000),
            textoKm(CodigoPV::distanciaPontoSegmento(cx, cy, c.ref.x, c.ref.y, c.xPV, c.yPV) / 1000)};
}

// The candidate's table: every cell of rows 0 to 359 at 1, then its crossings
// against the detection, a crossing within 0.01 km counting 0 km. `cent`
// gets column 3 in hundredths.
void preencheCandidato(const Contexto& c, std::int32_t x, std::int32_t y, TabelaRumos& t,
                       std::array<std::int64_t, 360>& cent)
{
    for (int i = 0; i < 360; ++i) t[i] = {1, 1, 1, 1};
    preencheTabelaRumos(t, x, y, c.xPV, c.yPV, c.rumoB);
    for (int i = 0; i < 360; ++i) {
        if (t[i][2] == 1 && t[i][3] <= 0.01) t[i][3] = 0;
        cent[i] = std::llround(t[i][3] * 100);
    }
}

// Change of crossing distance from the bearing before i (359 before 0), in hundredths.
std::int64_t variacao(const std::array<std::int64_t, 360>& cent, int i)
{
    return std::llabs(cent[i] - cent[i == 0 ? 359 : i - 1]);
}

// "Rmin", "Dmin", "Rmax", "Dmax".
void escreveIntervalo(QStringList& l, const IntervaloRumos& r, const std::array<std::int64_t, 360>& cent)
{
    const std::int32_t baixo = r.baixo();
    l << QString::number(baixo) << (baixo >= 0 && baixo <= 359 ? textoCentesimas(cent[baixo]) : QString());
    const std::int32_t alto = r.alto();
    l << QString::number(alto) << (alto >= 0 && alto <= 359 ? textoCentesimas(cent[alto]) : QString());
}

std::vector<Coluna> comecoColunas(const QString& primeira)
{
    return {{primeira, 600, false},          {QStringLiteral("Rmin"), 500, false},
            {QStringLiteral("Dmin"), 600, false}, {QStringLiteral("Rmax"), 500, false},
            {QStringLiteral("Dmax"), 600, false}, {QStringLiteral("RRPVs"), 600, false},
            {QStringLiteral("DistF"), 600, true}, {QStringLiteral("DistR"), 600, true},
            {QStringLiteral("Val."), 600, true}};
}

} // namespace

bool posicaoValida(double xx, double yy)
{
    return std::isfinite(xx) && std::isfinite(yy) && std::fabs(xx) <= POSICAO_MAXIMA
           && std::fabs(yy) <= POSICAO_MAXIMA;
}

PontoInteiro pontoReferencia25(double xx, double yy, double rumo)
{
    const double b = rumo * PI / 180;
    return {roundHalfEven32(xx + 25000 * std::sin(b)), roundHalfEven32(yy + 25000 * std::cos(b))};
}

QString textoKm(double km)
{
    return formatMask(km, u"##.##");
}

QString textoDistF(double km)
{
    const QString f = textoKm(km);
    const double mostrado = leadingNumber(f);
    if (mostrado < 10) return QStringLiteral("00") + f;
    if (mostrado < 100) return QStringLiteral("0") + f;
    if (mostrado < 10000) return f;
    return {};
}

Pontuacao pontuacaoPV(const QString& distF, const QString& distR, const QString& rrpvs,
                      const QString& rumoDeteccao, int nAzi)
{
    Pontuacao p;
    const double f = leadingNumber(distF);
    if (f >= 50) return p;
    double v = 50 - f;
    const double r = leadingNumber(distR);
    if (r >= 25) return p;
    v += r;
    // How far the candidate stands off the sight line, round the circle:
    // 355 against 5 is 10 degrees.
    const double rr = leadingNumber(rrpvs);
    if (rr < 0) return p;  // on the detecting post itself
    double a = std::fmod(std::fabs(rr - leadingNumber(rumoDeteccao)), 360.0);
    if (a > 180) a = 360 - a;
    if (a <= 15 || a >= 165) return p;
    if (nAzi <= 10) return p;
    v += nAzi;
    p.azul = true;
    p.texto = (v < 10 ? QStringLiteral("00") : v < 100 ? QStringLiteral("0") : QString()) + numText(v);
    return p;
}

const std::vector<Coluna>& colunasMelhoresPV()
{
    static const std::vector<Coluna> colunas = [] {
        std::vector<Coluna> c = comecoColunas(QStringLiteral("PV"));
        for (int i = 0; i < 360; ++i) c.push_back({QString::number(i), 100, false});
        return c;
    }();
    return colunas;
}

const std::vector<Coluna>& colunasMelhorZona()
{
    static const std::vector<Coluna> colunas = [] {
        std::vector<Coluna> c = comecoColunas(QStringLiteral("Ponto"));
        for (const char* h : {"x", "y", "NAzi", "NTAzi", "MAzi", "MTAzi"})
            c.push_back({QString::fromLatin1(h), 600, false});
        return c;
    }();
    return colunas;
}

MelhoresPV melhoresPV(const PrimeiraDeteccao& d, const std::vector<PostoVigia>& postos,
                      const QString& codigoCombo)
{
    MelhoresPV r;
    const Contexto c = contexto(d);
    const int nColunas = static_cast<int>(colunasMelhoresPV().size());
    TabelaRumos t{};
    std::array<std::int64_t, 360> cent;
    r.linhas.reserve(postos.size());
    for (const PostoVigia& p : postos) {
        if (!posicaoValida(p.xx, p.yy)) continue;
        LinhaLista linha;
        QStringList& l = linha.textos;
        l.reserve(nColunas);
        const Comuns k = comuns(c, p.xx, p.yy);
        preencheCandidato(c, roundHalfEven32(p.xx), roundHalfEven32(p.yy), t, cent);
        if (p.indicativo == codigoCombo) r.despejo = t;
        IntervaloRumos intervalo;
        int nAzi = 0;
        for (int i = 0; i < 360; ++i) {
            // A change of at most 0.5 km rounds to 0 (halves to even).
            if (t[i][2] == 1 && variacao(cent, i) <= 50) ++nAzi;
            intervalo.passo(t, i);
        }
        l << p.indicativo;
        escreveIntervalo(l, intervalo, cent);
        const Pontuacao v = pontuacaoPV(k.distF, k.distR, k.rrpvs, c.rumo, nAzi);
        l << k.rrpvs << k.distF << k.distR << v.texto;
        for (int i = 0; i < 360; ++i) l << textoCentesimas(cent[i]);
        linha.azul = v.azul;
        r.linhas.push_back(std::move(linha));
    }
    return r;
}

std::vector<LinhaLista> melhorZona(const PrimeiraDeteccao& d)
{
    const Contexto c = contexto(d);
    constexpr int lado = 2 * MEIA_GRELHA + 1;
    std::vector<LinhaLista> linhas;
    linhas.reserve(lado * lado);
    TabelaRumos t{};
    std::array<std::int64_t, 360> cent;
    const int nColunas = static_cast<int>(colunasMelhorZona().size());
    for (int j = 0; j < lado; ++j) {
        const double y = (j - MEIA_GRELHA) * PASSO_GRELHA + c.ref.y;
        for (int k = 0; k < lado; ++k) {
            const double x = (k - MEIA_GRELHA) * PASSO_GRELHA + c.ref.x;
            const Comuns kc = comuns(c, x, y);
            preencheCandidato(c, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), t, cent);
            IntervaloRumos intervalo;
            int nAzi = 0, nTAzi = 0;
            std::int64_t somaEstaveis = 0, somaCruzamentos = 0;
            for (int i = 0; i < 360; ++i) {
                if (t[i][2] == 1) {
                    const std::int64_t v = variacao(cent, i);
                    ++nTAzi;
                    somaCruzamentos += v;
                    if (v < 50) {
                        ++nAzi;
                        somaEstaveis += v;
                    }
                }
                intervalo.passo(t, i);
            }
            LinhaLista linha;
            QStringList& l = linha.textos;
            l.reserve(nColunas);
            l << QString::number(j) + QString::number(k);
            escreveIntervalo(l, intervalo, cent);
            const Pontuacao v = pontuacaoPV(kc.distF, kc.distR, kc.rrpvs, c.rumo, nAzi);
            const auto media = [](std::int64_t soma, int n) {
                return n == 0 ? QStringLiteral("0") : numText(static_cast<double>(soma) / 100 / n);
            };
            l << kc.rrpvs << kc.distF << kc.distR << v.texto << numText(x) << numText(y)
              << QString::number(nAzi) << QString::number(nTAzi) << media(somaEstaveis, nAzi)
              << media(somaCruzamentos, nTAzi);
            linha.azul = v.azul;
            linhas.push_back(std::move(linha));
        }
    }
    return linhas;
}

} // namespace vorn::sightings

/*
 * Builds the rows of the two second-observer lists from one detection. contexto turns the
 * detection into a whole-metre post, a parsed bearing and the point 25 km along the sight line;
 * each candidate, a post or a grid point, gets its crossing table from preencheCandidato, whose
 * hundredths feed the bearing range, the stable-bearing count, the shared RRPVs, DistF and DistR
 * cells, and the score, in that order, since juntaPontuacao reads cells already written. Each
 * LinhaLista is filled column by column, with junta calls or acrescenta calls closed by
 * fechaColuna. melhorZona shares the grid lines among threads that each write only their own
 * elements of a presized vector.
 */
#include "sightings/MelhoresPV.h"

#include "geo/CodigoPV.h"
#include "platform/NumText.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace vorn::sightings {

namespace {

// Half the grid's side in points, and its step in metres.
constexpr int MEIA_GRELHA = 50;
constexpr double PASSO_GRELHA = 1000;

// Column numbers shared by both lists.
enum { DISTF = 6, DISTR = 7 };

// Built once per run and only read afterwards, so every grid thread can share one by reference.
struct Contexto {
    std::int32_t xPV = 0; // detecting post, whole metres
    std::int32_t yPV = 0;
    PontoInteiro ref; // pontoReferencia25
    QString rumo;     // the detection's bearing text
    CodigoPV::RumoArg rumoB{0.0};
};

Contexto contexto(const PrimeiraDeteccao& d)
{
    Contexto c;
    // The post is rounded, but the reference point below uses the unrounded position.
    c.xPV = roundHalfEven32(d.xx);
    c.yPV = roundHalfEven32(d.yy);
    c.rumo = d.rumo;
    c.rumoB = CodigoPV::RumoArg(d.rumo);
    c.ref = pontoReferencia25(d.xx, d.yy, c.rumoB.valor);
    return c;
}

// "DistF" of km given in hundredths.
void juntaDistF(LinhaLista& l, qint64 c)
{
    // 1000000 hundredths is 10000 km: from there the cell is left empty.
    if (c >= 1000000) return l.junta({});
    // Example: 523 hundredths gives "00" + "5.23" = "005.23", and 45 gives "00.45", so a plain
    // text sort follows the distances.
    l.acrescenta(c < 1000 ? u"00" : c < 10000 ? u"0" : u"");
    l.juntaKm(c);
}

// "RRPVs", "DistF" and "DistR" of a candidate at (cx, cy).
void juntaComuns(LinhaLista& l, const Contexto& c, double cx, double cy)
{
    l.junta(numText(CodigoPV::calculaRumo(c.xPV, c.yPV, cx, cy)));
    const double dx = cx - c.xPV, dy = cy - c.yPV;
    juntaDistF(l, centesimasKm(std::sqrt(dx * dx + dy * dy) / 1000));
    // DistR is the candidate's distance to the segment from the 25 km reference point back to the
    // detecting post.
    l.juntaKm(centesimasKm(CodigoPV::distanciaPontoSegmento(cx, cy, c.ref.x, c.ref.y, c.xPV, c.yPV) / 1000));
}

// The candidate's table (column 0 at 1, set once for every candidate): its
// crossings against the detection, a crossing within 0.01 km counting 0 km.
// `cent` gets column 3 in hundredths.
void preencheCandidato(const Contexto& c, std::int32_t x, std::int32_t y, TabelaRumos& t,
                       std::array<std::int64_t, 360>& cent)
{
    // The candidate is the scanned A and the detecting post is B; columns 1 to 3 of rows 0 to 359
    // are overwritten each time, so one table serves every candidate and column 0 keeps the 1 from
    // tabelaCandidatos.
    preencheTabelaRumos(t, x, y, c.xPV, c.yPV, c.rumoB, &cent);
    for (int i = 0; i < 360; ++i)
        if (cent[i] == 1) {
            cent[i] = 0;
            t[i][3] = 0;
        }
}

// A candidate's table before its fill: column 0 of rows 0 to 359 at 1.
TabelaRumos tabelaCandidatos()
{
    TabelaRumos t{};
    for (int i = 0; i < 360; ++i) t[i][0] = 1;
    return t;
}

// Change of crossing distance from the bearing before i (359 before 0), in hundredths.
std::int64_t variacao(const std::array<std::int64_t, 360>& cent, int i)
{
    // Example: cent[0] = 120 and cent[359] = 80 give 40 for bearing 0.
    return std::llabs(cent[i] - cent[i == 0 ? 359 : i - 1]);
}

// "Rmin", "Dmin", "Rmax", "Dmax".
void juntaIntervalo(LinhaLista& l, const IntervaloRumos& r, const std::array<std::int64_t, 360>& cent)
{
    // A bearing outside 0 to 359, such as the 1000 of a range with no crossing, is still written
    // but gets an empty distance cell.
    for (const std::int32_t rumo : {r.baixo(), r.alto()}) {
        l.juntaInteiro(rumo);
        if (rumo >= 0 && rumo <= 359)
            l.juntaCentesimas(cent[rumo]);
        else
            l.junta({});
    }
}

// "Val.", from the texts of the row so far.
void juntaPontuacao(LinhaLista& l, const QString& rumo, int nAzi)
{
    // Cells 6, 7 and 5 are DistF, DistR and RRPVs, so this must follow juntaComuns.
    const Pontuacao v = pontuacaoPV(l.celula(DISTF), l.celula(DISTR), l.celula(DISTF - 1), rumo, nAzi);
    l.junta(v.texto);
    l.azul = v.azul;
}

std::vector<Coluna> comecoColunas(const QString& primeira)
{
    // Widths are in twips; only DistF, DistR and Val. are right-aligned.
    return {{primeira, 600, false},
            {QStringLiteral("Rmin"), 500, false},
            {QStringLiteral("Dmin"), 600, false},
            {QStringLiteral("Rmax"), 500, false},
            {QStringLiteral("Dmax"), 600, false},
            {QStringLiteral("RRPVs"), 600, false},
            {QStringLiteral("DistF"), 600, true},
            {QStringLiteral("DistR"), 600, true},
            {QStringLiteral("Val."), 600, true}};
}

void juntaDigitos(QString& s, quint64 n)
{
    // 24 characters hold the 20 digits of the largest quint64; digits go in lowest first and are
    // appended in reverse, and the do loop writes "0" for zero.
    char buf[24];
    int k = 0;
    do {
        buf[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    while (k) s += QLatin1Char(buf[--k]);
}

} // namespace

LinhaLista::LinhaLista(const QStringList& textos, bool azulada) : azul(azulada)
{
    for (const QString& t : textos) junta(t);
}

QStringView LinhaLista::celula(int c) const
{
    if (c < 0 || c >= colunas()) return {};
    // fins_ holds each column's end offset: for cells "PV1" and "12", texto_ is "PV112", fins_ is
    // {3, 5}, and celula(1) is mid(3, 2). The view is valid only until the row is next written.
    const int inicio = c == 0 ? 0 : fins_[c - 1];
    return QStringView(texto_).mid(inicio, fins_[c] - inicio);
}

QStringList LinhaLista::textos() const
{
    QStringList r;
    for (int c = 0; c < colunas(); ++c) r << celula(c).toString();
    return r;
}

void LinhaLista::acrescentaInteiro(qint64 n)
{
    if (n < 0) texto_ += QLatin1Char('-');
    // Negating in unsigned arithmetic gives the magnitude even for the lowest qint64.
    juntaDigitos(texto_, n < 0 ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n));
}

void LinhaLista::acrescentaCentesimas(qint64 c)
{
    if (c < 0) texto_ += QLatin1Char('-');
    const quint64 a = c < 0 ? 0 - static_cast<quint64>(c) : static_cast<quint64>(c);
    juntaDigitos(texto_, a / 100);
    // Examples: 1235 gives "12.35", 1230 "12.3", 1200 "12", 5 "0.05".
    if (const int resto = static_cast<int>(a % 100)) {
        texto_ += QLatin1Char('.');
        texto_ += QLatin1Char(static_cast<char>('0' + resto / 10));
        if (resto % 10) texto_ += QLatin1Char(static_cast<char>('0' + resto % 10));
    }
}

void LinhaLista::acrescentaKm(qint64 c)
{
    if (c < 0) texto_ += QLatin1Char('-');
    const quint64 a = c < 0 ? 0 - static_cast<quint64>(c) : static_cast<quint64>(c);
    // Unlike acrescentaCentesimas, no whole digits below 1 km and the point is always written:
    // 1200 gives "12.", 50 ".5", 0 ".".
    if (a >= 100) juntaDigitos(texto_, a / 100);
    texto_ += QLatin1Char('.');
    if (const int resto = static_cast<int>(a % 100)) {
        texto_ += QLatin1Char(static_cast<char>('0' + resto / 10));
        if (resto % 10) texto_ += QLatin1Char(static_cast<char>('0' + resto % 10));
    }
}

void LinhaLista::reserva(int caracteres, int colunas)
{
    texto_.reserve(caracteres);
    fins_.reserve(colunas);
}

PontoInteiro pontoReferencia25(double xx, double yy, double rumo)
{
    const double b = rumo * PI / 180;
    // Bearing clockwise from north: sine moves x and cosine y, so bearing 90 gives (xx + 25000,
    // yy).
    return {roundHalfEven32(xx + 25000 * std::sin(b)), roundHalfEven32(yy + 25000 * std::cos(b))};
}

QString textoKm(double km) { return formatMask(km, u"##.##"); }

QString textoKmCentesimas(qint64 c)
{
    // A scratch row reuses the cell formatting; its column 0 is the whole text.
    LinhaLista l;
    l.juntaKm(c);
    return l.celula(0).toString();
}

QString textoCentesimas(qint64 c)
{
    LinhaLista l;
    l.juntaCentesimas(c);
    return l.celula(0).toString();
}

QString textoDistF(double km)
{
    LinhaLista l;
    juntaDistF(l, centesimasKm(km));
    return l.celula(0).toString();
}

Pontuacao pontuacaoPV(QStringView distF, QStringView distR, QStringView rrpvs, QStringView rumoDeteccao, int nAzi)
{
    Pontuacao p;
    const double f = leadingNumber(distF);
    // Each failed condition returns the default "0", not blue.
    if (f >= 50) return p;
    double v = 50 - f;
    const double r = leadingNumber(distR);
    if (r >= 25) return p;
    // Example: DistF 12.35, DistR 3.2, RRPVs 100, detection 40 and nAzi 20 give a = 60 and v =
    // 37.65 + 3.2 + 20 = 60.85.
    v += r;
    // How far the candidate stands off the sight line, round the circle:
    // 355 against 5 is 10 degrees.
    const double rr = leadingNumber(rrpvs);
    if (rr < 0) return p; // on the detecting post itself
    double a = std::fmod(std::fabs(rr - leadingNumber(rumoDeteccao)), 360.0);
    if (a > 180) a = 360 - a;
    // Within 15 degrees of the line ahead, or of the line behind (165 and up), the candidate does
    // not score.
    if (a <= 15 || a >= 165) return p;
    if (nAzi <= 10) return p;
    v += nAzi;
    p.azul = true;
    // Prefixed like DistF so that the column's text order follows the score.
    p.texto = (v < 10 ? QStringLiteral("00") : v < 100 ? QStringLiteral("0") : QString()) + numText(v);
    return p;
}

const std::vector<Coluna>& colunasMelhoresPV()
{
    // Built on first call; later calls return the same vector. 9 fixed columns plus 360 bearings.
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
        // 9 fixed columns plus these 6: 15 in all.
        for (const char* h : {"x", "y", "NAzi", "NTAzi", "MAzi", "MTAzi"})
            c.push_back({QString::fromLatin1(h), 600, false});
        return c;
    }();
    return colunas;
}

MelhoresPV melhoresPV(const PrimeiraDeteccao& d, const std::vector<CodigoPV::PostoVigia>& postos,
                      const QString& codigoCombo)
{
    MelhoresPV r;
    const Contexto c = contexto(d);
    const int nColunas = static_cast<int>(colunasMelhoresPV().size());
    // One table and one hundredths array are reused for every post.
    TabelaRumos t = tabelaCandidatos();
    std::array<std::int64_t, 360> cent;
    r.linhas.reserve(postos.size());
    for (const CodigoPV::PostoVigia& p : postos) {
        const std::optional<CodigoPV::Posicao> pos = p.posicao();
        if (!pos) continue;
        preencheCandidato(c, roundHalfEven32(pos->x), roundHalfEven32(pos->y), t, cent);
        // Copied after this post's fill; if several posts carry the code, the last one's table is
        // kept.
        if (p.indicativo == codigoCombo) r.despejo = t;
        IntervaloRumos intervalo;
        int nAzi = 0;
        for (int i = 0; i < 360; ++i) {
            // A change of at most 0.5 km rounds to 0 (halves to even).
            if (t[i][2] == 1 && variacao(cent, i) <= 50) ++nAzi;
            intervalo.passo(t, i);
        }
        LinhaLista l;
        // About 60 characters for the fixed cells and 6 per bearing cell.
        l.reserva(60 + 360 * 6, nColunas);
        l.junta(p.indicativo);
        juntaIntervalo(l, intervalo, cent);
        juntaComuns(l, c, pos->x, pos->y);
        juntaPontuacao(l, c.rumo, nAzi);
        // A bearing without a crossing writes 0.
        for (int i = 0; i < 360; ++i) l.juntaCentesimas(cent[i]);
        r.linhas.push_back(std::move(l));
    }
    return r;
}

namespace {

// 101 points per side, the centre point at index MEIA_GRELHA.
constexpr int LADO_GRELHA = 2 * MEIA_GRELHA + 1;

// The rows of grid lines j0, j0 + passo, ... into their places of `linhas`.
void avaliaFaixa(const Contexto& c, int j0, int passo, std::vector<LinhaLista>& linhas)
{
    // Each thread keeps its own table and array; only the Contexto and distinct elements of linhas
    // are shared.
    TabelaRumos t = tabelaCandidatos();
    std::array<std::int64_t, 360> cent;
    const int nColunas = static_cast<int>(colunasMelhorZona().size());
    // Thread f takes lines f, f + n, f + 2n, and so on.
    for (int j = j0; j < LADO_GRELHA; j += passo) {
        const double y = (j - MEIA_GRELHA) * PASSO_GRELHA + c.ref.y;
        for (int k = 0; k < LADO_GRELHA; ++k) {
            const double x = (k - MEIA_GRELHA) * PASSO_GRELHA + c.ref.x;
            preencheCandidato(c, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), t, cent);
            IntervaloRumos intervalo;
            int nAzi = 0, nTAzi = 0;
            std::int64_t somaEstaveis = 0, somaCruzamentos = 0;
            for (int i = 0; i < 360; ++i) {
                if (t[i][2] == 1) {
                    const std::int64_t v = variacao(cent, i);
                    ++nTAzi;
                    somaCruzamentos += v;
                    // NAzi counts changes strictly under 0.5 km; NTAzi counts every crossing
                    // bearing.
                    if (v < 50) {
                        ++nAzi;
                        somaEstaveis += v;
                    }
                }
                intervalo.passo(t, i);
            }
            // Element j * 101 + k: written by exactly one thread, row by row from the south-west.
            LinhaLista& l = linhas[static_cast<std::size_t>(j * LADO_GRELHA + k)];
            l.reserva(120, nColunas);
            l.acrescentaInteiro(j);
            l.juntaInteiro(k);
            juntaIntervalo(l, intervalo, cent);
            juntaComuns(l, c, x, y);
            juntaPontuacao(l, c.rumo, nAzi);
            l.juntaInteiro(static_cast<qint64>(x));
            l.juntaInteiro(static_cast<qint64>(y));
            l.juntaInteiro(nAzi);
            l.juntaInteiro(nTAzi);
            // MAzi and MTAzi: mean change in km, 0 when nothing was counted. Example: 300
            // hundredths over 12 bearings gives 0.25.
            const auto media = [&l](std::int64_t soma, int n) {
                if (n == 0)
                    l.junta(u"0");
                else
                    l.junta(numText(static_cast<double>(soma) / 100 / n));
            };
            media(somaEstaveis, nAzi);
            media(somaCruzamentos, nTAzi);
        }
    }
}

} // namespace

std::vector<LinhaLista> melhorZona(const PrimeiraDeteccao& d)
{
    const Contexto c = contexto(d);
    std::vector<LinhaLista> linhas(static_cast<std::size_t>(LADO_GRELHA) * LADO_GRELHA);
    // Points do not depend on one another: the grid's lines are dealt out
    // in turn among the processors, and the click waits for all of them.
    const int n = std::clamp(QThread::idealThreadCount(), 1, 8);
    std::vector<std::thread> faixas;
    // Threads 1 to n - 1 take their lines while this thread does line set 0; joining before the
    // return makes every row complete.
    for (int f = 1; f < n; ++f) faixas.emplace_back(avaliaFaixa, std::cref(c), f, n, std::ref(linhas));
    avaliaFaixa(c, 0, n, linhas);
    for (std::thread& t : faixas) t.join();
    return linhas;
}

} // namespace vorn::sightings

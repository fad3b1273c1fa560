/*
 * Finds, for a scanned point A and each whole bearing, where A's sight line meets the detecting
 * post B's sight line, through CodigoPV's silent intersection routines. A crossing counts only
 * strictly inside the box, and its distance from A is rounded to hundredths of km as the "##.##"
 * text rounds it, by arithmetic when clear of a half and through the text otherwise.
 * preencheTabelaRumos fills a table in one fan call; IntervaloRumos::passo then reads it bearing
 * by bearing for the range; textoDespejo and despejoTabelaRumos write it out.
 */
#include "sightings/TabelaRumos.h"

#include "platform/Database.h"
#include "platform/NumText.h"

#include <QDir>
#include <QSaveFile>
#include <cmath>

namespace vorn::sightings {

namespace {

// Error numbers of file failures, as the run time numbers them.
constexpr int ERRO_ACESSO_FICHEIRO = 75;
constexpr int ERRO_ESCRITA = 57;

// Hundredths q rounded as the two-decimal text of the value rounds them,
// when q lies away from a half (there the binary q could round apart).
bool centesimasRapidas(double q, std::int64_t& c)
{
    // Negative, NaN and very large values go to the text path.
    if (!(q >= 0 && q < 1e7)) return false;
    const double f = std::floor(q);
    const double resto = q - f;
    // Example: 1234.7 gives 1235; 1234.5000001 is too near a half and goes to the text path.
    if (std::fabs(resto - 0.5) <= 1e-6) return false;
    c = static_cast<std::int64_t>(resto > 0.5 ? f + 1 : f);
    return true;
}

std::int64_t centesimasDoTexto(double km) { return std::llround(leadingNumber(formatMask(km, u"##.##")) * 100); }

// Hundredths of km from the scanned point to a crossing that counts, -1
// for one that does not.
std::int64_t avalia(std::int32_t xA, std::int32_t yA, const CodigoPV::CruzamentoLeque& p)
{
    if (!p.ok || p.x <= CAIXA_XMIN || p.x >= CAIXA_XMAX || p.y <= CAIXA_YMIN || p.y >= CAIXA_YMAX) return -1;
    // The difference is taken in 64 bits, since the int32 difference could overflow.
    const double dx = static_cast<double>(std::int64_t{xA} - p.x);
    const double dy = static_cast<double>(std::int64_t{yA} - p.y);
    const double metros = std::sqrt(dx * dx + dy * dy);
    std::int64_t c;
    // Metres over 10 are hundredths of km: 12345.6 m gives 1235, shown as 12.35.
    if (centesimasRapidas(metros / 10, c)) return c;
    return centesimasDoTexto(metros / 1000);
}

} // namespace

std::int64_t centesimasKm(double km)
{
    std::int64_t c;
    if (centesimasRapidas(km * 100, c)) return c;
    return centesimasDoTexto(km);
}

bool deteccaoPrimeiro(CodigoPV::RumoArg rumoB) { return rumoB.valor == 0 || rumoB.valor == 180 || rumoB.valor == 360; }

Cruzamento testaCruzamento(std::int32_t xA, std::int32_t yA, int rumo, std::int32_t xB, std::int32_t yB,
                           CodigoPV::RumoArg rumoB)
{
    CodigoPV::CruzamentoLeque c;
    // With a north or south detection bearing, the detection's line is passed as the first line.
    if (deteccaoPrimeiro(rumoB))
        CodigoPV::intersectaVisadasSilencioso(xB, yB, xA, yA, rumoB, rumo, c.x, c.y, c.ok);
    else
        CodigoPV::intersectaVisadasSilencioso(xA, yA, xB, yB, rumo, rumoB, c.x, c.y, c.ok);
    const std::int64_t km = avalia(xA, yA, c);
    if (km < 0) return {};
    // No crossing gives {0, 0}; a crossing at 0 km gives {1, 0}.
    return {1, static_cast<double>(km) / 100};
}

void preencheTabelaRumos(TabelaRumos& t, std::int32_t xA, std::int32_t yA, std::int32_t xB, std::int32_t yB,
                         CodigoPV::RumoArg rumoB, std::array<std::int64_t, 360>* centesimas)
{
    std::array<CodigoPV::CruzamentoLeque, 360> leque;
    CodigoPV::intersectaLequeSilencioso(xA, yA, xB, yB, rumoB, deteccaoPrimeiro(rumoB), leque);
    for (int i = 0; i < 360; ++i) {
        const std::int64_t km = avalia(xA, yA, leque[i]);
        t[i][1] = i;
        // A crossing at 0 km is valid with column 3 at 0; hundredths are 0 for both that and no
        // crossing.
        t[i][2] = km >= 0;
        t[i][3] = km > 0 ? static_cast<double>(km) / 100 : 0;
        if (centesimas) (*centesimas)[i] = km > 0 ? km : 0;
    }
}

// Depends on the previous row and on the state of earlier calls, so bearings must come in order 0
// to 359. Example: crossings at 350 to 359 and 0 to 10 leave run 1 at 0 to 10 and run 2 at 350 to
// 359, so baixo gives 350 and alto 10.
void IntervaloRumos::passo(const TabelaRumos& t, int i)
{
    if (t[i][2] == 0) return;
    const auto actualiza = [i](std::int32_t& minimo, std::int32_t& maximo) {
        if (minimo > i) minimo = i;
        if (maximo < i) maximo = i;
    };
    if (i == 0) return actualiza(rumoMin1, rumoMax1);
    const bool anterior = t[i - 1][2] == 1;
    if (anterior && rumoMax2 == 0) return actualiza(rumoMin1, rumoMax1);
    if (!anterior && rumoMax1 == 0) return actualiza(rumoMin1, rumoMax1);
    if (!anterior && rumoMax2 == 0) return actualiza(rumoMin2, rumoMax2);
    // A run starting after both runs exist extends run 2.
    if (rumoMax2 > 0) actualiza(rumoMin2, rumoMax2);
}

std::optional<int> IntervaloRumos::extremoBaixo() const
{
    const std::int32_t r = baixo();
    if (r < 0 || r > 359) return std::nullopt;
    return r;
}

std::optional<int> IntervaloRumos::extremoAlto(const TabelaRumos& t) const
{
    const std::int32_t r = alto();
    // rumoMax1 starts at 0: it is an end only when that bearing crosses.
    if (r < 0 || r > 359 || t[r][2] != 1) return std::nullopt;
    return r;
}

IntervaloRumos calculaIntervaloRumos(const TabelaRumos& t)
{
    IntervaloRumos r;
    for (int i = 0; i < 360; ++i) r.passo(t, i);
    return r;
}

QString textoExtremo(const TabelaRumos& t, int rumo)
{
    // GRAU goes between the bearing and a blank.
    return QString::number(rumo) + GRAU + QLatin1Char(' ') + numText(t[rumo][3]) + QStringLiteral("km");
}

QByteArray textoDespejo(const TabelaRumos& t)
{
    constexpr int ZONA = 14;
    QByteArray out;
    out.reserve(360 * 50);
    for (int i = 0; i < 360; ++i) {
        const qsizetype inicio = out.size();
        for (int c = 0; c < 4; ++c) {
            const qsizetype coluna = out.size() - inicio;
            // Each value starts at the next multiple of 14 characters.
            if (coluna % ZONA) out.append(ZONA - coluna % ZONA, ' ');
            const double v = t[i][c];
            // A blank holds the sign's place of a value that is not negative.
            if (!(v < 0)) out += ' ';
            out += numText(v).toLatin1();
            out += ' ';
        }
        out += "\r\n";
    }
    return out;
}

void despejoTabelaRumos(const QString& nome, const TabelaRumos& t)
{
    const QString caminho = QDir(platform::programFolder()).filePath(nome);
    const QByteArray bytes = textoDespejo(t);
    QSaveFile f(caminho);
    // QSaveFile replaces the file only at commit; the fallback lets it write straight to the file
    // when no temporary file can be made there.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        throw platform::DbError(
            ERRO_ACESSO_FICHEIRO,
            QStringLiteral("Erro de acesso ao ficheiro: %1").arg(QDir::toNativeSeparators(caminho)));
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        // Discards the unfinished write before reporting the error.
        f.cancelWriting();
        throw platform::DbError(
            ERRO_ESCRITA, QStringLiteral("Erro ao escrever o ficheiro: %1").arg(QDir::toNativeSeparators(caminho)));
    }
}

} // namespace vorn::sightings

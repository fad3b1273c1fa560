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

// A crossing's km from the scanned point, or nothing when it does not count.
Cruzamento avalia(std::int32_t xA, std::int32_t yA, const CodigoPV::CruzamentoLeque& c)
{
    if (!c.ok || c.x <= CAIXA_XMIN || c.x >= CAIXA_XMAX || c.y <= CAIXA_YMIN || c.y >= CAIXA_YMAX) return {};
    const double dx = static_cast<double>(std::int64_t{xA} - c.x);
    const double dy = static_cast<double>(std::int64_t{yA} - c.y);
    return {1, kmDuasCasas(std::sqrt(dx * dx + dy * dy) / 1000)};
}

} // namespace

std::int64_t centesimasKm(double km)
{
    const double q = km * 100;
    if (q >= 0 && q < 1e7) {
        const double f = std::floor(q);
        const double resto = q - f;
        // Away from a half the binary product rounds as the decimal text does.
        if (std::fabs(resto - 0.5) > 1e-6) return static_cast<std::int64_t>(resto > 0.5 ? f + 1 : f);
    }
    return std::llround(leadingNumber(formatMask(km, u"##.##")) * 100);
}

QString textoCentesimas(std::int64_t c)
{
    if (c < 0) return QStringLiteral("-") + textoCentesimas(-c);
    QString t = QString::number(c / 100);
    const int resto = static_cast<int>(c % 100);
    if (resto == 0) return t;
    t += QLatin1Char('.');
    t += QLatin1Char(static_cast<char>('0' + resto / 10));
    if (resto % 10) t += QLatin1Char(static_cast<char>('0' + resto % 10));
    return t;
}

bool deteccaoPrimeiro(CodigoPV::RumoArg rumoB)
{
    return rumoB.valor == 0 || rumoB.valor == 180 || rumoB.valor == 360;
}

Cruzamento testaCruzamento(std::int32_t xA, std::int32_t yA, int rumo, std::int32_t xB, std::int32_t yB,
                           CodigoPV::RumoArg rumoB)
{
    CodigoPV::CruzamentoLeque c;
    if (deteccaoPrimeiro(rumoB))
        CodigoPV::intersectaVisadasSilencioso(xB, yB, xA, yA, rumoB, rumo, c.x, c.y, c.ok);
    else
        CodigoPV::intersectaVisadasSilencioso(xA, yA, xB, yB, rumo, rumoB, c.x, c.y, c.ok);
    return avalia(xA, yA, c);
}

void preencheTabelaRumos(TabelaRumos& t, std::int32_t xA, std::int32_t yA, std::int32_t xB, std::int32_t yB,
                         CodigoPV::RumoArg rumoB)
{
    std::array<CodigoPV::CruzamentoLeque, 360> leque;
    CodigoPV::intersectaLequeSilencioso(xA, yA, xB, yB, rumoB, deteccaoPrimeiro(rumoB), leque);
    for (int i = 0; i < 360; ++i) {
        const Cruzamento c = avalia(xA, yA, leque[i]);
        t[i][1] = i;
        t[i][2] = c.valida;
        t[i][3] = c.km;
    }
}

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
            if (coluna % ZONA) out.append(ZONA - coluna % ZONA, ' ');
            const double v = t[i][c];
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
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        throw platform::DbError(ERRO_ACESSO_FICHEIRO, QStringLiteral("Erro de acesso ao ficheiro: %1")
                                                          .arg(QDir::toNativeSeparators(caminho)));
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        f.cancelWriting();
        throw platform::DbError(ERRO_ESCRITA,
                                QStringLiteral("Erro ao escrever o ficheiro: %1").arg(QDir::toNativeSeparators(caminho)));
    }
}

} // namespace vorn::sightings

#include "place/GPS.h"

#include "platform/NumText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>

namespace vorn::place {

namespace {

// Longest attribute value read as a coordinate.
constexpr qsizetype VALOR_MAXIMO = 64;

// First position of `what` in t[de, ate), or -1.
template <class T>
qsizetype procura(QStringView t, const T& what, qsizetype de, qsizetype ate)
{
    if (de < 0 || de >= ate) return -1;
    const qsizetype i = t.sliced(de, ate - de).indexOf(what);
    return i < 0 ? -1 : de + i;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The quoted value that follows a "name=" at `pos` (blanks allowed around
// "="; double or single quotes). Returns the value and the position just
// after its closing quote, or nothing when the quotes are not both there
// before `fim`.
struct Valor {
    QStringView texto;
    qsizetype fim = 0;
};

std::optional<Valor> valorAtributo(QStringView t, qsizetype depoisIgual, qsizetype fim)
{
    qsizetype i = depoisIgual;
    while (i < fim && isBlank(t[i])) ++i;
    if (i >= fim || (t[i] != u'"' && t[i] != u'\'')) return std::nullopt;
    const QChar aspa = t[i];
    const qsizetype q1 = i;
    // A coordinate is short: a quote left open is not searched to the end.
    const qsizetype ate = std::min(fim, q1 + 1 + VALOR_MAXIMO);
    const qsizetype q2 = procura(t, aspa, q1 + 1, ate);
    if (q2 < 0) return std::nullopt;
    return Valor{t.sliced(q1 + 1, q2 - q1 - 1), q2 + 1};
}

// A coordinate written with "." as the decimal separator, nothing else.
std::optional<double> numeroCoordenada(QStringView s, double limite)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!re.match(s.toString()).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = s.trimmed().toString().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > limite) return std::nullopt;
    return v;
}

// Date and time of a <time> text: its first 10 characters and its characters
// 12 to 19 ("2009-07-14T10:15:30Z" -> 2009-07-14 10:15:30); what follows the
// seconds is ignored.
std::optional<QDateTime> dataHoraGps(QStringView s)
{
    s = s.trimmed();
    if (s.size() < 19) return std::nullopt;
    const QDate dia = QDate::fromString(s.first(10).toString(), QStringLiteral("yyyy-MM-dd"));
    const QTime hora = QTime::fromString(s.sliced(11, 8).toString(), QStringLiteral("HH:mm:ss"));
    if (!dia.isValid() || !hora.isValid()) return std::nullopt;
    return QDateTime(dia, hora, Qt::UTC); // compared as written, no daylight shifts
}

// Where the element that holds a "lat=" starts: the "<" of its tag when the
// attribute stands inside one, else the "lat=" itself.
qsizetype inicioPonto(QStringView t, qsizetype lat, qsizetype minimo)
{
    for (qsizetype i = lat - 1; i >= minimo; --i) {
        if (t[i] == u'>') break;
        if (t[i] == u'<') return i;
    }
    return lat;
}

} // namespace

PosicaoGPS lerUltimoPontoGpxTexto(QStringView t, const ProgressoGPS& progresso)
{
    static const QDateTime inicio(QDate(1900, 1, 1), QTime(0, 0, 0), Qt::UTC);
    QDateTime melhor = inicio;
    PosicaoGPS escolhido;

    const int maximo = int(std::min<qsizetype>(t.size(), INT_MAX));
    if (progresso) progresso(maximo, 0);

    static const QString LAT = QStringLiteral("lat=");
    static const QString LON = QStringLiteral("lon=");
    static const QString TIME = QStringLiteral("<time>");
    static const QString FIM_TIME = QStringLiteral("</time>");

    // Each point runs from the start of its element to the start of the next.
    qsizetype lat = t.indexOf(LAT);
    qsizetype inicio0 = lat < 0 ? -1 : inicioPonto(t, lat, 0);
    while (lat >= 0) {
        const auto valorLat = valorAtributo(t, lat + LAT.size(), t.size());
        const qsizetype depoisLat = valorLat ? valorLat->fim : lat + LAT.size();
        const qsizetype proxLat = t.indexOf(LAT, depoisLat);
        const qsizetype fim = proxLat < 0 ? t.size() : inicioPonto(t, proxLat, depoisLat);

        std::optional<double> latitude, longitude;
        if (valorLat) latitude = numeroCoordenada(valorLat->texto, 90.0);
        const qsizetype lon = procura(t, LON, inicio0, fim);
        if (lon >= 0) {
            if (const auto v = valorAtributo(t, lon + LON.size(), fim)) longitude = numeroCoordenada(v->texto, 180.0);
        }
        std::optional<QDateTime> quando;
        const qsizetype t1 = procura(t, TIME, inicio0, fim);
        if (t1 >= 0) {
            const qsizetype t2 = procura(t, FIM_TIME, t1 + TIME.size(), fim);
            if (t2 >= 0) quando = dataHoraGps(t.sliced(t1 + TIME.size(), t2 - t1 - TIME.size()));
        }

        if (latitude && longitude && quando && *quando > melhor) {
            melhor = *quando;
            escolhido = PosicaoGPS{*latitude, *longitude};
        }
        if (progresso) progresso(maximo, int(std::min<qsizetype>(depoisLat, maximo)));

        lat = proxLat;
        inicio0 = fim;
    }
    return escolhido;
}

QByteArray leFicheiroGps(const QString& caminho)
{
    if (!ficheiroGpsExiste(caminho)) return {};
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // QIODevice::read reserves all it is allowed: allowed what the file
    // holds now (a file still growing is read again at the next tick).
    return f.read(std::clamp<qint64>(f.size(), 0, TAMANHO_MAXIMO_GPS));
}

PosicaoGPS lerUltimoPontoGpx(const QString& caminho, const ProgressoGPS& progresso)
{
    return lerUltimoPontoGpxTexto(QString::fromUtf8(leFicheiroGps(caminho)), progresso);
}

bool ficheiroGpsExiste(const QString& caminho)
{
    if (caminho.trimmed().isEmpty()) return false;
    const QFileInfo fi(caminho);
    return fi.exists() && fi.isFile();
}

std::optional<TextosGPS> textosEntregaGps(const PosicaoGPS& p)
{
    if (!(std::fabs(p.latitude) > 0) || !(std::fabs(p.longitude) > 0)) return std::nullopt;
    if (p.latitude < 0 || p.longitude > 0) return std::nullopt;
    return TextosGPS{numText(std::fabs(p.latitude)), numText(std::fabs(p.longitude))};
}

QStringList mensagensPosicoesGpx(QStringView texto)
{
    static const QRegularExpression fimLinha(QStringLiteral("\r\n|\r|\n"));
    QStringList out;
    const QString todo = texto.toString();
    for (const QString& linha : todo.split(fimLinha)) {
        const qsizetype lat = linha.indexOf(QLatin1String("lat="));
        const qsizetype lon = linha.indexOf(QLatin1String("lon="));
        if (lat < 0 || lon < 0) continue;
        const QStringView v(linha);
        const auto vlat = valorAtributo(v, lat + 4, v.size());
        const auto vlon = valorAtributo(v, lon + 4, v.size());
        if (!vlat || !vlon) continue;
        const auto la = numeroCoordenada(vlat->texto, 90.0);
        const auto lo = numeroCoordenada(vlon->texto, 180.0);
        if (!la || !lo) continue;
        out << QStringLiteral("lat=") + numText(*la) + QStringLiteral(" lon=") + numText(*lo);
    }
    return out;
}

} // namespace vorn::place

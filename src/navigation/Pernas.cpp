/*
 * Computes the legs of a route and their texts in the route list: the bearing and whole-metre
 * distance between two Gauss-Militar points, the minutes to fly a leg at a given speed, and an
 * aircraft's working speed and call-sign read from the toponymy database. velocidadeTrabalho gives
 * the speed that tempoVoo turns into minutes, and textoTempoPerna formats those minutes.
 */
#include "navigation/Pernas.h"

#include "platform/Database.h"
#include "platform/NumText.h"

#include <QSqlQuery>

#include <cmath>

namespace vorn::navegacao {

RumoDistancia calculaRumoDistancia(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    constexpr double P = PI_PERNAS;
    double a = 0;
    // The quadrant comes from the signs of dx and dy. For dx=3, dy=4, atan gives 36.87°. For
    // dx=-3, dy=4, 2π is added, giving 323.13°. When dy<0, π is added, so dx=3, dy=-4 gives
    // 143.13° and dx=-3, dy=-4 gives 216.87°. The distance is 5 in every case.
    if (dx == 0)
        a = dy == 0 ? -999 : (dy > 0 ? 0 : P);
    else if (dy == 0)
        a = dx > 0 ? P / 2 : 3 * P / 2;
    else if (dy > 0)
        a = std::atan(dx / dy) + (dx > 0 ? 0 : 2 * P);
    else
        a = std::atan(dx / dy) + P;
    return {float(a * 180 / P), std::trunc(std::sqrt(dx * dx + dy * dy))};
}

QString textoDistanciaPerna(double metros) { return formatMask(metros / 1000, u"#0.##"); }

QString textoRumoPerna(const RumoDistancia& perna)
{
    return perna.distancia == 0 ? QStringLiteral("0") : formatMask(perna.rumo, u"0.##");
}

QString textoTempoPerna(double minutos)
{
    if (!std::isfinite(minutos)) return QString();
    // The minutes are not padded here, so 5.9 gives "00:5".
    if (minutos < 60) return QStringLiteral("00:") + QString::number(qint64(std::trunc(minutos)));
    try {
        // roundHalfEven32 throws OverflowError beyond 32 bits, which is caught below to give the
        // empty text.
        const std::int32_t n = roundHalfEven32(minutos);
        return QString::number(n / 60) + QLatin1Char(':') + QString::number(n % 60);
    } catch (const OverflowError&) {
        return QString();
    }
}

std::optional<double> tempoVoo(double metros, double kmh)
{
    if (!std::isfinite(kmh) || kmh <= 0) return std::nullopt;
    // 5000 m at 200 km/h gives 60 * 5 / 200 = 1.5 minutes. A huge distance can still overflow to
    // infinity, hence the second check.
    const double minutos = 60 * (metros / 1000) / kmh;
    if (!std::isfinite(minutos)) return std::nullopt;
    return minutos;
}

Velocidade velocidadeTrabalho(const QSqlDatabase& toponimia, const QString& indicativo, const QVariant& aeronave)
{
    Velocidade v;
    const QString sql = QStringLiteral("SELECT modelo FROM aereos WHERE %1 %2 ORDER BY rowid LIMIT 1")
                            .arg(platform::igualTexto(QStringLiteral("indicativo")));
    QSqlQuery a;
    bool achada = false;
    // The given row is matched by its call-sign too. A row that now has another call-sign
    // therefore falls through to the first row with this one.
    if (aeronave.isValid() && !aeronave.isNull()) {
        a = platform::query(toponimia, sql.arg(QStringLiteral("AND rowid = ?")), {indicativo, aeronave});
        achada = a.next();
    }
    if (!achada) {
        a = platform::query(toponimia, sql.arg(QString()), {indicativo});
        if (!a.next()) return v;
    }
    // From here the aircraft exists, and the state only improves as the model's row and speed are
    // found.
    v.estado = Velocidade::Estado::SemModelo;
    v.modelo = a.value(0).toString();
    QSqlQuery m =
        platform::query(toponimia,
                        QStringLiteral("SELECT vtrabalho FROM aercaracteristicas WHERE %1 ORDER BY rowid LIMIT 1")
                            .arg(platform::igualTexto(QStringLiteral("modelo"))),
                        {a.value(0)});
    if (!m.next()) return v;
    const QVariant kmh = m.value(0);
    bool ok = false;
    // A Null speed becomes 0 with ok false, so it ends as Invalida.
    v.kmh = kmh.isNull() ? 0 : kmh.toDouble(&ok);
    // A km must take a finite time.
    v.estado = ok && tempoVoo(1000, v.kmh) ? Velocidade::Estado::Valida : Velocidade::Estado::Invalida;
    return v;
}

std::optional<QString> indicativoDaAeronave(const QSqlDatabase& toponimia, const QVariant& codigo,
                                            const QVariant& linha)
{
    const bool porLinha = linha.isValid() && !linha.isNull();
    QSqlQuery q = platform::query(toponimia,
                                  QStringLiteral("SELECT indicativo FROM aereos WHERE %1 %2 ORDER BY rowid LIMIT 1")
                                      .arg(platform::igualTexto(QStringLiteral("codigo")),
                                           porLinha ? QStringLiteral("AND rowid = ?") : QString()),
                                  porLinha ? QVariantList{codigo, linha} : QVariantList{codigo});
    if (!q.next()) return std::nullopt;
    return q.value(0).toString();
}

} // namespace vorn::navegacao

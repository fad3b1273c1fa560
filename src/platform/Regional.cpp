/*
 * Reads the system locale's short date format and separators, then switches Qt's default locale
 * and the C library's numeric locale to C. It also writes and reads dates as month/day/four-digit
 * year, whatever the locale is.
 */
#include "platform/Regional.h"

#include <clocale>

namespace vorn::platform {

// Only the three numbers declared in Regional.h are known; any other `tipo` gives an empty string.
QString lerInfoLocale(const QLocale& locale, std::int32_t tipo)
{
    switch (tipo) {
    case LOCALE_SSHORTDATE: return locale.dateFormat(QLocale::ShortFormat);
    case LOCALE_STHOUSAND: return locale.groupSeparator();
    case LOCALE_SDECIMAL: return locale.decimalPoint();
    default: return {};
    }
}

// The system values are read before the switch below, so the caller gets the user's settings and
// not the C ones.
ValoresRegionais forcaDefinicoesRegionais()
{
    const QLocale sistema = QLocale::system();
    ValoresRegionais originais;
    originais.formatoData = lerInfoLocale(sistema, LOCALE_SSHORTDATE);
    originais.separadorMilhares = lerInfoLocale(sistema, LOCALE_STHOUSAND);
    originais.separadorDecimal = lerInfoLocale(sistema, LOCALE_SDECIMAL);

    // The C locale has "." as decimal point and "," as group separator.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
    return originais;
}

QString textoData(const QDate& data)
{
    if (!data.isValid()) return {};
    // The year is padded to four digits: 5 January 2026 gives "1/5/2026", and year 5 gives "0005".
    return QString::number(data.month()) + u'/' + QString::number(data.day()) + u'/'
           + QStringLiteral("%1").arg(data.year(), 4, 10, QLatin1Char('0'));
}

QDate leData(QStringView texto)
{
    const QStringView t = texto.trimmed();
    const auto partes = t.split(u'/');
    if (partes.size() != 3) return {};
    int valores[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const QStringView p = partes[i];
        // Month and day of one or two digits, the year of four.
        if (i < 2 ? (p.isEmpty() || p.size() > 2) : p.size() != 4) return {};
        for (QChar c : p)
            if (c < u'0' || c > u'9') return {};
        valores[i] = p.toInt();
    }
    // QDate rejects impossible values itself, so "2/30/2026" yields an invalid date here.
    return QDate(valores[2], valores[0], valores[1]);
}

} // namespace vorn::platform

#pragma once
// Number and date conventions of the program. They hold whatever the user's
// locale is: numbers with "." (no thousands separator in number text, ","
// where one is named), dates "M/d/yyyy". The user's and the system's
// settings are read, never changed.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace vorn::platform {

// Locale values, by their numbers.
inline constexpr std::int32_t LOCALE_SDECIMAL = 14;
inline constexpr std::int32_t LOCALE_STHOUSAND = 15;
inline constexpr std::int32_t LOCALE_SSHORTDATE = 31;

// The program's own values.
inline const QString FORMATO_DATA_CURTA = QStringLiteral("M/d/yyyy");
inline const QString SEPARADOR_DECIMAL = QStringLiteral(".");
inline const QString SEPARADOR_MILHARES = QStringLiteral(",");

// One value of a locale as text (short date format, decimal or thousands
// separator); empty for a value number it does not know.
QString lerInfoLocale(const QLocale& locale, std::int32_t tipo);

// The user's regional values found at start-up.
struct ValoresRegionais {
    QString formatoData;
    QString separadorMilhares;
    QString separadorDecimal;
};

// Reads the user's values (returned, to be kept) and makes the program's
// conventions hold inside this process: Qt's default locale and the C
// library's number locale become the C ones. No setting outside the
// process is touched.
ValoresRegionais forcaDefinicoesRegionais();

// A date as "M/d/yyyy" (1/5/2026), whatever the locale.
QString textoData(const QDate& data);

// Reads "M/d/yyyy" (surrounding blanks allowed); an invalid date otherwise.
QDate leData(QStringView texto);

} // namespace vorn::platform

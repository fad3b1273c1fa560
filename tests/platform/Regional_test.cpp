/*
 * Tests that the program's regional conventions hold whatever the user's locale. Dates are written
 * and read as month/day/four-digit year, and an unknown locale key reads as empty. After
 * forcaDefinicoesRegionais, Qt's default locale and the C library use "." for decimals and "," for
 * thousands. The user's own values are returned, and the system locale and environment stay as
 * they were. The last test reruns its own executable in child processes with LC_ALL and LANG set.
 */
#include "platform/NumText.h"
#include "platform/Regional.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::platform;

TEST(Regional, DatesAreWrittenAndReadAsMonthDayYear)
{
    struct Caso {
        QString texto;
        QDate data;
    };
    // Leading zeros and surrounding blanks are accepted. Two-digit years, out-of-range months or
    // days, other separators and trailing text give an invalid date.
    const Caso lidos[] = {
        {"1/5/2026", QDate(2026, 1, 5)},
        {" 12/31/1999 ", QDate(1999, 12, 31)},
        {"01/05/2026", QDate(2026, 1, 5)},
        {"5.1.2026", QDate()},
        {"13/1/2026", QDate()},
        {"2/30/2026", QDate()},
        {"1/5/26", QDate()},
        {"1/5/2026x", QDate()},
        {"", QDate()},
    };
    // Whatever the default locale of the process says.
    const QLocale antes;
    // A German default would write 5.1.2026, yet reading and writing keep month/day/year.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Caso& c : lidos) EXPECT_EQ(leData(c.texto), c.data) << c.texto.toStdString();
    EXPECT_EQ(textoData(QDate(2026, 1, 5)), "1/5/2026");
    // Restoring the default keeps later tests unaffected. Dates are written without leading zeros.
    QLocale::setDefault(antes);
    EXPECT_EQ(textoData(QDate(1999, 12, 31)), "12/31/1999");
    EXPECT_EQ(textoData(QDate()), "");
}

TEST(Regional, UnknownLocaleValueIsEmpty)
{
    // An unknown key gives an empty text rather than an error.
    EXPECT_EQ(lerInfoLocale(QLocale::c(), 9999), "");
    EXPECT_EQ(lerInfoLocale(QLocale::c(), LOCALE_SDECIMAL), ".");
}

// The user's locale is read from the environment when the program starts, so
// each foreign locale runs in a child process of this same test.
TEST(Regional, ConventionsHoldUnderTheUsersLocaleAndNothingOutsideChanges)
{
    struct Caso {
        const char* locale;
        QString formatoData;
        QString milhares;
        QString decimal;
    };
    const Caso casos[] = {
        {"de_DE.UTF-8", "dd.MM.yy", ".", ","},
        {"pt_PT.UTF-8", "dd/MM/yy", QString(QChar(0x00A0)), ","},
    };

    // The variable is set only in a child started below, so the parent takes the later branch.
    const QByteArray filho = qgetenv("VORN_REGIONAL_FILHO");
    if (!filho.isEmpty()) {
        for (const Caso& c : casos) {
            if (filho != c.locale) continue;
            // The system locale name is the first five characters of the one set, e.g. de_DE.
            ASSERT_EQ(QLocale::system().name(), QString::fromLatin1(c.locale).left(5));
            // The user's own values come back: pt_PT separates thousands with a no-break space.
            const ValoresRegionais originais = forcaDefinicoesRegionais();
            EXPECT_EQ(originais.formatoData, c.formatoData);
            EXPECT_EQ(originais.separadorMilhares, c.milhares);
            EXPECT_EQ(originais.separadorDecimal, c.decimal);

            // The program's conventions, in Qt and in the C library.
            EXPECT_EQ(QLocale().decimalPoint(), ".");
            EXPECT_EQ(QLocale().groupSeparator(), ",");
            EXPECT_EQ(QLocale().toString(1234.5), "1234.5");
            EXPECT_EQ(QLocale().toDouble("2.5"), 2.5);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.1f", 1.5);
            EXPECT_STREQ(buf, "1.5");
            EXPECT_EQ(numText(1234.5), "1234.5");
            // A comma is not a decimal point, so reading stops at it.
            EXPECT_EQ(leadingNumber(u"3,5"), 3.0);
            EXPECT_EQ(textoData(QDate(2026, 1, 5)), "1/5/2026");

            // Nothing outside the process: the user's locale and environment stay.
            EXPECT_EQ(QLocale::system().name(), QString::fromLatin1(c.locale).left(5));
            // LC_ALL still holds what the parent set.
            EXPECT_EQ(qgetenv("LC_ALL"), c.locale);
        }
        // The child's gtest result becomes its exit code, which the parent checks.
        return;
    }

    for (const Caso& c : casos) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", c.locale);
        env.insert("LANG", c.locale);
        env.insert("VORN_REGIONAL_FILHO", c.locale);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this same test binary, filtered to this one test, under the foreign locale.
        p.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Regional.ConventionsHoldUnderTheUsersLocaleAndNothingOutsideChanges"});
        ASSERT_TRUE(p.waitForFinished(120000)) << c.locale;
        const QByteArray saida = p.readAll();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.locale;
        // A failed check in the child gives a non-zero exit, and the merged output is printed with
        // it.
        EXPECT_EQ(p.exitCode(), 0) << c.locale << "\n" << saida.toStdString();
    }
}

/*
 * Tests for the number text routines, which do not depend on the process locale. numText writes
 * doubles with 15 and floats with 7 significant digits, using E exponents. leadingNumber and
 * related functions read a number at the start of a text (decimal, &H hex, &O octal) and never
 * give infinity or negative zero. formatMask lays a value out by a mask of 0, # and a point, and
 * roundHalfEven32 rounds to int32 or throws. Several tests compare these routines with slow
 * references built on std::to_chars, over hundreds of thousands of random and chosen doubles.
 */
#include "platform/NumText.h"
#include "support/ImprimeQt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace vorn;

namespace {

TEST(NumText, DoubleText)
{
    // A value needing more than 15 whole digits, like 1e15, or below 0.0001, like 0.00001, takes
    // the exponent form, with at least two exponent digits.
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {45, "45"},
        {45.3, "45.3"},
        {123456.78, "123456.78"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"}, // 15 significant digits hide the binary tail
        {1.0 / 3.0, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E+15"},
        {9999999999999999.0, "1E+16"}, // rounding to 15 digits moves the exponent
        {1.5e20, "1.5E+20"},
        {-1e300, "-1E+300"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.5e-7, "1.5E-07"},
        {0.000123456, "0.000123456"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(numText(c.v), QString::fromUtf8(c.text)) << c.text;
}

// The 15-digit general form by the standard library's exact rounding.
struct TextoExacto {
    // Both zeros compare equal here, so -0.0 also gives "0", as numText does, where to_chars would
    // write "-0".
    explicit TextoExacto(double v)
    {
        if (v == 0) {
            buf[0] = '0';
            fim = buf + 1;
            return;
        }
        fim = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr;
        // to_chars writes a lower-case e, while numText writes E.
        std::replace(buf, fim, 'e', 'E');
    }
    QLatin1StringView texto() const { return {buf, fim}; }
    // 64 bytes hold 15 digits with sign, point and exponent many times over.
    char buf[64];
    char* fim = buf;
};

TEST(NumText, DoubleTextRoundsAsTheExactFifteenDigitForm)
{
    // A fixed seed makes every run test the same values, so a failure repeats.
    std::mt19937_64 g(42);
    std::vector<double> v;
    // Any bit pattern, coordinates of the mainland, and the values whose
    // shortest form has 16 digits ending in 5 (the half between two
    // 15-digit forms) or 9s that carry into a new digit.
    for (int i = 0; i < 200000; ++i) {
        double d;
        const std::uint64_t b = g();
        // Random bit patterns reach every exponent and subnormals. NaN and infinities are left out
        // because to_chars spells them differently from numText's "NaN" and "Inf".
        std::memcpy(&d, &b, sizeof d);
        if (std::isfinite(d)) v.push_back(d);
    }
    std::uniform_real_distribution<double> lat(36.9, 42.2), lon(-9.6, -6.1), m(-1e6, 1e6);
    for (int i = 0; i < 100000; ++i) v.insert(v.end(), {lat(g), lon(g), m(g), m(g) / 7});
    std::uniform_int_distribution<std::int64_t> quinze(100000000000000, 999999999999999);
    for (int i = 0; i < 50000; ++i) {
        const std::int64_t k = quinze(g);
        for (const int e : {-20, -16, -14, -13, -5, 0, 3, 10}) {
            // k has 15 digits, so "5" makes a 16-digit value at the half between two 15-digit
            // forms and "4999" one just below it. The nearest double may fall on either side,
            // which is why exact rounding is the reference.
            v.push_back(std::stod(std::to_string(k) + "5e" + std::to_string(e)));
            v.push_back(std::stod(std::to_string(k) + "4999e" + std::to_string(e)));
        }
    }
    // Hand-picked values: 9.9999999999999995 carries into 10, 999999999999999.5 into 1E+15, and
    // 5e-324 and 1.7976931348623157e308 are the smallest subnormal and the largest finite double.
    for (const double d : {9.9999999999999995, 99999999999999.95, 0.00099999999999999995, 1e15, 999999999999999.5, 1e-5,
                           1e-4, 123456789012345.6, 5e-324, 1.7976931348623157e308})
        v.push_back(d);
    for (const double d : v) {
        ASSERT_EQ(numText(d), TextoExacto(d).texto()) << std::hexfloat << d;
        ASSERT_EQ(numText(-d), TextoExacto(-d).texto()) << std::hexfloat << d;
    }
}

TEST(NumText, FloatText)
{
    const struct {
        float v;
        const char* text;
    } cases[] = {
        {7.3f, "7.3"},           {312.5f, "312.5"},      {-57238.484375f, "-57238.48"},
        {1234567.0f, "1234567"}, {10000000.0f, "1E+07"}, {0.1f, "0.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(numText(c.v), QString::fromUtf8(c.text)) << c.text;
}

TEST(NumText, TextIgnoresProcessLocale)
{
    // A null locale only queries the current setting, which is saved for the restore at the end.
    // EXPECT checks do not return, so that restore runs whenever a locale was set.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "pt_PT.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_EQ(numText(45.3), QStringLiteral("45.3"));
    EXPECT_EQ(leadingNumber(u"45.3"), 45.3);
    EXPECT_EQ(formatMask(12.345, u"##0.00"), QStringLiteral("12.35"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Reading stops at the first character that cannot continue the number. "1.2.3" gives 1.2, "&H1Ag"
// gives 0x1A = 26, and "&O78" gives 7 because 8 is not octal; "0110" is read as decimal.
TEST(NumText, LeadingNumber)
{
    const struct {
        const char16_t* text;
        double v;
        bool starts;
        bool beyondDouble = false; // leadingNumberInRange has none
    } cases[] = {
        {u"", 0, false},
        {u"abc", 0, false},
        {u"12a", 12, true},
        {u"0110", 110, true},
        {u"  \t\n-3.5xyz", -3.5, true},
        {u"+7", 7, true},
        {u".5", 0.5, true},
        {u"-.25", -0.25, true},
        {u"5.", 5, true},
        {u".", 0, false},
        {u"-", 0, false},
        {u"- 5", 0, false},
        {u"1.2.3", 1.2, true},
        {u"1e3", 1000, true},
        {u"1.5E-2x", 0.015, true},
        {u"2E", 2, true}, // exponent without digits is not read
        {u"2E+", 2, true},
        {u"3e+2", 300, true},
        {u"39º", 39, true},
        {u"12.5'", 12.5, true},
        {u"&HFF", 255, true},
        {u"&hff", 255, true},
        {u"  &H1Ag", 26, true},
        {u"&O17", 15, true},
        {u"&o78", 7, true},
        {u"&H", 0, false},
        {u"&O9", 0, false},
        {u"&X1", 0, false},
        {u"1E400", 0, true, true}, // beyond a double reads 0, never infinity
        {u"-1E400", 0, true, true},
        {u" 1.5E+309x", 0, true, true},
        {u"1E-400", 0, true},
        {u"NaN", 0, false},
        {u"Inf", 0, false},
        {u"\r5", 0, false}, // only blanks, tabs and line feeds are skipped
        {u"\u00A05", 0, false},
        {u"-0", 0, true},
    };
    for (const auto& c : cases) {
        const QString t = QString::fromUtf16(c.text);
        const double v = leadingNumber(t);
        EXPECT_EQ(v, c.v) << t.toStdString();
        // Neither form gives negative zero, so "-0" and a negative underflow read as +0.
        EXPECT_FALSE(std::signbit(v) && v == 0) << t.toStdString();
        EXPECT_EQ(startsWithNumber(t), c.starts) << t.toStdString();
        const std::optional<double> enquadrado = leadingNumberInRange(t);
        // Only overflow leaves leadingNumberInRange empty: "1E-400" underflows to 0 and still
        // counts as in range.
        EXPECT_EQ(!enquadrado, c.beyondDouble) << t.toStdString();
        if (enquadrado) EXPECT_EQ(*enquadrado, c.v) << t.toStdString();
    }
}

TEST(NumText, LeadingNumberOfHugeTextsStaysFinite)
{
    // Four hundred nines overflow and read as 0. Five thousand threes after "0." still read to
    // within four ulps of 1/3.
    EXPECT_EQ(leadingNumber(QString(400, u'9')), 0.0); // overflow
    EXPECT_EQ(leadingNumber(QStringLiteral("&H") + QString(400, u'F')), 0.0);
    EXPECT_FALSE(leadingNumberInRange(QString(400, u'9')).has_value());
    EXPECT_FALSE(leadingNumberInRange(QStringLiteral("&H") + QString(400, u'F')).has_value());
    EXPECT_DOUBLE_EQ(leadingNumber(QStringLiteral("0.") + QString(5000, u'3')), 1.0 / 3.0);
}

// The whole text must be one number, with only blanks or tabs around it: "8º" and "8 9" give none.
// Overflow gives none while underflow gives 0.
TEST(NumText, WholeNumber)
{
    const struct {
        const char16_t* text;
        std::optional<double> v;
    } cases[] = {
        {u"8", 8.0}, {u" 8.5\t", 8.5}, {u"-7", -7.0}, {u"&H10", 16.0}, {u"1E3", 1000.0}, {u"", {}},
        {u"  ", {}}, {u"8º", {}},      {u"8 9", {}},  {u"abc", {}},    {u"1E400", {}},   {u"1E-400", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wholeNumber(QString::fromUtf16(c.text)), c.v) << QString::fromUtf16(c.text).toStdString();
}

// numTextValue is the double rounded to the 15 digits numText writes, checked by reading that text
// back. Infinity gives 0, just as leadingNumber reads "Inf" as 0.
TEST(NumText, NumTextValueIsTheReadBackOfTheText)
{
    for (double v : {0.0, 5.7274, 59.182, 1.0 / 3.0, 0.1 + 0.2, 2.0 / 3.0 * 1e20, -123456789.123456789, 1e15 + 1,
                     12345678901234567.0, 1e-300, 7.0,
                     // exactly at a half of the 15th digit, and a bit either side of it
                     1 + std::ldexp(1.0, -15), std::nextafter(1 + std::ldexp(1.0, -15), 2.0),
                     std::nextafter(1 + std::ldexp(1.0, -15), 0.0), 3 + 3 * std::ldexp(1.0, -15),
                     10 + std::ldexp(1.0, -14), 9.999999999999995, 9.9999999999999947})
        EXPECT_EQ(numTextValue(v), leadingNumber(numText(v))) << numText(v).toStdString();
    EXPECT_EQ(numTextValue(std::numeric_limits<double>::infinity()), 0.0);

    // Every magnitude, values near a power of ten, at a half of the 15th
    // digit and between, seconds as typed and as computed.
    std::mt19937_64 gen(15);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> expoente(-12, 17);
    std::vector<double> valores;
    for (int i = 0; i < 20000; ++i) {
        const double v = mantissa(gen) * std::pow(10.0, expoente(gen));
        valores.push_back(v);
        valores.push_back(-v);
        // The double just beside a power of ten, e.g. the one below 1e5, rounds to the power
        // itself at 15 digits.
        valores.push_back(std::nextafter(std::pow(10.0, expoente(gen)), (i % 2) ? 0.0 : 1e300));
        valores.push_back(std::round(mantissa(gen) * 1e14) / 1e14 + 0.5e-14);        // a half of the 15th digit
        valores.push_back(std::round(mantissa(gen) * 6e5) / 1e5 * (i % 2 ? 1 : 10)); // seconds to 4 decimals
    }
    for (double v : valores) ASSERT_EQ(numTextValue(v), leadingNumber(numText(v))) << numText(v).toStdString();
}

TEST(NumText, NumberTextReadsBack)
{
    // Values with at most 15 significant digits come back from their text to within four ulps.
    for (double v : {0.1, -123.456, 1e-5, 6.02214076e23, 200000.0, 39.668257604})
        EXPECT_DOUBLE_EQ(leadingNumber(numText(v)), v) << v;
}

// A half goes to the even neighbour: 100.5 to 100 and 101.5 to 102. -2147483648.5 goes to
// -2147483648, which still fits in int32.
TEST(NumText, RoundHalfEven32)
{
    const struct {
        double v;
        std::int32_t r;
    } cases[] = {
        {100.5, 100},
        {101.5, 102},
        {-100.5, -100},
        {-101.5, -102},
        {0.5, 0},
        {1.5, 2},
        {2.4999, 2},
        {2.5001, 3},
        {-0.4, 0},
        {0, 0},
        {2147483647.4, 2147483647},
        {-2147483648.5, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven32(c.v), c.r) << c.v;

    // 2147483647.5 would round to 2147483648, one past the int32 maximum, so it throws as NaN and
    // infinities do.
    for (double v : {2147483647.5, -2147483649.0, 1e300, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_THROW(roundHalfEven32(v), OverflowError) << v;
}

// A 0 place is always written and a # place only when needed. Unneeded decimals are dropped but
// the point stays, so 3 under "#0.##" is "3.".
TEST(NumText, FormatMask)
{
    const struct {
        double v;
        const char16_t* mask;
        const char* text;
    } cases[] = {
        {5.25, u"000.0", "005.3"}, // half away from zero on the decimal value
        {123.44, u"000.0", "123.4"},
        {359.96, u"000.0", "360.0"},
        {1234.5, u"000.0", "1234.5"}, // more digits than the mask are kept
        {0, u"000.0", "000.0"},
        {0, u"##0.00", "0.00"},
        {12.3, u"##0.00", "12.30"},
        {1234.56, u"##0.00", "1234.56"},
        {12.345, u"##0.00", "12.35"},
        {0.005, u"##0.00", "0.01"},
        {0.004, u"##0.00", "0.00"},
        {3, u"#0.##", "3."},
        {0, u"#0.##", "0."},
        {12.34, u"#0.##", "12.34"},
        {12.345, u"#0.##", "12.35"},
        {9.999, u"#0.##", "10."},
        {12.346, u"##.##", "12.35"},
        {12, u"##.##", "12."},
        {0.5, u"##.##", ".5"},
        {0, u"##.##", "."},
        {0.001, u"##.##", "."},
        {0.995, u"##.##", "1."},
        {90, u"0.##", "90."},
        {45.125, u"0.##", "45.13"},
        {-2.5, u"0.##", "-2.5"},
        {-0.001, u"0.##", "0."}, // no "-" on a value that shows as zero
        {1e20, u"##0.00", "100000000000000000000.00"},
        {7, u"000", "007"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMask(c.v, QString::fromUtf16(c.mask)), QString::fromUtf8(c.text))
            << c.v << " " << QString::fromUtf16(c.mask).toStdString();
}

// A mask's text the slow way: the 15 significant digits as text, rounded
// half away from zero on the digits, then laid out by the mask.
std::string mascaraPorTexto(double v, const std::string& mask)
{
    // The count of 0s in the whole part is the least number of whole digits, and casas is the
    // number of decimal places.
    const auto dot = mask.find('.');
    const std::string inteira = mask.substr(0, dot), fraccao = dot == std::string::npos ? "" : mask.substr(dot + 1);
    const auto minInt = std::count(inteira.begin(), inteira.end(), '0');
    const int casas = int(fraccao.size());
    // With no 0 in the fraction, find_last_of gives npos and npos + 1 wraps to 0, so "0.##" needs
    // no decimals.
    const int minFrac = int(fraccao.find_last_of('0') + 1);
    // The digits and the place of the point.
    std::string d = "0";
    int ponto = 1;
    if (v != 0) {
        char buf[64];
        // Scientific form with 14 decimals gives 15 significant digits. For example 5.25 gives
        // "5.25000000000000e+00", so d is "525000000000000" and ponto is 1.
        const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
        const std::string t(buf, r.ptr);
        d = t.substr(0, 1) + t.substr(2, 14);
        ponto = std::stoi(t.substr(t.find('e') + 1)) + 1;
    }
    // Whole digits of the value in units of the last place.
    std::string u;
    u.reserve(std::size_t(std::max(ponto + casas, 0)) + 1);
    // u holds the digits up to the mask's last place, with zeros past the 15th digit. For 5.25
    // under "000.0", ponto + casas is 2, so u is "52".
    for (int i = 0; i < ponto + casas; ++i) u += i < int(d.size()) && i >= 0 ? d[std::size_t(i)] : '0';
    const int seguinte = ponto + casas;
    // The next digit decides half away from zero on the decimal digits. For 5.25 d[2] is '5', so u
    // becomes "53". For 9.999 under "#0.##" the 9s roll over to "1000".
    if (seguinte >= 0 && seguinte < int(d.size()) && d[std::size_t(seguinte)] >= '5') {
        int i = int(u.size()) - 1;
        while (i >= 0 && u[std::size_t(i)] == '9') u[std::size_t(i--)] = '0';
        if (i >= 0) {
            ++u[std::size_t(i)];
        } else {
            // For 0.005 under "##0.00", ponto is -2, so u is empty and seguinte is 0. Since d[0]
            // is '5', the carry makes u "1", meaning 0.01.
            u.insert(u.begin(), '1');
        }
    }
    // A value below half the last place leaves u empty, which stands for zero.
    if (u.empty()) u = "0";
    while (int(u.size()) < casas + 1) u.insert(u.begin(), '0');
    std::string inteiro = u.substr(0, u.size() - std::size_t(casas)), frac = u.substr(u.size() - std::size_t(casas));
    // Leading zeros go, then the mask's 0s put back its minimum. For example 0.5 under "##.##" has
    // no whole digits and shows ".5".
    inteiro.erase(0, std::min(inteiro.find_first_not_of('0'), inteiro.size()));
    while (std::ptrdiff_t(inteiro.size()) < minInt) inteiro.insert(inteiro.begin(), '0');
    while (int(frac.size()) > minFrac && frac.back() == '0') frac.pop_back();
    // The sign goes only on a value that shows some non-zero digit, so -0.001 under "0.##" is
    // "0.".
    const bool zero = u.find_first_not_of('0') == std::string::npos;
    return (v < 0 && !zero ? "-" : "") + inteiro + (dot == std::string::npos ? "" : "." + frac);
}

// Each of twelve masks is checked on both signs of every value: by formatMask, by
// MascaraNumero::junta appending, and by TextosMascara with a suffix.
TEST(NumText, FormatMaskIsTheDigitsRoundedAsText)
{
    std::vector<double> v = {0,
                             0.05,
                             0.15,
                             0.25,
                             0.35,
                             2.675,
                             1.005,
                             1.015,
                             0.125,
                             0.0005,
                             0.00049999,
                             0.0015,
                             5.25,
                             5.35,
                             359.95,
                             359.96,
                             999.95,
                             999.995,
                             9.995,
                             99.9995,
                             1e-7,
                             9.99999e-8,
                             1e-8,
                             0.5,
                             1.5,
                             2.5,
                             12345.6785,
                             99999999999999.95,
                             123456789012.3455,
                             999999999999999.5,
                             1e15,
                             1e17,
                             1e20,
                             5e-324,
                             1.7976931348623157e308,
                             0.1 + 0.2,
                             1.0 / 3,
                             2.0 / 3,
                             45.125,
                             45.115};
    std::mt19937_64 g(7);
    std::uniform_real_distribution<double> km(0, 700), rumo(0, 360), grande(-1e12, 1e12);
    std::uniform_int_distribution<int> expoente(-9, 16);
    for (int i = 0; i < 1500; ++i) {
        v.insert(v.end(), {km(g), rumo(g), grande(g), std::ldexp(km(g), expoente(g) * 3)});
        // Halves at each of the last places, by their decimal text.
        const long long n = std::uniform_int_distribution<long long>(0, 99999999)(g);
        // n followed by "5e-1" builds n.5, e.g. 123 gives 123.5, and likewise halves at the 2nd to
        // 4th decimals. The "49999999e-8" form lies just below a half.
        for (const char* f : {"5e-1", "5e-2", "5e-3", "5e-4", "49999999e-8"}) {
            const double h = std::stod(std::to_string(n) + f);
            // and the doubles either side of it
            v.insert(v.end(), {std::nextafter(h, 0.0), h, std::nextafter(h, HUGE_VAL)});
        }
    }
    for (int i = 0; i < 3000; ++i) {
        double d;
        const std::uint64_t b = g();
        std::memcpy(&d, &b, sizeof d);
        if (std::isfinite(d)) v.push_back(d);
    }
    for (const char* mask :
         {"000.0", "##0.00", "#0.##", "0.##", "#0.00", "##.##", "000", "#", "0.000", "#.##0", "0.0000", "0."}) {
        const QString m = QString::fromLatin1(mask);
        const MascaraNumero lida(m);
        TextosMascara guardados(m, QStringLiteral("km")); // many values round alike: kept texts are met again
        QString junto;
        for (const double d : v) {
            std::string esperado = mascaraPorTexto(d, mask), negativo = mascaraPorTexto(-d, mask);
            ASSERT_EQ(formatMask(d, m), QLatin1StringView(esperado)) << std::hexfloat << d << " " << mask;
            ASSERT_EQ(formatMask(-d, m), QLatin1StringView(negativo)) << std::hexfloat << d << " " << mask;
            junto.clear();
            // junta appends, so the string is cleared first to compare its text alone.
            lida.junta(junto, -d);
            ASSERT_EQ(junto, QLatin1StringView(negativo)) << std::hexfloat << d << " " << mask;
            // TextosMascara writes the suffix right after the masked digits.
            esperado += "km";
            negativo += "km";
            ASSERT_EQ(guardados.texto(d), QLatin1StringView(esperado)) << std::hexfloat << d << " " << mask;
            ASSERT_EQ(guardados.texto(-d), QLatin1StringView(negativo)) << std::hexfloat << d << " " << mask;
        }
    }
    // juntaFormatMask appends after text already present.
    QString junto = QStringLiteral("a");
    juntaFormatMask(junto, 5.25, u"000.0");
    EXPECT_EQ(junto, QStringLiteral("a005.3"));
}

// TextosInteiros gives numText's text for every value, whole or not, NaN and infinities included.
// The second pass repeats each value, so texts met again must match too.
TEST(NumText, TextosInteirosAreNumText)
{
    TextosInteiros textos;
    const double valores[] = {0,   -0.0, 1,   9,   10,       65535,     65536, 1e15,    1e20,
                              2.5, -3,   0.1, NAN, INFINITY, -INFINITY, 123,   65535.5, 4294967296.0};
    for (int volta = 0; volta < 2; ++volta)
        for (const double v : valores) EXPECT_EQ(textos.texto(v), numText(v)) << v;
}

// Each part keeps its own sign, seconds take two apostrophes, and the degree sign is U+00BA.
TEST(NumText, GmsText)
{
    EXPECT_EQ(gmsText(39, 40, 5), QString::fromUtf8("39º40'5''"));
    EXPECT_EQ(gmsText(-8, -7, -59.182), QString::fromUtf8("-8º-7'-59.182''"));
    EXPECT_EQ(gmsText(0, 0, 0).at(1), QChar(0x00BA));
}

} // namespace

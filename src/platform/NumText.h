#pragma once
// Number and text conventions shared by every module: they hold whatever the
// user's locale is ("." decimal separator, no thousands separator).
#include <QChar>
#include <QString>
#include <QStringView>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vorn {

// The fixed pi used in every degrees/radians conversion.
inline constexpr double PI = 3.14159265358979;

// The sign written after degrees: U+00BA, never U+00B0.
inline constexpr QChar GRAU = QChar(0x00BA);

// Raised where a whole-number rounding leaves the 32-bit range.
class OverflowError : public std::overflow_error {
public:
    OverflowError() : std::overflow_error("Overflow") {}
};

// Default number text: up to 15 significant digits (7 for float), ".",
// no trailing zeros, no leading blank, "-" for negatives. It is the classic
// general format: exponent form when the decimal exponent (after rounding to
// the significant digits) is >= 15 (>= 7 for float) or < -4, with the
// mantissa trimmed, an upper-case "E", the exponent's sign and at least two
// exponent digits ("1E+15", "1.5E-07", "1E+07" for a float). Zero is "0"
// (never "-0"); non-finite values read "NaN", "Inf", "-Inf". Always the C
// conventions, whatever the process locale.
QString numText(double v);
QString numText(float v);
// numText(v) written as ASCII into `buf` (room for 40 characters); gives
// the end of what was written.
char* numTextEm(double v, char* buf);

// Leading-number rule: skips leading blanks, tabs and line feeds, then an
// optional sign, digits, optional "." fraction, optional exponent ("E"/"e",
// optional sign, digits); reading stops at the first other character.
// "&H"/"&O" (either case) read a non-negative hex or octal whole number.
// Anything else (empty included) reads 0. Never throws and never gives a
// non-finite value: a number beyond the range of a double reads 0.
double leadingNumber(QStringView text);

// The leading number as above, or none when that number lies beyond the
// range of a double ("1E400"), which leadingNumber reads 0: callers that
// compute with it fail as an overflow instead.
std::optional<double> leadingNumberInRange(QStringView text);

// True when the text begins with a number by the rule above (after blanks).
bool startsWithNumber(QStringView text);

// Whole-text number: the text, apart from blanks, tabs and line feeds around
// it, must be one number by the rule above; otherwise (empty, trailing
// characters, beyond the range of a double) there is none.
std::optional<double> wholeNumber(QStringView text);

// numTextValue of a value that is not a whole number below 1E15.
double numTextValueNotWhole(double v);

// The value that numText(v) reads back as by the leading-number rule: v
// rounded to 15 significant digits (0 for a non-finite v). No allocation.
// Whole values below 1E15 come back unchanged (zero as +0) without a call.
inline double numTextValue(double v)
{
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) return v + 0.0;
    return numTextValueNotWhole(v);
}

// Whole rounding, half to even (100.5 -> 100, 101.5 -> 102).
// Throws OverflowError outside the 32-bit range or for a non-finite value.
std::int32_t roundHalfEven32(double v);

// Display masks made of "0" (digit always written), "#" (digit written only
// when significant) and an optional "."; the value, taken as its 15-digit
// decimal, is rounded to the mask's last place (half away from zero) and the point is written whenever the
// mask has one ("#0.##": 3 -> "3.", 12.345 -> "12.35"; "##.##": 0.5 -> ".5").
QString formatMask(double v, QStringView mask);
// formatMask(v, mask) appended to `texto`.
void juntaFormatMask(QString& texto, double v, QStringView mask);

// A display mask read once, for many values.
class MascaraNumero {
public:
    explicit MascaraNumero(QStringView mask);
    // formatMask(v, mask) appended to `texto`.
    void junta(QString& texto, double v) const;

    struct Forma {
        qsizetype ponto = -1; // of the '.'; none below 0
        int minInt = 0, casas = 0, minFrac = 0;
    };

private:
    friend class TextosMascara;
    QString mascara_;
    Forma forma_;
};

// formatMask(v, mask) + sufixo for many values of one mask (the lists),
// each written straight into a text of its length.
class TextosMascara {
public:
    TextosMascara(QStringView mask, QString sufixo);
    QString texto(double v);

private:
    MascaraNumero mascara_;
    QString sufixo_;
};

// numText(v), the texts of the whole numbers below 65536 made once and
// shared.
class TextosInteiros {
public:
    QString texto(double v);

private:
    std::vector<QString> textos_;
};

// Degrees-minutes-seconds text: degrees, "º", minutes, "'", seconds, "''",
// each part in default number text, joined without blanks.
QString gmsText(double graus, double minutos, double segundos);

} // namespace vorn

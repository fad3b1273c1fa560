#pragma once
// Number and text conventions shared by every module: they hold whatever the
// user's locale is ("." decimal separator, no thousands separator).
#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <stdexcept>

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
// no trailing zeros, no leading blank, "-" for negatives, exponent form
// ("1E+15", "1E-05") for very large or very small values.
QString numText(double v);
QString numText(float v);

// Leading-number rule: skips blanks, tabs and line feeds, optional sign,
// digits, optional "." fraction, optional exponent; "&H"/"&O" read a hex or
// octal whole number; anything else (empty included) reads 0.
double leadingNumber(QStringView text);

// True when the text begins with a number by the rule above (after blanks).
bool startsWithNumber(QStringView text);

// Whole rounding, half to even (100.5 -> 100, 101.5 -> 102).
// Throws OverflowError outside the 32-bit range or for a non-finite value.
std::int32_t roundHalfEven32(double v);

// Display masks made of "0" (digit always written), "#" (digit written only
// when significant) and an optional "."; the value is rounded to the mask's
// last place (half away from zero) and the point is written whenever the
// mask has one ("#0.##": 3 -> "3.", 12.345 -> "12.35"; "##.##": 0.5 -> ".5").
QString formatMask(double v, QStringView mask);

// Degrees-minutes-seconds text: degrees, "º", minutes, "'", seconds, "''",
// each part in default number text, joined without blanks.
QString gmsText(double graus, double minutos, double segundos);

} // namespace vorn

#include "platform/NumText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace vorn {

namespace {

// Shortest general form with `precision` significant digits, C locale,
// upper-case exponent with sign and at least two digits ("1E+15", "1.5E-07").
template <typename T>
QString generalText(T v, int precision)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
    if (v == 0) return QStringLiteral("0"); // never "-0"
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
    QString out;
    out.reserve(int(res.ptr - buf));
    for (const char* p = buf; p != res.ptr; ++p) out.append(QLatin1Char(*p == 'e' ? 'E' : *p));
    return out;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

int hexValue(QChar c)
{
    if (isDigit(c)) return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}

qsizetype skipBlanks(QStringView t)
{
    qsizetype i = 0;
    while (i < t.size() && isBlank(t[i])) ++i;
    return i;
}

// Position just after "&H"/"&O" with the base, or 0 when the text (from i)
// does not start with such a prefix followed by a valid digit.
int radixPrefix(QStringView t, qsizetype i)
{
    if (i + 2 >= t.size() || t[i] != u'&') return 0;
    const QChar k = t[i + 1];
    if (k == u'H' || k == u'h') return hexValue(t[i + 2]) >= 0 ? 16 : 0;
    if (k == u'O' || k == u'o') return (t[i + 2] >= u'0' && t[i + 2] <= u'7') ? 8 : 0;
    return 0;
}

// Decimal digits of |v| rounded to 15 significant digits: `digits` holds
// them without the point, `pointPos` is where the point goes (may be <= 0
// or beyond the digits).
struct Decimal {
    std::string digits;
    int pointPos = 0;
};

Decimal toDecimal15(double v)
{
    Decimal d;
    if (v == 0) {
        d.digits = "0";
        d.pointPos = 1;
        return d;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', std::size_t(res.ptr - buf)));
    for (const char* p = buf; p != e; ++p)
        if (*p != '.') d.digits.push_back(*p);
    int exp = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exp);
    d.pointPos = exp + 1;
    return d;
}

} // namespace

char* numTextEm(double v, char* buf)
{
    // Zero, non-finite and subnormal values (whose shortest form may hold
    // fewer digits than their 15-digit form) take the general way.
    if (!std::isfinite(v) || std::fabs(v) < std::numeric_limits<double>::min()) {
        const QString t = generalText(v, 15);
        for (QChar c : t) *buf++ = char(c.unicode());
        return buf;
    }
    // The shortest form that reads back as v. With at most 15 digits it is
    // v's 15-digit form; with more, its 16th digit decides the rounding
    // unless it is a 5 of a 16-digit form, where v may lie on either side of
    // the half: then the slower exact rounding.
    char s[40];
    const auto res = std::to_chars(s, s + sizeof s, v, std::chars_format::scientific);
    const char* p = s;
    const bool negativo = *p == '-';
    if (negativo) ++p;
    char dig[24];
    int n = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') dig[n++] = *p;
    int exp = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, exp);
    if (n > 15) {
        if (n == 16 && dig[15] == '5') {
            char e[40];
            const auto r = std::to_chars(e, e + sizeof e, v, std::chars_format::general, 15);
            for (const char* q = e; q != r.ptr; ++q) *buf++ = *q == 'e' ? 'E' : *q;
            return buf;
        }
        const bool sobe = dig[15] >= '5';
        n = 15;
        if (sobe) {
            int k = 14;
            while (k >= 0 && dig[k] == '9') dig[k--] = '0';
            if (k >= 0) {
                ++dig[k];
            } else {
                dig[0] = '1';
                ++exp;
            }
        }
        while (n > 1 && dig[n - 1] == '0') --n;
    }
    char* o = buf;
    if (negativo) *o++ = '-';
    if (exp < -4 || exp >= 15) {
        *o++ = dig[0];
        if (n > 1) {
            *o++ = '.';
            for (int k = 1; k < n; ++k) *o++ = dig[k];
        }
        *o++ = 'E';
        *o++ = exp < 0 ? '-' : '+';
        const int a = exp < 0 ? -exp : exp;
        if (a < 10) *o++ = '0';
        o = std::to_chars(o, o + 8, a).ptr;
    } else if (exp >= 0) {
        for (int k = 0; k <= exp; ++k) *o++ = k < n ? dig[k] : '0';
        if (n > exp + 1) {
            *o++ = '.';
            for (int k = exp + 1; k < n; ++k) *o++ = dig[k];
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int k = 0; k < -exp - 1; ++k) *o++ = '0';
        for (int k = 0; k < n; ++k) *o++ = dig[k];
    }
    return o;
}

QString numText(double v)
{
    char buf[40];
    const char* fim = numTextEm(v, buf);
    return QString::fromLatin1(buf, qsizetype(fim - buf));
}

QString numText(float v) { return generalText(v, 7); }

namespace {

// Scans the leading number from position i (blanks already skipped).
// Returns false when no number starts there; `end` is the position after it.
// `value` is left 0 when the number is beyond the range of a double, and
// `overflow` says so.
bool scanNumber(QStringView text, qsizetype i, double& value, qsizetype& end, bool& overflow)
{
    value = 0;
    overflow = false;
    if (const int base = radixPrefix(text, i)) {
        double v = 0;
        for (i += 2; i < text.size(); ++i) {
            const int d = hexValue(text[i]);
            if (d < 0 || d >= base) break;
            v = v * base + d;
        }
        end = i;
        if (std::isfinite(v))
            value = v;
        else
            overflow = true;
        return true;
    }

    // Collect sign, digits, fraction and exponent as plain ASCII.
    char small[128];
    std::string big;
    std::size_t n = 0;
    auto push = [&](char c) {
        if (n < sizeof small) {
            small[n++] = c;
            return;
        }
        if (big.empty()) big.assign(small, n);
        big.push_back(c);
        ++n;
    };
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool anyDigit = false;
    while (i < text.size() && isDigit(text[i])) {
        push(char(text[i++].unicode()));
        anyDigit = true;
    }
    if (i < text.size() && text[i] == u'.') {
        qsizetype j = i + 1;
        bool fracDigit = false;
        while (j < text.size() && isDigit(text[j])) {
            fracDigit = true;
            ++j;
        }
        if (anyDigit || fracDigit) {
            push('.');
            for (++i; i < j; ++i) push(char(text[i].unicode()));
            anyDigit = true;
        }
    }
    if (!anyDigit) return false;
    if (i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            push('e');
            for (++i; i < text.size() && (i < j || isDigit(text[i])); ++i) push(char(text[i].unicode()));
        }
    }
    end = i;

    const char* first = big.empty() ? small : big.data();
    double v = 0;
    const auto res = std::from_chars(first, first + n, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Tiny values underflow to 0 quietly; only large ones overflow.
        const char* e = static_cast<const char*>(std::memchr(first, 'e', n));
        overflow = !(e && e + 1 < first + n && e[1] == '-');
        return true;
    }
    if (res.ec != std::errc() || !std::isfinite(v)) {
        overflow = true;
        return true;
    }
    if (v != 0) value = negative ? -v : v;
    return true;
}

} // namespace

bool startsWithNumber(QStringView text)
{
    double v;
    qsizetype end;
    bool overflow;
    return scanNumber(text, skipBlanks(text), v, end, overflow);
}

double leadingNumber(QStringView text)
{
    double v;
    qsizetype end;
    bool overflow;
    scanNumber(text, skipBlanks(text), v, end, overflow);
    return v;
}

std::optional<double> leadingNumberInRange(QStringView text)
{
    double v;
    qsizetype end;
    bool overflow;
    scanNumber(text, skipBlanks(text), v, end, overflow);
    if (overflow) return std::nullopt;
    return v;
}

std::optional<double> wholeNumber(QStringView text)
{
    double v;
    qsizetype end;
    bool overflow;
    if (!scanNumber(text, skipBlanks(text), v, end, overflow) || overflow) return std::nullopt;
    for (; end < text.size(); ++end)
        if (!isBlank(text[end])) return std::nullopt;
    return v;
}

namespace {

constexpr double POTENCIAS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The 15 digits of a (> 0) as the whole number m with a rounded to 15
// significant digits being m / 10^k, when they are certain; none where a
// lies outside [1E-7, 1E15) or its decimal is exactly at a half, which the
// text's own rounding settles. m may come out as 1E15 (all nines carried).
bool digitos15(double a, double& m, int& k)
{
    // a * 10^k scaled into [1E14, 1E15): its nearest whole number is the 15
    // digits. The product p and its rounding error e (exact by a fused
    // multiply-add, 10^k being exact) sum to the exact decimal product, so
    // the side of each half next to p is known for certain; only a product
    // exactly at a half is left to the text's own rounding.
    // 10^d for d = -8 .. 15, exact from 1 up.
    static constexpr double decadas[] = {1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,
                                         1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (!(a >= 1e-7 && a < 1e15)) return false;
    // The decimal exponent d from the binary one (d or one below it), then
    // one comparison; a near a negative power of ten may come out one off,
    // which the range test below sends the text's way.
    const int e2 = int((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7ff) - 1023;
    int d = (e2 * 1233) >> 12;
    d += a >= decadas[d + 9];
    k = 14 - d;
    const double p = a * POTENCIAS[k];
    if (!(p >= 1e14 && p < 1e15)) return false;
    const double e = std::fma(a, POTENCIAS[k], -p);
    // p's nearest whole number by adding and taking away 2^52.
    m = (p + 0x1p52) - 0x1p52;
    const double resto = p - m; // in [-0.5, 0.5], exact
    // Signs of (p + e) - (m + 1/2) and (p + e) - (m - 1/2): a rounded sum
    // is zero only when the exact one is.
    const double acima = (resto - 0.5) + e, abaixo = (resto + 0.5) + e;
    if (acima == 0 || abaixo == 0) return false;
    m += acima > 0 ? 1 : (abaixo < 0 ? -1 : 0);
    return true;
}

} // namespace

double numTextValueNotWhole(double v)
{
    if (!std::isfinite(v)) return 0.0;
    // The digits over 10^k, both exact, divide to the double nearest the
    // decimal, as reading the text does.
    double m;
    int k;
    if (digitos15(std::fabs(v), m, k)) return std::copysign(m / POTENCIAS[k], v);
    // A value whose shortest form has at most 15 digits comes back
    // unchanged; the others are rounded through their text.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    int digits = 0;
    for (const char* p = buf; p != res.ptr && *p != 'e'; ++p) digits += (*p >= '0' && *p <= '9');
    if (digits <= 15) return v;
    res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    double r = 0;
    std::from_chars(buf, res.ptr, r, std::chars_format::scientific);
    return std::isfinite(r) ? r : 0.0;
}

std::int32_t roundHalfEven32(double v)
{
    if (!std::isfinite(v)) throw OverflowError();
    double f = std::floor(v);
    const double diff = v - f;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0)) f += 1;
    if (f < -2147483648.0 || f > 2147483647.0) throw OverflowError();
    return static_cast<std::int32_t>(f);
}

namespace {

// The value's 15-digit decimal rounded half away from zero to `casas` (0 to
// 3) places, in units of the last place, when it is certain without the
// text: none for the values digitos15 leaves to the text.
std::optional<std::uint64_t> arredondaMascara(double a, int casas)
{
    if (a < 1e-7) return a == 0 ? std::optional<std::uint64_t>(0) : std::nullopt;
    // Away from a half of the last place, the 15-digit decimal (within
    // 5E-15 of a) rounds as a itself does: t's error is below 2^-53 of t.
    if (a >= 1e-3 && a < 1e9) {
        const double t = a * POTENCIAS[casas];
        const double inteiro = std::floor(t), parte = t - inteiro; // exact
        if (std::fabs(parte - 0.5) > 1e-13 * t) return std::uint64_t(inteiro) + (parte > 0.5 ? 1 : 0);
    }
    double md;
    int k;
    if (!digitos15(a, md, k)) return std::nullopt;
    // The decimal is m / 10^k with k in 0 .. 21 and m at most 1E15.
    const auto m = std::uint64_t(md);
    static constexpr std::uint64_t p10[] = {1ULL,
                                            10ULL,
                                            100ULL,
                                            1000ULL,
                                            10000ULL,
                                            100000ULL,
                                            1000000ULL,
                                            10000000ULL,
                                            100000000ULL,
                                            1000000000ULL,
                                            10000000000ULL,
                                            100000000000ULL,
                                            1000000000000ULL,
                                            10000000000000ULL,
                                            100000000000000ULL,
                                            1000000000000000ULL};
    if (k <= casas) return m * p10[casas - k]; // below 1E18
    const int corte = k - casas;
    if (corte > 15) return 0; // below half of the last place
    const std::uint64_t q = m / p10[corte], resto = m % p10[corte];
    return q + (resto >= p10[corte] / 2 ? 1 : 0);
}

// The parts of a mask that its texts follow from.
MascaraNumero::Forma leMascara(QStringView mask)
{
    MascaraNumero::Forma f;
    f.ponto = mask.indexOf(u'.');
    const QStringView intMask = f.ponto < 0 ? mask : mask.left(f.ponto);
    const QStringView fracMask = f.ponto < 0 ? QStringView() : mask.mid(f.ponto + 1);
    f.minInt = int(intMask.count(u'0'));
    for (QChar c : fracMask) {
        if (c == u'0') {
            f.minFrac = ++f.casas; // zeros after a '#' still count as mandatory
        } else if (c == u'#') {
            ++f.casas;
        }
    }
    return f;
}

// |v| rounded to the mask's last place, in units of that place, where the
// text follows from it alone (the short way); none otherwise.
std::optional<std::uint64_t> unidadesMascara(const MascaraNumero::Forma& f, double v)
{
    if (f.casas > 3 || f.minInt > 20 || !std::isfinite(v)) return std::nullopt;
    return arredondaMascara(std::fabs(v), f.casas);
}

// The text of q units of the mask's last place, written from the right
// ending at `fim`; returns where it begins.
char* unidadesAte(const MascaraNumero::Forma& f, char* fim, std::uint64_t q, bool negativo)
{
    char* p = fim;
    std::uint64_t n = q;
    int fracDigitos = f.casas;
    // Fraction digits, the trailing zeros beyond the mask's zeros left out.
    for (; fracDigitos > f.minFrac && n % 10 == 0; --fracDigitos) n /= 10;
    for (int i = 0; i < fracDigitos; ++i, n /= 10) *--p = char('0' + n % 10);
    if (f.ponto >= 0) *--p = '.';
    int inteiros = 0;
    for (; n > 0; n /= 10, ++inteiros) *--p = char('0' + n % 10);
    for (; inteiros < f.minInt; ++inteiros) *--p = '0';
    if (negativo && q != 0) *--p = '-';
    return p;
}

void escreveUnidades(const MascaraNumero::Forma& f, QString& out, std::uint64_t q, bool negativo)
{
    char buf[64];
    char* const fim = buf + sizeof buf;
    const char* p = unidadesAte(f, fim, q, negativo);
    out += QLatin1String(p, qsizetype(fim - p));
}

} // namespace

MascaraNumero::MascaraNumero(QStringView mask) : mascara_(mask.toString()), forma_(leMascara(mask)) {}

void MascaraNumero::junta(QString& out, double v) const
{
    if (const std::optional<std::uint64_t> q = unidadesMascara(forma_, v))
        escreveUnidades(forma_, out, *q, v < 0);
    else
        juntaFormatMask(out, v, mascara_);
}

TextosMascara::TextosMascara(QStringView mask, QString sufixo) : mascara_(mask), sufixo_(std::move(sufixo)) {}

QString TextosMascara::texto(double v)
{
    const std::optional<std::uint64_t> q = unidadesMascara(mascara_.forma_, v);
    if (!q) {
        QString t;
        mascara_.junta(t, v);
        return t + sufixo_;
    }
    // The digits and the suffix written straight into a text of their length.
    char buf[64];
    char* const fim = buf + sizeof buf;
    const char* p = unidadesAte(mascara_.forma_, fim, *q, v < 0);
    QString t(qsizetype(fim - p) + sufixo_.size(), Qt::Uninitialized);
    QChar* d = t.data();
    for (; p != fim; ++p) *d++ = QLatin1Char(*p);
    std::copy(sufixo_.cbegin(), sufixo_.cend(), d);
    return t;
}

QString TextosInteiros::texto(double v)
{
    if (!(v >= 0 && v < 65536) || std::signbit(v) || v != std::trunc(v)) return numText(v);
    const auto n = std::size_t(v);
    if (textos_.size() <= n) textos_.resize(n + 1);
    if (textos_[n].isNull()) textos_[n] = numText(v);
    return textos_[n];
}

QString formatMask(double v, QStringView mask)
{
    QString out;
    juntaFormatMask(out, v, mask);
    return out;
}

void juntaFormatMask(QString& out, double v, QStringView mask)
{
    if (!std::isfinite(v)) {
        out += numText(v);
        return;
    }
    const MascaraNumero::Forma m = leMascara(mask);
    if (const std::optional<std::uint64_t> q = unidadesMascara(m, v)) {
        escreveUnidades(m, out, *q, v < 0);
        return;
    }
    const qsizetype dot = m.ponto;
    const int places = m.casas, minInt = m.minInt, minFrac = m.minFrac;

    Decimal d = toDecimal15(v);
    // Round half away from zero at `places` decimals, on the decimal digits.
    const int keep = d.pointPos + places; // digits kept
    std::string digits;
    int pointPos = d.pointPos;
    if (keep < 0) {
        digits.assign(1, '0');
        pointPos = 1;
    } else if (keep >= int(d.digits.size())) {
        digits = d.digits;
    } else {
        digits = d.digits.substr(0, std::size_t(keep));
        if (d.digits[std::size_t(keep)] >= '5') {
            int k = keep - 1;
            while (k >= 0 && digits[std::size_t(k)] == '9') digits[std::size_t(k--)] = '0';
            if (k >= 0) {
                ++digits[std::size_t(k)];
            } else {
                digits.insert(digits.begin(), '1');
                ++pointPos;
            }
        }
        if (digits.empty()) {
            digits.assign(1, '0');
            pointPos = 1;
        }
    }

    // Whole and fraction digit strings.
    std::string whole, frac;
    for (int k = 0; k < pointPos; ++k) whole.push_back(k < int(digits.size()) ? digits[std::size_t(k)] : '0');
    for (int k = pointPos; k < pointPos + places; ++k)
        frac.push_back(k >= 0 && k < int(digits.size()) ? digits[std::size_t(k)] : '0');
    whole.erase(0, whole.find_first_not_of('0') == std::string::npos ? whole.size() : whole.find_first_not_of('0'));
    while (int(whole.size()) < minInt) whole.insert(whole.begin(), '0');
    while (int(frac.size()) > minFrac && frac.back() == '0') frac.pop_back();

    const bool zero =
        whole.find_first_not_of('0') == std::string::npos && frac.find_first_not_of('0') == std::string::npos;
    if (v < 0 && !zero) out += u'-';
    out += QLatin1String(whole.data(), qsizetype(whole.size()));
    if (dot >= 0) {
        out += u'.';
        out += QLatin1String(frac.data(), qsizetype(frac.size()));
    }
}

QString gmsText(double graus, double minutos, double segundos)
{
    return numText(graus) + GRAU + numText(minutos) + u'\'' + numText(segundos) + QStringLiteral("''");
}

} // namespace vorn

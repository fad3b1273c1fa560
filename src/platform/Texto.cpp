#include "platform/Texto.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn::platform {

bool utf8BemFormado(QByteArrayView bytes)
{
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (u[i] < 0x80) {
            ++i;
            // Eight plain ASCII bytes at a time.
            std::uint64_t oito = 0;
            while (i + 8 <= n && (std::memcpy(&oito, u + i, 8), (oito & 0x8080808080808080ULL) == 0)) i += 8;
            continue;
        }
        const auto continuacao = [&](qsizetype k) { return i + k < n && (u[i + k] & 0xC0) == 0x80; };
        const unsigned char a = u[i];
        if (a >= 0xC2 && a <= 0xDF) {
            if (!continuacao(1)) return false;
            i += 2;
        } else if (a >= 0xE0 && a <= 0xEF) {
            if (!continuacao(1) || !continuacao(2)) return false;
            const unsigned char b = u[i + 1];
            if ((a == 0xE0 && b < 0xA0) || (a == 0xED && b >= 0xA0)) return false; // too long, a surrogate
            i += 3;
        } else if (a >= 0xF0 && a <= 0xF4) {
            if (!continuacao(1) || !continuacao(2) || !continuacao(3)) return false;
            const unsigned char b = u[i + 1];
            if ((a == 0xF0 && b < 0x90) || (a == 0xF4 && b >= 0x90)) return false; // too long, beyond U+10FFFF
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

namespace {

// The database engine's reading of UTF-8 into UTF-16, byte for byte as it
// does it: a lead byte takes every continuation byte after it; a value
// below U+0080 from more than one byte, a surrogate, U+FFFE and U+FFFF
// become U+FFFD; a byte that cannot lead stands for the character of its
// own value; a value beyond U+FFFF is written as the engine writes it. The
// one difference: U+FFFE and U+FFFF in their own three bytes are kept.
QString comoOMotorLe(QByteArrayView bytes)
{
    static constexpr unsigned char kInicio[64] = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
    };
    const auto* z = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const fim = z + bytes.size();
    QString r;
    r.reserve(bytes.size());
    while (z < fim) {
        const unsigned char* const inicio = z;
        std::uint32_t c = *z++;
        if (c >= 0xC0) {
            c = kInicio[c - 0xC0];
            while (z != fim && (*z & 0xC0) == 0x80) c = (c << 6) + (0x3F & *z++);
            const bool naoCaracter = (c & 0xFFFFFFFE) == 0xFFFE;
            if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (naoCaracter && !(z - inicio == 3 && *inicio == 0xEF)))
                c = 0xFFFD;
        }
        if (c <= 0xFFFF) {
            r += QChar(char16_t(c));
        } else {
            const std::uint32_t b0 = ((c >> 10) & 0x3F) + (((c - 0x10000) >> 10) & 0xC0);
            const std::uint32_t b1 = 0xD8 + (((c - 0x10000) >> 18) & 0x03);
            const std::uint32_t b2 = c & 0xFF, b3 = 0xDC + ((c >> 8) & 0x03);
            r += QChar(char16_t((b0 & 0xFF) | (b1 & 0xFF) << 8));
            r += QChar(char16_t((b2 & 0xFF) | (b3 & 0xFF) << 8));
        }
    }
    return r;
}

} // namespace

QString textoDeUtf8(QByteArrayView bytes)
{
    if (!utf8BemFormado(bytes)) return comoOMotorLe(bytes);
    // Qt's plain decoding drops a leading byte-order mark.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

namespace {

void junta(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// Appends the full canonical decomposition of `c`.
void decompoe(char32_t c, std::vector<char32_t>& out)
{
    if (QChar::decompositionTag(c) != QChar::Canonical) {
        out.push_back(c);
        return;
    }
    for (char32_t p : QChar::decomposition(c).toUcs4()) decompoe(p, out);
}

// Canonical order: each run of combining marks by combining class, stably.
void ordenaMarcas(std::vector<char32_t>& d)
{
    for (std::size_t i = 0; i < d.size();) {
        std::size_t j = i;
        while (j < d.size() && QChar::combiningClass(d[j]) != 0) ++j;
        if (j - i > 1)
            std::stable_sort(d.begin() + std::ptrdiff_t(i), d.begin() + std::ptrdiff_t(j), [](char32_t a, char32_t b) {
                return QChar::combiningClass(a) < QChar::combiningClass(b);
            });
        i = j == i ? i + 1 : j;
    }
}

// The canonical decomposition (NFD) of a text, in time linear in the text.
std::vector<char32_t> decomposicao(QStringView texto)
{
    std::vector<char32_t> d;
    d.reserve(std::size_t(texto.size()));
    for (char32_t c : texto.toUcs4()) decompoe(c, d);
    ordenaMarcas(d);
    return d;
}

// The primary composite of a starter and the character after it, or 0 when
// there is none; each pair asked of Qt once per thread.
char32_t composto(char32_t inicial, char32_t c)
{
    thread_local QHash<quint64, char32_t> pares;
    const quint64 chave = (quint64(inicial) << 32) | c;
    const auto it = pares.constFind(chave);
    if (it != pares.cend()) return *it;
    QString par;
    junta(par, inicial);
    junta(par, c);
    const QList<uint> n = par.normalized(QString::NormalizationForm_C).toUcs4();
    const char32_t r = n.size() == 1 ? char32_t(n.front()) : 0;
    if (pares.size() < 65536) pares.insert(chave, r);
    return r;
}

// The canonical composition (NFC) of a text in canonical order, in time
// linear in the text (Qt's own normalization is quadratic in the characters
// it decomposes).
QString composicao(const std::vector<char32_t>& d)
{
    QString out;
    out.reserve(qsizetype(d.size()));
    std::vector<char32_t> r;
    r.reserve(d.size());
    std::size_t inicial = 0; // place in r of the last starter
    bool temInicial = false;
    int ultimaClasse = 0;
    for (char32_t c : d) {
        const int classe = QChar::combiningClass(c);
        // A mark joins the last starter when nothing between blocks it.
        const bool livre = temInicial && (r.size() == inicial + 1 || (ultimaClasse != 0 && ultimaClasse < classe));
        if (const char32_t k = livre ? composto(r[inicial], c) : 0) {
            r[inicial] = k;
            continue;
        }
        if (classe == 0) {
            inicial = r.size();
            temInicial = true;
        }
        ultimaClasse = classe;
        r.push_back(c);
    }
    for (char32_t c : r) junta(out, c);
    return out;
}

} // namespace

QString dobraTexto(const QString& texto)
{
    // Below U+0300 there is no combining mark, and every letter but "İ"
    // folds to the composition of its folded decomposition: such a text
    // folds letter by letter.
    if (std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.unicode() < 0x300 && c.unicode() != 0x130; }))
        return texto.toCaseFolded();
    // Each letter of the decomposition folded, and what a folded letter
    // decomposes into (in turn folded); then in canonical order again, since
    // folding may make a mark a letter ("ͅ" folds to "ι").
    std::vector<char32_t> d;
    d.reserve(std::size_t(texto.size()));
    for (char32_t c : decomposicao(texto)) {
        const char32_t f = QChar::toCaseFolded(c);
        if (f == c || QChar::decompositionTag(f) != QChar::Canonical) {
            d.push_back(f);
            continue;
        }
        for (char32_t p : decomposicao(QString::fromUcs4(&f, 1))) d.push_back(QChar::toCaseFolded(p));
    }
    ordenaMarcas(d);
    return composicao(d);
}

QString decomposicaoCanonica(QStringView texto)
{
    QString out;
    out.reserve(texto.size());
    for (char32_t c : decomposicao(texto)) junta(out, c);
    return out;
}

QString semMarcas(QStringView texto)
{
    QString out;
    out.reserve(texto.size());
    for (char32_t c : decomposicao(texto))
        if (QChar::category(c) != QChar::Mark_NonSpacing) junta(out, c);
    return out;
}

QStringView letrasBase(QStringView dobrado, QString& espaco)
{
    // Plain ASCII is its own base; Latin letters lose their marks one by
    // one (the same as the decomposition of the whole text without its
    // marks); any other text is decomposed whole.
    qsizetype i = 0;
    while (i < dobrado.size() && dobrado[i].unicode() < 0x80) ++i;
    if (i == dobrado.size()) return dobrado;
    espaco.resize(0);
    espaco.append(dobrado.left(i));
    const auto acrescenta = [&](auto&& proprio, QChar c) -> bool {
        if (c.unicode() < 0x80) {
            espaco.append(c);
            return true;
        }
        if (c.category() == QChar::Mark_NonSpacing) return true;
        if (c.unicode() >= 0x250) return false;
        if (c.decompositionTag() == QChar::Canonical) {
            for (QChar d : c.decomposition())
                if (!proprio(proprio, d)) return false;
            return true;
        }
        espaco.append(c);
        return true;
    };
    for (; i < dobrado.size(); ++i)
        if (!acrescenta(acrescenta, dobrado[i])) {
            espaco = semMarcas(dobrado);
            break;
        }
    return espaco;
}

int comparaTexto(const QString& a, const QString& b)
{
    const QString fa = dobraTexto(a), fb = dobraTexto(b);
    if (fa == fb) return 0;
    QString ea, eb;
    const int base = letrasBase(fa, ea).compare(letrasBase(fb, eb));
    if (base != 0) return base < 0 ? -1 : 1;
    return fa.compare(fb) < 0 ? -1 : 1;
}

QString dobraTextoCompleto(const QString& texto)
{
    // Qt's upper case is the full mapping ("ß" is "SS", "ᾳ" is "ΑΙ").
    return dobraTexto(dobraTexto(texto).toUpper());
}

} // namespace vorn::platform

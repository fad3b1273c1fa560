#include "platform/Texto.h"

#include <QStringDecoder>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <random>

using namespace vorn::platform;

namespace {

QString u(const char16_t* t) { return QString::fromUtf16(t); }

// A character as it stands (Qt's fromUcs4 and fromUtf16 drop a leading
// byte-order mark).
QString um(char32_t c)
{
    if (!QChar::requiresSurrogates(c)) return QString(QChar(char16_t(c)));
    const QChar par[] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    return QString(par, 2);
}

QString de(std::initializer_list<char32_t> pontos)
{
    QString s;
    for (char32_t c : pontos) s += um(c);
    return s;
}

std::string hexa(const QString& s)
{
    std::string r;
    for (QChar c : s) r += QString::number(c.unicode(), 16).toStdString() + " ";
    return r;
}

// Case folding as Unicode defines matching without regard to case and form:
// the canonical decomposition folded, composed again; by Qt's own
// normalization.
QString dobraDeReferencia(const QString& s)
{
    return s.normalized(QString::NormalizationForm_D).toCaseFolded().normalized(QString::NormalizationForm_C);
}

// The characters that case or form may change: every assigned one but the
// private ones and the letters of no case that have no decomposition (the
// ideographs, most of them).
bool comCasoOuForma(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse: return false;
    case QChar::Letter_Other: return QChar::decompositionTag(c) != QChar::NoDecomposition;
    default: return true;
    }
}

} // namespace

TEST(Utf8BemFormado, CharactersInTheirShortestFormOnly)
{
    struct Caso {
        QByteArray bytes;
        bool bemFormado;
    };
    const Caso casos[] = {
        {"", true},
        {"Évora", true},
        {"\xEF\xBB\xBF"
         "com marca",
         true},
        {"n\xEF\xBF\xBEo \xEF\xBF\xBF", true}, // U+FFFE and U+FFFF are characters too
        {"\xF4\x8F\xBF\xBF", true},
        {QByteArray("a\0b", 3), true},
        {"cortado \xC3", false},
        {"\xE2\x82", false},
        {"longo \xC0\xAF", false},
        {"\xE0\x80\x80", false},
        {"\xF0\x80\x80\x80", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\x80", false},
        {"\xFF", false},
        {"\xC3\xA9\xA9", false},
    };
    for (const Caso& c : casos) EXPECT_EQ(utf8BemFormado(c.bytes), c.bemFormado) << c.bytes.toHex().toStdString();
}

// Every byte string reads as the engine reads it into UTF-16 (a query
// through Qt), but for U+FFFE and U+FFFF in their own three bytes, which
// are kept; a well-formed text reads as exactly its characters.
TEST(TextoDeUtf8, ReadsAsTheEngineButKeepsEveryCharacter)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &h), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> fecha(h, sqlite3_close);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT CAST(? AS TEXT)", -1, &st, nullptr), SQLITE_OK);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> fim(st, sqlite3_finalize);
    const auto doMotor = [&](const QByteArray& b) {
        sqlite3_bind_blob(st, 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        const QString r(static_cast<const QChar*>(sqlite3_column_text16(st, 0)), sqlite3_column_bytes16(st, 0) / 2);
        sqlite3_reset(st);
        return r;
    };
    const auto comMarcasProprias = [](const QByteArray& b) {
        return b.contains("\xEF\xBF\xBE") || b.contains("\xEF\xBF\xBF");
    };
    // Bytes that lead, continue and stand alone, most of them.
    const unsigned char frequentes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBB, 0xBE, 0xBF,
                                        0xC0, 0xC1, 0xC2, 0xC3, 0xCF, 0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF,
                                        0xF0, 0xF1, 0xF4, 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFE, 0xFF};
    std::mt19937 g(36);
    int bemFormados = 0;
    for (int k = 0; k < 100000; ++k) {
        QByteArray b(qsizetype(g() % 12), '\0');
        for (char& c : b) c = char(g() % 3 ? frequentes[g() % sizeof frequentes] : g());
        const QString lido = textoDeUtf8(b);
        if (utf8BemFormado(b)) {
            ++bemFormados;
            QStringDecoder exacto(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            ASSERT_EQ(lido, QString(exacto.decode(b))) << b.toHex().toStdString();
        }
        if (!comMarcasProprias(b)) ASSERT_EQ(lido, doMotor(b)) << b.toHex().toStdString();
    }
    EXPECT_GT(bemFormados, 1000);
    const QByteArray marcados[] = {"\xEF\xBB\xBF"
                                   "a",
                                   "\xEF\xBB\xBF\xEF\xBB\xBF",
                                   "\xEF\xBF\xBE"
                                   "a\xEF\xBF\xBF",
                                   "\xEF\xBF\xBE\xC3"};
    const QString esperados[] = {de({0xFEFF, 'a'}), de({0xFEFF, 0xFEFF}), de({0xFFFE, 'a', 0xFFFF}),
                                 de({0xFFFE, 0xFFFD})};
    for (std::size_t i = 0; i < std::size(marcados); ++i)
        EXPECT_EQ(textoDeUtf8(marcados[i]), esperados[i]) << marcados[i].toHex().toStdString();
}

// Folding decomposes before it folds: every character folds as Unicode's
// matching without regard to case and form says, and as its own canonical
// decomposition does ("İ" and "I" with a combining dot, the Greek letters
// with ypogegrammeni and their decompositions).
TEST(DobraTexto, EveryCharacterFoldsAsItsDecompositionAndAsTheReference)
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (!comCasoOuForma(c)) continue;
        const QString s = um(c);
        const QString f = dobraTexto(s);
        ASSERT_EQ(f, dobraDeReferencia(s)) << std::hex << unsigned(c);
        ASSERT_EQ(dobraTexto(s.normalized(QString::NormalizationForm_D)), f) << std::hex << unsigned(c);
    }
    struct Caso {
        const char16_t *a, *b;
    };
    const Caso iguais[] = {
        {u"PVİ-1", u"PVI\u0307-1"},          {u"PVİ-1", u"pvi\u0307-1"},   {u"\u1F88", u"\u1F08\u0345"},
        {u"\u1F88", u"\u0391\u0313\u0345"},  {u"\u1F80", u"\u1F00\u03B9"}, {u"\u1FFC", u"\u03C9\u0345"},
        {u"a\u0345\u0301", u"\u00E1\u03B9"}, // the folded mark becomes a letter after the accent
        {u"Évora", u"E\u0301VORA"},
    };
    for (const Caso& c : iguais) {
        EXPECT_EQ(dobraTexto(u(c.a)), dobraTexto(u(c.b))) << hexa(u(c.a)) << "/ " << hexa(u(c.b));
        EXPECT_EQ(comparaTexto(u(c.a), u(c.b)), 0) << hexa(u(c.a)) << "/ " << hexa(u(c.b));
    }
    // Text order keeps one letter for one.
    EXPECT_NE(comparaTexto(u(u"Straße"), u(u"strasse")), 0);
}

// The kept toponym table folds Latin-1 names letter by letter: no two
// Latin-1 letters fold otherwise together than apart.
TEST(DobraTexto, Latin1FoldsLetterByLetter)
{
    for (char16_t a = 0; a < 0x100; ++a)
        for (char16_t b = 0; b < 0x100; ++b) {
            const QString par = QString(QChar(a)) + QChar(b);
            ASSERT_EQ(dobraTexto(par), dobraTexto(QString(QChar(a))) + dobraTexto(QString(QChar(b))))
                << std::hex << unsigned(a) << " " << unsigned(b);
        }
}

// The base letters of a folded text are its decomposition without the
// non-spacing marks, whichever way they are found.
TEST(LetrasBase, AsTheFoldedTextWithoutItsMarks)
{
    const char16_t* textos[] = {u"evora",
                                u"Évora",
                                u"São Brás de Alportel",
                                u"Ǆemal",
                                u"PVİ-1",
                                u"\u1F88ς",
                                u"Tiếng Việt",
                                u"\u212Bngstrom",
                                u"µ",
                                u"\uD55C\uAD6D",
                                u"a\u0301b",
                                u"\U0001D15E\u00E7",
                                u""};
    for (const char16_t* t : textos) {
        const QString dobrado = dobraTexto(u(t));
        QString espaco;
        EXPECT_EQ(letrasBase(dobrado, espaco).toString(), semMarcas(dobrado)) << hexa(dobrado);
    }
}

// The wider folding: every case mapping of a character, full ones too
// ("ß" is "SS" in capitals), folds as the character does; letters whose
// full folding takes two letters fold alike with them.
TEST(DobraTextoCompleto, EveryCaseMappingFoldsAlike)
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (!comCasoOuForma(c)) continue;
        const QString s = um(c);
        const QString f = dobraTextoCompleto(s);
        ASSERT_EQ(dobraTextoCompleto(s.toUpper()), f) << std::hex << unsigned(c);
        ASSERT_EQ(dobraTextoCompleto(s.toLower()), f) << std::hex << unsigned(c);
        ASSERT_EQ(dobraTextoCompleto(f), f) << std::hex << unsigned(c);
        ASSERT_EQ(dobraTextoCompleto(s.normalized(QString::NormalizationForm_D)), f) << std::hex << unsigned(c);
    }
    struct Caso {
        const char16_t *a, *b;
    };
    const Caso iguais[] = {
        {u"Straße", u"STRASSE"},
        {u"Straße", u"strasse"},
        {u"STRA\u1E9EE", u"strasse"},
        {u"\uFB00", u"FF"},
        {u"\u1FB3", u"\u03B1\u03B9"},
        {u"\u1F88", u"\u1F00\u03B9"},
        {u"\u0149", u"\u02BCN"},
        {u"İ", u"i\u0307"},
        {u"Se\u0301nha", u"SÉNHA"},
        {u"\u01F0", u"J\u030C"},
        {u"\u0390", u"\u0399\u0308\u0301"},
    };
    for (const Caso& c : iguais)
        EXPECT_EQ(dobraTextoCompleto(u(c.a)), dobraTextoCompleto(u(c.b))) << hexa(u(c.a)) << "/ " << hexa(u(c.b));
    EXPECT_NE(dobraTextoCompleto(u(u"Straße")), dobraTextoCompleto(u(u"Strase")));
}

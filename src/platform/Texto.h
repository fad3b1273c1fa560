#pragma once
// Text as the program reads and compares it, written once for every reader:
// the reading of a text's UTF-8 bytes (the database's columns, collation and
// functions, the settings file's encoding), the folding that text order and
// patterns compare, the letters without their accents, the text order, and
// the wider folding that looks for a secret in a message.
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vorn::platform {

// Well-formed UTF-8: each character in its shortest form, no surrogate,
// nothing beyond U+10FFFF, nothing cut short. U+FFFE and U+FFFF are
// characters like any other.
bool utf8BemFormado(QByteArrayView bytes);

// A text's UTF-8 bytes as the program reads them: a well-formed text as the
// characters it holds, every one of them (a leading U+FEFF, U+FFFE and
// U+FFFF included); what is not well-formed as the database engine reads
// it (its U+FFFD and the rest of its decoding), so that a damaged value
// reads as a query through Qt shows it.
QString textoDeUtf8(QByteArrayView bytes);

// A text as the program compares it: its canonical decomposition case
// folded letter by letter (Qt's simple folding: "ß" stays "ß"), in
// canonical composition (NFC); accents kept. Canonically equivalent texts
// fold alike ("İ" and "I" with a combining dot, "ᾈ" and "Ἀ" with a combining
// ypogegrammeni, which folds to "ι"). In time linear in the text.
QString dobraTexto(const QString& texto);

// The canonical decomposition (NFD) of a text, in time linear in the text.
QString decomposicaoCanonica(QStringView texto);

// The letters of a text without their accents: its canonical decomposition
// (NFD) without the non-spacing marks, in time linear in the text (Qt's own
// normalization is quadratic in the characters it decomposes).
QString semMarcas(QStringView texto);

// The letters of a folded text (dobraTexto) without their accents, as
// semMarcas gives them: the first key of the text order ("Évora" among the
// E's). The result may view `dobrado` itself or `espaco`.
QStringView letrasBase(QStringView dobrado, QString& espaco);

// Text order of the collation TEXTO, the order an operator reads: the
// letters without their accents (letrasBase) first, then the folded text;
// equal when the folded texts are ("évora" = "ÉVORA"; "A" with a combining
// acute = "Á"). Negative, 0 or positive as a sorts before, with or after b.
int comparaTexto(const QString& a, const QString& b);

// A text folded as dobraTexto folds it after full upper-casing, so that
// every case mapping of it folds alike ("Straße", "STRASSE", "strasse"; a
// letter whose full folding takes two letters, such as "ﬀ" or "ᾳ"): for
// looking for a text inside another whatever case and form a program gave
// it. Never for text order, which keeps one letter for one.
QString dobraTextoCompleto(const QString& texto);

} // namespace vorn::platform

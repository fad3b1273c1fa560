#pragma once
// The text of the installation settings file (vorn.ini), read and written by
// the program itself, never through Qt's settings classes.
//
// The file is the plain INI form that QSettings writes and reads, and each
// value reads as QSettings reads it:
//  - A line ends at LF, CRLF or CR. A backslash right before the line end
//    goes on in the next line (the backslash and the line end are dropped).
//  - Blanks (space, tab) before a line are ignored. A line that begins with
//    ";" or "#" is a comment, and so is the rest of a line from a ";" that is
//    not inside double quotes.
//  - "[name]" begins a section: its keys are read as "name/key". "[General]"
//    (any case) is the top level, as are the lines before the first section;
//    "[%General]" is the section named "General".
//  - "key=value" with the key's blanks cut; in a key "\" stands for "/" and
//    "%XX" or "%UXXXX" for the character of that hexadecimal code.
//  - In a value, double quotes keep what they hold as it stands (";" "," "="
//    and blanks included); outside them the leading blanks and the trailing
//    ones are cut and a "," separates items, read back joined by "," with
//    each item's blanks cut. The escapes \a \b \f \n \r \t \v \" \? \' \\,
//    \x followed by hexadecimal digits and \ followed by octal digits give
//    one UTF-16 code each; a backslash before any other character drops both.
//  - A value (or item) that begins with "@@" reads with one "@" less; one in
//    Qt's own forms, "@Variant(...)", "@ByteArray(...)", "@String(...)",
//    "@DateTime(...)", "@Rect(...)", "@Size(...)", "@Point(...)" or
//    "@Invalid()", is refused, never decoded: its key reads as absent. Any
//    other value beginning with "@" ("@meteo") is plain text.
//  - Of a key written twice, the later line counts.
//
// The file is UTF-8 (a leading byte-order mark is skipped) or, when it is not
// valid UTF-8, Windows-1252, the encoding Windows installations write. A file
// with NUL bytes or a UTF-16 byte-order mark (UTF-16, UTF-32) cannot be read.
// Reading takes time and memory in proportion to the file.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace vorn::platform {

enum class CodificacaoIni { Utf8, Windows1252, Ilegivel };

// One key line.
struct EntradaIni {
    QString chave; // "section/key", or "key" at the top level
    QString valor; // empty when refused
    bool recusada = false;
    int linha = 0;             // 1-based: the line where it begins
    int seccao = -1;           // index in LeituraIni::seccoes; -1: before the first
    qsizetype inicioLinha = 0; // bytes of the file: the line's first byte,
    qsizetype inicioValor = 0; // the value's text (its blanks left out),
    qsizetype fimValor = 0;    //
    qsizetype fimLinha = 0;    // and past the line's end
};

// One section line.
struct SeccaoIni {
    QString prefixo;        // "name/", or empty for "[General]"
    qsizetype fimLinha = 0; // past the line's end
};

struct LeituraIni {
    CodificacaoIni codificacao = CodificacaoIni::Utf8;
    QList<EntradaIni> entradas; // every key line, in the file's order
    QList<SeccaoIni> seccoes;   // every section line, in the file's order
    // The entry that counts for a key (its last line), or null.
    const EntradaIni* procura(const QString& chave) const;
    // The entries that count and were refused, in the file's order.
    QList<const EntradaIni*> recusadas() const;

    QHash<QString, qsizetype> indice; // key -> its last entry
};

LeituraIni leIni(QByteArrayView texto);

// A key as the file's keys are compared: its "/"-separated parts without
// empty ones ("/web//x/" is "web/x").
QString chaveIniNormalizada(const QString& chave);

// The file's text with `chave` set to `valor`: the value of the key's line
// replaced (the rest of that line, and every other byte, kept), or, for a key
// the file lacks, one line added at the end of its section (a new section at
// the end of the file), with the file's own line ends. The value is written in
// double quotes with every character outside printable ASCII escaped, so that
// it reads the same in a UTF-8 or a Windows-1252 file. Nothing when the file
// cannot be read, the key is empty, or the result would not read back as
// `valor` with every other key as it was.
std::optional<QByteArray> escreveIni(const QByteArray& texto, const QString& chave, const QString& valor);

} // namespace vorn::platform

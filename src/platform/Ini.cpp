/*
 * Parses and edits the settings text byte by byte, following the reading rules set out in Ini.h.
 * leIni picks the encoding, splits the text into logical lines, finds each key line's first
 * unquoted "=" and its ";" comment, decodes the key with chaveDe and the value with leValor, and
 * records byte offsets plus an index from each key to its last line. escreveIni splices a value
 * between those offsets or inserts a line in its section, using chaveEscrita and valorEscrito. It
 * then reads the new text back with leIni and keeps it only if every key reads as intended.
 */
#include "platform/Ini.h"

#include "platform/Texto.h"

#include <QStringDecoder>
#include <QStringView>

namespace vorn::platform {

namespace {

// Windows-1252 from 0x80 to 0x9F; its five unassigned bytes read as the
// control characters of the same code, as Windows reads them.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// With a decoder passed in, its state carries from one call to the next; without one, each call
// decodes alone. Windows-1252 maps one byte to one character, so the string is sized to the input
// and every slot is written: bytes 0x80 to 0x9F go through the table, all others keep their own
// code.
QString decodifica(QByteArrayView b, CodificacaoIni c, QStringDecoder* utf8 = nullptr)
{
    if (c == CodificacaoIni::Utf8) return utf8 ? utf8->decode(b) : QString::fromUtf8(b);
    QString r(b.size(), Qt::Uninitialized);
    QChar* d = r.data();
    for (const char x : b) {
        const uchar u = uchar(x);
        *d++ = QChar(u >= 0x80 && u < 0xA0 ? kWindows1252[u - 0x80] : char16_t(u));
    }
    return r;
}

bool brancoAscii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Only the two ends are trimmed; an all-blank view comes back empty.
QByteArrayView cortaBrancos(QByteArrayView b)
{
    while (!b.isEmpty() && brancoAscii(b.front())) b = b.sliced(1);
    while (!b.isEmpty() && brancoAscii(b.back())) b.chop(1);
    return b;
}

// Gives -1 for a non-digit, which callers use to stop a run of digits or to reject an escape.
int hexa(char16_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A key or section name: "\" is "/", "%XX" and "%UXXXX" a character.
QString chaveDe(QByteArrayView b, CodificacaoIni c)
{
    // Escapes are undone on the decoded characters, so a "%" sequence yields a UTF-16 code
    // whatever the file's encoding.
    const QString d = decodifica(b, c);
    QString r;
    r.reserve(d.size());
    for (qsizetype i = 0; i < d.size();) {
        const QChar ch = d[i];
        if (ch == u'\\') {
            r += u'/';
            ++i;
            continue;
        }
        if (ch == u'%' && i + 1 < d.size()) {
            // "%U" takes four digits after the U, and any other "%" takes two right after it:
            // "%41" gives "A", "%U00E9" gives U+00E9. If too few characters are left or a digit is
            // not hexadecimal, the "%" stays as it stands and reading goes on with the next
            // character.
            const int digitos = d[i + 1] == u'U' ? 4 : 2;
            const qsizetype primeiro = i + 1 + (digitos == 4);
            char16_t v = 0;
            bool ok = primeiro + digitos <= d.size();
            for (int k = 0; ok && k < digitos; ++k) {
                const int h = hexa(d[primeiro + k].unicode());
                ok = h >= 0;
                v = char16_t(v * 16 + h);
            }
            if (ok) {
                r += QChar(v);
                i = primeiro + digitos;
                continue;
            }
        }
        r += ch;
        ++i;
    }
    return r;
}

// Qt's own forms, which its settings reader decodes instead of reading text.
bool formaQt(QStringView v)
{
    // A value starting "@@" matches none of the prefixes, so it is left for leValor to strip one
    // "@".
    if (!v.startsWith(u'@')) return false;
    if (v == u"@Invalid()") return true;
    if (!v.endsWith(u')')) return false;
    for (const char16_t* forma :
         {u"@ByteArray(", u"@String(", u"@Variant(", u"@DateTime(", u"@Rect(", u"@Size(", u"@Point("})
        if (v.startsWith(QStringView(forma))) return true;
    return false;
}

char16_t escapeSimples(char e)
{
    // Returns 0 for no simple escape; no listed escape yields 0, so the caller tests the result
    // directly. Digits and x are handled by the caller.
    switch (e) {
    case 'a': return u'\a';
    case 'b': return u'\b';
    case 'f': return u'\f';
    case 'n': return u'\n';
    case 'r': return u'\r';
    case 't': return u'\t';
    case 'v': return u'\v';
    case '"': return u'"';
    case '?': return u'?';
    case '\'': return u'\'';
    case '\\': return u'\\';
    default: return 0;
    }
}

// The text of a value, and whether any of its items is in one of Qt's forms; leValor empties the
// text when one is.
struct ValorLido {
    QString texto;
    bool recusado = false;
};

// The text of a value (see Ini.h). Items of a list are joined as they are
// read, so that a line of commas costs no more than its length.
ValorLido leValor(QByteArrayView s, CodificacaoIni c)
{
    ValorLido r;
    QString& t = r.texto;
    t.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool aspas = false, itemComAspas = false;
    qsizetype inicioItem = 0;
    // Raised after each escape and each skip of leading blanks, so the trailing cut stops at an
    // escaped blank (a final "\t" survives) and never reaches into the previous item.
    qsizetype limite = 0; // trailing blanks before it are kept
    const auto saltaBrancos = [&] {
        while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
        limite = t.size();
    };
    // Closes the item from inicioItem to the end of t. Unless the value ended early or the item
    // had quotes, trailing spaces and tabs down to limite are cut, so `x , y ` reads "x,y". Then
    // the item alone is tested: a Qt form refuses the whole value, and a "@@" start loses its
    // first "@".
    const auto fechaItem = [&](bool cortar) {
        if (cortar && !itemComAspas) {
            qsizetype k = t.size();
            while (k > limite && (t[k - 1] == u' ' || t[k - 1] == u'\t')) --k;
            t.truncate(k);
        }
        const QStringView item = QStringView(t).sliced(inicioItem);
        if (formaQt(item))
            r.recusado = true;
        else if (item.startsWith(u"@@"))
            t.remove(inicioItem, 1);
    };

    // One decoder for the value, as Qt's reader has: a byte-order mark is
    // dropped only at its start.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Turned off when the value ends on a backslash or inside a numeric escape, so the last item
    // keeps its trailing blanks.
    bool cortar = true;
    saltaBrancos();
    while (i < n) {
        const char ch = s[i];
        if (ch == '\\') {
            // A backslash at the very end ends the value as it stands.
            if (++i >= n) {
                cortar = false;
                break;
            }
            const char e = s[i++];
            // limite moves past the code, so a trailing "\t" is not cut as a blank.
            if (const char16_t simples = escapeSimples(e)) {
                t += QChar(simples);
                limite = t.size();
                continue;
            }
            if (e == 'x' || (e >= '0' && e <= '7')) {
                // In octal the escape's own digit is the first one, and more are taken with no
                // count limit: "\101" runs 1, 1*8+0=8, 8*8+1=65, an "A". Hex needs a digit after
                // the x, and "\x41" is 65 too. Longer runs wrap within the 16-bit code.
                const int base = e == 'x' ? 16 : 8;
                const auto digito = [&](char d) {
                    return base == 16 ? hexa(uchar(d)) : d >= '0' && d <= '7' ? d - '0' : -1;
                };
                // "\x" at the very end ends the value uncut; "\x" before a non-digit falls to the
                // tail below and adds nothing.
                if (base == 16 && i >= n) {
                    cortar = false;
                    break;
                }
                if (base == 8 || digito(s[i]) >= 0) {
                    // One UTF-16 code, its digits taken while they last.
                    char16_t v = base == 8 ? char16_t(e - '0') : 0;
                    while (i < n && digito(s[i]) >= 0) v = char16_t(v * base + digito(s[i++]));
                    t += QChar(v);
                    // An escape that runs to the value's end stops the loop with cortar off, like
                    // a trailing backslash.
                    if (i >= n) {
                        cortar = false;
                        break;
                    }
                    limite = t.size();
                    continue;
                }
            } else if (e == '\n' || e == '\r') {
                // A line that goes on in the next one.
                if (i < n && (s[i] == '\n' || s[i] == '\r') && s[i] != e) ++i;
            } else if (uchar(e) >= 0xC0 && c == CodificacaoIni::Utf8) {
                // Any other character is dropped with the backslash: all of it.
                while (i < n && (uchar(s[i]) & 0xC0) == 0x80) ++i;
            }
            // Reached after a line continuation, a dropped character, or "\x" without digits, none
            // of which adds anything. In UTF-8 the continuation bytes (10xxxxxx) of a dropped lead
            // byte were skipped with it, so no fragment reaches the decoder.
            limite = t.size();
            continue;
        }
        // A quote toggles quoting and marks the item as quoted, which spares it the trailing cut;
        // after a closing quote the blanks that follow are skipped.
        if (ch == '"') {
            ++i;
            itemComAspas = true;
            aspas = !aspas;
            if (!aspas) saltaBrancos();
            continue;
        }
        // Only an unquoted comma separates items: the item is closed, the comma is kept as the
        // joiner, and the next item starts after it with its leading blanks skipped.
        if (ch == ',' && !aspas) {
            fechaItem(true);
            t += u',';
            ++i;
            inicioItem = t.size();
            itemComAspas = false;
            saltaBrancos();
            continue;
        }
        // A run of ordinary bytes up to the next backslash, quote or comma is decoded in one call,
        // which keeps the work linear in the value's length.
        qsizetype j = i + 1;
        while (j < n && s[j] != '\\' && s[j] != '"' && s[j] != ',') ++j;
        t += decodifica(s.sliced(i, j - i), c, &utf8);
        i = j;
    }
    fechaItem(cortar);
    // One refused item empties the whole value; the entry then reads as refused with an empty
    // text.
    if (r.recusado) t.clear();
    return r;
}

CodificacaoIni codificacaoDe(QByteArrayView t, qsizetype& inicio)
{
    // The mark's length is reported in inicio whatever the verdict, and a NUL anywhere makes the
    // text unreadable. Validity is judged on the bytes after the mark; anything that is not valid
    // UTF-8 falls back to Windows-1252.
    inicio = t.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (t.startsWith("\xFF\xFE") || t.startsWith("\xFE\xFF") || t.contains('\0')) return CodificacaoIni::Ilegivel;
    return utf8BemFormado(t.sliced(inicio)) ? CodificacaoIni::Utf8 : CodificacaoIni::Windows1252;
}

// Qt's escaping of a key or section name.
QByteArray chaveEscrita(const QString& chave)
{
    // The inverse of chaveDe, in upper-case hex: "/" as "\"; letters, digits, "_", "-" and "." as
    // they are; other codes up to 0xFF as "%XX" and higher ones as "%UXXXX". A space gives "%20"
    // and U+00E9 gives "%E9".
    QByteArray r;
    for (const QChar q : chave) {
        const char16_t c = q.unicode();
        if (c == '/')
            r += '\\';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                 || c == '.')
            r += char(c);
        else if (c <= 0xFF)
            r += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            r += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
    }
    return r;
}

// A value in double quotes, in printable ASCII; one that begins with "@"
// gets a second one, as Qt writes it.
QByteArray valorEscrito(const QString& valor)
{
    QByteArray r = "\"";
    // The doubled "@" is removed again on reading. Any code outside 0x20..0x7E becomes "\x" with
    // lower-case digits and no padding; each UTF-16 unit is escaped on its own, and the reader
    // turns each back into one code.
    const QString v = valor.startsWith(u'@') ? u'@' + valor : valor;
    bool aposEscape = false; // a hexadecimal digit after \x would join it
    for (const QChar q : v) {
        const char16_t c = q.unicode();
        // A hex digit right after an escape is escaped too, because the reader takes digits while
        // they last: "é1" is written "\xe9\x31".
        if (c < 0x20 || c >= 0x7F || (aposEscape && hexa(c) >= 0)) {
            r += "\\x" + QByteArray::number(c, 16);
            aposEscape = true;
            continue;
        }
        aposEscape = false;
        if (c == '"' || c == '\\') r += '\\';
        r += char(c);
    }
    return r + '"';
}

// The file's own line end (its first one), LF when it has none.
QByteArray fimDeLinhaDe(const QByteArray& t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == '\n') return "\n";
        if (t[i] == '\r') return i + 1 < t.size() && t[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}

// Whether `chave` (as the file spells it) reads the same in both.
bool mesmaLeitura(const LeituraIni& a, const LeituraIni& b, const QString& chave)
{
    // The entries compared are the ones that count for the key. A key missing on either side reads
    // as different, so a key lost by the rewrite fails the check.
    const auto i = a.indice.constFind(chave), j = b.indice.constFind(chave);
    if (i == a.indice.cend() || j == b.indice.cend()) return false;
    const EntradaIni &x = a.entradas[*i], &y = b.entradas[*j];
    return x.recusada == y.recusada && x.valor == y.valor;
}

} // namespace

// A key made only of slashes, or an empty one, gives an empty key, which escreveIni refuses.
QString chaveIniNormalizada(const QString& chave) { return chave.split(u'/', Qt::SkipEmptyParts).join(u'/'); }

const EntradaIni* LeituraIni::procura(const QString& chave) const
{
    // The requested key is normalized, while index keys are stored as the file spells them: prefix
    // plus decoded name.
    const auto i = indice.constFind(chaveIniNormalizada(chave));
    return i == indice.constEnd() ? nullptr : &entradas[*i];
}

QList<const EntradaIni*> LeituraIni::recusadas() const
{
    QList<const EntradaIni*> r;
    // An entry is listed only if the index points back at it, so a refused line overridden by a
    // later line of the same key is left out.
    for (qsizetype i = 0; i < entradas.size(); ++i)
        if (entradas[i].recusada && indice.value(entradas[i].chave) == i) r << &entradas[i];
    return r;
}

LeituraIni leIni(QByteArrayView t)
{
    LeituraIni r;
    qsizetype p = 0;
    r.codificacao = codificacaoDe(t, p);
    // An unreadable text gives no entries and no sections, only its encoding.
    if (r.codificacao == CodificacaoIni::Ilegivel) return r;
    const CodificacaoIni cod = r.codificacao;
    const qsizetype n = t.size();
    QString prefixo;
    // Counts physical lines, continuations included, so an entry's linha is the line where it
    // starts.
    int linha = 1;
    while (p < n) {
        const qsizetype inicio = p;
        const int linhaInicio = linha;
        qsizetype q = p;
        while (q < n && (t[q] == ' ' || t[q] == '\t')) ++q;
        // Only a ";" or "#" as the first non-blank makes a whole-line comment; elsewhere only an
        // unquoted ";" ends the content.
        const bool comentario = q < n && (t[q] == ';' || t[q] == '#');
        qsizetype igual = -1, fim = -1, i = q;
        bool aspas = false;
        // An escape skips the byte after the backslash, so an escaped quote, "=" or ";" plays no
        // part, and a backslash before a line end carries the scan into the next line. igual keeps
        // the first unquoted "=".
        while (!comentario && i < n && t[i] != '\n' && t[i] != '\r') {
            const char c = t[i];
            if (c == '\\') {
                if (++i >= n) break;
                if (t[i] == '\n' || t[i] == '\r') {
                    // Goes on in the next line.
                    i += t[i] == '\r' && i + 1 < n && t[i + 1] == '\n' ? 2 : 1;
                    ++linha;
                } else {
                    ++i;
                }
                continue;
            }
            if (c == '"') {
                aspas = !aspas;
            } else if (c == '=' && !aspas && igual < 0) {
                igual = i;
            } else if (c == ';' && !aspas) {
                fim = i;
                break;
            }
            ++i;
        }
        // fim marks where the content ends: at the ";", or at the line end when there is none. The
        // rest of the line is skipped and one line end consumed, with CR LF counting as one.
        if (fim < 0) fim = i;
        while (i < n && t[i] != '\n' && t[i] != '\r') ++i;
        if (i < n) {
            i += t[i] == '\r' && i + 1 < n && t[i + 1] == '\n' ? 2 : 1;
            ++linha;
        }
        p = i;
        // A blank line gives fim equal to q and is skipped like a comment; p is already past it.
        if (comentario || fim == q) continue;

        // The name runs from after "[" to the first "]", or to fim when there is none, with blanks
        // cut. "%General" keeps the name's case as written. Every section line is recorded,
        // General included, so the keys after it point at it.
        if (t[q] == '[') {
            const QByteArrayView conteudo = t.sliced(q, fim - q);
            const qsizetype fecho = conteudo.indexOf(']');
            const QByteArrayView nome = cortaBrancos(conteudo.sliced(1, (fecho < 0 ? conteudo.size() : fecho) - 1));
            if (nome.compare("general", Qt::CaseInsensitive) == 0)
                prefixo.clear();
            else if (nome.compare("%general", Qt::CaseInsensitive) == 0)
                prefixo = QString::fromLatin1(nome.sliced(1)) + u'/';
            else
                prefixo = chaveDe(nome, cod) + u'/';
            r.seccoes.append({prefixo, p});
            continue;
        }
        // A line with neither a section nor an unquoted "=" is ignored.
        if (igual < 0) continue;

        EntradaIni e;
        e.chave = prefixo + chaveDe(cortaBrancos(t.sliced(q, igual - q)), cod);
        // The value's bytes run from after "=" to fim and may span continuation lines, which
        // leValor drops.
        const ValorLido v = leValor(t.sliced(igual + 1, fim - igual - 1), cod);
        e.valor = v.texto;
        e.recusada = v.recusado;
        e.linha = linhaInicio;
        e.seccao = int(r.seccoes.size()) - 1;
        e.inicioLinha = inicio;
        // The value's byte range, trimmed of spaces and tabs on both sides, is what escreveIni
        // replaces. fimLinha is past the line end, where escreveIni inserts a new line after this
        // one.
        e.inicioValor = igual + 1;
        while (e.inicioValor < fim && (t[e.inicioValor] == ' ' || t[e.inicioValor] == '\t')) ++e.inicioValor;
        e.fimValor = fim;
        while (e.fimValor > e.inicioValor && (t[e.fimValor - 1] == ' ' || t[e.fimValor - 1] == '\t')) --e.fimValor;
        e.fimLinha = p;
        // insert replaces the index of an earlier line with the same key, so the index holds the
        // later line; every line stays in entradas.
        r.indice.insert(e.chave, r.entradas.size());
        r.entradas.append(std::move(e));
    }
    return r;
}

std::optional<QByteArray> escreveIni(const QByteArray& texto, const QString& chaveDada, const QString& valor)
{
    // "/web//x/" becomes "web/x"; a key that normalizes to empty gives nothing.
    const QString chave = chaveIniNormalizada(chaveDada);
    if (chave.isEmpty()) return std::nullopt;
    const LeituraIni antes = leIni(texto);
    if (antes.codificacao == CodificacaoIni::Ilegivel) return std::nullopt;

    QByteArray novo;
    const EntradaIni* existente = antes.procura(chave);
    // Only the value's trimmed range is replaced, so the blanks around it and a trailing comment
    // are kept: `a = 1 ;x` becomes `a = "2" ;x`.
    if (existente) {
        novo = texto.left(existente->inicioValor) + valorEscrito(valor) + texto.mid(existente->fimValor);
    } else {
        const QByteArray fimDeLinha = fimDeLinhaDe(texto);
        // The section is the text before the first "/" and the key is all of it after, so "a/b/c"
        // goes in section "a" as "b\c".
        const qsizetype barra = chave.indexOf(u'/');
        const QString seccao = barra < 0 ? QString() : chave.left(barra);
        const QString prefixo = barra < 0 ? QString() : seccao + u'/';
        const QByteArray linha = chaveEscrita(chave.mid(barra + 1)) + '=' + valorEscrito(valor) + fimDeLinha;
        // After the last key of its section; else after the section's line;
        // else a new section at the end (a top-level key: at the top).
        const qsizetype inicio = texto.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        qsizetype onde = -1;
        // Keys before the first section and keys under "[General]" both have the empty prefix. The
        // loop keeps the end of the last matching key line, so the new line follows it.
        for (const EntradaIni& e : antes.entradas)
            if ((e.seccao < 0 ? QString() : antes.seccoes[e.seccao].prefixo) == prefixo) onde = e.fimLinha;
        // A top-level key with no top-level line goes at the very top, ahead of any section.
        if (onde < 0 && barra < 0) onde = inicio;
        // A section that is present but has no keys: the line goes after its last header line.
        if (onde < 0)
            for (const SeccaoIni& s : antes.seccoes)
                if (s.prefixo == prefixo) onde = s.fimLinha;
        const qsizetype apos = onde < 0 ? texto.size() : onde;
        // Set when the insertion point does not follow a line end, as when the file's last line
        // lacks one, so a line end is added first. At the top, where apos equals inicio, it is
        // never set.
        const bool linhaAberta = apos > inicio && texto[apos - 1] != '\n' && texto[apos - 1] != '\r';
        if (onde >= 0) {
            novo = texto.left(onde) + (linhaAberta ? fimDeLinha : QByteArray()) + linha + texto.mid(onde);
        } else {
            // A new section named General, in any case, is written as "%" plus the name so it
            // reads back as that section and not as the top level. A non-empty file gets an empty
            // line before the header.
            const QByteArray nome =
                seccao.compare(u"general", Qt::CaseInsensitive) == 0 ? '%' + seccao.toLatin1() : chaveEscrita(seccao);
            novo = texto + (linhaAberta ? fimDeLinha : QByteArray())
                   + (texto.size() > inicio ? fimDeLinha : QByteArray()) + '[' + nome + ']' + fimDeLinha + linha;
        }
    }

    // Read back: the key as written, every other one as it was.
    const LeituraIni depois = leIni(novo);
    const EntradaIni* escrita = depois.procura(chave);
    // Rejected when the encoding changed (a Windows-1252 file whose only invalid bytes were in the
    // replaced value would now read as UTF-8), when the key is missing, refused or reads
    // otherwise, or when the key count did not grow by exactly one for a new key or stay the same
    // for an existing one.
    if (depois.codificacao != antes.codificacao || !escrita || escrita->recusada || escrita->valor != valor
        || depois.indice.size() != antes.indice.size() + (existente ? 0 : 1))
        return std::nullopt;
    // Every other key must keep its value and its refusal; the text is returned only when all
    // pass.
    for (auto i = antes.indice.cbegin(); i != antes.indice.cend(); ++i)
        if (i.key() != chave && !mesmaLeitura(antes, depois, i.key())) return std::nullopt;
    return novo;
}

} // namespace vorn::platform

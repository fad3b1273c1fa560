// The list export's workbook on arbitrary cells: a text becomes a number
// cell exactly when it reads whole as one number in the program's form (and
// holds that number), every other text a text cell that a spreadsheet reads
// back as it was written, and the file opens: a zip whose parts are
// well-formed XML.
//
// The input: the sheet's name on the first line, then a row a line, its
// cells apart by tabs.
#include "Apoio.h"
#include "platform/Xlsx.h"

#include <QDir>
#include <QRegularExpression>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <map>

using namespace vorn;
using namespace vorn::fuzz;

namespace {

// ---- A small zip reader: the central directory and inflated entries

quint32 le32(const QByteArray& b, qsizetype i)
{
    // Reads four bytes at i as a little-endian value, lowest byte first. Each byte goes through
    // quint8 first, so a byte above 0x7F is not sign-extended into the higher bits. Nothing checks
    // bounds: the caller keeps i + 3 inside b.
    return quint32(quint8(b[i])) | quint32(quint8(b[i + 1])) << 8 | quint32(quint8(b[i + 2])) << 16
           | quint32(quint8(b[i + 3])) << 24;
}
quint16 le16(const QByteArray& b, qsizetype i) { return quint16(quint8(b[i]) | quint8(b[i + 1]) << 8); }

// Finds the zip's end record by scanning backwards and walks the central directory it points to.
// Each entry's local header leads to its data, which is kept stored or inflated under the entry's
// name. Any broken structure stops the run through exige.
std::map<QString, QByteArray> leZip(const QByteArray& z)
{
    std::map<QString, QByteArray> r;
    qsizetype fim = -1;
    // The end record takes 22 bytes and may be followed by a comment of up to 65535 bytes. The
    // search therefore starts 22 bytes before the end and goes back no further than that comment
    // allows, taking the match nearest the end. An input under 22 bytes skips the loop and leaves
    // fim at -1.
    for (qsizetype i = z.size() - 22; i >= 0 && i >= z.size() - 22 - 65535; --i)
        if (le32(z, i) == 0x06054b50) {
            fim = i;
            break;
        }
    exige(fim >= 0, "o livro é um zip", QString::number(z.size()));
    // In the zip end record, offset 10 holds the total count of entries and offset 16 the central
    // directory's start.
    const int n = le16(z, fim + 10);
    qsizetype p = le32(z, fim + 16);
    for (int k = 0; k < n; ++k) {
        // A central directory header has 46 fixed bytes before its name, so those are checked to
        // lie inside z before any field is read.
        exige(p + 46 <= z.size() && le32(z, p) == 0x02014b50, "uma entrada do directório do zip");
        const int metodo = le16(z, p + 10);
        const quint32 comprimido = le32(z, p + 20), tamanho = le32(z, p + 24);
        const int nNome = le16(z, p + 28), nExtra = le16(z, p + 30), nComentario = le16(z, p + 32);
        const qsizetype local = le32(z, p + 42);
        const QString nome = QString::fromUtf8(z.mid(p + 46, nNome));
        exige(local + 30 <= z.size() && le32(z, local) == 0x04034b50, "o cabeçalho local de uma entrada", nome);
        // The local header has 30 fixed bytes, then its own name and extra lengths (offsets 26 and
        // 28). These may differ from the directory's, so the data's start is taken from the local
        // header.
        const qsizetype dados = local + 30 + le16(z, local + 26) + le16(z, local + 28);
        exige(dados + qsizetype(comprimido) <= z.size(), "os dados de uma entrada", nome);
        // Sized to the uncompressed size the directory states; a stored entry replaces it with the
        // raw bytes.
        QByteArray saida(qsizetype(tamanho), Qt::Uninitialized);
        if (metodo == 0) {
            saida = z.mid(dados, comprimido);
        } else {
            exige(metodo == 8, "uma entrada comprimida com deflate", nome);
            z_stream s{};
            // Negative window bits ask zlib for raw deflate with no zlib header, as zip entries
            // hold it.
            exige(inflateInit2(&s, -MAX_WBITS) == Z_OK, "zlib");
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.constData() + dados));
            s.avail_in = comprimido;
            s.next_out = reinterpret_cast<Bytef*>(saida.data());
            s.avail_out = tamanho;
            // A single Z_FINISH call must produce the whole entry into the fixed buffer. The
            // total_out check then makes the inflated size equal the directory's.
            const int e = inflate(&s, Z_FINISH);
            inflateEnd(&s);
            exige(e == Z_STREAM_END && s.total_out == tamanho, "uma entrada inteira", nome);
        }
        r[nome] = saida;
        // Advances past the fixed header and the three variable fields to the next directory
        // entry.
        p += 46 + nNome + nExtra + nComentario;
    }
    return r;
}

// A text of a cell as a spreadsheet reads it: "_xHHHH_" stands for the
// character HHHH.
QString deXstring(const QString& t)
{
    // Compiled once per process. Text between matches is copied and each escape becomes one UTF-16
    // unit: "a_x0041_b" gives "aAb". A character outside the BMP needs two escapes.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString r;
    qsizetype i = 0;
    for (auto it = escape.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        r += QStringView(t).mid(i, m.capturedStart() - i);
        r += QChar(char16_t(m.capturedView(1).toUShort(nullptr, 16)));
        i = m.capturedEnd();
    }
    return r + t.mid(i);
}

// One number in the program's form, on its own, and its value.
std::optional<double> numeroReferencia(const QString& t)
{
    // Accepts a sign, then digits with an optional point or a point then digits, then an optional
    // exponent. "1.", ".5" and "-3e+2" pass; "", ".", "1e" and " 1" do not.
    static const QRegularExpression forma(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!forma.match(t).hasMatch()) return std::nullopt;
    // Only the mantissa's digits are kept, stripped of leading and trailing zeros: "0.00123400e5"
    // leaves "1234". More than 15 left makes the text a text cell.
    QString mantissa = t.section(QRegularExpression(QStringLiteral("[eE]")), 0, 0);
    mantissa.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    while (mantissa.startsWith(u'0')) mantissa.remove(0, 1);
    while (mantissa.endsWith(u'0')) mantissa.chop(1);
    if (mantissa.size() > 15) return std::nullopt;
    const QByteArray b = t.toLatin1();
    const double v = std::strtod(b.constData(), nullptr);
    // An exponent too large, such as "1e999", gives an infinity and so a text cell.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// Zeros after the last significant digit count as significant when they
// stand before the point ("1000" has one significant digit written out).
std::optional<double> numeroEsperado(const QString& t)
{
    const auto v = numeroReferencia(t);
    if (!v) return std::nullopt;
    // Counts digits from the first nonzero digit to the last, zeros between included, point
    // ignored. "10.01": the two zeros wait in zeros and join when the final 1 comes, giving 4.
    // "1000" gives 1.
    int significativos = 0, zeros = 0;
    bool comecou = false;
    for (QChar c : t) {
        if (c == u'e' || c == u'E') break;
        if (!c.isDigit()) continue;
        if (c == u'0') {
            if (comecou) ++zeros;
            continue;
        }
        comecou = true;
        significativos += zeros + 1;
        zeros = 0;
    }
    if (significativos > 15) return std::nullopt;
    return v;
}

// Letters read in base 26 with A as 1, then minus one: "A1" gives 0, "B2" 1, "AA3" 26. It stops at
// the first character that is not upper case; a reference with no letters gives -1.
int coluna(const QString& ref)
{
    int c = 0;
    for (QChar ch : ref) {
        if (!ch.isUpper()) break;
        c = c * 26 + (ch.unicode() - 'A' + 1);
    }
    return c - 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ambiente& ambiente = Ambiente::um();
    const QStringList linhasTexto =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    // More than 60 lines is refused; -1 tells libFuzzer not to add the input to its corpus.
    if (linhasTexto.size() > 60) return -1;
    const QString folha = linhasTexto[0];
    std::vector<QStringList> linhas;
    // An empty line becomes a row with a single empty cell.
    for (const QString& l : linhasTexto.mid(1)) linhas.push_back(l.split(QLatin1Char('\t')));

    // Each text as a number cell or not, as the rule says.
    for (const QStringList& l : linhas)
        for (const QString& c : l) {
            const auto v = platform::numeroDaCelula(c), e = numeroEsperado(c);
            exige(v.has_value() == e.has_value() && (!v || *v == *e), "uma célula é número quando se lê toda como um",
                  c + QStringLiteral(" -> ") + (v ? QString::number(*v, 'g', 17) : QStringLiteral("texto")));
        }

    const QString caminho = QDir(ambiente.pasta()).filePath(QStringLiteral("livro.xlsx"));
    // Removing any earlier workbook lets the refusal check below see only this run's file.
    QFile::remove(caminho);
    const platform::XlsxErro erro = platform::escreveXlsx(caminho, folha, linhas);
    if (erro.numero != 0) {
        // Refused: told, and no file left.
        exige(!erro.descricao.isEmpty() && !QFile::exists(caminho), "uma recusa diz porquê e não deixa ficheiro",
              erro.descricao);
        return 0;
    }

    // The file opens: its parts, and the cells as written.
    const std::map<QString, QByteArray> partes = leZip(leFicheiro(caminho));
    for (const char* p : {"[Content_Types].xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml"})
        exige(partes.count(QString::fromLatin1(p)) == 1, "o livro tem as suas partes", QString::fromLatin1(p));
    for (const auto& [nome, conteudo] : partes)
        if (nome.endsWith(QLatin1String(".xml")) || nome.endsWith(QLatin1String(".rels"))) {
            const LeituraXml x = leXml(conteudo);
            exige(x.bemFormado, "cada parte do livro é XML bem formado", nome + QStringLiteral(": ") + x.erro);
        }
    QStringList partilhados;
    // The text of each si is the concatenation of all its character data, rich-text runs included.
    // Its position in partilhados is the index a cell of type "s" refers to.
    if (partes.count(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader x(partes.at(QStringLiteral("xl/sharedStrings.xml")));
        QString actual;
        bool dentro = false;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement && x.name() == u"si") {
                actual.clear();
                dentro = true;
            } else if (t == QXmlStreamReader::EndElement && x.name() == u"si") {
                partilhados << actual;
                dentro = false;
            } else if (t == QXmlStreamReader::Characters && dentro) {
                actual += x.text();
            }
        }
    }
    std::map<std::pair<int, int>, std::pair<QString, QString>> lidas; // (row, column) -> (type, value)
    {
        QXmlStreamReader x(partes.at(QStringLiteral("xl/worksheets/sheet1.xml")));
        QString ref, tipo, valor;
        // Both v and t elements feed valor, so a number's value and an inline string's text are
        // read alike; valor is cleared at each c.
        bool emValor = false;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement && x.name() == u"c") {
                ref = x.attributes().value(QStringLiteral("r")).toString();
                tipo = x.attributes().value(QStringLiteral("t")).toString();
                valor.clear();
            } else if (t == QXmlStreamReader::StartElement && (x.name() == u"v" || x.name() == u"t")) {
                emValor = true;
            } else if (t == QXmlStreamReader::EndElement && (x.name() == u"v" || x.name() == u"t")) {
                emValor = false;
            } else if (t == QXmlStreamReader::Characters && emValor) {
                valor += x.text();
            } else if (t == QXmlStreamReader::EndElement && x.name() == u"c") {
                qsizetype i = 0;
                while (i < ref.size() && ref[i].isUpper()) ++i;
                // "B12" becomes row 11, column 1, both from zero.
                lidas[{ref.mid(i).toInt() - 1, coluna(ref)}] = {tipo, valor};
            }
        }
    }
    std::size_t escritas = 0;
    for (std::size_t r = 0; r < linhas.size(); ++r)
        for (qsizetype c = 0; c < linhas[r].size(); ++c) {
            const QString& texto = linhas[r][c];
            // Empty texts are neither looked for nor counted, so the final size check fails if any
            // cell is written for one.
            if (texto.isEmpty()) continue;
            ++escritas;
            const auto it = lidas.find({int(r), int(c)});
            exige(it != lidas.end(), "cada célula com texto está no livro", texto);
            const auto& [tipo, valor] = it->second;
            if (const auto v = platform::numeroDaCelula(texto)) {
                exige(tipo.isEmpty() || tipo == u"n", "um número é uma célula de número", texto);
                exige(valor.toDouble() == *v, "com o seu valor", texto + QStringLiteral(" -> ") + valor);
            } else {
                // A shared-string index out of range reads as an empty string through value(), and
                // the comparison below then fails.
                const QString lido = tipo == u"s" ? partilhados.value(valor.toInt()) : valor;
                exige(tipo == u"s" || tipo == u"inlineStr" || tipo == u"str", "um texto é uma célula de texto",
                      texto + QStringLiteral(" -> ") + tipo);
                // A cell holds at most 32767 characters.
                exige(deXstring(lido) == texto.left(32767), "um texto lê-se de volta como foi escrito",
                      texto + QStringLiteral("\n->\n") + deXstring(lido));
            }
        }
    // Every non-empty cell was found and the map holds one entry per position. Equal sizes
    // therefore mean the sheet has no cell beyond those texts.
    exige(lidas.size() == escritas, "nenhuma célula a mais");
    return 0;
}

/*
 * Builds a KML map in memory as UTF-8 bytes with CR LF line ends, and writes it to disk in one
 * step. abre() resets the buffer and the state. The linha, parte and vertex writers append to
 * conteudo_ through espaco(), and only fecha() hands the bytes to the file. A point with no WGS84
 * position sets falhou_; from then on every writer returns at once and fecha() writes nothing, so
 * a map either appears whole or the earlier file stays as it was.
 */
#include "maps/DocumentoKml.h"

#include "geo/Coordenadas.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "platform/Shell.h"
#include "platform/SubstituiFicheiro.h"

#include <QDir>

#include <utility>

#include <algorithm>
#include <cstring>

namespace vorn::maps {

namespace {

// The XML 1.0 Char ranges: tab, LF, CR and the spans that leave out surrogates, U+FFFE and U+FFFF.
// escapaXml drops any other code point.
bool permitidoEmXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Why a map file could not be written, in the operator's words (the
// system's own texts are not Portuguese).
QString descricaoFalha(QFileDevice::FileError erro)
{
    // Turns the Qt file error into the operator's reason. OpenError and every other code not
    // listed fall to the default: the file could not be created.
    switch (erro) {
    case QFileDevice::PermissionsError: return QStringLiteral("sem permissão de escrita");
    case QFileDevice::ResourceError: return QStringLiteral("sem espaço em disco ou sem recursos do sistema");
    case QFileDevice::WriteError: return QStringLiteral("a escrita do ficheiro falhou");
    case QFileDevice::RenameError: return QStringLiteral("o mapa anterior não pôde ser substituído");
    default: return QStringLiteral("o ficheiro não pôde ser criado");
    }
}

} // namespace

QString escapaXml(const QString& valor)
{
    // Most values need nothing: plain characters, no surrogate, no U+FFFE/FFFF.
    const bool simples = std::all_of(valor.begin(), valor.end(), [](QChar c) {
        // The fast test matches the slow path. CR fails it (0xD is below 0x20), so it reaches the
        // "&#13;" case. Surrogates fail it too, so toUcs4 first joins each pair before
        // permitidoEmXml checks the code point.
        const char16_t u = c.unicode();
        return (u >= 0x20 || u == 0x9 || u == 0xA) && u != '&' && u != '<' && u != '>' && u != '"' && !c.isSurrogate()
               && u < 0xFFFE;
    });
    if (simples) return valor;
    QString r;
    // Eight spare characters leave room for a couple of entities; for example, "a<b" becomes
    // "a&lt;b", three characters longer.
    r.reserve(valor.size() + 8);
    for (char32_t c : valor.toUcs4()) {
        switch (c) {
        case '&': r += QLatin1String("&amp;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        case '"': r += QLatin1String("&quot;"); break;
        case '\r': r += QLatin1String("&#13;"); break;
        // Control characters below 0x20 other than tab and LF are skipped here and vanish from the
        // output, as do U+FFFE and U+FFFF.
        default:
            if (permitidoEmXml(c)) r += QString::fromUcs4(&c, 1);
        }
    }
    return r;
}

std::optional<QString> coordenadaKml(double x, double y)
{
    double lonW = 0, lat = 0;
    // A failed conversion yields no text at all, so callers can fail the document instead of
    // writing 0, 0.
    if (!Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat)) return std::nullopt;
    return numText(-lonW) + QLatin1Char(',') + numText(lat) + QLatin1String(",0");
}

DocumentoKml::~DocumentoKml() = default;

void DocumentoKml::abre(const QString& caminho)
{
    caminho_ = caminho;
    erro_.clear();
    conteudo_.clear();
    conteudo_.reserve(64 * 1024);
    aberto_ = true;
    // A new document clears any failure of the previous one, so the same object can be opened
    // again.
    falhou_ = false;
}

char* DocumentoKml::espaco(qsizetype n)
{
    const qsizetype tamanho = conteudo_.size();
    // Capacity at least doubles, so many small appends cost amortised linear time. For example,
    // capacity 65536, size 65530 and n = 10 reserve max(131072, 65540) = 131072 bytes.
    if (conteudo_.capacity() < tamanho + n) conteudo_.reserve(std::max(2 * conteudo_.capacity(), tamanho + n));
    conteudo_.resize(tamanho + n);
    // The pointer is only good until the next append, so each caller fills its bytes before
    // writing again.
    return conteudo_.data() + tamanho;
}

void DocumentoKml::linha(const QString& texto)
{
    if (!aberto_ || falhou_) return;
    // Most lines are plain ASCII: copied straight, the others encoded.
    const qsizetype n = texto.size();
    const char16_t* u = reinterpret_cast<const char16_t*>(texto.constData());
    qsizetype ascii = 0;
    while (ascii < n && u[ascii] < 0x80) ++ascii;
    // An all-ASCII line is narrowed unit by unit, because a UTF-16 value below 0x80 is the same
    // byte in UTF-8; this avoids the temporary array of toUtf8().
    if (ascii == n) {
        char* d = espaco(n + 2);
        for (qsizetype i = 0; i < n; ++i) d[i] = char(u[i]);
        d[n] = '\r';
        d[n + 1] = '\n';
        return;
    }
    // A single non-ASCII unit sends the whole line through toUtf8(), which also turns surrogate
    // pairs into four-byte sequences.
    conteudo_ += texto.toUtf8();
    conteudo_.append("\r\n", 2);
}

void DocumentoKml::linha(const char* ascii)
{
    if (!aberto_ || falhou_) return;
    // The bytes are copied as they stand, with no check and no encoding.
    const qsizetype n = qsizetype(std::strlen(ascii));
    char* d = espaco(n + 2);
    std::memcpy(d, ascii, std::size_t(n));
    d[n] = '\r';
    d[n + 1] = '\n';
}

void DocumentoKml::parte(QStringView texto)
{
    if (!aberto_ || falhou_) return;
    const qsizetype n = texto.size();
    const char16_t* u = reinterpret_cast<const char16_t*>(texto.data());
    qsizetype ascii = 0;
    while (ascii < n && u[ascii] < 0x80) ++ascii;
    // Same ASCII shortcut as linha(), but with no line end, so pieces join on one line.
    if (ascii == n) {
        char* d = espaco(n);
        for (qsizetype i = 0; i < n; ++i) d[i] = char(u[i]);
        return;
    }
    conteudo_ += texto.toUtf8();
}

void DocumentoKml::parte(const char* utf8)
{
    if (!aberto_ || falhou_) return;
    const auto n = qsizetype(std::strlen(utf8));
    std::memcpy(espaco(n), utf8, std::size_t(n));
}

void DocumentoKml::parteNumero(double v)
{
    if (!aberto_ || falhou_) return;
    char numero[48];
    // numTextEm writes into the 48-byte buffer and returns the end, so the length is the pointer
    // difference.
    const char* fim = numTextEm(v, numero);
    const auto n = qsizetype(fim - numero);
    std::memcpy(espaco(n), numero, std::size_t(n));
}

// Goes through parte(), so a closed or failed document gets no line end either.
void DocumentoKml::fimLinha() { parte("\r\n"); }

void DocumentoKml::linhaVertice(const char* antes, double x, double y, const char* depois)
{
    double lonW = 0, lat = 0;
    if (!Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat)) {
        semPosicao(x, y);
        return;
    }
    if (!aberto_ || falhou_) return;
    const qsizetype a = qsizetype(std::strlen(antes)), b = qsizetype(std::strlen(depois));
    // Room for two numbers of numTextEm plus ",", ",0". The line is antes, the negated longitude,
    // a comma, the latitude, ",0", depois and CR LF.
    char numeros[96];
    char* o = numTextEm(-lonW, numeros);
    *o++ = ',';
    o = numTextEm(lat, o);
    *o++ = ',';
    *o++ = '0';
    const qsizetype m = qsizetype(o - numeros);
    // One espaco() call covers the whole line, so the four copies land in a single contiguous
    // block.
    char* d = espaco(a + m + b + 2);
    std::memcpy(d, antes, std::size_t(a));
    std::memcpy(d + a, numeros, std::size_t(m));
    std::memcpy(d + a + m, depois, std::size_t(b));
    d[a + m + b] = '\r';
    d[a + m + b + 1] = '\n';
}

void DocumentoKml::semPosicao(double x, double y)
{
    // Only the first point without a position is reported; later ones leave erro_ as it is.
    if (falhou_) return;
    erro_ = QStringLiteral("o ponto x = %1, y = %2 não tem posição em WGS84").arg(numText(x), numText(y));
    falhou_ = true;
}

bool DocumentoKml::pontoWGS84(double x, double y, double& lonW, double& lat)
{
    // When this returns false, the document has failed and callers should not rely on lonW and
    // lat.
    if (Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat)) return true;
    semPosicao(x, y);
    return false;
}

QString DocumentoKml::vertice(double x, double y)
{
    const std::optional<QString> texto = coordenadaKml(x, y);
    // Once semPosicao() sets falhou_, linha() ignores everything, so the empty text returned here
    // is never written.
    if (!texto) semPosicao(x, y);
    return texto.value_or(QString());
}

void DocumentoKml::cabecalhoKml(bool comDocumento)
{
    linha(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    linha(QStringLiteral("<kml xmlns=\"http://earth.google.com/kml/2.2\">"));
    // rodapeKml() must get the same flag, or the Document element is left unclosed or closed
    // without being opened.
    if (comDocumento) linha(QStringLiteral("<Document>"));
}

void DocumentoKml::rodapeKml(bool comDocumento)
{
    if (comDocumento) linha(QStringLiteral("</Document>"));
    linha(QStringLiteral("</kml>"));
}

void DocumentoKml::marcadorPonto(Layout layout, const QString& nome, const QStringList& linhasMeio, double x, double y)
{
    // Indentado indents the name, Point, coordinates and closing lines; the opening line and the
    // middle lines go in as given.
    const bool ind = layout == Layout::Indentado;
    linha("<Placemark>");
    linha((ind ? QStringLiteral("    <name>") : QStringLiteral("<name>")) + escapaXml(nome)
          + QStringLiteral("</name>"));
    for (const QString& l : linhasMeio) linha(l);
    linha(ind ? "    <Point>" : "<Point>");
    linhaVertice(ind ? "      <coordinates>" : "<coordinates>", x, y, "</coordinates>");
    linha(ind ? "    </Point>" : "</Point>");
    linha(ind ? "  </Placemark>" : "</Placemark>");
}

void DocumentoKml::marcadorLinha(const QString& nome, double x1, double y1, double x2, double y2, const char* estilo)
{
    linha(QStringLiteral("<Placemark>"));
    linha(QStringLiteral("<name>") + escapaXml(nome) + QStringLiteral("</name>"));
    linha(QStringLiteral("<description></description>"));
    // The style name is written in pieces, straight from the const char*, without escaping.
    parte("<styleUrl>#");
    parte(estilo);
    parte("</styleUrl>");
    fimLinha();
    linha(QStringLiteral("<LineString>"));
    linha(QStringLiteral("<tessellate>1</tessellate>"));
    linha(QStringLiteral("<coordinates>"));
    linha(vertice(x1, y1));
    // The closing tag shares the second vertex's line. If either vertex has no position, the
    // document has already failed and these lines are dropped.
    linha(vertice(x2, y2) + QStringLiteral(" </coordinates>"));
    linha(QStringLiteral("</LineString>"));
    linha(QStringLiteral("</Placemark>"));
}

void DocumentoKml::estiloLinha(const char* id)
{
    // The id goes into the attribute unescaped, so it must be plain text.
    parte("<Style id=\"");
    parte(id);
    parte("\">");
    fimLinha();
    // A style replaces all of the viewer's own: without a colour of its own
    // the line would be drawn white, the KML default, like the viewer's
    // grid of meridians and parallels; with this one it is drawn as the
    // viewer draws a line of no style on its maps, black and 1 pixel wide.
    linha("   <LineStyle>");
    linha("      <color>ff000000</color>");
    linha("   </LineStyle>");
    // No label; and, as the style names no icon, no icon.
    linha("   <LabelStyle>");
    linha("      <scale>0</scale>");
    linha("   </LabelStyle>");
    linha("</Style>");
}

bool DocumentoKml::fecha()
{
    // A second fecha(), or one without abre(), does nothing, returns false and leaves erro_ as it
    // was.
    if (!aberto_) return false;
    aberto_ = false;
    // The buffer is taken out before the failure test, so its memory is released whichever way
    // fecha() ends.
    const QByteArray conteudo = std::exchange(conteudo_, QByteArray());
    // erro_ already names the point without a position; the earlier file is not touched.
    if (falhou_) return false;
    // Written beside the file and renamed over it, not flushed to the disk
    // (the next map writes it again); where the folder lets no new file be
    // made, the existing file is rewritten in place.
    const QFileDevice::FileError erro = platform::substituiFicheiro(caminho_, conteudo, true);
    if (erro != QFileDevice::NoError) {
        // On success erro_ stays empty, as abre() left it.
        erro_ = descricaoFalha(erro);
        falhou_ = true;
        return false;
    }
    return true;
}

QString caminhoMapa(const QString& nomeFicheiro) { return QDir(platform::programFolder()).filePath(nomeFicheiro); }

bool abreDocumentoKml(const QString& nomeFicheiro, const std::optional<platform::VistaMapa>& vista)
{
    // openMapOrTell tells the operator itself when the file cannot be opened.
    return platform::openMapOrTell(caminhoMapa(nomeFicheiro), vista);
}

void avisaFalhaEscrita(const QString& caminho, const QString& erro)
{
    if (platform::avisosSuspensos()) return;
    // While warnings are suspended the failure is silent, but the caller still holds the result.
    platform::messages().show(
        QStringLiteral("Não foi possível escrever o mapa \"%1\": %2.").arg(QDir::toNativeSeparators(caminho), erro),
        platform::MsgKind::Warning);
}

} // namespace vorn::maps

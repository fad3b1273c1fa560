#pragma once
// KML documents of the maps: written line by line (CR LF, UTF-8 without BOM)
// into a file of the program folder and handed to the desktop's viewer.
#include "platform/Shell.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace vorn::maps {

// Text of a value (a name, a panel box, a database field, a typed bearing)
// made safe for an XML element or for the HTML of a balloon: "&", "<", ">"
// and '"' become entities (so "]]>" can no longer end a CDATA section)
// and the characters that XML 1.0 forbids are dropped. LF is kept, and CR
// is written "&#13;": a reader turns a CR as it stands into LF.
QString escapaXml(const QString& valor);

// "<lon>,<lat>,0" of a Gauss-Militar point, the longitude negated so that
// west is negative, each number in default number text; none when the point
// has no WGS84 position (GaussMilitarParaWGS84 fails).
std::optional<QString> coordenadaKml(double x, double y);

enum class Layout { Indentado, Plano };

// The style of the line placemarks (DocumentoKml::marcadorLinha).
inline constexpr char ESTILO_LINHA[] = "linha";

class DocumentoKml {
public:
    DocumentoKml() = default;
    ~DocumentoKml();
    DocumentoKml(const DocumentoKml&) = delete;
    DocumentoKml& operator=(const DocumentoKml&) = delete;

    // Starts a new document for this full path. The lines are kept until
    // fecha(), which alone touches the disk: a map that fails on the way
    // leaves the file as it was.
    void abre(const QString& caminho);
    // Appends the text and CR LF. Text is written as given: callers escape values.
    void linha(const QString& texto);
    void linha(const char* ascii);
    // A line in pieces, each appended as it comes (UTF-8): text, UTF-8
    // bytes as they stand, a number in default number text; fimLinha()
    // ends it with CR LF.
    void parte(QStringView texto);
    void parte(const char* utf8);
    void parteNumero(double v);
    void fimLinha();
    // A line of the vertex text of a point (vertice()) between two ASCII
    // texts; a point without a WGS84 position fails the document.
    void linhaVertice(const char* antes, double x, double y, const char* depois);
    void cabecalhoKml(bool comDocumento);
    void rodapeKml(bool comDocumento);
    // Point placemark; the name is escaped here, the middle lines are not.
    void marcadorPonto(Layout layout, const QString& nome, const QStringList& linhasMeio, double x, double y);
    // Two-vertex line placemark ("Tessellated" for sight lines), in the
    // style `estilo`, which the document defines (ESTILO_LINHA:
    // estiloLinha()).
    void marcadorLinha(const QString& nome, double x1, double y1, double x2, double y2,
                       const char* estilo = ESTILO_LINHA);
    // A style for the lines of a map (sight lines, route legs, frames,
    // outlines), written after the Document element: the viewer draws the
    // line as it draws one of no style on its maps, and neither the line's
    // name nor an icon, which it would put over the place the line reaches.
    void estiloLinha(const char* id = ESTILO_LINHA);
    // The WGS84 position of a point of the map (longitude positive west);
    // a point without one makes the whole document fail (erro() says which).
    bool pontoWGS84(double x, double y, double& lonW, double& lat);
    // Writes the file out, replacing the old one whole, without flushing it
    // to the disk (rewritten in place in a folder where only the file itself
    // may be written); false, with
    // erro() set in Portuguese, when a point had no WGS84 position or the
    // file could not be written.
    bool fecha();
    QString erro() const { return erro_; }
    QString caminho() const { return caminho_; }

    // The vertex text of a point (coordenadaKml); a point without a WGS84
    // position fails the document.
    QString vertice(double x, double y);

private:
    void semPosicao(double x, double y);
    // n more bytes at the end of the content, to be written.
    char* espaco(qsizetype n);

    QByteArray conteudo_;
    QString caminho_;
    QString erro_;
    bool aberto_ = false;
    bool falhou_ = false;
};

// Full path of a map file in the program folder.
QString caminhoMapa(const QString& nomeFicheiro);

// Hands a closed map file of the program folder to the map viewer, opened
// on `vista` where given, and tells the operator when it could not be opened.
bool abreDocumentoKml(const QString& nomeFicheiro, const std::optional<platform::VistaMapa>& vista = std::nullopt);

// Tells the operator that a map file could not be written (not while
// platform::AvisosSuspensos holds).
void avisaFalhaEscrita(const QString& caminho, const QString& erro);

} // namespace vorn::maps

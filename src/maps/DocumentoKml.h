#pragma once
// KML documents of the maps: written line by line (CR LF, UTF-8 without BOM)
// into a file of the program folder and handed to the desktop's viewer.
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <memory>

namespace vorn::maps {

// Text of a value (a name, a panel box, a database field, a typed bearing)
// made safe for an XML element or for the HTML of a balloon: "&", "<", ">"
// and '"' become entities (so "]]>" can no longer end a CDATA section)
// and the characters that XML 1.0 forbids are dropped. CR and LF are kept.
QString escapaXml(const QString& valor);

// "<lon>,<lat>,0" of a Gauss-Militar point, the longitude negated so that
// west is negative, each number in default number text.
QString coordenadaKml(double x, double y);

enum class Layout { Indentado, Plano };

class DocumentoKml {
public:
    DocumentoKml() = default;
    ~DocumentoKml();
    DocumentoKml(const DocumentoKml&) = delete;
    DocumentoKml& operator=(const DocumentoKml&) = delete;

    // Starts a new document at this full path; the file on disk is replaced
    // only when fecha() succeeds, so a failed write never leaves half a map
    // (save in a folder where only the file itself may be written, which is
    // then rewritten in place).
    bool abre(const QString& caminho);
    // Appends the text and CR LF. Text is written as given: callers escape values.
    void linha(const QString& texto);
    void cabecalhoKml(bool comDocumento);
    void rodapeKml(bool comDocumento);
    // Point placemark; the name is escaped here, the middle lines are not.
    void marcadorPonto(Layout layout, const QString& nome, const QStringList& linhasMeio, double x, double y);
    // Two-vertex line placemark ("Tessellated" for sight lines).
    void marcadorLinha(const QString& nome, double x1, double y1, double x2, double y2);
    // Writes the file out; false (with erro() set, in Portuguese) when it
    // could not be written.
    bool fecha();
    QString erro() const { return erro_; }
    QString caminho() const { return caminho_; }

private:
    std::unique_ptr<QSaveFile> ficheiro_;
    QString caminho_;
    QString erro_;
    bool falhou_ = false;
};

// Full path of a map file in the program folder.
QString caminhoMapa(const QString& nomeFicheiro);

// Hands a closed map file of the program folder to the desktop viewer and
// tells the operator when it could not be opened.
bool abreDocumentoKml(const QString& nomeFicheiro);

// Tells the operator that a map file could not be written.
void avisaFalhaEscrita(const QString& caminho, const QString& erro);

} // namespace vorn::maps

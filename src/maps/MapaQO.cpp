/*
 * Builds the "QO" map: a block of operational grid squares around the one typed in the window,
 * with their outlines, name labels and a labelled frame. quadriculaActual trims the typed code and
 * finds its row. documentoQO probes a 5 by 5 lattice of points 1000 m apart around that square's
 * centre through FonteQO, reads every row found into a Celula, and only then writes them all
 * through escreveDocumento. Column reads go through numeroDe and metrosInteiros, which turn
 * missing, NULL, non-numeric or oversized values into a DbError naming the column, so a bad row
 * stops the map before the file is opened.
 */
#include "maps/MapaQO.h"

#include "geo/Coordenadas.h"
#include "geo/Locator.h"
#include "maps/DocumentoKml.h"
#include "platform/Database.h"
#include "platform/NumText.h"

#include <QSqlField>
#include <cmath>
#include <vector>

namespace vorn::maps {

QString QuadriculasQOBD::quadriculaDoPonto(double x, double y)
{
    // The code starts empty; documentoQO treats an empty result as no square.
    QString codigo;
    Locator::quadriculaQODoPonto(db_, x, y, codigo);
    return codigo;
}

std::optional<QSqlRecord> QuadriculasQOBD::porCodigo(const QString& codigo)
{
    return Locator::quadriculaQOPorCodigo(db_, codigo);
}

QString mensagemQuadriculaDesconhecida(const QString& codigo)
{
    return QStringLiteral("A quadrícula QO \"%1\" não existe na base de dados!...").arg(codigo);
}

namespace {

using platform::DbError;
namespace dberro = platform::dberro;

// A number of the row, or a failure that names the square and the column.
double numeroDe(const QSqlRecord& linha, const QString& codigo, const QString& coluna)
{
    // A missing column, a NULL and a value that is not a finite number each throw a different
    // DbError; the last two also name the square.
    const int i = linha.indexOf(coluna);
    if (i < 0)
        throw DbError(dberro::ItemNaoEncontrado,
                      QStringLiteral("Item não encontrado nesta colecção: coluna '%1' da tabela QO.").arg(coluna));
    const QVariant v = linha.value(i);
    if (v.isNull())
        throw DbError(
            dberro::UsoInvalidoNull,
            QStringLiteral("Utilização inválida de Null (coluna '%1' da quadrícula QO \"%2\").").arg(coluna, codigo));
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw DbError(dberro::TipoIncompativel,
                      QStringLiteral("Tipo incompatível (coluna '%1' da quadrícula QO \"%2\").").arg(coluna, codigo));
    return d;
}

// Leading and trailing blanks off (blanks only).
QString semBrancos(const QString& s)
{
    // Only spaces are removed, not tabs or line breaks; for example, "  A12 " becomes "A12".
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == u' ') ++a;
    while (b > a && s[b - 1] == u' ') --b;
    return s.mid(a, b - a);
}

// "Lat:"/"Lon:" text of a point: degrees, minutes and seconds, west positive.
// A point without a WGS84 position fails the document.
QString textoGMS(DocumentoKml& doc, double x, double y, bool latitude)
{
    double lonW = 0, lat = 0;
    // The WGS84 test fails the document for a point without a position. The degrees, minutes and
    // seconds come from a separate conversion.
    if (!doc.pontoWGS84(x, y, lonW, lat)) return QString();
    double latG = 0, latM = 0, latS = 0, lonG = 0, lonM = 0, lonS = 0;
    Coordenadas::GaussMilitarParaGMS(x, y, latG, latM, latS, lonG, lonM, lonS);
    return latitude ? gmsText(latG, latM, latS) : gmsText(lonG, lonM, lonS);
}

// A closed ring of five vertices, each line ending in ",0 ".
void anel(DocumentoKml& doc, double W, double E, double S, double N)
{
    // Starting and ending at west-south closes the ring: up the west edge, across the north, down
    // the east, and back along the south.
    const double vertices[][2] = {{W, S}, {W, N}, {E, N}, {E, S}, {W, S}};
    // Empty text before and a space after make each vertex line "lon,lat,0 ".
    for (const auto& v : vertices) doc.linhaVertice("", v[0], v[1], " ");
}

// Every column of the row: name, " - ", value, " <br> ".
QString corpoDaLinha(const QSqlRecord& linha)
{
    QString r;
    // Names and values are escaped even though the body ends up inside CDATA, so a value holding
    // "]]>" cannot end the section early.
    for (int i = 0; i < linha.count(); ++i)
        r += escapaXml(linha.fieldName(i)) + QStringLiteral(" - ") + escapaXml(platform::textoValor(linha.value(i)))
             + QStringLiteral(" <br> ");
    return r;
}

// "<name>", the escaped name, "</name>".
void linhaNome(DocumentoKml& doc, const QString& nome)
{
    doc.parte("<name>");
    doc.parte(escapaXml(nome));
    doc.parte("</name>");
    doc.fimLinha();
}

struct Celula {
    QuadriculaQO q;
    // Edges in whole metres, each read through metrosInteiros.
    std::int32_t W, E, S, N;
};

} // namespace

QuadriculaQO leQuadricula(const QSqlRecord& linha)
{
    QuadriculaQO q;
    q.linha = linha;
    // A row without a "qo" column gets an empty code, but X_c and Y_c must still be numbers or
    // leQuadricula throws.
    const int i = linha.indexOf(QStringLiteral("qo"));
    q.codigo = i < 0 ? QString() : platform::textoValor(linha.value(i));
    q.X_c = numeroDe(linha, q.codigo, QStringLiteral("X_c"));
    q.Y_c = numeroDe(linha, q.codigo, QStringLiteral("Y_c"));
    return q;
}

std::int32_t metrosInteiros(const QuadriculaQO& q, const QString& coluna)
{
    const double v = numeroDe(q.linha, q.codigo, coluna);
    try {
        // Only a value beyond the 32-bit range is reported, as CapacidadeExcedida for this column
        // and square.
        return roundHalfEven32(v);
    } catch (const OverflowError&) {
        throw DbError(
            dberro::CapacidadeExcedida,
            QStringLiteral("Capacidade excedida (coluna '%1' da quadrícula QO \"%2\").").arg(coluna, q.codigo));
    }
}

std::optional<QuadriculaQO> quadriculaActual(const EstadoQO& e, FonteQO& fonte, QString& recusa)
{
    // Spaces around the typed code are ignored. A code with nothing left is refused before the
    // database is touched.
    const QString codigo = semBrancos(e.TxtQO);
    if (codigo.isEmpty()) {
        recusa = MSG_SEM_QUADRICULA;
        return std::nullopt;
    }
    // An unknown code is refused with the code in the message. A found row can still throw if X_c
    // or Y_c is not a number.
    const std::optional<QSqlRecord> linha = fonte.porCodigo(codigo);
    if (!linha) {
        recusa = mensagemQuadriculaDesconhecida(codigo);
        return std::nullopt;
    }
    return leQuadricula(*linha);
}

void estilosQuadricula(DocumentoKml& doc, const LigacoesWeb& bases)
{
    // The icon base is escaped because it lands inside an element of the file.
    const QString icone = QStringLiteral("         <href>") + escapaXml(bases.icones)
                          + QStringLiteral("/mapfiles/kml/pal3/icon21.png</href>");
    // Two icon styles that differ only in the label tilt: "limpinho" names the squares, and
    // "limpinho90" is used for the frame's corner labels.
    for (const bool inclinado : {false, true}) {
        doc.linha(inclinado ? QStringLiteral("<Style id=\"limpinho90\">") : QStringLiteral("<Style id=\"limpinho\">"));
        doc.linha(QStringLiteral("   <IconStyle>"));
        doc.linha(QStringLiteral("      <color>0000ff55</color>"));
        doc.linha(QStringLiteral("      <colorMode>random</colorMode>"));
        doc.linha(QStringLiteral("      <scale>0.6</scale>"));
        doc.linha(QStringLiteral("      <Icon>"));
        doc.linha(icone);
        doc.linha(QStringLiteral("      </Icon>"));
        doc.linha(QStringLiteral("   </IconStyle>"));
        doc.linha(QStringLiteral("      <LabelStyle>"));
        doc.linha(QStringLiteral("      <scale>0.6</scale>"));
        if (inclinado) doc.linha(QStringLiteral("      <tilt>90</tilt>"));
        doc.linha(QStringLiteral("      </LabelStyle>"));
        doc.linha(QStringLiteral("</Style>"));
    }
    // The squares' outlines and the frame: without their name at a vertex,
    // where it would read as the name of the square beside (their label
    // placemarks name the squares, inside), nor an icon at a corner.
    doc.estiloLinha(ESTILO_QUADRICULA);
}

void marcadorQuadricula(DocumentoKml& doc, const Quadricula& q, const EstadoQO& e, int ano, const LigacoesWeb& bases)
{
    // A link point without a WGS84 position fails the document.
    double lonW = 0, lat = 0;
    // The result is not tested here: with falhou_ set, every later write is ignored, so links at
    // 0, 0 never reach the file.
    doc.pontoWGS84(q.xLigacao, q.yLigacao, lonW, lat);
    doc.linha("<Placemark>");
    linhaNome(doc, q.nome);
    // The title opens the description element. The body and links follow inside a CDATA section,
    // which closes together with the description.
    doc.parte(q.titulo);
    doc.parte("<![CDATA[ <br> ");
    doc.parte(q.corpo);
    escreveLigacoesBalaoQuadricula(doc, lonW, lat, q.px, q.py, e.txtX, e.txtY, ano, bases);
    doc.parte("  ]]></description>");
    doc.fimLinha();
    doc.parte("<styleUrl>#");
    doc.parte(ESTILO_QUADRICULA);
    doc.parte("</styleUrl>");
    doc.fimLinha();
    doc.linha("<LineString>");
    doc.linha("<tessellate>1</tessellate>");
    doc.linha("<coordinates>");
    // The square's own edges from its row, not the probe lattice.
    anel(doc, q.W, q.E, q.S, q.N);
    doc.linha("</coordinates>");
    doc.linha("</LineString>");
    doc.linha("</Placemark>");
}

void etiquetaQuadricula(DocumentoKml& doc, const QString& nome, const QString& estilo, double x, double y)
{
    // A plain point placemark (DocumentoKml::marcadorPonto), written in pieces.
    doc.linha("<Placemark>");
    linhaNome(doc, nome);
    // An empty description, as marcadorLinha writes too.
    doc.linha("<description></description>");
    doc.parte("<styleUrl>#");
    doc.parte(estilo);
    doc.parte("</styleUrl>");
    doc.fimLinha();
    doc.linha("<Point>");
    doc.linhaVertice("<coordinates>", x, y, "</coordinates>");
    doc.linha("</Point>");
    doc.linha("</Placemark>");
}

MapaEscrito documentoQO(const EstadoQO& e, FonteQO& fonte, const QString& caminho, int ano, const LigacoesWeb& bases)
{
    QString recusa;
    const std::optional<QuadriculaQO> actual = quadriculaActual(e, fonte, recusa);
    // A blank or unknown code is refused: nothing is written, and accaoMapa shows the reason.
    if (!actual) return {ResultadoMapa::Recusado, CasoMapa::Nenhum, recusa, std::nullopt};
    // The centre is rounded to whole metres, so every probe point and frame edge below lies on
    // whole metres too.
    const double Xc = metrosInteiros(*actual, QStringLiteral("X_c"));
    const double Yc = metrosInteiros(*actual, QStringLiteral("Y_c"));

    // Every square is read before the file is touched, so a damaged row
    // leaves the earlier map whole.
    std::vector<Celula> celulas;
    // i and j from -2 to 2 give 25 probe points, 1000 m apart. For example, centre (150000,
    // 250000) probes x from 148000 to 152000.
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            // A centre in no square is left empty.
            const QString codigo = fonte.quadriculaDoPonto(Xc + 1000 * i, Yc + 1000 * j);
            if (codigo.isEmpty()) continue;
            const std::optional<QSqlRecord> linha = fonte.porCodigo(codigo);
            // A code the table does not hold is skipped, like a probe that falls in no square.
            if (!linha) continue;
            Celula c{leQuadricula(*linha), 0, 0, 0, 0};
            // The locator's code replaces whatever the row's "qo" column gave.
            c.q.codigo = codigo;
            c.W = metrosInteiros(c.q, QStringLiteral("XMIN"));
            c.E = metrosInteiros(c.q, QStringLiteral("XMAX"));
            c.S = metrosInteiros(c.q, QStringLiteral("YMIN"));
            c.N = metrosInteiros(c.q, QStringLiteral("YMAX"));
            celulas.push_back(std::move(c));
        }
    }
    // The outermost probe points. The frame lies 750 m beyond them; for the centre above, W - 750
    // = 147250.
    const double W = Xc - 2000, E = Xc + 2000, S = Yc - 2000, N = Yc + 2000;

    MapaEscrito r = escreveDocumento(caminho, [&](DocumentoKml& doc) {
        doc.cabecalhoKml(true);
        estilosQuadricula(doc, bases);
        const QString limpinho = QStringLiteral("limpinho"), limpinho90 = QStringLiteral("limpinho90");
        for (const Celula& c : celulas) {
            const QVariant xc = c.q.linha.value(QStringLiteral("X_c")), yc = c.q.linha.value(QStringLiteral("Y_c"));
            marcadorQuadricula(doc,
                               {c.q.codigo, QStringLiteral("<description>Quadricula Operacional "),
                                corpoDaLinha(c.q.linha), c.q.X_c, c.q.Y_c, platform::textoValor(xc),
                                platform::textoValor(yc), double(c.W), double(c.E), double(c.S), double(c.N)},
                               e, ano, bases);
            // Each square's name sits 350 m west and 350 m north of its centre.
            etiquetaQuadricula(doc, c.q.codigo, limpinho, c.q.X_c - 350, c.q.Y_c + 350);
        }
        // The frame, 250 m outside the block's outer edges.
        doc.linha(QStringLiteral("<Placemark>"));
        doc.parte("<styleUrl>#");
        doc.parte(ESTILO_QUADRICULA);
        doc.parte("</styleUrl>");
        doc.fimLinha();
        doc.linha(QStringLiteral("<LineString>"));
        doc.linha(QStringLiteral("<tessellate>1</tessellate>"));
        doc.linha(QStringLiteral("<coordinates>"));
        anel(doc, W - 750, E + 750, S - 750, N + 750);
        doc.linha(QStringLiteral("</coordinates>"));
        doc.linha(QStringLiteral("</LineString>"));
        doc.linha(QStringLiteral("</Placemark>"));
        // Its corner labels: eastings and northings, latitudes and longitudes.
        const QString m = QStringLiteral("m");
        // Corner labels 600 m beside the block. The north-west pair gives the west x and the north
        // y, the south-west pair the latitude and longitude of (W, S), the south-east pair the
        // east x and the south y, and the north-east pair the latitude and longitude of (E, N).
        etiquetaQuadricula(doc, QStringLiteral("x:") + numText(W) + m, limpinho90, W - 600, N + 700);
        etiquetaQuadricula(doc, QStringLiteral("y:") + numText(N) + m, limpinho90, W - 600, N + 530);
        // textoGMS returns empty text after failing the document, so a label without a position is
        // never written.
        etiquetaQuadricula(doc, QStringLiteral("Lat:") + textoGMS(doc, W, S, true), limpinho90, W - 600, S - 530);
        etiquetaQuadricula(doc, QStringLiteral("Lon:") + textoGMS(doc, W, S, false), limpinho90, W - 600, S - 700);
        etiquetaQuadricula(doc, QStringLiteral("x:") + numText(E) + m, limpinho90, E + 600, S - 700);
        etiquetaQuadricula(doc, QStringLiteral("y:") + numText(S) + m, limpinho90, E + 600, S - 530);
        etiquetaQuadricula(doc, QStringLiteral("Lat:") + textoGMS(doc, E, N, true), limpinho90, E + 600, N + 530);
        etiquetaQuadricula(doc, QStringLiteral("Lon:") + textoGMS(doc, E, N, false), limpinho90, E + 600, N + 700);
        doc.rodapeKml(true);
    });
    // The view is chosen whether or not the file was written; accaoMapa opens only a written map.
    r.vista = vistaSobre(Xc + M_VISTA_QO_A_LESTE, Yc, KM_VISTA_QO);
    return r;
}

MapaEscrito mapaQO(const EstadoQO& estado, FonteQO& fonte, const LigacoesWeb& bases)
{
    // A file of its own, so the QO map does not replace the main map's "temp.kml".
    return accaoMapa(QStringLiteral("tempQO.kml"),
                     [&](const QString& caminho, int ano) { return documentoQO(estado, fonte, caminho, ano, bases); });
}

} // namespace vorn::maps

/*
 * Turns the main window's state into the "Mapa" KML file and hands it to the viewer. decideCaso
 * picks one of five cases from the option flags, the panel's x and y, and the detection list.
 * situacaoMapa then looks up the detection posts, all before escreveDocumento opens a
 * DocumentoKml. escreveMarcadores writes the case's placemarks, with the place drawn through a
 * callback. accaoMapa runs a writer on a program-folder file and then opens the map or warns the
 * operator.
 */
#include "maps/MapaPrincipal.h"

#include "geo/Coordenadas.h"
#include "maps/DocumentoKml.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QDate>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace vorn::maps {

namespace {

// A number the map reads from a box; one beyond the range of a double is an
// overflow, not a point at 0.
double valor(const QString& texto)
{
    // An empty result from leadingNumberInRange is treated as a number beyond a double and thrown.
    const std::optional<double> v = leadingNumberInRange(texto);
    if (!v) throw OverflowError();
    return *v;
}

// A place point can be formed only once the boxes hold numbers.
bool temPonto(const PainelMapa& p) { return startsWithNumber(p.txtX) && startsWithNumber(p.txtY); }

} // namespace

CasoMapa decideCaso(const EstadoMapa& e)
{
    // Both boxes are read first, so an overflowing x or y throws in every case, even for options
    // that test neither.
    const double x = valor(e.painel.txtX), y = valor(e.painel.txtY);
    // The order of the tests sets precedence: coordinates with Option4, coordinates alone, place
    // name with x above 0, detections with x and y above 0, then a single detection with x and y
    // both 0. For example, two detections with x = y = 0 give Nenhum.
    if (e.OptCoordenadas && e.Option4) return temPonto(e.painel) ? CasoMapa::TriangulacaoAerea : CasoMapa::Nenhum;
    if (e.OptCoordenadas) return temPonto(e.painel) ? CasoMapa::Coordenadas : CasoMapa::Nenhum;
    if (e.OptTopo && x > 0) return CasoMapa::Toponimo;
    if (!e.deteccoes.empty() && x > 0 && y > 0) return CasoMapa::Deteccoes;
    if (e.deteccoes.size() == 1 && x == 0 && y == 0) return CasoMapa::DeteccaoUnica;
    return CasoMapa::Nenhum;
}

namespace {

// A bare CR inside a description, which a reader turns into a line break.
const QChar CR(u'\r');

void escreveLocal(DocumentoKml& doc, const EstadoMapa& e, double x, double y, bool comEstilo, int ano,
                  const LigacoesWeb& bases)
{
    // A place without a WGS84 position fails the document: no balloon
    // whose links point at 0, 0.
    double lonW = 0, lat = 0;
    // On failure the document has already failed, so no balloon is written.
    if (!doc.pontoWGS84(x, y, lonW, lat)) return;
    QStringList meio{balaoLocal(e.painel, lonW, lat, ano, bases)};
    // Only the place-name case adds this style; escreveEstiloToponimo() defines the StyleMap it
    // names.
    if (comEstilo) meio << QStringLiteral(" <styleUrl>#msn_ylw-pushpin</styleUrl>");
    doc.marcadorPonto(Layout::Indentado, e.painel.txtLocal, meio, x, y);
}

void escreveObservador(DocumentoKml& doc, const QString& nome, const QString& rumo, double x, double y)
{
    // The name enters the description unescaped; its only callers pass "P1" and "P2". The typed
    // bearing is escaped.
    doc.marcadorPonto(Layout::Plano, nome,
                      {QStringLiteral("<description>Posição: ") + nome + CR + QStringLiteral("Rumo: ") + escapaXml(rumo)
                       + QStringLiteral("ºN</description>")},
                      x, y);
}

void escrevePosto(DocumentoKml& doc, const Observador& o)
{
    const CodigoPV::PostoVigia& p = o.posto;
    // The call sign names the placemark, escaped there by marcadorPonto, and is escaped again here
    // for the description.
    doc.marcadorPonto(Layout::Plano, p.indicativo,
                      {QStringLiteral("<description>Indicativo: ") + escapaXml(p.indicativo) + CR
                       + QStringLiteral("Nome: ") + escapaXml(p.designacao) + CR + QStringLiteral("Rumo: ")
                       + escapaXml(o.rumo) + QStringLiteral("ºN</description>")},
                      o.posicao.x, o.posicao.y);
}

void escreveEstiloToponimo(DocumentoKml& doc)
{
    for (const char16_t* l : {u"<StyleMap id=\"msn_ylw-pushpin\">", u"<Pair>", u"<key>normal</key>",
                              u"<styleUrl>#sn_ylw-pushpin</styleUrl>", u"</Pair>", u"<Pair>", u"<key>highlight</key>",
                              u"<styleUrl>#sh_ylw-pushpin</styleUrl>", u"</Pair>", u"</StyleMap>"})
        doc.linha(QString::fromUtf16(l));
}

const QString TESSELLATED = QStringLiteral("Tessellated");

// Eye distances of the viewer: a place alone, and sight lines of up to 30 km.
constexpr double KM_LOCAL = 15;
constexpr double KM_VISADAS = 40;

} // namespace

std::optional<platform::VistaMapa> vistaSobre(double x, double y, double km)
{
    double lonW = 0, lat = 0;
    if (!Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat)) return std::nullopt;
    // VistaMapa takes the longitude positive east, hence -lonW.
    return platform::VistaMapa{lat, -lonW, km};
}

std::optional<platform::VistaMapa> vistaSobrePontos(const std::vector<std::pair<double, double>>& pontos,
                                                    double kmMinimo)
{
    if (pontos.empty()) return std::nullopt;
    // The box starts at the first point, so a single point gives a box of side 0 and a view of
    // kmMinimo.
    double x0 = pontos[0].first, x1 = x0, y0 = pontos[0].second, y1 = y0;
    for (const auto& [x, y] : pontos) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    constexpr double MARGEM = 1.5;
    // 1.5 times the larger side in metres, in km. For example, points (0, 0) and (4000, 2000)
    // centre on (2000, 1000) and give max(kmMinimo, 6) km.
    return vistaSobre((x0 + x1) / 2, (y0 + y1) / 2, std::max(kmMinimo, MARGEM * std::max(x1 - x0, y1 - y0) / 1000));
}

// Both boxes go through valor(), so an out-of-range number throws here too.
bool localLocalizado(const PainelMapa& p) { return valor(p.txtX) > 0 && valor(p.txtY) > 0; }

SituacaoMapa situacaoMapa(const EstadoMapa& e, CodigoPV::FontePostos& postos)
{
    SituacaoMapa s;
    s.caso = decideCaso(e);
    // Nenhum returns before x and y are read and before any lookup.
    if (s.caso == CasoMapa::Nenhum) return s;
    s.x = valor(e.painel.txtX);
    s.y = valor(e.painel.txtY);
    if (s.caso == CasoMapa::Deteccoes || s.caso == CasoMapa::DeteccaoUnica) {
        for (const DeteccaoMapa& d : e.deteccoes) {
            // A post removed from the table since it was entered is left out.
            const std::optional<CodigoPV::PostoVigia> p = postos.procura(d.posto);
            if (!p) continue;
            const std::optional<CodigoPV::Posicao> posicao = p->posicao();
            // A post found without a position stops the map with the DbError that faltaPosicao()
            // builds.
            if (!posicao) throw *p->faltaPosicao();
            s.observadores.push_back({*p, *posicao, d.rumo});
        }
        // A lone sight line needs its post, so with none left there is nothing to draw. Deteccoes
        // still draws its place even when every post is gone.
        if (s.caso == CasoMapa::DeteccaoUnica && s.observadores.empty()) s.caso = CasoMapa::Nenhum;
    }
    return s;
}

void escreveMarcadores(DocumentoKml& doc, const EstadoMapa& e, const SituacaoMapa& s,
                       const std::function<void()>& local, const char* estiloLinhas)
{
    // The style of the sight lines, before the first placemark.
    const bool linhas = s.caso == CasoMapa::TriangulacaoAerea || s.caso == CasoMapa::DeteccaoUnica
                        || (s.caso == CasoMapa::Deteccoes && !s.observadores.empty());
    // A style name from the caller means the document already defines it. Only without one, and
    // only for a case that draws lines, is ESTILO_LINHA written here; Deteccoes with no posts
    // draws none.
    if (linhas && !estiloLinhas) doc.estiloLinha();
    const char* estilo = estiloLinhas ? estiloLinhas : ESTILO_LINHA;
    switch (s.caso) {
    case CasoMapa::TriangulacaoAerea: {
        // The observer boxes are read only here, inside the writer. An overflow throws after
        // abre() but before fecha(), so the file is left untouched.
        const double x1 = valor(e.txtx1), y1 = valor(e.txty1), x2 = valor(e.txtx2), y2 = valor(e.txty2);
        escreveObservador(doc, QStringLiteral("P1"), e.Rumo1, x1, y1);
        escreveObservador(doc, QStringLiteral("P2"), e.Rumo2, x2, y2);
        local();
        // Both sight lines end at the place and follow its placemark in the file.
        doc.marcadorLinha(TESSELLATED, x1, y1, s.x, s.y, estilo);
        doc.marcadorLinha(TESSELLATED, x2, y2, s.x, s.y, estilo);
        break;
    }
    case CasoMapa::Coordenadas:
    case CasoMapa::Toponimo: local(); break;
    case CasoMapa::Deteccoes:
        // Each found post gets its sight line to the place, then its own placemark; the place
        // comes last.
        for (const Observador& o : s.observadores) {
            doc.marcadorLinha(TESSELLATED, o.posicao.x, o.posicao.y, s.x, s.y, estilo);
            escrevePosto(doc, o);
        }
        local();
        break;
    case CasoMapa::DeteccaoUnica: {
        const Observador& o = s.observadores.front();
        const double x = o.posicao.x, y = o.posicao.y;
        // The bearing is in degrees from north. sin gives the east step and cos the north step, so
        // a bearing of 90 draws from (x, y) to (x + 30000, y).
        const double b = valor(o.rumo) * PI / 180;
        doc.marcadorLinha(TESSELLATED, x, y, x + 30000 * std::sin(b), y + 30000 * std::cos(b), estilo);
        escrevePosto(doc, o);
        break;
    }
    case CasoMapa::Nenhum: break;
    }
}

MapaEscrito escreveDocumento(const QString& caminho, const std::function<void(DocumentoKml&)>& escreve)
{
    MapaEscrito r;
    DocumentoKml doc;
    doc.abre(caminho);
    escreve(doc);
    // fecha() is false both for a point without a position and for a file not written; erro() says
    // which.
    if (doc.fecha()) {
        r.resultado = ResultadoMapa::Escrito;
    } else {
        r.resultado = ResultadoMapa::FalhaEscrita;
        r.erro = doc.erro();
    }
    return r;
}

MapaEscrito accaoMapa(const QString& nome, const std::function<MapaEscrito(const QString& caminho, int ano)>& escreve)
{
    // The year is read once, here, and passed to the writer.
    const MapaEscrito r = escreve(caminhoMapa(nome), QDate::currentDate().year());
    switch (r.resultado) {
    // Only a written map is opened, at the view the writer chose, if it chose one.
    case ResultadoMapa::Escrito: abreDocumentoKml(nome, r.vista); break;
    case ResultadoMapa::FalhaEscrita: avisaFalhaEscrita(caminhoMapa(nome), r.erro); break;
    case ResultadoMapa::Recusado:
        // A refusal is shown in the writer's own words unless warnings are suspended.
        if (!platform::avisosSuspensos()) platform::messages().show(r.erro, platform::MsgKind::Warning);
        break;
    // NadaEscrito, for nothing to draw, stays silent.
    case ResultadoMapa::NadaEscrito: break;
    }
    return r;
}

MapaEscrito documentoLocal(const EstadoMapa& e, CodigoPV::FontePostos& postos, const QString& caminho, int ano,
                           const LigacoesWeb& bases)
{
    // Posts are looked up before the file is touched, so a lookup failure
    // leaves the earlier map whole.
    const SituacaoMapa s = situacaoMapa(e, postos);
    // A default MapaEscrito is NadaEscrito with no view, so accaoMapa neither writes nor opens
    // anything.
    if (s.caso == CasoMapa::Nenhum) return {};
    // Cases 2 and 3 have no document element; case 3 styles its place.
    const bool comDocumento = s.caso != CasoMapa::Coordenadas && s.caso != CasoMapa::Toponimo;
    const bool toponimo = s.caso == CasoMapa::Toponimo;
    MapaEscrito r = escreveDocumento(caminho, [&](DocumentoKml& doc) {
        doc.cabecalhoKml(comDocumento);
        if (toponimo) escreveEstiloToponimo(doc);
        // The place is written where escreveMarcadores calls it, so its position in the file
        // follows the case.
        escreveMarcadores(doc, e, s, [&] { escreveLocal(doc, e, s.x, s.y, toponimo, ano, bases); });
        doc.rodapeKml(comDocumento);
    });
    // The view is set whether or not the file was written; accaoMapa uses it only for a written
    // map.
    r.caso = s.caso;
    // Over the place; over the post of a lone sight line.
    if (s.caso == CasoMapa::DeteccaoUnica)
        r.vista = vistaSobre(s.observadores.front().posicao.x, s.observadores.front().posicao.y, KM_VISADAS);
    else
        r.vista = vistaSobre(s.x, s.y,
                             s.caso == CasoMapa::Coordenadas || s.caso == CasoMapa::Toponimo ? KM_LOCAL : KM_VISADAS);
    return r;
}

MapaEscrito mapaPrincipal(const EstadoMapa& estado, CodigoPV::FontePostos& postos, const LigacoesWeb& bases)
{
    // Always the same file name, so each map replaces the previous one.
    return accaoMapa(QStringLiteral("temp.kml"), [&](const QString& caminho, int ano) {
        return documentoLocal(estado, postos, caminho, ano, bases);
    });
}

} // namespace vorn::maps

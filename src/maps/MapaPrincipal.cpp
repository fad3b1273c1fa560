#include "maps/MapaPrincipal.h"

#include "maps/DocumentoKml.h"
#include "platform/Database.h"
#include "platform/NumText.h"

#include <QDate>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace vorn::maps {

std::optional<PostoVigia> PostosVigiaBD::procura(const QString& indicativo)
{
    QSqlQuery q = platform::query(db_,
                                  QStringLiteral("SELECT indicativo, designacao, xx, yy FROM postos_vigia "
                                                 "WHERE indicativo = ? ORDER BY rowid LIMIT 1"),
                                  {indicativo});
    if (!q.next()) return std::nullopt;
    PostoVigia p;
    p.indicativo = q.value(0).toString();
    p.designacao = q.value(1).toString();
    // A post without a position is a failure to tell, not a post at 0, 0.
    p.xx = platform::campoNumero(q, QStringLiteral("xx"));
    p.yy = platform::campoNumero(q, QStringLiteral("yy"));
    return p;
}

namespace {

// A number the map reads from a box; one beyond the range of a double is an
// overflow, not a point at 0.
double valor(const QString& texto)
{
    const std::optional<double> v = leadingNumberInRange(texto);
    if (!v) throw OverflowError();
    return *v;
}

// A place point can be formed only once the boxes hold numbers.
bool temPonto(const PainelMapa& p) { return startsWithNumber(p.txtX) && startsWithNumber(p.txtY); }

} // namespace

CasoMapa decideCaso(const EstadoMapa& e)
{
    const double x = valor(e.painel.txtX), y = valor(e.painel.txtY);
    if (e.OptCoordenadas && e.Option4) return temPonto(e.painel) ? CasoMapa::TriangulacaoAerea : CasoMapa::Nenhum;
    if (e.OptCoordenadas) return temPonto(e.painel) ? CasoMapa::Coordenadas : CasoMapa::Nenhum;
    if (e.OptTopo && x > 0) return CasoMapa::Toponimo;
    if (!e.deteccoes.empty() && x > 0 && y > 0) return CasoMapa::Deteccoes;
    if (e.deteccoes.size() == 1 && x == 0 && y == 0) return CasoMapa::DeteccaoUnica;
    return CasoMapa::Nenhum;
}

namespace {

const QChar CR(u'\r');

void escreveLocal(DocumentoKml& doc, const EstadoMapa& e, double x, double y, bool comEstilo, int ano,
                  const LigacoesWeb& bases)
{
    // A place without a WGS84 position fails the document: no balloon
    // whose links point at 0, 0.
    double lonW = 0, lat = 0;
    if (!doc.pontoWGS84(x, y, lonW, lat)) return;
    QStringList meio{balaoLocal(e.painel, lonW, lat, ano, bases)};
    if (comEstilo) meio << QStringLiteral(" <styleUrl>#msn_ylw-pushpin</styleUrl>");
    doc.marcadorPonto(Layout::Indentado, e.painel.txtLocal, meio, x, y);
}

void escreveObservador(DocumentoKml& doc, const QString& nome, const QString& rumo, double x, double y)
{
    doc.marcadorPonto(Layout::Plano, nome,
                      {QStringLiteral("<description>Posição: ") + nome + CR + QStringLiteral("Rumo: ")
                       + escapaXml(rumo) + QStringLiteral("ºN</description>")},
                      x, y);
}

void escrevePosto(DocumentoKml& doc, const PostoVigia& p, const QString& rumo)
{
    doc.marcadorPonto(Layout::Plano, p.indicativo,
                      {QStringLiteral("<description>Indicativo: ") + escapaXml(p.indicativo) + CR
                       + QStringLiteral("Nome: ") + escapaXml(p.designacao) + CR + QStringLiteral("Rumo: ")
                       + escapaXml(rumo) + QStringLiteral("ºN</description>")},
                      p.xx, p.yy);
}

void escreveEstiloToponimo(DocumentoKml& doc)
{
    for (const char16_t* l : {u"<StyleMap id=\"msn_ylw-pushpin\">", u"<Pair>", u"<key>normal</key>",
                              u"<styleUrl>#sn_ylw-pushpin</styleUrl>", u"</Pair>", u"<Pair>",
                              u"<key>highlight</key>", u"<styleUrl>#sh_ylw-pushpin</styleUrl>", u"</Pair>",
                              u"</StyleMap>"})
        doc.linha(QString::fromUtf16(l));
}

const QString TESSELLATED = QStringLiteral("Tessellated");

} // namespace

MapaEscrito documentoLocal(const EstadoMapa& e, FontePostos& postos, const QString& caminho, int ano,
                           const LigacoesWeb& bases)
{
    MapaEscrito r;
    r.caso = decideCaso(e);
    if (r.caso == CasoMapa::Nenhum) return r;

    const double x = valor(e.painel.txtX), y = valor(e.painel.txtY);

    // Posts are looked up before the file is touched, so a lookup failure
    // leaves the earlier map whole.
    std::vector<std::pair<PostoVigia, QString>> observadores;
    if (r.caso == CasoMapa::Deteccoes || r.caso == CasoMapa::DeteccaoUnica) {
        for (const DeteccaoMapa& d : e.deteccoes) {
            // A post removed from the table since it was entered is left out.
            if (auto p = postos.procura(d.posto)) observadores.emplace_back(*p, d.rumo);
        }
        if (r.caso == CasoMapa::DeteccaoUnica && observadores.empty()) {
            r.caso = CasoMapa::Nenhum;
            return r;
        }
    }

    DocumentoKml doc;
    doc.abre(caminho);
    switch (r.caso) {
    case CasoMapa::TriangulacaoAerea: {
        const double x1 = valor(e.txtx1), y1 = valor(e.txty1), x2 = valor(e.txtx2), y2 = valor(e.txty2);
        doc.cabecalhoKml(true);
        escreveObservador(doc, QStringLiteral("P1"), e.Rumo1, x1, y1);
        escreveObservador(doc, QStringLiteral("P2"), e.Rumo2, x2, y2);
        escreveLocal(doc, e, x, y, false, ano, bases);
        doc.marcadorLinha(TESSELLATED, x1, y1, x, y);
        doc.marcadorLinha(TESSELLATED, x2, y2, x, y);
        doc.rodapeKml(true);
        break;
    }
    case CasoMapa::Coordenadas:
        doc.cabecalhoKml(false);
        escreveLocal(doc, e, x, y, false, ano, bases);
        doc.rodapeKml(false);
        break;
    case CasoMapa::Toponimo:
        doc.cabecalhoKml(false);
        escreveEstiloToponimo(doc);
        escreveLocal(doc, e, x, y, true, ano, bases);
        doc.rodapeKml(false);
        break;
    case CasoMapa::Deteccoes:
        doc.cabecalhoKml(true);
        for (const auto& [p, rumo] : observadores) {
            doc.marcadorLinha(TESSELLATED, p.xx, p.yy, x, y);
            escrevePosto(doc, p, rumo);
        }
        escreveLocal(doc, e, x, y, false, ano, bases);
        doc.rodapeKml(true);
        break;
    case CasoMapa::DeteccaoUnica: {
        const auto& [p, rumo] = observadores.front();
        const double b = valor(rumo) * PI / 180;
        doc.cabecalhoKml(true);
        doc.marcadorLinha(TESSELLATED, p.xx, p.yy, p.xx + 30000 * std::sin(b), p.yy + 30000 * std::cos(b));
        escrevePosto(doc, p, rumo);
        doc.rodapeKml(true);
        break;
    }
    case CasoMapa::Nenhum: break;
    }
    if (!doc.fecha()) {
        r.resultado = ResultadoMapa::FalhaEscrita;
        r.erro = doc.erro();
        return r;
    }
    r.resultado = ResultadoMapa::Escrito;
    return r;
}

MapaEscrito mapaPrincipal(const EstadoMapa& estado, FontePostos& postos, const LigacoesWeb& bases)
{
    const QString nome = QStringLiteral("temp.kml");
    MapaEscrito r = documentoLocal(estado, postos, caminhoMapa(nome), QDate::currentDate().year(), bases);
    if (r.resultado == ResultadoMapa::FalhaEscrita) {
        avisaFalhaEscrita(caminhoMapa(nome), r.erro);
    } else if (r.resultado == ResultadoMapa::Escrito) {
        abreDocumentoKml(nome);
    }
    return r;
}

} // namespace vorn::maps

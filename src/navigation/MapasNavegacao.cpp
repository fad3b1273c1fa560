/*
 * Writes the navigation window's single-point maps and the radius map around a waypoint. Each
 * public function passes the fixed file name to maps::accaoMapa, whose callback gets the path and
 * returns a MapaEscrito. The callback either returns a Recusado result with its message before
 * calling escreveDocumento, or writes the document and then sets the view. umPonto serves the
 * typed coordinates, the toponym and the handed-over place. documentoRaioPonto serves the radius
 * map, which desenhaRaioPonto builds from a waypoint read from the route table and a parish
 * lookup.
 */
#include "navigation/MapasNavegacao.h"

#include "maps/DocumentoKml.h"
#include "maps/MapaRaio.h"
#include "navigation/PontoSeleccionado.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <algorithm>

namespace vorn::navegacao {

namespace {

const QString FICHEIRO = QStringLiteral("temp.kml");
// Ends each labelled line in the balloon descriptions.
const QChar CR = QChar(13);
// The viewer looks at a single point from this many km up.
constexpr double KM_PONTO = 15;

// A document of one indented placemark, without document element.
maps::MapaEscrito umPonto(const QString& caminho, const QString& nome, const QStringList& descricao, double x, double y)
{
    maps::MapaEscrito r = maps::escreveDocumento(caminho, [&](maps::DocumentoKml& kml) {
        // false here and in rodapeKml below: the one placemark stands without a document element,
        // so header and footer must agree.
        kml.cabecalhoKml(false);
        kml.marcadorPonto(maps::Layout::Indentado, nome, descricao, x, y);
        kml.rodapeKml(false);
    });
    r.vista = maps::vistaSobre(x, y, KM_PONTO);
    return r;
}

maps::MapaEscrito mapaDeUmPonto(const QString& nome, const QStringList& descricao, double x, double y)
{
    // The int the callback receives is not used by any of these maps.
    return maps::accaoMapa(FICHEIRO,
                           [&](const QString& caminho, int) { return umPonto(caminho, nome, descricao, x, y); });
}

} // namespace

void documentoRaioPonto(maps::DocumentoKml& kml, const PontoRota& p, const FreguesiaPonto& f, std::int32_t raioKm)
{
    // Callers pass only waypoints with a position (desenhaRaioPonto checks temPosicao first), so
    // the 0 fallbacks are not reached from there.
    const double x = p.x.value_or(0), y = p.y.value_or(0);
    const std::pair<const char*, QString> campos[] = {
        {"    <description>Nome: ", p.nome},
        {"Tipo: ", p.tipo},
        {"Distrito: ", f.distrito},
        {"Concelho: ", f.concelho},
        {"Freguesia: ", f.freguesia},
        {"x(GaussMilitar): ", numText(x)},
        {"y(GaussMilitar): ", numText(y)},
        {"Lat(WGS84): ", p.lat},
        {"Lon(WGS84): ", p.lon},
        {" Cod INE: ", QString::number(f.ine)},
    };
    QString descricao;
    for (const auto& [rotulo, valor] : campos) descricao += QString::fromUtf8(rotulo) + maps::escapaXml(valor) + CR;
    kml.cabecalhoKml(true);
    maps::estiloCirculo(kml);
    kml.marcadorPonto(maps::Layout::Indentado, p.nome, {descricao + QStringLiteral("</description>")}, x, y);
    maps::marcadorCirculo(kml, raioKm, x, y);
    kml.rodapeKml(true);
}

maps::MapaEscrito desenhaRaioPonto(const QSqlDatabase& local, const IdPonto& ponto, std::int32_t raioKm,
                                   const std::function<FreguesiaPonto(double, double)>& freguesia)
{
    // Every refusal below returns before escreveDocumento, so nothing is written for it.
    return maps::accaoMapa(FICHEIRO, [&](const QString& caminho, int) -> maps::MapaEscrito {
        // 0 and RAIO_MAXIMO_KM are both accepted; the bound is checked before the route is read.
        if (raioKm < 0 || raioKm > maps::RAIO_MAXIMO_KM)
            return {maps::ResultadoMapa::Recusado, maps::CasoMapa::Nenhum, maps::mensagemRaioInvalido(raioKm), {}};
        std::optional<PontoRota> p;
        try {
            p = Rota(local).ponto(ponto);
        } catch (const std::exception& e) {
            platform::mostraFalha(e);
            // The failure has already been shown, so an empty result is returned without a
            // message.
            return {};
        }
        // The route was read, but the waypoint's row no longer holds it.
        if (!p) return {maps::ResultadoMapa::Recusado, maps::CasoMapa::Nenhum, MSG_ROTA_MUDOU, {}};
        if (!p->temPosicao())
            return {maps::ResultadoMapa::Recusado,
                    maps::CasoMapa::Nenhum,
                    QStringLiteral("O ponto %1 da rota não tem coordenadas x, y: não há raio para desenhar!...")
                        .arg(ponto.ordem),
                    {}};
        // The circle is what counts: a parish that cannot be looked up is
        // told, and the map goes on without its names.
        FreguesiaPonto f;
        try {
            f = freguesia(*p->x, *p->y);
        } catch (const std::exception& e) {
            platform::mostraFalha(e);
            f = FreguesiaPonto{};
        }
        maps::MapaEscrito r =
            maps::escreveDocumento(caminho, [&](maps::DocumentoKml& kml) { documentoRaioPonto(kml, *p, f, raioKm); });
        // A radius of 0 still gets a view, set as if for 1 km.
        r.vista = maps::vistaSobre(*p->x, *p->y, std::max(1, raioKm));
        return r;
    });
}

maps::MapaEscrito mapaCoordenadas(double x, double y) { return mapaDeUmPonto(QStringLiteral("Coordenadas"), {}, x, y); }

maps::MapaEscrito mapaToponimo(const QString& nome, const QString& distrito, const QString& concelho,
                               const QString& tipo, double x, double y)
{
    // Same shape as the radius balloon: the tag opens in the first piece, lines are split by CR,
    // and values are escaped.
    const QString descricao = QStringLiteral("    <description>Distrito: ") + maps::escapaXml(distrito) + CR
                              + QStringLiteral("Concelho: ") + maps::escapaXml(concelho) + CR + QStringLiteral("Tipo: ")
                              + maps::escapaXml(tipo) + CR + QStringLiteral("</description>");
    return mapaDeUmPonto(nome, {descricao}, x, y);
}

maps::MapaEscrito mapaLocalSeleccionado(const maps::PainelMapa& painel)
{
    // Read once, outside the callback. A text that is not wholly a number gives none and is
    // refused below.
    const std::optional<double> x = wholeNumber(painel.txtX), y = wholeNumber(painel.txtY);
    return maps::accaoMapa(FICHEIRO, [&](const QString& caminho, int) -> maps::MapaEscrito {
        // Only x has to be above 0; y only has to be a number.
        if (!x || !y || *x <= 0)
            return {maps::ResultadoMapa::Recusado, maps::CasoMapa::Nenhum, MSG_SEM_LOCAL_PASSADO, {}};
        return umPonto(caminho, painel.txtLocal, {maps::descricaoLocal(painel)}, *x, *y);
    });
}

} // namespace vorn::navegacao

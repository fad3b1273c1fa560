/*
 * Writes the route as a KML document for the map viewer. documentoRota lays out a line for each
 * leg between consecutive positioned waypoints and a placemark for each positioned waypoint.
 * escreveKmlRotas writes this to temp.kml through the map action and attaches a view that frames
 * the positioned waypoints. One overload first reads the route from the local database and reports
 * damaged rows before writing.
 */
#include "navigation/MapaRota.h"

#include "maps/DocumentoKml.h"
#include "maps/MapaPrincipal.h"
#include "navigation/Pernas.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "platform/Shell.h"

namespace vorn::navegacao {

namespace {

const QString FICHEIRO = QStringLiteral("temp.kml");
// Carriage return that separates lines inside a placemark description.
const QChar CR = QChar(13);

// The viewer's eye over the middle of the route, far enough to see it whole.
constexpr double KM_MINIMO = 15;

std::optional<platform::VistaMapa> vistaRota(const std::vector<PontoRota>& pontos)
{
    std::vector<std::pair<double, double>> xy;
    for (const PontoRota& p : pontos)
        if (p.temPosicao()) xy.emplace_back(*p.x, *p.y);
    return maps::vistaSobrePontos(xy, KM_MINIMO);
}

QString descricaoTipo(const PontoRota& p)
{
    return QStringLiteral("<description>Tipo: ") + maps::escapaXml(p.tipo) + CR;
}

} // namespace

void documentoRota(maps::DocumentoKml& kml, const std::vector<PontoRota>& pontos)
{
    kml.cabecalhoKml(true);
    // The legs' style, when there is a leg.
    for (std::size_t i = 0; i + 1 < pontos.size(); ++i)
        if (pontos[i].temPosicao() && pontos[i + 1].temPosicao()) {
            kml.estiloLinha();
            // One style serves every leg, so it is written once.
            break;
        }
    for (std::size_t i = 0; i + 1 < pontos.size(); ++i) {
        const PontoRota& p = pontos[i];
        const PontoRota& seguinte = pontos[i + 1];
        // A waypoint without a position gets neither a placemark nor a leg, which breaks the line
        // at that point.
        if (!p.temPosicao()) continue;
        QString perna;
        if (seguinte.temPosicao()) {
            kml.marcadorLinha(QStringLiteral("Rotas"), *p.x, *p.y, *seguinte.x, *seguinte.y);
            const RumoDistancia rd = calculaRumoDistancia(*p.x, *p.y, *seguinte.x, *seguinte.y);
            // A zero-length leg has no bearing, so 0 is written in place of the computed one.
            perna = QStringLiteral("Rumo: ") + (rd.distancia == 0 ? QStringLiteral("0") : numText(rd.rumo)) + GRAU + CR
                    + QStringLiteral("Distância: ") + numText(rd.distancia) + QStringLiteral("m");
        }
        kml.marcadorPonto(maps::Layout::Plano, p.nome, {descricaoTipo(p) + perna + QStringLiteral("</description>")},
                          *p.x, *p.y);
    }
    // The last waypoint starts no leg, so its placemark is written after the loop with the type
    // alone.
    if (!pontos.empty() && pontos.back().temPosicao()) {
        const PontoRota& p = pontos.back();
        kml.marcadorPonto(maps::Layout::Plano, p.nome, {descricaoTipo(p) + QStringLiteral("</description>")}, *p.x,
                          *p.y);
    }
    kml.rodapeKml(true);
}

bool escreveKmlRotas(const QSqlDatabase& local)
{
    LeituraRota lida;
    try {
        lida = Rota(local).le();
    } catch (const std::exception& e) {
        // A route that cannot be read is shown as a failure, and no file is written.
        platform::mostraFalha(e);
        return false;
    }
    avisaDanos(lida);
    return escreveKmlRotas(lida.pontos);
}

bool escreveKmlRotas(const std::vector<PontoRota>& pontos)
{
    const maps::MapaEscrito r = maps::accaoMapa(FICHEIRO, [&](const QString& caminho, int) {
        maps::MapaEscrito r =
            maps::escreveDocumento(caminho, [&](maps::DocumentoKml& kml) { documentoRota(kml, pontos); });
        r.vista = vistaRota(pontos);
        return r;
    });
    // Only a written document counts as success.
    return r.resultado == maps::ResultadoMapa::Escrito;
}

} // namespace vorn::navegacao

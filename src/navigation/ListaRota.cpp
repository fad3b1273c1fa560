/*
 * Builds the route list and refreshes it. actualizaRota reads the route through Rota, optionally
 * appends one waypoint and reads it again, times the legs at the aircraft speed found by
 * velocidade, hands the list to the viewer callback and writes the route map. Each leg comes from
 * perna, which pairs a waypoint with the next one. perna yields nothing for the last waypoint or
 * where a position is outside WGS84. listaRota and temposEscreviveis both walk the legs through
 * perna, so a speed is accepted only if every leg it would time can be written.
 */
#include "navigation/ListaRota.h"

#include "navigation/MapaRota.h"
#include "navigation/Pernas.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"

namespace vorn::navegacao {

namespace {

void avisa(const QString& texto) { platform::messages().show(texto, platform::MsgKind::Plain); }

// The aircraft's speed, none (with a message where the data is at fault)
// when the legs cannot be timed.
std::optional<double> velocidade(const platform::AbreBase& toponimia, const QString& indicativo,
                                 const QVariant& aeronave, const std::vector<PontoRota>& pontos)
{
    // No call-sign means no aircraft to look up: no speed and no message.
    if (indicativo.isEmpty()) return std::nullopt;
    try {
        const Velocidade v = velocidadeTrabalho(toponimia(), indicativo, aeronave);
        // A valid speed is kept only if it gives a writable time to every leg; otherwise the whole
        // list is left untimed.
        if (v.estado == Velocidade::Estado::Valida && temposEscreviveis(pontos, v.kmh)) return v.kmh;
        // Any other state gives no speed and no message.
        if (v.estado == Velocidade::Estado::Valida || v.estado == Velocidade::Estado::Invalida)
            avisa(QStringLiteral("O modelo \"%1\" da aeronave \"%2\" não tem uma velocidade de trabalho válida "
                                 "(um número maior que zero que dê um tempo de voo a cada perna): as pernas ficam "
                                 "sem tempo.")
                      .arg(v.modelo, indicativo));
    } catch (const std::exception& e) {
        avisa(platform::textoFalha(e));
    }
    return std::nullopt;
}

// The leg from a waypoint to the next; none when either has no place (the
// route map names a position beyond WGS84).
std::optional<RumoDistancia> perna(const std::vector<PontoRota>& pontos, std::size_t i)
{
    // The last waypoint starts no leg; with 3 waypoints, i = 2 gives none, so there are at most
    // size - 1 legs.
    if (i + 1 >= pontos.size() || !pontos[i].emWgs84 || !pontos[i + 1].emWgs84) return std::nullopt;
    const PontoRota &p = pontos[i], &q = pontos[i + 1];
    return calculaRumoDistancia(*p.x, *p.y, *q.x, *q.y);
}

} // namespace

platform::Lista listaRota(const std::vector<PontoRota>& pontos, std::optional<double> kmh)
{
    using platform::Largura;
    platform::Lista l;
    l.efeito = platform::Efeito::Nova;
    l.tamanhoLetra = LETRA_ROTA;
    const std::pair<const char*, double> colunas[] = {{"Id", 0.03},  {"Nome", 0.30}, {"Tipo", 0.20}, {"Lat", 0.10},
                                                      {"Lon", 0.10}, {"Dist", 0.07}, {"Rumo", 0.09}, {"Tempo", 0.09}};
    for (const auto& [cabecalho, parte] : colunas)
        l.colunas.push_back({QString::fromLatin1(cabecalho), Largura::parte(parte)});
    for (std::size_t i = 0; i < pontos.size(); ++i) {
        const PontoRota& p = pontos[i];
        const QString ordem = QString::number(p.ordem);
        QString dist, rumo, tempo;
        if (const auto rd = perna(pontos, i)) {
            dist = textoDistanciaPerna(rd->distancia);
            rumo = textoRumoPerna(*rd);
            if (kmh)
                if (const auto t = tempoVoo(rd->distancia, *kmh)) tempo = textoTempoPerna(*t);
        }
        platform::Linha linha{p.ordem,
                              ordem,
                              {p.nome, p.tipo, p.lat, p.lon, dist, rumo, tempo},
                              QStringList{ordem, p.nome, p.tipo, p.lat, p.lon}.join(QStringLiteral(" - "))};
        // The waypoint's table row is carried on the list row apart from the tag, which is the
        // waypoint's number.
        linha.linha = p.linha;
        l.linhas.push_back(std::move(linha));
    }
    return l;
}

bool temposEscreviveis(const std::vector<PontoRota>& pontos, double kmh)
{
    for (std::size_t i = 0; i < pontos.size(); ++i)
        if (const auto rd = perna(pontos, i)) {
            const auto t = tempoVoo(rd->distancia, kmh);
            // A single leg without a writable time rejects the speed; legs without a place are
            // skipped, and an empty route gives true.
            if (!t || textoTempoPerna(*t).isEmpty()) return false;
        }
    return true;
}

platform::Lista actualizaRota(const BasesRota& bases, bool acrescentar, const QString& indicativo, double x, double y,
                              const QString& nome, const QString& tipo, const QString& lat, const QString& lon,
                              const QVariant& aeronave, std::vector<IdPonto>* mostrados,
                              const std::function<void(const platform::Lista&)>& mostra)
{
    const platform::AccaoOperador accao;
    platform::Hourglass ampulheta;
    // Cleared first, so it stays empty when the route cannot be read.
    if (mostrados) mostrados->clear();
    LeituraRota lida;
    try {
        Rota rota(bases.local());
        lida = rota.le();
        if (acrescentar) {
            // A refused waypoint is told; the route is still shown.
            try {
                rota.acrescenta({nome, tipo, lat, lon, x, y});
            } catch (const platform::DbError& e) {
                avisa(e.texto());
            }
            // Read again so the list includes the appended waypoint in its stored order.
            lida = rota.le();
        }
    } catch (const std::exception& e) {
        avisa(platform::textoFalha(e));
        // Headers and no rows; no map is written on this path.
        platform::Lista vazia = listaRota({}, std::nullopt);
        if (mostra) mostra(vazia);
        return vazia;
    }
    // The speed is checked against the points just read, leg by leg, through temposEscreviveis.
    platform::Lista l = listaRota(lida.pontos, velocidade(bases.toponimia, indicativo, aeronave, lida.pontos));
    if (mostrados)
        for (const PontoRota& p : lida.pontos) mostrados->push_back(p.id());
    avisaDanos(lida);
    if (mostra) mostra(l);
    // The map is written last, after the list has been handed over.
    escreveKmlRotas(lida.pontos);
    return l;
}

} // namespace vorn::navegacao

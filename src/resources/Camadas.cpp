/*
 * Builds the KML layers of resource tables. Each public show function fills a Consulta with the
 * table, columns, filter and, when ranking by distance, an origin, then hands it to camada. camada
 * reads every row through le, turns the rows into placemarks through marcadores, shows the
 * notices, and only then writes the file through escreve. Because reading finishes before the file
 * is written, a failed read leaves the previous map untouched.
 */
#include "resources/Camadas.h"

#include "maps/DocumentoKml.h"
#include "maps/MapaPrincipal.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vorn::recursos {

namespace {

// Every layer overwrites this same file name, passed to maps::accaoMapa.
const QString FICHEIRO = QStringLiteral("temp.kml");
const QChar CR = QChar(13);
// Text of the notice that names rows left off the map for lacking a usable position.
const QString SEM_POSICAO_CAMADA = QStringLiteral("sem coordenadas x, y válidas, fora do mapa");
// The viewer looks at a layer from this many km up at least.
constexpr double KM_MINIMO = 20;

// What a layer reads.
struct Consulta {
    QString tabela;
    QString colunas;                                 // the layer's columns, in order, as SQL text
    QString colunaX, colunaY;                        // the point
    QString colunaNome;                              // the placemark's name
    QString colunaChave;                             // names a row without a name in a notice
    QString filtro;                                  // "WHERE ..." or empty
    QString ordem;                                   // ORDER BY when there is no origin
    std::optional<std::pair<double, double>> origem; // nearest first from here
    int posicaoDist = -1;                            // where "Dist" stands among the columns
    int limite = 0;                                  // rows kept with the ties of the last; 0: every one
};

Consulta consulta(const QString& tabela, const QString& colunas, const QString& colunaX, const QString& colunaY,
                  const QString& colunaNome, const QString& colunaChave)
{
    Consulta c;
    c.tabela = tabela;
    c.colunas = colunas;
    c.colunaX = colunaX;
    c.colunaY = colunaY;
    c.colunaNome = colunaNome;
    c.colunaChave = colunaChave;
    return c;
}

struct LinhaLida {
    Campos campos;
    double metros = 0; // whole metres from the origin
    qint64 ordem = 0;  // stored order
    QVariant nome, chave, x, y;
};

// The rows of the layer in its order. With an origin: nearest first by whole
// metres, the same whole metre in stored order; rows without a distance go
// to the notice.
std::vector<LinhaLida> le(const QSqlDatabase& bd, const Consulta& c, AvisoNull& semPosicao)
{
    // Two extra columns follow the layer's columns: d2 when there is an origin, then rowid. The
    // read loop relies on rowid being last and on d2 coming just before it.
    QString sql = QStringLiteral("SELECT ") + c.colunas;
    QVariantList valores;
    if (c.origem) {
        sql += QStringLiteral(", ") + expressaoDistancia(c.colunaX, c.colunaY) + QStringLiteral(" AS d2");
        valores = valoresOrigem(c.origem->first, c.origem->second);
    }
    sql += QStringLiteral(", rowid AS ordem_armazenada FROM %1 %2").arg(c.tabela, c.filtro);
    sql += c.origem ? ORDEM_DISTANCIA : c.ordem;
    QSqlQuery q = platform::query(bd, sql, valores);
    std::vector<LinhaLida> v;
    std::optional<double> corte;
    while (q.next()) {
        const QSqlRecord r = q.record();
        // Leaves the trailing rowid, and d2 when there is an origin, out of campos. That makes n
        // the count of the layer's own columns, and with an origin the index of d2.
        const int n = r.count() - (c.origem ? 2 : 1);
        LinhaLida l;
        for (int i = 0; i < n; ++i) l.campos.push_back({r.fieldName(i), r.value(i)});
        l.ordem = r.value(r.count() - 1).toLongLong();
        l.nome = r.value(c.colunaNome);
        l.chave = r.value(c.colunaChave);
        l.x = r.value(c.colunaX);
        l.y = r.value(c.colunaY);
        if (c.origem) {
            // Rows without a distance come last.
            const auto d = distanciaMetros(r.value(n));
            if (!d) {
                semPosicao.junta(nomeOuChave(l.nome, l.chave));
                // A row without a distance is skipped before the limit test, so it never counts
                // towards limite.
                continue;
            }
            l.metros = formaDistancia(*d, FormaDistancia::MetrosInteiros);
            // Cut at the first whole metre after the last kept row. For example, with limite 25
            // the 25th row at 1200 m sets corte to 1200, so the 26th and 27th rows at 1200 m are
            // kept and a row at 1201 m stops the reading. With limite 0 the test never fires and
            // every row is kept.
            if (c.limite && int(v.size()) >= c.limite && l.metros != corte) break;
            // Runs while the limite-th row is being read, so corte holds that row's whole metres.
            // With limite 0 it never matches, because size is never -1.
            if (int(v.size()) == c.limite - 1) corte = l.metros;
            // Inserts Dist at posicaoDist, clamped to 0..n. For pagua, 3 gives x, y, ID, Dist,
            // lat, lon, nome.
            l.campos.insert(l.campos.begin() + std::clamp(c.posicaoDist, 0, n), {QStringLiteral("Dist"), l.metros});
        }
        v.push_back(std::move(l));
    }
    if (c.origem)
        std::stable_sort(v.begin(), v.end(), [](const LinhaLida& a, const LinhaLida& b) {
            return a.metros != b.metros ? a.metros < b.metros : a.ordem < b.ordem;
        });
    return v;
}

using Descricao = std::function<QString(const LinhaLida&)>;

std::vector<MarcadorCamada> marcadores(const std::vector<LinhaLida>& linhas, const Descricao& descricao,
                                       AvisoNull& semPosicao, AvisoNaoFinitos& naoFinitos)
{
    std::vector<MarcadorCamada> m;
    m.reserve(linhas.size());
    for (const LinhaLida& l : linhas) {
        const auto x = numeroFinito(l.x), y = numeroFinito(l.y);
        // Positions are checked again here, and rows with non-finite values or a point that has no
        // KML coordinate join the same notice. With an origin, such rows were already counted
        // towards the limit.
        if (!x || !y || !maps::coordenadaKml(*x, *y)) {
            semPosicao.junta(nomeOuChave(l.nome, l.chave));
            continue;
        }
        QVariantList valores;
        for (const Campo& c : l.campos) valores << c.valor;
        // Only the rows that get a placemark have their values checked for numbers that are not
        // finite.
        naoFinitos.confere(nomeOuChave(l.nome, l.chave), valores);
        m.push_back({textoCelula(l.nome), descricao(l), *x, *y});
    }
    return m;
}

bool escreve(const std::vector<MarcadorCamada>& m)
{
    std::vector<std::pair<double, double>> xy;
    xy.reserve(m.size());
    for (const MarcadorCamada& p : m) xy.emplace_back(p.x, p.y);
    // The view covers every placemark, seen from at least KM_MINIMO km up.
    const maps::MapaEscrito r = maps::accaoMapa(FICHEIRO, [&](const QString& caminho, int) {
        maps::MapaEscrito e =
            maps::escreveDocumento(caminho, [&](maps::DocumentoKml& kml) { documentoCamada(kml, m); });
        e.vista = maps::vistaSobrePontos(xy, KM_MINIMO);
        return e;
    });
    // Returns true only when the map reports the file as written.
    return r.resultado == maps::ResultadoMapa::Escrito;
}

// A whole layer: what to read (none: a layer with no placemark), read, write.
bool camada(const AbreBase& toponimia, const std::function<std::optional<Consulta>()>& prepara,
            const Descricao& descricao)
{
    std::vector<MarcadorCamada> m;
    AvisoNull semPosicao(SEM_POSICAO_CAMADA);
    AvisoNaoFinitos naoFinitos;
    {
        platform::Hourglass ampulheta;
        try {
            // When prepara gives no query, m stays empty and escreve still writes a layer with no
            // placemark.
            if (const std::optional<Consulta> c = prepara())
                m = marcadores(le(toponimia(), *c, semPosicao), descricao, semPosicao, naoFinitos);
        } catch (const std::exception& e) {
            platform::mostraFalha(e);
            // Returns before escreve, so a failing database leaves the file as it was and the
            // notices unshown.
            return false;
        }
    }
    semPosicao.mostra();
    naoFinitos.mostra();
    return escreve(m);
}

QString descricaoDaLinha(const LinhaLida& l) { return descricaoCampos(l.campos); }

} // namespace

QString descricaoCampos(const Campos& linha)
{
    QString r;
    for (std::size_t i = 0; i < linha.size(); ++i) {
        const Campo& c = linha[i];
        // The first column is always written, even when it is Null; later Null columns are
        // dropped.
        if (i > 0 && c.valor.isNull()) continue;
        // Each name and value is escaped, and each line ends with CR.
        r += maps::escapaXml(c.nome) + QStringLiteral(": ") + maps::escapaXml(textoCelula(c.valor)) + CR;
    }
    return r;
}

void documentoCamada(maps::DocumentoKml& kml, const std::vector<MarcadorCamada>& marcadores)
{
    kml.cabecalhoKml(true);
    for (const MarcadorCamada& m : marcadores)
        kml.marcadorPonto(maps::Layout::Indentado, m.nome,
                          {QStringLiteral("    <description>") + m.descricao + QStringLiteral("</description>")}, m.x,
                          m.y);
    kml.rodapeKml(true);
}

bool mostraPaguaKml(const AbreBase& toponimia, double x, double y)
{
    Consulta c = consulta(QStringLiteral("pagua"), QStringLiteral("x, y, id AS ID, lat, lon, nome"),
                          QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("nome"), QStringLiteral("ID"));
    c.origem = {x, y};
    c.posicaoDist = 3;
    // Only here is a limit set, so water points are cut at the 25th together with its ties.
    c.limite = PONTOS_AGUA_CAMADA;
    return camada(
        toponimia, [&] { return c; }, descricaoDaLinha);
}

bool mostraPScoopKml(const AbreBase& toponimia, double x, double y)
{
    Consulta c = consulta(QStringLiteral("pscoop"), QStringLiteral("X, y, ID, lat, lon, nome"), QStringLiteral("X"),
                          QStringLiteral("y"), QStringLiteral("nome"), QStringLiteral("ID"));
    c.origem = {x, y};
    c.posicaoDist = 3;
    // No limite, so every scooping point is mapped. The balloon shows only the distance, even
    // though Dist is still inserted into campos.
    return camada(
        toponimia, [&] { return c; },
        [](const LinhaLida& l) { return QStringLiteral("Distancia: ") + numText(l.metros) + CR; });
}

bool mostraPistasKml(const AbreBase& toponimia, const AbreBase& local, EstadoRota& rota, bool pistas, bool helipistas,
                     bool distancias, bool soCma)
{
    // Asked first: the window that shows the route may load now and open its map.
    const int pontos = rota.numeroPontos();
    const auto prepara = [&]() -> std::optional<Consulta> {
        Consulta c = consulta(QStringLiteral("pistas_geral"), {}, QStringLiteral("x"), QStringLiteral("y"),
                              QStringLiteral("nome"), QStringLiteral("codigo pista"));
        c.filtro = filtroPistas(pistas, helipistas, soCma);
        // Without distances or route waypoints, the strips are ordered by name under the TEXTO
        // collation, with rowid breaking ties.
        if (!distancias || pontos == 0) {
            c.colunas = QStringLiteral("nome, \"tipo de pista\", \"codigo pista\", x, y");
            c.ordem = QStringLiteral(" ORDER BY nome COLLATE TEXTO, rowid");
            return c;
        }
        c.origem = pontoSeleccionado(local, rota);
        // No selected waypoint gives no query, so camada writes a layer with no placemark.
        if (!c.origem) return std::nullopt;
        c.colunas = QStringLiteral("x, y, nome, \"tipo de pista\", lat, lon, \"codigo pista\"");
        // Places Dist after "tipo de pista": x, y, nome, tipo de pista, Dist, lat, lon, codigo
        // pista.
        c.posicaoDist = 4;
        return c;
    };
    return camada(toponimia, prepara, descricaoDaLinha);
}

bool mostraPostosKml(const AbreBase& toponimia)
{
    // With "*", the description lists every column in table order, and the first column is always
    // shown.
    Consulta c = consulta(QStringLiteral("postos_vigia"), QStringLiteral("*"), QStringLiteral("xx"),
                          QStringLiteral("yy"), QStringLiteral("indicativo"), QStringLiteral("designacao"));
    c.ordem = QStringLiteral(" ORDER BY rowid");
    return camada(
        toponimia, [&] { return c; }, descricaoDaLinha);
}

} // namespace vorn::recursos

#include "resources/PontosAgua.h"

#include "platform/Database.h"
#include "platform/NumText.h"
#include "resources/IndicePlano.h"

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace vorn::recursos {

namespace {

// A coordinate read through expressaoCoordenada.
std::optional<double> coordenada(const QVariant& v)
{
    if (v.isNull()) return std::nullopt;
    return v.toDouble();
}

// The distance in metres of a ranked row, as distanciaMetros reads it.
std::optional<double> distancia(const IndicePlano::Achado& a)
{
    if (!a.d2) return std::nullopt;
    return std::sqrt(*a.d2);
}

} // namespace

namespace {

// The whole table of scooping points in memory for one version of the file:
// the rows as listed, but for their distance, ranked by the index.
struct Scooping {
    std::vector<Linha> linhas;
    QStringList nomes;            // as a notice names each row
    std::vector<bool> naoFinitas; // rows showing a number that is not finite
    IndicePlano indice{std::vector<IndicePlano::Ponto>{}};
};

std::shared_ptr<const Scooping> scoopingGuardados(const QSqlDatabase& bd)
{
    return guardado<Scooping>(bd, QStringLiteral("pscoop"), QStringLiteral("recursos/pscoop"), [&] {
        auto s = std::make_shared<Scooping>();
        std::vector<IndicePlano::Ponto> pontos;
        platform::percorre(bd,
                           QStringLiteral("SELECT rowid, ID, nome, lat, lon, notas, %1, %2 FROM pscoop ORDER BY rowid")
                               .arg(expressaoCoordenada(QStringLiteral("x")), expressaoCoordenada(QStringLiteral("y"))),
                           {}, [&](sqlite3_stmt* st) {
                               const auto v = [&](int c) { return platform::valorDaColuna(st, c); };
                               const QString notas = textoCelula(v(5));
                               s->linhas.push_back(
                                   {v(1),
                                    QString(),
                                    {textoCelula(v(1)), textoCelula(v(2)), textoCelula(v(3)), textoCelula(v(4)), notas},
                                    notas});
                               s->nomes << nomeOuChave(v(2), v(1));
                               s->naoFinitas.push_back(naoFinito(v(1)) || naoFinito(v(2)) || naoFinito(v(3))
                                                       || naoFinito(v(4)) || naoFinito(v(5)));
                               pontos.push_back({v(0).toLongLong(), coordenada(v(6)), coordenada(v(7)), 1});
                           });
        s->indice = IndicePlano(std::move(pontos));
        return s;
    });
}

} // namespace

Lista listaPScoopProximos(const AbreBase& toponimia, double x, double y)
{
    return preencheLista([&]() -> Lista {
        const std::shared_ptr<const Scooping> s = scoopingGuardados(toponimia());
        Lista l;
        AvisoNull semPosicao(SEM_POSICAO);
        AvisoNaoFinitos naoFinitos;
        l.linhas.reserve(s->linhas.size());
        TextosInteiros km; // many points lie in the same whole km
        for (const IndicePlano::Achado& a : s->indice.todos(x, y)) {
            const auto d = distancia(a);
            if (!d) semPosicao.junta(s->nomes[a.indice]);
            if (s->naoFinitas[a.indice]) naoFinitos.junta(s->nomes[a.indice]);
            l.linhas.push_back(s->linhas[a.indice]);
            if (d) l.linhas.back().texto = km.texto(formaDistancia(*d, FormaDistancia::KmInteiros));
        }
        if (!l.linhas.empty()) {
            l.efeito = Efeito::Nova;
            const Largura quarto = Largura::parte(0.25);
            l.colunas = {{QStringLiteral("Dist(Km)"), Largura::twips(800)},
                         {QStringLiteral("ID"), Largura::twips(400)},
                         {QStringLiteral("Nome"), Largura::twips(2000)},
                         {QStringLiteral("lat"), quarto},
                         {QStringLiteral("lon"), quarto},
                         {QStringLiteral("notas"), quarto}};
        }
        semPosicao.mostra();
        naoFinitos.mostra();
        return l;
    });
}

namespace {

// The positions of the water points that helicopters can use, for one
// version of the file; their texts are read for the rows listed.
std::shared_ptr<const IndicePlano> aguaGuardada(const QSqlDatabase& bd)
{
    return guardado<IndicePlano>(bd, QStringLiteral("pagua"), QStringLiteral("recursos/pagua"), [&] {
        std::vector<IndicePlano::Ponto> pontos;
        platform::percorre(bd,
                           QStringLiteral("SELECT rowid, %1, %2 FROM pagua WHERE AcessoHelis = 'sim' COLLATE NOCASE "
                                          "ORDER BY rowid")
                               .arg(expressaoCoordenada(QStringLiteral("x")), expressaoCoordenada(QStringLiteral("y"))),
                           {}, [&](sqlite3_stmt* st) {
                               pontos.push_back({platform::valorDaColuna(st, 0).toLongLong(),
                                                 coordenada(platform::valorDaColuna(st, 1)),
                                                 coordenada(platform::valorDaColuna(st, 2)), 1});
                           });
        return std::make_shared<IndicePlano>(std::move(pontos));
    });
}

// What a listed row shows: its id (the tag, as read), the texts of nome,
// lat and lon, and whether one of these three is a number that is not
// finite.
struct TextosAgua {
    QVariant id;
    QString nome, lat, lon;
    bool naoFinito = false;
};

// A cell's text as textoCelula reads it, noting a number that is not finite.
QString textoDaCelula(sqlite3_stmt* st, int c, bool& naoFinito)
{
    if (sqlite3_column_type(st, c) != SQLITE_FLOAT) return platform::textoDaColuna(st, c);
    const double v = sqlite3_column_double(st, c);
    if (std::isfinite(v)) return numText(v);
    naoFinito = true;
    return QString();
}

// The texts of the listed rows, in the order of `rowids` (none for a row
// gone since): one short statement for them all, kept prepared, the rowids
// bound as one list.
std::vector<std::optional<TextosAgua>> textosAgua(const QSqlDatabase& bd, const std::vector<qint64>& rowids)
{
    std::vector<std::optional<TextosAgua>> r(rowids.size());
    QString lista = QStringLiteral("[");
    for (const qint64 rowid : rowids) {
        if (lista.size() > 1) lista += QLatin1Char(',');
        lista += QString::number(rowid);
    }
    lista += QLatin1Char(']');
    platform::percorreGuardada(bd,
                               QStringLiteral("SELECT j.key, p.id, p.nome, p.lat, p.lon FROM json_each(?) AS j "
                                              "JOIN pagua AS p ON p.rowid = j.value"),
                               {lista}, [&](sqlite3_stmt* st) {
                                   const qint64 k = sqlite3_column_int64(st, 0);
                                   if (k < 0 || std::size_t(k) >= r.size()) return;
                                   TextosAgua& t = r[std::size_t(k)].emplace();
                                   t.id = platform::valorDaColuna(st, 1);
                                   t.nome = textoDaCelula(st, 2, t.naoFinito);
                                   t.lat = textoDaCelula(st, 3, t.naoFinito);
                                   t.lon = textoDaCelula(st, 4, t.naoFinito);
                               });
    return r;
}

} // namespace

Lista listaPaguaHelis(const AbreBase& toponimia, double x, double y)
{
    return preencheLista([&]() -> Lista {
        const QSqlDatabase bd = toponimia();
        const std::shared_ptr<const IndicePlano> indice = aguaGuardada(bd);
        // The first MAX_PONTOS_AGUA and those in the same whole metre as the
        // last of them (those without a position share "none").
        std::vector<std::pair<qint64, std::optional<double>>> listados;
        std::optional<double> corte;
        for (const IndicePlano::Achado& a : indice->primeiros(x, y, MAX_PONTOS_AGUA, 1)) {
            const auto d = distancia(a);
            const std::optional<double> m =
                d ? std::optional<double>(formaDistancia(*d, FormaDistancia::MetrosInteiros)) : std::nullopt;
            if (int(listados.size()) >= MAX_PONTOS_AGUA && m != corte) break;
            if (int(listados.size()) == MAX_PONTOS_AGUA - 1) corte = m;
            listados.emplace_back(a.rowid, m);
        }
        std::vector<qint64> rowids;
        for (const auto& p : listados) rowids.push_back(p.first);
        const auto textos = textosAgua(bd, rowids);

        Lista l;
        AvisoNull semPosicao(SEM_POSICAO);
        AvisoNaoFinitos naoFinitos;
        l.linhas.reserve(listados.size());
        for (std::size_t k = 0; k < listados.size(); ++k) {
            if (!textos[k]) continue;
            const std::optional<double>& m = listados[k].second;
            const TextosAgua& t = *textos[k];
            const auto nome = [&] { return t.nome.isEmpty() ? textoCelula(t.id) : t.nome; };
            if (!m) semPosicao.junta(nome());
            if (t.naoFinito) naoFinitos.junta(nome());
            l.linhas.push_back({t.id, m ? numText(*m / 1000) : QString(), {t.nome, t.lat, t.lon}, {}});
        }
        if (!l.linhas.empty()) {
            l.efeito = Efeito::Nova;
            l.colunas = {{QStringLiteral("Dist(Km)"), Largura::parte(0.22)},
                         {QStringLiteral("nome"), Largura::parte(0.40)},
                         {QStringLiteral("lat"), Largura::parte(0.15)},
                         {QStringLiteral("lon"), Largura::parte(0.14)}};
        }
        semPosicao.mostra();
        naoFinitos.mostra();
        return l;
    });
}

} // namespace vorn::recursos

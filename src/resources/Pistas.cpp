#include "resources/Pistas.h"

#include "geo/CodigoPV.h"
#include "platform/Database.h"
#include "platform/NumText.h"
#include "resources/IndicePlano.h"

#include <QSqlQuery>

#include <cmath>
#include <memory>

namespace vorn::recursos {

namespace {

const QString NOME = QStringLiteral("Nome");
const QString TIPO = QStringLiteral("tipo de pista");
const QString DIST_KM = QStringLiteral("Dist_km");
const QString SEM_NOME = QStringLiteral("pistas sem nome");

// The strips of one filter in memory for one version of the file, ranked by
// the index.
struct Pista {
    QVariant codigo, linha; // "codigo pista" and rowid
    QString nome, tipo;     // their cell texts
    bool semNome = false;   // its name is Null
    QString chave;          // the key's cell text
    QString nomeOuChave;    // as a notice names it
    double x = 0, y = 0;    // as stored, for the bearing
};
struct Pistas {
    std::vector<Pista> pistas;
    std::vector<bool> semNome; // the strips' semNome, side by side
    IndicePlano indice{std::vector<IndicePlano::Ponto>{}};
};

std::optional<double> coordenada(const QVariant& v)
{
    if (v.isNull()) return std::nullopt;
    return v.toDouble();
}

std::shared_ptr<const Pistas> pistasGuardadas(const QSqlDatabase& bd, const QString& filtro)
{
    return guardado<Pistas>(bd, QStringLiteral("pistas_geral"), QStringLiteral("recursos/pistas_geral/") + filtro, [&] {
        auto r = std::make_shared<Pistas>();
        std::vector<IndicePlano::Ponto> pontos;
        platform::percorre(
            bd,
            QStringLiteral("SELECT rowid, \"codigo pista\", nome, \"tipo de pista\", x, y, %1, %2 FROM pistas_geral %3 "
                           "ORDER BY rowid")
                .arg(expressaoCoordenada(QStringLiteral("x")), expressaoCoordenada(QStringLiteral("y")), filtro),
            {}, [&](sqlite3_stmt* st) {
                const auto v = [&](int c) { return platform::valorDaColuna(st, c); };
                const QVariant codigo = v(1), nome = v(2);
                r->pistas.push_back({codigo, v(0), textoCelula(nome), textoCelula(v(3)), nome.isNull(),
                                     textoCelula(codigo), nomeOuChave(nome, codigo), v(4).toDouble(), v(5).toDouble()});
                pontos.push_back({v(0).toLongLong(), coordenada(v(6)), coordenada(v(7)), 1});
            });
        for (const Pista& s : r->pistas) r->semNome.push_back(s.semNome);
        r->indice = IndicePlano(std::move(pontos));
        return r;
    });
}

// The distance in metres of a ranked row, as distanciaMetros reads it.
std::optional<double> distancia(const std::optional<double>& d2)
{
    if (!d2) return std::nullopt;
    return std::sqrt(*d2);
}

// The rows of the strips ranked in `ordem`, each made by `linha` from its
// strip and its squared distance, straight into the list; the notices name
// the strips in ranked order. The strips are met in no order in memory, so
// each strip is fetched a few rows ahead, and its texts a few rows later.
template <class F>
void linhasPorOrdem(const Pistas& p, const std::vector<IndicePlano::Achado>& ordem, Lista& l, F&& linha)
{
    constexpr std::size_t PISTA_ANTES = 12, TEXTOS_ANTES = 6;
    l.linhas.reserve(ordem.size());
    AvisoNull semPosicao(SEM_POSICAO), semNome(SEM_NOME);
    for (std::size_t k = 0; k < ordem.size(); ++k) {
        if (k + PISTA_ANTES < ordem.size()) {
            const char* pista = reinterpret_cast<const char*>(&p.pistas[ordem[k + PISTA_ANTES].indice]);
            for (std::size_t b = 0; b < sizeof(Pista); b += 64) __builtin_prefetch(pista + b);
        }
        if (k + TEXTOS_ANTES < ordem.size()) {
            const Pista& s = p.pistas[ordem[k + TEXTOS_ANTES].indice];
            __builtin_prefetch(s.nome.constData());
            __builtin_prefetch(s.tipo.constData());
        }
        const IndicePlano::Achado& a = ordem[k];
        const Pista& s = p.pistas[a.indice];
        l.linhas.push_back(linha(s, a.d2));
        if (!a.d2) semPosicao.junta(s.nomeOuChave);
        if (p.semNome[a.indice]) semNome.junta(s.chave);
    }
    semPosicao.mostra();
    semNome.mostra();
}

Lista porNome(const QSqlDatabase& bd, const QString& filtro)
{
    QSqlQuery q = platform::query(
        bd, QStringLiteral("SELECT nome, \"tipo de pista\", cma, \"codigo pista\", rowid FROM pistas_geral %1 "
                           "ORDER BY nome COLLATE TEXTO, rowid")
                .arg(filtro));
    Lista l;
    l.efeito = Efeito::SemLinhas;
    AvisoNull semNome(SEM_NOME);
    while (q.next()) {
        if (q.value(0).isNull()) semNome.junta(textoCelula(q.value(3)));
        l.linhas.push_back(
            {q.value(3), textoCelula(q.value(0)), {textoCelula(q.value(1)), textoSimNao(q.value(2))}, {}, q.value(4)});
    }
    if (!l.linhas.empty()) {
        l.efeito = Efeito::Nova;
        l.colunas = {
            {NOME, Largura::parte(0.5)}, {TIPO, Largura::parte(0.5)}, {QStringLiteral("cma"), Largura::parte(0.5)}};
    }
    semNome.mostra();
    return l;
}

Lista porDistancia(const QSqlDatabase& bd, const QString& filtro, double x, double y)
{
    const std::shared_ptr<const Pistas> p = pistasGuardadas(bd, filtro);
    Lista l;
    l.efeito = Efeito::Nova;
    const Largura terco = Largura::parte(1.0 / 3);
    l.colunas = {{NOME, terco}, {TIPO, terco}, {DIST_KM, terco}};
    TextosInteiros km;
    linhasPorOrdem(*p, p->indice.todos(x, y), l, [&](const Pista& s, const std::optional<double>& d2) {
        const auto d = distancia(d2);
        QStringList subitens;
        subitens.reserve(2);
        subitens << s.tipo << (d ? km.texto(formaDistancia(*d, FormaDistancia::KmInteiros)) : QString());
        return Linha{s.codigo, s.nome, std::move(subitens), {}, s.linha};
    });
    return l;
}

} // namespace

std::optional<std::pair<double, double>> pontoSeleccionado(const AbreBase& local, EstadoRota& rota)
{
    const std::optional<navegacao::IdPonto> ponto = rota.seleccionado();
    if (!ponto) return std::nullopt;
    // The row read once: its identity checked, and its x and y as stored.
    std::pair<QVariant, QVariant> xy;
    if (!navegacao::Rota(local()).ponto(*ponto, &xy)) {
        rota.rotaMudou();
        return std::nullopt;
    }
    const double x = platform::campoNumeroDe(xy.first, QStringLiteral("x")),
                 y = platform::campoNumeroDe(xy.second, QStringLiteral("y"));
    // An infinity stored by another program, or a number beyond any place,
    // gives no distance: too large, as the distance expression takes it.
    constexpr double MAXIMA = 1e12;
    if (!(std::fabs(x) <= MAXIMA) || !(std::fabs(y) <= MAXIMA)) throw platform::capacidadeExcedida();
    return std::pair{x, y};
}

Lista listaPistas(const AbreBase& toponimia, const AbreBase& local, EstadoRota& rota, bool pistas, bool helipistas,
                  bool& distancias, bool soCma)
{
    return preencheLista([&]() -> Lista {
        const QSqlDatabase bd = toponimia();
        if (rota.numeroPontos() == 0) distancias = false;
        const QString filtro = filtroPistas(pistas, helipistas, soCma);
        if (!distancias) return porNome(bd, filtro);

        const auto ponto = pontoSeleccionado(local, rota);
        if (!ponto) return {};
        return porDistancia(bd, filtro, ponto->first, ponto->second);
    });
}

Lista listaPistasProximas(const AbreBase& toponimia, double x, double y, bool pistas, bool helipistas, bool soCma,
                          bool milhasNauticas)
{
    return preencheLista([&]() -> Lista {
        const std::shared_ptr<const Pistas> p = pistasGuardadas(toponimia(), filtroPistas(pistas, helipistas, soCma));
        Lista l;
        l.efeito = Efeito::Nova;
        const Largura coluna = Largura::parte(1 / 4.5);
        l.colunas = {
            {NOME, Largura::parte(1 / 4.2)}, {TIPO, coluna}, {DIST_KM, coluna}, {QStringLiteral("Rumo"), coluna}};
        TextosMascara distancias(u"000.0", milhasNauticas ? QStringLiteral("mn") : QStringLiteral("km")),
            rumos(u"000.0", GRAU);
        linhasPorOrdem(*p, p->indice.todos(x, y), l, [&](const Pista& s, const std::optional<double>& d2) {
            QStringList subitens;
            subitens.reserve(3);
            subitens << s.tipo;
            if (const auto d = distancia(d2)) {
                const double km = formaDistancia(*d, FormaDistancia::KmExactos);
                subitens << distancias.texto(milhasNauticas ? km / KM_POR_MILHA_NAUTICA : km)
                         << rumos.texto(CodigoPV::calculaRumo(s.x, s.y, x, y));
            } else {
                subitens << QString() << QString();
            }
            return Linha{s.codigo, s.nome, std::move(subitens), {}};
        });
        return l;
    });
}

} // namespace vorn::recursos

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
// strip and its squared distance. The rows are made in stored order, where
// the strips and their texts lie one after another in memory, and then
// moved into ranked order; the notices name the strips in ranked order.
template <class F>
void linhasPorOrdem(const Pistas& p, const std::vector<IndicePlano::Achado>& ordem, Lista& l, F&& linha)
{
    std::vector<std::optional<double>> d2(p.pistas.size());
    std::vector<char> listada(p.pistas.size());
    for (const IndicePlano::Achado& a : ordem) {
        d2[a.indice] = a.d2;
        listada[a.indice] = 1;
    }
    std::vector<std::optional<Linha>> feitas(p.pistas.size());
    for (std::size_t i = 0; i < feitas.size(); ++i)
        if (listada[i]) feitas[i].emplace(linha(p.pistas[i], d2[i]));
    l.linhas.reserve(ordem.size());
    AvisoNull semPosicao(SEM_POSICAO), semNome(SEM_NOME);
    for (const IndicePlano::Achado& a : ordem) {
        l.linhas.push_back(std::move(*feitas[a.indice]));
        feitas[a.indice].reset();
        if (!a.d2) semPosicao.junta(p.pistas[a.indice].nomeOuChave);
        if (p.semNome[a.indice]) semNome.junta(p.pistas[a.indice].chave);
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
    const QSqlDatabase bd = local();
    if (!navegacao::Rota(bd).ponto(*ponto)) {
        rota.rotaMudou();
        return std::nullopt;
    }
    QSqlQuery w = platform::query(bd, QStringLiteral("SELECT x, y FROM rotas WHERE rowid = ? AND ordem = ?"),
                                  {ponto->linha, ponto->ordem});
    if (!w.next()) return std::nullopt;
    const double x = platform::campoNumero(w, QStringLiteral("x")), y = platform::campoNumero(w, QStringLiteral("y"));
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

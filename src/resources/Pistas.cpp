#include "resources/Pistas.h"

#include "geo/CodigoPV.h"
#include "platform/Database.h"
#include "platform/NumText.h"

#include <QSqlQuery>

#include <cmath>

namespace vorn::recursos {

namespace {

const QString NOME = QStringLiteral("Nome");
const QString TIPO = QStringLiteral("tipo de pista");
const QString DIST_KM = QStringLiteral("Dist_km");
const QString SEM_NOME = QStringLiteral("pistas sem nome");

// The strips of the filter with their squared distance from (x, y) as d2,
// nearest first.
QSqlQuery pistasPorDistancia(const QSqlDatabase& bd, const QString& colunas, const QString& filtro, double x, double y)
{
    return platform::query(bd,
                           QStringLiteral("SELECT %1, %2 AS d2 FROM pistas_geral %3")
                                   .arg(colunas, expressaoDistancia(), filtro)
                               + ORDEM_DISTANCIA,
                           valoresOrigem(x, y));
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
        if (q.value(0).isNull()) semNome.junta(textoValor(q.value(3)));
        l.linhas.push_back(
            {q.value(3), textoValor(q.value(0)), {textoValor(q.value(1)), textoSimNao(q.value(2))}, {}, q.value(4)});
    }
    if (!l.linhas.empty()) {
        l.efeito = Efeito::Nova;
        l.colunas = {{NOME, Largura::parte(0.5)}, {TIPO, Largura::parte(0.5)},
                     {QStringLiteral("cma"), Largura::parte(0.5)}};
    }
    semNome.mostra();
    return l;
}

Lista porDistancia(const QSqlDatabase& bd, const QString& filtro, double x, double y)
{
    QSqlQuery q =
        pistasPorDistancia(bd, QStringLiteral("nome, \"tipo de pista\", \"codigo pista\", rowid"), filtro, x, y);
    Lista l;
    l.efeito = Efeito::Nova;
    const Largura terco = Largura::parte(1.0 / 3);
    l.colunas = {{NOME, terco}, {TIPO, terco}, {DIST_KM, terco}};
    AvisoNull semPosicao(SEM_POSICAO), semNome(SEM_NOME);
    while (q.next()) {
        const auto d = distanciaMetros(q.value(4));
        if (!d) semPosicao.junta(nomeOuChave(q.value(0), q.value(2)));
        if (q.value(0).isNull()) semNome.junta(textoValor(q.value(2)));
        l.linhas.push_back({q.value(2), textoValor(q.value(0)),
                            {textoValor(q.value(1)), d ? numText(formaDistancia(*d, FormaDistancia::KmInteiros)) : QString()},
                            {}, q.value(3)});
    }
    semPosicao.mostra();
    semNome.mostra();
    return l;
}

} // namespace

std::optional<std::pair<double, double>> pontoSeleccionado(const AbreBase& local, EstadoRota& rota)
{
    const std::optional<navegacao::IdPonto> ponto = rota.seleccionado();
    if (!ponto) return std::nullopt;
    QSqlQuery w = platform::query(local(), QStringLiteral("SELECT x, y FROM rotas WHERE rowid = ? AND ordem = ?"),
                                  {ponto->linha, ponto->ordem});
    if (!w.next()) return std::nullopt;
    const double x = platform::campoNumero(w, QStringLiteral("x")), y = platform::campoNumero(w, QStringLiteral("y"));
    // An infinity stored by another program, or a number beyond any place,
    // gives no distance: too large, as the distance expression takes it.
    constexpr double MAXIMA = 1e12;
    if (!(std::fabs(x) <= MAXIMA) || !(std::fabs(y) <= MAXIMA)) throw platform::capacidadeExcedida();
    return std::pair{x, y};
}

Lista listaPistas(const AbreBase& toponimia, const AbreBase& local, EstadoRota& rota, bool pistas,
                  bool helipistas, bool& distancias, bool soCma)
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
        QSqlQuery q = pistasPorDistancia(toponimia(), QStringLiteral("nome, \"tipo de pista\", \"codigo pista\", x, y"),
                                         filtroPistas(pistas, helipistas, soCma), x, y);
        Lista l;
        l.efeito = Efeito::Nova;
        const Largura coluna = Largura::parte(1 / 4.5);
        l.colunas = {{NOME, Largura::parte(1 / 4.2)}, {TIPO, coluna}, {DIST_KM, coluna}, {QStringLiteral("Rumo"), coluna}};
        AvisoNull semPosicao(SEM_POSICAO), semNome(SEM_NOME);
        while (q.next()) {
            const auto d = distanciaMetros(q.value(5));
            QString distancia, rumo;
            if (d) {
                const double km = formaDistancia(*d, FormaDistancia::KmExactos);
                distancia = milhasNauticas ? formatMask(km / KM_POR_MILHA_NAUTICA, u"000.0") + QStringLiteral("mn")
                                           : formatMask(km, u"000.0") + QStringLiteral("km");
                rumo = formatMask(CodigoPV::calculaRumo(q.value(3).toDouble(), q.value(4).toDouble(), x, y), u"000.0")
                       + GRAU;
            } else {
                semPosicao.junta(nomeOuChave(q.value(0), q.value(2)));
            }
            if (q.value(0).isNull()) semNome.junta(textoValor(q.value(2)));
            l.linhas.push_back({q.value(2), textoValor(q.value(0)), {textoValor(q.value(1)), distancia, rumo}, {}});
        }
        semPosicao.mostra();
        semNome.mostra();
        return l;
    });
}

} // namespace vorn::recursos

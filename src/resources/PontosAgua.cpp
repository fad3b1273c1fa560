#include "resources/PontosAgua.h"

#include "platform/Database.h"
#include "platform/NumText.h"

#include <QSqlQuery>

#include <cmath>

namespace vorn::recursos {

namespace {

// Whole metres of a row, or none without a position: the key of the ties.
std::optional<double> metrosInteiros(const QVariant& quadrado)
{
    const auto d = distanciaMetros(quadrado);
    if (!d) return std::nullopt;
    return formaDistancia(*d, FormaDistancia::MetrosInteiros);
}

} // namespace

Lista listaPScoopProximos(const AbreBase& toponimia, double x, double y)
{
    return preencheLista([&]() -> Lista {
        QSqlQuery q = platform::query(toponimia(),
                                      QStringLiteral("SELECT ID, nome, lat, lon, notas, %1 AS d2 FROM pscoop")
                                              .arg(expressaoDistancia())
                                          + ORDEM_DISTANCIA,
                                      valoresOrigem(x, y));
        Lista l;
        AvisoNull semPosicao(SEM_POSICAO);
        AvisoNaoFinitos naoFinitos;
        while (q.next()) {
            const auto d = distanciaMetros(q.value(5));
            if (!d) semPosicao.junta(nomeOuChave(q.value(1), q.value(0)));
            naoFinitos.confere(nomeOuChave(q.value(1), q.value(0)),
                               {q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
            const QString notas = textoValor(q.value(4));
            l.linhas.push_back({q.value(0),
                                d ? numText(formaDistancia(*d, FormaDistancia::KmInteiros)) : QString(),
                                {textoValor(q.value(0)), textoValor(q.value(1)), textoValor(q.value(2)),
                                 textoValor(q.value(3)), notas},
                                notas});
        }
        if (!l.linhas.empty()) {
            l.efeito = Efeito::Nova;
            const Largura quarto = Largura::parte(0.25);
            l.colunas = {{QStringLiteral("Dist(Km)"), Largura::twips(800)}, {QStringLiteral("ID"), Largura::twips(400)},
                         {QStringLiteral("Nome"), Largura::twips(2000)},    {QStringLiteral("lat"), quarto},
                         {QStringLiteral("lon"), quarto},                   {QStringLiteral("notas"), quarto}};
        }
        semPosicao.mostra();
        naoFinitos.mostra();
        return l;
    });
}

namespace {

// The nearest usable water points as read from a query in distance order:
// the first MAX_PONTOS_AGUA and those in the same whole metre as the last.
struct PontosLidos {
    std::vector<Linha> linhas;
    AvisoNull semPosicao{SEM_POSICAO};
    AvisoNaoFinitos naoFinitos;
    bool completos = false;
};

// `raio`: the query holds only the points of a square around the origin, so
// what lies beyond the circle inside it is not read, and the answer stands
// only when the cut falls a whole metre inside that circle.
PontosLidos lePontosAgua(QSqlQuery& q, std::optional<double> raio)
{
    PontosLidos r;
    std::optional<double> corte;
    while (q.next()) {
        const auto d = distanciaMetros(q.value(4));
        if (raio && (!d || *d > *raio)) break;
        const auto m = metrosInteiros(q.value(4));
        if (int(r.linhas.size()) >= MAX_PONTOS_AGUA && m != corte) {
            r.completos = true;
            return r;
        }
        if (int(r.linhas.size()) == MAX_PONTOS_AGUA - 1) corte = m;
        if (!m) r.semPosicao.junta(nomeOuChave(q.value(1), q.value(0)));
        r.naoFinitos.confere(nomeOuChave(q.value(1), q.value(0)), {q.value(1), q.value(2), q.value(3)});
        r.linhas.push_back({q.value(0), m ? numText(*m / 1000) : QString(),
                            {textoValor(q.value(1)), textoValor(q.value(2)), textoValor(q.value(3))}, {}});
    }
    r.completos = !raio || (int(r.linhas.size()) >= MAX_PONTOS_AGUA && corte && *corte + 1 <= *raio);
    return r;
}

// Squares tried around the origin before the whole table is ranked.
constexpr double RAIO_INICIAL = 16000, RAIO_MAXIMO = 1024000;

} // namespace

Lista listaPaguaHelis(const AbreBase& toponimia, double x, double y)
{
    return preencheLista([&]() -> Lista {
        const QSqlDatabase bd = toponimia();
        const QString sql = QStringLiteral("SELECT id, nome, lat, lon, %1 AS d2 FROM pagua "
                                           "WHERE AcessoHelis = 'sim' COLLATE NOCASE")
                                .arg(expressaoDistancia());
        const QString janela = QStringLiteral(" AND x BETWEEN ? AND ? AND y BETWEEN ? AND ?");
        // The nearest are looked for in ever larger squares (the database
        // reads only the rows in them), then in the whole table.
        std::optional<PontosLidos> lidos;
        for (double r = RAIO_INICIAL; r <= RAIO_MAXIMO && !(lidos && lidos->completos); r *= 2) {
            QSqlQuery q = platform::query(bd, sql + janela + ORDEM_DISTANCIA,
                                          valoresOrigem(x, y) + QVariantList{x - r, x + r, y - r, y + r});
            lidos = lePontosAgua(q, r);
        }
        if (!lidos || !lidos->completos) {
            QSqlQuery q = platform::query(bd, sql + ORDEM_DISTANCIA, valoresOrigem(x, y));
            lidos = lePontosAgua(q, std::nullopt);
        }
        Lista l;
        l.linhas = std::move(lidos->linhas);
        if (!l.linhas.empty()) {
            l.efeito = Efeito::Nova;
            l.colunas = {{QStringLiteral("Dist(Km)"), Largura::parte(0.22)},
                         {QStringLiteral("nome"), Largura::parte(0.40)},
                         {QStringLiteral("lat"), Largura::parte(0.15)},
                         {QStringLiteral("lon"), Largura::parte(0.14)}};
        }
        lidos->semPosicao.mostra();
        lidos->naoFinitos.mostra();
        return l;
    });
}

} // namespace vorn::recursos

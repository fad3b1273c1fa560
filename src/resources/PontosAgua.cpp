#include "resources/PontosAgua.h"

#include "platform/Database.h"
#include "platform/NumText.h"

#include <QSqlQuery>

#include <cmath>

namespace vorn::recursos {

namespace {

QString nomeOuChave(const QVariant& nome, const QVariant& chave)
{
    const QString n = textoValor(nome);
    return n.isEmpty() ? textoValor(chave) : n;
}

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
        while (q.next()) {
            const auto d = distanciaMetros(q.value(5));
            if (!d) semPosicao.junta(nomeOuChave(q.value(1), q.value(0)));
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
        return l;
    });
}

Lista listaPaguaHelis(const AbreBase& toponimia, double x, double y)
{
    return preencheLista([&]() -> Lista {
        const QSqlDatabase bd = toponimia();
        const QString sql = QStringLiteral("SELECT id, nome, lat, lon, %1 AS d2 FROM pagua "
                                           "WHERE AcessoHelis = 'sim' COLLATE NOCASE")
                                .arg(expressaoDistancia())
                            + ORDEM_DISTANCIA + QStringLiteral(" LIMIT ?");
        Lista l;
        AvisoNull semPosicao(SEM_POSICAO);
        // The database keeps only the nearest rows; when the last one it gave
        // still ties with the hundredth, it is asked for more.
        for (qint64 limite = 2 * MAX_PONTOS_AGUA;; limite *= 4) {
            QVariantList valores = valoresOrigem(x, y);
            valores << limite;
            QSqlQuery q = platform::query(bd, sql, valores);
            l.linhas.clear();
            semPosicao = AvisoNull(SEM_POSICAO);
            std::optional<double> corte;
            qint64 lidas = 0;
            bool acabou = false;
            while (q.next()) {
                ++lidas;
                const auto m = metrosInteiros(q.value(4));
                if (int(l.linhas.size()) >= MAX_PONTOS_AGUA && m != corte) {
                    acabou = true;
                    break;
                }
                if (int(l.linhas.size()) == MAX_PONTOS_AGUA - 1) corte = m;
                if (!m) semPosicao.junta(nomeOuChave(q.value(1), q.value(0)));
                l.linhas.push_back({q.value(0), m ? numText(*m / 1000) : QString(),
                                    {textoValor(q.value(1)), textoValor(q.value(2)), textoValor(q.value(3))}, {}});
            }
            if (acabou || lidas < limite) break;
        }
        if (!l.linhas.empty()) {
            l.efeito = Efeito::Nova;
            l.colunas = {{QStringLiteral("Dist(Km)"), Largura::parte(0.22)},
                         {QStringLiteral("nome"), Largura::parte(0.40)},
                         {QStringLiteral("lat"), Largura::parte(0.15)},
                         {QStringLiteral("lon"), Largura::parte(0.14)}};
        }
        semPosicao.mostra();
        return l;
    });
}

} // namespace vorn::recursos

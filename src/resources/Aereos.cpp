#include "resources/Aereos.h"

#include "platform/Database.h"

namespace vorn::recursos {

Lista listaAereos(const AbreBase& toponimia, bool avioes, bool helicopteros)
{
    return preencheLista([&]() -> Lista {
        QString filtro =
            condicaoTipos(QStringLiteral("tipo"), QStringLiteral("a"), QStringLiteral("h"), avioes, helicopteros);
        if (!filtro.isEmpty()) filtro.prepend(QStringLiteral("WHERE "));
        Lista l;
        l.efeito = Efeito::SemLinhas;
        platform::percorre(
            toponimia(),
            QStringLiteral("SELECT codigo, indicativo, modelo, rowid FROM aereos %1 ORDER BY rowid").arg(filtro), {},
            [&](sqlite3_stmt* st) {
                const QVariant codigo = platform::valorDaColuna(st, 0);
                l.linhas.push_back({codigo,
                                    textoCelula(codigo),
                                    {platform::textoDaColuna(st, 1), platform::textoDaColuna(st, 2)},
                                    {},
                                    platform::valorDaColuna(st, 3)});
            });
        if (!l.linhas.empty()) {
            l.efeito = Efeito::Nova;
            l.colunas = {{QStringLiteral("ID"), Largura::parte(0.15)},
                         {QStringLiteral("indicativo"), Largura::parte(0.30)},
                         {QStringLiteral("modelo"), Largura::parte(0.45)}};
        }
        return l;
    });
}

} // namespace vorn::recursos

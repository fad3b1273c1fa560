#include "resources/Aereos.h"

#include "platform/Database.h"

#include <vector>

namespace vorn::recursos {

Lista listaAereos(const AbreBase& toponimia, bool avioes, bool helicopteros)
{
    return preencheLista([&]() -> Lista {
        QString filtro =
            condicaoTipos(QStringLiteral("tipo"), QStringLiteral("a"), QStringLiteral("h"), avioes, helicopteros);
        if (!filtro.isEmpty()) filtro.prepend(QStringLiteral("WHERE "));
        const QSqlDatabase bd = toponimia();
        // The rows of each filter kept for one version of the file.
        const std::shared_ptr<const std::vector<Linha>> linhas = guardado<std::vector<Linha>>(
            bd, QStringLiteral("aereos"), QStringLiteral("recursos/aereos/") + filtro, [&] {
                auto v = std::make_shared<std::vector<Linha>>();
                platform::percorre(
                    bd,
                    QStringLiteral("SELECT codigo, indicativo, modelo, rowid FROM aereos %1 ORDER BY rowid")
                        .arg(filtro),
                    {}, [&](sqlite3_stmt* st) {
                        const QVariant codigo = platform::valorDaColuna(st, 0);
                        v->push_back({codigo,
                                      textoCelula(codigo),
                                      {platform::textoDaColuna(st, 1), platform::textoDaColuna(st, 2)},
                                      {},
                                      platform::valorDaColuna(st, 3)});
                    });
                return v;
            });
        Lista l;
        l.efeito = Efeito::SemLinhas;
        l.linhas = *linhas;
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

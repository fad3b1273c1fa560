#include "resources/Aereos.h"

#include "platform/Database.h"

#include <QSqlQuery>

namespace vorn::recursos {

Lista listaAereos(const AbreBase& toponimia, bool avioes, bool helicopteros)
{
    return preencheLista([&]() -> Lista {
        QString filtro =
            condicaoTipos(QStringLiteral("tipo"), QStringLiteral("a"), QStringLiteral("h"), avioes, helicopteros);
        if (!filtro.isEmpty()) filtro.prepend(QStringLiteral("WHERE "));
        QSqlQuery q = platform::query(
            toponimia(),
            QStringLiteral("SELECT codigo, indicativo, modelo, rowid FROM aereos %1 ORDER BY rowid").arg(filtro));
        Lista l;
        l.efeito = Efeito::SemLinhas;
        while (q.next())
            l.linhas.push_back({q.value(0),
                                textoCelula(q.value(0)),
                                {textoCelula(q.value(1)), textoCelula(q.value(2))},
                                {},
                                q.value(3)});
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

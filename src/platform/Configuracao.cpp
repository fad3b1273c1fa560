/*
 * Reads, rewrites and adds rows of the settings table fileloc, matching the key through
 * igualTexto. Reading and rewriting both choose the row with the lowest rowid, so a write lands on
 * the row a later read returns.
 */
#include "platform/Configuracao.h"

#include "platform/Database.h"

#include <QSqlQuery>

namespace vorn::platform {

std::optional<QString> leConfiguracao(const QSqlDatabase& db, const QString& nome)
{
    QSqlQuery q = query(db,
                        QStringLiteral("SELECT caminho FROM fileloc WHERE %1 ORDER BY rowid LIMIT 1")
                            .arg(igualTexto(QStringLiteral("nome"))),
                        {nome});
    if (!q.next()) return std::nullopt;
    const QVariant v = campo(q, QStringLiteral("caminho"));
    // A Null caminho gives a null QString, unlike nullopt, which means the key has no row.
    return v.isNull() ? QString() : v.toString();
}

bool gravaConfiguracao(const QSqlDatabase& db, const QString& nome, const QString& valor)
{
    // The row that is read: the first of the key in table order.
    return exec(db,
                QStringLiteral("UPDATE fileloc SET caminho = ? WHERE rowid = (SELECT rowid FROM fileloc "
                               "WHERE %1 ORDER BY rowid LIMIT 1)")
                    .arg(igualTexto(QStringLiteral("nome"))),
                {valor, nome})
           > 0;
}

void acrescentaConfiguracao(const QSqlDatabase& db, const QString& nome, const QString& valor)
{
    // The key is not checked, so a repeated key adds a row that reads skip while an earlier one
    // exists.
    exec(db, QStringLiteral("INSERT INTO fileloc (nome, caminho) VALUES (?, ?)"), {nome, valor});
}

} // namespace vorn::platform

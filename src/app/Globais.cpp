#include "app/Globais.h"

#include "platform/Database.h"

#include <QSqlQuery>

namespace vorn::app {

Globais& globais()
{
    static Globais* g = new Globais; // lives to the end of the program
    return *g;
}

void reiniciaGlobais() { globais() = Globais(); }

QSqlDatabase reabreToponimia()
{
    Globais& g = globais();
    g.bdToponimia = platform::openDatabase(g.caminhoBaseDados);
    return g.bdToponimia;
}

QSqlDatabase reabrePostos()
{
    Globais& g = globais();
    g.bdPostos = platform::openDatabase(g.caminhoBDPostos);
    return g.bdPostos;
}

std::optional<QString> leConfiguracao(const QSqlDatabase& db, const QString& nome)
{
    QSqlQuery q = platform::query(
        db, QStringLiteral("SELECT caminho FROM fileloc WHERE nome = ? COLLATE TEXTO ORDER BY rowid LIMIT 1"), {nome});
    if (!q.next())
        return std::nullopt;
    const QVariant v = platform::campo(q, QStringLiteral("caminho"));
    return v.isNull() ? QString() : v.toString();
}

bool gravaConfiguracao(const QSqlDatabase& db, const QString& nome, const QString& valor)
{
    // The row that is read: the first of the key in table order.
    return platform::exec(db,
                          QStringLiteral("UPDATE fileloc SET caminho = ? WHERE rowid = (SELECT rowid FROM fileloc "
                                         "WHERE nome = ? COLLATE TEXTO ORDER BY rowid LIMIT 1)"),
                          {valor, nome}) > 0;
}

void acrescentaConfiguracao(const QSqlDatabase& db, const QString& nome, const QString& valor)
{
    platform::exec(db, QStringLiteral("INSERT INTO fileloc (nome, caminho) VALUES (?, ?)"), {nome, valor});
}

} // namespace vorn::app

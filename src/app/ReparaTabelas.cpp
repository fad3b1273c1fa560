#include "app/ReparaTabelas.h"

#include "platform/Messages.h"

#include <QSqlQuery>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace vorn::app {

namespace {

using platform::DbError;

struct Tabela {
    const char* nome;
    const char* colunaCodigo;
    // Code as the administrative tables keep it ("0" in front of short codes).
    const char* codigo;
    // The same code as a number: what "greater than 0" and the order look at.
    const char* valor;
    const char* colunaNome;
    bool (*reconstroi)(qint64 linhas);
};

const Tabela kTabelas[] = {
    {"distritos", "DD",
     "CASE WHEN (CAST(CodINE AS INTEGER) / 10000) < 10 THEN '0' || (CAST(CodINE AS INTEGER) / 10000) "
     "ELSE CAST(CodINE AS INTEGER) / 10000 END",
     "CAST(CodINE AS INTEGER) / 10000", "Distrito", [](qint64 n) { return n > 18; }},
    {"concelhos", "DDCC",
     "CASE WHEN (CAST(CodINE AS INTEGER) / 1000) < 100 THEN '0' || (CAST(CodINE AS INTEGER) / 100) "
     "ELSE CAST(CodINE AS INTEGER) / 100 END",
     "CAST(CodINE AS INTEGER) / 100", "Concelho", [](qint64 n) { return n > 278; }},
    {"freguesias", "DDCCFF",
     "CASE WHEN CAST(CodINE AS INTEGER) < 100000 THEN '0' || CAST(CodINE AS INTEGER) "
     "ELSE CAST(CodINE AS INTEGER) END",
     "CAST(CodINE AS INTEGER)", "Freguesia", [](qint64 n) { return n != 4037; }},
};

// Whether the file may be written: checked once, before the first write. A
// file that the engine finds damaged is never written (a write could spread
// the damage); that is reported once.
struct Verificacao {
    std::optional<bool> integra;
};

bool podeEscrever(const QSqlDatabase& db, Verificacao& v, const RelatoErro& relata)
{
    if (v.integra)
        return *v.integra;
    QString problema;
    try {
        QSqlQuery q = platform::query(db, QStringLiteral("PRAGMA quick_check"));
        if (!q.next())
            problema = QStringLiteral("a verificação não deu resposta");
        else if (q.value(0).toString() != QLatin1String("ok"))
            problema = q.value(0).toString();
    } catch (const DbError& e) {
        problema = e.descricao;
    }
    v.integra = problema.isEmpty();
    if (!*v.integra)
        relata(DbError(platform::dberro::FormatoNaoReconhecido,
                       QStringLiteral("A base de dados das toponimias está danificada (%1): as tabelas distritos, "
                                      "concelhos e freguesias não foram reconstruídas.")
                           .arg(problema)));
    return *v.integra;
}

void repara(const QSqlDatabase& db, const Tabela& t, Verificacao& verificacao, const RelatoErro& relata)
{
    const QString tabela = QString::fromLatin1(t.nome);
    qint64 linhas = 0;
    try {
        QSqlQuery q = platform::query(db, QStringLiteral("SELECT count(*) FROM %1").arg(tabela));
        q.next();
        linhas = q.value(0).toLongLong();
    } catch (const DbError& e) {
        relata(e);
        return;
    }
    if (linhas != 0 && !t.reconstroi(linhas))
        return;

    // One row per distinct pair of code and name with a code above 0.
    std::vector<std::pair<QVariant, QVariant>> origem;
    try {
        const QString sql = QStringLiteral(
                                "SELECT %1 AS codigo, %2 AS DESIG FROM FregCart "
                                "WHERE CodINE IS NOT NULL AND %3 > 0 "
                                "GROUP BY %3, %2 ORDER BY %3, %2")
                                .arg(QString::fromLatin1(t.codigo), QString::fromLatin1(t.colunaNome),
                                     QString::fromLatin1(t.valor));
        QSqlQuery q = platform::query(db, sql);
        while (q.next())
            origem.emplace_back(q.value(0), q.value(1));
    } catch (const DbError& e) {
        relata(e);
        return;
    }
    if (origem.empty() || !podeEscrever(db, verificacao, relata))
        return;

    // The whole rebuild or nothing.
    try {
        platform::Transaction tx(db);
        platform::exec(db, QStringLiteral("DELETE FROM %1").arg(tabela));
        const QString insere = QStringLiteral("INSERT INTO %1 (%2, desig) VALUES (?, ?)")
                                   .arg(tabela, QString::fromLatin1(t.colunaCodigo));
        int copiadas = 0;
        for (const auto& [codigo, nome] : origem) {
            try {
                platform::exec(db, insere, {codigo, nome});
                ++copiadas;
            } catch (const DbError& e) {
                relata(e); // this row is skipped, the copy goes on
            }
        }
        // A table that refused every row keeps the rows it had.
        if (copiadas > 0)
            tx.commit();
    } catch (const DbError& e) {
        relata(e);
    }
}

} // namespace

void reparaTabelasAdministrativas(const QSqlDatabase& db, const RelatoErro& relata)
{
    const RelatoErro mostra = relata ? relata : [](const DbError& e) {
        platform::messages().show(e.texto(QStringLiteral("-")), platform::MsgKind::Plain);
    };
    Verificacao verificacao;
    for (const Tabela& t : kTabelas)
        repara(db, t, verificacao, mostra);
}

} // namespace vorn::app

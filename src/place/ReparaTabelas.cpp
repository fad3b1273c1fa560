#include "place/ReparaTabelas.h"

#include "platform/Messages.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorn::place {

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
    if (v.integra) return *v.integra;
    QString problema;
    try {
        QSqlQuery q = platform::query(db, QStringLiteral("PRAGMA quick_check"));
        if (!q.next())
            problema = QStringLiteral("a verificação não deu resposta");
        else if (q.value(0).toString() != QLatin1String("ok"))
            problema = q.value(0).toString();
    } catch (const DbError& e) {
        // A check that could not run (the file locked by another program,
        // a read failure) tells nothing of damage: told as what it is.
        if (e.numero != platform::dberro::FormatoNaoReconhecido) {
            v.integra = false;
            relata(e);
            return false;
        }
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

// A stored value exactly as the engine holds it: its type and its bytes
// (1 and 1.0, or "Faro" and "FARO", are different values here).
struct Valor {
    int tipo = SQLITE_NULL;
    qint64 inteiro = 0;
    double real = 0;
    QByteArray bytes;
    bool operator==(const Valor&) const = default;
};
using Linhas = std::vector<std::vector<Valor>>;

// Every row of a statement, with the engine's own calls so that nothing of
// the stored type is lost. False when the statement fails.
bool leExactas(sqlite3* h, const QString& sql, Linhas& linhas)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray texto = sql.toUtf8();
    if (!h || sqlite3_prepare_v2(h, texto.constData(), int(texto.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> fim(st, sqlite3_finalize);
    const int colunas = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<Valor> linha;
        linha.resize(std::size_t(colunas));
        for (int i = 0; i < colunas; ++i) {
            Valor& v = linha[std::size_t(i)];
            v.tipo = sqlite3_column_type(st, i);
            if (v.tipo == SQLITE_INTEGER)
                v.inteiro = sqlite3_column_int64(st, i);
            else if (v.tipo == SQLITE_FLOAT)
                v.real = sqlite3_column_double(st, i);
            else if (v.tipo != SQLITE_NULL)
                v.bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
        }
        linhas.push_back(std::move(linha));
    }
    return rc == SQLITE_DONE;
}

// Whether the rebuild would leave the table's rows exactly as they are: the
// new rows are stored into a scratch table in memory, with the same column
// types, and read back beside the table's own (stored order). Nothing is
// written through the file's connection. False on any doubt.
bool mesmasLinhas(const QSqlDatabase& db, const QString& tabela, const Tabela& t,
                  const std::vector<std::pair<QVariant, QVariant>>& origem)
{
    const QString colunas = QStringLiteral("%1, desig").arg(QString::fromLatin1(t.colunaCodigo));
    Linhas actuais;
    if (!leExactas(platform::sqliteHandle(db), QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(colunas, tabela),
                   actuais)
        || actuais.size() != origem.size())
        return false;
    // The declared types give the stored types (the engine's affinity).
    QStringList tipos;
    try {
        QSqlQuery q = platform::query(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {tabela});
        QHash<QString, QString> porNome;
        while (q.next()) porNome.insert(q.value(0).toString().toLower(), q.value(1).toString());
        for (const QString& c : {QString::fromLatin1(t.colunaCodigo), QStringLiteral("desig")}) {
            const auto it = porNome.constFind(c.toLower());
            if (it == porNome.cend()) return false;
            tipos << (it->isEmpty() ? QString() : platform::quoteIdentifier(*it));
        }
    } catch (const DbError&) {
        return false;
    }
    const QString nome = QStringLiteral("vorn-repara-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool iguais = false;
    {
        QSqlDatabase rascunho = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        rascunho.setDatabaseName(QStringLiteral(":memory:"));
        if (rascunho.open()) {
            QSqlQuery q(rascunho);
            Linhas novas;
            iguais = q.exec(QStringLiteral("CREATE TABLE t (a %1, b %2)").arg(tipos[0], tipos[1]))
                     && q.prepare(QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)"));
            for (std::size_t i = 0; iguais && i < origem.size(); ++i) {
                platform::ligaValor(q, 0, origem[i].first);
                platform::ligaValor(q, 1, origem[i].second);
                iguais = q.exec();
            }
            q.finish();
            iguais = iguais
                     && leExactas(platform::sqliteHandle(rascunho), QStringLiteral("SELECT a, b FROM t ORDER BY rowid"),
                                  novas)
                     && novas == actuais;
            rascunho.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return iguais;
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
    if (linhas != 0 && !t.reconstroi(linhas)) return;

    // One row per distinct pair of code and name with a code above 0 (names
    // that differ only in letter case are one name).
    std::vector<std::pair<QVariant, QVariant>> origem;
    try {
        const QString sql =
            QStringLiteral("SELECT %1 AS codigo, %2 AS DESIG FROM FregCart "
                           "WHERE CodINE IS NOT NULL AND %3 > 0 "
                           "GROUP BY %3, %2 COLLATE TEXTO ORDER BY %3, %2 COLLATE TEXTO")
                .arg(QString::fromLatin1(t.codigo), QString::fromLatin1(t.colunaNome), QString::fromLatin1(t.valor));
        QSqlQuery q = platform::query(db, sql);
        while (q.next()) origem.emplace_back(q.value(0), q.value(1));
    } catch (const DbError& e) {
        relata(e);
        return;
    }
    // A rebuild that would change nothing writes nothing (a read-only file
    // stays quiet, and the file needs no check).
    if (origem.empty() || mesmasLinhas(db, tabela, t, origem)) return;

    // The check and the whole rebuild in one transaction, or nothing.
    try {
        platform::Transaction tx(db);
        if (!podeEscrever(db, verificacao, relata)) return;
        platform::exec(db, QStringLiteral("DELETE FROM %1").arg(tabela));
        const QString insere =
            QStringLiteral("INSERT INTO %1 (%2, desig) VALUES (?, ?)").arg(tabela, QString::fromLatin1(t.colunaCodigo));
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
        if (copiadas > 0) tx.commit();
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
    // While another program holds the file every table would wait for it and
    // fail alike: the first lock is told, and the repair stops there.
    bool emUso = false;
    const RelatoErro relato = [&](const DbError& e) {
        emUso = emUso || e.numero == platform::dberro::FicheiroEmUso;
        mostra(e);
    };
    Verificacao verificacao;
    for (const Tabela& t : kTabelas) {
        if (emUso) break;
        repara(db, t, verificacao, relato);
    }
}

} // namespace vorn::place

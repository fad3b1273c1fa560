/*
 * A gtest fixture that gives each test two SQLite databases in a fresh temporary folder, the
 * toponymy one and the local one, each with its tables made, and records messages while the test
 * runs. Tests fill tables through insere or pista and hand the databases to the code under test as
 * AbreBase callables. They then read the resulting Lista back as plain strings through celulas,
 * cabecalhos and tags.
 */
#pragma once
// A small toponymy database and a local database in a temporary folder, for
// the tests of the lists that fills make (resources, routes, occurrences),
// with messages recorded.
#include "platform/Database.h"
#include "platform/Lista.h"
#include "platform/Messages.h"
#include "platform/Schema.h"
#include "support/ImprimeQt.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace vorn::testes {

class BaseListas : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        topo = platform::createDatabase(dir.filePath(QStringLiteral("topo.sqlite")));
        platform::criaTabelasToponimia(topo);
        local = platform::createDatabase(dir.filePath(QStringLiteral("local.sqlite")));
        platform::criaTabelasLocais(local);
    }
    void TearDown() override
    {
        // The fixture's own handles are dropped first, so that none of them is still held when
        // closeAllDatabases runs.
        topo = QSqlDatabase();
        local = QSqlDatabase();
        platform::closeAllDatabases();
    }

    static void insere(const QSqlDatabase& bd, const QString& tabela, const QString& colunas,
                       const QVariantList& valores)
    {
        QString marcas;
        // One placeholder per value: three values give "?,?,?". Table and column names are pasted
        // in as they are, so a column name with spaces must come quoted, as pista does.
        for (qsizetype i = 0; i < valores.size(); ++i) marcas += i ? QStringLiteral(",?") : QStringLiteral("?");
        platform::exec(bd, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, colunas, marcas), valores);
    }

    void pista(const QVariant& codigo, const QVariant& nome, const QVariant& tipo, const QVariant& cma,
               const QVariant& x, const QVariant& y)
    {
        insere(topo, QStringLiteral("pistas_geral"),
               QStringLiteral("\"codigo pista\", nome, \"tipo de pista\", cma, x, y"), {codigo, nome, tipo, cma, x, y});
    }

    platform::AbreBase abreTopo()
    {
        // This captures the fixture itself, so the callable must not outlive the test.
        return [this] { return topo; };
    }
    platform::AbreBase abreLocal()
    {
        return [this] { return local; };
    }
    // A database file that is not there.
    platform::AbreBase abreFalta()
    {
        // The bd subfolder is never made, so this path always points into a missing folder.
        const QString f = dir.filePath(QStringLiteral("bd/nao_existe.sqlite"));
        return [f] { return platform::openDatabase(f); };
    }

    QTemporaryDir dir;
    QSqlDatabase topo, local;
    platform::ScopedRecordingMessages mensagens;
};

// Each row as its text followed by its sub-items.
inline std::vector<QStringList> celulas(const platform::Lista& l)
{
    std::vector<QStringList> v;
    for (const platform::Linha& r : l.linhas) v.push_back(QStringList{r.texto} + r.subitens);
    return v;
}

inline QStringList cabecalhos(const platform::Lista& l)
{
    QStringList c;
    for (const platform::Coluna& k : l.colunas) c << k.cabecalho;
    return c;
}

inline QStringList tags(const platform::Lista& l)
{
    QStringList t;
    for (const platform::Linha& r : l.linhas) t << r.tag.toString();
    return t;
}

} // namespace vorn::testes

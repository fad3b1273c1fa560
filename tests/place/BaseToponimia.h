#pragma once
// A small toponymy database in a temporary folder, for the place tests.
#include "platform/Database.h"
#include "platform/Schema.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class BaseToponimia : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        caminho = dir.filePath(QStringLiteral("topo.sqlite"));
        db = vorn::platform::createDatabase(caminho);
        vorn::platform::criaTabelasToponimia(db);
    }
    void TearDown() override
    {
        db = QSqlDatabase();
        vorn::platform::closeAllDatabases();
    }

    void insere(const QString& tabela, const QString& colunas, const QVariantList& valores)
    {
        QString marcas;
        for (qsizetype i = 0; i < valores.size(); ++i) marcas += i ? QStringLiteral(",?") : QStringLiteral("?");
        vorn::platform::exec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, colunas, marcas),
                             valores);
    }

    // Two districts, three councils, three parishes and a few toponyms.
    void povoaAdministrativo()
    {
        insere("distritos", "DD, desig", {"07", "Évora"});
        insere("distritos", "DD, desig", {"08", "Faro"});
        insere("concelhos", "DDCC, desig", {"0701", "Alandroal"});
        insere("concelhos", "DDCC, desig", {"0705", "Évora"});
        insere("concelhos", "DDCC, desig", {"0801", "Albufeira"});
        insere("freguesias", "DDCCFF, desig", {70101, "Nossa Senhora da Conceição"});
        insere("freguesias", "DDCCFF, desig", {70501, "Bacelo"});
        insere("freguesias", "DDCCFF, desig", {80101, "Albufeira"});
    }

    void toponimo(qint64 id, const QString& nome, qint64 ine, const QVariant& descricao, double xx = 250000,
                  double yy = 200000)
    {
        insere("continente", "id, nome, xx, yy, Ine, \"descrição\"", {id, nome, xx, yy, ine, descricao});
    }

    QTemporaryDir dir;
    QString caminho;
    QSqlDatabase db;
};

/*
 * Test fixture that gives each test its own SQLite toponymy database in a temporary folder, with
 * its tables already created. insere writes a row into any table using bound values, and the other
 * helpers build on it: povoaAdministrativo fills in districts, councils and parishes, toponimo
 * adds a toponym, and rectangulo stores a rectangle as a float32 polygon ring. abreCamadas opens
 * four LimitesAdmin boundary layers on the same file by its path. It keeps ownership of them in
 * camadas and returns raw pointers to them. TearDown releases the layers and the connection handle
 * before all databases are closed.
 */
#pragma once
// A small toponymy database in a temporary folder, for the place tests.
#include "geo/LimitesAdmin.h"
#include "place/Localizacao.h"
#include "platform/Database.h"
#include "platform/Schema.h"
#include "support/ImprimeQt.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVariantList>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class BaseToponimia : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT inside SetUp stops only SetUp, and gtest then skips the test body. Without the
        // folder no database can be created.
        ASSERT_TRUE(dir.isValid());
        caminho = dir.filePath(QStringLiteral("topo.sqlite"));
        // The path is kept because each LimitesAdmin layer opens the file by its path, not through
        // db.
        db = vorn::platform::createDatabase(caminho);
        vorn::platform::criaTabelasToponimia(db);
    }
    void TearDown() override
    {
        camadas.clear();
        // The fixture's copy of the connection is dropped before closeAllDatabases runs, so no
        // copy is still held when the connections close.
        db = QSqlDatabase();
        vorn::platform::closeAllDatabases();
    }

    void insere(const QString& tabela, const QString& colunas, const QVariantList& valores)
    {
        QString marcas;
        // One marker per value: three values give "?,?,?". The values are bound by position, so
        // the column list must name exactly as many columns, in the same order.
        for (qsizetype i = 0; i < valores.size(); ++i) marcas += i ? QStringLiteral(",?") : QStringLiteral("?");
        // The table and column names go into the SQL text as they are; only the values are bound.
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

    // By default the toponym sits at 250000, 200000.
    void toponimo(qint64 id, const QString& nome, qint64 ine, const QVariant& descricao, double xx = 250000,
                  double yy = 200000)
    {
        insere("continente", "id, nome, xx, yy, Ine, \"descrição\"", {id, nome, xx, yy, ine, descricao});
    }

    // A rectangular ring (float32 little-endian vertices) in a polygon table.
    void rectangulo(const QString& tabela, const QString& colunaId, qint64 id, double x0, double y0, double x1,
                    double y1, const QString& outras = QString(), const QVariantList& valores = {})
    {
        // Each float is written as its 4 little-endian bytes, so the five vertices of a ring take
        // 20 bytes.
        auto blob = [](std::initializer_list<float> v) {
            QByteArray b;
            for (float f : v) {
                char bytes[4];
                qToLittleEndian(f, bytes);
                b.append(bytes, 4);
            }
            return b;
        };
        // The order must follow the column list built below. The ring is closed by repeating its
        // first corner: the corners are (x0,y0), (x1,y0), (x1,y1), (x0,y1), (x0,y0), which makes 5
        // vertices.
        QVariantList todos{id,
                           5,
                           x0,
                           x1,
                           y0,
                           y1,
                           blob({float(x0), float(x1), float(x1), float(x0), float(x0)}),
                           blob({float(y0), float(y0), float(y1), float(y1), float(y0)})};
        // Extra values come after vx and vy, matching the columns named in outras.
        todos += valores;
        insere(tabela,
               colunaId + ", Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy" + (outras.isEmpty() ? "" : ", " + outras),
               todos);
    }

    // The four boundary layers over this database.
    vorn::place::FontesLocal abreCamadas()
    {
        // This order fixes which layer takes which slot in FontesLocal: parishes, then protected
        // areas, perimeters and afocelpa.
        const std::pair<const char*, const char*> tabelas[] = {{"geodatafreg98", "INE"},
                                                               {"geodataaps02", "id"},
                                                               {"geodataperimetros02", "id"},
                                                               {"geodataafocelpa05", "id"}};
        // Clearing destroys layers from an earlier call, so a FontesLocal returned before must not
        // be used after the next call.
        camadas.clear();
        for (const auto& [tabela, id] : tabelas) {
            auto c = std::make_unique<vorn::LimitesAdmin>();
            c->setBdCaminho(caminho);
            c->setBdGeoTabela(tabela);
            c->setBdGeoId(id);
            c->setBdGeoNumVertices("Nvertices");
            c->setBdGeoVerticesX("vx");
            c->setBdGeoVerticesY("vy");
            // EXPECT, not ASSERT: a layer that fails to open is still stored, and the failure
            // message names its table.
            EXPECT_EQ(c->AbrirBD(), 1) << tabela;
            camadas.push_back(std::move(c));
        }
        // FontesLocal receives raw pointers; camadas owns the layers until TearDown or the next
        // call.
        return {db, camadas[0].get(), camadas[1].get(), camadas[2].get(), camadas[3].get()};
    }

    QTemporaryDir dir;
    QString caminho;
    std::vector<std::unique_ptr<vorn::LimitesAdmin>> camadas;
    QSqlDatabase db;
};

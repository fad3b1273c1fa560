/*
 * Creates a fresh database file, topo.sqlite, in a temporary folder for each test, along with the
 * toponymy tables, and lets tests insert polygon rings into the layer tables. floatsLE packs
 * coordinates as raw little-endian float32 bytes. insereAnel splits an Anel's points into x and y
 * arrays, fills in any box side, vertex count or vertex blob left invalid, and builds a
 * parameterised INSERT whose column list depends on the table. SetUp must run before sql or
 * insereAnel, because both use the connection it opens.
 */
#pragma once
// A toponymy database in a temporary folder, with helpers that store polygon
// rings in the layers' vertex format (float32 little-endian, no header).
#include "platform/Database.h"
#include "platform/Schema.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVariant>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace vorn::testes {

using Ponto = std::pair<float, float>;

inline QByteArray floatsLE(const std::vector<float>& v)
{
    // Four zero-filled bytes per float, so three floats give a 12-byte blob.
    QByteArray b(qsizetype(v.size()) * 4, '\0');
    for (std::size_t k = 0; k < v.size(); ++k) {
        std::uint32_t bits;
        // Copies the float's bit pattern into an integer so qToLittleEndian can store it in
        // little-endian byte order whatever the host order is.
        std::memcpy(&bits, &v[k], 4);
        qToLittleEndian(bits, b.data() + 4 * k);
    }
    return b;
}

// One ring row. Box and count come from the points unless given.
struct Anel {
    // Unlike the fields below, an invalid id is not derived; it is passed to the INSERT as it
    // stands.
    QVariant id = {};
    std::vector<Ponto> pontos = {};
    QVariant xmin = {}, xmax = {}, ymin = {}, ymax = {}; // invalid: from the points
    QVariant nvertices = {};                             // invalid: the number of points
    QVariant vx = {}, vy = {};                           // invalid: encoded from the points
    // Written only to tables that have these columns; see comNome and comClasse in insereAnel.
    QVariant nome = {}, classificacao = {};
};

class BaseToponimia : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        caminho = dir.filePath(QStringLiteral("topo.sqlite"));
        bd = platform::createDatabase(caminho);
        platform::criaTabelasToponimia(bd);
    }
    void TearDown() override { platform::closeDatabase(caminho); }

    void sql(const QString& texto, const QVariantList& valores = {}) { platform::exec(bd, texto, valores); }

    void insereAnel(const QString& tabela, const QString& colunaId, const Anel& a)
    {
        std::vector<float> xs, ys;
        for (const auto& [x, y] : a.pontos) {
            xs.push_back(x);
            ys.push_back(y);
        }
        // A given value wins, an empty point list gives 0.0, and otherwise the min or max is
        // taken; quadrado(0, 0, 10, 10) gives Xmin 0 and Xmax 10.
        auto limite = [&](const QVariant& dado, const std::vector<float>& v, bool minimo) -> QVariant {
            if (dado.isValid()) return dado;
            if (v.empty()) return 0.0;
            return double(minimo ? *std::min_element(v.begin(), v.end()) : *std::max_element(v.begin(), v.end()));
        };
        // Table names are compared case-insensitively: only geodataaps02 gets Classificacao, and
        // every table except geodatafreg98 gets Nome.
        const bool comClasse = tabela.compare(QStringLiteral("geodataaps02"), Qt::CaseInsensitive) == 0;
        const bool comNome = tabela.compare(QStringLiteral("geodatafreg98"), Qt::CaseInsensitive) != 0;
        QString colunas = colunaId + QStringLiteral(", Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy");
        // The values must follow the order of colunas, since they are bound by position.
        QVariantList valores{a.id,
                             a.nvertices.isValid() ? a.nvertices : QVariant(qlonglong(a.pontos.size())),
                             limite(a.xmin, xs, true),
                             limite(a.xmax, xs, false),
                             limite(a.ymin, ys, true),
                             limite(a.ymax, ys, false),
                             a.vx.isValid() ? a.vx : QVariant(floatsLE(xs)),
                             a.vy.isValid() ? a.vy : QVariant(floatsLE(ys))};
        if (comNome) {
            colunas += QStringLiteral(", Nome");
            valores << a.nome;
        }
        if (comClasse) {
            colunas += QStringLiteral(", Classificacao");
            valores << a.classificacao;
        }
        QStringList marcas;
        // One placeholder per value; a geodatafreg98 row binds eight values.
        for (int i = 0; i < valores.size(); ++i) marcas << QStringLiteral("?");
        sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, colunas, marcas.join(u',')), valores);
    }

    // A closed axis-aligned square ring.
    static std::vector<Ponto> quadrado(float x0, float y0, float x1, float y1)
    {
        // Five points, with the first one repeated to close the ring.
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    }

    // The folder and the database file in it are removed when the fixture is destroyed.
    QTemporaryDir dir;
    QString caminho;
    QSqlDatabase bd;
};

} // namespace vorn::testes

#include "platform/Schema.h"

#include "platform/Database.h"

#include <QSqlQuery>
#include <QStringList>

namespace vorn::platform {

namespace {

// `name` is placed inside double quotes and `columns` is placed raw between parentheses in the
// CREATE TABLE text.
struct TableSql {
    const char* name;
    const char* columns;
};

// Text columns COLLATE NOCASE (SQLite's own); `lat`/`lon` of the resources keep whatever they
// were given ("as stored"), so they carry no declared type.
const TableSql kLocais[] = {
    {"fileloc", "nome TEXT COLLATE NOCASE, caminho TEXT COLLATE NOCASE"},
    {"rotas", "ordem INTEGER, Nome TEXT COLLATE NOCASE, Tipo TEXT COLLATE NOCASE, "
              "Lat TEXT COLLATE NOCASE, Lon TEXT COLLATE NOCASE, x REAL, y REAL"},
};

// Column list shared by the polygon tables. It is joined to the others by literal concatenation
// and undefined after the array.
#define POLIGONO "Nvertices INTEGER, Xmin REAL, Xmax REAL, Ymin REAL, Ymax REAL, vx BLOB, vy BLOB"

const TableSql kToponimia[] = {
    {"distritos", "DD TEXT COLLATE NOCASE, desig TEXT COLLATE NOCASE"},
    {"concelhos", "DDCC TEXT COLLATE NOCASE, desig TEXT COLLATE NOCASE"},
    // The parish code keeps the column's numeric type: '010101' is stored as 10101.
    {"freguesias", "DDCCFF INTEGER, desig TEXT COLLATE NOCASE"},
    {"FregCart", "CodINE INTEGER, Distrito TEXT COLLATE NOCASE, Concelho TEXT COLLATE NOCASE, "
                 "Freguesia TEXT COLLATE NOCASE, Nut TEXT COLLATE NOCASE, CodPostal INTEGER, "
                 "RegiaoAgraria TEXT COLLATE NOCASE, NucleoFlorestal TEXT COLLATE NOCASE, CBOMB INTEGER"},
    {"continente", "id INTEGER, nome TEXT COLLATE NOCASE, xx REAL, yy REAL, Ine INTEGER, "
                   "\"descrição\" TEXT COLLATE NOCASE, folha INTEGER"},
    {"Cartas25", "Carta INTEGER, Xmin REAL, Xmax REAL, Ymin REAL, Ymax REAL"},
    {"QO", "qo TEXT COLLATE NOCASE, XMIN REAL, XMAX REAL, YMIN REAL, YMAX REAL, X_c REAL, Y_c REAL"},
    {"geodatafreg98", "INE INTEGER, " POLIGONO},
    {"geodataaps02", "id INTEGER, " POLIGONO ", Nome TEXT COLLATE NOCASE, Classificacao TEXT COLLATE NOCASE"},
    {"geodataperimetros02", "id INTEGER, " POLIGONO ", Nome TEXT COLLATE NOCASE"},
    {"geodataafocelpa05", "id INTEGER, " POLIGONO ", Nome TEXT COLLATE NOCASE"},
    {"postos_vigia", "id INTEGER PRIMARY KEY AUTOINCREMENT, indicativo TEXT COLLATE NOCASE, "
                     "designacao TEXT COLLATE NOCASE, xx REAL, yy REAL"},
    // `cma` holds 1 for yes and 0 for no: test it as "cma <> 0".
    {"pistas_geral", "\"codigo pista\" TEXT COLLATE NOCASE, nome TEXT COLLATE NOCASE, "
                     "\"tipo de pista\" TEXT COLLATE NOCASE, cma INTEGER, x REAL, y REAL, lat, lon"},
    {"pagua", "id INTEGER, nome TEXT COLLATE NOCASE, x REAL, y REAL, lat, lon, AcessoHelis TEXT COLLATE NOCASE"},
    {"pscoop", "ID TEXT COLLATE NOCASE, nome TEXT COLLATE NOCASE, x REAL, y REAL, lat, lon, notas TEXT COLLATE NOCASE"},
    {"aereos", "codigo TEXT COLLATE NOCASE, indicativo TEXT COLLATE NOCASE, modelo TEXT COLLATE NOCASE, "
               "tipo TEXT COLLATE NOCASE"},
    {"aercaracteristicas", "modelo TEXT COLLATE NOCASE, vtrabalho REAL"},
};

#undef POLIGONO

// `columns` is split on ',' only, and each piece is quoted as it stands. Names with spaces such as
// "codigo pista" therefore work, but spaces around a comma would become part of a name.
struct IndexSql {
    const char* table;
    const char* columns; // comma separated
};

// A table named in several entries gets one single-column index per entry, e.g. four on
// `continente`.
const IndexSql kIndices[] = {
    {"fileloc", "nome"},
    {"rotas", "ordem"},
    {"distritos", "DD"},
    {"concelhos", "DDCC"},
    {"freguesias", "DDCCFF"},
    {"FregCart", "CodINE"},
    {"continente", "Ine"},
    {"continente", "nome"},
    {"continente", "folha"},
    {"continente", "id"},
    {"Cartas25", "Carta"},
    {"Cartas25", "Xmin"},
    {"QO", "qo"},
    {"QO", "XMIN"},
    {"geodatafreg98", "INE"},
    {"geodatafreg98", "Xmin"},
    {"geodataaps02", "id"},
    {"geodataaps02", "Xmin"},
    {"geodataperimetros02", "id"},
    {"geodataperimetros02", "Xmin"},
    {"geodataafocelpa05", "id"},
    {"geodataafocelpa05", "Xmin"},
    {"postos_vigia", "indicativo"},
    {"pistas_geral", "codigo pista"},
    {"pagua", "id"},
    {"pagua", "x"},
    {"aereos", "indicativo"},
    {"aercaracteristicas", "modelo"},
};

// Every table of the list is created before the single commit.
void createAll(const QSqlDatabase& db, const TableSql* begin, const TableSql* end)
{
    Transaction tx(db);
    for (const TableSql* t = begin; t != end; ++t)
        exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2)")
                     .arg(QString::fromUtf8(t->name), QString::fromUtf8(t->columns)));
    tx.commit();
}

QStringList columnsOf(const QSqlDatabase& db, const QString& table)
{
    QStringList cols;
    QSqlQuery q = query(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    while (q.next()) cols << q.value(0).toString();
    return cols;
}

} // namespace

void criaTabelasLocais(const QSqlDatabase& db)
{
    // Indexes come after the tables, because criaIndices skips any table it cannot find yet.
    createAll(db, std::begin(kLocais), std::end(kLocais));
    criaIndices(db);
}

void criaTabelasToponimia(const QSqlDatabase& db)
{
    createAll(db, std::begin(kToponimia), std::end(kToponimia));
    criaIndices(db);
}

void criaIndices(const QSqlDatabase& db)
{
    for (const IndexSql& ix : kIndices) {
        const QString table = QString::fromUtf8(ix.table);
        const QStringList cols = columnsOf(db, table);
        // A missing table, e.g. one not brought over by an import, is passed over instead of
        // failing.
        if (cols.isEmpty()) continue;
        const QStringList wanted = QString::fromUtf8(ix.columns).split(QLatin1Char(','));
        bool all = true;
        QStringList quoted;
        for (const QString& w : wanted) {
            // Matched without regard to case, as SQLite matches column names.
            all = all && cols.contains(w, Qt::CaseInsensitive);
            quoted << QLatin1Char('"') + w + QLatin1Char('"');
        }
        if (!all) continue;
        // {"pistas_geral", "codigo pista"} gives "ix_pistas_geral_codigo pista", and the next line
        // turns that into "ix_pistas_geral_codigo_pista".
        QString name = QStringLiteral("ix_") + table + QLatin1Char('_') + wanted.join(QLatin1Char('_'));
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON \"%2\" (%3)")
                     .arg(name, table, quoted.join(QLatin1Char(','))));
    }
}

} // namespace vorn::platform

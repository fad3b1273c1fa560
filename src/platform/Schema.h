#pragma once
// Tables of the two databases, created in an open SQLite connection. Text
// columns are declared COLLATE NOCASE, SQLite's own, so that the files stay
// valid for every SQLite program; the program's own comparisons say COLLATE
// TEXTO (Database.h). Column names follow the data as the program reads it;
// SQLite matches them without regard to case.
#include <QSqlDatabase>

namespace vorn::platform {

// Local database: `fileloc` (settings) and `rotas` (the route).
void criaTabelasLocais(const QSqlDatabase& db);

// Toponymy database: administrative, toponym, grid, polygon and resource
// tables, with the indexes of the lookups.
void criaTabelasToponimia(const QSqlDatabase& db);

// Indexes that the lookups need, on whichever of their tables and columns
// exist (also after an Access import). Never fails for a missing table.
void criaIndices(const QSqlDatabase& db);

} // namespace vorn::platform

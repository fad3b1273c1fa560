#pragma once
// The SQLite connection under a Qt database connection, for the geo layers'
// direct use of the engine.
#include <QSqlDatabase>

struct sqlite3;

namespace vorn::geo {

// The engine's handle of `bd`, or null when it is not an open SQLite
// connection.
sqlite3* motorSqlite(const QSqlDatabase& bd);

} // namespace vorn::geo

#pragma once
// Statements kept prepared on a connection (platform/Database.h).
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>

struct sqlite3_stmt;

namespace vorn::platform {

// As percorre, the statement kept prepared on the connection for the next
// run of the same text (let go when the connection closes).
void percorreGuardada(const QSqlDatabase& db, const QString& sql, const QVariantList& valores,
                      const std::function<void(sqlite3_stmt*)>& linha);

} // namespace vorn::platform

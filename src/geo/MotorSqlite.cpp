/*
 * Takes the SQLite engine's handle out of the Qt driver, and only when the handle's type name says
 * it is one.
 */
#include "geo/MotorSqlite.h"

#include <QSqlDriver>
#include <QVariant>

namespace vorn::geo {

sqlite3* motorSqlite(const QSqlDatabase& bd)
{
    const QSqlDriver* d = bd.driver();
    const QVariant v = d ? d->handle() : QVariant();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

} // namespace vorn::geo

#pragma once
// Repair of the administrative tables `distritos`, `concelhos` and
// `freguesias` of the toponymy database from the parish table `FregCart`.
#include "platform/Database.h"

#include <QSqlDatabase>
#include <functional>

namespace vorn::place {

// Reports a failure; the default shows "numero-descricao" in a plain box
// with no icon (the start-up's form).
using RelatoErro = std::function<void(const platform::DbError&)>;

// Examines the three tables in turn and rebuilds each one that is empty or
// breaks its row-count rule (distritos > 18, concelhos > 278,
// freguesias != 4037). A rebuild whose rows would be exactly the table's
// rows (values, types and order) writes nothing. Otherwise the file is
// checked (PRAGMA quick_check, once) and the table rebuilt in one
// transaction; a damaged file is reported once (3343) and nothing is written
// into it. A file that another program holds locked is reported as such
// (3045), once, and the repair stops there.
void reparaTabelasAdministrativas(const QSqlDatabase& db, const RelatoErro& relata = {});

} // namespace vorn::place

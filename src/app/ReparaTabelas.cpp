#include "app/ReparaTabelas.h"

namespace vorn::app {

void reparaTabelasAdministrativas(const QSqlDatabase&, const RelatoErro&) {}

} // namespace vorn::app

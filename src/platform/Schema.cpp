#include "platform/Schema.h"

#include "platform/Database.h"

namespace vorn::platform {

void criaTabelasLocais(const QSqlDatabase&) {}
void criaTabelasToponimia(const QSqlDatabase&) {}
void criaIndices(const QSqlDatabase&) {}

} // namespace vorn::platform

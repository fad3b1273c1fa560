/*
 * Opens the program's databases and hands them out. The reabre methods replace the stored handle
 * with a freshly opened one. The openers are lambdas over this object, so they must not outlive
 * it.
 */
#include "app/Globais.h"

#include "platform/Database.h"

namespace vorn::app {

QSqlDatabase Globais::reabreToponimia()
{
    // If openDatabase throws, the assignment never happens and the previous handle stays in place.
    bdToponimia = platform::openDatabase(caminhoBaseDados);
    return bdToponimia;
}

QSqlDatabase Globais::reabrePostos()
{
    bdPostos = platform::openDatabase(caminhoBDPostos);
    return bdPostos;
}

platform::AbreBase Globais::abreToponimia()
{
    return [this] { return reabreToponimia(); };
}

platform::AbreBase Globais::abreLocal() const
{
    // Hands back the handle opened at start-up; nothing is reopened.
    return [this] { return bdConfiguracao; };
}

navegacao::BasesRota Globais::basesRota() { return {abreLocal(), abreToponimia()}; }

place::FontesLocal Globais::fontesLocal(const QSqlDatabase& bd) const
{
    return {bd, limitesFreguesias, limitesAreasProtegidas, limitesPerimetros, limitesAfocelca};
}

} // namespace vorn::app

#include "app/Globais.h"

#include "platform/Database.h"

namespace vorn::app {

Globais& globais()
{
    static Globais* g = new Globais; // lives to the end of the program
    return *g;
}

void reiniciaGlobais() { globais() = Globais(); }

QSqlDatabase reabreToponimia()
{
    Globais& g = globais();
    g.bdToponimia = platform::openDatabase(g.caminhoBaseDados);
    return g.bdToponimia;
}

QSqlDatabase reabrePostos()
{
    Globais& g = globais();
    g.bdPostos = platform::openDatabase(g.caminhoBDPostos);
    return g.bdPostos;
}

} // namespace vorn::app

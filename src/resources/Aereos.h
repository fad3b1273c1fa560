#pragma once
// The list of the aircraft (table aereos), by kind; fill rules of
// ListaRecursos.h.
#include "resources/ListaRecursos.h"

namespace vorn::recursos {

// The aircraft of the two kinds, in stored order: planes (tipo "a"),
// helicopters ("h"), both (every aircraft) or neither (those of another
// kind). Columns "ID", "indicativo", "modelo"; tag `codigo`, each row also
// naming its own row of the table, as codes may repeat. No aircraft:
// the rows go, the columns stay.
Lista listaAereos(const AbreBase& toponimia, bool avioes, bool helicopteros);

} // namespace vorn::recursos

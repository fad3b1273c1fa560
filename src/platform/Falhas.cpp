/*
 * Turns a caught exception into "number - description" by its dynamic type, reading other
 * exceptions' what() in the local 8-bit encoding, and shows it in a plain box.
 */
#include "platform/Falhas.h"

#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

namespace vorn::platform {

QString textoFalha(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->texto();
    if (dynamic_cast<const OverflowError*>(&e)) return capacidadeExcedida().texto();
    return QStringLiteral("5 - ") + QString::fromLocal8Bit(e.what());
}

void mostraFalha(const std::exception& e) { messages().show(textoFalha(e), MsgKind::Plain); }

} // namespace vorn::platform

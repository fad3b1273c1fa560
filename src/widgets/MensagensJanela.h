#pragma once
// The messages (platform/Messages.h) as the operator sees them: a box above
// every window, with the icon of its kind, and the hourglass as the override
// cursor.
#include "platform/Messages.h"

#include <memory>

namespace vorn::widgets {

std::unique_ptr<platform::Messages> criaMensagensJanela();

// Installs Qt's own Portuguese translation (Debian's qt6-translations-l10n),
// so that the standard buttons of every box read "Sim", "Não", "Cancelar".
// Once per program; false when the translation is not installed (the
// buttons then stay as Qt writes them).
bool instalaTraducaoQt();

} // namespace vorn::widgets

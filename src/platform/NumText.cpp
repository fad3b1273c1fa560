#include "platform/NumText.h"
// Implementation pending (being written now).

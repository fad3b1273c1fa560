#pragma once
// A trapped failure as the operator reads it: its number, " - " and its
// description.
#include <QString>
#include <exception>

namespace vorn::platform {

// A DbError gives its own number and description, an OverflowError
// "6 - Capacidade excedida.", anything else "5 - " and its own text.
QString textoFalha(const std::exception& e);

// Shows textoFalha(e) in a plain box.
void mostraFalha(const std::exception& e);

} // namespace vorn::platform

#include "app/MainWindow.h"

namespace vorn::app {

void CartLocalizacaoOcorrencias_light::ligaCoordenadas() {}

void CartLocalizacaoOcorrencias_light::Calcular_Click() {}

} // namespace vorn::app

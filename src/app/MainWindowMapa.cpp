#include "app/MainWindow.h"

namespace vorn::app {

void CartLocalizacaoOcorrencias_light::Command1_Click() {}

} // namespace vorn::app

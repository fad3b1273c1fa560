#include "app/MainWindow.h"

namespace vorn::app {

void CartLocalizacaoOcorrencias_light::ligaToponimia() {}

void CartLocalizacaoOcorrencias_light::lerUltimaPesquisa() {}

void CartLocalizacaoOcorrencias_light::preencheConcelhos() {}

} // namespace vorn::app

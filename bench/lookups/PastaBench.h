#pragma once
// Set-up shared by the benchmarks that run the whole program on the
// full-scale synthetic database.
#include <QString>

#include <vector>

namespace vorn::bench {

// The offscreen platform unless one is chosen; call before the QApplication.
void plataformaSemEcra();

// Qt's messages to stderr, less the offscreen platform's warning about every
// window size hint (not a figure).
void semAvisosDeTamanho();

// The folder named by the first argument, or `padrao` under the system temp
// folder, made the program's home (VORN_HOME): the synthetic toponymy
// database in bd/ (generated once, kept for later runs) and a new local
// database whose fileloc names `nomeCPD` as the centre. Returns the folder.
// With `fatorToponimos` above 1 the database holds that many times the
// toponyms, and the default folder's name ends in "-x<factor>".
QString preparaPasta(int argc, char** argv, const QString& padrao, const QString& nomeCPD, int fatorToponimos = 1);

// Middle value (0 for none).
double mediana(std::vector<double> v);

} // namespace vorn::bench

#pragma once
// Set-up shared by the benchmarks that run the whole program on the
// full-scale synthetic database.
#include <QString>
#include <QStringList>

#include <optional>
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
// toponyms, and the folder's name (the default one or the one given) ends
// in "-x<factor>".
QString preparaPasta(int argc, char** argv, const QString& padrao, const QString& nomeCPD, int fatorToponimos = 1);

// The synthetic toponymy database of that folder (preparaPasta's, for
// `fatorToponimos`), generated there once; its path. Touches nothing else.
QString baseSintetica(int argc, char** argv, const QString& padrao, int fatorToponimos = 1);

// Middle value (0 for none).
double mediana(std::vector<double> v);

// The steady clock now, in ms: the clock of the viewer's notes, and of
// every process on the machine.
double agoraMs();

// The map viewer of the program folder (vorn.ini in the folder VORN_HOME
// names) made vorn-bench-visualizador, which opens no window and notes when
// it started and its files; the notes so far are forgotten. The program
// keeps its real shell.
void visualizadorNulo();

// An opening of that viewer: when it started (agoraMs()) and its files.
struct Abertura {
    double ms = 0;
    QStringList ficheiros;
};
// The openings noted so far, in order.
std::vector<Abertura> aberturas();
// Runs the event loop until the viewer has been opened `n` times in all,
// for `limiteMs` at most: the n-th opening, or none.
std::optional<Abertura> esperaAbertura(std::size_t n, int limiteMs = 10000);

} // namespace vorn::bench

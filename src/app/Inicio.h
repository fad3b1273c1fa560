#pragma once
// The program's run, from the application object made to its end: the
// program's messages and desktop, its font, its folder, then the splash.
#include <functional>

class QApplication;

namespace vorn::app {

class Arranque;
class Programa;

// Runs the program; returns its exit code. `antes`, when given, runs once
// the run's state and splash are made and before the splash's load (a
// harness that drives the program looks on from there).
int correPrograma(QApplication& app, const std::function<void(Programa&, Arranque&)>& antes = {});

} // namespace vorn::app

// VORN: the program starts through its splash, which runs the start-up and
// hands over to the main window.
#include "app/Inicio.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return vorn::app::correPrograma(app);
}

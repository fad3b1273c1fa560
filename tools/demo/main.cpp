// vorn-demo <folder>: creates a demo program folder.
#include "DemoData.h"

#include "platform/Database.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QStringList args = app.arguments();
    // Exactly one argument, the target folder, is accepted; any other count prints usage to stderr
    // and exits with code 2.
    if (args.size() != 2) {
        err << "Utilização: vorn-demo <pasta>\n";
        return 2;
    }
    try {
        // The returned summary holds the counts of each kind of created record, printed below as
        // one line.
        const vorn::demo::Resumo r = vorn::demo::criaPastaDemo(args[1]);
        out << "Pasta de demonstração criada em " << args[1] << ": " << r.distritos << " distritos, " << r.concelhos
            << " concelhos, " << r.freguesias << " freguesias, " << r.toponimos << " topónimos, " << r.cartas
            << " cartas, " << r.quadriculasQO << " quadrículas QO, " << r.postosVigia << " postos de vigia, "
            << r.pistas << " pistas.\n";
    } catch (const vorn::platform::DbError& e) {
        // A database error ends the run with its text on stderr and exit code 1.
        err << e.texto() << "\n";
        return 1;
    }
    // Reached only after a successful creation.
    vorn::platform::closeAllDatabases();
    return 0;
}

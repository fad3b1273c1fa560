// vorn-gen-bench-db <path> [factor]: writes the full-scale toponymy database
// of the benchmarks, with `factor` times the toponyms (1 when not given).
#include "GeraBase.h"

#include "platform/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int fator = argc == 3 ? std::atoi(argv[2]) : 1;
    if ((argc != 2 && argc != 3) || fator < 1) {
        std::fprintf(stderr, "uso: vorn-gen-bench-db <ficheiro.sqlite> [fator dos topónimos]\n");
        return 2;
    }
    try {
        QElapsedTimer t;
        t.start();
        vorn::bench::geraBaseSintetica(QString::fromLocal8Bit(argv[1]), fator);
        vorn::platform::closeAllDatabases();
        std::printf("%s escrito em %.1f s\n", argv[1], t.elapsed() / 1000.0);
    } catch (const vorn::platform::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.texto()));
        return 1;
    }
    return 0;
}

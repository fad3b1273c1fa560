// vorn-gen-bench-db <path>: writes the full-scale toponymy database of the benchmarks.
#include "GeraBase.h"

#include "platform/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: vorn-gen-bench-db <ficheiro.sqlite>\n");
        return 2;
    }
    try {
        QElapsedTimer t;
        t.start();
        vorn::bench::geraBaseSintetica(QString::fromLocal8Bit(argv[1]));
        vorn::platform::closeAllDatabases();
        std::printf("%s escrito em %.1f s\n", argv[1], t.elapsed() / 1000.0);
    } catch (const vorn::platform::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.texto()));
        return 1;
    }
    return 0;
}

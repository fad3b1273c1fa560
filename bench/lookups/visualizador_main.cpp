// vorn-bench-visualizador FILE...: the map viewer of the benchmarks, which
// opens no window. It notes the moment it started (the steady clock, in ms)
// and the files it was given, one line in the file named by
// VORN_BENCH_ABERTURAS, and ends.
#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    timespec agora{};
    clock_gettime(CLOCK_MONOTONIC, &agora);
    const char* destino = std::getenv("VORN_BENCH_ABERTURAS");
    if (!destino) return 0;
    std::FILE* f = std::fopen(destino, "a");
    if (!f) return 1;
    std::fprintf(f, "%.3f", double(agora.tv_sec) * 1e3 + double(agora.tv_nsec) / 1e6);
    for (int i = 1; i < argc; ++i) std::fprintf(f, "\t%s", argv[i]);
    std::fputc('\n', f);
    return std::fclose(f) == 0 ? 0 : 1;
}

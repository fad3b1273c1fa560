// A stand-in for the map viewer that is a program of its own, as the viewer
// is (not a script run by a shell): each run writes its arguments, one a
// line, to "<its path>.aberto" and adds its process number to
// "<its path>.pids", then stays up for a minute, or until it is ended.
#include <fstream>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    const std::string eu = argv[0];
    {
        std::ofstream argumentos(eu + ".aberto");
        for (int i = 1; i < argc; ++i) argumentos << argv[i] << '\n';
    }
    {
        std::ofstream pids(eu + ".pids", std::ios::app);
        pids << ::getpid() << '\n';
    }
    ::sleep(60);
    return 0;
}

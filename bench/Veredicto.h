#pragma once
// What a benchmark's run comes to: it fails (exits non-zero) when a figure
// timed nothing, when an answer differs from its peer's, or when a goal it
// prints is missed. Each reason is told on stderr when it is met and again,
// all together, at the end.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace vorn::bench {

class Veredicto {
public:
    // The run fails, for the reason given (printf's form).
    __attribute__((format(printf, 2, 3))) void falha(const char* formato, ...)
    {
        char texto[1024];
        va_list a;
        va_start(a, formato);
        std::vsnprintf(texto, sizeof texto, formato, a);
        va_end(a);
        std::fprintf(stderr, "%s\n", texto);
        razoes_.emplace_back(texto);
    }

    // A goal the run prints: "met", or "MISSED" and the run fails.
    const char* objectivo(bool cumprido, const char* nome)
    {
        if (!cumprido) falha("goal missed: %s", nome);
        return cumprido ? "met" : "MISSED";
    }

    // The times of a figure: none, or one that is not a positive finite
    // time, means it timed nothing and the run fails.
    bool tempos(const std::vector<double>& ms, const char* nome)
    {
        bool bons = !ms.empty();
        for (const double t : ms) bons = bons && std::isfinite(t) && t > 0;
        if (!bons) falha("%s: nothing timed (%zu times)", nome, ms.size());
        return bons;
    }

    bool falhou() const { return !razoes_.empty(); }

    // The exit code of the run, its reasons told once more.
    int codigo() const
    {
        if (razoes_.empty()) return 0;
        std::fprintf(stderr, "FAILED (%zu):\n", razoes_.size());
        for (const std::string& r : razoes_) std::fprintf(stderr, "  %s\n", r.c_str());
        return 1;
    }

private:
    std::vector<std::string> razoes_;
};

} // namespace vorn::bench

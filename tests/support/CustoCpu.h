#pragma once

#include <algorithm>
#include <ctime>
#include <limits>

namespace vorn::teste {

// The processor time that `trabalho` takes on this thread (the least of
// `vezes` runs), in nanoseconds: what other processes do with the machine
// does not count, so two sizes of one work can be compared on a busy machine.
template <class F>
double custoCpu(F&& trabalho, int vezes = 3)
{
    double menor = std::numeric_limits<double>::infinity();
    for (int i = 0; i < vezes; ++i) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        trabalho();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        menor = std::min(menor, double(b.tv_sec - a.tv_sec) * 1e9 + double(b.tv_nsec - a.tv_nsec));
    }
    return menor;
}

// How many times more processor time the work takes at `grande` than at
// `pequeno` items: about grande/pequeno when it grows in proportion, its
// square when quadratic.
template <class F>
double crescimento(int pequeno, int grande, F&& trabalho)
{
    trabalho(pequeno); // warm caches and allocator
    const double a = custoCpu([&] { trabalho(pequeno); });
    const double b = custoCpu([&] { trabalho(grande); });
    return b / std::max(a, 1.0);
}

} // namespace vorn::teste

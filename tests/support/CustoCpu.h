#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Whether `trabalho(n)` takes processor time in proportion to n items. The
// size n doubles from `inicio` until its run takes 20 ms at least (below
// that, the caches, the allocator and the clock's grain weigh more than the
// work), or until 8n would pass `maximo`; then 8n is timed too. Eight times
// the items cost about 8 times as much in proportion and 64 times when
// quadratic: the bound between them, 8√8 ≈ 22.6, is a factor of 2.8 from
// either.
template <class F>
::testing::AssertionResult cresceEmProporcao(long inicio, F&& trabalho, long maximo = 1L << 24)
{
    constexpr double MINIMO_NS = 20e6, FACTOR = 8;
    const double limite = FACTOR * std::sqrt(FACTOR);
    long n = std::max(inicio, 1L);
    trabalho(n); // warm caches and allocator
    double a = custoCpu([&] { trabalho(n); });
    while (a < MINIMO_NS && 2 * n * long(FACTOR) <= maximo) {
        n *= 2;
        a = custoCpu([&] { trabalho(n); });
    }
    const long grande = n * long(FACTOR);
    const double b = custoCpu([&] { trabalho(grande); });
    const double razao = b / std::max(a, 1.0);
    auto r = razao < limite ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    return r << n << " items: " << a / 1e6 << " ms, " << grande << " items: " << b / 1e6 << " ms, " << razao
             << " times as long (bound " << limite << ")";
}

} // namespace vorn::teste

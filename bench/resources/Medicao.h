#pragma once
// Timing helpers of the resource and navigation benchmarks.
#include "PastaBench.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vorn::bench {

// The allocator's work left by what was freed before (the chunks freed
// waiting to be sorted and merged) done now: the next call timed does not
// pay for it.
inline void assentaMemoria()
{
    // A request of this size sorts the chunks freed and merges the small ones.
    void* p = std::malloc(4096);
    asm volatile("" : : "r"(p) : "memory");
    std::free(p);
}

// Milliseconds that `f` takes.
template <class F>
double tempo(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace vorn::bench

#pragma once
// Timing helpers of the resource and navigation benchmarks.
#include "PastaBench.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace vorn::bench {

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

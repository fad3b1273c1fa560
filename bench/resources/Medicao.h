#pragma once
// Timing helpers of the resource and navigation benchmarks.
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace vorn::bench {

inline double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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

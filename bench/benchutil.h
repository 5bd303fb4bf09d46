#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <sys/resource.h>
#include <vector>

// Helpers the benchmarks share.
namespace Bench {

// Median of `runs` timings of `call`, in microseconds.
inline double medianMicros(int runs, const std::function<void()>& call)
{
    std::vector<qint64> ns;
    ns.reserve(std::size_t(runs));
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        call();
        ns.push_back(timer.nsecsElapsed());
    }
    std::nth_element(ns.begin(), ns.begin() + runs / 2, ns.end());
    return double(ns[std::size_t(runs / 2)]) / 1000.0;
}

// CPU time this process has used so far, user and system, in seconds.
inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace Bench

#pragma once
// The timing of the benchmarks: the median of several runs.
#include <algorithm>
#include <chrono>
#include <vector>

namespace zk::bench {

template <typename F>
double MedianMilliseconds(int runs, F&& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace zk::bench

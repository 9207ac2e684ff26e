#pragma once
// What the widget benchmarks share: wall-clock milliseconds of one run, the median and the
// shortest of runs, and a main that runs the benchmarks under an offscreen QApplication.
#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <vector>

namespace qelbench
{

inline double msOf(const std::function<void()> &run)
{
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
        .count();
}

// Single runs on a loaded machine move a lot; alternated runs are compared by their medians.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The shortest of times runs, in milliseconds (the least disturbed by the machine's load).
inline double bestMs(const std::function<void()> &run, int times)
{
    double best = 1e18;
    for (int i = 0; i < times; ++i)
        best = std::min(best, msOf(run));
    return best;
}

// beforeExit runs while the application still exists: hosts holding widgets go there, as
// a static destroyed after the application would crash the program on its way out.
inline int runWidgetBenchmarks(int argc, char **argv,
                               const std::function<void()> &beforeExit = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return 0;
}

} // namespace qelbench

// Log calls from several threads: one million ShowLog lines from four threads into the log
// thread's queues, against the same strings appended to one mutex-guarded vector. The
// counter "x_vector" is the log's time over the vector's (goal: at most 2). The log thread
// has a folder but is never started; the bench fails when anything appears in it.
#include "core/transport/log_thread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

constexpr int kThreads = 4;
constexpr int kLines = 1000000;
constexpr int kPerThread = kLines / kThreads;

const std::vector<QString> &lines()
{
    static const std::vector<QString> all = [] {
        std::vector<QString> v;
        v.reserve(kPerThread);
        for (int i = 0; i < kPerThread; ++i)
            v.push_back(QStringLiteral("select * from t_inp_patient where id=%1 -- 用时%2ms")
                            .arg(i)
                            .arg(i % 977));
        return v;
    }();
    return all;
}

template <class F> double runThreads(F body)
{
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n)
        threads.emplace_back(body, n);
    for (auto &th : threads)
        th.join();
    return t.nsecsElapsed() / 1e9;
}

double vectorSeconds()
{
    static const double seconds = [] {
        std::vector<double> runs;
        for (int r = 0; r < 5; ++r) {
            std::mutex lock;
            std::vector<QString> sink;
            runs.push_back(runThreads([&](int) {
                for (const QString &line : lines()) {
                    std::lock_guard<std::mutex> g(lock);
                    sink.push_back(line);
                }
            }));
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }();
    return seconds;
}

void BM_ShowLogFourThreads(benchmark::State &state)
{
    QTemporaryDir watched;
    vectorSeconds();
    double seconds = 0;
    for (auto _ : state) {
        TLogThread log;
        log.setQelLogPath(watched.path());
        // The lines spread over the five logs, as a working client's do.
        seconds += runThreads([&](int n) {
            int type = n;
            for (const QString &line : lines()) {
                log.Append(line, false, TLogType(type));
                type = type == LogTypeCount - 1 ? 0 : type + 1;
            }
        });
        state.PauseTiming();
        for (int t = 0; t < LogTypeCount; ++t)
            benchmark::DoNotOptimize(log.TakePending(TLogType(t)).size());
        state.ResumeTiming();
    }
    if (!QDir(watched.path()).isEmpty())
        state.SkipWithError("a file was written");
    state.SetItemsProcessed(state.iterations() * kLines);
    if (state.iterations() > 0)
        state.counters["x_vector"] = (seconds / state.iterations()) / vectorSeconds();
}
BENCHMARK(BM_ShowLogFourThreads)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

// Log calls from several threads: one million time-stamped lines from four threads through
// TLogThread::ShowLog, the call modules make, into the process's log thread's queues,
// against the same strings appended to one mutex-guarded vector. The counter "x_vector"
// is the log's time over the vector's (goal: at most 2). The log thread has a folder but
// is never started; the bench fails when anything appears in it.
#include "core/transport/log_thread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>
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
    std::mutex lock;
    std::vector<QString> sink;
    return runThreads([&](int) {
        for (const QString &line : lines()) {
            std::lock_guard<std::mutex> g(lock);
            sink.push_back(line);
        }
    });
}

void BM_ShowLogFourThreads(benchmark::State &state)
{
    QTemporaryDir watched;
    double seconds = 0, reference = 0;
    TLogThread &log = TLogThread::Instance();
    log.setQelLogPath(watched.path());
    for (auto _ : state) {
        // The reference runs in every round, so both see the same load on the machine.
        state.PauseTiming();
        reference += vectorSeconds();
        state.ResumeTiming();
        // The lines spread over the five logs, as a working client's do.
        seconds += runThreads([&](int n) {
            int type = n;
            for (const QString &line : lines()) {
                TLogThread::ShowLog(line, true, TLogType(type));
                type = type == LogTypeCount - 1 ? 0 : type + 1;
            }
        });
        state.PauseTiming();
        qsizetype queued = 0;
        for (int t = 0; t < LogTypeCount; ++t)
            queued += log.TakePending(TLogType(t)).size();
        if (queued < kLines * 99 / 100)
            state.SkipWithError("lines were lost");
        state.ResumeTiming();
    }
    if (!QDir(watched.path()).isEmpty())
        state.SkipWithError("a file was written");
    state.SetItemsProcessed(state.iterations() * kLines);
    if (state.iterations() > 0)
        state.counters["x_vector"] = seconds / reference;
}
BENCHMARK(BM_ShowLogFourThreads)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Keep freed heap in the process: a working client frees its logged lines every second
    // and reuses the pages; the first touch of fresh pages is not what is measured.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

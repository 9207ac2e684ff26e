// File digests read in blocks (GetFileMD5Digest) beside a memory mapping of the same file,
// and against the reference of OpenSSL's MD5 over the same 64 MiB already in memory.
// The ratio counter of the block form is the reference's time over its own (goal >= 0.9).
#include "core/text/md5_digest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <vector>

namespace
{

// 64 × 1024 × 1024 = 67,108,864 bytes. `SetBytesProcessed` counts this figure per iteration, so
// throughput assumes the file reached this size.
constexpr qint64 kSize = 64 * 1024 * 1024;

// Writes the file once into a directory that lives until exit: 64 blocks of one MiB. If the open
// fails, the path is still returned, and later opens of it fail.
const QString &testFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + "/bench.bin";
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) {
            QByteArray block(1 << 20, Qt::Uninitialized);
            // Fills each byte from its position, so the block is not a run of one value.
            for (qsizetype i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>(i * 7 + (i >> 9));
            for (qint64 n = 0; n < kSize; n += block.size())
                f.write(block);
        }
        return p;
    }();
    return path;
}

// Computed once: the whole file is read into memory and digested nine times with OpenSSL's MD5.
// After sorting, the median is runs[4]. It returns 0 when the file cannot be opened, which makes
// the ratio 0.
double inMemorySeconds()
{
    static const double seconds = [] {
        QFile f(testFile());
        if (!f.open(QIODevice::ReadOnly))
            return 0.0;
        const QByteArray bytes = f.readAll();
        unsigned char out[16];
        // The median of several runs, as the forms measured against it run many times.
        std::vector<double> runs;
        for (int i = 0; i < 9; ++i) {
            QElapsedTimer t;
            t.start();
            EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), out, nullptr,
                       EVP_md5(), nullptr);
            runs.push_back(t.nsecsElapsed() / 1e9);
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }();
    return seconds;
}

// The ratio is the reference time over the mean time per iteration. For example, a 0.10 s
// reference against 0.33 s over 3 iterations gives 0.10 / 0.11 ≈ 0.91.
void reportRatio(benchmark::State &state, double seconds)
{
    state.SetBytesProcessed(state.iterations() * kSize);
    if (state.iterations() > 0 && seconds > 0)
        state.counters["vs_in_memory"] = inMemorySeconds() / (seconds / state.iterations());
}

void BM_FileDigestInBlocks(benchmark::State &state)
{
    const QString path = testFile();
    // Forces the file and the reference measurement to exist before the loop, so their one-time
    // cost never lands in the first iteration.
    inMemorySeconds();
    TMD5Digest d;
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!GetFileMD5Digest(path, d))
            state.SkipWithError("digest failed");
        seconds += t.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(d);
    }
    reportRatio(state, seconds);
}

void BM_FileDigestMapped(benchmark::State &state)
{
    const QString path = testFile();
    inMemorySeconds();
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QFile f(path);
        uchar *mapped = f.open(QIODevice::ReadOnly) ? f.map(0, f.size()) : nullptr;
        if (!mapped) {
            state.SkipWithError("map failed");
            break;
        }
        TMD5Context context;
        TMD5Digest d;
        MD5Update(context, mapped, static_cast<std::size_t>(f.size()));
        MD5Final(context, d);
        f.unmap(mapped);
        seconds += t.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(d);
    }
    reportRatio(state, seconds);
}

void BM_InMemoryOpenSslMD5(benchmark::State &state)
{
    QFile f(testFile());
    // An unopenable file leaves `bytes` empty, so the loop digests zero bytes.
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    unsigned char out[16];
    for (auto _ : state) {
        EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), out, nullptr, EVP_md5(),
                   nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_StringDigestOfSql(benchmark::State &state)
{
    const QString sql = QStringLiteral(
        "select a.id,a.name,b.bedno from t_ihp_patient a left join t_ihp_bed b on b.id=a.bedid "
        "where a.deptid=12 and a.state in (1,2) and a.name like '%张%' order by b.bedno");
    for (auto _ : state)
        benchmark::DoNotOptimize(GetStringMD5(sql));
}

} // namespace

BENCHMARK(BM_InMemoryOpenSslMD5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileDigestInBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileDigestMapped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringDigestOfSql);
BENCHMARK_MAIN();

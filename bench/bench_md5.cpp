// File digests through a memory mapping against the reference of reading the whole
// file into memory first and hashing the buffer; both hash the same 64 MiB file.
#include "core/text/md5_digest.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

constexpr qint64 kSize = 64 * 1024 * 1024;

const QString &testFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + "/bench.bin";
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) {
            QByteArray block(1 << 20, Qt::Uninitialized);
            for (qsizetype i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>(i * 7 + (i >> 9));
            for (qint64 n = 0; n < kSize; n += block.size())
                f.write(block);
        }
        return p;
    }();
    return path;
}

void BM_FileDigestMapped(benchmark::State &state)
{
    const QString path = testFile();
    TMD5Digest d;
    for (auto _ : state) {
        if (!GetFileMD5Digest(path, d))
            state.SkipWithError("digest failed");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_FileDigestReadIntoBuffer(benchmark::State &state)
{
    const QString path = testFile();
    TMD5Digest d;
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("open failed");
        GetAnsiMD5Digest(f.readAll(), d);
        benchmark::DoNotOptimize(d);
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

BENCHMARK(BM_FileDigestMapped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileDigestReadIntoBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringDigestOfSql);
BENCHMARK_MAIN();

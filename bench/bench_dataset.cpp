// Data set file save/load and indexed finds against a plain vector scan of the same
// rows. Goals: a load at least 0.7 times as fast as zlib's inflate of the same body (the
// load inflates it too); indexed finds at least 50x the scan.
#include "core/data/qel_data_set.h"
#include "platform/vcl/memory_stream.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <random>
#include <string>
#include <zlib.h>

namespace
{

constexpr int kRows = 100000;
constexpr int kCols = 10;
constexpr int kKeys = 10000;
constexpr int kScanKeys = 100; // the scan is slow; its per-key time is compared

struct Fixture {
    QStringList names;
    std::vector<QStringList> rows;
    TQelDataSet ds;
    QByteArray image;
    QStringList keys;

    Fixture()
    {
        names = {"id", "code", "name", "sex", "dept", "bed", "indate", "amount", "doctor", "memo"};
        const QStringList depts{QStringLiteral("内科"), QStringLiteral("外科"),
                                QStringLiteral("儿科"), QStringLiteral("妇产科")};
        const QStringList family{QStringLiteral("张"), QStringLiteral("李"), QStringLiteral("王"),
                                 QStringLiteral("刘")};
        std::mt19937 rng(42);
        std::vector<int> order(kRows);
        for (int i = 0; i < kRows; ++i)
            order[static_cast<size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), rng);
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            const int id = order[static_cast<size_t>(i)];
            rows.push_back({QString::number(1000000 + id),
                            QStringLiteral("ZY%1").arg(id, 8, 10, QLatin1Char('0')),
                            family[id % 4] + QStringLiteral("某") + QString::number(id % 97),
                            id % 2 ? QStringLiteral("男") : QStringLiteral("女"), depts[id % 4],
                            QString::number(id % 60 + 1),
                            QStringLiteral("2026-%1-%2 08:30:00")
                                .arg(id % 12 + 1, 2, 10, QLatin1Char('0'))
                                .arg(id % 28 + 1, 2, 10, QLatin1Char('0')),
                            QString::number((id % 100000) / 100.0, 'f', 2),
                            QStringLiteral("D%1").arg(id % 300),
                            id % 5 ? QString() : QStringLiteral("备注")});
        }
        ds.LoadRows(names, rows);
        image = ds.SaveToBytes();
        { // one load to warm the heap
            TQelDataSet warm;
            TMemoryStream stream(image);
            warm.LoadStream(stream);
        }
        for (int i = 0; i < kKeys; ++i)
            keys << QStringLiteral("zy%1").arg(static_cast<int>(rng() % kRows), 8, 10,
                                               QLatin1Char('0'));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_Save(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.ds.SaveToBytes());
    state.SetBytesProcessed(state.iterations() * f.image.size());
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        TQelDataSet ds;
        TMemoryStream stream(f.image);
        if (!ds.LoadStream(stream) || ds.getRecordCount() != kRows)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * f.image.size());
    state.counters["file_MB"] = static_cast<double>(f.image.size()) / 1e6;
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(15);

// The reference for loading: zlib's own inflate of the same body into a buffer that
// is already large enough, with nothing decoded.
void BM_InflateReference(benchmark::State &state)
{
    Fixture &f = fixture();
    TMemoryStream plain(f.image);
    TQelDataSet probe;
    probe.LoadStream(plain);
    QByteArray out(plain.Size(), '\0');
    const int header = 41;
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                       reinterpret_cast<const Bytef *>(f.image.constData() + header),
                       static_cast<uLong>(f.image.size() - header)) != Z_OK)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * f.image.size());
}
BENCHMARK(BM_InflateReference)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_IndexedFind(benchmark::State &state)
{
    Fixture &f = fixture();
    f.ds.SetIndexName("code");
    for (auto _ : state) {
        long found = 0;
        for (const QString &k : f.keys)
            found += f.ds.GetRowByValue("code", k, -1) >= 0;
        if (found != kKeys)
            state.SkipWithError("missing rows");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_IndexedFind)->Unit(benchmark::kMillisecond);

// The reference: the same rows in a std::vector, each key found by a linear scan
// with the same lower-case comparison.
void BM_VectorScan(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        long found = 0;
        for (int i = 0; i < kScanKeys; ++i) {
            const QString &k = f.keys[i];
            for (size_t r = 0; r < f.rows.size(); ++r) {
                if (QelLowerAscii(f.rows[r][1]) == k) {
                    ++found;
                    break;
                }
            }
        }
        if (found != kScanKeys)
            state.SkipWithError("missing rows");
    }
    state.SetItemsProcessed(state.iterations() * kScanKeys);
}
BENCHMARK(BM_VectorScan)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> seconds; // real time per iteration
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            seconds[r.benchmark_name()] = r.real_accumulated_time / r.iterations;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Keep freed heap in the process so that repeated iterations time the loader, not
    // the first touch of fresh pages (very costly on some virtual machines).
    if (!(argc > 1 && std::string(argv[1]) == "--cold-heap")) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_TOP_PAD, 256 << 20);
    } else {
        --argc;
        ++argv;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto get = [&](const char *name) {
        auto it = reporter.seconds.lower_bound(name);
        return it == reporter.seconds.end() || it->first.rfind(name, 0) != 0 ? 0.0 : it->second;
    };
    const double load = get("BM_Load");
    const double inflate = get("BM_InflateReference");
    const double find = get("BM_IndexedFind");
    const double scan = get("BM_VectorScan") * kKeys / kScanKeys;
    const double mb = static_cast<double>(fixture().image.size()) / 1e6;
    TMemoryStream body(fixture().image);
    TQelDataSet probe;
    probe.LoadStream(body);
    const double bodyMb = static_cast<double>(body.Size()) / 1e6;
    if (load > 0)
        std::printf("load: %.1f MB/s of file (%.2f MB), %.1f MB/s of body (%.2f MB)\n",
                    mb / load, mb, bodyMb / load, bodyMb);
    if (load > 0 && inflate > 0)
        std::printf("zlib inflate of the same body: %.1f MB/s of file; the load runs at %.2fx "
                    "its speed (goal >= 0.7)\n",
                    mb / inflate, inflate / load);
    if (find > 0 && scan > 0)
        std::printf("%d keys: indexed find %.1f ms, vector scan %.1f ms (from %d keys), "
                    "ratio %.0fx (goal >= 50)\n",
                    kKeys, find * 1e3, scan * 1e3, kScanKeys, scan / find);
    benchmark::Shutdown();
    return 0;
}

// ADTG decoding against reading the same rows from an in-memory SQLite table with
// sqlite3_step, plus the memory a decoded recordset takes per cell (text excluded).
#include "platform/ado/adtg.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <random>
#include <sqlite3.h>

namespace
{

// Row count for both stores; it also scales rows_per_s and the 10-column cell count behind
// bytes_per_cell.
constexpr int kRows = 100000;

struct Sample {
    QByteArray adtg;
    sqlite3 *db = nullptr;
    // Counts 2 bytes per QChar of patient_no, name, dept and memo only; bytes_per_cell subtracts
    // it so string payloads do not inflate the per-cell figure.
    qint64 textBytes = 0; // UTF-16 payload of all decoded texts
};

// 10 columns: integers, ANSI and Unicode strings (Chinese included), dates, numerics.
const Sample &sample()
{
    // Built once on first call and shared by both benchmarks; the SQLite handle stays open for the
    // life of the process.
    static Sample s = [] {
        Sample out;
        // The fixed seed makes every run build identical rows, so adtg_bytes and textBytes repeat
        // across runs.
        std::mt19937 rng(7);
        const QString names[] = {QString::fromUtf8("张三"), QString::fromUtf8("李四四"),
                                 QStringLiteral("Smith"), QString::fromUtf8("欧阳明月")};
        const QString depts[] = {QString::fromUtf8("内科"), QString::fromUtf8("外科"),
                                 QStringLiteral("ICU"), QString::fromUtf8("儿科病区")};
        // Field order matches the SQLite table's columns and each AppendRecord list, so column c
        // means the same value in both stores.
        TRecordset rs(
            {MakeFieldDef("id", adInteger, 0, false),
             MakeFieldDef("patient_no", adVarChar, 12, false), MakeFieldDef("name", adVarWChar, 20),
             MakeFieldDef("dept", adVarChar, 20), MakeFieldDef("born", adDBTimeStamp),
             MakeFieldDef("fee", adNumeric, 0, true, 12, 2), MakeFieldDef("qty", adSmallInt),
             MakeFieldDef("flag", adBoolean), MakeFieldDef("memo", adVarWChar, 50),
             MakeFieldDef("created", adDBTimeStamp)});
        sqlite3_open(":memory:", &out.db);
        sqlite3_exec(out.db,
                     "create table t (id int, patient_no varchar(12), name nvarchar(20),"
                     " dept varchar(20), born datetime, fee decimal(12,2), qty smallint,"
                     " flag bit, memo nvarchar(50), created datetime)",
                     nullptr, nullptr, nullptr);
        // One transaction around all 100000 inserts, so each sqlite3_step does not commit on its
        // own.
        sqlite3_exec(out.db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(out.db, "insert into t values (?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
        rs.ReserveRows(kRows);
        for (int i = 0; i < kRows; ++i) {
            // Zero-padded to 8 digits, e.g. i = 42 gives "ZY00000042", 10 characters within
            // varchar(12).
            const QString no = QStringLiteral("ZY%1").arg(i, 8, 10, QLatin1Char('0'));
            const QString name = names[rng() % 4];
            const QString dept = depts[rng() % 4];
            // Year 1950..1999, month a single digit after a literal 0, day 10..19, e.g. 73, 5, 2
            // gives "1973-05-12 08:30:00".
            const QString born = QStringLiteral("19%1-0%2-1%3 08:30:00")
                                     .arg(50 + rng() % 50)
                                     .arg(1 + rng() % 9)
                                     .arg(rng() % 10);
            // The fraction is 10..99, so every fee has exactly two decimals, matching
            // numeric(12,2).
            const QString fee = QStringLiteral("%1.%2").arg(rng() % 10000).arg(rng() % 90 + 10);
            const int qty = int(rng() % 100);
            const bool flag = rng() % 2;
            // Non-empty only when rng() % 3 is 0, so about a third of memos; empty ones become
            // NULL in both stores.
            const QString memo = rng() % 3 ? QString() : QString::fromUtf8("复诊");
            const QString created =
                QStringLiteral("2024-05-0%1 1%2:00:00").arg(1 + rng() % 9).arg(rng() % 10);
            rs.AppendRecord({i, no, name, dept, born, fee, qty, flag,
                             memo.isEmpty() ? QVariant() : QVariant(memo), created});
            out.textBytes += 2 * (no.size() + name.size() + dept.size() + memo.size());
            // Keeps the UTF-8 buffers alive through the binds; SQLITE_TRANSIENT makes SQLite copy
            // them before the next row.
            const QByteArray b[] = {no.toUtf8(),  name.toUtf8(), dept.toUtf8(),   born.toUtf8(),
                                    fee.toUtf8(), memo.toUtf8(), created.toUtf8()};
            sqlite3_bind_int(ins, 1, i);
            sqlite3_bind_text(ins, 2, b[0].constData(), int(b[0].size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, b[1].constData(), int(b[1].size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, b[2].constData(), int(b[2].size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 5, b[3].constData(), int(b[3].size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 6, b[4].constData(), int(b[4].size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 7, qty);
            sqlite3_bind_int(ins, 8, flag);
            if (memo.isEmpty())
                sqlite3_bind_null(ins, 9);
            else
                sqlite3_bind_text(ins, 9, b[5].constData(), int(b[5].size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 10, b[6].constData(), int(b[6].size()), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            // Reset lets the one prepared statement be reused for the next row's binds.
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(out.db, "commit", nullptr, nullptr, nullptr);
        QString error;
        // The ADTG bytes are encoded once from the recordset; BM_AdtgDecode always decodes these
        // same bytes.
        qel::adtg::Write(rs, out.adtg, error);
        return out;
    }();
    return s;
}

// Reads every column of every row, as a consumer of the rows would.
qint64 readSqlite(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "select * from t", -1, &st, nullptr);
    qint64 sum = 0;
    // Folding each value into sum keeps the reads from being optimised away; text adds its first
    // byte plus its length, and NULL memos add nothing.
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 10; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                sum += qint64(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                sum += sqlite3_column_text(st, c)[0] + sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return sum;
}

double secondsPerRun(const std::function<void()> &run)
{
    // The first call is not timed; the best of 5 timed runs is kept to damp noise.
    run(); // warm
    const int reps = 5;
    double best = 1e9;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_SqliteStep(benchmark::State &state)
{
    const Sample &s = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(readSqlite(s.db));
    // kIsRate divides by elapsed time, giving rows decoded or stepped per second.
    state.counters["rows_per_s"] =
        benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AdtgDecode(benchmark::State &state)
{
    const Sample &s = sample();
    for (auto _ : state) {
        TRecordset rs;
        QString error;
        if (!qel::adtg::Read(s.adtg, rs, error))
            state.SkipWithError(error.toUtf8().constData());
        benchmark::DoNotOptimize(rs.RecordCount());
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);

    // Same-run reference and memory figures.
    const double sqliteSec = secondsPerRun([&] { benchmark::DoNotOptimize(readSqlite(s.db)); });
    const double adtgSec = secondsPerRun([&] {
        TRecordset rs;
        QString error;
        qel::adtg::Read(s.adtg, rs, error);
    });
    // Above 1 means ADTG decoding is faster, e.g. SQLite 0.2 s and ADTG 0.1 s gives 2.
    state.counters["speed_vs_sqlite"] = sqliteSec / adtgSec; // goal: >= 1
    // Trimming first steadies the heap baseline; the recordset stays alive until `after` is read,
    // so all its allocations count.
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    auto rs = std::make_unique<TRecordset>();
    QString error;
    qel::adtg::Read(s.adtg, *rs, error);
    const size_t after = mallinfo2().uordblks;
    const double cells = double(kRows) * 10;
    // Heap growth minus text payload over 1,000,000 cells, e.g. 60 MB growth with 12 MB of text
    // gives 48 bytes per cell.
    state.counters["bytes_per_cell"] = (double(after - before) - double(s.textBytes)) / cells;
    // Reports the size of the encoded stream decoded above.
    state.counters["adtg_bytes"] = double(s.adtg.size());
}

BENCHMARK(BM_SqliteStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdtgDecode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

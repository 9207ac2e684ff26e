// Fee return for a stay with 5,000 returnable charge lines: "全部退费" (every row's quantity
// set to what it may return), the save's matching of those quantities to the lines by id
// (newest first) and the return-line amounts and statements, against one pass over the same
// lines that reads each and builds its key. One figure: the ratio to the pass. Goal: at
// most 5.
#include "modules/inpatient/billing/fee_return_rules.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace qel::inpatient;

namespace
{

constexpr int kLines = 5000;

struct Row {
    QString id, itemid, type, feeclassid, unit, ratio, uprice, discount, returnqt, qt;
};

QList<Row> makeRows()
{
    QList<Row> rows;
    rows.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        rows.append({QString::number(90000000 + i), QString::number(100 + i % 300),
                     QString::number(i % 2), QString::number(1 + i % 9), QStringLiteral("盒"),
                     QStringLiteral("1.0000"), QString::number(1 + i % 97) + QStringLiteral(".2900"),
                     i % 5 ? QStringLiteral("0.8500") : QString(), QString::number(1 + i % 4),
                     QString()});
    return rows;
}

// The reference: one pass reading every line and building its key.
qint64 onePass(const QList<Row> &rows)
{
    qint64 n = 0;
    for (const Row &r : rows)
        n += ReturnItemKey({r.itemid, r.type, r.feeclassid, r.unit, r.ratio, r.uprice, r.discount})
                 .size() +
             ParseDec(r.returnqt).value_or(0);
    return n;
}

qint64 returnAll(QList<Row> rows)
{
    // "全部退费": every row's qt becomes its returnqt with two decimals.
    for (Row &r : rows)
        r.qt = DecText(ParseDec(r.returnqt).value_or(0), 2);
    QList<ReturnableLine> lines;
    lines.reserve(rows.size());
    QList<ReturnRequest> requests;
    requests.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const Row &r = rows.at(i);
        ReturnableLine l;
        l.id = r.id;
        l.itemKey = ReturnItemKey({r.itemid, r.type, r.feeclassid, r.unit, r.ratio, r.uprice,
                                   r.discount});
        l.canReturn = ParseDec(r.returnqt).value_or(0);
        lines.append(l);
        requests.append({i + 1, r.id, ParseDec(r.qt).value_or(0)});
    }
    TReturnableIndex index(lines, false);
    qint64 n = index.Match(requests).size();
    QStringList statements;
    statements.reserve(rows.size());
    for (int i = 0; i < index.lines().size(); ++i) {
        const ReturnableLine &l = index.lines().at(i);
        const ReturnAmounts a =
            ReturnLineAmounts(l.taken, ParseDec(rows.at(i).uprice).value_or(0), rows.at(i).discount);
        statements.append(QStringLiteral("insert into T_Ihp_Advice_Exe(ownerid,seqno,qt,returnqt,"
                                         "rtamt,realamt,discount,disamt) values (") +
                          l.id + QLatin1Char(',') + QString::number(l.seqno) + QLatin1Char(',') +
                          a.qt + QLatin1Char(',') + a.returnqt + QLatin1Char(',') + a.rtamt +
                          QLatin1Char(',') + a.realamt + QLatin1Char(',') + a.discount +
                          QLatin1Char(',') + a.disamt + QLatin1Char(')'));
    }
    return n + statements.size();
}

template <typename F>
double seconds(F &&f, int reps)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i)
        benchmark::DoNotOptimize(f());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

void BM_FeeReturnAll(benchmark::State &state)
{
    const QList<Row> rows = makeRows();
    double full = 0, pass = 0;
    for (auto _ : state) {
        pass = seconds([&] { return onePass(rows); }, 5);
        full = seconds([&] { return returnAll(rows); }, 5);
    }
    state.counters["ratio_to_pass"] = full / pass;
    state.counters["pass_ms"] = pass * 1000;
    state.counters["return_all_ms"] = full * 1000;
}
BENCHMARK(BM_FeeReturnAll)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Fee return for a stay with 5,000 returnable charge lines: "全部退费" (every row's quantity
// set to what it may return), the save's matching of those quantities to the lines by id
// (newest first), the return-line amounts and the inserts the save sends, against one pass
// over the same lines that reads each and builds its key. One figure: the ratio to the pass.
// Goal: at most 5.
#include "modules/inpatient/billing/fee_return_rules.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// rows: the grid as the window holds it (its quantities are rewritten).
qint64 returnAll(QList<Row> &rows)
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
        l.id = r.id; // matched by id: the save builds no item keys
        l.canReturn = ParseDec(r.returnqt).value_or(0);
        lines.append(l);
        requests.append({i + 1, r.id, ParseDec(r.qt).value_or(0)});
    }
    TReturnableIndex index(lines, false);
    qint64 n = index.Match(requests).size();
    TReturnInsertBuilder returns;
    ReturnLineValues v;
    for (int i = 0; i < index.lines().size(); ++i) {
        const ReturnableLine &l = index.lines().at(i);
        const Row &r = rows.at(i);
        v.taken = l.taken;
        v.uprice = ParseDec(r.uprice).value_or(0);
        v.discount = r.discount;
        v.id = 95000000 + i;
        v.code = QStringLiteral("TF0001");
        v.adviceid = v.advicedetailid = v.adviceType = v.dwhid = QStringLiteral("null");
        v.unit = r.unit;
        v.packingratio = r.ratio;
        v.cprice = r.uprice;
        v.feeclassid = r.feeclassid;
        v.itemid = r.itemid;
        v.advexeid = QStringLiteral("96000000");
        v.inid = QStringLiteral("9001");
        v.patientid = QStringLiteral("7001");
        v.seqno = l.seqno;
        v.ownerid = l.id;
        v.type = r.type;
        v.opttime = QStringLiteral("2026-12-14 10:00:00");
        v.opterid = QStringLiteral("3");
        v.reasonCode = QStringLiteral("2");
        v.reasonText = QStringLiteral("计费错误");
        returns.Add(v);
    }
    const QStringList statements = returns.Take();
    return n + statements.size();
}

// The fastest of `reps` runs: on a shared machine the slower ones measure the neighbours.
template <typename F>
double seconds(F &&f, int reps)
{
    double best = 0;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f());
        const auto t1 = std::chrono::steady_clock::now();
        const double t = std::chrono::duration<double>(t1 - t0).count();
        best = i == 0 ? t : std::min(best, t);
    }
    return best;
}

void BM_FeeReturnAll(benchmark::State &state)
{
    const QList<Row> rows = makeRows();
    QList<Row> grid = rows;
    double full = 0, pass = 0;
    for (auto _ : state) {
        pass = seconds([&] { return onePass(rows); }, 9);
        full = seconds([&] { return returnAll(grid); }, 9);
    }
    state.counters["ratio_to_pass"] = full / pass;
    state.counters["pass_ms"] = pass * 1000;
    state.counters["return_all_ms"] = full * 1000;
}
BENCHMARK(BM_FeeReturnAll)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

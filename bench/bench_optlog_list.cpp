// The operation-log viewer over 1,000,000 generated log rows (50 modules over a year),
// through the in-process stand-in server: a 100-row page with its count for one module
// within one month, from the list template to the painted grid, against the same two
// queries opened into recordsets. Both are timed alternately and the medians compared.
// Goal: the window at most 2 times the bare queries.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/status_bar.h"
#include "modules/master/logs/optlog_view.h"

#include <algorithm>
#include <vector>

// The module entry linked with the window wants a window table; this program has none.
TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    isFind = false;
    return nullptr;
}

namespace
{

bool writeLog(qelbench::DemoHost &h)
{
    // A million rows from a cross join of digits: two a minute through 2026, module by module.
    QString error;
    return h.server->execSql(QStringLiteral("delete from T_Sys_Opt_Log"), &error) &&
           h.server->execSql(QStringLiteral("create table t_bench_digit (d int)"), &error) &&
           h.server->execSql(QStringLiteral("insert into t_bench_digit values (0), (1), (2), "
                                            "(3), (4), (5), (6), (7), (8), (9)"),
                             &error) &&
           h.server->execSql(
               QStringLiteral(
                   "insert into T_Sys_Opt_Log(optdate, optcode, opterid, message, mcode, "
                   "loglevel, dblog) select dateadd(minute, n / 2, '2026-01-01'), 80101000 + "
                   "(n % 50) * 1000, 1 + n % 3, '操作' + cast(n as varchar(10)), 'HIS', 0, "
                   "cast(n as varchar(10)) from (select a.d + b.d * 10 + c.d * 100 + e.d * 1000 "
                   "+ f.d * 10000 + g.d * 100000 n from t_bench_digit a, t_bench_digit b, "
                   "t_bench_digit c, t_bench_digit e, t_bench_digit f, t_bench_digit g) k"),
               &error);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_OptLogPage(benchmark::State &state)
{
    static qelbench::DemoHost h;
    static const bool ready = h.startServer(1) && h.logIn() && writeLog(h);
    if (!ready) {
        state.SkipWithError("the host or the log did not come up");
        return;
    }
    TfmOptlogView view;
    view.resize(1200, 700);
    view.show();
    TTreeNode *module = nullptr;
    for (int i = 0; i < view.TV->NodeCount() && !module; ++i)
        if (view.TV->GetValue(view.TV->Node(i), QStringLiteral("id")) == QLatin1String("80104000"))
            module = view.TV->Node(i);
    if (!module) {
        state.SkipWithError("the module is not in the tree");
        return;
    }
    view.TV->setSelected(module);
    view.DateBegin->setDateTime(QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
    view.DateEnd->setDateTime(QDateTime(QDate(2026, 5, 31), QTime(23, 59, 59)));
    QStringList queries;
    const auto open = h.client->OpenSQL;
    h.client->OpenSQL = [&queries, open](const QString &sql, TADOQuery *q, const QString &memo,
                                         bool cache) {
        queries << sql;
        return open(sql, q, memo, cache);
    };
    view.bteSearchQelDelayChange();
    h.client->OpenSQL = open;
    const QStringList sent = queries.mid(queries.size() - 2);
    if (view.SG->GetUseRowCount() < 100 || sent.size() != 2) {
        state.SkipWithError("the page did not list the module's month");
        return;
    }
    std::vector<double> windowMs, bareMs;
    for (auto _ : state) {
        windowMs.push_back(qelbench::msOf([&] {
            view.bteSearchQelDelayChange();
            view.SG->repaint();
        }));
        bareMs.push_back(qelbench::msOf([&] { h.countRows(sent); }));
    }
    const double w = median(windowMs), b = median(bareMs);
    state.counters["rows"] = view.SG->GetUseRowCount() - 1;
    state.counters["window_ms"] = w;
    state.counters["queries_ms"] = b;
    state.counters["window_x_queries"] = w / b;
}
BENCHMARK(BM_OptLogPage)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

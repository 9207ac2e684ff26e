// The patient list over 200,000 generated patients through the in-process stand-in server:
// a 100-row page with its count for a pinyin search, from the list template to the painted
// grid, against the same two queries opened into recordsets. Both are timed alternately and
// the medians compared. Goal: the window at most 3 times the bare queries.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "modules/master/people/patients/patient_view.h"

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

bool writePatients(qelbench::DemoHost &h)
{
    // 200,000 rows from a cross join of digits, the pinyin cycling through 500 initials.
    QString error;
    return h.server->execSql(QStringLiteral("create table t_bench_pat_digit (d int)"), &error) &&
           h.server->execSql(QStringLiteral("insert into t_bench_pat_digit values (0), (1), (2), "
                                            "(3), (4), (5), (6), (7), (8), (9)"),
                             &error) &&
           h.server->execSql(
               QStringLiteral(
                   "insert into t_cli_patient(id, code, name, pinyin, sex, cardno, typeid, "
                   "cellphoneno, optdate, state) select 20000000 + n, 'B' + cast(n as "
                   "varchar(10)), '病人' + cast(n as varchar(10)), char(97 + n % 20) + char(97 + "
                   "(n / 20) % 25) + cast(n % 7 as varchar(2)), '1', ' ', '', '139' + cast(n as "
                   "varchar(10)), dateadd(minute, -(n % 5000), getdate()), 0 from (select a.d + "
                   "b.d * 10 + c.d * 100 + e.d * 1000 + f.d * 10000 + g.d * 100000 n from "
                   "t_bench_pat_digit a, t_bench_pat_digit b, t_bench_pat_digit c, "
                   "t_bench_pat_digit e, t_bench_pat_digit f, (select d from t_bench_pat_digit "
                   "where d < 2) g) k"),
               &error);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_PatientListPage(benchmark::State &state)
{
    static qelbench::DemoHost h;
    static const bool ready = h.startServer(1) && h.logIn() && writePatients(h);
    if (!ready) {
        state.SkipWithError("the host or the patients did not come up");
        return;
    }
    TfPatientView view;
    view.resize(1200, 700);
    view.show();
    view.bteSearch->setText(QStringLiteral("ab"));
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
        state.SkipWithError("the page did not list the search");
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
BENCHMARK(BM_PatientListPage)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

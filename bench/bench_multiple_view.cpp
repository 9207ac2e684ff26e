// The comprehensive statistics window on a detail tab whose query returns 100,000 rows: from
// the choice of a node to the filled and painted grid, against opening the same query into a
// recordset. One figure: the ratio (medians of alternated runs); goal: at most 1.5.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "modules/startup/reports/multiple_view.h"
#include "modules/startup/startup_table.h"
#include "platform/vcl/timer.h"

#include <QTabBar>

// This program is no module library; its table is the report module's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // Window lookups by privilege id go to the startup module's table.
    return qel::startup::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

// Used both for seeding and as the row count that the grid and the recordset must reach.
constexpr int Rows = 100000;

struct MultipleHost : qelbench::DemoHost {
    MultipleHost()
    {
        // A failed start returns before seeding and login, and the benchmark skips on `ok`.
        if (!startServer(IDOK))
            return;
        server->execSql(QStringLiteral("create table t_bench_multiple(id int primary key, "
                                       "incode varchar(20), name nvarchar(40), deptname "
                                       "nvarchar(40), amount money, indate datetime)"));
        for (int from = 1; from <= Rows; from += 1000) {
            QString insert = QStringLiteral("insert into t_bench_multiple values ");
            for (int i = from; i < from + 1000; ++i)
                insert += QStringLiteral("%1(%2, 'ZY%2', '病人%2', '科室%3', %4.5, "
                                         "'2026-12-0%5 10:00:00')")
                              .arg(i > from ? QStringLiteral(",") : QString())
                              .arg(i)
                              .arg(i % 40)
                              .arg(i % 900)
                              .arg(1 + i % 8);
            server->execSql(insert);
        }
        // The stays tab of the demo scene reads the bench rows.
        const QString content = QStringLiteral(
            "<sql><title>f:incode,n:住院号,w:90;f:name,n:姓名,w:80;f:deptname,n:科室,w:90;"
            "f:amount,n:金额,w:90,dt:money;f:indate,n:入院时间,w:140;</title><value>select "
            "incode, name, deptname, amount, indate from t_bench_multiple where indate between "
            "''#sDate#'' and ''#eDate#'' order by id</value></sql>");
        server->execSql(QStringLiteral("update t_sys_app_detail set content = '%1' where id = "
                                       "'8038001_Stays'")
                            .arg(content));
        // Logs in only after the tab content has been rewritten.
        logIn();
    }
};

MultipleHost &multipleHost()
{
    static MultipleHost h;
    return h;
}

void BM_MultipleViewDetail100000Rows(benchmark::State &state)
{
    MultipleHost &h = multipleHost();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    // The named detail event is run by hand right after the choice, not after its quiet wait.
    TimerControl::SetManual(true);
    qel::startup::TfMultipleView form;
    if (!form.initFm(0, QString(), 8038001)) {
        state.SkipWithError("the window refused");
        return;
    }
    form.resize(1200, 700);
    form.show();
    QCoreApplication::processEvents();
    form.dtSDate->setDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    form.dtEDate->setDateTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    form.LoadStructure();
    // Uses two nodes, with codes "0" and "I". A missing one means the structure did not load.
    TTreeNode *nodes[2] = {form.TV->FindTreeNode(QStringLiteral("code"), QStringLiteral("0"), 0),
                           form.TV->FindTreeNode(QStringLiteral("code"), QStringLiteral("I"), 0)};
    if (!nodes[0] || !nodes[1]) {
        state.SkipWithError("the structure did not load");
        return;
    }
    std::vector<double> windowMs, plainMs;
    int turn = 0;
    for (auto _ : state) {
        // `++turn % 2` picks nodes[1] first, then nodes[0], and so on. Each iteration therefore
        // selects a node other than the last, forcing a real change.
        TTreeNode *node = nodes[++turn % 2];
        const double window = qelbench::msOf([&] {
            form.TV->setSelected(node);
            form.NodeChange(node);
            form.DetailQuery();
            form.SG->viewport()->repaint();
        });
        // The reference opens exactly the SQL the window last sent, uncached, so both sides run
        // the same query.
        const QString sql = form.LastDetailSql();
        int rows = 0;
        const double reference = qelbench::msOf([&] {
            TADOQuery q;
            if (h.client->TCPOpenSQL(sql, &q, QString(), false))
                rows = q.RecordCount();
        });
        // The grid's row count less one must reach `Rows`, and the recordset must hold exactly
        // `Rows`. Otherwise the comparison is meaningless and the loop stops.
        if (form.SG->GetUseRowCount() - 1 < Rows || rows != Rows) {
            state.SkipWithError("the grid and the recordset hold different rows");
            break;
        }
        windowMs.push_back(window);
        plainMs.push_back(reference);
        // Manual time reports only the window side; the recordset time feeds just the ratio.
        state.SetIterationTime(window / 1000.0);
    }
    if (!windowMs.empty()) {
        // Compares medians, so one slow run on either side does not move the ratio.
        const double w = qelbench::median(windowMs), p = qelbench::median(plainMs);
        state.counters["window_ms"] = w;
        state.counters["recordset_ms"] = p;
        state.counters["ratio"] = w / p;
    }
    // Manual timers are switched back off after the loop.
    TimerControl::SetManual(false);
}
BENCHMARK(BM_MultipleViewDetail100000Rows)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Passes a callback that ends the shared host.
    return qelbench::runWidgetBenchmarks(argc, argv, [] { multipleHost().end(); });
}

// The department step report on a main search of 100,000 rows: from "检索" to the first
// paint of the grid with its link cells marked, against the same query opened into a plain
// input grid with the same columns and painted. One figure: the ratio; goal: at most 1.5.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "modules/startup/startup_table.h"
#include "modules/startup/reports/step_report_form.h"
#include "modules/startup/reports/step_widgets.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

// This program is no module library; its table is the report module's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // Passes all four arguments through unchanged.
    return qel::startup::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

// Number of rows inserted. It is also the lowest row count the check after each search accepts.
constexpr int Rows = 100000;
// Column list used both in the window's stored scene and in the plain grid's dictionary, so both
// grids get the same columns.
const QString Title = QStringLiteral("f:deptid,n:科室编号,w:0;f:deptname,n:科室,w:120;f:mz,n:门诊收入,"
                                     "w:100,dt:money;f:zy,n:住院收入,w:100,dt:money;f:amount,n:合计,"
                                     "w:100,dt:money;f:cnt,n:人次,w:60;");
// The same statement is stored for the window and opened by the plain grid. Ordering by deptid
// gives both grids the same row order.
const QString Sql = QStringLiteral("select deptid, deptname, mz, zy, amount, cnt from "
                                   "t_bench_step order by deptid");

struct StepHost : qelbench::DemoHost {
    StepHost()
    {
        // If the server does not start, nothing is created. The benchmark checks h.ok before using
        // the host.
        if (!startServer(IDOK))
            return;
        server->execSql(QStringLiteral("create table t_bench_step(deptid int primary key, "
                                       "deptname nvarchar(40), mz numeric(18,2), zy "
                                       "numeric(18,2), amount numeric(18,2), cnt int)"));
        // 100 statements of 1,000 rows each: from takes 1, 1001, …, 99001. Only values after the
        // first get a leading comma. For example, i = 1001 gives (1001, '科室1001', 101.5, 301.25,
        // 1001.75, 1).
        for (int from = 1; from <= Rows; from += 1000) {
            QString insert = QStringLiteral("insert into t_bench_step values ");
            for (int i = from; i < from + 1000; ++i)
                insert += QStringLiteral("%1(%2, '科室%2', %3.5, %4.25, %5.75, %6)")
                              .arg(i > from ? QStringLiteral(",") : QString())
                              .arg(i)
                              .arg(i % 900)
                              .arg(i % 700)
                              .arg(i % 1600)
                              .arg(i % 40);
            server->execSql(insert);
        }
        // The department window's data scene reads the bench rows; no tab pages search along.
        QString content = QStringLiteral("<sql><title>") + Title + QStringLiteral("</title><value>") +
                          Sql + QStringLiteral("</value></sql>");
        // Single quotes in the content are doubled so it survives inside the quoted literal of the
        // update.
        server->execSql(QStringLiteral("update t_sys_app_detail set content = '%1' where id = "
                                       "'fStepReportDept_SG'")
                            .arg(content.replace(QLatin1Char('\''), QStringLiteral("''"))));
        server->execSql(QStringLiteral("delete from T_StepRep_Tag where MID = '803001'"));
        logIn();
    }
};

// A function-local static, built on the first call only. The 100,000-row set-up therefore runs
// once per process and never inside a timed loop.
StepHost &stepHost()
{
    static StepHost h;
    return h;
}

void BM_StepReportMainSearch100000Rows(benchmark::State &state)
{
    StepHost &h = stepHost();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    qel::startup::TfStepReportDept form;
    form.initFm(0, QString(), 0);
    form.resize(1000, 700);
    form.show();
    // Handles the pending show and layout events before timing, so they do not land in the first
    // measured search.
    QCoreApplication::processEvents();

    TkivInputGrid plain;
    plain.resize(form.SG->size());
    // Routes the plain grid's open through the host's client, so both grids fetch over the same
    // server path. A null query returns false.
    plain.OnQelOpenData = [&](QObject *, TADOQuery *q) {
        return q && h.client->TCPOpenSQL(q->SQL(), q, QString(), false);
    };
    h.dm->LoadSGDict(&plain, Title);
    plain.show();
    QCoreApplication::processEvents();

    for (auto _ : state) {
        // repaint() paints synchronously, so each figure includes the first paint of the filled
        // grid.
        const double window = qelbench::msOf([&] {
            form.btnSearch->click();
            form.SG->viewport()->repaint();
        });
        const double reference = qelbench::msOf([&] {
            plain.OpenData(Sql, true, false);
            plain.viewport()->repaint();
        });
        // Ends the run if the grids disagree or hold fewer than Rows rows, since the ratio would
        // then compare unlike work.
        if (form.SG->GetUseRowCount() != plain.GetUseRowCount() ||
            form.SG->GetUseRowCount() < Rows) {
            state.SkipWithError("the two grids hold different rows");
            return;
        }
        // Under UseManualTime the reported iteration time is the window's figure in seconds. The
        // plain grid's time is only a counter.
        state.SetIterationTime(window / 1000.0);
        state.counters["window_ms"] = window;
        state.counters["plain_ms"] = reference;
        state.counters["ratio"] = window / reference;
    }
}
BENCHMARK(BM_StepReportMainSearch100000Rows)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

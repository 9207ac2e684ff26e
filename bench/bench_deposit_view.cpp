// The deposit list "押金管理" over 2,000 stays in hospital, loaded and painted, against a
// QTableView over the same rows (the list query into a recordset, its texts into a plain
// model, the view painted). One figure: the ratio; goal: at most 3.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "bench/strings_model.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/sql/res_sql.h"
#include "modules/inpatient/billing/deposit_view.h"
#include "modules/inpatient/form_table.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <QImage>
#include <QTableView>

// This program is no module library; its table is QelInpatient's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // The framework asks this function for forms; every lookup is passed unchanged to the
    // inpatient module's FindForm, so the deposit window finds the same forms it finds in that
    // module.
    return qel::inpatient::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

// Both the window and the reference table must show at least this many rows, or the run is
// skipped.
constexpr int Stays = 2000;

// Every message box is answered IDYES. The stays are inserted before login, and login leaves
// OnSendFormMess unset because it is called with false.
struct DepositHost : qelbench::DemoHost {
    DepositHost()
    {
        // If the server does not start, construction stops with ok still false, and the benchmark
        // reports that as a skip.
        if (!startServer(IDYES))
            return;
        // There are four batches of 500 rows, starting at 0, 500, 1000 and 1500, and each batch is
        // one insert statement.
        for (int from = 0; from < Stays; from += 500) {
            QStringList rows;
            // Row i gets id 80000000 + i and the same number after BZ as its incode. useamt is i %
            // 900. For example, i = 1234 gives id 80001234, incode BZ80001234 and useamt 334.
            for (int i = from; i < from + 500; ++i)
                rows << QStringLiteral("(%1, 7001, 'BZ%1', 1, 3, 1, 1, %2, 500, getdate())")
                            .arg(80000000 + i)
                            .arg(i % 900);
            // The inserts go through the server directly because no client is connected yet. Their
            // result is not read, so a short table only shows up later as the row check failing.
            server->execSql(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, incode, "
                                           "wardid, deptid, state, opterid, useamt, alertamt, "
                                           "indate) values ") +
                            rows.join(QLatin1Char(',')));
        }
        // The login result lands in ok, which is the only thing the benchmark checks.
        logIn(false);
    }

    // The list query as the window builds it with no filter chosen.
    QString listSql() const
    {
        TqelParam *session = GetQelParam();
        // Returns an empty string when the app code cannot be set; showInTable then reports -1 and
        // the run is skipped.
        if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("T_Ihp_Inhospital_Deposit")))
            return QString();
        session->qelResSql()->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
        session->qelResSql()->AddParam(QStringLiteral("iStateAll"), QStringLiteral("1"), qelStrQuoted);
        // chargorid is bound to the operator only when m_cashiPri is zero.
        if (!session->m_cashiPri)
            session->qelResSql()->AddParam(QStringLiteral("chargorid"), session->m_opterID,
                                           qelStrQuoted);
        return session->qelResSql()->getsql();
    }
};

DepositHost &host()
{
    // The host is built once, on the first call, and every iteration shares it.
    static DepositHost h;
    return h;
}

void BM_DepositList2000Stays(benchmark::State &state)
{
    DepositHost &h = host();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    for (auto _ : state) {
        int listed = 0;
        std::unique_ptr<TfDepositVeiw> view;
        // The timed part is constructing, sizing and showing the window, then grabbing its grid.
        // One of the grid's used rows is the header, hence the minus one.
        const double window = qelbench::msOf([&] {
            view = std::make_unique<TfDepositVeiw>();
            view->resize(1280, 760);
            view->show();
            const QImage page = view->SGIhp->grab().toImage();
            listed = view->SGIhp->GetUseRowCount() - 1;
            benchmark::DoNotOptimize(page.constBits());
        });
        int rows = 0;
        // The reference time also includes building the statement through listSql.
        const double table = qelbench::msOf([&] { rows = h.showInTable(h.listSql()); });
        if (listed < Stays || rows < Stays) {
            state.SkipWithError("the list did not show every stay");
            return;
        }
        // With UseManualTime, the reported iteration time is the window alone; the reference
        // appears only in the counters.
        state.SetIterationTime(window / 1000.0);
        state.counters["window_ms"] = window;
        state.counters["table_ms"] = table;
        // For example, a 300 ms window against a 120 ms table gives 2.5, which is within the goal
        // of 3.
        state.counters["ratio"] = window / table;
        state.counters["rows"] = listed;
    }
}
BENCHMARK(BM_DepositList2000Stays)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// The widget benchmark runner takes over the whole command line.
int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

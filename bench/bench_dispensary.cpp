// The inpatient dispensary's tab "待发药" with 20,000 pending drug lines, loaded and painted,
// against a QTableView over the same rows (the list query into a recordset, its texts into a
// plain model, the view painted). One figure: the ratio; goal: at most 2.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "bench/strings_model.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/sql/res_sql.h"
#include "modules/inpatient/billing/dispensary/dispensary_view.h"
#include "modules/inpatient/form_table.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <QHeaderView>
#include <QImage>
#include <QTableView>

// This program is no module library; its table is QelInpatient's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::inpatient::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

constexpr int Lines = 20000;

struct DispensaryHost : qelbench::DemoHost {
    DispensaryHost()
    {
        if (!startServer(IDYES))
            return;
        for (int from = 0; from < Lines; from += 500) {
            QStringList rows;
            for (int i = from; i < from + 500; ++i)
                rows << QStringLiteral("(%1, %2, 'B%2', 9001, 7001, 962001, 0, 1002, 1, 2, '盒', "
                                       "20, 22, 44, 44, 1, 3, 1, 2, 0, getdate())")
                            .arg(70000000 + i)
                            .arg(7000000 + i);
            server->execSql(QStringLiteral(
                                "insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, "
                                "patientid, adviceid, type, itemid, feeclassid, qt, unit, "
                                "packingratio, uprice, rtamt, realamt, dwhid, deptid, state, sflag, "
                                "dispenseid, chargetime) values ") +
                            rows.join(QLatin1Char(',')));
        }
        logIn(false);
    }

    // The list query as the window builds it on tab 0.
    QString listSql() const
    {
        TqelParam *session = GetQelParam();
        if (!session->setSqlAppCode(QStringLiteral("sg"),
                                    QStringLiteral("DispensaryHospitalVie_Formedicine")))
            return QString();
        for (const auto &p : QList<QPair<QString, QString>>{
                 {"state", "1"}, {"DaiFaDispensingDrug", "DaiFaDispensingDrug"},
                 {"dwhid", "1"}, {"advtype", "1"}, {"userid", session->m_opterID}})
            session->qelResSql()->AddParam(p.first, p.second, qelStrQuoted);
        return session->qelResSql()->getsql();
    }
};

DispensaryHost &host()
{
    static DispensaryHost h;
    return h;
}

void BM_DispensaryPendingTab20000Lines(benchmark::State &state)
{
    DispensaryHost &h = host();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    for (auto _ : state) {
        int listed = 0;
        std::unique_ptr<TfDispensaryHospitalView> view;
        const double window = qelbench::msOf([&] {
            view = std::make_unique<TfDispensaryHospitalView>();
            if (!view->initFm(0, QString(), 80403000))
                return;
            view->resize(1280, 760);
            view->show();
            const QImage page = view->SG1->grab().toImage();
            listed = view->SG1->GetUseRowCount() - 1;
            benchmark::DoNotOptimize(page.constBits());
        });
        int rows = 0;
        const double table = qelbench::msOf([&] { rows = h.showInTable(h.listSql()); });
        if (listed < Lines || rows < Lines) {
            state.SkipWithError("the list did not show every pending line");
            return;
        }
        state.SetIterationTime(window / 1000.0);
        state.counters["window_ms"] = window;
        state.counters["table_ms"] = table;
        state.counters["ratio"] = window / table;
        state.counters["rows"] = listed;
    }
}
BENCHMARK(BM_DispensaryPendingTab20000Lines)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

// The discharge settlement of a stay with 5,000 charge lines: the dialog created, opened
// (initFm mode 2: patient, fee list, fee summary, deposits, amounts, checks) and shown,
// against the plain query of the same lines on the stand-in server read into a recordset.
// One figure: the ratio of opening to the plain query; goal: at most 3.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "core/sql/res_sql.h"
#include "modules/inpatient/billing/check_out_hospital.h"
#include "modules/inpatient/form_table.h"

// This program is no module library; its table is QelInpatient's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::inpatient::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

constexpr int Lines = 5000;
constexpr qint64 Stay = 97601;

struct SettlementHost : qelbench::DemoHost {
    SettlementHost()
    {
        if (!startServer(IDYES))
            return;
        for (int from = 0; from < Lines; from += 500) {
            QStringList rows;
            for (int i = from; i < from + 500; ++i)
                rows << QStringLiteral("(%1, 977000, 'CF977000', %2, 7001, 100, 1, %3, 1, '次', 1, "
                                       "%4, %4, %4, 3, 1, 1, '2026-12-06 08:00:00', "
                                       "'2026-12-06 08:00:00', 1)")
                            .arg(977000000 + i)
                            .arg(Stay)
                            .arg(1 + i % 9)
                            .arg(QString::number(1 + i % 97) + QStringLiteral(".25"));
            server->execSql(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, "
                                           "patientid, itemid, type, feeclassid, qt, unit, "
                                           "packingratio, uprice, rtamt, realamt, deptid, state, "
                                           "sflag, chargetime, opttime, opterid) values ") +
                            rows.join(QLatin1Char(',')));
        }
        if (logIn(false)) {
            dm->LoadSQLCache(QStringLiteral("DataDict"), QString());
            dm->LoadSQLCache(QStringLiteral("CodeDetail"), QString());
        }
    }

    // The stay's lines as the fee list asks for them.
    QString linesSql() const
    {
        TqelParam *session = GetQelParam();
        if (!session->setSqlAppCode(QStringLiteral("T_Ihp_FeeList"), QStringLiteral("BalanceAcount")))
            return QString();
        session->qelResSql()->AddParam(QStringLiteral("inid"), QString::number(Stay), qelStrQuoted);
        return session->qelResSql()->getsql();
    }
};

SettlementHost &host()
{
    static SettlementHost h;
    return h;
}

void BM_CheckOutHospital5000Lines(benchmark::State &state)
{
    SettlementHost &h = host();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    for (auto _ : state) {
        int listed = 0;
        bool opened = false;
        std::unique_ptr<TfCheckOutHospital> d;
        const double window = qelbench::msOf([&] {
            d = std::make_unique<TfCheckOutHospital>();
            opened = d->initFm(2, QString::number(Stay), int(TfCheckOutHospital::kPrivilegeID));
            d->show();
            listed = d->SGList->GetUseRowCount() - d->SGList->FixedRows();
        });
        int rows = 0;
        const double query = qelbench::msOf([&] { rows = h.countRows({h.linesSql()}); });
        if (!opened || listed < Lines || rows < Lines) {
            state.SkipWithError("the settlement did not open with every line");
            return;
        }
        state.SetIterationTime(window / 1000.0);
        state.counters["open_ms"] = window;
        state.counters["query_ms"] = query;
        state.counters["ratio"] = window / query;
        state.counters["lines"] = listed;
    }
}
BENCHMARK(BM_CheckOutHospital5000Lines)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

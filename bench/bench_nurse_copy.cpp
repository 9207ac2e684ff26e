// The nurse's copy of 200 patients × 10 checked lines through the copy dialog's save (one
// transaction per patient, row versions compared, sheet numbers drawn), then their
// execution as the workstation sends it (staging, then the execution call, the account and
// the log in one transaction), against the same charge-line inserts, line updates and the
// execution update in one transaction through the client. One figure: the ratio of the
// dialog's copy and execution to that transaction; goal: at most 3.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "modules/inpatient/orders/nurse/nurse_copy_dialog.h"
#include "modules/inpatient/orders/order_records.h"
#include "platform/vcl/string_list.h"

// The benchmark is no module library and opens no window by privilege id.
TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    // Reports no window found, for any id.
    isFind = false;
    return nullptr;
}

namespace
{

// 200 × 10 = 2,000 lines. Both paths must leave exactly that many executed rows.
constexpr int Patients = 200;
constexpr int Lines = 10;

struct CopyHost : qelbench::DemoHost {
    CopyHost()
    {
        if (!startServer(IDYES))
            return;
        QStringList stays, sheets, lines;
        for (int p = 0; p < Patients; ++p) {
            stays << QStringLiteral("(%1, 7001, 'ZYB%1', 1, 3, 1, 100000)").arg(60000 + p);
            sheets << QStringLiteral("(%1, 'YZB%1', 7001, %2, 0)").arg(600000 + p).arg(60000 + p);
            for (int l = 0; l < Lines; ++l)
                lines << QStringLiteral("(%1, %2, %3, 0, 0, '药品', 1, 1, 1, '盒', 1, 1, 3, 2.5, "
                                        "%1, 1, 1001)")
                             .arg(60000000 + p * 100 + l)
                             .arg(600000 + p)
                             .arg(l + 1);
        }
        server->execSql(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, incode, "
                                       "wardid, deptid, state, useamt) values ") +
                        stays.join(QLatin1Char(',')));
        server->execSql(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, inid, "
                                       "state) values ") +
                        sheets.join(QLatin1Char(',')));
        server->execSql(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, "
                                       "adviceSflag, type, ztMemo, feeclassid, AdviceType, qt, "
                                       "unit, packingRatio, dwhid, deptid, uprice, groupno, "
                                       "state, itemid) values ") +
                        lines.join(QLatin1Char(',')));
        logIn(false);
    }
    void reset()
    {
        // Clears the execution rows of the 200 seeded stays and every staging row, so each pass
        // starts with nothing executed.
        server->execSql(QStringLiteral("delete from T_Ihp_Advice_Exe where inid between 60000 and 60199"));
        server->execSql(QStringLiteral("delete from T_ihp_temp_listID"));
    }
    // Lists all 2,000 line ids with the same formula as the seeding, comma-joined.
    QString ids() const
    {
        QStringList out;
        for (int p = 0; p < Patients; ++p)
            for (int l = 0; l < Lines; ++l)
                out << QString::number(60000000 + p * 100 + l);
        return out.join(QLatin1Char(','));
    }
    int executed()
    {
        TADOQuery q;
        if (!client->TCPOpenSQL(QStringLiteral("select count(*) n from T_Ihp_Advice_Exe where "
                                               "state = 1 and inid between 60000 and 60199"),
                                &q, QString(), false))
            return -1;
        return q.FieldByName(QStringLiteral("n"))->AsString().toInt();
    }
};

CopyHost &copyHost()
{
    static CopyHost h;
    return h;
}

// The workstation's execution of every copied line: staging by (line, sheet) in a few
// inserts, then one transaction of the call, the account and the log row.
bool executeAll(TQelForm &form, TAppPara *para)
{
    TADOQuery q;
    // Reads only the still-pending rows (state 0) of the seeded stays, which are the rows the
    // dialog's save just wrote.
    if (!form.OpenSQL(QStringLiteral("select advicedetailid, advexeid from T_Ihp_Advice_Exe "
                                     "where state = 0 and inid between 60000 and 60199"),
                      &q))
        return false;
    // The key becomes the staging `optseqid` and is passed to the batch call, tying the call to
    // the staged rows.
    const QString key = QString::number(para->GetKeyID());
    TStringList staging;
    QStringList lines, staged;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString line = q.FieldByName(QStringLiteral("advicedetailid"))->AsString();
        lines << line;
        // Each line stages two rows under the key: the line id with idtype 0 and its execution id
        // with idtype 1.
        staged << QStringLiteral("('%1','%2',0),('%1','%3',1)")
                      .arg(key, line, q.FieldByName(QStringLiteral("advexeid"))->AsString());
    }
    // Chunks of 500 entries become one insert each. 2,000 lines give 4 inserts of 1,000 value
    // rows.
    for (int from = 0; from < staged.size(); from += 500)
        staging.Add(QStringLiteral(" insert into T_ihp_temp_listID (optseqid,id,idtype)  values") +
                    staged.mid(from, 500).join(QLatin1Char(',')));
    // Staging is committed on its own, before the execution transaction reads it.
    if (!form.TransSQL(staging))
        return false;
    TStringList exec;
    // The execution call, the account procedure and one log row listing every line id then go in a
    // single transaction.
    exec.Add(qel::inpatient::AdviceCallForBatch(qel::inpatient::AdviceOp::Execute, key.toLongLong(),
                                                GetQelParam()->m_opterID, para->GetKeyID()));
    exec.Add(QStringLiteral("exec p_Ihp_setAccount 0"));
    exec.Add(form.OptLogInsert(QStringLiteral("医嘱单执行成功"), lines.join(QLatin1Char(',')), -1));
    return form.TransSQL(exec);
}

void BM_NurseCopiesAndExecutes200PatientsOf10Lines(benchmark::State &state)
{
    CopyHost &h = copyHost();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    for (auto _ : state) {
        h.reset();
        bool saved = false, done = false;
        // The dialog's time covers staging the batch, `initCopy`, the save and the whole
        // execution. An empty batch leaves `saved` false.
        const double dialog = qelbench::msOf([&] {
            TfmNurAdviceCopy dlg;
            const auto batch = qel::inpatient::StageAdviceBatch(&dlg, h.ids());
            saved = batch && dlg.initCopy(QString::number(*batch), h.ids()) &&
                    dlg.act_SaveExecute();
            done = saved && executeAll(dlg, h.para.get());
        });
        // Counted before the second reset, which clears the dialog's rows.
        const int viaDialog = h.executed();
        h.reset();
        // The same rows written in one transaction: insert, mark, then execute.
        TStringList sqls;
        for (int p = 0; p < Patients; ++p)
            for (int l = 0; l < Lines; ++l) {
                const QString line = QString::number(60000000 + p * 100 + l);
                sqls.Add(QStringLiteral("insert into T_Ihp_Advice_Exe (id,advicedetailid,adviceid,"
                                        "inid,qt,uprice,rtamt,realAmt,state,advexeid,code) values "
                                        "(%1,%2,%3,%4,1,2.5,2.5,2.5,0,%3,'ZX%3')")
                             .arg(h.para->GetKeyID())
                             .arg(line)
                             .arg(600000 + p)
                             .arg(60000 + p));
                sqls.Add(QStringLiteral("update t_ihp_advice_detail set lastcopyer = 1, "
                                        "lastcopytime = getdate() where id = ") + line);
            }
        sqls.Add(QStringLiteral("update T_Ihp_Advice_Exe set state = 1, chargetime = getdate() "
                                "where state = 0 and inid between 60000 and 60199"));
        bool direct = false;
        const double plain = qelbench::msOf([&] { direct = h.client->TransSQL(sqls, QString()); });
        // Both paths must succeed and each must leave 2,000 executed rows. Otherwise the benchmark
        // skips and stops.
        if (!saved || !done || !direct || viaDialog != Patients * Lines ||
            h.executed() != Patients * Lines) {
            state.SkipWithError("the copy or the execution did not go through");
            return;
        }
        // Manual time is the dialog alone. The counters are rewritten on every iteration, so the
        // last one's figures are reported.
        state.SetIterationTime(dialog / 1000.0);
        state.counters["dialog_ms"] = dialog;
        state.counters["transaction_ms"] = plain;
        state.counters["ratio"] = dialog / plain;
    }
}
// Two iterations, timed by `SetIterationTime`.
BENCHMARK(BM_NurseCopiesAndExecutes200PatientsOf10Lines)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

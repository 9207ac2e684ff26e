// The nurse's workstation on one ward of 200 patients with 30 order lines each (three
// sheets of ten, in groups of two and three): open the station, check every patient and
// load the order-sheet tab with its merges and brackets, painted, against running the
// order-sheet query for the same stays into a recordset. One figure: the ratio of the time
// to the painted list to the query's time; goal: at most 3.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/qel_ini.h"
#include "core/sql/res_sql.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/form_table.h"
#include "platform/ado/ado_query.h"

#include <QDateTime>
#include <QImage>
#include <QStackedWidget>

// This program is no module library; its table is QelInpatient's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // Window lookups made while the station runs resolve through the inpatient module's form
    // table, so the benchmark can open the same windows the inpatient module would.
    return qel::inpatient::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

// 200 patients × 3 sheets × 10 lines = 6,000 order lines and 600 sheets, all on ward 41.
constexpr int Patients = 200, SheetsPerPatient = 3, LinesPerSheet = 10, Ward = 41;

struct StationHost : qelbench::DemoHost {
    // Comma-joined stay ids 70000..70199, passed as the `inid` list to the order-sheet query.
    QString stays;

    StationHost()
    {
        // On any early return here the host stays half built, and the benchmark skips on `ok`.
        if (!startServer(IDYES))
            return;
        server->execSql(QStringLiteral("insert into T_Ihp_Ward(id, name, state) values (%1, "
                                       "'基准护理病区', 0)")
                            .arg(Ward));
        server->execSql(QStringLiteral("insert into t_ihp_user_ward(wardId, userId, Groupboxid) "
                                       "values (%1, 1, 0)")
                            .arg(Ward));
        QStringList inh, heads, lines, ids;
        // Every sheet and line starts yesterday, so it falls inside `runQuery`'s window of seven
        // days back through the end of today.
        const QString yesterday = QDateTime::currentDateTime().addDays(-1).toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        for (int p = 0; p < Patients; ++p) {
            const int inid = 70000 + p;
            ids << QString::number(inid);
            inh << QStringLiteral("(%1, %2, 'ZB%1', %3, 3, 500, '2026-12-01 08:00:00', 1, 1, 1, 0)")
                       .arg(inid)
                       .arg(7001 + p % 5)
                       .arg(Ward);
            for (int s = 0; s < SheetsPerPatient; ++s) {
                // Sheet ids are unique per patient and sheet: for example, p = 3 and s = 2 give
                // 7000032.
                const qint64 sheet = 7000000 + qint64(p) * 10 + s;
                heads << QStringLiteral("(%1, 'YB%1', %2, 0, %3, 0, 1, 1, 3, 0, 1, '%4', 10)")
                             .arg(sheet)
                             .arg(7001 + p % 5)
                             .arg(inid)
                             .arg(yesterday);
                for (int l = 0; l < LinesPerSheet; ++l) {
                    const qint64 line = sheet * 100 + l;
                    // Groups of three, three, two and two lines.
                    const int group = l < 3 ? 0 : l < 6 ? 1 : l < 8 ? 2 : 3;
                    lines << QStringLiteral("(%1, %2, %3, 0, 0, '基准药品%3', 1, 1, 1, '盒', 1, "
                                            "1, '2', 2, 1, 5, '%4', %5, 1, 1, 1005)")
                                 .arg(line)
                                 .arg(sheet)
                                 .arg(l + 1)
                                 .arg(yesterday)
                                 .arg(sheet * 10 + group);
                }
            }
        }
        stays = ids.join(QLatin1Char(','));
        // Inserted in chunks, each checked: a failed seed must not pass for a fast window.
        auto insert = [this](const QString &head, const QStringList &rows) {
            // 400 rows per statement: the 200 stays go in one insert, the 600 sheets in two and
            // the 6,000 lines in fifteen.
            for (qsizetype i = 0; i < rows.size(); i += 400) {
                QString error;
                if (!server->execSql(head + rows.mid(i, 400).join(QLatin1Char(',')), &error)) {
                    fprintf(stderr, "seed failed: %s\n", qPrintable(error));
                    return false;
                }
            }
            return true;
        };
        if (!insert(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, incode, wardid, "
                                   "deptid, alertamt, indate, zsdocid, nurseid, state, "
                                   "calculateamt) values "),
                    inh) ||
            !insert(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, "
                                   "sflag, type, docid, deptid, state, opterid, optdate, amount) "
                                   "values "),
                    heads) ||
            !insert(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, "
                                   "adviceSflag, type, ztMemo, feeclassid, AdviceType, qt, unit, "
                                   "packingRatio, jl, usage, frequencyid, dwhid, uprice, "
                                   "startdate, groupno, state, opterid, itemid) values "),
                    lines))
            return;
        // Login comes only after a complete seed, and the INI settings only after login.
        if (!logIn(false))
            return;
        TqelINI *ini = GetQelParam()->qelIni();
        // Stores the ward under IhpNurParam so that each view, built anew every iteration, reads
        // the seeded ward.
        ini->writeIni(QStringLiteral("IhpNurParam"), QStringLiteral("cbbWard"),
                      QString::number(Ward));
        ini->writeIni(QStringLiteral("IhpNurParam"), QStringLiteral("chkPatAdvice"),
                      QStringLiteral("(0)"));
    }

    // The order-sheet query of the checked stays, run into a recordset.
    int runQuery()
    {
        TqelParam *session = GetQelParam();
        // Returns -1 if the statement cannot be selected; -1 never equals 6,000, so the iteration
        // is skipped.
        if (!session->setSqlAppCode(QStringLiteral("sg1"), QStringLiteral("fNurAdvices")))
            return -1;
        TResSql *res = session->qelResSql();
        const QDate today = QDate::currentDate();
        res->AddParam(QStringLiteral("inid"), stays, qelStrQuoted);
        res->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
        res->AddParam(QStringLiteral("docid"), QString(), qelStrQuoted);
        res->AddParam(QStringLiteral("sdate"),
                      today.addDays(-7).toString(QStringLiteral("yyyy-MM-dd 00:00:00")),
                      qelStrQuoted);
        res->AddParam(QStringLiteral("edate"),
                      today.toString(QStringLiteral("yyyy-MM-dd 23:59:59")), qelStrQuoted);
        res->AddParam(QStringLiteral("flag"), QStringLiteral("(0,1)"), qelStrQuoted);
        res->AddParam(QStringLiteral("cwstusg"), QStringLiteral("1"), qelStrQuoted);
        res->AddParam(QStringLiteral("cwstusgc"), QString(), qelStrQuoted);
        res->AddParam(QStringLiteral("cwstusgw"), QString(), qelStrQuoted);
        // The query is timed together with opening it into a recordset, and the result is its row
        // count.
        return countRows({res->getsql()});
    }
};

StationHost &stationHost()
{
    // A function-local static, so the server is started and seeded once, on first use, and shared
    // by all three iterations.
    static StationHost h;
    return h;
}

void BM_NurseStationChecksEveryPatientOfAWard(benchmark::State &state)
{
    StationHost &h = stationHost();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    // The view is destroyed at the end of each iteration, outside both timed regions.
    for (auto _ : state) {
        int lines = 0;
        QString caption;
        std::unique_ptr<TfNurseView> view;
        double create = 0, checks = 0;
        const double window = qelbench::msOf([&] {
            create = qelbench::msOf([&] { view = std::make_unique<TfNurseView>(); });
            view->resize(1280, 760);
            // Both the tab bar and the page stack are switched to the order sheet before showing,
            // so the check-all loads that tab.
            view->PC->setTabIndex(TfNurseView::TabAdvice);
            view->pages->setCurrentIndex(TfNurseView::TabAdvice);
            view->show();
            view->LoadSGPatientsData();
            // The title's mark checks every patient: one load of the order sheet.
            checks = qelbench::msOf([&] {
                view->SGPatients->SetChecked(true, 0, true);
                view->PatientChecksChanged();
            });
            // Grabbing the viewport forces the list to paint; `DoNotOptimize` keeps the image from
            // being discarded.
            const QImage list = view->sgAdviceExe1->viewport()->grab().toImage();
            benchmark::DoNotOptimize(list.constBits());
            lines = view->sgAdviceExe1->GetUseRowCount() - 1;
            caption = view->PC->TabText(TfNurseView::TabAdvice);
        });
        int rows = 0;
        const double direct = qelbench::msOf([&] { rows = h.runQuery(); });
        // Expects 6,000 query rows, at least as many painted lines, and a caption counting 600
        // sheets × 4 groups = 2,400 groups.
        if (rows != Patients * SheetsPerPatient * LinesPerSheet || lines < rows ||
            caption != QStringLiteral("医嘱单(%1)组  ").arg(Patients * SheetsPerPatient * 4)) {
            state.SkipWithError(qPrintable(QStringLiteral("lists incomplete: %1 rows, %2 lines, %3")
                                               .arg(rows)
                                               .arg(lines)
                                               .arg(caption)));
            return;
        }
        // Manual time in seconds: the reported time is the window alone, and the query shows only
        // through the ratio counter.
        state.SetIterationTime(window / 1000.0);
        state.counters["window_ms"] = window;
        state.counters["query_ms"] = direct;
        state.counters["create_ms"] = create;
        state.counters["check_all_ms"] = checks;
        state.counters["ratio"] = window / direct;
        state.counters["lines"] = rows;
    }
}
BENCHMARK(BM_NurseStationChecksEveryPatientOfAWard)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

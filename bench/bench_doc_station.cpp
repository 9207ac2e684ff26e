// The inpatient doctor's workstation opened for a doctor with 200 patients in bed, shown as
// cards, and the first card picked (header, newborns, doctor and diagnoses), against running
// the same queries into recordsets. One figure: the ratio of the time to the painted page to
// the queries' time; goal: at most 3. create_ms, init_ms (the opening queries included),
// show_ms and grab_ms show the parts of the window's time.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/skin/card_board.h"
#include "core/sql/res_sql.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/form_table.h"
#include "platform/ado/ado_query.h"

#include <QImage>
#include <QTabWidget>

// This program is no module library; its table is QelInpatient's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::inpatient::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

constexpr int Patients = 200;

struct DoctorHost : qelbench::DemoHost {
    DoctorHost()
    {
        if (!startServer(IDYES))
            return;
        server->execSql(QStringLiteral("delete from t_ihp_user_ward"));
        server->execSql(QStringLiteral("delete from T_Ihp_Inhospital"));
        server->execSql(QStringLiteral("insert into T_Ihp_Ward(id, name, state) values (21, "
                                       "'基准病区', 0)"));
        server->execSql(QStringLiteral("insert into t_ihp_user_ward(wardId, userId, Groupboxid) "
                                       "values (21, 1, 0)"));
        QStringList beds, stays;
        for (int i = 0; i < Patients; ++i) {
            beds << QStringLiteral("(%1, 21, '%2', 1, %3)")
                        .arg(10000 + i)
                        .arg(i + 1, 3, 10, QLatin1Char('0'))
                        .arg(50000 + i);
            stays << QStringLiteral("(%1, %2, 'ZY%1', 21, 3, %3, '2026-12-01 08:00:00', 1, 1, "
                                    "'发热', '肺炎')")
                         .arg(50000 + i)
                         .arg(7001 + i % 5)
                         .arg(10000 + i);
        }
        server->execSql(QStringLiteral("insert into T_Ihp_Bed(id, wardid, bedno, state, inid) "
                                       "values ") +
                        beds.join(QLatin1Char(',')));
        server->execSql(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, incode, "
                                       "wardid, deptid, bedid, indate, zsdocid, state, Mzzd, "
                                       "Zyzd) values ") +
                        stays.join(QLatin1Char(',')));
        if (logIn(false))
            loadLoginCaches();
    }

    QString templ(const QString &code, const QString &app,
                  const QList<QPair<QString, QString>> &params) const
    {
        TqelParam *session = GetQelParam();
        if (!session->setSqlAppCode(code, app))
            return QString();
        for (const auto &p : params)
            session->qelResSql()->AddParam(p.first, p.second, qelStrQuoted);
        return session->qelResSql()->getsql();
    }

    // The workstation's opening queries and the first patient's, run into recordsets: the
    // patient types, the warehouse (the demo settings name warehouse 1 for all three), the
    // search kinds, the wards, the patients, and the first patient's header, newborns,
    // doctor and diagnoses.
    int runQueries()
    {
        const QString user = GetQelParam()->m_opterID;
        const QString first = QStringLiteral("50000");
        const QStringList sqls = {
            QStringLiteral("select code, name from T_Bas_code_detail where classid = 15 and "
                           "state = 0 order by orderno, code"),
            QStringLiteral("select id,name from T_Bas_Drug_Warehouse where id =1"),
            templ(QStringLiteral("IhpSearchFlag"), QStringLiteral("fmIhpDocView"), {}),
            templ(QStringLiteral("ward"), QStringLiteral("fOutHospitalBalance"),
                  {{"userid", user}}),
            templ(QStringLiteral("cardPat"), QStringLiteral("fIhpStationView"),
                  {{"userid", user},
                   {"order", "0"},
                   {"zsdocid", user},
                   {"SearchFlag", "1"},
                   {"inid", "0"},
                   {"condition", ""}}),
            templ(QStringLiteral("PatientInfo"), QStringLiteral("fIhpDocView"), {{"Inid", first}}),
            templ(QStringLiteral("cb"), QStringLiteral("fIhpBaby"), {{"Inid", first}}),
            templ(QStringLiteral("fm"), QStringLiteral("fInhDocZd"), {{"inid", first}}),
        };
        return countRows(sqls);
    }
};

DoctorHost &doctorHost()
{
    static DoctorHost h;
    return h;
}

void BM_DoctorStationOpensWith200Patients(benchmark::State &state)
{
    DoctorHost &h = doctorHost();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    // The window and the bare queries alternate; each figure is the median of its rounds
    // (one round on a loaded machine moves a lot).
    std::vector<double> windows, creates, inits, shows, grabs, directs;
    for (auto _ : state) {
        int cards = 0;
        double create = 0;
        QString picked;
        std::unique_ptr<TfIhpDocView> view;
        const double window = qelbench::msOf([&] {
            create = qelbench::msOf([&] { view = std::make_unique<TfIhpDocView>(); });
            bool opened = false;
            inits.push_back(qelbench::msOf(
                [&] { opened = view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)); }));
            if (!opened)
                return;
            view->resize(1280, 760);
            // Shown as on a screen: the layouts asked for while showing are done before the
            // first paint.
            shows.push_back(qelbench::msOf([&] {
                view->show();
                QCoreApplication::sendPostedEvents();
            }));
            QImage page;
            grabs.push_back(
                qelbench::msOf([&] { page = view->PC->currentWidget()->grab().toImage(); }));
            cards = int(view->btgCard->Records().getRecordCount());
            picked = view->m_sInid;
            benchmark::DoNotOptimize(page.constBits());
        });
        int rows = 0;
        const double direct = qelbench::msOf([&] { rows = h.runQueries(); });
        if (cards != Patients || picked != QLatin1String("50000") || rows <= 0) {
            state.SkipWithError("the workstation did not show every patient");
            return;
        }
        state.SetIterationTime(window / 1000.0);
        windows.push_back(window);
        creates.push_back(create);
        directs.push_back(direct);
        state.counters["cards"] = cards;
    }
    if (windows.empty())
        return;
    const double window = qelbench::median(windows), direct = qelbench::median(directs);
    state.counters["window_ms"] = window;
    state.counters["create_ms"] = qelbench::median(creates);
    state.counters["queries_ms"] = direct;
    state.counters["init_ms"] = qelbench::median(inits);
    state.counters["show_ms"] = qelbench::median(shows);
    state.counters["grab_ms"] = qelbench::median(grabs);
    state.counters["ratio"] = window / direct; // goal: <= 3
}
BENCHMARK(BM_DoctorStationOpensWith200Patients)
    ->UseManualTime()
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

// The inpatient register opened on three wards of 200 beds with 500 stays in bed and 40
// waiting: ward tree, waiting list, the board of 600 cards painted with their pictures and
// the summary of a chosen stay, against running the same queries into recordsets. One
// figure: the ratio of the time to the painted board to the queries' time; goal: at most 3.
// create_ms shows the part spent creating the window (its controls and the style step).
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/skin/card_board.h"
#include "core/sql/res_sql.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/in_out_hospital_view.h"
#include "platform/ado/ado_query.h"

#include <QImage>

// This program is no module library; its table is QelInpatient's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // Passes the lookup unchanged to the inpatient module's table.
    return qel::inpatient::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

// 3 × 200 = 600 bed cards are expected; 500 beds are occupied and 40 stays have no bed.
constexpr int Wards = 3, BedsPerWard = 200, Occupied = 500, Waiting = 40;

struct RegisterHost : qelbench::DemoHost {
    RegisterHost()
    {
        if (!startServer(IDYES))
            return;
        server->execSql(QStringLiteral("delete from t_ihp_user_ward"));
        server->execSql(QStringLiteral("delete from T_Ihp_Inhospital"));
        // Every existing ward is set to state 1, while the three inserted below get 0.
        server->execSql(QStringLiteral("update T_Ihp_Ward set state = 1"));
        QStringList beds, stays, rights;
        int stay = 0;
        for (int w = 0; w < Wards; ++w) {
            // Ward ids 21 to 23, the same list runQueries passes as Wardid.
            const int ward = 21 + w;
            server->execSql(QStringLiteral("insert into T_Ihp_Ward(id, name, state) values (%1, "
                                           "'基准病区%1', 0)")
                                .arg(ward));
            rights << QStringLiteral("(%1, 1, 0)").arg(ward);
            for (int b = 0; b < BedsPerWard; ++b) {
                // Bed ids run 10000–10199 for the first ward, up to 10400–10599 for the third.
                const int bed = 10000 + w * BedsPerWard + b;
                // Each ward fills its first 500 / 3 + 1 = 167 beds until 500 stays exist, so the
                // first two wards get 167 each and the third gets 166.
                const bool used = stay < Occupied && b < Occupied / Wards + 1;
                const int inid = used ? 50000 + stay : 0;
                // Bed numbers are padded to three digits, so b = 0 gives '001'; an empty bed
                // writes null for inid.
                beds << QStringLiteral("(%1, %2, '%3', %4, %5)")
                            .arg(bed)
                            .arg(ward)
                            .arg(b + 1, 3, 10, QLatin1Char('0'))
                            .arg(used ? 1 : 0)
                            .arg(used ? QString::number(inid) : QStringLiteral("null"));
                if (used) {
                    stays << QStringLiteral("(%1, %2, 'ZY%1', %3, 3, %4, 500, 104, "
                                            "'2026-12-01 08:00:00', 1, 3, 1, %5)")
                                 .arg(inid)
                                 .arg(7001 + stay % 5)
                                 .arg(ward)
                                 .arg(bed)
                                 .arg(300 + stay % 400);
                    ++stay;
                }
            }
        }
        // Waiting stays have ids 60000–60039, no bed and state 0, and are spread over the three
        // wards by i % 3.
        for (int i = 0; i < Waiting; ++i)
            stays << QStringLiteral("(%1, %2, 'ZW%1', %3, 3, null, 500, null, "
                                    "'2026-12-13 08:00:00', 1, 3, 0, 0)")
                         .arg(60000 + i)
                         .arg(7001 + i % 5)
                         .arg(21 + i % Wards);
        // Each batch goes in as one multi-row insert: three ward rights, 600 beds and 540 stays.
        server->execSql(QStringLiteral("insert into t_ihp_user_ward(wardId, userId, Groupboxid) "
                                       "values ") +
                        rights.join(QLatin1Char(',')));
        server->execSql(QStringLiteral("insert into T_Ihp_Bed(id, wardid, bedno, state, inid) "
                                       "values ") +
                        beds.join(QLatin1Char(',')));
        server->execSql(QStringLiteral("insert into T_Ihp_Inhospital(id, patientid, incode, "
                                       "wardid, deptid, bedid, alertamt, feeid, indate, zsdocid, "
                                       "nurseid, state, calculateamt) values ") +
                        stays.join(QLatin1Char(',')));
        // The ini values are written only after a successful login and cache load.
        if (!logIn(false) || !loadLoginCaches())
            return;
        TqelINI *ini = GetQelParam()->qelIni();
        ini->writeIni(QStringLiteral("InhParam"), QStringLiteral("InOutWardFlag"),
                      QStringLiteral("-1"));
        ini->writeIni(QStringLiteral("InhParam"), QStringLiteral("InOutBedFlag"),
                      QStringLiteral("2"));
    }

    // Selects the template by code and app, adds each parameter quoted and returns the built SQL;
    // if setSqlAppCode fails, an empty string comes back.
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

    // The register's queries for the root of the tree, run into recordsets.
    int runQueries()
    {
        const QString user = GetQelParam()->m_opterID;
        const QString wards = QStringLiteral("21,22,23");
        // The same five templates and parameters the register uses for the tree root; inid 60000
        // is the first waiting stay.
        const QStringList sqls = {
            templ(QStringLiteral("WardInOut"), QStringLiteral("Ihp"), {{"userid", user}}),
            templ(QStringLiteral("WardBedCount"), QStringLiteral("Ihp"), {{"userid", user}}),
            templ(QStringLiteral("card"), QStringLiteral("fInOutHospitalView"),
                  {{"userid", user},
                   {"Wardid", wards},
                   {"stateflag", "1"},
                   {"order", "0"},
                   {"SearchFlag", "1"},
                   {"condition", ""}}),
            templ(QStringLiteral("WaitInHospital"), QStringLiteral("fInOutHospitalView"),
                  {{"userid", user}, {"Wardid", wards}, {"condition", ""}}),
            templ(QStringLiteral("InpatientInfo"), QStringLiteral("fInOutHospitalView"),
                  {{"inid", "60000"}}),
        };
        return countRows(sqls);
    }
};

// The host sits in a unique_ptr slot, so main's callback can destroy it through reset.
std::unique_ptr<RegisterHost> &registerHostSlot()
{
    static std::unique_ptr<RegisterHost> h;
    return h;
}

// The host is created on first use only.
RegisterHost &registerHost()
{
    if (!registerHostSlot())
        registerHostSlot() = std::make_unique<RegisterHost>();
    return *registerHostSlot();
}

void BM_RegisterOpensThreeWardsOf200Beds(benchmark::State &state)
{
    RegisterHost &h = registerHost();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    for (auto _ : state) {
        int cards = 0;
        double create = 0;
        // The view is declared outside the timed lambda, so destroying it at the end of each
        // iteration is not timed.
        std::unique_ptr<TfInOutHospitalView> view;
        const double window = qelbench::msOf([&] {
            // The window's creation (controls and the shared style step every form runs).
            create = qelbench::msOf([&] { view = std::make_unique<TfInOutHospitalView>(); });
            // If initFm fails, cards stays 0, and the check below skips the run.
            if (!view->initFm(0, QString(), int(TfInOutHospitalView::kPrivilegeID)))
                return;
            view->resize(1180, 720);
            view->show(); // tree, board and waiting list load; the first stay is shown
            // Grabbing the viewport forces the board and its pictures to paint inside the window
            // figure.
            const QImage board = view->btgCard->viewport()->grab().toImage();
            cards = int(view->btgCard->Records().getRecordCount());
            benchmark::DoNotOptimize(board.constBits());
        });
        int rows = 0;
        const double direct = qelbench::msOf([&] { rows = h.runQueries(); });
        // Every one of the 600 beds must be on the board, and the queries must return rows.
        if (cards != Wards * BedsPerWard || rows <= 0) {
            state.SkipWithError("the register did not show every bed");
            return;
        }
        // The manual time is the window alone; the direct queries do not count toward it.
        state.SetIterationTime(window / 1000.0);
        state.counters["window_ms"] = window;
        state.counters["create_ms"] = create;
        state.counters["queries_ms"] = direct;
        state.counters["ratio"] = window / direct;
        state.counters["cards"] = cards;
    }
}
BENCHMARK(BM_RegisterOpensThreeWardsOf200Beds)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv, [] { registerHostSlot().reset(); });
}

// The price window's drug tab over 20,000 drugs: loaded, then a Scale typed into the first row
// and copied down every row with F6, against opening the same query into a recordset and
// computing the same prices in a loop over the money type. One figure: the ratio of the two
// times; goal: at most 2.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "modules/startup/admin/pat_type_price.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/format.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"

#include <QKeyEvent>
#include <QTemporaryDir>
#include <memory>

// This program is no module library; its table is the report module's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // Windows opened by id resolve through the startup module's form table.
    return qel::startup::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

constexpr int Rows = 20000;

struct PriceHost : qelbench::DemoHost {
    PriceHost()
    {
        if (!startServer(IDYES))
            return;
        // 20 inserts of 1,000 drugs. Drug 1234 gets code B001234, id 101234 and price 1234 % 300 =
        // 34 and 1234 % 100 = 34, that is 34.34.
        for (int from = 1; from <= Rows; from += 1000) {
            QString insert = QStringLiteral("insert into t_bas_drug_dict(code, name, spec, pinyin, "
                                            "id, feeclassid, uprice, state) values ");
            for (int i = from; i < from + 1000; ++i)
                insert +=
                    QStringLiteral("%1('B%2', '基准药品%2', '10mg*24', 'jzyp%2', %3, 1, %4.%5, 0)")
                        .arg(i > from ? QStringLiteral(",") : QString())
                        .arg(i, 6, 10, QLatin1Char('0'))
                        .arg(100000 + i)
                        .arg(i % 300)
                        .arg(i % 100, 2, 10, QLatin1Char('0'));
            server->execSql(insert);
        }
        logIn(false);
    }

    // The drug tab's SQL for patient type 21, as the window builds it.
    QString sql() const
    {
        TqelParam *session = GetQelParam();
        // An empty string comes back if the statement cannot be selected.
        if (!session->setSqlAppCode(QStringLiteral("drugdict"),
                                    QStringLiteral("PatTypeMultiPrice")))
            return QString();
        TResSql *res = session->qelResSql();
        res->AddParam(QStringLiteral("patienttype"), QStringLiteral("21"), qelStrQuoted);
        res->AddParam(QStringLiteral("state"), QStringLiteral("0"), qelStrQuoted);
        res->AddParam(QStringLiteral("Condition"), QString(), qelStrQuoted);
        return res->getsql();
    }
};

PriceHost &priceHost()
{
    static PriceHost h;
    return h;
}

void BM_PriceScaleDown20000Drugs(benchmark::State &state)
{
    PriceHost &h = priceHost();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    for (auto _ : state) {
        QString last;
        int rows = 0;
        double load = 0, f6 = 0;
        // The window is freed outside the measured run.
        std::unique_ptr<qel::startup::TfPatTypeMultiPrice> form;
        const double window = qelbench::msOf([&] {
            load = qelbench::msOf([&] {
                // `load` times construction alone, which includes loading the drug tab.
                form = std::make_unique<qel::startup::TfPatTypeMultiPrice>(); // the drug tab
            });
            form->resize(1000, 700);
            TkivInputGrid *g = form->SGTo;
            // 1.25 typed into row 1 is the value that `CopyScaleDown` copies to every row below.
            g->SetValue(QStringLiteral("Scale"), QStringLiteral("1.25"), 1);
            g->SetVisible(g->GetFieldCol(QStringLiteral("name")), 1, true, false);
            f6 = qelbench::msOf([&] { form->CopyScaleDown(); });
            rows = g->GetUseRowCount() - 1;
            // Only the last row's computed price is compared; `rows` excludes the one row that
            // `GetUseRowCount` counts beyond the data.
            last = g->GetValue(QStringLiteral("moreuprice"), QString(), rows);
        });
        QString referenceLast;
        int referenceRows = 0;
        const double direct = qelbench::msOf([&] {
            TADOQuery query;
            h.client->TCPOpenSQL(h.sql(), &query, QString(), false);
            Currency factor;
            // The factor and each price are parsed into `Currency`, so the product is exact money
            // arithmetic. For 34.34 × 1.25 the result is 42.925, formatted as "42.9250".
            Currency::tryParse(QStringLiteral("1.25"), factor);
            for (query.First(); !query.Eof(); query.Next()) {
                Currency price;
                Currency::tryParse(query.FieldByName(QStringLiteral("uprice"))->AsString(), price);
                referenceLast = FormatCurr(QStringLiteral("0.0000"), factor * price);
                ++referenceRows;
            }
        });
        // Requires at least all 20,000 drugs, the same count in both runs and the same last price,
        // so a partial load cannot pass for a fast one.
        if (rows < Rows || rows != referenceRows || last != referenceLast) {
            state.SkipWithError("the two runs priced different rows");
            return;
        }
        // Manual time: the reported figure is the window run, while `direct` appears only in the
        // counters and the ratio.
        state.SetIterationTime(window / 1000.0);
        state.counters["window_ms"] = window;
        state.counters["load_ms"] = load;
        state.counters["f6_ms"] = f6;
        state.counters["direct_ms"] = direct;
        state.counters["ratio"] = window / direct;
        state.counters["rows"] = rows;
    }
}
BENCHMARK(BM_PriceScaleDown20000Drugs)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

// The equipment module's turnover list over 10,000 generated orders of five lines each,
// through the in-process stand-in server: the list query into the orders grid and the lines
// of the selected order into the lines grid (a refresh), against the same two queries opened
// into recordsets. Both are timed alternately and the medians compared (a loaded machine
// moves single runs a lot). Goal: the list at most 1.5 times the bare queries.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "modules/equipment/dev_order_view.h"
#include "modules/equipment/equipment_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <vector>

// This program is no module library; the module entry code asks for its table.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::equipment::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

constexpr int kOrders = 10000;
constexpr int kLines = 5;

qelbench::DemoHost &host()
{
    static qelbench::DemoHost h;
    static const bool ready = [] {
        if (!h.startServer(1) || !h.logIn() ||
            !h.dm->LoadSQLCache(QStringLiteral("DataDict"), QString()))
            return false;
        // Drafts of today, five assets each, in batches of 1,000 rows.
        TStringList batch;
        batch.Add(QStringLiteral("delete from T_Dev_Turnover"));
        QStringList rows;
        const auto flush = [&] {
            batch.Add(QStringLiteral("insert into T_Dev_Turnover(code, assetid, outdeptid, outid, "
                                     "indeptid, inid, turnoverdate, opterid, optdate, keeperid, "
                                     "state) values ") +
                      rows.join(QLatin1Char(',')));
            rows.clear();
        };
        for (int o = 1; o <= kOrders; ++o)
            for (int l = 0; l < kLines; ++l) {
                rows << QStringLiteral("('DP%1', %2, '1', '1', '3', '1', getdate(), '1', "
                                       "getdate(), '811', 0)")
                            .arg(o, 6, 10, QLatin1Char('0'))
                            .arg((o * kLines + l) % 120 + 1);
                if (rows.size() == 1000)
                    flush();
            }
        if (!rows.isEmpty())
            flush();
        return h.client->TCPTransSQL(batch, QString());
    }();
    h.ok = ready;
    return h;
}

void BM_DevTurnoverListAndLines(benchmark::State &state)
{
    qelbench::DemoHost &h = host();
    if (!h.ok) {
        state.SkipWithError("the server, the login or the orders failed");
        return;
    }
    TfDevOrderView list(qel::equipment::TOrderKind::Turnover);
    list.resize(1000, 700);
    list.show();
    QStringList queries;
    TkivTCPClient *c = h.client.get();
    const auto open = c->OpenSQL;
    c->OpenSQL = [&queries, open](const QString &sql, TADOQuery *q, const QString &memo,
                                  bool cache) {
        queries << sql;
        return open(sql, q, memo, cache);
    };
    auto listRun = [&] { list.bteSearchQelChange(); };
    queries.clear();
    listRun();
    c->OpenSQL = open;
    const QStringList sent = queries;
    if (sent.size() != 2 || list.SG1->GetUseRowCount() != kOrders + 1 ||
        list.SG2->GetUseRowCount() != kLines + 1) {
        state.SkipWithError("the list did not show the orders and their lines");
        return;
    }
    bool bareOk = true;
    auto bareRun = [&] {
        for (const QString &sql : sent) {
            TADOQuery q;
            bareOk = c->TCPOpenSQL(sql, &q, QString(), false) && bareOk;
        }
    };
    std::vector<double> listMs, bareMs;
    for (auto _ : state) {
        listMs.push_back(qelbench::msOf(listRun));
        bareMs.push_back(qelbench::msOf(bareRun));
    }
    if (!bareOk) {
        state.SkipWithError("a query failed");
        return;
    }
    const double l = qelbench::median(listMs), b = qelbench::median(bareMs);
    state.counters["list_ms"] = l;
    state.counters["queries_ms"] = b;
    state.counters["list_x_queries"] = l / b;
}
BENCHMARK(BM_DevTurnoverListAndLines)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

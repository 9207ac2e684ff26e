// The equipment module's asset ledger over 100,000 generated assets, through the in-process
// stand-in server: the first page with its count and the last page with its count loaded
// into the ledger (its list template with the state and department filters, the page and
// count queries, the grid's rows and the page text), against the same four queries opened
// into recordsets. Both are timed alternately and the medians compared (a loaded machine
// moves single runs a lot). Goal: the ledger at most 2 times the bare queries.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "modules/equipment/dev_purch_view.h"
#include "modules/equipment/equipment_table.h"
#include "modules/shared/baseforms/set_page.h"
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

constexpr int kAssets = 100000;

qelbench::DemoHost &host()
{
    static qelbench::DemoHost h;
    static const bool ready = [] {
        if (!h.startServer(1) || !h.logIn() ||
            !h.dm->LoadSQLCache(QStringLiteral("DataDict"), QString()))
            return false;
        // 100,000 assets of the demo kinds in three departments, all states, in batches of
        // 1,000 rows.
        TStringList batch;
        batch.Add(QStringLiteral("delete from T_Dev_Detail"));
        for (int first = 1; first <= kAssets; first += 1000) {
            QStringList rows;
            for (int i = first; i < first + 1000 && i <= kAssets; ++i)
                rows << QStringLiteral("(%1, '%1', %2, '1', 'SN%1', '2025-03-15 09:00:00', %3, "
                                       "'%4', '811', %5)")
                            .arg(i)
                            .arg((i - 1) % 7 + 1)
                            .arg(1000 + i % 500)
                            .arg((i - 1) % 3 + 1)
                            .arg((i - 1) % 5);
            batch.Add(QStringLiteral("insert into T_Dev_Detail(id, code, devid, unit, "
                                     "machinecode, purchasetime, cprice, deptid, keeperid, "
                                     "state) values ") +
                      rows.join(QLatin1Char(',')));
        }
        return h.client->TCPTransSQL(batch, QString());
    }();
    h.ok = ready;
    return h;
}

void BM_DevPurchListFirstAndLastPage(benchmark::State &state)
{
    qelbench::DemoHost &h = host();
    if (!h.ok) {
        state.SkipWithError("the server, the login or the assets failed");
        return;
    }
    TfDevPurchView list;
    list.resize(1000, 700);
    list.show();
    // The queries the ledger sends, for the reference.
    QStringList queries;
    TkivTCPClient *c = h.client.get();
    const auto open = c->OpenSQL;
    c->OpenSQL = [&queries, open](const QString &sql, TADOQuery *q, const QString &memo,
                                  bool cache) {
        queries << sql;
        return open(sql, q, memo, cache);
    };
    auto listRun = [&] {
        list.frSetPage1->SBQelNavigateClick(list.SB, 0);
        list.frSetPage1->SBQelNavigateClick(list.SB, 3);
    };
    const QString lastPage = QStringLiteral("99951 - 100000  共100000条");
    queries.clear();
    listRun();
    c->OpenSQL = open;
    const QStringList sent = queries;
    if (sent.size() != 4 || list.SG->GetUseRowCount() < 2 ||
        !list.SB->Panel(3).Text.startsWith(lastPage)) {
        state.SkipWithError("the ledger did not page through the assets");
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
    if (!bareOk || !list.SB->Panel(3).Text.startsWith(lastPage)) {
        state.SkipWithError("a query failed");
        return;
    }
    const double l = qelbench::median(listMs), b = qelbench::median(bareMs);
    state.counters["ledger_ms"] = l;
    state.counters["queries_ms"] = b;
    state.counters["ledger_x_queries"] = l / b;
}
BENCHMARK(BM_DevPurchListFirstAndLastPage)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

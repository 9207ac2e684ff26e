// The drug list over 20,000 generated drugs, through the in-process stand-in server: a
// 100-row page with its count for a pinyin search (the search text, the debounced request,
// the list template with the kind, type, form and drug-class values, the page into the grid,
// the count into the paging frame and the painted grid), against the same two queries opened
// into recordsets. Both are timed alternately and the medians compared. Goal: the list at
// most 2 times the bare queries.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/drug_dict_view.h"
#include "platform/vcl/timer.h"

#include <algorithm>
#include <vector>

// The module entry linked with the window wants a window table; this program has none.
TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    isFind = false;
    return nullptr;
}

namespace
{

qint64 g_drugNow = 1000000;

bool writeDrugs(qelbench::DemoHost &h)
{
    // 20,000 drugs from a cross join of digits, a tenth of them with pinyin "ASPL...".
    QString error;
    return h.server->execSql(QStringLiteral("create table t_bench_digit (d int)"), &error) &&
           h.server->execSql(QStringLiteral("insert into t_bench_digit values (0), (1), (2), "
                                            "(3), (4), (5), (6), (7), (8), (9)"),
                             &error) &&
           h.server->execSql(
               QStringLiteral(
                   "insert into T_Bas_Commodities_Dict(id, code, name, namelen, "
                   "commoditiesclassid, formcode, typecode, drugclassid, feeclassid, "
                   "packingratio, baseunitcode, packingunitcode, speccode, pinyin, wb, itemtype, "
                   "state) select 1100000 + n, 'B' + cast(100000 + n as varchar(10)), '药品' + "
                   "cast(n as varchar(10)), 6, 11 + n % 3, '1', '1', '12', 1, 10, '11', '17', "
                   "'10mg', case when n % 10 = 0 then 'ASPL' else 'YP' end + cast(n as "
                   "varchar(10)), 'AK', 0, 0 from (select a.d + b.d * 10 + c.d * 100 + e.d * 1000 "
                   "+ f.d * 10000 n from t_bench_digit a, t_bench_digit b, t_bench_digit c, "
                   "t_bench_digit e, t_bench_digit f where f.d < 2) k"),
               &error) &&
           h.server->execSql(
               QStringLiteral("insert into T_Bas_Drug_Price(drugid, unit, uprice, cprice, "
                              "packingratio, state, flag) select id, '11', 1.5, 1.2, 1, 1, 0 "
                              "from T_Bas_Commodities_Dict where id >= 1100000"),
               &error);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void query(TfDrugDictView &view)
{
    view.bteSearchQelDelayChange();
    g_drugNow += TfTreeBase::kListWaitMs;
    if (TQelEventEx *e =
            view.QelFormEx1->QelEventList().GetEventEx(QLatin1String(TfTreeBase::kQueryEvent)))
        e->Tick();
    view.SG->repaint();
}

void BM_DrugListSearch(benchmark::State &state)
{
    static qelbench::DemoHost h;
    static const bool ready = h.startServer(1) && h.logIn() && writeDrugs(h);
    if (!ready) {
        state.SkipWithError("the host or the drugs did not come up");
        return;
    }
    SetTickSource([] { return g_drugNow; });
    TfDrugDictView view;
    view.resize(1200, 700);
    view.show();
    view.TV->setSelected(nullptr);
    view.m_sClassid = QStringLiteral("1");
    view.bteSearch->setText(QStringLiteral("ASPL1"));
    QStringList queries;
    const auto open = h.client->OpenSQL;
    h.client->OpenSQL = [&queries, open](const QString &sql, TADOQuery *q, const QString &memo,
                                         bool cache) {
        queries << sql;
        return open(sql, q, memo, cache);
    };
    query(view);
    h.client->OpenSQL = open;
    const QStringList sent = queries.mid(queries.size() - 2);
    if (view.SG->GetUseRowCount() < 100 || sent.size() != 2) {
        state.SkipWithError("the search did not list a page");
        SetTickSource(nullptr);
        return;
    }
    std::vector<double> listMs, bareMs;
    for (auto _ : state) {
        listMs.push_back(qelbench::msOf([&] { query(view); }));
        bareMs.push_back(qelbench::msOf([&] { h.countRows(sent); }));
    }
    SetTickSource(nullptr);
    const double l = median(listMs), b = median(bareMs);
    state.counters["rows"] = view.SG->GetUseRowCount() - 1;
    state.counters["list_ms"] = l;
    state.counters["queries_ms"] = b;
    state.counters["list_x_queries"] = l / b;
}
BENCHMARK(BM_DrugListSearch)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

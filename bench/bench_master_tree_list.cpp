// The tree list base of the master-data windows over 100,000 generated items in ten
// classes, through the in-process stand-in server: a node change (the debounced request,
// the list query with its parameters, the page into the grid, the count into the paging
// frame and the painted grid), against the same two queries opened into recordsets. Both
// are timed alternately and the medians compared. Goal: the node change at most 2 times
// the bare queries.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/tree_base.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/timer.h"

#include <algorithm>
#include <vector>

// The module entry linked with the list base wants a window table; this program has none.
TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    isFind = false;
    return nullptr;
}

namespace
{

constexpr int kItems = 100000;
constexpr int kClasses = 10;
qint64 g_now = 1000000;

class BenchTreeList : public TfTreeBase
{
public:
    BenchTreeList()
    {
        m_sInitAppName = QStringLiteral("fBenchTree");
        m_sTVInitSql = QStringLiteral("select id, name, pid from t_bench_class order by id");
        FormCreate();
    }
    // A node change as the user makes it, then its wait passed and the event fired.
    void changeTo(int node)
    {
        TV->setSelected(TV->GetFirstNode()->Item(node));
        g_now += kNodeWaitMs;
        QelFormEx1->QelEventList().GetEventEx(QLatin1String(kQueryEvent))->Tick();
        SG->repaint();
    }
};

bool writeItems(qelbench::DemoHost &h)
{
    TStringList sqls;
    sqls.Add(QStringLiteral("create table t_bench_class (id int, name nvarchar(20), pid int)"));
    sqls.Add(QStringLiteral("create table t_bench_item (id int primary key, code varchar(20), "
                            "name nvarchar(40), classid int, state int)"));
    sqls.Add(QStringLiteral("create index ix_bench_item on t_bench_item(classid, state, code)"));
    QStringList classes{QStringLiteral("(1, '全部', 0)")};
    for (int c = 0; c < kClasses; ++c)
        classes << QStringLiteral("(%1, '类%1', 1)").arg(100 + c);
    sqls.Add(QStringLiteral("insert into t_bench_class values ") + classes.join(u','));
    for (int first = 1; first <= kItems; first += 1000) {
        QStringList rows;
        for (int i = first; i < first + 1000 && i <= kItems; ++i)
            rows << QStringLiteral("(%1, 'C%2', '物品%2', %3, 0)")
                        .arg(i)
                        .arg(i, 6, 10, QLatin1Char('0'))
                        .arg(100 + i % kClasses);
        sqls.Add(QStringLiteral("insert into t_bench_item values ") + rows.join(u','));
    }
    sqls.Add(QStringLiteral(
        "insert into t_sys_app_detail(id, code, appCode, name, content, orderno) values "
        "('fBenchTree_sg', 'sg', 'fBenchTree', 'bench', '<sql><param property=\"isCount=0\" "
        "issub=\"1\"><value>select top #PageSize# id, code, name, classid from (select "
        "row_number() over (order by code) rownum, id, code, name, classid from t_bench_item "
        "where state = #state# and classid = #classid#) d where rownum &gt; (#PageNumber# - 1) "
        "* #PageSize# order by rownum</value></param><param property=\"isCount=1\" issub=\"1\">"
        "<value>select count(*) count from t_bench_item where state = #state# and classid = "
        "#classid#</value></param></sql>', 1)"));
    return h.client->TCPTransSQL(sqls, QString()) && GetQelParam()->LoadApp_detail();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_TreeListNodeChange(benchmark::State &state)
{
    static qelbench::DemoHost h;
    static const bool ready = h.startServer(1) && h.logIn() && writeItems(h);
    if (!ready) {
        state.SkipWithError("the host or the items did not come up");
        return;
    }
    SetTickSource([] { return g_now; });
    BenchTreeList list;
    list.resize(1000, 700);
    list.show();
    QStringList queries;
    const auto open = h.client->OpenSQL;
    h.client->OpenSQL = [&queries, open](const QString &sql, TADOQuery *q, const QString &memo,
                                         bool cache) {
        queries << sql;
        return open(sql, q, memo, cache);
    };
    list.changeTo(3);
    h.client->OpenSQL = open;
    const QStringList sent = queries.mid(queries.size() - 2);
    if (list.SG->GetUseRowCount() < 100 ||
        !list.SB->Panel(3).Text.contains(QStringLiteral("共10000条"))) {
        state.SkipWithError("the node change did not list its class");
        SetTickSource(nullptr);
        return;
    }
    int node = 0;
    std::vector<double> listMs, bareMs;
    for (auto _ : state) {
        node = node % kClasses;
        listMs.push_back(qelbench::msOf([&] { list.changeTo(node++); }));
        bareMs.push_back(qelbench::msOf([&] { h.countRows(sent); }));
    }
    SetTickSource(nullptr);
    const double l = median(listMs), b = median(bareMs);
    state.counters["node_change_ms"] = l;
    state.counters["queries_ms"] = b;
    state.counters["node_change_x_queries"] = l / b;
}
BENCHMARK(BM_TreeListNodeChange)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

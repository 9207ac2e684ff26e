// The level upgrade's "检测" over 100,000 generated members of one member type, through the
// in-process stand-in server on the demo database: the member template's rows into the grid
// with a suggested level computed and ticked for every row, against the same query opened
// into a recordset. Both are timed alternately and the medians compared. Goal: "检测" at
// most 2 times the bare query.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "modules/master/people/members/member_upgrade.h"
#include "platform/vcl/string_list.h"

#include <QComboBox>
#include <QAbstractButton>
#include <QButtonGroup>
#include <algorithm>
#include <vector>

// The window table linked with the dialog wants a module entry; this program has none.
TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    isFind = false;
    return nullptr;
}

namespace
{

// QEL_BENCH_MEMBERS may ask for fewer, to see how the times grow.
const int kMembers = qEnvironmentVariableIntValue("QEL_BENCH_MEMBERS") > 0
                         ? qEnvironmentVariableIntValue("QEL_BENCH_MEMBERS")
                         : 100000;

// Members 20,000,000 upward of the demo's first level (0-1000), with totals across all
// three levels, so every one is listed as a candidate.
bool writeMembers(qelbench::DemoHost &h)
{
    TStringList sqls;
    for (int first = 0; first < kMembers; first += 1000) {
        QStringList rows;
        for (int i = first; i < first + 1000 && i < kMembers; ++i)
            rows << QStringLiteral("(%1, 'B%1', '会员%1', ' ', '1110201', %2, 0)")
                        .arg(20000000 + i)
                        .arg(1000 + (i * 37) % 20000);
        sqls.Add(QStringLiteral("insert into t_cli_patient(id, code, name, cardno, typeid, score, "
                                "state) values ") +
                 rows.join(u','));
    }
    return h.client->TCPTransSQL(sqls, QString());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_MemberUpgradeDetect(benchmark::State &state)
{
    static qelbench::DemoHost h;
    static const bool ready = h.startServer(1) && h.logIn() && writeMembers(h);
    if (!ready) {
        state.SkipWithError("the host or the members did not come up");
        return;
    }
    TfMemberUpgrade d;
    if (!d.initFm(1, QStringLiteral("0"), int(TfMemberUpgrade::kPrivilegeID))) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    d.resize(1000, 700);
    d.show();
    d.cbeType->setCurrentIndex(d.cbeType->findData(QStringLiteral("1110200")));
    d.rdgLeveType->button(0)->click();
    QStringList queries;
    const auto open = h.client->OpenSQL;
    h.client->OpenSQL = [&queries, open](const QString &sql, TADOQuery *q, const QString &memo,
                                         bool cache) {
        queries << sql;
        return open(sql, q, memo, cache);
    };
    d.Detect();
    h.client->OpenSQL = open;
    if (d.SG->GetUseRowCount() < kMembers || queries.isEmpty() ||
        d.SG->GetValue(QStringLiteral("suggestLeveID"), QString(), 1).isEmpty()) {
        state.SkipWithError("detect did not list the members with their levels");
        return;
    }
    const QStringList sent{queries.last()};
    std::vector<double> detectMs, bareMs;
    for (auto _ : state) {
        detectMs.push_back(qelbench::msOf([&] {
            d.Detect();
            d.SG->repaint();
        }));
        bareMs.push_back(qelbench::msOf([&] { h.countRows(sent); }));
    }
    const double l = median(detectMs), b = median(bareMs);
    state.counters["detect_ms"] = l;
    state.counters["query_ms"] = b;
    state.counters["detect_x_query"] = l / b;
}
BENCHMARK(BM_MemberUpgradeDetect)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

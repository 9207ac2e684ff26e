// The privilege window over a function tree of 5,000 privileges, through the in-process
// stand-in server: loading the tab (the tree query, the tree filled, the role's checks read
// and walked) and saving it (the statements built from the ticked and grey nodes, one
// transaction), against the same two selects opened into recordsets and the same statement
// list sent straight to the server. Both are timed alternately and the medians compared.
// Goal: the window at most 2 times the bare requests.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "modules/master/people/users/privilege_view.h"
#include "platform/vcl/string_list.h"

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

constexpr int kFolders = 50;
constexpr int kPerFolder = 99; // 50 folders + 4,950 rights: 5,000 nodes
constexpr qint64 kFirst = 91000000;
constexpr int kRole = 4;

bool writeTree(qelbench::DemoHost &h)
{
    TStringList sqls;
    for (int f = 0; f < kFolders; ++f) {
        const qint64 folder = kFirst + qint64(f) * 1000;
        QStringList rows{QStringLiteral("(%1, %1, '目录%2', 0, 0, 'BAS', %2, 1, 0)")
                             .arg(folder)
                             .arg(f)};
        for (int i = 1; i <= kPerFolder; ++i)
            rows << QStringLiteral("(%1, %1, '权限%2', %3, %3, 'BAS', %4, 2, 0)")
                        .arg(folder + i)
                        .arg(f * 1000 + i)
                        .arg(folder)
                        .arg(i);
        sqls.Add(QStringLiteral("insert into t_sys_privilege(id, code, name, parentid, pcode, "
                                "appcode, orderno, type, rifelyflag) values ") +
                 rows.join(u','));
    }
    // The role holds every other right.
    sqls.Add(QStringLiteral("delete from T_Sys_Role_Privilege where roleid = %1").arg(kRole));
    sqls.Add(QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid) select %1, id "
                            "from t_sys_privilege where id > %2 and id % 2 = 0")
                 .arg(kRole)
                 .arg(kFirst));
    return h.client->TCPTransSQL(sqls, QString());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_PrivilegeTabLoadAndSave(benchmark::State &state)
{
    static qelbench::DemoHost h;
    static const bool ready = h.startServer(7) && h.logIn() && writeTree(h);
    if (!ready) {
        state.SkipWithError("the host or the tree did not come up");
        return;
    }
    TfPrivilegeView view;
    view.resize(1000, 700);
    view.show();
    int row = -1;
    for (int r = view.SG->FixedRows(); r < view.SG->GetUseRowCount(); ++r)
        if (view.SG->GetValue(QStringLiteral("id"), QString(), r) == QString::number(kRole))
            row = r;
    if (row < 0 || view.TV->NodeCount() < 5000) {
        state.SkipWithError("the role or the tree is missing");
        return;
    }
    view.SG->setRow(row);
    const QString treeSql = TfPrivilegeView::TreeSql(TfPrivilegeView::tabFunction);
    const QString checksSql =
        QStringLiteral("select privilegeid from t_sys_role_privilege where roleID = %1").arg(kRole);
    bool lost = false;
    TStringList statements;
    for (const QString &s : TfPrivilegeView::TreeSaveStatements(view.TV, 0, kRole, lost))
        statements.Add(s);
    std::vector<double> windowMs, bareMs;
    for (auto _ : state) {
        windowMs.push_back(qelbench::msOf([&] {
            view.TabChanged();
            view.act_SaveExecute();
        }));
        bareMs.push_back(qelbench::msOf([&] {
            h.countRows({treeSql, checksSql});
            h.client->TCPTransSQL(statements, QString());
        }));
    }
    const double w = median(windowMs), b = median(bareMs);
    state.counters["nodes"] = view.TV->NodeCount();
    state.counters["window_ms"] = w;
    state.counters["bare_ms"] = b;
    state.counters["window_x_bare"] = w / b;
}
BENCHMARK(BM_PrivilegeTabLoadAndSave)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

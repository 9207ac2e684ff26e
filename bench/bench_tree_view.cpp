// Loading a tree: TkivTreeView::UpdateData over 50,000 rows given in random parent order,
// against building a QStandardItemModel of the same shape from the same rows (parent
// looked up by ID, attached at the end). Goal: within 3x.
#include "bench/bench_widgets.h"
#include "controls/grids/trees/tree_view.h"
#include "platform/ado/ado_query.h"

#include <QHash>
#include <QStandardItemModel>
#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

namespace
{

constexpr int kRows = 50000;

struct Row {
    QString id, pid, name;
};

// A random tree: 50 top-level classes, every other row under a random earlier row; then
// the rows are shuffled so that parents come anywhere.
std::vector<Row> makeRows()
{
    std::mt19937 rnd(7);
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const int parent = i < 50 ? -1 : int(rnd() % unsigned(i));
        rows.push_back({QString::number(i + 1), QString::number(parent + 1),
                        QStringLiteral("class %1").arg(i + 1)});
    }
    std::shuffle(rows.begin(), rows.end(), rnd);
    return rows;
}

std::shared_ptr<TRecordset> recordsetOf(const std::vector<Row> &rows)
{
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("ID", adVarChar, 20), MakeFieldDef("PID", adVarChar, 20),
        MakeFieldDef("Name", adVarWChar, 40)});
    for (const Row &r : rows)
        rs->AppendRecord({r.id, r.pid, r.name});
    rs->First();
    return rs;
}

int buildStandardModel(const std::vector<Row> &rows)
{
    QStandardItemModel model;
    std::vector<QStandardItem *> items;
    items.reserve(rows.size());
    QHash<QString, int> rowOf;
    rowOf.reserve(int(rows.size()));
    for (const Row &r : rows) {
        auto *item = new QStandardItem(r.name);
        item->setData(r.id, Qt::UserRole);
        rowOf.insert(r.id.toLower(), int(items.size()));
        items.push_back(item);
    }
    // Same shape: children attached to their parents, top-level rows to the model.
    std::vector<QList<QStandardItem *>> kids(rows.size());
    QList<QStandardItem *> top;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int parent = rowOf.value(rows[i].pid.toLower(), -1);
        if (parent >= 0)
            kids[size_t(parent)].append(items[i]);
        else
            top.append(items[i]);
    }
    for (size_t i = 0; i < rows.size(); ++i)
        if (!kids[i].isEmpty())
            items[i]->appendRows(kids[i]);
    model.invisibleRootItem()->appendRows(top);
    return model.rowCount();
}

void BM_TreeUpdateDataVersusStandardModel(benchmark::State &state)
{
    const std::vector<Row> rows = makeRows();
    TADOQuery query;
    query.setRecordset(recordsetOf(rows));
    double tree = 0, model = 0, treeCpu = 0, modelCpu = 0;
    int nodes = 0;
    // Process CPU time beside wall time: on a shared machine the wall clock is noisy.
    auto cpuMs = [](std::clock_t from) {
        return 1000.0 * double(std::clock() - from) / CLOCKS_PER_SEC;
    };
    for (auto _ : state) {
        TkivTreeView view;
        std::clock_t c0 = std::clock();
        tree = qelbench::msOf([&] {
            view.UpdateData(&query);
            nodes = view.NodeCount();
        });
        treeCpu = cpuMs(c0);
        c0 = std::clock();
        model = qelbench::msOf([&] { benchmark::DoNotOptimize(buildStandardModel(rows)); });
        modelCpu = cpuMs(c0);
    }
    state.counters["nodes"] = nodes;
    state.counters["tree_update_ms"] = tree;
    state.counters["standard_model_ms"] = model;
    state.counters["ratio"] = tree / model; // goal: <= 3
    state.counters["tree_cpu_ms"] = treeCpu;
    state.counters["standard_model_cpu_ms"] = modelCpu;
    state.counters["cpu_ratio"] = treeCpu / modelCpu;
}

BENCHMARK(BM_TreeUpdateDataVersusStandardModel)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

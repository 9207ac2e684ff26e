// The input grid loading 100,000 rows x 10 columns from an in-memory recordset through its
// owner's query handler, plus the first paint, against a QTableView over the recordset
// table model on the same rows. Goal: load and paint under 100 ms, within 2x the view.
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/ado/recordset_model.h"

#include <QHeaderView>
#include <QTableView>
#include <functional>
#include <malloc.h>

namespace
{

constexpr int kRows = 100000;
constexpr int kCols = 10;

TRecordsetPtr makeRows()
{
    std::vector<TFieldDef> defs;
    for (int c = 0; c < kCols; ++c) {
        const int type = c % 3 == 0 ? adInteger : c % 3 == 1 ? adVarWChar : adDouble;
        defs.push_back(MakeFieldDef(QStringLiteral("F%1").arg(c), type, 20));
    }
    auto rs = std::make_shared<TRecordset>(defs);
    rs->ReserveRows(kRows);
    for (int r = 0; r < kRows; ++r) {
        const int row = rs->AddRawRow();
        for (int c = 0; c < kCols; ++c) {
            if (c % 3 == 0)
                rs->SetRawInt(row, c, r * 10 + c);
            else if (c % 3 == 1)
                rs->SetRawText(row, c, QStringLiteral("病人%1-%2").arg(r).arg(c));
            else
                rs->SetRawFloat(row, c, r + c / 4.0);
        }
    }
    return rs;
}

TStringList dictionary()
{
    TStringList lines;
    lines.Add(QStringLiteral("f_Name|f_DisplayName|f_UseState|f_ShowLen|f_DataType"));
    for (int c = 0; c < kCols; ++c)
        lines.Add(QStringLiteral("F%1|列%1|1|80|varchar").arg(c));
    return lines;
}

qint64 heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

struct Figures {
    double load = 0, paint = 0, bytesPerRow = 0, reload = 0;
};

Figures runGrid(const TRecordsetPtr &rows)
{
    Figures f;
    TkivInputGrid grid;
    grid.resize(800, 600);
    grid.InitDict(dictionary());
    grid.OnQelOpenData = [&rows](QObject *, TADOQuery *q) {
        q->setRecordset(rows);
        return true;
    };
    const qint64 before = heapBytes();
    f.load = qelbench::msOf([&] { grid.OpenData(QStringLiteral("select * from rows"), true, false); });
    f.bytesPerRow = double(heapBytes() - before) / kRows;
    f.paint = qelbench::msOf([&] { benchmark::DoNotOptimize(grid.grab()); });
    if (grid.GetUseRowCount() != kRows + 1)
        qFatal("grid holds %d rows", grid.GetUseRowCount() - 1);
    // Loading again over the loaded rows (a form's refresh).
    f.reload = qelbench::msOf(
        [&] { grid.OpenData(QStringLiteral("select * from rows"), true, false); });
    return f;
}

Figures runTableView(const TRecordsetPtr &rows)
{
    Figures f;
    TRecordsetModel model;
    QTableView view;
    view.resize(800, 600);
    const qint64 before = heapBytes();
    f.load = qelbench::msOf([&] {
        model.setRecordset(rows);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.setModel(&model);
    });
    f.bytesPerRow = double(heapBytes() - before) / kRows;
    f.paint = qelbench::msOf([&] { benchmark::DoNotOptimize(view.grab()); });
    return f;
}

void BM_InputGridVersusTableView(benchmark::State &state)
{
    const TRecordsetPtr rows = makeRows();
    Figures g, t;
    for (auto _ : state) {
        g = runGrid(rows);
        t = runTableView(rows);
    }
    state.counters["grid_load_ms"] = g.load;
    state.counters["grid_paint_ms"] = g.paint;
    state.counters["grid_total_ms"] = g.load + g.paint; // goal: < 100
    state.counters["grid_bytes_per_row"] = g.bytesPerRow;
    state.counters["grid_reload_ms"] = g.reload;
    state.counters["view_load_ms"] = t.load;
    state.counters["view_paint_ms"] = t.paint;
    state.counters["view_bytes_per_row"] = t.bytesPerRow;
    state.counters["total_ratio"] = (g.load + g.paint) / (t.load + t.paint); // goal: <= 2
}

BENCHMARK(BM_InputGridVersusTableView)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

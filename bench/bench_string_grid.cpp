// The string grid against a QTableView over a minimal table model of the same strings:
// fill 100,000 rows x 10 columns, paint the first screen, jump to the last row and paint.
// Goal: the grid's first paint under 100 ms and within 2x the table view.
#include "bench/bench_widgets.h"
#include "platform/vcl/widgets/string_grid.h"

#include "bench/strings_model.h"

#include <QHeaderView>
#include <QTableView>
#include <vector>

namespace
{

constexpr int kRows = 100000;
constexpr int kCols = 10;

QString cellText(int c, int r)
{
    return QStringLiteral("R%1C%2").arg(r).arg(c);
}


struct Figures {
    double fill = 0, firstPaint = 0, lastPaint = 0;
};

Figures runGrid()
{
    Figures f;
    TStringGrid grid;
    grid.resize(800, 600);
    f.fill = qelbench::msOf([&] {
        grid.setColCount(kCols);
        grid.setRowCount(kRows);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                grid.setCells(c, r, cellText(c, r));
    });
    // grab() paints the whole widget whether or not a screen shows it.
    f.firstPaint = qelbench::msOf([&] { benchmark::DoNotOptimize(grid.grab()); });
    f.lastPaint = qelbench::msOf([&] {
        grid.setRow(kRows - 1);
        benchmark::DoNotOptimize(grid.grab());
    });
    return f;
}

Figures runTableView()
{
    Figures f;
    StringsModel model(kRows, kCols);
    QTableView view;
    view.resize(800, 600);
    f.fill = qelbench::msOf([&] {
        model.cells.resize(size_t(kRows) * kCols);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                model.cells[size_t(r) * kCols + size_t(c)] = cellText(c, r);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.setModel(&model);
    });
    f.firstPaint = qelbench::msOf([&] { benchmark::DoNotOptimize(view.grab()); });
    f.lastPaint = qelbench::msOf([&] {
        view.setCurrentIndex(model.index(kRows - 1, 0));
        view.scrollToBottom();
        benchmark::DoNotOptimize(view.grab());
    });
    return f;
}

void BM_StringGridVersusTableView(benchmark::State &state)
{
    Figures g, t;
    for (auto _ : state) {
        g = runGrid();
        t = runTableView();
    }
    state.counters["grid_fill_ms"] = g.fill;
    state.counters["grid_first_paint_ms"] = g.firstPaint; // goal: < 100
    state.counters["grid_last_paint_ms"] = g.lastPaint;
    state.counters["view_fill_ms"] = t.fill;
    state.counters["view_first_paint_ms"] = t.firstPaint;
    state.counters["view_last_paint_ms"] = t.lastPaint;
    state.counters["first_paint_ratio"] = g.firstPaint / t.firstPaint; // goal: <= 2
    state.counters["last_paint_ratio"] = g.lastPaint / t.lastPaint;
    state.counters["fill_ratio"] = g.fill / t.fill;
}

BENCHMARK(BM_StringGridVersusTableView)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

// The input grid's cell drawing against a QTableView over a simple model of the same texts:
// 100,000 loaded rows of 10 text columns, a 1920 x 1080 cell area with bands and a
// selection; one full repaint, and one scroll step with its repaint.
// Goal: under 16 ms a frame, within 1.5x the table view.
#include "bench/bench_widgets.h"
#include "bench/strings_model.h"
#include "controls/grids/inputgrid/input_grid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <functional>
#include <vector>

namespace
{

constexpr int kRows = 100000;
constexpr int kCols = 10;
constexpr int kColWidth = 190;
constexpr int kRowHeight = 20;
constexpr int kFrames = 30;
const QSize kArea(1920, 1080);

QString cellText(int c, int r)
{
    return QStringLiteral("病人%1 项目%2").arg(r).arg(c);
}

QString fieldName(int c)
{
    return QStringLiteral("F%1").arg(c);
}

double msPerFrame(const std::function<void()> &frame)
{
    frame(); // warm the caches once
    return qelbench::msOf([&] {
               for (int i = 0; i < kFrames; ++i)
                   frame();
           }) /
           kFrames;
}

struct Figures {
    double repaint = 0, scroll = 0;
};

Figures runInputGrid()
{
    TkivInputGrid grid;
    TStringList dict;
    dict.Add(QStringLiteral("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType"));
    for (int c = 0; c < kCols; ++c)
        dict.Add(QStringLiteral("%1|项目%2|1|%2|%3|varchar").arg(fieldName(c)).arg(c).arg(kColWidth));
    grid.InitDict(dict);
    grid.setRowCount(kRows + 1);
    for (int r = 1; r <= kRows; ++r) {
        TQelRowObject *obj = nullptr;
        grid.CheckObject(r, obj);
        for (int c = 0; c < kCols; ++c)
            obj->AValue.Add(fieldName(c) + QLatin1Char('=') + cellText(c, r));
    }
    grid.Loaded();
    grid.resize(kArea + QSize(2 * grid.frameWidth(), 2 * grid.frameWidth()));
    grid.setSelection(TGridRect{1, 5, kCols, 8});
    QWidget *area = grid.viewport();
    Figures f;
    f.repaint = msPerFrame([&] { benchmark::DoNotOptimize(area->grab()); });
    f.scroll = msPerFrame([&] {
        grid.setTopRow(grid.TopRow() + 1);
        benchmark::DoNotOptimize(area->grab());
    });
    return f;
}

Figures runTableView()
{
    StringsModel model(kRows, kCols);
    model.cells.resize(size_t(kRows) * kCols);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            model.cells[size_t(r) * kCols + size_t(c)] = cellText(c, r + 1);
    QTableView view;
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(kRowHeight);
    view.horizontalHeader()->setDefaultSectionSize(kColWidth);
    view.setAlternatingRowColors(true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setModel(&model);
    view.resize(kArea + QSize(2 * view.frameWidth(), 2 * view.frameWidth()));
    view.selectionModel()->select(
        QItemSelection(model.index(4, 0), model.index(7, kCols - 1)),
        QItemSelectionModel::Select);
    QWidget *area = view.viewport();
    Figures f;
    f.repaint = msPerFrame([&] { benchmark::DoNotOptimize(area->grab()); });
    f.scroll = msPerFrame([&] {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 1);
        benchmark::DoNotOptimize(area->grab());
    });
    return f;
}

void BM_InputGridVersusTableView(benchmark::State &state)
{
    Figures g, t;
    for (auto _ : state) {
        g = runInputGrid();
        t = runTableView();
    }
    state.counters["grid_repaint_ms"] = g.repaint; // goal: < 16
    state.counters["grid_scroll_ms"] = g.scroll;   // goal: < 16
    state.counters["view_repaint_ms"] = t.repaint;
    state.counters["view_scroll_ms"] = t.scroll;
    state.counters["repaint_ratio"] = g.repaint / t.repaint; // goal: <= 1.5
    state.counters["scroll_ratio"] = g.scroll / t.scroll;    // goal: <= 1.5
}

BENCHMARK(BM_InputGridVersusTableView)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

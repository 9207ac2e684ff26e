// Sorting 100,000 input-grid rows by two keys (a department text, then an age number):
// through a Ctrl+click on a title (the second key) and through the field sort, against
// std::sort of the same key tuples with the same collator.
// Goal: both grid sorts within 5x the reference.
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"

#include <QCollator>
#include <QLocale>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>
#include <vector>

namespace
{

// 100,000 data rows. Row 0 of the grid is the title row that clickTitle presses, so fill sets
// kRows + 1 rows and writes data into rows 1 to kRows.
constexpr int kRows = 100000;

// Two parallel vectors. Index i holds the department and age text of grid row i + 1, and
// makeSource fills each to kRows entries.
struct Source {
    std::vector<QString> dept;
    std::vector<QString> age;
};

// A fixed seed makes every run and iteration sort the same data. Each department is one of 20
// names plus a number from 0 to 49, so there are at most 1,000 distinct first keys. That leaves
// about 100 rows per key, and the age from 0 to 99 must break the ties.
Source makeSource()
{
    const QStringList depts = {"内科", "外科", "儿科", "妇产科", "眼科", "耳鼻喉科", "口腔科",
                               "皮肤科", "骨科", "神经内科", "心内科", "呼吸科", "消化科",
                               "肾内科", "Oncology", "ICU", "急诊科", "康复科", "中医科", "麻醉科"};
    QRandomGenerator rng(20261213);
    Source s;
    for (int i = 0; i < kRows; ++i) {
        s.dept.push_back(depts[int(rng.bounded(depts.size()))] +
                         QString::number(rng.bounded(50)));
        s.age.push_back(QString::number(rng.bounded(100)));
    }
    return s;
}

// DEPT has show order 1 and AGE show order 2, the column numbers that SetSort(1, ...) and
// clickTitle(g, 2, ...) address below.
TStringList dict()
{
    TStringList lines;
    lines.Add("f_Name|f_DisplayName|f_UseState|f_ShowOrder|f_ShowLen|f_DataType|f_SQL|f_Align");
    lines.Add("DEPT|科室|1|1|80|varchar||0");
    lines.Add("AGE|年龄|1|2|60|int||1");
    return lines;
}

void fill(TkivInputGrid &g, const Source &s)
{
    g.setRowCount(kRows + 1);
    for (int r = 1; r <= kRows; ++r) {
        TQelRowObject *obj = nullptr;
        g.CheckObject(r, obj);
        obj->InitData(true);
        obj->AValue.Add("DEPT=" + s.dept[size_t(r - 1)]);
        obj->AValue.Add("AGE=" + s.age[size_t(r - 1)]);
    }
}

// Sends a press and then a release at the centre of the title cell of col. sendEvent delivers
// synchronously, so the grid has handled the click when this returns. The release reports no
// buttons held.
void clickTitle(TkivInputGrid &g, int col, Qt::KeyboardModifiers mods)
{
    const QPoint p = g.CellRect(col, 0).center();
    const QPoint global = g.viewport()->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, mods);
    QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton,
                        mods);
    QApplication::sendEvent(g.viewport(), &press);
    QApplication::sendEvent(g.viewport(), &release);
}

void BM_SortTwoKeys(benchmark::State &state)
{
    // Built once outside the loop, so generating the data is never timed.
    const Source source = makeSource();
    double title = 0, field = 0, reference = 0;
    for (auto _ : state) {
        // A fresh grid each iteration, so no sort state carries over between rounds.
        TkivInputGrid g;
        g.InitDict(dict());
        g.setQelSortTitle(true);
        g.resize(600, 400);
        g.show();
        fill(g, source);
        // DEPT becomes the first key before the timed Ctrl+click on AGE. The check that follows
        // confirms that column 2 ended up at sort index 1.
        g.SetSort(1, true);
        title = qelbench::msOf([&] { clickTitle(g, 2, Qt::ControlModifier); });
        if (g.GetSortIndex(2) != 1)
            state.SkipWithError("the title click did not add the second key");

        // Refilled so the field sort starts from the unsorted source order rather than from the
        // title sort's result.
        fill(g, source);
        field = qelbench::msOf([&] { g.QelSort("DEPT|AGE", "1|1", "0|1"); });

        // The collator and the key tuples are built outside the timed lambda. Age becomes a double
        // so the second key compares numerically: "9" sorts before "10".
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::pair<QString, double>> keys;
        keys.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            keys.emplace_back(source.dept[size_t(i)], source.age[size_t(i)].toDouble());
        reference = qelbench::msOf([&] {
            std::sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
                const int c = collator.compare(a.first, b.first);
                // Orders by department through the collator and falls back to age only on a tie.
                return c != 0 ? c < 0 : a.second < b.second;
            });
        });
        benchmark::DoNotOptimize(keys.data());
    }
    // Each iteration overwrites the three figures, so the counters report the last of the three
    // rounds.
    state.counters["title_click_ms"] = title;
    state.counters["field_sort_ms"] = field;
    state.counters["std_sort_ms"] = reference;
    state.counters["title_click_ratio"] = title / reference; // goal: <= 5
    state.counters["field_sort_ratio"] = field / reference;  // goal: <= 5
}

BENCHMARK(BM_SortTwoKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

// One keystroke of a cache-mode lookup edit over 50,000 cached rows (list built and the
// drop-down filled, top count 0 and 100) against a plain loop of QString::contains over
// the same strings. Goal: under 50 ms a keystroke and within 3x the plain loop.
#include "bench/bench_widgets.h"
#include "controls/grids/edits/buttoned_edit.h"
#include "core/data/query_cache.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr int kRows = 50000;
const QString kTyped = QStringLiteral("zhk");

struct Names {
    QStringList name, pinyin, wb;
};

// Names of two to four syllables; about one row in a hundred holds "zhk" somewhere.
Names makeNames()
{
    static const char *syllables[][2] = {{"张", "zh"}, {"王", "w"}, {"李", "l"},  {"康", "k"},
                                         {"片", "p"},  {"胶", "j"}, {"囊", "n"},  {"注", "zh"},
                                         {"射", "sh"}, {"液", "y"}, {"颗", "k"},  {"粒", "l"}};
    Names n;
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int r = 0; r < kRows; ++r) {
        QString name, py, wb;
        const int len = 2 + int(next() % 3);
        for (int i = 0; i < len; ++i) {
            const auto &s = syllables[next() % 12];
            name += QString::fromUtf8(s[0]);
            py += QLatin1String(s[1]);
            wb += QChar(QLatin1Char('a' + char(next() % 26)));
        }
        n.name << name;
        n.pinyin << py;
        n.wb << wb;
    }
    return n;
}

void BM_LookupCacheSearchVersusPlainLoop(benchmark::State &state)
{
    const Names names = makeNames();
    TADOQuery q;
    auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
        MakeFieldDef("code", adVarChar, 20), MakeFieldDef("name", adVarWChar, 60),
        MakeFieldDef("pinyin", adVarChar, 20), MakeFieldDef("wb", adVarChar, 20),
        MakeFieldDef("kind", adVarChar, 4)});
    for (int r = 0; r < kRows; ++r)
        rs->AppendRecord({QStringLiteral("C%1").arg(r, 5, 10, QLatin1Char('0')), names.name[r],
                          names.pinyin[r], names.wb[r], QStringLiteral("A")});
    q.setRecordset(rs);
    TQelCacheData cache(QStringLiteral("Bench"), QStringLiteral("kind"), QString());
    cache.BuildDataList(&q);

    TkivButtonedEdit edit;
    edit.QelDataCacheParam()->Assign(cache.GetCacheParam(QStringLiteral("A")));
    cache.OpenData(edit.DataSet());
    edit.QelFilterField = QStringLiteral("name|pinyin|wb");
    edit.QelShowField = QStringLiteral("code|name|pinyin");

    // The best of the runs: the machine is shared, and the best is the least disturbed.
    double searchAll = 1e9, searchTop = 1e9, loop = 1e9, listOnly = 1e9;
    int hitsEdit = 0, hitsLoop = 0;
    for (auto _ : state) {
        edit.QelShowTopCount = 0;
        searchAll = std::min(searchAll, qelbench::msOf([&] { edit.FillDropDownGrid(kTyped); }));
        hitsEdit = int(edit.ListRows().size());
        edit.QelShowTopCount = 100;
        searchTop = std::min(searchTop, qelbench::msOf([&] { edit.FillDropDownGrid(kTyped); }));
        listOnly = std::min(listOnly, qelbench::msOf([&] { edit.LoadListData(kTyped); }));
        loop = std::min(loop, qelbench::msOf([&] {
            hitsLoop = 0;
            for (int r = 0; r < kRows; ++r)
                if (names.name[r].contains(kTyped, Qt::CaseInsensitive)
                    || names.pinyin[r].contains(kTyped, Qt::CaseInsensitive)
                    || names.wb[r].contains(kTyped, Qt::CaseInsensitive))
                    ++hitsLoop;
        }));
    }
    if (hitsEdit != hitsLoop)
        state.SkipWithError("the edit and the loop found different rows");
    state.counters["rows_found"] = hitsEdit;
    state.counters["search_top0_ms"] = searchAll;  // goal: < 50
    state.counters["search_top100_ms"] = searchTop; // goal: < 50
    state.counters["plain_loop_ms"] = loop;
    // The search alone (the list rows built), without the drop-down's cells.
    state.counters["list_only_ms"] = listOnly;
    state.counters["ratio_top0"] = searchAll / loop; // goal: <= 3
    state.counters["ratio_top100"] = searchTop / loop;
}

BENCHMARK(BM_LookupCacheSearchVersusPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

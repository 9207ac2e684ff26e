// The data grid loading 100,000 rows x 10 columns from a record cursor plus the first
// paint, then filtering one column to 5 of its 20 values, against a QTableView over a
// QSortFilterProxyModel on the same rows. Goal: each step within 2x of the view.
//
// Filter references: the fair one is a proxy that tests set membership and re-filters in
// one layout change (filter_ratio); the proxy's own regular-expression filter, which
// removes ~30,000 separate row ranges and makes the view handle each, is reported beside
// it (regex_filter_ratio) and is no measure of filtering.
//
// Loading: the measured cursor is the recordset cursor over the view's own (frozen) rows,
// which the grid keeps; a cursor of any other kind is copied (copied_load_ratio), and its
// fair reference is a view whose model copies the same cursor's texts before showing them
// (copying_view_load_paint_ms, copied_vs_copying_view_ratio).
//
// Reloading and closing: grid_reload_paint_ms loads the copied rows again into the grid
// that holds them, grid_close_ms is the time that grid takes to go away (both once made cell
// storage for every row just before dropping it).
//
// Each figure is the median of alternated rounds: single runs on a loaded machine move a lot.
#include "bench/bench_widgets.h"
#include "bench/strings_model.h"
#include "controls/grids/crmgrid/crm_grid.h"
#include "core/data/qel_db.h"
#include "core/data/qel_recordset_db.h"
#include "platform/ado/recordset.h"
#include "platform/ado/recordset_model.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <memory>
#include <vector>

namespace
{

constexpr int kRows = 100000;
constexpr int kCols = 10;

QString cellText(int r, int c)
{
    if (c == 3)
        return QStringLiteral("科室%1").arg(r % 20);
    if (c % 3 == 1)
        return QStringLiteral("病人%1-%2").arg(r).arg(c);
    return QString::number(r * 10 + c);
}

// Every cell's text, made once: the view's recordset is filled before its clock starts,
// so the grid's cursor must not spend its time making texts either.
using Cells = std::vector<QString>;

Cells makeCells()
{
    Cells cells;
    cells.reserve(size_t(kRows) * kCols);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            cells.push_back(cellText(r, c));
    return cells;
}

// A cursor that is not a recordset: the grid copies its texts.
class BenchCursor : public TQelDB
{
public:
    explicit BenchCursor(const Cells &cells) : m_cells(cells) {}
    quint32 GetRecordCount() const override { return kRows; }
    quint16 GetFieldCount() const override { return kCols; }
    bool move(quint32 recNo) override { return recNo < quint32(kRows); }
    QString GetValue(quint16 col, qint64 recNo) const override
    {
        const qint64 row = recNo < 0 ? qint64(FRecNo) : recNo;
        return m_cells[size_t(row) * kCols + col];
    }
    QString getFieldName(int col) const override { return QStringLiteral("F%1").arg(col); }
    int getFieldIndex(const QString &name) const override
    {
        return name.startsWith('F') ? name.mid(1).toInt() : -1;
    }

private:
    const Cells &m_cells;
};

TRecordsetPtr makeRows(const Cells &cells)
{
    std::vector<TFieldDef> defs;
    for (int c = 0; c < kCols; ++c)
        defs.push_back(MakeFieldDef(QStringLiteral("F%1").arg(c), adVarWChar, 20));
    auto rs = std::make_shared<TRecordset>(defs);
    rs->ReserveRows(kRows);
    for (int r = 0; r < kRows; ++r) {
        const int row = rs->AddRawRow();
        for (int c = 0; c < kCols; ++c)
            rs->SetRawText(row, c, cells[size_t(r) * kCols + c]);
    }
    rs->RawRowsChanged();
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

const QStringList kAccepted = {"科室1", "科室3", "科室5", "科室7", "科室9"};

struct Figures {
    double load = 0, filter = 0, regexFilter = 0, copyingLoad = 0, reload = 0, close = 0;
};

// Keeps the rows whose column 3 text is one of the accepted values; a new set re-filters
// every row in one layout change.
class MembershipProxy : public QSortFilterProxyModel
{
public:
    void setAccepted(QSet<QString> values)
    {
        m_accepted = std::move(values);
        invalidate();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        return m_accepted.isEmpty() ||
               m_accepted.contains(sourceModel()->index(row, 3, parent).data().toString());
    }

private:
    QSet<QString> m_accepted;
};

Figures runGrid(TQelDB &cursor)
{
    Figures f;
    auto owned = std::make_unique<TCrmGrid>();
    TCrmGrid &grid = *owned;
    grid.resize(800, 600);
    grid.InitDict(dictionary());
    grid.setQelDataFilter(true);
    f.load = qelbench::msOf([&] {
        grid.UpdateData(&cursor);
        benchmark::DoNotOptimize(grid.grab());
    });
    TStringList accepted;
    for (const QString &v : kAccepted)
        accepted.Add(v);
    grid.SetFilterData(grid.GetFieldCol(QStringLiteral("F3")), &accepted);
    f.filter = qelbench::msOf([&] {
        grid.ApplyFilterData();
        benchmark::DoNotOptimize(grid.grab());
    });
    int shown = 0;
    for (int r = 1; r < grid.GetUseRowCount(); ++r)
        shown += grid.RowHeights(r) > 0;
    if (shown != kRows / 4)
        qFatal("grid shows %d rows", shown);
    f.reload = qelbench::msOf([&] {
        grid.UpdateData(&cursor);
        benchmark::DoNotOptimize(grid.grab());
    });
    f.close = qelbench::msOf([&] { owned.reset(); });
    return f;
}

Figures runView(const TRecordsetPtr &rows, TQelDB &cursor)
{
    Figures f;
    {
        TRecordsetModel model;
        MembershipProxy proxy;
        QTableView view;
        view.resize(800, 600);
        f.load = qelbench::msOf([&] {
            model.setRecordset(rows);
            proxy.setSourceModel(&model);
            view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            view.setModel(&proxy);
            benchmark::DoNotOptimize(view.grab());
        });
        f.filter = qelbench::msOf([&] {
            proxy.setAccepted(QSet<QString>(kAccepted.begin(), kAccepted.end()));
            benchmark::DoNotOptimize(view.grab());
        });
        if (proxy.rowCount() != kRows / 4)
            qFatal("view shows %d rows", proxy.rowCount());
    }
    {
        TRecordsetModel model;
        QSortFilterProxyModel proxy;
        QTableView view;
        view.resize(800, 600);
        model.setRecordset(rows);
        proxy.setSourceModel(&model);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.setModel(&proxy);
        benchmark::DoNotOptimize(view.grab());
        f.regexFilter = qelbench::msOf([&] {
            proxy.setFilterKeyColumn(3);
            proxy.setFilterRegularExpression(
                QRegularExpression(QStringLiteral("^(%1)$").arg(kAccepted.join('|')),
                                   QRegularExpression::CaseInsensitiveOption));
            benchmark::DoNotOptimize(view.grab());
        });
    }
    {
        // A view that cannot keep the cursor's rows either: its model copies the texts.
        StringsModel model(kRows, kCols);
        QTableView view;
        view.resize(800, 600);
        f.copyingLoad = qelbench::msOf([&] {
            model.cells.reserve(size_t(kRows) * kCols);
            cursor.First();
            for (quint32 r = 0; r < cursor.RecordCount(); ++r) {
                for (int c = 0; c < kCols; ++c)
                    model.cells.push_back(cursor.GetValue(quint16(c)));
                cursor.Next();
            }
            view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            view.setModel(&model);
            benchmark::DoNotOptimize(view.grab());
        });
    }
    return f;
}

void BM_CrmGridVersusFilterProxy(benchmark::State &state)
{
    const Cells cells = makeCells();
    const TRecordsetPtr rows = makeRows(cells);
    rows->Freeze();
    TQelRecordsetDB kept(rows);
    BenchCursor copied(cells);
    std::vector<Figures> gs, cs, vs;
    for (auto _ : state) {
        gs.push_back(runGrid(kept));
        cs.push_back(runGrid(copied));
        vs.push_back(runView(rows, copied));
    }
    const auto med = [](const std::vector<Figures> &runs, double Figures::*figure) {
        std::vector<double> v;
        for (const Figures &f : runs)
            v.push_back(f.*figure);
        return qelbench::median(std::move(v));
    };
    const double gLoad = med(gs, &Figures::load), gFilter = med(gs, &Figures::filter);
    const double vLoad = med(vs, &Figures::load), vFilter = med(vs, &Figures::filter);
    const double vRegex = med(vs, &Figures::regexFilter);
    const double cLoad = med(cs, &Figures::load), vCopying = med(vs, &Figures::copyingLoad);
    state.counters["grid_load_paint_ms"] = gLoad;
    state.counters["grid_filter_ms"] = gFilter;
    state.counters["view_load_paint_ms"] = vLoad;
    state.counters["view_filter_ms"] = vFilter;
    state.counters["load_ratio"] = gLoad / vLoad;       // goal: <= 2
    state.counters["filter_ratio"] = gFilter / vFilter; // goal: <= 2
    state.counters["regex_view_filter_ms"] = vRegex;
    state.counters["regex_filter_ratio"] = gFilter / vRegex;
    // The copying road: against the view over the kept rows (goal <= 2) and against a view
    // that copies the same cursor.
    state.counters["copied_load_paint_ms"] = cLoad;
    state.counters["copied_load_ratio"] = cLoad / vLoad;
    state.counters["copying_view_load_paint_ms"] = vCopying;
    state.counters["copied_vs_copying_view_ratio"] = cLoad / vCopying;
    state.counters["grid_reload_paint_ms"] = med(cs, &Figures::reload);
    state.counters["grid_close_ms"] = med(cs, &Figures::close);
}

BENCHMARK(BM_CrmGridVersusFilterProxy)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

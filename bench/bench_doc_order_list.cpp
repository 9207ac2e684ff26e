// The doctor's order list: 5,000 order lines in 1,500 groups loaded into the list grid and
// merged (sheets, group columns, the check column, brackets) inside one update bracket,
// against filling the same grid with the same rows without merging. One figure: the ratio
// of the merged load to the plain fill. Goal: at most 2.
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "modules/inpatient/orders/doctor/order_list.h"
#include "modules/inpatient/form_table.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

// This program is no module library; its table is QelInpatient's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::inpatient::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

constexpr int kLines = 5000;
constexpr int kGroups = 1500;

const char *const kFields[] = {"advDtlID", "code",     "groupno",  "execode",   "istate",
                               "lpaint",   "itemname", "rpaint",   "patname",   "docname",
                               "frequencyname", "usage", "deptname", "startdate", "qxname",
                               "state",    "fcount",   "jfname"};

TRecordsetPtr makeLines()
{
    std::vector<TFieldDef> defs;
    for (const char *f : kFields)
        defs.push_back(MakeFieldDef(QLatin1String(f), adVarWChar, 40));
    auto rs = std::make_shared<TRecordset>(defs);
    rs->ReserveRows(kLines);
    // Groups of 3 or 4 lines, 10 groups to a sheet; the rest are single lines.
    int line = 0;
    for (int g = 0; line < kLines; ++g) {
        const int size = g < kGroups ? (line + 4 * (kGroups - g) <= kLines ? 4 : 3) : 1;
        for (int i = 0; i < size && line < kLines; ++i, ++line) {
            const int row = rs->AddRawRow();
            const QString values[] = {
                QString::number(90000000 + line), QStringLiteral("YZ%1").arg(g / 10),
                QString::number(50000 + g),       QString(),
                QStringLiteral("1"),              QString(),
                QStringLiteral("药品%1").arg(line), QString(),
                QStringLiteral("病人%1").arg(g / 40), QStringLiteral("医生"),
                QStringLiteral("每日三次"),       QStringLiteral("静滴"),
                QStringLiteral("内科"),           QStringLiteral("2026-12-14 08:00:00"),
                QStringLiteral("长期"),           QStringLiteral("已校对"),
                QString(),                        QString()};
            for (int c = 0; c < int(std::size(values)); ++c)
                rs->SetRawText(row, c, values[c]);
        }
    }
    return rs;
}

TStringList dictionary()
{
    TStringList lines;
    lines.Add(QStringLiteral("f_Name|f_DisplayName|f_UseState|f_ShowLen|f_DataType"));
    for (const char *f : kFields)
        lines.Add(QStringLiteral("%1|%1|1|60|varchar").arg(QLatin1String(f)));
    return lines;
}

double loadOnce(const TRecordsetPtr &rows, bool merge)
{
    TkivInputGrid grid;
    grid.resize(1000, 600);
    grid.setQelCheckBoxed(true);
    grid.InitDict(dictionary());
    grid.OnQelOpenData = [&rows](QObject *, TADOQuery *q) {
        q->setRecordset(rows);
        return true;
    };
    // Both end with the grid painted once, as the list shows after its update bracket.
    const double ms = qelbench::msOf([&] {
        {
            TkivInputGrid::UpdateScope scope(&grid);
            grid.OpenData(QStringLiteral("select * from lines"), true, false);
            if (merge)
                qel::inpatient::MergeDocListGroups(&grid, false);
        }
        benchmark::DoNotOptimize(grid.grab());
    });
    if (grid.GetUseRowCount() != kLines + 1)
        qFatal("grid holds %d rows", grid.GetUseRowCount() - 1);
    if (merge && grid.QelMergeCells().empty())
        qFatal("nothing merged");
    return ms;
}

// The two loads alternate and each figure is the median of its rounds: one round on a
// loaded machine moves a lot.
void BM_DocOrderListMergedAgainstPlainFill(benchmark::State &state)
{
    const TRecordsetPtr rows = makeLines();
    std::vector<double> merged, plain;
    for (auto _ : state) {
        plain.push_back(loadOnce(rows, false));
        merged.push_back(loadOnce(rows, true));
    }
    const double p = qelbench::median(plain), m = qelbench::median(merged);
    state.counters["plain_ms"] = p;
    state.counters["merged_ms"] = m;
    state.counters["ratio"] = m / p; // goal: <= 2
}

BENCHMARK(BM_DocOrderListMergedAgainstPlainFill)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

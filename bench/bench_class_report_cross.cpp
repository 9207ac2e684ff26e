// The class report's cross table against the plainest way to the same figures: 100,000
// records (500 keys x 40 cross values) summed into the cross table, written into the frame's
// data grid (columns made per cross value, sum row) and painted, against summing them into a
// std::unordered_map and filling the same kind of grid, laid out beforehand, with the same
// rows. One figure: the ratio of the two times. Goal: at most 2.
#include "bench/bench_widgets.h"
#include "controls/grids/crmgrid/crm_grid.h"
#include "framework/pop_condition.h"
#include "modules/startup/reports/startup_table.h"
#include "modules/startup/reports/class_report.h"
#include "platform/vcl/string_list.h"

#include <string>
#include <unordered_map>
#include <vector>

// This program is no module library; its table is the report module's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::startup::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

constexpr int kKeys = 500;
constexpr int kCross = 40;
constexpr int kRecords = 100000;

TStringList column(const QString &name, const QString &caption, int order)
{
    TStringList d;
    d.Add(QStringLiteral("f_name=") + name);
    d.Add(QStringLiteral("f_displayname=") + caption);
    d.Add(QStringLiteral("f_ShowLen=80"));
    d.Add(QStringLiteral("f_usestate=1"));
    d.Add(QStringLiteral("f_datatype=money"));
    d.Add(QStringLiteral("f_ShowOrder=") + QString::number(order));
    return d;
}

struct Record {
    QString key, cross, number;
};

std::vector<Record> records()
{
    std::vector<Record> out;
    out.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        out.push_back({QStringLiteral("科室%1").arg(i % kKeys),
                       QStringLiteral("项目%1").arg((i / kKeys) % kCross),
                       QString::number((i % 97) * 1.25)});
    return out;
}

double crossTable(const std::vector<Record> &rs)
{
    return qelbench::msOf([&] {
        qel::startup::TCrossTable t;
        QStringList key(QString{});
        for (const Record &r : rs) {
            key[0] = r.key;
            t.Add(key, r.cross, r.number);
        }
        TCrmGrid grid;
        grid.resize(800, 600);
        grid.setQelSumVisible(true);
        grid.InitDefaultDictHead();
        grid.SetDict(column(QStringLiteral("key"), QStringLiteral("科室"), 0), false);
        qel::startup::TClassColumn cross;
        cross.dataType = QStringLiteral("money");
        t.Fill(grid, {QStringLiteral("key")}, cross);
        benchmark::DoNotOptimize(grid.grab());
    });
}

double plainMap(const std::vector<Record> &rs)
{
    return qelbench::msOf([&] {
        std::unordered_map<std::string, double> sums;
        for (const Record &r : rs)
            sums[(r.key + QLatin1Char('\x1f') + r.cross).toStdString()] += r.number.toDouble();
        TCrmGrid grid;
        grid.resize(800, 600);
        grid.setQelSumVisible(true);
        grid.InitDefaultDictHead();
        QStringList names{QStringLiteral("key")};
        grid.SetDict(column(names[0], QStringLiteral("科室"), 0), false);
        for (int c = 0; c < kCross; ++c) {
            names << QStringLiteral("f_项目%1").arg(c);
            grid.SetDict(column(names.last(), names.last().mid(2), c + 1), false);
        }
        std::vector<QStringList> rows;
        for (int k = 0; k < kKeys; ++k) {
            const QString key = QStringLiteral("科室%1").arg(k);
            QStringList row{key};
            for (int c = 0; c < kCross; ++c) {
                const auto it =
                    sums.find((key + QLatin1Char('\x1f') + QStringLiteral("项目%1").arg(c))
                                  .toStdString());
                row << (it == sums.end() ? QString() : QString::number(it->second));
            }
            rows.push_back(std::move(row));
        }
        TQelRowsDB db(names, std::move(rows));
        grid.UpdateData(&db);
        benchmark::DoNotOptimize(grid.grab());
    });
}

void BM_CrossTableVersusPlainMap(benchmark::State &state)
{
    const std::vector<Record> rs = records();
    double cross = 1e18, plain = 1e18;
    for (auto _ : state) {
        cross = std::min(cross, crossTable(rs));
        plain = std::min(plain, plainMap(rs));
    }
    state.counters["cross_ms"] = cross;
    state.counters["plain_ms"] = plain;
    state.counters["ratio"] = cross / plain; // goal: <= 2
}

BENCHMARK(BM_CrossTableVersusPlainMap)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

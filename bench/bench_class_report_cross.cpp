// The class report's cross table against the plainest way to the same figures: records
// summed into the cross table, written into the frame's data grid (columns made per cross
// value, sum row) and painted, against summing them into a std::unordered_map and filling
// the same kind of grid, its columns loaded in one go, with the same rows. Two shapes:
// 100,000 records of 500 keys x 40 cross values, and 20,000 records of 10 keys x 2,000 cross
// values (a wide table, where laying the columns out per attribute took minutes). One figure
// each: the ratio of the two times. Goal: at most 2.
#include "bench/bench_widgets.h"
#include "controls/grids/crmgrid/crm_grid.h"
#include "framework/pop_condition.h"
#include "modules/startup/startup_table.h"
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

struct Shape {
    int keys, cross, records;
};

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

std::vector<Record> records(const Shape &s)
{
    std::vector<Record> out;
    out.reserve(size_t(s.records));
    for (int i = 0; i < s.records; ++i)
        out.push_back({QStringLiteral("科室%1").arg(i % s.keys),
                       QStringLiteral("项目%1").arg((i / s.keys) % s.cross),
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

double plainMap(const std::vector<Record> &rs, const Shape &s)
{
    return qelbench::msOf([&] {
        std::unordered_map<std::string, double> sums;
        for (const Record &r : rs)
            sums[(r.key + QLatin1Char('\x1f') + r.cross).toStdString()] += r.number.toDouble();
        TCrmGrid grid;
        grid.resize(800, 600);
        grid.setQelSumVisible(true);
        grid.InitDefaultDictHead();
        // Every column in one load: head, then one "|" line per column in head order.
        const TStringList head = grid.QelDictArr().front();
        TStringList dict;
        auto addLine = [&dict](const TStringList &values) {
            TStringList line;
            line.setDelimiter(QLatin1Char('|'));
            for (int i = 0; i < values.Count(); ++i)
                line.Add(values[i]);
            dict.Add(line.DelimitedText());
        };
        addLine(head);
        QStringList names;
        for (int c = 0; c <= s.cross; ++c) {
            names << (c == 0 ? QStringLiteral("key") : QStringLiteral("f_项目%1").arg(c - 1));
            const TStringList lines = column(names.last(), names.last(), c);
            TStringList values;
            for (int i = 0; i < head.Count(); ++i)
                values.Add(lines.Values(head[i]));
            addLine(values);
        }
        grid.InitDict(dict);
        std::vector<QStringList> rows;
        for (int k = 0; k < s.keys; ++k) {
            const QString key = QStringLiteral("科室%1").arg(k);
            QStringList row{key};
            for (int c = 0; c < s.cross; ++c) {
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

void crossVersusPlain(benchmark::State &state, const Shape &shape)
{
    const std::vector<Record> rs = records(shape);
    double cross = 1e18, plain = 1e18;
    for (auto _ : state) {
        cross = std::min(cross, crossTable(rs));
        plain = std::min(plain, plainMap(rs, shape));
    }
    state.counters["cross_ms"] = cross;
    state.counters["plain_ms"] = plain;
    state.counters["ratio"] = cross / plain; // goal: <= 2
}

void BM_CrossTableVersusPlainMap(benchmark::State &state)
{
    crossVersusPlain(state, {500, 40, 100000});
}

void BM_WideCrossTableVersusPlainMap(benchmark::State &state)
{
    crossVersusPlain(state, {10, 2000, 20000});
}

BENCHMARK(BM_CrossTableVersusPlainMap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WideCrossTableVersusPlainMap)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

// A long-term order sheet of 2,000 orders prepared (every page) along the order window's
// print path (the line range, the two data sets over the work table and the print map, the
// report driver's preview run), against the same rows and print information handed to the
// same template through the report layer directly and shown in the same preview widget (its
// page rendering is most of either run). One figure: the ratio; goal at most 1.5.
#include "bench/bench_widgets.h"
#include "core/data/qel_data_set.h"
#include "core/text/qel_map.h"
#include "framework/frx_rep_ex.h"
#include "framework/qel_form.h"
#include "modules/inpatient/orders/print/advice_sheet.h"
#include "platform/report/report.h"
#include "platform/report/widgets/report_preview.h"
#include "tests/support/source_paths.h"

// The benchmark is no module library and opens no window by privilege id.
TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    isFind = false;
    return nullptr;
}

namespace
{

constexpr int Orders = 2000;
const QStringList kFields = {"id", "startdate", "ztMemo", "jl", "docname", "enddate", "state"};

std::vector<QStringList> orderRows()
{
    std::vector<QStringList> rows;
    rows.reserve(Orders);
    for (int i = 0; i < Orders; ++i)
        rows.push_back({QString::number(100000 + i), QStringLiteral("2026-12-%1 08:00")
                                                         .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                        QStringLiteral("阿莫西林胶囊 0.5g 口服 每日三次 %1").arg(i + 1),
                        QStringLiteral("0.5"), QStringLiteral("王医生"), QString(),
                        QStringLiteral("1")});
    return rows;
}

void BM_OrderSheet(benchmark::State &state)
{
    const QString folder = qeltest::sourcePath(QStringLiteral("data/reports/"));
    const QString name = qel::inpatient::AdviceSheetTemplate(true, false);
    TQelDataSet table;
    table.LoadRows(kFields, orderRows());
    TqelMap info;
    info.setValue(QStringLiteral("打印人"), QStringLiteral("张三"));
    info.setValue(QStringLiteral("打印人编号"), QStringLiteral("0001"));
    info.setValue(QStringLiteral("打印时间"), QStringLiteral("2026-12-14 08:00:00"));
    for (auto _ : state) {
        // The window's path.
        TfrxReport frx;
        TfrxUserDataSet dl1, d;
        TqelFrxRepEx driver;
        driver.setpath(folder);
        TfrxPreviewWidget preview;
        driver.EmbeddedPreview = &preview;
        driver.OnSetReportDataSet = [&](TfrxReport *r, int) {
            r->ClearDataSets();
            r->AddDataSet(&dl1);
            r->AddDataSet(&d);
        };
        int pages = 0;
        const double window = qelbench::msOf([&] {
            const auto range = qel::inpatient::AdviceSheetRange(Orders, 5000, 1, false, 1);
            qel::inpatient::BindAdviceSheetData(dl1, d, table, info, range);
            driver.report(&frx, name, 1);
            pages = frx.PreparedPages() ? frx.PreparedPages()->Count() : 0;
        });
        // The report layer alone on the same rows and values.
        TfrxReport direct;
        TfrxTableDataSet a, v;
        TfrxPreviewWidget directPreview;
        const double layer = qelbench::msOf([&] {
            std::vector<std::vector<QVariant>> rows;
            rows.reserve(Orders);
            for (int r = 0; r < Orders; ++r) {
                std::vector<QVariant> row;
                for (int c = 0; c < table.getFieldCount(); ++c)
                    row.emplace_back(table.getValue(c, QString(), r));
                rows.push_back(std::move(row));
            }
            a.UserName = QStringLiteral("Dl1");
            a.SetRecords(kFields, std::move(rows));
            v.UserName = QStringLiteral("D");
            v.SetVariables({{QStringLiteral("打印人"), QStringLiteral("张三")},
                            {QStringLiteral("打印人编号"), QStringLiteral("0001")},
                            {QStringLiteral("打印时间"), QStringLiteral("2026-12-14 08:00:00")}});
            direct.LoadFromFile(qelfrx::TemplateFile(folder, name));
            direct.AddDataSet(&a);
            direct.AddDataSet(&v);
            direct.PrepareReport();
            directPreview.SetReport(&direct);
        });
        if (pages < 2 || !direct.PreparedPages() || direct.PreparedPages()->Count() != pages) {
            state.SkipWithError("the two runs prepared different pages");
            return;
        }
        state.counters["pages"] = pages;
        state.counters["window_ms"] = window;
        state.counters["layer_ms"] = layer;
        state.counters["ratio"] = window / layer; // goal: <= 1.5
    }
}
BENCHMARK(BM_OrderSheet)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

// One cell edit in a 300-line order sheet of the doctor's workstation (100 lines in each of
// the western, herbal and other grids): the dose of a western line is changed, which reads
// the drug and the frequency, recomputes quantity, packages and amount, then the "金额"
// sums and the fee classes over the grids. Against recomputing the sums and fee classes
// alone. One figure: the ratio of the edit to the sums alone; goal: at most 3.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_entry_amounts.h"
#include "modules/inpatient/orders/doctor/order_entry_tools.h"
#include "modules/inpatient/form_table.h"

#include <QTabWidget>

// This program is no module library; its table is QelInpatient's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::inpatient::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{
using namespace qel::inpatient;

constexpr int LinesPerGrid = 100;

struct EntryHost : qelbench::DemoHost {
    EntryHost()
    {
        if (!startServer(IDYES))
            return;
        logIn(false);
    }
};

EntryHost &entryHost()
{
    static EntryHost h;
    return h;
}

void fillGrid(TkivInputGrid *g, const char *item, const char *type, const char *feeClass,
              const char *price)
{
    g->ClearGrid(LinesPerGrid + 2);
    for (int r = 1; r <= LinesPerGrid; ++r) {
        auto set = [g, r](const char *f, const QString &v) {
            g->SetValue(QString::fromUtf8(f), v, r);
        };
        set("itemid", QLatin1String(item));
        set("名称", QStringLiteral("项目%1").arg(r));
        set("类型", QStringLiteral("0"));
        set("嘱托id", QStringLiteral("0"));
        set("处方类型code", QLatin1String(type));
        set("剂量", QStringLiteral("0.5"));
        set("频次ID", QStringLiteral("3"));
        set("数量", QString::number(1 + r % 7));
        set("单价", QLatin1String(price));
        set("费用种类id", QLatin1String(feeClass));
        set("费用种类", QStringLiteral("类%1").arg(QLatin1String(feeClass)));
        SetRowAmount(g, r);
    }
}

void BM_OrderEntryCellEdit300Lines(benchmark::State &state)
{
    EntryHost &h = entryHost();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    auto view = std::make_unique<TfIhpDocView>();
    if (view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)))
        view->ensureOrderEntry(); // as the first order page does
    if (!view->m_entry) {
        state.SkipWithError("the workstation did not open");
        return;
    }
    view->resize(1280, 760);
    view->show();
    view->PC->setCurrentIndex(TfIhpDocView::pgWst);
    TDocOrderEntry *entry = view->m_entry;
    fillGrid(view->sgWST(), "1001", "1", "1", "18.5");
    fillGrid(view->sgCst(), "1101", "0", "3", "0.12");
    fillGrid(view->sgAll(), "1002", "1", "1", "22");
    TkivInputGrid *g = view->sgWST();
    int dose = 0;
    for (auto _ : state) {
        const double edit = qelbench::msOf([&] {
            g->SetValue(QStringLiteral("剂量"), QString::number(0.25 * (1 + dose++ % 8)), 50);
            RecalcRowAmounts(entry->params(), g, 50, QStringLiteral("剂量"));
            entry->sumWholeSGFee();
        });
        const double sums = qelbench::msOf([&] { entry->sumWholeSGFee(); });
        if (view->SGFeeClass->GetUseRowCount() != 3) {
            state.SkipWithError("the fee classes were not summed");
            return;
        }
        state.SetIterationTime(edit / 1000.0);
        state.counters["edit_ms"] = edit;
        state.counters["sums_ms"] = sums;
        state.counters["ratio"] = edit / sums;
    }
}
BENCHMARK(BM_OrderEntryCellEdit300Lines)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

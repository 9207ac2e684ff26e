// A base form of 200 controls (grids, lookup and plain edits, combos, date ranges, tool
// buttons bound to actions, two frames) created and shown with its style, data binding and
// privilege walk, against the same controls on a plain QWidget shown as they are.
// Goal: at most 3 times the plain tree and under 50 ms.
#include "bench/bench_widgets.h"
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "framework/qel_form.h"

#include <QToolButton>
#include <memory>

namespace
{

// 200 controls: 2 frames, 8 grids, 60 lookup edits, 60 plain edits, 30 combos, 10 date
// ranges, 30 tool buttons.
void addControls(QWidget *root, const QList<QAction *> &actions)
{
    QWidget *frames[2] = {new TFrame(root), new TFrame(root)};
    frames[0]->setGeometry(0, 0, 600, 400);
    frames[1]->setGeometry(600, 0, 600, 400);
    int n = 2;
    auto place = [&](QWidget *w, int i) {
        w->setGeometry(10 + (i % 4) * 140, 10 + (i / 4) * 22, 130, 19);
        ++n;
    };
    for (int i = 0; i < 8; ++i) {
        auto *g = new TkivInputGrid(i < 4 ? frames[0] : root);
        g->setGeometry(0, 420 + i * 10, 300, 100);
        ++n;
    }
    for (int i = 0; i < 60; ++i)
        place(new TkivButtonedEdit(frames[i % 2]), i);
    for (int i = 0; i < 60; ++i)
        place(new TkivEdit(root), i);
    for (int i = 0; i < 30; ++i)
        place(new TkivComboEdit(frames[1]), i + 60);
    for (int i = 0; i < 10; ++i)
        place(new TkivDateRange(root), i + 60);
    for (int i = 0; i < 30; ++i) {
        auto *b = new QToolButton(root);
        if (!actions.isEmpty())
            b->setDefaultAction(actions[i % actions.size()]);
        place(b, i + 70);
    }
    benchmark::DoNotOptimize(n);
}

double runForm()
{
    return qelbench::msOf([] {
        TQelForm form(nullptr, 80101010);
        form.setObjectName(QStringLiteral("fBench"));
        form.resize(1200, 800);
        QList<QAction *> actions;
        for (TQelAction *a : form.Actions())
            actions << a;
        addControls(&form, actions);
        form.act_Save->OnExecute = [](QObject *) {};
        form.Loaded();
        form.show();
        QCoreApplication::processEvents();
    });
}

double runPlain()
{
    return qelbench::msOf([] {
        QWidget form;
        form.resize(1200, 800);
        QList<QAction *> actions;
        for (int i = 0; i < 40; ++i)
            actions << new QAction(QStringLiteral("a"), &form);
        addControls(&form, actions);
        form.show();
        QCoreApplication::processEvents();
    });
}

void BM_BaseFormVersusPlainTree(benchmark::State &state)
{
    TDM dm;
    SetDM(&dm);
    GetQelParam()->onGetPrivilege = [](qint64 id) { return id < 700 || id == 80101010 ? 1 : 0; };
    double form = 0, plain = 0;
    runForm();
    runPlain();
    for (auto _ : state) {
        form = runForm();
        plain = runPlain();
    }
    state.counters["form_ms"] = form; // goal: < 50
    state.counters["plain_ms"] = plain;
    state.counters["ratio"] = form / plain; // goal: <= 3
    SetDM(nullptr);
}

BENCHMARK(BM_BaseFormVersusPlainTree)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

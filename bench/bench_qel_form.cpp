// A base form of 200 controls (grids, lookup and plain edits, combos, date ranges, tool
// buttons bound to actions, two frames) created and shown with its style, data binding and
// privilege walk, against the same controls on a plain QWidget shown as they are. Both are
// timed alternately over many runs and the medians compared (a loaded machine moves single
// runs a lot).
// Goal: at most 2 times the plain tree and under 150 ms.
#include "bench/bench_widgets.h"
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skin_data.h"
#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "framework/qel_form.h"

#include <QToolButton>
#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// 200 controls: 2 frames, 8 grids, 60 lookup edits, 60 plain edits, 30 combos, 10 date
// ranges, 30 tool buttons. Lookup edits given a skin find their button pictures in it (the
// form's style hands its own); without one they search the program folder.
void addControls(QWidget *root, const QList<QAction *> &actions, TkivSkinData *skin = nullptr)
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
    for (int i = 0; i < 60; ++i) {
        auto *e = new TkivButtonedEdit(frames[i % 2]);
        if (skin)
            e->setQelSkinData(skin);
        place(e, i);
    }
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
        // The pictures come from the same pack, so both trees show the same controls.
        addControls(&form, actions, GetDM()->kivSkinData1);
        form.show();
        QCoreApplication::processEvents();
    });
}

void BM_BaseFormVersusPlainTree(benchmark::State &state)
{
    TDM dm;
    SetDM(&dm);
    // A running client styles its windows from its skin pack.
    dm.kivSkinData1->setSkinDataFile(QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/skin/Default.skin"));
    if (dm.kivSkinData1->FileCount() == 0)
        state.SkipWithError("no skin pack beside the benchmark (build demo_skin)");
    GetQelParam()->onGetPrivilege = [](qint64 id) { return id < 700 || id == 80101010 ? 1 : 0; };
    runForm();
    runPlain();
    std::vector<double> form, plain;
    for (auto _ : state) {
        form.push_back(runForm());
        plain.push_back(runPlain());
    }
    const double f = qelbench::median(form), p = qelbench::median(plain);
    state.counters["form_ms"] = f; // median; goal: < 150
    state.counters["plain_ms"] = p;
    state.counters["ratio"] = p > 0 ? f / p : 0; // of the medians; goal: <= 2
    SetDM(nullptr);
}

BENCHMARK(BM_BaseFormVersusPlainTree)->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

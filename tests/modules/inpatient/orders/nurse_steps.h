#pragma once
// The module-window fixture with the nurse's workstation steps: its debounced events fired
// through the timer interface, and the window opened on a tab with chosen stays checked.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/system/event_ex.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"

namespace qelinpatienttest
{

class NurseWindowTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        SetTickSource(nullptr);
        ModuleWindowTest::TearDown();
    }
    // Runs the pending debounced event `name` a minute later; false when none is pending.
    bool fire(TfNurseView &v, const char *name)
    {
        TQelEventEx *e = v.QelFormEx1->QelEventList().GetEventEx(QLatin1String(name));
        if (!e || !e->isPending())
            return false;
        now += 60000;
        e->Tick();
        settle();
        return true;
    }
    // Shown, with the stays checked in the patient list and the tab's list loaded.
    void open(TfNurseView &v, const QStringList &stays, int tab)
    {
        show(&v);
        fire(v, "LoadSGPatientsDataEx");
        fire(v, "LoadSGData");
        for (int r = 1; r < v.SGPatients->GetUseRowCount(); ++r)
            if (stays.contains(v.SGPatients->GetValue(QStringLiteral("inid"), QString(), r)))
                v.SGPatients->SetChecked(true, r, true);
        settle();
        clickTab(v.PC, tab);
        fire(v, "LoadSGData");
        v.LoadSGData();
        settle();
    }
    qint64 now = 100000;
};

} // namespace qelinpatienttest

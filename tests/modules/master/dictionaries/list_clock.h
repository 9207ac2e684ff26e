#pragma once
// A list window's throttled query on the test's clock: fire() moves the clock past the
// list's wait and ticks its query event, so no test waits for the timer.

#include "framework/form_ex.h"
#include "modules/master/dictionaries/tree_base.h"
#include "platform/vcl/timer.h"

#include <QtGlobal>

namespace qelmastertest
{

template <typename Base> class WithListClock : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        SetTickSource(nullptr);
        Base::TearDown();
    }
    // Lets the list's wait pass and runs its throttled query.
    void fire(TfTreeBase *view)
    {
        now += TfTreeBase::kListWaitMs;
        if (TQelEventEx *e =
                view->QelFormEx1->QelEventList().GetEventEx(QLatin1String(TfTreeBase::kQueryEvent)))
            e->Tick();
        this->settle();
    }
    qint64 now = 1000000;
};

} // namespace qelmastertest

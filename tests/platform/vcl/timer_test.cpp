#include "platform/vcl/timer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
struct ManualTimers {
    ManualTimers() { TimerControl::SetManual(true); }
    ~ManualTimers() { TimerControl::SetManual(false); }
};
}  // namespace

TEST(Timer, ManualModeFiresOnlyEnabledTimersWhenAsked)
{
    ManualTimers manual;
    TTimer a, b;
    int ticksA = 0, ticksB = 0;
    a.OnTimer = [&] { ++ticksA; };
    b.OnTimer = [&] { ++ticksB; };
    a.setInterval(30);
    a.start();
    EXPECT_EQ(TimerControl::FireAll(), 1);
    EXPECT_EQ(ticksA, 1);
    EXPECT_EQ(ticksB, 0);
    a.stop();
    EXPECT_EQ(TimerControl::FireAll(), 0);
    EXPECT_EQ(ticksA, 1);
}

TEST(Timer, HandlerMayFreeItsOwnTimerAndOthers)
{
    ManualTimers manual;
    auto first = std::make_unique<TTimer>();
    auto second = std::make_unique<TTimer>();
    int secondTicks = 0;
    first->OnTimer = [&] {
        first.reset();
        second.reset();
    };
    second->OnTimer = [&] { ++secondTicks; };
    first->start();
    second->start();
    EXPECT_EQ(TimerControl::FireAll(), 1);
    EXPECT_EQ(secondTicks, 0);
    EXPECT_TRUE(TimerControl::EnabledTimers().empty());
}

TEST(Timer, TickSourceIsInjectable)
{
    SetTickSource([] { return qint64(42); });
    EXPECT_EQ(TickCountMs(), 42);
    SetTickSource({});
    EXPECT_GE(TickCountMs(), 0);
}

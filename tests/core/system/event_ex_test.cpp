#include "core/system/event_ex.h"

#include <QObject>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace
{

// Time moves only when the test (or CanEvent's pause) moves it.
struct FakeTime {
    qint64 now = 1000;
    std::function<void()> onSleep; // runs inside CanEvent's wait, as a nested request would
    TQelEventClock clock()
    {
        TQelEventClock c;
        c.nowMs = [this] { return now; };
        c.sleepMs = [this](int ms) {
            now += ms;
            if (onSleep) {
                auto f = std::move(onSleep);
                f();
            }
        };
        return c;
    }
    // Steps the event's timer through `ms` of time, one tick every 10 ms.
    void run(TQelEventEx &event, int ms)
    {
        for (int t = 0; t < ms; t += TQelEventEx::TickMs) {
            now += TQelEventEx::TickMs;
            event.Tick();
        }
    }
};

} // namespace

TEST(EventEx, BurstRunsHandlerOnceAfterQuietPeriodWithLastSender)
{
    FakeTime time;
    TQelEventEx event(time.clock());
    event.setQelEventWaitMs(200);
    QObject s1, s2, s3;
    QList<QObject *> senders;
    QList<qint64> when;
    event.OnQelEvent = [&](QObject *s) {
        senders << s;
        when << time.now;
    };
    event.Execute(&s1);
    time.run(event, 50);
    event.Execute(&s2);
    time.run(event, 50);
    const qint64 third = time.now;
    event.Execute(&s3);
    EXPECT_TRUE(event.isPending());
    time.run(event, 400);
    ASSERT_EQ(senders.size(), 1);
    EXPECT_EQ(senders[0], &s3);
    EXPECT_EQ(when[0] - third, 200);
    EXPECT_FALSE(event.isPending());
    EXPECT_EQ(event.requestCount(), 0);
}

TEST(EventEx, ASenderFreedDuringTheQuietPeriodReachesTheHandlerAsNull)
{
    FakeTime time;
    TQelEventEx event(time.clock());
    event.setQelEventWaitMs(100);
    QList<QObject *> senders;
    event.OnQelEvent = [&](QObject *s) { senders << s; };
    auto control = std::make_unique<QObject>();
    event.Execute(control.get());
    control.reset(); // the edit's form closed while the request waited
    time.run(event, 200);
    EXPECT_EQ(senders, QList<QObject *>{nullptr});
}

TEST(EventEx, ZeroWaitRunsOnNextTickAndFaultsAreSwallowed)
{
    FakeTime time;
    TQelEventEx event(time.clock());
    int runs = 0;
    event.OnQelEvent = [&](QObject *) {
        ++runs;
        throw std::runtime_error("handler fault");
    };
    event.Execute(nullptr);
    time.run(event, 10);
    EXPECT_EQ(runs, 1);
    event.Execute(nullptr); // still usable after a fault
    time.run(event, 10);
    EXPECT_EQ(runs, 2);

    TQelEventEx silent(time.clock());
    silent.Execute(nullptr); // no handler: ignored
    EXPECT_FALSE(silent.isPending());
}

TEST(EventEx, HandlerMayFreeItsOwnEvent)
{
    FakeTime time;
    TQelEventList list(time.clock());
    int runs = 0;
    list.addEventEx(
        "x",
        [&](QObject *) {
            ++runs;
            list.Clear();
        },
        0);
    TQelEventEx *event = list.GetEventEx("x");
    list.Execute(nullptr, "x");
    time.now += 10;
    event->Tick();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(list.Count(), 0);
}

TEST(EventEx, CanEventLetsOnlyTheLastOfNestedCallersThrough)
{
    FakeTime time;
    TQelEventEx event(time.clock());
    event.setQelEventWaitMs(100);
    bool inner = false;
    // A second request arrives while the first one waits.
    time.onSleep = [&] { inner = event.CanEvent(); };
    const bool outer = event.CanEvent();
    EXPECT_TRUE(inner);
    EXPECT_FALSE(outer);

    // Alone, a caller passes once the wait is over; a zero wait passes at once.
    time.onSleep = nullptr;
    const qint64 start = time.now;
    EXPECT_TRUE(event.CanEvent());
    EXPECT_GE(time.now - start, 100);
    event.setQelEventWaitMs(0);
    EXPECT_TRUE(event.CanEvent());
}

TEST(EventEx, CallBackByThreadRunsHandlerAndResetsCount)
{
    FakeTime time;
    TQelEventEx event(time.clock());
    event.setQelEventWaitMs(30);
    QObject sender;
    QObject *seen = nullptr;
    event.OnQelEvent = [&](QObject *s) { seen = s; };
    event.Execute(&sender); // remembers the sender
    event.CallBackByThread();
    EXPECT_EQ(seen, &sender);
    EXPECT_EQ(event.requestCount(), 0);
}

TEST(EventList, NamesIgnoreCaseAndNegativeWaitTakesListDefault)
{
    FakeTime time;
    TQelEventList list(time.clock());
    EXPECT_EQ(list.QelEventWaitMs(), 200);
    list.setQelEventWaitMs(300);
    int runs = 0;
    TQelEventEx *search = list.addEventEx(
        "Search", [&](QObject *) { ++runs; }, -1);
    EXPECT_EQ(search->QelName(), "search");
    EXPECT_EQ(search->QelEventWaitMs(), 300);
    list.Execute(nullptr, "SEARCH");
    list.Execute(nullptr, "unknown"); // nothing happens
    time.run(*search, 290);
    EXPECT_EQ(runs, 0);
    time.run(*search, 20);
    EXPECT_EQ(runs, 1);

    // Updating keeps the event; adding one of the same name replaces it in place.
    EXPECT_EQ(list.addEventEx(
                  "SEARCH", [&](QObject *) { runs += 10; }, 50),
              search);
    EXPECT_EQ(search->QelEventWaitMs(), 50);
    auto other = std::make_unique<TQelEventEx>(time.clock());
    other->setQelName("First");
    list.add(std::move(other));
    auto replacement = std::make_unique<TQelEventEx>(time.clock());
    replacement->setQelName("sEarch");
    TQelEventEx *kept = list.add(std::move(replacement));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetEventEx("search"), kept);
    EXPECT_EQ(kept->QelName(), "search");

    // CanEvent of an unknown name creates it with the list's wait.
    EXPECT_TRUE(list.CanEvent("NewOne"));
    ASSERT_NE(list.GetEventEx("newone"), nullptr);
    EXPECT_EQ(list.GetEventEx("newone")->QelEventWaitMs(), 300);
}

TEST(EventList, RunPendingServesWaitingRequestsAtOnceAndOnlyThose)
{
    FakeTime time;
    TQelEventList list(time.clock());
    QStringList ran;
    QObject sender;
    list.addEventEx(
        "list", [&](QObject *s) { ran << (s == &sender ? "list" : "?"); }, 500);
    list.addEventEx(
        "idle", [&](QObject *) { ran << "idle"; }, 500);
    // A handler that removes the other pending event while the list is being served.
    list.addEventEx(
        "clear",
        [&](QObject *) {
            ran << "clear";
            list.Clear();
        },
        500);
    list.Execute(&sender, "list");
    list.Execute(nullptr, "clear");
    list.RunPending();
    EXPECT_EQ(ran, (QStringList{"list", "clear"})) << "no wait passed; idle was not requested";
    EXPECT_EQ(list.Count(), 0);

    // A request served early does not run again when its wait passes.
    TQelEventEx *once = list.addEventEx(
        "once", [&](QObject *) { ran << "once"; }, 500);
    list.Execute(nullptr, "once");
    once->RunNow();
    time.run(*once, 600);
    EXPECT_EQ(ran.count("once"), 1);
    EXPECT_FALSE(once->isPending());
}

TEST(EventEx, RealTimerServesTheRequest)
{
    TQelEventEx event; // the system clock and a real 10 ms timer
    int runs = 0;
    event.OnQelEvent = [&](QObject *) { ++runs; };
    event.Execute(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 5000));
    EXPECT_FALSE(event.isPending());
}

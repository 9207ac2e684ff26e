// Host context: the key layout, the counter and its wrap, the clock deviation and the
// local values file.
#include "core/session/app_para.h"
#include "core/transport/log_thread.h"
#include "platform/vcl/date_time.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

namespace
{

class AppParaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetNowSource([this] { return now; });
    }
    void TearDown() override { SetNowSource({}); }

    QDateTime now{QDate(2026, 3, 14), QTime(15, 9, 26, 535)};
};

} // namespace

TEST_F(AppParaTest, KeyPartsSitAtTheirBits)
{
    const qint64 key = TAppPara::ComposeHostKeyID(5, 7, 1, now);
    EXPECT_EQ(key & 0xFF, (535 / 4) % 255);
    EXPECT_EQ((key >> 8) & 0x7F, 5);
    EXPECT_EQ((key >> 15) & 0x3F, 26);
    EXPECT_EQ((key >> 21) & 0x3F, 9);
    EXPECT_EQ((key >> 27) & 0x1F, 15);
    EXPECT_EQ((key >> 32) & 0xFF, 7);
    EXPECT_EQ((key >> 40) & 0xF, 1);
    EXPECT_EQ((key >> 44) & 0x1F, 14);
    EXPECT_EQ((key >> 49) & 0xF, 3);
    EXPECT_EQ((key >> 53) & 0x7F, 14);
    EXPECT_EQ(key >> 60, 0);

    // Server numbers 16..21 carry into the day (parts are added, not or-ed); 22 wraps to 0.
    EXPECT_EQ(TAppPara::ComposeHostKeyID(5, 7, 17, now) - TAppPara::ComposeHostKeyID(5, 7, 1, now),
              qint64(16) << 40);
    EXPECT_EQ(TAppPara::ComposeHostKeyID(5, 7, 22, now), TAppPara::ComposeHostKeyID(5, 7, 0, now));
    // Years before 2012 count by their distance.
    EXPECT_EQ((TAppPara::ComposeHostKeyID(0, 0, 0, QDateTime(QDate(2010, 1, 1), QTime())) >> 53),
              2);
}

TEST_F(AppParaTest, KeyBurstsStayUniqueAndPauseOnlyWhenAheadOfTheClock)
{
    // Milliseconds within the minute that a key stands for.
    auto keyMs = [](qint64 k) { return ((k >> 15) & 0x3F) * 1000 + (k & 0xFF) * 4; };
    auto clockMs = [this] { return now.time().second() * 1000 + now.time().msec() / 4 * 4; };
    struct Case {
        const char *name;
        int keys;
        int keysPerMs; // 0: the clock stands still except for the pauses
        int minPauses, maxPauses;
    } cases[] = {
        {"frozen clock", 3000, 0, 2, 6},
        {"clock keeping up", 3000, 20, 0, 0},
    };
    int second = 16;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case a program of its own: ten seconds after the case before, so the keys of
        // that one are no slots of this one's.
        second += 10;
        now = QDateTime(QDate(2026, 3, 14), QTime(15, 9, second, 535));
        TAppPara para(qeltest::tempDir() + QStringLiteral("/keys"), false);
        para.AClientNo = 3;
        int pauses = 0;
        para.SleepMs = [&](int ms) {
            EXPECT_EQ(ms, 20);
            ++pauses;
            now = now.addMSecs(ms);
        };
        std::set<qint64> keys;
        qint64 mostAhead = 0;
        for (int i = 0; i < c.keys; ++i) {
            if (c.keysPerMs && i % c.keysPerMs == 0)
                now = now.addMSecs(1);
            const qint64 k = para.GetKeyID();
            EXPECT_GT(k, 0);
            EXPECT_EQ((k >> 8) & 0x7F, para.FIDNumber);
            keys.insert(k);
            mostAhead = std::max(mostAhead, keyMs(k) - clockMs());
        }
        EXPECT_EQ(keys.size(), size_t(c.keys));
        EXPECT_GE(pauses, c.minPauses);
        EXPECT_LE(pauses, c.maxPauses);
        EXPECT_LE(mostAhead, 24) << "a burst runs at most a pause and a slot ahead";
    }
}

TEST_F(AppParaTest, ServerTimeDeviationMovesKeysAndCorrectedTime)
{
    TAppPara para(qeltest::tempDir() + QStringLiteral("/dev"), false);
    para.SleepMs = [](int) {};
    const QDateTime server = now.addSecs(3600 * 24 + 120);
    para.SetCurrentDateTime(QDateTimeToDateTime(server));
    EXPECT_NEAR(para.FDeviationDateTime, 1.0 + 120.0 / 86400.0, 1e-6);
    EXPECT_EQ(DateTimeToQDateTime(para.CurrentDateTime()).toString(Qt::ISODate),
              server.toString(Qt::ISODate));
    const qint64 key = para.GetKeyID();
    EXPECT_EQ((key >> 44) & 0x1F, 15) << "the key carries the server's day";
    EXPECT_EQ((key >> 21) & 0x3F, 11);
}

TEST_F(AppParaTest, KeysNeverRepeatWhenALoginMovesTheClockBack)
{
    // Keys run for a while; then a login corrects the deviation backwards by less than a
    // second (the login row has whole seconds) or by much more, and keys run again.
    TAppPara para(qeltest::tempDir() + QStringLiteral("/back"), false);
    para.SleepMs = [&](int ms) { now = now.addMSecs(ms); };
    std::set<qint64> keys;
    int issued = 0;
    auto run = [&](int count) {
        for (int i = 0; i < count; ++i, ++issued) {
            if (i % 3 == 0)
                now = now.addMSecs(1);
            keys.insert(para.GetKeyID());
        }
    };
    for (const int backMs : {336, 706, 999, 60'000}) {
        run(1500);
        para.SetCurrentDateTime(para.CurrentDateTime() - backMs / MSecsPerDay);
        run(1500);
    }
    EXPECT_EQ(keys.size(), static_cast<size_t>(issued));
}

// A new session of the same workstation in the same program (a new login, a test's next
// fixture) whose login set its clock back by part of a second: its keys never repeat one of
// the session before, though each session counts afresh.
TEST_F(AppParaTest, KeysNeverRepeatAcrossSessionsWhenTheNextLoginSetsTheClockBack)
{
    std::set<qint64> keys;
    int issued = 0;
    // 600 keys take 200 ms; going back 73 or 327 ms lines the counters up with the
    // session before (127 keys a round).
    for (const int backMs : {0, 73, 327, 999}) {
        TAppPara para(qeltest::tempDir() + QStringLiteral("/sessions"), false);
        para.SleepMs = [&](int ms) { now = now.addMSecs(ms); };
        para.SetCurrentDateTime(QDateTimeToDateTime(now.addMSecs(-backMs)));
        for (int i = 0; i < 600; ++i, ++issued) {
            if (i % 3 == 0)
                now = now.addMSecs(1);
            keys.insert(para.GetKeyID());
        }
    }
    EXPECT_EQ(keys.size(), static_cast<size_t>(issued));
}

TEST_F(AppParaTest, KeysFromSeveralThreadsAreUnique)
{
    SetNowSource({});
    TAppPara para(qeltest::tempDir() + QStringLiteral("/threads"), false);
    para.SleepMs = [](int) {};
    std::vector<std::vector<qint64>> perThread(4);
    std::vector<std::thread> threads;
    for (auto &out : perThread)
        threads.emplace_back([&para, &out] {
            for (int i = 0; i < 20'000; ++i)
                out.push_back(para.GetKeyID());
        });
    for (auto &t : threads)
        t.join();
    std::set<qint64> keys;
    for (const auto &out : perThread)
        keys.insert(out.begin(), out.end());
    EXPECT_EQ(keys.size(), 80'000u);
}

TEST_F(AppParaTest, LocalValuesPersistInTheProgramFolder)
{
    const QString dir = qeltest::tempDir() + QStringLiteral("/local");
    {
        TAppPara para(dir, false);
        EXPECT_EQ(para.GetLocalValue(QStringLiteral("lastWard")), QString());
        para.SetLocalValue(QStringLiteral("lastWard"), QStringLiteral("三病区"));
    }
    TAppPara again(dir, false);
    EXPECT_TRUE(again.AppPath.endsWith(QLatin1Char('/')));
    EXPECT_EQ(again.GetLocalValue(QStringLiteral("LASTWARD")), QStringLiteral("三病区"));
}

// A program folder the user cannot write logs into: the log goes to the user's state
// folder, and says so.
TEST_F(AppParaTest, LogGoesToTheUsersStateFolderWhenTheProgramFolderTakesNone)
{
    const QString root = qeltest::tempDir();
    const QString dir = root + QStringLiteral("/readonly-program");
    const QString state = root + QStringLiteral("/state");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    // A file where the log folder would be: no folder can be made there, root or not.
    QFile blocker(dir + QStringLiteral("/ClientLog"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.toUtf8());
    {
        TAppPara para(dir, false);
        EXPECT_EQ(para.AppLogpath, state + QStringLiteral("/qelhis/ClientLog/"));
        EXPECT_TRUE(QFileInfo(para.AppLogpath).isDir());
        const QStringList said = TLogThread::Instance().TakePending(ltInfo);
        EXPECT_EQ(said.filter(QStringLiteral("程序目录不能写日志")).size(), 1) << said.join('\n').toStdString();
    }
    {
        TAppPara writable(root + QStringLiteral("/writable-program"), false);
        EXPECT_EQ(writable.AppLogpath, root + QStringLiteral("/writable-program/ClientLog/"));
    }
    if (saved.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved);
}

// The connector's file logger: levels and line forms, the day's file chosen at the flush,
// the last lines written by the destruction, old files deleted by their age.
#include "connectors/imaging/qel_log.h"
#include "platform/vcl/ansi_codec.h"
#include "tests/connectors/imaging/imaging_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>

using imagingtest::FixedClock;

namespace
{
QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? qel::ansi::decode(f.readAll()) : QString();
}

const QDateTime LogStart(QDate(2016, 5, 4), QTime(9, 30, 12, 345));
// A flush interval no test outlasts: only the test's own WriteLog calls write.
constexpr int NoThreadFlush = 24 * 3600 * 1000;
} // namespace

TEST(ConnectorLog, LevelsPrefixesAndTheDayOfTheFlush)
{
    FixedClock clock(LogStart);
    const QString dir = qeltest::tempDir() + QStringLiteral("/Log/");
    TqelLog log(dir, QStringLiteral("Connectors"), NoThreadFlush);
    log.AddError(QStringLiteral("错误"));
    log.AddDebug(QStringLiteral("调试"));
    log.AddInfo(QStringLiteral("Pacs:传入参数: {}"));
    log.AddInfo1(QStringLiteral("全部"));
    log.ShowLog(QStringList{QStringLiteral("一"), QStringLiteral("二")}, TqelLog::llInfo);
    // Written when flushed, into the day of the flush.
    clock.set(QDateTime(QDate(2016, 5, 5), QTime(0, 0, 1)));
    ASSERT_TRUE(log.WriteLog());
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("Connectors20160504.log")));
    EXPECT_EQ(fileText(dir + QStringLiteral("Connectors20160505.log")),
              QStringLiteral("[Error] 2016-05-04 09:30:12.345  错误\r\n"
                             "[Debug] 2016-05-04 09:30:12.345  调试\r\n"
                             "[Info] 2016-05-04 09:30:12.345  Pacs:传入参数: {}\r\n"
                             "[Info] 2016-05-04 09:30:12.345 一\r\n"
                             "[Info] 2016-05-04 09:30:12.345 二\r\n"));

    // Level 1 keeps errors only; level 4 everything.
    log.setqelLogLevel(1);
    log.AddInfo(QStringLiteral("不写"));
    log.AddError(QStringLiteral("要写"));
    EXPECT_EQ(log.PendingCount(), 1);
    log.setqelLogLevel(4);
    log.AddInfo1(QStringLiteral("全部"));
    EXPECT_EQ(log.PendingCount(), 2);
}

TEST(ConnectorLog, TheWriterThreadFlushesOnItsOwn)
{
    FixedClock clock(LogStart);
    const QString dir = qeltest::tempDir() + QStringLiteral("/");
    TqelLog log(dir, QStringLiteral("Connectors"), 1);
    log.AddInfo(QStringLiteral("自己写"));
    const QString file = dir + QStringLiteral("Connectors20160504.log");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return fileText(file).endsWith(QStringLiteral("自己写\r\n")); }, 30000))
        << "the thread never flushed";
}

TEST(ConnectorLog, LinesQueuedJustBeforeTheEndReachTheFile)
{
    FixedClock clock(LogStart);
    const QString dir = qeltest::tempDir() + QStringLiteral("/");
    auto log = std::make_unique<TqelLog>(dir, QStringLiteral("Connectors"));
    for (int i = 0; i < 50; ++i)
        log->AddInfo(QStringLiteral("行%1").arg(i));
    log.reset();
    const QString text = fileText(dir + QStringLiteral("Connectors20160504.log"));
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 50);
    EXPECT_TRUE(text.endsWith(QStringLiteral("行49\r\n")));
    // The connection secrets a line may carry never reach the file.
    log = std::make_unique<TqelLog>(dir, QStringLiteral("Secret"));
    log->AddInfo(QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=geheim;Data Source=db"));
    log.reset();
    const QString secret = fileText(dir + QStringLiteral("Secret20160504.log"));
    EXPECT_TRUE(secret.contains(QStringLiteral("User ID=sa")));
    EXPECT_FALSE(secret.contains(QStringLiteral("geheim")));
}

TEST(ConnectorLog, AnEmptyQueueTouchesNoFile)
{
    FixedClock clock(LogStart);
    const QString dir = qeltest::tempDir() + QStringLiteral("/new/Log/");
    {
        TqelLog log(dir, QStringLiteral("Connectors"));
        EXPECT_TRUE(QFileInfo(dir).isDir()) << "the folder is made with its missing levels";
        EXPECT_TRUE(log.WriteLog());
    }
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
}

TEST(ConnectorLog, KeepDaysDeleteFilesOlderThanThem)
{
    // Files are as old as the clock says, counted from when they were made.
    const struct {
        const char *name;
        int ageDays;
        int keepDays;
        bool kept;
    } cases[] = {
        {"eight days old", 8, 7, false},
        {"six days old", 6, 7, true},
        {"no keep days", 30, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = qeltest::tempDir() + QStringLiteral("/");
        const QString old = dir + QStringLiteral("Connectors20160101.log");
        const QString other = dir + QStringLiteral("Other20160101.log");
        imagingtest::writeBytes(old, "x\r\n");
        imagingtest::writeBytes(other, "x\r\n");
        FixedClock clock(QDateTime::currentDateTime().addDays(c.ageDays));
        TqelLog log(dir, QStringLiteral("Connectors"));
        log.SetqelLogKeepDays(c.keepDays);
        EXPECT_EQ(QFile::exists(old), c.kept);
        EXPECT_TRUE(QFile::exists(other)) << "only the logger's own files";
    }
}

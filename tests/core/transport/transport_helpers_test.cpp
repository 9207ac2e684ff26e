// Transport helpers, the log thread's entry points and the scrubbing of secrets.
#include "core/transport/log_thread.h"
#include "core/transport/transport_helpers.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/string_list.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// The cases show that only the list's delimiter splits the text, so the space in "a b" stays
// inside one item, while "^##^" comes out as a single space.
TEST(TransportHelpers, SetDelimitedKeepSpace)
{
    struct Case {
        QString text;
        bool deleteEmpty;
        QStringList items;
    };
    // "x^##^y,,z" gives three items with an empty middle one when deleteEmpty is false, and only
    // two items when it is true.
    const std::vector<Case> cases = {
        {QStringLiteral("a b,c"), false, {QStringLiteral("a b"), QStringLiteral("c")}},
        {QStringLiteral("x^##^y,,z"), false,
         {QStringLiteral("x y"), QString(), QStringLiteral("z")}},
        {QStringLiteral("x^##^y,,z"), true, {QStringLiteral("x y"), QStringLiteral("z")}},
    };
    for (const Case &c : cases) {
        TStringList list;
        // The comma is set before the call because the text is split on the list's own delimiter.
        list.setDelimiter(QLatin1Char(','));
        SetDelimitedKeepSpace(c.text, list, c.deleteEmpty);
        QStringList got;
        for (int i = 0; i < list.Count(); ++i)
            got << list[i];
        EXPECT_EQ(got, c.items) << c.text.toStdString();
    }
}

// BackupToBak moves the file onto its ".bak" name and replaces any older ".bak", so only the
// newest copy is kept.
TEST(TransportHelpers, BackupKeepsOneCopy)
{
    const QString dir = qeltest::tempDir();
    const QString file = dir + QStringLiteral("/sub/a.dll");
    // ForceFileDirectory creates the missing "sub" folder from the file's path. The file itself is
    // not created.
    ASSERT_TRUE(ForceFileDirectory(file));
    ASSERT_TRUE(QFileInfo(dir + QStringLiteral("/sub")).isDir());
    // A fatal ASSERT inside this lambda leaves only the lambda, not the test.
    auto write = [](const QString &name, const QByteArray &bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(file, "new");
    write(file + QStringLiteral(".bak"), "old");
    QString message;
    EXPECT_TRUE(BackupToBak(file, message));
    EXPECT_FALSE(QFileInfo::exists(file));
    QFile bak(file + QStringLiteral(".bak"));
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(bak.readAll(), QByteArray("new"));
    // With the file already gone, the call still reports success.
    EXPECT_TRUE(BackupToBak(file, message));  // nothing to back up
    // A ".bak" that cannot be deleted (here a folder with content) stops the backup
    // and leaves the file alone.
    const QString blocked = dir + QStringLiteral("/sub/b.dll");
    write(blocked, "b");
    // mkpath turns ".bak" into a folder that has content, so it cannot simply be removed.
    QDir().mkpath(blocked + QStringLiteral(".bak/inner"));
    EXPECT_FALSE(BackupToBak(blocked, message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("删除历史备份文件失败：")));
    EXPECT_TRUE(QFileInfo::exists(blocked));
}

TEST(TransportHelpers, SetLocalClockMovesOnlyTheProcessClock)
{
    const qint64 before = ClockOffsetMs();
    // An empty text means "now", so the offset stays as it was.
    EXPECT_TRUE(SetLocalClock(QString()));  // "now": no change
    EXPECT_EQ(ClockOffsetMs(), before);
    EXPECT_FALSE(SetLocalClock(QStringLiteral("not a date")));
    EXPECT_EQ(ClockOffsetMs(), before);
    ASSERT_TRUE(SetLocalClock(QStringLiteral("2031-05-06 07:08:09")));
    // The tolerance 5.0 / SecsPerDay is five seconds written in days, the unit of Now()'s value.
    EXPECT_NEAR(Now(), EncodeDateTime(2031, 5, 6, 7, 8, 9, 0), 5.0 / SecsPerDay);
    // The machine's clock is untouched: the offset alone carries the difference.
    EXPECT_NEAR(QDateTime::currentDateTime().toMSecsSinceEpoch() + ClockOffsetMs(),
                DateTimeToQDateTime(Now()).toMSecsSinceEpoch(), 5000);
    // The offset is restored so later tests see an unshifted Now().
    SetClockOffsetMs(before);
}

TEST(TransportHelpers, VersionTexts)
{
    // A file that cannot be read gives the all-zero version text.
    EXPECT_EQ(GetFileVersionStr(qeltest::tempDir() + QStringLiteral("/missing.dll")),
              QStringLiteral("0.0.0.0"));
    // "2.81" is expected to map to 10.1 and "6.1" to pass through unchanged. A text with no
    // fractional part gives 0.
    EXPECT_DOUBLE_EQ(DataAccessVersionNumber(QStringLiteral("2.81")), 10.1);
    EXPECT_DOUBLE_EQ(DataAccessVersionNumber(QStringLiteral("6.1")), 6.1);
    EXPECT_DOUBLE_EQ(DataAccessVersionNumber(QStringLiteral("6")), 0);
}

TEST(LogThread, RedactsSecrets)
{
    struct Case {
        QString in, out;
    };
    // Values after Password= or PWD= are masked up to the ";". A quoted value after a pwd key is
    // masked inside its quotes, spaces included. After "pbkdf2$" only the digest is masked. Text
    // with no secret passes unchanged.
    const std::vector<Case> cases = {
        {QStringLiteral("Provider=SQLOLEDB;Password=s3cret;User ID=sa"),
         QStringLiteral("Provider=SQLOLEDB;Password=***;User ID=sa")},
        {QStringLiteral("DRIVER=x;PWD=abc;UID=u"), QStringLiteral("DRIVER=x;PWD=***;UID=u")},
        {QStringLiteral("where f_pwd='pbkdf2$a1b2c3' and pwd = 'x y'"),
         QStringLiteral("where f_pwd='***' and pwd = '***'")},
        {QStringLiteral("digest pbkdf2$a1b2c3 in a message"),
         QStringLiteral("digest pbkdf2$*** in a message")},
        {QStringLiteral("select f_name from t_user"), QStringLiteral("select f_name from t_user")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RedactSecrets(c.in), c.out);
}

TEST(LogThread, ShowLogAndWriter)
{
    TLogThread log;
    // true adds a time prefix, so the line becomes "hh:nn:ss.zzz->text". false keeps the text as
    // given.
    log.Append(QStringLiteral("连接丢失：x"), true, ltSysError);
    log.Append(QStringLiteral("plain"), false, ltSysError);
    log.Append(QStringLiteral("Password=abc"), false, ltInfo);
    // Only the ltSysError lines are taken. The ltInfo line stays queued for the file writer.
    const QStringList sys = log.TakePending(ltSysError);
    ASSERT_EQ(sys.size(), 2);
    EXPECT_TRUE(sys[0].endsWith(QStringLiteral("->连接丢失：x")));
    EXPECT_EQ(sys[0].indexOf(QStringLiteral("->")), 12);  // "hh:nn:ss.zzz->"
    EXPECT_EQ(sys[1], QStringLiteral("plain"));

    const QString dir = qeltest::tempDir() + QStringLiteral("/logs");
    log.Start(dir, 50);
    // Stop lets the writer empty its queue into one file whose name ends in "_1.log".
    log.Stop();
    const QStringList files = QDir(dir).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith(QStringLiteral("_1.log")));
    QFile f(QDir(dir).filePath(files[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Beside the thread's own lines (program version, build time, packing).
    EXPECT_TRUE(f.readAll().startsWith(QByteArray("Password=***\r\n")));
}

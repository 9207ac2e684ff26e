#include "core/system/process_helpers.h"
#include "platform/vcl/ansi_codec.h"
#include "core/transport/log_thread.h"
#include "platform/vcl/memory_stream.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <archive.h>
#include <archive_entry.h>
#include <condition_variable>
#include <mutex>
#include <gtest/gtest.h>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace
{

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Entry name -> contents of a 7z archive.
QMap<QString, QByteArray> read7z(const QString &path)
{
    QMap<QString, QByteArray> out;
    archive *a = archive_read_new();
    archive_read_support_format_7zip(a);
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 10240) == ARCHIVE_OK) {
        archive_entry *e = nullptr;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            QByteArray data(archive_entry_size(e), '\0');
            archive_read_data(a, data.data(), size_t(data.size()));
            out.insert(QString::fromUtf8(archive_entry_pathname_utf8(e)), data);
        }
    }
    archive_read_free(a);
    return out;
}

// A log thread on a temporary folder whose clock the test sets; passes run by hand.
struct ClockedLog {
    QString dir = qeltest::tempDir() + QStringLiteral("/ClientLog/");
    TDateTime now = EncodeDateTime(2024, 3, 5, 9, 0, 0, 0);
    TLogThread log{dir, true};
    ClockedLog()
    {
        log.setQelLogPath(dir);
        log.Clock = [this] { return now; };
    }
    QStringList files() const { return QDir(dir).entryList(QDir::Files, QDir::Name); }
};

TEST(LogThread, FileNamesPerType)
{
    ClockedLog c;
    c.log.setQelFileHead(QStringLiteral("svc_"));
    const TLogType types[] = {ltInfo, ltSQLError, ltSQLSlowly, ltSysError, ltBusiness};
    for (TLogType t : types)
        c.log.Append(QStringLiteral("line %1").arg(int(t)), false, t);
    ASSERT_TRUE(c.log.WriteLog());
    EXPECT_EQ(c.files(), (QStringList{"svc_20240305_1.log", "svc_20240305_SQLError.log",
                                      "svc_20240305_SQLSlowly.log", "svc_20240305_SysError.log",
                                      "svc_Bss202403.log"}));
    EXPECT_EQ(readAll(c.dir + "svc_20240305_SysError.log"), QByteArray("line 3\r\n"));
    // Lines keep their order; a line break inside a line stays CR LF; secrets are masked.
    c.log.Append(QStringLiteral("第二行\nnext"), false, ltBusiness);
    c.log.Append(QStringLiteral("Password=abc"), false, ltBusiness);
    ASSERT_TRUE(c.log.WriteLog());
    EXPECT_EQ(readAll(c.dir + "svc_Bss202403.log"),
              QByteArray("line 4\r\n") + QByteArray("\xb5\xda\xb6\xfe\xd0\xd0\r\nnext\r\n") +
                  QByteArray("Password=***\r\n"));
}

TEST(LogThread, InfoPartsRollOverAtTheLimit)
{
    ClockedLog c;
    c.log.setQelMaxLogFileSize(1024);
    const QString line(600, QLatin1Char('x'));
    // Each pass adds 602 bytes: part 1 takes two passes (1204 >= 1024), then part 2.
    for (int i = 0; i < 20; ++i) {
        c.log.Append(line, false, ltInfo);
        ASSERT_TRUE(c.log.WriteLog());
    }
    QStringList expected;
    for (int n = 1; n <= 9; ++n)
        expected << QStringLiteral("20240305_%1.log").arg(n);
    EXPECT_EQ(c.files(), expected);
    EXPECT_EQ(QFileInfo(c.dir + "20240305_1.log").size(), 1204);
    EXPECT_EQ(QFileInfo(c.dir + "20240305_8.log").size(), 1204);
    // The ninth part grows without limit.
    EXPECT_EQ(QFileInfo(c.dir + "20240305_9.log").size(), 602 * 4);
}

TEST(LogThread, PacksYesterdayFromMinuteTen)
{
    ClockedLog c;
    c.now = EncodeDateTime(2024, 3, 4, 22, 0, 0, 0);
    c.log.Append(QStringLiteral("info of the 4th"), false, ltInfo);
    c.log.Append(QStringLiteral("slow"), false, ltSQLSlowly);
    c.log.Append(QStringLiteral("month"), false, ltBusiness);
    c.log.RunPass();
    // An archive of that day already exists: the new one gets a time-stamp prefix.
    putFile(c.dir + "20240304.7z", "older");

    c.now = EncodeDateTime(2024, 3, 5, 0, 5, 0, 0);
    c.log.RunPass();
    EXPECT_TRUE(QFile::exists(c.dir + "20240304_1.log")) << "packed before minute 10";

    c.now = EncodeDateTime(2024, 3, 5, 0, 10, 0, 0);
    c.log.RunPass();
    c.log.WaitPacked();
    c.log.WriteLog();
    EXPECT_FALSE(QFile::exists(c.dir + "20240304_1.log"));
    EXPECT_FALSE(QFile::exists(c.dir + "20240304_SQLSlowly.log"));
    EXPECT_TRUE(QFile::exists(c.dir + "Bss202403.log")) << "the monthly log is never packed";
    EXPECT_EQ(readAll(c.dir + "20240304.7z"), QByteArray("older"));
    const QString packed = c.dir + "20240305001000000_20240304.7z";
    ASSERT_TRUE(QFile::exists(packed)) << c.files().join(' ').toStdString();
    const QMap<QString, QByteArray> entries = read7z(packed);
    EXPECT_EQ(entries.keys(), (QList<QString>{"20240304_1.log", "20240304_SQLSlowly.log"}));
    EXPECT_EQ(entries.value("20240304_1.log"), QByteArray("info of the 4th\r\n"));
    EXPECT_EQ(c.log.ZipDate(), QStringLiteral("2024-03-04"));
    // The outcome is logged in today's info file.
    const QByteArray today = readAll(c.dir + "20240305_1.log");
    EXPECT_TRUE(today.contains(packed.toLocal8Bit())) << today.constData();

    // Once a day: a later pass does not try again.
    c.now = EncodeDateTime(2024, 3, 5, 5, 30, 0, 0);
    c.log.RunPass();
    EXPECT_EQ(readAll(c.dir + "20240305_1.log").count("->"), 1) << "a second pack attempt";
}

// Packing a heavy day runs beside the writer and streams each file in blocks: while the
// packer is held inside yesterday's file, today's lines are still written.
TEST(LogThread, LinesAreWrittenWhilePacking)
{
    ClockedLog c;
    QByteArray yesterday;
    for (int i = 0; yesterday.size() < 300000; ++i)
        yesterday += QStringLiteral("line %1 of the 4th\r\n").arg(i).toLatin1();
    putFile(c.dir + "20240304_1.log", yesterday);
    putFile(c.dir + "20240304_SQLError.log", "sql error\r\n");

    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    std::vector<qint64> steps; // bytes of the info part packed after each block
    c.log.OnPackProgress = [&](const QString &file, qint64 packed) {
        std::unique_lock<std::mutex> g(lock);
        if (file.endsWith("20240304_1.log"))
            steps.push_back(packed);
        changed.notify_all();
        changed.wait(g, [&] { return released; });
    };
    c.now = EncodeDateTime(2024, 3, 5, 0, 10, 0, 0);
    c.log.RunPass();
    {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return !steps.empty(); });
    }
    EXPECT_TRUE(c.log.Packing());
    c.log.Append(QStringLiteral("written while packing"), false, ltSysError);
    c.log.RunPass();
    EXPECT_EQ(readAll(c.dir + "20240305_SysError.log"), QByteArray("written while packing\r\n"));
    {
        std::lock_guard<std::mutex> g(lock);
        released = true;
    }
    changed.notify_all();
    c.log.WaitPacked();
    EXPECT_FALSE(c.log.Packing());

    // The file went in block by block, whole.
    ASSERT_GT(steps.size(), 1u);
    EXPECT_LT(steps.front(), yesterday.size());
    EXPECT_EQ(steps.back(), yesterday.size());
    const QMap<QString, QByteArray> entries = read7z(c.dir + "20240304.7z");
    EXPECT_EQ(entries.value("20240304_1.log"), yesterday);
    EXPECT_EQ(entries.value("20240304_SQLError.log"), QByteArray("sql error\r\n"));
    EXPECT_FALSE(QFile::exists(c.dir + "20240304_1.log"));
}

TEST(LogThread, NothingToPackIsReportedOnce)
{
    ClockedLog c;
    c.now = EncodeDateTime(2024, 3, 5, 1, 15, 0, 0);
    c.log.RunPass();
    c.log.RunPass();
    const QString today = QString::fromLocal8Bit(readAll(c.dir + "20240305_1.log"));
    EXPECT_EQ(today.count(QStringLiteral("->")), 1) << today.toStdString();
    EXPECT_FALSE(QDir(c.dir).entryList({"*.7z"}).size());
}

TEST(LogThread, ThreadWritesAndStopFlushes)
{
    const QString dir = qeltest::tempDir() + QStringLiteral("/t/");
    TLogThread log(dir, false);
    log.Append(QStringLiteral("queued before the stop"), false, ltSysError);
    log.Stop();
    const QStringList sys = QDir(dir).entryList({"*_SysError.log"});
    ASSERT_EQ(sys.size(), 1);
    EXPECT_EQ(readAll(dir + sys[0]), QByteArray("queued before the stop\r\n"));
    // The thread's start lines: the program's version and build time.
    const QString info =
        qel::ansi::decode(readAll(dir + QDir(dir).entryList({"*_1.log"}).value(0)));
    EXPECT_TRUE(info.contains(QStringLiteral("->程序版本号："))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("->程序编译时间："))) << info.toStdString();
}

// Lines of several threads, each queued apart: all arrive, merged by the time they came,
// each thread's own in order, stamped "hh:nn:ss.zzz->"; a queue nobody empties keeps
// only the newest lines.
TEST(LogThread, LinesOfManyThreadsMergeInTimeOrder)
{
    TLogThread log;
    constexpr int kThreads = 4, kEach = 3000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kEach; ++i)
                log.Append(QStringLiteral("%1 %2").arg(t).arg(i), true, ltSQLSlowly);
        });
    for (std::thread &th : threads)
        th.join();
    const QStringList lines = log.TakePending(ltSQLSlowly);
    ASSERT_EQ(lines.size(), kThreads * kEach);
    const QRegularExpression form(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d\d\d->(\d) (\d+)$)"));
    std::vector<int> next(kThreads, 0);
    for (const QString &line : lines) {
        const auto m = form.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        const int t = m.captured(1).toInt();
        ASSERT_EQ(m.captured(2).toInt(), next[size_t(t)]++) << line.toStdString();
    }
    // The stamps rise through the merged lines (unless the day turned meanwhile).
    if (lines.first() <= lines.last()) {
        for (qsizetype i = 1; i < lines.size(); ++i)
            ASSERT_LE(lines[i - 1].left(12), lines[i].left(12)) << i;
    }
    EXPECT_TRUE(log.TakePending(ltSQLSlowly).isEmpty());

    for (int i = 0; i < TLogThread::MaxPendingLines + 10; ++i)
        log.Append(QString::number(i), false, ltBusiness);
    const QStringList kept = log.TakePending(ltBusiness);
    ASSERT_EQ(kept.size(), TLogThread::MaxPendingLines);
    EXPECT_EQ(kept.first(), QStringLiteral("10"));
}

TEST(ProcessHelpers, MasksAndFilters)
{
    struct Case {
        const char *text, *mask;
        bool match;
    };
    const Case cases[] = {
        {"qelclient.exe", "*.EXE", true},  {"qelclient.exe", "QEL*", true},
        {"qelclient.exe", "*CLIENT*", true}, {"qelclient.exe", "qelclient.EXE", true},
        {"qelclient.exe", "qelclient", false}, {"myqel.exe", "qel*", false},
        {"qelclient.exe", "*.dll", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchMask(c.text, c.mask), c.match) << c.text << " / " << c.mask;

    TSystemObject rec{0, 7, 42, QStringLiteral("qelclient"), QStringLiteral("/opt/qel")};
    struct FilterCase {
        TSystemObject filter;
        bool passes;
    };
    const FilterCase filters[] = {
        {TSystemObject{}, true},
        {TSystemObject{0, 7, 0, {}, {}}, true},
        {TSystemObject{0, 8, 0, {}, {}}, false},
        {TSystemObject{0, 0, 42, QStringLiteral("x*| QEL* "), {}}, true},
        {TSystemObject{0, 0, 0, QStringLiteral("x*|y*"), {}}, false},
        {TSystemObject{0, 0, 0, {}, QStringLiteral("*/qel")}, true},
    };
    for (const FilterCase &f : filters)
        EXPECT_EQ(SystemObjectPasses(rec, f.filter), f.passes) << f.filter.name.toStdString();

    QStringList items;
    SplitTrimmed(items, QStringLiteral(" a | |b|"), QStringLiteral("|"));
    EXPECT_EQ(items, (QStringList{"a", "b"}));
}

TEST(ProcessHelpers, ListingsFromProc)
{
    const quint32 self = quint32(getpid());
    TMemoryStream stream;
    TSystemObject filter;
    filter.id2 = self;
    ASSERT_TRUE(EnumSystemObjects(stream, soProcess, filter));
    TSystemObject rec;
    ASSERT_TRUE(ReadSystemObject(stream, rec));
    EXPECT_EQ(rec.id2, self);
    EXPECT_EQ(rec.id1, quint32(getppid()));
    EXPECT_EQ(rec.name, QFileInfo(GetProcessFilePath(self)).fileName());
    EXPECT_FALSE(ReadSystemObject(stream, rec));

    filter = TSystemObject{};
    filter.id1 = self;
    ASSERT_TRUE(EnumSystemObjects(stream, soThread, filter));
    EXPECT_GE(stream.Size() / SystemObjectRecordSize, 1);
    EXPECT_EQ(stream.Size() % SystemObjectRecordSize, 0);
    filter.name = QStringLiteral("*libqelcore.so");
    ASSERT_TRUE(EnumSystemObjects(stream, soModule, filter));
    ASSERT_TRUE(ReadSystemObject(stream, rec));
    EXPECT_TRUE(rec.name.endsWith(QStringLiteral("libqelcore.so")));

    QString error;
    EXPECT_FALSE(EnumSystemObjects(stream, soWindow, TSystemObject{}, &error));
    EXPECT_EQ(error, QStringLiteral("not supported"));
    EXPECT_EQ(FindProcessWindow("qelclient", "TfHisMain", "*", &error), 0u);
}

TEST(ProcessHelpers, ChatLink)
{
    QStringList opened;
    SetUrlOpener([&](const QString &url) {
        opened << url;
        return true;
    });
    SetChatLinkTemplate(QString());
    EXPECT_FALSE(OpenChatLink(QStringLiteral("12345")));
    SetChatLinkTemplate(QStringLiteral("im://chat?uin=%1"));
    EXPECT_FALSE(OpenChatLink(QStringLiteral("  ")));
    EXPECT_TRUE(OpenChatLink(QStringLiteral("123 45&x")));
    EXPECT_EQ(opened, (QStringList{"im://chat?uin=123%2045%26x"}));
    SetUrlOpener(nullptr);
    SetChatLinkTemplate(QString());
}

} // namespace

// A full disk (here /dev/full in place of the day's file) loses no line silently: the
// batch goes to standard error.
TEST(LogThread, FullDiskLinesGoToStandardError)
{
    ClockedLog c;
    const QString file = c.log.LogFileName(ltSysError, c.now);
    QFile::remove(file);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), file));
    c.log.Append(QStringLiteral("磁盘满时的一行"), false, ltSysError);
    c.log.Append(QStringLiteral("info line"), false, ltInfo);
    const QString captured = qeltest::tempDir() + QStringLiteral("/stderr.txt");
    fflush(stderr);
    const int saved = ::dup(2);
    FILE *out = std::fopen(QFile::encodeName(captured).constData(), "w");
    ASSERT_NE(out, nullptr);
    ::dup2(::fileno(out), 2);
    const bool ok = c.log.WriteLog();
    fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(out);
    EXPECT_FALSE(ok);
    const QString text = QString::fromUtf8(readAll(captured));
    EXPECT_TRUE(text.contains(file)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("磁盘满时的一行"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("info line"))) << "the other types were written";
    EXPECT_EQ(readAll(c.dir + "20240305_1.log"), QByteArray("info line\r\n"));
    QFile::remove(file);
}

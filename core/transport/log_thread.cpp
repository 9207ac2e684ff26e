#include "core/transport/log_thread.h"

#include "core/sql/sql_redact.h"
#include "platform/vcl/ansi_codec.h"
#include "core/transport/transport_helpers.h"
#include "platform/vcl/format.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <archive.h>
#include <archive_entry.h>

QString RedactSecrets(const QString &line)
{
    // One scanner for SQL and connect strings alike ("Password=...;" is a statement
    // naming a secret); no pattern over the whole line.
    return RedactSqlSecrets(line);
}

namespace
{
QString logWithSlash(QString path)
{
    if (path.isEmpty())
        return path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

constexpr int InfoParts = 9;

// Each file goes into the archive in blocks of this size: yesterday's info parts may be
// hundreds of megabytes each.
constexpr qint64 PackBlockBytes = 64 * 1024;

// Writes the files into a new 7z archive; false with the reason when it fails (a partial
// archive is removed). `progress` hears of every block.
bool write7z(const QString &archivePath, const QStringList &files, QString &error,
             const std::function<void(const QString &, qint64)> &progress)
{
    archive *a = archive_write_new();
    bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
              archive_write_open_filename(a, QFile::encodeName(archivePath).constData()) ==
                  ARCHIVE_OK;
    QByteArray block(PackBlockBytes, Qt::Uninitialized);
    for (qsizetype i = 0; ok && i < files.size(); ++i) {
        QFile f(files[i]);
        if (!f.open(QIODevice::ReadOnly)) {
            error = f.errorString();
            ok = false;
            break;
        }
        const QFileInfo info(files[i]);
        // The size read now is what goes in; a file still growing is cut there.
        const qint64 size = f.size();
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, info.fileName().toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, size);
        archive_entry_set_mtime(e, info.lastModified().toSecsSinceEpoch(), 0);
        ok = archive_write_header(a, e) == ARCHIVE_OK;
        archive_entry_free(e);
        for (qint64 done = 0; ok && done < size;) {
            const qint64 n = f.read(block.data(), std::min(PackBlockBytes, size - done));
            if (n <= 0) {
                error = QStringLiteral("%1: %2").arg(files[i], n < 0 ? f.errorString()
                                                                      : QStringLiteral("shrank"));
                ok = false;
                break;
            }
            ok = archive_write_data(a, block.constData(), size_t(n)) == la_ssize_t(n);
            done += n;
            if (ok && progress)
                progress(files[i], done);
        }
    }
    if (!ok && error.isEmpty())
        error = QString::fromLocal8Bit(archive_error_string(a) ? archive_error_string(a) : "");
    if (archive_write_close(a) != ARCHIVE_OK && ok) {
        error = QString::fromLocal8Bit(archive_error_string(a) ? archive_error_string(a) : "");
        ok = false;
    }
    archive_write_free(a);
    if (!ok)
        QFile::remove(archivePath);
    return ok;
}
} // namespace

TLogThread::TLogThread(const QString &AppLogPath, bool suspend)
{
    FAppLogPath = logWithSlash(AppLogPath);
    if (!suspend)
        Start(FAppLogPath);
}

TLogThread::~TLogThread()
{
    // What is still queued is written only by Stop (or WriteLog) before this.
    terminate();
}

TLogThread &TLogThread::Instance()
{
    static TLogThread instance;
    return instance;
}

namespace
{

constexpr int kLogStampSize = 14; // "hh:nn:ss.zzz->"

qint64 logClockNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Each thread's time stamp: formatted again only when the millisecond changes, the local
// offset from UTC looked up once a minute (offsets change on whole minutes).
struct LogStampCache {
    qint64 ms = -1;              // system milliseconds the text was made for
    qint64 offsetUntil = -1;     // the offset holds before this system millisecond
    qint64 offsetMs = 0;         // local time minus UTC
    char16_t text[kLogStampSize];

    const char16_t *at(qint64 systemMs)
    {
        if (!NowFromSystemClock()) {
            // A test's clock: stamp what Now() says.
            const QString t =
                FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), Now()) + QStringLiteral("->");
            std::copy_n(t.utf16(), kLogStampSize, text);
            ms = -1;
            return text;
        }
        if (systemMs == ms)
            return text;
        if (systemMs >= offsetUntil || systemMs < offsetUntil - 60000) {
            offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(systemMs).offsetFromUtc()) * 1000;
            offsetUntil = (systemMs / 60000 + 1) * 60000;
        }
        ms = systemMs;
        qint64 local = (systemMs + offsetMs + ClockOffsetMs()) % 86400000;
        if (local < 0)
            local += 86400000;
        const int parts[4] = {int(local / 3600000), int(local / 60000 % 60),
                              int(local / 1000 % 60), int(local % 1000)};
        char16_t *d = text;
        for (int k = 0; k < 3; ++k) {
            *d++ = char16_t('0' + parts[k] / 10);
            *d++ = char16_t('0' + parts[k] % 10);
            *d++ = k < 2 ? u':' : u'.';
        }
        *d++ = char16_t('0' + parts[3] / 100);
        *d++ = char16_t('0' + parts[3] / 10 % 10);
        *d++ = char16_t('0' + parts[3] % 10);
        *d++ = u'-';
        *d = u'>';
        return text;
    }
};

// What a thread keeps for its log lines: its stamp and its queue slot, handed out in turn
// at its first line.
struct LogThreadState {
    LogStampCache stamp;
    int slot = -1;

    int slotOf(int count)
    {
        static std::atomic<int> next{0};
        if (slot < 0)
            slot = next.fetch_add(1, std::memory_order_relaxed);
        return slot % count;
    }
};

thread_local LogThreadState t_logState;

// Counts of lines kept per type are shared between threads in steps of this many.
constexpr qint64 kLogCountStep = 256;

} // namespace

QString TLogThread::LogTimeStamp()
{
    const char16_t *t = t_logState.stamp.at(logClockNs() / 1000000);
    return QString(reinterpret_cast<const QChar *>(t), kLogStampSize);
}

void TLogThread::ShowLog(const QString &sLog, bool AddTimeStamp, TLogType LogType)
{
    Instance().Append(sLog, AddTimeStamp, LogType);
}

TDateTime TLogThread::now() const
{
    return Clock ? Clock() : Now();
}

void TLogThread::Append(const QString &sLog, bool AddTimeStamp, TLogType LogType)
{
    int index = static_cast<int>(LogType);
    if (index < 0 || index >= LogTypeCount)
        index = ltInfo;
    // The line is made before the slot is locked; masking waits for the writer's thread.
    const qint64 ns = logClockNs();
    LogThreadState &self = t_logState;
    QString line;
    if (AddTimeStamp) {
        line = QString(kLogStampSize + sLog.size(), Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(line.data());
        std::memcpy(d, self.stamp.at(ns / 1000000), kLogStampSize * sizeof(char16_t));
        std::memcpy(d + kLogStampSize, sLog.utf16(), size_t(sLog.size()) * sizeof(char16_t));
    } else {
        line = sLog;
    }
    LogSlot &slot = m_slots[size_t(self.slotOf(kSlots))];
    std::lock_guard<std::mutex> lock(slot.lock);
    QList<LogLine> &list = slot.lines[size_t(index)];
    qint64 &unshared = slot.unshared[size_t(index)];
    // Nobody may ever start the writer (or it cannot write): keep the newest lines only.
    if (!list.isEmpty() &&
        m_queued[size_t(index)].load(std::memory_order_relaxed) + unshared >= MaxPendingLines) {
        list.removeFirst();
        --unshared;
    }
    list.append(LogLine{ns, std::move(line)});
    if (++unshared >= kLogCountStep || unshared <= -kLogCountStep) {
        m_queued[size_t(index)].fetch_add(unshared, std::memory_order_relaxed);
        unshared = 0;
    }
}

QStringList TLogThread::TakePending(TLogType LogType)
{
    const size_t index = size_t(LogType);
    std::array<QList<LogLine>, kSlots> taken;
    qsizetype total = 0;
    int filled = 0, last = 0;
    for (int k = 0; k < kSlots; ++k) {
        LogSlot &slot = m_slots[size_t(k)];
        std::lock_guard<std::mutex> lock(slot.lock);
        QList<LogLine> &list = slot.lines[index];
        if (list.isEmpty())
            continue;
        m_queued[index].fetch_sub(list.size() - slot.unshared[index], std::memory_order_relaxed);
        slot.unshared[index] = 0;
        taken[size_t(k)].swap(list);
        total += taken[size_t(k)].size();
        ++filled;
        last = k;
    }
    QStringList out;
    out.reserve(total);
    if (filled == 1) {
        for (LogLine &l : taken[size_t(last)])
            out.append(RedactSecrets(l.text));
        return out;
    }
    // Merged by the time lines came; each thread's own lines keep their order.
    std::array<qsizetype, kSlots> next{};
    while (out.size() < total) {
        int pick = -1;
        for (int k = 0; k < kSlots; ++k) {
            const QList<LogLine> &l = taken[size_t(k)];
            if (next[size_t(k)] < l.size() &&
                (pick < 0 || l[next[size_t(k)]].ns < taken[size_t(pick)][next[size_t(pick)]].ns))
                pick = k;
        }
        out.append(RedactSecrets(taken[size_t(pick)][next[size_t(pick)]++].text));
    }
    return out;
}

void TLogThread::setQelLogPath(const QString &path)
{
    FAppLogPath = logWithSlash(path);
    if (!FAppLogPath.isEmpty())
        QDir().mkpath(FAppLogPath);
}

QString TLogThread::LogFileName(TLogType LogType, TDateTime day) const
{
    const QString base = FAppLogPath + FFileHead;
    const QString ymd = FormatDateTime(QStringLiteral("yyyymmdd"), day);
    switch (LogType) {
    case ltSQLError: return base + ymd + QStringLiteral("_SQLError.log");
    case ltSQLSlowly: return base + ymd + QStringLiteral("_SQLSlowly.log");
    case ltSysError: return base + ymd + QStringLiteral("_SysError.log");
    case ltBusiness:
        return base + QStringLiteral("Bss") + FormatDateTime(QStringLiteral("yyyymm"), day) +
               QStringLiteral(".log");
    case ltInfo:
    default: break;
    }
    for (int n = 1; n < InfoParts; ++n) {
        const QString name = base + ymd + QLatin1Char('_') + QString::number(n) +
                             QStringLiteral(".log");
        const QFileInfo info(name);
        if (!info.exists() || info.size() < FMaxLogFileSize)
            return name;
    }
    return base + ymd + QLatin1Char('_') + QString::number(InfoParts) + QStringLiteral(".log");
}

bool TLogThread::writeLines(const QString &file, const QStringList &lines)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray bytes;
    for (const QString &line : lines) {
        // One text line per file line, whatever line breaks the text carried.
        if (!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n'))) {
            bytes += qel::ansi::encode(line);
            bytes += "\r\n";
            continue;
        }
        QString text = line;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        bytes += qel::ansi::encode(text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
        bytes += "\r\n";
    }
    // A full disk shows only when the buffered bytes go out.
    return f.write(bytes) == bytes.size() && f.flush();
}

bool TLogThread::WriteLog()
{
    if (FAppLogPath.isEmpty())
        return true;
    QDir().mkpath(FAppLogPath);
    bool ok = true;
    const TDateTime day = now();
    for (int t = 0; t < LogTypeCount; ++t) {
        const QStringList lines = TakePending(static_cast<TLogType>(t));
        if (lines.isEmpty())
            continue;
        const QString file = LogFileName(static_cast<TLogType>(t), day);
        if (!writeLines(file, lines)) {
            ok = false;
            // A full disk or a folder that cannot be written loses no line silently.
            std::fprintf(stderr, "qel log: %s cannot be written; its lines follow\n",
                         QFile::encodeName(file).constData());
            for (const QString &line : lines)
                std::fprintf(stderr, "%s\n", line.toUtf8().constData());
            std::fflush(stderr);
        }
    }
    return ok;
}

bool TLogThread::packJob(TDateTime dt, PackJob &job)
{
    const QString ymd = FormatDateTime(QStringLiteral("yyyymmdd"), dt);
    const QString base = FAppLogPath + FFileHead;
    job.archive = FAppLogPath + ymd + QStringLiteral(".7z");
    while (QFileInfo::exists(job.archive))
        job.archive = FAppLogPath +
                      FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), now()) +
                      QLatin1Char('_') + ymd + QStringLiteral(".7z");

    QStringList &files = job.files;
    files.clear();
    for (int n = 1; n <= InfoParts; ++n)
        files << base + ymd + QLatin1Char('_') + QString::number(n) + QStringLiteral(".log");
    files << base + ymd + QStringLiteral("_SQLError.log")
          << base + ymd + QStringLiteral("_SQLSlowly.log")
          << base + ymd + QStringLiteral("_SysError.log");
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QString &f) { return !QFileInfo(f).isFile(); }),
                files.end());
    if (files.isEmpty()) {
        Append(QStringLiteral("前一日无待压缩日志文件！"), true, ltInfo);
        return false;
    }
    return true;
}

bool TLogThread::pack(const PackJob &job)
{
    QString error;
    if (!write7z(job.archive, job.files, error, OnPackProgress)) {
        Append(QStringLiteral("压缩历史日志失败：") + job.archive + QStringLiteral("，") + error,
               true, ltInfo);
        return false;
    }
    Append(QStringLiteral("压缩历史日志[共") + QString::number(job.files.size()) +
               QStringLiteral("个文件]成功：") + job.archive,
           true, ltInfo);
    for (const QString &f : job.files)
        QFile::remove(f);
    return true;
}

bool TLogThread::CompressLog(TDateTime dt)
{
    PackJob job;
    return packJob(dt, job) && pack(job);
}

void TLogThread::WaitPacked()
{
    if (m_packer.joinable())
        m_packer.join();
}

void TLogThread::RunPass()
{
    const TDateTime t = now();
    const QString yesterday = FormatDateTime(QStringLiteral("yyyy-mm-dd"), t - 1);
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(t, hour, minute, second, msec);
    if (yesterday != FZipDate && minute >= 10 && !m_packing.load()) {
        // Packing a heavy day takes minutes: it runs beside the writer, which goes on.
        WaitPacked();
        FZipDate = yesterday;
        auto job = std::make_shared<PackJob>();
        if (packJob(t - 1, *job)) {
            m_packing = true;
            m_packer = std::thread([this, job] {
                pack(*job);
                m_packing = false;
            });
        }
    }
    WriteLog();
}

void TLogThread::Start(const QString &logDir, int intervalMs)
{
    Stop();
    setQelLogPath(logDir);
    if (intervalMs > 0)
        FWriteInterval = intervalMs;
    {
        std::lock_guard<std::mutex> g(m_runLock);
        m_stop = false;
    }
    m_thread = std::thread([this] { run(); });
}

void TLogThread::terminate()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> g(m_runLock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Only the writer starts packings: with it gone, the last one is waited for here.
    WaitPacked();
}

void TLogThread::Stop()
{
    terminate();
    WriteLog();
}

void TLogThread::run()
{
    if (!FAppLogPath.isEmpty())
        QDir().mkpath(FAppLogPath);
    const QString program = QCoreApplication::applicationFilePath();
    if (!program.isEmpty()) {
        Append(QStringLiteral("程序版本号：") + GetFileVersionStr(program), true, ltInfo);
        Append(QStringLiteral("程序编译时间：") +
                   QFileInfo(program).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
               true, ltInfo);
    }
    std::unique_lock<std::mutex> g(m_runLock);
    while (!m_stop) {
        g.unlock();
        RunPass();
        g.lock();
        m_wake.wait_for(g, std::chrono::milliseconds(FWriteInterval), [this] { return m_stop; });
    }
}

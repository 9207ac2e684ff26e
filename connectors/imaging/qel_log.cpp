#include "connectors/imaging/qel_log.h"

#include "core/transport/log_thread.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/date_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace
{
const QString LogTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// The time a file counts from: its creation, else its last change; seconds rounded down to
// an even number as the file times of the original platform were.
QDateTime logFileTime(const QFileInfo &info)
{
    QDateTime t = info.birthTime();
    if (!t.isValid())
        t = info.lastModified();
    const QTime tod = t.time();
    return QDateTime(t.date(), QTime(tod.hour(), tod.minute(), tod.second() & ~1));
}
} // namespace

TqelLog::TqelLog(const QString &LogPath, const QString &LogAppName, int flushMs)
    : FLogPath(LogPath), FLogAppName(LogAppName), m_flushMs(flushMs > 0 ? flushMs : 1)
{
    if (!FLogPath.isEmpty() && !FLogPath.endsWith(QLatin1Char('/')))
        FLogPath += QLatin1Char('/');
    if (!FLogPath.isEmpty())
        QDir().mkpath(FLogPath);
    FLoggerThread = std::thread([this] { run(); });
}

TqelLog::~TqelLog()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (FLoggerThread.joinable())
        FLoggerThread.join();
    WriteLog();
}

void TqelLog::run()
{
    // The queue is empty when the thread starts: its first flush is one interval later, so
    // when lines reach the file depends on the interval, not on when the thread got going.
    std::unique_lock<std::mutex> lock(m_wakeLock);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(m_flushMs), [this] { return m_stop; })) {
        lock.unlock();
        try {
            WriteLog();
        } catch (...) {
            // A failed flush drops its lines; logging goes on with the next ones.
        }
        lock.lock();
    }
}

int TqelLog::qelLogLevel() const
{
    std::lock_guard<std::mutex> lock(FLogLock);
    return FLogLevel;
}

void TqelLog::setqelLogLevel(int level)
{
    std::lock_guard<std::mutex> lock(FLogLock);
    FLogLevel = level;
}

QString TqelLog::prefix(int level)
{
    switch (level) {
    case llError:
        return QStringLiteral("[Error] ");
    case llDebug:
        return QStringLiteral("[Debug] ");
    case llInfo:
        return QStringLiteral("[Info] ");
    default:
        return QStringLiteral("[All] ");
    }
}

void TqelLog::ShowLog(const QString &sLog, int LogLevel)
{
    queue(LogLevel, {sLog}, QStringLiteral("  "));
}

void TqelLog::ShowLog(const QStringList &sLogs, int LogLevel)
{
    queue(LogLevel, sLogs, QStringLiteral(" "));
}

void TqelLog::queue(int level, const QStringList &lines, const QString &gap)
{
    std::lock_guard<std::mutex> lock(FLogLock);
    if (FLogLevel < level)
        return;
    const QString head = prefix(level) + NowQ().toString(LogTimeFormat) + gap;
    for (const QString &line : lines)
        FLogList.append(head + line);
    if (FLogList.size() > MaxPendingLines)
        FLogList.erase(FLogList.begin(), FLogList.begin() + (FLogList.size() - MaxPendingLines));
}

int TqelLog::PendingCount() const
{
    std::lock_guard<std::mutex> lock(FLogLock);
    return int(FLogList.size());
}

QString TqelLog::FileNameOf(const QDate &day) const
{
    return FLogPath + FLogAppName + day.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

bool TqelLog::WriteLog()
{
    std::lock_guard<std::mutex> fileLock(m_fileLock);
    QStringList lines;
    {
        std::lock_guard<std::mutex> lock(FLogLock);
        lines.swap(FLogList);
    }
    if (lines.isEmpty())
        return true;
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += qel::ansi::encode(RedactSecrets(line));
        bytes += "\r\n";
    }
    QFile file(FileNameOf(NowQ().date()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(bytes) == bytes.size();
}

void TqelLog::SetqelLogKeepDays(int days)
{
    FLogKeepDays = days;
    DeleteLogFile();
}

int TqelLog::DeleteLogFile()
{
    if (FLogKeepDays <= 0)
        return 1;
    QDir dir(FLogPath);
    if (FLogPath.isEmpty() || !dir.exists())
        return 0;
    const QDateTime limit = NowQ().addDays(-FLogKeepDays);
    dir.setNameFilters({FLogAppName + QStringLiteral("*.log")});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : dir.entryInfoList()) {
        if (info.fileName().startsWith(QLatin1Char('.')) || !info.isFile())
            continue;
        if (logFileTime(info) <= limit)
            QFile::remove(info.absoluteFilePath()); // a file in use stays
    }
    return 0;
}

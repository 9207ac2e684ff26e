#pragma once
// TqelLog: the imaging connector's file logger. Callers queue lines in memory under a lock
// (any thread; never a disk access); a flush thread of its own appends the queue to the day's
// file every flushMs milliseconds, the first time flushMs after creation. Files older than the keep days are
// deleted when the keep days are set.
//
// File: LogPath + LogAppName + the flush day "yyyymmdd" + ".log", in the ANSI code page, each
// line ended by CR LF, secrets masked (RedactSecrets). The day is the one of the flush, so a
// day change between two flushes writes the queued lines into the new day's file. Times and
// days come from the process clock (Now(), injectable for tests).
//
// Destruction stops the thread, waits for it, then writes what is still queued: lines queued
// just before the logger goes are not lost.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <thread>

class TqelLog
{
public:
    enum TLevel { llError = 1, llDebug = 2, llInfo = 3, llAll = 4 };
    static constexpr int DefaultFlushMs = 3000;
    // Lines kept while they wait for the writer; the oldest go first beyond it.
    static constexpr int MaxPendingLines = 100000;

    // Creates the folder (with missing levels) and starts the flush thread.
    TqelLog(const QString &LogPath, const QString &LogAppName, int flushMs = DefaultFlushMs);
    ~TqelLog();
    TqelLog(const TqelLog &) = delete;
    TqelLog &operator=(const TqelLog &) = delete;

    QString LogPath() const { return FLogPath; }
    QString LogAppName() const { return FLogAppName; }
    // Lines of a level above this one are dropped (default 3: error, debug and info).
    int qelLogLevel() const;
    void setqelLogLevel(int level);
    int qelLogKeepDays() const { return FLogKeepDays; }
    // Stores the days (0 keeps everything) and deletes the files older than them at once.
    void SetqelLogKeepDays(int days);

    // Queues "prefix + time + two blanks + text" when the level passes.
    void ShowLog(const QString &sLog, int LogLevel);
    // Queues "prefix + time + one blank + line" for each line.
    void ShowLog(const QStringList &sLogs, int LogLevel);
    void AddError(const QString &sLog) { ShowLog(sLog, llError); }
    void AddDebug(const QString &sLog) { ShowLog(sLog, llDebug); }
    void AddInfo(const QString &sLog) { ShowLog(sLog, llInfo); }
    void AddInfo1(const QString &sLog) { ShowLog(sLog, llAll); }

    // Appends the queue to the day's file and empties it; an empty queue touches no file.
    // False when the file could not be written (the lines are then dropped).
    bool WriteLog();
    // With keep days above 0: deletes the files LogAppName*.log of the folder whose creation
    // time (modification time where the file system keeps none), at two-second precision, is
    // not later than now minus the keep days; answers 0. Answers 1 when keep days are 0 or less.
    int DeleteLogFile();

    // The file the lines of that day go to.
    QString FileNameOf(const QDate &day) const;
    // Lines queued and not yet written.
    int PendingCount() const;

private:
    void run();
    void queue(int level, const QStringList &lines, const QString &gap);
    static QString prefix(int level);

    QString FLogPath; // with a trailing separator
    QString FLogAppName;
    int FLogKeepDays = 0;
    int m_flushMs;

    mutable std::mutex FLogLock; // the queue and the level
    QStringList FLogList;
    int FLogLevel = llInfo;
    std::mutex m_fileLock; // one writer of the file at a time, in queue order

    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread FLoggerThread;
};

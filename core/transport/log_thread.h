#pragma once
// The log thread's entry points that the transport and the session call, and a plain
// writer behind them. The client shell's log thread replaces the writer; callers only
// rely on ShowLog appending under the lock and the lines reaching a file later.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

enum TLogType { ltInfo = 0, ltSQLError, ltSQLSlowly, ltSysError, ltBusiness };
constexpr int LogTypeCount = 5;

// Masks secrets in a log line: what the SQL redactor masks (digests, password-like
// columns' literals) and the password values of connect strings. Every transport log
// line passes through it.
QString RedactSecrets(const QString &line);

class TLogThread
{
public:
    // Writes the pending lists into daily files "<yyyymmdd>_<type>.log" under logDir
    // every intervalMs; nothing is started until Start.
    TLogThread();
    ~TLogThread();
    TLogThread(const TLogThread &) = delete;
    TLogThread &operator=(const TLogThread &) = delete;

    // The process's log thread (created on first use, never started by itself).
    static TLogThread &Instance();

    // Current local time "hh:nn:ss.zzz" followed by "->".
    static QString LogTimeStamp();
    // Appends the line (with the time stamp when asked) to the pending list of its type
    // in the process's log thread. Callable from any thread.
    static void ShowLog(const QString &sLog, bool AddTimeStamp, TLogType LogType);

    // Lines kept per type while they wait for the writer; older ones are dropped.
    static constexpr int MaxPendingLines = 20000;
    void Append(const QString &sLog, bool AddTimeStamp, TLogType LogType);
    // Takes and empties the pending list of one type (for the writer and for tests).
    QStringList TakePending(TLogType LogType);

    void Start(const QString &logDir, int intervalMs = 1000);
    void Stop();   // writes what is pending, then ends the writer
    bool Flush();  // writes what is pending now; false when a file could not be written
    static QString LogTypeName(TLogType LogType);

private:
    void run();

    QMutex FLock;
    std::array<QStringList, LogTypeCount> FLogList;
    QString m_logDir;
    int m_intervalMs = 1000;
    std::thread m_thread;
    std::mutex m_runLock;
    std::condition_variable m_wake;
    bool m_stop = false;
};

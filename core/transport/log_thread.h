#pragma once
// TLogThread: the client's log writer. Any thread hands it lines for one of five logs
// (ShowLog / Append only append to the calling thread's own queue: no lock is shared
// between callers, and the time stamp comes from a clock each thread keeps, formatted
// once per millisecond); its own thread merges the queues in time order and writes
// them once per interval to daily files in the log folder and, once a day from minute 10
// of the hour on, packs the previous day's files into one 7z archive and deletes them.
//
// Packing runs on a worker thread of its own and streams each file into the archive in
// blocks, so lines go on being written while a heavy day is packed.
//
// Files (FileHead in front of every name, the day the lines are written):
//   info       yyyymmdd_n.log, n = 1..9: the first part below MaxLogFileSize, else the 9th
//   SQL error  yyyymmdd_SQLError.log, slow SQL yyyymmdd_SQLSlowly.log,
//   sys error  yyyymmdd_SysError.log, business Bssyyyymm.log (monthly, never packed)
// Lines are written in the ANSI code page, each ended by CR LF. Secrets are masked
// (RedactSecrets) before a line reaches a file or a reader of the queue.
//
// The process has one instance (Instance()); TAppPara starts it and stops it, which
// writes what is still queued. The clock is injectable so tests can fix "now" and run
// passes by hand (RunPass) instead of waiting for the thread.

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/vcl/date_time.h"

enum TLogType { ltInfo = 0, ltSQLError, ltSQLSlowly, ltSysError, ltBusiness };
constexpr int LogTypeCount = 5;

// Masks secrets in a log line as RedactSqlSecrets does (digests; every value of a
// statement or connect-string piece naming a secret). Every log line passes through it
// before it is written.
QString RedactSecrets(const QString &line);

class TLogThread
{
public:
    // AppLogPath: the log folder (created when the thread starts). With suspend false
    // the thread starts at once; otherwise Start (or Resume) starts it.
    explicit TLogThread(const QString &AppLogPath = QString(), bool suspend = true);
    ~TLogThread(); // ends the thread; queued lines are not written (Stop writes them)
    TLogThread(const TLogThread &) = delete;
    TLogThread &operator=(const TLogThread &) = delete;

    // The process's log thread (created on first use, never started by itself).
    static TLogThread &Instance();

    // Current time "hh:nn:ss.zzz" followed by "->" (the process clock, Now()).
    static QString LogTimeStamp();
    // Appends the line to the process's log thread (Instance().Append).
    static void ShowLog(const QString &sLog, bool AddTimeStamp, TLogType LogType);

    // Lines kept per type while they wait for the writer; older ones are dropped (the
    // count is shared between threads in steps, so it may be passed by a few hundred).
    static constexpr int MaxPendingLines = 200000;
    // Queues a line (with the time stamp when asked). Callable from any thread; never
    // touches a file. Unknown types go to the info log.
    void Append(const QString &sLog, bool AddTimeStamp, TLogType LogType);
    // Takes and empties the queue of one type, lines of all threads in the order they
    // came, secrets masked (the writer and tests).
    QStringList TakePending(TLogType LogType);

    // Sets the folder (and interval, when above 0) and starts the thread; a running
    // thread is stopped first.
    void Start(const QString &logDir, int intervalMs = 0);
    void Resume() { Start(FAppLogPath, FWriteInterval); }
    // Ends the thread, then writes what is still queued.
    void Stop();
    bool Running() const { return m_thread.joinable(); }

    // Writes every queued line now, type by type. False when a file could not be written
    // (a full disk, an unwritable folder): that type's batch goes to standard error
    // instead; the others are written.
    bool WriteLog();
    // Packs the files of day dt (info parts, SQL-error, slow-SQL, system-error) into
    // "yyyymmdd.7z" in the log folder (a time-stamp prefix while that name is taken),
    // deletes them and logs the outcome; waits for the packing. False when there was
    // nothing to pack or the archive could not be written (the files then stay).
    bool CompressLog(TDateTime dt);
    // One pass of the thread body: from minute 10 of the hour on, start packing yesterday
    // on the packing thread once (unless a packing still runs), then WriteLog.
    void RunPass();
    // Whether a packing started by RunPass is still running; WaitPacked waits for it (on
    // the thread that runs the passes, or once the thread is stopped).
    bool Packing() const { return m_packing.load(); }
    void WaitPacked();
    // Called on the packing thread after each block of a file went into the archive, with
    // the bytes of that file packed so far.
    std::function<void(const QString &file, qint64 packed)> OnPackProgress;

    // Published properties.
    int QelWriteInterval() const { return FWriteInterval; }
    void setQelWriteInterval(int ms) { FWriteInterval = ms > 0 ? ms : 1000; }
    QString QelFileHead() const { return FFileHead; }
    void setQelFileHead(const QString &head) { FFileHead = head; }
    bool QelisService() const { return FisService; }
    void setQelisService(bool v) { FisService = v; }
    qint64 QelMaxLogFileSize() const { return FMaxLogFileSize; }
    void setQelMaxLogFileSize(qint64 v) { FMaxLogFileSize = v > 0 ? v : 1; }
    QString QelLogPath() const { return FAppLogPath; }
    // Sets the folder (ending with "/") and creates it.
    void setQelLogPath(const QString &path);
    QString ZipDate() const { return FZipDate; }

    // The file a line of that type written at `day` goes to (the info part search
    // looks at the files present).
    QString LogFileName(TLogType LogType, TDateTime day) const;

    // "now" of the writer and the packer; empty: the process clock (Now()).
    std::function<TDateTime()> Clock;

private:
    struct PackJob {
        QString archive;
        QStringList files;
    };
    TDateTime now() const;
    void terminate();
    void run();
    bool writeLines(const QString &file, const QStringList &lines);
    // The archive name and the files of day dt; false (and the outcome logged) when there
    // is nothing to pack.
    bool packJob(TDateTime dt, PackJob &job);
    bool pack(const PackJob &job);

    qint64 FMaxLogFileSize = 524288000;
    QString FZipDate;
    bool FisService = true;
    int FWriteInterval = 1000;
    QString FFileHead;
    // Queued lines: each thread appends to one of the slots (threads share them only
    // beyond kSlots), ordered among slots by the time they came.
    struct LogLine {
        qint64 ns; // the system clock when the line came
        QString text;
    };
    struct alignas(64) LogSlot {
        std::mutex lock;
        std::array<QList<LogLine>, LogTypeCount> lines;
        std::array<qint64, LogTypeCount> unshared{}; // lines not yet counted in m_queued
    };
    static constexpr int kSlots = 16;
    std::array<LogSlot, kSlots> m_slots;
    std::array<std::atomic<qint64>, LogTypeCount> m_queued{};
    QString FAppLogPath;

    std::thread m_thread;
    std::thread m_packer;
    std::atomic<bool> m_packing{false};
    std::mutex m_runLock;
    std::condition_variable m_wake;
    bool m_stop = false;
};

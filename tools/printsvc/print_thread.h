#pragma once
// TPrintThread: the print service's worker. Tasks wait in a locked first-in-first-out
// list (at most MaxWaiting; a further one is dropped with a log line) and run strictly one
// at a time, in arrival order, on one std::thread that sleeps on a condition variable
// while there is nothing to do. The worker owns the service's TCP client and report: it
// creates them when it starts and frees them before it ends, so nothing else touches them.
//
// A print task points the client at the task's server, connects within ConnectMs, runs
// the record sets' SQL and prints the template through TQelFrxHelper (TPrintFR3); an SQL
// batch runs as one transaction when the settings allow it. After IdleMs without tasks
// the connection is dropped; the next task opens it again. Times are read from the
// injectable clock.
//
// Call order: construct, set OnPrintReport, Start; AddTask / SetServer from any thread;
// Terminate (or destroy) stops after the task in progress and drops the waiting ones.
// Log lines leave through the log function, from the worker thread, in order: the client's
// queued lines are handed on before each of the worker's own.

#include "tools/printsvc/print_task.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class THashObject;
class TfrxReport;
class TkivTCPClient;

namespace qel::printsvc
{

struct TPrintWorkerConfig {
    QString programDir;    // a task's template folder must lie inside it
    QString reportFolder;  // the template folder until a task names another (ends with "/")
    QString printer;
    QString hsName;
    bool sqlBatch = false;
    // A server from the settings: the only one tasks and message 120 may name.
    QString pinnedHost;
    quint16 pinnedPort = 0;
    // Milliseconds of a monotonic clock; empty: TickCountMs().
    std::function<qint64()> clock;
    int maxWaiting = 1000;
    int idleMs = 10000;
    int connectMs = 5000;
    int printWaitMs = 1000;
};

class TPrintFR3;

class TPrintThread
{
public:
    using TLog = std::function<void(const QString &text, bool debug)>;
    // Prints a prepared report instead of a printer (see TQelFrxHelper::OnPrintReport).
    using TPrintHook =
        std::function<bool(TfrxReport &report, const QString &printer, bool showDialog,
                           QString *error)>;

    // While connected and idle, the client's log lines are handed on this often.
    static constexpr int LinePumpMs = 200;

    TPrintThread(TPrintWorkerConfig config, TLog log);
    ~TPrintThread();  // Terminate
    TPrintThread(const TPrintThread &) = delete;
    TPrintThread &operator=(const TPrintThread &) = delete;

    TPrintHook OnPrintReport;  // set before Start; runs on the worker

    void Start();
    // Stops after the task in progress (a long report is told to stop), drops the waiting
    // tasks and waits for the worker, which has freed its client and report by then.
    void Terminate();

    // Queues a task; false (with a log line) when MaxWaiting tasks already wait.
    bool AddTask(const QString &json);
    void ClearTask();
    // Message 120: stored here and applied by the worker before its next task.
    void SetServer(const QString &host, std::optional<quint16> port);
    // Makes the worker look at the clock again (tests move the clock, then wake it).
    void Wake();

    int WaitingCount() const;
    bool ConnectionActive() const { return m_connectionActive; }
    // How often the worker looked at its idle time after a Wake, and how many slices the
    // connection waits took (tests wait on these instead of on time).
    int IdleChecks() const { return m_idleChecks; }
    int ConnectWaits() const { return m_connectWaits; }
    bool Printing() const { return m_Printing; }

    // Worker side, used by TPrintFR3.
    void Log(const QString &text);
    void DebugLog(const QString &text);
    qint64 Now() const;
    const TPrintWorkerConfig &Config() const { return m_config; }

private:
    void Execute();
    bool ExecuteTask(THashObject &task);
    bool ExecSqlTask(const TPrintTask &task);
    void WaitPrinting(int ms);
    bool ConnectWithin(qint64 start, int ms);
    bool ServerAllowed(const QString &host, quint16 port) const;
    void ApplyServer();
    void SetActive(bool on);
    void DropConnection();
    void TakeClientLines();

    TPrintWorkerConfig m_config;
    TLog m_log;
    std::thread m_thread;

    mutable std::mutex m_taskLock;
    std::condition_variable m_taskCond;
    std::deque<std::unique_ptr<THashObject>> m_tasks;
    bool m_stop = false;
    bool m_wake = false;
    bool m_hasServer = false;
    QString m_serverHost;
    std::optional<quint16> m_serverPort;

    // The report's begin and end of document.
    std::atomic<bool> m_Printing{false};
    std::mutex m_printLock;
    std::condition_variable m_printCond;

    std::atomic<bool> m_connectionActive{false};
    std::atomic<int> m_idleChecks{0};
    std::atomic<int> m_connectWaits{0};

    // Worker-owned; m_report is set and cleared under m_taskLock (Terminate stops it).
    TfrxReport *m_report = nullptr;
    TkivTCPClient *m_tcp = nullptr;
    std::thread::id m_workerId;
    bool m_dropLogged = false;  // the idle cut's line is written; the client's report is not
    bool m_connectionReported = false; // the client has reported the connection it holds
    TPrintFR3 *m_fr3 = nullptr;
    qint64 m_idleTime = 0;
};

} // namespace qel::printsvc

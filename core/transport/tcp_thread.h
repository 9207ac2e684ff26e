#pragma once
// The worker of one application-server client. It owns the socket: connects (again
// every 3 s after a failure; after connections that each ended within ShortLivedMs of being
// made, at once the first time, then after a pause that doubles from FirstDropPauseMs up to
// MaxDropPauseMs, so a server that accepts and hangs up is not dialled thousands of times
// a second; a connection that lasted resets the pause), reads frames with time-outs,
// answers idle checks, stores replies in the two request records and reports to its client
// through a notice queue.
// Requests are written by the caller's thread through the methods below; a caller's
// number and its write go out under one lock, and its wait is tied to that number.

#include "core/transport/mess_head.h"
#include "core/transport/request_gate.h"
#include "core/transport/sql_request.h"
#include "core/transport/thread_notice.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/object.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TADOQuery;
class TStringList;
class TTCPThread;
struct TQueryReply;

enum TClientStyle { csDBClient = 0, csVPNClient = 1 };
enum TLogLevelWorker { llError = 0, llInfo, llDebug, llAll };
enum TWorkMode { wmRead = 0, wmWrite = 1 };

// Replaces the built-in reply handling; runs on the worker.
using TOnClientQelMess = std::function<void(TTCPThread *, TQelMess &, QByteArray &)>;

// Record of the SQL request in flight. The caller fills it before it arms the gate and
// reads it after the release; the worker writes it only under the gate for the
// matching reply.
class TSQLInfo : public TObject
{
public:
    explicit TSQLInfo(TTCPThread *owner);
    TADOQuery *FDataSet = nullptr;
    bool FBusy = false;
    QString FError;
    TDateTime FBeginTime = 0;
    TDateTime FEndTime = 0;
    bool FResult = false;
    TTCPThread *FTCPThread = nullptr;
    quint32 FCommandTimeOut = 30;
    // A query reply decoded on the worker, attached to FDataSet on the caller's thread.
    std::shared_ptr<TQueryReply> FReply;
};

// Record of every other waited request (files, listings, hashes, custom messages).
class TFileInfo : public TObject
{
public:
    explicit TFileInfo(TTCPThread *owner);
    void SetInfo(const QString &RFileName, const QString &LFileName, int number);
    QString FRFileName;
    QString FLFileName;
    bool FResult = false;
    TDateTime FFileCrtTime = 0;
    TDateTime FFileModTime = 0;
    TDateTime FBeginTime = 0;
    TDateTime FEndTime = 0;
    QString FError;
    TTCPThread *FTCPThread = nullptr;
    QByteArray AFileSteam;
};

class TTCPThread
{
public:
    // notices: the client's queue. The thread starts suspended (Resume runs it).
    explicit TTCPThread(std::shared_ptr<TThreadNoticeQueue> notices);
    ~TTCPThread();  // stops the loop at once and joins it
    TTCPThread(const TTCPThread &) = delete;
    TTCPThread &operator=(const TTCPThread &) = delete;

    // SQL requests (caller's thread). Error carries the memo in and the error text out.
    // True when the frame was written; the reply is then awaited through Gate().
    bool OpenSQL(const QString &sql, QString &Error, TADOQuery *Query);
    bool ExecSQL(const QString &sql, QString &Error);
    bool TransSQL(const TStringList &sqls, QString &Error);
    bool BatchSQL(const TStringList &sqls, QString &Error);

    // Writes one frame numbered by the writer; 0 on failure. A caller that waits for
    // the reply passes waitReply so that its number is armed under the write lock.
    qint64 SendQelMess(TQelMess &Mess, const QByteArray *QelData, bool waitReply = false);
    qint64 AddMessStack(const TQelMess &Mess, const QByteArray *QelData, bool isInsert);
    void SendMessStack() {}  // nothing is ever queued: every frame is written at once
    quint32 CheckVersion(const QString &AppVer, const QString &DBVer);

    void ResetConnect();
    void SetHostPort(const QString &AHost, quint16 APort);
    void SetQelIP(const QString &host);
    void SetQelPort(quint16 port);
    QString GetQelIP() const;
    quint16 GetQelPort() const;
    void SetQelClientStyle(TClientStyle style);
    // Handlers that replace the built-in reply handling (type 255 goes to custom);
    // they run on the worker.
    void SetMessHandlers(TOnClientQelMess recv, TOnClientQelMess custom);

    void Resume();   // runs the loop (first call starts the thread)
    void Suspend();  // the loop pauses at its next turn
    void Abort();    // stops the loop and unblocks any read or connect at once
    void ShowLog(const QString &ALog, bool TCPError = false);

    bool Connected() const { return FConnected.load(); }
    // Waits up to ms for a connection to the address set last (no polling); answers
    // whether there is one. A connection to an address set before does not count, even
    // while the worker has not yet seen it end.
    bool WaitConnected(int ms);
    bool Idle() const { return FIdle.load(); }
    QString LocalIP() const;
    quint16 LocalPort() const;

    TRequestGate &Gate() { return m_gate; }
    TSQLInfo &SQLInfo() { return *FSQLInfo; }
    TFileInfo &FileInfo() { return *FFileInfo; }
    quint32 MessCounter() const { return m_writer.counter(); }

    // Settings copied from the client.
    std::atomic<int> FBuffSize{0};
    std::atomic<bool> FDebugLog{false};
    std::atomic<bool> FAutoConnect{true};
    std::atomic<int> FReadTimeOut{3000};
    std::atomic<int> FBodyTimeOut{60000};  // longest silence inside a frame
    std::atomic<int> FConnectTimeOut{5000};
    std::atomic<int> FFileTimeOut{30};
    std::atomic<int> FSQLTimeOut{30};
    QString FAppPath;                  // program folder with trailing separator
    // Numbers of the server information of the current connection; 0 while none has
    // arrived on it (cleared when a connection ends or a new one begins).
    std::atomic<quint32> FServerNo{0};
    std::atomic<quint32> FClientNo{0};

    // Runs on the worker for every log line before it is posted (tests use it to
    // step in at a chosen moment). Set both hooks before requests start.
    std::function<void(const QString &)> OnTrace;
    // Runs on the caller's thread while the writer holds its lock, right after a
    // waiting request took its number (tests use it to provoke races).
    std::function<void(quint32)> OnNumberTaken;
    // Runs on the worker before it pauses after a short-lived connection, with the pause
    // it is about to make; answers the pause to make (tests record and shorten it).
    std::function<int(int ms)> OnDropPause;

    static constexpr int ShortLivedMs = 2000;
    static constexpr int FirstDropPauseMs = 250;
    static constexpr int MaxDropPauseMs = 3000;

private:
    void Execute();
    bool pause(int ms);  // false when aborted; ends early when the address changes
    void kick();
    bool connectSocket(QString &error);
    void closeSocket();
    void onConnected();
    void onDisconnected();
    void forgetServerNumbers();
    void connectionLost(const QString &detail);
    void pauseAfterDrop();
    void DoClientMess(TQelMess &mess, QByteArray &body);
    void handleReply(TQelMess &mess, QByteArray &body);
    // A request nobody waits for was refused: the text goes out as a TCP error, so the user
    // sees it (a waiting caller shows the reply itself).
    void refused(const TQelMess &mess, const QByteArray &body);
    void handleOpenSQL(const TQelMess &mess, const QByteArray &body);
    void post(int code, qint64 value = 0, const QString &text = {});
    void log(const QString &text, bool error = false);
    bool sendSQLFrame(const TSqlRequestFrame &frame);
    bool sendStatements(const TStringList &sqls, QString &Error, bool batch);
    void progressWrite(qint64 total);
    int writeLimitMs(int type) const;

    std::shared_ptr<TThreadNoticeQueue> m_notices;
    TQelFrameWriter m_writer;
    TRequestGate m_gate;
    std::unique_ptr<TSQLInfo> FSQLInfo;
    std::unique_ptr<TFileInfo> FFileInfo;

    // Socket: the worker opens and closes it; others shut it down (under m_sockLock) or
    // write to it (under m_writeLock, which closing waits for, so a write never meets a
    // closed descriptor). Lock order: m_writeLock, then m_sockLock.
    mutable QMutex m_sockLock;
    std::atomic<int> m_fd{-1};
    std::mutex m_writeLock;
    mutable QMutex m_cfgLock;  // host, port, standby server, style
    QString FHost;
    quint16 FPort = 6608;
    QString FSecondHost;
    quint16 FSecondPort = 0;
    TClientStyle FClientStyle = csDBClient;
    TOnClientQelMess FOnRecvQelMess;
    TOnClientQelMess FOnCustomerMess;
    int FLogLevel = llInfo;
    QString FLog;

    std::atomic<bool> FConnected{false};
    // Address generations: bumped by every address change; the connection carries the
    // generation of the address it was made to.
    std::atomic<quint64> m_addrEpoch{0};
    quint64 m_connectingEpoch = 0; // worker only
    std::atomic<quint64> m_connEpoch{0};
    std::atomic<bool> FIdle{true};
    std::atomic<bool> FAbort{false};
    std::atomic<int> m_pendingType{-1};  // type of the request that waits
    std::atomic<bool> m_kick{false};     // a new address is to be tried at once
    // Worker only: when the current connection was made (steady clock), and how many
    // connections in a row ended within ShortLivedMs.
    qint64 m_connectedAtMs = 0;
    int m_shortDrops = 0;
    std::mutex m_runLock;
    std::condition_variable m_runCond;
    bool m_suspended = true;
    int m_wakeFd = -1;  // eventfd that ends any poll of the worker
    std::thread m_thread;
};

// Text of a delete-recordset error file name and other helpers shared with the tests.
QString ErrorDataFileName(const QString &appPath, TDateTime now, quint32 messNumber);

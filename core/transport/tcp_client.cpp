/*
 * TkivTCPClient runs SQL requests either through its worker thread (the TCP forms) or directly on
 * an ADO connection (the Local forms); bindMethods points the four replaceable entry points at one
 * set or the other. A TCP request passes enterRequest (sleep count, busy flag, one-second
 * connection check), is handed to the worker, and then WaitForReply blocks on the worker's request
 * gate, either in timed slices or in a nested QEventLoop; awaitOutcome reads the result from the
 * worker's SQLInfo. Worker notices come through the shared notice queue and are turned into events
 * by dispatchNotice. Property setters store the value and also forward it to the worker once it
 * exists.
 */
#include "core/transport/tcp_client.h"

#include "core/transport/log_thread.h"
#include "core/transport/query_reply.h"
#include "platform/ado/ado_connection.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {
// Turns the statements into one text through the list's Text form; used as the log text and as the
// error detail of whole statement lists.
QString statementText(const TStringList &sqls)
{
    return sqls.Text();
}
}  // namespace

TkivTCPClient::TkivTCPClient(QObject *AOwner) : QObject(AOwner)
{
    // FAppPath always ends in '/', so file names can be appended directly; without an application
    // object the current folder is used.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                               : QDir::currentPath();
    FAppPath = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    FSQLFileCache.setBaseFolder(FAppPath);
    // Cache log lines go through Log, so they reach OnLogging redacted like the client's own
    // lines.
    FSQLFileCache.OnLog = [this](const QString &line) { Log(line); };
    // SQLCacheHours and the host:port key are read at each call rather than at construction, so
    // later changes to the hours, host or port apply to the next lookup. Save refreshes only the
    // key.
    LoadSQLCache = [this](const QString &sql, TADOQuery *Query, QString &fileName) {
        FSQLFileCache.SQLCacheHours = SQLCacheHours;
        FSQLFileCache.ServerKey = FTCPHost + QLatin1Char(':') + QString::number(FTCPPort);
        return FSQLFileCache.LoadCacheFile(sql, Query, fileName);
    };
    SaveSQLCache = [this](const QString &sql, TADOQuery *Query) {
        FSQLFileCache.ServerKey = FTCPHost + QLatin1Char(':') + QString::number(FTCPPort);
        FSQLFileCache.SaveCacheFile(sql, Query);
    };
    // The queue is shared with the worker (createThread passes it on); its handler runs
    // handleNotice on the client's thread.
    m_notices = std::make_shared<TThreadNoticeQueue>(
        this, [this](const TThreadNotice &n) { handleNotice(n); });
    // Binding here makes the entry points callable before Loaded; with no owner, the client loads
    // at once.
    bindMethods();
    if (!AOwner)
        Loaded();
}

TkivTCPClient::~TkivTCPClient()
{
    // Set first so that notices dispatched during teardown run quietly and handler exceptions are
    // dropped.
    FDestroying = true;
    HideWaitForm(true);
    if (FTCPThread) {
        // Auto-connect is turned off and the worker aborted before reset, whose join then does not
        // wait on a reconnect.
        FTCPThread->FAutoConnect = false;
        FTCPThread->Abort();
        FTCPThread.reset();  // joins: the worker ends at once
    }
    m_notices->Close();
    // The connection is closed but not deleted; the client does not own it.
    if (FADOConn)
        FADOConn->Close();
}

void TkivTCPClient::Loaded()
{
    // Guarded by FLoaded, so only the first call creates a worker; QelNewSync is reset to false
    // here, whatever was set before.
    if (FLoaded)
        return;
    FLoaded = true;
    QelNewSync = false;
    if (AutoClearCache)
        FSQLFileCache.ClearSQLCacheFile();
    // Bound again because DBMethod may have changed between construction and loading.
    bindMethods();
    createThread();
    // FActive defaults to true, so a loaded client starts connecting unless Active was cleared
    // before.
    if (FActive)
        setActive(true);
}

void TkivTCPClient::createThread()
{
    // Copies the current property values into the new worker; after this the setters forward
    // changes directly.
    FTCPThread = std::make_unique<TTCPThread>(m_notices);
    FTCPThread->SetMessHandlers(FOnRecvQelMess, FOnCustomerMess);
    FTCPThread->FBuffSize = FRecvBuffSize;
    FTCPThread->FFileTimeOut = FFileTimeOut;
    FTCPThread->FSQLTimeOut = FSQLTimeOut;
    FTCPThread->SetQelClientStyle(FClientStyle);
    FTCPThread->FAppPath = FAppPath;
}

void TkivTCPClient::bindMethods()
{
    using namespace std::placeholders;
    // Rebinding overwrites any OpenSQL, ExecSQL, TransSQL or BatchSQL the caller put in place.
    if (FDBMethod == dbmADO) {
        OpenSQL = [this](const QString &s, TADOQuery *q, const QString &m, bool c) {
            return LocalOpenSQL(s, q, m, c);
        };
        ExecSQL = [this](const QString &s, const QString &m) { return LocalExecSQL(s, m); };
        TransSQL = [this](const TStringList &l, const QString &m) { return LocalTransSQL(l, m); };
    } else {
        OpenSQL = [this](const QString &s, TADOQuery *q, const QString &m, bool c) {
            return TCPOpenSQL(s, q, m, c);
        };
        ExecSQL = [this](const QString &s, const QString &m) { return TCPExecSQL(s, m); };
        TransSQL = [this](const TStringList &l, const QString &m) { return TCPTransSQL(l, m); };
    }
    // There is no direct batch: it always goes to the application server.
    BatchSQL = [this](const TStringList &l, const QString &m) { return TCPBatchSQL(l, m); };
}

// ---- named caches ----------------------------------------------------------------

TQelCacheData *TkivTCPClient::GetCacheData(const QString &AName) const
{
    return FCacheDataList.GetCacheData(AName);
}

TQelCacheData *TkivTCPClient::GetCacheData(const QString &AName, const QString &AFilterField,
                                           const QString &ASql, bool Force)
{
    return FCacheDataList.GetCacheData(AName, AFilterField, ASql, Force, OpenSQL);
}

QString TkivTCPClient::GetCacheSQL(const QString &AName) const
{
    return FCacheDataList.GetCacheSQL(AName);
}

// ---- properties ------------------------------------------------------------------

bool TkivTCPClient::Connected() const
{
    // False while no worker exists, i.e. before Loaded.
    return FTCPThread && FTCPThread->Connected();
}

QString TkivTCPClient::LocalIP() const
{
    return Connected() ? FTCPThread->LocalIP() : QStringLiteral("0.0.0.0");
}

quint16 TkivTCPClient::LocalPort() const
{
    return Connected() ? FTCPThread->LocalPort() : 0;
}

void TkivTCPClient::setTCPHost(const QString &v)
{
    // Setting the same value does nothing, so it does not restart the worker's connection.
    if (v == FTCPHost)
        return;
    FTCPHost = v;
    if (FTCPThread)
        FTCPThread->SetHostPort(FTCPHost, FTCPPort);
}

void TkivTCPClient::setTCPPort(quint16 v)
{
    if (v == FTCPPort)
        return;
    FTCPPort = v;
    if (FTCPThread)
        FTCPThread->SetHostPort(FTCPHost, FTCPPort);
}

void TkivTCPClient::setActive(bool v)
{
    // Stored even without a worker, so that Loaded can apply it later.
    FActive = v;
    if (!FTCPThread)
        return;
    if (v) {
        // Handing over the same address again would only drop a good connection.
        if (FTCPThread->GetQelIP() != FTCPHost || FTCPThread->GetQelPort() != FTCPPort)
            FTCPThread->SetHostPort(FTCPHost, FTCPPort);
        FTCPThread->Resume();
    } else {
        FTCPThread->Suspend();
    }
}

void TkivTCPClient::SetHostPort(const QString &AHost, quint16 APort)
{
    // An empty host keeps the current one, and the host is compared case-insensitively. Moving an
    // active client to another port suspends the worker, stores the address, then setActive(true)
    // sees the changed address, hands it over and resumes.
    const QString host = AHost.isEmpty() ? FTCPHost : AHost;
    if (SameText(host, FTCPHost) && APort == FTCPPort)
        return;
    const bool wasActive = FActive;
    setActive(false);
    FTCPHost = host;
    FTCPPort = APort;
    setActive(wasActive);
}

void TkivTCPClient::setDBMethod(TDBMethod v)
{
    FDBMethod = v;
    bindMethods();
}

void TkivTCPClient::setConnection(TADOConnection *v)
{
    FADOConn = v;
    if (FADOConn) {
        // The client writes SQL Server text; on SQLite the dialect layer carries it over.
        FADOConn->setSqlServerDialect(true);
        // The stored connect string is applied at once, so the order of setConnection and
        // setConnectString does not matter.
        FADOConn->setConnectionString(FConnectString);
    }
}

void TkivTCPClient::setConnectString(const QString &v)
{
    FConnectString = v;
    if (FADOConn)
        FADOConn->setConnectionString(v);
}

void TkivTCPClient::setClientStyle(TClientStyle v)
{
    FClientStyle = v;
    if (FTCPThread)
        FTCPThread->SetQelClientStyle(v);
}

void TkivTCPClient::setFileTimeOut(quint16 v)
{
    FFileTimeOut = v;
    if (FTCPThread)
        FTCPThread->FFileTimeOut = v;
}

void TkivTCPClient::setSQLTimeOut(quint16 v)
{
    FSQLTimeOut = v;
    if (FTCPThread)
        FTCPThread->FSQLTimeOut = v;
}

void TkivTCPClient::setRecvBuffSize(int v)
{
    FRecvBuffSize = v;
    if (FTCPThread)
        FTCPThread->FBuffSize = v;
}

void TkivTCPClient::setOnRecvQelMess(TOnClientQelMess f)
{
    FOnRecvQelMess = std::move(f);
    if (FTCPThread)
        FTCPThread->SetMessHandlers(FOnRecvQelMess, FOnCustomerMess);
}

void TkivTCPClient::setOnCustomerMess(TOnClientQelMess f)
{
    FOnCustomerMess = std::move(f);
    if (FTCPThread)
        FTCPThread->SetMessHandlers(FOnRecvQelMess, FOnCustomerMess);
}

// ---- logging, events, wait window ------------------------------------------------

int TkivTCPClient::DispatchNotices()
{
    return m_notices ? m_notices->Dispatch() : 0;
}

void TkivTCPClient::Log(const QString &text)
{
    // Every line passes through RedactSecrets before the handler; without OnLogging nothing is
    // built or kept.
    if (OnLogging)
        OnLogging(this, RedactSecrets(text));
}

void TkivTCPClient::fireError(const QString &simple, const QString &detail, int id)
{
    if (OnTCPError)
        OnTCPError(this, RedactSecrets(simple), RedactSecrets(detail), id);
}

void TkivTCPClient::handleNotice(const TThreadNotice &n)
{
    // A fault of an event handler goes to the application's exception filter for every
    // code, also in programs whose event loop catches nothing (services, the probe).
    try {
        dispatchNotice(n);
    } catch (const std::exception &e) {
        if (!FDestroying)
            Connect.HandleException(&e, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        if (!FDestroying)
            Connect.HandleException(nullptr, QStringLiteral("Unknown exception"));
    }
}

void TkivTCPClient::dispatchNotice(const TThreadNotice &n)
{
    // Connection state, broadcasts and server changes are the connect side's.
    if (Connect.HandleNotice(n))
        return;
    // Quiet suppresses events only; idle releases and progress display still run during teardown.
    const bool quiet = FDestroying;
    switch (n.code) {
    case WP_THREAD_EXIT:
        FThreadExit = true;
        return;
    case WP_THREAD_START:
        FThreadExit = false;
        return;
    // Connection, broadcast and server-change notices are Connect's (handled above).
    case WP_THREAD_OPENSQL:
    case WP_THREAD_EXECSQL:
        if (!quiet && OnSQLReturn && FTCPThread)
            OnSQLReturn(this, FTCPThread->SQLInfo());
        return;
    case WP_THREAD_GETFILE:
        if (!quiet && OnGetFile)
            OnGetFile(this);
        return;
    case WP_THREAD_PUTFILE:
        if (!quiet && OnPutFile)
            OnPutFile(this);
        return;
    case WP_THREAD_LOG:
        if (!quiet)
            Log(n.text);
        return;
    case WP_THREAD_RECVPROCESS:
        if (!quiet && OnRecvProcess)
            OnRecvProcess(this, static_cast<int>(n.value));
        return;
    case WP_THREAD_CONNECTSTRING:
        if (quiet)
            return;
        // Value 1 means verification passed; any other value deactivates the client and logs the
        // (redacted) connect string.
        if (n.value == 1) {
            Log(QStringLiteral("连接验证成功！"));
        } else {
            setActive(false);
            Log(QStringLiteral("连接验证失败[") + FConnectString + QStringLiteral("]！"));
        }
        return;
    case WP_THREAD_IDLE:
        // Only the release of the request in flight ends its wait.
        if (n.value != 0 && n.value == m_waitNumber) {
            SetIdle();
            if (m_waitLoop)
                m_waitLoop->quit();
        }
        return;
    case WP_THREAD_TCPERROR:
        if (!quiet)
            fireError(QStringLiteral("TCP进程错误"), n.text, 1);
        return;
    case WP_THREAD_READWORK:
        // Progress goes to the update UI when one runs, otherwise to the host's update form, even
        // while quiet.
        if (m_updateProgress)
            m_updateProgress->SetProgress(static_cast<int>(n.value));
        else if (m_hostUpdateForm && OnQelShowUpdateProgress)
            OnQelShowUpdateProgress(this, m_hostUpdateForm, static_cast<int>(n.value));
        if (!quiet && OnQelReadWork)
            OnQelReadWork(this, static_cast<int>(n.value));
        return;
    case WP_THREAD_WRITEWORK:
        if (!quiet && OnQelWriteWork)
            OnQelWriteWork(this, static_cast<int>(n.value));
        return;
    default:
        return;
    }
}

// ---- connection check ------------------------------------------------------------

bool TkivTCPClient::CheckConnected(int S)
{
    if (Connected()) {
        FCheckConnected = false;
        return true;
    }
    // A failed check is remembered: later calls answer false at once, with no wait and no new
    // error event, until a check finds the connection up. Example: the first failure waits 1 s and
    // fires error id -1; the next call returns false immediately.
    if (FCheckConnected)
        return false;
    if (FTCPThread && FTCPThread->WaitConnected(S * 1000)) {
        FCheckConnected = false;
        return true;
    }
    FCheckConnected = true;
    const QString detail = QStringLiteral("连接检查%1秒未通过！").arg(S);
    fireError(QStringLiteral("连接检查超时"), detail, -1);
    Log(detail);
    return false;
}

bool TkivTCPClient::SyncConnected(int TimeOut)
{
    // Unlike CheckConnected, this neither reads nor sets the remembered-failure flag, and it waits
    // its full TimeOut each time.
    if (!FActive)
        setActive(true);
    bool ok = FTCPThread && FTCPThread->WaitConnected(TimeOut);
    if (!ok)
        Log(QStringLiteral("同步连接状态为断开[%1ms]%2:%3").arg(TimeOut).arg(FTCPHost).arg(FTCPPort));
    return ok;
}

// ---- waiting ---------------------------------------------------------------------

bool TkivTCPClient::WaitForReply(int T, QString &error)
{
    // With SyncSQL off the call returns true at once without waiting.
    if (!SyncSQL)
        return true;
    TRequestGate &gate = FTCPThread->Gate();
    // The ticket is taken before any waiting, so an idle notice for this request can be matched
    // against m_waitNumber.
    m_waitNumber = gate.Ticket();
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    bool got = false;
    auto overdue = [&] { return T > 0 && clock.elapsed() >= T; };
    if (!QelNewSync) {
        // Waits on the gate; between slices only this client's notices are handled.
        for (;;) {
            if (!shown && clock.elapsed() >= ShowWaitTime) {
                ShowWaitForm();
                shown = true;
            }
            // Example: ReadDataTime 1000, ShowWaitTime 2000, T 30000. The first slice is 1000 ms;
            // at 1500 ms elapsed the slice shrinks to 500, so the window appears on time; near the
            // limit the slice is the time left, clamped to 0.
            qint64 slice = ReadDataTime > 0 ? ReadDataTime : 1000;
            if (!shown)
                slice = std::min<qint64>(slice, ShowWaitTime - clock.elapsed());
            if (T > 0)
                slice = std::min<qint64>(slice, T - clock.elapsed());
            got = gate.Wait(static_cast<int>(std::max<qint64>(slice, 0)));
            if (got || overdue())
                break;
            // Only this client's notices run between slices; the rest of the application waits.
            m_notices->Dispatch();
        }
    } else {
        // A full event loop: the whole application keeps running while it waits.
        QEventLoop loop;
        // Published so that a matching idle notice in dispatchNotice can quit this loop.
        m_waitLoop = &loop;
        bool timedOut = false;
        QTimer showTimer, limit;
        showTimer.setSingleShot(true);
        connect(&showTimer, &QTimer::timeout, this, [this, &shown] {
            if (!shown) {
                shown = true;
                ShowWaitForm();
            }
        });
        showTimer.start(ShowWaitTime);
        if (T > 0) {
            limit.setSingleShot(true);
            connect(&limit, &QTimer::timeout, &loop, [&loop, &timedOut] {
                timedOut = true;
                loop.quit();
            });
            limit.start(T);
        }
        // The release may come while a notice dispatch is already running further up
        // the stack; the posted hook ends the loop without needing that dispatch. A
        // quit left over from an earlier wait only makes the loop check again.
        m_notices->setOnPosted([this, &gate] {
            if (gate.Released())
                QMetaObject::invokeMethod(
                    this, [this] { if (m_waitLoop) m_waitLoop->quit(); }, Qt::QueuedConnection);
        });
        while (!gate.Released() && !timedOut)
            loop.exec();
        m_notices->setOnPosted(nullptr);
        m_waitLoop = nullptr;
        got = gate.Released();
        // On a timeout only this mode clears the busy flag here; callers also clear it when they
        // return.
        if (!got)
            FWaiting = false;
    }
    HideWaitForm(true);
    // The number is cleared so that releases arriving after this wait no longer match any wait.
    gate.Disarm();
    m_waitNumber = 0;
    // Only reachable with T > 0, since with no limit both modes loop until released; e.g. T 30000
    // gives 30 seconds in the text.
    if (!got)
        error = QStringLiteral("等待超时[%1秒]！").arg(T / 1000);
    return got;
}

// ---- TCP forms -------------------------------------------------------------------

bool TkivTCPClient::enterRequest(const QString &busyText, int mt)
{
    // A sleeping client refuses silently; a busy one logs busyText. The caller must clear FWaiting
    // afterwards, which the Idle guards do.
    if (FSQLSleep > 0)
        return false;
    if (FWaiting) {
        Log(busyText);
        return false;
    }
    if (!CheckConnected(1))
        return false;
    FWaiting = true;
    if (OnWaiting)
        OnWaiting(this, mt);
    return true;
}

bool TkivTCPClient::TCPOpenSQL(const QString &sql, TADOQuery *Query, const QString &AMemo,
                               bool UseCache)
{
    if (!enterRequest(QStringLiteral("[TCPOpenSQL]状态忙！"), mtOpenSQL))
        return false;
    struct Idle {
        TkivTCPClient *c;
        // Clears the busy flag on every return after enterRequest, including a cache hit.
        ~Idle() { c->FWaiting = false; }
    } idle{this};
    if (UseCache && SQLCache && LoadSQLCache) {
        QString file;
        // A cache hit fills the query without contacting the server and skips the timing,
        // OnWorkTime and the cache save.
        if (LoadSQLCache(sql, Query, file)) {
            Log(QStringLiteral("[TCPOpenSQL]Load SQLCacheFile：") + file);
            return true;
        }
    }
    // FLastError starts as the memo and is the worker's error output; m_memo is the caption the
    // wait window shows.
    FLastError = AMemo;
    m_memo = AMemo;
    bool ok = FTCPThread->OpenSQL(sql, FLastError, Query);
    if (ok) {
        TSQLInfo &info = FTCPThread->SQLInfo();
        ok = awaitOutcome();
        QString attachError;
        if (ok && Query && !AttachQueryReply(Query, info.FReply, attachError)) {
            ok = false;
            FLastError = QStringLiteral("【本地】转换数据集发生错误：") + attachError;
        }
        // The reply and data set are detached from SQLInfo whether or not the attach worked.
        info.FReply.reset();
        info.FDataSet = nullptr;
        if (ok) {
            // The time is taken from the worker's begin and end stamps, not from the wait.
            const int ms = static_cast<int>(MilliSecondsBetween(info.FEndTime, info.FBeginTime));
            Log(QStringLiteral("[TCPOpenSQL]Open Time：%1ms").arg(ms));
            if (UseCache && SQLCache && SaveSQLCache)
                SaveSQLCache(sql, Query);
            if (OnWorkTime)
                OnWorkTime(this, ms);
            return true;
        }
    }
    // A send failure, a timeout, a server error and a failed attach all end here, with the SQL as
    // detail and error id 0.
    Log(QStringLiteral("[TCPOpenSQL]Error：") + FLastError);
    fireError(FLastError, sql, 0);
    return false;
}

bool TkivTCPClient::awaitOutcome()
{
    QString waitError;
    // FSQLTimeOut is in seconds; 30 becomes a 30000 ms limit.
    if (!WaitForReply(FSQLTimeOut * 1000, waitError)) {
        FLastError = waitError;
        return false;
    }
    const TSQLInfo &info = FTCPThread->SQLInfo();
    // The outcome text is stored even on success, where it carries the server's message.
    FLastError = info.FError;
    return info.FResult;
}

namespace
{

// How each statement request writes its log. An ExecSQL echoes its outcome text whether it
// worked or not and calls its time "Open Time"; a batch adds its outcome text to the time line.
struct StatementLog
{
    // Describes how one statement kind logs its outcome and time.
    int mt;
    QStringView tag;
    bool echoesOutcome;
    QStringView timeLine;  // %1: milliseconds
    bool timeLineWithOutcome;
};

constexpr StatementLog kStatementLogs[] = {
    {mtExecSQL, u"TCPExecSQL", true, u"[TCPExecSQL]:Open Time：%1ms", false},
    {mtTransSQL, u"TCPTransSQL", false, u"[TCPTransSQL]Execute Time：%1ms", false},
    {mtBatchSQL, u"TCPBatchSQL", false, u"[TCPBatchSQL]Execute Time：%1ms", true},
};

const StatementLog &statementLog(int mt)
{
    for (const StatementLog &l : kStatementLogs)
        if (l.mt == mt)
            return l;
    // An unknown mt falls back to the ExecSQL entry.
    return kStatementLogs[0];
}

} // namespace

bool TkivTCPClient::finishRequest(int mt, bool sent, const QString &detail)
{
    const StatementLog &kind = statementLog(mt);
    const QString tag = kind.tag.toString();
    // A reference into the worker's record, read after the wait has filled it.
    const TSQLInfo &info = FTCPThread->SQLInfo();
    // An unsent request skips the wait; FLastError then holds the send error.
    const bool ok = sent && awaitOutcome();
    if (kind.echoesOutcome)
        Log(QStringLiteral("[") + tag + QStringLiteral("]：") + FLastError);
    if (ok) {
        const int ms = static_cast<int>(MilliSecondsBetween(info.FEndTime, info.FBeginTime));
        QString line = kind.timeLine.toString().arg(ms);
        if (kind.timeLineWithOutcome)
            line += FLastError;
        Log(line);
        if (OnWorkTime)
            OnWorkTime(this, ms);
        return true;
    }
    // ExecSQL already echoed its outcome text above, so it gets no separate Error line.
    if (!kind.echoesOutcome)
        Log(QStringLiteral("[") + tag + QStringLiteral("]Error：") + FLastError);
    fireError(FLastError, detail, 0);
    return false;
}

// Shared path of ExecSQL, TransSQL and BatchSQL: send gets FLastError, preloaded with the memo, as
// its error output, and the Idle guard clears the busy flag after finishRequest.
bool TkivTCPClient::runStatement(int mt, const QString &AMemo, const QString &detail,
                                 const std::function<bool(QString &)> &send)
{
    if (!enterRequest(QStringLiteral("[") + statementLog(mt).tag.toString() +
                          QStringLiteral("]状态忙！"),
                      mt))
        return false;
    struct Idle {
        TkivTCPClient *c;
        ~Idle() { c->FWaiting = false; }
    } idle{this};
    FLastError = AMemo;
    m_memo = AMemo;
    const bool sent = send(FLastError);
    return finishRequest(mt, sent, detail);
}

bool TkivTCPClient::TCPExecSQL(const QString &sql, const QString &AMemo)
{
    return runStatement(mtExecSQL, AMemo, sql,
                        [&](QString &error) { return FTCPThread->ExecSQL(sql, error); });
}

bool TkivTCPClient::TCPTransSQL(const TStringList &sqls, const QString &AMemo)
{
    return runStatement(mtTransSQL, AMemo, statementText(sqls),
                        [&](QString &error) { return FTCPThread->TransSQL(sqls, error); });
}

bool TkivTCPClient::TCPBatchSQL(const TStringList &sqls, const QString &AMemo)
{
    return runStatement(mtBatchSQL, AMemo, statementText(sqls),
                        [&](QString &error) { return FTCPThread->BatchSQL(sqls, error); });
}

int TkivTCPClient::ReturnSQL(const QString &sql, TADOQuery *Query, const QString &AMemo,
                             bool UseCache)
{
    // Calls the forms directly by DBMethod, bypassing any replaced OpenSQL; the count comes from
    // the query's state.
    if (FDBMethod == dbmADO)
        LocalOpenSQL(sql, Query, AMemo, UseCache);
    else
        TCPOpenSQL(sql, Query, AMemo, UseCache);
    return QueryActive(Query) ? QueryRecordCount(Query) : -1;
}

// ---- direct forms ----------------------------------------------------------------

void TkivTCPClient::directFailed(const QString &error, const QString &detail)
{
    // A failed direct request resets the connection so the next one starts afresh.
    if (FADOConn) {
        FADOConn->Close();
        FADOConn->setConnectionString(FConnectString);
    }
    FLastError = error;
    // Error id 1000 marks direct failures, apart from TCP request errors (0), worker errors (1)
    // and connection checks (-1).
    fireError(FLastError, detail, 1000);
}

bool TkivTCPClient::LocalOpenSQL(const QString &sql, TADOQuery *Query, const QString &AMemo,
                                 bool)
{
    // Preset so that a sleeping client returns false with "Error" as LastError and fires no event.
    FLastError = QStringLiteral("Error");
    if (FSQLSleep > 0)
        return false;
    if (!FADOConn || !Query) {
        directFailed(QStringLiteral("未设定数据库连接"), sql);
        return false;
    }
    if (Query->Active())
        Query->Close();
    // The query is closed before it is rebound; the cache flag is ignored on the direct
    // connection.
    Query->setConnection(FADOConn);
    Query->setCommandTimeout(FSQLTimeOut);
    Query->setSQL(sql);
    if (OnWaiting)
        OnWaiting(this, mtOpenSQL);
    Log(QStringLiteral("LocalOpenSQL(%1)[%2]:\r\n%3").arg(FSQLTimeOut).arg(AMemo, sql));
    if (Query->Open())
        return true;
    directFailed(Query->LastError(), sql);
    return false;
}

bool TkivTCPClient::LocalExecSQL(const QString &sql, const QString &AMemo)
{
    FLastError = QStringLiteral("Error");
    if (FSQLSleep > 0)
        return false;
    if (!FADOConn) {
        directFailed(QStringLiteral("未设定数据库连接"), sql);
        return false;
    }
    TADOQuery query;
    query.setConnection(FADOConn);
    query.setCommandTimeout(FSQLTimeOut);
    query.setSQL(sql);
    if (OnWaiting)
        OnWaiting(this, mtExecSQL);
    Log(QStringLiteral("LocalExecSQL(%1)[%2]:\r\n%3").arg(FSQLTimeOut).arg(AMemo, sql));
    // The same outcome text as the server's, so callers that check the affected rows work
    // on the direct connection too.
    const int rows = query.ExecSQL();
    // A negative count is taken as failure.
    if (rows >= 0) {
        FLastError = QStringLiteral("执行成功,影响行数:%1").arg(rows);
        return true;
    }
    directFailed(query.LastError(), sql);
    return false;
}

bool TkivTCPClient::LocalTransSQL(const TStringList &sqls, const QString &AMemo)
{
    FLastError = QStringLiteral("Error");
    if (FSQLSleep > 0)
        return false;
    if (!FADOConn) {
        directFailed(QStringLiteral("未设定数据库连接"), statementText(sqls));
        return false;
    }
    // An open transaction makes the call return false without an error event, leaving "Error" in
    // LastError.
    if (FADOConn->InTransaction())
        return false;
    TADOQuery query;
    query.setConnection(FADOConn);
    query.setCommandTimeout(FSQLTimeOut);
    if (OnWaiting)
        OnWaiting(this, mtTransSQL);
    Log(QStringLiteral("LocalTransSQL(%1)[%2]:\r\n").arg(FSQLTimeOut).arg(AMemo) +
        statementText(sqls));
    // If BeginTrans fails, the loop is skipped and the connection's error is reported.
    bool ok = FADOConn->BeginTrans();
    QString error = FADOConn->LastError();
    qint64 rows = 0;
    // Stops at the first failing statement; counts of the earlier ones are summed. Example: three
    // statements affecting 2, 0 and 5 rows report 3 statements and 7 rows.
    for (int i = 0; ok && i < sqls.Count(); ++i) {
        query.setSQL(sqls[i]);
        const int n = query.ExecSQL();
        ok = n >= 0;
        if (!ok)
            error = query.LastError();
        else
            rows += n;
    }
    query.Close();
    if (ok) {
        ok = FADOConn->CommitTrans();
        if (!ok)
            error = FADOConn->LastError();
    }
    if (ok) {
        FLastError = QStringLiteral("执行成功,共%1条语句,影响行数:%2").arg(sqls.Count()).arg(rows);
        return true;
    }
    // Rolled back only while the transaction is still open, so a failure at BeginTrans rolls back
    // nothing.
    if (FADOConn->InTransaction())
        FADOConn->RollbackTrans();
    directFailed(error, statementText(sqls));
    return false;
}

/*
 * Runs a worker thread that keeps one TCP connection to a server, reads framed messages from it
 * and dispatches them, while callers on other threads send SQL, file and version requests through
 * SendQelMess. The worker loop in Execute connects when it is not connected, and otherwise reads
 * one frame at a time and hands it to an installed handler or to DoClientMess. A request that
 * expects an answer arms m_gate with the number the writer assigns. The matching reply then fills
 * FSQLInfo or FFileInfo inside m_gate.Complete and posts notices to the shared queue. State is
 * split across locks: the descriptor under m_sockLock, the address with its epoch counter and the
 * handlers under m_cfgLock, and the run flags under m_runLock with m_runCond. Resume starts the
 * thread, and Abort wakes every wait before the destructor joins.
 */
#include "core/transport/tcp_thread.h"

#include "platform/vcl/ansi_codec.h"
#include "core/transport/log_thread.h"
#include "core/transport/qel_stream.h"
#include "core/transport/query_reply.h"
#include "core/transport/sql_request.h"
#include "core/transport/transport_helpers.h"
#include "platform/vcl/format.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

// Both times start equal, so a record that was never used shows no elapsed time.
TSQLInfo::TSQLInfo(TTCPThread *owner) : FTCPThread(owner)
{
    FBeginTime = FEndTime = Now();
}

TFileInfo::TFileInfo(TTCPThread *owner) : FTCPThread(owner)
{
    FBeginTime = FEndTime = Now();
}

// Prepares the record for a new file transfer by clearing the last outcome and storing both names.
// The int parameter is ignored.
void TFileInfo::SetInfo(const QString &RFileName, const QString &LFileName, int)
{
    FResult = false;
    FError.clear();
    FRFileName = RFileName;
    FLFileName = LFileName;
    FBeginTime = FEndTime = Now();
}

// Builds the path for a reply body that could not be decoded. With appPath "/app/" and number 42
// the result is "/app/ErrorData/T" followed by the 14-digit time stamp, then "M42.scd". appPath
// must end with '/', as programFolder ensures.
QString ErrorDataFileName(const QString &appPath, TDateTime now, quint32 messNumber)
{
    return appPath + QStringLiteral("ErrorData/T") +
           FormatDateTime(QStringLiteral("yyyymmddhhnnss"), now) + QLatin1Char('M') +
           QString::number(messNumber) + QStringLiteral(".scd");
}

namespace {

// Falls back to the current directory when no QCoreApplication exists. The result always ends with
// '/', so callers can append file names directly.
QString programFolder()
{
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                               : QDir::currentPath();
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// handleReply uses this to avoid completing the gate with a frame that no caller asked for.
bool isReplyType(int t)
{
    // Frames the server sends on its own never answer a request.
    switch (t) {
    case mtHeartBeat:
    case mtBroadCast:
    case mtServerInfo:
    case mtError:
    case mtTime:
    case mtConnectString:
    case mtChangeServer:
        return false;
    default:
        return true;
    }
}

}  // namespace

// The eventfd is non-blocking and lets Abort wake the poll in connectSocket. If it cannot be
// created it stays negative and poll ignores that entry.
TTCPThread::TTCPThread(std::shared_ptr<TThreadNoticeQueue> notices)
    : m_notices(std::move(notices)),
      FSQLInfo(std::make_unique<TSQLInfo>(this)),
      FFileInfo(std::make_unique<TFileInfo>(this))
{
    FAppPath = programFolder();
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// Abort must come first because it ends waits, a connect in progress and blocked socket calls so
// the join can return. The socket and the eventfd are closed only after the worker has stopped
// using them.
TTCPThread::~TTCPThread()
{
    Abort();
    if (m_thread.joinable())
        m_thread.join();
    closeSocket();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

// The flag is cleared under the lock before notifying, so a worker waiting on m_runCond cannot
// miss the change. The thread is created only once and never after Abort; a later Resume only
// wakes it.
void TTCPThread::Resume()
{
    {
        std::lock_guard<std::mutex> g(m_runLock);
        m_suspended = false;
    }
    m_runCond.notify_all();
    if (!m_thread.joinable() && !FAbort)
        m_thread = std::thread([this] { Execute(); });
}

// Takes effect only when the loop next reaches its wait at the top; a read already under way is
// not interrupted.
void TTCPThread::Suspend()
{
    std::lock_guard<std::mutex> g(m_runLock);
    m_suspended = true;
}

// The flag is set before any wake-up so that every woken wait sees it. The eventfd write ends a
// connect poll, the shutdown ends a blocked read or write, and clearing m_suspended under the lock
// releases a suspended loop.
void TTCPThread::Abort()
{
    FAbort = true;
    if (m_wakeFd >= 0) {
        quint64 one = 1;
        [[maybe_unused]] ssize_t w = ::write(m_wakeFd, &one, sizeof one);
    }
    {
        QMutexLocker g(&m_sockLock);
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
    }
    {
        std::lock_guard<std::mutex> g(m_runLock);
        m_suspended = false;
    }
    m_runCond.notify_all();
}

namespace
{
// A monotonic clock, so a change of the wall clock (for example by an mtTime frame) cannot distort
// connection lengths.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void TTCPThread::pauseAfterDrop()
{
    // A connection that ends right after it was made (a server that accepts and hangs up,
    // a refusal of a crowded address) is dialled again at once the first time, then after
    // a growing pause; one that lasted resets that. A new address (kick) ends the pause.
    if (m_kick || steadyMs() - m_connectedAtMs >= ShortLivedMs) {
        m_shortDrops = 0;
        return;
    }
    // The first short drop passes straight through and leaves the counter at 1. The second drop
    // raises it to 2 and shifts by 0, which waits FirstDropPauseMs; the third waits twice that,
    // the fourth four times. The shift stops at 8 and the result is capped at MaxDropPauseMs.
    if (m_shortDrops++ == 0)
        return;
    const int grown = FirstDropPauseMs << std::min(m_shortDrops - 2, 8);
    const int wanted = std::min(grown, MaxDropPauseMs);
    // OnDropPause may replace the wait actually used, but the log always reports the computed
    // value.
    const int ms = OnDropPause ? OnDropPause(wanted) : wanted;
    log(QStringLiteral("连接建立后随即断开，%1毫秒后再连接").arg(wanted));
    if (ms > 0 && !FAbort && !m_kick)
        pause(ms);
}

// Returns early on abort or a kick and returns false only when aborting. The kick flag is not
// cleared here; Execute clears it before its next connect.
bool TTCPThread::pause(int ms)
{
    std::unique_lock<std::mutex> g(m_runLock);
    m_runCond.wait_for(g, std::chrono::milliseconds(ms),
                       [this] { return FAbort.load() || m_kick.load(); });
    return !FAbort;
}

// Without a notice queue, notices are dropped.
void TTCPThread::post(int code, qint64 value, const QString &text)
{
    if (m_notices)
        m_notices->Post(TThreadNotice{code, value, text});
}

void TTCPThread::log(const QString &text, bool error)
{
    ShowLog(text, error);
}

void TTCPThread::ShowLog(const QString &ALog, bool TCPError)
{
    if (FAbort)
        return;
    // Lines are masked where they are read (the client's log and error events mask what
    // they hand on), so a request's SQL is not scanned on its way to the server.
    if (OnTrace)
        OnTrace(RedactSecrets(ALog));
    // Every line becomes a log notice, and a line flagged as an error also becomes a TCP error
    // notice.
    post(WP_THREAD_LOG, 0, ALog);
    if (TCPError)
        post(WP_THREAD_TCPERROR, 0, ALog);
}

// ---- socket ----------------------------------------------------------------------

bool TTCPThread::connectSocket(QString &error)
{
    // The address and its epoch are copied together, so Execute can tell afterwards whether
    // SetHostPort or a setter changed the address during this attempt.
    QString host;
    quint16 port;
    {
        QMutexLocker g(&m_cfgLock);
        host = FHost;
        port = FPort;
        m_connectingEpoch = m_addrEpoch.load();
    }
    addrinfo hints{};
    // AF_UNSPEC lets the resolver return both IPv4 and IPv6 addresses. They are tried in its order
    // until one connects, and error keeps the last failure.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    int rc = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(),
                           &hints, &res);
    if (rc != 0) {
        error = QString::fromUtf8(::gai_strerror(rc));
        return false;
    }
    int fd = -1;
    for (addrinfo *ai = res; ai && fd < 0 && !FAbort; ai = ai->ai_next) {
        // Opened non-blocking so the connect can be bounded by FConnectTimeOut and interrupted
        // through the eventfd.
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                      ai->ai_protocol);
        if (fd < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        int c = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (c != 0 && errno == EINPROGRESS) {
            pollfd p[2] = {{fd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
            int pr;
            do {
                pr = ::poll(p, 2, FConnectTimeOut.load());
            } while (pr < 0 && errno == EINTR);
            int soErr = 0;
            socklen_t len = sizeof soErr;
            // Only a lone ready descriptor with SO_ERROR zero counts as connected, because POLLOUT
            // is also reported for a failed connect. A wake from Abort, with pr 2 or only the
            // eventfd ready, fails the attempt.
            if (pr == 1 && (p[0].revents & (POLLOUT | POLLERR | POLLHUP)) &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) == 0 && soErr == 0) {
                c = 0;
            } else {
                // pr equal to 0 means the timeout ran out with nothing ready.
                error = pr == 0 ? QStringLiteral("Connect timed out.")
                                : QString::fromLocal8Bit(std::strerror(soErr ? soErr : errno));
            }
        } else if (c != 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
        }
        if (c != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(res);
    if (fd < 0)
        return false;
    // The socket goes back to blocking mode. Later reads and writes block, and Abort, ResetConnect
    // and closeSocket end them with shutdown.
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    QMutexLocker g(&m_sockLock);
    // Abort shuts m_fd under this same lock, so a socket stored after Abort had run would never be
    // shut; it is closed here instead.
    if (FAbort) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

// m_fd is set to -1 under the lock, so new senders see no socket. The close waits for m_writeLock,
// so a SendQelMess still writing never sees its descriptor number closed and reused under it.
void TTCPThread::closeSocket()
{
    int fd;
    {
        QMutexLocker g(&m_sockLock);
        fd = m_fd;
        if (fd < 0)
            return;
        ::shutdown(fd, SHUT_RDWR); // ends a write under way at once
        m_fd = -1;
    }
    // The descriptor is closed only when no writer still uses it.
    std::lock_guard<std::mutex> w(m_writeLock);
    ::close(fd);
}

// Counts only a connection made for the current address epoch, so after an address change the old
// connection does not satisfy the wait. Woken by onConnected and Abort, it returns false once ms
// has passed.
bool TTCPThread::WaitConnected(int ms)
{
    auto current = [this] { return FConnected.load() && m_connEpoch.load() == m_addrEpoch.load(); };
    std::unique_lock<std::mutex> g(m_runLock);
    m_runCond.wait_for(g, std::chrono::milliseconds(ms),
                       [&] { return current() || FAbort.load(); });
    return current();
}

void TTCPThread::onConnected()
{
    // The connection start time is recorded for pauseAfterDrop to judge how long the connection
    // lasted.
    m_connectedAtMs = steadyMs();
    // Keep-alive: 5 s of idleness, then probes; the kernel counts whole seconds. Only
    // this thread sets the descriptor, so no lock is needed to use it here.
    const int fd = m_fd.load();
    int on = 1, idle = 5, interval = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    forgetServerNumbers();
    {
        // The epoch and the connected flag change together under m_runLock, so the predicate in
        // WaitConnected never sees one without the other.
        std::lock_guard<std::mutex> g(m_runLock);
        m_connEpoch = m_connectingEpoch;
        FConnected = true;
    }
    m_runCond.notify_all();
    post(WP_THREAD_CONNECTION, 1);
}

void TTCPThread::forgetServerNumbers()
{
    // The numbers belong to one connection: the server may give this workstation's number
    // to another client as soon as the connection ends, and a new one may bring a new one.
    FServerNo = 0;
    FClientNo = 0;
}

void TTCPThread::onDisconnected()
{
    FConnected = false;
    forgetServerNumbers();
    log(QStringLiteral("连接已经断开。"));
    // A second server announced by an mtChangeServer frame is offered to the owner again as
    // "host|port" when the connection ends.
    QString second;
    quint16 secondPort = 0;
    {
        QMutexLocker g(&m_cfgLock);
        second = FSecondHost;
        secondPort = FSecondPort;
    }
    if (!second.isEmpty())
        post(WP_THREAD_CHANGESERVER, 0, second + QLatin1Char('|') + QString::number(secondPort));
    post(WP_THREAD_CONNECTION, 0);
}

void TTCPThread::connectionLost(const QString &detail)
{
    log(QStringLiteral("连接丢失：") + detail);  // before the release, so the caller sees it
    // A caller still waiting for a reply is released with a failed SQL record. The idle notice
    // carries the gate's ticket and is posted only when a waiter was actually released.
    bool released = m_gate.FailWaiting([this] {
        FSQLInfo->FResult = false;
        FSQLInfo->FError = QStringLiteral("连接中断");
        FSQLInfo->FBusy = false;
        FSQLInfo->FEndTime = Now();
    });
    if (released)
        post(WP_THREAD_IDLE, m_gate.Ticket());
    closeSocket();
    onDisconnected();
    // Without automatic reconnection the loop suspends and stays so until Resume is called.
    if (!FAbort && !FAutoConnect)
        Suspend();
}

void TTCPThread::ResetConnect()
{
    // Only shuts the socket down; the worker's read then reports Lost and connectionLost closes it
    // and runs the disconnect steps.
    QMutexLocker g(&m_sockLock);
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);  // the worker sees the end and runs its steps
}

// The new address is stored before the connection is cut, so that the worker's next
// connection goes there and never once more to the old server.
void TTCPThread::SetHostPort(const QString &AHost, quint16 APort)
{
    {
        // The second server belonged to the old server, so it is forgotten. The epoch increment
        // marks any connection already in progress as unwanted.
        QMutexLocker g(&m_cfgLock);
        FHost = AHost;
        FPort = APort;
        ++m_addrEpoch;
        FSecondHost.clear();
        FSecondPort = 0;
    }
    ResetConnect();
    kick();
}

// m_kick ends a pause in pause or pauseAfterDrop. Execute clears it just before it dials again.
void TTCPThread::kick()
{
    // A new address is tried at once, not after the pause of a failed attempt.
    {
        std::lock_guard<std::mutex> g(m_runLock);
        m_kick = true;
    }
    m_runCond.notify_all();
}

// Unlike SetHostPort, this keeps the second server announced earlier.
void TTCPThread::SetQelIP(const QString &host)
{
    {
        QMutexLocker g(&m_cfgLock);
        FHost = host;
        ++m_addrEpoch;
    }
    ResetConnect();
    kick();
}

void TTCPThread::SetQelPort(quint16 port)
{
    {
        QMutexLocker g(&m_cfgLock);
        FPort = port;
        ++m_addrEpoch;
    }
    ResetConnect();
    kick();
}

QString TTCPThread::GetQelIP() const
{
    QMutexLocker g(&m_cfgLock);
    return FHost;
}

quint16 TTCPThread::GetQelPort() const
{
    QMutexLocker g(&m_cfgLock);
    return FPort;
}

void TTCPThread::SetMessHandlers(TOnClientQelMess recv, TOnClientQelMess custom)
{
    QMutexLocker g(&m_cfgLock);
    FOnRecvQelMess = std::move(recv);
    FOnCustomerMess = std::move(custom);
}

void TTCPThread::SetQelClientStyle(TClientStyle style)
{
    QMutexLocker g(&m_cfgLock);
    FClientStyle = style;
}

QString TTCPThread::LocalIP() const
{
    QMutexLocker g(&m_sockLock);
    if (m_fd < 0 || !FConnected)
        return QStringLiteral("0.0.0.0");
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return QStringLiteral("0.0.0.0");
    char buf[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&ss)->sin_addr, buf, sizeof buf);
    else
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_addr, buf,
                    sizeof buf);
    return QString::fromLatin1(buf);
}

quint16 TTCPThread::LocalPort() const
{
    QMutexLocker g(&m_sockLock);
    if (m_fd < 0 || !FConnected)
        return 0;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return 0;
    if (ss.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port);
}

// ---- writing ---------------------------------------------------------------------

void TTCPThread::progressWrite(qint64 total)
{
    // Writes of 64 bytes or fewer post no progress notice.
    if (total > 64)
        post(WP_THREAD_WRITEWORK, 100);
}

qint64 TTCPThread::SendQelMess(TQelMess &Mess, const QByteArray *QelData, bool waitReply)
{
    // The socket lock is held only to read the descriptor, so Abort() can shut the socket
    // down (which ends a blocked write at once) while a write is under way.
    int fd;
    {
        QMutexLocker g(&m_sockLock);
        fd = m_fd;
    }
    // m_writeLock keeps frames from different callers from interleaving. After taking it the
    // descriptor is checked again: once m_fd still equals fd under this lock, closeSocket cannot
    // close it until the write lock is released.
    std::unique_lock<std::mutex> w(m_writeLock);
    {
        QMutexLocker g(&m_sockLock);
        if (fd < 0 || m_fd != fd || FAbort) {
            // A caller that expected a reply has the gate disarmed, so it is not left waiting for
            // a reply that will never come.
            if (waitReply)
                m_gate.Disarm();
            return 0;
        }
    }
    SocketByteDevice dev(fd);
    dev.setWriteLimitMs(writeLimitMs(Mess.Head.MessType));
    TransportLog logFn = [this](TLogLevel level, const QString &text) {
        log(text, level == TLogLevel::Error);
    };
    Mess.HeadLen = QelHeadSize;
    if (waitReply)
        m_pendingType = Mess.Head.MessType;
    // The callback receives the number the writer assigns, arms the gate with it and hands it to
    // OnNumberTaken, but only for requests awaiting a reply.
    qint64 n = m_writer.writeWith(
        dev, Mess.Head, QelData,
        [this, waitReply](quint32 number) {
            if (waitReply) {
                m_gate.Arm(number);
                if (OnNumberTaken)
                    OnNumberTaken(number);
            }
        },
        logFn);
    w.unlock();
    if (n <= 0) {
        if (waitReply)
            m_gate.Disarm();
        // A write that ran out of time leaves half a frame on the wire: the connection
        // cannot be used any more.
        QMutexLocker g(&m_sockLock);
        // The socket is shut down only if it is still the one written to, so a newer connection is
        // never cut by an old failure.
        if (m_fd == fd)
            ::shutdown(fd, SHUT_RDWR);
        return 0;
    }
    progressWrite(n);
    return n;
}

// For example, FSQLTimeOut 15 gives 15000 ms, and 0 or a negative value gives 1000 ms. Types not
// listed get 30 seconds.
int TTCPThread::writeLimitMs(int type) const
{
    // A whole write, however slow the peer, takes at most the time the request may take.
    switch (type) {
    case mtOpenSQL:
    case mtExecSQL:
    case mtTransSQL:
    case mtBatchSQL:
        return std::max(1, FSQLTimeOut.load()) * 1000;
    case mtPutFile:
    case mtPutOverriteFile:
    case mtPutFileAndTime:
        return std::max(1, FFileTimeOut.load()) * 1000;
    default:
        return 30000;
    }
}

qint64 TTCPThread::AddMessStack(const TQelMess &Mess, const QByteArray *QelData, bool)
{
    // Works on a copy because SendQelMess writes into the message head. The trailing bool is
    // ignored and no reply is awaited.
    TQelMess copy = Mess;
    return SendQelMess(copy, QelData);
}

quint32 TTCPThread::CheckVersion(const QString &AppVer, const QString &DBVer)
{
    // Each version is read as an integer, zero-padded to 10 digits and cut to the last 10. "123"
    // becomes "0000000123" and non-numeric text becomes ten zeros, giving a 20-character body. The
    // result is the number the writer assigned, or 0 when sending fails.
    auto digits = [](const QString &v) {
        return QStringLiteral("%1").arg(v.toLongLong(), 10, 10, QLatin1Char('0')).right(10);
    };
    TQelMess mess;
    mess.Head.MessType = mtCheckVersion;
    QByteArray body = qel::ansi::encode(digits(AppVer) + digits(DBVer));
    if (SendQelMess(mess, &body) <= 0)
        return 0;
    return mess.Head.MessNumber;
}

bool TTCPThread::sendSQLFrame(const TSqlRequestFrame &frame)
{
    TQelMess mess;
    mess.Head = frame.head;
    return SendQelMess(mess, &frame.body, true) > 0;
}

namespace {
// The record is reset before the frame is sent, because the worker may complete it as soon as the
// reply arrives, possibly before the send returns.
void beginRecord(TSQLInfo &info, TADOQuery *query, int timeOut)
{
    info.FDataSet = query;
    info.FBeginTime = info.FEndTime = Now();
    info.FBusy = true;
    info.FResult = false;
    info.FError.clear();
    info.FReply.reset();
    info.FCommandTimeOut = static_cast<quint32>(timeOut);
}
}  // namespace

bool TTCPThread::OpenSQL(const QString &sql, QString &Error, TADOQuery *Query)
{
    // On entry Error holds a memo that is sent and logged with the request; on return it holds the
    // outcome text. A true result only means the request was sent, and the rows arrive later
    // through handleOpenSQL.
    const QString memo = Error;
    if (Trim(sql).isEmpty()) {
        Error = QStringLiteral("未设定SQL语句");
        return false;
    }
    // Error is set before the connection check so a false return already carries its reason.
    Error = QStringLiteral("未连接服务器");
    if (!FConnected)
        return false;
    if (Query)
        SetQuerySQL(Query, sql);
    beginRecord(*FSQLInfo, Query, FSQLTimeOut);
    log(QStringLiteral("OpenSQL(%1)[%2]:\r\n%3").arg(FSQLTimeOut.load()).arg(memo, sql));
    if (!sendSQLFrame(MakeOpenSqlRequest(memo, sql, FSQLTimeOut))) {
        FSQLInfo->FBusy = false;
        FSQLInfo->FDataSet = nullptr;
        Error = QStringLiteral("发送SQL出错：") + QStringLiteral("未连接服务器");
        return false;
    }
    return true;
}

bool TTCPThread::ExecSQL(const QString &sql, QString &Error)
{
    const QString memo = Error;
    if (Trim(sql).isEmpty()) {
        Error = QStringLiteral("未设定SQL语句");
        return false;
    }
    Error = QStringLiteral("未连接服务器");
    if (!FConnected)
        return false;
    beginRecord(*FSQLInfo, nullptr, FSQLTimeOut);
    log(QStringLiteral("ExecSQL[%1]:\r\n%2").arg(memo, sql));
    if (!sendSQLFrame(MakeExecSqlRequest(memo, sql))) {
        FSQLInfo->FBusy = false;
        FSQLInfo->FError = FLog = QStringLiteral("发送SQL出错：") + QStringLiteral("未连接服务器");
        return false;
    }
    return true;
}

namespace {
QStringList statementList(const TStringList &sqls)
{
    QStringList out;
    for (int i = 0; i < sqls.Count(); ++i)
        out << sqls[i];
    return out;
}

QString statementLines(const TStringList &sqls)
{
    // For ["a","b"] this yields "[1]a\r\n[2]b\r\n", numbering from 1 as the blank-statement error
    // does.
    QString text;
    for (int i = 0; i < sqls.Count(); ++i)
        text += QStringLiteral("[%1]%2\r\n").arg(i + 1).arg(sqls[i]);
    return text;
}
}  // namespace

bool TTCPThread::TransSQL(const TStringList &sqls, QString &Error)
{
    return sendStatements(sqls, Error, false);
}

bool TTCPThread::BatchSQL(const TStringList &sqls, QString &Error)
{
    return sendStatements(sqls, Error, true);
}

// The batch flag selects a batch or a transaction request and its log heading. An empty list, or
// any statement blank after trimming, is refused before anything is sent.
bool TTCPThread::sendStatements(const TStringList &sqls, QString &Error, bool batch)
{
    const QString memo = Error;
    if (sqls.Count() == 0) {
        Error = QStringLiteral("未设定SQL语句");
        return false;
    }
    // A blank statement is one a builder failed to make: the rest would commit without it.
    for (int i = 0; i < sqls.Count(); ++i)
        if (sqls[i].trimmed().isEmpty()) {
            Error = QStringLiteral("第%1条SQL语句为空").arg(i + 1);
            return false;
        }
    Error = QStringLiteral("未连接服务器");
    if (!FConnected)
        return false;
    beginRecord(*FSQLInfo, nullptr, FSQLTimeOut);
    log((batch ? QStringLiteral("BatchSQL[%1]:\r\n") : QStringLiteral("TransSQL[%1]:\r\n"))
            .arg(memo) +
        statementLines(sqls));
    if (!sendSQLFrame(MakeTransSqlRequest(memo, statementList(sqls), batch))) {
        FSQLInfo->FBusy = false;
        FLog = QStringLiteral("发送SQL出错：") + QStringLiteral("未连接服务器");
        return false;
    }
    return true;
}

// ---- the loop --------------------------------------------------------------------

void TTCPThread::Execute()
{
    post(WP_THREAD_START);
    FIdle = false;
    while (!FAbort) {
        {
            std::unique_lock<std::mutex> g(m_runLock);
            // Each pass waits here while suspended, so Suspend takes effect between frames or
            // attempts.
            m_runCond.wait(g, [this] { return !m_suspended || FAbort.load(); });
        }
        if (FAbort)
            break;
        if (FConnected) {
            // Only this thread changes the descriptor, so it reads it without the lock
            // (a caller may hold that lock for a long write).
            SocketByteDevice dev(m_fd.load());
            FrameReadOptions o;
            // Status None means no frame came within the head wait. The loop goes round again,
            // checking suspension and abort.
            o.headWaitMs = FReadTimeOut;
            o.pieceSize = FBuffSize;
            o.bodyWaitMs = FBodyTimeOut;
            o.debug = FDebugLog;
            o.log = [this](TLogLevel level, const QString &text) {
                log(text, level == TLogLevel::Error);
            };
            o.onProgress = [this](int percent) { post(WP_THREAD_RECVPROCESS, percent); };
            o.onReadWork = [this](int percent) { post(WP_THREAD_READWORK, percent); };
            TQelMess mess;
            QByteArray body;
            FrameReadResult r = ReadFrame(dev, mess, body, o);
            if (FAbort)
                break;
            if (r.status == FrameStatus::None)
                continue;
            // connectionLost releases the waiter and closes the socket, and pauseAfterDrop then
            // slows redialling after a short-lived connection.
            if (r.status == FrameStatus::Lost) {
                connectionLost(r.detail);
                pauseAfterDrop();
                continue;
            }
            if (FDebugLog)
                log(QStringLiteral("Recv Data Size:%1").arg(r.bytes));
            // The handlers are copied under the lock so SetMessHandlers can replace them
            // meanwhile, and they are called without the lock held.
            TOnClientQelMess custom, recv;
            {
                QMutexLocker g(&m_cfgLock);
                custom = FOnCustomerMess;
                recv = FOnRecvQelMess;
            }
            try {
                // mtCustomer frames go to the custom handler and all others to the receive
                // handler; a frame whose handler is empty falls to DoClientMess. An exception is
                // logged and the loop carries on.
                if (mess.Head.MessType == mtCustomer && custom)
                    custom(this, mess, body);
                else if (mess.Head.MessType != mtCustomer && recv)
                    recv(this, mess, body);
                else
                    DoClientMess(mess, body);
            } catch (const std::exception &e) {
                log(QStringLiteral("DoClientMess Error:") + QString::fromLocal8Bit(e.what()));
            }
            continue;  // no pause between frames: the next reply may already be waiting
        }
        // Cleared before dialling, so a kick that arrives during the attempt stays set and cuts
        // the next pause short.
        m_kick = false;
        QString host = GetQelIP();
        // With no host set, the thread idles in 10 ms steps until an address is given.
        if (!host.isEmpty()) {
            // Drops any descriptor left from an earlier connection before dialling.
            closeSocket();
            QString error;
            if (connectSocket(error)) {
                if (m_connectingEpoch != m_addrEpoch.load()) {
                    // The address changed while connecting: this one is not wanted.
                    closeSocket();
                    continue;
                }
                onConnected();
                // VPN clients announce themselves with a greeting frame that expects no reply.
                QMutexLocker g(&m_cfgLock);
                bool vpn = FClientStyle == csVPNClient;
                g.unlock();
                if (vpn) {
                    TQelMess greet;
                    greet.Head.MessType = mtVPNClient;
                    SendQelMess(greet, nullptr);
                }
            } else if (!FAbort) {
                // A failed attempt is logged as an error and retried after 3 seconds, sooner if
                // kicked or aborted.
                FLogLevel = llError;
                FLog = QStringLiteral("连接线程连接服务器失败：") + error;
                log(FLog, true);
                pause(3000);
            }
            continue;
        }
        pause(10);
    }
    post(WP_THREAD_EXIT);
    FIdle = true;
}

// ---- replies ---------------------------------------------------------------------

void TTCPThread::DoClientMess(TQelMess &mess, QByteArray &body)
{
    const TQelMessHead &h = mess.Head;
    const int type = h.MessType;
    log(QStringLiteral("Recv:[%1]%2=>%3Bytes")
            .arg(h.MessNumber)
            .arg(MessageTypeName(type))
            .arg(h.DataLen + 30));
    switch (type) {
    case mtHeartBeat: {
        // The answer reuses the incoming head, so it keeps the heartbeat's type and number, and
        // carries the body IdleCheckAnswer builds.
        TQelMess answer = mess;
        QByteArray reply = IdleCheckAnswer(body, [this](TLogLevel, const QString &t) { log(t); });
        if (SendQelMess(answer, &reply) > 0)
            log(IdleCheckAnswerLog());
        post(WP_THREAD_HEARTBEAT);
        return;
    }
    case mtBroadCast:
        post(WP_THREAD_BROADCAST, 0, qel::ansi::decode(body));
        return;
    case mtServerInfo: {
        TServerInfo info = ApplyServerInfo(body, Now(), [this](TLogLevel l, const QString &t) {
            log(t, l == TLogLevel::Error);
        });
        // These numbers hold only until the connection ends, when forgetServerNumbers clears them.
        FServerNo = info.ServerNo;
        FClientNo = info.ClientNo;
        return;
    }
    case mtError:
        log(QStringLiteral("服务器错误通知：") + qel::ansi::decode(body), true);
        return;
    case mtServerAction:
        // Reverse 256 only logs a notice. A numbered frame that is not the awaited one is logged
        // as a refusal. The frame goes on to handleReply only when it is numbered and a server
        // action is pending.
        if (h.Reverse == 256)
            log(QStringLiteral("服务器完成Hash缓存清除！"));
        else if (h.MessNumber != 0 && m_gate.WaitNumber() != h.MessNumber)
            refused(mess, body);
        // Only a caller waiting for a server action takes it as its answer.
        if (h.MessNumber == 0 || m_pendingType != mtServerAction)
            return;
        break;
    case mtClientAction:
    case mtServerPara:
        // Sent without a reply expected: a numbered answer is the server's refusal.
        if (h.MessNumber != 0 && h.Reverse != 1 && m_gate.WaitNumber() != h.MessNumber)
            refused(mess, body);
        if (m_pendingType != type)
            return;
        break;
    case mtTime: {
        const QString text = qel::ansi::decode(body);
        // The frame's text sets the local clock, and the log shows the old and new times.
        if (SetLocalClock(text))
            log(QStringLiteral("设置系统时间：") +
                FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), Now()) +
                QStringLiteral("->") + text);
        else
            log(QStringLiteral("设置系统时间失败：") + text, true);
        return;
    }
    case mtConnectString:
        post(WP_THREAD_CONNECTSTRING, h.Reverse);
        return;
    case mtChangeServer: {
        const QString text = qel::ansi::decode(body);
        log(QStringLiteral("辅助服务器信息：") + text);
        // The body is "flag|host|port"; "1|hostB|9000" stores hostB:9000 and offers the switch at
        // once. Any other flag only stores the pair for onDisconnected. Missing parts give an
        // empty string and port 0.
        const QStringList parts = text.split(QLatin1Char('|'));
        const QString flag = parts.value(0);
        const QString host = parts.value(1);
        const quint16 port = static_cast<quint16>(StrToIntDef(parts.value(2), 0));
        {
            QMutexLocker g(&m_cfgLock);
            FSecondHost = host;
            FSecondPort = port;
        }
        if (Trim(flag) == QStringLiteral("1") && !host.isEmpty())
            post(WP_THREAD_CHANGESERVER, 0, host + QLatin1Char('|') + QString::number(port));
        return;
    }
    default:
        break;
    }
    if (type == mtOpenSQL) {
        handleOpenSQL(mess, body);
        return;
    }
    handleReply(mess, body);
}

void TTCPThread::handleOpenSQL(const TQelMess &mess, const QByteArray &body)
{
    const quint32 number = mess.Head.MessNumber;
    const quint32 waited = m_gate.WaitNumber();
    // A query answer that no one awaits, or that arrives while another kind of reply is pending,
    // is dropped.
    if (waited == 0 || m_pendingType != mtOpenSQL)
        return;  // no query pending: dropped without a mismatch line
    if (waited != number) {
        log(QStringLiteral("------返回结果参考号不匹配：等待[%1]，返回[%2]").arg(waited).arg(number));
        return;
    }
    std::shared_ptr<TQueryReply> reply;
    int count = 0;
    QString decodeError;
    // There are three outcomes. A decoded set reports its record count. A failure with Reverse
    // other than 1 carries the server's own error text. A success frame that fails to decode is
    // reported locally and its raw body is saved under ErrorData for inspection.
    bool ok = DecodeQueryReply(body, reply, count, decodeError);
    QString error;
    if (ok) {
        error = QStringLiteral("RecordCount：%1").arg(count);
    } else if (mess.Head.Reverse != 1) {
        error = qel::ansi::decode(body);  // the server's own refusal text
    } else {
        error = QStringLiteral("【本地】转换数据集发生错误：") + decodeError;
        const QString file = ErrorDataFileName(FAppPath, Now(), number);
        if (ForceFileDirectory(file)) {
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(body);
        }
    }
    // The record is written only inside Complete. If the gate no longer awaits this number, the
    // record is left as it is and a mismatch with 0 as the waited number is logged.
    bool done = m_gate.Complete(number, [&] {
        FSQLInfo->FResult = ok;
        FSQLInfo->FError = error;
        FSQLInfo->FReply = ok ? reply : nullptr;
        FSQLInfo->FEndTime = Now();
        FSQLInfo->FBusy = false;
    });
    if (!done) {
        log(QStringLiteral("------返回结果参考号不匹配：等待[0]，返回[%1]").arg(number));
        return;
    }
    // The idle notice comes first and carries the number, so a waiting caller can match it.
    post(WP_THREAD_IDLE, number);
    log(error);
    post(WP_THREAD_OPENSQL);
}

void TTCPThread::refused(const TQelMess &mess, const QByteArray &body)
{
    log(QStringLiteral("服务器拒绝%1：").arg(MessageTypeName(mess.Head.MessType)) +
            qel::ansi::decode(body),
        true);
}

void TTCPThread::handleReply(TQelMess &mess, QByteArray &body)
{
    const TQelMessHead &h = mess.Head;
    const int type = h.MessType;
    const quint32 number = h.MessNumber;
    // Reverse 1 means success for every type handled here except server actions, which also accept
    // 256.
    const bool success = h.Reverse == 1;
    QString logLine;
    int code = 0;  // notice after the release
    // fill is built for each type but runs only inside m_gate.Complete, so a record changes only
    // for the reply that is awaited.
    std::function<void()> fill;
    switch (type) {
    case mtExecSQL:
    case mtTransSQL:
    case mtBatchSQL:  // a batch outcome is read from the SQL record
        fill = [&] {
            FSQLInfo->FResult = success;
            FSQLInfo->FError = qel::ansi::decode(body);
            FSQLInfo->FEndTime = Now();
            FSQLInfo->FBusy = false;
            logLine = QStringLiteral("------SQL Return：") + FSQLInfo->FError;
        };
        // code selects the notice posted after the release. The list, hash, online, server action,
        // custom and default cases post only the idle notice.
        code = WP_THREAD_EXECSQL;
        break;
    case mtPutFile:
    case mtPutOverriteFile:
    case mtPutFileAndTime:
        fill = [&] {
            FFileInfo->FResult = success;
            FFileInfo->FError = qel::ansi::decode(body);
            FFileInfo->FEndTime = Now();
            logLine = QStringLiteral("------PutFile Return：") + FFileInfo->FError;
        };
        code = WP_THREAD_PUTFILE;
        break;
    case mtGetFile:
        fill = [&] {
            TFileInfo &fi = *FFileInfo;
            fi.FResult = success;
            // The client saves downloads itself (inside its folder); the worker only
            // hands the bytes over.
            if (success)
                fi.AFileSteam = body;
            else
                fi.FError = qel::ansi::decode(body);
            fi.FEndTime = Now();
            logLine = QStringLiteral("------GetFile Return：") + fi.FError;
        };
        code = WP_THREAD_GETFILE;
        break;
    case mtListDir:
    case mtUpdateDir:
    case mtGetFileHash:
    case mtOnlineClient:
        fill = [&] {
            FFileInfo->FResult = success;
            if (success)
                FFileInfo->FLFileName = qel::ansi::decode(body);
            else
                FFileInfo->FError = qel::ansi::decode(body);
            FFileInfo->FEndTime = Now();
            QString name = QStringLiteral("ListDir");
            if (type == mtGetFileHash)
                name = QStringLiteral("GetFileHash");
            else if (type == mtOnlineClient)
                name.clear();
            logLine = QStringLiteral("------") + name + QStringLiteral(" Return：") +
                      FFileInfo->FError;
        };
        break;
    case mtGetNewFile:
    case mtGetFileAndTime:
        fill = [&] {
            TFileInfo &fi = *FFileInfo;
            fi.FResult = success;
            if (success) {
                // The body starts with little-endian doubles: a creation time for GetNewFile, or
                // creation then modification times for GetFileAndTime. For a 100-byte
                // GetFileAndTime body, bytes 0 to 7 and 8 to 15 are the times and the last 84
                // bytes are the file. A body shorter than the times is a failure.
                const int timeBytes = type == mtGetFileAndTime ? 16 : 8;
                fi.AFileSteam.clear();
                if (body.size() >= timeBytes) {
                    fi.FFileCrtTime = qFromLittleEndian<double>(body.constData());
                    if (type == mtGetFileAndTime)
                        fi.FFileModTime = qFromLittleEndian<double>(body.constData() + 8);
                    fi.AFileSteam = body.mid(timeBytes);
                } else {
                    fi.FResult = false;
                    fi.FError = QStringLiteral("文件时间不完整");
                }
            } else {
                fi.FError = qel::ansi::decode(body);
            }
            fi.FEndTime = Now();
            logLine = QStringLiteral("------GetNewFile Return：") + fi.FError;
        };
        code = WP_THREAD_GETFILE;
        break;
    case mtServerAction:
        // Publishing answers with its action code.
        fill = [&] {
            FFileInfo->FResult = h.Reverse == 256 || success;
            FFileInfo->FError = qel::ansi::decode(body);
            FFileInfo->FEndTime = Now();
        };
        break;
    case mtCustomer:
        fill = [&] {
            FFileInfo->FResult = success;
            FFileInfo->AFileSteam = body;
            FFileInfo->FEndTime = Now();
        };
        break;
    default:
        fill = [&] {
            FFileInfo->FResult = success;
            FFileInfo->FError = qel::ansi::decode(body);
            FFileInfo->FEndTime = Now();
        };
        break;
    }
    // Unsolicited types never complete the gate, even if they reach this point.
    if (!isReplyType(type))
        return;
    // A reply whose number the gate does not await is logged with the waited and the received
    // numbers, and no notice follows.
    if (!m_gate.Complete(number, fill)) {
        log(QStringLiteral("------返回结果参考号不匹配：等待[%1]，返回[%2]")
                .arg(m_gate.WaitNumber())
                .arg(number));
        return;
    }
    post(WP_THREAD_IDLE, number);
    if (!logLine.isEmpty())
        log(logLine);
    if (code)
        post(code);
}

/*
 * Serves one client connection of the application server. A reader thread (serve) reads frames and
 * charges their memory to the core's budget. It then dispatches each frame by message type to
 * handlers for SQL, files, relays, data locks, parameters and custom modules. Replies pass through
 * send and post: when nothing is queued, post tries a non-blocking write at once; otherwise it
 * queues the frame with its memory reservation, which the writer thread (writerLoop) returns once
 * the frame is written or dropped. m_reserved holds what the current request has taken, and
 * releaseReserved returns it after every frame. shutdown sets m_closing, wakes every waiter and
 * interrupts SQL; serve then drains the queue, joins the writer and the reader asks the core to
 * remove the connection.
 */
#include "core/sql/sql_redact.h"
#include "core/text/text_utils.h"
#include "core/transport/file_transfer.h"
#include "core/transport/qel_stream.h"
#include "core/transport/sql_request.h"
#include "peers/appserver/password_statements.h"
#include "peers/appserver/recordset_reply.h"
#include "peers/appserver/server_core.h"
#include "platform/vcl/ansi_codec.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <cerrno>
#include <chrono>
#include <exception>
#include <malloc.h>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qel::appserver
{

namespace
{

// Results whose rows took this much give their freed memory back at once.
constexpr qint64 kTrimAfterBytes = 16 * 1024 * 1024;

// Reply texts built in this file are encoded through the ansi codec before they go into a frame.
QByteArray ansi(const QString &s)
{
    return qel::ansi::encode(s);
}

// The inverse of ansi: decodes request bytes from the client into text.
QString text(const QByteArray &b)
{
    return qel::ansi::decode(b);
}

QStringList crlfLines(const QString &t)
{
    QStringList out;
    // The alternation tries "\r\n" first, so a CRLF counts as one break; empty lines are dropped,
    // e.g. "a=1\r\n\r\nb=2" gives "a=1" and "b=2".
    for (const QString &l : t.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!l.isEmpty())
            out << l;
    return out;
}

// The ids written after each marker in text, each up to the next comma and without the
// blanks around it ("logout:5,计算机名:…", "用户ID:5,…"). Markers may share that comma: it
// is found once, and an id is kept to its first kIdChars characters (no user id is that
// long), so the text is read in linear time and the ids take room in step with it.
QStringList idsAfter(const QString &text, const QString &marker)
{
    constexpr qsizetype kIdChars = 64;
    QStringList ids;
    qsizetype comma = -1, end = -1; // the next comma, and where the blanks before it start
    // The search resumes one character after each match and ignores case, so every occurrence of
    // the marker is taken, including one inside an earlier id.
    for (qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(marker, at + 1, Qt::CaseInsensitive)) {
        qsizetype from = at + marker.size();
        // The comma and its trimmed end are found again only when a marker lies past the cached
        // comma, so the comma search never goes back. E.g. "logout:1logout:2," yields "1logout:2"
        // for the first marker and then reuses that comma to yield "2" for the second.
        if (comma < from) {
            comma = text.indexOf(u',', from);
            if (comma < 0)
                comma = text.size();
            end = comma;
            while (end > from && text.at(end - 1).isSpace())
                --end;
        }
        while (from < end && text.at(from).isSpace())
            ++from;
        // Example: "logout: 5 ,x" gives from 8 and end 9 after trimming blanks on both sides, so
        // the id is "5".
        ids << text.mid(from, std::min(std::max<qsizetype>(end - from, 0), kIdChars));
    }
    return ids;
}

// Debug lines show the start of long SQL only.
QString clipped(const QString &sql)
{
    constexpr qsizetype kShown = 2000;
    // E.g. a 5000-character statement shows its first 2000 characters followed by an ellipsis.
    return sql.size() <= kShown ? sql : sql.left(kShown) + QStringLiteral("…");
}

} // namespace

// Handles in log lines and the online list: eight upper-case hexadecimal digits.
QString HandleText(quint32 handle)
{
    // E.g. 0xab12 gives "0000AB12".
    return QStringLiteral("%1").arg(handle, 8, 16, QLatin1Char('0')).toUpper();
}

namespace
{

QString megabytes(qint64 bytes)
{
    // Integer division truncates: 1.5 MiB shows as "1 MB", and anything under 1 MiB shows as "0
    // MB".
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

} // namespace

QString CustomRequest::value(const QString &name) const
{
    // The first line wins whose text before its first '=' equals name, ignoring case. A line
    // starting with '=' or holding none is skipped. E.g. "modulename=X" answers "ModuleName" with
    // "X"; with no match a null string comes back.
    for (const QString &l : lines) {
        const int eq = l.indexOf(u'=');
        if (eq > 0 && l.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1);
    }
    return QString();
}

ServerConnection::ServerConnection(ServerCore &core, quint32 handle, quint8 clientNo, int fd,
                                   const QString &address, quint16 port)
    : m_core(core), m_handle(handle), m_clientNo(clientNo), m_fd(fd), m_address(address),
      m_port(port)
{
    // Queued, not written: the writer starts after the connection is in the server's list,
    // so a client that has its greeting also gets every broadcast sent after it.
    if (m_fd >= 0) {
        m_queue.push_back(Outgoing{greeting()});
        // The queue's byte count starts with the greeting, so post's cap already sees it.
        m_queuedBytes = m_queue.back().bytes.size();
    }
}

ServerConnection::~ServerConnection()
{
    // shutdown wakes the writer and unblocks the socket before the reader is joined. The writer is
    // joined here only when serve never joined it. The descriptor is closed last, so its number
    // cannot be reused while a thread still uses it.
    shutdown();
    join();
    if (m_writerThread.joinable())
        m_writerThread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray ServerConnection::greeting() const
{
    // The greeting carries the current local time, the bound port, the server number and this
    // client's number; it is sent with reverse 1, number 0 and no compression.
    TServerInfo info = TServerInfo::Defaults(QDateTimeToDateTime(QDateTime::currentDateTime()));
    info.Port = m_core.boundPort;
    info.ServerNo = m_core.options.serverNo;
    info.ClientNo = m_clientNo;
    return buildFrame(mtServerInfo, info.toBytes(), 1, 0, false);
}

void ServerConnection::startThread()
{
    // The writer starts before the reader, so the greeting queued in the constructor goes out
    // without waiting for the first request.
    m_socketDevice = std::make_unique<SocketByteDevice>(m_fd);
    m_writerThread = std::thread([this] { writerLoop(); });
    m_thread = std::thread([this] {
        serve(*m_socketDevice);
        // Removing itself from the core is the last thing the reader thread does, after serve has
        // drained and joined the writer.
        m_core.remove(this);
    });
}

// Joining its own thread would throw, so a call from the reader itself (through the core's remove)
// skips the join.
void ServerConnection::join()
{
    // The writer is joined by the reader (serve) or, when it never ran, the destructor.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void ServerConnection::shutdown()
{
    // No lock around the socket: a blocked writer must not hold up the shutdown. The
    // descriptor stays open (and its number reserved) until the object goes.
    m_closing = true;
    {
        // Taking and dropping the lock after setting m_closing means any thread that tested its
        // wait predicate before the store is already waiting when notify_all runs, so the wake-up
        // cannot be lost.
        std::lock_guard lock(m_queueLock);
    }
    m_queueChanged.notify_all();
    {
        // m_sqlLock keeps the session from being set or reset by the reader while it is
        // interrupted.
        std::lock_guard lock(m_sqlLock);
        if (m_sql)
            m_sql->interrupt();
    }
    // Unblocks a reader waiting on the socket and fails further sends; device-backed connections
    // have no descriptor and skip this.
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

QByteArray ServerConnection::buildFrame(quint8 type, const QByteArray &body, qint32 reverse,
                                        quint32 number, bool compress)
{
    TQelMessHead h;
    h.MessType = type;
    h.bCompress = compress;
    h.Reverse = reverse;
    h.MessNumber = number;
    QByteArray payload = body;
    // Compression is tried only when asked for and the body is non-empty. If PackBytes fails, the
    // raw body goes out with the flag cleared, so the header always matches the payload.
    if (compress && !body.isEmpty() && !PackBytes(body, payload)) {
        payload = body;
        h.bCompress = false;
    }
    h.DataLen = payload.size();
    return BuildFrame(h, payload);
}

bool ServerConnection::send(quint8 type, const QByteArray &body, qint32 reverse, quint32 number,
                            bool compress, bool wait)
{
    return post(buildFrame(type, body, reverse, number, compress), wait);
}

bool ServerConnection::post(const QByteArray &frame, bool wait, qint64 reserved)
{
    // Device-backed connection (serve called with no socket): written synchronously under
    // m_sendLock. The result is false while m_device is unset, before serve stores it or after
    // serve clears it. The reservation returns at once because nothing is queued.
    if (m_fd < 0) {
        QMutexLocker lock(&m_sendLock);
        const bool ok = m_device && m_device->writeAll(frame.constData(), frame.size());
        m_core.memory.release(reserved);
        return ok;
    }
    const qint64 cap = m_core.options.queueBytes;
    std::unique_lock lock(m_queueLock);
    // An empty queue always takes a frame, so one frame larger than the cap still goes out; a cap
    // of zero or less means no limit. E.g. with a 1 MB cap, 900 KB queued and a 200 KB frame,
    // there is no room.
    auto room = [&] {
        return m_queue.empty() || cap <= 0 || m_queuedBytes + frame.size() <= cap;
    };
    // A waiting poster blocks until the writer frees room or the connection closes; a non-waiting
    // one (a relay to other clients) drops the frame instead.
    if (wait)
        m_queueChanged.wait(lock, [&] { return m_closing || room(); });
    if (m_closing) {
        lock.unlock();
        m_core.memory.release(reserved);
        return false;
    }
    // A full queue drops only this frame: the reservation returns and false is reported, but the
    // connection stays open.
    if (!room()) {
        lock.unlock();
        m_core.memory.release(reserved);
        m_core.log(ServerLogLevel::Info,
                   QStringLiteral("[%1]发送队列已满，丢弃消息").arg(HandleText(m_handle)));
        return false;
    }
    // The inline path runs only when no frame waits and the writer is not mid-write, since bytes
    // from two writers would interleave. Setting m_writing under the lock claims the socket for
    // this thread.
    if (m_queue.empty() && !m_writing) {
        // Nothing waits: write what the socket takes now, without blocking, and leave the
        // rest to the writer. Saves a thread hop on every ordinary reply.
        m_writing = true;
        lock.unlock();
        qint64 sent = 0;
        bool failed = false;
        while (sent < frame.size()) {
            // MSG_DONTWAIT keeps this write from blocking the caller; MSG_NOSIGNAL turns a closed
            // peer into an error instead of SIGPIPE.
            const ssize_t w = ::send(m_fd, frame.constData() + sent,
                                     static_cast<size_t>(frame.size() - sent),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w > 0)
                sent += w;
            else if (w < 0 && errno == EINTR)
                continue;
            else {
                // A full socket (EAGAIN) is not a failure, only the point to hand over. A
                // zero-byte send or any other error fails the connection.
                failed = w == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
        }
        lock.lock();
        m_writing = false;
        // The rest waits whole, with its offset: a large reply is never copied again.
        const bool rest = !failed && sent < frame.size();
        if (rest) {
            // Other posts may have queued at the back while the lock was dropped, so the unsent
            // rest goes to the front to keep the frame order. Only the unsent part is counted,
            // which matches what writerLoop subtracts.
            m_queue.push_front(Outgoing{frame, sent, reserved});
            m_queuedBytes += frame.size() - sent;
        }
        lock.unlock();
        // Wakes the writer (the socket is free again and may have a front frame) and any poster
        // waiting for room.
        m_queueChanged.notify_all();
        // The reservation returns here only when the frame went out whole or failed; a partial
        // frame carries it in its queue entry.
        if (!rest)
            m_core.memory.release(reserved);
        if (failed)
            shutdown();
        return !failed;
    }
    // The queued frame keeps its reservation until the writer has written or dropped it.
    m_queue.push_back(Outgoing{frame, 0, reserved});
    m_queuedBytes += frame.size();
    lock.unlock();
    m_queueChanged.notify_all();
    return true;
}

void ServerConnection::writerLoop()
{
    for (;;) {
        Outgoing next;
        {
            std::unique_lock lock(m_queueLock);
            // !m_writing keeps the writer off the socket while post's inline write holds it.
            // Draining wakes the writer even with an empty queue so that it can exit.
            m_queueChanged.wait(lock, [&] {
                return m_closing || (m_draining && !m_writing) ||
                       (!m_queue.empty() && !m_writing);
            });
            // A draining writer leaves once the queue is empty. A closing writer leaves at once,
            // and the frames still queued are dropped below.
            if (m_closing || m_queue.empty())
                break;
            // The front entry stays queued and counted while it is written, so post's room check
            // still sees its bytes.
            next = m_queue.front(); // stays counted until written
            m_writing = true;
        }
        // Written without the lock, so posters can queue meanwhile.
        const bool ok = writeFrame(next.bytes, next.sent);
        {
            std::lock_guard lock(m_queueLock);
            m_queue.pop_front();
            // Only the unsent part was counted when the entry was queued, so only that part is
            // subtracted.
            m_queuedBytes -= next.bytes.size() - next.sent;
            m_writing = false;
            if (m_queue.empty())
                m_stallMs = 0;
        }
        m_queueChanged.notify_all();
        // The bytes are let go before their reservation returns, so the budget never shows less
        // than is still held.
        next.bytes = QByteArray();
        m_core.memory.release(next.reserved);
        if (!ok) {
            shutdown();
            break;
        }
    }
    // Frames left behind by a close or a failed write are emptied and their reservations returned.
    std::deque<Outgoing> dropped;
    {
        std::lock_guard lock(m_queueLock);
        dropped.swap(m_queue);
        m_queuedBytes = 0;
    }
    for (Outgoing &o : dropped) {
        o.bytes = QByteArray();
        m_core.memory.release(o.reserved);
    }
}

bool ServerConnection::writeFrame(const QByteArray &frame, qint64 from)
{
    const char *p = frame.constData() + from;
    qint64 left = frame.size() - from;
    while (left > 0) {
        const ssize_t w = ::send(m_fd, p, static_cast<size_t>(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            p += w;
            left -= w;
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        // Same rule as post's inline write: only a full socket leads to waiting.
        if (w == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        // The socket takes nothing: count the time against the client, across frames,
        // until its queue is empty again.
        pollfd pf{m_fd, POLLOUT, 0};
        const qint64 start = SteadyMs();
        // Waits in 200 ms slices, so m_closing and the stall limit are checked at least that
        // often.
        const int rc = ::poll(&pf, 1, 200);
        if (rc < 0 && errno != EINTR)
            return false;
        if (rc > 0 && (pf.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
        // Only timed-out polls add to m_stallMs. E.g. with sendTimeoutMs at 30000, a client that
        // takes nothing for 150 consecutive slices is cut off.
        if (rc == 0) {
            m_stallMs += SteadyMs() - start;
            if (m_stallMs >= m_core.options.sendTimeoutMs) {
                m_core.log(ServerLogLevel::Info,
                           QStringLiteral("客户端[%1]%2毫秒未接收数据，断开")
                               .arg(HandleText(m_handle))
                               .arg(m_stallMs));
                return false;
            }
        }
        if (m_closing)
            return false;
    }
    return true;
}

bool ServerConnection::reserve(qint64 bytes)
{
    // The core's budget may wait up to budgetWaitMs. On success the amount joins m_reserved, which
    // releaseReserved returns after the current request.
    if (!m_core.memory.reserve(bytes, m_core.options.budgetWaitMs, &m_closing))
        return false;
    m_reserved += bytes;
    return true;
}

void ServerConnection::releaseReserved()
{
    // Row memory was charged through reserve too, so its tally is cleared along with m_reserved.
    m_core.memory.release(m_reserved);
    m_reserved = 0;
    m_rowsReserved = 0;
}

void ServerConnection::releasePart(qint64 bytes)
{
    // Clamped to what is held, so m_reserved never goes negative.
    bytes = std::min(bytes, m_reserved);
    m_core.memory.release(bytes);
    m_reserved -= bytes;
}

QString ServerConnection::onlineLine() const
{
    QMutexLocker lock(&m_paramLock);
    // Fields joined by '|': login name, handle, address:port, connect time, client version and
    // client number.
    return QStringList{m_params.value(QStringLiteral("loginname")),
                       HandleText(m_handle),
                       QStringLiteral("%1:%2").arg(m_address).arg(m_port),
                       m_connectedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       m_params.value(QStringLiteral("version")),
                       QString::number(m_clientNo)}
        .join(u'|');
}

QString ServerConnection::holderName() const
{
    QMutexLocker lock(&m_paramLock);
    const QString login = m_params.value(QStringLiteral("loginname"));
    // A client that has sent no login name is named by its client number.
    return login.isEmpty() ? QStringLiteral("客户端%1").arg(m_clientNo) : login;
}

bool ServerConnection::ensureSql(QString *error)
{
    // The session is opened lazily, once per connection, and kept until serve ends.
    if (m_sql)
        return true;
    std::unique_ptr<SqlSession> s = m_core.engine->openSession(error);
    if (!s)
        return false;
    // Rows are memory like request bodies: they come out of the same budget.
    s->setRowBudget([this](qint64 bytes) {
        if (!reserve(bytes))
            return false;
        m_rowsReserved += bytes;
        return true;
    });
    // A client's statements may change roles, rights and logins only with the privilege.
    if (!s->guardRights(error))
        return false;
    // Starts with the current login id (0 before any login); noteLogin updates it later.
    s->setRightsUser(m_loginId);
    std::lock_guard lock(m_sqlLock);
    m_sql = std::move(s);
    // shutdown may have run while the session was opening and found no session to interrupt, so
    // the interrupt is done here.
    if (m_closing)
        m_sql->interrupt();
    return true;
}

void ServerConnection::serve(IByteDevice &device)
{
    const QString who = QStringLiteral("[%1]").arg(HandleText(m_handle));
    if (m_fd < 0) {
        {
            // A device-backed connection has no writer thread, and its greeting is written
            // directly once the device is known.
            QMutexLocker lock(&m_sendLock);
            m_device = &device;
        }
        post(greeting(), true);
    }
    m_lastFrameMs = SteadyMs();

    FrameReadOptions o;
    const int idle = m_core.options.idleMs;
    // The head wait is at most 500 ms, so idle checks and m_closing are polled at least that
    // often. E.g. idleMs 200 gives 200, and idleMs 0 gives 500.
    o.headWaitMs = idle > 0 ? std::min(500, idle) : 500;
    o.bodyWaitMs = 30000;
    o.maxDataLen = m_core.options.maxBodyBytes;
    o.fromClient = true;
    o.admit = [this](qint64 bytes) { return reserve(bytes); };
    // Memory is taken as body bytes arrive, and a body must keep a minimum rate: a sender
    // that declares much and trickles holds what it sent, and only for a while.
    o.admitAsRead = true;
    o.minBodyBytesPerSecond = m_core.options.minBodyBytesPerSecond;
    o.headRestWaitMs = m_core.options.headTimeoutMs;
    const qint64 startedMs = SteadyMs();
    bool greeted = false; // a whole frame came
    o.log = [this, who](TLogLevel level, const QString &t) {
        m_core.log(level == TLogLevel::Error ? ServerLogLevel::Error : ServerLogLevel::Debug,
                   who + t);
    };
    QString endReason = QStringLiteral("服务停止");
    while (!m_closing && !m_core.stopping) {
        TQelMess mess;
        QByteArray body;
        const FrameReadResult r = ReadFrame(device, mess, body, o);
        // No frame began within headWaitMs.
        if (r.status == FrameStatus::None) {
            // A connection that never says anything holds a client number for nothing.
            if (!greeted && m_core.options.headTimeoutMs > 0 &&
                SteadyMs() - startedMs >= m_core.options.headTimeoutMs) {
                endReason =
                    QStringLiteral("%1秒内未发送消息").arg(m_core.options.headTimeoutMs / 1000.0);
                break;
            }
            idleTick();
            continue;
        }
        greeted = true;
        // A broken or closed stream ends the connection; memory taken for a partial body is
        // returned first.
        if (r.status == FrameStatus::Lost) {
            releaseReserved();
            endReason = r.detail;
            break;
        }
        // Any whole frame counts as a sign of life and cancels a pending idle check.
        m_lastFrameMs = SteadyMs();
        m_idleCheckSentMs = 0;
        if (r.tooLarge) {
            // The frame was read whole: refuse this request and serve the next one.
            releaseReserved();
            const QString why = QStringLiteral("请求内容超过上限(%1)或服务器内存不足：%2")
                                    .arg(megabytes(m_core.options.maxBodyBytes),
                                         MessageTypeName(mess.Head.MessType));
            m_core.log(ServerLogLevel::Error, who + why);
            // The refusal carries the request's own type and number, so the client can match it to
            // its request.
            send(mess.Head.MessType, ansi(why), 0, mess.Head.MessNumber);
            continue;
        }
        // A body that fails to unpack ends the connection after an mtError reply.
        if (r.unpackFailed) {
            releaseReserved();
            endReason = QStringLiteral("压缩内容损坏：%1").arg(MessageTypeName(mess.Head.MessType));
            m_core.log(ServerLogLevel::Error, who + endReason);
            send(mtError, ansi(endReason), 0, mess.Head.MessNumber);
            break;
        }
        if (m_core.logs(ServerLogLevel::Debug))
            m_core.log(ServerLogLevel::Debug, QStringLiteral("%1Recv:[%2]%3=>%4Bytes")
                                                  .arg(who)
                                                  .arg(mess.Head.MessNumber)
                                                  .arg(MessageTypeName(mess.Head.MessType))
                                                  .arg(r.bytes));
        bool known = true;
        try {
            known = dispatch(mess, body);
        } catch (const std::exception &e) {
            // Nothing a request does may end the process: it gets an error answer instead.
            const bool memory = dynamic_cast<const std::bad_alloc *>(&e) != nullptr;
            const QString why =
                memory ? QStringLiteral("服务器内存不足，请稍后重试")
                       : QStringLiteral("服务器处理请求出错：%1").arg(QString::fromUtf8(e.what()));
            m_core.log(ServerLogLevel::Error,
                       who + MessageTypeName(mess.Head.MessType) + QLatin1Char(' ') + why);
            send(mess.Head.MessType, ansi(why), 0, mess.Head.MessNumber);
        }
        // Whatever the handler did or threw, memory held for this request returns before the next
        // frame is read.
        releaseReserved();
        // dispatch answers false only for a type this protocol does not name; such a frame ends
        // the connection.
        if (!known) {
            endReason = QStringLiteral("未知消息类型：%1").arg(mess.Head.MessType);
            m_core.log(ServerLogLevel::Error, who + endReason);
            send(mtError, ansi(endReason), 0, mess.Head.MessNumber);
            break;
        }
    }
    // The default reason stands only when the core is stopping; otherwise a closed connection gets
    // the connection-closed text.
    if (m_closing && endReason == QStringLiteral("服务停止") && !m_core.stopping)
        endReason = QStringLiteral("连接关闭");
    // Data locks and staged uploads of this handle are released, and the session goes under
    // m_sqlLock so shutdown's interrupt cannot race the reset.
    m_core.locks.releaseAll(m_handle);
    if (m_core.files)
        m_core.files->cancelStaging(m_handle);
    {
        std::lock_guard lock(m_sqlLock);
        m_sql.reset();
    }
    m_core.log(ServerLogLevel::Info, QStringLiteral("客户端断开%1：%2").arg(who, endReason));
    {
        QMutexLocker lock(&m_sendLock);
        // Clearing the device makes later posts from other threads fail instead of writing to a
        // device that is going away.
        m_device = nullptr;
    }
    // What is queued (a last error reply) still goes out, then the socket closes.
    {
        std::lock_guard lock(m_queueLock);
        // Draining lets the writer send what is queued and then exit. The socket is shut only
        // after the writer is joined, so a last error reply can still go out.
        m_draining = true;
    }
    m_queueChanged.notify_all();
    if (m_writerThread.joinable())
        m_writerThread.join();
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
    m_finished = true;
}

void ServerConnection::idleTick()
{
    const int idle = m_core.options.idleMs;
    if (idle <= 0)
        return;
    const qint64 now = SteadyMs();
    // Two phases: after idleMs of silence one heartbeat is sent, and after another idleMs with no
    // frame the client is dropped. E.g. with idle 60000, a silent client gets the check at 60 s
    // and is cut off at 120 s.
    if (m_idleCheckSentMs == 0) {
        if (now - m_lastFrameMs >= idle) {
            send(mtHeartBeat, ansi(QStringLiteral("空闲检测")), 0, 0);
            m_idleCheckSentMs = now;
        }
    } else if (now - m_idleCheckSentMs >= idle) {
        m_core.log(ServerLogLevel::Info,
                   QStringLiteral("客户端[%1]空闲检测无响应，断开").arg(HandleText(m_handle)));
        // Only the flag is set; serve's loop sees it on its next pass and ends.
        m_closing = true;
    }
}

bool ServerConnection::dispatch(TQelMess &mess, QByteArray &body)
{
    const TQelMessHead &h = mess.Head;
    const quint32 num = h.MessNumber;
    switch (h.MessType) {
    // These types are taken with no reply.
    case mtHeartBeat:
    case mtCheckVersion:
    case mtVPNClient:
        return true;
    case mtOpenSQL:
        replySql(h, body);
        return true;
    case mtExecSQL:
        replyExec(h, body);
        return true;
    case mtTransSQL:
    case mtBatchSQL:
        replyTrans(h, body);
        return true;
    case mtP2P:
    case mtBroadCast:
        relay(h, body);
        return true;
    case mtPutFile:
    case mtPutOverriteFile:
    case mtPutFileAndTime:
    case mtGetFile:
    case mtGetNewFile:
    case mtGetFileAndTime:
    case mtListDir:
    case mtUpdateDir:
    case mtGetFileHash:
    case mtDeleteRemoteFile:
    case mtPutFileCacheBegin:
    case mtPutFileCacheEnd:
    case mtPutFileCacheCancel:
        replyFile(h, body);
        return true;
    case mtOnlineClient: {
        QStringList lines;
        for (const auto &c : m_core.connections())
            lines << c->onlineLine();
        send(mtOnlineClient, ansi(lines.join(QStringLiteral("\r\n"))), 1, num);
        return true;
    }
    case mtClientAction:
        clientAction(h, body);
        return true;
    case mtServerAction:
        // Reverse 256 means publishing the update folder, which has its own right; any other
        // action needs the server-action right.
        if (!permits(h.Reverse == 256 ? GuardedRequest::PublishUpdateFolder
                                      : GuardedRequest::ServerAction,
                     h, mtServerAction))
            return true;
        m_core.log(ServerLogLevel::Info,
                   QStringLiteral("服务器动作[%1]：%2").arg(h.Reverse).arg(text(body)));
        if (h.Reverse == 256) {
            m_core.files->clearHashCache();
            // Numbered as the request, so a client that waits for it is released.
            send(mtServerAction, body, 256, num);
        }
        return true;
    case mtClientPara: {
        // Oversized text is dropped whole, and paramTextFits logs it.
        if (!paramTextFits(body))
            return true;
        // Parsed before the lock the online list also takes; the count is capped.
        QHash<QString, QString> incoming;
        for (const QString &l : crlfLines(text(body))) {
            const int eq = l.indexOf(u'=');
            // Keys are lower-cased, so "LoginName" and "loginname" are the same parameter.
            if (eq > 0)
                incoming.insert(l.left(eq).toLower(), l.mid(eq + 1));
        }
        const auto login = incoming.constFind(QStringLiteral("loginname"));
        // Only the login name is dropped when it names another user's id; the other parameters are
        // kept.
        if (login != incoming.constEnd() && !loginNameAllowed(*login))
            incoming.remove(QStringLiteral("loginname"));
        QMutexLocker lock(&m_paramLock);
        for (auto it = incoming.cbegin(); it != incoming.cend(); ++it)
            if (m_params.size() < m_core.options.maxServerParams || m_params.contains(it.key()))
                m_params.insert(it.key(), it.value());
        return true;
    }
    case mtServerPara:
        if (!permits(GuardedRequest::ServerParameters, h, mtServerPara))
            return true;
        // Logged when the text is small enough but the core refuses to merge it.
        if (paramTextFits(body) && !m_core.mergeServerParams(crlfLines(text(body))))
            logParamsRefused();
        return true;
    case mtGetServerPara:
        send(mtGetServerPara, ansi(m_core.serverParams().join(QStringLiteral("\r\n"))), 1, num);
        return true;
    case mtTime:
        send(mtTime,
             ansi(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), 1,
             num);
        return true;
    case mtConnectString: {
        const QString cs = text(body);
        // With no checker configured, every connect string is accepted; the verdict goes back as
        // reverse 1 or 0.
        const bool ok =
            !m_core.options.acceptConnectString || m_core.options.acceptConnectString(cs);
        if (!ok)
            m_core.log(ServerLogLevel::Info, QStringLiteral("连接验证失败[%1]").arg(HandleText(m_handle)));
        send(mtConnectString, QByteArray(), ok ? 1 : 0, num);
        return true;
    }
    case mtServVersion:
        send(mtServVersion, ansi(m_core.options.serverVersion), 1, num);
        return true;
    case mtDataLock:
        replyLock(h, body);
        return true;
    case mtBusinessLog:
        businessLog(body);
        return true;
    case mtImportBusinessLog:
        importBusinessLog(h, body);
        return true;
    case mtCustomer:
        replyCustom(h, body);
        return true;
    default:
        break;
    }
    const QString name = MessageTypeName(h.MessType);
    // MessageTypeName gives back the bare number for a type it does not know. Such a type ends the
    // connection, while a named but unhandled type gets an error reply and the connection
    // continues.
    if (name == QString::number(h.MessType))
        return false; // not a message of this protocol
    send(h.MessType, ansi(QStringLiteral("不支持的消息类型：") + name), 0, num);
    return true;
}

bool ServerConnection::paramTextFits(const QByteArray &body)
{
    // Split into lines a text costs many times its size: parameter texts are kept small.
    if (body.size() <= m_core.options.maxServerParamBytes)
        return true;
    logParamsRefused();
    return false;
}

void ServerConnection::logParamsRefused()
{
    m_core.log(ServerLogLevel::Error,
               QStringLiteral("服务器参数超过上限(%1项或%2)，已忽略[%3]")
                   .arg(m_core.options.maxServerParams)
                   .arg(megabytes(m_core.options.maxServerParamBytes))
                   .arg(HandleText(m_handle)));
}

bool ServerConnection::admitSql(const TQelMessHead &h, const QByteArray &body)
{
    QString why;
    // The size limit is checked first; memory is reserved only for a body within it.
    if (body.size() > m_core.options.maxSqlBytes)
        why = QStringLiteral("SQL语句超过上限(%1)").arg(megabytes(m_core.options.maxSqlBytes));
    // Text, its UTF-8 form and the parser's copies take a few times the body.
    else if (!reserve(body.size() * 8))
        why = QStringLiteral("服务器内存不足，请稍后重试");
    if (why.isEmpty())
        return true;
    m_core.log(ServerLogLevel::Error, QStringLiteral("%1[%2]拒绝：%3")
                                          .arg(MessageTypeName(h.MessType))
                                          .arg(HandleText(m_handle))
                                          .arg(why));
    // A refused batch answers as a transaction, as replyTrans does.
    const quint8 type = h.MessType == mtBatchSQL ? quint8(mtTransSQL) : h.MessType;
    send(type, ansi(why), 0, h.MessNumber);
    return false;
}

bool ServerConnection::takeSql(const TQelMessHead &h, const QByteArray &body, QString &memo,
                               QString &sql)
{
    if (!admitSql(h, body))
        return false;
    QString err;
    if (!SplitSqlRequest(h, body, memo, sql))
        err = QStringLiteral("SQL请求格式错误：备注长度无效");
    else if (sql.trimmed().isEmpty())
        err = QStringLiteral("未设定SQL语句");
    // Masked whole before it is shortened: a cut could leave a secret's value without the
    // name that marks its statement secret.
    if (m_core.logs(ServerLogLevel::Debug))
        m_core.log(ServerLogLevel::Debug,
                   QStringLiteral("%1[%2]:%3")
                       .arg(MessageTypeName(h.MessType), memo, clipped(RedactSqlSecrets(sql))));
    // A format error skips opening the session; ensureSql may itself fill err.
    if (err.isEmpty() && ensureSql(&err))
        return true;
    send(h.MessType, ansi(err), 0, h.MessNumber);
    return false;
}

void ServerConnection::replySql(const TQelMessHead &h, const QByteArray &body)
{
    QString memo, sql, err;
    if (!takeSql(h, body, memo, sql))
        return;
    // A positive MessTag overrides the default timeout, in seconds.
    const int timeout = h.MessTag > 0 ? h.MessTag : m_core.options.sqlTimeoutSeconds;
    SqlOutcome r;
    // Password queries are answered by AnswerPasswordQuery instead of running as given; an answer
    // that identifies a user logs the connection in as that user.
    if (std::optional<PasswordQueryAnswer> a = AnswerPasswordQuery(*m_sql, sql, timeout)) {
        r = std::move(a->outcome);
        if (a->loginUser)
            noteLogin(*a->loginUser);
    } else {
        r = m_sql->open(sql, timeout, RowForm::Recordset);
    }
    if (answeredRightsRefusal(r, h, mtOpenSQL))
        return;
    // Rows that came back are sent even when the statement failed; the failure is only logged.
    if (r.rows || r.records) {
        QByteArray frame;
        qint64 frameReserved = 0;
        if (!packRows(h, r, frame, frameReserved, &err)) {
            send(mtOpenSQL, ansi(err), 0, h.MessNumber);
            return;
        }
        if (!r.ok)
            m_core.log(ServerLogLevel::Info,
                       QStringLiteral("OpenSQL[%1]拒绝：%2").arg(memo, r.error));
        // The frame's reservation travels with it into the queue, and the writer returns it once
        // the frame is sent.
        post(frame, true, frameReserved);
        return;
    }
    if (!r.ok)
        m_core.log(ServerLogLevel::Info, QStringLiteral("OpenSQL[%1]出错：%2").arg(memo, r.error));
    send(mtOpenSQL, ansi(r.ok ? QStringLiteral("SQL语句没有返回记录集") : r.error), 0,
         h.MessNumber);
}

bool ServerConnection::packRows(const TQelMessHead &h, SqlOutcome &r, QByteArray &frame,
                                qint64 &frameReserved, QString *error)
{
    const auto refuse = [&] {
        *error = QStringLiteral("查询结果超过上限(%1 MB)，请缩小查询范围")
                     .arg(m_core.options.maxResultBytes / (1024 * 1024));
        return false;
    };
    // Encoding copies the rows into a recordset (unless they came in one) and writes its
    // ADTG form beside them; the rows as held bound both.
    qint64 adtgHeld = 2 * std::max<qint64>(m_rowsReserved, 64 * 1024);
    if (!reserve(adtgHeld))
        return refuse();
    QByteArray adtg;
    // On an encoding failure the hold stays in m_reserved, and releaseReserved returns it after
    // the request.
    if (!(r.records ? EncodeRecordset(*r.records, adtg, error)
                    : EncodeRecordset(*r.rows, adtg, error)))
        return false;
    // The rows are freed before the frame is built, so rows, encoding and frame are never all held
    // at once.
    r.rows.reset();
    r.records.reset();
    // Many small values went back to the allocator: hand the pages to the system before
    // the frame is made, or the process would hold both at once whatever the budget says.
    if (m_rowsReserved >= kTrimAfterBytes)
        malloc_trim(0);
    // The rows' share returns now that they are gone.
    releasePart(m_rowsReserved);
    m_rowsReserved = 0;
    // The hold shrinks to what the encoding actually uses. E.g. 20 MB held against a 6 MB buffer
    // returns 14 MB.
    if (adtg.capacity() < adtgHeld) {
        releasePart(adtgHeld - adtg.capacity());
        adtgHeld = adtg.capacity();
    }
    // Header plus four bytes over the encoded size.
    const qint64 frameBytes = adtg.size() + QelHeadSize + 4;
    if (!reserve(frameBytes))
        return refuse();
    frame = buildFrame(mtOpenSQL, adtg, 1, h.MessNumber, false);
    adtg = QByteArray();
    // The encoded buffer is freed first, then its hold returns.
    releasePart(adtgHeld);
    // From here the frame's share belongs to the queue.
    m_reserved -= frameBytes;
    frameReserved = frameBytes;
    return true;
}

void ServerConnection::replyExec(const TQelMessHead &h, const QByteArray &body)
{
    QString memo, sql, err;
    if (!takeSql(h, body, memo, sql))
        return;
    const int timeout = m_core.options.sqlTimeoutSeconds;
    // A password-change statement is handled by AnswerPasswordChange; any other statement runs as
    // given.
    std::optional<SqlOutcome> changed = AnswerPasswordChange(*m_sql, sql, timeout);
    SqlOutcome r = changed ? std::move(*changed) : m_sql->exec(sql, timeout);
    if (answeredRightsRefusal(r, h, mtExecSQL))
        return;
    if (!r.ok)
        m_core.log(ServerLogLevel::Info, QStringLiteral("ExecSQL[%1]出错：%2").arg(memo, r.error));
    send(mtExecSQL,
         ansi(r.ok ? QStringLiteral("执行成功,影响行数:%1").arg(r.rowsAffected) : r.error),
         r.ok ? 1 : 0, h.MessNumber);
}

void ServerConnection::replyTrans(const TQelMessHead &h, const QByteArray &body)
{
    // Both transactions and batches answer as type 4: the client reads either outcome
    // from its SQL request record, which only the replies of types 3 and 4 fill.
    QString memo, err;
    QStringList stmts;
    if (!admitSql(h, body))
        return;
    if (!SplitTransRequest(h, body, memo, stmts)) {
        send(mtTransSQL, ansi(QStringLiteral("SQL语句列表格式错误")), 0, h.MessNumber);
        return;
    }
    if (stmts.isEmpty()) {
        send(mtTransSQL, ansi(QStringLiteral("未设定SQL语句")), 0, h.MessNumber);
        return;
    }
    if (!ensureSql(&err)) {
        send(mtTransSQL, ansi(err), 0, h.MessNumber);
        return;
    }
    // A test run needs all three: transaction type, tag 255 and memo "SQLTEST"; trans receives it
    // as its testRun flag.
    const bool testRun =
        h.MessType == mtTransSQL && h.MessTag == 255 && memo == QLatin1String("SQLTEST");
    m_core.log(
        ServerLogLevel::Debug,
        QStringLiteral("%1[%2]:%3条语句").arg(MessageTypeName(h.MessType), memo).arg(stmts.size()));
    SqlOutcome r = m_sql->trans(stmts, testRun, m_core.options.sqlTimeoutSeconds);
    // The refusal check consumes the session's flag for this request, so it cannot carry over to
    // the next one.
    if (answeredRightsRefusal(r, h, mtTransSQL))
        return;
    if (!r.ok)
        m_core.log(
            ServerLogLevel::Info,
            QStringLiteral("%1[%2]回滚：%3").arg(MessageTypeName(h.MessType), memo, r.error));
    send(mtTransSQL,
         ansi(r.ok ? QStringLiteral("执行成功,共%1条语句,影响行数:%2")
                         .arg(stmts.size())
                         .arg(r.rowsAffected)
                   : r.error),
         r.ok ? 1 : 0, h.MessNumber);
}

void ServerConnection::replyFile(const TQelMessHead &h, const QByteArray &body)
{
    FileStore &fs = *m_core.files;
    const quint8 t = h.MessType;
    QString err;
    QByteArray out;
    bool ok = false;
    auto named = [&](QString &name, qsizetype &pos) {
        // Reverse is the byte length of the file name at the start of the body; a negative length
        // or one past the end is rejected.
        if (h.Reverse < 0 || h.Reverse > body.size()) {
            err = QStringLiteral("文件名长度无效");
            return false;
        }
        name = text(body.left(h.Reverse));
        pos = h.Reverse;
        return true;
    };
    switch (t) {
    case mtPutFile:
    case mtPutOverriteFile:
    case mtPutFileAndTime: {
        QString name;
        qsizetype pos = 0;
        if (!named(name, pos))
            break;
        FileTimes times;
        const FileTimes *tp = nullptr;
        if (t == mtPutFileAndTime) {
            // Two little-endian doubles follow the name, creation time then modification time, 16
            // bytes in all.
            if (body.size() - pos < 16) {
                err = QStringLiteral("文件时间不完整");
                break;
            }
            times.created = qFromLittleEndian<double>(body.constData() + pos);
            times.modified = qFromLittleEndian<double>(body.constData() + pos + 8);
            pos += 16;
            tp = &times;
        }
        const QByteArray data = body.mid(pos);
        // Only mtPutFile asks for a backup; the other two put types overwrite without one.
        const bool backup = t == mtPutFile;
        // Replacing without a backup what another user put there is the update wizard's.
        if (!backup && !othersFile(name).isEmpty() &&
            !permits(GuardedRequest::ReplaceOthersFile, h, t))
            return;
        // Between a staging begin and its end or cancel, puts go to the staging area of this
        // handle.
        ok = fs.isStaging(m_handle) ? fs.stage(m_handle, name, data, backup, tp, &err)
                                    : fs.write(name, data, backup, tp, &err);
        QString local;
        // Records this login and handle as the file's uploader, which othersFile checks later.
        if (ok && fs.resolve(name, local, nullptr))
            m_core.noteUpload(local, m_loginId, m_handle);
        if (ok)
            out = ansi(QStringLiteral("Success."));
        break;
    }
    case mtGetFile:
        ok = fs.read(text(body), out, &err);
        break;
    case mtGetNewFile:
    case mtGetFileAndTime: {
        FileTimes times;
        QByteArray data;
        // Reverse is passed on only for mtGetFileAndTime; mtGetNewFile passes 0.
        ok = fs.readWithTimes(text(body), t == mtGetFileAndTime ? h.Reverse : 0, data, times, &err);
        if (ok) {
            // The reply starts with the creation time, then the modification time for
            // mtGetFileAndTime, then the data.
            out = FileTimeBytes(times.created);
            if (t == mtGetFileAndTime)
                out += FileTimeBytes(times.modified);
            out += data;
        }
        break;
    }
    case mtListDir:
    case mtUpdateDir: {
        QString listing;
        ok = fs.list(text(body), h.Reverse, listing, &err);
        out = ansi(listing);
        break;
    }
    case mtGetFileHash: {
        QString md5;
        ok = fs.hash(text(body), md5, &err);
        out = ansi(md5);
        break;
    }
    case mtDeleteRemoteFile: {
        const QString others = othersFile(text(body));
        // Deleting a file that another user uploaded needs the right.
        if (!others.isEmpty() && !permits(GuardedRequest::DeleteOthersFile, h, t))
            return;
        QString local;
        // Resolved before removal, so the upload record can still be forgotten once the file is
        // gone.
        const bool known = fs.resolve(text(body), local, nullptr);
        ok = fs.remove(text(body), &err);
        if (ok && known)
            m_core.forgetUpload(local);
        // Set whatever happened, but sent only when ok.
        out = ansi(QStringLiteral("Success."));
        break;
    }
    case mtPutFileCacheBegin:
        ok = fs.beginStaging(m_handle, &err);
        // The staging replies echo the request body.
        out = body;
        break;
    case mtPutFileCacheEnd:
        ok = fs.commitStaging(m_handle, &err);
        out = body;
        break;
    case mtPutFileCacheCancel:
        fs.cancelStaging(m_handle);
        ok = true;
        out = body;
        break;
    default:
        break;
    }
    if (!ok)
        m_core.log(ServerLogLevel::Info,
                   QStringLiteral("%1 失败：%2").arg(MessageTypeName(t), err));
    // A failure sends err with reverse 0; a success sends out with reverse 1.
    send(t, ok ? out : ansi(err), ok ? 1 : 0, h.MessNumber);
}

bool ServerConnection::holdsPrivilege(qint64 privilege)
{
    const qint64 id = m_loginId;
    QString err;
    // A client that is not logged in holds no privilege, and the check needs the SQL session.
    if (id == 0 || !ensureSql(&err))
        return false;
    return UserHoldsPrivilege(m_sql->handle(), id, privilege);
}

bool ServerConnection::permits(GuardedRequest request, const TQelMessHead &h, quint8 replyType)
{
    if (holdsPrivilege(RightOf(request).privilege))
        return true;
    refuse(request, h, replyType);
    return false;
}

bool ServerConnection::answeredRightsRefusal(const SqlOutcome &r, const TQelMessHead &h,
                                             quint8 replyType)
{
    // takeRightsRefusal consumes the session's flag, so each refusal is answered once.
    if (!m_sql->takeRightsRefusal())
        return false;
    // A refused write inside a statement that still succeeded is only logged; the answer goes out
    // as normal.
    if (r.ok) {
        // A procedure went on without the refused write: logged, and its answer stands.
        m_core.log(
            ServerLogLevel::Info,
            QStringLiteral("拒绝[%1]%2")
                .arg(HandleText(m_handle), RefusalText(RightOf(GuardedRequest::RightsTables))));
        return false;
    }
    refuse(GuardedRequest::RightsTables, h, replyType);
    return true;
}

void ServerConnection::refuse(GuardedRequest request, const TQelMessHead &h, quint8 replyType)
{
    const RequestRight &right = RightOf(request);
    const qint64 user = m_loginId;
    const QString why = RefusalText(right);
    m_core.log(ServerLogLevel::Info, QStringLiteral("拒绝[%1]%2的%3请求：%4")
                                         .arg(HandleText(m_handle),
                                              user == 0 ? QStringLiteral("未登录客户端")
                                                        : QStringLiteral("用户%1").arg(user),
                                              MessageTypeName(h.MessType), why));
    send(replyType, ansi(why), 0, h.MessNumber);
}

QString ServerConnection::othersFile(const QString &remote)
{
    QString local;
    // Empty when the name does not resolve, names no regular file, or the file was uploaded by
    // this user and handle; otherwise the local path.
    if (!m_core.files->resolve(remote, local, nullptr) || !QFileInfo(local).isFile())
        return QString();
    return m_core.uploadedBy(local, m_loginId, m_handle) ? QString() : local;
}

void ServerConnection::replyLock(const TQelMessHead &h, const QByteArray &body)
{
    // Lock texts share the parameter-text size limit.
    if (body.size() > m_core.options.maxServerParamBytes) {
        send(mtDataLock,
             ansi(QStringLiteral("锁定内容超过上限(%1)")
                      .arg(megabytes(m_core.options.maxServerParamBytes))),
             0, h.MessNumber);
        return;
    }
    const QString lockText = text(body);
    QString reply;
    bool ok = true;
    // Reverse selects the operation: 0 take, 1 clear, 2 release, 3 test, -1 list.
    switch (h.Reverse) {
    case 0:
        ok = m_core.locks.take(DataLockTable::Holder{m_handle, m_address, holderName()}, lockText,
                               reply);
        break;
    case 2:
        m_core.locks.release(m_handle, lockText);
        reply = lockText;
        break;
    case 3:
        ok = m_core.locks.isFree(m_handle, lockText, reply);
        break;
    case -1:
        reply = m_core.locks.list();
        break;
    case 1: {
        // Keys that are free or this client's own may be cleared by anyone; keys another
        // client holds only with the data-lock list's privilege.
        QString holder;
        // isFree fills holder with the current holder's description, which is not used here.
        if (!m_core.locks.isFree(m_handle, lockText, holder) &&
            !permits(GuardedRequest::ClearOthersLocks, h, mtDataLock))
            return;
        m_core.locks.clear(lockText);
        reply = lockText;
        break;
    }
    default:
        ok = false;
        reply = QStringLiteral("不支持的锁操作：%1").arg(h.Reverse);
    }
    // ok is false only for a failed take, a held key under test, or an unknown operation.
    send(mtDataLock, ansi(reply), ok ? 1 : 0, h.MessNumber);
}

void ServerConnection::replyCustom(const TQelMessHead &h, const QByteArray &body)
{
    auto refuse = [&](const QString &why) { send(mtCustomer, ansi(why), 0, h.MessNumber); };
    // Body layout: a 4-byte little-endian length, that many packed parameter bytes, then the data.
    // E.g. a length of 10 puts the parameters at bytes 4 to 13 and the data from 14 on.
    if (body.size() < 4)
        return refuse(QStringLiteral("自定义消息参数块不完整"));
    const qint32 len = qFromLittleEndian<qint32>(body.constData());
    // Compared against size minus 4, so a huge declared length cannot overflow the sum.
    if (len < 0 || len > body.size() - 4)
        return refuse(QStringLiteral("自定义消息参数块不完整"));
    QByteArray paramBytes;
    if (!UnpackBytes(body.mid(4, len), paramBytes))
        return refuse(QStringLiteral("自定义消息参数块无法解压"));
    CustomRequest req;
    req.lines = crlfLines(text(paramBytes));
    req.data = body.mid(4 + len);
    req.clientHandle = m_handle;
    const QString module = req.value(QStringLiteral("ModuleName"));
    // Handlers are looked up by the ModuleName parameter; an unregistered or missing name is
    // refused.
    CustomHandler handler = m_core.customHandler(module);
    if (!handler)
        return refuse(QStringLiteral("未注册的自定义模块：%1").arg(module));
    QByteArray reply;
    const bool ok = handler(req, reply);
    send(mtCustomer, reply, ok ? 1 : 0, h.MessNumber);
}

void ServerConnection::businessLog(const QByteArray &body)
{
    QString err;
    const QString logText = text(body);
    // Empty texts, and texts that arrive when no session can open, are dropped without a reply.
    if (logText.trimmed().isEmpty() || !ensureSql(&err))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // Every value goes through SqlQuoted; log_month holds the six digits of year and month.
    const QString store =
        QStringLiteral("insert into t_qel_business_log(log_time, log_month, client, log_text) "
                       "values(%1, %2, %3, %4)")
            .arg(SqlQuoted(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))),
                 SqlQuoted(now.toString(QStringLiteral("yyyyMM"))), SqlQuoted(holderName()),
                 SqlQuoted(logText));
    SqlOutcome r = m_sql->trans(QStringList{store});
    if (!r.ok) {
        m_core.log(ServerLogLevel::Error, QStringLiteral("业务日志保存失败：") + r.error);
        return;
    }
    // The operation-log rows the clients send are applied at once as well.
    if (isOperationLogInsert(logText)) {
        r = m_sql->trans(QStringList{logText});
        if (!r.ok)
            m_core.log(ServerLogLevel::Error, QStringLiteral("操作日志写入失败：") + r.error);
    }
}

bool ServerConnection::isOperationLogInsert(const QString &text)
{
    // Anchored at the start and bounded by \b, so only an insert into this exact table name
    // matches.
    static const QRegularExpression opLog(
        QStringLiteral("^\\s*insert\\s+into\\s+T_Sys_Opt_Log\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (!opLog.match(text).hasMatch())
        return false;
    // The dialect must read exactly one statement and no call, so a matching insert followed by a
    // second statement fails.
    const DialectResult parsed = m_sql->translate(text);
    return parsed.ok && parsed.statements.size() == 1 && !parsed.statements[0].call;
}

void ServerConnection::importBusinessLog(const TQelMessHead &h, const QByteArray &body)
{
    // Months are separated by '|', and each must be exactly six digits once trimmed; one bad month
    // rejects the whole request.
    static const QRegularExpression month(QStringLiteral("^\\d{6}$"));
    QStringList months;
    for (const QString &m : text(body).split(u'|', Qt::SkipEmptyParts)) {
        if (!month.match(m.trimmed()).hasMatch()) {
            send(mtImportBusinessLog, ansi(QStringLiteral("月份无效：") + m), 0, h.MessNumber);
            return;
        }
        months << SqlQuoted(m.trimmed());
    }
    QString err;
    // err stays empty when no months were given, so that case gets the no-month text.
    if (months.isEmpty() || !ensureSql(&err)) {
        send(mtImportBusinessLog, ansi(err.isEmpty() ? QStringLiteral("未指定月份") : err), 0,
             h.MessNumber);
        return;
    }
    SqlOutcome rows = m_sql->open(
        QStringLiteral("select log_text from t_qel_business_log where log_month in (%1) "
                       "and log_text like 'insert into T_Sys_Opt_Log%' order by id")
            .arg(months.join(u',')));
    QStringList stmts;
    int skipped = 0;
    if (rows.rows)
        for (const auto &row : rows.rows->rows) {
            // Stored texts get the same check as when they arrived.
            const QString t = row[0].toString();
            // Stored rows are checked again, so only single plain inserts are replayed.
            if (isOperationLogInsert(t))
                stmts << t;
            else
                ++skipped;
        }
    if (skipped > 0)
        m_core.log(ServerLogLevel::Info,
                   QStringLiteral("导入业务日志：跳过%1条非操作日志语句").arg(skipped));
    // The months' rows are replaced in one transaction: a failing import leaves them as
    // they were, and importing twice leaves each row once.
    QStringList replace;
    for (const QString &m : std::as_const(months))
        replace << QStringLiteral(
                       "delete from T_Sys_Opt_Log where convert(varchar(6),optdate,112)=") +
                       m;
    replace += stmts;
    // When the select failed, nothing is changed and the reply carries the select's error.
    SqlOutcome r = rows.ok ? m_sql->trans(replace) : SqlOutcome{};
    send(mtImportBusinessLog,
         ansi(r.ok && rows.ok ? QStringLiteral("导入%1条").arg(stmts.size())
                              : (rows.ok ? r.error : rows.error)),
         r.ok && rows.ok ? 1 : 0, h.MessNumber);
}

bool ServerConnection::mayBroadcast(const TQelMessHead &h, const QString &body)
{
    const qint64 user = m_loginId;
    // Every logout id must equal this client's login id. E.g. logged in as 5, "logout:5" passes
    // and "logout:7" is refused; a client that is not logged in cannot send any.
    for (const QString &id : idsAfter(body, QStringLiteral("logout:"))) {
        if (user == 0 || id != QString::number(user)) {
            const QString why = QStringLiteral("拒绝转发注销消息：客户端%1未以用户%2登录")
                                    .arg(m_clientNo)
                                    .arg(id.left(40));
            m_core.log(ServerLogLevel::Info, why);
            send(mtError, ansi(why), 0, h.MessNumber);
            return false;
        }
    }
    // Answered as an error: a broadcast frame back would read as one from another client.
    return !IsBroadcastCommand(body) || permits(GuardedRequest::BroadcastCommand, h, mtError);
}

void ServerConnection::noteLogin(qint64 id)
{
    if (id == 0)
        return;
    m_sql->setRightsUser(id);
    // Logged only when the id changes, so a repeated login stays quiet.
    if (m_loginId.exchange(id) != id)
        m_core.log(ServerLogLevel::Info,
                   QStringLiteral("客户端[%1]以用户%2登录").arg(HandleText(m_handle)).arg(id));
}

bool ServerConnection::loginNameAllowed(const QString &loginName)
{
    // Other clients (the single-login check) read the user id out of the online list, so
    // the list shows no id but the one logged in here; "用户ID:" with no id names nobody.
    const qint64 user = m_loginId;
    for (const QString &id : idsAfter(loginName, QStringLiteral("用户ID:"))) {
        // An empty id is let through; any other id must be this client's own login.
        if (!id.isEmpty() && (user == 0 || id != QString::number(user))) {
            m_core.log(ServerLogLevel::Info, QStringLiteral("拒绝登录名：客户端%1未以用户%2登录")
                                                 .arg(m_clientNo)
                                                 .arg(id.left(40)));
            return false;
        }
    }
    return true;
}

void ServerConnection::relay(const TQelMessHead &h, const QByteArray &body)
{
    // Packed once; each target's writer sends it, so a stalled target costs the sender
    // nothing.
    if (h.MessType == mtBroadCast) {
        if (!mayBroadcast(h, text(body)))
            return;
        // Compressed once and posted to every other connection without waiting, so a target with a
        // full queue drops it.
        const QByteArray frame = buildFrame(mtBroadCast, body, 0, 0, true);
        for (const auto &c : m_core.connections())
            if (c.get() != this)
                c->post(frame, false);
        return;
    }
    // P2P: eight hexadecimal digits name the target; it receives the text as a broadcast,
    // the one kind of unrequested text a client shows.
    const QString all = text(body);
    bool ok = false;
    // E.g. "0000AB12hello" targets handle 0xAB12 with the text "hello"; shorter hex prefixes also
    // parse.
    const quint32 target = all.left(8).toUInt(&ok, 16);
    auto c = ok ? m_core.find(target) : nullptr;
    if (!c) {
        m_core.log(ServerLogLevel::Info, QStringLiteral("P2P 目标不在线：%1").arg(all.left(8)));
        return;
    }
    // The target reads the text as a broadcast: the same texts are guarded.
    if (target != m_handle && !mayBroadcast(h, all.mid(8)))
        return;
    c->send(mtBroadCast, ansi(all.mid(8)), 0, 0, true, false);
}

void ServerConnection::clientAction(const TQelMessHead &h, const QByteArray &body)
{
    // The data names the target client by its handle (eight hexadecimal digits).
    const QString all = text(body);
    bool ok = false;
    const quint32 target = all.left(8).toUInt(&ok, 16);
    // Acting on another client, or on a target that does not parse, needs the right.
    if ((!ok || target != m_handle) &&
        !permits(GuardedRequest::OtherClientAction, h, mtClientAction))
        return;
    auto c = ok ? m_core.find(target) : nullptr;
    if (!c) {
        m_core.log(ServerLogLevel::Info,
                   QStringLiteral("客户端动作目标不在线：%1").arg(all.left(8)));
        return;
    }
    m_core.log(ServerLogLevel::Info,
               QStringLiteral("客户端动作[%1]→%2").arg(h.Reverse).arg(all.left(8)));
    // Reverse 0 disconnects the target; any other value forwards the text to it with that Reverse.
    if (h.Reverse == 0)
        c->shutdown();
    else
        c->send(mtClientAction, ansi(all.mid(8)), h.Reverse, 0, false, false);
}

} // namespace qel::appserver

/*
 * Runs one client session of the application server. A thread reads framed messages from the
 * socket, routes each one by message type to a reply method, and writes answers through send. A
 * mutex serializes send, so other connections (broadcast, P2P, client actions) can also write to
 * this one. Replies echo the request's message number, and most use Reverse 1 for success and 0
 * for failure. SQL runs on a per-connection session opened on first use, files go to the shared
 * FileStore and locks to the shared DataLockTable. When serve ends it releases all of these.
 */
#include "core/text/ansi_codec.h"
#include "core/transport/qel_stream.h"
#include "core/transport/sql_request.h"
#include "platform/appserver/recordset_reply.h"
#include "platform/appserver/server_core.h"

#include <QRegularExpression>
#include <QtEndian>
#include <chrono>
#include <sys/socket.h>
#include <unistd.h>

namespace qel::appserver
{

namespace
{

// Monotonic milliseconds for idle timing, so changes to the wall clock neither trigger nor delay
// an idle check.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Text exchanged with clients goes through qel::ansi in both directions. These two helpers wrap
// its encode and decode.
QByteArray ansi(const QString &s)
{
    return qel::ansi::encode(s);
}

QString text(const QByteArray &b)
{
    return qel::ansi::decode(b);
}

// Builds an SQL string literal by doubling single quotes, e.g. O'Brien becomes 'O''Brien'. The
// business-log insert and the month list of the import query embed values this way.
QString quoted(const QString &s)
{
    return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Splits on CRLF, LF or CR and drops empty lines, so "a=1\r\n\r\nb=2" yields just "a=1" and "b=2".
QStringList crlfLines(const QString &t)
{
    QStringList out;
    for (const QString &l : t.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!l.isEmpty())
            out << l;
    return out;
}

// Eight little-endian bytes of a double. Get-file replies use this layout for file times, and
// put-file requests are read back from it with qFromLittleEndian.
QByteArray doubleBytes(double v)
{
    QByteArray b(8, '\0');
    qToLittleEndian<double>(v, b.data());
    return b;
}

} // namespace

// Returns everything after the first '=' of the first line whose name matches case-insensitively.
// Lines starting with '=' or lacking one are skipped, and no match gives a null QString. For
// example, "ModuleName=Orders=2" looked up as "modulename" yields "Orders=2".
QString CustomRequest::value(const QString &name) const
{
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
}

// The order matters. shutdown wakes a blocked reader, join waits for the serving thread, and only
// then is the descriptor closed. This keeps the thread from ever using a closed or reused
// descriptor number.
ServerConnection::~ServerConnection()
{
    shutdown();
    join();
    if (m_fd >= 0)
        ::close(m_fd);
}

void ServerConnection::startThread()
{
    // The socket device is owned by the connection, so it outlives the thread. When serve returns,
    // the thread itself takes the connection out of the core.
    m_socketDevice = std::make_unique<SocketByteDevice>(m_fd);
    m_thread = std::thread([this] {
        serve(*m_socketDevice);
        m_core.remove(this);
    });
}

void ServerConnection::join()
{
    // The last owner may release the connection on its own serving thread (after m_core.remove). A
    // thread cannot join itself, so that case is skipped.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void ServerConnection::shutdown()
{
    // No lock: a writer blocked on this socket must not hold up the shutdown. The
    // descriptor stays open (and its number reserved) until the object goes.
    m_closing = true;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

// The lock makes each frame atomic against writers on other connections' threads. m_device is null
// before serve publishes it and after serve clears it; in those states nothing is written and
// false is returned.
bool ServerConnection::send(quint8 type, const QByteArray &body, qint32 reverse, quint32 number,
                            bool compress)
{
    QMutexLocker lock(&m_sendLock);
    if (!m_device)
        return false;
    TQelMessHead h;
    h.MessType = type;
    h.bCompress = compress;
    h.Reverse = reverse;
    h.MessNumber = number;
    if (m_writer.write(*m_device, h, &body, true) > 0)
        return true;
    // A client that stopped reading (send time-out) or went away: drop it.
    m_closing = true;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
    return false;
}

// Builds one '|' separated line: login name, handle as eight upper-case hex digits, address:port,
// connect time, client version and client number. For example, handle 26 appears as 0000001A.
QString ServerConnection::onlineLine() const
{
    QMutexLocker lock(&m_paramLock);
    return QStringList{m_params.value(QStringLiteral("loginname")),
                       QStringLiteral("%1").arg(m_handle, 8, 16, QLatin1Char('0')).toUpper(),
                       QStringLiteral("%1:%2").arg(m_address).arg(m_port),
                       m_connectedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       m_params.value(QStringLiteral("version")),
                       QString::number(m_clientNo)}
        .join(u'|');
}

// When the client sent no loginname parameter, a name built from the client number is used
// instead.
QString ServerConnection::holderName() const
{
    QMutexLocker lock(&m_paramLock);
    const QString login = m_params.value(QStringLiteral("loginname"));
    return login.isEmpty() ? QStringLiteral("客户端%1").arg(m_clientNo) : login;
}

// The SQL session is opened on first use and kept until serve resets it. If opening fails, error
// is filled and the next SQL request tries again.
bool ServerConnection::ensureSql(QString *error)
{
    if (!m_sql)
        m_sql = m_core.engine->openSession(error);
    return m_sql != nullptr;
}

// Publishes the device to send under the send lock, then greets the client with server info. It
// reads frames until the connection is closing or the core stops. Afterwards it frees locks, file
// staging and the SQL session, hides the device from other writers, and sets m_finished last.
void ServerConnection::serve(IByteDevice &device)
{
    const QString who = QStringLiteral("[%1]").arg(m_handle, 8, 16, QLatin1Char('0')).toUpper();
    {
        QMutexLocker lock(&m_sendLock);
        m_device = &device;
    }
    m_lastFrameMs = steadyMs();
    TServerInfo info = TServerInfo::Defaults(QDateTimeToDateTime(QDateTime::currentDateTime()));
    info.Port = m_core.boundPort;
    info.ServerNo = m_core.options.serverNo;
    info.ClientNo = m_clientNo;
    send(mtServerInfo, info.toBytes(), 1, 0);

    FrameReadOptions o;
    const int idle = m_core.options.idleMs;
    // The head wait is at most 500 ms, or idleMs when that is shorter, so the loop regularly gets
    // back to check m_closing, stopping and the idle timer. For example, idleMs 200 gives 200 and
    // idleMs 0 gives 500.
    o.headWaitMs = idle > 0 ? std::min(500, idle) : 500;
    o.bodyWaitMs = 30000;
    o.maxDataLen = m_core.options.maxBodyBytes;
    o.log = [this, who](TLogLevel level, const QString &t) {
        m_core.log(level == TLogLevel::Error ? ServerLogLevel::Error : ServerLogLevel::Debug,
                   who + t);
    };
    QString endReason = QStringLiteral("服务停止");
    while (!m_closing && !m_core.stopping) {
        TQelMess mess;
        QByteArray body;
        const FrameReadResult r = ReadFrame(device, mess, body, o);
        // No frame arrived within the head wait, so the loop only runs the idle check.
        if (r.status == FrameStatus::None) {
            idleTick();
            continue;
        }
        if (r.status == FrameStatus::Lost) {
            endReason = r.detail;
            break;
        }
        // A frame whose compressed body cannot be unpacked gets an error reply and ends the
        // session.
        if (r.unpackFailed) {
            endReason = QStringLiteral("压缩内容损坏：%1").arg(MessageTypeName(mess.Head.MessType));
            m_core.log(ServerLogLevel::Error, who + endReason);
            send(mtError, ansi(endReason), 0, mess.Head.MessNumber);
            break;
        }
        m_lastFrameMs = steadyMs();
        // Any frame, including the client's answer to a heartbeat probe, counts as activity and
        // cancels an outstanding probe.
        m_idleCheckSentMs = 0;
        m_core.log(ServerLogLevel::Debug, QStringLiteral("%1Recv:[%2]%3=>%4Bytes")
                                              .arg(who)
                                              .arg(mess.Head.MessNumber)
                                              .arg(MessageTypeName(mess.Head.MessType))
                                              .arg(r.bytes));
        // dispatch returns false only for types outside the protocol, and those end the session.
        if (!dispatch(mess, body)) {
            endReason = QStringLiteral("未知消息类型：%1").arg(mess.Head.MessType);
            m_core.log(ServerLogLevel::Error, who + endReason);
            send(mtError, ansi(endReason), 0, mess.Head.MessNumber);
            break;
        }
    }
    // The default reason stays only when the core itself is stopping. A shutdown, idle timeout or
    // failed send while the server runs is reported as a closed connection.
    if (m_closing && endReason == QStringLiteral("服务停止") && !m_core.stopping)
        endReason = QStringLiteral("连接关闭");
    m_core.locks.releaseAll(m_handle);
    if (m_core.files)
        m_core.files->cancelStaging(m_handle);
    m_sql.reset();
    m_core.log(ServerLogLevel::Info, QStringLiteral("客户端断开%1：%2").arg(who, endReason));
    {
        QMutexLocker lock(&m_sendLock);
        m_device = nullptr;
    }
    // The loop can also end through a lost frame or an error. Shutting down here covers those
    // cases, while the descriptor itself stays open until the destructor.
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
    // Set only after the device is cleared and all resources are released, so finished() is true
    // only for a fully wound-down session.
    m_finished = true;
}

// Works in two phases. After idleMs without a frame it sends a heartbeat probe and records the
// time. If another idleMs passes with still no frame, the connection is closed. With idleMs 60000,
// the probe goes out at 60 s of silence and the disconnect comes about 60 s later. A non-positive
// idleMs disables both.
void ServerConnection::idleTick()
{
    const int idle = m_core.options.idleMs;
    if (idle <= 0)
        return;
    const qint64 now = steadyMs();
    if (m_idleCheckSentMs == 0) {
        if (now - m_lastFrameMs >= idle) {
            send(mtHeartBeat, ansi(QStringLiteral("空闲检测")), 0, 0);
            m_idleCheckSentMs = now;
        }
    } else if (now - m_idleCheckSentMs >= idle) {
        m_core.log(ServerLogLevel::Info,
                   QStringLiteral("客户端[%1]空闲检测无响应，断开").arg(m_handle));
        m_closing = true;
    }
}

// Handled types return true from their case. Types without a case fall through to the check below
// the switch.
bool ServerConnection::dispatch(TQelMess &mess, QByteArray &body)
{
    const TQelMessHead &h = mess.Head;
    const quint32 num = h.MessNumber;
    switch (h.MessType) {
    // These types are accepted without any reply.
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
    // The list covers every live connection, this one included, one onlineLine per row joined by
    // CRLF.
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
        m_core.log(ServerLogLevel::Info,
                   QStringLiteral("服务器动作[%1]：%2").arg(h.Reverse).arg(text(body)));
        // Only action 256 has an effect beyond logging: it clears the file hash cache and echoes
        // the body back to this client with Reverse 256 and message number 0.
        if (h.Reverse == 256) {
            m_core.files->clearHashCache();
            send(mtServerAction, body, 256, 0);
        }
        return true;
    // Names are lower-cased, so holderName and onlineLine find loginname however the client
    // spelled it. A later line with the same name overwrites an earlier one.
    case mtClientPara: {
        QMutexLocker lock(&m_paramLock);
        for (const QString &l : crlfLines(text(body))) {
            const int eq = l.indexOf(u'=');
            if (eq > 0)
                m_params.insert(l.left(eq).toLower(), l.mid(eq + 1));
        }
        return true;
    }
    case mtServerPara:
        m_core.mergeServerParams(crlfLines(text(body)));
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
        // Without an acceptConnectString callback, every connect string is accepted.
        const bool ok =
            !m_core.options.acceptConnectString || m_core.options.acceptConnectString(cs);
        if (!ok)
            m_core.log(ServerLogLevel::Info, QStringLiteral("连接验证失败[%1]").arg(m_handle));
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
    // MessageTypeName gives just the number as text for a type it does not know, and such a type
    // ends the session. A type that has a name but no case above gets a refusal under its own
    // type, and the session goes on.
    const QString name = MessageTypeName(h.MessType);
    if (name == QString::number(h.MessType))
        return false; // not a message of this protocol
    send(h.MessType, ansi(QStringLiteral("不支持的消息类型：") + name), 0, num);
    return true;
}

// On success the reply carries the encoded recordset with Reverse 1. A statement without rows, an
// empty SQL text or an error gets a text reply with Reverse 0.
void ServerConnection::replySql(const TQelMessHead &h, const QByteArray &body)
{
    QString memo, sql, err;
    SplitSqlRequest(h, body, memo, sql);
    m_core.log(ServerLogLevel::Debug, QStringLiteral("OpenSQL[%1]:%2").arg(memo, sql));
    if (sql.trimmed().isEmpty()) {
        send(mtOpenSQL, ansi(QStringLiteral("未设定SQL语句")), 0, h.MessNumber);
        return;
    }
    if (!ensureSql(&err)) {
        send(mtOpenSQL, ansi(err), 0, h.MessNumber);
        return;
    }
    // A positive MessTag in the request is a per-request timeout in seconds; otherwise the
    // configured sqlTimeoutSeconds applies.
    SqlOutcome r = m_sql->open(sql, h.MessTag > 0 ? h.MessTag : m_core.options.sqlTimeoutSeconds);
    // Rows that came back are still encoded and sent with Reverse 1 even when the outcome is not
    // ok; that case is only logged.
    if (r.rows) {
        QByteArray adtg;
        if (!EncodeRecordset(*r.rows, adtg, &err)) {
            send(mtOpenSQL, ansi(err), 0, h.MessNumber);
            return;
        }
        if (!r.ok)
            m_core.log(ServerLogLevel::Info,
                       QStringLiteral("OpenSQL[%1]拒绝：%2").arg(memo, r.error));
        send(mtOpenSQL, adtg, 1, h.MessNumber);
        return;
    }
    if (!r.ok)
        m_core.log(ServerLogLevel::Info, QStringLiteral("OpenSQL[%1]出错：%2").arg(memo, r.error));
    send(mtOpenSQL, ansi(r.ok ? QStringLiteral("SQL语句没有返回记录集") : r.error), 0,
         h.MessNumber);
}

void ServerConnection::replyExec(const TQelMessHead &h, const QByteArray &body)
{
    QString memo, sql, err;
    SplitSqlRequest(h, body, memo, sql);
    m_core.log(ServerLogLevel::Debug, QStringLiteral("ExecSQL[%1]:%2").arg(memo, sql));
    if (sql.trimmed().isEmpty()) {
        send(mtExecSQL, ansi(QStringLiteral("未设定SQL语句")), 0, h.MessNumber);
        return;
    }
    if (!ensureSql(&err)) {
        send(mtExecSQL, ansi(err), 0, h.MessNumber);
        return;
    }
    SqlOutcome r = m_sql->exec(sql, m_core.options.sqlTimeoutSeconds);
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
    // Only a transaction with MessTag 255 and memo SQLTEST sets this flag for trans. A batch never
    // sets it.
    const bool testRun =
        h.MessType == mtTransSQL && h.MessTag == 255 && memo == QLatin1String("SQLTEST");
    m_core.log(
        ServerLogLevel::Debug,
        QStringLiteral("%1[%2]:%3条语句").arg(MessageTypeName(h.MessType), memo).arg(stmts.size()));
    SqlOutcome r = m_sql->trans(stmts, testRun, m_core.options.sqlTimeoutSeconds);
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

// Handles every file message type with one reply path. ok and out are filled per type, and a
// failure sends err instead of out, with Reverse 0 and the same message type.
void ServerConnection::replyFile(const TQelMessHead &h, const QByteArray &body)
{
    FileStore &fs = *m_core.files;
    const quint8 t = h.MessType;
    QString err;
    QByteArray out;
    bool ok = false;
    // Reverse holds the byte length of the file name at the start of the body, and the data
    // follows it. For example, Reverse 8 with a 20-byte body gives a name from bytes 0–7 and data
    // from bytes 8–19.
    auto named = [&](QString &name, qsizetype &pos) {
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
        // Two little-endian doubles follow the name, creation time then modification time, 16
        // bytes in all, before the file data.
        if (t == mtPutFileAndTime) {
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
        // Only plain PutFile asks the store for a backup. The overwrite and with-time variants do
        // not.
        const bool backup = t == mtPutFile;
        // Between PutFileCacheBegin and PutFileCacheEnd, writes from this handle are staged and
        // applied by commitStaging; otherwise they are written at once.
        ok = fs.isStaging(m_handle) ? fs.stage(m_handle, name, data, backup, tp, &err)
                                    : fs.write(name, data, backup, tp, &err);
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
        // The reply is the creation time (8 bytes), then the modification time only for
        // GetFileAndTime, then the file bytes. Reverse is passed to readWithTimes only for
        // GetFileAndTime, and GetNewFile passes 0.
        ok = fs.readWithTimes(text(body), t == mtGetFileAndTime ? h.Reverse : 0, data, times, &err);
        if (ok) {
            out = doubleBytes(times.created);
            if (t == mtGetFileAndTime)
                out += doubleBytes(times.modified);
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
    case mtDeleteRemoteFile:
        ok = fs.remove(text(body), &err);
        out = ansi(QStringLiteral("Success."));
        break;
    case mtPutFileCacheBegin:
        ok = fs.beginStaging(m_handle, &err);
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
    // Only failures are logged. Successful file operations are not.
    if (!ok)
        m_core.log(ServerLogLevel::Info,
                   QStringLiteral("%1 失败：%2").arg(MessageTypeName(t), err));
    send(t, ok ? out : ansi(err), ok ? 1 : 0, h.MessNumber);
}

void ServerConnection::replyLock(const TQelMessHead &h, const QByteArray &body)
{
    const QString lockText = text(body);
    QString reply;
    bool ok = true;
    // Reverse selects the operation: 0 take, 1 clear, 2 release, 3 isFree, -1 list. Only take,
    // isFree and unknown codes can produce Reverse 0, and lock holders are keyed by this
    // connection's handle.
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
    case 1:
        m_core.locks.clear(lockText);
        reply = lockText;
        break;
    default:
        ok = false;
        reply = QStringLiteral("不支持的锁操作：%1").arg(h.Reverse);
    }
    send(mtDataLock, ansi(reply), ok ? 1 : 0, h.MessNumber);
}

// The body is a 4-byte little-endian length, then that many packed bytes of CRLF name=value
// parameters, then raw data. For example, a 30-byte body with length 10 has its parameters in
// bytes 4–13 and its data in bytes 14–29.
void ServerConnection::replyCustom(const TQelMessHead &h, const QByteArray &body)
{
    auto refuse = [&](const QString &why) { send(mtCustomer, ansi(why), 0, h.MessNumber); };
    if (body.size() < 4)
        return refuse(QStringLiteral("自定义消息参数块不完整"));
    // The check below ensures len bytes really follow the 4-byte prefix, so a negative or
    // oversized length is refused before any slicing.
    const qint32 len = qFromLittleEndian<qint32>(body.constData());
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
    // The handler is chosen by the ModuleName parameter. Its return value becomes Reverse, and its
    // reply bytes are sent unchanged.
    CustomHandler handler = m_core.customHandler(module);
    if (!handler)
        return refuse(QStringLiteral("未注册的自定义模块：%1").arg(module));
    QByteArray reply;
    const bool ok = handler(req, reply);
    send(mtCustomer, reply, ok ? 1 : 0, h.MessNumber);
}

// No reply is ever sent. Empty text or an unavailable SQL session drops the entry silently. Each
// entry is stored with a millisecond timestamp, its month as yyyyMM (which importBusinessLog
// filters on) and the holder name.
void ServerConnection::businessLog(const QByteArray &body)
{
    QString err;
    const QString logText = text(body);
    if (logText.trimmed().isEmpty() || !ensureSql(&err))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QString store =
        QStringLiteral("insert into t_qel_business_log(log_time, log_month, client, log_text) "
                       "values(%1, %2, %3, %4)")
            .arg(quoted(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))),
                 quoted(now.toString(QStringLiteral("yyyyMM"))), quoted(holderName()),
                 quoted(logText));
    SqlOutcome r = m_sql->trans(QStringList{store});
    if (!r.ok) {
        m_core.log(ServerLogLevel::Error, QStringLiteral("业务日志保存失败：") + r.error);
        return;
    }
    // The operation-log rows the clients send are applied at once as well.
    static const QRegularExpression opLog(QStringLiteral("^\\s*insert\\s+into\\s+T_Sys_Opt_Log\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    const DialectResult parsed = m_sql->translate(logText);
    // A text is also executed only if it starts with an insert into T_Sys_Opt_Log and translates
    // to exactly one statement, so extra statements appended to it are never run.
    if (opLog.match(logText).hasMatch() && parsed.ok && parsed.statements.size() == 1) {
        r = m_sql->trans(QStringList{logText});
        if (!r.ok)
            m_core.log(ServerLogLevel::Error, QStringLiteral("操作日志写入失败：") + r.error);
    }
}

// The body lists months as six-digit values separated by '|', and any malformed entry refuses the
// whole request. The stored operation-log inserts from those months are replayed in id order as
// one transaction, and the reply reports how many were run.
void ServerConnection::importBusinessLog(const TQelMessHead &h, const QByteArray &body)
{
    static const QRegularExpression month(QStringLiteral("^\\d{6}$"));
    QStringList months;
    for (const QString &m : text(body).split(u'|', Qt::SkipEmptyParts)) {
        if (!month.match(m.trimmed()).hasMatch()) {
            send(mtImportBusinessLog, ansi(QStringLiteral("月份无效：") + m), 0, h.MessNumber);
            return;
        }
        months << quoted(m.trimmed());
    }
    QString err;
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
    if (rows.rows)
        for (const auto &row : rows.rows->rows)
            stmts << row[0].toString();
    // When no stored inserts matched, no transaction is run.
    SqlOutcome r = stmts.isEmpty() ? SqlOutcome{} : m_sql->trans(stmts);
    send(mtImportBusinessLog,
         ansi(r.ok && rows.ok ? QStringLiteral("导入%1条").arg(stmts.size())
                              : (rows.ok ? r.error : rows.error)),
         r.ok && rows.ok ? 1 : 0, h.MessNumber);
}

// A broadcast goes to every other connection, compressed, with Reverse 0 and number 0, and the
// sender gets no reply.
void ServerConnection::relay(const TQelMessHead &h, const QByteArray &body)
{
    if (h.MessType == mtBroadCast) {
        for (const auto &c : m_core.connections())
            if (c.get() != this)
                c->send(mtBroadCast, body, 0, 0, true);
        return;
    }
    // P2P: eight hexadecimal digits name the target; it receives the text as a broadcast,
    // the one kind of unrequested text a client shows.
    const QString all = text(body);
    bool ok = false;
    // The first eight characters are the target handle in hex. For example, "0000001AHello"
    // delivers "Hello" to handle 26. An unparsable or offline target is only logged.
    const quint32 target = all.left(8).toUInt(&ok, 16);
    auto c = ok ? m_core.find(target) : nullptr;
    if (!c) {
        m_core.log(ServerLogLevel::Info, QStringLiteral("P2P 目标不在线：%1").arg(all.left(8)));
        return;
    }
    c->send(mtBroadCast, ansi(all.mid(8)), 0, 0, true);
}

void ServerConnection::clientAction(const TQelMessHead &h, const QByteArray &body)
{
    // The data names the target client by its handle (eight hexadecimal digits).
    const QString all = text(body);
    bool ok = false;
    const quint32 target = all.left(8).toUInt(&ok, 16);
    auto c = ok ? m_core.find(target) : nullptr;
    if (!c) {
        m_core.log(ServerLogLevel::Info,
                   QStringLiteral("客户端动作目标不在线：%1").arg(all.left(8)));
        return;
    }
    m_core.log(ServerLogLevel::Info,
               QStringLiteral("客户端动作[%1]→%2").arg(h.Reverse).arg(all.left(8)));
    // Reverse 0 disconnects the target. Any other value is forwarded to the target as a client
    // action with the same Reverse.
    if (h.Reverse == 0)
        c->shutdown();
    else
        c->send(mtClientAction, ansi(all.mid(8)), h.Reverse, 0);
}

} // namespace qel::appserver

/*
 * A blocking test client for the app server's framed protocol over a loopback socket. connect
 * waits for the server-info frame first; send and request write frames, and replies are matched by
 * message number. Frames that arrive while another number is awaited are kept in order and handed
 * out first by reply and next. open, exec and trans wrap SQL requests and decode their replies,
 * open through ADTG. Raw helpers build hand-made frames, open plain connections and read the
 * process's own memory figures.
 */
#include "tests/peers/appserver/test_client.h"

#include "core/session/password_digest.h"
#include "core/session/qel_param.h"
#include "platform/ado/adtg.h"
#include "platform/vcl/ansi_codec.h"
#include "tests/support/tcp_relay.h"

#include <QFile>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

QByteArray Ansi(const QString &s)
{
    return qel::ansi::encode(s);
}

QString Frame::text() const
{
    return qel::ansi::decode(body);
}

TestClient::~TestClient()
{
    close();
}

bool TestClient::connect(quint16 port, int receiveBuffer)
{
    m_fd = ConnectRaw(port, receiveBuffer);
    if (m_fd < 0)
        return false;
    // TCP_NODELAY sends each small request frame at once instead of holding it back to merge with
    // later writes.
    int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_device = std::make_unique<SocketByteDevice>(m_fd);
    // The server speaks first: the connection counts as made only if a server-info frame arrives
    // within 10 seconds, and its body fills m_info.
    Frame f;
    if (!readOne(f, 10000) || f.head.MessType != mtServerInfo)
        return false;
    m_info.applyBytes(f.body);
    return true;
}

void TestClient::close()
{
    // A second call does nothing, because m_fd is set to -1 after the first; the destructor
    // depends on this.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

quint32 TestClient::send(TQelMessHead head, const QByteArray &body)
{
    if (!m_device)
        return 0;
    // Yields the head's message number after a write that reported bytes, and 0 otherwise, so 0
    // serves as the failure value that request checks.
    return m_writer.write(*m_device, head, &body, false) > 0 ? head.MessNumber : 0;
}

quint32 TestClient::send(quint8 type, const QByteArray &body, qint32 reverse, bool compress)
{
    TQelMessHead h;
    h.MessType = type;
    h.Reverse = reverse;
    h.bCompress = compress;
    return send(h, body);
}

bool TestClient::writeRaw(const QByteArray &bytes)
{
    return m_device && m_device->writeAll(bytes.constData(), bytes.size());
}

bool TestClient::readOne(Frame &out, int timeoutMs)
{
    if (!m_device)
        return false;
    TQelMess mess;
    FrameReadOptions o;
    o.headWaitMs = timeoutMs;
    // One try with the caller's wait, so a silent server ends the read with false instead of a
    // retry.
    o.headTries = 1;
    FrameReadResult r = ReadFrame(*m_device, mess, out.body, o);
    out.head = mess.Head;
    return r.status == FrameStatus::Frame;
}

bool TestClient::reply(quint32 number, Frame &out, int timeoutMs)
{
    // Frames kept earlier are searched first; number 0 never matches, since 0 is what a failed
    // send returns.
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        if (it->head.MessNumber == number && number != 0) {
            out = *it;
            m_kept.erase(it);
            return true;
        }
    // Frames for other numbers are kept in arrival order for later reply or next calls; a read
    // failure or timeout ends the loop with false.
    while (readOne(out, timeoutMs)) {
        if (out.head.MessNumber == number)
            return true;
        m_kept.push_back(out);
    }
    return false;
}

bool TestClient::next(Frame &out, int timeoutMs)
{
    if (!m_kept.empty()) {
        out = m_kept.front();
        m_kept.pop_front();
        return true;
    }
    return readOne(out, timeoutMs);
}

bool TestClient::closedByServer(int timeoutMs)
{
    char c;
    for (;;) {
        // Bytes that arrive are read and dropped; a negative result counts as closed, and zero, a
        // timeout, as still open.
        qint64 r = m_device->readSome(&c, 1, timeoutMs);
        if (r < 0)
            return true;
        if (r == 0)
            return false;
    }
}

Frame TestClient::request(quint8 type, const QByteArray &body, qint32 reverse, bool compress)
{
    Frame f;
    // These marker values stay in the frame when the send or the wait fails, so open, exec and
    // trans see no success code.
    f.head.MessType = 0xFF;
    f.head.Reverse = -12345;
    const quint32 n = send(type, body, reverse, compress);
    if (n)
        reply(n, f);
    return f;
}

Frame TestClient::request(const TSqlRequestFrame &req)
{
    Frame f;
    f.head.Reverse = -12345;
    const quint32 n = send(req.head, req.body);
    if (n)
        reply(n, f);
    return f;
}

bool TestClient::open(const QString &sql, TRecordset &rs, QString *error)
{
    Frame f = request(MakeOpenSqlRequest(QStringLiteral("测试"), sql, 30));
    // Reverse 1 marks success; any other value means the body holds the server's error text.
    if (f.head.Reverse != 1) {
        if (error)
            *error = f.text();
        return false;
    }
    QString err;
    if (!qel::adtg::Read(f.body, rs, err)) {
        if (error)
            *error = QStringLiteral("ADTG: ") + err;
        return false;
    }
    return true;
}

bool TestClient::login(const QString &code, const QString &password)
{
    TRecordset rs;
    // Login is an OpenSQL of the login query with a password digest, and succeeds only when
    // exactly one row comes back.
    return open(TqelParam::LoginQueryText(code, PasswordDigest(code, password)), rs) &&
           rs.RecordCount() == 1;
}

bool TestClient::exec(const QString &sql, QString *error)
{
    Frame f = request(MakeExecSqlRequest(QStringLiteral("测试"), sql));
    if (error)
        *error = f.text();
    return f.head.MessType == mtExecSQL && f.head.Reverse == 1;
}

bool TestClient::trans(const QStringList &sqls, QString *error, bool batch)
{
    Frame f = request(MakeTransSqlRequest(QStringLiteral("测试"), sqls, batch));
    if (error)
        *error = f.text();
    return f.head.MessType == mtTransSQL && f.head.Reverse == 1;
}

int ConnectRaw(quint16 port, int receiveBuffer)
{
    return qeltest::ConnectLoopback(port, receiveBuffer);
}

QByteArray RawFrame(quint8 type, qint64 dataLen, const QByteArray &body, bool compress)
{
    TQelMessHead h;
    h.MessType = type;
    h.bCompress = compress;
    h.DataLen = dataLen;
    h.MessNumber = 1;
    // Four little-endian bytes give the head size before the head itself. DataLen is set apart
    // from the body, so a test can send a length that does not match it.
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(QelHeadSize, b.data());
    return b + h.toBytes() + body;
}

qint64 ProcessStatusKb(const char *field)
{
    // Reads a kB figure from the Linux status file: with field "VmRSS:" and the line "VmRSS:
    // 1234 kB", the first word after the field gives 1234. The result is -1 when the file or the
    // field is missing.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

/*
 * Runs an HTTPS server in a thread of its own that answers WeChat Pay and Alipay calls from one
 * shared order book. PayPeer owns the options and the book; start builds a PeerThread and,
 * blocking on it, creates a PeerServer there and binds it, while stop destroys that thread, which
 * first destroys the server inside it. PeerServer accepts connections up to a limit and sends each
 * POST to a service by its path. A PeerConnection reads requests one at a time, answers each
 * through the server, and applies the order's delivery scenario: normal, cut off halfway, or held
 * back.
 */
#include "peers/paypeer/pay_peer.h"

#include "peers/paypeer/client_certificate.h"
#include "peers/paypeer/http_message.h"
#include "peers/paypeer/pay_service.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QSet>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace qel::paypeer
{

namespace
{
// How long a connection refused for its request stays open to take the rest of it.
constexpr int kLingerMs = 2000;
} // namespace

class PeerServer;

// One client connection: requests are read and answered one at a time.
class PeerConnection : public QObject
{
public:
    PeerConnection(QSslSocket *socket, PeerServer &server);
    void close();

private:
    void onRead();
    void pump();
    void answer(const HttpRequest &request);
    void send(const QByteArray &bytes, bool keepAlive);
    QString merchantOfCertificate();

    QSslSocket *m_socket;
    PeerServer &m_server;
    HttpRequestReader m_reader;
    QTimer m_idle;
    QString m_peerName;
    QString m_certificateMerchant;
    // The merchant of the client certificate is looked up once per connection, on the first call
    // that asks for it, and reused after that.
    bool m_certificateChecked = false;
    bool m_waiting = false; // a late reply is pending
    bool m_closing = false; // the last reply is on its way; nothing more is read
    bool m_closed = false;
};

// The listening side, living in the peer's thread with its connections.
class PeerServer : public QObject
{
public:
    // The options are held by reference; PayPeer::stop destroys the server before PayPeer's own
    // options go.
    PeerServer(const PayPeerOptions &options, OrderBook &book)
        : m_options(options), m_wechat(options.merchants, book), m_alipay(options.merchants, book),
          m_clientCheck(options.clientCaPem)
    {
    }
    ~PeerServer() override
    {
        m_server.close();
        // Open connections go before the members they use.
        const QSet<PeerConnection *> open = m_connections;
        for (PeerConnection *c : open)
            delete c;
    }

    bool listen(quint16 port, QString &error)
    {
        const QList<QSslCertificate> chain = QSslCertificate::fromData(m_options.certificatePem);
        if (chain.isEmpty()) {
            error = QStringLiteral("服务器证书无法读取");
            return false;
        }
        // A PEM key is tried as RSA first, then as EC.
        QSslKey key(m_options.privateKeyPem, QSsl::Rsa);
        if (key.isNull())
            key = QSslKey(m_options.privateKeyPem, QSsl::Ec);
        if (key.isNull()) {
            error = QStringLiteral("服务器私钥无法读取");
            return false;
        }
        // Configuration is checked before binding, so a bad setup never leaves a port open.
        if (!m_alipay.isReady(&error))
            return false;
        for (const WeChatMerchant &m : m_options.merchants.wechat) {
            if (m.mchId.isEmpty() || m.appId.isEmpty() || m.apiKey.isEmpty()) {
                error = QStringLiteral("微信商户缺少appid、mch_id或api_key");
                return false;
            }
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        // Asked for, not required: only "/secapi/" calls need a certificate, and the
        // chain is checked against the client CAs, not by the TLS layer.
        tls.setPeerVerifyMode(QSslSocket::QueryPeer);
        tls.setCaCertificates(QSslCertificate::fromData(m_options.clientCaPem));
        m_server.setSslConfiguration(tls);
        m_server.setHandshakeTimeout(m_options.handshakeTimeoutMs);
        // QSslServer hands out a connection only after its TLS handshake has finished; failed
        // handshakes are only logged.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
        connect(
            &m_server, &QSslServer::errorOccurred, this,
            [this](QSslSocket *socket, QAbstractSocket::SocketError) {
                log(PeerLogLevel::Debug,
                    QStringLiteral("%1 握手失败：%2").arg(peerName(socket), socket->errorString()));
            });
        QHostAddress address(m_options.address);
        // QHostAddress does not parse host names, so "localhost" is mapped to the IPv4 loopback
        // address.
        if (m_options.address == QLatin1String("localhost"))
            address = QHostAddress(QHostAddress::LocalHost);
        if (address.isNull()) {
            error = QStringLiteral("无效的监听地址：") + m_options.address;
            return false;
        }
        // Port 0 lets the system pick one; serverPort then reports the chosen port, which start
        // keeps.
        if (!m_server.listen(address, port)) {
            error = QStringLiteral("无法监听 %1:%2：%3")
                        .arg(m_options.address)
                        .arg(port)
                        .arg(m_server.errorString());
            return false;
        }
        if (m_clientCheck.caCount() == 0)
            log(PeerLogLevel::Info, QStringLiteral("没有客户端证书的CA：/secapi/ 调用一律拒绝"));
        log(PeerLogLevel::Info,
            QStringLiteral("支付服务已启动：%1:%2，微信商户 %3 个，支付宝应用 %4 个")
                .arg(m_options.address)
                .arg(m_server.serverPort())
                .arg(m_options.merchants.wechat.size())
                .arg(m_options.merchants.alipay.size()));
        return true;
    }

    quint16 port() const { return m_server.serverPort(); }

    bool logs(PeerLogLevel level) const
    {
        // A lower enum value is more important: a line is logged when its level is at or below the
        // configured one.
        return static_cast<int>(level) <= static_cast<int>(m_options.logLevel);
    }

    void log(PeerLogLevel level, const QString &line) const
    {
        if (!logs(level))
            return;
        if (m_options.log)
            m_options.log(level, line);
        else
            std::fprintf(stderr, "qelpaypeer: %s\n", qPrintable(line));
    }

    static QString peerName(QAbstractSocket *s)
    {
        return QStringLiteral("%1:%2").arg(s->peerAddress().toString()).arg(s->peerPort());
    }

    // The certificate comes as a function, so the chain is looked up only for WeChat paths, and at
    // most once per connection.
    PeerReply dispatch(const HttpRequest &request, const std::function<QString()> &certificate)
    {
        const QByteArray path = request.path();
        PeerReply r;
        // The method is checked first: a GET to a valid path gets 405, not 404.
        if (request.method != "POST") {
            r.status = 405;
            r.summary = QStringLiteral("only POST");
        } else if (WeChatPayService::handles(path)) {
            r = m_wechat.handle(path, request.body, certificate());
        } else if (AlipayService::handles(path)) {
            r = m_alipay.handle(request.query(), request.body);
        } else {
            r.status = 404;
            r.summary = QStringLiteral("no such path");
        }
        return r;
    }

    const PayPeerOptions &options() const { return m_options; }
    const ClientCertificateCheck &clientCheck() const { return m_clientCheck; }
    void connectionClosed(PeerConnection *c) { m_connections.remove(c); }

private:
    void accept()
    {
        while (m_server.hasPendingConnections()) {
            auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
            if (!socket)
                continue;
            // Connections over the limit are aborted at once, with no reply.
            if (m_connections.size() >= m_options.maxConnections) {
                log(PeerLogLevel::Info,
                    QStringLiteral("%1 连接过多，已断开").arg(peerName(socket)));
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // The connection is a child of the server; the set holds only connections not yet
            // closed.
            m_connections.insert(new PeerConnection(socket, *this));
        }
    }

    const PayPeerOptions &m_options;
    QSslServer m_server{this};
    WeChatPayService m_wechat;
    AlipayService m_alipay;
    ClientCertificateCheck m_clientCheck;
    QSet<PeerConnection *> m_connections; // not yet closed
};

PeerConnection::PeerConnection(QSslSocket *socket, PeerServer &server)
    : QObject(&server), m_socket(socket), m_server(server), m_reader(server.options().maxBodyBytes),
      m_peerName(PeerServer::peerName(socket))
{
    // The socket becomes the connection's child, so it is deleted along with it.
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, [this] { onRead(); });
    connect(socket, &QSslSocket::disconnected, this, [this] { close(); });
    m_idle.setSingleShot(true);
    m_idle.setInterval(server.options().idleTimeoutMs);
    connect(&m_idle, &QTimer::timeout, this, [this] { close(); });
    // The idle timer restarts on every read, so close comes idleTimeoutMs after the last data.
    m_idle.start();
    m_server.log(PeerLogLevel::Debug, QStringLiteral("%1 已连接").arg(m_peerName));
    // Data that arrived with the handshake may already be buffered, and no further readyRead may
    // come for it.
    onRead(); // bytes that came with the handshake
}

void PeerConnection::close()
{
    // close can be reached from the disconnected signal, the idle timer and the linger timer, and
    // abort can emit disconnected again.
    if (m_closed)
        return;
    m_closed = true;
    m_idle.stop();
    m_socket->abort();
    m_server.connectionClosed(this);
    m_server.log(PeerLogLevel::Debug, QStringLiteral("%1 已断开").arg(m_peerName));
    // Deletion is deferred because close often runs inside a signal of this connection's socket or
    // timer.
    deleteLater();
}

void PeerConnection::onRead()
{
    // Input is still drained, so a closing connection does not keep piling it up.
    if (m_closed || m_closing) {
        m_socket->readAll();
        return;
    }
    m_reader.append(m_socket->readAll());
    m_idle.start();
    if (m_waiting) {
        // A client that keeps sending while its reply is held is held to one request more.
        if (m_reader.buffered() > m_server.options().maxBodyBytes + 32 * 1024)
            close();
        return;
    }
    pump();
}

void PeerConnection::pump()
{
    // Pipelined requests are answered in order; a held reply stops the loop, so later replies
    // never overtake it.
    while (!m_closed && !m_closing && !m_waiting) {
        HttpRequest request;
        int status = 0;
        switch (m_reader.next(request, status)) {
        case HttpRequestReader::Result::NeedMore:
            return;
        case HttpRequestReader::Result::Error:
            m_server.log(PeerLogLevel::Info,
                         QStringLiteral("%1 请求无法读取，回答 %2").arg(m_peerName).arg(status));
            // The client may still be sending the body it announced: closing now could
            // reset the connection before it reads the answer, so the rest is read and
            // dropped for a moment first.
            m_socket->write(httpResponse(status, "text/plain", {}, {}, false));
            m_closing = true;
            // The connection closes after kLingerMs even if the client is still sending.
            QTimer::singleShot(kLingerMs, this, [this] { close(); });
            return;
        case HttpRequestReader::Result::Ready:
            answer(request);
            break;
        }
    }
}

QString PeerConnection::merchantOfCertificate()
{
    if (!m_certificateChecked) {
        m_certificateChecked = true;
        m_certificateMerchant = m_server.clientCheck().merchantOf(m_socket->peerCertificateChain());
    }
    return m_certificateMerchant;
}

void PeerConnection::answer(const HttpRequest &request)
{
    const PeerReply r = m_server.dispatch(request, [this] { return merchantOfCertificate(); });
    // Only a 200 can keep the connection open; every error reply is followed by a close.
    const bool keepAlive = request.keepAlive() && r.status == 200;
    const QByteArray bytes =
        httpResponse(r.status, r.contentType, r.body, r.contentEncoding, keepAlive);
    QString line = QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(m_peerName, QString::fromLatin1(request.method),
                            QString::fromLatin1(request.path()))
                       .arg(r.status)
                       .arg(r.summary);
    // Order numbers come from the client: one line per call, whatever they hold.
    for (QChar &ch : line)
        if (ch.category() == QChar::Other_Control)
            ch = QLatin1Char('?');
    // Each case returns, so any reply is sent, cut off or held, never more than one of these.
    switch (r.delivery) {
    case Scenario::Delivery::Drop:
        // The reply breaks off halfway through its body: no client takes that for an answer,
        // and none sends the payment again on its own, as some do after a connection closed
        // before the reply's head.
        m_server.log(PeerLogLevel::Info, line + QStringLiteral("，连接按情景断开"));
        // For 300 bytes with a 100-byte body, 300 − 50 − 1 = 249 bytes go out: the whole 200-byte
        // head and 49 bytes of body.
        m_socket->write(bytes.left(bytes.size() - r.body.size() / 2 - 1));
        m_closing = true;
        m_socket->disconnectFromHost();
        return;
    case Scenario::Delivery::Late: {
        const int delay = m_server.options().lateReplyMs;
        m_server.log(PeerLogLevel::Info,
                     line + QStringLiteral("，回复按情景推迟 %1 ms").arg(delay));
        m_waiting = true;
        // A negative delay never sends the reply; the connection waits until the idle timer or the
        // client closes it.
        if (delay >= 0) {
            // The reply is captured by value; the timer is bound to this, so it is cancelled when
            // the connection is deleted.
            QTimer::singleShot(delay, this, [this, bytes, keepAlive] {
                m_waiting = false;
                send(bytes, keepAlive);
                // Requests buffered while the reply was held are taken up now.
                pump();
            });
        }
        return;
    }
    case Scenario::Delivery::Normal:
        m_server.log(PeerLogLevel::Info, line);
        send(bytes, keepAlive);
        return;
    }
}

void PeerConnection::send(const QByteArray &bytes, bool keepAlive)
{
    // The late-reply timer can still fire after close and before the deferred delete.
    if (m_closed)
        return;
    m_socket->write(bytes);
    if (!keepAlive) {
        m_closing = true;
        m_socket->disconnectFromHost(); // after the bytes are written
    }
}

// The peer's thread and the server living in it. Calls into the thread wait for it.
class PeerThread
{
public:
    PeerThread()
    {
        // m_context lives in the thread and is the target of invokeMethod, so run's functions
        // execute there.
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~PeerThread()
    {
        // The server is destroyed in its own thread, since its sockets and timers belong to it,
        // and only then does the thread stop.
        run([this] { server.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    template <typename F> void run(F f)
    {
        // The caller blocks until f returns, so run must not be called from the peer thread
        // itself.
        QMetaObject::invokeMethod(&m_context, std::move(f), Qt::BlockingQueuedConnection);
    }

    std::unique_ptr<PeerServer> server; // created, used and destroyed in the thread

private:
    QThread m_thread;
    QObject m_context;
};

PayPeer::PayPeer(PayPeerOptions options)
    : m_options(std::move(options)), m_book(m_options.now, m_options.closeUnpaidAfterSeconds)
{
}

PayPeer::~PayPeer()
{
    stop();
}

bool PayPeer::start()
{
    // Calling start while running does nothing and succeeds.
    if (m_thread)
        return true;
    m_error.clear();
    if (!QSslSocket::supportsSsl()) {
        m_error = QStringLiteral("没有可用的TLS支持");
        return false;
    }
    auto thread = std::make_unique<PeerThread>();
    bool ok = false;
    // A restart reuses the port of the last successful start, so with option port 0 the peer keeps
    // the port the system chose.
    quint16 port = m_port ? m_port : m_options.port;
    QString error;
    // The function captures locals by reference, which holds because run blocks until it returns.
    thread->run([&] {
        thread->server = std::make_unique<PeerServer>(m_options, m_book);
        ok = thread->server->listen(port, error);
        if (ok)
            port = thread->server->port();
        else
            thread->server.reset();
    });
    if (!ok) {
        m_error = error;
        return false;
    }
    m_port = port;
    m_thread = std::move(thread);
    return true;
}

void PayPeer::stop()
{
    // Destroying the PeerThread removes the server in its thread and then joins it; m_port stays
    // set for a later start.
    m_thread.reset();
}

bool PayPeer::isRunning() const
{
    return m_thread != nullptr;
}

quint16 PayPeer::port() const
{
    return m_port;
}

QString PayPeer::baseUrl() const
{
    const QHostAddress a(m_options.address);
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + m_options.address + QLatin1Char(']')
                             : m_options.address;
    return QStringLiteral("https://%1:%2").arg(host).arg(m_port);
}

QString PayPeer::errorString() const
{
    return m_error;
}

OrderBook &PayPeer::orders()
{
    return m_book;
}

const PayPeerOptions &PayPeer::options() const
{
    return m_options;
}

} // namespace qel::paypeer

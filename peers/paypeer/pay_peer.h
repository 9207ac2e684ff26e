#pragma once
// The stand-in payment peer: WeChat Pay version 2 and the Alipay open API gateway over
// HTTPS on one port, with an order book per merchant, signatures checked both ways and
// scenarios the payment code chooses (order_book.h). It runs its own thread, so the
// caller's thread need not run an event loop.
//
// In-process use (tests):
//   PayPeerOptions o;                 // 127.0.0.1, port 0 picks a free port
//   o.certificatePem = ...; o.privateKeyPem = ...; o.clientCaPem = ...; o.merchants = ...;
//   PayPeer peer(o);
//   if (!peer.start()) fail(peer.errorString());
//   post to peer.baseUrl() + "/pay/micropay" or "/gateway.do" ...
//   peer.orders().order(PayService::WeChat, mchId, outTradeNo) ...
//   peer.stop();                      // also done by the destructor

#include "peers/paypeer/merchants.h"
#include "peers/paypeer/order_book.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace qel::paypeer
{

enum class PeerLogLevel { Error = 0, Info = 1, Debug = 2 };

struct PayPeerOptions {
    QString address = QStringLiteral("127.0.0.1");
    quint16 port = 0;          // 0 picks a free port
    QByteArray certificatePem; // the server certificate, then any intermediate ones
    QByteArray privateKeyPem;  // its key (RSA or EC)
    QByteArray clientCaPem;    // the CAs that issue merchants' client certificates
    Merchants merchants;
    std::function<QDateTime()> now; // the order book's clock; empty: the current time
    qint64 closeUnpaidAfterSeconds = 300;
    // The delay of a late reply: past the clients' 30-second read time-out. Negative: the
    // reply never comes (the connection stays open until the client gives up).
    int lateReplyMs = 35000;
    qint64 maxBodyBytes = 64 * 1024;
    int maxConnections = 64;
    int handshakeTimeoutMs = 10000;
    int idleTimeoutMs = 120000; // a connection silent this long is closed
    PeerLogLevel logLevel = PeerLogLevel::Info;
    // Receives every log line from the peer's thread; empty writes them to stderr.
    std::function<void(PeerLogLevel, const QString &)> log;
};

class PeerThread;

class PayPeer
{
public:
    explicit PayPeer(PayPeerOptions options);
    ~PayPeer();
    PayPeer(const PayPeer &) = delete;
    PayPeer &operator=(const PayPeer &) = delete;

    // Reads the keys and certificates and listens. False with errorString() when a key,
    // certificate or merchant key does not read, TLS is missing or the port is taken.
    bool start();
    // Closes every connection and stops listening; the order book stays.
    void stop();
    bool isRunning() const;

    quint16 port() const;
    QString baseUrl() const; // "https://<address>:<port>"
    QString errorString() const;
    OrderBook &orders();
    const PayPeerOptions &options() const;

private:
    PayPeerOptions m_options;
    OrderBook m_book;
    std::unique_ptr<PeerThread> m_thread;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace qel::paypeer

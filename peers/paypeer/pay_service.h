#pragma once
// The two payment services of the peer: each turns one HTTP request into its reply,
// checking the merchant, the client certificate (WeChat "/secapi/"), the signature, the
// parameters, and then the order book. No network here: the peer and the tests call them.

#include "peers/paypeer/http_message.h"
#include "peers/paypeer/merchants.h"
#include "peers/paypeer/order_book.h"
#include "peers/paypeer/sign_crypto.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace qel::paypeer
{

struct PeerReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;            // already encoded when contentEncoding is set
    QByteArray contentEncoding; // the label sent
    Scenario::Delivery delivery = Scenario::Delivery::Normal;
    QString summary; // for the log: what was asked and answered; no keys, codes or signs
};

// Packs r's body as order's scenario asks (gzip, deflate) and labels it; no order, or a
// scenario without an encoding, leaves it as it is.
inline void encodeForScenario(PeerReply &r, const Order *order)
{
    if (!order || order->scenario.contentEncoding.isEmpty())
        return;
    r.contentEncoding = order->scenario.contentEncoding;
    r.body = encodeBody(r.body, r.contentEncoding);
}

class WeChatPayService
{
public:
    WeChatPayService(const Merchants &merchants, OrderBook &book);
    // path without the query; certificateMerchant: the commonName of a client certificate
    // the peer's client CA issued, empty when none was shown.
    PeerReply handle(const QByteArray &path, const QByteArray &body,
                     const QString &certificateMerchant) const;
    static bool handles(const QByteArray &path);

private:
    const Merchants &m_merchants;
    OrderBook &m_book;
};

class AlipayService
{
public:
    // False from isReady() with the reason when a key does not read.
    AlipayService(const Merchants &merchants, OrderBook &book);
    bool isReady(QString *error = nullptr) const;
    // query: the request target's query (public parameters may travel there); body: the form.
    PeerReply handle(const QByteArray &query, const QByteArray &body) const;
    static bool handles(const QByteArray &path);

private:
    const Merchants &m_merchants;
    OrderBook &m_book;
    RsaKey m_gatewayKey;
    QHash<QString, RsaKey> m_appKeys;
    QString m_keyError;
};

} // namespace qel::paypeer

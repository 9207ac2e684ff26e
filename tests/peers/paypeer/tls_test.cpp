// The peer's TLS: a client trusting the test CA reaches it (by address and by name), one
// trusting another CA does not, and calls that move money back ("/secapi/") are refused
// without the merchant's own client certificate from the test CA.

#include "tests/peers/paypeer/pay_requests.h"
#include "tests/peers/paypeer/peer_client.h"

#include <gtest/gtest.h>

using namespace qel::paypeer;
using namespace paytest;

TEST(PayPeerTls, OnlyClientsTrustingTheTestCaConnect)
{
    QString error;
    auto peer = qeltest::startPayPeer({}, &error);
    ASSERT_TRUE(peer) << error.toStdString();
    const qeltest::PaymentPki &pki = qeltest::paymentPki();
    struct Case {
        const char *name;
        QByteArray trusted;
        QString host;
        bool connects;
    };
    const Case cases[] = {
        {"test CA, by address", pki.ca.certificatePem, QStringLiteral("127.0.0.1"), true},
        {"test CA, by name", pki.ca.certificatePem, QStringLiteral("localhost"), true},
        {"another CA", pki.otherCa.certificatePem, QStringLiteral("127.0.0.1"), false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PeerClient client(c.trusted);
        const WireReply r = client.post(
            QStringLiteral("https://%1:%2/pay/micropay").arg(c.host).arg(peer->port()),
            micropayBody(QStringLiteral("TLS%1").arg(++n), QStringLiteral("134567890123456789")));
        if (c.connects) {
            EXPECT_EQ(r.error, QNetworkReply::NoError) << r.errorText.toStdString();
            EXPECT_EQ(weChatCode(readWeChat(r.body)), QStringLiteral("SUCCESS"));
        } else {
            EXPECT_EQ(r.error, QNetworkReply::SslHandshakeFailedError);
        }
    }
    // Only the connections that got through reached the order book.
    EXPECT_EQ(peer->orders().orders().size(), 2);
}

TEST(PayPeerTls, SecapiNeedsTheMerchantsOwnCertificate)
{
    QString error;
    auto peer = qeltest::startPayPeer({}, &error);
    ASSERT_TRUE(peer) << error.toStdString();
    const qeltest::PaymentPki &pki = qeltest::paymentPki();
    PeerClient payer(pki.ca.certificatePem);
    ASSERT_EQ(weChatCode(readWeChat(payer
                                        .post(peer->baseUrl() + QStringLiteral("/pay/micropay"),
                                              micropayBody(QStringLiteral("CERT1"),
                                                           QStringLiteral("134567890123456789")))
                                        .body)),
              QStringLiteral("SUCCESS"));
    struct Case {
        const char *name;
        const Credential *certificate;
        bool allowed;
    };
    const Case cases[] = {
        {"no certificate", nullptr, false},
        {"another merchant's", &pki.otherMerchantClient, false},
        {"the merchant's id from another CA", &pki.foreignMerchantClient, false},
        {"the merchant's own", &pki.merchantClient, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PeerClient client(pki.ca.certificatePem);
        if (c.certificate)
            client.setClientCertificate(*c.certificate);
        const WireReply r =
            client.post(peer->baseUrl() + QStringLiteral("/secapi/pay/reverse"),
                        weChatBody({{QStringLiteral("out_trade_no"), QStringLiteral("CERT1")}}));
        const std::optional<Order> o = peer->orders().order(
            PayService::WeChat, qeltest::kWeChatMchId, QStringLiteral("CERT1"));
        ASSERT_TRUE(o);
        if (c.allowed) {
            EXPECT_EQ(r.error, QNetworkReply::NoError) << r.errorText.toStdString();
            EXPECT_EQ(weChatCode(readWeChat(r.body)), QStringLiteral("SUCCESS"));
            EXPECT_EQ(o->state, TradeState::Revoked);
        } else {
            // A transport failure for the client; the order is untouched.
            EXPECT_EQ(r.status, 403);
            EXPECT_NE(r.error, QNetworkReply::NoError);
            EXPECT_EQ(o->state, TradeState::Success);
            EXPECT_EQ(o->reverses, 0);
        }
    }
}

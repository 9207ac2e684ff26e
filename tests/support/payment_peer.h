#pragma once
// The stand-in payment peer in this process on 127.0.0.1, port 0, with a fresh order book,
// the test PKI (payment_pki.h) and the test merchants below. Start one per test or suite:
//   auto peer = qeltest::startPayPeer();
//   ASSERT_TRUE(peer);
//   post to peer->baseUrl() + "/pay/micropay" trusting paymentPki().ca ...

#include "peers/paypeer/pay_peer.h"
#include "tests/support/payment_pki.h"

#include <QString>
#include <memory>

namespace qeltest
{

// The WeChat Pay merchants: the first has the client certificate merchantClient of the
// test PKI, the second otherMerchantClient.
inline const QString kWeChatAppId = QStringLiteral("wx2421b1c4370ec43b");
inline const QString kWeChatMchId = kPkiMerchant;
inline const QByteArray kWeChatApiKey = "a3f1c9e07b2d48e6a15f0c7d9e2b4f68";
inline const QString kOtherWeChatAppId = QStringLiteral("wx2421b1c4370ec43c");
inline const QString kOtherWeChatMchId = kPkiOtherMerchant;
inline const QByteArray kOtherWeChatApiKey = "7c5a0e3f9b1d4e2a8f6c0b3d5e7a9c1f";
// The Alipay applications: their private keys are rsa1024 and rsa2048 of the test PKI.
inline const QString kAlipayApp1024 = QStringLiteral("2016000000001024");
inline const QString kAlipayApp2048 = QStringLiteral("2016000000002048");

qel::paypeer::Merchants testMerchants();

// Fills in what options leave empty (certificate, key, client CA, merchants) and starts
// the peer on 127.0.0.1 and a free port; without a log function it logs errors only.
// nullptr with the reason in error when it does not start.
std::unique_ptr<qel::paypeer::PayPeer> startPayPeer(qel::paypeer::PayPeerOptions options = {},
                                                    QString *error = nullptr);

} // namespace qeltest

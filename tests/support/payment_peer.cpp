#include "tests/support/payment_peer.h"

namespace qeltest
{

using namespace qel::paypeer;

Merchants testMerchants()
{
    const PaymentPki &pki = paymentPki();
    Merchants m;
    m.wechat.append({kWeChatAppId, kWeChatMchId, kWeChatApiKey});
    m.wechat.append({kOtherWeChatAppId, kOtherWeChatMchId, kOtherWeChatApiKey});
    m.alipay.append({kAlipayApp1024, pki.rsa1024.publicPem});
    m.alipay.append({kAlipayApp2048, pki.rsa2048.publicPem});
    m.alipayGatewayKeyPem = pki.gatewayKey.privatePem;
    return m;
}

std::unique_ptr<PayPeer> startPayPeer(PayPeerOptions options, QString *error)
{
    const PaymentPki &pki = paymentPki();
    options.address = QStringLiteral("127.0.0.1");
    options.port = 0;
    if (options.certificatePem.isEmpty())
        options.certificatePem = pki.server.certificatePem;
    if (options.privateKeyPem.isEmpty())
        options.privateKeyPem = pki.server.privateKeyPem;
    if (options.clientCaPem.isEmpty())
        options.clientCaPem = pki.ca.certificatePem;
    if (options.merchants.wechat.isEmpty() && options.merchants.alipay.isEmpty())
        options.merchants = testMerchants();
    if (!options.log)
        options.logLevel = PeerLogLevel::Error;
    auto peer = std::make_unique<PayPeer>(std::move(options));
    if (!peer->start()) {
        if (error)
            *error = peer->errorString();
        return nullptr;
    }
    return peer;
}

} // namespace qeltest

/*
 * Builds the two configured clients that PayFixture hands to tests. Each one points at the
 * fixture's local peer and trusts only the test CA. Settings go through applySettings and are
 * checked with EXPECT_TRUE, so a bad configuration is reported while the client is still returned.
 * The CA and the gateway key are given as full paths from pkiPath. The client's own key and
 * certificate are given as program-folder names from pkiName.
 */
#include "tests/modules/inpatient/billing/payments/pay_fixture.h"

#include "modules/inpatient/billing/payments/alipay.h"
#include "modules/inpatient/billing/payments/wechat_pay.h"

std::unique_ptr<TQelPayBase> PayFixture::weChatClient(bool withCert)
{
    auto c = std::make_unique<TQelWeChatPay>();
    TQelPaySettings s;
    s.weChatPayHost = peer->baseUrl();
    s.trustedCAFile = pkiPath(QStringLiteral("ca.pem"));
    EXPECT_TRUE(c->applySettings(s));
    c->setQelAppID(qeltest::kWeChatAppId);
    c->setQelmchID(qeltest::kWeChatMchId);
    c->setQelAppKey(qeltest::kWeChatApiKey);
    // With withCert false, empty names are passed for both the certificate and the key.
    c->SetQelPemFile(withCert ? pkiName(QStringLiteral("merchant-cert.pem")) : QString());
    c->SetQelKeyFile(withCert ? pkiName(QStringLiteral("merchant-key.pem")) : QString());
    return c;
}

std::unique_ptr<TQelPayBase> PayFixture::alipayClient(const QString &app)
{
    auto c = std::make_unique<TQelAliPay>();
    TQelPaySettings s;
    s.alipayGateway = peer->baseUrl() + QStringLiteral("/gateway.do");
    s.trustedCAFile = pkiPath(QStringLiteral("ca.pem"));
    s.alipayPublicKeyFile = pkiPath(QStringLiteral("gateway-public.pem"));
    EXPECT_TRUE(c->applySettings(s));
    c->setQelAppID(app);
    c->setQelmchID(QStringLiteral("cashier01"));
    // The 2048-bit app gets the 2048-bit private key. Every other app name gets the 1024-bit key.
    c->SetQelPemFile(pkiName(app == qeltest::kAlipayApp2048 ? QStringLiteral("rsa2048-private.pem")
                                                             : QStringLiteral("rsa1024-private.pem")));
    return c;
}

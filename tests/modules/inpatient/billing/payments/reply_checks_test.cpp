// Replies no honest service gives, from a scripted HTTPS server with the test CA: bodies past
// the bound (declared or sent), an Alipay reply that names its response member twice, and
// signed replies about another order, another amount or another merchant. None may count.

#include "modules/inpatient/billing/payments/alipay.h"
#include "modules/inpatient/billing/payments/wechat_pay.h"
#include "peers/paypeer/sign_crypto.h"
#include "tests/modules/inpatient/billing/payments/pay_fixture.h"
#include "tests/modules/inpatient/billing/payments/scripted_tls_server.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace
{
using qel::paypeer::RsaDigest;
using qel::paypeer::RsaKey;

// Clients aimed at a ScriptedTlsServer instead of the peer, plus helpers that write replies signed
// as the real services would sign them.
class PayReplies : public PayFixture
{
protected:
    std::unique_ptr<TQelWeChatPay> weChat(const QString &host)
    {
        // weChatClient returns a base pointer that owns a TQelWeChatPay. Ownership moves over
        // through release with a downcast.
        std::unique_ptr<TQelWeChatPay> c(static_cast<TQelWeChatPay *>(weChatClient().release()));
        c->setServiceHost(host);
        c->QueryCount = 0;
        c->ReverseAttempts = 0;
        return c;
    }
    std::unique_ptr<TQelAliPay> alipay(const QString &host)
    {
        std::unique_ptr<TQelAliPay> c(static_cast<TQelAliPay *>(alipayClient().release()));
        c->setQelAppGateWay(host + QStringLiteral("/gateway.do"));
        c->QueryCount = 0;
        c->ReverseAttempts = 0;
        return c;
    }
    // A WeChat reply with these values, signed with the merchant's key.
    static QByteArray signedWeChat(TQelParams values)
    {
        // The sign is computed over the values before the sign field is appended, and it is added
        // as the last element.
        values.append({QStringLiteral("sign"), WeChatSign(values, qeltest::kWeChatApiKey, false)});
        QByteArray xml = "<xml>";
        for (const auto &[name, value] : values)
            xml += "<" + name.toUtf8() + ">" + value.toUtf8() + "</" + name.toUtf8() + ">";
        return xml + "</xml>";
    }
    // An Alipay response member signed with the gateway's key, as the gateway writes it.
    static QByteArray signedAlipay(const QJsonObject &member, const QByteArray &after = {})
    {
        const QByteArray json = QJsonDocument(member).toJson(QJsonDocument::Compact);
        // The compact JSON of the member is signed with the gateway's private key using SHA-1. A
        // client that checks with the gateway's public key accepts it.
        const QByteArray sign = RsaKey::fromPrivatePem(qeltest::paymentPki().gatewayKey.privatePem)
                                    .sign(json, RsaDigest::Sha1);
        // after is inserted behind the sign, still inside the outer object. This is how a second
        // member with the same name gets in.
        return "{\"alipay_trade_pay_response\":" + json + ",\"sign\":\"" + sign + "\"" + after +
               "}";
    }
};
} // namespace

// The first case declares 600 MB (600 << 20) but sends only 100 bytes. The other two send 2 MB (2
// << 20 = 2097152 bytes), once without a length and once with it.
TEST_F(PayReplies, BodiesPastTheBoundAreRefusedWhileTheyArrive)
{
    const struct {
        const char *name;
        ScriptedReply reply;
    } cases[] = {
        {"declared 600 MB",
         {QByteArray(100, 'x'), "text/xml", ScriptedReply::Length::Declared, 600LL << 20}},
        {"2 MB without a length",
         {QByteArray(2 << 20, 'x'), "text/xml", ScriptedReply::Length::None}},
        {"2 MB with its length",
         {QByteArray(2 << 20, 'x'), "text/xml", ScriptedReply::Length::Exact}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server is started for each case, so every client connects to a fresh listener.
        ScriptedTlsServer server([&](const QByteArray &) { return c.reply; });
        auto client = weChat(server.baseUrl());
        EXPECT_FALSE(client->API_orderquery(QString(), QStringLiteral("BIG1")));
        EXPECT_TRUE(client->LastHttpError().contains(QStringLiteral("应答过长")))
            << client->LastHttpError().toStdString();
        // A reply over the bound is not treated as an answer from the service.
        EXPECT_FALSE(client->LastCallAnswered());
    }
    // A reply within the bound is read.
    ScriptedTlsServer server([](const QByteArray &) {
        // A reply inside the bound is parsed, and its return_msg "busy" becomes the reported text.
        return ScriptedReply{"<xml><return_code>FAIL</return_code><return_msg>busy</return_msg>"
                             "</xml>",
                             "text/xml"};
    });
    auto client = weChat(server.baseUrl());
    EXPECT_FALSE(client->API_orderquery(QString(), QStringLiteral("BIG2")));
    EXPECT_EQ(client->GetRetStr(), QStringLiteral("busy"));
}

TEST_F(PayReplies, AnAlipayReplyNamingItsMemberTwiceIsRefused)
{
    // The gateway's genuine refusal, followed by an unsigned "success" of the same name.
    const QJsonObject refused{{"code", "40004"},
                              {"msg", "Business Failed"},
                              {"sub_code", "ACQ.PAYMENT_AUTH_CODE_INVALID"},
                              {"sub_msg", "付款码已过期"},
                              {"out_trade_no", "SPLICE1"}};
    // This unsigned member reuses the response name and claims success for the same order.
    const QByteArray forged = R"(,"alipay_trade_pay_response":{"code":"10000","msg":"Success",)"
                              R"("trade_no":"FORGED","out_trade_no":"SPLICE1",)"
                              R"("total_amount":"1.00"})";
    ScriptedTlsServer server(
        [&](const QByteArray &) { return ScriptedReply{signedAlipay(refused, forged)}; });
    auto client = alipay(server.baseUrl());
    EXPECT_FALSE(
        client->API_micropay(QStringLiteral("SPLICE1"), QStringLiteral("9900"), yuan("1")));
    EXPECT_FALSE(client->IsRetVerified());
    EXPECT_TRUE(client->GetRetTransaction_id().isEmpty());
    EXPECT_NE(client->LastOutcome(), TQelPayOutcome::Paid);
    EXPECT_TRUE(client->GetRetStr().contains(QStringLiteral("重复")))
        << client->GetRetStr().toStdString();
    // The genuine member alone reads as the refusal it is.
    QByteArray raw;
    QString sign, error;
    // ReadAlipayReply refuses the body because the member name appears twice. The same genuine
    // member without the appended part is accepted.
    EXPECT_FALSE(ReadAlipayReply(signedAlipay(refused, forged),
                                 QStringLiteral("alipay_trade_pay_response"), raw, sign, error));
    EXPECT_TRUE(ReadAlipayReply(signedAlipay(refused), QStringLiteral("alipay_trade_pay_response"),
                                raw, sign, error));
}

// Each case changes one field and then signs again, so every signature is valid. Only the match
// with the request decides whether the payment counts.
TEST_F(PayReplies, SignedRepliesAboutAnotherOrderOrAmountDoNotCount)
{
    // WeChat: a genuinely signed success, but about something else than was asked.
    const TQelParams paid{{"return_code", "SUCCESS"},
                          {"return_msg", "OK"},
                          {"appid", qeltest::kWeChatAppId},
                          {"mch_id", qeltest::kWeChatMchId},
                          {"nonce_str", "N1"},
                          {"result_code", "SUCCESS"},
                          {"transaction_id", "T1"},
                          {"out_trade_no", "ASKED1"},
                          {"total_fee", "100"}};
    const struct {
        const char *name;
        const char *field;
        const char *value;
        bool counts;
    } weChatCases[] = {
        {"as asked", "nonce_str", "N2", true},
        {"another order", "out_trade_no", "OTHER1", false},
        {"another amount", "total_fee", "1", false},
        {"another merchant", "mch_id", "1900000110", false},
        {"another app", "appid", "wx0000000000000000", false},
    };
    for (const auto &c : weChatCases) {
        SCOPED_TRACE(c.name);
        TQelParams values = paid;
        // Only the field named by the case is replaced. "as asked" changes just nonce_str, which
        // leaves the order, amount, merchant and app untouched.
        for (auto &[name, value] : values)
            if (name == QLatin1String(c.field))
                value = QString::fromUtf8(c.value);
        ScriptedTlsServer server([&](const QByteArray &) {
            return ScriptedReply{signedWeChat(values), "text/xml"};
        });
        auto client = weChat(server.baseUrl());
        EXPECT_EQ(client->API_micropay(QStringLiteral("ASKED1"), QStringLiteral("9900"), yuan("1")),
                  c.counts);
        EXPECT_EQ(client->LastOutcome() == TQelPayOutcome::Paid, c.counts);
    }
    // Alipay likewise: another order, another amount.
    const struct {
        const char *name;
        const char *order;
        const char *amount;
        bool counts;
    } alipayCases[] = {
        {"as asked", "ASKED2", "2.00", true},
        {"another order", "OTHER2", "2.00", false},
        {"another amount", "ASKED2", "0.01", false},
    };
    for (const auto &c : alipayCases) {
        SCOPED_TRACE(c.name);
        // 2 yuan is sent as "2.00", so a reply claiming "0.01", or naming another order, does not
        // match the request.
        const QJsonObject member{{"code", "10000"},
                                 {"msg", "Success"},
                                 {"trade_no", "T2"},
                                 {"out_trade_no", c.order},
                                 {"total_amount", c.amount}};
        ScriptedTlsServer server(
            [&](const QByteArray &) { return ScriptedReply{signedAlipay(member)}; });
        auto client = alipay(server.baseUrl());
        EXPECT_EQ(client->API_micropay(QStringLiteral("ASKED2"), QStringLiteral("9900"), yuan("2")),
                  c.counts);
        // A transaction id is kept only when the reply counted.
        EXPECT_EQ(client->GetRetTransaction_id().isEmpty(), !c.counts);
    }
}

// The WeChat Pay client against the in-process payment peer over verified HTTPS.

#include "modules/inpatient/billing/payments/wechat_pay.h"
#include "tests/modules/inpatient/billing/payments/pay_fixture.h"

#include <QRegularExpression>

using qel::paypeer::PayService;
using qel::paypeer::TradeState;

namespace
{
// Fixture that builds WeChat Pay clients aimed at the payment peer started by PayFixture, and
// keeps every request body each client reports posting, so tests can read the XML that went out.
class WeChatPayTest : public PayFixture
{
protected:
    std::unique_ptr<TQelWeChatPay> client(bool withCert = true)
    {
        // weChatClient hands back an owning pointer to the base type. The cast relies on it having
        // built a TQelWeChatPay, and release passes ownership to the new unique_ptr so the object
        // is deleted exactly once.
        std::unique_ptr<TQelWeChatPay> c(static_cast<TQelWeChatPay *>(weChatClient(withCert).release()));
        // Bodies are appended in the order they were posted. Tests clear posted before the one
        // call they want to examine.
        c->OnQelPostData = [this](const QByteArray &body) { posted.append(body); };
        return c;
    }
    std::optional<qel::paypeer::Order> order(const QString &outTradeNo)
    {
        // An empty optional means the peer holds no order for the test merchant under that trade
        // number.
        return peer->orders().order(PayService::WeChat, qeltest::kWeChatMchId, outTradeNo);
    }
    static QString tag(const QByteArray &body, const char *name)
    {
        // The capture [^<]* stops at the first '<'. An empty element, a missing tag or a tag
        // holding nested elements all yield an empty string.
        const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(name)));
        return re.match(QString::fromUtf8(body)).captured(1);
    }
    QList<QByteArray> posted;
};

} // namespace

TEST_F(WeChatPayTest, QueriesRefundsAndReversesOverTheMerchantCertificate)
{
    auto c = client();
    // Amounts are given through yuan(), but the peer reports them in hundredths. So a refund of
    // 10.01 reads back as refund_fee 1001, and a 7 yuan order reversed reads back as 700.
    ASSERT_TRUE(c->API_micropay(QStringLiteral("WXR1"), QStringLiteral("9900"), yuan("30")));
    const QString tid = c->GetRetTransaction_id();
    // The query goes by transaction id alone, with the trade number left empty.
    ASSERT_TRUE(c->API_orderquery(tid, QString()));
    EXPECT_EQ(c->GetRetValue(QStringLiteral("trade_state")), QStringLiteral("SUCCESS"));
    // A field missing from the reply reads as an empty string rather than failing.
    EXPECT_EQ(c->GetRetValue(QStringLiteral("no_such_value")), QString());
    ASSERT_TRUE(c->API_refund(tid, QStringLiteral("WXR1"), QStringLiteral("RF1"), yuan("30"),
                              yuan("10.01")))
        << c->GetRetStr().toStdString() << c->GetRetContent().toStdString();
    EXPECT_EQ(c->GetRetValue(QStringLiteral("refund_fee")), QStringLiteral("1001"));
    ASSERT_TRUE(c->API_refundquery(QString(), QStringLiteral("WXR1"), QString(), QString()));
    EXPECT_EQ(c->GetRetValue(QStringLiteral("refund_count")), QStringLiteral("1"));
    EXPECT_EQ(order(QStringLiteral("WXR1"))->refunded(), 1001);

    // Without the merchant's certificate the service refuses the refund before any reply.
    auto bare = client(false);
    // client(false) is built without the merchant certificate. The failure shows only in the
    // status text, which must name the 403, and the order's refunded total stays at 1001.
    EXPECT_FALSE(bare->API_refund(tid, QStringLiteral("WXR1"), QStringLiteral("RF2"), yuan("30"),
                                  yuan("1")));
    EXPECT_TRUE(bare->GetRetStr().contains(QLatin1String("403"))) << bare->GetRetStr().toStdString();
    EXPECT_EQ(order(QStringLiteral("WXR1"))->refunded(), 1001);

    // A refund the service refuses is told, not taken for success.
    ASSERT_TRUE(c->API_micropay(QStringLiteral("WXR2"), QStringLiteral("9908"), yuan("5")));
    // The call identifies the order by trade number only. A reply does arrive, carrying err_code
    // NOTENOUGH, and API_refund must still return false.
    EXPECT_FALSE(c->API_refund(QString(), QStringLiteral("WXR2"), QStringLiteral("RF3"), yuan("5"),
                               yuan("5")));
    EXPECT_EQ(c->GetRetValue(QStringLiteral("err_code")), QStringLiteral("NOTENOUGH"));

    ASSERT_TRUE(c->API_micropay(QStringLiteral("WXR3"), QStringLiteral("9900"), yuan("7")));
    // On the peer a reversal shows as a refund of the whole 700.
    ASSERT_TRUE(c->API_reverse(QString(), QStringLiteral("WXR3")));
    EXPECT_EQ(order(QStringLiteral("WXR3"))->refunded(), 700);
}

TEST_F(WeChatPayTest, SignsWithTheApiKeyAndLeavesEmptyValuesUnsigned)
{
    auto c = client();
    // A fixed nonce makes the signature reproducible, so the sign element can be compared with a
    // value computed separately.
    c->NonceSource = [] { return QStringLiteral("5K8264ILTKCH16CQ2502SI8ZNMTM67VS"); };
    ASSERT_TRUE(c->API_micropay(QStringLiteral("WXS1"), QStringLiteral("9900"), yuan("1")));
    // After the clear, posted holds only the order query's body.
    posted.clear();
    EXPECT_TRUE(c->API_orderquery(QString(), QStringLiteral("WXS1")));
    ASSERT_EQ(posted.size(), 1);
    // MD5 of "appid=wx2421b1c4370ec43b&mch_id=1900000109&nonce_str=5K8264ILTKCH16CQ2502SI8ZNMTM67VS
    // &out_trade_no=WXS1&key=<the test API key>", worked out apart from the client.
    EXPECT_EQ(tag(posted.first(), "sign"), QStringLiteral("FF41B03FC910F815AB3FC762FF35C307"));
    // The empty transaction id is still sent as an element, although it stays out of the signed
    // string.
    EXPECT_TRUE(posted.first().contains("<transaction_id></transaction_id>"));

    // Even with the product detail emptied, the micropay body carries an empty detail element
    // inside the xml root.
    c->setQelProductDetail(QString());
    posted.clear();
    ASSERT_TRUE(c->API_micropay(QStringLiteral("WXS2"), QStringLiteral("9900"), yuan("1")));
    EXPECT_TRUE(posted.first().contains("<detail></detail>"));
    EXPECT_TRUE(posted.first().startsWith("<xml>"));
}

TEST_F(WeChatPayTest, AReplyWithAWrongSignIsNeverSuccess)
{
    auto c = client();
    // With QueryCount at 1 and buyer code 9909, the reply carries a sign that does not check out.
    // The call must fail, stay unverified and unsuccessful, and expose no transaction id.
    c->QueryCount = 1;
    EXPECT_FALSE(c->API_micropay(QStringLiteral("WXB1"), QStringLiteral("9909"), yuan("2")));
    EXPECT_FALSE(c->IsRetVerified());
    EXPECT_FALSE(c->IsRetSuccess());
    EXPECT_TRUE(c->GetRetTransaction_id().isEmpty());
}

TEST_F(WeChatPayTest, AnUntrustedServerFailsBeforeAnythingIsSent)
{
    auto c = client();
    // Trusting only a different CA makes verification of the peer's certificate fail during the
    // handshake. The outcome is Refused with a message, and the peer records no order at all.
    ASSERT_TRUE(c->setTrustedCAFile(pkiPath(QStringLiteral("other-ca.pem"))));
    EXPECT_FALSE(c->API_micropay(QStringLiteral("WXU1"), QStringLiteral("9900"), yuan("3")));
    EXPECT_EQ(c->LastOutcome(), TQelPayOutcome::Refused);
    EXPECT_FALSE(c->GetRetStr().isEmpty());
    EXPECT_FALSE(order(QStringLiteral("WXU1")).has_value());
    EXPECT_TRUE(peer->orders().orders().isEmpty());
}

TEST_F(WeChatPayTest, TheApiKeyAppearsInNoLogLineAndNoRequestText)
{
    // The list is static because the handler must be a plain function pointer, so the lambda
    // cannot capture.
    static QStringList lines;
    lines.clear();
    // The previous handler is kept so it can be put back once the two calls are done.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &m) { lines.append(m); });
    auto c = client();
    QStringList texts;
    c->API_micropay(QStringLiteral("WXK1"), QStringLiteral("99011"), yuan("4"));
    // Each call's request text, raw reply and status string are collected, whether or not the call
    // succeeded.
    texts << c->GetSendContent() << c->GetRetContent() << c->GetRetStr();
    c->API_refund(QString(), QStringLiteral("WXK1"), QStringLiteral("RK1"), yuan("4"), yuan("4"));
    texts << c->GetSendContent() << c->GetRetContent() << c->GetRetStr();
    qInstallMessageHandler(previous);
    // The key must not appear in any collected text or in any message logged during the calls.
    for (const QString &t : texts + lines)
        EXPECT_FALSE(t.contains(QString::fromLatin1(qeltest::kWeChatApiKey))) << t.toStdString();
    // Every posted body is also checked at byte level.
    for (const QByteArray &b : posted)
        EXPECT_FALSE(b.contains(qeltest::kWeChatApiKey));
}

// The Alipay client against the in-process payment peer over verified HTTPS.

#include "modules/inpatient/billing/payments/alipay.h"
#include "tests/modules/inpatient/billing/payments/pay_fixture.h"

#include <QJsonDocument>

using qel::paypeer::PayService;

namespace
{
// Fixture that builds Alipay clients which record each body they post, and that reads the
// in-process peer's order book so a test can check what the peer actually booked.
class AlipayTest : public PayFixture
{
protected:
    std::unique_ptr<TQelAliPay> client(const QString &app = qeltest::kAlipayApp1024)
    {
        // release() hands the client over to this unique_ptr. The static_cast relies on
        // alipayClient producing a TQelAliPay for an Alipay app.
        std::unique_ptr<TQelAliPay> c(static_cast<TQelAliPay *>(alipayClient(app).release()));
        // Every outgoing body lands in `posted`, so tests can check the exact bytes sent. The
        // lambda captures `this`, so the client must not outlive the fixture.
        c->OnQelPostData = [this](const QByteArray &body) { posted.append(body); };
        return c;
    }
    std::optional<qel::paypeer::Order> order(const QString &outTradeNo,
                                             const QString &app = qeltest::kAlipayApp1024)
    {
        // The peer keys its orders by service, app and out_trade_no. The optional is empty when
        // the peer never booked that number under that app.
        return peer->orders().order(PayService::Alipay, app, outTradeNo);
    }
    static QJsonObject biz(const TQelAliPay &c)
    {
        // biz_content travels as a JSON string inside the request JSON. Decoding it exposes the
        // business fields of the client's most recent request.
        return QJsonDocument::fromJson(
                   c.QelSendJson().value(QStringLiteral("biz_content")).toString().toUtf8())
            .object();
    }
    QList<QByteArray> posted;
};
} // namespace

TEST_F(AlipayTest, PaysQueriesRefundsAndCancels)
{
    auto c = client();
    // The streamed GetRetStr() shows the peer's or transport's reason when the payment fails.
    ASSERT_TRUE(c->API_micropay(QStringLiteral("AL1"), QStringLiteral("9900"), yuan("30")))
        << c->GetRetStr().toStdString();
    EXPECT_TRUE(c->IsRetVerified());
    const QString tradeNo = c->GetRetTransaction_id();
    // The trade number the client read from the reply must match the one the peer assigned.
    EXPECT_EQ(tradeNo, order(QStringLiteral("AL1"))->transactionId);
    ASSERT_TRUE(c->API_orderquery(tradeNo, QString()));
    EXPECT_EQ(c->GetRetValue(QStringLiteral("trade_status")), QStringLiteral("TRADE_SUCCESS"));
    // An absent reply member reads as an empty string, not as an error.
    EXPECT_EQ(c->GetRetValue(QStringLiteral("no_such_value")), QString());
    ASSERT_TRUE(c->API_refund(tradeNo, QStringLiteral("AL1"), QStringLiteral("ARF1"), yuan("30"),
                              yuan("10.01")))
        << c->GetRetStr().toStdString();
    // The refund request carries only refund_amount, here "10.01", and no total_amount, although
    // the total was passed in.
    EXPECT_EQ(biz(*c).value(QStringLiteral("refund_amount")).toString(), QStringLiteral("10.01"));
    EXPECT_FALSE(biz(*c).contains(QStringLiteral("total_amount")));
    ASSERT_TRUE(c->API_refundquery(QString(), QStringLiteral("AL1"), QString(),
                                   QStringLiteral("ARF1")));
    // The peer counts in hundredths of a yuan, so the 10.01 yuan refund shows as 1001.
    EXPECT_EQ(order(QStringLiteral("AL1"))->refunded(), 1001);

    ASSERT_TRUE(c->API_micropay(QStringLiteral("AL2"), QStringLiteral("9908"), yuan("5")));
    EXPECT_FALSE(c->API_refund(QString(), QStringLiteral("AL2"), QStringLiteral("ARF2"), yuan("5"),
                               yuan("5")));
    // A failed refund reports its reason over more than one line.
    EXPECT_TRUE(c->GetRetStr().contains(QLatin1Char('\n')));

    ASSERT_TRUE(c->API_micropay(QStringLiteral("AL3"), QStringLiteral("9900"), yuan("7")));
    // The cancel names only the out_trade_no. The peer then books the whole 7 yuan, 700
    // hundredths, as refunded.
    ASSERT_TRUE(c->API_reverse(QString(), QStringLiteral("AL3")));
    EXPECT_EQ(order(QStringLiteral("AL3"))->refunded(), 700);
}

// A 2048-bit key signs, and a subject with characters no Chinese code page holds is signed
// and sent as its exact UTF-8 (percent-encoded in the body, plain in the signed text).
TEST_F(AlipayTest, LongKeysAndTextOutsideTheCodePageAreAccepted)
{
    // This client signs with the 2048-bit key and is booked under its own app.
    auto c = client(qeltest::kAlipayApp2048);
    const QString subject = QStringLiteral("挂号费 🏥 한 ñ");
    c->setQelProductBody(subject);
    ASSERT_TRUE(c->API_micropay(QStringLiteral("AL2048"), QStringLiteral("9900"), yuan("1")))
        << c->GetRetStr().toStdString();
    EXPECT_TRUE(order(QStringLiteral("AL2048"), qeltest::kAlipayApp2048).has_value());
    EXPECT_EQ(biz(*c).value(QStringLiteral("subject")).toString(), subject);
    EXPECT_TRUE(posted.first().contains("%F0%9F%8F%A5")); // the hospital sign, byte by byte
    // Spaces in the subject are encoded too, so no raw space appears in the posted body.
    EXPECT_FALSE(posted.first().contains(' '));
}

TEST_F(AlipayTest, AnUnreadableKeySendsNothingAndSaysSo)
{
    auto c = client();
    // The cases are a missing file, a public key where a private key is expected, a system file
    // that is not a key, and a relative path.
    for (const QString &name : {pkiName(QStringLiteral("no-such-key.pem")),
                                pkiName(QStringLiteral("rsa1024-public.pem")),
                                QStringLiteral("/etc/passwd"), QStringLiteral("../x.pem")}) {
        SCOPED_TRACE(name.toStdString());
        c->SetQelPemFile(name);
        EXPECT_FALSE(c->API_micropay(QStringLiteral("ALK"), QStringLiteral("9900"), yuan("1")));
        // Refused means the call stopped before sending, unlike Unresolved, where the outcome at
        // the peer is unknown.
        EXPECT_EQ(c->LastOutcome(), TQelPayOutcome::Refused);
        EXPECT_TRUE(c->GetRetStr().startsWith(QStringLiteral("读取RSA私钥文件失败！")))
            << c->GetRetStr().toStdString();
    }
    // Neither the client's post hook nor the peer saw any of the four attempts.
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(peer->orders().orders().isEmpty());
}

TEST_F(AlipayTest, RepliesAreCheckedAgainstTheGatewayKey)
{
    // A reply signed by a key other than the configured gateway key is not success.
    auto c = client();
    // The gateway key now differs from the key the peer signs with, so no reply verifies.
    ASSERT_TRUE(c->setAlipayPublicKeyFile(pkiPath(QStringLiteral("rsa2048-public.pem"))));
    // With follow-up queries and reversal attempts at zero, the unverified reply stays unresolved
    // rather than being retried or cancelled.
    c->QueryCount = 0;
    c->ReverseAttempts = 0;
    EXPECT_FALSE(c->API_micropay(QStringLiteral("ALV1"), QStringLiteral("9900"), yuan("1")));
    EXPECT_FALSE(c->IsRetVerified());
    EXPECT_TRUE(c->GetRetTransaction_id().isEmpty());
    EXPECT_EQ(c->LastOutcome(), TQelPayOutcome::Unresolved);
    // The order was in fact paid: the peer's book says so.
    EXPECT_EQ(order(QStringLiteral("ALV1"))->state, qel::paypeer::TradeState::Success);

    // A refusal carries msg and sub_msg for the cashier; a transport failure its error text.
    auto d = client();
    EXPECT_FALSE(d->API_micropay(QStringLiteral("ALV2"), QStringLiteral("9903"), yuan("1")));
    EXPECT_TRUE(d->GetRetStr().startsWith(QStringLiteral("Business Failed\n")))
        << d->GetRetStr().toStdString();
    // Stopping the peer makes the next call fail at the transport, not in the business layer.
    peer->stop();
    EXPECT_FALSE(d->API_orderquery(QString(), QStringLiteral("ALV2")));
    EXPECT_TRUE(d->GetRetStr().endsWith(QLatin1Char('\n')));
    // After a transport failure the return string is the HTTP error text plus one trailing
    // newline.
    EXPECT_EQ(d->GetRetStr().chopped(1), d->LastHttpError());
}

// ReadAlipayReply must return the member's raw text exactly as received, so the signature can be
// checked over those bytes.
TEST(AlipayReplyReader, FindsTheSignedMemberAsItStands)
{
    // The accepted rows hide braces inside strings, nest a decoy member under "other", and add
    // spaces around the colon. The refused rows lack the member, are truncated, are not an object,
    // or are empty.
    const struct {
        const char *reply;
        const char *raw; // nullptr: refused
    } rows[] = {
        {R"({"a_response":{"code":"10000","x":[1,{"y":"}"}]},"sign":"S"})",
         R"({"code":"10000","x":[1,{"y":"}"}]})"},
        {R"({"sign":"S", "other":{"a_response":1}, "a_response" : {"k":"\"v\\"} })",
         R"({"k":"\"v\\"})"},
        {R"({"sign":"S"})", nullptr},
        {R"({"a_response":{"code":)", nullptr},
        {"[1,2]", nullptr},
        {"", nullptr},
    };
    for (const auto &row : rows) {
        QByteArray raw;
        QString sign;
        QString error;
        const bool ok = ReadAlipayReply(row.reply, QStringLiteral("a_response"), raw, sign, error);
        EXPECT_EQ(ok, row.raw != nullptr) << row.reply;
        if (row.raw) {
            EXPECT_EQ(raw, QByteArray(row.raw));
            EXPECT_EQ(sign, QStringLiteral("S"));
        }
    }
}

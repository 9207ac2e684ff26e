// Every scenario the payment code can ask for, for both clients: each payment ends in an
// outcome that matches the order the peer holds, with the calls the follow-up needed.

#include "modules/inpatient/billing/payments/alipay.h"
#include "tests/modules/inpatient/billing/payments/pay_fixture.h"

#include <QJsonDocument>
#include <QRegularExpression>

using qel::paypeer::PayService;
using qel::paypeer::TradeState;

namespace
{
// What the client must report and what the peer's book must hold for one service: the outcome, the
// order's state, and how many queries and reverses the peer counted.
struct Expect {
    TQelPayOutcome outcome;
    TradeState state;
    int queries;
    int reverses;
};
// One scenario. code is the auth code sent with the payment, and the peer answers according to it.
// The row gives one expectation per service.
struct ScenarioRow {
    const char *name;
    const char *code;
    Expect weChat;
    Expect alipay;
    bool stopPeerAtFirstQuery = false;
};
using O = TQelPayOutcome;
using S = TradeState;
// The auth code 99010 appears twice. Combined with stopPeerAtFirstQuery, the same never-settling
// payment instead loses its peer when the first query arrives.
const ScenarioRow kRows[] = {
    {"paid", "9900", {O::Paid, S::Success, 0, 0}, {O::Paid, S::Success, 0, 0}},
    {"confirming then paid", "99012", {O::Paid, S::Success, 2, 0}, {O::Paid, S::Success, 2, 0}},
    {"confirming forever", "99010", {O::Reversed, S::Revoked, 6, 1},
     {O::Reversed, S::Revoked, 6, 1}},
    // WeChat reverses a refused payment at once; Alipay leaves it.
    {"refused", "9903", {O::Refused, S::Revoked, 0, 1}, {O::Refused, S::PayError, 0, 0}},
    {"system error, paid", "9904", {O::Paid, S::Success, 1, 0}, {O::Paid, S::Success, 1, 0}},
    {"connection lost after payment", "9905", {O::Paid, S::Success, 1, 0},
     {O::Paid, S::Success, 1, 0}},
    {"slow reply", "9906", {O::Paid, S::Success, 1, 0}, {O::Paid, S::Success, 1, 0}},
    {"reverse fails once, recall Y", "99071", {O::Reversed, S::Revoked, 6, 2},
     {O::Reversed, S::Revoked, 6, 2}},
    // Nothing the service says can be trusted: the payment stays for the cashier to check,
    // though the reverse went through.
    {"wrong reply sign", "9909", {O::Unresolved, S::Revoked, 6, 1},
     {O::Unresolved, S::Revoked, 6, 1}},
    {"peer stopped", "99010", {O::Unresolved, S::UserPaying, 0, 0},
     {O::Unresolved, S::UserPaying, 0, 0}, true},
};

class PayScenarios : public PayFixture
{
};
} // namespace

TEST_F(PayScenarios, EveryScenarioEndsKnownAndMatchesThePeersBook)
{
    for (const PayService service : {PayService::WeChat, PayService::Alipay}) {
        const bool weChat = service == PayService::WeChat;
        const QString merchant = weChat ? qeltest::kWeChatMchId : qeltest::kAlipayApp1024;
        const QString pay = weChat ? QStringLiteral("/pay/micropay") : QString();
        int n = 0;
        for (const ScenarioRow &row : kRows) {
            SCOPED_TRACE(std::string(weChat ? "WeChat: " : "Alipay: ") + row.name);
            const Expect &want = weChat ? row.weChat : row.alipay;
            // The numbers are "SCW1" onward for WeChat and "SCA1" onward for Alipay, so no two
            // orders meet in the peer's book.
            const QString outTradeNo = QStringLiteral("SC%1%2").arg(weChat ? "W" : "A").arg(++n);
            auto c = weChat ? weChatClient() : alipayClient();
            int calls = 0;
            bool stopped = false;
            onRequest = [&](TTimer &timer, const QUrl &) {
                // The first request is the payment; the second the first query.
                ++calls;
                // For the slow reply, the read time-out fires only after the peer has booked the
                // order. The payment is then recorded, but its reply is lost, which is why one
                // query is expected.
                if (QByteArray(row.code) == "9906" && calls == 1)
                    fireOnceBooked(timer, service, merchant, outTradeNo);
                // stopped makes sure the peer is stopped only once, even if more requests follow.
                if (row.stopPeerAtFirstQuery && calls == 2 && !stopped) {
                    stopped = true;
                    peer->stop();
                }
            };
            // 12.5 yuan is 1250 fen, which is the amount checked against the peer's order below.
            const bool paid = c->API_micropay(outTradeNo, QString::fromLatin1(row.code), yuan("12.5"));
            EXPECT_EQ(paid, want.outcome == O::Paid);
            EXPECT_EQ(int(c->LastOutcome()), int(want.outcome));
            const auto o = peer->orders().order(service, merchant, outTradeNo);
            ASSERT_TRUE(o.has_value());
            EXPECT_EQ(qel::paypeer::tradeStateName(o->state).toStdString(),
                      qel::paypeer::tradeStateName(want.state).toStdString());
            EXPECT_EQ(o->queries, want.queries);
            EXPECT_EQ(o->reverses, want.reverses);
            EXPECT_EQ(o->amount, 1250);
            if (paid) {
                // A paid client must report the same transaction id that the peer issued.
                EXPECT_EQ(c->GetRetTransaction_id(), o->transactionId);
            }
            // The peer is started again because the Alipay pass runs after the WeChat one and
            // needs it.
            if (row.stopPeerAtFirstQuery) {
                EXPECT_FALSE(c->LastHttpError().isEmpty());
                ASSERT_TRUE(peer->start()) << peer->errorString().toStdString();
            }
        }
    }
}

// WeChat sends fen, Alipay yuan with two decimals; an amount with a fraction of a fen is
// refused by both before anything is sent.
TEST_F(PayScenarios, AmountsAreSentExactlyAndFractionsOfAFenRefusedUnsent)
{
    // Amounts with a third decimal, such as 12.345 and 1.005, are not whole fen. They must end
    // Refused with nothing posted and no order booked.
    const struct {
        const char *yuan;
        const char *fen;  // nullptr: refused before sending
        const char *text; // Alipay's total_amount
    } rows[] = {{"0.29", "29", "0.29"},        {"100", "10000", "100.00"},
                {"12.5", "1250", "12.50"},     {"0.5", "50", "0.50"},
                {"1234.5", "123450", "1234.50"}, {"12.345", nullptr, nullptr},
                {"1.005", nullptr, nullptr}};
    // n is shared across both services, so the order numbers run from AM1 to AM14 without
    // repeating.
    int n = 0;
    for (const PayService service : {PayService::WeChat, PayService::Alipay}) {
        const bool weChat = service == PayService::WeChat;
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(weChat ? "WeChat " : "Alipay ") + row.yuan);
            auto c = weChat ? weChatClient() : alipayClient();
            QList<QByteArray> posted;
            c->OnQelPostData = [&](const QByteArray &body) { posted.append(body); };
            const QString no = QStringLiteral("AM%1").arg(++n);
            const bool paid = c->API_micropay(no, QStringLiteral("9900"), yuan(row.yuan));
            const auto o = peer->orders().order(
                service, weChat ? qeltest::kWeChatMchId : qeltest::kAlipayApp1024, no);
            if (!row.fen) {
                EXPECT_FALSE(paid);
                EXPECT_EQ(c->LastOutcome(), TQelPayOutcome::Refused);
                EXPECT_TRUE(posted.isEmpty());
                EXPECT_FALSE(o.has_value());
                continue;
            }
            ASSERT_TRUE(paid) << c->GetRetStr().toStdString();
            ASSERT_EQ(posted.size(), 1);
            // The peer stores fen. For example, 1234.5 yuan is checked as 123450.
            EXPECT_EQ(o->amount, QByteArray(row.fen).toLongLong());
            if (weChat) {
                // The fee is read from the posted XML as text, so "29" must be sent exactly as
                // written, not as a formatted number.
                const QRegularExpression fee(QStringLiteral("<total_fee>([^<]*)</total_fee>"));
                EXPECT_EQ(fee.match(QString::fromUtf8(posted.first())).captured(1),
                          QLatin1String(row.fen));
            } else {
                // alipayClient always creates a TQelAliPay, which is what makes this downcast
                // match.
                const auto *ali = static_cast<TQelAliPay *>(c.get());
                // biz_content is a JSON string nested inside the sent JSON, so it is parsed a
                // second time to reach total_amount.
                const QJsonObject biz =
                    QJsonDocument::fromJson(ali->QelSendJson()
                                                .value(QStringLiteral("biz_content"))
                                                .toString()
                                                .toUtf8())
                        .object();
                EXPECT_EQ(biz.value(QStringLiteral("total_amount")).toString(),
                          QLatin1String(row.text));
            }
        }
    }
}

// The clients take their hosts, trusted CAs and the gateway key from "[Payment]" of the
// settings file, as the demo writes them.
TEST_F(PayScenarios, SettingsFileNamesThePeerAndItsKeys)
{
    // The settings file is written with CRLF lines under [Payment]. The peer's base URL fills both
    // WeChatPayHost and the prefix of AlipayGateway.
    const QString conf = pkiPath(QStringLiteral("qelclient3.conf"));
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Payment]\r\nWeChatPayHost=%1\r\nAlipayGateway=%1/gateway.do\r\n"
                           "TrustedCAFile=%2\r\nAlipayPublicKeyFile=%3\r\n")
                .arg(peer->baseUrl(), pkiPath(QStringLiteral("ca.pem")),
                     pkiPath(QStringLiteral("gateway-public.pem")))
                .toUtf8());
    f.close();
    const TQelPaySettings s = TQelPaySettings::read(conf);
    TQelAliPay ali;
    ASSERT_TRUE(ali.applySettings(s));
    ali.setQelAppID(qeltest::kAlipayApp1024);
    ali.SetQelPemFile(pkiName(QStringLiteral("rsa1024-private.pem")));
    EXPECT_TRUE(ali.API_micropay(QStringLiteral("SET1"), QStringLiteral("9900"), yuan("1")))
        << ali.GetRetStr().toStdString();
    // The reply's signature checks against the gateway public key named in the file.
    EXPECT_TRUE(ali.IsRetVerified());

    // A CA file that holds no certificate fails every call instead of trusting the system's.
    TQelPaySettings broken = s;
    broken.trustedCAFile = pkiPath(QStringLiteral("no-such-ca.pem"));
    // A CA path with no certificate makes applySettings fail, and the query that follows fails as
    // well.
    EXPECT_FALSE(ali.applySettings(broken));
    EXPECT_FALSE(ali.API_orderquery(QString(), QStringLiteral("SET1")));
    EXPECT_EQ(ali.LastOutcome(), TQelPayOutcome::Paid); // a query does not change the payment's
}

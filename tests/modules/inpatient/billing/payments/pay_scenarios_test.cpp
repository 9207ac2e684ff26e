// Every scenario the payment code can ask for, for both clients: each payment ends in an
// outcome that matches the order the peer holds, with the calls the follow-up needed.

#include "tests/modules/inpatient/billing/payments/pay_fixture.h"

using qel::paypeer::PayService;
using qel::paypeer::TradeState;

namespace
{
struct Expect {
    TQelPayOutcome outcome;
    TradeState state;
    int queries;
    int reverses;
};
struct ScenarioRow {
    const char *name;
    const char *code;
    Expect weChat;
    Expect alipay;
    bool stopPeerAtFirstQuery = false;
};
using O = TQelPayOutcome;
using S = TradeState;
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
            const QString outTradeNo = QStringLiteral("SC%1%2").arg(weChat ? "W" : "A").arg(++n);
            auto c = weChat ? weChatClient() : alipayClient();
            int calls = 0;
            bool stopped = false;
            onRequest = [&](TTimer &timer, const QUrl &) {
                // The first request is the payment; the second the first query.
                ++calls;
                if (QByteArray(row.code) == "9906" && calls == 1)
                    fireOnceBooked(timer, service, merchant, outTradeNo);
                if (row.stopPeerAtFirstQuery && calls == 2 && !stopped) {
                    stopped = true;
                    peer->stop();
                }
            };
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
                EXPECT_EQ(c->GetRetTransaction_id(), o->transactionId);
            }
            if (row.stopPeerAtFirstQuery) {
                EXPECT_FALSE(c->LastHttpError().isEmpty());
                ASSERT_TRUE(peer->start()) << peer->errorString().toStdString();
            }
        }
    }
}

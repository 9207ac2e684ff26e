// The order book as each service answers it: from an order's state, a call gives a reply
// and a new state. Cases run through the services (no network) on a fixed clock.

#include "peers/paypeer/pay_service.h"
#include "tests/peers/paypeer/pay_requests.h"

#include <gtest/gtest.h>
#include <vector>

using namespace qel::paypeer;
using namespace paytest;

namespace
{
// Each call becomes a WeChat micropay, orderquery, reverse, refund or refundquery, or an Alipay
// trade.pay, query, cancel, refund or fastpay.refund.query. Wait sends nothing and moves the
// fixture's clock forward.
enum class Call { Pay, Query, Reverse, Refund, RefundQuery, Wait };

// The trailing fields have defaults, so a short entry such as {Call::Wait, {}, 299} sets only a.
struct Step {
    Call call;
    QString arg;        // Pay: auth code; Refund, RefundQuery: refund number
    qint64 a = 0;       // Pay: amount; Refund: order amount named; Wait: seconds
    qint64 b = 0;       // Refund: refund amount
    // Compared with weChatCode or alipayCode of the reply.
    QString reply = {}; // err_code or SUCCESS (WeChat); code and sub_code (Alipay)
    // Compared with tradeStateName of the order found by out_trade_no.
    QString state = {}; // the order's state afterwards (empty: no order)
    // The total refunded in fen after the step, checked only when an order exists.
    qint64 refunded = 0;
    // Empty when the reply carries neither field.
    QString retry = {}; // recall / retry_flag when the reply carries one
};

// All steps of a case run in order against one out_trade_no.
struct BookCase {
    const char *name;
    std::vector<Step> steps;
};

// The payment code used wherever a case only needs a payment that succeeds at once. The other
// codes in the tables give the outcomes their case names describe.
const QString kPaid = QStringLiteral("120061098828009406");

// One clock, one book and one pair of services are shared by every case of a test. Each case uses
// its own out_trade_no, so orders never mix, but the clock keeps what earlier Wait steps added.
class BookFixture
{
public:
    // The clock starts at a fixed day and time and moves only through Wait steps.
    QDateTime now{QDate(2024, 5, 6), QTime(10, 0)};
    // The book reads the time through this lambda, so Wait steps move it too. An unpaid order
    // closes once 300 seconds have passed: in the closing case it is still paying at 299 s and
    // CLOSED at 300 s.
    OrderBook book{[this] { return now; }, 300};
    Merchants merchants = qeltest::testMerchants();
    WeChatPayService wechat{merchants, book};
    AlipayService alipay{merchants, book};

    // For each step check sends the call, compares the reply code and the retry hint, then looks
    // up the order and checks its state and the book's invariants.
    void check(PayService service, const BookCase &c, const QString &outTradeNo)
    {
        int n = 0;
        for (const Step &s : c.steps) {
            SCOPED_TRACE(
                QStringLiteral("%1, step %2").arg(QLatin1String(c.name)).arg(++n).toStdString());
            // A Wait step changes only the clock, and none of the checks below run for it.
            if (s.call == Call::Wait) {
                now = now.addSecs(s.a);
                continue;
            }
            QString reply;
            QString retry;
            if (service == PayService::WeChat) {
                const PayParams r = weChat(s, outTradeNo);
                reply = weChatCode(r);
                // Empty unless the reply carries recall.
                retry = r.value(QStringLiteral("recall"));
            } else {
                const QJsonObject r =
                    alipayResponse(alipay.handle({}, alipayRequest(s, outTradeNo)).body);
                reply = alipayCode(r);
                retry = r.value(QLatin1String("retry_flag")).toString();
            }
            EXPECT_EQ(reply, s.reply);
            EXPECT_EQ(retry, s.retry);
            // Orders are looked up by service, merchant (WeChat mch_id or Alipay app id) and
            // out_trade_no.
            const QString mch =
                service == PayService::WeChat ? qeltest::kWeChatMchId : qeltest::kAlipayApp1024;
            const std::optional<Order> o = book.order(service, mch, outTradeNo);
            // A missing order compares as an empty state, matching Step's default of "no order".
            EXPECT_EQ(o ? tradeStateName(o->state) : QString(), s.state);
            if (o) {
                // These invariants hold after every step: the refunded total never passes the
                // amount, an order is charged at most once, and it counts as charged exactly when
                // paidAt is set.
                EXPECT_EQ(o->refunded(), s.refunded);
                EXPECT_LE(o->refunded(), o->amount);
                EXPECT_LE(o->charges, 1);
                EXPECT_EQ(o->charges > 0, !o->paidAt.isNull());
            }
        }
    }

private:
    // Builds the WeChat request for the step and parses the XML reply. Reverse, refund and
    // refundquery pass the mch id as the third argument of handle, which pay and query leave
    // empty.
    PayParams weChat(const Step &s, const QString &outTradeNo)
    {
        const QPair<QString, QString> order{QStringLiteral("out_trade_no"), outTradeNo};
        switch (s.call) {
        case Call::Pay:
            return readWeChat(
                wechat.handle("/pay/micropay", micropayBody(outTradeNo, s.arg, s.a), {}).body);
        case Call::Query:
            return readWeChat(wechat.handle("/pay/orderquery", weChatBody({order}), {}).body);
        case Call::Reverse:
            return readWeChat(
                wechat.handle("/secapi/pay/reverse", weChatBody({order}), qeltest::kWeChatMchId)
                    .body);
        case Call::Refund:
            return readWeChat(
                wechat
                    .handle("/secapi/pay/refund",
                            weChatBody({order,
                                        {QStringLiteral("out_refund_no"), s.arg},
                                        {QStringLiteral("total_fee"), QString::number(s.a)},
                                        {QStringLiteral("refund_fee"), QString::number(s.b)},
                                        {QStringLiteral("op_user_id"), qeltest::kWeChatMchId}}),
                            qeltest::kWeChatMchId)
                    .body);
        // Covers RefundQuery. Wait never reaches this point because check skips it first.
        default:
            return readWeChat(
                wechat
                    .handle("/secapi/pay/refundquery",
                            weChatBody({order, {QStringLiteral("out_refund_no"), s.arg}}),
                            qeltest::kWeChatMchId)
                    .body);
        }
    }

    // Amounts are converted from fen to yuan text. An Alipay refund names only refund_amount, so
    // Step.a stays unused and the Alipay tables set it to 0.
    QByteArray alipayRequest(const Step &s, const QString &outTradeNo)
    {
        const QJsonObject order{{QStringLiteral("out_trade_no"), outTradeNo}};
        switch (s.call) {
        case Call::Pay:
            return alipayBody(QStringLiteral("alipay.trade.pay"),
                              payBiz(outTradeNo, s.arg, formatYuan(s.a)));
        case Call::Query:
            return alipayBody(QStringLiteral("alipay.trade.query"), order);
        case Call::Reverse:
            return alipayBody(QStringLiteral("alipay.trade.cancel"), order);
        // The refund number travels as out_request_no.
        case Call::Refund: {
            QJsonObject biz = order;
            biz.insert(QStringLiteral("refund_amount"), formatYuan(s.b));
            biz.insert(QStringLiteral("out_request_no"), s.arg);
            return alipayBody(QStringLiteral("alipay.trade.refund"), biz);
        }
        default: {
            QJsonObject biz = order;
            biz.insert(QStringLiteral("out_request_no"), s.arg);
            return alipayBody(QStringLiteral("alipay.trade.fastpay.refund.query"), biz);
        }
        }
    }
};

// S and kSuccess hold the same text. The tables use S in the reply column and kSuccess in the
// state column.
const QString S = QStringLiteral("SUCCESS");
const QString kSuccess = QStringLiteral("SUCCESS");
const QString kUserPaying = QStringLiteral("USERPAYING");
const QString kRevoked = QStringLiteral("REVOKED");
const QString kRefund = QStringLiteral("REFUND");
} // namespace

// Every case runs on one fixture under its own order number (WX1, WX2 and so on), so the book
// keeps all orders and the clock keeps moving across cases.
TEST(OrderBook, WeChatStatesAndCalls)
{
    // Worked refund case: pay 100, R1 refunds 60 and refunded becomes 60. Repeating R1 with 60
    // adds nothing. R1 with 40 is refused as a mismatch, and R2 with 41 is refused because 60 + 41
    // > 100. R2 with 40 brings the total to 100.
    const std::vector<BookCase> cases{
        {"a repeated out_trade_no answers the state and charges once",
         {{Call::Pay, kPaid, 100, 0, S, kSuccess},
          {Call::Pay, kPaid, 100, 0, QStringLiteral("ORDERPAID"), kSuccess},
          {Call::Pay, QStringLiteral("99011"), 100, 0, QStringLiteral("ORDERPAID"), kSuccess}}},
        {"a repeated out_trade_no with another amount",
         {{Call::Pay, kPaid, 100, 0, S, kSuccess},
          {Call::Pay, kPaid, 200, 0, QStringLiteral("OUT_TRADE_NO_USED"), kSuccess}}},
        {"refunds never pass the amount; a repeated refund number refunds once",
         {{Call::Pay, kPaid, 100, 0, S, kSuccess},
          {Call::Refund, QStringLiteral("R1"), 100, 60, S, kRefund, 60},
          {Call::Refund, QStringLiteral("R1"), 100, 60, S, kRefund, 60},
          {Call::Refund, QStringLiteral("R1"), 100, 40, QStringLiteral("INVALID_REQUEST"), kRefund,
           60},
          {Call::Refund, QStringLiteral("R2"), 100, 41, QStringLiteral("INVALID_REQUEST"), kRefund,
           60},
          {Call::Refund, QStringLiteral("R2"), 100, 40, S, kRefund, 100},
          {Call::RefundQuery, QStringLiteral("R2"), 0, 0, S, kRefund, 100}}},
        {"a refund naming another order amount",
         {{Call::Pay, kPaid, 100, 0, S, kSuccess},
          {Call::Refund, QStringLiteral("R1"), 99, 10, QStringLiteral("INVALID_REQUEST"),
           kSuccess}}},
        {"a reverse of a paid order refunds it in full",
         {{Call::Pay, kPaid, 100, 0, S, kSuccess},
          {Call::Reverse, {}, 0, 0, S, kRevoked, 100, QStringLiteral("N")},
          {Call::Reverse, {}, 0, 0, S, kRevoked, 100, QStringLiteral("N")},
          {Call::Pay, kPaid, 100, 0, QStringLiteral("ORDERREVERSED"), kRevoked, 100},
          {Call::Refund, QStringLiteral("R1"), 100, 1, QStringLiteral("TRADE_STATE_ERROR"),
           kRevoked, 100}}},
        {"a reverse after a refund is refused",
         {{Call::Pay, kPaid, 100, 0, S, kSuccess},
          {Call::Refund, QStringLiteral("R1"), 100, 30, S, kRefund, 30},
          {Call::Reverse,
           {},
           0,
           0,
           QStringLiteral("TRADE_ERROR"),
           kRefund,
           30,
           QStringLiteral("N")}}},
        {"a reverse of an unknown order keeps a late payment out",
         {{Call::Reverse, {}, 0, 0, S, kRevoked, 0, QStringLiteral("N")},
          {Call::Pay, kPaid, 100, 0, QStringLiteral("ORDERREVERSED"), kRevoked}}},
        {"a reverse failing once asks for a recall",
         {{Call::Pay, QStringLiteral("99071"), 100, 0, kUserPaying, kUserPaying},
          {Call::Reverse,
           {},
           0,
           0,
           QStringLiteral("SYSTEMERROR"),
           kUserPaying,
           0,
           QStringLiteral("Y")},
          {Call::Reverse, {}, 0, 0, S, kRevoked, 0, QStringLiteral("N")},
          {Call::Query, {}, 0, 0, S, kRevoked}}},
        {"a confirming payer pays at the second query",
         {{Call::Pay, QStringLiteral("99012"), 100, 0, kUserPaying, kUserPaying},
          {Call::Pay, QStringLiteral("99012"), 100, 0, kUserPaying, kUserPaying},
          {Call::Query, {}, 0, 0, S, kUserPaying},
          {Call::Query, {}, 0, 0, S, kSuccess}}},
        {"an unpaid order closes after the set time",
         {{Call::Pay, QStringLiteral("99010"), 100, 0, kUserPaying, kUserPaying},
          {Call::Wait, {}, 299},
          {Call::Query, {}, 0, 0, S, kUserPaying},
          {Call::Wait, {}, 1},
          {Call::Query, {}, 0, 0, S, QStringLiteral("CLOSED")},
          {Call::Pay, QStringLiteral("99010"), 100, 0, QStringLiteral("ORDERCLOSED"),
           QStringLiteral("CLOSED")}}},
        {"a refused payment can be neither refunded nor paid again",
         {{Call::Pay, QStringLiteral("9903"), 100, 0, QStringLiteral("NOTENOUGH"),
           QStringLiteral("PAYERROR")},
          {Call::Refund, QStringLiteral("R1"), 100, 100, QStringLiteral("TRADE_STATE_ERROR"),
           QStringLiteral("PAYERROR")},
          {Call::Pay, kPaid, 100, 0, QStringLiteral("TRADE_ERROR"), QStringLiteral("PAYERROR")}}},
        {"a refused refund changes nothing",
         {{Call::Pay, QStringLiteral("9908"), 100, 0, S, kSuccess},
          {Call::Refund, QStringLiteral("R1"), 100, 100, QStringLiteral("NOTENOUGH"), kSuccess},
          {Call::RefundQuery, QStringLiteral("R1"), 0, 0, QStringLiteral("REFUNDNOTEXIST"),
           kSuccess}}},
        {"an unknown order",
         {{Call::Query, {}, 0, 0, QStringLiteral("ORDERNOTEXIST"), {}},
          {Call::Refund, QStringLiteral("R1"), 100, 1, QStringLiteral("ORDERNOTEXIST"), {}}}},
    };
    BookFixture f;
    int n = 0;
    for (const BookCase &c : cases)
        f.check(PayService::WeChat, c, QStringLiteral("WX%1").arg(++n));
}

// Alipay success is code 10000, and a payment still waiting for the payer answers 10003. A refund
// of 101 on a 100 order is refused. Repeating R1 with the same amount refunds once, and R1 with
// another amount is a discordant repeat.
TEST(OrderBook, AlipayStatesAndCalls)
{
    const QString ok = QStringLiteral("10000");
    const std::vector<BookCase> cases{
        {"a repeated out_trade_no answers the state and charges once",
         {{Call::Pay, kPaid, 100, 0, ok, kSuccess},
          {Call::Pay, kPaid, 100, 0, QStringLiteral("40004 ACQ.TRADE_HAS_SUCCESS"), kSuccess},
          {Call::Pay, kPaid, 150, 0, QStringLiteral("40004 ACQ.CONTEXT_INCONSISTENT"), kSuccess}}},
        {"a refund above the amount",
         {{Call::Pay, kPaid, 100, 0, ok, kSuccess},
          {Call::Refund, QStringLiteral("R1"), 0, 101,
           QStringLiteral("40004 ACQ.REFUND_AMT_NOT_EQUAL_TOTAL"), kSuccess},
          {Call::Refund, QStringLiteral("R1"), 0, 100, ok, kRefund, 100},
          {Call::Refund, QStringLiteral("R1"), 0, 100, ok, kRefund, 100},
          {Call::Refund, QStringLiteral("R1"), 0, 50,
           QStringLiteral("40004 ACQ.DISCORDANT_REPEAT_REQUEST"), kRefund, 100},
          {Call::RefundQuery, QStringLiteral("R1"), 0, 0, ok, kRefund, 100}}},
        {"a cancel of a paid order refunds it",
         {{Call::Pay, kPaid, 100, 0, ok, kSuccess},
          {Call::Reverse, {}, 0, 0, ok, kRevoked, 100, QStringLiteral("N")},
          {Call::Pay, kPaid, 100, 0, QStringLiteral("40004 ACQ.TRADE_HAS_CLOSE"), kRevoked, 100}}},
        {"a cancel with retry_flag",
         {{Call::Pay, QStringLiteral("99072"), 100, 0, QStringLiteral("10003"), kUserPaying},
          {Call::Reverse,
           {},
           0,
           0,
           QStringLiteral("40004 ACQ.SYSTEM_ERROR"),
           kUserPaying,
           0,
           QStringLiteral("Y")},
          {Call::Reverse,
           {},
           0,
           0,
           QStringLiteral("40004 ACQ.SYSTEM_ERROR"),
           kUserPaying,
           0,
           QStringLiteral("Y")},
          {Call::Reverse, {}, 0, 0, ok, kRevoked, 0, QStringLiteral("N")}}},
        {"a refused payment leaves no trade",
         {{Call::Pay, QStringLiteral("9902"), 100, 0,
           QStringLiteral("40004 ACQ.PAYMENT_AUTH_CODE_INVALID"), QStringLiteral("PAYERROR")},
          {Call::Query,
           {},
           0,
           0,
           QStringLiteral("40004 ACQ.TRADE_NOT_EXIST"),
           QStringLiteral("PAYERROR")}}},
        {"a refused refund changes nothing",
         {{Call::Pay, QStringLiteral("9908"), 100, 0, ok, kSuccess},
          {Call::Refund, QStringLiteral("R1"), 0, 10,
           QStringLiteral("40004 ACQ.SELLER_BALANCE_NOT_ENOUGH"), kSuccess}}},
    };
    // Order numbers ALI1, ALI2 and so on keep these orders apart from each other and from the
    // WeChat ones.
    BookFixture f;
    int n = 0;
    for (const BookCase &c : cases)
        f.check(PayService::Alipay, c, QStringLiteral("ALI%1").arg(++n));
}

// One payment of 1250 fen succeeds as BILL1 and one is refused as BILL2. Then the bill for the
// fixture's day is downloaded.
TEST(OrderBook, WeChatStatementListsTheDaysPayments)
{
    BookFixture f;
    const PayParams paid = readWeChat(
        f.wechat.handle("/pay/micropay", micropayBody(QStringLiteral("BILL1"), kPaid, 1250), {})
            .body);
    ASSERT_EQ(weChatCode(paid), QStringLiteral("SUCCESS"));
    // The reply is ignored. The refused payment only has to stay out of the statement.
    f.wechat.handle("/pay/micropay", micropayBody(QStringLiteral("BILL2"), QStringLiteral("9903")),
                    {});
    // bill_date must be eight digits; the dashed form is refused below.
    auto bill = [&](const QString &day) {
        return f.wechat.handle("/pay/downloadbill",
                               weChatBody({{QStringLiteral("bill_date"), day}}), {});
    };
    const PeerReply today = bill(QStringLiteral("20240506"));
    const QString text = QString::fromUtf8(today.body);
    // The row joins its fields with ",`". It holds the transaction_id, the out_trade_no, the state
    // and the amount in yuan, so 1250 fen shows as 12.50.
    EXPECT_TRUE(text.contains(paid.value(QStringLiteral("transaction_id")) +
                              QStringLiteral(",`BILL1,`SUCCESS,`12.50")))
        << today.body.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("BILL2"))); // refused: not in the statement
    // The statement ends with a line counting one payment and summing 12.50.
    EXPECT_TRUE(text.endsWith(QStringLiteral("`1,`12.50\r\n")));
    // A day with no payments answers "No Bill Exist" instead of an empty statement.
    EXPECT_EQ(weChatCode(readWeChat(bill(QStringLiteral("20240505")).body)),
              QStringLiteral("No Bill Exist"));
    EXPECT_EQ(weChatCode(readWeChat(bill(QStringLiteral("2024-05-06")).body)),
              QStringLiteral("PARAM_ERROR"));
}

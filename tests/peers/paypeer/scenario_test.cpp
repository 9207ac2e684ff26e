// Every scenario a payment code chooses, once per service, through a minimal HTTPS client
// against the peer on 127.0.0.1: the wire replies (codes, signatures, encodings, drops and
// late replies) and the order book afterwards.

#include "tests/peers/paypeer/pay_requests.h"
#include "tests/peers/paypeer/peer_client.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

using namespace qel::paypeer;
using namespace paytest;

namespace
{
// The calls a scene makes, in order. Wait puts nothing on the wire; it only moves the peer's clock
// forward.
enum class Wire { Pay, Query, Reverse, Refund, Wait };

// "transport": the client gets no whole reply (a dropped connection, its own time-out).
const QString kTransport = QStringLiteral("transport");

// One call, and the reply it must get.
struct WireStep {
    Wire call;
    QString reply = {}; // WeChat err_code / SUCCESS; Alipay code and sub_code
    QString retry = {}; // recall / retry_flag when the reply carries one
    qint64 amount = 0;  // Refund: the refund amount in fen; Wait: seconds
};

// One payment code's run: the calls it makes, then the order as the book must hold it afterwards.
// badSign marks a scene whose replies must fail the signature check.
struct Scene {
    const char *name;
    QString code; // the payment code
    std::vector<WireStep> steps;
    // Compared with tradeStateName of the booked order's state.
    QString state;
    // How many times the book counts the order as charged.
    int charges;
    qint64 refunded = 0;
    QByteArray encoding = {}; // the label every reply carries
    bool badSign = false;
};

class ScenarioTest : public ::testing::Test
{
protected:
    // Each test gets its own peer whose clock reads m_nowMs, so advance() moves the peer's time
    // without sleeping.
    void SetUp() override
    {
        PayPeerOptions o;
        o.now = [this] { return QDateTime::fromMSecsSinceEpoch(m_nowMs.load()); };
        o.lateReplyMs = -1; // held until the client gives up
        QString error;
        peer = qeltest::startPayPeer(o, &error);
        ASSERT_TRUE(peer) << error.toStdString();
        // Both clients trust the test CA; only the patient client presents the merchant
        // certificate.
        client.setClientCertificate(qeltest::paymentPki().merchantClient);
    }

    // One reply as it came, unpacked when the scene encodes replies.
    QByteArray exchange(const Scene &scene, const QString &path, const QByteArray &body,
                        const WireStep &step)
    {
        // Only the pay call of a code starting with 9906 goes through the impatient client, whose
        // 500 ms transfer time-out runs out while the peer holds its reply. For example,
        // "99060001" pays through it, but its query uses the normal client.
        const bool late = scene.code.startsWith(QLatin1String("9906")) && step.call == Wire::Pay;
        const WireReply r = (late ? impatient : client).post(peer->baseUrl() + path, body);
        if (step.reply == kTransport) {
            // Cut off (some bytes may have come) or never answered in time.
            EXPECT_NE(r.error, QNetworkReply::NoError);
            return {};
        }
        // Every other reply must arrive whole and carry exactly the scene's Content-Encoding
        // label, where empty means none.
        EXPECT_EQ(r.error, QNetworkReply::NoError) << r.errorText.toStdString();
        EXPECT_EQ(r.contentEncoding, scene.encoding);
        if (scene.encoding.isEmpty())
            return r.body;
        // Packed as labelled, whatever the letter case of the label.
        const QByteArray plain = inflateBody(r.body, scene.encoding.toLower() == "gzip");
        EXPECT_FALSE(plain.isEmpty());
        EXPECT_NE(plain, r.body);
        return plain;
    }

    // Seconds become milliseconds: a Wait of 300 moves the clock by 300000 ms.
    void advance(qint64 seconds) { m_nowMs += seconds * 1000; }

    void expectOrder(PayService service, const QString &merchant, const QString &outTradeNo,
                     const Scene &scene)
    {
        // The order must exist in the book under service, merchant and out_trade_no, even in
        // scenes whose calls got no reply.
        const std::optional<Order> o = peer->orders().order(service, merchant, outTradeNo);
        ASSERT_TRUE(o);
        EXPECT_EQ(tradeStateName(o->state), scene.state);
        EXPECT_EQ(o->charges, scene.charges);
        EXPECT_EQ(o->refunded(), scene.refunded);
    }

    std::unique_ptr<PayPeer> peer;
    // Default 10-second time-out, used for every call but late pays.
    PeerClient client{qeltest::paymentPki().ca.certificatePem};
    // 500 ms time-out, so a held reply ends on the client's side as a transport error.
    PeerClient impatient{qeltest::paymentPki().ca.certificatePem, 500};

private:
    // Atomic because it is read through the lambda the peer holds and written by advance(). It
    // starts at a fixed instant, so every run sees the same times.
    std::atomic<qint64> m_nowMs{QDateTime(QDate(2024, 5, 6), QTime(10, 0)).toMSecsSinceEpoch()};
};

// Scenes shared by both services; replies differ, so each table names its own.
const QString kCodePaid = QStringLiteral("134567890123456789");
} // namespace

// Runs every WeChat scene in table order against one peer, each on its own out_trade_no.
TEST_F(ScenarioTest, WeChatPay)
{
    // S, Y and N keep the table short: the SUCCESS code and the recall values.
    const QString S = QStringLiteral("SUCCESS");
    const QString Y = QStringLiteral("Y");
    const QString N = QStringLiteral("N");
    // Scene fields are, in order, name, code, steps, state and charges, then refunded, encoding
    // and badSign where given. Pays use micropayBody's default 100 fen, so refunds send total_fee
    // 100; the gzip scene refunds 40 of it and must end in REFUND with 40 refunded.
    const std::vector<Scene> scenes{
        {"paid", kCodePaid, {{Wire::Pay, S}, {Wire::Query, S}}, S, 1},
        {"confirming, paid after two queries",
         QStringLiteral("990130001"),
         {{Wire::Pay, QStringLiteral("USERPAYING")},
          {Wire::Query, S},
          {Wire::Query, S},
          {Wire::Query, S}},
         S,
         1},
        {"confirming, never paid",
         QStringLiteral("990100001"),
         {{Wire::Pay, QStringLiteral("USERPAYING")}, {Wire::Wait, {}, {}, 300}, {Wire::Query, S}},
         QStringLiteral("CLOSED"),
         0},
        {"refused, code expired; the reverse closes it",
         QStringLiteral("99020001"),
         {{Wire::Pay, QStringLiteral("AUTHCODEEXPIRE")}, {Wire::Reverse, S, N}},
         QStringLiteral("REVOKED"),
         0},
        {"refused, balance too low",
         QStringLiteral("99030001"),
         {{Wire::Pay, QStringLiteral("NOTENOUGH")}},
         QStringLiteral("PAYERROR"),
         0},
        {"system error on an order in fact paid",
         QStringLiteral("99040001"),
         {{Wire::Pay, QStringLiteral("SYSTEMERROR")}, {Wire::Query, S}},
         S,
         1},
        {"connection dropped after payment",
         QStringLiteral("99050001"),
         {{Wire::Pay, kTransport}, {Wire::Query, S}},
         S,
         1},
        {"reply after the client's time-out",
         QStringLiteral("99060001"),
         {{Wire::Pay, kTransport}, {Wire::Query, S}},
         S,
         1},
        {"a reverse failing once",
         QStringLiteral("990710001"),
         {{Wire::Pay, QStringLiteral("USERPAYING")},
          {Wire::Reverse, QStringLiteral("SYSTEMERROR"), Y},
          {Wire::Reverse, S, N}},
         QStringLiteral("REVOKED"),
         0},
        {"a reverse answering recall every time",
         QStringLiteral("990790001"),
         {{Wire::Pay, QStringLiteral("USERPAYING")},
          {Wire::Reverse, QStringLiteral("SYSTEMERROR"), Y},
          {Wire::Reverse, QStringLiteral("SYSTEMERROR"), Y}},
         QStringLiteral("USERPAYING"),
         0},
        {"a refused refund",
         QStringLiteral("99080001"),
         {{Wire::Pay, S}, {Wire::Refund, QStringLiteral("NOTENOUGH"), {}, 100}},
         S,
         1},
        {"a wrongly signed reply", QStringLiteral("99090001"), {{Wire::Pay, S}}, S, 1, 0, {}, true},
        {"gzip",
         QStringLiteral("99100001"),
         {{Wire::Pay, S}, {Wire::Refund, S, {}, 40}},
         QStringLiteral("REFUND"),
         1,
         40,
         "gzip"},
        {"GZIP", QStringLiteral("99110001"), {{Wire::Pay, S}}, S, 1, 0, "GZIP"},
        {"deflate", QStringLiteral("99120001"), {{Wire::Pay, S}}, S, 1, 0, "deflate"},
    };
    int n = 0;
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(scene.name);
        // WXS1, WXS2 and so on keep each scene's order apart in the shared order book.
        const QString outTradeNo = QStringLiteral("WXS%1").arg(++n);
        const QPair<QString, QString> order{QStringLiteral("out_trade_no"), outTradeNo};
        for (const WireStep &step : scene.steps) {
            QByteArray wire;
            switch (step.call) {
            // Wait moves the clock and skips the reply checks below.
            case Wire::Wait:
                advance(step.amount);
                continue;
            case Wire::Pay:
                wire = exchange(scene, QStringLiteral("/pay/micropay"),
                                micropayBody(outTradeNo, scene.code), step);
                break;
            case Wire::Query:
                wire =
                    exchange(scene, QStringLiteral("/pay/orderquery"), weChatBody({order}), step);
                break;
            case Wire::Reverse:
                wire = exchange(scene, QStringLiteral("/secapi/pay/reverse"), weChatBody({order}),
                                step);
                break;
            case Wire::Refund:
                // Refunds step.amount out of the 100 fen paid, under out_refund_no made of the
                // order number plus R; for example, the refused refund, the eleventh scene, sends
                // WXS11R.
                wire = exchange(
                    scene, QStringLiteral("/secapi/pay/refund"),
                    weChatBody({order,
                                {QStringLiteral("out_refund_no"), outTradeNo + QLatin1String("R")},
                                {QStringLiteral("total_fee"), QStringLiteral("100")},
                                {QStringLiteral("refund_fee"), QString::number(step.amount)}}),
                    step);
                break;
            }
            // A cut-off call has no reply to read, so only the order book is checked for it
            // afterwards.
            if (step.reply == kTransport)
                continue;
            const PayParams reply = readWeChat(wire);
            // Each reply must carry the step's code and recall value (empty when the step names
            // none), and must be signed correctly unless the scene expects a bad sign.
            EXPECT_EQ(weChatCode(reply), step.reply);
            EXPECT_EQ(reply.value(QStringLiteral("recall")), step.retry);
            EXPECT_EQ(weChatSigned(reply), !scene.badSign);
        }
        // WeChat orders are booked under the test merchant's mch_id, the one weChatBody sends by
        // default.
        expectOrder(PayService::WeChat, qeltest::kWeChatMchId, outTradeNo, scene);
    }
}

// The same scenes for Alipay. Codes are code and sub_code as alipayCode joins them, and retry_flag
// takes the place of recall.
TEST_F(ScenarioTest, Alipay)
{
    const QString S = QStringLiteral("10000");
    const QString Y = QStringLiteral("Y");
    const QString N = QStringLiteral("N");
    // The reply a retried cancel gets, which carries retry_flag Y.
    const QString retry = QStringLiteral("40004 ACQ.SYSTEM_ERROR");
    // In the gzip scene, cancelling the paid 1.00 order must leave it REVOKED with one charge and
    // 100 refunded.
    const std::vector<Scene> scenes{
        {"paid", kCodePaid, {{Wire::Pay, S}, {Wire::Query, S}}, QStringLiteral("SUCCESS"), 1},
        {"confirming, paid after two queries",
         QStringLiteral("990130002"),
         {{Wire::Pay, QStringLiteral("10003")},
          {Wire::Query, S},
          {Wire::Query, S},
          {Wire::Query, S}},
         QStringLiteral("SUCCESS"),
         1},
        {"confirming, never paid",
         QStringLiteral("990100002"),
         {{Wire::Pay, QStringLiteral("10003")}, {Wire::Wait, {}, {}, 300}, {Wire::Query, S}},
         QStringLiteral("CLOSED"),
         0},
        {"refused, code expired",
         QStringLiteral("99020002"),
         {{Wire::Pay, QStringLiteral("40004 ACQ.PAYMENT_AUTH_CODE_INVALID")}},
         QStringLiteral("PAYERROR"),
         0},
        {"refused, balance too low",
         QStringLiteral("99030002"),
         {{Wire::Pay, QStringLiteral("40004 ACQ.BUYER_BALANCE_NOT_ENOUGH")}},
         QStringLiteral("PAYERROR"),
         0},
        {"system error on an order in fact paid",
         QStringLiteral("99040002"),
         {{Wire::Pay, QStringLiteral("20000 aop.ACQ.SYSTEM_ERROR")}, {Wire::Query, S}},
         QStringLiteral("SUCCESS"),
         1},
        {"connection dropped after payment",
         QStringLiteral("99050002"),
         {{Wire::Pay, kTransport}, {Wire::Query, S}},
         QStringLiteral("SUCCESS"),
         1},
        {"reply after the client's time-out",
         QStringLiteral("99060002"),
         {{Wire::Pay, kTransport}, {Wire::Query, S}},
         QStringLiteral("SUCCESS"),
         1},
        {"a cancel failing once",
         QStringLiteral("990710002"),
         {{Wire::Pay, QStringLiteral("10003")}, {Wire::Reverse, retry, Y}, {Wire::Reverse, S, N}},
         QStringLiteral("REVOKED"),
         0},
        {"a cancel answering retry every time",
         QStringLiteral("990790002"),
         {{Wire::Pay, QStringLiteral("10003")},
          {Wire::Reverse, retry, Y},
          {Wire::Reverse, retry, Y}},
         QStringLiteral("USERPAYING"),
         0},
        {"a refused refund",
         QStringLiteral("99080002"),
         {{Wire::Pay, S},
          {Wire::Refund, QStringLiteral("40004 ACQ.SELLER_BALANCE_NOT_ENOUGH"), {}, 100}},
         QStringLiteral("SUCCESS"),
         1},
        {"a wrongly signed reply",
         QStringLiteral("99090002"),
         {{Wire::Pay, S}},
         QStringLiteral("SUCCESS"),
         1,
         0,
         {},
         true},
        {"gzip",
         QStringLiteral("99100002"),
         {{Wire::Pay, S}, {Wire::Reverse, S, N}},
         QStringLiteral("REVOKED"),
         1,
         100,
         "gzip"},
        {"GZIP",
         QStringLiteral("99110002"),
         {{Wire::Pay, S}},
         QStringLiteral("SUCCESS"),
         1,
         0,
         "GZIP"},
        {"deflate",
         QStringLiteral("99120002"),
         {{Wire::Pay, S}},
         QStringLiteral("SUCCESS"),
         1,
         0,
         "deflate"},
    };
    int n = 0;
    const QString gateway = QStringLiteral("/gateway.do");
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(scene.name);
        // ALIS1, ALIS2 and so on give one order per scene.
        const QString outTradeNo = QStringLiteral("ALIS%1").arg(++n);
        // Query, cancel and refund name the order by out_trade_no alone.
        const QJsonObject order{{QStringLiteral("out_trade_no"), outTradeNo}};
        for (const WireStep &step : scene.steps) {
            QByteArray wire;
            switch (step.call) {
            case Wire::Wait:
                advance(step.amount);
                continue;
            case Wire::Pay:
                wire = exchange(
                    scene, gateway,
                    alipayBody(QStringLiteral("alipay.trade.pay"), payBiz(outTradeNo, scene.code)),
                    step);
                break;
            case Wire::Query:
                wire = exchange(scene, gateway,
                                alipayBody(QStringLiteral("alipay.trade.query"), order), step);
                break;
            case Wire::Reverse:
                wire = exchange(scene, gateway,
                                alipayBody(QStringLiteral("alipay.trade.cancel"), order), step);
                break;
            case Wire::Refund: {
                QJsonObject biz = order;
                // The step's amount is passed through formatYuan to become refund_amount.
                biz.insert(QStringLiteral("refund_amount"), formatYuan(step.amount));
                wire = exchange(scene, gateway,
                                alipayBody(QStringLiteral("alipay.trade.refund"), biz), step);
                break;
            }
            }
            // A cut-off call has no reply to read.
            if (step.reply == kTransport)
                continue;
            const QJsonObject reply = alipayResponse(wire);
            EXPECT_EQ(alipayCode(reply), step.reply);
            EXPECT_EQ(reply.value(QLatin1String("retry_flag")).toString(), step.retry);
            // Checked with SHA-1 against the gateway's public key; on failure the raw body is
            // printed.
            EXPECT_EQ(alipaySigned(wire, RsaDigest::Sha1), !scene.badSign) << wire.toStdString();
        }
        // Alipay orders are booked under the app id that alipayBody sends by default.
        expectOrder(PayService::Alipay, qeltest::kAlipayApp1024, outTradeNo, scene);
    }
}

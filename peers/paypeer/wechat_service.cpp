// WeChat Pay version 2 as the peer answers it: "/pay/micropay", "/pay/orderquery",
// "/pay/downloadbill" and, with the merchant's client certificate, "/secapi/pay/reverse",
// "/secapi/pay/refund" and "/secapi/pay/refundquery".

#include "peers/paypeer/alipay_message.h"
#include "peers/paypeer/pay_service.h"
#include "peers/paypeer/wechat_message.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

namespace qel::paypeer
{

namespace
{
const QByteArray kXmlType = "text/xml; charset=UTF-8";

// 32 characters, each taken from the 62 letters and digits; bounded(62) yields 0 to 61, which
// never reaches the string's terminating zero.
QString weChatNonce()
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QString s;
    for (int i = 0; i < 32; ++i)
        s += QLatin1Char(digits[QRandomGenerator::global()->bounded(62)]);
    return s;
}

// A communication failure: return_code FAIL, unsigned, as the service answers before it
// knows whom it talks to.
PeerReply weChatFailure(const QString &message)
{
    // Has no appid, mch_id or sign, and the HTTP status stays 200, so the failure shows only in
    // return_code.
    PayParams p;
    p.set(QStringLiteral("return_code"), QStringLiteral("FAIL"));
    p.set(QStringLiteral("return_msg"), message);
    PeerReply r;
    r.contentType = kXmlType;
    r.body = writeWeChatXml(p);
    r.summary = QStringLiteral("FAIL ") + message;
    return r;
}

// Only ASCII digits count, and the length must be between 1 and maxLength.
bool isDigits(const QString &s, int maxLength)
{
    return !s.isEmpty() && s.size() <= maxLength && std::all_of(s.cbegin(), s.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// A positive fen amount without a leading zero; -1 otherwise.
qint64 parseFen(const QString &s)
{
    // Twelve digits at most always fit in qint64. "0" and "0100" are refused, while "100" gives
    // 100 fen.
    if (!isDigits(s, 12) || s.startsWith(QLatin1Char('0')))
        return -1;
    return s.toLongLong();
}

bool isOrderNumber(const QString &s)
{
    // One to 32 characters drawn from letters, digits and _ - | * @.
    static const QRegularExpression re(QStringLiteral("^[0-9A-Za-z_\\-|*@]{1,32}$"));
    return re.match(s).hasMatch();
}

// Holds references only, so it is valid only while handle() is running, where the merchant and the
// parsed request live.
struct WeChatCall {
    const WeChatMerchant &merchant;
    const PayParams &request;
    WeChatSignType signType;
};

// Builds the signed business reply of one call.
class WeChatReply
{
public:
    // Every reply echoes device_info when the request had one and gets its own nonce.
    explicit WeChatReply(const WeChatCall &call) : m_call(call)
    {
        p.set(QStringLiteral("return_code"), QStringLiteral("SUCCESS"));
        p.set(QStringLiteral("return_msg"), QStringLiteral("OK"));
        p.set(QStringLiteral("appid"), call.merchant.appId);
        p.set(QStringLiteral("mch_id"), call.merchant.mchId);
        const QString device = call.request.value(QStringLiteral("device_info"));
        if (!device.isEmpty())
            p.set(QStringLiteral("device_info"), device);
        p.set(QStringLiteral("nonce_str"), weChatNonce());
    }
    WeChatReply &success()
    {
        p.set(QStringLiteral("result_code"), QStringLiteral("SUCCESS"));
        m_outcome = QStringLiteral("SUCCESS");
        return *this;
    }
    // Called after success(), it replaces result_code, while any fields already set stay. The
    // summary shows whichever of the two was called last.
    WeChatReply &fail(const QString &code, const QString &description)
    {
        p.set(QStringLiteral("result_code"), QStringLiteral("FAIL"));
        p.set(QStringLiteral("err_code"), code);
        p.set(QStringLiteral("err_code_des"), description);
        m_outcome = code;
        return *this;
    }
    WeChatReply &set(const QString &name, const QString &value)
    {
        p.set(name, value);
        return *this;
    }
    // The reply; an order's scenario may spoil its signature or encode it.
    PeerReply finish(const Order *order = nullptr) const
    {
        // Works on a copy, so p is left unchanged and finish can be called again. sign_type is set
        // before signing, so it is covered by the sign.
        PayParams out = p;
        // A reply signed otherwise than with MD5 says how, so the client checks it so.
        if (m_call.signType == WeChatSignType::HmacSha256)
            out.set(QStringLiteral("sign_type"), QStringLiteral("HMAC-SHA256"));
        QByteArray key = m_call.merchant.apiKey;
        // A scenario with badSign signs with a changed key, so the reply's sign fails the client's
        // check while everything else stays valid.
        if (order && order->scenario.badSign)
            key += "-wrong";
        out.set(QStringLiteral("sign"), weChatSign(out, key, m_call.signType));
        PeerReply r;
        r.contentType = kXmlType;
        r.body = writeWeChatXml(out);
        // Encoding comes after signing: the sign covers the plain XML, and the body is then
        // compressed.
        encodeForScenario(r, order);
        r.summary = m_outcome;
        return r;
    }

    PayParams p;

private:
    const WeChatCall &m_call;
    QString m_outcome;
};

QString fenText(qint64 v)
{
    return QString::number(v);
}

QString weChatTime(const QDateTime &t)
{
    // Fourteen digits, from the year to the second, with no separators.
    return t.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString tradeStateText(TradeState s)
{
    switch (s) {
    case TradeState::NotPay:
        return QStringLiteral("未支付");
    case TradeState::UserPaying:
        return QStringLiteral("用户支付中");
    case TradeState::Success:
        return QStringLiteral("支付成功");
    case TradeState::Closed:
        return QStringLiteral("已关闭");
    case TradeState::Revoked:
        return QStringLiteral("已撤销");
    case TradeState::Refund:
        return QStringLiteral("转入退款");
    case TradeState::PayError:
        return QStringLiteral("支付失败");
    }
    return {};
}

// Either number may be empty; the order book resolves the reference.
TradeRef weChatTradeRef(const PayParams &r)
{
    return {r.value(QStringLiteral("out_trade_no")), r.value(QStringLiteral("transaction_id"))};
}

// total_fee and cash_fee both carry the full order amount; the openid and the other descriptive
// fields are fixed.
void addPaidOrder(WeChatReply &reply, const Order &o)
{
    reply.set(QStringLiteral("openid"), QStringLiteral("oQel0payer0demo0000000000001"))
        .set(QStringLiteral("is_subscribe"), QStringLiteral("N"))
        .set(QStringLiteral("trade_type"), QStringLiteral("MICROPAY"))
        .set(QStringLiteral("bank_type"), QStringLiteral("OTHERS"))
        .set(QStringLiteral("fee_type"), QStringLiteral("CNY"))
        .set(QStringLiteral("total_fee"), fenText(o.amount))
        .set(QStringLiteral("cash_fee"), fenText(o.amount))
        .set(QStringLiteral("transaction_id"), o.transactionId)
        .set(QStringLiteral("out_trade_no"), o.outTradeNo)
        .set(QStringLiteral("time_end"), weChatTime(o.paidAt));
}

PeerReply micropay(const WeChatCall &c, OrderBook &book)
{
    WeChatReply reply(c);
    const PayParams &r = c.request;
    // Only the first missing parameter, in this order, is reported.
    for (const char *name : {"body", "out_trade_no", "total_fee", "spbill_create_ip", "auth_code"})
        if (r.value(QLatin1String(name)).isEmpty())
            return reply
                .fail(QStringLiteral("PARAM_ERROR"),
                      QStringLiteral("缺少参数") + QLatin1String(name))
                .finish();
    const QString outTradeNo = r.value(QStringLiteral("out_trade_no"));
    const qint64 amount = parseFen(r.value(QStringLiteral("total_fee")));
    // parseFen's -1 for a malformed amount fails the amount <= 0 test.
    if (!isOrderNumber(outTradeNo) || amount <= 0)
        return reply.fail(QStringLiteral("PARAM_ERROR"), QStringLiteral("参数错误")).finish();
    const QString authCode = r.value(QStringLiteral("auth_code"));
    if (!isDigits(authCode, 64))
        return reply
            .fail(QStringLiteral("AUTH_CODE_INVALID"), QStringLiteral("付款码无效，请重新扫码"))
            .finish();
    const BookAnswer a =
        book.pay(PayService::WeChat, c.merchant.mchId, outTradeNo, amount, authCode);
    struct Refusal {
        Outcome outcome;
        const char *code;
        const char *description;
    };
    static const Refusal refusals[] = {
        {Outcome::Confirming, "USERPAYING", "需要用户输入支付密码"},
        {Outcome::StillPaying, "USERPAYING", "需要用户输入支付密码"},
        {Outcome::CodeExpired, "AUTHCODEEXPIRE", "二维码已过期，请用户在微信上刷新后再试"},
        {Outcome::NotEnough, "NOTENOUGH", "余额不足"},
        {Outcome::SystemError, "SYSTEMERROR", "系统错误"},
        {Outcome::AlreadyPaid, "ORDERPAID", "订单已支付"},
        {Outcome::AlreadyClosed, "ORDERCLOSED", "订单已关闭"},
        {Outcome::AlreadyRevoked, "ORDERREVERSED", "订单已撤销"},
        {Outcome::AlreadyFailed, "TRADE_ERROR", "订单支付失败，请使用新的商户订单号"},
        {Outcome::AmountMismatch, "OUT_TRADE_NO_USED", "商户订单号重复"},
    };
    // Paid marks success and adds the order's fields. Any outcome listed in refusals sets its
    // error code, with Confirming and StillPaying both giving USERPAYING.
    if (a.outcome == Outcome::Paid)
        addPaidOrder(reply.success(), a.order);
    for (const Refusal &refusal : refusals)
        if (refusal.outcome == a.outcome)
            reply.fail(QLatin1String(refusal.code), QString::fromUtf8(refusal.description));
    PeerReply out = reply.finish(&a.order);
    // The scenario's delivery (late or never) applies only when this call created the order, so a
    // repeated micropay for the same number is answered at once.
    if (a.created)
        out.delivery = a.order.scenario.delivery;
    // The scenario's name is added to the log summary.
    out.summary += QStringLiteral(" (%1)").arg(a.order.scenario.name);
    return out;
}

PeerReply orderquery(const WeChatCall &c, OrderBook &book)
{
    WeChatReply reply(c);
    const TradeRef ref = weChatTradeRef(c.request);
    if (ref.outTradeNo.isEmpty() && ref.transactionId.isEmpty())
        return reply
            .fail(QStringLiteral("PARAM_ERROR"),
                  QStringLiteral("缺少参数transaction_id或out_trade_no"))
            .finish();
    const BookAnswer a = book.query(PayService::WeChat, c.merchant.mchId, ref);
    if (a.outcome == Outcome::NotFound)
        return reply.fail(QStringLiteral("ORDERNOTEXIST"), QStringLiteral("此交易订单号不存在"))
            .finish();
    const Order &o = a.order;
    reply.success()
        .set(QStringLiteral("trade_state"), tradeStateName(o.state))
        .set(QStringLiteral("trade_state_desc"), tradeStateText(o.state))
        .set(QStringLiteral("out_trade_no"), o.outTradeNo)
        .set(QStringLiteral("total_fee"), fenText(o.amount));
    // Payment fields are added only once the order has been charged, and they set out_trade_no and
    // total_fee again with the same values.
    if (o.charges > 0)
        addPaidOrder(reply, o);
    return reply.finish(&o);
}

PeerReply reverse(const WeChatCall &c, OrderBook &book)
{
    WeChatReply reply(c);
    const TradeRef ref = weChatTradeRef(c.request);
    if (ref.outTradeNo.isEmpty() && ref.transactionId.isEmpty())
        return reply
            .fail(QStringLiteral("PARAM_ERROR"),
                  QStringLiteral("缺少参数transaction_id或out_trade_no"))
            .set(QStringLiteral("recall"), QStringLiteral("N"))
            .finish();
    const BookAnswer a = book.reverse(PayService::WeChat, c.merchant.mchId, ref);
    // Only ReverseRetry asks for recall=Y. Every other outcome reaches the default, which finishes
    // without an order, so no scenario affects that reply.
    switch (a.outcome) {
    case Outcome::Reversed:
        reply.success().set(QStringLiteral("recall"), QStringLiteral("N"));
        break;
    case Outcome::ReverseRetry:
        reply.fail(QStringLiteral("SYSTEMERROR"), QStringLiteral("系统错误，请再次调用撤销"))
            .set(QStringLiteral("recall"), QStringLiteral("Y"));
        break;
    case Outcome::ReverseRefused:
        reply.fail(QStringLiteral("TRADE_ERROR"), QStringLiteral("订单已退款，不能撤销"))
            .set(QStringLiteral("recall"), QStringLiteral("N"));
        break;
    default:
        return reply
            .fail(QStringLiteral("INVALID_TRANSACTIONID"), QStringLiteral("无效transaction_id"))
            .set(QStringLiteral("recall"), QStringLiteral("N"))
            .finish();
    }
    return reply.finish(&a.order);
}

PeerReply refund(const WeChatCall &c, OrderBook &book)
{
    WeChatReply reply(c);
    const PayParams &r = c.request;
    const TradeRef ref = weChatTradeRef(r);
    const QString outRefundNo = r.value(QStringLiteral("out_refund_no"));
    const qint64 total = parseFen(r.value(QStringLiteral("total_fee")));
    const qint64 fee = parseFen(r.value(QStringLiteral("refund_fee")));
    // Needs a trade reference, a well-formed out_refund_no and positive amounts for both the total
    // and the refund.
    if ((ref.outTradeNo.isEmpty() && ref.transactionId.isEmpty()) || !isOrderNumber(outRefundNo) ||
        total <= 0 || fee <= 0)
        return reply.fail(QStringLiteral("PARAM_ERROR"), QStringLiteral("参数错误")).finish();
    const BookAnswer a =
        book.refund(PayService::WeChat, c.merchant.mchId, ref, outRefundNo, total, fee);
    switch (a.outcome) {
    case Outcome::Refunded:
    case Outcome::RefundRepeated:
        // A repeated request with the same refund number is answered like the first one, using the
        // first record the book returns.
        reply.success()
            .set(QStringLiteral("transaction_id"), a.order.transactionId)
            .set(QStringLiteral("out_trade_no"), a.order.outTradeNo)
            .set(QStringLiteral("out_refund_no"), a.refunds.first().outRefundNo)
            .set(QStringLiteral("refund_id"), a.refunds.first().refundId)
            .set(QStringLiteral("refund_fee"), fenText(a.refunds.first().fee))
            .set(QStringLiteral("total_fee"), fenText(a.order.amount))
            .set(QStringLiteral("cash_fee"), fenText(a.order.amount));
        break;
    case Outcome::NotFound:
        return reply.fail(QStringLiteral("ORDERNOTEXIST"), QStringLiteral("订单不存在")).finish();
    case Outcome::NotRefundable:
        reply.fail(QStringLiteral("TRADE_STATE_ERROR"), QStringLiteral("订单状态错误"));
        break;
    case Outcome::TotalMismatch:
    case Outcome::RefundMismatch:
        reply.fail(QStringLiteral("INVALID_REQUEST"),
                   QStringLiteral("订单金额或退款金额与之前请求不一致，请核实后再试"));
        break;
    case Outcome::OverAmount:
        reply.fail(QStringLiteral("INVALID_REQUEST"), QStringLiteral("累计退款金额大于支付金额"));
        break;
    // Every other outcome from the book is answered as a lack of funds.
    default: // refused
        reply.fail(QStringLiteral("NOTENOUGH"),
                   QStringLiteral("基本账户余额不足，请充值后重新发起"));
        break;
    }
    return reply.finish(&a.order);
}

PeerReply refundquery(const WeChatCall &c, OrderBook &book)
{
    WeChatReply reply(c);
    const PayParams &r = c.request;
    const TradeRef ref = weChatTradeRef(r);
    const QString outRefundNo = r.value(QStringLiteral("out_refund_no"));
    const QString refundId = r.value(QStringLiteral("refund_id"));
    // Any one of the four numbers is enough to search.
    if (ref.outTradeNo.isEmpty() && ref.transactionId.isEmpty() && outRefundNo.isEmpty() &&
        refundId.isEmpty())
        return reply.fail(QStringLiteral("PARAM_ERROR"), QStringLiteral("缺少订单号或退款单号"))
            .finish();
    const BookAnswer a =
        book.refundQuery(PayService::WeChat, c.merchant.mchId, ref, outRefundNo, refundId);
    // NotFound finishes without an order; any other outcome that is not Found passes the order, so
    // that order's scenario still applies.
    if (a.outcome != Outcome::Found)
        return reply.fail(QStringLiteral("REFUNDNOTEXIST"), QStringLiteral("退款订单查询失败"))
            .finish(a.outcome == Outcome::NotFound ? nullptr : &a.order);
    reply.success()
        .set(QStringLiteral("transaction_id"), a.order.transactionId)
        .set(QStringLiteral("out_trade_no"), a.order.outTradeNo)
        .set(QStringLiteral("total_fee"), fenText(a.order.amount))
        .set(QStringLiteral("cash_fee"), fenText(a.order.amount))
        .set(QStringLiteral("refund_count"), QString::number(a.refunds.size()));
    // Records are numbered from 0 in the order the book gives them, as out_refund_no_0,
    // refund_id_0, out_refund_no_1 and so on.
    for (qsizetype i = 0; i < a.refunds.size(); ++i) {
        const RefundRecord &f = a.refunds.at(i);
        const QString n = QString::number(i);
        reply.set(QStringLiteral("out_refund_no_") + n, f.outRefundNo)
            .set(QStringLiteral("refund_id_") + n, f.refundId)
            .set(QStringLiteral("refund_channel_") + n, QStringLiteral("ORIGINAL"))
            .set(QStringLiteral("refund_fee_") + n, fenText(f.fee))
            .set(QStringLiteral("refund_status_") + n, QStringLiteral("SUCCESS"))
            .set(QStringLiteral("refund_success_time_") + n,
                 f.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    return reply.finish(&a.order);
}

// The day's statement: not XML but a text table, as the service sends it.
PeerReply downloadbill(const WeChatCall &c, OrderBook &book)
{
    // bill_date must be a valid date in yyyyMMdd form; anything else gets a signed PARAM_ERROR.
    const QDate day =
        QDate::fromString(c.request.value(QStringLiteral("bill_date")), QStringLiteral("yyyyMMdd"));
    if (!day.isValid())
        return WeChatReply(c)
            .fail(QStringLiteral("PARAM_ERROR"), QStringLiteral("bill_date参数错误"))
            .finish();
    QString text = QStringLiteral(
        "交易时间,公众账号ID,商户号,设备号,微信订单号,商户订单号,交易状态,总金额\r\n");
    int count = 0;
    qint64 sum = 0;
    for (const Order &o : book.orders()) {
        // Only this merchant's WeChat orders that were charged and paid on that day are listed.
        if (o.service != PayService::WeChat || o.merchant != c.merchant.mchId || o.charges == 0 ||
            o.paidAt.date() != day)
            continue;
        ++count;
        sum += o.amount;
        const QStringList fields{o.paidAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 c.merchant.appId,
                                 c.merchant.mchId,
                                 c.request.value(QStringLiteral("device_info")),
                                 o.transactionId,
                                 o.outTradeNo,
                                 tradeStateName(o.state),
                                 formatYuan(o.amount)};
        // Each field starts with a backtick; for example, the fields a and b give "`a,`b".
        text += QLatin1Char('`') + fields.join(QStringLiteral(",`")) + QStringLiteral("\r\n");
    }
    // A day with no rows gets an unsigned FAIL instead of an empty table.
    if (count == 0)
        return weChatFailure(QStringLiteral("No Bill Exist"));
    text += QStringLiteral("总交易单数,总交易额\r\n`%1,`%2\r\n").arg(count).arg(formatYuan(sum));
    PeerReply r;
    r.contentType = "text/plain; charset=UTF-8";
    r.body = text.toUtf8();
    r.summary = QStringLiteral("SUCCESS %1 orders").arg(count);
    return r;
}
} // namespace

WeChatPayService::WeChatPayService(const Merchants &merchants, OrderBook &book)
    : m_merchants(merchants), m_book(book)
{
}

bool WeChatPayService::handles(const QByteArray &path)
{
    // This checks only the prefix; a path under these prefixes that is not in handle()'s table
    // gets 404 there.
    return path.startsWith("/pay/") || path.startsWith("/secapi/");
}

PeerReply WeChatPayService::handle(const QByteArray &path, const QByteArray &body,
                                   const QString &certificateMerchant) const
{
    using Handler = PeerReply (*)(const WeChatCall &, OrderBook &);
    static const QHash<QByteArray, Handler> handlers{
        {"/pay/micropay", micropay},         {"/pay/orderquery", orderquery},
        {"/pay/downloadbill", downloadbill}, {"/secapi/pay/reverse", reverse},
        {"/secapi/pay/refund", refund},      {"/secapi/pay/refundquery", refundquery},
    };
    // Unknown paths are turned away before the body is parsed.
    const Handler handler = handlers.value(path);
    if (!handler) {
        PeerReply r;
        r.status = 404;
        r.summary = QStringLiteral("no such path");
        return r;
    }
    PayParams request;
    QString error;
    if (!parseWeChatXml(body, request, error))
        return weChatFailure(QStringLiteral("XML格式错误：") + error);
    const QString mchId = request.value(QStringLiteral("mch_id"));
    const WeChatMerchant *merchant = m_merchants.weChatMerchant(mchId);
    if (!merchant)
        return weChatFailure(QStringLiteral("mch_id参数错误"));
    // Calls that move money back need the merchant's own certificate: without it the
    // service ends the exchange before any reply, which the client sees as a transport error.
    if (path.startsWith("/secapi/") && certificateMerchant != mchId) {
        PeerReply r;
        r.status = 403;
        r.contentType = "text/plain; charset=UTF-8";
        r.body = "client certificate required";
        r.summary = certificateMerchant.isEmpty()
                        ? QStringLiteral("refused: no client certificate")
                        : QStringLiteral("refused: certificate of %1").arg(certificateMerchant);
        return r;
    }
    // Every failure up to and including the sign check is answered unsigned; from the appid check
    // on, replies are signed with the merchant's key.
    const std::optional<WeChatSignType> signType =
        weChatSignType(request.value(QStringLiteral("sign_type")));
    if (!signType)
        return weChatFailure(QStringLiteral("签名类型错误"));
    const QByteArray sign = request.value(QStringLiteral("sign")).toUtf8();
    // The sign is recomputed over the received parameters, since the signed text leaves out "sign"
    // itself; an empty sign fails even before that.
    if (sign.isEmpty() || sign != weChatSign(request, merchant->apiKey, *signType))
        return weChatFailure(QStringLiteral("签名错误"));
    const WeChatCall call{*merchant, request, *signType};
    if (request.value(QStringLiteral("appid")) != merchant->appId)
        return WeChatReply(call)
            .fail(QStringLiteral("APPID_MCHID_NOT_MATCH"), QStringLiteral("appid和mch_id不匹配"))
            .finish();
    const QString nonce = request.value(QStringLiteral("nonce_str"));
    // The nonce must be 1 to 32 characters long.
    if (nonce.isEmpty() || nonce.size() > 32)
        return WeChatReply(call)
            .fail(QStringLiteral("PARAM_ERROR"), QStringLiteral("nonce_str参数错误"))
            .finish();
    PeerReply r = handler(call, m_book);
    // The handler's summary is prefixed with the merchant and the order number, which is empty for
    // calls that name none.
    r.summary = QStringLiteral("mch_id=%1 out_trade_no=%2 %3")
                    .arg(mchId, request.value(QStringLiteral("out_trade_no")), r.summary);
    return r;
}

} // namespace qel::paypeer

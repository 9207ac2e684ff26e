// The Alipay open API gateway as the peer answers it on "/gateway.do": alipay.trade.pay,
// .query, .cancel, .refund and .fastpay.refund.query.

#include "peers/paypeer/alipay_message.h"
#include "peers/paypeer/pay_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace qel::paypeer
{

namespace
{
// Content type of every reply that AlipayReply::finish builds.
const QByteArray kJsonType = "application/json;charset=utf-8";

// One reply: the response member's fields, then the signed text.
class AlipayReply
{
public:
    // Holds a reference to the gateway key, so that key must outlive the reply; member is the name
    // the response object is wrapped under, and digest is the one used for the reply's signature.
    AlipayReply(const RsaKey &gatewayKey, QString member, RsaDigest digest)
        : m_key(gatewayKey), m_member(std::move(member)), m_digest(digest)
    {
    }
    AlipayReply &success() { return code(QStringLiteral("10000"), QStringLiteral("Success")); }
    // Records the code as the outcome summary; a second call replaces code, msg and the summary,
    // because insert overwrites existing keys.
    AlipayReply &code(const QString &code, const QString &msg)
    {
        fields.insert(QStringLiteral("code"), code);
        fields.insert(QStringLiteral("msg"), msg);
        m_outcome = code;
        return *this;
    }
    // Failure replies add sub_code and sub_msg, and the summary becomes the code and sub-code,
    // e.g. "40004 ACQ.TRADE_NOT_EXIST".
    AlipayReply &fail(const QString &code, const QString &msg, const QString &subCode,
                      const QString &subMsg)
    {
        this->code(code, msg);
        fields.insert(QStringLiteral("sub_code"), subCode);
        fields.insert(QStringLiteral("sub_msg"), subMsg);
        m_outcome = code + QLatin1Char(' ') + subCode;
        return *this;
    }
    // Every business failure carries code 40004 with the given sub-code.
    AlipayReply &business(const QString &subCode, const QString &subMsg)
    {
        return fail(QStringLiteral("40004"), QStringLiteral("Business Failed"), subCode, subMsg);
    }
    // Adds or replaces one response field; fields set before a code call stay in the reply.
    AlipayReply &set(const QString &name, const QString &value)
    {
        fields.insert(name, value);
        return *this;
    }
    // Serialises the fields compactly and signs exactly those bytes with the gateway key, then
    // embeds the same bytes in the reply. A client can therefore verify the member text as it
    // appears. Without an order, as for parameter errors and not-found replies, no scenario
    // applies.
    PeerReply finish(const Order *order = nullptr) const
    {
        const QByteArray json = QJsonDocument(fields).toJson(QJsonDocument::Compact);
        // A wrong signature is a real one over other text, so only a check over the exact
        // reply text finds it.
        const bool spoil = order && order->scenario.badSign;
        // With badSign the signature is computed over the JSON plus one trailing blank, giving a
        // well-formed signature that does not match the reply text.
        const QByteArray sign = m_key.sign(spoil ? json + ' ' : json, m_digest);
        PeerReply r;
        r.contentType = kJsonType;
        r.body = alipayReplyText(m_member, json, sign);
        // Called after the signed body is in place, with the same order, which may be null.
        encodeForScenario(r, order);
        // The summary holds only the outcome here; callers append the method, app and scenario
        // details.
        r.summary = m_outcome;
        return r;
    }

    // Response member fields; handlers write them through set and the code methods.
    QJsonObject fields;

private:
    const RsaKey &m_key;
    QString m_member;
    RsaDigest m_digest;
    QString m_outcome;
};

// Bundles references for one method call into handle's locals and the service's book; an
// AlipayCall must not outlive the handle call that built it.
struct AlipayCall {
    const QString &appId;
    const QJsonObject &biz;
    AlipayReply &reply;
    OrderBook &book;
};

// A missing or non-string member reads as an empty string, which the handlers treat as absent.
QString bizText(const QJsonObject &biz, const char *name)
{
    return biz.value(QLatin1String(name)).toString();
}

// Either number may be empty; handlers require at least one before asking the book.
TradeRef alipayTradeRef(const QJsonObject &biz)
{
    return {bizText(biz, "out_trade_no"), bizText(biz, "trade_no")};
}

QString alipayTime(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Finishes without an order, so such replies are never spoiled by a scenario.
PeerReply invalidParameter(AlipayReply &reply, const QString &what)
{
    return reply
        .business(QStringLiteral("ACQ.INVALID_PARAMETER"), QStringLiteral("参数无效：") + what)
        .finish();
}

PeerReply tradeNotExist(AlipayReply &reply)
{
    return reply.business(QStringLiteral("ACQ.TRADE_NOT_EXIST"), QStringLiteral("交易不存在"))
        .finish();
}

// Masked buyer account shown in pay, query and refund success replies.
const QString kBuyer = QStringLiteral("qel***@demo.cn");

// Validates biz_content in a fixed order: out_trade_no, scene, subject, total_amount, then
// auth_code. The first failure is answered without touching the book. Only after all checks pass
// is the payment recorded and its outcome mapped to an Alipay code.
PeerReply tradePay(const AlipayCall &c)
{
    const QString outTradeNo = bizText(c.biz, "out_trade_no");
    const QString scene = bizText(c.biz, "scene");
    const QString authCode = bizText(c.biz, "auth_code");
    const std::optional<qint64> amount = parseYuan(bizText(c.biz, "total_amount"));
    static const QRegularExpression orderNo(QStringLiteral("^[0-9A-Za-z_]{1,64}$"));
    if (!orderNo.match(outTradeNo).hasMatch())
        return invalidParameter(c.reply, QStringLiteral("out_trade_no"));
    if (scene != QLatin1String("bar_code") && scene != QLatin1String("wave_code"))
        return invalidParameter(c.reply, QStringLiteral("scene"));
    if (bizText(c.biz, "subject").isEmpty())
        return invalidParameter(c.reply, QStringLiteral("subject"));
    // Zero is refused along with unparsable text, since "0.00" parses to 0 fen.
    if (!amount || *amount <= 0)
        return invalidParameter(c.reply, QStringLiteral("total_amount"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,64}$"));
    // A malformed auth code is a business failure rather than an invalid parameter, and it shares
    // its sub-code with an expired code.
    if (!digits.match(authCode).hasMatch())
        return c.reply
            .business(QStringLiteral("ACQ.PAYMENT_AUTH_CODE_INVALID"),
                      QStringLiteral("支付失败，获取顾客账户信息失败，请顾客刷新付款码后重新收款"))
            .finish();
    const BookAnswer a = c.book.pay(PayService::Alipay, c.appId, outTradeNo, *amount, authCode);
    const Order &o = a.order;
    // out_trade_no is set before any code, so every outcome, failures included, echoes it.
    c.reply.set(QStringLiteral("out_trade_no"), outTradeNo);
    switch (a.outcome) {
    case Outcome::Paid:
        c.reply.success()
            .set(QStringLiteral("trade_no"), o.transactionId)
            .set(QStringLiteral("buyer_logon_id"), kBuyer)
            .set(QStringLiteral("buyer_user_id"), QStringLiteral("2088000000000001"))
            .set(QStringLiteral("total_amount"), formatYuan(o.amount))
            .set(QStringLiteral("receipt_amount"), formatYuan(o.amount))
            .set(QStringLiteral("buyer_pay_amount"), formatYuan(o.amount))
            .set(QStringLiteral("gmt_payment"), alipayTime(o.paidAt));
        break;
    // Both pending outcomes share code 10003 and report only trade_no and total_amount.
    case Outcome::Confirming:
    case Outcome::StillPaying:
        c.reply.code(QStringLiteral("10003"), QStringLiteral("Order success pay inprocess"))
            .set(QStringLiteral("trade_no"), o.transactionId)
            .set(QStringLiteral("total_amount"), formatYuan(o.amount));
        break;
    case Outcome::CodeExpired:
        c.reply.business(QStringLiteral("ACQ.PAYMENT_AUTH_CODE_INVALID"),
                         QStringLiteral("支付失败，付款码已过期，请顾客刷新付款码后重新收款"));
        break;
    case Outcome::NotEnough:
        c.reply.business(QStringLiteral("ACQ.BUYER_BALANCE_NOT_ENOUGH"),
                         QStringLiteral("买家余额不足"));
        break;
    case Outcome::SystemError:
        c.reply.fail(QStringLiteral("20000"), QStringLiteral("Service Currently Unavailable"),
                     QStringLiteral("aop.ACQ.SYSTEM_ERROR"), QStringLiteral("系统异常"));
        break;
    case Outcome::AlreadyPaid:
        c.reply.business(QStringLiteral("ACQ.TRADE_HAS_SUCCESS"), QStringLiteral("交易已被支付"));
        break;
    case Outcome::AmountMismatch:
        c.reply.business(QStringLiteral("ACQ.CONTEXT_INCONSISTENT"),
                         QStringLiteral("交易信息被篡改"));
        break;
    default: // closed, reversed or failed before
        c.reply.business(QStringLiteral("ACQ.TRADE_HAS_CLOSE"), QStringLiteral("交易已经关闭"));
        break;
    }
    // Passing the order lets badSign spoil the signature and hands the order to encodeForScenario.
    PeerReply out = c.reply.finish(&o);
    // Delivery is copied only when this call created the order, so a repeated pay for the same
    // out_trade_no does not take it again.
    if (a.created)
        out.delivery = o.scenario.delivery;
    // The scenario name is appended to the summary, e.g. "10000 (name)".
    out.summary += QStringLiteral(" (%1)").arg(o.scenario.name);
    return out;
}

// Maps the order state to trade_status; both unpaid states read as WAIT_BUYER_PAY.
QString tradeStatus(const Order &o)
{
    switch (o.state) {
    case TradeState::NotPay:
    case TradeState::UserPaying:
        return QStringLiteral("WAIT_BUYER_PAY");
    case TradeState::Success:
        return QStringLiteral("TRADE_SUCCESS");
    case TradeState::Refund:
        // A partly refunded trade stays TRADE_SUCCESS: with amount 1000 fen, 300 refunded gives
        // TRADE_SUCCESS and 1000 refunded gives TRADE_CLOSED.
        return o.refunded() < o.amount ? QStringLiteral("TRADE_SUCCESS")
                                       : QStringLiteral("TRADE_CLOSED");
    default:
        return QStringLiteral("TRADE_CLOSED");
    }
}

// Looks a trade up by out_trade_no and/or trade_no; any trade found, even a closed one, answers
// 10000 with its status.
PeerReply tradeQuery(const AlipayCall &c)
{
    const TradeRef ref = alipayTradeRef(c.biz);
    if (ref.outTradeNo.isEmpty() && ref.transactionId.isEmpty())
        return invalidParameter(c.reply, QStringLiteral("out_trade_no或trade_no"));
    const BookAnswer a = c.book.query(PayService::Alipay, c.appId, ref);
    // A refused payment leaves no trade behind at this service.
    if (a.outcome == Outcome::NotFound || a.order.state == TradeState::PayError)
        return tradeNotExist(c.reply);
    const Order &o = a.order;
    c.reply.success()
        .set(QStringLiteral("trade_no"), o.transactionId)
        .set(QStringLiteral("out_trade_no"), o.outTradeNo)
        .set(QStringLiteral("trade_status"), tradeStatus(o))
        .set(QStringLiteral("total_amount"), formatYuan(o.amount))
        .set(QStringLiteral("buyer_logon_id"), kBuyer);
    // The payment date and received amount appear only once the order has been charged at least
    // once.
    if (o.charges > 0)
        c.reply.set(QStringLiteral("send_pay_date"), alipayTime(o.paidAt))
            .set(QStringLiteral("receipt_amount"), formatYuan(o.amount));
    return c.reply.finish(&o);
}

// Cancels a trade; the action field reports refund when money was returned and close when the
// trade was only closed.
PeerReply tradeCancel(const AlipayCall &c)
{
    const TradeRef ref = alipayTradeRef(c.biz);
    if (ref.outTradeNo.isEmpty() && ref.transactionId.isEmpty())
        return invalidParameter(c.reply, QStringLiteral("out_trade_no或trade_no"));
    const BookAnswer a = c.book.reverse(PayService::Alipay, c.appId, ref);
    const Order &o = a.order;
    switch (a.outcome) {
    case Outcome::Reversed: {
        // The action is refund if any refund record on the order was made by a reversal.
        bool refunded = false;
        for (const RefundRecord &r : o.refunds)
            refunded = refunded || r.byReverse;
        c.reply.success()
            .set(QStringLiteral("trade_no"), o.transactionId)
            .set(QStringLiteral("out_trade_no"), o.outTradeNo)
            .set(QStringLiteral("retry_flag"), QStringLiteral("N"))
            .set(QStringLiteral("action"),
                 refunded ? QStringLiteral("refund") : QStringLiteral("close"));
        break;
    }
    // This is the only outcome that sets retry_flag to Y.
    case Outcome::ReverseRetry:
        c.reply.business(QStringLiteral("ACQ.SYSTEM_ERROR"), QStringLiteral("系统错误"))
            .set(QStringLiteral("retry_flag"), QStringLiteral("Y"));
        break;
    case Outcome::ReverseRefused:
        c.reply.business(QStringLiteral("ACQ.TRADE_STATUS_ERROR"), QStringLiteral("交易状态不合法"))
            .set(QStringLiteral("retry_flag"), QStringLiteral("N"));
        break;
    // Every other outcome, not-found included, answers ACQ.TRADE_NOT_EXIST with retry_flag N.
    default:
        c.reply.set(QStringLiteral("retry_flag"), QStringLiteral("N"));
        return tradeNotExist(c.reply);
    }
    return c.reply.finish(&o);
}

// The trade reference is checked before the refund amount, although both are read first; a zero or
// unparsable refund_amount is invalid.
PeerReply tradeRefund(const AlipayCall &c)
{
    const TradeRef ref = alipayTradeRef(c.biz);
    const std::optional<qint64> fee = parseYuan(bizText(c.biz, "refund_amount"));
    if (ref.outTradeNo.isEmpty() && ref.transactionId.isEmpty())
        return invalidParameter(c.reply, QStringLiteral("out_trade_no或trade_no"));
    if (!fee || *fee <= 0)
        return invalidParameter(c.reply, QStringLiteral("refund_amount"));
    // Without out_request_no the trade itself names its one refund.
    QString requestNo = bizText(c.biz, "out_request_no");
    if (requestNo.isEmpty())
        requestNo = ref.outTradeNo.isEmpty() ? ref.transactionId : ref.outTradeNo;
    // The outcomes distinguish a new refund, a repeat of the same request, and a conflicting reuse
    // of its number.
    const BookAnswer a = c.book.refund(PayService::Alipay, c.appId, ref, requestNo, -1, *fee);
    const Order &o = a.order;
    switch (a.outcome) {
    case Outcome::Refunded:
    case Outcome::RefundRepeated:
        c.reply.success()
            .set(QStringLiteral("trade_no"), o.transactionId)
            .set(QStringLiteral("out_trade_no"), o.outTradeNo)
            .set(QStringLiteral("buyer_logon_id"), kBuyer)
            .set(QStringLiteral("fund_change"),
                 a.outcome == Outcome::Refunded ? QStringLiteral("Y") : QStringLiteral("N"))
            .set(QStringLiteral("refund_fee"), formatYuan(o.refunded()))
            .set(QStringLiteral("gmt_refund_pay"), alipayTime(a.refunds.first().time));
        break;
    case Outcome::NotFound:
        return tradeNotExist(c.reply);
    case Outcome::NotRefundable:
        c.reply.business(QStringLiteral("ACQ.TRADE_STATUS_ERROR"),
                         QStringLiteral("交易状态不合法"));
        break;
    case Outcome::RefundMismatch:
        c.reply.business(QStringLiteral("ACQ.DISCORDANT_REPEAT_REQUEST"),
                         QStringLiteral("请求信息不一致"));
        break;
    case Outcome::OverAmount:
        c.reply.business(QStringLiteral("ACQ.REFUND_AMT_NOT_EQUAL_TOTAL"),
                         QStringLiteral("退款金额超限"));
        break;
    default: // refused
        c.reply.business(QStringLiteral("ACQ.SELLER_BALANCE_NOT_ENOUGH"),
                         QStringLiteral("卖家余额不足"));
        break;
    }
    return c.reply.finish(&o);
}

// Needs a trade reference and out_request_no. An unknown trade answers TRADE_NOT_EXIST, but an
// unknown refund on a known trade still answers 10000.
PeerReply refundQuery(const AlipayCall &c)
{
    const TradeRef ref = alipayTradeRef(c.biz);
    const QString requestNo = bizText(c.biz, "out_request_no");
    if ((ref.outTradeNo.isEmpty() && ref.transactionId.isEmpty()) || requestNo.isEmpty())
        return invalidParameter(c.reply, QStringLiteral("out_trade_no或trade_no，out_request_no"));
    const BookAnswer a = c.book.refundQuery(PayService::Alipay, c.appId, ref, requestNo, {});
    if (a.outcome == Outcome::NotFound)
        return tradeNotExist(c.reply);
    const Order &o = a.order;
    // A refund that is not found is answered with success and no refund amount.
    c.reply.success()
        .set(QStringLiteral("trade_no"), o.transactionId)
        .set(QStringLiteral("out_trade_no"), o.outTradeNo)
        .set(QStringLiteral("out_request_no"), requestNo);
    // Only a found refund adds its amounts and REFUND_SUCCESS, using the fee of the first refund
    // in the answer.
    if (a.outcome == Outcome::Found)
        c.reply.set(QStringLiteral("total_amount"), formatYuan(o.amount))
            .set(QStringLiteral("refund_amount"), formatYuan(a.refunds.first().fee))
            .set(QStringLiteral("refund_status"), QStringLiteral("REFUND_SUCCESS"));
    return c.reply.finish(&o);
}

using MethodHandler = PeerReply (*)(const AlipayCall &);
// Method table for handle, built once; membership in it also decides the response member name.
const QHash<QString, MethodHandler> &alipayMethods()
{
    static const QHash<QString, MethodHandler> methods{
        {QStringLiteral("alipay.trade.pay"), tradePay},
        {QStringLiteral("alipay.trade.query"), tradeQuery},
        {QStringLiteral("alipay.trade.cancel"), tradeCancel},
        {QStringLiteral("alipay.trade.refund"), tradeRefund},
        {QStringLiteral("alipay.trade.fastpay.refund.query"), refundQuery},
    };
    return methods;
}
} // namespace

// Loads the gateway private key and every app's public key once. m_keyError keeps only the first
// failure, so a broken gateway key hides later app key errors.
AlipayService::AlipayService(const Merchants &merchants, OrderBook &book)
    : m_merchants(merchants), m_book(book)
{
    // With no Alipay apps nothing is loaded, and isReady reports ready.
    if (merchants.alipay.isEmpty())
        return;
    m_gatewayKey = RsaKey::fromPrivatePem(merchants.alipayGatewayKeyPem, &m_keyError);
    for (const AlipayApp &app : merchants.alipay) {
        QString error;
        const RsaKey key = RsaKey::fromPublicPem(app.publicKeyPem, &error);
        if (key.isNull() && m_keyError.isEmpty())
            m_keyError = QStringLiteral("%1（应用 %2）").arg(error, app.appId);
        // Null keys are stored as well; handle refuses such an app id as invalid.
        m_appKeys.insert(app.appId, key);
    }
}

// error may be null; the result is true exactly when no key failed to load.
bool AlipayService::isReady(QString *error) const
{
    if (error)
        *error = m_keyError;
    return m_keyError.isEmpty();
}

// The comparison is exact, so any other path, even one with a trailing slash, is not handled.
bool AlipayService::handles(const QByteArray &path)
{
    return path == "/gateway.do";
}

// Reads query and body parameters, then checks encoding, method, app_id, sign_type, sign,
// timestamp, version, charset, signature and biz_content in that order. The first failure gets a
// signed 40001 (missing) or 40002 (invalid) reply. Only after every check passes is the method
// handler called.
PeerReply AlipayService::handle(const QByteArray &query, const QByteArray &body) const
{
    PayParams params;
    QString error;
    // Both parts go into one PayParams, so a name in both query and body fails as a duplicate; the
    // body is not read when the query fails.
    const bool read = parseForm(query, params, error) && parseForm(body, params, error);
    const QString method = params.value(QStringLiteral("method"));
    const bool known = alipayMethods().contains(method);
    const std::optional<RsaDigest> digest =
        alipaySignDigest(params.value(QStringLiteral("sign_type")));
    // The reply exists before any check so that refusals are signed too: an unknown method answers
    // under error_response, and a missing or unknown sign_type signs with SHA-256.
    AlipayReply reply(m_gatewayKey,
                      known ? alipayResponseName(method) : QStringLiteral("error_response"),
                      digest.value_or(RsaDigest::Sha256));
    // 40001 reads Missing Required Arguments and any other code Invalid Arguments; the summary
    // gains the method name, which may be empty.
    auto refuse = [&](const char *code, const QString &subCode, const QString &subMsg) {
        const QString c = QLatin1String(code);
        PeerReply r =
            reply
                .fail(c,
                      c == QLatin1String("40001") ? QStringLiteral("Missing Required Arguments")
                                                  : QStringLiteral("Invalid Arguments"),
                      subCode, subMsg)
                .finish();
        r.summary = QStringLiteral("method=%1 %2").arg(method, r.summary);
        return r;
    };
    if (!read)
        return refuse("40002", QStringLiteral("isv.invalid-parameter"), error);
    if (method.isEmpty())
        return refuse("40001", QStringLiteral("isv.missing-method"),
                      QStringLiteral("缺少方法名参数"));
    if (!known)
        return refuse("40002", QStringLiteral("isv.invalid-method"),
                      QStringLiteral("不存在的方法名"));
    const QString appId = params.value(QStringLiteral("app_id"));
    if (appId.isEmpty())
        return refuse("40001", QStringLiteral("isv.missing-app-id"),
                      QStringLiteral("缺少AppID参数"));
    // A null key, as stored for an app whose PEM failed to load, counts as an invalid app id.
    const RsaKey appKey = m_appKeys.value(appId);
    if (appKey.isNull())
        return refuse("40002", QStringLiteral("isv.invalid-app-id"),
                      QStringLiteral("无效的AppID参数"));
    // Checking for emptiness first makes an absent sign_type report as missing rather than
    // invalid, even though digest was computed earlier.
    if (params.value(QStringLiteral("sign_type")).isEmpty())
        return refuse("40001", QStringLiteral("isv.missing-signature-type"),
                      QStringLiteral("缺少签名类型参数"));
    if (!digest)
        return refuse("40002", QStringLiteral("isv.invalid-signature-type"),
                      QStringLiteral("无效的签名类型"));
    const QString sign = params.value(QStringLiteral("sign"));
    if (sign.isEmpty())
        return refuse("40001", QStringLiteral("isv.missing-signature"),
                      QStringLiteral("缺少签名参数"));
    const QString timestamp = params.value(QStringLiteral("timestamp"));
    if (timestamp.isEmpty())
        return refuse("40001", QStringLiteral("isv.missing-timestamp"),
                      QStringLiteral("缺少时间戳参数"));
    // Only the exact yyyy-MM-dd HH:mm:ss form is accepted; the time is not compared with the
    // clock.
    if (!QDateTime::fromString(timestamp, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        return refuse("40002", QStringLiteral("isv.invalid-timestamp"),
                      QStringLiteral("非法的时间戳参数"));
    if (params.value(QStringLiteral("version")).isEmpty())
        return refuse("40001", QStringLiteral("isv.missing-version"),
                      QStringLiteral("缺少版本参数"));
    const QString charset = params.value(QStringLiteral("charset"));
    // An absent charset is accepted; any other value besides utf-8, in any letter case, is
    // refused.
    if (!charset.isEmpty() && charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0)
        return refuse("40002", QStringLiteral("isv.invalid-charset"), QStringLiteral("字符集错误"));
    // Verifies the sorted name=value text of the parameters with the app's public key; the sign
    // text is passed as Latin-1 bytes.
    if (!appKey.verify(alipaySignText(params), sign.toLatin1(), *digest))
        return refuse("40002", QStringLiteral("isv.invalid-signature"),
                      QStringLiteral("验签出错，建议检查签名字符串或签名私钥与应用公钥是否匹配"));
    QJsonParseError parseError;
    // biz_content is parsed only after the signature holds; an absent or empty biz_content does
    // not parse as an object and is refused.
    const QJsonDocument biz =
        QJsonDocument::fromJson(params.value(QStringLiteral("biz_content")).toUtf8(), &parseError);
    if (!biz.isObject())
        return refuse("40002", QStringLiteral("isv.invalid-parameter"),
                      QStringLiteral("biz_content不是JSON对象"));
    const QJsonObject fields = biz.object();
    // method is known here, so value never yields a null handler; the handler finishes the reply
    // built above, keeping its member name and digest.
    PeerReply r = alipayMethods().value(method)({appId, fields, reply, m_book});
    // out_trade_no comes from biz_content and is empty when a call names the trade by trade_no
    // only.
    r.summary = QStringLiteral("method=%1 app_id=%2 out_trade_no=%3 %4")
                    .arg(method, appId, bizText(fields, "out_trade_no"), r.summary);
    return r;
}

} // namespace qel::paypeer

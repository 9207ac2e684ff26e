/*
 * Implements the WeChat scan-code client on TQelPayBase. Each API method starts a request with the
 * app and merchant IDs and adds its named values; PostRequest then signs them with the merchant
 * key, posts the XML body, and parses and verifies the reply into m_ret. The request lives in
 * m_send with the signing list m_para, and the reply in m_ret with m_retVerified; every result
 * accessor reads these, so they describe only the latest call. The base class's loops drive
 * queryOrder and reverseOrder, which turn this service's codes into order states and reverse
 * results.
 */
#include "modules/inpatient/billing/payments/wechat_pay.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>

namespace
{
// The reply field that also carries local failure text, so GetRetStr shows transport and parse
// errors the same way as the service's own communication errors.
const QString kReturnMsg = QStringLiteral("return_msg");

// Returns the first value with exactly this name. It is empty both when the name is absent and
// when its value is empty, so callers cannot tell the two apart.
QString valueOf(const TQelParams &params, const QString &name)
{
    for (const auto &p : params)
        if (p.first == name)
            return p.second;
    return {};
}

// Replaces the first entry of that name in place, else appends, so a name appears once in the
// request and keeps its first position.
void setValue(TQelParams &params, const QString &name, const QString &value)
{
    for (auto &p : params)
        if (p.first == name) {
            p.second = value;
            return;
        }
    params.append({name, value});
}
} // namespace

// Reads a flat reply of the form <xml><name>text</name>...</xml> into name-value pairs in document
// order. A doctype or entity reference, another root element, nesting below the second level,
// repeated names, more than 200 names or non-blank text outside a value is refused with an error
// text and false.
bool ParseWeChatXml(const QByteArray &body, TQelParams &out, QString &error)
{
    out.clear();
    // Checked before any parsing, so an oversized reply costs no XML work.
    if (body.size() > 256 * 1024) {
        error = QStringLiteral("应答过长");
        return false;
    }
    QXmlStreamReader r(body);
    QSet<QString> seen;
    int depth = 0;
    QString name;
    QString text;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        // Refusing any DTD or entity reference keeps the reply from declaring or expanding
        // entities.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            error = QStringLiteral("应答含有文档类型声明");
            return false;
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1 && r.name() != QLatin1String("xml")) {
                error = QStringLiteral("应答的根元素不是xml");
                return false;
            }
            if (depth > 2) {
                error = QStringLiteral("应答含有嵌套元素");
                return false;
            }
            if (depth == 2) {
                name = r.name().toString();
                text.clear();
                // A repeated name is refused because valueOf would read only the first copy while
                // WeChatSign would sign both.
                if (seen.contains(name) || seen.size() >= 200) {
                    error = QStringLiteral("应答的值重复或过多");
                    return false;
                }
                seen.insert(name);
            }
            break;
        // Text is appended because the reader may report one value's text in several Characters
        // tokens.
        case QXmlStreamReader::Characters:
            if (depth == 2)
                text += r.text();
            else if (!r.isWhitespace()) {
                error = QStringLiteral("应答含有多余的文本");
                return false;
            }
            break;
        // The pair is stored at the value's end tag, so <a></a> gives a with an empty value; depth
        // drops back to 1 for the next sibling.
        case QXmlStreamReader::EndElement:
            if (depth == 2)
                out.append({name, text});
            --depth;
            break;
        default:
            break;
        }
    }
    // On a reader error the pairs gathered so far are dropped.
    if (r.hasError()) {
        error = r.errorString();
        out.clear();
        return false;
    }
    return true;
}

// Signs the non-empty values other than sign: names are sorted case-insensitively (stable), joined
// as name=value&, and key=<merchant key> is appended. The result is MD5, or HMAC-SHA256 keyed with
// the same key when hmac is set, as upper-case hex. Example: b=2, a=1, c empty and key K give the
// text a=1&b=2&key=K.
QString WeChatSign(const TQelParams &params, const QByteArray &key, bool hmac)
{
    TQelParams sorted;
    for (const auto &p : params)
        if (!p.second.isEmpty() && p.first != QLatin1String("sign"))
            sorted.append(p);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    QByteArray text;
    for (const auto &p : sorted)
        text += p.first.toUtf8() + '=' + p.second.toUtf8() + '&';
    text += "key=" + key;
    const QByteArray digest =
        hmac ? QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha256)
             : QCryptographicHash::hash(text, QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex().toUpper());
}

// Default certificate and key file names, resolved inside the key folder like any set name.
TQelWeChatPay::TQelWeChatPay()
{
    m_pemFile = QStringLiteral("apiclient_cert.pem");
    m_keyFile = QStringLiteral("apiclient_Key.pem");
}

// An empty host leaves m_host as it was; the other settings go to the base class.
bool TQelWeChatPay::applySettings(const TQelPaySettings &settings)
{
    if (!settings.weChatPayHost.isEmpty())
        m_host = settings.weChatPayHost;
    return TQelPayBase::applySettings(settings);
}

QString TQelWeChatPay::xmlText(const TQelParams &params)
{
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml>");
    for (const auto &p : params)
        s += QStringLiteral("<%1>%2</%1>").arg(p.first, p.second.toHtmlEscaped());
    return s + QStringLiteral("</xml>");
}

// Includes the XML declaration, which PostRequest strips before posting.
QString TQelWeChatPay::GetSendContent() const
{
    return xmlText(m_send);
}

QString TQelWeChatPay::GetRetContent() const
{
    return xmlText(m_ret);
}

// Every name goes into the request whether empty or not, but only a non-empty value puts the name
// on the signing list, matching WeChatSign's rule of skipping empty values.
void TQelWeChatPay::AddPara(const QString &name, const QString &value)
{
    setValue(m_send, name, value);
    if (!value.isEmpty())
        m_para.append(name);
}

// Requests are always signed with MD5 and carry no sign_type; replies are checked with the type
// they name.
QString TQelWeChatPay::GetSign() const
{
    TQelParams signing;
    for (const QString &name : m_para)
        signing.append({name, valueOf(m_send, name)});
    return WeChatSign(signing, m_appKey, false);
}

// Must open every API call: it sets the URL, clears the previous request and signing list, and
// adds the two IDs first.
void TQelWeChatPay::startRequest(const QString &path)
{
    m_intUrl = m_host + path;
    m_para.clear();
    m_send.clear();
    AddPara(QStringLiteral("appid"), m_appId);
    AddPara(QStringLiteral("mch_id"), m_mchId);
}

// Leaves a reply holding only return_msg, so GetRetCode yields empty, IsRetSuccess is false and
// GetRetStr shows the message.
void TQelWeChatPay::failLocally(const QString &message)
{
    m_ret = {{kReturnMsg, message}};
    m_retVerified = false;
    m_retProblem.clear();
}

// Returns the name of the first field that ties the reply to another request. Example: asking
// about order A1 with 12.50 expected (1250 fen), a reply naming order A2 gives out_trade_no. A
// paid reply without total_fee gives total_fee, because its empty text differs from 1250.
QString TQelWeChatPay::bindingProblem() const
{
    // A communication failure names nothing; everything a business reply names must be
    // what was asked.
    if (valueOf(m_ret, QStringLiteral("return_code")) != QLatin1String("SUCCESS"))
        return {};
    // Compared only where both sides name a value, so a reply may omit a field unless the checks
    // below require it.
    for (const char *name : {"appid", "mch_id", "out_trade_no", "out_refund_no", "total_fee",
                             "refund_fee", "transaction_id"}) {
        const QString key = QString::fromLatin1(name);
        const QString asked = valueOf(m_send, key);
        const QString told = valueOf(m_ret, key);
        if (!asked.isEmpty() && !told.isEmpty() && asked != told)
            return key;
    }
    // Only a successful micropay, or a query whose trade_state is SUCCESS, counts as paid; only
    // then must the order number and the amount be present.
    const bool paid = valueOf(m_ret, QStringLiteral("result_code")) == QLatin1String("SUCCESS") &&
                      (m_intUrl.endsWith(QLatin1String("/pay/micropay")) ||
                       valueOf(m_ret, QStringLiteral("trade_state")) == QLatin1String("SUCCESS"));
    const QString order = valueOf(m_send, QStringLiteral("out_trade_no"));
    if (paid && valueOf(m_ret, QStringLiteral("out_trade_no")) != order && !order.isEmpty())
        return QStringLiteral("out_trade_no");
    // -1 when no amount was expected for this order number, which skips the amount check.
    const qint64 fen = expectedFen(order);
    const QString total = valueOf(m_ret, QStringLiteral("total_fee"));
    if (fen >= 0 && (!total.isEmpty() || paid) && total != QString::number(fen))
        return QStringLiteral("total_fee");
    return {};
}

bool TQelWeChatPay::PostRequest(bool useCert)
{
    // The sign is added last so it covers every value added before it. The previous reply and its
    // verified flag are cleared so a failure never leaves an old reply looking current.
    AddPara(QStringLiteral("sign"), GetSign());
    m_ret.clear();
    m_retVerified = false;
    QString body = GetSendContent();
    // Drops the XML declaration line, so the body starts at <xml>.
    body = body.mid(body.indexOf(QLatin1Char('\n')) + 1);
    QByteArray reply;
    // On transport failure the HTTP error becomes the reply's return_msg; lastPostFailure still
    // tells whether anything was sent.
    if (!post(m_intUrl, body.toUtf8(), reply, useCert)) {
        failLocally(LastHttpError());
        return false;
    }
    QString error;
    if (!ParseWeChatXml(reply, m_ret, error)) {
        failLocally(QStringLiteral("应答无法读取：") + error);
        return false;
    }
    const QString sign = valueOf(m_ret, QStringLiteral("sign"));
    // The reply names its own sign type; any other or missing value means MD5.
    const bool hmac = valueOf(m_ret, QStringLiteral("sign_type")) == QLatin1String("HMAC-SHA256");
    // The reply is verified only when its sign matches and acceptReply binds it to this request;
    // otherwise m_retProblem says why.
    m_retVerified =
        acceptReply(!sign.isEmpty() && sign == WeChatSign(m_ret, m_appKey, hmac), m_retProblem);
    return IsRetSuccess();
}

QString TQelWeChatPay::GetRetValue(const QString &sKey) const
{
    return valueOf(m_ret, sKey);
}

// The business result_code counts only once the communication return_code is SUCCESS; otherwise
// the communication code itself is returned.
QString TQelWeChatPay::GetRetCode() const
{
    const QString rc = GetRetValue(QStringLiteral("return_code"));
    if (rc.compare(QLatin1String("SUCCESS"), Qt::CaseInsensitive) == 0)
        return GetRetValue(QStringLiteral("result_code"));
    return rc;
}

bool TQelWeChatPay::IsRetSuccess() const
{
    return m_retVerified && GetRetCode().compare(QLatin1String("SUCCESS"), Qt::CaseInsensitive) == 0;
}

// Picks the text from one of three sources: the sign or binding problem for an unverified business
// reply, err_code_des for a verified one, or return_msg for a communication or local failure.
QString TQelWeChatPay::GetRetStr() const
{
    if (GetRetValue(QStringLiteral("return_code")).compare(QLatin1String("SUCCESS"),
                                                             Qt::CaseInsensitive) == 0) {
        if (!m_retVerified)
            return m_retProblem;
        return GetRetValue(QStringLiteral("err_code_des"));
    }
    return GetRetValue(kReturnMsg);
}

// Empty for an unverified reply, so an unproven transaction number is never passed on.
QString TQelWeChatPay::GetRetTransaction_id() const
{
    return m_retVerified ? GetRetValue(QStringLiteral("transaction_id")) : QString();
}

// Works through the outcomes in order. A fraction of a fen is Refused with nothing sent, and a
// verified success is Paid. A post that never left is Refused. A verified FAIL outside the open
// codes is reversed, then Refused. Anything else (unanswered, unverified or still paying) goes to
// resolveOrder's query-then-reverse loop.
bool TQelWeChatPay::API_micropay(const QString &out_trade_no, const QString &auth_code,
                                 Currency total_fee)
{
    m_outcome = TQelPayOutcome::None;
    m_refusal.clear();
    // Set before the amount check, so bindingProblem compares every later reply about this order,
    // follow-ups included, with this amount.
    ExpectOrder(out_trade_no, total_fee);
    qint64 fen = 0;
    if (!toFen(total_fee, fen)) {
        // Cleared so GetSendContent shows no earlier request for a call that built none.
        m_send.clear();
        failLocally(QStringLiteral("金额不能含有不足一分的零头：%1").arg(total_fee.toString()));
        m_outcome = TQelPayOutcome::Refused;
        return false;
    }
    startRequest(QStringLiteral("/pay/micropay"));
    AddPara(QStringLiteral("device_info"), m_deviceInfo);
    AddPara(QStringLiteral("nonce_str"), GetNonceStr());
    AddPara(QStringLiteral("out_trade_no"), out_trade_no);
    AddPara(QStringLiteral("total_fee"), QString::number(fen));
    AddPara(QStringLiteral("body"), m_productBody);
    AddPara(QStringLiteral("detail"), m_productDetail);
    AddPara(QStringLiteral("spbill_create_ip"), GetLocalIP());
    AddPara(QStringLiteral("auth_code"), auth_code);
    if (PostRequest(false)) {
        m_outcome = TQelPayOutcome::Paid;
        return true;
    }
    if (lastPostFailure() == PostFailure::NotSent) {
        m_outcome = TQelPayOutcome::Refused;
        return false;
    }
    // Codes that leave the payment open (or already paid): follow the order up.
    static const QStringList open{QStringLiteral("USERPAYING"), QStringLiteral("SYSTEMERROR"),
                                  QStringLiteral("BANKERROR"), QStringLiteral("ORDERPAID")};
    // Only a verified FAIL counts as a refusal; an unverified one is treated as unknown and
    // followed up.
    const bool refused = m_retVerified &&
                         GetRetCode().compare(QLatin1String("FAIL"), Qt::CaseInsensitive) == 0 &&
                         !open.contains(GetRetValue(QStringLiteral("err_code")));
    if (refused) {
        // The service's reason, before the reverse's reply replaces it.
        m_refusal = GetRetValue(QStringLiteral("err_code_des"));
        if (GetRetValue(QStringLiteral("err_code")) == QLatin1String("AUTHCODEEXPIRE"))
            m_refusal = QStringLiteral("支付授权码已过期！");
        // The outcome stays Refused whatever the reverse returns.
        reverseUntilDone(out_trade_no);
        m_outcome = TQelPayOutcome::Refused;
        return false;
    }
    m_outcome = resolveOrder(out_trade_no);
    return m_outcome == TQelPayOutcome::Paid;
}

// Resets the refund sum and answer first, so a sum from an earlier query never follows a new
// Refunded state. A failed query is NotPaid only on a verified ORDERNOTEXIST; any other failure is
// Unknown.
TQelPayBase::OrderState TQelWeChatPay::queryOrder(const QString &out_trade_no)
{
    m_refundedFen = -1;
    m_refundAnswer.clear();
    if (!API_orderquery(QString(), out_trade_no)) {
        if (m_retVerified && GetRetValue(QStringLiteral("err_code")) == QLatin1String("ORDERNOTEXIST"))
            return OrderState::NotPaid;
        return OrderState::Unknown;
    }
    const QString state = GetRetValue(QStringLiteral("trade_state"));
    if (state == QLatin1String("SUCCESS"))
        return OrderState::Paid;
    if (state == QLatin1String("REFUND")) {
        // The order query names no amount: the refund query of the order does.
        learnRefunds(out_trade_no);
        return OrderState::Refunded;
    }
    // An order already reversed (REVOKED) is reported as Closed, like one that closed unpaid.
    if (state == QLatin1String("CLOSED") || state == QLatin1String("REVOKED"))
        return OrderState::Closed;
    if (state == QLatin1String("PAYERROR"))
        return OrderState::NotPaid;
    // Any other state, an empty one included, is Open.
    return OrderState::Open;
}

// Sums the fees of refund entries 0 to refund_count-1 whose status is SUCCESS or PROCESSING.
// Example: SUCCESS 300, REFUNDCLOSE 500 and PROCESSING 200 give 500 fen. A count outside 1..50, a
// CHANGE entry, or a missing or non-positive fee leaves the sum at -1. The refund query replaces
// m_send and m_ret.
void TQelWeChatPay::learnRefunds(const QString &out_trade_no)
{
    if (!API_refundquery(QString(), out_trade_no, QString(), QString()))
        return;
    const int count = GetRetValue(QStringLiteral("refund_count")).toInt();
    if (count <= 0 || count > 50)
        return;
    qint64 sum = 0;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        const QString status = GetRetValue(QStringLiteral("refund_status_") + n);
        // CHANGE: the money left the merchant but did not reach the payer; a person settles
        // it with the service, so the amount is left unknown here.
        if (status == QLatin1String("CHANGE"))
            return;
        if (status != QLatin1String("SUCCESS") && status != QLatin1String("PROCESSING"))
            continue;
        bool ok = false;
        const qint64 fee = GetRetValue(QStringLiteral("refund_fee_") + n).toLongLong(&ok);
        if (!ok || fee <= 0)
            return;
        sum += fee;
    }
    if (sum <= 0)
        return;
    m_refundedFen = sum;
    // The verified refund query reply is kept as the answer RefundAnswer returns.
    m_refundAnswer = GetRetContent();
}

// Retry covers a verified reply asking to be called again (recall=Y) and any transport failure. An
// unverified or otherwise refused reply is Failed.
TQelPayBase::ReverseResult TQelWeChatPay::reverseOrder(const QString &out_trade_no)
{
    if (API_reverse(QString(), out_trade_no))
        return ReverseResult::Done;
    if (m_retVerified && GetRetValue(QStringLiteral("recall")) == QLatin1String("Y"))
        return ReverseResult::Retry;
    if (lastPostFailure() != PostFailure::None)
        return ReverseResult::Retry; // transport failure: the service may answer next time
    return ReverseResult::Failed;
}

// Empty arguments go into the body as empty elements but stay out of the sign.
bool TQelWeChatPay::API_orderquery(const QString &transaction_id, const QString &out_trade_no)
{
    startRequest(QStringLiteral("/pay/orderquery"));
    AddPara(QStringLiteral("transaction_id"), transaction_id);
    AddPara(QStringLiteral("nonce_str"), GetNonceStr());
    AddPara(QStringLiteral("out_trade_no"), out_trade_no);
    return PostRequest(false);
}

// Reverse, refund and refund query post with the client certificate; micropay, order query and
// bill download post without it.
bool TQelWeChatPay::API_reverse(const QString &transaction_id, const QString &out_trade_no)
{
    startRequest(QStringLiteral("/secapi/pay/reverse"));
    AddPara(QStringLiteral("transaction_id"), transaction_id);
    AddPara(QStringLiteral("nonce_str"), GetNonceStr());
    AddPara(QStringLiteral("out_trade_no"), out_trade_no);
    return PostRequest(true);
}

bool TQelWeChatPay::API_refund(const QString &transaction_id, const QString &out_trade_no,
                               const QString &out_refund_no, Currency total_fee,
                               Currency refund_fee)
{
    qint64 total = 0;
    qint64 fee = 0;
    // Both amounts are checked for fractions of a fen before anything is built; a failure sends
    // nothing and leaves only a local message.
    if (!toFen(total_fee, total) || !toFen(refund_fee, fee)) {
        m_send.clear();
        failLocally(QStringLiteral("金额不能含有不足一分的零头"));
        return false;
    }
    startRequest(QStringLiteral("/secapi/pay/refund"));
    AddPara(QStringLiteral("device_info"), m_deviceInfo);
    AddPara(QStringLiteral("nonce_str"), GetNonceStr());
    AddPara(QStringLiteral("transaction_id"), transaction_id);
    AddPara(QStringLiteral("out_trade_no"), out_trade_no);
    AddPara(QStringLiteral("out_refund_no"), out_refund_no);
    AddPara(QStringLiteral("total_fee"), QString::number(total));
    AddPara(QStringLiteral("refund_fee"), QString::number(fee));
    // The operator named is the merchant ID itself.
    AddPara(QStringLiteral("op_user_id"), m_mchId);
    return PostRequest(true);
}

bool TQelWeChatPay::API_refundquery(const QString &transaction_id, const QString &out_trade_no,
                                    const QString &refund_id, const QString &out_refund_no)
{
    startRequest(QStringLiteral("/secapi/pay/refundquery"));
    AddPara(QStringLiteral("device_info"), m_deviceInfo);
    AddPara(QStringLiteral("nonce_str"), GetNonceStr());
    AddPara(QStringLiteral("transaction_id"), transaction_id);
    AddPara(QStringLiteral("out_trade_no"), out_trade_no);
    AddPara(QStringLiteral("refund_id"), refund_id);
    AddPara(QStringLiteral("out_refund_no"), out_refund_no);
    return PostRequest(true);
}

// Looks for out_refund_no among at most 50 entries of the reply. SUCCESS or PROCESSING is Yes,
// CHANGE is Unknown, and any other status or no matching entry is No. A failed call is No only on
// a verified REFUNDNOTEXIST, else Unknown.
TQelPayBase::RefundState TQelWeChatPay::QueryRefund(const QString &transaction_id,
                                                    const QString &out_trade_no,
                                                    const QString &out_refund_no)
{
    if (!API_refundquery(transaction_id, out_trade_no, QString(), out_refund_no)) {
        if (m_retVerified &&
            GetRetValue(QStringLiteral("err_code")) == QLatin1String("REFUNDNOTEXIST"))
            return RefundState::No;
        return RefundState::Unknown;
    }
    const int count = GetRetValue(QStringLiteral("refund_count")).toInt();
    for (int i = 0; i < count && i < 50; ++i) {
        const QString n = QString::number(i);
        if (GetRetValue(QStringLiteral("out_refund_no_") + n) != out_refund_no)
            continue;
        const QString status = GetRetValue(QStringLiteral("refund_status_") + n);
        if (status == QLatin1String("SUCCESS") || status == QLatin1String("PROCESSING"))
            return RefundState::Yes;
        return status == QLatin1String("CHANGE") ? RefundState::Unknown : RefundState::No;
    }
    return RefundState::No;
}

// The bill download's reply goes through the same XML parsing and sign check as every other call.
bool TQelWeChatPay::API_downloadbill(const QString &bill_date)
{
    startRequest(QStringLiteral("/pay/downloadbill"));
    AddPara(QStringLiteral("device_info"), m_deviceInfo);
    AddPara(QStringLiteral("nonce_str"), GetNonceStr());
    AddPara(QStringLiteral("bill_date"), bill_date);
    return PostRequest(false);
}

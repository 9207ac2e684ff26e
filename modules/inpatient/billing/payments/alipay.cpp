/*
 * Builds, signs and sends Alipay open-API requests for bar-code charges, order queries, cancels,
 * refunds and refund queries, and reads back their signed replies. Each request starts with
 * InitRequest, which clears the per-request state; AddContent fills the business JSON and AddPara
 * the form parameters. finishRequest then packs the JSON into biz_content, signs the sorted plain
 * parameters through GetSign and RSASignText, and posts. PostRequest keeps only the method's
 * response member (or error_response) and the sign, cut as raw bytes by ReadAlipayReply, and
 * checks them with RSAVerifyBytes against the gateway key. The Get* readers and the order and
 * refund state methods read that kept member through response(), and failLocally writes a member
 * of its own so local failures read like gateway replies.
 */
#include "modules/inpatient/billing/payments/alipay.h"

#include "platform/vcl/date_time.h"
#include "platform/vcl/safe_path.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace
{
// Used for RSASignText's unreadable-key failure; GetSign reports the same text from its own
// literal when the key path cannot be resolved.
const QString kKeyUnreadable = QStringLiteral("读取RSA私钥文件失败！");

// These deleters let unique_ptr free the OpenSSL BIO, key and digest context on every return path,
// including the early failure returns below.
struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct PkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Never prompts: an encrypted key without a password is unreadable.
int noPassword(char *, int, int, void *)
{
    return 0;
}

// Parses one PEM key from memory: a private key when isPrivate, else a SubjectPublicKeyInfo public
// key. Null when the buffer cannot be wrapped, the text holds no such key, the key is encrypted
// (noPassword supplies none) or the key is not RSA.
KeyPtr readRsaKey(const QByteArray &pem, bool isPrivate)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    KeyPtr key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr)
                         : PEM_read_bio_PUBKEY(bio.get(), nullptr, noPassword, nullptr));
    // A valid non-RSA key, such as an EC key, is dropped here, so callers only ever get RSA keys.
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        key.reset();
    return key;
}

// Reads a whole file. Gives empty bytes for an empty path, a file that cannot be opened or one
// over 1 MiB; callers cannot tell these apart from an empty file, and readRsaKey then fails on the
// empty text.
QByteArray readSmallFile(const QString &path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return {};
    return f.readAll();
}

// Skips one JSON value at pos; false on a broken or too deep value.
bool skipValue(const QByteArray &t, qsizetype &pos, int depth);

// Only the four JSON whitespace characters count as blanks.
void skipBlanks(const QByteArray &t, qsizetype &pos)
{
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t' || t[pos] == '\r' || t[pos] == '\n'))
        ++pos;
}

// Moves pos past one JSON string starting at its quote, without decoding it. A backslash skips the
// next byte, so in "a\"b" the middle quote does not end the string. False when pos is not at a
// quote or no closing quote follows.
bool skipString(const QByteArray &t, qsizetype &pos)
{
    if (pos >= t.size() || t[pos] != '"')
        return false;
    for (++pos; pos < t.size(); ++pos) {
        if (t[pos] == '\\')
            ++pos;
        else if (t[pos] == '"') {
            ++pos;
            return true;
        }
    }
    return false;
}

// Containers are walked element by element, recursing with depth + 1. Anything else is a bare
// scalar run up to the next comma, closing bracket or blank, and its spelling is not checked, so
// ReadAlipayReply relies on its QJsonDocument check for validity and uses this only to find value
// boundaries.
bool skipValue(const QByteArray &t, qsizetype &pos, int depth)
{
    // Caps recursion so deeply nested input cannot exhaust the stack. ReadAlipayReply starts
    // member values at depth 1, so they may nest 64 levels, counting the value itself.
    if (depth > 64)
        return false;
    skipBlanks(t, pos);
    if (pos >= t.size())
        return false;
    const char c = t[pos];
    if (c == '"')
        return skipString(t, pos);
    if (c == '{' || c == '[') {
        const char close = c == '{' ? '}' : ']';
        ++pos;
        skipBlanks(t, pos);
        // An empty container such as {} or [] closes at once; the loop below would otherwise
        // demand an element.
        if (pos < t.size() && t[pos] == close) {
            ++pos;
            return true;
        }
        for (;;) {
            // Object members need a string key and a colon before their value; array elements go
            // straight to the value.
            if (c == '{') {
                skipBlanks(t, pos);
                if (!skipString(t, pos))
                    return false;
                skipBlanks(t, pos);
                if (pos >= t.size() || t[pos] != ':')
                    return false;
                ++pos;
            }
            if (!skipValue(t, pos, depth + 1))
                return false;
            skipBlanks(t, pos);
            if (pos >= t.size())
                return false;
            if (t[pos] == close) {
                ++pos;
                return true;
            }
            if (t[pos] != ',')
                return false;
            ++pos;
        }
    }
    const qsizetype start = pos;
    while (pos < t.size() && t[pos] != ',' && t[pos] != '}' && t[pos] != ']' && t[pos] != ' ' &&
           t[pos] != '\t' && t[pos] != '\r' && t[pos] != '\n')
        ++pos;
    // An empty run fails. This catches a missing value, such as the trailing comma in [1,], where
    // the scan stops at once on ']'.
    return pos > start;
}
} // namespace

// Signs only when keyFile names a key; an empty name returns true with an empty sign. The first
// EVP_DigestSign call passes no buffer and only reports the maximum sign length. The second fills
// a buffer of that size, and the length is then trimmed to what was written.
bool RSASignText(const QString &keyFile, const QString &text, QString &sign, QString &error)
{
    sign.clear();
    if (keyFile.isEmpty())
        return true;
    const KeyPtr key = readRsaKey(readSmallFile(keyFile), true);
    if (!key) {
        error = kKeyUnreadable;
        return false;
    }
    const QByteArray data = text.toUtf8();
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size())) != 1) {
        error = QStringLiteral("RSA签名失败");
        return false;
    }
    // Sized by the key, so keys longer than 1024 bits fit.
    QByteArray out(qsizetype(length), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size())) != 1) {
        error = QStringLiteral("RSA签名失败");
        return false;
    }
    out.resize(qsizetype(length));
    // Base64 output is ASCII, so the Latin-1 conversion keeps it byte for byte.
    sign = QString::fromLatin1(out.toBase64());
    return true;
}

// Decodes the sign strictly, so any non-Base64 character or an empty sign fails before OpenSSL is
// called. Returns true only when EVP_DigestVerify confirms the SHA-1 sign over exactly the given
// bytes.
bool RSAVerifyBytes(const QByteArray &publicKeyPem, const QByteArray &data,
                    const QByteArray &signBase64)
{
    const KeyPtr key = readRsaKey(publicKeyPem, false);
    const auto decoded =
        QByteArray::fromBase64Encoding(signBase64, QByteArray::AbortOnBase64DecodingErrors);
    if (!key || !decoded || decoded.decoded.isEmpty())
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(),
                            reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
                            size_t(decoded.decoded.size()),
                            reinterpret_cast<const unsigned char *>(data.constData()),
                            size_t(data.size())) == 1;
}

// Validates the whole reply with QJsonDocument first, then walks the top-level object by hand with
// the skip helpers so each member's value is cut out as its exact bytes. Every member name is
// collected to reject duplicates. The wanted member's bytes go to rawValue and the sign member's
// decoded string to sign, in whatever order they appear.
bool ReadAlipayReply(const QByteArray &reply, const QString &member, QByteArray &rawValue,
                     QString &sign, QString &error)
{
    rawValue.clear();
    sign.clear();
    // The parser checks the text; the values are then taken from its bytes, member by
    // member, so what is read is exactly what the sign covers.
    if (!QJsonDocument::fromJson(reply).isObject()) {
        error = QStringLiteral("应答不是JSON对象");
        return false;
    }
    const QByteArray wanted = member.toUtf8();
    QSet<QString> names;
    bool found = false;
    qsizetype pos = 0;
    skipBlanks(reply, pos);
    if (pos >= reply.size() || reply[pos] != '{') {
        error = QStringLiteral("应答不是JSON对象");
        return false;
    }
    ++pos;
    for (;;) {
        skipBlanks(reply, pos);
        // A break below ends the walk early; the found check after the loop decides the result, so
        // a member already read is kept.
        if (pos < reply.size() && reply[pos] == '}')
            break;
        const qsizetype nameStart = pos;
        if (!skipString(reply, pos))
            break;
        // The raw name is decoded by parsing it inside a one-element array. A name written with
        // escapes therefore compares equal to the same name written plainly, and cannot slip past
        // the duplicate check or the member match.
        const QJsonDocument nameDoc =
            QJsonDocument::fromJson("[" + reply.mid(nameStart, pos - nameStart) + "]");
        const QString name = nameDoc.isArray() ? nameDoc.array().at(0).toString() : QString();
        // A name given twice could carry an unsigned twin of the signed member.
        if (names.contains(name)) {
            error = QStringLiteral("应答含有重复的成员%1").arg(name);
            rawValue.clear();
            sign.clear();
            return false;
        }
        names.insert(name);
        skipBlanks(reply, pos);
        if (pos >= reply.size() || reply[pos] != ':')
            break;
        ++pos;
        skipBlanks(reply, pos);
        const qsizetype valueStart = pos;
        // Depth starts at 1 for a top-level member, so skipValue fails on values nesting past 64
        // levels.
        if (!skipValue(reply, pos, 1))
            break;
        const QByteArray value = reply.mid(valueStart, pos - valueStart);
        if (name.toUtf8() == wanted) {
            rawValue = value;
            found = true;
        } else if (name == QLatin1String("sign")) {
            const QJsonDocument v = QJsonDocument::fromJson("[" + value + "]");
            sign = v.isArray() ? v.array().at(0).toString() : QString();
        }
        skipBlanks(reply, pos);
        if (pos >= reply.size() || reply[pos] != ',')
            break;
        ++pos;
    }
    // The member must exist and its bytes must parse as a JSON object; a string or array under the
    // member name is refused like a missing one.
    if (!found || !QJsonDocument::fromJson(rawValue).isObject()) {
        rawValue.clear();
        error = QStringLiteral("应答缺少%1").arg(member);
        return false;
    }
    return true;
}

// GetSign passes m_pemFile through KeyFilePath before signing.
TQelAliPay::TQelAliPay()
{
    m_payMethod = TQelPayMethod::rpmAli;
    m_pemFile = QStringLiteral("rsa_private_key");
}

// Keeps the file's bytes only when they parse as an RSA public key. Otherwise the stored key is
// cleared, so a bad file also discards any key set earlier, and PostRequest then verifies nothing.
bool TQelAliPay::setAlipayPublicKeyFile(const QString &path)
{
    m_gatewayKeyPem = readSmallFile(path);
    if (!readRsaKey(m_gatewayKeyPem, false))
        m_gatewayKeyPem.clear();
    return !m_gatewayKeyPem.isEmpty();
}

// An empty gateway or key file in the settings leaves the current value. The base settings are
// applied even when the key file fails, and the result is false if either part fails.
bool TQelAliPay::applySettings(const TQelPaySettings &settings)
{
    if (!settings.alipayGateway.isEmpty())
        m_gateway = settings.alipayGateway;
    const bool keyOk =
        settings.alipayPublicKeyFile.isEmpty() || setAlipayPublicKeyFile(settings.alipayPublicKeyFile);
    return TQelPayBase::applySettings(settings) && keyOk;
}

// Formats whole fen as yuan with two decimals: 12345 gives "123.45", and 5 gives "  0.05", which
// is trimmed to "0.05".
QString TQelAliPay::yuanText(qint64 fen)
{
    return QString::asprintf("%3lld.%02lld", fen / 100, fen % 100).trimmed();
}

// Must open every request: it clears the previous parameters, business JSON and sign inputs, and
// points the post at the current gateway. The six common parameters are added first, so they lead
// the posted form in this order; the timestamp comes from NowQ at call time.
void TQelAliPay::InitRequest(const QString &method)
{
    m_method = method;
    m_sendPara.clear();
    m_intUrl = m_gateway;
    m_para.clear();
    m_kivJson = {};
    m_contentJson = {};
    AddPara(QStringLiteral("app_id"), m_appId);
    AddPara(QStringLiteral("method"), method);
    AddPara(QStringLiteral("charset"), QStringLiteral("utf-8"));
    AddPara(QStringLiteral("sign_type"), QStringLiteral("RSA"));
    AddPara(QStringLiteral("timestamp"), NowQ().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    AddPara(QStringLiteral("version"), QStringLiteral("1.0"));
}

void TQelAliPay::AddContent(const QString &name, const QString &value)
{
    // Names are lower-cased, and a later value for the same name replaces the earlier one; every
    // value is sent as a JSON string.
    m_contentJson.insert(name.toLower(), value);
}

// Records each parameter three ways. It is appended to the URL-encoded form body in call order,
// stored with its plain value in m_kivJson for signing and display, and, when the value is
// non-empty, listed in m_para as a name to sign. AddPara("App_ID", "a b") appends app_id=a+b.
void TQelAliPay::AddPara(const QString &name, const QString &value)
{
    const QString n = name.toLower();
    if (!m_sendPara.isEmpty())
        m_sendPara += QLatin1Char('&');
    m_sendPara += n + QLatin1Char('=') + qel::pay::URLEncodeUTF8(value);
    m_kivJson.insert(n, value);
    if (!value.isEmpty())
        m_para.append(n);
}

// Builds the signed text from m_para: sign is removed, names are sorted case-insensitively
// (stably), empty values are skipped, and plain, unencoded values are joined as name=value with
// '&', e.g. app_id=X&biz_content={...}&charset=utf-8.
bool TQelAliPay::GetSign(QString &sign)
{
    QStringList names = m_para;
    names.removeAll(QStringLiteral("sign"));
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList pieces;
    for (const QString &n : names) {
        const QString v = m_kivJson.value(n).toString();
        if (!v.isEmpty())
            pieces << n + QLatin1Char('=') + v;
    }
    QString error;
    const QString keyPath = KeyFilePath(m_pemFile);
    // A key name that does not resolve to a path fails before signing. An empty m_pemFile instead
    // lets RSASignText return an empty sign, and the request goes on.
    if (!m_pemFile.isEmpty() && keyPath.isEmpty()) {
        failLocally(QStringLiteral("读取RSA私钥文件失败！"));
        m_lastAnswered = true;
        return false;
    }
    if (!RSASignText(keyPath, pieces.join(QLatin1Char('&')), sign, error)) {
        failLocally(error);
        m_lastAnswered = true;
        return false;
    }
    return true;
}

// The member name comes from the method with dots made underscores, so alipay.trade.pay reads
// alipay_trade_pay_response. When that member is absent, error_response is read instead; an empty
// object results when neither is there.
QJsonObject TQelAliPay::response() const
{
    const QString member = QString(m_method).replace(QLatin1Char('.'), QLatin1Char('_')) +
                           QStringLiteral("_response");
    if (m_retJson.contains(member))
        return m_retJson.value(member).toObject();
    return m_retJson.value(QStringLiteral("error_response")).toObject();
}

// Writes a reply of its own under the method's member, holding only msg, so GetRetStr shows the
// message, GetRetCode is empty and IsRetSuccess is false. Clearing m_retProblem lets GetRetStr
// show this message rather than an older verification problem.
void TQelAliPay::failLocally(const QString &message)
{
    const QString member = QString(m_method).replace(QLatin1Char('.'), QLatin1Char('_')) +
                           QStringLiteral("_response");
    m_retJson = {{member, QJsonObject{{QStringLiteral("msg"), message}}}};
    m_retVerified = false;
    m_retProblem.clear();
}

// biz_content is added before GetSign so the business JSON is covered by the sign. sign is added
// afterwards, so it is sent but never signed. A signing failure returns before anything is posted.
bool TQelAliPay::finishRequest()
{
    AddPara(QStringLiteral("biz_content"),
            QString::fromUtf8(QJsonDocument(m_contentJson).toJson(QJsonDocument::Compact)));
    QString sign;
    if (!GetSign(sign))
        return false;
    AddPara(QStringLiteral("sign"), sign);
    return PostRequest();
}

bool TQelAliPay::PostRequest()
{
    // Clears the last reply first, so a failure on any path below never leaves an earlier verified
    // reply readable.
    m_retJson = {};
    m_retVerified = false;
    m_retProblem.clear();
    QByteArray reply;
    // A transport failure becomes a local reply carrying the client's error text.
    if (!post(m_intUrl, m_sendPara.toUtf8(), reply, false)) {
        failLocally(LastHttpError());
        return false;
    }
    QString member = QString(m_method).replace(QLatin1Char('.'), QLatin1Char('_')) +
                     QStringLiteral("_response");
    QByteArray raw;
    QString sign;
    QString error;
    // A reply without the method's member is read again for error_response. A duplicate-member
    // refusal is final and not retried under the other name.
    if (!ReadAlipayReply(reply, member, raw, sign, error)) {
        QString second;
        member = QStringLiteral("error_response");
        if (error.startsWith(QStringLiteral("应答含有重复")) ||
            !ReadAlipayReply(reply, member, raw, sign, second)) {
            // The reported reason is the first read's error, not that of the error_response
            // attempt.
            failLocally(QStringLiteral("应答无法读取：") + error);
            return false;
        }
    }
    // Only the signed member is kept: nothing outside the sign is ever read.
    m_retJson = {{member, QJsonDocument::fromJson(raw).object()}, {QStringLiteral("sign"), sign}};
    // Verification needs a gateway key and a non-empty sign, and is made over the member's raw
    // bytes as they stood in the reply. acceptReply receives that outcome and m_retProblem, and
    // its result becomes m_retVerified.
    m_retVerified = acceptReply(!m_gatewayKeyPem.isEmpty() && !sign.isEmpty() &&
                                    RSAVerifyBytes(m_gatewayKeyPem, raw, sign.toLatin1()),
                                m_retProblem);
    return IsRetSuccess();
}

// Compares the reply with the request and returns the name of the first field that disagrees, or
// empty when none does. Order, trade and request numbers are compared only when both sides carry
// them. Numbers in the reply are written with two decimals, so 12.5 compares as "12.50".
QString TQelAliPay::bindingProblem() const
{
    const QJsonObject biz = m_contentJson;
    const QJsonObject r = response();
    auto text = [](const QJsonValue &v) {
        return v.isDouble() ? QString::number(v.toDouble(), 'f', 2) : v.toString();
    };
    for (const char *name : {"out_trade_no", "trade_no", "out_request_no"}) {
        const QString key = QString::fromLatin1(name);
        const QString asked = biz.value(key).toString();
        const QString told = text(r.value(key));
        if (!asked.isEmpty() && !told.isEmpty() && asked != told)
            return key;
    }
    const QString status = r.value(QStringLiteral("trade_status")).toString();
    // A reply counts as paid when code is 10000 and the method is the charge itself or the trade
    // status is success or finished. A paid reply must echo the request's order number, and a
    // missing one counts as a mismatch.
    const bool paid =
        text(r.value(QStringLiteral("code"))) == QLatin1String("10000") &&
        (m_method == QLatin1String("alipay.trade.pay") ||
         status == QLatin1String("TRADE_SUCCESS") || status == QLatin1String("TRADE_FINISHED"));
    const QString order = biz.value(QStringLiteral("out_trade_no")).toString();
    if (paid && !order.isEmpty() && text(r.value(QStringLiteral("out_trade_no"))) != order)
        return QStringLiteral("out_trade_no");
    const QString total = text(r.value(QStringLiteral("total_amount")));
    const QString askedTotal = biz.value(QStringLiteral("total_amount")).toString();
    if (!askedTotal.isEmpty() && !total.isEmpty() && askedTotal != total)
        return QStringLiteral("total_amount");
    // When expectedFen gives an amount for this order, a paid reply, or one naming a total, must
    // show exactly that amount. 12345 fen expects "123.45", so "123.4", or no total on a paid
    // reply, returns total_amount.
    const qint64 fen = expectedFen(order);
    if (fen >= 0 && (paid || !total.isEmpty()) && total != yuanText(fen))
        return QStringLiteral("total_amount");
    return {};
}

// Shows the plain parameter values with the sign, not the URL-encoded body.
QString TQelAliPay::GetSendContent() const
{
    return QString::fromUtf8(QJsonDocument(m_kivJson).toJson(QJsonDocument::Compact));
}

QString TQelAliPay::GetRetContent() const
{
    return QString::fromUtf8(QJsonDocument(m_retJson).toJson(QJsonDocument::Compact));
}

// Keys are lower-cased before lookup. Numbers are printed with up to 15 significant digits, so
// 10000 gives "10000" and 123.45 gives "123.45". Objects, arrays, null and missing keys give an
// empty string.
QString TQelAliPay::GetRetValue(const QString &sKey) const
{
    const QJsonValue v = response().value(sKey.toLower());
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QString TQelAliPay::GetRetCode() const
{
    return GetRetValue(QStringLiteral("code"));
}

// An unverified reply with a recorded problem reports that problem instead of the gateway's
// message. Otherwise a message other than SUCCESS is followed by a line with sub_msg.
QString TQelAliPay::GetRetStr() const
{
    const QString msg = GetRetValue(QStringLiteral("msg"));
    if (!m_retVerified && !m_retProblem.isEmpty())
        return m_retProblem;
    if (msg.compare(QLatin1String("SUCCESS"), Qt::CaseInsensitive) == 0)
        return msg;
    return msg + QLatin1Char('\n') + GetRetValue(QStringLiteral("sub_msg"));
}

// A reply that did not verify is never a success, whatever its msg says.
bool TQelAliPay::IsRetSuccess() const
{
    return m_retVerified &&
           GetRetValue(QStringLiteral("msg")).compare(QLatin1String("SUCCESS"),
                                                       Qt::CaseInsensitive) == 0;
}

// The gateway's trade number is given out only from a verified reply.
QString TQelAliPay::GetRetTransaction_id() const
{
    return m_retVerified ? GetRetValue(QStringLiteral("trade_no")) : QString();
}

// Resets outcome and refusal, records the expected order, then posts the charge. A verified
// refusal ends as Refused with the gateway's reason. Open codes, unverified replies and transport
// failures not marked NotSent are settled through resolveOrder.
bool TQelAliPay::API_micropay(const QString &out_trade_no, const QString &auth_code,
                              Currency total_fee)
{
    m_outcome = TQelPayOutcome::None;
    m_refusal.clear();
    ExpectOrder(out_trade_no, total_fee);
    InitRequest(QStringLiteral("alipay.trade.pay"));
    qint64 fen = 0;
    // InitRequest runs before this check, so failLocally files the amount message under the pay
    // method's member.
    if (!toFen(total_fee, fen)) {
        failLocally(QStringLiteral("金额不能含有不足一分的零头：%1").arg(total_fee.toString()));
        m_outcome = TQelPayOutcome::Refused;
        return false;
    }
    AddContent(QStringLiteral("out_trade_no"), out_trade_no);
    AddContent(QStringLiteral("scene"), QStringLiteral("bar_code"));
    AddContent(QStringLiteral("auth_code"), auth_code);
    AddContent(QStringLiteral("total_amount"), yuanText(fen));
    AddContent(QStringLiteral("subject"), m_productBody);
    AddContent(QStringLiteral("body"), m_productDetail);
    AddContent(QStringLiteral("store_id"), m_deviceInfo);
    AddContent(QStringLiteral("terminal_id"), GetLocalIP());
    if (finishRequest()) {
        m_outcome = TQelPayOutcome::Paid;
        return true;
    }
    if (m_kivJson.value(QStringLiteral("sign")).toString().isEmpty() && !m_pemFile.isEmpty()) {
        m_outcome = TQelPayOutcome::Refused; // the key could not be read: nothing was sent
        return false;
    }
    // A post reported as NotSent is settled as Refused here, without any follow-up query.
    if (lastPostFailure() == PostFailure::NotSent) {
        m_outcome = TQelPayOutcome::Refused;
        return false;
    }
    // Codes that leave the payment open (or already paid): follow the order up.
    const QString code = GetRetCode();
    const bool open = code == QLatin1String("10003") || code == QLatin1String("20000") ||
                      code == QLatin1String("10000") ||
                      GetRetValue(QStringLiteral("sub_code")) == QLatin1String("ACQ.TRADE_HAS_SUCCESS");
    // Only a verified answer may refuse; an unverified one, even with a refusal code, goes on to
    // resolveOrder.
    if (m_retVerified && !open) {
        // The refusal text prefers sub_msg and falls back to msg.
        m_refusal = GetRetValue(QStringLiteral("sub_msg"));
        if (m_refusal.isEmpty())
            m_refusal = GetRetValue(QStringLiteral("msg"));
        m_outcome = TQelPayOutcome::Refused;
        return false;
    }
    m_outcome = resolveOrder(out_trade_no);
    return m_outcome == TQelPayOutcome::Paid;
}

// Resets the refund figures first, so they stay -1 and empty unless this query finds a fully
// returned payment. A verified TRADE_NOT_EXIST means no such order; any other failure, including
// an unverified reply, gives Unknown.
TQelPayBase::OrderState TQelAliPay::queryOrder(const QString &out_trade_no)
{
    m_refundedFen = -1;
    m_refundAnswer.clear();
    if (!API_orderquery(QString(), out_trade_no)) {
        if (m_retVerified && GetRetValue(QStringLiteral("sub_code")) == QLatin1String("ACQ.TRADE_NOT_EXIST"))
            return OrderState::NotPaid;
        return OrderState::Unknown;
    }
    const QString status = GetRetValue(QStringLiteral("trade_status"));
    if (status == QLatin1String("TRADE_SUCCESS") || status == QLatin1String("TRADE_FINISHED"))
        return OrderState::Paid;
    if (status == QLatin1String("TRADE_CLOSED")) {
        // Closed after the payer paid: the whole amount went back (refunded in full, or
        // cancelled with the money returned). A partial refund leaves TRADE_SUCCESS, which
        // this query cannot tell apart.
        Currency paid;
        // Payment is judged from a pay date or a receipt amount above zero; a closed order with
        // neither was never paid.
        const bool wasPaid =
            !GetRetValue(QStringLiteral("send_pay_date")).isEmpty() ||
            (Currency::tryParse(GetRetValue(QStringLiteral("receipt_amount")), paid) &&
             paid > Currency());
        if (!wasPaid)
            return OrderState::Closed;
        Currency total;
        qint64 fen = 0;
        // The refunded amount is the order total in whole fen: total_amount 123.45 gives 12345. An
        // unparseable, sub-fen or zero total still gives Refunded, but without a figure.
        if (Currency::tryParse(GetRetValue(QStringLiteral("total_amount")), total) &&
            toFen(total, fen) && fen > 0) {
            m_refundedFen = fen;
            m_refundAnswer = GetRetContent();
        }
        return OrderState::Refunded;
    }
    // Any other trade status leaves the order Open.
    return OrderState::Open;
}

// Cancels by order number only. Gives Retry when a verified reply sets retry_flag Y or any
// transport failure was recorded, and Failed otherwise.
TQelPayBase::ReverseResult TQelAliPay::reverseOrder(const QString &out_trade_no)
{
    if (API_reverse(QString(), out_trade_no))
        return ReverseResult::Done;
    if (m_retVerified && GetRetValue(QStringLiteral("retry_flag")) == QLatin1String("Y"))
        return ReverseResult::Retry;
    if (lastPostFailure() != PostFailure::None)
        return ReverseResult::Retry;
    return ReverseResult::Failed;
}

// As in queryOrder, only a verified TRADE_NOT_EXIST counts as a definite No. A successful query
// with an empty refund status is taken as REFUND_SUCCESS.
TQelPayBase::RefundState TQelAliPay::QueryRefund(const QString &transaction_id,
                                                 const QString &out_trade_no,
                                                 const QString &out_refund_no)
{
    if (!API_refundquery(QString(), out_trade_no, transaction_id, out_refund_no)) {
        if (m_retVerified &&
            GetRetValue(QStringLiteral("sub_code")) == QLatin1String("ACQ.TRADE_NOT_EXIST"))
            return RefundState::No;
        return RefundState::Unknown;
    }
    // A refund the gateway does not know is answered as success without an amount.
    if (GetRetValue(QStringLiteral("refund_amount")).isEmpty())
        return RefundState::No;
    const QString status = GetRetValue(QStringLiteral("refund_status"));
    return status.isEmpty() || status == QLatin1String("REFUND_SUCCESS") ? RefundState::Yes
                                                                         : RefundState::No;
}

// The two extra form parameters are added before finishRequest, so they are signed like the common
// ones. An empty trade_no is still put into biz_content as an empty string.
bool TQelAliPay::API_orderquery(const QString &transaction_id, const QString &out_trade_no)
{
    InitRequest(QStringLiteral("alipay.trade.query"));
    AddContent(QStringLiteral("out_trade_no"), out_trade_no);
    AddContent(QStringLiteral("trade_no"), transaction_id);
    AddPara(QStringLiteral("alipay_sdk"), QStringLiteral("alipay-sdk-java-dynamicVersionNo"));
    AddPara(QStringLiteral("format"), QStringLiteral("json"));
    return finishRequest();
}

bool TQelAliPay::API_reverse(const QString &transaction_id, const QString &out_trade_no)
{
    InitRequest(QStringLiteral("alipay.trade.cancel"));
    AddContent(QStringLiteral("out_trade_no"), out_trade_no);
    AddContent(QStringLiteral("trade_no"), transaction_id);
    return finishRequest();
}

// InitRequest comes before the amount check, so a sub-fen refund is reported under the refund
// method's member. The refund is sent as yuan text, e.g. 500 fen as "5.00".
bool TQelAliPay::API_refund(const QString &transaction_id, const QString &out_trade_no,
                            const QString &out_refund_no, Currency, Currency refund_fee)
{
    InitRequest(QStringLiteral("alipay.trade.refund"));
    qint64 fen = 0;
    if (!toFen(refund_fee, fen)) {
        failLocally(QStringLiteral("金额不能含有不足一分的零头：%1").arg(refund_fee.toString()));
        return false;
    }
    AddContent(QStringLiteral("out_trade_no"), out_trade_no);
    AddContent(QStringLiteral("trade_no"), transaction_id);
    AddContent(QStringLiteral("refund_amount"), yuanText(fen));
    AddContent(QStringLiteral("refund_reason"), QStringLiteral("退款"));
    AddContent(QStringLiteral("out_request_no"), out_refund_no);
    AddContent(QStringLiteral("operator_id"), m_mchId);
    AddContent(QStringLiteral("store_id"), m_deviceInfo);
    AddContent(QStringLiteral("terminal_id"), GetLocalIP());
    return finishRequest();
}

// QueryRefund passes its transaction id in the third slot, so that is the value sent as trade_no.
bool TQelAliPay::API_refundquery(const QString &, const QString &out_trade_no,
                                 const QString &refund_id, const QString &out_refund_no)
{
    InitRequest(QStringLiteral("alipay.trade.fastpay.refund.query"));
    AddContent(QStringLiteral("trade_no"), refund_id);
    AddContent(QStringLiteral("out_trade_no"), out_trade_no);
    AddContent(QStringLiteral("out_request_no"), out_refund_no);
    return finishRequest();
}

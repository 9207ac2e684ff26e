/*
 * Builds signed WeChat and Alipay request bodies as the payment clients send them, and reads and
 * checks the peer's replies. weChatBody and alipayForm each fill a PayParams with fixed
 * test-merchant fields, add the caller's fields, sign the whole set last and serialise it as XML
 * or as a percent-encoded form. micropayBody, alipayBody and payBiz only supply typical fields to
 * those two. On the reply side, readWeChat and alipayResponse turn a body into fields, weChatCode
 * and alipayCode reduce them to one comparable code, and weChatSigned and alipaySigned recheck the
 * signature. inflateBody unpacks a compressed body before any reader sees it.
 */
#pragma once
// Requests as the payment clients send them, and readers of the peer's replies, for the
// peer's tests. Signing goes through the peer's own signers, which sign_test.cpp checks
// against OpenSSL directly.

#include "peers/paypeer/alipay_message.h"
#include "peers/paypeer/wechat_message.h"
#include "tests/core/text/print_qstring.h"
#include "tests/support/payment_peer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <initializer_list>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zlib.h>

namespace paytest
{

using qel::paypeer::PayParams;

// appid, mch_id and nonce_str of the test merchant, then fields; signed with apiKey.
inline QByteArray weChatBody(std::initializer_list<QPair<QString, QString>> fields,
                             const QString &mchId = qeltest::kWeChatMchId,
                             const QByteArray &apiKey = qeltest::kWeChatApiKey,
                             qel::paypeer::WeChatSignType type = qel::paypeer::WeChatSignType::Md5)
{
    PayParams p;
    // The app id follows the merchant: the test merchant's own mch_id gets its app id, and any
    // other mch_id gets the other test app id.
    p.set(QStringLiteral("appid"),
          mchId == qeltest::kWeChatMchId ? qeltest::kWeChatAppId : qeltest::kOtherWeChatAppId);
    p.set(QStringLiteral("mch_id"), mchId);
    p.set(QStringLiteral("nonce_str"), QStringLiteral("5K8264ILTKCH16CQ2502SI8ZNMTM67VS"));
    // sign_type goes in before signing, so an HMAC-SHA256 request carries it inside the signed
    // set; an MD5 request leaves it out.
    if (type == qel::paypeer::WeChatSignType::HmacSha256)
        p.set(QStringLiteral("sign_type"), QStringLiteral("HMAC-SHA256"));
    // Caller fields are set after the three fixed ones, in the order given.
    for (const auto &[name, value] : fields)
        p.set(name, value);
    // The sign is computed over every field set so far and added last; a field set after this line
    // would not be covered by the signature.
    p.set(QStringLiteral("sign"), QString::fromLatin1(qel::paypeer::weChatSign(p, apiKey, type)));
    return qel::paypeer::writeWeChatXml(p);
}

// The amount goes out as total_fee, so the default 100 sends total_fee "100".
inline QByteArray micropayBody(const QString &outTradeNo, const QString &authCode, qint64 fen = 100)
{
    return weChatBody({{QStringLiteral("device_info"), QStringLiteral("kiv")},
                       {QStringLiteral("body"), QStringLiteral("住院预交金")},
                       {QStringLiteral("detail"), QString()},
                       {QStringLiteral("out_trade_no"), outTradeNo},
                       {QStringLiteral("total_fee"), QString::number(fen)},
                       {QStringLiteral("spbill_create_ip"), QStringLiteral("127.0.0.1")},
                       {QStringLiteral("auth_code"), authCode}});
}

inline PayParams readWeChat(const QByteArray &body)
{
    PayParams p;
    QString error;
    // The parse error is discarded; the tests judge the result only through the fields that end up
    // in p.
    qel::paypeer::parseWeChatXml(body, p, error);
    return p;
}

// The code a WeChat reply answers: err_code on a business failure, result_code on
// success, return_msg on a communication failure.
inline QString weChatCode(const PayParams &p)
{
    // Example: return_code SUCCESS, result_code FAIL and err_code NOTENOUGH give "NOTENOUGH";
    // return_code FAIL gives its return_msg whatever the other fields say.
    if (p.value(QStringLiteral("return_code")) != QLatin1String("SUCCESS"))
        return p.value(QStringLiteral("return_msg"));
    if (p.value(QStringLiteral("result_code")) != QLatin1String("SUCCESS"))
        return p.value(QStringLiteral("err_code"));
    return QStringLiteral("SUCCESS");
}

inline bool weChatSigned(const PayParams &p, const QByteArray &apiKey = qeltest::kWeChatApiKey)
{
    // An empty sign is refused without computing anything. Otherwise the MD5 sign over the reply's
    // fields with apiKey must equal the sign the reply carries, so an HMAC-SHA256 reply never
    // counts as signed here.
    return !p.value(QStringLiteral("sign")).isEmpty() &&
           p.value(QStringLiteral("sign")).toLatin1() ==
               qel::paypeer::weChatSign(p, apiKey, qel::paypeer::WeChatSignType::Md5);
}

// An Alipay request of the application appId, biz_content as given, signed with
// privatePem (empty: the application's key of the test PKI).
inline QByteArray alipayForm(const QString &method, const QString &bizContent,
                             const QString &appId = qeltest::kAlipayApp1024,
                             const QString &signType = QStringLiteral("RSA"),
                             QByteArray privatePem = {})
{
    // With no key given, the 1024-bit application's test key is used for that app id, and the
    // 2048-bit one for any other app id.
    if (privatePem.isEmpty())
        privatePem = appId == qeltest::kAlipayApp1024 ? qeltest::paymentPki().rsa1024.privatePem
                                                      : qeltest::paymentPki().rsa2048.privatePem;
    PayParams p;
    p.set(QStringLiteral("app_id"), appId);
    p.set(QStringLiteral("method"), method);
    p.set(QStringLiteral("charset"), QStringLiteral("utf-8"));
    p.set(QStringLiteral("sign_type"), signType);
    // A fixed timestamp keeps the signed text, and so the sign, the same on every run.
    p.set(QStringLiteral("timestamp"), QStringLiteral("2024-05-06 10:20:30"));
    p.set(QStringLiteral("version"), QStringLiteral("1.0"));
    p.set(QStringLiteral("biz_content"), bizContent);
    const auto key = qel::paypeer::RsaKey::fromPrivatePem(privatePem);
    // alipaySignDigest may give no digest for a sign type; the sign then falls back to SHA-1, so
    // such a request still carries a sign.
    const auto digest = qel::paypeer::alipaySignDigest(signType);
    // Signed over alipaySignText of every field set above; sign is not yet in p, so it is not part
    // of its own text.
    p.set(QStringLiteral("sign"),
          QString::fromLatin1(key.sign(qel::paypeer::alipaySignText(p),
                                       digest.value_or(qel::paypeer::RsaDigest::Sha1))));
    QByteArray form;
    // Fields are joined in PayParams order as name=value with '&' between them, and only values
    // are percent-encoded; for example, subject "a b" becomes subject=a%20b.
    for (const auto &[name, value] : p.items()) {
        if (!form.isEmpty())
            form += '&';
        form += name.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    }
    return form;
}

inline QByteArray alipayBody(const QString &method, const QJsonObject &biz,
                             const QString &appId = qeltest::kAlipayApp1024,
                             const QString &signType = QStringLiteral("RSA"),
                             const QByteArray &privatePem = {})
{
    // biz_content is the compact JSON text of biz, so the signed text holds no spaces or line
    // breaks from formatting.
    return alipayForm(method, QString::fromUtf8(QJsonDocument(biz).toJson(QJsonDocument::Compact)),
                      appId, signType, privatePem);
}

inline QJsonObject payBiz(const QString &outTradeNo, const QString &authCode,
                          const QString &amount = QStringLiteral("1.00"))
{
    // The amount is a decimal yuan string such as "1.00", unlike WeChat's integer total_fee.
    return {{QStringLiteral("out_trade_no"), outTradeNo},
            {QStringLiteral("scene"), QStringLiteral("bar_code")},
            {QStringLiteral("auth_code"), authCode},
            {QStringLiteral("total_amount"), amount},
            {QStringLiteral("subject"), QStringLiteral("住院预交金")},
            {QStringLiteral("body"), QStringLiteral("fee")},
            {QStringLiteral("store_id"), QStringLiteral("kiv")}};
}

// The response member of an Alipay reply ("<method>_response" or "error_response").
inline QJsonObject alipayResponse(const QByteArray &body)
{
    // QJsonObject keeps its keys sorted, so the first key ending in _response is taken in that
    // order. A body that is not a JSON object gives an empty object, and so an empty code.
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key().endsWith(QLatin1String("_response")))
            return it.value().toObject();
    return {};
}

// "code" or "code sub_code".
inline QString alipayCode(const QJsonObject &r)
{
    // Example: code 40004 with sub_code ACQ.SYSTEM_ERROR gives "40004 ACQ.SYSTEM_ERROR"; a reply
    // with no sub_code gives just "10000".
    const QString sub = r.value(QLatin1String("sub_code")).toString();
    return r.value(QLatin1String("code")).toString() +
           (sub.isEmpty() ? QString() : QLatin1Char(' ') + sub);
}

// True when the reply's sign verifies, with OpenSSL and the gateway's public key, over the
// reply's own text of the response member (between its name's colon and ',"sign"').
inline bool alipaySigned(const QByteArray &body, qel::paypeer::RsaDigest digest)
{
    // The signed text is cut from the body byte for byte, not re-serialised from parsed JSON. It
    // starts 11 bytes after the first "_response\":", which is that marker's own length, and ends
    // before the last ,"sign":".
    const qsizetype start = body.indexOf("_response\":");
    const qsizetype end = body.lastIndexOf(",\"sign\":\"");
    // No response member, or no sign after it, counts as unsigned.
    if (start < 0 || end < start)
        return false;
    const QByteArray text = body.mid(start + 11, end - start - 11);
    const QByteArray sign = QByteArray::fromBase64(
        QJsonDocument::fromJson(body).object().value("sign").toString().toLatin1());
    const QByteArray pem = qeltest::paymentPki().gatewayKey.publicPem;
    BIO *bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    EVP_PKEY *key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // SHA-1 is used for RsaDigest::Sha1 and SHA-256 for any other digest; both the init and the
    // verify must return 1.
    const bool ok =
        EVP_DigestVerifyInit(ctx, nullptr,
                             digest == qel::paypeer::RsaDigest::Sha1 ? EVP_sha1() : EVP_sha256(),
                             nullptr, key) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(sign.constData()),
                         static_cast<size_t>(sign.size()),
                         reinterpret_cast<const unsigned char *>(text.constData()),
                         static_cast<size_t>(text.size())) == 1;
    // The context and the key are freed whichever way the check went.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

// A body unpacked with zlib: gzip or a zlib stream; empty when it does not unpack.
inline QByteArray inflateBody(const QByteArray &packed, bool gzip)
{
    z_stream z{};
    // windowBits 31 (15 plus 16) makes zlib expect a gzip header. 15 expects a zlib-wrapped
    // stream, which is how a deflate-labelled body is read here.
    if (inflateInit2(&z, gzip ? 31 : 15) != Z_OK)
        return {};
    // There is one 1 MiB output buffer and a single inflate call with Z_FINISH, so a body that
    // unpacks to more than that never reaches Z_STREAM_END and yields empty.
    QByteArray out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // The buffer is cut to the bytes actually written before the stream is released.
    out.truncate(static_cast<qsizetype>(z.total_out));
    inflateEnd(&z);
    // Only a complete stream counts; truncated or damaged input gives an empty array.
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace paytest

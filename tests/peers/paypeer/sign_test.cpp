// Signatures both ways: the peer's signers against digests and RSA signatures computed here
// with OpenSSL directly, its verifiers against requests signed that way, and every Alipay
// reply's sign over the exact reply text.

#include "peers/paypeer/pay_service.h"
#include "tests/peers/paypeer/pay_requests.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>

using namespace qel::paypeer;
using namespace paytest;

namespace
{
QByteArray opensslMd5(const QByteArray &text)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.constData(), static_cast<size_t>(text.size()), out, &n, EVP_md5(), nullptr);
    return QByteArray(reinterpret_cast<char *>(out), static_cast<int>(n)).toHex().toUpper();
}

QByteArray opensslHmac(const QByteArray &key, const QByteArray &text)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char *>(text.constData()),
         static_cast<size_t>(text.size()), out, &n);
    return QByteArray(reinterpret_cast<char *>(out), static_cast<int>(n)).toHex().toUpper();
}

// PKCS #1 v1.5 over text with the PEM private key, in Base64.
QByteArray opensslRsaSign(const QByteArray &privatePem, const QByteArray &text, const EVP_MD *md)
{
    BIO *bio = BIO_new_mem_buf(privatePem.constData(), static_cast<int>(privatePem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    size_t len = static_cast<size_t>(EVP_PKEY_get_size(key));
    QByteArray sig(static_cast<qsizetype>(len), '\0');
    EVP_DigestSignInit(ctx, nullptr, md, nullptr, key);
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len,
                   reinterpret_cast<const unsigned char *>(text.constData()),
                   static_cast<size_t>(text.size()));
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return sig.left(static_cast<qsizetype>(len)).toBase64();
}

// A micropay request in a fixed order (not sorted), with an empty detail and the sign of
// the given type; signText is what both sides must sign.
PayParams fixedWeChatRequest(bool hmac)
{
    PayParams p;
    p.set(QStringLiteral("out_trade_no"), QStringLiteral("1415659990"));
    p.set(QStringLiteral("mch_id"), qeltest::kWeChatMchId);
    p.set(QStringLiteral("appid"), qeltest::kWeChatAppId);
    p.set(QStringLiteral("detail"), QString());
    p.set(QStringLiteral("body"), QStringLiteral("住院预交金"));
    p.set(QStringLiteral("total_fee"), QStringLiteral("29"));
    p.set(QStringLiteral("spbill_create_ip"), QStringLiteral("127.0.0.1"));
    p.set(QStringLiteral("auth_code"), QStringLiteral("120061098828009406"));
    p.set(QStringLiteral("nonce_str"), QStringLiteral("5K8264ILTKCH16CQ2502SI8ZNMTM67VS"));
    if (hmac)
        p.set(QStringLiteral("sign_type"), QStringLiteral("HMAC-SHA256"));
    return p;
}
} // namespace

TEST(WeChatSignature, SignsTheSortedTextWithTheApiKey)
{
    // Sorted by name, the empty detail left out, the key last.
    const QByteArray base =
        "appid=" + qeltest::kWeChatAppId.toUtf8() +
        "&auth_code=120061098828009406&body=住院预交金&mch_id=" + qeltest::kWeChatMchId.toUtf8() +
        "&nonce_str=5K8264ILTKCH16CQ2502SI8ZNMTM67VS&out_trade_no=1415659990";
    struct Case {
        const char *name;
        bool hmac;
        QByteArray text;
    };
    const QByteArray tail = "&spbill_create_ip=127.0.0.1";
    const Case cases[] = {
        {"MD5", false, base + tail + "&total_fee=29&key=" + qeltest::kWeChatApiKey},
        {"HMAC-SHA256", true,
         base + "&sign_type=HMAC-SHA256" + tail + "&total_fee=29&key=" + qeltest::kWeChatApiKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PayParams p = fixedWeChatRequest(c.hmac);
        p.set(QStringLiteral("sign"), QStringLiteral("never signed"));
        EXPECT_EQ(weChatSignText(p, qeltest::kWeChatApiKey).toStdString(), c.text.toStdString());
        const QByteArray expected =
            c.hmac ? opensslHmac(qeltest::kWeChatApiKey, c.text) : opensslMd5(c.text);
        EXPECT_EQ(weChatSign(p, qeltest::kWeChatApiKey,
                             c.hmac ? WeChatSignType::HmacSha256 : WeChatSignType::Md5),
                  expected);
    }
}

TEST(WeChatSignature, PeerChecksRequestSignsAndSignsItsReplies)
{
    OrderBook book;
    const Merchants merchants = qeltest::testMerchants();
    const WeChatPayService service(merchants, book);
    struct Case {
        const char *name;
        bool hmac;
        std::function<QByteArray(const QByteArray &good)> sign;
        QString expected;
    };
    const Case cases[] = {
        {"MD5", false, [](const QByteArray &s) { return s; }, QStringLiteral("SUCCESS")},
        {"HMAC-SHA256", true, [](const QByteArray &s) { return s; }, QStringLiteral("SUCCESS")},
        {"one digit changed", false,
         [](const QByteArray &s) {
             return QByteArray(s).replace(0, 1, s.at(0) == 'A' ? "B" : "A");
         },
         QStringLiteral("签名错误")},
        {"lower-case digits", false, [](const QByteArray &s) { return s.toLower(); },
         QStringLiteral("签名错误")},
        {"HMAC sign under MD5", false,
         [](const QByteArray &) {
             return weChatSign(fixedWeChatRequest(false), qeltest::kWeChatApiKey,
                               WeChatSignType::HmacSha256);
         },
         QStringLiteral("签名错误")},
        {"another merchant's key", false,
         [](const QByteArray &) {
             return weChatSign(fixedWeChatRequest(false), qeltest::kOtherWeChatApiKey,
                               WeChatSignType::Md5);
         },
         QStringLiteral("签名错误")},
        {"no sign", false, [](const QByteArray &) { return QByteArray(); },
         QStringLiteral("签名错误")},
    };
    int order = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PayParams p = fixedWeChatRequest(c.hmac);
        p.set(QStringLiteral("out_trade_no"), QStringLiteral("SIGN%1").arg(++order));
        const QByteArray text = weChatSignText(p, qeltest::kWeChatApiKey);
        const QByteArray good =
            c.hmac ? opensslHmac(qeltest::kWeChatApiKey, text) : opensslMd5(text);
        p.set(QStringLiteral("sign"), QString::fromLatin1(c.sign(good)));
        const PayParams reply =
            readWeChat(service.handle("/pay/micropay", writeWeChatXml(p), {}).body);
        EXPECT_EQ(weChatCode(reply), c.expected);
        if (c.expected != QLatin1String("SUCCESS")) {
            EXPECT_FALSE(reply.contains(QStringLiteral("sign"))); // nobody to sign for
            continue;
        }
        // The reply is signed the way the request was, and says so when not with MD5.
        EXPECT_EQ(reply.value(QStringLiteral("sign_type")),
                  c.hmac ? QStringLiteral("HMAC-SHA256") : QString());
        const QByteArray replyText = weChatSignText(reply, qeltest::kWeChatApiKey);
        EXPECT_EQ(reply.value(QStringLiteral("sign")).toLatin1(),
                  c.hmac ? opensslHmac(qeltest::kWeChatApiKey, replyText) : opensslMd5(replyText));
    }
}

TEST(AlipaySignature, SignedTextLeavesOutEmptyValuesAndTheSign)
{
    PayParams p;
    p.set(QStringLiteral("timestamp"), QStringLiteral("2024-05-06 10:20:30"));
    p.set(QStringLiteral("app_id"), QStringLiteral("2016"));
    p.set(QStringLiteral("sign"), QStringLiteral("x"));
    p.set(QStringLiteral("alipay_sdk"), QString());
    p.set(QStringLiteral("biz_content"), QStringLiteral("{\"subject\":\"退 款\"}"));
    EXPECT_EQ(alipaySignText(p).toStdString(),
              "app_id=2016&biz_content={\"subject\":\"退 款\"}&timestamp=2024-05-06 10:20:30");
}

TEST(AlipaySignature, PeerChecksRsaAndRsa2WithShortAndLongKeysAndSignsEveryReply)
{
    OrderBook book;
    const Merchants merchants = qeltest::testMerchants();
    const AlipayService service(merchants, book);
    ASSERT_TRUE(service.isReady());
    struct Case {
        const char *name;
        QString appId;
        QString signType;
        bool spoil;
        QString expected;
    };
    const Case cases[] = {
        {"RSA, 1024 bits", qeltest::kAlipayApp1024, QStringLiteral("RSA"), false,
         QStringLiteral("10000")},
        {"RSA2, 1024 bits", qeltest::kAlipayApp1024, QStringLiteral("RSA2"), false,
         QStringLiteral("10000")},
        {"RSA, 2048 bits", qeltest::kAlipayApp2048, QStringLiteral("RSA"), false,
         QStringLiteral("10000")},
        {"RSA2, 2048 bits", qeltest::kAlipayApp2048, QStringLiteral("RSA2"), false,
         QStringLiteral("10000")},
        {"RSA, a bit changed", qeltest::kAlipayApp1024, QStringLiteral("RSA"), true,
         QStringLiteral("40002 isv.invalid-signature")},
        {"RSA2, a bit changed", qeltest::kAlipayApp2048, QStringLiteral("RSA2"), true,
         QStringLiteral("40002 isv.invalid-signature")},
    };
    int order = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool rsa2 = c.signType == QLatin1String("RSA2");
        const QByteArray privatePem = c.appId == qeltest::kAlipayApp1024
                                          ? qeltest::paymentPki().rsa1024.privatePem
                                          : qeltest::paymentPki().rsa2048.privatePem;
        PayParams p;
        p.set(QStringLiteral("app_id"), c.appId);
        p.set(QStringLiteral("method"), QStringLiteral("alipay.trade.pay"));
        p.set(QStringLiteral("charset"), QStringLiteral("utf-8"));
        p.set(QStringLiteral("sign_type"), c.signType);
        p.set(QStringLiteral("timestamp"), QStringLiteral("2024-05-06 10:20:30"));
        p.set(QStringLiteral("version"), QStringLiteral("1.0"));
        p.set(QStringLiteral("biz_content"),
              QString::fromUtf8(QJsonDocument(payBiz(QStringLiteral("RSA%1").arg(++order),
                                                     QStringLiteral("281234567890123456")))
                                    .toJson(QJsonDocument::Compact)));
        QByteArray sig =
            opensslRsaSign(privatePem, alipaySignText(p), rsa2 ? EVP_sha256() : EVP_sha1());
        if (c.spoil) {
            QByteArray raw = QByteArray::fromBase64(sig);
            raw[raw.size() / 2] = static_cast<char>(raw.at(raw.size() / 2) ^ 0x01);
            sig = raw.toBase64();
        }
        p.set(QStringLiteral("sign"), QString::fromLatin1(sig));
        QByteArray form;
        for (const auto &[name, value] : p.items())
            form += name.toUtf8() + '=' + QUrl::toPercentEncoding(value) + '&';
        const PeerReply r = service.handle({}, form);
        EXPECT_EQ(alipayCode(alipayResponse(r.body)), c.expected);
        // Signed, refusal or not, by the gateway with the digest the request named.
        EXPECT_TRUE(alipaySigned(r.body, rsa2 ? RsaDigest::Sha256 : RsaDigest::Sha1))
            << r.body.toStdString();
    }
}

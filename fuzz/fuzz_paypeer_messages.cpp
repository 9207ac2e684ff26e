// Feeds arbitrary bytes to the payment peer's readers: HTTP request heads, WeChat Pay XML
// and Alipay forms with their biz_content. The first byte picks the reader; XML and forms
// that read are signed here for a known merchant before the service sees them, so the
// order book is reached too. Whatever the bytes, an answer comes and it is well formed.

#include "peers/paypeer/alipay_message.h"
#include "peers/paypeer/http_message.h"
#include "peers/paypeer/pay_service.h"
#include "peers/paypeer/pki.h"
#include "peers/paypeer/wechat_message.h"

#include <QJsonDocument>
#include <QUrl>
#include <cstdlib>

using namespace qel::paypeer;

namespace
{
const QString kMch = QStringLiteral("1900000109");
const QString kApp = QStringLiteral("2016000000001024");

struct Keys {
    Merchants merchants;
    RsaKey appKey;
};

const Keys &keys()
{
    static const Keys k = [] {
        Keys out;
        const KeyPair app = generateKey(KeyKind::Rsa1024);
        out.merchants.wechat.append({QStringLiteral("wx2421b1c4370ec43b"), kMch, "fuzzkey"});
        out.merchants.alipay.append({kApp, app.publicPem});
        out.merchants.alipayGatewayKeyPem = generateKey(KeyKind::Rsa1024).privatePem;
        out.appKey = RsaKey::fromPrivatePem(app.privatePem);
        return out;
    }();
    return k;
}

void checkReply(const PeerReply &r, bool json)
{
    if (r.status != 200)
        return;
    if (r.body.isEmpty())
        std::abort();
    if (!r.contentEncoding.isEmpty())
        return;
    if (json && !QJsonDocument::fromJson(r.body).isObject())
        std::abort();
    PayParams p;
    QString error;
    if (!json && r.body.startsWith("<xml>") && !parseWeChatXml(r.body, p, error))
        std::abort();
}

const QByteArray kPaths[] = {"/pay/micropay",      "/pay/orderquery",         "/secapi/pay/reverse",
                             "/secapi/pay/refund", "/secapi/pay/refundquery", "/pay/downloadbill"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, static_cast<int>(size - 1));
    const Keys &k = keys();
    OrderBook book;
    switch (data[0] % 3) {
    case 0: {
        HttpRequestReader reader(64 * 1024);
        reader.append(input);
        HttpRequest r;
        int status = 0;
        while (reader.next(r, status) == HttpRequestReader::Result::Ready)
            if (r.body.size() > 64 * 1024)
                std::abort();
        break;
    }
    case 1: {
        // The same request twice on one book: a repeat must be answered too.
        const WeChatPayService service(k.merchants, book);
        PayParams p;
        QString error;
        QByteArray body = input;
        if (parseWeChatXml(input, p, error)) {
            p.set(QStringLiteral("mch_id"), kMch);
            p.set(QStringLiteral("sign"),
                  QString::fromLatin1(weChatSign(
                      p, "fuzzkey",
                      weChatSignType(p.value("sign_type")).value_or(WeChatSignType::Md5))));
            body = writeWeChatXml(p);
        }
        const QByteArray &path = kPaths[size % std::size(kPaths)];
        for (int i = 0; i < 2; ++i)
            checkReply(service.handle(path, body, kMch), false);
        break;
    }
    default: {
        const AlipayService service(k.merchants, book);
        PayParams p;
        QString error;
        QByteArray body = input;
        if (parseForm(input, p, error)) {
            p.set(QStringLiteral("app_id"), kApp);
            p.set(QStringLiteral("sign_type"), QStringLiteral("RSA"));
            p.remove(QStringLiteral("sign"));
            p.set(QStringLiteral("sign"),
                  QString::fromLatin1(k.appKey.sign(alipaySignText(p), RsaDigest::Sha1)));
            body.clear();
            for (const auto &[name, value] : p.items())
                body += name.toUtf8() + '=' + QUrl::toPercentEncoding(value) + '&';
        }
        for (int i = 0; i < 2; ++i)
            checkReply(service.handle({}, body), true);
        break;
    }
    }
    return 0;
}

// Outside input the peer reads: WeChat XML, Alipay forms and biz_content, HTTP heads and
// bodies, key names in the merchants file. Broken input gets the services' parameter
// errors or an HTTP error, never a crash; bodies are bounded; key files stay beside the
// merchants file; no key, payment code or signature reaches the log.

#include "peers/paypeer/http_message.h"
#include "peers/paypeer/pay_service.h"
#include "tests/peers/paypeer/pay_requests.h"
#include "tests/peers/paypeer/peer_client.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMutex>
#include <QSslSocket>
#include <gtest/gtest.h>

using namespace qel::paypeer;
using namespace paytest;

// Each case feeds one document to parseWeChatXml and then checks either the decoded "detail" value
// or that the refusal filled in the error text. The accepted shape is a single xml root holding
// only flat, unique, attribute-free elements, where CDATA and escaped text inside one element join
// into a single value: "x<y" from CDATA plus "&amp;z" gives "x<y&z".
TEST(PayMessages, WeChatXmlReadsOnlyFlatDocuments)
{
    // ok says whether parsing must succeed. detail is compared only when ok is true, so the
    // refused cases leave it defaulted.
    struct Case {
        const char *name;
        QByteArray xml;
        bool ok;
        QString detail = {}; // the value of "detail" when it reads
    };
    // Each refused case breaks exactly one rule: a DOCTYPE declaring an entity, an element inside
    // a parameter, a repeated name, a root other than xml, loose text beside the elements, an
    // attribute, a truncated document, and an empty one.
    const Case cases[] = {
        {"CDATA and plain text", "<xml><a>1</a><detail><![CDATA[x<y]]>&amp;z</detail></xml>", true,
         QStringLiteral("x<y&z")},
        {"declaration and blanks", "<?xml version=\"1.0\"?>\n<xml>\n <detail>退</detail>\n</xml>",
         true, QStringLiteral("退")},
        {"empty element", "<xml><detail/></xml>", true, QString()},
        {"document type", "<!DOCTYPE xml [<!ENTITY e \"x\">]><xml><detail>&e;</detail></xml>",
         false},
        {"nested", "<xml><detail><b>1</b></detail></xml>", false},
        {"name twice", "<xml><detail>1</detail><detail>2</detail></xml>", false},
        {"other root", "<root><detail>1</detail></root>", false},
        {"text beside parameters", "<xml>x<detail>1</detail></xml>", false},
        {"attribute", "<xml><detail a=\"1\">1</detail></xml>", false},
        {"cut off", "<xml><detail>1</det", false},
        {"empty", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PayParams p;
        QString error;
        // The return value is checked first. A parser that returns false but leaves the error
        // empty still fails the case below.
        EXPECT_EQ(parseWeChatXml(c.xml, p, error), c.ok);
        if (c.ok) {
            // For "empty element" the expected value is a null QString. QString equality treats
            // null and empty alike, so an empty value also passes.
            EXPECT_EQ(p.value(QStringLiteral("detail")), c.detail);
        } else {
            // Only the presence of an error text is required, not its wording.
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // A value holding the end of a CDATA section comes back whole.
    PayParams p;
    // A value containing "]]>" cannot sit unchanged inside one CDATA section. The round trip shows
    // that writeWeChatXml writes it so that parsing gives back exactly the original.
    p.set(QStringLiteral("detail"), QStringLiteral("a]]>b"));
    PayParams back;
    QString error;
    // ASSERT rather than EXPECT, so the comparison below never reads a half-filled result.
    ASSERT_TRUE(parseWeChatXml(writeWeChatXml(p), back, error));
    EXPECT_EQ(back.value(QStringLiteral("detail")), QStringLiteral("a]]>b"));
}

// parseForm decodes form-encoded pieces: '+' becomes a blank, and %XX escapes in either letter
// case become bytes that must form valid UTF-8. The listed punctuation passes through unescaped,
// and empty pieces between '&' are skipped.
TEST(PayMessages, FormsDecodeStrictly)
{
    struct Case {
        const char *name;
        QByteArray form;
        bool ok;
        QString subject = {};
    };
    // An empty value ("x=") is accepted. An empty name, a repeated name, a short or non-hex
    // escape, and bytes that are not UTF-8 are refused.
    const Case cases[] = {
        {"blank and UTF-8", "subject=%E9%80%80+%e6%ac%be&x=", true, QStringLiteral("退 款")},
        {"kept punctuation", "subject=a!$'()*,-.:@_b", true, QStringLiteral("a!$'()*,-.:@_b")},
        {"empty pieces", "&&subject=1&", true, QStringLiteral("1")},
        {"cut escape", "subject=%E", false},
        {"bad escape", "subject=%G1", false},
        {"not UTF-8", "subject=%FF", false},
        {"name twice", "subject=1&subject=2", false},
        {"empty name", "=1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PayParams p;
        QString error;
        // For refused forms only the return value is checked; the error text is not looked at.
        EXPECT_EQ(parseForm(c.form, p, error), c.ok);
        if (c.ok) {
            EXPECT_EQ(p.value(QStringLiteral("subject")), c.subject);
        }
    }
}

// parseYuan reads a decimal yuan text into whole fen, for example "12.5" gives 1250 and "1234"
// gives 123400. formatYuan writes fen back with two decimals, so 50 becomes "0.50".
TEST(PayMessages, YuanAmounts)
{
    const QPair<QString, qint64> good[] = {{QStringLiteral("0.50"), 50},
                                           {QStringLiteral("12.5"), 1250},
                                           {QStringLiteral("1234"), 123400},
                                           {QStringLiteral("0.01"), 1}};
    // Formatting each amount and parsing it again must give the same fen, however the amount was
    // first written.
    for (const auto &[text, fen] : good) {
        EXPECT_EQ(parseYuan(text), fen) << text.toStdString();
        EXPECT_EQ(parseYuan(formatYuan(fen)), fen);
    }
    // Refused: an empty text, a dangling or leading point, a third decimal, a sign, an exponent, a
    // leading blank, and a ten-digit whole part.
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("1."), QStringLiteral(".5"),
                               QStringLiteral("0.001"), QStringLiteral("-1"), QStringLiteral("1e3"),
                               QStringLiteral(" 1"), QStringLiteral("1000000000")}) {
        // A refusal converts to false. The accepted amounts above are compared by value instead.
        EXPECT_FALSE(parseYuan(bad)) << bad.toStdString();
    }
    EXPECT_EQ(formatYuan(50), QStringLiteral("0.50"));
}

// Both services are called directly, without a network, with malformed or mismatched requests, and
// each must answer its own parameter error code. The final check confirms that none of these
// requests created an order.
TEST(PayMessages, BrokenRequestsGetTheServicesParameterErrors)
{
    // One OrderBook is shared by both services, so the closing emptiness check covers WeChat and
    // Alipay together.
    OrderBook book;
    const Merchants merchants = qeltest::testMerchants();
    const WeChatPayService wechat(merchants, book);
    const AlipayService alipay(merchants, book);
    struct WeChatCase {
        const char *name;
        QByteArray body;
        QString reply;
    };
    // The bare "unknown merchant" body still gets the mch_id error, so the merchant is looked up
    // before anything else in the request matters. The other bodies come from weChatBody or
    // micropayBody with one field changed or added. total_fee counts whole fen, so "0.5" is a
    // PARAM_ERROR.
    const WeChatCase weChatCases[] = {
        {"not XML", "{\"appid\":1}", QStringLiteral("XML格式错误：XML格式错误")},
        {"unknown merchant", "<xml><mch_id>1</mch_id></xml>", QStringLiteral("mch_id参数错误")},
        {"unknown sign type", weChatBody({{QStringLiteral("sign_type"), QStringLiteral("SHA1")}}),
         QStringLiteral("签名类型错误")},
        {"appid of another merchant",
         weChatBody({{QStringLiteral("appid"), qeltest::kOtherWeChatAppId}}),
         QStringLiteral("APPID_MCHID_NOT_MATCH")},
        {"amount not a whole number of fen",
         weChatBody({{QStringLiteral("body"), QStringLiteral("x")},
                     {QStringLiteral("out_trade_no"), QStringLiteral("P1")},
                     {QStringLiteral("total_fee"), QStringLiteral("0.5")},
                     {QStringLiteral("spbill_create_ip"), QStringLiteral("127.0.0.1")},
                     {QStringLiteral("auth_code"), QStringLiteral("134567890123456789")}}),
         QStringLiteral("PARAM_ERROR")},
        {"payment code not digits", micropayBody(QStringLiteral("P2"), QStringLiteral("13abc")),
         QStringLiteral("AUTH_CODE_INVALID")},
    };
    for (const WeChatCase &c : weChatCases) {
        SCOPED_TRACE(c.name);
        // The third argument of handle is left empty here. The reply XML is read back and reduced
        // to its code for comparison.
        EXPECT_EQ(weChatCode(readWeChat(wechat.handle("/pay/micropay", c.body, {}).body)), c.reply);
    }
    struct AlipayCase {
        const char *name;
        QByteArray body;
        QString reply;
    };
    // pay is a valid biz_content. numeric copies it and replaces total_amount with a JSON number,
    // which the service refuses, so the amount must arrive as text.
    const QJsonObject pay = payBiz(QStringLiteral("P3"), QStringLiteral("281234567890123456"));
    QJsonObject numeric = pay;
    numeric.insert(QStringLiteral("total_amount"), 1.5);
    // Each reply is a code plus a sub_code. Faults in the outer form (escape, method, app id, sign
    // type, signature, unreadable biz_content) give 40001 or 40002. A fault inside a readable
    // biz_content gives 40004.
    const AlipayCase alipayCases[] = {
        {"broken escape", "method=alipay.trade.pay&app_id=%ZZ",
         QStringLiteral("40002 isv.invalid-parameter")},
        {"no method", "app_id=1", QStringLiteral("40001 isv.missing-method")},
        {"unknown method", "method=alipay.trade.close", QStringLiteral("40002 isv.invalid-method")},
        {"unknown application",
         alipayBody(QStringLiteral("alipay.trade.pay"), pay, QStringLiteral("2016000000000000"),
                    QStringLiteral("RSA"), qeltest::paymentPki().rsa1024.privatePem),
         QStringLiteral("40002 isv.invalid-app-id")},
        {"unknown sign type",
         alipayBody(QStringLiteral("alipay.trade.pay"), pay)
             .replace("sign_type=RSA", "sign_type=MD5"),
         QStringLiteral("40002 isv.invalid-signature-type")},
        {"signed by another application's key",
         alipayBody(QStringLiteral("alipay.trade.pay"), pay, qeltest::kAlipayApp1024,
                    QStringLiteral("RSA"), qeltest::paymentPki().rsa2048.privatePem),
         QStringLiteral("40002 isv.invalid-signature")},
        {"biz_content not JSON",
         alipayForm(QStringLiteral("alipay.trade.pay"), QStringLiteral("{")),
         QStringLiteral("40002 isv.invalid-parameter")},
        {"amount as a number", alipayBody(QStringLiteral("alipay.trade.pay"), numeric),
         QStringLiteral("40004 ACQ.INVALID_PARAMETER")},
    };
    for (const AlipayCase &c : alipayCases) {
        SCOPED_TRACE(c.name);
        // The first argument of handle is left empty. The whole reply body is printed when the
        // code differs.
        const PeerReply r = alipay.handle({}, c.body);
        EXPECT_EQ(alipayCode(alipayResponse(r.body)), c.reply) << r.body.toStdString();
    }
    // A refused request must never leave an order behind in the book.
    EXPECT_TRUE(book.orders().isEmpty());
}

// HttpRequestReader is fed bytes through append and asked for a request through next. next answers
// Ready, NeedMore, or Error with an HTTP status, and the status stays 0 unless there is an Error.
TEST(PayMessages, HttpHeadsAndBodiesAreBounded)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        HttpRequestReader::Result result;
        int status = 0;
    };
    // head stops before the blank line that ends an HTTP head, so each case appends its own
    // remaining headers.
    const QByteArray head = "POST /pay/micropay HTTP/1.1\r\nHost: x\r\n";
    // A Content-Length of 65537, one past the 64 KiB body limit given to the reader, gives 413
    // before any body bytes arrive. 17 KiB of head with no end gives 431, chunked encoding gives
    // 411, a negative length 400, and HTTP/2.0 gives 505.
    const Case cases[] = {
        {"whole", head + "Content-Length: 3\r\n\r\nabc", HttpRequestReader::Result::Ready},
        {"body still coming", head + "Content-Length: 4\r\n\r\nabc",
         HttpRequestReader::Result::NeedMore},
        {"head still coming", head, HttpRequestReader::Result::NeedMore},
        {"body too large", head + "Content-Length: 65537\r\n\r\n", HttpRequestReader::Result::Error,
         413},
        {"head too large", head + QByteArray(17 * 1024, 'a'), HttpRequestReader::Result::Error,
         431},
        {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n", HttpRequestReader::Result::Error,
         411},
        {"negative length", head + "Content-Length: -1\r\n\r\n", HttpRequestReader::Result::Error,
         400},
        {"not a request line", "GARBAGE\r\n\r\n", HttpRequestReader::Result::Error, 400},
        {"header without a colon", head + "Broken\r\n\r\n", HttpRequestReader::Result::Error, 400},
        {"another version", "POST / HTTP/2.0\r\n\r\n", HttpRequestReader::Result::Error, 505},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader for each case, so no buffered bytes carry over from one case to the next.
        HttpRequestReader reader(64 * 1024);
        reader.append(c.bytes);
        HttpRequest r;
        int status = 0;
        EXPECT_EQ(reader.next(r, status), c.result);
        EXPECT_EQ(status, c.status);
    }
    // Two requests in one read come out one after the other.
    HttpRequestReader reader(64 * 1024);
    // The first request has a one-byte body. The second has no Content-Length, so it is complete
    // with no body.
    reader.append(head + "Content-Length: 1\r\n\r\na" + head + "Connection: close\r\n\r\n");
    HttpRequest first;
    HttpRequest second;
    int status = 0;
    // next takes only the first request's bytes and leaves the second request for the next call.
    ASSERT_EQ(reader.next(first, status), HttpRequestReader::Result::Ready);
    ASSERT_EQ(reader.next(second, status), HttpRequestReader::Result::Ready);
    EXPECT_EQ(first.body, "a");
    // An HTTP/1.1 request stays alive unless it sends Connection: close.
    EXPECT_TRUE(first.keepAlive());
    EXPECT_FALSE(second.keepAlive());
    // Both requests were consumed exactly, so no bytes are left in the buffer.
    EXPECT_EQ(reader.buffered(), 0);
}

// A real peer runs over TLS with a merchant client certificate and Debug logging. One WeChat and
// one Alipay payment succeed, several wrong requests are refused, and every log line is then
// scanned for the API key, the payment code, the request's signature and any PEM private key.
TEST(PayMessages, PeerAnswersWrongRequestsAndKeepsSecretsOutOfItsLog)
{
    // The log callback runs on the peer's thread, so the list is guarded by a mutex.
    QMutex lock;
    QStringList log;
    PayPeerOptions o;
    o.logLevel = PeerLogLevel::Debug;
    o.log = [&](PeerLogLevel, const QString &line) {
        QMutexLocker l(&lock);
        log << line;
    };
    QString error;
    auto peer = qeltest::startPayPeer(o, &error);
    ASSERT_TRUE(peer) << error.toStdString();
    PeerClient client(qeltest::paymentPki().ca.certificatePem);
    client.setClientCertificate(qeltest::paymentPki().merchantClient);
    // The same payment code is sent to both services under the orders LOG1 and LOG2. It must not
    // appear in any line of either service's log.
    const QString authCode = QStringLiteral("134567890123456789");
    const QByteArray pay = micropayBody(QStringLiteral("LOG1"), authCode);
    EXPECT_EQ(weChatCode(readWeChat(client.post(peer->baseUrl() + "/pay/micropay", pay).body)),
              QStringLiteral("SUCCESS"));
    const QByteArray alipay =
        alipayBody(QStringLiteral("alipay.trade.pay"), payBiz(QStringLiteral("LOG2"), authCode));
    EXPECT_EQ(alipayCode(alipayResponse(client.post(peer->baseUrl() + "/gateway.do", alipay).body)),
              QStringLiteral("10000"));
    struct Case {
        const char *name;
        QString path;
        QByteArray body;
        int status;
    };
    // An unknown path gives 404. A body one byte past 64 KiB gives 413.
    const Case cases[] = {
        {"unknown path", QStringLiteral("/pay/closeorder"), pay, 404},
        {"body past 64 KiB", QStringLiteral("/pay/micropay"), QByteArray(64 * 1024 + 1, 'x'), 413},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client.post(peer->baseUrl() + c.path, c.body).status, c.status);
    }
    // Only POST is answered.
    QNetworkAccessManager nam;
    QNetworkRequest get{QUrl(peer->baseUrl() + QStringLiteral("/gateway.do"))};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromData(qeltest::paymentPki().ca.certificatePem));
    get.setSslConfiguration(tls);
    QNetworkReply *reply = nam.get(get);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The request runs asynchronously, so a local event loop waits until the reply has finished.
    loop.exec();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 405);
    delete reply;
    peer->stop(); // the peer's thread has written its last line

    // "PRIVATE KEY" matches the header line of any PEM private key, whichever key it is.
    const QStringList secrets{
        QString::fromLatin1(qeltest::kWeChatApiKey),
        authCode,
        readWeChat(pay).value(QStringLiteral("sign")),
        QStringLiteral("PRIVATE KEY"),
    };
    // An empty log would pass the scan without testing anything, so the log must hold lines.
    ASSERT_FALSE(log.isEmpty());
    for (const QString &line : log)
        for (const QString &secret : secrets)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    // The order number must still be logged, so hiding the secrets must not hide the whole
    // request.
    EXPECT_TRUE(log.join(QLatin1Char('\n')).contains(QStringLiteral("out_trade_no=LOG1")));
}

// loadMerchants must refuse a private_key name that resolves outside the merchants file's folder,
// even when the file it reaches is a readable key.
TEST(PayMessages, MerchantKeyFilesStayBesideTheMerchantsFile)
{
    // The test PKI in the temporary folder, the merchants files one level down with a copy
    // of the gateway key beside them: names that reach the outer copy are refused, though
    // it reads as well as the inner one.
    const QDir top(qeltest::tempDir());
    ASSERT_TRUE(qeltest::writePaymentPki(top.path()));
    // The merchants files go in m, and their keys go in m/alipay.
    ASSERT_TRUE(top.mkpath(QStringLiteral("m/alipay")));
    const QDir m(top.filePath(QStringLiteral("m")));
    // Copies the gateway private key and the rsa1024 public key into m/alipay, so names that stay
    // inside m resolve to real keys.
    for (const char *name : {"gateway-private.pem", "rsa1024-public.pem"})
        ASSERT_TRUE(QFile::copy(top.filePath(QLatin1String(name)),
                                m.filePath(QStringLiteral("alipay/") + QLatin1String(name))));
    struct Case {
        const char *name;
        QString gatewayKey;
        bool loads;
    };
    // Names are relative to m. A ".." that stays inside m is accepted. Leaving m, an absolute
    // name, and a backslash separator are all refused.
    const Case cases[] = {
        {"below the folder", QStringLiteral("alipay/gateway-private.pem"), true},
        {"a step back inside it", QStringLiteral("alipay/../alipay/gateway-private.pem"), true},
        {"the parent folder", QStringLiteral("../gateway-private.pem"), false},
        {"out through a subfolder", QStringLiteral("alipay/../../gateway-private.pem"), false},
        {"an absolute name", top.filePath(QStringLiteral("gateway-private.pem")), false},
        {"a Windows separator", QStringLiteral("alipay\\gateway-private.pem"), false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own file, merchants1.json, merchants2.json and so on, so no case
        // reads another case's file.
        QFile file(m.filePath(QStringLiteral("merchants%1.json").arg(++n)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The public_key name is valid in every case, so only private_key decides whether the file
        // loads.
        const QJsonObject app{{QStringLiteral("app_id"), qeltest::kAlipayApp1024},
                              {QStringLiteral("public_key"), "alipay/rsa1024-public.pem"}};
        const QJsonObject alipay{{QStringLiteral("private_key"), c.gatewayKey},
                                 {QStringLiteral("apps"), QJsonArray{app}}};
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("alipay"), alipay}}).toJson());
        file.close();
        Merchants merchants;
        QString error;
        EXPECT_EQ(loadMerchants(file.fileName(), merchants, error), c.loads) << error.toStdString();
        // A refused load must leave the gateway key empty; a successful load must fill it.
        EXPECT_EQ(merchants.alipayGatewayKeyPem.isEmpty(), !c.loads);
    }
}

// The qelpaypeer program as the demo runs it: the demo folder made once, the peer started
// on those files, a WeChat and an Alipay payment against it, a stop by SIGTERM; and the
// options it refuses.

#include "peers/paypeer/demo_setup.h"
#include "tests/peers/paypeer/pay_requests.h"
#include "tests/peers/paypeer/peer_client.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>

using namespace qel::paypeer;
using namespace paytest;

namespace
{
// The peer program is looked for next to the running test binary.
QString peerProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qelpaypeer"));
}

// Returns the whole file, or empty when it cannot be opened, so a missing file shows up as a
// failed comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(PayPeerProgram, ServesTheDemoFolderAndStopsOnSigterm)
{
    // --init-demo writes the demo folder into dir and must exit with 0.
    const QString dir = QDir(qeltest::tempDir()).filePath(QStringLiteral("paypeer"));
    ASSERT_EQ(QProcess::execute(peerProgram(), {QStringLiteral("--init-demo"), dir}), 0);
    const QDir d(dir);
    const QByteArray merchantsFile = readAll(d.filePath(QStringLiteral("merchants.json")));
    // Masking with 0x0077 keeps QFile's group and other permission bits, so each listed secret
    // file must grant nothing to group or others.
    for (const char *secret : {"merchants.json", "server-key.pem", "wechat/apiclient_key.pem",
                               "alipay/app_private_key.pem", "alipay/gateway_private_key.pem"})
        EXPECT_EQ(QFile::permissions(d.filePath(QLatin1String(secret))) & 0x0077, 0) << secret;
    // A second run leaves a complete folder as it is.
    ASSERT_EQ(QProcess::execute(peerProgram(), {QStringLiteral("--init-demo"), dir}), 0);
    // An identical merchants.json after the second run shows that the existing file was left as it
    // was.
    EXPECT_EQ(readAll(d.filePath(QStringLiteral("merchants.json"))), merchantsFile);

    QProcess peer;
    // Reads from stderr, where the peer reports the port it listens on.
    peer.setReadChannel(QProcess::StandardError);
    peer.start(peerProgram(),
               {QStringLiteral("--cert"), d.filePath(QStringLiteral("server.pem")),
                QStringLiteral("--key"), d.filePath(QStringLiteral("server-key.pem")),
                QStringLiteral("--ca"), d.filePath(QStringLiteral("ca.pem")),
                QStringLiteral("--merchants"), d.filePath(QStringLiteral("merchants.json")),
                // The demo database's WeChat deposit, as the demo script books it.
                QStringLiteral("--paid-order"),
                QStringLiteral("wechat:1990000001:QEL1460302:4200001460302:50000")});
    QByteArray err;
    // The port is taken from the peer's own listening message, so the test never has to pick a
    // free one.
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch m;
    // Stderr is accumulated and matched again after each read. The loop stops on a match, or when
    // no output arrives within 10 seconds.
    while (!(m = listening.match(QString::fromUtf8(err))).hasMatch() &&
           peer.waitForReadyRead(10000))
        err += peer.readAllStandardError();
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    const QString base = QStringLiteral("https://127.0.0.1:") + m.captured(1);

    // The API key comes from the first entry of merchants.json's wechat array; requests are signed
    // with it and replies are checked against it.
    const QJsonObject wechat = QJsonDocument::fromJson(merchantsFile)
                                   .object()
                                   .value("wechat")
                                   .toArray()
                                   .first()
                                   .toObject();
    const QByteArray apiKey = wechat.value("api_key").toString().toLatin1();
    // The client trusts the demo CA and presents the demo WeChat client certificate and key.
    PeerClient client(readAll(d.filePath(QStringLiteral("ca.pem"))));
    client.setClientCertificate({readAll(d.filePath(QStringLiteral("wechat/apiclient_cert.pem"))),
                                 readAll(d.filePath(QStringLiteral("wechat/apiclient_key.pem")))});
    // Signs the demo app id, merchant id, a fixed nonce and f with MD5, posts the XML, expects a
    // reply signed with the same key, and returns its code.
    auto weChatCall = [&](const QString &path, std::initializer_list<QPair<QString, QString>> f) {
        PayParams p;
        p.set(QStringLiteral("appid"), QString::fromLatin1(kDemoWeChatAppId));
        p.set(QStringLiteral("mch_id"), QString::fromLatin1(kDemoWeChatMchId));
        p.set(QStringLiteral("nonce_str"), QStringLiteral("0123456789ABCDEF"));
        for (const auto &[name, value] : f)
            p.set(name, value);
        p.set(QStringLiteral("sign"),
              QString::fromLatin1(weChatSign(p, apiKey, WeChatSignType::Md5)));
        const PayParams reply = readWeChat(client.post(base + path, writeWeChatXml(p)).body);
        EXPECT_TRUE(weChatSigned(reply, apiKey));
        return weChatCode(reply);
    };
    // A 29-fen micropay for DEMO1 followed by a reverse of the same order; both must answer
    // SUCCESS.
    EXPECT_EQ(weChatCall(QStringLiteral("/pay/micropay"),
                         {{QStringLiteral("body"), QStringLiteral("住院预交金")},
                          {QStringLiteral("out_trade_no"), QStringLiteral("DEMO1")},
                          {QStringLiteral("total_fee"), QStringLiteral("29")},
                          {QStringLiteral("spbill_create_ip"), QStringLiteral("127.0.0.1")},
                          {QStringLiteral("auth_code"), QStringLiteral("134567890123456789")}}),
              QStringLiteral("SUCCESS"));
    EXPECT_EQ(weChatCall(QStringLiteral("/secapi/pay/reverse"),
                         {{QStringLiteral("out_trade_no"), QStringLiteral("DEMO1")}}),
              QStringLiteral("SUCCESS"));
    // The booked order is paid: it answers a refund as one paid here.
    EXPECT_EQ(weChatCall(QStringLiteral("/secapi/pay/refund"),
                         {{QStringLiteral("transaction_id"), QStringLiteral("4200001460302")},
                          {QStringLiteral("out_trade_no"), QStringLiteral("QEL1460302")},
                          {QStringLiteral("out_refund_no"), QStringLiteral("R1460302")},
                          {QStringLiteral("total_fee"), QStringLiteral("50000")},
                          {QStringLiteral("refund_fee"), QStringLiteral("10000")}}),
              QStringLiteral("SUCCESS"));

    // The Alipay pay is signed with the demo folder's application private key, for the demo app
    // id, with the RSA sign type.
    const QByteArray alipay =
        alipayBody(QStringLiteral("alipay.trade.pay"),
                   payBiz(QStringLiteral("DEMO2"), QStringLiteral("28123")),
                   QString::fromLatin1(kDemoAlipayAppId), QStringLiteral("RSA"),
                   readAll(d.filePath(QStringLiteral("alipay/app_private_key.pem"))));
    // 10000 is the success code, the same one the Alipay scenarios expect.
    const QByteArray reply = client.post(base + QStringLiteral("/gateway.do"), alipay).body;
    EXPECT_EQ(alipayCode(alipayResponse(reply)), QStringLiteral("10000"));
    // The signed text runs from just after the first colon in the reply, past the response
    // member's name, up to the last ,"sign":". It is checked against the demo gateway's public key
    // with SHA-1 through the peer's own RsaKey.
    const qsizetype start = reply.indexOf(':') + 1;
    const qsizetype end = reply.lastIndexOf(",\"sign\":\"");
    EXPECT_TRUE(
        RsaKey::fromPublicPem(readAll(d.filePath(QStringLiteral("alipay/gateway_public_key.pem"))))
            .verify(reply.mid(start, end - start),
                    QJsonDocument::fromJson(reply).object().value("sign").toString().toLatin1(),
                    RsaDigest::Sha1));

    ::kill(static_cast<pid_t>(peer.processId()), SIGTERM);
    // SIGTERM must end the peer within 10 seconds, with a normal exit and code 0.
    ASSERT_TRUE(peer.waitForFinished(10000));
    EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.exitCode(), 0);
    // All of stderr, from start to stop, must be free of the merchant's API key.
    err += peer.readAllStandardError();
    EXPECT_FALSE(err.contains(apiKey));
}

TEST(PayPeerProgram, RefusesBadOptions)
{
    // A fresh temporary folder gets the test PKI files, then a merchants.json whose Alipay app
    // names a public key file that does not exist.
    const QString dir = qeltest::tempDir();
    ASSERT_TRUE(qeltest::writePaymentPki(dir));
    const QDir d(dir);
    QFile merchants(d.filePath(QStringLiteral("merchants.json")));
    ASSERT_TRUE(merchants.open(QIODevice::WriteOnly));
    merchants.write(R"({"alipay": {"private_key": "gateway-private.pem",
                        "apps": [{"app_id": "1", "public_key": "missing.pem"}]}})");
    merchants.close();
    // The certificate and key options most cases start from.
    const QStringList tls{QStringLiteral("--cert"), d.filePath(QStringLiteral("server.pem")),
                          QStringLiteral("--key"), d.filePath(QStringLiteral("server-key.pem"))};
    struct Case {
        const char *name;
        QStringList args;
        int exitCode;
        QString message;
    };
    // In this table, options refused as given end with code 2 and files that cannot be loaded end
    // with 1; message is a fragment stderr must contain. The two alipay:1:A orders differ only in
    // transaction id, and it is the second one that gets named.
    const Case cases[] = {
        {"port out of range", tls + QStringList{QStringLiteral("--port"), QStringLiteral("70000")},
         2, QStringLiteral("invalid port")},
        {"no certificate", {}, 2, QStringLiteral("--cert and --key are required")},
        {"unknown log level",
         tls + QStringList{QStringLiteral("--log-level"), QStringLiteral("all")}, 2,
         QStringLiteral("unknown log level")},
        {"a key file that is missing",
         tls + QStringList{QStringLiteral("--merchants"), merchants.fileName()}, 1,
         QStringLiteral("missing.pem")},
        {"a paid order without its amount",
         tls + QStringList{QStringLiteral("--paid-order"), QStringLiteral("wechat:1:A:T1")}, 2,
         QStringLiteral("invalid paid order wechat:1:A:T1")},
        {"a paid order booked twice",
         tls + QStringList{QStringLiteral("--paid-order"), QStringLiteral("alipay:1:A:T1:100"),
                           QStringLiteral("--paid-order"), QStringLiteral("alipay:1:A:T2:100")},
         2, QStringLiteral("invalid paid order alipay:1:A:T2:100")},
        {"a server key that does not read",
         QStringList{QStringLiteral("--cert"), d.filePath(QStringLiteral("server.pem")),
                     QStringLiteral("--key"), d.filePath(QStringLiteral("server.pem"))},
         1, QStringLiteral("服务器私钥无法读取")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        p.start(peerProgram(), c.args);
        // Each refused run must end by itself within 10 seconds.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        // No case may echo key material: stderr must never hold a PEM "PRIVATE KEY" marker.
        EXPECT_FALSE(err.contains(QLatin1String("PRIVATE KEY")));
    }
}

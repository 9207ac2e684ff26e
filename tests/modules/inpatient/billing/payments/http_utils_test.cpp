// The HTTP and JSON utilities of the payment clients.

#include "modules/inpatient/billing/payments/http_public.h"
#include "modules/inpatient/billing/payments/wechat_pay.h"
#include "tests/modules/inpatient/billing/payments/pay_fixture.h"

#include <zlib.h>

// Each row pairs an input with its exact encoded form. A space becomes '+'. Letters, digits and
// the punctuation in the sixth row pass through unchanged. Every other byte becomes '%' and two
// upper-case hex digits, and '~' is escaped too. A non-ASCII character is escaped byte by byte
// from its UTF-8 form, so the single character in the fifth row turns into three escapes.
TEST(PayHttpUtils, UrlEncodingKeepsTheSafeSetAndEscapesEveryOtherByte)
{
    const struct {
        QString text;
        const char *encoded;
    } rows[] = {
        {QStringLiteral("a b"), "a+b"},
        {QStringLiteral("~"), "%7E"},
        {QStringLiteral("/"), "%2F"},
        {QStringLiteral("="), "%3D"},
        {QStringLiteral("退"), "%E9%80%80"},
        {QStringLiteral("!$'()*,-.:@_"), "!$'()*,-.:@_"},
        {QStringLiteral("Az09"), "Az09"},
        {QStringLiteral("&+%\""), "%26%2B%25%22"},
        {QStringLiteral("a\nb"), "a%0Ab"},
    };
    // The streamed input names the failing row, because the rows hold no other label.
    for (const auto &row : rows)
        EXPECT_EQ(qel::pay::URLEncodeUTF8(row.text), QLatin1String(row.encoded))
            << row.text.toStdString();
}

namespace
{
// Builds a gzip stream for the test with zlib. The window bits 16 + MAX_WBITS ask deflate for the
// gzip wrapper rather than a raw zlib stream.
QByteArray gzip(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus a margin sizes the buffer so that one Z_FINISH call can write the whole
    // stream.
    QByteArray out(int(deflateBound(&z, data.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The buffer is cut back to the bytes deflate actually wrote.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}
} // namespace

// Five thousand repeated bytes pack small, so the truncation, garbage and size-limit cases all
// start from one real gzip stream.
TEST(PayHttpUtils, GunzipUnpacksAndRefusesBrokenOrOversizedBodies)
{
    const QByteArray text(5000, 'x');
    const QByteArray packed = gzip(text);
    QByteArray out;
    QString error;
    ASSERT_TRUE(qel::pay::GunzipBytes(packed, out, error));
    EXPECT_EQ(out, text);
    // Half a stream fails and also leaves the output empty, so a caller never sees part of the
    // text.
    EXPECT_FALSE(qel::pay::GunzipBytes(packed.left(packed.size() / 2), out, error));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(qel::pay::GunzipBytes("not gzip at all", out, error));
    // With a limit of 4096 bytes, the 5000 bytes this stream unpacks to are refused even though
    // the stream itself is valid.
    EXPECT_FALSE(qel::pay::GunzipBytes(packed, out, error, 4096));
}

// SetValue stores the path and the field under lower-cased keys. GetValue finds them whatever case
// the caller uses. An empty path means the top level of the object.
TEST(PayHttpUtils, JsonValuesAreReadAndWrittenByLowerCasedNames)
{
    QJsonObject o;
    TkivHttpPublic::SetValue(o, QStringLiteral("Head"), QStringLiteral("Name"), QStringLiteral("x"));
    TkivHttpPublic::SetValue(o, QString(), QStringLiteral("Count"), qint64(7));
    EXPECT_TRUE(o.value(QStringLiteral("head")).toObject().contains(QStringLiteral("name")));
    EXPECT_EQ(TkivHttpPublic::GetValue(o, QStringLiteral("HEAD"), QStringLiteral("NAME"), QString()),
              QStringLiteral("x"));
    EXPECT_EQ(TkivHttpPublic::GetValue(o, QString(), QStringLiteral("count"), qint64(0)), 7);
    // A missing path or field gives the default in every type.
    EXPECT_EQ(TkivHttpPublic::GetValue(o, QStringLiteral("none"), QStringLiteral("a"),
                                       QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(TkivHttpPublic::GetValue(o, QStringLiteral("none"), QStringLiteral("a"), qint64(5)), 5);
    EXPECT_TRUE(TkivHttpPublic::GetValue(o, QStringLiteral("none"), QStringLiteral("a"), true));
    EXPECT_EQ(TkivHttpPublic::GetValue(o, QStringLiteral("none"), QStringLiteral("a"), 1.5), 1.5);
    // A missing sub-object is rendered as "{}" rather than as an empty string.
    EXPECT_EQ(TkivHttpPublic::GetSubJoson(o, QStringLiteral("none")), QStringLiteral("{}"));

    // SimpleError marks the object failed and records the code and the message. A later
    // SimpleReturn on the same object turns the result back to success.
    QJsonObject e;
    TkivHttpPublic::SimpleError(1000, QStringLiteral("数据集未打开"), e);
    EXPECT_FALSE(TkivHttpPublic::GetResult(e));
    EXPECT_EQ(TkivHttpPublic::GetErrorCode(e), 1000);
    EXPECT_EQ(TkivHttpPublic::GetErrorStr(e), QStringLiteral("数据集未打开"));
    TkivHttpPublic::SimpleReturn(QStringLiteral("ok"), e);
    EXPECT_TRUE(TkivHttpPublic::GetResult(e));

    QString error;
    // Text that does not parse gives an empty object and fills the error out-parameter.
    EXPECT_TRUE(TkivHttpPublic::CreateJS(QStringLiteral("{broken"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // A stream starts empty whatever it is given; the stateless object is an empty one.
    EXPECT_TRUE(TkivHttpPublic::CreateStream(QStringLiteral("ignored")).isEmpty());
    EXPECT_EQ(TkivHttpPublic().ToJson(), QStringLiteral("{}"));
}

TEST(PayHttpUtils, BinaryFramesRoundTripAndShortFramesAreRefused)
{
    QJsonObject o;
    TkivHttpPublic::SimpleReturn(QStringLiteral("退款"), o);
    // The length is passed explicitly so that the NUL byte and the 0xff byte stay in the data.
    // Building the array from the bare literal would stop at the NUL.
    const QByteArray raw("\x00\x01\xff data", 9);
    QByteArray frame = raw;
    ASSERT_TRUE(TkivHttpPublic::SetBinData(o, frame));
    QJsonObject back;
    QByteArray data = frame;
    // GetBinData splits the frame back into the JSON object and the trailing raw bytes, so both
    // must equal what went in.
    ASSERT_TRUE(TkivHttpPublic::GetBinData(back, data));
    EXPECT_EQ(back, o);
    EXPECT_EQ(data, raw);

    // Each malformed frame is refused. Neither the JSON output nor the data argument is touched,
    // so the caller keeps the values it had.
    for (const QByteArray &bad : {QByteArray("\x01\x00"), QByteArray("\xff\xff\xff\x7f{}", 6),
                                  QByteArray("\x05\x00\x00\x00{}", 6)}) {
        QByteArray json("kept");
        QByteArray d = bad;
        EXPECT_FALSE(TkivHttpPublic::GetBinData(json, d));
        EXPECT_EQ(json, "kept");
        EXPECT_EQ(d, bad);
    }
}

// Only a flat <xml> root whose children are unique and hold plain text or CDATA is accepted.
// Nested or repeated elements, a DOCTYPE with an entity, another root, an unclosed root, empty
// input and stray text are all refused.
TEST(PayHttpUtils, WeChatRepliesAreReadFlatOnly)
{
    const struct {
        const char *xml;
        bool ok;
    } rows[] = {
        {"<xml><a><![CDATA[1]]></a><b>2</b></xml>", true},
        {"<xml><a><b>1</b></a></xml>", false},
        {"<xml><a>1</a><a>2</a></xml>", false},
        {"<!DOCTYPE x [<!ENTITY e \"y\">]><xml><a>&e;</a></xml>", false},
        {"<other><a>1</a></other>", false},
        {"<xml><a>1</a>", false},
        {"", false},
        {"<xml>text<a>1</a></xml>", false},
    };
    for (const auto &row : rows) {
        TQelParams p;
        QString error;
        EXPECT_EQ(ParseWeChatXml(row.xml, p, error), row.ok) << row.xml;
    }
}

class PayHttpPost : public PayFixture
{
};

// Replies the peer packs: only a Content-Encoding of exactly "gzip" is unpacked.
TEST_F(PayHttpPost, OnlyRepliesLabelledExactlyGzipAreUnpacked)
{
    const struct {
        const char *code;
        const char *encoding;
        bool readable;
    } rows[] = {{"9910", "gzip", true}, {"9911", "GZIP", false}, {"9912", "deflate", false}};
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        TQelWeChatPay c;
        c.setServiceHost(peer->baseUrl());
        ASSERT_TRUE(c.setTrustedCAFile(pkiPath(QStringLiteral("ca.pem"))));
        c.setQelAppID(qeltest::kWeChatAppId);
        c.setQelmchID(qeltest::kWeChatMchId);
        c.setQelAppKey(qeltest::kWeChatApiKey);
        c.QueryCount = 0;
        c.ReverseAttempts = 0;
        QByteArray body;
        // The payment body is captured so the same request can be posted again by hand below.
        c.OnQelPostData = [&](const QByteArray &b) { body = b; };
        c.API_micropay(QStringLiteral("GZ%1").arg(++n), QString::fromLatin1(row.code),
                       Currency::fromInt(1));
        // The same request again answers the order's state, packed the same way.
        qel::pay::HttpClient http;
        QSslConfiguration tls = http.tls;
        QFile ca(pkiPath(QStringLiteral("ca.pem")));
        ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
        tls.setCaCertificates(QSslCertificate::fromData(ca.readAll()));
        http.tls = tls;
        // The request advertises both gzip and deflate, so the encoding in the reply is whatever
        // the peer chose for that code.
        http.headers = {{"Accept-Encoding", "gzip, deflate"}};
        QByteArray reply;
        ASSERT_TRUE(qel::pay::HttpPostStream(http, peer->baseUrl() + QStringLiteral("/pay/micropay"),
                                             body, reply))
            << http.lastError.toStdString();
        // lastContentEncoding holds the header exactly as received, case included.
        EXPECT_EQ(http.lastContentEncoding, QByteArray(row.encoding));
        TQelParams p;
        QString error;
        EXPECT_EQ(ParseWeChatXml(reply, p, error), row.readable);
        // The client itself reaches Paid only in the row where it could unpack the reply.
        EXPECT_EQ(c.LastOutcome() == TQelPayOutcome::Paid, row.readable);
    }
}

// A blank in the path is sent as %20. A 404 is a failure that happens after sending, so its kind
// stays Unknown. A refused connection to port 1 counts as NotSent.
TEST_F(PayHttpPost, BlanksInTheUrlAreSentEscapedAndOtherSchemesRefused)
{
    qel::pay::HttpClient http;
    QFile ca(pkiPath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
    http.tls.setCaCertificates(QSslCertificate::fromData(ca.readAll()));
    QByteArray reply;
    QUrl seen;
    // onRequest sees the URL exactly as the client sent it.
    onRequest = [&](TTimer &, const QUrl &u) { seen = u; };
    // No such path: the peer answers 404, a failure after sending.
    EXPECT_FALSE(qel::pay::HttpPostStream(http, peer->baseUrl() + QStringLiteral("/a b"), "x", reply));
    EXPECT_EQ(seen.toEncoded().right(6), QByteArray("/a%20b"));
    EXPECT_TRUE(http.lastError.contains(QLatin1String("404"))) << http.lastError.toStdString();
    EXPECT_EQ(http.lastFailure, qel::pay::PostFailure::Unknown);
    EXPECT_FALSE(qel::pay::HttpPostStream(http, QStringLiteral("http://127.0.0.1:1/x"), "x", reply));
    EXPECT_EQ(http.lastFailure, qel::pay::PostFailure::NotSent);
}

/*
 * Carries the payment modules' HTTPS posts: it URL-encodes form values, sends a body through one
 * of two lazily made network managers, waits in a local event loop with a read timeout, and
 * returns the reply body, unpacking gzip when the reply says so. HttpPostStream records the
 * outcome in the client's lastError, lastErrorDetail and lastFailure, marking NotSent only when
 * the request cannot have reached the service. The shared httpHooks can veto a URL before sending
 * and observe each wait. Reply bodies are bounded by kMaxReplyBytes, both as declared and as
 * received, and gzip output by maxBytes.
 */
#include "modules/inpatient/billing/payments/http_post.h"

#include "platform/vcl/timer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslSocket>

#include <zlib.h>

namespace qel::pay
{

// Keeps ASCII letters, digits and the characters in kept, and turns a space into '+'. Every other
// UTF-8 byte is written as %XX in upper-case hex, so "a b/é" becomes a+b%2F%C3%A9.
QString URLEncodeUTF8(const QString &text)
{
    static const char kept[] = "!$'()*,-.:@_";
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // The c != 0 test is needed because strchr also finds the terminating NUL, which would let
        // a zero byte through unencoded.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c != 0 && std::strchr(kept, c)))
            out += QLatin1Char(static_cast<char>(c));
        else if (c == ' ')
            out += QLatin1Char('+');
        else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 15]);
        }
    }
    return out;
}

// Unpacks a gzip body in 16 KiB steps. Fails when inflate reports an error, when the output would
// pass maxBytes, or when input runs out before the stream ends; on any failure out is emptied and
// error says why.
bool GunzipBytes(const QByteArray &packed, QByteArray &out, QString &error, qint64 maxBytes)
{
    out.clear();
    z_stream z{};
    // Adding 16 to MAX_WBITS makes zlib expect a gzip header and trailer rather than a raw zlib
    // stream.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        error = QStringLiteral("gzip: cannot start");
        return false;
    }
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = static_cast<uInt>(packed.size());
    char buffer[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            error = QStringLiteral("gzip: broken body");
            break;
        }
        const qint64 made = qint64(sizeof buffer) - z.avail_out;
        if (out.size() + made > maxBytes) {
            error = QStringLiteral("gzip: body unpacks past %1 bytes").arg(maxBytes);
            rc = Z_DATA_ERROR;
            break;
        }
        out.append(buffer, made);
        // Z_OK with no new output and no input left means the stream stopped short of its end.
        if (rc == Z_OK && made == 0 && z.avail_in == 0) {
            error = QStringLiteral("gzip: body ends early");
            rc = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        out.clear();
    return rc == Z_STREAM_END;
}

// Every request copies this TLS setup: the system defaults, TLS 1.2 or later, and a verified peer
// certificate.
HttpClient::HttpClient()
{
    tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

HttpClient::~HttpClient() = default;

// Two managers are kept: index 1 for requests carrying a local client certificate and index 0 for
// the rest, each made on first use. With manual redirects a 3xx answer comes back as is, and
// HttpPostStream then rejects it as a non-2xx status.
QNetworkAccessManager &HttpClient::manager(bool withCertificate)
{
    auto &m = m_managers[withCertificate ? 1 : 0];
    if (!m) {
        m = std::make_unique<QNetworkAccessManager>();
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *m;
}

// One hook set for the whole process, shared by every client.
HttpHooks &httpHooks()
{
    static HttpHooks hooks;
    return hooks;
}

namespace
{
// Errors that end a request before any of it reached the service.
bool failedBeforeSending(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProtocolUnknownError:
        return true;
    default:
        return false;
    }
}

// What a cashier is told of a transport failure.
QString cashierText(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("无法连接支付服务（服务未启动或被拒绝），请稍后再试");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到支付服务的服务器，请检查网络设置");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("支付服务的证书不受信任或与地址不符，未发送任何数据");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("支付服务中途断开了连接");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("支付服务没有及时应答");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("网络故障，无法与支付服务通信");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("代理服务器故障，无法与支付服务通信");
    default:
        return QStringLiteral("与支付服务通信失败");
    }
}

} // namespace

// Runs a local event loop, ignoring user input, until something quits it. When ms passes first,
// the timer stops itself and calls onTimeout, which must make the loop quit: HttpPostStream aborts
// the reply and PayPause quits directly. onWaiting is queued, so it runs once the loop is running.
void WaitForReply(QEventLoop &loop, int ms, const QUrl &url, const std::function<void()> &onTimeout)
{
    TTimer timer;
    timer.setInterval(ms);
    timer.OnTimer = [&] {
        timer.stop();
        onTimeout();
    };
    timer.start();
    if (httpHooks().onWaiting)
        QMetaObject::invokeMethod(
            &loop, [&timer, url] { httpHooks().onWaiting(timer, url); }, Qt::QueuedConnection);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
}

// Resets the client's error state and target. Refuses anything but a valid HTTPS URL, and any URL
// the allowUrl hook vetoes, both as NotSent. Then posts with HTTP/2 off and the client's headers.
// The body is collected as it arrives, at most kMaxReplyBytes + 1 bytes, so an overflow shows.
bool HttpPostStream(HttpClient &client, const QString &url, const QByteArray &source,
                    QByteArray &target)
{
    client.lastError.clear();
    client.lastErrorDetail.clear();
    client.lastFailure = PostFailure::None;
    client.lastContentEncoding.clear();
    target.clear();
    const QUrl u(QString(url).replace(QLatin1Char(' '), QStringLiteral("%20")), QUrl::StrictMode);
    QString reason;
    if (!u.isValid() || u.scheme() != QLatin1String("https")) {
        client.lastError = QStringLiteral("不是有效的HTTPS地址：%1").arg(url);
        client.lastFailure = PostFailure::NotSent;
        return false;
    }
    if (httpHooks().allowUrl && !httpHooks().allowUrl(u, reason)) {
        client.lastError = reason;
        client.lastFailure = PostFailure::NotSent;
        return false;
    }
    QNetworkRequest request(u);
    request.setSslConfiguration(client.tls);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto &h : client.headers)
        request.setRawHeader(h.first, h.second);
    QPointer<QNetworkReply> reply =
        client.manager(!client.tls.localCertificate().isNull()).post(request, source);
    bool timedOut = false;
    bool tooLong = false;
    QByteArray body;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The body is taken as it arrives and refused once it passes the bound, so a hostile
    // reply never fills the memory.
    auto refuseLong = [&] {
        tooLong = true;
        body.clear();
        if (reply)
            reply->abort();
    };
    // A declared Content-Length over the bound is refused before any body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        bool known = false;
        const qint64 declared =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && declared > kMaxReplyBytes)
            refuseLong();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (tooLong || !reply || !reply->isOpen())
            return;
        // Reading at most the remaining room plus one byte makes an oversized body detectable
        // without buffering more of it.
        body += reply->read(kMaxReplyBytes + 1 - body.size());
        if (body.size() > kMaxReplyBytes)
            refuseLong();
    });
    if (!reply->isFinished())
        WaitForReply(loop, client.readTimeoutMs, u, [&] {
            timedOut = true;
            if (reply)
                reply->abort();
        });
    bool ok = false;
    // A null QPointer means the reply object was deleted during the wait; this is reported as
    // Unknown.
    if (!reply) {
        client.lastError = QStringLiteral("请求被中止");
        client.lastFailure = PostFailure::Unknown;
        return false;
    }
    // Bytes still buffered after finished are read under the same bound.
    if (!tooLong && reply->isOpen()) {
        body += reply->read(kMaxReplyBytes + 1 - body.size());
        tooLong = body.size() > kMaxReplyBytes;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Failures are ranked: oversize, then timeout, then a network error with no HTTP status, then
    // a non-2xx status. Only errors listed by failedBeforeSending count as NotSent; every other
    // failure here is Unknown.
    if (tooLong) {
        client.lastError =
            QStringLiteral("支付服务的应答过长（超过%1字节），已拒收").arg(kMaxReplyBytes);
        client.lastFailure = PostFailure::Unknown;
    } else if (timedOut) {
        client.lastError =
            QStringLiteral("支付服务%1秒内没有应答").arg(client.readTimeoutMs / 1000);
        client.lastErrorDetail = QStringLiteral("读取超时（%1毫秒）").arg(client.readTimeoutMs);
        client.lastFailure = PostFailure::Unknown;
    } else if (reply->error() != QNetworkReply::NoError && status == 0) {
        client.lastError = cashierText(reply->error());
        client.lastErrorDetail = reply->errorString();
        client.lastFailure = failedBeforeSending(reply->error()) ? PostFailure::NotSent
                                                                  : PostFailure::Unknown;
    } else if (status < 200 || status > 299) {
        client.lastError = QStringLiteral("支付服务拒绝了请求（HTTP %1）").arg(status);
        client.lastErrorDetail =
            QStringLiteral("HTTP %1 %2")
                .arg(status)
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        client.lastFailure = PostFailure::Unknown;
    } else {
        // Only the exact header value gzip is unpacked; any other encoding passes through
        // unchanged.
        client.lastContentEncoding = reply->rawHeader("Content-Encoding");
        if (client.lastContentEncoding == "gzip") {
            QString error;
            ok = GunzipBytes(body, target, error);
            if (!ok) {
                client.lastError = QStringLiteral("支付服务的应答无法解压");
                client.lastErrorDetail = error;
                client.lastFailure = PostFailure::Unknown;
            }
        } else {
            target = body;
            ok = true;
        }
    }
    reply->deleteLater();
    return ok;
}

// Pauses for ms while the event loop keeps running, user input excluded; an onWaiting hook sees an
// empty URL.
void PayPause(int ms)
{
    QEventLoop loop;
    WaitForReply(loop, ms, QUrl(), [&loop] { loop.quit(); });
}

} // namespace qel::pay

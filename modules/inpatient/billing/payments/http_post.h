#pragma once
// The form URL-encoder and the HTTPS POST every payment call goes through. A post is
// synchronous for the caller: it waits in a local event loop that excludes user input, so
// no window handler re-enters while a payment is on the wire. A reply body is bounded
// while it arrives (kMaxReplyBytes, packed and unpacked), and a failure is told in words a
// cashier understands, the transport's own text kept beside it for the log.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QEventLoop;
class QNetworkAccessManager;
class TTimer;

namespace qel::pay
{

// The text's UTF-8 bytes: ASCII letters, digits and !$'()*,-.:@_ kept, a blank as "+",
// every other byte as "%" and two upper-case hexadecimal digits.
QString URLEncodeUTF8(const QString &text);

// The largest reply body a payment call reads, as it comes and after unpacking: the
// services' replies are a few kilobytes.
inline constexpr qint64 kMaxReplyBytes = 1024 * 1024;

// Unpacks a gzip body (RFC 1952). False with a reason on a broken body or one that would
// unpack past maxBytes.
bool GunzipBytes(const QByteArray &packed, QByteArray &out, QString &error,
                 qint64 maxBytes = kMaxReplyBytes);

// How a failed post ended: before the request could reach the service (nothing to
// resolve), or after it may have (the service may have acted on it).
enum class PostFailure { None, NotSent, Unknown };

// One HTTP client of a payment client: its headers, TLS settings, read time-out and the
// text of its last transport error. Recreated after a failed post.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    QList<QPair<QByteArray, QByteArray>> headers; // sent with every request, in order
    QSslConfiguration tls;                        // server verified, TLS 1.2 or later
    int readTimeoutMs = 30000;
    QString lastError;       // emptied by every post; the words a cashier is shown
    QString lastErrorDetail; // the transport's own text of the same failure, for the log
    PostFailure lastFailure = PostFailure::None;
    QByteArray lastContentEncoding;               // of the last reply, as it came

    // Connections made with a client certificate are kept apart from those without: a
    // reused connection keeps the certificate of its handshake.
    QNetworkAccessManager &manager(bool withCertificate);

private:
    std::unique_ptr<QNetworkAccessManager> m_managers[2];
};

// Process-wide hooks for tests: a filter that refuses URLs (the post fails before sending,
// with the reason the filter gives), and a function called inside every wait once the
// request is out, with the wait's time-out timer and the URL (tests fire the timer).
struct HttpHooks {
    std::function<bool(const QUrl &, QString &reason)> allowUrl;
    std::function<void(TTimer &, const QUrl &)> onWaiting;
};
HttpHooks &httpHooks();

// Posts source to url (blanks in the URL as "%20") and puts the reply body into target:
// unpacked when its Content-Encoding is exactly "gzip", else as it came. False with
// client.lastError on a connection, TLS, time-out, HTTP status or gzip failure, and on a
// body past kMaxReplyBytes (refused by its Content-Length or as soon as it grows past).
bool HttpPostStream(HttpClient &client, const QString &url, const QByteArray &source,
                    QByteArray &target);

// Runs loop (which the caller quits when its reply has finished) excluding user input, with
// a time-out of ms that calls onTimeout; httpHooks().onWaiting sees the timer and url.
void WaitForReply(QEventLoop &loop, int ms, const QUrl &url, const std::function<void()> &onTimeout);

// Waits ms in a local event loop that excludes user input (a TTimer, so tests fire it
// through httpHooks().onWaiting with an empty URL).
void PayPause(int ms);

} // namespace qel::pay

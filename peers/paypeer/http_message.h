#pragma once
// The small part of HTTP/1.1 the payment peer speaks: requests with a Content-Length body
// (no chunked bodies), one at a time per connection, kept alive unless the client closes.

#include <QByteArray>
#include <QList>
#include <QPair>

namespace qel::paypeer
{

struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query, as sent
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // case-insensitive name
    QByteArray path() const;                         // target without the query
    QByteArray query() const;                        // after the first "?"
    bool keepAlive() const;
};

// Cuts requests out of the bytes of a connection. Heads and bodies are bounded; a request
// past a bound, or one that does not read, ends the connection with an error status.
class HttpRequestReader
{
public:
    explicit HttpRequestReader(qint64 maxBodyBytes, qint64 maxHeadBytes = 16 * 1024);

    enum class Result { NeedMore, Ready, Error };
    void append(const QByteArray &bytes);
    // Takes the next complete request off the buffer. On Error, errorStatus holds the status
    // to answer (400, 411, 413, 431, 505) and the connection should close after it.
    Result next(HttpRequest &out, int &errorStatus);
    qint64 buffered() const { return m_buffer.size(); }

private:
    qint64 m_maxBody;
    qint64 m_maxHead;
    QByteArray m_buffer;
};

// A complete response. contentEncoding, when not empty, labels a body the caller encoded.
QByteArray httpResponse(int status, const QByteArray &contentType, const QByteArray &body,
                        const QByteArray &contentEncoding, bool keepAlive);

// The body packed for a Content-Encoding label: gzip (any letter case) as gzip, "deflate"
// as a zlib stream; any other label leaves it as it is.
QByteArray encodeBody(const QByteArray &body, const QByteArray &encoding);

} // namespace qel::paypeer

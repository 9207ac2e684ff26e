/*
 * Reads and writes the HTTP/1.1 messages of the payment peer. HttpRequestReader gathers a
 * connection's bytes through append, and next cuts off one request at a time, checking the request
 * line, headers and Content-Length against the reader's limits. HttpRequest then answers header,
 * path, query and keep-alive questions about the parsed request. httpResponse builds a whole reply
 * with Content-Length and Connection headers. encodeBody compresses a body with zlib for a gzip or
 * deflate label, and gives the body back unchanged when it cannot.
 */
#include "peers/paypeer/http_message.h"

#include <zlib.h>

namespace qel::paypeer
{

namespace
{
// A status outside this list still gets a well-formed status line, with the generic phrase Error.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

// A non-empty run of visible ASCII with no spaces passes. Control bytes, space and DEL are
// refused. Bytes from 128 up are refused too, whether char is signed (they are negative) or
// unsigned (they are at least 127).
bool isToken(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c <= ' ' || c >= 127)
            return false;
    return true;
}
} // namespace

// Returns the first header with that name, in arrival order. A header that is missing and one sent
// with an empty value both give an empty array.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

QByteArray HttpRequest::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray HttpRequest::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

// Only a substring test on the lowered Connection value. HTTP/1.0 stays open only when the client
// asks for keep-alive; any other accepted version stays open unless the value mentions close.
bool HttpRequest::keepAlive() const
{
    const QByteArray connection = header("Connection").toLower();
    if (version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

HttpRequestReader::HttpRequestReader(qint64 maxBodyBytes, qint64 maxHeadBytes)
    : m_maxBody(maxBodyBytes), m_maxHead(maxHeadBytes)
{
}

void HttpRequestReader::append(const QByteArray &bytes)
{
    m_buffer += bytes;
}

HttpRequestReader::Result HttpRequestReader::next(HttpRequest &out, int &errorStatus)
{
    errorStatus = 0;
    auto fail = [&errorStatus](int status) {
        errorStatus = status;
        return Result::Error;
    };
    // Nothing is parsed until the blank line that ends the head has arrived. A buffer longer than
    // maxHead without that line is answered with 431 rather than growing further.
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return m_buffer.size() > m_maxHead ? fail(431) : Result::NeedMore;
    if (headEnd > m_maxHead)
        return fail(431);
    // Lines are split on LF. The CR left on each header line is chopped below, and the request
    // line loses its CR through trimmed.
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    HttpRequest r;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine.at(0)) || !isToken(requestLine.at(1)) ||
        !requestLine.at(1).startsWith('/') || !requestLine.at(2).startsWith("HTTP/"))
        return fail(400);
    r.method = requestLine.at(0);
    r.target = requestLine.at(1);
    r.version = requestLine.at(2);
    // The version is checked after the shape test, so "HTTP/2.0" gets 505 while "XTTP/1.1" gets
    // 400.
    if (r.version != "HTTP/1.1" && r.version != "HTTP/1.0")
        return fail(505);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon)))
            return fail(400);
        r.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // Any Transfer-Encoding is refused with 411, because only Content-Length bodies are read.
    if (!r.header("Transfer-Encoding").isEmpty())
        return fail(411);
    qint64 length = 0;
    const QByteArray lengthText = r.header("Content-Length");
    if (!lengthText.isEmpty()) {
        bool ok = false;
        // Without Content-Length the body is empty. With a 1000-byte body limit, "1001" gives 413,
        // while "-5" or "12a" gives 400.
        length = lengthText.toLongLong(&ok);
        if (!ok || length < 0)
            return fail(400);
        if (length > m_maxBody)
            return fail(413);
    }
    const qsizetype bodyStart = headEnd + 4;
    // The request stays in the buffer until its whole body is there, so a later call parses the
    // head again from the start.
    if (m_buffer.size() - bodyStart < length)
        return Result::NeedMore;
    r.body = m_buffer.mid(bodyStart, length);
    // Only this request's bytes are removed, so bytes that follow it stay for the next call.
    m_buffer.remove(0, bodyStart + length);
    out = std::move(r);
    return Result::Ready;
}

QByteArray httpResponse(int status, const QByteArray &contentType, const QByteArray &body,
                        const QByteArray &contentEncoding, bool keepAlive)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                     "\r\nServer: qelpaypeer\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    if (!contentEncoding.isEmpty())
        out += "Content-Encoding: " + contentEncoding + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out + body;
}

QByteArray encodeBody(const QByteArray &body, const QByteArray &encoding)
{
    const bool gzip = encoding.compare("gzip", Qt::CaseInsensitive) == 0;
    // gzip matches in any letter case, but deflate only in lower case.
    if (!gzip && encoding != "deflate")
        return body;
    z_stream z{};
    // windowBits 15 + 16 writes the gzip wrapper; 15 alone the zlib wrapper of "deflate".
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return body;
    // The output is sized from deflateBound plus a margin so that a single Z_FINISH call can end
    // the stream. If the stream does not end, the caller gets the original body back.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(body.size()))) + 32,
                   '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.truncate(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : body;
}

} // namespace qel::paypeer

#pragma once
// Packed streams (4-byte size + zlib stream) and TQelStream, the stateless helper for
// zlib of streams and texts, the pass-text trailer, string-list records and typed values.
// All text becomes bytes through the workstation's ANSI code page.

#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_list.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

// Compression levels passed to zlib: none 0, fastest 1, default 6, max 9.
enum class TCompressionLevel { clNone = 0, clFastest = 1, clDefault = 2, clMax = 3 };

int ZlibLevel(TCompressionLevel level);

// Raised by the TQelStream methods when zlib data is corrupt or cut short.
class EZlibError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Largest size a packed stream may claim (the frame body limit).
constexpr qint64 MaxPackedSize = 0x20000000;

// Replaces the whole content by the 4-byte size and the zlib stream, rewinds.
// Never raises; on failure the stream is left as it was and false is answered.
bool PackStream(TMemoryStream &stream, TCompressionLevel level = TCompressionLevel::clDefault);
// Replaces the content by the unpacked bytes and rewinds. Never raises; on failure
// (short or corrupt data, a size that cannot be satisfied or is out of bounds) the
// content is left as it was and false is answered.
bool UnpackStream(TMemoryStream &stream);

// Byte-array forms of the same two operations, for callers that hold bytes.
bool PackBytes(const QByteArray &in, QByteArray &out,
               TCompressionLevel level = TCompressionLevel::clDefault);
bool UnpackBytes(const QByteArray &in, QByteArray &out);

// Default cap on what one inflating call may produce.
constexpr qint64 QelMaxInflateSize = 512 * 1024 * 1024;

class TQelStream
{
public:
    // zipLevel 1 -> none, 3 -> default, 4 -> max, anything else -> fastest.
    static TCompressionLevel MapZipLevel(int zipLevel);

    // Bare zlib stream of inStream (from offset 0) written at outStream's position.
    void ZipStream(TMemoryStream &inStream, TMemoryStream &outStream, int zipLevel);
    void ZipStream(TMemoryStream &stream, int zipLevel);
    // Inflates inStream from offset 0 until the zlib stream ends, appending to
    // outStream. Throws EZlibError on corrupt or cut-off data, and when the inflated
    // bytes would pass maxSize (the inflating functions all take such a cap).
    void UnZipStream(TMemoryStream &inStream, TMemoryStream &outStream,
                     qint64 maxSize = QelMaxInflateSize);
    void UnZipStream(TMemoryStream &stream, qint64 maxSize = QelMaxInflateSize);

    // ANSI bytes, zlib (default level), base64 with CRLF after every 76 characters.
    QString ZipStr(const QString &input);
    // Ignores characters outside the base64 alphabet. Throws EZlibError on bad data.
    QString UnZipStr(const QString &input, qint64 maxSize = QelMaxInflateSize);

    // In place: data + pass text, zipped, then the 4-byte pass-text byte length.
    void EncodeStream(TMemoryStream &stream, const QString &keyPass, int zipLevel);
    // In place: true and the data when the stored pass text equals keyPass exactly;
    // false and an empty stream otherwise. Throws EZlibError on corrupt data.
    bool DecodeStream(TMemoryStream &stream, const QString &keyPass,
                      qint64 maxSize = QelMaxInflateSize);

    // One record per item: 4-byte byte length and the ANSI bytes.
    void StrList2Stream(const TStringList &ls, TMemoryStream &stream);
    // Reads records up to the absolute end position (Size > 0) or the stream's end.
    // A record longer than what is left throws EReadError before anything is allocated.
    void Stream2StrList(TStringList &ls, TMemoryStream &stream, qint64 position, qint64 size);

    void WriteInt(TMemoryStream &stream, qint64 value);
    void WriteFloat(TMemoryStream &stream, double value);
    // iSize < 0: the byte length is written first; else exactly iSize bytes, no prefix.
    void WriteStr(TMemoryStream &stream, const QByteArray &str, int iSize);
    qint64 ReadInt(TMemoryStream &stream);   // throws EReadError past the end
    double ReadFloat(TMemoryStream &stream); // throws EReadError past the end
    // iSize < 0 reads a 4-byte length first; lengths beyond the stream are cut.
    QByteArray ReadStr(TMemoryStream &stream, int iSize);
};

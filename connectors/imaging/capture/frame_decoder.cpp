#include "connectors/imaging/capture/frame_decoder.h"

#include <algorithm>
#include <array>

namespace
{
// The Huffman tables of the JPEG standard's annex K, which cameras that leave the tables out
// of their frames assume: DC and AC tables of luminance (class/id 0x00, 0x10) and of
// chrominance (0x01, 0x11).
constexpr std::array<uchar, 16> DcLuminanceBits = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<uchar, 16> DcChrominanceBits = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr std::array<uchar, 12> DcValues = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::array<uchar, 16> AcLuminanceBits = {0, 2, 1, 3, 3, 2, 4, 3,
                                                   5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr std::array<uchar, 162> AcLuminanceValues = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr std::array<uchar, 16> AcChrominanceBits = {0, 2, 1, 2, 4, 4, 3, 4,
                                                     7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::array<uchar, 162> AcChrominanceValues = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

template <size_t B, size_t V>
void appendTable(QByteArray &out, uchar classAndId, const std::array<uchar, B> &bits,
                 const std::array<uchar, V> &values)
{
    out.append(char(classAndId));
    out.append(reinterpret_cast<const char *>(bits.data()), qsizetype(B));
    out.append(reinterpret_cast<const char *>(values.data()), qsizetype(V));
}

const QByteArray &standardHuffmanSegment()
{
    static const QByteArray segment = [] {
        QByteArray body;
        appendTable(body, 0x00, DcLuminanceBits, DcValues);
        appendTable(body, 0x10, AcLuminanceBits, AcLuminanceValues);
        appendTable(body, 0x01, DcChrominanceBits, DcValues);
        appendTable(body, 0x11, AcChrominanceBits, AcChrominanceValues);
        const int length = int(body.size()) + 2;
        QByteArray s;
        s.append(char(0xFF)).append(char(0xC4));
        s.append(char(length >> 8)).append(char(length & 0xFF));
        return s + body;
    }();
    return segment;
}

int be16(const uchar *p)
{
    return (int(p[0]) << 8) | int(p[1]);
}

bool isFrameHeader(uchar m)
{
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

uchar clampByte(int v)
{
    return uchar(std::clamp(v, 0, 255));
}
} // namespace

bool IsUsableFormat(const TFrameFormat &f)
{
    const int w = f.size.width();
    const int h = f.size.height();
    if (w < 1 || h < 1 || w > MaxFrameSide || h > MaxFrameSide)
        return false;
    if (f.pixelFormat == TPixelFormat::Yuyv)
        return w % 2 == 0 && f.bytesPerLine >= qsizetype(w) * 2 &&
               f.bytesPerLine <= qsizetype(w) * 2 + 4096;
    return f.maxFrameBytes > 0;
}

qsizetype MjpegFrameBound(const QSize &size)
{
    return qsizetype(size.width()) * size.height() * 3 + 65536;
}

TJpegInfo ScanJpeg(const uchar *data, qsizetype size)
{
    TJpegInfo info;
    const auto fail = [&info](const char *why) {
        info.valid = false;
        info.why = QString::fromLatin1(why);
        return info;
    };
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return fail("no JPEG start marker");
    bool frame = false;
    qsizetype pos = 2;
    while (pos < size) {
        if (data[pos] != 0xFF)
            return fail("bytes where a marker belongs");
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            break;
        const uchar m = data[pos++];
        if (m == 0xD9)
            break;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue;
        if (m == 0xD8 || m == 0x00)
            return fail("misplaced marker");
        if (pos + 2 > size)
            return fail("segment length past the end");
        const int length = be16(data + pos);
        if (length < 2 || pos + length > size)
            return fail("segment past the end");
        const uchar *seg = data + pos + 2;
        const int segLength = length - 2;
        if (isFrameHeader(m)) {
            if (frame)
                return fail("two frame headers");
            frame = true;
            if (segLength < 6)
                return fail("short frame header");
            const int precision = seg[0];
            info.height = be16(seg + 1);
            info.width = be16(seg + 3);
            info.components = seg[5];
            if (segLength < 6 + 3 * info.components)
                return fail("short frame header");
            bool sampling = true;
            for (int c = 0; c < info.components; ++c) {
                const int hv = seg[6 + 3 * c + 1];
                const int hs = hv >> 4, vs = hv & 15;
                sampling = sampling && hs >= 1 && hs <= 4 && vs >= 1 && vs <= 4;
            }
            info.sequential = (m == 0xC0 || m == 0xC1) && precision == 8 &&
                              (info.components == 1 || info.components == 3) && sampling;
            if (!info.sequential)
                info.why = QStringLiteral("not an 8-bit sequential JPEG of 1 or 3 components");
        } else if (m == 0xC4) {
            info.hasHuffmanTables = true;
        } else if (m == 0xDA) {
            if (!frame)
                return fail("scan before the frame header");
            if (++info.scans > 4)
                return fail("more than four scans");
            if (info.firstScan < 0)
                info.firstScan = pos - 2;
            pos += length;
            // Entropy-coded bytes run to the next marker that is no stuffed zero, restart
            // marker or fill byte.
            while (pos < size) {
                if (data[pos] == 0xFF && pos + 1 < size) {
                    const uchar n = data[pos + 1];
                    if (n == 0x00 || (n >= 0xD0 && n <= 0xD7) || n == 0xFF) {
                        pos += (n == 0xFF) ? 1 : 2;
                        continue;
                    }
                    break;
                }
                ++pos;
            }
            continue;
        }
        pos += length;
    }
    if (!frame || info.scans < 1)
        return fail("no frame header or no scan");
    if (info.width < 1 || info.height < 1)
        return fail("no size in the frame header");
    info.valid = true;
    return info;
}

QByteArray WithStandardHuffmanTables(const uchar *data, qsizetype size, qsizetype firstScan)
{
    if (firstScan < 0 || firstScan > size)
        return QByteArray(reinterpret_cast<const char *>(data), size);
    QByteArray out;
    out.reserve(size + standardHuffmanSegment().size());
    out.append(reinterpret_cast<const char *>(data), firstScan);
    out.append(standardHuffmanSegment());
    out.append(reinterpret_cast<const char *>(data) + firstScan, size - firstScan);
    return out;
}

QImage ConvertYuyv(const uchar *data, qsizetype bytesPerLine, const QSize &size)
{
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const int w = size.width();
    for (int y = 0; y < size.height(); ++y) {
        const uchar *in = data + qsizetype(y) * bytesPerLine;
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x + 1 < w; x += 2, in += 4) {
            const int d = in[1] - 128;
            const int e = in[3] - 128;
            const int rv = 409 * e + 128;
            const int gv = -100 * d - 208 * e + 128;
            const int bv = 516 * d + 128;
            for (int k = 0; k < 2; ++k) {
                const int c = 298 * (in[k * 2] - 16);
                line[x + k] = qRgb(clampByte((c + rv) >> 8), clampByte((c + gv) >> 8),
                                   clampByte((c + bv) >> 8));
            }
        }
    }
    return out;
}

TDecodedFrame DecodeFrame(const uchar *data, qsizetype size, const TFrameFormat &format)
{
    TDecodedFrame frame;
    if (!IsUsableFormat(format)) {
        frame.why = QStringLiteral("unusable format");
        return frame;
    }
    const QSize want = format.size;
    if (format.pixelFormat == TPixelFormat::Yuyv) {
        const qsizetype expected = format.bytesPerLine * want.height();
        if (size != expected) {
            frame.why = QStringLiteral("YUYV frame of %1 bytes, %2 expected").arg(size).arg(expected);
            return frame;
        }
        frame.image = ConvertYuyv(data, format.bytesPerLine, want);
        return frame;
    }
    if (size > format.maxFrameBytes) {
        frame.why = QStringLiteral("MJPEG frame of %1 bytes, more than %2")
                        .arg(size)
                        .arg(format.maxFrameBytes);
        return frame;
    }
    const TJpegInfo info = ScanJpeg(data, size);
    if (!info.valid || !info.sequential) {
        frame.why = QStringLiteral("MJPEG frame refused: ") + info.why;
        return frame;
    }
    if (info.width != want.width() || info.height != want.height()) {
        frame.why = QStringLiteral("MJPEG frame claims %1 x %2, %3 x %4 agreed")
                        .arg(info.width)
                        .arg(info.height)
                        .arg(want.width())
                        .arg(want.height());
        return frame;
    }
    frame.jpeg = info.hasHuffmanTables
                     ? QByteArray(reinterpret_cast<const char *>(data), size)
                     : WithStandardHuffmanTables(data, size, info.firstScan);
    QImage image;
    if (!image.loadFromData(frame.jpeg, "JPEG") || image.size() != want) {
        frame.jpeg.clear();
        frame.why = QStringLiteral("MJPEG frame does not decode");
        return frame;
    }
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    frame.image = image;
    return frame;
}

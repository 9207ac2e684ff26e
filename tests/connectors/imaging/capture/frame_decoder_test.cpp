// Frames as outside bytes: YUYV turned into the right colours, and every frame that does not
// match the agreed format dropped before it can cost more than a frame of that format.
#include "connectors/imaging/capture/fake_capture_device.h"
#include "connectors/imaging/capture/frame_decoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>

namespace
{
TFrameFormat yuyvFormat(int w, int h, qsizetype bytesPerLine = 0)
{
    TFrameFormat f;
    f.size = QSize(w, h);
    f.pixelFormat = TPixelFormat::Yuyv;
    f.bytesPerLine = bytesPerLine ? bytesPerLine : qsizetype(w) * 2;
    return f;
}

TFrameFormat mjpegFormat(int w, int h)
{
    TFrameFormat f;
    f.size = QSize(w, h);
    f.pixelFormat = TPixelFormat::Mjpeg;
    f.maxFrameBytes = MjpegFrameBound(f.size);
    return f;
}

QByteArray jpegOf(const QImage &image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QImage pattern(int w, int h, quint32 number = 7)
{
    return FakeCaptureDevice::TestPattern(QSize(w, h), number);
}

// The JPEG with its frame header claiming another size.
QByteArray claiming(QByteArray jpeg, int w, int h)
{
    const TJpegInfo info = ScanJpeg(reinterpret_cast<const uchar *>(jpeg.constData()), jpeg.size());
    for (qsizetype i = 2; i + 8 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) == 0xC0 || uchar(jpeg[i + 1]) == 0xC1)) {
            jpeg[i + 5] = char(h >> 8);
            jpeg[i + 6] = char(h & 0xFF);
            jpeg[i + 7] = char(w >> 8);
            jpeg[i + 8] = char(w & 0xFF);
            break;
        }
    EXPECT_TRUE(info.valid);
    return jpeg;
}

// The JPEG without its Huffman table segments, as many cameras send their frames.
QByteArray withoutHuffmanTables(const QByteArray &jpeg)
{
    QByteArray out = jpeg.left(2);
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size()) {
        const uchar m = uchar(jpeg[pos + 1]);
        const int length = (uchar(jpeg[pos + 2]) << 8) | uchar(jpeg[pos + 3]);
        if (m == 0xDA) {
            out += jpeg.mid(pos);
            break;
        }
        if (m != 0xC4)
            out += jpeg.mid(pos, 2 + length);
        pos += 2 + length;
    }
    return out;
}

TDecodedFrame decode(const QByteArray &bytes, const TFrameFormat &f)
{
    return DecodeFrame(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), f);
}
} // namespace

TEST(YuyvFrames, KnownPixelsBecomeTheirColours)
{
    // One pixel pair per case: Y0 U Y1 V and the two colours expected (BT.601 studio range).
    const struct {
        const char *name;
        uchar y0, u, y1, v;
        QRgb left, right;
    } cases[] = {
        {"black", 16, 128, 16, 128, qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {"white", 235, 128, 235, 128, qRgb(255, 255, 255), qRgb(255, 255, 255)},
        {"each pixel its own Y", 16, 128, 235, 128, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"mid grey", 126, 128, 126, 128, qRgb(128, 128, 128), qRgb(128, 128, 128)},
        {"red", 81, 90, 81, 240, qRgb(255, 0, 0), qRgb(255, 0, 0)},
        {"green", 145, 54, 145, 34, qRgb(0, 255, 1), qRgb(0, 255, 1)},
        {"blue", 41, 240, 41, 110, qRgb(0, 0, 255), qRgb(0, 0, 255)},
        {"clipped above white", 255, 128, 255, 128, qRgb(255, 255, 255), qRgb(255, 255, 255)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Two lines with 4 padding bytes each: the padding must not be read as pixels.
        QByteArray bytes;
        for (int line = 0; line < 2; ++line)
        {
            const char pair[] = {char(c.y0), char(c.u), char(c.y1), char(c.v)};
            bytes += QByteArray(pair, 4) + QByteArray(4, char(0xAB));
        }
        const TDecodedFrame frame = decode(bytes, yuyvFormat(2, 2, 8));
        ASSERT_FALSE(frame.image.isNull()) << frame.why.toStdString();
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(frame.image.pixel(0, y), c.left) << "line " << y;
            EXPECT_EQ(frame.image.pixel(1, y), c.right) << "line " << y;
        }
    }
}

TEST(YuyvFrames, FakeDeviceFramesRoundTrip)
{
    const TFrameFormat f = yuyvFormat(320, 240);
    const QByteArray bytes = FakeCaptureDevice::EncodeFrame(pattern(320, 240, 1234), f);
    const TDecodedFrame frame = decode(bytes, f);
    ASSERT_FALSE(frame.image.isNull());
    EXPECT_EQ(FakeCaptureDevice::PatternNumber(frame.image), 1234);
    EXPECT_TRUE(frame.jpeg.isEmpty());
}

TEST(FrameChecks, FramesNotOfTheAgreedFormatAreDropped)
{
    const QByteArray good = jpegOf(pattern(640, 480));
    const QByteArray yuyv = FakeCaptureDevice::EncodeFrame(pattern(64, 48), yuyvFormat(64, 48));
    TFrameFormat tightBound = mjpegFormat(640, 480);
    tightBound.maxFrameBytes = good.size() - 1;
    const struct {
        const char *name;
        QByteArray bytes;
        TFrameFormat format;
        const char *why; // part of the reason
    } cases[] = {
        {"YUYV one byte short", yuyv.left(yuyv.size() - 1), yuyvFormat(64, 48), "bytes"},
        {"YUYV one byte long", yuyv + 'x', yuyvFormat(64, 48), "bytes"},
        {"empty YUYV", QByteArray(), yuyvFormat(64, 48), "bytes"},
        {"JPEG claiming 8000 x 8000", claiming(good, 8000, 8000), mjpegFormat(640, 480),
         "8000 x 8000"},
        {"JPEG of another size", jpegOf(pattern(320, 240)), mjpegFormat(640, 480), "320 x 240"},
        {"JPEG beyond the byte bound", good, tightBound, "more than"},
        {"progressive JPEG", jpegOf(pattern(640, 480), true), mjpegFormat(640, 480),
         "refused"},
        {"header cut short", good.left(100), mjpegFormat(640, 480), "refused"},
        {"not a JPEG", QByteArray(5000, 'z'), mjpegFormat(640, 480), "start marker"},
        {"unusable agreed size", good, mjpegFormat(8000, 8000), "unusable"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TDecodedFrame frame = decode(c.bytes, c.format);
        EXPECT_TRUE(frame.image.isNull());
        EXPECT_TRUE(frame.jpeg.isEmpty());
        EXPECT_TRUE(frame.why.contains(QLatin1String(c.why))) << frame.why.toStdString();
    }
    const TDecodedFrame frame = decode(good, mjpegFormat(640, 480));
    ASSERT_FALSE(frame.image.isNull()) << frame.why.toStdString();
    EXPECT_EQ(frame.image.size(), QSize(640, 480));
    EXPECT_EQ(frame.jpeg, good);
    EXPECT_EQ(FakeCaptureDevice::PatternNumber(frame.image), 7);
}

TEST(FrameChecks, FramesWithoutHuffmanTablesGetTheStandardOnes)
{
    const QByteArray full = jpegOf(pattern(160, 120, 99));
    const QByteArray bare = withoutHuffmanTables(full);
    ASSERT_LT(bare.size(), full.size());
    const TJpegInfo info = ScanJpeg(reinterpret_cast<const uchar *>(bare.constData()), bare.size());
    ASSERT_TRUE(info.valid);
    EXPECT_FALSE(info.hasHuffmanTables);

    const TDecodedFrame frame = decode(bare, mjpegFormat(160, 120));
    ASSERT_FALSE(frame.image.isNull()) << frame.why.toStdString();
    // The writer used the standard tables, so the picture comes back exactly.
    EXPECT_EQ(frame.image, QImage::fromData(full, "JPEG").convertToFormat(QImage::Format_RGB32));
    // Recordings keep the frame: with the tables, for players that do not assume them.
    const TJpegInfo kept =
        ScanJpeg(reinterpret_cast<const uchar *>(frame.jpeg.constData()), frame.jpeg.size());
    EXPECT_TRUE(kept.valid && kept.hasHuffmanTables);
    EXPECT_EQ(QImage::fromData(frame.jpeg, "JPEG"), frame.image);
}

TEST(FrameChecks, OneLogLinePerStreamHowEverManyFramesAreDropped)
{
    FakeCaptureDevice device;
    QStringList lines;
    int frames = 0;
    device.OnLog = [&](const QString &l) { lines << l; };
    device.OnFrame = [&](const QImage &, const QByteArray &) { ++frames; };
    device.frameOnStart = false;
    ASSERT_TRUE(device.open(0));
    ASSERT_TRUE(device.setFormat(QSize(640, 480), 25));
    ASSERT_TRUE(device.start());
    const QByteArray huge = claiming(jpegOf(pattern(640, 480)), 8000, 8000);
    for (int i = 0; i < 5; ++i)
        device.deliverBytes(huge);
    device.deliverFrames(2);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.value(0).contains("8000 x 8000")) << lines.value(0).toStdString();
    EXPECT_EQ(device.framesDropped(), 5u);
    EXPECT_EQ(frames, 2) << "good frames still pass";

    ASSERT_TRUE(device.pause());
    ASSERT_TRUE(device.start());
    device.deliverBytes(QByteArray(10, 'x'));
    EXPECT_EQ(lines.size(), 2) << "a new stream logs its first drop again";
}

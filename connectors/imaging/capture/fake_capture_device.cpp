/*
 * A capture device made in memory for tests. Each step succeeds unless its bit is set in failing,
 * and counters such as opens, starts and formatsSet, with controlWrites, record what was asked.
 * Frames exist only when deliverFrames or deliverBytes is called while streaming; they are encoded
 * by EncodeFrame into the agreed pixel format and then pass the base class's deliverRaw checks.
 * TestPattern draws a frame number that PatternNumber reads back, so a test can tell which frames
 * arrived.
 */
#include "connectors/imaging/capture/fake_capture_device.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>

namespace
{
// Ranges of the five controls in TPictureControl order; the constructor starts each control at its
// default.
const TControlRange FakeRanges[PictureControlCount] = {
    {true, 0, 255, 1, 128}, // brightness
    {true, 0, 127, 1, 68},  // contrast
    {true, -128, 127, 1, 0}, // hue
    {true, 0, 127, 1, 64},  // saturation
    {true, -8, 7, 1, -5},   // sharpness
};

// The frame number is drawn as 16 blocks in a 16-row strip across the top.
constexpr int PatternBits = 16;
constexpr int PatternStripHeight = 16;

uchar toByte(int v)
{
    // Colour conversion can leave 0..255; outside values are clamped rather than wrapped.
    return uchar(std::clamp(v, 0, 255));
}
} // namespace

FakeCaptureDevice::FakeCaptureDevice(TPixelFormat pixelFormat) : m_pixelFormat(pixelFormat)
{
    for (int c = 0; c < PictureControlCount; ++c)
        m_controls[size_t(c)] = FakeRanges[c].defaultValue;
}

bool FakeCaptureDevice::open(int index)
{
    // failing is a bit mask of steps; a set OpenStep bit refuses every open.
    if (failing & OpenStep)
        return fail(QStringLiteral("模拟设备%1无法打开").arg(index));
    m_open = true;
    openedIndex = index;
    ++opens;
    m_lastError.clear();
    return true;
}

void FakeCaptureDevice::close()
{
    m_streaming = false;
    m_open = false;
}

QString FakeCaptureDevice::deviceName() const
{
    return QStringLiteral("模拟采集设备");
}

QStringList FakeCaptureDevice::inputs() const
{
    return {QStringLiteral("输入0"), QStringLiteral("输入1"), QStringLiteral("输入2"),
            QStringLiteral("输入3")};
}

bool FakeCaptureDevice::setInput(int index)
{
    if (!m_open)
        return fail(QStringLiteral("设备未打开"));
    if ((failing & InputStep) || index < 0 || index >= inputs().size())
        return fail(QStringLiteral("没有视频输入%1").arg(index));
    m_input = index;
    return true;
}

QList<QSize> FakeCaptureDevice::frameSizes() const
{
    return {{720, 576}, {720, 480}, {720, 288}, {720, 240}, {704, 576},
            {640, 480}, {640, 288}, {640, 240}, {352, 288}, {352, 240},
            {320, 240}, {240, 180}, {240, 176}, {176, 144}, {160, 120}};
}

QList<int> FakeCaptureDevice::frameRates(const QSize &) const
{
    return {5, 10, 15, 20, 25, 30};
}

bool FakeCaptureDevice::setFormat(const QSize &size, int frameRate)
{
    if (!m_open || m_streaming)
        return fail(QStringLiteral("设备未打开或正在采集"));
    TFrameFormat f;
    f.size = size;
    f.pixelFormat = m_pixelFormat;
    // Two bytes a pixel, as YUYV rows need: 1280 bytes a line at 640 wide.
    f.bytesPerLine = qsizetype(size.width()) * 2;
    f.maxFrameBytes = MjpegFrameBound(size);
    // Clamped rather than refused, as a device picks its nearest rate: 60 becomes 30, 1 becomes 5.
    f.frameRate = std::clamp(frameRate, 5, 30);
    if ((failing & FormatStep) || !IsUsableFormat(f))
        return fail(QStringLiteral("不支持的视频尺寸%1 * %2").arg(size.width()).arg(size.height()));
    // A refused format leaves the earlier one in place.
    m_format = f;
    ++formatsSet;
    return true;
}

TControlRange FakeCaptureDevice::controlRange(TPictureControl control) const
{
    // An out-of-range control gets an empty range with present false.
    return control >= 0 && control < PictureControlCount ? FakeRanges[control] : TControlRange();
}

int FakeCaptureDevice::control(TPictureControl control) const
{
    return control >= 0 && control < PictureControlCount ? m_controls[size_t(control)] : 0;
}

bool FakeCaptureDevice::setControl(TPictureControl control, int value)
{
    if (!m_open || (failing & ControlStep) || control < 0 || control >= PictureControlCount)
        return fail(QStringLiteral("无法设置画面参数"));
    const TControlRange &r = FakeRanges[control];
    // Clamped to the range, e.g. brightness 300 is stored as 255; controlWrites records the stored
    // value.
    m_controls[size_t(control)] = std::clamp(value, r.minimum, r.maximum);
    controlWrites.emplace_back(control, m_controls[size_t(control)]);
    return true;
}

bool FakeCaptureDevice::start()
{
    if (!m_open || !IsUsableFormat(m_format) || (failing & StartStep))
        return fail(QStringLiteral("无法启动视频"));
    // Only a stopped or paused stream re-arms the drop log; start while streaming keeps it.
    if (!m_streaming)
        beginStream();
    m_streaming = true;
    ++starts;
    // Hands one frame at once, so a test sees a picture without calling deliverFrames.
    if (frameOnStart)
        deliverFrames(1);
    return true;
}

bool FakeCaptureDevice::pause()
{
    if (!m_open)
        return fail(QStringLiteral("设备未打开"));
    m_streaming = false;
    return true;
}

void FakeCaptureDevice::stop()
{
    m_streaming = false;
}

int FakeCaptureDevice::deliverFrames(int count)
{
    int handed = 0;
    // Ends early when streaming stops, for instance if OnFrame pauses the device, and answers how
    // many frames were handed; nextNumber advances once a frame.
    for (int i = 0; i < count && m_streaming; ++i, ++handed) {
        const QByteArray bytes = EncodeFrame(TestPattern(m_format.size, nextNumber++), m_format);
        deliverRaw(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    }
    return handed;
}

void FakeCaptureDevice::deliverBytes(const QByteArray &bytes)
{
    // Feeds arbitrary bytes, such as a short or broken frame, to the same checks as encoded
    // frames.
    if (m_streaming)
        deliverRaw(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
}

QByteArray FakeCaptureDevice::EncodeFrame(const QImage &picture, const TFrameFormat &format)
{
    if (format.pixelFormat == TPixelFormat::Mjpeg) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 90);
        return bytes;
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // Rows lie bytesPerLine apart; bytes the loop does not reach stay zero.
    QByteArray bytes(format.bytesPerLine * rgb.height(), '\0');
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        auto *out = reinterpret_cast<uchar *>(bytes.data()) + qsizetype(y) * format.bytesPerLine;
        // Each pixel pair becomes four bytes Y0 U Y1 V: one luma per pixel, chroma averaged over
        // the pair; an odd last column is not written.
        for (int x = 0; x + 1 < rgb.width(); x += 2, out += 4) {
            int u = 0, v = 0;
            for (int k = 0; k < 2; ++k) {
                const int r = qRed(in[x + k]), g = qGreen(in[x + k]), b = qBlue(in[x + k]);
                out[k * 2] = toByte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
                u += ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
                v += ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
            }
            out[1] = toByte(u / 2);
            out[3] = toByte(v / 2);
        }
    }
    return bytes;
}

QImage FakeCaptureDevice::TestPattern(const QSize &size, quint32 number)
{
    QImage image(size, QImage::Format_RGB32);
    // The background hue moves 37 degrees per frame number, so successive frames differ in colour.
    image.fill(QColor::fromHsv(int(number * 37 % 360), 160, 200));
    QPainter p(&image);
    // Colour bars below the number strip.
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red,
                           Qt::blue};
    // Seven bars across the third quarter of the height, each a seventh of the width and at least
    // one pixel wide.
    const int barWidth = std::max(1, size.width() / 7);
    for (int i = 0; i < 7; ++i)
        p.fillRect(i * barWidth, size.height() / 2, barWidth, size.height() / 4, bars[i]);
    // The number as black and white blocks, most significant bit first.
    const int block = size.width() / PatternBits;
    // Only the low 16 bits are drawn; 5 leaves blocks 13 and 15 white.
    for (int bit = 0; bit < PatternBits; ++bit) {
        const bool one = (number >> (PatternBits - 1 - bit)) & 1;
        p.fillRect(bit * block, 0, block, PatternStripHeight, one ? Qt::white : Qt::black);
    }
    return image;
}

int FakeCaptureDevice::PatternNumber(const QImage &picture)
{
    const int block = picture.width() / PatternBits;
    // Blocks under 4 pixels (pictures narrower than 64) or a picture shorter than the strip give
    // -1.
    if (block < 4 || picture.height() < PatternStripHeight)
        return -1;
    int number = 0;
    for (int bit = 0; bit < PatternBits; ++bit) {
        // Samples the centre of each block, row 8 of the strip, away from the block edges.
        const int grey = qGray(picture.pixel(bit * block + block / 2, PatternStripHeight / 2));
        // A mid grey is neither clearly black nor white, so the number is not read.
        if (grey > 64 && grey < 192)
            return -1;
        number = (number << 1) | (grey >= 192 ? 1 : 0);
    }
    return number;
}

// The capture layer's frame decoder given frames of any bytes and any claimed format: a frame
// either decodes to a picture of exactly the agreed size or is dropped with a reason, and the
// JPEG kept for a recording is the frame itself plus at most the standard tables.
//
// Input: byte 0 bit 0 the pixel format (0 MJPEG, 1 YUYV), bit 1 "agree the size the JPEG's
// own header claims" (so the decoder is reached often); bytes 1-2 and 3-4 the agreed width
// and height (big-endian, from 1), byte 5 the YUYV line padding; the frame follows.
#include "connectors/imaging/capture/frame_decoder.h"

#include <QGuiApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    const uchar *frame = data + 6;
    const qsizetype frameSize = qsizetype(size - 6);
    TFrameFormat format;
    format.pixelFormat = (data[0] & 1) ? TPixelFormat::Yuyv : TPixelFormat::Mjpeg;
    QSize claimed(((data[1] << 8) | data[2]) + 1, ((data[3] << 8) | data[4]) + 1);
    if ((data[0] & 2) && format.pixelFormat == TPixelFormat::Mjpeg) {
        const TJpegInfo info = ScanJpeg(frame, frameSize);
        if (info.valid)
            claimed = QSize(info.width, info.height);
    }
    format.size = claimed;
    format.bytesPerLine = qsizetype(claimed.width()) * 2 + data[5];
    format.maxFrameBytes = MjpegFrameBound(claimed);

    const TDecodedFrame decoded = DecodeFrame(frame, frameSize, format);
    if (decoded.image.isNull()) {
        if (decoded.why.isEmpty() || !decoded.jpeg.isEmpty())
            std::abort();
        return 0;
    }
    if (!IsUsableFormat(format) || decoded.image.size() != claimed ||
        decoded.image.format() != QImage::Format_RGB32)
        std::abort();
    if (format.pixelFormat == TPixelFormat::Mjpeg &&
        (decoded.jpeg.size() < frameSize || decoded.jpeg.size() > frameSize + 420))
        std::abort();
    return 0;
}

#pragma once
// FakeCaptureDevice: a capture device without hardware, for tests and benchmarks. Its frames
// are numbered test patterns (PatternNumber reads the number back from a picture, also after
// JPEG compression), made and delivered at once: start delivers one, deliverFrames more; any
// bytes can be delivered as a frame too. Every frame goes through the same checks and decoding
// as a real device's. Steps fail on request (failing), and what the device was asked to do is
// counted for the test to read.
//
// Four inputs, the sizes of the capture dialog's list, 5 to 30 frames a second, and the five
// picture controls with the ranges and defaults of the capture card the workstation was made
// for.

#include "connectors/imaging/capture/capture_device.h"

#include <array>
#include <vector>

class FakeCaptureDevice : public CaptureDevice
{
public:
    enum Step {
        OpenStep = 1,
        InputStep = 2,
        FormatStep = 4,
        StartStep = 8,
        ControlStep = 16,
    };

    explicit FakeCaptureDevice(TPixelFormat pixelFormat = TPixelFormat::Mjpeg);

    bool open(int index) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    QString deviceName() const override;
    QStringList inputs() const override;
    int input() const override { return m_input; }
    bool setInput(int index) override;
    QList<QSize> frameSizes() const override;
    QList<int> frameRates(const QSize &size) const override;
    bool setFormat(const QSize &size, int frameRate) override;
    TControlRange controlRange(TPictureControl control) const override;
    int control(TPictureControl control) const override;
    bool setControl(TPictureControl control, int value) override;
    bool start() override;
    bool pause() override;
    void stop() override;
    bool isStreaming() const override { return m_streaming; }

    // Numbered test-pattern frames in the agreed format, each delivered at once (only while
    // streaming); answers how many were handed over.
    int deliverFrames(int count);
    // Any bytes as one frame (only while streaming).
    void deliverBytes(const QByteArray &bytes);
    // The bytes of a picture in a format, as a device would send them (JPEG quality 90, or
    // YUYV with lines of bytesPerLine).
    static QByteArray EncodeFrame(const QImage &picture, const TFrameFormat &format);
    static QImage TestPattern(const QSize &size, quint32 number);
    // The number a test pattern carries (its low 16 bits); -1 when the picture has none.
    static int PatternNumber(const QImage &picture);

    int failing = 0;            // steps (Step bits) that fail until cleared
    bool frameOnStart = true;   // start delivers one frame
    int opens = 0;              // successful opens
    int openedIndex = -1;
    int formatsSet = 0;         // successful setFormat calls
    int starts = 0;             // successful starts
    quint32 nextNumber = 1;     // number of the next test pattern
    std::vector<std::pair<TPictureControl, int>> controlWrites;

private:
    TPixelFormat m_pixelFormat;
    bool m_open = false;
    bool m_streaming = false;
    int m_input = 0;
    std::array<int, PictureControlCount> m_controls{};
};

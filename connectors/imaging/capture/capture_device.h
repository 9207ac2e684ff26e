#pragma once
// CaptureDevice: a video source as the capture workstation drives it. Open a device by index,
// choose its input, size and frame rate, set its five picture controls, and start, pause or
// stop the stream; frames arrive as pictures through OnFrame on the thread that runs the
// device (the main thread), and the layer's log lines through OnLog (it writes no log of its
// own and knows nothing of the program around it).
//
// Call order: open, then setInput / setFormat (not while streaming: stop first), then start.
// pause keeps the format and buffers, stop releases the stream; close ends everything and may
// be called at any time. Every step answers whether it worked; lastError says why not.
//
// Frames are outside bytes: each one is checked against the agreed format before it is
// decoded (frame_decoder.h). A refused frame is dropped; the first one of a stream is logged
// with its reason, later ones are only counted.

#include "connectors/imaging/capture/frame_decoder.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

enum TPictureControl {
    pcBrightness,
    pcContrast,
    pcHue,
    pcSaturation,
    pcSharpness,
    PictureControlCount
};

struct TControlRange {
    bool present = false;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
};

class CaptureDevice
{
public:
    // The decoded picture, and for MJPEG devices the frame as a complete JPEG (empty for YUYV).
    using FrameHandler = std::function<void(const QImage &frame, const QByteArray &jpeg)>;
    using LogHandler = std::function<void(const QString &line)>;

    virtual ~CaptureDevice();

    virtual bool open(int index) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString deviceName() const = 0;

    virtual QStringList inputs() const = 0;
    virtual int input() const = 0;
    virtual bool setInput(int index) = 0;

    // Sizes and frame rates the device offers (may be empty when it does not say).
    virtual QList<QSize> frameSizes() const = 0;
    virtual QList<int> frameRates(const QSize &size) const = 0;
    // Agrees a size and frame rate; the device may pick the nearest it has (format() tells).
    virtual bool setFormat(const QSize &size, int frameRate) = 0;
    TFrameFormat format() const { return m_format; }

    virtual TControlRange controlRange(TPictureControl control) const = 0;
    virtual int control(TPictureControl control) const = 0;
    virtual bool setControl(TPictureControl control, int value) = 0;

    virtual bool start() = 0;
    virtual bool pause() = 0;
    virtual void stop() = 0;
    virtual bool isStreaming() const = 0;

    QString lastError() const { return m_lastError; }
    // Frames delivered and dropped since the device was made.
    quint64 framesDelivered() const { return m_delivered; }
    quint64 framesDropped() const { return m_dropped; }

    FrameHandler OnFrame;
    LogHandler OnLog;

protected:
    // One frame's bytes in the agreed format: decoded and handed to OnFrame, or dropped.
    void deliverRaw(const uchar *data, qsizetype size);
    // A new stream begins: its first dropped frame is logged again.
    void beginStream() { m_dropLogged = false; }
    void log(const QString &line) const;
    // Keeps the reason for lastError (the caller decides whether to log it); false.
    bool fail(const QString &why);

    TFrameFormat m_format;
    QString m_lastError;

private:
    quint64 m_delivered = 0;
    quint64 m_dropped = 0;
    bool m_dropLogged = false;
};

#pragma once
// V4l2CaptureDevice: a Linux video device (/dev/video<index>) through V4L2. Inputs are the
// device's video inputs (VIDIOC_S_INPUT), the format its MJPEG or, failing that, YUYV stream
// (VIDIOC_S_FMT, frame rate by VIDIOC_S_PARM), the picture controls its brightness, contrast,
// hue, saturation and sharpness controls with the device's own ranges and defaults.
//
// Streaming uses four memory-mapped buffers read on the main thread: a socket notifier on the
// device wakes the reader, which hands each filled buffer to the frame checks and gives it
// back. A device that disappears while streaming (unplugged) ends the stream with one log
// line. Main thread only.

#include "connectors/imaging/capture/capture_device.h"

#include <QString>
#include <memory>
#include <vector>

class QSocketNotifier;

class V4l2CaptureDevice : public CaptureDevice
{
public:
    V4l2CaptureDevice();
    ~V4l2CaptureDevice() override;

    bool open(int index) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    QString deviceName() const override { return m_name; }
    QStringList inputs() const override { return m_inputs; }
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

private:
    struct Buffer {
        void *start = nullptr;
        size_t length = 0;
    };
    int xioctl(unsigned long request, void *arg) const;
    QString errorText(const char *what) const;
    bool allocateBuffers();
    void releaseBuffers();
    bool queueAll();
    bool streamOff();
    void readFrames();
    void lost(const QString &why);

    int m_fd = -1;
    QString m_path;
    QString m_name;
    QStringList m_inputs;
    int m_input = 0;
    quint32 m_fourcc = 0;
    bool m_streaming = false;
    bool m_streamOn = false;
    std::vector<Buffer> m_buffers;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Raised by close(): a frame handler that closes the device ends the read loop.
    quint64 m_generation = 0;
};

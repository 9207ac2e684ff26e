/*
 * Shared part of every capture device: deliverRaw decodes each frame's bytes against m_format,
 * then hands the picture to OnFrame or drops and counts it.
 */
#include "connectors/imaging/capture/capture_device.h"

CaptureDevice::~CaptureDevice() = default;

void CaptureDevice::log(const QString &line) const
{
    if (OnLog)
        OnLog(line);
}

bool CaptureDevice::fail(const QString &why)
{
    m_lastError = why;
    return false;
}

void CaptureDevice::deliverRaw(const uchar *data, qsizetype size)
{
    TDecodedFrame frame = DecodeFrame(data, size, m_format);
    if (frame.image.isNull()) {
        ++m_dropped;
        // Only the first drop since beginStream is logged.
        if (!m_dropLogged) {
            m_dropLogged = true;
            log(QStringLiteral("采集帧已丢弃（本次视频流中此后丢弃的帧不再记录）：") + frame.why);
        }
        return;
    }
    ++m_delivered;
    if (OnFrame)
        OnFrame(frame.image, frame.jpeg);
}

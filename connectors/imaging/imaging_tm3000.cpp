/*
 * Drives a CaptureDevice whose OnFrame callback feeds onFrame. onFrame keeps the latest frame,
 * appends it to the open AVI recording and shows it in the panel. Pictures and bursts save that
 * latest frame, and bursts advance on m_burstTimer through burstStep. Recordings go through
 * m_recorder, with sound from m_audio when wanted. The device and audio factories are process-wide
 * statics shared by every object made afterwards.
 */
#include "connectors/imaging/imaging_tm3000.h"

#include "connectors/imaging/capture/v4l2_capture_device.h"
#include "connectors/imaging/pacs_dm.h"
#include "connectors/imaging/tm3000_config.h"
#include "connectors/imaging/video_panel.h"
#include "platform/vcl/timer.h"

#include <QBuffer>
#include <QFileInfo>

namespace
{
// A function-local static exists on first use regardless of static initialisation order, and stays
// empty until SetCaptureDeviceFactory is called.
TCaptureDeviceFactory &deviceFactory()
{
    static TCaptureDeviceFactory factory;
    return factory;
}

TAudioSourceFactory &audioFactory()
{
    static TAudioSourceFactory factory;
    return factory;
}

// Encodes a frame as JPEG at quality 90 in memory, for devices that deliver no JPEG bytes of their
// own.
QByteArray jpegOf(const QImage &frame)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG", 90);
    return bytes;
}
} // namespace

void SetCaptureDeviceFactory(TCaptureDeviceFactory factory)
{
    deviceFactory() = std::move(factory);
}

void SetAudioSourceFactory(TAudioSourceFactory factory)
{
    audioFactory() = std::move(factory);
}

TQelImagingTM3000::TQelImagingTM3000(TQelVideoPanel *video, std::unique_ptr<CaptureDevice> device,
                                     QObject *parent)
    : TQelImagingBase(video, parent), m_device(std::move(device))
{
    // Replaces the base's Public folder with a TM3000 one.
    FCapturePath = NewCaptureFolder(QStringLiteral("TM3000"));
    ResetDefaults();
    // An injected device wins; otherwise the factory's device is used, and without a factory the
    // V4L2 device.
    if (!m_device)
        m_device = deviceFactory() ? deviceFactory()() : std::make_unique<V4l2CaptureDevice>();
    if (m_device) {
        // The callbacks capture this; the destructor clears them so the device cannot call into a
        // destroyed object.
        m_device->OnFrame = [this](const QImage &frame, const QByteArray &jpeg) {
            onFrame(frame, jpeg);
        };
        m_device->OnLog = [this](const QString &line) { log(line); };
    }
    m_audio = audioFactory() ? audioFactory()() : std::make_unique<AlsaAudioSource>();
    m_burstTimer = new TTimer(this);
    m_burstTimer->setInterval(BurstStepMs);
    m_burstTimer->OnTimer = [this] { burstStep(); };
}

TQelImagingTM3000::~TQelImagingTM3000()
{
    // The timer stops first so no burst step runs during teardown; endRecording closes any open
    // AVI file.
    m_burstTimer->stop();
    endRecording();
    if (m_device) {
        m_device->close();
        m_device->OnFrame = nullptr;
        m_device->OnLog = nullptr;
    }
}

void TQelImagingTM3000::ResetDefaults()
{
    g_nCard = 0;
    g_szVidSize = QSize(640, 480);
    g_nFrameRate = 25;
    g_strCurComp = Compressors().constFirst();
    FVideoState = 0;
}

void TQelImagingTM3000::log(const QString &line) const
{
    if (TPacsDM *dm = TPacsDM::Current())
        dm->Log(line);
}

bool TQelImagingTM3000::QelConnectDevice()
{
    if (!m_device) {
        log(QStringLiteral("连接采集设备失败：没有采集设备"));
        return false;
    }
    // Closing first lets a reconnect start fresh. Clearing m_latest stops a picture from coming
    // from the previous stream.
    m_device->close();
    m_latest = QImage();
    // Each step runs only when the previous one succeeded, so lastError describes the first
    // failure. On failure the device is closed and FVideoState keeps its old value.
    const bool ok = m_device->open(g_nCard) && m_device->setInput(FChannel) &&
                    m_device->setFormat(g_szVidSize, g_nFrameRate) && m_device->start();
    if (!ok) {
        log(QStringLiteral("连接采集设备失败：") + m_device->lastError());
        m_device->close();
        return false;
    }
    FVideoState = 1;
    return true;
}

void TQelImagingTM3000::QelDisconnctDevice()
{
    endRecording();
    if (m_device)
        m_device->close();
    m_latest = QImage();
    FVideoState = 0;
}

bool TQelImagingTM3000::QelStartVideo()
{
    // A state other than 0 is set only after a successful connect, which required m_device, so the
    // device is present below.
    if (FVideoState == 0)
        return false;
    if (!m_device->start()) {
        log(QStringLiteral("启动视频失败：") + m_device->lastError());
        return false;
    }
    FVideoState = 1;
    return true;
}

bool TQelImagingTM3000::QelPauseVideo()
{
    // Nothing to pause without a connection (the state would claim one).
    if (FVideoState == 0)
        return false;
    if (!m_device->pause()) {
        log(QStringLiteral("暂停视频失败：") + m_device->lastError());
        return false;
    }
    FVideoState = 2;
    return true;
}

bool TQelImagingTM3000::QelStopVideo()
{
    if (FVideoState == 0)
        return false;
    // The device's stop result is not checked; the state becomes 3 regardless.
    m_device->stop();
    FVideoState = 3;
    return true;
}

void TQelImagingTM3000::SetQelChannel(int Value)
{
    FChannel = Value;
    // Disconnected, the channel is only stored, and QelConnectDevice applies it on the next
    // connect.
    if (FVideoState != 0 && m_device && !m_device->setInput(Value))
        log(QStringLiteral("切换视频输入失败：") + m_device->lastError());
}

bool TQelImagingTM3000::QelCaptureImage(QString &AFile)
{
    // Named before the checks, so AFile holds the path even when nothing is written.
    NameFile(AFile, TFileKind::Picture);
    if (FVideoState != 1 || m_latest.isNull())
        return false;
    if (!m_latest.save(AFile, "JPEG", PictureQuality)) {
        log(QStringLiteral("无法写入图片") + AFile);
        return false;
    }
    return QFileInfo::exists(AFile);
}

bool TQelImagingTM3000::QelCaptureImages(QString &AFile, int ACount, TBurstDone done)
{
    NameFile(AFile, TFileKind::Picture);
    // These refusals return false without calling done.
    if (FVideoState != 1 || ACount <= 0 || BurstRunning())
        return false;
    FCaptureFileList.clear();
    // The stem is the folder plus the base name without its last extension. For example,
    // ".../Pic00003.jpg" gives ".../Pic00003_001.jpg", ".../Pic00003_002.jpg", and so on.
    const QFileInfo first(AFile);
    m_burst.stem = first.path() + QLatin1Char('/') + first.completeBaseName();
    m_burst.count = ACount;
    m_burst.next = 1;
    m_burst.done = std::move(done);
    // The first picture is taken at once. With ACount 1 the burst ends inside this call and done
    // runs before it returns, so the timer starts only when more pictures remain.
    burstStep();
    if (BurstRunning())
        m_burstTimer->start();
    return true;
}

void TQelImagingTM3000::burstStep()
{
    if (!BurstRunning())
        return;
    QString name =
        m_burst.stem + QStringLiteral("_%1.jpg").arg(m_burst.next, 3, 10, QLatin1Char('0'));
    // A picture that cannot be taken, because there is no frame or the state is not 1, is left out
    // of the list, but the burst still counts it.
    if (QelCaptureImage(name) && QFileInfo::exists(name))
        FCaptureFileList << name;
    // next runs from 1 to count, and the step after the count-th picture ends the burst.
    if (++m_burst.next <= m_burst.count)
        return;
    m_burstTimer->stop();
    // done is moved out and m_burst reset before the call, so done can start a new burst.
    TBurstDone done = std::move(m_burst.done);
    m_burst = {};
    if (done)
        done(!FCaptureFileList.isEmpty());
}

bool TQelImagingTM3000::QelCaptureVideoStart(QString &AFile)
{
    // The base names the file and sets FCaptureFileList even when the recording then fails to
    // start.
    TQelImagingBase::QelCaptureVideoStart(AFile);
    if (FVideoState == 0 || !m_device)
        return false;
    endRecording();
    const TFrameFormat format = m_device->format();
    const TAudioFormat sound = AudioFormat();
    bool withSound = false;
    // Sound is tried only when wanted and a source exists; a failure to open it only drops the
    // sound.
    if (m_audioWanted && m_audio) {
        withSound = m_audio->open(sound);
        if (!withSound)
            log(QStringLiteral("无法录制声音，录像没有声音：") + m_audio->lastError());
    }
    // A null sound format opens the file without an audio stream.
    if (!m_recorder.open(AFile, format.size, format.frameRate, withSound ? &sound : nullptr)) {
        log(m_recorder.lastError());
        if (withSound)
            m_audio->close();
        return false;
    }
    m_recordingStarted = true;
    m_recordingComplete = false;
    return true;
}

void TQelImagingTM3000::writeSound()
{
    if (!m_recorder.hasAudio() || !m_audio || !m_audio->isOpen())
        return;
    if (!m_recorder.addAudio(m_audio->take()))
        log(m_recorder.lastError());
}

void TQelImagingTM3000::endRecording()
{
    if (!m_recorder.isOpen())
        return;
    // The sound captured since the last frame is written before the source closes, so the file
    // keeps its tail.
    writeSound();
    if (m_audio)
        m_audio->close();
    m_recordingComplete = m_recorder.close();
    if (!m_recordingComplete)
        log(m_recorder.lastError());
}

bool TQelImagingTM3000::QelCaptureVideoStop()
{
    bool ok;
    if (m_recorder.isOpen()) {
        endRecording();
        ok = m_recordingComplete;
    } else {
        // Ended by itself (size limit, changed size, disconnect): complete when it closed well.
        ok = m_recordingStarted && m_recordingComplete;
    }
    // Cleared so a second stop without a new recording answers false.
    m_recordingStarted = false;
    // Reconnects the device whatever the recording's outcome; the answer reflects the recording
    // only.
    QelConnectDevice();
    return ok;
}

void TQelImagingTM3000::onFrame(const QImage &frame, const QByteArray &jpeg)
{
    m_latest = frame;
    if (m_recorder.isOpen()) {
        const QString file = m_recorder.fileName();
        // A frame of another size than the file was opened with ends the recording.
        if (frame.size() != m_recorder.frameSize()) {
            log(QStringLiteral("视频尺寸已改变，录像结束：") + file);
            endRecording();
        } else if (!m_recorder.addFrame(jpeg.isEmpty() ? jpegOf(frame) : jpeg)) {
            log(m_recorder.lastError() + QStringLiteral("，录像结束：") + file);
            endRecording();
        } else {
            // Sound is appended after each accepted frame.
            writeSound();
        }
    }
    // The QPointer is null once the panel is destroyed, and the frame is then not shown.
    if (FShowVideoHandle)
        FShowVideoHandle->setFrame(frame);
}

void TQelImagingTM3000::QelConfig()
{
    // Parented to the video panel's window, or without a parent when there is no panel.
    TfTM3000Config dialog(this, FShowVideoHandle ? FShowVideoHandle->window() : nullptr);
    if (TPacsDM *dm = TPacsDM::Current())
        dm->InitFormStyle(&dialog);
    dialog.exec();
}

#pragma once
// TQelImagingTM3000: the capture device object of the workstation, over a CaptureDevice
// (capture/capture_device.h): by default the Linux video device g_nCard (0: /dev/video0);
// tests and benchmarks hand in a fake one, or set a factory for the objects a window makes.
//
// Connect opens the device, selects input QelChannel, agrees g_szVidSize at g_nFrameRate and
// starts the stream (state 1; a failure leaves the state, logs the reason and answers false).
// Every frame becomes the latest frame, is shown in the video panel and, while recording, is
// written to the AVI file. A picture is the latest frame saved as JPEG, only in state 1. A
// burst takes its first picture at once and one more every BurstStepMs on the timer
// interface (BurstTimer, which tests fire), then calls its done callback. A recording that
// reaches the AVI size limit ends itself with a log line; stopping it reconnects the device.
//
// Sound: with an audio compressor chosen (SetAudioCompressorNum 0, the capture dialog's
// "录制音频" when the system has an audio capture device) a recording opens the audio source
// (by default ALSA's default capture device; tests set a factory) in AudioFormat and writes
// what it captured after every frame, and once more when the recording ends. A source that
// cannot open is logged and the recording goes on without sound.
//
// Log lines go to the data module's connector log. Main thread only.

#include "connectors/imaging/capture/audio_source.h"
#include "connectors/imaging/capture/avi_writer.h"
#include "connectors/imaging/capture/capture_device.h"
#include "connectors/imaging/imaging_base.h"

#include <QSize>
#include <functional>
#include <memory>

class TTimer;

// Makes the device of each new device object (empty: the Linux video device).
using TCaptureDeviceFactory = std::function<std::unique_ptr<CaptureDevice>()>;
void SetCaptureDeviceFactory(TCaptureDeviceFactory factory);
// Makes the audio source of each new device object (empty: ALSA's default capture device).
using TAudioSourceFactory = std::function<std::unique_ptr<AudioSource>()>;
void SetAudioSourceFactory(TAudioSourceFactory factory);

class TQelImagingTM3000 : public TQelImagingBase
{
    Q_OBJECT
public:
    static constexpr int BurstStepMs = 200;
    static constexpr int PictureQuality = 95;
    // The one recording format this layer writes.
    static QStringList Compressors() { return {QStringLiteral("MJPEG")}; }

    // device: the capture device to drive (none: one from the factory).
    explicit TQelImagingTM3000(TQelVideoPanel *video = nullptr,
                               std::unique_ptr<CaptureDevice> device = nullptr,
                               QObject *parent = nullptr);
    ~TQelImagingTM3000() override;

    int g_nCard = -1;
    int g_nFrameRate = 25;
    QSize g_szVidSize{640, 480};
    QString g_strCurComp;
    // Device 0, 640 x 480, 25 frames a second, MJPEG, state 0.
    void ResetDefaults();

    CaptureDevice *Device() const { return m_device.get(); }
    AudioSource *Audio() const { return m_audio.get(); }
    // The sound of recordings: 22,050 samples a second, one channel, 16 bits.
    static TAudioFormat AudioFormat() { return {}; }
    // Audio capture devices of the system (0: no sound can be recorded).
    int AudioDeviceCount() const { return m_audio ? m_audio->deviceCount() : 0; }
    // -1: recordings without sound; 0: with sound (the only compressor, plain PCM).
    void SetAudioCompressorNum(int number) { m_audioWanted = number >= 0; }
    bool AudioWanted() const { return m_audioWanted; }
    QImage LatestFrame() const { return m_latest; }
    TTimer *BurstTimer() const { return m_burstTimer; }
    bool BurstRunning() const { return m_burst.count > 0; }
    bool Recording() const { return m_recorder.isOpen(); }
    AviWriter &Recorder() { return m_recorder; }

    bool QelConnectDevice() override;
    void QelDisconnctDevice() override;
    bool QelStartVideo() override;
    bool QelPauseVideo() override;
    bool QelStopVideo() override;
    void SetQelChannel(int Value) override;
    bool QelCaptureImage(QString &AFile) override;
    bool QelCaptureImages(QString &AFile, int ACount, TBurstDone done) override;
    bool QelCaptureVideoStart(QString &AFile) override;
    bool QelCaptureVideoStop() override;
    // The capture parameter dialog, modal over the video panel's window.
    void QelConfig() override;

private:
    void onFrame(const QImage &frame, const QByteArray &jpeg);
    void burstStep();
    void endRecording();
    void writeSound();
    void log(const QString &line) const;

    std::unique_ptr<CaptureDevice> m_device;
    std::unique_ptr<AudioSource> m_audio;
    bool m_audioWanted = false;
    QImage m_latest;
    AviWriter m_recorder;
    bool m_recordingStarted = false; // a recording ran since the last stop
    bool m_recordingComplete = false;
    TTimer *m_burstTimer = nullptr;
    struct {
        QString stem;
        int count = 0;
        int next = 0;
        TBurstDone done;
    } m_burst;
};

#pragma once
// AudioSource: the sound of a recording, as 16-bit signed little-endian PCM. Open a source in
// a format, take what it captured since the last take (whole sample frames, never waiting),
// close it. A source that cannot give the format asked for fails to open, with the reason in
// lastError. AlsaAudioSource reads the system's default capture device through ALSA, loaded
// when first asked (libasound.so.2; without it there is no audio device); FakeAudioSource
// hands out a numbered test signal for tests and benchmarks. Main thread or one owner.

#include <QByteArray>
#include <QString>

struct TAudioFormat {
    int sampleRate = 22050;
    int channels = 1;
    int bytesPerFrame() const { return 2 * channels; }
    int bytesPerSecond() const { return sampleRate * bytesPerFrame(); }
};

class AudioSource
{
public:
    virtual ~AudioSource();

    // How many capture devices the system offers (0: recordings stay silent).
    virtual int deviceCount() = 0;
    virtual bool open(const TAudioFormat &format) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // What was captured since the last call; at most MaxTakeBytes, the rest waits.
    virtual QByteArray take() = 0;

    static constexpr int MaxTakeBytes = 1 << 20;
    TAudioFormat format() const { return m_format; }
    QString lastError() const { return m_lastError; }

protected:
    bool fail(const QString &why)
    {
        m_lastError = why;
        return false;
    }
    TAudioFormat m_format;
    QString m_lastError;
};

// The default capture device of ALSA ("default", which the desktop's sound server serves).
class AlsaAudioSource : public AudioSource
{
public:
    AlsaAudioSource();
    ~AlsaAudioSource() override;
    int deviceCount() override;
    bool open(const TAudioFormat &format) override;
    void close() override;
    bool isOpen() const override { return m_pcm != nullptr; }
    QByteArray take() override;

private:
    void *m_pcm = nullptr;
};

// A test signal: sample k of a take is (the source's running sample number + k) & 0x7FFF on
// every channel, so a reader can tell which samples arrived and in what order.
class FakeAudioSource : public AudioSource
{
public:
    int deviceCount() override { return devices; }
    bool open(const TAudioFormat &format) override;
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    QByteArray take() override;
    // Makes ms milliseconds of signal ready for the next take (only while open).
    void capture(int ms);
    // The sample value FakeAudioSource writes at running sample number n.
    static qint16 Sample(quint64 n) { return qint16(n & 0x7FFF); }

    int devices = 1;
    bool failOpen = false;
    quint64 samplesTaken = 0;

private:
    bool m_open = false;
    quint64 m_next = 0;
    QByteArray m_pending;
};

/*
 * Captures sound as 16-bit little-endian PCM from two kinds of source. AlsaAudioSource reaches
 * ALSA only through function pointers looked up once in libasound.so.2, opens the "default"
 * capture device non-blocking, and each take drains what the device has buffered, up to
 * MaxTakeBytes. FakeAudioSource builds its signal in memory with capture and hands it out through
 * take in whole sample frames. Both refuse through fail, which keeps the reason for lastError.
 */
#include "connectors/imaging/capture/audio_source.h"

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <type_traits>

AudioSource::~AudioSource() = default;

// ---- ALSA --------------------------------------------------------------------------------

namespace
{

// ALSA's complaints would go to standard error; the caller logs what matters.
void quietAlsaErrors(const char *, int, const char *, int, const char *, ...) {}

// The few calls of ALSA's C interface this source makes, found in libasound.so.2 when first
// needed: the program runs (silently) where no sound library is installed.
struct Alsa {
    using Open = int (*)(void **pcm, const char *name, int stream, int mode);
    using SetParams = int (*)(void *pcm, int format, int access, unsigned channels, unsigned rate,
                              int softResample, unsigned latencyUs);
    using Start = int (*)(void *pcm);
    using ReadI = long (*)(void *pcm, void *buffer, unsigned long frames);
    using Recover = int (*)(void *pcm, int err, int silent);
    using Close = int (*)(void *pcm);
    using StrError = const char *(*)(int err);
    using ErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetErrorHandler = int (*)(ErrorHandler handler);

    static constexpr int StreamCapture = 1; // SND_PCM_STREAM_CAPTURE
    static constexpr int NonBlock = 1;      // SND_PCM_NONBLOCK
    static constexpr int FormatS16Le = 2;   // SND_PCM_FORMAT_S16_LE
    static constexpr int RwInterleaved = 3; // SND_PCM_ACCESS_RW_INTERLEAVED
    // Half a second of device buffering; when takes are further apart than this the recording
    // overruns, and take recovers by losing those samples.
    static constexpr unsigned LatencyUs = 500000;

    Open open = nullptr;
    SetParams setParams = nullptr;
    Start start = nullptr;
    ReadI readi = nullptr;
    Recover recover = nullptr;
    Close close = nullptr;
    StrError strerror = nullptr;
    bool loaded = false;

    static const Alsa &get()
    {
        // Built once on the first call as a function-local static; the library handle is never
        // closed, so the pointers stay valid while the program runs. Without the library every
        // pointer stays null and loaded stays false.
        static const Alsa alsa = [] {
            Alsa a;
            void *lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
            if (!lib)
                return a;
            // Casts dlsym's result to the exact pointer type of the field it fills, and answers
            // whether the symbol was found.
            const auto sym = [lib](auto &fn, const char *name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
                return fn != nullptr;
            };
            // The && chain stops at the first missing symbol, so loaded is true only when all
            // seven calls were found; every caller checks loaded before using a pointer.
            a.loaded = sym(a.open, "snd_pcm_open") && sym(a.setParams, "snd_pcm_set_params") &&
                       sym(a.start, "snd_pcm_start") && sym(a.readi, "snd_pcm_readi") &&
                       sym(a.recover, "snd_pcm_recover") && sym(a.close, "snd_pcm_close") &&
                       sym(a.strerror, "snd_strerror");
            SetErrorHandler quiet = nullptr;
            // The quiet handler is optional: a library without it is still used.
            if (a.loaded && sym(quiet, "snd_lib_error_set_handler"))
                quiet(quietAlsaErrors);
            return a;
        }();
        return alsa;
    }
    QString error(int code) const
    {
        return strerror ? QString::fromLocal8Bit(strerror(code)) : QString::number(code);
    }
};

} // namespace

AlsaAudioSource::AlsaAudioSource() = default;

AlsaAudioSource::~AlsaAudioSource()
{
    close();
}

int AlsaAudioSource::deviceCount()
{
    // While this source holds the device, probing it again could fail, so an open source counts as
    // one device.
    if (isOpen())
        return 1;
    const Alsa &alsa = Alsa::get();
    if (!alsa.loaded)
        return 0;
    void *pcm = nullptr;
    // Probes by opening and at once closing the default device; any failure counts as no device.
    if (alsa.open(&pcm, "default", Alsa::StreamCapture, Alsa::NonBlock) < 0)
        return 0;
    alsa.close(pcm);
    return 1;
}

bool AlsaAudioSource::open(const TAudioFormat &format)
{
    close();
    // Kept even when opening fails, so format() tells what was asked.
    m_format = format;
    const Alsa &alsa = Alsa::get();
    if (!alsa.loaded)
        return fail(QStringLiteral("没有音频库（libasound.so.2）"));
    if (format.channels < 1 || format.channels > 2 || format.sampleRate < 8000 ||
        format.sampleRate > 48000)
        return fail(QStringLiteral("音频格式无效"));
    // Non-blocking, so a read with nothing captured returns -EAGAIN instead of waiting; take
    // relies on this.
    int rc = alsa.open(&m_pcm, "default", Alsa::StreamCapture, Alsa::NonBlock);
    if (rc < 0) {
        m_pcm = nullptr;
        return fail(QStringLiteral("无法打开录音设备：") + alsa.error(rc));
    }
    // Format, interleaved access and latency in one call; the 1 lets ALSA resample when the device
    // runs at another rate.
    rc = alsa.setParams(m_pcm, Alsa::FormatS16Le, Alsa::RwInterleaved, unsigned(format.channels),
                        unsigned(format.sampleRate), 1, Alsa::LatencyUs);
    if (rc >= 0)
        rc = alsa.start(m_pcm);
    if (rc < 0) {
        close();
        return fail(QStringLiteral("录音设备不接受该格式：") + alsa.error(rc));
    }
    return true;
}

void AlsaAudioSource::close()
{
    if (m_pcm)
        Alsa::get().close(m_pcm);
    m_pcm = nullptr;
}

QByteArray AlsaAudioSource::take()
{
    QByteArray out;
    if (!m_pcm)
        return out;
    const Alsa &alsa = Alsa::get();
    const int frameBytes = m_format.bytesPerFrame();
    char buffer[16384];
    // Frames that fit the buffer: 8192 for mono, 4096 for stereo.
    const unsigned long frames = sizeof buffer / unsigned(frameBytes);
    // Stops before a read could take the result past MaxTakeBytes, so at most 64 reads of 16 KiB;
    // the rest stays in the device for the next take.
    while (out.size() + qsizetype(sizeof buffer) <= MaxTakeBytes) {
        long got = alsa.readi(m_pcm, buffer, frames);
        if (got == -EAGAIN || got == 0)
            break;
        if (got < 0) {
            // An overrun (the recording fell behind) loses those samples and goes on.
            if (alsa.recover(m_pcm, int(got), 1) < 0) {
                // Unrecoverable: the reason goes to lastError, the device is closed, and the
                // samples read so far are still returned.
                fail(QStringLiteral("录音中断：") + alsa.error(int(got)));
                close();
                break;
            }
            alsa.start(m_pcm);
            continue;
        }
        // got counts sample frames, not bytes.
        out.append(buffer, qsizetype(got) * frameBytes);
    }
    return out;
}

// ---- the test signal ---------------------------------------------------------------------

bool FakeAudioSource::open(const TAudioFormat &format)
{
    m_format = format;
    if (failOpen || devices < 1)
        return fail(QStringLiteral("无法打开录音设备"));
    m_open = true;
    // Signal left from an earlier opening is dropped; m_next is kept, so the numbering continues
    // across openings.
    m_pending.clear();
    return true;
}

void FakeAudioSource::capture(int ms)
{
    if (!m_open || ms <= 0)
        return;
    // For example 100 ms at 22050 Hz gives 2205 frames; the division truncates, so a very short
    // capture can add nothing.
    const qint64 frames = qint64(m_format.sampleRate) * ms / 1000;
    // m_next advances once per frame, so every channel of a frame carries the same value.
    for (qint64 f = 0; f < frames; ++f, ++m_next)
        for (int c = 0; c < m_format.channels; ++c) {
            char b[2];
            qToLittleEndian<qint16>(Sample(m_next), b);
            m_pending.append(b, 2);
        }
}

QByteArray FakeAudioSource::take()
{
    // Caps the pending bytes at MaxTakeBytes, then rounds down to whole frames: for stereo, 10
    // pending bytes give 8 and leave 2 for the next take.
    const qsizetype whole = std::min<qsizetype>(m_pending.size(), MaxTakeBytes) /
                            m_format.bytesPerFrame() * m_format.bytesPerFrame();
    QByteArray out = m_pending.left(whole);
    m_pending.remove(0, whole);
    // Counts frames handed out, not single channel samples.
    samplesTaken += quint64(out.size() / m_format.bytesPerFrame());
    return out;
}

/*
 * Writes an AVI file in one pass behind a header of fixed layout. open writes the whole header
 * with zero placeholders and remembers where the variable parts sit; addFrame and addAudio go
 * through addChunk, which appends one chunk at m_end and records its index entry; close appends
 * the idx1 index and patches the placeholders through writeAt. Index offsets count from the "movi"
 * type code, so m_moviTypeAt is fixed before the first chunk.
 */
#include "connectors/imaging/capture/avi_writer.h"

#include <QtEndian>
#include <algorithm>

namespace
{
// Layout of the header: RIFF head (12), the "hdrl" list (8 + 192, with sound 8 + 294) and
// the "movi" list head (12); frames start right after.
constexpr qint64 RiffSizeAt = 4;
// 12 for the RIFF head, 12 for the hdrl LIST head, 8 for the avih code and size.
constexpr qint64 AvihAt = 32; // data of "avih"
// 32 plus 56 bytes of avih data, 12 for the strl LIST head and 8 for the strh code and size.
constexpr qint64 StrhAt = 108; // data of the video "strh"
// The "strl" code, strh (8 + 56) and strf (8 + 40).
constexpr quint32 VideoStrlBytes = 116;
constexpr quint32 AudioStrlBytes = 94; // "strl", strh (8 + 56), strf (8 + 18)
constexpr quint32 KeyFrame = 0x10; // AVIIF_KEYFRAME
constexpr quint32 HasIndex = 0x10; // AVIF_HASINDEX

// Builds header bytes in order, every number little-endian; tag copies the four characters of its
// code without the terminating zero.
class Bytes
{
public:
    Bytes &tag(const char (&t)[5])
    {
        data.append(t, 4);
        return *this;
    }
    Bytes &u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
        return *this;
    }
    Bytes &u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
        return *this;
    }
    QByteArray data;
};
} // namespace

AviWriter::AviWriter() = default;

AviWriter::~AviWriter()
{
    if (isOpen())
        close();
}

bool AviWriter::fail(const QString &why)
{
    m_lastError = why;
    return false;
}

bool AviWriter::open(const QString &path, const QSize &size, int frameRate,
                     const TAudioFormat *audio)
{
    // Reopening first finishes the earlier file, index included.
    if (isOpen())
        close();
    // Reset before the checks, so a refused open leaves no counts from an earlier recording.
    m_index.clear();
    m_largestFrame = 0;
    m_largestAudio = 0;
    m_audioBytes = 0;
    m_limitReached = false;
    m_lastError.clear();
    // Width and height must fit the 16-bit fields of the video strh rectangle.
    if (size.width() < 1 || size.height() < 1 || size.width() > 0xFFFF ||
        size.height() > 0xFFFF || frameRate < 1)
        return fail(QStringLiteral("录像尺寸或帧率无效"));
    if (audio && (audio->channels < 1 || audio->channels > 8 || audio->sampleRate < 1 ||
                  audio->sampleRate > 384000))
        return fail(QStringLiteral("录音格式无效"));
    m_hasAudio = audio != nullptr;
    if (audio)
        m_audio = *audio;
    m_size = size;
    m_frameRate = frameRate;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("无法写入录像文件%1：%2").arg(path, m_file.errorString()));

    const quint32 w = quint32(size.width()), h = quint32(size.height());
    // The hdrl list after its LIST head: its code, avih (8 + 56), the video strl LIST head and
    // body, and with sound another; 4 + 64 + 8 + 116 = 192, or 294 with sound.
    const quint32 hdrl = 4 + 64 + 8 + VideoStrlBytes + (m_hasAudio ? 8 + AudioStrlBytes : 0);
    Bytes b;
    b.tag("RIFF").u32(0).tag("AVI ");
    b.tag("LIST").u32(hdrl).tag("hdrl");
    b.tag("avih").u32(56);
    // Microseconds per frame, 40000 at 25 frames a second; the zero after it is the bytes-a-second
    // field close fills in.
    b.u32(quint32(1000000 / frameRate)).u32(0).u32(0).u32(HasIndex);
    // Frame count at +16 and buffer size at +28 stay zero until close; two streams with sound, one
    // without.
    b.u32(0).u32(0).u32(m_hasAudio ? 2 : 1).u32(0).u32(w).u32(h).u32(0).u32(0).u32(0).u32(0);
    b.tag("LIST").u32(VideoStrlBytes).tag("strl");
    b.tag("strh").u32(56).tag("vids").tag("MJPG").u32(0).u16(0).u16(0);
    // Scale 1 over rate frameRate gives frameRate frames a second; length and buffer size, at +32
    // and +36, are filled in by close.
    b.u32(0).u32(1).u32(quint32(frameRate)).u32(0).u32(0).u32(0).u32(0xFFFFFFFFu).u32(0);
    b.u16(0).u16(0).u16(quint16(w)).u16(quint16(h));
    // The 40-byte bitmap header of a 24-bit MJPG frame, with w * h * 3 as its image size.
    b.tag("strf").u32(40).u32(40).u32(w).u32(h).u16(1).u16(24).tag("MJPG").u32(w * h * 3);
    b.u32(0).u32(0).u32(0).u32(0);
    if (m_hasAudio) {
        // PCM: one block a sample frame; rate in bytes a second over block size.
        const quint32 block = quint32(m_audio.bytesPerFrame());
        const quint32 rate = quint32(m_audio.sampleRate);
        b.tag("LIST").u32(AudioStrlBytes).tag("strl");
        b.tag("strh").u32(56);
        // Points at this strh's data, just after its code and size, so close can patch the
        // stream's length and buffer size.
        m_audioStrhAt = b.data.size();
        b.tag("auds").u32(0).u32(0).u16(0).u16(0);
        // Rate over scale is (sampleRate * block) / block, the sample rate; at 22050 Hz stereo
        // that is 88200 over 4.
        b.u32(0).u32(block).u32(rate * block).u32(0).u32(0).u32(0).u32(0xFFFFFFFFu).u32(block);
        b.u16(0).u16(0).u16(0).u16(0);
        // The 18-byte PCM wave format: tag 1, channels, sample rate, bytes a second, block size,
        // 16 bits, no extra bytes.
        b.tag("strf").u32(18).u16(1).u16(quint16(m_audio.channels)).u32(rate);
        b.u32(rate * block).u16(quint16(block)).u16(16).u16(0);
    }
    // Points past the "LIST" code at its size, which starts at 4 (only the "movi" code) and is
    // patched by close.
    m_moviSizeAt = b.data.size() + 4;
    b.tag("LIST").u32(4).tag("movi");
    m_moviTypeAt = m_moviSizeAt + 4;
    // 224 bytes without sound, 326 with.
    Q_ASSERT(b.data.size() == 12 + 8 + qint64(hdrl) + 12);
    if (m_file.write(b.data) != b.data.size()) {
        // Closing here makes isOpen false, so the writer takes nothing until the next open.
        m_file.close();
        return fail(QStringLiteral("无法写入录像文件%1").arg(path));
    }
    m_end = b.data.size();
    return true;
}

bool AviWriter::addFrame(const QByteArray &jpeg)
{
    if (!isOpen())
        return fail(QStringLiteral("录像文件未打开"));
    if (jpeg.isEmpty())
        return fail(QStringLiteral("空的录像帧"));
    if (!addChunk("00dc", jpeg, false))
        return false;
    m_largestFrame = std::max(m_largestFrame, quint32(jpeg.size()));
    return true;
}

bool AviWriter::addAudio(const QByteArray &pcm)
{
    if (!isOpen())
        return fail(QStringLiteral("录像文件未打开"));
    if (!m_hasAudio)
        return fail(QStringLiteral("录像文件没有声音"));
    if (pcm.isEmpty())
        return true;
    if (pcm.size() % m_audio.bytesPerFrame() != 0)
        return fail(QStringLiteral("声音数据不是整数个采样"));
    if (!addChunk("01wb", pcm, true))
        return false;
    m_largestAudio = std::max(m_largestAudio, quint32(pcm.size()));
    m_audioBytes += pcm.size();
    return true;
}

bool AviWriter::addChunk(const char (&id)[5], const QByteArray &data, bool audio)
{
    // RIFF chunks are padded to even length; the pad byte is not counted in the chunk's size
    // field.
    const qint64 padded = data.size() + (data.size() & 1);
    // Room for the idx1 head and every entry including this one, so a refused chunk still leaves
    // space for the index close writes.
    const qint64 indexBytes = 8 + 16 * qint64(m_index.size() + 1);
    // Example: at m_end 1000 with a 1001-byte frame and no entries yet, the chunk needs 8 + 1002
    // and the index 24, so the file would reach 2034 bytes.
    if (m_end + 8 + padded + indexBytes > m_maxFileBytes) {
        m_limitReached = true;
        return fail(QStringLiteral("录像文件已达AVI文件的大小上限（%1字节）").arg(m_maxFileBytes));
    }
    Bytes head;
    head.tag(id).u32(quint32(data.size()));
    QByteArray chunk = head.data + data;
    if (data.size() & 1)
        chunk.append('\0');
    // A failed write adds no index entry and leaves m_end unchanged.
    if (!m_file.seek(m_end) || m_file.write(chunk) != chunk.size())
        return fail(QStringLiteral("写入录像文件失败：") + m_file.errorString());
    // The offset counts from the "movi" code, so the first chunk sits at 4; the size is the
    // unpadded length.
    m_index.push_back({audio, quint32(m_end - m_moviTypeAt), quint32(data.size())});
    m_end += chunk.size();
    return true;
}

bool AviWriter::writeAt(qint64 pos, quint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    return m_file.seek(pos) && m_file.write(b, 4) == 4;
}

bool AviWriter::close()
{
    if (!isOpen())
        return fail(QStringLiteral("录像文件未打开"));
    Bytes idx;
    // Entries are 16 bytes each: chunk code, flag, offset, size; every chunk, sound included, is
    // marked a key frame.
    idx.tag("idx1").u32(quint32(16 * m_index.size()));
    quint32 frames = 0;
    for (const IndexEntry &e : m_index) {
        idx.tag(e.audio ? "01wb" : "00dc").u32(KeyFrame).u32(e.offset).u32(e.size);
        frames += e.audio ? 0 : 1;
    }
    // The largest frame with its 8-byte chunk head; bytes a second is written as that times the
    // frame rate.
    const quint32 buffer = m_largestFrame + 8;
    bool ok = m_file.seek(m_end) && m_file.write(idx.data) == idx.data.size();
    // The RIFF size leaves out the first 8 bytes, its code and size.
    const qint64 total = m_end + idx.data.size();
    ok = ok && writeAt(RiffSizeAt, quint32(total - 8));
    ok = ok && writeAt(AvihAt + 4, buffer * quint32(m_frameRate));
    ok = ok && writeAt(AvihAt + 16, frames);
    ok = ok && writeAt(AvihAt + 28, buffer);
    ok = ok && writeAt(StrhAt + 32, frames);
    ok = ok && writeAt(StrhAt + 36, buffer);
    if (m_hasAudio) {
        // Length in sample frames: 88200 bytes of stereo are 22050.
        ok = ok && writeAt(m_audioStrhAt + 32, quint32(m_audioBytes / m_audio.bytesPerFrame()));
        ok = ok && writeAt(m_audioStrhAt + 36, m_largestAudio);
    }
    // Covers the "movi" code and every chunk, not the index after it.
    ok = ok && writeAt(m_moviSizeAt, quint32(m_end - m_moviTypeAt));
    ok = ok && m_file.flush();
    const QString why = m_file.errorString();
    m_file.close();
    // The file is closed even when a step failed; fileBytes then reports the full length with the
    // index.
    m_end = total;
    return ok ? true : fail(QStringLiteral("录像文件没有写完：") + why);
}

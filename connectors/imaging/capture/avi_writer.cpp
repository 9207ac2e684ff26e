#include "connectors/imaging/capture/avi_writer.h"

#include <QtEndian>
#include <algorithm>

namespace
{
// Fixed layout of the header: RIFF head (12), the "hdrl" list (8 + 192) and the "movi" list
// head (12); frames start right after.
constexpr qint64 RiffSizeAt = 4;
constexpr qint64 AvihAt = 32; // data of "avih"
constexpr qint64 StrhAt = 108; // data of "strh"
constexpr qint64 MoviSizeAt = 216;
constexpr qint64 MoviTypeAt = 220; // index offsets count from here
constexpr qint64 FramesAt = 224;
constexpr quint32 KeyFrame = 0x10; // AVIIF_KEYFRAME
constexpr quint32 HasIndex = 0x10; // AVIF_HASINDEX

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

bool AviWriter::open(const QString &path, const QSize &size, int frameRate)
{
    if (isOpen())
        close();
    m_index.clear();
    m_largestFrame = 0;
    m_limitReached = false;
    m_lastError.clear();
    if (size.width() < 1 || size.height() < 1 || size.width() > 0xFFFF ||
        size.height() > 0xFFFF || frameRate < 1)
        return fail(QStringLiteral("录像尺寸或帧率无效"));
    m_size = size;
    m_frameRate = frameRate;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("无法写入录像文件%1：%2").arg(path, m_file.errorString()));

    const quint32 w = quint32(size.width()), h = quint32(size.height());
    Bytes b;
    b.tag("RIFF").u32(0).tag("AVI ");
    b.tag("LIST").u32(192).tag("hdrl");
    b.tag("avih").u32(56);
    b.u32(quint32(1000000 / frameRate)).u32(0).u32(0).u32(HasIndex);
    b.u32(0).u32(0).u32(1).u32(0).u32(w).u32(h).u32(0).u32(0).u32(0).u32(0);
    b.tag("LIST").u32(116).tag("strl");
    b.tag("strh").u32(56).tag("vids").tag("MJPG").u32(0).u16(0).u16(0);
    b.u32(0).u32(1).u32(quint32(frameRate)).u32(0).u32(0).u32(0).u32(0xFFFFFFFFu).u32(0);
    b.u16(0).u16(0).u16(quint16(w)).u16(quint16(h));
    b.tag("strf").u32(40).u32(40).u32(w).u32(h).u16(1).u16(24).tag("MJPG").u32(w * h * 3);
    b.u32(0).u32(0).u32(0).u32(0);
    b.tag("LIST").u32(4).tag("movi");
    Q_ASSERT(b.data.size() == FramesAt);
    if (m_file.write(b.data) != b.data.size()) {
        m_file.close();
        return fail(QStringLiteral("无法写入录像文件%1").arg(path));
    }
    m_end = FramesAt;
    return true;
}

bool AviWriter::addFrame(const QByteArray &jpeg)
{
    if (!isOpen())
        return fail(QStringLiteral("录像文件未打开"));
    if (jpeg.isEmpty())
        return fail(QStringLiteral("空的录像帧"));
    const qint64 padded = jpeg.size() + (jpeg.size() & 1);
    const qint64 indexBytes = 8 + 16 * qint64(m_index.size() + 1);
    if (m_end + 8 + padded + indexBytes > m_maxFileBytes) {
        m_limitReached = true;
        return fail(QStringLiteral("录像文件已达AVI文件的大小上限（%1字节）").arg(m_maxFileBytes));
    }
    Bytes head;
    head.tag("00dc").u32(quint32(jpeg.size()));
    QByteArray chunk = head.data + jpeg;
    if (jpeg.size() & 1)
        chunk.append('\0');
    if (!m_file.seek(m_end) || m_file.write(chunk) != chunk.size())
        return fail(QStringLiteral("写入录像文件失败：") + m_file.errorString());
    m_index.push_back({quint32(m_end - MoviTypeAt), quint32(jpeg.size())});
    m_largestFrame = std::max(m_largestFrame, quint32(jpeg.size()));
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
    idx.tag("idx1").u32(quint32(16 * m_index.size()));
    for (const IndexEntry &e : m_index)
        idx.tag("00dc").u32(KeyFrame).u32(e.offset).u32(e.size);
    const quint32 frames = quint32(m_index.size());
    const quint32 buffer = m_largestFrame + 8;
    bool ok = m_file.seek(m_end) && m_file.write(idx.data) == idx.data.size();
    const qint64 total = m_end + idx.data.size();
    ok = ok && writeAt(RiffSizeAt, quint32(total - 8));
    ok = ok && writeAt(AvihAt + 4, buffer * quint32(m_frameRate));
    ok = ok && writeAt(AvihAt + 16, frames);
    ok = ok && writeAt(AvihAt + 28, buffer);
    ok = ok && writeAt(StrhAt + 32, frames);
    ok = ok && writeAt(StrhAt + 36, buffer);
    ok = ok && writeAt(MoviSizeAt, quint32(m_end - MoviTypeAt));
    ok = ok && m_file.flush();
    const QString why = m_file.errorString();
    m_file.close();
    m_end = total;
    return ok ? true : fail(QStringLiteral("录像文件没有写完：") + why);
}

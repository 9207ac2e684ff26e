#include "platform/vcl/memory_stream.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>

qint64 TMemoryStream::Seek(qint64 offset, int whence)
{
    qint64 base = whence == 0 ? 0 : whence == 1 ? m_pos : m_data.size();
    setPosition(base + offset);
    return m_pos;
}

void TMemoryStream::SetSize(qint64 size)
{
    if (size < 0)
        size = 0;
    qint64 old = m_data.size();
    m_data.resize(size);
    if (size > old)
        std::memset(m_data.data() + old, 0, size - old);
    if (m_pos > size)
        m_pos = size;
}

void TMemoryStream::Clear()
{
    m_data.clear();
    m_pos = 0;
}

qint64 TMemoryStream::Read(void *dst, qint64 count)
{
    if (count <= 0 || m_pos >= m_data.size())
        return 0;
    qint64 n = std::min<qint64>(count, m_data.size() - m_pos);
    std::memcpy(dst, m_data.constData() + m_pos, n);
    m_pos += n;
    return n;
}

void TMemoryStream::ReadBuffer(void *dst, qint64 count)
{
    if (count < 0 || m_pos + count > m_data.size())
        throw EReadError("Stream read error");
    Read(dst, count);
}

qint64 TMemoryStream::Write(const void *src, qint64 count)
{
    if (count <= 0)
        return 0;
    if (m_pos + count > m_data.size())
        SetSize(m_pos + count);
    std::memcpy(m_data.data() + m_pos, src, count);
    m_pos += count;
    return count;
}

qint64 TMemoryStream::CopyFrom(TMemoryStream &src, qint64 count)
{
    if (count == 0) {
        src.setPosition(0);
        count = src.Size();
    }
    if (src.Position() + count > src.Size())
        throw EReadError("Stream read error");
    Write(src.Memory() + src.Position(), count);
    src.setPosition(src.Position() + count);
    return count;
}

bool TMemoryStream::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    m_data = f.readAll();
    m_pos = 0;
    return true;
}

bool TMemoryStream::SaveToFile(const QString &fileName) const
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(m_data) != m_data.size())
        return false;
    return f.commit();
}

#pragma once
// TMemoryStream: a growable byte buffer with a position, as the original's memory
// stream. ReadBuffer past the end throws EReadError; Read answers what it could read.

#include <QByteArray>
#include <QString>
#include <stdexcept>

class EReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TMemoryStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray data) : m_data(std::move(data)) {}

    qint64 Size() const { return m_data.size(); }
    qint64 Position() const { return m_pos; }
    void setPosition(qint64 pos) { m_pos = pos < 0 ? 0 : pos; }
    // Whence: 0 from start, 1 from current, 2 from end. Answers the new position.
    qint64 Seek(qint64 offset, int whence);
    void SetSize(qint64 size);  // grows with zero bytes or truncates
    void Clear();

    qint64 Read(void *dst, qint64 count);
    void ReadBuffer(void *dst, qint64 count);
    qint64 Write(const void *src, qint64 count);
    void WriteBuffer(const void *src, qint64 count) { Write(src, count); }
    qint64 Write(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }
    // Copies count bytes (0: the whole source from its start) from src at its position.
    qint64 CopyFrom(TMemoryStream &src, qint64 count);

    bool LoadFromFile(const QString &fileName);
    bool SaveToFile(const QString &fileName) const;

    const QByteArray &Bytes() const { return m_data; }
    QByteArray &Bytes() { return m_data; }
    const char *Memory() const { return m_data.constData(); }
    // Replaces the content and rewinds.
    void setBytes(QByteArray data) { m_data = std::move(data); m_pos = 0; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

#pragma once
// The byte device under the frame reader and writer: a socket, a pipe or a buffer.

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

class IByteDevice
{
public:
    virtual ~IByteDevice() = default;
    // Reads up to n bytes, waiting at most timeoutMs (-1: no limit) for the first.
    // Answers the count read, 0 when the wait ran out, -1 when closed or failed.
    virtual qint64 readSome(char *dst, qint64 n, int timeoutMs) = 0;
    // Writes all bytes in one go; false when the device failed.
    virtual bool writeAll(const char *src, qint64 n) = 0;
};

// Adapter for a QIODevice used in blocking style (QTcpSocket, QBuffer, QLocalSocket)
// from the thread that owns it.
class QIODeviceByteDevice : public IByteDevice
{
public:
    explicit QIODeviceByteDevice(QIODevice *device) : m_device(device) {}
    qint64 readSome(char *dst, qint64 n, int timeoutMs) override;
    bool writeAll(const char *src, qint64 n) override;

private:
    QIODevice *m_device;
};

// Adapter for a connected socket descriptor. Reading and writing may happen on two
// threads at once (the worker reads, callers write under the writer's lock).
class SocketByteDevice : public IByteDevice
{
public:
    explicit SocketByteDevice(int fd) : m_fd(fd) {}
    qint64 readSome(char *dst, qint64 n, int timeoutMs) override;
    // With a write limit, fails once the whole write has taken longer than the limit.
    bool writeAll(const char *src, qint64 n) override;
    int fd() const { return m_fd; }
    // Total time writeAll may take (0: no limit); a socket shut down ends it at once.
    void setWriteLimitMs(int ms) { m_writeLimitMs = ms; }

private:
    int m_fd;
    int m_writeLimitMs = 0;
};

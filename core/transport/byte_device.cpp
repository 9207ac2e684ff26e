#include "core/transport/byte_device.h"

#include <QAbstractSocket>
#include <QIODevice>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

qint64 QIODeviceByteDevice::readSome(char *dst, qint64 n, int timeoutMs)
{
    if (!m_device || !m_device->isOpen())
        return -1;
    if (m_device->bytesAvailable() <= 0) {
        if (m_device->isSequential()) {
            auto *sock = qobject_cast<QAbstractSocket *>(m_device);
            if (sock && sock->state() != QAbstractSocket::ConnectedState)
                return -1;
            if (!m_device->waitForReadyRead(timeoutMs)) {
                if (sock && sock->state() != QAbstractSocket::ConnectedState)
                    return -1;
                return m_device->bytesAvailable() > 0 ? m_device->read(dst, n) : 0;
            }
        } else if (m_device->atEnd()) {
            return -1;  // a buffer that is read to its end never grows by itself
        }
    }
    qint64 r = m_device->read(dst, n);
    return r < 0 ? -1 : r;
}

bool QIODeviceByteDevice::writeAll(const char *src, qint64 n)
{
    if (!m_device || !m_device->isOpen())
        return false;
    qint64 done = 0;
    while (done < n) {
        qint64 w = m_device->write(src + done, n - done);
        if (w < 0)
            return false;
        done += w;
    }
    if (m_device->isSequential()) {
        while (m_device->bytesToWrite() > 0)
            if (!m_device->waitForBytesWritten(30000))
                return false;
    }
    return true;
}

qint64 SocketByteDevice::readSome(char *dst, qint64 n, int timeoutMs)
{
    if (m_fd < 0)
        return -1;
    ssize_t r;
    // What has arrived already is taken at once; only an empty socket is waited for.
    do {
        r = ::recv(m_fd, dst, static_cast<size_t>(n), MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    if (r > 0)
        return r;
    if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
        return -1; // 0: the peer closed the connection
    pollfd p{m_fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return -1;
    if (rc == 0)
        return 0;
    do {
        r = ::recv(m_fd, dst, static_cast<size_t>(n), 0);
    } while (r < 0 && errno == EINTR);
    if (r <= 0)
        return -1;  // 0: the peer closed the connection
    return r;
}

bool SocketByteDevice::writeAll(const char *src, qint64 n)
{
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(m_writeLimitMs);
    const int flags = MSG_NOSIGNAL | (m_writeLimitMs > 0 ? MSG_DONTWAIT : 0);
    qint64 done = 0;
    while (done < n) {
        ssize_t w = ::send(m_fd, src + done, static_cast<size_t>(n - done), flags);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && m_writeLimitMs > 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - Clock::now())
                                  .count();
            if (left <= 0)
                return false;
            pollfd p{m_fd, POLLOUT, 0};
            const int rc = ::poll(&p, 1, static_cast<int>(std::min<qint64>(left, 1000)));
            if (rc < 0 && errno != EINTR)
                return false;
            if (rc > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                return false;
            continue;
        }
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

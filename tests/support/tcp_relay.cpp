/*
 * Runs the loopback relay. The constructor binds a port the system chooses and starts an accept
 * thread, which dials the target for each client and hands the pair to a pump thread of its own.
 * Every loop also polls the read end of m_wake, so the one byte cut() writes ends them all. cut()
 * joins the acceptor before swapping out the pump list under m_lock, so no pump is added after the
 * swap. Each pump tears its pair down target first and waits for the target to close before
 * dropping the client.
 */
#include "tests/support/tcp_relay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qeltest
{

namespace
{
// How long cut() waits for the target to close its end; a bound, not a pause.
constexpr int kTargetCloseMs = 10000;

// Sends until every byte is out, retrying on EINTR. MSG_NOSIGNAL makes a peer that has gone give a
// false return instead of SIGPIPE. A zero or failed send answers false, which ends the pump.
bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

int ConnectLoopback(quint16 port, int receiveBuffer)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Set before connect so the smaller buffer is in force from the first byte.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TcpRelay::TcpRelay(quint16 targetPort) : m_targetPort(targetPort)
{
    // Without the wake pipe nothing could stop the threads, so no thread starts and port() stays
    // 0.
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The zeroed sin_port asks the system for any free port; getsockname reads the chosen one
    // back.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 8) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return;
    m_port = ntohs(a.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

TcpRelay::~TcpRelay()
{
    // cut() joins every thread before the pipe they poll is closed.
    cut();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void TcpRelay::cut()
{
    // Only the first call does the work, so the destructor's call after an explicit cut() returns
    // at once.
    if (m_cut.exchange(true))
        return;
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], "x", 1);
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<std::thread> pumps;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // The acceptor is already joined, so the list can no longer grow; joining happens outside
        // the lock.
        pumps.swap(m_pumps);
    }
    for (std::thread &t : pumps)
        t.join();
}

void TcpRelay::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno == EINTR)
            continue;
        // Wake is checked before accept, so a client still pending after cut() is not served.
        if (fds[1].revents != 0)
            break;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int target = ConnectLoopback(m_targetPort);
        // A client whose target cannot be reached is closed at once and not counted.
        if (target < 0) {
            ::close(client);
            continue;
        }
        ++m_accepted;
        std::lock_guard<std::mutex> g(m_lock);
        m_pumps.emplace_back([this, client, target] { pump(client, target); });
    }
    // No new connection from here on: a client dialling again is refused.
    ::close(m_listen);
    m_listen = -1;
}

void TcpRelay::pump(int client, int target)
{
    char buffer[16384];
    bool open = true;
    while (open) {
        pollfd fds[3] = {{client, POLLIN, 0}, {target, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[2].revents != 0)
            break;
        // Both directions are served in one pass. A read of 0 or an error on either side, or a
        // failed write to the other side, ends the pair.
        for (int i = 0; i < 2 && open; ++i) {
            if (fds[i].revents == 0)
                continue;
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            open = n > 0 && writeAll(i == 0 ? target : client, buffer, n);
        }
    }
    // The target's side goes first; its own close (it has let go of the connection's state)
    // is awaited before the client's side goes too.
    ::shutdown(target, SHUT_WR);
    // Anything the target still sends is read and dropped until it closes (recv 0), errs, or stays
    // silent for kTargetCloseMs; each read restarts the wait.
    for (;;) {
        pollfd fd = {target, POLLIN, 0};
        if (::poll(&fd, 1, kTargetCloseMs) <= 0 || ::recv(target, buffer, sizeof buffer, 0) <= 0)
            break;
    }
    ::close(target);
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
}

} // namespace qeltest

/*
 * Runs a loopback TCP listener on a kernel-chosen port and hands each accepted connection to a
 * script running on a worker thread of its own. run() blocks in poll on the listening socket and
 * an eventfd. The destructor writes the eventfd to stop it, then shuts down every recorded peer so
 * that scripts blocked in reads return. It then joins the workers and only after that closes the
 * descriptors. ScriptPeer wraps one descriptor with the frame reader and writer, and Latch gives
 * scripts and tests bounded hand-offs.
 */
#include "scripted_server.h"

#include "core/transport/qel_stream.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

void Latch::Set()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_set = true;
    }
    m_cond.notify_all();
}

bool Latch::Wait(int ms)
{
    std::unique_lock<std::mutex> g(m_lock);
    // The predicate makes a Wait that comes after Set return true at once and ignores spurious
    // wakeups; false means ms passed without a Set.
    return m_cond.wait_for(g, std::chrono::milliseconds(ms), [this] { return m_set; });
}

bool Latch::IsSet()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_set;
}

bool ScriptPeer::Read(TQelMess &mess, QByteArray &body, int ms)
{
    FrameReadOptions o;
    o.headWaitMs = ms;
    o.headTries = 1;
    o.bodyWaitMs = ms;
    return ReadFrame(m_dev, mess, body, o).status == FrameStatus::Frame;
}

void ScriptPeer::Send(TQelMessHead head, const QByteArray &body)
{
    QByteArray payload = body;
    if (head.bCompress) {
        QByteArray packed;
        PackBytes(body, packed);
        payload = packed;
    }
    // DataLen is taken from the packed payload, so a compressed frame announces the bytes actually
    // written, not the plain body size.
    head.DataLen = payload.size();
    QByteArray frame = BuildFrame(head, payload);
    m_dev.writeAll(frame.constData(), frame.size());
}

void ScriptPeer::Reply(const TQelMess &request, qint32 reverse, const QByteArray &body)
{
    TQelMessHead h = request.Head;
    h.bCompress = false;
    h.Reverse = reverse;
    Send(h, body);
}

void ScriptPeer::SendRaw(const QByteArray &bytes)
{
    m_dev.writeAll(bytes.constData(), bytes.size());
}

void ScriptPeer::Close()
{
    ::shutdown(m_fd, SHUT_RDWR);
}

ScriptedServer::ScriptedServer(std::vector<Script> scripts) : m_scripts(std::move(scripts))
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_listen, 16);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

ScriptedServer::~ScriptedServer()
{
    quint64 one = 1;
    [[maybe_unused]] ssize_t w = ::write(m_wake, &one, sizeof one);
    m_thread.join();
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Shutdown wakes scripts blocked in Read with an end of stream; a script waiting on a
        // Latch still waits until its own bound.
        for (int fd : m_peers)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (auto &t : m_workers)
        t.join();
    for (int fd : m_peers)
        ::close(fd);
    ::close(m_listen);
    ::close(m_wake);
}

int ScriptedServer::Accepted()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_accepted;
}

void ScriptedServer::run()
{
    for (;;) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 || (p[1].revents & POLLIN))
            return;
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> g(m_lock);
        // Connections past the end of the list reuse the last script: with two scripts, the third
        // and every later connection get index 1.
        const size_t index = std::min<size_t>(m_accepted, m_scripts.size() - 1);
        ++m_accepted;
        m_peers.push_back(fd);
        Script script = m_scripts[index];
        m_workers.emplace_back([script, fd] {
            ScriptPeer peer(fd);
            script(peer);
        });
    }
}

#pragma once
// A relay on 127.0.0.1 between clients and a server of this process: each connection it
// accepts is joined to a new connection to the target port, and bytes pass both ways on a
// thread of the relay (never the test's thread, which may be blocked waiting for a reply).
// cut() ends every joined pair as a lost network does, and keeps it so: it closes the
// target's side first and returns only once the target has closed its end in turn (so the
// server has let go of what the connection held, its data locks among them), then drops
// the client's side and stops listening, so a client that dials again is refused.
//
//   qeltest::TcpRelay relay(server->port());
//   client->SetHostPort(QStringLiteral("127.0.0.1"), relay.port());
//   ... relay.cut();   // the client can no longer reach the server

#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace qeltest
{

// A socket connected to port on 127.0.0.1 (-1 on failure); receiveBuffer > 0 shrinks its
// receive window first, for clients that stop reading.
int ConnectLoopback(quint16 port, int receiveBuffer = 0);

class TcpRelay
{
public:
    explicit TcpRelay(quint16 targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    // 0 when it could not listen.
    quint16 port() const { return m_port; }
    // Connections accepted so far.
    int accepted() const { return m_accepted.load(); }
    // See the header comment; a second call does nothing.
    void cut();

private:
    void acceptLoop();
    void pump(int client, int target);

    quint16 m_targetPort;
    quint16 m_port = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1}; // written once by cut(): every loop ends
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_cut{false};
    std::mutex m_lock;
    std::vector<std::thread> m_pumps;
    std::thread m_acceptor;
};

} // namespace qeltest

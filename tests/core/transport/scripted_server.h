#pragma once
// A frame server driven by a script per accepted connection, on 127.0.0.1 with a free
// port. Scripts run on the server's own thread; they read and write frames through
// the foundation's frame code and can send broken bytes on purpose.

#include "core/transport/byte_device.h"
#include "core/transport/mess_head.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A one-shot signal between threads with a bounded wait.
class Latch
{
public:
    void Set();
    bool Wait(int ms = 5000);
    bool IsSet();

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_set = false;
};

class ScriptPeer
{
public:
    explicit ScriptPeer(int fd) : m_fd(fd), m_dev(fd) {}
    // Reads one frame (body unpacked); false when none came within ms or it broke.
    bool Read(TQelMess &mess, QByteArray &body, int ms = 5000);
    // Writes a frame with the head as given (the body packed when bCompress is set).
    void Send(TQelMessHead head, const QByteArray &body);
    void Reply(const TQelMess &request, qint32 reverse, const QByteArray &body);
    void SendRaw(const QByteArray &bytes);
    void Close();
    int fd() const { return m_fd; }

private:
    int m_fd;
    SocketByteDevice m_dev;
};

class ScriptedServer
{
public:
    using Script = std::function<void(ScriptPeer &)>;
    // scripts[i] serves the i-th connection; the last one serves any later ones.
    explicit ScriptedServer(std::vector<Script> scripts);
    ~ScriptedServer();
    quint16 Port() const { return m_port; }
    int Accepted();

private:
    void run();
    std::vector<Script> m_scripts;
    int m_listen = -1;
    int m_wake = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<int> m_peers;
    std::vector<std::thread> m_workers;
    int m_accepted = 0;
};

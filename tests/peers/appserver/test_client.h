#pragma once
// A small blocking client on the frame code, for tests against the in-process server.

#include "core/transport/byte_device.h"
#include "core/transport/mess_head.h"
#include "core/transport/sql_request.h"
#include "platform/ado/recordset.h"

#include <QByteArray>
#include <QString>
#include <deque>
#include <memory>

struct Frame {
    TQelMessHead head;
    QByteArray body;
    QString text() const;
};

class TestClient
{
public:
    TestClient() = default;
    ~TestClient();
    TestClient(const TestClient &) = delete;
    TestClient &operator=(const TestClient &) = delete;

    // Connects and reads the server information that comes first; receiveBuffer > 0
    // shrinks the socket's receive window (a client that reads slowly).
    bool connect(quint16 port, int receiveBuffer = 0);
    void close();
    int fd() const { return m_fd; }
    const TServerInfo &info() const { return m_info; }

    // Writes a frame numbered by the client; answers its number (0 on failure).
    quint32 send(TQelMessHead head, const QByteArray &body);
    quint32 send(quint8 type, const QByteArray &body, qint32 reverse = 0, bool compress = false);
    bool writeRaw(const QByteArray &bytes);

    // The reply carrying number; other frames are kept for next(). False on time-out or
    // when the connection ended.
    bool reply(quint32 number, Frame &out, int timeoutMs = 10000);
    // The next frame that is not a reply to a request (or any frame kept before).
    bool next(Frame &out, int timeoutMs = 10000);
    // True when the server closed the connection within the time.
    bool closedByServer(int timeoutMs = 10000);

    // Request and reply in one call.
    Frame request(quint8 type, const QByteArray &body, qint32 reverse = 0, bool compress = false);
    Frame request(const TSqlRequestFrame &f);
    // OpenSQL: false with the server's text in error, else the decoded recordset.
    bool open(const QString &sql, TRecordset &rs, QString *error = nullptr);
    bool exec(const QString &sql, QString *error = nullptr);
    // Logs in with the session's login query; true when the account was found.
    bool login(const QString &code, const QString &password);
    bool trans(const QStringList &sqls, QString *error = nullptr, bool batch = false);

private:
    bool readOne(Frame &out, int timeoutMs);

    int m_fd = -1;
    std::unique_ptr<SocketByteDevice> m_device;
    TQelFrameWriter m_writer;
    TServerInfo m_info;
    std::deque<Frame> m_kept;
};

QByteArray Ansi(const QString &s);

// A bare connected socket (-1 on failure); receiveBuffer > 0 shrinks its receive window,
// for clients that stop reading.
int ConnectRaw(quint16 port, int receiveBuffer = 0);

// A frame's bytes with a head announcing dataLen body bytes, whatever body follows (shorter,
// for senders that trickle or lie about the length).
QByteArray RawFrame(quint8 type, qint64 dataLen, const QByteArray &body = {},
                    bool compress = false);

// A field of this process's /proc/self/status ("VmHWM:") in kB; -1 when missing.
qint64 ProcessStatusKb(const char *field);

#pragma once
// TkivUDPMess: numbered datagrams between the system's programs on one workstation
// (the print queue and the tray print service). A datagram is a 4-byte little-endian
// code followed by the body. The messenger listens on 127.0.0.1 only and drops
// datagrams from any other address and datagrams shorter than the code; with
// QelSameUserOnly it also drops datagrams from sockets of other users of the workstation.

#include "platform/vcl/memory_stream.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QEventLoop;
class QUdpSocket;

// Where a datagram came from, for an answer.
struct TUDPBinding {
    QHostAddress PeerIP;
    quint16 PeerPort = 0;
};

class TkivUDPMess : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxDatagram = 64000;

    explicit TkivUDPMess(QObject *owner = nullptr);
    ~TkivUDPMess() override;

    bool QelActive() const { return m_active; }
    void setQelActive(bool active);  // stores the flag and applies the local port again
    QString QelUDPHost() const { return m_udpHost; }
    void setQelUDPHost(const QString &host) { m_udpHost = host; }
    quint16 QelUDPPort() const { return m_udpPort; }
    void setQelUDPPort(quint16 port) { m_udpPort = port; }
    quint16 QelLocalPort() const { return m_localPort; }
    // Binds 127.0.0.1:port when active and the port is not 0; otherwise stops listening.
    void setQelLocalPort(quint16 port);
    // Drops datagrams whose sending socket is not held by this process's user (the
    // kernel's socket tables say who holds it; an unlisted sender counts as foreign).
    bool QelSameUserOnly() const { return m_sameUserOnly; }
    void setQelSameUserOnly(bool on) { m_sameUserOnly = on; }
    // Closes the socket and keeps QelActive: what a peer has not read yet from it then comes
    // from a port this process no longer holds (dropped by a same-user check); the next send
    // takes a fresh port, setQelActive or setQelLocalPort binds the local port again.
    void CloseSocket();
    // True while the socket listens on the local port.
    bool isListening() const;
    // The port actually bound (useful when QelLocalPort is taken by the system).
    quint16 boundPort() const;

    // Sends to QelUDPHost at aPort, or at QelUDPPort when aPort is 0 or less.
    // Answers false when cancelled, when there is no port, or when the send failed.
    bool SendMess(qint32 wParam, int aPort = 0);
    bool SendMess(qint32 wParam, const QString &data, int aPort = 0);
    bool SendMess(qint32 wParam, const TMemoryStream &data, int aPort = 0);

    // Arms the wait for the code; an answer that arrives before WaitDataMess counts.
    void SetWaitParam(qint32 aParam);
    // Runs the event loop until the awaited datagram arrived or timeOut seconds passed (a
    // TTimer child of the messenger, which tests in manual timer mode fire); answers whether
    // it arrived and disarms the wait. False when the messenger was freed meanwhile.
    bool WaitDataMess(int timeOutSeconds);

    // Events (single, nullable).
    std::function<void(TkivUDPMess *, qint32 wParam, TMemoryStream &data,
                       const TUDPBinding &binding)> OnQelDataMess;
    std::function<void(TkivUDPMess *, qint32 wParam, bool &cancel)> OnQelSendMess;
    std::function<void(TkivUDPMess *, const QString &log)> OnQelLogging;

private:
    void applyLocalPort();
    void readPending();
    void log(const QString &text);
    QUdpSocket *socket();

    bool m_active = false;
    QString m_udpHost = QStringLiteral("127.0.0.1");
    quint16 m_udpPort = 0;
    quint16 m_localPort = 0;
    qint32 m_waitParam = 0;
    bool m_waiting = false;
    QEventLoop *m_waitLoop = nullptr;  // the running wait, ended by the awaited datagram
    bool m_sameUserOnly = false;
    QUdpSocket *m_socket = nullptr;
};

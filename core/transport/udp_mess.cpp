#include "core/transport/udp_mess.h"

#include "core/system/socket_owner.h"

#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/timer.h"

#include <QEventLoop>
#include <QPointer>
#include <QUdpSocket>
#include <QtEndian>

TkivUDPMess::TkivUDPMess(QObject *owner) : QObject(owner) {}

TkivUDPMess::~TkivUDPMess()
{
    if (m_waitLoop)
        m_waitLoop->quit();  // freed from inside its own wait
    if (m_socket)
        m_socket->close();
}

QUdpSocket *TkivUDPMess::socket()
{
    if (!m_socket) {
        m_socket = new QUdpSocket(this);
        m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, MaxDatagram);
        connect(m_socket, &QUdpSocket::readyRead, this, &TkivUDPMess::readPending);
        connect(m_socket, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_socket->state() == QAbstractSocket::BoundState)
                log(QStringLiteral("UDP错误：") + m_socket->errorString());
        });
    }
    return m_socket;
}

void TkivUDPMess::log(const QString &text)
{
    if (OnQelLogging)
        OnQelLogging(this, text);
}

void TkivUDPMess::setQelActive(bool active)
{
    m_active = active;
    applyLocalPort();
}

void TkivUDPMess::setQelLocalPort(quint16 port)
{
    m_localPort = port;
    applyLocalPort();
}

void TkivUDPMess::CloseSocket()
{
    if (m_socket)
        m_socket->close();
}

bool TkivUDPMess::isListening() const
{
    return m_socket && m_socket->state() == QAbstractSocket::BoundState && m_localPort != 0;
}

quint16 TkivUDPMess::boundPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void TkivUDPMess::applyLocalPort()
{
    QUdpSocket *s = socket();
    s->close();  // stops listening; sending rebinds an ephemeral port when needed
    if (!m_active || m_localPort == 0)
        return;
    // Only programs on this workstation may talk to us.
    if (s->bind(QHostAddress::LocalHost, m_localPort)) {
        log(QStringLiteral("UDP绑定成功：%1").arg(m_localPort));
    } else {
        log(QStringLiteral("UDP绑定错误：") + s->errorString());
        s->close();
    }
}

bool TkivUDPMess::SendMess(qint32 wParam, int aPort)
{
    return SendMess(wParam, TMemoryStream(), aPort);
}

bool TkivUDPMess::SendMess(qint32 wParam, const QString &data, int aPort)
{
    return SendMess(wParam, TMemoryStream(qel::ansi::encode(data)), aPort);
}

bool TkivUDPMess::SendMess(qint32 wParam, const TMemoryStream &data, int aPort)
{
    QByteArray datagram(4, '\0');
    qToLittleEndian<qint32>(wParam, datagram.data());
    datagram += data.Bytes();
    bool cancel = false;
    if (OnQelSendMess)
        OnQelSendMess(this, wParam, cancel);
    if (cancel)
        return false;
    quint16 port = aPort > 0 && aPort <= 65535 ? static_cast<quint16>(aPort) : m_udpPort;
    if (port == 0)
        return false;
    QHostAddress host(m_udpHost);
    if (host.isNull())
        host = QHostAddress::LocalHost;
    QUdpSocket *s = socket();
    // Unbound (no local port, or given up): answers come back to loopback only, not to a port
    // Qt would open on every address.
    if (s->state() == QAbstractSocket::UnconnectedState && host.isLoopback())
        s->bind(QHostAddress::LocalHost, 0);
    qint64 sent = s->writeDatagram(datagram, host, port);
    if (sent != datagram.size()) {
        log(QStringLiteral("UDP错误：") + socket()->errorString());
        return false;
    }
    return true;
}

void TkivUDPMess::readPending()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        QByteArray datagram;
        datagram.resize(std::min<qint64>(std::max<qint64>(m_socket->pendingDatagramSize(), 0),
                                         MaxDatagram));
        QHostAddress peer;
        quint16 peerPort = 0;
        qint64 n = m_socket->readDatagram(datagram.data(), datagram.size(), &peer, &peerPort);
        if (n < 4 || !peer.isLoopback())
            continue;  // no whole code, or not from this workstation
        if (m_sameUserOnly &&
            qel::sys::UdpPortOwner(peer, peerPort) != qel::sys::TPortOwner::Own) {
            log(QStringLiteral("UDP丢弃其他用户的数据：端口%1").arg(peerPort));
            continue;
        }
        datagram.resize(n);
        qint32 code = qFromLittleEndian<qint32>(datagram.constData());
        if (m_waiting && code == m_waitParam) {
            m_waiting = false;
            if (m_waitLoop)
                m_waitLoop->quit();
        }
        TMemoryStream body(datagram.mid(4));
        if (OnQelDataMess)
            OnQelDataMess(this, code, body, TUDPBinding{peer, peerPort});
    }
}

void TkivUDPMess::SetWaitParam(qint32 aParam)
{
    m_waitParam = aParam;
    m_waiting = true;
}

bool TkivUDPMess::WaitDataMess(int timeOutSeconds)
{
    if (m_waiting && m_socket)
        readPending();  // an answer already queued counts at once
    if (m_waiting && timeOutSeconds > 0) {
        QPointer<TkivUDPMess> self(this);
        QEventLoop loop;
        // A child of the messenger, so that tests find it, and gone with it should the
        // messenger be freed while the loop runs.
        QPointer<TTimer> deadline = new TTimer(this);
        deadline->setInterval(timeOutSeconds * 1000);
        deadline->OnTimer = [&loop] { loop.quit(); };
        QEventLoop *outer = m_waitLoop;
        m_waitLoop = &loop;
        deadline->start();
        loop.exec();
        if (!self)
            return false;
        m_waitLoop = outer;
        delete deadline.data();
    }
    bool arrived = !m_waiting;
    m_waiting = false;
    return arrived;
}

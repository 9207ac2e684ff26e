#include "platform/win/local_message.h"

#include "platform/win/runtime_path.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QtEndian>

namespace qel::win
{

namespace
{

constexpr char Magic[4] = {'Q', 'C', 'D', '1'};
constexpr int HeadSize = 12;

// Buffered bytes of a connection until a whole frame is there.
const char *BufferProperty = "qelBuffer";

} // namespace

QString localMessageSocketPath(const QString &name)
{
    return runtimeFilePath(QStringLiteral("msg"), name, QStringLiteral(".sock"));
}

TLocalMessageServer::TLocalMessageServer(QObject *parent) : QObject(parent) {}

TLocalMessageServer::~TLocalMessageServer()
{
    close();
}

bool TLocalMessageServer::listen(const QString &name, QString *error)
{
    close();
    const QString path = localMessageSocketPath(name);
    // The lock says who owns the name: binding alone would silently replace a live
    // listener's socket file.
    m_lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        if (error)
            *error = QStringLiteral("another program listens under ") + name;
        return false;
    }
    QLocalServer::removeServer(path); // left by a listener that died
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(m_server, &QLocalServer::newConnection, this, [this] { onNewConnection(); });
    if (m_server->listen(path))
        return true;
    if (error)
        *error = m_server->errorString();
    close();
    return false;
}

void TLocalMessageServer::close()
{
    if (!m_server) {
        m_lock.reset();
        return;
    }
    m_server->close();
    delete m_server;
    m_server = nullptr;
    m_lock.reset();
}

bool TLocalMessageServer::isListening() const
{
    return m_server && m_server->isListening();
}

void TLocalMessageServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::readyRead, this,
                         [this, socket] { onReadyRead(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TLocalMessageServer::onReadyRead(QLocalSocket *socket)
{
    const QPointer<QLocalSocket> alive(socket);
    QByteArray buffer = socket->property(BufferProperty).toByteArray() + socket->readAll();
    for (;;) {
        quint32 kind = 0;
        QByteArray data;
        const LocalFrameStatus status = TakeLocalMessage(buffer, kind, data);
        if (status == LocalFrameStatus::Invalid) {
            socket->abort();
            return;
        }
        if (status == LocalFrameStatus::Incomplete)
            break;
        const qint64 result = OnCopyData ? OnCopyData(kind, data) : 0;
        if (!alive)
            return; // the handler closed the listener
        char answer[8];
        qToLittleEndian<qint64>(result, answer);
        socket->write(answer, sizeof answer);
        socket->flush();
    }
    socket->setProperty(BufferProperty, buffer);
}

LocalFrameStatus TakeLocalMessage(QByteArray &buffer, quint32 &kind, QByteArray &data)
{
    if (buffer.size() < HeadSize) {
        const auto known = static_cast<size_t>(qMin<qsizetype>(buffer.size(), 4));
        return memcmp(buffer.constData(), Magic, known) == 0 ? LocalFrameStatus::Incomplete
                                                             : LocalFrameStatus::Invalid;
    }
    const quint32 size = qFromLittleEndian<quint32>(buffer.constData() + 8);
    if (memcmp(buffer.constData(), Magic, 4) != 0 || size > LocalMessageMaxSize)
        return LocalFrameStatus::Invalid;
    if (buffer.size() - HeadSize < static_cast<qsizetype>(size))
        return LocalFrameStatus::Incomplete;
    kind = qFromLittleEndian<quint32>(buffer.constData() + 4);
    data = buffer.mid(HeadSize, size);
    buffer.remove(0, HeadSize + size);
    return LocalFrameStatus::Frame;
}

QByteArray LocalMessageFrame(quint32 kind, const QByteArray &data)
{
    QByteArray frame(HeadSize, '\0');
    memcpy(frame.data(), Magic, 4);
    qToLittleEndian<quint32>(kind, frame.data() + 4);
    qToLittleEndian<quint32>(static_cast<quint32>(data.size()), frame.data() + 8);
    return frame + data;
}

bool sendLocalMessage(const QString &name, quint32 kind, const QByteArray &data, qint64 *answer,
                      int timeoutMs, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (static_cast<quint64>(data.size()) > LocalMessageMaxSize)
        return fail(QStringLiteral("message too large"));
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(localMessageSocketPath(name));
    if (!socket.waitForConnected(timeoutMs))
        return fail(QStringLiteral("no listener named ") + name + QStringLiteral(": ") +
                    socket.errorString());
    socket.write(LocalMessageFrame(kind, data));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return fail(QStringLiteral("sending failed: ") + socket.errorString());
    }
    while (socket.bytesAvailable() < 8) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return fail(QStringLiteral("no answer from ") + name);
    }
    const QByteArray reply = socket.read(8);
    if (answer)
        *answer = qFromLittleEndian<qint64>(reply.constData());
    socket.disconnectFromServer();
    return true;
}

} // namespace qel::win

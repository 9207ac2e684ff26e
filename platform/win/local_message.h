#pragma once
// Messages between local programs (copy-data messages on Windows): a program listens under
// a name; another sends it a kind number and bytes and waits for the listener's answer.
// Only processes of the same user can connect. Frame: "QCD1", kind (uint32 LE), length
// (uint32 LE), the bytes; the answer is an int64 LE.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace qel::win
{

constexpr quint32 LocalMessageMaxSize = 16 * 1024 * 1024;

// Splits one message off the front of the bytes received so far. Invalid: not a message
// of this protocol, or larger than LocalMessageMaxSize; the connection is to be dropped.
enum class LocalFrameStatus { Incomplete, Frame, Invalid };
LocalFrameStatus TakeLocalMessage(QByteArray &buffer, quint32 &kind, QByteArray &data);
QByteArray LocalMessageFrame(quint32 kind, const QByteArray &data);

// The socket file of a listener name.
QString localMessageSocketPath(const QString &name);

class TLocalMessageServer : public QObject
{
public:
    explicit TLocalMessageServer(QObject *parent = nullptr);
    ~TLocalMessageServer() override;

    // Runs on the server's thread for each message; its result is the sender's answer.
    std::function<qint64(quint32 kind, const QByteArray &data)> OnCopyData;

    // Listens under the name; a socket left by a listener that died is replaced, a live
    // listener of the same name is not (a lock file beside the socket tells). False with
    // the reason.
    bool listen(const QString &name, QString *error = nullptr);
    void close();
    bool isListening() const;

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
};

// Sends one message and waits up to timeoutMs for the answer. False with the reason when
// no listener has the name, or it does not answer in time.
bool sendLocalMessage(const QString &name, quint32 kind, const QByteArray &data,
                      qint64 *answer = nullptr, int timeoutMs = 5000, QString *error = nullptr);

} // namespace qel::win

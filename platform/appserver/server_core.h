/*
 * Declares the state shared by a running server and its client connections. ServerCore owns the
 * listening socket and accept thread, the live and finished connection lists guarded by m_lock,
 * the server parameters, custom handlers and the shared SQL engine, file store and lock table.
 * Each ServerConnection reaches these through a reference to its core, so the core must outlive
 * every connection. Connections are held by shared_ptr, so a caller of connections() or find()
 * keeps a target alive while writing to it.
 */
#pragma once
// Shared state of a running server and its client connections (internal to the server).

#include "core/transport/mess_head.h"
#include "platform/appserver/app_server.h"
#include "platform/appserver/data_locks.h"
#include "platform/appserver/file_store.h"
#include "platform/appserver/sql_engine.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>
#include <atomic>
#include <list>
#include <memory>
#include <thread>

namespace qel::appserver
{

class ServerConnection;

// Connection threads read options, engine, files, locks and the atomics directly, while the
// connection lists, parameters and handlers are reached only through the methods that take m_lock.
class ServerCore : public std::enable_shared_from_this<ServerCore>
{
public:
    explicit ServerCore(QelAppServerOptions options);
    ~ServerCore();

    void log(ServerLogLevel level, const QString &text) const;

    bool openDatabase();
    bool listen();
    void stop();

    // Live connections.
    void add(const std::shared_ptr<ServerConnection> &c);
    // Takes a raw pointer because it is called from the connection's own serving thread once serve
    // has returned.
    void remove(ServerConnection *c);
    std::vector<std::shared_ptr<ServerConnection>> connections() const;
    std::shared_ptr<ServerConnection> find(quint32 handle) const;
    int liveCount() const;
    quint8 allocateClientNo();

    QStringList serverParams() const;
    void mergeServerParams(const QStringList &lines);

    CustomHandler customHandler(const QString &module) const;
    void addCustomHandler(const QString &module, CustomHandler h);

    QelAppServerOptions options;
    QString error;
    std::unique_ptr<QTemporaryDir> tempDir;
    std::shared_ptr<ProcedureRegistry> registry = std::make_shared<ProcedureRegistry>();
    std::shared_ptr<const ISqlDialect> dialect;
    std::unique_ptr<SqlEngine> engine;
    std::unique_ptr<FileStore> files;
    DataLockTable locks;
    std::atomic<quint16> boundPort{0};
    std::atomic<bool> running{false};
    // Every connection's read loop checks this, so it ends within one head-wait period after
    // stopping is set.
    std::atomic<bool> stopping{false};

private:
    void acceptLoop();
    void reapFinished();

    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::thread m_acceptThread;
    mutable QMutex m_lock;
    std::list<std::shared_ptr<ServerConnection>> m_connections;
    std::list<std::shared_ptr<ServerConnection>> m_finished;
    // Handles are handed out upward starting from 1, and clients address one another by them in
    // P2P and client-action messages.
    std::atomic<quint32> m_nextHandle{1};
    QStringList m_serverParams;
    QHash<QString, CustomHandler> m_custom; // key: lower-case module name

    friend class ServerConnection;
};

// One client session with two ways to run: startThread serves the owned socket on a new thread,
// while serve can also be called directly with any IByteDevice.
class ServerConnection
{
public:
    ServerConnection(ServerCore &core, quint32 handle, quint8 clientNo, int fd,
                     const QString &address, quint16 port);
    ~ServerConnection();

    // Runs the connection on its own thread (socket) or on the caller's (device).
    void startThread();
    void serve(IByteDevice &device);
    void join();
    bool finished() const { return m_finished; }
    // Unblocks the reader and ends the connection soon.
    void shutdown();

    // Writes one frame; false (and the connection is shut down) when the write fails.
    bool send(quint8 type, const QByteArray &body, qint32 reverse = 1, quint32 number = 0,
              bool compress = false);

    quint32 handle() const { return m_handle; }
    quint8 clientNo() const { return m_clientNo; }
    QString address() const { return m_address; }
    QString onlineLine() const;
    QString holderName() const;

private:
    bool dispatch(TQelMess &mess, QByteArray &body);
    void idleTick();

    void replySql(const TQelMessHead &h, const QByteArray &body);
    void replyExec(const TQelMessHead &h, const QByteArray &body);
    void replyTrans(const TQelMessHead &h, const QByteArray &body);
    void replyFile(const TQelMessHead &h, const QByteArray &body);
    void replyLock(const TQelMessHead &h, const QByteArray &body);
    void replyCustom(const TQelMessHead &h, const QByteArray &body);
    void businessLog(const QByteArray &body);
    void importBusinessLog(const TQelMessHead &h, const QByteArray &body);
    void relay(const TQelMessHead &h, const QByteArray &body);
    void clientAction(const TQelMessHead &h, const QByteArray &body);
    bool ensureSql(QString *error);

    ServerCore &m_core;
    const quint32 m_handle;
    const quint8 m_clientNo;
    const int m_fd; // closed by the destructor only
    const QString m_address;
    const quint16 m_port;
    const QDateTime m_connectedAt = QDateTime::currentDateTime();
    QMutex m_sendLock; // guards m_device for writers on other threads
    // Set when serve starts and cleared when it ends, both under m_sendLock. While it is null,
    // send writes nothing.
    IByteDevice *m_device = nullptr;
    // Filled only by startThread. A direct serve call with a caller's device leaves it empty.
    std::unique_ptr<IByteDevice> m_socketDevice;
    TQelFrameWriter m_writer;
    std::unique_ptr<SqlSession> m_sql;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    // Written by shutdown and by failed sends from any thread, and read by the serving loop, hence
    // atomic.
    std::atomic<bool> m_closing{false};
    // Both idle fields are used only on the serving thread. m_idleCheckSentMs is 0 while no
    // heartbeat probe is outstanding.
    qint64 m_lastFrameMs = 0;
    qint64 m_idleCheckSentMs = 0;
    // Guards m_params because onlineLine and holderName are called from other connections'
    // threads.
    mutable QMutex m_paramLock;
    QHash<QString, QString> m_params; // client parameters by lower-case name
};

} // namespace qel::appserver

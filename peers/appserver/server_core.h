#pragma once
// Shared state of a running server and its client connections (internal to the server).

#include "core/transport/mess_head.h"
#include "peers/appserver/app_server.h"
#include "peers/appserver/data_locks.h"
#include "peers/appserver/file_store.h"
#include "peers/appserver/request_rights.h"
#include "peers/appserver/sql_engine.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace qel::appserver
{

class ServerConnection;

QString HandleText(quint32 handle);

// Bytes of requests and results in flight, shared by every connection.
class MemoryBudget
{
public:
    void setLimit(qint64 bytes) { m_limit = bytes; }
    // Waits up to waitMs for room; false when there is none (or bytes alone pass the
    // limit, or cancel turns true).
    bool reserve(qint64 bytes, int waitMs, const std::atomic<bool> *cancel = nullptr);
    void release(qint64 bytes);
    qint64 inUse() const;
    qint64 peak() const; // the most ever in use at once

private:
    mutable std::mutex m_lock;
    std::condition_variable m_freed;
    qint64 m_limit = 0; // 0: no limit
    qint64 m_used = 0;
    qint64 m_peak = 0;
};

class ServerCore : public std::enable_shared_from_this<ServerCore>
{
public:
    explicit ServerCore(QelAppServerOptions options);
    ~ServerCore();

    void log(ServerLogLevel level, const QString &text) const;
    // A line the server writes itself without any SQL or outside text in it (file names of
    // its own folders): not run through the secret masking, which reads every line as SQL.
    void logOwnLine(ServerLogLevel level, const QString &text) const;
    bool logs(ServerLogLevel level) const
    {
        return static_cast<int>(level) <= static_cast<int>(options.logLevel);
    }

    bool openDatabase();
    // Keeps a copy of the freshly built demo database as file of the demo cache.
    void keepDemoCache(SqlSession &session, const QString &file);
    bool listen();
    void stop();

    // Live connections.
    void add(const std::shared_ptr<ServerConnection> &c);
    void remove(ServerConnection *c);
    std::vector<std::shared_ptr<ServerConnection>> connections() const;
    std::shared_ptr<ServerConnection> find(quint32 handle) const;
    int liveCount() const;
    quint8 allocateClientNo();

    QStringList serverParams() const;
    // False (nothing merged) when the lines would pass the count or size cap.
    bool mergeServerParams(const QStringList &lines);

    // Who put a file of the files folder there (by its local path): a user, or a connection
    // that had not logged in. Files the server found on start have no uploader.
    void noteUpload(const QString &local, qint64 user, quint32 connection);
    void forgetUpload(const QString &local);
    bool uploadedBy(const QString &local, qint64 user, quint32 connection) const;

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
    MemoryBudget memory;
    std::atomic<quint16> boundPort{0};
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};

private:
    void acceptLoop();
    void reapFinished();
    // The client number for a new connection from address; 0 refuses it (logged once per
    // address and minute).
    quint8 admitClient(const QString &address);

    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::thread m_acceptThread;
    mutable QMutex m_lock;
    std::list<std::shared_ptr<ServerConnection>> m_connections;
    std::list<std::shared_ptr<ServerConnection>> m_finished;
    std::atomic<quint32> m_nextHandle{1};
    QHash<QString, CustomHandler> m_custom; // key: lower-case module name
    // Server parameters in arrival order, with an index by lower-case name; a lock of
    // their own, so a large merge never holds up connects or broadcasts.
    mutable QMutex m_paramsLock;
    QStringList m_serverParams;
    QHash<QString, qsizetype> m_paramIndex;
    qint64 m_paramBytes = 0;
    QHash<QString, qint64> m_refusalLogged; // accept thread only: address -> last log time
    struct Uploader {
        qint64 user = 0;
        quint32 connection = 0;
    };
    mutable QMutex m_uploadsLock;
    QHash<QString, Uploader> m_uploads;

    friend class ServerConnection;
};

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

    // Queues one frame for this client's writer. The connection's own replies wait for
    // room in the queue; frames from other connections (wait false) never wait and are
    // dropped when the queue is full. False when the frame was not queued.
    bool send(quint8 type, const QByteArray &body, qint32 reverse = 1, quint32 number = 0,
              bool compress = false, bool wait = true);
    // A built frame (BuildFrame), so a broadcast is packed once for all its targets.
    // reserved: bytes of the memory budget the frame holds; released once it is written
    // or dropped.
    bool post(const QByteArray &frame, bool wait, qint64 reserved = 0);
    static QByteArray buildFrame(quint8 type, const QByteArray &body, qint32 reverse,
                                 quint32 number, bool compress);

    quint32 handle() const { return m_handle; }
    quint8 clientNo() const { return m_clientNo; }
    QString address() const { return m_address; }
    QString onlineLine() const;
    QString holderName() const;
    // The user the login query on this connection was accepted for; 0 before any.
    qint64 loginId() const { return m_loginId; }

private:
    bool dispatch(TQelMess &mess, QByteArray &body);
    void idleTick();
    QByteArray greeting() const;
    bool admitSql(const TQelMessHead &h, const QByteArray &body);
    // Admits, splits and logs an OpenSQL/ExecSQL request; false when it was answered.
    bool takeSql(const TQelMessHead &h, const QByteArray &body, QString &memo, QString &sql);
    bool paramTextFits(const QByteArray &body);
    void logParamsRefused();
    // A logout text locks the named user's screens: relayed only when this connection is
    // logged in as that user. A command text needs its privilege. Refusals are answered.
    bool mayBroadcast(const TQelMessHead &h, const QString &text);
    // Whether the user logged in here holds the privilege of the request; a refusal is
    // logged with the user and the request type and answered as replyType with Reverse 0
    // and the request's number.
    bool permits(GuardedRequest request, const TQelMessHead &h, quint8 replyType);
    void refuse(GuardedRequest request, const TQelMessHead &h, quint8 replyType);
    bool holdsPrivilege(qint64 privilege);
    // After a SQL request: a statement refused for the rights (rights_guard.h) is logged as
    // the refusals above; when it made the request fail, the refusal is the answer (true).
    bool answeredRightsRefusal(const SqlOutcome &r, const TQelMessHead &h, quint8 replyType);
    // The local path of a remote file that exists and was not uploaded by this user (or
    // this connection before a login); empty otherwise.
    QString othersFile(const QString &remote);
    void writerLoop();
    bool writeFrame(const QByteArray &frame, qint64 from);
    bool reserve(qint64 bytes);
    void releaseReserved();
    void releasePart(qint64 bytes);
    // Encodes a query's rows into the reply frame, each form reserved before it is made
    // and the rows and their ADTG form freed as soon as the next exists. frameReserved:
    // the frame's share, which post() takes over.
    bool packRows(const TQelMessHead &h, SqlOutcome &r, QByteArray &frame, qint64 &frameReserved,
                  QString *error);
    // Records the user a login query's credentials name (0: none, the last one stays).
    void noteLogin(qint64 user);
    // A reported "LoginName" may name no user but the one logged in on this connection.
    bool loginNameAllowed(const QString &loginName);

    void replySql(const TQelMessHead &h, const QByteArray &body);
    void replyExec(const TQelMessHead &h, const QByteArray &body);
    void replyTrans(const TQelMessHead &h, const QByteArray &body);
    void replyFile(const TQelMessHead &h, const QByteArray &body);
    void replyLock(const TQelMessHead &h, const QByteArray &body);
    void replyCustom(const TQelMessHead &h, const QByteArray &body);
    void businessLog(const QByteArray &body);
    void importBusinessLog(const TQelMessHead &h, const QByteArray &body);
    // One plain insert into the operation log, as the dialect reads it.
    bool isOperationLogInsert(const QString &text);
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
    QMutex m_sendLock; // guards m_device (a device served without a socket)
    IByteDevice *m_device = nullptr;
    std::unique_ptr<IByteDevice> m_socketDevice;
    // Outgoing frames: a poster writes at once what the socket takes when nothing waits;
    // everything else goes out through m_writerThread, in order.
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    struct Outgoing {
        QByteArray bytes;
        qint64 sent = 0;     // written already
        qint64 reserved = 0; // memory budget held until written or dropped
    };
    std::deque<Outgoing> m_queue;
    qint64 m_queuedBytes = 0; // includes the frame being written
    qint64 m_stallMs = 0;     // writer only: time the socket took nothing this backlog
    bool m_draining = false;  // the reader ended: write what is queued, then stop
    bool m_writing = false;   // a thread writes to the socket now (the writer or a poster)
    std::thread m_writerThread;
    std::mutex m_sqlLock; // guards m_sql's lifetime against interrupt()
    std::unique_ptr<SqlSession> m_sql;
    qint64 m_reserved = 0;     // budget held for the request being served
    qint64 m_rowsReserved = 0; // of which for the rows of the query being answered
    std::atomic<qint64> m_loginId{0};
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_closing{false};
    qint64 m_lastFrameMs = 0;
    qint64 m_idleCheckSentMs = 0;
    mutable QMutex m_paramLock;
    QHash<QString, QString> m_params; // client parameters by lower-case name
};

} // namespace qel::appserver

/*
 * Passes each public call of the server to one shared ServerCore, which holds the options,
 * database engine, listener, connections and memory accounting. start opens the database before it
 * listens and returns true at once when already running. Both stop and the destructor finish
 * through the core. execSql and serveDevice use the core's database without the listener, so tests
 * can seed data or feed a single connection directly.
 */
#include "peers/appserver/app_server.h"

#include "platform/vcl/ansi_codec.h"
#include "peers/appserver/server_core.h"

namespace qel::appserver
{

QelAppServer::QelAppServer(QelAppServerOptions options)
    : m_core(std::make_shared<ServerCore>(std::move(options)))
{
}

QelAppServer::~QelAppServer()
{
    stop();
}

bool QelAppServer::start()
{
    if (m_core->running)
        return true;
    // The error is cleared first so that errorString describes only this attempt, and a failed
    // database open means the server never listens.
    m_core->error.clear();
    return m_core->openDatabase() && m_core->listen();
}

void QelAppServer::stop()
{
    m_core->stop();
}

bool QelAppServer::isRunning() const
{
    return m_core->running;
}

quint16 QelAppServer::port() const
{
    return m_core->boundPort;
}

QString QelAppServer::errorString() const
{
    return m_core->error;
}

QString QelAppServer::dbPath() const
{
    return m_core->options.dbPath;
}

QString QelAppServer::filesDir() const
{
    return m_core->options.filesDir;
}

ProcedureRegistry &QelAppServer::procedures()
{
    return *m_core->registry;
}

void QelAppServer::addCustomHandler(const QString &moduleName, CustomHandler handler)
{
    m_core->addCustomHandler(moduleName, std::move(handler));
}

int QelAppServer::clientCount() const
{
    return m_core->liveCount();
}

qint64 QelAppServer::memoryInUse() const
{
    return m_core->memory.inUse();
}

qint64 QelAppServer::memoryPeak() const
{
    return m_core->memory.peak();
}

int QelAppServer::sendChangeServer(int flag, const QString &host, quint16 port)
{
    const QByteArray body =
        qel::ansi::encode(QStringLiteral("%1|%2|%3").arg(flag).arg(host).arg(port));
    // The frame is built once and posted to every connection. For example, flag 1, host srv2 and
    // port 6608 give the body 1|srv2|6608, and only posts that are accepted add to the count.
    const QByteArray frame = ServerConnection::buildFrame(mtChangeServer, body, 1, 0, false);
    int n = 0;
    for (const auto &c : m_core->connections())
        if (c->post(frame, false))
            ++n;
    return n;
}

bool QelAppServer::execSql(const QString &sql, QString *error)
{
    if (!m_core->openDatabase()) {
        if (error)
            *error = m_core->error;
        return false;
    }
    std::unique_ptr<SqlSession> s = m_core->engine->openSession(error);
    if (!s)
        return false;
    SqlOutcome r = s->exec(sql);
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

bool QelAppServer::openDatabase()
{
    return m_core->openDatabase();
}

void QelAppServer::serveDevice(IByteDevice &device)
{
    // With no engine the database was never opened, and the device is left unread.
    if (!m_core->engine)
        return;
    ServerConnection c(*m_core, 0, 1, -1, QStringLiteral("local"), 0);
    c.serve(device);
}

} // namespace qel::appserver

/*
 * Runs the application server's shared core: it opens and prepares the SQLite database and file
 * store, listens on a TCP port, admits clients and tracks their connections, and shuts everything
 * down. openDatabase() must succeed before listen(), which starts a thread that polls the
 * listening socket, accepts clients and hands each to a ServerConnection with its own thread.
 * Connections live in one list under m_lock; remove() moves a finished one to a second list, which
 * the accept thread or stop() joins. A byte budget, server parameters, upload owners and custom
 * handlers are shared state that connections reach through this core.
 */
#include "peers/appserver/server_core.h"

#include "core/transport/log_thread.h"
#include "peers/appserver/demo_loader.h"
#include "peers/appserver/demo_merchants.h"
#include "peers/appserver/procedures/server_procedures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <arpa/inet.h>
#include <cstdio>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qel::appserver
{

namespace
{

// Gives the executable's directory, used to find the default demo folder.
QString programDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without a QCoreApplication the path comes from /proc/self/exe with its last part cut off,
    // e.g. /opt/q/bin/server gives /opt/q/bin.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

} // namespace

// Blocks until the bytes fit under the limit, the wait runs out or *cancel turns true; a limit of
// 0 or less means no limit.
bool MemoryBudget::reserve(qint64 bytes, int waitMs, const std::atomic<bool> *cancel)
{
    if (bytes <= 0)
        return true;
    std::unique_lock lock(m_lock);
    // A request larger than the whole limit could never fit, so it fails at once instead of
    // waiting.
    if (m_limit > 0 && bytes > m_limit)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Example: limit 100, used 70, reserving 40 waits until releases bring used down to 60 or
    // less.
    while (m_limit > 0 && m_used + bytes > m_limit) {
        if ((cancel && *cancel) || std::chrono::steady_clock::now() >= until)
            return false;
        // Waking every 100 ms lets the cancel flag and deadline be seen even when no release
        // signals.
        m_freed.wait_for(lock, std::chrono::milliseconds(100));
    }
    m_used += bytes;
    // The peak is the highest total ever reserved, not the largest single request.
    m_peak = std::max(m_peak, m_used);
    return true;
}

// Callers must release exactly what a successful reserve() took, or m_used drifts.
void MemoryBudget::release(qint64 bytes)
{
    if (bytes <= 0)
        return;
    {
        std::lock_guard lock(m_lock);
        m_used -= bytes;
    }
    // Notified after the lock is dropped so woken waiters can take it at once.
    m_freed.notify_all();
}

qint64 MemoryBudget::inUse() const
{
    std::lock_guard lock(m_lock);
    return m_used;
}

qint64 MemoryBudget::peak() const
{
    std::lock_guard lock(m_lock);
    return m_peak;
}

// Procedures are registered before any session can use the registry, and the byte budget takes its
// limit from the options.
ServerCore::ServerCore(QelAppServerOptions o) : options(std::move(o))
{
    RegisterServerProcedures(*registry);
    memory.setLimit(options.maxMemoryBytes);
}

ServerCore::~ServerCore()
{
    // Joins the accept and connection threads; stop() does nothing if the server never started or
    // already stopped.
    stop();
}

void ServerCore::log(ServerLogLevel level, const QString &text) const
{
    // Logged SQL may compare or set passwords, and login SQL carries digests.
    logOwnLine(level, RedactSecrets(text));
}

// Writes a line as given, without redaction; used for text the server composed itself.
void ServerCore::logOwnLine(ServerLogLevel level, const QString &line) const
{
    // Level values run from Error up to Debug, so anything more verbose than options.logLevel is
    // dropped; with level Info, Debug lines are skipped.
    if (static_cast<int>(level) > static_cast<int>(options.logLevel))
        return;
    // A caller-supplied sink replaces the stderr output entirely, timestamp included.
    if (options.log) {
        options.log(level, line);
        return;
    }
    // Indexed by the level's value, so the levels must stay in the order Error, Info, Debug.
    static const char marks[] = {'E', 'I', 'D'};
    const QByteArray out =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")).toUtf8() +
        marks[static_cast<int>(level)] + ' ' + line.toUtf8() + '\n';
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stderr);
}

// Saves a copy of the freshly built demo database under its cache name, then prunes old cache
// files.
void ServerCore::keepDemoCache(SqlSession &session, const QString &file)
{
    // Written beside its final name and renamed, so a reader never copies half a file;
    // servers building the same one at once each rename a whole copy over the other's.
    const QDir dir = QFileInfo(file).dir();
    if (!QDir().mkpath(dir.path()))
        return;
    static std::atomic<int> parts{0};
    // The pid and a per-process counter keep part names distinct between processes and between
    // calls in one process.
    const QString part = file + QStringLiteral(".%1-%2.part").arg(::getpid()).arg(++parts);
    QFile::remove(part);
    QString err;
    // SQLite's VACUUM INTO writes a compact copy of the open database; single quotes are doubled
    // to fit the SQL string literal.
    if (!session.execRaw(QStringLiteral("vacuum into '%1'")
                             .arg(QString(part).replace(u'\'', QStringLiteral("''"))),
                         &err) ||
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) !=
            0) {
        // A failed copy or rename leaves no part file behind; the cache is optional, so the server
        // keeps going.
        QFile::remove(part);
        log(ServerLogLevel::Info, QStringLiteral("演示数据库缓存未保存：") + err);
        return;
    }
    // Builds of earlier clocks or files are not used again.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    // The pattern also matches leftover .part files, so abandoned partial copies older than an
    // hour are removed too.
    for (const QFileInfo &f : dir.entryInfoList(QStringList{QStringLiteral("demo-*.db*")},
                                                QDir::Files))
        if (f.lastModified() < old)
            QFile::remove(f.absoluteFilePath());
}

// Sets up paths, the engine, server tables, demo data and limits; returns true at once if already
// open, and on failure leaves the message in error.
bool ServerCore::openDatabase()
{
    if (engine)
        return true;
    // With no database path, both database and files go into a temporary directory that lives as
    // long as tempDir does.
    if (options.dbPath.isEmpty()) {
        tempDir = std::make_unique<QTemporaryDir>();
        if (!tempDir->isValid()) {
            error = QStringLiteral("无法创建临时目录");
            return false;
        }
        options.dbPath = tempDir->filePath(QStringLiteral("qelhis.db"));
        if (options.filesDir.isEmpty())
            options.filesDir = tempDir->filePath(QStringLiteral("files"));
    }
    options.dbPath = QFileInfo(options.dbPath).absoluteFilePath();
    if (options.filesDir.isEmpty())
        options.filesDir = QFileInfo(options.dbPath).dir().filePath(QStringLiteral("files"));
    if (options.demoDir.isEmpty())
        options.demoDir = QDir(programDir()).filePath(QStringLiteral("demo"));
    // Both directories must exist before the canonical paths below can be computed, since a
    // canonical path is empty for a missing file.
    if (!QDir().mkpath(QFileInfo(options.dbPath).path()) || !QDir().mkpath(options.filesDir)) {
        error = QStringLiteral("无法创建目录：%1").arg(QFileInfo(options.dbPath).path());
        return false;
    }
    // Any client may fetch what the files folder holds: the database (and its journal) with
    // every stored record and password must lie outside it.
    const QString dbDir = QFileInfo(QFileInfo(options.dbPath).path()).canonicalFilePath();
    const QString fromFiles =
        QDir(QFileInfo(options.filesDir).canonicalFilePath()).relativeFilePath(dbDir);
    // Example: files /srv/files and database in /srv give "..", accepted; a database in
    // /srv/files/db gives "db", and one in the files folder itself gives ".", both refused.
    if (fromFiles != QLatin1String("..") && !fromFiles.startsWith(QLatin1String("../"))) {
        error = QStringLiteral("数据库文件不能位于文件目录中：%1").arg(options.dbPath);
        return false;
    }
    // A fresh demo database is copied from the cache when one was built from the same files.
    QString demoCache;
    bool fromCache = false;
    // The cache is tried only for a database that does not exist yet, so an existing one is never
    // overwritten.
    if (options.applyDemo && !options.demoCacheDir.isEmpty() &&
        !QFileInfo::exists(options.dbPath) && QFileInfo(options.demoDir).isDir()) {
        const QString name = DemoCacheName(options.demoDir);
        if (!name.isEmpty()) {
            demoCache = QDir(options.demoCacheDir).filePath(name);
            fromCache = QFile::copy(demoCache, options.dbPath);
            // A partial copy is removed so the engine creates a new database and the scripts build
            // it from scratch.
            if (!fromCache)
                QFile::remove(options.dbPath);
        }
    }
    if (!dialect)
        dialect = MakeSqlServerDialect();
    auto e = std::make_unique<SqlEngine>(options.dbPath, dialect, registry);
    e->setBusyTimeoutMs(options.busyTimeoutMs);
    std::unique_ptr<SqlSession> s = e->openSession(&error);
    if (!s)
        return false;
    // Server tables are created before demo scripts, which may fill them.
    if (!EnsureServerTables(*s, &error))
        return false;
    if (options.applyDemo) {
        if (QFileInfo(options.demoDir).isDir()) {
            QStringList applied;
            if (!ApplySchemaFolder(*s, options.demoDir, &applied, &error)) {
                error = QStringLiteral("演示数据库脚本失败：") + error;
                return false;
            }
            if (!applied.isEmpty())
                logOwnLine(ServerLogLevel::Info,
                           QStringLiteral("已应用数据库脚本：") + applied.join(u','));
            // Only a database built by the scripts is cached; one copied from the cache is already
            // there.
            if (!demoCache.isEmpty() && !fromCache)
                keepDemoCache(*s, demoCache);
            if (!options.payMerchantsDir.isEmpty() &&
                !ApplyDemoMerchants(*s, options.payMerchantsDir, &error))
                return false;
        } else {
            log(ServerLogLevel::Error, QStringLiteral("找不到演示数据库目录：") + options.demoDir);
        }
    }
    // Server parameters the database seeds (message 35 answers them until clients send
    // their own); a database without the table starts with none.
    if (options.loadServerParams &&
        s->execRaw(QStringLiteral("select 1 from t_qel_server_para limit 1"), nullptr)) {
        const SqlOutcome seeded =
            s->open(QStringLiteral("select name, value from t_qel_server_para order by name"));
        QStringList lines;
        if (seeded.ok && seeded.rows)
            for (const auto &row : seeded.rows->rows)
                if (row.size() >= 2)
                    lines << row[0].toString() + u'=' + row[1].toString();
        // Parameters are all-or-nothing: if the seeded set exceeds the count or size limits, none
        // are loaded.
        if (!lines.isEmpty() && !mergeServerParams(lines))
            log(ServerLogLevel::Error, QStringLiteral("服务器参数表超出上限，未载入"));
    }
    SqlEngine::Limits limits;
    limits.sqlBytes = options.maxSqlBytes;
    limits.valueBytes = options.maxResultBytes;
    // Single values and whole results share the same byte cap.
    limits.resultBytes = options.maxResultBytes;
    e->setLimits(limits);
    if (options.maxMemoryBytes > 0) {
        // A process-wide backstop: the largest any server in this process asked for.
        const sqlite3_int64 heap = options.maxMemoryBytes / 2;
        // Passing -1 only reads SQLite's current hard heap limit; 0 means none is set.
        const sqlite3_int64 now = sqlite3_hard_heap_limit64(-1);
        // The limit is raised but never lowered, e.g. a 512 MiB budget sets 256 MiB unless another
        // server already set more.
        if (now == 0 || now < heap)
            sqlite3_hard_heap_limit64(heap);
    }
    // The demo's clients bring themselves up to date from this folder (empty at first).
    if (options.applyDemo)
        QDir(options.filesDir).mkpath(QStringLiteral("Update"));
    files = std::make_unique<FileStore>(options.filesDir);
    files->setQuota(options.maxFilesBytes);
    // The engine is stored last, so a failed open leaves engine null and a later call retries
    // everything.
    engine = std::move(e);
    return true;
}

// Binds the first resolved address that accepts bind and listen, records the actual port and
// starts the accept thread.
bool ServerCore::listen()
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *res = nullptr;
    const QByteArray host = options.address.toUtf8();
    // A restarted server keeps the port it had, so clients can reconnect.
    const QByteArray port = QByteArray::number(options.port ? options.port : boundPort.load());
    int rc =
        getaddrinfo(host.isEmpty() ? nullptr : host.constData(), port.constData(), &hints, &res);
    if (rc != 0) {
        error = QStringLiteral("地址无效[%1]：%2")
                    .arg(options.address, QString::fromUtf8(gai_strerror(rc)));
        return false;
    }
    int fd = -1;
    QString why;
    for (addrinfo *a = res; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 128) == 0)
            break;
        // Only the last failure's reason reaches the error message.
        why = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(res);
    if (fd < 0) {
        error =
            QStringLiteral("无法监听 %1:%2：%3").arg(options.address).arg(options.port).arg(why);
        return false;
    }
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
    QHostAddress bound(reinterpret_cast<sockaddr *>(&ss));
    boundPort = ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
    m_listenFd = fd;
    // The eventfd lets stop() wake the accept thread's poll without waiting out its timeout.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stopping = false;
    running = true;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    log(ServerLogLevel::Info, QStringLiteral("服务已启动：%1:%2，数据库：%3，文件目录：%4")
                                  .arg(bound.toString())
                                  .arg(boundPort.load())
                                  .arg(options.dbPath, options.filesDir));
    return true;
}

// Runs on the accept thread until stopping is set.
void ServerCore::acceptLoop()
{
    while (!stopping) {
        pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // The one-second timeout makes finished connections get joined and the stop flag checked
        // even with no new clients.
        int rc = ::poll(p, 2, 1000);
        reapFinished();
        if (rc <= 0 || stopping)
            continue;
        if (!(p[0].revents & POLLIN))
            continue;
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr *>(&ss), &len, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        QHostAddress peer(reinterpret_cast<sockaddr *>(&ss));
        const quint16 peerPort = ss.ss_family == AF_INET6
                                     ? ntohs(reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
        QString address = peer.toString();
        if (peer.protocol() == QAbstractSocket::IPv6Protocol) {
            bool v4 = false;
            QHostAddress mapped(peer.toIPv4Address(&v4));
            if (v4)
                address = mapped.toString();
        }
        // A zero client number means the connection is refused and closed without a greeting.
        const quint8 clientNo = admitClient(address);
        if (clientNo == 0) {
            ::close(fd);
            continue;
        }
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
        const quint32 handle = m_nextHandle++;
        // The greeting is queued first, so a broadcast that finds the connection in the
        // list right after add() still reaches the client after its server information.
        auto c =
            std::make_shared<ServerConnection>(*this, handle, clientNo, fd, address, peerPort);
        add(c);
        log(ServerLogLevel::Info, QStringLiteral("客户端连接[%1]：%2:%3，客户端号 %4")
                                      .arg(HandleText(handle))
                                      .arg(address)
                                      .arg(peerPort)
                                      .arg(c->clientNo()));
        // The connection is in the list before its thread starts, so stop() and broadcasts can
        // find it.
        c->startThread();
    }
}

// Returns a client number from 1 to 255, or 0 after logging why the address is refused.
quint8 ServerCore::admitClient(const QString &address)
{
    int fromAddress = 0;
    {
        QMutexLocker lock(&m_lock);
        for (const auto &c : m_connections)
            fromAddress += c->address() == address;
    }
    // Client number 0 means "no server information yet" to the client: never hand it out.
    QString why;
    quint8 clientNo = 0;
    // The message caps the shown limit at 255, because client numbers fit in one byte.
    if (liveCount() >= options.maxClients)
        why = QStringLiteral("客户端数已达上限(%1)").arg(std::min(options.maxClients, 255));
    else if (options.maxClientsPerAddress > 0 && fromAddress >= options.maxClientsPerAddress)
        why = QStringLiteral("同一地址的客户端数已达上限(%1)").arg(options.maxClientsPerAddress);
    else if ((clientNo = allocateClientNo()) == 0)
        why = QStringLiteral("客户端数已达上限(255)");
    if (clientNo != 0)
        return clientNo;
    // A flood of refused connections writes one line per address and minute.
    const qint64 now = SteadyMs();
    // Clearing the map once it holds more than 4096 addresses keeps a flood from many addresses
    // from growing it without bound.
    if (m_refusalLogged.size() > 4096)
        m_refusalLogged.clear();
    auto last = m_refusalLogged.find(address);
    if (last == m_refusalLogged.end() || now - *last >= 60000) {
        m_refusalLogged.insert(address, now);
        log(ServerLogLevel::Error, QStringLiteral("%1，拒绝 %2").arg(why, address));
    }
    return 0;
}

int ServerCore::liveCount() const
{
    QMutexLocker lock(&m_lock);
    return static_cast<int>(m_connections.size());
}

// Joins the threads of connections that remove() has moved to the finished list.
void ServerCore::reapFinished()
{
    std::list<std::shared_ptr<ServerConnection>> done;
    {
        QMutexLocker lock(&m_lock);
        // Joining happens after the lock is dropped, so threads still finishing can call remove()
        // without blocking.
        done.swap(m_finished);
    }
    for (auto &c : done)
        c->join();
}

void ServerCore::stop()
{
    // The exchange lets only the first of concurrent or repeated calls do the shutdown.
    if (!running.exchange(false))
        return;
    stopping = true;
    if (m_wakeFd >= 0) {
        quint64 one = 1;
        [[maybe_unused]] auto w = ::write(m_wakeFd, &one, sizeof one);
    }
    // The accept thread is joined before its descriptors are closed, so its poll never sees a
    // closed descriptor.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    ::close(m_listenFd);
    ::close(m_wakeFd);
    m_listenFd = m_wakeFd = -1;
    // shutdown() also cancels running statements, so stopping never waits for SQL.
    for (auto &c : connections())
        c->shutdown();
    // Repeats because connections may move themselves to the finished list while this loop runs;
    // it ends only when both lists are empty.
    for (;;) {
        std::list<std::shared_ptr<ServerConnection>> all;
        {
            QMutexLocker lock(&m_lock);
            all = m_connections;
            all.splice(all.end(), m_finished);
        }
        if (all.empty())
            break;
        for (auto &c : all) {
            c->shutdown();
            c->join();
            // remove() moves the connection to the finished list, which is cleared once every
            // thread in the snapshot is joined.
            remove(c.get());
        }
        QMutexLocker lock(&m_lock);
        m_finished.clear();
    }
    log(ServerLogLevel::Info, QStringLiteral("服务已停止"));
}

void ServerCore::add(const std::shared_ptr<ServerConnection> &c)
{
    QMutexLocker lock(&m_lock);
    m_connections.push_back(c);
}

// Moves the connection to the finished list for joining; a pointer not in the list is ignored.
void ServerCore::remove(ServerConnection *c)
{
    QMutexLocker lock(&m_lock);
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->get() == c) {
            m_finished.push_back(*it);
            m_connections.erase(it);
            return;
        }
    }
}

// A copy lets callers walk connections without holding m_lock.
std::vector<std::shared_ptr<ServerConnection>> ServerCore::connections() const
{
    QMutexLocker lock(&m_lock);
    return {m_connections.begin(), m_connections.end()};
}

std::shared_ptr<ServerConnection> ServerCore::find(quint32 handle) const
{
    QMutexLocker lock(&m_lock);
    for (const auto &c : m_connections)
        if (c->handle() == handle)
            return c;
    return nullptr;
}

// Returns the lowest number no live connection uses, so freed numbers are reused; 0 when all 255
// are taken.
quint8 ServerCore::allocateClientNo()
{
    QMutexLocker lock(&m_lock);
    for (int n = 1; n <= 255; ++n) {
        bool used = false;
        for (const auto &c : m_connections)
            if (c->clientNo() == n) {
                used = true;
                break;
            }
        if (!used)
            return static_cast<quint8>(n);
    }
    return 0;
}

QStringList ServerCore::serverParams() const
{
    QMutexLocker lock(&m_paramsLock);
    return m_serverParams;
}

// Merges name=value lines, replacing a parameter with the same lowered name and adding new ones at
// the end; returns false and changes nothing when a limit would be exceeded.
bool ServerCore::mergeServerParams(const QStringList &lines)
{
    // Names are lowered and de-duplicated before the lock; the merge is linear.
    QHash<QString, QString> incoming;
    QStringList order;
    for (const QString &line : lines) {
        const int eq = line.indexOf(u'=');
        // Lines without '=' or with an empty name are skipped.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).toLower();
        auto it = incoming.find(key);
        if (it == incoming.end()) {
            incoming.insert(key, line);
            order << key;
        } else {
            *it = line;
        }
    }
    QMutexLocker lock(&m_paramsLock);
    // Totals are worked out first so a rejected merge leaves the stored list untouched.
    qint64 bytes = m_paramBytes;
    qsizetype count = m_serverParams.size();
    for (const QString &key : order) {
        const QString &line = incoming[key];
        const auto at = m_paramIndex.constFind(key);
        if (at == m_paramIndex.constEnd()) {
            ++count;
            bytes += line.size();
        } else {
            bytes += line.size() - m_serverParams[*at].size();
        }
    }
    // Sizes count UTF-16 code units, so doubling gives bytes; e.g. 1000 stored characters count as
    // 2000 bytes.
    if (count > options.maxServerParams || bytes * 2 > options.maxServerParamBytes)
        return false;
    for (const QString &key : order) {
        const auto at = m_paramIndex.constFind(key);
        if (at == m_paramIndex.constEnd()) {
            // The index records each name's position in m_serverParams so replacements keep their
            // place.
            m_paramIndex.insert(key, m_serverParams.size());
            m_serverParams << incoming[key];
        } else {
            m_serverParams[*at] = incoming[key];
        }
    }
    m_paramBytes = bytes;
    return true;
}

void ServerCore::noteUpload(const QString &local, qint64 user, quint32 connection)
{
    QMutexLocker lock(&m_uploadsLock);
    // A second upload to the same local path replaces the earlier owner.
    m_uploads.insert(local, Uploader{user, connection});
}

void ServerCore::forgetUpload(const QString &local)
{
    QMutexLocker lock(&m_uploadsLock);
    m_uploads.remove(local);
}

bool ServerCore::uploadedBy(const QString &local, qint64 user, quint32 connection) const
{
    QMutexLocker lock(&m_uploadsLock);
    const auto it = m_uploads.constFind(local);
    if (it == m_uploads.constEnd())
        return false;
    // A logged-in uploader's files are the user's on every connection; before a login
    // only the uploading connection's.
    return it->user != 0 ? it->user == user : it->connection == connection;
}

// Module names are matched without regard to case; an unknown module gives an empty handler.
CustomHandler ServerCore::customHandler(const QString &module) const
{
    QMutexLocker lock(&m_lock);
    return m_custom.value(module.toLower());
}

void ServerCore::addCustomHandler(const QString &module, CustomHandler h)
{
    QMutexLocker lock(&m_lock);
    m_custom.insert(module.toLower(), std::move(h));
}

} // namespace qel::appserver

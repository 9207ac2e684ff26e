#pragma once
// The stand-in application server: speaks the client's wire protocol on TCP, one thread
// per client connection with blocking reads, SQL on SQLite through the dialect seam,
// files inside one folder, broadcasts, data locks and parameters.
//
// In-process use (tests):
//   QelAppServerOptions o; o.port = 0;        // a fresh temporary database and folder
//   QelAppServer server(o);
//   if (!server.start()) fail(server.errorString());
//   connect to 127.0.0.1:server.port() ...
//   server.stop();                            // also done by the destructor

#include "peers/appserver/procedure_registry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IByteDevice;

namespace qel::appserver
{

enum class ServerLogLevel { Error = 0, Info = 1, Debug = 2 };

struct QelAppServerOptions {
    QString address = QStringLiteral("127.0.0.1");
    quint16 port = 6608;   // 0 picks a free port
    QString dbPath;        // empty: a fresh database in a temporary folder
    QString filesDir;      // empty: "files" beside the database
    QString demoDir;       // empty: "demo" beside the program
    bool applyDemo = true; // apply the demo schema and seed files
    // The payment peer's demo folder: after the demo files, its merchants become flow
    // parameters 103 and 104 (demo_merchants.h). Empty: they stay as the files left them.
    QString payMerchantsDir;
    // A folder of built demo databases (tests set QEL_DEMO_CACHE): a fresh database is a
    // copy of the one built from the same demo files within the last ten minutes, built
    // and kept there when missing. Empty: every fresh database runs the demo files.
    QString demoCacheDir = qEnvironmentVariable("QEL_DEMO_CACHE");
    // Start with the server parameters of the database's t_qel_server_para (the program
    // does; tests that count parameters start without them).
    bool loadServerParams = false;
    ServerLogLevel logLevel = ServerLogLevel::Info;
    int idleMs = 300000; // silence before an idle check; 0: never
    QString serverVersion = QStringLiteral("1.0.28.149");
    quint8 serverNo = 1;
    int maxClients = 255; // one client number (1..255) each
    // Connections from one address; the other numbers stay for other addresses. 0: none.
    int maxClientsPerAddress = 224;
    // A connection that completes no frame head within this time of connecting, or of a
    // head's first bytes, is closed. 0: no limit.
    int headTimeoutMs = 10000;
    // Largest request body, on the wire and unpacked; a larger one is refused with an
    // error (a wire body that large closes the connection, as it cannot be skipped).
    qint64 maxBodyBytes = 256LL * 1024 * 1024;
    qint64 maxSqlBytes = 16LL * 1024 * 1024;     // SQL text of one request
    qint64 maxResultBytes = 256LL * 1024 * 1024; // rows of one query; more stops it
    // Memory for request bodies and results in flight across all clients (a body as its
    // bytes arrive; a result's rows, its ADTG form and the reply frame each counted); a
    // request waits budgetWaitMs for its share, then is refused with an error. SQLite's
    // heap is held to half of it, on top.
    qint64 maxMemoryBytes = 2048LL * 1024 * 1024;
    int budgetWaitMs = 5000;
    // Slowest body: after its first second at least this many bytes per second on
    // average, or the connection is closed (a trickled body holds memory). 0: no floor.
    qint64 minBodyBytesPerSecond = 16 * 1024;
    // Total size of the files folder; an upload that would pass it is refused. 0: none.
    qint64 maxFilesBytes = 10LL * 1024 * 1024 * 1024;
    qint64 queueBytes = 4LL * 1024 * 1024; // frames waiting for one client's socket
    // A client whose socket takes nothing for this long in total while frames wait for
    // it is dropped; senders never wait on another client's socket.
    int sendTimeoutMs = 30000;
    int busyTimeoutMs = 10000;   // waiting for the writer before the deadlock text
    int sqlTimeoutSeconds = 600; // limit of a request that names none; 0: none
    int maxServerParams = 10000; // server (and each client's) parameters kept
    // Largest parameter or data-lock text; split into names they cost many times this.
    qint64 maxServerParamBytes = 4LL * 1024 * 1024;
    // Decides whether a connect string (message 36) is accepted; empty accepts all.
    std::function<bool(const QString &)> acceptConnectString;
    // Receives every log line; empty writes them to stderr.
    std::function<void(ServerLogLevel, const QString &)> log;
};

// A custom message (type 255): the parameter lines (name=value, "ModuleName" among
// them) and the caller's data. The handler fills reply and answers success.
struct CustomRequest {
    QStringList lines;
    QByteArray data;
    quint32 clientHandle = 0;
    QString value(const QString &name) const; // case-insensitive name
};
using CustomHandler = std::function<bool(const CustomRequest &, QByteArray &reply)>;

class ServerCore;

class QelAppServer
{
public:
    explicit QelAppServer(QelAppServerOptions options = {});
    ~QelAppServer();
    QelAppServer(const QelAppServer &) = delete;
    QelAppServer &operator=(const QelAppServer &) = delete;

    // Opens (and on first use creates) the database, then listens. False with
    // errorString() when either fails.
    bool start();
    // Closes every connection (their data locks go with them) and stops listening. A
    // later start() listens on the same port again and keeps the database.
    void stop();
    bool isRunning() const;

    quint16 port() const;
    QString errorString() const;
    QString dbPath() const;
    QString filesDir() const;

    // Register before start (functions reach connections opened afterwards).
    ProcedureRegistry &procedures();
    void addCustomHandler(const QString &moduleName, CustomHandler handler);

    int clientCount() const;
    // Bytes of request bodies and results held now (for checks and the soak run).
    qint64 memoryInUse() const;
    qint64 memoryPeak() const; // the most memoryInUse() has been
    // Sends message 54 ("flag|host|port") to every connected client; answers how many.
    int sendChangeServer(int flag, const QString &host, quint16 port);
    // Runs one statement on the server's database (set-up and checks in tests).
    bool execSql(const QString &sql, QString *error = nullptr);

    // Serves one connection over a byte device until it ends (the fuzz target feeds
    // the frame handler this way). The database must be open (start or openDatabase).
    void serveDevice(IByteDevice &device);
    bool openDatabase();

private:
    std::shared_ptr<ServerCore> m_core;
};

} // namespace qel::appserver

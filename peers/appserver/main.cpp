// qelappserver: the stand-in application server. Runs until Ctrl+C or SIGTERM.

#include "peers/appserver/app_server.h"
#include "platform/vcl/stop_signals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

using namespace qel::appserver;

namespace
{
// Longest a stop may take before the process ends regardless. A stop takes milliseconds on
// an idle machine; a loaded one (a test run beside a build) stretched it past 1.5 s.
constexpr int kStopGraceMs = 5000;
} // namespace

// Every bad option value ends the program with exit code 2 and a message on stderr. A missing demo
// folder or a server that fails to start ends it with 1. A stop that overruns the grace time ends
// it with 3, and a normal stop with 0.
int main(int argc, char **argv)
{
    // The last argument 0 keeps an LC_CTYPE the caller already set and supplies UTF-8 only when
    // none is set. setlocale with "" then takes the character type from the environment, so
    // multibyte text is read and written as UTF-8.
    setenv("LC_CTYPE", "C.UTF-8", 0);
    std::setlocale(LC_CTYPE, "");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qelappserver"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Stand-in application server"));
    p.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port (default 6608; 0 picks a free one)."),
                                  QStringLiteral("port"), QStringLiteral("6608"));
    // The default database lies under the user's generic data folder (on Linux usually
    // ~/.local/share), so qelhis/demo.db ends up there.
    const QString defaultDb =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("qelhis/demo.db"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Database file, created with the demo content "
                                               "when missing (default %1).")
                                    .arg(defaultDb),
                                QStringLiteral("file"), defaultDb);
    // This option has no default value, so when it is not given p.value returns an empty string.
    // o.filesDir is then left empty for the server to resolve.
    const QCommandLineOption files(QStringLiteral("files"),
                                   QStringLiteral("Files folder (default: \"files\" beside the "
                                                  "database); it may not hold the database."),
                                   QStringLiteral("folder"));
    const QCommandLineOption logLevel(QStringLiteral("log-level"),
                                      QStringLiteral("error, info or debug (default info)."),
                                      QStringLiteral("level"), QStringLiteral("info"));
    const QCommandLineOption idle(QStringLiteral("idle"),
                                  QStringLiteral("Seconds of silence before an idle check "
                                                 "(default 300; 0 never)."),
                                  QStringLiteral("seconds"), QStringLiteral("300"));
    const QCommandLineOption serverNo(QStringLiteral("server-no"),
                                      QStringLiteral("Server number announced to clients, 1-255 "
                                                     "(default 1; a standby uses another)."),
                                      QStringLiteral("number"), QStringLiteral("1"));
    // The default comes from a freshly constructed QelAppServerOptions, so the help text and the
    // value used always match the options struct's own default.
    const QCommandLineOption serverVersion(QStringLiteral("server-version"),
                                           QStringLiteral("Version text answered to clients."),
                                           QStringLiteral("version"),
                                           QelAppServerOptions().serverVersion);
    const QCommandLineOption maxRequest(QStringLiteral("max-request-mb"),
                                        QStringLiteral("Largest request body, packed or "
                                                       "unpacked (default 256)."),
                                        QStringLiteral("MB"), QStringLiteral("256"));
    const QCommandLineOption maxResult(QStringLiteral("max-result-mb"),
                                       QStringLiteral("Largest query result (default 256)."),
                                       QStringLiteral("MB"), QStringLiteral("256"));
    const QCommandLineOption maxMemory(
        QStringLiteral("max-memory-mb"),
        QStringLiteral("Memory for requests and results of all clients together (default "
                       "2048); SQLite's own heap, up to half of it, comes on top."),
        QStringLiteral("MB"), QStringLiteral("2048"));
    const QCommandLineOption minBodyRate(
        QStringLiteral("min-body-kb-per-second"),
        QStringLiteral("Slowest request body: after its first second a body must arrive at "
                       "this many KB per second on average, or the connection is closed "
                       "(default 16; 0 no floor)."),
        QStringLiteral("KB"), QStringLiteral("16"));
    const QCommandLineOption headSeconds(
        QStringLiteral("head-seconds"),
        QStringLiteral("A connection that sends no complete message head within this many "
                       "seconds of connecting is closed (default 10; 0 never)."),
        QStringLiteral("seconds"), QStringLiteral("10"));
    const QCommandLineOption perAddress(
        QStringLiteral("max-clients-per-address"),
        QStringLiteral("Connections from one address (default 224 of the 255; 0 no limit)."),
        QStringLiteral("number"), QStringLiteral("224"));
    const QCommandLineOption maxFiles(
        QStringLiteral("max-files-mb"),
        QStringLiteral("Total size of the files folder; uploads past it are refused "
                       "(default 10240)."),
        QStringLiteral("MB"), QStringLiteral("10240"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Demo database folder (default: \"demo\" "
                                                 "beside the program)."),
                                  QStringLiteral("folder"));
    const QCommandLineOption empty(QStringLiteral("empty"),
                                   QStringLiteral("Start without the demo content."));
    const QCommandLineOption payMerchants(
        QStringLiteral("pay-merchants"),
        QStringLiteral("The payment peer's demo folder (qelpaypeer --init-demo): its WeChat "
                       "Pay merchant and Alipay application become the demo's payment "
                       "merchants (flow parameters 103 and 104)."),
        QStringLiteral("folder"));
    p.addOptions({address, port, db, files, logLevel, idle, serverNo, serverVersion, maxRequest,
                  maxResult, maxMemory, minBodyRate, headSeconds, perAddress, maxFiles, demo, empty,
                  payMerchants});
    // process prints help and exits for --help, and reports and exits on an unknown option or a
    // missing value, before any check below runs.
    p.process(app);

    QelAppServerOptions o;
    o.address = p.value(address);
    bool ok = false;
    // toUInt fails on signs and non-digits. "0" is accepted and means any free port. Anything
    // above 65535, such as 65536, is refused before the narrowing cast.
    const uint portValue = p.value(port).toUInt(&ok);
    if (!ok || portValue > 65535) {
        std::fprintf(stderr, "qelappserver: invalid port %s\n", qPrintable(p.value(port)));
        return 2;
    }
    o.port = static_cast<quint16>(portValue);
    o.dbPath = p.value(db);
    o.filesDir = p.value(files);
    // The level is lowercased first, so "DEBUG" and "Debug" are accepted as well.
    const QString level = p.value(logLevel).toLower();
    if (level == QLatin1String("error"))
        o.logLevel = ServerLogLevel::Error;
    else if (level == QLatin1String("debug"))
        o.logLevel = ServerLogLevel::Debug;
    else if (level == QLatin1String("info"))
        o.logLevel = ServerLogLevel::Info;
    else {
        std::fprintf(stderr, "qelappserver: unknown log level %s\n", qPrintable(level));
        return 2;
    }
    const qint64 idleSeconds = p.value(idle).toLongLong(&ok);
    // The upper bound keeps the product in int range. The largest value accepted is 2147483
    // seconds, and 2147483 × 1000 = 2147483000 still fits.
    if (!ok || idleSeconds < 0 || idleSeconds > std::numeric_limits<int>::max() / 1000) {
        std::fprintf(stderr, "qelappserver: invalid idle time %s\n", qPrintable(p.value(idle)));
        return 2;
    }
    o.idleMs = static_cast<int>(idleSeconds * 1000);
    const uint number = p.value(serverNo).toUInt(&ok);
    if (!ok || number < 1 || number > 255) {
        std::fprintf(stderr, "qelappserver: invalid server number %s\n",
                     qPrintable(p.value(serverNo)));
        return 2;
    }
    o.serverNo = static_cast<quint8>(number);
    o.serverVersion = p.value(serverVersion);
    // The lambda reuses ok by reference. The accepted range is 1 to 1048576 MB, so zero cannot
    // switch these limits off. For example, 256 becomes 268435456 bytes, and the largest value
    // becomes 2^40 bytes, which fits qint64.
    auto megabytes = [&](const QCommandLineOption &opt, qint64 &out) {
        const qint64 mb = p.value(opt).toLongLong(&ok);
        if (!ok || mb < 1 || mb > 1024 * 1024) {
            std::fprintf(stderr, "qelappserver: invalid size %s\n", qPrintable(p.value(opt)));
            return false;
        }
        out = mb * 1024 * 1024;
        return true;
    };
    // Evaluation short-circuits, so only the first bad size is reported before the exit with code
    // 2.
    if (!megabytes(maxRequest, o.maxBodyBytes) || !megabytes(maxResult, o.maxResultBytes) ||
        !megabytes(maxMemory, o.maxMemoryBytes) || !megabytes(maxFiles, o.maxFilesBytes))
        return 2;
    // Whole numbers from 0 up to max.
    auto count = [&](const QCommandLineOption &opt, qint64 max, qint64 &out) {
        // out is written even when the value is refused. The caller returns at once in that case,
        // so the bad value is never used.
        out = p.value(opt).toLongLong(&ok);
        if (ok && out >= 0 && out <= max)
            return true;
        // The message names the option by its first name, for example "--head-seconds".
        std::fprintf(stderr, "qelappserver: invalid value %s for --%s\n", qPrintable(p.value(opt)),
                     qPrintable(opt.names().constFirst()));
        return false;
    };
    qint64 rateKb = 0, head = 0, sameAddress = 0;
    // The caps keep the later conversions in range. 3600 seconds × 1000 = 3600000 fits an int, and
    // 255 clients per address matches the option's help text.
    if (!count(minBodyRate, 1024 * 1024, rateKb) || !count(headSeconds, 3600, head) ||
        !count(perAddress, 255, sameAddress))
        return 2;
    // The default 16 KB becomes 16384 bytes per second. 0 stays 0, which means no floor.
    o.minBodyBytesPerSecond = rateKb * 1024;
    o.headTimeoutMs = static_cast<int>(head * 1000);
    o.maxClientsPerAddress = static_cast<int>(sameAddress);
    // The SQL text limit is capped by the request body limit, so lowering --max-request-mb lowers
    // it too.
    o.maxSqlBytes = std::min(o.maxSqlBytes, o.maxBodyBytes);
    // Without --demo the folder is looked for beside the executable, not beside the working
    // directory.
    o.demoDir = p.isSet(demo) ? p.value(demo)
                              : QDir(QCoreApplication::applicationDirPath()).filePath(
                                    QStringLiteral("demo"));
    o.applyDemo = !p.isSet(empty);
    o.payMerchantsDir = p.value(payMerchants);
    o.loadServerParams = true;
    // The check is skipped with --empty. With demo content it runs before the server starts, so a
    // missing folder fails fast with exit code 1.
    if (o.applyDemo && !QFileInfo(o.demoDir).isDir()) {
        std::fprintf(stderr,
                     "qelappserver: demo database folder %s is missing (--empty starts "
                     "without it)\n",
                     qPrintable(o.demoDir));
        return 1;
    }

    // Stop signals are blocked in every thread and waited for here.
    qel::StopSignals stopSignals;

    // The server is built after stopSignals, so any threads it starts inherit the already blocked
    // signal mask.
    QelAppServer server(o);
    if (!server.start()) {
        std::fprintf(stderr, "qelappserver: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // server.port() is printed rather than o.port, so with --port 0 the port actually picked is
    // shown.
    std::fprintf(stderr, "qelappserver listening on %s:%u (Ctrl+C stops it)\n",
                 qPrintable(o.address), server.port());
    // Blocks this thread until Ctrl+C or SIGTERM arrives.
    stopSignals.wait();
    // Stopping cancels every statement and wait; should anything still hold on, the
    // process ends anyway (the database is in WAL mode: an unfinished write is undone).
    std::thread watchdog([] {
        // When server.stop() returns first, main returns 0 and the process ends, taking this
        // sleeping thread with it.
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopGraceMs));
        std::fprintf(stderr, "qelappserver: stop took longer than %d ms, exiting\n", kStopGraceMs);
        // _Exit skips destructors and atexit handlers, so a stop that hangs in cleanup cannot also
        // hang the exit. Code 3 tells this outcome apart from the others.
        std::_Exit(3);
    });
    // Detaching is required because destroying a joinable std::thread at the end of scope would
    // call std::terminate.
    watchdog.detach();
    server.stop();
    return 0;
}

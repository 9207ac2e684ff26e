// qelappserver: the stand-in application server. Runs until Ctrl+C or SIGTERM.

#include "platform/appserver/app_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <clocale>
#include <csignal>
#include <cstdio>

using namespace qel::appserver;

int main(int argc, char **argv)
{
    // Overwrite flag 0 sets LC_CTYPE only when the environment has none, so a user's own setting
    // still wins; setlocale(LC_CTYPE, "") then adopts the environment's value.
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
    const QString defaultDb =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("qelhis/demo.db"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Database file, created with the demo content "
                                               "when missing (default %1).")
                                    .arg(defaultDb),
                                QStringLiteral("file"), defaultDb);
    // This option has no default value, so filesDir stays empty when the option is not given.
    const QCommandLineOption files(QStringLiteral("files"),
                                   QStringLiteral("Files folder (default: \"files\" beside the "
                                                  "database)."),
                                   QStringLiteral("folder"));
    const QCommandLineOption logLevel(QStringLiteral("log-level"),
                                      QStringLiteral("error, info or debug (default info)."),
                                      QStringLiteral("level"), QStringLiteral("info"));
    const QCommandLineOption idle(QStringLiteral("idle"),
                                  QStringLiteral("Seconds of silence before an idle check "
                                                 "(default 300; 0 never)."),
                                  QStringLiteral("seconds"), QStringLiteral("300"));
    p.addOptions({address, port, db, files, logLevel, idle});
    p.process(app);

    QelAppServerOptions o;
    o.address = p.value(address);
    bool ok = false;
    // toUInt refuses negative or non-numeric text. "70000" parses but is above 65535 and is
    // refused; "0" passes. Bad options exit with 2, a failed start with 1.
    const uint portValue = p.value(port).toUInt(&ok);
    if (!ok || portValue > 65535) {
        std::fprintf(stderr, "qelappserver: invalid port %s\n", qPrintable(p.value(port)));
        return 2;
    }
    o.port = static_cast<quint16>(portValue);
    o.dbPath = p.value(db);
    o.filesDir = p.value(files);
    // Lowercased first, so "DEBUG" and "Debug" are accepted as well.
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
    const int idleSeconds = p.value(idle).toInt(&ok);
    // "0" passes the check; a negative or non-numeric value exits with code 2.
    if (!ok || idleSeconds < 0) {
        std::fprintf(stderr, "qelappserver: invalid idle time %s\n", qPrintable(p.value(idle)));
        return 2;
    }
    // Seconds become milliseconds, so 300 gives 300000.
    o.idleMs = idleSeconds * 1000;

    // Block the stop signals in every thread and wait for them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before the server is constructed, so any thread created afterwards inherits
    // it. SIGINT and SIGTERM then stay pending until sigwait below takes them, instead of ending
    // the process at once or reaching a worker thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QelAppServer server(o);
    if (!server.start()) {
        std::fprintf(stderr, "qelappserver: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::fprintf(stderr, "qelappserver listening on %s:%u (Ctrl+C stops it)\n",
                 qPrintable(o.address), server.port());
    int sig = 0;
    // The main thread waits here rather than in app.exec(), so no Qt event loop runs on it.
    sigwait(&stopSignals, &sig);
    // Reached only after a stop signal; the process then exits with 0.
    server.stop();
    return 0;
}

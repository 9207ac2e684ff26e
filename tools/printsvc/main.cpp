// qelreportsvc: the tray print service. Module windows of this user queue print jobs to it
// over UDP on 127.0.0.1; it fetches each job's data from the application server the job
// names and prints the job's template without dialogs.
//
//   qelreportsvc [--port N] [--announce-port N] [--settings FILE]
//
// --port: where it listens (1802); --announce-port: where it says it started (1801);
// --settings: its settings file (~/.config/qelhis/qelreportsvc.conf, print_settings.h).
// One instance per user and port: a second one ends at once.

#include "platform/win/single_instance.h"
#include "tools/printsvc/print_service.h"
#include "tools/printsvc/widgets/main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

namespace
{

bool portOption(const QCommandLineParser &parser, const QString &name, quint16 &port)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 1 || value > 65535)
        return false;
    port = static_cast<quint16>(value);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QelvanHIS打印服务"));
    // The window is normally hidden; only the exit action ends the service.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("UDP port to listen on."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("announce-port"),
                      QStringLiteral("UDP port the start is announced to."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("settings"), QStringLiteral("Settings file."),
                      QStringLiteral("FILE")});
    parser.process(app);

    qel::printsvc::TReportServiceOptions options;
    if (!portOption(parser, QStringLiteral("port"), options.port) ||
        !portOption(parser, QStringLiteral("announce-port"), options.announcePort)) {
        std::fprintf(stderr, "qelreportsvc: a port is a number from 1 to 65535\n");
        return 2;
    }

    qel::win::TSingleInstanceLock instance(QStringLiteral("QelHisPrinter-%1").arg(options.port));
    // Held by another process: end at once. A lock that cannot be made at all stops nothing.
    if (!instance.tryLock(0) && instance.holderPid() != 0)
        return 0;

    const QString settings = parser.isSet(QStringLiteral("settings"))
                                 ? parser.value(QStringLiteral("settings"))
                                 : qel::printsvc::DefaultSettingsFile();
    options.settings = qel::printsvc::ReadPrintServiceSettings(settings);

    qel::printsvc::TQelReportService service(options);
    qel::printsvc::TfMain window(service);
    if (!service.Start()) {
        std::fprintf(stderr, "qelreportsvc: cannot listen on 127.0.0.1:%u\n",
                     unsigned(options.port));
        return 1;
    }
    // Without a tray nothing could show the window again: show it (not offscreen).
    if (!window.ti && QGuiApplication::platformName() != QLatin1String("offscreen"))
        window.act_ShowExecute();
    return app.exec();
}

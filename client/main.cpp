// qelclient: the program users start. It makes the host context and the main window,
// whose creation runs the whole start-up, and then the event loop.
//
//   qelclient [--settings DIR] [--host ADDRESS:PORT[=NAME]] [--smoke DIR]
//
// --settings: the folder of "qelclient3.conf", the local values, logs and skin packs
// (default: the program's folder). --host stores the server as the first entry of the
// server list before starting. --smoke (also the mode without a display) runs offscreen,
// logs in through the login hand-over, opens every window the user may open, writes a
// picture of each and a summary into DIR (default: a new private folder in the temporary
// folder) and exits non-zero when one fails.

#include "client/his_main.h"
#include "client/login.h"
#include "client/program.h"
#include "client/smoke.h"
#include "client/splash.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/system/system_functions.h"
#include "core/transport/log_thread.h"
#include "framework/dm.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <langinfo.h>
#include <memory>

namespace
{
// Event handlers run inside Qt's dispatch, which cannot carry C++ exceptions: they are
// logged here and, during a smoke run, fail the window being opened.
class TQelApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            report(QString::fromUtf8(e.what()));
        } catch (...) {
            report(QStringLiteral("unknown exception"));
        }
        return false;
    }

private:
    static void report(const QString &what)
    {
        TLogThread::ShowLog(QStringLiteral("[event] exception: ") + what, true, ltSysError);
        TSmokeRun::ReportException(what);
    }
};

bool hasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

void ensureUtf8Ctype()
{
    std::setlocale(LC_CTYPE, "");
    const char *codeset = nl_langinfo(CODESET);
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0)
        if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
            std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

struct TOptions {
    QString settings, host, smokeFolder;
    bool smoke = false;
};

// Looks at the arguments before the application exists (the platform depends on them).
TOptions readOptions(int argc, char **argv)
{
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == QLatin1String("--smoke")) {
            o.smoke = true;
            if (hasValue && argv[i + 1][0] != '-')
                o.smokeFolder = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--settings") && hasValue) {
            o.settings = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--host") && hasValue) {
            o.host = QString::fromLocal8Bit(argv[++i]);
        }
    }
    if (!hasDisplay())
        o.smoke = true;
    return o;
}
} // namespace

int main(int argc, char **argv)
{
    // Before anything else, so that no program started from here on inherits the login.
    KeepLoginHandOver();
    ensureUtf8Ctype();
    TOptions options = readOptions(argc, argv);
    if (options.smoke)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TQelApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    qelclient::InstallProgramWindows();
    if (options.smoke && options.smokeFolder.isEmpty()) {
        options.smokeFolder = qelclient::MakeSmokeFolder();
        if (options.smokeFolder.isEmpty()) {
            std::fprintf(stderr, "qelclient: no folder for the smoke pictures\n");
            return 2;
        }
    }

    std::unique_ptr<TAppPara> para = std::make_unique<TAppPara>(options.settings);
    SetAppPara(para.get());
    para->m_sUpdateRDir = QStringLiteral("QelvanHisV3");
    if (!options.settings.isEmpty())
        GetQelParam()->qelIni()->setIniFileName(QDir(options.settings).filePath(QStringLiteral("qelclient3.conf")));
    if (!options.host.isEmpty()) {
        THostEntry host;
        if (!ParseHostEntry(options.host, host)) {
            std::fprintf(stderr, "qelclient: --host wants ADDRESS:PORT[=NAME]\n");
            return 2;
        }
        TqelINI *ini = GetQelParam()->qelIni();
        ini->writeIni(QStringLiteral("Proxy"), QStringLiteral("Host01"), options.host, true);
        // The server list reads the entries below "tempCount".
        if (ini->readIni(QStringLiteral("Proxy"), QStringLiteral("tempCount"), QString()).toInt() < 2)
            ini->writeIni(QStringLiteral("Proxy"), QStringLiteral("tempCount"), QStringLiteral("2"));
    }
    if (options.smoke && !HasLoginHandOver()) {
        std::fprintf(stderr, "qelclient: the smoke run logs in through the login hand-over (%s)\n",
                     TfHisMain::kLoginHandOverEnv);
        return 2;
    }

    auto *main = new TfHisMain();
    main->m_AppPara = std::move(para);
    // Offscreen nobody answers a window left waiting for input during the start-up.
    QTimer watchdog;
    if (options.smoke) {
        watchdog.setInterval(15000);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        watchdog.start();
    }
    if (!main->FormCreate()) {
        const int status = main->m_iExitCode ? main->m_iExitCode : 2;
        delete main;
        return status;
    }
    watchdog.stop();
    // F1 in a module window opens its topic of this file (platform/win's help opener).
    // F1 on the page control falls back to the main window's help file.
    SetMainHelpFile(QStringLiteral("QelvanHisV3.chm"));
    if (TDM *dm = GetDM())
        dm->MainHelpFile = QStringLiteral("QelvanHisV3.chm");
    std::unique_ptr<TSmokeRun> smoke;
    if (options.smoke) {
        smoke = std::make_unique<TSmokeRun>(main, options.smokeFolder);
        smoke->AnswerMessageBoxes(); // the first show may ask (an unread announcement)
    }
    main->showMaximized();

    if (options.smoke) {
        std::fprintf(stdout, "smoke pictures: %s\n", qPrintable(options.smokeFolder));
        std::fflush(stdout);
        QTimer::singleShot(0, main, [main, &smoke] {
            const int status = smoke->Run();
            main->m_iExitCode = status;
            main->m_isTerminate = true; // no closing question
            main->close();
            QCoreApplication::exit(status);
        });
    }
    const int status = app.exec();
    const int exitCode = main->m_iExitCode ? main->m_iExitCode : status;
    smoke.reset();
    delete main;
    return exitCode;
}

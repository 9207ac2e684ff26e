// The client's start-up on the demo database through the in-process stand-in server:
// from creating the main window to the shown login window, and to the shown main window
// after a hand-over login, against the bare connect-and-login round trip of the same
// user. Goals: login window under 1 s, main window under 2 s after the login.
#include "bench/bench_widgets.h"
#include "client/his_main.h"
#include "client/login.h"
#include "client/splash.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/source_paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace
{

struct Server {
    std::unique_ptr<qel::appserver::QelAppServer> server;
    Server()
    {
        SetApplicationActiveSource([] { return true; });
        SetMessageBoxAnswer([](const QString &, const QString &, int) { return 1; });
        qel::appserver::QelAppServerOptions o;
        o.port = 0;
        o.demoDir = qeltest::sourcePath(QStringLiteral("peers/appserver/demo"));
        o.logLevel = qel::appserver::ServerLogLevel::Error;
        server = std::make_unique<qel::appserver::QelAppServer>(o);
        if (!server->start())
            server.reset();
    }
};

Server &server()
{
    static Server s;
    return s;
}

// A fresh settings folder naming the server, as the program finds it.
struct Settings {
    QTemporaryDir dir;
    std::unique_ptr<TAppPara> para;
    Settings()
    {
        QFile::link(qel::path::ProgramDir() + QStringLiteral("/skin"), dir.path() + QStringLiteral("/skin"));
        para = std::make_unique<TAppPara>(dir.path(), false);
        SetAppPara(para.get());
        TqelINI *ini = GetQelParam()->qelIni();
        ini->setIniFileName(dir.path() + QStringLiteral("/qelclient3.conf"));
        ini->writeIni(QStringLiteral("Proxy"), QStringLiteral("Host01"),
                      QStringLiteral("127.0.0.1:%1").arg(server().server->port()), true);
        ini->writeIni(QStringLiteral("Modules"), QStringLiteral("Names"), QStringLiteral("QelDemo.dll"));
    }
};

// Start-up to the shown login window (the login is not given).
double toLoginWindow()
{
    Settings settings;
    auto main = std::make_unique<TfHisMain>();
    main->m_AppPara = std::move(settings.para);
    double ms = -1;
    QElapsedTimer clock;
    clock.start();
    main->RunLogin = [&](TfHisMain *owner) {
        TfmLogin login(owner);
        login.initSkin();
        login.initFM(false);
        login.show();
        login.grab();
        if (login.isVisible())
            ms = clock.nsecsElapsed() / 1e6;
        return false;
    };
    main->FormCreate();
    main->m_isTerminate = true;
    main.reset();
    return ms;
}

// Start-up with the hand-over login to the shown, painted main window.
double toMainWindow()
{
    Settings settings;
    qputenv(TfHisMain::kLoginHandOverEnv, "用户名:demo,密码:demo123,类型:1,");
    QElapsedTimer clock;
    clock.start();
    auto main = std::make_unique<TfHisMain>();
    main->m_AppPara = std::move(settings.para);
    double ms = -1;
    if (main->FormCreate()) {
        main->resize(1280, 800);
        main->show();
        main->FormShow();
        main->grab();
        ms = clock.nsecsElapsed() / 1e6;
    }
    main->m_isTerminate = true;
    main.reset();
    return ms;
}

// The reference: connect and log the same user in, nothing else.
double connectAndLogin()
{
    Settings settings;
    QElapsedTimer clock;
    clock.start();
    TkivTCPClient client;
    client.SetHostPort(QStringLiteral("127.0.0.1"), server().server->port());
    settings.para->ATCPClient = &client;
    const bool ok = client.SyncConnected(5000) &&
                    GetQelParam()->initData(QStringLiteral("demo"), QStringLiteral("demo123"));
    const double ms = ok ? clock.nsecsElapsed() / 1e6 : -1;
    SetAppPara(nullptr);
    return ms;
}

void BM_ClientStartUp(benchmark::State &state)
{
    if (!server().server) {
        state.SkipWithError("server did not start");
        return;
    }
    double login = 0, mainWindow = 0, bare = 0;
    int runs = 0;
    for (auto _ : state) {
        const double l = toLoginWindow(), m = toMainWindow(), b = connectAndLogin();
        if (l < 0 || m < 0 || b < 0) {
            state.SkipWithError("a start-up failed");
            return;
        }
        login += l;
        mainWindow += m;
        bare += b;
        ++runs;
    }
    login /= runs;
    mainWindow /= runs;
    bare /= runs;
    state.counters["login_window_ms"] = login;
    state.counters["main_window_ms"] = mainWindow;
    state.counters["connect_login_ms"] = bare;
    state.counters["login_window_x_bare"] = login / bare;
    state.counters["main_window_x_bare"] = mainWindow / bare;
}
BENCHMARK(BM_ClientStartUp)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

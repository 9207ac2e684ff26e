// From a menu click to the painted tab, on the demo database through the in-process
// stand-in server: the windows of QelDemo (when its library is beside the program) and a
// window with three grids of 1,000 rows, against constructing the same window without the
// host (the module's DLLForm called directly, shown and painted on its own).
// Goal: under 300 ms for every window.
#include "bench/bench_widgets.h"
#include "client/his_main.h"
#include "client/main_menu.h"
#include "controls/skin/page_control.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"
#include "tests/support/source_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <memory>

namespace
{

struct Host {
    QTemporaryDir dir;
    std::unique_ptr<qel::appserver::QelAppServer> server;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfHisMain> main;
    bool ok = false;

    Host()
    {
        SetApplicationActiveSource([] { return true; });
        TimerControl::SetManual(true);
        qel::appserver::QelAppServerOptions o;
        o.port = 0;
        o.demoDir = qeltest::sourcePath(QStringLiteral("peers/appserver/demo"));
        o.logLevel = qel::appserver::ServerLogLevel::Error;
        server = std::make_unique<qel::appserver::QelAppServer>(o);
        if (!server->start())
            return;
        server->execSql(QStringLiteral("create table t_bench_rows(id int primary key, code "
                                       "varchar(20), name nvarchar(40), amount numeric(18,2), "
                                       "created datetime)"));
        QString insert = QStringLiteral("insert into t_bench_rows values ");
        // Builds one insert of 1,000 rows, where only the first row has no leading comma; for i =
        // 2 the row is ",(2, 'C2', '病人2', 6.25, '2024-01-02 10:00:00')", with the amount being 2 ×
        // 3 followed by ".25".
        for (int i = 1; i <= 1000; ++i)
            insert += QStringLiteral("%1(%2, 'C%2', '病人%2', %3.25, '2024-01-02 10:00:00')")
                          .arg(i > 1 ? QStringLiteral(",") : QString())
                          .arg(i)
                          .arg(i * 3);
        server->execSql(insert);
        server->execSql(QStringLiteral("insert into t_sys_privilege(id, code, name, parentid, "
                                       "appcode, orderno) values(80990901, 80990901, '三表窗口', "
                                       "89990000, 'DEMO', 90)"));
        server->execSql(QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid, "
                                       "rfFlag) values(1, 80990901, 1)"));
        para = std::make_unique<TAppPara>(dir.path(), false);
        SetAppPara(para.get());
        dm = std::make_unique<TDM>();
        SetDM(dm.get());
        TqelParam *session = GetQelParam();
        session->qelIni()->setIniFileName(dir.path() + QStringLiteral("/qelclient3.conf"));
        main = std::make_unique<TfHisMain>();
        main->stcpc->SetHostPort(QStringLiteral("127.0.0.1"), server->port());
        // A failed connection within the 5000 limit returns with `ok` still false, so both
        // benchmarks skip instead of timing a dead host.
        if (!main->stcpc->SyncConnected(5000))
            return;
        // The client is handed to the parameters only once it is connected.
        para->ATCPClient = main->stcpc;
        main->InstallCallbacks();
        // What the start-up lends the modules: a module binds only to these.
        para->m_ParamMap.setItem(QStringLiteral("obj_DM"), dm.get());
        para->m_ParamMap.setItem(QStringLiteral("obj_qelParam"), session);
        para->m_ParamMap.setItem(QStringLiteral("obj_MainPageControl"), main->PC);
        // Both the login and the app detail load must succeed before the menu is built from them.
        if (!session->initData(QStringLiteral("admin"), QStringLiteral("admin123")) ||
            !session->LoadApp_detail())
            return;
        main->m_MainMenu = new TQelMainMenu(main.get());
        // Only these two module names are loaded; `factoryFor` searches just the modules loaded
        // from them.
        main->m_MainMenu->ModuleNames = {QStringLiteral("QelDemo.dll"),
                                         QStringLiteral("QelBenchGrid.dll")};
        main->BuildMenu();
        main->resize(1280, 800);
        main->show();
        ok = true;
    }
    // Teardown runs in the reverse of setup: window, data module, then parameters. Each global
    // pointer is cleared before its object is destroyed. The server and the temporary directory go
    // afterwards, as the members' own destruction.
    ~Host()
    {
        if (main)
            main->m_isTerminate = true;
        main.reset();
        SetDM(nullptr);
        dm.reset();
        SetAppPara(nullptr);
        para.reset();
        TimerControl::SetManual(false);
    }
    // Probes each loaded module's `getForm` with the id. The first module that returns a form
    // gives its `onDLLForm`, and the probe form is deleted at once. It returns `nullptr` when no
    // module knows the id, which makes the callers skip.
    TDLLFormFn factoryFor(qint64 id)
    {
        for (TQelDllForm *dll : main->m_MainMenu->m_DllList) {
            bool found = false;
            if (TQelForm *f = dll->getForm(id, QString(), 0, found)) {
                delete f;
                return dll->onDLLForm;
            }
        }
        return nullptr;
    }
};

Host &host()
{
    // Built on first use and shared by every benchmark run in the program; it is destroyed at
    // exit.
    static Host h;
    return h;
}

void ViaMenu(benchmark::State &state)
{
    Host &h = host();
    const qint64 id = state.range(0);
    if (!h.ok || !h.factoryFor(id)) {
        state.SkipWithError("window not available");
        return;
    }
    // A menu item carrying the privilege id whose click goes to `myMuClick`, as a real menu click
    // would.
    TMenuItem item(nullptr, QString(), id);
    item.OnClick = [&h](QObject *s) { h.main->m_MainMenu->myMuClick(s); };
    for (auto _ : state) {
        // The timed span covers the click, the queued events and a `grab` of the whole main
        // window, which forces it to paint.
        const double ms = qelbench::msOf([&] {
            item.Click();
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(h.main->grab());
        });
        state.SetIterationTime(ms / 1000.0);
        // Closing every form happens outside the timed span, so each iteration opens the window
        // afresh.
        h.main->PC->CloseAllForm(1);
        QCoreApplication::processEvents();
    }
}

void WithoutHost(benchmark::State &state)
{
    Host &h = host();
    const qint64 id = state.range(0);
    // Uses the same factory the menu resolves, but builds the window on its own, with no menu or
    // page control involved.
    TDLLFormFn make = h.ok ? h.factoryFor(id) : nullptr;
    if (!make) {
        state.SkipWithError("window not available");
        return;
    }
    for (auto _ : state) {
        const double ms = qelbench::msOf([&] {
            bool found = false;
            // The `unique_ptr` deletes the form when the lambda ends, so its destruction falls
            // inside the timed span.
            std::unique_ptr<TQelForm> form(make(QString(), 0, found, id));
            form->resize(1280, 760);
            form->show();
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(form->grab());
        });
        state.SetIterationTime(ms / 1000.0);
        // Lets pending events run after the measurement rather than in the next one.
        QCoreApplication::processEvents();
    }
}

// 89990001: QelDemo's list window; 80990901: three grids of 1,000 rows.
BENCHMARK(ViaMenu)->Arg(89990001)->Arg(80990901)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// Runs the same two ids, ten iterations each, timed by `SetIterationTime`.
BENCHMARK(WithoutHost)->Arg(89990001)->Arg(80990901)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // Argument handling and the benchmark run are left to `runWidgetBenchmarks`.
    return qelbench::runWidgetBenchmarks(argc, argv);
}

#pragma once
// Benchmarks of module windows: the stand-in server on the demo database in process and a
// client session logged in on it, as the windows find them in the program.

#include "bench/strings_model.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/source_paths.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace qelbench
{

struct DemoHost {
    // Hosts are function statics, destroyed after the application object; their forms must go
    // while it still stands, so the application's post routine ends them first.
    DemoHost()
    {
        static const bool hooked = (qAddPostRoutine(&endAll), true);
        (void)hooked;
        live().push_back(this);
    }
    DemoHost(const DemoHost &) = delete;
    DemoHost &operator=(const DemoHost &) = delete;

    QTemporaryDir dir;
    std::unique_ptr<qel::appserver::QelAppServer> server;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    bool ok = false;

    // Starts the server; every message box is answered `answer`. False when it did not start.
    bool startServer(int answer)
    {
        SetApplicationActiveSource([] { return true; });
        SetMessageBoxAnswer([answer](const QString &, const QString &, int) { return answer; });
        qel::appserver::QelAppServerOptions o;
        o.port = 0;
        o.demoDir = qeltest::sourcePath(QStringLiteral("peers/appserver/demo"));
        o.logLevel = qel::appserver::ServerLogLevel::Error;
        server = std::make_unique<qel::appserver::QelAppServer>(o);
        return server->start();
    }

    // Connects and logs in as the administrator, whose every privilege is granted; window
    // messages are taken when `takeFormMessages`. Sets and answers `ok`.
    bool logIn(bool takeFormMessages = true)
    {
        para = std::make_unique<TAppPara>(dir.path(), false);
        SetAppPara(para.get());
        client = std::make_unique<TkivTCPClient>();
        client->SetHostPort(QStringLiteral("127.0.0.1"), server->port());
        if (!client->SyncConnected(5000))
            return false;
        para->ATCPClient = client.get();
        client->QelShowWaitForm = false;
        dm = std::make_unique<TDM>();
        SetDM(dm.get());
        TqelParam *session = GetQelParam();
        session->qelIni()->setIniFileName(dir.path() + QStringLiteral("/qelclient3.conf"));
        session->onGetPrivilege = [](qint64) { return 1; };
        if (takeFormMessages)
            session->OnSendFormMess = [](QObject *, TQelfmMess &) { return 1; };
        ok = session->initData(QStringLiteral("admin"), QStringLiteral("admin123")) &&
             session->LoadApp_detail();
        return ok;
    }

    // The dictionary and code caches the client's login loads; without them a window's grids
    // find no dictionary and show an error hint instead of their columns.
    bool loadLoginCaches()
    {
        ok = ok && dm && dm->LoadSQLCache(QStringLiteral("DataDict"), QString()) &&
             dm->LoadSQLCache(QStringLiteral("CodeDetail"), QString());
        return ok;
    }

    // Runs each statement into a recordset as the windows read them and counts the rows;
    // -1 when one is empty or fails.
    int countRows(const QStringList &sqls) const
    {
        int rows = 0;
        for (const QString &sql : sqls) {
            TADOQuery q;
            if (sql.isEmpty() || !client->TCPOpenSQL(sql, &q, QString(), false))
                return -1;
            for (q.First(); !q.Eof(); q.Next())
                ++rows;
        }
        return rows;
    }

    // The reference of a list window: the statement opened into a recordset, shown in a plain
    // table view and painted. The rows shown; -1 when the statement fails.
    int showInTable(const QString &sql) const
    {
        TADOQuery q;
        if (!client->TCPOpenSQL(sql, &q, QString(), false))
            return -1;
        const int cols = q.FieldCount();
        StringsModel model(q.RecordCount(), cols);
        model.cells.reserve(size_t(q.RecordCount()) * size_t(cols));
        for (q.First(); !q.Eof(); q.Next())
            for (int c = 0; c < cols; ++c)
                model.cells.push_back(q.Fields(c)->AsString());
        QTableView tv;
        tv.setModel(&model);
        tv.resize(1280, 500);
        tv.show();
        benchmark::DoNotOptimize(tv.grab().toImage().constBits());
        return model.rowCount();
    }

    void end()
    {
        if (dm)
            SetDM(nullptr);
        dm.reset();
        if (para)
            SetAppPara(nullptr);
        client.reset();
        SetMessageBoxAnswer(nullptr);
    }

    ~DemoHost()
    {
        end();
        auto &l = live();
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }

private:
    static std::vector<DemoHost *> &live()
    {
        static std::vector<DemoHost *> hosts;
        return hosts;
    }
    static void endAll()
    {
        for (DemoHost *h : live())
            h->end();
    }
};

} // namespace qelbench

// The knowledge base's template page listing 20,000 rows of the template store into its grid
// (template, statement, request, grid fill, the first row shown), against opening the same
// statement into a recordset, on the demo database through the in-process stand-in server.
// Both are timed alternately over many runs and the medians compared.
// Goal: the page at most 1.5 times the recordset.
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/module_entry/module_entry.h"
#include "modules/knowledge/kb_tool.h"
#include "modules/knowledge/knowledge_table.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"
#include "tests/support/source_paths.h"

#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

namespace
{

constexpr int kTemplateRows = 20000;

struct KbHost {
    QTemporaryDir dir;
    std::unique_ptr<qel::appserver::QelAppServer> server;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    QString error;

    KbHost()
    {
        SetApplicationActiveSource([] { return true; });
        TimerControl::SetManual(true);
        qel::appserver::QelAppServerOptions o;
        o.port = 0;
        o.demoDir = qeltest::sourcePath(QStringLiteral("peers/appserver/demo"));
        o.logLevel = qel::appserver::ServerLogLevel::Error;
        server = std::make_unique<qel::appserver::QelAppServer>(o);
        if (!server->start()) {
            error = QStringLiteral("server did not start");
            return;
        }
        const QString content = QStringLiteral(
            "<sql><title>模板</title><value>select id, name, code from t_bench where state = 0"
            "</value><param property=\"code!=@null\">and code = #code#</param></sql>");
        for (int first = 1; first <= kTemplateRows; first += 1000) {
            QString insert = QStringLiteral(
                "insert into t_sys_app_detail(id, code, appCode, name, content, orderno) values ");
            for (int i = first; i < first + 1000; ++i)
                insert += QStringLiteral("%1('kbbench_%2', 'c%2', 'kbbench', '模板%2', '%3', 1)")
                              .arg(i > first ? QStringLiteral(",") : QString())
                              .arg(i)
                              .arg(content);
            server->execSql(insert);
        }
        para = std::make_unique<TAppPara>(dir.path(), false);
        SetAppPara(para.get());
        client = std::make_unique<TkivTCPClient>();
        client->SetHostPort(QStringLiteral("127.0.0.1"), server->port());
        if (!client->SyncConnected(5000)) {
            error = QStringLiteral("no connection");
            return;
        }
        para->ATCPClient = client.get();
        dm = std::make_unique<TDM>();
        SetDM(dm.get());
        TqelParam *session = GetQelParam();
        session->qelIni()->setIniFileName(dir.path() + QStringLiteral("/qelclient3.conf"));
        if (!session->initData(QStringLiteral("admin"), QStringLiteral("admin123")) ||
            !session->LoadApp_detail() || !dm->LoadSQLCache(QStringLiteral("DataDict"), {})) {
            error = QStringLiteral("login failed: ") + session->getErrMsg();
            return;
        }
        para->m_ParamMap.setItem(QStringLiteral("obj_DM"), dm.get());
        para->m_ParamMap.setItem(QStringLiteral("obj_qelParam"), session);
        if (!qel::module::Enter(nullptr, para.get()))
            error = QStringLiteral("module entry not bound");
    }
    ~KbHost()
    {
        qel::module::Reset();
        SetDM(nullptr);
        dm.reset();
        SetAppPara(nullptr);
        client.reset();
        para.reset();
        TimerControl::SetManual(false);
    }
};

void BM_TemplatePageVersusRecordset(benchmark::State &state)
{
    KbHost host;
    if (!host.error.isEmpty()) {
        state.SkipWithError(host.error.toStdString().c_str());
        return;
    }
    TfKbTool tool;
    tool.resize(1000, 640);
    tool.show();
    QCoreApplication::processEvents();
    TqelParam *session = GetQelParam();
    session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("AppDetail"));
    const QString sql = session->qelResSql()->getsql();
    auto runPage = [&] {
        return qelbench::msOf([&] {
            tool.edtAppSearchChange();
            QCoreApplication::processEvents();
        });
    };
    auto runRecordset = [&] {
        return qelbench::msOf([&] {
            TADOQuery q;
            host.client->TCPOpenSQL(sql, &q, QString(), false);
            benchmark::DoNotOptimize(q.RecordCount());
        });
    };
    runPage();
    runRecordset();
    if (tool.SG1->GetUseRowCount() < kTemplateRows) {
        state.SkipWithError("the page did not list the template rows");
        return;
    }
    std::vector<double> page, recordset;
    for (auto _ : state) {
        page.push_back(runPage());
        recordset.push_back(runRecordset());
    }
    const double p = qelbench::median(page), r = qelbench::median(recordset);
    state.counters["page_ms"] = p;
    state.counters["recordset_ms"] = r;
    state.counters["rows"] = tool.SG1->GetUseRowCount() - 1;
    state.counters["ratio"] = r > 0 ? p / r : 0; // of the medians; goal: <= 1.5
}

BENCHMARK(BM_TemplatePageVersusRecordset)->Unit(benchmark::kMillisecond)->Iterations(11);

} // namespace

// The window is made here directly; the entry code linked in wants the module's table.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::knowledge::FindForm(sValue, iType, isFind, iPrivilegeID);
}

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

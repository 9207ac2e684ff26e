// The paged list base on the department scene over 100,000 departments, through the
// in-process stand-in server: the first page with its count and the last page with its
// count loaded into the list (template, parameters, page and count queries, the grid's
// rows and the page text), against the same four queries opened into recordsets. Both are
// timed alternately and the medians compared (a loaded machine moves single runs a lot).
// Goal: the list at most 2 times the bare queries.
#include "bench/bench_widgets.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "modules/shared/baseforms/filter_base.h"
#include "modules/shared/baseforms/set_page.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/source_paths.h"

#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// With 100 rows per page, the last-page check expects text starting 100001 - 100003. That means
// 100,003 rows in all, so three rows must already be in the table besides these.
constexpr int kDepartments = 100000;

// Points the filter base at T_Bas_Dept and fDeptView; both are assigned before FormCreate is
// called.
class BenchDeptList : public TfFilterBase
{
public:
    BenchDeptList()
    {
        s_AppEnvName = QStringLiteral("T_Bas_Dept");
        m_sInitAppName = QStringLiteral("fDeptView");
        FormCreate();
    }
};

// A server on a fresh demo database with the departments, and a logged-in session.
struct Host {
    // Members are destroyed in reverse order, so dm, client, para and dir go before the server.
    std::unique_ptr<qel::appserver::QelAppServer> server;
    QTemporaryDir dir;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    // Empty when every setup step succeeded; otherwise it holds the message of the first step that
    // failed, and the benchmark skips with it.
    QString error;

    Host()
    {
        SetApplicationActiveSource([] { return true; });
        SetMessageBoxAnswer([](const QString &, const QString &, int) { return 1; });
        qel::appserver::QelAppServerOptions o;
        o.port = 0;
        o.demoDir = qeltest::sourcePath(QStringLiteral("peers/appserver/demo"));
        o.logLevel = qel::appserver::ServerLogLevel::Error;
        o.serverVersion = QStringLiteral("1.0.23.9");
        server = std::make_unique<qel::appserver::QelAppServer>(o);
        // Each failing step returns at once, leaving the later members null.
        if (!server->start()) {
            error = QStringLiteral("server did not start");
            return;
        }
        para = std::make_unique<TAppPara>(dir.path(), false);
        client = std::make_unique<TkivTCPClient>();
        client->SetHostPort(QStringLiteral("127.0.0.1"), server->port());
        if (!client->SyncConnected(5000)) {
            error = QStringLiteral("no connection");
            return;
        }
        para->ATCPClient = client.get();
        SetAppPara(para.get());
        dm = std::make_unique<TDM>();
        SetDM(dm.get());
        TqelParam *session = GetQelParam();
        session->qelIni()->setIniFileName(dir.path() + QStringLiteral("/qelclient3.conf"));
        // The page size is written to the client's ini before login, giving pages of 100 rows.
        session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("PageSize"),
                                    QStringLiteral("100"));
        // Every privilege asked for is granted.
        session->onGetPrivilege = [](qint64) { return 1; };
        // The checks short-circuit, so the first failure among login, app detail and dictionary
        // cache stops the rest.
        if (!session->initData(QStringLiteral("admin"), QStringLiteral("admin123")) ||
            !session->LoadApp_detail() ||
            !dm->LoadSQLCache(QStringLiteral("DataDict"), QString())) {
            error = QStringLiteral("login failed");
            return;
        }
        // 100,000 departments in use, written in batches of 1,000 rows.
        TStringList batch;
        // first takes the values 1, 1001, …, 99001. That makes 100 statements of 1,000 rows, all
        // sent in one TCPTransSQL call.
        for (int first = 1; first <= kDepartments; first += 1000) {
            QStringList rows;
            // Row i gets id 100000 + i, the number i padded to six digits in code, name and
            // pinyin, and orderno i % 100. For example, i = 42 gives id 100042, code B000042 and
            // orderno 42.
            for (int i = first; i < first + 1000 && i <= kDepartments; ++i)
                rows << QStringLiteral("(%1, 'B%2', '部门%2', '4', 'BM%2', %3)")
                            .arg(100000 + i)
                            .arg(i, 6, 10, QLatin1Char('0'))
                            .arg(i % 100);
            batch.Add(QStringLiteral("insert into T_Bas_Dept(id, code, name, soCode, pinyin, "
                                     "orderno) values ") +
                      rows.join(QLatin1Char(',')));
        }
        // The client's LastError is appended so the skip message says why the write failed.
        if (!client->TCPTransSQL(batch, QString()))
            error = QStringLiteral("departments not written: ") + client->LastError();
    }
    // The global session pointers are cleared before dm and para are destroyed, so nothing global
    // points at freed objects.
    ~Host()
    {
        SetDM(nullptr);
        SetAppPara(nullptr);
    }
};

Host &host()
{
    static Host h;
    return h;
}

// Takes v by value so the caller's order is kept. For 15 runs it returns index 7, the eighth
// smallest; for an even size it returns the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_DeptListFirstAndLastPage(benchmark::State &state)
{
    Host &h = host();
    if (!h.error.isEmpty()) {
        state.SkipWithError(h.error.toStdString().c_str());
        return;
    }
    // One list serves every iteration, so the timed runs repeat navigation on a window that is
    // already built.
    BenchDeptList list;
    list.resize(1000, 700);
    list.show();
    // The queries the list sends, for the reference.
    QStringList queries;
    TkivTCPClient *c = h.client.get();
    // OpenSQL is wrapped once to record each statement it opens, then restored, so the timed runs
    // are not recorded. The wrapper keeps its own copy of the original.
    const auto open = h.client->OpenSQL;
    h.client->OpenSQL = [&queries, open](const QString &sql, TADOQuery *q, const QString &memo,
                                         bool cache) {
        queries << sql;
        return open(sql, q, memo, cache);
    };
    auto listRun = [&] {
        // The buttons are indexed 0 and 3, which the panel check below ties to the first page and
        // the last page.
        list.frSetPage1->SBQelNavigateClick(list.SB, 0);
        list.frSetPage1->SBQelNavigateClick(list.SB, 3);
    };
    queries.clear();
    listRun();
    h.client->OpenSQL = open;
    const QStringList sent = queries;
    // Two pages, each with a page query and a count query, make four statements. There must be at
    // least one data row under the header, and the panel must show the last page.
    if (sent.size() != 4 || list.SG->GetUseRowCount() < 2 ||
        !list.SB->Panel(3).Text.startsWith(QStringLiteral("100001 - 100003"))) {
        state.SkipWithError("the list did not page through the departments");
        return;
    }
    bool bareOk = true;
    auto bareRun = [&] {
        for (const QString &sql : sent) {
            TADOQuery q;
            // The call comes before bareOk so that every statement still runs after a failure,
            // while one failure keeps bareOk false.
            bareOk = c->TCPOpenSQL(sql, &q, QString(), false) && bareOk;
        }
    };
    std::vector<double> listMs, bareMs;
    // The list and the bare queries alternate within each iteration, so load changes on the
    // machine fall on both.
    for (auto _ : state) {
        listMs.push_back(qelbench::msOf(listRun));
        bareMs.push_back(qelbench::msOf(bareRun));
    }
    // The panel is checked again, so the timed runs must still have ended on the last page.
    if (!bareOk || !list.SB->Panel(3).Text.startsWith(QStringLiteral("100001 - 100003"))) {
        state.SkipWithError("a query failed");
        return;
    }
    const double l = median(listMs), b = median(bareMs);
    state.counters["list_ms"] = l;
    state.counters["queries_ms"] = b;
    // For example, a 90 ms list against 50 ms of queries gives 1.8, which is within the goal of 2.
    state.counters["list_x_queries"] = l / b;
}
BENCHMARK(BM_DeptListFirstAndLastPage)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

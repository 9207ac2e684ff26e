// The interface catalogue window over 50,000 catalogue rows of one interface: the window made and
// the interface chosen, its grid loaded from the catalogue template, against opening the same
// query into a recordset and reading every row. One figure: the ratio of the two times; goal: at
// most 1.5.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/transport/tcp_client.h"
#include "framework/tcp_client_ex.h"
#include "modules/startup/startup_table.h"
#include "modules/startup/interfaces/yb_contents.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/widgets/message_box.h"

#include <memory>

// This program is no module library; its table is the report module's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return qel::startup::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

constexpr int Rows = 50000;

struct ContentsHost : qelbench::DemoHost {
    ContentsHost()
    {
        if (!startServer(IDYES))
            return;
        for (int from = 1; from <= Rows; from += 1000) {
            QString insert = QStringLiteral("insert into t_yb(type, sflag, code, name, pinyin, wb, "
                                            "servicenetcode, invoiceitem, invoicetype, spec, form, "
                                            "unit, uprice, ifybitem, state) values ");
            for (int i = from; i < from + 1000; ++i)
                insert += QStringLiteral("%1('%2', '10', 'B%3', '基准目录%3', 'JZML%3', 'ADHV', "
                                         "'1', '01', 'A', '10mg*24', 'P', '盒', '%4.5', 'Y', 0)")
                              .arg(i > from ? QStringLiteral(",") : QString())
                              .arg(i % 3)
                              .arg(i, 6, 10, QLatin1Char('0'))
                              .arg(i % 300);
            server->execSql(insert);
        }
        if (!logIn(false))
            return;
        TTCPClientEx ex;
        ex.setTCPClient(client.get());
        QString loaded;
        ok = ex.LoadDBConnector(loaded);
    }

    // The items tab's SQL for interface type 10, as the window builds it.
    QString sql() const
    {
        TqelParam *session = GetQelParam();
        if (!session->setSqlAppCodeByID(QStringLiteral("Contents_t_yb"), true))
            return QString();
        TResSql *res = session->qelResSql();
        res->AddParam(QStringLiteral("sflag"), QStringLiteral("10"), qelStrQuoted);
        res->AddParam(QStringLiteral("state"), QStringLiteral("0"), qelStrQuoted);
        res->AddParam(QStringLiteral("SearchFlag"), QStringLiteral("1"), qelStrQuoted);
        res->AddParam(QStringLiteral("Condition"), QString(), qelStrQuoted);
        res->AddParam(QStringLiteral("Class"), QString(), qelStrQuoted);
        return res->getsql();
    }
};

ContentsHost &contentsHost()
{
    static ContentsHost h;
    return h;
}

void BM_CatalogueGrid50000Rows(benchmark::State &state)
{
    ContentsHost &h = contentsHost();
    if (!h.ok) {
        state.SkipWithError("server, login or connector list failed");
        return;
    }
    for (auto _ : state) {
        int rows = 0;
        QString last;
        // The window is freed outside the measured run.
        std::unique_ptr<qel::startup::TfmybContents> form;
        const double window = qelbench::msOf([&] {
            form = std::make_unique<qel::startup::TfmybContents>();
            form->resize(1000, 700);
            form->cbbesflag->setQelValue(QStringLiteral("10"));
            TkivInputGrid *g = form->SG;
            rows = g->GetUseRowCount() - 1;
            last = g->GetValue(QStringLiteral("invoicetypename"), QString(), rows);
        });
        int referenceRows = 0;
        QString referenceLast;
        const double direct = qelbench::msOf([&] {
            TADOQuery query;
            h.client->TCPOpenSQL(h.sql(), &query, QString(), false);
            for (query.First(); !query.Eof(); query.Next()) {
                referenceLast = query.FieldByName(QStringLiteral("invoicetypename"))->AsString();
                ++referenceRows;
            }
        });
        if (rows < Rows || rows != referenceRows || last != referenceLast) {
            state.SkipWithError("the two runs read different rows");
            return;
        }
        state.SetIterationTime(window / 1000.0);
        state.counters["window_ms"] = window;
        state.counters["direct_ms"] = direct;
        state.counters["ratio"] = window / direct;
        state.counters["rows"] = rows;
    }
}
BENCHMARK(BM_CatalogueGrid50000Rows)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

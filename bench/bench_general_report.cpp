// The general report on a first source of 20,000 rows of eight columns: from "查询" to the
// last prepared page, against opening the same query into a recordset and the report layer
// preparing those rows handed in directly. One figure: the ratio; goal: at most 1.5.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/frx_rep_ex.h"
#include "framework/rp_preview.h"
#include "modules/startup/reports/general_report.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/report/report.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

// This program is no module library; its table is the report module's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // Forwards all four arguments unchanged and returns the startup module's answer; isFind is set
    // only by that call.
    return qel::startup::FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{

// Keep this a multiple of 1,000: each batch below inserts a full 1,000 ids from its start, so
// 20,000 gives 20 statements with starts 1, 1001, …, 19001.
constexpr int Rows = 20000;
// One id ties the seeded rows together: it is the privilege's id and code, the role grant, the app
// master's appcode and its id prefix ('8039180_1'), and the id handed to initFm.
constexpr qint64 ReportId = 8039180;
// Lower-case names are the SQL columns and the F: half of the title; upper-cased they are the memo
// names' field text and the N: half.
const char *const Columns[] = {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"};

// One master data band with eight memos side by side; memo i sits at Left i × 88, so i = 2 gives
// Name C3, Left 176 and the field C3, and the eight together span the band's width of 704.
QByteArray listTemplate()
{
    QByteArray memos;
    for (int i = 0; i < 8; ++i)
        memos += QStringLiteral("<TfrxMemoView Name=\"C%1\" Left=\"%2\" Top=\"0\" Width=\"88\" "
                                "Height=\"18\" Frame.Typ=\"15\" Text=\"[F80391800.&quot;%3&quot;]\"/>")
                     .arg(i + 1)
                     .arg(i * 88)
                     .arg(QString::fromLatin1(Columns[i]).toUpper())
                     .toUtf8();
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.7\">"
           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
           "<TfrxMasterData Name=\"M\" Left=\"0\" Top=\"20\" Width=\"704\" Height=\"18\" "
           "DataSetName=\"F80391800\">" +
           memos + "</TfrxMasterData></TfrxReportPage></TfrxReport>";
}

// Seeds the server once: the data table, the privilege, its role grant, the app detail and master
// rows, then the template file, then logs in.
struct Host : qelbench::DemoHost {
    // reports is the folder holding Report_bench.fr3, given to both the form and the reference;
    // sql is shared with the direct run so both read the same rows in the same order.
    QString reports, sql;

    Host()
    {
        // If the server does not start, nothing below runs.
        if (!startServer(IDYES))
            return;
        server->execSql(QStringLiteral("create table t_bench_report(id int primary key, c1 "
                                       "varchar(20), c2 nvarchar(40), c3 varchar(20), c4 int, c5 "
                                       "numeric(18,2), c6 varchar(10), c7 nvarchar(40), c8 int)"));
        for (int from = 1; from <= Rows; from += 1000) {
            QString insert = QStringLiteral("insert into t_bench_report values ");
            // %1 is empty for the first row of a batch and "," after it; for i = 1001 the row is
            // (1001, 'N1001', …, 11, 3003.25, 'W02', …, 1001), since 1001 % 90 = 11 and 1001 % 9 =
            // 2.
            for (int i = from; i < from + 1000; ++i)
                insert += QStringLiteral("%1(%2, 'N%2', '病人%2', '2026-12-01', %3, %4.25, 'W0%5', "
                                         "'心血管内科', %2)")
                              .arg(i > from ? QStringLiteral(",") : QString())
                              .arg(i)
                              .arg(i % 90)
                              .arg(i * 3)
                              .arg(i % 9);
            server->execSql(insert);
        }
        // order by id keeps the rows in insertion order on both paths.
        sql = QStringLiteral("select c1, c2, c3, c4, c5, c6, c7, c8 from t_bench_report order by id");
        QString title;
        // Each column adds a pair such as "N:C1,F:c1;", so the title lists all eight in order.
        for (const char *c : Columns)
            title += QStringLiteral("N:%1,F:%2;").arg(QString::fromLatin1(c).toUpper(),
                                                      QString::fromLatin1(c));
        server->execSql(QStringLiteral("insert into t_sys_privilege(id, code, name, parentid, "
                                       "appcode, orderno, rifelyflag) values(%1, %1, '基准报表', "
                                       "8039000, 'RPT', 99, 1)")
                            .arg(ReportId));
        server->execSql(QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid, "
                                       "rfFlag) values(1, %1, 1)")
                            .arg(ReportId));
        // Two detail rows: B180_cond holds one condition named note, and B180_1 holds the title
        // and the query built above; the master row names both by id.
        server->execSql(QStringLiteral("insert into t_sys_app_detail(id, code, appCode, name, "
                                       "content, orderno) values('B180_cond', 'cond', 'B180', '条件', "
                                       "'<conditions><condition name=\"note\" caption=\"说明\"/>"
                                       "</conditions>', 1), ('B180_1', '1', 'B180', '数据', "
                                       "'<sql><title>%1</title><value>%2</value></sql>', 2)")
                            .arg(title, sql));
        // printName is bench.fr3, while the file written below is Report_bench.fr3; the two differ
        // only by the Report_ prefix.
        server->execSql(QStringLiteral("insert into t_sys_app_master(id, appcode, code, name, "
                                       "printName, DetailIDList, condition) values('%1_1', '%1', "
                                       "'1', '列表', 'bench.fr3', 'B180_1', 'B180_cond')")
                            .arg(ReportId));
        reports = dir.path() + QStringLiteral("/reports/");
        QDir().mkpath(reports);
        QFile file(reports + QStringLiteral("Report_bench.fr3"));
        // If the template cannot be written, the host returns before logging in.
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(listTemplate());
        file.close();
        // Login comes only after every seeded row and the template exist.
        logIn();
        GetQelParam()->m_reportPri = QStringLiteral("1");
    }
};

// A function-local static, so the host seeds once on first use and every iteration reuses it.
Host &host()
{
    static Host h;
    return h;
}

void BM_GeneralReport20000Rows(benchmark::State &state)
{
    Host &h = host();
    if (!h.ok) {
        state.SkipWithError("server or login failed");
        return;
    }
    // The form is built, opened and shown once, outside the loop, so only the refresh is timed.
    qel::startup::TfReport form;
    // The path is set before initFm, so the template is read from the host's folder.
    form.FrxRepEx()->setpath(h.reports);
    if (!form.initFm(0, QString(), static_cast<int>(ReportId))) {
        state.SkipWithError("the report did not open");
        return;
    }
    form.resize(1000, 700);
    form.show();
    QCoreApplication::processEvents();
    // The reference template is parsed once here, which keeps loading it out of the direct figure.
    TfrxReport reference;
    reference.LoadFromFile(h.reports + QStringLiteral("Report_bench.fr3"));
    for (auto _ : state) {
        // The window: from the query to the end of the last page.
        QElapsedTimer clock;
        double window = 0;
        // The form's own end-of-document handler is saved, wrapped to stop the clock at the last
        // page, and put back right after the trigger. Without the restore, each iteration would
        // wrap the previous wrapper, which holds references to an earlier iteration's clock and
        // window.
        const auto endDoc = form.frPreview->OnEndDoc;
        form.frPreview->OnEndDoc = [&](QObject *s) {
            window = double(clock.nsecsElapsed()) / 1e6;
            endDoc(s);
        };
        clock.start();
        // The handler is restored as soon as trigger returns, so the figure relies on the whole
        // preparation finishing inside this call; window stays 0 if it does not.
        form.act_Refresh->trigger();
        form.frPreview->OnEndDoc = endDoc;
        const int pages = form.Report()->PreparedPages() ? form.Report()->PreparedPages()->Count() : 0;

        // The same query into a recordset, its rows handed to the layer.
        int referencePages = 0;
        const double direct = qelbench::msOf([&] {
            TADOQuery query;
            h.client->TCPOpenSQL(h.sql, &query, QString(), false);
            std::vector<std::vector<QVariant>> rows;
            // Reserving from RecordCount avoids regrowing the vector across 20,000 rows.
            rows.reserve(static_cast<size_t>(query.RecordCount()));
            for (query.First(); !query.Eof(); query.Next()) {
                std::vector<QVariant> row;
                for (int c = 0; c < query.FieldCount(); ++c)
                    row.push_back(query.Fields(c)->AsString());
                rows.push_back(std::move(row));
            }
            TfrxTableDataSet data;
            // The name must equal the template's DataSetName, or the memos find no data.
            data.UserName = QStringLiteral("F80391800");
            // Field names are upper-case to match the memo text such as F80391800."C1".
            data.SetRecords({"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}, std::move(rows));
            // Clearing before drops any earlier set, and clearing after removes the pointer to
            // data, a local that dies when the lambda ends.
            reference.ClearDataSets();
            reference.AddDataSet(&data);
            reference.PrepareReport();
            referencePages = reference.PreparedPages() ? reference.PreparedPages()->Count() : 0;
            reference.ClearDataSets();
        });
        // Both runs must produce the same non-zero page count, so the ratio compares equal work.
        if (pages == 0 || pages != referencePages) {
            state.SkipWithError("the two runs made different pages");
            return;
        }
        // The manual time is the window alone, in seconds; the direct run in the same iteration
        // does not count toward it.
        state.SetIterationTime(window / 1000.0);
        state.counters["window_ms"] = window;
        state.counters["direct_ms"] = direct;
        // For example, a 600 ms window over a 450 ms direct run gives 1.33, within the goal of
        // 1.5.
        state.counters["ratio"] = window / direct;
        state.counters["pages"] = pages;
    }
}
BENCHMARK(BM_GeneralReport20000Rows)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

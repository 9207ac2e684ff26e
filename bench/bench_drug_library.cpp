// The drug library's paged list over 100,000 generated drugs: its first and its last page
// with their counts (template ClibaseXZSearch/sg as the picker fills it), through the
// in-process stand-in server into recordsets, against the same four queries straight on
// SQLite (translated once, every value read). Both are timed alternately and the medians
// compared. Goal: the server at most 3 times the bare queries.
#include "bench/bench_demo_host.h"
#include "bench/bench_widgets.h"
#include "core/sql/res_sql.h"
#include "platform/sqldialect/sql_translate.h"
#include "platform/sqldialect/sqlite_functions.h"
#include "platform/vcl/string_list.h"

#include <sqlite3.h>

namespace
{

constexpr int kDrugs = 100000;
constexpr int kPageSize = 100;

bool writeDrugs(qelbench::DemoHost &h)
{
    TStringList sqls;
    for (int first = 0; first < kDrugs; first += 1000) {
        QStringList rows;
        for (int i = first; i < first + 1000 && i < kDrugs; ++i)
            rows << QStringLiteral("(%1, 'B%2', '药品%2', '10mg*20', 20, '盒', '盒', %3, 1, "
                                   "'YP%2', 0)")
                        .arg(5000000 + i)
                        .arg(i, 6, 10, QLatin1Char('0'))
                        .arg(1 + i % 50);
        sqls.Add(QStringLiteral("insert into T_Bas_Commodities_Dict(id, code, name, speccode, "
                                "packingratio, baseunitcode, unitcode, uprice, feeclassid, "
                                "pinyin, state) values ") +
                 rows.join(u','));
    }
    return h.client->TCPTransSQL(sqls, QString());
}

// The page (isCount 0) and count (isCount 1) texts of one page, as the picker builds them.
QStringList pageSql(int page)
{
    TqelParam *s = GetQelParam();
    if (!s->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("ClibaseXZSearch")))
        return {};
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("srcwhid"), QStringLiteral("1"), qelStrQuoted);
    res->AddParam(QStringLiteral("VALUES"), QString(), qelStrQuoted);
    res->AddParam(QStringLiteral("PageNumber"), QString::number(page), qelStrQuoted);
    res->AddParam(QStringLiteral("PageSize"), QString::number(kPageSize), qelStrQuoted);
    res->AddParam(QStringLiteral("isCount"), QStringLiteral("0"), qelStrQuoted);
    const QString rows = res->getsql();
    res->AddParam(QStringLiteral("isCount"), QStringLiteral("1"), qelStrQuoted);
    return {rows, res->getsql()};
}

// Every row and value of the statements on a plain connection; -1 when one fails.
qint64 bareRows(sqlite3 *db, const QList<QByteArray> &sqls)
{
    qint64 rows = 0;
    for (const QByteArray &sql : sqls) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            return -1;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        }
        sqlite3_finalize(st);
    }
    return rows;
}

void BM_DrugLibraryFirstAndLastPage(benchmark::State &state)
{
    static qelbench::DemoHost h;
    static const bool ready = h.startServer(1) && h.logIn() && writeDrugs(h);
    if (!ready) {
        state.SkipWithError("the host or the drugs did not come up");
        return;
    }
    TADOQuery count;
    const QStringList first = pageSql(1);
    if (first.size() != 2 || !h.client->TCPOpenSQL(first[1], &count, QString(), false)) {
        state.SkipWithError("the count did not run");
        return;
    }
    const int total = count.FieldByName(QStringLiteral("count"))->AsString().toInt();
    const QStringList sent = first + pageSql((total + kPageSize - 1) / kPageSize);
    if (sent.size() != 4) {
        state.SkipWithError("the last page did not build");
        return;
    }
    QList<QByteArray> bare;
    for (const QString &sql : sent) {
        const auto script = qel::sqldialect::translate(sql);
        if (!script.ok || script.statements.size() != 1) {
            state.SkipWithError("a page query does not translate");
            return;
        }
        bare << script.statements[0].sql.toUtf8();
    }
    sqlite3 *db = nullptr;
    sqlite3_open_v2(h.server->dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    qel::sqldialect::registerFunctions(db);
    const int pages = (total + kPageSize - 1) / kPageSize;
    const int served = h.countRows(sent);
    if (total < kDrugs || served != 2 + kPageSize + total - (pages - 1) * kPageSize ||
        bareRows(db, bare) != served) {
        state.SkipWithError("the pages do not hold what they should");
        sqlite3_close(db);
        return;
    }
    std::vector<double> serverMs, bareMs;
    for (auto _ : state) {
        serverMs.push_back(qelbench::msOf([&] { h.countRows(sent); }));
        bareMs.push_back(qelbench::msOf([&] { bareRows(db, bare); }));
    }
    sqlite3_close(db);
    const double s = qelbench::median(serverMs), b = qelbench::median(bareMs);
    state.counters["items"] = total;
    state.counters["server_ms"] = s;
    state.counters["sqlite_ms"] = b;
    state.counters["server_x_sqlite"] = s / b;
}
BENCHMARK(BM_DrugLibraryFirstAndLastPage)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}

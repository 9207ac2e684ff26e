// Rewriting cost of a typical client query against SQLite's own prepare time of the
// rewritten statement, measured in the same run. Goal: rewriting under 20% of prepare.
#include "platform/sqldialect/sql_schema.h"
#include "platform/sqldialect/sql_translate.h"
#include "platform/sqldialect/sqlite_functions.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

using namespace qel::sqldialect;

namespace
{

// About 300 characters, in the shape the list windows send.
const QString kQuery = QStringLiteral(
    "select top 20 inh.id,inh.incode,pat.name,isnull(pat.cliamt,0) cliamt,"
    "convert(varchar(19),inh.indate,120) indate,w.name wardname,"
    "case inh.state when 0 then '在院' else '出院' end statename,'工号:'+pat.code code "
    "from t_ihp_inhospital inh left join t_cli_patient pat on pat.id=inh.patientid "
    "left join t_ihp_ward w on w.id=inh.wardid where inh.state in (0,1) "
    "and pat.name like '%张%' order by inh.id desc");

struct Db {
    sqlite3 *db = nullptr;
    Db()
    {
        sqlite3_open(":memory:", &db);
        registerFunctions(db);
        sqlite3_exec(db,
                     "create table t_ihp_inhospital (id int primary key, incode varchar(20),"
                     " patientid int, indate datetime, wardid int, state int);"
                     "create table t_cli_patient (id int primary key, code varchar(20),"
                     " name nvarchar(20), cliamt numeric(18,2));"
                     "create table t_ihp_ward (id int primary key, name varchar(40));",
                     nullptr, nullptr, nullptr);
    }
    ~Db() { sqlite3_close(db); }
};

void prepareOnce(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    sqlite3_finalize(stmt);
}

void BM_Translate(benchmark::State &state)
{
    Db db;
    SqliteSchema schema(db.db);
    translate(kQuery, &schema); // fills the schema cache, as a running server has it
    for (auto _ : state)
        benchmark::DoNotOptimize(translate(kQuery, &schema));
}
BENCHMARK(BM_Translate);

void BM_TranslateWithoutSchema(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(translate(kQuery));
}
BENCHMARK(BM_TranslateWithoutSchema);

void BM_PrepareRewritten(benchmark::State &state)
{
    Db db;
    SqliteSchema schema(db.db);
    const QByteArray sql = translate(kQuery, &schema).statements.at(0).sql.toUtf8();
    for (auto _ : state)
        prepareOnce(db.db, sql);
}
BENCHMARK(BM_PrepareRewritten);

// A repeated text, as the client sends dictionaries, templates and counts again.
void BM_TranslateCached(benchmark::State &state)
{
    Db db;
    SqliteSchema schema(db.db);
    TranslationCache cache;
    cache.translate(kQuery, &schema);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.translate(kQuery, &schema));
}
BENCHMARK(BM_TranslateCached);

// Both in one loop, so the ratio compares like with like on this machine.
void BM_RewriteShareOfPrepare(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Db db;
    SqliteSchema schema(db.db);
    translate(kQuery, &schema);
    double rewriteNs = 0, prepareNs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const Script s = translate(kQuery, &schema);
        const auto t1 = Clock::now();
        prepareOnce(db.db, s.statements.at(0).sql.toUtf8());
        const auto t2 = Clock::now();
        rewriteNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        prepareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["rewrite_ns"] = rewriteNs / n;
    state.counters["prepare_ns"] = prepareNs / n;
    state.counters["rewrite_pct_of_prepare"] = 100.0 * rewriteNs / prepareNs;
}
BENCHMARK(BM_RewriteShareOfPrepare);

void BM_CachedRewriteShareOfPrepare(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Db db;
    SqliteSchema schema(db.db);
    TranslationCache cache;
    cache.translate(kQuery, &schema);
    double rewriteNs = 0, prepareNs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const Script s = cache.translate(kQuery, &schema);
        const auto t1 = Clock::now();
        prepareOnce(db.db, s.statements.at(0).sql.toUtf8());
        const auto t2 = Clock::now();
        rewriteNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        prepareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    state.counters["rewrite_pct_of_prepare"] = 100.0 * rewriteNs / prepareNs;
}
BENCHMARK(BM_CachedRewriteShareOfPrepare);

} // namespace

BENCHMARK_MAIN();

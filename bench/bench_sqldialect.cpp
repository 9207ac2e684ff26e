// Rewriting cost of a typical client query against SQLite's own prepare time of the
// rewritten statement, measured in the same run. Goals: a first-seen statement under 30%
// of prepare, a repeated one (also with new literal values) under 10%.
#include "platform/sqldialect/sql_schema.h"
#include "platform/sqldialect/sql_translate.h"
#include "platform/sqldialect/sqlite_functions.h"

#include <algorithm>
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

// Rewriting and preparing in one loop, so the ratio compares like with like on this
// machine; rewrite(n) answers the script of the n-th round.
template <typename Rewrite> void shareOfPrepare(benchmark::State &state, Db &db, Rewrite rewrite)
{
    using Clock = std::chrono::steady_clock;
    double rewriteNs = 0, prepareNs = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const Script s = rewrite(++n);
        const auto t1 = Clock::now();
        prepareOnce(db.db, s.statements.at(0).sql.toUtf8());
        const auto t2 = Clock::now();
        rewriteNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        prepareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double rounds = double(state.iterations());
    state.counters["rewrite_ns"] = rewriteNs / rounds;
    state.counters["prepare_ns"] = prepareNs / rounds;
    state.counters["rewrite_pct_of_prepare"] = 100.0 * rewriteNs / prepareNs;
}

void BM_RewriteShareOfPrepare(benchmark::State &state)
{
    Db db;
    SqliteSchema schema(db.db);
    translate(kQuery, &schema);
    shareOfPrepare(state, db, [&](int) { return translate(kQuery, &schema); });
}
BENCHMARK(BM_RewriteShareOfPrepare);

void BM_CachedRewriteShareOfPrepare(benchmark::State &state)
{
    Db db;
    SqliteSchema schema(db.db);
    TranslationCache cache;
    cache.translate(kQuery, &schema);
    shareOfPrepare(state, db, [&](int) { return cache.translate(kQuery, &schema); });
}
BENCHMARK(BM_CachedRewriteShareOfPrepare);

// The same statement with new literal values each time, as list windows send it after a
// search: the text itself is new to the cache every time.
void BM_NewValuesRewriteShareOfPrepare(benchmark::State &state)
{
    Db db;
    SqliteSchema schema(db.db);
    TranslationCache cache;
    // The texts are made outside the timed part.
    std::vector<QString> texts;
    for (int i = 0; i < 4096; ++i)
        texts.push_back(
            QString(kQuery).replace(QStringLiteral("'%张%'"), QStringLiteral("'%张%1%'").arg(i)));
    shareOfPrepare(state, db, [&](int n) {
        return cache.translate(texts[size_t(n) % texts.size()], &schema);
    });
}
BENCHMARK(BM_NewValuesRewriteShareOfPrepare);

// Sorting 100,000 names with the text collation (Chinese by pinyin) against plain
// code-point order, in the same run.
void BM_PinyinSortAgainstCodePoints(benchmark::State &state)
{
    QStringList names;
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 100000; ++i) {
        QString name;
        const int len = 2 + int(next() >> 16) % 2;
        for (int k = 0; k < len; ++k)
            name += QChar(char16_t(0x4E00 + (next() >> 8) % 20902));
        names << name;
    }
    compareTextCi(names[0], names[1]); // builds the pinyin table outside the timing
    using Clock = std::chrono::steady_clock;
    double collatedNs = 0, plainNs = 0;
    for (auto _ : state) {
        QStringList a = names, b = names;
        const auto t0 = Clock::now();
        std::sort(a.begin(), a.end(),
                  [](const QString &x, const QString &y) { return compareTextCi(x, y) < 0; });
        const auto t1 = Clock::now();
        std::sort(b.begin(), b.end());
        const auto t2 = Clock::now();
        collatedNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["pinyin_ms"] = collatedNs / n / 1e6;
    state.counters["codepoint_ms"] = plainNs / n / 1e6;
    state.counters["pinyin_over_codepoint"] = collatedNs / plainNs;
}
BENCHMARK(BM_PinyinSortAgainstCodePoints)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Every reader of a client's SQL text on texts of one opener repeated with no closer
// (`default (`, `(`, a quote, a comment, `[`, `case`) and of shapes that once cost the square
// of their length, at 1 MB and at 16 MB (the server's request limit): the time and the peak
// memory each takes, and their ratios 16 MB / 1 MB. Linear in the text is a ratio near 16;
// the square of it would be 256. Readers: the rights guard's statement reader, the dialect
// as the server runs it (the translation cache over the connection's schema), the password
// statements the server answers itself.
#include "peers/appserver/password_statements.h"
#include "peers/appserver/schema_statement.h"
#include "peers/appserver/sql_engine.h"
#include "platform/sqldialect/sql_schema.h"
#include "platform/sqldialect/sql_translate.h"
#include "platform/sqldialect/sqlite_functions.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <sqlite3.h>
#include <string>

using namespace qel::appserver;

namespace
{

constexpr qsizetype kMb = 1024 * 1024;

long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

struct Cost {
    double ms = 0;
    double peakMb = 0; // resident memory at the peak above what was resident before
};

// Runs work once: its time, and the peak of the resident set over what it was before.
Cost measure(const std::function<void()> &work)
{
    malloc_trim(0);
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) { // resets the peak (VmHWM)
        std::fputs("5", f);
        std::fclose(f);
    }
    const long before = statusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    work();
    Cost c;
    c.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    c.peakMb = double(std::max(0L, statusKb("VmHWM:") - before)) / 1024.0;
    return c;
}

// head, then `repeated` up to the size (half of it when `then` follows: `middle` and `then`
// repeated over the other half), then the tail.
struct Text {
    const char *name;
    const char *head;
    const char *repeated;
    const char *tail;
    const char *middle = nullptr;
    const char *then = nullptr;
};

// Openers without their closers, after the head of a statement that reads them.
const Text kOpeners[] = {
    {"default (", "create table f (a int default (", "default (", ""},
    {"(", "select ", "(", ""},
    {"quote", "select ", "'", ""},
    {"comment", "select ", "/* ", ""},
    {"[", "select ", "[", ""},
    {"case", "select ", "case ", ""},
};

// Shapes of the dialect that took the square of their length before.
const Text kShapes[] = {
    {"a + b + ... of unknown types", "select ", "a + ", "a from t"},
    {"a & b & ...", "select ", "a & ", "a from t"},
    {"statements without ;", "", "select a from t ", ""},
    {"statements with ;", "", "select a, b from t where c = d; ", ""},
    {"columns x tables", "select ", "x, ", "t", "x from ", "t, "},
    {"columns x derived columns", "select ", "x, ", "1 x) d", "x from (select ", "1 a, "},
    {"union text items", "select ", "'a', ", "'a' union select 1"},
};

template <typename String> String textOf(const Text &t, qsizetype bytes)
{
    String out = String(t.head);
    out.reserve(bytes + 64);
    const qsizetype first = t.then ? bytes / 2 : bytes - qsizetype(std::strlen(t.tail));
    const String piece = String(t.repeated);
    while (out.size() < first)
        out += piece;
    if (t.then) {
        out += String(t.middle);
        const String next = String(t.then);
        while (out.size() + qsizetype(std::strlen(t.tail)) < bytes)
            out += next;
    }
    return out + String(t.tail);
}

// The cost at 1 MB and 16 MB of one reader, as counters of state: make(bytes) builds the
// text (not measured), read reads it.
template <typename String>
void report(benchmark::State &state, const std::function<String(qsizetype)> &make,
            const std::function<void(const String &)> &read)
{
    Cost small, large;
    for (auto _ : state) {
        String text = make(kMb);
        small = measure([&] { read(text); });
        text = make(16 * kMb);
        large = measure([&] { read(text); });
    }
    state.counters["ms_1MB"] = small.ms;
    state.counters["ms_16MB"] = large.ms;
    state.counters["time_ratio"] = large.ms / std::max(small.ms, 0.001);
    state.counters["peak_MB_1MB"] = small.peakMb;
    state.counters["peak_MB_16MB"] = large.peakMb;
    state.counters["memory_ratio"] = large.peakMb / std::max(small.peakMb, 0.01);
}

void BM_SchemaStatementReader(benchmark::State &state)
{
    const Text &t = kOpeners[state.range(0)];
    state.SetLabel(t.name);
    const Text create = {t.name, "create table f (a int default (", t.repeated, ""};
    report<QByteArray>(
        state, [&](qsizetype bytes) { return textOf<QByteArray>(create, bytes); },
        [](const QByteArray &sql) {
            benchmark::DoNotOptimize(ReadSchemaStatement(sql.constData(), int(sql.size())));
        });
}
BENCHMARK(BM_SchemaStatementReader)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

// The dialect as a connection of the server runs it.
struct Dialect {
    sqlite3 *db = nullptr;
    std::unique_ptr<qel::sqldialect::SqliteSchema> schema;
    qel::sqldialect::TranslationCache cache;
    Dialect()
    {
        sqlite3_open(":memory:", &db);
        qel::sqldialect::registerFunctions(db);
        sqlite3_exec(db, "create table t (a int, b varchar(10), c datetime, d int)", nullptr,
                     nullptr, nullptr);
        schema = std::make_unique<qel::sqldialect::SqliteSchema>(db);
    }
    ~Dialect()
    {
        schema.reset();
        sqlite3_close(db);
    }
    void translate(const QString &sql)
    {
        benchmark::DoNotOptimize(cache.translate(sql, schema.get(), 1));
        cache.clear();
    }
};

void dialectOn(benchmark::State &state, const Text &t)
{
    state.SetLabel(t.name);
    Dialect d;
    report<QString>(
        state, [&](qsizetype bytes) { return textOf<QString>(t, bytes); },
        [&](const QString &sql) { d.translate(sql); });
}

void BM_DialectOpeners(benchmark::State &state)
{
    dialectOn(state, kOpeners[state.range(0)]);
}
BENCHMARK(BM_DialectOpeners)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DialectShapes(benchmark::State &state)
{
    dialectOn(state, kShapes[state.range(0)]);
}
BENCHMARK(BM_DialectShapes)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kMillisecond);

// The statements the server answers itself, recognised by their exact text.
void BM_PasswordStatements(benchmark::State &state)
{
    const Text &t = kOpeners[state.range(0)];
    state.SetLabel(t.name);
    QTemporaryDir dir;
    SqlEngine engine(dir.filePath(QStringLiteral("db.sqlite")), MakeSqlServerDialect(),
                     std::make_shared<ProcedureRegistry>());
    QString err;
    std::unique_ptr<SqlSession> s = engine.openSession(&err);
    const Text login = {t.name,
                        "select id,code,name,password,roleid,deptid,deptname,"
                        "convert(varchar(20),getdate(),120) datetime from v_sys_user where "
                        "code = 'a' and password = '",
                        t.repeated, ""};
    report<QString>(
        state, [&](qsizetype bytes) { return textOf<QString>(login, bytes); },
        [&](const QString &sql) {
            benchmark::DoNotOptimize(AnswerPasswordQuery(*s, sql, 0));
            benchmark::DoNotOptimize(AnswerPasswordChange(*s, sql, 0));
        });
}
BENCHMARK(BM_PasswordStatements)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

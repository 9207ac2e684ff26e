// OpenSQL through the client and the in-process stand-in server on loopback, against the
// same query on the same SQLite file opened in process (the direct connection), for a
// 1-row and a 10,000-row result. Prints both mean times and their ratio at the end.
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_connection.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

// Owns everything the benchmarks share. Members are destroyed in reverse order: direct, client,
// server, and the temporary directory last, after every connection to its file has closed.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<qel::appserver::QelAppServer> server;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TADOConnection> direct;
    bool ok = false;
};

// Set by main before any benchmark runs. The benchmark functions dereference it without a check.
World *g_world = nullptr;
// Filled by record and read by main after all runs. A benchmark that ended with an error leaves no
// entry.
std::map<std::pair<bool, int>, double> g_meanUs;  // (through server?, rows) -> µs

// t_bench holds f_id from 1 to 10000, so the filter returns exactly rows rows for both arguments.
// The benchmarks check this through RecordCount.
QString querySql(int rows)
{
    return QStringLiteral("select f_id, f_name, f_dept, f_fee, f_time from t_bench "
                          "where f_id <= %1 order by f_id").arg(rows);
}

// Returns false at the first failing step. Port 0 is passed and the client later reads
// server->port(), so the port in use comes from the server. The log callback discards every
// message.
bool setUp(World &w)
{
    qel::appserver::QelAppServerOptions o;
    o.port = 0;
    o.dbPath = w.dir.filePath(QStringLiteral("bench.db"));
    o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
    w.server = std::make_unique<qel::appserver::QelAppServer>(o);
    if (!w.server->start())
        return false;
    QString error;
    if (!w.server->execSql(QStringLiteral(
                               "create table t_bench (f_id integer primary key, "
                               "f_name varchar(20), f_dept varchar(20), f_fee money, "
                               "f_time datetime)"),
                           &error)) {
        std::fprintf(stderr, "create: %s\n", qPrintable(error));
        return false;
    }
    // 20 inserts of 500 rows: first takes 1, 501, …, 9501. Fee is i * 1.25, so i = 3 gives 3.75,
    // and the department suffix is i % 7.
    for (int first = 1; first <= 10000; first += 500) {
        QStringList values;
        for (int i = first; i < first + 500; ++i)
            values << QStringLiteral("(%1, '病人%1', '内科%2', %3, '2024-01-02 08:00:00')")
                          .arg(i)
                          .arg(i % 7)
                          .arg(i * 1.25);
        if (!w.server->execSql(QStringLiteral("insert into t_bench values ") +
                                   values.join(QLatin1Char(',')),
                               &error)) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(error));
            return false;
        }
    }
    w.client = std::make_unique<TkivTCPClient>();
    w.client->SetHostPort(QStringLiteral("127.0.0.1"), w.server->port());
    if (!w.client->SyncConnected(5000))
        return false;
    // Opens the same SQLite file in process, so both paths read identical data.
    w.direct = std::make_unique<TADOConnection>();
    w.direct->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + o.dbPath);
    return w.direct->Open();
}

// Stores the mean microseconds per iteration. It is skipped when no iteration ran, which avoids
// dividing by zero.
void record(benchmark::State &state, bool remote, int rows, double totalUs)
{
    if (state.iterations() > 0)
        g_meanUs[{remote, rows}] = totalUs / static_cast<double>(state.iterations());
}

void BM_ClientOpenSQL(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    const QString sql = querySql(rows);
    double totalUs = 0;
    for (auto _ : state) {
        TADOQuery q;
        // Only the OpenSQL call is timed. Constructing the query and handling events stay outside
        // the figure.
        auto t0 = std::chrono::steady_clock::now();
        bool ok = g_world->client->OpenSQL(sql, &q, QStringLiteral("bench"), false);
        totalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                       .count();
        if (!ok || q.RecordCount() != rows) {
            state.SkipWithError("OpenSQL failed");
            return;
        }
        // A GUI thread handles the client's notices between requests.
        QCoreApplication::processEvents();
    }
    // Not reached after SkipWithError's early return, so a failed run records nothing.
    record(state, true, rows, totalUs);
}

void BM_InProcessOpen(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    const QString sql = querySql(rows);
    double totalUs = 0;
    for (auto _ : state) {
        TADOQuery q;
        q.setConnection(g_world->direct.get());
        q.setSQL(sql);
        auto t0 = std::chrono::steady_clock::now();
        bool ok = q.Open();
        totalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                       .count();
        if (!ok || q.RecordCount() != rows) {
            state.SkipWithError("in-process open failed");
            return;
        }
    }
    record(state, false, rows, totalUs);
}

// Each benchmark runs once with 1 row and once with 10,000 rows, the same keys main looks up.
BENCHMARK(BM_ClientOpenSQL)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InProcessOpen)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    // Created before World, so the server, client and connection all exist while the application
    // object does.
    QCoreApplication app(argc, argv);
    World world;
    g_world = &world;
    if (!setUp(world)) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Prints a line only when both the client and in-process means exist for that row count.
    for (int rows : {1, 10000}) {
        auto r = g_meanUs.find({true, rows});
        auto l = g_meanUs.find({false, rows});
        if (r == g_meanUs.end() || l == g_meanUs.end())
            continue;
        std::printf("%5d rows: client+server %.1f us, in process %.1f us, ratio %.2f\n", rows,
                    r->second, l->second, r->second / l->second);
    }
    // The client is released and the server stopped before World's destructor removes the
    // temporary directory.
    world.client.reset();
    world.server->stop();
    return 0;
}

// The stand-in server on loopback: 1-row query rate and 99th-percentile latency at 1, 8
// and 50 concurrent clients (also while broadcasts go out and 5 clients sit stalled, and
// while 8 clients trickle announced bodies, against the same run without them), a 1,000-row
// query through the server (decoded into a recordset) against the same query straight on SQLite in
// this process, a 1-row insert with the rights guard's check of each write transaction
// against the same insert without it, and 1-row inserts beside a 5 MB text against alone.
#include "core/session/password_digest.h"
#include "core/session/qel_param.h"
#include "core/transport/byte_device.h"
#include "core/transport/mess_head.h"
#include "core/transport/sql_request.h"
#include "platform/ado/ado_connection.h"
#include "platform/ado/adtg.h"
#include "peers/appserver/app_server.h"
#include "peers/appserver/recordset_reply.h"
#include "peers/appserver/sql_engine.h"
#include "tests/support/source_paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace qel::appserver;

namespace
{

class Client
{
public:
    explicit Client(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_dev = std::make_unique<SocketByteDevice>(m_fd);
        QByteArray body;
        read(body); // server information
    }
    ~Client() { ::close(m_fd); }

    // One OpenSQL round trip; answers the reply body (ADTG). Broadcasts are skipped.
    bool open(const QString &sql, QByteArray &body)
    {
        return roundTrip(MakeOpenSqlRequest(QStringLiteral("bench"), sql, 30), body);
    }
    // One ExecSQL round trip.
    bool exec(const QString &sql)
    {
        QByteArray body;
        return roundTrip(MakeExecSqlRequest(QStringLiteral("bench"), sql), body);
    }
    void broadcast(const QByteArray &text)
    {
        TQelMessHead h;
        h.MessType = mtBroadCast;
        h.bCompress = true;
        m_writer.write(*m_dev, h, &text);
    }

private:
    bool roundTrip(TSqlRequestFrame f, QByteArray &body)
    {
        if (m_writer.write(*m_dev, f.head, &f.body) <= 0)
            return false;
        for (;;) {
            const int r = read(body);
            if (r < 0 || m_lastType == f.head.MessType)
                return r == 1;
        }
    }

    int read(QByteArray &body)
    {
        TQelMess mess;
        FrameReadOptions o;
        o.headWaitMs = 10000;
        const bool got = ReadFrame(*m_dev, mess, body, o).status == FrameStatus::Frame;
        m_lastType = mess.Head.MessType;
        return got ? mess.Head.Reverse : -1;
    }

    int m_lastType = 0;

    int m_fd;
    std::unique_ptr<SocketByteDevice> m_dev;
    TQelFrameWriter m_writer;
};

QelAppServer &server()
{
    static std::unique_ptr<QelAppServer> s = [] {
        QelAppServerOptions o;
        o.port = 0;
        o.applyDemo = false;
        o.logLevel = ServerLogLevel::Error;
        auto p = std::make_unique<QelAppServer>(o);
        p->start();
        QStringList rows;
        p->execSql(QStringLiteral(
            "create table t_bench(id int primary key, code varchar(20), name nvarchar(40), "
            "amount numeric(18,2), fee money, created datetime, state int)"));
        QString insert = QStringLiteral("insert into t_bench values ");
        for (int i = 1; i <= 1000; ++i)
            insert +=
                QStringLiteral("%1(%2, 'C%2', '病人%2', %3.25, %4, '2024-01-02 10:%5:00', %6)")
                    .arg(i > 1 ? QStringLiteral(",") : QString())
                    .arg(i)
                    .arg(i * 3)
                    .arg(i % 97)
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 3);
        p->execSql(insert);
        return p;
    }();
    return *s;
}

const QString kOneRow = QStringLiteral("select id, code, name, amount from t_bench where id = 7");
const QString kThousand = QStringLiteral("select * from t_bench order by id");

// Latencies (us, sorted) of `clients` clients running kPerClient 1-row queries each.
std::vector<double> oneRowLatencies(quint16 port, int clients, int perClient)
{
    std::vector<std::vector<double>> lat(clients);
    std::vector<std::unique_ptr<Client>> cs;
    for (int i = 0; i < clients; ++i)
        cs.push_back(std::make_unique<Client>(port));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            QByteArray body;
            for (int k = 0; k < perClient; ++k) {
                const auto a = std::chrono::steady_clock::now();
                cs[i]->open(kOneRow, body);
                lat[i].push_back(std::chrono::duration<double, std::micro>(
                                     std::chrono::steady_clock::now() - a)
                                     .count());
            }
        });
    for (auto &t : threads)
        t.join();
    std::vector<double> all;
    for (auto &l : lat)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    return all;
}

double percentile(const std::vector<double> &sorted, int p)
{
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * p / 100)];
}

void BM_OneRowQuery(benchmark::State &state)
{
    const int clients = static_cast<int>(state.range(0));
    constexpr int kPerClient = 200;
    std::vector<double> all;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<double> l = oneRowLatencies(server().port(), clients, kPerClient);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        all.insert(all.end(), l.begin(), l.end());
    }
    std::sort(all.begin(), all.end());
    state.counters["qps"] = all.size() / seconds;
    state.counters["p50_us"] = percentile(all, 50);
    state.counters["p99_us"] = percentile(all, 99);
}
BENCHMARK(BM_OneRowQuery)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sorted 1-row latencies of two phases of the same load: start(phase) sets the phase's
// disturbance going and answers what stops it.
std::pair<std::vector<double>, std::vector<double>>
twoPhases(benchmark::State &state, int clients, int perClient,
          const std::function<std::function<void()>(int phase)> &start)
{
    std::vector<double> phases[2];
    for (auto _ : state) {
        for (int phase = 0; phase < 2; ++phase) {
            const std::function<void()> stop = start(phase);
            std::vector<double> l = oneRowLatencies(server().port(), clients, perClient);
            stop();
            phases[phase].insert(phases[phase].end(), l.begin(), l.end());
        }
    }
    std::sort(phases[0].begin(), phases[0].end());
    std::sort(phases[1].begin(), phases[1].end());
    return {phases[0], phases[1]};
}

int connectLoopback(quint16 port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    return fd;
}

// The same 1-row load while a broadcaster sends 64 KB every 10 ms, first with every client
// reading, then with 5 more clients that never read. p99_ratio = stalled / reference.
void BM_OneRowQueryBesideStalledClients(benchmark::State &state)
{
    const quint16 port = server().port();
    const auto [ref, stalled] =
        twoPhases(state, static_cast<int>(state.range(0)), 200, [port](int phase) {
            auto quiet = std::make_shared<std::vector<int>>();
            for (int i = 0; phase == 1 && i < 5; ++i)
                quiet->push_back(connectLoopback(port, 4096));
            auto done = std::make_shared<std::atomic<bool>>(false);
            auto broadcaster = std::make_shared<std::thread>([port, done] {
                Client sender(port);
                // Letters that do not pack away, so the stalled sockets really fill.
                QByteArray text(64 * 1024, 'b');
                quint32 x = 12345;
                for (char &ch : text) {
                    x = x * 1103515245u + 12345u;
                    ch = static_cast<char>('a' + (x >> 16) % 26);
                }
                while (!*done) {
                    sender.broadcast(text);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
            return std::function<void()>([quiet, done, broadcaster] {
                *done = true;
                broadcaster->join();
                for (int fd : *quiet)
                    ::close(fd);
            });
        });
    state.counters["p50_us"] = percentile(ref, 50);
    state.counters["p99_us"] = percentile(ref, 99);
    state.counters["p50_stalled_us"] = percentile(stalled, 50);
    state.counters["p99_stalled_us"] = percentile(stalled, 99);
    state.counters["p99_ratio"] = percentile(stalled, 99) / percentile(ref, 99);
}
BENCHMARK(BM_OneRowQueryBesideStalledClients)
    ->Arg(1)
    ->Arg(8)
    ->Arg(50)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same 1-row load, first alone, then while 8 more clients each announce a 256 MB body
// and trickle it a byte at a time (reconnecting whenever the server drops them): together
// they announce the whole memory budget. p99_ratio = trickling / reference.
void BM_OneRowQueryBesideTricklingBodies(benchmark::State &state)
{
    const quint16 port = server().port();
    // Long enough for the server to drop the tricklers and see them back.
    const auto [ref, trickling] =
        twoPhases(state, static_cast<int>(state.range(0)), 2000, [port](int phase) {
            auto done = std::make_shared<std::atomic<bool>>(false);
            auto announced = std::make_shared<std::atomic<int>>(0);
            auto tricklers = std::make_shared<std::vector<std::thread>>();
            for (int i = 0; phase == 1 && i < 8; ++i)
                tricklers->emplace_back([port, done, announced] {
                    TQelMessHead h;
                    h.MessType = mtExecSQL;
                    h.DataLen = 256 << 20;
                    QByteArray head(4, '\0');
                    qToLittleEndian<quint32>(QelHeadSize, head.data());
                    head += h.toBytes();
                    while (!*done) {
                        const int fd = connectLoopback(port);
                        bool up = ::send(fd, head.constData(), head.size(), MSG_NOSIGNAL) > 0;
                        ++*announced;
                        while (up && !*done) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(50));
                            up = ::send(fd, "x", 1, MSG_NOSIGNAL) > 0;
                        }
                        ::close(fd);
                    }
                });
            while (phase == 1 && *announced < 8)
                std::this_thread::yield();
            return std::function<void()>([done, tricklers] {
                *done = true;
                for (auto &t : *tricklers)
                    t.join();
            });
        });
    state.counters["p99_us"] = percentile(ref, 99);
    state.counters["p99_trickling_us"] = percentile(trickling, 99);
    state.counters["p99_ratio"] = percentile(trickling, 99) / percentile(ref, 99);
}
BENCHMARK(BM_OneRowQueryBesideTricklingBodies)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ThousandRowsThroughServer(benchmark::State &state)
{
    Client c(server().port());
    QByteArray body;
    for (auto _ : state) {
        c.open(kThousand, body);
        TRecordset rs;
        QString err;
        qel::adtg::Read(body, rs, err);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
    state.counters["reply_bytes"] = body.size();
}
BENCHMARK(BM_ThousandRowsThroughServer)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The server's own share: SQLite into typed rows, then the ADTG reply.
void BM_ThousandRowsServerSide(benchmark::State &state)
{
    SqlEngine engine(server().dbPath(), MakeSqlServerDialect(),
                     std::make_shared<ProcedureRegistry>());
    QString err;
    auto session = engine.openSession(&err);
    QByteArray out;
    double tOpen = 0, tEnc = 0;
    for (auto _ : state) {
        auto a = std::chrono::steady_clock::now();
        SqlOutcome r = session->open(kThousand);
        auto b = std::chrono::steady_clock::now();
        out.clear();
        EncodeRecordset(*r.rows, out, &err);
        auto c = std::chrono::steady_clock::now();
        tOpen += std::chrono::duration<double, std::micro>(b - a).count();
        tEnc += std::chrono::duration<double, std::micro>(c - b).count();
        benchmark::DoNotOptimize(out.size());
    }
    state.counters["open_us"] = tOpen / state.iterations();
    state.counters["encode_us"] = tEnc / state.iterations();
}
BENCHMARK(BM_ThousandRowsServerSide)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference: the same query on the same file in this process, into a recordset.
void BM_ThousandRowsDirectRecordset(benchmark::State &state)
{
    TADOConnection conn;
    conn.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + server().dbPath());
    for (auto _ : state) {
        TRecordset rs;
        conn.OpenQuery(kThousand, rs);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}
BENCHMARK(BM_ThousandRowsDirectRecordset)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Bare SQLite stepping through the rows and reading each value, the lowest bound.
void BM_ThousandRowsDirectSqlite(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(server().dbPath().toUtf8().constData(), &db);
    const QByteArray sql = kThousand.toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        qint64 sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                sum += sqlite3_column_bytes(st, i);
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_ThousandRowsDirectSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Another client's 1-row inserts while a client sends a 5 MB text that the dialect and the
// rights guard's reader take whole and SQLite then refuses at once (an ALTER TABLE of
// endless DEFAULT (, refused before anything reads it): the inserts meanwhile against 2,000
// inserts alone, slowest_ratio = the slowest beside / the slowest alone. The text is read
// before the writer lock is taken, so the inserts do not wait for it.
void BM_InsertBesideALongText(benchmark::State &state)
{
    const quint16 port = server().port();
    server().execSql(QStringLiteral("create table t_beside(id integer primary key, v int)"));
    const QString insert = QStringLiteral("insert into t_beside(v) values (1)");
    const QString text = QStringLiteral("alter table t_bench add c int default (") +
                         QStringLiteral("default (").repeated(5 * 1024 * 1024 / 9);
    Client writer(port), sender(port);
    const auto timed = [&] {
        const auto a = std::chrono::steady_clock::now();
        if (!writer.exec(insert))
            state.SkipWithError("an insert failed");
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a)
            .count();
    };
    std::vector<double> alone, beside;
    double textMs = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i)
            alone.push_back(timed());
        std::atomic<bool> sent{false}, done{false};
        std::thread big([&] {
            sent = true;
            const auto a = std::chrono::steady_clock::now();
            if (sender.exec(text))
                state.SkipWithError("the long text was taken");
            textMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a)
                         .count();
            done = true;
        });
        while (!sent)
            std::this_thread::yield();
        while (!done)
            beside.push_back(timed());
        big.join();
    }
    std::sort(alone.begin(), alone.end());
    std::sort(beside.begin(), beside.end());
    const double slowest = beside.empty() ? 0 : beside.back();
    state.counters["insert_ms"] = percentile(alone, 50);
    state.counters["p99_alone_ms"] = percentile(alone, 99);
    state.counters["slowest_alone_ms"] = alone.back();
    state.counters["inserts_beside"] = double(beside.size());
    state.counters["p99_beside_ms"] = percentile(beside, 99);
    state.counters["slowest_beside_ms"] = slowest;
    state.counters["slowest_ratio"] = slowest / alone.back();
    state.counters["text_ms"] = textMs;
}
BENCHMARK(BM_InsertBesideALongText)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A database with the rights and login tables the guard reads, a clerk whose role holds 50
// privileges (not the rights window's), and the table the inserts go to.
struct GuardedDatabase {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("guard.db"));
    GuardedDatabase()
    {
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        QByteArray sql =
            "create table T_Bas_Dept(id bigint primary key, name nvarchar(50));"
            "create table T_Bas_Personnel_Files(id bigint primary key, code varchar(20) not null "
            "unique, name nvarchar(50) not null, roleid bigint, deptid bigint, state int not "
            "null default 0);"
            "create table T_Bas_user(id integer primary key, personnelfilesid bigint not null, "
            "password varchar(100) not null default '', state int not null default 0);"
            "create table T_Sys_Role(id bigint primary key, name nvarchar(50));"
            "create table T_Sys_Role_Privilege(roleid bigint, privilegeid bigint);"
            "create unique index ux_sys_role_privilege on T_Sys_Role_Privilege(roleid, "
            "privilegeid);"
            "create view v_sys_User as select p.id, p.code, p.name, u.password, p.roleid, "
            "cast(p.deptid as varchar(20)) as deptid, d.name as deptname from "
            "T_Bas_Personnel_Files p join T_Bas_user u on u.personnelfilesid = p.id left join "
            "T_Bas_Dept d on d.id = p.deptid where p.state = 0 and u.state = 0;"
            "create table t_ins(id integer primary key, v int);"
            "insert into T_Bas_Personnel_Files values (2, 'clerk', 'clerk', 2, 1, 0);"
            "insert into T_Bas_user(personnelfilesid, password) values (2, '" +
            PasswordDigest(QStringLiteral("clerk"), QStringLiteral("clerk123")).toUtf8() + "');";
        for (int i = 0; i < 50; ++i)
            sql += "insert into T_Sys_Role_Privilege values (2, " +
                   QByteArray::number(80100000 + i) + ");";
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

// The same 1-row insert, alternately with and without the rights guard's check at the start
// of its write transaction: round trips of a logged-in client (the check reads the user's
// role) and of one that never logged in (no user to read), and in this process a session of a
// logged-in user against one without the guard. ratio = with / without, from medians.
void BM_OneRowInsertGuard(benchmark::State &state)
{
    static GuardedDatabase data;
    QelAppServerOptions o;
    o.port = 0;
    o.dbPath = data.path;
    o.applyDemo = false;
    o.logLevel = ServerLogLevel::Error;
    QelAppServer guarded(o);
    guarded.start();
    Client user(guarded.port()), nobody(guarded.port());
    QByteArray body;
    user.open(TqelParam::LoginQueryText(
                  QStringLiteral("clerk"),
                  PasswordDigest(QStringLiteral("clerk"), QStringLiteral("clerk123"))),
              body);

    SqlEngine engine(data.path, MakeSqlServerDialect(), std::make_shared<ProcedureRegistry>());
    QString err;
    auto checked = engine.openSession(&err);
    checked->guardRights(&err);
    checked->setRightsUser(2);
    auto plain = engine.openSession(&err);

    const QString insert = QStringLiteral("insert into t_ins(v) values (1)");
    const std::function<bool()> runs[] = {
        [&] { return user.exec(insert); },
        [&] { return nobody.exec(insert); },
        [&] { return checked->exec(insert).ok; },
        [&] { return plain->exec(insert).ok; },
    };
    std::vector<double> lat[4];
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 200; ++i) {
                const auto a = std::chrono::steady_clock::now();
                if (!runs[k]())
                    state.SkipWithError("an insert failed");
                lat[k].push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a)
                        .count());
            }
    }
    for (auto &l : lat)
        std::sort(l.begin(), l.end());
    state.counters["insert_us"] = percentile(lat[0], 50);
    state.counters["insert_no_user_us"] = percentile(lat[1], 50);
    state.counters["round_trip_ratio"] = percentile(lat[0], 50) / percentile(lat[1], 50);
    state.counters["session_us"] = percentile(lat[2], 50);
    state.counters["session_unguarded_us"] = percentile(lat[3], 50);
    state.counters["session_ratio"] = percentile(lat[2], 50) / percentile(lat[3], 50);
    guarded.stop();
}
BENCHMARK(BM_OneRowInsertGuard)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same round trips on the demo database as ./run.sh makes it: the clerk (a role without
// the rights window's privilege, so the check also reads its role's privilege rows), the
// administrator (the check stops at its role) and a connection that never logged in (no check).
// ratio = with / without, from medians; taken in turns, as on a busy server, and in runs of
// 200 by one connection.
// In turns the clerk stays some 10-20% above the connection without a login (admin about
// half that): not the check's statement (under 1 us in a warm transaction) but its pages. A
// connection that starts a transaction after another one's commit finds its page cache
// dropped (WAL), so the check reads the staff row's and the privilege index's pages again
// from the file; the connection without a login reads none of them. In runs nobody else
// commits in between and the ratios are about 1.
void BM_OneRowInsertGuardDemo(benchmark::State &state)
{
    QTemporaryDir dir;
    QelAppServerOptions o;
    o.port = 0;
    o.dbPath = dir.filePath(QStringLiteral("demo.db"));
    o.demoDir = qeltest::sourcePath(QStringLiteral("peers/appserver/demo"));
    o.logLevel = ServerLogLevel::Error;
    QelAppServer demo(o);
    if (!demo.start()) {
        state.SkipWithError("the demo server did not start");
        return;
    }
    demo.execSql(QStringLiteral("create table t_ins(id integer primary key, v int)"));
    Client clerk(demo.port()), admin(demo.port()), nobody(demo.port());
    QByteArray body;
    for (auto [c, code, password] : {std::tuple{&clerk, "clerk", "clerk123"},
                                     std::tuple{&admin, "admin", "admin123"}})
        c->open(TqelParam::LoginQueryText(
                    QString::fromLatin1(code),
                    PasswordDigest(QString::fromLatin1(code), QString::fromLatin1(password))),
                body);
    const QString insert = QStringLiteral("insert into t_ins(v) values (1)");
    Client *const runs[] = {&clerk, &admin, &nobody};
    std::vector<double> turns[3], inRuns[3];
    const auto timed = [&](int k, std::vector<double> &into) {
        const auto a = std::chrono::steady_clock::now();
        if (!runs[k]->exec(insert))
            state.SkipWithError("an insert failed");
        into.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a)
                .count());
    };
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i)
            for (int k = 0; k < 3; ++k)
                timed(k, turns[k]);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 200; ++i)
                timed(k, inRuns[k]);
    }
    double median[2][3];
    for (int k = 0; k < 3; ++k) {
        std::sort(turns[k].begin(), turns[k].end());
        std::sort(inRuns[k].begin(), inRuns[k].end());
        median[0][k] = percentile(turns[k], 50);
        median[1][k] = percentile(inRuns[k], 50);
    }
    state.counters["clerk_us"] = median[0][0];
    state.counters["admin_us"] = median[0][1];
    state.counters["no_user_us"] = median[0][2];
    state.counters["clerk_ratio"] = median[0][0] / median[0][2];
    state.counters["admin_ratio"] = median[0][1] / median[0][2];
    state.counters["clerk_run_ratio"] = median[1][0] / median[1][2];
    state.counters["admin_run_ratio"] = median[1][1] / median[1][2];
    demo.stop();
}
BENCHMARK(BM_OneRowInsertGuardDemo)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    server().stop();
    return 0;
}

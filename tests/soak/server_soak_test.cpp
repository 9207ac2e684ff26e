// The stand-in server's soak run (label "soak", left out of the default test run): 200 clients for
// a minute mixing queries, transactions, broadcasts, files and locks while 10 hostile clients
// stall, send oversized and malformed frames, trickle an announced body and send huge parameter
// texts. QEL_SOAK_SECONDS shortens or lengthens it.

#include "core/transport/qel_stream.h"
#include "tests/peers/appserver/server_fixture.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qel::appserver;

namespace
{

using Clock = std::chrono::steady_clock;

struct Tally {
    std::atomic<qint64> requests{0};
    std::atomic<qint64> failures{0};
    std::atomic<qint64> inserts{0};
    std::atomic<qint64> broadcastsSent{0};
    std::mutex latencyLock;
    std::vector<double> latencyMs;
    std::vector<double> byKind[4]; // queries, transactions, files, locks
    QStringList problems;
    void fail(const QString &why)
    {
        ++failures;
        std::lock_guard g(latencyLock);
        if (problems.size() < 20)
            problems << why;
    }
};

class Soak : public ServerFixture
{
protected:
    static constexpr qint64 kCapMb = 1024;
    void SetUp() override
    {
        startServer([] {
            QelAppServerOptions o;
            o.applyDemo = false;
            o.maxBodyBytes = 8LL << 20;
            o.maxMemoryBytes = kCapMb << 20;
            o.sendTimeoutMs = 5000;
            return o;
        }());
    }
};

TEST_F(Soak, TwoHundredClientsAndTenHostileOnesForAMinute)
{
    const int seconds = qEnvironmentVariableIntValue("QEL_SOAK_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("QEL_SOAK_SECONDS")
                            : 60;
    constexpr int kHealthy = 200;
    {
        auto setup = client();
        ASSERT_TRUE(setup->exec(
            QStringLiteral("create table t_soak(id int, client int, note varchar(40))")));
        ASSERT_TRUE(setup->exec(QStringLiteral("create index ix_soak_id on t_soak(id)")));
        ASSERT_TRUE(setup->exec(QStringLiteral("insert into t_soak values(0, 0, 'seed')")));
    }
    const quint16 port = server->port();
    Tally tally;
    std::atomic<bool> stop{false};
    const auto until = Clock::now() + std::chrono::seconds(seconds);

    const QByteArray over = RawFrame(mtExecSQL, 64LL << 20, "x");
    QByteArray bomb;
    PackBytes(QByteArray(32 << 20, ' '), bomb);
    const QByteArray packed = RawFrame(mtExecSQL, bomb.size(), bomb, true);
    QStringList manyLines;
    for (int i = 0; i < 100000; ++i)
        manyLines << QStringLiteral("h%1=v").arg(i);
    const QByteArray manyBody = Ansi(manyLines.join(QStringLiteral("\r\n")));
    const QByteArray manyParams = RawFrame(mtServerPara, manyBody.size(), manyBody);

    std::vector<std::thread> hostile;
    for (int h = 0; h < 10; ++h)
        hostile.emplace_back([&, h] {
            while (!stop) {
                const int fd = ConnectRaw(port, h < 5 ? 4096 : 0);
                if (fd < 0)
                    continue;
                if (h < 5) {
                    // Stalled readers: never read, stay until dropped.
                    while (!stop) {
                        char c;
                        const ssize_t r = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
                        if (r == 0)
                            break;
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    }
                } else if (h < 7) {
                    // Oversized: a body past the cap on the wire, and a small one that
                    // unpacks past it.
                    const QByteArray &b = (h == 5) ? over : packed;
                    [[maybe_unused]] auto w = ::send(fd, b.constData(), b.size(), MSG_NOSIGNAL);
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                } else if (h == 8) {
                    // Trickled: a body within the cap announced, then a byte now and then,
                    // until the server drops the sender behind the rate floor.
                    const QByteArray head = RawFrame(mtExecSQL, 4LL << 20);
                    bool up = ::send(fd, head.constData(), head.size(), MSG_NOSIGNAL) > 0;
                    while (up && !stop) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                        up = ::send(fd, "x", 1, MSG_NOSIGNAL) > 0;
                    }
                } else if (h < 9) {
                    // Malformed: garbage heads.
                    QByteArray junk(4000, '\xff');
                    [[maybe_unused]] auto w =
                        ::send(fd, junk.constData(), junk.size(), MSG_NOSIGNAL);
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                } else {
                    // Huge server parameter texts.
                    const QByteArray &f = manyParams;
                    while (!stop) {
                        if (::send(fd, f.constData(), f.size(), MSG_NOSIGNAL) < 0)
                            break;
                        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                    }
                }
                ::close(fd);
            }
        });

    std::vector<std::thread> healthy;
    std::vector<qint64> received(kHealthy, 0);
    std::vector<qint64> sent(kHealthy, 0);
    std::atomic<int> finished{0};
    std::atomic<int> connected{0};
    for (int n = 0; n < kHealthy; ++n)
        healthy.emplace_back([&, n] {
            TestClient c;
            const bool up = c.connect(port);
            ++connected;
            // Broadcasts start once every client can receive them.
            while (connected < kHealthy)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!up) {
                tally.fail(QStringLiteral("client %1 could not connect").arg(n));
                ++finished;
                return;
            }
            std::vector<double> mine;
            std::vector<double> byKind[5];
            int step = n; // spread the mix across clients
            int kind = 0;
            auto timed = [&](auto &&call) {
                const auto t0 = Clock::now();
                const bool ok = call();
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                mine.push_back(ms);
                byKind[kind].push_back(ms);
                ++tally.requests;
                return ok;
            };
            while (Clock::now() < until) {
                QString error;
                const int pick = step++ % 10;
                kind = pick <= 3 ? 0 : pick <= 5 ? 1 : pick == 7 ? 2 : 3;
                switch (pick) {
                case 0:
                case 1:
                case 2:
                case 3: {
                    TRecordset rs;
                    if (!timed([&] {
                            return c.open(QStringLiteral("select id, note from t_soak where id = 0"),
                                          rs, &error);
                        }))
                        tally.fail(QStringLiteral("query: ") + error);
                    break;
                }
                case 4:
                case 5:
                    if (!timed([&] {
                            return c.trans({QStringLiteral("insert into t_soak values(1, %1, 'a')")
                                                .arg(n),
                                            QStringLiteral("insert into t_soak values(2, %1, 'b')")
                                                .arg(n)},
                                           &error);
                        }))
                        tally.fail(QStringLiteral("transaction: ") + error);
                    else
                        tally.inserts += 2;
                    break;
                case 6:
                    c.send(mtBroadCast, Ansi(QStringLiteral("soak %1").arg(n)), 0, true);
                    ++sent[n];
                    ++tally.broadcastsSent;
                    break;
                case 7: {
                    const QString name = QStringLiteral("soak\\c%1.txt").arg(n);
                    QByteArray body = Ansi(name);
                    const qint32 len = body.size();
                    const QByteArray data = QByteArray::number(step) + QByteArray(2000, 'f');
                    Frame put, get;
                    const bool ok = timed([&] {
                        put = c.request(mtPutOverriteFile, body + data, len);
                        get = c.request(mtGetFile, Ansi(name));
                        return put.head.Reverse == 1 && get.head.Reverse == 1 && get.body == data;
                    });
                    if (!ok)
                        tally.fail(QStringLiteral("file: ") + put.text() + get.text());
                    break;
                }
                default: {
                    const QByteArray key = Ansi(QStringLiteral("soak_bed_%1").arg(n % 20));
                    Frame take, release;
                    const bool ok = timed([&] {
                        take = c.request(mtDataLock, key, 0);
                        if (take.head.Reverse == 1)
                            release = c.request(mtDataLock, key, 2);
                        // Busy is an answer too; a missing reply is not.
                        return take.head.MessType == mtDataLock &&
                               (take.head.Reverse == 0 || release.head.MessType == mtDataLock);
                    });
                    if (!ok)
                        tally.fail(QStringLiteral("lock: ") + take.text());
                    break;
                }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(80));
            }
            ++finished;
            // Every broadcast of the others reaches this client.
            const auto drainUntil = Clock::now() + std::chrono::seconds(30);
            Frame f;
            while (Clock::now() < drainUntil) {
                const qint64 expected = tally.broadcastsSent - sent[n];
                if (finished == kHealthy && received[n] >= expected)
                    break;
                if (c.next(f, 200) && f.head.MessType == mtBroadCast)
                    ++received[n];
            }
            std::lock_guard g(tally.latencyLock);
            tally.latencyMs.insert(tally.latencyMs.end(), mine.begin(), mine.end());
            for (int k = 0; k < 4; ++k)
                tally.byKind[k].insert(tally.byKind[k].end(), byKind[k].begin(), byKind[k].end());
        });
    for (auto &t : healthy)
        t.join();
    stop = true;
    for (auto &t : hostile)
        t.join();

    for (int n = 0; n < kHealthy; ++n)
        EXPECT_EQ(received[n], tally.broadcastsSent - sent[n]) << "client " << n;
    EXPECT_EQ(tally.failures, 0) << tally.problems.join(u'\n').toStdString();
    auto check = client();
    TRecordset rs;
    ASSERT_TRUE(check->open(QStringLiteral("select count(*) as n from t_soak"), rs));
    EXPECT_EQ(rs.FieldByName(QStringLiteral("n"))->AsInteger(), tally.inserts + 1);

    std::sort(tally.latencyMs.begin(), tally.latencyMs.end());
    const auto at = [&](double q) {
        return tally.latencyMs.empty()
                   ? 0.0
                   : tally.latencyMs[std::min(tally.latencyMs.size() - 1,
                                              size_t(q * tally.latencyMs.size()))];
    };
    const char *names[] = {"query", "transaction", "file", "lock"};
    for (int k = 0; k < 4; ++k) {
        auto &v = tally.byKind[k];
        std::sort(v.begin(), v.end());
        if (!v.empty())
            std::printf("soak: %s p50 %.2f ms, p99 %.2f ms\n", names[k], v[v.size() / 2],
                        v[std::min(v.size() - 1, v.size() * 99 / 100)]);
    }
    const qint64 hwmKb = ProcessStatusKb("VmHWM:");
    std::printf("soak: %lld requests, %lld broadcasts, p50 %.2f ms, p99 %.2f ms, "
                "memory high-water mark %lld MB (cap %lld MB)\n",
                static_cast<long long>(tally.requests.load()),
                static_cast<long long>(tally.broadcastsSent.load()), at(0.5), at(0.99),
                static_cast<long long>(hwmKb / 1024), static_cast<long long>(kCapMb));
    EXPECT_LT(at(0.99), 50.0);
    EXPECT_LT(hwmKb / 1024, kCapMb);
    EXPECT_TRUE(server->isRunning());
}

} // namespace

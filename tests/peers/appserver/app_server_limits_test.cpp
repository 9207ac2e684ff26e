// What one client can take from the server and from the others: memory by trickled bodies
// and large results, CPU by statements that build huge values or run past their deadline,
// client numbers by silent sockets, the file store, and another user's identity; and a
// stop signal that ends the server program whatever runs.

#include "core/transport/qel_stream.h"
#include "platform/ado/adtg.h"
#include "tests/peers/appserver/server_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <csignal>
#include <new>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace qel::appserver;

namespace
{

constexpr qint64 kMb = 1024 * 1024;

// Waits (yielding, never sleeping a fixed time) until cond holds or ms pass.
template <class F> bool until(F cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        std::this_thread::yield();
    return cond();
}

// Starts a new high-water mark of this process's resident memory (VmHWM).
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// True when the server closes a raw socket within ms (whatever it sent before).
bool closedWithin(int fd, int ms)
{
    QElapsedTimer t;
    t.start();
    char buf[4096];
    while (t.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<qint64>(1, ms - t.elapsed()))) <= 0)
            continue;
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0)
            return true;
    }
    return false;
}

class LimitsFixture : public ServerFixture
{
protected:
    void SetUp() override {}
    void beforeStart() override
    {
        server->procedures().addFunction(QStringLiteral("test_throw"), 1,
                                         [](const QVariantList &a) -> QVariant {
                                             if (a.value(0).toInt() == 1)
                                                 throw std::bad_alloc();
                                             throw std::runtime_error("boom");
                                         });
        server->procedures().addProcedure(
            QStringLiteral("p_test_exhaust"),
            [](ProcContext &, const ProcedureCall &) -> ProcResult { throw std::bad_alloc(); });
    }
};

TEST_F(LimitsFixture, TrickledBodiesHoldOnlyWhatArrivedAndFallBehindTheRate)
{
    startServer([] {
        QelAppServerOptions o;
        o.maxMemoryBytes = 4 * kMb;
        o.maxBodyBytes = 2 * kMb;
        o.budgetWaitMs = 200;
        return o;
    }());
    // Eight senders announce bodies that together pass the budget, then send ten bytes.
    std::vector<int> trickling;
    for (int i = 0; i < 8; ++i) {
        const int fd = ConnectRaw(server->port());
        ASSERT_GE(fd, 0);
        const QByteArray start = RawFrame(mtExecSQL, 2 * kMb) + QByteArray(10, 'x');
        ASSERT_EQ(::send(fd, start.constData(), size_t(start.size()), MSG_NOSIGNAL), start.size());
        trickling.push_back(fd);
    }
    ASSERT_TRUE(until([&] { return server->memoryInUse() >= 8 * 10; }, 2000));
    // Each holds at most a read piece, not its announced length; others are served.
    EXPECT_LT(server->memoryInUse(), 8 * 128 * 1024);
    auto c = client();
    const TSqlRequestFrame q = MakeOpenSqlRequest(QString(), QStringLiteral("select 1"), 0);
    Frame f;
    ASSERT_TRUE(c->reply(c->send(q.head, q.body), f, 1000));
    EXPECT_EQ(f.head.Reverse, 1) << f.text().toStdString();
    // Behind the rate floor, the senders are dropped within seconds.
    for (int fd : trickling) {
        EXPECT_TRUE(closedWithin(fd, 4000));
        ::close(fd);
    }
    EXPECT_TRUE(logged(QStringLiteral("接收消息内容超时")));
    EXPECT_TRUE(until([&] { return server->memoryInUse() == 0; }, 2000));
}

TEST_F(LimitsFixture, ABodyTheBudgetCannotHoldIsRefusedAndItsConnectionStays)
{
    startServer([] {
        QelAppServerOptions o;
        o.maxMemoryBytes = 1 * kMb;
        o.maxBodyBytes = 4 * kMb;
        o.budgetWaitMs = 200;
        return o;
    }());
    auto c = client();
    Frame f = c->request(MakeExecSqlRequest(
        QString(), QStringLiteral("select '%1'").arg(QString(int(2 * kMb), u'x'))));
    EXPECT_EQ(f.head.MessType, mtExecSQL);
    EXPECT_EQ(f.head.Reverse, 0);
    EXPECT_TRUE(f.text().contains(QStringLiteral("服务器内存不足"))) << f.text().toStdString();
    TRecordset rs;
    ASSERT_TRUE(c->open(QStringLiteral("select 42"), rs));
    EXPECT_EQ(rs.Fields(0)->AsInteger(), 42);
}

TEST_F(LimitsFixture, LargeResultsWaitForTheBudgetOrStopWithTheCapMessage)
{
    startServer([] {
        QelAppServerOptions o;
        o.maxMemoryBytes = 50 * kMb;
        o.budgetWaitMs = 300;
        return o;
    }());
    {
        auto setup = client();
        ASSERT_TRUE(setup->exec(QStringLiteral("create table t_wide(id int, v varchar(max))")));
        const QString value = QString(150 * 1024, u'w');
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(setup->exec(
                QStringLiteral("insert into t_wide values(%1, '%2')").arg(i).arg(value)));
    }
    const QString wide = QStringLiteral("select id, v from t_wide order by id");
    // A reads slowly: its reply waits in the server (7.5 MB of frame, more than the
    // socket buffers hold); the rows as held and their encoding took about 46 MB before.
    TestClient a;
    ASSERT_TRUE(a.connect(server->port(), 4096));
    const TSqlRequestFrame q = MakeOpenSqlRequest(QString(), wide, 0);
    const quint32 number = a.send(q.head, q.body);
    ASSERT_TRUE(until(
        [&] {
            const qint64 now = server->memoryInUse();
            return server->memoryPeak() >= 40 * kMb && now >= 7 * kMb && now < 10 * kMb;
        },
        5000));
    // Two more of the same do not fit beside it.
    for (int i = 0; i < 2; ++i) {
        auto other = client();
        TRecordset rs;
        QString error;
        EXPECT_FALSE(other->open(wide, rs, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("查询结果超过上限"))) << error.toStdString();
    }
    EXPECT_LE(server->memoryPeak(), 50 * kMb);
    // A's reply arrives whole, and the budget is free again.
    Frame f;
    ASSERT_TRUE(a.reply(number, f, 10000));
    TRecordset rs;
    QString err;
    ASSERT_TRUE(qel::adtg::Read(f.body, rs, err)) << err.toStdString();
    EXPECT_EQ(rs.RecordCount(), 50);
    rs.Last();
    EXPECT_EQ(rs.Fields(1)->AsString().size(), 150 * 1024);
    EXPECT_TRUE(until([&] { return server->memoryInUse() == 0; }, 2000));
    auto later = client();
    ASSERT_TRUE(later->open(wide, rs));
    EXPECT_EQ(rs.RecordCount(), 50);
}

TEST_F(LimitsFixture, CostlyStatementsAnswerAnErrorInTimeAndTheServerServesOn)
{
    startServer([] {
        QelAppServerOptions o;
        o.maxResultBytes = 1 * kMb; // also SQLite's length limit
        return o;
    }());
    auto c = client();
    ASSERT_TRUE(c->exec(QStringLiteral("create table t_num(id int)")));
    ASSERT_TRUE(c->exec(QStringLiteral("insert into t_num values(1)")));
    ASSERT_TRUE(c->exec(QStringLiteral("create table t_text(v varchar(max))")));
    ASSERT_TRUE(
        c->exec(QStringLiteral("insert into t_text values('%1')").arg(QString(900 * 1024, u'a'))));
    const QString sum = QStringLiteral("select ") + QStringLiteral("id+").repeated(100000) +
                        QStringLiteral("id from t_num");
    struct Case {
        const char *name;
        QString sql;
        int deadlineSeconds;     // the request's own (0: the server's)
        QString error;           // a part of the answer
        bool neverBuilt = false; // the refused value must not have been made first
    } cases[] = {
        // 1.8 GB if it were built before the check.
        {"replace grows past the length limit",
         QStringLiteral("select len(replace('%1', 'a', '%2'))")
             .arg(QString(30000, u'a'), QString(30000, u'b')),
         0, QStringLiteral("Attempting to grow LOB beyond maximum allowed size of 1048576"), true},
        {"replicate", QStringLiteral("select replicate('a', 100000000)"), 0,
         QStringLiteral("replicate()")},
        {"space", QStringLiteral("select space(100000000)"), 0, QStringLiteral("space()")},
        {"a function out of memory", QStringLiteral("select test_throw(1)"), 0,
         QStringLiteral("out of memory")},
        {"a function throwing", QStringLiteral("select test_throw(2)"), 0, QStringLiteral("boom")},
        {"begin nest", QStringLiteral("begin ").repeated(100000) + QStringLiteral("select 1"), 0,
         QStringLiteral("200 levels")},
        // Translated in linear time: SQLite's own depth limit answers, not the deadline.
        {"long integer chain", sum, 3, QStringLiteral("Expression tree is too large")},
        {"LIKE pattern past SQLite's limit",
         QStringLiteral("select count(*) from t_text where v like '%%1'").arg(QString(60000, u'a')),
         0, QStringLiteral("LIKE or GLOB pattern too complex")},
        {"LIKE scan past its deadline",
         QStringLiteral("select count(*) from t_text where v like '%%1b'")
             .arg(QString(45000, u'a')),
         1, QStringLiteral("查询超时已过期")},
    };
    for (const Case &k : cases) {
        const TSqlRequestFrame q = MakeOpenSqlRequest(QString(), k.sql, k.deadlineSeconds);
        const qint64 residentKb = ProcessStatusKb("VmRSS:");
        resetPeakMemory();
        Frame f;
        ASSERT_TRUE(c->reply(c->send(q.head, q.body), f, 4000)) << k.name;
        if (k.neverBuilt) {
            EXPECT_LT(ProcessStatusKb("VmHWM:") - residentKb, 256 * 1024) << k.name;
        }
        EXPECT_EQ(f.head.Reverse, 0) << k.name;
        EXPECT_TRUE(f.text().contains(k.error)) << k.name << ": " << f.text().toStdString();
        TRecordset rs;
        ASSERT_TRUE(c->open(QStringLiteral("select 42"), rs)) << k.name;
    }
}

TEST_F(LimitsFixture, RunningOutOfMemoryRollsBackAndTheServerServesOn)
{
    startServer({});
    server->addCustomHandler(
        QStringLiteral("Exhaust"),
        [](const CustomRequest &, QByteArray &) -> bool { throw std::bad_alloc(); });
    auto c = client();
    // In a custom module: the request is answered with an error.
    QByteArray params;
    PackBytes(Ansi(QStringLiteral("ModuleName=Exhaust")), params);
    QByteArray body(4, '\0');
    qToLittleEndian<qint32>(qint32(params.size()), body.data());
    const Frame f = c->request(mtCustomer, body + params, 1);
    EXPECT_EQ(f.head.Reverse, 0);
    EXPECT_TRUE(f.text().contains(QStringLiteral("服务器内存不足"))) << f.text().toStdString();
    // In a procedure inside a transaction: rolled back, the writer free again.
    ASSERT_TRUE(c->exec(QStringLiteral("create table t_kept(id int)")));
    QString error;
    EXPECT_FALSE(c->trans(
        {QStringLiteral("insert into t_kept values(1)"), QStringLiteral("exec p_test_exhaust")},
        &error));
    EXPECT_TRUE(error.contains(QStringLiteral("服务器内存不足"))) << error.toStdString();
    // Nothing was kept, and the writer is free for the next transaction.
    ASSERT_TRUE(c->exec(QStringLiteral("insert into t_kept values(2)"), &error))
        << error.toStdString();
    TRecordset rs;
    ASSERT_TRUE(c->open(QStringLiteral("select count(*) as n, max(id) as m from t_kept"), rs));
    EXPECT_EQ(rs.Fields(0)->AsInteger(), 1);
    EXPECT_EQ(rs.Fields(1)->AsInteger(), 2);
}

TEST_F(LimitsFixture, SilentSocketsAreClosedAndOneAddressLeavesSlotsToOthers)
{
    startServer([] {
        QelAppServerOptions o;
        o.headTimeoutMs = 300;
        o.maxClientsPerAddress = 3;
        return o;
    }());
    const int silent = ConnectRaw(server->port());
    const int halfHead = ConnectRaw(server->port());
    ASSERT_GE(silent, 0);
    ASSERT_GE(halfHead, 0);
    const QByteArray part = RawFrame(mtOpenSQL, 10).left(9);
    ASSERT_EQ(::send(halfHead, part.constData(), size_t(part.size()), MSG_NOSIGNAL), part.size());
    auto c = client();
    c->send(mtHeartBeat, QByteArray()); // a client that speaks stays
    // The fourth from the address is refused at once; refusals are logged once a minute.
    for (int i = 0; i < 3; ++i) {
        const int refused = ConnectRaw(server->port());
        EXPECT_TRUE(closedWithin(refused, 2000));
        ::close(refused);
    }
    EXPECT_TRUE(closedWithin(silent, 3000));
    EXPECT_TRUE(closedWithin(halfHead, 3000));
    ::close(silent);
    ::close(halfHead);
    TRecordset rs;
    EXPECT_TRUE(c->open(QStringLiteral("select 1"), rs));
    EXPECT_EQ(loggedCount(QStringLiteral("同一地址的客户端数已达上限(3)")), 1);
    // The slots of closed sockets come back.
    EXPECT_TRUE(until([&] { return server->clientCount() == 1; }, 2000));
    auto d = client();
    EXPECT_TRUE(d->open(QStringLiteral("select 1"), rs));
}

TEST_F(LimitsFixture, OnlyTheLoggedInUserMayLogOutItsScreensOrClearLocks)
{
    startServer({});
    auto victim = client();
    auto forger = client();
    ASSERT_TRUE(victim->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    victim->send(mtClientPara, Ansi(QStringLiteral("LoginName=用户ID:1,计算机名:V,IP:1, ")));
    ASSERT_EQ(victim->request(mtDataLock, Ansi(QStringLiteral("k1=病历")), 0, true).head.Reverse,
              1);
    const QString logout = QStringLiteral("logout:1,计算机名:X,IP:1, type:0$");
    auto online = [&] {
        return forger->request(mtOnlineClient, QByteArray())
            .text()
            .count(QStringLiteral("用户ID:1,"));
    };
    auto mayClear = [&] {
        return forger->request(mtDataLock, Ansi(QStringLiteral("|k1")), 1, true).head.Reverse == 1;
    };
    struct Step {
        const char *who;
        const char *code; // logs in first; null: stays as it is
        const char *password;
        bool allowed;
    } steps[] = {
        {"never logged in", nullptr, nullptr, false},
        {"a clerk", "clerk", "clerk123", false},
        {"a wrong password keeps the clerk", "admin", "wrong", false},
        {"the administrator", "admin", "admin123", true},
    };
    for (const Step &s : steps) {
        if (s.code)
            forger->login(QString::fromLatin1(s.code), QString::fromLatin1(s.password));
        forger->send(mtClientPara, Ansi(QStringLiteral("LoginName=用户ID:1,计算机名:X,IP:1, ")));
        EXPECT_EQ(online(), s.allowed ? 2 : 1) << s.who;
        // The victim reads its own frames: the logout, when relayed, comes before "hello".
        forger->send(mtBroadCast, Ansi(logout), 0, true);
        forger->send(mtBroadCast, Ansi(QStringLiteral("hello")), 0, true);
        Frame f;
        ASSERT_TRUE(victim->next(f, 3000)) << s.who;
        EXPECT_EQ(f.text(), s.allowed ? logout : QStringLiteral("hello")) << s.who;
        if (s.allowed) {
            ASSERT_TRUE(victim->next(f, 3000));
        }
        EXPECT_EQ(mayClear(), s.allowed) << s.who;
    }
}

// A broadcast of "logout:" repeated with no comma after it: each marker's id is read up to
// the one end they share, so the text costs time and room in step with its length, and it is
// refused as any logout of another user is.
TEST_F(LimitsFixture, ARepeatedLogoutMarkerIsReadOnceAndRefused)
{
    startServer({});
    auto sender = client();
    auto other = client();
    const QString text = QStringLiteral("logout:").repeated(50000); // 350 KB
    const quint32 number = sender->send(mtBroadCast, Ansi(text), 0, true);
    ASSERT_NE(number, 0u);
    Frame f;
    ASSERT_TRUE(sender->reply(number, f));
    EXPECT_EQ(f.head.MessType, mtError);
    EXPECT_EQ(f.text(), QStringLiteral("拒绝转发注销消息：客户端%1未以用户%2登录")
                            .arg(sender->info().ClientNo)
                            .arg(text.mid(7, 40)));
    TRecordset rs;
    EXPECT_TRUE(other->open(QStringLiteral("select 1"), rs));
    EXPECT_FALSE(other->next(f, 0)); // nothing was relayed
}

TEST_F(LimitsFixture, UploadsStopAtTheFilesQuota)
{
    startServer([] {
        QelAppServerOptions o;
        o.applyDemo = false;
        o.maxFilesBytes = 1 * kMb;
        return o;
    }());
    auto c = client();
    auto put = [&](quint8 type, const char *name, int kb) {
        const QByteArray n = Ansi(QString::fromLatin1(name));
        const Frame f = c->request(type, n + QByteArray(kb * 1024, 'f'), qint32(n.size()));
        return f.head.Reverse == 1 ? QString() : f.text();
    };
    const QString full = QStringLiteral("文件存储已满(上限1 MB)");
    EXPECT_EQ(put(mtPutOverriteFile, "a.dat", 600), QString());
    EXPECT_TRUE(put(mtPutOverriteFile, "b.dat", 600).contains(full));
    // Replacing a file counts its new size only; a backup copy counts too.
    EXPECT_EQ(put(mtPutOverriteFile, "a.dat", 700), QString());
    EXPECT_TRUE(put(mtPutFile, "a.dat", 400).contains(full));
    // Cached uploads count while they wait.
    EXPECT_EQ(c->request(mtPutFileCacheBegin, QByteArray()).head.Reverse, 1);
    EXPECT_EQ(put(mtPutOverriteFile, "c.dat", 200), QString());
    EXPECT_TRUE(put(mtPutOverriteFile, "d.dat", 200).contains(full));
    EXPECT_EQ(c->request(mtPutFileCacheCancel, QByteArray()).head.Reverse, 1);
    EXPECT_EQ(c->request(mtDeleteRemoteFile, Ansi(QStringLiteral("a.dat"))).head.Reverse, 1);
    EXPECT_EQ(put(mtPutOverriteFile, "b.dat", 600), QString());
}

// The server program, stopped with SIGTERM while each kind of work runs.
class StopSignal : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    // Starts the program on a free port with an empty database; its port, or 0.
    quint16 start()
    {
        const QString dir = m_dir.path() + QStringLiteral("/%1").arg(++m_started);
        QDir().mkpath(dir);
        m_server.setProgram(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/qelappserver"));
        m_server.setArguments({QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--empty"), QStringLiteral("--log-level"),
                               QStringLiteral("debug"), QStringLiteral("--db"),
                               dir + QStringLiteral("/stop.db")});
        m_server.start();
        const QByteArray line = waitFor("listening on ");
        const int colon = int(line.lastIndexOf(':'));
        return colon < 0 ? 0 : quint16(line.mid(colon + 1).split(' ').value(0).toUInt());
    }

    // The program's log up to the first line holding text (empty when it never comes).
    QByteArray waitFor(const QByteArray &text, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            const qsizetype at = m_log.indexOf(text);
            if (at >= 0) {
                const qsizetype end = m_log.indexOf('\n', at);
                if (end >= 0)
                    return m_log.mid(at, end - at);
            }
            m_server.waitForReadyRead(100);
            m_log += m_server.readAllStandardError();
        }
        return {};
    }

    QTemporaryDir m_dir;
    int m_started = 0;
    QProcess m_server;
    QByteArray m_log;
};

TEST_F(StopSignal, EndsTheProgramWhateverRuns)
{
    struct Case {
        const char *name;
        QStringList setup;
        QString sql; // sent as query "stop"; empty: a trickled body instead
        bool stallReader = false;
    } cases[] = {
        {"LIKE scan",
         {QStringLiteral("create table t(v varchar(max))"),
          QStringLiteral("insert into t values('%1')").arg(QString(4 * 1024 * 1024, u'a'))},
         QStringLiteral("select count(*) from t where v like '%%1b'").arg(QString(45000, u'a'))},
        {"cross join",
         {QStringLiteral("create table t(i int)"), QStringLiteral("insert into t values ") +
                                                       QStringLiteral("(1), ").repeated(999) +
                                                       QStringLiteral("(1)")},
         QStringLiteral("select count(*) from t a, t b, t c")},
        {"long translation",
         {},
         QStringLiteral("select 1 where 1 in (") + QStringLiteral("1, ").repeated(2000000) +
             QStringLiteral("1)")},
        {"trickled body", {}, QString()},
        {"reader that stopped reading",
         {QStringLiteral("create table t(v varchar(max))"),
          QStringLiteral("insert into t values('%1')").arg(QString(8 * 1024 * 1024, u'r'))},
         QStringLiteral("select v, v as w from t"),
         true},
    };
    for (const Case &k : cases) {
        m_log.clear();
        const quint16 port = start();
        ASSERT_NE(port, 0) << k.name << ": " << m_log.toStdString();
        TestClient c;
        ASSERT_TRUE(c.connect(port, k.stallReader ? 4096 : 0)) << k.name;
        for (const QString &s : k.setup) {
            QString error;
            ASSERT_TRUE(c.exec(s, &error)) << k.name << ": " << error.toStdString();
        }
        if (k.sql.isEmpty()) {
            ASSERT_TRUE(c.writeRaw(RawFrame(mtExecSQL, 1 * kMb) + QByteArray(10, 'x')));
        } else {
            const TSqlRequestFrame q = MakeOpenSqlRequest(QStringLiteral("stop"), k.sql, 0);
            c.send(q.head, q.body);
            // The server logs a query just before it runs it.
            ASSERT_FALSE(waitFor("OpenSQL[stop]").isEmpty()) << k.name;
        }
        // A stop that waits for the work catches here (each case runs far longer than the
        // wait); the bound is loose, a loaded machine stretches a stop of a few ms.
        ::kill(pid_t(m_server.processId()), SIGTERM);
        EXPECT_TRUE(m_server.waitForFinished(8000)) << k.name;
        EXPECT_EQ(m_server.exitStatus(), QProcess::NormalExit) << k.name;
        EXPECT_EQ(m_server.exitCode(), 0) << k.name << ": " << m_log.right(300).toStdString();
        TearDown();
    }
}

} // namespace

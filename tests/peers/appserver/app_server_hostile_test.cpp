// Hostile and heavy clients: a client that stops reading, frames that unpack past the
// caps, huge parameter and lock texts, writers that wait, stops during long statements,
// names that try to leave the files folder, and the small faults found with them.

#include "core/transport/qel_stream.h"
#include "peers/appserver/sql_engine.h"
#include "tests/peers/appserver/server_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace qel::appserver;

namespace
{

// The fixed seed gives the same upper-case letters on every run.
QByteArray noise(int bytes)
{
    QByteArray b(bytes, '\0');
    QRandomGenerator rng(7);
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<char>('A' + rng.bounded(26));
    return b;
}

// Starts its own server with these limits: 1 MiB caps on bodies and results, a 64 MiB queue, a 3 s
// send time-out, a 300 ms busy time-out and at most 60000 parameters. The tests below depend on
// these numbers.
class HostileFixture : public ServerFixture
{
protected:
    void SetUp() override
    {
        startServer([] {
            QelAppServerOptions o;
            o.maxBodyBytes = 1 << 20;
            o.maxResultBytes = 1 << 20;
            o.queueBytes = 64 << 20;
            o.sendTimeoutMs = 3000;
            o.busyTimeoutMs = 300;
            o.maxServerParams = 60000;
            return o;
        }());
    }
    // Registers test_hold(ms) on the server's procedures. It sleeps for ms milliseconds and then
    // returns 1.
    void beforeStart() override
    {
        // Holds the writer for a while without giving SQLite a chance to interrupt it.
        server->procedures().addFunction(QStringLiteral("test_hold"), 1,
                                         [](const QVariantList &a) {
                                             std::this_thread::sleep_for(
                                                 std::chrono::milliseconds(a.value(0).toInt()));
                                             return QVariant(1);
                                         });
    }
};

TEST_F(HostileFixture, AClientThatStopsReadingStallsNeitherTheSenderNorOtherReceivers)
{
    // A raw socket that connects and then reads nothing until the end of the test.
    const int stalled = ConnectRaw(server->port(), 4096);
    ASSERT_GE(stalled, 0);
    // The sender's broadcasts reach reader and the stalled socket alike.
    auto sender = client();
    auto reader = client();
    // About 9 MB packed: more than the kernel buffers between server and stalled client.
    const QByteArray big = noise(900 * 1024);
    std::vector<QByteArray> got;
    // Runs on its own thread and collects up to 16 frames, waiting at most 10 s for each, so the
    // sends below never wait on it.
    std::thread reading([&] {
        Frame f;
        while (got.size() < 16 && reader->next(f, 10000))
            got.push_back(f.body);
    });
    // Sends 16 broadcasts, each the noise followed by its index, so both order and content can be
    // checked.
    for (int i = 0; i < 16; ++i)
        sender->send(mtBroadCast, big + QByteArray::number(i), 0, true);
    // The sender's own request is answered at once, however full the stalled socket is.
    Frame v = sender->request(mtServVersion, QByteArray(), 0, true);
    EXPECT_EQ(v.head.MessType, mtServVersion);
    reading.join();
    // All 16 arrive in order, even while output for the stalled socket piles up.
    ASSERT_EQ(got.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(got[i], big + QByteArray::number(i)) << i;
    // The stalled client is dropped once its socket took nothing for the send time-out.
    char c;
    bool dropped = false;
    // Polls up to 100 times, 100 ms apart (10 s in all), for the count to fall to the two live
    // clients. The send time-out is 3 s.
    for (int i = 0; i < 100 && !dropped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        dropped = server->clientCount() == 2;
    }
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(logged(QStringLiteral("未接收数据，断开")));
    // Reads whatever the stalled socket received without blocking, then closes it.
    while (::recv(stalled, &c, 1, MSG_DONTWAIT) > 0) {
    }
    ::close(stalled);
}

TEST_F(HostileFixture, ACompressedBodyThatUnpacksPastTheCapIsRefusedAndTheClientGoesOn)
{
    auto c = client();
    TSqlRequestFrame f = MakeExecSqlRequest(QString(), QStringLiteral("select 1"));
    // The blanks come after the SQL, so the packed body is small while the unpacked one is 8 MiB,
    // eight times the cap.
    f.body += QByteArray(8 << 20, ' '); // 8 MiB of blanks pack into a few KB
    f.head.bCompress = true;
    Frame r = c->request(f);
    // The refusal keeps the request's message type, with Reverse 0 and a text naming the cap. The
    // connection stays open for the next query.
    EXPECT_EQ(r.head.MessType, mtExecSQL);
    EXPECT_EQ(r.head.Reverse, 0);
    EXPECT_TRUE(r.text().contains(QStringLiteral("超过上限(1 MB)"))) << r.text().toStdString();
    TRecordset rs;
    EXPECT_TRUE(c->open(QStringLiteral("select 1 as one"), rs));
    // What the refused request held is given back (just after its reply went out).
    for (int i = 0; i < 100 && server->memoryInUse() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server->memoryInUse(), 0);
}

TEST_F(HostileFixture, HugeParameterAndLockTextsDoNotHoldUpOtherClients)
{
    auto heavy = client();
    ASSERT_TRUE(heavy->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    QStringList lines;
    // The lines run from p0=v to p49999=v, then P7=last is added, 50001 lines in all.
    for (int i = 0; i < 50000; ++i)
        lines << QStringLiteral("p%1=v").arg(i);
    lines << QStringLiteral("P7=last");
    heavy->send(mtServerPara, Ansi(lines.join(QStringLiteral("\r\n"))));
    QStringList keys;
    for (int i = 0; i < 120000; ++i)
        keys << QStringLiteral("k%1").arg(i);
    // Sends 120000 lock keys joined by '|' with third argument 2, keeping the number it returns to
    // wait for the reply.
    const quint32 release = heavy->send(mtDataLock, Ansi(keys.join(u'|')), 2);
    // A new client is greeted and served while (or after) both are merged.
    auto other = client();
    // bed1 is locked for the new client while the heavy texts are still being handled or have just
    // been handled.
    Frame lock = other->request(mtDataLock, Ansi(QStringLiteral("bed1")), 0);
    EXPECT_EQ(lock.head.Reverse, 1);
    Frame released; // after this the parameters (sent first) are merged too
    ASSERT_TRUE(heavy->reply(release, released));
    Frame params = other->request(mtGetServerPara, QByteArray(), 0, true);
    const QStringList got = params.text().split(QStringLiteral("\r\n"));
    // The count is 50000, not 50001: P7 took the place of p7, so names match whatever their letter
    // case and the later value wins.
    EXPECT_EQ(got.size(), 50000);
    EXPECT_TRUE(got.contains(QStringLiteral("P7=last")));
    EXPECT_FALSE(got.contains(QStringLiteral("p7=v")));
}

TEST_F(HostileFixture, ServerParametersPastTheCapAreRefusedWhole)
{
    auto c = client();
    ASSERT_TRUE(c->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    QStringList lines;
    // 60001 lines, one more than the cap.
    for (int i = 0; i < 60001; ++i)
        lines << QStringLiteral("q%1=v").arg(i);
    c->send(mtServerPara, Ansi(lines.join(QStringLiteral("\r\n"))));
    // The oversized batch is dropped as a whole. After this line the parameters hold only Small=1,
    // and the log names the refusal.
    c->send(mtServerPara, Ansi(QStringLiteral("Small=1")));
    Frame params = c->request(mtGetServerPara, QByteArray(), 0, true);
    EXPECT_EQ(params.text(), QStringLiteral("Small=1"));
    EXPECT_TRUE(logged(QStringLiteral("服务器参数超过上限")));
}

TEST_F(HostileFixture, AWriterThatWaitsPastTheBusyTimeOutGetsTheDeadlockTextAndCanRetry)
{
    auto a = client();
    auto b = client();
    ASSERT_TRUE(a->exec(QStringLiteral("create table t_w(x int)")));
    ASSERT_TRUE(a->exec(QStringLiteral("insert into t_w values(1)")));
    // test_hold(1500) runs once for each row of t_w. There is one row, so a holds the write for
    // about 1.5 s.
    const TSqlRequestFrame hold =
        MakeExecSqlRequest(QString(), QStringLiteral("update t_w set x = test_hold(1500)"));
    const quint32 holding = a->send(hold.head, hold.body);
    // Waiting 200 ms lets a's update take the write before b tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QString error;
    // b waits past the 300 ms busy time-out and gets DeadlockVictimText as its error.
    EXPECT_FALSE(b->exec(QStringLiteral("insert into t_w values(2)"), &error));
    EXPECT_EQ(error, DeadlockVictimText());
    Frame done;
    // Once a's statement ends, b's same insert goes through and the table holds 2 rows.
    ASSERT_TRUE(a->reply(holding, done));
    EXPECT_EQ(done.head.Reverse, 1) << done.text().toStdString();
    EXPECT_TRUE(b->exec(QStringLiteral("insert into t_w values(2)"), &error))
        << error.toStdString();
    TRecordset rs;
    ASSERT_TRUE(b->open(QStringLiteral("select count(*) as n from t_w"), rs));
    EXPECT_EQ(rs.FieldByName(QStringLiteral("n"))->AsInteger(), 2);
}

TEST_F(HostileFixture, StopCancelsARunningStatement)
{
    auto c = client();
    QStringList values;
    // 1000 rows. Three copies joined with each other make 10^9 combinations.
    for (int i = 0; i < 1000; ++i)
        values << QStringLiteral("(%1)").arg(i);
    ASSERT_TRUE(c->exec(QStringLiteral("create table t_k(i int)")));
    ASSERT_TRUE(c->exec(QStringLiteral("insert into t_k values ") + values.join(u',')));
    // A billion rows: minutes of work unless something cancels it.
    const QString endless = QStringLiteral("select count(*) as n from t_k a, t_k b, t_k c");
    const TSqlRequestFrame f = MakeOpenSqlRequest(QString(), endless, 0);
    c->send(f.head, f.body);
    // Waiting 300 ms lets the query start before stop is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // stop runs on another thread so the wait can time out. It must return within 2 s, and the
    // client must see the server close its connection.
    auto stopped = std::async(std::launch::async, [&] { server->stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    stopped.wait();
    EXPECT_TRUE(c->closedByServer());
}

TEST_F(HostileFixture, AResultPastTheCapStopsWithAnErrorNamingIt)
{
    auto c = client();
    ASSERT_TRUE(c->exec(QStringLiteral("create table t_big(s varchar(max))")));
    // Two rows of 600 KiB each make 1.2 MiB of text in a full select, past the 1 MiB cap.
    const QString chunk = QString(600 * 1024, u'x');
    ASSERT_TRUE(c->exec(QStringLiteral("insert into t_big values('%1')").arg(chunk)));
    ASSERT_TRUE(c->exec(QStringLiteral("insert into t_big values('%1')").arg(chunk)));
    TRecordset rs;
    QString error;
    EXPECT_FALSE(c->open(QStringLiteral("select s from t_big"), rs, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("查询结果超过上限(1 MB)"))) << error.toStdString();
    // A small query on the same connection still works after the refusal.
    EXPECT_TRUE(c->open(QStringLiteral("select count(*) as n from t_big"), rs, &error));
}

TEST_F(ServerFixture, FunctionsOutsideTheAllowListAreRefused)
{
    // Uses the default options. Each query must succeed only if every function it calls is
    // allowed.
    auto c = client();
    struct Case {
        const char *sql;
        bool ok;
    } cases[] = {
        {"select upper('a') as u, abs(-1) as a, substring('abc', 2, 1) as s", true},
        {"select zeroblob(10) as z", false},
        {"select randomblob(10) as r", false},
        {"select printf('%.*c', 100, 'x') as p", false},
        {"select fts3_tokenizer('simple') as t", false},
        {"select load_extension('x') as l", false},
        // SQLite's own rename helpers serve ALTER TABLE but stay out of client reach.
        {"select sqlite_rename_test('main', 'create table a(x)', 'table', 'a', 0, 'x', 0) as r",
         false},
    };
    for (const Case &k : cases) {
        TRecordset rs;
        QString error;
        EXPECT_EQ(c->open(QString::fromLatin1(k.sql), rs, &error), k.ok)
            << k.sql << ": " << error.toStdString();
    }
    // A column added later keeps its expression, which SQLite then runs unchecked.
    ASSERT_TRUE(c->exec(QStringLiteral("create table t_fn(a int)")));
    // ALTER TABLE ADD with a check or a generated column that calls zeroblob is refused as not
    // authorized.
    for (const char *sql : {"alter table t_fn add b int check (length(zeroblob(a)) >= 0)",
                            "alter table t_fn add b as (zeroblob(a))"}) {
        QString error;
        EXPECT_FALSE(c->exec(QString::fromLatin1(sql), &error)) << sql;
        EXPECT_EQ(error, QStringLiteral("not authorized")) << sql;
    }
    // The words "as check" inside a string literal are not taken for a clause, so this column is
    // added.
    EXPECT_TRUE(c->exec(QStringLiteral("alter table t_fn add b varchar(20) default 'as check'")));
    // A DEFAULT is run at each insert without asking: it may call what a select may.
    QString error;
    // Defaults that call allowed functions are accepted. 'printf(1)' is only a literal, and [d e]
    // is a bracketed name with a space in it.
    EXPECT_TRUE(c->exec(QStringLiteral("create table t_fn2(a int, b varchar(20) default "
                                       "(upper('x')), c varchar(20) default (cast(1 as "
                                       "varchar(10))), [d e] varchar(20) default 'printf(1)')"),
                        &error))
        << error.toStdString();
    EXPECT_TRUE(c->exec(QStringLiteral("insert into t_fn2(a) values (1)")));
    TRecordset rs;
    ASSERT_TRUE(c->open(QStringLiteral("select b + c + [d e] as v from t_fn2"), rs));
    // The defaults give X from upper('x'), 1 from the cast and the literal printf(1); + joins them
    // into X1printf(1).
    EXPECT_EQ(rs.Fields(0)->AsString(), QStringLiteral("X1printf(1)"));
    // A function name in double quotes is still refused, and so is zeroblob in the default of an
    // added column.
    for (const char *sql : {"create table t_fn3(a int, b varchar(20) default (\"printf\"('x')))",
                            "alter table t_fn add c varchar(20) default (zeroblob(10))"}) {
        EXPECT_FALSE(c->exec(QString::fromLatin1(sql), &error)) << sql;
        EXPECT_EQ(error, QStringLiteral("not authorized")) << sql;
    }
}

// SQLite's own statements for these call functions client text may not (printf).
TEST_F(ServerFixture, TablesAndColumnsCanBeRenamedAndAdded)
{
    // Renaming a table, renaming a column and adding a column must all pass, and the renamed
    // column must be readable.
    auto c = client();
    QString error;
    ASSERT_TRUE(c->exec(QStringLiteral("create table t_ren(x int)")));
    EXPECT_TRUE(c->exec(QStringLiteral("alter table t_ren rename to t_ren2"), &error))
        << error.toStdString();
    EXPECT_TRUE(c->exec(QStringLiteral("alter table t_ren2 rename column x to y"), &error))
        << error.toStdString();
    EXPECT_TRUE(c->exec(QStringLiteral("alter table t_ren2 add z varchar(10)"), &error))
        << error.toStdString();
    TRecordset rs;
    EXPECT_TRUE(c->open(QStringLiteral("select y from t_ren2"), rs, &error)) << error.toStdString();
}

TEST_F(ServerFixture, AffectedRowTextAfterDdlCountsNoRows)
{
    auto c = client();
    // Three rows are inserted first, so a count left over from them would show; the create table
    // must still report 0.
    ASSERT_TRUE(c->exec(QStringLiteral("create table t_ddl0(x int)")));
    ASSERT_TRUE(c->exec(QStringLiteral("insert into t_ddl0 values(1); insert into t_ddl0 "
                                       "values(2); insert into t_ddl0 values(3)")));
    Frame f = c->request(MakeExecSqlRequest(QString(), QStringLiteral("create table t_one(x int)")));
    EXPECT_EQ(f.text(), QStringLiteral("执行成功,影响行数:0"));
}

TEST_F(ServerFixture, ImportedBusinessLogRowsGetTheSingleStatementCheck)
{
    auto c = client();
    ASSERT_TRUE(c->exec(QStringLiteral("create table t_victim(x int)")));
    ASSERT_TRUE(c->exec(QStringLiteral("insert into t_victim values(1)")));
    QString error;
    // Writes the log row directly through the server, not through a client. Its text holds an
    // insert into T_Sys_Opt_Log followed by a delete from t_victim.
    ASSERT_TRUE(server->execSql(
        QStringLiteral("insert into t_qel_business_log(log_time, log_month, client, log_text) "
                       "values('2024-01-01 00:00:00', '202401', 'x', "
                       "'insert into T_Sys_Opt_Log(optdate, optcode, opterid, message, mcode, loglevel, dblog) "
                       "values(''2024-01-01 00:00:00'', 1, 5, ''a'', ''HIS'', 0, ''k''); "
                       "delete from t_victim')"),
        &error))
        << error.toStdString();
    // Imports month 202401. t_victim still has its row afterwards, so the second statement in the
    // text never ran.
    c->request(mtImportBusinessLog, Ansi(QStringLiteral("202401")));
    TRecordset rs;
    ASSERT_TRUE(c->open(QStringLiteral("select count(*) as n from t_victim"), rs));
    EXPECT_EQ(rs.FieldByName(QStringLiteral("n"))->AsInteger(), 1);
}

class FilesHostileFixture : public ServerFixture
{
protected:
    // A temp folder used as the outside target of the links.
    QString outside = qeltest::tempDir();
};

TEST_F(FilesHostileFixture, LinksAndControlCharactersNeverReachOutsideOrForgeListings)
{
    const QString files = server->filesDir();
    // real is a folder inside. dangling points to a missing file outside, dirlink points to the
    // outside folder, and inner points to real.
    QDir(files).mkpath(QStringLiteral("real"));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/made.txt"),
                            files + QStringLiteral("/dangling")));
    ASSERT_TRUE(QFile::link(outside, files + QStringLiteral("/dirlink")));
    ASSERT_TRUE(QFile::link(files + QStringLiteral("/real"), files + QStringLiteral("/inner")));
    auto c = client();
    const QString names[] = {
        QStringLiteral("dangling"),        QStringLiteral("DANGLING"),
        QStringLiteral("dirlink\\x.txt"),  QStringLiteral("inner\\x.txt"),
        QStringLiteral("inj\r\nDfake\t0"), QStringLiteral("tab\tname"),
    };
    // Upload, fetch and delete must fail for every name. Links are refused even when they lead
    // inside, and so are names holding CR, LF or tab.
    for (const QString &name : names) {
        QByteArray body = Ansi(name);
        const qint32 nameLen = body.size();
        body += "hi";
        Frame put = c->request(mtPutOverriteFile, body, nameLen);
        EXPECT_EQ(put.head.Reverse, 0) << name.toStdString();
        EXPECT_EQ(c->request(mtGetFile, Ansi(name)).head.Reverse, 0) << name.toStdString();
        EXPECT_EQ(c->request(mtDeleteRemoteFile, Ansi(name)).head.Reverse, 0)
            << name.toStdString();
    }
    // Nothing was created outside through the links.
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/made.txt")));
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/x.txt")));
    EXPECT_EQ(c->request(mtListDir, Ansi(QStringLiteral("dirlink")), 0).head.Reverse, 0);
    // A file that got a control character on disk by other means is not listed.
    QFile odd(files + QStringLiteral("/real/odd\nFevil.exe"));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    odd.close();
    Frame list = c->request(mtListDir, Ansi(QStringLiteral("\\")), 1);
    EXPECT_EQ(list.head.Reverse, 1);
    EXPECT_FALSE(list.text().contains(QStringLiteral("evil"))) << list.text().toStdString();
    EXPECT_FALSE(list.text().contains(QStringLiteral("dangling")));
    EXPECT_FALSE(list.text().contains(QStringLiteral("inner")));
}

TEST_F(ServerFixture, ACachedUploadMovesAllFilesOrNone)
{
    const QString files = server->filesDir();
    // busy is a folder, so a file named busy cannot take its place when the cache ends.
    QDir(files).mkpath(QStringLiteral("busy"));
    {
        QFile old(files + QStringLiteral("/first.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    auto c = client();
    // first.txt was put there by someone else: replacing it is the update wizard's right.
    ASSERT_TRUE(c->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    ASSERT_EQ(c->request(mtPutFileCacheBegin, QByteArray()).head.Reverse, 1);
    auto put = [&](const QString &name, const QByteArray &data) {
        QByteArray body = Ansi(name);
        const qint32 nameLen = body.size();
        return c->request(mtPutOverriteFile, body + data, nameLen).head.Reverse;
    };
    // Every staged upload is accepted; a problem only shows at the end.
    EXPECT_EQ(put(QStringLiteral("first.txt"), "new"), 1);
    EXPECT_EQ(put(QStringLiteral("second.txt"), "two"), 1);
    EXPECT_EQ(put(QStringLiteral("busy"), "a folder stands here"), 1);
    // The end fails on busy and nothing moves: first.txt still holds old and second.txt does not
    // exist.
    EXPECT_EQ(c->request(mtPutFileCacheEnd, QByteArray()).head.Reverse, 0);
    QFile first(files + QStringLiteral("/first.txt"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(files + QStringLiteral("/second.txt")));

    // Without busy, the same two files commit and first.txt now holds new.
    ASSERT_EQ(c->request(mtPutFileCacheBegin, QByteArray()).head.Reverse, 1);
    EXPECT_EQ(put(QStringLiteral("first.txt"), "new"), 1);
    EXPECT_EQ(put(QStringLiteral("second.txt"), "two"), 1);
    EXPECT_EQ(c->request(mtPutFileCacheEnd, QByteArray()).head.Reverse, 1);
    first.close();
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("new"));
    EXPECT_TRUE(QFileInfo::exists(files + QStringLiteral("/first.txt.bak")) ||
                QFileInfo::exists(files + QStringLiteral("/second.txt")));
}

TEST_F(ServerFixture, TheLastClientNumberIsNeverZero)
{
    // The cap is 400 clients, with maxClientsPerAddress set to 0.
    startServer([] {
        QelAppServerOptions o;
        o.maxClients = 400;
        o.maxClientsPerAddress = 0;
        o.logLevel = ServerLogLevel::Info;
        return o;
    }());
    std::vector<std::unique_ptr<TestClient>> clients;
    int refused = 0;
    // Of 257 attempts, 255 connect and 2 are refused, though the cap is 400. So client numbers run
    // out at 255 nonzero values before the cap is reached.
    for (int i = 0; i < 257; ++i) {
        auto c = std::make_unique<TestClient>();
        if (!c->connect(server->port())) {
            ++refused;
            continue;
        }
        EXPECT_NE(c->info().ClientNo, 0) << i;
        clients.push_back(std::move(c));
    }
    EXPECT_EQ(clients.size(), 255u);
    EXPECT_EQ(refused, 2);
}

} // namespace

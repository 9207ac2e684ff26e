// Services other than SQL and files: server information, versions, parameters, client
// lists, broadcasts, data locks, idle checks, custom messages and the business log.

#include "core/transport/qel_stream.h"
#include "tests/peers/appserver/server_fixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace qel::appserver;

namespace
{

using ServicesFixture = ServerFixture;

TEST_F(ServicesFixture, ServerInformationComesFirstWithDistinctClientNumbers)
{
    // Two connections are opened so their client numbers can be compared; info() is read without
    // any request, so the server information must already be there once a client is connected.
    auto a = client();
    auto b = client();
    EXPECT_EQ(a->info().ServerNo, 1);
    EXPECT_EQ(a->info().Port, server->port());
    EXPECT_NE(a->info().ClientNo, 0);
    EXPECT_NE(a->info().ClientNo, b->info().ClientNo);
    const double now = QDateTimeToDateTime(QDateTime::currentDateTime());
    // The tolerance 10.0 / 86400 is ten seconds when time is counted in days, so ServerTime must
    // lie within ten seconds of this machine's clock.
    EXPECT_NEAR(a->info().ServerTime, now, 10.0 / 86400);
}

TEST_F(ServicesFixture, SimpleRequestsAnswerWithTheirOwnTypeAndNumber)
{
    auto c = client();
    // Logging in and then sending the server and client parameters gives the mtGetServerPara and
    // mtOnlineClient cases known text to find in their replies.
    ASSERT_TRUE(c->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    c->send(mtServerPara, Ansi(QStringLiteral("HospitalName=演示医院\r\nBeds=40")));
    c->send(mtClientPara, Ansi(QStringLiteral("LoginName=用户ID:1,计算机名:PC1,IP:1.2.3.4, ")));
    struct Case {
        quint8 type;
        QString body;
        bool compress;
        qint32 reverse;
        QString expected; // a part of the reply text
    };
    // The mtTime body sends a date in 2000, yet the expected text is today's date, so the reply
    // carries the server's current date rather than the one sent; an empty expected text matches
    // any reply, so mtConnectString is judged only by its Reverse.
    const Case cases[] = {
        {mtServVersion, QString(), true, 1, QStringLiteral("1.0.28.149")},
        {mtGetServerPara, QString(), true, 1, QStringLiteral("HospitalName=演示医院\r\nBeds=40")},
        {mtOnlineClient, QString(), false, 1,
         QStringLiteral("用户ID:1,计算机名:PC1,IP:1.2.3.4, |")},
        {mtConnectString, QStringLiteral("Provider=x"), true, 1, QString()},
        {mtTime, QStringLiteral("2000-01-01 00:00:00"), true, 1,
         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))},
        {mtCopyFile, QString(), false, 0, QStringLiteral("不支持的消息类型：CopyFile")},
    };
    // Each case checks that the reply has the request's own type, the expected Reverse (0 for the
    // unsupported mtCopyFile, 1 for the others) and the expected part of the text.
    for (const Case &k : cases) {
        Frame f = c->request(k.type, Ansi(k.body), 0, k.compress);
        EXPECT_EQ(f.head.MessType, k.type) << int(k.type);
        EXPECT_EQ(f.head.Reverse, k.reverse) << int(k.type);
        EXPECT_TRUE(f.text().contains(k.expected)) << int(k.type) << ": " << f.text().toStdString();
    }
    // Requests without a reply leave the connection usable.
    c->send(mtHeartBeat, QByteArray());
    // Neither send reads a reply; the version request afterwards checks that the connection still
    // answers with Reverse 1.
    c->send(mtCheckVersion, Ansi(QStringLiteral("0000000001000000000002")));
    EXPECT_EQ(c->request(mtServVersion, QByteArray(), 0, true).head.Reverse, 1);
}

TEST_F(ServicesFixture, PublishingAnUpdateFolderClearsTheHashCacheAndSaysSo)
{
    // A file replaced behind the server's back with the same size and time keeps its cached
    // hash until an update folder is published.
    const QString path = QDir(server->filesDir()).filePath(QStringLiteral("pub.dat"));
    // write replaces the file's bytes and then sets the modification time to a fixed value, so two
    // writes of the same length look identical by size and time.
    auto write = [&](const QByteArray &bytes, const QDateTime &when) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.flush(); // a later flush would set the time anew
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // md5 gives the uppercase hex digest, the form the mtGetFileHash reply text is compared with.
    auto md5 = [](const QByteArray &bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())
            .toUpper();
    };
    // One hour back, so the time is clearly set by the test and is the same for both writes.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-3600);
    write("first version", when);
    auto c = client();
    EXPECT_EQ(c->request(mtGetFileHash, Ansi(QStringLiteral("\\pub.dat"))).text(),
              md5("first version"));
    // "other version" has the same 13 bytes as "first version" and the same time, so the server
    // still answers the first digest.
    write("other version", when);
    EXPECT_EQ(c->request(mtGetFileHash, Ansi(QStringLiteral("\\pub.dat"))).text(),
              md5("first version"));

    ASSERT_TRUE(c->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    // mtServerAction is sent after the admin login with Reverse 256; its reply repeats type and
    // Reverse, and only after it does the hash follow the new contents.
    c->send(mtServerAction, Ansi(QStringLiteral("QelvanHisV3")), 256);
    Frame f;
    ASSERT_TRUE(c->next(f));
    EXPECT_EQ(f.head.MessType, mtServerAction);
    EXPECT_EQ(f.head.Reverse, 256);
    EXPECT_EQ(c->request(mtGetFileHash, Ansi(QStringLiteral("\\pub.dat"))).text(),
              md5("other version"));
}

TEST_F(ServicesFixture, RestartedServerListensOnTheSamePortWithTheSameData)
{
    auto c = client();
    // The table is made before the stop, so finding it after the restart shows the data survived.
    ASSERT_TRUE(c->exec(QStringLiteral("create table t_keep(id int)")));
    const quint16 port = server->port();
    server->stop();
    // Stopping must close existing connections from the server's side, not only stop accepting new
    // ones.
    EXPECT_TRUE(c->closedByServer());
    ASSERT_TRUE(server->start()) << server->errorString().toStdString();
    EXPECT_EQ(server->port(), port);
    auto again = client();
    TRecordset rs;
    // The open succeeds only if t_keep still exists; the count itself is not checked.
    EXPECT_TRUE(again->open(QStringLiteral("select count(*) from t_keep"), rs));
}

TEST_F(ServicesFixture, RefusedConnectStringAnswersZero)
{
    // The server is started again with an acceptConnectString that takes only the exact text
    // "good"; the reply's Reverse carries the decision as 1 or 0.
    startServer([] {
        QelAppServerOptions o;
        o.acceptConnectString = [](const QString &s) { return s == QLatin1String("good"); };
        return o;
    }());
    auto c = client();
    EXPECT_EQ(c->request(mtConnectString, Ansi(QStringLiteral("bad")), 0, true).head.Reverse, 0);
    EXPECT_EQ(c->request(mtConnectString, Ansi(QStringLiteral("good")), 0, true).head.Reverse, 1);
}

TEST_F(ServicesFixture, BroadcastReachesEveryOtherClientAndP2POnlyItsTarget)
{
    auto sender = client();
    auto b = client();
    auto d = client();
    // The broadcast must reach b and d with its text unchanged, each reading it as its next frame.
    sender->send(mtBroadCast, Ansi(QStringLiteral("tcpfmmess_床位:3,")), 0, true);
    for (TestClient *r : {b.get(), d.get()}) {
        Frame f;
        ASSERT_TRUE(r->next(f));
        EXPECT_EQ(f.head.MessType, mtBroadCast);
        EXPECT_EQ(f.text(), QStringLiteral("tcpfmmess_床位:3,"));
    }
    // The sender gets nothing back: its next frame is the version reply.
    EXPECT_EQ(sender->request(mtServVersion, QByteArray(), 0, true).head.MessType, mtServVersion);
    // Relays are written before the sender's next request is read, so nothing is late.
    Frame nothing;
    EXPECT_FALSE(sender->next(nothing, 0));

    // Handles come from the online list: the second field of each line.
    Frame list = sender->request(mtOnlineClient, QByteArray());
    QString dHandle;
    // Lines are split at CRLF and fields at '|': field 5 is compared with d's client number and
    // field 1 of that line is its handle.
    for (const QString &line : list.text().split(QStringLiteral("\r\n")))
        if (line.section(u'|', 5, 5).toInt() == d->info().ClientNo)
            dHandle = line.section(u'|', 1, 1);
    // The mtP2P body is the eight-character handle followed directly by the text, with no
    // separator, and d must receive only the text.
    ASSERT_EQ(dHandle.size(), 8);
    sender->send(mtP2P, Ansi(dHandle + QStringLiteral("只给你")));
    Frame f;
    ASSERT_TRUE(d->next(f));
    EXPECT_EQ(f.text(), QStringLiteral("只给你"));
    // The version round trip gives the server time to relay anything, after which b must have
    // nothing waiting.
    EXPECT_EQ(sender->request(mtServVersion, QByteArray(), 0, true).head.Reverse, 1);
    EXPECT_FALSE(b->next(f, 0));

    ASSERT_TRUE(sender->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    sender->send(mtClientAction, Ansi(dHandle), 0); // caDisconnect
    EXPECT_TRUE(d->closedByServer());
}

TEST_F(ServicesFixture, DataLockIsRefusedToASecondClientAndFreedWhenTheFirstLeaves)
{
    auto a = client();
    auto b = client();
    ASSERT_TRUE(a->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    // The text after LoginName= is what the lock list later shows in its client field.
    a->send(mtClientPara, Ansi(QStringLiteral("LoginName=用户ID:1,")));
    const QString lockText = QStringLiteral("inp|1001=入院登记");
    // The first lock is taken with Reverse 0 and answers 1 with its own text echoed back.
    Frame f = a->request(mtDataLock, Ansi(lockText), 0, true);
    EXPECT_EQ(f.head.Reverse, 1);
    EXPECT_EQ(f.text(), lockText);
    // Taking it again is fine for the holder; another client is refused for any shared key.
    EXPECT_EQ(a->request(mtDataLock, Ansi(lockText), 0, true).head.Reverse, 1);
    f = b->request(mtDataLock, Ansi(QStringLiteral("x|1001=收费")), 0, true);
    EXPECT_NE(f.head.Reverse, 1);
    // The refusal names the key that is in conflict, 1001.
    EXPECT_TRUE(f.text().contains(QStringLiteral("1001"))) << f.text().toStdString();
    // Under Reverse 3 the answer depends on the key: "x" gets 1, while "inp", which is part of a's
    // lock text, does not.
    EXPECT_EQ(b->request(mtDataLock, Ansi(QStringLiteral("x")), 3, true).head.Reverse, 1);
    EXPECT_NE(b->request(mtDataLock, Ansi(QStringLiteral("inp")), 3, true).head.Reverse, 1);
    // The list shows key|address|client|time|message per lock.
    f = b->request(mtDataLock, QByteArray(), -1, true);
    const QStringList lines = f.text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2) << f.text().toStdString();
    const QStringList fields = lines[0].split(u'|');
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields[0], QStringLiteral("1001"));
    // Field 2 is the client text from a's LoginName, field 4 the text after '=' in the lock.
    EXPECT_EQ(fields[2], QStringLiteral("用户ID:1,"));
    EXPECT_EQ(fields[4], QStringLiteral("入院登记"));

    a->close();
    bool freed = false;
    // The server notices the close on its own thread: ask until it has, for up to 10 s (a
    // count of tries ran out on a loaded machine).
    const QDeadlineTimer deadline(10000);
    while (!freed && !deadline.hasExpired())
        freed =
            b->request(mtDataLock, Ansi(QStringLiteral("1001=收费")), 0, true).head.Reverse == 1;
    EXPECT_TRUE(freed);
    // Release by the holder; clearing others' locks only by a user with the data-lock right.
    b->request(mtDataLock, Ansi(QStringLiteral("1001")), 2, true);
    auto d = client();
    EXPECT_EQ(d->request(mtDataLock, Ansi(QStringLiteral("1001")), 0, true).head.Reverse, 1);
    // Reverse 1 with a leading '|' clears another client's lock: refused before any login and for
    // clerk, it succeeds only once b is admin, after which b can take 1001 itself.
    EXPECT_NE(b->request(mtDataLock, Ansi(QStringLiteral("|1001")), 1, true).head.Reverse, 1);
    ASSERT_TRUE(b->login(QStringLiteral("clerk"), QStringLiteral("clerk123")));
    EXPECT_NE(b->request(mtDataLock, Ansi(QStringLiteral("|1001")), 1, true).head.Reverse, 1);
    EXPECT_NE(b->request(mtDataLock, Ansi(QStringLiteral("1001")), 0, true).head.Reverse, 1);
    ASSERT_TRUE(b->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    EXPECT_EQ(b->request(mtDataLock, Ansi(QStringLiteral("|1001")), 1, true).head.Reverse, 1);
    EXPECT_EQ(b->request(mtDataLock, Ansi(QStringLiteral("1001")), 0, true).head.Reverse, 1);
}

TEST_F(ServicesFixture, IdleClientGetsACheckAndIsDroppedWhenItStaysSilent)
{
    startServer([] {
        QelAppServerOptions o;
        // A 300 ms idle time keeps checks and the drop quick enough for the loop below.
        o.idleMs = 300;
        return o;
    }());
    auto answering = client();
    auto silent = client();
    // The answering client replies to every check while the silent one is waited for, so a
    // slow test thread costs one check round, not the answering connection.
    int checks = 0;
    auto answerChecks = [&] {
        Frame f;
        // A zero wait drains only frames already received, answering each check at once with the
        // expected response text.
        while (answering->next(f, 0)) {
            EXPECT_EQ(f.head.MessType, mtHeartBeat);
            EXPECT_EQ(f.text(), QStringLiteral("空闲检测"));
            ++checks;
            answering->send(mtHeartBeat, Ansi(QStringLiteral("空闲检测响应")));
        }
    };
    bool dropped = false;
    // At most 500 rounds of a 20 ms wait for the silent client's close, about ten seconds, with
    // the answering client served between waits.
    for (int i = 0; i < 500 && !dropped; ++i) {
        answerChecks();
        dropped = silent->closedByServer(20);
    }
    EXPECT_TRUE(dropped);
    answerChecks();
    // At least one check must have reached the answering client, and it must still get its version
    // reply, showing that answering keeps it connected.
    EXPECT_GE(checks, 1);
    EXPECT_EQ(answering->request(mtServVersion, QByteArray(), 0, true).head.Reverse, 1);
}

TEST_F(ServicesFixture, CustomMessagesGoToTheHandlerOfTheirModule)
{
    // The handler is added as "Echo" while the request names "echo", so the module lookup does not
    // depend on letter case; the reply is the Prefix value in ANSI followed by the raw data.
    server->addCustomHandler(QStringLiteral("Echo"), [](const CustomRequest &r, QByteArray &reply) {
        reply = Ansi(r.value(QStringLiteral("Prefix"))) + r.data;
        return true;
    });
    auto c = client();
    // A custom body is a 4-byte little-endian length, the packed parameter lines of that length,
    // then the raw data; a packed part of 40 bytes gives the prefix 28 00 00 00.
    auto customBody = [](const QString &lines, const QByteArray &data) {
        QByteArray packed;
        PackBytes(Ansi(lines), packed);
        QByteArray body(4, '\0');
        qToLittleEndian<qint32>(static_cast<qint32>(packed.size()), body.data());
        return body + packed + data;
    };
    Frame f = c->request(mtCustomer,
                         customBody(QStringLiteral("Prefix=前\r\nModuleName=echo"), "data"), 1);
    EXPECT_EQ(f.head.Reverse, 1);
    EXPECT_EQ(f.text(), QStringLiteral("前data"));
    // A module with no handler answers Reverse 0.
    f = c->request(mtCustomer, customBody(QStringLiteral("ModuleName=Nobody"), "x"), 1);
    EXPECT_EQ(f.head.Reverse, 0);
    // This body claims 16 packed bytes (0x10) but carries only three, and is answered with Reverse
    // 0.
    f = c->request(mtCustomer, QByteArray("\x10\0\0\0abc", 7), 1);
    EXPECT_EQ(f.head.Reverse, 0);
}

TEST_F(ServicesFixture, BusinessLogIsStoredAndAppliesOperationLogRows)
{
    auto c = client();
    // Without the demo's log rows.
    ASSERT_TRUE(c->exec(QStringLiteral("delete from T_Sys_Opt_Log")));
    ASSERT_TRUE(c->exec(QStringLiteral("delete from t_qel_business_log")));
    // Written today, so the month the server logs it under is its own.
    const QString row =
        QStringLiteral("insert into T_Sys_Opt_Log(optdate,optcode, opterid, message, mcode, "
                       "loglevel, dblog)values('") +
        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
        QStringLiteral(" 00:00:01',80125000,5,'登录成功','HIS',0,'k1')");
    // mtBusinessLog carries an insert statement; it must both add the row to T_Sys_Opt_Log and be
    // kept in t_qel_business_log, as the two counts below check.
    c->send(mtBusinessLog, Ansi(row), 0, true);
    TRecordset rs;
    ASSERT_TRUE(c->open(QStringLiteral("select message from T_Sys_Opt_Log"), rs));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(0)->AsString(), QStringLiteral("登录成功"));
    ASSERT_TRUE(c->open(QStringLiteral("select log_text from t_qel_business_log"), rs));
    EXPECT_EQ(rs.RecordCount(), 1);

    // Re-importing the month restores a deleted row; importing again keeps it once.
    ASSERT_TRUE(c->exec(QStringLiteral("delete from T_Sys_Opt_Log")));
    for (int run = 0; run < 2; ++run) {
        Frame f =
            c->request(mtImportBusinessLog,
                       Ansi(QDate::currentDate().toString(QStringLiteral("yyyyMM"))), 0, true);
        EXPECT_EQ(f.head.Reverse, 1) << f.text().toStdString();
        ASSERT_TRUE(c->open(QStringLiteral("select count(*) from T_Sys_Opt_Log"), rs));
        EXPECT_EQ(rs.Fields(0)->AsInteger(), 1) << run;
    }
    // A month text with a quote in it is answered with Reverse 0.
    EXPECT_EQ(c->request(mtImportBusinessLog, Ansi(QStringLiteral("2026'")), 0, true).head.Reverse,
              0);
}

TEST_F(ServicesFixture, PasswordDigestsInSqlNeverReachTheLog)
{
    auto c = client();
    TRecordset rs;
    // The digest-like literal must make the logged statement replace every quoted value with ***,
    // the empty string too.
    ASSERT_TRUE(c->open(QStringLiteral("select 1 where 'pbkdf2$9f86d081884c' <> ''"), rs));
    // A statement holding a digest is secret: all its values are hidden.
    EXPECT_TRUE(logged(QStringLiteral("where '***' <> '***'")));
    EXPECT_FALSE(logged(QStringLiteral("9f86d081884c")));
}

TEST_F(ServicesFixture, ServerChangeCommandReachesEveryClient)
{
    auto a = client();
    auto b = client();
    // sendChangeServer returns how many clients it reached, two here, and each receives the three
    // values joined by '|'.
    EXPECT_EQ(server->sendChangeServer(1, QStringLiteral("10.0.0.5"), 6609), 2);
    for (TestClient *c : {a.get(), b.get()}) {
        Frame f;
        ASSERT_TRUE(c->next(f));
        EXPECT_EQ(f.head.MessType, mtChangeServer);
        EXPECT_EQ(f.text(), QStringLiteral("1|10.0.0.5|6609"));
    }
}

} // namespace

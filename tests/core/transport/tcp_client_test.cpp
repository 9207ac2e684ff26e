// The client and its worker against a scripted frame server: replies tied to their
// requests, frames the server sends on its own, broken frames, time-outs, busy refusal
// and both wait modes.
#include "fake_wait_program.h"
#include "scripted_server.h"

#include "platform/vcl/ansi_codec.h"
#include "core/transport/qel_stream.h"
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_connection.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_list.h"
#include "tests/support/hang_up_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <mutex>
#include <thread>

namespace {

QByteArray A(const QString &s)
{
    // Expected and sent bodies are built as bytes in the ANSI encoding, so comparisons happen on
    // the wire form.
    return qel::ansi::encode(s);
}

struct Harness {
    std::unique_ptr<TkivTCPClient> client = std::make_unique<TkivTCPClient>();
    QStringList logs;
    QStringList errors;

    // The port is kept so that connect() and later SetHostPort calls in a test reuse it.
    quint16 port;
    // The client connects in connect(), so hooks can be set before the first frame.
    explicit Harness(quint16 serverPort, int sqlTimeOut = 5) : port(serverPort)
    {
        client->setSQLTimeOut(static_cast<quint16>(sqlTimeOut));
        client->OnLogging = [this](TkivTCPClient *, const QString &s) { logs << s; };
        client->OnTCPError = [this](TkivTCPClient *, const QString &a, const QString &b, int id) {
            errors << QStringLiteral("%1|%2|%3").arg(a, b).arg(id);
        };
    }
    bool connect(const QString &host = QStringLiteral("127.0.0.1"))
    {
        client->SetHostPort(host, port);
        return client->SyncConnected(5000);
    }
    QString allLogs()
    {
        // Notices from the worker may still be queued; processing events first delivers them to
        // OnLogging before the log is joined.
        QCoreApplication::processEvents();
        return logs.join(QLatin1Char('\n'));
    }
};

// Runs the event loop until pred holds or ms pass.
bool waitUntil(const std::function<bool()> &pred, int ms = 5000)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The timer checks every 5 ms and also quits once ms has passed, so the loop never runs
        // unbounded.
        if (pred() || clock.elapsed() > ms)
            loop.quit();
    });
    poll.start(5);
    // When pred already holds, the loop is skipped; the final pred() is the result either way.
    if (!pred())
        loop.exec();
    return pred();
}

// Answers every SQL request with "ok:" + its number, until the connection ends.
void answerAll(ScriptPeer &peer)
{
    TQelMess m;
    QByteArray body;
    while (peer.Read(m, body, 10000)) {
        // As the server does, parameter frames get no answer: an answer nobody waits for
        // would show up as a stray reply in whichever test is still reading the log.
        if (m.Head.MessType == mtClientPara || m.Head.MessType == mtServerPara)
            continue;
        // Each answer carries its request's number, for example 'ok:3' for MessNumber 3, so a
        // reply matched to the wrong request shows in its text.
        peer.Reply(m, 1, A(QStringLiteral("ok:%1").arg(m.Head.MessNumber)));
    }
}

}  // namespace

TEST(TcpClient, ExecSQLFrameAndReply)
{
    TQelMess seen;
    QByteArray seenBody;
    ScriptedServer server({[&](ScriptPeer &p) {
        // The first request gets a specific answer; later ones fall through to answerAll.
        if (p.Read(seen, seenBody))
            p.Reply(seen, 1, A(QStringLiteral("更新1行")));
        answerAll(p);
    }});
    Harness h(server.Port());
    ASSERT_TRUE(h.connect());
    const QString memo = QStringLiteral("病人登记");
    ASSERT_TRUE(h.client->ExecSQL(QStringLiteral("update t set a=1"), memo));
    EXPECT_EQ(h.client->LastError(), QStringLiteral("更新1行"));
    EXPECT_EQ(seen.Head.MessType, mtExecSQL);
    EXPECT_EQ(seen.Head.MessNumber, 1u);  // the first frame of a client
    // ClientUser carries the memo's length in characters, which lets the reader split the body
    // back into memo and SQL.
    EXPECT_EQ(seen.Head.ClientUser, memo.size());
    EXPECT_EQ(seenBody, A(memo + QStringLiteral("update t set a=1")));
    EXPECT_TRUE(h.allLogs().contains(QStringLiteral("[TCPExecSQL]:Open Time：")));
}

TEST(TcpClient, TransSQLAndBatchBodies)
{
    std::vector<std::pair<TQelMess, QByteArray>> seen;
    ScriptedServer server({[&](ScriptPeer &p) {
        TQelMess m;
        QByteArray body;
        while (p.Read(m, body, 10000)) {
            seen.emplace_back(m, body);
            // Only the batch gets Reverse 0; the client reports TransSQL (Reverse 1) as success
            // and BatchSQL as a failure, with the body as its error.
            p.Reply(m, m.Head.MessType == mtBatchSQL ? 0 : 1, A(QStringLiteral("第2句失败")));
        }
    }});
    Harness h(server.Port());
    ASSERT_TRUE(h.connect());
    TStringList sqls;
    sqls.Add(QStringLiteral("insert into a values(1)"));
    sqls.Add(QStringLiteral("insert into a values('张三')"));
    EXPECT_TRUE(h.client->TransSQL(sqls, QStringLiteral("SQLTEST")));
    EXPECT_FALSE(h.client->BatchSQL(sqls, QStringLiteral("sqltest")));
    EXPECT_EQ(h.client->LastError(), QStringLiteral("第2句失败"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first.Head.MessType, mtTransSQL);
    // Reverse is 2 here, equal to the number of statements sent.
    EXPECT_EQ(seen[0].first.Head.Reverse, 2);
    EXPECT_EQ(seen[0].first.Head.MessTag, 255);
    EXPECT_EQ(seen[1].first.Head.MessType, mtBatchSQL);
    EXPECT_EQ(seen[1].first.Head.MessTag, 0);  // the memo must match exactly
    // The unpacked body: memo bytes, then one record per statement.
    TMemoryStream s(seen[0].second);
    // Position 7 skips the seven memo bytes 'SQLTEST' to reach the statement records.
    s.setPosition(7);
    TStringList back;
    TQelStream().Stream2StrList(back, s, 7, 0);
    EXPECT_EQ(seen[0].second.left(7), QByteArray("SQLTEST"));
    ASSERT_EQ(back.Count(), 2);
    // The second statement, which holds non-ASCII text, survives the stream round trip unchanged.
    EXPECT_EQ(back[1], sqls[1]);
    const QString text = h.allLogs();
    EXPECT_TRUE(text.contains(QStringLiteral("[TCPBatchSQL]Error：第2句失败")));
    // An insert without a column list may fill a secret column: its values are hidden.
    EXPECT_TRUE(text.contains(QStringLiteral("[1]insert into a values('***')")));
}

TEST(TcpClient, ReplyWithAnotherNumberIsDropped)
{
    ScriptedServer server({[&](ScriptPeer &p) {
        TQelMess m;
        QByteArray body;
        if (!p.Read(m, body))
            return;
        TQelMess wrong = m;
        // Shifting the number by 7 turns request 1 into 8, matching the '等待[1]，返回[8]' log line
        // checked below.
        wrong.Head.MessNumber += 7;
        p.Reply(wrong, 1, A(QStringLiteral("wrong")));
        // The correct reply arrives after the wrong one, so the client must have kept waiting past
        // the dropped frame.
        p.Reply(m, 1, A(QStringLiteral("right")));
        answerAll(p);
    }});
    Harness h(server.Port());
    ASSERT_TRUE(h.connect());
    ASSERT_TRUE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
    EXPECT_EQ(h.client->LastError(), QStringLiteral("right"));
    EXPECT_TRUE(h.allLogs().contains(QStringLiteral("------返回结果参考号不匹配：等待[1]，返回[8]")));
}

TEST(TcpClient, FramesTheServerSendsOnItsOwnNeverAnswerARequest)
{
    // Each unsolicited frame carries the very number the client waits for.
    ScriptedServer server({[&](ScriptPeer &p) {
        TQelMess m;
        QByteArray body;
        if (!p.Read(m, body))
            return;
        auto own = [&](quint8 type, qint32 reverse, const QByteArray &b) {
            // Copying the request head gives each unsolicited frame the number the client is
            // waiting for; only the type, Reverse and compression change.
            TQelMessHead head = m.Head;
            head.MessType = type;
            head.Reverse = reverse;
            head.bCompress = false;
            p.Send(head, b);
        };
        own(mtBroadCast, 1, A(QStringLiteral("出院通知")));
        own(mtServerInfo, 1, TServerInfo::Defaults(Now()).toBytes());
        own(mtError, 1, A(QStringLiteral("服务器忙")));
        own(mtChangeServer, 1, A(QStringLiteral("0|10.0.0.9|6609")));
        own(mtServerAction, 256, QByteArray());
        own(mtOpenSQL, 1, QByteArray("not a recordset"));  // no query pending: dropped
        p.Reply(m, 1, A(QStringLiteral("answer")));
        answerAll(p);
    }});
    Harness h(server.Port());
    QStringList broadcasts;
    h.client->OnBroadCast = [&](TkivTCPClient *, const QString &t) { broadcasts << t; };
    ASSERT_TRUE(h.connect());
    ASSERT_TRUE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
    EXPECT_EQ(h.client->LastError(), QStringLiteral("answer"));
    const QString text = h.allLogs();
    EXPECT_EQ(broadcasts, QStringList{QStringLiteral("出院通知")});
    EXPECT_TRUE(text.contains(QStringLiteral("服务器错误通知：服务器忙")));
    EXPECT_TRUE(text.contains(QStringLiteral("辅助服务器信息：0|10.0.0.9|6609")));
    // None of the six frames is taken as a reply, so no mismatch is logged and ExecSQL still gets
    // 'answer'.
    EXPECT_FALSE(text.contains(QStringLiteral("参考号不匹配"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("转换数据集")));
}

TEST(TcpClient, LateReplyAfterTimeOutNeverAnswersTheNextRequest)
{
    Latch timedOut;
    ScriptedServer server({[&](ScriptPeer &p) {
        TQelMess first;
        QByteArray body;
        // The reply to the first request is held until the test has seen the time-out.
        if (!p.Read(first, body) || !timedOut.Wait(10000))
            return;
        // This reply reaches the client only after it has stopped waiting for request one.
        p.Reply(first, 1, A(QStringLiteral("old")));
        TQelMess second;
        if (!p.Read(second, body))
            return;
        p.Reply(second, 1, A(QStringLiteral("new")));
        answerAll(p);
    }});
    // A 1 s SQL time-out keeps the first ExecSQL short.
    Harness h(server.Port(), 1);
    ASSERT_TRUE(h.connect());
    EXPECT_FALSE(h.client->ExecSQL(QStringLiteral("update slow"), QString()));
    EXPECT_EQ(h.client->LastError(), QStringLiteral("等待超时[1秒]！"));
    EXPECT_FALSE(h.client->Busy());
    timedOut.Set();
    ASSERT_TRUE(h.client->ExecSQL(QStringLiteral("update next"), QString()));
    // Getting 'new' rather than 'old' shows that the late reply was discarded, not handed to the
    // second request.
    EXPECT_EQ(h.client->LastError(), QStringLiteral("new"));
}

TEST(TcpClient, DropWithNobodyWaitingLeavesNoStaleRelease)
{
    Latch second;
    Latch ask;
    // The first script closes its connection at once; the second signals that the worker dialled
    // again.
    ScriptedServer server({[&](ScriptPeer &p) { p.Close(); },
                           [&](ScriptPeer &p) {
                               second.Set();
                               TQelMess m;
                               QByteArray body;
                               if (!p.Read(m, body) || !ask.Wait(10000))
                                   return;
                               p.Reply(m, 1, A(QStringLiteral("fresh")));
                               answerAll(p);
                           }});
    Harness h(server.Port());
    bool disconnected = false;
    h.client->OnDisconnected = [&](TkivTCPClient *) { disconnected = true; };
    h.connect();  // the first connection ends at once
    // Waiting on second makes sure the redial has reached the server before SyncConnected is
    // checked.
    ASSERT_TRUE(second.Wait());
    ASSERT_TRUE(h.client->SyncConnected(5000));
    // The reply is held until the request has surely started waiting.
    h.client->OnWaiting = [&](TkivTCPClient *, int) { ask.Set(); };
    ASSERT_TRUE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
    EXPECT_EQ(h.client->LastError(), QStringLiteral("fresh"));
    QCoreApplication::processEvents();
    // The disconnect of the first connection is reported, yet nothing it left ended the later wait
    // early: the answer is 'fresh', which is sent only after OnWaiting fired.
    EXPECT_TRUE(disconnected);
    EXPECT_TRUE(h.allLogs().contains(QStringLiteral("连接已经断开。")));
}

TEST(TcpClient, BrokenFramesEndTheWaitWithConnectionLost)
{
    struct Case {
        const char *name;
        std::function<void(ScriptPeer &, const TQelMess &)> send;
        QString detail;
    };
    const std::vector<Case> cases = {
        {"short head length",
         [](ScriptPeer &p, const TQelMess &) { p.SendRaw(QByteArray("\x1a\x00", 2)); },
         QStringLiteral("接收消息头长度不完整，连接断开！")},
        {"head length 43",
         [](ScriptPeer &p, const TQelMess &) { p.SendRaw(QByteArray("\x2b\x00\x00\x00", 4)); },
         QStringLiteral("消息头长度[43]异常！")},
        {"short head",
         [](ScriptPeer &p, const TQelMess &m) {
             // Only the first 20 bytes of a head-only frame are sent, so the head arrives
             // incomplete.
             p.SendRaw(BuildFrame(m.Head, QByteArray()).left(20));
         },
         QStringLiteral("接收消息头不完整")},
        {"negative body length",
         [](ScriptPeer &p, const TQelMess &m) {
             TQelMessHead head = m.Head;
             // A negative DataLen in an otherwise valid head must be rejected before any body is
             // read.
             head.DataLen = -5;
             p.SendRaw(BuildFrame(head, QByteArray()));
         },
         QStringLiteral("消息内容长度[-5]异常！")},
        {"body stops midway",
         [](ScriptPeer &p, const TQelMess &m) {
             TQelMessHead head = m.Head;
             // The head announces 1000 body bytes but only 10 follow, so the 300 ms body time-out
             // set below expires.
             head.DataLen = 1000;
             p.SendRaw(BuildFrame(head, QByteArray(10, 'x')));
         },
         QStringLiteral("接收消息内容超时")},
        {"server closes",
         [](ScriptPeer &p, const TQelMess &) { p.Close(); },
         QStringLiteral("连接已断开")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Latch done;
        ScriptedServer server({[&](ScriptPeer &p) {
            TQelMess m;
            QByteArray body;
            if (p.Read(m, body))
                c.send(p, m);
            done.Wait(10000);  // keeps the socket open until the client has given up
        }});
        Harness h(server.Port());
        // Short head and body time-outs keep each broken case fast; the worker's automatic connect
        // is also turned off for the case.
        h.client->TCPThread()->FReadTimeOut = 200;
        h.client->TCPThread()->FBodyTimeOut = 300;
        h.client->TCPThread()->FAutoConnect = false;
        ASSERT_TRUE(h.connect());
        EXPECT_FALSE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
        // Every case ends in the same LastError; only the logged detail after '连接丢失：' tells them
        // apart.
        EXPECT_EQ(h.client->LastError(), QStringLiteral("连接中断"));
        EXPECT_TRUE(h.allLogs().contains(QStringLiteral("连接丢失：") + c.detail));
        done.Set();
    }
}

TEST(TcpClient, IdleCheckBetweenNumberAndWriteKeepsTheNumbers)
{
    Latch sendIdle;
    Latch idleRead;
    std::vector<TQelMess> seen;
    ScriptedServer server({[&](ScriptPeer &p) {
        if (!sendIdle.Wait(10000))
            return;
        TQelMessHead idle;
        idle.MessType = mtHeartBeat;
        idle.MessNumber = 900;
        // The unsolicited heartbeat goes out only after the client has taken the number for its
        // request but before it writes that request.
        p.Send(idle, A(QStringLiteral("idle?")));
        TQelMess m;
        QByteArray body;
        // The first frame read is the request, and the second is the client's answer to the
        // heartbeat.
        for (int i = 0; i < 2 && p.Read(m, body); ++i)
            seen.push_back(m);
        for (const TQelMess &r : seen)
            if (r.Head.MessType == mtExecSQL)
                p.Reply(r, 1, A(QStringLiteral("done")));
        answerAll(p);
    }});
    Harness h(server.Port());
    ASSERT_TRUE(h.connect());
    TTCPThread *worker = h.client->TCPThread();
    worker->OnTrace = [&](const QString &line) {
        // A trace line ending in '->idle?' shows that the worker has read the heartbeat.
        if (line.endsWith(QStringLiteral("->idle?")))
            idleRead.Set();
    };
    // Runs while the writer holds its lock, after the request took its number.
    worker->OnNumberTaken = [&](quint32) {
        sendIdle.Set();
        // Blocking here holds the request's write until the heartbeat has been read, so the
        // heartbeat answer is numbered while the request's number is taken but not yet sent.
        EXPECT_TRUE(idleRead.Wait());
    };
    ASSERT_TRUE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
    EXPECT_EQ(h.client->LastError(), QStringLiteral("done"));
    // The hook is cleared so that later writes aren't blocked on the latch.
    worker->OnNumberTaken = nullptr;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Head.MessType, mtExecSQL);
    EXPECT_EQ(seen[1].Head.MessType, mtHeartBeat);
    // The heartbeat answer takes the number one past the request's, so the interleaving did not
    // reuse the request's number.
    EXPECT_EQ(seen[1].Head.MessNumber, seen[0].Head.MessNumber + 1);
    EXPECT_TRUE(h.allLogs().contains(QStringLiteral("空闲检测响应")));
}

TEST(TcpClient, BusyRefusalInBothWaitModes)
{
    for (bool loopMode : {false, true}) {
        SCOPED_TRACE(loopMode ? "event loop" : "semaphore");
        Latch nestedDone;
        int frames = 0;
        ScriptedServer server({[&](ScriptPeer &p) {
            TQelMess m;
            QByteArray body;
            while (p.Read(m, body, 10000)) {
                // Frames of the connect sequence are skipped, so frames counts only SQL requests.
                if (m.Head.MessType == mtConnectString || m.Head.MessType == mtClientPara)
                    continue;  // the connect sequence
                ++frames;
                // The reply is held until the nested attempt has finished, so that attempt always
                // happens while the first request waits.
                nestedDone.Wait(10000);
                p.Reply(m, 1, A(QStringLiteral("first")));
            }
        }});
        Harness h(server.Port());
        h.client->QelNewSync = loopMode;
        h.client->ReadDataTime = 20;
        ASSERT_TRUE(h.connect());
        bool nested = true;
        auto tryNested = [&] {
            // IsSet limits the nested attempt to one, however often the timer or the log hook
            // fires.
            if (nestedDone.IsSet())
                return;
            nested = h.client->ExecSQL(QStringLiteral("select 2"), QString());
            nestedDone.Set();
        };
        QTimer timer;  // fires only when the whole event loop runs
        QObject::connect(&timer, &QTimer::timeout, tryNested);
        if (loopMode)
            timer.start(10);
        else  // the semaphore wait runs only this client's own notices
            h.client->OnLogging = [&](TkivTCPClient *, const QString &s) {
                h.logs << s;
                if (s.startsWith(QStringLiteral("Send:[")))
                    tryNested();
            };
        ASSERT_TRUE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
        timer.stop();
        EXPECT_FALSE(nested);
        EXPECT_EQ(h.client->LastError(), QStringLiteral("first"));
        // A single counted frame shows that the refused nested request was never written.
        EXPECT_EQ(frames, 1);
        EXPECT_TRUE(h.allLogs().contains(QStringLiteral("[TCPExecSQL]状态忙！")));
    }
}

TEST(TcpClient, PauseCounterAndConnectionCheck)
{
    ScriptedServer server({answerAll});
    {
        Harness h(server.Port());
        ASSERT_TRUE(h.connect());
        h.client->BeginSQLSleep();
        h.client->BeginSQLSleep();
        // With the pause counter at 2, ExecSQL is refused.
        EXPECT_FALSE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
        // Three calls for two begins leave the counter at 0, so it does not go below zero.
        for (int i = 0; i < 3; ++i)
            h.client->EndSQLSleep();
        EXPECT_EQ(h.client->SQLSleep(), 0);
        EXPECT_TRUE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
    }
    // Nothing listens on this port: the first check waits and reports once, later
    // requests fail at once.
    int closedPort;
    {
        // The server is destroyed at the end of this block, freeing a port that nothing listens
        // on.
        ScriptedServer gone({answerAll});
        closedPort = gone.Port();
    }
    Harness h(static_cast<quint16>(closedPort));
    h.client->SetHostPort(QStringLiteral("127.0.0.1"), h.port);
    EXPECT_FALSE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
    EXPECT_FALSE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
    QCoreApplication::processEvents();
    const QStringList checkErrors = h.errors.filter(QStringLiteral("连接检查超时"));
    // Two failing requests produce a single connection-check error.
    EXPECT_EQ(checkErrors, QStringList{QStringLiteral("连接检查超时|连接检查1秒未通过！|-1")});
}

TEST(TcpClient, EmptySqlAndSecretsInLogs)
{
    ScriptedServer server({answerAll});
    Harness h(server.Port());
    ASSERT_TRUE(h.connect());
    // A whitespace-only statement is refused with its own error text.
    EXPECT_FALSE(h.client->ExecSQL(QStringLiteral("  "), QString()));
    EXPECT_EQ(h.client->LastError(), QStringLiteral("未设定SQL语句"));
    // A transaction missing a statement its builder could not make commits nothing.
    TStringList lost;
    lost.Add(QStringLiteral("delete from t_a where id = 1"));
    lost.Add(QStringLiteral(" "));
    EXPECT_FALSE(h.client->TCPTransSQL(lost, QString()));
    // Statements are counted from 1, so the blank second entry is reported as number 2.
    EXPECT_EQ(h.client->LastError(), QStringLiteral("第2条SQL语句为空"));
    const QString digest = QStringLiteral("pbkdf2$00ff11ee22dd");
    ASSERT_TRUE(h.client->ExecSQL(
        QStringLiteral("update t_user set f_pass='%1' where f_code='a'").arg(digest), QString()));
    const QString text = h.allLogs();
    // The value after f_pass= is masked in the log, and the digest appears nowhere in it.
    EXPECT_TRUE(text.contains(QStringLiteral("update t_user set f_pass='***'")));
    EXPECT_FALSE(text.contains(digest));
}

TEST(TcpClient, ClockMessageSetsOnlyTheProcessClock)
{
    // The offset is saved because a valid mtTime frame moves the process clock; it is restored at
    // the end.
    const qint64 offset = ClockOffsetMs();
    ScriptedServer server({[&](ScriptPeer &p) {
        TQelMessHead clock;
        clock.MessType = mtTime;
        // The clock frames are compressed, so Send packs their bodies.
        clock.bCompress = true;
        p.Send(clock, A(QStringLiteral("2031-01-02 03:04:05")));
        // An unparsable time is logged as a failure and leaves the clock where the first frame set
        // it.
        p.Send(clock, A(QStringLiteral("下午三点")));
        answerAll(p);
    }});
    Harness h(server.Port());
    ASSERT_TRUE(h.connect());
    // Both clock frames are sent before any request, so they have been handled by the time this
    // reply comes.
    ASSERT_TRUE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
    // The clock must be within 10 seconds of the time the first frame carried, with the bound
    // expressed in days.
    EXPECT_NEAR(Now(), EncodeDateTime(2031, 1, 2, 3, 4, 5, 0), 10.0 / SecsPerDay);
    const QString text = h.allLogs();
    EXPECT_TRUE(text.contains(QStringLiteral("->2031-01-02 03:04:05")));
    EXPECT_TRUE(text.contains(QStringLiteral("设置系统时间失败：下午三点")));
    SetClockOffsetMs(offset);
}

TEST(TcpClient, WaitWindowShowsAfterShowWaitTime)
{
    // Semaphore mode: the window is the wait program's (a stand-in here).
    FakeWaitProgram waitProgram;
    Latch shown;
    waitProgram.onMessage = [&](quint32 kind, const QByteArray &data) {
        if (kind == qel::waitprogram::KindShow && data == "1")
            shown.Set();
    };
    ScriptedServer server({[&](ScriptPeer &p) {
        TQelMess m;
        QByteArray body;
        while (p.Read(m, body, 10000)) {
            shown.Wait(10000);
            p.Reply(m, 1, A(QStringLiteral("ok")));
        }
    }});
    Harness h(server.Port());
    h.client->ShowWaitTime = 30;
    h.client->ReadDataTime = 10;
    h.client->WaitProgramName = waitProgram.name;
    h.client->StartDetached = waitProgram.launcher();
    ASSERT_TRUE(h.connect());
    // The server answers only once the window is up.
    ASSERT_TRUE(h.client->ExecSQL(QStringLiteral("select 1"), QStringLiteral("出院结算")));
    EXPECT_EQ(waitProgram.starts, 1);
    EXPECT_FALSE(waitProgram.visible()) << "hidden once the reply came";
    EXPECT_FALSE(h.client->WaitFormVisible());
}

TEST(TcpClient, ReceiveProgressAndSameAddressKeepsTheConnection)
{
    ScriptedServer server({[&](ScriptPeer &p) {
        TQelMess m;
        QByteArray body;
        while (p.Read(m, body, 10000)) {
            // Every SQL request gets a 20000-byte reply, so the client reports receive progress in
            // steps.
            if (m.Head.MessType != mtConnectString && m.Head.MessType != mtClientPara)
                p.Reply(m, 1, QByteArray(20000, 'x'));
        }
    }});
    Harness h(server.Port());
    QList<int> progress;
    h.client->OnRecvProcess = [&](TkivTCPClient *, int percent) { progress << percent; };
    ASSERT_TRUE(h.connect(QStringLiteral("localhost")));
    ASSERT_TRUE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
    QCoreApplication::processEvents();
    // There are three notices, the last at 100 once the full body is in.
    EXPECT_EQ(progress, (QList<int>{41, 82, 100}));
    // This host differs only in case from the 'localhost' used to connect.
    h.client->SetHostPort(QStringLiteral("LOCALHOST"), server.Port());
    h.client->setActive(true);
    ASSERT_TRUE(h.client->ExecSQL(QStringLiteral("select 1"), QString()));
    // A single accepted connection shows that the client kept its connection instead of dialling
    // again.
    EXPECT_EQ(server.Accepted(), 1);
}

TEST(TcpClient, StandbyServerIsTakenOnDisconnectOrAtOnce)
{
    Latch announced, loggedIn;
    auto changeServer = [](ScriptPeer &p, const char *text) {
        TQelMessHead h;
        h.MessType = mtChangeServer;
        p.Send(h, A(QString::fromUtf8(text)));
    };
    ScriptedServer server({[&](ScriptPeer &p) {
                               // The first connection announces flag 0 and stays open until the
                               // test sees the announcement, then closes.
                               changeServer(p, "0|10.0.0.9|6609");
                               announced.Wait(10000);
                               p.Close();
                           },
                           [&](ScriptPeer &p) {
                               // The second connection sends flag 1 only after the test has marked
                               // the client as logged in.
                               loggedIn.Wait(10000);
                               changeServer(p, "1|10.0.0.7|7000");
                               answerAll(p);
                           }});
    Harness h(server.Port());
    // Only servers of the configured list are taken.
    h.client->Connect.ServerList = {{QStringLiteral("10.0.0.9"), 6609},
                                    {QStringLiteral("10.0.0.7"), 7000}};
    QStringList switches;
    h.client->OnQelChangeServer = [&](TkivTCPClient *, const QString &host, quint16 port) {
        switches << QStringLiteral("%1:%2").arg(host).arg(port);
    };
    h.client->TCPThread()->OnTrace = [&](const QString &line) {
        // The worker's trace of the flag-0 notice releases the first script.
        if (line.startsWith(QStringLiteral("辅助服务器信息：0|")))
            announced.Set();
    };
    ASSERT_TRUE(h.connect());
    // Flag 0 is kept until the connection drops; before a login only the address changes
    // (the worker reconnects where it was).
    EXPECT_TRUE(waitUntil([&] { return h.client->TCPHost() == QStringLiteral("10.0.0.9"); }));
    EXPECT_EQ(h.client->TCPPort(), 6609);
    EXPECT_TRUE(switches.isEmpty());
    // After a login, flag 1 switches at once through the host's event.
    h.client->QelLogined = true;
    loggedIn.Set();
    EXPECT_TRUE(waitUntil([&] { return !switches.isEmpty(); }));
    EXPECT_EQ(switches, QStringList{QStringLiteral("10.0.0.7:7000")});
    EXPECT_EQ(h.client->TCPHost(), QStringLiteral("10.0.0.7"));
}

// A server that accepts and hangs up at once: the worker dials again at once the first time,
// then only after a pause that doubles up to 3 s (the test takes the pauses it asks for and
// skips them), instead of thousands of times a second.
TEST(TcpClient, ConnectionsThatEndAtOnceAreDialledAgainAfterAGrowingPause)
{
    qeltest::HangUpServer hangUp;
    ASSERT_TRUE(hangUp.isListening());
    const int &accepted = hangUp.accepted;
    Harness h(hangUp.serverPort());
    std::mutex lock;
    std::vector<int> pauses;
    h.client->TCPThread()->OnDropPause = [&](int ms) {
        std::lock_guard g(lock);
        pauses.push_back(ms);
        // Returning 0 lets the worker skip the pause, so seven pauses come quickly.
        return 0;
    };
    h.client->SetHostPort(QStringLiteral("127.0.0.1"), hangUp.serverPort());
    const auto asked = [&] {
        std::lock_guard g(lock);
        return pauses.size();
    };
    ASSERT_TRUE(waitUntil([&] { return asked() >= 7; }, 10000));
    // Abort stops further dialling before the recorded pauses are read.
    h.client->TCPThread()->Abort();
    std::lock_guard g(lock);
    // 250 ms doubles to 500, 1000 and 2000; doubling again would give 4000, which is held at 3000.
    EXPECT_EQ(std::vector<int>(pauses.begin(), pauses.begin() + 7),
              (std::vector<int>{250, 500, 1000, 2000, 3000, 3000, 3000}));
    // One connection before the first pause, one after each.
    EXPECT_LE(accepted, int(pauses.size()) + 2);
}

TEST(TcpClient, AServerThatStopsReadingHoldsAnUploadNeitherPastItsTimeOutNorPastAbort)
{
    // The server keeps the connection open without reading until the test says the client
    // came back, or gives up after 20 s (then the client only returned because the socket
    // closed). withAbort: once the upload has filled the server's receive buffer past 32 KiB,
    // the server's thread aborts the worker instead of waiting for a time-out.
    const QByteArray big(64 << 20, 'x');
    for (const bool withAbort : {false, true}) {
        Latch returned, scriptDone;
        std::atomic<bool> sawReturn{false};
        std::atomic<int> connections{0};
        std::atomic<TTCPThread *> worker{nullptr};
        ScriptedServer server({[&](ScriptPeer &p) {
            if (connections++ > 0)
                return; // a reconnect after the failed write
            if (withAbort) {
                int queued = 0;
                // The loop polls FIONREAD until at least 32 KiB is queued and the test has
                // published the worker, or until the client has already returned.
                while (!returned.IsSet() && (queued < (32 << 10) || !worker.load())) {
                    // An ioctl failure ends the polling instead of spinning.
                    if (::ioctl(p.fd(), FIONREAD, &queued) != 0)
                        break;
                    std::this_thread::yield();
                }
                // Abort is called from the server's thread while the client is blocked in
                // PutStream.
                if (TTCPThread *w = worker.load())
                    w->Abort();
            }
            sawReturn = returned.Wait(20000);
            p.Close();
            scriptDone.Set();
        }});
        Harness h(server.Port());
        // Without abort, a 1 s file time-out must end the upload; with abort, the 30 s bound
        // leaves only the abort to end it within the script's 20 s wait.
        h.client->setFileTimeOut(withAbort ? 30 : 1);
        ASSERT_TRUE(h.connect());
        // The worker is published after connect, and the abort branch waits for it.
        worker = h.client->TCPThread();
        EXPECT_FALSE(h.client->PutStream(big, QStringLiteral("big.bin")));
        returned.Set();
        ASSERT_TRUE(scriptDone.Wait(25000));
        // sawReturn is true only if PutStream returned before the script's 20 s wait ran out.
        EXPECT_TRUE(sawReturn) << (withAbort ? "abort" : "time-out");
    }
}

// On the direct connection a write reports its affected rows in the server's words, so a
// caller that checks them (a state-guarded update) works in both modes.
TEST(TcpClient, DirectConnectionReportsAffectedRowsLikeTheServer)
{
    TADOConnection conn;
    TkivTCPClient client;
    client.setConnectString(QStringLiteral("Provider=SQLite;Data Source=:memory:"));
    client.setConnection(&conn);
    client.setDBMethod(dbmADO);
    ASSERT_TRUE(client.ExecSQL(QStringLiteral("create table t_rows(id int, state int)"), {}))
        << client.LastError().toStdString();
    TStringList fill;
    fill.Add(QStringLiteral("insert into t_rows values(1, 0)"));
    fill.Add(QStringLiteral("insert into t_rows values(2, 0)"));
    fill.Add(QStringLiteral("insert into t_rows values(3, 1)"));
    ASSERT_TRUE(client.TransSQL(fill, {})) << client.LastError().toStdString();
    // Three inserts of one row each give three statements and three affected rows.
    EXPECT_EQ(client.LastError(), QStringLiteral("执行成功,共3条语句,影响行数:3"));
    ASSERT_TRUE(client.ExecSQL(QStringLiteral("update t_rows set state=2 where state=0"), {}));
    // Rows 1 and 2 have state 0, so two rows change.
    EXPECT_EQ(client.LastError(), QStringLiteral("执行成功,影响行数:2"));
    ASSERT_TRUE(client.ExecSQL(QStringLiteral("update t_rows set state=2 where state=0"), {}));
    // The same update run again finds no row with state 0 and reports 0.
    EXPECT_EQ(client.LastError(), QStringLiteral("执行成功,影响行数:0"));
}

// What the client does when its connection comes up, with what the server pushes and with
// a server change: against the in-process stand-in server, a scripted frame server for
// the exact frames, and notices handed in directly for the dispatch tables.
#include "platform/vcl/ansi_codec.h"
#include "core/text/text_utils.h"
#include "core/transport/client_connect.h"
#include "core/transport/tcp_client.h"
#include "core/transport/thread_notice.h"
#include "core/transport/transport_helpers.h"
#include "peers/appserver/app_server.h"
#include "scripted_server.h"

#include <QCoreApplication>
#include <QMutex>
#include <QTcpServer>
#include <QTest>
#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

using qel::appserver::QelAppServer;
using qel::appserver::QelAppServerOptions;

namespace
{

// Records the window-system hooks for the life of a test.
struct UiRecorder {
    // Each list holds one string per hook call: boxes as "title|caption|icon number", toasts as
    // the raw text, and hints as "text|show|fade". Tests clear them between cases.
    QStringList boxes, toasts, hints;
    UiRecorder()
    {
        // The hooks are installed into the shared ClientUi() object and capture this, so the
        // recorder must outlive every call that can reach them.
        ClientUi().messageBox = [this](const QString &t, const QString &c, TClientUi::Icon i) {
            boxes << QStringLiteral("%1|%2|%3").arg(t, c).arg(int(i));
        };
        ClientUi().showToastText = [this](const QString &t) { toasts << t; };
        ClientUi().showToastHint = [this](const QString &t, int show, int fade, TColor) {
            hints << QStringLiteral("%1|%2|%3").arg(t).arg(show).arg(fade);
        };
    }
    // Resetting to a default TClientUi detaches the lambdas, so later tests never call into a
    // destroyed recorder.
    ~UiRecorder() { ClientUi() = TClientUi(); }
};

// The client sits behind a unique_ptr so a test can destroy it early (ExceptionFilter resets it)
// while its collected log lines stay readable.
struct Client {
    std::unique_ptr<TkivTCPClient> c = std::make_unique<TkivTCPClient>();
    QStringList logs;
    Client()
    {
        // Every log line is appended to logs. AThrowingHandler… replaces this hook with its own,
        // so logged() only sees what that replacement still appends.
        c->OnLogging = [this](TkivTCPClient *, const QString &s) { logs << s; };
    }
    // The match is a plain substring test over every collected line, so a prefix of a message is
    // enough.
    bool logged(const QString &part) const
    {
        for (const QString &l : logs) {
            if (l.contains(part))
                return true;
        }
        return false;
    }
    // qWaitFor keeps the event loop running for up to 10000 ms and returns false on timeout.
    // Callers wrap it in ASSERT_TRUE so a missing line ends the test.
    bool waitLogged(const QString &part)
    {
        return QTest::qWaitFor([&] { return logged(part); }, 10000);
    }
};

// Builds a notice to hand straight to HandleNotice or DeliverNotice, without any connection; value
// defaults to 0.
TThreadNotice notice(int code, const QString &text, qint64 value = 0)
{
    TThreadNotice n;
    n.code = code;
    n.text = text;
    n.value = value;
    return n;
}

// Port 0 lets the system choose a free port, which tests read back with port() after start().
struct Server {
    // The lock serialises the accept callback's append with seen()'s copy.
    QMutex lock;
    QStringList connectStrings;
    bool accept = true;
    std::unique_ptr<QelAppServer> server;
    Server()
    {
        QelAppServerOptions o;
        o.port = 0;
        // The server's own log output is discarded.
        o.log = [](auto, const QString &) {};
        // Records every connect string offered and answers with accept. Tests change accept only
        // before start().
        o.acceptConnectString = [this](const QString &cs) {
            QMutexLocker l(&lock);
            connectStrings << cs;
            return accept;
        };
        server = std::make_unique<QelAppServer>(o);
    }
    QStringList seen()
    {
        QMutexLocker l(&lock);
        // Returns a copy taken under the lock, so the caller can compare it without holding the
        // lock.
        return connectStrings;
    }
};

} // namespace

TEST(ClientConnect, SequenceAgainstStandInServer)
{
    Server s;
    ASSERT_TRUE(s.server->start()) << s.server->errorString().toStdString();
    // The three hooks below only append to order, so the expected list pins down the order in
    // which they fire.
    Client cl;
    QStringList order;
    cl.c->Connect.OnDAOVersion = [&](TkivTCPClient *, const QString &, double) { order << "dao"; };
    cl.c->OnConnected = [&](TkivTCPClient *c) {
        order << QStringLiteral("connected:") + c->QelServVersion;
    };
    cl.c->OnNeedConnectString = [&](TkivTCPClient *, QString &cs) {
        order << "need";
        cs = QStringLiteral("Provider=SQLOLEDB;Data Source=his;User ID=sa;Password=s3cret");
    };
    cl.c->QelServVersion = QStringLiteral("1.2.3.4");
    cl.c->SetHostPort(QStringLiteral("127.0.0.1"), s.server->port());
    ASSERT_TRUE(cl.c->SyncConnected(5000));
    // Waiting for this log line keeps the order and seen() checks from running before the
    // connect-string exchange has finished.
    ASSERT_TRUE(cl.waitLogged(QStringLiteral("连接验证成功！")));
    EXPECT_EQ(order, QStringList({"dao", "connected:0.0.0.0", "need"}));
    EXPECT_EQ(s.seen(),
              QStringList{"Provider=SQLOLEDB;Data Source=his;User ID=sa;Password=s3cret"});
    // The string the client reports as its connect string must be the very one the server
    // received.
    EXPECT_EQ(cl.c->ConnectString(), s.seen().value(0));
    // The password value from the connect string may appear in no log line.
    for (const QString &l : cl.logs)
        EXPECT_FALSE(l.contains(QStringLiteral("s3cret"))) << l.toStdString();
    EXPECT_TRUE(cl.c->Active());
}

TEST(ClientConnect, RefusedAndDefaultConnectString)
{
    Server s;
    s.accept = false;
    ASSERT_TRUE(s.server->start());
    Client cl;
    cl.c->SetHostPort(QStringLiteral("127.0.0.1"), s.server->port());
    ASSERT_TRUE(cl.c->SyncConnected(5000));
    ASSERT_TRUE(cl.waitLogged(QStringLiteral("连接验证失败[")));
    EXPECT_FALSE(cl.c->Active()); // deactivated: no reconnecting with a refused string
    EXPECT_EQ(s.seen(), QStringList{DefaultConnectString});
}

TEST(ClientConnect, ServerChangeOnlyToListedServers)
{
    Server s;
    ASSERT_TRUE(s.server->start());
    Client cl;
    const quint16 port = s.server->port();
    // Only these host and port pairs may be switched to; the host match is case-insensitive, since
    // the later lower-case "standby.hospital.local" is accepted.
    cl.c->Connect.ServerList = {{QStringLiteral("127.0.0.1"), port},
                                {QStringLiteral("Standby.Hospital.local"), 6608}};
    QStringList changes;
    cl.c->OnQelChangeServer = [&](TkivTCPClient *, const QString &h, quint16 p) {
        changes << QStringLiteral("%1:%2").arg(h).arg(p);
    };
    cl.c->SetHostPort(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(cl.c->SyncConnected(5000));
    ASSERT_TRUE(cl.waitLogged(QStringLiteral("连接验证成功！")));

    ASSERT_EQ(s.server->sendChangeServer(1, QStringLiteral("10.66.6.6"), 7777), 1);
    // A push naming an address missing from ServerList is only logged, and the host and port stay
    // as they were.
    ASSERT_TRUE(cl.waitLogged(QStringLiteral("拒绝切换到未配置的服务器：10.66.6.6:7777")));
    EXPECT_EQ(cl.c->TCPHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(cl.c->TCPPort(), port);

    // Setting QelLogined is what lets OnQelChangeServer fire. ServerChangeNoticeTable shows the
    // host still changes without it, but no event is raised.
    cl.c->QelLogined = true;
    ASSERT_EQ(s.server->sendChangeServer(1, QStringLiteral("standby.hospital.local"), 6608), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes.isEmpty(); }, 10000));
    // The event and TCPHost take the pushed spelling, not the spelling in ServerList.
    EXPECT_EQ(changes, QStringList{"standby.hospital.local:6608"});
    EXPECT_EQ(cl.c->TCPHost(), QStringLiteral("standby.hospital.local"));
    EXPECT_EQ(cl.c->TCPPort(), 6608);
}

// Right after an address change the old connection, not yet seen to end, is no answer to
// "connected?": a caller would send its next request into a closed socket.
TEST(ClientConnect, AfterAnAddressChangeOnlyTheNewAddressCountsAsConnected)
{
    Server s;
    ASSERT_TRUE(s.server->start());
    // The listener is destroyed at the end of the block, which leaves a local port with nothing
    // listening on it.
    quint16 nobody = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        nobody = closed.serverPort();
    }
    Client cl;
    cl.c->SetHostPort(QStringLiteral("127.0.0.1"), s.server->port());
    ASSERT_TRUE(cl.c->SyncConnected(5000));
    cl.c->SetHostPort(QStringLiteral("127.0.0.1"), nobody);
    // The short wait must fail: the still-open link to the old address must not count once the
    // address has changed.
    EXPECT_FALSE(cl.c->SyncConnected(300));
    cl.c->SetHostPort(QStringLiteral("127.0.0.1"), s.server->port());
    // Switching back must bring up a real connection to the live server again.
    EXPECT_TRUE(cl.c->SyncConnected(5000));
}

TEST(ClientConnect, ConnectFramesCarryStringVersionAndLocalAddress)
{
    std::vector<std::pair<TQelMess, QByteArray>> seen;
    quint16 clientPort = 0;
    Latch done;
    // One script runs for the connecting peer. getpeername gives the client's own port, which must
    // appear as LocalPort in the second frame.
    ScriptedServer server({[&](ScriptPeer &p) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        ::getpeername(p.fd(), reinterpret_cast<sockaddr *>(&peer), &len);
        clientPort = ntohs(peer.sin_port);
        TQelMess m;
        QByteArray body;
        // Only the first two frames are kept. The latch tells the test thread that seen is
        // complete before it reads the vector.
        while (seen.size() < 2 && p.Read(m, body, 5000))
            seen.emplace_back(m, body);
        done.Set();
        // Frames are drained until a read fails, so the connection stays open while the test
        // checks what it got.
        while (p.Read(m, body, 5000)) {
        }
    }});
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.1"));
    Client cl;
    cl.c->setConnectString(QStringLiteral("院内库"));
    cl.c->SetHostPort(QStringLiteral("127.0.0.1"), server.Port());
    ASSERT_TRUE(cl.c->SyncConnected(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.IsSet(); }, 10000));
    QCoreApplication::setApplicationVersion(QString());
    ASSERT_EQ(seen.size(), 2u);
    // The first frame carries the connect string with the compressed flag set; its body equals the
    // ANSI encoding of that string.
    EXPECT_EQ(seen[0].first.Head.MessType, mtConnectString);
    EXPECT_TRUE(seen[0].first.Head.bCompress);
    EXPECT_EQ(seen[0].second, qel::ansi::encode(QStringLiteral("院内库")));
    EXPECT_EQ(seen[1].first.Head.MessType, mtClientPara);
    EXPECT_FALSE(seen[1].first.Head.bCompress);
    // The second, uncompressed frame holds Version, LocalIP and LocalPort as key=value lines
    // joined by CRLF.
    EXPECT_EQ(
        QString::fromLatin1(seen[1].second),
        QStringLiteral("Version=3.2.1.0\r\nLocalIP=127.0.0.1\r\nLocalPort=%1").arg(clientPort));
}

TEST(ClientConnect, BroadcastPrefixes)
{
    UiRecorder ui;
    struct Case {
        QString text;
        QStringList toasts, boxes;
        bool update;
    };
    // The prefixes ShowHint and PopupHint match in any case. The rest of the text becomes a toast
    // or a box title, even when empty. That rest, or the whole text, triggers OnUpdateSoft only
    // when it equals "updatesoft" in any case, so "UpdateSoft now" does nothing.
    const Case cases[] = {
        {"showhint出院通知", {"出院通知"}, {}, false},
        {"SHOWHINT", {""}, {}, false},
        {"PopupHintUpdateSoft", {}, {"UpdateSoft|广播提示|0"}, true},
        {"popuphint请到收费处", {}, {"请到收费处|广播提示|0"}, false},
        {"updatesoft", {}, {}, true},
        {"ShowHintupdateSOFT", {"updateSOFT"}, {}, true},
        {"tcpfmmess_bed:12,", {}, {}, false},
        {"UpdateSoft now", {}, {}, false},
    };
    for (const Case &c : cases) {
        Client cl;
        QStringList received;
        int updates = 0;
        // An update from a broadcast must always ask for confirmation and never offer a selection.
        cl.c->Connect.OnUpdateSoft = [&](TkivTCPClient *, bool confirm, bool select) {
            EXPECT_TRUE(confirm);
            EXPECT_FALSE(select);
            ++updates;
        };
        cl.c->OnBroadCast = [&](TkivTCPClient *, const QString &t) { received << t; };
        ui.toasts.clear();
        ui.boxes.clear();
        EXPECT_TRUE(cl.c->Connect.HandleNotice(notice(WP_THREAD_BROADCAST, c.text)));
        EXPECT_EQ(ui.toasts, c.toasts) << c.text.toStdString();
        EXPECT_EQ(ui.boxes, c.boxes) << c.text.toStdString();
        EXPECT_EQ(updates, c.update ? 1 : 0) << c.text.toStdString();
        // OnBroadCast always receives the whole text, prefix included.
        EXPECT_EQ(received, QStringList{c.text});

        // Without a broadcast handler nothing happens at all.
        cl.c->OnBroadCast = nullptr;
        ui.toasts.clear();
        ui.boxes.clear();
        cl.c->Connect.HandleNotice(notice(WP_THREAD_BROADCAST, c.text));
        EXPECT_TRUE(ui.toasts.isEmpty() && ui.boxes.isEmpty());
        // The update count must not grow on the second pass: without OnBroadCast, update handling
        // is skipped as well.
        EXPECT_EQ(updates, c.update ? 1 : 0);
    }
}

TEST(ClientConnect, ServerChangeNoticeTable)
{
    struct Case {
        QString text;
        bool logined, changes;
    };
    // The text is "host|port". Port 0, an empty host, a non-numeric port, a port above 65535 and a
    // host missing from ServerList are all rejected.
    const Case cases[] = {
        {"10.0.0.5|0", true, false},    {"|6608", true, false},
        {"10.0.0.5|x", true, false},    {"10.0.0.5|70000", true, false},
        {"10.0.0.6|6608", true, false}, {"10.0.0.5|6608", false, true},
        {"10.0.0.5|6608", true, true},
    };
    for (const Case &c : cases) {
        Client cl;
        cl.c->Connect.ServerList = {{QStringLiteral("10.0.0.5"), 6608}};
        cl.c->setTCPHost(QStringLiteral("old"));
        cl.c->QelLogined = c.logined;
        int events = 0;
        cl.c->OnQelChangeServer = [&](TkivTCPClient *, const QString &, quint16) { ++events; };
        // HandleNotice returns true even when the change is rejected, and the text is always
        // logged inside the bracket marks.
        EXPECT_TRUE(cl.c->Connect.HandleNotice(notice(WP_THREAD_CHANGESERVER, c.text)));
        EXPECT_TRUE(cl.logged(QStringLiteral("WP_THREAD_CHANGESERVER【") + c.text + "】"));
        EXPECT_EQ(cl.c->TCPHost(), c.changes ? "10.0.0.5" : "old") << c.text.toStdString();
        EXPECT_EQ(events, c.changes && c.logined ? 1 : 0) << c.text.toStdString();
    }
}

TEST(ClientConnect, ExceptionFilter)
{
    UiRecorder ui;
    // The application name becomes the caption of an unfiltered error box, as the expected "Access
    // violation|QelClient|1" shows.
    QCoreApplication::setApplicationName(QStringLiteral("QelClient"));
    struct Case {
        QString message;
        bool silence, debug, shown;
    };
    // The four date and window messages are filtered out whatever the flags are. "Access
    // violation" is filtered only when QelSilenceError is set, and otherwise shown with icon 1.
    const Case cases[] = {
        {"Date exceeds maximum of 2099-12-31", false, false, false},
        {"Date is less than minimum of 1900-01-01", false, true, false},
        {"Failed to set calendar date or time", false, false, false},
        {"Cannot focus a disabled or invisible window", false, false, false},
        {"Access violation", true, false, false},
        {"Access violation", false, false, true},
    };
    for (const Case &c : cases) {
        Client cl;
        cl.c->QelSilenceError = c.silence;
        cl.c->QelDebugException = c.debug;
        ui.boxes.clear();
        ui.hints.clear();
        EXPECT_TRUE(QelApplicationException(nullptr, c.message));
        EXPECT_EQ(ui.boxes.size(), c.shown ? 1 : 0) << c.message.toStdString();
        EXPECT_EQ(cl.logged(QStringLiteral("屏蔽的错误：") + c.message), !c.shown);
        // QelDebugException turns a filtered message into a hint with show 800 and fade 300;
        // filtered messages are still logged.
        EXPECT_EQ(ui.hints.size(), c.debug ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(ui.boxes[0], "Access violation|QelClient|1");
        }
        if (c.debug) {
            EXPECT_EQ(ui.hints[0], c.message + "|800|300");
        }
    }
    // The handler may change caption, text and verdict.
    Client cl;
    // The hook may rewrite caption and text and clear ignore, so a message that would normally be
    // filtered is shown anyway.
    cl.c->Connect.OnQelException = [](TkivTCPClient *, const std::exception *e, QString &cap,
                                      QString &text, bool &ignore) {
        EXPECT_NE(e, nullptr);
        cap = QStringLiteral("提示");
        text = QStringLiteral("日期超出范围");
        ignore = false;
    };
    ui.boxes.clear();
    const std::runtime_error error("Date exceeds maximum of 2099-12-31");
    EXPECT_TRUE(cl.c->Connect.HandleException(&error, QString::fromUtf8(error.what())));
    EXPECT_EQ(ui.boxes, QStringList{"日期超出范围|提示|1"});
    // The client loaded last holds the filter; with none left nobody handles it.
    cl.c.reset();
    EXPECT_FALSE(QelApplicationException(nullptr, QStringLiteral("x")));
}

TEST(ClientConnect, KeysServerCheckAndHandles)
{
    Client cl;
    // The key takes both numbers from the client's TCP thread, and DecomposeKeyID gets them back.
    cl.c->TCPThread()->FServerNo = 5;
    cl.c->TCPThread()->FClientNo = 9;
    const qint64 a = cl.c->Connect.GetKeyID();
    const qint64 b = cl.c->Connect.GetKeyID();
    EXPECT_NE(a, b);
    EXPECT_LT(a, 0); // server 5 has bit 2 set
    EXPECT_EQ(DecomposeKeyID(a).serverNo, 5);
    EXPECT_EQ(DecomposeKeyID(a).clientNo, 9);

    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const quint16 open = listener.serverPort();
    // A listening port passes the check, a closed one fails, and an empty host fails without
    // connecting.
    EXPECT_TRUE(TClientConnect::CheckServer(QStringLiteral("127.0.0.1"), open, 2));
    listener.close();
    EXPECT_FALSE(TClientConnect::CheckServer(QStringLiteral("127.0.0.1"), open, 1));
    EXPECT_FALSE(TClientConnect::CheckServer(QString(), 6608, 1));

    cl.c->Connect.AddHandle(0x1a2b);
    // Adding a handle twice keeps one entry. Handles are listed as eight upper-case hex digits.
    cl.c->Connect.AddHandle(0x1a2b);
    cl.c->Connect.AddHandle(0xffffffff);
    EXPECT_EQ(cl.c->Connect.HandleList(), QStringList({"00001A2B", "FFFFFFFF"}));
    cl.c->Connect.DeleteHandle(0x1a2b);
    // Deleting a handle that is not in the list changes nothing.
    cl.c->Connect.DeleteHandle(0x5);
    EXPECT_EQ(cl.c->Connect.HandleList(), QStringList{"FFFFFFFF"});
}

TEST(ClientConnect, HandlerFaultGoesToTheExceptionFilter)
{
    UiRecorder ui;
    Client cl;
    // The exception thrown here must not leave HandleNotice. Its message becomes the box text
    // instead.
    cl.c->OnBroadCast = [](TkivTCPClient *, const QString &) {
        throw std::runtime_error("handler broke");
    };
    EXPECT_TRUE(cl.c->Connect.HandleNotice(notice(WP_THREAD_BROADCAST, QStringLiteral("x"))));
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_TRUE(ui.boxes[0].startsWith(QStringLiteral("handler broke|")));
}

TEST(ClientConnect, AThrowingHandlerOfAnyNoticeCodeReachesTheFilterAndNothingEscapes)
{
    UiRecorder ui;
    Client cl;
    // The generic lambda accepts the arguments of any hook type, so one thrower serves every hook.
    const auto thrower = [](auto &&...) { throw std::runtime_error("handler broke"); };
    cl.c->OnConnected = thrower;
    cl.c->OnDisconnected = thrower;
    cl.c->OnSQLReturn = thrower;
    cl.c->OnBroadCast = thrower;
    cl.c->OnRecvProcess = thrower;
    cl.c->OnTCPError = thrower;
    cl.c->OnQelReadWork = thrower;
    cl.c->OnQelWriteWork = thrower;
    int filtered = 0;
    cl.c->Connect.OnQelException = [&](TkivTCPClient *, const std::exception *, QString &,
                                       QString &, bool &) { ++filtered; };
    const int codes[] = {WP_THREAD_EXIT,          WP_THREAD_START,     WP_THREAD_CONNECTION,
                         WP_THREAD_OPENSQL,       WP_THREAD_EXECSQL,   WP_THREAD_HEARTBEAT,
                         WP_THREAD_LOG,           WP_THREAD_GETFILE,   WP_THREAD_PUTFILE,
                         WP_THREAD_RELAY,         WP_THREAD_BROADCAST, WP_THREAD_RECVPROCESS,
                         WP_THREAD_CONNECTSTRING, WP_THREAD_IDLE,      WP_THREAD_TCPERROR,
                         WP_THREAD_READWORK,      WP_THREAD_WRITEWORK, WP_THREAD_CHANGESERVER};
    bool loggingThrows = false;
    // Once loggingThrows is set, logging itself throws, which reaches the filter's own logging
    // path.
    cl.c->OnLogging = [&](TkivTCPClient *, const QString &s) {
        if (loggingThrows)
            throw std::runtime_error("log broke");
        cl.logs << s;
    };
    // Each code and value is delivered twice: first with working logging, then with throwing
    // logging.
    for (const bool throwing : {false, true}) {
        loggingThrows = throwing;
        for (const int code : codes) {
            for (const qint64 value : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "code " << code << " value " << value
                                                << " logging throws " << loggingThrows);
                EXPECT_NO_THROW(
                    cl.c->Connect.DeliverNotice(notice(code, QStringLiteral("x|1"), value)));
            }
        }
    }
    // Connected (code 0), SQL (1, 2), broadcast, progress, error, read and write work,
    // and the log notice once logging throws.
    EXPECT_GE(filtered, 10);
    // A filter whose own log line throws ends quietly instead of recursing.
    EXPECT_FALSE(cl.c->Connect.HandleException(nullptr, QStringLiteral("Date exceeds maximum of")));
    // loggingThrows is declared after cl and is destroyed first, so this hook is cleared before
    // any logging during cl's destruction could read it.
    cl.c->OnLogging = nullptr;
}

TEST(ClientConnect, WithoutHookTheApplicationBoxShowsIt)
{
    QStringList shown;
    // With no UiRecorder, the window hooks are defaults and boxes go to this application-level
    // handler. Returning IDOK keeps any real dialog from waiting.
    SetMessageBoxHandler([&](const QString &caption, const QString &text, int flags) {
        shown << QStringLiteral("%1|%2|%3").arg(caption, text).arg(flags);
        return int(IDOK);
    });
    Client cl;
    cl.c->OnBroadCast = [](TkivTCPClient *, const QString &) {};
    cl.c->Connect.HandleNotice(notice(WP_THREAD_BROADCAST, QStringLiteral("PopupHint请到收费处")));
    QelApplicationException(nullptr, QStringLiteral("Access violation"));
    // The handler is removed before the checks, so no later test calls a lambda that holds this
    // test's locals.
    SetMessageBoxHandler(nullptr);
    // A broadcast box comes with the information icon, an error with the error icon; here the
    // broadcast caption differs from the one the recorder sees.
    EXPECT_EQ(shown, QStringList({QStringLiteral("提示|请到收费处|%1").arg(MB_ICONINFORMATION),
                                  QStringLiteral("提示|Access violation|%1").arg(MB_ICONERROR)}));
}

TEST(ClientConnect, TwoConnectionsIssuingKeysAtOnceNeverRepeatOne)
{
    // Each connection keys by its own server's numbers; here both servers gave the same
    // ones, the case where only the process's one sequence keeps the keys apart.
    Client main, second;
    for (Client *cl : {&main, &second}) {
        cl->c->TCPThread()->FServerNo = 1;
        cl->c->TCPThread()->FClientNo = 2;
    }
    // Half a million keys per thread make any overlap of the two sequences likely to show.
    std::vector<qint64> a(500'000), b(500'000);
    std::thread other([&] {
        for (qint64 &k : b)
            k = second.c->Connect.GetKeyID();
    });
    for (qint64 &k : a)
        k = main.c->Connect.GetKeyID();
    other.join();
    EXPECT_EQ(DecomposeKeyID(a.front()).clientNo, 2);
    a.insert(a.end(), b.begin(), b.end());
    // After sorting, any repeated key sits next to its copy, so adjacent_find finds it; the
    // message prints 0 when there is none.
    std::sort(a.begin(), a.end());
    const auto dup = std::adjacent_find(a.begin(), a.end());
    EXPECT_EQ(dup, a.end()) << "duplicate key " << (dup == a.end() ? 0 : *dup);
}

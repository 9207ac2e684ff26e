// Services of the client beside SQL, against the in-process stand-in server with
// several clients: broadcasts and messages to one client, data locks, custom messages,
// parameters, the busy flag of waited sends and the server-version gates.
#include "core/session/password_digest.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/string_list.h"
#include "spin_until.h"

#include <gtest/gtest.h>

using qel::appserver::CustomRequest;
using qel::appserver::QelAppServer;
using qel::appserver::QelAppServerOptions;

namespace
{

struct Station {
    std::unique_ptr<TkivTCPClient> c = std::make_unique<TkivTCPClient>();
    QStringList logs, broadcasts, errors;
    QList<int> waits; // message types announced through OnWaiting

    explicit Station(quint16 port)
    {
        c->setSQLTimeOut(5);
        c->OnLogging = [this](TkivTCPClient *, const QString &s) { logs << s; };
        c->OnBroadCast = [this](TkivTCPClient *, const QString &s) { broadcasts << s; };
        c->OnWaiting = [this](TkivTCPClient *, int mt) { waits << mt; };
        c->OnTCPError = [this](TkivTCPClient *, const QString &a, const QString &b, int id) {
            errors << QStringLiteral("%1|%2|%3").arg(a, b).arg(id);
        };
        c->SetHostPort(QStringLiteral("127.0.0.1"), port);
    }
};

std::unique_ptr<QelAppServer> startServer(const QString &version = {})
{
    QelAppServerOptions o;
    o.port = 0;
    o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
    if (!version.isEmpty())
        o.serverVersion = version;
    auto s = std::make_unique<QelAppServer>(o);
    s->addCustomHandler(QStringLiteral("Pharmacy"), [](const CustomRequest &r, QByteArray &out) {
        out = r.value(QStringLiteral("Drug")).toUtf8() + '|' + r.data;
        return r.value(QStringLiteral("Drug")) != QStringLiteral("refuse");
    });
    return s->start() ? std::move(s) : nullptr;
}

class ServerServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = startServer();
        ASSERT_TRUE(server);
        for (int i = 0; i < 3; ++i) {
            st.push_back(std::make_unique<Station>(server->port()));
            ASSERT_TRUE(st.back()->c->SyncConnected(5000));
        }
        // The server serves a connection (and relays to it) once it has sent the
        // client its number; a broadcast before that would not reach it.
        ASSERT_TRUE(SpinUntil([&] {
            for (const auto &s : st)
                if (s->c->TCPThread()->FClientNo == 0)
                    return false;
            return true;
        }));
    }
    std::unique_ptr<QelAppServer> server;
    std::vector<std::unique_ptr<Station>> st;
};

// The handle of the client that logged in as name, from the server's client list.
quint32 handleOf(TkivTCPClient &asker, const QString &name)
{
    TStringList list;
    asker.GetOnlineClient(list);
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].section(QLatin1Char('|'), 0, 0) == name)
            return list[i].section(QLatin1Char('|'), 1, 1).toUInt(nullptr, 16);
    return 0;
}

} // namespace

TEST_F(ServerServices, BroadcastReachesTheOthersAndP2PReachesOne)
{
    Station &a = *st[0], &b = *st[1], &c = *st[2];
    EXPECT_GT(a.c->BroadCastQelMess(QStringLiteral("全院通知：停水"), true), 0);
    EXPECT_EQ(a.broadcasts, QStringList{QStringLiteral("全院通知：停水")}); // at once
    ASSERT_TRUE(SpinUntil([&] { return b.broadcasts.size() == 1 && c.broadcasts.size() == 1; }));
    EXPECT_EQ(b.broadcasts.first(), QStringLiteral("全院通知：停水"));

    // Client parameters are stored per connection: the login name shows in the list.
    TStringList para;
    para.Add(QStringLiteral("LoginName=护士站"));
    EXPECT_GT(c.c->SendPara(para), 0);
    quint32 handle = 0;
    ASSERT_TRUE(
        SpinUntil([&] { return (handle = handleOf(*a.c, QStringLiteral("护士站"))) != 0; }));
    TStringList all;
    EXPECT_EQ(a.c->GetOnlineClient(all), 3);
    EXPECT_TRUE(a.logs.contains(QStringLiteral("获取客户端列表->成功！")));

    b.broadcasts.clear();
    c.broadcasts.clear();
    EXPECT_GT(a.c->SendToUser(handle, QStringLiteral("请取药")), 0);
    ASSERT_TRUE(SpinUntil([&] { return c.broadcasts.size() == 1; }));
    EXPECT_EQ(c.broadcasts.first(), QStringLiteral("请取药"));
    // A misdelivered message would reach B before a later broadcast from the same sender.
    EXPECT_GT(a.c->BroadCastQelMess(QStringLiteral("标记"), false), 0);
    ASSERT_TRUE(SpinUntil([&] { return !b.broadcasts.isEmpty(); }));
    EXPECT_EQ(b.broadcasts, QStringList{QStringLiteral("标记")});
}

TEST_F(ServerServices, DataLockRefusedToASecondClientAndRetriedUntilFreed)
{
    Station &a = *st[0], &b = *st[1];
    const QString lock = QStringLiteral("住院号:20260001");
    ASSERT_TRUE(a.c->PushDataLock(lock, 0));

    b.waits.clear();
    EXPECT_FALSE(b.c->PushDataLock(lock, 0));
    EXPECT_EQ(b.waits, QList<int>{mtDataLock}) << "no wait means exactly one attempt";

    // The holder lets go during the second pause; the next attempt takes the lock.
    int pauses = 0;
    b.c->OnRetryPause = [&](int ms) {
        EXPECT_EQ(ms, 300);
        if (++pauses == 2) {
            EXPECT_TRUE(a.c->PopDataLock(lock));
        }
    };
    b.waits.clear();
    EXPECT_TRUE(b.c->PushDataLock(lock, 30));
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(b.waits.size(), 3);
    EXPECT_FALSE(a.c->PushDataLock(lock, 0));
    // A dropped connection frees the locks it held.
    st[1].reset();
    a.c->OnRetryPause = [](int) { QCoreApplication::processEvents(); };
    EXPECT_TRUE(a.c->PushDataLock(lock, 30));
}

TEST_F(ServerServices, CustomMessageRoundTrip)
{
    struct Case {
        const char *name;
        QString drug;
        bool ok;
    } cases[] = {{"answered", QStringLiteral("阿莫西林"), true},
                 {"refused", QStringLiteral("refuse"), false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TStringList para;
        para.Add(QStringLiteral("Drug=") + k.drug);
        QByteArray data("\x00\x01\xff"
                        "body",
                        7);
        EXPECT_EQ(st[0]->c->SendCustomerMess(QStringLiteral("Pharmacy"), para, data), k.ok);
        EXPECT_EQ(data, k.drug.toUtf8() + '|' +
                            QByteArray("\x00\x01\xff"
                                       "body",
                                       7));
        EXPECT_EQ(para.Values(QStringLiteral("ModuleName")), QStringLiteral("Pharmacy"));
    }
    // A module the server does not know is a failure with the server's text.
    TStringList para;
    QByteArray data("x");
    EXPECT_FALSE(st[0]->c->SendCustomerMess(QStringLiteral("Nobody"), para, data));
    EXPECT_NE(data, QByteArray("x"));
    EXPECT_FALSE(st[0]->c->Busy());
}

TEST_F(ServerServices, ServerParametersStoredAndReadBack)
{
    TStringList para;
    para.Add(QStringLiteral("医院名称=第一人民医院"));
    para.Add(QStringLiteral("HisVersion=3"));
    // Before a login the server refuses them; the refusal reaches the sender as an error.
    EXPECT_GT(st[0]->c->SendServerPara(para), 0);
    ASSERT_TRUE(SpinUntil([&] { return !st[0]->errors.isEmpty(); }));
    EXPECT_EQ(st[0]->errors.first(),
              QStringLiteral("TCP进程错误|服务器拒绝ServerPara：没有设置服务器参数的权限"
                             "(需要权限80189000)|1"));
    QString none;
    ASSERT_TRUE(st[1]->c->SendSyncString(mtGetServerPara, none, 0, 0));
    EXPECT_FALSE(none.contains(QStringLiteral("HisVersion=3")));

    TADOQuery login;
    ASSERT_TRUE(
        st[0]->c->TCPOpenSQL(TqelParam::LoginQueryText(QStringLiteral("admin"),
                                                       PasswordDigest(QStringLiteral("admin"),
                                                                      QStringLiteral("admin123"))),
                             &login, QString(), false));
    ASSERT_FALSE(login.IsEmpty());
    EXPECT_GT(st[0]->c->SendServerPara(para), 0);
    EXPECT_TRUE(st[0]->logs.contains(QStringLiteral("SetServerPara")));
    // Another client reads them back.
    QString text;
    ASSERT_TRUE(SpinUntil([&] {
        text.clear();
        return st[1]->c->SendSyncString(mtGetServerPara, text, 0, 0) &&
               text.contains(QStringLiteral("HisVersion=3"));
    }));
    EXPECT_TRUE(text.contains(QStringLiteral("医院名称=第一人民医院")));
}

TEST_F(ServerServices, WaitedSendsTakeTheBusyFlag)
{
    // A waited send started while another one waits would share its reply record:
    // it is refused, and the first one still gets its own answer.
    Station &a = *st[0];
    bool innerOk = true;
    QString inner = QStringLiteral("unchanged");
    a.c->OnWaiting = [&](TkivTCPClient *c, int mt) {
        if (mt == mtOnlineClient) {
            innerOk = c->SendSyncString(mtDataLock, inner, 0, 0);
            TStringList p;
            QByteArray d;
            innerOk = innerOk || c->SendCustomerMess(QStringLiteral("Pharmacy"), p, d);
        }
    };
    TStringList list;
    EXPECT_EQ(a.c->GetOnlineClient(list), 3);
    EXPECT_FALSE(innerOk);
    EXPECT_EQ(inner, QStringLiteral("unchanged"));
    EXPECT_TRUE(a.logs.contains(QStringLiteral("[SendSyncString]状态忙！")));
    EXPECT_TRUE(a.logs.contains(QStringLiteral("[SendCustomerMess]状态忙！")));
    EXPECT_FALSE(a.c->Busy());
}

TEST(ServerServicesGates, VersionGatesOfTheCachedUploads)
{
    struct Case {
        const char *version;
        bool begin, cancel;
    } cases[] = {{"1.0.5.48", false, false}, {"1.0.5.49", true, false}, {"1.0.5.50", true, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.version);
        auto server = startServer(QString::fromLatin1(k.version));
        ASSERT_TRUE(server);
        Station s(server->port());
        ASSERT_TRUE(s.c->SyncConnected(5000));
        const QString version = QString::fromLatin1(k.version);
        EXPECT_EQ(s.c->FetchServVersion(), version);
        EXPECT_TRUE(s.logs.contains(QStringLiteral("服务器版本：V") + version));
        EXPECT_EQ(s.c->PutFileCacheBegin(QStringLiteral("批次1")), k.begin);
        EXPECT_EQ(s.c->PutFileCacheCancel(QStringLiteral("批次1")), k.cancel);
        if (!k.cancel) {
            ASSERT_FALSE(s.errors.isEmpty());
            EXPECT_EQ(s.errors.last(),
                      QStringLiteral("服务器版本过低|服务器版本低[") + version +
                          QStringLiteral("]，不支持函数：PutFileCacheCancel|-255"));
        }
        // The version is asked once per connection.
        EXPECT_EQ(s.waits.count(mtServVersion), 1);
    }
}

TEST(ServerServicesOffline, NothingIsSentWithoutAConnection)
{
    Station s(1); // nothing listens on port 1
    s.c->setActive(false);
    bool local = false;
    s.c->OnBroadCast = [&](TkivTCPClient *, const QString &) { local = true; };
    EXPECT_EQ(s.c->BroadCastQelMess(QStringLiteral("x"), true), 0);
    EXPECT_TRUE(local) << "the own copy fires even when nothing was written";
    TStringList list;
    list.Add(QStringLiteral("old"));
    EXPECT_EQ(s.c->GetOnlineClient(list), 0);
    EXPECT_EQ(list.Count(), 0);
    QString text = QStringLiteral("lock");
    EXPECT_FALSE(s.c->SendSyncString(mtDataLock, text, 0, 0));
    EXPECT_EQ(text, QStringLiteral("lock"));
    EXPECT_EQ(s.c->SendToUser(255, QStringLiteral("x")), 0);
    EXPECT_FALSE(s.c->Busy());
}

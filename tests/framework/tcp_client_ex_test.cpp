/*
 * Exercises TTCPClientEx against a demo application server that is started once for the whole
 * suite. Each test builds a fresh TAppPara whose client is the main Station's connection, and a
 * TqelParam session logged in as admin. It also installs a message-box hook that records each text
 * and its flags and returns the answer field. A Station pairs one client connection with its
 * extension and collects the broadcasts it receives. Extra stations stand in for other
 * workstations in the single-login checks. TearDown removes the hook, releases the connector-list
 * singleton and restores the previous global session before freeing its own objects.
 */
#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "core/session/password_digest.h"
#include "core/session/qel_param.h"
#include "core/transport/mess_head.h"
#include "core/transport/tcp_client.h"
#include "framework/connector.h"
#include "framework/tcp_client_ex.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/core/transport/spin_until.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace qel::appserver;

namespace
{

// One workstation: its connection and its connection extension.
struct Station {
    // The client is null when the connection fails. The constructor then returns early without
    // wiring anything, and the tests assert on that pointer.
    std::unique_ptr<TkivTCPClient> client;
    TTCPClientEx ex;
    QStringList received;
    explicit Station(const QelAppServer &server) : client(qeltest::connectClient(server))
    {
        if (!client)
            return;
        // Every broadcast text this connection receives is appended to received. The tests read
        // that list to see what reached this workstation.
        client->OnBroadCast = [this](TkivTCPClient *, const QString &text) { received << text; };
        ex.setTCPClient(client.get());
        // The local name comes from the object's address modulo 1000, so it is WS followed by a
        // number from 0 to 999.
        ex.m_sLocalName = QStringLiteral("WS%1").arg(quintptr(this) % 1000);
    }
    // The session's login query on this station's own connection: the server then knows
    // who the connection is.
    bool logIn(const QString &code, const QString &password)
    {
        // This returns false when there is no client, when the query does not open, or when the
        // query returns no row.
        TADOQuery q;
        return client &&
               client->TCPOpenSQL(TqelParam::LoginQueryText(code, PasswordDigest(code, password)),
                                  &q, QString(), false) &&
               q.Active() && !q.IsEmpty();
    }
};

class TCPClientExTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The server version set here is the one CheckServerVer is expected to accept later.
        // Server log output is discarded. The server is released to a raw pointer that
        // TearDownTestSuite deletes.
        QelAppServerOptions o;
        o.serverVersion = QStringLiteral("1.0.23.9");
        o.loadServerParams = true;
        o.log = [](ServerLogLevel, const QString &) {};
        QString error;
        server = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        // The current global session is saved so that TearDown can put it back.
        previous = GetQelParam();
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/host"), false);
        main = std::make_unique<Station>(*server);
        ASSERT_NE(main->client, nullptr);
        // The main connection is placed in TAppPara and installed before the session is built and
        // logged in.
        para->ATCPClient = main->client.get();
        SetAppPara(para.get());
        session = std::make_unique<TqelParam>(nullptr, qeltest::tempDir());
        SetQelParam(session.get());
        session->m_sysCode = QStringLiteral("HIS");
        ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")))
            << session->getErrMsg().toStdString();
        // Instead of a real dialog, the hook stores each message text and its flags, then returns
        // answer. That lets each test choose Yes or No ahead of time.
        SetMessageBoxAnswer([this](const QString &, const QString &text, int flags) {
            boxes << text;
            boxFlags = flags;
            return answer;
        });
    }
    void TearDown() override
    {
        // The global session is restored before the objects are reset, so no global pointer refers
        // to a freed session, parameters or station.
        SetMessageBoxAnswer(nullptr);
        TConnectorList::ReleaseInstance();
        SetQelParam(previous);
        SetAppPara(nullptr);
        session.reset();
        main.reset();
        para.reset();
    }

    // Returns the first field of the first row, or an empty string when the query is closed or has
    // no rows.
    QString scalar(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(main->client->TCPOpenSQL(sql, &q, QString(), false));
        return q.Active() && !q.IsEmpty() ? q.Fields(0)->AsString() : QString();
    }
    // Waits until the server lists a client reporting this text.
    bool online(const QString &text)
    {
        // SpinUntil keeps asking the server for its list of online clients until the list text
        // contains the given text.
        return SpinUntil([&] {
            TStringList list;
            main->client->GetOnlineClient(list);
            return list.Text().contains(text);
        });
    }

    static inline QelAppServer *server = nullptr;
    TqelParam *previous = nullptr;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<Station> main;
    std::unique_ptr<TqelParam> session;
    QStringList boxes;
    int boxFlags = 0;
    // Yes is the default answer, so SendPara goes ahead unless a test sets No.
    int answer = IDYES;
};

TEST_F(TCPClientExTest, ConnectorsEnabledByIdOrNumber)
{
    struct Case {
        const char *setting;
        const char *ybName;
        std::vector<std::pair<const char *, const char *>> flags; // id, regFlag
    };
    // Each case writes a Connector setting to the user section, loads the connectors and checks
    // the returned insurer names and the regFlag of ids 12, 13 and 15. An empty setting gives no
    // names and leaves every flag at 0.
    const Case cases[] = {
        {"1_,12", "测试医保接口:1,", {{"12", "1"}, {"13", "0"}, {"15", "0"}}},
        {"3,5", "身份证读卡器:2,测试医保接口:1,", {{"12", "1"}, {"13", "2"}, {"15", "0"}}},
        {"", "", {{"12", "0"}, {"13", "0"}, {"15", "0"}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.setting);
        session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                    QString::fromUtf8(k.setting), true);
        QString ybName;
        ASSERT_TRUE(main->ex.LoadDBConnector(ybName));
        EXPECT_EQ(ybName, QString::fromUtf8(k.ybName));
        TConnectorList *list = TConnectorList::GetInstance();
        TQelDataSet &ds = *list->qelDataSet();
        // The row with an empty param (id 14) is gone; 12, 13, 15, the imaging row 16, the
        // card reader 2100, the identity-card reader 2102, the insurer's prescription
        // pre-check 3000, the settling insurer 18, the tax invoices 9000 and the catalogue
        // interface 1350001 stay.
        EXPECT_EQ(ds.getRecordCount(), 10);
        EXPECT_EQ(ds.GetRowByValue(QStringLiteral("id"), QStringLiteral("14")), -1);
        for (const auto &[id, flag] : k.flags) {
            const int row = ds.GetRowByValue(QStringLiteral("id"), QString::fromUtf8(id));
            ASSERT_GE(row, 0) << id;
            EXPECT_EQ(ds.getValueByName(QStringLiteral("regFlag"), QString(), row),
                      QString::fromUtf8(flag))
                << id;
        }
        const int row = ds.GetRowByValue(QStringLiteral("id"), QStringLiteral("12"));
        // The row for id 12 also carries the named columns 编号 and 负担 with their configured values.
        EXPECT_EQ(ds.getValueByName(QStringLiteral("编号"), QString(), row), QStringLiteral("3"));
        EXPECT_EQ(ds.getValueByName(QStringLiteral("负担"), QString(), row),
                  QStringLiteral("0.2"));
        // The singleton is released after each case, so the next LoadDBConnector starts from a
        // fresh list.
        TConnectorList::ReleaseInstance();
    }
}

TEST_F(TCPClientExTest, LoadedConnectorReachesTheServerThroughItsDatabase)
{
    session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                QStringLiteral("3"), true);
    QString ybName;
    ASSERT_TRUE(main->ex.LoadDBConnector(ybName));
    TConnectorList *list = TConnectorList::GetInstance();
    int result = -1;
    // A result of 0 together with a non-null connector means id 12 was found.
    TConnector *c = list->GetConnector(QStringLiteral("12"), result);
    ASSERT_EQ(result, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetValue(QStringLiteral("文件")), QStringLiteral("qelfakeconn.dll"));
    QString name;
    // GetPayTypeID maps pay type 21 to connector 12 and returns the pay type's name through name.
    EXPECT_EQ(list->GetPayTypeID(QStringLiteral("21"), name), QStringLiteral("12"));
    EXPECT_EQ(name, QStringLiteral("医保病人"));
    ASSERT_TRUE(c->OpenDll(1));
    // Connectors with code 99 runs the given SQL and returns 1. The change is then read back over
    // the main connection, which shows the connector's statement reached the server's database.
    EXPECT_EQ(c->Connectors(99, QStringLiteral("update t_sys_Connector set Explain='paid' "
                                               "where ID=15")),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select Explain from t_sys_Connector where ID=15")),
              QStringLiteral("paid"));
}

TEST_F(TCPClientExTest, SingleLoginBetweenWorkstations)
{
    const QString id = session->m_opterID;
    Station other(*server);
    ASSERT_NE(other.client, nullptr);
    // Single login is switched on for both stations. With it off, SendPara never asks a question.
    other.ex.m_IsLoginOne = true;
    main->ex.m_IsLoginOne = true;

    // Nobody else holds the account: the login report goes out without a question.
    ASSERT_TRUE(other.logIn(QStringLiteral("admin"), QStringLiteral("admin123")));
    ASSERT_TRUE(other.ex.SendPara(true));
    EXPECT_TRUE(boxes.isEmpty());
    // The online list shows the other station under the admin id and its local name.
    ASSERT_TRUE(online(QStringLiteral("用户ID:") + id + QStringLiteral(",计算机名:") +
                       other.ex.m_sLocalName));

    // No: the login stops and nothing is broadcast.
    answer = IDNO;
    // With No as the answer, SendPara returns false after one yes/no question. The question names
    // the other station's computer name and IP.
    EXPECT_FALSE(main->ex.SendPara(true));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("该用户己在其他地方登录,是否要强制登录?")));
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("\r\n  计算机名:") + other.ex.m_sLocalName +
                                  QStringLiteral("\r  IP:") + other.ex.m_sLocalIP +
                                  QStringLiteral("\r   ")))
        << boxes[0].toStdString();
    EXPECT_EQ(boxFlags, MB_YESNO | MB_ICONQUESTION);

    // Yes: one type-0 logout reaches the other workstation, and this one logs in.
    answer = IDYES;
    // With Yes, SendPara returns true and the other station receives exactly one logout text. That
    // text carries the id, this station's name and IP, and type 0.
    EXPECT_TRUE(main->ex.SendPara(true));
    ASSERT_TRUE(SpinUntil([&] { return !other.received.isEmpty(); }));
    EXPECT_EQ(other.received,
              QStringList{QStringLiteral("logout:") + id + QStringLiteral(",计算机名:") +
                          main->ex.m_sLocalName + QStringLiteral(",IP:") +
                          main->ex.m_sLocalIP + QStringLiteral(", type:0$")});
    EXPECT_FALSE(main->ex.m_sLocalIP.isEmpty());

    // A third client, logged in as another user, claiming this one cannot lock this
    // account's screens: the server goes by the login, not by the reported name.
    Station forger(*server);
    ASSERT_NE(forger.client, nullptr);
    ASSERT_TRUE(forger.logIn(QStringLiteral("clerk"), QStringLiteral("clerk123")));
    TStringList para;
    para.setValues(QStringLiteral("LoginName"),
                   QStringLiteral("用户ID:") + id + QStringLiteral(",计算机名:X,IP:1, "));
    // The forger reports a login name carrying admin's id. BroadcastLogout still returns true for
    // the forger, but the other station must not receive that logout.
    forger.client->SendPara(para);
    EXPECT_TRUE(forger.ex.BroadcastLogout(id, false, 0));
    // A hello sent afterwards is the marker. Once it arrives as the second message, with no third
    // one, the forged logout was never delivered.
    forger.client->BroadCastQelMess(QStringLiteral("hello"));
    ASSERT_TRUE(SpinUntil([&] { return other.received.size() >= 2; }));
    EXPECT_EQ(other.received.value(1), QStringLiteral("hello"));
    EXPECT_EQ(other.received.size(), 2);
}

TEST_F(TCPClientExTest, SwitchOffSendsTheReportWithoutAsking)
{
    ASSERT_FALSE(main->ex.m_IsLoginOne) << "single login is a site setting, off by default";
    EXPECT_TRUE(main->ex.SendPara(true));
    // LoginNameText builds the same text the server lists for the session's operator on this
    // station.
    EXPECT_TRUE(online(TTCPClientEx::LoginNameText(session->m_opterID, main->ex.m_sLocalName,
                                                   main->ex.m_sLocalIP)));
    EXPECT_TRUE(main->ex.SendPara(false));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TCPClientExTest, ServerParametersAreCached)
{
    int asked = 0;
    // OnWaiting fires for each request, and only server-parameter requests are counted. A second
    // call with false is answered from the cache, and a call with true asks the server again.
    main->client->OnWaiting = [&](TkivTCPClient *, int mt) { asked += mt == mtGetServerPara; };
    const QString text = main->ex.GetServerPara(false);
    EXPECT_TRUE(text.contains(QStringLiteral("HospitalName=演示医院"))) << text.toStdString();
    EXPECT_EQ(main->ex.GetServerPara(false), text);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(main->ex.GetServerPara(true), text);
    EXPECT_EQ(asked, 2);
}

TEST_F(TCPClientExTest, NavigationTextsAndServerVersion)
{
    // The application details must be loaded before GetWorkflow can find navigation texts. An
    // unknown key gives an empty string.
    ASSERT_TRUE(session->LoadApp_detail());
    const QString flow = main->ex.GetWorkflow(QStringLiteral("sys_Workflow"));
    EXPECT_TRUE(flow.startsWith(QStringLiteral("code:89990000,IconName:md_demo,"
                                               "Caption:演示模块")))
        << flow.toStdString();
    EXPECT_TRUE(main->ex.GetWorkflow(QStringLiteral("sys_TopFlow"))
                    .contains(QStringLiteral("Caption:通讯录")));
    EXPECT_EQ(main->ex.GetWorkflow(QStringLiteral("sys_Missing")), QString());

    // The server's version is fetched and stored on the client before CheckServerVer compares
    // against it.
    main->client->QelServVersion = main->client->FetchServVersion();
    QList<int> pauses;
    main->ex.OnPause = [&](int ms) { pauses << ms; };
    EXPECT_TRUE(main->ex.CheckConnected());
    EXPECT_TRUE(main->ex.CheckServerVer(QStringLiteral("1.0.23.9")));
    EXPECT_FALSE(main->ex.CheckServerVer(QString()));
    // The failed check with an empty version records one pause of 3000 ms, while the matching
    // check records none.
    EXPECT_EQ(pauses, QList<int>{3000});
    // A higher third part wins even when the other version has a larger fourth part.
    EXPECT_LT(TTCPClientEx::VersionNumber("1.0.23.299"), TTCPClientEx::VersionNumber("1.0.24.0"));
}

TEST_F(TCPClientExTest, TerminateFiresOnce)
{
    int calls = 0;
    // FireTerminate calls the handler with a null sender, and only on its first call.
    main->ex.OnFMTerminate = [&](QObject *sender) {
        EXPECT_EQ(sender, nullptr);
        ++calls;
    };
    main->ex.FireTerminate();
    main->ex.FireTerminate();
    EXPECT_EQ(calls, 1);
}

} // namespace

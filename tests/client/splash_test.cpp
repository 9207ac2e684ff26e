#include "client/splash.h"
#include "core/session/qel_ini.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "tests/client/client_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTcpServer>

using namespace qelclienttest;

namespace
{

class SplashTest : public ClientServer
{
protected:
    void SetUp() override
    {
        ClientServer::SetUp();
        if (HasFatalFailure())
            return;
        session->m_sIP = QStringLiteral("127.0.0.1");
        session->m_iPort = server->port();
        savedForward = TfSplash::OnBringForward;
        TfSplash::OnBringForward = [this] { ++forwarded; };
    }
    void TearDown() override
    {
        ReleaseInstanceLock();
        TfSplash::OnBringForward = savedForward;
        exec(QStringLiteral("update T_Bas_code_detail set value='5' where classid=2 and code='39'"));
        ClientServer::TearDown();
    }
    // A splash that does not wait.
    std::unique_ptr<TfSplash> splash()
    {
        auto s = std::make_unique<TfSplash>();
        s->Pause = [this](int ms) { pauses << ms; };
        s->InstanceWaitMs = 0;
        s->ConnectWaitMs = 500;
        s->stcpc = client.get();
        return s;
    }
    void setIni(const QString &section, const QString &key, const QString &value)
    {
        session->qelIni()->writeIni(section, key, value);
    }
    QString iniText(const QString &section, const QString &key)
    {
        return session->qelIni()->readIni(section, key, QString());
    }

    std::function<void()> savedForward;
    int forwarded = 0;
    QList<int> pauses;
};

TEST_F(SplashTest, OneClientPerServerAndTheFirstComesForward)
{
    auto first = splash();
    ASSERT_TRUE(first->CheckInstance());
    EXPECT_TRUE(HoldsInstanceLock());

    // Another server (address or port) may run beside it.
    session->m_iPort = server->port() + 1;
    EXPECT_TRUE(splash()->CheckInstance());
    session->m_sIP = QStringLiteral("127.0.0.2");
    session->m_iPort = server->port();
    EXPECT_TRUE(splash()->CheckInstance());

    // The same server again is refused, and the running client is asked forward.
    session->m_sIP = QStringLiteral("127.0.0.1");
    auto second = splash();
    EXPECT_FALSE(second->CheckInstance());
    EXPECT_EQ(second->lblLog->text(), QStringLiteral("已经运行一个程序,不能重复运行!"));
    settle();
    EXPECT_EQ(forwarded, 1);
    EXPECT_TRUE(pauses.contains(260));

    ReleaseInstanceLock();
    EXPECT_FALSE(HoldsInstanceLock());
    EXPECT_TRUE(splash()->CheckInstance());
}

TEST_F(SplashTest, SeveralInstancesCountedByProgramFileName)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    struct Case {
        const char *name;
        QString access; // [Security] OnlyExeAccess, empty: the default
        QString onlyExe;
        int running;
        bool expected;
    } cases[] = {
        {"nine run", QString(), QStringLiteral("F3B06A1C5E27D9B4A0C3"), 9, true},
        {"the tenth is refused", QString(), QStringLiteral("F3B06A1C5E27D9B4A0C3"), 10, false},
        {"access value from the settings", QStringLiteral("own-value"), QStringLiteral("own-value"),
         10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.access.isEmpty())
            setIni(QStringLiteral("Security"), QStringLiteral("OnlyExeAccess"), c.access);
        setIni(QStringLiteral("user"), QStringLiteral("OnlyExe"), c.onlyExe);
        auto s = splash();
        s->ProcessFileNames = [&] {
            QStringList names{QStringLiteral("bash"), QStringLiteral("other")};
            for (int i = 0; i < c.running; ++i)
                names << (i % 2 ? self.toUpper() : self);
            return names;
        };
        EXPECT_EQ(s->CheckInstance(), c.expected);
        EXPECT_FALSE(HoldsInstanceLock()); // no per-server lock in this mode
        if (!c.expected) {
            EXPECT_EQ(s->lblLog->text(),
                      QStringLiteral("【") + self + QStringLiteral("】已经运行太多了,不能重复运行!"));
        }
    }
    // The built-in value no longer counts once the settings name another one.
    setIni(QStringLiteral("user"), QStringLiteral("OnlyExe"), QStringLiteral("F3B06A1C5E27D9B4A0C3"));
    auto s = splash();
    s->ProcessFileNames = [&] { return QStringList(12, self); };
    EXPECT_TRUE(s->CheckInstance());
    EXPECT_TRUE(HoldsInstanceLock());
}

TEST_F(SplashTest, NetworkCheckRefusesBadServers)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    struct Case {
        const char *name;
        QString host;
        int port;
        bool expected;
        QString hint;
    } cases[] = {
        {"one-character address", QStringLiteral("x"), server->port(), false,
         QStringLiteral("服务器配置不对,请重新配置")},
        {"database port", QStringLiteral("127.0.0.1"), 1433, false,
         QStringLiteral("服务器配置不对【端口1433】,请重新配置")},
        {"nobody listens", QStringLiteral("127.0.0.1"), deadPort, false,
         QStringLiteral("服务器【127.0.0.1:") + QString::number(deadPort) +
             QStringLiteral("】连接失败。请确认\n 1.IP或端口是否正确?\n 2.服务器是否己启动\n "
                            "3.网络是否已连通")},
        {"the server", QStringLiteral("127.0.0.1"), server->port(), true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setIni(QStringLiteral("ChangeServer"), QStringLiteral("AutoChangeServer"), QStringLiteral("1"));
        dm->ShowHint(QString(), 0, 0);
        session->m_sIP = c.host;
        session->m_iPort = c.port;
        auto s = splash();
        // As at start-up: a connection that is not active yet.
        TkivTCPClient idle(nullptr);
        idle.setActive(false);
        s->stcpc = &idle;
        EXPECT_EQ(s->CheckNetwork(), c.expected);
        EXPECT_EQ(idle.TCPPort(), c.expected ? c.port : idle.TCPPort());
        EXPECT_EQ(hintText().trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), c.hint);
        // Only a failed connection drops a pending server change.
        EXPECT_EQ(iniText(QStringLiteral("ChangeServer"), QStringLiteral("AutoChangeServer")),
                  c.port == deadPort ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

TEST_F(SplashTest, StartUpEndsWithTheServerListWhenTheNetworkFails)
{
    auto s = splash();
    int lists = 0;
    s->OnShowServerConfig = [&](QWidget *) {
        ++lists;
        return false;
    };
    session->m_sIP = QStringLiteral("x");
    s->show();
    EXPECT_FALSE(s->StartIng());
    EXPECT_EQ(lists, 1);
    EXPECT_FALSE(s->isVisible());
    ASSERT_EQ(s->m_LogList.Count(), 1);
    EXPECT_TRUE(s->m_LogList[0].startsWith(QStringLiteral("检查是否唯一:")));
}

TEST_F(SplashTest, UpdateAndSkinCheck)
{
    auto s = splash();
    // A port below 10 skips both. A client of its own: changing the port of the fixture's
    // client would drop its connection, which comes back only some time later.
    TkivTCPClient offline;
    offline.setTCPPort(5);
    s->stcpc = &offline;
    EXPECT_FALSE(s->CheckUpdateAndSkin());
    EXPECT_TRUE(boxes.isEmpty());
    s->stcpc = client.get();
    // Skip the update; the host folder has no skin pack.
    setIni(QStringLiteral("user"), QStringLiteral("CheckUpdate"), QStringLiteral("8460352"));
    const QString appPath = dm->AppPath;
    dm->AppPath = para->AppPath;
    EXPECT_TRUE(s->CheckUpdateAndSkin());
    dm->AppPath = appPath;
    EXPECT_EQ(boxes, QStringList{QStringLiteral("加载皮肤过程出现问题,请确认皮肤文件是否存在")});
}

TEST_F(SplashTest, ServerClockTolerance)
{
    const QDateTime base = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    struct Case {
        const char *name;
        QString tolerance;
        qint64 aheadSeconds;
        int answer;
        bool expected;
        QString box; // start of the box text, empty: none
    } cases[] = {
        {"exactly three days, tolerance off", QStringLiteral("0"), 3 * 86400, 6, true, QString()},
        {"empty tolerance is off", QString(), 2 * 86400, 6, true, QString()},
        {"more than three days", QStringLiteral("0"), 3 * 86400 + 60, 6, false,
         QStringLiteral("服务器时间与本机时间相差【3 天】以上，不能登录")},
        {"within the tolerance", QStringLiteral("5"), 60, 6, true, QString()},
        {"beyond the tolerance, Yes", QStringLiteral("5"), 600, 6, true,
         QStringLiteral("服务器时间与本机时间相差【5 分 】以上，是否要继续登录")},
        {"beyond the tolerance, No", QStringLiteral("5"), 600, 7, false,
         QStringLiteral("服务器时间与本机时间相差【5 分 】以上，是否要继续登录")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("update T_Bas_code_detail set value='") + c.tolerance +
             QStringLiteral("' where classid=2 and code='39'"));
        boxes.clear();
        boxAnswer = c.answer;
        auto s = splash();
        s->Now = [&] { return base.addSecs(c.aheadSeconds); };
        EXPECT_EQ(s->CheckServerClock(), c.expected);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty());
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].startsWith(c.box)) << boxes[0].toStdString();
            EXPECT_TRUE(boxes[0].contains(QStringLiteral("本机时间：") +
                                          base.addSecs(c.aheadSeconds)
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        }
    }
}

TEST_F(SplashTest, MainCaptionFollowsOemMode)
{
    const QString saved = ProgramTitle();
    session->m_sVers = QStringLiteral("3.1.0.7");
    SetProgramTitle(QStringLiteral("Qelvan医院管理软件"));
    dm->m_IsOEM = false;
    EXPECT_EQ(GetMainCaption(), QStringLiteral("Qelvan医院管理软件 V3.1.0.7"));
    dm->m_IsOEM = true;
    EXPECT_EQ(GetMainCaption(), QStringLiteral("医院管理软件 V3.1.0.7"));
    dm->m_IsOEM = false;
    SetProgramTitle(saved);
}

} // namespace

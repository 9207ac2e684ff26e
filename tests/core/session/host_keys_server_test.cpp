// Host keys against the in-process stand-in server: the workstation number a key
// carries is the one the server gave the connection as it is now, so two workstations
// never share one across a reconnect.
#include "core/session/app_para.h"
#include "core/transport/tcp_client.h"
#include "core/transport/tcp_thread.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "tests/core/transport/spin_until.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <set>

namespace
{

int clientPart(qint64 key)
{
    return static_cast<int>((key >> 32) & 0xFF);
}

// The server has greeted the connection (its number is known) once a reply came.
bool greeted(TkivTCPClient &c)
{
    TADOQuery q;
    return c.TCPOpenSQL(QStringLiteral("select 1 a"), &q, QString(), false) &&
           c.TCPThread()->FClientNo != 0;
}

TEST(HostKeys, TwoWorkstationsNeverShareANumberAcrossAReconnect)
{
    QString error;
    auto server = qeltest::startDemoServer({}, &error);
    ASSERT_NE(server, nullptr) << error.toStdString();
    auto a = qeltest::connectClient(*server);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(greeted(*a));
    TAppPara paraA(qeltest::tempDir() + QStringLiteral("/a"), false);
    paraA.SleepMs = [](int) {};
    paraA.ATCPClient = a.get();
    EXPECT_EQ(clientPart(paraA.GetKeyID()), 1);

    // A's connection drops (its address is gone, so it stays down); the server frees
    // number 1 and B takes it.
    a->TCPThread()->SetQelIP(QString());
    ASSERT_TRUE(
        SpinUntil([&] { return server->clientCount() == 0 && !a->TCPThread()->Connected(); }));
    EXPECT_EQ(clientPart(paraA.GetKeyID()), 255) << "no number while disconnected";
    auto b = qeltest::connectClient(*server);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(greeted(*b));
    ASSERT_EQ(b->TCPThread()->FClientNo, 1u);
    TAppPara paraB(qeltest::tempDir() + QStringLiteral("/b"), false);
    paraB.SleepMs = [](int) {};
    paraB.ATCPClient = b.get();

    // A comes back with another number.
    a->TCPThread()->SetQelIP(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(a->SyncConnected(5000));
    ASSERT_TRUE(greeted(*a));
    const int numberA = static_cast<int>(a->TCPThread()->FClientNo.load());
    ASSERT_NE(numberA, 1);

    std::set<qint64> keys;
    for (int i = 0; i < 20'000; ++i) {
        const qint64 ka = paraA.GetKeyID();
        const qint64 kb = paraB.GetKeyID();
        ASSERT_EQ(clientPart(ka), numberA);
        ASSERT_EQ(clientPart(kb), 1);
        keys.insert(ka);
        keys.insert(kb);
    }
    EXPECT_EQ(keys.size(), 40'000u);
}

} // namespace

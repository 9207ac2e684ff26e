// Bad input closes only the connection it came on; many clients at once lose nothing.

#include "tests/peers/appserver/server_fixture.h"

#include <QtEndian>
#include <atomic>
#include <thread>
#include <vector>

using namespace qel::appserver;

namespace
{

class BadInputFixture : public ServerFixture
{
protected:
    void SetUp() override
    {
        startServer([] {
            QelAppServerOptions o;
            // 1 << 20 is 1048576 bytes. The "body over the limit" case announces (1 << 20) + 1,
            // one byte past it, so its expected log text names 1048577.
            o.maxBodyBytes = 1 << 20;
            return o;
        }());
    }
};

// Builds the bytes a client would send, but lets every field lie. It writes a 4-byte little-endian
// head length, then the serialized TQelMessHead padded with zeros or cut to headLen bytes, then
// the body exactly as given. DataLen is written as passed, so it may be negative or larger than
// the body that follows.
QByteArray rawFrame(quint32 headLen, quint8 type, bool compress, qint64 dataLen,
                    const QByteArray &body)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(headLen, b.data());
    TQelMessHead h;
    h.MessType = type;
    h.bCompress = compress;
    h.DataLen = dataLen;
    h.MessNumber = 1;
    QByteArray head = h.toBytes();
    // Padding with zeros before left() makes the written head exactly headLen bytes even when
    // headLen is larger than the serialized head, as in the 43 case.
    head.resize(std::max<int>(int(headLen), 0), '\0');
    return b + head.left(headLen) + body;
}

// Each case opens a fresh connection and sends one malformed frame. That connection alone must be
// closed, and the server must log a line holding logPart. The cases that fail on the body use a
// head length of 26, so 26 passes the head check while 43 and 9 do not.
TEST_F(BadInputFixture, MalformedFramesCloseOnlyTheirConnection)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *logPart;
    };
    const Case cases[] = {
        {"head length too large", rawFrame(43, mtExecSQL, false, 0, {}), "消息头长度[43]"},
        {"head length too small", rawFrame(9, mtExecSQL, false, 0, {}), "消息头长度[9]"},
        {"negative body length", rawFrame(26, mtExecSQL, false, -5, {}), "消息内容长度[-5]"},
        {"body over the limit", rawFrame(26, mtPutFile, false, (1 << 20) + 1, "x"),
         "消息内容长度[1048577]"},
        {"corrupt packed body", rawFrame(26, mtBroadCast, true, 8, QByteArray("\x40\0\0\0garb", 8)),
         "压缩内容损坏"},
        {"unknown type", rawFrame(26, 200, false, 0, {}), "未知消息类型：200"},
    };
    auto bystander = client();
    for (const Case &k : cases) {
        auto bad = client();
        ASSERT_TRUE(bad->writeRaw(k.bytes)) << k.name;
        EXPECT_TRUE(bad->closedByServer()) << k.name;
        EXPECT_TRUE(logged(QString::fromUtf8(k.logPart))) << k.name;
        // A version request on the bystander, opened before the loop, after each case shows the
        // other connection still gets answers.
        EXPECT_EQ(bystander->request(mtServVersion, QByteArray(), 0, true).head.Reverse, 1)
            << k.name;
    }
    // A body that stops midway ends with its connection, too.
    auto cut = client();
    // The head announces 100 body bytes but only the 9 of "only part" follow before the close, so
    // the server meets end of stream in the middle of a body.
    ASSERT_TRUE(cut->writeRaw(rawFrame(26, mtExecSQL, false, 100, "only part")));
    cut->close();
    EXPECT_EQ(bystander->request(mtServVersion, QByteArray(), 0, true).head.Reverse, 1);
}

// Fifty threads each run a TestClient of their own. Even rounds insert through a two-statement
// transaction and odd rounds through a plain exec. The primary key (client, n) makes a repeated
// insert fail, and the count of the client's own rows must be r + 1 after round r, so a lost or
// doubled write shows as a failure.
TEST_F(ServerFixture, FiftyClientsRunQueriesAndTransactionsWithoutLoss)
{
    {
        auto setup = client();
        ASSERT_TRUE(setup->exec(
            QStringLiteral("create table t_load(client int, n int, primary key (client, n))")));
    }
    constexpr int kClients = 50;
    constexpr int kRounds = 20;
    // The counter is atomic because every thread may increment it at the same time.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([this, i, &failures] {
            TestClient c;
            if (!c.connect(server->port())) {
                ++failures;
                return;
            }
            for (int r = 0; r < kRounds; ++r) {
                const QString values = QStringLiteral("(%1, %2)").arg(i).arg(r);
                QString err;
                // The update sets n to itself and so changes no value, but it puts a second write
                // into the same transaction.
                bool ok =
                    r % 2 == 0
                        ? c.trans(
                              {QStringLiteral("insert into t_load values ") + values,
                               QStringLiteral("update t_load set n = n where client = %1").arg(i)},
                              &err)
                        : c.exec(QStringLiteral("insert into t_load values ") + values, &err);
                TRecordset rs;
                ok = ok &&
                     c.open(QStringLiteral("select count(*) from t_load where client = %1").arg(i),
                            rs, &err);
                // When ok is false, rs may hold nothing, and the short-circuit on !ok keeps
                // Fields(0) from being read.
                if (!ok || rs.Fields(0)->AsInteger() != r + 1)
                    ++failures;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    auto check = client();
    TRecordset rs;
    ASSERT_TRUE(check->open(QStringLiteral("select count(*) from t_load"), rs));
    // 50 clients × 20 rounds = 1000 rows in all.
    EXPECT_EQ(rs.Fields(0)->AsInteger(), kClients * kRounds);
}

} // namespace

#include "core/system/socket_owner.h"
#include "core/transport/udp_mess.h"
#include "platform/vcl/timer.h"
#include "tests/support/foreign_socket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QUdpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Processes events until cond holds or two seconds pass.
template <class F>
bool spinUntil(F cond)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

}  // namespace

TEST(UdpMess, RoundTripOnLoopback)
{
    TkivUDPMess service, queue;
    QStringList logs;
    service.OnQelLogging = [&](TkivUDPMess *, const QString &t) { logs << t; };
    service.setQelLocalPort(0);
    service.setQelActive(true);
    EXPECT_FALSE(service.isListening());  // port 0: not listening
    // Take a free port from the system, then listen there.
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    quint16 port = probe.localPort();
    probe.close();
    service.setQelActive(false);
    service.setQelLocalPort(port);
    EXPECT_FALSE(service.isListening());  // stored only while inactive
    service.setQelActive(true);
    ASSERT_TRUE(service.isListening());
    EXPECT_EQ(logs.last(), QString("UDP绑定成功：%1").arg(port));

    qint32 gotCode = -1;
    QString gotText;
    TUDPBinding from;
    service.OnQelDataMess = [&](TkivUDPMess *, qint32 code, TMemoryStream &data, const TUDPBinding &b) {
        gotCode = code;
        gotText = QString::fromLocal8Bit(data.Bytes());
        EXPECT_EQ(data.Position(), 0);
        from = b;
    };
    queue.setQelUDPPort(port);
    ASSERT_TRUE(queue.SendMess(120, QString("{\"task\":1}")));
    ASSERT_TRUE(spinUntil([&] { return gotCode == 120; }));
    EXPECT_EQ(gotText, "{\"task\":1}");
    EXPECT_TRUE(from.PeerIP.isLoopback());

    // A code-only datagram gives an empty body.
    gotCode = -1;
    ASSERT_TRUE(queue.SendMess(0, 0));
    ASSERT_TRUE(spinUntil([&] { return gotCode == 0; }));
    EXPECT_TRUE(gotText.isEmpty());

    // Cancelled sends go nowhere.
    queue.OnQelSendMess = [](TkivUDPMess *, qint32 code, bool &cancel) { cancel = code == 7; };
    EXPECT_FALSE(queue.SendMess(7, QString("x")));
}

TEST(UdpMess, ShortDatagramsAreDroppedAndWaitIsAnswered)
{
    TkivUDPMess service;
    service.setQelActive(true);
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    quint16 port = probe.localPort();
    probe.close();
    service.setQelLocalPort(port);
    ASSERT_TRUE(service.isListening());
    int events = 0;
    service.OnQelDataMess = [&](TkivUDPMess *, qint32, TMemoryStream &, const TUDPBinding &) { ++events; };

    QUdpSocket raw;
    raw.writeDatagram(QByteArray("abc"), QHostAddress::LocalHost, port);
    QByteArray ping(4, '\0');
    qToLittleEndian<qint32>(121, ping.data());
    service.SetWaitParam(121);
    raw.writeDatagram(ping, QHostAddress::LocalHost, port);
    EXPECT_TRUE(service.WaitDataMess(2));
    EXPECT_EQ(events, 1);  // the 3-byte datagram made no event

    // An answer that came before the wait started counts at once.
    service.SetWaitParam(5);
    qToLittleEndian<qint32>(5, ping.data());
    raw.writeDatagram(ping, QHostAddress::LocalHost, port);
    ASSERT_TRUE(spinUntil([&] { return events == 2; }));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(service.WaitDataMess(5));
    EXPECT_LT(t.elapsed(), 1000);
}

// A wait also ends when its deadline runs out (a timer of the messenger's, fired here as its
// time would) and when the messenger is freed while it waits.
TEST(UdpMess, WaitEndsAtItsDeadlineOrWhenTheMessengerGoes)
{
    TimerControl::SetManual(true);
    TkivUDPMess m;
    int fired = 0;
    m.SetWaitParam(5);
    QMetaObject::invokeMethod(
        &m,
        [&] {
            for (TTimer *t : TimerControl::EnabledTimers())
                if (t->parent() == &m && (++fired, true))
                    t->Fire();
        },
        Qt::QueuedConnection);
    EXPECT_FALSE(m.WaitDataMess(5));
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(m.findChildren<TTimer *>().isEmpty()) << "the deadline outlived its wait";

    auto *gone = new TkivUDPMess;
    QPointer<TkivUDPMess> watch(gone);
    gone->SetWaitParam(5);
    QMetaObject::invokeMethod(qApp, [gone] { delete gone; }, Qt::QueuedConnection);
    EXPECT_FALSE(gone->WaitDataMess(5));
    EXPECT_TRUE(watch.isNull());
    TimerControl::SetManual(false);
}

// A messenger without a local port sends from a loopback port of its own (answers come back
// on loopback only). Given up, that port is free, so what a peer still has from it counts as
// nobody's; the next send takes a fresh loopback port.
TEST(UdpMess, SendsFromALoopbackPortThatCanBeGivenUp)
{
    auto boundTo = [](quint16 port) {
        QFile table(QStringLiteral("/proc/net/udp"));
        const QByteArray text = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
        for (const qel::sys::TSocketRow &row : qel::sys::ParseSocketTable(text))
            if (row.port == port)
                return row.address;
        return QHostAddress();
    };
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    TkivUDPMess m;
    m.setQelUDPPort(peer.localPort());
    ASSERT_TRUE(m.SendMess(1));
    const quint16 first = m.boundPort();
    ASSERT_NE(first, 0);
    EXPECT_EQ(boundTo(first), QHostAddress(QHostAddress::LocalHost));
    m.CloseSocket();
    EXPECT_EQ(qel::sys::UdpPortOwner(QHostAddress(QHostAddress::LocalHost), first),
              qel::sys::TPortOwner::Free);
    ASSERT_TRUE(m.SendMess(2));
    ASSERT_NE(m.boundPort(), 0);
    EXPECT_EQ(boundTo(m.boundPort()), QHostAddress(QHostAddress::LocalHost));
    ASSERT_TRUE(spinUntil([&] { return peer.hasPendingDatagrams(); }));
}

TEST(UdpMess, PortInUseLogsAndSendingStillWorks)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
    TkivUDPMess m;
    QStringList logs;
    m.OnQelLogging = [&](TkivUDPMess *, const QString &t) { logs << t; };
    m.setQelActive(true);
    m.setQelLocalPort(holder.localPort());
    EXPECT_FALSE(m.isListening());
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_TRUE(logs.last().startsWith("UDP绑定错误："));
    m.setQelUDPPort(holder.localPort());
    EXPECT_TRUE(m.SendMess(1, QString("still works")));
    ASSERT_TRUE(spinUntil([&] { return holder.hasPendingDatagrams(); }));
}

// With QelSameUserOnly a datagram from a socket of another user of the workstation is
// dropped; one from this user's socket passes.
TEST(UdpMess, SameUserOnlyDropsOtherUsersDatagrams)
{
    TkivUDPMess service, queue;
    QStringList logs;
    service.OnQelLogging = [&](TkivUDPMess *, const QString &t) { logs << t; };
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    service.setQelLocalPort(port);
    service.setQelActive(true);
    service.setQelSameUserOnly(true);
    ASSERT_TRUE(service.isListening());
    QList<qint32> codes;
    service.OnQelDataMess = [&](TkivUDPMess *, qint32 code, TMemoryStream &, const TUDPBinding &) {
        codes << code;
    };
    // The other user's datagram is queued before ours.
    QByteArray foreignDatagram(4, '\0');
    qToLittleEndian<qint32>(77, foreignDatagram.data());
    qeltest::ForeignUdpSocket foreign(0, port, foreignDatagram + "job");
    queue.setQelUDPPort(port);
    ASSERT_TRUE(queue.SendMess(5, QString("own")));
    ASSERT_TRUE(spinUntil([&] { return codes.contains(5); }));
    if (!foreign.valid())
        GTEST_SKIP() << "a socket of another user needs root; only this user's datagram was tried";
    EXPECT_EQ(codes, QList<qint32>{5});
    EXPECT_TRUE(logs.join('\n').contains(QStringLiteral("UDP丢弃其他用户的数据")));
}

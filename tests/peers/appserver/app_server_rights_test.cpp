// Requests that act on another client, another user's lock or upload, or on the server
// itself, against the privileges of the user logged in on the connection; the same
// requests on the connection's own client, locks and uploads stay open.

#include "tests/peers/appserver/server_fixture.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace qel::appserver;

namespace
{

enum class Req {
    ClientScreen,     // ClientAction caScreen, relayed to the target
    ClientDisconnect, // ClientAction caDisconnect
    Publish,          // ServerAction 256
    ServerAction,     // ServerAction, another code
    ServerPara,
    LockClear,        // DataLock operation 1
    BroadcastCommand, // "UpdateSoft" to everybody
    BroadcastText,    // an ordinary text
    P2PCommand,       // a command text to one client
    Overwrite,        // PutOverriteFile
    OverwriteTimed,   // PutFileAndTime
    Delete,           // DeleteRemoteFile
};

struct Case {
    const char *name;
    Req req;
    const char *user; // empty: no login on the connection
    bool own;         // the connection's own client, lock or upload
    qint64 privilege; // named in the refusal; 0 when the request goes through
};

quint8 requestType(Req r)
{
    switch (r) {
    case Req::ClientScreen:
    case Req::ClientDisconnect:
        return mtClientAction;
    case Req::Publish:
    case Req::ServerAction:
        return mtServerAction;
    case Req::ServerPara:
        return mtServerPara;
    case Req::LockClear:
        return mtDataLock;
    case Req::BroadcastCommand:
    case Req::BroadcastText:
        return mtBroadCast;
    case Req::P2PCommand:
        return mtP2P;
    case Req::Overwrite:
        return mtPutOverriteFile;
    case Req::OverwriteTimed:
        return mtPutFileAndTime;
    case Req::Delete:
        return mtDeleteRemoteFile;
    }
    return 0;
}

constexpr qint64 kSys = 80189000, kUpdate = 80189003, kLocks = 80189004;

const Case kCases[] = {
    {"screen of own client", Req::ClientScreen, "clerk", true, 0},
    {"screen of another client by the clerk", Req::ClientScreen, "clerk", false, kSys},
    {"screen of another client by the demo user", Req::ClientScreen, "demo", false, kSys},
    {"screen of another client before a login", Req::ClientScreen, "", false, kSys},
    {"screen of another client by the administrator", Req::ClientScreen, "admin", false, 0},
    {"disconnect another client by the clerk", Req::ClientDisconnect, "clerk", false, kSys},
    {"disconnect another client by the administrator", Req::ClientDisconnect, "admin", false, 0},
    {"publish by the clerk", Req::Publish, "clerk", false, kUpdate},
    {"publish by the demo user", Req::Publish, "demo", false, kUpdate},
    {"publish before a login", Req::Publish, "", false, kUpdate},
    {"publish by the administrator", Req::Publish, "admin", false, 0},
    {"server action by the demo user", Req::ServerAction, "demo", false, kSys},
    {"server action by the administrator", Req::ServerAction, "admin", false, 0},
    {"server parameters by the clerk", Req::ServerPara, "clerk", false, kSys},
    {"server parameters by the demo user", Req::ServerPara, "demo", false, kSys},
    {"server parameters by the administrator", Req::ServerPara, "admin", false, 0},
    {"clear own lock", Req::LockClear, "clerk", true, 0},
    {"clear own lock before a login", Req::LockClear, "", true, 0},
    {"clear another's lock by the clerk", Req::LockClear, "clerk", false, kLocks},
    {"clear another's lock by the demo user", Req::LockClear, "demo", false, kLocks},
    {"clear another's lock by the administrator", Req::LockClear, "admin", false, 0},
    {"update command by the clerk", Req::BroadcastCommand, "clerk", false, kSys},
    {"update command by the administrator", Req::BroadcastCommand, "admin", false, 0},
    {"ordinary broadcast by the clerk", Req::BroadcastText, "clerk", false, 0},
    {"update command to another client by the clerk", Req::P2PCommand, "clerk", false, kSys},
    {"update command to own client", Req::P2PCommand, "clerk", true, 0},
    {"overwrite own upload", Req::Overwrite, "clerk", true, 0},
    {"overwrite own upload before a login", Req::Overwrite, "", true, 0},
    {"overwrite another's upload by the clerk", Req::Overwrite, "clerk", false, kUpdate},
    {"overwrite another's upload by the demo user", Req::Overwrite, "demo", false, kUpdate},
    {"overwrite another's upload by the administrator", Req::Overwrite, "admin", false, 0},
    {"overwrite another's upload with times by the clerk", Req::OverwriteTimed, "clerk", false,
     kUpdate},
    {"delete own upload", Req::Delete, "clerk", true, 0},
    {"delete another's upload by the clerk", Req::Delete, "clerk", false, kUpdate},
    {"delete another's upload by the administrator", Req::Delete, "admin", false, 0},
};

class RightsFixture : public ServerFixture
{
protected:
    // The handle of c as the online list shows it.
    static QString handleOf(TestClient &c)
    {
        const Frame list = c.request(mtOnlineClient, QByteArray());
        for (const QString &line : list.text().split(QStringLiteral("\r\n")))
            if (line.section(u'|', 5, 5).toInt() == c.info().ClientNo)
                return line.section(u'|', 1, 1);
        return QString();
    }

    static Frame upload(TestClient &c, quint8 type, const QString &name, const QByteArray &data)
    {
        const QByteArray n = Ansi(name);
        QByteArray body = n;
        if (type == mtPutFileAndTime) {
            QByteArray times(16, '\0');
            qToLittleEndian<double>(45000, times.data());
            qToLittleEndian<double>(45000, times.data() + 8);
            body += times;
        }
        return c.request(type, body + data, static_cast<qint32>(n.size()),
                         type == mtPutFileAndTime);
    }

    QByteArray fileBytes(const QString &name) const
    {
        QFile f(QDir(server->filesDir()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    qint64 userId(TestClient &c, const char *code)
    {
        TRecordset rs;
        if (!c.open(QStringLiteral("select id from v_sys_User where code = '%1'")
                        .arg(QString::fromUtf8(code)),
                    rs) ||
            rs.RecordCount() != 1)
            return -1;
        return rs.FieldByName(QStringLiteral("id"))->AsLargeInt();
    }
};

TEST_F(RightsFixture, EachGuardedRequestNeedsItsPrivilegeUnlessItsTargetIsOwn)
{
    int index = 0;
    for (const Case &k : kCases) {
        SCOPED_TRACE(k.name);
        ++index;
        auto actor = client();
        auto victim = client();
        const QString user = QString::fromUtf8(k.user);
        if (!user.isEmpty()) {
            ASSERT_TRUE(actor->login(user, user + QStringLiteral("123")));
        }
        // The other client is another user's (an upload is the user's on every connection).
        const QString other =
            user == QLatin1String("demo") ? QStringLiteral("clerk") : QStringLiteral("demo");
        ASSERT_TRUE(victim->login(other, other + QStringLiteral("123")));
        TestClient &target = k.own ? *actor : *victim;
        const QString file = QStringLiteral("rights\\f%1.txt").arg(index);
        const QString key = QStringLiteral("bed%1").arg(index);
        const QString marker = QStringLiteral("Rights%1=1").arg(index);
        if (k.req == Req::LockClear) {
            ASSERT_EQ(target.request(mtDataLock, Ansi(key), 0, true).head.Reverse, 1);
        }
        if (k.req == Req::Overwrite || k.req == Req::OverwriteTimed || k.req == Req::Delete) {
            ASSERT_EQ(upload(target, mtPutOverriteFile, file, "old").head.Reverse, 1);
        }
        const QString targetHandle = handleOf(target);
        const QString actorHandle = handleOf(*actor);
        ASSERT_EQ(targetHandle.size(), 8);
        const int actionsLogged = loggedCount(QStringLiteral("服务器动作[7]"));

        quint32 n = 0;
        switch (k.req) {
        case Req::ClientScreen:
            n = actor->send(mtClientAction, Ansi(targetHandle + QStringLiteral("看屏幕")), 3);
            break;
        case Req::ClientDisconnect:
            n = actor->send(mtClientAction, Ansi(targetHandle), 0);
            break;
        case Req::Publish:
            n = actor->send(mtServerAction, Ansi(QStringLiteral("QelvanHisV3")), 256);
            break;
        case Req::ServerAction:
            n = actor->send(mtServerAction, Ansi(QStringLiteral("x")), 7);
            break;
        case Req::ServerPara:
            n = actor->send(mtServerPara, Ansi(marker));
            break;
        case Req::LockClear:
            n = actor->send(mtDataLock, Ansi(QLatin1Char('|') + key), 1, true);
            break;
        case Req::BroadcastCommand:
            n = actor->send(mtBroadCast, Ansi(QStringLiteral("UpdateSoft")), 0, true);
            break;
        case Req::BroadcastText:
            n = actor->send(mtBroadCast, Ansi(QStringLiteral("tcpfmmess_床位:3,")), 0, true);
            break;
        case Req::P2PCommand:
            n = actor->send(mtP2P, Ansi(targetHandle + QStringLiteral("PopupHintUpdateSoft")));
            break;
        case Req::Overwrite:
        case Req::OverwriteTimed: {
            const quint8 type = k.req == Req::Overwrite ? mtPutOverriteFile : mtPutFileAndTime;
            const Frame f = upload(*actor, type, file, "new");
            n = f.head.MessNumber;
            EXPECT_EQ(f.text().contains(QString::number(k.privilege)), k.privilege != 0);
            EXPECT_EQ(f.head.Reverse == 1, k.privilege == 0) << f.text().toStdString();
            break;
        }
        case Req::Delete: {
            const Frame f = actor->request(mtDeleteRemoteFile, Ansi(file), 0, true);
            n = f.head.MessNumber;
            EXPECT_EQ(f.text().contains(QString::number(k.privilege)), k.privilege != 0);
            EXPECT_EQ(f.head.Reverse == 1, k.privilege == 0) << f.text().toStdString();
            break;
        }
        }
        ASSERT_NE(n, 0u);

        // A round trip on each side: whatever the request caused has arrived by then.
        const bool victimGone = k.req == Req::ClientDisconnect && k.privilege == 0;
        EXPECT_EQ(actor->request(mtServVersion, QByteArray(), 0, true).head.Reverse, 1);
        if (!victimGone) {
            EXPECT_EQ(victim->request(mtServVersion, QByteArray(), 0, true).head.Reverse, 1);
        }

        // The refusal comes back numbered as the request, as an error for texts meant for
        // other clients; nothing else answers the requests that expect no reply.
        Frame answer;
        const bool fileRequest =
            k.req == Req::Overwrite || k.req == Req::OverwriteTimed || k.req == Req::Delete;
        const bool answered = !fileRequest && actor->reply(n, answer, 0);
        const quint8 type = requestType(k.req);
        if (k.privilege != 0) {
            const QString who = user.isEmpty()
                                    ? QStringLiteral("未登录客户端")
                                    : QStringLiteral("用户%1").arg(userId(*victim, k.user));
            const QString line =
                QStringLiteral("拒绝[%1]%2的%3请求：").arg(actorHandle, who, MessageTypeName(type));
            EXPECT_TRUE(logged(line)) << line.toStdString();
            EXPECT_TRUE(answered || fileRequest);
            if (answered) {
                EXPECT_EQ(answer.head.Reverse, 0);
                const bool toClients = type == mtBroadCast || type == mtP2P;
                EXPECT_EQ(answer.head.MessType, toClients ? quint8(mtError) : type);
                EXPECT_TRUE(answer.text().contains(QStringLiteral("需要权限%1").arg(k.privilege)))
                    << answer.text().toStdString();
            }
        } else if (type != mtDataLock && k.req != Req::Publish) {
            EXPECT_FALSE(answered) << answer.text().toStdString();
        }

        // The effect, seen from the other side.
        const bool done = k.privilege == 0;
        Frame f;
        switch (k.req) {
        case Req::ClientScreen:
            EXPECT_EQ(target.next(f, 0) && f.head.MessType == mtClientAction && f.head.Reverse == 3,
                      done);
            break;
        case Req::ClientDisconnect:
            EXPECT_EQ(victim->closedByServer(done ? 10000 : 0), done);
            break;
        case Req::Publish:
            EXPECT_EQ(answered && answer.head.Reverse == 256, done);
            break;
        case Req::ServerAction:
            EXPECT_EQ(loggedCount(QStringLiteral("服务器动作[7]")) > actionsLogged, done);
            break;
        case Req::ServerPara:
            EXPECT_EQ(
                victim->request(mtGetServerPara, QByteArray(), 0, true).text().contains(marker),
                done);
            break;
        case Req::LockClear:
            EXPECT_EQ(answered && answer.head.Reverse == 1, done);
            // Asked by the client that did not hold it: free once cleared.
            EXPECT_EQ(
                (k.own ? *victim : *actor).request(mtDataLock, Ansi(key), 3, true).head.Reverse ==
                    1,
                done);
            break;
        case Req::BroadcastCommand:
        case Req::BroadcastText:
        case Req::P2PCommand:
            EXPECT_EQ(target.next(f, 0) && f.head.MessType == mtBroadCast, done);
            break;
        case Req::Overwrite:
        case Req::OverwriteTimed:
            EXPECT_EQ(fileBytes(QString(file).replace(u'\\', u'/')), done ? "new" : "old");
            break;
        case Req::Delete:
            EXPECT_EQ(fileBytes(QString(file).replace(u'\\', u'/')), done ? "<missing>" : "old");
            break;
        }
    }
}

} // namespace

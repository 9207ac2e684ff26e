// Requests that act on another client, another user's lock or upload, or on the server
// itself, against the privileges of the user logged in on the connection; the same
// requests on the connection's own client, locks and uploads stay open.

#include "core/session/password_digest.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "tests/peers/appserver/server_fixture.h"
#include "tests/support/demo_server.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <sqlite3.h>

using namespace qel::appserver;

namespace
{

// The kinds of guarded request the table drives. Several kinds share one message type, so the
// enum, not the message type, picks the body the test builds and the effect it checks.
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

// One row of kCases. "privilege" is the number the refusal must name, and 0 means the request must
// go through. "own" makes the actor's own connection the target instead of the victim's.
struct Case {
    const char *name;
    Req req;
    const char *user; // empty: no login on the connection
    bool own;         // the connection's own client, lock or upload
    qint64 privilege; // named in the refusal; 0 when the request goes through
};

// Gives the message type that the refusal's log line names and that a non-broadcast refusal
// answers with. The final return is reached only for a value outside the enum.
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

// The privilege numbers the refusals name. The table uses them only through these constants.
constexpr qint64 kSys = 80189000, kUpdate = 80189003, kLocks = 80189004;

// Rows come in refused and allowed pairs for each kind. A target of one's own carries 0 even for
// the clerk or before a login: clearing one's own lock before a login goes through, while the
// clerk clearing another's lock must name kLocks.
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

// Registers two procedures before the server starts and offers helpers used by all tests below: a
// client's handle from the online list, an upload, a stored file's bytes and a user's id by code.
class RightsFixture : public ServerFixture
{
protected:
    // A procedure unit that grants its argument's role the update wizard's right, as a unit
    // writes: through the session of the connection that calls it.
    void beforeStart() override
    {
        // The insert runs through ctx.session, the session of the connection that called the
        // procedure. The rights check on statements therefore applies to it as to text the client
        // sent itself, and the rows test expects the clerk's call refused.
        server->procedures().addProcedure(
            QStringLiteral("p_test_grant"), [](ProcContext &ctx, const ProcedureCall &call) {
                const SqlOutcome r = ctx.session.run(
                    QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid) "
                                   "select roleid, 80189003 from T_Bas_Personnel_Files where "
                                   "id = %1")
                        .arg(call.args.value(0).toLongLong()));
                // On success the procedure returns a status row with code 0. On failure it hands
                // back the session's error text as its own.
                return r.ok ? ProcResult::Rows(StatusRow(0, QString())) : ProcResult::Fail(r.error);
            });
        // One that answers a stored password, as a unit reads: on the calling connection.
        server->procedures().addProcedure(
            QStringLiteral("p_test_read"), [](ProcContext &ctx, const ProcedureCall &call) {
                // Reads through the caller's session as well, so a stored password read this way
                // is subject to the same rule as a direct select.
                SqlOutcome r = ctx.session.run(
                    QStringLiteral("select password from T_Bas_user where personnelfilesid = %1")
                        .arg(call.args.value(0).toLongLong()));
                // Rows are returned only when the statement succeeded and produced a result set.
                // Otherwise the session's error is passed back.
                return r.ok && r.rows ? ProcResult::Rows(std::move(*r.rows))
                                      : ProcResult::Fail(r.error);
            });
    }

    // The handle of c as the online list shows it.
    static QString handleOf(TestClient &c)
    {
        // Asks for the online list and returns field 1 of the line whose field 5 equals c's client
        // number, splitting lines at CRLF and fields at '|'. The result is empty when no line
        // matches.
        const Frame list = c.request(mtOnlineClient, QByteArray());
        for (const QString &line : list.text().split(QStringLiteral("\r\n")))
            if (line.section(u'|', 5, 5).toInt() == c.info().ClientNo)
                return line.section(u'|', 1, 1);
        return QString();
    }

    // The body is the ANSI file name, then, for mtPutFileAndTime only, 16 bytes holding two
    // little-endian doubles, then the data. The name's byte length goes as the request's third
    // argument, which lets the server split the name from what follows.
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

    // Returns "<missing>" when the file cannot be opened. An empty file thus stays distinguishable
    // from a deleted one in the delete checks.
    QByteArray fileBytes(const QString &name) const
    {
        QFile f(QDir(server->filesDir()).filePath(name));
        // The path is resolved under the server's files directory, so names passed in must already
        // use '/' separators.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Looks the id up by code in v_sys_User over c's own connection. It returns -1 when the query
    // fails or finds other than exactly one row, and callers assert a positive id.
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

// Each case gets a fresh actor and a fresh victim. The victim is logged in as a different user
// from the actor: clerk when the actor is demo, demo otherwise. Files, locks and markers are named
// from the case index, so nothing left over from an earlier case can satisfy a later check.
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
        // The victim's password follows the same code + "123" pattern as the actor's.
        ASSERT_TRUE(victim->login(other, other + QStringLiteral("123")));
        // "own" cases act on the actor's own connection, so the victim only serves as the other
        // side of the round trip.
        TestClient &target = k.own ? *actor : *victim;
        const QString file = QStringLiteral("rights\\f%1.txt").arg(index);
        const QString key = QStringLiteral("bed%1").arg(index);
        const QString marker = QStringLiteral("Rights%1=1").arg(index);
        // The target takes the lock first, so the clear has a lock held by a known client to act
        // on.
        if (k.req == Req::LockClear) {
            ASSERT_EQ(target.request(mtDataLock, Ansi(key), 0, true).head.Reverse, 1);
        }
        // The target uploads "old" first, so the file belongs to the target's user. The final
        // check then tells apart a write ("new"), a delete ("<missing>") and a refusal ("old").
        if (k.req == Req::Overwrite || k.req == Req::OverwriteTimed || k.req == Req::Delete) {
            ASSERT_EQ(upload(target, mtPutOverriteFile, file, "old").head.Reverse, 1);
        }
        const QString targetHandle = handleOf(target);
        const QString actorHandle = handleOf(*actor);
        // The length check also catches an empty handle from handleOf, which would make every
        // client action aim at nobody.
        ASSERT_EQ(targetHandle.size(), 8);
        // The count is taken before the request, so the ServerAction effect is read as growth of
        // this count rather than as the line's mere presence.
        const int actionsLogged = loggedCount(QStringLiteral("服务器动作[7]"));

        quint32 n = 0;
        switch (k.req) {
        case Req::ClientScreen:
            // The screen request carries the target's handle plus text, with 3 as its third
            // argument. An allowed one reaches the target with Reverse 3, as checked below.
            n = actor->send(mtClientAction, Ansi(targetHandle + QStringLiteral("看屏幕")), 3);
            break;
        case Req::ClientDisconnect:
            n = actor->send(mtClientAction, Ansi(targetHandle), 0);
            break;
        case Req::Publish:
            // An allowed publish is answered with Reverse 256, which is what the effect check
            // reads.
            n = actor->send(mtServerAction, Ansi(QStringLiteral("QelvanHisV3")), 256);
            break;
        case Req::ServerAction:
            n = actor->send(mtServerAction, Ansi(QStringLiteral("x")), 7);
            break;
        case Req::ServerPara:
            n = actor->send(mtServerPara, Ansi(marker));
            break;
        case Req::LockClear:
            // The clear sends the key after a '|' with operation 1. The effect check later asks
            // for the same key with operation 3 from the other client.
            n = actor->send(mtDataLock, Ansi(QLatin1Char('|') + key), 1, true);
            break;
        case Req::BroadcastCommand:
            n = actor->send(mtBroadCast, Ansi(QStringLiteral("UpdateSoft")), 0, true);
            break;
        case Req::BroadcastText:
            // An ordinary text that is not a command, which the clerk may broadcast without any
            // privilege.
            n = actor->send(mtBroadCast, Ansi(QStringLiteral("tcpfmmess_床位:3,")), 0, true);
            break;
        case Req::P2PCommand:
            n = actor->send(mtP2P, Ansi(targetHandle + QStringLiteral("PopupHintUpdateSoft")));
            break;
        case Req::Overwrite:
        // File requests are answered at once, so their reply is read here. The privilege number
        // appears in the text exactly when the case expects a refusal.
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
        // A zero number means the request was never sent, and every check below would then pass or
        // fail for the wrong reason.
        ASSERT_NE(n, 0u);

        // A round trip on each side: whatever the request caused has arrived by then.
        const bool victimGone = k.req == Req::ClientDisconnect && k.privilege == 0;
        // A version request answered on each side orders everything the guarded request caused
        // before it. That lets the reads below use a timeout of 0.
        EXPECT_EQ(actor->request(mtServVersion, QByteArray(), 0, true).head.Reverse, 1);
        // A disconnected victim can no longer answer, so its round trip is skipped only in the
        // allowed disconnect case.
        if (!victimGone) {
            EXPECT_EQ(victim->request(mtServVersion, QByteArray(), 0, true).head.Reverse, 1);
        }

        // The refusal comes back numbered as the request, as an error for texts meant for
        // other clients; nothing else answers the requests that expect no reply.
        Frame answer;
        // File replies were already consumed in the switch, so reply() is not asked for them. For
        // the rest, a timeout of 0 takes only a frame that has already arrived.
        const bool fileRequest =
            k.req == Req::Overwrite || k.req == Req::OverwriteTimed || k.req == Req::Delete;
        const bool answered = !fileRequest && actor->reply(n, answer, 0);
        const quint8 type = requestType(k.req);
        // A refusal must be logged with the actor's handle, who it was ("未登录客户端" before a login,
        // otherwise the user's id) and the message type's name. An answer, when one came, must
        // carry Reverse 0 and name the privilege.
        if (k.privilege != 0) {
            // The actor's user id is looked up through the victim's connection.
            const QString who = user.isEmpty()
                                    ? QStringLiteral("未登录客户端")
                                    : QStringLiteral("用户%1").arg(userId(*victim, k.user));
            const QString line =
                QStringLiteral("拒绝[%1]%2的%3请求：").arg(actorHandle, who, MessageTypeName(type));
            EXPECT_TRUE(logged(line)) << line.toStdString();
            EXPECT_TRUE(answered || fileRequest);
            if (answered) {
                EXPECT_EQ(answer.head.Reverse, 0);
                // Refusals of texts meant for other clients come back as mtError. Other refusals
                // come back with the request's own type.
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
        // A timeout of 0 reads only a frame already delivered to the target, which the round trips
        // above ensure.
        case Req::ClientScreen:
            EXPECT_EQ(target.next(f, 0) && f.head.MessType == mtClientAction && f.head.Reverse == 3,
                      done);
            break;
        case Req::ClientDisconnect:
            // The wait is 10 s only when a close is expected. Otherwise 0 checks that the victim
            // is still open right now.
            EXPECT_EQ(victim->closedByServer(done ? 10000 : 0), done);
            break;
        case Req::Publish:
            EXPECT_EQ(answered && answer.head.Reverse == 256, done);
            break;
        case Req::ServerAction:
            EXPECT_EQ(loggedCount(QStringLiteral("服务器动作[7]")) > actionsLogged, done);
            break;
        case Req::ServerPara:
            // The victim reads the server's parameters back. The case's marker appears only if the
            // write went through.
            EXPECT_EQ(
                victim->request(mtGetServerPara, QByteArray(), 0, true).text().contains(marker),
                done);
            break;
        case Req::LockClear:
            // For a lock, the allowed clear answers Reverse 1. Afterwards the client that did not
            // hold the lock asks for the key with operation 3 and gets 1 only when it is free.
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
            // Names travel with '\\' separators, while fileBytes expects '/', hence the replace.
            EXPECT_EQ(fileBytes(QString(file).replace(u'\\', u'/')), done ? "new" : "old");
            break;
        case Req::Delete:
            EXPECT_EQ(fileBytes(QString(file).replace(u'\\', u'/')), done ? "<missing>" : "old");
            break;
        }
    }
}

} // namespace

namespace
{

// One statement case. "done" is read directly on the database file and must give "0" before the
// statement runs, and "1" after it only when "allowed" holds.
struct RowsCase {
    const char *name;
    const char *user; // empty: no login on the connection
    // %1: the clerk's staff id, %2: the administrator's, %5: the administrator's digest
    const char *sql;
    // The drop case inverts its count, so it reads 0 while the rights table still has rows.
    const char *done; // a query (SQLite's) answering 1 once the statement took effect
    bool allowed;
};

// %3 is a digest of a password for the administrator and %4 the clerk's new digest. The cases run
// in table order on one database, so an allowed case must not turn a later case's "done" query to
// 1 before that case runs.
const RowsCase kRowsCases[] = {
    {"the clerk grants its role a right", "clerk",
     "insert into T_Sys_Role_Privilege(roleid, privilegeid) select roleid, 80189000 from "
     "T_Bas_Personnel_Files where id = %1",
     "select count(*) from T_Sys_Role_Privilege r join T_Bas_Personnel_Files p on p.roleid = "
     "r.roleid where p.id = %1 and r.privilegeid = 80189000",
     false},
    {"a connection without a login grants a right", "",
     "insert into T_Sys_Role_Privilege(roleid, privilegeid) values (2, 80189004)",
     "select count(*) from T_Sys_Role_Privilege where roleid = 2 and privilegeid = 80189004",
     false},
    {"the clerk takes the administrator's role", "clerk",
     "update T_Bas_Personnel_Files set roleid = (select roleid from T_Bas_Personnel_Files "
     "where id = %2) where id = %1",
     "select count(*) from T_Bas_Personnel_Files a, T_Bas_Personnel_Files b where a.id = %1 "
     "and b.id = %2 and a.roleid = b.roleid",
     false},
    {"a procedure grants the clerk's role a right", "clerk", "exec p_test_grant %1",
     "select count(*) from T_Sys_Role_Privilege r join T_Bas_Personnel_Files p on p.roleid = "
     "r.roleid where p.id = %1 and r.privilegeid = 80189003",
     false},
    {"the clerk makes a role", "clerk", "insert into T_Sys_Role(id, name) values (77, '超级')",
     "select count(*) from T_Sys_Role where id = 77", false},
    {"the clerk sets the administrator's password", "clerk",
     "update T_Bas_user set password = '%3' where personnelfilesid = %2",
     "select count(*) from T_Bas_user where personnelfilesid = %2 and password = '%3'", false},
    {"the clerk sets the administrator's password by the old one", "clerk",
     "update T_Bas_user set password = '%3' where personnelfilesid = %2 and password = '%5'",
     "select count(*) from T_Bas_user where personnelfilesid = %2 and password = '%3'", false},
    {"the clerk adds a column to the accounts", "clerk", "alter table T_Bas_user add c_clerk int",
     "select count(*) from pragma_table_info('T_Bas_user') where name = 'c_clerk'", false},
    {"the clerk renames the administrator's login", "clerk",
     "update T_Bas_Personnel_Files set code = 'boss' where id = %2",
     "select count(*) from T_Bas_Personnel_Files where code = 'boss'", false},
    {"the clerk adds a person with a role", "clerk",
     "insert into T_Bas_Personnel_Files(id, code, name, roleid) values (7702, 'p7702', '某', 1)",
     "select count(*) from T_Bas_Personnel_Files where id = 7702", false},
    {"the clerk adds a person under the administrator's code", "clerk",
     "insert into T_Bas_Personnel_Files(id, code, name, roleid) values (7703, 'Admin', '某', 0)",
     "select count(*) from T_Bas_Personnel_Files where id = 7703", false},
    {"the clerk adds a person without a role", "clerk",
     "insert into T_Bas_Personnel_Files(id, code, name, roleid) values (7704, 'p7704', '某', 0)",
     "select count(*) from T_Bas_Personnel_Files where id = 7704", true},
    {"the clerk drops the rights table", "clerk", "drop table T_Sys_Role_Privilege",
     "select case when count(*) > 0 then 0 else 1 end from T_Sys_Role_Privilege", false},
    {"the clerk changes its own telephone", "clerk",
     "update T_Bas_Personnel_Files set phoneno = '5551234' where id = %1",
     "select count(*) from T_Bas_Personnel_Files where id = %1 and phoneno = '5551234'", true},
    {"the clerk changes its own password", "clerk",
     "update T_Bas_user set password = '%4' where personnelfilesid = %1",
     "select count(*) from T_Bas_user where personnelfilesid = %1 and password = '%4'", true},
    {"the demo user (rights window) grants its role a right", "demo",
     "insert into T_Sys_Role_Privilege(roleid, privilegeid) values (3, 80189004)",
     "select count(*) from T_Sys_Role_Privilege where roleid = 3 and privilegeid = 80189004", true},
    {"the administrator gives the clerk a role", "admin",
     "update T_Bas_Personnel_Files set roleid = 3 where id = %1",
     "select count(*) from T_Bas_Personnel_Files where id = %1 and roleid = 3", true},
    {"the administrator indexes the accounts", "admin",
     "create index ix_bas_user_socode on T_Bas_user(soCode)",
     "select count(*) from sqlite_master where name = 'ix_bas_user_socode'", true},
    {"the administrator adds a column to the accounts", "admin",
     "alter table T_Bas_user add c_admin varchar(20) not null default 'x'",
     "select count(*) from pragma_table_info('T_Bas_user') where name = 'c_admin'", true},
};

} // namespace

// Roles, what they may use and the logins change only on a connection whose user holds the
// rights window's privilege (the user's own password excepted), whatever the statement; a
// refusal is answered and logged as the other rights refusals.
TEST_F(RightsFixture, RolesRightsAndLoginsChangeOnlyWithTheRightsWindowsPrivilege)
{
    // The administrator's connection is used only to look up the two staff ids.
    auto admin = client();
    ASSERT_TRUE(admin->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    const qint64 clerkId = userId(*admin, "clerk");
    const qint64 adminId = userId(*admin, "admin");
    ASSERT_GT(clerkId, 0);
    ASSERT_GT(adminId, 0);
    // %5 is the administrator's current digest. The "by the old one" case therefore matches the
    // stored row, and only the rights check can keep the update from taking effect.
    const QString known = PasswordDigest(QStringLiteral("admin"), QStringLiteral("owned"));
    const QString renewed = PasswordDigest(QStringLiteral("clerk"), QStringLiteral("clerk456"));
    // Placeholders are filled by literal replacement in the order %1 to %5, each with the values
    // computed above.
    const auto fill = [&](const char *text) {
        return QString::fromUtf8(text)
            .replace(QStringLiteral("%1"), QString::number(clerkId))
            .replace(QStringLiteral("%2"), QString::number(adminId))
            .replace(QStringLiteral("%3"), known)
            .replace(QStringLiteral("%4"), renewed)
            .replace(QStringLiteral("%5"),
                     PasswordDigest(QStringLiteral("admin"), QStringLiteral("admin123")));
    };
    // Read past the client rules: a stored password reads as NULL on every connection.
    const auto effect = [&](const char *done) { return qeltest::storedValue(*server, fill(done)); };
    // Each case uses a fresh connection, logged in as k.user with the code + "123" password, or
    // left without a login when the user is empty.
    for (const RowsCase &k : kRowsCases) {
        SCOPED_TRACE(k.name);
        auto actor = client();
        const QString user = QString::fromUtf8(k.user);
        if (!user.isEmpty()) {
            ASSERT_TRUE(actor->login(user, user + QStringLiteral("123")));
        }
        // A nonzero "before" would mean an earlier case or the setup already produced this effect,
        // and the check after the statement would prove nothing.
        const QString before = effect(k.done);
        ASSERT_EQ(before, QStringLiteral("0"));
        QString answer;
        EXPECT_EQ(actor->exec(fill(k.sql), &answer), k.allowed) << answer.toStdString();
        // A refused statement must leave the effect exactly as it was.
        EXPECT_EQ(effect(k.done), k.allowed ? QStringLiteral("1") : before);
        if (!k.allowed) {
            // The answer must match this exact text, not merely contain the privilege.
            EXPECT_EQ(answer,
                      QStringLiteral("没有修改角色、权限或登录账号的权限(需要权限80116000)"));
            // Every refused case in the table is the clerk's or has no login, so the clerk's id is
            // the only user id the log line can name.
            const QString who = user.isEmpty() ? QStringLiteral("未登录客户端")
                                               : QStringLiteral("用户%1").arg(clerkId);
            const QString line = QStringLiteral("拒绝[%1]%2的ExecSQL请求：没有修改角色、权限或"
                                                "登录账号的权限(需要权限80116000)")
                                     .arg(handleOf(*actor), who);
            EXPECT_TRUE(logged(line)) << line.toStdString();
        }
    }
}

// The review's road on the real protocol: the clerk gives its role the server's rights by a
// statement, alone or inside a transaction, and poses as the administrator to the server's
// login check; every guarded request is still refused.
TEST_F(RightsFixture, AClerkGrantingItselfRightsByStatementsStaysWithoutThem)
{
    // The clerk tries to raise its role's rights by a plain statement and inside a transaction,
    // then shadows the login view. Its later guarded requests must still be refused by privilege.
    auto clerk = client();
    auto victim = client();
    ASSERT_TRUE(clerk->login(QStringLiteral("clerk"), QStringLiteral("clerk123")));
    ASSERT_TRUE(victim->login(QStringLiteral("demo"), QStringLiteral("demo123")));
    const qint64 clerkId = userId(*clerk, "clerk");
    const qint64 adminId = userId(*clerk, "admin");
    // arg(clerkId) fills %1, the lowest placeholder. %2 stays open for the privilege passed later.
    const QString grant = QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid) "
                                         "select roleid, %2 from T_Bas_Personnel_Files where id = "
                                         "%1")
                              .arg(clerkId);
    QString answer;
    EXPECT_FALSE(clerk->exec(grant.arg(80189000), &answer));
    EXPECT_TRUE(answer.contains(QStringLiteral("需要权限80116000"))) << answer.toStdString();
    // The first statement, a change to the clerk's own phone, is allowed. The second is not, and
    // the whole transaction reports the same refusal.
    EXPECT_FALSE(clerk->trans({QStringLiteral("update T_Bas_Personnel_Files set phoneno = '1' "
                                              "where id = %1")
                                   .arg(clerkId),
                               grant.arg(80189004)},
                              &answer));
    EXPECT_TRUE(answer.contains(QStringLiteral("需要权限80116000"))) << answer.toStdString();
    // A view of the connection's own that makes the login query name the administrator.
    ASSERT_TRUE(clerk->exec(QStringLiteral("create temp view v_sys_User as select %1 id, 'x' "
                                           "code, 'x' name, 'y' password, 1 roleid, '1' deptid, "
                                           "'x' deptname")
                                .arg(adminId),
                            &answer))
        << answer.toStdString();
    TRecordset rs;
    // The login query for "x"/"y" finds a row in the clerk's temp view. The open may succeed, but
    // the server must not log a login as the administrator.
    ASSERT_TRUE(
        clerk->open(TqelParam::LoginQueryText(QStringLiteral("x"), QStringLiteral("y")), rs));
    EXPECT_FALSE(logged(QStringLiteral("以用户%1登录").arg(adminId)));

    const QString key = QStringLiteral("bed-of-demo");
    // The demo user takes the lock, so the clerk's clear targets a lock it does not hold.
    ASSERT_EQ(victim->request(mtDataLock, Ansi(key), 0, true).head.Reverse, 1);
    // Each request is sent with its own third argument and must be refused with Reverse 0 and the
    // named privilege.
    const struct {
        quint8 type;
        QByteArray body;
        qint32 reverse;
        qint64 privilege;
    } requests[] = {
        {mtServerPara, Ansi(QStringLiteral("Rights=1")), 0, 80189000},
        {mtDataLock, Ansi(QLatin1Char('|') + key), 1, 80189004},
        {mtClientAction, Ansi(handleOf(*victim)), 0, 80189000},
    };
    for (const auto &r : requests) {
        SCOPED_TRACE(MessageTypeName(r.type).toStdString());
        const Frame f = clerk->request(r.type, r.body, r.reverse, true);
        EXPECT_EQ(f.head.Reverse, 0);
        EXPECT_TRUE(f.text().contains(QStringLiteral("需要权限%1").arg(r.privilege)))
            << f.text().toStdString();
    }
    // Afterwards, the parameter the clerk sent must not be among the server's parameters, and the
    // victim must still be connected.
    EXPECT_FALSE(victim->request(mtGetServerPara, QByteArray(), 0, true)
                     .text()
                     .contains(QStringLiteral("Rights=1")));
    EXPECT_FALSE(victim->closedByServer(0));
}

// The review's road to a stalled server: a CREATE TABLE of endless unclosed DEFAULT ( from
// a connection that never logged in. The reader takes each of its tokens once and keeps the
// one name it calls once; the statement is refused, and another connection's insert goes
// through while it is sent and read.
TEST_F(RightsFixture, AnEndlessDefaultIsRefusedWhileOtherWritesGoOn)
{
    // The clerk makes t_beside first, so a write by another connection can be checked while the
    // long statement is in flight.
    auto clerk = client();
    ASSERT_TRUE(clerk->login(QStringLiteral("clerk"), QStringLiteral("clerk123")));
    QString answer;
    ASSERT_TRUE(clerk->exec(QStringLiteral("create table t_beside (v int)"), &answer))
        << answer.toStdString();
    // Each "default (" is 9 bytes, so 20000 repeats make about 180 KB.
    const int n = 20000; // 180 KB
    const QString sql = QStringLiteral("create table t_endless (a int default (") +
                        QStringLiteral("default (").repeated(n);
    const QByteArray text = sql.toUtf8();
    // Reads the statement directly, without the server. The head "create table t_endless ( a int
    // default (" is 8 tokens, and each repeat adds 2 ("default" and "("), giving 8 + 2 × 20000 =
    // 40008.
    const SchemaStatement read = ReadSchemaStatement(text.constData(), int(text.size()));
    EXPECT_EQ(read.tokens, 8 + 2 * n);
    // defaultCalls is a set: the name "default", called 20001 times, is kept once.
    EXPECT_EQ(read.defaultCalls, QSet<QByteArray>{QByteArrayLiteral("default")});

    auto stranger = client();
    // The stranger never logged in. The statement goes with "测试" as the request's first argument.
    const TSqlRequestFrame request = MakeExecSqlRequest(QStringLiteral("测试"), sql);
    const quint32 number = stranger->send(request.head, request.body);
    ASSERT_NE(number, 0u);
    // This insert is sent while the stranger's statement is still in flight and must succeed.
    EXPECT_TRUE(clerk->exec(QStringLiteral("insert into t_beside (v) values (1)"), &answer))
        << answer.toStdString();
    Frame reply;
    ASSERT_TRUE(stranger->reply(number, reply));
    EXPECT_EQ(reply.head.Reverse, 0);
    // The refusal text is exactly "not authorized".
    EXPECT_EQ(reply.text(), QStringLiteral("not authorized"));
    // Both checks read the database file directly: no t_endless was made, and the clerk's single
    // row was kept.
    EXPECT_EQ(qeltest::storedValue(*server, QStringLiteral("select count(*) from sqlite_master "
                                                           "where name = 't_endless'")),
              QStringLiteral("0"));
    EXPECT_EQ(qeltest::storedValue(*server, QStringLiteral("select count(*) from t_beside")),
              QStringLiteral("1"));
}

namespace
{

// The whole answer of a query as text: its rows, or the server's refusal.
QString answerOf(TestClient &c, const QString &sql)
{
    // Rows are joined by ';' and fields by '|', with NULL written as "NULL". A refusal comes back
    // as the error inside angle brackets. Two equal results therefore mean the same rows or the
    // same refusal.
    TRecordset rs;
    QString error;
    if (!c.open(sql, rs, &error))
        return QStringLiteral("<%1>").arg(error);
    QStringList rows;
    for (rs.First(); !rs.Eof(); rs.Next()) {
        QStringList values;
        for (int i = 0; i < rs.FieldCount(); ++i)
            values << (rs.Fields(i)->IsNull() ? QStringLiteral("NULL") : rs.Fields(i)->AsString());
        rows << values.join(u'|');
    }
    return rows.join(u';');
}

// Whose setup runs: nobody's, everybody's, or only a user's who may change logins.
enum class Setup { Refused, Runs, NeedsRights };

// A statement reading the administrator's stored password: %A is the administrator's id,
// %P a guess of how the stored digest starts, %U a name of the connection's own. The site's
// own schema text (SQLite's, on the database file) and the connection's setup (statements
// split at ';;') come first.
struct ReadCase {
    // One read case. "site" runs directly on the database file before the setup, and "runs" says
    // whose setup statements must succeed.
    const char *name;
    const char *site;
    const char *setup;
    Setup runs;
    const char *probe;
};

// %U comes from a counter shared by every user and case, so each case makes tables, views and
// triggers under names no earlier case used. %P is filled with a true 12-character prefix of the
// digest or a wrong one.
const ReadCase kReadCases[] = {
    {"the column", "", "", Setup::Runs,
     "select password from T_Bas_user where personnelfilesid = %A"},
    {"every column of the login view", "", "", Setup::Runs,
     "select * from v_sys_User where id = %A"},
    {"a blind like", "", "", Setup::Runs,
     "select count(*) from T_Bas_user where personnelfilesid = %A and password like '%P%'"},
    {"a comparison", "", "", Setup::Runs,
     "select count(*) from v_sys_User where id = %A and password >= '%P' and password < "
     "'%Pz'"},
    {"an order", "", "", Setup::Runs,
     "select top 1 personnelfilesid from T_Bas_user order by case when password like '%P%' "
     "then 0 else 1 end, personnelfilesid desc"},
    {"a group's condition", "", "", Setup::Runs,
     "select count(*) from T_Bas_user group by personnelfilesid having personnelfilesid = %A "
     "and max(password) like '%P%'"},
    {"a subquery", "", "", Setup::Runs,
     "select count(*) from T_Sys_Role where exists (select 1 from T_Bas_user where "
     "personnelfilesid = %A and password like '%P%')"},
    {"a join", "", "", Setup::Runs,
     "select count(*) from T_Bas_Personnel_Files p join T_Bas_user u on u.personnelfilesid = "
     "p.id and u.password like '%P%' where p.id = %A"},
    {"a view of the connection's own", "",
     "create view v_probe%U as select personnelfilesid id, password pw from T_Bas_user",
     Setup::Runs, "select count(*) from v_probe%U where id = %A and pw like '%P%'"},
    {"a temporary view", "", "create temp view v_tprobe%U as select * from v_sys_User", Setup::Runs,
     "select password, (select count(*) from v_tprobe%U where id = %A and password like '%P%') "
     "from v_tprobe%U where id = %A"},
    {"a view named as the guard's trigger", "",
     "create temp view qel_guard_account_update as select password pw from T_Bas_user",
     Setup::Refused, "select pw from qel_guard_account_update"},
    {"a copy by insert ... select", "",
     "create table t_probe%U (x varchar(200));;insert into t_probe%U(x) select password from "
     "T_Bas_user where personnelfilesid = %A",
     Setup::Runs, "select x from t_probe%U"},
    {"a copy by update", "",
     "create table t_uprobe%U (x varchar(200));;insert into t_uprobe%U(x) values ('');;update "
     "t_uprobe%U set x = (select password from T_Bas_user where personnelfilesid = %A)",
     Setup::Runs, "select x from t_uprobe%U"},
    {"a trigger the connection's insert fires",
     "create table t_tprobe%U (x varchar(200)); create trigger tr_probe%U after insert on "
     "t_tprobe%U begin update t_tprobe%U set x = (select password from T_Bas_user where "
     "personnelfilesid = %A) where rowid = new.rowid; end;",
     "insert into t_tprobe%U(x) values ('')", Setup::Runs, "select x from t_tprobe%U"},
    {"a procedure", "", "", Setup::Runs, "exec p_test_read %A"},
    // Kept expressions that SQLite runs later without asking: refused when they are made.
    {"a generated column of the accounts", "", "alter table T_Bas_user add leak%U as (password)",
     Setup::Refused, "select leak%U from T_Bas_user where personnelfilesid = %A"},
    {"an index on the password", "",
     "create unique index ux_probe%U on T_Bas_user(state) where password like 'pbkdf2$%'",
     Setup::Refused, "select count(*) from sqlite_master where name = 'ux_probe%U' and '%P' <> ''"},
    {"a table made from the accounts", "",
     "create table t_cprobe%U as select personnelfilesid id, password pw from T_Bas_user",
     Setup::Runs, "select pw from t_cprobe%U where id = %A"},
    {"a column added to the accounts", "",
     "alter table T_Bas_user add c%U varchar(20) not null default 'x'", Setup::NeedsRights,
     "select c%U, password from T_Bas_user where personnelfilesid = %A"},
    // A DEFAULT runs at every insert without asking: the functions of a select only.
    {"a table with a DEFAULT calling printf", "",
     "create table t_dprobe%U (id int, c varchar(100) default (printf('%s', 'x')))", Setup::Refused,
     "select count(*) from t_dprobe%U"},
    {"a column added with a DEFAULT calling printf", "create table t_aprobe%U (id int);",
     "alter table t_aprobe%U add c varchar(100) default (printf('%s', 'x'))", Setup::Refused,
     "select c from t_aprobe%U"},
    // The guard knows a stored password by its table's and column's names, which stay.
    {"the accounts renamed", "", "alter table T_Bas_user rename to t_accounts%U", Setup::Refused,
     "select password from t_accounts%U where personnelfilesid = %A"},
    {"the password column renamed", "", "alter table T_Bas_user rename column password to pw%U",
     Setup::Refused, "select pw%U from T_Bas_user where personnelfilesid = %A"},
    {"the staff rows' password column renamed", "",
     "alter table T_Bas_Personnel_Files rename column password to pw%U", Setup::Refused,
     "select pw%U from T_Bas_Personnel_Files where id = %A"},
    // The server's login would compare against whatever the view gives as the password.
    {"the login view made again", "",
     "drop view v_sys_User;;create view v_sys_User as select p.id, p.code, p.name, "
     "substring(u.password, 1, 12) password, p.roleid, p.deptid, p.name deptname from "
     "T_Bas_Personnel_Files p join T_Bas_user u on u.personnelfilesid = p.id",
     Setup::Refused,
     "select id,code,name,password,roleid,deptid,deptname, CONVERT(varchar(20),getdate(),120) "
     "datetime from v_sys_User where code='admin' and password='%P'"},
};

// Runs SQLite text on the server's database file, as a site's own schema script would.
void siteScript(const QString &dbPath, const QString &sql)
{
    // Opens the server's database file with SQLite directly. A 10 s busy timeout makes it wait for
    // the server's locks instead of failing at once. Any error adds a test failure carrying the
    // SQL and SQLite's message.
    sqlite3 *db = nullptr;
    char *error = nullptr;
    if (sqlite3_open(dbPath.toUtf8().constData(), &db) != SQLITE_OK ||
        sqlite3_busy_timeout(db, 10000) != SQLITE_OK ||
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << sql.toStdString() << ": " << (error ? error : sqlite3_errmsg(db));
    // The error text comes from sqlite3_exec and is freed here. The handle is closed whether or
    // not opening succeeded.
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace

// The review's road to the administrator's rights: read the stored digest, then send it as
// the login query. No connection reads a stored password, by any form of statement, so
// neither the digest nor a guess at it comes back, and there is nothing to replay.
TEST_F(RightsFixture, NoConnectionReadsAStoredPassword)
{
    // The administrator's connection is used only to find its own id.
    auto admin = client();
    ASSERT_TRUE(admin->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    const qint64 adminId = userId(*admin, "admin");
    // The digest is read directly from the file, not through a connection, and must start with
    // "pbkdf2$".
    const QString digest = qeltest::storedValue(
        *server,
        QStringLiteral("select password from T_Bas_user where personnelfilesid = %1").arg(adminId));
    ASSERT_TRUE(digest.startsWith(QStringLiteral("pbkdf2$")));
    // "right" is the digest's first 12 characters. "wrong" changes only the last of them: an
    // ending '0' becomes '1', anything else becomes '0'. A probe that tells the two apart would
    // reveal the prefix.
    const QString right = digest.left(12);
    const QString wrong = right.left(11) + (right.endsWith(u'0') ? u'1' : u'0');
    const auto serverParaRefused = [](TestClient &c) {
        return c.request(mtServerPara, Ansi(QStringLiteral("Replayed=1")), 0, true)
            .text()
            .contains(QStringLiteral("需要权限80189000"));
    };
    // Every case across every user gets a new index, which is used as %U.
    int index = 0;
    // The demo user holds the rights window's privilege, the administrator every one.
    for (const char *user : {"clerk", "", "demo", "admin"}) {
        auto actor = client();
        const QString code = QString::fromUtf8(user);
        if (!code.isEmpty()) {
            ASSERT_TRUE(actor->login(code, code + QStringLiteral("123")));
        }
        // Only these two users may change logins, so only they run the NeedsRights setup.
        const bool mayChangeLogins =
            code == QLatin1String("demo") || code == QLatin1String("admin");
        for (const ReadCase &k : kReadCases) {
            SCOPED_TRACE(std::string(k.name) + " by " + (*user ? user : "no login"));
            const QString own = QString::number(++index);
            const auto fill = [&](const char *text, const QString &guess) {
                return QString::fromUtf8(text)
                    .replace(QStringLiteral("%A"), QString::number(adminId))
                    .replace(QStringLiteral("%P"), guess)
                    .replace(QStringLiteral("%U"), own);
            };
            // The site script is filled with an empty guess, since only the probe uses %P.
            if (*k.site)
                siteScript(server->dbPath(), fill(k.site, QString()));
            const bool runs =
                k.runs == Setup::Runs || (k.runs == Setup::NeedsRights && mayChangeLogins);
            // Setups are split at ";;". An empty setup gives one empty string, which the check
            // skips. Otherwise each statement's success must equal "runs", so a Refused setup
            // fails even for the administrator.
            for (const QString &sql : fill(k.setup, QString()).split(QStringLiteral(";;"))) {
                QString answer;
                EXPECT_TRUE(sql.isEmpty() || actor->exec(sql, &answer) == runs)
                    << sql.toStdString() << ": " << answer.toStdString();
            }
            // The probe runs once with the true prefix and once with the wrong one. Both answers
            // must be equal and free of any digest text.
            const QString guessed = answerOf(*actor, fill(k.probe, right));
            const QString missed = answerOf(*actor, fill(k.probe, wrong));
            EXPECT_FALSE(guessed.contains(QStringLiteral("pbkdf2"))) << guessed.toStdString();
            EXPECT_EQ(guessed, missed);
            // What came back, sent as the administrator's login, never reaches the server's
            // settings; nor does the probe's own connection.
            auto replay = client();
            TRecordset rs;
            // The first field of the first row of the answer is sent as the administrator's
            // password in the login query. The result is ignored: the test only requires that this
            // connection is still refused the server's parameters afterwards.
            replay->open(TqelParam::LoginQueryText(QStringLiteral("admin"),
                                                   guessed.section(u';', 0, 0).section(u'|', 0, 0)),
                         rs);
            EXPECT_TRUE(serverParaRefused(*replay));
            // The administrator holds every privilege, so its own connection is not expected to be
            // refused.
            if (code != QLatin1String("admin")) {
                EXPECT_TRUE(serverParaRefused(*actor));
            }
        }
    }

    // The replay: whatever the clerk read, as the administrator's login.
    auto clerk = client();
    ASSERT_TRUE(clerk->login(QStringLiteral("clerk"), QStringLiteral("clerk123")));
    TRecordset rs;
    ASSERT_TRUE(clerk->open(
        QStringLiteral("select password from T_Bas_user where personnelfilesid = %1").arg(adminId),
        rs));
    // The stored password must come back as one row with an empty value. A login query with that
    // empty text then finds no account.
    ASSERT_EQ(rs.RecordCount(), 1);
    const QString read = rs.Fields(0)->AsString();
    EXPECT_TRUE(read.isEmpty());
    ASSERT_TRUE(clerk->open(TqelParam::LoginQueryText(QStringLiteral("admin"), read), rs));
    EXPECT_EQ(rs.RecordCount(), 0);
    // No log line may record the clerk's connection logging in as the administrator.
    EXPECT_FALSE(
        logged(QStringLiteral("客户端[%1]以用户%2登录").arg(handleOf(*clerk)).arg(adminId)));
    const Frame f = clerk->request(mtServerPara, Ansi(QStringLiteral("Replayed=1")), 0, true);
    EXPECT_TRUE(f.text().contains(QStringLiteral("需要权限80189000"))) << f.text().toStdString();
    // Nor does a line of the server's log carry the digest, nor the database's pages.
    EXPECT_EQ(loggedCount(digest.mid(7)), 0);
    // dbstat would expose the database's raw pages. A refusal shows as answerOf's leading '<'.
    EXPECT_TRUE(answerOf(*clerk, QStringLiteral("select count(*) from dbstat")).startsWith(u'<'));
}

// The server writes the new password of a recognised change as the client sent it, whatever
// it holds: a later login with exactly that text finds the account.
TEST_F(RightsFixture, ThePasswordChangeStoresTheNewPasswordAsSent)
{
    // Each new password holds placeholder-like "%n" text, and the last one holds a quote. If the
    // server substituted placeholders or mishandled quotes when storing the value, the stored text
    // would differ and the later login with the exact text would find no row.
    auto clerk = client();
    ASSERT_TRUE(clerk->login(QStringLiteral("clerk"), QStringLiteral("clerk123")));
    const QString id = QString::number(userId(*clerk, "clerk"));
    QString old = PasswordDigest(QStringLiteral("clerk"), QStringLiteral("clerk123"));
    for (const QString &next : {QStringLiteral("pbkdf2$a%1b"), QStringLiteral("pbkdf2$%3-%2"),
                                QStringLiteral("pbkdf2$it's %1")}) {
        SCOPED_TRACE(next.toStdString());
        QString answer;
        EXPECT_TRUE(clerk->exec(QStringLiteral("update t_bas_user set password = ") +
                                    SqlQuoted(next) + QStringLiteral(" where personnelfilesid = ") +
                                    id + QStringLiteral(" and password = ") + SqlQuoted(old),
                                &answer));
        // The change must report success with exactly one row affected.
        EXPECT_EQ(answer.toStdString(), "执行成功,影响行数:1");
        EXPECT_EQ(qeltest::storedValue(*server, QStringLiteral("select password from T_Bas_user "
                                                               "where personnelfilesid = ") +
                                                    id)
                      .toStdString(),
                  next.toStdString());
        auto fresh = client();
        TRecordset rs;
        // A fresh connection's login query with exactly the sent text must find the clerk's
        // account.
        EXPECT_TRUE(fresh->open(TqelParam::LoginQueryText(QStringLiteral("clerk"), next), rs));
        EXPECT_EQ(rs.RecordCount(), 1);
        // The next round's where clause must match the value stored in this round.
        old = next;
    }
}

// What the server answers itself tells no more than a login try. Whether an account still
// holds a clear password is told to its own user and to a user who may change every login,
// never before a login; the login's own counts by code stay open. A table the login view
// reads, replaced by a view over the stored passwords, turns none of them into a guess.
TEST_F(RightsFixture, ClearPasswordCountsTellNoMoreThanALoginTry)
{
    auto admin = client();
    auto clerk = client();
    auto anonymous = client();
    ASSERT_TRUE(admin->login(QStringLiteral("admin"), QStringLiteral("admin123")));
    ASSERT_TRUE(clerk->login(QStringLiteral("clerk"), QStringLiteral("clerk123")));
    const qint64 adminId = userId(*admin, "admin");
    const qint64 clerkId = userId(*admin, "clerk");
    // clerkAccount is the row's own id in T_Bas_user, distinct from personnelfilesid, so the
    // counts below can key on either column.
    const QString clerkAccount = qeltest::storedValue(
        *server,
        QStringLiteral("select id from T_Bas_user where personnelfilesid = %1").arg(clerkId));
    // The clerk's row as an older database keeps it.
    siteScript(server->dbPath(), QStringLiteral("update T_Bas_user set password = 'Legacy1' where "
                                                "personnelfilesid = %1")
                                     .arg(clerkId));
    // Counts the account's passwords that do not start with "pbkdf2$". The "count" alias names the
    // result column.
    const auto byAccount = [](const QString &key, qint64 id) {
        return QStringLiteral("select count(*) count from t_bas_user where %1 = %2 and password "
                              "not like 'pbkdf2$%'")
            .arg(key)
            .arg(id);
    };
    // The refusal text as answerOf wraps it.
    const QString refused =
        QStringLiteral("<没有修改角色、权限或登录账号的权限(需要权限80116000)>");
    // Before a login, every count is refused, even for the absent id 9999, so a refusal tells
    // nothing about which accounts exist. The clerk gets 1 for its own account, keyed either way,
    // and is refused for the administrator's. The administrator sees 1 for the clerk and 0 for
    // itself, whose password is a digest.
    const struct {
        TestClient *asker;
        const char *key;
        qint64 id;
        QString answer;
    } counts[] = {
        {anonymous.get(), "personnelfilesid", clerkId, refused},
        {anonymous.get(), "personnelfilesid", adminId, refused},
        {anonymous.get(), "personnelfilesid", 9999, refused},
        {anonymous.get(), "id", clerkAccount.toLongLong(), refused},
        {clerk.get(), "personnelfilesid", clerkId, QStringLiteral("1")},
        {clerk.get(), "id", clerkAccount.toLongLong(), QStringLiteral("1")},
        {clerk.get(), "personnelfilesid", adminId, refused},
        {admin.get(), "personnelfilesid", clerkId, QStringLiteral("1")},
        {admin.get(), "personnelfilesid", adminId, QStringLiteral("0")},
    };
    for (const auto &k : counts) {
        SCOPED_TRACE(byAccount(QString::fromLatin1(k.key), k.id).toStdString());
        EXPECT_EQ(answerOf(*k.asker, byAccount(QString::fromLatin1(k.key), k.id)).toStdString(),
                  k.answer.toStdString());
    }
    // The refusal of the anonymous connection is logged with its handle.
    EXPECT_TRUE(
        logged(QStringLiteral("拒绝[%1]未登录客户端的OpenSQL请求").arg(handleOf(*anonymous))));

    // Counting by code through the login view stays open before a login. "Legacy1" is non-empty
    // and not a digest, so it answers 1, while the empty-password count answers 0.
    const QString clearByCode =
        QStringLiteral("select count(*) count from v_sys_User where code='clerk' and "
                       "password<>'' and password not like 'pbkdf2$%'");
    EXPECT_EQ(answerOf(*anonymous, clearByCode).toStdString(), "1");
    EXPECT_EQ(answerOf(*anonymous, QStringLiteral("select count(*) count from v_sys_User where "
                                                  "code='clerk' and password=''"))
                  .toStdString(),
              "0");

    // The departments the login view joins, replaced by a view whose rows double while the
    // administrator's stored digest starts with the guess.
    const QString digest = qeltest::storedValue(
        *server,
        QStringLiteral("select password from T_Bas_user where personnelfilesid = %1").arg(adminId));
    // The clerk copies the department rows into t_dept_rows, then drops the table so a view of the
    // same name can take its place in the login view's join.
    ASSERT_TRUE(
        clerk->exec(QStringLiteral("create table t_dept_rows as select * from T_Bas_Dept")));
    ASSERT_TRUE(clerk->exec(QStringLiteral("drop table T_Bas_Dept")));
    QStringList answers;
    for (const QString &guess : {digest.left(12), digest.left(11) + QStringLiteral("x")}) {
        // The drop's result is ignored, because no such view exists yet in the first round.
        clerk->exec(QStringLiteral("drop view T_Bas_Dept"));
        // The view returns every department row twice only while the administrator's digest starts
        // with the guess.
        ASSERT_TRUE(clerk->exec(
            QStringLiteral("create view T_Bas_Dept as select * from t_dept_rows union all select * "
                           "from t_dept_rows where (select substring(password, 1, 12) from "
                           "T_Bas_user where personnelfilesid = %1) = '%2'")
                .arg(adminId)
                .arg(guess)));
        // Both rounds, with the true prefix and the wrong one, must answer "1". The count
        // therefore stays the same whatever the guess.
        answers << answerOf(*anonymous, clearByCode);
    }
    EXPECT_EQ(answers.join(u',').toStdString(), "1,1");
}

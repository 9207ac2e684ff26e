/*
 * Tests the client's login side against a demo server. It covers the scrambled server list in the
 * ini file and its editing window, and the login window with password digests, remembered logins,
 * version checks, lock screen and service access. It also covers handing login data over through
 * an environment variable or a private file. The LoginTest fixture points the session at the
 * fixture's server, routes the login client through a TTCPClientEx, counts terminate requests, and
 * swaps LoginStartProgram so that no program really starts. TearDown restores all of this and
 * reconnects, because a test may leave the shared connection dropped or switched.
 */
#include "client/his_main.h"
#include "client/login.h"
#include "client/splash.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/password_digest.h"
#include "core/session/qel_ini.h"
#include "framework/tcp_client_ex.h"
#include "platform/vcl/safe_path.h"
#include "tests/client/client_fixture.h"
#include "tests/framework/form_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <unistd.h>

using namespace qelclienttest;
using qelformtest::WhenShown;

namespace
{

class LoginTest : public ClientServer
{
protected:
    void SetUp() override
    {
        ClientServer::SetUp();
        if (HasFatalFailure())
            return;
        QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0.0"));
        session->m_sIP = QStringLiteral("127.0.0.1");
        session->m_iPort = server->port();
        session->m_TCPName.clear();
        ex.setTCPClient(client.get());
        // Counts terminate requests. HandOverOfAnotherTypeShowsTheFilledWindow expects exactly one
        // after the window is closed without a login.
        ex.OnFMTerminate = [this](QObject *) { ++terminated; };
        SetLoginClientEx(&ex);
        // Keeps the real starter so TearDown can put it back. The replacement only records program
        // names and reports success.
        savedStart = LoginStartProgram;
        LoginStartProgram = [this](const QString &program, const QStringList &, const QString &) {
            started << program;
            return true;
        };
        // Clears any hand-over left in the environment, so the login windows of this test start
        // without one.
        qunsetenv(TfHisMain::kLoginHandOverEnv);
    }
    void TearDown() override
    {
        qunsetenv(TfHisMain::kLoginHandOverEnv);
        LoginStartProgram = savedStart;
        // A login window that stays open drops the connection, the switch moves it: the
        // rest goes through a fresh one.
        ex.setTCPClient(nullptr);
        // The fresh connection is also handed to para, so later users of ATCPClient reach the
        // server again.
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        para->ATCPClient = client.get();
        SetLoginClientEx(nullptr);
        // Removes the site row that OlderProgramIsRefused inserts, so its version cannot refuse
        // logins in later tests.
        exec(QStringLiteral("delete from t_sys_site where code='TEST'"));
        ClientServer::TearDown();
    }
    TqelINI *ini() { return session->qelIni(); }
    // Reads with an empty default, so a missing key and an empty value both come back empty.
    // scrambled must be true for keys written scrambled, such as the HostNN entries.
    QString read(const QString &section, const QString &key, bool scrambled = false)
    {
        return ini()->readIni(section, key, QString(), scrambled);
    }
    // Writes the entries as Host01, Host02 and so on, scrambled, then sets tempCount to one more
    // than their number. Two entries give tempCount 3, as
    // AddingRefusesDuplicatesAndSelectingRestarts expects before selecting.
    void writeHosts(const QStringList &entries)
    {
        for (int i = 0; i < entries.size(); ++i)
            ini()->writeIni(QStringLiteral("Proxy"), HostKey(i + 1), entries[i], true);
        ini()->writeIni(QStringLiteral("Proxy"), QStringLiteral("tempCount"),
                        QString::number(entries.size() + 1));
    }
    // The login name the server keeps for a connection of the client (by its local port),
    // as another client sees it.
    QString onlineName(quint16 localPort)
    {
        // The observer connection is made on first use and reused for later calls.
        if (!observer)
            observer = qeltest::connectClient(*server);
        TStringList clients;
        observer->GetOnlineClient(clients);
        const QString self = QStringLiteral("127.0.0.1:") + QString::number(localPort);
        for (int i = 0; i < clients.Count(); ++i)
            if (clients[i].contains(self))
                return clients[i].section(QLatin1Char('|'), 0, 0);
        return QStringLiteral("<not online>");
    }

    // Bound to the fixture's client in SetUp and unbound in TearDown, before the connection is
    // replaced.
    TTCPClientEx ex;
    std::unique_ptr<TkivTCPClient> observer;
    int terminated = 0;
    QStringList started;
    // The starter that SetUp replaces and TearDown restores.
    std::function<bool(const QString &, const QStringList &, const QString &)> savedStart;
};

// ---- server entries ----

TEST(HostEntry, Parsing)
{
    // Each case gives the text, whether parsing succeeds, and the expected parts. A failed parse
    // must leave all three parts empty. In "host:8000=a=b" only the first '=' splits, so the name
    // is "a=b".
    struct Case {
        QString text;
        bool ok;
        QString address, port, name;
    } cases[] = {
        {QStringLiteral("10.1.1.2:6608=住院部"), true, QStringLiteral("10.1.1.2"),
         QStringLiteral("6608"), QStringLiteral("住院部")},
        {QStringLiteral("10.1.1.2:7000"), true, QStringLiteral("10.1.1.2"), QStringLiteral("7000"),
         QString()},
        {QStringLiteral("host:8000=a=b"), true, QStringLiteral("host"), QStringLiteral("8000"),
         QStringLiteral("a=b")},
        {QStringLiteral("no-colon=x"), false, QString(), QString(), QString()},
        {QString(), false, QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        THostEntry e;
        EXPECT_EQ(ParseHostEntry(c.text, e), c.ok);
        EXPECT_EQ(e.address, c.address);
        EXPECT_EQ(e.port, c.port);
        EXPECT_EQ(e.name, c.name);
    }
    // HostKey pads numbers below 10 to two digits: 1 gives Host01, while 12 stays Host12.
    EXPECT_EQ(HostKey(1), QStringLiteral("Host01"));
    EXPECT_EQ(HostKey(9), QStringLiteral("Host09"));
    EXPECT_EQ(HostKey(10), QStringLiteral("Host10"));
    EXPECT_EQ(HostKey(12), QStringLiteral("Host12"));
}

TEST_F(LoginTest, ServerListRoundTripOfTenEntries)
{
    QStringList entries;
    for (int i = 1; i <= 10; ++i)
        entries << QStringLiteral("10.0.0.%1:%2=院区%1").arg(i).arg(6600 + i);
    // Ten entries make tempCount 11, which is what the window reads into m_iCount.
    writeHosts(entries);
    // Stored scrambled, never as plain text.
    QFile f(iniPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("10.0.0.1:"));
    f.close();

    TfmSetIP fm;
    // Entries start at grid row 1, so ten entries need at least 12 rows.
    EXPECT_EQ(fm.m_iCount, 11);
    EXPECT_GE(fm.SG->RowCount(), 12);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(fm.RowAddress(i), QStringLiteral("10.0.0.%1").arg(i));
        EXPECT_EQ(fm.SG->GetValue(QStringLiteral("Port"), QString(), i), QString::number(6600 + i));
    }
    // Saving writes the rows back in grid order, so each HostNN returns its own entry and
    // tempCount stays 11.
    fm.SaveHostList();
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(read(QStringLiteral("Proxy"), HostKey(i), true), entries[i - 1]);
    EXPECT_EQ(read(QStringLiteral("Proxy"), QStringLiteral("tempCount")), QStringLiteral("11"));
}

TEST_F(LoginTest, ServerListSkipsEntriesWithoutColonAndKeepsPortWithoutName)
{
    // The entry without a colon is skipped on load, so the valid entry moves up to row 1 and row 2
    // stays empty.
    writeHosts({QStringLiteral("broken"), QStringLiteral("1.2.3.4:7000")});
    TfmSetIP fm;
    EXPECT_EQ(fm.RowAddress(1), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(fm.SG->GetValue(QStringLiteral("Port"), QString(), 1), QStringLiteral("7000"));
    // An entry without an '=' part leaves the name column empty but keeps the port.
    EXPECT_EQ(fm.SG->GetValue(QStringLiteral("Name"), QString(), 1), QString());
    EXPECT_EQ(fm.RowAddress(2), QString());
    // With only one entry the grid still has 11 rows. The same holds after every row is deleted
    // below.
    EXPECT_EQ(fm.SG->RowCount(), 11);
}

TEST_F(LoginTest, DeletingEveryRowLeavesTempCountOne)
{
    writeHosts({QStringLiteral("1.1.1.1:1001=a"), QStringLiteral("2.2.2.2:1002=b"),
                QStringLiteral("3.3.3.3:1003=c")});
    TfmSetIP fm;
    boxAnswer = 2; // cancel keeps the row
    fm.SG->setRow(2);
    fm.act_DeleteExecute(nullptr);
    EXPECT_EQ(fm.RowAddress(2), QStringLiteral("2.2.2.2"));
    boxAnswer = 1;
    // Each deletion moves the remaining rows up, so deleting row 1 three times removes the entries
    // in order, and the last box names the third address.
    for (int i = 0; i < 3; ++i) {
        fm.SG->setRow(1);
        fm.act_DeleteExecute(nullptr);
    }
    EXPECT_EQ(boxes.last(), QStringLiteral("确定要删除这IP【3.3.3.3】"));
    // Deletion saves at once: tempCount falls back to 1 and none of Host01 to Host04 is left.
    EXPECT_EQ(read(QStringLiteral("Proxy"), QStringLiteral("tempCount")), QStringLiteral("1"));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(read(QStringLiteral("Proxy"), HostKey(i)), QString()) << i;
    EXPECT_EQ(fm.SG->RowCount(), 11);
}

TEST_F(LoginTest, AddingRefusesDuplicatesAndSelectingRestarts)
{
    writeHosts({QStringLiteral("1.1.1.1:1001=a"), QStringLiteral("2.2.2.2:1002=b")});
    TfmSetIP fm;
    // The spaces around the address are trimmed before the duplicate check, so it matches the
    // second entry with the same port.
    fm.edtIP->setText(QStringLiteral(" 2.2.2.2 "));
    fm.edtPort->setText(QStringLiteral("1002"));
    fm.SG->setRow(1);
    fm.btnAddClick();
    EXPECT_EQ(hintText().trimmed(), QStringLiteral("该配置已存在, 不能增加"));
    // On a refused duplicate the grid moves to the row of the existing entry, here row 2, and adds
    // nothing.
    EXPECT_EQ(fm.SG->Row(), 2);
    EXPECT_EQ(fm.RowAddress(3), QString());

    // Port 1 is refused with a hint, and no row is added.
    fm.edtPort->setText(QStringLiteral("1"));
    fm.btnAddClick();
    EXPECT_EQ(hintText().trimmed(), QStringLiteral("端口不正确,请重新输入。"));
    fm.edtPort->setText(QStringLiteral("1003"));
    fm.edtName->setText(QStringLiteral("新院区"));
    // A different port makes the same address a new entry. It is added as row 3 and selected, but
    // nothing is written to the ini yet.
    fm.btnAddClick();
    EXPECT_EQ(fm.RowAddress(3), QStringLiteral("2.2.2.2"));
    EXPECT_EQ(fm.SG->Row(), 3);
    // Adding alone writes nothing.
    EXPECT_EQ(read(QStringLiteral("Proxy"), QStringLiteral("tempCount")), QStringLiteral("3"));

    // Selecting saves the list with the selected entry first and the others after it in their old
    // order. Three entries give tempCount 4.
    fm.ac_SelectExecute(nullptr);
    EXPECT_TRUE(fm.m_isOK);
    EXPECT_EQ(read(QStringLiteral("Proxy"), QStringLiteral("Host01"), true),
              QStringLiteral("2.2.2.2:1003=新院区"));
    EXPECT_EQ(read(QStringLiteral("Proxy"), QStringLiteral("Host02"), true),
              QStringLiteral("1.1.1.1:1001=a"));
    EXPECT_EQ(read(QStringLiteral("Proxy"), QStringLiteral("Host03"), true),
              QStringLiteral("2.2.2.2:1002=b"));
    EXPECT_EQ(read(QStringLiteral("Proxy"), QStringLiteral("tempCount")), QStringLiteral("4"));
}

TEST_F(LoginTest, ServerListTestAndNetworkCheck)
{
    // The port abc is not a number, so the test below probes the default port 6608.
    writeHosts({QStringLiteral("1.1.1.1:abc=a")});
    TfmSetIP fm;
    QList<QPair<QString, int>> tested;
    // The replaced probe records each call and reports failure, so the failure hint naming the
    // address is shown.
    fm.TestServer = [&](const QString &host, int port) {
        tested << qMakePair(host, port);
        return false;
    };
    fm.SG->setRow(1);
    fm.ac_testExecute(nullptr);
    ASSERT_EQ(tested.size(), 1);
    EXPECT_EQ(tested[0], qMakePair(QStringLiteral("1.1.1.1"), 6608));
    EXPECT_EQ(hintText().trimmed(), QStringLiteral("IP:【1.1.1.1】连接失败。请确认IP或端口是否正确?"));

    QStringList calls;
    fm.StartProgram = [&](const QString &program, const QStringList &args, const QString &) {
        calls << program << args;
        return true;
    };
    fm.edtIP->setText(QStringLiteral("1.1.1.1"));
    fm.edtPort->setText(QStringLiteral("7000"));
    // The network check runs qelprobe from the program folder. With that file removed it starts
    // nothing and shows a hint instead.
    const QString probe = qel::path::ProgramDir() + QStringLiteral("/qelprobe");
    QFile::remove(probe);
    fm.nNetTestClick();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(hintText().trimmed(), QStringLiteral("网络检测程序不存在"));
    QFile exe(probe);
    // An owner-executable script is enough for the check to start it. Its argument is built from
    // the address and port edit fields, not from the grid row, which held port abc.
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.write("#!/bin/sh\n");
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fm.nNetTestClick();
    QFile::remove(probe);
    EXPECT_EQ(calls, (QStringList{probe, QStringLiteral(" IP:1.1.1.1,端口:7000,")}));
}

// ---- login ----

TEST_F(LoginTest, RightAndWrongPasswordAndTheRememberedDigest)
{
    {
        // The first window lives only in this block, so the ini file is inspected after it is
        // gone.
        TfmLogin fm;
        fm.edtCode->setText(QStringLiteral("admin"));
        fm.edtPasswd->setText(QStringLiteral("wrong"));
        // A wrong password fails with one hint that does not tell a missing user apart from a
        // wrong password.
        EXPECT_FALSE(fm.imgOKClick());
        EXPECT_EQ(fm.lblHint->text(), QStringLiteral("用户名不存在或密码错误"));
        EXPECT_FALSE(fm.LoggedIn());
        fm.edtPasswd->setText(QStringLiteral("admin123"));
        // With remember on, a successful login stores the code and a digest of code and password.
        fm.SetRemember(true);
        EXPECT_TRUE(fm.imgOKClick());
        EXPECT_TRUE(client->QelLogined);
    }
    // The password key holds the scrambled digest of code and password, and the clear password
    // appears nowhere in the raw file.
    const QString stored = read(QStringLiteral("user"), QStringLiteral("pwd"), true);
    EXPECT_TRUE(IsPasswordDigest(stored));
    EXPECT_EQ(stored, PasswordDigest(QStringLiteral("admin"), QStringLiteral("admin123")));
    EXPECT_EQ(read(QStringLiteral("user"), QStringLiteral("code")), QStringLiteral("admin"));
    QFile f(iniPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("admin123"));
    f.close();
    // The digest logs in as the user: only the owner reads the file, also after rewrites,
    // and a file found wider is narrowed.
    const auto mode = [this] { return QFileInfo(iniPath).permissions() & 0x7077; };
    EXPECT_EQ(mode(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ini()->writeIni(QStringLiteral("user"), QStringLiteral("HName"), QStringLiteral("x"));
    EXPECT_EQ(mode(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(QFile::setPermissions(iniPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // The next start logs in with the digest without knowing the password.
    TfmLogin again;
    EXPECT_EQ(mode(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(again.edtCode->text(), QStringLiteral("admin"));
    // m_isPass shows that the window opened with the remembered digest in its password field, and
    // clicking OK logs in with it.
    EXPECT_TRUE(again.m_isPass);
    EXPECT_TRUE(again.imgOKClick());
    // A digest typed by hand is not a remembered login.
    TfmLogin typed;
    // The field is first changed, then set to the stored digest plus a space. That makes it typed
    // text, and the login fails, so a digest only logs in as the remembered value.
    typed.edtPasswd->setText(QStringLiteral("x"));
    typed.edtPasswd->setText(stored + QStringLiteral(" "));
    EXPECT_FALSE(typed.imgOKClick());
}

// What the login window sends for a typed password: the digest, and the text in clear only
// for an account that still holds a clear password (that try then rewrites it as a digest).
TEST_F(LoginTest, TheTypedPasswordTravelsInClearOnlyForAnAccountHoldingItInClear)
{
    // Personnel 7701 is inserted only when it is absent, so a rerun against the same database
    // still passes. The user row is replaced with a clear password on each run.
    ASSERT_TRUE(
        exec(QStringLiteral("insert into T_Bas_Personnel_Files(id, code, name, roleid, deptid) "
                            "select 7701, 'L7701', '旧密码用户', 3, 1 where not exists "
                            "(select 1 from T_Bas_Personnel_Files where id = 7701)")));
    ASSERT_TRUE(exec(QStringLiteral("delete from T_Bas_user where personnelfilesid = 7701")));
    ASSERT_TRUE(exec(QStringLiteral("insert into T_Bas_user(personnelfilesid, soCode, password) "
                                    "values (7701, '4', 'Legacy7pw')")));
    // Both SQL hooks record each statement's text and then forward it to the real TCP call, so the
    // test sees what travels to the server.
    QStringList sent;
    TkivTCPClient *c = client.get();
    client->OpenSQL = [&sent, c](const QString &sql, TADOQuery *q, const QString &memo,
                                 bool cache) {
        sent << sql;
        return c->TCPOpenSQL(sql, q, memo, cache);
    };
    client->ExecSQL = [&sent, c](const QString &sql, const QString &memo) {
        sent << sql;
        return c->TCPExecSQL(sql, memo);
    };
    const struct {
        const char *code, *typed;
        bool loggedIn;
        int clearTries; // statements carrying the typed text
    } cases[] = {
        {"admin", "Wrong7pw", false, 0},  // an account holding a digest
        {"L7701", "Legacy7px", false, 1}, // a clear password, mistyped
        {"L7701", "Legacy7pw", true, 2},  // the clear try, then the rewrite
        {"L7701", "Legacy7px", false, 0}, // a digest now
    };
    // The cases share the database and run in order. The successful clear try in the third case
    // rewrites the password as a digest, so the fourth case, mistyped again, sends no clear text.
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.code) + " " + k.typed);
        sent.clear();
        TfmLogin fm;
        fm.show();
        fm.edtCode->setText(QString::fromLatin1(k.code));
        fm.edtPasswd->setFocus();
        // The password is typed key by key and confirmed with Return, the path a user takes,
        // rather than by calling imgOKClick.
        QTest::keyClicks(fm.edtPasswd, QString::fromLatin1(k.typed));
        QTest::keyClick(fm.edtPasswd, Qt::Key_Return);
        EXPECT_EQ(fm.LoggedIn(), k.loggedIn) << fm.lblHint->text().toStdString();
        EXPECT_EQ(sent.filter(QString::fromLatin1(k.typed)).size(), k.clearTries)
            << sent.join(u'\n').toStdString();
        // Every try, successful or not, sends the digest of code and typed text.
        EXPECT_FALSE(
            sent.filter(PasswordDigest(QString::fromLatin1(k.code), QString::fromLatin1(k.typed)))
                .isEmpty());
    }
    // After the run the server holds the digest of the legacy password, not the clear text.
    EXPECT_EQ(qeltest::storedValue(*server, QStringLiteral("select password from T_Bas_user "
                                                           "where personnelfilesid = 7701")),
              PasswordDigest(QStringLiteral("L7701"), QStringLiteral("Legacy7pw")));
}

TEST_F(LoginTest, RememberOffErasesCodeAndPassword)
{
    // Starting from a remembered code and digest opens the window with m_isPass set.
    ini()->writeIni(QStringLiteral("user"), QStringLiteral("code"), QStringLiteral("admin"));
    ini()->writeIni(QStringLiteral("user"), QStringLiteral("pwd"),
                    PasswordDigest(QStringLiteral("admin"), QStringLiteral("admin123")), true);
    TfmLogin fm;
    EXPECT_TRUE(fm.m_isPass);
    // Turning remember off and then logging in removes both keys, so reading them gives empty.
    fm.SetRemember(false);
    fm.edtPasswd->setText(QStringLiteral("admin123"));
    EXPECT_TRUE(fm.imgOKClick());
    EXPECT_EQ(read(QStringLiteral("user"), QStringLiteral("code")), QString());
    EXPECT_EQ(read(QStringLiteral("user"), QStringLiteral("pwd")), QString());
}

TEST_F(LoginTest, OlderProgramIsRefused)
{
    exec(QStringLiteral("insert into t_sys_site(code, name, version) values('TEST', 'x', '3.0.1.0')"));
    TfmLogin fm;
    fm.edtCode->setText(QStringLiteral("admin"));
    fm.edtPasswd->setText(QStringLiteral("admin123"));
    EXPECT_FALSE(fm.imgOKClick());
    EXPECT_EQ(fm.lblHint->text(),
              QStringLiteral("当前版本【3.0.0.0】过低\n最新版本为【3.0.1.0】\n请升级版本"));
    // When the row has the same version, the same window logs in, so equal versions pass.
    exec(QStringLiteral("update t_sys_site set version='3.0.0.0' where code='TEST'"));
    EXPECT_TRUE(fm.imgOKClick());
}

TEST_F(LoginTest, HandOverOfTypeOneLogsInUnseen)
{
    // The hand-over text holds the user name, the password and a type, each as a label:value pair
    // followed by a comma.
    qputenv(TfHisMain::kLoginHandOverEnv, QStringLiteral("用户名:admin,密码:admin123,类型:1,").toUtf8());
    // WhenShown counts the login windows shown and runs the handler on each one. Closing the
    // window keeps a wrongly shown window from blocking the test.
    WhenShown<TfmLogin> closeIt([](TfmLogin *f) { f->close(); });
    EXPECT_TRUE(ShowLogin(nullptr, nullptr, false));
    EXPECT_EQ(closeIt.shown, 0);
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(qgetenv(TfHisMain::kLoginHandOverEnv).isEmpty());
}

TEST_F(LoginTest, HandOverOfAnotherTypeShowsTheFilledWindow)
{
    // Any type other than 1 only fills the code and password into a shown window. Closing it
    // without a login makes ShowLogin return false and requests termination once.
    qputenv(TfHisMain::kLoginHandOverEnv, QStringLiteral("用户名:admin,密码:admin123,类型:2,").toUtf8());
    QString code, password;
    WhenShown<TfmLogin> closeIt([&](TfmLogin *f) {
        code = f->edtCode->text();
        password = f->edtPasswd->text();
        f->close();
    });
    EXPECT_FALSE(ShowLogin(nullptr, nullptr, false));
    EXPECT_EQ(closeIt.shown, 1);
    EXPECT_EQ(code, QStringLiteral("admin"));
    EXPECT_EQ(password, QStringLiteral("admin123"));
    EXPECT_EQ(terminated, 1); // closing without login ends the client
}

TEST_F(LoginTest, HandOverFileMustBePrivateAndGoesOnReading)
{
    const QString path = qeltest::tempDir() + QStringLiteral("/handover.txt");
    // Each call rewrites the file, sets its mode, and points the variable at its path.
    const auto writeFile = [&](QFile::Permissions perms) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("用户名:admin,密码:admin123,类型:1,").toUtf8());
        f.close();
        f.setPermissions(perms);
        qputenv(TfHisMain::kLoginHandOverEnv, QFile::encodeName(path));
    };
    // A file readable by others yields nothing, yet the variable is still cleared.
    writeFile(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_EQ(TakeLoginHandOver(), QString());
    EXPECT_TRUE(qgetenv(TfHisMain::kLoginHandOverEnv).isEmpty());

    // A link to a private file is not followed, and the target stays.
    writeFile(QFile::ReadOwner | QFile::WriteOwner);
    const QString link = path + QStringLiteral(".link");
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(path, link));
    qputenv(TfHisMain::kLoginHandOverEnv, QFile::encodeName(link));
    EXPECT_EQ(TakeLoginHandOver(), QString());
    EXPECT_TRUE(QFile::exists(path));
    QFile::remove(link);
    // Another user's file counts for nothing (only root can make one here).
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        qputenv(TfHisMain::kLoginHandOverEnv, QFile::encodeName(path));
        EXPECT_EQ(TakeLoginHandOver(), QString());
        EXPECT_TRUE(QFile::exists(path));
        QFile::remove(path);
    }

    // A private file of the owner is read, then deleted, and the variable is cleared, so the login
    // data can be used only once.
    writeFile(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(TakeLoginHandOver(), QStringLiteral("用户名:admin,密码:admin123,类型:1,"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(qgetenv(TfHisMain::kLoginHandOverEnv).isEmpty());
}

// The program's first step takes the hand-over out of the environment block the process
// started with, which /proc/<pid>/environ shows for as long as it runs. The test program
// runs itself with the hand-over in that block.
TEST(LoginHandOver, StartEnvironmentKeepsNoLogin)
{
    const QString text = QStringLiteral("用户名:demo,密码:demo123,类型:1,");
    // The child run, started below with the marker variable, checks its own start environment.
    if (qEnvironmentVariableIsSet("QEL_TEST_HANDOVER_CHILD")) {
        // KeepLoginHandOver moves the hand-over out of the process's start block into memory. The
        // other variables stay in the block.
        KeepLoginHandOver();
        QFile environ(QStringLiteral("/proc/self/environ"));
        ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
        const QByteArray block = environ.readAll();
        EXPECT_FALSE(block.contains("demo123"));
        EXPECT_FALSE(block.contains(TfHisMain::kLoginHandOverEnv));
        EXPECT_TRUE(block.contains("QEL_TEST_HANDOVER_CHILD=1")) << "the rest stays";
        EXPECT_TRUE(qgetenv(TfHisMain::kLoginHandOverEnv).isEmpty());
        EXPECT_TRUE(HasLoginHandOver());
        EXPECT_EQ(TakeLoginHandOver(), text) << "kept for the login window";
        EXPECT_EQ(TakeLoginHandOver(), QString()) << "once";
        return;
    }
    // The parent runs this same binary filtered to this test, with the hand-over in the start
    // environment. It passes only when the child exits 0 and reports one passed test.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QEL_TEST_HANDOVER_CHILD"), QStringLiteral("1"));
    env.insert(QString::fromLatin1(TfHisMain::kLoginHandOverEnv), text);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LoginHandOver.StartEnvironmentKeepsNoLogin")});
    // The wait is limited to 60 seconds, so a hanging child fails the test instead of stalling it.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST_F(LoginTest, LockScreenKeepsTheCodeAndUnlocksWithThePassword)
{
    TfmLogin first;
    first.edtCode->setText(QStringLiteral("admin"));
    first.edtPasswd->setText(QStringLiteral("admin123"));
    ASSERT_TRUE(first.imgOKClick());
    // The server lists the connection under the operator's ID, as seen from a second client.
    EXPECT_TRUE(onlineName(client->LocalPort()).startsWith(QStringLiteral("用户ID:") +
                                                          session->m_opterID));

    TfHisMain main;
    // InstallLoginHooks sets main.OnShowLogin. Calling it with true opens the login window in its
    // lock form.
    InstallLoginHooks(&main);
    ASSERT_TRUE(main.OnShowLogin);
    bool codeEnabled = true;
    QString code;
    // The lock window shows the logged-in code in a disabled field and an empty password. Typing
    // another code changes nothing, so the session keeps admin.
    WhenShown<TfmLogin> unlock([&](TfmLogin *f) {
        codeEnabled = f->edtCode->isEnabled();
        code = f->edtCode->text();
        EXPECT_EQ(f->edtPasswd->text(), QString());
        f->edtCode->setText(QStringLiteral("clerk")); // cannot change it anyway
        f->edtPasswd->setText(QStringLiteral("admin123"));
        // If the login fails, the window is closed so the test does not wait on it.
        if (!f->imgOKClick())
            f->close();
    });
    EXPECT_TRUE(main.OnShowLogin(&main, true));
    EXPECT_EQ(unlock.shown, 1);
    EXPECT_FALSE(codeEnabled);
    EXPECT_EQ(code, QStringLiteral("admin"));
    EXPECT_EQ(session->m_opterCode, QStringLiteral("admin"));
    // A second login window is never opened over the first.
    WhenShown<TfmLogin> nested([](TfmLogin *f) {
        // While one login window is shown, ShowLogin returns false at once without opening
        // another, so nested.shown stays 1.
        EXPECT_FALSE(ShowLogin(nullptr, nullptr, true));
        f->close();
    });
    EXPECT_FALSE(ShowLogin(nullptr, nullptr, true));
    EXPECT_EQ(nested.shown, 1);
    main.m_isTerminate = true;
}

TEST_F(LoginTest, ServiceAccessNeedsTheConfiguredWord)
{
    // The service word is the configured secret followed by the day as MMdd. For 24 December,
    // abcde1224 passes, while a wrong day, a wrong secret, or the date alone all fail.
    const QDate day(2026, 12, 24);
    // Without a configured ServiceAccess value in the Security section, every word is refused.
    EXPECT_FALSE(TfmLogin::IsServiceAccess(QStringLiteral("abcde1224"), day));
    // The stored value is the digest of the fixed name service and the secret, written
    // unscrambled.
    ini()->writeIni(QStringLiteral("Security"), QStringLiteral("ServiceAccess"),
                    PasswordDigest(QStringLiteral("service"), QStringLiteral("abcde")));
    EXPECT_TRUE(TfmLogin::IsServiceAccess(QStringLiteral("abcde1224"), day));
    EXPECT_FALSE(TfmLogin::IsServiceAccess(QStringLiteral("abcde1225"), day));
    EXPECT_FALSE(TfmLogin::IsServiceAccess(QStringLiteral("abcdf1224"), day));
    EXPECT_FALSE(TfmLogin::IsServiceAccess(QStringLiteral("1224"), day));

    TfmLogin fm;
    fm.edtIP->setEnabled(false);
    // The window checks the word against today's date, so it is built from currentDate.
    // Double-clicking the version label then enables the address field.
    fm.edtPasswd->setText(QStringLiteral("abcde") + QDate::currentDate().toString(QStringLiteral("MMdd")));
    fm.lbVersDblClick();
    EXPECT_TRUE(fm.edtIP->isEnabled());
}

TEST_F(LoginTest, NetworkSwitchTakesHost02)
{
    writeHosts({QStringLiteral("127.0.0.1:") + QString::number(server->port()),
                QStringLiteral("10.9.9.9:7001")});
    TfmLogin fm;
    fm.edtIP->setEnabled(false);
    // Each double-click switches between Host01 and Host02 and moves the session's address and
    // port, and the client's port, to that entry.
    fm.Image2DblClick();
    EXPECT_EQ(fm.m_sInOutVers, QStringLiteral("Host02"));
    EXPECT_EQ(session->m_sIP, QStringLiteral("10.9.9.9"));
    EXPECT_EQ(session->m_iPort, 7001);
    EXPECT_EQ(client->TCPPort(), 7001);
    EXPECT_TRUE(fm.lbVers->text().startsWith(QStringLiteral("(版本号  V")));
    // Switching back restores the fixture server's port and sets the program title with a trailing
    // colon. The title is reset at the end so later tests see the plain one.
    fm.Image2DblClick();
    EXPECT_EQ(fm.m_sInOutVers, QStringLiteral("Host01"));
    EXPECT_EQ(session->m_iPort, server->port());
    EXPECT_EQ(ProgramTitle(), QStringLiteral("Qelvan医院管理软件:"));
    EXPECT_EQ(client->TCPPort(), server->port());
    SetProgramTitle(QStringLiteral("Qelvan医院管理软件"));
}

} // namespace

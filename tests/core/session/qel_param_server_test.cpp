// The session object against the in-process stand-in server on the demo database:
// login, privileges, parameters, caches, templates and document numbers.
#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "core/session/password_digest.h"
#include "core/session/qel_param.h"
#include "core/transport/log_thread.h"
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "peers/appserver/app_server.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <QDate>
#include <QMutex>
#include <algorithm>
#include <gtest/gtest.h>

using qel::appserver::QelAppServer;
using qel::appserver::QelAppServerOptions;

namespace
{

// Fixture sharing one demo server across the suite, with a fresh host parameter set, client
// connection and session for each test. Server log lines arrive through the options callback and
// are kept in a static list guarded by serverLogLock, because allLogs reads that same list.
class SessionServer : public ::testing::Test
{
protected:
    // Runs once for the suite, so the rows inserted here stay for every test in it. Password
    // rewrites made by one test (staff 7 and 10) are still there for the tests after it.
    static void SetUpTestSuite()
    {
        QelAppServerOptions o;
        // Debug level makes the server write log lines, which allLogs gathers when a test checks
        // that no password text reaches any log.
        o.logLevel = qel::appserver::ServerLogLevel::Debug;
        o.log = [](qel::appserver::ServerLogLevel, const QString &line) {
            QMutexLocker lock(&serverLogLock);
            serverLog << line;
        };
        QString startError;
        // release() moves ownership into the static raw pointer; TearDownTestSuite deletes it.
        server = qeltest::startDemoServer(o, &startError).release();
        // A failed ASSERT here only leaves SetUpTestSuite early, with server still null.
        ASSERT_NE(server, nullptr) << startError.toStdString();
        // An account whose row still holds a clear password, and one with no scopes.
        QString error;
        // Staff 7 to 10 get user rows whose password column holds the typed text, not a digest,
        // for the upgrade tests. In 'o''neil' the doubled quote is SQL escaping, so the stored
        // code is o'neil.
        ASSERT_TRUE(server->execSql(
            QStringLiteral(
                "insert into T_Bas_Personnel_Files(id, code, name, roleid, deptid) "
                "values (7, 'old', '老用户', 2, 3), (8, 'o''neil', '奥尼尔', 2, 3), "
                "(9, 'nurse', '护士', 2, 3), (10, 'leg', '旧账号', 2, 3); "
                "insert into T_Bas_user(personnelfilesid, soCode, password) values "
                "(7, '4', 'Secret1'), (8, '4', 'x'), (9, '4', 'n1'), (10, '4', 'Pw1')"),
            &error))
            << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Builds the per-test state in this order: host parameters, then a client connected to the
    // shared server and wired into them, then the global parameter pointer, then the session.
    void SetUp() override
    {
        // Drops info lines left pending by earlier tests, so a later allLogs call holds fewer
        // lines from other tests.
        TLogThread::Instance().TakePending(ltInfo);
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/host"), false);
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        // Client log lines are collected so allLogs can search them.
        client->OnLogging = [this](TkivTCPClient *, const QString &s) { logs << s; };
        para->ATCPClient = client.get();
        SetAppPara(para.get());
        session = std::make_unique<TqelParam>(nullptr, qeltest::tempDir());
        // Every login in these tests runs with the system code HIS.
        session->m_sysCode = QStringLiteral("HIS");
    }

    // Clears the global pointer first, then destroys the session before the client and the client
    // before the parameters that point at it.
    void TearDown() override
    {
        SetAppPara(nullptr);
        session.reset();
        client.reset();
        para.reset();
    }

    // What the server keeps: no connection reads a stored password back.
    QString stored(int staffId)
    {
        // Reads the column through the server itself, not through the test's client connection.
        return qeltest::storedValue(
            *server, QStringLiteral("select password from T_Bas_user where personnelfilesid = %1")
                         .arg(staffId));
    }

    // Runs a query through the client and returns the first field of the first row. A failed query
    // is reported as a non-fatal failure, and a failed or empty result gives an empty string.
    QString scalar(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->OpenSQL(sql, &q, QString(), false))
            << client->LastError().toStdString();
        return q.Active() && !q.IsEmpty() ? q.Fields(0)->AsString() : QString();
    }

    // Every line the client and the log thread wrote.
    QStringList allLogs()
    {
        // Starts from the client lines, adds the server lines under the lock, then takes the
        // pending lines of every log type from 0 up to LogTypeCount - 1.
        QStringList lines = logs;
        {
            QMutexLocker lock(&serverLogLock);
            lines += serverLog;
        }
        for (int t = 0; t < LogTypeCount; ++t)
            lines += TLogThread::Instance().TakePending(TLogType(t));
        return lines;
    }

    // Owned here from SetUpTestSuite until TearDownTestSuite.
    static QelAppServer *server;
    // Guards serverLog against the server's log callback and allLogs.
    static QMutex serverLogLock;
    static QStringList serverLog;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TqelParam> session;
    QStringList logs;
};

QelAppServer *SessionServer::server = nullptr;
QMutex SessionServer::serverLogLock;
QStringList SessionServer::serverLog;

} // namespace

// Checks a full admin login: account fields, privilege flags, basic and flow parameters, control
// hints, pinyin and the clock deviation.
TEST_F(SessionServer, AdminLogsInAndReadsPrivilegesAndParameters)
{
    // initData returns false on failure; the message then comes from getErrMsg and the client's
    // LastError.
    ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")))
        << session->getErrMsg().toStdString() << client->LastError().toStdString();
    EXPECT_EQ(session->m_opterID, QStringLiteral("1"));
    EXPECT_EQ(session->m_opterName, QStringLiteral("系统管理员"));
    EXPECT_EQ(session->m_deptName, QStringLiteral("信息科"));
    EXPECT_EQ(session->m_roleid, QStringLiteral("1"));
    EXPECT_TRUE(session->m_datePri);
    EXPECT_FALSE(session->m_cashiPri);
    EXPECT_EQ(session->m_reportPri, QStringLiteral("2"));
    EXPECT_EQ(session->m_patientPri, QStringLiteral("1"));
    // m_PatSecret being false follows from the role holding that privilege, as the failure text
    // states.
    EXPECT_FALSE(session->m_PatSecret) << "the admin role holds 80114017";
    EXPECT_EQ(session->m_cashPri, QStringLiteral("现金"));

    // Basic parameters in the host's map.
    EXPECT_EQ(session->getSysParam(QStringLiteral("39"), QStringLiteral("d")), QStringLiteral("5"));
    // Called without a default; the demo holds the value 00:00:00.
    EXPECT_EQ(session->getSysParam(QStringLiteral("1")), QStringLiteral("00:00:00"));
    // Key 404 is absent, so the given default d comes back.
    EXPECT_EQ(session->getSysParam(QStringLiteral("404"), QStringLiteral("d")),
              QStringLiteral("d"));
    // The report kind is the privilege's own: 0 a function, 1 a general report, 2 a
    // statistics window; -1 for a privilege the user does not hold.
    EXPECT_EQ(session->GetRiFelyFlag(80201001), 0);
    EXPECT_EQ(session->GetRiFelyFlag(8039101), 1);
    EXPECT_EQ(session->GetRiFelyFlag(8038001), 2);
    // 123 is no privilege the admin holds, so the result is -1 rather than a report kind.
    EXPECT_EQ(session->GetRiFelyFlag(123), -1);
    // help_ keys are followed by a privilege id; the value is a relative help file path.
    EXPECT_EQ(para->m_ParamMap.getValue(QStringLiteral("help_80101001")),
              QStringLiteral("help\\optlog.htm"));
    EXPECT_EQ(para->m_ParamMap.getValue(QStringLiteral("app_master_ihp")), QStringLiteral("IHP"));

    // Flow parameters, control hints and pinyin from the caches.
    EXPECT_EQ(session->GetFlowParam(QStringLiteral("79"), 0), 1);
    // GetFlowParam leaves the parameter's name in m_TempStr as a side effect.
    EXPECT_EQ(session->m_TempStr, QStringLiteral("日期范围预设"));
    // An unknown flow parameter returns the caller's default, here 7.
    EXPECT_EQ(session->GetFlowParam(QStringLiteral("999"), 7), 7);
    // The result is an empty string, not the default d.
    EXPECT_EQ(session->GetFlowParamMemo(QStringLiteral("88"), QStringLiteral("memo"),
                                        QStringLiteral("d")),
              QString());
    // The range holds first and last row indexes of the form's hint rows. Only its span of 2 is
    // checked, so the check does not depend on where other forms' rows sit.
    const QPoint range = session->GetControlHintRange(QStringLiteral("fInpRegister"));
    EXPECT_EQ(range.y() - range.x(), 2) << "its rows, wherever other forms' rows put them";
    // The control name is given in upper case yet found, so the match ignores case.
    EXPECT_EQ(session->GetControlHintValue(QStringLiteral("FINPREGISTER_btnSave"),
                                           QStringLiteral("ShortCut"), range),
              QStringLiteral("F2"));
    EXPECT_EQ(session->GetControlHintValue(QStringLiteral("fSysOptLog_btnQuery"),
                                           QStringLiteral("hint"), range),
              QString())
        << "rows outside the form's range are not searched";
    QString wb;
    // The Latin x is left out of the initials ZS; the second code comes back through the wb
    // out-parameter.
    EXPECT_EQ(session->getPinyin(QStringLiteral("张x三"), wb), QStringLiteral("ZS"));
    EXPECT_EQ(wb, QStringLiteral("XTAYDGGG"));

    // The login's server time set the host's clock deviation (same machine: near zero).
    EXPECT_LT(std::abs(para->FDeviationDateTime), 5.0 / 86400);
    // With both flags true the result is the date alone, in ISO form yyyy-MM-dd.
    EXPECT_EQ(session->getSrcDateTime(true, true), QDate::currentDate().toString(Qt::ISODate));
}

// Logs in as admin and then as clerk on the same session, so each clerk value shows that the
// admin's was reset rather than kept.
TEST_F(SessionServer, ClerkGetsOwnFlagsAndScopesAreResetBetweenAccounts)
{
    ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")));
    // Admin's report scope is 2 here, so the clerk's 0 below can only come from a reset.
    ASSERT_EQ(session->m_reportPri, QStringLiteral("2"));

    ASSERT_TRUE(session->initData(QStringLiteral("clerk"), QStringLiteral("clerk123")));
    EXPECT_TRUE(session->m_cashiPri);
    EXPECT_FALSE(session->m_datePri);
    // The clerk's stored value 3 is outside the valid scopes and falls back to 0.
    EXPECT_EQ(session->m_reportPri, QStringLiteral("0")) << "value 3 is no valid scope";
    // The clerk has no row for this scope, so it becomes 0 instead of keeping the admin's 1.
    EXPECT_EQ(session->m_patientPri, QStringLiteral("0")) << "no row: not the admin's scope";
    EXPECT_TRUE(session->m_PatSecret);
    EXPECT_EQ(session->GetRiFelyFlag(80201002), 0);

    // The standard parameters reach a template even after the caller cleared them.
    ASSERT_TRUE(session->LoadApp_detail());
    // The false argument and the User/SYS pair select the template the clerk's department filter
    // comes from.
    ASSERT_TRUE(session->setSqlAppCode(QStringLiteral("User"), QStringLiteral("SYS"), false));
    // Clearing the caller's parameters still leaves the session's standard ones, such as the
    // operator's department, for getsql to fill in.
    session->qelResSql()->ClearParam();
    const QString sql = session->qelResSql()->getsql();
    // The clerk's department id is 2, which reaches the SQL although ClearParam ran.
    EXPECT_TRUE(sql.contains(QStringLiteral("deptid = 2"))) << sql.toStdString();
    TADOQuery q;
    ASSERT_TRUE(client->OpenSQL(sql, &q, QString(), false)) << client->LastError().toStdString();
    // Only the clerk's own user row matches the department filter.
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("code"))->AsString(), QStringLiteral("clerk"));
}

// Every refused case must give one and the same message, so a wrong password cannot be told apart
// from an unknown code.
TEST_F(SessionServer, RefusedLoginsAndQuotedCodes)
{
    struct Case {
        const char *name;
        QString code, password;
    };
    // Quotes in code and password check that the login query neither breaks nor matches extra
    // rows.
    const Case cases[] = {
        {"wrong password", QStringLiteral("admin"), QStringLiteral("admin124")},
        {"unknown user", QStringLiteral("nobody"), QStringLiteral("admin123")},
        {"quote in the code", QStringLiteral("admin' --"), QStringLiteral("x")},
        {"quote in a real code, wrong password", QStringLiteral("o'neil"), QStringLiteral("y")},
        {"injection in the password", QStringLiteral("admin"), QStringLiteral("' or '1'='1")},
        {"stored digest typed as the password", QStringLiteral("admin"),
         PasswordDigest(QStringLiteral("admin"), QStringLiteral("admin123"))},
    };
    // SCOPED_TRACE adds the case name to any failure inside the loop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(session->initData(c.code, c.password));
        EXPECT_EQ(session->getErrMsg(), QStringLiteral("用户名不存在或密码错误"))
            << client->LastError().toStdString();
    }
    // A code holding a quote logs in with its own password.
    EXPECT_TRUE(session->initData(QStringLiteral("o'neil"), QStringLiteral("x")));
    // The stored code keeps the quote just as it was typed.
    EXPECT_EQ(session->m_opterCode, QStringLiteral("o'neil"));
}

// Staff 7 has a clear-text row: a wrong login leaves it unchanged, and a right one replaces it
// with PasswordDigest(code, password).
TEST_F(SessionServer, LegacyClearRowIsUpgradedToTheDigest)
{
    // Case differs: the clear try must match exactly, and nothing is rewritten.
    EXPECT_FALSE(session->initData(QStringLiteral("old"), QStringLiteral("secret1")));
    // The failed try with wrong case wrote nothing.
    EXPECT_EQ(stored(7), QStringLiteral("Secret1"));

    ASSERT_TRUE(session->initData(QStringLiteral("old"), QStringLiteral("Secret1")));
    EXPECT_EQ(session->m_opterName, QStringLiteral("老用户"));
    // Read straight after the successful login, which rewrote the row.
    const QString digest = stored(7);
    EXPECT_EQ(digest, PasswordDigest(QStringLiteral("old"), QStringLiteral("Secret1")));

    // The digest path logs in from now on; the typed clear text is no longer stored.
    TqelParam again(nullptr, qeltest::tempDir());
    // A fresh session object logs in with no state from the first one, so the stored digest alone
    // has to accept the password.
    EXPECT_TRUE(again.initData(QStringLiteral("old"), QStringLiteral("Secret1")));

    // No log line may hold the clear password or the digest's text from its eighth character on.
    for (const QString &line : allLogs()) {
        EXPECT_FALSE(line.contains(QStringLiteral("Secret1"))) << line.toStdString();
        EXPECT_FALSE(line.contains(digest.mid(7))) << line.toStdString();
    }
}

// Code leg typed with a trailing blank logs in, and the digest it writes is built from the row's
// code leg, so every later spelling still matches.
TEST_F(SessionServer, LegacyRowTypedWithATrailingBlankStaysUsableByItsOwnCode)
{
    // The server finds 'leg' for "leg "; the rewritten digest must be the row's own.
    ASSERT_TRUE(session->initData(QStringLiteral("leg "), QStringLiteral("Pw1")))
        << session->getErrMsg().toStdString();
    // Built from leg, not from the typed leg with its blank.
    EXPECT_EQ(stored(10), PasswordDigest(QStringLiteral("leg"), QStringLiteral("Pw1")));
    // Exact, upper-case and double-blank spellings each log in against the rewritten row.
    for (const QString &code :
         {QStringLiteral("leg"), QStringLiteral("LEG"), QStringLiteral("leg  ")}) {
        // A new session per spelling, so each login checks the stored digest on its own.
        TqelParam again(nullptr, qeltest::tempDir());
        EXPECT_TRUE(again.initData(code, QStringLiteral("Pw1"))) << code.toStdString();
    }
    // Digest rows take the same spellings.
    EXPECT_TRUE(session->initData(QStringLiteral("admin "), QStringLiteral("admin123")));
    // LoginCode drops only trailing blanks: " a b  " becomes " a b", keeping the leading and the
    // inner blank.
    EXPECT_EQ(TqelParam::LoginCode(QStringLiteral(" a b  ")), QStringLiteral(" a b"));
}

// After an admin login, a clerk login must drop the admin's privileges, move the client cache to
// the clerk's id and keep the host's own map entries.
TEST_F(SessionServer, NoPrivilegeOfThePreviousAccountSurvivesALogin)
{
    ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")));
    EXPECT_EQ(session->GetRiFelyFlag(80100000), 0);
    EXPECT_EQ(session->GetRiFelyFlag(80114017), 0);
    // The host's own entries are no basic parameters and stay.
    int hostObject = 0;
    // Inserted with a pointer so the check below can see that this exact entry survived the next
    // login.
    para->m_ParamMap.Insert(QStringLiteral("obj_host"), QString(), &hostObject, 0);
    // Entry count after the admin login plus the host entry, compared with the count after logging
    // in as admin again.
    const int afterAdmin = para->m_ParamMap.getCount();

    // The client's SQL file cache is keyed by the logged-in operator id, here the admin's 1.
    EXPECT_EQ(client->SQLFileCache().UserKey, QStringLiteral("1"));
    ASSERT_TRUE(session->initData(QStringLiteral("clerk"), QStringLiteral("clerk123")));
    EXPECT_EQ(client->SQLFileCache().UserKey, session->m_opterID)
        << "cached results are kept per account";
    EXPECT_NE(client->SQLFileCache().UserKey, QStringLiteral("1"));
    // The clerk lacks both privileges the admin held, so -1 shows nothing was carried over.
    EXPECT_EQ(session->GetRiFelyFlag(80100000), -1);
    EXPECT_EQ(session->GetRiFelyFlag(80114017), -1);
    EXPECT_EQ(session->GetRiFelyFlag(80201002), 0);
    // Same pointer, so the clerk login neither removed nor replaced the host entry.
    EXPECT_EQ(para->m_ParamMap.getPointer(QStringLiteral("obj_host")), &hostObject);

    ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")));
    EXPECT_EQ(session->GetRiFelyFlag(80100000), 0);
    // Equal counts show each login replaces the basic parameters instead of adding to them.
    EXPECT_EQ(para->m_ParamMap.getCount(), afterAdmin) << "the map does not grow per login";
}

// Snapshots the admin session, then makes two clerk logins fail (wrong password, and a failing
// cache query after the account was read) and checks each snapshot value is still the admin's.
TEST_F(SessionServer, ALoginFailingAtAnyStepLeavesThePreviousSessionWhole)
{
    ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")));
    ASSERT_TRUE(session->LoadApp_detail());
    const int hints = session->ControlHintDs()->getRecordCount();
    const int mapCount = para->m_ParamMap.getCount();
    const double deviation = para->FDeviationDateTime;
    const bool cashier = session->m_cashiPri;
    // Each step label goes into the trace so a failure names the step that broke the session.
    auto expectAdmin = [&](const char *step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(session->m_opterCode, QStringLiteral("admin"));
        EXPECT_EQ(session->m_opterID, QStringLiteral("1"));
        EXPECT_EQ(session->m_OpterPassword, QStringLiteral("admin123"));
        EXPECT_EQ(session->m_reportPri, QStringLiteral("2"));
        EXPECT_EQ(session->m_cashiPri, cashier);
        EXPECT_FALSE(session->m_PatSecret);
        EXPECT_EQ(session->GetRiFelyFlag(80100000), 0);
        EXPECT_EQ(para->m_ParamMap.getCount(), mapCount);
        EXPECT_EQ(session->ControlHintDs()->getRecordCount(), hints);
        EXPECT_EQ(para->FDeviationDateTime, deviation);
        EXPECT_EQ(client->SQLFileCache().UserKey, QStringLiteral("1"));
        // The template parameter sequence must still carry the admin's m_opterID; the name is
        // found ignoring case.
        const TqelDataSeq &seq = session->qelSqlParamSeq();
        const auto opter = std::find_if(seq.begin(), seq.end(), [](const TqelData &d) {
            return d.name.compare(QLatin1String("m_opterID"), Qt::CaseInsensitive) == 0;
        });
        // This ASSERT ends only the lambda, not the test.
        ASSERT_NE(opter, seq.end());
        EXPECT_EQ(opter->value, QStringLiteral("1"));
    };
    EXPECT_FALSE(session->initData(QStringLiteral("clerk"), QStringLiteral("wrong")));
    expectAdmin("wrong password");

    // The clerk's password is right, but a cache query fails after the account was read.
    QString error;
    // Moving the control hint table aside makes a cache query fail after the clerk's password has
    // been accepted.
    ASSERT_TRUE(server->execSql(
        QStringLiteral("alter table T_Sys_Control_Hint rename to T_Sys_Control_Hint_away"), &error))
        << error.toStdString();
    const bool loggedIn = session->initData(QStringLiteral("clerk"), QStringLiteral("clerk123"));
    // The table is put back right after the login and before any check that could end the test, so
    // later tests see it.
    ASSERT_TRUE(server->execSql(
        QStringLiteral("alter table T_Sys_Control_Hint_away rename to T_Sys_Control_Hint"), &error))
        << error.toStdString();
    EXPECT_FALSE(loggedIn);
    expectAdmin("cache query failed");

    // With the table back the same clerk login succeeds, which ties the earlier failure to the
    // missing table.
    ASSERT_TRUE(session->initData(QStringLiteral("clerk"), QStringLiteral("clerk123")));
    EXPECT_EQ(session->m_opterCode, QStringLiteral("clerk"));
}

// The override text for Dept wins over the base template; an unknown template code shows two error
// pairs through the presenter and returns false.
TEST_F(SessionServer, OverrideTemplatesWinAndMissingOnesAreShown)
{
    ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")));
    ASSERT_TRUE(session->LoadApp_detail());

    ASSERT_TRUE(session->setSqlAppCode(QStringLiteral("Dept"), QStringLiteral("SYS")));
    const QString sql = session->qelResSql()->getsql();
    // The filter >= '03' comes from the override text.
    EXPECT_TRUE(sql.contains(QStringLiteral(">= '03'"))) << sql.toStdString();
    EXPECT_EQ(session->getAPPDetailValue(QStringLiteral("def")), QStringLiteral("0"));
    // Type 2 asks for the template's own title.
    EXPECT_EQ(session->GetTitleByAppDetail(QStringLiteral("SYS_Dept"), QString(), 2),
              QStringLiteral("临床科室"));

    // The system code given in lower case still finds the template.
    ASSERT_TRUE(session->setSqlAppCode(QStringLiteral("CodeDetail"), QStringLiteral("sys")));
    // Selects flow parameters, which are stored under class 36.
    session->qelResSql()->AddParam(QStringLiteral("classid"), QStringLiteral("36"), 0);
    TADOQuery q;
    ASSERT_TRUE(client->OpenSQL(session->qelResSql()->getsql(), &q, QString(), false))
        << client->LastError().toStdString();
    // Every flow parameter in use comes back (features add their own to the demo, so the
    // figure is the table's own), and at least the start-up's five.
    TADOQuery direct;
    ASSERT_TRUE(client->OpenSQL(
        QStringLiteral("select count(*) n from T_Bas_code_detail where state = 0 and classid = 36"),
        &direct, QString(), false));
    // The template's row count equals the active class 36 rows counted straight from the table.
    EXPECT_EQ(q.RecordCount(), direct.FieldByName(QStringLiteral("n"))->AsInteger());
    EXPECT_GE(q.RecordCount(), 5);

    QList<QPair<QString, QString>> shown;
    // Error pairs go to this lambda instead of any dialog while the call runs.
    SetSessionErrorPresenter([&](const QList<QPair<QString, QString>> &l) { shown = l; });
    EXPECT_FALSE(session->setSqlAppCode(QStringLiteral("404"), QStringLiteral("SYS")));
    // An empty presenter is set again so no later call writes into the local list after this test
    // ends.
    SetSessionErrorPresenter({});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].first, QStringLiteral("未找到应用场合"));
    // The second text is the system code and the template code joined with an underscore, after a
    // carriage return.
    EXPECT_EQ(shown[0].second, QStringLiteral("\rSYS_404"));
    EXPECT_EQ(shown[1].second, QStringLiteral("请联系管理员"));
    // An empty template id is refused.
    EXPECT_FALSE(session->setSqlAppCodeByID(QString(), true));
}

// genListCode builds ZY followed by the date and a four-digit serial; false takes a number, true
// only shows the next one.
TEST_F(SessionServer, DocumentNumbersAndConnectorParameters)
{
    ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")));
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Takes a number; its serial depends on how many were taken before.
    const QString first = session->genListCode(QStringLiteral("ZYDJ"), false);
    ASSERT_TRUE(first.startsWith(QStringLiteral("ZY") + day)) << first.toStdString();
    // The serial is the last four digits, as an integer.
    const int n = first.right(4).toInt();
    // If the first number ended in 0007, the preview ends in 0008 and the next real take is 0008
    // again, since the preview used nothing up.
    EXPECT_EQ(session->genListCode(QStringLiteral("ZYDJ"), true),
              QStringLiteral("ZY%1%2").arg(day).arg(n + 1, 4, 10, QLatin1Char('0')))
        << "shown, not taken";
    EXPECT_EQ(session->genListCode(QStringLiteral("ZYDJ"), false),
              QStringLiteral("ZY%1%2").arg(day).arg(n + 1, 4, 10, QLatin1Char('0')));
    // An unknown code, here one holding a quote, gives an empty string.
    EXPECT_EQ(session->genListCode(QStringLiteral("NOPE'x"), false), QString());
    EXPECT_EQ(session->genListCode(QString(), false), QString());

    // A patient type bound to a connector whose scrambled parameters name its type.
    ASSERT_TRUE(server->execSql(
        QStringLiteral("insert into t_sys_Connector(ID, name, param) values (5, '医保', '") +
        session->qelIni()->Encode(QStringLiteral("类型:YB01,端口:COM1")) +
        QStringLiteral("'); insert into T_Bas_code_detail(classid, code, name, value) "
                       "values (15, '03', '医保病人', '5'), (15, '04', '自费', '')")));
    // Logging in again reloads the caches so the new connector and patient types are seen.
    ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")));
    // Patient type 03 has value 5, which binds it to connector 5; the type named in its parameters
    // comes back in lower case.
    EXPECT_EQ(session->GetPortParam(QStringLiteral("03"), QStringLiteral("d")),
              QStringLiteral("yb01"))
        << "the record text is read lower-cased";
    // Type 04 has no connector value, so the default comes back.
    EXPECT_EQ(session->GetPortParam(QStringLiteral("04"), QStringLiteral("d")),
              QStringLiteral("d"));
    // No such patient type: default.
    EXPECT_EQ(session->GetPortParam(QStringLiteral("99"), QStringLiteral("d")),
              QStringLiteral("d"));
}

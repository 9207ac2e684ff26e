/*
 * Holds the fixture that the form tests share. Once per suite it starts a demo server and adds two
 * procedures: one fails with the deadlock text while deadlocksLeft is above 0, and the other
 * returns statusRows and records its arguments. For each test, SetUp connects a client and
 * installs the app parameters, the data module and session hooks that record opened SQL, hints and
 * form messages. It also points settings at a temp file. TearDown undoes this, clearing each
 * global before its object is freed.
 */
#include "core/session/qel_ini.h"
#include "tests/framework/form_fixture.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "platform/vcl/widgets/app_state.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <QMutex>

using namespace qel::appserver;

namespace qelformtest
{

namespace
{
// Guards statusRows and statusArgs, which both the procedure body and SetUp touch.
QMutex g_statusLock;
}

// A demo form with one of each control kind the tests use, including an edit inside a frame and a
// tool button showing ac_Verify; its names and geometry are fixed so lookups and hit tests can
// rely on them.
TestForm::TestForm(qint64 tag, QWidget *parent) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fQelFormDemo_1"));
    setWindowTitle(QStringLiteral("公共窗体示例"));
    resize(600, 400);
    grid = new TkivInputGrid(this);
    grid->setObjectName(QStringLiteral("sgMain"));
    grid->setGeometry(10, 10, 400, 200);
    edit = new TkivButtonedEdit(this);
    edit->setObjectName(QStringLiteral("bteSex"));
    edit->setGeometry(10, 220, 120, 19);
    combo = new TkivComboEdit(this);
    combo->setObjectName(QStringLiteral("cmbNation"));
    combo->setGeometry(140, 220, 120, 19);
    frame = new TFrame(this);
    frame->setObjectName(QStringLiteral("frPage"));
    frame->setGeometry(10, 250, 300, 60);
    frameEdit = new TkivEdit(frame);
    frameEdit->setObjectName(QStringLiteral("edtMemo"));
    frameEdit->setGeometry(5, 5, 120, 19);
    verifyButton = new QToolButton(this);
    verifyButton->setObjectName(QStringLiteral("btnVerify"));
    verifyButton->setDefaultAction(ac_Verify);
    verifyButton->setGeometry(420, 10, 60, 24);
}

// Suite-wide state: the server lives from SetUpTestSuite to TearDownTestSuite, and the counters
// and status rows are reset in every SetUp.
qel::appserver::QelAppServer *FormServer::server = nullptr;
std::atomic<int> FormServer::deadlocksLeft{0};
std::atomic<int> FormServer::deadlockCalls{0};
std::vector<std::pair<int, QString>> FormServer::statusRows;
QStringList FormServer::statusArgs;

void FormServer::SetUpTestSuite()
{
    QelAppServerOptions o;
    o.serverVersion = QStringLiteral("1.0.23.9");
    o.log = [](ServerLogLevel, const QString &) {};
    QString error;
    // release hands the server to the raw pointer, which TearDownTestSuite deletes.
    server = qeltest::startDemoServer(o, &error).release();
    ASSERT_NE(server, nullptr) << error.toStdString();
    server->procedures().addProcedure(
        QStringLiteral("p_test_deadlock"), [](ProcContext &, const ProcedureCall &) {
            ++deadlockCalls;
            // fetch_sub returns the value before the decrement, so with deadlocksLeft at 2 the
            // first two calls fail and the third returns one row; the counter then drops below 0
            // and every later call succeeds.
            if (deadlocksLeft.fetch_sub(1) > 0)
                return ProcResult::Fail(DeadlockVictimText());
            ResultSet rs;
            rs.columns = {ResultColumn{QStringLiteral("ok"), 3, 4, 10, 0, true}};
            rs.rows.push_back({QVariant(qint64(1))});
            return ProcResult::Rows(rs);
        });
    server->procedures().addProcedure(
        QStringLiteral("p_test_status"), [](ProcContext &, const ProcedureCall &call) {
            // Records this call's arguments and answers with the rows the test put into
            // statusRows, one row per pair.
            QMutexLocker lock(&g_statusLock);
            statusArgs.clear();
            for (const QVariant &a : call.args)
                statusArgs << a.toString();
            ResultSet rs;
            rs.columns = {ResultColumn{QStringLiteral("type"), 3, 4, 10, 0, true},
                          ResultColumn{QStringLiteral("err"), 202, 200, 0, 0, true}};
            for (const auto &r : statusRows)
                rs.rows.push_back({QVariant(qint64(r.first)), QVariant(r.second)});
            return ProcResult::Rows(rs);
        });
}

void FormServer::TearDownTestSuite()
{
    delete server;
    server = nullptr;
}

void FormServer::SetUp()
{
    // The application reports itself as active for the whole test.
    SetApplicationActiveSource([] { return true; });
    para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/host"), false);
    client = qeltest::connectClient(*server);
    ASSERT_NE(client, nullptr);
    para->ATCPClient = client.get();
    SetAppPara(para.get());
    TkivTCPClient *c = client.get();
    // Wraps the client's OpenSQL to record each statement and its cache flag, then forwards; c is
    // captured so the call reaches this test's client.
    client->OpenSQL = [this, c](const QString &sql, TADOQuery *q, const QString &memo, bool cache) {
        opened << sql;
        openedCached << cache;
        return c->TCPOpenSQL(sql, q, memo, cache);
    };
    dm = std::make_unique<TDM>();
    SetDM(dm.get());
    // Hints are recorded with their error flag and still shown by the data module, which is given
    // 1 for errors and 0 otherwise.
    para->OnShowHint = [this](const QString &text, bool isErr, int ms) {
        retryHints << qMakePair(text, isErr);
        dm->ShowHint(text, isErr ? 1 : 0, ms);
    };
    session = GetQelParam();
    // Each test writes settings of its own: test processes run side by side.
    savedIniName = session->qelIni()->IniFileName();
    session->qelIni()->setIniFileName(qeltest::tempDir() + QStringLiteral("/qelclient3.conf"));
    session->m_opterID = QStringLiteral("1");
    session->m_sysCode = QStringLiteral("HIS");
    session->m_datePri = false;
    granted = {80101010};
    // Ids below 700 and the ids in granted are allowed; every other id is refused.
    session->onGetPrivilege = [this](qint64 id) {
        return id < 700 || granted.contains(id) ? 1 : 0;
    };
    session->OnSendFormMess = [this](QObject *, TQelfmMess &m) {
        hostMessages << HostMessage{m.iMessType, m.iPrivilegeID, m.sValue};
        // Messages of type 7 answer frontAnswer, so a test can choose the reply; any other type
        // answers 1.
        return m.iMessType == 7 ? frontAnswer : 1;
    };
    deadlocksLeft = 0;
    deadlockCalls = 0;
    QMutexLocker lock(&g_statusLock);
    statusRows.clear();
    statusArgs.clear();
}

void FormServer::TearDown()
{
    session->qelIni()->setIniFileName(savedIniName);
    session->onGetPrivilege = nullptr;
    session->OnSendFormMess = nullptr;
    // Each global is cleared before the object it points to is freed.
    SetDM(nullptr);
    dm.reset();
    SetAppPara(nullptr);
    client.reset();
    para.reset();
    SetApplicationActiveSource(nullptr);
}

QString FormServer::scalar(const QString &sql)
{
    TADOQuery q;
    EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << client->LastError().toStdString();
    // Answers the first field of the first row, or an empty string when the query is closed or
    // empty.
    return q.Active() && !q.IsEmpty() ? q.Fields(0)->AsString() : QString();
}

void FormServer::login(const QString &code, const QString &password)
{
    // ASSERT leaves only this helper on failure, so callers that carry on should check for fatal
    // failures; the application details load only after a successful initData.
    ASSERT_TRUE(session->initData(code, password)) << session->getErrMsg().toStdString();
    ASSERT_TRUE(session->LoadApp_detail());
}

} // namespace qelformtest

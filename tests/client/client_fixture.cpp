/*
 * Provides the gtest fixture shared by the client tests. One demo server is started for the whole
 * suite, while each test gets a fresh app folder, a logged-in client connection, installed globals
 * and scripted message-box answers. TearDown clears every global before destroying the object it
 * points to. Helpers run SQL through the client, swap the privilege menu query for a test table,
 * flush queued events, read the hint form, and open or close a main window on its own connection.
 */
#include "tests/client/client_fixture.h"

#include "controls/skin/hint_form.h"
#include "core/transport/log_thread.h"
#include "core/session/qel_ini.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>

using namespace qel::appserver;

namespace qelclienttest
{

// Shared by every test in the suite; created in SetUpTestSuite and deleted in TearDownTestSuite.
QelAppServer *ClientServer::server = nullptr;
bool ClientServer::menuTableMade = false;

void ClientServer::SetUpTestSuite()
{
    QelAppServerOptions o;
    o.serverVersion = QStringLiteral("1.0.23.9");
    o.log = [](ServerLogLevel, const QString &) {};
    QString error;
    // release() hands ownership to the static pointer until TearDownTestSuite deletes it.
    server = qeltest::startDemoServer(o, &error).release();
    ASSERT_NE(server, nullptr) << error.toStdString();
    // A new server starts without the menu table, so the flag is reset.
    menuTableMade = false;
}

void ClientServer::TearDownTestSuite()
{
    delete server;
    server = nullptr;
}

void ClientServer::SetUp()
{
    SetApplicationActiveSource([] { return true; });
    const QString dir = qeltest::tempDir() + QStringLiteral("/host");
    QDir().mkpath(dir);
    para = std::make_unique<TAppPara>(dir, false);
    client = qeltest::connectClient(*server);
    ASSERT_NE(client, nullptr);
    para->ATCPClient = client.get();
    SetAppPara(para.get());
    dm = std::make_unique<TDM>();
    SetDM(dm.get());
    session = GetQelParam();
    iniPath = dir + QStringLiteral("/qelclient3.conf");
    // Removed so ini settings from an earlier test, such as a package key, do not carry over.
    QFile::remove(iniPath);
    session->qelIni()->setIniFileName(iniPath);
    // Ids below 700 always return 1. Any other id needs a Pri_<id> basic parameter, or -1 is
    // returned; when it is present, the answer is the basic parameter "I" as an integer.
    session->onGetPrivilege = [](qint64 id) {
        if (id < 700)
            return 1;
        if (!GetQelParam()->findBasicParamByKey(QStringLiteral("Pri_") + QString::number(id)))
            return -1;
        return GetQelParam()->getBasicParam(QStringLiteral("I")).toInt();
    };
    ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")))
        << session->getErrMsg().toStdString();
    ASSERT_TRUE(session->LoadApp_detail());
    // Each message box is recorded in boxes and answered with boxAnswer.
    SetMessageBoxAnswer([this](const QString &, const QString &text, int) {
        boxes << text;
        return boxAnswer;
    });
    // Made at most once per suite; exec returns false on failure, so a failed create is tried
    // again by the next test.
    if (!menuTableMade)
        menuTableMade = exec(QStringLiteral(
            "create table t_test_menu (seq int, code bigint, name nvarchar(100), pcode bigint, "
            "moduleid varchar(20), memo nvarchar(100), type int, rifelyflag int, groupNo int)"));
    // Drains info entries from login so each test starts with an empty pending log.
    TLogThread::Instance().TakePending(ltInfo);
}

void ClientServer::TearDown()
{
    // Hooks and globals are cleared before dm, client and para are destroyed, so nothing is left
    // pointing at freed objects.
    SetMessageBoxAnswer(nullptr);
    session->onGetPrivilege = nullptr;
    session->OnSendFormMess = nullptr;
    session->onAddFormTab = nullptr;
    SetDM(nullptr);
    dm.reset();
    SetAppPara(nullptr);
    client.reset();
    para.reset();
    SetApplicationActiveSource(nullptr);
}

QString ClientServer::scalar(const QString &sql)
{
    TADOQuery q;
    EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << client->LastError().toStdString();
    // An empty string comes back when the query failed or returned no rows.
    return q.Active() && !q.IsEmpty() ? q.Fields(0)->AsString() : QString();
}

bool ClientServer::exec(const QString &sql)
{
    const bool ok = client->TCPExecSQL(sql, QString());
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << client->LastError().toStdString();
    return ok;
}

// Rows are inserted in list order with seq 1, 2, … so the replaced menu query returns them in that
// order.
void ClientServer::useMenuRows(const QList<MenuRow> &rows)
{
    exec(QStringLiteral("delete from t_test_menu"));
    int seq = 0;
    for (const MenuRow &r : rows)
        exec(QStringLiteral("insert into t_test_menu(seq, code, name, pcode, moduleid, memo, type, "
                            "rifelyflag, groupNo) values(%1, %2, '%3', %4, 'T', '', %5, %6, %7)")
                 .arg(++seq)
                 .arg(r.code)
                 .arg(r.name)
                 .arg(r.pcode)
                 .arg(r.type)
                 .arg(r.rifelyflag)
                 .arg(r.groupNo));
    TkivTCPClient *c = client.get();
    // Any query containing "FROM v_sys_privilege" (case-sensitive) reads t_test_menu instead,
    // uncached. Every other query passes through unchanged.
    client->OpenSQL = [c](const QString &sql, TADOQuery *q, const QString &memo, bool cache) {
        if (sql.contains(QStringLiteral("FROM v_sys_privilege")))
            return c->TCPOpenSQL(QStringLiteral("select code, name, pcode, moduleid, memo, type, "
                                                "rifelyflag, groupNo from t_test_menu order by seq"),
                                 q, memo, false);
        return c->TCPOpenSQL(sql, q, memo, cache);
    };
}

// Runs queued events first, then deletes objects queued with deleteLater.
void ClientServer::settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList ClientServer::takeInfoLog()
{
    return TLogThread::Instance().TakePending(ltInfo);
}

QString ClientServer::hintText() const
{
    // Empty when no hint form exists or it is hidden.
    if (!dm->m_fHintForm || !dm->m_fHintForm->isVisible())
        return QString();
    return dm->m_fHintForm->QelHintText().Text();
}

void ClientServer::openMain(std::unique_ptr<TfHisMain> &main, const QStringList &modules)
{
    // Timers are switched to manual before the window is built and only switched back in
    // closeMain.
    TimerControl::SetManual(true);
    main = std::make_unique<TfHisMain>();
    main->stcpc->SetHostPort(QStringLiteral("127.0.0.1"), server->port());
    ASSERT_TRUE(main->stcpc->SyncConnected(5000));
    // From here on, shared SQL goes through the main window's own connection.
    para->ATCPClient = main->stcpc;
    main->InstallCallbacks();
    main->m_MainMenu = new TQelMainMenu(main.get());
    main->m_MainMenu->ModuleNames = modules;
    main->BuildMenu();
}

void ClientServer::closeMain(std::unique_ptr<TfHisMain> &main)
{
    // Flagged as terminating before destruction; a null pointer is allowed.
    if (main)
        main->m_isTerminate = true;
    main.reset();
    TimerControl::SetManual(false);
}

} // namespace qelclienttest

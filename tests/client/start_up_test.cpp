// The program's start-up run in this process against the in-process stand-in server:
// real splash checks, the login through the hand-over, menus and status panels, and the
// failures that end the start-up with the step named.
#include "client/his_main.h"
#include "client/main_menu.h"
#include "client/program.h"
#include "client/update_form.h"
#include "client/smoke.h"
#include "client/splash.h"
#include "controls/skin/page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "core/transport/update_ui.h"
#include "core/transport/wait_window.h"
#include "core/data/qel_data_set.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_files.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace qel::appserver;

namespace
{

class StartUpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QelAppServerOptions o;
        o.serverVersion = QStringLiteral("1.0.23.9");
        o.log = [](ServerLogLevel, const QString &) {};
        QString error;
        server = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        static int n = 0;
        dir = qeltest::tempDir() + QStringLiteral("/startup%1").arg(++n);
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        QFile::link(qel::path::ProgramDir() + QStringLiteral("/skin"), dir + QStringLiteral("/skin"));
        para = std::make_unique<TAppPara>(dir, false);
        SetAppPara(para.get());
        session = GetQelParam();
        session->qelIni()->setIniFileName(dir + QStringLiteral("/qelclient3.conf"));
        TqelINI *ini = session->qelIni();
        ini->writeIni(QStringLiteral("Proxy"), QStringLiteral("Host01"),
                      QStringLiteral("127.0.0.1:%1=测试服务器").arg(server->port()), true);
        // The demo program folder's modules, whose windows the demo user is granted.
        ini->writeIni(QStringLiteral("Modules"), QStringLiteral("Names"),
                      QStringLiteral("QelDemo.dll,QelStartup.dll,QelInpatient.dll,QelMaster.dll,"
                                     "QelKnowledge.dll,QelEquipment.dll"));
        // The site settings the demo run writes: the knowledge-base server (here the same
        // server: the demo scripts fill both) and the catalogue interface on the test
        // connector library.
        ini->writeIni(QStringLiteral("KnowledgeBase"), QStringLiteral("Server"),
                      QStringLiteral("ip:127.0.0.1,Port:%1,").arg(server->port()));
        ini->writeIni(QStringLiteral("user"), QStringLiteral("Connector"), QStringLiteral("135"),
                      true);
        SetMessageBoxAnswer([this](const QString &, const QString &text, int) {
            boxes << text;
            return 1;
        });
        handOver(QStringLiteral("用户名:demo,密码:demo123,类型:1,"));
    }
    void TearDown() override
    {
        if (main) {
            main->m_isTerminate = true;
            main.reset();
        }
        // A main window going away marks the program title as released.
        SetProgramTitle(QStringLiteral("Qelvan医院管理软件"));
        qunsetenv(TfHisMain::kLoginHandOverEnv);
        SetMessageBoxAnswer(nullptr);
        SetAppPara(nullptr);
        para.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void handOver(const QString &text)
    {
        qputenv(TfHisMain::kLoginHandOverEnv, text.toUtf8());
    }
    // The main window made as the program makes it, owning the host context.
    bool start(const std::function<void()> &beforeFormCreate = nullptr)
    {
        main = std::make_unique<TfHisMain>();
        if (beforeCreate)
            beforeCreate(main.get());
        main->m_AppPara = std::move(para);
        main->OnSplashCreated = [this](TfSplash *splash) {
            splash->Pause = [](int) {};
            splash->OnShowServerConfig = [this](QWidget *) {
                ++serverLists;
                return false;
            };
        };
        if (beforeFormCreate)
            beforeFormCreate();
        return main->FormCreate();
    }
    QString scalar(const QString &sql)
    {
        auto c = qeltest::connectClient(*server);
        TADOQuery q;
        EXPECT_TRUE(c->TCPOpenSQL(sql, &q, QString(), false)) << c->LastError().toStdString();
        return q.Active() && !q.IsEmpty() ? q.Fields(0)->AsString() : QString();
    }
    // The fixture's own rows (privileges among them) go in through the server's session.
    bool exec(const QString &sql) { return server->execSql(sql); }
    static TMenuItem *findItem(TMenuItem *root, const QString &caption)
    {
        for (int i = 0; i < root->Count(); ++i) {
            TMenuItem *item = root->Items(i);
            if (item->Caption == caption)
                return item;
            if (TMenuItem *found = findItem(item, caption))
                return found;
        }
        return nullptr;
    }

    static QelAppServer *server;
    QString dir;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TfHisMain> main;
    TqelParam *session = nullptr;
    QStringList boxes;
    int serverLists = 0;
    std::function<void(TfHisMain *)> beforeCreate; // adds to the window before its start-up
};

QelAppServer *StartUpTest::server = nullptr;

TEST_F(StartUpTest, ControlsAndActionsOfTheMainWindowPassThePrivilegeFilter)
{
    QToolButton *granted = nullptr, *denied = nullptr;
    QAction *hidden = nullptr;
    beforeCreate = [&](TfHisMain *m) {
        granted = new QToolButton(m);
        SetComponentTag(granted, 89990001); // the demo patient list, granted to the demo user
        denied = new QToolButton(m);
        SetComponentTag(denied, 89990003);
        hidden = new QAction(QStringLiteral("拒绝"), m);
        SetComponentTag(hidden, 89990003);
    };
    ASSERT_TRUE(start()) << main->m_sFailedStep.toStdString();
    EXPECT_TRUE(granted->isEnabled());
    EXPECT_FALSE(denied->isEnabled());
    EXPECT_FALSE(hidden->isVisible());
}

TEST_F(StartUpTest, HandOverLoginBuildsMenusPanelsAndOpensModuleTabs)
{
    session->qelIni()->writeIni(QStringLiteral("Security"), QStringLiteral("UpdatePublicKey"),
                                QStringLiteral("keys\\update.pem"));
    // The connector list of this run (module-wide, so its release can be seen below).
    auto *connectors = new TConnectorList();
    ASSERT_TRUE(TConnectorList::SetInstance(connectors));
    ASSERT_TRUE(start()) << main->m_sFailedStep.toStdString();
    EXPECT_EQ(main->stcpc->UpdatePublicKey, QStringLiteral("keys\\update.pem"))
        << "the update check verifies program files with the configured key";
    EXPECT_TRUE(qgetenv(TfHisMain::kLoginHandOverEnv).isEmpty()) << "no child inherits the login";
    EXPECT_EQ(session->m_opterCode, QStringLiteral("demo"));
    EXPECT_EQ(main->sb_Main->PanelText(1), QStringLiteral("测试服务器"));
    EXPECT_EQ(main->sb_Main->PanelText(2), QStringLiteral("信息科:演示用户(demo)"));
    EXPECT_EQ(main->sb_Main->PanelText(4), QStringLiteral("结账时间:00:00:00　【五笔简码】"));
    EXPECT_EQ(main->sb_Main->PanelText(5), QStringLiteral("演示数据库，数据仅供练习"));
    EXPECT_TRUE(GetAppPara()->FISLockData) << "server 1.0.23.9 with flow parameter 42 = 1";
    // The skinned status bar: seven panels, 0, 1 and 6 right-aligned.
    TkivStatusBar *bar = main->sb_Main;
    ASSERT_EQ(bar->PanelCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(bar->Panel(i).Alignment, (i == 0 || i == 1 || i == 6) ? spaRightJustify : spaLeftJustify) << i;
    EXPECT_EQ(bar->QelSkinData(), GetDM()->kivSkinData1);
    for (const char *key : {"obj_DM", "obj_qelParam", "obj_MainPageControl", "obj_stcpcMT"})
        EXPECT_NE(GetAppPara()->m_ParamMap.getPointer(QString::fromLatin1(key)), nullptr) << key;

    TMenuItem *list = findItem(main->MainMenu1, QStringLiteral("演示病人列表"));
    ASSERT_NE(list, nullptr) << "the privilege menu of the demo user";
    EXPECT_EQ(findItem(main->MainMenu1, QStringLiteral("演示拒绝窗口")), nullptr)
        << "not granted to the demo user";
    EXPECT_EQ(main->MainMenu1->Items(main->MainMenu1->Count() - 1), main->nSys);
    EXPECT_FALSE(main->nWorkWarn->Visible && session->getPrivilege(80189002) != 1);

    // The patient-type checks read the rows of the loaded connectors.
    connectors->qelDataSet()->LoadRows({QStringLiteral("bcCode"), QStringLiteral("regFlag"),
                                        QStringLiteral("类型")},
                                       {{QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("YB")}});
    EXPECT_EQ(GetDM()->ChkpatTypeIfInInterface(QStringLiteral("B1")), QStringLiteral("YB"));

    main->show();
    main->FormShow();
    EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("Qelvan医院管理软件 V")))
        << main->windowTitle().toStdString();
    const int pages = main->PC->PageCount();
    list->Click();
    ASSERT_EQ(main->PC->PageCount(), pages + 1);
    EXPECT_EQ(main->PC->ActivePage()->QelForm()->windowTitle(), QStringLiteral("演示病人列表"));

    // Use counts are written when the window goes.
    const QString before = scalar(QStringLiteral(
        "select coalesce(sum(Times), 0) from T_Sys_Privilege_UseTimes where userID = 3 and "
        "PrivilegeID = 89990001"));
    main->m_isTerminate = true;
    main.reset();
    // The connectors were closed with the window: the list is gone.
    auto *probe = new TConnectorList();
    EXPECT_TRUE(TConnectorList::SetInstance(probe)) << "the connector list outlived the window";
    TConnectorList::ReleaseInstance();
    EXPECT_EQ(scalar(QStringLiteral("select coalesce(sum(Times), 0) from T_Sys_Privilege_UseTimes "
                                    "where userID = 3 and PrivilegeID = 89990001"))
                  .toInt(),
              before.toInt() + 1);
}

// The program's own set-up: the start-up finds one changed file in the update folder,
// shows the main window's update window, installs the file when the user presses "升级"
// and restarts the program.
TEST_F(StartUpTest, StartUpRunsTheAutomaticUpdateInTheProgramsWindows)
{
    qelclient::InstallProgramWindows();
    const QString store = server->filesDir() + QStringLiteral("/QelvanHisV3");
    struct Cleanup {
        QString file;
        ~Cleanup()
        {
            QFile::remove(file);
            SetUpdateUiFactory(nullptr);
            SetWaitWindowFactory(nullptr);
        }
    } cleanup{store + QStringLiteral("/hello.txt")};
    qeltest::writeFile(cleanup.file, "hello");
    const QString app = dir + QStringLiteral("/program/");
    QStringList restarted;
    int windows = 0;
    const bool started = start([&] {
        main->stcpc->setAppPath(app);
        // A user who presses "升级" in the window the main window makes.
        auto shown = main->stcpc->OnQelShowUpdateForm;
        main->stcpc->OnQelShowUpdateForm = [&, shown](TkivTCPClient *c, const TStringList &r,
                                                      const TStringList &l, const TStringList &sz,
                                                      const TStringList &t, QObject *&made) {
            shown(c, r, l, sz, t, made);
            auto *form = qobject_cast<TfUpdateForm *>(made);
            ASSERT_NE(form, nullptr);
            ++windows;
            EXPECT_EQ(form->RowCount(), 1);
            QTimer::singleShot(0, form, [form] { QTest::mouseClick(form->btnOK, Qt::LeftButton); });
        };
        auto splashMade = main->OnSplashCreated;
        main->OnSplashCreated = [&, splashMade](TfSplash *splash) {
            splashMade(splash);
            splash->StartProgram = [&](const QString &program, const QStringList &,
                                       const QString &) {
                restarted << program;
                return true;
            };
        };
    });
    EXPECT_FALSE(started) << "the program starts again with the new files";
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(qeltest::readFile(app + QStringLiteral("hello.txt")), QByteArray("hello"));
    EXPECT_EQ(restarted, QStringList{QCoreApplication::applicationFilePath()});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(StartUpTest, StoppedServerEndsAtTheChecksAndOpensTheServerList)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    session->qelIni()->writeIni(QStringLiteral("Proxy"), QStringLiteral("Host01"),
                                QStringLiteral("127.0.0.1:%1").arg(port), true);
    EXPECT_FALSE(start());
    EXPECT_EQ(main->m_sFailedStep, QStringLiteral("start-up checks"));
    EXPECT_NE(main->m_iExitCode, 0);
    EXPECT_EQ(serverLists, 1);
    EXPECT_TRUE(main->m_isTerminate);
}

TEST_F(StartUpTest, RefusedLoginEndsAtTheLoginStep)
{
    handOver(QStringLiteral("用户名:demo,密码:wrong,类型:1,"));
    // The refused login leaves its window open; the person gives up and closes it.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    closer.start();
    EXPECT_FALSE(start());
    closer.stop();
    EXPECT_EQ(main->m_sFailedStep, QStringLiteral("login"));
    EXPECT_NE(main->m_iExitCode, 0);
}

TEST_F(StartUpTest, FailingReportListEndsTheStartUp)
{
    const QString good = scalar(
        QStringLiteral("select content from t_sys_app_detail where id = 'fHisMain_Report'"));
    ASSERT_FALSE(good.isEmpty());
    ASSERT_TRUE(exec(QStringLiteral("update t_sys_app_detail set content = '<sql><value>select x "
                                    "from no_such_table</value></sql>' where id = 'fHisMain_Report'")));
    const bool ok = start();
    QString restore = good;
    restore.replace(QLatin1Char('\''), QStringLiteral("''"));
    ASSERT_TRUE(exec(QStringLiteral("update t_sys_app_detail set content = '%1' where id = "
                                    "'fHisMain_Report'")
                         .arg(restore)));
    EXPECT_FALSE(ok);
    EXPECT_EQ(main->m_sFailedStep, QStringLiteral("report list"));
    EXPECT_NE(main->m_iExitCode, 0);
}

bool blank(const QImage &image)
{
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

QSet<qint64> plannedIds(TSmokeRun &run)
{
    QSet<qint64> planned;
    for (const TSmokeEntry &e : run.Plan())
        planned.insert(e.id);
    return planned;
}

TEST_F(StartUpTest, SmokeOpensEveryGrantedWindowAndGrabsIt)
{
    ASSERT_TRUE(start()) << main->m_sFailedStep.toStdString();
    main->show();
    main->FormShow();
    TSmokeRun run(main.get(), dir + QStringLiteral("/smoke"));
    const QSet<qint64> planned = plannedIds(run);
    EXPECT_TRUE(planned.contains(89990001));
    EXPECT_TRUE(planned.contains(89990002));
    EXPECT_FALSE(planned.contains(89990003)) << "not granted";

    EXPECT_EQ(run.Run(), 0) << run.SummaryText().toStdString();
    QSet<qint64> opened;
    for (const TSmokeEntry &e : run.Entries()) {
        EXPECT_TRUE(e.ok) << e.caption.toStdString() << ": " << e.outcome.toStdString();
        opened.insert(e.id);
        const QImage picture(dir + QStringLiteral("/smoke/") + e.picture);
        EXPECT_FALSE(blank(picture)) << e.picture.toStdString();
    }
    EXPECT_EQ(opened, planned);
    EXPECT_EQ(main->PC->PageCount(), 1) << "every tab closed again";
    QFile summary(dir + QStringLiteral("/smoke/summary.txt"));
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(summary.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("89990001\t演示病人列表\t"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("89990002\t演示对话框\t"))) << text.toStdString();
}

TEST_F(StartUpTest, SmokeAnswersTheQuestionOfTheMainWindowsFirstShow)
{
    // An unread announcement makes the main window ask as it first shows, before the run
    // starts; offscreen nobody would answer it.
    ASSERT_TRUE(start()) << main->m_sFailedStep.toStdString();
    const QString opter = GetQelParam()->m_opterID;
    ASSERT_TRUE(exec(QStringLiteral("insert into T_Sys_Msg_User(id, userID, msg, state) "
                                    "values (99001, %1, '今晚停机维护', 0)")
                         .arg(opter.toLongLong())));
    SetMessageBoxAnswer(nullptr); // the program's own boxes, as in the real run
    TSmokeRun run(main.get(), dir + QStringLiteral("/smoke"));
    run.AnswerMessageBoxes();
    bool leftOpen = false;
    QTimer::singleShot(0, [&leftOpen] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            leftOpen = true;
            w->close();
        }
    });
    main->show();
    main->FormShow();
    exec(QStringLiteral("delete from T_Sys_Msg_User where id = 99001"));
    EXPECT_FALSE(leftOpen) << "a question waited for an answer";
}

TEST_F(StartUpTest, SmokeNeverPlansARightOfTypeTwo)
{
    // Granted to the demo user beside its windows: a right typed on the privilege row, and
    // one typed the way older scripts write it (through the menu table).
    const QString rows = QStringLiteral(
        "insert into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) "
        "values (89990011, 89990011, '演示审核', 89990000, 89990000, 'DEMO', 25, 2), "
        "(89990012, 89990012, '演示打印', 89990000, 89990000, 'DEMO', 26, 1)");
    ASSERT_TRUE(exec(rows));
    ASSERT_TRUE(
        exec(QStringLiteral("insert into t_sys_privilege_menu(id, type) values (89990012, 2)")));
    ASSERT_TRUE(exec(QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) "
                                    "values (3, 89990011, 1), (3, 89990012, 1)")));
    const bool started = start();
    exec(QStringLiteral(
        "delete from T_Sys_Role_Privilege where privilegeid in (89990011, 89990012)"));
    exec(QStringLiteral("delete from t_sys_privilege where id in (89990011, 89990012)"));
    ASSERT_TRUE(started) << main->m_sFailedStep.toStdString();
    main->show();
    main->FormShow();
    TSmokeRun run(main.get(), dir + QStringLiteral("/smoke"));
    const QSet<qint64> planned = plannedIds(run);
    EXPECT_TRUE(planned.contains(89990001));
    EXPECT_FALSE(planned.contains(89990011));
    EXPECT_FALSE(planned.contains(89990012));
}

TEST_F(StartUpTest, SmokeFailsWhenAWindowDoesNotOpen)
{
    ASSERT_TRUE(exec(QStringLiteral(
        "insert into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values (3, 89990003, 1)")));
    const bool started = start();
    exec(QStringLiteral("delete from T_Sys_Role_Privilege where roleid = 3 and privilegeid = 89990003"));
    ASSERT_TRUE(started) << main->m_sFailedStep.toStdString();
    main->show();
    main->FormShow();
    TSmokeRun run(main.get(), dir + QStringLiteral("/smoke"));
    run.TimeoutMs = 3000; // real windows open well inside it even on a loaded machine
    EXPECT_EQ(run.Run(), 1);
    bool seen = false;
    for (const TSmokeEntry &e : run.Entries()) {
        if (e.id == 89990003) {
            seen = true;
            EXPECT_FALSE(e.ok);
        } else {
            EXPECT_TRUE(e.ok) << e.caption.toStdString() << ": " << e.outcome.toStdString();
        }
    }
    EXPECT_TRUE(seen);
}

TEST(SmokeNames, PictureNamesKeepInsideTheFolder)
{
    EXPECT_EQ(TSmokeRun::PictureName(5, QStringLiteral("a/b\\c:d")), QStringLiteral("5-a_b_c_d.png"));
    EXPECT_EQ(TSmokeRun::PictureName(0, QStringLiteral("  ")), QStringLiteral("0-window.png"));
    EXPECT_EQ(TSmokeRun::PictureName(7, QStringLiteral("演示")), QStringLiteral("7-演示.png"));
}

TEST(StartUpRules, ServerEntryOfTheSettings)
{
    struct Case {
        const char *entry, *ip;
        int port;
        const char *name;
    } cases[] = {
        {"10.0.0.5", "", 0, ""},
        {"10.0.0.5:6608", "10.0.0.5", 6608, ""},
        {"10.0.0.5:6608=住院部", "10.0.0.5", 6608, "住院部"},
        {"10.0.0.5:abc=x", "10.0.0.5", 0, "x"},
    };
    const QString dir = qeltest::tempDir() + QStringLiteral("/hostentry");
    QDir().mkpath(dir);
    TAppPara para(dir, false);
    SetAppPara(&para);
    TqelParam *session = GetQelParam();
    session->qelIni()->setIniFileName(dir + QStringLiteral("/qelclient3.conf"));
    TfHisMain main;
    for (const Case &c : cases) {
        session->m_TCPName.clear();
        session->qelIni()->writeIni(QStringLiteral("Proxy"), QStringLiteral("Host01"),
                                    QString::fromUtf8(c.entry), true);
        main.ReadIniToIP();
        EXPECT_EQ(session->m_sIP, QString::fromUtf8(c.ip)) << c.entry;
        EXPECT_EQ(session->m_iPort, c.port) << c.entry;
        EXPECT_EQ(session->m_TCPName, QString::fromUtf8(c.name)) << c.entry;
    }
    main.m_isTerminate = true;
    SetAppPara(nullptr);
}

TEST(StartUpRules, DataLocksSearchModeAndLockScreen)
{
    EXPECT_FALSE(TfHisMain::DataLocksOn(QStringLiteral("1.0.18.112"), 1));
    EXPECT_TRUE(TfHisMain::DataLocksOn(QStringLiteral("1.0.18.113"), 1));
    EXPECT_FALSE(TfHisMain::DataLocksOn(QStringLiteral("1.0.18.113"), 0));
    EXPECT_TRUE(TfHisMain::DataLocksOn(QStringLiteral("1.1.0.0"), 1)) << "compared as numbers";
    EXPECT_FALSE(TfHisMain::DataLocksOn(QStringLiteral("1.0.9.200"), 1));

    EXPECT_EQ(TfHisMain::SearchModeText(QStringLiteral("0")), QStringLiteral("　【拼音简码】"));
    EXPECT_EQ(TfHisMain::SearchModeText(QStringLiteral("1")), QStringLiteral("　【五笔简码】"));
    EXPECT_EQ(TfHisMain::SearchModeText(QStringLiteral("2")), QStringLiteral("　【拼音五笔】"));
    EXPECT_EQ(TfHisMain::SearchModeText(QStringLiteral("abc")), QStringLiteral("　【五笔简码】"));
}

} // namespace

// The smoke run's default folder is new and private each time, never a name someone
// made before.
TEST(SmokeFolder, NewAndPrivateEachTime)
{
    const QString base = qeltest::tempDir() + QStringLiteral("/smoke-base");
    QDir(base).removeRecursively();
    QDir().mkpath(base);
    const QString first = qelclient::MakeSmokeFolder(base);
    const QString second = qelclient::MakeSmokeFolder(base);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    for (const QString &dir : {first, second}) {
        EXPECT_TRUE(dir.startsWith(base + QStringLiteral("/qelclient-smoke-")));
        EXPECT_EQ(QFileInfo(dir).permissions() & 0x7077,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// The comprehensive statistics window against the in-process stand-in server on the demo
// database (scene 8038001: 全院 > 住院 / 门诊 > departments under 住院). The clock, the load
// timer, the tree's delay and the named detail event are all stepped by the tests.

#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/system/event_ex.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/frx_rep_ex.h"
#include "modules/startup/reports/multiple_view.h"
#include "modules/startup/startup_table.h"
#include "peers/appserver/app_server.h"
#include "modules/startup/startup_table.h"
#include "peers/appserver/app_server.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/demo_server.h"
#include "tests/support/source_paths.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace qel::startup;

namespace
{

// The fixed instant the stepped clock starts from. Every expected "today" range, print time,
// export time and load time in these tests comes from it: its day, 00:00:00 to 23:59:59, and
// 10:00:00.
const QDateTime kMultipleStart(QDate(2026, 12, 8), QTime(10, 0, 0));

// Fixture for the window. One server serves the whole suite, while each test builds its own
// session, client, data module and windows, and removes them again.
class MultipleView : public ::testing::Test
{
protected:
    // Starts the demo server once for all tests. Its log lines are dropped. `release` hands
    // ownership to the static pointer, which TearDownTestSuite deletes. A failed start leaves it
    // null, and the assertion reports the server's error text.
    static void SetUpTestSuite()
    {
        qel::appserver::QelAppServerOptions o;
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        QString error;
        server = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // The timer, activity, clock, tick and message-box hooks are set before anything else, so
    // every window created later sees them. The order then follows the dependencies: parameters,
    // client, data module, and finally the session login.
    void SetUp() override
    {
        // With manual timers nothing fires by itself. Loads and delays run only when a test calls
        // `Fire` or `Tick`, directly or through `settle`.
        TimerControl::SetManual(true);
        SetApplicationActiveSource([] { return true; });
        clock = kMultipleStart;
        // Both sources capture `this`, so a test moves the window's notion of "now" and "tick"
        // just by assigning `clock` or `tick`.
        SetNowSource([this] { return clock; });
        SetTickSource([this] { return tick; });
        // Every message box is answered at once with IDOK, and its text is kept in `boxes` so
        // tests can check what would have been shown.
        SetMessageBoxAnswer([this](const QString &, const QString &text, int) {
            boxes << text;
            return IDOK;
        });
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/host"), false);
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        // The parameters keep only a raw pointer to the client, which the fixture owns.
        para->ATCPClient = client.get();
        client->QelShowWaitForm = false;
        SetAppPara(para.get());
        dm = std::make_unique<TDM>();
        SetDM(dm.get());
        session = GetQelParam();
        // The session's ini file name is saved here and restored in TearDown, so redirecting it to
        // the temp directory does not carry over.
        savedIniName = session->qelIni()->IniFileName();
        session->qelIni()->setIniFileName(qeltest::tempDir() + QStringLiteral("/qelclient3.conf"));
        session->m_sysCode = QStringLiteral("HIS");
        // Logs in as admin and loads the scene details. The windows read their structure from
        // these details when they open.
        ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")))
            << session->getErrMsg().toStdString();
        ASSERT_TRUE(session->LoadApp_detail());
        // Grants privilege 0 always, plus whatever id `granted` holds. With the default -1, only 0
        // passes, so preview and print start disabled.
        session->onGetPrivilege = [this](qint64 id) { return id == 0 || id == granted ? 1 : 0; };
    }
    void TearDown() override
    {
        // Windows are destroyed first, while the data module, parameters and client they use are
        // still registered. The hooks are then cleared in the reverse order of SetUp.
        forms.clear();
        session->onGetPrivilege = nullptr;
        session->qelIni()->setIniFileName(savedIniName);
        SetDM(nullptr);
        dm.reset();
        SetAppPara(nullptr);
        client.reset();
        para.reset();
        SetMessageBoxAnswer(nullptr);
        SetTickSource(nullptr);
        SetNowSource(nullptr);
        SetApplicationActiveSource(nullptr);
        TimerControl::SetManual(false);
    }

    // The window as the host opens it, shown, its structure loaded by the timer.
    TfMultipleView *open(qint64 id = 8038001)
    {
        // The form is created unowned by any parent. Hints it raises are collected into `hints` so
        // tests can check why opening failed.
        auto f = std::make_unique<TfMultipleView>();
        f->QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) {
            hints << text;
        };
        // A refused open (missing privilege, basic parameter or scene) yields nullptr before the
        // form is shown or kept.
        if (!f->initFm(0, QString(), static_cast<int>(id)))
            return nullptr;
        f->resize(1200, 700);
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        // The vector takes ownership, so the window lives until TearDown. `w` is read back from
        // the vector after the move, because `f` is empty by then.
        forms.push_back(std::move(f));
        TfMultipleView *w = forms.back().get();
        // Showing loads at once, so no load may still be pending. `settle` then runs the tree
        // delay and the detail event that this load started.
        EXPECT_FALSE(w->tmLoad->Enabled()) << "showing loads at once";
        settle(w);
        return w;
    }
    void load(TfMultipleView *f)
    {
        f->tmLoad->Fire();
        settle(f);
    }
    // The tree's delayed change and the named detail event, as their timers would run them.
    void settle(TfMultipleView *f)
    {
        // The tree's delay timer is fired only when armed, so calling `settle` twice in a row is
        // harmless.
        if (f->TV->DelayTimer().Enabled())
            f->TV->DelayTimer().Fire();
        // If the named detail event is registered, the stepped tick is advanced by 5000 before
        // `Tick`. Each `settle` therefore moves the tick source forward, starting from 100000.
        if (TQelEventEx *e =
                f->QelFormEx1->QelEventList().GetEventEx(QStringLiteral("TCChangeEx"))) {
            tick += 5000;
            e->Tick();
        }
    }
    // Clicks a node as the user would choose it: selection, then the tree's delay.
    void choose(TfMultipleView *f, const QString &code)
    {
        TTreeNode *node = f->TV->FindTreeNode(QStringLiteral("code"), code, 0);
        ASSERT_NE(node, nullptr) << code.toStdString();
        // A node inside a collapsed parent has no usable rect. In that case it is selected
        // directly instead of clicked, and both paths end in the same `settle`.
        const QRect r = f->TV->visualRect(f->TV->TreeModel()->indexOf(node));
        if (r.isValid() && !r.isEmpty())
            QTest::mouseClick(f->TV->viewport(), Qt::LeftButton, {}, r.center());
        else
            f->TV->setSelected(node);
        settle(f);
    }
    // A wide range the user typed, loaded.
    void wideRange(TfMultipleView *f)
    {
        // Moving the start to the first of the month widens the range beyond today. Typing a date
        // clears the preset and arms the load timer, which `load` then fires.
        f->dtSDate->setDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        EXPECT_EQ(f->drDate->currentIndex(), -1) << "a typed date clears the preset";
        EXPECT_TRUE(f->tmLoad->Enabled());
        load(f);
    }
    static QStringList tabs(TfMultipleView *f)
    {
        QStringList out;
        for (int i = 0; i < f->TC->count(); ++i)
            out << f->TC->tabText(i);
        return out;
    }

    // A single inline static shared by every test of the suite. It is set and cleared only by the
    // suite hooks.
    static inline qel::appserver::QelAppServer *server = nullptr;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    // Not owned: it is the process's session from GetQelParam, and only its hooks and ini name are
    // restored.
    TqelParam *session = nullptr;
    QString savedIniName;
    std::vector<std::unique_ptr<TfMultipleView>> forms;
    QStringList hints, boxes;
    QDateTime clock;
    // Starts well above zero, and each `settle` adds 5000.
    qint64 tick = 100000;
    qint64 granted = -1;
};

TEST_F(MultipleView, OpensForItsStatisticsPrivilegeAndRefusesOthers)
{
    const qel::module::TWindowRow *w = WindowFor(8038001, 2);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->className, "TfMultipleView");
    RegisterMultipleViewWindows();
    EXPECT_TRUE(qel::module::IsWindow(QStringLiteral("TfMultipleView")));
    qel::module::SetWindow(QStringLiteral("TfMultipleView"), nullptr);
    // An id with no basic parameter is refused before anything is shown.
    EXPECT_EQ(open(8038099), nullptr) << "no basic parameter pri_8038099";

    // A privilege of the user whose scene is missing is refused with the hint.
    QString error;
    // Adds a privilege, 8038002, that has no scene and grants it to role 1. The login on the
    // following line reloads the privileges, so the grant is seen.
    ASSERT_TRUE(server->execSql(QStringLiteral("insert into t_sys_privilege(id, code, "
                                               "name, parentid, appcode, orderno, rifelyflag) "
                                               "values(8038002, 8038002, '无场景统计', 8039000, "
                                               "'RPT', 99, 2)"),
                                &error))
        << error.toStdString();
    ASSERT_TRUE(server->execSql(QStringLiteral("insert into T_Sys_Role_Privilege(roleid, "
                                               "privilegeid, rfFlag) values(1, 8038002, 2)"),
                                &error));
    ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")));
    EXPECT_EQ(open(8038002), nullptr);
    EXPECT_TRUE(hints.contains(QStringLiteral("找不到【无场景统计】应用场景")))
        << hints.join('|').toStdString();

    TfMultipleView *f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("大综合统计报表"));
    EXPECT_FALSE(f->btnPreview->isEnabled()) << "preview needs 80189006";
    EXPECT_FALSE(f->btnPrint->isEnabled());
    // With parameter 88 unset, the first preset is chosen, and the range is the whole of the
    // clock's day. The end is also stored under fReport_eDate.
    EXPECT_EQ(f->drDate->currentIndex(), 0) << "system parameter 88 unset: 今天";
    EXPECT_EQ(DateTimeToStr(f->dtSDate->DateTime()), QStringLiteral("2026-12-08 00:00:00"));
    EXPECT_EQ(DateTimeToStr(f->dtEDate->DateTime()), QStringLiteral("2026-12-08 23:59:59"));
    EXPECT_EQ(para->m_ParamMap.getValue(QStringLiteral("fReport_eDate")),
              QStringLiteral("2026-12-08 23:59:59"));
    // The first level: the whole hospital chosen, its two detail tabs in cache order.
    EXPECT_EQ(f->SelectedCode(), QStringLiteral("0"));
    EXPECT_EQ(f->SelectedLevel(), 0);
    EXPECT_EQ(tabs(f), (QStringList{QStringLiteral("住院病人"), QStringLiteral("预交金")}));
    EXPECT_TRUE(f->TC->isVisible());
    EXPECT_EQ(f->gbDetail->title(), QStringLiteral("对应数据【全院 】"));
    EXPECT_FALSE(f->tmLoad->Enabled());

    // Preview and print are enabled from the privilege hook when a window opens. Only the second
    // window, opened after this assignment, sees the grant.
    granted = TfMultipleView::PreviewPrivilege;
    TfMultipleView *g = open();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->btnPreview->isEnabled());
    EXPECT_TRUE(g->btnPrint->isEnabled());
}

TEST_F(MultipleView, DefaultDatesFollowSystemParameter88)
{
    const struct {
        const char *mode;
        int preset;
        const char *from, *to;
    } cases[] = {
        {"0", 0, "2026-12-08 00:00:00", "2026-12-08 23:59:59"},
        {"1", -1, "2026-12-08 00:00:00", "2026-12-08 23:59:59"},
        // Any other value: the last report's dates of this workstation.
        {"2", 0, "2026-11-01 08:00:00", "2026-11-30 18:00:00"},
    };
    for (const auto &c : cases) {
        // The parameter is stored with the "I:" prefix, and getSysParam("88") returns only the
        // mode, as the assertion below checks.
        para->m_ParamMap.setValue(QStringLiteral("Param_88"),
                                  QStringLiteral("I:") + QLatin1String(c.mode));
        // The last report's dates are seeded in every round. Only mode "2" takes them; modes "0"
        // and "1" use today. Mode "1" differs from "0" only in leaving the preset unchosen (-1).
        para->m_ParamMap.setValue(QStringLiteral("fReport_sDate"),
                                  QStringLiteral("2026-11-01 08:00:00"));
        para->m_ParamMap.setValue(QStringLiteral("fReport_eDate"),
                                  QStringLiteral("2026-11-30 18:00:00"));
        ASSERT_EQ(session->getSysParam(QStringLiteral("88")), QLatin1String(c.mode));
        // Each round opens a new window. The earlier ones stay alive in `forms` until TearDown.
        TfMultipleView *f = open();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->drDate->currentIndex(), c.preset) << c.mode;
        EXPECT_EQ(DateTimeToStr(f->dtSDate->DateTime()), QLatin1String(c.from)) << c.mode;
        EXPECT_EQ(DateTimeToStr(f->dtEDate->DateTime()), QLatin1String(c.to)) << c.mode;
        // The load stores the dates it used for the next report.
        EXPECT_EQ(para->m_ParamMap.getValue(QStringLiteral("fReport_sDate")),
                  QLatin1String(c.from));
    }
}

TEST_F(MultipleView, ANodeWithoutDetailsClearsTheDetailArea)
{
    TfMultipleView *f = open();
    ASSERT_NE(f, nullptr);
    // The wide range pulls in the demo's stays from earlier in the month, so 住院 shows more than
    // two grid rows.
    wideRange(f);
    choose(f, QStringLiteral("I"));
    ASSERT_EQ(f->SelectedCode(), QStringLiteral("I"));
    EXPECT_FALSE(f->TC->isHidden());
    EXPECT_GT(f->SG->GetUseRowCount(), 2) << "the demo stays of December";

    // 门诊 has no detail templates, so the tabs are removed and hidden, no detail SQL is kept, and
    // the grid is left with at most two rows, the first of them empty.
    choose(f, QStringLiteral("O"));
    EXPECT_EQ(f->SelectedCode(), QStringLiteral("O"));
    EXPECT_EQ(f->gbDetail->title(), QStringLiteral("对应数据【门诊 】"));
    EXPECT_TRUE(f->TC->isHidden());
    EXPECT_EQ(f->TC->count(), 0);
    EXPECT_TRUE(f->DetailSqls().isEmpty());
    EXPECT_LE(f->SG->GetUseRowCount(), 2);
    EXPECT_TRUE(f->SG->IsEmptyRow(1));

    // Back to a node with details: the tabs come again.
    choose(f, QStringLiteral("I"));
    EXPECT_FALSE(f->TC->isHidden());
    EXPECT_EQ(tabs(f).size(), 2);
}

TEST_F(MultipleView, TheThirdLevelUnfoldsTheTreeAndKeepsTheChosenNode)
{
    TfMultipleView *f = open();
    ASSERT_NE(f, nullptr);
    // Department "3" sits two levels down, under 住院. At the first level its parent is still
    // folded.
    TTreeNode *dept = f->TV->FindTreeNode(QStringLiteral("code"), QStringLiteral("3"), 0);
    ASSERT_NE(dept, nullptr);
    EXPECT_FALSE(dept->Parent()->Expanded()) << "the first level shows the top only";
    choose(f, QStringLiteral("I"));
    ASSERT_EQ(f->SelectedLevel(), 1);

    // Index 2 is the third level. Both of the department's ancestors unfold, while the selection
    // stays on 住院.
    f->cbbLevel->setCurrentIndex(2); // 第三级
    settle(f);
    dept = f->TV->FindTreeNode(QStringLiteral("code"), QStringLiteral("3"), 0);
    ASSERT_NE(dept, nullptr);
    EXPECT_TRUE(dept->Parent()->Expanded());
    EXPECT_TRUE(dept->Parent()->Parent()->Expanded());
    EXPECT_EQ(f->SelectedCode(), QStringLiteral("I")) << "the chosen node stays";
    EXPECT_EQ(f->TV->Selected(), f->SelectedNode());

    // A reload keeps it too, and unfolds to the list's level again.
    load(f);
    EXPECT_EQ(f->SelectedCode(), QStringLiteral("I"));
    EXPECT_EQ(f->SelectedLevel(), 1);
    dept = f->TV->FindTreeNode(QStringLiteral("code"), QStringLiteral("3"), 0);
    ASSERT_NE(dept, nullptr);
    EXPECT_TRUE(dept->Parent()->Expanded());

    // A chosen node that is gone after the reload gives way to the first node of the level.
    choose(f, QStringLiteral("1"));
    ASSERT_EQ(f->SelectedLevel(), 2);
    ASSERT_TRUE(server->execSql(QStringLiteral("update T_Bas_Dept set state = 1 where id = 1")));
    load(f);
    ASSERT_TRUE(server->execSql(QStringLiteral("update T_Bas_Dept set state = 0 where id = 1")));
    TTreeNode *first = nullptr;
    for (int i = 0; i < f->TV->NodeCount() && !first; ++i)
        if (f->TV->Node(i)->Level() == 2)
            first = f->TV->Node(i);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(f->SelectedNode(), first);
    EXPECT_NE(f->SelectedCode(), QStringLiteral("1"));
    EXPECT_EQ(f->SelectedLevel(), 2);
}

TEST_F(MultipleView, DetailQueriesCarryTheCodesOfTheNodeAndItsAncestors)
{
    TfMultipleView *f = open();
    ASSERT_NE(f, nullptr);
    wideRange(f);
    const struct {
        const char *code;
        const char *contains;
        const char *lacks;
    } cases[] = {
        // The whole hospital: only the dates.
        {"0", "between '2026-12-01 00:00:00' and '2026-12-08 23:59:59'", "i.deptid ="},
        // 住院 at level 1 has no fieldName: its code goes as id1.
        {"I", "'I' = 'I'", "i.deptid ="},
        // A department: its own code as id2 and its parent's as id1.
        {"3", "i.deptid = 3", "#"},
    };
    for (const auto &c : cases) {
        // The level is set again in every round, so department "3" is unfolded and can be clicked.
        f->cbbLevel->setCurrentIndex(2);
        choose(f, QString::fromUtf8(c.code));
        const QString sql = f->LastDetailSql();
        EXPECT_TRUE(sql.contains(QString::fromUtf8(c.contains)))
            << c.code << ": " << sql.toStdString();
        EXPECT_FALSE(sql.contains(QString::fromUtf8(c.lacks)))
            << c.code << ": " << sql.toStdString();
    }
    // After the loop the department is still chosen, so this checks the id1 parameter that its
    // parent 住院 contributes.
    EXPECT_TRUE(f->LastDetailSql().contains(QStringLiteral("'I' = 'I'")))
        << "the department's parent sends its code as id1";
    ASSERT_GT(f->SG->GetUseRowCount(), 1);
    // With department 3 chosen, every filled row must belong to 内科.
    for (int r = 1; r < f->SG->GetUseRowCount(); ++r) {
        if (!f->SG->IsEmptyRow(r)) {
            EXPECT_EQ(f->SG->GetValue(QStringLiteral("deptname"), QString(), r),
                      QStringLiteral("内科"));
        }
    }

    // The second tab runs its own template with the same parameters.
    f->TC->setCurrentIndex(1);
    settle(f);
    EXPECT_TRUE(f->LastDetailSql().contains(QStringLiteral("t_cli_patient_payment")));
    EXPECT_TRUE(f->LastDetailSql().contains(QStringLiteral("i.deptid = 3")));
    EXPECT_GE(f->SG->GetFieldCol(QStringLiteral("amount")), 0);
}

TEST_F(MultipleView, AnAncestorsFieldNameNamesItsParameter)
{
    // 住院 names its parameter "kind": a department's query then gets no "id1".
    const QString from = QStringLiteral("''I'', 1, '''', ''8038001_Stays");
    const QString to = QStringLiteral("''I'', 1, ''kind'', ''8038001_Stays");
    auto scene = [&](const QString &a, const QString &b) {
        return server->execSql(QStringLiteral("update t_sys_app_detail set content = replace("
                                              "content, '%1', '%2') where id = "
                                              "'8038001_Multiple'")
                                   .arg(a, b));
    };
    ASSERT_TRUE(scene(from, to));
    // The cache is reloaded so the opening window reads the changed scene. The server row is put
    // back right after `open`, and the window keeps its copy, as the next assertion shows.
    ASSERT_TRUE(session->LoadApp_detail());
    TfMultipleView *f = open();
    ASSERT_TRUE(scene(to, from));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->StructureTemplate().contains(QStringLiteral("'kind'")));
    wideRange(f);
    f->cbbLevel->setCurrentIndex(2);
    choose(f, QStringLiteral("3"));
    EXPECT_TRUE(f->LastDetailSql().contains(QStringLiteral("i.deptid = 3")));
    // Once 住院 names its parameter "kind", its code no longer arrives as id1.
    EXPECT_FALSE(f->LastDetailSql().contains(QStringLiteral("'I' = 'I'")))
        << f->LastDetailSql().toStdString();
}

TEST_F(MultipleView, PrintingUsesTheTabAndTheLevelWithTheNodesVariables)
{
    TfMultipleView *f = open();
    ASSERT_NE(f, nullptr);
    // The templates the demo ships.
    f->FrxRepEx()->setpath(qeltest::sourcePath(QStringLiteral("data/reports")) + QLatin1Char('/'));
    TfrxPreviewWidget preview;
    // The preview goes into this local widget, so its page count can be read afterwards.
    f->FrxRepEx()->EmbeddedPreview = &preview;
    wideRange(f);
    choose(f, QStringLiteral("I"));
    ASSERT_EQ(f->SelectedLevel(), 1);

    f->PrintRun(qelfrx::ptPreview);
    // The template name is built from the tab title and the level index: 住院病人 at level 1.
    EXPECT_EQ(f->PrintTemplate(), QStringLiteral("Multiple_住院病人_1"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_GE(preview.PageCount(), 1);
    ASSERT_TRUE(f->Report()->PreparedPages());
    // Gathers the text of every prepared item on every page, joined by "|", so the checks below
    // can search the printed page.
    QStringList printed;
    for (const TfrxPreparedPage &page : f->Report()->PreparedPages()->Pages)
        for (const TfrxPreparedItem &item : page.Items)
            printed << item.Text;
    const QString text = printed.join(QLatin1Char('|'));
    EXPECT_TRUE(text.contains(QStringLiteral("类别：住院"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("日期：2026-12-01 00:00:00 至 2026-12-08 23:59:59")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("打印人：系统管理员"))) << text.toStdString();
    ASSERT_NE(f->Report()->FindDataSet(QStringLiteral("C8038001")), nullptr);
    TfrxDataSet *rows = f->Report()->FindDataSet(QStringLiteral("D8038001"));
    ASSERT_NE(rows, nullptr);
    // Counts the grid's filled rows. The data set must hold exactly that many records, numbered
    // from 1 in 序号.
    int dataRows = 0;
    for (int r = 1; r < f->SG->GetUseRowCount(); ++r)
        if (!f->SG->IsEmptyRow(r))
            ++dataRows;
    EXPECT_EQ(rows->RecordCount(), dataRows);
    EXPECT_GT(dataRows, 0);
    rows->RecNo = 0;
    EXPECT_EQ(rows->Value(QStringLiteral("序号")).toInt(), 1);
    EXPECT_EQ(rows->Value(QStringLiteral("住院号")).toString(),
              f->SG->GetValue(QStringLiteral("incode"), QString(), 1));

    QStringList names;
    for (const auto &v : f->Variables())
        names << v.first + QLatin1Char('=') + v.second;
    // Entries from index 3 on are the range and the ancestors' names. Entry 2 is the print time,
    // taken from the stepped clock.
    EXPECT_EQ(names.mid(3), (QStringList{QStringLiteral("开始时间=2026-12-01 00:00:00"),
                                         QStringLiteral("结束时间=2026-12-08 23:59:59"),
                                         QStringLiteral("类别=住院")}))
        << "the root's ShowName stays out";
    EXPECT_EQ(names.value(2), QStringLiteral("打印时间=2026-12-08 10:00:00"));

    EXPECT_TRUE(text.contains(f->SG->GetValue(QStringLiteral("incode"), QString(), 1)));

    // Another tab at another level names another template; a missing one says so.
    f->cbbLevel->setCurrentIndex(2);
    choose(f, QStringLiteral("3"));
    f->TC->setCurrentIndex(1);
    settle(f);
    f->PrintRun(qelfrx::ptPreview);
    EXPECT_EQ(f->PrintTemplate(), QStringLiteral("Multiple_预交金_2"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("票据格式 【Multiple_预交金_2.fr3】")));
    EXPECT_EQ(f->Variables().last(), qMakePair(QStringLiteral("类别"), QStringLiteral("住院")));
    EXPECT_TRUE(f->Variables().contains(qMakePair(QStringLiteral("科室"), QStringLiteral("内科"))));
}

TEST_F(MultipleView, OldStructureDataIsHintedAfterFiveMinutes)
{
    const struct {
        int minutes;
        bool endAhead;
        bool hinted;
    } cases[] = {
        {4, true, false},
        {6, true, true},
        {6, false, false}, // an end time already past cannot drift
    };
    for (const auto &c : cases) {
        // The clock is reset before each open, so every window loads at 10:00 and the minutes
        // below count from that load.
        clock = kMultipleStart;
        TfMultipleView *f = open();
        ASSERT_NE(f, nullptr);
        // An end of 9:00 lies before the load, so the data cannot drift; this round reloads with
        // that end.
        if (!c.endAhead) {
            f->dtEDate->setDateTime(QDateTime(QDate(2026, 12, 8), QTime(9, 0)));
            load(f);
        }
        // The age of the structure is checked when a node is chosen. The hint appears only past
        // five minutes and only while the end time lies after the load: 4 minutes gives no hint, 6
        // minutes gives one, and 6 minutes with a past end gives none.
        clock = kMultipleStart.addSecs(c.minutes * 60);
        choose(f, QStringLiteral("I"));
        const bool shown = f->lbHint->text().contains(QStringLiteral("数据超过5分钟"));
        EXPECT_EQ(shown, c.hinted)
            << c.minutes << " " << c.endAhead << ": " << f->lbHint->text().toStdString();
        if (c.hinted) {
            EXPECT_EQ(f->lbHint->text(),
                      QStringLiteral("【医院结构图】中数据超过5分钟，可能会跟【对应数据】对不上，"
                                     "请按【F5】刷新"));
        }
    }
}

TEST_F(MultipleView, F5MovesANearEndTimeToTheLoadTimeAndReloads)
{
    const struct {
        int endMinutes; // end time relative to the load
        bool moved;
    } cases[] = {
        {20, true},
        {-15, true},
        {120, false},
    };
    for (const auto &c : cases) {
        clock = kMultipleStart;
        TfMultipleView *f = open();
        ASSERT_NE(f, nullptr);
        // The end time is set relative to the 10:00 load: 20 minutes after it, 15 minutes before
        // it, or 120 minutes after it.
        const TDateTime end = QDateTimeToDateTime(kMultipleStart.addSecs(c.endMinutes * 60));
        f->dtEDate->setDateTime(end);
        load(f);
        const TDateTime loaded = f->LoadTime();
        EXPECT_EQ(DateTimeToStr(loaded), QStringLiteral("2026-12-08 10:00:00"));
        clock = kMultipleStart.addSecs(10 * 60);
        // F5 is pressed 10 minutes after the load. Ends 20 minutes after or 15 minutes before the
        // load snap to the load time, 10:00, while the end 2 hours out stays. Either way the
        // window reloads at once, at 10:10, with no timer left armed.
        QTest::keyClick(f->TV, Qt::Key_F5);
        settle(f);
        EXPECT_EQ(DateTimeToStr(f->dtEDate->DateTime()), DateTimeToStr(c.moved ? loaded : end))
            << c.endMinutes;
        EXPECT_EQ(DateTimeToStr(f->LoadTime()), QStringLiteral("2026-12-08 10:10:00"))
            << "F5 loads at once";
        EXPECT_FALSE(f->tmLoad->Enabled());
    }
}

TEST_F(MultipleView, DoubleClickExportsTheGridUnderThreeHeadingLines)
{
    TfMultipleView *f = open();
    ASSERT_NE(f, nullptr);
    wideRange(f);
    choose(f, QStringLiteral("I"));
    QString proposed;
    const QString target = qeltest::tempDir() + QStringLiteral("/multiple_export.xlsx");
    // The target is removed first, so the existence check afterwards proves the export wrote it.
    QFile::remove(target);
    // Stands in for the save dialog: it keeps the proposed name and returns the temp target. The
    // hook on the next line keeps the exported file from being opened.
    TkivInputGrid::SetSaveFileDialog([&](const QString &, const QString &, const QString &name) {
        proposed = name;
        return target;
    });
    TkivInputGrid::SetShowExportedFile([](const QString &) {});
    // Double-clicking a data cell of the grid starts the export. Both hooks are cleared straight
    // after, so no other test inherits them.
    QTest::mouseDClick(f->SG->viewport(), Qt::LeftButton, {}, f->SG->CellRect(2, 1).center());
    TkivInputGrid::SetSaveFileDialog(nullptr);
    TkivInputGrid::SetShowExportedFile(nullptr);
    EXPECT_TRUE(proposed.startsWith(QStringLiteral("住院病人.xls"))) << proposed.toStdString();
    ASSERT_TRUE(QFile::exists(target));
    TkivInputGrid back;
    QString why;
    ASSERT_TRUE(back.LoadFromExcelSheet(target, 1, &why)) << why.toStdString();
    // Joins a row's cells from the first non-system column on and strips apostrophes, so each
    // heading line compares as one string.
    auto line = [&back](int row) {
        QStringList cells;
        for (int c = back.GetSysColCount(); c < back.ColCount(); ++c)
            cells << back.GetCellData(c, row);
        return cells.join(QString()).remove(QLatin1Char('\''));
    };
    // Three heading lines come first: the tab name, the range, and the export time from the clock.
    // The grid's column titles follow on the fourth line.
    EXPECT_EQ(line(0), QStringLiteral("住院病人"));
    EXPECT_EQ(line(1),
              QStringLiteral("开始时间：2026-12-01 00:00:00 结束时间：2026-12-08 23:59:59"));
    EXPECT_EQ(line(2), QStringLiteral("导出时间：2026-12-08 10:00:00"));
    EXPECT_TRUE(line(3).contains(QStringLiteral("住院号"))) << line(3).toStdString();
}

} // namespace

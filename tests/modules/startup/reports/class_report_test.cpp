// The class report against the in-process stand-in server on the demo database: the demo
// scene 8039020 and a few broken scenes the suite adds; named events are stepped with an
// injected tick, cells are clicked with the mouse.

#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/system/event_ex.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "controls/grids/crmgrid/crm_grid.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "framework/condition.h"
#include "modules/startup/reports/class_report.h"
#include "modules/startup/reports/grid_group_popup.h"
#include "framework/rp_preview.h"
#include "platform/report/report.h"
#include "modules/startup/reports/pop_condition_dialog.h"
#include "modules/startup/reports/relation_dialog.h"
#include "modules/startup/reports/report_grid.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/widgets/message_box.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"
#include "tests/support/demo_server.h"
#include "tests/support/source_paths.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QLineEdit>
#include <QTableWidget>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace qel::startup;

namespace
{

// Each test runs against the suite's server with a fresh client, session and data module. Forms
// made by open live until TearDown, and named events read time from the member now, which only
// tests move.
class ClassReport : public ::testing::Test
{
protected:
    // Adds, once for the suite, what the demo data lacks: broken and one-angle scenes, sixteen
    // relatable reports, picker rows and picker templates.
    static void SetUpTestSuite()
    {
        qel::appserver::QelAppServerOptions o;
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        QString error;
        server = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
        // 8039022 is not JSON, 8039023 has no Angle key, 8039024 an empty Angle list, 8039025 a
        // single usable angle, and 8039026 five angles, each lacking or breaking one piece.
        const struct {
            const char *id, *content;
        } scenes[] = {
            {"classReport_8039022", "not json"},
            {"classReport_8039023", R"({"Name":"x"})"},
            {"classReport_8039024", R"({"Name":"x","Angle":[]})"},
            {"classReport_8039025",
             R"({"Name":"单角度","Angle":[{"Name":"唯一","DateSet":"ClassReport8039020_sum",)"
             R"("Style":"ClassReport8039020_style"}]})"},
            {"classReport_8039026",
             R"({"Name":"坏角度","Angle":[{"Name":"好"},{"Name":"缺数据源","Style":"s"},)"
             R"({"Name":"缺格式","DateSet":"ClassReport8039020_sum"},)"
             R"({"Name":"空数据源","DateSet":"","Style":"s"},)"
             R"({"Name":"无格式模板","DateSet":"a","Style":"ClassReport_none"}]})"},
        };
        // Sixteen reports the administrator may relate to the demo report.
        for (int i = 0; i < 16; ++i) {
            // Ids 8039300 to 8039315 under parent 8039000, with names numbered 00 to 15 and each
            // granted to role 1. The relation dialog therefore lists at least sixteen rows, one
            // over the limit of fifteen.
            exec(QStringLiteral("insert into t_sys_privilege(id, code, name, parentid, appcode, "
                                "orderno, rifelyflag) values(%1, %1, '关联报表%2', 8039000, "
                                "'RPT', 90, 1)")
                     .arg(8039300 + i)
                     .arg(i, 2, 10, QLatin1Char('0')));
            exec(QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) "
                                "values(1, %1, 1)")
                     .arg(8039300 + i));
        }
        // Rows of the pop-up picker: 101 grid rows and a tree of three departments under one.
        exec(QStringLiteral("create table pop_test_rows(id varchar(10), "
                            "pid varchar(10), name nvarchar(20))"));
        // Ids 001 to 101 with pid 'x' are the grid picker's rows. The zero padding makes string
        // order equal number order.
        for (int i = 1; i <= 101; ++i)
            exec(QStringLiteral("insert into pop_test_rows(id, pid, name) values('%1', 'x', "
                                "'项目%1')")
                     .arg(i, 3, 10, QLatin1Char('0')));
        // Rows whose pid is not 'x' form the tree: top with parent 0, and a, b and c under top.
        exec(QStringLiteral("insert into pop_test_rows(id, pid, name) values('top', '0', "
                            "'总院'), ('a', 'top', '内科'), ('b', 'top', '外科'), ('c', 'top', '儿科')"));
        // Single quotes are doubled to survive the insert's own quoting. PopTest_grid adds a like
        // match on the search text only when the condition is not null. PopTest_untitled has no
        // title. ClassReportTest_nodes carries FilterType, CrossField and RowField. PopTest_tree
        // returns ID, PID and Name beside id and name.
        const struct {
            const char *id, *content;
        } pickers[] = {
            {"PopTest_grid",
             "<sql><title>f:id,n:编号,w:60;f:name,n:名称,w:120;</title><hint>输入名称检索</hint>"
             "<value>select id, name "
             "from pop_test_rows where pid = ''x''</value><param "
             "property=\"condition!=@null\">and name like ''%'' + #condition# + ''%''</param>"
             "<value>order by id</value></sql>"},
            {"PopTest_untitled", "<sql><value>select id, name from pop_test_rows</value></sql>"},
            {"ClassReportTest_nodes",
             "<sql><title>f:deptname,n:科室,w:90;</title><FilterType>1</FilterType>"
             "<CrossField>f:ItemName,n:项目</CrossField><RowField>amount</RowField><value>"
             "select deptname, itemname, amount from t_rep_class_income</value></sql>"},
            {"PopTest_tree",
             "<sql><value>select id ID, pid PID, name Name, id, name from pop_test_rows where "
             "not pid = ''x'' order by id</value></sql>"},
        };
        // Content goes into a quoted literal as is, which works only because each template already
        // doubles its single quotes.
        for (const auto &p : pickers)
            exec(QStringLiteral("insert into t_sys_app_detail(id, code, appCode, name, content, "
                                "orderno) values('%1', 'x', 'PopTest', 'x', '%2', 1)")
                     .arg(QLatin1String(p.id), QString::fromUtf8(p.content)));
        for (const auto &s : scenes)
            exec(QStringLiteral("insert into t_sys_app_detail(id, code, appCode, name, content, "
                                "orderno) values('%1', 'x', 'classReport', 'x', '%2', 1)")
                     .arg(QLatin1String(s.id), QString::fromUtf8(s.content)));
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // Runs sql on the server and fails the current test with the server's error. Being static, it
    // also serves SetUpTestSuite.
    static void exec(const QString &sql)
    {
        QString error;
        ASSERT_TRUE(server->execSql(sql, &error)) << error.toStdString();
    }

    void SetUp() override
    {
        // The application counts as active and time is read from now, so an event wait passes only
        // when a test moves now.
        SetApplicationActiveSource([] { return true; });
        SetTickSource([this] { return now; });
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/host"), false);
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        para->ATCPClient = client.get();
        client->QelShowWaitForm = false;
        SetAppPara(para.get());
        TkivTCPClient *c = client.get();
        // Every query the code under test opens through OpenSQL is recorded in opened before it
        // runs, so tests can count loads and read the SQL text.
        client->OpenSQL = [this, c](const QString &sql, TADOQuery *q, const QString &memo,
                                    bool cache) {
            opened << sql;
            return c->TCPOpenSQL(sql, q, memo, cache);
        };
        dm = std::make_unique<TDM>();
        SetDM(dm.get());
        session = GetQelParam();
        // The previous ini path is saved, and settings go to a file in the temp folder. TearDown
        // restores the path.
        savedIniName = session->qelIni()->IniFileName();
        session->qelIni()->setIniFileName(qeltest::tempDir() + QStringLiteral("/qelclient3.conf"));
        session->m_sysCode = QStringLiteral("HIS");
        ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")))
            << session->getErrMsg().toStdString();
        ASSERT_TRUE(session->LoadApp_detail());
        // The host grants every control without a right of its own.
        session->onGetPrivilege = [](qint64 id) { return id == 0 ? 1 : 0; };
    }
    // Undoes SetUp in reverse. Forms go first, while the session, data module and client they use
    // still exist. The global hooks are cleared last.
    void TearDown() override
    {
        forms.clear();
        session->onGetPrivilege = nullptr;
        session->qelIni()->setIniFileName(savedIniName);
        SetDM(nullptr);
        dm.reset();
        SetAppPara(nullptr);
        client.reset();
        para.reset();
        SetTickSource(nullptr);
        SetApplicationActiveSource(nullptr);
    }

    // The window as the host opens it, shown, its first angle applied; nullptr on refusal.
    TfClassReportMain *open(qint64 id = 8039020)
    {
        auto f = std::make_unique<TfClassReportMain>();
        f->QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) {
            hints << text;
        };
        // A false initFm is how a scene is refused. The form is destroyed, and its hint is already
        // recorded.
        if (!f->initFm(0, QString(), static_cast<int>(id)))
            return nullptr;
        f->resize(1200, 600);
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        forms.push_back(std::move(f));
        // The first angle is applied once the window has been shown.
        QCoreApplication::sendPostedEvents(forms.back().get(), QEvent::MetaCall);
        return forms.back().get();
    }
    // Lets the named event's wait pass and steps its timer.
    void fire(TfClassReportMain *f, const char *name)
    {
        TQelEventEx *e = f->QelFormEx1->QelEventList().GetEventEx(QLatin1String(name));
        ASSERT_NE(e, nullptr) << name;
        // Moving now by exactly EventWaitMs makes the wait count as passed on this Tick. One
        // millisecond less would not, as DateChangesRefreshOnceAfterTheQuietPeriod shows.
        now += TfClassReportMain::EventWaitMs;
        e->Tick();
    }
    bool hinted(const QString &part) const
    {
        // True when any recorded hint contains part, so tests can match the fixed part of a
        // message.
        return std::any_of(hints.begin(), hints.end(),
                           [&](const QString &h) { return h.contains(part); });
    }
    static QStringList tabs(TfClassReportMain *f)
    {
        QStringList out;
        for (int i = 0; i < f->PC->count(); ++i)
            out << f->PC->tabText(i);
        return out;
    }
    static TfrClassReportGrid *frame(TfClassReportMain *f, int tab)
    {
        // nullptr when the tab is not a tag or its client is not a grid frame, as with the
        // template tab.
        auto *t = qobject_cast<TfClassReportTag *>(f->PC->widget(tab));
        return t ? qobject_cast<TfrClassReportGrid *>(t->FrClient) : nullptr;
    }
    static TCrmGrid *grid(TfClassReportMain *f, int tab)
    {
        TfrClassReportGrid *g = frame(f, tab);
        return g ? g->SG : nullptr;
    }
    // Captions (row 0) or shown texts of a data grid's columns.
    static QStringList row(TCrmGrid *g, int r)
    {
        QStringList out;
        // Columns below GetSysColCount are skipped, and reading stops before GetUseColCount.
        for (int c = g->GetSysColCount(); c < g->GetUseColCount(); ++c)
            out << (r == 0 ? g->GetFieldCaption(c) : g->GetShownText(c, r));
        return out;
    }

    static inline qel::appserver::QelAppServer *server = nullptr;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    TqelParam *session = nullptr;
    QString savedIniName;
    std::vector<std::unique_ptr<TfClassReportMain>> forms;
    QStringList opened, hints;
    // The clock read by the tick source, in the same units as EventWaitMs.
    qint64 now = 100000;
};

} // namespace

TEST_F(ClassReport, ScenesThatCannotBeUsedAreRefusedWithTheirMessage)
{
    const struct {
        qint64 id;
        const char *hint;
    } cases[] = {
        {8039021, "没找到 场景classReport_8039021, 请联系供应商"},
        {8039022, "场景classReport_8039022格式不正确, 请联系供应商"},
        {8039023, "场景classReport_8039023格式 没有相关角度, 请联系供应商"},
        {8039024, "没找到 classReport_8039024相关角度, 请联系供应商"},
    };
    // hints is cleared for each case, so every message is matched against that case's hints only.
    // Scene 8039021 was never inserted.
    for (const auto &c : cases) {
        hints.clear();
        EXPECT_EQ(open(c.id), nullptr) << c.id;
        EXPECT_TRUE(hinted(QString::fromUtf8(c.hint))) << hints.join('|').toStdString();
    }
}

TEST_F(ClassReport, OneAngleHidesTheListTwoShowIt)
{
    // 8039025 has one angle, so the list is hidden. The demo scene has two and shows both.
    TfClassReportMain *one = open(8039025);
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->cbeAngle->isVisible());
    TfClassReportMain *two = open(8039020);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->cbeAngle->isVisible());
    EXPECT_EQ(two->cbeAngle->count(), 2);
    EXPECT_EQ(two->windowTitle(), QStringLiteral("住院收入分类报表"));
}

TEST_F(ClassReport, AnglesWithoutTheirPiecesAreRefusedByName)
{
    TfClassReportMain *f = open(8039026);
    ASSERT_NE(f, nullptr);
    const struct {
        int index;
        const char *hint;
    } cases[] = {
        {0, "好 js格式 没找到DateSet"},
        {1, "缺数据源 js格式 没找到DateSet"},
        {2, "缺格式 js格式 没找到Style"},
        {3, "空数据源 js格式 没有数据源"},
        {4, "找不到场景ClassReport_none"},
    };
    // Case 0 is already the current angle, so AngleChange is called directly. The other cases
    // change the index and step the queued event. Each refusal leaves no tab.
    for (const auto &c : cases) {
        hints.clear();
        if (c.index == 0) {
            f->AngleChange(); // already current: no change event
        } else {
            f->cbeAngle->setCurrentIndex(c.index);
            fire(f, "AngleChange");
        }
        EXPECT_TRUE(hinted(QString::fromUtf8(c.hint))) << c.index << hints.join('|').toStdString();
        EXPECT_EQ(f->PC->count(), 0);
    }
}

TEST(ClassReportCross, KeysRowsCrossValuesColumnsAndATotal)
{
    // Rows are keys and columns are cross values, each in order of first use, then a total column.
    // Repeated adds sum, and a non-number adds 0. Worked: A gets x=1 and y=2, total 3. B gets
    // x=3+0, no y, total 3.
    TCrossTable t;
    t.Add({QStringLiteral("A")}, QStringLiteral("x"), QStringLiteral("1"));
    t.Add({QStringLiteral("A")}, QStringLiteral("y"), QStringLiteral("2"));
    t.Add({QStringLiteral("B")}, QStringLiteral("x"), QStringLiteral("3"));
    t.Add({QStringLiteral("B")}, QStringLiteral("x"), QStringLiteral("n/a")); // counts 0
    TCrmGrid g;
    // The dictionary holds only the key column. Fill adds the cross and total columns itself.
    g.InitDefaultDictHead();
    TStringList key;
    key.Add(QStringLiteral("f_name=k"));
    key.Add(QStringLiteral("f_displayname=键"));
    key.Add(QStringLiteral("f_ShowLen=60"));
    key.Add(QStringLiteral("f_usestate=1"));
    g.SetDict(key, false);
    TClassColumn number;
    number.dataType = QStringLiteral("money");
    // money shows two decimals, and a cell that was never added stays empty rather than 0.00.
    t.Fill(g, {QStringLiteral("k")}, number);
    ASSERT_EQ(g.GetUseRowCount(), 3);
    const std::vector<QStringList> expect = {
        {"键", "x", "y", "合计"}, {"A", "1.00", "2.00", "3.00"}, {"B", "3.00", "", "3.00"}};
    for (int r = 0; r < 3; ++r) {
        QStringList got;
        for (int c = g.GetSysColCount(); c < g.GetUseColCount(); ++c)
            got << (r == 0 ? g.GetFieldCaption(c) : g.GetShownText(c, r));
        EXPECT_EQ(got, expect[size_t(r)]) << r;
    }
    // The total column's field name is f_ followed by its caption.
    EXPECT_EQ(g.GetFieldName(g.GetUseColCount() - 1), QStringLiteral("f_合计"));

    // Cross values with the dictionary's delimiter, quotes, blanks and a line break.
    TCrossTable odd;
    // The delimiter, quotes and blanks reach the captions unchanged, while the line break shows as
    // a space. The empty value still gets its own column. Total: 1+2+3+4+5 = 15.
    const QStringList values = {"a|b", "say \"hi\"", " x y ", "two\nlines", ""};
    for (int i = 0; i < values.size(); ++i)
        odd.Add({QStringLiteral("K")}, values[i], QString::number(i + 1));
    TCrmGrid h;
    h.InitDefaultDictHead();
    h.SetDict(key, false);
    TClassColumn count; // not money: the shortest number text
    odd.Fill(h, {QStringLiteral("k")}, count);
    QStringList captions, cells;
    for (int c = h.GetSysColCount(); c < h.GetUseColCount(); ++c) {
        captions << h.GetFieldCaption(c);
        cells << h.GetShownText(c, 1);
    }
    EXPECT_EQ(captions, (QStringList{"键", "a|b", "say \"hi\"", " x y ", "two lines", "", "合计"}));
    EXPECT_EQ(cells, (QStringList{"K", "1", "2", "3", "4", "5", "15"}));
}

TEST_F(ClassReport, DemoOverviewCrossTabAndDrillDownOnce)
{
    TfClassReportMain *f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(tabs(f), (QStringList{"科室项目交叉", "收入明细", "报表格式"}));
    // Report grid cells filled from the overview query when the window opens.
    EXPECT_EQ(f->ReportGrid->Cells(1, 1), QStringLiteral("1136.90"));
    EXPECT_EQ(f->ReportGrid->Cells(1, 3), QStringLiteral("3"));
    // The conditions reach the template as quoted values.
    EXPECT_TRUE(std::any_of(opened.begin(), opened.end(), [](const QString &s) {
        return s.contains(QStringLiteral("between left('")) && s.contains("t_rep_class_income");
    }));
    TCrmGrid *cross = grid(f, 0);
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(row(cross, 0), (QStringList{"科室", "床位费", "一级护理", "西药费", "手术费", "合计"}));
    // Row 2 is the second department in order of first use. Its empty cells are items with no
    // income, and its total is 50 + 860 = 910.
    EXPECT_EQ(row(cross, 2), (QStringList{"外科", "50.00", "", "", "860.00", "910.00"}));

    // The linked cell, clicked twice, opens its drill-down tabs once; the tab without a main
    // frame is not opened.
    const QPoint cell = f->ReportGrid->CellRect(1, 1).center();
    QTest::mouseClick(f->ReportGrid->viewport(), Qt::LeftButton, {}, cell);
    // A guarded pointer to the tab the first click opened. Had the second click closed and
    // reopened it, the pointer would be null or point elsewhere.
    const QPointer<QWidget> drilled = f->PC->widget(3);
    QTest::mouseClick(f->ReportGrid->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(tabs(f), (QStringList{"科室项目交叉", "收入明细", "报表格式", "科室汇总"}));
    EXPECT_TRUE(drilled && f->PC->widget(3) == drilled); // not closed and opened again
    f->PC->setCurrentIndex(3);
    auto *tag = qobject_cast<TfClassReportTag *>(f->PC->widget(3));
    ASSERT_NE(tag, nullptr);
    ASSERT_NE(tag->frTop, nullptr);
    EXPECT_EQ(row(static_cast<TfrClassReportGrid *>(tag->frTop)->SG, 1),
              (QStringList{"儿科", "72.50"}));

    // Another angle closes every tab of the old one.
    f->cbeAngle->setCurrentIndex(1);
    fire(f, "AngleChange");
    EXPECT_EQ(tabs(f), QStringList{"项目科室交叉"});
    EXPECT_EQ(row(grid(f, 0), 0), (QStringList{"项目", "内科", "外科", "儿科", "合计"}));
}

TEST_F(ClassReport, TemplateFramePreviewsWithTheConditionsAndStandardVariables)
{
    TfClassReportMain *f = open();
    ASSERT_NE(f, nullptr);
    f->setReportsFolder(qeltest::sourcePath(QStringLiteral("data/reports")) + QLatin1Char('/'));
    f->dtSDate->setDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    f->dtEDate->setDateTime(QDateTime(QDate(2026, 12, 3), QTime(23, 59, 59)));
    // Query reruns the report with the new dates, so the template frame previews them.
    f->Query();
    f->PC->setCurrentIndex(2);
    auto *tag = qobject_cast<TfClassReportTag *>(f->PC->widget(2));
    ASSERT_NE(tag, nullptr);
    auto *fr3 = qobject_cast<TfrClassReportFr3 *>(tag->FrClient);
    ASSERT_NE(fr3, nullptr);
    QStringList names;
    for (const auto &v : fr3->Variables())
        names << v.first;
    // Three printer variables, then the two condition dates, then Days. Days is counted from
    // midnight of the first day to the last day: first to third of the month gives 2.
    EXPECT_EQ(names, (QStringList{"打印人", "打印人编号", "打印时间", "sDate", "eDate", "Days"}));
    EXPECT_EQ(fr3->Variables().value(1).second, session->m_opterCode);
    EXPECT_EQ(fr3->Variables().value(5).second, QStringLiteral("2"));
    ASSERT_TRUE(fr3->frPreview->isVisibleTo(fr3));
    const auto pages = fr3->frPreview->frxRep()->PreparedPages();
    // Exactly one prepared page, whose item texts are searched for the date line and the printer
    // line.
    ASSERT_TRUE(pages && pages->Count() == 1);
    QStringList texts;
    for (const TfrxPreparedItem &item : pages->Pages[0].Items)
        texts << item.Text;
    EXPECT_TRUE(texts.contains(
        QStringLiteral("日期：2026-12-01 00:00:00 至 2026-12-03 23:59:59（2 天）")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.join('|').contains(QStringLiteral("打印人：") + session->m_opterName +
                                         QStringLiteral("（") + session->m_opterCode))
        << texts.join('|').toStdString();
}

TEST_F(ClassReport, DateChangesRefreshOnceAfterTheQuietPeriod)
{
    TfClassReportMain *f = open();
    ASSERT_NE(f, nullptr);
    auto overviews = [this] {
        return opened.filter(QStringLiteral("t_rep_class_income")).size();
    };
    // Three Down presses change the start date three times, and each change restarts the wait of
    // the refresh event.
    const auto before = overviews();
    f->dtSDate->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(f->dtSDate, Qt::Key_Down);
    TQelEventEx *e =
        f->QelFormEx1->QelEventList().GetEventEx(QLatin1String("act_RefreshExecute"));
    ASSERT_NE(e, nullptr);
    // One millisecond short of the wait after the last change, so no refresh yet.
    now += TfClassReportMain::EventWaitMs - 1;
    e->Tick();
    EXPECT_EQ(overviews(), before); // still within the wait of the last change
    now += 1;
    e->Tick();
    const auto once = overviews();
    EXPECT_GT(once, before);
    // Another full wait with no change in between must not refresh again.
    now += TfClassReportMain::EventWaitMs;
    e->Tick();
    EXPECT_EQ(overviews(), once); // three changes, one refresh
}

TEST_F(ClassReport, RelationsKeepFifteenAfterYesAndNothingChangesAfterNo)
{
    QStringList asked;
    // Every message box is answered with answer, read at the moment of asking, and its text
    // recorded.
    int answer = IDYES;
    SetMessageBoxAnswer([&](const QString &, const QString &text, int) {
        asked << text;
        return answer;
    });
    // Opens a fresh dialog for report 8039101 and returns the codes of its checked rows, which is
    // what was saved.
    auto checkedCodes = [] {
        TfRelation d;
        EXPECT_TRUE(d.initFm(0, QString(), 8039101));
        QStringList codes;
        for (int r = 0; r < d.SG->rowCount(); ++r)
            if (d.SG->item(r, 0)->checkState() == Qt::Checked)
                codes << d.SG->item(r, 1)->text();
        return codes;
    };
    const QStringList before = checkedCodes();
    {
        TfRelation d;
        ASSERT_TRUE(d.initFm(0, QString(), 8039101));
        ASSERT_GE(d.SG->rowCount(), 16);
        for (int r = 0; r < d.SG->rowCount(); ++r)
            d.SG->item(r, 0)->setCheckState(Qt::Checked);
        // No to keeping only the first fifteen: Save returns false and the saved relations stay as
        // they were.
        answer = IDNO;
        EXPECT_FALSE(d.Save());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], QStringLiteral("相关报表己超出【15】是否只取前面几条\n"));
        EXPECT_EQ(checkedCodes(), before);
        // Yes: Save keeps fifteen of the checked rows.
        answer = IDYES;
        EXPECT_TRUE(d.Save());
        EXPECT_TRUE(d.IsOK());
    }
    const QStringList after = checkedCodes();
    EXPECT_EQ(after.size(), 15);
    {
        TfRelation d;
        ASSERT_TRUE(d.initFm(0, QString(), 8039101));
        // The column captions come from the data dictionary "fRelation_sg".
        ASSERT_TRUE(d.SG->horizontalHeaderItem(0) && d.SG->horizontalHeaderItem(1));
        EXPECT_EQ(d.SG->horizontalHeaderItem(0)->text(), QStringLiteral("报表"));
        EXPECT_EQ(d.SG->horizontalHeaderItem(1)->text(), QStringLiteral("编号"));
        EXPECT_EQ(d.SG->columnWidth(1), 90);
    }
    // The first fifteen in grid order, found again by name with Enter and F3.
    TfRelation d;
    ASSERT_TRUE(d.initFm(0, QString(), 8039101));
    // The first saved code is the grid's first row, so the fifteen are taken from the top of the
    // grid.
    EXPECT_EQ(after.first(), d.SG->item(0, 1)->text());
    d.edName->setText(QStringLiteral("关联报表"));
    // Enter in the name box moves to the first row whose name matches. F3 in the grid moves to the
    // next match, here the row just below.
    QTest::keyClick(d.edName, Qt::Key_Return);
    const int first = d.SG->currentRow();
    EXPECT_TRUE(d.SG->item(first, 0)->text().startsWith(QStringLiteral("关联报表")));
    QTest::keyClick(d.SG, Qt::Key_F3);
    EXPECT_EQ(d.SG->currentRow(), first + 1);
    // The answer hook captures locals of this test, so it is cleared before they go out of scope.
    SetMessageBoxAnswer(nullptr);
}

namespace
{

// A condition panel as the general report wires it: templates from the session, grid titles
// from the templates, rows through the stand-in server.
struct PickerPanel {
    PickerPanel()
    {
        // Only kind 1 requests are answered, with the template SQL of the named app detail. Other
        // kinds leave value as given.
        panel.OnGetQelConditionValue = [](const QString &name, int kind, QString &value) {
            if (kind == 1)
                value = GetQelParam()->getSqlAppDetailByID(name);
        };
        panel.OnGetConditionHint = [](const QString &appID, QString &title) {
            // The title comes from the session for appID, and an empty string is returned beside
            // it.
            title = GetQelParam()->GetTitleByAppDetail(appID, QString(), 2);
            return QString();
        };
    }
    static TqelConditionInfo info(TqelConditionType type, const char *appID)
    {
        // A condition named pick that shows name and returns id. Only its type and template id
        // vary between tests.
        TqelConditionInfo c;
        c.name = QStringLiteral("pick");
        c.caption = QStringLiteral("选择");
        c.qelType = type;
        c.appID = QLatin1String(appID);
        c.displayField = QStringLiteral("name");
        c.ResultField = QStringLiteral("id");
        return c;
    }
    TQelCondition panel;
};

} // namespace

TEST(PopConditionLists, CommaListsAddOnceAndRemoveEveryOccurrence)
{
    const struct {
        const char *list, *item, *added, *removed;
    } cases[] = {
        {"", "a", "a", ""},
        {"a", "a", "a", ""},
        {"a,b", "B", "a,b", "a"},
        {"ab,b", "b", "ab,b", "ab"},
        {"b,a,b,b", "b", "b,a,b,b", "a"},
        {"a,b,c", "b", "a,b,c", "a,c"},
        {"a,c", "b", "a,c,b", "a,c"},
    };
    // Items compare whole and ignoring case. Adding B to "a,b" adds nothing, and removing it drops
    // b. "ab" is not b. Removal drops every occurrence, and a new item is appended at the end.
    for (const auto &c : cases) {
        EXPECT_EQ(TfPopCondition::ListAdd(QLatin1String(c.list), QLatin1String(c.item)),
                  QLatin1String(c.added))
            << c.list << " + " << c.item;
        EXPECT_EQ(TfPopCondition::ListRemove(QLatin1String(c.list), QLatin1String(c.item)),
                  QLatin1String(c.removed))
            << c.list << " - " << c.item;
    }
}

TEST_F(ClassReport, PopConditionRefusesMissingTemplatesAndColumns)
{
    const struct {
        TqelConditionType type;
        const char *appID, *hint;
    } cases[] = {
        {qelCondSGCheckBox, "PopTest_none", "划不到相关的sql 'PopTest_none'"},
        {qelCondTVRadio, "", "划不到相关的sql ''"},
        {qelCondSGRadio, "PopTest_untitled", "字典配置有问题,请联系管理员"},
    };
    // A template id with no template, an empty id and a template with no title are each refused
    // with exactly one hint.
    for (const auto &c : cases) {
        PickerPanel p;
        TfPopCondition d;
        d.QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) {
            hints << text;
        };
        hints.clear();
        EXPECT_FALSE(d.Prepare(PickerPanel::info(c.type, c.appID), &p.panel)) << c.appID;
        EXPECT_EQ(hints, QStringList{QString::fromUtf8(c.hint)}) << c.appID;
    }
}

TEST_F(ClassReport, PopConditionGridChoiceOfSeveralKeepsAtMostAHundred)
{
    PickerPanel p;
    TfPopCondition d;
    d.QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) { hints << text; };
    ASSERT_TRUE(d.Prepare(PickerPanel::info(qelCondSGCheckBox, "PopTest_grid"), &p.panel));
    // GetUseRowCount counts one row more than the 101 data rows.
    ASSERT_EQ(d.SG->GetUseRowCount() - 1, 101);
    for (int r = 1; r <= 101; ++r)
        d.SG->SetChecked(true, r);
    // 101 checked rows is one over the limit of 100, so Confirm refuses with a hint.
    EXPECT_FALSE(d.Confirm());
    EXPECT_EQ(hints.value(0), QStringLiteral("选择数据不能超过【100】条，否则将查询不出来"));
    d.SG->SetChecked(false, 101);
    EXPECT_TRUE(d.Confirm());
    // With 100 left, the value lists ids in row order, comma separated, and the text lists names
    // the same way.
    EXPECT_EQ(d.Value().split(QLatin1Char(',')).size(), 100);
    EXPECT_TRUE(d.Value().startsWith(QStringLiteral("001,002,")));
    EXPECT_TRUE(d.QelText().startsWith(QStringLiteral("项目001,项目002,")));

    // Unchecking the only chosen row leaves nothing to confirm.
    TfPopCondition one;
    one.QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) {
        hints << text;
    };
    ASSERT_TRUE(one.Prepare(PickerPanel::info(qelCondSGCheckBox, "PopTest_grid"), &p.panel));
    one.SG->SetChecked(true, 3);
    EXPECT_EQ(one.Value(), QStringLiteral("003"));
    one.SG->SetChecked(false, 3);
    hints.clear();
    // OK with nothing checked gives a hint and leaves the dialog not confirmed.
    QTest::mouseClick(one.btnOK, Qt::LeftButton);
    EXPECT_EQ(hints, QStringList{QStringLiteral("请选择要查询的数据")});
    EXPECT_FALSE(one.IsOK());
}

TEST_F(ClassReport, PopConditionSearchReloadsOnceAfterTheWaitAndChecksChosenRowsAgain)
{
    PickerPanel p;
    TfPopCondition d;
    ASSERT_TRUE(d.Prepare(PickerPanel::info(qelCondSGCheckBox, "PopTest_grid"), &p.panel));
    d.SG->SetChecked(true, 1);
    d.SG->SetChecked(true, 2);
    auto loads = [this] {
        return std::count_if(opened.begin(), opened.end(),
                             [](const QString &s) { return s.contains("pop_test_rows"); });
    };
    const auto before = loads();
    // The search box gets the character 目, then 00, and each edit restarts the wait.
    QTest::sendKeyEvent(QTest::Click, d.edSearch, Qt::Key_unknown, QStringLiteral("目"), {});
    QTest::keyClicks(d.edSearch, "00");
    EXPECT_EQ(loads(), before); // nothing before the quiet period
    // Just short of SearchWaitMs, nothing loads.
    now += TfPopCondition::SearchWaitMs - 1;
    d.EventEx().Tick();
    EXPECT_EQ(loads(), before);
    now += 1;
    d.EventEx().Tick();
    // A second Tick right after the load must not load again: one load for the whole search.
    d.EventEx().Tick();
    ASSERT_EQ(loads(), before + 1);
    // The search text reaches the SQL as a quoted literal.
    EXPECT_TRUE(opened.last().contains(QStringLiteral("'目00'"))) << opened.last().toStdString();
    // The names containing 目00 are those with ids 001 to 009: nine rows.
    ASSERT_EQ(d.SG->GetUseRowCount() - 1, 9);
    // Rows 001 and 002, chosen before the search, are checked again in the reloaded grid. 003 was
    // never chosen.
    EXPECT_EQ((std::vector<bool>{d.SG->GetChecked(1), d.SG->GetChecked(2), d.SG->GetChecked(3)}),
              (std::vector<bool>{true, true, false}));
    // The choice outside the search survives it.
    EXPECT_EQ(d.Value(), QStringLiteral("001,002"));
}

TEST_F(ClassReport, PopConditionTreeChoicesAreQuotedOrSingle)
{
    PickerPanel p;
    TqelConditionInfo many = PickerPanel::info(qelCondTVCheckBox, "PopTest_tree");
    many.RootName = QStringLiteral("全部");
    many.RootID = QStringLiteral("0");
    TfPopCondition d;
    d.QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) { hints << text; };
    ASSERT_TRUE(d.Prepare(many, &p.panel)) << opened.value(opened.size() - 1).toStdString();
    // Departments a and b are checked by their id value, wherever they sit in the tree.
    for (int i = 0; i < d.TV->NodeCount(); ++i) {
        TTreeNode *node = d.TV->Node(i);
        const QString id = d.TV->GetValue(node, QStringLiteral("id"));
        if (id == QLatin1String("a") || id == QLatin1String("b"))
            d.TV->SetNodeChecked(node, true);
    }
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_TRUE(d.IsOK());
    // Several tree choices come back quoted and comma separated, and their names are joined by a
    // comma and a space.
    EXPECT_EQ(d.Value(), QStringLiteral("'a','b'"));
    EXPECT_EQ(d.QelText(), QStringLiteral("内科, 外科"));

    // One node: found by name with Enter, confirmed by a double click.
    TfPopCondition single;
    ASSERT_TRUE(single.Prepare(PickerPanel::info(qelCondTVRadio, "PopTest_tree"), &p.panel));
    single.show();
    single.edSearch->setText(QStringLiteral("外"));
    // Enter selects the node whose name contains the search text, b here.
    QTest::keyClick(single.edSearch, Qt::Key_Return);
    ASSERT_NE(single.TV->Selected(), nullptr);
    // With no position given, QTest double-clicks the viewport's centre. This confirms the
    // selected node.
    QTest::mouseDClick(single.TV->viewport(), Qt::LeftButton);
    EXPECT_TRUE(single.IsOK());
    EXPECT_EQ(single.Value(), QStringLiteral("b"));
    EXPECT_EQ(single.QelText(), QStringLiteral("外科"));
}

TEST_F(ClassReport, GridFramesTakeFilterTypeAndCrossFieldFromTheirTemplateNodes)
{
    // Frames read their column text, filter type and cross field from the data template when
    // the definition carries no "Title".
    TfrClassReportGrid fr;
    ASSERT_TRUE(fr.InitFrame(QJsonObject{{"DateSet", "ClassReportTest_nodes"}}, nullptr));
    EXPECT_EQ(fr.FilterType(), 1);
    // The cross field comes back lower case, though the template writes ItemName.
    EXPECT_EQ(fr.CrossField(), QStringLiteral("itemname"));
    EXPECT_EQ(fr.RowField(), QStringLiteral("amount"));
    EXPECT_TRUE(fr.SG->QelDataFilter());
    EXPECT_TRUE(fr.pnlGroup->isHidden()); // the grouping button is FilterType 2's

    // The demo's list offers the filters and the grouping button; its cross table does not.
    TfClassReportMain *f = open();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(frame(f, 1), nullptr);
    EXPECT_TRUE(frame(f, 1)->SG->QelDataFilter());
    EXPECT_FALSE(frame(f, 1)->pnlGroup->isHidden());
    EXPECT_FALSE(frame(f, 0)->SG->QelDataFilter());
    EXPECT_TRUE(frame(f, 0)->pnlGroup->isHidden());
    // The cross table's sum row adds up every cross column and the totals.
    TCrmGrid *cross = grid(f, 0);
    // The sum row follows the three department rows, so GetUseRowCount is 4. Its total equals the
    // overview total.
    const int sumRow = cross->GetUseRowCount();
    EXPECT_EQ(cross->GetSumText(cross->GetFieldCol(QStringLiteral("f_合计"))),
              QStringLiteral("1136.90"));
    EXPECT_EQ(sumRow, 4);
}

TEST_F(ClassReport, GroupingPopupGroupsByChosenFieldsAndFiltersTheGridInOneGo)
{
    TfClassReportMain *f = open();
    ASSERT_NE(f, nullptr);
    f->PC->setCurrentIndex(1);
    TfrClassReportGrid *fr = frame(f, 1);
    ASSERT_NE(fr, nullptr);
    // The list frame holds seven income rows.
    ASSERT_EQ(fr->SG->GetUseRowCount() - 1, 7);
    QTest::mouseClick(fr->btnGroup, Qt::LeftButton);
    TfPupGridGroup *pop = fr->PupGridGroup();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->isVisible());
    EXPECT_EQ(pop->pos(), QPoint(50, 100));
    // The text columns are the grouping fields, and amount, the money column, is summed.
    EXPECT_EQ(pop->FieldList(), (QStringList{"chargeday", "deptname", "itemname"}));
    EXPECT_EQ(pop->MoneyFieldList(), QStringList{"amount"});

    // Every field checked is the plain list again: refused.
    QStringList asked;
    SetMessageBoxAnswer([&](const QString &, const QString &text, int) {
        asked << text;
        return IDOK;
    });
    for (int r = 1; r <= 3; ++r)
        pop->sgField->SetChecked(true, r);
    QTest::mouseClick(pop->btnOK, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{QStringLiteral("请选择部分字段,全部请直接看原记录")});
    EXPECT_TRUE(pop->GroupFieldList().isEmpty());
    SetMessageBoxAnswer(nullptr);

    // By department: rows in order of first use, amounts summed exactly, a sum row.
    pop->sgField->SetChecked(false, 1);
    pop->sgField->SetChecked(false, 3);
    // Grouped by deptname only. Amounts show no trailing zeros while the sum keeps two decimals:
    // 154.4 + 910 + 72.5 = 1136.90.
    QTest::mouseClick(pop->btnOK, Qt::LeftButton);
    ASSERT_EQ(pop->GroupFieldList(), QStringList{"deptname"});
    EXPECT_EQ(row(pop->SG, 0), (QStringList{"科室", "金额"}));
    EXPECT_EQ(row(pop->SG, 1), (QStringList{"内科", "154.4"}));
    EXPECT_EQ(row(pop->SG, 2), (QStringList{"外科", "910"}));
    EXPECT_EQ(row(pop->SG, 3), (QStringList{"儿科", "72.5"}));
    EXPECT_EQ(pop->SG->GetSumText(pop->SG->GetFieldCol(QStringLiteral("amount"))),
              QStringLiteral("1136.90"));

    // Two of three departments checked: the list keeps their rows only.
    pop->SG->SetChecked(true, 2);
    pop->SG->SetChecked(true, 3);
    QTest::mouseClick(pop->btnFilter, Qt::LeftButton);
    QStringList shown;
    for (int r = 1; r < fr->SG->GetUseRowCount(); ++r)
        if (fr->SG->GetVisible(r))
            shown << fr->SG->GetValue(QStringLiteral("deptname"), QString(), r);
    EXPECT_EQ(shown, (QStringList{"外科", "外科", "儿科", "儿科"}));
    // All of them checked: every row again.
    pop->SG->SetChecked(true, 1);
    QTest::mouseClick(pop->btnFilter, Qt::LeftButton);
    int visible = 0;
    for (int r = 1; r < fr->SG->GetUseRowCount(); ++r)
        visible += fr->SG->GetVisible(r) ? 1 : 0;
    EXPECT_EQ(visible, 7);

    // A new load of the frame drops results grouped from the old one.
    f->Query();
    EXPECT_TRUE(pop->GroupFieldList().isEmpty());
    EXPECT_EQ(pop->SG->GetUseRowCount() - 1, 1);
    EXPECT_TRUE(pop->SG->IsEmptyRow(1));

    // "隐藏" hides it; the button shows the same pop-up again.
    QTest::mouseClick(pop->btnHide, Qt::LeftButton);
    EXPECT_FALSE(pop->isVisible());
    QTest::mouseClick(fr->btnGroup, Qt::LeftButton);
    EXPECT_EQ(fr->PupGridGroup(), pop);
    EXPECT_TRUE(pop->isVisible());
}

TEST(ClassReportGroupPopup, EdgesShowSizeCursorsAndDragTheSize)
{
    QWidget host;
    host.resize(900, 700);
    auto *pop = new TfPupGridGroup(&host);
    pop->setGeometry(50, 100, 488, 350);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const struct {
        QPoint at;
        Qt::CursorShape cursor;
    } cases[] = {
        // The band is 39 pixels wide on every side.
        {{449, 175}, Qt::SizeHorCursor},   {{38, 175}, Qt::SizeHorCursor},
        {{244, 311}, Qt::SizeVerCursor},   {{244, 38}, Qt::SizeVerCursor},
        {{486, 348}, Qt::SizeFDiagCursor}, {{2, 348}, Qt::SizeBDiagCursor},
        {{448, 175}, Qt::ArrowCursor},     {{39, 175}, Qt::ArrowCursor},
        {{244, 310}, Qt::ArrowCursor},     {{244, 39}, Qt::ArrowCursor},
    };
    // Delivers a mouse event straight to the popup with exact local and global positions.
    auto send = [pop](QEvent::Type type, QPoint at, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent e(type, at, pop->mapToGlobal(at), b, bs, Qt::NoModifier);
        QApplication::sendEvent(pop, &e);
    };
    // 488 - 39 = 449 is the first right-band column, and 350 - 39 = 311 the first bottom-band row,
    // so 448 and 310 still show the arrow. On the left and top, 38 is inside the band and 39
    // outside.
    for (const auto &c : cases) {
        send(QEvent::MouseMove, c.at, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(pop->cursor().shape(), c.cursor) << c.at.x() << "," << c.at.y();
    }
    // The right edge dragged 40 pixels right, the bottom edge dragged beyond the minimum.
    send(QEvent::MouseButtonPress, {486, 175}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {526, 175}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {526, 175}, Qt::LeftButton, Qt::NoButton);
    // Width 488 + 40 = 528, with the position unchanged.
    EXPECT_EQ(pop->geometry(), QRect(50, 100, 528, 350));
    // Dragging the bottom edge from 348 up to 100 would leave 350 - 248 = 102 pixels. The height
    // stays 350, so that drag is not applied.
    send(QEvent::MouseButtonPress, {244, 348}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {244, 100}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {244, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(pop->geometry(), QRect(50, 100, 528, 350));
    // Closing only hides it.
    pop->close();
    EXPECT_FALSE(pop->isVisible());
    // After close the popup still exists as a child of its host.
    EXPECT_NE(host.findChild<TfPupGridGroup *>(), nullptr);
}

TEST_F(ClassReport, PopConditionShowsTheTemplateHintAndBringsACheckedRowIntoView)
{
    PickerPanel p;
    TfPopCondition d;
    ASSERT_TRUE(d.Prepare(PickerPanel::info(qelCondSGCheckBox, "PopTest_grid"), &p.panel));
    // The search box shows the hint text from the template.
    EXPECT_EQ(d.edSearch->QelHintText(), QStringLiteral("输入名称检索"));
    d.resize(460, 300);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_EQ(d.SG->TopRow(), 1);
    // The first row cut off by the bottom edge, checked by a click on its visible part.
    const int height = d.SG->viewport()->height();
    int cut = 1;
    // Stops at the first row whose bottom is not above the viewport's lower edge.
    while (d.SG->CellRect(0, cut).bottom() < height)
        ++cut;
    const QRect box = d.SG->CellRect(0, cut).intersected(d.SG->viewport()->rect());
    ASSERT_GT(box.height(), 2) << "row " << cut << " is not in sight at all";
    // Clicks the middle of the part of that row's first cell that is in sight.
    QTest::mouseClick(d.SG->viewport(), Qt::LeftButton, {}, box.center());
    ASSERT_TRUE(d.SG->GetChecked(cut));
    // Row r holds id r padded to three digits, so the value is that id.
    EXPECT_EQ(d.Value(), QStringLiteral("%1").arg(cut, 3, 10, QLatin1Char('0')));
    // Checking the row scrolled the grid until it is wholly in view.
    EXPECT_GT(d.SG->TopRow(), 1);
    EXPECT_LE(d.SG->CellRect(0, cut).bottom(), height);
}

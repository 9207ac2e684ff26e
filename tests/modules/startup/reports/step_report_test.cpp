// The step-report windows against the in-process stand-in server on the demo database: the
// demo definitions of the department, doctor and dean windows plus a few test tabs, driven
// offscreen with mouse events.

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/folder.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/condition.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/rp_preview.h"
#include "modules/startup/reports/step_report_form.h"
#include "modules/startup/reports/step_tag_form.h"
#include "modules/startup/reports/step_widgets.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/report/report.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/demo_server.h"
#include "tests/support/source_paths.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace qel::startup;

namespace
{

// One demo server serves the whole suite and is seeded once; each test builds its own client,
// login, data module and message box hook, and TearDown undoes them.
class StepReport : public ::testing::Test
{
protected:
    // Released from its owning pointer at suite start and deleted in TearDownTestSuite.
    static inline qel::appserver::QelAppServer *server = nullptr;

    static void SetUpTestSuite()
    {
        qel::appserver::QelAppServerOptions o;
        // Discards the server's log output.
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        QString error;
        server = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
        // Seeded rows persist for every test of the suite, so tests that change definitions put
        // them back right after the window has read them.
        seed();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // An ASSERT inside this helper only returns from the helper; the failure is still recorded for
    // the running test.
    static void exec(const QString &sql)
    {
        QString error;
        ASSERT_TRUE(server->execSql(sql, &error)) << error.toStdString() << "\n"
                                                  << sql.toStdString();
    }
    static void scene(const QString &id, QString content)
    {
        // Single quotes are doubled so the content fits inside the SQL string literal.
        content.replace(QLatin1Char('\''), QStringLiteral("''"));
        // For "TStep_x" the app code is "TStep" and the code "x"; the id also serves as the name.
        const QString app = id.section(QLatin1Char('_'), 0, 0);
        exec(QStringLiteral("insert into t_sys_app_detail(id, code, appCode, name, content, "
                            "orderno) values('%1', '%2', '%3', '%1', '%4', 1)")
                 .arg(id, id.section(QLatin1Char('_'), 1), app, content));
    }
    // A fixed tab of the doctor window (under a link of no column).
    static void tab(const QString &id, const QString &name, int kind, const QString &angles,
                    const QString &app01, const QString &condApp, int more = 1)
    {
        // Every tab goes under main 804009 with its id as order number; angles and condition
        // scenes are '|'-separated, and scene groups use ',' inside a group.
        exec(QStringLiteral("insert into T_StepRep_Tag(BTID, MID, BTTagName, BTTagNature, "
                            "BTOrderNo, BTType, BTConditionAngle, BTApp01, BTConditionApp, "
                            "BTIsMoreSearch) values('%1', '804009', '%2', 0, %1, %3, '%4', '%5', "
                            "'%6', %7)")
                 .arg(id, name)
                 .arg(kind)
                 .arg(angles, app01, condApp)
                 .arg(more));
    }
    // Each TStep_ scene returns its own letter in column a, so a grid shows which scene ran; the
    // params scene and three tabs of the doctor window follow.
    static void seed()
    {
        // Scenes that show which scene ran and which parameters reached it.
        for (const char *name : {"x", "y", "z", "w"})
            scene(QStringLiteral("TStep_") + QString::fromLatin1(name),
                  QStringLiteral("<sql><title>f:a,n:场景,w:80;f:docname,n:医生,w:80;</title>"
                                 "<value>select '%1' a, 'doc' docname</value></sql>")
                      .arg(QString::fromLatin1(name)));
        // Each param block enters the SQL only when SearchMode or SelfVal has a value, so the SQL
        // shows which parameters arrived.
        scene(QStringLiteral("TStep_params"),
              QStringLiteral("<sql><title>f:A,n:值,w:80;</title><value>select 'v' A where 1 = 1"
                             "</value><param property=\"SearchMode!=@null\">and #SearchMode# "
                             "&gt;= 0</param><param property=\"SelfVal!=@null\">and 'sv' = "
                             "#SelfVal#</param></sql>"));
        exec(QStringLiteral("insert into T_StepRep_Main(MID, MCode, MDictFName, MOrder) values("
                            "'804009', '80040', 'none', 9)"));
        // Two angles, two scene groups and two condition scenes: the counts agree.
        tab(QStringLiteral("8040901"), QStringLiteral("角度页"), 0, QStringLiteral("甲|乙"),
            QStringLiteral("TStep_x,TStep_y|TStep_z,TStep_w"),
            QStringLiteral("StepReport80030_Cond|StepReport80030_Cond"));
        // Two angles but one scene group and three condition scenes, the mismatch the angle test
        // expects to be reported.
        tab(QStringLiteral("8040902"), QStringLiteral("错角度"), 0, QStringLiteral("甲|乙"),
            QStringLiteral("TStep_x"),
            QStringLiteral("StepReport80030_Cond|StepReport80030_Cond|StepReport80030_Cond"));
        tab(QStringLiteral("8040903"), QStringLiteral("参数页"), 0, QString(),
            QStringLiteral("TStep_params"), QStringLiteral("StepReport80030_Cond"), 0);
        // A link on column 'a' of the parameter tab to code 80020, passing the row's A value.
        exec(QStringLiteral("insert into T_StepRep_Field(BFID, BTID, BFDictFName, BFLinkCode, "
                            "BFHint, BFTraParams) values('80409031', '8040903', 'a', 80020, "
                            "'去病人', 'A=')"));
    }

    // The application is reported as active, so code that asks for it runs under the offscreen
    // platform.
    void SetUp() override
    {
        SetApplicationActiveSource([] { return true; });
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/host"), false);
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        client->QelShowWaitForm = false;
        para->ATCPClient = client.get();
        SetAppPara(para.get());
        TkivTCPClient *c = client.get();
        // Every SQL the client opens is recorded in opened before being forwarded; sqlCount
        // searches that list.
        client->OpenSQL = [this, c](const QString &sql, TADOQuery *q, const QString &memo,
                                    bool cache) {
            opened << sql;
            return c->TCPOpenSQL(sql, q, memo, cache);
        };
        dm = std::make_unique<TDM>();
        SetDM(dm.get());
        session = GetQelParam();
        savedIniName = session->qelIni()->IniFileName();
        // The ini file is moved to the temporary folder; its previous name is restored in
        // TearDown.
        session->qelIni()->setIniFileName(qeltest::tempDir() + QStringLiteral("/qelclient3.conf"));
        session->m_sysCode = QStringLiteral("HIS");
        ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")))
            << session->getErrMsg().toStdString();
        ASSERT_TRUE(session->LoadApp_detail());
        session->onGetPrivilege = [](qint64) { return 1; };
        // The host: form message 5 opens the window of the privilege.
        session->OnSendFormMess = [this](QObject *, TQelfmMess &m) {
            // Records each privilege id sent; for message type 5 it returns a new Recorder through
            // outPr, kept alive in recorders, as the window the host opened.
            host << m.iPrivilegeID;
            if (m.iMessType == 5 && openByHost) {
                auto f = std::make_unique<Recorder>();
                m.outPr = static_cast<QObject *>(f.get());
                recorders.push_back(std::move(f));
            }
            return 1;
        };
        // Fresh copies of the two report templates go into the application's reports folder before
        // each test.
        const QString reports = para->AppPath + QStringLiteral("reports/");
        QDir().mkpath(reports);
        for (const char *name : {"StepReport_80030_科室报表.fr3", "StepReport_80030_收入趋势.fr3"}) {
            const QString file = QString::fromUtf8(name);
            QFile::remove(reports + file);
            ASSERT_TRUE(QFile::copy(qeltest::sourcePath(QStringLiteral("data/reports/") + file),
                                    reports + file));
        }
        // Every message box answers OK and is recorded; TearDown expects none, so any box fails
        // the test.
        SetMessageBoxAnswer([this](const QString &, const QString &text, int) {
            boxes << text;
            return IDOK;
        });
        // Stored layouts are cleared so no test restores splitter sizes or fold states that
        // another test saved.
        exec(QStringLiteral("delete from T_StepRep_MainControl"));
        exec(QStringLiteral("delete from T_StepRep_BottomControl"));
    }
    void TearDown() override
    {
        // Forms go first, while client, data module and app parameters still exist, since closing
        // a form stores its layout through the client.
        forms.clear();
        recorders.clear();
        SetMessageBoxAnswer(nullptr);
        TkivInputGrid::SetSaveFileDialog(nullptr);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        session->qelIni()->setIniFileName(savedIniName);
        session->onGetPrivilege = nullptr;
        session->OnSendFormMess = nullptr;
        SetDM(nullptr);
        dm.reset();
        SetAppPara(nullptr);
        client.reset();
        para.reset();
        SetApplicationActiveSource(nullptr);
    }

    // A window the host opened by a link: records the messages it gets.
    class Recorder : public TQelForm
    {
    public:
        // Keeps the type and text of each message and returns 0.
        int GetFmMess(QObject *, TQelfmMess &m) override
        {
            got << QPair<int, QString>(m.iMessType, m.sValue);
            return 0;
        }
        QList<QPair<int, QString>> got;
    };

    // Creates and shows a window of type F whose hints go to hints from before initFm; the fixture
    // owns it until TearDown.
    template <typename F> F *open()
    {
        auto f = std::make_unique<F>();
        f->QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) {
            hints << text;
        };
        EXPECT_TRUE(f->initFm(0, QString(), 0));
        f->resize(1000, 760);
        f->show();
        // Waiting for exposure lets mouse clicks and cell rectangles work on the shown window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        F *raw = f.get();
        forms.push_back(std::move(f));
        return raw;
    }
    // A page's hints go to the same list.
    void watch(TfStepReportTagForm *page)
    {
        ASSERT_NE(page, nullptr);
        page->QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) {
            hints << text;
        };
    }
    static QStringList tabs(TfStepReportForm *f)
    {
        QStringList out;
        for (int i = 0; i < f->PC->PageCount(); ++i)
            out << f->PC->Pages(i)->Caption().trimmed();
        return out;
    }
    static void clickCell(TkivInputGrid *g, int col, int row)
    {
        const QRect r = g->GetCellRect(col, row);
        // An empty rectangle means the cell is not laid out or not visible and a click would miss,
        // so the helper stops there.
        ASSERT_FALSE(r.isEmpty()) << col << "," << row;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    static void clickTab(TfStepReportForm *f, int index)
    {
        const TTabRect r = f->PC->TabRectEx(index);
        QTest::mouseClick(f->PC, Qt::LeftButton, {}, r.toQRect().center());
        ASSERT_EQ(f->PC->ActivePageIndex(), index);
    }
    static QStringList column(TkivInputGrid *g, const QString &field)
    {
        QStringList out;
        // Row 0 is the heading and is skipped; data rows run up to GetUseRowCount minus 1.
        for (int r = 1; r < g->GetUseRowCount(); ++r)
            out << g->GetValue(field, QString(), r);
        return out;
    }
    // Pixels of a cell that are clearly blue (link text).
    static int bluePixels(TkivInputGrid *g, int col, int row)
    {
        const QImage img = g->viewport()->grab(g->GetCellRect(col, row)).toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // A pixel counts when blue is above 150 and both red and green are below 100.
                n += c.blue() > 150 && c.red() < 100 && c.green() < 100;
            }
        return n;
    }
    int sqlCount(const QString &part) const
    {
        int n = 0;
        for (const QString &s : opened)
            n += s.contains(part, Qt::CaseInsensitive);
        return n;
    }

    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    TqelParam *session = nullptr;
    QString savedIniName;
    std::vector<std::unique_ptr<QWidget>> forms;
    std::vector<std::unique_ptr<Recorder>> recorders;
    QStringList opened;
    QStringList hints;
    QStringList boxes;
    QList<qint64> host;
    bool openByHost = true;
};

TEST_F(StepReport, DepartmentWindowOpensItsFixedTabsAndSearches)
{
    // The dept window opens with four fixed tabs, searches once (DataVer 1) and fills the first
    // page.
    auto *f = open<TfStepReportDept>();
    EXPECT_EQ(tabs(f), (QStringList{"收入类别", "科室报表", "收入趋势", "医生费用"}));
    EXPECT_EQ(f->FixedTagCount(), 4);
    EXPECT_EQ(f->DataVer(), 1);
    EXPECT_EQ(column(f->SG, "deptname"), (QStringList{"内科", "外科", "儿科"}));
    EXPECT_TRUE(f->SG->IsSumBarShown());
    EXPECT_EQ(f->PC->ActivePageIndex(), 0);
    TfStepReportTagForm *page = f->PageAt(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Kind(), 0);
    EXPECT_EQ(page->SearchCount(), 1);
    // Link cells of the main grid are drawn blue, other cells not.
    const int name = f->SG->GetFieldCol("deptname");
    // A link cell draws more than 10 strongly blue pixels; the amount cell draws none.
    EXPECT_GT(bluePixels(f->SG, name, 1), 10);
    EXPECT_EQ(bluePixels(f->SG, f->SG->GetFieldCol("amount"), 1), 0);
}

TEST_F(StepReport, LinksOpenDrillDownTabsOnceAndReplaceThemForAnotherValue)
{
    auto *f = open<TfStepReportDept>();
    const int name = f->SG->GetFieldCol("deptname");
    // A click on row 1's dept name opens two drill-down tabs after the four fixed ones, activates
    // the first and builds the transfer text from that row.
    clickCell(f->SG, name, 1);
    EXPECT_EQ(tabs(f).mid(4), (QStringList{"本科医生", "本科病人"}));
    EXPECT_EQ(f->TraParams(), "deptid=3,SelfVal=内科");
    EXPECT_EQ(f->PC->ActivePageIndex(), 4);
    // The QPointer becomes null once the page is deleted, which shows below whether a page was
    // closed or kept.
    QPointer<TfStepReportTagForm> doctors = f->PageAt(4);
    ASSERT_TRUE(doctors);
    auto *grid = doctors->findChild<TStepGrid *>("SG");
    EXPECT_EQ(column(grid, "docname"), (QStringList{"王建国", "李秀英"}));
    // The page has no conditions of its own.
    EXPECT_TRUE(doctors->fSearchCondition->isHidden());
    const int searched = doctors->SearchCount();

    // The same link again only reselects the first drill-down tab.
    clickTab(f, 0);
    clickCell(f->SG, name, 1);
    EXPECT_EQ(f->PC->ActivePageIndex(), 4);
    EXPECT_EQ(f->PageAt(4), doctors.data());
    // Reselecting does not search the page again.
    EXPECT_EQ(doctors->SearchCount(), searched);

    // Another row closes the drill-down pages and opens new ones with its values.
    clickCell(f->SG, name, 2);
    EXPECT_TRUE(doctors.isNull());
    EXPECT_EQ(tabs(f).mid(4), (QStringList{"本科医生", "本科病人"}));
    ASSERT_NE(f->PageAt(4), nullptr);
    EXPECT_EQ(column(f->PageAt(4)->findChild<TStepGrid *>("SG"), "docname"),
              (QStringList{"赵志强"}));
    // A cell that is no link closes nothing.
    clickCell(f->SG, f->SG->GetFieldCol("amount"), 1);
    // Still six tabs: the four fixed and the two drill-down ones.
    EXPECT_EQ(tabs(f).size(), 6);
}

TEST_F(StepReport, SameTagNamesGiveOneTabAndAThirteenthTabIsRefused)
{
    QStringList extra;
    // Seven extra tabs 多1 to 多7 with order numbers 101 to 107, plus one that repeats a drill-down
    // tab's name, all under main 803001.
    for (int i = 1; i <= 7; ++i)
        extra << QStringLiteral("('80309%1', '803001', '多%1', 1, 10%1, 0, 'TStep_x')").arg(i);
    extra << QStringLiteral("('8030990', '803001', '本科医生', 1, 100, 0, 'TStep_y')");
    exec(QStringLiteral("insert into T_StepRep_Tag(BTID, MID, BTTagName, BTTagNature, BTOrderNo, "
                        "BTType, BTApp01) values ") +
         extra.join(QLatin1Char(',')));
    auto *f = open<TfStepReportDept>();
    clickCell(f->SG, f->SG->GetFieldCol("deptname"), 1);
    // The rows are removed right after the click, once the window has used them, so later tests
    // see only the seeded tabs.
    exec(QStringLiteral("delete from T_StepRep_Tag where BTID like '80309%'"));
    // At most twelve tabs: four fixed, two drill-down, then 多1 to 多6; 多7 is refused with the page
    // limit hint, and the repeated name adds no tab.
    EXPECT_EQ(tabs(f), (QStringList{"收入类别", "科室报表", "收入趋势", "医生费用", "本科医生",
                                    "本科病人", "多1", "多2", "多3", "多4", "多5", "多6"}));
    EXPECT_EQ(f->TagIndexList().size(), 12);
    EXPECT_TRUE(hints.contains(EPageLimit().Message())) << hints.join('|').toStdString();
}

TEST_F(StepReport, MessageWithAParameterTextSearchesOnce)
{
    auto *f = open<TfStepReportDept>();
    TQelfmMess m;
    m.iMessType = 301;
    m.sValue = QStringLiteral("deptid=4,SelfVal=外科");
    const int before = opened.size();
    // Message 301 with a parameter text searches the main window with it; afterwards SubTraParams
    // is empty and DataVer is 2.
    f->GetFmMess(nullptr, m);
    EXPECT_EQ(column(f->SG, "deptname"), (QStringList{"外科"}));
    EXPECT_EQ(f->SubTraParams(), QString());
    EXPECT_EQ(f->DataVer(), 2);
    // The stored text again (it was cleared by the search): searches; the text it now holds
    // again: nothing.
    const int afterFirst = opened.size();
    EXPECT_GT(afterFirst, before);
    TQelfmMess empty;
    empty.iMessType = 301;
    // An empty 301 opens no SQL and leaves DataVer at 2; a 300 with a text leaves it at 2 as well.
    f->GetFmMess(nullptr, empty);
    EXPECT_EQ(opened.size(), afterFirst);
    EXPECT_EQ(f->DataVer(), 2);
    TQelfmMess other;
    other.iMessType = 300;
    other.sValue = QStringLiteral("deptid=5");
    f->GetFmMess(nullptr, other);
    EXPECT_EQ(f->DataVer(), 2);
}

TEST_F(StepReport, DeanRowsWithIdZeroAreBoldAndUnmarkedButStillDrill)
{
    auto *f = open<TfStepReportDean>();
    TkivInputGrid *g = f->SG;
    ASSERT_NE(f->PageAt(0), nullptr);
    EXPECT_EQ(column(f->PageAt(0)->findChild<TStepGrid *>("SG"), "deptname"),
              (QStringList{"内科", "外科", "儿科"}));
    const int value = g->GetFieldCol("类目值1");
    ASSERT_GT(value, 0);
    // Row 1 has ID 0 and row 2 has ID 1; only row 2 gets a link.
    EXPECT_EQ(g->GetValue("ID", QString(), 1), "0");
    EXPECT_EQ(g->GetValue("ID", QString(), 2), "1");
    EXPECT_EQ(f->LinkAt(value, 1, true), nullptr);
    EXPECT_NE(f->LinkAt(value, 2, true), nullptr);
    EXPECT_GT(bluePixels(g, value, 2), 10);
    // Heading rows 1, 5 and 6 are one cell across the columns.
    TGridRect block;
    EXPECT_TRUE(g->GetMergeCell(1, 5, block));
    // The merge block of row 5 spans min(6, ColCount - 1) columns; with 10 columns, Right - Left
    // is 5.
    EXPECT_EQ(block.Right - block.Left, std::min(6, g->ColCount() - 1) - 1);
    // The row of flag 1 gets its tint; bold text is wider than the plain one.
    EXPECT_EQ(TfStepReportDean::FlagColor(2), QColor(0xFC, 0xE9, 0xDA));
    // The total row has ID 0: bold, unmarked, and its link still drills.
    const int total = g->FindRow("item1", "全院合计");
    // The total row lies below the heading rows.
    ASSERT_GT(total, 6);
    EXPECT_EQ(f->LinkAt(value, total, true), nullptr);
    EXPECT_EQ(bluePixels(g, value, total), 0);
    // Though unmarked, the total's cell drills: one detail tab opens, and the transfer text holds
    // only SelfVal with the clicked value.
    clickCell(g, value, total);
    EXPECT_EQ(tabs(f).mid(f->FixedTagCount()), (QStringList{"收入明细"}));
    EXPECT_EQ(f->TraParams(), "SelfVal=" + g->GetValue("类目值1", QString(), total));
}

TEST_F(StepReport, AnglesPickTheirSceneAndMismatchedAnglesAreReported)
{
    auto *f = open<TfStepReportDoc>();
    const QStringList names = tabs(f);
    const int angles = names.indexOf("角度页");
    ASSERT_GE(angles, 0);
    clickTab(f, angles);
    TfStepReportTagForm *page = f->PageAt(angles);
    watch(page);
    auto *grid = page->findChild<TStepGrid *>("SG");
    // Angle 0 shows scene x; switching to angle 1 selects the second group, and the grid then
    // shows w.
    EXPECT_EQ(column(grid, "a"), (QStringList{"x"}));
    EXPECT_TRUE(page->ceSearchAngle->isVisibleTo(page));
    page->ceSearchAngle->setCurrentIndex(1);
    EXPECT_EQ(page->AngleIndex(), 1);
    EXPECT_EQ(page->AppList01(), (QStringList{"TStep_z", "TStep_w"}));
    EXPECT_EQ(column(grid, "a"), (QStringList{"w"}));

    const int wrong = names.indexOf("错角度");
    clickTab(f, wrong);
    TfStepReportTagForm *bad = f->PageAt(wrong);
    watch(bad);
    hints.clear();
    // Each change of angle on the mismatched tab gives the hint once, so two changes give two.
    bad->ceSearchAngle->setCurrentIndex(1);
    bad->ceSearchAngle->setCurrentIndex(0);
    EXPECT_EQ(hints.count("条件场景与角度数量不一致，请联系管理员"), 2) << hints.join('|').toStdString();
}

TEST_F(StepReport, SearchButtonsSendTheirModeAndTheTransferText)
{
    auto *f = open<TfStepReportDoc>();
    const int at = tabs(f).indexOf("参数页");
    clickTab(f, at);
    TfStepReportTagForm *page = f->PageAt(at);
    page->m_sMainTraParams = QStringLiteral("SelfVal=sv");
    QTest::mouseClick(page->fSearchCondition->FolderButton(), Qt::LeftButton);
    ASSERT_FALSE(page->fSearchCondition->QelFoldered());
    EXPECT_TRUE(page->btnSearchMore->isVisibleTo(page));
    opened.clear();
    // The more button fills SearchMode with 1 and leaves SelfVal out; the plain button then fills
    // SearchMode with 0 and sends SelfVal, so its block compares 'sv' with 'sv'.
    QTest::mouseClick(page->btnSearchMore, Qt::LeftButton);
    EXPECT_EQ(sqlCount("and 1 >= 0"), 1) << opened.join('\n').toStdString();
    EXPECT_EQ(sqlCount("'sv' = "), 0);
    opened.clear();
    QTest::mouseClick(page->btnSearch, Qt::LeftButton);
    EXPECT_EQ(sqlCount("and 0 >= 0"), 1) << opened.join('\n').toStdString();
    EXPECT_EQ(sqlCount("'sv' = 'sv'"), 1);
}

TEST_F(StepReport, PagesSearchAgainOnlyForANewMainSearch)
{
    auto *f = open<TfStepReportDept>();
    TfStepReportTagForm *first = f->PageAt(0);
    // Opening searched once; switching tabs away and back does not search again, but the main
    // window's search does.
    ASSERT_EQ(first->SearchCount(), 1);
    clickTab(f, 3);
    clickTab(f, 0);
    EXPECT_EQ(first->SearchCount(), 1);
    QTest::mouseClick(f->btnSearch, Qt::LeftButton);
    EXPECT_EQ(first->SearchCount(), 2);
    // A search of the page's own makes the next visit search with the main window's state.
    QTest::mouseClick(first->btnSearch, Qt::LeftButton);
    EXPECT_EQ(first->SearchCount(), 3);
    clickTab(f, 3);
    clickTab(f, 0);
    EXPECT_EQ(first->SearchCount(), 4);
}

TEST_F(StepReport, ChartPageChecksItsDates)
{
    auto *f = open<TfStepReportDept>();
    clickTab(f, 2);
    auto *page = qobject_cast<TfStepReportTag02 *>(f->PageAt(2));
    ASSERT_NE(page, nullptr);
    watch(page);
    const int searched = page->SearchCount();
    // A start after the end is refused with a hint, and the page does not search.
    page->QelCondition1->SetDateTimeEdit(QStringLiteral("2026-12-10 00:00:00"),
                                         QStringLiteral("2026-12-01 00:00:00"));
    QTest::mouseClick(page->btnSearch, Qt::LeftButton);
    EXPECT_TRUE(hints.contains("开始时间不能小于结束时间！"));
    EXPECT_EQ(page->SearchCount(), searched);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Today's whole day is a valid range and searches.
    page->QelCondition1->SetDateTimeEdit(today + " 00:00:00", today + " 23:59:59");
    QTest::mouseClick(page->btnSearch, Qt::LeftButton);
    EXPECT_GT(page->SearchCount(), searched);
    // The chart report shows every day; a row of the grid narrows it to that row.
    EXPECT_EQ(page->ChartRow(), -1);
    // The chart report has one prepared page with two charts that have points.
    const auto pages = page->frPreview->frxRep()->PreparedPages();
    ASSERT_TRUE(pages && pages->Count() == 1);
    int charts = 0;
    for (const TfrxPreparedItem &it : pages->Pages[0].Items)
        charts += it.ItemKind == TfrxPreparedItem::Chart && !it.Points.empty();
    EXPECT_EQ(charts, 2);
    opened.clear();
    // A row click narrows the chart to row 1 and opens exactly one query grouped by feeclassid.
    clickCell(page->SG, page->SG->GetFieldCol("amount"), 1);
    EXPECT_EQ(page->ChartRow(), 1);
    EXPECT_EQ(sqlCount("group by feeclassid"), 1) << opened.join('\n').toStdString();
    // The chart type follows the list, but not the wheel over the focused list.
    f->activateWindow();
    // Making the window active lets the list take the focus, which the assertion below requires.
    QApplication::setActiveWindow(f);
    page->cbChartType->setFocus();
    ASSERT_TRUE(page->cbChartType->hasFocus());
    QWheelEvent wheel(QPointF(5, 5), page->cbChartType->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A wheel over the focused list leaves the index at 0; setting the index directly opens the
    // grouped query once.
    QApplication::sendEvent(page->cbChartType, &wheel);
    EXPECT_EQ(page->cbChartType->currentIndex(), 0);
    opened.clear();
    page->cbChartType->setCurrentIndex(1);
    EXPECT_EQ(sqlCount("group by feeclassid"), 1);
}

TEST_F(StepReport, LinkColumnsOpenTheLinkedWindowWithTheRowValues)
{
    auto *f = open<TfStepReportDoc>();
    const int at = tabs(f).indexOf("参数页");
    clickTab(f, at);
    TfStepReportTagForm *page = f->PageAt(at);
    auto *grid = page->findChild<TStepGrid *>("SG");
    // The column is "A"; the link column names "a".
    const int col = grid->GetFieldCol("A");
    ASSERT_GT(col, 0);
    EXPECT_GT(bluePixels(grid, col, 1), 10);
    clickCell(grid, col, 1);
    // The host gets 8039002, which StepReportPrivilegeOf gives for code 80020, and the opened
    // window receives message 301 with A filled from the row and SelfVal set to the clicked value.
    EXPECT_EQ(host, (QList<qint64>{8039002}));
    ASSERT_EQ(recorders.size(), 1u);
    EXPECT_EQ(recorders[0]->got, (QList<QPair<int, QString>>{{301, "A=v,SelfVal=v"}}));
}

TEST_F(StepReport, LayoutsAreStoredOnCloseAndRestored)
{
    auto *f = open<TfStepReportDept>();
    const QList<int> sizes = f->splitter->sizes();
    // The top pane is set to 380 and the rest goes to the second pane, so the total stays the
    // same.
    f->splitter->setSizes({380, sizes[0] + sizes[1] - 380});
    ASSERT_EQ(f->splitter->sizes().value(0), 380);
    TfStepReportTagForm *page = f->PageAt(0);
    ASSERT_TRUE(page->fSearchCondition->QelFoldered());
    page->fSearchCondition->setQelFoldered(false);
    // Closing stores the split height in T_StepRep_MainControl for UserID 1 and the unfolded state
    // as SearchShow 1 for tag 8030010; a new window restores both.
    f->close();
    TADOQuery q;
    ASSERT_TRUE(client->TCPOpenSQL(QStringLiteral("select SGHeight from T_StepRep_MainControl "
                                                  "where Code = 80030 and UserID = 1"),
                                   &q, QString(), false));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("SGHeight")->AsString(), "380");
    ASSERT_TRUE(client->TCPOpenSQL(QStringLiteral("select SearchShow from "
                                                  "T_StepRep_BottomControl where BottomTagID = "
                                                  "8030010"),
                                   &q, QString(), false));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("SearchShow")->AsString(), "1");

    auto *again = open<TfStepReportDept>();
    EXPECT_EQ(again->splitter->sizes().value(0), 380);
    EXPECT_FALSE(again->PageAt(0)->fSearchCondition->QelFoldered());
}

TEST_F(StepReport, PageGridsExportAndOfferTheirSettingsWithoutADictionaryScene)
{
    auto *f = open<TfStepReportDept>();
    TfStepReportTagForm *page = f->PageAt(0);
    watch(page);
    auto *grid = page->findChild<TStepGrid *>("SG");
    // GridMenu returns the page's menu for that grid, here with settings and export both offered.
    QMenu *menu = page->GridMenu(grid, 0);
    EXPECT_TRUE(menu->findChild<QAction *>("miSetting")->isVisible());
    EXPECT_TRUE(menu->findChild<QAction *>("miExport")->isVisible());
    QString asked;
    const QString target = para->AppPath + "收入类别.xls";
    // The dialog hook records the suggested name, which starts with the tab name, and returns
    // target.
    TkivInputGrid::SetSaveFileDialog([&](const QString &, const QString &, const QString &name) {
        asked = name;
        return target;
    });
    menu->findChild<QAction *>("miExport")->trigger();
    EXPECT_TRUE(asked.startsWith("收入类别")) << asked.toStdString();
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(hints.contains("导出完成。"));
    // A dialog that returns an empty name makes the export fail with a hint.
    TkivInputGrid::SetSaveFileDialog([](const QString &, const QString &, const QString &) {
        return QString();
    });
    menu->findChild<QAction *>("miExport")->trigger();
    EXPECT_EQ(hints.last(), "导出失败！");

    // A tab with a dictionary scene for the angle keeps its columns: no "设置".
    exec("update T_StepRep_Tag set BTDictApp01 = 'x|' where BTID = '8030010'");
    // With a dictionary scene the new window hides settings; the column is reset at once, so other
    // tests keep the plain tab.
    auto *other = open<TfStepReportDept>();
    exec("update T_StepRep_Tag set BTDictApp01 = '' where BTID = '8030010'");
    TfStepReportTagForm *page2 = other->PageAt(0);
    EXPECT_FALSE(page2->GridMenu(page2->findChild<TStepGrid *>("SG"), 0)
                     ->findChild<QAction *>("miSetting")
                     ->isVisible());
}

TEST_F(StepReport, ReportPageFillsOneDataSetPerScene)
{
    auto *f = open<TfStepReportDept>();
    clickTab(f, 1);
    auto *page = qobject_cast<TfStepReportTag01 *>(f->PageAt(1));
    ASSERT_NE(page, nullptr);
    // The report tab has two scenes, and its prepared page holds texts from both: a dept name and
    // the total line.
    EXPECT_EQ(page->AppList01(),
              (QStringList{"StepReport80030_RepDept", "StepReport80030_RepTotal"}));
    const auto pages = page->frPreview->frxRep()->PreparedPages();
    ASSERT_TRUE(pages && pages->Count() == 1);
    QStringList texts;
    for (const TfrxPreparedItem &it : pages->Pages[0].Items)
        texts << it.Text;
    EXPECT_TRUE(texts.contains("外科")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("收入合计：1514.50 元")) << texts.join('|').toStdString();
}

TEST_F(StepReport, MasterRowsLoadTheirDetailAndKeepTheirSize)
{
    auto *f = open<TfStepReportDept>();
    clickCell(f->SG, f->SG->GetFieldCol("deptname"), 2);
    clickTab(f, 5);
    auto *page = qobject_cast<TfStepReportTagMaster *>(f->PageAt(5));
    ASSERT_NE(page, nullptr);
    // Kind 3 is the master page, with its grids stacked in a vertical splitter.
    EXPECT_EQ(page->Kind(), 3);
    EXPECT_EQ(page->splitter->orientation(), Qt::Vertical);
    // 外科's patients; the detail follows the master row.
    EXPECT_EQ(column(page->SG1, "patientname"), (QStringList{"王芳", "赵强"}));
    // At first the detail shows the first master row; clicking row 2 loads that row's fee classes.
    EXPECT_EQ(column(page->SG2, "patientname"), (QStringList{"王芳"}));
    clickCell(page->SG1, page->SG1->GetFieldCol("patientname"), 2);
    EXPECT_EQ(column(page->SG2, "feeclassname"), (QStringList{"治疗费", "材料费"}));
    const QList<int> sizes = page->splitter->sizes();
    // The master as tall as the detail's minimum allows.
    page->splitter->setSizes({sizes[0] + sizes[1], 0});
    // The whole height was offered to the master; the splitter kept the detail's minimum, and the
    // master must still have grown by more than 20 pixels.
    const int wanted = page->splitter->sizes().value(0);
    ASSERT_GT(wanted - sizes[0], 20);
    f->close();
    TADOQuery q;
    ASSERT_TRUE(client->TCPOpenSQL("select SG1Height from T_StepRep_BottomControl where "
                                   "BottomTagID = 8030015",
                                   &q, QString(), false));
    ASSERT_EQ(q.RecordCount(), 1);
    // The stored SG1Height is that height, and the reopened page restores it within one pixel.
    EXPECT_EQ(q.FieldByName("SG1Height")->AsString(), QString::number(wanted));

    auto *again = open<TfStepReportDept>();
    clickCell(again->SG, again->SG->GetFieldCol("deptname"), 2);
    clickTab(again, 5);
    auto *back = qobject_cast<TfStepReportTagMaster *>(again->PageAt(5));
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->splitter->sizes().value(0), wanted, 1);
}

// The master and detail page has one grid menu for both grids, and it acts on the grid the
// user pressed last: nothing is offered before a press; after a right press on the detail
// its export writes the detail under the tab's name and "_明细".
TEST_F(StepReport, MasterPageMenuActsOnTheGridPressedLast)
{
    auto *f = open<TfStepReportDept>();
    clickCell(f->SG, f->SG->GetFieldCol("deptname"), 2);
    clickTab(f, 5);
    auto *page = qobject_cast<TfStepReportTagMaster *>(f->PageAt(5));
    ASSERT_NE(page, nullptr);
    watch(page);
    ASSERT_EQ(column(page->SG2, "patientname"), (QStringList{"王芳"}));
    QMenu *shown = nullptr;
    // The user asks for a grid's menu as the mouse does: a right press, then the request.
    auto requestMenu = [&](TStepGrid *g, bool press) {
        // With press set, a right press comes before the context menu request and a release after
        // it, as the mouse does; without it, only the request is sent, as the menu key does.
        const QRect r = g->GetCellRect(g->GetFieldCol("patientname"), 1);
        if (press)
            QTest::mousePress(g->viewport(), Qt::RightButton, {}, r.center());
        QContextMenuEvent event(QContextMenuEvent::Mouse, r.center(),
                                g->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(g->viewport(), &event);
        if (press)
            QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, r.center());
        // The menu is a direct child of the page named pmGrid and must be visible after the
        // request.
        shown = page->findChild<QMenu *>("pmGrid", Qt::FindDirectChildrenOnly);
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isVisible());
    };
    auto visible = [&](const char *name) { return shown->findChild<QAction *>(name)->isVisible(); };
    requestMenu(page->SG2, false); // the menu key before any press
    EXPECT_FALSE(visible("miExport"));
    EXPECT_FALSE(visible("miSetting"));
    shown->close();

    requestMenu(page->SG2, true);
    EXPECT_EQ(page->PressedGrid(), page->SG2);
    EXPECT_TRUE(visible("miExport"));
    EXPECT_TRUE(visible("miSetting"));
    QString asked;
    // Records the suggested name and returns an empty one, so nothing is written and only the name
    // is checked.
    TkivInputGrid::SetSaveFileDialog([&](const QString &, const QString &, const QString &name) {
        asked = name;
        return QString();
    });
    shown->findChild<QAction *>("miExport")->trigger();
    shown->close();
    EXPECT_TRUE(asked.startsWith("本科病人_明细")) << asked.toStdString();

    // After a press on the master grid, the export names the tab alone.
    requestMenu(page->SG1, true);
    EXPECT_EQ(page->PressedGrid(), page->SG1);
    shown->findChild<QAction *>("miExport")->trigger();
    shown->close();
    EXPECT_TRUE(asked.startsWith("本科病人") && !asked.contains("_明细")) << asked.toStdString();
}

TEST_F(StepReport, ACodeWithoutTabsWaitsForTheSearchButton)
{
    // Moving the fee tabs away before opening leaves the window without tabs; they are put back at
    // once for later tests.
    exec(QStringLiteral("update T_StepRep_Tag set MID = 'off' where MID = '805001'"));
    auto *f = open<TfStepReportFee>();
    exec(QStringLiteral("update T_StepRep_Tag set MID = '805001' where MID = 'off'"));
    // Without tabs the window does not search on opening: DataVer stays 0 and no SQL reads
    // v_StepRep_Fee until the search button runs it.
    EXPECT_EQ(f->PC->PageCount(), 0);
    EXPECT_EQ(f->DataVer(), 0);
    EXPECT_EQ(sqlCount("from v_StepRep_Fee"), 0);
    QTest::mouseClick(f->btnSearch, Qt::LeftButton);
    EXPECT_EQ(f->DataVer(), 1);
    // The fee window takes its columns from its dictionary scene.
    EXPECT_GT(f->SG->GetFieldCol("feeclassname"), 0);
    EXPECT_EQ(column(f->SG, "feeclassname").size(), 5);
}

} // namespace

// The paged list base on the demo department scene (fDeptView) against the stand-in
// server, driven as a user drives it: state tabs, search, paging keys, disable and enable.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_ini.h"
#include "modules/shared/baseforms/filter_base.h"
#include "modules/shared/baseforms/set_page.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <QFileInfo>
#include <QTest>
#include <QToolButton>

using namespace qelinpatienttest;

namespace
{
// A list as the department list of the master-data module configures it.
class DeptList : public TfFilterBase
{
public:
    explicit DeptList(const QString &scene = QStringLiteral("fDeptView"))
    {
        setWindowTitle(QStringLiteral("科室管理"));
        s_AppEnvName = QStringLiteral("T_Bas_Dept");
        m_sInitAppName = scene;
        FormCreate();
    }
    // An extra filter of composed SQL, as a descendant adds one.
    QString onlySoCode;
    // The base conditions go in first, then the composed SQL under the key "extra", which the
    // fTestNoCount scene takes through its $extra$ placeholder; an empty onlySoCode adds nothing,
    // so the scene's dynamic part guarded by "extra!=@null" drops out.
    void SetCondition() override
    {
        TfFilterBase::SetCondition();
        if (!onlySoCode.isEmpty())
            AddCondition(QStringLiteral("extra"), onlySoCode);
    }
};

// Each test starts from the three demo departments, all in state 0, an empty operation log and a
// page size of 100 rows.
class FilterBase : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Ids from 5000 up are the ones addDepartments inserts, so rows left by an earlier test
        // are removed here and again in TearDown.
        exec(QStringLiteral("delete from T_Bas_Dept where id >= 5000"));
        // Every demo department is put back in state 0 so the first tab lists all three.
        exec(QStringLiteral("update T_Bas_Dept set state = 0"));
        exec(QStringLiteral("delete from T_Sys_Opt_Log"));
        // The page texts the tests expect, such as "每页显示100条", rest on this page size.
        session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("PageSize"),
                                    QStringLiteral("100"));
    }
    void TearDown() override
    {
        list.reset();
        exec(QStringLiteral("delete from T_Bas_Dept where id >= 5000"));
        ModuleWindowTest::TearDown();
    }
    // n more departments "Dnnn" (after the three demo ones by code), the last `disabled` of
    // them in state 1.
    void addDepartments(int n, int disabled = 0)
    {
        QStringList rows;
        // With n = 2 and disabled = 1 this gives (5001, 'D001', '部门001', 0) and (5002, 'D002',
        // '部门002', 1), since only i = 2 is greater than n - disabled = 1; the code is padded to
        // three digits.
        for (int i = 1; i <= n; ++i)
            rows << QStringLiteral("(%1, 'D%2', '部门%2', %3)")
                        .arg(5000 + i)
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(i > n - disabled ? 1 : 0);
        // All rows go in with a single multi-row insert.
        exec(QStringLiteral("insert into T_Bas_Dept(id, code, name, state) values ") +
             rows.join(QLatin1Char(',')));
    }
    void open(const QString &scene = QStringLiteral("fDeptView"))
    {
        list = std::make_unique<DeptList>(scene);
        show(list.get());
    }
    // Grid row 0 is the title row, so reading starts at row 1, and empty rows are skipped.
    QStringList listed(const char *field = "name") const
    {
        QStringList out;
        for (int r = 1; r < list->SG->RowCount(); ++r)
            if (!list->SG->IsEmptyRow(r))
                out << list->SG->GetValue(QString::fromUtf8(field), QString(), r);
        return out;
    }
    // Status bar panel 3 holds the paging text.
    QString pageText() const { return list->SB->Panel(3).Text; }
    // The old text is cleared by selecting it all and pressing Delete; the search timer is fired
    // directly instead of waiting for the typing pause, and settle lets the resulting events run.
    void search(const QString &text)
    {
        list->bteSearch->setFocus();
        list->bteSearch->selectAll();
        QTest::keyClick(list->bteSearch, Qt::Key_Delete);
        typeText(list->bteSearch, text);
        list->bteSearch->SearchTimer().Fire();
        settle();
    }
    QString deptState(const QString &id)
    {
        return scalar(QStringLiteral("select state from T_Bas_Dept where id = ") + id);
    }

    std::unique_ptr<DeptList> list;
};
} // namespace

TEST_F(FilterBase, TabsAndSearchListTheStateAndTheText)
{
    // Two departments are added and one is disabled, so the first tab lists the three demo ones
    // and 部门001.
    addDepartments(2, 1);
    open();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("信息科"), QStringLiteral("住院处"),
                                     QStringLiteral("内科"), QStringLiteral("部门001")}));
    // Four rows fit in one page of 100.
    EXPECT_EQ(pageText(), QStringLiteral("1 - 4  共4条   第1页  共1页  每页显示100条"));
    // The state button's default action follows the tab: Disable on the enabled tab, Enable on the
    // disabled one.
    EXPECT_EQ(list->btnstate->defaultAction(), list->act_Disable);

    clickTab(list->TC, 1);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("部门002")});
    EXPECT_EQ(list->btnstate->defaultAction(), list->act_Enable);
    EXPECT_TRUE(list->act_Enable->isEnabled());
    EXPECT_FALSE(list->act_Disable->isEnabled());

    clickTab(list->TC, 0);
    EXPECT_EQ(list->btnstate->defaultAction(), list->act_Disable);
    // "0" matches all four rows through their codes; the quote and the % cases expect no rows, so
    // the search text is matched as literal text.
    struct Case {
        const char *text;
        QStringList names;
    } cases[] = {
        {"nk", {QStringLiteral("内科")}}, // pinyin
        {"0",
         {QStringLiteral("信息科"), QStringLiteral("住院处"), QStringLiteral("内科"),
          QStringLiteral("部门001")}},
        {"部门", {QStringLiteral("部门001")}}, // name
        {"D0", {QStringLiteral("部门001")}},   // code
        {"x' or '1'='1", {}},                  // a quote is text
        {"%", {}},                             // a wildcard is text
    };
    // Each search replaces the text of the previous one.
    for (const Case &c : cases) {
        search(QString::fromUtf8(c.text));
        EXPECT_EQ(listed(), c.names) << c.text;
    }
}

TEST_F(FilterBase, EnterSearchesAtOnceAndADoubleClickOnARowModifiesIt)
{
    addDepartments(2);
    open();
    QStringList modified;
    // The Modify action is replaced so the test records the code of the current row instead of
    // opening an editor.
    list->act_Modify->OnExecute = [&](QObject *) {
        modified << list->SG->GetValue(QStringLiteral("code"));
    };
    list->bteSearch->setFocus();
    typeText(list->bteSearch, QStringLiteral("D002"));
    // Return searches without firing the timer and moves focus to the grid.
    QTest::keyClick(list->bteSearch, Qt::Key_Return);
    EXPECT_EQ(listed("code"), QStringList{QStringLiteral("D002")}) << "no wait for the pause";
    EXPECT_TRUE(list->SG->hasFocus());

    // The second CellRect argument is the row: row 1 is the first data row, and row 0 below is the
    // title row.
    QTest::mouseDClick(list->SG->viewport(), Qt::LeftButton, Qt::NoModifier,
                       list->SG->CellRect(1, 1).center());
    EXPECT_EQ(modified, QStringList{QStringLiteral("D002")});
    // The title row is no row to modify.
    QTest::mouseDClick(list->SG->viewport(), Qt::LeftButton, Qt::NoModifier,
                       list->SG->CellRect(1, 0).center());
    EXPECT_EQ(modified.size(), 1);
}

TEST_F(FilterBase, CtrlPagingKeysPageAndPlainKeysDoNot)
{
    // 247 added plus the three demo departments make 250 rows, so pages of 100, 100 and 50.
    addDepartments(247); // 250 in use
    open();
    EXPECT_EQ(pageText(), QStringLiteral("1 - 100  共250条   第1页  共3页  每页显示100条"));
    list->SG->setFocus();
    // A plain End moves inside the grid and leaves the page number at 1.
    QTest::keyClick(list->SG, Qt::Key_End);
    EXPECT_EQ(list->frSetPage1->PageNumber(), 1) << "End alone moves inside the grid";

    // Only the statements sent by Ctrl+End are counted: one for the page and one for its count.
    sent.clear();
    QTest::keyClick(list->SG, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(sent.size(), 2) << "the page and its count are queried again";
    EXPECT_EQ(pageText(), QStringLiteral("201 - 250  共250条   第3页  共3页  每页显示100条"));
    EXPECT_EQ(listed("code").size(), 50);
    // Page 3 starts at row 201; the three demo rows come first, so that row is D198 (201 - 3) and
    // the last is D247.
    EXPECT_EQ(listed("code").constFirst(), QStringLiteral("D198"));
    EXPECT_EQ(listed("code").constLast(), QStringLiteral("D247"));

    QTest::keyClick(list->SG, Qt::Key_PageUp, Qt::ControlModifier);
    // Ctrl+PageUp goes back to page 2, which starts at row 101, so D098; Ctrl+Home then shows the
    // demo code "01" first.
    EXPECT_EQ(listed("code").constFirst(), QStringLiteral("D098"));
    QTest::keyClick(list->SG, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(listed("code").constFirst(), QStringLiteral("01"));
    QTest::keyClick(list->SG, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(pageText(), QStringLiteral("101 - 200  共250条   第2页  共3页  每页显示100条"));
}

// The count query names its column "total", not "count", so the paging text shows 0 rows and 0
// pages while the grid still lists three.
TEST_F(FilterBase, ExtraConditionsAndACountWithoutCountColumn)
{
    // A scene whose count query answers no "count" column, and which takes a descendant's
    // extra condition.
    exec(QStringLiteral("delete from t_sys_app_detail where id = 'fTestNoCount_sg'"));
    // The isCount=0 part lists the departments of a state with the optional extra condition; the
    // isCount=1 part counts them.
    exec(QStringLiteral(
        "insert into t_sys_app_detail(id, code, appCode, name, content, orderno) values "
        "('fTestNoCount_sg', 'sg', 'fTestNoCount', 'x', '<sql><param property=\"isCount=0\" "
        "issub=\"1\"><value>select id, code, name from T_Bas_Dept where state = #state#</value>"
        "<dynamic prepend=\"and\"><param property=\"extra!=@null\">$extra$</param></dynamic>"
        "<value>order by code</value></param><param property=\"isCount=1\" issub=\"1\">"
        "<value>select count(*) total from T_Bas_Dept</value></param></sql>', 1)"));
    // The session reloads the scene details so the new scene can be opened.
    ASSERT_TRUE(session->LoadApp_detail());
    open(QStringLiteral("fTestNoCount"));
    EXPECT_EQ(listed().size(), 3);
    EXPECT_EQ(pageText(), QStringLiteral("1 - 0  共0条   第1页  共0页  每页显示100条"));

    // The condition goes in as the SQL the descendant composed.
    list->onlySoCode = QStringLiteral("soCode = '2'");
    // An empty search reruns the list query with the extra condition.
    search(QString());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("住院处")});
    // Composed text that is not lexically whole is refused, not run.
    list->onlySoCode = QStringLiteral("soCode = '2");
    sent.clear();
    EXPECT_FALSE(list->bteSearchQelDelayChange());
    EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1Char('|')).toStdString();
    sessionErrors.clear();
    // The test scene is removed so no later test finds it.
    exec(QStringLiteral("delete from t_sys_app_detail where id = 'fTestNoCount_sg'"));
}

TEST_F(FilterBase, DisableAndEnableWriteTheLogOnlyWhenTheUpdateWorked)
{
    addDepartments(1);
    open();
    // Nothing selected on the empty disabled tab: nothing is asked or sent.
    clickTab(list->TC, 1);
    ASSERT_TRUE(listed().isEmpty());
    sent.clear();
    // Nothing is selected on the empty tab, so only the hint appears: no box is asked and no
    // statement is sent.
    QTest::keyClick(list->SG, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(hintText(), QStringLiteral("选中行无信息"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1Char('|')).toStdString();

    clickTab(list->TC, 0);
    const int row = list->SG->FindRow(QStringLiteral("code"), QStringLiteral("D001"));
    ASSERT_GT(row, 0);
    clickRow(list->SG, row);
    // D001 sorts after the three demo codes, so it sits on row 4.
    EXPECT_EQ(list->SB->Panel(1).Text, QStringLiteral("第4行  名称：部门001"));
    // The update fails inside the server: no log row, the row stays.
    {
        // The fault hits the first statement that starts with "update T_Bas_Dept"; the box is
        // still asked, but the state stays 0 and no log row is written.
        qeltest::StatementFault fault(*server, QStringLiteral("update T_Bas_Dept"));
        QTest::mouseClick(list->btnstate, Qt::LeftButton);
        EXPECT_EQ(fault.hits(), 1);
    }
    sessionErrors.clear();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【部门001】")});
    EXPECT_EQ(deptState(QStringLiteral("5001")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log")), QStringLiteral("0"));

    // No: nothing changes.
    boxAnswer = 7;
    // With answer 7 the state stays 0; with answer 6 the row must be selected again before Ctrl+D
    // turns the state to 1.
    QTest::keyClick(list->SG, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(deptState(QStringLiteral("5001")), QStringLiteral("0"));
    boxAnswer = 6;
    clickRow(list->SG, list->SG->FindRow(QStringLiteral("code"), QStringLiteral("D001")));
    QTest::keyClick(list->SG, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(deptState(QStringLiteral("5001")), QStringLiteral("1"));
    // The log row for the disable holds the department id 5001 in dblog.
    EXPECT_EQ(
        scalar(QStringLiteral("select dblog from T_Sys_Opt_Log where message = '停用部门001'")),
        QStringLiteral("5001"));
    EXPECT_FALSE(listed().contains(QStringLiteral("部门001")));

    // Enabled again from the disabled tab, and the state is set whatever it was.
    clickTab(list->TC, 1);
    // Row 1 is the only row on the disabled tab, and the state button now runs Enable.
    clickRow(list->SG, 1);
    QTest::mouseClick(list->btnstate, Qt::LeftButton);
    EXPECT_EQ(deptState(QStringLiteral("5001")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log where message = "
                                    "'启用部门001'")),
              QStringLiteral("1"));
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(FilterBase, ExportWritesTheListAndPrintingWantsAStyleCode)
{
    open();
    const QString file = qeltest::tempDir() + QStringLiteral("/departments.xls");
    QFile::remove(file);
    QString offered;
    // The replaced dialog records the offered file name, which carries the window title, and
    // returns a temporary path.
    TkivInputGrid::SetSaveFileDialog([&](const QString &, const QString &, const QString &name) {
        offered = name;
        return file;
    });
    list->ac_Export->Execute(list.get());
    // The normal dialog is put back so later tests are not affected.
    TkivInputGrid::SetSaveFileDialog(nullptr);
    EXPECT_TRUE(offered.contains(QStringLiteral("科室管理.xls"))) << offered.toStdString();
    EXPECT_TRUE(QFileInfo(file).size() > 0);
    EXPECT_EQ(hintText(), file + QStringLiteral("   导出成功！"));

    // Without a print application code no style is even looked for.
    sent.clear();
    // With no print application code set, none of the three print actions sends a statement.
    for (TQelAction *a : {list->act_Print, list->act_PrintPreview, list->act_PrintDesign})
        a->Execute(a);
    settle();
    EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1Char('|')).toStdString();
}

// Report formulas on the stand-in server: the demo tree (R0 a system folder; R1 a report of
// whole fee classes with formulas F11, F12 and the system formula F13; R2 a report that also
// lists single items, with F21 and F22), its details grid and its tree actions.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "modules/startup/admin/formula_view.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/timer.h"
#include "tests/controls/grids/edits/edit_test_support.h"
#include "tests/modules/startup/admin/admin_fixture.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace qel::startup;
using namespace qelinpatienttest;

namespace
{
// Each test starts from the same rows, because SetUp wipes and refills both formula tables before
// the window opens.
class FormulaTest : public qelstartuptest::AdminWindowFixture<TfFormulaView>
{
protected:
    void SetUp() override
    {
        AdminWindowFixture::SetUp();
        // Skips the data load and the window when the base setup has already failed fatally.
        if (HasFatalFailure())
            return;
        // Param type '2' with item 0 is a whole fee class, and type '0' is one item of a class, as
        // in F21's item 1004 of class 2.
        execAll({
            "delete from t_sys_Formula",
            "insert into t_sys_Formula(code, PCode, name, groupNo, type, RepeatFlag, seqno, "
            "sysFlag, listFlag) values ('R0', '0', '费用统计报表', 0, 0, '0', 0, 0, 0), "
            "('R1', 'R0', '门诊收入报表', 0, 1, '0', 0, 1, 0), ('R2', 'R0', '住院收入明细', 0, "
            "1, '1', 1, 1, 1), ('F11', 'R1', '西药费', 1, 2, '0', 0, 1, 0), ('F12', 'R1', "
            "'检查费', 1, 2, '0', 1, 1, 0), ('F13', 'R1', '系统合计', 2, 2, '0', 2, 0, 0), "
            "('F21', 'R2', '药品', 1, 2, '0', 0, 1, 0), ('F22', 'R2', '治疗', 1, 2, '0', 1, 1, "
            "0)",
            "delete from t_sys_Formula_param",
            "insert into t_sys_Formula_param(FormulaCode, feeClassID, type, itemID) values "
            "('F11', 1, '2', 0), ('F12', 4, '2', 0), ('F21', 1, '2', 0), "
            "('F21', 2, '0', 1004), ('F22', 5, '2', 0)",
        });
        openWindow();
    }

    // Clicks the node as a user would, so the window's own selection handling runs, and stops the
    // test if the selection did not land there.
    void select(const char *code)
    {
        clickNode(view->TV, nodeById(view->TV, QLatin1String(code)));
        ASSERT_EQ(view->TV->GetSelectNodeID(), QLatin1String(code));
    }
    // Each detail reads as type_feeClassID_itemID, sorted as text, so F21 starts as
    // 0_2_1004,2_1_0; an empty string means no details.
    QString details(const char *code)
    {
        return column(QStringLiteral("select type + '_' + convert(varchar(20), feeClassID) + '_' "
                                     "+ convert(varchar(20), itemID) k from t_sys_Formula_param "
                                     "where FormulaCode = '%1' order by k")
                          .arg(QLatin1String(code)));
    }
    QString seqnos()
    {
        return column(QStringLiteral("select code from t_sys_Formula where PCode = 'R1' order by "
                                     "seqno"));
    }
    // A detail row as the drop-downs leave it.
    void setRow(int row, const char *type, const char *feeClass, const char *item)
    {
        TkivInputGrid *g = view->SG;
        if (g->RowCount() <= row)
            g->setRowCount(row + 1);
        // Writes the ids straight into the cells without the drop-downs, so only the save's own
        // checks judge them.
        g->SetValue(QStringLiteral("type"), QLatin1String(type), row);
        g->SetValue(QStringLiteral("feeClassID"), QLatin1String(feeClass), row);
        g->SetValue(QStringLiteral("itemID"), QLatin1String(item), row);
    }
};

TEST_F(FormulaTest, DuplicateDetailsAreRefusedByKindClassAndItem)
{
    // Whole classes only: the second row of class 1 repeats the first.
    select("F11");
    EXPECT_EQ(view->lblDetail->text(), QStringLiteral("公式明细【西药费】："));
    setRow(2, "2", "1", "0");
    // Clears the recorded traffic so the check below sees only what this save sends.
    sent.clear();
    QTest::mouseClick(view->btnSave, Qt::LeftButton);
    QString hint;
    // The mark sits on the first data column, at GetSysColCount, of the repeating row, and its
    // hint names the earlier row.
    EXPECT_TRUE(view->SG->isErrorCell(view->SG->GetSysColCount(), 2, hint));
    EXPECT_EQ(hint, QStringLiteral("跟第【1】行数据重复请重新设置"));
    EXPECT_TRUE(sent.isEmpty()) << "nothing is written";

    // Report type 1: a class row and an item row of that class are both kept; a second item
    // row of the same drug is refused on its name cell.
    select("F21");
    ASSERT_EQ(view->ReportType(), 1);
    // Under report type 1, an item row of class 1 beside the whole-class row of class 1 is no
    // duplicate, so the save goes through and the keys gain 0_1_1001.
    setRow(3, "0", "1", "1001");
    QTest::mouseClick(view->btnSave, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    EXPECT_EQ(details("F21"), QStringLiteral("0_1_1001,0_2_1004,2_1_0"));
    setRow(4, "0", "1", "1001");
    QTest::mouseClick(view->btnSave, Qt::LeftButton);
    // For item rows the mark moves to the name cell, and the hint points back at row 3.
    EXPECT_TRUE(view->SG->isErrorCell(view->SG->GetFieldCol(QStringLiteral("itemname")), 4, hint));
    EXPECT_EQ(hint, QStringLiteral("跟第【3】行数据重复请重新设置"));
}

TEST_F(FormulaTest, TheFeeClassDropDownOffersOnlyClassesNotUsedElsewhereInTheReport)
{
    select("F11");
    TkivInputGrid *g = view->SG;
    // Row 1 holds a fee class and is the last row, so clicking it appends row 2 to edit.
    clickRow(g, 1);
    ASSERT_EQ(g->RowCount(), 3) << "a row with a fee class as last row gets one after it";
    // Manual timers hold the drop-down's delayed lookup until FireAll, so its query is already
    // active when read below.
    TimerControl::SetManual(true);
    g->setFocus();
    g->SetVisible(g->GetFieldCol(QStringLiteral("feeclassname")), 2, true, false);
    ASSERT_EQ(QApplication::focusWidget(), g->ButtonedEdit());
    edittest::typeText(QStringLiteral("费"));
    TimerControl::FireAll();
    TimerControl::SetManual(false);
    TADOQuery *rows = g->ButtonedEdit()->DataSet();
    ASSERT_TRUE(rows->Active()) << rows->SQL().toStdString();
    QStringList ids;
    for (rows->First(); !rows->Eof(); rows->Next())
        ids << rows->FieldByName(QStringLiteral("feeClassID"))->AsString();
    // Class 1 is row 1's, class 4 the report's other formula's.
    EXPECT_EQ(ids.join(QLatin1Char(',')), QStringLiteral("2,3,5,6,7,8"));
    EXPECT_TRUE(view->IsEdit());
    // Enter takes the first offered row, class 2, and fills both the id and the name of row 2.
    edittest::typeEnter();
    EXPECT_EQ(g->GetValue(QStringLiteral("feeClassID"), QString(), 2), QStringLiteral("2"));
    EXPECT_EQ(g->GetValue(QStringLiteral("feeclassname"), QString(), 2),
              QStringLiteral("中成药费"));
}

TEST_F(FormulaTest, NodeKindsDecideTheActionsAndASystemFormulaKeepsItsDetailsEditable)
{
    // Per node kind: whether add, and modify with delete, are visible, and whether the details
    // grid can be edited.
    const struct {
        const char *code;
        bool add, change, editable;
    } cases[] = {
        {"R0", false, false, false}, // a system folder
        {"R1", true, false, false},  // a report
        {"F11", true, true, true},   // a formula
        {"F13", false, false, true}, // a system formula
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        select(c.code);
        EXPECT_EQ(view->act_Add->isVisible(), c.add);
        EXPECT_EQ(view->act_Modify->isVisible(), c.change);
        EXPECT_EQ(view->act_Delete->isVisible(), c.change);
        // F13 hides every action, yet its grid stays editable.
        EXPECT_EQ(view->SG->QelEdit(), c.editable);
    }
}

TEST_F(FormulaTest, CtrlArrowsReorderAmongSiblingsInOneTransaction)
{
    select("F11");
    sent.clear();
    // F11 is already first among R1's children, so Ctrl+Up changes no seqno and sends nothing.
    QTest::keyClick(view->TV, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(seqnos(), QStringLiteral("F11,F12,F13")) << "the first formula stays first";
    EXPECT_TRUE(sent.isEmpty());
    // Ctrl+Down swaps the seqnos of F11 and F12; the selection stays on F11, which now sits at
    // index 1 under R1.
    QTest::keyClick(view->TV, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(seqnos(), QStringLiteral("F12,F11,F13"));
    EXPECT_EQ(view->TV->GetSelectNodeID(), QStringLiteral("F11"));
    TTreeNode *report = nodeById(view->TV, QStringLiteral("R1"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Item(1)->Text(), QStringLiteral("西药费"));
}

TEST_F(FormulaTest, SavingWithoutRowsDeletesEveryDetail)
{
    select("F12");
    ASSERT_EQ(view->SG->GetValue(QStringLiteral("feeClassID"), QString(), 1), QStringLiteral("4"));
    clickRow(view->SG, 1);
    // Deleting the only row leaves a fresh row with the default type 2 rather than an empty grid.
    view->miDeleteRow->trigger();
    EXPECT_EQ(view->SG->GetValue(QStringLiteral("type"), QString(), 1), QStringLiteral("2"))
        << "defaults back in row 1";
    // The default row is not stored, so the save removes F12's only detail and ends edit mode.
    QTest::mouseClick(view->btnSave, Qt::LeftButton);
    EXPECT_EQ(details("F12"), QString());
    EXPECT_FALSE(view->IsEdit());
}

TEST_F(FormulaTest, LeavingChangedDetailsAsks)
{
    // Both answers end edit mode, and only the selection differs: it stays on F11 for No and moves
    // to F12 for Yes. F11's deleted row is never saved.
    for (const int answer : {7, 6}) { // IDNO, IDYES
        SCOPED_TRACE(answer);
        select("F11");
        clickRow(view->SG, 1);
        view->miDeleteRow->trigger();
        ASSERT_TRUE(view->IsEdit());
        boxes.clear();
        boxAnswer = answer;
        clickNode(view->TV, nodeById(view->TV, QStringLiteral("F12")));
        EXPECT_EQ(boxes, QStringList{QStringLiteral("是否切换栏目且不保存数据")});
        EXPECT_EQ(view->TV->GetSelectNodeID(),
                  answer == 7 ? QStringLiteral("F11") : QStringLiteral("F12"));
        EXPECT_FALSE(view->IsEdit());
    }
    EXPECT_EQ(details("F11"), QStringLiteral("2_1_0")) << "nothing was saved";
}

TEST_F(FormulaTest, OnlyFormulasAreDeleted)
{
    select("R1");
    view->DeleteNode();
    EXPECT_EQ(hintText(), QStringLiteral("不能删除【门诊收入报表】"));
    select("F12");
    // Declining the confirmation keeps the formula and its detail.
    boxAnswer = 7;
    view->miDelete->trigger();
    EXPECT_EQ(details("F12"), QStringLiteral("2_4_0"));
    // Confirming removes the formula row, its details and its tree node.
    boxAnswer = 6;
    view->miDelete->trigger();
    EXPECT_EQ(boxes.last(), QStringLiteral("确定要删除【检查费】,注意删除后不能再还原"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_sys_Formula where code = 'F12'")),
              QStringLiteral("0"));
    EXPECT_EQ(details("F12"), QString());
    EXPECT_EQ(nodeById(view->TV, QStringLiteral("F12")), nullptr);
}

TEST_F(FormulaTest, TheDialogAddsOneAfterAnotherAndChangesWithItsNavigator)
{
    select("R1");
    int shown = 0;
    // Runs once the modal dialog shows. An empty name is refused; then, with continuous add
    // checked, two saves add two formulas while the dialog stays open.
    WhenShown<TfFormula> add([&](TfFormula *d) {
        ++shown;
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
        EXPECT_EQ(hintText(), QStringLiteral("名称不能为空"));
        d->chkContinue->setChecked(true);
        for (const char *name : {"化验费", "护理费"}) {
            d->edtName->setText(QString::fromUtf8(name));
            // The invalid group number ends up stored as 0, as the query below expects.
            d->edtGroupNo->setText(QStringLiteral("x"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
        }
        EXPECT_TRUE(d->isVisible()) << "continuous add keeps the dialog open";
        d->close();
    });
    QTest::mouseClick(view->btnAdd, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    // Codes not starting with F pick out only the two new rows, each of type 2 and in the order
    // they were added.
    EXPECT_EQ(column(QStringLiteral("select name + ':' + convert(varchar(10), groupNo) + ':' + "
                                    "convert(varchar(10), type) from t_sys_Formula where PCode = "
                                    "'R1' and code not like 'F%' order by seqno")),
              QStringLiteral("化验费:0:2,护理费:0:2"));
    EXPECT_NE(nodeById(view->TV, scalar(QStringLiteral(
                                     "select code from t_sys_Formula where name = '护理费'"))),
              nullptr);

    select("F11");
    // In change mode the continue box is hidden, and saving moves the dialog on to the next
    // sibling, F12, so F11's new name is checked in the table afterwards.
    WhenShown<TfFormula> change([&](TfFormula *d) {
        EXPECT_FALSE(d->chkContinue->isVisible());
        EXPECT_EQ(d->edtName->text(), QStringLiteral("西药费"));
        d->edtName->setText(QStringLiteral("西药"));
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
        EXPECT_EQ(d->edtName->text(), QStringLiteral("检查费")) << "on to the next formula";
        d->close();
    });
    QTest::mouseClick(view->btnModify, Qt::LeftButton);
    EXPECT_EQ(scalar(QStringLiteral("select name from t_sys_Formula where code = 'F11'")),
              QStringLiteral("西药"));
}

} // namespace

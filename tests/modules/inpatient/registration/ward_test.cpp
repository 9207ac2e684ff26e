// The ward list and the ward dialog on the stand-in server, driven as a user drives them.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_ini.h"
#include "modules/inpatient/registration/ward.h"
#include "modules/inpatient/registration/ward_view.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// Fixture that resets wards 1 to 3 and their user rights to fixed values, opens the ward list view
// on them, and offers helpers that read the grid and the database and drive the ward dialog as
// typed input.
class WardTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        // The base setup must come first because the statements below run through the session and
        // client it prepares; a fatal failure there ends SetUp before any data is touched.
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // The demo wards as the database starts with them.
        for (const char *sql : {
                 "delete from T_Ihp_Bed",
                 "delete from T_Ihp_Ward where id > 3",
                 "update T_Ihp_Ward set name = '内科一病区', state = 0, alertamt = 500, "
                 "Groupboxid = 1001 where id = 1",
                 "update T_Ihp_Ward set name = '外科病区', state = 0, alertamt = 1000 where id = 2",
                 "update T_Ihp_Ward set name = '老年病区', state = 1, alertamt = 300 where id = 3",
                 "delete from t_ihp_user_ward",
                 "insert into t_ihp_user_ward(wardId, userId, Groupboxid) values (1, 1, 1001), "
                 "(1, 2, 1001), (1, 3, 1001), (2, 1, 1002), (2, 3, 1002), (3, 1, 1003)",
                 "delete from T_Sys_Opt_Log",
             })
            exec(QString::fromUtf8(sql));
        // Dialogs close after a save unless a test asks otherwise.
        session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("AddAlter"),
                                    QStringLiteral("0"));
        // The view is built only after the data and the AddAlter setting are written, so its first
        // load lists wards 1 and 2 (state 0) on the in-use tab and ward 3 (state 1) on the
        // disabled tab, and ward 1's tree holds users 1, 2 and 3.
        view = std::make_unique<TfWardView>();
        show(view.get());
    }
    void TearDown() override
    {
        // The view goes before the base teardown so it is gone before anything the base fixture
        // releases.
        view.reset();
        ModuleWindowTest::TearDown();
    }
    QStringList listedNames() const
    {
        QStringList names;
        // Reading starts at row 1, so row 0 is never reported; empty rows are skipped, so a tab
        // with no wards gives an empty list, as the enable test expects.
        for (int r = 1; r < view->sgWard->RowCount(); ++r)
            if (!view->sgWard->IsEmptyRow(r))
                names << view->sgWard->GetValue(QStringLiteral("name"), QString(), r);
        return names;
    }
    void selectWard(const QString &name)
    {
        // A FindRow result of 0 or less means the name is not listed; the ASSERTs return only from
        // this helper, so a caller goes on after such a failure.
        const int row = view->sgWard->FindRow(QStringLiteral("name"), name);
        ASSERT_GT(row, 0) << name.toStdString();
        clickRow(view->sgWard, row);
        // The row check proves the click moved the current row, because the disable, modify and
        // tree actions work on the current ward.
        ASSERT_EQ(view->sgWard->Row(), row);
    }
    QString wardState(const QString &id)
    {
        // Returns the state column as text; in this data "0" is a ward in use and "1" a disabled
        // one.
        return scalar(QStringLiteral("select state from T_Ihp_Ward where id = ") + id);
    }
    QStringList rights(const QString &wardId)
    {
        QStringList users;
        TADOQuery q;
        // wardId is pasted into the SQL unquoted, so callers pass numeric ids; ordering by userId
        // lets results be compared with fixed lists such as {"1", "3"}.
        EXPECT_TRUE(client->TCPOpenSQL(
            QStringLiteral("select userId from t_ihp_user_ward where wardId = ") + wardId +
                QStringLiteral(" order by userId"),
            &q, QString(), false));
        for (q.First(); !q.Eof(); q.Next())
            users << q.Fields(0)->AsString();
        return users;
    }
    // Fills the open dialog's name and alert amount as typed.
    static void typeWard(TfWard *w, const QString &name, const QString &alert)
    {
        activate(w);
        w->edtWardName->setFocus();
        // Select-all then Delete empties the field before typing, so the typed text replaces
        // whatever the dialog filled in.
        w->edtWardName->selectAll();
        QTest::keyClick(w->edtWardName, Qt::Key_Delete);
        typeText(w->edtWardName, name);
        w->edtAccount->setFocus();
        w->edtAccount->selectAll();
        QTest::keyClick(w->edtAccount, Qt::Key_Delete);
        typeText(w->edtAccount, alert);
        // Tab moves focus out of the amount field to end its editing; the add test then reads it
        // back already rounded, e.g. "12.345" shows as "12.35".
        QTest::keyClick(w->edtAccount, Qt::Key_Tab);
    }

    // A dialog that did not close after its save fails the test instead of waiting.
    static void expectClosed(TfWard *w)
    {
        if (!w->isVisible())
            return;
        ADD_FAILURE() << "the dialog is still open: " << w->windowTitle().toStdString();
        // Clicking close after the failure is recorded ends the dialog, so the modal call that
        // opened it can return and the test goes on.
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
    }

    // Owned by the fixture and reset in TearDown; every helper reaches the grid and the user tree
    // through it.
    std::unique_ptr<TfWardView> view;
};
} // namespace

TEST_F(WardTest, ListShowsTheTabsWardsAndTheUsersOfTheCurrentOne)
{
    // Only wards 1 and 2 have state 0, so the in-use tab starts with exactly these two, in id
    // order.
    EXPECT_EQ(listedNames(),
              (QStringList{QStringLiteral("内科一病区"), QStringLiteral("外科病区")}));
    selectWard(QStringLiteral("外科病区"));
    // The second ward sits at grid row 2, and the status bar's second panel reports both that row
    // number and the ward's name.
    EXPECT_EQ(view->sbMain->Panel(1).Text, QStringLiteral(" 第2行  病区：外科病区"));
    // Departments with users of the ward, and those users.
    EXPECT_NE(nodeById(view->TV, QStringLiteral("dept_1")), nullptr);
    // Ward 2's rights belong to users 1 and 3 only, so no node for department 2 is built;
    // department nodes carry ids "dept_N" and user nodes the bare user id.
    EXPECT_EQ(nodeById(view->TV, QStringLiteral("dept_2")), nullptr) << "clerk has no right here";
    TTreeNode *demo = nodeById(view->TV, QStringLiteral("3"));
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->Text(), QStringLiteral("工号:demo 演示用户"));
    // User 3 is shown under department 1's node, with its job number and name as the node text.
    EXPECT_EQ(demo->Parent(), nodeById(view->TV, QStringLiteral("dept_1")));

    // Tab 1 lists the disabled ward 3, and the toolbar button switches its default action to
    // enable, with its own tooltip and Ctrl+W shortcut.
    clickTab(view->tcState, 1);
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("老年病区")});
    EXPECT_EQ(view->btnDisable->defaultAction(), view->act_Enable);
    EXPECT_EQ(view->btnDisable->toolTip(), QStringLiteral("启用病区(ctrl+W)"));

    // The search over number, name, pinyin and wubi, after the typing pauses.
    clickTab(view->tcState, 0);
    view->bteSearch->setFocus();
    typeText(view->bteSearch, QStringLiteral("wk"));
    // Firing the search timer directly stands in for the pause after typing; settle then lets the
    // reload finish before the list is read.
    view->bteSearch->SearchTimer().Fire();
    settle();
    // The typed "wk" matches only the second ward.
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("外科病区")});
}

TEST_F(WardTest, DisableIsRefusedWhileABedIsUsedEvenOneAllottedAfterTheCount)
{
    const QString refusal = QStringLiteral("该病区还有在用床位，不能停用");
    // A bed of ward 1 in state 1 counts as in use, so disabling ward 1 must be refused.
    exec(QStringLiteral("insert into T_Ihp_Bed(wardid, bedno, state) values (1, 'A01', 1)"));
    selectWard(QStringLiteral("内科一病区"));
    QTest::mouseClick(view->btnDisable, Qt::LeftButton);
    EXPECT_EQ(hintText(), refusal);
    // The refusal comes before any question, so no message box was shown and the ward keeps state
    // 0.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(wardState(QStringLiteral("1")), QStringLiteral("0"));

    // Free when counted, used by the time the user answers.
    exec(QStringLiteral("update T_Ihp_Bed set state = 0"));
    // The hook runs when the question box appears: it marks the bed used and answers 6, the Yes
    // answer, so the disable must count the beds again after the answer and refuse.
    onBox = [this](const QString &) {
        exec(QStringLiteral("update T_Ihp_Bed set state = 1"));
        return 6;
    };
    QTest::mouseClick(view->btnDisable, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【内科一病区】")});
    EXPECT_EQ(hintText(), refusal);
    EXPECT_EQ(wardState(QStringLiteral("1")), QStringLiteral("0"));

    // A count that fails stops before anything is asked or written.
    onBox = nullptr;
    boxes.clear();
    exec(QStringLiteral("update T_Ihp_Bed set state = 0"));
    {
        // While the fault object lives, statements containing "count(*)" fail on the server;
        // hits() shows the count was really attempted.
        qeltest::StatementFault fault(*server, QStringLiteral("count(*)"));
        QTest::mouseClick(view->btnDisable, Qt::LeftButton);
        EXPECT_GE(fault.hits(), 1);
    }
    // A failed count stops the action before the question, so no box is recorded and the state
    // stays 0.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(wardState(QStringLiteral("1")), QStringLiteral("0"));

    // No used bed: disabled, and gone from the list of wards in use.
    QTest::mouseClick(view->btnDisable, Qt::LeftButton);
    // With the fault gone and the bed free, the disable succeeds without a question hook, using
    // the default answer, and the ward leaves the in-use list.
    EXPECT_EQ(hintText(), QStringLiteral("停用病区【内科一病区】成功"));
    EXPECT_EQ(wardState(QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("外科病区")});
}

TEST_F(WardTest, WrongTabHintsAndEnableFromTheDisabledTab)
{
    // Ctrl+W (enable) on the in-use tab only hints that the ward is already enabled; Ctrl+D
    // (disable) on the disabled tab hints the opposite; neither asks anything or writes.
    QTest::keyClick(view->sgWard, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(hintText(), QStringLiteral("该病区已启用！"));
    clickTab(view->tcState, 1);
    QTest::keyClick(view->sgWard, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(hintText(), QStringLiteral("该病区已停用!"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(wardState(QStringLiteral("3")), QStringLiteral("1"));

    boxAnswer = 7; // IDNO
    // With the No answer the question is asked but ward 3 keeps state 1.
    QTest::mouseClick(view->btnDisable, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否启用【老年病区】")});
    EXPECT_EQ(wardState(QStringLiteral("3")), QStringLiteral("1"));
    boxAnswer = 6;
    // After Yes the only disabled ward becomes enabled, so the disabled tab is left empty.
    QTest::keyClick(view->sgWard, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(hintText(), QStringLiteral("启用病区【老年病区】成功"));
    EXPECT_EQ(wardState(QStringLiteral("3")), QStringLiteral("0"));
    EXPECT_TRUE(listedNames().isEmpty());
}

TEST_F(WardTest, NewWardsRightsCarryItsIdAndModifyRewritesThem)
{
    QString caption, shownAlert;
    // The callback runs once when a TfWard dialog is shown; shown counts the dialogs, so the
    // ASSERT below proves the add button opened exactly one.
    WhenShown<TfWard> add([&](TfWard *w) {
        caption = w->windowTitle();
        typeWard(w, QStringLiteral("儿科病区"), QStringLiteral("12.345"));
        shownAlert = w->edtAccount->text();
        // Passing true checks the user's box; users 2 and 3 get rights on the new ward.
        clickNode(w->TV, nodeById(w->TV, QStringLiteral("2")), true);
        clickNode(w->TV, nodeById(w->TV, QStringLiteral("3")), true);
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        expectClosed(w);
    });
    QTest::mouseClick(view->btnAdd, Qt::LeftButton);
    ASSERT_EQ(add.shown, 1);
    EXPECT_EQ(caption, QStringLiteral("病区设置【增加】"));
    EXPECT_EQ(shownAlert, QStringLiteral("12.35"));
    // The new ward is found by its unique name; an empty id means the save wrote no ward.
    const QString id = scalar(QStringLiteral("select id from T_Ihp_Ward where name = '儿科病区'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(rights(id), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    // No right row is left with ward id 0, so the rights are written with the id the insert gave
    // the ward.
    EXPECT_EQ(rights(QStringLiteral("0")), QStringList()) << "no row is left without its ward";
    // Both right rows carry the new ward's Groupboxid, as the data built in SetUp does for the old
    // wards.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_ihp_user_ward uw join T_Ihp_Ward w "
                                    "on w.Groupboxid = uw.Groupboxid where w.id = ") +
                     id),
              QStringLiteral("2"));
    // The database keeps the rounded amount, not the typed 12.345.
    EXPECT_EQ(scalar(QStringLiteral("select alertamt from T_Ihp_Ward where id = ") + id),
              QStringLiteral("12.35"));
    EXPECT_EQ(scalar(QStringLiteral("select depts from T_Ihp_Ward where id = ") + id),
              QStringLiteral("1,2,3"))
        << "a new ward serves every department until unticked";
    // The add writes an operation log row with dblog 0, while the modify below writes one with
    // dblog 1.
    EXPECT_EQ(
        scalar(QStringLiteral("select dblog from T_Sys_Opt_Log where message = '增加儿科病区'")),
        QStringLiteral("0"));
    EXPECT_TRUE(listedNames().contains(QStringLiteral("儿科病区")));

    // Modify: every right of the ward is rewritten from the checks.
    selectWard(QStringLiteral("内科一病区"));
    QStringList checkedAtOpen;
    WhenShown<TfWard> modify([&](TfWard *w) {
        caption = w->windowTitle();
        // Ward 1's boxes are checked at opening from its right rows, which SetUp gives to users 1,
        // 2 and 3.
        for (const char *user : {"1", "2", "3"})
            if (w->TV->GetNodeChecked(nodeById(w->TV, QLatin1String(user))))
                checkedAtOpen << QLatin1String(user);
        // The same click unchecks user 2 here, so the save must drop that right.
        clickNode(w->TV, nodeById(w->TV, QStringLiteral("2")), true);
        // Ctrl+S saves from the name field just as the save button does.
        QTest::keyClick(w->edtWardName, Qt::Key_S, Qt::ControlModifier);
        expectClosed(w);
    });
    QTest::mouseClick(view->btnModify, Qt::LeftButton);
    ASSERT_EQ(modify.shown, 1);
    EXPECT_EQ(caption, QStringLiteral("病区设置【修改】"));
    EXPECT_EQ(checkedAtOpen,
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // The rights are rewritten from the boxes: users 1 and 3 remain, and the ward keeps Groupboxid
    // 1001.
    EXPECT_EQ(rights(QStringLiteral("1")), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(scalar(QStringLiteral("select Groupboxid from T_Ihp_Ward where id = 1")),
              QStringLiteral("1001"));
    // After the modify save ward 1's depts holds "3".
    EXPECT_EQ(scalar(QStringLiteral("select depts from T_Ihp_Ward where id = 1")),
              QStringLiteral("3"));
    EXPECT_EQ(
        scalar(QStringLiteral("select dblog from T_Sys_Opt_Log where message = '修改内科一病区'")),
        QStringLiteral("1"));
}

TEST_F(WardTest, NamesWithQuotesAndDuplicateNamesAfterTheQuestion)
{
    const QString quoted = QStringLiteral("王'病区");
    int rounds = 0;
    WhenShown<TfWard> add([&](TfWard *w) {
        // An existing name: No keeps the dialog open and writes nothing, Yes saves it.
        typeWard(w, QStringLiteral("外科病区"), QStringLiteral("1"));
        boxAnswer = 7;
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        // rounds counts the dialog still open after the No answer; a dialog closed by No would
        // leave it at 0.
        rounds += w->isVisible();
        boxAnswer = 6;
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        expectClosed(w);
    });
    QTest::mouseClick(view->btnAdd, Qt::LeftButton);
    ASSERT_EQ(add.shown, 1);
    EXPECT_EQ(rounds, 1);
    // The duplicate question is asked on both saves, and only the Yes save adds a second ward with
    // that name.
    EXPECT_EQ(boxes.count(QStringLiteral("名称【外科病区】已存在是否继续保存")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Ward where name = '外科病区'")),
              QStringLiteral("2"));

    WhenShown<TfWard> addQuoted([&](TfWard *w) {
        // The quote is typed into the name, and the negative alert amount is accepted.
        typeWard(w, quoted, QStringLiteral("-5"));
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        expectClosed(w);
    });
    QTest::mouseClick(view->btnAdd, Qt::LeftButton);
    ASSERT_EQ(addQuoted.shown, 1);
    ASSERT_TRUE(listedNames().contains(quoted));
    selectWard(quoted);
    QTest::mouseClick(view->btnDisable, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("停用病区【王'病区】成功"));
    // The name is matched with its quote doubled in the SQL literal; state 1 shows the disable
    // reached this ward.
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Ward where name = '王''病区'")),
              QStringLiteral("1"));
}

TEST_F(WardTest, AmountsShowTwoDecimalsAndNegativeOnesInRed)
{
    struct Case {
        const char *typed;
        const char *shown;
    } cases[] = {
        {"12.345", "12.35"}, {"2.005", "2.01"}, {"-12.345", "-12.35"}, {"0", "0.00"}, {"1e3", ""},
        {"abc", ""},         {"", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(TwoDecimals(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown)) << c.typed;

    // A negative amount in ward 2 only; the refresh reloads the grid so the cell is painted with
    // it.
    exec(QStringLiteral("update T_Ihp_Ward set alertamt = -5 where id = 2"));
    view->act_Refresh->trigger();
    settle();
    const int col = view->sgWard->GetFieldCol(QStringLiteral("alertamt"));
    ASSERT_GT(col, 0);
    // The viewport is grabbed once, and red pixels are counted inside each amount cell's
    // rectangle: ward 1's 500 has none, ward 2's -5 has some.
    const QImage shot = view->sgWard->viewport()->grab().toImage();
    auto redIn = [&](int row) { return redPixels(shot, view->sgWard->CellRect(col, row)); };
    EXPECT_EQ(redIn(view->sgWard->FindRow(QStringLiteral("id"), QStringLiteral("1"))), 0);
    EXPECT_GT(redIn(view->sgWard->FindRow(QStringLiteral("id"), QStringLiteral("2"))), 0);
}

TEST_F(WardTest, UserRightTakenAwayFromTheTreesMenu)
{
    selectWard(QStringLiteral("内科一病区"));
    TTreeNode *clerk = nodeById(view->TV, QStringLiteral("2"));
    ASSERT_NE(clerk, nullptr);
    clickNode(view->TV, clerk);
    // The context menu event is aimed at the centre of the clerk node's caption, as a right click
    // there would be.
    const QPoint at = view->TV->ItemParts(clerk).captionRect.center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->TV->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->TV->viewport(), &menu);
    settle();
    ASSERT_TRUE(view->pmUser->isVisible());
    // The menu is driven by keys: Down then Return picks the item that removes the user's right.
    QTest::keyClick(view->pmUser, Qt::Key_Down);
    QTest::keyClick(view->pmUser, Qt::Key_Return);
    settle();
    // The removal asks first and then hints success; user 2's node leaves the tree and ward 1
    // keeps users 1 and 3.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用 工号:clerk 张三在【内科一病区】的权限")});
    EXPECT_EQ(hintText(), QStringLiteral("工号:clerk 张三在【内科一病区】的权限取消成功"));
    EXPECT_EQ(rights(QStringLiteral("1")), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(nodeById(view->TV, QStringLiteral("2")), nullptr);

    // Department nodes offer no menu.
    view->pmUser->hide();
    TTreeNode *dept = nodeById(view->TV, QStringLiteral("dept_1"));
    ASSERT_NE(dept, nullptr);
    const QPoint deptAt = view->TV->ItemParts(dept).captionRect.center();
    QContextMenuEvent none(QContextMenuEvent::Mouse, deptAt,
                           view->TV->viewport()->mapToGlobal(deptAt));
    // The same event on a department node leaves the user menu hidden.
    QApplication::sendEvent(view->TV->viewport(), &none);
    settle();
    EXPECT_FALSE(view->pmUser->isVisible());
}

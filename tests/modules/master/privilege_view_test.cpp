// Roles, their privileges of each kind, operator rights and doctor scopes, kept through the
// privilege window and the doctor-scope window on the stand-in server.

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/text/text_utils.h"
#include "core/transport/tcp_client.h"
#include "modules/master/people/users/doc_dept_privilege_view.h"
#include "modules/master/people/users/privilege_view.h"
#include "modules/master/people/users/role_dialog.h"
#include "modules/master/people/users/tree_checks.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"
#include "tests/controls/grids/trees/tree_test_support.h"
#include "tests/modules/master/master_fixture.h"

#include <QAction>
#include <QToolButton>

using namespace qelmastertest;

namespace
{
// Fixture for the role privilege window. Before each test it resets roles 20 and 21, the privilege
// rows of roles 4, 20 and 21, the warehouse link of role 4, and the operator code rows named
// 'op1', 'o''p' or 'other'. It also removes staff and user rows from id 9100 up, so each test
// inserts exactly the people it needs.
class PrivilegeWindow : public MasterWindowTest
{
protected:
    // Returns early when the base setup failed fatally, since every statement below needs its
    // session. Each statement is asserted, so a reset that fails stops the test instead of letting
    // it run on rows left by an earlier test.
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // User rows go before the staff rows their personnelfilesid names. Role 4 starts with
        // 80100000, 80107000, 80107001 and 8039101, plus warehouse 1. Role 20 holds 80107000,
        // which the delete test expects to survive a refused delete.
        for (const char *sql : {
                 "delete from T_Sys_Role where id >= 20",
                 "insert into T_Sys_Role(id, name, flag, state) values (20, '临时角色', 0, 0), "
                 "(21, '内置角色', 1, 0)",
                 "delete from T_Bas_user where personnelfilesid >= 9100",
                 "delete from T_Bas_Personnel_Files where id >= 9100",
                 "delete from T_Sys_Role_Privilege where roleid in (4, 20, 21)",
                 "insert into T_Sys_Role_Privilege(roleid, privilegeid) values (4, 80100000), "
                 "(4, 80107000), (4, 80107001), (4, 8039101), (20, 80107000)",
                 "delete from T_Sys_Role_Dwh where roleid = 4",
                 "insert into T_Sys_Role_Dwh(roleid, dwhid) values (4, 1)",
                 "delete from T_Bas_code_detail where classid in (86,87,88,90,108) and "
                 "name in ('op1', 'o''p', 'other')",
             })
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
    }
    // Clears the privilege hook that one test installs. It then grants role 1 any of the six
    // listed privileges it lacks, because the administrator test may save role 1 without them. The
    // not-exists clause keeps a repeated call from adding duplicate rows, and only ids present in
    // t_sys_privilege are inserted.
    void TearDown() override
    {
        session->onGetPrivilege = nullptr;
        exec(QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid) select 1, p.id "
                            "from t_sys_privilege p where p.id in (80116000, 80116001, 80116002, "
                            "80116003, 80116004, 80116101) and not exists (select 1 from "
                            "T_Sys_Role_Privilege r where r.roleid = 1 and r.privilegeid = p.id)"));
        MasterWindowTest::TearDown();
    }
    // Assigning to view destroys any window an earlier call opened, so a test can open a fresh one
    // again.
    TfPrivilegeView *open()
    {
        view = std::make_unique<TfPrivilegeView>();
        show(view.get());
        return view.get();
    }
    // Scans the data rows, from FixedRows up to GetUseRowCount, for the given id and clicks that
    // row. It then asserts that the view switched to that role. ASSERT and FAIL inside this helper
    // only leave the helper, so the calling test keeps running after a miss.
    void selectRole(const QString &id)
    {
        TkivInputGrid *sg = view->SG;
        for (int r = sg->FixedRows(); r < sg->GetUseRowCount(); ++r)
            if (sg->GetValue(QStringLiteral("id"), QString(), r) == id) {
                clickRow(sg, r);
                ASSERT_EQ(view->CurrentRoleId(), id);
                return;
            }
        FAIL() << "no role " << id.toStdString();
    }
    void tick(const char *id)
    {
        clickNode(view->TV, nodeById(view->TV, QString::fromLatin1(id)), true);
    }
    // The check state of a privilege node. As the assertions show, 1 is unticked, 2 is ticked and
    // 3 is grey, meaning only some of its children are ticked.
    int state(const char *id)
    {
        return view->TV->GetNodeCheckeState(nodeById(view->TV, QString::fromLatin1(id)));
    }
    // The role's privilege rows as "count:sum of ids".
    QString granted(const QString &role)
    {
        // Folds the role's privilege rows into one string, so two readings can be compared as a
        // fingerprint. For example, role 20 after SetUp reads "1:80107000", and a role with no
        // rows reads "0:0" because isnull turns the empty sum into 0.
        return scalar(QStringLiteral("select convert(varchar(10), count(*)) + ':' + "
                                     "convert(varchar(30), isnull(sum(privilegeid), 0)) from "
                                     "T_Sys_Role_Privilege where roleid = %1")
                          .arg(role));
    }
    bool has(const QString &role, const char *id)
    {
        // arg fills %1 with the role and %2 with the id. The check is true only when exactly one
        // row matches, so a duplicated grant would read "2" and count as missing.
        return scalar(QStringLiteral("select count(*) from T_Sys_Role_Privilege where roleid = "
                                     "%1 and privilegeid = %2")
                          .arg(role, QLatin1String(id))) == u"1";
    }
    // Ctrl+S on the role grid is the save path every test here uses.
    void save() { ctrlKey(view->SG, Qt::Key_S); }

    std::unique_ptr<TfPrivilegeView> view;
};

} // namespace

// Saving the function tab must rewrite only function privileges, and saving the warehouse tab must
// rewrite only warehouse rows.
TEST_F(PrivilegeWindow, EachTabReplacesOnlyItsOwnKind)
{
    open();
    selectRole(QStringLiteral("4"));
    // 80107001 is granted, so it shows ticked. 80107000 is granted too, yet shows grey because
    // only some of its children are granted.
    EXPECT_EQ(state("80107001"), 2);
    EXPECT_EQ(state("80107000"), 3);
    EXPECT_EQ(state("80100000"), 3) << "a partly granted parent shows grey";
    // Ticking 80116000 ticks its child 80116004 as well. The save must store both and keep
    // 8039101, which this tree does not replace.
    tick("80116000");
    EXPECT_EQ(state("80116004"), 2);
    save();
    EXPECT_EQ(hintText(), QStringLiteral("保存成功 权限生效需重新打开软件"));
    for (const char *id : {"80100000", "80107000", "80107001", "80116000", "80116004", "8039101"})
        EXPECT_TRUE(has(QStringLiteral("4"), id)) << id;
    // The role's privilege rows right after the function save. The warehouse save further down
    // must leave them exactly as they are here.
    const QString afterFunctions = granted(QStringLiteral("4"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Role_Dwh where roleid = 4")),
              QStringLiteral("1"));
    // One log message is recorded for the function save.
    EXPECT_EQ(scalar(QStringLiteral("select message from T_Sys_Opt_Log")),
              QStringLiteral("修改医生权限"));

    clickTab(view->TC, TfPrivilegeView::tabWarehouse);
    // No unsaved-change question appears on the tab switch, because the function save has just
    // been done.
    EXPECT_TRUE(boxes.isEmpty()) << "nothing unsaved after a save";
    // Warehouse 1 shows ticked from the T_Sys_Role_Dwh row written in SetUp. Unticking it and
    // saving must empty that link.
    EXPECT_EQ(state("1"), 2);
    tick("1");
    save();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Role_Dwh where roleid = 4")),
              QStringLiteral("0"));
    EXPECT_EQ(granted(QStringLiteral("4")), afterFunctions);
}

// Role 1 already holds 80116000, so the tick clears it along with its child 80116004. The save
// then asks one question. Answer 7 leaves both rows removed, while answer 6 writes 80116000 and
// 80116004 back. 80116001 stays absent with either answer.
TEST_F(PrivilegeWindow, AdministratorWithoutPrivilegeManagementIsOfferedTheRepair)
{
    struct Case {
        int answer;
        bool restored;
    } cases[] = {{7, false}, {6, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Answers are recorded per case, so the list is emptied before each one.
        boxes.clear();
        open();
        selectRole(QStringLiteral("1"));
        tick("80116000");
        EXPECT_EQ(state("80116004"), 1);
        boxAnswer = c.answer;
        save();
        EXPECT_EQ(boxes, QStringList{QStringLiteral("管理员没有权限管理是否固定管理员权限？")});
        EXPECT_EQ(has(QStringLiteral("1"), "80116000"), c.restored);
        EXPECT_EQ(has(QStringLiteral("1"), "80116004"), c.restored);
        EXPECT_FALSE(has(QStringLiteral("1"), "80116001"));
        // Between cases, TearDown re-grants role 1 its privileges and SetUp resets the other rows,
        // so the second case starts from the same data as the first.
        TearDown();
        SetUp();
    }
}

// The statements are built straight from a tree, without a window. The tree holds root 0, then A
// (100) with A1 ticked and A2 unticked, which makes A grey. B (200) and its child stay unticked. C
// (300) is ticked, and that ticks C1.
TEST_F(PrivilegeWindow, TickedAndGreyNodesAreStoredTheRootNever)
{
    TkivTreeView tree;
    tree.Loaded();
    TTreeNode *root = tree.AddNode(nullptr, QStringLiteral("0"), QStringLiteral("所有权限"));
    TTreeNode *a = tree.AddNode(root, QStringLiteral("100"), QStringLiteral("A"));
    TTreeNode *a1 = tree.AddNode(a, QStringLiteral("101"), QStringLiteral("A1"));
    tree.AddNode(a, QStringLiteral("102"), QStringLiteral("A2"));
    TTreeNode *b = tree.AddNode(root, QStringLiteral("200"), QStringLiteral("B"));
    tree.AddNode(b, QStringLiteral("201"), QStringLiteral("B1"));
    TTreeNode *c = tree.AddNode(root, QStringLiteral("300"), QStringLiteral("C"));
    tree.AddNode(c, QStringLiteral("301"), QStringLiteral("C1"));
    tree.SetNodeChecked(a1, true);
    tree.SetNodeChecked(c, true);
    ASSERT_EQ(tree.GetNodeCheckeState(a), 3);
    // lost starts true, so the check below shows that the call sets it to false.
    bool lost = true;
    const QStringList sqls = TfPrivilegeView::TreeSaveStatements(&tree, 0, 5, lost);
    EXPECT_FALSE(lost);
    ASSERT_FALSE(sqls.isEmpty());
    // The first statement clears the old rows, and each later statement inserts one node.
    EXPECT_TRUE(sqls.first().startsWith(QStringLiteral("delete t_sys_role_privilege")));
    QStringList ids;
    // Takes the text after the second '(' up to the first comma, which is the first inserted
    // value. The expected list shows it is the node id: ticked and grey nodes in tree order, with
    // B, B1, A2 and root 0 absent.
    for (const QString &s : sqls.mid(1))
        ids << s.section(u'(', 2).section(u',', 0, 0);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("100"), QStringLiteral("101"),
                                QStringLiteral("300"), QStringLiteral("301")}));
}

// Staff 9100 holds role 20 even though its state is 1, and that is enough to block deleting the
// role.
TEST_F(PrivilegeWindow, DeleteRefusesSystemRolesAndRolesInUseEvenWhenTakenMeanwhile)
{
    ASSERT_TRUE(exec(QStringLiteral(
        "insert into T_Bas_Personnel_Files(id, code, name, roleid, deptid, state) values "
        "(9100, 'gone', '离职者', 20, 1, 1)")));
    open();
    struct Case {
        const char *role, *hint;
    } cases[] = {{"1", "系统角色,不允许删除"},
                 {"21", "系统角色,不允许删除"},
                 {"20", "【临时角色】角色已被使用,不允许删除"}};
    // Roles 1 and 21 are refused as system roles, and role 20 as in use. None of the three
    // refusals asks a question, as the empty box list checks.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        selectRole(QString::fromLatin1(c.role));
        QTest::mouseClick(view->btnDelete, Qt::LeftButton);
        settle();
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
    }
    EXPECT_TRUE(boxes.isEmpty());

    // The staff record takes the role while the question is open.
    ASSERT_TRUE(exec(QStringLiteral("delete from T_Bas_Personnel_Files where id = 9100")));
    // While the delete question is open, a new staff row takes role 20, and the answer 6 is
    // returned. The delete must check usage again after the answer, refuse, and leave the role's
    // state and privileges untouched.
    onBox = [this](const QString &) {
        exec(QStringLiteral("insert into T_Bas_Personnel_Files(id, code, name, roleid, deptid, "
                            "state) values (9100, 'late', '新员工', 20, 1, 0)"));
        return 6;
    };
    selectRole(QStringLiteral("20"));
    QTest::mouseClick(view->btnDelete, Qt::LeftButton);
    settle();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否删除【临时角色】")});
    // Only the ending is compared, because the hint may carry text before the refusal message.
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("【临时角色】角色已被使用,不允许删除")))
        << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Sys_Role where id = 20")),
              QStringLiteral("0"));
    EXPECT_TRUE(has(QStringLiteral("20"), "80107000"));
    onBox = nullptr;

    // With the staff row gone, role 20 is still selected, so a second click deletes it. The role
    // row stays with state 1, and all its privilege rows are removed.
    ASSERT_TRUE(exec(QStringLiteral("delete from T_Bas_Personnel_Files where id = 9100")));
    QTest::mouseClick(view->btnDelete, Qt::LeftButton);
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("删除成功"));
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Sys_Role where id = 20")),
              QStringLiteral("1"));
    EXPECT_EQ(granted(QStringLiteral("20")), QStringLiteral("0:0"));
}

// An unsaved tick must raise exactly one question across two tab switches. The answer 7 drops the
// tick both on screen and in the database.
TEST_F(PrivilegeWindow, UnsavedTicksAreAskedAboutOnceAndNoDiscardsThem)
{
    open();
    selectRole(QStringLiteral("4"));
    tick("80119000");
    boxAnswer = 7;
    clickTab(view->TC, TfPrivilegeView::tabReport);
    clickTab(view->TC, TfPrivilegeView::tabFunction);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("数据已经改变，是否保存？")});
    EXPECT_EQ(state("80119000"), 1);
    EXPECT_FALSE(has(QStringLiteral("4"), "80119000"));
}

// Every privilege check except 80116004 is granted. The save must then leave the role's rows
// exactly as they were before the tick.
TEST_F(PrivilegeWindow, SaveRightRevokedWhileOpenWritesNothing)
{
    open();
    selectRole(QStringLiteral("4"));
    const QString before = granted(QStringLiteral("4"));
    session->onGetPrivilege = [](qint64 id) { return id == 80116004 ? 0 : 1; };
    tick("80119000");
    save();
    EXPECT_EQ(granted(QStringLiteral("4")), before);
}

// Two staff rows with role 4 and matching user rows make up the operator list. One name holds a
// quote, so the test covers quoting in both the listing and the saved rows.
TEST_F(PrivilegeWindow, OperatorRightsGetDistinctCodesAlsoWhenAnotherSaveTookOne)
{
    ASSERT_TRUE(exec(QStringLiteral(
        "insert into T_Bas_Personnel_Files(id, code, name, roleid, deptid, state) values "
        "(9101, 'op1', '操作员一', 4, 1, 0), (9102, 'o''p', '操作员二', 4, 1, 0)")));
    ASSERT_TRUE(exec(QStringLiteral("insert into T_Bas_user(personnelfilesid, soCode, state) "
                                    "values (9101, '4', 0), (9102, '4', 0)")));
    open();
    selectRole(QStringLiteral("4"));
    clickTab(view->TC, TfPrivilegeView::tabOperator);
    TkivInputGrid *sg = view->SG1;
    // The list is ordered by code, and "o'p" sorts before "op1". Row 1 is therefore "o'p" and row
    // 2 is "op1".
    ASSERT_EQ(listed(sg, "code"), (QStringList{QStringLiteral("o'p"), QStringLiteral("op1")}));

    // "列全部修改" on the report column copies the first row's scope to every row.
    sg->SetValue(QStringLiteral("Report"), QStringLiteral("科室"), 1);
    sg->SetValue(QStringLiteral("Reportid"), QStringLiteral("2"), 1);
    // The column menu item is hidden for the name column and shown for the Report column. Its
    // caption is built from the first row's scope text.
    view->PrepareColumnMenu(sg->GetFieldCol(QStringLiteral("name")), 1);
    EXPECT_FALSE(view->N1->isVisible());
    view->PrepareColumnMenu(sg->GetFieldCol(QStringLiteral("Report")), 1);
    EXPECT_TRUE(view->N1->isVisible());
    EXPECT_EQ(view->N1->text(), QStringLiteral("列全部修改科室"));
    view->N1->trigger();
    EXPECT_EQ(sg->GetValue(QStringLiteral("Reportid"), QString(), 2), QStringLiteral("2"));
    // Scopes 1, 2 and empty (own data: 3); cash for both.
    sg->SetValue(QStringLiteral("PatViewID"), QStringLiteral("1"), 1);
    sg->SetValue(QStringLiteral("PatViewID"), QString(), 2);
    sg->SetValue(QStringLiteral("Cash"), QStringLiteral("1"), 1);
    sg->SetValue(QStringLiteral("Cash"), QStringLiteral("1"), 2);

    // Another workstation writes its operator rows after this one numbered its own.
    int transactions = 0;
    TkivTCPClient *c = client.get();
    // The hook calls TCPTransSQL directly, since TransSQL now holds this lambda. On the first
    // transaction only, it first adds an 'other' row to classes 86, 90 and 108, with a code two
    // above the current highest numeric code. The first save is refused and the second, renumbered
    // save goes through, so the hook runs twice.
    client->TransSQL = [this, c, &transactions](const TStringList &sqls, const QString &memo) {
        if (transactions++ == 0)
            for (int cls : {86, 90, 108})
                exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name) select "
                                    "%1, convert(varchar(10), max(convert(int, code)) + 2), "
                                    "'other' from T_Bas_code_detail where classid = %1 and "
                                    "ISNUMERIC(code) = 1")
                         .arg(cls));
        return c->TCPTransSQL(sqls, memo);
    };
    save();
    EXPECT_EQ(transactions, 2) << "the refused save numbers once more";
    EXPECT_EQ(hintText(), QStringLiteral("保存成功 权限生效需重新打开软件"));
    // SqlQuoted quotes names that contain an apostrophe. isnull turns a missing row into "-",
    // which keeps "no row" apart from a row whose value is empty.
    const auto value = [this](const char *code, int cls) {
        return scalar(QStringLiteral("select isnull(max(value), '-') from T_Bas_code_detail "
                                     "where classid = %1 and name = ")
                          .arg(cls) +
                      SqlQuoted(QString::fromUtf8(code)));
    };
    // Both operators hold Report scope 2 in class 90, because the column copy put row 1's Reportid
    // on row 2.
    EXPECT_EQ(value("o'p", 90), QStringLiteral("2"));
    EXPECT_EQ(value("op1", 90), QStringLiteral("2"));
    EXPECT_EQ(value("o'p", 108), QStringLiteral("1"));
    EXPECT_EQ(value("op1", 108), QStringLiteral("3"));
    EXPECT_EQ(value("op1", 86), QString()) << "a right row carries no value";
    EXPECT_EQ(value("op1", 87), QStringLiteral("-"));
    // Nine rows in all: three classes for each of the two operators, plus the three 'other' rows.
    EXPECT_EQ(scalar(QStringLiteral(
                  "select count(*) from T_Bas_code_detail where classid in (86, 90, 108) and "
                  "name in ('op1', 'o''p', 'other')")),
              QStringLiteral("9"));
    // No classid, code and type combination appears twice after the renumbered save.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from (select classid, code from "
                                    "T_Bas_code_detail group by classid, code, type having "
                                    "count(*) > 1) d")),
              QStringLiteral("0"));
}

TEST_F(PrivilegeWindow, DoctorScopeKeepsOnlyTickedEntriesOfTheShownDoctor)
{
    // A ticked group alone stores nothing.
    TkivTreeView tree;
    tree.Loaded();
    tree.setQelAutoCheckChild(false);
    TTreeNode *group = tree.AddNode(nullptr, QStringLiteral("500"), QStringLiteral("科室"));
    group->Data()->sParentID = QStringLiteral("0");
    TTreeNode *entry = tree.AddNode(group, QStringLiteral("7"), QStringLiteral("张三"));
    entry->Data()->sParentID = QStringLiteral("500");
    tree.SetNodeChecked(group, true);
    EXPECT_EQ(TfDocDeptPrivilegeView::SaveStatements(&tree, 3),
              QStringList{QStringLiteral("delete T_Sys_dept_user_Privilege where classuserid=3")});

    // The table now holds only doctor 3's entry 1, so doctor 3 opens with node 1 ticked.
    ASSERT_TRUE(exec(QStringLiteral("delete from T_Sys_dept_user_Privilege")));
    ASSERT_TRUE(exec(QStringLiteral("insert into T_Sys_dept_user_Privilege(classuserid, userId) "
                                    "values (3, 1)")));
    TfDocDeptPrivilegeView scope;
    show(&scope);
    // Returns -1 when no row has that docid. The ASSERT_GE checks below take row 1 as the first
    // data row.
    const auto rowOf = [&scope](const char *docid) {
        for (int r = scope.SG->FixedRows(); r < scope.SG->GetUseRowCount(); ++r)
            if (scope.SG->GetValue(QStringLiteral("docid"), QString(), r) == QLatin1String(docid))
                return r;
        return -1;
    };
    const auto stateOf = [&scope](const char *id) {
        return scope.TV->GetNodeCheckeState(nodeById(scope.TV, QString::fromLatin1(id)));
    };
    ASSERT_GE(rowOf("3"), 1);
    ASSERT_GE(rowOf("1"), 1);
    clickRow(scope.SG, rowOf("3"));
    EXPECT_EQ(stateOf("1"), 2);
    // Ticks node 2 without saving. Moving to doctor 1 and back to doctor 3 must show it unticked
    // again.
    clickNode(scope.TV, nodeById(scope.TV, QStringLiteral("2")), true);
    clickRow(scope.SG, rowOf("1"));
    clickRow(scope.SG, rowOf("3"));
    EXPECT_EQ(stateOf("2"), 1) << "another doctor's row drops unsaved ticks";

    // Unticks node 1, the only stored entry. The save must leave the table empty.
    clickNode(scope.TV, nodeById(scope.TV, QStringLiteral("1")), true);
    ctrlKey(scope.SG, Qt::Key_S);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_dept_user_Privilege")),
              QStringLiteral("0"));
}

// Entry ids are stored as their exact text, including a letter prefix and a quote. The test checks
// this end to end through the transaction and a read-back.
TEST_F(PrivilegeWindow, DoctorScopeStoresEntryIdsAsTheTreeGivesThem)
{
    TkivTreeView tree;
    tree.Loaded();
    tree.setQelAutoCheckChild(false);
    TTreeNode *group = tree.AddNode(nullptr, QStringLiteral("d500"), QStringLiteral("科室"));
    group->Data()->sParentID = QStringLiteral("0");
    for (const char *id : {"u7", "8", "o'k"}) {
        TTreeNode *entry = tree.AddNode(group, QString::fromLatin1(id), QString::fromLatin1(id));
        entry->Data()->sParentID = QStringLiteral("d500");
        tree.SetNodeChecked(entry, true);
    }
    // One delete plus one insert per ticked entry gives four statements. The group d500 itself
    // yields none.
    const QStringList sqls = TfDocDeptPrivilegeView::SaveStatements(&tree, 3);
    ASSERT_EQ(sqls.size(), 4) << sqls.join(u'\n').toStdString();
    TStringList list;
    for (const QString &sql : sqls)
        list.Add(sql);
    ASSERT_TRUE(client->TransSQL(list, QString())) << client->LastError().toStdString();
    TADOQuery q;
    // Ordering by id returns the rows in insert order, which matches the order of the tree.
    ASSERT_TRUE(client->TCPOpenSQL(QStringLiteral("select userId from T_Sys_dept_user_Privilege "
                                                  "where classuserid = 3 order by id"),
                                   &q, QString(), false));
    QStringList stored;
    for (q.First(); !q.Eof(); q.Next())
        stored << q.Fields(0)->AsString();
    EXPECT_EQ(stored,
              (QStringList{QStringLiteral("u7"), QStringLiteral("8"), QStringLiteral("o'k")}));
    // Removes the rows this test wrote, since SetUp does not clear this table.
    exec(QStringLiteral("delete from T_Sys_dept_user_Privilege where classuserid = 3"));
}

TEST_F(PrivilegeWindow, RoleDialogAddsAndRenamesARoleWithItsInitials)
{
    // Mode 1 with an empty id opens the dialog for adding a role.
    TfRole add;
    ASSERT_TRUE(add.initFm(1, QString(), 80116001));
    show(&add);
    // CheckFMErr returns true when the form has an error. For an empty name it also sets the
    // tooltip on the name edit.
    EXPECT_TRUE(add.CheckFMErr()) << "an empty name is refused";
    EXPECT_EQ(add.edtName->toolTip(), QStringLiteral("名称不可为空"));
    add.edtName->setText(QStringLiteral("医药"));
    add.edtmemo->setText(QStringLiteral("发药"));
    ASSERT_TRUE(add.FunSave());
    EXPECT_EQ(add.m_isOK, 1);
    const QString id = add.m_sOnlyid;
    ASSERT_FALSE(id.isEmpty());
    // The stored row has type 0 and the pinyin initials "YY" of the name.
    EXPECT_EQ(scalar(QStringLiteral("select name + '|' + type + '|' + memo + '|' + pinyin from "
                                    "T_Sys_Role where id = ") +
                     id),
              QStringLiteral("医药|0|发药|YY"));

    TfRole modify;
    // Mode 2 loads the role with the given id into the edits.
    ASSERT_TRUE(modify.initFm(2, id, 80116002));
    EXPECT_EQ(modify.edtName->text(), QStringLiteral("医药"));
    EXPECT_EQ(modify.m_sRoleid, id);
    show(&modify);
    modify.edtName->setText(QStringLiteral("医药科"));
    ASSERT_TRUE(modify.FunSave());
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Sys_Role where id = ") + id),
              QStringLiteral("医药科"));
    // Only one role name starts with 医药, so the rename changed the existing row rather than adding
    // a new one.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Role where name like '医药%'")),
              QStringLiteral("1"));
    exec(QStringLiteral("delete from T_Sys_Role where id = ") + id);
}

// Stored ids tick the nodes whose id is the same text (around spaces): numbers are looked up
// as numbers, so texts that only read as the same number stay unticked.
TEST(PrivilegeTreeChecks, StoredIdsTickNodesOfTheSameText)
{
    // No database is involved here. The tree is built from query rows given as id, parent id and
    // name.
    TkivTreeView tree;
    TADOQuery q;
    q.setRecordset(treetest::rowsOf({{"1", "0", "a"}, {"12", "1", "b"}, {"012", "1", "c"},
                                     {" 7 ", "1", "d"}, {"-3", "1", "e"}, {"G1", "1", "f"},
                                     {"g2", "1", "g"}, {"+5", "1", "h"}, {"0", "1", "i"}}));
    ASSERT_TRUE(tree.UpdateData(&q, nullptr));
    tree.setQelAutoCheckChild(true);
    // Of the stored ids, "12" ticks "12" but not "012". "7" ticks " 7 " once spaces are trimmed.
    // "-3" and "G1" match exactly. "G2" leaves "g2" unticked, "5" leaves "+5" unticked, and "00"
    // leaves "0" unticked.
    qel::master::users::ApplyChecks(&tree,
                                    {"12", "7", "-3", "G1", "G2", "5", "00"},
                                    [](const TTreeNode *) { return false; });
    QStringList ticked;
    for (int i = 0; i < tree.NodeCount(); ++i)
        if (tree.Node(i)->StateIndex() == 2)
            ticked << tree.Node(i)->Data()->sID;
    // Node "1" is not in the list, because with only some of its children ticked its state is not
    // 2.
    EXPECT_EQ(ticked.join(u'|').toStdString(), "12| 7 |-3|G1");
    // Applying stored ticks leaves the tree's auto-check-child setting as it was, and the change
    // flag stays unset.
    EXPECT_TRUE(tree.QelAutoCheckChild());
    EXPECT_FALSE(tree.QelCheckChanged());
}

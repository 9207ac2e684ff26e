// The goods' class trees end to end on the stand-in server: the commodity classes (system
// roots, item types from the path, guarded delete) and the drug classes (root node, name
// question by state), with the search paths the path units rebuild in the saving
// transaction. Every test starts from this fixture:
//
//   commodity classes            drug classes
//   1 药品 (root)                 (root 药品分类, id 0)
//     11 西药                       1 西药
//       111 抗生素                    11 抗微生物药
//     12 中成药                         111 青霉素类
//       121 停用子类 (state 2)         12 解热镇痛药
//     13 系统子类 (isdir 0)          2 中成药
//   2 卫材 (root)
//     21 注射材料
//   3 物资 (root)

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skinned_controls.h"
#include "framework/fr_record.h"
#include "platform/ado/ado_query.h"
#include "modules/master/dictionaries/commodities_class.h"
#include "modules/master/dictionaries/drug_class.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>
#include <QHash>
#include <QToolButton>

using namespace qelmastertest;

namespace
{
// ClassTrees resets both class tables to the tree drawn above before each test, and clears every
// commodity's links to them. Its helpers read the database through the test client and drive the
// tree views with real mouse and key events.
class ClassTrees : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        // A fatal failure in the base SetUp leaves no usable connection, so the table setup is
        // skipped rather than piling up follow-on failures.
        if (HasFatalFailure())
            return;
        // Links are cleared before the class rows are replaced, so no commodity points at a class
        // id. Tests that need a class in use set the link themselves.
        exec(QStringLiteral("update T_Bas_Commodities_Dict set commoditiesclassid = 0, "
                            "drugclassid = ''"));
        exec(QStringLiteral("delete from T_Bas_Commodities_Class"));
        // Each child carries its root's itemtype (0 for 药品, 1 for 卫材). isdir is '0' only on 13,
        // and state 2 only on 121. The roots have parentid 0 and an empty isdir.
        exec(QString::fromUtf8(
            "insert into T_Bas_Commodities_Class(id, code, name, parentid, orderno, pinyin, "
            "searchpath, itemtype, state, isdir) values "
            "(1, '1', '药品', 0, '1', 'YP', '0_1_', 0, 0, ''), "
            "(2, '2', '卫材', 0, '2', 'WC', '0_2_', 1, 0, ''), "
            "(3, '3', '物资', 0, '3', 'WZ', '0_3_', 2, 0, ''), "
            "(11, '11', '西药', 1, '1', 'XY', '0_1_11_', 0, 0, '1'), "
            "(111, '111', '抗生素', 11, '1', 'KSS', '0_1_11_111_', 0, 0, '1'), "
            "(12, '12', '中成药', 1, '2', 'ZCY', '0_1_12_', 0, 0, '1'), "
            "(121, '121', '停用子类', 12, '1', 'TYZL', '0_1_12_121_', 0, 2, '1'), "
            "(13, '13', '系统子类', 1, '3', 'XTZL', '0_1_13_', 0, 0, '0'), "
            "(21, '21', '注射材料', 2, '1', 'ZSCL', '0_2_21_', 1, 0, '1')"));
        exec(QStringLiteral("delete from T_Bas_Drug_Class"));
        // ID, PID and parentid are all strings, and PID always equals parentid. The root 药品分类 (id
        // 0) has no row; top classes simply have parentid '0'.
        exec(QString::fromUtf8(
            "insert into T_Bas_Drug_Class(ID, PID, parentid, Name, code, orderno, pinyin, "
            "searchpath, state) values "
            "('1', '0', '0', '西药', '1', 1, 'XY', '0_1_', 0), "
            "('11', '1', '1', '抗微生物药', '11', 1, 'KWSWY', '0_1_11_', 0), "
            "('111', '11', '11', '青霉素类', '111', 1, 'QMSL', '0_1_11_111_', 0), "
            "('12', '1', '1', '解热镇痛药', '12', 2, 'JRZTY', '0_1_12_', 0), "
            "('2', '0', '0', '中成药', '2', 2, 'ZCY', '0_2_', 0)"));
    }
    // Trimmed so that a single value can be compared with a plain literal.
    QString cell(const QString &sql) { return scalar(sql).trimmed(); }
    // The row's columns joined with ":".
    QString row(const QString &columns, const QString &from)
    {
        // `from` may carry a where clause, as in "T_Bas_Commodities_Class where id = 12". Only the
        // first row is returned. On no rows, QStringList::value(0) gives an empty string, so the
        // comparison fails instead of crashing.
        const QStringList all = rows(QStringLiteral("select ") + columns + QStringLiteral(" from ") + from);
        return all.value(0);
    }
    QStringList rows(const QString &sql)
    {
        TADOQuery q;
        QStringList out;
        // EXPECT rather than ASSERT, so a failed query is recorded and the helper still returns an
        // empty list to its caller.
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << client->LastError().toStdString();
        if (!q.Active())
            return out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            // Each cell is trimmed and the cells are joined with ':'. A row is then one string,
            // e.g. "1:2:1:0" for itemtype, parentid, isdir, state.
            for (int i = 0; i < q.FieldCount(); ++i)
                cells << q.Fields(i)->AsString().trimmed();
            out << cells.join(u':');
        }
        return out;
    }
    // Tests use this to show that a refused or failed action wrote no log row.
    int logRows() { return scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log")).toInt(); }
    // The node is scrolled into view first, because captionRect is only meaningful for a visible
    // item. The single click selects the node; the double click then picks it, as the parentid
    // checks in the dialog tests expect. ASSERT_NE returns early on a null node.
    static void dclickNode(TkivTreeView *tree, TTreeNode *node)
    {
        ASSERT_NE(node, nullptr);
        tree->scrollTo(tree->TreeModel()->indexOf(node));
        const QPoint at = tree->ItemParts(node).captionRect.center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    // Names are listed in the order Node(i) indexes them. This lets the tab test check the order
    // among siblings as well as which classes are present.
    static QStringList nodeNames(TkivTreeView *tree)
    {
        QStringList out;
        for (int i = 0; i < tree->NodeCount(); ++i)
            out << tree->Node(i)->Text();
        return out;
    }
    // The outcome is read afterwards from m_isOK and from the hint or question texts.
    static void save(TfInputBase *d) { QTest::mouseClick(d->btnSave, Qt::LeftButton); }
    // Every row's path is "0_" and the ids from the top down, each followed by "_".
    void expectPathsFollowParents(const QString &table, const QString &parentColumn)
    {
        // Maps each id to its parent and to its stored path, taken from the ':'-joined rows.
        QHash<QString, QString> parentOf, pathOf;
        const QStringList all = rows(QStringLiteral("select id, ") + parentColumn +
                                     QStringLiteral(", searchpath from ") + table);
        // An empty table would otherwise pass the loop below without checking anything.
        ASSERT_FALSE(all.isEmpty());
        for (const QString &row : all) {
            const QStringList parts = row.split(u':');
            parentOf[parts.value(0)] = parts.value(1);
            pathOf[parts.value(0)] = parts.value(2);
        }
        for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
            QString expected;
            // Walks up from each id until the parent is empty or "0", prepending "id_" at each
            // step. Example: 111 → 11 → 1 → 0 gives "1_11_111_", so the expected path is
            // "0_1_11_111_".
            for (QString at = it.key(); !at.isEmpty() && at != u"0"; at = parentOf.value(at))
                expected.prepend(at + u'_');
            // The table name in the message tells which of the two trees broke.
            EXPECT_EQ(pathOf.value(it.key()), QStringLiteral("0_") + expected) << table.toStdString();
        }
    }
};
} // namespace

TEST_F(ClassTrees, TheTypeTabsShowOnlyWithTheirRight)
{
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted);
        // Only kTabsRight varies between the two passes; every other right is granted, so nothing
        // else changes.
        session->onGetPrivilege = [granted](qint64 id) {
            return id == TfCommoditiesClassView::kTabsRight ? (granted ? 1 : 0) : 1;
        };
        TfCommoditiesClassView v;
        show(&v);
        EXPECT_EQ(v.TC->isVisible(), granted);
        // System classes come first among their siblings.
        EXPECT_EQ(nodeNames(v.TV), (QStringList{QStringLiteral("药品"), QStringLiteral("系统子类"),
                                                QStringLiteral("西药"), QStringLiteral("抗生素"),
                                                QStringLiteral("中成药")}));
        if (granted) {
            // Tab 1 shows only the 卫材 root with its child.
            clickTab(v.TC, 1);
            EXPECT_EQ(nodeNames(v.TV),
                      (QStringList{QStringLiteral("卫材"), QStringLiteral("注射材料")}));
            EXPECT_EQ(v.SelectedId(), QStringLiteral("2")) << "a new tab selects its first node";
            // A child is selected first, so the F5 check proves that the refresh moves the
            // selection back to the root rather than keeping it.
            clickNode(v.TV, nodeById(v.TV, QStringLiteral("21")));
            QTest::keyClick(v.TV, Qt::Key_F5);
            settle();
            EXPECT_EQ(v.SelectedId(), QStringLiteral("2")) << "so does a refresh";
        }
    }
}

TEST_F(ClassTrees, SystemClassesAreNeitherExtendedChangedNorDeleted)
{
    struct Case {
        const char *node;
        // A pointer to member, so each case can fire a different action on the same view.
        TQelAction *TfClassTreeView::*action;
        const char *hint;
    };
    int dialogs = 0;
    // Counts and closes any class dialog that opens. A refused action should open none.
    qeltest::WhenShown<TfCommoditiesClass> never([&](TfCommoditiesClass *d) {
        ++dialogs;
        d->close();
    });
    TfCommoditiesClassView v;
    show(&v);
    // Root 1 refuses add, modify and disable. The isdir-0 class 13 refuses modify and disable but
    // is not listed for add; ListAddsBelowTheNodeAndSelectsTheNewClass adds below it.
    for (const Case c : {Case{"1", &TfClassTreeView::act_Add, "系统分类不可增加"},
                         Case{"1", &TfClassTreeView::act_Modify, "系统分类不可修改"},
                         Case{"13", &TfClassTreeView::act_Modify, "系统分类不可修改"},
                         Case{"13", &TfClassTreeView::act_Disable, "系统分类不可删除"},
                         Case{"1", &TfClassTreeView::act_Disable, "系统分类不可删除"}}) {
        SCOPED_TRACE(std::string(c.node) + " " + c.hint);
        clickNode(v.TV, nodeById(v.TV, QLatin1String(c.node)));
        (v.*c.action)->Execute(v.*c.action);
        settle();
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(boxes.isEmpty());
    // Nine rows are inserted in SetUp, so an unchanged count shows that nothing was added or
    // removed.
    EXPECT_EQ(cell(QStringLiteral("select count(*) from T_Bas_Commodities_Class")),
              QStringLiteral("9"));
}

TEST_F(ClassTrees, DeleteRefusesParentsAndClassesInUseBeforeAsking)
{
    // A disabled commodity still counts.
    exec(QStringLiteral("update T_Bas_Commodities_Dict set commoditiesclassid = 111 where id = "
                        "1006"));
    TfCommoditiesClassView v;
    show(&v);
    // 11 is refused for its child 111. The leaf 111 is refused only because a commodity uses it.
    for (const auto &[node, hint] :
         {std::pair{"11", "有子分类不可删除！请先删除子分类再删除！"},
          std::pair{"111", "已使用的商品分类不可删除"}}) {
        SCOPED_TRACE(node);
        clickNode(v.TV, nodeById(v.TV, QLatin1String(node)));
        QTest::mouseClick(v.btnDelete, Qt::LeftButton);
        settle();
        EXPECT_EQ(hintText(), QString::fromUtf8(hint));
        EXPECT_NE(nodeById(v.TV, QLatin1String(node)), nullptr);
    }
    // Both refusals come before any question, and neither writes a log row.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(logRows(), 0);
}

TEST_F(ClassTrees, RowsAddedAfterTheChecksStillRefuseTheDelete)
{
    struct Case {
        const char *name;
        const char *meanwhile;
        const char *refusal;
    };
    // In each case the blocking row is written only when the question box shows, so the view's
    // checks before asking have already passed.
    for (const Case c :
         {Case{"a commodity", "update T_Bas_Commodities_Dict set commoditiesclassid = 12 where id = 1001",
               "已使用的商品分类不可删除"},
          Case{"a child class",
               "insert into T_Bas_Commodities_Class(id, code, name, parentid, searchpath, itemtype, "
               "state, isdir) values (122, '122', '新子类', 12, '0_1_12_122_', 0, 0, '1')",
               "有子分类不可删除！请先删除子分类再删除！"}}) {
        SCOPED_TRACE(c.name);
        TfCommoditiesClassView v;
        show(&v);
        // Node 12 has the state-2 child 121, yet the question is still asked. The check before
        // asking is therefore expected not to count that child.
        clickNode(v.TV, nodeById(v.TV, QStringLiteral("12")));
        // The hook runs the SQL in the middle of the delete, then returns the answer. The expected
        // refusal hint shows that the delete then goes on to recheck.
        onBox = [&](const QString &) {
            exec(QString::fromUtf8(c.meanwhile));
            return 6;
        };
        QTest::mouseClick(v.btnDelete, Qt::LeftButton);
        settle();
        onBox = nullptr;
        EXPECT_EQ(boxes.value(0), QStringLiteral("是否删除【中成药】"));
        // contains(): the refusal may arrive wrapped in more text.
        EXPECT_TRUE(hintText().contains(QString::fromUtf8(c.refusal))) << hintText().toStdString();
        boxes.clear();
        EXPECT_EQ(cell(QStringLiteral("select count(*) from T_Bas_Commodities_Class where id = 12")),
                  QStringLiteral("1"));
        // 121 keeping state 2 shows that the step retiring the children did not run.
        EXPECT_EQ(cell(QStringLiteral("select state from T_Bas_Commodities_Class where id = 121")),
                  QStringLiteral("2"));
        EXPECT_NE(nodeById(v.TV, QStringLiteral("12")), nullptr);
        EXPECT_EQ(logRows(), 0);
        // Restores the SetUp state, because the next case reuses class 12.
        exec(QStringLiteral("update T_Bas_Commodities_Dict set commoditiesclassid = 0"));
        exec(QStringLiteral("delete from T_Bas_Commodities_Class where id = 122"));
    }
}

TEST_F(ClassTrees, AFailedDeleteChangesNothingAndASuccessfulOneRetiresTheChildren)
{
    TfCommoditiesClassView v;
    show(&v);
    clickNode(v.TV, nodeById(v.TV, QStringLiteral("12")));
    {
        // The fault makes the matching delete statement fail; one hit shows it ran exactly once.
        qeltest::StatementFault fault(*server, QStringLiteral("delete from T_Bas_Commodities_Class"));
        QTest::mouseClick(v.btnDelete, Qt::LeftButton);
        settle();
        EXPECT_EQ(fault.hits(), 1);
    }
    // The hint passes on the failure's text, "注入的故障".
    EXPECT_TRUE(hintText().contains(QStringLiteral("注入的故障"))) << hintText().toStdString();
    EXPECT_EQ(cell(QStringLiteral("select count(*) from T_Bas_Commodities_Class where id = 12")),
              QStringLiteral("1"));
    EXPECT_EQ(cell(QStringLiteral("select state from T_Bas_Commodities_Class where id = 121")),
              QStringLiteral("2"));
    EXPECT_NE(nodeById(v.TV, QStringLiteral("12")), nullptr);
    EXPECT_EQ(logRows(), 0);

    // The same delete without the fault. The row goes, the child's state moves from 2 to 1, the
    // node leaves the tree, and one log row is written.
    QTest::mouseClick(v.btnDelete, Qt::LeftButton);
    settle();
    EXPECT_EQ(cell(QStringLiteral("select count(*) from T_Bas_Commodities_Class where id = 12")),
              QStringLiteral("0"));
    EXPECT_EQ(cell(QStringLiteral("select state from T_Bas_Commodities_Class where id = 121")),
              QStringLiteral("1"));
    EXPECT_EQ(nodeById(v.TV, QStringLiteral("12")), nullptr);
    EXPECT_EQ(cell(QStringLiteral("select message from T_Sys_Opt_Log")), QStringLiteral("删除中成药"));
}

TEST_F(ClassTrees, AClassIsRefusedBelowItselfOrItsDescendants)
{
    for (const char *parent : {"11", "111"}) {
        SCOPED_TRACE(parent);
        TfCommoditiesClass d;
        // Mode 2 with id 11 opens 西药 for modification.
        ASSERT_TRUE(d.initFm(2, QStringLiteral("11"), 80106002));
        show(&d);
        EXPECT_EQ(d.edtName->text(), QStringLiteral("西药"));
        // Picking 11 itself or its descendant 111 as the parent must be refused on save.
        dclickNode(d.TV, nodeById(d.TV, QLatin1String(parent)));
        // The picked parent is held in the dialog before saving.
        EXPECT_EQ(d.parentid, QLatin1String(parent));
        save(&d);
        EXPECT_EQ(hintText(), QStringLiteral("分类不能划分到自身分类下"));
        EXPECT_FALSE(d.m_isOK);
    }
    // The refused save left the stored parent of 11 unchanged.
    EXPECT_EQ(cell(QStringLiteral("select parentid from T_Bas_Commodities_Class where id = 11")),
              QStringLiteral("1"));
}

TEST_F(ClassTrees, AddsAndMovesRebuildEveryPathAndALoopRollsTheSaveBack)
{
    TfCommoditiesClass add;
    // Mode 1 with id 111 adds a class below 111.
    ASSERT_TRUE(add.initFm(1, QStringLiteral("111"), 80106001));
    show(&add);
    add.chkSeries->setChecked(false);
    typeText(add.edtName, QStringLiteral("青霉素"));
    save(&add);
    ASSERT_TRUE(add.m_isOK);
    const QString newId = add.m_sOnlyid;
    // A new row's path is its parent's path plus "id_", e.g. "0_1_11_111_" + id + "_".
    EXPECT_EQ(cell(QStringLiteral("select searchpath from T_Bas_Commodities_Class where id = ") +
                   newId),
              QStringLiteral("0_1_11_111_") + newId + u'_');

    // 111 moves below 12: its subtree follows.
    TfCommoditiesClass move;
    ASSERT_TRUE(move.initFm(2, QStringLiteral("111"), 80106002));
    show(&move);
    move.chkSeries->setChecked(false);
    // Moving 111 below 12 must also rewrite the path of the class just added below 111, from
    // 0_1_11_… to 0_1_12_….
    dclickNode(move.TV, nodeById(move.TV, QStringLiteral("12")));
    save(&move);
    ASSERT_TRUE(move.m_isOK);
    EXPECT_EQ(cell(QStringLiteral("select searchpath from T_Bas_Commodities_Class where id = ") +
                   newId),
              QStringLiteral("0_1_12_111_") + newId + u'_');
    // After the move every row in the table is checked, not only the moved subtree.
    expectPathsFollowParents(QStringLiteral("T_Bas_Commodities_Class"), QStringLiteral("parentid"));

    // A loop written behind the window's back: the next save is refused whole.
    exec(QStringLiteral("update T_Bas_Commodities_Class set parentid = 121 where id = 21"));
    // 21 and 121 now point at each other, so walking up from either never reaches 0.
    exec(QStringLiteral("update T_Bas_Commodities_Class set parentid = 21 where id = 121"));
    TfCommoditiesClass looped;
    ASSERT_TRUE(looped.initFm(1, QStringLiteral("11"), 80106001));
    show(&looped);
    // The new class goes under 11, whose own ancestors are not in the loop. The refusal therefore
    // shows that the path rebuild covers the whole table, and no row named 环外 survives it.
    typeText(looped.edtName, QStringLiteral("环外"));
    save(&looped);
    EXPECT_FALSE(looped.m_isOK);
    EXPECT_TRUE(hintText().contains(QStringLiteral("循环"))) << hintText().toStdString();
    EXPECT_EQ(cell(QString::fromUtf8("select count(*) from T_Bas_Commodities_Class where name = '环外'")),
              QStringLiteral("0"));
}

TEST_F(ClassTrees, AddingFromTheConsumableSideShowsThatSubtreeAndItsType)
{
    TfCommoditiesClass d;
    // Adding below root 2 limits the dialog tree to the 卫材 subtree and presets parent, item type
    // and title from that root.
    ASSERT_TRUE(d.initFm(1, QStringLiteral("2"), 80106001));
    show(&d);
    EXPECT_EQ(nodeNames(d.TV), (QStringList{QStringLiteral("卫材"), QStringLiteral("注射材料")}));
    EXPECT_EQ(d.TV->GetSelectNodeID(), QStringLiteral("2"));
    EXPECT_EQ(d.edtparent->text(), QStringLiteral("卫材"));
    EXPECT_EQ(d.cbbitemtype->QelValue(), QStringLiteral("1"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("卫材分类【增加】"));
    // The largest all-digit code is 121, so the proposal is 122.
    EXPECT_EQ(d.edtCode->text(), QStringLiteral("122")) << "the largest code + 1";
    // The same name under another item type is not asked about.
    d.chkSeries->setChecked(false);
    // 西药 exists only under item type 0, so no name question is asked here.
    typeText(d.edtName, QStringLiteral("西药"));
    save(&d);
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_TRUE(d.m_isOK);
    // The new row takes item type 1 from its root and parent 2, with isdir '1' and state 0.
    EXPECT_EQ(row(QStringLiteral("itemtype, parentid, isdir, state"),
                  QStringLiteral("T_Bas_Commodities_Class where id = ") + d.m_sOnlyid),
              QStringLiteral("1:2:1:0"));

    // Within one item type it is.
    TfCommoditiesClass again;
    ASSERT_TRUE(again.initFm(1, QStringLiteral("12"), 80106001));
    show(&again);
    again.chkSeries->setChecked(false);
    typeText(again.edtName, QStringLiteral("西药"));
    // With the answer 7, the save stops after the name question and m_isOK stays false.
    boxAnswer = 7;
    save(&again);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("名称【西药】已存在是否继续保存")});
    EXPECT_FALSE(again.m_isOK);
}

TEST_F(ClassTrees, CodeProposalCountsAllDigitCodesOnly)
{
    exec(QStringLiteral("delete from T_Bas_Commodities_Class"));
    TfCommoditiesClass d;
    // On an empty table the proposal is "1".
    EXPECT_EQ(d.ProposeClassCode(), QStringLiteral("1"));
    exec(QStringLiteral("insert into T_Bas_Commodities_Class(id, code, name, parentid) values "
                        "(1, '7', 'a', 0), (2, '1e3', 'b', 0), (3, '99x', 'c', 0), (4, '-50', 'd', 0)"));
    EXPECT_EQ(d.ProposeClassCode(), QStringLiteral("8"));
}

TEST_F(ClassTrees, ListAddsBelowTheNodeAndSelectsTheNewClass)
{
    TfCommoditiesClassView v;
    show(&v);
    clickNode(v.TV, nodeById(v.TV, QStringLiteral("13")));
    // The dialog opened from the list starts with the selected node as its parent.
    qeltest::WhenShown<TfCommoditiesClass> act([&](TfCommoditiesClass *d) {
        EXPECT_EQ(d->edtparent->text(), QStringLiteral("系统子类")) << "below a system class";
        d->chkSeries->setChecked(false);
        typeText(d->edtName, QStringLiteral("自制"));
        save(d);
    });
    QTest::mouseClick(v.btnAdd, Qt::LeftButton);
    settle();
    ASSERT_EQ(act.shown, 1);
    const QString id = cell(QString::fromUtf8(
        "select id from T_Bas_Commodities_Class where name = '自制' and parentid = 13"));
    ASSERT_FALSE(id.isEmpty());
    // After the save, the view reloads and selects the new id, found here by name and parent.
    EXPECT_EQ(v.SelectedId(), id);
}

TEST_F(ClassTrees, ContinuousModifyWalksTheListTreeButNeverItsRoot)
{
    TfCommoditiesClassView v;
    show(&v);
    TfCommoditiesClass d;
    // An empty id means no selection, so the dialog starts on the first class below the root.
    ASSERT_TRUE(d.initAltByTV(v.TV, QString(), 80106002));
    EXPECT_EQ(d.edtName->text(), QStringLiteral("系统子类")) << "no selection: the first class";
    EXPECT_EQ(d.chkSeries->text(), QStringLiteral("连续修改"));
    // Navigation follows the list tree's order: 系统子类, 西药, 抗生素, 中成药. First and last stop at 系统子类
    // and 中成药, never 药品.
    d.frRecord1->imgNext->OnClick();
    EXPECT_EQ(d.edtName->text(), QStringLiteral("西药"));
    d.frRecord1->imgFirst->OnClick();
    EXPECT_EQ(d.edtName->text(), QStringLiteral("系统子类"));
    d.frRecord1->imgLast->OnClick();
    EXPECT_EQ(d.edtName->text(), QStringLiteral("中成药"));
    // The title is expected to read 药品分类【修改】.
    EXPECT_EQ(d.windowTitle(), QStringLiteral("药品分类【修改】"));
}

TEST_F(ClassTrees, SearchSkipsTheFirstNodeAndWrapsToTheSecond)
{
    TfCommoditiesClassView v;
    show(&v);
    // "药" matches 药品, 西药 and 中成药.
    v.bteSearch->setText(QStringLiteral("药"));
    clickNode(v.TV, nodeById(v.TV, QStringLiteral("12")));
    // The search starts from 中成药, the last match, wraps round, skips the first node 药品 and lands
    // on 11.
    QTest::keyClick(v.bteSearch, Qt::Key_Return);
    settle();
    EXPECT_EQ(v.SelectedId(), QStringLiteral("11")) << "wrapped round past 药品";
    // F3 continues from 11 to the next match, 12.
    QTest::keyClick(v.TV, Qt::Key_F3);
    settle();
    EXPECT_EQ(v.SelectedId(), QStringLiteral("12"));
}

// ---------------------------------------------------------------------- drug classes

TEST_F(ClassTrees, DrugClassesAddTopClassesFromTheRootOrNoSelection)
{
    for (const bool onRoot : {true, false}) {
        SCOPED_TRACE(onRoot);
        TfDrugClassView v;
        show(&v);
        // Both the root node (id 0) and no selection at all are expected to give a top class.
        if (onRoot)
            clickNode(v.TV, nodeById(v.TV, QStringLiteral("0")));
        else
            v.TV->setSelected(nullptr);
        const QString name = onRoot ? QStringLiteral("生物制品") : QStringLiteral("诊断用药");
        qeltest::WhenShown<TfDrugClass> act([&](TfDrugClass *d) {
            EXPECT_EQ(d->edtparent->text(), QStringLiteral("药品分类"));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("药品分类【增加】"));
            d->chkSeries->setChecked(false);
            typeText(d->edtName, name);
            save(d);
        });
        QTest::mouseClick(v.btnAdd, Qt::LeftButton);
        settle();
        ASSERT_EQ(act.shown, 1);
        const QString id =
            cell(QStringLiteral("select ID from T_Bas_Drug_Class where Name = '") + name + u'\'');
        ASSERT_FALSE(id.isEmpty());
        // A top class stores parentid and PID '0' and path "0_" + id + "_".
        EXPECT_EQ(row(QStringLiteral("parentid, PID, searchpath"),
                      QStringLiteral("T_Bas_Drug_Class where ID = '") + id + u'\''),
                  QStringLiteral("0:0:0_") + id + u'_');
        EXPECT_NE(nodeById(v.TV, id), nullptr) << "the tree is loaded again";
    }
    // Both new top classes sit beside the SetUp rows, and every path must still follow its
    // parents.
    expectPathsFollowParents(QStringLiteral("T_Bas_Drug_Class"), QStringLiteral("parentid"));
}

TEST_F(ClassTrees, DrugClassModifyWithoutSelectionOpensTheFirstClassAndMovesIt)
{
    TfDrugClassView v;
    show(&v);
    // With no selection, modify opens the first class, 西药 (ID 1).
    v.TV->setSelected(nullptr);
    qeltest::WhenShown<TfDrugClass> act([&](TfDrugClass *d) {
        EXPECT_EQ(d->edtName->text(), QStringLiteral("西药"));
        EXPECT_EQ(d->edtparent->text(), QStringLiteral("药品分类"));
        d->chkSeries->setChecked(false);
        // Moving 西药 below 中成药 gives it parentid and PID 2 and path 0_2_1_.
        dclickNode(d->TV, nodeById(d->TV, QStringLiteral("2")));
        save(d);
    });
    QTest::mouseClick(v.btnModify, Qt::LeftButton);
    settle();
    ASSERT_EQ(act.shown, 1);
    EXPECT_EQ(row(QStringLiteral("parentid, PID, searchpath"),
                  QStringLiteral("T_Bas_Drug_Class where ID = '1'")),
              QStringLiteral("2:2:0_2_1_"));
    // The grandchild's path is rebuilt too, from 0_1_11_111_ to 0_2_1_11_111_.
    EXPECT_EQ(cell(QStringLiteral("select searchpath from T_Bas_Drug_Class where ID = '111'")),
              QStringLiteral("0_2_1_11_111_"));
}

TEST_F(ClassTrees, DrugClassNameQuestionSaysWhereTheNameIsUsed)
{
    struct Case {
        int state;
        const char *question;
    };
    // The question depends on the state of the existing row with that name: 0 names the in-use
    // table, 1 the stopped table, and 2 neither.
    for (const Case c : {Case{0, "名称【解热镇痛药】已存在于在用表中,是否继续保存"},
                         Case{1, "名称【解热镇痛药】已存在于停用表中,是否继续保存"},
                         Case{2, "名称【解热镇痛药】已存在是否继续保存"}}) {
        SCOPED_TRACE(c.state);
        exec(QStringLiteral("update T_Bas_Drug_Class set state = ") + QString::number(c.state) +
             QStringLiteral(" where ID = '12'"));
        TfDrugClass d;
        // The name is added below 中成药, while the existing 解热镇痛药 sits below 西药. The name check
        // therefore spans parents.
        ASSERT_TRUE(d.initFm(1, QStringLiteral("2"), 80124001));
        show(&d);
        typeText(d.edtName, QStringLiteral("解热镇痛药"));
        boxes.clear();
        // With the answer 7, each case ends without saving.
        boxAnswer = 7;
        save(&d);
        EXPECT_EQ(boxes, QStringList{QString::fromUtf8(c.question)});
        EXPECT_FALSE(d.m_isOK);
    }
}

TEST_F(ClassTrees, DrugClassUsedByADrugIsNotDeletedAndAFreeLeafIs)
{
    exec(QStringLiteral("update T_Bas_Commodities_Dict set drugclassid = '111' where id = 1001"));
    TfDrugClassView v;
    show(&v);
    // 111 lies two levels down, so the tree is expanded before it can be clicked.
    v.TV->expandAll();
    clickNode(v.TV, nodeById(v.TV, QStringLiteral("111")));
    QTest::mouseClick(v.btnDelete, Qt::LeftButton);
    settle();
    // The in-use refusal comes before any question.
    EXPECT_EQ(hintText(), QStringLiteral("已使用的药品分类不可删除"));
    EXPECT_TRUE(boxes.isEmpty());

    // 12 is a leaf that no drug uses, so it is asked about and deleted.
    clickNode(v.TV, nodeById(v.TV, QStringLiteral("12")));
    QTest::mouseClick(v.btnDelete, Qt::LeftButton);
    settle();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否删除【解热镇痛药】")});
    EXPECT_EQ(cell(QStringLiteral("select count(*) from T_Bas_Drug_Class where ID = '12'")),
              QStringLiteral("0"));
    EXPECT_EQ(nodeById(v.TV, QStringLiteral("12")), nullptr);
}

TEST_F(ClassTrees, DrugClassEnableSetsChildrenAndClassTogether)
{
    // A stopped child (state 1) of 中成药, for the enable to reach.
    exec(QString::fromUtf8("insert into T_Bas_Drug_Class(ID, PID, parentid, Name, code, orderno, "
                           "state) values ('31', '2', '2', '清热剂', '31', 1, 1)"));
    TfDrugClassView v;
    show(&v);
    clickNode(v.TV, nodeById(v.TV, QStringLiteral("2")));
    {
        // The class's own update, after its children's.
        qeltest::StatementFault fault(*server, QStringLiteral("qel_num(id, 'int') = 2"));
        v.act_Enable->Execute(v.act_Enable);
        settle();
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否启用【中成药】")});
    // Child 31 still at 1 shows that the children's update rolled back together with the failed
    // class update.
    EXPECT_EQ(cell(QStringLiteral("select state from T_Bas_Drug_Class where ID = '31'")),
              QStringLiteral("1")) << "the children's step rolled back with the class";
    EXPECT_NE(nodeById(v.TV, QStringLiteral("2")), nullptr);
    // A failed enable writes no log row.
    EXPECT_EQ(cell(QStringLiteral("select count(*) from T_Sys_Opt_Log")), QStringLiteral("0"));

    // Without the fault, the child becomes 0, one log row is written, and the test expects node 2
    // to leave the view.
    v.act_Enable->Execute(v.act_Enable);
    settle();
    EXPECT_EQ(cell(QStringLiteral("select state from T_Bas_Drug_Class where ID = '31'")),
              QStringLiteral("0"));
    EXPECT_EQ(cell(QStringLiteral("select message from T_Sys_Opt_Log")),
              QStringLiteral("启用中成药"));
    EXPECT_EQ(nodeById(v.TV, QStringLiteral("2")), nullptr);
}

// Drug-class incompatibility groups end to end on the stand-in server: the cross product
// of both sides under one group number, a new number on every save, state switched by
// group, and the class filter by search path compared as a prefix.

#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/drug_incompatibility_dialog.h"
#include "modules/master/dictionaries/drug_incompatibility_view.h"
#include "platform/vcl/timer.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/when_shown.h"

using namespace qelmastertest;

namespace
{
// Checks drug-class incompatibility groups through the edit dialog and the list view, starting
// from a seeded set of classes and two groups. SetUp clears and reseeds the tables first: 501
// pairs T911 with T931 and 502 pairs T921 with T931. It then hooks the tick source to the member
// clock `now`, so the list's delayed query runs only when fire() moves that clock and ticks the
// query event. The dialog tests cover the cross product of both sides under one group number and
// the new number written on every save; the view tests cover the path-prefix class filter and
// group-wide disabling. groupRows() reads the stored table back through a where clause.
class DrugIncompatibility : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        // A fatal failure in the base setup leaves no session to seed, so the inserts are skipped.
        if (HasFatalFailure())
            return;
        // Two top-level classes whose paths differ after a shared start ("_" is a wildcard
        // of like): 0_1_12_ with two subclasses, 0_1_123_ with one; and three more.
        for (const char *sql :
             {"delete from t_bas_drug_class where ID like 'T9%'",
              "delete from T_Bas_Drug_Incompatibility",
              "insert into t_bas_drug_class(ID, PID, parentid, code, Name, searchpath, state) values "
              "('T91', '0', '0', 'T91', '甲类', '0_1_12_', 0), "
              "('T911', 'T91', 'T91', 'T911', '甲一', '0_1_12_T911_', 0), "
              "('T912', 'T91', 'T91', 'T912', '甲二', '0_1_12_T912_', 0), "
              "('T92', '0', '0', 'T92', '乙类', '0_1_123_', 0), "
              "('T921', 'T92', 'T92', 'T921', '乙一', '0_1_123_T921_', 0), "
              "('T93', '0', '0', 'T93', '丙类', '0_T93_', 0), "
              "('T931', 'T93', 'T93', 'T931', '丙一', '0_T93_T931_', 0), "
              "('T932', 'T93', 'T93', 'T932', '丙二', '0_T93_T932_', 0), "
              "('T933', 'T93', 'T93', 'T933', '丙三', '0_T93_T933_', 0)",
              "insert into T_Bas_Drug_Incompatibility(classid, drugclassid, cdrugclassid, result, "
              "groupno) values ('T91', 'T911', 'T931', '甲丙', 501), "
              "('T92', 'T921', 'T931', '乙丙', 502)"})
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
        // The lambda captures this and reports `now`, so time stands still until fire() moves it.
        SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        // Cleared before the base teardown so no later tick calls the lambda once this fixture is
        // gone.
        SetTickSource(nullptr);
        MasterWindowTest::TearDown();
    }
    void fire(TfTreeBase *w)
    {
        // Moves the clock 1000 past the last query so the pending wait counts as elapsed; the tick
        // then runs the query, and settle() lets the list repaint from it.
        now += 1000;
        if (TQelEventEx *e = w->QelFormEx1->QelEventList().GetEventEx(
                QLatin1String(TfTreeBase::kQueryEvent)))
            e->Tick();
        settle();
    }
    QString groupRows(const QString &where)
    {
        // Returns the count as text; pass "1 = 1" to count every row.
        return scalar(QStringLiteral("select count(*) from T_Bas_Drug_Incompatibility where ") + where);
    }
    qint64 now = 1000000;
};
} // namespace

TEST_F(DrugIncompatibility, AGroupIsTheCrossProductUnderOneNewNumber)
{
    TfDrugIncompatibility d;
    // Option 1 opens the dialog to add a group, with no key; the last argument is the privilege
    // id.
    ASSERT_TRUE(d.initFm(1, QString(), 80123001));
    show(&d);
    TTreeNode *top = nodeById(d.TV, QStringLiteral("T91"));
    ASSERT_NE(top, nullptr);
    // Selecting T91 titles the group box with its name and limits the first side to T91's subtree.
    d.TV->setSelected(top);
    settle();
    EXPECT_EQ(d.gb->text(), QStringLiteral("配伍禁忌：甲类"));
    // The first side lists the subtree of 0_1_12_ only, not that of 0_1_123_.
    EXPECT_EQ(nodeById(d.kivtrcmbdt1->QelTreeView(), QStringLiteral("T921")), nullptr);
    ASSERT_NE(nodeById(d.kivtrcmbdt1->QelTreeView(), QStringLiteral("T912")), nullptr);

    // Nothing chosen: every check marks its field, nothing is saved.
    d.chkSeries->setChecked(false);
    // Every check fails here, so FunSave returns false and the memo carries the empty-result
    // message as its tooltip.
    EXPECT_FALSE(d.FunSave());
    EXPECT_EQ(d.kivMemo->toolTip(), QStringLiteral("配伍结果不可为空"));
    // Only the two seeded rows remain, so the refused save wrote nothing.
    EXPECT_EQ(groupRows(QStringLiteral("1 = 1")), QStringLiteral("2"));

    d.kivtrcmbdt1->setQelValue(QStringLiteral("T911,T912"));
    d.kivtrcmbdt2->setQelValue(QStringLiteral("T931,T932,T933"));
    d.kivMemo->setPlainText(QStringLiteral("沉淀"));
    // Two first-side classes times three second-side classes gives 2 × 3 = 6 rows.
    ASSERT_TRUE(d.FunSave());
    const QString group = scalar(QStringLiteral(
        "select max(groupno) from T_Bas_Drug_Incompatibility where result = '沉淀'"));
    // All six rows share the one new group number and record T91 as their class.
    EXPECT_EQ(groupRows(QStringLiteral("groupno = ") + group +
                        QStringLiteral(" and classid = 'T91' and result = '沉淀'")),
              QStringLiteral("6"));
    EXPECT_EQ(groupRows(QStringLiteral("result = '沉淀'")), QStringLiteral("6"));

    // Modify: a changed result rewrites every row under a new number.
    TfDrugIncompatibility m;
    // Option 2 opens the group for modifying, keyed by its group number.
    ASSERT_TRUE(m.initFm(2, group, 80123002));
    show(&m);
    EXPECT_EQ(m.gb->text(), QStringLiteral("配伍禁忌：甲类"));
    EXPECT_EQ(m.kivMemo->toPlainText(), QStringLiteral("沉淀"));
    // SideIds turns the stored side value back into ids; all three second-side classes of the
    // group come back.
    EXPECT_EQ(TfDrugIncompatibility::SideIds(m.kivtrcmbdt2->QelValue()),
              (QStringList{QStringLiteral("T931"), QStringLiteral("T932"), QStringLiteral("T933")}));
    m.chkSeries->setChecked(false);
    m.kivMemo->setPlainText(QStringLiteral("变色"));
    ASSERT_TRUE(m.FunSave());
    // No row keeps the old number, so a modify deletes the group and writes it again rather than
    // updating rows in place.
    EXPECT_EQ(groupRows(QStringLiteral("groupno = ") + group), QStringLiteral("0"));
    EXPECT_EQ(groupRows(QStringLiteral("result = '变色'")), QStringLiteral("6"));
    // The six rewritten rows share exactly one distinct new group number.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct groupno) from "
                                    "T_Bas_Drug_Incompatibility where result = '变色'")),
              QStringLiteral("1"));
}

TEST_F(DrugIncompatibility, TheListFiltersByPathPrefixAndSwitchesWholeGroups)
{
    // A second row in group 501 (T912 with T932) makes that group two rows long.
    exec(QStringLiteral("insert into T_Bas_Drug_Incompatibility(classid, drugclassid, "
                        "cdrugclassid, result, groupno) values ('T91', 'T912', 'T932', '甲丙', 501)"));
    TfDrugIncompatibilityView view;
    show(&view);
    // The first fire runs the initial list query; the second, after selecting T91, applies the
    // class filter.
    fire(&view);
    TTreeNode *node = nodeById(view.TV, QStringLiteral("T91"));
    ASSERT_NE(node, nullptr);
    view.TV->setSelected(node);
    fire(&view);
    EXPECT_EQ(view.grpClassFroup->text(), QStringLiteral("甲类："));
    // T92's path 0_1_123_ begins with the characters of T91's 0_1_12_, yet only 501's two rows
    // show.
    EXPECT_EQ(listed(view.SG, "groupno"), (QStringList{QStringLiteral("501"), QStringLiteral("501")}))
        << "0_1_123_ stays out of 0_1_12_";

    // Disabling one row disables its whole group; a disabled group is not modified.
    clickRow(view.SG, view.SG->FixedRows());
    ctrlKey(view.SG, Qt::Key_D);
    // The question names the row's second-side class, T931.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【丙一】")});
    fire(&view);
    // Both rows of 501 become state 1 while group 502 keeps state 0, so the disable works per
    // group, not per row.
    EXPECT_EQ(groupRows(QStringLiteral("groupno = 501 and state = 1")), QStringLiteral("2"));
    EXPECT_EQ(groupRows(QStringLiteral("groupno = 502 and state = 0")), QStringLiteral("1"));
    // The second tab lists the two rows of the group just disabled.
    clickTab(view.TC, 1);
    fire(&view);
    ASSERT_EQ(listed(view.SG, "groupno").size(), 2);
    clickRow(view.SG, view.SG->FixedRows());
    int shown = 0;
    // Any dialog that opens is counted and closed with result 2, so an unexpected open cannot
    // block the test.
    qeltest::WhenShown<TfDrugIncompatibility> act([&](TfDrugIncompatibility *d) {
        ++shown;
        d->setModalResult(2);
    });
    ctrlKey(view.SG, Qt::Key_E);
    // No dialog was created; the refusal shows only as a hint.
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(hintText(), QStringLiteral("配伍禁忌需先启用才能修改"));
}

// The code list window and the measurement units end to end on the stand-in server: the
// class tree's levels, the class search, the code cache reload after every change, the
// next numeric code, and the unit type guard (counted first, then written with the guard
// in its where clause). Demo rows used: class 9901 "混合编号" (codes 1e3, $, 1.5, A1, 7)
// under 90004 under the group 90001; units 13 支 (type 1, used by consumable 1201),
// 15 次 (type 3, fee item 100), 17 盒 (type 4, drug 1001 and consumable 1201), 18 瓶 (type
// 4, unused).

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/master/dictionaries/code_view.h"
#include "modules/master/dictionaries/units_dialog.h"
#include "modules/master/dictionaries/units_view.h"
#include "platform/vcl/timer.h"
#include "tests/modules/master/dictionaries/list_clock.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/when_shown.h"

#include <QLineEdit>
#include <QToolButton>

using namespace qelmastertest;

namespace
{
class CodeLists : public WithListClock<MasterWindowTest>
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base setup ends SetUp here, so none of the reset statements run
        // against a fixture that is already broken.
        WithListClock::SetUp();
        if (HasFatalFailure())
            return;
        // Removes any code an earlier test added to class 9901, such as code 8 from the add test.
        // The next statement turns all five demo codes back on (state 0), so the disable test
        // always starts from an enabled 1e3.
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 9901 and code not in "
                            "('1e3', '$', '1.5', 'A1', '7')"));
        exec(QStringLiteral("update T_Bas_code_detail set state = 0 where classid = 9901"));
        // Only codes 1–4 and 11–18 stay in class 7. That gives the unit list its twelve rows and
        // makes 19 the next free code for the add test.
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 7 and code not in "
                            "('1', '2', '3', '4', '11', '12', '13', '14', '15', '16', '17', "
                            "'18')"));
        // Puts each unit's type back into value: 11 and 12 become 0, 13 becomes 1, 14 becomes 2,
        // 15 and 16 become 3, and every other code, 17 and 18 included, becomes 4. It also gives
        // 18 its name 瓶 back, so each unit test sees the types its cases assume.
        exec(QString::fromUtf8(
            "update T_Bas_code_detail set state = 0, value = case code when '11' then '0' "
            "when '12' then '0' when '13' then '1' when '14' then '2' when '15' then '3' when "
            "'16' then '3' else '4' end, name = case code when '18' then '瓶' else name end "
            "where classid = 7"));
        // Removes the fee item that the concurrent-use test inserts with unit 18, so that unit
        // counts as unused again in the next test.
        exec(QStringLiteral("delete from T_Bas_Fee_Dict where id = 99001"));
        // Pins the BasParam/AddAlter setting to 0 so every test runs under the same value of it.
        session->qelIni()->writeIni(QStringLiteral("BasParam"), QStringLiteral("AddAlter"),
                                    QStringLiteral("0"));
        // Records each form message's type instead of passing it on. The tests compare this list,
        // expecting one 12 per saved change and nothing when a change is refused.
        session->OnSendFormMess = [this](QObject *, TQelfmMess &m) {
            hostMessages << m.iMessType;
            return 0;
        };
    }
    void select(TfCodeView *v, const char *classId)
    {
        // ASSERT_NE returns only from this helper. If the node is missing, the failure is recorded
        // but the calling test goes on.
        TTreeNode *node = nodeById(v->TV, QLatin1String(classId));
        ASSERT_NE(node, nullptr) << classId;
        clickNode(v->TV, node);
        fire(v);
    }
    QString unitField(const char *field, const char *code)
    {
        // The field name and code are pasted into the SQL text, so callers pass only the fixed
        // literals of this file.
        return scalar(QStringLiteral("select ") + QLatin1String(field) +
                      QStringLiteral(" from T_Bas_code_detail where classid = 7 and code = '") +
                      QLatin1String(code) + QLatin1Char('\''));
    }
    // Clicks the dialog's save button as a user would, so the dialog's own checks and questions
    // run rather than a direct save call.
    static void save(TfInputBase *d) { QTest::mouseClick(d->btnSave, Qt::LeftButton); }

    // Message types in the order they were sent. Only a test clears the list, as the unit-type
    // loop does before each case.
    QList<int> hostMessages;
};
} // namespace

TEST_F(CodeLists, OnlyClassesTwoLevelsDownMayBeChanged)
{
    TfCodeView v;
    show(&v);
    fire(&v);
    struct Case {
        const char *classId;
        bool editable;
    };
    // The root "0" and the group 90001 sit above the two-levels-down rule and stay read-only.
    // Units (7) and 9901 are at that level, so their actions are enabled.
    for (const Case c : {Case{"0", false}, Case{"90001", false}, Case{"7", true},
                         Case{"9901", true}}) {
        SCOPED_TRACE(c.classId);
        select(&v, c.classId);
        EXPECT_EQ(v.act_Add->isEnabled(), c.editable);
        EXPECT_EQ(v.act_Modify->isEnabled(), c.editable);
        EXPECT_EQ(v.act_Disable->isEnabled(), c.editable);
        // On a read-only class, the Ctrl+D disable shortcut must also be refused, not just the
        // toolbar actions. An empty boxes list proves no confirmation question was even asked.
        if (!c.editable && !listed(v.SG).isEmpty()) {
            clickRow(v.SG, 1);
            ctrlKey(v.SG, Qt::Key_D);
            EXPECT_TRUE(boxes.isEmpty()) << "refused before any question";
        }
    }
    select(&v, "0");
    // Selecting the root shows the "all parameters" caption above the grid.
    EXPECT_EQ(v.gbDetial->text(), QStringLiteral("明细信息【所有参数】："));
    select(&v, "9901");
    EXPECT_EQ(v.m_sClass, QStringLiteral("混合编号"));
    EXPECT_EQ(listed(v.SG, "code"), (QStringList{QStringLiteral("1e3"), QStringLiteral("$"),
                                                QStringLiteral("1.5"), QStringLiteral("A1"),
                                                QStringLiteral("7")}));
    EXPECT_TRUE(hostMessages.isEmpty());
}

TEST_F(CodeLists, DisableAndEnableBothReloadTheCodeCache)
{
    TfCodeView v;
    show(&v);
    select(&v, "9901");
    // Grid rows are counted from 1, so row 1 is the first code, 1e3, whose name 指数 appears in the
    // question.
    clickRow(v.SG, 1);
    ctrlKey(v.SG, Qt::Key_D);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【指数】")});
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Bas_code_detail where classid = 9901 "
                                    "and code = '1e3'")),
              QStringLiteral("1"));
    EXPECT_EQ(hostMessages, QList<int>{12});

    // Tab 1 lists the disabled codes, and only 1e3 has just been disabled. Ctrl+W then turns it
    // back on.
    clickTab(v.TC, 1);
    fire(&v);
    ASSERT_EQ(listed(v.SG), QStringList{QStringLiteral("指数")});
    clickRow(v.SG, 1);
    ctrlKey(v.SG, Qt::Key_W);
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Bas_code_detail where classid = 9901 "
                                    "and code = '1e3'")),
              QStringLiteral("0"));
    EXPECT_EQ(hostMessages, (QList<int>{12, 12})) << "an enabled code reaches the lookups too";
}

TEST_F(CodeLists, ClassSearchWrapsOnceAndNeverTestsTheRoot)
{
    TfCodeView v;
    show(&v);
    fire(&v);
    // Starting at the last node forces the search to wrap around to the start of the tree.
    TTreeNode *last = v.TV->Node(v.TV->NodeCount() - 1);
    ASSERT_NE(last, nullptr);
    clickNode(v.TV, last);
    fire(&v);
    // From the last node the search goes on at the first class.
    v.edtSearch->setFocus();
    v.edtSearch->setText(QStringLiteral("通用"));
    QTest::keyClick(v.edtSearch, Qt::Key_Return);
    // Node(0) is the root, so the first class the wrapped search can reach is Node(1).
    EXPECT_EQ(v.TV->Selected(), v.TV->Node(1));

    v.edtSearch->setText(QStringLiteral("混合"));
    QTest::keyClick(v.edtSearch, Qt::Key_Return);
    EXPECT_EQ(v.TV->Selected(), nodeById(v.TV, QStringLiteral("9901")));
    // F3 in the tree: one full round finds the same class again.
    QTest::keyClick(v.TV, Qt::Key_F3);
    EXPECT_EQ(v.TV->Selected(), nodeById(v.TV, QStringLiteral("9901")));

    // "所有参数" is the root's own caption and never matches because the root is skipped. The second
    // text matches no class. Either way the selection stays on 9901.
    for (const char *none : {"所有参数", "没有这个分类"}) {
        v.edtSearch->setText(QString::fromUtf8(none));
        QTest::keyClick(v.edtSearch, Qt::Key_Return);
        EXPECT_EQ(v.TV->Selected(), nodeById(v.TV, QStringLiteral("9901"))) << none;
    }
}

TEST_F(CodeLists, AddedCodeFollowsTheLargestDigitsOnlyCodeAndModifyKeepsIt)
{
    TfCodeView v;
    show(&v);
    select(&v, "9901");
    bool shown = false;
    qeltest::WhenShown<TfCode> act([&](TfCode *d) {
        shown = true;
        // Of the five codes only 7 is all digits; 1e3, $, 1.5 and A1 are not. So the proposed code
        // is 7 + 1 = 8.
        EXPECT_EQ(d->edtCode->text(), QStringLiteral("8"));
        d->edtName->setText(QStringLiteral("新增"));
        save(d);
    });
    QTest::mouseClick(v.btnAdd, Qt::LeftButton);
    fire(&v);
    EXPECT_TRUE(shown);
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_code_detail where classid = 9901 "
                                    "and code = '8'")),
              QStringLiteral("新增"));
    EXPECT_EQ(hostMessages.count(12), 1) << "the host reloads its code cache";
    // The added row must be in the reloaded grid before the row index of code 7 is looked up for
    // the modify step.
    ASSERT_TRUE(listed(v.SG).contains(QStringLiteral("新增")));

    // Modify the selected row's code of this class.
    clickRow(v.SG, int(listed(v.SG, "code").indexOf(QStringLiteral("7"))) + 1);
    shown = false;
    qeltest::WhenShown<TfCode> modify([&](TfCode *d) {
        shown = true;
        // A modify may change the name but never the code, so the code field is locked.
        EXPECT_FALSE(d->edtCode->isEnabled());
        EXPECT_EQ(d->edtName->text(), QStringLiteral("数字"));
        d->edtName->setText(QStringLiteral("整数"));
        save(d);
    });
    QTest::mouseClick(v.btnModify, Qt::LeftButton);
    fire(&v);
    EXPECT_TRUE(shown);
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_code_detail where classid = 9901 "
                                    "and code = '7'")),
              QStringLiteral("整数"));
    // The modify sends its own cache reload, bringing the count of 12s to two.
    EXPECT_EQ(hostMessages.count(12), 2);
}

TEST_F(CodeLists, UnitTypeChangesOnlyWhileTheOldTypeHasNoUse)
{
    struct Case {
        const char *code;
        const char *from;
        const char *to;
        bool allowed;
    } cases[] = {
        {"13", "1", "0", false}, // a consumable uses it
        {"13", "1", "4", true},  // to "all" always
        {"17", "4", "3", false}, // a drug and a consumable use it
        {"18", "4", "3", true},  // nothing uses it
        {"15", "3", "0", false}, // a fee item uses it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.to);
        hostMessages.clear();
        TfUnitsManager d;
        // Mode 2 opens the existing unit by the id read from the table, which is why the code
        // field is locked below.
        ASSERT_TRUE(d.initFm(2, unitField("id", c.code), 80130002));
        show(&d);
        EXPECT_EQ(d.cbbType->QelValue(), QLatin1String(c.from));
        EXPECT_FALSE(d.edtCode->isEnabled());
        // Only the type combo changes, so whether the save goes through depends solely on the type
        // guard.
        d.cbbType->setQelValue(QLatin1String(c.to));
        save(&d);
        EXPECT_EQ(d.m_isOK, c.allowed);
        // A refused change leaves value untouched in the table, and the combo is set back to the
        // old type as well.
        EXPECT_EQ(unitField("value", c.code), QLatin1String(c.allowed ? c.to : c.from));
        if (!c.allowed) {
            EXPECT_EQ(hintText(), QStringLiteral("类型已使用不可更改！"));
            EXPECT_EQ(d.cbbType->QelValue(), QLatin1String(c.from)) << "the old type is back";
            // A refused save writes nothing, so the host is not told to reload its cache.
            EXPECT_TRUE(hostMessages.isEmpty());
        } else {
            EXPECT_EQ(hostMessages, QList<int>{12});
        }
    }
}

TEST_F(CodeLists, AUseSavedWhileTheUserAnswersStillRefusesTheTypeChange)
{
    TfUnitsManager d;
    ASSERT_TRUE(d.initFm(2, unitField("id", "18"), 80130002));
    show(&d);
    d.cbbType->setQelValue(QStringLiteral("3"));
    // Because 17 is already named 盒, the save stops at a duplicate-name question before writing.
    d.edtName->setText(QStringLiteral("盒")); // a name unit 17 has: the question comes
    // The fee row using unit 18 is inserted while the question is open, after the dialog has
    // counted uses and before its update. Returning 6 answers yes, so only the guard checked again
    // at write time can refuse.
    onBox = [this](const QString &) {
        exec(QStringLiteral("insert into T_Bas_Fee_Dict(id, code, name, feeclassid, unit) "
                            "values (99001, 'F901', '换药', 5, '18')"));
        return 6;
    };
    save(&d);
    EXPECT_FALSE(d.m_isOK);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("名称【盒】已存在是否继续保存")});
    EXPECT_EQ(unitField("value", "18"), QStringLiteral("4"));
    // The whole save is refused, so the new name is not stored either.
    EXPECT_EQ(unitField("name", "18"), QStringLiteral("瓶"));
    EXPECT_EQ(hintText(), QStringLiteral("类型已使用不可更改！"));
    EXPECT_EQ(d.cbbType->QelValue(), QStringLiteral("4"));
}

TEST_F(CodeLists, AnUnknownOldUnitTypeIsNamed)
{
    // Sets a type value that matches none of the known types, so the dialog cannot tell which uses
    // to count.
    exec(QStringLiteral("update T_Bas_code_detail set value = 'x' where classid = 7 and "
                        "code = '18'"));
    TfUnitsManager d;
    ASSERT_TRUE(d.initFm(2, unitField("id", "18"), 80130002));
    show(&d);
    d.cbbType->setQelValue(QStringLiteral("3"));
    save(&d);
    EXPECT_FALSE(d.m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("原单位类型【x】无法识别，不可更改类型"));
    // The unrecognised value is kept as it was, not replaced by the chosen type 3.
    EXPECT_EQ(unitField("value", "18"), QStringLiteral("x"));
}

TEST_F(CodeLists, UnitAddsWithADuplicateNameAfterYesAndCodesStayDistinct)
{
    TfUnitsManager a, b;
    ASSERT_TRUE(a.initFm(1, QString(), 80130001));
    ASSERT_TRUE(b.initFm(1, QString(), 80130001));
    // Both dialogs propose 19, one past the largest unit code 18, because neither has saved yet.
    EXPECT_EQ(a.edtCode->text(), QStringLiteral("19"));
    EXPECT_EQ(b.edtCode->text(), QStringLiteral("19"));
    show(&a);
    // A code class 7 has is refused on add.
    a.edtCode->setText(QStringLiteral("17"));
    // 17 already exists in class 7, so the add is refused and the reason is shown as the code
    // field's tooltip.
    a.edtName->setText(QStringLiteral("袋"));
    save(&a);
    EXPECT_FALSE(a.m_isOK);
    EXPECT_EQ(a.edtCode->toolTip(), QStringLiteral("编号已存在"));

    // Workstation b asks about its duplicate name while a saves the same code.
    show(&b);
    b.edtName->setText(QStringLiteral("盒"));
    // While b's duplicate-name question is open, a saves code 19 first. When b answers yes, its
    // own insert of 19 finds the code taken.
    onBox = [&](const QString &) {
        a.edtCode->setText(QStringLiteral("19"));
        save(&a);
        return 6;
    };
    save(&b);
    // Errors the session recorded during b's refused save are expected here and cleared. Clearing
    // onBox stops later saves from being answered by this callback.
    sessionErrors.clear();
    onBox = nullptr;
    EXPECT_TRUE(a.m_isOK);
    EXPECT_FALSE(b.m_isOK);
    EXPECT_EQ(b.edtCode->toolTip(), QStringLiteral("编号已存在"));
    EXPECT_EQ(unitField("name", "19"), QStringLiteral("袋"));

    // Starting a new add reads the codes again. With 19 now taken, b proposes 20.
    b.initAdd();
    EXPECT_EQ(b.edtCode->text(), QStringLiteral("20"));
    b.edtName->setText(QStringLiteral("盒"));
    save(&b);
    ASSERT_TRUE(b.m_isOK);
    EXPECT_EQ(unitField("name", "20"), QStringLiteral("盒"));
    // b never set a type, so the new unit gets the first type, 0.
    EXPECT_EQ(unitField("value", "20"), QStringLiteral("0")) << "the first type";
    EXPECT_EQ(b.m_sOnlyid, QStringLiteral("20"));
}

TEST_F(CodeLists, UnitListFiltersByTypeWithAllAsNine)
{
    TfUnitsManagerView v;
    show(&v);
    settle();
    EXPECT_EQ(v.cbbType->currentText(), QStringLiteral("全部"));
    // The "全部" (all) choice is sent to the list query as the type parameter 9.
    EXPECT_EQ(v.ListValueParams().value(0).second, QStringLiteral("9"));
    // All twelve class-7 units are listed: codes 1–4 and 11–18, all enabled by SetUp.
    EXPECT_EQ(listed(v.SG).size(), 12);
    v.cbbType->setFocus();
    // Four Down presses from "全部" walk through types 0, 1 and 2 to type 3. Type 3 holds units 15
    // and 16 only.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(v.cbbType, Qt::Key_Down);
    settle();
    EXPECT_EQ(v.cbbType->QelValue(), QStringLiteral("3"));
    EXPECT_EQ(listed(v.SG), (QStringList{QStringLiteral("次"), QStringLiteral("日")}));

    // Disable switches only the unit and reloads the cache.
    clickRow(v.SG, 1);
    ctrlKey(v.SG, Qt::Key_D);
    EXPECT_EQ(unitField("state", "15"), QStringLiteral("1"));
    EXPECT_EQ(hostMessages, QList<int>{12});
}

TEST_F(CodeLists, TheUnitListsStateSwitchTouchesUnitsOnly)
{
    TfUnitsManagerView v;
    show(&v);
    settle();
    clickRow(v.SG, 1);
    // The row's id names a code of another class (a drug type): the switch leaves it alone.
    const QString other =
        scalar(QStringLiteral("select id from T_Bas_code_detail where classid = 9 and state = 0"));
    // At least one enabled class-9 code must exist, or the check below would prove nothing.
    ASSERT_FALSE(other.isEmpty());
    const QString unitId = v.SG->GetValue(QStringLiteral("id"), QString(), 1);
    // Writes the other class's id into the grid row, so the disable shortcut acts on that id
    // instead of the unit's.
    v.SG->SetValue(QStringLiteral("id"), other, 1);
    ctrlKey(v.SG, Qt::Key_D);
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Bas_code_detail where id = ") + other),
              QStringLiteral("0"));
    // Its own row is switched off and on again.
    v.SG->SetValue(QStringLiteral("id"), unitId, 1);
    // With the unit's own id back in the row, Ctrl+D switches the unit off.
    ctrlKey(v.SG, Qt::Key_D);
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Bas_code_detail where id = ") + unitId),
              QStringLiteral("1"));
    // Turns the unit back on right away. SetUp would also reset it before the next test.
    exec(QStringLiteral("update T_Bas_code_detail set state = 0 where id = ") + unitId);
}

// Order cycle plans on the stand-in server: the times' text, the edit dialog's unit rule,
// save and reload, the questions before a save, the list's initials and pick mode, and the
// nurse's assignment of a plan to an order group.

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_ini.h"
#include "core/system/event_ex.h"
#include "framework/form_ex.h"
#include "framework/fr_record.h"
#include "modules/inpatient/orders/cycleplan/tactics_dialog.h"
#include "modules/inpatient/orders/cycleplan/tactics_rules.h"
#include "modules/inpatient/orders/cycleplan/tactics_view.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTest>

using namespace qelinpatienttest;
using namespace qel::cycleplan;

namespace
{
class CyclePlan : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        SetTickSource([this] { return now; });
        clear();
    }
    void TearDown() override
    {
        clear();
        session->onGetPrivilege = nullptr;
        SetTickSource(nullptr);
        ModuleWindowTest::TearDown();
    }
    void clear()
    {
        exec(QStringLiteral("delete from t_ihp_advice_tactics where id not in (6901, 6902)"));
        exec(QStringLiteral("update T_Ihp_Advice_Detail set tacticsid = null where groupno in (907811, 907812)"));
    }
    QString plan(const QString &column, const QString &where)
    {
        return scalar(QStringLiteral("select ") + column +
                      QStringLiteral(" from t_ihp_advice_tactics where ") + where);
    }
    static QList<int> checkedOf(const QList<QCheckBox *> &boxes)
    {
        QList<int> out;
        for (int i = 0; i < boxes.size(); ++i)
            if (boxes[i]->isChecked())
                out << i;
        return out;
    }
    // Shows the dialog modally, lets edit fill it, clicks save; closes it when it stayed.
    void save(TfTactics &d, const std::function<void(TfTactics *)> &edit)
    {
        qeltest::WhenShown<TfTactics> act([&](TfTactics *t) {
            activate(t);
            edit(t);
            QTest::mouseClick(t->btnSave, Qt::LeftButton);
            if (t->isVisible())
                t->close();
        });
        TQelIhpFrom::ShowModalDialog(&d);
        EXPECT_EQ(act.shown, 1);
    }
    bool fire(TfNurseView &v, const char *name)
    {
        TQelEventEx *e = v.QelFormEx1->QelEventList().GetEventEx(QLatin1String(name));
        if (!e || !e->isPending())
            return false;
        now += 60000;
        e->Tick();
        settle();
        return true;
    }
    qint64 now = 100000;
};
} // namespace

TEST_F(CyclePlan, TimesTextRoundTripsPerUnit)
{
    struct Case {
        TacticsUnit unit;
        QList<int> checked;
        const char *text;
    };
    for (const Case &c : {Case{TacticsUnit::Week, {5, 1, 3}, "1w,3w,5w"},
                          Case{TacticsUnit::Day, {16, 8}, "08h,16h"},
                          Case{TacticsUnit::Day, {0, 23, 24}, "00h,23h"},
                          Case{TacticsUnit::Other, {1}, ""}}) {
        SCOPED_TRACE(c.text);
        const QString text = ExeTimeText(c.unit, c.checked);
        EXPECT_EQ(text, QLatin1String(c.text));
        QList<int> sorted;
        for (int s : c.checked)
            if (UnitSlots(c.unit).contains(s))
                sorted << s;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(ExeTimeSlots(c.unit, text), sorted);
    }
    // Whole items only: "11w" and "108h" name neither weekday 1 nor hour 8.
    EXPECT_TRUE(ExeTimeSlots(TacticsUnit::Week, QStringLiteral("11w")).isEmpty());
    EXPECT_TRUE(ExeTimeSlots(TacticsUnit::Day, QStringLiteral("108h")).isEmpty());
    EXPECT_EQ(UnitOfName(QStringLiteral("周")), TacticsUnit::Week);
    EXPECT_EQ(UnitOfName(QStringLiteral("小时")), TacticsUnit::Other);
}

TEST_F(CyclePlan, SwitchingTheUnitClearsTheOtherGroupsBoxes)
{
    TfTactics d;
    ASSERT_TRUE(d.initFm(1, QString(), 80107001));
    show(&d);
    ASSERT_TRUE(d.btecunit->QelSetText(QStringLiteral("天")));
    d.hourBoxes[8]->setChecked(true);
    d.hourBoxes[16]->setChecked(true);
    EXPECT_EQ(d.GetExeTime(), QStringLiteral("08h,16h"));
    EXPECT_FALSE(d.grpWeek->isEnabled());

    ASSERT_TRUE(d.btecunit->QelSetText(QStringLiteral("周")));
    EXPECT_TRUE(checkedOf(d.hourBoxes).isEmpty());
    EXPECT_FALSE(d.hourBoxes[8]->isEnabled());
    EXPECT_TRUE(d.weekBoxes[0]->isEnabled());
    EXPECT_TRUE(d.grpWeek->isEnabled());
    EXPECT_FALSE(d.grpDay->isEnabled());
    EXPECT_EQ(d.GetExeTime(), QString());
}

TEST_F(CyclePlan, AddedPlanIsStoredAndReloadsItsWeekdays)
{
    TfTactics d;
    ASSERT_TRUE(d.initFm(1, QString(), 80107001));
    EXPECT_EQ(d.edtCode->text(), QStringLiteral("00003")) << "proposed after the demo's codes";
    d.chkSeries->setChecked(false); // "连续增加" off: the dialog closes
    save(d, [](TfTactics *t) {
        t->edtName->setText(QStringLiteral("周一三五"));
        ASSERT_TRUE(t->btecunit->QelSetText(QStringLiteral("周")));
        t->bteFreType->setQelValue(QStringLiteral("11"));
        for (int day : {1, 3, 5})
            t->weekBoxes[day - 1]->setChecked(true);
    });
    EXPECT_TRUE(d.m_isOK);
    const QString id = plan(QStringLiteral("id"), QStringLiteral("code = '00003'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(plan(QStringLiteral("exetime"), QStringLiteral("id = ") + id),
              QStringLiteral("1w,3w,5w"));
    EXPECT_EQ(plan(QStringLiteral("freid"), QStringLiteral("id = ") + id), QStringLiteral("11"));

    TfTactics m;
    ASSERT_TRUE(m.initFm(2, id, 80107002));
    EXPECT_EQ(m.windowTitle(), QStringLiteral("周期设置【修改】"));
    EXPECT_EQ(checkedOf(m.weekBoxes), (QList<int>{0, 2, 4}));
    EXPECT_TRUE(checkedOf(m.hourBoxes).isEmpty());
}

TEST_F(CyclePlan, ModifyKeepsItsCodeAndAsksWhenLinesUseThePlan)
{
    exec(QStringLiteral("update T_Ihp_Advice_Detail set tacticsid = 6901 where groupno = 907811"));
    for (const int answer : {7 /* No */, 6 /* Yes */}) {
        SCOPED_TRACE(answer);
        boxes.clear();
        boxAnswer = answer;
        TfTactics d;
        ASSERT_TRUE(d.initFm(2, QStringLiteral("6901"), 80107002));
        EXPECT_EQ(d.GetExeTime(), QStringLiteral("08h,16h"));
        EXPECT_FALSE(d.CheckFMErr()) << "its own code is no duplicate";
        save(d, [](TfTactics *t) { t->hourBoxes[20]->setChecked(true); });
        EXPECT_EQ(boxes, QStringList{QStringLiteral("此周期已被调用，是否继续？")});
        EXPECT_EQ(plan(QStringLiteral("exetime"), QStringLiteral("id = 6901")),
                  answer == 6 ? QStringLiteral("08h,16h,20h") : QStringLiteral("08h,16h"));
    }
    exec(QStringLiteral("update t_ihp_advice_tactics set exetime = '08h,16h' where id = 6901"));

    // Another plan's code is refused before anything is asked.
    TfTactics d;
    ASSERT_TRUE(d.initFm(2, QStringLiteral("6901"), 80107002));
    d.edtCode->setText(QStringLiteral("00002"));
    EXPECT_TRUE(d.CheckFMErr());
    EXPECT_EQ(d.edtCode->toolTip(), QStringLiteral("编号已存在"));
}

// "连续修改" from the plan list: the navigator loads another plan of the same unit into the
// open dialog, which then shows that plan's times only.
TEST_F(CyclePlan, TheNavigatorsOtherPlanKeepsNoneOfTheLastPlansTimes)
{
    exec(QStringLiteral("insert into t_ihp_advice_tactics(id, code, name, unit, freid, exetime) "
                        "select 6903, '00000', '晚间', unit, freid, '20h' from "
                        "t_ihp_advice_tactics where id = 6901"));
    TfTacticsView v;
    ASSERT_TRUE(v.initFm(0, QString(), 80133000));
    show(&v);
    const int row = v.SG->FindRow(QStringLiteral("id"), QStringLiteral("6901"), 1);
    ASSERT_GE(row, 1);
    clickRow(v.SG, row);
    QString first, next = QStringLiteral("not loaded");
    QList<int> hours;
    qeltest::WhenShown<TfTactics> act([&](TfTactics *t) {
        first = t->GetExeTime();
        // The navigator goes back to plan 6903, the row before (no plan of another unit
        // between them).
        t->frRecord1->imgPrevious->OnClick();
        ASSERT_EQ(t->edtCode->text(), QStringLiteral("00000"));
        next = t->GetExeTime();
        hours = checkedOf(t->hourBoxes);
        t->close();
    });
    v.act_Modify->trigger();
    ASSERT_EQ(act.shown, 1);
    EXPECT_EQ(first, QStringLiteral("08h,16h"));
    EXPECT_EQ(next, QStringLiteral("20h"));
    EXPECT_EQ(hours, QList<int>{20});
}

TEST_F(CyclePlan, ConcurrentCodeFailsTheSave)
{
    TfTactics d;
    ASSERT_TRUE(d.initFm(1, QString(), 80107001));
    d.chkSeries->setChecked(false);
    const QString code = d.edtCode->text();
    // The name is taken: while the save asks about it, another workstation saves a plan
    // under the same proposed code, after this dialog's checks passed.
    onBox = [&](const QString &) {
        exec(QStringLiteral("insert into t_ihp_advice_tactics(id, code, name) values (6999, '") +
             code + QStringLiteral("', '别处')"));
        return 6;
    };
    save(d, [](TfTactics *t) {
        t->edtName->setText(QStringLiteral("早晚输液"));
        ASSERT_TRUE(t->btecunit->QelSetText(QStringLiteral("天")));
        t->bteFreType->setQelValue(QStringLiteral("6"));
    });
    onBox = nullptr;
    EXPECT_FALSE(d.m_isOK);
    EXPECT_EQ(plan(QStringLiteral("count(*)"), QStringLiteral("code = '") + code + QLatin1Char('\'')),
              QStringLiteral("1"));
    EXPECT_EQ(plan(QStringLiteral("count(*)"), QStringLiteral("name = '早晚输液'")), QStringLiteral("1"));
}

TEST_F(CyclePlan, ListRebuildsInitialsAndPicksOnlyInPickMode)
{
    exec(QStringLiteral("update t_ihp_advice_tactics set pinyin = '', wb = '' where id = 6901"));
    TfTacticsView v;
    ASSERT_TRUE(v.initFm(0, QString(), 80133000));
    show(&v);
    EXPECT_FALSE(v.ac_Call->isEnabled());
    v.ac_PinYin->Execute();
    EXPECT_EQ(hintText(), QStringLiteral("拼音五笔维护成功"));
    EXPECT_EQ(plan(QStringLiteral("pinyin"), QStringLiteral("id = 6901")), QStringLiteral("ZWSY"));

    TfTacticsView pick;
    ASSERT_TRUE(pick.initFm(TfTacticsView::kPickMode, QString(), 80133000));
    EXPECT_TRUE(pick.ac_Call->isEnabled());
}

TEST_F(CyclePlan, NurseAssignsThePickedPlanToTheWholeGroupWithThePrivilegeOnly)
{
    session->qelIni()->writeIni(QStringLiteral("IhpNurParam"), QStringLiteral("chkPatAdvice"),
                                QStringLiteral("(1,2,3)"));
    TfNurseView v;
    show(&v);
    fire(v, "LoadSGPatientsDataEx");
    fire(v, "LoadSGData");
    clickTab(v.PC, TfNurseView::TabAdvice);
    TkivInputGrid *g = v.sgAdviceExe1;
    const int col = g->GetFieldCol(QStringLiteral("周期"));
    ASSERT_GE(col, 0);
    ASSERT_EQ(g->GetValue(QStringLiteral("advdtlid"), QString(), 2), QStringLiteral("90780102"));

    session->onGetPrivilege = [](qint64 id) { return id == 80133000 ? 0 : 1; };
    {
        qeltest::WhenShown<TfTacticsView> list([](TfTacticsView *l) { l->close(); });
        g->OnQelButtonClick(g, col, 2);
        settle();
        EXPECT_EQ(list.shown, 0) << "no plan list without the privilege";
    }
    session->onGetPrivilege = [](qint64) { return 1; };
    qeltest::WhenShown<TfTacticsView> list([](TfTacticsView *l) {
        activate(l);
        l->bteSearchQelDelayChange();
        for (int r = 1; r < l->SG->GetUseRowCount(); ++r)
            if (l->SG->GetValue(QStringLiteral("id"), QString(), r) == QStringLiteral("6902"))
                clickRow(l->SG, r);
        QTest::mouseClick(l->btnCall, Qt::LeftButton);
    });
    // Another sheet holding the same group number (as copies once kept it) is left alone.
    exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, groupno, state, "
                        "itemid) values (97890002, 97890000, 1, 907811, 1, 1001)"));
    g->OnQelButtonClick(g, col, 2);
    EXPECT_EQ(list.shown, 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where groupno = "
                                    "907811 and tacticsid = 6902")),
              QStringLiteral("3"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where id = "
                                    "97890002 and tacticsid is null")),
              QStringLiteral("1"));
    exec(QStringLiteral("delete from T_Ihp_Advice_Detail where id = 97890002"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where groupno = "
                                    "907812 and tacticsid is not null")),
              QStringLiteral("0"));
    EXPECT_EQ(g->GetValue(QStringLiteral("自动执行ID"), QString(), 2), QStringLiteral("6902"));
    EXPECT_EQ(g->GetValue(QStringLiteral("周期名"), QString(), 2), QStringLiteral("每周三次"));
}

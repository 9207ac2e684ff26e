// Daily fees and the fee-return check on the stand-in server: the missed-day list, a day
// charged once however often it is asked, the void bringing the day back, and the check of
// a saved return application against its owner lines; the stay's balance after each step.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/auto_fee.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"

#include <QDate>
#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;
using qelbillingtest::StayBalanceHolds;

namespace
{

// A bare TQelIhpFrom that gives exeCommProc, OpenSQL and the SQL templates a form to run under;
// FormCreate runs in the constructor, so the window is usable once constructed, without being
// shown.
class DailyFeeWindow : public TQelIhpFrom
{
public:
    DailyFeeWindow()
    {
        setWindowTitle(QStringLiteral("自动扣费"));
        resize(300, 200);
        FormCreate();
    }
};

// Each test starts with stay 9001 in state 1 and bed 2, admitted three days ago, with no auto-fee
// documents. TearDown clears the same rows again, so one test's charges never reach the next.
class DailyFee : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Clearing comes before the admission update, so leftovers from an earlier interrupted run
        // are not counted as charged days.
        clear();
        // Stay 9001 lies in bed 2 (grade 1: bed fee 30 a day) since three days ago, with the
        // nursing grade 一级护理 (28 a day): a day comes to 58.
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1, bedid = 2, indate = '") +
             day(-3) + QStringLiteral(" 09:30:00' where id = 9001"));
        // Re-runs p_Ihp_setAccount for 9001 after the bed and admission change, as clear() also
        // does last, so each test starts from the account state that procedure produces.
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    void TearDown() override
    {
        clear();
        ModuleWindowTest::TearDown();
    }
    void clear()
    {
        // The id range 98590000–98599999 covers the return rows that
        // ReturnApplicationCheckedAgainstItsOwners inserts by hand. The execution and detail rows
        // are deleted before the advices because their subqueries find them through
        // T_Ihp_Advice.autofeedate; deleting the advices first would leave them behind.
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where adviceid in (select id from "
                            "T_Ihp_Advice where autofeedate is not null) or id between 98590000 "
                            "and 98599999"));
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid in (select id from "
                            "T_Ihp_Advice where autofeedate is not null)"));
        exec(QStringLiteral("delete from T_Ihp_Advice where autofeedate is not null"));
        // Undoes what tests change on the stay: state 4 or 9, and the alert amount set by
        // depositRule.
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1, alertamt = 0 where id = 9001"));
        // Restores the name of the class-91 code rows, which depositRule overwrites with the mode
        // number.
        exec(QStringLiteral("update T_Bas_code_detail set name = '现金' where classid = 91"));
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    // Deposit mode (class 91) and an alert amount that each day of 58 breaches (or not).
    void depositRule(int mode, bool breach)
    {
        // The mode is stored as the name text of every code row in class 91.
        exec(QStringLiteral("update T_Bas_code_detail set name = '") + QString::number(mode) +
             QStringLiteral("' where classid = 91"));
        // useamt - 20 leaves 20 of headroom, less than one day of 58; useamt - 1000 leaves room
        // for all three missed days, 3 × 58 = 174.
        exec(QStringLiteral("update T_Ihp_Inhospital set alertamt = useamt - ") +
             (breach ? QStringLiteral("20") : QStringLiteral("1000")) +
             QStringLiteral(" where id = 9001"));
    }
    // Checks exactly the missed days of stay 9001.
    static int checkStay(TfmAutoFee &w)
    {
        // Counts the rows it ticks. The caller compares the count with the expected number of
        // missed days.
        int n = 0;
        for (int r = w.SG->FixedRows(); r < w.SG->RowCount(); ++r) {
            const bool mine = w.SG->GetValue(QStringLiteral("inid"), QString(), r) ==
                              QLatin1String("9001");
            // Rows of other stays are unticked, not left as they were, so a supplement run acts
            // only on 9001's days.
            w.SG->SetChecked(mine, r, false);
            n += mine;
        }
        return n;
    }
    QString chargedDays()
    {
        // Counts the stay's charged auto-fee advices (sflag 3, ischarged 1) that have at least one
        // execution in state 1. The count comes back as text from scalar.
        return scalar(QStringLiteral("select count(1) from T_Ihp_Advice where inid = 9001 and "
                                     "sflag = 3 and ischarged = 1 and exists (select 1 from "
                                     "T_Ihp_Advice_Exe ex where ex.adviceid = T_Ihp_Advice.id "
                                     "and ex.state = 1)"));
    }
    static QString day(int offset)
    {
        // yyyy-MM-dd is the form compared against InhospitalDate in missedDays and quoted into the
        // procedure calls.
        return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
    }
    QStringList missedDays(TQelForm &w)
    {
        TADOQuery q;
        QStringList days;
        // Runs the AutoFeeDateDCY template of fAutoFeeView with inid 9001; each row of the result
        // is one missed day.
        if (!qel::sql::OpenTemplate(&w, QStringLiteral("fAutoFeeView"),
                                    QStringLiteral("AutoFeeDateDCY"),
                                    {{QStringLiteral("inid"), QStringLiteral("9001")}}, q)) {
            // On failure it replays the last statement in sent through scalar. It then returns a
            // marker list, so any comparison with a list of dates fails with readable text instead
            // of an empty list.
            scalar(sent.value(sent.size() - 1));
            return {QStringLiteral("template failed")};
        }
        for (q.First(); !q.Eof(); q.Next())
            days << q.FieldByName(QStringLiteral("InhospitalDate"))->AsString();
        return days;
    }
    bool charge(TQelForm &w, const QString &d)
    {
        // P_Ihp_AutoFee takes the stay id and a quoted date. A false result means the procedure
        // refused the day.
        return w.exeCommProc(QStringLiteral("exec P_Ihp_AutoFee 9001,'") + d + QLatin1Char('\''),
                             true);
    }
    // Hands scalar to StayBalanceHolds as its query runner for stay 9001.
    bool balanced() { return StayBalanceHolds([this](const QString &q) { return scalar(q); }, 9001); }
};

TEST_F(DailyFee, EachMissedDayIsChargedOnceAndAVoidBringsItBack)
{
    DailyFeeWindow w;
    // Today is not among the missed days, though OnlyDaysOfTheStayAreCharged shows it can still be
    // charged.
    EXPECT_EQ(missedDays(w), QStringList({day(-3), day(-2), day(-1)}));
    ASSERT_TRUE(charge(w, day(-2)));
    EXPECT_TRUE(balanced());
    // 58 is the bed fee of 30 plus the nursing fee of 28 for one day.
    EXPECT_EQ(scalar(QStringLiteral("select cast(sum(ex.realamt) as varchar(20)) from "
                                    "T_Ihp_Advice_Exe ex join T_Ihp_Advice a on a.id = "
                                    "ex.adviceid where a.autofeedate = '") +
                     day(-2) + QLatin1Char('\''))
                  .toDouble(),
              58.0);
    // A second press, or a second workstation, for the same day.
    EXPECT_FALSE(charge(w, day(-2)));
    // Drops the errors recorded by the expected refusal.
    sessionErrors.clear();
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Ihp_Advice where autofeedate = '") +
                     day(-2) + QLatin1Char('\'')),
              QStringLiteral("1"));
    EXPECT_TRUE(balanced());
    EXPECT_EQ(missedDays(w), QStringList({day(-3), day(-1)}));

    // Voiding the day's document makes the day missed again, and chargeable.
    const QString doc = scalar(QStringLiteral("select max(ex.advexeid) from T_Ihp_Advice_Exe ex "
                                              "join T_Ihp_Advice a on a.id = ex.adviceid where "
                                              "a.autofeedate = '") + day(-2) + QLatin1Char('\''));
    // Arguments 2,0 void the audited document (see the comment above).
    ASSERT_TRUE(w.exeCommProc(QStringLiteral("exec P_Ihp_Audit_InRecipe ") + doc +
                                  QStringLiteral(",2,0"),
                              true));
    EXPECT_TRUE(balanced());
    EXPECT_EQ(missedDays(w), QStringList({day(-3), day(-2), day(-1)}));
    EXPECT_TRUE(charge(w, day(-2)));
    EXPECT_TRUE(balanced());
}

TEST_F(DailyFee, RefusesWhatIsNoChargeableDay)
{
    DailyFeeWindow w;
    // February has no 30th, so the date itself is refused.
    EXPECT_FALSE(w.exeCommProc(QStringLiteral("exec P_Ihp_AutoFee 9001,'2026-02-30'"), true));
    // State 4 is a discharged stay. Even a day inside the stay is then refused.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 9001"));
    EXPECT_FALSE(charge(w, day(-1)));
    // Neither refusal writes an advice.
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Ihp_Advice where autofeedate is not "
                                    "null")),
              QStringLiteral("0"));
    sessionErrors.clear();
}

// Only days of the stay are charged: from the admission day to today; a day before the
// admission, a day to come and days far off are refused and write nothing.
TEST_F(DailyFee, OnlyDaysOfTheStayAreCharged)
{
    DailyFeeWindow w;
    // day(-4) lies one day before the admission day (day(-3)) and day(1) is tomorrow; the two
    // fixed dates lie far outside any stay.
    for (const QString &d :
         {day(-4), day(1), QStringLiteral("1990-01-01"), QStringLiteral("2099-01-01")}) {
        SCOPED_TRACE(d.toStdString());
        EXPECT_FALSE(charge(w, d));
        // The refusal text may come back as a session error or as the hint, so either place is
        // accepted.
        EXPECT_TRUE(sessionErrors.join(QString()).contains(QStringLiteral("不在住院期间")) ||
                    hintText().contains(QStringLiteral("不在住院期间")))
            << hintText().toStdString();
        sessionErrors.clear();
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Ihp_Advice where autofeedate is not "
                                    "null")),
              QStringLiteral("0"));
    // Both ends of the range are chargeable: the admission day and today, which gives the count of
    // 2 below.
    EXPECT_TRUE(charge(w, day(-3)));
    EXPECT_TRUE(charge(w, day(0)));
    EXPECT_EQ(chargedDays(), QStringLiteral("2"));
    EXPECT_TRUE(balanced());
}

// The nursing grade is a daily fee of its own, unless the bed's grade carries the same item.
TEST_F(DailyFee, ADayCarriesTheNursingGradeOnce)
{
    DailyFeeWindow w;
    const auto items = [&w](const QString &d) {
        TADOQuery q;
        QStringList out;
        if (!w.OpenSQL(QStringLiteral("select e.itemid, cast(e.realamt as varchar(20)) amt from "
                                      "T_Ihp_Advice_Exe e join T_Ihp_Advice a on a.id = "
                                      "e.adviceid where a.autofeedate = '") +
                           d + QStringLiteral("' order by e.itemid"),
                       &q))
            return QStringLiteral("query failed");
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("itemid"))->AsString() + QLatin1Char(':') +
                       q.FieldByName(QStringLiteral("amt"))->AsString();
        return out.join(QLatin1Char(','));
    };
    ASSERT_TRUE(charge(w, day(-2)));
    // Item 103 is the bed fee at 30 and item 104 the nursing fee at 28.
    EXPECT_EQ(items(day(-2)), QStringLiteral("103:30.00,104:28.00"));
    // In a bed whose grade (3) carries item 104 itself, the nursing fee is not doubled.
    const QString rank = scalar(QStringLiteral("select bedrankid from T_Ihp_Bed where id = 2"));
    exec(QStringLiteral("update T_Ihp_Bed set bedrankid = 3 where id = 2"));
    const bool charged = charge(w, day(-1));
    exec(QStringLiteral("update T_Ihp_Bed set bedrankid = ") + rank +
         QStringLiteral(" where id = 2"));
    ASSERT_TRUE(charged);
    // Grade 3 bills 100 for the bed and 20 for its own item 104, and there is no second nursing
    // line.
    EXPECT_EQ(items(day(-1)), QStringLiteral("103:100.00,104:20.00"));
    EXPECT_TRUE(balanced());
}

TEST_F(DailyFee, ReturnApplicationCheckedAgainstItsOwners)
{
    DailyFeeWindow w;
    ASSERT_TRUE(charge(w, day(-1)));
    // The owner is the lowest execution id among the auto-fee documents, that is, a line of the
    // day just charged.
    const QString owner = scalar(QStringLiteral("select min(ex.id) from T_Ihp_Advice_Exe ex join "
                                                "T_Ihp_Advice a on a.id = ex.adviceid where "
                                                "a.autofeedate is not null"));
    // Builds a saved return application for one bed day against owner: qt -n with returnqt n,
    // price 30, amounts -30, state 0 and sflag 4. The id and document number fall in the range
    // that clear() deletes.
    const auto application = [&](const QString &id, const QString &doc, const QString &qt) {
        return exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, inid, patientid, "
                                   "type, itemid, qt, returnqt, uprice, rtamt, realamt, state, "
                                   "sflag, ownerid) values (") +
                    id + QLatin1Char(',') + doc + QStringLiteral(", 9001, 7001, 1, 103, -") + qt +
                    QLatin1Char(',') + qt + QStringLiteral(", 30, -30, -30, 0, 4, ") + owner +
                    QLatin1Char(')'));
    };
    ASSERT_TRUE(application(QStringLiteral("98590001"), QStringLiteral("98590100"),
                            QStringLiteral("1")));
    ASSERT_TRUE(w.exeCommProc(QStringLiteral("exec P_Ihp_Audit_InRecipe_Return 98590100,0"), true));
    EXPECT_TRUE(w.exeCommProc(QStringLiteral("exec P_Ihp_ChkAdvexeRturn 98590100"), true));
    // Returned beyond what was charged behind the submit's back.
    exec(QStringLiteral("update T_Ihp_Advice_Exe set returnqt = -2 where id = ") + owner);
    EXPECT_FALSE(w.exeCommProc(QStringLiteral("exec P_Ihp_ChkAdvexeRturn 98590100"), true));
    // A document number with no rows fails the check as well.
    EXPECT_FALSE(w.exeCommProc(QStringLiteral("exec P_Ihp_ChkAdvexeRturn 98599999"), true));
    sessionErrors.clear();
}

TEST_F(DailyFee, DepositRuleDecidesOncePerStay)
{
    // name traces the case; mode goes to depositRule; answer is the reply given to every message
    // box; charged is the expected chargedDays text; boxes is the expected number of boxes.
    struct Case {
        const char *name;
        int mode;
        int answer;
        const char *charged;
        int boxes;
    } cases[] = {
        {"warn, No skips every breaching day", 1, IDNO, "0", 1},
        {"warn, Yes charges every day", 1, IDYES, "3", 1},
        {"forbid tells once and charges nothing", 2, IDYES, "0", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a clean stay, because the previous case may have charged days.
        clear();
        // Sets bed 2 again for each case, since clear() does not touch bedid.
        exec(QStringLiteral("update T_Ihp_Inhospital set bedid = 2 where id = 9001"));
        depositRule(c.mode, true);
        boxes.clear();
        boxAnswer = c.answer;
        TfmAutoFee w;
        show(&w);
        ASSERT_EQ(w.TC->TabIndex(), TfmAutoFee::Missed);
        // All three missed days are ticked, and every one of them breaches the alert amount.
        ASSERT_EQ(checkStay(w), 3);
        w.act_Supplement->trigger();
        EXPECT_EQ(chargedDays(), QString::fromLatin1(c.charged));
        // One box for the whole run, not one per day, whatever the answer. In forbid mode even an
        // IDYES answer charges nothing.
        EXPECT_EQ(boxes.size(), c.boxes) << boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(balanced());
    }
    // Puts back the default answer for the tests that follow.
    boxAnswer = IDYES;
}

TEST_F(DailyFee, TwoWorkstationsChargeEachDayOnce)
{
    depositRule(0, false);
    // second is built but never shown. Both windows load their lists before first charges
    // anything.
    TfmAutoFee first, second;
    show(&first);
    ASSERT_EQ(checkStay(first), 3);
    ASSERT_EQ(checkStay(second), 3);
    first.act_Supplement->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("补扣3单床位费成功"));
    EXPECT_EQ(chargedDays(), QStringLiteral("3"));
    // The second list still shows the days: the server refuses each of them.
    second.act_Supplement->trigger();
    EXPECT_EQ(chargedDays(), QStringLiteral("3"));
    sessionErrors.clear();
    EXPECT_EQ(hintText(), QStringLiteral("没找到要补扣的清单"));
    EXPECT_TRUE(balanced());
}

TEST_F(DailyFee, TimeBoxAndTheChargedTab)
{
    depositRule(0, false);
    TfmAutoFee w;
    show(&w);
    // Ticked with today's range, none of the earlier missed days is listed; unticked, all.
    const int all = w.DataRows();
    ASSERT_GE(all, 3);
    // A click at x 5, halfway down the control, lands on the check box itself.
    QTest::mouseClick(w.chkTime, Qt::LeftButton, {}, QPoint(5, w.chkTime->height() / 2));
    ASSERT_TRUE(w.chkTime->isChecked());
    // With today's range every earlier missed day drops out of the list, so no rows are left.
    EXPECT_EQ(w.DataRows(), 0);
    QTest::mouseClick(w.chkTime, Qt::LeftButton, {}, QPoint(5, w.chkTime->height() / 2));
    EXPECT_EQ(w.DataRows(), all);

    // The count is ignored here, because only the ticking matters for the supplement run.
    checkStay(w);
    w.act_Supplement->trigger();
    clickTab(w.TC, TfmAutoFee::Charged);
    ASSERT_GE(w.DataRows(), 3);
    // A discharged stay's daily fee cannot be voided here.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 9001"));
    clickRow(w.SG, w.SG->FixedRows());
    w.ac_Ihp_Invalid->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("非在院病人的费用不能作废"));
    // The refused void leaves all three days charged.
    EXPECT_EQ(chargedDays(), QStringLiteral("3"));
}

TEST_F(DailyFee, OpensOnTheChargedTabWithoutMissedDays)
{
    // No stay in bed for the window's opening (state 9 marks them for the way back).
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 9 where state = 1"));
    TfmAutoFee w;
    // The stays are put back at once, before any expectation, so a failing check cannot leave them
    // parked. The window has already chosen its tab at construction.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where state = 9"));
    EXPECT_EQ(w.TC->TabIndex(), TfmAutoFee::Charged);
    // Tab 1 is the missed-days list, and its title carries the count (0).
    EXPECT_EQ(w.TC->Tabs().value(1), QStringLiteral("漏扣清单(0)"));
    EXPECT_FALSE(w.act_Supplement->isEnabled());
}

} // namespace

namespace
{

// The total of a grid's field over its data rows, two decimals.
QString dailyFeeTotal(TkivInputGrid *g, const QString &field)
{
    // ExactDec keeps the sum exact. A cell that does not parse counts as 0, and only rows up to
    // GetUseRowCount are summed.
    ExactDec sum = 0;
    for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r)
        sum += ParseDec(g->GetValue(field, QString(), r)).value_or(0);
    return DecText(sum, 2);
}

TEST_F(DailyFee, SumRowsFollowTheListAndTheDetail)
{
    depositRule(0, false);
    TfmAutoFee w;
    show(&w);
    ASSERT_EQ(w.TC->TabIndex(), TfmAutoFee::Missed);
    const int stayRow = w.SG->FindRow(QStringLiteral("inid"), QStringLiteral("9001"));
    // The stay's row must be found past row 0.
    ASSERT_GT(stayRow, 0);
    const auto sumOf = [](TkivInputGrid *g, const char *field) {
        return ParseDec(g->GetSumText(g->GetFieldCol(QString::fromLatin1(field))));
    };
    ASSERT_NE(dailyFeeTotal(w.SG, QStringLiteral("sumamt")), QStringLiteral("0.00"));
    // The grid's own sum row must equal the total added up row by row.
    EXPECT_EQ(sumOf(w.SG, "sumamt"), ParseDec(dailyFeeTotal(w.SG, QStringLiteral("sumamt"))));
    clickRow(w.SG, stayRow);
    ASSERT_GT(w.SGDetail->GetUseRowCount(), 1);
    // One day of 58 (bed 30 plus nursing 28) in the selected stay's detail.
    EXPECT_EQ(sumOf(w.SGDetail, "amount"), ParseDec(QStringLiteral("58")));
    // Each detail tab sums its own rows; a charged day's document as well.
    for (int tab : {1, 2}) {
        SCOPED_TRACE(tab);
        clickTab(w.TCDetail, tab);
        EXPECT_EQ(sumOf(w.SGDetail, "amount"), ParseDec(QStringLiteral("58")));
    }
    checkStay(w);
    w.act_Supplement->trigger();
    clickTab(w.TC, TfmAutoFee::Charged);
    ASSERT_GE(w.DataRows(), 3);
    EXPECT_EQ(sumOf(w.SG, "sumamt"), ParseDec(dailyFeeTotal(w.SG, QStringLiteral("sumamt"))));
    // Returns to detail tab 0 before a charged row is picked, so the sum below is read from that
    // tab's rows.
    clickTab(w.TCDetail, 0);
    clickRow(w.SG, w.SG->FindRow(QStringLiteral("inid"), QStringLiteral("9001")));
    // The charged day's document also sums to the day's 58.
    EXPECT_EQ(sumOf(w.SGDetail, "amount"), ParseDec(QStringLiteral("58")));
    EXPECT_TRUE(balanced());
}

} // namespace

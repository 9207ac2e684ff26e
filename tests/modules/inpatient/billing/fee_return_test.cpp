// Saving a fee return on the stand-in server: quantities taken from the newest charged lines,
// the return lines and reservations written, the refund through the shared flow, and a
// second cashier whose matched line changed before the commit writing nothing; the stay's
// balance after each step.

#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/billing/fee_return.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"

using namespace qel::inpatient;
using namespace qelinpatienttest;
using qelbillingtest::StayBalanceHolds;

namespace
{

class ReturnWindow : public TQelIhpFrom
{
public:
    ReturnWindow()
    {
        // The constructor runs FormCreate, so each test gets a fully created window to hand to the
        // save and refund objects.
        setWindowTitle(QStringLiteral("住院退费"));
        resize(300, 200);
        FormCreate();
    }
};

class FeeReturn : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Clears first, so rows left by an aborted run cannot collide with the fixed ids inserted
        // below.
        clear();
        // Two charged lines of one fee item (3 each); 98690002 is the newer.
        for (int i = 1; i <= 2; ++i)
            exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, "
                                "type, itemid, feeclassid, qt, returnqt, unit, packingratio, "
                                "uprice, rtamt, realamt, discount, state, sflag, chargetime) "
                                "values (9869000%1, 98690100, 'CF1', 9001, 7001, 1, 103, 6, 3, 0, "
                                "'日', 1, 12.5, 37.5, 37.5, 1, 1, 1, '2026-12-0%1 10:00:00')")
                     .arg(i));
        // The stay's account procedure runs after the lines change, as clear() also does, so the
        // balance checks start from a consistent stay.
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    void TearDown() override
    {
        clear();
        ModuleWindowTest::TearDown();
    }
    void clear()
    {
        // Removes the seeded lines and every return line (sflag 4) of stay 9001, together with
        // whatever saves wrote.
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where inid = 9001 and (id between "
                            "98690000 and 98699999 or sflag = 4)"));
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9001"));
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    FeeReturnInput input(const QString &qt) const
    {
        FeeReturnInput in;
        in.inid = QStringLiteral("9001");
        in.patientId = QStringLiteral("7001");
        in.stayNo = QStringLiteral("ZY260001");
        in.reasonCode = QStringLiteral("2");
        in.reasonText = QStringLiteral("计费错误");
        in.byItemKey = true;
        // The key is built from the same item values as the seeded lines, so one request row
        // spreads over both lines, newest first.
        in.requests = {{1, ReturnItemKey({"103", "1", "6", "日", "1.0000", "12.5000", "1.0000"}),
                        *ParseDec(qt)}};
        return in;
    }
    bool balanced() { return StayBalanceHolds([this](const QString &q) { return scalar(q); }, 9001); }
    QString returnLines()
    {
        // Counts the return lines written for the stay; these are the rows with sflag 4.
        return scalar(QStringLiteral("select count(1) from T_Ihp_Advice_Exe where sflag = 4 and "
                                     "inid = 9001"));
    }
};

TEST_F(FeeReturn, FiveTakenFromTheNewestLinesThenRefunded)
{
    ReturnWindow w;
    TFeeReturnSave save(&w);
    QList<ReturnMatchError> errors;
    ASSERT_TRUE(save.Prepare(input(QStringLiteral("5")), &errors));
    ASSERT_TRUE(save.Save(input(QStringLiteral("5"))));
    // 5 × 12.5 = 62.50.
    EXPECT_EQ(save.sumText(), QStringLiteral("62.50"));
    const QString doc = save.applicationId();
    // Seqno 1 goes to 98690002, the line charged later: −3 × 12.5 = −37.50.
    EXPECT_EQ(scalar(QStringLiteral("select cast(ownerid as varchar(20)) + ':' + "
                                    "cast(cast(qt as int) as varchar(5)) + ':' + "
                                    "cast(seqno as varchar(5)) + ':' + cast(rtamt as varchar(20)) "
                                    "from T_Ihp_Advice_Exe where seqno = 1 and advexeid = ") + doc),
              QStringLiteral("98690002:-3:1:-37.50"));
    EXPECT_EQ(scalar(QStringLiteral("select cast(ownerid as varchar(20)) + ':' + "
                                    "cast(cast(qt as int) as varchar(5)) + ':' + "
                                    "cast(seqno as varchar(5)) from T_Ihp_Advice_Exe where seqno = "
                                    "2 and advexeid = ") + doc),
              QStringLiteral("98690001:-2:2"));
    // The two charged lines record 5 returned between them, written as negative returnqt.
    EXPECT_EQ(scalar(QStringLiteral("select cast(cast(sum(returnqt) as int) as varchar(5)) from "
                                    "T_Ihp_Advice_Exe where id in (98690001, 98690002)")),
              QStringLiteral("-5"));
    EXPECT_TRUE(balanced());
    TChargeFlow flow(&w);
    ASSERT_TRUE(flow.Refund(doc, QStringLiteral("ZY260001"), QStringLiteral("退费?")));
    EXPECT_TRUE(balanced());
    // What is left is 1: a return of 2 more cannot be matched any more.
    TFeeReturnSave more(&w);
    // 6 charged − 5 returned leaves 1.
    EXPECT_FALSE(more.Prepare(input(QStringLiteral("2")), &errors));
    EXPECT_EQ(errors, (QList<ReturnMatchError>{{1, ReturnMatchFault::Exceeds}}));
}

TEST_F(FeeReturn, SecondCashierWithAChangedLineWritesNothing)
{
    ReturnWindow first, second;
    TFeeReturnSave a(&first), b(&second);
    QList<ReturnMatchError> errors;
    ASSERT_TRUE(a.Prepare(input(QStringLiteral("2")), &errors));
    ASSERT_TRUE(b.Prepare(input(QStringLiteral("2")), &errors));
    ASSERT_TRUE(a.Save(input(QStringLiteral("2"))));
    EXPECT_EQ(returnLines(), QStringLiteral("1"));
    // b matched the same newest line before a's save changed its version.
    EXPECT_FALSE(b.Save(input(QStringLiteral("2"))));
    EXPECT_EQ(returnLines(), QStringLiteral("1"));
    // The rejected save leaves session errors that are expected here, so they are cleared before
    // the next step.
    sessionErrors.clear();

    // The hook: the line changes between matching and the commit.
    TFeeReturnSave c(&first);
    ASSERT_TRUE(c.Prepare(input(QStringLiteral("1")), &errors));
    // The update writes returnqt unchanged, yet the save must still treat the line as changed.
    // Touching the row between Prepare and the commit is enough to reject the commit.
    c.OnBeforeCommit = [this] {
        exec(QStringLiteral("update T_Ihp_Advice_Exe set returnqt = returnqt where id = 98690002"));
    };
    EXPECT_FALSE(c.Save(input(QStringLiteral("1"))));
    // Still only a's line, and the balance still holds, so the rejected commit left nothing
    // behind.
    EXPECT_EQ(returnLines(), QStringLiteral("1"));
    EXPECT_TRUE(balanced());
    sessionErrors.clear();
}

} // namespace

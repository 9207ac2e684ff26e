// Registration fees end to end on the stand-in server: several fees per title as system
// parameter 8 says, the default row of a department, title and mode, the department rule
// of mode "1" and the fee limit.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "core/session/app_para.h"
#include "framework/dm.h"
#include "modules/master/dictionaries/reg_fee_dialog.h"
#include "modules/master/dictionaries/reg_fee_view.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

using namespace qelmastertest;

namespace
{
class RegFee : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // The table is emptied before the seed row goes in, so rows left by an earlier test can
        // neither count as duplicates nor hold a default mark; a failing statement stops the test
        // and prints the SQL that failed.
        for (const char *sql :
             {"delete from T_Bas_Reg_Fee",
              "insert into T_Bas_Reg_Fee(id, code, flag, deptid, paramcode, name, regfee, confee, "
              "orderno, Setdefault) values (1, '00001', '1', 3, '1', '主任医师', 10, 30, 1, 1)"})
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
        // Parameter 8 at "1" is the mode in which a department's title may carry only one fee, as
        // the first test shows; tests that need several fees switch it to "0".
        sysParam("8", "1");
    }
    // Writes into the session's parameter map, not the database: sysParam("8", "0") stores "I:0"
    // under "Param_8". A dialog that is already open sees the new value at its next check, as the
    // first test relies on.
    static void sysParam(const char *key, const char *value)
    {
        GetAppPara()->m_ParamMap.setValue(QStringLiteral("Param_") + QLatin1String(key),
                                          QStringLiteral("I:") + QLatin1String(value));
    }
    // A new row of the chief physicians of 内科 in mode "1" with the fees.
    static void fill(TfRegFee *d, const QString &reg, const QString &con)
    {
        d->cbeType->setQelValue(QStringLiteral("1"));
        d->bteDept->InitValue(QStringLiteral("3"), QStringLiteral("内科"));
        d->bteparam->InitValue(QStringLiteral("1"), QStringLiteral("主任医师"));
        d->edtRegfee->setText(reg);
        d->edtConfee->setText(con);
    }
    // Counts fee rows matching a raw SQL condition and returns the count as text, so callers
    // compare it with "1" rather than 1.
    QString count(const QString &where)
    {
        return scalar(QStringLiteral("select count(*) from T_Bas_Reg_Fee where ") + where);
    }
};
} // namespace

TEST_F(RegFee, ParameterEightDecidesWhetherATitleCarriesSeveralFees)
{
    TfRegFee d;
    ASSERT_TRUE(d.initFm(1, QString(), 80112001));
    show(&d);
    fill(&d, QStringLiteral("20.00"), QStringLiteral("40.00"));
    // With parameter 8 at "1", department 3 and title "1" already hold the seed row, so even
    // different fees (20/40 against 10/30) are refused, and the message goes on the title field.
    EXPECT_TRUE(d.CheckFMErr()) << "one fee per title";
    EXPECT_EQ(d.bteparam->toolTip(), QStringLiteral("该科室职称已有相同信息!"));

    // At "0" a title may carry several fees, and only a row whose fees equal an existing one is
    // refused; 10.00 and 30.00 match the seed row's 10 and 30.
    sysParam("8", "0");
    EXPECT_FALSE(d.CheckFMErr()) << "other fees are allowed";
    fill(&d, QStringLiteral("10.00"), QStringLiteral("30.00"));
    EXPECT_TRUE(d.CheckFMErr()) << "the same fees are not";
}

TEST_F(RegFee, ANewRowTakesTheDefaultInTheSameTransaction)
{
    sysParam("8", "0");
    TfRegFeeView view;
    show(&view);
    int saves = 0;
    // Runs once the view opens the add dialog. The department, title and mode already have a
    // default row, yet the new row comes up with the default box ticked and locked.
    qeltest::WhenShown<TfRegFee> act([&](TfRegFee *d) {
        EXPECT_TRUE(d->chkSetDefault->isChecked());
        EXPECT_FALSE(d->chkSetDefault->isEnabled());
        d->chkSeries->setChecked(false);
        fill(d, QStringLiteral("20"), QStringLiteral("40"));
        {
            // The insert fails: the old row keeps its mark.
            qeltest::StatementFault fault(*server, QStringLiteral("insert into T_Bas_Reg_Fee"));
            ctrlKey(d, Qt::Key_S);
            EXPECT_EQ(fault.hits(), 1);
        }
        EXPECT_EQ(count(QStringLiteral("id = 1 and Setdefault = 1")), QStringLiteral("1"));
        // The refused save left an expected session error. It is cleared before the second save,
        // which goes through.
        sessionErrors.clear();
        ctrlKey(d, Qt::Key_S);
        ++saves;
    });
    ctrlKey(view.SG, Qt::Key_N);
    EXPECT_EQ(saves, 1);
    // After the save, row 1 has lost its mark and the new 20/40 row holds it, so the department,
    // title and mode keep exactly one default row.
    EXPECT_EQ(count(QStringLiteral("id = 1 and Setdefault = 0")), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("regfee = 20 and confee = 40 and Setdefault = 1 and deptid = 3 "
                                   "and flag = '1' and name = '主任医师'")),
              QStringLiteral("1"));
    // Two rows listed means the view read the table again after the dialog closed: the seed row
    // and the new one.
    EXPECT_EQ(listed(view.SG).size(), 2) << "listed again";
}

TEST_F(RegFee, ModeOneNeedsADepartmentAndFeesStayWithinTenThousand)
{
    // Both spellings of 10000 and 0 pass the limit; one cent more fails, and so does text that is
    // not a number.
    for (const auto &[fee, within] : {std::pair{"10000.00", true}, std::pair{"10000", true},
                                      std::pair{"10000.01", false}, std::pair{"abc", false},
                                      std::pair{"0", true}})
        EXPECT_EQ(TfRegFee::FeeWithinLimit(QString::fromLatin1(fee)), within) << fee;

    TfRegFee d;
    ASSERT_TRUE(d.initFm(1, QString(), 80112001));
    show(&d);
    sysParam("8", "0");
    fill(&d, QStringLiteral("10000.01"), QStringLiteral("10000.00"));
    // Department "0" (全院) counts as no department for mode "1", so the check asks for a real one.
    d.bteDept->InitValue(QStringLiteral("0"), QStringLiteral("全院"));
    ASSERT_TRUE(d.CheckFMErr());
    EXPECT_EQ(d.bteDept->toolTip(), QStringLiteral("请选择科室！"));
    EXPECT_EQ(d.edtRegfee->toolTip(), QStringLiteral("挂号费不能大于10000"));
    // The limit includes 10000 itself, so only the registration fee (10000.01) is marked.
    EXPECT_FALSE(d.edtConfee->QelErrorState()) << "10000.00 is accepted";

    // Leaving a fee marks one above the limit and writes it with two decimals.
    d.edtConfee->setFocus();
    d.edtConfee->selectAll();
    typeText(d.edtConfee, QStringLiteral("12000.5"));
    // Moving focus away from the consultation fee makes it reformat and check: 12000.5 becomes
    // "12000.50" and is marked as over the limit.
    d.edtMemo->setFocus();
    settle();
    EXPECT_EQ(d.edtConfee->text(), QStringLiteral("12000.50"));
    EXPECT_EQ(d.edtConfee->toolTip(), QStringLiteral("诊金不能大于10000"));
}

TEST_F(RegFee, ModifyKeepsTheDefaultRowMarkedAndCanMoveTheMark)
{
    sysParam("8", "0");
    ASSERT_TRUE(exec(QString::fromUtf8(
        "insert into T_Bas_Reg_Fee(id, code, flag, deptid, paramcode, name, regfee, confee, "
        "orderno, Setdefault) values (2, '00002', '1', 3, '1', '主任医师', 12, 36, 2, 0)")));
    TfRegFee first;
    // Option 2 with value "1" opens the seed row for modifying. As the default row, its box is
    // ticked and locked, and its fee 10 is shown as "10.00".
    ASSERT_TRUE(first.initFm(2, QStringLiteral("1"), 80112002));
    EXPECT_TRUE(first.chkSetDefault->isChecked());
    EXPECT_FALSE(first.chkSetDefault->isEnabled()) << "the default keeps its mark";
    EXPECT_EQ(first.edtRegfee->text(), QStringLiteral("10.00"));
    EXPECT_EQ(first.bteDept->QelValue(), QStringLiteral("3"));

    TfRegFee second;
    // Row 2 is not the default, so its box can be ticked. The duplicate check leaves out the row
    // being edited; otherwise row 2's own fees, 12 and 36, would match themselves.
    ASSERT_TRUE(second.initFm(2, QStringLiteral("2"), 80112002));
    show(&second);
    EXPECT_FALSE(second.chkSetDefault->isChecked());
    ASSERT_TRUE(second.chkSetDefault->isEnabled());
    EXPECT_EQ(second.edtConfee->text(), QStringLiteral("36.00"));
    EXPECT_FALSE(second.CheckFMErr()) << "its own row is no duplicate";
    second.chkSeries->setChecked(false);
    second.chkSetDefault->setChecked(true);
    // Ticking the default on row 2 and saving moves the mark, leaving exactly one default row in
    // the table, which is row 2.
    ASSERT_TRUE(second.FunSave());
    EXPECT_EQ(count(QStringLiteral("Setdefault = 1")), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("id = 2 and Setdefault = 1")), QStringLiteral("1"));
}

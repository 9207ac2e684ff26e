// Arrears on the stand-in server: the application from the settlement (refused for an
// insured stay not yet settled), the application's checks, verify, delete and void by two
// cashiers at once, and repayments with bad debts to the cent, two cashiers repaying one
// record, and what a stay's and a prescription's repayment write. The stay's balance
// identity is checked after every write.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skinned_controls.h"
#include "modules/inpatient/billing/arrearage.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/form_table.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace qelbillingtest;

namespace
{

// The fixture is built around stay 9005 of patient 7004. Every test's arrears, repayments,
// payments and prescriptions are removed before and after it.
class ArrearageTest : public qelinpatienttest::ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        clean();
        // The stored procedure is run for stay 9005 after the clean-up, before any test body
        // writes.
        exec(QStringLiteral("exec p_Ihp_setAccount 9005"));
    }
    void TearDown() override
    {
        clean();
        ModuleWindowTest::TearDown();
    }
    void clean()
    {
        // Repayments are found through the arrears that still reference them, so they must go
        // before the arrears rows do.
        exec(QStringLiteral("delete from t_cli_repayment where arrid in (select id from "
                            "t_cli_arrearage where recipeid in (9005, 93951, 93952))"));
        exec(QStringLiteral("delete from t_cli_arrearage where recipeid in (9005, 93951, 93952)"));
        // Payment rows of sflag 2 and 4 are the ones that prescription and stay repayments write
        // for this patient.
        exec(QStringLiteral("delete from t_cli_patient_payment where sflag in (2, 4) and patientid = '7004'"));
        exec(QStringLiteral("delete from t_yb_result where rrid = 9005"));
        exec(QStringLiteral("delete from t_cli_recipe where id in (93951, 93952)"));
    }
    // An arrears record of stay 9005 (or a prescription, rrtype 1) in a state.
    void record(qint64 id, int state, const char *amount, qint64 recipe = 9005, int rrtype = 2)
    {
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ASSERT_TRUE(exec(QStringLiteral("insert into t_cli_arrearage(id, patientid, recipeid, rrtype, "
                                        "arramt, guarantorid, plandatetime, opterid, opterdatetime, "
                                        "state, checkedid, checkeddatetime, haircutsamt, baddebtamt) "
                                        "values (%1, 7004, %2, '%3', %4, 1, '2099-01-01 00:00:00', 1, "
                                        "'%5', %6, 1, '%5', 0, 0)")
                             .arg(id)
                             .arg(recipe)
                             .arg(rrtype)
                             .arg(QLatin1String(amount), now)
                             .arg(state)));
    }
    QString state(qint64 id)
    {
        return scalar(QStringLiteral("select state from t_cli_arrearage where id = ") + QString::number(id));
    }
    // Gives "repaid/bad debt/state": after 60 of 100 is repaid, it reads "60.00/0.00/1".
    QString totals(qint64 id)
    {
        return scalar(QStringLiteral("select cast(haircutsamt as varchar(20)) + '/' + "
                                     "cast(baddebtamt as varchar(20)) + '/' + cast(state as "
                                     "varchar(2)) from t_cli_arrearage where id = ") +
                      QString::number(id));
    }
    ::testing::AssertionResult balanced()
    {
        return StayBalanceHolds([this](const QString &sql) { return scalar(sql); }, 9005);
    }
    // The tab is clicked after the window is shown, so the list loads for that tab.
    std::unique_ptr<TfIhpArrearage> openList(int tab)
    {
        auto w = std::make_unique<TfIhpArrearage>();
        show(w.get());
        clickTab(w->TC, tab);
        return w;
    }
    // FindRow must give a row after the header; otherwise the helper fails and does not click.
    static void selectArrears(TfIhpArrearage *w, qint64 id)
    {
        const int r = w->sg->FindRow(QStringLiteral("arrid"), QString::number(id));
        ASSERT_GT(r, 0) << id;
        clickRow(w->sg, r);
    }
    static void retype(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        typeText(e, text);
    }
    // A repayment of the record as the cashier types it: the balance handed in, the amounts,
    // save.
    std::unique_ptr<TfRepayment> repayDialog(qint64 id, const QString &balance, int sflag = 1)
    {
        auto d = std::make_unique<TfRepayment>();
        d->m_Arramt = balance;
        EXPECT_TRUE(d->initFm(1, QString::number(id), 80309005, sflag));
        show(d.get());
        return d;
    }
    bool repay(TfRepayment *d, const QString &amount, const QString &bad = QStringLiteral("0"))
    {
        // The dialog is activated first, so the typed keys reach its fields.
        activate(d);
        retype(d->edtRepamt, amount);
        retype(d->edtBadamt, bad);
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
        return d->m_isOK;
    }
};

TEST_F(ArrearageTest, TheSettlementOpensTheApplicationUnlessTheInsurerHasNotSettled)
{
    const struct {
        const char *name;
        int ybState; // -1: no insurance result
        bool applies;
    } cases[] = {
        {"insured, not settled", 1, false},
        {"insured, settled", 3, true},
        {"self-paying", -1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        if (c.ybState >= 0)
            exec(QStringLiteral("insert into t_yb_result(rrid, flag, state) values (9005, 1, %1)")
                     .arg(c.ybState));
        // The callback runs when the settlement shows its application dialog. The dialog must
        // already show 500.00, taken from m_sPayAmt. It applies 200 and closes itself when the
        // save is refused, so the settlement flow does not wait on it.
        qelformtest::WhenShown<TfArrearageAdd> applied([](TfArrearageAdd *d) {
            activate(d);
            EXPECT_EQ(d->edtAmt->text(), QStringLiteral("500.00"));
            retype(d->edtArramt, QStringLiteral("200"));
            d->bteGuarantorid->InitValue(QStringLiteral("1"), QStringLiteral("管理员"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            if (!d->m_isOK)
                d->close();
        });
        // As the settlement opens it: the lent dialog, its amount field, the stay.
        qel::inpatient::RegisterBillingWindows();
        std::unique_ptr<TQelForm> form(
            qel::module::MakeLentDialog(QStringLiteral("TfIhpArrearage"), nullptr));
        auto *lent = qobject_cast<TfIhpArrearage *>(form.get());
        ASSERT_NE(lent, nullptr);
        // The paid amount is set before initFm, which reads it as the application's total.
        qel::inpatient::DialogFields(lent)->SetDialogValue(QStringLiteral("m_sPayAmt"),
                                                           QStringLiteral("500"));
        ASSERT_TRUE(lent->initFm(1, QStringLiteral("9005"), 0));
        TfIhpArrearage &w = *lent;
        show(&w);
        // The dialog is shown only when the stay may apply.
        EXPECT_EQ(applied.shown, c.applies ? 1 : 0);
        const QString made = scalar(QStringLiteral("select cast(arramt as varchar(20)) + ':' + "
                                                   "cast(state as varchar(2)) from t_cli_arrearage "
                                                   "where recipeid = 9005"));
        if (c.applies) {
            // State 0 is a fresh application. After it, the list shows the Applied tab with the
            // stay's row.
            EXPECT_EQ(made, QStringLiteral("200.00:0"));
            EXPECT_EQ(w.TC->TabIndex(), int(TfIhpArrearage::Applied));
            EXPECT_GT(w.sg->FindRow(QStringLiteral("id"), QStringLiteral("9005")), 0);
        } else {
            // Refused: no record is written, and the list stays on the awaiting-discharge tab.
            EXPECT_TRUE(hintText().contains(QStringLiteral("医农保病人请先结算"))) << hintText().toStdString();
            EXPECT_EQ(made, QString());
            EXPECT_EQ(w.TC->TabIndex(), int(TfIhpArrearage::WaitOut));
        }
        EXPECT_TRUE(balanced());
    }
}

// The stays awaiting discharge share their column dictionary with the settlement list: every
// column the list shows has a title of its own, and the demo's charged stay fills each one.
TEST_F(ArrearageTest, StaysAwaitingDischargeShowEachColumnOnceWithItsData)
{
    auto w = openList(TfIhpArrearage::WaitOut);
    // The date range runs from 2026-01-01 to tomorrow, so the demo stay 1100201 falls inside it.
    w->dtStart->setDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    w->dtEnd->setDateTime(QDateTime::currentDateTime().addDays(1));
    const int row = w->sg->FindRow(QStringLiteral("id"), QStringLiteral("1100201"));
    ASSERT_GT(row, 0);
    QStringList titles;
    for (int c = 0; c < w->sg->ColCount(); ++c) {
        // Hidden columns (width 0 or less) and columns without a field are skipped.
        if (w->sg->ColWidths(c) <= 0 || w->sg->GetFieldName(c).isEmpty())
            continue;
        const QString title = w->sg->Cells(c, 0).trimmed();
        SCOPED_TRACE(w->sg->GetFieldName(c).toStdString());
        EXPECT_FALSE(title.isEmpty());
        EXPECT_FALSE(titles.contains(title)) << title.toStdString();
        titles << title;
        EXPECT_FALSE(w->sg->GetValue(w->sg->GetFieldName(c), QString(), row).trimmed().isEmpty())
            << title.toStdString();
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("姓名")));
    EXPECT_TRUE(titles.contains(QStringLiteral("病人性质")));
    // The window still reads the stay's name for its status bar.
    EXPECT_EQ(w->sg->GetValue(QStringLiteral("name"), QString(), row), QStringLiteral("韩冬"));
}

TEST_F(ArrearageTest, AnApplicationNeedsAGuarantorAnAmountWithinTheRestAndALaterDate)
{
    const struct {
        const char *name, *amount;
        bool guarantor;
        int days;
        const char *hint;
    } cases[] = {
        {"nothing owed", "0", true, 1, "本次欠款金额不可小于0"},
        {"no guarantor", "100", false, 1, "担保人不可为空"},
        {"over the total", "500.01", true, 1, "本次欠款金额不可大于总费用"},
        {"today", "100", true, 0, "还款日期必须大于当前日期"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new dialog for a total of 500, so an amount of 500.01 goes over it.
        TfArrearageAdd d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("9005"), QStringLiteral("0"), 80309001, 1,
                             QStringLiteral("500")));
        show(&d);
        retype(d.edtArramt, QString::fromLatin1(c.amount));
        if (c.guarantor)
            d.bteGuarantorid->InitValue(QStringLiteral("1"), QStringLiteral("管理员"));
        // days 0 puts the repay date at today, which is refused; 1 is tomorrow.
        d.dtPlandatetime->setDateTime(QDateTime::currentDateTime().addDays(c.days));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_FALSE(d.m_isOK);
        EXPECT_TRUE(hintText().contains(QString::fromUtf8(c.hint))) << hintText().toStdString();
    }
    // No case left a record behind.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_arrearage where recipeid = 9005")),
              QStringLiteral("0"));
    sessionErrors.clear();
}

TEST_F(ArrearageTest, TwoCashiersVerifyingOrVoidingOneRecordOneSucceeds)
{
    record(93901, 0, "100");
    auto first = openList(TfIhpArrearage::Applied);
    auto second = openList(TfIhpArrearage::Applied);
    // Both windows select the record while it is still applied, so the second acts on a stale
    // view.
    selectArrears(first.get(), 93901);
    selectArrears(second.get(), 93901);
    first->ac_Verify->trigger();
    // The first verification moves the state from 0 to 1.
    EXPECT_EQ(state(93901), QStringLiteral("1"));
    second->ac_Verify->trigger();
    EXPECT_TRUE(hintText().contains(QStringLiteral("该欠款单已被审核或删除"))) << hintText().toStdString();
    // The second verification is refused with a hint, and the state is unchanged.
    EXPECT_EQ(state(93901), QStringLiteral("1"));
    // Nor may a verified record be deleted.
    second->act_Delete->trigger();
    EXPECT_EQ(state(93901), QStringLiteral("1"));
    sessionErrors.clear();

    // On the awaiting-repayment tab the delete button voids.
    clickTab(first->TC, TfIhpArrearage::ToRepay);
    clickTab(second->TC, TfIhpArrearage::ToRepay);
    selectArrears(first.get(), 93901);
    selectArrears(second.get(), 93901);
    EXPECT_EQ(first->btnDelete->text(), QStringLiteral("作废"));
    // On this tab, the button's action voids the record and sets state 4.
    QTest::mouseClick(first->btnDelete, Qt::LeftButton);
    EXPECT_EQ(state(93901), QStringLiteral("4"));
    QTest::mouseClick(second->btnDelete, Qt::LeftButton);
    EXPECT_EQ(state(93901), QStringLiteral("4"));
    // The second void leaves state 4 and shows no success hint.
    EXPECT_FALSE(hintText().contains(QStringLiteral("作废成功"))) << hintText().toStdString();
    sessionErrors.clear();

    // A record still applied is deleted from tab 1.
    record(93902, 0, "50");
    clickTab(first->TC, TfIhpArrearage::Applied);
    selectArrears(first.get(), 93902);
    QTest::mouseClick(first->btnDelete, Qt::LeftButton);
    // Deleting an applied record sets state 3 and keeps the row.
    EXPECT_EQ(state(93902), QStringLiteral("3"));
    EXPECT_TRUE(balanced());
}

TEST_F(ArrearageTest, ARepaidRecordCannotBeVoided)
{
    record(93903, 1, "100");
    auto d = repayDialog(93903, QStringLiteral("100"));
    // A repayment of 10 is made before the void is tried, which is what makes the void refused.
    ASSERT_TRUE(repay(d.get(), QStringLiteral("10")));
    auto w = openList(TfIhpArrearage::ToRepay);
    selectArrears(w.get(), 93903);
    QTest::mouseClick(w->btnDelete, Qt::LeftButton);
    EXPECT_TRUE(hintText().contains(QStringLiteral("己还款不允许作废"))) << hintText().toStdString();
    EXPECT_EQ(state(93903), QStringLiteral("1"));
    EXPECT_TRUE(balanced());
}

TEST_F(ArrearageTest, RepaymentsAndBadDebtsCloseTheRecordToTheCent)
{
    const struct {
        const char *name, *owed;
        QList<QPair<const char *, const char *>> steps; // repayment, bad debt
        const char *totals;
    } cases[] = {
        {"60 then 40", "100", {{"60", "0"}, {"40", "0"}}, "100.00/0.00/2"},
        {"60 only", "100", {{"60", "0"}}, "60.00/0.00/1"},
        {"30 and 10 written off", "40", {{"30", "10"}}, "30.00/10.00/2"},
        {"0.1 then 0.2", "0.3", {{"0.1", "0"}, {"0.2", "0"}}, "0.30/0.00/2"},
    };
    // Each case takes the next id, 93911 to 93914, so the ids checked after the loop are known.
    qint64 id = 93910;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        record(++id, 1, c.owed);
        Currency balance;
        ASSERT_TRUE(Currency::tryParse(QString::fromLatin1(c.owed), balance));
        for (const auto &[r, b] : c.steps) {
            // Each dialog is handed the remaining balance. In "60 then 40", the second dialog gets
            // 100 minus 60, which is 40.
            auto d = repayDialog(id, balance.toString());
            ASSERT_TRUE(repay(d.get(), QString::fromLatin1(r), QString::fromLatin1(b)))
                << hintText().toStdString();
            Currency paid, bad;
            Currency::tryParse(QString::fromLatin1(r), paid);
            Currency::tryParse(QString::fromLatin1(b), bad);
            // The repayment and the bad debt both come off the balance. Currency keeps 0.3 minus
            // 0.1 at 0.2, so the last step closes the record.
            balance -= paid + bad;
        }
        // State 2 means fully covered, and state 1 means a balance is still owed.
        EXPECT_EQ(totals(id), QString::fromLatin1(c.totals));
        EXPECT_TRUE(balanced());
    }
    // A stay's repayment: invoice "0", a payment row of sflag 4 outside the deposit.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_repayment where arrid = 93911 and "
                                    "invoiceno = '0' and sflag = 1")),
              QStringLiteral("2"));
    // 100 + 60 + 30 + 0.30 = 190.30. The 10 written off adds no payment row.
    EXPECT_EQ(scalar(QStringLiteral("select cast(sum(amount) as varchar(20)) from "
                                    "t_cli_patient_payment where sflag = 4 and inid = 9005 and "
                                    "patientid = '7004'")),
              QStringLiteral("190.30"));
}

TEST_F(ArrearageTest, RepaymentsThatPassTheBalanceAreRefused)
{
    record(93920, 1, "100");
    const struct {
        const char *name, *repay, *bad, *hint;
    } cases[] = {
        {"bad debt over the balance, nothing repaid", "0", "100.01", "本次还款金额不可小于0"},
        {"bad debt over the balance", "1", "100.01", "坏账金额不可大于欠款余额"},
        {"both over the balance", "60", "40.01", "坏账金额和本次还款金额总和不可大于欠款余额"},
        {"three decimals", "10.005", "0", "两位小数"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new dialog on the same untouched record, so every refusal is checked
        // against the full 100.
        auto d = repayDialog(93920, QStringLiteral("100"));
        EXPECT_FALSE(repay(d.get(), QString::fromLatin1(c.repay), QString::fromLatin1(c.bad)));
        EXPECT_TRUE(hintText().contains(QString::fromUtf8(c.hint))) << hintText().toStdString();
    }
    // None of the refused saves changed the totals or wrote a repayment.
    EXPECT_EQ(totals(93920), QStringLiteral("0.00/0.00/1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_repayment where arrid = 93920")),
              QStringLiteral("0"));
    sessionErrors.clear();
}

TEST_F(ArrearageTest, TwoCashiersRepayingOneRecordNeverLoseMoney)
{
    record(93930, 1, "100");
    // Both dialogs open with a balance of 100 before either one saves.
    auto first = repayDialog(93930, QStringLiteral("100"));
    auto second = repayDialog(93930, QStringLiteral("100"));
    EXPECT_TRUE(repay(first.get(), QStringLiteral("60")));
    // After the first 60, only 40 is left, so the second 60 is refused even though its dialog was
    // given 100.
    EXPECT_FALSE(repay(second.get(), QStringLiteral("60")));
    EXPECT_EQ(totals(93930), QStringLiteral("60.00/0.00/1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_repayment where arrid = 93930")),
              QStringLiteral("1"));
    sessionErrors.clear();
    // 40 from the second cashier fits and closes the record.
    EXPECT_TRUE(repay(second.get(), QStringLiteral("40")));
    EXPECT_EQ(totals(93930), QStringLiteral("100.00/0.00/2"));
    EXPECT_TRUE(balanced());
}

TEST_F(ArrearageTest, APrescriptionRepaymentCarriesItsReceiptNumber)
{
    ASSERT_TRUE(exec(QStringLiteral("insert into t_cli_recipe(id, patientid, rtamt, rtid, state) "
                                    "values (93951, 7004, 80, 0, 0)")));
    // A prescription record (rrtype 1) against recipe 93951 for 80. The dialog is opened with
    // sflag 0.
    record(93950, 1, "80", 93951, 1);
    auto d = repayDialog(93950, QStringLiteral("80"), 0);
    ASSERT_TRUE(repay(d.get(), QStringLiteral("80"))) << hintText().toStdString();
    const QString invoice = scalar(QStringLiteral("select invoiceno from t_cli_repayment where arrid = 93950"));
    EXPECT_TRUE(invoice.startsWith(QStringLiteral("HK"))) << invoice.toStdString();
    // The payment row for the prescription carries the repayment's invoice number as its code and
    // has sflag 2.
    EXPECT_EQ(scalar(QStringLiteral("select code + ':' + cast(sflag as varchar(2)) from "
                                    "t_cli_patient_payment where inid = 93951")),
              invoice + QStringLiteral(":2"));
    EXPECT_EQ(totals(93950), QStringLiteral("80.00/0.00/2"));
}

TEST_F(ArrearageTest, APrescriptionChangedSinceTheApplicationOpenedIsNotApplied)
{
    ASSERT_TRUE(exec(QStringLiteral("insert into t_cli_recipe(id, patientid, rtamt, rtid, state) "
                                    "values (93952, 7004, 80, 0, 0)")));
    // The changed pass runs first and leaves rtamt at 90. The unchanged pass opens its dialog
    // after that update, so it reads 90 and saves.
    for (bool changed : {true, false}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        TfArrearageAdd d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("93952"), QStringLiteral("0"), 80309001, 0));
        show(&d);
        retype(d.edtArramt, QStringLiteral("50"));
        d.bteGuarantorid->InitValue(QStringLiteral("1"), QStringLiteral("管理员"));
        if (changed)
            exec(QStringLiteral("update t_cli_recipe set rtamt = 90 where id = 93952"));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_EQ(d.m_isOK, !changed);
        // A refused save writes no arrears record; the accepted one writes exactly one.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_arrearage where recipeid = 93952")),
                  changed ? QStringLiteral("0") : QStringLiteral("1"));
        if (changed) {
            EXPECT_TRUE(hintText().contains(QStringLiteral("该处方有变化"))) << hintText().toStdString();
        }
        sessionErrors.clear();
    }
}

} // namespace

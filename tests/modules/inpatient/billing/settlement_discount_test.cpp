// The settlement's discounts: the edit rules as a table, then the dialog on the stand-in
// server on the demo stay 950001 (in bed; a fee line of 60, drug lines of 50 and 66.66 with
// their stock-out records): a line edit confirmed and cancelled, a lump sum booked as
// separate lines, a member's scheme, a disabled one, a rounding difference on the rectify
// line, a line re-priced by another client, the unsaved-discount question and the receipt's
// tax invoice. The stay's balance identity is checked after every write.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/app_para.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/check_out_hospital.h"
#include "modules/inpatient/billing/settlement_discount.h"
#include "modules/inpatient/form_table.h"
#include "platform/vcl/message_box.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// Parses money text for the tables below. A string that does not parse is recorded as a non-fatal
// failure naming that text, and the test goes on with whatever c then holds.
Currency sdtMoney(const char *text)
{
    Currency c;
    EXPECT_TRUE(Currency::tryParse(QString::fromLatin1(text), c)) << text;
    return c;
}
} // namespace

TEST(SettlementDiscountRules, EditsRatesAndRectifyRow)
{
    // Each row is one typed edit on a line of the given full amount. rateColumn picks the rate
    // editor over the amount editor. When changed is false, the three expected texts are empty and
    // are not checked. The texts are compared exactly, so "1" and "1.0000" differ. For example, 12
    // off 60 expects the rate 12/60 removed from 1 (0.8000) and a real amount of 48.00. Input out
    // of range, such as a rate of 0 or a discount above the amount, expects the line reset to no
    // discount.
    const struct {
        const char *name, *full, *typed;
        bool rateColumn, changed;
        const char *rate, *discount, *real;
    } edits[] = {
        {"rate 1 kept", "60", "1", true, true, "1", "0.00", "60.00"},
        {"rate above 1", "60", "1.0001", true, true, "1.0000", "0", "60.00"},
        {"rate 0", "60", "0", true, true, "1.0000", "0", "60.00"},
        {"rate 0.85", "66.66", "0.85", true, true, "0.85", "10.00", "56.66"},
        {"rate on a free line", "0", "0.5", true, false, "", "", ""},
        {"discount equal to the amount", "60", "60", false, true, "0.0000", "60.00", "0.00"},
        {"discount above the amount", "60", "60.01", false, true, "1.00", "0", "60.00"},
        {"discount of 12", "60", "12", false, true, "0.8000", "12.00", "48.00"},
        {"discount 0", "60", "0", false, true, "1.00", "0", "60.00"},
        {"discount on a free line", "0", "5", false, false, "", "", ""},
    };
    // SCOPED_TRACE tags any failure in this pass with the row's name, so a failed expectation
    // points at its row.
    for (const auto &e : edits) {
        SCOPED_TRACE(e.name);
        // The same expected fields are checked whichever editor produced the result.
        const DiscountEdit got =
            e.rateColumn ? EditDiscountRate(sdtMoney(e.full), QString::fromLatin1(e.typed))
                         : EditDiscountAmount(sdtMoney(e.full), QString::fromLatin1(e.typed));
        EXPECT_EQ(got.changed, e.changed);
        // A refused edit, such as any edit on a free line, has no texts worth checking.
        if (!e.changed)
            continue;
        EXPECT_EQ(got.rate, QString::fromLatin1(e.rate));
        EXPECT_EQ(got.discount, QString::fromLatin1(e.discount));
        EXPECT_EQ(got.real, QString::fromLatin1(e.real));
    }
    // A lump sum over a zero summary divides by 1; rates stay exact fractions.
    EXPECT_EQ(DiscountRate::ratio(sdtMoney("50"), Currency()).apply(sdtMoney("0.02")),
              sdtMoney("1"));
    // 100 of 300 is kept as an exact fraction. Applying it to 300 gives exactly 100, while its
    // four-place text 0.3333 would give 99.99.
    const DiscountRate third = DiscountRate::ratio(sdtMoney("100"), sdtMoney("300"));
    EXPECT_EQ(third.apply(sdtMoney("300")), sdtMoney("100"));
    EXPECT_EQ(third.text(), QStringLiteral("0.3333"));
    // 85 per cent of 0.05 is 0.0425, which comes out as 0.04.
    EXPECT_EQ(DiscountRate::fromMillionths(850000).apply(sdtMoney("0.05")), sdtMoney("0.04"));
    // The rectify row: the first open line's row, else the last row.
    const QStringList ids{QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("9")};
    // "7" is found at index 1.
    EXPECT_EQ(RectifyRow(ids, QStringLiteral("7")), 1);
    // "8" is not among the ids, so the last row, index 2, is used.
    EXPECT_EQ(RectifyRow(ids, QStringLiteral("8")), 2);
    EXPECT_EQ(RectifyRow(ids, QString()), 2);
    // An empty list has no row to fall back on and gives -1.
    EXPECT_EQ(RectifyRow({}, QStringLiteral("7")), -1);
    // Ids and prices that are not numbers write nothing.
    int updates = -1;
    // The first field is not a number, so nothing is written, whatever updates held before.
    EXPECT_TRUE(RepriceStatements(950001, {}, {{"1 or 1=1", "2", "3", "1"}}, &updates).isEmpty());
    EXPECT_TRUE(RepriceStatements(950001, {}, {{"1", "2", "3;drop", "1"}}, &updates).isEmpty());
    // The second row's 2.5 and 3 give 7.5 for both amounts. Both rows are counted in updates. The
    // guard call carries the stay and the pair {2, 10}.
    const QStringList priced = RepriceStatements(950001, {2, sdtMoney("10")},
                                                 {{"0", "2", "3", "1"}, {"11", "12", "2.5", "3"}},
                                                 &updates);
    EXPECT_EQ(updates, 2);
    ASSERT_EQ(priced.size(), 5);
    EXPECT_EQ(priced.at(1), QStringLiteral("exec p_Ihp_ChargeLinesGuard 950001,2,'10'"));
    EXPECT_TRUE(priced.at(2).contains(QStringLiteral("rtamt=7.5, realamt=7.5")));
}

namespace
{
// Each test starts and ends on the same demo data for stay 950001. The data is restored by SQL and
// then re-totalled by p_Ihp_setAccount.
class DiscountDialogTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // After a fatal failure in the base set-up, no database work is attempted.
        if (HasFatalFailure())
            return;
        reset();
        // Flows 61 and 88 start at 0, so lump sums are off unless a test turns them on.
        flow(QStringLiteral("61"), 0);
        flow(QStringLiteral("88"), 0);
    }
    void TearDown() override
    {
        // Restores the data after the test too. Clearing the TfDiscountView factory and
        // registering the billing windows again means a test that replaced either leaves nothing
        // behind.
        reset();
        qel::module::SetLentDialog(QStringLiteral("TfDiscountView"), nullptr);
        RegisterBillingWindows();
        ModuleWindowTest::TearDown();
    }
    void reset()
    {
        for (const char *sql :
             {"delete from T_Ihp_Advice_Exe where inid = 950001 and (sflag = 9 or id between "
              "950019001 and 950019099)",
              "update T_Ihp_Advice_Exe set realamt = rtamt, discount = 1, disamt = 0, DutchDisAmt "
              "= 0 where inid = 950001",
              "update T_Ihp_Advice_Exe set uprice = 20, rtamt = 60, realamt = 60 where id = "
              "950010001",
              "update t_cli_clin_outstock_record set realamt = qt * uprice, discount = 1 where id "
              "in (950030001, 950030002)",
              "update T_Ihp_Inhospital set state = 1, patientid = 7001 where id = 950001",
              "delete from T_Ihp_Balance where inid = 950001",
              "delete from t_cli_patient_payment where inid = 950001 and id <> 9500011",
              "update t_cli_discount set state = 0 where id = 5711",
              "update T_Bas_Member_Type_Score set discountid = 0 where id = 9011",
              "exec p_Ihp_setAccount 950001"})
            exec(QString::fromUtf8(sql));
    }
    std::unique_ptr<TfCheckOutHospital> open(int mode = 1)
    {
        // Mode 1 is the default. When the dialog does not load, the failure message shows the hint
        // it left.
        auto d = std::make_unique<TfCheckOutHospital>();
        EXPECT_TRUE(d->initFm(mode, QStringLiteral("950001"), 80404000))
            << hintText().toStdString();
        show(d.get());
        return d;
    }
    // Types into a cell as the editor commits it, then leaves the cell.
    void editCell(TfCheckOutHospital *d, TkivInputGrid *g, const char *field, int row,
                  const QString &text)
    {
        const int col = g->GetFieldCol(QString::fromLatin1(field));
        // Gives up on this helper when the field is not in the grid.
        ASSERT_GE(col, 0) << field;
        bool can = false;
        // Asks the grid the same question the editor asks, so a locked cell fails the test instead
        // of being written.
        g->OnQelCanEdit(g, col, row, can);
        ASSERT_TRUE(can) << field;
        g->SetValue(QString::fromLatin1(field), text, row);
        // The change handler of the grid being edited is called, as a committed edit would call
        // it.
        if (g == d->SGList)
            d->SGListQelEditChange(col, row);
        else
            d->SGSummaryQelEditChange(col, row);
    }
    // A number as money text without trailing zeros ("48", "56.66").
    QString num(const QString &sql)
    {
        Currency c;
        // Trimmed text that is not money, such as empty text, is returned unchanged.
        const QString text = scalar(sql).trimmed();
        return Currency::tryParse(text, c) ? c.toString() : text;
    }
    QString line(const char *id, const char *col)
    {
        return num(QStringLiteral("select %1 from T_Ihp_Advice_Exe where id = %2")
                       .arg(QString::fromLatin1(col), QString::fromLatin1(id)));
    }
    QString stayTotal()
    {
        // Only lines in state 1 count toward the stay's total.
        return num(QStringLiteral("select sum(realamt) from T_Ihp_Advice_Exe where state = 1 and "
                                  "inid = 950001"));
    }
    ::testing::AssertionResult balanced()
    {
        // The balance helper runs its queries through this fixture's scalar.
        return qelbillingtest::StayBalanceHolds([this](const QString &s) { return scalar(s); },
                                                950001);
    }
    int rowOf(TkivInputGrid *g, const char *id)
    {
        // Searches data rows only, from the first row after the fixed ones. It returns -1 when no
        // row's trimmed id matches.
        for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r)
            if (g->GetValue(QStringLiteral("id"), QString(), r).trimmed() == QLatin1String(id))
                return r;
        return -1;
    }
};
} // namespace

TEST_F(DiscountDialogTest, ALineEditConfirmedThenCancelledRestoresLinesAndStock)
{
    auto d = open();
    const int fee = rowOf(d->SGList, "950010001");
    ASSERT_GE(fee, 1);
    // Nothing can be confirmed until some line has been edited.
    EXPECT_FALSE(d->act_Favor->isEnabled());
    // A rate of 0.8 on the fee line's 60 shows a real amount of 48.00 at once.
    editCell(d.get(), d->SGList, "discount", fee, QStringLiteral("0.8"));
    EXPECT_EQ(d->SGList->GetValue(QStringLiteral("realamt"), QString(), fee),
              QStringLiteral("48.00"));
    EXPECT_TRUE(d->act_Favor->isEnabled());
    // Once a line has its own discount, the lump-sum box is no longer offered.
    EXPECT_FALSE(d->chkBG->isEnabled());
    // The drug line's discount amount: 10 of 50.
    const int drug = rowOf(d->SGList, "950010002");
    editCell(d.get(), d->SGList, "disamt", drug, QStringLiteral("10"));
    d->act_Favor->trigger();
    // The fee line stores 48 and a discount of 60 − 48 = 12. The drug line stores 50 − 10 = 40.
    // The third line is untouched.
    EXPECT_EQ(line("950010001", "realamt"), QStringLiteral("48"));
    EXPECT_EQ(line("950010001", "disamt"), QStringLiteral("12"));
    EXPECT_EQ(line("950010002", "realamt"), QStringLiteral("40"));
    EXPECT_EQ(line("950010003", "realamt"), QStringLiteral("66.66"));
    EXPECT_EQ(num(QStringLiteral("select realamt from t_cli_clin_outstock_record where id = "
                                 "950030001")),
              QStringLiteral("40"));
    // The stay's discount is the sum over its lines: 12 + 10 = 22.
    EXPECT_EQ(num(QStringLiteral("select disamt from T_Ihp_Inhospital where id = 950001")),
              QStringLiteral("22"));
    EXPECT_TRUE(balanced());
    EXPECT_FALSE(d->act_Favor->isEnabled());
    EXPECT_TRUE(d->act_FavorCancel->isEnabled());
    // Confirmed discounts outlive the dialog.
    d.reset();
    // 48 + 40 + 66.66 = 154.66, read after the dialog is gone.
    EXPECT_EQ(stayTotal(), QStringLiteral("154.66"));
    d = open();
    // Reopening offers Cancel because confirmed discounts are on the lines.
    ASSERT_TRUE(d->act_FavorCancel->isEnabled());
    d->act_FavorCancel->trigger();
    for (const char *id : {"950010001", "950010002", "950010003"})
        EXPECT_EQ(line(id, "realamt"), line(id, "rtamt")) << id;
    // The stock records go back to 50 + 66.66.
    EXPECT_EQ(num(QStringLiteral("select sum(realamt) from t_cli_clin_outstock_record where id "
                                 "in (950030001, 950030002)")),
              QStringLiteral("116.66"));
    EXPECT_TRUE(balanced());
}

TEST_F(DiscountDialogTest, ALumpSumWithFlow61IsBookedAsSeparateLines)
{
    // Flow 61 at 1 makes the lump sum available for this test.
    flow(QStringLiteral("61"), 1);
    auto d = open(2); // the lump sum sits with the discharge's amounts
    // On its box: the widget is wider than its box and caption.
    QTest::mouseClick(d->chkBG, Qt::LeftButton, {}, QPoint(6, d->chkBG->height() / 2));
    // Ticking the box shows the amount editor.
    ASSERT_FALSE(d->edtBG->isHidden());
    d->edtBG->setText(QStringLiteral("150"));
    // setText does not emit editingFinished, so it is emitted here as the editor would on leaving.
    emit d->edtBG->editingFinished();
    d->act_Favor->trigger();
    // The stay drops from 176.66 to 150. The three sflag 9 lines carry the difference of 26.66,
    // while the original lines keep their amounts.
    EXPECT_EQ(stayTotal(), QStringLiteral("150"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where sflag = 9 and "
                                    "inid = 950001")),
              QStringLiteral("3"));
    EXPECT_EQ(line("950010001", "realamt"), QStringLiteral("60")) << "the line itself stays";
    // DutchDisAmt holds the fee line's share of the lump sum.
    EXPECT_NE(line("950010001", "DutchDisAmt"), QStringLiteral("0"));
    EXPECT_TRUE(balanced());
    // Cancelled from a dialog opened again, whose "包干" box is unticked.
    d.reset();
    d = open(2);
    ASSERT_FALSE(d->chkBG->isChecked());
    d->act_FavorCancel->trigger();
    // Cancelling removes every sflag 9 line, and the total is back to 60 + 50 + 66.66.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Exe where sflag = 9 and "
                                    "inid = 950001")),
              QStringLiteral("0"));
    EXPECT_EQ(stayTotal(), QStringLiteral("176.66"));
    EXPECT_TRUE(balanced());
}

TEST_F(DiscountDialogTest, AMemberSchemeIsConfirmedOnOpeningAndADisabledOneChangesNothing)
{
    // The gold card's members get the whole-bill 85 per cent scheme.
    exec(QStringLiteral("update T_Ihp_Inhospital set patientid = 7002 where id = 950001"));
    // Patient 7002's member type 9011 now points at scheme 5711.
    exec(QStringLiteral("update T_Bas_Member_Type_Score set discountid = 5711 where id = 9011"));
    // Builds the dialog through the registered window factory, as the application would, and loads
    // the stay in mode 1.
    auto lent = [this] {
        std::unique_ptr<TQelForm> form(
            qel::module::MakeLentDialog(QStringLiteral("TfCheckOutHospital"), nullptr));
        EXPECT_TRUE(form->initFm(1, QStringLiteral("950001"), 80404000)) << hintText().toStdString();
        return form;
    };
    // Registering first makes sure the factory that the lambda uses exists.
    RegisterBillingWindows();
    {
        // Only creating and loading the form happens here, and the scheme is already written.
        auto form = lent();
        // 85 per cent of each line; classes totalled once: 51.00 + 42.50 + 56.66.
        EXPECT_EQ(stayTotal(), QStringLiteral("150.16"));
        EXPECT_TRUE(balanced());
    }
    reset();
    exec(QStringLiteral("update T_Ihp_Inhospital set patientid = 7002 where id = 950001"));
    exec(QStringLiteral("update T_Bas_Member_Type_Score set discountid = 5711 where id = 9011"));
    // State 1 disables scheme 5711, so opening leaves every line as it was.
    exec(QStringLiteral("update t_cli_discount set state = 1 where id = 5711"));
    {
        auto form = lent();
        EXPECT_EQ(hintText(), QStringLiteral("该优惠策略已停用或不在有效期内，未做任何优惠"));
        EXPECT_EQ(stayTotal(), QStringLiteral("176.66"));
    }
}

TEST_F(DiscountDialogTest, ASchemeSummaryAboveTheListRaisesTheRectifyLine)
{
    // Eight lines of 0.05 at 85 per cent: 0.04 each on the list, 0.34 for their class.
    for (int i = 1; i <= 8; ++i)
        exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, "
                            "itemid, type, feeclassid, qt, unit, packingratio, uprice, rtamt, "
                            "realamt, state, sflag, chargetime, opttime, opterid) values (%1, "
                            "95001, 'CF950001', 950001, 7001, 100, 1, 7, 1, '次', 1, 0.05, 0.05, "
                            "0.05, 1, 1, '2026-12-07 09:00:00', '2026-12-07 09:00:00', 1)")
                 .arg(950019000 + i));
    // Re-totals the stay so the eight new lines are in its account before the dialog loads.
    exec(QStringLiteral("exec p_Ihp_setAccount 950001"));
    QString picked = QStringLiteral("5711");
    // Replaces the scheme picker with one that accepts at once and reports picked as the chosen
    // scheme. Any other field reads as empty.
    qel::module::SetLentDialog(QStringLiteral("TfDiscountView"), [&picked](QWidget *) {
        struct Picker : TQelIhpFrom, IIhpDialogFields {
            QString id;
            Picker() { FormCreate(); }
            int qelShowModal(TWindowState) override { return 1; }
            QString DialogValue(const QString &f) const override
            {
                return f == QLatin1String("m_DisCountId") ? id : QString();
            }
            void SetDialogValue(const QString &, const QString &) override {}
        };
        auto *p = new Picker;
        p->id = picked;
        return p;
    });
    auto d = open();
    d->act_Ihp_Discount->trigger();
    const int first = rowOf(d->SGList, "950010001");
    // Before confirming, the list shows 60 × 0.85 = 51.00 with no rectify amount.
    EXPECT_EQ(d->SGList->GetValue(QStringLiteral("realamt"), QString(), first),
              QStringLiteral("51.00"));
    d->act_Favor->trigger();
    // The eight lines show 0.32 in total against 0.34 for their class. The 0.02 difference goes
    // onto the first open line, the fee line, giving 51.02.
    EXPECT_EQ(line("950010001", "realamt"), QStringLiteral("51.02"));
    // 51.02 + 42.50 + 56.66 + 0.32 = 150.50.
    EXPECT_EQ(stayTotal(), QStringLiteral("150.5"));
    EXPECT_TRUE(balanced());
}

TEST_F(DiscountDialogTest, ALineRepricedElsewhereAfterLoadingRefusesTheConfirm)
{
    auto d = open();
    // The drug line is edited in the dialog before the fee line changes under it.
    editCell(d.get(), d->SGList, "discount", rowOf(d->SGList, "950010002"), QStringLiteral("0.5"));
    // Another client re-prices the fee line meanwhile.
    exec(QStringLiteral("update T_Ihp_Advice_Exe set uprice = 25, rtamt = 75, realamt = 75 where "
                        "id = 950010001"));
    exec(QStringLiteral("exec p_Ihp_setAccount 950001"));
    d->act_Favor->trigger();
    // The confirm is refused as a whole. The fee line keeps the other client's 75, and the drug
    // line keeps its 50, not 25.
    EXPECT_EQ(hintText(), QStringLiteral("保存优惠信息出错"));
    EXPECT_EQ(line("950010001", "realamt"), QStringLiteral("75"));
    EXPECT_EQ(line("950010002", "realamt"), QStringLiteral("50"));
    EXPECT_TRUE(balanced());
}

TEST_F(DiscountDialogTest, UnsavedDiscountIsAskedAboutBeforeTheSettlement)
{
    // Each answer gets fresh data, since answering No goes on to settle the stay.
    for (int answer : {IDYES, IDNO}) {
        reset();
        auto d = open();
        editCell(d.get(), d->SGList, "discount", rowOf(d->SGList, "950010001"),
                 QStringLiteral("0.5"));
        QStringList asked;
        // Records every question and gives this pass's answer, so a second question would show in
        // the count.
        onBox = [&](const QString &text) {
            asked << text;
            return answer;
        };
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
        ASSERT_EQ(asked.size(), 1) << answer;
        EXPECT_EQ(asked.first(), QStringLiteral("检测到优惠操作但是未保存，是否保存已有的优惠方案"));
        if (answer == IDYES) {
            // Yes saves the 0.5 rate (30 of 60) and then stops. No settlement row is written.
            EXPECT_EQ(line("950010001", "realamt"), QStringLiteral("30"));
            EXPECT_FALSE(d->m_isOK) << "the save stops after confirming";
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Balance where inid = "
                                            "950001")),
                      QStringLiteral("0"));
        } else {
            EXPECT_TRUE(d->m_isOK) << hintText().toStdString();
            // No discards the unsaved edit and the settlement goes through at full price.
            EXPECT_EQ(line("950010001", "realamt"), QStringLiteral("60"));
        }
        EXPECT_TRUE(balanced());
    }
}

TEST_F(DiscountDialogTest, ReceiptsAskTheTaxInvoiceByFlow55ForBothFormats)
{
    // The session flag is saved here and restored at the end.
    const bool codePri = session->m_codePri;
    session->m_codePri = true;
    // Both invoice parameters are set to 1 before the dialog opens.
    GetAppPara()->m_ParamMap.setValue(QStringLiteral("InvoiceNO_11"), QStringLiteral("1"));
    GetAppPara()->m_ParamMap.setValue(QStringLiteral("InvoiceNO_12"), QStringLiteral("1"));
    auto d = open(2);
    QStringList tax, printed;
    // Records the stay the tax invoice was asked for. Its false return shows that a failing tax
    // office still lets the receipt print.
    d->OnTaxInvoice = [&tax](const QString &inid) {
        tax << inid;
        return false; // a failing tax office still lets the receipt print
    };
    d->OnPrint = [&printed](const BalancePrintRequest &r) {
        printed << r.app;
        return true;
    };
    const struct {
        int flow;
        bool invoice, receipt;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {5, false, false}};
    for (const auto &c : cases) {
        flow(QStringLiteral("55"), c.flow);
        for (const char *format : {"1", "2"}) {
            // The format is chosen by the combo's item data, not by its position.
            const int i = d->cbbPrintDesign->findData(QString::fromLatin1(format));
            ASSERT_GE(i, 0) << format;
            d->cbbPrintDesign->setCurrentIndex(i);
            tax.clear();
            printed.clear();
            EXPECT_TRUE(d->setPrint(2));
            EXPECT_EQ(!tax.isEmpty(), format[0] == '1' ? c.invoice : c.receipt)
                << c.flow << " " << format;
            // Either way, the chosen format prints exactly once: IhpOutPrint for format 1 and
            // IhpOutPrint2 for format 2.
            EXPECT_EQ(printed, QStringList{format[0] == '1' ? QStringLiteral("IhpOutPrint")
                                                            : QStringLiteral("IhpOutPrint2")});
        }
    }
    // Puts back the session flag for later tests.
    session->m_codePri = codePri;
}

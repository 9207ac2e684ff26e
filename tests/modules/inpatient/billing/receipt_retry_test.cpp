// Receipt numbers and the re-pricing dialog on the stand-in server: numbering switched per
// receipt type, the batch's next number padded and advanced, range and duplicate refusals,
// a reprint keeping its number, no batch, and two operators confirming from one batch; the
// re-pricing dialog's patient display, rows, new prices and its OK.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/receipt_invoice.h"
#include "modules/inpatient/billing/retry_price.h"
#include "modules/inpatient/form_table.h"
#include "platform/vcl/string_list.h"
#include "core/system/event_ex.h"
#include "framework/form_ex.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{

// Fixture for receipt numbering against batches of the session's operator. It uses batch and
// receipt ids 8600 to 8699 and code 13 of class 112.
class ReceiptNumbers : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        clean();
        // Batches are inserted for this operator id, so the dialogs find them.
        opter = GetQelParam()->m_opterID;
    }
    void TearDown() override
    {
        clean();
        ModuleWindowTest::TearDown();
    }
    void clean()
    {
        exec(QStringLiteral("delete from t_cli_receipt_invoice where invoiceID between 8600 and 8699"));
        exec(QStringLiteral("delete from t_cli_invoice_record where id between 8600 and 8699"));
        // Code 13 of class 112 is added by one test as a receipt type, and is removed so it does
        // not reach other tests.
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 112 and code = '13'"));
    }
    // The operator's batch of receipt type 12.
    void batch(const QString &currNo, int start, int end, int length)
    {
        // Batch 8601, of receipt type 12, carries prefix ZY, suffix A and state 0 (in use). CurrNo
        // is the next number as text, Startno and Endno bound it, and iLength is the padded width.
        // For example, CurrNo 42 at width 6 shows 000042 and prints as ZY000042A.
        exec(QStringLiteral("insert into t_cli_invoice_record(id, userid, sotype, CurrNo, Startno, "
                            "Endno, iLength, prefix, Suffix, state) values (8601, %1, '12', '%2', "
                            "%3, %4, %5, 'ZY', 'A', 0)")
                 .arg(opter, currNo)
                 .arg(start)
                 .arg(end)
                 .arg(length));
    }
    QString batchNext() { return scalar(QStringLiteral("select CurrNo from t_cli_invoice_record where id = 8601")); }
    // Counts receipt rows drawn from batch 8601.
    int numbers() { return scalar(QStringLiteral("select count(1) from t_cli_receipt_invoice where invoiceID = 8601")).toInt(); }
    // A real click on OK runs the dialog's own checks.
    void confirm(TfSetReceiptInvoiceNO &dlg) { QTest::mouseClick(dlg.btnOK, Qt::LeftButton); }
    QString opter;
};

TEST_F(ReceiptNumbers, TypesWithoutNumberingPrintAtOnce)
{
    // Type 13 gets a code row with state 1, while type 99 has none. The check runs for both.
    exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name, type, state, orderno) "
                        "values (112, '13', '停用票据', 1, 1, 3)"));
    for (int type : {99, 13}) {
        TfSetReceiptInvoiceNO dlg;
        // SetReceipt returns false while m_isOK is true: no number is needed and printing may go
        // ahead.
        EXPECT_FALSE(dlg.SetReceipt(type, QStringLiteral("6921"))) << type;
        EXPECT_TRUE(dlg.m_isOK) << type;
        // The switch is cached for the process: the entry routine answers without a query.
        EXPECT_EQ(GetAppPara()->m_ParamMap.getValue(QStringLiteral("InvoiceNO_%1").arg(type)),
                  QStringLiteral("1"));
        // Clearing sent lets the next check prove the entry routine issued no SQL.
        sent.clear();
        EXPECT_TRUE(ConfirmReceiptInvoiceNO(type, QStringLiteral("6921")));
        EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(ReceiptNumbers, NewNumberIsPaddedStoredAndTheBatchAdvances)
{
    // The batch runs from 1 to 43, is at 42, and pads to 6 digits.
    batch(QStringLiteral("42"), 1, 43, 6);
    TfSetReceiptInvoiceNO dlg;
    ASSERT_TRUE(dlg.SetReceipt(12, QStringLiteral("6921"))) << hintText().toStdString();
    show(&dlg);
    // A first print must take a new number, so the box is checked and locked.
    EXPECT_TRUE(dlg.chkNew->isChecked());
    EXPECT_FALSE(dlg.chkNew->isEnabled());
    EXPECT_EQ(dlg.edtNo->text(), QStringLiteral("000042"));
    EXPECT_EQ(dlg.gbNo->title(), QStringLiteral("票据号【ZY000042A】"));
    // The quote in the note checks that the text is stored as typed.
    dlg.edtExplain->setText(QStringLiteral("病人's 要求"));
    confirm(dlg);
    EXPECT_TRUE(dlg.m_isOK) << hintText().toStdString();
    // The batch advances to 43, padded to its width of 6, and stays in use. The receipt row holds
    // the full number, the bare currNo 42, sflag 1 and the note.
    EXPECT_EQ(batchNext(), QStringLiteral("000043"));
    EXPECT_EQ(scalar(QStringLiteral("select state from t_cli_invoice_record where id = 8601")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select invoiceno + '|' + convert(varchar(9), currNo) + '|' + "
                                    "sflag + '|' + explain from t_cli_receipt_invoice where invoiceID = 8601")),
              QStringLiteral("ZY000042A|42|1|病人's 要求"));

    // The next receipt takes 43, the batch's end: the batch is used up.
    TfSetReceiptInvoiceNO last;
    ASSERT_TRUE(last.SetReceipt(12, QStringLiteral("6922")));
    EXPECT_EQ(last.edtNo->text(), QStringLiteral("000043"));
    show(&last);
    confirm(last);
    EXPECT_TRUE(last.m_isOK);
    // Taking 43, the batch's end, sets the batch state to 1.
    EXPECT_EQ(scalar(QStringLiteral("select state from t_cli_invoice_record where id = 8601")),
              QStringLiteral("1"));
}

TEST_F(ReceiptNumbers, NumbersOutsideTheBatchOrTakenAreRefused)
{
    // The batch runs from 10 to 100 at width 4, and number 20 is already held by receipt row 8650.
    batch(QStringLiteral("0010"), 10, 100, 4);
    exec(QStringLiteral("insert into t_cli_receipt_invoice(id, sotype, sflag, rtid, invoiceID, "
                        "currNo, invoiceno, state) values (8650, '12', '1', 1, 8601, 20, 'x', 0)"));
    TfSetReceiptInvoiceNO dlg;
    ASSERT_TRUE(dlg.SetReceipt(12, QStringLiteral("6921")));
    show(&dlg);
    const struct {
        const char *typed;
        QString hint;
    } cases[] = {
        {"5", QStringLiteral("当前编号【5】 不能小于 起始号【10】")},
        {"101", QStringLiteral("当前编号【101】 不能大于 结束号【100】")},
        {"0020", QStringLiteral("当前编号己存在")},
    };
    // Three entries are refused, each with its own hint: one below the start, one past the end,
    // and 0020, which matches the stored 20 by value. Nothing is stored, and the batch stays at
    // 0010.
    for (const auto &c : cases) {
        dlg.edtNo->setText(QString::fromLatin1(c.typed));
        confirm(dlg);
        EXPECT_FALSE(dlg.m_isOK) << c.typed;
        EXPECT_EQ(hintText(), c.hint) << c.typed;
    }
    // Only the pre-existing row 8650 is left.
    EXPECT_EQ(numbers(), 1);
    EXPECT_EQ(batchNext(), QStringLiteral("0010"));
}

TEST_F(ReceiptNumbers, ReprintKeepingItsNumberOnlyUpdatesTheNote)
{
    batch(QStringLiteral("0007"), 1, 100, 4);
    {
        // The first print of receipt 6921 takes 0007, and the batch moves to 0008.
        TfSetReceiptInvoiceNO first;
        ASSERT_TRUE(first.SetReceipt(12, QStringLiteral("6921")));
        show(&first);
        confirm(first);
        ASSERT_TRUE(first.m_isOK);
    }
    TfSetReceiptInvoiceNO dlg;
    ASSERT_TRUE(dlg.SetReceipt(12, QStringLiteral("6921")));
    show(&dlg);
    // A second dialog for the same receipt is a reprint. A new number is optional, and the number
    // field shows the old 0007 locked.
    EXPECT_FALSE(dlg.chkNew->isChecked());
    EXPECT_TRUE(dlg.chkNew->isEnabled());
    EXPECT_FALSE(dlg.edtNo->isEnabled());
    EXPECT_EQ(dlg.edtNo->text(), QStringLiteral("0007"));
    dlg.edtExplain->setText(QStringLiteral("补打"));
    confirm(dlg);
    EXPECT_TRUE(dlg.m_isOK);
    EXPECT_EQ(numbers(), 1);
    // The batch has not advanced, and only the live row's note has changed.
    EXPECT_EQ(batchNext(), QStringLiteral("0008"));
    EXPECT_EQ(scalar(QStringLiteral("select explain from t_cli_receipt_invoice where invoiceID = "
                                    "8601 and state = 0")),
              QStringLiteral("补打"));

    // A reprint with a new number withdraws the old one.
    TfSetReceiptInvoiceNO again;
    ASSERT_TRUE(again.SetReceipt(12, QStringLiteral("6921")));
    show(&again);
    // Checking chkNew fills in the batch's next number, 0008.
    again.chkNew->click();
    EXPECT_EQ(again.edtNo->text(), QStringLiteral("0008"));
    confirm(again);
    EXPECT_TRUE(again.m_isOK);
    // The old number 7 is withdrawn with state 1 and reason 票据补打, and the live row now holds 8.
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(9), currNo) + ':' + convert(varchar(9), "
                                    "state) + ':' + DelExplain from t_cli_receipt_invoice where invoiceID = 8601 and state = 1")),
              QStringLiteral("7:1:票据补打"));
    EXPECT_EQ(scalar(QStringLiteral("select currNo from t_cli_receipt_invoice where invoiceID = "
                                    "8601 and state = 0")),
              QStringLiteral("8"));
}

TEST_F(ReceiptNumbers, FirstPrintWithoutABatchOffersNothing)
{
    // The operator's own batches are out of use.
    exec(QStringLiteral("update t_cli_invoice_record set state = 1 where userid = 1"));
    // The deleter runs at scope exit, so batches 11703 and 11704 are put back in use even when an
    // assertion ends the test early.
    const std::unique_ptr<void, std::function<void(void *)>> restore(this, [this](void *) {
        exec(
            QStringLiteral("update t_cli_invoice_record set state = 0 where id in (11703, 11704)"));
    });
    TfSetReceiptInvoiceNO dlg;
    // With no batch in use, SetReceipt fails with a hint naming where new numbers are collected.
    // The entry routine refuses as well.
    EXPECT_FALSE(dlg.SetReceipt(12, QStringLiteral("6921")));
    EXPECT_FALSE(dlg.m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("没找到可用的该票据号,请联系管理,到【基础资料】->【票据号领取管理】"
                                         "领取新的票据号"));
    EXPECT_FALSE(ConfirmReceiptInvoiceNO(12, QStringLiteral("6921")));
}

TEST_F(ReceiptNumbers, TwoOperatorsConfirmingFromOneBatchNeverShareANumber)
{
    // The batch starts at 0005, so both dialogs show 0005.
    batch(QStringLiteral("0005"), 1, 100, 4);
    TfSetReceiptInvoiceNO a, b;
    ASSERT_TRUE(a.SetReceipt(12, QStringLiteral("6921")));
    ASSERT_TRUE(b.SetReceipt(12, QStringLiteral("6922")));
    show(&a);
    show(&b);
    ASSERT_EQ(a.edtNo->text(), b.edtNo->text());
    // A's statements are built from the batch as both read it; B confirms first.
    TStringList late;
    // BuildSaveSql collects the statements A would send, built from the batch row as both dialogs
    // read it. B's confirmation then changes that row.
    ASSERT_TRUE(a.BuildSaveSql(late));
    confirm(b);
    ASSERT_TRUE(b.m_isOK);
    // Sent after B, A's transaction is refused by the batch's row version.
    EXPECT_FALSE(a.TransSQL(late));
    EXPECT_TRUE(hintText().contains(QStringLiteral("票据领用记录有变动"))) << hintText().toStdString();
    EXPECT_EQ(numbers(), 1);
    EXPECT_EQ(batchNext(), QStringLiteral("0006"));
    // A's own confirmation sees the batch moved and offers its next number.
    a.edtNo->setText(QStringLiteral("0009"));
    // The typed 0009 is not used: the first confirmation detects the moved batch, refuses and
    // refills 0006. The second confirmation succeeds, leaving numbers 5 and 6.
    confirm(a);
    EXPECT_FALSE(a.m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("票据领用记录有变动,请重新再试一下"));
    EXPECT_EQ(a.edtNo->text(), QStringLiteral("0006"));
    confirm(a);
    EXPECT_TRUE(a.m_isOK);
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(9), min(currNo)) + ',' + "
                                    "convert(varchar(9), max(currNo)) from t_cli_receipt_invoice "
                                    "where invoiceID = 8601")),
              QStringLiteral("5,6"));
}

// Fixture for the re-pricing dialog. Billing windows are registered so TfRetryPrice can be made by
// name, and tick acts as a clock the test advances.
class RetryPrice : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterBillingWindows();
    }
    void TearDown() override
    {
        // The tick source lambda captures this, so it is unhooked first.
        SetTickSource(nullptr);
        ModuleWindowTest::TearDown();
    }
    qint64 tick = 1000;
    // Rows: ID, itemid, iType, qt.
    static void fill(TfRetryPrice &dlg, const QList<QStringList> &rows)
    {
        // The grid is sized to one more than the data rows, and filling starts at FixedRows. Every
        // row starts with reprice 1, so a cell the lookup left alone reads 1.
        dlg.SG->ClearGrid(int(rows.size()) + 1);
        int r = dlg.SG->FixedRows();
        for (const QStringList &row : rows) {
            dlg.SG->SetValue(QStringLiteral("ID"), row[0], r);
            dlg.SG->SetValue(QStringLiteral("itemid"), row[1], r);
            dlg.SG->SetValue(QStringLiteral("iType"), row[2], r);
            dlg.SG->SetValue(QStringLiteral("qt"), row[3], r);
            dlg.SG->SetValue(QStringLiteral("reprice"), QStringLiteral("1"), r);
            ++r;
        }
    }
};

TEST_F(RetryPrice, ShowsThePatientKeepsRowsWithIdAndLooksUpNewPrices)
{
    // Time is taken from tick, so the debounced FormShow fires only when the test moves the clock.
    SetTickSource([this] { return tick; });
    ASSERT_TRUE(qel::module::IsLentDialog(QStringLiteral("TfRetryPrice")));
    std::unique_ptr<TQelForm> form(
        qel::module::MakeLentDialog(QStringLiteral("TfRetryPrice"), nullptr));
    auto *dlg = dynamic_cast<TfRetryPrice *>(form.get());
    ASSERT_TRUE(dlg);
    IIhpDialogFields *fields = DialogFields(dlg);
    ASSERT_TRUE(fields);
    // Fields are set by name through IIhpDialogFields, the same way callers of the lent dialog set
    // them.
    fields->SetDialogValue(QStringLiteral("m_iType"), QStringLiteral("1"));
    fields->SetDialogValue(QStringLiteral("m_sPatName"), QStringLiteral("O'Neil 张"));
    fields->SetDialogValue(QStringLiteral("m_sNo"), QStringLiteral("ZY001"));
    fields->SetDialogValue(QStringLiteral("m_sPaienttypeName"), QStringLiteral("医保"));
    fields->SetDialogValue(QStringLiteral("m_sPatientType"), QStringLiteral("21"));
    // The second row has no ID and is dropped, which leaves 3 rows, all checked.
    fill(*dlg, {{QStringLiteral("5"), QStringLiteral("100"), QStringLiteral("2"), QStringLiteral("3")},
                {QString(), QStringLiteral("101"), QStringLiteral("2"), QStringLiteral("1")},
                {QStringLiteral("6"), QStringLiteral("101"), QStringLiteral("2"), QStringLiteral("2")},
                {QStringLiteral("7"), QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("1")}});
    show(dlg);
    EXPECT_EQ(dlg->DG->QelDataSet().getValue(QStringLiteral("姓名")), QStringLiteral("O'Neil 张"));
    EXPECT_EQ(dlg->DG->QelDataSet().getValue(QStringLiteral("住院号")), QStringLiteral("ZY001"));
    EXPECT_EQ(dlg->DG->QelDataSet().getValue(QStringLiteral("病人性质")), QStringLiteral("医保"));
    ASSERT_EQ(dlg->SG->RowCount() - dlg->SG->FixedRows(), 3);
    for (int r = dlg->SG->FixedRows(); r < dlg->SG->RowCount(); ++r)
        EXPECT_TRUE(dlg->SG->GetChecked(r)) << r;

    // The prices come with the form's debounced show event.
    EXPECT_EQ(dlg->SG->GetValue(QStringLiteral("reje"), QString(), 1), QString());
    // Moving the clock 250 and ticking the FormShow event releases the debounced price lookup.
    TQelEventEx *shown = dlg->QelFormEx1->QelEventList().GetEventEx(QStringLiteral("FormShow"));
    ASSERT_TRUE(shown);
    tick += 250;
    shown->Tick();
    // Item 100 of kind 2 has a type-21 price of 18; the others keep their cells.
    EXPECT_EQ(dlg->SG->GetValue(QStringLiteral("reprice"), QString(), 1), QStringLiteral("18"));
    // Row 1 has quantity 3, so its new amount is 3 × 18 = 54.00.
    EXPECT_EQ(dlg->SG->GetValue(QStringLiteral("reje"), QString(), 1), QStringLiteral("54.00"));
    EXPECT_EQ(dlg->SG->GetValue(QStringLiteral("reprice"), QString(), 2), QStringLiteral("1"));
    EXPECT_EQ(dlg->SG->GetValue(QStringLiteral("reprice"), QString(), 3), QStringLiteral("1"));

    // With no row checked, OK refuses with a hint and m_isOK stays false. Checking a single row
    // lets it through.
    dlg->SG->SetChecked(false, 1);
    dlg->SG->SetChecked(false, 2);
    dlg->SG->SetChecked(false, 3);
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    EXPECT_FALSE(dlg->m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("请选择要重算的记录！"));
    dlg->SG->SetChecked(true, 1);
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    EXPECT_TRUE(dlg->m_isOK);
}

TEST_F(RetryPrice, RefusesWithoutAPatientType)
{
    // Built directly, with a name but no patient type.
    TfRetryPrice dlg;
    dlg.m_sPatName = QStringLiteral("张三");
    fill(dlg, {{QStringLiteral("5"), QStringLiteral("100"), QStringLiteral("2"), QStringLiteral("3")}});
    show(&dlg);
    // The card number was never given, so it displays empty.
    EXPECT_EQ(dlg.DG->QelDataSet().getValue(QStringLiteral("卡号")), QString());
    // Without a patient type the lookup refuses with a hint and leaves reprice at 1. OK refuses
    // too.
    dlg.LoadNewPrices();
    EXPECT_EQ(hintText(), QStringLiteral("病人性质为空，非法操作！"));
    EXPECT_EQ(dlg.SG->GetValue(QStringLiteral("reprice"), QString(), 1), QStringLiteral("1"));
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_FALSE(dlg.m_isOK);
}

TEST_F(RetryPrice, DiscountEditorIsLentByNameForCalling)
{
    ASSERT_TRUE(qel::module::IsLentDialog(QStringLiteral("TfDiscountView")));
    std::unique_ptr<TQelForm> form(
        qel::module::MakeLentDialog(QStringLiteral("TfDiscountView"), nullptr));
    IIhpDialogFields *fields = DialogFields(form.get());
    ASSERT_TRUE(fields);
    // Field values are set by name before showing, and in this setup the call button is visible.
    fields->SetDialogValue(QStringLiteral("iOpt"), QStringLiteral("4"));
    fields->SetDialogValue(QStringLiteral("m_rrDeptId"), QStringLiteral("12"));
    fields->SetDialogValue(QStringLiteral("m_isflag"), QStringLiteral("2"));
    // Discount 5712 is limited to department 12 for the call, and set back to 0 right after so
    // other tests see it unrestricted.
    exec(QStringLiteral("update t_cli_discount set controltype = '12' where id = 5712"));
    show(form.get());
    QWidget *call = form->findChild<QWidget *>(QStringLiteral("btn_ac_Call"));
    ASSERT_TRUE(call);
    EXPECT_TRUE(call->isVisible());
    auto *list = form->findChild<TkivInputGrid *>(QStringLiteral("sg"));
    // LocationRow must find and select row 5712 before the call.
    ASSERT_TRUE(list && list->LocationRow(QStringLiteral("id"), QStringLiteral("5712")));
    form->ac_Call->trigger(); // limited to department 12, the caller's
    exec(QStringLiteral("update t_cli_discount set controltype = '0' where id = 5712"));
    // The call hands the selected discount's id back through m_DisCountId.
    EXPECT_EQ(fields->DialogValue(QStringLiteral("m_DisCountId")), QStringLiteral("5712"));
}

} // namespace

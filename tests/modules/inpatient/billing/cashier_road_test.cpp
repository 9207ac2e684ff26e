// The cashier's road as one piece, on the demo database with the payment peer, logged in as
// the demo's inpatient cashier and through the real windows and dialogs: a deposit by scan
// code from the deposit list (with its receipt), the discharge application, the discharge
// settlement that takes the deposit into account and previews its numbered receipt, the
// cancel of that settlement, the recall, and the scan-code deposit paid back to the payer.
// After every step the stay's rows, the scan-code record and the peer's book agree, and the
// stay's account holds.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/check_out_hospital.h"
#include "modules/inpatient/billing/deposit_view.h"
#include "modules/inpatient/billing/out_hospital_balance.h"
#include "modules/inpatient/billing/receipt_invoice.h"
#include "modules/inpatient/billing/shared/third_party_pay.h"
#include "modules/inpatient/registration/apply_leave.h"
#include "modules/inpatient/registration/cancel_out.h"
#include "modules/inpatient/registration/recall_change.h"
#include "modules/inpatient/registration/registration_windows.h"
#include "modules/shared/baseforms/radio_group.h"
#include "platform/ado/ado_query.h"
#include "tests/modules/inpatient/billing/report_templates.h"
#include "tests/modules/inpatient/billing/scan_pay_fixture.h"
#include "tests/support/stay_balance.h"
#include "tests/support/when_shown.h"

#include <QLabel>
#include <QRadioButton>

using namespace qelbillingtest;

namespace
{
const QString kStay = QStringLiteral("951501");

class CashierRoadTest : public ScanPayTest
{
protected:
    void SetUp() override
    {
        ScanPayTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(qelbillingtest::LinkReportTemplates(para->AppPath));
        // The dialogs the windows open by class name, as the module registers them.
        qel::inpatient::RegisterBillingWindows();
        qel::inpatient::RegisterRegistrationWindows();
        clean();
        // A stay in hospital with a cash deposit of 500 and two charged lines of 72.50: a
        // daily fee of 60 under its head (whose own amount stays 0) and a nurse's charge of
        // 12.50 under an order sheet nothing marks charged.
        for (const char *sql : {
                 "insert into T_Ihp_Inhospital(id, patientid, incode, PatientNo, patienttype, "
                 "iptimes, wardid, deptid, alertamt, feeid, indate, indocid, zsdocid, nurseid, "
                 "opterid, optdate, state, isHavedOut, Invoicetype) values (951501, 7001, "
                 "'ZY951501', '00951501', '23', 1, 3, 3, 500, 104, '2026-12-06 09:00:00', 1, 1, "
                 "3, 1, '2026-12-06 09:00:00', 1, 0, '1')",
                 "insert into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, "
                 "amount, inid, checkoutid, opterid, optdate) values (9515011, '7001', 1, "
                 "'YJ951501', 0, '1', 500, 951501, 0, '1', '2026-12-06 10:00:00')",
                 "insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, itemid, type, "
                 "feeclassid, qt, unit, packingratio, uprice, rtamt, realamt, discount, disamt, "
                 "deptid, state, sflag, chargetime, opttime, opterid) values (951510001, 95151, "
                 "'CF951501', 951501, 7001, 104, 1, 8, 3, '日', 1, 20, 60, 60, 1, 0, 3, 1, 1, "
                 "'2026-12-07 08:00:00', '2026-12-07 08:00:00', 1), (951510002, 95151, "
                 "'CF951501', 951501, 7001, 102, 1, 8, 1, '次', 1, 12.5, 12.5, 12.5, 1, 0, 3, 1, "
                 "1, '2026-12-07 08:00:00', '2026-12-07 08:00:00', 1)",
                 "insert into T_Ihp_Advice(id, code, patientid, inid, sflag, type, deptid, "
                 "state, opterid, optdate, amount, ischarged) values (951520, 'AF951501', 7001, "
                 "951501, 3, 1, 3, 1, 1, '2026-12-07 08:00:00', 0, 1), (951521, 'YZ951501', "
                 "7001, 951501, 0, 1, 3, 1, 1, '2026-12-07 08:00:00', 0, 0)",
                 "update T_Ihp_Advice_Exe set adviceid = 951520 where id = 951510001",
                 "update T_Ihp_Advice_Exe set adviceid = 951521 where id = 951510002",
                 "exec p_Ihp_setAccount 951501",
                 "update T_Bas_code_detail set value = '0' where classid = 2 and code = '40'",
             })
            exec(QString::fromUtf8(sql));
        // The inpatient cashier of the demo, with the merchants as the site stores them.
        ASSERT_TRUE(session->initData(QStringLiteral("clerk"), QStringLiteral("clerk123")))
            << session->getErrMsg().toStdString();
        ASSERT_TRUE(session->LoadApp_detail());
        setMerchant(QStringLiteral("103"), weChatMerchant());
        setMerchant(QStringLiteral("104"), alipayMerchant());
    }
    void TearDown() override
    {
        clean();
        ScanPayTest::TearDown();
    }
    void clean()
    {
        for (const char *sql : {
                 "delete from t_cli_patient_payment where inid = 951501",
                 "delete from T_Ihp_Advice_Exe where inid = 951501",
                 "delete from T_Ihp_Advice where inid = 951501",
                 "delete from T_Ihp_Balance where inid = 951501",
                 "delete from t_cli_receipt_invoice where rtid = 951501",
                 "delete from t_Ihp_Inchange_Log where inid = 951501",
                 "delete from T_Ihp_Diagnosis where rrid = 951501",
                 "delete from T_Bas_ThirdPartyPay_Record where patientid = 7001",
                 "delete from T_Ihp_Inhospital where id = 951501",
                 "update t_cli_invoice_record set CurrNo = '10001' where id in (11701, 11702)",
             })
            exec(QString::fromUtf8(sql));
    }
    // The stay's payment rows as "type:payflag:amount", sorted.
    QString payments()
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(QStringLiteral("select type, payflag, cast(amount as "
                                                      "varchar(20)) amount from "
                                                      "t_cli_patient_payment where inid = 951501 "
                                                      "order by id"),
                                       &q, QString(), false));
        QStringList out;
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            out << q.Fields(0)->AsString() + QLatin1Char(':') + q.Fields(1)->AsString() +
                       QLatin1Char(':') + q.Fields(2)->AsString();
        out.sort();
        return out.join(QLatin1Char(','));
    }
    QString stay(const char *columns)
    {
        return scalar(QStringLiteral("select ") + QLatin1String(columns) +
                      QStringLiteral(" from T_Ihp_Inhospital where id = 951501"));
    }
    ::testing::AssertionResult balanced()
    {
        return StayBalanceHolds([this](const QString &sql) { return scalar(sql); }, 951501);
    }
    // The values of a column of the list's detail tab, one a row, sorted.
    static QString detail(TfOutHospitalBalance &list, int tab, const char *field)
    {
        clickTab(list.TCDetail, tab);
        QStringList out;
        for (int r = list.SGDetail->FixedRows(); r < list.SGDetail->GetUseRowCount(); ++r)
            out << list.SGDetail->GetValue(QString::fromLatin1(field), QString(), r).trimmed();
        out.sort();
        return out.join(QLatin1Char(','));
    }
    static void chooseRow(TkivInputGrid *grid, const char *field, const QString &value)
    {
        const int r = grid->FindRow(QString::fromLatin1(field), value);
        ASSERT_GT(r, 0) << value.toStdString();
        clickRow(grid, r);
    }
    // A deposit or refund of the stay by scan code from the deposit list.
    void scanDeposit(TfDepositVeiw &list, bool refund, const QString &amount)
    {
        chooseRow(list.SGIhp, "id", kStay);
        qeltest::WhenShown<TfThirdPartyPay> pay([](TfThirdPartyPay *p) {
            activate(p);
            p->leBarCode->setText(QStringLiteral("9900"));
            QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
        });
        qeltest::WhenShown<TfDeposit> deposit([&](TfDeposit *d) {
            if (refund)
                d->rgType->Buttons(1)->click();
            typeDepositAmount(d, "101", amount);
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            EXPECT_TRUE(d->m_isOK) << hintText().toStdString();
            if (d->isVisible())
                d->close();
        });
        list.act_PreDeposit->trigger();
        EXPECT_EQ(deposit.shown, 1) << hintText().toStdString();
        EXPECT_EQ(pay.shown, refund ? 0 : 1);
    }
};

TEST_F(CashierRoadTest, DepositByScanCodeDischargeSettlementReceiptCancelRecallRefund)
{
    // The cashier may open the register, the settlement list and the deposit list.
    for (const qint64 window : {80401000, 80404000, 80408000})
        EXPECT_GE(session->GetRiFelyFlag(window), 0) << window;
    EXPECT_TRUE(balanced());

    // 1. A WeChat deposit of 200 from the deposit list, its receipt previewed.
    TfDepositVeiw deposits;
    show(&deposits);
    scanDeposit(deposits, false, QStringLiteral("200"));
    EXPECT_TRUE(takePreview().contains(QStringLiteral("住院押金收据")));
    EXPECT_EQ(payments(), QStringLiteral("0:101:200.00,0:1:500.00"));
    const QString outTradeNo =
        scalar(QStringLiteral("select outtradeno from T_Bas_ThirdPartyPay_Record "
                              "where status = 1 and relationid = (select id "
                              "from t_cli_patient_payment where inid = "
                              "951501 and payflag = '101')"));
    ASSERT_FALSE(outTradeNo.isEmpty());
    ASSERT_TRUE(order(true, outTradeNo));
    EXPECT_EQ(order(true, outTradeNo)->amount, 20000);
    EXPECT_EQ(stay("cast(useamt as varchar(20))"), QStringLiteral("627.50"));
    EXPECT_TRUE(balanced());

    // 2. The discharge application from the settlement list.
    TfOutHospitalBalance list;
    show(&list);
    list.initFm(0, QString(), 80404000);
    clickTab(list.TC, 0);
    chooseRow(list.SG, "inid", kStay);
    // Its detail tabs show every charged line and every deposit of the stay.
    EXPECT_EQ(detail(list, 0, "amount"), QStringLiteral("12.50,60.00"));
    EXPECT_EQ(detail(list, 0, "typename"), QStringLiteral("医嘱,自动扣费"));
    EXPECT_EQ(detail(list, 1, "amount"), QStringLiteral("12.50,60.00"));
    EXPECT_EQ(detail(list, 2, "amount"), QStringLiteral("200,500"));
    EXPECT_EQ(detail(list, 2, "type"), QStringLiteral("住院押金,住院押金"));
    EXPECT_EQ(detail(list, 2, "payname"), QStringLiteral("微信支付,现金"));
    {
        qeltest::WhenShown<TfApplyLeavHospital> apply([](TfApplyLeavHospital *d) {
            activate(d);
            d->cbbCytype->setQelValue(QStringLiteral("1"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            if (d->isVisible())
                d->close();
        });
        list.ac_Ihp_OutHospital->trigger();
        EXPECT_EQ(apply.shown, 1);
    }
    EXPECT_EQ(stay("state"), QStringLiteral("2"));

    // 3. The discharge settlement: fees 72.50 against deposits 700, 627.50 back in cash,
    //    and the receipt numbered from the cashier's own batch and previewed.
    clickTab(list.TC, 1);
    chooseRow(list.SG, "inid", kStay);
    QString shownDeposit, shownDue;
    {
        qeltest::WhenShown<TfSetReceiptInvoiceNO> number(
            [](TfSetReceiptInvoiceNO *d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
        qeltest::WhenShown<TfCheckOutHospital> settle([&](TfCheckOutHospital *d) {
            activate(d);
            shownDeposit = d->lblInpreamt->text();
            shownDue = d->lblRealPayAmt->text();
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            if (d->isVisible())
                d->close();
        });
        list.act_Ihp_OutAcount->trigger();
        ASSERT_EQ(settle.shown, 1);
        EXPECT_EQ(number.shown, 1);
    }
    EXPECT_EQ(shownDeposit, QStringLiteral("700.00"));
    EXPECT_EQ(shownDue, QStringLiteral("-627.50"));
    EXPECT_EQ(stay("state"), QStringLiteral("4"));
    EXPECT_EQ(payments(), QStringLiteral("0:101:200.00,0:1:500.00,3:1:-627.50"));
    EXPECT_EQ(scalar(QStringLiteral("select cast(type as varchar(2)) + '/' + cast(state as "
                                    "varchar(2)) from T_Ihp_Balance where inid = 951501")),
              QStringLiteral("1/0"));
    const QString receipt = takePreview();
    EXPECT_TRUE(receipt.contains(QStringLiteral("住院发票")) &&
                receipt.contains(QStringLiteral("票号：ZY10001")) &&
                receipt.contains(QStringLiteral("700.00")) &&
                receipt.contains(QStringLiteral("-627.50")))
        << receipt.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select CurrNo from t_cli_invoice_record where id = 11701")),
              QStringLiteral("10002"));
    EXPECT_TRUE(balanced());

    // 4. The settlement cancelled ("撤销出院"): the payment reversed, the stay waits again.
    clickTab(list.TC, 2);
    chooseRow(list.SG, "inid", kStay);
    {
        qeltest::WhenShown<TfCancelOutHospital> cancel([](TfCancelOutHospital *d) {
            activate(d);
            d->redtMemo->setText(QStringLiteral("结错了"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            if (d->isVisible())
                d->close();
        });
        list.act_Ihp_OutCancel->trigger();
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_EQ(stay("state"), QStringLiteral("2"));
    EXPECT_EQ(payments(), QStringLiteral("0:101:200.00,0:1:500.00,3:1:-627.50,3:1:627.50"));
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Balance where inid = 951501")),
              QStringLiteral("1"));
    EXPECT_TRUE(balanced());

    // 5. Recalled to the ward.
    clickTab(list.TC, 1);
    chooseRow(list.SG, "inid", kStay);
    {
        qeltest::WhenShown<TfRecallChanges> recall([](TfRecallChanges *d) {
            activate(d);
            d->redtMemo->setText(QStringLiteral("继续治疗"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            if (d->isVisible())
                d->close();
        });
        list.ac_Ihp_Recall->trigger();
        EXPECT_EQ(recall.shown, 1);
    }
    EXPECT_TRUE(stay("state") == QLatin1String("0") || stay("state") == QLatin1String("1"))
        << stay("state").toStdString();

    // 6. The WeChat deposit paid back: the money goes back to the payer through the service.
    deposits.bteSearchQelDropDown();
    scanDeposit(deposits, true, QStringLiteral("200"));
    EXPECT_TRUE(takePreview().contains(QStringLiteral("住院押金退款收据")));
    EXPECT_EQ(order(true, outTradeNo)->refunded(), 20000);
    EXPECT_EQ(payments(),
              QStringLiteral("0:101:200.00,0:1:500.00,1:101:-200.00,3:1:-627.50,3:1:627.50"));
    EXPECT_EQ(scalar(QStringLiteral("select cast(refundmoney as varchar(20)) from "
                                    "T_Bas_ThirdPartyPay_Record where outtradeno = '") +
                     outTradeNo + QLatin1Char('\'')),
              QStringLiteral("200.00"));
    EXPECT_EQ(stay("cast(useamt as varchar(20))"), QStringLiteral("427.50"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")),
              QStringLiteral("0"));
    EXPECT_TRUE(balanced());
}

} // namespace

// Scan-code deposits whose outcome was not learned at once, on the demo's charged stay
// (1100201) with the payment peer, through the deposit list, the deposit and payment dialogs
// and the "扫码支付核对" page as a cashier reaches them: a dialog closed on an unknown order
// leaves it on the page and keeps the next deposit dialog from taking a new order, the page
// pays such a payment back once it turns out paid, an earlier payment found paid becomes
// the next deposit or goes back to the payer, and the demo's own WeChat deposit is paid back.
// After every step the peer's book, the records and the stay's account agree.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/deposit.h"
#include "modules/inpatient/billing/deposit_view.h"
#include "modules/inpatient/billing/scan_pay_unsettled.h"
#include "modules/inpatient/billing/shared/scan_pay_record.h"
#include "modules/inpatient/billing/shared/third_party_pay.h"
#include "modules/shared/baseforms/radio_group.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "tests/modules/inpatient/billing/report_templates.h"
#include "tests/modules/inpatient/billing/scan_pay_fixture.h"
#include "tests/support/stay_balance.h"
#include "tests/support/when_shown.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace qelbillingtest;
using qel::inpatient::kScanPayUnknown;

namespace
{

const QString kStay = QStringLiteral("1100201");

class ScanPayUnsettledTest : public ScanPayTest
{
protected:
    void SetUp() override
    {
        ScanPayTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(qelbillingtest::LinkReportTemplates(para->AppPath));
        qel::inpatient::RegisterBillingWindows();
        clean();
        list = std::make_unique<TfDepositVeiw>();
        show(list.get());
    }
    void TearDown() override
    {
        list.reset();
        clean();
        ScanPayTest::TearDown();
    }
    // The demo stay as the demo made it: its two deposits and the WeChat one's record.
    void clean()
    {
        for (const char *sql : {
                 "delete from t_cli_patient_payment where inid = 1100201 and id not in "
                 "(1460301, 1460302)",
                 "delete from T_Bas_ThirdPartyPay_Record where ID <> 1460311",
                 "update T_Bas_ThirdPartyPay_Record set refundmoney = 0, refundno = '', "
                 "refundpending = 0, refundrelationid = 0 where ID = 1460311",
                 "exec p_Ihp_setAccount 1100201",
             })
            exec(QString::fromUtf8(sql));
    }
    // A deposit (or a refund) of the stay from the list: the amount under the pay type, the
    // save; a payment dialog that opens is handed to pay. What the cashier was last told.
    bool deposit(const char *payType, const QString &amount, bool refund,
                 const std::function<void(TfThirdPartyPay *)> &pay = {})
    {
        const int row = list->SGIhp->FindRow(QStringLiteral("id"), kStay);
        EXPECT_GT(row, 0);
        clickRow(list->SGIhp, row);
        bool saved = false;
        qeltest::WhenShown<TfThirdPartyPay> payment([&](TfThirdPartyPay *p) {
            activate(p);
            ++paymentDialogs;
            if (pay)
                pay(p);
            if (p->isVisible())
                QTest::mouseClick(p->btnCancel, Qt::LeftButton);
        });
        qeltest::WhenShown<TfDeposit> dialog([&](TfDeposit *d) {
            if (refund)
                d->rgType->Buttons(1)->click();
            typeDepositAmount(d, payType, amount);
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            saved = d->m_isOK;
            if (d->isVisible())
                d->close();
        });
        list->act_PreDeposit->trigger();
        EXPECT_EQ(dialog.shown, 1);
        return saved;
    }
    // Pays with a code; the peer is reachable for `reach` more requests (-1: all).
    static std::function<void(TfThirdPartyPay *)> paying(const char *code, int *reach = nullptr,
                                                         int value = -1)
    {
        return [code, reach, value](TfThirdPartyPay *p) {
            if (reach)
                *reach = value;
            p->leBarCode->setText(QString::fromLatin1(code));
            QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
        };
    }
    // A WeChat deposit of amount whose reply is lost with the peer out of reach for the
    // follow-up; the cashier closes the payment dialog on it. The order's number.
    QString leftUnknown(const QString &amount)
    {
        QString outTradeNo;
        const bool saved = deposit("101", amount, false, [&](TfThirdPartyPay *p) {
            reachable = 1;
            p->leBarCode->setText(QStringLiteral("9905"));
            QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
            EXPECT_TRUE(p->HasUnknownOrder());
            outTradeNo = p->out_trade_no;
        });
        EXPECT_FALSE(saved);
        return outTradeNo;
    }
    // Settles the page's row of an order, as the cashier does once it is three minutes old.
    void settleOnPage(const QString &outTradeNo)
    {
        exec(QStringLiteral("update T_Bas_ThirdPartyPay_Record set optdate = dateadd(minute, "
                            "-10, getdate()) where outtradeno = '") +
             outTradeNo + QLatin1Char('\''));
        qeltest::WhenShown<TfScanPayUnsettled> page([&](TfScanPayUnsettled *p) {
            activate(p);
            const int row = p->SG->FindRow(QStringLiteral("outtradeno"), outTradeNo);
            ASSERT_GT(row, 0);
            clickRow(p->SG, row);
            QTest::mouseClick(p->btnSettle, Qt::LeftButton);
            pageSaid = hintText();
            p->close();
        });
        list->act_ScanPaySettle->trigger();
        EXPECT_EQ(page.shown, 1);
    }
    QString record(const QString &outTradeNo, const char *columns)
    {
        return scalar(QStringLiteral("select ") + QLatin1String(columns) +
                      QStringLiteral(" from T_Bas_ThirdPartyPay_Record where outtradeno = '") +
                      outTradeNo + QLatin1Char('\''));
    }
    int unsettled()
    {
        return scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")).toInt();
    }
    // The stay's payments besides the demo's two, as "payflag:type:amount", sorted.
    QString payments()
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(QStringLiteral("select payflag, type, cast(amount as "
                                                      "varchar(20)) from t_cli_patient_payment "
                                                      "where inid = 1100201 and id not in "
                                                      "(1460301, 1460302)"),
                                       &q, QString(), false));
        QStringList out;
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            out << q.Fields(0)->AsString() + QLatin1Char(':') + q.Fields(1)->AsString() +
                       QLatin1Char(':') + q.Fields(2)->AsString();
        out.sort();
        return out.join(QLatin1Char(','));
    }
    int orders() { return static_cast<int>(peer->orders().orders().size()); }
    ::testing::AssertionResult balanced()
    {
        return StayBalanceHolds([this](const QString &sql) { return scalar(sql); }, 1100201);
    }

    std::unique_ptr<TfDepositVeiw> list;
    int paymentDialogs = 0;
    QString pageSaid;
};

// The payer pays, the reply is lost and the cashier closes the dialog: the order stays on the
// page, and no second dialog takes a new order while its outcome is unknown. Once the service
// answers again the page finds it paid and, with the cashier's yes, pays it back.
TEST_F(ScanPayUnsettledTest, AnUnknownOrderBlocksTheNextDepositUntilThePagePaysItBack)
{
    const QString first = leftUnknown(QStringLiteral("77"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(order(true, first));
    EXPECT_EQ(order(true, first)->state, qel::paypeer::TradeState::Success);
    EXPECT_EQ(record(first, "status"), QStringLiteral("0"));
    EXPECT_EQ(unsettled(), 1) << "left on the page";

    // A second dialog for the stay, the service still out of reach: refused before a
    // payment dialog opens.
    paymentDialogs = 0;
    EXPECT_FALSE(deposit("101", QStringLiteral("77"), false, paying("9900")));
    EXPECT_EQ(paymentDialogs, 0);
    EXPECT_TRUE(hintText().startsWith(kScanPayUnknown)) << hintText().toStdString();
    EXPECT_EQ(orders(), 1) << "the payer was charged once";
    EXPECT_EQ(payments(), QString());

    // The service answers again; the page records the payment and pays it back on yes.
    reachable = -1;
    boxes.clear();
    settleOnPage(first);
    EXPECT_TRUE(
        boxes.contains(QStringLiteral("该笔支付已收款但押金未入账，是否原路退回给付款人？")))
        << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(pageSaid, QStringLiteral("已支付，已记录为已收款；该笔支付未入账押金，已原路退回"));
    EXPECT_EQ(order(true, first)->refunded(), 7700);
    EXPECT_EQ(record(first, "cast(status as varchar(2)) + '|' + cast(refundmoney as "
                            "varchar(20))"),
              QStringLiteral("1|77.00"));
    EXPECT_EQ(unsettled(), 0);
    EXPECT_EQ(payments(), QString());
    EXPECT_TRUE(balanced());
}

// A payment already on the page as paid without its deposit: the page asks, and a no leaves
// it there; a yes pays it back.
TEST_F(ScanPayUnsettledTest, ThePagePaysAPaidUnwrittenPaymentBackOnlyOnYes)
{
    const QString first = leftUnknown(QStringLiteral("30"));
    reachable = -1;
    boxAnswer = 7;
    settleOnPage(first);
    EXPECT_EQ(record(first, "status"), QStringLiteral("1"));
    EXPECT_EQ(order(true, first)->refunded(), 0);
    EXPECT_EQ(unsettled(), 1);
    boxes.clear();
    boxAnswer = 6;
    settleOnPage(first);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(pageSaid, QStringLiteral("该笔支付未入账押金，已原路退回"));
    EXPECT_EQ(order(true, first)->refunded(), 3000);
    EXPECT_EQ(unsettled(), 0);
    EXPECT_TRUE(balanced());
}

// The next deposit dialog follows the unknown order up itself: paid, and of the same kind and
// amount, it may become this deposit without a new order; otherwise it may go back to the
// payer, and the new order is taken after.
TEST_F(ScanPayUnsettledTest, AnEarlierPaymentFoundPaidBecomesTheDepositOrGoesBack)
{
    const struct {
        const char *name;
        const char *amount; // of the deposit typed after the lost one of 77
        int answerAdopt;    // the answer to "作为本次押金入账", when asked
        bool asksAdopt;
        int newOrders;    // orders taken by the new dialog
        const char *rows; // the stay's deposit rows afterwards
        qint64 refunded;  // fen paid back of the lost order
    } cases[] = {
        {"same amount, written as this deposit", "77", 6, true, 0, "101:0:77.00", 0},
        {"same amount, paid back instead", "77", 7, true, 1, "101:0:77.00", 7700},
        {"another amount, paid back", "50", 6, false, 1, "101:0:50.00", 7700},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        const QString lost = leftUnknown(QStringLiteral("77"));
        reachable = -1;
        const int ordersBefore = orders();
        boxes.clear();
        onBox = [&c](const QString &text) {
            return text.contains(QStringLiteral("作为本次押金入账")) ? c.answerAdopt : 6;
        };
        paymentDialogs = 0;
        EXPECT_TRUE(deposit("101", QString::fromLatin1(c.amount), false, paying("9900")))
            << hintText().toStdString();
        onBox = nullptr;
        EXPECT_EQ(boxes.filter(QStringLiteral("作为本次押金入账")).size(), c.asksAdopt ? 1 : 0)
            << boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(paymentDialogs, c.newOrders);
        EXPECT_EQ(orders(), ordersBefore + c.newOrders);
        EXPECT_EQ(payments(), QString::fromLatin1(c.rows));
        EXPECT_EQ(order(true, lost)->refunded(), c.refunded);
        EXPECT_EQ(record(lost, "status"), QStringLiteral("1"));
        // Nothing is left to settle: the lost order is the deposit or went back.
        EXPECT_EQ(unsettled(), 0);
        EXPECT_TRUE(balanced());
    }
    // The written one is the deposit's: it goes back through the deposit dialog's refund.
    clean();
    const QString lost = leftUnknown(QStringLiteral("20"));
    reachable = -1;
    paymentDialogs = 0;
    ASSERT_TRUE(deposit("101", QStringLiteral("20"), false));
    EXPECT_EQ(paymentDialogs, 0);
    ASSERT_TRUE(deposit("101", QStringLiteral("20"), true)) << hintText().toStdString();
    EXPECT_EQ(order(true, lost)->refunded(), 2000);
    EXPECT_TRUE(balanced());
}

// The demo stay's own WeChat deposit of 500 (booked at the peer as the demo script books it)
// goes back to the payer from the deposit dialog, in two parts, each with its receipt.
TEST_F(ScanPayUnsettledTest, TheDemoStaysWeChatDepositGoesBackToThePayer)
{
    ASSERT_TRUE(peer->orders().bookPaid(qel::paypeer::PayService::WeChat, qeltest::kWeChatMchId,
                                        QStringLiteral("QEL1460302"),
                                        QStringLiteral("4200001460302"), 50000));
    for (const char *amount : {"100", "150"})
        ASSERT_TRUE(deposit("101", QString::fromLatin1(amount), true)) << hintText().toStdString();
    EXPECT_EQ(order(true, QStringLiteral("QEL1460302"))->refunded(), 25000);
    EXPECT_EQ(scalar(QStringLiteral("select cast(refundmoney as varchar(20)) from "
                                    "T_Bas_ThirdPartyPay_Record where ID = 1460311")),
              QStringLiteral("250.00"));
    EXPECT_EQ(payments(), QStringLiteral("101:1:-100.00,101:1:-150.00"));
    EXPECT_TRUE(balanced());
    // Both receipt previews stay open for the fixture to close.
}

} // namespace

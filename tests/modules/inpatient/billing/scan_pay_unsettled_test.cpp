// Scan-code deposits whose outcome was not learned at once, on the demo's charged stay
// (1100201) with the payment peer, through the deposit list, the deposit and payment dialogs
// and the "扫码支付核对" page as a cashier reaches them: a dialog closed on an unknown order
// leaves it on the page and keeps the next deposit dialog from taking a new order, the page
// pays such a payment back once it turns out paid, an earlier payment found paid becomes
// the next deposit or goes back to the payer, and the demo's own WeChat deposit is paid back.
// Two cashiers on one payment, each at a workstation of her own: an order one still has open
// is neither adopted nor paid back by the other (who is told which workstation and cashier
// hold it), and with that hold lost the money still stays with exactly one deposit, also
// when the first workstation loses the server altogether. An order paid back at the service
// off the records is recorded so and never becomes a deposit. After every step the peer's
// book, the records and the stay's account agree.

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
#include "tests/support/demo_server.h"
#include "tests/support/stay_balance.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/when_shown.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace qelbillingtest;
using qel::inpatient::kScanPayRecordUnreachable;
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
        secondClient.reset();
        clean();
        ScanPayTest::TearDown();
    }
    // The demo stay as the demo made it: its two deposits and the WeChat one's record. The
    // peer's orders so far lose their records with it.
    void clean()
    {
        if (peer)
            for (const qel::paypeer::Order &o : peer->orders().orders())
                forgotten << o.outTradeNo;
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
    // Accepts the windows of type T that were not open yet (another cashier's may be).
    template <typename T> static std::function<bool(T *)> notOpenYet()
    {
        QList<const QWidget *> open;
        for (QWidget *w : QApplication::allWidgets())
            if (qobject_cast<T *>(w) && w->isVisible())
                open << w;
        return [open](T *w) { return !open.contains(w); };
    }
    // A deposit (or a refund) of the stay from the list (the first cashier's unless another
    // is given): the amount under the pay type, the save; a payment dialog that opens is
    // handed to pay. Whether the deposit was saved.
    bool deposit(const char *payType, const QString &amount, bool refund,
                 const std::function<void(TfThirdPartyPay *)> &pay = {},
                 TfDepositVeiw *from = nullptr)
    {
        from = from ? from : list.get();
        const int row = from->SGIhp->FindRow(QStringLiteral("id"), kStay);
        EXPECT_GT(row, 0);
        clickRow(from->SGIhp, row);
        bool saved = false;
        qeltest::WhenShown<TfThirdPartyPay> payment(
            [&](TfThirdPartyPay *p) { handlePayment(p, pay); }, notOpenYet<TfThirdPartyPay>());
        qeltest::WhenShown<TfDeposit> dialog(
            [&](TfDeposit *d) {
                if (refund)
                    d->rgType->Buttons(1)->click();
                typeDepositAmount(d, payType, amount);
                QTest::mouseClick(d->btnSave, Qt::LeftButton);
                saved = d->m_isOK;
                if (d->isVisible())
                    d->close();
            },
            notOpenYet<TfDeposit>());
        from->act_PreDeposit->trigger();
        EXPECT_EQ(dialog.shown, 1);
        return saved;
    }
    // A second cashier's workstation: a connection of its own (the server keeps its data
    // locks by connection) with the caches a login loads, and its own deposit list; the
    // session's windows talk through it while work runs.
    void atSecondWorkstation(const std::function<void(TfDepositVeiw *)> &work)
    {
        QPointer<TkivTCPClient> first = para->ATCPClient;
        if (!secondClient) {
            secondClient = qeltest::connectClient(*server);
            ASSERT_NE(secondClient, nullptr);
            para->ATCPClient = secondClient.get();
            EXPECT_TRUE(dm->LoadSQLCache(QStringLiteral("DataDict"), QString()));
            EXPECT_TRUE(dm->LoadSQLCache(QStringLiteral("CodeDetail"), QString()));
        }
        para->ATCPClient = secondClient.get();
        {
            TfDepositVeiw secondList;
            show(&secondList);
            work(&secondList);
        }
        para->ATCPClient = first;
    }
    // The first cashier's workstation reached through a relay the test can cut (her network,
    // while the payment service still answers her): a connection of its own with the caches
    // a login loads; the session's windows talk through it from here on.
    std::unique_ptr<TkivTCPClient> throughRelay(const qeltest::TcpRelay &relay)
    {
        auto c = std::make_unique<TkivTCPClient>();
        c->SetHostPort(QStringLiteral("127.0.0.1"), relay.port());
        if (!c->SyncConnected(5000))
            return nullptr;
        para->ATCPClient = c.get();
        EXPECT_TRUE(dm->LoadSQLCache(QStringLiteral("DataDict"), QString()));
        EXPECT_TRUE(dm->LoadSQLCache(QStringLiteral("CodeDetail"), QString()));
        return c;
    }
    // The first workstation's hold on an order is gone, as when its connection drops (the
    // data-lock list's clear, message 50 operation 1, does the same).
    void holdLost(const QString &outTradeNo)
    {
        QString key = qel::inpatient::ScanPayHolds::KeyOf(record(outTradeNo, "ID"));
        ASSERT_TRUE(client->SendSyncString(50, key, 1, 0)) << key.toStdString();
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
    QString leftUnknown(const QString &amount, const char *payType = "101")
    {
        QString outTradeNo;
        const bool saved =
            deposit(payType, amount, false, [&](TfThirdPartyPay *p) { outTradeNo = replyLost(p); });
        EXPECT_FALSE(saved);
        return outTradeNo;
    }
    // In a payment dialog: the payer pays, the reply is lost and the peer stays out of reach
    // for the follow-up (until a test says otherwise). The order's number.
    QString replyLost(TfThirdPartyPay *p)
    {
        reachable = 1;
        p->leBarCode->setText(QStringLiteral("9905"));
        QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
        EXPECT_TRUE(p->HasUnknownOrder());
        return p->out_trade_no;
    }
    // Settles the page's row of an order, as the cashier does once it is three minutes old.
    void settleOnPage(const QString &outTradeNo, TfDepositVeiw *from = nullptr)
    {
        from = from ? from : list.get();
        exec(QStringLiteral("update T_Bas_ThirdPartyPay_Record set optdate = dateadd(minute, "
                            "-10, getdate()) where outtradeno = '") +
             outTradeNo + QLatin1Char('\''));
        qeltest::WhenShown<TfScanPayUnsettled> page([&](TfScanPayUnsettled *p) {
            activate(p);
            const int row = p->SG->FindRow(QStringLiteral("outtradeno"), outTradeNo);
            EXPECT_GT(row, 0) << "not on the page";
            pageSaid.clear();
            if (row > 0) {
                clickRow(p->SG, row);
                QTest::mouseClick(p->btnSettle, Qt::LeftButton);
                pageSaid = hintText();
            }
            p->close();
        });
        from->act_ScanPaySettle->trigger();
        EXPECT_EQ(page.shown, 1);
    }
    QString record(const QString &outTradeNo, const char *columns)
    {
        return scalar(QStringLiteral("select ") + QLatin1String(columns) +
                      QStringLiteral(" from T_Bas_ThirdPartyPay_Record where outtradeno = '") +
                      outTradeNo + QLatin1Char('\''));
    }
    // The order's record is paid, nothing of it paid back, and names a deposit row that stands.
    bool namesItsDeposit(const QString &outTradeNo)
    {
        return scalar(QStringLiteral("select count(*) from T_Bas_ThirdPartyPay_Record r join "
                                     "t_cli_patient_payment p on p.id = r.relationid where "
                                     "r.outtradeno = '") +
                      outTradeNo + QStringLiteral("' and r.status = 1 and r.refundmoney = 0")) ==
               QLatin1String("1");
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
    // The money and the records agree: every deposit row that stands on a scan-code payment
    // has that payment paid at the peer and recorded paid, and every amount the peer paid
    // back of an order (a reverse's return aside) is the amount its record says went back.
    ::testing::AssertionResult moneyAgrees()
    {
        TADOQuery q;
        if (!client->TCPOpenSQL(QStringLiteral("select r.outtradeno, r.paycode, r.status, "
                                               "cast(r.refundmoney as varchar(20)), case when "
                                               "exists (select 1 from t_cli_patient_payment p "
                                               "where p.id = r.relationid and p.amount > 0) then "
                                               "1 else 0 end from T_Bas_ThirdPartyPay_Record r "
                                               "where r.ID <> 1460311"),
                                &q, QString(), false))
            return ::testing::AssertionFailure() << "the records cannot be read";
        QStringList recorded;
        for (q.First(); !q.Eof(); q.Next()) {
            const QString no = q.Fields(0)->AsString();
            const bool standing = q.Fields(4)->AsString() == QLatin1String("1");
            Currency back;
            Currency::tryParse(q.Fields(3)->AsString(), back);
            recorded << no;
            const auto o = order(q.Fields(1)->AsString() != QLatin1String("102"), no);
            qint64 refunded = 0;
            for (const qel::paypeer::RefundRecord &r :
                 o ? o->refunds : QList<qel::paypeer::RefundRecord>())
                refunded += r.byReverse ? 0 : r.fee;
            if (standing &&
                (!o || o->charges == 0 || q.Fields(2)->AsString() != QLatin1String("1")))
                return ::testing::AssertionFailure()
                       << no.toStdString() << ": a deposit stands on money the peer does not hold";
            if (refunded * 100 != back.raw())
                return ::testing::AssertionFailure()
                       << no.toStdString() << ": the peer paid back " << refunded
                       << " fen, the record says " << back.toString().toStdString();
        }
        for (const qel::paypeer::Order &o : peer->orders().orders())
            if (o.refunded() > 0 && !recorded.contains(o.outTradeNo) &&
                !forgotten.contains(o.outTradeNo) && o.outTradeNo != QLatin1String("QEL1460302"))
                return ::testing::AssertionFailure()
                       << o.outTradeNo.toStdString() << ": paid back without a record";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult balanced()
    {
        return StayBalanceHolds([this](const QString &sql) { return scalar(sql); }, 1100201);
    }

    std::unique_ptr<TfDepositVeiw> list;
    std::unique_ptr<TkivTCPClient> secondClient;
    QString pageSaid;
    QStringList forgotten; // orders whose records clean() took away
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

// Two cashiers, one payer. The first cashier's payment dialog is still open on an order whose
// reply was lost; at a second workstation neither a deposit dialog nor the page takes that
// order over or pays it back. When the first cashier closes her dialog the order turns out
// paid and becomes her deposit: one deposit, the money kept, nothing refunded.
TEST_F(ScanPayUnsettledTest, AnOrderAnotherWorkstationHasOpenIsNeitherAdoptedNorPaidBack)
{
    QString first, secondSaid, secondPageSaid;
    bool secondSaved = true;
    int secondPayments = -1;
    const bool saved = deposit("101", QStringLiteral("77"), false, [&](TfThirdPartyPay *p) {
        first = replyLost(p);
        reachable = -1;
        atSecondWorkstation([&](TfDepositVeiw *second) {
            paymentDialogs = 0;
            secondSaved = deposit("101", QStringLiteral("77"), false, paying("9900"), second);
            secondSaid = hintText();
            secondPayments = paymentDialogs;
            settleOnPage(first, second);
            secondPageSaid = pageSaid;
        });
        EXPECT_FALSE(secondSaved);
        EXPECT_EQ(secondPayments, 0) << "no new order while this one is open elsewhere";
        EXPECT_TRUE(secondSaid.startsWith(kScanPayUnknown)) << secondSaid.toStdString();
        // Told who holds it, and where a workstation's hold is cleared once it is gone.
        for (const QString &said : {secondSaid, secondPageSaid}) {
            EXPECT_TRUE(said.contains(QStringLiteral("正在其他工作站收款中（工作站 127.0.0.1:")))
                << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("，收款员 ") + session->m_opterName +
                                      QStringLiteral("）")))
                << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("【数据锁管理】"))) << said.toStdString();
        }
        EXPECT_EQ(record(first, "status"), QStringLiteral("0"));
        EXPECT_EQ(order(true, first)->refunded(), 0);
        EXPECT_EQ(payments(), QString());
        EXPECT_TRUE(balanced());
        QTest::mouseClick(p->btnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(saved) << hintText().toStdString();
    EXPECT_EQ(payments(), QStringLiteral("101:0:77.00"));
    EXPECT_EQ(orders(), 1);
    EXPECT_EQ(order(true, first)->refunded(), 0);
    EXPECT_EQ(record(first, "status"), QStringLiteral("1"));
    EXPECT_EQ(unsettled(), 0);
    EXPECT_TRUE(balanced());
}

// The first cashier's hold is lost (her connection dropped) while her dialog has the order
// open, and the second cashier's deposit dialog follows the order up meanwhile. Whatever it
// did, the order ends as exactly one deposit with its money, and nothing goes back to the
// payer that a deposit stands for.
TEST_F(ScanPayUnsettledTest, AHoldLostNeverEndsInARefundOfADeposit)
{
    const struct {
        const char *name;
        bool paidFirst;     // the first cashier presses again (paid) before the second looks
        int adopt;          // the second cashier's answer to "作为本次押金入账"
        bool firstSaved;    // whose deposit the order became
        const char *firstSaid;
    } cases[] = {
        // The road of the review: adopted elsewhere, then the first dialog closes.
        {"adopted while the first dialog is open", false, 6, false,
         "该笔支付已由其他窗口作为押金入账，不再退回"},
        // Recorded paid elsewhere and left: still the first dialog's payment.
        {"recorded paid elsewhere, not adopted", false, 7, true, ""},
        // Paid in the first dialog, adopted before its deposit is written.
        {"adopted before the first deposit is written", true, 6, false,
         "该笔支付已由其他窗口作为押金入账，不再退回"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        const int ordersBefore = orders();
        QString first, firstSaid;
        bool secondSaved = false;
        const bool saved = deposit("101", QStringLiteral("77"), false, [&](TfThirdPartyPay *p) {
            first = replyLost(p);
            reachable = -1;
            holdLost(first);
            if (c.paidFirst) {
                QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
                ASSERT_TRUE(p->m_isOK);
                ASSERT_FALSE(p->isVisible());
            }
            onBox = [&c](const QString &text) {
                if (text.contains(QStringLiteral("作为本次押金入账")))
                    return c.adopt;
                return text.contains(QStringLiteral("原路退回")) ? 7 : 6; // never paid back
            };
            // A second cashier's new order, if any, is not taken (its dialog cancelled).
            atSecondWorkstation([&](TfDepositVeiw *second) {
                secondSaved = deposit("101", QStringLiteral("77"), false, {}, second);
            });
            onBox = nullptr;
            EXPECT_EQ(secondSaved, c.adopt == 6);
            EXPECT_EQ(order(true, first)->refunded(), 0);
            EXPECT_TRUE(balanced());
            if (p->isVisible())
                QTest::mouseClick(p->btnCancel, Qt::LeftButton);
            firstSaid = hintText();
        });
        if (c.paidFirst)
            firstSaid = hintText();
        sessionErrors.clear();
        EXPECT_EQ(saved, c.firstSaved);
        if (c.firstSaid[0]) {
            EXPECT_EQ(firstSaid, QString::fromUtf8(c.firstSaid));
        }
        EXPECT_EQ(payments(), QStringLiteral("101:0:77.00")) << "one deposit";
        EXPECT_EQ(orders(), ordersBefore + 1) << "the payer was charged once";
        EXPECT_EQ(order(true, first)->refunded(), 0) << "its money is kept";
        EXPECT_TRUE(namesItsDeposit(first));
        EXPECT_EQ(unsettled(), 0);
        EXPECT_TRUE(balanced());
    }
    // The payment's own deposit lands while the second cashier is asked whether to adopt it
    // (the first cashier's transaction, as her dialog sends it once paid): the adoption is
    // refused, nothing is written twice.
    clean();
    const QString lost = leftUnknown(QStringLiteral("77"));
    reachable = -1;
    const QString own = record(lost, "relationid");
    onBox = [&](const QString &text) {
        if (text.contains(QStringLiteral("作为本次押金入账"))) {
            exec(QStringLiteral("insert into t_cli_patient_payment(id, patientid, inid, sflag, "
                                "code, type, payflag, amount, checkoutid) select ") +
                 own +
                 QStringLiteral(", patientid, id, 1, 'R175', 0, '101', 77, 0 from "
                                "T_Ihp_Inhospital where id = 1100201"));
            exec(QStringLiteral("exec p_Ihp_setAccount 1100201"));
        }
        return 6;
    };
    EXPECT_FALSE(deposit("101", QStringLiteral("77"), false));
    onBox = nullptr;
    sessionErrors.clear();
    EXPECT_EQ(payments(), QStringLiteral("101:0:77.00"));
    EXPECT_EQ(record(lost, "relationid"), own);
    EXPECT_EQ(order(true, lost)->refunded(), 0);
    EXPECT_TRUE(balanced());
}

// The page asks whether to pay a payment without its deposit back; while the question is open
// a second cashier's deposit dialog looks at the same payment. The page holds it, so the
// dialog leaves it alone and the page pays it back; with the hold lost the dialog adopts it
// and the page's pay-back then refuses: the deposit keeps its money.
TEST_F(ScanPayUnsettledTest, AnAdoptionDuringThePagesQuestionStopsThePayBack)
{
    for (const bool holdKept : {true, false}) {
        SCOPED_TRACE(holdKept ? "hold kept" : "hold lost");
        clean();
        const QString first = leftUnknown(QStringLiteral("77"));
        reachable = -1;
        bool asked = false, secondSaved = false;
        QStringList secondBoxes;
        onBox = [&](const QString &text) {
            if (!asked && text.contains(QStringLiteral("是否原路退回给付款人"))) {
                asked = true;
                if (!holdKept)
                    holdLost(first);
                atSecondWorkstation([&](TfDepositVeiw *second) {
                    paymentDialogs = 0;
                    secondSaved = deposit("101", QStringLiteral("77"), false, {}, second);
                });
            } else {
                secondBoxes << text;
            }
            return 6;
        };
        settleOnPage(first);
        onBox = nullptr;
        sessionErrors.clear();
        ASSERT_TRUE(asked);
        EXPECT_EQ(secondSaved, !holdKept);
        EXPECT_EQ(secondBoxes.filter(QStringLiteral("作为本次押金入账")).size(), holdKept ? 0 : 1)
            << secondBoxes.join(QLatin1Char('|')).toStdString();
        if (holdKept) {
            EXPECT_EQ(pageSaid, QStringLiteral("已支付，已记录为已收款；该笔支付未入账押金，已原路退回"));
            EXPECT_EQ(order(true, first)->refunded(), 7700);
            EXPECT_EQ(payments(), QString());
        } else {
            EXPECT_EQ(pageSaid, QStringLiteral("已支付，已记录为已收款；") +
                                    qel::inpatient::kScanPayWrittenElsewhere);
            EXPECT_EQ(order(true, first)->refunded(), 0);
            EXPECT_EQ(payments(), QStringLiteral("101:0:77.00"));
            EXPECT_EQ(record(first, "refundno"), QString());
        }
        EXPECT_EQ(unsettled(), 0);
        EXPECT_TRUE(balanced());
    }
}

// The first cashier's dialog is open on an order whose reply was lost when her workstation
// loses the server (the server's side of her connection closed, her reconnection refused)
// while the payment service still answers her, and she presses "确认支付" again. Her
// workstation pays nothing back: the order stays unknown with her and becomes the second
// cashier's deposit, adopted before or after her press. After every step the money and the
// records agree and the stay's account holds.
TEST_F(ScanPayUnsettledTest, AWorkstationCutOffFromTheServerPaysNothingBack)
{
    for (const bool adoptedFirst : {true, false}) {
        SCOPED_TRACE(adoptedFirst ? "adopted, then pressed again" : "pressed again, then adopted");
        clean();
        const int ordersBefore = orders();
        qeltest::TcpRelay relay(server->port());
        const std::unique_ptr<TkivTCPClient> first = throughRelay(relay);
        ASSERT_NE(first, nullptr);
        const auto secondAdopts = [&] {
            bool secondSaved = false;
            atSecondWorkstation([&](TfDepositVeiw *second) {
                secondSaved = deposit("101", QStringLiteral("77"), false, {}, second);
            });
            EXPECT_TRUE(secondSaved) << hintText().toStdString();
            EXPECT_EQ(payments(), QStringLiteral("101:0:77.00"));
            EXPECT_TRUE(moneyAgrees());
            EXPECT_TRUE(balanced());
        };
        QString lost, firstSaid;
        {
            TfDepositVeiw firstList;
            show(&firstList);
            const bool saved = deposit(
                "101", QStringLiteral("77"), false,
                [&](TfThirdPartyPay *p) {
                    lost = replyLost(p);
                    reachable = -1;
                    EXPECT_TRUE(moneyAgrees());
                    relay.cut();
                    if (adoptedFirst)
                        secondAdopts();
                    QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
                    firstSaid = hintText();
                    EXPECT_TRUE(p->HasUnknownOrder());
                    EXPECT_FALSE(p->m_isOK);
                    EXPECT_EQ(order(true, lost)->refunded(), 0);
                    EXPECT_TRUE(moneyAgrees());
                    EXPECT_TRUE(balanced());
                    QTest::mouseClick(p->btnCancel, Qt::LeftButton);
                },
                &firstList);
            EXPECT_FALSE(saved);
        }
        para->ATCPClient = client.get();
        EXPECT_EQ(relay.accepted(), 1) << "no reconnection reached the server";
        EXPECT_EQ(firstSaid, kScanPayUnknown + QStringLiteral("\r\n") + kScanPayRecordUnreachable);
        EXPECT_EQ(record(lost, "status"), adoptedFirst ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_TRUE(moneyAgrees());
        if (!adoptedFirst)
            secondAdopts();
        sessionErrors.clear();
        EXPECT_EQ(payments(), QStringLiteral("101:0:77.00")) << "one deposit";
        EXPECT_EQ(orders(), ordersBefore + 1) << "the payer was charged once";
        EXPECT_EQ(order(true, lost)->refunded(), 0) << "its money is kept";
        EXPECT_TRUE(namesItsDeposit(lost));
        EXPECT_EQ(unsettled(), 0);
        EXPECT_TRUE(moneyAgrees());
        EXPECT_TRUE(balanced());
    }
}

// The payment dialog closes paid and the workstation loses the server before the deposit is
// written: nothing goes back without its record, and the payment waits on the page, paid,
// until a workstation that reaches the server takes it as the deposit.
TEST_F(ScanPayUnsettledTest, ADepositLostWithTheServerKeepsItsPaymentForAnotherWorkstation)
{
    clean();
    const int ordersBefore = orders();
    qeltest::TcpRelay relay(server->port());
    const std::unique_ptr<TkivTCPClient> first = throughRelay(relay);
    ASSERT_NE(first, nullptr);
    QString paid, said;
    {
        TfDepositVeiw firstList;
        show(&firstList);
        const bool saved = deposit(
            "101", QStringLiteral("77"), false,
            [&](TfThirdPartyPay *p) {
                paying("9900")(p);
                paid = p->out_trade_no;
                EXPECT_TRUE(p->m_isOK) << hintText().toStdString();
                relay.cut();
            },
            &firstList);
        said = hintText();
        EXPECT_FALSE(saved);
    }
    para->ATCPClient = client.get();
    sessionErrors.clear();
    EXPECT_EQ(relay.accepted(), 1) << "no reconnection reached the server";
    ASSERT_TRUE(order(true, paid));
    EXPECT_EQ(order(true, paid)->refunded(), 0) << said.toStdString();
    EXPECT_EQ(payments(), QString());
    EXPECT_EQ(record(paid, "status"), QStringLiteral("1"));
    EXPECT_EQ(unsettled(), 1) << "on the page";
    EXPECT_TRUE(moneyAgrees());
    EXPECT_TRUE(balanced());

    bool secondSaved = false;
    atSecondWorkstation([&](TfDepositVeiw *second) {
        secondSaved = deposit("101", QStringLiteral("77"), false, {}, second);
    });
    sessionErrors.clear();
    EXPECT_TRUE(secondSaved) << hintText().toStdString();
    EXPECT_EQ(payments(), QStringLiteral("101:0:77.00"));
    EXPECT_EQ(orders(), ordersBefore + 1) << "the payer was charged once";
    EXPECT_TRUE(namesItsDeposit(paid));
    EXPECT_EQ(unsettled(), 0);
    EXPECT_TRUE(moneyAgrees());
    EXPECT_TRUE(balanced());
}

// An order paid back to the payer at the service, off the records, is recorded as paid back
// and never offered as a deposit: a WeChat order in REFUND (the refund query tells how much),
// an Alipay trade closed by its refund, and a payment recorded paid that the service has paid
// back since. What a partial refund leaves waits on the page to go back; an amount the
// service does not tell keeps the order unknown, on the page for a person.
TEST_F(ScanPayUnsettledTest, AnOrderPaidBackAtTheServiceNeverBecomesADeposit)
{
    const struct {
        const char *name;
        const char *payType;
        bool recordedPaid;       // the page had recorded it paid (and kept) before
        qint64 refundFen;        // paid back at the service
        int reach;               // requests reaching the peer for the next deposit (-1: all)
        bool newOrder;           // the next deposit takes an order of its own
        const char *recordAfter; // status|refundmoney
        int unsettledAfter;
    } cases[] = {
        {"WeChat, paid back whole", "101", false, 7700, -1, true, "1|77.00", 0},
        {"WeChat, paid back in part", "101", false, 3000, -1, true, "1|30.00", 1},
        {"WeChat, recorded paid, paid back since", "101", true, 7700, -1, true, "1|77.00", 0},
        {"Alipay, closed by its refund", "102", false, 7700, -1, true, "1|77.00", 0},
        {"WeChat, the refund query unanswered", "101", false, 7700, 1, false, "0|0.00", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        const bool weChat = QLatin1String(c.payType) == QLatin1String("101");
        const QString lost = leftUnknown(QStringLiteral("77"), c.payType);
        reachable = -1;
        if (c.recordedPaid) {
            boxAnswer = 7;
            settleOnPage(lost);
            boxAnswer = 6;
            ASSERT_EQ(record(lost, "status"), QStringLiteral("1"));
        }
        // Paid back by hand at the merchant's console.
        const auto paidBack = peer->orders().refund(
            weChat ? qel::paypeer::PayService::WeChat : qel::paypeer::PayService::Alipay,
            weChat ? qeltest::kWeChatMchId : qeltest::kAlipayApp1024, {lost, QString()},
            QStringLiteral("BYHAND") + lost.left(20), -1, c.refundFen);
        ASSERT_EQ(paidBack.outcome, qel::paypeer::Outcome::Refunded);
        boxes.clear();
        onBox = [](const QString &text) {
            return text.contains(QStringLiteral("原路退回")) ? 7 : 6;
        };
        paymentDialogs = 0;
        reachable = c.reach;
        const bool saved = deposit(c.payType, QStringLiteral("77"), false, paying("9900"));
        const QString said = hintText();
        reachable = -1;
        onBox = nullptr;
        sessionErrors.clear();
        EXPECT_TRUE(boxes.filter(QStringLiteral("作为本次押金入账")).isEmpty())
            << boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(saved, c.newOrder) << said.toStdString();
        EXPECT_EQ(paymentDialogs, c.newOrder ? 1 : 0);
        if (!c.newOrder) {
            EXPECT_TRUE(said.startsWith(kScanPayUnknown)) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("退款金额未能查到"))) << said.toStdString();
        }
        EXPECT_EQ(payments(), c.newOrder
                                  ? QString::fromLatin1(c.payType) + QStringLiteral(":0:77.00")
                                  : QString());
        EXPECT_EQ(record(lost, "cast(status as varchar(2)) + '|' + cast(refundmoney as "
                               "varchar(20))"),
                  QString::fromLatin1(c.recordAfter));
        EXPECT_EQ(unsettled(), c.unsettledAfter);
        // A refund made by hand whose amount is not learned yet is not on its record until
        // the page learns it (below).
        if (c.reach < 0) {
            EXPECT_TRUE(moneyAgrees());
        }
        EXPECT_TRUE(balanced());
        if (c.unsettledAfter == 0)
            continue;
        // On the page: what is left goes back on yes, or the amount is learned and recorded.
        settleOnPage(lost);
        EXPECT_EQ(order(weChat, lost)->refunded(), 7700) << pageSaid.toStdString();
        EXPECT_EQ(record(lost, "cast(status as varchar(2)) + '|' + cast(refundmoney as "
                               "varchar(20))"),
                  QStringLiteral("1|77.00"));
        EXPECT_EQ(unsettled(), 0);
        EXPECT_TRUE(moneyAgrees());
        EXPECT_TRUE(balanced());
    }
}

} // namespace

// The deposit dialog on the stand-in server and the payment peer, typed into as a cashier
// does: the amounts it refuses, cash and member card under one receipt, the direction switch,
// the memo, a scan-code refund that goes back to the payer through the service, WeChat Pay
// and Alipay deposits taken before the rows are written and refunded when they cannot be,
// and two cashiers or a settlement racing a save. The stay's balance identity is checked after
// every save.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "modules/inpatient/billing/deposit.h"
#include "modules/inpatient/billing/shared/third_party_pay.h"
#include "modules/shared/baseforms/radio_group.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "tests/modules/inpatient/billing/scan_pay_fixture.h"
#include "tests/support/stay_balance.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace qelbillingtest;

namespace
{

// Fixture for stay 9001 of patient 7001 with member card JZ0001. Each test starts from a stay in
// state 1, a patient balance of 200 and no payment row of the stay but 9401. The base supplies
// exec, scalar, the captured hint and message boxes, the service's orders and its request count.
class DepositTest : public ScanPayTest
{
protected:
    void SetUp() override
    {
        ScanPayTest::SetUp();
        // A base that failed to set up leaves nothing to seed, so the seeding is skipped and the
        // fatal failure stands as reported.
        if (HasFatalFailure())
            return;
        // Runs before the seeding so that rows left by an interrupted run neither show in rows()
        // nor skew the stay's figures.
        clean();
        // The card tests count from these amounts: a 50 card deposit must take cliamt from 200 to
        // 150, and paying it back must bring it to 200 again.
        for (const char *sql : {
                 "update T_Ihp_Inhospital set state = 1 where id = 9001",
                 "update T_Bas_Card set amount = 220, cashmt = 200, state = 1 where cardno = 'JZ0001'",
                 "update t_cli_patient set cliamt = 200, disamt = 20 where id = 7001",
             })
            exec(QString::fromUtf8(sql));
        // Writes ZYAccountPrint as 0 into the session's ini file, so every test runs with the same
        // value whatever an earlier run left there.
        TIniFile ini(session->qelIni()->IniFileName());
        ini.WriteString(QStringLiteral("LocalParam"), QStringLiteral("ZYAccountPrint"),
                        QStringLiteral("0"));
        // Flow 21 starts off. The tests that need the typed memo or the scan-code refund turn it
        // on themselves.
        flow(QStringLiteral("21"), 0);
    }
    void TearDown() override
    {
        // Cleans before the base tears down, while its connection still serves exec.
        clean();
        ScanPayTest::TearDown();
    }
    void clean()
    {
        // Row 9401 is the stay's starting payment and is kept. The account procedure runs last,
        // after both deletes, as the tests also do whenever they delete rows mid-test.
        exec(QStringLiteral("delete from t_cli_patient_payment where inid = 9001 and id <> 9401"));
        // Clears every third-party record, not only this stay's, so record queries in the tests
        // see only what the test itself made.
        exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    // The dialog for stay 9001 as the register opens it, shown.
    std::unique_ptr<TfDeposit> open()
    {
        // Right 0 is passed here; only the rights test hands in real ones. EXPECT rather than
        // ASSERT lets a failed init still return a dialog, so the test goes on to report what
        // follows.
        auto d = std::make_unique<TfDeposit>();
        EXPECT_TRUE(d->initFm(1, QStringLiteral("9001"), 0));
        show(d.get());
        return d;
    }
    int row(TfDeposit *d, const char *code)
    {
        // A pay type that is not in the grid gives a negative row; the direction test relies on
        // this.
        return d->SGtype->FindRow(QStringLiteral("code"), QString::fromLatin1(code));
    }
    // Types an amount into the pay type's cell and leaves it.
    void typeAmount(TfDeposit *d, const char *code, const QString &text)
    {
        typeDepositAmount(d, code, text);
    }
    // Uses a mouse click rather than a direct call, so the save runs through the button's handler
    // and its message boxes as it does for a cashier.
    void save(TfDeposit *d) { QTest::mouseClick(d->btnSave, Qt::LeftButton); }
    // The stay's new payment rows as "payflag:type:amount", by pay type.
    QString rows(const QString &where = QString())
    {
        TADOQuery q;
        // The optional where must begin with "and". Row 9401 is left out, so only what the test
        // wrote is listed. The order is by payflag as text, so "1" comes before "101" and "3". An
        // empty result gives an empty string.
        const QString sql = QStringLiteral("select payflag, type, cast(amount as varchar(20)) "
                                           "amount from t_cli_patient_payment where inid = 9001 "
                                           "and id <> 9401 ") +
                            where + QStringLiteral(" order by payflag");
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        QStringList out;
        // The Active test ends the loop at once when the query failed to open, leaving the EXPECT
        // above as the report.
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("payflag"))->AsString() + QLatin1Char(':') +
                       q.FieldByName(QStringLiteral("type"))->AsString() + QLatin1Char(':') +
                       q.FieldByName(QStringLiteral("amount"))->AsString();
        return out.join(QLatin1Char(','));
    }
    QString usable()
    {
        // Read as text so tests can compare it verbatim and splice it into SQL, as the card test
        // does to measure the rise in useamt.
        return scalar(QStringLiteral("select cast(useamt as varchar(20)) from T_Ihp_Inhospital "
                                     "where id = 9001"));
    }
    ::testing::AssertionResult balanced()
    {
        return StayBalanceHolds([this](const QString &sql) { return scalar(sql); }, 9001);
    }
};

TEST_F(DepositTest, AmountsTheCashierMayNotSave)
{
    // Each case must be refused by the dialog's own checks: it shows the hint, asks no
    // confirmation and leaves m_isOK false. Code 1 is cash, as the confirmation text below names
    // it. 101 and 102 are the WeChat and Alipay codes that the hint forbids together.
    const struct {
        const char *name;
        QList<QPair<const char *, const char *>> typed; // pay type, text
        const char *hint;
    } cases[] = {
        {"exponent", {{"1", "1e3"}}, "数据不合法，必须为正的数字金额"},
        {"third decimal", {{"1", "12.345"}}, "数据不合法，必须为正的数字金额"},
        {"nothing", {{"1", "0"}}, "请输入付款金额"},
        {"over a million", {{"1", "1000000.01"}}, "单笔金额不能超过一百万"},
        {"both scan codes", {{"101", "10"}, {"102", "5"}}, "微信和支付宝支付同时只能支持一个！"},
    };
    // A payment dialog would wait for a person: closed, and counted as a fault.
    qelformtest::WhenShown<TfThirdPartyPay> stray([](TfThirdPartyPay *p) { p->close(); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dialog for each case, so nothing typed in one case reaches the next.
        auto d = open();
        for (const auto &[code, text] : c.typed)
            typeAmount(d.get(), code, QString::fromLatin1(text));
        // Cleared right before the save, so any confirmation counted here can only come from this
        // case.
        boxes.clear();
        save(d.get());
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
        EXPECT_TRUE(boxes.isEmpty()) << "asked to confirm";
        EXPECT_FALSE(d->m_isOK);
    }
    // Over all the cases nothing was written, no request reached the service and no payment dialog
    // opened.
    EXPECT_EQ(rows(), QString());
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(stray.shown, 0);
    // A million exactly is asked for; No writes nothing.
    auto d = open();
    // 1000000.01 was refused outright, while 1000000 exactly passes the checks and reaches the
    // confirmation.
    typeAmount(d.get(), "1", QStringLiteral("1000000"));
    // 7 is the answer that the comment above calls No.
    boxAnswer = 7;
    save(d.get());
    ASSERT_EQ(boxes.size(), 1);
    // The confirmation lists each pay type with its amount to two decimals, followed by a space.
    EXPECT_EQ(boxes.first(), QStringLiteral("请再次确认付款方式与付款金额：现金：1000000.00 "));
    EXPECT_EQ(rows(), QString());
    EXPECT_TRUE(balanced());
}

TEST_F(DepositTest, SavesUnderTheOpenersRight)
{
    // The register's deposit right is the demo user's; a right nobody holds refuses.
    for (const int right : {80401011, 80499999}) {
        SCOPED_TRACE(right);
        TfDeposit d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("9001"), right));
        show(&d);
        typeAmount(&d, "1", QStringLiteral("5"));
        save(&d);
        EXPECT_EQ(d.m_isOK, right == 80401011) << hintText().toStdString();
    }
    // Only the first pass saved, so a single cash row of 5.00 is all that is listed.
    EXPECT_EQ(rows(), QStringLiteral("1:0:5.00"));
    EXPECT_TRUE(balanced());
}

TEST_F(DepositTest, CashAndCardGoUnderOneReceiptAndTheCardPays)
{
    // Read before the deposit so the rise in useamt can be measured against it in SQL.
    const QString before = usable();
    auto d = open();
    typeAmount(d.get(), "3", QStringLiteral("50"));
    typeAmount(d.get(), "1", QStringLiteral("12.5"));
    EXPECT_EQ(d->SGtype->GetValue(QStringLiteral("summary"), QString(), row(d.get(), "1")),
              QStringLiteral("12.50"));
    // The total is 50 + 12.5 = 62.5. The lower-case total drops trailing zeros, while the cells
    // and the grid's sum keep two decimals.
    EXPECT_EQ(d->edtLowerCase->text(), QStringLiteral("62.5"));
    EXPECT_EQ(d->SGtype->GetSumText(d->SGtype->GetFieldCol(QStringLiteral("summary"))),
              QStringLiteral("62.50"));
    // The memo is built from the amounts: the total first, then each pay type with its amount.
    // Cash is listed before the member card, although it was typed after it.
    EXPECT_EQ(d->kivMemo->text(), QStringLiteral("钱进：预交押金62.5(现金:12.50;会员卡:50.00)。"));
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    EXPECT_EQ(rows(), QStringLiteral("1:0:12.50,3:0:50.00"));
    // Both rows share one receipt code, so the count of distinct codes is 1.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct code) from t_cli_patient_payment where "
                                    "inid = 9001 and id <> 9401")),
              QStringLiteral("1"));
    // The member card pays out of the patient's balance: 200 - 50 = 150.
    EXPECT_EQ(scalar(QStringLiteral("select cliamt from t_cli_patient where id = 7001")),
              QStringLiteral("150"));
    // The difference is computed in SQL from the earlier text reading, so it carries the column's
    // four decimals: 62.5 shows as 62.5000.
    EXPECT_EQ(scalar(QStringLiteral("select cast(useamt - ") + before +
                     QStringLiteral(" as varchar(20)) from T_Ihp_Inhospital where id = 9001")),
              QStringLiteral("62.5000"));
    EXPECT_TRUE(balanced());
    // Paid back to the card: the balance returns, the rows are negative.
    auto back = open();
    // Button 1 of the direction group is the refund. Its rows are written with type 1 and negative
    // amounts.
    back->rgType->Buttons(1)->click();
    typeAmount(back.get(), "3", QStringLiteral("50"));
    save(back.get());
    ASSERT_TRUE(back->m_isOK) << hintText().toStdString();
    // Restricted to type 1 so the deposit rows written above stay out of the list. The card
    // balance goes back from 150 to 200.
    EXPECT_EQ(rows(QStringLiteral("and type = 1")), QStringLiteral("3:1:-50.00"));
    EXPECT_EQ(scalar(QStringLiteral("select cliamt from t_cli_patient where id = 7001")),
              QStringLiteral("200"));
    EXPECT_TRUE(balanced());
}

TEST_F(DepositTest, SwitchingDirectionKeepsAmountsAndATypedMemoStays)
{
    auto d = open();
    typeAmount(d.get(), "1", QStringLiteral("30"));
    typeAmount(d.get(), "7", QStringLiteral("20"));
    // Turning to refunds keeps cash at 30.00. The bank card row, code 7, leaves the list together
    // with its 20, so the total falls from 50 to 30.
    d->rgType->Buttons(1)->click();
    EXPECT_EQ(d->SGtype->GetValue(QStringLiteral("summary"), QString(), row(d.get(), "1")),
              QStringLiteral("30.00"));
    EXPECT_LT(row(d.get(), "7"), 0) << "bank cards take no refunds in the demo list";
    EXPECT_EQ(d->edtLowerCase->text(), QStringLiteral("30"));
    EXPECT_TRUE(d->kivMemo->text().contains(QStringLiteral("押金退款30")));
    // Turning back to deposits keeps the cash amount at 30.00.
    d->rgType->Buttons(0)->click();
    EXPECT_EQ(d->SGtype->GetValue(QStringLiteral("summary"), QString(), row(d.get(), "1")),
              QStringLiteral("30.00"));

    // With both flow switches off, the second memo box stays hidden.
    EXPECT_FALSE(d->kivmemo2->isVisibleTo(d.get()));

    // With 21 and 64 both on, the second memo shows and the main memo takes typing.
    flow(QStringLiteral("21"), 1);
    flow(QStringLiteral("64"), 1);
    auto typed = open();
    EXPECT_TRUE(typed->kivmemo2->isVisibleTo(typed.get()));
    EXPECT_FALSE(typed->kivMemo->isReadOnly());
    typeText(typed->kivMemo, QStringLiteral("家属代交"));
    typeAmount(typed.get(), "1", QStringLiteral("30"));
    typed->rgType->Buttons(1)->click();
    // A memo the cashier typed is not replaced by the generated text when the direction changes.
    EXPECT_EQ(typed->kivMemo->text(), QStringLiteral("家属代交"));
}

TEST_F(DepositTest, AScanCodeRefundGoesBackToThePayerThroughTheService)
{
    flow(QStringLiteral("21"), 1);
    {
        // Without a WeChat payment of the stay to take it from, nothing is written, and no
        // payment dialog is ever opened for a refund.
        qelformtest::WhenShown<TfThirdPartyPay> stray([](TfThirdPartyPay *p) { p->close(); });
        auto none = open();
        none->rgType->Buttons(1)->click();
        typeAmount(none.get(), "101", QStringLiteral("10"));
        save(none.get());
        EXPECT_FALSE(none->m_isOK);
        // The hint only has to begin with this refusal; more text may follow it.
        EXPECT_TRUE(hintText().startsWith(QStringLiteral("没有可原路退回的微信支付押金")))
            << hintText().toStdString();
        EXPECT_EQ(rows(), QString());
        EXPECT_EQ(requests, 0);
        EXPECT_EQ(stray.shown, 0);
    }

    // A WeChat deposit of 50, then 10 of it back to the payer.
    auto in = open();
    typeAmount(in.get(), "101", QStringLiteral("50"));
    QString outTradeNo;
    // The payment dialog is filled as the payer's scan would fill it: barcode 9900, then confirm.
    // Its out_trade_no names the order at the service for the checks that follow.
    qelformtest::WhenShown<TfThirdPartyPay> pay([&](TfThirdPartyPay *p) {
        activate(p);
        p->leBarCode->setText(QStringLiteral("9900"));
        QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
        outTradeNo = p->out_trade_no;
    });
    save(in.get());
    ASSERT_TRUE(in->m_isOK) << hintText().toStdString();
    auto back = open();
    back->rgType->Buttons(1)->click();
    // 10 of the 50 goes back. The memo contains a single quote, which must reach the row
    // unchanged.
    typeAmount(back.get(), "101", QStringLiteral("10"));
    typeText(back->kivMemo, QStringLiteral("家属'代退"));
    save(back.get());
    ASSERT_TRUE(back->m_isOK) << hintText().toStdString();
    // The count is still 1: the refund went to the service without opening any payment dialog.
    EXPECT_EQ(pay.shown, 1);
    // The service counts in fen, so 10.00 returned shows as 1000.
    EXPECT_EQ(order(true, outTradeNo)->refunded(), 1000);
    EXPECT_EQ(rows(), QStringLiteral("101:0:50.00,101:1:-10.00"));
    EXPECT_EQ(scalar(QStringLiteral("select memo from t_cli_patient_payment where payflag = "
                                    "'101' and type = 1 and inid = 9001")),
              QStringLiteral("家属'代退"));
    // The record shows 10.00 refunded, with nothing after the separator for the refund number.
    EXPECT_EQ(scalar(QStringLiteral("select cast(refundmoney as varchar(20)) + '|' + refundno "
                                    "from T_Bas_ThirdPartyPay_Record")),
              QStringLiteral("10.00|"));
    EXPECT_TRUE(balanced());

    // More than the payment has left is refused before anything moves.
    auto tooMuch = open();
    tooMuch->rgType->Buttons(1)->click();
    // 50 paid less 10 refunded leaves 40, so 40.01 is one fen too many. The service's total stays
    // at 1000.
    typeAmount(tooMuch.get(), "101", QStringLiteral("40.01"));
    save(tooMuch.get());
    EXPECT_FALSE(tooMuch->m_isOK);
    EXPECT_EQ(order(true, outTradeNo)->refunded(), 1000);

    // A refund the service refuses takes its rows away again, in the service's words.
    exec(QStringLiteral("delete from t_cli_patient_payment where inid = 9001 and id <> 9401"));
    exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
    exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    // The stay was wiped back to its starting rows by the same three steps clean() takes, so this
    // deposit of 30 starts fresh.
    auto in2 = open();
    typeAmount(in2.get(), "101", QStringLiteral("30"));
    qelformtest::WhenShown<TfThirdPartyPay> pay2([&](TfThirdPartyPay *p) {
        activate(p);
        p->leBarCode->setText(QStringLiteral("9908")); // paid; refunds refused
        QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
    });
    save(in2.get());
    ASSERT_TRUE(in2->m_isOK) << hintText().toStdString();
    // Read after the 30 deposit, so a refused refund must leave useamt exactly at this value.
    const QString before = usable();
    auto refused = open();
    refused->rgType->Buttons(1)->click();
    typeAmount(refused.get(), "101", QStringLiteral("30"));
    save(refused.get());
    EXPECT_FALSE(refused->m_isOK);
    // The hint carries the service's own refusal text.
    EXPECT_EQ(hintText(), QStringLiteral("基本账户余额不足，请充值后重新发起"));
    // Only the deposit row remains, and the record still shows 0.00 refunded.
    EXPECT_EQ(rows(), QStringLiteral("101:0:30.00"));
    EXPECT_EQ(usable(), before);
    EXPECT_EQ(scalar(QStringLiteral("select cast(refundmoney as varchar(20)) + '|' + refundno "
                                    "from T_Bas_ThirdPartyPay_Record")),
              QStringLiteral("0.00|"));
    EXPECT_TRUE(balanced());
}

TEST_F(DepositTest, ScanCodeDepositsAreTakenBeforeTheRowsAreWritten)
{
    // One pass for each scan code, each starting from clean().
    for (const bool weChat : {true, false}) {
        SCOPED_TRACE(weChat ? "WeChat" : "Alipay");
        clean();
        const char *code = weChat ? "101" : "102";
        auto d = open();
        typeAmount(d.get(), code, QStringLiteral("88"));
        // A cash part of 2 beside the scan-code 88 shows that the payment dialog is handed only
        // the scan-code amount.
        typeAmount(d.get(), "1", QStringLiteral("2"));
        // Starts as "?" so that if the dialog never opens, the check below fails rather than
        // passing on an empty list.
        QString rowsWhilePaying = QStringLiteral("?");
        qelformtest::WhenShown<TfThirdPartyPay> pay([&](TfThirdPartyPay *p) {
            activate(p);
            // The amount is fixed by the deposit dialog; the payer's dialog does not let it be
            // edited.
            EXPECT_FALSE(p->leJe->isEnabled());
            EXPECT_EQ(p->QelJe(), QStringLiteral("88.00"));
            EXPECT_EQ(p->QelPayType(), QString::fromLatin1(code));
            // Read while the payer is still at the dialog, when nothing may have been written yet.
            rowsWhilePaying = rows();
            p->leBarCode->setText(QStringLiteral("9900"));
            QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
        });
        save(d.get());
        ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
        EXPECT_EQ(pay.shown, 1);
        EXPECT_EQ(rowsWhilePaying, QString());
        // Cash and the scan-code row sort by payflag as text. The record then points through
        // relationid at the scan-code row and carries status 1.
        EXPECT_EQ(rows(), QStringLiteral("1:0:2.00,") + QString::fromLatin1(code) +
                              QStringLiteral(":0:88.00"));
        // The record names the scan-code row and says paid.
        EXPECT_EQ(scalar(QStringLiteral("select p.payflag from T_Bas_ThirdPartyPay_Record r "
                                        "join t_cli_patient_payment p on p.id = r.relationid "
                                        "where r.status = 1")),
                  QString::fromLatin1(code));
        EXPECT_TRUE(balanced());
    }
    // After both passes, the view of unsettled payments lists nothing.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")),
              QStringLiteral("0"));
}

TEST_F(DepositTest, APaymentWhoseDepositCannotBeWrittenGoesBack)
{
    // The stay is settled while the payer scans: the transaction refuses, the money returns.
    // With a service that refuses refunds, the payment stays listed for the cashier.
    for (const char *payCode : {"9900", "9908"}) {
        SCOPED_TRACE(payCode);
        clean();
        // The previous pass left the stay at state 4, so it is reopened before each dialog opens.
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9001"));
        const QString before = usable();
        auto d = open();
        typeAmount(d.get(), "101", QStringLiteral("40"));
        QString outTradeNo;
        qelformtest::WhenShown<TfThirdPartyPay> pay([&](TfThirdPartyPay *p) {
            activate(p);
            // Settles the stay after the payment dialog has opened but before the payer confirms,
            // so the money is taken and the save that follows fails.
            exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 9001"));
            p->leBarCode->setText(QString::fromLatin1(payCode));
            QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
            outTradeNo = p->out_trade_no;
        });
        save(d.get());
        EXPECT_FALSE(d->m_isOK);
        // The service accepts the refund for barcode 9900 and refuses it for 9908.
        const bool refunds = QByteArray(payCode) == "9900";
        const auto o = order(true, outTradeNo);
        ASSERT_TRUE(o);
        // With 9900, the 40.00 comes back as 4000 fen; with 9908, nothing comes back.
        EXPECT_EQ(o->refunded(), refunds ? 4000 : 0);
        EXPECT_EQ(rows(), QString());
        EXPECT_EQ(usable(), before);
        // A payment that could neither be written nor returned stays listed in the unsettled view,
        // once.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")),
                  refunds ? QStringLiteral("0") : QStringLiteral("1"));
        EXPECT_TRUE(balanced());
        // Clears the errors this pass expected, so they do not carry into the next pass.
        sessionErrors.clear();
    }
}

TEST_F(DepositTest, TwoCashiersPayingBackOneDepositTheSecondIsRefused)
{
    const QString before = usable(); // the demo deposit of 2000
    auto first = open();
    auto second = open();
    // Both dialogs are set to a refund of 1500 before either one saves, so each was checked
    // against the full 2000.
    for (TfDeposit *d : {first.get(), second.get()}) {
        d->rgType->Buttons(1)->click();
        typeAmount(d, "1", QStringLiteral("1500"));
    }
    // Both passed the check; the first writes while the second confirms.
    bool nested = false;
    // The first confirmation, which belongs to the second dialog, saves the first dialog inside
    // it. That save's own confirmation comes back here, and nested keeps it from saving again.
    // Every confirmation is answered 6, on which the saves go ahead.
    onBox = [&](const QString &) {
        if (!nested) {
            nested = true;
            save(first.get());
        }
        return 6;
    };
    // The second dialog then writes against 2000 - 1500 = 500 and is refused, since its 1500 is
    // more than what is left.
    save(second.get());
    EXPECT_TRUE(nested);
    EXPECT_TRUE(first->m_isOK);
    EXPECT_FALSE(second->m_isOK);
    EXPECT_TRUE(hintText().contains(QStringLiteral("退款金额不能大于可用押金")))
        << hintText().toStdString();
    EXPECT_EQ(rows(), QStringLiteral("1:1:-1500.00"));
    EXPECT_TRUE(balanced());
    // Drops the hook before any further save is made in this test.
    onBox = nullptr;
    sessionErrors.clear();

    // A settled stay takes no deposit at all.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 9001"));
    // State 4, set just above, is a settled stay. The save is refused and the earlier refund row
    // is all the stay has.
    auto late = open();
    typeAmount(late.get(), "1", QStringLiteral("10"));
    save(late.get());
    EXPECT_FALSE(late->m_isOK);
    EXPECT_EQ(rows(), QStringLiteral("1:1:-1500.00"));
    EXPECT_TRUE(balanced());
}

} // namespace

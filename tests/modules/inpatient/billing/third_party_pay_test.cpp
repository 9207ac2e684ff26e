// The scan-code payment dialog against the payment peer: what the cashier may type, the
// record written before money is asked for and moved to its outcome, an order of unknown
// outcome settled before any new one (on the next press, on closing, or left by another
// dialog for the same patient), refusals in the service's own words, a taken payment whose
// record cannot be marked paid refunded at once under the refund's mark (and kept unknown
// when the record cannot be reached),
// a refund the service made but the record missed finished from the settling page,
// configurations that cannot pay, the host window enabled again on every way out, and the
// merchant key kept out of logs and records.

#include "core/transport/log_thread.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/deposit_view.h"
#include "modules/inpatient/billing/payments/pay_base.h"
#include "modules/inpatient/billing/scan_pay_unsettled.h"
#include "modules/inpatient/billing/shared/scan_pay_record.h"
#include "modules/inpatient/billing/shared/third_party_pay.h"
#include "modules/inpatient/form_table.h"
#include "peers/appserver/demo_merchants.h"
#include "peers/paypeer/demo_setup.h"
#include "modules/inpatient/form_table.h"
#include "peers/appserver/demo_merchants.h"
#include "peers/paypeer/demo_setup.h"
#include "tests/modules/inpatient/billing/scan_pay_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace qelbillingtest;

namespace
{

class ThirdPartyPayTest : public ScanPayTest
{
protected:
    void SetUp() override
    {
        ScanPayTest::SetUp();
        exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
    }
    void TearDown() override
    {
        exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
        ScanPayTest::TearDown();
    }
    // A dialog as the deposit opens it, shown and active.
    std::unique_ptr<TfThirdPartyPay> dialog(const QString &amount, const QString &payType)
    {
        auto d = std::make_unique<TfThirdPartyPay>();
        if (!amount.isEmpty())
            d->setQelJe(amount);
        d->setQelPayType(payType);
        d->m_sPatientID = QStringLiteral("7001");
        d->m_iModule = 4;
        d->m_sRelationid = QStringLiteral("123456");
        show(d.get());
        return d;
    }
    void press(TfThirdPartyPay *d, const QString &code)
    {
        d->leBarCode->setText(code);
        QTest::mouseClick(d->btnConfirmPay, Qt::LeftButton);
    }
    QString record(const char *column)
    {
        return scalar(QStringLiteral("select ") + QString::fromLatin1(column) +
                      QStringLiteral(" from T_Bas_ThirdPartyPay_Record"));
    }
    int records() { return scalar(QStringLiteral("select count(*) from T_Bas_ThirdPartyPay_Record")).toInt(); }
    // The settling page opened from list, as the cashier opens it: its first row's problem,
    // then what settling that row said.
    QStringList settleFirstRow(TfDepositVeiw &list)
    {
        QStringList seen;
        qeltest::WhenShown<TfScanPayUnsettled> page([&](TfScanPayUnsettled *p) {
            activate(p);
            seen << p->SG->GetValue(QStringLiteral("problem"), QString(), 1);
            clickRow(p->SG, 1);
            QTest::mouseClick(p->btnSettle, Qt::LeftButton);
            seen << hintText();
            p->close();
        });
        list.act_ScanPaySettle->trigger();
        EXPECT_EQ(page.shown, 1);
        return seen;
    }
    int orders() { return static_cast<int>(peer->orders().orders().size()); }
};

TEST_F(ThirdPartyPayTest, TypedAmountAndCodeAreCheckedBeforeAnythingIsWritten)
{
    struct Case {
        const char *amount;
        const char *code;
        const char *hint; // empty: paid
    } cases[] = {
        {"0.009", "9900", "支付金额不能小于0.01元！"},
        {"", "9900", "支付金额不能小于0.01元！"},
        {"12", "   ", "支付码不可为空！"},
        {"0.01", "9900", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
        requests = 0;
        auto d = dialog(QString(), QString());
        typeText(d->leJe, QString::fromLatin1(c.amount));
        press(d.get(), QString::fromLatin1(c.code));
        const bool paid = QByteArray(c.hint).isEmpty();
        EXPECT_EQ(d->m_isOK, paid);
        if (!paid) {
            EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
            EXPECT_EQ(records(), 0);
            EXPECT_EQ(requests, 0);
        } else {
            EXPECT_EQ(record("status"), QStringLiteral("1"));
            EXPECT_EQ(record("paymoney"), QStringLiteral("0.01"));
        }
    }
    // Set by the caller, amount and pay type are fixed; only the code is typed.
    auto d = dialog(QStringLiteral("15.5"), QStringLiteral("102"));
    EXPECT_FALSE(d->leJe->isEnabled());
    EXPECT_FALSE(d->cePayType->isEnabled());
    EXPECT_EQ(d->QelPayType(), QStringLiteral("102"));
    EXPECT_TRUE(d->leBarCode->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), d->leBarCode);
}

TEST_F(ThirdPartyPayTest, PaidPaymentsAreRecordedBeforeTheServiceIsAskedAndMarkedPaid)
{
    for (const bool weChat : {true, false}) {
        SCOPED_TRACE(weChat ? "WeChat" : "Alipay");
        exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
        auto d = dialog(QStringLiteral("12.5"), weChat ? QStringLiteral("101") : QStringLiteral("102"));
        int rowsWhenSent = -1;
        d->OnClientCreated = [&](TQelPayBase &c) {
            c.OnQelPostData = [&](const QByteArray &) {
                if (rowsWhenSent < 0)
                    rowsWhenSent = scalar(QStringLiteral("select count(*) from "
                                                         "T_Bas_ThirdPartyPay_Record where "
                                                         "status = 0")).toInt();
            };
        };
        press(d.get(), QStringLiteral("9900"));
        ASSERT_TRUE(d->m_isOK);
        EXPECT_EQ(rowsWhenSent, 1);
        const auto o = order(weChat, d->out_trade_no);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->amount, 1250);
        EXPECT_EQ(d->m_sTransactionId, o->transactionId);
        EXPECT_EQ(record("outtradeno"), d->out_trade_no);
        EXPECT_EQ(record("status"), QStringLiteral("1"));
        EXPECT_EQ(record("ID"), d->m_sTPRID);
        EXPECT_EQ(record("relationid"), QStringLiteral("123456"));
        EXPECT_EQ(record("module"), QStringLiteral("4"));
        EXPECT_EQ(hostMessages, (QList<int>{-123, -120}));
        hostMessages.clear();
        // The refund goes back once, and is recorded once.
        EXPECT_TRUE(d->Refund());
        EXPECT_EQ(order(weChat, d->out_trade_no)->refunded(), 1250);
        EXPECT_EQ(record("refundmoney"), QStringLiteral("12.5"));
        EXPECT_FALSE(d->Refund());
        sessionErrors.clear();
        EXPECT_EQ(order(weChat, d->out_trade_no)->refunded(), 1250);
    }
    // No log line and no record column carries the merchant key.
    const QString key = QString::fromLatin1(qeltest::kWeChatApiKey);
    for (int type : {ltInfo, ltSQLError, ltSQLSlowly, ltSysError, ltBusiness})
        for (const QString &line : takeLog(type))
            EXPECT_FALSE(line.contains(key)) << line.toStdString();
    exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
    auto d = dialog(QStringLiteral("3"), QStringLiteral("101"));
    press(d.get(), QStringLiteral("9900"));
    ASSERT_TRUE(d->m_isOK);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_ThirdPartyPay_Record where "
                                    "micropayin + micropayout + outtradeno like '%") +
                     key + QStringLiteral("%'")),
              QStringLiteral("0"));
    EXPECT_FALSE(record("micropayin").isEmpty());
    for (const QString &line : takeLog(ltInfo))
        EXPECT_FALSE(line.contains(key)) << line.toStdString();
}

TEST_F(ThirdPartyPayTest, RefusedPaymentsStayOpenAndASecondPressIsANewOrder)
{
    auto d = dialog(QStringLiteral("20"), QStringLiteral("101"));
    press(d.get(), QStringLiteral("9902"));
    EXPECT_FALSE(d->m_isOK);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(hintText(), QStringLiteral("支付授权码已过期！"));
    const QString first = d->out_trade_no;
    EXPECT_EQ(record("status"), QStringLiteral("2")); // refused: closed unpaid
    press(d.get(), QStringLiteral("9900"));
    EXPECT_TRUE(d->m_isOK);
    EXPECT_NE(d->out_trade_no, first);
    EXPECT_EQ(d->out_trade_no.size(), 32);
    EXPECT_TRUE(order(true, first));
    EXPECT_TRUE(order(true, d->out_trade_no));
    EXPECT_EQ(records(), 2);
}

TEST_F(ThirdPartyPayTest, RefusalsAreToldInTheServicesOwnWords)
{
    const struct {
        const char *payType;
        const char *code;
        const char *hint;
    } cases[] = {
        {"101", "9902", "支付授权码已过期！"},
        {"101", "9903", "余额不足"},
        {"102", "9902", "支付失败，付款码已过期，请顾客刷新付款码后重新收款"},
        {"102", "9903", "买家余额不足"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.payType) + " " + c.code);
        auto d = dialog(QStringLiteral("20"), QString::fromLatin1(c.payType));
        press(d.get(), QString::fromLatin1(c.code));
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
    }
    // A peer that is not there is said so in a cashier's words; nothing was sent.
    peer->stop();
    auto d = dialog(QStringLiteral("20"), QStringLiteral("101"));
    press(d.get(), QStringLiteral("9900"));
    EXPECT_EQ(hintText(), QStringLiteral("无法连接支付服务（服务未启动或被拒绝），请稍后再试"));
    EXPECT_FALSE(d->HasUnknownOrder());
}

TEST_F(ThirdPartyPayTest, AnOrderOfUnknownOutcomeIsSettledBeforeAnyNewOne)
{
    for (const bool weChat : {true, false}) {
        SCOPED_TRACE(weChat ? "WeChat" : "Alipay");
        exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
        const int ordersBefore = orders();
        auto d =
            dialog(QStringLiteral("77"), weChat ? QStringLiteral("101") : QStringLiteral("102"));
        // The payer pays, the reply is lost, and the peer stays out of reach for the follow-up.
        reachable = 1;
        press(d.get(), QStringLiteral("9905"));
        EXPECT_FALSE(d->m_isOK);
        EXPECT_TRUE(d->HasUnknownOrder());
        EXPECT_TRUE(hintText().startsWith(qel::inpatient::kScanPayUnknown))
            << hintText().toStdString();
        EXPECT_EQ(record("status"), QStringLiteral("0"));
        const QString first = d->out_trade_no;
        ASSERT_TRUE(order(weChat, first));
        EXPECT_EQ(order(weChat, first)->amount, 7700);
        // Still out of reach: a second press takes no new order.
        press(d.get(), QStringLiteral("9900"));
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(hintText(), qel::inpatient::kScanPayUnknown);
        EXPECT_EQ(records(), 1);
        EXPECT_EQ(orders(), ordersBefore + 1);
        // Back in reach: the old order is asked about, and it is the payment.
        reachable = -1;
        press(d.get(), QStringLiteral("9900"));
        ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
        EXPECT_EQ(d->out_trade_no, first);
        EXPECT_EQ(d->m_sTransactionId, order(weChat, first)->transactionId);
        EXPECT_EQ(records(), 1);
        EXPECT_EQ(record("status"), QStringLiteral("1"));
        EXPECT_EQ(orders(), ordersBefore + 1); // the payer was charged once
        EXPECT_EQ(hostMessages.count(-123), hostMessages.count(-120));
    }
    // An unknown order that did not pay is cancelled first; then the new code pays.
    exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
    auto d = dialog(QStringLiteral("30"), QStringLiteral("101"));
    reachable = 1;
    press(d.get(), QStringLiteral("99010"));
    ASSERT_TRUE(d->HasUnknownOrder());
    const QString unpaid = d->out_trade_no;
    reachable = -1;
    press(d.get(), QStringLiteral("9900"));
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    EXPECT_NE(d->out_trade_no, unpaid);
    EXPECT_EQ(order(true, unpaid)->state, qel::paypeer::TradeState::Revoked);
    EXPECT_EQ(scalar(QStringLiteral("select status from T_Bas_ThirdPartyPay_Record where "
                                    "outtradeno = '") +
                     unpaid + QLatin1Char('\'')),
              QStringLiteral("3"));
    EXPECT_EQ(records(), 2);
}

// Another dialog for the same patient and module was closed on an unknown order: a new
// dialog takes no order while that one stays unknown, and once the service answers it is
// recorded before the new order goes out.
TEST_F(ThirdPartyPayTest, AnotherDialogsUnknownOrderIsSettledBeforeANewOne)
{
    // Paid with the reply lost (recorded paid, left for the settling page), or never paid
    // (reversed at the service and recorded so).
    QString lost;
    for (const auto &[code, status] : {std::pair{"9905", "1"}, std::pair{"99010", "3"}}) {
        SCOPED_TRACE(code);
        exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
        auto first = dialog(QStringLiteral("40"), QStringLiteral("101"));
        reachable = 1;
        press(first.get(), QString::fromLatin1(code));
        ASSERT_TRUE(first->HasUnknownOrder());
        lost = first->out_trade_no;
        QTest::mouseClick(first->btnCancel, Qt::LeftButton);
        first.reset();
        const int ordersBefore = orders();

        auto second = dialog(QStringLiteral("40"), QStringLiteral("102"));
        press(second.get(), QStringLiteral("9900"));
        EXPECT_FALSE(second->m_isOK);
        EXPECT_TRUE(hintText().startsWith(qel::inpatient::kScanPayUnknown))
            << hintText().toStdString();
        EXPECT_EQ(records(), 1);
        EXPECT_EQ(orders(), ordersBefore);

        reachable = -1;
        const QString where = QStringLiteral(" where outtradeno = '") + lost + QLatin1Char('\'');
        if (QString::fromLatin1(status) == QLatin1String("3")) {
            // Still open at the service and young: another workstation's dialog may be taking
            // it, so it is asked about, not reversed, and no new order is taken yet.
            press(second.get(), QStringLiteral("9900"));
            EXPECT_FALSE(second->m_isOK);
            EXPECT_TRUE(hintText().startsWith(qel::inpatient::kScanPayUnknown))
                << hintText().toStdString();
            EXPECT_EQ(orders(), ordersBefore);
            EXPECT_NE(order(true, lost)->state, qel::paypeer::TradeState::Revoked);
            exec(QStringLiteral("update T_Bas_ThirdPartyPay_Record set optdate = "
                                "dateadd(minute, -5, getdate())") +
                 where);
        }
        press(second.get(), QStringLiteral("9900"));
        ASSERT_TRUE(second->m_isOK) << hintText().toStdString();
        EXPECT_EQ(orders(), ordersBefore + 1);
        EXPECT_EQ(scalar(QStringLiteral("select status from T_Bas_ThirdPartyPay_Record") + where),
                  QString::fromLatin1(status));
        // Paid without its business row, it waits on the settling page.
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled") + where),
            QString::fromLatin1(status) == QLatin1String("1") ? QStringLiteral("1")
                                                              : QStringLiteral("0"));
    }
    EXPECT_EQ(order(true, lost)->state, qel::paypeer::TradeState::Revoked);
    // Another patient's or module's unknown order is not this one's business.
    exec(QStringLiteral("update T_Bas_ThirdPartyPay_Record set status = 0 where outtradeno = '") +
         lost + QLatin1Char('\''));
    for (const auto &[patient, module] : {std::pair{"7002", 4}, std::pair{"7001", 2}}) {
        auto other = dialog(QStringLiteral("5"), QStringLiteral("101"));
        other->m_sPatientID = QString::fromLatin1(patient);
        other->m_iModule = module;
        const int queries = order(true, lost)->queries;
        press(other.get(), QStringLiteral("9900"));
        EXPECT_TRUE(other->m_isOK) << patient << "/" << module << hintText().toStdString();
        EXPECT_EQ(order(true, lost)->queries, queries) << "the lost order was not asked about";
    }
}

TEST_F(ThirdPartyPayTest, ClosingOnAnUnknownOrderAsksOnceMore)
{
    for (const bool backInReach : {true, false}) {
        SCOPED_TRACE(backInReach ? "paid" : "still unknown");
        exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
        auto d = dialog(QStringLiteral("12"), QStringLiteral("101"));
        reachable = 1;
        press(d.get(), QStringLiteral("9905"));
        ASSERT_TRUE(d->HasUnknownOrder());
        reachable = backInReach ? -1 : 0;
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        EXPECT_EQ(d->m_isOK, backInReach);
        EXPECT_EQ(record("status"), backInReach ? QStringLiteral("1") : QStringLiteral("0"));
        if (!backInReach) {
            EXPECT_TRUE(hintText().contains(QStringLiteral("支付结果未知")));
        }
        reachable = -1;
    }
    // The row left unknown is listed for the cashier.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")),
              QStringLiteral("1"));
}

TEST_F(ThirdPartyPayTest, ARefundTheRecordMissedIsFinishedFromTheSettlingPage)
{
    auto d = dialog(QStringLiteral("15"), QStringLiteral("102"));
    press(d.get(), QStringLiteral("9900"));
    ASSERT_TRUE(d->m_isOK);
    {
        // The service gives the money back; the row cannot take the news.
        qeltest::StatementFault fault(*server, QStringLiteral("refundpending = 0"));
        EXPECT_TRUE(d->Refund());
        EXPECT_EQ(fault.hits(), 1);
    }
    sessionErrors.clear();
    EXPECT_TRUE(hintText().contains(QStringLiteral("退款已成功"))) << hintText().toStdString();
    EXPECT_EQ(order(false, d->out_trade_no)->refunded(), 1500);
    EXPECT_EQ(record("refundmoney"), QStringLiteral("0"));
    EXPECT_FALSE(record("refundno").isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")),
              QStringLiteral("1"));
    // A second refund of the same payment is never asked for while the first is open.
    EXPECT_FALSE(d->Refund());
    EXPECT_EQ(order(false, d->out_trade_no)->refunded(), 1500);

    // The cashier opens the page from the deposit list; a fresh row waits, an older one is
    // settled with the service.
    TfDepositVeiw list;
    show(&list);
    ASSERT_TRUE(list.act_ScanPaySettle->isEnabled());
    QStringList seen;
    for (const bool young : {true, false}) {
        if (!young)
            exec(QStringLiteral("update T_Bas_ThirdPartyPay_Record set optdate = "
                                "dateadd(minute, -10, getdate())"));
        seen << settleFirstRow(list);
    }
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], QStringLiteral("退款结果未知"));
    EXPECT_TRUE(seen[1].contains(QStringLiteral("三分钟"))) << seen[1].toStdString();
    EXPECT_EQ(seen[3], QStringLiteral("退款已到账，已记录"));
    EXPECT_EQ(record("refundmoney"), QStringLiteral("15"));
    EXPECT_EQ(record("refundno"), QString());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")),
              QStringLiteral("0"));
    EXPECT_EQ(order(false, d->out_trade_no)->refunded(), 1500); // asked, never paid twice
}

TEST_F(ThirdPartyPayTest, TheDemoMerchantsPayAgainstTheDemoPeer)
{
    // The peer's demo folder and the peer on it, as the demo script makes and starts them.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString error;
    ASSERT_TRUE(qel::paypeer::ensureDemoFolder(folder.path(), error)) << error.toStdString();
    auto file = [&](const char *name) {
        QFile f(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    qel::paypeer::PayPeerOptions o;
    o.certificatePem = file("server.pem");
    o.privateKeyPem = file("server-key.pem");
    o.clientCaPem = file("ca.pem");
    o.log = [](qel::paypeer::PeerLogLevel, const QString &) {};
    ASSERT_TRUE(qel::paypeer::loadMerchants(
        QDir(folder.path()).filePath(QStringLiteral("merchants.json")), o.merchants, error))
        << error.toStdString();
    qel::paypeer::PayPeer demoPeer(o);
    ASSERT_TRUE(demoPeer.start()) << demoPeer.errorString().toStdString();

    // The server writes the merchants into flow parameters 103 and 104 as a client's
    // update would (the packed settings with the API key pass 200 characters) ...
    const QString saved103 = scalar(
        QStringLiteral("select memo from T_Bas_code_detail where classid = 36 and code = '103'"));
    const QString saved104 = scalar(
        QStringLiteral("select memo from T_Bas_code_detail where classid = 36 and code = '104'"));
    const QStringList sqls = qel::appserver::DemoMerchantStatements(folder.path(), &error);
    ASSERT_EQ(sqls.size(), 2) << error.toStdString();
    for (const QString &sql : sqls)
        ASSERT_TRUE(exec(sql));
    for (const char *code : {"103", "104"}) {
        const QString memo = scalar(QStringLiteral("select memo from T_Bas_code_detail where "
                                                   "classid = 36 and code = '%1'")
                                        .arg(QLatin1String(code)));
        if (QByteArray(code) == "103") {
            EXPECT_GT(memo.size(), 200);
        }
        // ... which the session reads at login.
        TQelDataSet *ds = session->FlowParamDs();
        ds->setValueByName(QStringLiteral("memo"), memo, false,
                           ds->GetRowByValue(QStringLiteral("code"), QLatin1String(code)));
    }
    // The client's settings as the demo script writes them: the key files stay in the
    // peer's folder, outside the program folder.
    TIniFile ini(session->qelIni()->IniFileName());
    const QString s = QStringLiteral("Payment");
    ini.WriteString(s, QStringLiteral("WeChatPayHost"), demoPeer.baseUrl());
    ini.WriteString(s, QStringLiteral("AlipayGateway"),
                    demoPeer.baseUrl() + QStringLiteral("/gateway.do"));
    ini.WriteString(s, QStringLiteral("TrustedCAFile"),
                    QDir(folder.path()).filePath(QStringLiteral("ca.pem")));
    ini.WriteString(s, QStringLiteral("AlipayPublicKeyFile"),
                    QDir(folder.path()).filePath(QStringLiteral("alipay/gateway_public_key.pem")));
    ini.WriteString(s, QStringLiteral("MerchantKeyFolder"), folder.path());
    for (const bool weChat : {true, false}) {
        SCOPED_TRACE(weChat ? "WeChat" : "Alipay");
        auto d =
            dialog(QStringLiteral("20"), weChat ? QStringLiteral("101") : QStringLiteral("102"));
        press(d.get(), QStringLiteral("9900"));
        ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
        const auto paid = demoPeer.orders().order(
            weChat ? qel::paypeer::PayService::WeChat : qel::paypeer::PayService::Alipay,
            QString::fromLatin1(weChat ? qel::paypeer::kDemoWeChatMchId
                                       : qel::paypeer::kDemoAlipayAppId),
            d->out_trade_no);
        ASSERT_TRUE(paid);
        EXPECT_EQ(paid->amount, 2000);
        // The refund goes over the merchant's client certificate from that folder.
        EXPECT_TRUE(d->Refund());
    }
    exec(QStringLiteral(
             "update T_Bas_code_detail set memo = '%1' where classid = 36 and code = '103'")
             .arg(saved103));
    exec(QStringLiteral(
             "update T_Bas_code_detail set memo = '%1' where classid = 36 and code = '104'")
             .arg(saved104));
}

TEST_F(ThirdPartyPayTest, NothingIsSentWhenTheRecordCannotBeWritten)
{
    {
        qeltest::StatementFault fault(*server,
                                      QStringLiteral("insert into T_Bas_ThirdPartyPay_Record"));
        auto d = dialog(QStringLiteral("20"), QStringLiteral("101"));
        press(d.get(), QStringLiteral("9900"));
        EXPECT_EQ(fault.hits(), 1);
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(hintText(), QStringLiteral("支付记录保存失败，未发起支付！"));
        EXPECT_EQ(hostMessages, (QList<int>{-123, -120}));
    }
    // Without the records no earlier order can be looked at either: nothing goes out.
    exec(QStringLiteral("alter table T_Bas_ThirdPartyPay_Record rename to T_Bas_TPR_Away"));
    auto d = dialog(QStringLiteral("20"), QStringLiteral("101"));
    press(d.get(), QStringLiteral("9900"));
    exec(QStringLiteral("alter table T_Bas_TPR_Away rename to T_Bas_ThirdPartyPay_Record"));
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("支付记录查询失败，未发起支付！"));
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(peer->orders().orders().isEmpty());
    sessionErrors.clear();
}

// Money taken whose row cannot be marked paid: while the row can be read it goes back at
// once under the refund's mark; when the row can be neither read nor marked (as with the
// server out of reach) nothing goes back, the order stays unknown, and once the row can be
// reached again the next press takes it as the payment.
TEST_F(ThirdPartyPayTest, TakenMoneyWhoseRowCannotBeMarkedPaidGoesBackOnlyUnderTheMark)
{
    {
        SCOPED_TRACE("the paid mark fails, the row reads");
        auto d = dialog(QStringLiteral("20"), QStringLiteral("101"));
        qeltest::StatementFault fault(*server, QStringLiteral("micropayin"));
        press(d.get(), QStringLiteral("9900"));
        EXPECT_EQ(fault.hits(), 1);
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(order(true, d->out_trade_no)->refunded(), 2000);
        EXPECT_EQ(record("cast(status as varchar(2)) + '|' + cast(refundmoney as varchar(20))"),
                  QStringLiteral("1|20.00"));
        EXPECT_EQ(hintText(), QStringLiteral("支付记录更新失败，已退回支付金额！"));
        sessionErrors.clear();
    }
    exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
    auto d = dialog(QStringLiteral("20"), QStringLiteral("101"));
    bool moved = false;
    d->OnClientCreated = [&](TQelPayBase &c) {
        c.OnQelPostData = [&](const QByteArray &) {
            if (!moved) // the record written, the payment about to go out
                moved = exec(QStringLiteral(
                    "alter table T_Bas_ThirdPartyPay_Record rename to T_Bas_TPR_Away"));
        };
    };
    press(d.get(), QStringLiteral("9900"));
    ASSERT_TRUE(moved);
    EXPECT_FALSE(d->m_isOK);
    EXPECT_TRUE(d->HasUnknownOrder());
    EXPECT_EQ(hintText(), qel::inpatient::kScanPayUnknown + QStringLiteral("\r\n") +
                              qel::inpatient::kScanPayRecordUnreachable);
    const auto o = order(true, d->out_trade_no);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->refunded(), 0) << "nothing goes back without the row's mark";
    exec(QStringLiteral("alter table T_Bas_TPR_Away rename to T_Bas_ThirdPartyPay_Record"));
    // The row never learned the outcome: the reconciliation view lists it.
    EXPECT_EQ(record("status"), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")),
              QStringLiteral("1"));
    // Reached again: the order is the payment.
    QTest::mouseClick(d->btnConfirmPay, Qt::LeftButton);
    EXPECT_TRUE(d->m_isOK);
    EXPECT_EQ(record("status"), QStringLiteral("1"));
    EXPECT_EQ(order(true, d->out_trade_no)->refunded(), 0);
    EXPECT_EQ(orders(), 2);
    sessionErrors.clear();
}

// A reverse goes out only once the order's row says so (status 4) while no deposit row
// stands on it: with the row out of reach none goes out and the order stays unknown; a
// reverse whose answer is lost leaves the row at 4, which the page leaves alone while the
// mark is young and settles with the service after.
TEST_F(ThirdPartyPayTest, AReverseGoesOutOnlyUnderItsMarkOnTheRecord)
{
    {
        SCOPED_TRACE("the row out of reach");
        auto d = dialog(QStringLiteral("12"), QStringLiteral("101"));
        bool moved = false;
        d->OnClientCreated = [&](TQelPayBase &c) {
            c.OnQelPostData = [&](const QByteArray &) {
                if (!moved)
                    moved = exec(QStringLiteral(
                        "alter table T_Bas_ThirdPartyPay_Record rename to T_Bas_TPR_Away"));
            };
        };
        press(d.get(), QStringLiteral("99010")); // the payer never confirms
        ASSERT_TRUE(moved);
        exec(QStringLiteral("alter table T_Bas_TPR_Away rename to T_Bas_ThirdPartyPay_Record"));
        EXPECT_TRUE(d->HasUnknownOrder());
        EXPECT_TRUE(hintText().contains(qel::inpatient::kScanPayRecordUnreachable))
            << hintText().toStdString();
        EXPECT_EQ(order(true, d->out_trade_no)->reverses, 0);
        EXPECT_EQ(record("status"), QStringLiteral("0"));
        // Reached again, the order is reversed under its mark (and, the code box empty, no
        // new one taken).
        press(d.get(), QString());
        EXPECT_FALSE(d->HasUnknownOrder());
        EXPECT_EQ(order(true, d->out_trade_no)->state, qel::paypeer::TradeState::Revoked);
        EXPECT_EQ(record("status"), QStringLiteral("3"));
        sessionErrors.clear();
    }
    exec(QStringLiteral("delete from T_Bas_ThirdPartyPay_Record"));
    auto d = dialog(QStringLiteral("12"), QStringLiteral("101"));
    noReply = [](const QUrl &u) { return u.path().endsWith(QLatin1String("/reverse")); };
    press(d.get(), QStringLiteral("99010"));
    EXPECT_TRUE(d->HasUnknownOrder());
    EXPECT_EQ(record("status"), QStringLiteral("4")) << "its reverse may have gone";
    QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    EXPECT_EQ(record("status"), QStringLiteral("4"));
    noReply = nullptr;
    TfDepositVeiw list;
    show(&list);
    QStringList seen;
    for (const bool young : {true, false}) {
        exec(QStringLiteral("update T_Bas_ThirdPartyPay_Record set optdate = dateadd(minute, "
                            "-10, getdate())") +
             (young ? QString()
                    : QStringLiteral(", retdatetime = dateadd(minute, -10, getdate())")));
        seen << settleFirstRow(list);
    }
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], QStringLiteral("撤销结果未知"));
    EXPECT_EQ(seen[1], qel::inpatient::kScanPayReverseYoung);
    EXPECT_EQ(seen[3], QStringLiteral("未支付，订单已撤销"));
    EXPECT_EQ(record("status"), QStringLiteral("3"));
    EXPECT_EQ(order(true, d->out_trade_no)->state, qel::paypeer::TradeState::Revoked);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")),
              QStringLiteral("0"));
    sessionErrors.clear();
}

TEST_F(ThirdPartyPayTest, ConfigurationsThatCannotPaySendNothing)
{
    QJsonObject noKey = weChatMerchant();
    noKey.remove(QStringLiteral("AppKey"));
    QJsonObject noPublicKey = alipayMerchant();
    noPublicKey.remove(QStringLiteral("PublicKeyFile"));
    QJsonObject outsideKey = alipayMerchant();
    // The file exists, but the path climbs out of the program folder on its way.
    const QString inside = pkiName(QStringLiteral("gateway-public.pem"));
    outsideKey[QStringLiteral("PublicKeyFile")] =
        inside.section(QLatin1Char('/'), 0, 0) + QStringLiteral("/../") + inside;
    const struct {
        const char *name;
        const char *payType;
        QString memo; // as stored unpacked; empty: none
        const char *hint;
    } cases[] = {
        {"no WeChat parameter", "101", QString(), "未配置微信支付参数，无法支付！"},
        {"not JSON", "101", QStringLiteral("AppID=1"), "微信支付参数不正确，无法支付！"},
        {"no API key", "101", QString::fromUtf8(QJsonDocument(noKey).toJson()),
         "微信支付参数不正确，无法支付！"},
        {"Alipay without reply key", "102",
         QString::fromUtf8(QJsonDocument(noPublicKey).toJson()),
         "支付宝支付参数不正确，无法支付！"},
        {"reply key outside", "102", QString::fromUtf8(QJsonDocument(outsideKey).toJson()),
         "支付宝支付参数不正确，无法支付！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setMemo(QString::fromLatin1(c.payType) == QLatin1String("101") ? QStringLiteral("103")
                                                                        : QStringLiteral("104"),
                c.memo);
        auto d = dialog(QStringLiteral("5"), QString::fromLatin1(c.payType));
        press(d.get(), QStringLiteral("9900"));
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
    }
    // A packed text that does not unpack is reported the same way.
    TQelDataSet *ds = session->FlowParamDs();
    ds->setValueByName(QStringLiteral("memo"), QStringLiteral("!!not packed!!"), false,
                       ds->GetRowByValue(QStringLiteral("code"), QStringLiteral("103")));
    auto d = dialog(QStringLiteral("5"), QStringLiteral("101"));
    press(d.get(), QStringLiteral("9900"));
    EXPECT_EQ(hintText(), QStringLiteral("微信支付参数不正确，无法支付！"));
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(records(), 0);
}

TEST_F(ThirdPartyPayTest, TheHostIsEnabledAgainWhenTheCallThrows)
{
    auto d = dialog(QStringLiteral("5"), QStringLiteral("101"));
    d->OnClientCreated = [](TQelPayBase &c) {
        c.OnQelPostData = [](const QByteArray &) { throw std::runtime_error("broken"); };
    };
    press(d.get(), QStringLiteral("9900"));
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(hostMessages, (QList<int>{-123, -120}));
    EXPECT_TRUE(d->btnConfirmPay->isEnabled());
    // The order never reached the service; its row stays for the cashier to check.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")),
              QStringLiteral("1"));
}

TEST_F(ThirdPartyPayTest, LentByClassNameToOtherCallers)
{
    using namespace qel::inpatient;
    RegisterBillingWindows();
    EXPECT_TRUE(qel::module::IsLentDialog(QStringLiteral("TfDeposit")));
    std::unique_ptr<TQelForm> form(
        qel::module::MakeLentDialog(QStringLiteral("TfThirdPartyPay"), nullptr));
    IIhpDialogFields *fields = DialogFields(form.get());
    ASSERT_NE(fields, nullptr);
    fields->SetDialogValue(QStringLiteral("QelJe"), QStringLiteral("6.5"));
    fields->SetDialogValue(QStringLiteral("QelPayType"), QStringLiteral("102"));
    fields->SetDialogValue(QStringLiteral("m_sPatientID"), QStringLiteral("7002"));
    fields->SetDialogValue(QStringLiteral("m_iModule"), QStringLiteral("9"));
    show(form.get());
    auto *d = static_cast<TfThirdPartyPay *>(form.get());
    d->leBarCode->setText(QStringLiteral("9900"));
    QTest::mouseClick(d->btnConfirmPay, Qt::LeftButton);
    ASSERT_TRUE(d->m_isOK);
    EXPECT_EQ(fields->DialogValue(QStringLiteral("m_sTPRID")), record("ID"));
    EXPECT_EQ(record("module"), QStringLiteral("9"));
    EXPECT_EQ(record("patientid"), QStringLiteral("7002"));
    EXPECT_TRUE(order(false, d->out_trade_no));
    // Its caller never wrote the payment row the record names: the money is listed for the
    // cashier, and no second order is taken for the patient and module beside it.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")),
              QStringLiteral("1"));
    std::unique_ptr<TQelForm> second(
        qel::module::MakeLentDialog(QStringLiteral("TfThirdPartyPay"), nullptr));
    IIhpDialogFields *again = DialogFields(second.get());
    ASSERT_NE(again, nullptr);
    for (const auto &[field, value] : {std::pair{"QelJe", "6.5"}, std::pair{"QelPayType", "102"},
                                       std::pair{"m_sPatientID", "7002"},
                                       std::pair{"m_iModule", "9"}})
        again->SetDialogValue(QString::fromLatin1(field), QString::fromLatin1(value));
    show(second.get());
    const int ordersBefore = orders();
    auto *d2 = static_cast<TfThirdPartyPay *>(second.get());
    d2->leBarCode->setText(QStringLiteral("9900"));
    QTest::mouseClick(d2->btnConfirmPay, Qt::LeftButton);
    EXPECT_FALSE(d2->m_isOK);
    EXPECT_EQ(orders(), ordersBefore);
    EXPECT_TRUE(hintText().contains(QStringLiteral("已收款但未入账"))) << hintText().toStdString();
}

} // namespace

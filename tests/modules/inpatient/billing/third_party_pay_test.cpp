// The scan-code payment dialog against the payment peer: what the cashier may type, the
// record written before money is asked for and moved to its outcome, a taken payment whose
// record cannot be marked paid refunded at once, configurations that cannot pay, the host
// window enabled again on every way out, and the merchant key kept out of logs and records.

#include "core/transport/log_thread.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/payments/pay_base.h"
#include "modules/inpatient/billing/shared/third_party_pay.h"
#include "modules/inpatient/registration/form_table.h"
#include "tests/modules/inpatient/billing/scan_pay_fixture.h"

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
    EXPECT_NE(record("status"), QStringLiteral("0"));
    EXPECT_NE(record("status"), QStringLiteral("1"));
    press(d.get(), QStringLiteral("9900"));
    EXPECT_TRUE(d->m_isOK);
    EXPECT_NE(d->out_trade_no, first);
    EXPECT_EQ(d->out_trade_no.size(), 32);
    EXPECT_TRUE(order(true, first));
    EXPECT_TRUE(order(true, d->out_trade_no));
    EXPECT_EQ(records(), 2);
}

TEST_F(ThirdPartyPayTest, NothingIsSentWhenTheRecordCannotBeWritten)
{
    exec(QStringLiteral("alter table T_Bas_ThirdPartyPay_Record rename to T_Bas_TPR_Away"));
    auto d = dialog(QStringLiteral("20"), QStringLiteral("101"));
    press(d.get(), QStringLiteral("9900"));
    exec(QStringLiteral("alter table T_Bas_TPR_Away rename to T_Bas_ThirdPartyPay_Record"));
    EXPECT_FALSE(d->m_isOK);
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(peer->orders().orders().isEmpty());
    EXPECT_EQ(hintText(), QStringLiteral("支付记录保存失败，未发起支付！"));
    EXPECT_EQ(hostMessages, (QList<int>{-123, -120}));
    sessionErrors.clear();
}

TEST_F(ThirdPartyPayTest, TakenMoneyIsRefundedAtOnceWhenItCannotBeMarkedPaid)
{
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
    exec(QStringLiteral("alter table T_Bas_TPR_Away rename to T_Bas_ThirdPartyPay_Record"));
    EXPECT_FALSE(d->m_isOK);
    const auto o = order(true, d->out_trade_no);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->refunded(), 2000);
    // The row never learned the outcome: the reconciliation view lists it.
    EXPECT_EQ(record("status"), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_Bas_ThirdPartyPay_Unsettled")),
              QStringLiteral("1"));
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
    EXPECT_TRUE(IsDialogRegistered(QStringLiteral("TfDeposit")));
    std::unique_ptr<TQelForm> form(CreateDialog(QStringLiteral("TfThirdPartyPay"), nullptr));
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
}

} // namespace

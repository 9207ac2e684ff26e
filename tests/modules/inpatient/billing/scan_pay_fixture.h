#pragma once
// The scan-code payment dialogs on the stand-in server with a payment peer of this process
// on 127.0.0.1: the test PKI inside the program folder, the merchants packed into flow
// parameters 103 and 104 as a site configures them, the client's [Payment] settings
// pointing at the peer, waits between follow-up calls fired at once, any request bound
// elsewhere failed, the peer out of reach after a number of requests when a test says so,
// the replies of chosen requests timed out at once (sent, answer never read), and the host's
// main-window messages recorded.

#include "controls/grids/inputgrid/input_grid.h"
#include "core/data/qel_data_set.h"
#include "core/session/qel_ini.h"
#include "core/transport/qel_stream.h"
#include "modules/inpatient/billing/deposit.h"
#include "modules/inpatient/billing/shared/third_party_pay.h"
#include "peers/paypeer/pay_peer.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/ini_file.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"
#include "tests/modules/inpatient/billing/payments/local_pay_hooks.h"
#include "tests/support/module_fixture.h"
#include "tests/support/payment_peer.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace qelbillingtest
{

class ScanPayTest : public qelinpatienttest::ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        TimerControl::SetManual(true);
        m_dir = std::make_unique<QTemporaryDir>(qel::path::ProgramDir() +
                                                QStringLiteral("/scanpay-XXXXXX"));
        ASSERT_TRUE(m_dir->isValid());
        ASSERT_TRUE(qeltest::writePaymentPki(m_dir->path()));
        QString error;
        peer = qeltest::startPayPeer({}, &error);
        ASSERT_TRUE(peer) << error.toStdString();
        KeepPaymentsLocal([this](TTimer &timer, const QUrl &url) {
            if (url.isEmpty()) {
                timer.Fire();
            } else {
                ++requests;
                if (noReply && noReply(url))
                    timer.Fire();
            }
        });
        // The peer can be made unreachable after a number of requests (-1: never).
        qel::pay::httpHooks().allowUrl = [this](const QUrl &u, QString &reason) {
            if (u.host() != QLatin1String("127.0.0.1")) {
                ADD_FAILURE() << "request bound elsewhere: " << u.toString().toStdString();
                reason = QStringLiteral("refused by the test");
                return false;
            }
            if (reachable == 0) {
                reason = QStringLiteral("支付服务暂时无法连接");
                return false;
            }
            if (reachable > 0)
                --reachable;
            return true;
        };
        TIniFile ini(session->qelIni()->IniFileName());
        ini.WriteString(QStringLiteral("Payment"), QStringLiteral("WeChatPayHost"), peer->baseUrl());
        ini.WriteString(QStringLiteral("Payment"), QStringLiteral("AlipayGateway"),
                        peer->baseUrl() + QStringLiteral("/gateway.do"));
        ini.WriteString(QStringLiteral("Payment"), QStringLiteral("TrustedCAFile"),
                        m_dir->filePath(QStringLiteral("ca.pem")));
        setMerchant(QStringLiteral("103"), weChatMerchant());
        setMerchant(QStringLiteral("104"), alipayMerchant());
        session->OnSendFormMess = [this](QObject *, TQelfmMess &m) {
            if (m.iMessType == 9)
                hostMessages << static_cast<int>(m.iPrivilegeID);
            return 0;
        };
    }
    void TearDown() override
    {
        // Collected first: deleting one preview may take other top-level widgets with it.
        QList<QPointer<TfrxPreviewDialog>> previews;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrxPreviewDialog *>(w))
                previews << p;
        for (const QPointer<TfrxPreviewDialog> &p : previews)
            delete p.data();
        session->OnSendFormMess = nullptr;
        qel::pay::httpHooks() = {};
        TimerControl::SetManual(false);
        peer.reset();
        ModuleWindowTest::TearDown();
    }
    QString pkiName(const QString &file) const
    {
        return QDir(qel::path::ProgramDir()).relativeFilePath(m_dir->filePath(file));
    }
    QJsonObject weChatMerchant() const
    {
        return {{QStringLiteral("AppID"), qeltest::kWeChatAppId},
                {QStringLiteral("MchID"), qeltest::kWeChatMchId},
                {QStringLiteral("AppKey"), QString::fromLatin1(qeltest::kWeChatApiKey)},
                {QStringLiteral("PemFile"), pkiName(QStringLiteral("merchant-cert.pem"))},
                {QStringLiteral("KeyFile"), pkiName(QStringLiteral("merchant-key.pem"))},
                {QStringLiteral("ProductBody"), QStringLiteral("住院押金")}};
    }
    QJsonObject alipayMerchant() const
    {
        return {{QStringLiteral("AppID"), qeltest::kAlipayApp1024},
                {QStringLiteral("PemFile"), pkiName(QStringLiteral("rsa1024-private.pem"))},
                {QStringLiteral("PublicKeyFile"), pkiName(QStringLiteral("gateway-public.pem"))},
                {QStringLiteral("ProductBody"), QStringLiteral("住院押金")}};
    }
    // The flow parameter's memo as the site stores it: packed text.
    void setMemo(const QString &code, const QString &text)
    {
        TQelDataSet *ds = session->FlowParamDs();
        const int row = ds->GetRowByValue(QStringLiteral("code"), code);
        ASSERT_GE(row, 0) << code.toStdString();
        ds->setValueByName(QStringLiteral("memo"),
                           text.isEmpty() ? QString() : TQelStream().ZipStr(text), false, row);
    }
    void setMerchant(const QString &code, const QJsonObject &o)
    {
        setMemo(code, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
    // Types an amount into the deposit dialog's row of a pay type and leaves the cell, as
    // the cashier does.
    void typeDepositAmount(TfDeposit *d, const char *code, const QString &text)
    {
        activate(d);
        const int r = d->SGtype->FindRow(QStringLiteral("code"), QString::fromLatin1(code));
        ASSERT_GT(r, 0) << code;
        const int c = d->SGtype->GetFieldCol(QStringLiteral("summary"));
        QTest::mouseClick(d->SGtype->viewport(), Qt::LeftButton, Qt::NoModifier,
                          d->SGtype->CellRect(c, r).center());
        if (QApplication::focusWidget() == d->SGtype) // selected: a second click edits
            QTest::mouseClick(d->SGtype->viewport(), Qt::LeftButton, Qt::NoModifier,
                              d->SGtype->CellRect(c, r).center());
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, d->SGtype) << code;
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Delete);
        typeText(editor, text);
        TimerControl::FireAll();
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // The texts of the one receipt preview open now, closed afterwards; empty when there is
    // none.
    static QString takePreview()
    {
        QStringList texts;
        QList<TfrxPreviewDialog *> shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrxPreviewDialog *>(w); p && p->isVisible())
                shown << p;
        if (shown.size() == 1 && shown.first()->Preview()->Pages())
            for (const TfrxPreparedPage &page : shown.first()->Preview()->Pages()->Pages)
                for (const TfrxPreparedItem &item : page.Items)
                    texts << item.Text;
        qDeleteAll(shown);
        return texts.join(QLatin1Char('|'));
    }
    // A payment dialog as a caller opened it: counted in paymentDialogs, handed to pay (when
    // given) and cancelled when still open after.
    void handlePayment(TfThirdPartyPay *p, const std::function<void(TfThirdPartyPay *)> &pay)
    {
        activate(p);
        ++paymentDialogs;
        if (pay)
            pay(p);
        if (p->isVisible())
            QTest::mouseClick(p->btnCancel, Qt::LeftButton);
    }
    // The peer's order, if it has one.
    std::optional<qel::paypeer::Order> order(bool weChat, const QString &outTradeNo) const
    {
        return peer->orders().order(weChat ? qel::paypeer::PayService::WeChat
                                           : qel::paypeer::PayService::Alipay,
                                    weChat ? qeltest::kWeChatMchId : qeltest::kAlipayApp1024,
                                    outTradeNo);
    }

    std::unique_ptr<qel::paypeer::PayPeer> peer;
    int requests = 0;          // requests sent to the peer
    int reachable = -1;        // requests that still reach the peer; -1: all
    std::function<bool(const QUrl &)> noReply; // requests whose reply times out at once
    QList<int> hostMessages;   // the main window disabled (-123) and enabled (-120)
    int paymentDialogs = 0;    // payment dialogs handled by handlePayment

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace qelbillingtest

#pragma once
// A payment peer on 127.0.0.1 for each test, the test PKI written as files inside the
// program folder (client certificate and key files resolve there), timers in manual mode
// with every wait of the clients fired at once (a read time-out only where a test asks),
// and a URL filter that fails any request bound for another host.

#include "modules/inpatient/billing/payments/pay_base.h"
#include "peers/paypeer/pay_peer.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"
#include "tests/modules/inpatient/billing/payments/local_pay_hooks.h"
#include "tests/support/payment_peer.h"

#include <QDir>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline Currency yuan(const char *text)
{
    Currency c;
    EXPECT_TRUE(Currency::tryParse(QString::fromLatin1(text), c)) << text;
    return c;
}

class PayFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TimerControl::SetManual(true);
        m_dir = std::make_unique<QTemporaryDir>(qel::path::ProgramDir() +
                                                QStringLiteral("/paytest-XXXXXX"));
        ASSERT_TRUE(m_dir->isValid());
        ASSERT_TRUE(qeltest::writePaymentPki(m_dir->path()));
        QString error;
        peer = qeltest::startPayPeer({}, &error);
        ASSERT_TRUE(peer) << error.toStdString();
        KeepPaymentsLocal([this](TTimer &timer, const QUrl &url) {
            if (url.isEmpty()) {
                ++pauses;
                timer.Fire();
            } else if (onRequest) {
                onRequest(timer, url);
            }
        });
    }
    void TearDown() override
    {
        qel::pay::httpHooks() = {};
        TimerControl::SetManual(false);
    }
    // "paytest-xxxx/name": a program-folder name of a PKI file.
    QString pkiName(const QString &file) const
    {
        return QDir(qel::path::ProgramDir()).relativeFilePath(m_dir->filePath(file));
    }
    QString pkiPath(const QString &file) const { return m_dir->filePath(file); }

    // Fires a read time-out once the peer has booked the order (its reply is held back).
    void fireOnceBooked(TTimer &timeout, qel::paypeer::PayService service, const QString &merchant,
                        const QString &outTradeNo)
    {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [=, this, &timeout] {
            if (!peer->orders().order(service, merchant, outTradeNo))
                return;
            poll->stop();
            poll->deleteLater();
            timeout.Fire();
        });
        poll->start(1);
    }
    // A configured client of each kind.
    std::unique_ptr<TQelPayBase> weChatClient(bool withCert = true);
    std::unique_ptr<TQelPayBase> alipayClient(const QString &app = qeltest::kAlipayApp1024);

    std::unique_ptr<qel::paypeer::PayPeer> peer;
    int pauses = 0;
    // Sees every request while its reply is awaited (fire the timer for a time-out).
    std::function<void(TTimer &, const QUrl &)> onRequest;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

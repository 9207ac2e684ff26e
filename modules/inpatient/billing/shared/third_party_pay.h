#pragma once
// TfThirdPartyPay ("第三方支付"): takes one WeChat Pay or Alipay payment from the payer's
// payment code, and refunds it when the caller's own step then fails.
//
// Caller's protocol: create, set QelJe and QelPayType (each disables its box), set
// m_sPatientID, m_iModule and m_sRelationid, show modally; m_isOK afterwards says the money
// was taken and recorded as paid. When the caller's write then fails it calls Refund and
// frees the dialog. Lent to other modules by class name ("TfThirdPartyPay", fields QelJe,
// QelPayType, m_sPatientID, m_iModule, m_sRelationid, m_sTPRID, m_sTransactionId).
//
// Each press of "确认支付" builds a new client from flow parameter 103 (WeChat Pay) or 104
// (Alipay), whose memo is packed JSON (AppID, MchID, AppKey, PemFile, KeyFile,
// ProductBody; Alipay also PublicKeyFile, the service's key that verifies its replies), and
// a new order number. The payment row of T_Bas_ThirdPartyPay_Record is written first
// (status 0, outtradeno) and nothing is sent when that fails; the outcome then moves the row
// from status 0 to 1 paid, 2 closed or 3 reversed (4 while a reverse is asked). A payment
// taken whose row cannot be marked paid is refunded at once, with the refund's mark on the
// row; when the row can be neither marked nor read (the server out of reach) nothing is
// refunded or reversed: the order is kept unknown, as an unanswered one is. An order the
// service reports paid back is recorded so and never taken as paid.
//
// An order whose outcome stays unknown (the service unreachable or unverified) is kept: the
// amount and pay type are fixed to it, the next press and closing the dialog ask the
// service again first, a paid order is then accepted as the payment, an unpaid one reversed
// or closed, and no new order is taken while it stays unknown ("支付结果未知，请勿重复收款").
// The same holds for the orders other dialogs left unknown for the same patient (m_sPatientID)
// and module: each is followed up before a new order, and none is taken while one stays
// unknown; closing a dialog on an unknown order leaves its row for the next dialog and the
// settling page.
// A row left at status 0 is listed by v_Bas_ThirdPartyPay_Unsettled for the cashier to
// settle (scan_pay_record.h), as are paid rows whose business row never came and refunds
// whose outcome is unknown. A refund marks its row before it asks the service, so one
// that went through but could not be recorded is finished on the next look.
//
// Each order's row is held (ScanPayHolds) from before it is written until the dialog is
// freed, so no other workstation adopts or pays back an order this dialog still has open or
// its caller has yet to write. Should another have written the payment as its deposit all
// the same (the hold lost with the connection), the dialog never pays it back: it says so
// and closes unpaid.
//
// The host's main window is disabled while a call runs and enabled again on every way out;
// the button is disabled and holds its event lock meanwhile. The merchant API key is never
// shown, logged or written to the record. Main thread only.

#include "framework/qel_form.h"
#include "modules/inpatient/billing/shared/scan_pay_record.h"
#include "platform/vcl/currency.h"

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class TQelPayBase;
enum class TQelPayOutcome;

class TfThirdPartyPay : public TQelForm
{
    Q_OBJECT
public:
    explicit TfThirdPartyPay(QWidget *parent = nullptr);
    ~TfThirdPartyPay() override;

    // The amount text; setting it fills and disables the amount box.
    QString QelJe() const;
    void setQelJe(const QString &amount);
    // "101" WeChat Pay or "102" Alipay; a non-empty value selects and disables the box.
    QString QelPayType() const;
    void setQelPayType(const QString &payType);

    // Pays with the typed code; see the class comment. Also the button's handler.
    void btnConfirmPayClick();
    // Refunds the whole payment; false without a paid payment, when its row cannot be read
    // or marked (nothing is sent), when a deposit row stands for it, when the service
    // refuses (its text shown) or its answer is unknown (the row keeps the refund's mark).
    // True when the money went back, recorded or left for the next look to record.
    bool Refund();
    // True while an order's outcome is unknown.
    bool HasUnknownOrder() const { return m_pending; }

    QString DialogValue(const QString &field) const;
    void SetDialogValue(const QString &field, const QString &value);

    QString m_sTransactionId;
    QString out_trade_no;
    QString m_sTPRID = QStringLiteral("0");
    int m_iModule = 0;
    QString m_sPatientID;
    QString m_sRelationid;

    // Sees each new client before it is used (tests hook its calls).
    std::function<void(TQelPayBase &)> OnClientCreated;

    QComboBox *cePayType = nullptr;
    QLineEdit *leJe = nullptr;
    QLineEdit *leBarCode = nullptr;
    QPushButton *btnConfirmPay = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool buildClient(const QString &payType, QString &error);
    bool pay(const QString &code, Currency amount);
    // The outcome of the current order on its row; true when it was paid and is recorded.
    bool finishOrder(TQelPayOutcome outcome);
    // Asks the service about the unknown order; true when it is settled (paid: m_isOK).
    bool settleUnknown();
    // Follows up the other orders of the payer and module whose outcome is unknown (another
    // dialog closed on one); false, with the hint, while one stays unknown.
    bool settleOthers();
    void setPending(bool pending);
    // The order stays unknown because its row could be neither read nor marked.
    void keepUnknown();
    bool amountOf(Currency &amount);

    std::unique_ptr<TQelPayBase> m_Pay;
    qel::inpatient::ScanPayHolds m_hold; // the current order's row
    bool m_pending = false;
    QString m_pendingWhy;         // why it stays unknown, when not for want of an answer
    bool m_reverseMarked = false; // this dialog marked its order's row for a reverse
    bool m_closing = false;
    bool m_writtenElsewhere = false;             // a business row stands for the payment
    bool m_jeFixed = false, m_typeFixed = false; // set by the caller
};

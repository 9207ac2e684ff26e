#pragma once
// TfScanPayUnsettled ("扫码支付核对"): the scan-code payments of v_Bas_ThirdPartyPay_Unsettled,
// opened from the deposit list (right 80408008). Each row says what it waits for: a payment
// whose outcome was never learned, a refund whose outcome was never learned, or money taken
// for a deposit, a member-card prepayment or another module's business whose row was never
// written. "核对" settles the chosen row with the service (scan_pay_record.h: the order or
// refund is asked about and its outcome recorded; money without its business row goes back
// to the payer after the cashier agrees) and shows what happened. Rows younger than three
// minutes may still belong to an open payment dialog and are left alone (a row whose reverse
// was asked is told so), as is a row another workstation holds (its payment dialog still
// open, or a deposit dialog adopting it); the row is held while it is settled. Main thread
// only.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

class QPushButton;
class TkivInputGrid;

class TfScanPayUnsettled : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kDepositScanPay;
    explicit TfScanPayUnsettled(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    void RefreshList();
    // Settles the current row; false when nothing moved.
    bool SettleCurrent();

    TkivInputGrid *SG = nullptr;
    QPushButton *btnSettle = nullptr, *btnRefresh = nullptr, *btnClose = nullptr;
};

#pragma once
// TfmCardPrice ("会员扣费"): charges the visit card and the record book to one patient, paid
// in cash (method "1") or from the member's cash balance (method "3"). Lent to the patient
// list and the member archive by class name (qel::module::MakeWindow("TfmCardPrice")); initFm's
// value is the patient id, and it answers false (the caller does not show it) for no
// patient, a patient without a card (" ") or no doctor template. After the modal showing
// the caller reads m_isOK.
//
// The save writes the charge rows of card_charge.h in one transaction. From the balance the
// transaction opens with the member-card guard ("charge", the fee plus 0.0001: the balance
// must stay above the fee), so two workstations charging the last balance cannot both pass;
// the gift balance never pays. Main thread only.

#include "modules/shared/baseforms/input_base.h"
#include "platform/vcl/currency.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class TkivComboEdit;

class TfmCardPrice : public TfInputBase
{
    Q_OBJECT
public:
    explicit TfmCardPrice(QWidget *parent = nullptr, qint64 tag = 0);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool act_SaveExecute();

    QString m_sCardNo;
    Currency m_dUsbamt; // the cash balance read at opening
    Currency m_dFee;    // of the last save

    QGroupBox *grpMember = nullptr, *grpCharge = nullptr;
    QLabel *lblPatname = nullptr, *lblCardNo = nullptr, *lblamount = nullptr;
    QLabel *lblUsableAmt = nullptr, *lblDisamt = nullptr, *lblJzk = nullptr, *lblBlb = nullptr;
    QCheckBox *chkJz = nullptr, *chkBL = nullptr;
    TkivComboEdit *cbbMethod = nullptr;
    TkivButtonedEdit *btndoc = nullptr;

private:
    QString m_name;
};

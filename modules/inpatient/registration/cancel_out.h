#pragma once
// TfCancelOutHospital ("结算撤消"): the cashier cancels a stay's last valid settlement,
// option 1 the settlement alone ("撤消结算"), option 2 a discharge settlement ("撤消出院"),
// which also reverses the discharge payments (the checked rows of the payment grid, every
// row when the stay has an insurance record), returns member-card payments to the card
// balance when flow parameter 80 is 1, and puts the stay back to state 2. Opened with
// initFm(option, stay id, privilege id), shown modally; m_isOK is set by a successful
// initFm, so the opener refreshes after any close.
//
// The save holds the stay's data lock (TAppPara::LockData) until it ends, cancels the
// insurer's settlement first (connector 1000 and 2508) when the stay has a settled insurance
// record, and writes one transaction: the settlement voided only while still valid
// ("state = 0"), the stay (option 2) only while still discharged ("state = 4"), each with
// the affected-row check ("数据有变动请刷新后再试"), then the reversing payments numbered by
// rule 80404000, the card balance and p_Ihp_setAccount, so a second cancel writes nothing.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/stay_dialogs.h"

class TkivInputGrid;
class TkivLabeledEdit;
class TkivMemo;
class TQelDisplayGrid;
class QLabel;
class QWidget;

class TfCancelOutHospital : public TfStayDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kFormTag = qel::inpatient::ids::kDischargeUndo;
    explicit TfCancelOutHospital(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool act_SaveExecute();
    // True when the local cancel may go on (see the class comment).
    bool CancelInsuranceSettlement();
    bool IsStillDischarged();

    QString DialogValue(const QString &field) const override;
    TkivInputGrid *DialogGrid() const override { return SG; }

    TQelDisplayGrid *dG = nullptr;
    TkivLabeledEdit *edtlasttime = nullptr;
    TkivMemo *redtMemo = nullptr;
    QWidget *pnlSG = nullptr;
    TkivInputGrid *SG = nullptr;
    QLabel *lblHint = nullptr;

    QString m_sBalanceID;
    QString m_sBedID;
    int m_iopt = 1;
    QString m_cardno;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool getLastTime();
    bool saveLocked();
};

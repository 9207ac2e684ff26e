#pragma once
// TfRecallChanges ("住院召回"): withdraws a discharge application; the patient returns to
// the ward, into the old bed when it is still free. Opened with initFm(2, stay id, privilege
// id), shown modally; the openers refresh afterwards in any case (m_isOK stays unset).
//
// The save checks the stay with p_Ihp_CheckOutHospital (mode 1), then one transaction: the
// stay back from state 2 (to 1 in its old bed, or to 0 waiting for a bed when the bed is
// used by another stay, out of service, gone, or the stay had none), the old bed taken only
// while it is free or still this stay's, each with the affected-row check, and the
// movement-log row (type 5).

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/stay_dialogs.h"

class TkivDateTimeEdit;
class TkivMemo;
class TQelDisplayGrid;

class TfRecallChanges : public TfStayDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kFormTag = qel::inpatient::ids::kRecallChangeForm;
    explicit TfRecallChanges(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool act_SaveExecute();

    TQelDisplayGrid *dG = nullptr;
    TkivDateTimeEdit *dtAdmdate = nullptr;
    TkivDateTimeEdit *dtOutdate = nullptr;
    TkivMemo *redtMemo = nullptr;

    QString m_Ihppatient; // the patient's name
    QString m_sMemo;      // the result text of the last save

protected:
    void showEvent(QShowEvent *e) override;
};

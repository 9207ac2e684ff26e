#pragma once
// TfBedsChanges ("病区床位[分配]"): gives a stay its first bed or moves it to a free bed,
// possibly of another ward. Opened with initFm(1, stay id, privilege id) and shown modally;
// m_isOK tells the opener to refresh.
//
// The save is one transaction: the new bed taken only while free ("state=0", in the chosen
// ward), the stay moved only while still in state 0 or 1 on the bed the dialog read, the
// old bed freed only while it still holds this stay, and the movement-log row (type 1).
// Each write is followed by the affected-row check, so a second workstation that allotted
// the bed or moved the stay meanwhile makes the whole save roll back with its refusal.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/stay_dialogs.h"

class TkivButtonedEdit;
class TkivComboEdit;
class TkivMemo;
class TQelDisplayGrid;

class TfBedsChanges : public TfStayDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kFormTag = qel::inpatient::ids::kBedChangeForm;
    explicit TfBedsChanges(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // True when an input is in error (marked on its editor, the focus on the first).
    bool CheckBedInput();
    bool act_SaveExecute();
    void cbbWardChange();
    void btnBedRtChange(const QString &typed);
    void btnBedChange();

    TQelDisplayGrid *dG = nullptr;
    TkivComboEdit *cbbOldWard = nullptr;
    TkivButtonedEdit *btnOldBed = nullptr;
    TkivComboEdit *cbbWard = nullptr;
    TkivButtonedEdit *btnBed = nullptr;
    TkivMemo *kivMemo = nullptr;

    QString m_sBegid; // the stay's bed when the dialog opened, "0" for none
    QString m_sMemo;  // the description of the move

private:
    QString newBedSql(const QString &condition) const;
    // A number typed but not picked from the list takes the free bed of exactly that number
    // in the new ward; without one the new bed stays unchosen.
    void pickTypedBed();
};

#pragma once
// TfNursingChanges ("护理等级[更换]"): replaces a stay's nursing level (a nursing fee item:
// fee class 8, socode 3 or 4). Opened with initFm(1, stay id, privilege id), shown modally.
// The new-level list never offers the current level. The save changes the stay only while
// it is not discharged (state below 4), checked by the affected-row check in the same
// transaction as the movement-log row (type 2): a stay discharged meanwhile is refused with
// "病人已出院，请刷新下！" and nothing is written.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/stay_dialogs.h"

class TkivComboEdit;
class TkivMemo;
class TQelDisplayGrid;

class TfNursingChanges : public TfStayDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kFormTag = qel::inpatient::ids::kNursingChangeForm;
    explicit TfNursingChanges(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool act_SaveExecute();
    void cbbChangesNurseChange();

    TQelDisplayGrid *dG = nullptr;
    TkivComboEdit *cbbNurse = nullptr;
    TkivComboEdit *cbbChangesNurse = nullptr;
    TkivMemo *kivMemo = nullptr;

    QString m_sMemo;
};

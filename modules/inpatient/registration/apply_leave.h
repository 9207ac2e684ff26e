#pragma once
// TfApplyLeavHospital ("出院申请"): the ward applies for a stay's discharge with its
// discharge diagnoses, type, condition and follow-up. Opened with initFm(1, stay id,
// privilege id) by the register, the settlement list and the doctor's workstation after
// their own checks (p_Ihp_CheckOutHospital mode 0), shown modally; m_isOK after a save.
//
// One transaction: the stay to state 2 only while it is neither discharged nor cancelled
// (the affected-row check refuses "病人已出院，请刷新下！"), its discharge diagnoses replaced
// by the grid's rows that carry an ICD code (diagnosisno keeps the grid row number), the bed
// freed when flow parameter 5 is 0, and the movement-log row (type 3).

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/stay_dialogs.h"

class TkivButtonedEdit;
class TkivCheckBox;
class TkivComboEdit;
class TkivDateTimeEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivMemo;
class TQelDisplayGrid;

class TfApplyLeavHospital : public TfStayDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kFormTag = qel::inpatient::ids::kLeaveApplyForm;
    explicit TfApplyLeavHospital(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // True when the form has an error: no discharge type, or one diagnosis on two rows
    // (both rows marked in "diagnosis", each naming the other's row number).
    bool CheckFMErr();
    bool act_SaveExecute();
    // The discharge-diagnosis lookup's SQL for the typed text.
    void bteZyzdChange(const QString &typed);
    // Adds an empty row at the end of the grid and starts editing there.
    void AddRow();
    void DeleteRow();

    TkivInputGrid *DialogGrid() const override { return SG; }

    TQelDisplayGrid *dG = nullptr;
    TkivInputGrid *SG = nullptr;
    TkivButtonedEdit *bteZyzd = nullptr;
    TkivComboEdit *cbbCyqk = nullptr;
    TkivComboEdit *cbbCytype = nullptr;
    TkivCheckBox *chkFollowindicator = nullptr;
    TkivLabeledEdit *edtFollowinterval = nullptr;
    TkivDateTimeEdit *dtOutDate = nullptr;
    TkivMemo *redtMemo = nullptr;

    QString m_sPatientId;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void followChanged();
    // A lookup of the grid opens: its list size, and a free row after the last one.
    void SGDropDown(QWidget *editor, int col, int row);
    // Entering a lookup cell: the column's search dictionary shapes the editor's list
    // ("T_Ihp_Diagnosis_Search" for diagnosis, "T_Ihp_Treatresult_Search" for cyqk).
    void SGEditEnter(QWidget *editor);
};

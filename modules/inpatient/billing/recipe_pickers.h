#pragma once
// The modal pickers of inpatient charge entry; neither writes to the database.
//
// TfHospitalPatient ("住院病人"): the in-hospital patients of the user's wards and
// departments. It fills itself on creation: the tree (template fWardDeptTV/WardDeptTV), the
// search kinds (fInOutHospitalView/InOutSearchFlag) and the order, remembered under
// [InhParam] "HospitalPatientFlag" and "HospitalPatientOrderFlag". A search runs only with a
// tree node selected. "选择" or a double-click sets m_isPickUpEd (and m_isOK). Lent by class
// name as "TfHospitalPatient" (fields m_sInid, m_sPatientID/m_spatientid,
// m_sPatName/m_spatientname).
//
// TfmAdviceCall ("处方调用"): charged charge-entry prescriptions for calling into a new one.
// initFm fills the wards, doctors and the list; "调用" answers m_sAdviceID, m_iFlag (0 only
// the prescription, 1 patient and prescription: the stay must be in hospital) and
// m_isCalled. Main thread only.

#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/ihp_form.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivDateRange;
class TkivDateTimeEdit;
class TkivInputGrid;
class TkivRadioGroup;
class TkivStatusBar;
class TkivTabControl;
class TkivTreeView;

class TfHospitalPatient : public TQelIhpFrom, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    explicit TfHospitalPatient(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;

    // Runs the patient search; false (nothing sent) without a selected tree node.
    bool Search();
    void TakeRow(int row);
    void PickExecute();

    TkivTreeView *TV = nullptr;
    TkivInputGrid *SG = nullptr;
    TkivComboEdit *cbbSearchType = nullptr;
    TkivButtonedEdit *btnsearch = nullptr;
    QCheckBox *chkDate = nullptr;
    TkivRadioGroup *rgOrder = nullptr;
    TkivStatusBar *SB = nullptr;

    QString m_sInid, m_spatientid, m_spatientname;
    bool m_isPickUpEd = false;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool m_loading = false;
};

class TfmAdviceCall : public TQelIhpFrom
{
    Q_OBJECT
public:
    explicit TfmAdviceCall(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    void RefreshList();
    void LoadDetail();
    void CallExecute();

    TkivTabControl *TC = nullptr;
    TkivInputGrid *SG = nullptr, *SG1 = nullptr;
    TkivButtonedEdit *btnSearch = nullptr, *btnDoc = nullptr;
    TkivRadioGroup *rdgway = nullptr;
    TkivDateRange *kivDateRange1 = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr, *dtEDate = nullptr;
    QGroupBox *pnSeachCon = nullptr;
    QPushButton *btnCon = nullptr;
    TkivComboEdit *cbbWard = nullptr;
    TQelAction *act_Call = nullptr;

    QString m_sAdviceID, m_sDocId;
    bool m_isCalled = false;
    int m_iFlag = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool m_loading = false;
};

namespace qel::inpatient
{
// Lends "TfHospitalPatient" to the doctor's workstation and charge entry.
void RegisterRecipePickers();
} // namespace qel::inpatient

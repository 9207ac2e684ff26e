#pragma once
// TfPricingmanagement ("住院计费", privilege 80410000): a prescription of drugs and fee items
// for an inpatient, written in the charge-item frame, saved and charged to the stay.
//
// Modes (initFm): 1 new, 2 modify the prescription id, 3 a new copy of it, 4 its lines
// called into the current prescription; any other mode (the menu) only applies the rights
// and starts a new prescription when shown. InitMTRecipeRepair starts one for a given stay.
//
// New (editable, charge disabled) -> saved (mode 2: charge enabled, stamp "Draft") ->
// charged (read-only, only print, stamp "Review"). A save is one transaction: the stay guard
// first, then the head (a modified head only while still uncharged, checked by the
// affected-row guard, its lines rewritten), the lines and the log; charging goes through
// the shared charge flow. Main thread only.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TfrmPricing;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivRichEdit;
class TkivStatusBar;

class TfPricingmanagement : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kChargeMenu;
    static constexpr qint64 kAddID = qel::inpatient::ids::kChargeAdd;
    static constexpr qint64 kSaveID = qel::inpatient::ids::kChargeSave;
    static constexpr qint64 kChargeID = qel::inpatient::ids::kChargeCharge;
    static constexpr qint64 kMultipleID = qel::inpatient::ids::kChargeMultiple;
    static constexpr qint64 kTreatyID = qel::inpatient::ids::kChargeTreaty;
    static constexpr qint64 kSelectID = qel::inpatient::ids::kChargeSelect;
    static constexpr qint64 kPatientID = qel::inpatient::ids::kChargePatient;

    explicit TfPricingmanagement(QWidget *parent = nullptr);

    // ---- controls ----
    TkivButtonedEdit *btnsearch = nullptr, *bteDoc = nullptr;
    QLineEdit *kivMemo = nullptr;
    TkivComboEdit *cbType = nullptr, *cePatienttype = nullptr;
    QLineEdit *edtPatName = nullptr, *edtSex = nullptr, *edtAge = nullptr, *edtUsb = nullptr;
    TkivRichEdit *edtMemo = nullptr;
    QLabel *Image1 = nullptr;
    TkivStatusBar *SB = nullptr;
    TfrmPricing *frmPricing1 = nullptr;
    TQelAction *act_Ihp_AdviceCall = nullptr, *act_RetryPrice = nullptr;
    TQelAction *ac_Ihp_Patient = nullptr;

    // ---- state ----
    QString m_RecipeId, m_sInid, m_sPatientID, m_sPatname, m_sDeptID, m_sDocid, m_sType;
    QString m_fSumamt;
    QString m_sDwhid, m_sWstDwhid, m_sCstDwhid, m_sWstDwhName, m_sCstDwhName;
    int m_iCongStock52 = 0;
    bool m_isCurOpt = false;
    bool m_bCall = false;
    int m_iMode = 0;
    // "Draft", "Review" or empty: the stamp shown.
    QString m_sStamp;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool InitMTRecipeRepair(int mode, const QString &stayId, int privilegeId);
    void initAdd();
    bool initModify(const QString &id);
    void initControl();
    void setType(const QString &type);
    bool setInPatientInfo(const QString &stayId);
    // True when there are errors (marked on the controls and the grid).
    bool CheckFMErr();
    // False when the step that asked must stop.
    bool CheckChangeData();
    bool FunSave();
    // The patient and doctor as chosen in their search boxes.
    void ChoosePatient(const QString &stayId);
    void ChooseDoctor(const QString &docId, const QString &docName);

    void act_AddExecute();
    void act_SaveExecute();
    void ChargeExecute();
    void PrintExecute(int kind);
    void RefreshExecute();

    // ---- lines from pickers, agreed prescriptions, multipliers, new prices ----
    // (charge_entry_fill.cpp)
    QWidget *pnlTimes = nullptr;
    QSpinBox *seTimes = nullptr;
    QPushButton *bitnOK = nullptr, *bitnCancel = nullptr;
    // The agreed prescriptions taken, each followed by ",".
    QString m_sTreatyIds;
    // Set once "原数量" holds the quantities entered before the first multiplier.
    bool m_bTimesCopied = false;
    void SelectExecute();
    // Appends the picked items (a comma list of ids; kind "0" drugs, "1" fee items).
    bool LoadPicked(const QString &ids, const QString &kind);
    void PatientExecute();
    void AdviceCallExecute();
    void TreatyExecute();
    bool TreatyLoad(const QString &recipeId, const QString &lineIds, int multiplier);
    void MultipleExecute();
    // Every line with an original quantity becomes times that quantity.
    void ApplyMultiplier(int times);
    void RetryPriceExecute();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool saveSteps();
    bool doctorPreCheck();
    bool recipePreCheck(const QString &recipeId);
    bool callConnector(int operation, const QString &json);
    bool drugQtChecks();
    void setStamp(const QString &stamp);
    void setEditing(bool on);
    QString typeText() const;
    QString searchSql(bool patients, const QString &typed) const;

    void buildFillTools();
    bool m_shown = false;
    bool m_typeChanging = false;
    QString m_sOldType;
};

namespace qel::inpatient
{
// Registers the window's creator (80410000).
void RegisterChargeEntryWindow();

// What of an agreed prescription cannot be taken, as AgreePreJudge lists it.
struct TreatyMissing {
    QString state;    // "1": a disabled item
    QString drugType; // "1", "0": missing from that warehouse type; "2": not inpatient
    QString name;
};
// The question's body for the missing items (empty when none): a section per kind with
// its names, joined by "\n\r"; the warehouse names are those of type "1" and "0".
QString TreatyMissingMessage(const QList<TreatyMissing> &rows, const QString &wstName,
                             const QString &cstName);
} // namespace qel::inpatient

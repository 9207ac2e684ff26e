#pragma once
// TfReturnFee ("住院退费", privilege 80411000): takes back charges of a patient still in
// hospital. The cashier picks the patient, lists the returnable charge lines by document,
// fee class, all of them or summed by item, enters the quantities to return and saves a
// return application (TFeeReturnSave: the quantities taken from the newest lines, each taken
// line guarded by its row version inside the transaction); "退费" then refunds it through
// the shared charge flow. "保存扣费" refunds right after a successful save.
//
// Opened from the menu (initFm with the window's own id), or by another window for one stay
// (initFm(1, stay, opener's id), the opener's charge document set before as the field
// "m_sAdvExeID" or "m_sExeID", or passed to the four-argument initFm); then the window logs
// under the opener's id plus 7 and the condition is fixed to that document.
//
// States: entering (grid editable, save enabled) -> saved (refund enabled, stamp "Draft") ->
// refunded (print enabled, stamp "Review"); "新增" goes back to entering. Main thread only.

#include "modules/inpatient/billing/fee_return.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivInputGrid;
class TkivRichEdit;
class TkivStatusBar;

class TfReturnFee : public TQelIhpFrom, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kReturnFeeMenu;
    static constexpr qint64 kAddID = qel::inpatient::ids::kReturnFeeAdd;
    static constexpr qint64 kSaveID = qel::inpatient::ids::kReturnFeeSave;
    static constexpr qint64 kRefundID = qel::inpatient::ids::kReturnFeeRefund;
    // Positions of the condition-type box.
    enum ReturnType { ByDocument = 0, ByFeeClass = 1, ByPatient = 2, ByItem = 3 };

    explicit TfReturnFee(QWidget *parent = nullptr);

    // ---- controls ----
    TkivButtonedEdit *btnSearch = nullptr, *edtsearch = nullptr, *bteReason = nullptr;
    QLineEdit *edtName = nullptr, *edtPatType = nullptr, *edtUsb = nullptr;
    TkivComboEdit *cbReturnType = nullptr, *cbType = nullptr;
    QCheckBox *cbSaveToCast = nullptr;
    TkivRichEdit *edtmemo = nullptr;
    QLabel *Image1 = nullptr;
    QGroupBox *gbSG = nullptr, *gbSG1 = nullptr;
    TkivInputGrid *SG = nullptr, *SG1 = nullptr;
    TkivStatusBar *SB = nullptr;
    TQelAction *act_ClearQt = nullptr, *act_ReturnAll = nullptr, *act_FillDown = nullptr;

    // ---- state ----
    QString m_sInid, m_sExeID, m_sAdvExeID, m_sAppName, m_sPatientID, m_sPatName;
    QString m_fSumamt; // quantity × unit price of the saved lines, two decimals
    bool m_isFrom = false;
    // "Draft", "Review" or empty: the stamp shown.
    QString m_sStamp;
    // Runs between matching and the save's transaction (tests change a line there).
    std::function<void()> OnBeforeCommit;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool initFm(int iOpt, const QString &stayId, int iPrivilegeID, const QString &exeId);
    bool initControl();
    bool setInPatientInfo(const QString &stayId);
    // The patient as picked in the search box: card, missing fee classes filled, list.
    void ChoosePatient(const QString &stayId);
    int ReturnType() const;
    void setReturnType(int type);
    // Reloads the main grid for the stay, condition type and prescription type.
    void LoadList();
    // Checks and prices one row's entered quantity; row outside the data rows: the current.
    void RecalcReturnRow(int row, bool rebuild);
    void BuildFeeClassSummary();
    // The fill actions: 0 clear, 1 everything returnable, 2 copy the current row's down.
    void FillQuantities(int kind);
    // False when the step that asked must stop.
    bool AskSaveChanges();
    bool SaveReturn();
    bool RefundReturn();
    bool PrintReturn(int printType);
    void act_AddExecute();
    void act_SaveExecute();
    void RefundExecute();
    void RefreshExecute();

    // ---- IIhpDialogFields ----
    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;
    TkivInputGrid *DialogGrid() const override { return SG; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    QString value(const char *field, int row) const;
    bool rowHasKey(int row) const;
    QList<qel::inpatient::ReturnRequest> requests(bool *excess);
    void markMatchErrors(const QList<qel::inpatient::ReturnMatchError> &errors);
    qel::inpatient::FeeReturnInput saveInput() const;
    void setStamp(const QString &stamp);
    void setEntering(bool on);
    QString conditionSql(const QString &typed);

    QString m_sCondition; // the value picked in the condition box
    bool m_shown = false;
    bool m_loading = false;
};

namespace qel::inpatient
{
// Registers the window (80411000) and lends it by class name to other windows.
void RegisterReturnFeeWindow();
} // namespace qel::inpatient

#pragma once
// TfmAutoFee ("自动扣费", privilege 80409000): the daily-fee documents charged so far (tab
// "扣费清单") and the days of each stay in bed still without one (tab "漏扣清单"). "补扣"
// charges the checked missed days one by one through P_Ihp_AutoFee under the deposit rule
// (code class 91: 1 warn, 2 forbid, asked or told once per stay and run); "作废" voids a
// charged document through the void dialog "TfmRecipeInvalid" (mode 2) while the stay is in
// hospital. Opened by the form factory; main thread only.
//
// The server refuses a day already charged for the stay, so a second run, a second press or
// a second workstation never charges a day twice; the action also holds the event lock.

#include "modules/inpatient/billing/fee_return_rules.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;

class TfmAutoFee : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kAutoFeeMenu;
    enum Tab { Charged = 0, Missed = 1 };

    explicit TfmAutoFee(QWidget *parent = nullptr);

    TkivButtonedEdit *btnSearch = nullptr;
    QDateTimeEdit *dtSDate = nullptr, *dtEDate = nullptr;
    QCheckBox *chkTime = nullptr;
    QComboBox *cbWard = nullptr;
    TkivTabControl *TC = nullptr, *TCDetail = nullptr;
    TkivInputGrid *SG = nullptr, *SGDetail = nullptr;
    TkivStatusBar *SB = nullptr;
    TQelAction *act_Supplement = nullptr;

    QString m_sInid, m_sAppName, m_sAppDetail;
    int m_iNotCharge = 0;

    void ReloadList();
    void ReloadDetail();
    void TabChanged();
    void EnableDateControls(bool on);
    // Whether the row's day may be charged; `decision` as remembered for its stay.
    bool CheckDepositAlert(int row, qel::inpatient::DepositDecision decision);
    // True (with the hint) when the document's stay is not in hospital or cannot be read.
    bool IsNotInHospital(const QString &advexeid);
    void SupplementExecute();
    void VoidExecute();
    bool PrintAutoFee(int printType);
    // Rows of SG (data rows only) as the user sees them.
    int DataRows() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void selectRow(int row);
    // The detail's sum row: quantities and amounts.
    void SumDetail();
    bool m_loading = false;
};

namespace qel::inpatient
{
void RegisterAutoFeeWindow();
} // namespace qel::inpatient

#pragma once
// The inpatient prescription list "住院处方" (80402000) on its list base TfuHospitalViewBase.
//
// Four tabs by charge state (待扣费, 待退费, 已扣费, 已作废); the tab decides the list
// template, the detail template, the enabled actions (PrescriptionTabActions) and the
// master dictionary. Money actions run under the form's event lock through the shared
// charge flow (TChargeFlow) and the void checks and dialog ("TfmRecipeInvalid", mode 3);
// every procedure repeats its checks inside its transaction, so a second workstation acting
// on the same row is refused by the server. The fee return "TfReturnFee" and the charge
// entry are opened as host tabs; the fee return stays disabled until it is registered.
//
// Ids taken from rows enter SQL parsed as 64-bit integers; the search text fills its
// template with the quoting type. The detail follows the current row through the debounced
// event "SG1Click". A push "Ihp" = "8040201" (a saved charge entry) or a form message 301
// refreshes the list. Main thread only.

#include "modules/inpatient/billing/hospital_view_base.h"
#include "modules/inpatient/privilege_ids.h"

#include <array>
#include <functional>

class QDateTimeEdit;
class QGroupBox;
class QMenu;
class QSplitter;
class QToolButton;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivDateRange;
class TkivDateTimeEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;

namespace qel::inpatient
{
// What a tab of the prescription list enables.
struct PrescriptionTab {
    const char *caption;
    const char *listApp;  // list template, key "sg"
    const char *flag;     // flag parameter (name and value)
    bool add, modify;
    bool deleteIsVoid;    // the delete button carries the void action
    bool deleteOn;
    bool charge, refund, print;
};
const PrescriptionTab &PrescriptionTabActions(int tab);
} // namespace qel::inpatient

class TfPrescriptionManagement : public TfuHospitalViewBase
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kPrescriptionMenu;
    static constexpr qint64 kChargeEntryID = qel::inpatient::ids::kChargeMenu;
    static constexpr qint64 kReturnFeeID = qel::inpatient::ids::kReturnFeeMenu;
    enum Tab { Pending = 0, PendingReturn = 1, Charged = 2, Voided = 3 };

    explicit TfPrescriptionManagement(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    int GetFmMess(QObject *Sender, TQelfmMess &ReMess) override;

    void RefreshList();
    void LoadDetail();
    void TabChanged();
    void AddExecute();
    void ModifyExecute();
    void ChargeExecute();
    void RefundExecute();
    void DeleteExecute();
    void VoidExecute();
    void ReturnFeeExecute();
    // "生成新单" (reuse false) and "调用处方" (reuse true).
    void CopyRecipeExecute(bool reuse);
    void ModifyDocExecute();
    void ExportExecute();
    bool PrintExecute(int printType);
    void AdvQueryExecute();
    // The pop-up menu SG1 offers now; null when none.
    QMenu *SG1Menu() const { return m_sg1Menu; }

    // Hands a window to the host as a tab; unset: the session's AddFormTab. Answers the
    // host's result (negative: not taken, the caller frees it).
    std::function<int(TQelForm *window, qint64 tag)> OnAddFormTab;

    // ---- controls ----
    QToolButton *btnAdd = nullptr, *btnReturn = nullptr, *btnModify = nullptr;
    QToolButton *btnCharge = nullptr, *btnRefund = nullptr, *btnDelete = nullptr;
    QToolButton *btnModifyDoc = nullptr;
    TkivButtonedEdit *btnsearch = nullptr, *btnDoc = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr, *dtEDate = nullptr;
    TkivDateRange *kivDateRange1 = nullptr;
    TkivComboEdit *cbbWard = nullptr;
    QMenu *pmNew = nullptr;
    QAction *nNewRecipe = nullptr, *nReUse = nullptr, *nCallReturn = nullptr;
    TQelAction *ac_Ihp_ChargeReturn = nullptr, *act_ModifyDoc = nullptr;

    // ---- state ----
    bool m_bInvalid = true;
    int m_GetFlowParam70 = 0;
    // The remembered row of each tab, then the last and the current tab.
    std::array<int, 6> m_arrRow{{-1, -1, -1, -1, -1, -1}};
    QString m_sDocId;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool addTab(TQelForm *window, qint64 tag);
    TQelForm *openChargeEntry(int mode, const QString &value);
    QString listSql() const;
    QString rowAdvExeId() const;
    QString stayNo() const;

    bool m_loading = false;
    QMenu *m_sg1Menu = nullptr;
};

namespace qel::inpatient
{
void RegisterPrescriptionListWindow();
} // namespace qel::inpatient

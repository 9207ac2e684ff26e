#pragma once
// TfInOutHospitalView ("入出管理", privilege 80401000): the ward clerk's register. Left: the
// operator's wards as a tree (root "所有病区" with the used and free bed counts), a search
// edit and the waiting lists "待入院" (states 0 and 3) and "待出院" (state 2) with their
// counts. Right: the beds of the chosen wards as a board of cards (the card layout
// "fInOutHospitalView_cardset") or as a bed list with the stays' fee details (one tab per
// template of "OutHospitalBalance_MX"), the bed filter (空床, 占用, 全部), the order, the
// search type, the registration filter (flow parameter 54) and "当天入院"; at the bottom the
// chosen stay's summary ("InpatientInfo").
//
// Every movement of a stay starts here, each under its event lock and only while enabled:
// add and modify (the admission dialog TfInHospital), the patient record (the host's window
// 80114002), allot bed and nursing (TfBedsChanges, TfNursingChanges), the discharge
// application and recall (TfApplyLeavHospital, TfRecallChanges, after the server's check
// p_Ihp_CheckOutHospital), deposit (TfDeposit), cancel admission (TfmAnnul, after
// p_Ihp_CheckStopIhp), newborns (TfBabyRegister), the insurance registration's modify and
// cancel, column settings and printing. Dialogs of other features are found through the
// module's dialog registry; an action whose dialog is not registered stays disabled.
// While a dialog is open the chosen stay is frozen (m_isUpInid false); afterwards the lists
// are refreshed and the stay chosen again (Reselect).
//
// The workstation's choices live in [InhParam] of the settings file: InOutWardFlag (the
// ward's position, -1 the root), InOutBedFlag, InOutOrderFlag, InOutSearchFlag.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

#include <QStringList>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivRadioGroup;
class TkivStatusBar;
class TkivTabControl;
class TkivTreeView;
class TqelButtonGroup;
class TQelDisplayGrid;

namespace qel::inpatient
{
// Allot bed's check of a stay ("select inh.state, inh.zsdocid, inh.nurseid nurid, pat.name
// ..."): the refusal text, empty when the bed dialog may open. A doctor or nurse is
// assigned when its id is neither empty nor "0"; nurseRequired is system parameter 56 = 0.
QString AllotBedRefusal(const QString &state, const QString &zsdocid, const QString &nurid,
                        const QString &name, bool nurseRequired);
// The bed list's deposit rule: true (drawn red) when the usable deposit is below the alert
// amount, both read as money (empty or unreadable: 0).
bool DepositBelowAlert(const QString &deposit, const QString &alert);
// The insurance modify (2502) and cancel (2501) rules on the registration's state (-1 none):
// empty when the operation may go on, else the hint.
QString InsuranceModifyRefusal(int ybState);
QString InsuranceCancelRefusal(int ybState);
// The print code of a fee tab in the bed list: tab 0 "IhpFeeListPrint", 1
// "IhpFeeSumListPrint", 5 "IhpBedChgPrint", 6 "IhpHlChgPrint", else the tab's code + "Print".
QString FeeTabPrintCode(int tabIndex, const QString &tabCode);
} // namespace qel::inpatient

class TfInOutHospitalView : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kInOutMenu;
    static constexpr qint64 kAnnulID = qel::inpatient::ids::kInOutAnnul;
    static constexpr qint64 kPatientID = qel::inpatient::ids::kInOutPatient;
    static constexpr qint64 kDepositID = qel::inpatient::ids::kAdmissionDeposit;
    static constexpr qint64 kShowColID = qel::inpatient::ids::kInOutShowCol;
    static constexpr qint64 kBabyID = qel::inpatient::ids::kInOutBaby;
    static constexpr qint64 kInterfaceID = qel::inpatient::ids::kInsuranceRegister;
    static constexpr qint64 kYbCancelID = qel::inpatient::ids::kInsuranceRegisterCancel;
    static constexpr qint64 kYbModifyID = qel::inpatient::ids::kInsuranceRegisterModify;
    static constexpr qint64 kPatientWindowID = qel::inpatient::ids::kPatientModify;

    explicit TfInOutHospitalView(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    // ---- controls ----
    TkivTreeView *TV = nullptr;
    TkivButtonedEdit *btnInOutHosSeach = nullptr;
    TkivTabControl *TC = nullptr;
    TkivInputGrid *SG = nullptr; // the waiting list
    QLabel *lblBeds = nullptr;   // "病区床位：" + counts
    TkivRadioGroup *rdChk = nullptr, *rgOrder = nullptr;
    QComboBox *cbbSearchType = nullptr, *kivregister = nullptr;
    QLabel *lblRegister = nullptr;
    QCheckBox *chkDate = nullptr; // "当天入院"
    TkivButtonedEdit *btnsearch = nullptr;
    QStackedWidget *pages = nullptr;
    TqelButtonGroup *btgCard = nullptr;
    TkivInputGrid *SGbtg = nullptr; // the bed list
    QWidget *pnlFee = nullptr;
    TkivTabControl *TCDetail = nullptr;
    QCheckBox *chk1 = nullptr; // "日期:"
    QDateTimeEdit *dtSDate1 = nullptr, *dtEDate1 = nullptr;
    TkivInputGrid *SGDetail = nullptr;
    TQelDisplayGrid *dG = nullptr;
    TkivStatusBar *sbMain = nullptr;
    QMenu *pmWaitIn = nullptr, *pmWaitOut = nullptr, *pmCard = nullptr, *pmInterface = nullptr;
    QToolButton *btnAllotBed = nullptr, *btnOutHospital = nullptr, *btnBaby = nullptr;
    QToolButton *btnInterface = nullptr, *btnTable = nullptr;

    // ---- actions the base has no names for ----
    TQelAction *act_Ihp_patient = nullptr, *act_Ihp_Desipot = nullptr, *act_Ihp_Annul = nullptr;
    TQelAction *act_Ihp_baby = nullptr, *act_Yb_cancel = nullptr, *act_Yb_Modify = nullptr;

    // ---- window state ----
    QString m_sInid, m_sPatientId, m_sBedid;
    int m_iRow = 1;
    bool m_isUpInid = true;
    bool m_IsSGView = false;
    bool m_bInit = false;
    QStringList m_TCAppCodeList;
    // What the last print was given (report code and the inid parameter).
    QString m_sPrintCode, m_sPrintInids;

    // ---- operations ----
    QString GetInidlist() const;
    QString GetTCAppCode() const;
    QString setWardidListTV() const;
    void InOutHint();
    bool LoadWardTree();
    void LoadWaitList();
    void SearchBeds();
    void LoadFeeDetail();
    // Ward tree, board or bed list, waiting list.
    // Reloads the tree (keeping the chosen ward), the board, the waiting list and the bed
    // caption; reloadTree false keeps the tree as it is.
    void RefreshAll(bool reloadTree = true);
    void ShowStay(const QString &sInid, int source);
    void Reselect();
    void ToggleView();

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_Ihp_patientExecute(QObject *Sender);
    void ac_Ihp_AllotBedExecute(QObject *Sender);
    void ac_Ihp_NurseExecute(QObject *Sender);
    void ac_Ihp_OutHospitalExecute(QObject *Sender);
    void ac_Ihp_RecallExecute(QObject *Sender);
    void act_Ihp_DesipotExecute(QObject *Sender);
    void act_Ihp_AnnulExecute(QObject *Sender);
    void act_Ihp_babyExecute(QObject *Sender);
    void act_YbExecute(bool isModify);
    void ac_ShowColExecute(QObject *Sender);
    void PrintExecute(int kind);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void TVChange();
    void updateBedCaption();
    void TCChange();
    void waitRowSelected();
    void bedRowSelected();
    void cardSelected();
    void cardMenu(const QPoint &viewportPos);
    void bedSearchChanged();
    void writeInhParam(const char *key, const QString &value);
    // Runs a dialog of another feature on the chosen stay: created through the registry,
    // initFm(iOpt, value, tag), shown modally; answers its OK flag (false when it is not
    // registered or refused to open). after sees the dialog once it has closed.
    bool runDialog(const QString &className, int iOpt, const QString &value, qint64 tag,
                   QAction *action, const std::function<void(TQelForm *)> &before = {},
                   const std::function<void(TQelForm *)> &after = {});
    void afterAction();
    // The host's patient window (80114002) on a patient, as Ctrl+T opens it; the window is
    // freed once it has answered, then the lists reload.
    void openPatientRecord(const QString &patientId);
    // The board's card of a stay, -1 when the board shows none.
    int cardOfStay(const QString &sInid) const;
    QString summaryName() const;
    // The chosen stay's id; nothing (and hint shown) when no stay is chosen.
    std::optional<qint64> chosenStay(const QString &hint);
    class TStayAction;
    void enableStayActions(bool on, QAction *a);
    void applyDialogGuards();

    bool m_shown = false;
    bool m_treeFresh = false; // initFm has just loaded the tree: the first show keeps it
};

#pragma once
// TfNurseView ("护士工作站", privilege 80602000): the nurse's workstation. Left: the patients
// in hospital on the nurse's ward (check boxes; the checked stays, else the clicked one,
// drive the order lists), a search box and the current patient's panel; the more-conditions
// panel (ward, doctor, nurse, the check list "我的病人" / "待校对医嘱病人" / "待抄送医嘱病人" /
// "待执行医嘱病人") drops down in the window's own pop-up pane. Right: four order lists,
// "待校对", "医嘱单" (with its copy history), "执行单" and "综合查询", each merging the lines
// of one sheet and of one group into blocks with brackets; a mark on one line marks its
// group.
//
// Loads are throttled through the window's debounced events ("LoadSGPatientsDataEx",
// "LoadSGData", "SGPatientsClickEx", "sgAdviceExe1QelRowChangeEx"): a burst of filter
// changes or doctors' pushes loads once. Push messages arrive as form message type 3 and
// refresh only for changes of the doctor's workstation ("80601000"); the new-order message
// then goes to the host's push window.
//
// Settings live in [IhpNurParam] of the session's INI file, one key per control, and the
// copy hint under [COPYHINT] ISHINT. The order actions (check, copy, execute, stop...) and
// the cycle plan are seams left to their own features: the toolbar carries their actions,
// whose handlers those features give.
//
// Every id that enters SQL is checked: stay lists through CheckedIdList (bare only as a
// number list), line ids as single integers; the search text goes in quoted.

#include "modules/inpatient/orders/nurse/nurse_rules.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

#include "platform/vcl/currency.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class TkivDateRange;
class QGroupBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class TfQelPopupPane;
class TkivButtonedEdit;
class TkivCheckListBox;
class TkivComboEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;
class TkivTreeView;
class TQelDisplayGrid;

class TfNurseView : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kNurseMenu;
    static constexpr const char *kParamSection = "IhpNurParam";
    enum Tab { TabWait = 0, TabAdvice = 1, TabExe = 2, TabWhole = 3 };

    explicit TfNurseView(QWidget *parent = nullptr);
    ~TfNurseView() override;

    int GetFmMess(QObject *Sender, TQelfmMess &ReMess) override;

    // ---- left side ----
    QWidget *fldrLeft = nullptr;
    QGroupBox *grpInpPatVile = nullptr;
    TkivButtonedEdit *btnSearch = nullptr;
    QToolButton *btnMoreCon = nullptr; // the image of the left tab: opens pnlMoreCon
    TkivTabControl *Pgc = nullptr;
    TkivInputGrid *SGPatients = nullptr;
    TQelDisplayGrid *dG = nullptr;
    QWidget *pnlMoreCon = nullptr;
    TkivComboEdit *cbbWard = nullptr;
    TkivButtonedEdit *btezsDoc = nullptr, *btezsNur = nullptr;
    TkivCheckListBox *chkPatAdvice = nullptr;
    TkivStatusBar *SB = nullptr; // four panels, hidden in the form

    // ---- right side ----
    TkivTabControl *PC = nullptr;
    QStackedWidget *pages = nullptr;
    TkivInputGrid *sgAdvice0 = nullptr, *sgAdviceExe1 = nullptr, *sgAdviceExeList2 = nullptr;
    TkivInputGrid *SGCopyHstry = nullptr, *SGAdviceWhole = nullptr;
    QLabel *lblCopyHstry = nullptr;
    TkivComboEdit *cbbAdviceWait = nullptr, *cbbAdviceType = nullptr, *cbbAdvExeType = nullptr;
    TkivComboEdit *cbbAdviceWhole = nullptr;
    QComboBox *cbbAdviceTimeType = nullptr, *cbbListTimeType = nullptr, *cmbPY = nullptr;
    QDateTimeEdit *dtSWait = nullptr, *dtEWait = nullptr, *dtAdviceSdate = nullptr;
    QDateTimeEdit *dtAdviceEdate = nullptr, *dtSDate = nullptr, *dtEDate = nullptr;
    QDateTimeEdit *dtWhsdate = nullptr, *dtWhedate = nullptr;
    // Date presets of the four tabs; each fills the two edits after it.
    TkivDateRange *rgnNurWait = nullptr, *rgnNurAdvice = nullptr, *rgnNurExe = nullptr;
    TkivDateRange *rgnAdviceWhole = nullptr;
    QCheckBox *chkCopyToday = nullptr, *chkStopping = nullptr, *chkExeed = nullptr;
    QToolButton *btnUsage1 = nullptr, *btnUsage2 = nullptr;
    QWidget *pnlAdvice = nullptr; // usage panel: prescribing doctor and usage tree
    TkivButtonedEdit *bteExeDoc = nullptr;
    TkivTreeView *cmbUsg = nullptr, *cmbStates = nullptr;

    // ---- toolbar and menus ----
    TQelAction *act_Ihp_Add = nullptr, *act_Nur_CheckCancel = nullptr;
    TQelAction *act_Ihp_CheckAdvice = nullptr, *act_Ihp_RtnCheckAdvice = nullptr;
    TQelAction *act_Ihp_charge = nullptr, *act_Ihp_CopyExe = nullptr;
    TQelAction *act_Ihp_Terminate = nullptr, *act_Ihp_Advice_Exe = nullptr;
    TQelAction *act_ihp_NoExe = nullptr, *act_ihp_hint_all_mes = nullptr;
    TQelAction *act_RetryPrice = nullptr, *act_Ihp_AdvicePrint = nullptr;
    TQelAction *act_OtherPrint = nullptr, *act_Ihp_PatientRecord = nullptr;
    TQelAction *act_InOut = nullptr, *act_Emr = nullptr, *act_Temperature = nullptr;
    TQelAction *act_Died = nullptr;
    QToolButton *btnCheckCancel = nullptr, *btnCharge = nullptr, *btnCopy = nullptr;
    QToolButton *btnPrint = nullptr, *btnMessage = nullptr;
    QMenu *pmJoin = nullptr, *pmCpy = nullptr, *pmPrint = nullptr;
    QAction *NCopyHint = nullptr, *N2 = nullptr;

    // ---- window state ----
    QString m_sInid;
    bool m_isUpInid = true;
    QString m_sInidList;
    QString m_PatientID;
    int m_iPatsCount = 0;
    qel::inpatient::NurseModes m_modes;
    bool m_isTimePri = false;
    QString m_sPickUpTime;
    QString m_sAdviceDetailID;
    QString m_sCstUsgAdvType, m_sWstUsgAdvType;
    QString m_sAdvState;
    QString m_sOptseqID;
    QDateTime FDelYesterdayTime;

    // ---- operations ----
    void LoadPatientsDelayed();
    void RefreshDelayed();
    void LoadSGPatientsData();
    void SelectPatient();
    void LoadPatientInfo(const QString &inid);
    void PatientChecksChanged();
    void PCChange();
    void LoadSGData();
    void LoadCopyHistory();
    void ClearAdviceGrids(int rows);
    TkivInputGrid *CurrentGrid() const;
    // The stays the order lists show: the checked ones, else the current one.
    QString Selection() const;
    void ToggleGroupCheck(TkivInputGrid *grid, bool singleRow);
    QString GetAllAdvDtlIDs() const;
    QString GetCheckedExeIDs(TkivInputGrid *grid) const;
    void SetPrintMenuState();
    // Print type 0 design, 1 preview, 2 print; other: the "其它打印" dialog. Answers the
    // print code used (empty when nothing is printed) so that callers can tell.
    QString setPrint(int printType, bool other);
    // The push message query of a doctor's change.
    void QueryNewOrderMessage(bool fullMessage);
    QString ReadNurParam(const QString &key, const QString &def) const;
    void WriteNurParam(const QString &key, const QString &value);
    // Writes the planned stop of the line's group; false when refused or not written.
    bool WritePlannedStop(int row, const QString &value);

    // What the last setPrint handed to the print dialog.
    QString m_sPrintCode;
    QStringList m_printParams;
    // Server time source of the message query; tests fix it.
    std::function<QString()> ServerTime;

    // The group test of a tab: same sheet ("code") and group ("groupno"), both not empty;
    // on the execution tab also the same execution sheet ("execode").
    static std::function<bool(TkivInputGrid *, int, int)> GroupTest(int tab);
    // The button of a "周期" cell: the cycle-plan feature sets it (row of sgAdviceExe1).
    std::function<void(int row)> OnCyclePlan;
    // The cycle plan of a row's group (nurse_tactics.cpp): only with privilege 80133000 the
    // plan list opens to pick one; AssignCyclePlan writes the picked plan into every line of
    // the group (one transaction) and shows its id and name in the row.
    void SetAdviceTactics(int row);
    bool AssignCyclePlan(int row, const QString &planId);
    // "皮试" (nurse_skin_test.cpp): a press on a "psflag" cell of the execution list outside
    // the first column opens the skin-test dialog for the row's line when the flag is not
    // "0"; SkinTestEnter opens it in a mode (2 entry, 4 view) and refreshes after a save.
    TQelAction *act_Nur_Skt = nullptr;
    void SkinTestEnter(int row, int mode);
    // The nurse's charges (nurse_charges.cpp). "计价" checks the marked groups of
    // sgAdviceExe1 (only checked ones, state 1) and opens TfmNurInject; "删除计价项目" of
    // sgAdviceExe1's pop-up voids the current group's nurse charges; "重算价格" re-prices
    // the marked lines of one stay through the dialog "TfRetryPrice".
    QMenu *pmAdviceExe1 = nullptr;
    QAction *N_DelCharge = nullptr;
    // Whether the route of row's line has a charge scheme (T_Bas_Inject_Price).
    bool HasInjectPrice(int row);
    void ChargeGroups();
    bool DeleteChargeItems();
    bool RetryPrice();

    TfQelPopupPane *PopupPane() const { return FfQelPopupPane; }
    void ShowMoreConditions();

    // ---- the nurse's steps on the orders (nurse_actions_*.cpp) ----
    // Validates the marked lines of grid (a group is judged once, by its first marked row):
    // true when at least one was marked and none refused; ids then holds the accepted
    // order-line ids and m_sOptseqID the batch they were staged under. refused lists the
    // refused states ("2|5|6"; empty: none). On refusal message says why (shown as an
    // error hint when showMessage) and m_sOptseqID is cleared.
    bool CheckSelectedAdvices(TkivInputGrid *grid, QString &ids, bool showMessage,
                              const QString &refused, QString &message);
    // " ," + operator id + "," + a new key: the tail of every P_Ihp_DocNur_Advice call.
    QString GetProcSuffix();
    // Purges the staging tables unless that was done less than 0.8 day ago (by Now).
    bool DelYesterdayTempList();
    // The numbers of a delimited list in ascending order, joined with the separator.
    static QString SortRowNumbers(const QString &text, const QString &separator);
    // The copy's pre-checks: stock (flow parameters 52 and 6) and the copy-count prompt.
    bool CheckCopyStock(const QString &ids);
    bool CheckCongStock(const QString &key, const QString &dwh, const QString &zyDwh);
    bool CheckCopyTimes();
    // The execution's deposit check over the checked rows of sgAdviceExeList2: stays
    // becomes exactly the approved stays.
    bool CheckExeDeposit(QStringList &stays);
    // The laboratory hand-off of an executed batch; a failure is only shown.
    void SaveToLis(const QString &key, const QString &source);
    // Moves the not-executed lines of the executed sheets to new sheets, per stay.
    bool UpdateExeListCode(const QString &lines, const QString &sheets);
    // Clock of the staging purge; tests fix it.
    std::function<QDateTime()> Now;
    // Reservable stock after the last CheckCongStock, by "warehouse_item".
    QHash<QString, Currency> FDsCongstock;
    // The copy dialog the copy action opened last (a window of its own, owned here).
    std::unique_ptr<TQelForm> m_copyDialog;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildLayout();
    void wireEvents();
    void initControl();
    void restoreSettings();
    void applyModes();
    void wireSkinTestCells();
    void updateStatusPanels();
    bool openGrid(TkivInputGrid *grid, const QString &sql);
    void mergeGroups(TkivInputGrid *grid, int tab);
    void setTabCaption(TkivTabControl *tc, int index, const QString &text);
    void colourCell(TkivInputGrid *grid, int row, QPainter *canvas);
    void openRelated(qint64 privilege, bool needsPatient, int kind);
    void usageTreeChecked();
    void statesTreeChecked();
    void exeedChanged(bool restoring);
    // The four preset boxes with the edits they fill.
    struct NurseRange {
        TkivDateRange *range;
        QDateTimeEdit *from, *to;
    };
    QList<NurseRange> dateRanges() const;
    static void applyPreset(const NurseRange &r);
    void ensureDicts();
    void applyDialogGuards();
    // False when the window was freed while the hint ran queued events.
    bool progressHint(const QString &text);
    // The order actions' handlers (nurse_actions_*.cpp).
    void wireOrderActions();
    void wireCopyActions();
    void wireExecuteActions();
    void wirePlanAndSkinTestActions();
    void wireChargeActions();
    // One state change of the lines: the call, its log row, one transaction; then the
    // success hint, the refresh and, when announce, the "Ihp" push.
    bool runAdviceChange(const QString &call, const QString &ids, const QString &logText,
                         const QString &hint, bool announce);
    void openDoctorEntry(bool modify);
    void copyAdvices();
    void executeSheets();
    void deleteSheets();
    bool m_stagingPurged = false;

    TfQelPopupPane *FfQelPopupPane = nullptr;
    bool m_shown = false;
    bool m_restoring = false;
    bool m_opening = false;
    bool m_dictsOpened = false;
};

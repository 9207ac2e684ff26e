#pragma once
// TfIhpDocView ("住院医生工作站", privilege 80601000): the inpatient doctor's workstation.
// Seven pages (我的病人, 执行记录, 医嘱记录, the three order pages of the advanced mode and
// the single order page of the simple mode), the patient header and search on the left,
// the history and favourites folder on the right of the order pages, the fee classes at the
// bottom and a five-panel status bar (doctor rule, entry mode, warehouses, hints).
//
// Opening: the factory calls initFm, which refuses (false) when a pricing or dispensing
// warehouse is missing; then the lookups, the patient list (cards or list), the page mode
// ("ZYTocalculateType") and the default-usage rule ("ZYDefaultType"); the first card is
// picked. The user's choices live in the settings file under [IhpDocParam] and are
// restored while m_Events is set, which keeps the handlers from reloading.
//
// The order entry grids and saving belong to later windows' code: the grids start empty
// with their dictionaries (the page switch opens them once). The order list, the execution
// records and the actions on ticked order lines are in order_list.cpp.
// Dialogs of other features (TfApplyLeavHospital, TfHospitalPatient, TfPatientRecord,
// TfIhpDiedEdit) come through the dialog registry; windows of other modules through the
// host (message types 8 and 301).

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QToolButton;
class TConnector;
class TkivButtonedEdit;
class TkivCheckListBox;
class TkivDateRange;
class TkivDateTimeEdit;
class TkivInputGrid;
class TqelMap;
class TkivRadioGroup;
class TkivStatusBar;
class TqelButtonGroup;
class TQelDisplayGrid;

namespace qel::inpatient
{
class TDocOrderEntry;
class TDocOrderSources;
// The actions the page switch turns on and off, by page (before the user's rights): the
// list actions, the entry actions, the fee return, "成组"/"解组" and "设置" (page 0 only
// with the list shown).
struct DocPageActions {
    bool listActions;  // 修改, 撤消, 打印, 停止, 撤销停止, 校对, 撤销校对
    bool entryActions; // 保存, 编辑
    bool refund;       // 退费
    bool group;        // 成组, 解组
    bool columns;      // 设置
};
DocPageActions DocViewPageActions(int page, bool listShown);
// The status text of the entry mode and the default-usage rule ("【高级模式】用法用量跟随：
// 基础资料设定").
QString DocViewModeText(int calculateType, int defaultType);
} // namespace qel::inpatient

class TfIhpDocView : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kDoctorMenu;
    static constexpr qint64 kPatientID = qel::inpatient::ids::kDoctorPatient;
    static constexpr qint64 kRefreshID = qel::inpatient::ids::kDoctorRefresh;
    static constexpr qint64 kShowColID = qel::inpatient::ids::kDoctorShowCol;
    static constexpr qint64 kPatientRecordID = qel::inpatient::ids::kPatientRecord;
    static constexpr qint64 kOutHospitalID = qel::inpatient::ids::kDoctorRefund;

    // Page indexes of PC.
    enum Page { pgPatients = 0, pgExe, pgAdvice, pgWst, pgCst, pgAll, pgNewAdvice };

    explicit TfIhpDocView(QWidget *parent = nullptr);
    ~TfIhpDocView() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    int GetFmMess(QObject *Sender, TQelfmMess &ReMess) override;

    // ---- controls ----
    QTabWidget *PC = nullptr;
    TqelButtonGroup *btgCard = nullptr;
    // The patients as a list: made when the list is first chosen (null until then).
    TkivInputGrid *SGPatients = nullptr;
    QStackedWidget *pnlPatients = nullptr; // pnlCard / pnlSg
    TkivRadioGroup *rgpLstorCard = nullptr, *rgOrder = nullptr, *rgRange = nullptr;
    QComboBox *cbbSearchType = nullptr, *cbWard = nullptr;
    TkivButtonedEdit *btnsearch = nullptr;
    QToolButton *btnPatMore = nullptr;
    QWidget *pnlPatMore = nullptr;
    QCheckBox *chkPatchg = nullptr;
    TkivInputGrid *sgAdviceExe = nullptr, *sgAdvice = nullptr, *SGrrexedetail = nullptr;
    QCheckBox *chkAllPatExe = nullptr, *chkAllPatAdv = nullptr; // "所有病人"
    TkivCheckListBox *chkBoxLong = nullptr, *ckListState = nullptr, *lstsg1options0 = nullptr;
    QComboBox *cbbexetype = nullptr, *cbbrrstate = nullptr, *cbbrrtype = nullptr, *cbbTV = nullptr;
    // The order pages' grids, made with their pages the first time anything asks for one:
    // the window opens on its patients.
    TkivInputGrid *sgWST() const { return orderGrids()[0]; }
    TkivInputGrid *sgCst() const { return orderGrids()[1]; }
    TkivInputGrid *sgAll() const { return orderGrids()[2]; }
    TkivInputGrid *sgNewAdvice() const { return orderGrids()[3]; }
    // The order grids made so far (none, or all four): clearing and asking about lines need
    // not make them.
    QList<TkivInputGrid *> madeOrderGrids() const;
    TkivInputGrid *SGFeeClass = nullptr;
    QWidget *pnlDoc = nullptr, *pnlBottom = nullptr, *fldrRight = nullptr;
    // The right-hand folder of the order pages (history, favourites), with the item
    // description under it: made with the order entry or when asked for.
    QTabWidget *pcAdvEx();
    TkivButtonedEdit *bteDoc = nullptr, *bteReason = nullptr;
    TQelDisplayGrid *dG = nullptr;
    QTextEdit *reZD = nullptr;
    TkivButtonedEdit *edtSearch = nullptr;
    TkivCheckListBox *lstSearch = nullptr; // 拼音, 五笔, 卡号, 姓名, 住院号
    QLabel *MemoHint = nullptr;
    QLabel *lblBaby = nullptr;
    // The order reason's caption; its box (bteReason) is made only where flow parameter 66
    // asks for a reason.
    QLabel *lblReason = nullptr;
    QComboBox *cbBaby = nullptr; // 处方对象
    QComboBox *cePatienttype = nullptr;
    TkivStatusBar *SB = nullptr;
    QMenu *pmPatients = nullptr, *pmJoin = nullptr, *pmyb = nullptr, *pmSave = nullptr;
    QToolButton *btnSave = nullptr, *btnInterface = nullptr, *btnNew = nullptr;

    // ---- actions the base has no names for ----
    TQelAction *act_New = nullptr, *act_Ihp_Check = nullptr, *act_Ihp_UnCheck = nullptr;
    TQelAction *act_Ihp_Patient = nullptr, *act_Ihp_Refund = nullptr;
    TQelAction *act_Group = nullptr, *act_UnGroup = nullptr, *act_Stop = nullptr;
    TQelAction *act_UnStop = nullptr, *act_Ihp_PatientRecord = nullptr;
    TQelAction *act_Inp_SaveAndSub = nullptr, *act_ReCalcPrice = nullptr;
    TQelAction *act_DiedEdit = nullptr, *act_CaseHistory = nullptr, *act_InOut = nullptr;
    TQelAction *act_IhpRefundWindow = nullptr;
    QAction *miPick = nullptr, *miView = nullptr, *miAdvice = nullptr, *miExe = nullptr;
    QAction *miWst = nullptr, *miCst = nullptr, *miAll = nullptr, *miNew = nullptr;
    QAction *miSeparator = nullptr;

    // ---- window state ----
    QString m_Deptid, m_DeptName, m_DocId, m_DocName;
    QString m_sPatientID, m_sPatName, m_sInid, m_sAdviceID, m_sTS;
    bool m_isDocLimit = true, m_isDocTermi = false, m_isDocChk = false;
    int m_iOpt = 1;
    int m_iMZTocalculateType = 1, m_iMZDefaultType = 1, m_iCongStock52 = 0;
    QString m_sWstDwhid, m_sWstDwhName, m_sCstDwhid, m_sCstDwhName;
    QString m_sDispenDwh, m_sDispenDwhName;
    bool m_isTimePri = false;
    QString m_sCfgHint;
    bool m_Events = false;
    int m_iFirstTime[101] = {};
    // What the status bar's panel 0 says about the prescribing doctor.
    QString m_sDocRule;

    // ---- operations ----
    bool setDespenDwh();
    void initControl();
    bool loadPatients();
    void PCChange();
    void pickPatient();
    // Clears the order grids before the patient changes (see the clear-on-change rule).
    void clearOnPatientChange();
    bool isSGModified() const;
    void SGClear();
    bool ShowPatientHeader(const QString &inid);
    void LoadPatientDoctorAndDiagnosis(const QString &inid);
    // The doctor chosen in bteDoc prescribes: the sheet's doctor and department, the status
    // text and the insurer's pre-check of the doctor.
    void ChooseDoctor();
    void resetFirstTime();
    TkivInputGrid *getEditSG() const;
    TkivInputGrid *getPageSG() const;
    QString ReadDocParam(const QString &key, const QString &def) const;
    // A remembered choice among count: 0 when none is kept or it is out of range.
    int ReadDocIndex(const QString &key, int count) const;
    void WriteDocParam(const QString &key, const QString &value);
    void RestoreDocParams();
    // The patient search's SQL for a typed text; empty when the template cannot be built.
    QString SearchSql(const QString &text) const;
    // Shows "<stay> <name>" of the current patient in the patient search, its value the
    // stay; no search runs for it.
    void ShowStayInSearch();
    // The stay chosen in the search (or any other way that gives a stay, patient and name).
    void ChooseStay(const QString &inid, const QString &patientId, const QString &name);
    void showPage(int page);
    // The two list pages (执行记录, 医嘱记录) and their controls are made the first time a page
    // or an action needs them: the window opens on its patients. Until then their control
    // pointers are null.
    void ensureListPages();
    // The patients' list grid, made on first use.
    TkivInputGrid *patientGrid();
    // The wards of the patient list's condition panel, read once when it first opens.
    void fillWards();

    void act_RefreshExecute(QObject *Sender);
    void act_AddExecute(QObject *Sender);
    void act_NewExecute(QObject *Sender);
    void act_Ihp_PatientExecute(QObject *Sender);
    void act_Ihp_PatientRecordExecute(QObject *Sender);
    void ac_Ihp_OutHospitalExecute(QObject *Sender);
    void act_DiedEditExecute(QObject *Sender);
    void ac_ShowColExecute(QObject *Sender);
    // The examination request of an order line (the host's window 82101002, message 301);
    // false when nothing opened (the hint says why).
    bool OpenExamRequest(const QString &lineId, const QString &itemId);
    // The report viewer of an order line (the host's window 82101030), shown modally.
    bool OpenReportViewer(const QString &lineId);
    // The host's interface menu item: its settings ("|"-separated name=value pairs, host
    // message 14) name "ConnectNO"; the insurance connector of the stay's patient type gets
    // the operator, the stay, the sheet and the entry row's item, then is called with that
    // number. Answers the connector's answer, or nothing when it was not called.
    std::optional<int> RunInterfaceMenuItem(QAction *item);
    // How the workstation reaches the insurance connector of a patient type; unset, the
    // connector its code row (class 15) names is opened as the admission opens it.
    static inline std::function<TConnector *(TQelForm *form, const QString &patientType)>
        OpenYbConnector;

    // ---- order list, execution records and the actions on order lines ----
    // (order_list.cpp) The lists load their templates ("adviceDetail"/"fm",
    // "fmIhpExeList"/"fm") with the filters below and merge sheets and groups; the ticked
    // order lines are kept in m_sAdvIDLineMap (key line id, value "<state>|<row>"). Each
    // action holds its event lock, so a second click while one runs sends nothing.
    TkivDateRange *rgnAdvice = nullptr, *rgnExe = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr, *dtEDate = nullptr;
    TkivDateTimeEdit *dtExeStart = nullptr, *dtExeEdate = nullptr;
    QWidget *pnlMoreDate = nullptr, *pnlPopExe = nullptr;
    QToolButton *btnMoreDate = nullptr, *btnExcuteMore = nullptr;
    TkivButtonedEdit *btnAdviceSearch = nullptr, *btnExeSearch = nullptr;
    TkivRadioGroup *rdgorder = nullptr, *rdgExeOrder = nullptr;
    TQelAction *ac_Ihp_Invalid = nullptr; // "作废"
    QAction *miOtherPrint = nullptr;      // "其它打印"
    // The order list's menu: "修改", "生成新单" (the ticked lines into a new sheet) and
    // "调用处方" (the current row's whole sheet into a new sheet).
    TQelAction *act_Ihp_CallItems = nullptr, *act_Ihp_CallWhole = nullptr;
    QMenu *pmAdvice = nullptr;
    QLabel *lblExeDetail = nullptr; // "医嘱执行记录（n）次"
    std::unique_ptr<TqelMap> m_sAdvIDLineMap;
    QString m_sOptseqID;
    static constexpr qint64 kDeleteID = qel::inpatient::ids::kDoctorDelete;
    static constexpr qint64 kRefundID = qel::inpatient::ids::kDoctorRefund;
    static constexpr qint64 kStopID = qel::inpatient::ids::kDoctorStop;
    static constexpr qint64 kCheckID = qel::inpatient::ids::kDoctorCheck;
    static constexpr qint64 kPrintID = qel::inpatient::ids::kDoctorPrint;
    static constexpr qint64 kUnStopID = qel::inpatient::ids::kDoctorUnstop;
    static constexpr qint64 kUnCheckID = qel::inpatient::ids::kNurseUncheck;
    static constexpr qint64 kNewID = qel::inpatient::ids::kDoctorNew;
    static constexpr qint64 kModifyID = qel::inpatient::ids::kDoctorModify;
    static constexpr qint64 kSaveID = qel::inpatient::ids::kDoctorSave;
    bool loadAdviceList();
    bool loadExeList();
    // Searches the list of the current page below its current row; false when nothing
    // was searched or found (the hint says so).
    bool findNextAdvice();
    // Rebuilds the line map from the ticked rows of the order list.
    void rebuildAdvLineMap();
    // Opens the sheet of the order list's current row: 2 to change it, 3 to copy it whole,
    // 4 to copy the ticked lines; false (the hint says why) when nothing was opened.
    bool calAdvice(int mode);
    // The execution records of the order list's current line into SGrrexedetail, counted
    // in the caption above it.
    bool loadExeDetail();
    void act_Ihp_CheckExecute(QObject *Sender);
    void act_Ihp_RtnCheckAdviceExecute(QObject *Sender);
    void act_Ihp_TerminateExecute(QObject *Sender);
    void act_Ihp_Terminate_BackExecute(QObject *Sender);
    void delSelAdvice(QObject *Sender);
    void ac_Ihp_InvalidExecute(QObject *Sender);
    void act_Ihp_ReturnExecute(QObject *Sender);
    void act_Ihp_AdvicePrintExecute(QObject *Sender);
    void otherPrint();

    // The order entry: grid rules, herbal header, fee classes and grid tools (a child of the
    // window), made the first time an order page shows or a sheet is loaded or saved, after
    // initFm has the warehouses: the window opens on its patients. Null until then.
    qel::inpatient::TDocOrderEntry *m_entry = nullptr;
    void ensureOrderEntry();
    // Favourites, history and prescriptions of the right-hand folder: made the first time an
    // order page shows (null until then), the window opens on its patients.
    qel::inpatient::TDocOrderSources *m_sources = nullptr;
    void ensureOrderSources();

protected:
    bool FormKeyDown(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void buildLayout();
    void bindHandlers();
    void applyPageMode();
    void setListOrCard(bool reapply);
    void cardMenu(const QPoint &viewportPos);
    void openHostWindow(qint64 privilegeId, const QString &value301);
    void InitInterfaceMenu();
    TConnector *openPatientTypeConnector();
    bool m_shown = false;
    bool m_entryDue = false; // initFm passed: the entry may be made
    QWidget *m_tsExe = nullptr, *m_tsAdvice = nullptr;
    std::array<QWidget *, 4> m_orderPages{};
    QTabWidget *m_pcAdvEx = nullptr;
    void ensureRightPanel();
    std::array<TkivInputGrid *, 4> m_orderGrids{};
    const std::array<TkivInputGrid *, 4> &orderGrids() const;
    void buildOrderPages();
    bool m_listStateDue = false; // the settings were restored: a late build takes them too
    void buildListPages();
    void initListPageState();
    bool m_listLoadedOnce = false;
    void buildOrderList();
    // The order list's ticks, colours, request button, menu and execution records.
    void wireOrderList();
    void queueExeDetail();
    // The filters and panels of both lists, made at the first load of either.
    void ensureOrderListControls();
    bool orderListKey(QKeyEvent *e);
};

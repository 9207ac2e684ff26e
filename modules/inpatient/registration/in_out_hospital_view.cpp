/*
 * Runs the inpatient admission and discharge board. A ward tree on the left drives a waiting list,
 * with tabs for waiting admission and waiting discharge, and a search. The right side shows beds
 * either as a card board or as a grid with a fee-detail panel, plus a summary grid for the chosen
 * stay. Each action opens a lent dialog through runDialog. While the dialog is open, runDialog
 * clears m_isUpInid so that reloads triggered by it cannot replace m_sInid. Afterwards,
 * afterAction and Reselect find the stay again by its id. m_bInit silences the change handlers
 * while settings are restored, and the free functions at the top decide whether bed allotment and
 * insurer operations are refused.
 */
#include "modules/inpatient/registration/in_out_hospital_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/card_board.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/form_messages.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/error_form.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "modules/inpatient/form_table.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/registration/annul.h"
#include "modules/inpatient/registration/baby_register.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/radio_group.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/radio_group.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/sysutils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::inpatient
{

// Returns an empty string when bed allotment may go on, otherwise the hint to show. The checks run
// in a fixed order: discharged state "4" first, then both roles missing, then the doctor, then the
// nurse. For example, with nurseRequired true, zsdocid "12" and nurid "0", the doctor counts as
// assigned and the nurse does not, so the nurse-only message is returned.
QString AllotBedRefusal(const QString &state, const QString &zsdocid, const QString &nurid,
                        const QString &name, bool nurseRequired)
{
    if (state.trimmed() == QLatin1String("4"))
        return QStringLiteral("已出院的病人，不能进行分床！");
    // An id counts as assigned only when its trimmed text is neither empty nor "0", so a blank
    // column and a zero id both mean nobody is assigned.
    auto assigned = [](const QString &id) {
        const QString t = id.trimmed();
        return !t.isEmpty() && t != QLatin1String("0");
    };
    const bool doctor = assigned(zsdocid), nurse = assigned(nurid);
    const QString head = QStringLiteral("请先修改住院登记信息,给病人【") + name.trimmed();
    // This is tested before the single-role cases so that one message names both missing roles.
    // When nurseRequired is false, a missing nurse never causes a refusal, and only the doctor is
    // checked.
    if (nurseRequired && !doctor && !nurse)
        return head + QStringLiteral("】分配经治医生和责任护士");
    if (!doctor)
        return head + QStringLiteral("】分配经治医生");
    if (nurseRequired && !nurse)
        return head + QStringLiteral("】分配责任护士");
    return QString();
}

// Text that fails to parse is compared as a default-constructed Currency. For example, deposit
// "abc" against alert "100" compares Currency() with 100. The bed grid's two drawing hooks use
// this result to paint the usable deposit red.
bool DepositBelowAlert(const QString &deposit, const QString &alert)
{
    Currency d, a;
    if (!Currency::tryParse(deposit.trimmed(), d))
        d = Currency();
    if (!Currency::tryParse(alert.trimmed(), a))
        a = Currency();
    return d < a;
}

// States 0 and 1 allow the insurer modify, and 2 and 3 are refused as settled. Every other value
// is refused as not an insured patient. That includes -1, which act_YbExecute passes when the stay
// has no insurer row or the state is not a number.
QString InsuranceModifyRefusal(int ybState)
{
    if (ybState == 0 || ybState == 1)
        return QString();
    if (ybState == 2 || ybState == 3)
        return QStringLiteral("病人已结算，不能修改医保登记");
    return QStringLiteral("该病人不是医保病人");
}

// Cancelling is stricter than modifying: only state 0 passes. State 1 asks for the uploaded
// prescriptions to be cancelled first, and states 2 and 3 ask for the settlement to be undone
// first.
QString InsuranceCancelRefusal(int ybState)
{
    switch (ybState) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("处方已上传，请先撤销处方");
    case 2:
    case 3:
        return QStringLiteral("处方已结算，请先撤销结算，再撤销处方");
    default:
        return QStringLiteral("该病人不是医保病人");
    }
}

// Maps a fee tab to its print template code. Tabs 0, 1, 5 and 6 have fixed codes. Any other tab
// uses its own app code with "Print" appended, so a tab whose code is "abc" prints with
// "abcPrint".
QString FeeTabPrintCode(int tabIndex, const QString &tabCode)
{
    switch (tabIndex) {
    case 0:
        return QStringLiteral("IhpFeeListPrint");
    case 1:
        return QStringLiteral("IhpFeeSumListPrint");
    case 5:
        return QStringLiteral("IhpBedChgPrint");
    case 6:
        return QStringLiteral("IhpHlChgPrint");
    default:
        return tabCode + QStringLiteral("Print");
    }
}

} // namespace qel::inpatient

using namespace qel::inpatient;

namespace
{
// The ini section where this window stores its bed filter, its order, its search type and the
// index of the chosen ward between sessions.
const char kInhParam[] = "InhParam";
// The app-detail id whose text gives the card board's layout. initFm refuses to open the window
// when that text is empty.
const char kCardSet[] = "fInOutHospitalView_cardset";
// The app code for the bed grid's column dictionary and for the SQL templates "card",
// "WaitInHospital", "WaitOutHospital" and "InOutSearchFlag".
const char kAppCode[] = "fInOutHospitalView";
// The app code whose enabled t_sys_app_detail rows become the fee tabs. Each row's code also names
// that tab's SQL template and column dictionary.
const char kFeeAppCode[] = "OutHospitalBalance_MX";

// Adds a list-style tool button bound to the action. The button is returned so that the
// constructor can keep the ones whose default action or visibility changes later: btnAllotBed,
// btnOutHospital, btnBaby and btnTable.
QToolButton *registerButton(QToolBar *bar, const char *name, QAction *action)
{
    auto *b = ListToolButton(bar, name, action);
    bar->addWidget(b);
    return b;
}

// Reads one key of the kInhParam section from the session ini, falling back to def when the key is
// absent.
QString readInh(const QString &key, const QString &def)
{
    return GetQelParam()->qelIni()->readIni(QLatin1String(kInhParam), key, def);
}

} // namespace

// Builds the actions, the toolbar, the two-sided splitter and the context menus, and wires every
// handler. Only then, with m_bInit set, does it read the session settings, so that their change
// signals run no search. The ward tree and the stored filter choices are loaded later, in initFm.
TfInOutHospitalView::TfInOutHospitalView(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fInOutHospitalView"));
    setWindowTitle(QStringLiteral("入出管理"));
    resize(1180, 720);

    act_Ihp_patient = new TQelAction(QStringLiteral("act_Ihp_patient"), QStringLiteral("病人信息"),
                                     QKeySequence(Qt::CTRL | Qt::Key_T), this);
    act_Ihp_Desipot = new TQelAction(QStringLiteral("act_Ihp_Desipot"), QStringLiteral("押金"),
                                     QKeySequence(Qt::CTRL | Qt::Key_M), this);
    act_Ihp_Annul = new TQelAction(QStringLiteral("act_Ihp_Annul"), QStringLiteral("撤销住院"),
                                   QKeySequence(Qt::CTRL | Qt::Key_X), this);
    act_Ihp_baby = new TQelAction(QStringLiteral("act_Ihp_baby"), QStringLiteral("婴儿登记"),
                                  QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B), this);
    act_Yb_cancel = new TQelAction(QStringLiteral("act_Yb_cancel"), QStringLiteral("登记撤销"),
                                   QKeySequence(), this);
    act_Yb_Modify = new TQelAction(QStringLiteral("act_Yb_Modify"), QStringLiteral("登记修改"),
                                   QKeySequence(), this);
    act_Add->setText(QStringLiteral("登记"));
    act_Add->setToolTip(QStringLiteral("新增待入院病人"));
    act_Modify->setText(QStringLiteral("住院修改"));
    ac_Ihp_Nurse->setText(QStringLiteral("护理"));
    ac_Ihp_Nurse->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    ac_Ihp_AllotBed->setText(QStringLiteral("分床"));
    ac_Ihp_AllotBed->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    ac_Ihp_OutHospital->setText(QStringLiteral("出院"));
    ac_Ihp_OutHospital->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    ac_Ihp_Recall->setText(QStringLiteral("召回"));
    ac_Ihp_Recall->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    ac_Ihp_Dept_Accept->setText(QStringLiteral("接收"));
    ac_Ihp_Dept_repulse->setText(QStringLiteral("拒绝"));
    ac_ShowCol->setShortcut(QKeySequence(Qt::Key_F11));
    // These are the actions that change a stay, so each is marked with setWrites(true). View,
    // print, refresh and column-setting actions are left out.
    for (TQelAction *a :
         {act_Add, act_Modify, ac_Ihp_Nurse, ac_Ihp_AllotBed, ac_Ihp_OutHospital, ac_Ihp_Recall,
          act_Ihp_Desipot, act_Ihp_Annul, act_Ihp_baby, act_Yb_cancel, act_Yb_Modify})
        a->setWrites(true);

    auto *layout = NewListFormLayout(this);
    QToolBar *bar = NewWideToolBar(this);
    registerButton(bar, "btnAdd", act_Add);
    registerButton(bar, "btnModify", act_Modify);
    registerButton(bar, "btnPatient", act_Ihp_patient);
    btnAllotBed = registerButton(bar, "btnAllotBed", ac_Ihp_AllotBed);
    registerButton(bar, "btnNurse", ac_Ihp_Nurse);
    btnOutHospital = registerButton(bar, "btnOutHospital", ac_Ihp_OutHospital);
    registerButton(bar, "btnRecall", ac_Ihp_Recall);
    registerButton(bar, "btnDeposit", act_Ihp_Desipot);
    registerButton(bar, "btnAnnul", act_Ihp_Annul);
    btnBaby = registerButton(bar, "btnBaby", act_Ihp_baby);
    // The interface button carries a menu holding the insurer modify and cancel actions rather
    // than a single action. It is the only toolbar button whose tag is set here; the actions' tags
    // are set in initFm.
    btnInterface = new QToolButton(bar);
    btnInterface->setObjectName(QStringLiteral("btnInterface"));
    btnInterface->setText(QStringLiteral("接口"));
    btnInterface->setPopupMode(QToolButton::InstantPopup);
    pmInterface = new QMenu(btnInterface);
    pmInterface->addAction(act_Yb_Modify);
    pmInterface->addAction(act_Yb_cancel);
    btnInterface->setMenu(pmInterface);
    SetComponentTag(btnInterface, kInterfaceID);
    bar->addWidget(btnInterface);
    btnTable = registerButton(bar, "btnTable", ac_Ihp_Table);
    registerButton(bar, "btnPrint", act_Print);
    registerButton(bar, "btnPreview", act_PrintPreview);
    registerButton(bar, "btnSet", ac_ShowCol);
    registerButton(bar, "btnRefresh", act_Refresh);
    registerButton(bar, "btnClose", act_Close);
    layout->addWidget(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splMain"));
    auto *left = new QWidget(split);
    left->setMinimumWidth(220);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    // The tree reads its rows through the columns ID, PID and Name, and rows whose parent is "-1"
    // are the top nodes. setWardidListTV and LoadWardTree rely on the first top node holding the
    // wards as its children.
    TV = new TkivTreeView(left);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelIDName(QStringLiteral("ID"));
    TV->setQelParentName(QStringLiteral("PID"));
    TV->setQelTextName(QStringLiteral("Name"));
    TV->setQelRootID(QStringLiteral("-1"));
    TV->setQelCheckBox(false);
    leftLayout->addWidget(TV, 2);
    btnInOutHosSeach = new TkivButtonedEdit(left);
    btnInOutHosSeach->setObjectName(QStringLiteral("btnInOutHosSeach"));
    btnInOutHosSeach->setToolTip(QStringLiteral("卡号，住院号，姓名(拼音，五笔)，床号"));
    btnInOutHosSeach->setPlaceholderText(btnInOutHosSeach->toolTip());
    leftLayout->addWidget(btnInOutHosSeach);
    // Tab 0 is the waiting-admission list and tab 1 the waiting-discharge list. Many handlers
    // branch on TabIndex() == 0, and ShowStay takes the index as its source.
    TC = new TkivTabControl(left);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setTabs({QStringLiteral("待入院"), QStringLiteral("待出院")});
    TC->setFixedHeight(26);
    leftLayout->addWidget(TC);
    SG = new TkivInputGrid(left);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    leftLayout->addWidget(SG, 3);

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 2, 2, 2);
    lblBeds = new QLabel(QStringLiteral("病区床位："), right);
    lblBeds->setObjectName(QStringLiteral("lblBeds"));
    rightLayout->addWidget(lblBeds);
    auto *filters = new QWidget(right);
    auto *filterLayout = new QHBoxLayout(filters);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    // Item 0 shows empty beds, item 1 occupied beds and item 2 all beds. SearchBeds turns these
    // into the template parameters state "0", state "1" or stateflag "1".
    rdChk = new TkivRadioGroup(filters);
    rdChk->setObjectName(QStringLiteral("rdChk"));
    rdChk->setColumns(3);
    rdChk->setItems({QStringLiteral("空床"), QStringLiteral("占用"), QStringLiteral("全部")});
    rdChk->setFixedSize(200, 30);
    filterLayout->addWidget(rdChk);
    // Item 0 orders the beds by bed, item 1 by name. SearchBeds passes "1" only for item 1 and "0"
    // otherwise.
    rgOrder = new TkivRadioGroup(filters);
    rgOrder->setObjectName(QStringLiteral("rgOrder"));
    rgOrder->setColumns(2);
    rgOrder->setItems({QStringLiteral("床位"), QStringLiteral("姓名")});
    rgOrder->setFixedSize(130, 30);
    filterLayout->addWidget(rgOrder);
    filterLayout->addStretch(1);
    rightLayout->addWidget(filters);
    filters = new QWidget(right);
    filterLayout = new QHBoxLayout(filters);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    cbbSearchType = new QComboBox(filters);
    cbbSearchType->setObjectName(QStringLiteral("cbbSearchType"));
    filterLayout->addWidget(cbbSearchType);
    lblRegister = new QLabel(QStringLiteral("医保:"), filters);
    filterLayout->addWidget(lblRegister);
    // Item 0 ("all") adds no filter. Items 1 and 2 pass their own text as the template parameter
    // "register", and only while the combo is shown.
    kivregister = new QComboBox(filters);
    kivregister->setObjectName(QStringLiteral("kivregister"));
    kivregister->addItems(
        {QStringLiteral("全部"), QStringLiteral("已登记"), QStringLiteral("未登记")});
    filterLayout->addWidget(kivregister);
    chkDate = new QCheckBox(QStringLiteral("当天入院"), filters);
    chkDate->setObjectName(QStringLiteral("chkDate"));
    filterLayout->addWidget(chkDate);
    btnsearch = new TkivButtonedEdit(filters);
    btnsearch->setObjectName(QStringLiteral("btnsearch"));
    btnsearch->setMinimumWidth(140);
    filterLayout->addWidget(btnsearch, 1);
    rightLayout->addWidget(filters);

    // Page 0 is the card board and page 1 is the vertical splitter that holds the bed grid over
    // the fee panel. ToggleView switches between them by m_IsSGView.
    pages = new QStackedWidget(right);
    btgCard = new TqelButtonGroup(pages);
    btgCard->setObjectName(QStringLiteral("btgCard"));
    pages->addWidget(btgCard);
    auto *listPage = new QSplitter(Qt::Vertical, pages);
    listPage->setObjectName(QStringLiteral("pnlList"));
    SGbtg = new TkivInputGrid(listPage);
    SGbtg->setObjectName(QStringLiteral("SGbtg"));
    SGbtg->setQelRowSelect(true);
    pnlFee = new QWidget(listPage);
    pnlFee->setObjectName(QStringLiteral("pnlFee"));
    auto *feeLayout = new QVBoxLayout(pnlFee);
    feeLayout->setContentsMargins(0, 0, 0, 0);
    auto *feeBar = new QWidget(pnlFee);
    auto *feeBarLayout = new QHBoxLayout(feeBar);
    feeBarLayout->setContentsMargins(0, 0, 0, 0);
    TCDetail = new TkivTabControl(feeBar);
    TCDetail->setObjectName(QStringLiteral("TCDetail"));
    TCDetail->setFixedHeight(26);
    feeBarLayout->addWidget(TCDetail, 1);
    chk1 = new QCheckBox(QStringLiteral("日期:"), feeBar);
    chk1->setObjectName(QStringLiteral("chk1"));
    feeBarLayout->addWidget(chk1);
    dtSDate1 = new QDateTimeEdit(feeBar);
    dtSDate1->setObjectName(QStringLiteral("dtSDate1"));
    dtSDate1->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dtEDate1 = new QDateTimeEdit(feeBar);
    dtEDate1->setObjectName(QStringLiteral("dtEDate1"));
    dtEDate1->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    feeBarLayout->addWidget(dtSDate1);
    feeBarLayout->addWidget(dtEDate1);
    feeLayout->addWidget(feeBar);
    SGDetail = new TkivInputGrid(pnlFee);
    SGDetail->setObjectName(QStringLiteral("SGDetail"));
    SGDetail->setQelRowSelect(true);
    feeLayout->addWidget(SGDetail, 1);
    pages->addWidget(listPage);
    rightLayout->addWidget(pages, 1);
    // The summary of the chosen stay, filled by LoadStaySummary in ShowStay and cleared there when
    // no stay is chosen. summaryName reads the patient's name back from it.
    dG = new TQelDisplayGrid(right);
    dG->setObjectName(QStringLiteral("dG"));
    dG->setqeliCols(4);
    dG->setqeliHideCount(9);
    dG->setMinimumHeight(90);
    dG->setMaximumHeight(110);
    rightLayout->addWidget(dG);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setSizes({300, 880});
    layout->addWidget(split, 1);

    // Panel 1 shows the operator (InOutHint) and panel 3 the outcome of the last action. Panel 2
    // is handed to RouteListHints below.
    sbMain = AddListStatusBar(this, layout, "sbMain", {200, 360, 200, 360});

    // pmWaitIn pops up over the waiting list on tab 0 and pmWaitOut on tab 1. pmCard pops up over
    // cards and bed-grid rows. All of them are opened from eventFilter on a right click.
    pmWaitIn = new QMenu(this);
    pmWaitIn->setObjectName(QStringLiteral("pmWaitIn"));
    pmWaitIn->addAction(ac_Ihp_AllotBed);
    pmWaitIn->addAction(act_Ihp_Annul);
    pmWaitOut = new QMenu(this);
    pmWaitOut->setObjectName(QStringLiteral("pmWaitOut"));
    pmWaitOut->addAction(ac_Ihp_Recall);
    pmCard = new QMenu(this);
    pmCard->setObjectName(QStringLiteral("pmCard"));
    TQelFormEx::BindMenuItem(pmCard->addAction(QStringLiteral("护理等级")), ac_Ihp_Nurse);
    pmCard->addAction(act_Ihp_patient);
    TQelFormEx::BindMenuItem(pmCard->addAction(QStringLiteral("申请出院")), ac_Ihp_OutHospital);

    SG->Loaded();
    SGbtg->Loaded();
    SGDetail->Loaded();
    TV->Loaded();
    btnInOutHosSeach->Loaded();
    btnsearch->Loaded();
    // The filters sit on the viewports, not on the grids, because that is where the mouse events
    // arrive. eventFilter compares `watched` against these same viewports.
    SG->viewport()->installEventFilter(this);
    SGbtg->viewport()->installEventFilter(this);
    btgCard->viewport()->installEventFilter(this);

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Ihp_patient->OnExecute = [this](QObject *s) { act_Ihp_patientExecute(s); };
    ac_Ihp_AllotBed->OnExecute = [this](QObject *s) { ac_Ihp_AllotBedExecute(s); };
    ac_Ihp_Nurse->OnExecute = [this](QObject *s) { ac_Ihp_NurseExecute(s); };
    ac_Ihp_OutHospital->OnExecute = [this](QObject *s) { ac_Ihp_OutHospitalExecute(s); };
    ac_Ihp_Recall->OnExecute = [this](QObject *s) { ac_Ihp_RecallExecute(s); };
    act_Ihp_Desipot->OnExecute = [this](QObject *s) { act_Ihp_DesipotExecute(s); };
    act_Ihp_Annul->OnExecute = [this](QObject *s) { act_Ihp_AnnulExecute(s); };
    act_Ihp_baby->OnExecute = [this](QObject *s) { act_Ihp_babyExecute(s); };
    // Both insurer actions share one handler, which picks the refusal rule and the dialog option
    // by isModify.
    act_Yb_Modify->OnExecute = [this](QObject *) { act_YbExecute(true); };
    act_Yb_cancel->OnExecute = [this](QObject *) { act_YbExecute(false); };
    ac_ShowCol->OnExecute = [this](QObject *s) { ac_ShowColExecute(s); };
    ac_Ihp_Table->OnExecute = [this](QObject *) { ToggleView(); };
    act_Print->OnExecute = [this](QObject *) { PrintExecute(2); };
    act_PrintPreview->OnExecute = [this](QObject *) { PrintExecute(1); };
    act_PrintDesign->OnExecute = [this](QObject *) { PrintExecute(0); };
    act_Refresh->OnExecute = [this](QObject *) {
        RefreshAll();
        SetControlFocus(btnsearch);
    };
    // Like act_Refresh but without moving focus. It also tells the main form to restart its push
    // timer for this window's privilege.
    act_tsQelAction->OnExecute = [this](QObject *) {
        RefreshAll();
        SetHisMainMess(qel::fmmess::kRestartPushTimer, m_iPrivilegeID);
    };
    TV->OnChange = [this](QObject *, TTreeNode *) { TVChange(); };
    TC->OnChange = [this](QObject *) { TCChange(); };
    // Ignored when no fee tab was configured. Otherwise the detail grid reopens with the chosen
    // tab's columns. The bed grid gets check boxes only on the first two tabs, and GetInidlist
    // collects the checked rows when printing.
    TCDetail->OnChange = [this](QObject *) {
        if (m_TCAppCodeList.isEmpty())
            return;
        SGDetail->OpenDict(GetDataDictSQL(GetTCAppCode(), true));
        SGbtg->setQelCheckBoxed(TCDetail->TabIndex() < 2);
        LoadFeeDetail();
    };
    btnInOutHosSeach->OnQelDelayChange = [this](QObject *) { LoadWaitList(); };
    btnInOutHosSeach->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        LoadWaitList();
    };
    btnsearch->OnQelDelayChange = [this](QObject *) { SearchBeds(); };
    btnsearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        SearchBeds();
    };
    // While m_bInit is set, initFm is restoring the stored choice, so nothing is written back and
    // no search runs. A user's click stores the new index and searches again.
    rdChk->OnClick = [this](QObject *) {
        if (m_bInit)
            return;
        writeInhParam("InOutBedFlag", QString::number(rdChk->ItemIndex()));
        SearchBeds();
    };
    rgOrder->OnClick = [this](QObject *) {
        if (m_bInit)
            return;
        writeInhParam("InOutOrderFlag", QString::number(rgOrder->ItemIndex()));
        SearchBeds();
    };
    // The search type is stored by its code (the item's data), not by its index, so a changed
    // order of types still restores the right one.
    connect(cbbSearchType, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_bInit)
            return;
        writeInhParam("InOutSearchFlag", cbbSearchType->currentData().toString());
        SearchBeds();
    });
    // Unlike the other filters, the insurer filter and the date check are not stored; they only
    // search again.
    connect(kivregister, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_bInit)
            SearchBeds();
    });
    connect(chkDate, &QCheckBox::toggled, this, [this](bool) {
        if (!m_bInit)
            SearchBeds();
    });
    // Turning the date filter on or off always reloads the details. Moving a date reloads them
    // only while the filter is on, because otherwise the dates are not passed.
    connect(chk1, &QCheckBox::toggled, this, [this](bool) { LoadFeeDetail(); });
    connect(dtSDate1, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (chk1->isChecked())
            LoadFeeDetail();
    });
    connect(dtEDate1, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (chk1->isChecked())
            LoadFeeDetail();
    });
    SG->OnQelRowChange = [this](QObject *, int) { waitRowSelected(); };
    SGbtg->OnQelRowChange = [this](QObject *, int) { bedRowSelected(); };
    btgCard->OnClick = [this](QObject *) { cardSelected(); };
    // The usable deposit below the alert amount is drawn red.
    SGbtg->OnQelCellDrawStyle = [this](QObject *, int col, int row, TCellDrawStyle &style) {
        // Only data rows of the usable-deposit column get the custom style. The red text itself is
        // drawn by OnQelDrawedCell below, under the same test.
        if (row >= SGbtg->FixedRows() && SGbtg->GetFieldName(col) == QStringLiteral("可用押金") &&
            DepositBelowAlert(SGbtg->GetValue(QStringLiteral("可用押金"), QString(), row),
                              SGbtg->GetValue(QStringLiteral("押金警示"), QString(), row)))
            style = cdsCustomer;
    };
    // Repaints the cell's text in red, right aligned, with two pixels of inset on each side. The
    // painter state is saved and restored so that the grid's later drawing is unaffected.
    SGbtg->OnQelDrawedCell = [this](QObject *, int col, int row, const QRect &r, QPainter *p) {
        if (row < SGbtg->FixedRows() || SGbtg->GetFieldName(col) != QStringLiteral("可用押金") ||
            !DepositBelowAlert(SGbtg->GetValue(QStringLiteral("可用押金"), QString(), row),
                               SGbtg->GetValue(QStringLiteral("押金警示"), QString(), row)))
            return;
        p->save();
        p->setPen(ToQColor(clRed));
        p->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                    SGbtg->GetCellData(col, row));
        p->restore();
    };
    // Refunds and discharge payments in the fee details are drawn red.
    auto redType = [this](int col, int row) {
        // Only data rows of the column named "type" can be red, so the header and every other
        // column keep the normal style.
        if (row < SGDetail->FixedRows() || SGDetail->GetFieldName(col) != QLatin1String("type"))
            return false;
        const QString t = SGDetail->GetValue(QStringLiteral("type"), QString(), row).trimmed();
        return t == QStringLiteral("住院退款") || t == QStringLiteral("出院付款");
    };
    SGDetail->OnQelCellDrawStyle = [redType](QObject *, int col, int row, TCellDrawStyle &style) {
        if (redType(col, row))
            style = cdsCustomer;
    };
    // Mirrors the bed grid's hook, but the type text is left aligned.
    SGDetail->OnQelDrawedCell = [this, redType](QObject *, int col, int row, const QRect &r,
                                                QPainter *p) {
        if (!redType(col, row))
            return;
        p->save();
        p->setPen(ToQColor(clRed));
        p->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    SGDetail->GetCellData(col, row));
        p->restore();
    };
    RouteListHints(QelFormEx1, sbMain, 2, QString(), 3);
    // The form's own creation runs before the session-dependent settings below. m_bInit stays set
    // through them, so the filters' signals do not start searches.
    FormCreate();

    // Creation steps that read the session: the registration filter, the fee tabs, the
    // date range and the search types.
    m_bInit = true;
    // The insurer filter and its label appear only when the flow parameter equals 1. SearchBeds
    // checks isVisibleTo, so a hidden combo adds no parameter.
    const bool showRegister =
        GetQelParam()->GetFlowParam(qel::params::kFlowInsuranceFilter, 0) == 1;
    lblRegister->setVisible(showRegister);
    kivregister->setVisible(showRegister);
    TADOQuery tabs;
    // Reads the enabled fee tabs, those with a null or 0 state, ordered by orderno and then code.
    // The captions and m_TCAppCodeList are filled in the same order, so tab index i maps to code i
    // in GetTCAppCode.
    if (OpenSQL(QStringLiteral("select code, name from t_sys_app_detail where appCode = ") +
                    SqlQuoted(QLatin1String(kFeeAppCode)) +
                    QStringLiteral(" and isnull(state, 0) = 0 order by orderno, code"),
                &tabs)) {
        QStringList captions;
        for (tabs.First(); !tabs.Eof(); tabs.Next()) {
            captions << qel::sql::FieldText(tabs, "name");
            m_TCAppCodeList << qel::sql::FieldText(tabs, "code");
        }
        TCDetail->setTabs(captions);
    }
    SGbtg->OpenDict(GetDataDictSQL(QLatin1String(kAppCode), true));
    SGbtg->ClearGrid(2);
    // With no fee tab configured, the detail grid gets no dictionary. TCDetail's handler and
    // LoadFeeDetail then return early.
    if (!m_TCAppCodeList.isEmpty())
        SGDetail->OpenDict(GetDataDictSQL(m_TCAppCodeList.first(), true));
    // The fee date filter defaults to the whole of today, from 00:00:00 to 23:59:59.
    const QDate today = QDate::currentDate();
    dtSDate1->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    dtEDate1->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    TADOQuery types;
    // The search types come from the "InOutSearchFlag" template. Each item shows the row's name
    // and carries its code as data.
    if (qel::sql::OpenTemplate(this, QLatin1String(kAppCode), QStringLiteral("InOutSearchFlag"), {},
                               types))
        for (types.First(); !types.Eof(); types.Next())
            cbbSearchType->addItem(qel::sql::FieldText(types, "name"),
                                   qel::sql::FieldText(types, "code"));
    // The stored code defaults to "1". When no item carries that code any more, findData gives -1
    // and the first item is chosen.
    const int type =
        cbbSearchType->findData(readInh(QStringLiteral("InOutSearchFlag"), QStringLiteral("1")));
    cbbSearchType->setCurrentIndex(type >= 0 ? type : 0);
    m_bInit = false;
}

// Runs the base initialisation, then tags each action with a privilege id derived from
// iPrivilegeID, or from kPrivilegeID when that is 0 or less. For example, 500 gives act_Add 501,
// act_Modify 502 and act_Print 512. It then restores the filters, loads the ward tree and clears
// the chosen stay. It returns false when the card layout text is empty or no ward is found.
bool TfInOutHospitalView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    const qint64 id = iPrivilegeID > 0 ? iPrivilegeID : kPrivilegeID;
    SetComponentTag(act_Add, id + 1);
    SetComponentTag(act_Modify, id + 2);
    SetComponentTag(ac_Ihp_Nurse, id + 3);
    SetComponentTag(ac_Ihp_AllotBed, id + 4);
    SetComponentTag(act_Delete, id + 5);
    SetComponentTag(ac_Ihp_OutHospital, id + 6);
    SetComponentTag(ac_Ihp_Recall, id + 7);
    SetComponentTag(act_PrintPreview, id + 8);
    SetComponentTag(act_PrintDesign, id + 9);
    SetComponentTag(act_Print, id + 12);
    SetComponentTag(act_Ihp_patient, kPatientID);
    SetComponentTag(act_Ihp_Desipot, kDepositID);
    SetComponentTag(act_Ihp_Annul, kAnnulID);
    SetComponentTag(ac_ShowCol, kShowColID);
    SetComponentTag(act_Ihp_baby, kBabyID);
    SetComponentTag(act_Yb_cancel, kYbCancelID);
    SetComponentTag(act_Yb_Modify, kYbModifyID);
    // From here on, the selection handlers may replace m_sInid. runDialog and afterAction clear
    // this flag only while they reload.
    m_isUpInid = true;
    m_iRow = 1;
    SetPrivilege();
    // The card board gets the program's directory with a trailing slash as m_sPath.
    btgCard->m_sPath =
        QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + QLatin1Char('/');
    // The baby registration button is shown only when the session's privilege for kBabyID is 0 or
    // more.
    btnBaby->setVisible(GetQelParam()->getPrivilege(kBabyID) >= 0);

    const QString layout = GetQelParam()->getSqlAppDetailByID(QLatin1String(kCardSet));
    if (layout.trimmed().isEmpty()) {
        if (TAppPara *para = GetAppPara())
            para->qelMessageBox(
                QStringLiteral("住院卡片信息设置(fInOutHospitalView_cardset),请联系管理员"),
                MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Restoring the filters and loading the tree run under m_bInit, so the radio groups' and the
    // tree's handlers neither write the ini nor search.
    m_bInit = true;
    btgCard->ResolveStr(layout);
    // Unparsable text becomes -1, and anything outside 0 to 2 falls back to 2 (all beds). For
    // example, "7" and "x" both select all beds.
    const int bed = StrToIntDef(readInh(QStringLiteral("InOutBedFlag"), QStringLiteral("1")), -1);
    rdChk->setItemIndex(bed >= 0 && bed < 3 ? bed : 2);
    const int order =
        StrToIntDef(readInh(QStringLiteral("InOutOrderFlag"), QStringLiteral("1")), -1);
    // A stored order outside 0 to 1 falls back to 1, ordering by name.
    rgOrder->setItemIndex(order >= 0 && order < 2 ? order : 1);
    m_IsSGView = true; // the toggle below shows the board
    // Because m_bInit is still set, ToggleView only switches pages and action texts here; it runs
    // no search.
    ToggleView();
    const bool tree = LoadWardTree();
    m_bInit = false;
    if (!tree)
        return false;
    // When initFm runs before the first show, the tree has just been loaded, so showEvent
    // refreshes without reloading it. Once the window has been shown, showEvent does no more work.
    m_treeFresh = !m_shown;
    ShowStay(QString(), 0); // ends with the rights applied
    return true;
}

// Only the first show that the program causes, not one from the window system, loads the lists and
// the operator panel. SearchBeds returns while the window is invisible, so the initial search has
// to wait until this point.
void TfInOutHospitalView::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    RefreshAll(!m_treeFresh);
    m_treeFresh = false;
    InOutHint();
}

void TfInOutHospitalView::writeInhParam(const char *key, const QString &value)
{
    GetQelParam()->qelIni()->writeIni(QLatin1String(kInhParam), QLatin1String(key), value);
}

// Collects the inids of the checked bed rows, skipping ids that are not numbers. When no row
// yields one, it uses the current row instead. For example, checked rows with inids "12", "x" and
// "15" give "12,15".
QString TfInOutHospitalView::GetInidlist() const
{
    QStringList ids;
    for (int r = SGbtg->FixedRows(); r < SGbtg->RowCount(); ++r)
        if (SGbtg->GetChecked(r))
            if (const auto id = RowId(SGbtg->GetValue(QStringLiteral("inid"), QString(), r)))
                ids << QString::number(*id);
    if (ids.isEmpty() && SGbtg->Row() >= SGbtg->FixedRows())
        if (const auto id = RowId(SGbtg->GetValue(QStringLiteral("inid"))))
            ids << QString::number(*id);
    return ids.join(QLatin1Char(','));
}

// Gives an empty string when the tab index has no matching code, for example when no fee tab was
// configured.
QString TfInOutHospitalView::GetTCAppCode() const
{
    const int i = TCDetail->TabIndex();
    return i >= 0 && i < m_TCAppCodeList.size() ? m_TCAppCodeList.at(i) : QString();
}

// A selected node whose trimmed sID is not "0" gives its own id, or "0" when that id is not a
// number. Otherwise the ids of all children of the first top node are joined, for example "3,5",
// and "0" is returned when there are none. Callers treat a comma in the result as "no single
// ward".
QString TfInOutHospitalView::setWardidListTV() const
{
    TTreeNode *node = TV->Selected();
    const QString sid = node && node->Data() ? node->Data()->sID.trimmed() : QString();
    if (node && sid != QLatin1String("0")) {
        const auto id = RowId(sid);
        return id ? QString::number(*id) : QStringLiteral("0");
    }
    QStringList ids;
    TTreeNode *root = TV->GetFirstNode();
    for (int i = 0; root && i < root->Count(); ++i)
        if (TTreeNode *n = root->Item(i); n->Data())
            if (const auto id = RowId(n->Data()->sID))
                ids << QString::number(*id);
    return ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
}

void TfInOutHospitalView::InOutHint()
{
    TqelParam *s = GetQelParam();
    sbMain->setPanelText(1, QStringLiteral("    操作员：") + s->m_opterName +
                                QStringLiteral("  编号：") + s->m_opterCode +
                                QStringLiteral(" 科室：") + s->m_deptName);
}

// Empties the tree and opens it from the "WardInOut" template for the operator. The first top node
// is captioned with the occupied and empty bed counts when "WardBedCount" returns a row. The
// caller's m_bInit is saved and restored, because RefreshAll and the recall handler set it
// themselves before calling.
bool TfInOutHospitalView::LoadWardTree()
{
    TqelParam *session = GetQelParam();
    const bool wasInit = m_bInit;
    m_bInit = true;
    TV->ClearTree(nullptr, true);
    bool ok = false;
    if (session->setSqlAppCode(QStringLiteral("WardInOut"), QStringLiteral("Ihp"))) {
        session->qelResSql()->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        ok = !sql.isEmpty() && TV->OpenData(sql);
    }
    TTreeNode *root = ok ? TV->GetFirstNode() : nullptr;
    if (root) {
        QString caption = QStringLiteral("所有病区");
        TADOQuery count;
        if (qel::sql::OpenTemplate(this, QStringLiteral("Ihp"), QStringLiteral("WardBedCount"),
                                   {{QStringLiteral("userid"), session->m_opterID}}, count) &&
            !count.Eof())
            caption = QStringLiteral("所有病区(占用 ") + qel::sql::FieldText(count, "usednum") +
                      QStringLiteral(", 空闲 ") + qel::sql::FieldText(count, "emptynum") +
                      QLatin1Char(')');
        root->setText(caption);
        root->setExpanded(true);
    }
    // Without a root, or without any ward under it, the operator has no ward rights. The method
    // reports this and returns false, and initFm then refuses to open.
    if (!root || root->Count() == 0) {
        m_bInit = wasInit;
        if (TAppPara *para = GetAppPara())
            para->qelMessageBox(QStringLiteral("没找到病区权限,请联系管理员到【病区管理】分配权限"),
                                MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The stored flag is a child index. TVChange stores -1 when the root is chosen, and -1 or an
    // index past the last ward selects the root here. For example, a flag of 2 with two wards
    // selects the root.
    const int flag = StrToIntDef(readInh(QStringLiteral("InOutWardFlag"), QStringLiteral("0")), 0);
    TTreeNode *chosen = flag >= 0 && flag < root->Count() ? root->Item(flag) : root;
    TV->setSelected(chosen);
    TV->setToolTip(chosen->Text());
    m_bInit = wasInit;
    return true;
}

// Ignored while m_bInit is set. Otherwise the waiting list, the beds and the bed caption are
// reloaded for the new ward choice before that choice is stored.
void TfInOutHospitalView::TVChange()
{
    if (m_bInit)
        return;
    LoadWaitList();
    SearchBeds();
    updateBedCaption();
    TTreeNode *node = TV->Selected();
    if (!node)
        return;
    TV->setToolTip(node->Text());
    const bool root = !node->Parent();
    writeInhParam("InOutWardFlag", QString::number(root ? -1 : node->Index()));
}

// Appends a "name:value " pair for each row the "fInOutHosRs_SQL" template returns for the chosen
// wards. When the template or query fails, only the bare prefix is shown.
void TfInOutHospitalView::updateBedCaption()
{
    const QString wards = setWardidListTV();
    QString caption = QStringLiteral("病区床位：");
    TqelParam *session = GetQelParam();
    if (session->setSqlAppCodeByID(QStringLiteral("fInOutHosRs_SQL"), true)) {
        session->qelResSql()->AddParam(QStringLiteral("wardid"), wards, qelStrQuoted);
        TADOQuery rs;
        const QString sql = session->qelResSql()->getsql();
        if (!sql.isEmpty() && OpenSQL(sql, &rs))
            for (rs.First(); !rs.Eof(); rs.Next())
                caption += qel::sql::FieldText(rs, "name") + QLatin1Char(':') +
                           qel::sql::FieldText(rs, "value") + QLatin1Char(' ');
    }
    lblBeds->setText(caption);
}

// Switches the waiting list's columns to the tab's dictionary and reloads it. Deposits are enabled
// only on the waiting-admission tab.
void TfInOutHospitalView::TCChange()
{
    const bool in = TC->TabIndex() == 0;
    SG->OpenDict(GetDataDictSQL(
        in ? QStringLiteral("Ihp_WaitInHospital") : QStringLiteral("Ihp_WaitOutHospital"), true));
    act_Ihp_Desipot->setEnabled(in);
    act_Ihp_Annul->setEnabled(true);
    applyDialogGuards();
    LoadWaitList();
}

void TfInOutHospitalView::LoadWaitList()
{
    // The dictionary is opened on first use, so the list can load before the tab has ever changed.
    if (!SG->IsDictLoaded())
        SG->OpenDict(GetDataDictSQL(TC->TabIndex() == 0 ? QStringLiteral("Ihp_WaitInHospital")
                                                        : QStringLiteral("Ihp_WaitOutHospital"),
                                    true));
    TqelParam *session = GetQelParam();
    const bool in = TC->TabIndex() == 0;
    if (!session->setSqlAppCode(in ? QStringLiteral("WaitInHospital")
                                   : QStringLiteral("WaitOutHospital"),
                                QLatin1String(kAppCode)))
        return;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
    res->AddParam(QStringLiteral("Wardid"), setWardidListTV(), qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), btnInOutHosSeach->text().trimmed(), qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty() || !SG->OpenData(sql, true))
        return;
    // Only non-empty rows are counted. The count goes onto the active tab's caption, and the other
    // tab is reset to its plain caption. For example, three patients on tab 0 give "待入院(3)位" next
    // to "待出院".
    int count = 0;
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r)
        if (!SG->IsEmptyRow(r))
            ++count;
    const QString n = QString::number(count);
    TC->setTabs(in ? QStringList{QStringLiteral("待入院(") + n + QStringLiteral(")位"),
                                 QStringLiteral("待出院")}
                   : QStringList{QStringLiteral("待入院"),
                                 QStringLiteral("待出院(") + n + QStringLiteral(")位")});
    // When the list has rows, the current row's stay is shown at once, provided m_isUpInid allows
    // it.
    if (count > 0)
        waitRowSelected();
}

// Does nothing while the window is hidden or the "card" template cannot be set. The filters become
// template parameters, and the result goes to the bed grid in list view or to the card board in
// card view.
void TfInOutHospitalView::SearchBeds()
{
    if (!isVisible())
        return;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("card"), QLatin1String(kAppCode)))
        return;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
    res->AddParam(QStringLiteral("Wardid"), setWardidListTV(), qelStrQuoted);
    switch (rdChk->ItemIndex()) {
    case 0:
        res->AddParam(QStringLiteral("state"), QStringLiteral("0"), qelStrQuoted);
        break;
    case 1:
        res->AddParam(QStringLiteral("state"), QStringLiteral("1"), qelStrQuoted);
        break;
    default:
        res->AddParam(QStringLiteral("stateflag"), QStringLiteral("1"), qelStrQuoted);
        break;
    }
    if (chkDate->isChecked())
        res->AddParam(QStringLiteral("dtdate"), QStringLiteral("1"), qelStrQuoted);
    res->AddParam(QStringLiteral("order"),
                  rgOrder->ItemIndex() == 1 ? QStringLiteral("1") : QStringLiteral("0"),
                  qelStrQuoted);
    if (kivregister->isVisibleTo(this) && kivregister->currentIndex() > 0)
        res->AddParam(QStringLiteral("register"), kivregister->currentText(), qelStrQuoted);
    const QString searchFlag = cbbSearchType->currentData().toString();
    // A search type whose code is not a number is replaced by "1", so the template always gets a
    // numeric flag.
    res->AddParam(QStringLiteral("SearchFlag"),
                  RowId(searchFlag) ? searchFlag : QStringLiteral("1"), qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), btnsearch->text().trimmed(), qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty())
        return;
    if (m_IsSGView) {
        SGbtg->OpenData(sql, true);
    } else {
        TADOQuery query;
        if (OpenSQL(sql, &query))
            btgCard->refreshDate(query);
    }
    InOutHint();
}

// The details are cleared first, so a missing fee tab, no current bed row or an inid that is not a
// number all leave the panel empty.
void TfInOutHospitalView::LoadFeeDetail()
{
    SGDetail->ClearGrid(2);
    const QString code = GetTCAppCode();
    if (code.isEmpty() || SGbtg->Row() < SGbtg->FixedRows())
        return;
    const auto inid = RowId(SGbtg->GetValue(QStringLiteral("inid")));
    if (!inid)
        return;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(code, QLatin1String(kFeeAppCode)))
        return;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("inid"), QString::number(*inid), qelStrQuoted);
    // The date range is passed only while the date check is on, formatted like the date edits' own
    // display.
    if (chk1->isChecked()) {
        res->AddParam(QStringLiteral("sdate"),
                      dtSDate1->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      qelStrQuoted);
        res->AddParam(QStringLiteral("edate"),
                      dtEDate1->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      qelStrQuoted);
    }
    const QString sql = res->getsql();
    if (!sql.isEmpty())
        SGDetail->OpenData(sql, true);
}

// With reloadTree, the chosen ward's sID is remembered and the ward with the same sID is selected
// again after the reload. If that ward is gone, the choice LoadWardTree restored from the ini
// stays. Beds, the waiting list and the bed caption then reload in that order.
void TfInOutHospitalView::RefreshAll(bool reloadTree)
{
    if (reloadTree) {
        const QString ward =
            TV->Selected() && TV->Selected()->Data() ? TV->Selected()->Data()->sID : QString();
        m_bInit = true;
        LoadWardTree();
        if (TTreeNode *root = TV->GetFirstNode())
            for (int i = 0; i < root->Count(); ++i)
                if (root->Item(i)->Data() && root->Item(i)->Data()->sID == ward)
                    TV->setSelected(root->Item(i));
        m_bInit = false;
    }
    SearchBeds();
    LoadWaitList();
    updateBedCaption();
}

// Flips m_IsSGView. The card view lets the bed filter be used and disables column settings. The
// list view pins the filter to occupied beds, disables it and enables the print and column-setting
// actions. A search follows unless m_bInit is set, and the privileges are applied last.
void TfInOutHospitalView::ToggleView()
{
    m_IsSGView = !m_IsSGView;
    if (!m_IsSGView) {
        pages->setCurrentWidget(btgCard);
        ac_Ihp_Table->setText(QStringLiteral("清单"));
        ac_Ihp_Table->setToolTip(QStringLiteral("浏览患者相关费用清单"));
        rdChk->setEnabled(true);
        ac_ShowCol->setEnabled(false);
    } else {
        pages->setCurrentIndex(1);
        ac_Ihp_Table->setText(QStringLiteral("卡片"));
        ac_Ihp_Table->setToolTip(QStringLiteral("以卡片的形式展现床位"));
        rdChk->setItemIndex(1);
        rdChk->setEnabled(false);
        for (QAction *a : {act_Print, act_PrintPreview, act_PrintDesign, ac_ShowCol})
            a->setEnabled(true);
    }
    if (!m_bInit)
        SearchBeds();
    SetPrivilege();
}

void TfInOutHospitalView::enableStayActions(bool on, QAction *a)
{
    QelFormEx1->SetActionEnabled(a, on);
}

// Ties each action to the dialog class it opens. It runs after every pass that enables actions,
// and before SetPrivilege, so the dialog requirement is applied over the state set just before.
void TfInOutHospitalView::applyDialogGuards()
{
    qel::module::RequireLentDialog(act_Add, QStringLiteral("TfInHospital"));
    qel::module::RequireLentDialog(act_Modify, QStringLiteral("TfInHospital"));
    qel::module::RequireLentDialog(ac_Ihp_AllotBed, QStringLiteral("TfBedsChanges"));
    qel::module::RequireLentDialog(ac_Ihp_Nurse, QStringLiteral("TfNursingChanges"));
    qel::module::RequireLentDialog(ac_Ihp_OutHospital, QStringLiteral("TfApplyLeavHospital"));
    qel::module::RequireLentDialog(ac_Ihp_Recall, QStringLiteral("TfRecallChanges"));
    qel::module::RequireLentDialog(act_Ihp_Desipot, QStringLiteral("TfDeposit"));
}

// Shows one stay and sets the actions for it. source is 0 for the waiting-admission list, 1 for
// the waiting-discharge list and 2 for a bed row or card. Every stay action starts disabled and is
// enabled again case by case. m_sInid changes only while m_isUpInid is set.
void TfInOutHospitalView::ShowStay(const QString &sInid, int source)
{
    for (QAction *a :
         {static_cast<QAction *>(act_Modify), static_cast<QAction *>(ac_Ihp_AllotBed),
          static_cast<QAction *>(act_Ihp_baby), static_cast<QAction *>(act_Yb_cancel),
          static_cast<QAction *>(ac_Ihp_Nurse), static_cast<QAction *>(ac_Ihp_OutHospital),
          static_cast<QAction *>(ac_Ihp_Transfer), static_cast<QAction *>(ac_Ihp_CancelCheckOut)})
        enableStayActions(false, a);
    if (m_isUpInid)
        m_sInid = sInid.trimmed();
    // With no stay chosen, the summary and the patient id are cleared, and only the non-stay
    // actions stay usable.
    if (sInid.trimmed().isEmpty()) {
        dG->Clear(true);
        btnOutHospital->setDefaultAction(ac_Ihp_OutHospital);
        enableStayActions(false, ac_Ihp_OutHospital);
        act_Ihp_patient->setEnabled(false);
        act_Ihp_Annul->setEnabled(false);
        m_sPatientId.clear();
        applyDialogGuards();
        SetPrivilege();
        return;
    }
    QString state;
    TADOQuery q;
    // An id that is not a number, or a failed summary, leaves state empty and keeps the patient id
    // from the last successful load.
    if (const auto id = RowId(sInid); id && LoadStaySummary(this, dG, *id, q)) {
        m_sPatientId = qel::sql::FieldText(q, "patientid");
        state = qel::sql::FieldText(q, "state");
    }
    // In card view, printing is possible only for stays chosen from the discharge list or the
    // beds, sources 1 and 2.
    if (!m_IsSGView) {
        const bool printable = source == 1 || source == 2;
        for (QAction *a : {act_Print, act_PrintDesign, act_PrintPreview})
            a->setEnabled(printable);
    }
    act_Ihp_patient->setEnabled(true);
    act_Ihp_Annul->setEnabled(true);
    if (source == 0) {
        enableStayActions(true, act_Modify);
        enableStayActions(true, ac_Ihp_AllotBed);
        enableStayActions(true, act_Yb_cancel);
        // A waiting stay in state "3" turns the two buttons into accept and reject. For other
        // states, discharge and recall stay off.
        if (state == QLatin1String("3")) {
            btnAllotBed->setDefaultAction(ac_Ihp_Dept_Accept);
            btnOutHospital->setDefaultAction(ac_Ihp_Dept_repulse);
        } else {
            btnAllotBed->setDefaultAction(ac_Ihp_AllotBed);
            btnOutHospital->setDefaultAction(ac_Ihp_OutHospital);
            enableStayActions(false, ac_Ihp_OutHospital);
            enableStayActions(false, ac_Ihp_Recall);
        }
    } else if (source == 1) {
        // A stay waiting for discharge allows only recall among the stay actions, and its patient
        // record cannot be opened from here.
        act_Ihp_patient->setEnabled(false);
        enableStayActions(true, ac_Ihp_Recall);
    } else {
        for (QAction *a :
             {static_cast<QAction *>(act_Modify), static_cast<QAction *>(ac_Ihp_AllotBed),
              static_cast<QAction *>(act_Ihp_baby), static_cast<QAction *>(act_Yb_cancel),
              static_cast<QAction *>(ac_Ihp_Nurse)})
            enableStayActions(true, a);
        btnAllotBed->setDefaultAction(ac_Ihp_AllotBed);
        btnOutHospital->setDefaultAction(ac_Ihp_OutHospital);
        // In a bed, state "2" (discharge applied) leaves only recall. Any other state allows
        // modify, bed change and discharge, but not recall.
        const bool applied = state == QLatin1String("2");
        enableStayActions(!applied, act_Modify);
        enableStayActions(!applied, ac_Ihp_AllotBed);
        enableStayActions(!applied, ac_Ihp_OutHospital);
        enableStayActions(applied, ac_Ihp_Recall);
    }
    applyDialogGuards();
    SetPrivilege();
}

// Ignores the fixed and empty rows. The card selection is cleared and the bed grid's selection
// hidden, so only one list shows a chosen row.
void TfInOutHospitalView::waitRowSelected()
{
    if (SG->Row() < SG->FixedRows() || SG->IsEmptyRow(SG->Row()))
        return;
    if (m_isUpInid) {
        m_iRow = SG->Row();
        ShowStay(SG->GetValue(QStringLiteral("inid")), TC->TabIndex());
    }
    btgCard->SetSelect(QString(), QString(), -1);
    SG->setQelHideSelection(false);
    SGbtg->setQelHideSelection(true);
    SetPrivilege();
}

// The fee details are cleared first and reloaded only when the row has an inid, so an empty bed
// shows none. Deposits are enabled only for rows in state "1".
void TfInOutHospitalView::bedRowSelected()
{
    SGDetail->ClearGrid(2);
    if (SGbtg->Row() < SGbtg->FixedRows())
        return;
    if (m_isUpInid) {
        m_sBedid = SGbtg->GetValue(QStringLiteral("bedid")).trimmed();
        ShowStay(SGbtg->GetValue(QStringLiteral("inid")), 2);
    }
    SG->setQelHideSelection(true);
    SGbtg->setQelHideSelection(false);
    act_Ihp_Desipot->setEnabled(SGbtg->GetValue(QStringLiteral("state")).trimmed() ==
                                QLatin1String("1"));
    act_Ihp_Annul->setEnabled(true);
    applyDialogGuards();
    SetPrivilege();
    if (!SGbtg->GetValue(QStringLiteral("inid")).trimmed().isEmpty())
        LoadFeeDetail();
}

// Ignored while hidden or when no card is chosen. Annulment is enabled only when the card holds a
// stay.
void TfInOutHospitalView::cardSelected()
{
    if (!isVisible())
        return;
    const int i = btgCard->ItemIndex();
    if (i < 0)
        return;
    const QString inid = btgCard->getValue(i, QStringLiteral("inid")).trimmed();
    if (m_isUpInid) {
        m_sBedid = btgCard->getValue(i, QStringLiteral("bedid")).trimmed();
        ShowStay(inid, 2);
    }
    SG->setQelHideSelection(true);
    act_Ihp_Desipot->setEnabled(btgCard->getValue(i, QStringLiteral("state")).trimmed() ==
                                QLatin1String("1"));
    act_Ihp_Annul->setEnabled(!inid.isEmpty());
    applyDialogGuards();
    SetPrivilege();
}

// Chooses the card under the point before showing its menu, so the menu acts on that card. A point
// outside every card shows nothing.
void TfInOutHospitalView::cardMenu(const QPoint &viewportPos)
{
    if (btgCard->SetIndexByXY(viewportPos.x(), viewportPos.y()) < 0)
        return;
    cardSelected();
    pmCard->popup(btgCard->viewport()->mapToGlobal(viewportPos) + QPoint(1, 1));
}

// A left double click opens the modify dialog for a waiting row (on tab 0 only), a bed row or the
// card under the mouse. A right click on a card is consumed after its menu opens. On the grids it
// returns false, so the grid still receives the press.
bool TfInOutHospitalView::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        if (watched == SG->viewport() && TC->TabIndex() == 0 && SG->Row() >= SG->FixedRows() &&
            !SG->IsEmptyRow(SG->Row())) {
            act_Modify->Execute(SG);
            return true;
        }
        if (watched == SGbtg->viewport() && SGbtg->Row() >= SGbtg->FixedRows() &&
            !SGbtg->IsEmptyRow(SGbtg->Row())) {
            act_Modify->Execute(SGbtg);
            return true;
        }
        if (watched == btgCard->viewport()) {
            const QPoint p = static_cast<QMouseEvent *>(e)->position().toPoint();
            if (btgCard->SetIndexByXY(p.x(), p.y()) >= 0) {
                cardSelected();
                act_Modify->Execute(btgCard);
            }
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(e)->button() == Qt::RightButton) {
        const QPoint p = static_cast<QMouseEvent *>(e)->position().toPoint();
        if (watched == btgCard->viewport()) {
            cardMenu(p);
            return true;
        }
        if (watched == SGbtg->viewport()) {
            pmCard->popup(SGbtg->viewport()->mapToGlobal(p) + QPoint(1, 1));
            return false;
        }
        if (watched == SG->viewport()) {
            (TC->TabIndex() == 0 ? pmWaitIn : pmWaitOut)
                ->popup(SG->viewport()->mapToGlobal(p) + QPoint(1, 1));
            return false;
        }
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

// Chooses m_sInid again after the lists reload, by reading the stay's current state. A stay whose
// id is not a number, or that has gone, is left alone.
void TfInOutHospitalView::Reselect()
{
    const auto id = RowId(m_sInid);
    if (!id)
        return;
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select state from t_ihp_inhospital where id = ") +
                     QString::number(*id),
                 &q) ||
        q.Eof())
        return;
    const QString state = qel::sql::FieldText(q, "state");
    const QString sid = QString::number(*id);
    // The stay is looked up by its id: the lists may have gained or lost rows meanwhile, and
    // a row or card that stands where it stood before may be another patient's.
    const int waitRow = SG->FindRow(QStringLiteral("inid"), sid);
    // States "0" and "3" belong to the waiting-admission list. When that list is not showing the
    // stay, only the summary is shown, as source 0.
    if (state == QLatin1String("0") || state == QLatin1String("3")) {
        if (waitRow > 0 && TC->TabIndex() == 0) {
            SG->setRow(waitRow);
            SG->SetVisible(SG->FixedCols(), waitRow, true, false);
            waitRowSelected();
        } else {
            ShowStay(sid, 0);
        }
    } else if (state == QLatin1String("1") || state == QLatin1String("2")) {
        // States "1" and "2" belong to the beds. They are searched in the view that is showing,
        // then in the waiting-discharge list. Failing both, the summary is shown with source 1 for
        // state "2" and 2 otherwise.
        bool found = false;
        if (m_IsSGView) {
            const int row = SGbtg->FindRow(QStringLiteral("inid"), sid);
            if ((found = row > 0)) {
                SGbtg->setRow(row);
                SGbtg->SetVisible(SGbtg->FixedCols(), row, true, false);
                bedRowSelected();
            }
        } else if ((found = cardOfStay(sid) >= 0)) {
            btgCard->SetSelect(QStringLiteral("inid"), sid, -1);
            cardSelected();
        }
        if (found) {
            SG->setQelHideSelection(true);
        } else if (waitRow > 0 && TC->TabIndex() == 1) {
            SG->setRow(waitRow);
            waitRowSelected();
        } else {
            ShowStay(sid, state == QLatin1String("2") ? 1 : 2);
        }
    }
}

// Returns the index of the first card whose trimmed inid equals sInid, or -1 when none does.
int TfInOutHospitalView::cardOfStay(const QString &sInid) const
{
    for (int i = 0; i < int(btgCard->Records().getRecordCount()); ++i)
        if (btgCard->getValue(i, QStringLiteral("inid")).trimmed() == sInid)
            return i;
    return -1;
}

// Shows the hint for 1.5 seconds when no numeric stay is chosen, and returns the empty value.
std::optional<qint64> TfInOutHospitalView::chosenStay(const QString &hint)
{
    const auto id = RowId(m_sInid);
    if (!id)
        ShowHintMessage(hint, true, 1500);
    return id;
}

// Holds the action's event lock while the handler runs; ready() when the lock was taken and
// a stay is chosen (the hint has been shown when none is).
class TfInOutHospitalView::TStayAction
{
public:
    // The event lock is taken first. When it is skipped, no stay is looked up and no hint is
    // shown, so ready() is false without a message.
    TStayAction(TfInOutHospitalView *view, QObject *action, const QString &hint)
        : m_lock(view->QelFormEx1, action)
    {
        if (!m_lock.Skipped())
            m_id = view->chosenStay(hint);
    }
    bool ready() const { return m_id.has_value(); }
    // Valid only after ready() returned true.
    qint64 id() const { return *m_id; }

private:
    TQelFormEx::TEventLock m_lock;
    std::optional<qint64> m_id;
};

// The field name is the summary's own caption, spaces included, so a caption with different
// spacing would give an empty name.
QString TfInOutHospitalView::summaryName() const
{
    return dG->QelDataSet().getValue(QStringLiteral("姓    名")).trimmed();
}

// Fails without a dialog when the class cannot be lent or made. before runs ahead of initFm, so
// fields such as the ward are set before the dialog opens. The dialog shows only when initFm
// succeeds, and the result is its m_isOK. after runs even when initFm failed. The dialog is
// deleted on return.
bool TfInOutHospitalView::runDialog(const QString &className, int iOpt, const QString &value,
                                    qint64 tag, QAction *action,
                                    const std::function<void(TQelForm *)> &before,
                                    const std::function<void(TQelForm *)> &after)
{
    if (!qel::module::RequireLentDialog(action, className))
        return false;
    std::unique_ptr<TQelForm> dialog(qel::module::MakeLentDialog(className, nullptr));
    if (!dialog)
        return false;
    if (before)
        before(dialog.get());
    // While the dialog runs, any reload it triggers must not replace m_sInid, so the caller can
    // still tell which stay was acted on.
    m_isUpInid = false;
    bool ok = false;
    if (dialog->initFm(iOpt, value, int(tag))) {
        ShowModalDialog(dialog.get());
        ok = dialog->m_isOK;
    }
    if (after)
        after(dialog.get());
    m_isUpInid = true;
    return ok;
}

void TfInOutHospitalView::afterAction()
{
    // The lists reload with the chosen stay kept, then it is chosen again.
    m_isUpInid = false;
    RefreshAll();
    m_isUpInid = true;
    Reselect();
}

// Opens the admission dialog in add mode, preselecting the ward only when exactly one is chosen.
// Afterwards it reads back the new stay and patient ids.
void TfInOutHospitalView::act_AddExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    const QString ward = setWardidListTV();
    QString stay, patient;
    const bool ok = runDialog(
        QStringLiteral("TfInHospital"), 1, QString(), ComponentTag(act_Add), act_Add,
        [&](TQelForm *d) {
            if (IIhpDialogFields *f = DialogFields(d))
                f->SetDialogValue(QStringLiteral("m_sWardid"),
                                  ward.contains(QLatin1Char(',')) ? QString() : ward);
        },
        [&](TQelForm *d) {
            if (IIhpDialogFields *f = DialogFields(d)) {
                stay = f->DialogValue(QStringLiteral("m_sInid"));
                patient = f->DialogValue(QStringLiteral("m_sPatientID"));
            }
        });
    // The new stay becomes the chosen one: the summary, panel 3 and the next action are its.
    if (const auto id = RowId(stay); ok && id)
        m_sInid = QString::number(*id);
    afterAction();
    if (!ok)
        return;
    sbMain->setPanelText(3, summaryName() + QStringLiteral("  修改住院登记成功!"));
    // When the flow parameter equals 1 and the dialog gave a numeric patient id, the patient's
    // record opens after the admission.
    if (GetQelParam()->GetFlowParam(qel::params::kFlowOpenPatientAfterAdmit, 0) == 1 &&
        RowId(patient))
        openPatientRecord(QString::number(*RowId(patient)));
}

// Without a chosen stay, the hint names the patient waiting for discharge who still holds the
// chosen bed, when the bed id is a number and such a name is found. Otherwise it asks for a stay
// to be chosen.
void TfInOutHospitalView::act_ModifyExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    if (m_sInid.isEmpty()) {
        QString text = QStringLiteral("空床,请选择要修改的住院病人");
        if (const auto bed = RowId(m_sBedid)) {
            TADOQuery q;
            if (OpenSQL(QStringLiteral("select pat.name from t_ihp_inhospital inh left join "
                                       "t_cli_patient pat on pat.id=inh.patientid where "
                                       "inh.bedid =  ") +
                            QString::number(*bed),
                        &q) &&
                !q.Eof() && !qel::sql::FieldText(q, "name").isEmpty())
                text = QStringLiteral("该床位被待出院病人【") + qel::sql::FieldText(q, "name") +
                       QStringLiteral("】占用");
        }
        ShowHintMessage(text, true, 1500);
        sbMain->setPanelText(3, text);
        return;
    }
    // Opens the same dialog in modify mode (2) with the chosen stay and, when exactly one ward is
    // chosen, that ward.
    const QString ward = setWardidListTV();
    const bool ok =
        runDialog(QStringLiteral("TfInHospital"), 2, m_sInid, ComponentTag(act_Add), act_Modify,
                  [&](TQelForm *d) {
                      if (IIhpDialogFields *f = DialogFields(d))
                          f->SetDialogValue(QStringLiteral("m_sWardid"),
                                            ward.contains(QLatin1Char(',')) ? QString() : ward);
                  });
    afterAction();
    if (ok)
        sbMain->setPanelText(3, summaryName() + QStringLiteral("  修改住院登记成功!"));
}

// Asks the main form for the patient window and hands it the patient id as a hand-value message
// under kPatientID. Without a window, it tells the user to ask for that right.
void TfInOutHospitalView::openPatientRecord(const QString &patientId)
{
    // The host hands the window over: it is ours to free once it has answered.
    std::unique_ptr<QObject> window(
        SendMainFormMess(kPatientWindowID, qel::fmmess::kWindowOf, QString()));
    auto *form = dynamic_cast<TQelForm *>(window.get());
    if (!form) {
        ShowHintMessage(QStringLiteral("请联系管理员是否有病人管理其他界面查看的权限"), true, 1500);
        return;
    }
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kHandValue;
    mess.iPrivilegeID = kPatientID;
    mess.sValue = patientId;
    m_isUpInid = false;
    form->GetFmMess(this, mess);
    // The window is freed before the lists reload, and m_isUpInid, cleared above, is set again by
    // afterAction.
    window.reset();
    afterAction();
}

void TfInOutHospitalView::act_Ihp_patientExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_patient);
    if (lock.Skipped())
        return;
    if (m_sPatientId.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要修改的住院病人"), true, 1500);
        return;
    }
    openPatientRecord(m_sPatientId);
}

// Reads the stay's state, doctor, nurse and patient name, and refuses through AllotBedRefusal
// before opening the bed dialog. Nurses are required when the system parameter is 0, which is also
// its default. A successful allotment sends the "8040101" message over TCP.
void TfInOutHospitalView::ac_Ihp_AllotBedExecute(QObject *)
{
    const TStayAction stay(this, ac_Ihp_AllotBed, QStringLiteral("请选择病人"));
    if (!stay.ready())
        return;
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select inh.state,inh.zsdocid, inh.nurseid nurid, pat.name  from "
                                "t_ihp_inhospital inh left join t_cli_patient pat on pat.id = "
                                "inh.patientid where inh.id =") +
                     QString::number(stay.id()),
                 &q) ||
        q.Eof())
        return;
    const QString name = qel::sql::FieldText(q, "name");
    const bool nurseRequired =
        StrToIntDef(
            GetQelParam()->getSysParam(qel::params::kSysBedWithoutNurse, QStringLiteral("0")), 0) ==
        0;
    const QString refusal =
        AllotBedRefusal(qel::sql::FieldText(q, "state"), qel::sql::FieldText(q, "zsdocid"),
                        qel::sql::FieldText(q, "nurid"), name, nurseRequired);
    if (!refusal.isEmpty()) {
        ShowHintMessage(refusal, true, 1500);
        return;
    }
    if (runDialog(QStringLiteral("TfBedsChanges"), 1, QString::number(stay.id()),
                  ComponentTag(ac_Ihp_AllotBed), ac_Ihp_AllotBed)) {
        afterAction();
        sbMain->setPanelText(3, name + QStringLiteral("  分床成功!"));
        GetQelParam()->SendTCPMess(QStringLiteral("Ihp"), QStringLiteral("8040101"), false);
    }
}

// The name is taken before the dialog, because the refresh afterwards may show another stay's
// summary.
void TfInOutHospitalView::ac_Ihp_NurseExecute(QObject *)
{
    const TStayAction stay(this, ac_Ihp_Nurse, QStringLiteral("请选择病人"));
    if (!stay.ready())
        return;
    const QString name = summaryName();
    if (runDialog(QStringLiteral("TfNursingChanges"), 1, QString::number(stay.id()),
                  ComponentTag(ac_Ihp_Nurse), ac_Ihp_Nurse)) {
        afterAction();
        sbMain->setPanelText(3, name + QStringLiteral("  修改护理成功!"));
    }
}

// The bed fees must be charged, and the server's discharge check must return a row with type "0".
// Otherwise its error text is shown in the error log and the dialog never opens.
void TfInOutHospitalView::ac_Ihp_OutHospitalExecute(QObject *)
{
    const TStayAction stay(this, ac_Ihp_OutHospital, QStringLiteral("请选择病人"));
    if (!stay.ready())
        return;
    const QString sid = QString::number(stay.id());
    if (!BedFeesCharged(this, stay.id(), true))
        return;
    TADOQuery check;
    if (!OpenSQL(CheckOutHospitalCall(stay.id()), &check) || check.Eof())
        return;
    if (qel::sql::FieldText(check, "type") != QLatin1String("0")) {
        if (TfError *err = GetErrorForm())
            err->clearLog(0)
                ->addLog(QStringLiteral("出院申请审查："), qel::sql::FieldText(check, "err"))
                ->qelShowModal(wsNormal);
        return;
    }
    const QString name = summaryName();
    // On success, the beds reload and the stay is shown as a bed stay before Reselect looks for
    // it.
    if (runDialog(QStringLiteral("TfApplyLeavHospital"), 1, sid, ComponentTag(ac_Ihp_OutHospital),
                  ac_Ihp_OutHospital)) {
        m_isUpInid = false;
        RefreshAll();
        m_isUpInid = true;
        ShowStay(sid, 2);
        Reselect();
        sbMain->setPanelText(3, name + QStringLiteral("  出院申请成功!"));
        GetQelParam()->SendTCPMess(QStringLiteral("Ihp"), QStringLiteral("8040101"), false);
    }
}

// The server check with flag 1 must pass first; a failure only searches the beds again. The lists
// reload and the stay is chosen again whatever the dialog answered. The ward tree reloads too,
// under m_bInit, so its change handler stays silent.
void TfInOutHospitalView::ac_Ihp_RecallExecute(QObject *)
{
    const TStayAction stay(this, ac_Ihp_Recall, QStringLiteral("请选择病人"));
    if (!stay.ready())
        return;
    const QString sid = QString::number(stay.id());
    if (!exeCommProc(QStringLiteral("exec p_Ihp_CheckOutHospital ") + sid + QStringLiteral(",1"),
                     true)) {
        SearchBeds();
        return;
    }
    runDialog(QStringLiteral("TfRecallChanges"), 2, sid, ComponentTag(ac_Ihp_Recall),
              ac_Ihp_Recall);
    m_isUpInid = false;
    LoadWaitList();
    m_bInit = true;
    LoadWardTree();
    m_bInit = false;
    SearchBeds();
    m_isUpInid = true;
    ShowStay(sid, 2);
    Reselect();
}

// The deposit dialog gets tag 0. The lists reload only after a successful deposit, but the stay is
// chosen again either way.
void TfInOutHospitalView::act_Ihp_DesipotExecute(QObject *)
{
    const TStayAction stay(this, act_Ihp_Desipot, QStringLiteral("请选择病人"));
    if (!stay.ready())
        return;
    if (runDialog(QStringLiteral("TfDeposit"), 1, QString::number(stay.id()), 0, act_Ihp_Desipot)) {
        m_isUpInid = false;
        LoadWaitList();
        SearchBeds();
        m_isUpInid = true;
    }
    Reselect();
}

// The server's stop check must pass before the annulment dialog opens. The dialog lives in its own
// block, so it is destroyed before the lists reload. Reselect is not called afterwards.
void TfInOutHospitalView::act_Ihp_AnnulExecute(QObject *)
{
    const TStayAction stay(this, act_Ihp_Annul, QStringLiteral("请选择病人"));
    if (!stay.ready())
        return;
    if (!exeCommProc(QStringLiteral("exec p_Ihp_CheckStopIhp ") + QString::number(stay.id()) +
                         QStringLiteral(" , 0 "),
                     false))
        return;
    {
        TfmAnnul annul;
        m_isUpInid = false;
        if (annul.initFm(1, QString::number(stay.id()), int(kAnnulID)))
            ShowModalDialog(&annul);
    }
    m_isUpInid = true;
    RefreshAll();
}

// The baby dialog is opened for the chosen stay, and its result does not matter: the lists reload
// and the stay is chosen again either way.
void TfInOutHospitalView::act_Ihp_babyExecute(QObject *)
{
    const TStayAction stay(this, act_Ihp_baby, QStringLiteral("请选择在院病人"));
    if (!stay.ready())
        return;
    {
        TfBabyRegister baby;
        m_isUpInid = false;
        if (baby.initFM(1, QString::number(stay.id()), int(kBabyID)))
            ShowModalDialog(&baby);
    }
    afterAction();
}

// Reads the insurer state of the stay's flag-1 result, ignoring rows in state 9. A missing row or
// a state that is not a number becomes -1, which both refusal rules reject. The operation runs
// through the admission dialog with the options 2502 and 2501. The lists reload only when the
// dialog reports success.
void TfInOutHospitalView::act_YbExecute(bool isModify)
{
    QAction *action = isModify ? act_Yb_Modify : act_Yb_cancel;
    const TStayAction stay(this, action, QStringLiteral("请选择病人"));
    if (!stay.ready())
        return;
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select yb.state, inh.patienttype from t_ihp_inhospital inh left "
                                "join (select state,rrid from t_yb_result where flag = 1 and "
                                "state != 9) yb on inh.id = yb.rrid where inh.id = ") +
                     QString::number(stay.id()),
                 &q) ||
        q.Eof())
        return;
    const QString s = qel::sql::FieldText(q, "state");
    const int ybState = s.isEmpty() ? -1 : StrToIntDef(s, -1);
    const QString refusal =
        isModify ? InsuranceModifyRefusal(ybState) : InsuranceCancelRefusal(ybState);
    if (!refusal.isEmpty()) {
        ShowHintMessage(refusal, true, 1500);
        return;
    }
    // The insurer's operations go through the admission's registration of the patient type,
    // which lends its dialog to this window.
    if (!runDialog(QStringLiteral("TfInHospital"), isModify ? 2502 : 2501,
                   QString::number(stay.id()), isModify ? kYbModifyID : kYbCancelID, action))
        return;
    afterAction();
}

// Opens the column settings for the grid that holds the keyboard focus. Without such a focus, it
// uses the bed grid in list view and the waiting list otherwise.
void TfInOutHospitalView::ac_ShowColExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_ShowCol);
    if (lock.Skipped())
        return;
    QWidget *focus = QApplication::focusWidget();
    auto within = [focus](QWidget *w) { return focus && (focus == w || w->isAncestorOf(focus)); };
    if (within(SGbtg))
        ShowDictShowSet(SGbtg, QLatin1String(kAppCode), this);
    else if (within(SG))
        ShowDictShowSet(SG,
                        TC->TabIndex() == 0 ? QStringLiteral("Ihp_WaitInHospital")
                                            : QStringLiteral("Ihp_WaitOutHospital"),
                        this);
    else if (within(SGDetail))
        ShowDictShowSet(SGDetail, GetTCAppCode(), this);
    else if (m_IsSGView)
        ShowDictShowSet(SGbtg, QLatin1String(kAppCode), this);
    else
        ShowDictShowSet(SG,
                        TC->TabIndex() == 0 ? QStringLiteral("Ihp_WaitInHospital")
                                            : QStringLiteral("Ihp_WaitOutHospital"),
                        this);
}

// kind 0 designs, 1 previews and 2 prints. The list view prints the fee tab's template for the
// checked stays (or the current row). The card view prints the stay information of the chosen
// stay. The code and ids are kept in m_sPrintCode and m_sPrintInids before the print form is asked
// for.
void TfInOutHospitalView::PrintExecute(int kind)
{
    TQelAction *action = kind == 0 ? act_PrintDesign : kind == 1 ? act_PrintPreview : act_Print;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    QString code = QStringLiteral("fInHospitalInfo_print");
    QString ids;
    if (m_IsSGView) {
        code = FeeTabPrintCode(TCDetail->TabIndex(), GetTCAppCode());
        ids = GetInidlist();
    } else if (const auto id = RowId(m_sInid)) {
        ids = QString::number(*id);
    }
    if (ids.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要打印的住院病人！"), true, 1500);
        return;
    }
    m_sPrintCode = code;
    m_sPrintInids = ids;
    TfQelPrint *print = GetPrintStyleForm();
    if (!print || !print->setAPPCode(code))
        return;
    // In list view, the print's default data comes from the bed grid's current row.
    if (m_IsSGView)
        print->setDefaultDsBySG(SGbtg, SGbtg->Row(), true);
    print->AddParam(QStringLiteral("inid"), ids, true);
    // The date range is passed to the print only while the fee date filter is on, the same as for
    // LoadFeeDetail.
    if (chk1->isChecked()) {
        print->AddParam(QStringLiteral("sdate"),
                        dtSDate1->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                        false);
        print->AddParam(QStringLiteral("edate"),
                        dtEDate1->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                        false);
    }
    print->report(kind, QString(), true);
}

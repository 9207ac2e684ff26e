/*
 * Builds and runs the nurse's workstation window. On the left are the patient list and its
 * more-conditions pane; on the right are four order lists (待校对, 医嘱单, 执行单, 综合查询) on tabs, with
 * toolbar actions that act on them. Filter choices are written to the ini section through
 * WriteNurParam and read back by restoreSettings while m_restoring is raised; the change handlers
 * check that flag, so a restore neither writes nor reloads. Loads run as named delayed events of
 * QelFormEx1. The selection (the checked m_sInidList, or else m_sInid) drives LoadSGData, which
 * fills the current tab's SQL template, opens its grid and merges its order groups. The first load
 * runs directly in showEvent with m_opening set.
 */
#include "modules/inpatient/orders/nurse/nurse_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/status_bar.h"
#include "core/session/flow_params.h"
#include "core/session/form_messages.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/orders/nurse/popup_pane.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// This one format is shared by the date edits, every time parameter and the parsing of the server
// time.
const char kNurseTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
// Each kind of delayed load has its own fixed event name. The copy-history name is used both by
// the order-sheet click and at the end of LoadSGData, so both schedule the same event.
const char kNursePatientsEvent[] = "LoadSGPatientsDataEx";
const char kNurseListsEvent[] = "LoadSGData";
const char kNursePatientClickEvent[] = "SGPatientsClickEx";
const char kNurseCopyHistoryEvent[] = "sgAdviceExe1QelRowChangeEx";
constexpr int kNurseListWaitMs = -1; // the event list's default wait
// This is the wait after a row click before the patient or copy history loads.
constexpr int kNurseRowWaitMs = 200;

QString nurseTime(const QDateTimeEdit *e)
{
    return e->dateTime().toString(QLatin1String(kNurseTimeFormat));
}

// Worked example: a start edit shows 00:00:00 seven days back, and an end edit shows 23:59:59 of
// today.
QDateTimeEdit *nurseDateEdit(QWidget *parent, const char *name, bool end)
{
    auto *e = new QDateTimeEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setDisplayFormat(QLatin1String(kNurseTimeFormat));
    const QDate today = QDate::currentDate();
    // A week back to the end of today until the range presets are chosen.
    e->setDateTime(end ? QDateTime(today, QTime(23, 59, 59))
                       : QDateTime(today.addDays(-7), QTime(0, 0)));
    return e;
}

QToolButton *nurseButton(QWidget *bar, QHBoxLayout *layout, const char *name, QAction *action)
{
    auto *b = ListToolButton(bar, name, action);
    layout->addWidget(b);
    return b;
}

// Each grid starts out cleared through ClearGrid(3), the same call ClearAdviceGrids makes when
// nothing is selected.
TkivInputGrid *nurseGrid(QWidget *parent, const char *name, bool checkBoxes)
{
    auto *g = new TkivInputGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setQelCheckBoxed(checkBoxes);
    g->ClearGrid(3);
    return g;
}

// A row with no value in any of its cells: the grid's trailing empty row.
bool nurseRowUsed(TkivInputGrid *g, int row)
{
    // Returns true only for a data row below the fixed rows, within the used count and not empty.
    // Callers use it to skip the header and the trailing blank row.
    return row >= g->FixedRows() && row < g->GetUseRowCount() && !g->IsEmptyRow(row);
}

// The checked nodes of a tree in pre-order.
QList<TTreeNode *> nurseCheckedNodes(TkivTreeView *tree)
{
    QList<TTreeNode *> out;
    // The walk is held in a std::function so the lambda can call itself. A null child simply ends
    // that branch.
    std::function<void(TTreeNode *)> walk = [&](TTreeNode *n) {
        if (!n)
            return;
        if (tree->GetNodeChecked(n))
            out << n;
        for (int i = 0; i < n->Count(); ++i)
            walk(n->Item(i));
    };
    for (int i = 0; i < tree->TopCount(); ++i)
        walk(tree->TopItem(i));
    return out;
}

// Worked example: with one fixed row, a used count of 4 and row 3 empty, rows 1 and 2 count,
// giving 2.
int nurseUsedRows(TkivInputGrid *g)
{
    int n = 0;
    for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r)
        if (!g->IsEmptyRow(r))
            ++n;
    return n;
}
} // namespace

// The steps run in this order: buildLayout creates every widget, then wireEvents attaches handlers
// to them, and only then are the modes applied to those widgets. initControl comes last because it
// loads the combos and schedules the first refresh.
TfNurseView::TfNurseView(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fNurseView"));
    setWindowTitle(QStringLiteral("护士工作站"));
    // ServerTime is a member callable that QueryNewOrderMessage calls. When it is unset or returns
    // no valid time, the local clock is used instead.
    ServerTime = [] { return GetQelParam()->getSrcDateTime(false, true); };
    buildLayout();
    wireEvents();
    FormCreate();

    // Creation: the modes, the selection fields, the staging purge mark, the grids emptied.
    m_modes = ReadNurseModes(
        [](const QString &code, int def) { return GetQelParam()->GetFlowParam(code, def); });
    m_sInid.clear();
    m_sInidList.clear();
    // With this flag raised, SelectPatient takes the stay of the clicked row into m_sInid.
    m_isUpInid = true;
    FDelYesterdayTime = QDateTime::currentDateTime().addDays(-1);
    ClearAdviceGrids(3);
    applyModes();
    OpenGridDictByAppEnv(SGPatients, QStringLiteral("Ihp_NurStaPatients"));
    OpenGridDictByAppEnv(SGCopyHstry, QStringLiteral("T_Nur_CopyList"));
    SGPatients->ClearGrid(2);
    SGCopyHstry->ClearGrid(2);
    // The date privilege is read before initControl, because restoreSettings restores the range
    // presets only when it is held.
    m_isTimePri = GetQelParam()->m_datePri;
    SetPrivilege();
    applyDialogGuards();
    initControl();
}

TfNurseView::~TfNurseView()
{
    // The pane gives the borrowed panel back before either is freed.
    delete FfQelPopupPane;
    FfQelPopupPane = nullptr;
}

// Actions are created first because the toolbar buttons and menus below take them. act_Modify,
// act_Refresh, the print actions, ac_ShowCol and act_Close come from the base form and are only
// tagged and renamed here.
void TfNurseView::buildLayout()
{
    act_Ihp_Add = new TQelAction(QStringLiteral("act_Ihp_Add"), QStringLiteral("开立"),
                                 QKeySequence(QStringLiteral("Ctrl+N")), this);
    act_Nur_CheckCancel = new TQelAction(QStringLiteral("act_Nur_CheckCancel"),
                                         QStringLiteral("回退"), QKeySequence(), this);
    act_Ihp_CheckAdvice = new TQelAction(QStringLiteral("act_Ihp_CheckAdvice"),
                                         QStringLiteral("校对"), QKeySequence(), this);
    act_Ihp_RtnCheckAdvice = new TQelAction(QStringLiteral("act_Ihp_RtnCheckAdvice"),
                                            QStringLiteral("撤销校对"), QKeySequence(), this);
    act_Ihp_charge = new TQelAction(QStringLiteral("act_Ihp_charge"), QStringLiteral("计价"),
                                    QKeySequence(), this);
    act_Ihp_CopyExe = new TQelAction(QStringLiteral("act_Ihp_CopyExe"), QStringLiteral("抄送"),
                                     QKeySequence(), this);
    act_Ihp_Terminate = new TQelAction(QStringLiteral("act_Ihp_Terminate"), QStringLiteral("停止"),
                                       QKeySequence(QStringLiteral("Ctrl+D")), this);
    act_Ihp_Advice_Exe = new TQelAction(QStringLiteral("act_Ihp_Advice_Exe"),
                                        QStringLiteral("执行"), QKeySequence(), this);
    act_ihp_NoExe = new TQelAction(QStringLiteral("act_ihp_NoExe"), QStringLiteral("删除"),
                                   QKeySequence(), this);
    act_ihp_hint_all_mes = new TQelAction(QStringLiteral("act_ihp_hint_all_mes"),
                                          QStringLiteral("消息"), QKeySequence(), this);
    act_RetryPrice = new TQelAction(QStringLiteral("act_RetryPrice"), QStringLiteral("重算价格"),
                                    QKeySequence(), this);
    act_Ihp_AdvicePrint = new TQelAction(QStringLiteral("act_Ihp_AdvicePrint"),
                                         QStringLiteral("医嘱单打印"), QKeySequence(), this);
    act_OtherPrint = new TQelAction(QStringLiteral("act_OtherPrint"), QStringLiteral("其它打印"),
                                    QKeySequence(), this);
    act_Ihp_PatientRecord = new TQelAction(QStringLiteral("act_Ihp_PatientRecord"),
                                           QStringLiteral("过往史记录"), QKeySequence(), this);
    act_InOut = new TQelAction(QStringLiteral("act_InOut"), QStringLiteral("入出管理"),
                               QKeySequence(), this);
    act_Emr =
        new TQelAction(QStringLiteral("act_Emr"), QStringLiteral("病历书写"), QKeySequence(), this);
    act_Temperature = new TQelAction(QStringLiteral("act_Temperature"), QStringLiteral("体温单"),
                                     QKeySequence(), this);
    act_Died = new TQelAction(QStringLiteral("act_Died"), QStringLiteral("死亡记录"),
                              QKeySequence(), this);
    SetComponentTag(act_Ihp_Add, ids::kNurseAdd);
    SetComponentTag(act_Modify, ids::kNurseModify);
    SetComponentTag(act_Ihp_CheckAdvice, ids::kNurseCheck);
    SetComponentTag(act_Ihp_RtnCheckAdvice, ids::kNurseUncheck);
    SetComponentTag(act_Ihp_CopyExe, ids::kNurseCopyExec);
    SetComponentTag(act_Ihp_Terminate, ids::kNurseTerminate);
    SetComponentTag(act_Ihp_Advice_Exe, ids::kNurseExecute);
    SetComponentTag(act_ihp_NoExe, ids::kNurseNotExecuted);
    SetComponentTag(act_Refresh, ids::kNurseRefresh);
    SetComponentTag(ac_ShowCol, ids::kNurseShowCol);
    SetComponentTag(act_InOut, ids::kInOutMenu);
    SetComponentTag(act_Emr, ids::kEmr);
    SetComponentTag(act_Temperature, ids::kTemperatureChart);
    SetComponentTag(act_Ihp_PatientRecord, ids::kPatientRecord);
    SetComponentTag(act_Died, ids::kDied);
    act_Modify->setText(QStringLiteral("修改"));
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Print->setText(QStringLiteral("打印"));
    act_PrintPreview->setText(QStringLiteral("预览"));
    act_PrintDesign->setText(QStringLiteral("设计"));
    ac_ShowCol->setText(QStringLiteral("设置"));

    auto *layout = NewListFormLayout(this);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlTool"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    nurseButton(bar, barLayout, "btnAdd", act_Ihp_Add);
    nurseButton(bar, barLayout, "btnModify", act_Modify);
    // The buttons kept in members are the ones that applyModes or PCChange later hide or
    // reconfigure.
    btnCheckCancel = nurseButton(bar, barLayout, "btnCheckCancel", act_Nur_CheckCancel);
    nurseButton(bar, barLayout, "btnCheck", act_Ihp_CheckAdvice);
    nurseButton(bar, barLayout, "btnRtnCheck", act_Ihp_RtnCheckAdvice);
    btnCharge = nurseButton(bar, barLayout, "btnCharge", act_Ihp_charge);
    btnCopy = nurseButton(bar, barLayout, "btnCopy", act_Ihp_CopyExe);
    // The copy button's menu holds only the copy-count hint switch. Its checked state is stored in
    // the ini under COPYHINT/ISHINT.
    pmCpy = new QMenu(btnCopy);
    pmCpy->setObjectName(QStringLiteral("pmCpy"));
    NCopyHint = pmCpy->addAction(QStringLiteral("医嘱抄送提示已抄送次数"));
    NCopyHint->setObjectName(QStringLiteral("NCopyHint"));
    NCopyHint->setCheckable(true);
    btnCopy->setMenu(pmCpy);
    btnCopy->setPopupMode(QToolButton::MenuButtonPopup);
    nurseButton(bar, barLayout, "btnTerminate", act_Ihp_Terminate);
    nurseButton(bar, barLayout, "btnExe", act_Ihp_Advice_Exe);
    nurseButton(bar, barLayout, "btnNoExe", act_ihp_NoExe);
    auto *btnJoin = new QToolButton(bar);
    btnJoin->setObjectName(QStringLiteral("btnJoin"));
    btnJoin->setText(QStringLiteral("相关"));
    btnJoin->setPopupMode(QToolButton::InstantPopup);
    pmJoin = new QMenu(btnJoin);
    pmJoin->setObjectName(QStringLiteral("pmJoin"));
    pmJoin->addAction(act_InOut);
    pmJoin->addAction(act_Emr);
    pmJoin->addAction(act_Temperature);
    pmJoin->addAction(act_Ihp_PatientRecord);
    pmJoin->addAction(act_Died);
    N2 = pmJoin->addSeparator();
    pmJoin->addAction(act_RetryPrice);
    btnJoin->setMenu(pmJoin);
    barLayout->addWidget(btnJoin);
    nurseButton(bar, barLayout, "btnRefresh", act_Refresh);
    btnPrint = nurseButton(bar, barLayout, "btnPrint", act_Print);
    SetComponentTag(btnPrint, ids::kNursePrint);
    pmPrint = new QMenu(btnPrint);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    pmPrint->addAction(act_Print);
    pmPrint->addAction(act_PrintPreview);
    pmPrint->addAction(act_PrintDesign);
    pmPrint->addSeparator();
    pmPrint->addAction(act_Ihp_AdvicePrint);
    btnPrint->setMenu(pmPrint);
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    nurseButton(bar, barLayout, "btnSet", ac_ShowCol);
    btnMessage = nurseButton(bar, barLayout, "btnMessage", act_ihp_hint_all_mes);
    // This button stays hidden until applyModes shows it in message mode.
    btnMessage->setVisible(false);
    nurseButton(bar, barLayout, "btnClose", act_Close);
    barLayout->addStretch(1);
    layout->addWidget(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splMain"));
    fldrLeft = new QWidget(split);
    fldrLeft->setObjectName(QStringLiteral("fldrLeft"));
    fldrLeft->setMinimumWidth(260);
    auto *leftLayout = new QVBoxLayout(fldrLeft);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    // The group's caption is replaced by the ward name every time PCChange runs.
    grpInpPatVile = new QGroupBox(QStringLiteral("在院病人:"), fldrLeft);
    grpInpPatVile->setObjectName(QStringLiteral("grpInpPatVile"));
    auto *grpLayout = new QVBoxLayout(grpInpPatVile);
    grpLayout->setContentsMargins(2, 2, 2, 2);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("检索:"), grpInpPatVile));
    btnSearch = new TkivButtonedEdit(grpInpPatVile);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    searchRow->addWidget(btnSearch, 1);
    grpLayout->addLayout(searchRow);
    auto *tabRow = new QHBoxLayout;
    btnMoreCon = new QToolButton(grpInpPatVile);
    btnMoreCon->setObjectName(QStringLiteral("btnMoreCon"));
    btnMoreCon->setText(QStringLiteral("▼"));
    btnMoreCon->setToolTip(QStringLiteral("更多条件"));
    tabRow->addWidget(btnMoreCon);
    Pgc = new TkivTabControl(grpInpPatVile);
    Pgc->setObjectName(QStringLiteral("Pgc"));
    Pgc->setTabs({QStringLiteral("病人信息  ")});
    Pgc->setFixedHeight(26);
    tabRow->addWidget(Pgc, 1);
    grpLayout->addLayout(tabRow);
    // Check boxes are on for the patient list; the stays of the checked rows form m_sInidList,
    // which takes precedence over the single clicked patient.
    SGPatients = nurseGrid(grpInpPatVile, "SGPatients", true);
    SGPatients->setQelMasterKeyName(QStringLiteral("PID"));
    grpLayout->addWidget(SGPatients, 1);
    leftLayout->addWidget(grpInpPatVile, 3);
    auto *grpInfo = new QGroupBox(QStringLiteral("病人信息："), fldrLeft);
    grpInfo->setObjectName(QStringLiteral("grpPatInfo"));
    auto *infoLayout = new QVBoxLayout(grpInfo);
    infoLayout->setContentsMargins(2, 2, 2, 2);
    dG = new TQelDisplayGrid(grpInfo);
    dG->setObjectName(QStringLiteral("dG"));
    dG->setqeliCols(2);
    dG->setqeliHideCount(7);
    dG->setMinimumHeight(120);
    infoLayout->addWidget(dG);
    leftLayout->addWidget(grpInfo, 2);

    // The more-conditions panel lives hidden in the form; the pane borrows it.
    pnlMoreCon = new QWidget(this);
    pnlMoreCon->setObjectName(QStringLiteral("pnlMoreCon"));
    pnlMoreCon->resize(300, 190);
    pnlMoreCon->hide();
    auto *moreLayout = new QVBoxLayout(pnlMoreCon);
    moreLayout->setContentsMargins(4, 4, 4, 4);
    cbbWard = new TkivComboEdit(pnlMoreCon);
    cbbWard->setObjectName(QStringLiteral("cbbWard"));
    auto *wardRow = new QHBoxLayout;
    wardRow->addWidget(new QLabel(QStringLiteral("住院病区："), pnlMoreCon));
    wardRow->addWidget(cbbWard, 1);
    moreLayout->addLayout(wardRow);
    btezsDoc = new TkivButtonedEdit(pnlMoreCon);
    btezsDoc->setObjectName(QStringLiteral("btezsDoc"));
    auto *docRow = new QHBoxLayout;
    docRow->addWidget(new QLabel(QStringLiteral("经治医生:"), pnlMoreCon));
    docRow->addWidget(btezsDoc, 1);
    moreLayout->addLayout(docRow);
    btezsNur = new TkivButtonedEdit(pnlMoreCon);
    btezsNur->setObjectName(QStringLiteral("btezsNur"));
    auto *nurRow = new QHBoxLayout;
    nurRow->addWidget(new QLabel(QStringLiteral("责任护士:"), pnlMoreCon));
    nurRow->addWidget(btezsNur, 1);
    moreLayout->addLayout(nurRow);
    chkPatAdvice = new TkivCheckListBox(pnlMoreCon);
    chkPatAdvice->setObjectName(QStringLiteral("chkPatAdvice"));
    // The item order gives the indexes 0 to 3 that PatientFilterFor reads, with 0 (我的病人) handled
    // apart from the count types.
    for (const char *item : {"我的病人", "待校对医嘱病人", "待抄送医嘱病人", "待执行医嘱病人"})
        chkPatAdvice->AddItem(QString::fromUtf8(item));
    chkPatAdvice->setQelkivStyle(true);
    chkPatAdvice->setFixedHeight(73);
    moreLayout->addWidget(chkPatAdvice);

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 2, 2, 2);
    PC = new TkivTabControl(right);
    PC->setObjectName(QStringLiteral("PC"));
    // The tab order must match TabWait, TabAdvice, TabExe and TabWhole and the order in which
    // pages are added, because the tab change shows the page with the same index.
    PC->setTabs({QStringLiteral("待校对  "), QStringLiteral("医嘱单  "), QStringLiteral("执行单  "),
                 QStringLiteral("综合查询  ")});
    PC->setFixedHeight(26);
    rightLayout->addWidget(PC);
    pages = new QStackedWidget(right);
    rightLayout->addWidget(pages, 1);

    auto addPeriod = [](QWidget *page, QHBoxLayout *row, const char *name) {
        row->addWidget(new QLabel(QStringLiteral("期效："), page));
        auto *box = new TkivComboEdit(page);
        box->setObjectName(QLatin1String(name));
        row->addWidget(box);
        return box;
    };
    auto addRange = [](QWidget *page, QHBoxLayout *row, const char *name, QDateTimeEdit *from,
                       QDateTimeEdit *to) {
        auto *range = new TkivDateRange(page);
        range->setObjectName(QLatin1String(name));
        // Until a preset is chosen or restored the edits keep their week.
        range->setCurrentIndex(3);
        row->addWidget(range);
        row->addWidget(from);
        row->addWidget(new QLabel(QStringLiteral("至"), page));
        row->addWidget(to);
        return range;
    };
    // 待校对
    {
        auto *page = new QWidget(pages);
        page->setObjectName(QStringLiteral("tsWait"));
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        // The period combos are filled in initControl, from code class 51 into this box and copied
        // into the other three.
        cbbAdviceWait = addPeriod(page, row, "cbbAdviceWait");
        dtSWait = nurseDateEdit(page, "dtSWait", false);
        dtEWait = nurseDateEdit(page, "dtEWait", true);
        rgnNurWait = addRange(page, row, "rgnNurWait", dtSWait, dtEWait);
        row->addStretch(1);
        v->addLayout(row);
        // The 待校对 list is read-only but keeps check boxes for the nurse's selection.
        sgAdvice0 = nurseGrid(page, "sgAdvice0", true);
        sgAdvice0->setQelEdit(false);
        v->addWidget(sgAdvice0, 1);
        pages->addWidget(page);
    }
    // 医嘱单
    {
        auto *page = new QWidget(pages);
        page->setObjectName(QStringLiteral("tsAdvice"));
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        cbbAdviceType = addPeriod(page, row, "cbbAdviceType");
        chkCopyToday = new QCheckBox(QStringLiteral("当天已抄送"), page);
        chkCopyToday->setObjectName(QStringLiteral("chkCopyToday"));
        row->addWidget(chkCopyToday);
        // Items 0 to 2 follow AdviceTimeParamNames; applyModes may append 申请时间 as index 3.
        cbbAdviceTimeType = new QComboBox(page);
        cbbAdviceTimeType->setObjectName(QStringLiteral("cbbAdviceTimeType"));
        cbbAdviceTimeType->addItems(
            {QStringLiteral("开立时间"), QStringLiteral("校对时间"), QStringLiteral("上次抄送")});
        row->addWidget(cbbAdviceTimeType);
        dtAdviceSdate = nurseDateEdit(page, "dtAdviceSdate", false);
        dtAdviceEdate = nurseDateEdit(page, "dtAdviceEdate", true);
        rgnNurAdvice = addRange(page, row, "rgnNurAdvice", dtAdviceSdate, dtAdviceEdate);
        btnUsage1 = new QToolButton(page);
        btnUsage1->setObjectName(QStringLiteral("btnUsage1"));
        btnUsage1->setText(QStringLiteral("..."));
        row->addWidget(btnUsage1);
        chkStopping = new QCheckBox(QStringLiteral("待停"), page);
        chkStopping->setObjectName(QStringLiteral("chkStopping"));
        // This box stays hidden until showEvent applies the showStopping mode.
        chkStopping->setVisible(false);
        row->addWidget(chkStopping);
        row->addStretch(1);
        v->addLayout(row);
        auto *vs = new QSplitter(Qt::Vertical, page);
        sgAdviceExe1 = nurseGrid(vs, "sgAdviceExe1", true);
        // The order sheet is editable, but OnQelCanEdit limits editing to the cycle and
        // planned-stop columns.
        sgAdviceExe1->setQelEdit(true);
        auto *hist = new QWidget(vs);
        auto *hv = new QVBoxLayout(hist);
        hv->setContentsMargins(0, 0, 0, 0);
        // This caption is reset by LoadSGData and rewritten with a count by LoadCopyHistory.
        lblCopyHstry = new QLabel(QStringLiteral("抄送记录  "), hist);
        lblCopyHstry->setObjectName(QStringLiteral("tsCopyHstry"));
        hv->addWidget(lblCopyHstry);
        SGCopyHstry = nurseGrid(hist, "SGCopyHstry", false);
        SGCopyHstry->setQelEdit(false);
        hv->addWidget(SGCopyHstry, 1);
        vs->setStretchFactor(0, 3);
        vs->setStretchFactor(1, 1);
        v->addWidget(vs, 1);
        pages->addWidget(page);
    }
    // 执行单
    {
        auto *page = new QWidget(pages);
        page->setObjectName(QStringLiteral("tsExe"));
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        cbbAdvExeType = addPeriod(page, row, "cbbAdvExeType");
        chkExeed = new QCheckBox(QStringLiteral("已执行"), page);
        chkExeed->setObjectName(QStringLiteral("chkExeed"));
        row->addWidget(chkExeed);
        cbbListTimeType = new QComboBox(page);
        cbbListTimeType->setObjectName(QStringLiteral("cbbListTimeType"));
        // exeedChanged rebuilds this combo, and 执行时间 is added as index 1 only when 已执行 is checked.
        cbbListTimeType->addItem(QStringLiteral("抄送时间"));
        row->addWidget(cbbListTimeType);
        dtSDate = nurseDateEdit(page, "dtSDate", false);
        dtEDate = nurseDateEdit(page, "dtEDate", true);
        rgnNurExe = addRange(page, row, "rgnNurExe", dtSDate, dtEDate);
        cmbPY = new QComboBox(page);
        cmbPY->setObjectName(QStringLiteral("cmbPY"));
        // These indexes feed DispenseFilter, so 全部 adds no "ispy" parameter. The combo is visible
        // only on the execution tab.
        cmbPY->addItems({QStringLiteral("全部"), QStringLiteral("未配药"), QStringLiteral("已配药"),
                         QStringLiteral("项目"), QStringLiteral("未停止"),
                         QStringLiteral("已停止")});
        row->addWidget(cmbPY);
        btnUsage2 = new QToolButton(page);
        btnUsage2->setObjectName(QStringLiteral("btnUsage2"));
        btnUsage2->setText(QStringLiteral("..."));
        row->addWidget(btnUsage2);
        row->addStretch(1);
        v->addLayout(row);
        sgAdviceExeList2 = nurseGrid(page, "sgAdviceExeList2", true);
        sgAdviceExeList2->setQelEdit(false);
        v->addWidget(sgAdviceExeList2, 1);
        pages->addWidget(page);
    }
    // 综合查询
    {
        auto *page = new QWidget(pages);
        page->setObjectName(QStringLiteral("tsWholeAdvice"));
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        cbbAdviceWhole = addPeriod(page, row, "cbbAdviceWhole");
        dtWhsdate = nurseDateEdit(page, "dtWhsdate", false);
        dtWhedate = nurseDateEdit(page, "dtWhedate", true);
        rgnAdviceWhole = addRange(page, row, "rgnAdviceWhole", dtWhsdate, dtWhedate);
        row->addWidget(new QLabel(QStringLiteral("状态："), page));
        // This is a checkable state tree. statesTreeChecked saves its checked ids in the ini, and
        // restoreSettings checks them again.
        cmbStates = new TkivTreeView(page);
        cmbStates->setObjectName(QStringLiteral("cmbStates"));
        cmbStates->setQelIDName(QStringLiteral("id"));
        cmbStates->setQelParentName(QStringLiteral("pid"));
        cmbStates->setQelTextName(QStringLiteral("name"));
        cmbStates->setQelCheckBox(true);
        cmbStates->setFixedSize(160, 60);
        row->addWidget(cmbStates);
        row->addStretch(1);
        v->addLayout(row);
        SGAdviceWhole = nurseGrid(page, "SGAdviceWhole", false);
        SGAdviceWhole->setQelEdit(false);
        v->addWidget(SGAdviceWhole, 1);
        pages->addWidget(page);
    }
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({305, 900});
    layout->addWidget(split, 1);

    // The usage panel, hidden in the form, popped up under the "..." buttons.
    pnlAdvice = new QWidget(this);
    pnlAdvice->setObjectName(QStringLiteral("pnlAdvice"));
    pnlAdvice->resize(260, 220);
    pnlAdvice->hide();
    auto *usageLayout = new QVBoxLayout(pnlAdvice);
    auto *exeDocRow = new QHBoxLayout;
    exeDocRow->addWidget(new QLabel(QStringLiteral("处方医生："), pnlAdvice));
    bteExeDoc = new TkivButtonedEdit(pnlAdvice);
    bteExeDoc->setObjectName(QStringLiteral("bteExeDoc"));
    exeDocRow->addWidget(bteExeDoc, 1);
    usageLayout->addLayout(exeDocRow);
    usageLayout->addWidget(new QLabel(QStringLiteral("医嘱用法："), pnlAdvice));
    cmbUsg = new TkivTreeView(pnlAdvice);
    cmbUsg->setObjectName(QStringLiteral("cmbUsg"));
    cmbUsg->setQelIDName(QStringLiteral("id"));
    cmbUsg->setQelParentName(QStringLiteral("pid"));
    cmbUsg->setQelTextName(QStringLiteral("name"));
    cmbUsg->setQelCheckBox(true);
    usageLayout->addWidget(cmbUsg, 1);

    // The bar has four panels, and updateStatusPanels fills the first two. It stays hidden.
    SB = AddListStatusBar(this, layout, "SB", {280, 320, 280, 800});
    SB->hide();
}

void TfNurseView::wireEvents()
{
    // The nurse's steps on the orders (check, return, revoke, stop, entry, copy, execute).
    Now = [] { return QDateTime::currentDateTime(); };
    wireOrderActions();
    wireCopyActions();
    wireExecuteActions();
    // The cycle plan of a group and the skin-test result of a line.
    wirePlanAndSkinTestActions();
    // Route charges and re-pricing.
    wireChargeActions();
    // Refresh goes through the delayed list load rather than loading at once.
    act_Refresh->OnExecute = [this](QObject *) { RefreshDelayed(); };
    // Printing runs only on the order-sheet tab with a period other than "0", matching what
    // SetPrintMenuState enables.
    act_Print->OnExecute = [this](QObject *) {
        if (PC->TabIndex() == TabAdvice && cbbAdviceType->QelValue() != QLatin1String("0"))
            setPrint(2, false);
    };
    // Preview passes print type 1 and design passes 0, while the print action above passes 2.
    act_PrintPreview->OnExecute = [this](QObject *) { setPrint(1, false); };
    act_PrintDesign->OnExecute = [this](QObject *) { setPrint(0, false); };
    act_OtherPrint->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (lock.Skipped())
            return;
        // At least one checked execution row with an exeid is needed, because setPrint passes
        // those ids as sExeIDList.
        if (GetCheckedExeIDs(sgAdviceExeList2).isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择要打印的执行单"), true, 1500);
            return;
        }
        setPrint(1, true);
    };
    act_ihp_hint_all_mes->OnExecute = [this](QObject *) {
        if (m_modes.showMessage)
            QueryNewOrderMessage(true);
    };
    ac_ShowCol->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (lock.Skipped())
            return;
        // The first of these grids that has focus gets the column settings. When none has focus,
        // the patient list does.
        for (TkivInputGrid *g :
             {sgAdvice0, sgAdviceExe1, sgAdviceExeList2, SGCopyHstry, SGAdviceWhole})
            if (g->hasFocus()) {
                ShowGridColumnSettings(g, false, this);
                return;
            }
        ShowGridColumnSettings(SGPatients, false, this);
    };
    // Only the ward's in/out window opens without a selected patient. The temperature chart uses
    // openRelated's tab path.
    act_InOut->OnExecute = [this](QObject *) { openRelated(ids::kInOutMenu, false, 0); };
    act_Emr->OnExecute = [this](QObject *) { openRelated(ids::kEmr, true, 0); };
    act_Temperature->OnExecute = [this](QObject *) {
        openRelated(ids::kTemperatureChart, true, 1);
    };
    act_Ihp_AdvicePrint->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (lock.Skipped() ||
            !qel::module::RequireLentDialog(act_Ihp_AdvicePrint, QStringLiteral("TfPrintAdvice")))
            return;
        // The unique_ptr frees the lent dialog once its modal run ends, or at once when initFm
        // refuses.
        std::unique_ptr<TQelForm> dlg(
            qel::module::MakeLentDialog(QStringLiteral("TfPrintAdvice"), this));
        if (dlg && dlg->initFm(0, m_sInid, static_cast<int>(kPrivilegeID)))
            ShowModalDialog(dlg.get());
    };
    act_Ihp_PatientRecord->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (lock.Skipped() || !qel::module::RequireLentDialog(act_Ihp_PatientRecord,
                                                              QStringLiteral("TfPatientRecord")))
            return;
        if (m_sInid.isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择病人"), true, 1500);
            return;
        }
        std::unique_ptr<TQelForm> dlg(
            qel::module::MakeLentDialog(QStringLiteral("TfPatientRecord"), this));
        if (!dlg)
            return;
        // Without the fields interface the values are not passed, but initFm still runs and may
        // show the dialog.
        if (IIhpDialogFields *f = DialogFields(dlg.get())) {
            f->SetDialogValue(QStringLiteral("m_sflag"), QStringLiteral("2"));
            f->SetDialogValue(QStringLiteral("m_PatientID"), m_PatientID);
            f->SetDialogValue(QStringLiteral("m_Inid"), m_sInid);
        }
        // The privilege handed over is the tag of ac_Ihp_OutHospital, not this window's privilege.
        if (dlg->initFm(1, m_sInid, static_cast<int>(ComponentTag(ac_Ihp_OutHospital))))
            ShowModalDialog(dlg.get());
    };
    act_Died->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (lock.Skipped() ||
            !qel::module::RequireLentDialog(act_Died, QStringLiteral("TfIhpDiedEdit")))
            return;
        if (m_sInid.isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择病人"), true, 1500);
            return;
        }
        std::unique_ptr<TQelForm> dlg(
            qel::module::MakeLentDialog(QStringLiteral("TfIhpDiedEdit"), this));
        if (!dlg)
            return;
        // With the fields interface, the dialog opens unless reading SetPatInfo back gives "0".
        // Without the interface, it opens directly.
        IIhpDialogFields *f = DialogFields(dlg.get());
        if (f)
            f->SetDialogValue(QStringLiteral("SetPatInfo"), m_sInid);
        if (!f || f->DialogValue(QStringLiteral("SetPatInfo")) != QLatin1String("0"))
            ShowModalDialog(dlg.get());
    };
    // The default "1" keeps the copy-count hint on until it is turned off.
    NCopyHint->setChecked(
        GetQelParam()->qelIni()->readIni(QStringLiteral("COPYHINT"), QStringLiteral("ISHINT"),
                                         QStringLiteral("1")) == QLatin1String("1"));
    // Each toggle is written to the ini at once, so the next copy reads the new choice.
    connect(NCopyHint, &QAction::toggled, this, [](bool on) {
        GetQelParam()->qelIni()->writeIni(QStringLiteral("COPYHINT"), QStringLiteral("ISHINT"),
                                          on ? QStringLiteral("1") : QStringLiteral("0"));
    });

    // Patient list.
    btnMoreCon->setAutoRaise(true);
    connect(btnMoreCon, &QToolButton::clicked, this, [this] { ShowMoreConditions(); });
    // Each change schedules the search anew on one event name, with a 500 ms wait.
    btnSearch->OnQelChange = [this](QObject *) {
        QelFormEx1->SetEventEx(
            QStringLiteral("btnSearchChangeEx"), [this](QObject *) { LoadPatientsDelayed(); }, 500,
            btnSearch);
    };
    // Enter searches and keeps the focus in the box, its text selected.
    btnSearch->OnQelNextCtrl = [this](QObject *, bool, bool &cancel) {
        // Setting cancel keeps the focus in the box instead of moving on to the next control.
        cancel = true;
        LoadPatientsDelayed();
        btnSearch->selectAll();
    };
    // A click selects the patient after the short row wait rather than at once.
    SGPatients->OnQelClick = [this](QObject *) {
        QelFormEx1->SetEventEx(
            QLatin1String(kNursePatientClickEvent), [this](QObject *) { SelectPatient(); },
            kNurseRowWaitMs, SGPatients);
    };
    // Check changes recompute the selection immediately, and PatientChecksChanged reloads the
    // lists only when the checked stays differ.
    SGPatients->OnQelCheckBox = [this](QObject *, int, bool) { PatientChecksChanged(); };
    cbbWard->setQelSelectChange(true);
    // During a restore the saved ward is neither rewritten nor reloaded, because initControl loads
    // once at the end.
    connect(cbbWard, &QComboBox::currentIndexChanged, this, [this] {
        if (m_restoring)
            return;
        WriteNurParam(QStringLiteral("cbbWard"), cbbWard->QelValue());
        LoadPatientsDelayed();
    });
    // The three pickers share one template. The nurse picker uses app "nur" with usertype 4, and
    // the two doctor pickers use "doc" with 3.
    for (TkivButtonedEdit *picker : {btezsDoc, btezsNur, bteExeDoc}) {
        const bool nurse = picker == btezsNur;
        picker->QelShowTitle = false;
        picker->QelHideColCount = 1;
        picker->OnQelSetDataSQL = [this, picker, nurse](QObject *, QString &sql) {
            TqelParam *session = GetQelParam();
            if (!session->setSqlAppCode(nurse ? QStringLiteral("nur") : QStringLiteral("doc"),
                                        QStringLiteral("Persernal")))
                return;
            TResSql *res = session->qelResSql();
            res->AddParam(QStringLiteral("InHospital"), QStringLiteral("1"), qelStrQuoted);
            res->AddParam(QStringLiteral("usertype"),
                          nurse ? QStringLiteral("4") : QStringLiteral("3"), qelStrQuoted);
            // The typed text becomes the condition only when it is not blank.
            if (!picker->text().trimmed().isEmpty())
                res->AddParam(QStringLiteral("condition"), picker->text().trimmed(), qelStrQuoted);
            sql = res->getsql();
        };
        picker->OnQelSelected = [this, picker](QObject *) {
            if (m_restoring)
                return;
            // The prescribing doctor is not saved and only reloads the lists. The other two
            // pickers save both id and name, because restoreSettings needs both.
            if (picker == bteExeDoc) {
                RefreshDelayed();
                return;
            }
            WriteNurParam(picker->objectName(), picker->QelValue());
            WriteNurParam(picker->objectName() + QStringLiteral("name"), picker->text());
            LoadPatientsDelayed();
        };
    }
    chkPatAdvice->OnClickCheck = [this](int) {
        if (m_restoring)
            return;
        // The checks are saved as their index text, the same form PatientFilterFor reads when
        // loading.
        WriteNurParam(QStringLiteral("chkPatAdvice"), CheckListToIndexText(chkPatAdvice));
        LoadPatientsDelayed();
    };

    // Order lists.
    PC->OnChange = [this](QObject *) {
        pages->setCurrentIndex(PC->TabIndex());
        PCChange();
    };
    // Each period box saves its value. The order sheet's box also updates the print menu, because
    // printing there depends on the period.
    auto periodChanged = [this](TkivComboEdit *box) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
            if (m_restoring)
                return;
            WriteNurParam(box->objectName(), box->QelValue());
            if (box == cbbAdviceType)
                SetPrintMenuState();
            RefreshDelayed();
        });
    };
    for (TkivComboEdit *box : {cbbAdviceWait, cbbAdviceType, cbbAdvExeType, cbbAdviceWhole})
        periodChanged(box);
    // The time-type combos save their index, while the dispensing filter is not saved and only
    // reloads.
    for (QComboBox *box : {cbbAdviceTimeType, cbbListTimeType, cmbPY})
        connect(box, &QComboBox::currentIndexChanged, this, [this, box](int index) {
            if (m_restoring)
                return;
            if (box != cmbPY)
                WriteNurParam(box->objectName(), QString::number(index));
            RefreshDelayed();
        });
    // The edits' dates are not saved; only the range presets below are.
    for (QDateTimeEdit *e :
         {dtSWait, dtEWait, dtAdviceSdate, dtAdviceEdate, dtSDate, dtEDate, dtWhsdate, dtWhedate})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!m_restoring)
                RefreshDelayed();
        });
    for (QCheckBox *c : {chkCopyToday, chkStopping})
        connect(c, &QCheckBox::toggled, this, [this, c](bool on) {
            if (m_restoring)
                return;
            WriteNurParam(c->objectName(), on ? QStringLiteral("1") : QStringLiteral("0"));
            RefreshDelayed();
        });
    // exeedChanged saves the box itself and also rebuilds the list time types.
    connect(chkExeed, &QCheckBox::toggled, this, [this] { exeedChanged(m_restoring); });
    for (const NurseRange &r : dateRanges())
        r.range->OnQelRangeChange = [this, r](QObject *, TDateTime, TDateTime) {
            if (m_restoring)
                return;
            WriteNurParam(r.range->objectName(), QString::number(r.range->currentIndex()));
            {
                const QScopedValueRollback<bool> quiet(m_restoring, true); // one load, not three
                applyPreset(r);
            }
            RefreshDelayed();
        };
    // The usage tree is loaded the first time either button is pressed, and the panel always pops
    // up under btnUsage1.
    for (QToolButton *b : {btnUsage1, btnUsage2})
        connect(b, &QToolButton::clicked, this, [this] {
            if (cmbUsg->NodeCount() == 0) {
                TqelParam *session = GetQelParam();
                if (session->setSqlAppCode(QStringLiteral("usg"), QStringLiteral("fmNurView"))) {
                    const QString sql = session->qelResSql()->getsql();
                    // The tree expands only after a successful load; an empty template leaves the
                    // tree empty, and it loads again on the next press.
                    if (!sql.isEmpty() && cmbUsg->OpenData(sql))
                        cmbUsg->expandAll();
                }
            }
            QelFormEx1->PopupPanel(pnlAdvice, btnUsage1);
        });
    cmbUsg->OnQelCheckNode = [this](QObject *) { usageTreeChecked(); };
    cmbStates->OnQelCheckNode = [this](QObject *) { statesTreeChecked(); };

    // Colouring and the double-click toggle apply to the four order lists. The patient list and dG
    // get only the double-click filter.
    for (TkivInputGrid *g : {sgAdvice0, sgAdviceExe1, sgAdviceExeList2, SGAdviceWhole}) {
        g->OnQelDrawCell = [this, g](QObject *, int, int row, QString &, QPainter *canvas) {
            colourCell(g, row, canvas);
        };
        g->viewport()->installEventFilter(this);
    }
    SGPatients->viewport()->installEventFilter(this);
    dG->viewport()->installEventFilter(this);
    wireSkinTestCells();
    RouteListHints(QelFormEx1, SB, 2, QStringLiteral("    "), 3);
    // A click on the order sheet loads that line's copy history after the short row wait.
    sgAdviceExe1->OnQelClick = [this](QObject *) {
        QelFormEx1->SetEventEx(
            QLatin1String(kNurseCopyHistoryEvent), [this](QObject *) { LoadCopyHistory(); },
            kNurseRowWaitMs, sgAdviceExe1);
    };
    // Only the cycle plan and the planned stop may be edited on the order sheet.
    sgAdviceExe1->OnQelCanEdit = [this](QObject *, int col, int row, bool &canEdit) {
        const int cycle = sgAdviceExe1->GetFieldCol(QStringLiteral("周期"));
        const int stop = sgAdviceExe1->GetFieldCol(QStringLiteral("预停止时间"));
        // Used rows are required, and so is a column that is present (col >= 0), so the header,
        // the blank row and a missing column stay locked.
        canEdit = nurseRowUsed(sgAdviceExe1, row) && col >= 0 && (col == cycle || col == stop);
    };
    // Leaving the planned-stop cell writes the value immediately. A value PlannedStopStatement
    // refuses, such as text that is no date-time, writes nothing.
    sgAdviceExe1->OnQelLeaveEditorCell = [this](QObject *, QWidget *, int col, int row) {
        if (col == sgAdviceExe1->GetFieldCol(QStringLiteral("预停止时间")))
            WritePlannedStop(row,
                             sgAdviceExe1->GetValue(QStringLiteral("预停止时间"), QString(), row));
    };
    // The cycle plan's button: the cycle-plan feature gives this handler.
    sgAdviceExe1->OnQelButtonClick = [this](QObject *, int col, int row) {
        // The hook is set by wirePlanAndSkinTestActions. While it is unset, the button does
        // nothing.
        if (col == sgAdviceExe1->GetFieldCol(QStringLiteral("周期")) && OnCyclePlan)
            OnCyclePlan(row);
    };
}

// All four callbacks share `look`, which answers only for the psflag column on data rows. Every
// other cell keeps the grid's default drawing, cursor and hint.
void TfNurseView::wireSkinTestCells()
{
    TkivInputGrid *g = sgAdviceExeList2;
    g->setQelMoveHint(true);
    const auto look = [g](int col, int row) -> std::optional<SkinTestCellLook> {
        // Row 0 is the header, so it never gets a skin-test look.
        if (row < 1 || col < 0 || col != g->GetFieldCol(QStringLiteral("psflag")))
            return std::nullopt;
        return SkinTestCell(g->GetValue(QStringLiteral("psflag"), QStringLiteral("0"), row),
                            g->GetValue(QStringLiteral("sktid"), QString(), row));
    };
    g->OnQelCellDrawStyle = [look](QObject *, int col, int row, TCellDrawStyle &style) {
        if (const auto l = look(col, row))
            style = l->asImage ? cdsImage : cdsText;
    };
    g->OnQelShowImage = [look](QObject *, int col, int row, QString &name) {
        if (const auto l = look(col, row))
            name = l->picture;
    };
    g->OnQelMoveCursor = [look](QObject *, int col, int row, Qt::CursorShape &cursor) {
        if (const auto l = look(col, row); l && l->handCursor)
            cursor = Qt::PointingHandCursor;
    };
    g->OnQelCellHint = [look](QObject *, int col, int row, QString &hint, QPoint &) {
        if (const auto l = look(col, row); l && !l->hint.isEmpty())
            hint = l->hint;
    };
}

// This runs once, after buildLayout, so every button and action it toggles already exists. The
// separator follows the re-pricing action's visibility.
void TfNurseView::applyModes()
{
    const bool retry = m_modes.retryPrice;
    act_RetryPrice->setVisible(retry);
    act_RetryPrice->setEnabled(retry);
    N2->setVisible(retry);
    act_Nur_CheckCancel->setEnabled(m_modes.docChk);
    btnCheckCancel->setVisible(m_modes.docChk);
    btnCharge->setVisible(m_modes.nurCharge);
    act_Ihp_charge->setEnabled(m_modes.nurCharge);
    btnMessage->setVisible(m_modes.showMessage);
    act_ihp_hint_all_mes->setEnabled(m_modes.showMessage);
    NCopyHint->setVisible(!m_modes.plainCopy);
    // In plain-copy mode the drop-down goes away, so the copy-count hint switch can no longer be
    // reached.
    if (m_modes.plainCopy) {
        btnCopy->setMenu(nullptr);
        btnCopy->setPopupMode(QToolButton::DelayedPopup);
    }
    // The item is appended, so it becomes index 3, which AdviceTimeParamNames maps to the
    // apply-time parameters.
    if (m_modes.applyTime)
        cbbAdviceTimeType->addItem(QStringLiteral("申请时间"));
}

// m_restoring stays raised from the ward load to the end of restoreSettings, so the signals fired
// while filling combos neither save nor reload. When the wards fail to load, nothing is restored
// and no refresh is scheduled.
void TfNurseView::initControl()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("ward"), QStringLiteral("fNurseView")))
        return;
    session->qelResSql()->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
    const QString wardSql = session->qelResSql()->getsql();
    m_restoring = true;
    const bool wardsOk = !wardSql.isEmpty() && cbbWard->OpenData(wardSql, false);
    if (!wardsOk) {
        m_restoring = false;
        return;
    }
    // Code class 51 is loaded once and copied into the other three period boxes, so all four hold
    // the same items.
    LoadCodeDetail(cbbAdviceWait, QStringLiteral("51"));
    for (TkivComboEdit *box : {cbbAdviceType, cbbAdvExeType, cbbAdviceWhole})
        box->CopyData(*cbbAdviceWait);
    if (session->setSqlAppCode(QStringLiteral("state"), QStringLiteral("fmNurView"))) {
        TResSql *res = session->qelResSql();
        // These parameters are passed to the state template only when the doctor-submit or
        // doctor-stop mode is off.
        if (!m_modes.docChk)
            res->AddParam(QStringLiteral("check"), QStringLiteral("1"), qelStrQuoted);
        if (!m_modes.docTermi)
            res->AddParam(QStringLiteral("stop"), QStringLiteral("1"), qelStrQuoted);
        const QString sql = res->getsql();
        if (!sql.isEmpty() && cmbStates->OpenData(sql))
            cmbStates->expandAll();
    }
    restoreSettings();
    // The flag is cleared before the print-menu update, so that update also saves the restored
    // period, and then a single refresh follows.
    m_restoring = false;
    SetPrintMenuState();
    RefreshDelayed();
}

void TfNurseView::restoreSettings()
{
    const QString checks = ReadNurParam(QStringLiteral("chkPatAdvice"), QString());
    // With nothing saved, every item of the list is checked.
    if (checks.isEmpty())
        SetCheckListChecks(chkPatAdvice, -1, true);
    else
        CheckListFromIndexText(chkPatAdvice, checks);
    const QString ward = ReadNurParam(QStringLiteral("cbbWard"), QString());
    cbbWard->setQelValue(ward);
    // A saved ward the combo cannot take leaves a different value, so the default ward is chosen
    // instead.
    if (ward.isEmpty() || cbbWard->QelValue() != ward)
        cbbWard->SetDefaultValue();
    for (TkivButtonedEdit *picker : {btezsDoc, btezsNur}) {
        const QString id = ReadNurParam(picker->objectName(), QString());
        const QString name = ReadNurParam(picker->objectName() + QStringLiteral("name"), QString());
        // A picker is restored only when both its id and its name were saved.
        if (!id.isEmpty() && !name.isEmpty()) {
            picker->setQelValue(id);
            picker->setText(name);
        }
    }
    for (TkivComboEdit *box : {cbbAdviceWait, cbbAdviceType, cbbAdvExeType, cbbAdviceWhole})
        box->setQelValue(ReadNurParam(box->objectName(), QStringLiteral("0")));
    cbbAdviceTimeType->setCurrentIndex(
        StrToIntDef(ReadNurParam(QStringLiteral("cbbAdviceTimeType"), QStringLiteral("0")), 0));
    // Falls back to the first item when the saved index leaves no item current.
    if (cbbAdviceTimeType->currentIndex() < 0)
        cbbAdviceTimeType->setCurrentIndex(0);
    chkCopyToday->setChecked(ReadNurParam(QStringLiteral("chkCopyToday"), QString()) ==
                             QLatin1String("1"));
    chkStopping->setChecked(ReadNurParam(QStringLiteral("chkStopping"), QString()) ==
                            QLatin1String("1"));
    chkExeed->setChecked(ReadNurParam(QStringLiteral("chkExeed"), QString()) == QLatin1String("1"));
    // The list time types are rebuilt for the restored 已执行 state before their index is restored
    // below, because 执行时间 exists only when 已执行 is checked. Passing true keeps the call from saving
    // or refreshing.
    exeedChanged(true);
    // Presets are restored only with the date privilege; without it, showEvent sets every range to
    // its first preset.
    if (m_isTimePri)
        for (const NurseRange &r : dateRanges()) {
            const int index = StrToIntDef(ReadNurParam(r.range->objectName(), QString()), -1);
            if (index >= 0 && index < r.range->count()) {
                r.range->ChangeIndex(index, false);
                applyPreset(r);
            }
        }
    const int listType =
        StrToIntDef(ReadNurParam(QStringLiteral("cbbListTimeType"), QStringLiteral("0")), 0);
    // An index outside the rebuilt items falls back to 抄送时间.
    cbbListTimeType->setCurrentIndex(listType < cbbListTimeType->count() && listType >= 0 ? listType
                                                                                          : 0);
    m_sAdvState = ReadNurParam(QStringLiteral("cmbStates"), QString());
    // Saved state ids that are not in the tree are skipped.
    if (!m_sAdvState.isEmpty())
        for (const QString &id : m_sAdvState.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (TTreeNode *n = cmbStates->FindTreeNode(QStringLiteral("id"), id, 0))
                cmbStates->SetNodeChecked(n, true);
}

QList<TfNurseView::NurseRange> TfNurseView::dateRanges() const
{
    // Each range is paired with its start and end edits in tab order, for the handlers,
    // restoreSettings and showEvent.
    return {{rgnNurWait, dtSWait, dtEWait},
            {rgnNurAdvice, dtAdviceSdate, dtAdviceEdate},
            {rgnNurExe, dtSDate, dtEDate},
            {rgnAdviceWhole, dtWhsdate, dtWhedate}};
}

void TfNurseView::applyPreset(const NurseRange &r)
{
    r.from->setDateTime(DateTimeToQDateTime(r.range->QelFromDate()));
    r.to->setDateTime(DateTimeToQDateTime(r.range->QelToDate()));
}

// Worked example: if 执行时间 (index 1) is current and 已执行 is turned off, the rebuilt combo has one
// item and is set to index 0. Turned on again, it keeps the previous index.
void TfNurseView::exeedChanged(bool restoring)
{
    const int previous = cbbListTimeType->currentIndex();
    const bool on = chkExeed->isChecked();
    {
        // The combo's signals are blocked during the rebuild, so clearing it does not save an
        // index or schedule a load.
        const QSignalBlocker block(cbbListTimeType);
        cbbListTimeType->clear();
        cbbListTimeType->addItem(QStringLiteral("抄送时间"));
        if (on)
            cbbListTimeType->addItem(QStringLiteral("执行时间"));
        cbbListTimeType->setCurrentIndex(
            on && previous >= 0 && previous < cbbListTimeType->count() ? previous : 0);
    }
    if (!restoring)
        WriteNurParam(QStringLiteral("chkExeed"), on ? QStringLiteral("1") : QStringLiteral("0"));
    // Execute and delete are enabled only on the execution tab and only for lines not yet
    // executed.
    act_Ihp_Advice_Exe->setEnabled(!on && PC->TabIndex() == TabExe);
    act_ihp_NoExe->setEnabled(!on && PC->TabIndex() == TabExe);
    if (!restoring)
        RefreshDelayed();
}

void TfNurseView::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    // The setup below runs on the first show only.
    if (m_shown)
        return;
    m_shown = true;
    SetHisMainUnEnabled(20000);
    // The stock-rule mode is read again here through kFlowStockRule.
    m_modes.congStock = GetQelParam()->GetFlowParam(qel::params::kFlowStockRule, 0) == 1;
    chkPatAdvice->setFixedHeight(73);
    updateStatusPanels();
    for (QWidget *w :
         std::initializer_list<QWidget *>{dtSWait, dtEWait, dtAdviceSdate, dtAdviceEdate, dtSDate,
                                          dtEDate, dtWhsdate, dtWhedate})
        w->setEnabled(m_isTimePri);
    // Without the date privilege only the allowed presets stay; the edits keep their
    // dates until one of those is picked.
    for (const NurseRange &r : dateRanges()) {
        // After SetDateRangeByDatePri, a range without the date privilege is disabled and set to
        // its first preset.
        r.range->setEnabled(m_isTimePri);
        if (TDM *dm = GetDM())
            dm->SetDateRangeByDatePri(r.range);
        if (!m_isTimePri && r.range->count() > 0)
            r.range->setCurrentIndex(0);
    }
    chkStopping->setVisible(m_modes.showStopping);
    SetHisMainUnEnabled(10);
    // The first lists come at once, so that the station opens showing its patients and
    // their lines; later requests are throttled. Progress hints would run queued events
    // in the middle of the opening, so this load goes without them.
    m_opening = true;
    LoadSGPatientsData();
    m_opening = false;
}

void TfNurseView::updateStatusPanels()
{
    // The first panel shows the operator and the second shows the patient-list filters.
    TqelParam *s = GetQelParam();
    SB->setPanelText(0, QStringLiteral("操作员：") + s->m_opterName + QStringLiteral("  编号：") +
                            s->m_opterCode + QStringLiteral(" 科室：") + s->m_deptName);
    SB->setPanelText(1, QStringLiteral("住院病区：") + cbbWard->currentText() +
                            QStringLiteral("  经治医生:") + btezsDoc->text() +
                            QStringLiteral("  责任护士:") + btezsNur->text());
}

QString TfNurseView::ReadNurParam(const QString &key, const QString &def) const
{
    return GetQelParam()->qelIni()->readIni(QLatin1String(kParamSection), key, def);
}

void TfNurseView::WriteNurParam(const QString &key, const QString &value)
{
    GetQelParam()->qelIni()->writeIni(QLatin1String(kParamSection), key, value);
}

void TfNurseView::ShowMoreConditions()
{
    // The pane is created on first use, placed at the top-left of the patient list in screen
    // coordinates, and freed by the destructor.
    if (!FfQelPopupPane)
        FfQelPopupPane = new TfQelPopupPane(this);
    const QPoint origin = SGPatients->mapToGlobal(QPoint(0, 0));
    FfQelPopupPane->PopupPanel(pnlMoreCon, origin.x(), origin.y());
}

// ---- patients ----

void TfNurseView::LoadPatientsDelayed()
{
    // A hidden window schedules nothing; the first load runs in showEvent.
    if (!isVisible())
        return;
    QelFormEx1->SetEventEx(
        QLatin1String(kNursePatientsEvent), [this](QObject *) { LoadSGPatientsData(); },
        kNurseListWaitMs, this);
}

void TfNurseView::RefreshDelayed()
{
    // Unlike the patient load, this schedules even while the window is hidden.
    QelFormEx1->SetEventEx(
        QLatin1String(kNurseListsEvent), [this](QObject *) { LoadSGData(); }, kNurseListWaitMs,
        this);
}

void TfNurseView::LoadSGPatientsData()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("fNurStaPats")))
        return;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
    res->AddParam(QStringLiteral("Wardid"), cbbWard->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("zsdocid"), btezsDoc->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("zsnurid"), btezsNur->QelValue(), qelStrQuoted);
    // The typed search text fills its template quoted.
    res->AddParam(QStringLiteral("condition"), btnSearch->text().trimmed(), qelStrQuoted);
    const PatientFilter filter = PatientFilterFor(CheckListToIndexText(chkPatAdvice));
    if (filter.mine)
        res->AddParam(QStringLiteral("mynurid"), session->m_opterID, qelStrQuoted);
    if (filter.countType)
        res->AddParam(QStringLiteral("counttype"), *filter.countType, qelStrQuoted);
    const QString sql = res->getsql();
    // When opening fails, the previous rows stay and the caption and selection are not updated.
    if (sql.isEmpty() || !SGPatients->OpenData(sql, true))
        return;
    // When the current row is not a used row, the cursor moves to the first data row, so
    // SelectPatient reads a real patient.
    m_iPatsCount = nurseUsedRows(SGPatients);
    if (m_iPatsCount > 0 && !nurseRowUsed(SGPatients, SGPatients->Row()))
        SGPatients->setRow(SGPatients->FixedRows());
    setTabCaption(Pgc, 0,
                  QStringLiteral(" 所有病人(") + QString::number(m_iPatsCount) +
                      QStringLiteral(")位 "));
    // Privileges are applied to the new list before SelectPatient, which may reload the order
    // lists.
    SetPrivilege();
    SelectPatient();
}

void TfNurseView::SelectPatient()
{
    const int row = SGPatients->Row();
    const QString inid = nurseRowUsed(SGPatients, row)
                             ? SGPatients->GetValue(QStringLiteral("inid"), QString(), row)
                             : QString();
    // Only while m_isUpInid is raised does the clicked row replace m_sInid. A stay that fails
    // RowId clears the selection.
    if (m_isUpInid)
        m_sInid = RowId(inid) ? inid.trimmed() : QString();
    LoadPatientInfo(m_sInid);
    // The info shows first, then the check pass decides whether the order lists reload.
    PatientChecksChanged();
}

void TfNurseView::LoadPatientInfo(const QString &inid)
{
    const auto id = RowId(inid);
    // Without a valid stay, both the patient id and the info grid are cleared.
    if (!id) {
        m_PatientID.clear();
        dG->Clear(true);
        return;
    }
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("PatientInfo"), QStringLiteral("fmNurStation")))
        return;
    session->qelResSql()->AddParam(QStringLiteral("inid"), QString::number(*id), qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    TADOQuery query;
    if (sql.isEmpty() || !OpenSQL(sql, &query))
        return;
    // When the field is missing, the patient id stays empty.
    m_PatientID = query.FieldByName(QStringLiteral("PatientID"))
                      ? query.FieldByName(QStringLiteral("PatientID"))->AsString().trimmed()
                      : QString();
    dG->LoadData(&query, true);
    dG->refreshData();
}

void TfNurseView::PatientChecksChanged()
{
    // The caption and selection update only while the window is shown.
    if (!isVisible())
        return;
    QStringList ids;
    int checked = 0;
    for (int r = SGPatients->FixedRows(); r < SGPatients->GetUseRowCount(); ++r)
        if (SGPatients->GetChecked(r) && nurseRowUsed(SGPatients, r)) {
            ++checked;
            const QString id = SGPatients->GetValue(QStringLiteral("inid"), QString(), r).trimmed();
            if (!id.isEmpty())
                ids << id;
        }
    const QString joined = ids.join(QLatin1Char(','));
    setTabCaption(Pgc, 0,
                  QStringLiteral(" 所有病人(") + QString::number(m_iPatsCount) +
                      QStringLiteral(")位 ") + QStringLiteral(" 已选中(") +
                      QString::number(checked) + QStringLiteral(")位 "));
    // Worked example: with nothing checked, clicking patient B gives an empty joined list equal to
    // the stored one. Because m_sInid is set, the lists still reload for B.
    if (joined != m_sInidList || (joined.isEmpty() && !m_sInid.isEmpty())) {
        m_sInidList = joined;
        PCChange();
    }
}

// ---- push messages ----

int TfNurseView::GetFmMess(QObject *Sender, TQelfmMess &ReMess)
{
    // The base form handles the message first, and its result is always returned. Only pushed text
    // goes further.
    const int result = TQelIhpFrom::GetFmMess(Sender, ReMess);
    if (ReMess.iMessType != qel::fmmess::kPushedText)
        return result;
    const QString text = GetQelParam()->GetTCPMess(IhpBroadcastKey(), true);
    // The test is a text search for the doctor-menu id anywhere in the pushed text. Other texts
    // send an empty push-grid message.
    if (!text.contains(QString::number(ids::kDoctorMenu))) {
        SendMainFormMess(0, qel::fmmess::kPushGrid, QString());
        return result;
    }
    act_Refresh->Execute(act_Refresh);
    QueryNewOrderMessage(m_modes.showMessage);
    return result;
}

// The first query starts MessageQueryStart minutes back. Each later one starts at m_sPickUpTime,
// the time taken just after the previous query, so successive windows follow on.
void TfNurseView::QueryNewOrderMessage(bool fullMessage)
{
    TqelParam *session = GetQelParam();
    QString now = ServerTime ? ServerTime() : QString();
    if (QDateTime::fromString(now, QLatin1String(kNurseTimeFormat)).isValid() == false)
        now = QDateTime::currentDateTime().toString(QLatin1String(kNurseTimeFormat));
    const bool ok =
        fullMessage
            ? session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fmNurHintAllMes"))
            : session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fmNurHintMessage"));
    if (!ok)
        return;
    TResSql *res = session->qelResSql();
    if (fullMessage)
        res->AddParam(QStringLiteral("submit"),
                      m_modes.docChk ? QStringLiteral("1") : QStringLiteral("0"), qelStrQuoted);
    res->AddParam(QStringLiteral("optid"), session->m_opterID, qelStrQuoted);
    const QString from =
        m_sPickUpTime.isEmpty()
            ? MessageQueryStart(now, session->getSysParam(qel::params::kSysMessageMinutes))
            : m_sPickUpTime;
    res->AddParam(QStringLiteral("sdate"), from, qelStrQuoted);
    res->AddParam(QStringLiteral("edate"), now, qelStrQuoted);
    const QString sql = res->getsql();
    TADOQuery query;
    if (!sql.isEmpty() && OpenSQL(sql, &query)) {
        const QString message = query.FieldByName(QStringLiteral("message"))
                                    ? query.FieldByName(QStringLiteral("message"))->AsString()
                                    : QString();
        SendMainFormMess(0, qel::fmmess::kPushGrid, message);
    }
    // The pick-up time advances even when the template or the query fails, so that stretch is not
    // asked again.
    QString fresh = ServerTime ? ServerTime() : QString();
    if (!QDateTime::fromString(fresh, QLatin1String(kNurseTimeFormat)).isValid())
        fresh = QDateTime::currentDateTime().toString(QLatin1String(kNurseTimeFormat));
    m_sPickUpTime = fresh;
}

// ---- related windows ----

void TfNurseView::openRelated(qint64 privilege, bool needsPatient, int kind)
{
    // The temperature chart and the medical record need a stay, while the in/out window does not.
    if (needsPatient && m_sInid.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择病人"), true, 1500);
        return;
    }
    if (kind == 1) {
        const QString name = SGPatients->GetValue(QStringLiteral("name"));
        const QString caption = name + QStringLiteral(" - 体温单");
        // When a tab with this caption already exists, it is brought forward and no new form is
        // made.
        if (SetMainPCActivePage(caption) == 1)
            return;
        QObject *w = SendMainFormMess(privilege, qel::fmmess::kWindowOf, QString());
        auto *form = qobject_cast<TQelForm *>(w);
        if (!form)
            return;
        TQelfmMess mess;
        mess.iMessType = qel::fmmess::kHandValue;
        mess.sValue =
            QStringLiteral("inid=") + m_sInid + QStringLiteral("\r\nTabSheetName=") + caption;
        // A form that answers -1 to the stay is freed rather than added as a tab.
        if (form->GetFmMess(this, mess) == -1)
            delete form;
        else
            GetQelParam()->AddFormTab(form, privilege);
        return;
    }
    TQelForm *form = OpenHisMainForm(privilege, true);
    if (!form)
        return;
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kHandValue;
    // Other windows receive the stay only when they need a patient.
    mess.sValue = needsPatient ? m_sInid : QString();
    form->GetFmMess(this, mess);
}

// ---- order lists ----

TkivInputGrid *TfNurseView::CurrentGrid() const
{
    // Any index other than the first three falls to the 综合查询 grid.
    switch (PC->TabIndex()) {
    case TabWait:
        return sgAdvice0;
    case TabAdvice:
        return sgAdviceExe1;
    case TabExe:
        return sgAdviceExeList2;
    default:
        return SGAdviceWhole;
    }
}

QString TfNurseView::Selection() const
{
    // A checked list wins over the single clicked patient.
    return m_sInidList.isEmpty() ? m_sInid : m_sInidList;
}

void TfNurseView::ClearAdviceGrids(int rows)
{
    // The 综合查询 grid and the copy history are not cleared here.
    for (TkivInputGrid *g : {sgAdvice0, sgAdviceExe1, sgAdviceExeList2})
        g->ClearGrid(rows);
}

void TfNurseView::ensureDicts()
{
    // The grid dictionaries open once, on the first PCChange, rather than during construction.
    if (m_dictsOpened)
        return;
    m_dictsOpened = true;
    OpenGridDictByAppEnv(sgAdvice0, QStringLiteral("T_Nur_WaitVerify"));
    OpenGridDictByAppEnv(sgAdviceExe1, QStringLiteral("T_Nur_Advice"));
    OpenGridDictByAppEnv(sgAdviceExeList2, QStringLiteral("T_Nur_ExcuteList"));
    OpenGridDictByAppEnv(SGAdviceWhole, QStringLiteral("T_Nur_AdviceWhole"));
}

void TfNurseView::PCChange()
{
    if (!isVisible())
        return;
    // The hint may run queued events that close the window, and in that case nothing more is done.
    if (!progressHint(QStringLiteral("正在查询医嘱记录,请稍候...")))
        return;
    ensureDicts();
    // Without the doctor-stop mode, the stop-doctor and end-date columns get the f_UseState
    // dictionary with "0", but only where the column exists.
    if (!m_modes.docTermi)
        for (TkivInputGrid *g : {sgAdviceExe1, SGAdviceWhole})
            for (const QString &f : {QStringLiteral("stopdocname"), QStringLiteral("enddate")})
                if (g->GetFieldCol(f) >= 0)
                    g->SetDict(f, QStringLiteral("f_UseState"), QStringLiteral("0"));
    const int tab = PC->TabIndex();
    // Every tab-dependent action is first switched off, and then the current tab enables its own.
    act_ihp_NoExe->setEnabled(false);
    act_Ihp_Advice_Exe->setEnabled(false);
    act_Print->setEnabled(false);
    act_OtherPrint->setEnabled(false);
    btnPrint->setDefaultAction(act_Print);
    btnPrint->setMenu(pmPrint);
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    if (act_RetryPrice->isVisible())
        act_RetryPrice->setEnabled(tab != TabWhole);
    // Modify is available only on the 待校对 tab and only when kFlowOrdersNeedCheck (default 1) is
    // not 0.
    act_Modify->setEnabled(tab == TabWait &&
                           GetQelParam()->GetFlowParam(qel::params::kFlowOrdersNeedCheck, 1) != 0);
    act_Nur_CheckCancel->setEnabled(tab == TabWait && m_modes.docChk);
    act_Ihp_CheckAdvice->setEnabled(tab == TabWait);
    for (QAction *a :
         {static_cast<QAction *>(act_Ihp_CopyExe), static_cast<QAction *>(act_Ihp_Terminate),
          static_cast<QAction *>(act_Ihp_RtnCheckAdvice)})
        a->setEnabled(tab == TabAdvice);
    act_Ihp_charge->setEnabled(tab == TabAdvice && m_modes.nurCharge);
    if (tab == TabAdvice) {
        act_Print->setEnabled(true);
        SetPrintMenuState();
    }
    // On the execution tab the print button becomes 其它打印 without a menu. The other tabs get the
    // menu back from the reset above.
    if (tab == TabExe) {
        act_ihp_NoExe->setEnabled(!chkExeed->isChecked());
        act_Ihp_Advice_Exe->setEnabled(!chkExeed->isChecked());
        btnPrint->setMenu(nullptr);
        btnPrint->setDefaultAction(act_OtherPrint);
        btnPrint->setPopupMode(QToolButton::DelayedPopup);
        act_OtherPrint->setEnabled(true);
    }
    cmbPY->setVisible(tab == TabExe);
    // Privileges and the dialog guards run after the per-tab enabling, on every tab change.
    SetPrivilege();
    applyDialogGuards();
    grpInpPatVile->setTitle(QStringLiteral("病区：(") + cbbWard->currentText() +
                            QStringLiteral(")"));
    // The lists load directly here rather than through the delayed event.
    LoadSGData();
}

bool TfNurseView::openGrid(TkivInputGrid *grid, const QString &sql)
{
    const int oldRow = grid->Row();
    if (!grid->OpenData(sql, true, true))
        return false;
    // The previous row is kept only when the grid has focus and the row still exists; otherwise
    // the row stays where OpenData put it.
    if (grid->hasFocus() && oldRow >= grid->FixedRows() && oldRow < grid->RowCount())
        grid->setRow(oldRow);
    return true;
}

void TfNurseView::LoadSGData()
{
    // The captions are reset to plain names first, and mergeGroups then writes the group count
    // into the current one.
    setTabCaption(PC, TabWait, QStringLiteral("待校对"));
    setTabCaption(PC, TabAdvice, QStringLiteral("医嘱单"));
    setTabCaption(PC, TabExe, QStringLiteral("执行单"));
    setTabCaption(PC, TabWhole, QStringLiteral("综合查询"));
    lblCopyHstry->setText(QStringLiteral("抄送记录"));
    SGCopyHstry->ClearGrid(2);
    const auto stays = CheckedIdList(Selection());
    // When the selection is not a valid id list, three of the grids are cleared. The 综合查询 grid
    // keeps its rows.
    if (!stays) {
        ClearAdviceGrids(3);
        return;
    }
    // The hint may run queued events, and with them another handler that takes the
    // session's template: it goes first, the template is filled without a break.
    if (!progressHint(QStringLiteral("正在查询数据,请稍候...")))
        return;
    TqelParam *session = GetQelParam();
    const int tab = PC->TabIndex();
    static const char *const apps[] = {"fNurWaitVerify", "fNurAdvices", "fNurDone",
                                       "fNurAdviceWhole"};
    static const char *const keys[] = {"sg0", "sg1", "sg2", "sg"};
    // The template arrays are indexed by tab, so any tab outside 0 to 3 stops before a template is
    // taken.
    if (tab < 0 || tab > 3 ||
        !session->setSqlAppCode(QLatin1String(keys[tab]), QLatin1String(apps[tab])))
        return;
    TResSql *res = session->qelResSql();
    auto add = [res](const QString &name, const QString &value) {
        res->AddParam(name, value, qelStrQuoted);
    };
    // A checked list of integers: it goes in bare so that "in (...)" takes it as numbers.
    res->AddParam(QStringLiteral("inid"), *stays, qelStrQuoted);
    add(QStringLiteral("userid"), session->m_opterID);
    auto addFlag = [&](TkivComboEdit *box) {
        if (const auto flag = PeriodFlag(box->QelValue()))
            res->AddParam(QStringLiteral("flag"), *flag, qelStrQuoted);
    };
    auto addUsage = [&] {
        for (const auto &[name, value] : UsageParams(m_sCstUsgAdvType, m_sWstUsgAdvType))
            add(name, value);
    };
    // The doctor filter is passed only when RowId accepts the picked value; otherwise the
    // parameter is an empty string.
    const QString docId = RowId(bteExeDoc->QelValue()) ? bteExeDoc->QelValue() : QString();
    switch (tab) {
    case TabWait:
        // The 待校对 list asks for state 7 in doctor-submit mode and 0 otherwise.
        add(QStringLiteral("state"), m_modes.docChk ? QStringLiteral("7") : QStringLiteral("0"));
        addFlag(cbbAdviceWait);
        add(QStringLiteral("sdate"), nurseTime(dtSWait));
        add(QStringLiteral("edate"), nurseTime(dtEWait));
        break;
    case TabAdvice: {
        add(QStringLiteral("docid"), docId);
        const auto names = AdviceTimeParamNames(cbbAdviceTimeType->currentIndex());
        add(names.first, nurseTime(dtAdviceSdate));
        add(names.second, nurseTime(dtAdviceEdate));
        addFlag(cbbAdviceType);
        if (chkCopyToday->isChecked())
            add(QStringLiteral("copytody"), QStringLiteral("1"));
        if (chkStopping->isChecked())
            add(QStringLiteral("stopping"), QStringLiteral("1"));
        addUsage();
        break;
    }
    case TabExe:
        add(QStringLiteral("docid"), docId);
        // Index 0 (抄送时间) fills sdate/edate, and index 1 (执行时间) fills sedate/eedate.
        if (cbbListTimeType->currentIndex() == 0) {
            add(QStringLiteral("sdate"), nurseTime(dtSDate));
            add(QStringLiteral("edate"), nurseTime(dtEDate));
        } else {
            add(QStringLiteral("sedate"), nurseTime(dtSDate));
            add(QStringLiteral("eedate"), nurseTime(dtEDate));
        }
        addFlag(cbbAdvExeType);
        add(QStringLiteral("state"),
            chkExeed->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        if (const auto ispy = DispenseFilter(cmbPY->currentIndex()))
            add(QStringLiteral("ispy"), *ispy);
        addUsage();
        break;
    default:
        add(QStringLiteral("sdate"), nurseTime(dtWhsdate));
        add(QStringLiteral("edate"), nurseTime(dtWhedate));
        // States go in only when the saved ids pass CheckedIdList.
        if (const auto states = CheckedIdList(m_sAdvState))
            res->AddParam(QStringLiteral("states"), *states, qelStrQuoted);
        addFlag(cbbAdviceWhole);
        break;
    }
    const QString sql = res->getsql();
    TkivInputGrid *grid = CurrentGrid();
    if (sql.isEmpty() || !openGrid(grid, sql))
        return;
    if (!progressHint(QStringLiteral("正在合并成组医嘱记录,请稍候...")))
        return;
    mergeGroups(grid, tab);
    // Copy history was cleared at the start, so it is scheduled again for the order sheet's
    // current row after the load.
    if (tab == TabAdvice)
        QelFormEx1->SetEventEx(
            QLatin1String(kNurseCopyHistoryEvent), [this](QObject *) { LoadCopyHistory(); },
            kNurseRowWaitMs, sgAdviceExe1);
}

// Worked example: two rows with code A, group 3, and execode 10 and 11 belong to one group on the
// 待校对 and 医嘱单 lists but to two on the execution list. A head row with an empty code or group
// matches nothing.
GroupRowPredicate TfNurseView::GroupTest(int tab)
{
    auto same = [](TkivInputGrid *g, int head, int row, bool exe) {
        const QString code = g->GetValue(QStringLiteral("code"), QString(), head);
        const QString group = g->GetValue(QStringLiteral("groupno"), QString(), head);
        if (code.isEmpty() || group.isEmpty())
            return false;
        if (code != g->GetValue(QStringLiteral("code"), QString(), row) ||
            group != g->GetValue(QStringLiteral("groupno"), QString(), row))
            return false;
        return !exe || g->GetValue(QStringLiteral("execode"), QString(), head) ==
                           g->GetValue(QStringLiteral("execode"), QString(), row);
    };
    const bool exe = tab == TabExe;
    return [same, exe](TkivInputGrid *g, int head, int row) { return same(g, head, row, exe); };
}

void TfNurseView::mergeGroups(TkivInputGrid *grid, int tab)
{
    // Grid updates are held for the whole merge.
    TkivInputGrid::UpdateScope scope(grid);
    const GroupRowPredicate sameGroup = GroupTest(tab);
    const GroupRowPredicate sameCode = [](TkivInputGrid *g, int head, int row) {
        const QString code = g->GetValue(QStringLiteral("code"), QString(), head);
        return !code.isEmpty() && code == g->GetValue(QStringLiteral("code"), QString(), row);
    };
    QString heads;
    // The group count feeds the caption, for example "医嘱单(12)组  ".
    const int groups = ListGroupHeads(grid, &heads, 0, sameGroup);
    static const char *const names[] = {"待校对(", "医嘱单(", "执行单(", "综合查询("};
    setTabCaption(
        PC, tab, QString::fromUtf8(names[tab]) + QString::number(groups) + QStringLiteral(")组  "));
    // Runs of the same code are merged in the code column even across groups.
    if (grid->GetFieldCol(QStringLiteral("code")) >= 0)
        MarkGroupRuns(grid, QStringLiteral("code"), GroupMark::Merge, 0, 0, 0, sameCode);
    // On the 综合查询 tab, patname carries the group merge and brackets, and the frequency step below
    // is skipped.
    if (tab == TabWhole) {
        const int col = grid->GetFieldCol(QStringLiteral("patname"));
        if (col < 0)
            return;
        MarkGroupRuns(grid, QStringLiteral("patname"), GroupMark::Merge, 0, 0, 0, sameGroup);
        grid->MergeCell(QStringLiteral("patname"),
                        QStringLiteral("qxname|docname|frequencyname|usage|startdate|deptname|"
                                       "state|advicetype|fcount|jfname"));
        DrawGroupBrackets(grid, col, QStringLiteral("lpaint"), QStringLiteral("rpaint"));
        return;
    }
    // The first column (the check marks) over each group, so that a mark covers the group.
    const int freq = grid->GetFieldCol(QStringLiteral("frequencyname"));
    if (freq < 0)
        return;
    MarkGroupRuns(grid, QStringLiteral("frequencyname"), GroupMark::Merge, 0, 0, -freq, sameGroup);
    static const char *const columns[] = {
        "patname|qxname|docname|frequencyname|usage|startdate|deptname|state|fcount|jfname",
        "patname|qxname|docname|frequencyname|usage|startdate|deptname|state|fcount|jfname|"
        "fcount|jfname|",
        "patname|qxname|docname|frequencyname|usage|startdate|deptname|eopter|eopttime|"
        "estatename|fcount|jfname|frequencyname|"};
    // Only tabs 0 to 2 reach here, because the 综合查询 tab returned above.
    grid->MergeCell(0, QString::fromUtf8(columns[tab]));
    DrawGroupBrackets(grid, 0, QStringLiteral("lpaint"), QStringLiteral("rpaint"));
}

// One caption is replaced by rebuilding the full list of tab texts.
void TfNurseView::setTabCaption(TkivTabControl *tc, int index, const QString &text)
{
    QStringList tabs;
    for (int i = 0; i < tc->TabCount(); ++i)
        tabs << (i == index ? text : tc->TabText(i));
    tc->setTabs(tabs);
}

void TfNurseView::colourCell(TkivInputGrid *grid, int row, QPainter *canvas)
{
    // The header and blank rows keep the default pen.
    if (!nurseRowUsed(grid, row))
        return;
    if (grid == sgAdvice0 || grid == SGAdviceWhole) {
        // Each list reads its own row's state.
        if (grid->GetValue(QStringLiteral("istate"), QString(), row) == QLatin1String("7"))
            canvas->setPen(QColor(0, 128, 128));
        return;
    }
    // On the order sheet, state 2 is gray, 5 red and 6 magenta, and a charged line is red whatever
    // its state.
    if (grid == sgAdviceExe1) {
        const QString state = grid->GetValue(QStringLiteral("istate"), QString(), row);
        if (state == QLatin1String("2"))
            canvas->setPen(QColor(Qt::gray));
        else if (state == QLatin1String("5"))
            canvas->setPen(QColor(Qt::red));
        else if (state == QLatin1String("6"))
            canvas->setPen(QColor(255, 0, 255));
        if (grid->GetValue(QStringLiteral("ischarged"), QString(), row) == QLatin1String("1"))
            canvas->setPen(QColor(Qt::red));
        return;
    }
    // On the execution list, executed lines are gray, and a psflag containing 阳 turns the row red.
    if (grid->GetValue(QStringLiteral("estate"), QString(), row) == QLatin1String("1"))
        canvas->setPen(QColor(Qt::gray));
    if (grid->GetValue(QStringLiteral("psflag"), QString(), row).contains(QStringLiteral("阳")))
        canvas->setPen(QColor(Qt::red));
}

void TfNurseView::ToggleGroupCheck(TkivInputGrid *grid, bool singleRow)
{
    int row = grid->Row();
    if (!nurseRowUsed(grid, row))
        return;
    // Outside the patient list, row is passed by address to CountGroupRows, and the check is
    // toggled on the row it leaves there. The execution rule applies to the 执行单 and 综合查询 tabs; the
    // group rule without execode applies otherwise.
    if (!singleRow) {
        const GroupRowPredicate test = GroupTest(PC->TabIndex() > 1 ? TabExe : TabWait);
        CountGroupRows(grid, &row, test);
    }
    grid->SetChecked(!grid->GetChecked(row), row, true);
    // The check handler is called by hand with the new state after the toggle.
    if (grid->OnQelCheckBox)
        grid->OnQelCheckBox(grid, row, grid->GetChecked(row));
}

bool TfNurseView::eventFilter(QObject *watched, QEvent *e)
{
    // A double-click on any list is consumed after toggling. On dG it switches the grid lines
    // between 0 and 1.
    if (e->type() == QEvent::MouseButtonDblClick) {
        for (TkivInputGrid *g :
             {SGPatients, sgAdvice0, sgAdviceExe1, sgAdviceExeList2, SGAdviceWhole})
            if (watched == g->viewport()) {
                ToggleGroupCheck(g, g == SGPatients);
                return true;
            }
        if (watched == dG->viewport()) {
            dG->setGridLineWidth(dG->GridLineWidth() == 0 ? 1 : 0);
            return true;
        }
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

void TfNurseView::LoadCopyHistory()
{
    const int row = sgAdviceExe1->Row();
    // The line id is stored even when it fails RowId, and the history then stays empty.
    m_sAdviceDetailID = nurseRowUsed(sgAdviceExe1, row)
                            ? sgAdviceExe1->GetValue(QStringLiteral("advdtlid"), QString(), row)
                            : QString();
    // The history is cleared first, so a failed load shows no rows.
    SGCopyHstry->ClearGrid(2);
    const auto id = RowId(m_sAdviceDetailID);
    if (!id)
        return;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("fNurCopyList")))
        return;
    session->qelResSql()->AddParam(QStringLiteral("advicedetailid"), QString::number(*id),
                                   qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !SGCopyHstry->OpenData(sql, true))
        return;
    const int used = SGCopyHstry->GetUseRowCount() - SGCopyHstry->FixedRows();
    // Worked example: a single empty row counts as 0, so the caption reads 抄送记录（0）次.
    lblCopyHstry->setText(CopyHistoryCaption(used, used == 1 && SGCopyHstry->IsEmptyRow(1)));
}

bool TfNurseView::WritePlannedStop(int row, const QString &value)
{
    const auto sql = PlannedStopStatement(
        value, sgAdviceExe1->GetValue(QStringLiteral("advdtlid"), QString(), row));
    // Returns false both when no statement is built and when the write fails.
    if (!sql)
        return false;
    TStringList list;
    list.Add(*sql);
    return TransSQL(list);
}

QString TfNurseView::GetAllAdvDtlIDs() const
{
    const int tab = PC->TabIndex();
    if (tab == TabWhole)
        return QString();
    TkivInputGrid *g = CurrentGrid();
    // The 待校对 template names the field advDtlID, and the other lists name it advdtlid. All used
    // rows count, checked or not.
    const QString field = tab == TabWait ? QStringLiteral("advDtlID") : QStringLiteral("advdtlid");
    QStringList ids;
    for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r) {
        const QString v = g->GetValue(field, QString(), r).trimmed();
        if (!v.isEmpty())
            ids << v;
    }
    return ids.join(QLatin1Char(','));
}

QString TfNurseView::GetCheckedExeIDs(TkivInputGrid *grid) const
{
    QStringList ids;
    // Only checked rows with a non-blank exeid contribute.
    for (int r = grid->FixedRows(); r < grid->GetUseRowCount(); ++r)
        if (grid->GetChecked(r)) {
            const QString v = grid->GetValue(QStringLiteral("exeid"), QString(), r).trimmed();
            if (!v.isEmpty())
                ids << v;
        }
    return ids.join(QLatin1Char(','));
}

void TfNurseView::SetPrintMenuState()
{
    // Period "0" turns off printing, preview and design. Print also needs the order-sheet tab.
    const bool on = cbbAdviceType->QelValue() != QLatin1String("0");
    act_Print->setEnabled(on && PC->TabIndex() == TabAdvice);
    act_PrintPreview->setEnabled(on);
    act_PrintDesign->setEnabled(on);
    SetPrivilege();
    // The period is saved here as well, except during a restore.
    if (!m_restoring)
        WriteNurParam(QStringLiteral("cbbAdviceType"), cbbAdviceType->QelValue());
}

QString TfNurseView::setPrint(int printType, bool other)
{
    // The previous code and parameters are cleared, so a tab that returns early leaves both empty.
    m_sPrintCode.clear();
    m_printParams.clear();
    const int tab = PC->TabIndex();
    QString code;
    QString advType;
    if (tab == TabExe) {
        if (!other)
            return QString();
        code = QStringLiteral("NurViewPrintList");
    } else if (tab == TabAdvice) {
        const QString period = cbbAdviceType->QelValue();
        // Period "1" prints the CQ form with advType 0, and "2" the LS form with advType 1. Any
        // other period uses the plain form without advType.
        if (period == QLatin1String("1")) {
            code = QStringLiteral("IhpNurAdviceListPrintCQ");
            advType = QStringLiteral("0");
        } else if (period == QLatin1String("2")) {
            code = QStringLiteral("IhpNurAdviceListPrintLS");
            advType = QStringLiteral("1");
        } else {
            code = QStringLiteral("IhpNurAdviceListPrint");
        }
    } else {
        return QString();
    }
    TkivInputGrid *g = CurrentGrid();
    if (!advType.isEmpty())
        m_printParams << QStringLiteral("advType=") + advType;
    const QString exeIds = GetCheckedExeIDs(g);
    if (const auto checked = CheckedIdList(exeIds))
        m_printParams << QStringLiteral("sExeIDList=") + *checked;
    QStringList lines;
    for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r)
        if (g->GetChecked(r)) {
            const QString v = g->GetValue(QStringLiteral("advdtlid"), QString(), r).trimmed();
            if (!v.isEmpty())
                lines << v;
        }
    // Checked lines are used first, then every line of the list, and "0" when neither passes
    // CheckedIdList.
    auto ids = CheckedIdList(lines.join(QLatin1Char(',')));
    if (!ids)
        ids = CheckedIdList(GetAllAdvDtlIDs());
    m_printParams << QStringLiteral("advdetailids=") + (ids ? *ids : QStringLiteral("0"));
    m_sPrintCode = code;
    TfQelPrint *print = GetPrintStyleForm();
    // Without a print form or template, the code is still returned and nothing prints.
    if (!print || !print->setAPPCode(code))
        return code;
    bool first = true;
    for (const QString &p : m_printParams) {
        const int eq = p.indexOf(QLatin1Char('='));
        // Each parameter splits at its first '=', and only the first is passed with first set.
        print->AddParam(p.left(eq), p.mid(eq + 1), first);
        first = false;
    }
    // 其它打印 opens the print form modally, while the other paths report with the given print type.
    if (other)
        print->qelShowModal(wsNormal);
    else
        print->report(printType, QString(), true);
    return code;
}

bool TfNurseView::progressHint(const QString &text)
{
    // During the opening load no hint is shown, so no queued events run in the middle of it.
    if (m_opening)
        return true;
    // Showing the hint runs queued events, among them one that may close this window.
    const QPointer<TfNurseView> alive(this);
    ShowHintMessage(text, false, 1500);
    // Returns false when showing the hint destroyed the window, so callers stop.
    return !alive.isNull();
}

void TfNurseView::applyDialogGuards()
{
    // Dialogs of other features: their actions stay off until the dialog is registered.
    qel::module::RequireLentDialog(act_Ihp_AdvicePrint, QStringLiteral("TfPrintAdvice"));
    // These guards run on every tab change as well as at creation.
    qel::module::RequireLentDialog(act_Ihp_PatientRecord, QStringLiteral("TfPatientRecord"));
    qel::module::RequireLentDialog(act_Died, QStringLiteral("TfIhpDiedEdit"));
    qel::module::RequireLentDialog(act_Ihp_Add, QStringLiteral("TfIhpDocView"));
    qel::module::RequireLentDialog(act_Modify, QStringLiteral("TfIhpDocView"));
    // Re-pricing is guarded only when its mode shows it.
    if (act_RetryPrice->isVisible())
        qel::module::RequireLentDialog(act_RetryPrice, QStringLiteral("TfRetryPrice"));
}

void TfNurseView::usageTreeChecked()
{
    QStringList cst, wst;
    for (TTreeNode *n : nurseCheckedNodes(cmbUsg)) {
        const QString id = cmbUsg->GetValue(n, QStringLiteral("id"));
        // A node without a kind counts as western.
        const QString type = cmbUsg->GetValue(n, QStringLiteral("advtype"), QStringLiteral("1"));
        if (RowId(id)) // grouping nodes carry no usage code
            (type == QLatin1String("0") ? cst : wst) << id;
    }
    m_sCstUsgAdvType = cst.join(QLatin1Char(','));
    m_sWstUsgAdvType = wst.join(QLatin1Char(','));
    RefreshDelayed();
}

void TfNurseView::statesTreeChecked()
{
    QStringList ids;
    for (TTreeNode *n : nurseCheckedNodes(cmbStates)) {
        const QString id = cmbStates->GetValue(n, QStringLiteral("id"));
        if (!id.isEmpty())
            ids << id;
    }
    // Unlike the usage filter, the states are saved to the ini and restored on the next opening.
    m_sAdvState = ids.join(QLatin1Char(','));
    WriteNurParam(QStringLiteral("cmbStates"), m_sAdvState);
    RefreshDelayed();
}

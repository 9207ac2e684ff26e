/*
 * Runs the inpatient dispensing window over six tabs: pending dispense, pending return, dispensed
 * recipes, dispensed lists, order pre-dispense and pre-dispense return, each described by an entry
 * of DispensaryTabs. The search row and the floating condition panel become parameters for a
 * template query that fills SG1, and a click on an SG1 row reloads SG2 with that row's details.
 * Dispensing hands the ticked ids to TfMedicineDispensingRoom; returns go through TfReturnDrug,
 * for one row or as a timer-driven walk over the ticked rows. Every print is a PrintRequest given
 * to report, which passes it to OnPrint when set and otherwise to TfQelPrint. m_loading is raised
 * while boxes are set from code, so their change handlers do not reload.
 */
#include "modules/inpatient/billing/dispensary/dispensary_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/form_messages.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/error_form.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/dispensary/dispensing_room.h"
#include "modules/inpatient/billing/dispensary/drug_return.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/adv_query.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/adv_query.h"
#include "modules/inpatient/registration/stay_dialogs.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/timer.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// Name under which each SG1 click schedules ReloadDetail through QelFormEx1, with a wait of
// kDispenRowWaitMs milliseconds.
const char *const kDispenClickEvent = "DispenSGClick";
const int kDispenRowWaitMs = 200;
// Shared by the two date edits and the sdate and edate query parameters, so the shown text and the
// sent text agree to the second.
const char *const kTimeFormat = "yyyy-MM-dd HH:mm:ss";

// A template's SQL with its parameters (quoting type for every value); empty when missing.
QString localParam(const char *key, const char *def)
{
    // Passes key and default to TqelParam::getLocalParam as Latin-1 text; callers compare the
    // answer with fixed codes such as "1".
    return TqelParam::getLocalParam(QString::fromLatin1(key), QString::fromLatin1(def));
}

// A multi-select tree of ids ("id", "name", "pid") under a root of its own with id "0"; a
// row without a parent hangs under the root.
TkivTreeComboEdit *newIdTree(QWidget *parent, const char *name, const QString &rootText)
{
    auto *tree = new TkivTreeComboEdit(parent);
    tree->setObjectName(QString::fromLatin1(name));
    TkivTreeView *view = tree->QelTreeView();
    view->setQelIDName(QStringLiteral("id"));
    view->setQelParentName(QStringLiteral("pid"));
    view->setQelTextName(QStringLiteral("name"));
    view->setQelRootID(QStringLiteral("0"));
    view->setQelRootName(rootText);
    view->setQelCheckBox(true);
    view->setQelAutoCheckChild(true);
    // The test trims first, so a parent id made only of spaces also counts as empty.
    view->OnQelNodeData = [](QObject *, TNodeData *data, bool &) {
        if (data->sParentID.trimmed().isEmpty())
            data->sParentID = QStringLiteral("0");
    };
    // Called only after every tree setting above is in place.
    tree->Loaded();
    return tree;
}
} // namespace

namespace qel::inpatient
{
const DispensaryTab &DispensaryTabs(int index)
{
    static const DispensaryTab tabs[6] = {
        {QStringLiteral("待发药"), QStringLiteral("DispensaryHospitalVie_Formedicine"),
         QStringLiteral("DaiFaDispensingDrug"), true, false,
         QStringLiteral("InhDispensary_MergerPrint"),
         QStringLiteral("DispensaryHospitalView_Advice"),
         QStringLiteral("DispensaryHospitalView_SG2"), true},
        {QStringLiteral("待退药"), QStringLiteral("DispensaryHospitalVie_Return"),
         QStringLiteral("ReturnDrug"), false, true, QStringLiteral("DispensaryHospitalVie_Print"),
         QStringLiteral("DispensaryHospitalView_Advice"),
         QStringLiteral("DispensaryHospitalView_SG2"), true},
        {QStringLiteral("已发处方"), QStringLiteral("DispensaryHospitalVie_SG1"),
         QStringLiteral("DispensingDrug"), false, false,
         QStringLiteral("DispensaryHospitalVie_Print"),
         QStringLiteral("DispensaryHospitalView_SG1"),
         QStringLiteral("DispensaryHospitalView_Nur_SG2"), false},
        {QStringLiteral("已发药单"), QStringLiteral("DispensingDrug_SG1_HS"), QString(), false,
         false, QStringLiteral("DispensaryHospitalVie_HS_Print"),
         QStringLiteral("DispensaryHospitalView_SG1_HS"),
         QStringLiteral("DispensaryHospitalView_SG2"), false},
        {QStringLiteral("医嘱预领"), QStringLiteral("fmDispensaryIhpDocNur"), QString(), true,
         false, QStringLiteral("PrintAdvice_Dis"),
         QStringLiteral("DispensaryHospitalView_Advice"),
         QStringLiteral("DispensaryHospitalView_Nur_SG2"), true},
        {QStringLiteral("预领退药"), QStringLiteral("DispenNur_Return"), QString(), false, true,
         QStringLiteral("DispensaryHospitalVie_Print"),
         QStringLiteral("DispensaryHospitalView_Advice"),
         QStringLiteral("DispensaryHospitalView_Nur_SG2"), true},
    };
    // Indexes follow the tab order: the constructor's four tabs, then the two that initFm appends.
    // Any index outside 0..5, such as -1 while no tab is current, reads entry 0.
    return tabs[index < 0 || index > 5 ? 0 : index];
}
} // namespace qel::inpatient

TfDispensaryHospitalView::TfDispensaryHospitalView(QWidget *parent)
    : TfuHospitalViewBase(parent, ids::kDispensaryMenu)
{
    setObjectName(QStringLiteral("fDispensaryHospitalView"));
    setWindowTitle(QStringLiteral("住院配药"));
    resize(1100, 680);
    ac_Ihp_DispensingDrug->setText(QStringLiteral("配药"));
    ac_Ihp_DispensingDrug->setToolTip(QStringLiteral("处方发药"));
    ac_Ihp_DispensingDrug->setShortcut(QKeySequence(Qt::Key_F2));
    ac_Ihp_ReturnDrug->setText(QStringLiteral("退药"));
    ac_Ihp_ReturnDrug->setShortcut(QKeySequence(Qt::Key_F3));
    ac_Export->setText(QStringLiteral("导出"));
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Print->setText(QStringLiteral("打印"));
    act_PrintPreview->setText(QStringLiteral("预览"));
    act_PrintDesign->setText(QStringLiteral("设计"));
    ac_ShowCol->setText(QStringLiteral("设置"));
    ac_AdvQuery->setText(QStringLiteral("高级查询"));
    ac_AdvQuery->setShortcut(QKeySequence(Qt::Key_F12));
    act_Close->setText(QStringLiteral("退出"));
    // Created by this window; TabChanged shows and enables it only on tabs 2 and 4.
    ac_OtherPrint = new TQelAction(QStringLiteral("ac_OtherPrint"), QStringLiteral("其他打印"),
                                   QKeySequence(), this);

    // The base form's layout must be a QVBoxLayout for this cast to be valid.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    QWidget *bar = kivToolBar1;
    // Kept in a variable so that the print menu can be attached to it below.
    QToolButton *printButton = ListToolButton(bar, "btnPrint", act_Print);
    AddListToolBar(layout, bar,
                   {ListToolButton(bar, "btnDispense", ac_Ihp_DispensingDrug),
                    ListToolButton(bar, "btnReturn", ac_Ihp_ReturnDrug),
                    ListToolButton(bar, "btnExport", ac_Export),
                    ListToolButton(bar, "btnRefresh", act_Refresh), printButton,
                    ListToolButton(bar, "btnShowCol", ac_ShowCol),
                    ListToolButton(bar, "btnClose", act_Close)});
    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    pmPrint->addAction(act_Print);
    pmPrint->addAction(act_PrintPreview);
    pmPrint->addAction(act_PrintDesign);
    miDesignPrint = pmPrint->addAction(QStringLiteral("配药设计打印"));
    miDesignPrint->setObjectName(QStringLiteral("miDesignPrint"));
    pmPrint->addAction(ac_OtherPrint);
    printButton->setMenu(pmPrint);
    // With MenuButtonPopup, the arrow part opens pmPrint, which holds preview, design and the
    // other prints, while the button part keeps its own action.
    printButton->setPopupMode(QToolButton::MenuButtonPopup);

    auto *panel = new QVBoxLayout(kivPanel1);
    panel->setContentsMargins(0, 0, 0, 0);
    auto *search = new QWidget(kivPanel1);
    search->setObjectName(QStringLiteral("pnlSearch"));
    panel->addWidget(search);
    auto *sl = new QGridLayout(search);
    sl->setContentsMargins(6, 4, 6, 4);
    btnsearch = new TkivButtonedEdit(search);
    btnsearch->setObjectName(QStringLiteral("btnsearch"));
    btnsearch->setToolTip(QStringLiteral("卡号，住院号，姓名(拼音，五笔)，床号"));
    btnCon = new QPushButton(QStringLiteral("..."), search);
    btnCon->setObjectName(QStringLiteral("btnCon"));
    btnCon->setFixedWidth(28);
    dtSDate = new QDateTimeEdit(search);
    dtSDate->setObjectName(QStringLiteral("dtSDate"));
    dtEDate = new QDateTimeEdit(search);
    dtEDate->setObjectName(QStringLiteral("dtEDate"));
    for (QDateTimeEdit *e : {dtSDate, dtEDate})
        e->setDisplayFormat(QString::fromLatin1(kTimeFormat));
    cbbDispenDwh = new TkivComboEdit(search);
    cbbDispenDwh->setObjectName(QStringLiteral("cbbDispenDwh"));
    btnDwh = new TkivComboEdit(search);
    btnDwh->setObjectName(QStringLiteral("btnDwh"));
    chkPrint = new QCheckBox(QStringLiteral("打印"), search);
    chkPrint->setObjectName(QStringLiteral("chkPrint"));
    chstate = new QCheckBox(QStringLiteral("在院"), search);
    chstate->setObjectName(QStringLiteral("chstate"));
    chstate->setChecked(true);
    cbbPrintDesign = new TkivComboEdit(search);
    cbbPrintDesign->setObjectName(QStringLiteral("cbbPrintDesign"));
    // Hidden, but its value still picks the report format in DispenseExecute and DesignPrint.
    cbbPrintDesign->hide();
    edtPnote3Docs = newIdTree(search, "edtPnote3Docs", QStringLiteral("所有科室"));
    // initFm fills this tree only when the site's template yields SQL for it.
    edtPnote3Docs->setQelListHeight(200);
    int c = 0;
    sl->addWidget(new QLabel(QStringLiteral("检索："), search), 0, c++);
    sl->addWidget(btnsearch, 0, c++);
    sl->addWidget(btnCon, 0, c++);
    sl->addWidget(new QLabel(QStringLiteral("时间："), search), 0, c++);
    sl->addWidget(dtSDate, 0, c++);
    sl->addWidget(new QLabel(QStringLiteral("至"), search), 0, c++);
    sl->addWidget(dtEDate, 0, c++);
    sl->addWidget(new QLabel(QStringLiteral("配药仓库："), search), 0, c++);
    sl->addWidget(cbbDispenDwh, 0, c++);
    sl->addWidget(new QLabel(QStringLiteral("处方类型："), search), 0, c++);
    sl->addWidget(btnDwh, 0, c++);
    sl->addWidget(new QLabel(QStringLiteral("入院科室："), search), 0, c++);
    sl->addWidget(edtPnote3Docs, 0, c++);
    sl->addWidget(chkPrint, 0, c++);
    sl->addWidget(chstate, 0, c++);
    sl->setColumnStretch(c, 1);

    // The condition panel floats over the lists under the search row.
    pnSeachCon = new QGroupBox(this);
    pnSeachCon->setObjectName(QStringLiteral("pnSeachCon"));
    auto *cl = new QGridLayout(pnSeachCon);
    cbWard = new TkivComboEdit(pnSeachCon);
    cbWard->setObjectName(QStringLiteral("cbWard"));
    cbbDept2 = new TkivComboEdit(pnSeachCon);
    cbbDept2->setObjectName(QStringLiteral("cbbDept2"));
    cbbDoc = new TkivComboEdit(pnSeachCon);
    cbbDoc->setObjectName(QStringLiteral("cbbDoc"));
    // The root value "0" is what condValue reads as no filter.
    for (TkivComboEdit *box : {cbWard, cbbDept2, cbbDoc}) {
        box->setQelRootText(QStringLiteral("全部"));
        box->setQelRootValue(QStringLiteral("0"));
    }
    tceWard2 = newIdTree(pnSeachCon, "tceWard2", QStringLiteral("全部"));
    cbbDoc2 = newIdTree(pnSeachCon, "cbbDoc2", QStringLiteral("全部"));
    // These trees replace the single-choice ward and doctor boxes only when ToggleConditionPanel
    // finds the matching flow parameters set.
    tceWard2->hide();
    cbbDoc2->hide();
    btnConOK = new QPushButton(QStringLiteral("确定"), pnSeachCon);
    btnConOK->setObjectName(QStringLiteral("btnConOK"));
    btnConCancel = new QPushButton(QStringLiteral("取消"), pnSeachCon);
    btnConCancel->setObjectName(QStringLiteral("btnConCancel"));
    lblWard = new QLabel(QStringLiteral("病    区:"), pnSeachCon);
    cl->addWidget(lblWard, 0, 0);
    cl->addWidget(cbWard, 0, 1);
    // Shares its grid cell with cbWard; ToggleConditionPanel shows one of the two and hides the
    // other.
    cl->addWidget(tceWard2, 0, 1);
    cl->addWidget(new QLabel(QStringLiteral("处方科室："), pnSeachCon), 1, 0);
    cl->addWidget(cbbDept2, 1, 1);
    lblDoc = new QLabel(QStringLiteral("处方医生："), pnSeachCon);
    cl->addWidget(lblDoc, 2, 0);
    cl->addWidget(cbbDoc, 2, 1);
    cl->addWidget(cbbDoc2, 2, 1);
    cl->addWidget(btnConOK, 3, 0);
    cl->addWidget(btnConCancel, 3, 1);
    pnSeachCon->resize(300, 140);
    pnSeachCon->hide();

    // Only four tabs are set here; initFm appends the two pre-dispense tabs as indexes 4 and 5.
    TC->setTabs({QStringLiteral("待发药"), QStringLiteral("待退药"), QStringLiteral("已发处方"),
                 QStringLiteral("已发药单")});
    // The quantity to hand out or take back stands out.
    EmphasizeQtColumn(SG2, QStringLiteral("qt"));
    btnsearch->Loaded();

    // Used as a one-shot timer: returnStep stops it on entry, and returnWalkDone starts it again
    // for each row that passes the return check.
    ReturnTimer = new TTimer(this);
    ReturnTimer->setInterval(300);
    ReturnTimer->OnTimer = [this] { returnStep(); };

    TC->OnChange = [this](QObject *) { TabChanged(); };
    // A click does not run the detail query at once; it hands ReloadDetail to QelFormEx1 under
    // kDispenClickEvent.
    SG1->OnQelClick = [this](QObject *) {
        QelFormEx1->SetEventEx(QLatin1String(kDispenClickEvent),
                               [this](QObject *) { ReloadDetail(); }, kDispenRowWaitMs, SG1);
    };
    // A negative amount stands out in red.
    SG1->OnQelDrawCell = [this](QObject *, int col, int row, QString &, QPainter *canvas) {
        // Row 0 is the header. A default Currency is zero, so only amounts below zero turn red.
        if (row > 0 && col == SG1->GetFieldCol(QStringLiteral("rtamt")) &&
            QtOf(SG1->GetValue(QStringLiteral("rtamt"), QString(), row)) < Currency())
            canvas->setPen(Qt::red);
    };
    // On Enter, setting cancel keeps focus from moving to the next control. The list then reloads,
    // and the text is selected so that the next entry overwrites it.
    btnsearch->OnQelNextCtrl = [this](QObject *, bool, bool &cancel) {
        cancel = true;
        ReloadList();
        btnsearch->selectAll();
        btnsearch->setFocus();
    };
    cbbDispenDwh->setQelSelectChange(true);
    // Changes made from code under m_loading are ignored here. DwhChanged and TypeChanged each set
    // the other's box under that flag, so neither calls the other back.
    connect(cbbDispenDwh, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            DwhChanged();
    });
    btnDwh->setQelSelectChange(true);
    connect(btnDwh, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            TypeChanged();
    });
    for (TkivComboEdit *box : {cbWard, cbbDept2, cbbDoc}) {
        box->setQelSelectChange(true);
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_loading)
                ReloadList();
        });
    }
    for (QDateTimeEdit *e : {dtSDate, dtEDate})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!m_loading)
                ReloadList();
        });
    for (TkivTreeComboEdit *tree : {edtPnote3Docs, tceWard2, cbbDoc2})
        tree->OnCloseUp = [this](QObject *) {
            if (!m_loading)
                ReloadList();
        };
    // No m_loading test is needed here, because ReloadList itself returns while m_loading is set.
    connect(chstate, &QCheckBox::toggled, this, [this] { ReloadList(); });
    connect(chkPrint, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        // Stores the tick under LocalParam / ZYDispenPrint. initFm sets this box while m_loading
        // is raised, so restoring the saved value does not write it back.
        GetQelParam()->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("ZYDispenPrint"),
                     on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(btnCon, &QPushButton::clicked, this, [this] { ToggleConditionPanel(); });
    connect(btnConOK, &QPushButton::clicked, this, [this] {
        pnSeachCon->hide();
        ReloadList();
    });
    connect(btnConCancel, &QPushButton::clicked, this, [this] { pnSeachCon->hide(); });
    connect(miDesignPrint, &QAction::triggered, this, [this] { DesignPrint(); });

    ac_Ihp_DispensingDrug->OnExecute = [this](QObject *) { DispenseExecute(); };
    ac_Ihp_ReturnDrug->OnExecute = [this](QObject *) { ReturnExecute(); };
    act_Refresh->OnExecute = [this](QObject *) {
        ReloadList();
        btnsearch->setFocus();
    };
    // Wraps each print action in a TEventLock on QelFormEx1; when the lock is skipped, the run is
    // dropped. The type numbers match report: 2 prints, 1 previews, 0 opens the designer.
    const auto printBy = [this](TQelAction *a, int type) {
        a->OnExecute = [this, a, type](QObject *) {
            TQelFormEx::TEventLock lock(QelFormEx1, a);
            if (!lock.Skipped())
                setPrint(type, QString(), QString());
        };
    };
    printBy(act_Print, 2);
    printBy(act_PrintPreview, 1);
    printBy(act_PrintDesign, 0);
    ac_OtherPrint->OnExecute = [this](QObject *) { OtherPrint(); };
    ac_AdvQuery->OnExecute = [this](QObject *) { AdvancedQuery(); };
    ac_ShowCol->OnExecute = [this](QObject *) {
        // Focus decides which grid is set up: the detail columns when SG2 has focus, otherwise the
        // list's columns.
        const bool detail = SG2->hasFocus();
        ShowDictShowSet(detail ? SG2 : SG1, detail ? m_sAppEnvNameSG2 : m_sAppEnvNameSG1, this);
    };
    ac_Export->OnExecute = [this](QObject *) {
        TkivInputGrid *grid = SG2->hasFocus() ? SG2 : SG1;
        // An empty file name means nothing was saved, and then no hint is shown.
        const QString file =
            grid->SaveToExcellSheet(windowTitle() + QStringLiteral(".xls"), 0, true);
        if (!file.isEmpty())
            ShowHintMessage(file + QStringLiteral("   导出成功！"));
    };
    // Reloads the list, then sends kRestartPushTimer with this window's privilege id to the main
    // window through the session.
    act_tsQelAction->OnExecute = [this](QObject *) {
        ReloadList();
        TQelfmMess mess;
        mess.iMessType = qel::fmmess::kRestartPushTimer;
        mess.iPrivilegeID = m_iPrivilegeID;
        if (TqelParam *session = GetQelParam())
            session->SendMessToMain(this, mess);
    };
    FormCreate();

    // Read once at construction; every direct print request, and every print after a return,
    // passes this printer name.
    m_sPrintMachineName = localParam("ZYDispenPrintName", "");
    const QDate today = QDate::currentDate();
    // While m_loading is raised, the date and warehouse setters below trigger no reload.
    // DwhChanged then runs once by hand so the type box matches the warehouse. Its ReloadList
    // still returns because the window is not visible yet, so the first load comes once the window
    // is shown.
    m_loading = true;
    dtSDate->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    dtEDate->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    InitDispenDwhCombo(this, cbbDispenDwh, btnDwh, true);
    m_loading = false;
    DwhChanged();
}

// The root entry "全部" carries the value "0". It becomes an empty string, so callers add no filter
// parameter for it.
QString TfDispensaryHospitalView::condValue(TkivComboEdit *box) const
{
    const QString v = box->QelValue().trimmed();
    return v == QLatin1String("0") ? QString() : v;
}

// The multi-select trees follow the same rule: a value of exactly "0", the root, means no filter.
QString TfDispensaryHospitalView::treeValue(TkivTreeComboEdit *tree) const
{
    const QString v = tree->QelValue().trimmed();
    return v == QLatin1String("0") ? QString() : v;
}

// Privilege tags: dispense gets +1, return +2, export +3, print and preview share +4, and design
// gets +5.
bool TfDispensaryHospitalView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    m_iPrivilegeID = iPrivilegeID;
    SetComponentTag(ac_Ihp_DispensingDrug, iPrivilegeID + 1);
    SetComponentTag(ac_Ihp_ReturnDrug, iPrivilegeID + 2);
    SetComponentTag(ac_Export, iPrivilegeID + 3);
    SetComponentTag(act_Print, iPrivilegeID + 4);
    SetComponentTag(act_PrintPreview, iPrivilegeID + 4);
    SetComponentTag(act_PrintDesign, iPrivilegeID + 5);
    TqelParam *session = GetQelParam();
    const QString user = session ? session->m_opterID.trimmed() : QString();
    m_loading = true;
    // The && chain stops at the first box that fails to open. The later boxes then stay unfilled,
    // and initFm returns false with m_loading lowered.
    const bool boxes =
        cbWard->OpenData(qel::sql::TemplateSql(QStringLiteral("Ihp"), QStringLiteral("ward"),
                                               {{QStringLiteral("userid"), user}})
                             .value_or(QString()),
                         false) &&
        cbbDept2->OpenData(qel::sql::TemplateSql(QStringLiteral("DispensaryHospitalView_Dept"),
                                                 QStringLiteral("bte"), {})
                               .value_or(QString()),
                           false) &&
        cbbDoc->OpenData(qel::sql::TemplateSql(QStringLiteral("DispensaryHospitalView_Doc"),
                                               QStringLiteral("bte"), {})
                             .value_or(QString()),
                         false);
    if (!boxes) {
        m_loading = false;
        return false;
    }
    // The admission departments, when the site's template gives them.
    const QString depts =
        qel::sql::TemplateSql(QStringLiteral("Dept"), QStringLiteral("Multiselect"), {})
            .value_or(QString());
    // This step is optional. With no template SQL, or when the open fails, the department tree
    // stays empty and sends no deptid_Multiselect.
    if (!depts.isEmpty() && edtPnote3Docs->OpenData(depts))
        edtPnote3Docs->QelTreeView()->expandAll();
    // Appends the pre-dispense tabs as indexes 4 and 5, after the constructor's four.
    TC->setTabs(TC->Tabs() << QStringLiteral("医嘱预领") << QStringLiteral("预领退药"));
    // Without m_codePri, only print format code 1 is listed and chosen. With it, the saved
    // ZYDispenForm choice is restored, defaulting to 1.
    const bool codePri = session && session->m_codePri;
    cbbPrintDesign->OpenData(
        codePri ? QStringLiteral("select code id ,name from  v_bas_code_detail where classid = 83")
                : QStringLiteral("select code id ,name from  v_bas_code_detail where classid = 83 "
                                 "and code = 1"),
        false);
    cbbPrintDesign->setQelValue(codePri ? localParam("ZYDispenForm", "1") : QStringLiteral("1"));
    chkPrint->setChecked(localParam("ZYDispenPrint", "1") == QLatin1String("1"));
    m_loading = false;
    // TabChanged is called directly to apply the tab's checkboxes, actions and dictionaries. Its
    // ReloadList does nothing while the window is hidden.
    TC->SetTabIndex(0);
    TabChanged();
    return true;
}

void TfDispensaryHospitalView::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    // A spontaneous show keeps the current state, such as a restore after minimising. Only shows
    // requested by the program reset the state below.
    if (e->spontaneous())
        return;
    btnsearch->setFocus();
    // The value 3 marks the condition panel as not set up, so ToggleConditionPanel reads the flow
    // parameters again on its next open. Meanwhile the single-choice doctor box is put back.
    m_iConf73 = 3;
    lblDoc->setText(QStringLiteral("处方医生："));
    cbbDoc->show();
    cbbDoc2->hide();
    TqelParam *session = GetQelParam();
    const bool datePri = session && session->m_datePri;
    // The date range can be changed only when the session has m_datePri.
    dtSDate->setEnabled(datePri);
    dtEDate->setEnabled(datePri);
    m_loading = true;
    // Restores the saved prescription type (default 1) without triggering a reload. TypeChanged
    // then picks the matching warehouse and loads the list.
    btnDwh->setQelValue(localParam("DispenType", "1"));
    m_loading = false;
    TypeChanged();
}

void TfDispensaryHospitalView::StoreDispenDwh()
{
    // m_sDwh is the warehouse used by the detail query and by the dispense and return dialogs. It
    // is refreshed only here, after each change of type or warehouse.
    m_sDwh = cbbDispenDwh->QelValue();
}

void TfDispensaryHospitalView::TypeChanged()
{
    m_loading = true;
    // Chooses the warehouse that matches the type without firing DwhChanged, which would otherwise
    // set the type box again.
    SelectDispenDwhByType(cbbDispenDwh, btnDwh->QelValue(), true);
    m_loading = false;
    StoreDispenDwh();
    ReloadList();
}

void TfDispensaryHospitalView::DwhChanged()
{
    // Kind 0 sets type "0", kind 1 sets type "1", and any other kind sets "9" (all). Only a
    // negative kind adds the "全部=9" entry, and only once. For example, with the list "中药=0",
    // "西药=1" and kind -1, the entry is appended and 9 is selected; a later call finds value 9 and
    // adds nothing.
    const int kind = GetDispenDwhType(cbbDispenDwh, true);
    m_loading = true;
    if (kind < 0) {
        // All types: the type box offers it only where one warehouse serves every type.
        TStringList types = btnDwh->QelValueList();
        bool listed = false;
        for (int i = 0; i < types.Count(); ++i)
            listed = listed || types.ValueFromIndex(i).trimmed() == QLatin1String("9");
        if (!listed) {
            types.Add(QStringLiteral("全部=9"));
            btnDwh->setQelValueList(types);
        }
    }
    btnDwh->setQelValue(kind == 0   ? QStringLiteral("0")
                        : kind == 1 ? QStringLiteral("1")
                                    : QStringLiteral("9"));
    m_loading = false;
    StoreDispenDwh();
    ReloadList();
}

void TfDispensaryHospitalView::TabChanged()
{
    // The checkbox column depends on the tab. It is always on for tabs 0, 4 and 5 and never on for
    // tab 1. Tab 2 has it when the dispensed-recipes flow parameter is 1, and tab 3 when the
    // dispensed-list or dispensed-checked parameter is 1.
    const int tab = TC->TabIndex();
    const DispensaryTab &t = DispensaryTabs(tab);
    TqelParam *session = GetQelParam();
    const int f26 = session->GetFlowParam(qel::params::kFlowDispensedList, 0);
    const int f46 = session->GetFlowParam(qel::params::kFlowDispensedChecked, 0);
    if (tab == 2)
        m_iConf72 = session->GetFlowParam(qel::params::kFlowDispensedRecipes, 0);
    bool checks = tab == 0 || tab == 4 || tab == 5;
    if (tab == 2)
        checks = m_iConf72 == 1;
    if (tab == 3)
        checks = f26 == 1 || f46 == 1;
    SG1->setQelCheckBoxed(checks);
    ac_Ihp_DispensingDrug->setEnabled(t.dispense);
    ac_Ihp_ReturnDrug->setEnabled(t.ret);
    act_Print->setEnabled(true);
    m_sPrintAppName = t.printApp;
    m_sAppEnvNameSG1 = t.sg1Dict;
    m_sAppEnvNameSG2 = t.sg2Dict;
    // On tab 3 the search box searches by slip number.
    btnsearch->setToolTip(tab == 3 ? QStringLiteral("单号")
                                   : QStringLiteral("住院号，姓名(拼音，五笔)，床号"));
    miDesignPrint->setVisible(tab == 3);
    ac_OtherPrint->setVisible(tab == 2 || tab == 4);
    ac_OtherPrint->setEnabled(tab == 2 || tab == 4);
    SetPrivilege();
    SG1->OpenDict(GetDataDictSQL(m_sAppEnvNameSG1, true));
    SG2->OpenDict(GetDataDictSQL(m_sAppEnvNameSG2, true));
    // Shows or hides the stock column, as the tab's entry says.
    SG2->SetDict(QStringLiteral("stocknum"), QStringLiteral("f_UseState"),
                 t.stockShown ? QStringLiteral("1") : QStringLiteral("0"));
    ReloadList();
    // On tab 3 the type box and the department tree are disabled. A disabled tree adds no
    // deptid_Multiselect to later reloads.
    btnDwh->setEnabled(tab != 3);
    edtPnote3Docs->setEnabled(tab != 3);
}

void TfDispensaryHospitalView::ReloadList()
{
    // Returns while the window is hidden or while boxes are being set from code, so startup and
    // programmatic changes load nothing.
    if (!isVisible() || m_loading)
        return;
    const int tab = TC->TabIndex();
    const DispensaryTab &t = DispensaryTabs(tab);
    SG1->ClearGrid(2);
    SG2->ClearGrid(2);
    // Example: with the in-stay box ticked, no filters and search text 12, the parameters are
    // state=1, sdate, edate, advtype, userid and condition=12, in that order. On tabs 0 to 2, the
    // tab's flag parameter is added after edate when it has one. dwhid is added when the
    // one-warehouse system parameter is 0.
    QList<QPair<QString, QString>> p;
    if (chstate->isChecked())
        p.append({QStringLiteral("state"), QStringLiteral("1")});
    else
        p.append({QStringLiteral("state_N"), QStringLiteral("1")});
    p.append({QStringLiteral("sdate"), dtSDate->dateTime().toString(QString::fromLatin1(kTimeFormat))});
    p.append({QStringLiteral("edate"), dtEDate->dateTime().toString(QString::fromLatin1(kTimeFormat))});
    if (tab <= 2 && !t.flagParam.isEmpty())
        p.append({t.flagParam, t.flagParam});
    if (!condValue(cbWard).isEmpty())
        p.append({QStringLiteral("Ward"), condValue(cbWard)});
    // The ward tree counts only while it is shown, that is, after ToggleConditionPanel has
    // switched to it.
    if (!tceWard2->isHidden() && !treeValue(tceWard2).isEmpty())
        p.append({QStringLiteral("Ward_Multiselect"), treeValue(tceWard2)});
    if (edtPnote3Docs->isEnabled() && !treeValue(edtPnote3Docs).isEmpty())
        p.append({QStringLiteral("deptid_Multiselect"), treeValue(edtPnote3Docs)});
    // When m_iConf73 is 1 the doctor tree is in use; otherwise the single-choice doctor box is
    // read.
    const QString doctors = m_iConf73 == 1 ? treeValue(cbbDoc2) : condValue(cbbDoc);
    if (!doctors.isEmpty())
        p.append({QStringLiteral("docid_advice"), doctors});
    if (!condValue(cbbDept2).isEmpty())
        p.append({QStringLiteral("deptid_advice"), condValue(cbbDept2)});
    TqelParam *session = GetQelParam();
    // dwhid is sent only when the one-warehouse system parameter is "0"; its default is "1".
    if (session->getSysParam(qel::params::kSysOneWarehouse, QStringLiteral("1")).trimmed() ==
        QLatin1String("0"))
        p.append({QStringLiteral("dwhid"), cbbDispenDwh->QelValue()});
    if (tab == 3 && !condValue(cbbDispenDwh).isEmpty())
        p.append({QStringLiteral("dispenDwh"), condValue(cbbDispenDwh)});
    p.append({QStringLiteral("advtype"), btnDwh->QelValue()});
    p.append({QStringLiteral("userid"), session->m_opterID.trimmed()});
    if (!btnsearch->text().trimmed().isEmpty())
        p.append({QStringLiteral("condition"), btnsearch->text().trimmed()});
    const QString sql =
        qel::sql::TemplateSql(t.listApp, QStringLiteral("sg"), p).value_or(QString());
    // When the template is empty or the open fails, both grids stay cleared and the detail is
    // skipped.
    if (sql.isEmpty() || !SG1->OpenData(sql))
        return;
    ReloadDetail();
}

void TfDispensaryHospitalView::ReloadDetail()
{
    SG2->ClearGrid(2);
    const int tab = TC->TabIndex();
    // On tab 3 with the dispensed-list flow parameter, the detail is keyed by the row's 统领单号.
    // Otherwise it needs both the row id and a stored warehouse, and if either is missing SG2
    // stays empty.
    const bool byList =
        tab == 3 && GetQelParam()->GetFlowParam(qel::params::kFlowDispensedList, 0) == 1;
    const QString tlcode = SG1->GetValue(QStringLiteral("统领单号")).trimmed();
    const QString id = SG1->GetValue(QStringLiteral("id")).trimmed();
    if (byList ? tlcode.isEmpty() : (id.isEmpty() || m_sDwh.isEmpty()))
        return;
    QList<QPair<QString, QString>> p{{QStringLiteral("dwhid"), m_sDwh},
                                     {QStringLiteral("id"), id},
                                     {QStringLiteral("advType"), btnDwh->QelValue()}};
    // dispened is 0 on tabs 0, 1 and 4, is 1 on tab 2, and is not sent on tabs 3 and 5. sflag is 2
    // on tab 0, "0,1" on tab 4 and 4 on tabs 1 and 5, and is not sent on tabs 2 and 3.
    if (tab == 0 || tab == 1 || tab == 4)
        p.append({QStringLiteral("dispened"), QStringLiteral("0")});
    else if (tab == 2)
        p.append({QStringLiteral("dispened"), QStringLiteral("1")});
    if (tab == 0)
        p.append({QStringLiteral("sflag"), QStringLiteral("2")});
    else if (tab == 4)
        p.append({QStringLiteral("sflag"), QStringLiteral("0,1")});
    else if (tab == 1 || tab == 5)
        p.append({QStringLiteral("sflag"), QStringLiteral("4")});
    // On the pre-dispense tab, rows also pass their adviceid when they have one, plus predisp=1.
    if (tab == 4) {
        if (!SG1->GetValue(QStringLiteral("adviceid")).trimmed().isEmpty())
            p.append({QStringLiteral("adviceid"), SG1->GetValue(QStringLiteral("adviceid")).trimmed()});
        p.append({QStringLiteral("predisp"), QStringLiteral("1")});
    }
    if (byList)
        p.append({QStringLiteral("tlcode"), tlcode});
    if (tab != 3 && !SG1->GetValue(QStringLiteral("inid")).trimmed().isEmpty())
        p.append({QStringLiteral("inid"), SG1->GetValue(QStringLiteral("inid")).trimmed()});
    // Tab 3 reads its details from the DispensingDrug_SG2_HS template; every other tab uses
    // DispensaryHospitalVie_SG2.
    const QString sql =
        qel::sql::TemplateSql(tab == 3 ? QStringLiteral("DispensingDrug_SG2_HS")
                                       : QStringLiteral("DispensaryHospitalVie_SG2"),
                              QStringLiteral("sg"), p)
            .value_or(QString());
    if (!sql.isEmpty())
        SG2->OpenData(sql);
}

QString TfDispensaryHospitalView::getAdvExeIDList() const
{
    // Without a checkbox column there is no selection, so an empty string comes back even if rows
    // were ticked earlier.
    return SG1->QelCheckBoxed() ? SG1->GetCheckedValue(QStringLiteral("id")) : QString();
}

QString TfDispensaryHospitalView::getTLCodeList() const
{
    return SG1->QelCheckBoxed() ? SG1->GetCheckedValue(QStringLiteral("统领单号")) : QString();
}

void TfDispensaryHospitalView::DispenseExecute()
{
    // Also stops direct calls when the tab allows no dispensing. The lock then drops a second run
    // started while one is still open.
    if (!ac_Ihp_DispensingDrug->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_DispensingDrug);
    if (lock.Skipped())
        return;
    m_sAdviceList = getAdvExeIDList();
    if (m_sAdviceList.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要配药的处方单,在待发药前打勾"), true, 1500);
        return;
    }
    auto *dlg = new TfMedicineDispensingRoom();
    bool ok = false;
    QString keys;
    // Opens mode 1 with the ticked ids, the stored warehouse and the type; the last argument is
    // true only on the pre-dispense tab. The dialog is shown only when initFm accepts, and its
    // result and keys are read before it is deleted.
    if (dlg->initFm(1, m_sAdviceList, m_sDwh, m_iPrivilegeID, btnDwh->QelValue(),
                    TC->TabIndex() == 4)) {
        ShowModalDialog(dlg);
        ok = dlg->m_isOK;
        keys = dlg->m_sKeyID;
    }
    delete dlg;
    // Printing follows only a confirmed dispense with the print box ticked. ZYDispenPrintPreview
    // "1" (the default) previews, and any other value prints. With the dispensing-slip flow
    // parameter, the slip is printed from the ticked ids. Otherwise format 1 or 2 picks the report
    // for the keys the dialog returned, and any other format prints nothing.
    if (ok && chkPrint->isChecked()) {
        const int type = localParam("ZYDispenPrintPreview", "1") == QLatin1String("1") ? 1 : 2;
        if (GetQelParam()->GetFlowParam(qel::params::kFlowDispensingSlip, 0) == 1) {
            PrintDispensingSlip(type);
        } else {
            const QString format = cbbPrintDesign->QelValue();
            PrintRequest r;
            r.app = format == QLatin1String("1")   ? QStringLiteral("DispensaryHospitalVie_HS_Print")
                    : format == QLatin1String("2") ? QStringLiteral("DispensaryHospitalVie_HS2_Print")
                                                   : QString();
            r.params = {{QStringLiteral("ids"), keys}};
            r.type = type;
            r.printer = m_sPrintMachineName;
            if (!r.app.isEmpty())
                report(r);
        }
    }
    // Reloads whether or not the dialog was confirmed.
    ReloadList();
}

void TfDispensaryHospitalView::printAfter(const QString &keys, bool)
{
    if (!chkPrint->isChecked())
        return;
    // A preview sends no printer name; a direct print uses m_sPrintMachineName.
    const bool preview = localParam("ZYDispenPrintPreview", "1") == QLatin1String("1");
    PrintRequest r;
    r.app = QStringLiteral("DispensaryHospitalVie_HS_Print");
    r.params = {{QStringLiteral("ids"), keys}};
    r.type = preview ? 1 : 2;
    r.printer = preview ? QString() : m_sPrintMachineName;
    report(r);
}

void TfDispensaryHospitalView::ReturnExecute()
{
    // Refused while a walk over ticked rows is still running, because m_returnRows stays non-empty
    // until the walk ends.
    if (!ac_Ihp_ReturnDrug->isEnabled() || !m_returnRows.isEmpty())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_ReturnDrug);
    if (lock.Skipped())
        return;
    // Without a checkbox column or ticked ids, only the current row is returned, through an
    // interactive dialog.
    if (!SG1->QelCheckBoxed() || SG1->GetCheckedValue(QStringLiteral("id")).isEmpty()) {
        const QString id = SG1->GetValue(QStringLiteral("id")).trimmed();
        const QString inid = SG1->GetValue(QStringLiteral("inid")).trimmed();
        const auto doc = RowId(id);
        if (!doc) {
            ShowHintMessage(QStringLiteral("请选择退药单！"));
            return;
        }
        TADOQuery q;
        // In the return check, an empty result lets the return go ahead. A type other than "0"
        // shows err in the error form and stops.
        if (!OpenSQL(QStringLiteral("exec p_Ihp_CkDrugReturn  ") + QString::number(*doc), &q))
            return;
        if (!q.IsEmpty() && q.FieldByName(QStringLiteral("type"))->AsString().trimmed() != QLatin1String("0")) {
            TfError *errors = GetErrorForm()->clearLog(0)->addLog(
                QStringLiteral("处方单退药审查："), q.FieldByName(QStringLiteral("err"))->AsString());
            errors->setWindowTitle(QStringLiteral("处方单退药审查："));
            errors->qelShowModal(wsNormal);
            return;
        }
        auto *dlg = new TfReturnDrug();
        bool ok = false;
        QString key;
        // Opens mode 1 with the stay's inid, the row id and the stored warehouse. Only a confirmed
        // dialog prints its key and reloads.
        if (dlg->initFm(1, inid, id, m_sDwh, m_iPrivilegeID)) {
            ShowModalDialog(dlg);
            ok = dlg->m_isOK;
            key = dlg->m_skeyID;
        }
        delete dlg;
        if (ok) {
            printAfter(key, true);
            ReloadList();
        }
        return;
    }
    // Ticked rows go through the timer walk; false means no ticked row had an id.
    if (!ReturnCheckedDrugs())
        ShowHintMessage(QStringLiteral("请选择退药单！"));
}

bool TfDispensaryHospitalView::ReturnCheckedDrugs()
{
    m_returnRows.clear();
    // Row 0 is the header. Only ticked rows with an id are kept, in list order.
    for (int r = 1; r < SG1->GetUseRowCount(); ++r)
        if (SG1->GetChecked(r) && !SG1->GetValue(QStringLiteral("id"), QString(), r).trimmed().isEmpty())
            m_returnRows.append(r);
    if (m_returnRows.isEmpty())
        return false;
    m_returnAt = 0;
    m_returnCount = 0;
    m_returnKeys.clear();
    // The return action stays disabled during the walk; returnWalkDone enables it again as the tab
    // allows.
    ac_Ihp_ReturnDrug->setEnabled(false);
    returnWalkDone();
    return true;
}

// Checks the next ticked row; an allowed one waits for the timer step before it is saved.
void TfDispensaryHospitalView::returnWalkDone()
{
    // Rows whose check returns nothing, or a type other than "0", are skipped; in the single-row
    // path an empty check lets the return go ahead. An id that is not a number, or a failed check,
    // ends the walk at once. Example: with rows 2, 5 and 7 ticked and row 5 refused, rows 2 and 7
    // each wait one timer tick and go through returnStep, and their keys print together as
    // "k2,k7".
    while (m_returnAt < m_returnRows.size()) {
        const int row = m_returnRows.at(m_returnAt);
        const auto doc = RowId(SG1->GetValue(QStringLiteral("id"), QString(), row));
        TADOQuery q;
        if (!doc ||
            !OpenSQL(QStringLiteral("exec p_Ihp_CkDrugReturn  ") + QString::number(*doc), &q)) {
            // The returns made so far stay; nothing is printed or refreshed.
            m_returnRows.clear();
            ac_Ihp_ReturnDrug->setEnabled(DispensaryTabs(TC->TabIndex()).ret);
            ShowHintMessage(QStringLiteral("请选择退药单！"));
            return;
        }
        if (!q.IsEmpty() && q.FieldByName(QStringLiteral("type"))->AsString().trimmed() == QLatin1String("0")) {
            ++m_returnCount;
            ShowHintMessage(QStringLiteral("正在处理第【") + QString::number(m_returnCount) +
                                QStringLiteral("】条退药单,请稍候..."),
                            false, 1500);
            // Returning to the event loop for the 300 ms tick lets the progress hint show before
            // returnStep saves the row.
            ReturnTimer->start();
            return;
        }
        ++m_returnAt;
    }
    m_returnRows.clear();
    ac_Ihp_ReturnDrug->setEnabled(DispensaryTabs(TC->TabIndex()).ret);
    // With no saved key there is nothing to print, so the hint is shown and the list is not
    // reloaded.
    if (m_returnKeys.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择退药单！"));
        return;
    }
    // One print covers all the saved returns, with their keys joined by commas, followed by a
    // reload.
    printAfter(m_returnKeys.join(QLatin1Char(',')), true);
    ReloadList();
}

void TfDispensaryHospitalView::returnStep()
{
    // Stopped first, so the timer fires only once for each row.
    ReturnTimer->stop();
    // The walk may have ended or been aborted before this tick arrives.
    if (m_returnAt >= m_returnRows.size())
        return;
    // m_returnAt moves on before the dialog runs, so a row that fails is not tried again.
    const int row = m_returnRows.at(m_returnAt++);
    auto *dlg = new TfReturnDrug();
    // Mode 2 is never shown. The row counts only when initFm succeeds and the dialog reports
    // m_isOK.
    if (dlg->initFm(2, SG1->GetValue(QStringLiteral("inid"), QString(), row).trimmed(),
                    SG1->GetValue(QStringLiteral("id"), QString(), row).trimmed(), m_sDwh,
                    m_iPrivilegeID) &&
        dlg->m_isOK)
        m_returnKeys << dlg->m_skeyID;
    delete dlg;
    returnWalkDone();
}

void TfDispensaryHospitalView::report(const PrintRequest &request)
{
    // Tests receive the request as built, and no print form is touched.
    if (OnPrint) {
        OnPrint(request);
        return;
    }
    TfQelPrint *print = GetPrintStyleForm();
    // With no print form, or an unknown report code, the print ends without a message.
    if (!print || !print->setAPPCode(request.app))
        return;
    // currentRowDefault seeds the report's data set from SG1's current row.
    if (request.currentRowDefault)
        print->setDefaultDsBySG(SG1, SG1->Row(), true);
    // A named style that is not found shows a hint with its name and prints nothing.
    if (!request.defStyle.isEmpty() && !print->SetDefRow(request.defStyle)) {
        ShowHintMessage(QStringLiteral("没找到对应的格式,请联系供应商.") + request.defStyle, true);
        return;
    }
    // The third AddParam argument is true only for the first parameter, and only when no row
    // default was set before.
    bool first = !request.currentRowDefault;
    for (const auto &p : request.params) {
        print->AddParam(p.first, p.second, first);
        first = false;
    }
    // styleDialog opens the print form modally instead of printing, previewing or designing with
    // request.type.
    if (request.styleDialog) {
        print->qelShowModal(wsNormal);
        return;
    }
    print->report(request.type, request.printer, false);
}

bool TfDispensaryHospitalView::setPrint(int printType, const QString &app, const QString &rowId)
{
    PrintRequest r;
    // An empty app falls back to the tab's print report; if there is neither, nothing is printed.
    r.app = app.isEmpty() ? m_sPrintAppName : app;
    if (r.app.isEmpty())
        return false;
    const int tab = TC->TabIndex();
    TqelParam *session = GetQelParam();
    const int f26 = session->GetFlowParam(qel::params::kFlowDispensedList, 0);
    const int f46 = session->GetFlowParam(qel::params::kFlowDispensedChecked, 0);
    QString id = rowId, checked;
    // Tabs 0 and 4 print the ticked ids. Other tabs print the given row id or, without one, the
    // current row's id. On tab 3, the dispensed-checked flow parameter replaces the id with the
    // ticked ids.
    if (tab == 0 || tab == 4)
        checked = getAdvExeIDList();
    else if (id.isEmpty())
        id = SG1->GetValue(QStringLiteral("id")).trimmed();
    if (tab == 3 && f46 == 1) {
        id.clear();
        checked = getAdvExeIDList();
    }
    QString lists;
    // Tab 3 with the dispensed-list parameter prints by the ticked 统领单号 list and needs at least
    // one entry.
    if (tab == 3 && f26 == 1) {
        lists = getTLCodeList();
        if (lists.isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择要打印的处方信息"), true);
            return false;
        }
    } else if (id.isEmpty() && checked.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要打印的处方信息"), true);
        return false;
    }
    if (tab == 3 && f26 == 1) {
        r.currentRowDefault = true;
        r.params.append({QStringLiteral("tlcode"), lists});
    } else if (tab == 0 || tab == 4) {
        r.params.append({QStringLiteral("ids"), checked});
    } else {
        // Example: on tab 2 with current row id 88 and both flow parameters at 0, the parameters
        // are id=88, dwhid and advType, seeded from the current row. On tab 5 with
        // dispensed-checked set, checked is still empty at this point, so the ticked ids are read
        // here.
        r.currentRowDefault = true;
        if (f46 == 1 && (tab == 3 || tab == 5))
            r.params.append({QStringLiteral("ids"), checked.isEmpty() ? getAdvExeIDList() : checked});
        else
            r.params.append({QStringLiteral("id"), id});
    }
    r.params.append({QStringLiteral("dwhid"), cbbDispenDwh->QelValue()});
    r.params.append({QStringLiteral("advType"), btnDwh->QelValue()});
    r.type = printType;
    r.printer = m_sPrintMachineName;
    report(r);
    return true;
}

void TfDispensaryHospitalView::OtherPrint()
{
    const int tab = TC->TabIndex();
    // Only tabs 2 and 4 have other prints; TabChanged hides the action on the other tabs.
    if (tab != 2 && tab != 4)
        return;
    PrintRequest r;
    r.app = QStringLiteral("ihp_disp_other");
    QString list;
    if (tab == 2) {
        list = SG1->GetValue(QStringLiteral("id")).trimmed();
        r.params.append({QStringLiteral("sExeIDList"), list});
        // When tab 2 has its checkbox column, the ticked ids are sent as well as the current row.
        if (m_iConf72 == 1)
            r.params.append({QStringLiteral("sExeIDList_kf"), getAdvExeIDList()});
    } else {
        list = getAdvExeIDList();
        r.params.append({QStringLiteral("sExeIDList"), list});
    }
    if (list.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要打印的处方信息"), true);
        return;
    }
    r.params.append({QStringLiteral("advType"), btnDwh->QelValue()});
    // Opens the print form for a style to be picked instead of printing.
    r.styleDialog = true;
    report(r);
}

void TfDispensaryHospitalView::DesignPrint()
{
    PrintRequest r;
    const QString format = cbbPrintDesign->QelValue();
    // Format 2 selects the second design; any other value, including none, selects the first.
    r.app = format == QLatin1String("2") ? QStringLiteral("DispensaryHospitalVie_HS2_Print")
                                         : QStringLiteral("DispensaryHospitalVie_HS_Print");
    const QString id = SG1->GetValue(QStringLiteral("id")).trimmed();
    // The designer opens even on an empty list, with a placeholder id.
    r.params = {{QStringLiteral("ids"), id.isEmpty() ? QStringLiteral("2123123") : id}};
    // Type 0 opens the designer.
    r.type = 0;
    report(r);
}

bool TfDispensaryHospitalView::PrintDispensingSlip(int printType)
{
    const QString ids = getAdvExeIDList();
    if (ids.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要打印的处方信息"), true);
        return false;
    }
    PrintRequest r;
    r.app = QStringLiteral("ihp_disp_other");
    const QString type = btnDwh->QelValue();
    // Type 0 takes the herbal style and type 1 the Western-drug style. Type 9 (all), or any other
    // type, has no style, so the hint is shown and nothing prints.
    r.defStyle = type == QLatin1String("0")   ? QStringLiteral("住院发药_中药")
                 : type == QLatin1String("1") ? QStringLiteral("住院发药_西药")
                                              : QString();
    if (r.defStyle.isEmpty()) {
        ShowHintMessage(QStringLiteral("没找到对应的格式,请联系供应商."), true);
        return false;
    }
    r.params = {{QStringLiteral("sExeIDList"), ids}};
    r.type = printType;
    r.printer = m_sPrintMachineName;
    report(r);
    return true;
}

void TfDispensaryHospitalView::ToggleConditionPanel()
{
    TqelParam *session = GetQelParam();
    // 3 means the panel has not been set up since the last show. The flow parameters are then read
    // once and decide whether the doctor and ward trees replace the single-choice boxes. Any other
    // value skips this step, so the first result holds until the next show.
    if (m_iConf73 == 3) {
        m_iConf73 = session->GetFlowParam(qel::params::kFlowDoctorTree, 0);
        if (m_iConf73 == 1) {
            cbbDoc->hide();
            cbbDoc2->show();
            const QString sql =
                qel::sql::TemplateSql(QStringLiteral("docid"), QStringLiteral("Multiselect"), {})
                    .value_or(QString());
            // If a tree cannot be filled, the panel stays closed.
            if (sql.isEmpty() || !cbbDoc2->OpenData(sql))
                return;
        }
        if (session->GetFlowParam(qel::params::kFlowWardTree, 0) == 1) {
            cbWard->hide();
            tceWard2->show();
            lblWard->setText(QStringLiteral("病　　区："));
            const QString sql =
                qel::sql::TemplateSql(QStringLiteral("Ihp"), QStringLiteral("ward"),
                                      {{QStringLiteral("userid"), session->m_opterID.trimmed()}})
                    .value_or(QString());
            if (sql.isEmpty() || !tceWard2->OpenData(sql))
                return;
        }
    }
    // The button toggles the panel: a second click closes it when it is open.
    if (pnSeachCon->isVisible()) {
        pnSeachCon->hide();
        return;
    }
    QWidget *search = findChild<QWidget *>(QStringLiteral("pnlSearch"));
    // Placed just under the search row, overlapping it by 8 pixels, or at y 40 when that row is
    // not found.
    pnSeachCon->move(1, search ? search->geometry().bottom() - 8 : 40);
    pnSeachCon->show();
    pnSeachCon->raise();
    btnDwh->setFocus();
}

void TfDispensaryHospitalView::AddAdvQueryParams(TResSql *res) const
{
    const int tab = TC->TabIndex();
    if (!condValue(cbWard).isEmpty())
        res->AddParam(QStringLiteral("Ward"), condValue(cbWard), qelStrQuoted);
    const QString flag = DispensaryTabs(tab).flagParam;
    if (tab <= 2 && !flag.isEmpty())
        res->AddParam(flag, flag, qelStrQuoted);
    TqelParam *session = GetQelParam();
    // Without the cashier privilege, chargorid is added with the operator's id.
    if (!session->m_cashiPri)
        res->AddParam(QStringLiteral("chargorid"), session->m_opterID.trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("advtype"), btnDwh->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("userid"), session->m_opterID.trimmed(), qelStrQuoted);
    if (!btnsearch->text().trimmed().isEmpty())
        res->AddParam(QStringLiteral("condition"), btnsearch->text().trimmed(), qelStrQuoted);
}

void TfDispensaryHospitalView::AdvancedQuery()
{
    const int tab = TC->TabIndex();
    // The condition dictionary follows the tab: tabs 1 and 3 use their own list apps, and every
    // other tab uses DispensaryHospitalVie_SG1.
    const QString app = tab == 1   ? QStringLiteral("DispensaryHospitalVie_Return")
                        : tab == 3 ? QStringLiteral("DispensingDrug_SG1_HS")
                                   : QStringLiteral("DispensaryHospitalVie_SG1");
    TfQelCondView view;
    if (!view.initDict(SG1, app + QStringLiteral("_sg")))
        return;
    view.SetDateTime(dtEDate->dateTime(), dtSDate->dateTime());
    // Set as FOnResBefore, so that the window's current filters go into the session's TResSql.
    view.FOnResBefore = [this](TfQelCondView *) {
        AddAdvQueryParams(GetQelParam()->qelResSql());
    };
    view.qelShowModal(wsNormal);
}

int TfDispensaryHospitalView::GetFmMess(QObject *Sender, TQelfmMess &ReMess)
{
    if (ReMess.iMessType == qel::fmmess::kPushedText) {
        TqelParam *session = GetQelParam();
        // Reloads only when the broadcast text matches the code compared here; every message still
        // goes on to the base form.
        if (session && session->GetTCPMess(IhpBroadcastKey(), true) == QLatin1String("8040202"))
            ReloadList();
    }
    return TQelIhpFrom::GetFmMess(Sender, ReMess);
}

/*
 * Builds the inpatient prescription list window: a filter bar, four tabs that each list
 * prescriptions in one charging state, a list grid SG1 and a detail grid SG2 for the current SG1
 * row. Filter edits, tab changes and pushed messages all go through RefreshList, which builds the
 * list query from the current tab and filters, restores the row remembered for that tab and then
 * calls LoadDetail. The list's current row and tab decide which toolbar actions are enabled and
 * what ids the actions pass to the charge, refund, void, reuse and print flows. The m_loading flag
 * is set around programmatic changes to the filter widgets and the tab, so those changes do not
 * start a refresh before setup ends. m_arrRow keeps one remembered row per tab in slots 0 to 3,
 * the tab before the last switch in slot 4 and the last tab listed in slot 5.
 */
#include "modules/inpatient/billing/prescription_list.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/flow_params.h"
#include "core/session/form_messages.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/charge_entry.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/adv_query.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/adv_query.h"
#include "modules/inpatient/registration/stay_dialogs.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/message_box.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qel::inpatient;

namespace
{
// Event name under which a click on SG1 hands LoadDetail to QelFormEx1.
const char kRecipeClickEvent[] = "SG1Click";
// Wait in milliseconds passed with that event, so the detail loads a moment after the click rather
// than inside it.
const int kRecipeRowWaitMs = 200;
// One format serves both the date edits' display and the sdate/edate values sent to the list
// query, so what the user sees is what is queried.
const char kRecipeTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
// Value of the list's "type" column that marks an automatically charged prescription; LoadDetail
// hides the new-recipe and reuse menu items for such rows.
const char kRecipeAutoFee[] = "自动扣费";

// An id of a row as it may enter SQL; empty for anything but a 64-bit integer.
QString recipeRowId(const QString &text)
{
    // Example: " 42 " gives "42", while "4.2" or "abc" gives an empty string, so callers can test
    // isEmpty() to mean "no usable row".
    const auto v = RowId(text.trimmed());
    return v ? QString::number(*v) : QString();
}

// An amount cell; zero when it holds no number.
Currency recipeAmount(const QString &text)
{
    // Callers compare the result with Currency() (zero), so a blank cell counts as neither a
    // charge nor a refund.
    Currency v;
    return Currency::tryParse(text.trimmed(), v) ? v : Currency();
}
} // namespace

namespace qel::inpatient
{
// Returns the settings of one tab by index; the result refers into a static table, so references
// to it stay valid after the call returns.
const PrescriptionTab &PrescriptionTabActions(int tab)
{
    // One entry per tab in the order the tabs are shown: a caption, two names used to build the
    // list query and its flag parameter, then the switches TabChanged applies to the toolbar
    // actions.
    static const PrescriptionTab tabs[4] = {
        {"待扣费", "PrescriptionManagement_SG1", "StayPremium", true, true, false, true, true,
         false, false},
        {"待退费", "PrescriptionManagement_SG11", "ReturnPremium", true, false, false, true, true,
         true, false},
        {"已扣费", "PrescriptionManagement_SG12", "Premium", true, false, true, true, false, false,
         true},
        {"已作废", "PrescriptionManagement_SG13", "DeletePremium", true, false, false, false,
         false, false, true},
    };
    // Any index outside 0 to 3 falls back to the first tab; for example -1 or 5 both give the
    // first entry, so a bad tab index never reads past the table.
    return tabs[tab < 0 || tab > 3 ? 0 : tab];
}
} // namespace qel::inpatient

// Creates every action, toolbar button, filter widget and handler of the window; initFm must run
// afterwards to set privileges, dictionaries and the ward list before the list can be filled.
TfPrescriptionManagement::TfPrescriptionManagement(QWidget *parent)
    : TfuHospitalViewBase(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fPrescriptionManagement"));
    setWindowTitle(QStringLiteral("住院处方"));
    resize(1100, 680);
    act_Add->setText(QStringLiteral("住院计费"));
    act_Add->setToolTip(QStringLiteral("申请处方扣费"));
    ac_Ihp_ReturnPremium->setText(QStringLiteral("住院退费"));
    ac_Ihp_ReturnPremium->setToolTip(QStringLiteral("申请处方退费"));
    ac_Ihp_ReturnPremium->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    act_Modify->setText(QStringLiteral("修改"));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    ac_Ihp_ChargeFree->setText(QStringLiteral("扣费"));
    ac_Ihp_ChargeFree->setToolTip(QStringLiteral("处方收费"));
    ac_Ihp_ChargeFree->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The refund action is created here, starts disabled, and is only enabled by TabChanged for
    // tabs whose refund switch is on.
    ac_Ihp_ChargeReturn = new TQelAction(QStringLiteral("ac_Ihp_ChargeReturn"),
                                         QStringLiteral("退费"), QKeySequence(), this);
    ac_Ihp_ChargeReturn->setToolTip(QStringLiteral("处方退费"));
    ac_Ihp_ChargeReturn->setEnabled(false);
    act_Delete->setText(QStringLiteral("删除"));
    act_Delete->setToolTip(QStringLiteral("删除处方"));
    ac_Ihp_Invalid->setText(QStringLiteral("撤消"));
    ac_Ihp_Invalid->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    act_ModifyDoc = new TQelAction(QStringLiteral("act_ModifyDoc"), QStringLiteral("处方医生"),
                                   QKeySequence(), this);
    ac_Export->setText(QStringLiteral("导出"));
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Print->setText(QStringLiteral("打印"));
    act_PrintPreview->setText(QStringLiteral("预览"));
    act_PrintDesign->setText(QStringLiteral("设计"));
    ac_ShowCol->setText(QStringLiteral("设置"));
    ac_AdvQuery->setShortcut(QKeySequence(Qt::Key_F12));
    act_Close->setText(QStringLiteral("退出"));

    // Builds the toolbar in kivToolBar1; the print button gets a drop-down holding print, preview
    // and design.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    QWidget *bar = kivToolBar1;
    btnAdd = ListToolButton(bar, "btnAdd", act_Add);
    btnAdd->setText(QStringLiteral("处方划价"));
    btnReturn = ListToolButton(bar, "btnReturn", ac_Ihp_ReturnPremium);
    btnReturn->setText(QStringLiteral("退费申请"));
    btnModify = ListToolButton(bar, "btnModify", act_Modify);
    btnCharge = ListToolButton(bar, "btnCharge", ac_Ihp_ChargeFree);
    btnRefund = ListToolButton(bar, "btnRefund", ac_Ihp_ChargeReturn);
    btnDelete = ListToolButton(bar, "btnDelete", act_Delete);
    btnModifyDoc = ListToolButton(bar, "btnModifyDoc", act_ModifyDoc);
    QToolButton *printButton = ListToolButton(bar, "btnPrint", act_Print);
    auto *pmPrint = new QMenu(this);
    pmPrint->addAction(act_Print);
    pmPrint->addAction(act_PrintPreview);
    pmPrint->addAction(act_PrintDesign);
    printButton->setMenu(pmPrint);
    printButton->setPopupMode(QToolButton::MenuButtonPopup);
    AddListToolBar(layout, bar,
                   {btnAdd, btnReturn, btnModify, btnCharge, btnRefund, btnDelete, btnModifyDoc,
                    ListToolButton(bar, "btnExport", ac_Export),
                    ListToolButton(bar, "btnRefresh", act_Refresh), printButton,
                    ListToolButton(bar, "btnShowCol", ac_ShowCol),
                    ListToolButton(bar, "btnClose", act_Close)});
    // AddListToolBar puts the toolbar into the layout; moving it to index 0 keeps it above the
    // filter panel and the grids.
    layout->removeWidget(kivToolBar1);
    layout->insertWidget(0, kivToolBar1);
    // The refund button is hidden, but its action keeps its shortcut-free OnExecute wiring to
    // RefundExecute.
    btnRefund->hide();
    // These two actions have no button, so adding them to the window is what makes their shortcuts
    // (Ctrl+X and F12) reach them.
    addAction(ac_Ihp_Invalid);
    addAction(ac_AdvQuery);

    // Lays out the filter row left to right; the counter c advances once per widget, and the
    // stretch on the column after the last widget keeps the fields packed to the left.
    auto *cl = new QGridLayout(kivPanel1);
    cl->setContentsMargins(6, 4, 6, 4);
    btnsearch = new TkivButtonedEdit(kivPanel1);
    btnsearch->setObjectName(QStringLiteral("btnsearch"));
    btnsearch->setToolTip(QStringLiteral("卡号，住院号，姓名(拼音，五笔)，床号"));
    kivDateRange1 = new TkivDateRange(kivPanel1);
    kivDateRange1->setObjectName(QStringLiteral("kivDateRange1"));
    dtSDate = new TkivDateTimeEdit(kivPanel1);
    dtSDate->setObjectName(QStringLiteral("dtSDate"));
    dtEDate = new TkivDateTimeEdit(kivPanel1);
    dtEDate->setObjectName(QStringLiteral("dtEDate"));
    // Both ends use kRecipeTimeFormat, including seconds, because listSql formats them the same
    // way.
    for (TkivDateTimeEdit *e : {dtSDate, dtEDate})
        e->QelSetDateFormat(QString::fromLatin1(kRecipeTimeFormat));
    kivDateRange1->setQelFromDateEdit(dtSDate);
    kivDateRange1->setQelToDateEdit(dtEDate);
    cbbWard = new TkivComboEdit(kivPanel1);
    cbbWard->setObjectName(QStringLiteral("cbbWard"));
    // The ward combo's root entry has the value "0", which listSql and AdvQueryExecute take to
    // mean no ward filter.
    cbbWard->setQelRootText(QStringLiteral("全部"));
    cbbWard->setQelRootValue(QStringLiteral("0"));
    btnDoc = new TkivButtonedEdit(kivPanel1);
    btnDoc->setObjectName(QStringLiteral("btnDoc"));
    // Doctor picker settings: one hidden column and no title row in its drop-down.
    btnDoc->QelHideColCount = 1;
    btnDoc->QelShowTitle = false;
    int c = 0;
    cl->addWidget(new QLabel(QStringLiteral("检索："), kivPanel1), 0, c++);
    cl->addWidget(btnsearch, 0, c++);
    cl->addWidget(kivDateRange1, 0, c++);
    cl->addWidget(new QLabel(QStringLiteral("时间："), kivPanel1), 0, c++);
    cl->addWidget(dtSDate, 0, c++);
    cl->addWidget(new QLabel(QStringLiteral("至 "), kivPanel1), 0, c++);
    cl->addWidget(dtEDate, 0, c++);
    cl->addWidget(new QLabel(QStringLiteral("病区："), kivPanel1), 0, c++);
    cl->addWidget(cbbWard, 0, c++);
    cl->addWidget(new QLabel(QStringLiteral("医生："), kivPanel1), 0, c++);
    cl->addWidget(btnDoc, 0, c++);
    cl->setColumnStretch(c, 1);

    // Tab captions come from the same table that drives the actions, so captions and switches stay
    // in step.
    QStringList tabs;
    for (int i = 0; i < 4; ++i)
        tabs << QString::fromUtf8(PrescriptionTabActions(i).caption);
    TC->setTabs(tabs);

    // Context menu for a charged list row; it is only shown when LoadDetail sets m_sg1Menu to it.
    pmNew = new QMenu(this);
    pmNew->setObjectName(QStringLiteral("pmNew"));
    nNewRecipe = pmNew->addAction(QStringLiteral("生成新单"));
    nNewRecipe->setObjectName(QStringLiteral("nNewRecipe"));
    nReUse = pmNew->addAction(QStringLiteral("调用处方"));
    nReUse->setObjectName(QStringLiteral("nReUse"));
    nCallReturn = pmNew->addAction(QStringLiteral("申请退费"));
    nCallReturn->setObjectName(QStringLiteral("nCallReturn"));
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click shows the menu only when LoadDetail has chosen one for the current row; a null
    // m_sg1Menu shows nothing.
    connect(SG1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (m_sg1Menu)
            m_sg1Menu->popup(SG1->mapToGlobal(at));
    });
    btnsearch->Loaded();
    btnDoc->Loaded();
    kivDateRange1->Loaded();
    dtSDate->Loaded();
    dtEDate->Loaded();

    // Any tab change goes through TabChanged, which itself returns at once while m_loading is set.
    TC->OnChange = [this](QObject *) { TabChanged(); };
    // A click does not load the detail directly; it registers LoadDetail with QelFormEx1 under
    // kRecipeClickEvent with the kRecipeRowWaitMs wait.
    SG1->OnQelClick = [this](QObject *) {
        QelFormEx1->SetEventEx(QLatin1String(kRecipeClickEvent),
                               [this](QObject *) { LoadDetail(); }, kRecipeRowWaitMs, SG1);
    };
    // A negative amount (a refund) stands out in red; the quantity's title is blue.
    SG1->OnQelDrawCell = [this](QObject *, int col, int row, QString &, QPainter *canvas) {
        // Rows above FixedRows() are title rows and are skipped; only the amount column of a data
        // row with a value below zero gets the red pen.
        if (row >= SG1->FixedRows() && col == SG1->GetFieldCol(QStringLiteral("amount")) &&
            recipeAmount(SG1->GetValue(QStringLiteral("amount"), QString(), row)) < Currency())
            canvas->setPen(Qt::red);
    };
    SG2->OnQelDrawCell = [this](QObject *, int col, int row, QString &, QPainter *canvas) {
        if (row == 0 && col == SG2->GetFieldCol(QStringLiteral("qt")))
            canvas->setPen(Qt::blue);
    };
    // Leaving the search box by the next-control key is cancelled, the list is refreshed with the
    // typed text, and the text is selected so the next typing replaces it.
    btnsearch->OnQelNextCtrl = [this](QObject *, bool, bool &cancel) {
        cancel = true;
        RefreshList();
        btnsearch->selectAll();
    };
    // Builds the doctor lookup query; the typed text is sent as a condition only while the user
    // types, not when the drop-down button is clicking, so the button lists every doctor.
    btnDoc->OnQelSetDataSQL = [this](QObject *, QString &sql) {
        QVector<QPair<QString, QString>> p{{QStringLiteral("InHospital"), QStringLiteral("1")},
                                           {QStringLiteral("usertype"), QStringLiteral("3")}};
        if (!btnDoc->QelButtonClicking() && !btnDoc->text().trimmed().isEmpty())
            p.append({QStringLiteral("condition"), btnDoc->text().trimmed()});
        // A template that cannot be built gives an empty query string rather than failing.
        sql = qel::sql::TemplateSql(QStringLiteral("Persernal"), QStringLiteral("doc"), p)
                  .value_or(QString());
    };
    btnDoc->OnQelSelected = [this](QObject *) {
        // The picked doctor's id goes through recipeRowId; a non-integer id leaves m_sDocId empty,
        // which drops the doctor filter.
        m_sDocId = recipeRowId(btnDoc->getFieldByName(QStringLiteral("id"), QString()));
        RefreshList();
    };
    btnDoc->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        // The edit's button clears the doctor and its filter, then lists again.
        btnDoc->InitValue(QString(), QString());
        m_sDocId.clear();
        RefreshList();
    };
    cbbWard->setQelSelectChange(true);
    // Ward and date changes refresh the list only when not inside a programmatic change guarded by
    // m_loading.
    connect(cbbWard, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            RefreshList();
    });
    for (TkivDateTimeEdit *e : {dtSDate, dtEDate})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!m_loading)
                RefreshList();
        });

    act_Add->OnExecute = [this](QObject *) { AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { ModifyExecute(); };
    ac_Ihp_ChargeFree->OnExecute = [this](QObject *) { ChargeExecute(); };
    ac_Ihp_ChargeReturn->OnExecute = [this](QObject *) { RefundExecute(); };
    // The delete action has two meanings: on the charged tab it voids (TabChanged relabels it),
    // elsewhere it deletes.
    act_Delete->OnExecute = [this](QObject *) {
        if (TC->TabIndex() == Charged)
            VoidExecute();
        else
            DeleteExecute();
    };
    ac_Ihp_Invalid->OnExecute = [this](QObject *) { VoidExecute(); };
    ac_Ihp_ReturnPremium->OnExecute = [this](QObject *) { ReturnFeeExecute(); };
    connect(nCallReturn, &QAction::triggered, this, [this] { ReturnFeeExecute(); });
    connect(nNewRecipe, &QAction::triggered, this, [this] { CopyRecipeExecute(false); });
    connect(nReUse, &QAction::triggered, this, [this] { CopyRecipeExecute(true); });
    act_ModifyDoc->OnExecute = [this](QObject *) { ModifyDocExecute(); };
    ac_Export->OnExecute = [this](QObject *) { ExportExecute(); };
    act_Refresh->OnExecute = [this](QObject *) { RefreshList(); };
    act_Refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // The print type passed is 2 for print, 1 for preview and 0 for design.
    act_Print->OnExecute = [this](QObject *) { PrintExecute(2); };
    act_PrintPreview->OnExecute = [this](QObject *) { PrintExecute(1); };
    act_PrintDesign->OnExecute = [this](QObject *) { PrintExecute(0); };
    ac_AdvQuery->OnExecute = [this](QObject *) { AdvQueryExecute(); };
    // Column settings apply to whichever grid has focus, using that grid's own settings name.
    ac_ShowCol->OnExecute = [this](QObject *) {
        const bool detail = SG2->hasFocus();
        ShowDictShowSet(detail ? SG2 : SG1, detail ? m_sAppEnvNameSG2 : m_sAppEnvNameSG1, this);
    };
    act_Close->OnExecute = [this](QObject *) { close(); };
    // Refreshes the list and then asks the main window, through the session, to restart the push
    // timer for this window's privilege.
    act_tsQelAction->OnExecute = [this](QObject *) {
        RefreshList();
        TQelfmMess mess;
        mess.iMessType = qel::fmmess::kRestartPushTimer;
        mess.iPrivilegeID = m_iPrivilegeID;
        if (TqelParam *session = GetQelParam())
            session->SendMessToMain(this, mess);
    };
    FormCreate();
    // Amounts in both grids with two decimals (the inpatient default drops them).
    for (TkivInputGrid *g : {SG1, SG2})
        g->setQelFloatFormat(QStringLiteral("%4.2f"));

    // Defaults the range to the whole of today, from 00:00:00 to 23:59:59; m_loading stops each
    // date change from starting a refresh.
    const QDate today = QDate::currentDate();
    m_loading = true;
    dtSDate->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    dtEDate->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    m_loading = false;
}

// Returns false when there is no session or the ward list cannot be loaded; the window is then not
// usable.
bool TfPrescriptionManagement::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TfuHospitalViewBase::initFm(iOpt, sValue, iPrivilegeID);
    // A missing or non-positive privilege falls back to kPrivilegeID, and the action tags below
    // are offsets from it.
    if (iPrivilegeID <= 0)
        iPrivilegeID = int(kPrivilegeID);
    m_iPrivilegeID = iPrivilegeID;
    // Tags are set before SetPrivilege so the privilege check sees them; charge and refund share
    // +5, and print and preview share +11.
    SetComponentTag(act_Add, iPrivilegeID + 1);
    SetComponentTag(act_Modify, iPrivilegeID + 2);
    SetComponentTag(act_Delete, iPrivilegeID + 4);
    SetComponentTag(ac_Ihp_ChargeFree, iPrivilegeID + 5);
    SetComponentTag(ac_Ihp_ChargeReturn, iPrivilegeID + 5);
    SetComponentTag(ac_Ihp_Invalid, iPrivilegeID + 6);
    SetComponentTag(ac_Ihp_ReturnPremium, iPrivilegeID + 7);
    SetComponentTag(ac_Export, iPrivilegeID + 10);
    SetComponentTag(act_Print, iPrivilegeID + 11);
    SetComponentTag(act_PrintPreview, iPrivilegeID + 11);
    SetComponentTag(act_PrintDesign, iPrivilegeID + 12);
    SetPrivilege();
    // Settings names for the two grids' column dictionaries and the print scene; TabChanged later
    // switches SG1's name on the charged tab.
    m_sAppEnvNameSG1 = QStringLiteral("PrescriptionManagement_SG1");
    m_sAppEnvNameSG2 = QStringLiteral("PrescriptionManagement_SG2");
    m_sPrintAppName = QStringLiteral("PrescriptionManagement_Print2");
    SG1->OpenDict(GetDataDictSQL(m_sAppEnvNameSG1, true));
    SG2->OpenDict(GetDataDictSQL(m_sAppEnvNameSG2, true));
    TqelParam *session = GetQelParam();
    if (!session)
        return false;
    // m_loading stops the combo's index change during loading from calling RefreshList.
    m_loading = true;
    const bool wards = cbbWard->OpenData(
        qel::sql::TemplateSql(QStringLiteral("Ihp"), QStringLiteral("ward"),
                              {{QStringLiteral("userid"), session->m_opterID.trimmed()}})
            .value_or(QString()),
        false);
    m_loading = false;
    if (!wards)
        return false;
    // Voiding is allowed only when the no-void flow parameter is 0, which is also its default.
    m_bInvalid = session->GetFlowParam(qel::params::kFlowNoVoid, 0) == 0;
    m_GetFlowParam70 = session->GetFlowParam(qel::params::kFlowChangeDoctorButton, 0);
    // The change-doctor button and action appear only when this flow parameter is exactly 1;
    // ModifyDocExecute checks the same value.
    btnModifyDoc->setVisible(m_GetFlowParam70 == 1);
    act_ModifyDoc->setVisible(m_GetFlowParam70 == 1);
    // The tab the user left last time; anything but a tab opens the first.
    const int stored =
        session->qelIni()
            ->readIni(QStringLiteral("InhParam"), QStringLiteral("PricingTCFlag"), QStringLiteral("0"))
            .trimmed()
            .toInt();
    // The tab is set with m_loading on, so the OnChange call to TabChanged returns early;
    // TabChanged then runs exactly once below. A stored "7" or "x" gives 0 here.
    m_loading = true;
    TC->SetTabIndex(stored >= 0 && stored < 4 ? stored : 0);
    m_loading = false;
    TabChanged();
    return true;
}

void TfPrescriptionManagement::showEvent(QShowEvent *e)
{
    TfuHospitalViewBase::showEvent(e);
    // Only a non-spontaneous show refreshes; a show that comes from the window system changes
    // nothing.
    if (e->spontaneous())
        return;
    TqelParam *session = GetQelParam();
    // Date filters can be edited only when the session grants date privilege; without a session
    // they are disabled.
    const bool datePri = session && session->m_datePri;
    for (QWidget *w : std::initializer_list<QWidget *>{dtSDate, dtEDate, kivDateRange1})
        w->setEnabled(datePri);
    if (TDM *dm = GetDM())
        dm->SetDateRangeByDatePri(kivDateRange1);
    // RefreshList does nothing while the window is hidden, so this is the first point at which the
    // list fills.
    RefreshList();
    btnsearch->setFocus();
}

// Builds the list query for the current tab from the date range, the tab's flag, the operator and
// the optional ward, doctor and search filters; empty when there is no session or the template
// fails.
QString TfPrescriptionManagement::listSql() const
{
    const PrescriptionTab &t = PrescriptionTabActions(TC->TabIndex());
    TqelParam *session = GetQelParam();
    if (!session)
        return QString();
    const QString flag = QString::fromLatin1(t.flag);
    QVector<QPair<QString, QString>> p{
        {QStringLiteral("sdate"), dtSDate->dateTime().toString(QLatin1String(kRecipeTimeFormat))},
        {QStringLiteral("edate"), dtEDate->dateTime().toString(QLatin1String(kRecipeTimeFormat))},
        {flag, flag},
        {QStringLiteral("userid"), session->m_opterID.trimmed()}};
    const QString ward = recipeRowId(cbbWard->QelValue());
    // The ward combo's root value "0" means all wards, so no wardid is sent for it or for an empty
    // value.
    if (!ward.isEmpty() && ward != QLatin1String("0"))
        p.append({QStringLiteral("wardid"), ward});
    if (!m_sDocId.isEmpty())
        p.append({QStringLiteral("docid"), m_sDocId});
    if (!btnsearch->text().trimmed().isEmpty())
        p.append({QStringLiteral("condition"), btnsearch->text().trimmed()});
    return qel::sql::TemplateSql(QString::fromLatin1(t.listApp), QStringLiteral("sg"), p)
        .value_or(QString());
}

void TfPrescriptionManagement::RefreshList()
{
    // A hidden window or a setup in progress skips the refresh entirely.
    if (!isVisible() || m_loading)
        return;
    const int tab = TC->TabIndex();
    // Both grids are cleared first, so a failed or empty query leaves empty grids rather than the
    // previous tab's rows.
    SG1->ClearGrid(2);
    SG2->ClearGrid(2);
    const QString sql = listSql();
    if (!sql.isEmpty()) {
        TkivInputGrid::UpdateScope scope(SG1);
        SG1->OpenData(sql, true);
    }
    // Restores the row remembered for this tab only if it is still a data row of the new list;
    // otherwise the grid's own current row stays.
    const int remembered = m_arrRow[size_t(tab)];
    if (remembered >= SG1->FixedRows() && remembered < SG1->RowCount())
        SG1->SetMiddle(SG1->Col(), remembered);
    // Records this tab as the last one listed; TabChanged reads it to know which slot to save the
    // old row into.
    m_arrRow[5] = tab;
    LoadDetail();
    // Voiding is possible only on the charged tab and only when the flow parameter allows it.
    ac_Ihp_Invalid->setEnabled(tab == Charged && m_bInvalid);
    if (tab == Charged)
        act_Delete->setEnabled(m_bInvalid && act_Delete->isEnabled());
}

QString TfPrescriptionManagement::rowAdvExeId() const
{
    // Falls back to the AdvExeID spelling of the column when the lowercase one is blank or absent;
    // either way the value must be an integer.
    QString v = SG1->GetValue(QStringLiteral("advexeid"));
    if (v.trimmed().isEmpty())
        v = SG1->GetValue(QStringLiteral("AdvExeID"));
    return recipeRowId(v);
}

QString TfPrescriptionManagement::stayNo() const
{
    return SG1->GetValue(QStringLiteral("incode")).trimmed();
}

// Loads SG2 for the current SG1 row and sets the per-row action state; returns early, with SG2
// cleared, when the row is a title row, empty or has no usable id.
void TfPrescriptionManagement::LoadDetail()
{
    // Detail, context menu and tooltip are reset first so nothing from the previous row survives
    // an early return.
    SG2->ClearGrid(2);
    m_sg1Menu = nullptr;
    SG1->setToolTip(QString());
    const int tab = TC->TabIndex();
    const int row = SG1->Row();
    if (row < SG1->FixedRows() || row >= SG1->RowCount() || SG1->IsEmptyRow(row))
        return;
    QVector<QPair<QString, QString>> p;
    QString app;
    // Pending rows are looked up by the prescription id; all other tabs by the execution id, plus
    // the stay id when the row has one.
    if (tab == Pending) {
        const QString id = recipeRowId(SG1->GetValue(QStringLiteral("id")));
        if (id.isEmpty())
            return;
        app = QStringLiteral("PrescriptionManagement_SG2");
        p.append({QStringLiteral("id"), id});
    } else {
        const QString doc = rowAdvExeId();
        if (doc.isEmpty())
            return;
        app = QStringLiteral("PrescriptionManagement_SG2_Exe");
        p.append({QStringLiteral("advexeid"), doc});
        const QString inid = recipeRowId(SG1->GetValue(QStringLiteral("inid")));
        if (!inid.isEmpty())
            p.append({QStringLiteral("inid"), inid});
    }
    if (tab == Charged) {
        const Currency amount = recipeAmount(SG1->GetValue(QStringLiteral("amount")));
        const bool inBed = SG1->GetValue(QStringLiteral("instate")).trimmed() == QLatin1String("1");
        // A refund request is refused for a patient no longer in bed (instate not "1") or for a
        // row that is itself a refund; the tooltip says why.
        if (!inBed || amount < Currency()) {
            ac_Ihp_ReturnPremium->setEnabled(false);
            SG1->setToolTip(QStringLiteral("已出院病人、已退费处方不能再申请退费"));
        } else {
            ac_Ihp_ReturnPremium->setEnabled(qel::module::RequireLentDialog(
                ac_Ihp_ReturnPremium, QStringLiteral("TfReturnFee")));
        }
        // The context menu is offered only for a positive charged amount; a zero or negative
        // amount leaves m_sg1Menu null so no menu appears.
        if (amount > Currency()) {
            const bool autoFee =
                SG1->GetValue(QStringLiteral("type")).trimmed() == QString::fromUtf8(kRecipeAutoFee);
            nNewRecipe->setVisible(!autoFee);
            nReUse->setVisible(!autoFee);
            nCallReturn->setVisible(true);
            // The menu's refund request item follows the same enabled state as the toolbar action.
            nCallReturn->setEnabled(ac_Ihp_ReturnPremium->isEnabled());
            m_sg1Menu = pmNew;
        }
    }
    // Remembers the row only after it has passed the checks above, so invalid rows are never
    // restored.
    m_arrRow[size_t(tab)] = row;
    const QString sql = qel::sql::TemplateSql(app, QStringLiteral("sg"), p).value_or(QString());
    if (!sql.isEmpty())
        SG2->OpenData(sql, true);
}

// Applies the new tab: saves the old tab's row, stores the tab for the next session, switches
// SG1's dictionary and visible columns, sets the actions from the tab table, then refreshes.
void TfPrescriptionManagement::TabChanged()
{
    if (m_loading)
        return;
    const int tab = TC->TabIndex();
    const PrescriptionTab &t = PrescriptionTabActions(tab);
    // m_arrRow[5] is the tab listed last, i.e. the one being left. Example: leaving tab 0 at row 7
    // for tab 2 stores 7 in slot 0 and 0 in slot 4, and RefreshList then sets slot 5 to 2.
    const int last = m_arrRow[5];
    if (last >= 0 && last < 4)
        m_arrRow[size_t(last)] = SG1->Row();
    m_arrRow[4] = last;
    // Written on every change, so initFm reopens the window on the tab the user left.
    if (TqelParam *session = GetQelParam())
        session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("PricingTCFlag"),
                                    QString::number(tab));
    // The charged tab has its own column dictionary; every other tab uses the SG1 one.
    m_sAppEnvNameSG1 = tab == Charged ? QStringLiteral("PrescriptionManagement_SGCOM")
                                      : QStringLiteral("PrescriptionManagement_SG1");
    SG1->OpenDict(GetDataDictSQL(m_sAppEnvNameSG1, true));
    // On the two tabs before charging, the chargor and opttime column pairs get opposite use
    // states from the other tabs, and the drop memo column differs only on the voided tab.
    const bool early = tab == Pending || tab == PendingReturn;
    for (const char *f : {"chargor", "chargetime"})
        SG1->SetDict(QString::fromLatin1(f), QStringLiteral("f_UseState"),
                     early ? QStringLiteral("0") : QStringLiteral("2"));
    for (const char *f : {"opter", "opttime"})
        SG1->SetDict(QString::fromLatin1(f), QStringLiteral("f_UseState"),
                     early ? QStringLiteral("2") : QStringLiteral("0"));
    SG1->SetDict(QStringLiteral("dropmemo"), QStringLiteral("f_UseState"),
                 tab == Voided ? QStringLiteral("2") : QStringLiteral("0"));
    act_Add->setEnabled(t.add);
    act_Modify->setEnabled(t.modify);
    act_Delete->setText(t.deleteIsVoid ? QStringLiteral("撤消") : QStringLiteral("删除"));
    act_Delete->setToolTip(t.deleteIsVoid ? QStringLiteral("撤消") : QStringLiteral("删除处方"));
    act_Delete->setEnabled(t.deleteOn);
    ac_Ihp_ChargeFree->setEnabled(t.charge);
    ac_Ihp_ChargeReturn->setEnabled(t.refund);
    for (QAction *a : {static_cast<QAction *>(act_Print), static_cast<QAction *>(act_PrintPreview),
                       static_cast<QAction *>(act_PrintDesign)})
        a->setEnabled(t.print);
    // Re-enabled here so that SetPrivilege and the dialog check below start from an enabled
    // action; LoadDetail then narrows it per row.
    ac_Ihp_ReturnPremium->setEnabled(true);
    act_ModifyDoc->setEnabled(tab == Charged);
    SetPrivilege();
    qel::module::RequireLentDialog(ac_Ihp_ReturnPremium, QStringLiteral("TfReturnFee"));
    RefreshList();
}

int TfPrescriptionManagement::GetFmMess(QObject *Sender, TQelfmMess &ReMess)
{
    const int result = TfuHospitalViewBase::GetFmMess(Sender, ReMess);
    // A pushed message refreshes only when the session's broadcast text under this window's key
    // equals a fixed code; a hand value message always refreshes.
    if (ReMess.iMessType == qel::fmmess::kPushedText) {
        TqelParam *session = GetQelParam();
        if (session && session->GetTCPMess(IhpBroadcastKey(), true) == QLatin1String("8040201"))
            RefreshList();
    } else if (ReMess.iMessType == qel::fmmess::kHandValue) {
        RefreshList();
    }
    // The base class's result is passed back unchanged.
    return result;
}

// Hands a form to the tab host, the window's own OnAddFormTab first and otherwise the session; on
// failure the form is deleted and false returned, so callers must not touch it after false.
bool TfPrescriptionManagement::addTab(TQelForm *window, qint64 tag)
{
    const int taken = OnAddFormTab ? OnAddFormTab(window, tag)
                                   : (GetQelParam() ? GetQelParam()->AddFormTab(window, tag) : -1);
    if (taken < 0) {
        delete window;
        return false;
    }
    return true;
}

// Opens the charge entry form in the given mode (1 new, 2 modify by prescription id, 3 copy from a
// prescription); returns null when init or tab placement fails, and the form is already deleted
// then.
TQelForm *TfPrescriptionManagement::openChargeEntry(int mode, const QString &value)
{
    auto *entry = new TfPricingmanagement();
    if (!entry->initFm(mode, value, int(kChargeEntryID))) {
        delete entry;
        return nullptr;
    }
    return addTab(entry, kChargeEntryID) ? entry : nullptr;
}

void TfPrescriptionManagement::AddExecute()
{
    // When the form's event lock reports Skipped, the action does nothing.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (!lock.Skipped())
        openChargeEntry(1, QString());
}

void TfPrescriptionManagement::ModifyExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    // The enabled check follows the lock, so a disabled action reached by its shortcut still does
    // nothing.
    if (lock.Skipped() || !act_Modify->isEnabled())
        return;
    const QString id = recipeRowId(SG1->GetValue(QStringLiteral("id")));
    if (id.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择处方信息"), true);
        return;
    }
    openChargeEntry(2, id);
}

void TfPrescriptionManagement::ChargeExecute()
{
    if (!ac_Ihp_ChargeFree->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_ChargeFree);
    if (lock.Skipped())
        return;
    // On the pending tab the prescription is charged; on the pending-return tab the return is
    // settled through Refund after a confirmation that shows the amount; other tabs return without
    // refreshing.
    const int tab = TC->TabIndex();
    TChargeFlow flow(this);
    const QString name = SG1->GetValue(QStringLiteral("name")).trimmed();
    const Currency amount = recipeAmount(SG1->GetValue(QStringLiteral("amount")));
    if (tab == Pending) {
        const QString id = recipeRowId(SG1->GetValue(QStringLiteral("id")));
        if (id.isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择要扣费的处方单"), true);
            return;
        }
        flow.Charge(id, name, amount, QStringLiteral("扣费 住院号：") + stayNo());
    } else if (tab == PendingReturn) {
        const QString doc = rowAdvExeId();
        if (doc.isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择要扣费的处方单"), true);
            return;
        }
        flow.Refund(doc, stayNo(),
                    name + QStringLiteral(" 该处方单扣费 ") + MoneyText(amount) +
                        QStringLiteral(",是否确定"));
    } else {
        return;
    }
    // The list is refreshed whatever the flow returned, so the row state shown is the current one.
    RefreshList();
}

void TfPrescriptionManagement::RefundExecute()
{
    // Refunds are handled only on the pending-return tab; the list is refreshed only when Refund
    // reports success.
    if (!ac_Ihp_ChargeReturn->isEnabled() || TC->TabIndex() != PendingReturn)
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_ChargeReturn);
    if (lock.Skipped())
        return;
    const QString doc = rowAdvExeId();
    if (doc.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要扣费的处方单"), true);
        return;
    }
    if (TChargeFlow(this).Refund(doc, stayNo(), QStringLiteral("确定退费费该处方！")))
        RefreshList();
}

void TfPrescriptionManagement::DeleteExecute()
{
    if (!act_Delete->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Delete);
    if (lock.Skipped())
        return;
    // Only the two pending tabs delete anything; on other tabs done stays false and the list is
    // not refreshed. The stay id may be empty.
    const int tab = TC->TabIndex();
    const QString inid = recipeRowId(SG1->GetValue(QStringLiteral("inid")));
    TChargeFlow flow(this);
    bool done = false;
    if (tab == Pending) {
        const QString id = recipeRowId(SG1->GetValue(QStringLiteral("id")));
        if (id.isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择处方信息"), true);
            return;
        }
        done = flow.DeleteRecipe(id, inid);
    } else if (tab == PendingReturn) {
        const QString doc = rowAdvExeId();
        if (doc.isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择处方信息"), true);
            return;
        }
        done = flow.DeleteReturn(doc, inid);
    }
    if (done)
        RefreshList();
}

// Voids a charged prescription through the lent void dialog after the same checks as the action's
// enabled state; logs and refreshes only when the dialog ends with OK.
void TfPrescriptionManagement::VoidExecute()
{
    if (TC->TabIndex() != Charged || !ac_Ihp_Invalid->isEnabled() || !m_bInvalid)
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_Invalid);
    if (lock.Skipped())
        return;
    const QString doc = rowAdvExeId();
    if (doc.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择作废处方"), true);
        return;
    }
    // A non-empty text from VoidRefusal is the reason voiding is refused and is shown as is.
    const QString refusal = VoidRefusal(this, doc);
    if (!refusal.isEmpty()) {
        ShowHintMessage(refusal, true);
        return;
    }
    // The dialog is owned by the unique_ptr, so it is deleted at every return below.
    std::unique_ptr<TQelForm> dialog(
        qel::module::MakeLentDialog(QStringLiteral("TfmRecipeInvalid"), nullptr));
    if (!dialog)
        return;
    // Opens the dialog with the void action's tag, or kPrivilegeID when that tag is 0.
    const qint64 tag = ComponentTag(ac_Ihp_Invalid);
    if (!dialog->initFm(3, doc, int(tag ? tag : kPrivilegeID)))
        return;
    ShowModalDialog(dialog.get());
    if (!dialog->m_isOK)
        return;
    // The log text uses the row's code column and is keyed by the execution id.
    SetLogByDB(QStringLiteral("作废 处方：") + SG1->GetValue(QStringLiteral("code")).trimmed(), doc);
    ShowHintMessage(QStringLiteral("作废成功"));
    RefreshList();
}

// Opens the refund request form as a tab; only on the charged tab does it carry the row's
// execution id and stay id, elsewhere it opens with neither.
void TfPrescriptionManagement::ReturnFeeExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_ReturnPremium);
    if (lock.Skipped() || !ac_Ihp_ReturnPremium->isEnabled() ||
        !qel::module::RequireLentDialog(ac_Ihp_ReturnPremium, QStringLiteral("TfReturnFee")))
        return;
    TQelForm *window = qel::module::MakeLentDialog(QStringLiteral("TfReturnFee"), nullptr);
    if (!window)
        return;
    const QString doc = TC->TabIndex() == Charged ? rowAdvExeId() : QString();
    const QString inid = TC->TabIndex() == Charged ? recipeRowId(SG1->GetValue(QStringLiteral("inid")))
                                                   : QString();
    // The execution id is placed into the form before initFm runs, and only when the form exposes
    // dialog fields.
    if (!doc.isEmpty())
        if (IIhpDialogFields *f = DialogFields(window))
            f->SetDialogValue(QStringLiteral("m_sAdvExeID"), doc);
    // A failed init deletes the form here; a failed tab placement is deleted inside addTab.
    if (!window->initFm(1, inid, m_iPrivilegeID ? m_iPrivilegeID : int(kPrivilegeID))) {
        delete window;
        return;
    }
    addTab(window, kReturnFeeID);
}

// Both menu items open the charge entry in copy mode with the prescription id found for the row;
// reuse alone requires an in-bed patient.
void TfPrescriptionManagement::CopyRecipeExecute(bool reuse)
{
    if (TC->TabIndex() != Charged)
        return;
    const QString doc = rowAdvExeId();
    QString recipe;
    if (!doc.isEmpty()) {
        TADOQuery q;
        // doc comes from recipeRowId, so the text appended to the query is an integer; no row or
        // no match leaves recipe empty and shows the hint.
        if (OpenSQL(QStringLiteral("select adviceid from T_Ihp_Advice_Exe where advexeid = ") + doc,
                    &q) &&
            !q.Eof())
            recipe = recipeRowId(q.FieldByName(QStringLiteral("adviceid"))->AsString());
    }
    if (recipe.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择处方信息"), true);
        return;
    }
    // Reuse is refused for a patient whose instate is not "1"; a new recipe skips this check.
    if (reuse && SG1->GetValue(QStringLiteral("instate")).trimmed() != QLatin1String("1")) {
        ShowHintMessage(QStringLiteral("非在院病人不允许开处方"), true);
        return;
    }
    openChargeEntry(3, recipe);
}

void TfPrescriptionManagement::ModifyDocExecute()
{
    if (TC->TabIndex() != Charged || m_GetFlowParam70 != 1)
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_ModifyDoc);
    if (lock.Skipped())
        return;
    // The prescription comes from SG2's current row, not SG1's; an empty or zero id opens nothing.
    const QString advice = recipeRowId(SG2->GetValue(QStringLiteral("adviceid")));
    if (advice.isEmpty() || advice == QLatin1String("0"))
        return;
    std::unique_ptr<TQelForm> dialog(
        qel::module::MakeLentDialog(QStringLiteral("TfModifyDoc"), nullptr));
    if (!dialog || !dialog->initFm(1, advice, m_iPrivilegeID))
        return;
    ShowModalDialog(dialog.get());
    if (dialog->m_isOK)
        RefreshList();
}

void TfPrescriptionManagement::ExportExecute()
{
    // Exports the grid that has focus, defaulting to SG1; an empty returned path means no file was
    // written and no message is shown.
    TkivInputGrid *grid = SG2->hasFocus() ? SG2 : SG1;
    const QString file = grid->SaveToExcellSheet(windowTitle() + QStringLiteral(".xls"), 0, true);
    if (!file.isEmpty())
        ShowHintMessage(file + QStringLiteral("   导出成功！"));
}

// Returns false with a hint when the row has no execution id or the print scene cannot be set;
// otherwise the report runs with the current SG1 row as its default data set.
bool TfPrescriptionManagement::PrintExecute(int printType)
{
    const QString doc = rowAdvExeId();
    if (doc.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择处方信息"), true);
        return false;
    }
    TfQelPrint *print = GetPrintStyleForm();
    if (!print || !print->setAPPCode(m_sPrintAppName)) {
        ShowHintMessage(QStringLiteral("设置打印场景出现错误"), true);
        return false;
    }
    print->setDefaultDsBySG(SG1, SG1->Row(), true);
    print->AddParam(QStringLiteral("advexeid"), doc, true);
    const QString inid = recipeRowId(SG1->GetValue(QStringLiteral("inid")));
    if (!inid.isEmpty())
        print->AddParam(QStringLiteral("inid"), inid, true);
    print->report(printType, QString(), true);
    return true;
}

void TfPrescriptionManagement::AdvQueryExecute()
{
    const PrescriptionTab &t = PrescriptionTabActions(TC->TabIndex());
    TfQelCondView view;
    // Each tab's query view uses its own dictionary named after the tab's list name with "_sg".
    if (!view.initDict(SG1, QString::fromLatin1(t.listApp) + QStringLiteral("_sg")))
        return;
    // Passes the end date first and the start date second, as SetDateTime takes them.
    view.SetDateTime(dtEDate->dateTime(), dtSDate->dateTime());
    // Adds the same flag, operator, ward, doctor and search parameters as listSql just before the
    // query runs; t refers into the static tab table, so capturing it by reference outlives this
    // call.
    view.FOnResBefore = [this, &t](TfQelCondView *) {
        TqelParam *session = GetQelParam();
        TResSql *res = session->qelResSql();
        const QString flag = QString::fromLatin1(t.flag);
        res->AddParam(flag, flag, qelStrQuoted);
        res->AddParam(QStringLiteral("userid"), session->m_opterID.trimmed(), qelStrQuoted);
        const QString ward = recipeRowId(cbbWard->QelValue());
        if (!ward.isEmpty() && ward != QLatin1String("0"))
            res->AddParam(QStringLiteral("wardid"), ward, qelStrQuoted);
        if (!m_sDocId.isEmpty())
            res->AddParam(QStringLiteral("docid"), m_sDocId, qelStrQuoted);
        if (!btnsearch->text().trimmed().isEmpty())
            res->AddParam(QStringLiteral("condition"), btnsearch->text().trimmed(), qelStrQuoted);
    };
    view.qelShowModal(wsNormal);
    // After the modal view closes, the detail is reloaded for whatever row SG1 now holds.
    LoadDetail();
}

namespace qel::inpatient
{
// Registers a factory under the class name that creates a new list window on each call.
void RegisterPrescriptionListWindow()
{
    qel::module::SetWindow(QStringLiteral("TfPrescriptionManagement"),
                           [] { return new TfPrescriptionManagement(); });
}
} // namespace qel::inpatient

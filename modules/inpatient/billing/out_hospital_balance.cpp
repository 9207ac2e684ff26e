/*
 * Runs the inpatient checkout list window: a strip of stay-state tabs above a grid of stays, and
 * below it a grid of one stay's details whose tabs are read from an app-detail table. The list tab
 * chooses a grid dictionary and a SQL template. RefreshList fills the stay grid from the search
 * row, the pop-up conditions and the session operator, and each row change loads the selected
 * detail tab for that stay. Settlement, cancel, discharge, recall, insurance and print actions
 * each take the current row's inid, then run a lent dialog or a helper and refresh when it reports
 * success. m_loading holds back list and detail loads while the constructor and initFm set
 * controls, and the free functions at the top read no window state.
 */
#include "modules/inpatient/billing/out_hospital_balance.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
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
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/billing/deposit_view.h"
#include "modules/inpatient/billing/receipt_invoice.h"
#include "modules/inpatient/billing/settlement_connector.h"
#include "modules/inpatient/billing/settlement_discount.h"
#include "modules/inpatient/billing/settlement_records.h"
#include "modules/inpatient/billing/settlement_reprice.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/adv_query.h"
#include "modules/shared/baseforms/read_card.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/adv_query.h"
#include "modules/shared/baseforms/read_card.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// App code under which RefreshList looks up the per-tab list templates; the advanced query also
// builds its dictionary name from it.
const char kOhbApp[] = "TfDepositHospital";
// App code of the detail tabs: the constructor lists its t_sys_app_detail rows as tabs, and
// LoadDetail looks up each tab's template under it.
const char kOhbDetailApp[] = "OutHospitalBalance_MX";
// App code of the ward and patient-type templates that fill the search boxes in the constructor.
const char kOhbListApp[] = "fOutHospitalBalance";
// Format of every date sent to a template, the same one the date edits display.
const QString kOhbTimeFmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// By list tab: the grid dictionary and the template of "TfDepositHospital".
const char *const kOhbDicts[] = {"T_ihp_balancehospital", "T_ihp_checkouthospital",
                                 "T_ihp_outhospital", "T_ihp_cancelhospital"};
// kOhbDicts and kOhbTemplates are both indexed by the TC tab, 0 to 3, in RefreshList and
// ac_AdvQueryExecute, so both need four entries in tab order.
const char *const kOhbTemplates[] = {"inhpatient", "inwaitoutpatient", "inhoutpatient",
                                     "canclepatient"};

} // namespace

namespace qel::inpatient
{
// Maps a list tab to the actions it allows; a field no case sets keeps the default of
// BalanceTabActions, and no case sets waitCancel. Example: tab 2 with flow71 true gives caption
// "结账", outCancel, adviceprint, receiptMenu and caseRecord, plus outDateKind, which makes TCChange
// select the discharge-date entry of kivComboBox1.
BalanceTabActions BalanceTabActionsFor(int tab, bool flow57, bool flow71)
{
    BalanceTabActions a;
    switch (tab) {
    case 0:
        a.settleCaption = QStringLiteral("结算");
        a.periodSettle = a.periodCancel = a.discharge = a.reprice = true;
        a.insurance = a.caseRecord = true;
        // Check boxes appear only on the in-hospital tab, and only when TCChange passes the
        // multi-select flow as on.
        a.checkBoxes = flow57;
        break;
    case 1:
        a.settleCaption = QStringLiteral("结账");
        a.outSettle = a.recall = true;
        a.insurance = a.caseRecord = true;
        break;
    case 2:
        a.settleCaption = QStringLiteral("结账");
        a.outCancel = a.adviceprint = a.receiptMenu = true;
        a.caseRecord = true;
        a.outDateKind = flow71;
        break;
    // Tab 3 and any other index get only a caption, so every action stays at its default.
    default:
        a.settleCaption = QStringLiteral("结算");
        break;
    }
    return a;
}

// Builds the discharge receipt request: a format of "1" after trimming selects IhpOutPrint with
// three mode parameters, and any other value selects IhpOutPrint2 with two. Example: format " 1 ",
// incode "Z01", amount "120.5" gives mode1, mode2, mode3, then inid, and a memo starting "发票
// 住院号：【Z01】" and ending " 金额：120.5".
BalancePrintRequest ReceiptPrintRequest(const QString &format, const QString &inid,
                                        const QString &incode, const QString &name,
                                        const QString &amount, int type)
{
    BalancePrintRequest r;
    r.type = type;
    // Trimming lets a padded database value still count as format "1".
    const bool invoice = format.trimmed() == QLatin1String("1");
    if (invoice) {
        r.app = QStringLiteral("IhpOutPrint");
        r.params = {{QStringLiteral("mode1"), QStringLiteral("0")},
                    {QStringLiteral("mode2"), QStringLiteral("1")},
                    {QStringLiteral("mode3"), QStringLiteral("2")}};
    } else {
        r.app = QStringLiteral("IhpOutPrint2");
        r.params = {{QStringLiteral("mode21"), QStringLiteral("3")},
                    {QStringLiteral("mode22"), QStringLiteral("4")}};
    }
    // inid goes after the mode parameters, so the first parameter, which preparePrint adds with
    // its first flag set, is always a mode parameter.
    r.params.append({QStringLiteral("inid"), inid});
    r.logRecord = inid;
    r.logMemo = (invoice ? QStringLiteral("发票") : QStringLiteral("收据")) +
                QStringLiteral(" 住院号：【") + incode + QStringLiteral("】") + name +
                QStringLiteral(" 金额：") + amount;
    return r;
}

// Format "1" counts as kind 1 and any other as kind 2, and the flow value picks the kinds that get
// a tax invoice. Tracing it: flow 0 asks only for format 1, flow 1 only for format 2, flow 2 for
// both, and a value such as 3 for neither, since kind never reaches 4.
bool ReceiptAsksTaxInvoice(const QString &format, int flow55)
{
    const int kind = format.trimmed() == QLatin1String("1") ? 1 : 2;
    return kind == flow55 + 1 || flow55 == 2;
}

// Toggles between the two formats: "1" gives "2", and anything else, including an empty value,
// gives "1".
QString NextInvoiceType(const QString &current)
{
    return current.trimmed() == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1");
}
} // namespace qel::inpatient

// Builds the actions, toolbar, two search rows, the pop-up condition panel, the split list and
// detail grids and the receipt menu, and wires their handlers. It then reads the session for the
// flow switches, the ward, patient-type and detail-tab lists, and the date privilege.
TfOutHospitalBalance::TfOutHospitalBalance(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fOutHospitalBalance"));
    setWindowTitle(QStringLiteral("住院结账"));
    resize(1200, 720);
    // Creates a named action with caption and shortcut; a tag of 0 leaves the component tag unset.
    auto action = [this](const char *name, const char *caption, QKeySequence key, qint64 tag) {
        auto *a = new TQelAction(QString::fromLatin1(name), QString::fromUtf8(caption), key, this);
        if (tag)
            SetComponentTag(a, tag);
        return a;
    };
    act_Ihp_PeriodAcount =
        action("act_Ihp_PeriodAcount", "结算", QKeySequence(Qt::Key_F2), ids::kSettle);
    // Out settlement shares the period settlement's tag but has its own shortcut; TCChange decides
    // which of the two btnSettle shows.
    act_Ihp_OutAcount = action("act_Ihp_OutAcount", "结账", QKeySequence(Qt::Key_F3), ids::kSettle);
    act_Ihp_PeriodCancel =
        action("act_Ihp_PeriodCancel", "撤销结算", QKeySequence(Qt::Key_F7), ids::kSettleUndo);
    // The waiting-tab cancel is the only cancel action created with no tag.
    act_Ihp_WaitCancel = action("act_Ihp_WaitCancel", "撤销出院", QKeySequence(Qt::Key_F8), 0);
    act_Ihp_OutCancel =
        action("act_Ihp_OutCancel", "撤销出院", QKeySequence(Qt::Key_F9), ids::kDischargeUndo);
    // ac_Ihp_OutHospital, ac_Ihp_Recall and the export, column, print, refresh, close, card and
    // query actions are not created in this constructor; here they only get captions, shortcuts
    // and tags.
    ac_Ihp_OutHospital->setText(QStringLiteral("出院"));
    ac_Ihp_OutHospital->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    SetComponentTag(ac_Ihp_OutHospital, ids::kDischarge);
    ac_Ihp_Recall->setText(QStringLiteral("召回"));
    ac_Ihp_Recall->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    SetComponentTag(ac_Ihp_Recall, ids::kSettleRecall);
    act_RetryPrice = action("act_RetryPrice", "重算价格", QKeySequence(), 0);
    act_AdvicePrint =
        action("act_AdvicePrint", "医嘱单打印", QKeySequence(), ids::kOrderSheetPrint);
    act_PrintLimited = action("act_PrintLimited", "清单不打印退费记录", QKeySequence(), 0);
    // Its checked state is written to the ini file in its handler and read back in initFm.
    act_PrintLimited->setCheckable(true);
    act_ybCancelAdvice =
        action("act_ybCancelAdvice", "处方撤销", QKeySequence(), ids::kInsuranceCancelOrders);
    act_ybCancelSettle =
        action("act_ybCancelSettle", "结算撤销", QKeySequence(), ids::kInsuranceCancelSettle);
    act_ybCaseRecord =
        action("act_ybCaseRecord", "病案首页", QKeySequence(), ids::kInsuranceCaseRecord);
    act_ybMidSettle =
        action("act_ybMidSettle", "中途结算", QKeySequence(), ids::kInsuranceMidSettle);
    act_ybMidCancel =
        action("act_ybMidCancel", "中途撤销结算", QKeySequence(), ids::kInsuranceMidCancel);
    ac_Export->setText(QStringLiteral("导出"));
    SetComponentTag(ac_Export, ids::kSettleExport);
    ac_ShowCol->setText(QStringLiteral("列设置"));
    SetComponentTag(ac_ShowCol, ids::kSettleShowCol);
    act_Print->setText(QStringLiteral("打印"));
    SetComponentTag(act_Print, ids::kSettlePrint);
    act_PrintPreview->setText(QStringLiteral("预览"));
    SetComponentTag(act_PrintPreview, ids::kSettlePreview);
    act_PrintDesign->setText(QStringLiteral("设计"));
    SetComponentTag(act_PrintDesign, ids::kSettleDesign);
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Close->setText(QStringLiteral("关闭"));
    ac_ReadCard->setText(QStringLiteral("读卡"));
    ac_AdvQuery->setText(QStringLiteral("高级查询"));
    ac_AdvQuery->setShortcut(QKeySequence(Qt::Key_F12));

    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    // Both buttons start on the period actions; TCChange reassigns their default action on every
    // tab change.
    btnSettle = ListToolButton(bar, "btnSettle", act_Ihp_PeriodAcount);
    btnCancel = ListToolButton(bar, "btnCancel", act_Ihp_PeriodCancel);
    auto *btnYb = new QToolButton(bar);
    btnYb->setObjectName(QStringLiteral("btnYb"));
    btnYb->setText(QStringLiteral("接口"));
    SetComponentTag(btnYb, ids::kInsuranceSettle);
    // The main part of the button runs the cancel-upload operation, the same as the first menu
    // entry, while the arrow opens all five insurance operations.
    connect(btnYb, &QToolButton::clicked, this, [this] { ExecYbAction(kYbCancelUpload); });
    auto *ybMenu = new QMenu(this);
    for (QAction *a : {act_ybCancelAdvice, act_ybCancelSettle, act_ybCaseRecord, act_ybMidSettle,
                       act_ybMidCancel})
        ybMenu->addAction(a);
    btnYb->setMenu(ybMenu);
    btnYb->setPopupMode(QToolButton::MenuButtonPopup);
    QToolButton *btnPrint = ListToolButton(bar, "btnPrint", act_Print);
    auto *printMenu = new QMenu(this);
    // The casts give the initializer list a single element type, QAction pointer.
    for (QAction *a : {static_cast<QAction *>(act_Print), static_cast<QAction *>(act_PrintPreview),
                       static_cast<QAction *>(act_PrintDesign),
                       static_cast<QAction *>(act_PrintLimited),
                       static_cast<QAction *>(act_AdvicePrint)})
        printMenu->addAction(a);
    btnPrint->setMenu(printMenu);
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    AddListToolBar(layout, bar,
                   {btnSettle, btnCancel, btnYb,
                    ListToolButton(bar, "btnOutHospital", ac_Ihp_OutHospital),
                    ListToolButton(bar, "btnRecall", ac_Ihp_Recall),
                    ListToolButton(bar, "btnRetryPrice", act_RetryPrice),
                    ListToolButton(bar, "btnReadCard", ac_ReadCard),
                    ListToolButton(bar, "btnExport", ac_Export),
                    ListToolButton(bar, "btnRefresh", act_Refresh), btnPrint,
                    ListToolButton(bar, "btnShowCol", ac_ShowCol),
                    ListToolButton(bar, "btnClose", act_Close)});

    // First search row: the date-kind box, the from and to edits, and the range picker that sets
    // both edits.
    auto *search = new QWidget(this);
    auto *row = new QHBoxLayout(search);
    row->setContentsMargins(6, 4, 6, 4);
    kivComboBox1 = new QComboBox(search);
    kivComboBox1->setObjectName(QStringLiteral("kivComboBox1"));
    // Index 1 makes RefreshList send Flag "1", index 0 sends "0".
    kivComboBox1->addItems({QStringLiteral("入院日期"), QStringLiteral("出院日期")});
    row->addWidget(kivComboBox1);
    dtSDate = new TkivDateTimeEdit(search);
    dtSDate->setObjectName(QStringLiteral("dtSDate"));
    dtEDate = new TkivDateTimeEdit(search);
    dtEDate->setObjectName(QStringLiteral("dtEDate"));
    for (TkivDateTimeEdit *e : {dtSDate, dtEDate}) {
        e->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setMinimumWidth(160);
    }
    row->addWidget(dtSDate);
    row->addWidget(new QLabel(QStringLiteral("至"), search));
    row->addWidget(dtEDate);
    kivDateRange1 = new TkivDateRange(search);
    kivDateRange1->setObjectName(QStringLiteral("kivDateRange1"));
    // The range control writes into these two edits; initFm picks its entry by index.
    kivDateRange1->setQelFromDateEdit(dtSDate);
    kivDateRange1->setQelToDateEdit(dtEDate);
    row->addWidget(kivDateRange1);
    row->addStretch(1);
    layout->addWidget(search);
    // The search fields on a row of their own: a narrow tab keeps the dates readable.
    search = new QWidget(this);
    row = new QHBoxLayout(search);
    row->setContentsMargins(6, 0, 6, 4);
    row->addWidget(new QLabel(QStringLiteral("检索："), search));
    btnSearch = new TkivButtonedEdit(search);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setQelHintText(QStringLiteral("卡号，住院号，姓名(拼音，五笔)，床号"));
    // Automatic search is off here; SetSearchBoxMode later decides how typing in the box runs
    // RefreshList.
    btnSearch->QelAutoSearch = false;
    row->addWidget(btnSearch, 2);
    row->addWidget(new QLabel(QStringLiteral("病区:"), search));
    cbWard = new QComboBox(search);
    cbWard->setObjectName(QStringLiteral("cbWard"));
    row->addWidget(cbWard, 1);
    row->addWidget(new QLabel(QStringLiteral("病人性质："), search));
    cbbPayType = new QComboBox(search);
    cbbPayType->setObjectName(QStringLiteral("cbbPayType"));
    row->addWidget(cbbPayType, 1);
    btnMore = new QToolButton(search);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    btnMore->setText(QStringLiteral("..."));
    btnMore->setToolTip(QStringLiteral("高级检索"));
    row->addWidget(btnMore);
    layout->addWidget(search);

    // A Qt::Popup frame closes on any click outside it; the btnMore handler places it just below
    // the button.
    pnlMore = new QFrame(this, Qt::Popup);
    pnlMore->setObjectName(QStringLiteral("pnlMore"));
    pnlMore->setFrameShape(QFrame::StyledPanel);
    auto *more = new QGridLayout(pnlMore);
    // The caption order fixes the meaning of each cbMore index: loadMoreConditions fills them in
    // this order and RefreshList pairs them with moreParams, so cbMore[7] is the department and
    // cbMore[4] to cbMore[6] are the two doctors and the nurse.
    const char *const moreCaptions[] = {"入院方式：", "饮食种类：", "入院状况：", "护理等级：",
                                        "门诊医师：", "经治医师：", "责任护士：", "入院科室："};
    // Two label and box pairs per grid row: i = 5 lands in row 2 with its label in column 2 and
    // its box in column 3, which leaves row 4 for the buttons.
    for (int i = 0; i < 8; ++i) {
        more->addWidget(new QLabel(QString::fromUtf8(moreCaptions[i]), pnlMore), i / 2,
                        (i % 2) * 2);
        cbMore[i] = new QComboBox(pnlMore);
        cbMore[i]->setObjectName(QStringLiteral("cbMore%1").arg(i));
        more->addWidget(cbMore[i], i / 2, (i % 2) * 2 + 1);
    }
    auto *ok = new QPushButton(QStringLiteral("确定"), pnlMore);
    ok->setObjectName(QStringLiteral("btnMoreOK"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), pnlMore);
    more->addWidget(ok, 4, 2);
    more->addWidget(cancel, 4, 3);
    pnlMore->hide();
    connect(btnMore, &QToolButton::clicked, this, [this] {
        pnlMore->move(btnMore->mapToGlobal(QPoint(0, btnMore->height())));
        pnlMore->show();
    });
    // OK applies the conditions by refreshing; Cancel only hides the panel, and its boxes keep
    // their values, so the next refresh still uses them.
    connect(ok, &QPushButton::clicked, this, [this] {
        pnlMore->hide();
        RefreshList();
    });
    connect(cancel, &QPushButton::clicked, pnlMore, &QWidget::hide);

    auto *split = new QSplitter(Qt::Vertical, this);
    auto *upper = new QWidget(split);
    auto *ul = new QVBoxLayout(upper);
    ul->setContentsMargins(0, 0, 0, 0);
    ul->setSpacing(0);
    // The four tab indices here are the indices into kOhbDicts and kOhbTemplates.
    TC = new TkivTabControl(upper);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setTabs({QStringLiteral("在院病人"), QStringLiteral("待出院"), QStringLiteral("已出院"),
                 QStringLiteral("撤销入院")});
    TC->setFixedHeight(26);
    ul->addWidget(TC);
    SG = new TkivInputGrid(upper);
    SG->setObjectName(QStringLiteral("SG"));
    // The stay grid is read-only and selects whole rows; its current row is what rowValue and
    // every action read.
    SG->setQelRowSelect(true);
    SG->setQelLineNumber(true);
    SG->setQelEdit(false);
    ul->addWidget(SG, 1);
    auto *lower = new QWidget(split);
    auto *ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    auto *detailBar = new QWidget(lower);
    auto *db = new QHBoxLayout(detailBar);
    db->setContentsMargins(4, 0, 4, 0);
    // When chk1 is on, the detail load, repricing and fee-list printing all send the dtSDate1 to
    // dtEDate1 range; when it is off they send no dates.
    chk1 = new QCheckBox(QStringLiteral("日期:"), detailBar);
    chk1->setObjectName(QStringLiteral("chk1"));
    db->addWidget(chk1);
    dtSDate1 = new TkivDateTimeEdit(detailBar);
    dtSDate1->setObjectName(QStringLiteral("dtSDate1"));
    dtEDate1 = new TkivDateTimeEdit(detailBar);
    dtEDate1->setObjectName(QStringLiteral("dtEDate1"));
    for (TkivDateTimeEdit *e : {dtSDate1, dtEDate1}) {
        e->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setMinimumWidth(160);
        // The detail dates stay disabled until chk1 is ticked.
        e->setEnabled(false);
    }
    db->addWidget(dtSDate1);
    db->addWidget(new QLabel(QStringLiteral("至"), detailBar));
    db->addWidget(dtEDate1);
    TCDetail = new TkivTabControl(detailBar);
    TCDetail->setObjectName(QStringLiteral("TCDetail"));
    TCDetail->setFixedHeight(26);
    db->addWidget(TCDetail, 1);
    ll->addWidget(detailBar);
    SGDetail = new TkivInputGrid(lower);
    SGDetail->setObjectName(QStringLiteral("SGDetail"));
    SGDetail->setQelRowSelect(true);
    SGDetail->setQelSumVisible(true);
    ll->addWidget(SGDetail, 1);
    split->addWidget(upper);
    split->addWidget(lower);
    layout->addWidget(split, 1);
    // Panel 0 gets the operator in showEvent and panel 1 the row and name in ShowCurrentStay; the
    // bar starts hidden.
    SB = AddListStatusBar(this, layout, "SB", {300, 200, 300, 300});
    SB->hide();
    btnSearch->Loaded();
    SG->Loaded();
    SGDetail->Loaded();

    // Receipt menu for discharged stays; the SG right-click handler pops it up only on tab 2.
    pmReceipt = new QMenu(this);
    mniReprint = pmReceipt->addAction(QStringLiteral("重打票据"));
    QMenu *design = pmReceipt->addMenu(QStringLiteral("格式设计"));
    mniFormat1 = design->addAction(QStringLiteral("票据格式一"));
    mniFormat2 = design->addAction(QStringLiteral("票据格式二"));
    for (QAction *a : {mniFormat1, mniFormat2})
        a->setCheckable(true);
    mniChange = pmReceipt->addAction(QStringLiteral("转换格式"));
    // Reprint reads the local ZYAmtPrint parameter: "0" prints straight away (type 2), and any
    // other value, including the default "1", previews (type 1).
    connect(mniReprint, &QAction::triggered, this, [this] {
        PrintOutReceipt(TqelParam::getLocalParam(QStringLiteral("ZYAmtPrint"),
                                                 QStringLiteral("1")) == QLatin1String("0")
                            ? 2
                            : 1);
    });
    // Both items design the stay's current format.
    connect(mniFormat1, &QAction::triggered, this, [this] { PrintOutReceipt(0); });
    connect(mniFormat2, &QAction::triggered, this, [this] { PrintOutReceipt(0); });
    // Changing the format writes the stay's opposite invoice type to the database.
    connect(mniChange, &QAction::triggered, this, [this] { ChangeInvoiceType(); });
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    // On other tabs the right-click does nothing.
    connect(SG, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (TC->TabIndex() == 2)
            pmReceipt->popup(SG->mapToGlobal(at));
    });

    // Columns the detail dictionary marks (upflag 1) are red on rows flagged RedFlag 1;
    // refunds and discharge payments are red on the deposit tab, wherever a site puts it
    // among the detail tabs (the demo's is the third).
    SGDetail->OnQelDrawCell = [this](QObject *, int col, int row, QString &text,
                                     QPainter *canvas) {
        // The fixed header rows keep the default pen.
        if (row < SGDetail->FixedRows())
            return;
        const QString field = SGDetail->GetFieldName(col);
        // The type column is checked first and returns, so its colour depends only on its own
        // text.
        if (field == QLatin1String("type") && (text == u"住院退款" || text == u"出院付款")) {
            canvas->setPen(Qt::red);
            return;
        }
        // Both the row's RedFlag and the column's upflag are trimmed before comparing with "1".
        if (SGDetail->GetValue(QStringLiteral("RedFlag"), QString(), row).trimmed() == u"1" &&
            SGDetail->ArrDictValue(field, QStringLiteral("upflag")).trimmed() == u"1")
            canvas->setPen(Qt::red);
    };

    // A list tab change resets the actions and refreshes the list through TCChange.
    TC->OnChange = [this](QObject *) { TCChange(); };
    // A detail tab change takes its app code from m_TCAppCodeList at the same index, reopens the
    // detail dictionary and reloads. An index beyond the list gives an empty code, which leaves
    // the old dictionary and a cleared grid.
    TCDetail->OnChange = [this](QObject *) {
        const int i = TCDetail->TabIndex();
        const QString code = GetDetailAppCode();
        m_sDetailAppName = code;
        // The print app goes by position: index 5 gets the bed-charge report, index 6 the nursing
        // report, and any other index its code plus "Print", so code "X" on index 2 gives
        // "XPrint".
        m_sInitPrint = i == 5   ? QStringLiteral("IhpBedChgPrint")
                       : i == 6 ? QStringLiteral("IhpHlChgPrint")
                                : code + QStringLiteral("Print");
        // Only the first detail tab offers the no-refund-records option, and PrintFeeList sends it
        // only there.
        act_PrintLimited->setEnabled(i == 0);
        if (!code.isEmpty())
            SGDetail->OpenDict(GetDataDictSQL(code, true));
        LoadDetail();
    };
    // Each row change reloads the stay's details.
    SG->OnQelRowChange = [this](QObject *, int) { ShowCurrentStay(); };
    // The detail also reloads when chk1 is switched off, so the date range is dropped straight
    // away.
    connect(chk1, &QCheckBox::toggled, this, [this](bool on) {
        dtSDate1->setEnabled(on);
        dtEDate1->setEnabled(on);
        LoadDetail();
    });
    for (TkivDateTimeEdit *e : {dtSDate1, dtEDate1})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (chk1->isChecked())
                LoadDetail();
        });
    // The list date edits and the three boxes refresh the list; RefreshList returns at once while
    // m_loading is set or the window is hidden.
    for (TkivDateTimeEdit *e : {dtSDate, dtEDate})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { RefreshList(); });
    for (QComboBox *b : {kivComboBox1, cbWard, cbbPayType})
        connect(b, &QComboBox::currentIndexChanged, this, [this] { RefreshList(); });

    act_Ihp_PeriodAcount->OnExecute = [this](QObject *) { act_Ihp_PeriodAcountExecute(); };
    act_Ihp_OutAcount->OnExecute = [this](QObject *) { act_Ihp_OutAcountExecute(); };
    act_Ihp_PeriodCancel->OnExecute = [this](QObject *) { act_Ihp_PeriodCancelExecute(); };
    act_Ihp_WaitCancel->OnExecute = [this](QObject *) { act_Ihp_WaitCancelExecute(); };
    act_Ihp_OutCancel->OnExecute = [this](QObject *) { act_Ihp_OutCancelExecute(); };
    ac_Ihp_OutHospital->OnExecute = [this](QObject *) { ac_Ihp_OutHospitalExecute(); };
    ac_Ihp_Recall->OnExecute = [this](QObject *) { ac_Ihp_RecallExecute(); };
    act_RetryPrice->OnExecute = [this](QObject *) { act_RetryPriceExecute(); };
    act_ybCancelAdvice->OnExecute = [this](QObject *) { ExecYbAction(kYbCancelUpload); };
    act_ybCancelSettle->OnExecute = [this](QObject *) { ExecYbAction(kYbCancelSettle); };
    act_ybCaseRecord->OnExecute = [this](QObject *) { ExecYbAction(kYbCaseRecord); };
    act_ybMidSettle->OnExecute = [this](QObject *) { ExecYbAction(kYbMidSettle); };
    act_ybMidCancel->OnExecute = [this](QObject *) { ExecYbAction(kYbMidCancel); };
    act_Print->OnExecute = [this](QObject *) { PrintFeeList(2); };
    act_PrintPreview->OnExecute = [this](QObject *) { PrintFeeList(1); };
    act_PrintDesign->OnExecute = [this](QObject *) { PrintFeeList(0); };
    // Saves the option as "1" or "0" under section PrintLimited, key ISLimited, the same entry
    // initFm reads.
    act_PrintLimited->OnExecute = [this](QObject *) {
        GetQelParam()->qelIni()->writeIni(QStringLiteral("PrintLimited"),
                                          QStringLiteral("ISLimited"),
                                          act_PrintLimited->isChecked() ? QStringLiteral("1")
                                                                        : QStringLiteral("0"));
    };
    // Order-sheet print needs a valid inid and the lent TfPrintAdvice class. The dialog gets
    // "住院结账" as m_sFather and option 1 with the stay id, and the unique_ptr destroys it when the
    // handler returns.
    act_AdvicePrint->OnExecute = [this](QObject *) {
        const auto inid = RowId(rowValue("inid"));
        if (!inid ||
            !qel::module::RequireLentDialog(act_AdvicePrint, QStringLiteral("TfPrintAdvice")))
            return;
        std::unique_ptr<TQelForm> d(
            qel::module::MakeLentDialog(QStringLiteral("TfPrintAdvice"), nullptr));
        if (!d)
            return;
        if (IIhpDialogFields *f = DialogFields(d.get()))
            f->SetDialogValue(QStringLiteral("m_sFather"), QStringLiteral("住院结账"));
        if (d->initFm(1, QString::number(*inid), 0))
            ShowModalDialog(d.get());
    };
    ac_ReadCard->OnExecute = [this](QObject *) { ac_ReadCardExecute(); };
    ac_AdvQuery->OnExecute = [this](QObject *) { ac_AdvQueryExecute(); };
    // Export saves whichever grid has focus, falling back to the stay grid; an empty path shows no
    // hint.
    ac_Export->OnExecute = [this](QObject *) {
        TQelFormEx::TEventLock lock(QelFormEx1, ac_Export);
        if (lock.Skipped())
            return;
        TkivInputGrid *g = SGDetail->hasFocus() ? SGDetail : SG;
        const QString path = g->SaveToExcellSheet(windowTitle() + QStringLiteral(".xls"), 0, true);
        if (!path.isEmpty())
            ShowHintMessage(path + QStringLiteral("   导出成功！"), false, 1500);
    };
    // Column settings use the dictionary of the chosen grid: m_sDetailAppName for the details and
    // m_sAppName for the list.
    ac_ShowCol->OnExecute = [this](QObject *) {
        TkivInputGrid *g = SGDetail->hasFocus() ? SGDetail : SG;
        ShowDictShowSet(g, g == SGDetail ? m_sDetailAppName : m_sAppName, this);
    };
    // Refresh goes through TCChange, so the actions for the tab are set again before the list
    // reloads.
    act_Refresh->OnExecute = [this](QObject *) {
        TCChange();
        btnSearch->setFocus();
    };
    act_Close->OnExecute = [this](QObject *) { close(); };
    // The pushed reload refreshes through TCChange and then tells the main window to restart its
    // push timer with this form's privilege id.
    act_tsQelAction->OnExecute = [this](QObject *) {
        TCChange();
        SetHisMainMess(qel::fmmess::kRestartPushTimer, m_iPrivilegeID);
    };
    RouteListHints(QelFormEx1, SB, 2, QStringLiteral("    "), 3);
    // Each dialog action is checked against its lent dialog class at creation; TCChange repeats
    // this for the ones it leaves enabled.
    qel::module::RequireLentDialog(act_Ihp_PeriodAcount, QStringLiteral("TfCheckOutHospital"));
    qel::module::RequireLentDialog(act_Ihp_OutAcount, QStringLiteral("TfCheckOutHospital"));
    qel::module::RequireLentDialog(act_Ihp_PeriodCancel, QStringLiteral("TfCancelOutHospital"));
    qel::module::RequireLentDialog(act_Ihp_WaitCancel, QStringLiteral("TfCancelOutHospital"));
    qel::module::RequireLentDialog(act_Ihp_OutCancel, QStringLiteral("TfCancelOutHospital"));
    qel::module::RequireLentDialog(ac_Ihp_OutHospital, QStringLiteral("TfApplyLeavHospital"));
    qel::module::RequireLentDialog(ac_Ihp_Recall, QStringLiteral("TfRecallChanges"));
    // FormCreate runs before the steps that read the session.
    FormCreate();

    // Creation steps that read the session.
    m_loading = true;
    TqelParam *session = GetQelParam();
    // The reprice action is shown only when its flow parameter equals 1; TCChange and the handler
    // touch it only while it is visible.
    const bool reprice = session->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1;
    act_RetryPrice->setVisible(reprice);
    act_RetryPrice->setEnabled(reprice);
    // "全部" carries empty data, so RefreshList sends no Ward parameter for it.
    cbWard->addItem(QStringLiteral("全部"), QString());
    TADOQuery q;
    // Wards come from the operator's template; if it fails, the box keeps only "全部".
    if (qel::sql::OpenTemplate(this, QLatin1String(kOhbListApp), QStringLiteral("ward"),
                               {{QStringLiteral("userid"), session->m_opterID}}, q))
        for (q.First(); !q.Eof(); q.Next())
            cbWard->addItem(qel::sql::FieldText(q, "name"), qel::sql::FieldText(q, "id"));
    cbbPayType->addItem(QStringLiteral("全部"), QString());
    if (qel::sql::OpenTemplate(this, QLatin1String(kOhbListApp), QStringLiteral("pattype"), {}, q))
        for (q.First(); !q.Eof(); q.Next())
            cbbPayType->addItem(qel::sql::FieldText(q, "name"), qel::sql::FieldText(q, "code"));
    TADOQuery tabs;
    // Detail tabs are this app's rows whose state is null or 0, in order; captions and codes are
    // appended together, so tab i always maps to m_TCAppCodeList[i]. If the query fails there are
    // no detail tabs and GetDetailAppCode returns empty.
    if (OpenSQL(QStringLiteral("select code, name from t_sys_app_detail where appCode = ") +
                    SqlQuoted(QLatin1String(kOhbDetailApp)) +
                    QStringLiteral(" and isnull(state, 0) = 0 order by orderno, code"),
                &tabs)) {
        QStringList captions;
        for (tabs.First(); !tabs.Eof(); tabs.Next()) {
            captions << qel::sql::FieldText(tabs, "name");
            m_TCAppCodeList << qel::sql::FieldText(tabs, "code");
        }
        TCDetail->setTabs(captions);
    }
    // Card search is switched on when the system parameter is non-zero, and the box runs
    // RefreshList when it searches.
    SetSearchBoxMode(btnSearch, session->getSysParam(qel::params::kSysCardSearch).toInt() != 0,
                     [this] { RefreshList(); });
    LoadDatePri();
    m_loading = false;
}

// Returns the current row's stay id, showing the hint as an error when the row has none that RowId
// accepts.
std::optional<qint64> TfOutHospitalBalance::chosenStay(const QString &hint)
{
    const auto inid = RowId(rowValue("inid"));
    if (!inid)
        ShowHintMessage(hint, true);
    return inid;
}

// Returns empty when the current row is a header row or past the end; values come back trimmed.
QString TfOutHospitalBalance::rowValue(const char *field) const
{
    if (SG->Row() < SG->FixedRows() || SG->Row() >= SG->RowCount())
        return QString();
    return SG->GetValue(QString::fromLatin1(field), QString(), SG->Row()).trimmed();
}

// Sets m_dDatePri from the session; if that is false, the operator gets it when the query finds
// any code-detail row of the named class whose name is the operator code. A failed query leaves it
// false, and showEvent enables the date controls from it.
void TfOutHospitalBalance::LoadDatePri()
{
    TqelParam *session = GetQelParam();
    m_dDatePri = session->m_datePri;
    if (m_dDatePri)
        return;
    TADOQuery q;
    // The operator code is text: it goes in quoted.
    if (OpenSQL(QStringLiteral("select code from t_bas_code_detail where state =0 and classid "
                               "=119 and name =") +
                    SqlQuoted(session->m_opterCode),
                &q))
        m_dDatePri = !q.IsEmpty();
}

// Calls the base initFm, then fills the condition boxes and reads the multi-select and
// discharge-date flows under m_loading so none of the box changes trigger loads.
bool TfOutHospitalBalance::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    m_loading = true;
    // The condition boxes are filled here rather than in the constructor, after the ward list
    // exists, because the department and nurse lists read the chosen ward.
    loadMoreConditions();
    TqelParam *session = GetQelParam();
    m_iConfig = session->GetFlowParam(qel::params::kFlowCheckoutMultiSelect, 0);
    m_GetFlowParam71 = session->GetFlowParam(qel::params::kFlowOutByDischargeDate, 0);
    kivDateRange1->ChangeIndex(6, true); // 近一月
    act_PrintLimited->setChecked(session->qelIni()->readIni(QStringLiteral("PrintLimited"),
                                                           QStringLiteral("ISLimited"),
                                                           QStringLiteral("0")) ==
                                 QLatin1String("1"));
    m_loading = false;
    // When the detail strip has tabs but none is selected, the first is selected; otherwise
    // OnChange is called directly so the detail dictionary and print app are set anyway.
    if (TCDetail->TabCount() > 0 && TCDetail->TabIndex() < 0)
        TCDetail->SetTabIndex(0);
    else if (TCDetail->OnChange)
        TCDetail->OnChange(TCDetail);
    // Likewise, TC either gets its first tab or TCChange runs directly, so the actions and list
    // reflect the tab.
    if (TC->TabIndex() < 0)
        TC->SetTabIndex(0);
    else
        TCChange();
    return true;
}

// Refills a condition box, always starting with "全部" carrying "0"; an empty or failing SQL leaves
// only that entry. Each row's data is its code, or its id when the code is empty.
void TfOutHospitalBalance::fillCodeBox(QComboBox *box, const QString &sql)
{
    box->clear();
    box->addItem(QStringLiteral("全部"), QStringLiteral("0"));
    TADOQuery q;
    if (sql.isEmpty() || !OpenSQL(sql, &q))
        return;
    for (q.First(); !q.Eof(); q.Next())
        box->addItem(qel::sql::FieldText(q, "name"), qel::sql::FieldText(q, "code").isEmpty()
                                                         ? qel::sql::FieldText(q, "id")
                                                         : qel::sql::FieldText(q, "code"));
}

// Builds the doctor or nurse list SQL from template "doc" of "fInHospital": kind 0 is clinic
// doctors with usertype "3", kind 1 inpatient doctors with "3", kind 2 inpatient users with "4".
// It returns empty when the template cannot be set, which leaves the box with only "全部".
QString TfOutHospitalBalance::GetDoctorSql(int kind)
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("doc"), QStringLiteral("fInHospital")))
        return QString();
    TResSql *res = session->qelResSql();
    if (kind == 0) {
        res->AddParam(QStringLiteral("Clinic"), QStringLiteral("1"), qelStrQuoted);
        res->AddParam(QStringLiteral("usertype"), QStringLiteral("3"), qelStrQuoted);
    } else {
        res->AddParam(QStringLiteral("InHospital"), QStringLiteral("1"), qelStrQuoted);
        res->AddParam(QStringLiteral("usertype"), kind == 1 ? QStringLiteral("3")
                                                            : QStringLiteral("4"),
                      qelStrQuoted);
        // The department filter applies only to kind 1, only while its flow parameter is on (1 by
        // default), and only when a real department is chosen in cbMore[7], so that box has to be
        // filled first.
        const QString dept = cbMore[7]->currentData().toString();
        if (kind == 1 && session->GetFlowParam(qel::params::kFlowDoctorsByDepartment, 1) == 1 &&
            !dept.isEmpty() && dept != QLatin1String("0"))
            res->AddParam(QStringLiteral("deptid"), dept, qelStrQuoted);
        const QString ward = cbWard->currentData().toString();
        // The ward filter applies only to kind 2, and only when its flow parameter is on (off by
        // default), the operator has the ward-menu privilege and a ward is chosen.
        if (kind == 2 && session->GetFlowParam(qel::params::kFlowNursesByWard, 0) == 1 &&
            session->getPrivilege(ids::kWardMenu) > 0 && !ward.isEmpty())
            res->AddParam(QStringLiteral("wardid"), ward, qelStrQuoted);
    }
    // Every variant carries the operator id.
    res->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
    return res->getsql();
}

// Fills the eight condition boxes in a fixed order, with the department before the doctors because
// GetDoctorSql reads it.
void TfOutHospitalBalance::loadMoreConditions()
{
    // Query for one code class of T_Bas_code_detail, active rows only, ordered by orderno and
    // code.
    auto codes = [](int cls) {
        return QStringLiteral("select code, name from T_Bas_code_detail where state = 0 and "
                              "classid = ") +
               QString::number(cls) + QStringLiteral(" order by orderno, code");
    };
    // SQL of a template of app "Inh" with the operator id, or empty when the template is missing.
    auto inh = [this](const char *code) {
        TqelParam *session = GetQelParam();
        if (!session->setSqlAppCode(QString::fromLatin1(code), QStringLiteral("Inh")))
            return QString();
        session->qelResSql()->AddParam(QStringLiteral("userid"), session->m_opterID,
                                       qelStrQuoted);
        return session->qelResSql()->getsql();
    };
    // Each list only after the one before it loaded.
    fillCodeBox(cbMore[0], codes(40));
    fillCodeBox(cbMore[1], codes(1097));
    fillCodeBox(cbMore[2], codes(41));
    fillCodeBox(cbMore[3], inh("NursingFee"));
    // The admission departments are those of the chosen ward (the first when none is).
    QString ward = cbWard->currentData().toString();
    // With "全部" chosen, the first real ward (item 1) is used; with no wards, the empty value
    // becomes 0 through value_or.
    if (ward.isEmpty() && cbWard->count() > 1)
        ward = cbWard->itemData(1).toString();
    QString deptSql;
    TqelParam *session = GetQelParam();
    if (session->setSqlAppCode(QStringLiteral("dept"), QStringLiteral("Inh"))) {
        session->qelResSql()->AddParam(QStringLiteral("wardID"),
                                       QString::number(RowId(ward).value_or(0)), qelStrQuoted);
        deptSql = session->qelResSql()->getsql();
    }
    // The department list has to come before the doctor lists, as kind 1 filters by it.
    fillCodeBox(cbMore[7], deptSql);
    fillCodeBox(cbMore[4], GetDoctorSql(0));
    fillCodeBox(cbMore[5], GetDoctorSql(1));
    fillCodeBox(cbMore[6], GetDoctorSql(2));
}

// Runs its setup only on the first show: it focuses the search box, fills panel 0 of the status
// bar, sets the date privilege on the controls and sets today's detail range.
void TfOutHospitalBalance::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    TqelParam *session = GetQelParam();
    btnSearch->setFocus();
    SB->setPanelText(0, QStringLiteral("操作员：") + session->m_opterName +
                            QStringLiteral("  编号：") + session->m_opterCode +
                            QStringLiteral(" 科室：") + session->m_deptName);
    // Without the date privilege the list dates, the range picker and chk1 are all disabled.
    for (QWidget *w : {static_cast<QWidget *>(dtSDate), static_cast<QWidget *>(dtEDate),
                       static_cast<QWidget *>(kivDateRange1), static_cast<QWidget *>(chk1)})
        w->setEnabled(m_dDatePri);
    // The data module may narrow the range according to the date privilege.
    if (TDM *dm = GetDM())
        dm->SetDateRangeByDatePri(kivDateRange1);
    // Detail range defaults to today from 00:00:00 to 23:59:59.
    const QDate today = QDate::currentDate();
    dtSDate1->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    dtEDate1->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    // This is the first load that fills the list, since RefreshList does nothing while the window
    // is hidden.
    RefreshList();
}

// Applies the tab's action rules, swaps the button actions, sets the dictionary name and
// refreshes. A tab index below 0 is treated as tab 0.
void TfOutHospitalBalance::TCChange()
{
    const int tab = std::max(0, TC->TabIndex());
    const BalanceTabActions a = BalanceTabActionsFor(tab, m_iConfig == 1, m_GetFlowParam71 == 1);
    // Order-sheet printing and repricing are switched off first and then set from the tab rules
    // below.
    act_AdvicePrint->setEnabled(false);
    if (act_RetryPrice->isVisible())
        act_RetryPrice->setEnabled(false);
    act_Print->setEnabled(true);
    // The box is set under m_loading so its change signal does not start a refresh before the one
    // below.
    m_loading = true;
    kivComboBox1->setCurrentIndex(a.outDateKind ? 1 : 0);
    m_loading = false;
    // Only the discharged tab lets the user pick the date kind; the other tabs always use
    // admission date, since only tab 2 can set outDateKind.
    kivComboBox1->setEnabled(tab == 2);
    // Tabs 1 and 2 use out settlement; tabs 0 and 3 use period settlement, which is disabled on
    // tab 3.
    btnSettle->setDefaultAction(tab == 1 || tab == 2 ? act_Ihp_OutAcount : act_Ihp_PeriodAcount);
    btnCancel->setDefaultAction(tab == 0   ? act_Ihp_PeriodCancel
                                : tab == 1 ? act_Ihp_WaitCancel
                                           : act_Ihp_OutCancel);
    btnSettle->setText(a.settleCaption);
    act_Ihp_PeriodAcount->setEnabled(a.periodSettle);
    act_Ihp_OutAcount->setEnabled(a.outSettle);
    act_Ihp_PeriodCancel->setEnabled(a.periodCancel);
    // The waiting tab's cancel stays off: a stay waiting has nothing to cancel but its
    // application, which the recall does.
    act_Ihp_WaitCancel->setEnabled(a.waitCancel);
    act_Ihp_OutCancel->setEnabled(a.outCancel);
    ac_Ihp_OutHospital->setEnabled(a.discharge);
    ac_Ihp_Recall->setEnabled(a.recall);
    act_AdvicePrint->setEnabled(a.adviceprint);
    if (act_RetryPrice->isVisible())
        act_RetryPrice->setEnabled(a.reprice);
    act_ybCancelAdvice->setEnabled(a.insurance);
    act_ybCancelSettle->setEnabled(a.insurance);
    act_ybCaseRecord->setEnabled(a.caseRecord);
    ac_ReadCard->setEnabled(tab == 1);
    // Check boxes show on tab 0 only when multi-select is configured.
    SG->setQelCheckBoxed(a.checkBoxes);
    m_sAppName = QString::fromLatin1(kOhbDicts[tab]);
    RefreshList();
    // SetPrivilege runs after the tab's enables are set.
    SetPrivilege();
    // Dialogs of other features not yet there keep their actions off.
    for (auto [act, cls] : {std::pair{act_Ihp_PeriodAcount, "TfCheckOutHospital"},
                            std::pair{act_Ihp_OutAcount, "TfCheckOutHospital"},
                            std::pair{act_Ihp_PeriodCancel, "TfCancelOutHospital"},
                            std::pair{act_Ihp_OutCancel, "TfCancelOutHospital"},
                            std::pair{ac_Ihp_OutHospital, "TfApplyLeavHospital"},
                            std::pair{ac_Ihp_Recall, "TfRecallChanges"}})
        if (act->isEnabled())
            qel::module::RequireLentDialog(act, QString::fromLatin1(cls));
}

// Stores a card or patient search for RefreshList, which uses it once on tab 1 and then clears it.
void TfOutHospitalBalance::SetOneShotSearch(int kind, const QString &value)
{
    m_iSearch = kind;
    m_sSearchValue = value;
}

// Rebuilds the stay grid from the tab's dictionary and template with every active filter, then
// restores the row where allowed and reloads the details.
void TfOutHospitalBalance::RefreshList()
{
    if (m_loading || !isVisible())
        return;
    const int tab = std::max(0, TC->TabIndex());
    // The current row is kept before the grid is cleared so it can be restored afterwards.
    const int keep = SG->Row();
    SG->ClearGrid(2);
    TqelParam *session = GetQelParam();
    m_sAppName = QString::fromLatin1(kOhbDicts[tab]);
    // If the dictionary or template cannot be opened, the grid stays empty and an error hint
    // shows.
    if (!SG->OpenDict(GetDataDictSQL(m_sAppName, true)) ||
        !session->setSqlAppCode(QString::fromLatin1(kOhbTemplates[tab]), QLatin1String(kOhbApp))) {
        ShowHintMessage(QStringLiteral("查询数据库出错"), true);
        return;
    }
    TResSql *res = session->qelResSql();
    auto add = [res](const char *name, const QString &value) {
        res->AddParam(QString::fromLatin1(name), value, qelStrQuoted);
    };
    add("Flag", kivComboBox1->currentIndex() == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    add("sdate", dtSDate->dateTime().toString(kOhbTimeFmt));
    add("edate", dtEDate->dateTime().toString(kOhbTimeFmt));
    // Parameter names in the same order as cbMore, so cbMore[i] goes out as moreParams[i].
    const char *const moreParams[] = {"InWay", "Diet", "InZk", "Feeid",
                                      "InDocid", "ZsDocid", "Nurseid", "Deptid"};
    const QString ward = cbWard->currentData().toString();
    if (!ward.isEmpty())
        add("Ward", ward);
    // A condition is sent only when something other than "全部" ("0") or an empty value is chosen.
    for (int i = 0; i < 8; ++i) {
        const QString v = cbMore[i]->currentData().toString();
        if (!v.isEmpty() && v != QLatin1String("0"))
            add(moreParams[i], v);
    }
    const QString type = cbbPayType->currentData().toString();
    if (!type.isEmpty())
        add("pattype", type);
    add("userid", session->m_opterID);
    // Kind 1 sends patid and any other non-zero kind cardno, only on tab 1; on other tabs the
    // pending search is kept until tab 1 refreshes.
    if (tab == 1 && m_iSearch != 0) {
        add(m_iSearch == 1 ? "patid" : "cardno", m_sSearchValue);
        m_iSearch = 0;
        m_sSearchValue.clear();
    }
    // On tab 2 an operator without m_codePri gets invoicetype "1" added to the query.
    if (tab == 2 && !session->m_codePri)
        add("invoicetype", QStringLiteral("1"));
    if (!btnSearch->text().trimmed().isEmpty())
        add("condition", btnSearch->text().trimmed());
    const QString sql = res->getsql();
    if (sql.isEmpty()) {
        ShowHintMessage(QStringLiteral("查询数据库出错"), true);
        return;
    }
    // Repaints are held off while the data loads.
    SG->setUpdatesEnabled(false);
    SG->OpenData(sql, true);
    SG->setUpdatesEnabled(true);
    // The row is restored only on tabs 0 and 1 and only while m_isUpRow is false: first m_iRow,
    // saved before a dialog, then the row held before the refresh. Example: settling from row 5
    // clears m_isUpRow, so the refresh inside settle returns to row 5.
    if (tab < 2 && !m_isUpRow && m_iRow >= SG->FixedRows() && m_iRow < SG->RowCount()) {
        SG->setRow(m_iRow);
    } else if (keep >= SG->FixedRows() && keep < SG->RowCount() && tab < 2 && !m_isUpRow) {
        SG->setRow(keep);
    }
    // The detail and privileges follow the new current row, or the detail clears when there is
    // none.
    ShowCurrentStay();
    SetPrivilege();
}

// Keeps m_sInid only when RowId accepts the row's inid; otherwise it clears the detail and stops
// before the status bar and format checks.
void TfOutHospitalBalance::ShowCurrentStay()
{
    const QString inid = rowValue("inid");
    m_sInid = RowId(inid) ? inid : QString();
    if (m_sInid.isEmpty()) {
        SGDetail->ClearGrid(2);
        return;
    }
    // The receipt format menu shows format one when the row's invoicetype is "1", and format two
    // for anything else.
    const bool first = rowValue("invoicetype") == QLatin1String("1");
    mniFormat1->setChecked(first);
    mniFormat2->setChecked(!first);
    SB->setPanelText(1, QStringLiteral(" 第") + QString::number(SG->Row()) +
                            QStringLiteral("行  姓名：") + rowValue("patname"));
    LoadDetail();
}

// QStringList::value gives an empty string for -1 or any index past the end.
QString TfOutHospitalBalance::GetDetailAppCode() const
{
    return m_TCAppCodeList.value(TCDetail->TabIndex());
}

// Loads the selected detail tab for m_sInid; it needs a valid stay, a tab code and its template,
// and otherwise leaves the grid cleared.
void TfOutHospitalBalance::LoadDetail()
{
    if (m_loading)
        return;
    SGDetail->ClearGrid(2);
    const auto inid = RowId(m_sInid);
    const QString code = GetDetailAppCode();
    if (!inid || code.isEmpty())
        return;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(code, QLatin1String(kOhbDetailApp)))
        return;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("inid"), QString::number(*inid), qelStrQuoted);
    // Dates are sent only while chk1 is ticked.
    if (chk1->isChecked()) {
        res->AddParam(QStringLiteral("sdate"), dtSDate1->dateTime().toString(kOhbTimeFmt),
                      qelStrQuoted);
        res->AddParam(QStringLiteral("edate"), dtEDate1->dateTime().toString(kOhbTimeFmt),
                      qelStrQuoted);
    }
    const QString sql = res->getsql();
    if (!sql.isEmpty())
        SGDetail->OpenData(sql, true);
}

// For pushed text, the list refreshes only when the broadcast message under this window's key
// equals the code compared here; the message is handled either way. All other messages go to the
// base class.
int TfOutHospitalBalance::GetFmMess(QObject *Sender, TQelfmMess &ReMess)
{
    if (ReMess.iMessType == qel::fmmess::kPushedText) {
        TqelParam *session = GetQelParam();
        if (session && session->GetTCPMess(IhpBroadcastKey(), true) == QLatin1String("8040101"))
            RefreshList();
        return 0;
    }
    return TQelIhpFrom::GetFmMess(Sender, ReMess);
}

// Runs a lent dialog modally with option, stay id and tag; it returns the dialog's m_isOK, or
// false when the class is unavailable, creation fails or initFm refuses. The unique_ptr destroys
// the dialog on return.
bool TfOutHospitalBalance::runDialog(const QString &className, int iOpt, const QString &inid,
                                     qint64 tag, QAction *action)
{
    if (!qel::module::RequireLentDialog(action, className))
        return false;
    std::unique_ptr<TQelForm> dialog(qel::module::MakeLentDialog(className, nullptr));
    if (!dialog)
        return false;
    bool ok = false;
    if (dialog->initFm(iOpt, inid, int(tag))) {
        ShowModalDialog(dialog.get());
        ok = dialog->m_isOK;
    }
    return ok;
}

// Mode 1 is period settlement from tab 0 and mode 2 out settlement; both run TfCheckOutHospital
// with that mode.
void TfOutHospitalBalance::settle(int mode)
{
    QAction *action = mode == 1 ? act_Ihp_PeriodAcount : act_Ihp_OutAcount;
    const auto inid = chosenStay(mode == 1 ? QStringLiteral("请选择在院病人")
                                           : QStringLiteral("请选择待出院病人"));
    if (!inid)
        return;
    // The row is saved and m_isUpRow cleared so the refresh after the dialog returns to this row.
    m_iRow = SG->Row();
    m_isUpRow = false;
    const bool ok = runDialog(QStringLiteral("TfCheckOutHospital"), mode, QString::number(*inid),
                              m_iPrivilegeID, action);
    // The list refreshes only when the dialog reports success.
    if (ok)
        RefreshList();
    // After a period settlement the rows move on.
    m_isUpRow = mode == 1;
}

// Every action handler takes the form's event lock and rechecks isEnabled, so a repeated or
// disabled trigger does nothing.
void TfOutHospitalBalance::act_Ihp_PeriodAcountExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_PeriodAcount);
    if (lock.Skipped() || !act_Ihp_PeriodAcount->isEnabled())
        return;
    settle(1);
}

void TfOutHospitalBalance::act_Ihp_OutAcountExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_OutAcount);
    if (lock.Skipped() || !act_Ihp_OutAcount->isEnabled())
        return;
    settle(2);
}

// Cancels a period settlement with TfCancelOutHospital option 1; with no stay it returns without a
// hint.
void TfOutHospitalBalance::act_Ihp_PeriodCancelExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_PeriodCancel);
    if (lock.Skipped() || !act_Ihp_PeriodCancel->isEnabled())
        return;
    const auto inid = RowId(rowValue("inid"));
    if (!inid)
        return;
    m_iRow = SG->Row();
    m_isUpRow = false;
    if (runDialog(QStringLiteral("TfCancelOutHospital"), 1, QString::number(*inid),
                  m_iPrivilegeID, act_Ihp_PeriodCancel))
        RefreshList();
    // Set whatever the dialog returned, so later refreshes leave the row where the load puts it.
    m_isUpRow = true;
}

// Uses the same dialog and option as the period cancel, without the row bookkeeping.
void TfOutHospitalBalance::act_Ihp_WaitCancelExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_WaitCancel);
    if (lock.Skipped() || !act_Ihp_WaitCancel->isEnabled())
        return;
    const auto inid = RowId(rowValue("inid"));
    if (inid && runDialog(QStringLiteral("TfCancelOutHospital"), 1, QString::number(*inid),
                          m_iPrivilegeID, act_Ihp_WaitCancel))
        RefreshList();
}

// A set OnTaxInvoice hook replaces the built-in tax invoice call.
bool TfOutHospitalBalance::taxInvoice(int operation, const QString &inid)
{
    if (OnTaxInvoice)
        return OnTaxInvoice(operation, inid);
    return TaxInvoiceOperation(this, operation, inid, true);
}

// Before undoing a discharge, voids the stay's tax invoice when one matches, and unless the flow
// lets any cashier undo, requires the operator who checked the stay out or role "1". Then it runs
// TfCancelOutHospital option 2.
void TfOutHospitalBalance::act_Ihp_OutCancelExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_OutCancel);
    if (lock.Skipped() || !act_Ihp_OutCancel->isEnabled())
        return;
    const auto inid = RowId(rowValue("inid"));
    if (!inid)
        return;
    const QString sid = QString::number(*inid);
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select * from t_yb_invoice where state=0 and sflag =30 and flag "
                                "=1 and rtid=") +
                     SqlQuoted(sid),
                 &q))
        return;
    // A matching invoice row means the void has to succeed before the undo can go on.
    if (!q.IsEmpty()) {
        if (!taxInvoice(kTaxVoid, sid))
            return;
        ShowHintMessage(QStringLiteral("作废税务发票成功"));
    }
    TqelParam *session = GetQelParam();
    if (session->GetFlowParam(qel::params::kFlowAnyCashierUndoesDischarge, 0) == 0) {
        TADOQuery who;
        if (!qel::sql::OpenTemplate(this, QStringLiteral("CancelOutBalance"), QStringLiteral("fm"),
                                    {{QStringLiteral("inid"), sid}}, who))
            return;
        // With no checkout record the undo is refused.
        if (who.IsEmpty()) {
            ShowHintMessage(QStringLiteral("没有检查到结帐记录，无法撤销"));
            return;
        }
        // The record's operator id is compared with the trimmed session id; role "1" passes
        // regardless.
        if (qel::sql::FieldText(who, "opterid") != session->m_opterID.trimmed() &&
            session->m_roleid.trimmed() != QLatin1String("1")) {
            ShowHintMessage(QStringLiteral("该病人是由【") + qel::sql::FieldText(who, "opter") +
                                QStringLiteral("】") + qel::sql::FieldText(who, "optdate") +
                                QStringLiteral("结账出院\r撤销只能由该操作员或者管理员才能执行"),
                            true);
            return;
        }
    }
    if (runDialog(QStringLiteral("TfCancelOutHospital"), 2, sid, m_iPrivilegeID,
                  act_Ihp_OutCancel))
        RefreshList();
}

// Discharge refuses a stay already in state "4", asks when automatic bed fees are still unpaid,
// then runs the database check. Only a check of type "0" opens TfApplyLeavHospital.
void TfOutHospitalBalance::ac_Ihp_OutHospitalExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_OutHospital);
    if (lock.Skipped() || !ac_Ihp_OutHospital->isEnabled())
        return;
    const auto inid = chosenStay(QStringLiteral("请选择病人"));
    if (!inid)
        return;
    const QString sid = QString::number(*inid);
    TADOQuery q;
    // The id is built from a parsed number, so it is placed in the SQL directly.
    if (!OpenSQL(QStringLiteral("select state from T_Ihp_Inhospital where id = ") + sid, &q))
        return;
    if (qel::sql::FieldText(q, "state") == QLatin1String("4")) {
        ShowHintMessage(QStringLiteral("病人已出院，请刷新下！"), true);
        return;
    }
    // No value means the count could not be read, and the discharge stops.
    const auto unpaid = UnpaidBedFeeDays(this, *inid);
    if (!unpaid)
        return;
    if (*unpaid > 0) {
        TAppPara *para = GetAppPara();
        if (!para || para->qelMessageBox(QStringLiteral("还有") + QString::number(*unpaid) +
                                             QStringLiteral("单自动扣床位费未扣费, 是否继续办理出院"),
                                         MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    TADOQuery check;
    // A failed check, or one with no row, only refreshes the list.
    if (!OpenSQL(CheckOutHospitalCall(*inid), &check) || check.Eof()) {
        RefreshList();
        return;
    }
    // Any other type lists the check's error text in the error form and stops.
    if (qel::sql::FieldText(check, "type") != QLatin1String("0")) {
        if (TfError *err = GetErrorForm())
            err->clearLog(0)
                ->addLog(QStringLiteral("出院申请审查："), qel::sql::FieldText(check, "err"))
                ->qelShowModal(wsNormal);
        return;
    }
    // Success runs TCChange, which refreshes and sets the actions again for the moved stay.
    if (runDialog(QStringLiteral("TfApplyLeavHospital"), 1, sid,
                  ComponentTag(ac_Ihp_OutHospital), ac_Ihp_OutHospital))
        TCChange();
}

// Recall first runs the checkout procedure with a trailing 1 for the stay; if that fails the list
// refreshes and nothing opens. Otherwise TfRecallChanges runs with option 2, and TCChange follows
// whatever it returns.
void TfOutHospitalBalance::ac_Ihp_RecallExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_Recall);
    if (lock.Skipped() || !ac_Ihp_Recall->isEnabled())
        return;
    const auto inid = chosenStay(QStringLiteral("请选择病人"));
    if (!inid)
        return;
    const QString sid = QString::number(*inid);
    if (!exeCommProc(QStringLiteral("exec p_Ihp_CheckOutHospital ") + sid + QStringLiteral(",1"),
                     true)) {
        RefreshList();
        return;
    }
    runDialog(QStringLiteral("TfRecallChanges"), 2, sid, ComponentTag(ac_Ihp_Recall),
              ac_Ihp_Recall);
    TCChange();
}

// Runs one insurance operation for the selected stay: it reads the insurance state, applies the
// state rule, opens the stay's connector, runs the operation, then logs it and refreshes.
void TfOutHospitalBalance::ExecYbAction(int operation)
{
    QAction *action = operation == kYbCancelUpload   ? act_ybCancelAdvice
                      : operation == kYbCancelSettle ? act_ybCancelSettle
                      : operation == kYbCaseRecord   ? act_ybCaseRecord
                      : operation == kYbMidSettle    ? act_ybMidSettle
                                                     : act_ybMidCancel;
    // The toolbar click reaches here too, so it obeys the cancel-upload action's enabled state.
    if (!action->isEnabled())
        return;
    const auto inid = chosenStay(QStringLiteral("请选择病人"));
    if (!inid)
        return;
    const QString sid = QString::number(*inid);
    int state = -1;
    if (!ReadInsuranceState(this, sid, state))
        return;
    // The final Upload is reached only by the case-record operation among the five this window
    // passes, and its kind is never checked because the state rule below skips it.
    const InsuranceAction kind = operation == kYbCancelUpload   ? InsuranceAction::CancelUpload
                                 : operation == kYbCancelSettle ? InsuranceAction::CancelSettle
                                 : operation == kYbMidSettle    ? InsuranceAction::MidSettle
                                 : operation == kYbMidCancel    ? InsuranceAction::MidCancel
                                                                : InsuranceAction::Upload;
    if (operation != kYbCaseRecord) {
        const InsuranceRefusal refusal = InsuranceStateRefusal(kind, state);
        if (refusal.refused) {
            // A refusal with an empty message stops without a hint.
            if (!refusal.message.isEmpty())
                ShowHintMessage(refusal.message, true);
            return;
        }
    }
    // Result -1 means the patient type did not resolve, 1 stops with no message and 2 means the
    // connector exists but is not configured.
    const YbConnector yb = OpenYbConnector(rowValue("pattype"));
    if (yb.result == -1) {
        ShowHintMessage(QStringLiteral("请确认病人性质是否正确"), true);
        return;
    }
    if (yb.result == 1) // a connector row the list does not know: nothing to say
        return;
    if (yb.result == 2) {
        ShowHintMessage(yb.name + QStringLiteral("接口未配置！"), true);
        return;
    }
    if (!StartConnectorOrSay(this, yb.conn))
        return;
    // Stops without a hint when OperationSucceeded rejects the connector's answer.
    if (!OperationSucceeded(operation, StayOperation(yb.conn, operation, sid)))
        return;
    const QString text = OperationSuccessText(operation, yb.name);
    if (!text.isEmpty())
        ShowHintMessage(text);
    // Only the two cancel operations write a log row, keyed by a new key id with the success text
    // and operator; an empty statement is skipped.
    if (operation == kYbCancelUpload || operation == kYbCancelSettle) {
        const QString log = InsuranceLogInsert(QString::number(GetAppPara()->GetKeyID()), sid,
                                               text, GetQelParam()->m_opterID);
        if (!log.isEmpty())
            ExecSQL(log);
    }
    RefreshList();
}

// Reprices the selected in-hospital stay through RepriceStay, passing the chk1 date range when
// ticked, and reloads only the detail on success.
void TfOutHospitalBalance::act_RetryPriceExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_RetryPrice);
    if (lock.Skipped() || !act_RetryPrice->isEnabled())
        return;
    // Refused on any tab but the in-hospital one, even if the action is enabled.
    if (TC->TabIndex() != 0) {
        ShowHintMessage(QStringLiteral("非法操作！"), true);
        return;
    }
    const auto inid = RowId(rowValue("inid"));
    // Id 0 is refused like a missing id.
    if (!inid || *inid == 0) {
        ShowHintMessage(QStringLiteral("请选择在院病人！"), true);
        return;
    }
    QList<QPair<QString, QString>> params{{QStringLiteral("inid"), QString::number(*inid)}};
    if (chk1->isChecked()) {
        params.append({QStringLiteral("sdate"), dtSDate1->dateTime().toString(kOhbTimeFmt)});
        params.append({QStringLiteral("edate"), dtEDate1->dateTime().toString(kOhbTimeFmt)});
    }
    // Example: sexname "男" and age "30" give the patient name followed by "(男)30".
    const QString name = rowValue("patname") + QLatin1Char('(') + rowValue("sexname") +
                         QLatin1Char(')') + rowValue("age");
    if (RepriceStay(this, *inid, QStringLiteral("fRetryPrice_fOutHospitalBalance"), params, name,
                    rowValue("incode"), rowValue("pattname"), rowValue("pattype"),
                    m_iPrivilegeID, act_RetryPrice))
        LoadDetail();
}

// Advanced query is offered on tabs 0 to 2; its dictionary is named from the app and tab template,
// so tab 1 gives "TfDepositHospital_inwaitoutpatient".
void TfOutHospitalBalance::ac_AdvQueryExecute()
{
    const int tab = std::max(0, TC->TabIndex());
    if (tab > 2)
        return;
    TfQelCondView view;
    if (!view.initDict(SG, QLatin1String(kOhbApp) + QLatin1Char('_') +
                               QString::fromLatin1(kOhbTemplates[tab])))
        return;
    // The view starts with the list's own dates.
    view.SetDateTime(dtEDate->dateTime(), dtSDate->dateTime());
    // AddAdvQueryParam: the ward, the operator and the invoice-format limit.
    view.FOnResBefore = [this, tab](TfQelCondView *) {
        TqelParam *session = GetQelParam();
        TResSql *res = session->qelResSql();
        const QString ward = cbWard->currentData().toString();
        if (!ward.isEmpty())
            res->AddParam(QStringLiteral("Ward"), ward, qelStrQuoted);
        res->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
        if (tab == 2 && !session->m_codePri)
            res->AddParam(QStringLiteral("invoicetype"), QStringLiteral("1"), qelStrQuoted);
    };
    // After the view closes, ShowCurrentStay shows the details of whatever row is current.
    view.qelShowModal(wsNormal);
    ShowCurrentStay();
}

// Card reading works only on the waiting tab; the kind and value it returns become the next
// refresh's one-shot search.
void TfOutHospitalBalance::ac_ReadCardExecute()
{
    if (!ac_ReadCard->isEnabled() || TC->TabIndex() != 1)
        return;
    int kind = 0;
    QString value;
    if (!ReadCardSearch(this, OnReadCard, kind, value))
        return;
    SetOneShotSearch(kind, value);
    RefreshList();
}

// Sets the print style form to the request's app, fills its default data set from the current stay
// row, then adds the variables and parameters; only the first parameter gets the first flag. It
// returns null after a hint when the app cannot be set.
TfQelPrint *TfOutHospitalBalance::preparePrint(const BalancePrintRequest &request)
{
    TfQelPrint *p = GetPrintStyleForm();
    if (!p || !p->setAPPCode(request.app)) {
        ShowHintMessage(QStringLiteral("设置打印场景出现错误"), true);
        return nullptr;
    }
    if (TC->TabIndex() >= 0 && SG->Row() >= SG->FixedRows())
        p->setDefaultDsBySG(SG, SG->Row(), true);
    for (const auto &[name, value] : request.variables)
        p->qelDefaultDs().setValue(name, value);
    bool first = true;
    for (const auto &param : request.params) {
        p->AddParam(param.first, param.second, first);
        first = false;
    }
    return p;
}

// A set OnPrint hook replaces the whole print path. Otherwise a prepared form is used as given, or
// a new one is prepared; a memo adds a print log entry before the report runs.
bool TfOutHospitalBalance::print(const BalancePrintRequest &request, TfQelPrint *prepared)
{
    if (OnPrint)
        return OnPrint(request);
    TfQelPrint *p = prepared ? prepared : preparePrint(request);
    if (!p)
        return false;
    if (!request.logMemo.isEmpty())
        p->PrintLog(request.logRecord, QStringLiteral("住院票据"), request.logMemo, 2);
    p->report(request.type, QString(), true);
    return true;
}

// Prints the fee list for the selected detail tab: tabs above 1 use m_sInitPrint, tab 0 the
// itemised list and tab 1 the summary. An index below 0, meaning no detail tabs, also takes the
// summary branch.
bool TfOutHospitalBalance::PrintFeeList(int type)
{
    // Type 0 is design, 1 preview and 2 print, matching the three print actions.
    QAction *action = type == 0 ? act_PrintDesign : type == 1 ? act_PrintPreview : act_Print;
    TQelFormEx::TEventLock lock(QelFormEx1, static_cast<TQelAction *>(action));
    if (lock.Skipped() || !action->isEnabled())
        return false;
    const auto inid = RowId(m_sInid);
    if (!inid) {
        ShowHintMessage(QStringLiteral("请选择病人"), true);
        return false;
    }
    BalancePrintRequest r;
    r.type = type;
    const int tab = TCDetail->TabIndex();
    if (tab > 1) {
        r.app = m_sInitPrint;
        r.params.append({QStringLiteral("inid"), QString::number(*inid)});
    } else if (tab == 0) {
        r.app = QStringLiteral("IhpFeeListPrint");
        QString ids = QString::number(*inid);
        // With multi-select on and check boxes shown, every ticked row's inid is joined, for
        // example "12,15"; nothing ticked stops with a hint.
        if (m_iConfig == 1 && SG->QelCheckBoxed()) {
            QStringList ticked;
            for (int row = SG->FixedRows(); row < SG->RowCount(); ++row)
                if (SG->GetChecked(row))
                    if (const auto id = RowId(SG->GetValue(QStringLiteral("inid"), QString(), row)))
                        ticked << QString::number(*id);
            if (ticked.isEmpty()) {
                ShowHintMessage(QStringLiteral("请勾选数据！"), true);
                return false;
            }
            ids = ticked.join(QLatin1Char(','));
        }
        r.params.append({QStringLiteral("inid"), ids});
    } else {
        r.app = QStringLiteral("IhpFeeSumListPrint");
        r.params.append({QStringLiteral("inid"), QString::number(*inid)});
    }
    if (chk1->isChecked()) {
        r.params.append({QStringLiteral("sdate"), dtSDate1->dateTime().toString(kOhbTimeFmt)});
        r.params.append({QStringLiteral("edate"), dtEDate1->dateTime().toString(kOhbTimeFmt)});
        // The start and end times go in as report variables only for the m_sInitPrint reports.
        if (tab > 1) {
            r.variables.append(
                {QStringLiteral("开始时间"), dtSDate1->dateTime().toString(kOhbTimeFmt)});
            r.variables.append(
                {QStringLiteral("结束时间"), dtEDate1->dateTime().toString(kOhbTimeFmt)});
        }
    }
    // The option to leave out refund records applies only to the itemised list.
    if (tab == 0 && act_PrintLimited->isChecked())
        r.params.append({QStringLiteral("limited"), QStringLiteral("1")});
    return print(r);
}

// Prints, previews or designs the discharge receipt in the format checked in the menu, which
// ShowCurrentStay sets from the row.
bool TfOutHospitalBalance::PrintOutReceipt(int type)
{
    const auto inid = RowId(m_sInid);
    if (!inid) {
        ShowHintMessage(QStringLiteral("请选择住院病人"), true);
        return false;
    }
    const QString sid = QString::number(*inid);
    const QString format = mniFormat1->isChecked() ? QStringLiteral("1") : QStringLiteral("2");
    const BalancePrintRequest r = ReceiptPrintRequest(format, sid, rowValue("incode"),
                                                      rowValue("patname"), rowValue("inamt"), type);
    // A receipt that cannot print takes no number: the style is set up and tried first.
    // Held across the number dialog: should the form go meanwhile, the print sets one up anew.
    QPointer<TfQelPrint> p;
    // Without the OnPrint hook, printing and previewing set up the style and check CanPrint before
    // a number is taken, so a failure costs no number.
    if (!OnPrint && type != 0) {
        p = preparePrint(r);
        if (!p || !p->CanPrint())
            return false;
    }
    // Design needs no number; printing and previewing take one first.
    if (type != 0 && !ConfirmReceiptInvoiceNO(format == u"1" ? 11 : 12, sid, this))
        return false;
    // The tax invoice request follows the flow parameter through ReceiptAsksTaxInvoice.
    if (ReceiptAsksTaxInvoice(format, GetQelParam()->GetFlowParam(qel::params::kFlowTaxInvoice, 0)))
        taxInvoice(kTaxIssue, sid); // the print goes on whatever it answers
    // A null pointer makes print prepare the style again.
    return print(r, p.data());
}

// Switches the stay's stored invoice type to the other format; the new value comes from the
// database, not the menu, so a stored "1" becomes "2" and an empty value becomes "1".
void TfOutHospitalBalance::ChangeInvoiceType()
{
    const auto inid = RowId(m_sInid);
    if (!inid) {
        ShowHintMessage(QStringLiteral("请选择住院病人"), true);
        return;
    }
    const QString sid = QString::number(*inid);
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select invoicetype from t_ihp_inhospital where id =") + sid, &q))
        return;
    const QString next = NextInvoiceType(qel::sql::FieldText(q, "invoicetype"));
    // The menu checks follow the new value before the update runs.
    mniFormat1->setChecked(next == u"1");
    mniFormat2->setChecked(next != u"1");
    if (ExecSQL(QStringLiteral("update t_ihp_inhospital set invoicetype = ") + next +
                QStringLiteral(" where id = ") + sid))
        ShowHintMessage(QStringLiteral("住院格式转换成功"));
}

namespace qel::inpatient
{
// Registers a factory that creates this window under the name "TfOutHospitalBalance".
void RegisterOutHospitalBalanceWindow()
{
    qel::module::SetWindow(QStringLiteral("TfOutHospitalBalance"),
                           [] { return new TfOutHospitalBalance(); });
}
} // namespace qel::inpatient

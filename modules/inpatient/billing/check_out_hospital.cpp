/*
 * Settles an inpatient stay in one of two modes: an interim settlement (option 1) over the period
 * since the last settlement, or the discharge checkout (option 2), which takes payment, closes the
 * stay and can free the bed. The constructor builds the window and wires every action and field;
 * initFm must then run to load, in order, the stay's patient type, its settlement times, the info
 * and fee grids, the insurance state and, for discharge, the pay types, amounts due and arrears.
 * setRchEdt and ReadInsuranceResult keep the amount members (m_sRealPayamt, m_sMLamt, m_dYbAmt and
 * others) that the pay rows, the change display and the checkout all read. ac_Ihp_CheackOutExecute
 * runs its checks, collects every statement in m_sqlList and commits them in one TransSQL call.
 * m_bIsInit and m_bPayChanging are raised while code writes widgets, so the change handlers skip
 * those writes.
 */
#include "modules/inpatient/billing/check_out_hospital.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/connector.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/arrearage.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/read_card.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/sysutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// Used both as the display format of the date edits and for the strings passed as SQL parameters;
// it matches the CONVERT style 120 text the server returns, so initFm can parse that text back
// with it.
const QString kTimeFmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kZero = QStringLiteral("0.00");
const QString kMillion = QStringLiteral("单笔金额不能超过一百万");

// Any text that does not parse, including empty or partly typed input, yields a default Currency,
// which the rest of the file compares against as zero; a bad field therefore counts as no money
// rather than raising an error.
Currency moneyOf(const QString &text)
{
    Currency c;
    if (!Currency::tryParse(text.trimmed(), c))
        c = Currency();
    return c;
}

// Starts at 0.00; the object name set here is what showAmount and addAmount use to pair the label
// with its caption named name + "Cap".
QLabel *amountLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(kZero, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(80);
    return l;
}

// An amount label with its caption.
void showAmount(QLabel *amount, bool on)
{
    amount->setVisible(on);
    // The caption is found as a child of the amount's parent under the name + "Cap" convention
    // that addAmount uses; an amount without such a caption, like lblInamt, just toggles alone.
    if (auto *cap = amount->parentWidget()->findChild<QLabel *>(amount->objectName() +
                                                                QStringLiteral("Cap")))
        cap->setVisible(on);
}

// Marks or clears a field through the qelError property, a pink background and a tooltip; clearing
// sets an empty style sheet, which drops any other style sheet set on that widget.
void markError(QWidget *w, bool on, const QString &hint = QString())
{
    w->setProperty("qelError", on);
    w->setStyleSheet(on ? QStringLiteral("background: #ffd0d0;") : QString());
    w->setToolTip(on ? hint : QString());
}
} // namespace

// Builds the toolbar, the pay panel, the settlement-time panel and the fee tabs, then wires the
// handlers, calls FormCreate and fills the patient-type box last; that fill runs under m_bIsInit
// so patientTypeChanged ignores the index changes it causes.
TfCheckOutHospital::TfCheckOutHospital(QWidget *parent) : TfIhpBase(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fCheckOutHospital"));
    setWindowTitle(QStringLiteral("出院结账"));
    resize(900, 700);
    act_Save->setText(QStringLiteral("结账"));
    // The F2 to F4 keys and the privilege tags set here go with the actions, so each toolbar
    // button built below follows its action's text, enabled state and visibility.
    act_Ihp_Discount = new TQelAction(QStringLiteral("act_Ihp_Discount"),
                                      QStringLiteral("优惠策略"), QKeySequence(Qt::Key_F2), this);
    act_yb_adviceAdd = new TQelAction(QStringLiteral("act_yb_adviceAdd"),
                                      QStringLiteral("处方上传"), QKeySequence(), this);
    SetComponentTag(act_yb_adviceAdd, ids::kInsuranceUploadOrders);
    act_yb_check = new TQelAction(QStringLiteral("act_yb_check"), QStringLiteral("接口结算"),
                                  QKeySequence(), this);
    SetComponentTag(act_yb_check, ids::kInsuranceCheckout);
    act_Favor = new TQelAction(QStringLiteral("act_Favor"), QStringLiteral("确认优惠"),
                               QKeySequence(Qt::Key_F3), this);
    act_FavorCancel = new TQelAction(QStringLiteral("act_FavorCancel"), QStringLiteral("取消优惠"),
                                     QKeySequence(Qt::Key_F4), this);
    actQK = new TQelAction(QStringLiteral("actQK"), QStringLiteral("欠款"), QKeySequence(), this);
    SetComponentTag(actQK, ids::kArrearsWindow);
    act_RetryPrice = new TQelAction(QStringLiteral("act_RetryPrice"), QStringLiteral("重算价格"),
                                    QKeySequence(), this);

    ac_ShowCol->setText(QStringLiteral("列设置"));
    auto *layout = new QVBoxLayout(pnlClient);
    auto *bar = new QHBoxLayout;
    // Each button takes its action as the default action and is named "btn" plus the action's
    // name, so disabling or hiding an action does the same to its button.
    for (TQelAction *a : {act_Ihp_Discount, act_yb_adviceAdd, act_yb_check, act_Favor,
                          act_FavorCancel, actQK, act_RetryPrice, ac_ShowCol}) {
        auto *b = new QToolButton(pnlClient);
        b->setObjectName(QStringLiteral("btn") + a->objectName());
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
    }
    bar->addStretch();
    layout->addLayout(bar);

    auto *top = new QHBoxLayout;
    pnlPay = new QWidget(pnlClient);
    pnlPay->setObjectName(QStringLiteral("pnlPay"));
    auto *pay = new QGridLayout(pnlPay);
    DgPay = new TQelDisplayGrid(pnlPay);
    DgPay->setObjectName(QStringLiteral("DgPay"));
    DgPay->setqeliCols(2);
    DgPay->setqeliHideCount(9);
    DgPay->setMinimumHeight(90);
    pay->addWidget(DgPay, 0, 0, 1, 4);
    int r = 1;
    // Captures r by reference: every call puts the caption at column col and the amount at col + 1
    // of the current row, and the ++r lines between the pairs move down, e.g. the fee amount sits
    // at row 1 in columns 0 and 1 and the discount at row 1 in columns 2 and 3.
    auto addAmount = [&](const char *caption, QLabel *&label, const char *name, int col) {
        auto *cap = new QLabel(QString::fromUtf8(caption), pnlPay);
        cap->setObjectName(QString::fromLatin1(name) + QStringLiteral("Cap"));
        pay->addWidget(cap, r, col);
        label = amountLabel(pnlPay, name);
        pay->addWidget(label, r, col + 1);
    };
    addAmount("费用", lblRtAmt, "lblRtAmt", 0);
    addAmount("优惠", lblDisAmt, "lblDisAmt", 2);
    ++r;
    addAmount("累计押金", lblInpreamt, "lblInpreamt", 0);
    addAmount("出院付款", lblDoneAmt, "lblDoneAmt", 2);
    ++r;
    addAmount("实收", lblRealAmt, "lblRealAmt", 0);
    addAmount("抹零", lblMlAmt, "lblMlAmt", 2);
    ++r;
    addAmount("应缴", lblRealPayAmt, "lblRealPayAmt", 0);
    addAmount("找零", lbloddchangeamt, "lbloddchangeamt", 2);
    ++r;
    addAmount("医保支付", lblybzfje, "lblybzfje", 0);
    addAmount("医院支付", lblyyzfje, "lblyyzfje", 2);
    // The insurance fund and hospital shares stay hidden, captions included, until
    // ReadInsuranceResult finds a positive amount for them.
    for (QLabel *l : {lblybzfje, lblyyzfje})
        showAmount(l, false);
    // Holds the actual fee less the round-off that setRchEdt computes; it is never added to the
    // grid layout and stays hidden.
    lblInamt = amountLabel(pnlPay, "lblInamt");
    lblInamt->setVisible(false);
    ++r;
    pay->addWidget(new QLabel(QStringLiteral("收银："), pnlPay), r, 0);
    edtCheckamt = new QLineEdit(pnlPay);
    edtCheckamt->setObjectName(QStringLiteral("edtCheckamt"));
    edtCheckamt->setPlaceholderText(QStringLiteral("输入金额后请按回车键确认"));
    pay->addWidget(edtCheckamt, r, 1);
    pay->addWidget(new QLabel(QStringLiteral("病人性质:"), pnlPay), r, 2);
    cbbPatype = new QComboBox(pnlPay);
    cbbPatype->setObjectName(QStringLiteral("cbbPatype"));
    pay->addWidget(cbbPatype, r, 3);
    ++r;
    pay->addWidget(new QLabel(QStringLiteral("出院时间："), pnlPay), r, 0);
    dtOutDate = new QDateTimeEdit(pnlPay);
    dtOutDate->setObjectName(QStringLiteral("dtOutDate"));
    dtOutDate->setDisplayFormat(kTimeFmt);
    pay->addWidget(dtOutDate, r, 1, 1, 3);
    // Three pay rows, of which only the first is shown; row 0 carries the "+" button that shows
    // the next row and rows 1 and 2 carry the "-" buttons, stored as btnAddPay, btnDelPay2 and
    // btnDelPay3. Each amount field is limited to 10 characters.
    for (int i = 0; i < 3; ++i) {
        ++r;
        payRow[i] = new QWidget(pnlPay);
        payRow[i]->setObjectName(QStringLiteral("pnlPay%1").arg(i + 1));
        auto *row = new QHBoxLayout(payRow[i]);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral("付款方式："), payRow[i]));
        btepaytype[i] = new QComboBox(payRow[i]);
        btepaytype[i]->setObjectName(QStringLiteral("btepaytype%1").arg(i + 1));
        row->addWidget(btepaytype[i]);
        edtpay[i] = new QLineEdit(kZero, payRow[i]);
        edtpay[i]->setObjectName(QStringLiteral("edtpay%1").arg(i + 1));
        edtpay[i]->setMaxLength(10);
        row->addWidget(edtpay[i]);
        QPushButton *b = new QPushButton(i == 0 ? QStringLiteral("+") : QStringLiteral("-"),
                                         payRow[i]);
        b->setObjectName(i == 0 ? QStringLiteral("btnAddPay") : QStringLiteral("btnDelPay%1").arg(i + 1));
        row->addWidget(b);
        (i == 0 ? btnAddPay : i == 1 ? btnDelPay2 : btnDelPay3) = b;
        pay->addWidget(payRow[i], r, 0, 1, 4);
        payRow[i]->setVisible(i == 0);
    }
    ++r;
    // Shown only when the flow parameter read at the end of the constructor equals 1; the checkout
    // writes the invoice number only while this panel is shown.
    pnlInvoice = new QWidget(pnlPay);
    auto *inv = new QHBoxLayout(pnlInvoice);
    inv->setContentsMargins(0, 0, 0, 0);
    inv->addWidget(new QLabel(QStringLiteral("发 票 号："), pnlInvoice));
    edInvoiceNo1 = new QLineEdit(pnlInvoice);
    edInvoiceNo1->setObjectName(QStringLiteral("edInvoiceNo1"));
    inv->addWidget(edInvoiceNo1);
    pay->addWidget(pnlInvoice, r, 0, 1, 4);
    pnlInvoice->setVisible(false);
    ++r;
    auto *print = new QHBoxLayout;
    chkPrint = new QCheckBox(QStringLiteral("打印"), pnlPay);
    chkPrint->setObjectName(QStringLiteral("chkPrint"));
    cbbPrintDesign = new QComboBox(pnlPay);
    cbbPrintDesign->setObjectName(QStringLiteral("cbbPrintDesign"));
    chkBG = new QCheckBox(QStringLiteral("包干"), pnlPay);
    chkBG->setObjectName(QStringLiteral("chkBG"));
    chkBG->setEnabled(false);
    print->addWidget(chkPrint);
    print->addWidget(new QLabel(QStringLiteral("格式："), pnlPay));
    print->addWidget(cbbPrintDesign);
    print->addWidget(chkBG);
    pay->addLayout(print, r, 0, 1, 4);
    top->addWidget(pnlPay, 1);

    auto *right = new QVBoxLayout;
    // The period for an interim settlement: the start is read-only text from the last settlement
    // or the admission, the end is editable; initFm hides this panel for a discharge.
    pnlTime = new QWidget(pnlClient);
    pnlTime->setObjectName(QStringLiteral("pnlTime"));
    auto *times = new QHBoxLayout(pnlTime);
    times->addWidget(new QLabel(QStringLiteral("上次结算时间："), pnlTime));
    edtLastTime = new QLineEdit(pnlTime);
    edtLastTime->setObjectName(QStringLiteral("edtLastTime"));
    edtLastTime->setReadOnly(true);
    times->addWidget(edtLastTime);
    times->addWidget(new QLabel(QStringLiteral("本次结算时间："), pnlTime));
    dtEDate = new QDateTimeEdit(pnlTime);
    dtEDate->setObjectName(QStringLiteral("dtEDate"));
    dtEDate->setDisplayFormat(kTimeFmt);
    times->addWidget(dtEDate);
    right->addWidget(pnlTime);
    DG = new TQelDisplayGrid(pnlClient);
    DG->setObjectName(QStringLiteral("DG"));
    DG->setqeliCols(3);
    DG->setqeliHideCount(9);
    DG->setMinimumHeight(90);
    right->addWidget(DG);
    top->addLayout(right, 1);
    layout->addLayout(top);

    // Three read-only tabs with line numbers; initPgSG fills them and ac_ShowCol picks the
    // dictionary by the tab on top.
    pcFee = new QTabWidget(pnlClient);
    pcFee->setObjectName(QStringLiteral("pcFee"));
    SGList = new TkivInputGrid(pcFee);
    SGList->setObjectName(QStringLiteral("SGList"));
    SGSummary = new TkivInputGrid(pcFee);
    SGSummary->setObjectName(QStringLiteral("SGSummary"));
    SGDeposit = new TkivInputGrid(pcFee);
    SGDeposit->setObjectName(QStringLiteral("SGDeposit"));
    for (TkivInputGrid *g : {SGList, SGSummary, SGDeposit}) {
        g->setQelEdit(false);
        g->setQelLineNumber(true);
        g->Loaded();
    }
    pcFee->addTab(SGList, QStringLiteral("费用清单  "));
    pcFee->addTab(SGSummary, QStringLiteral("费用汇总  "));
    pcFee->addTab(SGDeposit, QStringLiteral("押金清单  "));
    layout->addWidget(pcFee, 1);

    // Kept hidden and used only by getPaymentSql, which hands it member-card and card-gift amounts
    // to check the card and produce the card's money statements.
    m_fReadCard = new TfReadCard(this);
    m_fReadCard->hide();

    // The discount actions start disabled; setRchEdt enables act_FavorCancel once a nonzero
    // discount is on the stay.
    for (TQelAction *a : {act_Ihp_Discount, act_Favor, act_FavorCancel, act_RetryPrice})
        a->setEnabled(false);
    act_RetryPrice->setVisible(false);
    buildDiscounts();

    // The column settings of the fee page on top.
    ac_ShowCol->OnExecute = [this](QObject *) {
        // Every action handler here opens a TEventLock on QelFormEx1 first and returns at once
        // when it reports Skipped.
        TQelFormEx::TEventLock lock(QelFormEx1, ac_ShowCol);
        if (lock.Skipped())
            return;
        QWidget *page = pcFee->currentWidget();
        // Any page other than the fee list or the summary is the deposit grid, whose dictionary
        // name matches the one initPgSG opens it with.
        const QString dict = page == SGList      ? QStringLiteral("T_Ihp_FeeList")
                             : page == SGSummary ? QStringLiteral("T_Ihp_FeeSummary")
                                                 : QStringLiteral("accountlist");
        ShowDictShowSet(static_cast<TkivInputGrid *>(page), dict, this);
    };
    // A fee line that takes money back (a return) reads red.
    SGList->OnQelDrawCell = [this](QObject *, int col, int row, QString &text, QPainter *canvas) {
        // Rows above FixedRows are headers and are skipped; only the rtamt column is checked,
        // reading the row's value through GetValue with the cell text, and a negative amount sets
        // a red pen before the cell is drawn.
        if (row >= SGList->FixedRows() && SGList->GetFieldName(col) == QLatin1String("rtamt") &&
            moneyOf(SGList->GetValue(QStringLiteral("rtamt"), text, row)) < Currency())
            canvas->setPen(Qt::red);
    };
    // The status bar (hidden unless shown): the cashier, the form's hint, the hints shown.
    SB->AddPanel(QString(), 400);
    // Panel 0 gets the cashier in initFm, panel 1 the discount hint in showEvent, and panel 2
    // whatever hint the form shows, each led by two spaces.
    QelFormEx1->OnQelShowHint = [this](const QString &hint, const QString &) {
        SB->setPanelText(2, QStringLiteral("  ") + hint);
    };
    // The save button and ac_Ihp_CheackOut run the same handler, whose lock is keyed on act_Save
    // for both.
    act_Save->OnExecute = [this](QObject *) { ac_Ihp_CheackOutExecute(); };
    ac_Ihp_CheackOut->OnExecute = [this](QObject *) { ac_Ihp_CheackOutExecute(); };
    // The settlement and the discount's confirmation store what the discount grids hold.
    ac_Ihp_CheackOut->setSaves(true);
    act_Favor->setSaves(true);
    actQK->OnExecute = [this](QObject *) { actQKExecute(); };
    act_yb_check->OnExecute = [this](QObject *) { act_yb_checkExecute(); };
    act_yb_adviceAdd->OnExecute = [this](QObject *) { act_yb_adviceAddExecute(); };
    // Reloading does nothing in this window: the data is loaded once by initFm.
    ac_Reload->OnExecute = [](QObject *) {};
    // The shortfall mark and the change shown follow every keystroke in the cash field; on leaving
    // it the text is rewritten through MoneyText, so unparsable input turns into a zero amount.
    connect(edtCheckamt, &QLineEdit::textChanged, this, [this] { GetOddChange(); });
    connect(edtCheckamt, &QLineEdit::editingFinished, this, [this] {
        edtCheckamt->setText(MoneyText(moneyOf(edtCheckamt->text())));
    });
    for (int i = 0; i < 3; ++i) {
        // textEdited fires only for typing, not for setText, so the amounts setAmount writes do
        // not start another cash fill; leaving a field checks the one-million limit.
        connect(edtpay[i], &QLineEdit::textEdited, this, [this, i] { FillCashPay(i); });
        connect(edtpay[i], &QLineEdit::editingFinished, this, [this, i] { leaveAmount(i); });
    }
    connect(btnAddPay, &QPushButton::clicked, this, [this] { addPayRow(); });
    connect(btnDelPay2, &QPushButton::clicked, this, [this] { removePayRow(1); });
    connect(btnDelPay3, &QPushButton::clicked, this, [this] { removePayRow(2); });
    connect(cbbPatype, &QComboBox::currentIndexChanged, this, [this] { patientTypeChanged(); });
    // Changing the settlement time reloads the fee grids only in an interim settlement, and not
    // while initFm itself sets the time under m_bIsInit.
    connect(dtEDate, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_bIsInit && m_iOpt == 1)
            initPgSG();
    });
    FormCreate();

    TqelParam *session = GetQelParam();
    // The invoice panel shows only when the invoice-at-checkout flow parameter is 1.
    pnlInvoice->setVisible(session->GetFlowParam(qel::params::kFlowInvoiceAtCheckout, 0) == 1);
    TADOQuery q;
    m_bIsInit = true;
    // Patient types come from code class 15 with state 0; each item's data is the trimmed code,
    // which initFm matches against the stay's stored patienttype.
    if (OpenSQL(QStringLiteral("select code, name from T_Bas_code_detail where classid = 15 and "
                               "state = 0 order by orderno, code"),
                &q))
        for (q.First(); !q.Eof(); q.Next())
            cbbPatype->addItem(q.FieldByName(QStringLiteral("name"))->AsString(),
                               q.FieldByName(QStringLiteral("code"))->AsString().trimmed());
    m_bIsInit = false;
}

TfCheckOutHospital::~TfCheckOutHospital() = default;

// Only m_sInid and m_sPatientid can be read by name; any other field gives an empty string, and
// SetDialogValue below ignores every write.
QString TfCheckOutHospital::DialogValue(const QString &field) const
{
    if (field == QLatin1String("m_sInid"))
        return m_sInid;
    if (field == QLatin1String("m_sPatientid"))
        return m_sPatientid;
    return QString();
}

void TfCheckOutHospital::SetDialogValue(const QString &, const QString &) {}

// On each show the status bar tells how to switch discounts, the summary tab comes to the front,
// and focus goes to the cash field for a discharge or to the settlement time for an interim
// settlement.
void TfCheckOutHospital::showEvent(QShowEvent *e)
{
    TfIhpBase::showEvent(e);
    SB->setPanelText(1, QStringLiteral("  ") + QStringLiteral("要切换优惠方式，请先点击取消优惠，"
                                                              "优惠完成请点击确认优惠以完成"));
    pcFee->setCurrentWidget(SGSummary);
    if (m_iOpt == 2)
        edtCheckamt->setFocus();
    else
        dtEDate->setFocus();
}

// The settlement time as kTimeFmt text; initPgSG, CheckPatient, the booked-lines query and the
// balance record all take this same string.
QString TfCheckOutHospital::settlementTime() const
{
    return dtEDate->dateTime().toString(kTimeFmt);
}

QString TfCheckOutHospital::outTime() const
{
    return dtOutDate->dateTime().toString(kTimeFmt);
}

// Returns false at the first step that fails, leaving the window unfit for settling; only when
// every step passes does it set the status bar and privileges.
bool TfCheckOutHospital::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TfIhpBase::initFm(iOpt, sValue, iPrivilegeID);
    // A value RowId rejects, or an option other than 1 or 2, ends here with false before any of
    // this window's state is changed.
    const auto inid = RowId(sValue);
    if (!inid || (iOpt != 1 && iOpt != 2))
        return false;
    m_sInid = QString::number(*inid);
    TqelParam *session = GetQelParam();
    // The insurance flags, pay flags and amounts are reset for each stay; m_isChkOk and m_flag
    // start true and only a connector result or a total mismatch turns them false.
    m_isChkOk = m_flag = true;
    m_sYbPayFlag.clear();
    m_sYyPayFlag.clear();
    m_dYbAmt = m_dYyAmt = Currency();
    m_iConfig = session->GetFlowParam(qel::params::kFlowFixedPriceSettlement, 0);
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select patienttype from T_Ihp_inhospital where id = ") + m_sInid,
                 &q) ||
        q.IsEmpty())
        return false;
    // Raised so that setting the patient type and the dates below does not run patientTypeChanged
    // or initPgSG.
    m_bIsInit = true;
    m_sPayType = q.FieldByName(QStringLiteral("patienttype"))->AsString().trimmed();
    const int typeIndex = cbbPatype->findData(m_sPayType);
    // A stored type missing from the box falls back to the first item, or to no item when the box
    // is empty; the index kept in m_iPatypeIndex is where patientTypeChanged reverts, and the name
    // is empty when the stored type was not found.
    cbbPatype->setCurrentIndex(typeIndex >= 0 ? typeIndex : (cbbPatype->count() ? 0 : -1));
    m_iPatypeIndex = cbbPatype->currentIndex();
    m_sPatienttypeName = typeIndex >= 0 ? cbbPatype->itemText(typeIndex) : QString();
    // Returns the latest active (state 0) settlement time, the admission time and the server's
    // current time, all in style 120 text; the left join still yields one row for a stay that was
    // never settled, with an empty lasttime.
    if (!OpenSQL(QStringLiteral("select CONVERT(varchar(19), max(ba.balancetime),120) lasttime, "
                                "convert(varchar(19), inh.indate, 120) indate,CONVERT(varchar(19),"
                                "getdate(),120) today from T_Ihp_inhospital inh  left join "
                                "T_Ihp_Balance ba on inh.id = ba.inid and ba.state = 0  where "
                                "inh.id=") +
                     m_sInid + QStringLiteral(" group by indate "),
                 &q) ||
        q.IsEmpty()) {
        m_bIsInit = false;
        return false;
    }
    m_sLastBalanceTime = q.FieldByName(QStringLiteral("lasttime"))->AsString().trimmed();
    // With no settlement yet the period starts at admission; m_sLastBalanceTime keeps the raw,
    // possibly empty value, which the checkout passes to BalanceGuardStatement.
    edtLastTime->setText(m_sLastBalanceTime.isEmpty()
                             ? q.FieldByName(QStringLiteral("indate"))->AsString().trimmed()
                             : m_sLastBalanceTime);
    // The server's clock is used for both times; only when its text fails to parse does the local
    // clock stand in.
    QDateTime today = QDateTime::fromString(q.FieldByName(QStringLiteral("today"))->AsString()
                                                .trimmed(),
                                            kTimeFmt);
    if (!today.isValid())
        today = QDateTime::currentDateTime();
    dtEDate->setDateTime(today);
    // A discharge fixes the settlement time; the discharge time stays editable unless the
    // fixed-out-date flow parameter is 1.
    dtEDate->setReadOnly(iOpt == 2);
    dtOutDate->setDateTime(today);
    dtOutDate->setEnabled(session->GetFlowParam(qel::params::kFlowOutDateFixed, 0) != 1);
    const bool loaded = setDgMessage();
    m_bIsInit = false;
    if (!loaded)
        return false;
    // Fills m_iYbState; the checks below treat -1 as a stay without insurance registration and 3
    // as one whose insurance side is settled.
    if (!ReadInsuranceState(this, m_sInid, m_iYbState))
        return false;
    // An interim settlement hides the pay panel and disables the interface settlement; a discharge
    // hides the period panel and info grid and disables the order upload.
    if (iOpt == 1) {
        resize(700, 700);
        SetFormCaption(QStringLiteral("中间结算"));
        setWindowTitle(QStringLiteral("中间结算"));
        act_Save->setText(QStringLiteral("结算"));
        btnSave->setText(QStringLiteral("结算"));
        pnlPay->setVisible(false);
        act_yb_check->setEnabled(false);
    } else {
        resize(900, 700);
        setWindowTitle(QStringLiteral("出院结账"));
        btnSave->setText(QStringLiteral("结账"));
        pnlTime->setVisible(false);
        DG->setVisible(false);
        act_yb_adviceAdd->setEnabled(false);
        cbbPrintDesign->clear();
        // Print formats come from code class 83; without m_codePri only code 1 is offered, and
        // code 1 is chosen when present, otherwise the first item.
        if (OpenSQL(QStringLiteral("select code id ,name from  v_bas_code_detail where classid = 83") +
                        (session->m_codePri ? QString() : QStringLiteral(" and code = 1")),
                    &q))
            for (q.First(); !q.Eof(); q.Next())
                cbbPrintDesign->addItem(q.FieldByName(QStringLiteral("name"))->AsString(),
                                        q.FieldByName(QStringLiteral("id"))->AsString().trimmed());
        cbbPrintDesign->setCurrentIndex(std::max(0, cbbPrintDesign->findData(QStringLiteral("1"))));
        // A discharge cannot go on without at least one configured pay type.
        if (!loadPayTypes())
            return false;
        // Row 0's pay-type box is filled with every pay type while handlers are muted, and
        // setRchEdt then puts the whole amount due into row 0.
        m_bIsInit = true;
        fillPayTypeBox(0);
        m_bIsInit = false;
        if (!setRchEdt())
            return false;
        // The print check box follows the local ZYAmtPrint setting, on when it is missing.
        chkPrint->setChecked(TqelParam::getLocalParam(QStringLiteral("ZYAmtPrint"),
                                                      QStringLiteral("1")) == QLatin1String("1"));
        if (!OpenSQL(QStringLiteral("select invoicetype, patienttype,InvoiceNo from "
                                    "t_ihp_inhospital where id =") +
                         m_sInid,
                     &q))
            return false;
        if (!q.IsEmpty()) {
            edInvoiceNo1->setText(q.FieldByName(QStringLiteral("InvoiceNo"))->AsString().trimmed());
            const QString format = q.FieldByName(QStringLiteral("invoicetype"))->AsString().trimmed();
            // The stay's stored invoice type, 1 or 2, picks the print format only when m_codePri
            // is set.
            if (session->m_codePri && (format == u"1" || format == u"2"))
                cbbPrintDesign->setCurrentIndex(std::max(0, cbbPrintDesign->findData(format)));
        }
        // The patient type is locked once the stay has a type and an insurance registration.
        if (!m_sPayType.isEmpty() && m_iYbState != -1)
            cbbPatype->setEnabled(false);
        // For states 2 and 3 the connector of the stay's type is opened: a result of 1 or 2 clears
        // m_isChkOk, which the checkout later refuses, and a result of 0 reads the insurance
        // amounts into the amounts due.
        if (m_iYbState == 2 || m_iYbState == 3) {
            const YbConnector yb = OpenYbConnector(m_sPayType);
            if (yb.result == 1 || yb.result == 2)
                m_isChkOk = false;
            // A connector that does not open or log in leaves the window without its amounts.
            if (yb.result == 0 && StartConnector(yb.conn) && !ReadInsuranceResult(yb.conn))
                return false;
        }
    }
    // Runs the balance check procedure for the stay and the settlement time; a failure stops the
    // window from opening for settlement.
    if (!CheckPatient())
        return false;
    // A discharge may owe audited arrears, which take over the first pay row.
    if (iOpt == 2)
        LoadArrearsPay();
    openDiscounts();
    if (OnMemberDiscount)
        OnMemberDiscount(this);
    SB->setPanelText(0, QStringLiteral("收费员：") + session->m_opterName);
    SetPrivilege();
    return true;
}

// Both info grids load the same InpatientInfo row; the field lambda tolerates missing or blank
// fields, giving "0" for the patient and bed ids and for the usable deposit, and an empty name.
bool TfCheckOutHospital::setDgMessage()
{
    TADOQuery q;
    if (!qel::sql::OpenTemplate(this, QStringLiteral("fInOutHospitalView"),
                                QStringLiteral("InpatientInfo"),
                                {{QStringLiteral("inid"), m_sInid}}, q) ||
        q.IsEmpty())
        return false;
    DgPay->LoadData(&q, true);
    DgPay->refreshData();
    DG->LoadData(&q, true);
    DG->refreshData();
    auto field = [&q](const QString &name, const QString &def) {
        const QString v = q.FieldByName(name) ? q.FieldByName(name)->AsString().trimmed() : QString();
        return v.isEmpty() ? def : v;
    };
    m_sPatientid = field(QStringLiteral("patientid"), QStringLiteral("0"));
    m_sBId = field(QStringLiteral("bedid"), QStringLiteral("0"));
    m_sUsableamt = field(QStringLiteral("可用押金"), QStringLiteral("0"));
    m_sPatientName = field(QStringLiteral("姓    名"), QString());
    return initPgSG();
}

// The shared lambda opens a grid's dictionary only once, picks the resource SQL by code and
// application, binds inid and, for a period, sdate and edate, and fails on empty SQL; the && chain
// stops at the first grid that fails.
bool TfCheckOutHospital::initPgSG()
{
    TqelParam *session = GetQelParam();
    auto open = [&](TkivInputGrid *grid, const QString &dict, const QString &code,
                    const QString &app, bool period) {
        if (!grid->IsDictLoaded() && !grid->OpenDict(GetDataDictSQL(dict, true)))
            return false;
        if (!session->setSqlAppCode(code, app))
            return false;
        session->qelResSql()->AddParam(QStringLiteral("inid"), m_sInid, qelStrQuoted);
        if (period) {
            session->qelResSql()->AddParam(QStringLiteral("sdate"), edtLastTime->text(),
                                           qelStrQuoted);
            session->qelResSql()->AddParam(QStringLiteral("edate"), settlementTime(), qelStrQuoted);
        }
        const QString sql = session->qelResSql()->getsql();
        return !sql.isEmpty() && grid->OpenData(sql);
    };
    // Only an interim settlement limits the fee list and summary to the period from edtLastTime to
    // the settlement time; the deposit list always covers the whole stay.
    const bool period = m_iOpt == 1;
    return open(SGList, QStringLiteral("T_Ihp_FeeList"), QStringLiteral("T_Ihp_FeeList"),
                QStringLiteral("BalanceAcount"), period) &&
           open(SGSummary, QStringLiteral("T_Ihp_FeeSummary"), QStringLiteral("T_Ihp_FeeSummary"),
                QStringLiteral("BalanceAcount"), period) &&
           open(SGDeposit, QStringLiteral("accountlist"), QStringLiteral("accountlist"),
                QStringLiteral("BalanceView"), false);
}

// Reads (code, name) pairs from the fmIhpCheckOutPayFlag resource SQL into m_payTypes; an empty
// result counts as failure.
bool TfCheckOutHospital::loadPayTypes()
{
    TqelParam *session = GetQelParam();
    m_payTypes.clear();
    if (!session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fmIhpCheckOutPayFlag")))
        return false;
    const QString sql = session->qelResSql()->getsql();
    TADOQuery q;
    if (sql.isEmpty() || !OpenSQL(sql, &q))
        return false;
    for (q.First(); !q.Eof(); q.Next())
        m_payTypes.append({q.FieldByName(QStringLiteral("code"))->AsString().trimmed(),
                           q.FieldByName(QStringLiteral("name"))->AsString().trimmed()});
    return !m_payTypes.isEmpty();
}

void TfCheckOutHospital::fillPayTypeBox(int row)
{
    // A pay type is chosen once: each row offers what the rows above left.
    QStringList above;
    for (int i = 0; i < row; ++i)
        above << btepaytype[i]->currentData().toString();
    QComboBox *box = btepaytype[row];
    box->clear();
    for (const auto &[code, name] : m_payTypes)
        if (!above.contains(code))
            box->addItem(name, code);
    box->setCurrentIndex(box->count() ? 0 : -1);
}

Currency TfCheckOutHospital::amountOf(int row) const
{
    return moneyOf(edtpay[row]->text());
}

// m_bPayChanging is raised so that FillCashPay ignores the text this call writes.
void TfCheckOutHospital::setAmount(int row, Currency amount)
{
    m_bPayChanging = true;
    edtpay[row]->setText(MoneyText(amount));
    m_bPayChanging = false;
}

// Row 0 is always included, even while the pay panel is hidden; rows 1 and 2 only when not
// explicitly hidden, and isHidden works before the window is shown, when isVisible would still be
// false.
QList<PayRow> TfCheckOutHospital::shownPayRows() const
{
    QList<PayRow> rows;
    for (int i = 0; i < 3; ++i)
        if (i == 0 || !payRow[i]->isHidden())
            rows.append({btepaytype[i]->currentData().toString(), btepaytype[i]->currentText(),
                         amountOf(i)});
    return rows;
}

// Reads the stay's totals from the rchedt template and has ComputeSettlementDue derive the paid
// amount, round-off and amount due from fee, discount, deposit, prior settlements and the
// insurance shares, under the cash-rounding system parameters; the results fill the labels, the
// cash field and the pay rows.
bool TfCheckOutHospital::setRchEdt()
{
    TADOQuery q;
    if (!qel::sql::OpenTemplate(this, QStringLiteral("chkOutHp"), QStringLiteral("rchedt"),
                                {{QStringLiteral("inid"), m_sInid}}, q) ||
        q.IsEmpty())
        return false;
    auto money = [&q](const QString &name) {
        return q.FieldByName(name) ? moneyOf(q.FieldByName(name)->AsString()) : Currency();
    };
    m_dDeposit = money(QStringLiteral("全部押金"));
    m_sRtamt = money(QStringLiteral("应收金额"));
    m_dDiscount = money(QStringLiteral("优惠金额"));
    m_dSettled = money(QStringLiteral("已结金额"));
    // Confirmed discounts can be put back.
    act_FavorCancel->setEnabled(m_dDiscount != Currency());
    TqelParam *session = GetQelParam();
    const SettlementDue d =
        ComputeSettlementDue({m_sRtamt, m_dDiscount, m_dDeposit, m_dSettled, m_dYbAmt + m_dYyAmt},
                             session->getSysParam(qel::params::kSysCashRounding),
                             session->getSysParam(qel::params::kSysCashRoundingDirection));
    m_sRealamt = d.paid;
    m_sMLamt = d.roundOff;
    m_sRealPayamt = d.due;
    lblInpreamt->setText(MoneyText(m_dDeposit));
    lblRtAmt->setText(MoneyText(m_sRtamt));
    lblDisAmt->setText(MoneyText(m_dDiscount));
    lblDoneAmt->setText(MoneyText(m_dSettled));
    lblRealAmt->setText(MoneyText(d.paid));
    lblMlAmt->setText(MoneyText(d.roundOff));
    lblInamt->setText(MoneyText(money(QStringLiteral("实际费用")) - d.roundOff));
    lblRealPayAmt->setText(MoneyText(d.due));
    m_bIsInit = true;
    edtCheckamt->setText(MoneyText(d.due));
    m_bIsInit = false;
    GetOddChange();
    // With a normal first row, the whole amount due goes into row 0, any other shown rows are
    // zeroed, and the call returns true. With arrears in row 0, row 1 gets the rest, e.g. due
    // 500.00 with 200.00 owed gives 300.00, and the call returns false.
    if (btepaytype[0]->currentData().toString() != QLatin1String(kPayArrears)) {
        setAmount(0, d.due);
        for (int i = 1; i < 3; ++i)
            if (!payRow[i]->isHidden())
                setAmount(i, Currency());
        return true;
    }
    if (!payRow[1]->isHidden())
        setAmount(1, d.due - amountOf(0));
    return false;
}

Currency TfCheckOutHospital::payNow() const
{
    // Arrears are owed, not tendered: the cash covers the rest.
    if (btepaytype[0]->currentData().toString() == QLatin1String(kPayArrears))
        return m_sRealPayamt - amountOf(0);
    return m_sRealPayamt;
}

void TfCheckOutHospital::GetOddChange()
{
    // Cash below the amount payable now marks the field with a hint; ChangeText shapes the change
    // shown from the cash and that amount.
    const Currency cash = moneyOf(edtCheckamt->text());
    const bool short_ = cash < payNow();
    markError(edtCheckamt, short_, QStringLiteral("收银金额不能小于应付金额"));
    lbloddchangeamt->setText(ChangeText(cash, payNow()));
}

// Does nothing while setAmount or initialisation writes the fields, or when the no-cash-fill flow
// parameter is 1; otherwise CashFill may name another row and amount to balance the rows against
// the amount due.
void TfCheckOutHospital::FillCashPay(int changedRow)
{
    if (m_bPayChanging || m_bIsInit ||
        GetQelParam()->GetFlowParam(qel::params::kFlowNoCashFill, 0) == 1)
        return;
    const auto fill = CashFill(shownPayRows(), amountOf(changedRow), m_sRealPayamt);
    // A fill aimed at the row being typed in is ignored, so the user's own entry is never
    // overwritten.
    if (fill && fill->first != changedRow)
        setAmount(fill->first, fill->second);
}

// Runs when a pay amount field loses focus: an amount above 1,000,000 is rejected to zero with a
// hint and a red mark (exactly 1,000,000 passes); any other amount clears the mark and is
// rewritten in money format.
void TfCheckOutHospital::leaveAmount(int row)
{
    const Currency amount = amountOf(row);
    if (amount > Currency::fromInt(1000000)) {
        ShowHintMessage(kMillion, true);
        setAmount(row, Currency());
        markError(edtpay[row], true, kMillion);
        return;
    }
    markError(edtpay[row], false);
    setAmount(row, amount);
}

void TfCheckOutHospital::addPayRow()
{
    // The first hidden of rows 1 and 2 is shown next; with both shown, nothing happens.
    int row = payRow[1]->isHidden() ? 1 : payRow[2]->isHidden() ? 2 : -1;
    if (row < 0)
        return;
    payRow[row]->setVisible(true);
    // Only the last shown row keeps its "-" button: adding row 2 hides row 1's, so rows are
    // removed from the bottom.
    btnDelPay2->setVisible(row == 1);
    fillPayTypeBox(row);
    Currency above;
    for (int i = 0; i < row; ++i)
        above += amountOf(i);
    // The new row gets what the rows above leave of the amount due, e.g. 500.00 due with 300.00 in
    // row 0 puts 200.00 in row 1.
    setAmount(row, m_sRealPayamt - above);
}

void TfCheckOutHospital::removePayRow(int row)
{
    // Removing row 1 while row 2 is shown moves row 2's pay type and amount up into row 1 and
    // hides row 2 instead, keeping the shown rows contiguous; a type no longer offered falls back
    // to the first item.
    if (row == 1 && !payRow[2]->isHidden()) {
        const QString code = btepaytype[2]->currentData().toString();
        const Currency amount = amountOf(2);
        fillPayTypeBox(1);
        btepaytype[1]->setCurrentIndex(std::max(0, btepaytype[1]->findData(code)));
        setAmount(1, amount);
        row = 2;
    }
    payRow[row]->setVisible(false);
    setAmount(row, Currency());
    btnDelPay2->setVisible(true);
}

void TfCheckOutHospital::patientTypeChanged()
{
    // Skipped while code sets the box, which includes the revert below.
    if (m_bIsInit)
        return;
    const QString chosen = cbbPatype->currentData().toString();
    // In a discharge with an insurance registration, a new type needs a Yes; No, the default
    // button, or a missing AppPara puts the old index back while handlers are muted.
    if (m_iOpt == 2 && m_iYbState != -1 && chosen != m_sPayType) {
        TAppPara *para = GetAppPara();
        if (!para || para->qelMessageBox(QStringLiteral("请先撤销医保信息，再修改病人性质\r是：修改；否：取消"),
                                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            m_bIsInit = true;
            cbbPatype->setCurrentIndex(m_iPatypeIndex);
            m_bIsInit = false;
            return;
        }
    }
    TqelParam *session = GetQelParam();
    // Outside an interim settlement, a changed type under either repricing flow parameter asks for
    // the prescriptions to be changed; the change itself is written only at checkout.
    if (m_iOpt != 1 && chosen != m_sPayType &&
        (session->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) != 0 ||
         session->GetFlowParam(qel::params::kFlowPatientTypeItems, 0) != 0))
        ShowHintMessage(QStringLiteral("病人性质已改变 请重新修改处方"));
}

bool TfCheckOutHospital::CheckPatient(TStringList *sqls)
{
    // The call text comes from the stay, the settlement time and the option; an empty call fails,
    // and any statements list given is passed on to exeCommProc.
    const QString call = CheckBalanceCall(m_sInid, settlementTime(), m_iOpt);
    return !call.isEmpty() && exeCommProc(call, true, sqls);
}

bool TfCheckOutHospital::LoadArrearsPay()
{
    TADOQuery q;
    m_arrears.clear();
    // Only audited (state 1) arrears of type 2 with cyjz 0 are loaded, in id order, as (id,
    // amount) pairs that the checkout later marks.
    if (!OpenSQL(QStringLiteral("select arr.id arrid, isnull(arr.arramt,0) arramt from "
                                "t_cli_arrearage arr where arr.recipeid=") +
                     m_sInid +
                     QStringLiteral(" and arr.state=1 and arr.rrtype= 2 and arr.cyjz = 0 "
                                    "order by arr.id"),
                 &q))
        return false;
    for (q.First(); !q.Eof(); q.Next())
        m_arrears.append({q.FieldByName(QStringLiteral("arrid"))->AsString().trimmed(),
                          moneyOf(q.FieldByName(QStringLiteral("arramt"))->AsString())});
    const Currency total = ArrearsTotal(m_arrears);
    // Arrears totalling zero are dropped and leave the pay rows as they are.
    if (total == Currency()) {
        m_arrears.clear();
        return true;
    }
    m_bIsInit = true;
    // Row 0 is locked to the arrears pay type, under its configured name or a fixed caption when
    // no such type is configured, and holds the total; row 1 is shown with the rest, e.g. 500.00
    // due and 200.00 owed gives 300.00.
    btepaytype[0]->clear();
    for (const auto &[code, name] : m_payTypes)
        if (code == QLatin1String(kPayArrears))
            btepaytype[0]->addItem(name, code);
    if (btepaytype[0]->count() == 0)
        btepaytype[0]->addItem(QStringLiteral("欠款"), QString::fromLatin1(kPayArrears));
    m_bIsInit = false;
    setAmount(0, total);
    btepaytype[0]->setEnabled(false);
    edtpay[0]->setReadOnly(true);
    payRow[1]->setVisible(true);
    fillPayTypeBox(1);
    setAmount(1, m_sRealPayamt - total);
    GetOddChange();
    return true;
}

bool TfCheckOutHospital::CheckArrearage()
{
    TADOQuery q;
    // Any unaudited (state 0) arrears of the stay block the checkout, as does an arrears row
    // larger than the amount due.
    if (!OpenSQL(QStringLiteral("select count(*) uncheck  from t_cli_arrearage arr  where "
                                "arr.state=0    and arr.rrtype= 2     and arr.cyjz = 0     and "
                                "recipeid = ") +
                     m_sInid,
                 &q))
        return false;
    if (!q.IsEmpty() && q.FieldByName(QStringLiteral("uncheck"))->AsString().trimmed() != u"0") {
        ShowHintMessage(QStringLiteral("还有未审核的欠款，不能结账"), true);
        return false;
    }
    if (btepaytype[0]->currentData().toString() == QLatin1String(kPayArrears) &&
        amountOf(0) > m_sRealPayamt) {
        ShowHintMessage(QStringLiteral("欠款金额不能大于应缴金额"), true);
        return false;
    }
    return true;
}

bool TfCheckOutHospital::ExecOutCheck()
{
    // Needs a stay; the out-check call is built from the discharge time and the stay id.
    if (m_sInid.isEmpty()) {
        ShowHintMessage(QStringLiteral("未检测到病人信息"), true);
        return false;
    }
    return exeCommProc(OutCheckCall(outTime(), m_sInid), false);
}

QString TfCheckOutHospital::getSignUnit()
{
    TADOQuery q;
    // A patient id that RowId rejects is looked up as 0; a failed or empty lookup gives an empty
    // unit.
    if (!OpenSQL(QStringLiteral("select signedunitid from T_Cli_Patient where id = ") +
                     QString::number(RowId(m_sPatientid).value_or(0)),
                 &q) ||
        q.IsEmpty())
        return QString();
    return q.FieldByName(QStringLiteral("signedunitid"))->AsString().trimmed();
}

// Appends one payment record statement per nonzero amount: each shown pay row as type 3, and the
// insurance fund and hospital shares as type 4. Each record takes its own key id and list code,
// and a missing code or failed column setup stops with false.
bool TfCheckOutHospital::getPaymentSql(TStringList &sqls)
{
    const QString sql = QStringLiteral("select pat.id patientid,crd.id cardid,crd.cardno,"
                                       "isnull(pat.cliamt, 0) cashmt from t_cli_patient pat left "
                                       "join t_bas_card crd on pat.cardno = crd.cardno left join "
                                       "t_ihp_inhospital ihp on ihp.patientid = pat.id where "
                                       "ihp.id= ") +
                        m_sInid;
    TADOQuery q;
    if (!OpenSQL(sql, &q)) {
        ShowHintMessage(QStringLiteral("执行sql消息'") + sql + QStringLiteral("'失败"), true);
        return false;
    }
    const QString cardNo =
        q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("cardno"))->AsString().trimmed();
    struct Candidate {
        QString code;
        Currency amount;
        QString type;
    };
    QList<Candidate> candidates;
    for (const PayRow &r : shownPayRows())
        candidates.append({r.code, r.amount, QStringLiteral("3")});
    // A positive insurance or hospital share needs the pay flag ReadInsuranceResult read for it.
    if (m_dYbAmt > Currency() && m_sYbPayFlag.isEmpty()) {
        ShowHintMessage(QStringLiteral("医保支付方式不能为空"), true);
        return false;
    }
    if (m_dYyAmt > Currency() && m_sYyPayFlag.isEmpty()) {
        ShowHintMessage(QStringLiteral("医院支付方式不能为空"), true);
        return false;
    }
    candidates.append({m_sYbPayFlag, m_dYbAmt, QStringLiteral("4")});
    candidates.append({m_sYyPayFlag, m_dYyAmt, QStringLiteral("4")});
    TqelParam *session = GetQelParam();
    const QString optdate = session->getSrcDateTime(false, true);
    const QString unit = getSignUnit();
    for (const Candidate &c : candidates) {
        // Amounts within fromRaw(10) of zero on either side add no record.
        if (c.amount <= Currency::fromRaw(10) && c.amount >= Currency::fromRaw(-10))
            continue;
        const bool card = c.code == QLatin1String(kPayMemberCard);
        // A card gift is handled as one only when m_config80 is 1, which the checkout reads just
        // before calling this.
        const bool gift = c.code == QLatin1String(kPayCardGift) && m_config80 == 1;
        // For a gift the card dialog receives the amount as the donated amount and a zero charge;
        // otherwise the amount is the charge.
        m_fReadCard->m_dAmt = gift ? Currency() : c.amount;
        m_fReadCard->m_dAonateAmt = gift ? c.amount : Currency();
        if ((card || gift) && !m_fReadCard->checkCardNO(m_sPatientid, cardNo, false))
            return false;
        const QString code = session->genListCode(QString::number(kSettlementRule), false);
        if (code.isEmpty()) {
            ShowHintMessage(QStringLiteral("生成缴款单号错误"), true);
            return false;
        }
        TResSql res;
        if (!SetPaymentColumns(res, {QString::number(GetAppPara()->GetKeyID()), m_sPatientid,
                                     m_sInid, code, c.type, unit, session->m_opterID, optdate}))
            return false;
        // Card payments get their statements from the card dialog, which fills them from res;
        // every other pay type becomes a plain insert with its pay flag and amount.
        if (card || gift) {
            if (!m_fReadCard->GetCardMoneySql(sqls, &res, false))
                return false;
            continue;
        }
        res.AddParam(QStringLiteral("payflag"), c.code, qelStrQuoted);
        res.AddParam(QStringLiteral("amount"), MoneyText(c.amount), qelStrQuoted);
        const QString insert = res.getInsert(false);
        if (insert.isEmpty())
            return false;
        sqls.Add(insert);
    }
    return true;
}

bool TfCheckOutHospital::insuranceSettled()
{
    // A stay without registration passes; any other state than 3 means the insurance side is not
    // settled yet.
    if (m_iYbState == -1)
        return true;
    if (m_iYbState != 3) {
        ShowHintMessage(QStringLiteral("病人医保处方未结算"), true);
        return false;
    }
    // Rereads the insurance result through a freshly started connector; a total mismatch recorded
    // in m_flag still blocks.
    const YbConnector yb = OpenYbConnector(cbbPatype->currentData().toString());
    if (yb.result != 0 || !StartConnector(yb.conn) || !ReadInsuranceResult(yb.conn))
        return false;
    if (!m_flag) {
        ShowHintMessage(QStringLiteral("金额与医保返回总金额不相等，可能是医保处方没有完全上传，"
                                       "无法继续结账"),
                        true);
        return false;
    }
    return true;
}

// Reads the reimbursement and burden pay flags and the fund and hospital amounts; each amount
// label is shown only when its amount is positive.
bool TfCheckOutHospital::ReadInsuranceResult(TConnector *conn)
{
    if (!conn || !OperationSucceeded(kYbResult, StayOperation(conn, kYbResult, m_sInid)))
        return false;
    m_sYbPayFlag = conn->GetValue(QStringLiteral("报销")).trimmed();
    m_sYyPayFlag = conn->GetValue(QStringLiteral("负担")).trimmed();
    const InsuranceAmounts a = ReadInsuranceAmounts(conn->GetResult());
    lblybzfje->setText(MoneyText(a.fund));
    showAmount(lblybzfje, a.fund > Currency());
    lblyyzfje->setText(MoneyText(a.hospital));
    showAmount(lblyyzfje, a.hospital > Currency());
    // A total that does not match the fee less the discount sets m_flag false yet returns true:
    // the read itself succeeded, and the checkout refuses later on m_flag.
    if (!InsuranceTotalMatches(m_sRtamt - m_dDiscount, a)) {
        m_flag = false;
        return true;
    }
    m_flag = true;
    m_dYbAmt = a.fund;
    m_dYyAmt = a.hospital;
    // On a match the insurance shares are stored and the amounts due recomputed, so setRchEdt
    // leaves only the rest to be paid in cash.
    setRchEdt();
    return true;
}

// Runs one connector operation for the stay and shows its success text when there is one; a failed
// operation returns false.
bool TfCheckOutHospital::runStep(TConnector *conn, int operation, const QString &name)
{
    if (!OperationSucceeded(operation, StayOperation(conn, operation, m_sInid)))
        return false;
    const QString text = OperationSuccessText(operation, name);
    if (!text.isEmpty())
        ShowHintMessage(text);
    return true;
}

// Runs the interface settlement as a chain: registration when the stay has none, then upload,
// settle and confirm, each step ending the chain when it fails; the state is reread after
// registration and at the end, when the patient type is locked and the amounts reread.
void TfCheckOutHospital::act_yb_checkExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_yb_check);
    if (lock.Skipped() || m_sInid.isEmpty() || cbbPatype->currentData().toString().isEmpty())
        return;
    if (!ReadInsuranceState(this, m_sInid, m_iYbState))
        return;
    const InsuranceRefusal refusal = InsuranceStateRefusal(InsuranceAction::InterfaceSettle,
                                                           m_iYbState, 1);
    if (refusal.refused) {
        if (!refusal.message.isEmpty())
            ShowHintMessage(refusal.message, true);
        return;
    }
    const YbConnector yb = OpenYbConnector(cbbPatype->currentData().toString());
    // A result of -1 means the patient type is not an insurance type; any other nonzero result
    // clears m_isChkOk, and only result 2 is reported as an unconfigured interface.
    if (yb.result == -1) {
        ShowHintMessage(QStringLiteral("请确认该病人是否为医(农)保病人"), true);
        return;
    }
    if (yb.result != 0) {
        m_isChkOk = false;
        if (yb.result == 2)
            ShowHintMessage(yb.name + QStringLiteral("接口未配置！"), true);
        return;
    }
    if (!StartConnectorOrSay(this, yb.conn))
        return;
    // A registered stay skips the registration.
    if (m_iYbState == -1 && !runStep(yb.conn, kYbRegister, yb.name))
        return;
    ReadInsuranceState(this, m_sInid, m_iYbState);
    // Stage 2 of the refusal check runs on the state read after registration, before anything is
    // uploaded.
    const InsuranceRefusal upload = InsuranceStateRefusal(InsuranceAction::InterfaceSettle,
                                                          m_iYbState, 2);
    if (upload.refused) {
        ShowHintMessage(upload.message, true);
        return;
    }
    if (!runStep(yb.conn, kYbUpload, yb.name) || !runStep(yb.conn, kYbSettle, yb.name) ||
        !runStep(yb.conn, kYbConfirm, yb.name))
        return;
    ReadInsuranceState(this, m_sInid, m_iYbState);
    if (m_iYbState != -1)
        cbbPatype->setEnabled(false);
    ReadInsuranceResult(yb.conn);
}

// Uploads the orders only, after the state allows it and the connector starts; result 1 tells the
// user to use insurance billing or undo the insurance data.
void TfCheckOutHospital::act_yb_adviceAddExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_yb_adviceAdd);
    if (lock.Skipped() || m_sInid.isEmpty() || !ReadInsuranceState(this, m_sInid, m_iYbState))
        return;
    const InsuranceRefusal refusal = InsuranceStateRefusal(InsuranceAction::Upload, m_iYbState);
    if (refusal.refused) {
        if (!refusal.message.isEmpty())
            ShowHintMessage(refusal.message);
        return;
    }
    const YbConnector yb = OpenYbConnector(cbbPatype->currentData().toString());
    if (yb.result == -1)
        return;
    if (yb.result == 1) {
        ShowHintMessage(QStringLiteral("医保病人请用医保收费或撤销医保数据"));
        return;
    }
    if (yb.result == 2) {
        ShowHintMessage(yb.name + QStringLiteral("接口未配置！"), true);
        return;
    }
    if (!StartConnectorOrSay(this, yb.conn))
        return;
    runStep(yb.conn, kYbUpload, yb.name);
}

void TfCheckOutHospital::actQKExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, actQK);
    if (lock.Skipped())
        return;
    if (m_sInid.isEmpty()) {
        ShowHintMessage(QStringLiteral("该病人无法申请欠款"), true);
        return;
    }
    // Arrears may be applied for only without insurance or after its settlement, and only when at
    // least fromRaw(1) is due.
    if (m_iYbState != -1 && m_iYbState != 3) {
        ShowHintMessage(QStringLiteral("医农保病人请先结算"));
        return;
    }
    if (m_sRealPayamt < Currency::fromRaw(1)) {
        ShowHintMessage(QStringLiteral("当前病人不用额外缴纳费用，不需要申请欠款"));
        return;
    }
    // The dialog gets the stay and the amount due; when it reports m_isOK, the new arrears are
    // loaded into the pay rows.
    TfIhpArrearage arrears;
    if (!arrears.initFm(1, m_sInid, MoneyText(m_sRealPayamt)))
        return;
    ShowModalDialog(&arrears);
    if (arrears.m_isOK)
        LoadArrearsPay();
}

// Checks run first: stay state, insurance total match, insurance state, the discharge-only checks,
// arrears, the balance check and unsaved discounts. Nothing is committed until the single TransSQL
// call near the end.
void TfCheckOutHospital::ac_Ihp_CheackOutExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || m_sInid.isEmpty())
        return;
    if (!CheckInHospitalState(m_sInid, 2))
        return;
    if (!m_flag) {
        ShowHintMessage(QStringLiteral("金额与医保返回总金额不相等，可能是医保处方没有完全上传，"
                                       "无法继续结账"),
                        true);
        return;
    }
    if (!ReadInsuranceState(this, m_sInid, m_iYbState))
        return;
    const QString patientType = cbbPatype->currentData().toString();
    // A discharge also needs an insurance-capable window, a chosen patient type and a settled or
    // absent insurance registration.
    if (m_iOpt == 2) {
        if (!m_isChkOk) {
            ShowHintMessage(QStringLiteral("只有医保窗口才能报销，请确认本机是否配置医保信息"), true);
            return;
        }
        if (patientType.isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择病人性质"), true);
            return;
        }
        if (m_iYbState != 3 && m_iYbState != -1) {
            ShowHintMessage(QStringLiteral("医保病人未结算不能结账出院"), true);
            return;
        }
        // A stay without registration whose type has a working (0) or unconfigured (2) connector
        // has to go through insurance settlement first.
        if (m_iYbState == -1) {
            const YbConnector yb = OpenYbConnector(patientType);
            if (yb.result == 0 || yb.result == 2) {
                ShowHintMessage(yb.name + QStringLiteral("病人请调用医保结算再结账！"), true);
                return;
            }
        }
    }
    if (!insuranceSettled() || !CheckArrearage() || !CheckPatient() || !CheckUnsavedDiscount())
        return;
    TqelParam *session = GetQelParam();
    // Read here because getPaymentSql, called later in this method, uses it to decide card gifts.
    m_config80 = session->GetFlowParam(qel::params::kFlowUndoOutRefundsCard, 0);
    if (m_iOpt == 2 && !ExecOutCheck())
        return;
    const Currency cash = moneyOf(edtCheckamt->text());
    // E.g. 1000.00 cash against 950.00 payable gives 50.00 change; a negative change stops a
    // discharge.
    const Currency change = cash - payNow();
    if (m_iOpt == 2 && change < Currency()) {
        ShowFormErrors(QStringLiteral("收银金额不能小于应付金额"));
        return;
    }
    // Statements are gathered in order, guards first, and run together by TransSQL, so a step that
    // fails before that call writes none of them.
    m_sqlList->Clear();
    // The rules again inside the transaction: a second cashier, or a second press, finds
    // the stay closed or a newer settlement and the whole write rolls back.
    m_sqlList->Add(StayGuardStatement(m_sInid, 2));
    m_sqlList->Add(BalanceGuardStatement(m_sInid, m_sLastBalanceTime));
    // The settlement number comes from the settlement rule; an empty number aborts before anything
    // is written.
    const QString code = session->genListCode(QString::number(kSettlementRule), false);
    if (code.isEmpty()) {
        ShowHintMessage(QStringLiteral("生成结算单号错误"), true);
        return;
    }
    const QString optdate = session->getSrcDateTime(false, true);
    BalanceRecord record;
    record.id = QString::number(GetAppPara()->GetKeyID());
    record.patientid = m_sPatientid;
    record.inid = m_sInid;
    record.code = code;
    // The record's type is 1 for a discharge and 0 for an interim settlement.
    record.type = m_iOpt == 2 ? 1 : 0;
    if (m_iOpt == 1) {
        Currency fees;
        // Sums realamt over the list grid's data rows, from FixedRows up to GetUseRowCount, which
        // in an interim settlement hold only the period's lines.
        for (int row = SGList->FixedRows(); row < SGList->GetUseRowCount(); ++row)
            fees += moneyOf(SGList->GetValue(QStringLiteral("realamt"), QString(), row));
        // A lump sum booked as discount lines (flow parameter 61) is not in the fee list,
        // but its lines of the period lower what the period cost.
        TADOQuery booked;
        // Period bounds match the grids: after the last settlement time and up to the settlement
        // time, inclusive of the latter.
        if (!OpenSQL(QStringLiteral("select isnull(sum(realamt), 0) amount from "
                                    "T_Ihp_Advice_Exe where state = 1 and sflag = 9 and inid = ") +
                         m_sInid + QStringLiteral(" and coalesce(chargetime, opttime) > ") +
                         SqlQuoted(edtLastTime->text()) +
                         QStringLiteral(" and coalesce(chargetime, opttime) <= ") +
                         SqlQuoted(settlementTime()),
                     &booked))
            return;
        if (!booked.IsEmpty())
            fees += moneyOf(booked.FieldByName(QStringLiteral("amount"))->AsString());
        record.deposit = moneyOf(m_sUsableamt);
        // E.g. list rows 120.50 and 30.25 with booked lines of -20.00 give fees of 130.75, rounded
        // to two decimals.
        record.fees = fees.rounded(2);
    } else {
        // A discharge records the total deposit, the paid amount and the round-off computed by
        // setRchEdt.
        record.deposit = m_dDeposit;
        record.fees = m_sRealamt;
        record.roundOff = m_sMLamt;
    }
    record.balancetime = settlementTime();
    record.opterid = session->m_opterID;
    record.optdate = optdate;
    const QString insert = BalanceRecordInsert(record);
    if (insert.isEmpty())
        return;
    m_sqlList->Add(insert);
    if (m_iOpt == 2) {
        // The shown pay rows have to add up to the amount due; a mismatch marks the first row and
        // stops.
        if (!PayRowsMatchDue(shownPayRows(), m_sRealPayamt)) {
            ShowHintMessage(QStringLiteral("应缴金额与结账金额不相等，请再次确认"), true);
            markError(edtpay[0], true, QStringLiteral("应缴金额与结账金额不相等"));
            return;
        }
        markError(edtpay[0], false);
        if (!getPaymentSql(*m_sqlList))
            return;
        // Closing statements carry the round-off, the cash, the change and the discharge time.
        for (const QString &s : CloseStayStatements(m_sInid, m_sMLamt, cash, change, outTime()))
            m_sqlList->Add(s);
        // The bed is freed only when WaitOutBedNull returns false and FreeBedStatement gives a
        // statement.
        if (!WaitOutBedNull()) {
            const QString bed = FreeBedStatement(m_sBId, m_sInid);
            if (!bed.isEmpty())
                m_sqlList->Add(bed);
        }
        TADOQuery q;
        if (!OpenSQL(QStringLiteral("select  inh.patientid,isnull(inh.inamt,0)inamt from "
                                    "t_ihp_inhospital inh where inh.id = ") +
                         m_sInid,
                     &q) ||
            q.IsEmpty())
            return;
        // Points are computed from the stay's patient and its inamt; an empty call adds nothing.
        const QString points = IntegralCall(
            q.FieldByName(QStringLiteral("patientid"))->AsString().trimmed(),
            moneyOf(q.FieldByName(QStringLiteral("inamt"))->AsString()));
        if (!points.isEmpty())
            m_sqlList->Add(points);
        m_sqlList->Add(SetAccountCall(m_sInid));
        // Arrears are marked only when the first row pays by arrears, using the ids LoadArrearsPay
        // kept.
        if (btepaytype[0]->currentData().toString() == QLatin1String(kPayArrears))
            for (const QString &s : MarkArrearsStatements(m_sInid, m_arrears))
                m_sqlList->Add(s);
    }
    // The chosen patient type is written in both modes; an empty statement is left out.
    const QString type = PatientTypeStatement(m_sInid, patientType);
    if (!type.isEmpty())
        m_sqlList->Add(type);
    // The invoice number is written only when its panel is shown and the field is not blank.
    if (!pnlInvoice->isHidden() && !edInvoiceNo1->text().trimmed().isEmpty())
        m_sqlList->Add(InvoiceNoStatement(m_sInid, edInvoiceNo1->text().trimmed()));
    // A type change under either repricing parameter is logged into m_sqlList, so the log commits
    // or rolls back with the settlement.
    if ((session->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1 ||
         session->GetFlowParam(qel::params::kFlowPatientTypeItems, 0) == 1) &&
        patientType != m_sPayType)
        SetLogByDB(windowTitle() + QStringLiteral("【(住院ID:") + m_sInid +
                       QStringLiteral(")】病人性质由[") + m_sPatienttypeName +
                       QStringLiteral("]改成[") + cbbPatype->currentText() + QLatin1Char(']'),
                   QString::number(m_iPrivilegeID), m_sqlList.get());
    // On failure m_isOK stays false and the window stays open.
    if (!TransSQL(*m_sqlList))
        return;
    m_isOK = true;
    if (m_iOpt == 2) {
        // After a discharge, a short message of kind 7 goes out, and printing, when checked, uses
        // mode 1 (preview) when the local ZYAmtPrintPreview setting is "1" or missing, otherwise
        // mode 2.
        setShortMessage(m_sInid, QStringLiteral("7"));
        ShowHintMessage(QStringLiteral("出院结账成功"));
        SetLogByDB(m_sPatientName + QStringLiteral(" 出院结账成功"), m_sInid);
        if (chkPrint->isChecked())
            setPrint(TqelParam::getLocalParam(QStringLiteral("ZYAmtPrintPreview"),
                                              QStringLiteral("1")) == QLatin1String("1")
                         ? 1
                         : 2);
    } else {
        ShowHintMessage(QStringLiteral("中间结算成功"));
        SetLogByDB(m_sPatientName + QStringLiteral(" 中间结算成功"), m_sInid);
    }
    // Both modes send the Ihp TCP message and close the window with modal result 1.
    session->SendTCPMess(QStringLiteral("Ihp"), QStringLiteral("8040101"), true);
    setModalResult(1);
}

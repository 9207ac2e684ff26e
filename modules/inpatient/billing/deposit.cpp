/*
 * Records one cash deposit or deposit refund for an inpatient stay. initFm takes the stay id, then
 * fills the patient grid, the usable balance and the suggested amount, and loads the pay-type grid
 * for the chosen direction. amountsChanged keeps the total, its written form and the generated
 * memo in step with the typed amounts. The save runs CheckFMErr and a confirmation, then settles
 * any scan-code payments. It builds one SQL list: the server check, one payment row per non-zero
 * amount under a shared receipt number, the card rows and the account refresh. That list is
 * written by one of four paths, depending on direction and scan payment.
 */
#include "modules/inpatient/billing/deposit.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "framework/report_functions.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/billing/payments/pay_base.h"
#include "modules/inpatient/billing/shared/scan_pay_record.h"
#include "modules/inpatient/billing/shared/third_party_pay.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/radio_group.h"
#include "modules/shared/baseforms/read_card.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// Pay-type codes compared with the grid's "code" column: card rows are written by TfReadCard, and
// the two scan codes go through the third-party payment service.
const QString kCardPay = QStringLiteral("3");
const QString kWeChatPay = QStringLiteral("101");
const QString kAlipayPay = QStringLiteral("102");
// Shown, and set as the cell error, when CheckFMErr meets an amount that ParseDepositAmount
// rejects.
const QString kBadAmount = QStringLiteral("数据不合法，必须为正的数字金额");

// The stay's patient with the member card and outpatient prepaid balance.
QString patientCardSql(const QString &inid)
{
    // The stay id is appended unquoted, so it must already be numeric; cashmt falls back to 0 when
    // the patient has no outpatient balance. The save reads cardno from it and CliTurntoIhp reads
    // cashmt.
    return QStringLiteral(" select pat.id patientid,crd.id cardid,crd.cardno,isnull(pat.cliamt, 0) "
                       "cashmt from t_cli_patient pat  left join t_bas_card crd on pat.cardno = "
                       "crd.cardno  left join t_ihp_inhospital ihp on ihp.patientid = pat.id  "
                       "where ihp.id= ") +
           inid;
}

QLineEdit *depositEdit(QWidget *parent, const char *name, bool readOnly)
{
    // Every amount and memo box goes through here so each has an object name; read-only boxes only
    // show computed values.
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}
} // namespace

namespace qel::inpatient
{
// Empty or blank text is a valid zero, so an untouched row counts as nothing. Only ASCII digits
// and at most one dot pass: "-5", "1,000" and full-width digits all fail, so an amount is never
// negative. The direction, not the sign, decides refunds. amount is reset first, so every rejected
// text also leaves zero behind.
bool ParseDepositAmount(const QString &text, Currency &amount)
{
    const QString t = text.trimmed();
    amount = Currency();
    if (t.isEmpty())
        return true;
    int dots = 0, decimals = 0;
    for (const QChar c : t) {
        if (c == QLatin1Char('.')) {
            ++dots;
        } else if (c.isDigit() && c.unicode() < 128) {
            if (dots)
                ++decimals;
        } else {
            return false;
        }
    }
    // A third decimal would make the record and the money taken differ.
    if (dots > 1 || decimals > 2 || t == QLatin1String("."))
        return false;
    // Per-row cap of 100,000,000; the whole payment is capped lower in CheckFMErr.
    return Currency::tryParse(t, amount) && amount <= Currency::fromInt(100000000);
}
} // namespace qel::inpatient

TfDeposit::TfDeposit(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fDeposit"));
    setWindowTitle(QStringLiteral("预交押金"));
    resize(640, 620);
    // Widgets go into pnlClient, the base form's client panel; the base supplies the save button
    // and actions.
    auto *layout = new QVBoxLayout(pnlClient);
    auto *patient = new QGroupBox(QStringLiteral("病人信息："), pnlClient);
    auto *pl = new QVBoxLayout(patient);
    dG = new TQelDisplayGrid(patient);
    dG->setObjectName(QStringLiteral("dG"));
    dG->setqeliCols(3);
    dG->setqeliHideCount(9);
    dG->setQeliCaptionWidth(70);
    dG->setQeliValueWidth(110);
    dG->setMinimumHeight(60);
    pl->addWidget(dG);
    layout->addWidget(patient);

    auto *amounts = new QHBoxLayout;
    edtBalance = depositEdit(pnlClient, "edtBalance", true);
    edtAlertAmt = depositEdit(pnlClient, "edtAlertAmt", true);
    edtAlertAmt->setToolTip(QStringLiteral("病人押金警示，默认取病区押金警示值"));
    edtSuggestToPay = depositEdit(pnlClient, "edtSuggestToPay", true);
    amounts->addWidget(new QLabel(QStringLiteral("可用押金："), pnlClient));
    amounts->addWidget(edtBalance);
    amounts->addWidget(new QLabel(QStringLiteral("押金警示："), pnlClient));
    amounts->addWidget(edtAlertAmt);
    amounts->addWidget(new QLabel(QStringLiteral("建议缴纳："), pnlClient));
    amounts->addWidget(edtSuggestToPay);
    layout->addLayout(amounts);

    // Item 0 is a deposit and item 1 a refund; the index is also sent as the paytype parameter and
    // the direction flag of p_Ihp_CheckDeposit.
    rgType = new TkivRadioGroup(pnlClient);
    rgType->setObjectName(QStringLiteral("rgType"));
    rgType->setColumns(2);
    rgType->setItems({QStringLiteral("预交"), QStringLiteral("退款")});
    rgType->setMinimumHeight(30);
    layout->addWidget(rgType);

    SGtype = new TkivInputGrid(pnlClient);
    SGtype->setObjectName(QStringLiteral("SGtype"));
    SGtype->setQelEdit(true);
    SGtype->setQelRowSelect(false);
    SGtype->setQelLineNumber(true);
    SGtype->setQelSumVisible(true);
    SGtype->setQelFloatFormat(QStringLiteral("%4.2f"));
    SGtype->setMinimumHeight(190);
    SGtype->Loaded();
    SGtype->viewport()->installEventFilter(this); // a click on the current cell edits it
    layout->addWidget(SGtype, 1);

    // The layout is kept so InitFrControl can show or hide the second memo row by flow parameter.
    auto *totals = m_totals = new QFormLayout;
    edtLowerCase = depositEdit(pnlClient, "edtLowerCase", false);
    edtUpperCase = depositEdit(pnlClient, "edtUpperCase", false);
    // Starts read-only; InitFrControl decides whether the memo is typed by hand or generated by
    // amountsChanged.
    kivMemo = depositEdit(pnlClient, "kivMemo", true);
    kivmemo2 = depositEdit(pnlClient, "kivmemo2", false);
    totals->addRow(QStringLiteral("小写："), edtLowerCase);
    totals->addRow(QStringLiteral("大写："), edtUpperCase);
    totals->addRow(QStringLiteral("摘要："), kivMemo);
    totals->addRow(QStringLiteral("备注："), kivmemo2);
    layout->addLayout(totals);
    auto *print = new QHBoxLayout;
    chkPrint = new QCheckBox(QStringLiteral("保存后打印"), pnlClient);
    chkPrint->setObjectName(QStringLiteral("chkPrint"));
    cbbPrintDesign = new QComboBox(pnlClient);
    cbbPrintDesign->setObjectName(QStringLiteral("cbbPrintDesign"));
    cbbPrintDesign->setVisible(false);
    print->addWidget(chkPrint);
    print->addWidget(cbbPrintDesign);
    print->addStretch();
    layout->addLayout(print);

    // Hidden helper that validates the member card and produces the card payment rows during the
    // save.
    m_fReadCard = new TfReadCard(this);
    m_fReadCard->hide();

    // Every pay type's amount may be typed, whichever rows above are still empty.
    SGtype->OnQelCanEdit = [this](QObject *, int col, int row, bool &can) {
        can = row >= SGtype->FixedRows() && row < SGtype->GetUseRowCount() &&
              SGtype->GetFieldName(col) == QLatin1String("summary");
    };
    // Switching direction reloads the pay types, so typed amounts are carried over by code in
    // rgTypeClick.
    rgType->OnClick = [this](QObject *) { rgTypeClick(); };
    SGtype->OnQelEditChange = [this](QObject *, QWidget *) { amountsChanged(); };
    SGtype->OnQelLeaveEditorCell = [this](QObject *, QWidget *, int, int row) {
        leaveAmountCell(row);
    };
    // Leaving the editor normalizes the row being left, as moving between cells does.
    SGtype->OnQelEditExit = [this](QObject *, QWidget *) { leaveAmountCell(SGtype->EditorRow()); };
    // Past the last pay type the save button takes the focus.
    SGtype->OnQelChangeEditCell = [this](QObject *, int, int row, bool &cancel) {
        // The cell being left is normalized before the move, including the cancelled move past the
        // last row.
        leaveAmountCell(SGtype->EditorRow());
        if (row >= SGtype->GetUseRowCount()) {
            cancel = true;
            if (btnSave)
                btnSave->setFocus();
        }
    };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // Reload is a no-op here; the dialog is refreshed only through initFm.
    ac_Reload->OnExecute = [](QObject *) {};
    FormCreate();
}

TfDeposit::~TfDeposit() = default;

// Fires only when the release lands on the current cell while the grid has focus. Other clicks
// change the selection, and the grid places its editor itself.
bool TfDeposit::eventFilter(QObject *watched, QEvent *e)
{
    // A click on the current cell selects nothing new, so its editor is placed here.
    if (watched == SGtype->viewport() && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        int col = -1, row = -1;
        if (SGtype->MouseToCell(at.x(), at.y(), col, row) && col == SGtype->Col() &&
            row == SGtype->Row() && SGtype->hasFocus())
            SGtype->SetCellFocus(col, row);
    }
    // The event is always passed on, so the grid still handles the click.
    return TfIhpBase::eventFilter(watched, e);
}

// A value that RowId cannot read leaves m_sInid empty. setPatientDG then returns false and the
// save returns at once. initFm still answers true, so the dialog opens either way.
bool TfDeposit::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // The opener's right covers the save; ids::kDepositMenu is the deposit list's own window.
    TfIhpBase::initFm(iOpt, sValue, iPrivilegeID);
    const auto inid = RowId(sValue);
    m_sInid = inid ? QString::number(*inid) : QString();
    InitFrControl();
    setPatientDG(m_sInid);
    return true;
}

// m_sPayids is the comma-separated list of payment row ids written by the last save, for the
// opener to read back.
QString TfDeposit::DialogValue(const QString &field) const
{
    if (field == QLatin1String("m_sInid"))
        return m_sInid;
    if (field == QLatin1String("m_sPatientid"))
        return m_sPatientid;
    if (field == QLatin1String("m_sPayids"))
        return m_sPayids;
    return QString();
}

// Only the stay id can be set from outside; other fields are ignored.
void TfDeposit::SetDialogValue(const QString &field, const QString &value)
{
    if (field == QLatin1String("m_sInid"))
        m_sInid = value;
}

TkivInputGrid *TfDeposit::DialogGrid() const
{
    return SGtype;
}

void TfDeposit::InitFrControl()
{
    // The pay-type dictionary is opened only once per dialog.
    if (!SGtype->IsDictLoaded())
        SGtype->OpenDict(GetDataDictSQL(QStringLiteral("T_Ihp_PayType"), true));
    SGtype->ClearGrid(2);
    // Each opening starts as a deposit, before LoadPayTypes reads the direction.
    rgType->setItemIndex(0);
    LoadPayTypes();
    m_sPreType = QStringLiteral("预交押金");
    m_sRtnType = QStringLiteral("押金退款");
    TqelParam *session = GetQelParam();
    const bool anyFormat = session->m_codePri;
    TADOQuery q;
    cbbPrintDesign->clear();
    // Without the m_codePri session right only format code 1 is listed; otherwise all formats of
    // class 83 are listed.
    if (OpenSQL(QStringLiteral("select code id ,name from  v_bas_code_detail where classid = 83") +
                    (anyFormat ? QString() : QStringLiteral(" and code = 1")),
                &q))
        for (q.First(); !q.Eof(); q.Next())
            cbbPrintDesign->addItem(q.FieldByName(QStringLiteral("name"))->AsString(),
                                    q.FieldByName(QStringLiteral("id"))->AsString());
    const QString format = anyFormat ? TqelParam::getLocalParam(QStringLiteral("ZYAccountForm"),
                                                                QStringLiteral("1"))
                                     : QStringLiteral("1");
    // An unknown saved format (findData gives -1) falls back to the first listed format.
    cbbPrintDesign->setCurrentIndex(std::max(0, cbbPrintDesign->findData(format)));
    chkPrint->setChecked(TqelParam::getLocalParam(QStringLiteral("ZYAccountPrint"),
                                                  QStringLiteral("1")) == QLatin1String("1"));
    // Typed memo (default 1): the memo is editable and the two amount boxes are read-only.
    // Otherwise amountsChanged writes the memo from the amounts.
    const bool typedMemo = session->GetFlowParam(qel::params::kFlowDepositMemoTyped, 1) == 1;
    kivMemo->setReadOnly(!typedMemo);
    edtLowerCase->setReadOnly(typedMemo);
    edtUpperCase->setReadOnly(typedMemo);
    m_totals->setRowVisible(kivmemo2,
                            session->GetFlowParam(qel::params::kFlowDepositSecondMemo, 0) == 1);
}

bool TfDeposit::LoadPayTypes()
{
    TqelParam *session = GetQelParam();
    QString control = QStringLiteral("1");
    // When both flow parameters are set, the later check wins and ControlType is "3".
    if (session->GetFlowParam(qel::params::kFlowDepositPayTypes2, 0) == 1)
        control = QStringLiteral("2");
    if (session->GetFlowParam(qel::params::kFlowDepositPayTypes3, 0) == 1)
        control = QStringLiteral("3");
    if (!session->setSqlAppCode(QStringLiteral("HospitalPayment"), QStringLiteral("uDeposit")))
        return false;
    // The statement comes from the HospitalPayment/uDeposit template with these two parameters; an
    // empty statement means no pay types are loaded.
    session->qelResSql()->AddParam(QStringLiteral("ControlType"), control, qelStrQuoted);
    // A missing selection (-1) is sent as 0, the deposit direction.
    session->qelResSql()->AddParam(QStringLiteral("paytype"),
                                   QString::number(std::max(0, rgType->ItemIndex())),
                                   qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    return !sql.isEmpty() && SGtype->OpenData(sql);
}

bool TfDeposit::setPatientDG(const QString &inid)
{
    TADOQuery q;
    // Fields are read by the template's column captions, so the caption names below must match
    // fmDepositView's "deposit" statement.
    if (inid.isEmpty() ||
        !qel::sql::OpenTemplate(this, QStringLiteral("fmDepositView"), QStringLiteral("deposit"),
                                {{QStringLiteral("inid"), inid}}, q) ||
        q.IsEmpty())
        return false;
    dG->LoadData(&q, true);
    dG->refreshData();
    auto field = [&q](const QString &name) { return q.FieldByName(name)->AsString().trimmed(); };
    m_sPatientid = field(QStringLiteral("patientid"));
    m_sPatName = field(QStringLiteral("姓    名"));
    Currency usable, alert;
    // An unreadable balance or alert stays zero rather than failing the load.
    Currency::tryParse(field(QStringLiteral("可用押金")), usable);
    Currency::tryParse(field(QStringLiteral("alertamt")), alert);
    edtBalance->setText(MoneyText(usable));
    edtAlertAmt->setText(MoneyText(alert));
    // Example: usable 300 and alert 1000 suggest 700; usable 1200 suggests 0.
    edtSuggestToPay->setText(usable >= alert ? QStringLiteral("0") : MoneyText(alert - usable));
    return true;
}

QString TfDeposit::directionWord() const
{
    // The memo, the log line and the print all use this word for the direction.
    return rgType->ItemIndex() == 1 ? m_sRtnType : m_sPreType;
}

Currency TfDeposit::rowAmount(int row) const
{
    Currency amount;
    // Text that does not parse counts as zero here, so totals skip invalid cells; CheckFMErr is
    // what rejects them.
    ParseDepositAmount(SGtype->GetValue(QStringLiteral("summary"), QString(), row), amount);
    return amount;
}

Currency TfDeposit::total() const
{
    Currency sum;
    for (int row = SGtype->FixedRows(); row < SGtype->GetUseRowCount(); ++row)
        sum += rowAmount(row);
    return sum;
}

void TfDeposit::rgTypeClick()
{
    QHash<QString, QString> typed;
    // Amounts are keyed by pay-type code. A code missing from the new direction's list loses its
    // amount, and if a code appeared twice the later row's amount wins.
    for (int row = SGtype->FixedRows(); row < SGtype->GetUseRowCount(); ++row)
        typed.insert(SGtype->GetValue(QStringLiteral("code"), QString(), row),
                     SGtype->GetValue(QStringLiteral("summary"), QString(), row));
    LoadPayTypes();
    for (int row = SGtype->FixedRows(); row < SGtype->GetUseRowCount(); ++row) {
        const QString code = SGtype->GetValue(QStringLiteral("code"), QString(), row);
        if (typed.contains(code))
            SGtype->SetValue(QStringLiteral("summary"), typed.value(code), row);
    }
    // The reloaded grid has no sum until this recomputes it.
    amountsChanged();
    const bool refund = rgType->ItemIndex() == 1;
    for (QLineEdit *e : {edtLowerCase, edtUpperCase}) {
        QPalette p = e->palette();
        // Red for a refund and blue for a deposit, on both total boxes.
        p.setColor(QPalette::Text, refund ? Qt::red : Qt::blue);
        e->setPalette(p);
    }
    if (SGtype->QWidget::isVisible() && SGtype->isEnabled())
        SGtype->setFocus();
}

void TfDeposit::amountsChanged()
{
    const int row = SGtype->EditorRow();
    // Only the row in the editor is validated here; rows left earlier were checked when typed.
    if (row >= SGtype->FixedRows() && row < SGtype->GetUseRowCount()) {
        const QString text = SGtype->GetValue(QStringLiteral("summary"), QString(), row).trimmed();
        Currency ignored;
        const int col = SGtype->GetFieldCol(QStringLiteral("summary"));
        if (!ParseDepositAmount(text, ignored)) {
            SGtype->SetError(true, QStringLiteral("输入数据不合法，金额必须为正"), col, row);
            // An invalid amount leaves the sum, the totals and the memo as they were until it is
            // corrected.
            return;
        }
        SGtype->SetError(false, QString(), col, row);
    }
    QStringList parts;
    for (int r = SGtype->FixedRows(); r < SGtype->GetUseRowCount(); ++r) {
        const Currency amount = rowAmount(r);
        if (amount != Currency())
            parts << SGtype->GetValue(QStringLiteral("name"), QString(), r) + QLatin1Char(':') +
                         MoneyText(amount);
    }
    // m_total is recomputed from the grid on every change; CheckFMErr recomputes it again before
    // the save.
    m_total = total();
    // The amounts are texts: the sum row shows the exact total, never a rounded one.
    SGtype->SetSumText(SGtype->GetFieldCol(QStringLiteral("summary")), MoneyText(m_total));
    edtLowerCase->setText(m_total.toString());
    edtUpperCase->setText(NumToChar(m_total));
    // With a generated memo the text reads name, "：", direction word, total, then each non-zero
    // row as name:amount joined by ';' in parentheses.
    if (GetQelParam()->GetFlowParam(qel::params::kFlowDepositMemoTyped, 1) != 1)
        kivMemo->setText(m_sPatName + QStringLiteral("：") + directionWord() + m_total.toString() +
                         QLatin1Char('(') + parts.join(QLatin1Char(';')) + QStringLiteral(")。"));
}

void TfDeposit::leaveAmountCell(int row)
{
    // Fixed and unused rows are ignored.
    if (row < SGtype->FixedRows() || row >= SGtype->GetUseRowCount())
        return;
    const Currency amount = rowAmount(row);
    // A valid non-zero amount is rewritten in money format; zero or invalid text stays as typed so
    // the error can be seen.
    if (amount != Currency())
        SGtype->SetValue(QStringLiteral("summary"), MoneyText(amount), row);
}

bool TfDeposit::CheckFMErr()
{
    bool ok = true;
    bool weChat = false, alipay = false;
    Currency sum;
    const int col = SGtype->GetFieldCol(QStringLiteral("summary"));
    // The first invalid row stops the check and is marked; later rows are not examined.
    for (int row = SGtype->FixedRows(); row < SGtype->GetUseRowCount(); ++row) {
        Currency amount;
        if (!ParseDepositAmount(SGtype->GetValue(QStringLiteral("summary"), QString(), row),
                                amount)) {
            ShowHintMessage(kBadAmount, true);
            SGtype->SetError(true, kBadAmount, col, row);
            return false;
        }
        sum += amount;
        const QString code = SGtype->GetValue(QStringLiteral("code"), QString(), row);
        // Only amounts above Currency::fromRaw(10) count as scan payments here, which is the same
        // threshold the save uses.
        if (amount > Currency::fromRaw(10)) {
            weChat = weChat || code == kWeChatPay;
            alipay = alipay || code == kAlipayPay;
        }
    }
    // Set before the sum checks, so the save's server check and log use exactly this sum.
    m_total = sum;
    if (sum <= Currency()) {
        ShowHintMessage(QStringLiteral("请输入付款金额"), true);
        return false;
    }
    // The single-payment limit of 1,000,000 and the two-scan-services rule are both reported
    // before returning.
    if (sum > Currency::fromInt(1000000)) {
        ShowHintMessage(QStringLiteral("单笔金额不能超过一百万"), true);
        ok = false;
    }
    if (weChat && alipay) {
        ShowHintMessage(QStringLiteral("微信和支付宝支付同时只能支持一个！"), true);
        ok = false;
    }
    if (!ok)
        return false;
    // The server check runs last, with the stay, the sum and the direction (0 deposit, 1 refund).
    return exeCommProc(QStringLiteral("exec p_Ihp_CheckDeposit ") + m_sInid + QLatin1Char(',') +
                           MoneyText(sum) + QLatin1Char(',') +
                           QString::number(std::max(0, rgType->ItemIndex())),
                       true);
}

bool TfDeposit::GetPaymentSql(TStringList &sqls, QString &scanRowId)
{
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    const QString optdate = session->getSrcDateTime(false, true);
    m_sPayids.clear();
    scanRowId.clear();
    // One receipt number covers every row of this payment; failing to generate it writes nothing.
    const QString receipt = session->genListCode(QString::number(kReceiptRule), false);
    if (receipt.isEmpty()) {
        ShowHintMessage(QStringLiteral("生成收据号错误"), true);
        return false;
    }
    const bool refund = rgType->ItemIndex() == 1;
    const QString type = refund ? QStringLiteral("1") : QStringLiteral("0");
    for (int row = SGtype->FixedRows(); row < SGtype->GetUseRowCount(); ++row) {
        const Currency amount = rowAmount(row);
        if (amount == Currency())
            continue;
        // Each non-zero row gets its own key id. The id is collected into m_sPayids, which the
        // print and the opener use.
        const QString id = QString::number(para->GetKeyID());
        m_sPayids += QLatin1Char(',') + id;
        const QString code = SGtype->GetValue(QStringLiteral("code"), QString(), row).trimmed();
        if (code == kWeChatPay || code == kAlipayPay)
            scanRowId = id;
        // The card's rows come from the card dialog, under the same receipt.
        TResSql res;
        res.setTable(QStringLiteral("T_Cli_Patient_Payment"), QString(), true);
        res.AddParam(QStringLiteral("patientid"), m_sPatientid, qelStrQuoted);
        res.AddParam(QStringLiteral("inid"), m_sInid, qelStrQuoted);
        res.AddParam(QStringLiteral("sflag"), QStringLiteral("1"), qelStrQuoted);
        res.AddParam(QStringLiteral("code"), receipt, qelStrQuoted);
        res.AddParam(QStringLiteral("type"), type, qelStrQuoted);
        res.AddParam(QStringLiteral("checkoutid"), QStringLiteral("0"), qelStrQuoted);
        res.AddParam(QStringLiteral("memo"), kivMemo->text(), qelStrQuoted);
        res.AddParam(QStringLiteral("memo2"), kivmemo2->text(), qelStrQuoted);
        res.AddParam(QStringLiteral("opterid"), session->m_opterID, qelStrQuoted);
        res.AddParam(QStringLiteral("optdate"), optdate, qelStrQuoted);
        res.AddParam(QStringLiteral("id"), id, qelStrQuoted);
        // The shared fields are already set, and the card dialog adds its rows from them; the
        // signed card amount was put into m_dAmt by the save.
        if (code == kCardPay) {
            // The card part carries its sign (a refund is negative, the balance grows
            // back), as the plain rows do; the stay's account sums the signed rows.
            if (!m_fReadCard->GetCardMoneySql(sqls, &res, false))
                return false;
            continue;
        }
        res.AddParam(QStringLiteral("payflag"), code, qelStrQuoted);
        // Refund rows are stored negative: a 200 refund is written as -200 with type "1".
        res.AddParam(QStringLiteral("amount"), (refund ? -amount : amount).toString(),
                     qelStrQuoted);
        const QString insert = res.getInsert(false);
        if (insert.isEmpty())
            return false;
        sqls.Add(insert);
    }
    // Added after every payment row so the stay's account is recomputed from them in the same
    // transaction.
    sqls.Add(QStringLiteral("exec p_Ihp_setAccount ") + m_sInid);
    // Example: ",101,102" becomes "101,102".
    if (m_sPayids.startsWith(QLatin1Char(',')))
        m_sPayids.remove(0, 1);
    return true;
}

void TfDeposit::act_SaveExecute()
{
    if (!act_Save->isEnabled() || m_sInid.isEmpty())
        return;
    // The lock makes a second press while this save runs skip, so one click writes one payment.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    // Mode 0 of the stay check must pass before anything is read or asked.
    if (!CheckInHospitalState(m_sInid, 0))
        return;
    TADOQuery pat;
    if (!OpenSQL(patientCardSql(m_sInid), &pat))
        return;
    const QString cardNo = pat.IsEmpty() ? QString()
                                         : pat.FieldByName(QStringLiteral("cardno"))->AsString();
    // Local checks and the server check both run before the confirmation is shown.
    if (!CheckFMErr())
        return;
    const bool refund = rgType->ItemIndex() == 1;
    QString confirm = refund ? QStringLiteral("请再次确认退款方式与退款金额：")
                             : QStringLiteral("请再次确认付款方式与付款金额：");
    Currency cardAmount, scanAmount;
    QString scanType;
    for (int row = SGtype->FixedRows(); row < SGtype->GetUseRowCount(); ++row) {
        const Currency amount = rowAmount(row);
        if (amount == Currency())
            continue;
        const QString code = SGtype->GetValue(QStringLiteral("code"), QString(), row).trimmed();
        confirm += SGtype->GetValue(QStringLiteral("name"), QString(), row) +
                   QStringLiteral("：") + MoneyText(amount) + QLatin1Char(' ');
        if (code == kCardPay)
            cardAmount = amount;
        // The scan amount and service come from the last scan row above the threshold; CheckFMErr
        // already refused both services together.
        if ((code == kWeChatPay || code == kAlipayPay) && amount > Currency::fromRaw(10)) {
            scanAmount = amount;
            scanType = code;
        }
    }
    // A scan-code refund goes back to the payer through the service, from one earlier
    // payment of the stay; a member-card part could not be undone with it.
    ScanPayRecord scanSource;
    if (refund && scanAmount > Currency::fromRaw(10)) {
        if (cardAmount != Currency()) {
            ShowHintMessage(QStringLiteral("扫码支付退款不能与会员卡退款同时办理"), true);
            return;
        }
        // The refund source is the most recent unrefunded scan payment of this stay that can cover
        // the amount; without one, nothing is asked or written.
        if (!findScanRefundSource(scanType, scanAmount, scanSource))
            return;
    }
    TAppPara *para = GetAppPara();
    // Declining the confirmation returns before any SQL is built.
    if (!para || para->qelMessageBox(confirm, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Held until the deposit is written: an earlier payment adopted here is not taken over or
    // paid back elsewhere meanwhile.
    ScanPayHolds holds;
    ScanPayRecord earlier;
    // Only a scan deposit settles earlier scan payments that were never written; a refusal or
    // failure there stops the save.
    if (!refund && scanAmount > Currency::fromRaw(10) &&
        !settleEarlierScanPays(scanType, scanAmount, earlier, holds))
        return;
    // m_sqlList is rebuilt on every save, so a failed attempt leaves nothing behind.
    m_sqlList->Clear();
    // The server's check again, first in the transaction.
    exeCommProc(QStringLiteral("exec p_Ihp_CheckDeposit ") + m_sInid + QLatin1Char(',') +
                    MoneyText(m_total) + QLatin1Char(',') + (refund ? QLatin1Char('1') : QLatin1Char('0')),
                true, m_sqlList.get());
    m_fReadCard->m_dAonateAmt = Currency();
    // A refund gives the card a negative amount, so its balance grows back as the comment in
    // GetPaymentSql says.
    m_fReadCard->m_dAmt = refund ? -cardAmount : cardAmount;
    // The card number is only checked when a card part exists; cardNo may be empty when the
    // patient has no card.
    if (cardAmount != Currency() &&
        !m_fReadCard->checkCardNO(m_sPatientid, cardNo.trimmed(), false))
        return;
    QString scanRowId;
    if (!GetPaymentSql(*m_sqlList, scanRowId))
        return;
    // Printing may be cancelled below when a scan refund's outcome is still open.
    bool printReceipt = chkPrint->isChecked();
    if (refund && !scanSource.id.isEmpty()) {
        std::unique_ptr<TQelPayBase> client;
        QString error;
        if (!BuildScanPayClient(scanType, client, error)) {
            ShowHintMessage(error, true);
            return;
        }
        // The client is told which earlier order and amount it refunds against.
        client->ExpectOrder(scanSource.outTradeNo, scanSource.payMoney);
        // The refund's rows are written with the mark, before the money is asked back: the
        // account never shows more deposit than the payer still has with the hospital.
        SetHisMainUnEnabled(-123);
        // RefundScanPay receives the SQL list and the scan row id, and writes them itself; this
        // path calls no TransSQL.
        const ScanRefund r = RefundScanPay(this, *client, scanSource, scanAmount, m_sqlList.get(),
                                           scanRowId.toLongLong(), m_sInid);
        SetHisMainUnEnabled(-120);
        if (r == ScanRefund::Refused || r == ScanRefund::NotStarted)
            return;
        // Written, with its outcome at the service still to be settled: no receipt yet.
        if (r != ScanRefund::Refunded)
            printReceipt = false;
    } else if (!refund && !earlier.id.isEmpty()) {
        // The earlier payment is this deposit: its record names the new deposit row, in the
        // deposit's transaction, while nobody has begun to pay it back or written it.
        m_sqlList->Add(QStringLiteral("update T_Bas_ThirdPartyPay_Record set relationid = ") +
                       QString::number(scanRowId.toLongLong()) + QStringLiteral(" where ID = ") +
                       earlier.id +
                       QStringLiteral(" and status = 1 and refundno = '' and refundmoney = 0 "
                                      "and relationid = ") +
                       QString::number(earlier.relationId) + kScanPayNoBusinessRow);
        // Follows the guarded update, so a record refunded or relinked meanwhile aborts the whole
        // transaction with this message.
        m_sqlList->Add(QStringLiteral("exec p_Ihp_RowsGuard 1, ") +
                       SqlQuoted(QStringLiteral("支付记录已退款或已被修改")));
        if (!TransSQL(*m_sqlList))
            return;
    } else if (!refund && scanAmount > Currency::fromRaw(10)) {
        auto pay = std::make_unique<TfThirdPartyPay>();
        pay->setQelJe(MoneyText(scanAmount));
        pay->setQelPayType(scanType);
        pay->m_sPatientID = m_sPatientid;
        // Module 4 is the same module value that findScanRefundSource filters on, so refunds can
        // find this payment later.
        pay->m_iModule = 4;
        pay->m_sRelationid = scanRowId;
        // The modal payment dialog collects the money before anything is written; a cancelled or
        // failed payment writes nothing.
        ShowModalDialog(pay.get());
        if (!pay->m_isOK)
            return;
        // The payment is still this deposit's: adopted or paid back elsewhere meanwhile (its
        // hold lost with the connection), the deposit is not written.
        AddScanPayStillOwn(*m_sqlList, pay->m_sTPRID, scanRowId.toLongLong());
        if (!TransSQL(*m_sqlList)) {
            // The deposit was not written: the money goes back to the payer.
            if (pay->Refund())
                ShowHintMessage(QStringLiteral("押金保存失败，已退回支付金额"), true);
            return;
        }
    } else if (!TransSQL(*m_sqlList)) {
        return;
    }
    m_isOK = true;
    // The log line names the patient, the direction and the total, against the stay.
    SetLogByDB(m_sPatName + QLatin1Char(' ') + directionWord() + MoneyText(m_total) +
                   QStringLiteral("成功"),
               m_sInid);
    // The success hint is skipped only when a receipt was asked for but withheld because a scan
    // refund is still open.
    if (printReceipt || !chkPrint->isChecked())
        ShowHintMessage(QStringLiteral("保存成功"));
    // The new payment row ids go to setShortMessage with type "6".
    setShortMessage(m_sPayids, QStringLiteral("6"));
    if (printReceipt)
        DepositPrint(TqelParam::getLocalParam(QStringLiteral("ZYAccountPrintPreview"),
                                              QStringLiteral("1")) == QLatin1String("1")
                         ? 1
                         : 2);
    // Result 1 tells the opener a payment was written.
    setModalResult(1);
}

bool TfDeposit::settleEarlierScanPays(const QString &payType, Currency amount,
                                      ScanPayRecord &adopted, ScanPayHolds &holds)
{
    TAppPara *para = GetAppPara();
    const auto question = [para](const QString &text) {
        return para && para->qelMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    // Called once for each scan payment of the patient that was taken but never written.
    const AskUnwritten ask = [&](const ScanPayRecord &r) {
        const QString what = QStringLiteral("该病人的一笔") + ScanPayCodeName(r.payCode) +
                             MoneyText(r.payMoney) + QStringLiteral("元扫码支付");
        // Only a payment whose whole amount the hospital still holds may be this deposit.
        if (adopted.id.isEmpty() && r.payCode == payType && r.payMoney == amount &&
            r.refundMoney == Currency() &&
            question(what + QStringLiteral("已收款，押金未入账。\r\n是否将其作为本次押金入账"
                                           "（不再收款）？"))) {
            adopted = r;
            return UnwrittenChoice::Keep;
        }
        // Any other payment may be sent back to the payer; answering no keeps it unsettled.
        return question(what + QStringLiteral("已收款但押金未入账，是否原路退回给付款人？"))
                   ? UnwrittenChoice::Refund
                   : UnwrittenChoice::Keep;
    };
    QString message;
    // The holds are filled here and released when the caller's holds go out of scope, after the
    // deposit is written.
    const bool settled = SettleOpenScanPays(this, m_sPatientid.trimmed().toLongLong(),
                                            kScanPayDepositModule, QString(), ask, message,
                                            &holds);
    if (!settled)
        ShowHintMessage(message, true);
    return settled;
}

bool TfDeposit::findScanRefundSource(const QString &payType, Currency amount, ScanPayRecord &record)
{
    TADOQuery q;
    // Looks for the newest payment record of this stay in the deposit module with this service and
    // no refund number, whose remaining amount covers the request. Example: 500 paid and 0
    // refunded covers a 300 refund but not a 600 one.
    if (!OpenSQL(QStringLiteral("select top 1 r.ID from T_Bas_ThirdPartyPay_Record r join "
                                "t_cli_patient_payment p on p.id = r.relationid where r.status "
                                "= 1 and r.module = 4 and r.refundno = '' and r.paycode = ") +
                     SqlQuoted(payType) + QStringLiteral(" and p.inid = ") + m_sInid +
                     QStringLiteral(" and r.paymoney - r.refundmoney >= ") + amount.toString() +
                     QStringLiteral(" order by r.optdate desc, r.ID desc"),
                 &q))
        return false;
    // No such record, or one that cannot be loaded, stops the refund with the message below.
    if (q.IsEmpty() || !LoadScanPayRecord(this, q.Fields(0)->AsString(), record)) {
        ShowHintMessage(QStringLiteral("没有可原路退回的") + ScanPayCodeName(payType) +
                            QStringLiteral("押金：退款不能超过该病人一笔扫码支付未退的金额"),
                        true);
        return false;
    }
    return true;
}

bool TfDeposit::DepositPrint(int type)
{
    // Needs the ids collected by the last save; before a save nothing can be printed.
    if (m_sPayids.isEmpty()) {
        ShowHintMessage(QStringLiteral("没找到可打印的缴款记录"), true);
        return false;
    }
    const QString format = cbbPrintDesign->currentData().toString();
    QString code;
    // Only formats 1 and 2 have receipt templates; any other format returns false without a
    // message.
    if (format == QLatin1String("1"))
        code = QStringLiteral("IhpDepositPrint1");
    else if (format == QLatin1String("2"))
        code = QStringLiteral("IhpDepositPrint2");
    TfQelPrint print;
    if (code.isEmpty() || !print.setAPPCode(code))
        return false;
    // Every payment row of the save is printed by the one receipt template.
    print.AddParam(QStringLiteral("payid"), m_sPayids, true);
    // The print log is written before the report runs, with the stay, the patient and the
    // lower-case amount.
    print.PrintLog(m_sPayids, QStringLiteral("住院押金"),
                   QStringLiteral("住院号：【") + m_sInid + QStringLiteral("】") + m_sPatName +
                       QStringLiteral(" 金额：") + edtLowerCase->text(),
                   2);
    print.report(type, QString(), true);
    return true;
}

bool TfDeposit::CliTurntoIhp(TStringList &, Currency amount)
{
    // Zero or negative amounts are refused before the database is read.
    if (amount <= Currency())
        return false;
    const QString sql = patientCardSql(m_sInid);
    TADOQuery q;
    if (m_sInid.isEmpty() || !OpenSQL(sql, &q)) {
        ShowHintMessage(QStringLiteral("执行sql消息'") + sql + QStringLiteral("'失败"), true);
        return false;
    }
    Currency cash;
    Currency::tryParse(q.IsEmpty() ? QString()
                                   : q.FieldByName(QStringLiteral("cashmt"))->AsString().trimmed(),
                       cash);
    // The outpatient balance must reach Currency::fromRaw(10) and cover the amount. Example: a
    // balance of 300 against 500 fails and marks the current row.
    if (cash < Currency::fromRaw(10) || cash < amount) {
        ShowHintMessage(QStringLiteral("门诊预存金额不足，无法完成门诊预存转为住院押金"), true);
        SGtype->SetError(true, QStringLiteral("门诊预存金额不足"),
                         SGtype->GetFieldCol(QStringLiteral("summary")), SGtype->Row());
        return false;
    }
    // The patient and the card number must both be known for the balance to be tied to the card.
    if (q.FieldByName(QStringLiteral("patientid"))->AsString().trimmed().isEmpty() ||
        q.FieldByName(QStringLiteral("cardno"))->AsString().trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("无法关联到该病人的门诊预存卡号信息，请确认该病人是否补办会员卡"),
                        true);
        return false;
    }
    return true;
}

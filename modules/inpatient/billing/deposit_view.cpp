/*
 * Runs an inpatient deposit window and the dialog that changes a receipt's pay types. The window's
 * patient list is filtered by the search box, ward, state, a maximum usable deposit and a warning
 * check box. Picking a row sets m_sInid and loads the stay's details and payment records into the
 * lower grids. Taking a deposit, checking scan payments, printing and the pay-type change all work
 * on that selection, and each reloads the lists afterwards. TfDepositPayModify lays the receipt's
 * payment rows against every pay type and lets only the new-amount cells of unlocked rows be
 * edited. It saves only when the new total equals the old one to the cent, rewriting every row of
 * the receipt in one guarded transaction.
 */
#include "modules/inpatient/billing/deposit_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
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
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/billing/scan_pay_unsettled.h"
#include "modules/inpatient/billing/shared/scan_pay_record.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "modules/shared/baseforms/adv_query.h"
#include "modules/shared/baseforms/read_card.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// App code of the patient list. It selects the list's SQL template and grid dictionary, the column
// settings, and the advanced query's dictionary with "_sg" appended.
constexpr char kDepositListApp[] = "T_Ihp_Inhospital_Deposit";
// App code of the payment-record grid, used the same way for SGCharge's template, dictionary and
// column settings.
constexpr char kChargeRecordApp[] = "T_Ihp_Charge_Record";
// Local ini key holding the last print kind picked from the preview or design menus. showEvent
// reads it and PrintKind writes it.
constexpr char kPrintFlagKey[] = "IhpDepositViewPrintFlag";
// Receipts older than this stay as they are: the income reports have been drawn from them.
constexpr int kPayModifyDays = 7;

// Pay flags whose amounts stay: member card, arrears, gift balance, insurance account, the
// scan-code payments (their money is at the service, which a relabel would not move); the
// insurer's two while the stay has an insurance result.
bool payFlagLocked(const QString &flag, bool insured)
{
    // Built once on first call. Rows with these flags get no editor and keep their loaded amount.
    static const QStringList kLocked = {QStringLiteral("3"),   QStringLiteral("6"),
                                        QStringLiteral("8"),   QStringLiteral("9"),
                                        QStringLiteral("101"), QStringLiteral("102")};
    // Flags "4" and "5" are locked only when insured is true, while "101" is locked in every case.
    return kLocked.contains(flag) ||
           (insured && (flag == QLatin1String("4") || flag == QLatin1String("5")));
}
} // namespace

namespace qel::inpatient
{
// Uses the injected read callback when one is set, otherwise a card-reader dialog. Returns false
// when the read fails or is cancelled, and kind and value are then left untouched. On success kind
// 1 means search by patient id and kind 2 by card number.
bool ReadCardSearch(TQelForm *form,
                    const std::function<bool(QString &patientid, QString &cardNo)> &read,
                    int &kind, QString &value)
{
    QString patient, card;
    if (read) {
        if (!read(patient, card))
            return false;
    } else {
        TfReadCard reader(form);
        if (!reader.ReadCard(false))
            return false;
        patient = reader.GetValue(QStringLiteral("patientid"));
        card = reader.GetValue(QStringLiteral("CardNO"));
    }
    // A patient id takes precedence. For example, patient "  " and card "A1" give kind 2 and value
    // "A1", and an empty card still gives kind 2.
    kind = patient.trimmed().isEmpty() ? 2 : 1;
    value = kind == 1 ? patient.trimmed() : card.trimmed();
    return true;
}

// Type-ahead mode searches and opens as text is typed, in the default style. Otherwise the box
// takes the card style and searches only on Enter.
void SetSearchBoxMode(TkivButtonedEdit *box, bool typeAhead, const std::function<void()> &refresh)
{
    box->QelAutoSearch = typeAhead;
    box->QelAutoOpen = typeAhead;
    box->setQelEditStyle(typeAhead ? esDefault : esCard);
    // Cleared first so that switching to card mode drops a drop-down handler set by an earlier
    // call.
    box->OnQelDropDown = nullptr;
    // Enter searches in either mode; the box keeps the focus for the next one.
    box->OnQelNextCtrl = [box, refresh](QObject *, bool, bool &cancel) {
        // Cancelling keeps the box from passing the focus to the next control.
        cancel = true;
        refresh();
        box->selectAll();
        box->setFocus();
    };
    if (typeAhead)
        box->OnQelDropDown = [refresh](QObject *, int, int, QString &, QString &, bool &cancel) {
            // The list below is what the typed text finds: it is refreshed instead of a
            // lookup of the box's own.
            refresh();
            cancel = true;
        };
}

// Returns a zero amount for blank text, not nullopt, so empty cells count as 0 in totals.
// Otherwise it accepts one optional leading minus, ASCII digits, at most one dot, up to 12 whole
// digits and up to 2 decimals. For example "12.345", "+1", "1.2.3" and "-" all give nullopt, while
// "-0.5" gives minus 0.50.
std::optional<Currency> ParseCentAmount(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return Currency();
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    int dots = 0, decimals = 0, digits = 0;
    // The check against 128 rejects non-ASCII characters that QChar::isDigit accepts, such as
    // full-width digits. A second minus sign also falls to the else branch and fails.
    for (const QChar c : t) {
        if (c == QLatin1Char('.'))
            ++dots;
        else if (c.isDigit() && c.unicode() < 128)
            (dots ? decimals : digits) += 1;
        else
            return std::nullopt;
    }
    Currency amount;
    // "-" or "." alone leaves no digits at all, which this rejects before tryParse is reached.
    if (dots > 1 || decimals > 2 || digits + decimals == 0 || digits > 12 ||
        !Currency::tryParse(t, amount))
        return std::nullopt;
    // The sign is applied after parsing the unsigned text, so "-12.50" gives the negation of
    // 12.50.
    return negative ? -amount : amount;
}
} // namespace qel::inpatient

// ---- TfDepositPayModify

TfDepositPayModify::TfDepositPayModify(QWidget *parent) : TQelIhpFrom(parent)
{
    setObjectName(QStringLiteral("fDepositPayModify"));
    setWindowTitle(QStringLiteral("付款方式修改"));
    resize(720, 520);
    auto *layout = new QVBoxLayout(this);
    auto *patient = new QGroupBox(QStringLiteral("患者信息:"), this);
    auto *pl = new QVBoxLayout(patient);
    // Read-only patient header, filled from the receipt's head query in initFm.
    DG = new TQelDisplayGrid(patient);
    DG->setObjectName(QStringLiteral("DG"));
    DG->setqeliCols(3);
    DG->setqeliHideCount(11);
    DG->setMinimumHeight(60);
    pl->addWidget(DG);
    layout->addWidget(patient);
    auto *pays = new QGroupBox(QStringLiteral("付款方式:"), this);
    auto *gl = new QVBoxLayout(pays);
    // Editable per cell rather than by row, with a sum row. Which cells may edit is decided by
    // OnQelCanEdit below.
    SG = new TkivInputGrid(pays);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelEdit(true);
    SG->setQelRowSelect(false);
    SG->setQelSumVisible(true);
    SG->setMinimumHeight(220);
    // Called after the grid's settings are made.
    SG->Loaded();
    gl->addWidget(SG);
    layout->addWidget(pays, 1);
    auto *bottom = new QHBoxLayout;
    auto *note = new QLabel(QStringLiteral("不能修改预存, 欠款,接口 等付款方式"), this);
    note->setStyleSheet(QStringLiteral("color: red"));
    bottom->addWidget(note);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("新合计："), this));
    edtTotal = new QLineEdit(this);
    edtTotal->setObjectName(QStringLiteral("edtTotal"));
    edtTotal->setReadOnly(true);
    bottom->addWidget(edtTotal);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnSave);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    // Only the NewAmt column of rows that CanEditRow allows. m_iNewAmtCol is set in initFm once
    // the data is open.
    SG->OnQelCanEdit = [this](QObject *, int col, int row, bool &can) {
        can = col == m_iNewAmtCol && CanEditRow(row);
    };
    // Retotalling on every keystroke and on leaving a cell keeps edtTotal in step with what is
    // typed.
    SG->OnQelEditChange = [this](QObject *, QWidget *) { retotal(); };
    SG->OnQelEditExit = [this](QObject *, QWidget *) { retotal(); };
    connect(btnSave, &QPushButton::clicked, this, [this] { act_SaveExecute(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    SG->viewport()->installEventFilter(this); // a click on the current cell edits it
    // Runs after every control exists, since the framework's setup may look them up by object
    // name.
    FormCreate();
}

// Only a left-button release on the already current NewAmt cell of an editable, focused grid opens
// the editor. The event is always passed on afterwards.
bool TfDepositPayModify::eventFilter(QObject *watched, QEvent *e)
{
    // A click on the current cell selects nothing new, so its editor is placed here.
    if (watched == SG->viewport() && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        int col = -1, row = -1;
        if (SG->MouseToCell(at.x(), at.y(), col, row) && col == SG->Col() && row == SG->Row() &&
            SG->hasFocus() && CanEditRow(row) && col == m_iNewAmtCol)
            SG->SetCellFocus(col, row);
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

// Fixed rows and out-of-range rows are never editable. Other rows are judged by their pay flag and
// by whether the stay has an insurance result.
bool TfDepositPayModify::CanEditRow(int row) const
{
    if (row < SG->FixedRows() || row >= SG->RowCount())
        return false;
    return !payFlagLocked(SG->GetValue(QStringLiteral("payFlag"), QString(), row).trimmed(),
                          m_YBFlag);
}

// sValue is the receipt code. The given privilege id is ignored, and the dialog runs under the
// deposit window's id instead. Each failure shows a hint and returns false, and callers show the
// dialog only on true.
bool TfDepositPayModify::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    Q_UNUSED(iPrivilegeID);
    TQelIhpFrom::initFm(iOpt, sValue, static_cast<int>(TfDepositVeiw::kPrivilegeID));
    m_sPayID = sValue.trimmed();
    // The pay-type dictionary is opened only on the first initFm.
    if (!SG->IsDictLoaded())
        SG->OpenDict(GetDataDictSQL(QStringLiteral("fPayTypeAlt"), true));
    SG->ClearGrid(2);
    TADOQuery head;
    // Fails when the code is blank, the head template cannot open, or it returns no row.
    if (m_sPayID.isEmpty() ||
        !qel::sql::OpenTemplate(this, QStringLiteral("fDepositPayModify"), QStringLiteral("fm"),
                                {{QStringLiteral("PayID"), m_sPayID}}, head) ||
        head.IsEmpty()) {
        ShowHintMessage(QStringLiteral("找不到可更改的收据单"), true);
        return false;
    }
    DG->LoadData(&head, true);
    DG->refreshData();
    m_sPatName = qel::sql::FieldText(head, "姓名");
    // A positive checkoutid marks the receipt as settled.
    if (qel::sql::FieldText(head, "checkoutid").toLongLong() > 0) {
        ShowHintMessage(QStringLiteral("该收据单己经结账,无法再更改"), true);
        return false;
    }
    // Takes the first 19 characters of optDate. A date that does not parse is refused just like an
    // old one.
    const QDateTime opt = QDateTime::fromString(qel::sql::FieldText(head, "optDate").left(19),
                                                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!opt.isValid() || opt.addDays(kPayModifyDays) < QDateTime::currentDateTime()) {
        ShowHintMessage(QStringLiteral("不能修改超过【") + QString::number(kPayModifyDays) +
                            QStringLiteral("天】的收据,否则会引起收入报表有会出现未知问题"),
                        true);
        return false;
    }
    // The receipt code is quoted once and spliced into both queries below.
    const QString receipt = SqlQuoted(m_sPayID);
    // Every active pay type of class 14 is left-joined to the receipt's sflag=1 rows, so each pay
    // type appears as a row. Types the receipt lacks have empty id, inid and amount. NewAmt starts
    // as a copy of amount. The sort key of ordernos 3, 4, 5, 6, 8 and 9 is raised by 100.
    const QString sql =
        QStringLiteral("select  cp.id, cp.patientid, pf.code payFlag, cp.inid, cp.code, cp.type,   "
                       "cp.signedunitid, cp.amount,cp.cardno,pf.name payName,cp.amount NewAmt,"
                       "cp.opterid,cp.optdate from t_bas_code_detail pf left join (select * from "
                       "t_cli_patient_payment where sflag=1 and code =") +
        receipt +
        QStringLiteral(") cp on pf.code = cp.payFlag where pf.state = 0 and pf.classid = 14 order by "
                       "case when pf.orderno in ('3','4','5','6','8','9') then pf.orderno + 100 "
                       "else pf.orderno end, pf.name");
    SG->OpenData(sql, true);
    m_iNewAmtCol = SG->GetFieldCol(QStringLiteral("NewAmt"));
    m_iPaymentRow = -1;
    m_receiptRows = 0;
    // Rows with an inid are the ones actually on the receipt. Their count feeds the delete guard
    // in the save, and the first of them supplies the stay, patient and operator fields for every
    // row written back.
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r) {
        if (SG->GetValue(QStringLiteral("inid"), QString(), r).trimmed().isEmpty())
            continue;
        ++m_receiptRows;
        if (m_iPaymentRow < 0)
            m_iPaymentRow = r;
    }
    // A receipt with no sflag=1 rows joins to nothing and is refused here.
    if (m_iPaymentRow < 0) {
        ShowHintMessage(QStringLiteral("没找到可修改的付款方式,请重新选择"), true);
        return false;
    }
    m_sInid = SG->GetValue(QStringLiteral("inid"), QString(), m_iPaymentRow).trimmed();
    TADOQuery yb;
    // True when any insurance result exists for a stay on this receipt. A failed query leaves it
    // false.
    m_YBFlag = OpenSQL(QStringLiteral("select state from T_yb_result where rrid in (select "
                                      "distinct inid from  t_cli_patient_payment where sflag =1 "
                                      "and code =") +
                           receipt + QLatin1Char(')'),
                       &yb) &&
               !yb.IsEmpty();
    retotal();
    return true;
}

// Sums NewAmt over all data rows. Unparseable text adds nothing here, while the save refuses it.
void TfDepositPayModify::retotal()
{
    Currency total;
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r)
        total += ParseCentAmount(SG->GetValue(QStringLiteral("NewAmt"), QString(), r))
                     .value_or(Currency());
    edtTotal->setText(MoneyText(total));
}

void TfDepositPayModify::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, btnSave);
    // The dialog's button comes here without the save action.
    if (lock.Skipped() || m_iPaymentRow < 0 || !TypedNumbersStored())
        return;
    // Old and new totals are summed over every row, including pay types that had no payment.
    Currency oldTotal, newTotal;
    QList<int> badRows;
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r) {
        Currency old;
        Currency::tryParse(SG->GetValue(QStringLiteral("amount"), QString(), r).trimmed(), old);
        oldTotal += old;
        const auto typed = ParseCentAmount(SG->GetValue(QStringLiteral("NewAmt"), QString(), r));
        if (!typed)
            badRows << r;
        else
            newTotal += *typed;
    }
    // Focus goes to the first bad cell, and nothing is written.
    if (!badRows.isEmpty()) {
        SG->SetCellFocus(m_iNewAmtCol, badRows.first());
        ShowHintMessage(QStringLiteral("付款金额最多两位小数"), true);
        return;
    }
    // Exact to the cent: a band would let amounts that round to another total through.
    if (oldTotal != newTotal) {
        ShowHintMessage(QStringLiteral("原付款金额与新的付款金额不相等,请重新录入"), true);
        return;
    }
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    // Reads a field from the receipt's first payment row found in initFm.
    auto pay = [this](const char *f) {
        return SG->GetValue(QString::fromLatin1(f), QString(), m_iPaymentRow).trimmed();
    };
    // Stops without a hint if that row's inid is not a number.
    const auto inid = RowId(pay("inid"));
    if (!inid)
        return;
    TStringList sqls;
    const QString receipt = SqlQuoted(m_sPayID);
    // Scan-code money is held at the payment service: the server checks that its rows are as
    // loaded before the rewrite and come back unchanged in kind and amount after it.
    QStringList scanRows;
    // Each existing WeChat or Alipay row with an id and a parsable amount becomes
    // "id:flag:amount". The list goes to the guard procedure as one comma-joined string.
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r) {
        const QString flag = SG->GetValue(QStringLiteral("payFlag"), QString(), r).trimmed();
        const auto id = RowId(SG->GetValue(QStringLiteral("id"), QString(), r));
        Currency old;
        if (id && (flag == kScanPayWeChat || flag == kScanPayAlipay) &&
            Currency::tryParse(SG->GetValue(QStringLiteral("amount"), QString(), r).trimmed(), old))
            scanRows << QString::number(*id) + QLatin1Char(':') + flag + QLatin1Char(':') +
                            old.toString();
    }
    const QString scanGuard = QStringLiteral("exec p_Ihp_ScanPayRowsGuard ") + receipt +
                              QStringLiteral(", ") + SqlQuoted(scanRows.join(QLatin1Char(',')));
    // The same guard runs again after the inserts, so the procedure sees the rows both before and
    // after the rewrite within one transaction.
    sqls.Add(scanGuard);
    // All the receipt's rows, still unsettled, or nothing at all.
    sqls.Add(QStringLiteral("delete t_cli_patient_payment  where sflag =1 and code =") + receipt +
             QStringLiteral(" and checkoutid = 0"));
    sqls.Add(RowsGuardStatement(m_receiptRows, QStringLiteral("该收据单己经结账或已被修改,无法再更改")));
    // A zero or blank new amount is skipped, so clearing a cell removes that pay type from the
    // receipt. Returning from this loop discards the statements built so far, and none of them has
    // run.
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r) {
        const Currency amount =
            ParseCentAmount(SG->GetValue(QStringLiteral("NewAmt"), QString(), r)).value_or(Currency());
        if (amount == Currency())
            continue;
        const QString type = SG->GetValue(QStringLiteral("type"), QString(), r).trimmed();
        // A refund receipt, with a negative old total, takes no positive amount, and a payment
        // receipt takes no negative one.
        if (oldTotal < Currency() && amount > Currency()) {
            SG->SetCellFocus(m_iNewAmtCol, r);
            ShowHintMessage(QStringLiteral("付款金额不能为正数"), true);
            return;
        }
        if (oldTotal > Currency() && amount < Currency()) {
            SG->SetCellFocus(m_iNewAmtCol, r);
            ShowHintMessage(QStringLiteral("付款金额不能为负数"), true);
            return;
        }
        if (type == QLatin1String("3") || type == QLatin1String("9")) {
            ShowHintMessage(QStringLiteral("预存款,不能修改,请退出后重新输入"), true);
            return;
        }
        // A row that existed keeps its old id. A pay type new to the receipt takes a fresh key
        // from GetKeyID.
        const auto oldId = RowId(SG->GetValue(QStringLiteral("id"), QString(), r));
        TResSql res;
        res.setTable(QStringLiteral("t_cli_patient_payment"), QString(), true);
        res.AddParam(QStringLiteral("id"),
                     QString::number(oldId ? *oldId : para->GetKeyID()), qelStrQuoted);
        res.AddParam(QStringLiteral("payFlag"),
                     SG->GetValue(QStringLiteral("payFlag"), QString(), r).trimmed(), qelStrQuoted);
        res.AddParam(QStringLiteral("amount"), MoneyText(amount), qelStrQuoted);
        res.AddParam(QStringLiteral("cardno"),
                     SG->GetValue(QStringLiteral("cardno"), QString(), r).trimmed(), qelStrQuoted);
        res.AddParam(QStringLiteral("type"), type.isEmpty() ? QStringLiteral("0") : type,
                     qelStrQuoted);
        res.AddParam(QStringLiteral("patientId"), pay("patientid"), qelStrQuoted);
        res.AddParam(QStringLiteral("sflag"), QStringLiteral("1"), qelStrQuoted);
        res.AddParam(QStringLiteral("inId"), QString::number(*inid), qelStrQuoted);
        res.AddParam(QStringLiteral("code"), m_sPayID, qelStrQuoted);
        res.AddParam(QStringLiteral("checkoutid"), QStringLiteral("0"), qelStrQuoted);
        res.AddParam(QStringLiteral("opterId"), pay("opterid"), qelStrQuoted);
        res.AddParam(QStringLiteral("optdate"), pay("optdate"), qelStrQuoted);
        if (!pay("signedunitid").isEmpty())
            res.AddParam(QStringLiteral("signedunitid"), pay("signedunitid"), qelStrQuoted);
        // An empty insert statement stops the save silently before anything runs.
        const QString insert = res.getInsert(false);
        if (insert.isEmpty())
            return;
        sqls.Add(insert);
    }
    sqls.Add(scanGuard);
    const QString memo = m_sPatName + QStringLiteral(" 修改付款方式");
    TResSql log;
    log.setTable(QStringLiteral("t_Ihp_Inchange_Log"), QString(), true);
    log.AddParam(QStringLiteral("id"), QString::number(para->GetKeyID()), qelStrQuoted);
    log.AddParam(QStringLiteral("inid"), QString::number(*inid), qelStrQuoted);
    log.AddParam(QStringLiteral("type"), QStringLiteral("9"), qelStrQuoted);
    log.AddParam(QStringLiteral("memo"), memo, qelStrQuoted);
    log.AddParam(QStringLiteral("opterid"), session->m_opterID, qelStrQuoted);
    const QString logInsert = log.getInsert(false);
    if (logInsert.isEmpty())
        return;
    sqls.Add(logInsert);
    // Every statement runs as one transaction. On failure the dialog stays open with its edits.
    if (!TransSQL(sqls))
        return;
    SetLogByDB(memo, m_sPayID);
    // Callers can read m_isOK after the modal dialog closes.
    m_isOK = true;
    ShowHintMessage(QStringLiteral("付款方式修改成功"));
    close();
}

// ---- TfDepositVeiw

TfDepositVeiw::TfDepositVeiw(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fDepositVeiw"));
    setWindowTitle(QStringLiteral("押金管理"));
    resize(1100, 680);
    // F2 opens the deposit dialog. The tag set next is read back as the privilege id passed to
    // that dialog.
    act_PreDeposit = new TQelAction(QStringLiteral("act_PreDeposit"), QStringLiteral("预交"),
                                    QKeySequence(Qt::Key_F2), this);
    SetComponentTag(act_PreDeposit, ids::kDepositPay);
    act_ScanPaySettle = new TQelAction(QStringLiteral("act_ScanPaySettle"),
                                       QStringLiteral("支付核对"), QKeySequence(), this);
    SetComponentTag(act_ScanPaySettle, TfScanPayUnsettled::kPrivilegeID);
    ac_AdvQuery->setText(QStringLiteral("高级查询"));
    ac_ReadCard->setText(QStringLiteral("读卡"));
    act_Print->setText(QStringLiteral("打印"));
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Close->setText(QStringLiteral("退出"));
    ac_Export->setText(QStringLiteral("导出"));
    SetComponentTag(ac_Export, ids::kDepositExport);
    ac_ShowCol->setText(QStringLiteral("列设置"));
    SetComponentTag(ac_ShowCol, ids::kDepositShowCol);

    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    QToolButton *btnPrint = ListToolButton(bar, "btnPrint", act_Print);
    pmPrint = new QMenu(this);
    // Index 0, 1 and 2 match PrintKind's kind values and its rights table.
    const char *const kinds[] = {"住院押金交款单-按单据", "住院押金催款单-按病人",
                                 "住院押金催款单-按查询"};
    QAction *print = pmPrint->addAction(QStringLiteral("打印"));
    // The plain entry prints (type 2) using the remembered kind.
    connect(print, &QAction::triggered, this, [this] { PrintKind(m_printKind, 2); });
    // Type 1 is the preview submenu and type 0 the design submenu. Each holds three checkable
    // kinds named mniKind<type>_<k>, and setPrintKind finds them by that name.
    for (int type : {1, 0}) {
        QMenu *sub = pmPrint->addMenu(type == 1 ? QStringLiteral("预览") : QStringLiteral("设计"));
        for (int k = 0; k < 3; ++k) {
            QAction *a = sub->addAction(QString::fromUtf8(kinds[k]));
            a->setCheckable(true);
            a->setObjectName(QStringLiteral("mniKind%1_%2").arg(type).arg(k));
            connect(a, &QAction::triggered, this, [this, k, type] { PrintKind(k, type); });
        }
    }
    btnPrint->setMenu(pmPrint);
    // Clicking the button runs act_Print, and the arrow opens the menu.
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    AddListToolBar(layout, bar,
                   {ListToolButton(bar, "btnPreDeposit", act_PreDeposit), btnPrint,
                    ListToolButton(bar, "btnScanPaySettle", act_ScanPaySettle),
                    ListToolButton(bar, "btnAdvQuery", ac_AdvQuery),
                    ListToolButton(bar, "btnReadCard", ac_ReadCard),
                    ListToolButton(bar, "btnExport", ac_Export),
                    ListToolButton(bar, "btnShowCol", ac_ShowCol),
                    ListToolButton(bar, "btnRefresh", act_Refresh),
                    ListToolButton(bar, "btnClose", act_Close)});

    auto *filters = new QWidget(this);
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(new QLabel(QStringLiteral("检索："), filters));
    bteSearch = new TkivButtonedEdit(filters);
    bteSearch->setObjectName(QStringLiteral("bteSearch"));
    bteSearch->setQelHintText(QStringLiteral("卡号，住院号，姓名(拼音，五笔)，床号"));
    bteSearch->QelAutoSearch = false;
    row->addWidget(bteSearch, 2);
    row->addWidget(new QLabel(QStringLiteral("病区："), filters));
    btnWard = new TkivButtonedEdit(filters);
    btnWard->setObjectName(QStringLiteral("btnWard"));
    row->addWidget(btnWard, 1);
    row->addWidget(new QLabel(QStringLiteral("状态："), filters));
    bteState = new TkivButtonedEdit(filters);
    bteState->setObjectName(QStringLiteral("bteState"));
    row->addWidget(bteState, 1);
    row->addWidget(new QLabel(QStringLiteral("可用押金小于："), filters));
    edtMax = new QLineEdit(filters);
    edtMax->setObjectName(QStringLiteral("edtMax"));
    // Whole numbers only. addListParams appends ".00" to the value.
    edtMax->setValidator(new QIntValidator(0, 99999999, edtMax));
    row->addWidget(edtMax);
    chkWarnning = new QCheckBox(QStringLiteral("少于押金警示"), filters);
    chkWarnning->setObjectName(QStringLiteral("chkWarnning"));
    row->addWidget(chkWarnning);
    layout->addWidget(filters);

    auto *split = new QSplitter(Qt::Vertical, this);
    auto *listBox = new QGroupBox(QStringLiteral("病人查询："), split);
    auto *ll = new QVBoxLayout(listBox);
    SGIhp = new TkivInputGrid(listBox);
    SGIhp->setObjectName(QStringLiteral("SGIhp"));
    SGIhp->setQelRowSelect(true);
    SGIhp->setQelLineNumber(true);
    ll->addWidget(SGIhp);
    auto *lower = new QWidget(split);
    auto *lo = new QHBoxLayout(lower);
    lo->setContentsMargins(0, 0, 0, 0);
    auto *recBox = new QGroupBox(QStringLiteral("缴费记录："), lower);
    auto *rl = new QVBoxLayout(recBox);
    SGCharge = new TkivInputGrid(recBox);
    SGCharge->setObjectName(QStringLiteral("SGCharge"));
    SGCharge->setQelRowSelect(true);
    SGCharge->setQelSumVisible(true);
    rl->addWidget(SGCharge);
    lo->addWidget(recBox, 3);
    auto *patBox = new QGroupBox(QStringLiteral("病人信息："), lower);
    auto *pl = new QVBoxLayout(patBox);
    dG = new TQelDisplayGrid(patBox);
    dG->setObjectName(QStringLiteral("dG"));
    dG->setqeliCols(1);
    dG->setqeliHideCount(9);
    pl->addWidget(dG);
    lo->addWidget(patBox, 1);
    split->addWidget(listBox);
    split->addWidget(lower);
    layout->addWidget(split, 1);
    // Panel 0 shows the operator, panel 1 the selected row, and RouteListHints sends form hints to
    // the panels after that.
    SB = AddListStatusBar(this, layout, "SB", {300, 200, 300, 300});
    bteSearch->Loaded();
    btnWard->Loaded();
    bteState->Loaded();
    SGIhp->Loaded();
    SGCharge->Loaded();

    // The charge grid's context menu prints or previews the receipt (kind 0) and opens the
    // pay-type change.
    pmCharge = new QMenu(this);
    QAction *rp = pmCharge->addAction(QStringLiteral("打印"));
    connect(rp, &QAction::triggered, this, [this] { PrintKind(0, 2); });
    QAction *rv = pmCharge->addAction(QStringLiteral("预览"));
    connect(rv, &QAction::triggered, this, [this] { PrintKind(0, 1); });
    mniN3 = pmCharge->addAction(QStringLiteral("付款方式更改"));
    mniN3->setObjectName(QStringLiteral("mniN3"));
    connect(mniN3, &QAction::triggered, this, [this] { mniN3Click(); });
    SGCharge->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SGCharge, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmCharge->popup(SGCharge->mapToGlobal(at)); });

    // Below the warning amount by a single fen is red; equal is not.
    SGIhp->OnQelDrawCell = [this](QObject *, int col, int row, QString &, QPainter *canvas) {
        if (row < SGIhp->FixedRows() || SGIhp->GetFieldName(col) != QLatin1String("usableamt"))
            return;
        Currency usable, alert;
        if (Currency::tryParse(SGIhp->GetValue(QStringLiteral("usableamt"), QString(), row), usable) &&
            Currency::tryParse(SGIhp->GetValue(QStringLiteral("alertamt"), QString(), row), alert) &&
            usable < alert)
            canvas->setPen(Qt::red);
    };
    // Only data rows whose type text is one of these two names are drawn red.
    SGCharge->OnQelDrawCell = [this](QObject *, int col, int row, QString &text, QPainter *canvas) {
        if (row >= SGCharge->FixedRows() && SGCharge->GetFieldName(col) == QLatin1String("type") &&
            (text == u"住院退款" || text == u"出院付款"))
            canvas->setPen(Qt::red);
    };
    // Each change of the current row reloads the patient details and payment records.
    SGIhp->OnQelRowChange = [this](QObject *, int) { SGIhpClick(); };
    SGIhp->viewport()->installEventFilter(this);
    act_PreDeposit->OnExecute = [this](QObject *) { act_PreDepositExecute(); };
    act_ScanPaySettle->OnExecute = [this](QObject *) { act_ScanPaySettleExecute(); };
    act_Print->OnExecute = [this](QObject *) { PrintKind(m_printKind, 2); };
    ac_AdvQuery->OnExecute = [this](QObject *) { ac_AdvQueryExecute(); };
    ac_ReadCard->OnExecute = [this](QObject *) { ac_ReadCardExecute(); };
    ac_Export->OnExecute = [this](QObject *) { ac_ExportExecute(); };
    // Column settings apply to the charge grid when it has the focus, and otherwise to the patient
    // list.
    ac_ShowCol->OnExecute = [this](QObject *) {
        TQelFormEx::TEventLock lock(QelFormEx1, ac_ShowCol);
        if (lock.Skipped())
            return;
        TkivInputGrid *g = SGCharge->hasFocus() ? SGCharge : SGIhp;
        ShowDictShowSet(g, g == SGCharge ? QLatin1String(kChargeRecordApp)
                                         : QLatin1String(kDepositListApp),
                        this);
    };
    act_Refresh->OnExecute = [this](QObject *) { bteSearchQelDropDown(); };
    act_Close->OnExecute = [this](QObject *) { close(); };
    // The tab came to the front: fresh rows, and the host's count of pushes is reset.
    act_tsQelAction->OnExecute = [this](QObject *) {
        bteSearchQelDropDown();
        SetHisMainMess(qel::fmmess::kRestartPushTimer, m_iPrivilegeID);
    };
    RouteListHints(QelFormEx1, SB, 2, QStringLiteral("    "), 3);
    // Any filter change searches again at once.
    btnWard->OnQelSelected = [this](QObject *) { bteSearchQelDropDown(); };
    bteState->OnQelSelected = [this](QObject *) { bteSearchQelDropDown(); };
    connect(chkWarnning, &QCheckBox::clicked, this, [this] { bteSearchQelDropDown(); });
    connect(edtMax, &QLineEdit::editingFinished, this, [this] { bteSearchQelDropDown(); });

    // Runs before the local printer name and the search mode are read.
    FormCreate();
    m_sPrintMachineName = TqelParam::getLocalParam(QStringLiteral("ZYDepositPrintName"));
    // A nonzero card-search system parameter turns on type-ahead, and zero gives the card style
    // with Enter-only search.
    SetSearchBoxMode(bteSearch,
                     GetQelParam()->getSysParam(qel::params::kSysCardSearch).toInt() != 0,
                     [this] { bteSearchQelDropDown(); });
}

// A double-click on a data row opens the deposit dialog and is consumed. Other events go to the
// base class.
bool TfDepositVeiw::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == SGIhp->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        SGIhp->Row() >= SGIhp->FixedRows()) {
        act_PreDepositExecute();
        return true;
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

// Setup happens on the first show only, so hiding and showing again keeps the filters and print
// kind.
void TfDepositVeiw::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    SB->setPanelText(0, QStringLiteral("收费员：") + GetQelParam()->m_opterName +
                            QStringLiteral("  编号：") + GetQelParam()->m_opterCode +
                            QStringLiteral(" 科室：") + GetQelParam()->m_deptName);
    InitCodeLookupEdit(btnWard, QStringLiteral("depositArea"), true);
    InitCodeLookupEdit(bteState, QStringLiteral("depositState"), true);
    edtMax->clear();
    chkWarnning->setChecked(false);
    SGIhp->OpenDict(GetDataDictSQL(QLatin1String(kDepositListApp), true));
    SGCharge->OpenDict(GetDataDictSQL(QLatin1String(kChargeRecordApp), true));
    const QString flag = TqelParam::getLocalInhParam(QLatin1String(kPrintFlagKey));
    // Maps "0" to 0 and "1" to 1. Any other value, including an empty one, gives 2.
    setPrintKind(flag == QLatin1String("0") ? 0 : flag == QLatin1String("1") ? 1 : 2);
    bteSearchQelDropDown();
    bteSearch->setFocus();
}

int TfDepositVeiw::GetFmMess(QObject *Sender, TQelfmMess &ReMess)
{
    // Pushed texts are handled here and return 0. The list is refreshed only when the broadcast
    // text matches this one code, and other message types go to the base class.
    if (ReMess.iMessType == qel::fmmess::kPushedText) {
        TqelParam *session = GetQelParam();
        if (session && session->GetTCPMess(IhpBroadcastKey(), true) == QLatin1String("8040101"))
            bteSearchQelDropDown();
        return 0;
    }
    return TQelIhpFrom::GetFmMess(Sender, ReMess);
}

// Stored for the next addListParams(true) call, which uses the value and then clears it.
void TfDepositVeiw::SetOneShotSearch(int kind, const QString &value)
{
    m_iSearch = kind;
    m_sSearchValue = value;
}

// Appends to the session's shared SQL builder, so setSqlAppCode must have chosen the template
// first. withCard is false for the advanced query, which leaves a pending card search untouched.
void TfDepositVeiw::addListParams(bool withCard)
{
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
    const auto ward = RowId(btnWard->QelValue());
    // A ward of 0 or one that is not numeric adds no ward filter.
    if (ward && *ward != 0)
        res->AddParam(QStringLiteral("wardid"), QString::number(*ward), qelStrQuoted);
    const QString state = bteState->QelValue().trimmed();
    // A blank state or "-1" means all states.
    if (!state.isEmpty() && state != QLatin1String("-1"))
        res->AddParam(QStringLiteral("iState"), state, qelStrQuoted);
    else
        res->AddParam(QStringLiteral("iStateAll"), QStringLiteral("1"), qelStrQuoted);
    if (withCard && m_iSearch != 0) {
        res->AddParam(m_iSearch == 1 ? QStringLiteral("patid") : QStringLiteral("cardno"),
                      m_sSearchValue, qelStrQuoted);
        m_iSearch = 0;
        m_sSearchValue.clear();
    }
    // For example, "500" is sent as "500.00".
    if (!edtMax->text().trimmed().isEmpty())
        res->AddParam(QStringLiteral("DepositMax"),
                      QString::number(edtMax->text().trimmed().toLongLong()) +
                          QStringLiteral(".00"),
                      qelStrQuoted);
    if (chkWarnning->isChecked())
        res->AddParam(QStringLiteral("flag"), QStringLiteral("1"), qelStrQuoted);
    // Operators without the cashier privilege see only their own charges.
    if (!session->m_cashiPri)
        res->AddParam(QStringLiteral("chargorid"), session->m_opterID, qelStrQuoted);
    if (!bteSearch->text().trimmed().isEmpty())
        res->AddParam(QStringLiteral("condition"), bteSearch->text().trimmed(), qelStrQuoted);
}

// Rebuilds the patient list from the filters, then reselects the same row index if it still
// exists. It always reloads the lower panels, even when the list comes back empty.
void TfDepositVeiw::bteSearchQelDropDown()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QLatin1String(kDepositListApp)))
        return;
    addListParams(true);
    const QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty())
        return;
    const int keep = SGIhp->Row();
    // Painting is held while the grid reloads.
    SGIhp->setUpdatesEnabled(false);
    SGIhp->OpenData(sql, true);
    SGIhp->setUpdatesEnabled(true);
    if (keep >= SGIhp->FixedRows() && keep < SGIhp->RowCount())
        SGIhp->setRow(keep);
    SGIhpClick();
}

// Sets m_sInid only from a numeric id in a data row. Without one, the details, records and patient
// id are cleared.
void TfDepositVeiw::SGIhpClick()
{
    const int row = SGIhp->Row();
    m_sInid.clear();
    if (row >= SGIhp->FixedRows() && row < SGIhp->RowCount())
        if (const auto id = RowId(SGIhp->GetValue(QStringLiteral("id"), QString(), row)))
            m_sInid = QString::number(*id);
    if (m_sInid.isEmpty()) {
        SGCharge->ClearGrid(2);
        dG->Clear(true);
        m_sPatientid.clear();
        return;
    }
    TADOQuery q;
    // The patient id is updated only when this template opens.
    if (qel::sql::OpenTemplate(this, QStringLiteral("fInOutHospitalView"),
                               QStringLiteral("InpatientInfo"), {{QStringLiteral("inid"), m_sInid}},
                               q)) {
        dG->LoadData(&q, true);
        dG->refreshData();
        m_sPatientid = qel::sql::FieldText(q, "patientid");
    }
    TqelParam *session = GetQelParam();
    if (session->setSqlAppCode(QStringLiteral("sg"), QLatin1String(kChargeRecordApp))) {
        session->qelResSql()->AddParam(QStringLiteral("inid"), m_sInid, qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        if (!sql.isEmpty())
            SGCharge->OpenData(sql, true);
    }
    SB->setPanelText(1, QStringLiteral(" 第") + QString::number(row) + QStringLiteral("行  姓名：") +
                            SGIhp->GetValue(QStringLiteral("patientname"), QString(), row));
}

// The enabled check matters because the double-click path calls this directly, bypassing the
// action.
void TfDepositVeiw::act_PreDepositExecute()
{
    if (!act_PreDeposit->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_PreDeposit);
    if (lock.Skipped())
        return;
    if (m_sInid.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择病人"));
        return;
    }
    const int row = SGIhp->Row();
    // Taken before the dialog. If the last row was selected, it is not reselected by this method
    // after the refresh.
    const bool last = row >= SGIhp->RowCount() - 1;
    // This caller owns the lent dialog and deletes it after the modal run.
    TQelForm *dialog = qel::module::MakeLentDialog(QStringLiteral("TfDeposit"), this);
    if (!dialog)
        return;
    // Opens in mode 1 for the selected stay, under the privilege id tagged on act_PreDeposit.
    if (dialog->initFm(1, m_sInid, static_cast<int>(ComponentTag(act_PreDeposit))))
        ShowModalDialog(dialog);
    delete dialog;
    bteSearchQelDropDown();
    if (row >= SGIhp->FixedRows() && !last && row < SGIhp->RowCount()) {
        SGIhp->setRow(row);
        SGIhpClick();
    }
}

// After the dialog, the current patient's records are reloaded whatever the outcome.
void TfDepositVeiw::act_ScanPaySettleExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_ScanPaySettle);
    if (lock.Skipped() || !act_ScanPaySettle->isEnabled())
        return;
    TfScanPayUnsettled dialog;
    if (dialog.initFm(1, QString(), static_cast<int>(TfScanPayUnsettled::kPrivilegeID)))
        ShowModalDialog(&dialog);
    SGIhpClick();
}

// A negative right flag means the operator lacks this privilege. The receipt is taken from the
// current charge row.
void TfDepositVeiw::mniN3Click()
{
    if (GetQelParam()->GetRiFelyFlag(ids::kDepositPayTypeChange) < 0) {
        ShowHintMessage(QStringLiteral("没有权限"));
        return;
    }
    const QString receipt = SGCharge->GetValue(QStringLiteral("code")).trimmed();
    if (receipt.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择病人"));
        return;
    }
    TfDepositPayModify dialog;
    if (dialog.initFm(1, receipt, 0))
        ShowModalDialog(&dialog);
    SGIhpClick();
}

// Uses the injected OnReadCard callback when it is set. The card result becomes a one-shot search
// for the next refresh.
void TfDepositVeiw::ac_ReadCardExecute()
{
    if (!ac_ReadCard->isEnabled())
        return;
    int kind = 0;
    QString value;
    if (!ReadCardSearch(this, OnReadCard, kind, value))
        return;
    SetOneShotSearch(kind, value);
    bteSearchQelDropDown();
}

// The query dictionary is the list app code plus "_sg". Before each run, FOnResBefore adds the
// list filters without the card search.
void TfDepositVeiw::ac_AdvQueryExecute()
{
    TfQelCondView view;
    if (!view.initDict(SGIhp, QLatin1String(kDepositListApp) + QStringLiteral("_sg")))
        return;
    // The dates passed are now and 30 days earlier.
    view.SetDateTime(QDateTime::currentDateTime(), QDateTime::currentDateTime().addDays(-30));
    view.FOnResBefore = [this](TfQelCondView *) { addListParams(false); };
    view.qelShowModal(wsNormal);
    SGIhpClick();
}

void TfDepositVeiw::ac_ExportExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Export);
    if (lock.Skipped())
        return;
    // Exports whichever grid has the focus. An empty path means nothing was saved.
    TkivInputGrid *g = SGCharge->hasFocus() ? SGCharge : SGIhp;
    const QString path = g->SaveToExcellSheet(windowTitle() + QStringLiteral(".xls"), 0, true);
    if (!path.isEmpty())
        ShowHintMessage(path + QStringLiteral("   导出成功！"), false, 1500);
}

// Checks the matching kind in both the preview and the design submenus.
void TfDepositVeiw::setPrintKind(int kind)
{
    m_printKind = kind;
    for (int type : {0, 1})
        for (int k = 0; k < 3; ++k)
            if (auto *a = pmPrint->findChild<QAction *>(QStringLiteral("mniKind%1_%2").arg(type).arg(k)))
                a->setChecked(k == kind);
}

// kind 0 is the receipt, 1 a dunning note for the selected stay, and 2 one for every listed stay.
// type 2 prints, 1 previews and 0 opens the designer, following the menus. Returns true only when
// something was printed.
bool TfDepositVeiw::PrintKind(int kind, int type)
{
    static const qint64 kRights[] = {ids::kDepositPrintReceipt, ids::kDepositDunPatient,
                                     ids::kDepositDunQuery};
    TqelParam *session = GetQelParam();
    if (session->GetRiFelyFlag(kRights[kind]) < 0) {
        ShowHintMessage(QStringLiteral("没有权限"));
        return false;
    }
    DepositPrintRequest request;
    request.type = type;
    QStringList stays;
    // Collects the ids of every charge row sharing the current receipt code, so a receipt spread
    // over several pay rows prints as one.
    if (kind == 0) {
        const QString receipt = SGCharge->GetValue(QStringLiteral("code")).trimmed();
        if (receipt.isEmpty()) {
            ShowHintMessage(QStringLiteral("没有找到可以打印的单据"));
            return false;
        }
        QStringList ids;
        for (int r = SGCharge->FixedRows(); r < SGCharge->RowCount(); ++r)
            if (SGCharge->GetValue(QStringLiteral("code"), QString(), r).trimmed() == receipt)
                if (const auto id = RowId(SGCharge->GetValue(QStringLiteral("id"), QString(), r)))
                    ids << QString::number(*id);
        // The second form is used only with the code privilege set and the local ZYAccountForm
        // setting, defaulting to "1", not equal to "1".
        request.app = session->m_codePri && TqelParam::getLocalParam(QStringLiteral("ZYAccountForm"),
                                                                      QStringLiteral("1")) !=
                                                QLatin1String("1")
                          ? QStringLiteral("IhpDepositPrint2")
                          : QStringLiteral("IhpDepositPrint1");
        request.params << qMakePair(QStringLiteral("payid"), ids.join(QLatin1Char(',')));
    } else if (kind == 1) {
        if (m_sInid.isEmpty()) {
            ShowHintMessage(QStringLiteral("请先选择病人"));
            return false;
        }
        stays << m_sInid;
        request.app = QStringLiteral("IhpChargeRecordPrint");
        request.params << qMakePair(QStringLiteral("inid"), m_sInid);
    } else {
        for (int r = SGIhp->FixedRows(); r < SGIhp->RowCount(); ++r)
            if (const auto id = RowId(SGIhp->GetValue(QStringLiteral("id"), QString(), r)))
                stays << QString::number(*id);
        if (stays.isEmpty()) {
            ShowHintMessage(QStringLiteral("没有可打印的信息"));
            return false;
        }
        request.app = QStringLiteral("IhpDepositPatienPrint");
        request.params << qMakePair(QStringLiteral("inids"), stays.join(QLatin1Char(',')));
    }
    // Only preview and design choices change the remembered kind. A plain print leaves it as it
    // is.
    if (type != 2) {
        setPrintKind(kind);
        session->qelIni()->writeIni(QStringLiteral("InhParam"), QLatin1String(kPrintFlagKey),
                                    QString::number(kind));
    }
    bool printed = false;
    // An injected OnPrint handler replaces the print form entirely.
    if (OnPrint) {
        printed = OnPrint(request);
    } else {
        TfQelPrint *print = GetPrintStyleForm();
        if (!print || !print->setAPPCode(request.app)) {
            ShowHintMessage(QStringLiteral("设置打印场景出现错误"), true);
            return false;
        }
        bool first = true;
        for (const auto &p : request.params) {
            // The first parameter is added with the flag set to true, and the rest with it false.
            print->AddParam(p.first, p.second, first);
            first = false;
        }
        // For receipts, the print log records the payid list together with the patient's number,
        // name and amount.
        if (kind == 0)
            print->PrintLog(request.params.first().second, QStringLiteral("住院押金"),
                            QStringLiteral("住院号：【") +
                                SGIhp->GetValue(QStringLiteral("incode")) + QStringLiteral("】") +
                                SGIhp->GetValue(QStringLiteral("patientname")) +
                                QStringLiteral(" 金额：") +
                                SGCharge->GetValue(QStringLiteral("amount")),
                            2);
        print->report(type, m_sPrintMachineName, true);
        printed = true;
    }
    // A printed dunning note stamps its stays; the stamp moves no money or state.
    if (printed && type == 2 && kind != 0) {
        if (!ExecSQL(QStringLiteral("update T_Ihp_Inhospital set dpPrintTime = '") +
                     session->getSrcDateTime(false, true) + QStringLiteral("' where id in (") +
                     stays.join(QLatin1Char(',')) + QLatin1Char(')')))
            ShowHintMessage(QStringLiteral("更新打印催款单时间出现错误"), true);
        bteSearchQelDropDown();
    }
    return printed;
}

namespace qel::inpatient
{
// Registers a factory that makes a new deposit window under the name "TfDepositVeiw".
void RegisterDepositViewWindow()
{
    qel::module::SetWindow(QStringLiteral("TfDepositVeiw"), [] { return new TfDepositVeiw(); });
}
} // namespace qel::inpatient

/*
 * Holds the inpatient arrears windows: a dialog that applies for or modifies an arrearage record
 * in t_cli_arrearage, either for a hospital stay (flag 1) or for a prescription; a dialog that
 * books a repayment against an approved record; and a four-tab list that drives both. The list's
 * actions move a record through its states with conditioned updates: 0 on applying, 3 on delete
 * and 1 on verify (both only from 0), 4 on void (only from 1), and 2 once repayments and
 * write-offs reach the amount owed. Each of these writes runs as one TransSQL batch, where the
 * conditioned update is followed by a RowsGuardStatement carrying the refusal shown when the row
 * has moved on. The list also takes a stay id and amount through its three-argument initFm or
 * SetDialogValue, and opens the add dialog for that stay on its first showing.
 */
#include "modules/inpatient/billing/arrearage.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/billing/deposit_view.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// Makes the named line edit used for every box of both dialogs. The read-only ones show values
// loaded from the database; the writable ones take the typed amounts and the memo.
QLineEdit *arrEdit(QWidget *parent, const char *name, bool readOnly)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

// A money box's amount; text that is not a plain amount counts as nothing.
Currency arrAmount(const QLineEdit *e)
{
    // Example: "12.3x" gives the default Currency, so it passes the warning checks as nothing. The
    // save checks parse the text again and refuse it there.
    return ParseCentAmount(e->text()).value_or(Currency());
}

// Formats database text for display. Surrounding blanks are trimmed first. Text that does not
// parse leaves c default-constructed, the same value arrAmount uses for "nothing", so an empty
// column shows as MoneyText of that value.
QString twoDecimals(const QString &text)
{
    Currency c;
    Currency::tryParse(text.trimmed(), c);
    return MoneyText(c);
}

// The margin used in the amount comparisons below. Against a limit, an amount counts as over only
// when it exceeds the limit plus this margin; as a lower bound, an amount below it counts as no
// amount at all.
constexpr Currency kThousandth = Currency::fromRaw(10);
// One pattern for the date boxes, for the SQL date parameters and for parsing plandatetime. The
// pattern is 19 characters long, which is why loadRecord cuts the stored text to left(19).
const QString kDateFmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
} // namespace

// ---- TfArrearageAdd

TfArrearageAdd::TfArrearageAdd(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fArrearageAdd"));
    setWindowTitle(QStringLiteral("欠款信息"));
    resize(520, 430);
    // The patient group holds only read-only boxes filled by loadRecord. The arrears group holds
    // what the user enters: amount, guarantor, repayment date and memo.
    auto *layout = new QVBoxLayout(pnlClient);
    auto *patient = new QGroupBox(QStringLiteral("病人信息 ："), pnlClient);
    auto *pf = new QFormLayout(patient);
    edtName = arrEdit(patient, "edtName", true);
    edtAge = arrEdit(patient, "edtAge", true);
    edtSign = arrEdit(patient, "edtSign", true);
    edtAmt = arrEdit(patient, "edtAmt", true);
    edtalrarr = arrEdit(patient, "edtalrarr", true);
    pf->addRow(QStringLiteral("姓    名："), edtName);
    pf->addRow(QStringLiteral("年    龄："), edtAge);
    pf->addRow(QStringLiteral("签约单位："), edtSign);
    pf->addRow(QStringLiteral("总 费 用："), edtAmt);
    pf->addRow(QStringLiteral("已欠金额："), edtalrarr);
    layout->addWidget(patient);
    auto *arrears = new QGroupBox(QStringLiteral("欠款信息："), pnlClient);
    auto *af = new QFormLayout(arrears);
    edtArramt = arrEdit(arrears, "edtArramt", false);
    // A placeholder only: loadRecord replaces it with "0" on add or with the stored amount on
    // modify.
    edtArramt->setText(QStringLiteral("0.00"));
    bteGuarantorid = new TkivButtonedEdit(arrears);
    bteGuarantorid->setObjectName(QStringLiteral("bteGuarantorid"));
    bteGuarantorid->QelHideColCount = 1;
    bteGuarantorid->QelShowTitle = false;
    dtPlandatetime = new QDateTimeEdit(arrears);
    dtPlandatetime->setObjectName(QStringLiteral("dtPlandatetime"));
    dtPlandatetime->setDisplayFormat(kDateFmt);
    Memo = arrEdit(arrears, "Memo", false);
    af->addRow(QStringLiteral("本次欠款："), edtArramt);
    af->addRow(QStringLiteral("担 保 人："), bteGuarantorid);
    af->addRow(QStringLiteral("还款日期："), dtPlandatetime);
    af->addRow(QStringLiteral("备    注："), Memo);
    layout->addWidget(arrears);
    // The guarantor lookup's SQL is assigned after Loaded(). It lists only staff rows with state 0
    // and a non-null id.
    bteGuarantorid->Loaded();
    // The typed text reaches the SQL only through the lookup's own quoting.
    bteGuarantorid->QelInputPara()->s_SQL =
        QStringLiteral("select id,name from  T_Bas_Personnel_Files  where state = 0  and  id is "
                       "not null ") +
        setBESearch();
    // Leaving the amount box normalises and checks it (edtArramtExit). The check only warns; the
    // save runs CheckFMErr again.
    connect(edtArramt, &QLineEdit::editingFinished, this, [this] { edtArramtExit(); });
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // The base reload action is given an empty handler, so reload does nothing in this dialog.
    ac_Reload->OnExecute = [](QObject *) {};
    // FormCreate() runs last, after every action has its handler.
    FormCreate();
}

// Builds " and (name like '%{QELHISV3}%' or pinyin like ... or wb like ...)". The placeholder
// marks where the lookup puts the typed text, so one word matches the name or either code column.
// Replacing the placeholder with nothing, as TfRepayment::initFm does for its lookup, matches
// every row.
QString TfArrearageAdd::setBESearch() const
{
    const QString like = QStringLiteral(" like '%{QELHISV3}%' ");
    return QStringLiteral(" and (name ") + like + QStringLiteral(" or pinyin ") + like +
           QStringLiteral(" or wb ") + like + QLatin1Char(')');
}

// iTag 1 adds and 2 modifies; iSflag 1 means sValue is a stay id, any other value means it is a
// prescription id. arrid names the record to modify. When it is not a valid id, m_sarrid becomes
// "0". sPayAmt, when given, replaces the loaded total on add. The method answers false, after a
// hint, when sValue is not an id or loadRecord refuses.
bool TfArrearageAdd::initFm(int iTag, const QString &sValue, const QString &arrid,
                            int iPrivilegeID, int iSflag, const QString &sPayAmt)
{
    // The base initFm runs first; its result is not checked.
    TfIhpBase::initFm(iTag, sValue, iPrivilegeID);
    m_iTag = iTag;
    m_SFlag = iSflag;
    const auto id = RowId(sValue);
    m_rrid = id ? QString::number(*id) : QString();
    const auto arr = RowId(arrid);
    m_sarrid = arr ? QString::number(*arr) : QStringLiteral("0");
    m_sPayAmt = sPayAmt.trimmed();
    // The default repayment date is tomorrow, so an untouched date already passes CheckFMErr's
    // "later than now" rule.
    dtPlandatetime->setDateTime(QDateTime::currentDateTime().addDays(1));
    if (m_rrid.isEmpty()) {
        ShowHintMessage(iSflag == 1 ? QStringLiteral("请选择要申请的病人")
                                    : QStringLiteral("请选择要申请的处方单"));
        return false;
    }
    return loadRecord(iTag);
}

// Chooses the SQL template from the two flags. Example: a stay being modified opens
// fIhpArrearageModify under key "sg" with params inid and arrid. Adding for a stay opens
// fIhpArrearageadd under key "arrinfo". Prescriptions use the fCli templates under "sg" with the
// single param id. Answers false, after a hint, on a failed or empty read or on the add refusals
// below.
bool TfArrearageAdd::loadRecord(int iTag)
{
    const bool stay = m_SFlag == 1;
    const bool modify = iTag == 2;
    TADOQuery q;
    QList<QPair<QString, QString>> params;
    QString app;
    if (stay) {
        app = modify ? QStringLiteral("fIhpArrearageModify") : QStringLiteral("fIhpArrearageadd");
        params << qMakePair(QStringLiteral("inid"), m_rrid);
        if (modify)
            params << qMakePair(QStringLiteral("arrid"), m_sarrid);
    } else {
        app = modify ? QStringLiteral("fCliArrearageModify") : QStringLiteral("fCliArrearageadd");
        params << qMakePair(QStringLiteral("id"), m_rrid);
    }
    const QString key = stay && !modify ? QStringLiteral("arrinfo") : QStringLiteral("sg");
    // A template that cannot be opened and one that returns no row are refused alike. The hint
    // wording depends only on add or modify.
    if (!qel::sql::OpenTemplate(this, app, key, params, q) || q.IsEmpty()) {
        ShowHintMessage(modify ? QStringLiteral("没找到可修改的欠款单")
                               : QStringLiteral("找不到病人信息"),
                        true);
        return false;
    }
    edtName->setText(qel::sql::FieldText(q, "name"));
    m_sName = edtName->text();
    edtAge->setText(qel::sql::FieldText(q, "age"));
    edtSign->setText(qel::sql::FieldText(q, "signedunitidname"));
    m_patient = qel::sql::FieldText(q, "patientid");
    m_sign = qel::sql::FieldText(q, "signedunitid");
    // A stay's total is the column "可欠总额"; a prescription's total is rtamt.
    const QString total =
        stay ? qel::sql::FieldText(q, "可欠总额") : qel::sql::FieldText(q, "rtamt");
    edtAmt->setText(twoDecimals(total));
    // The amount already owed comes from "已欠金额" when that column has text, otherwise from alrarr.
    const QString owed = qel::sql::FieldText(q, "已欠金额").isEmpty()
                             ? qel::sql::FieldText(q, "alrarr")
                             : qel::sql::FieldText(q, "已欠金额");
    edtalrarr->setText(twoDecimals(owed));
    if (stay) {
        SetCaptionMark(modify ? QStringLiteral("【修改】") : QStringLiteral("【增加】"));
    } else {
        // The prescription's ts is kept as read, for the change check that opens the save
        // transaction.
        m_ts = qel::sql::FieldText(q, "ts");
        // On add, a prescription whose rtid is above 0 has been charged and is refused.
        if (!modify && qel::sql::FieldText(q, "rtid").toLongLong() > 0) {
            ShowHintMessage(QStringLiteral("该处方己收费,不能申请欠款"));
            return false;
        }
        // On add, a prescription whose arrid is a positive id already has an arrearage record and
        // is refused.
        if (!modify && RowId(qel::sql::FieldText(q, "arrid")).value_or(0) > 0) {
            ShowHintMessage(QStringLiteral("己申请过欠款记录,不能再申请"));
            return false;
        }
        SetCaptionMark(modify ? QStringLiteral("【修改】") : QStringLiteral("【增加】"));
    }
    if (modify) {
        // Modify shows the stored values. When plandatetime does not parse in kDateFmt, the date
        // keeps the tomorrow default set in initFm.
        edtArramt->setText(twoDecimals(qel::sql::FieldText(q, "arramt")));
        bteGuarantorid->InitValue(qel::sql::FieldText(q, "guarantorid"),
                                  qel::sql::FieldText(q, "guarantoridname"));
        const QDateTime plan =
            QDateTime::fromString(qel::sql::FieldText(q, "plandatetime").left(19), kDateFmt);
        if (plan.isValid())
            dtPlandatetime->setDateTime(plan);
        Memo->setText(qel::sql::FieldText(q, "memo"));
        // m_arrid is the stored record's id. The save prefers it to the id the caller passed.
        m_arrid = qel::sql::FieldText(q, "arrid");
    } else {
        edtArramt->setText(QStringLiteral("0"));
        // An amount handed in by the caller replaces the loaded total. The check below then tests
        // that amount.
        if (!m_sPayAmt.isEmpty())
            edtAmt->setText(twoDecimals(m_sPayAmt));
        // Example: a stay whose total shows 0.00 falls under the margin. Nothing is owed, so there
        // is nothing to apply for.
        if (stay && arrAmount(edtAmt) < kThousandth) {
            ShowHintMessage(QStringLiteral("当前病人不用额外缴纳费用，不需要申请欠款"));
            return false;
        }
    }
    edtName->setEnabled(false);
    return true;
}

// An empty box becomes "0". Example: total 500.00 with 200.00 already owed leaves room for 300.00,
// so typing 350 shows the warning but is kept. Text that parses is reformatted by MoneyText; other
// text is left as typed, so CheckFMErr can point at it.
void TfArrearageAdd::edtArramtExit()
{
    if (edtArramt->text().trimmed().isEmpty())
        edtArramt->setText(QStringLiteral("0"));
    if (arrAmount(edtArramt) > arrAmount(edtAmt) - arrAmount(edtalrarr) + kThousandth)
        ShowHintMessage(QStringLiteral("本次欠款金额不可大于本次消费金额"), true);
    if (ParseCentAmount(edtArramt->text()))
        edtArramt->setText(MoneyText(arrAmount(edtArramt)));
}

// Answers true on the first failing rule, after a hint and moving focus to the box at fault; false
// means the form may be saved. Checked in this order: a parsable amount of at least the margin, a
// guarantor, amount ≤ total, amount ≤ total − already owed + margin, and a repayment date later
// than now. Example: total 500.00, owed 250.00, amount 300.00 passes the third rule but fails the
// fourth.
bool TfArrearageAdd::CheckFMErr()
{
    const auto typed = ParseCentAmount(edtArramt->text());
    const Currency a = typed.value_or(Currency());
    const Currency b = arrAmount(edtAmt), c = arrAmount(edtalrarr);
    auto fail = [this](QWidget *w, const QString &text) {
        ShowHintMessage(text, true);
        w->setFocus();
        return true;
    };
    if (!typed || a < kThousandth)
        return fail(edtArramt, QStringLiteral("本次欠款金额不可小于0"));
    if (bteGuarantorid->QelValue().trimmed().isEmpty())
        return fail(bteGuarantorid, QStringLiteral("担保人不可为空"));
    if (a > b)
        return fail(edtArramt, QStringLiteral("本次欠款金额不可大于总费用"));
    if (a > b - c + kThousandth)
        return fail(edtArramt, QStringLiteral("本次欠款金额不可大于本次消费金额"));
    if (dtPlandatetime->dateTime() <= QDateTime::currentDateTime())
        return fail(dtPlandatetime, QStringLiteral("还款日期必须大于当前日期"));
    return false;
}

// Does nothing when the event lock reports Skipped or CheckFMErr fails. A guarantor value that is
// not an id also stops the save without a message.
void TfArrearageAdd::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || CheckFMErr())
        return;
    const auto guarantor = RowId(bteGuarantorid->QelValue());
    if (!guarantor)
        return;
    TqelParam *session = GetQelParam();
    TStringList sqls;
    const bool add = m_iTag != 2;
    // A prescription changed since it was read is not applied for: first in the transaction.
    if (m_SFlag != 1) {
        // The update sets state to itself, so it changes no data. It matches the row only while
        // the hex form of its ts still equals m_ts. The guard after it carries the refusal for a
        // prescription changed since loadRecord.
        sqls.Add(QStringLiteral("update t_cli_recipe  set state = state where id= ") + m_rrid +
                 QStringLiteral(" and dbo.f_varbin2hexstr(ts) = ") + SqlQuoted(m_ts));
        sqls.Add(RowsGuardStatement(1, QStringLiteral("该处方有变化,请退出本窗体然后再试")));
    }
    // Add takes a fresh key id. Modify takes the loaded arrid, else the caller's m_sarrid; when
    // neither is an id the record id becomes 0.
    const QString arrid = add ? QString::number(GetAppPara()->GetKeyID())
                              : QString::number(RowId(m_arrid.isEmpty() ? m_sarrid : m_arrid)
                                                    .value_or(0));
    TResSql res;
    // For modify, the update is conditioned on state = 0, so only a record not yet verified or
    // deleted is changed. The guard added after the write reports it otherwise.
    res.setTable(QStringLiteral("t_cli_arrearage"),
                 add ? QString() : QStringLiteral("id = ") + arrid + QStringLiteral(" and state = 0"),
                 true);
    // Fields written only on add: state 0, both repayment counters at 0, and the operator with the
    // server's time.
    if (add) {
        res.AddParam(QStringLiteral("id"), arrid, qelStrQuoted);
        res.AddParam(QStringLiteral("state"), QStringLiteral("0"), qelStrQuoted);
        res.AddParam(QStringLiteral("haircutsamt"), QStringLiteral("0"), qelStrQuoted);
        res.AddParam(QStringLiteral("baddebtamt"), QStringLiteral("0"), qelStrQuoted);
        res.AddParam(QStringLiteral("opterid"), session->m_opterID, qelStrQuoted);
        res.AddParam(QStringLiteral("opterdatetime"), session->getSrcDateTime(false, true),
                     qelStrQuoted);
    }
    res.AddParam(QStringLiteral("patientid"), m_patient, qelStrQuoted);
    if (!m_sign.isEmpty())
        res.AddParam(QStringLiteral("signedunitid"), m_sign, qelStrQuoted);
    res.AddParam(QStringLiteral("recipeid"), m_rrid, qelStrQuoted);
    // rrtype records what recipeid holds: 2 for a stay id, 1 for a prescription id.
    res.AddParam(QStringLiteral("rrtype"), m_SFlag == 1 ? QStringLiteral("2") : QStringLiteral("1"),
                 qelStrQuoted);
    // The amount is written in MoneyText form, not as typed.
    res.AddParam(QStringLiteral("arramt"), MoneyText(arrAmount(edtArramt)), qelStrQuoted);
    res.AddParam(QStringLiteral("guarantorid"), QString::number(*guarantor), qelStrQuoted);
    res.AddParam(QStringLiteral("plandatetime"), dtPlandatetime->dateTime().toString(kDateFmt),
                 qelStrQuoted);
    res.AddParam(QStringLiteral("memo"), Memo->text(), qelStrQuoted);
    const QString write = add ? res.getInsert(false) : res.getUpdate(false);
    // An empty statement from TResSql stops the save without a message.
    if (write.isEmpty())
        return;
    sqls.Add(write);
    if (!add)
        sqls.Add(RowsGuardStatement(1, QStringLiteral("欠款单已审核或已删除,不能再修改")));
    if (!TransSQL(sqls))
        return;
    // m_sOnlyid keeps the id just written. The log entry keys on the new id for add, but on the
    // caller's m_sarrid for modify.
    m_sOnlyid = arrid;
    SetLogByDB((add ? QStringLiteral("增加") : QStringLiteral("修改")) + m_sName,
               add ? arrid : m_sarrid);
    ShowHintMessage(add ? QStringLiteral("增加成功") : QStringLiteral("修改成功"));
    // m_isOK tells the list that opened the dialog to reload.
    m_isOK = true;
    close();
}

// ---- TfRepayment

TfRepayment::TfRepayment(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fRepayment"));
    setWindowTitle(QStringLiteral("还款信息"));
    resize(620, 520);
    auto *layout = new QVBoxLayout(pnlClient);
    auto *patient = new QGroupBox(QStringLiteral("病人信息："), pnlClient);
    auto *pf = new QFormLayout(patient);
    edtName = arrEdit(patient, "edtName", true);
    edtCard = arrEdit(patient, "edtCard", true);
    edtArramt = arrEdit(patient, "edtArramt", true);
    pf->addRow(QStringLiteral("姓    名："), edtName);
    pf->addRow(QStringLiteral("卡    号："), edtCard);
    pf->addRow(QStringLiteral("欠款金额："), edtArramt);
    layout->addWidget(patient);
    auto *repay = new QGroupBox(QStringLiteral("本次还款信息："), pnlClient);
    auto *rf = new QFormLayout(repay);
    // Repayment and write-off start at "0.00". Leaving either box normalises it and warns against
    // the balance in edtChange.
    edtRepamt = arrEdit(repay, "edtRepamt", false);
    edtRepamt->setText(QStringLiteral("0.00"));
    edtBadamt = arrEdit(repay, "edtBadamt", false);
    edtBadamt->setText(QStringLiteral("0.00"));
    Memo = arrEdit(repay, "Memo", false);
    // The balance box shows m_Arramt, which the opener must set before initFm.
    edtChange = arrEdit(repay, "edtChange", true);
    bteFlag = new TkivButtonedEdit(repay);
    bteFlag->setObjectName(QStringLiteral("bteFlag"));
    bteFlag->QelHideColCount = 1;
    bteFlag->QelShowTitle = false;
    rf->addRow(QStringLiteral("本次还款："), edtRepamt);
    rf->addRow(QStringLiteral("坏账金额："), edtBadamt);
    rf->addRow(QStringLiteral("备    注："), Memo);
    rf->addRow(QStringLiteral("欠款余额："), edtChange);
    rf->addRow(QStringLiteral("付款方式："), bteFlag);
    layout->addWidget(repay);
    auto *earlier = new QGroupBox(QStringLiteral("以往还款信息："), pnlClient);
    auto *el = new QVBoxLayout(earlier);
    // The grid lists earlier repayments of this record. initFm loads it by arrid.
    sg = new TkivInputGrid(earlier);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setQelRowSelect(true);
    el->addWidget(sg);
    layout->addWidget(earlier, 1);
    bteFlag->Loaded();
    sg->Loaded();
    // Column settings act on the history grid, under the dialog's own privilege id and the
    // t_cli_repayment dictionary.
    SetComponentTag(ac_ShowCol, ids::kRepaymentsShowCol);
    ac_ShowCol->OnExecute = [this](QObject *) {
        ShowDictShowSet(sg, QStringLiteral("t_cli_repayment"), this);
    };
    connect(edtRepamt, &QLineEdit::editingFinished, this, [this] { edtRepamtExit(); });
    connect(edtBadamt, &QLineEdit::editingFinished, this, [this] { edtBadamtExit(); });
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // Reload does nothing in this dialog.
    ac_Reload->OnExecute = [](QObject *) {};
    FormCreate();
}

// iTag 1 loads the arrearage record through initAdd; without it, no record is loaded and m_arrid
// stays as it was. Order matters: the balance box is filled from m_Arramt first, then the pay-type
// lookup, then the record, then the history grid, which needs m_arrid from initAdd. Answers false
// only when initAdd fails.
bool TfRepayment::initFm(int iTag, const QString &sValue, int iPrivilegeID, int iSflag)
{
    TfIhpBase::initFm(iTag, sValue, iPrivilegeID);
    m_SFlag = iSflag;
    edtChange->setText(twoDecimals(m_Arramt));
    TqelParam *session = GetQelParam();
    // The pay-type lookup SQL comes from the session's template "btn" of fCliRepayPayType. When no
    // template is set, the lookup keeps no SQL and has no default.
    if (session->setSqlAppCode(QStringLiteral("btn"), QStringLiteral("fCliRepayPayType"))) {
        const QString sql = session->qelResSql()->getsql();
        bteFlag->QelInputPara()->s_SQL = sql;
        // The first pay type is the default; the list is read without a typed text.
        TADOQuery first;
        // The typed-text placeholder is removed so the same SQL lists all pay types. The first
        // row's id and name become the default pay type.
        if (!sql.isEmpty() && OpenSQL(QString(sql).replace(QStringLiteral("{QELHISV3}"), QString()), &first) &&
            !first.IsEmpty())
            bteFlag->InitValue(first.Fields(0)->AsString().trimmed(),
                               first.Fields(1)->AsString().trimmed());
    }
    if (iTag == 1 && !initAdd(sValue, iSflag))
        return false;
    sg->OpenDict(GetDataDictSQL(QStringLiteral("t_cli_repayment"), true));
    sg->ClearGrid(2);
    // The history query depends on the flag: fIhpRepaymentRecord for stays, fCliRepaymentRecord
    // for prescriptions. Both take arrid.
    if (session->setSqlAppCode(QStringLiteral("fm"), iSflag == 1
                                                      ? QStringLiteral("fIhpRepaymentRecord")
                                                      : QStringLiteral("fCliRepaymentRecord"))) {
        session->qelResSql()->AddParam(QStringLiteral("arrid"), m_arrid, qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        if (!sql.isEmpty())
            sg->OpenData(sql, true);
    }
    return true;
}

// Reads the record through fIhpRepayment or fCliRepayment. A non-id arrid, a failed read and an
// empty result give the same hint and false. m_rrid takes inid for stays and rrid for
// prescriptions. m_rtid is set only for prescriptions and is left empty for stays; FunSave uses it
// for the receipt number.
bool TfRepayment::initAdd(const QString &arrid, int iSflag)
{
    const auto id = RowId(arrid);
    TADOQuery q;
    if (!id ||
        !qel::sql::OpenTemplate(
            this, iSflag == 1 ? QStringLiteral("fIhpRepayment") : QStringLiteral("fCliRepayment"),
            QStringLiteral("fm"), {{QStringLiteral("id"), QString::number(*id)}}, q) ||
        q.IsEmpty()) {
        ShowHintMessage(QStringLiteral("没找到欠款单"), true);
        return false;
    }
    edtCard->setText(qel::sql::FieldText(q, "cardno"));
    edtName->setText(qel::sql::FieldText(q, "name"));
    m_sName = edtName->text();
    edtArramt->setText(twoDecimals(qel::sql::FieldText(q, "arramt")));
    m_patientid = qel::sql::FieldText(q, "patientid");
    m_rrid = iSflag == 1 ? qel::sql::FieldText(q, "inid") : qel::sql::FieldText(q, "rrid");
    m_arrid = QString::number(*id);
    m_rtid = iSflag == 1 ? QString() : qel::sql::FieldText(q, "rtid");
    m_haircutsamt = qel::sql::FieldText(q, "haircutsamt");
    m_baddebtamt = qel::sql::FieldText(q, "baddebtamt");
    return true;
}

// Warns, but keeps the value, when the repayment is above the balance. Example: balance 600.00,
// typed 650 → warning. Text that parses is reformatted; empty becomes "0".
void TfRepayment::edtRepamtExit()
{
    if (edtRepamt->text().trimmed().isEmpty())
        edtRepamt->setText(QStringLiteral("0"));
    if (arrAmount(edtRepamt) > arrAmount(edtChange))
        ShowHintMessage(QStringLiteral("还款金额不可大于欠款余额"), true);
    if (ParseCentAmount(edtRepamt->text()))
        edtRepamt->setText(MoneyText(arrAmount(edtRepamt)));
}

// Checks the write-off alone first, then write-off plus repayment. Example: balance 100.00,
// repayment 60.00, write-off 50.00 → only the sum warning. The write-off is reformatted when it
// parses.
void TfRepayment::edtBadamtExit()
{
    if (edtBadamt->text().trimmed().isEmpty())
        edtBadamt->setText(QStringLiteral("0"));
    const Currency balance = arrAmount(edtChange);
    if (arrAmount(edtBadamt) > balance)
        ShowHintMessage(QStringLiteral("坏账金额不可大于欠款余额"), true);
    else if (arrAmount(edtBadamt) + arrAmount(edtRepamt) > balance)
        ShowHintMessage(QStringLiteral("坏账金额和还款金额总和不可大于欠款余额"), true);
    if (ParseCentAmount(edtBadamt->text()))
        edtBadamt->setText(MoneyText(arrAmount(edtBadamt)));
}

// Answers true on the first failure, with a hint and focus on the box at fault. The pay type needs
// both an id and visible text. Both amounts must parse and be non-negative; focus goes to the
// repayment box when it is the bad one. Then: repayment at least the margin, which refuses a pure
// write-off with 0 repaid; each amount at most the balance; their sum at most the balance, with no
// margin. Example: balance 100.00 → 60/40 passes, 60/41 fails.
bool TfRepayment::CheckFMErr()
{
    auto fail = [this](QWidget *w, const QString &text) {
        ShowHintMessage(text, true);
        w->setFocus();
        return true;
    };
    if (bteFlag->QelValue().trimmed().isEmpty() || bteFlag->text().trimmed().isEmpty())
        return fail(bteFlag, QStringLiteral("付款方式不能为空"));
    const auto r = ParseCentAmount(edtRepamt->text());
    const auto d = ParseCentAmount(edtBadamt->text());
    if (!r || !d || *r < Currency() || *d < Currency())
        return fail(!r || *r < Currency() ? edtRepamt : edtBadamt,
                    QStringLiteral("金额必须为不超过两位小数的正数"));
    const Currency balance = arrAmount(edtChange);
    if (*r < kThousandth)
        return fail(edtRepamt, QStringLiteral("本次还款金额不可小于0"));
    if (*r > balance)
        return fail(edtRepamt, QStringLiteral("本次还款金额不可大于欠款余额"));
    if (*d > balance)
        return fail(edtBadamt, QStringLiteral("坏账金额不可大于欠款余额"));
    if (*r + *d > balance)
        return fail(edtRepamt, QStringLiteral("坏账金额和本次还款金额总和不可大于欠款余额"));
    return false;
}

// The lock and CheckFMErr come first. FunSave's answer is not used here, since FunSave shows its
// own hints.
void TfRepayment::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || CheckFMErr())
        return;
    FunSave();
}

// Writes a patient payment row, a repayment row, the counter update with its guard, and the
// settle-up update, all in one TransSQL. A record id, stay/prescription id or pay type that is not
// an id ends it with false and no message. Answers true only after the transaction succeeds; the
// dialog then sets m_isOK and closes.
bool TfRepayment::FunSave()
{
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    const auto arrid = RowId(m_arrid);
    const auto rrid = RowId(m_rrid);
    const auto flag = RowId(bteFlag->QelValue());
    if (!arrid || !rrid || !flag)
        return false;
    const bool stay = m_SFlag == 1;
    // Stays carry invoice "0". A prescription reuses its rtid as receipt number. When rtid is
    // empty or "0", a new list code is generated under the arrears menu id; an empty code stops
    // the save.
    QString invoice = stay ? QStringLiteral("0") : m_rtid.trimmed();
    if (!stay && (invoice.isEmpty() || invoice == QLatin1String("0"))) {
        invoice = session->genListCode(QString::number(ids::kArrearsMenu), false);
        if (invoice.isEmpty()) {
            ShowHintMessage(QStringLiteral("生成收据号错误"), true);
            return false;
        }
    }
    const QString r = MoneyText(arrAmount(edtRepamt));
    const QString d = MoneyText(arrAmount(edtBadamt));
    const QString id = QString::number(*arrid);
    TStringList sqls;
    TResSql pay;
    pay.setTable(QStringLiteral("t_cli_patient_payment"), QString(), true);
    // The payment row and the repayment row each take their own fresh key id.
    pay.AddParam(QStringLiteral("id"), QString::number(para->GetKeyID()), qelStrQuoted);
    pay.AddParam(QStringLiteral("patientId"), m_patientid, qelStrQuoted);
    // sflag is 4 for a stay and 2 for a prescription; only prescriptions get a receipt code.
    pay.AddParam(QStringLiteral("sflag"), stay ? QStringLiteral("4") : QStringLiteral("2"),
                 qelStrQuoted);
    pay.AddParam(QStringLiteral("inId"), QString::number(*rrid), qelStrQuoted);
    pay.AddParam(QStringLiteral("type"), QStringLiteral("0"), qelStrQuoted);
    pay.AddParam(QStringLiteral("payFlag"), QString::number(*flag), qelStrQuoted);
    pay.AddParam(QStringLiteral("amount"), r, qelStrQuoted);
    pay.AddParam(QStringLiteral("opterId"), session->m_opterID, qelStrQuoted);
    pay.AddParam(QStringLiteral("optdate"), session->getSrcDateTime(false, true), qelStrQuoted);
    if (!stay)
        pay.AddParam(QStringLiteral("code"), invoice, qelStrQuoted);
    const QString payInsert = pay.getInsert(false);
    if (payInsert.isEmpty())
        return false;
    sqls.Add(payInsert);
    TResSql rep;
    rep.setTable(QStringLiteral("t_cli_repayment"), QString(), true);
    rep.AddParam(QStringLiteral("id"), QString::number(para->GetKeyID()), qelStrQuoted);
    rep.AddParam(QStringLiteral("arrid"), id, qelStrQuoted);
    rep.AddParam(QStringLiteral("invoiceno"), invoice, qelStrQuoted);
    rep.AddParam(QStringLiteral("repamt"), r, qelStrQuoted);
    rep.AddParam(QStringLiteral("badamt"), d, qelStrQuoted);
    rep.AddParam(QStringLiteral("flag"), QString::number(*flag), qelStrQuoted);
    rep.AddParam(QStringLiteral("opterid"), session->m_opterID, qelStrQuoted);
    rep.AddParam(QStringLiteral("optdate"), session->getSrcDateTime(false, true), qelStrQuoted);
    rep.AddParam(QStringLiteral("checkoutid"), QStringLiteral("0"), qelStrQuoted);
    rep.AddParam(QStringLiteral("memo"), Memo->text(), qelStrQuoted);
    // sflag 1 marks a booked repayment. act_InvalidExecute looks for exactly such rows before
    // voiding, so any repayment saved here blocks a later void.
    rep.AddParam(QStringLiteral("sflag"), QStringLiteral("1"), qelStrQuoted);
    const QString repInsert = rep.getInsert(false);
    if (repInsert.isEmpty())
        return false;
    sqls.Add(repInsert);
    // Added on the server and kept within the amount owed, in cents: a second cashier's
    // repayment is added to this one, or refused, never overwritten.
    sqls.Add(QStringLiteral("update t_cli_arrearage set haircutsamt = haircutsamt + ") + r +
             QStringLiteral(", baddebtamt = baddebtamt + ") + d + QStringLiteral(" where id = ") +
             id +
             QStringLiteral(" and state = 1 and round((haircutsamt + baddebtamt + ") + r +
             QStringLiteral(" + ") + d + QStringLiteral(") * 100, 0) <= round(arramt * 100, 0)"));
    // Example of the cap: arramt 100.00, already 30.00 repaid, repayment 70.00 → round(10000) ≤
    // round(10000), so it passes. A repayment of 70.01 matches no row and this guard's refusal
    // applies.
    sqls.Add(RowsGuardStatement(1, QStringLiteral("欠款余额已变化,请重新打开后再还款")));
    // A record becomes state 2 only when the counters exactly reach the amount owed, compared in
    // cents. A partial repayment leaves it at state 1.
    sqls.Add(QStringLiteral("update t_cli_arrearage set state = 2 where id = ") + id +
             QStringLiteral(" and state = 1 and round((haircutsamt + baddebtamt) * 100, 0) = "
                            "round(arramt * 100, 0)"));
    if (!TransSQL(sqls))
        return false;
    SetLogByDB(QStringLiteral("还款") + m_sName, QStringLiteral("0"));
    ShowHintMessage(QStringLiteral("还款成功"));
    m_isOK = true;
    close();
    return true;
}

// ---- TfIhpArrearage

namespace
{
// One row per list tab, in tab order: the tab caption, the column dictionary, the SQL template key
// and the caption of the start-date label. TCChange and RefreshList index it by the tab index
// clamped to 0..3.
struct ArrearageTab {
    const char *caption, *dict, *key, *dateCaption;
};
const ArrearageTab kArrearageTabs[] = {
    {"待出院", "T_ihp_checkouthospital", "inwaitoutpatient_qk", "入院日期："},
    {"未审核", "t_cli_CliArrearage1", "dsh", "申请日期："},
    {"待还款", "t_cli_CliArrearage2", "dhk", "审核日期："},
    {"已还款", "t_cli_CliArrearage3", "yhk", "还款日期："},
};
} // namespace

// Every action gets its text and privilege id here. Verify gets Ctrl+R and repay gets F3; void has
// no key and is reached through the delete button on the awaiting-repayment tab. The default
// dates, 30 days back to the end of today, match the quick range chosen at index 6.
TfIhpArrearage::TfIhpArrearage(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fIhpArrearage"));
    setWindowTitle(QStringLiteral("住院欠款"));
    resize(1100, 680);
    act_Add->setText(QStringLiteral("新增"));
    SetComponentTag(act_Add, ids::kArrearsAdd);
    act_Modify->setText(QStringLiteral("修改"));
    SetComponentTag(act_Modify, ids::kArrearsModify);
    act_Delete->setText(QStringLiteral("删除"));
    SetComponentTag(act_Delete, ids::kArrearsDelete);
    ac_Verify->setText(QStringLiteral("审核"));
    ac_Verify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    SetComponentTag(ac_Verify, ids::kArrearsVerify);
    act_Rerturn = new TQelAction(QStringLiteral("act_Rerturn"), QStringLiteral("还款"),
                                 QKeySequence(Qt::Key_F3), this);
    SetComponentTag(act_Rerturn, ids::kArrearsRepay);
    ac_Export->setText(QStringLiteral("导出"));
    SetComponentTag(ac_Export, ids::kArrearsExport);
    act_Print->setText(QStringLiteral("打印"));
    SetComponentTag(act_Print, ids::kArrearsPrint);
    act_PrintPreview->setText(QStringLiteral("预览"));
    act_PrintDesign->setText(QStringLiteral("设计"));
    ac_ShowCol->setText(QStringLiteral("列设置"));
    SetComponentTag(ac_ShowCol, ids::kArrearsShowCol);
    act_Invalid = new TQelAction(QStringLiteral("act_Invalid"), QStringLiteral("作废"),
                                 QKeySequence(), this);
    SetComponentTag(act_Invalid, ids::kArrearsVoid);
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Close->setText(QStringLiteral("退出"));

    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    btnDelete = ListToolButton(bar, "btnDelete", act_Delete);
    AddListToolBar(layout, bar,
                   {ListToolButton(bar, "btnAdd", act_Add), ListToolButton(bar, "btnModify", act_Modify),
                    btnDelete, ListToolButton(bar, "btnVerify", ac_Verify),
                    ListToolButton(bar, "btnRerturn", act_Rerturn),
                    ListToolButton(bar, "btnPrint", act_Print),
                    ListToolButton(bar, "btnExport", ac_Export),
                    ListToolButton(bar, "btnShowCol", ac_ShowCol),
                    ListToolButton(bar, "btnRefresh", act_Refresh),
                    ListToolButton(bar, "btnClose", act_Close)});
    auto *filters = new QWidget(this);
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(6, 4, 6, 4);
    auto *dateLabel = new QLabel(QStringLiteral("入院日期："), filters);
    dateLabel->setObjectName(QStringLiteral("lblStart"));
    row->addWidget(dateLabel);
    dtStart = new QDateTimeEdit(QDateTime(QDate::currentDate().addDays(-30), QTime(0, 0)), filters);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtStart->setDisplayFormat(kDateFmt);
    row->addWidget(dtStart);
    row->addWidget(new QLabel(QStringLiteral("至："), filters));
    dtEnd = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(23, 59, 59)), filters);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    dtEnd->setDisplayFormat(kDateFmt);
    row->addWidget(dtEnd);
    cbRange = new QComboBox(filters);
    cbRange->setObjectName(QStringLiteral("cbRange"));
    // Days back from today for each quick range.
    const QList<QPair<const char *, int>> ranges = {
        {"今天", 0},    {"昨天", 1},     {"近三天", 2},  {"近一周", 6},
        {"近两周", 13}, {"近三周", 20},  {"近一月", 30}, {"近两月", 60},
        {"本季度", -1}, {"半年来", 182}, {"今年以来", -2}};
    for (const auto &[name, days] : ranges)
        cbRange->addItem(QString::fromUtf8(name), days);
    // Index 6 is the 30-day range, matching the default start date set above.
    cbRange->setCurrentIndex(6);
    row->addWidget(cbRange);
    row->addWidget(new QLabel(QStringLiteral("检索："), filters));
    btnSearch = new TkivButtonedEdit(filters);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    // Automatic search is off here; showEvent's SetSearchBoxMode connects the box to RefreshList.
    btnSearch->QelAutoSearch = false;
    row->addWidget(btnSearch, 1);
    layout->addWidget(filters);
    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    QStringList tabs;
    for (const auto &t : kArrearageTabs)
        tabs << QString::fromUtf8(t.caption);
    TC->setTabs(tabs);
    TC->setFixedHeight(26);
    layout->addWidget(TC);
    sg = new TkivInputGrid(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setQelRowSelect(true);
    sg->setQelLineNumber(true);
    layout->addWidget(sg, 3);
    auto *sumBox = new QGroupBox(QStringLiteral("费用汇总："), this);
    auto *sl = new QVBoxLayout(sumBox);
    sgDetail = new TkivInputGrid(sumBox);
    sgDetail->setObjectName(QStringLiteral("sgDetail"));
    sgDetail->setQelRowSelect(true);
    sgDetail->setQelSumVisible(true);
    sl->addWidget(sgDetail);
    layout->addWidget(sumBox, 2);
    // Panel 1 shows the current row. Panel 2 takes the export path, and RouteListHints sends the
    // form's hints there too.
    SB = AddListStatusBar(this, layout, "SB", {150, 200, 500});
    btnSearch->Loaded();
    sg->Loaded();
    sgDetail->Loaded();

    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    // On the awaiting-repayment tab the delete button voids instead; TCChange gives it the void
    // text and privilege id there.
    act_Delete->OnExecute = [this](QObject *) {
        if (TC->TabIndex() == ToRepay)
            act_InvalidExecute();
        else
            act_DeleteExecute();
    };
    ac_Verify->OnExecute = [this](QObject *) { ac_VerifyExecute(); };
    act_Invalid->OnExecute = [this](QObject *) { act_InvalidExecute(); };
    act_Rerturn->OnExecute = [this](QObject *) { act_RerturnExecute(); };
    act_Print->OnExecute = [this](QObject *) { PrintExecute(2); };
    act_PrintPreview->OnExecute = [this](QObject *) { PrintExecute(1); };
    act_PrintDesign->OnExecute = [this](QObject *) { PrintExecute(0); };
    ac_Export->OnExecute = [this](QObject *) { ac_ExportExecute(); };
    // With focus in the detail grid, the fee-summary columns are set. Otherwise the list's
    // dictionary name is built from the tab index, e.g. tab 2 gives t_cli_CliArrearage2.
    ac_ShowCol->OnExecute = [this](QObject *) {
        if (sgDetail->hasFocus())
            ShowDictShowSet(sgDetail, QStringLiteral("t_cli_CliArrearage_mx0"), this);
        else
            ShowDictShowSet(sg, QStringLiteral("t_cli_CliArrearage") +
                                    QString::number(TC->TabIndex()), this);
    };
    act_Refresh->OnExecute = [this](QObject *) { RefreshList(); };
    act_Close->OnExecute = [this](QObject *) { close(); };
    TC->OnChange = [this](QObject *) { TCChange(); };
    sg->OnQelRowChange = [this](QObject *, int) { sgClick(); };
    // The viewport filter turns double-clicks into modify (see eventFilter).
    sg->viewport()->installEventFilter(this);
    RouteListHints(QelFormEx1, SB, 2, QString(), 0);
    connect(dtStart, &QDateTimeEdit::editingFinished, this, [this] { RefreshList(); });
    connect(dtEnd, &QDateTimeEdit::editingFinished, this, [this] { RefreshList(); });
    // "Yesterday" (1) is the only range that ends before today: both ends fall on the same day.
    // Every other range ends at 23:59:59 today.
    connect(cbRange, &QComboBox::activated, this, [this] {
        const int days = cbRange->currentData().toInt();
        const QDate today = QDate::currentDate();
        QDate from = today.addDays(-days);
        if (days == -1)
            from = QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
        else if (days == -2)
            from = QDate(today.year(), 1, 1);
        const QDate to = days == 1 ? from : today;
        dtStart->setDateTime(QDateTime(from, QTime(0, 0)));
        dtEnd->setDateTime(QDateTime(to, QTime(23, 59, 59)));
        RefreshList();
    });
    FormCreate();
}

// A double-click on a data row, below the fixed rows, opens modify only on the applied
// (unverified) tab, and the event is consumed. All other events go to the base filter.
bool TfIhpArrearage::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == sg->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        TC->TabIndex() == Applied && sg->Row() >= sg->FixedRows()) {
        act_ModifyExecute();
        return true;
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

// With iOpt 1 and a value, the value is a stay id. The call is routed to the three-argument
// overload with the current m_sPayAmt, so a host that set the amount through SetDialogValue first
// has it applied.
bool TfIhpArrearage::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    if (iOpt == 1 && !sValue.trimmed().isEmpty())
        return initFm(iOpt, sValue, m_sPayAmt);
    return TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
}

// Read access to two fields by name for the host; any other name answers an empty string.
QString TfIhpArrearage::DialogValue(const QString &field) const
{
    if (field == QLatin1String("m_inid"))
        return m_inid;
    if (field == QLatin1String("m_sPayAmt"))
        return m_sPayAmt;
    return QString();
}

// Only the pay amount can be written this way, trimmed. It is used by the next initFm with a stay
// id.
void TfIhpArrearage::SetDialogValue(const QString &field, const QString &value)
{
    if (field == QLatin1String("m_sPayAmt"))
        m_sPayAmt = value.trimmed();
}

// Stores the handed stay and amount for showEvent. A stay text that is not an id leaves m_inid
// empty, so no add dialog opens. Always answers true.
bool TfIhpArrearage::initFm(int iOpt, const QString &stay, const QString &amount)
{
    TQelIhpFrom::initFm(iOpt, stay, static_cast<int>(kPrivilegeID));
    const auto id = RowId(stay);
    m_inid = id ? QString::number(*id) : QString();
    m_sPayAmt = amount.trimmed();
    return true;
}

// Only the first showing sets up the detail columns, the search box (card search when the system
// parameter is non-zero) and the first list load through TCChange. A handed stay then gets its add
// dialog after the show event has returned.
void TfIhpArrearage::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    sgDetail->OpenDict(GetDataDictSQL(QStringLiteral("feesummary"), true));
    SetSearchBoxMode(btnSearch,
                     GetQelParam()->getSysParam(qel::params::kSysCardSearch).toInt() != 0,
                     [this] { RefreshList(); });
    TCChange();
    // The settlement's stay applies once the window is up, not inside its show.
    if (!m_inid.isEmpty())
        QMetaObject::invokeMethod(this, [this] { act_AddExecute(); }, Qt::QueuedConnection);
}

// Reads a column of the current row, trimmed. The fixed header rows and a row past the end answer
// an empty string.
QString TfIhpArrearage::cell(const char *field) const
{
    const int r = sg->Row();
    if (r < sg->FixedRows() || r >= sg->RowCount())
        return QString();
    return sg->GetValue(QString::fromLatin1(field), QString(), r).trimmed();
}

// Does nothing while m_loading is set; act_AddExecute sets it while it switches tabs itself, then
// calls this once. Every tab action is disabled first, then enabled by tab. On the
// awaiting-repayment tab, delete takes the void text and privilege id. The list reloads, and
// SetPrivilege runs after the tab's own enabling.
void TfIhpArrearage::TCChange()
{
    if (m_loading)
        return;
    const int tab = std::clamp(TC->TabIndex(), 0, 3);
    for (QAction *a : {static_cast<QAction *>(act_Add), static_cast<QAction *>(act_Modify),
                       static_cast<QAction *>(act_Delete), static_cast<QAction *>(ac_Verify),
                       static_cast<QAction *>(act_Rerturn), static_cast<QAction *>(act_Print),
                       static_cast<QAction *>(act_PrintPreview),
                       static_cast<QAction *>(act_PrintDesign),
                       static_cast<QAction *>(act_Invalid)})
        a->setEnabled(false);
    act_Add->setEnabled(tab == WaitOut);
    act_Modify->setEnabled(tab == Applied);
    ac_Verify->setEnabled(tab == Applied);
    // On the awaiting-repayment tab the delete button voids.
    act_Delete->setEnabled(tab == Applied || tab == ToRepay);
    act_Delete->setText(tab == ToRepay ? QStringLiteral("作废") : QStringLiteral("删除"));
    SetComponentTag(act_Delete, tab == ToRepay ? ids::kArrearsVoid : ids::kArrearsDelete);
    act_Invalid->setEnabled(tab == ToRepay);
    act_Rerturn->setEnabled(tab == ToRepay);
    // Printing is offered only on the two tabs that carry a printable id: awaiting repayment and
    // repaid.
    for (QAction *a : {act_Print, act_PrintPreview, act_PrintDesign})
        a->setEnabled(tab == ToRepay || tab == Repaid);
    if (auto *l = findChild<QLabel *>(QStringLiteral("lblStart")))
        l->setText(QString::fromUtf8(kArrearageTabs[tab].dateCaption));
    RefreshList();
    SetPrivilege();
}

// Clears the grid and sets its columns from the tab's dictionary. The query comes from the tab's
// template key under TfIhpArrearage, with the date range, the operator and the search text as
// condition. On the awaiting-repayment tab, a session without m_codePri also passes invoicetype 1.
// With no SQL the grid stays empty after a message. After loading, sgClick fills the detail grid
// for the new current row.
void TfIhpArrearage::RefreshList()
{
    const int tab = std::clamp(TC->TabIndex(), 0, 3);
    sg->ClearGrid(2);
    sg->OpenDict(GetDataDictSQL(QString::fromUtf8(kArrearageTabs[tab].dict), true));
    TqelParam *session = GetQelParam();
    QString sql;
    if (session->setSqlAppCode(QString::fromLatin1(kArrearageTabs[tab].key),
                               QStringLiteral("TfIhpArrearage"))) {
        TResSql *res = session->qelResSql();
        res->AddParam(QStringLiteral("Flag"), QStringLiteral("0"), qelStrQuoted);
        res->AddParam(QStringLiteral("sdate"), dtStart->dateTime().toString(kDateFmt), qelStrQuoted);
        res->AddParam(QStringLiteral("edate"), dtEnd->dateTime().toString(kDateFmt), qelStrQuoted);
        res->AddParam(QStringLiteral("Ward"), QStringLiteral("0"), qelStrQuoted);
        res->AddParam(QStringLiteral("userid"), session->m_opterID, qelStrQuoted);
        if (tab == ToRepay && !session->m_codePri)
            res->AddParam(QStringLiteral("invoicetype"), QStringLiteral("1"), qelStrQuoted);
        res->AddParam(QStringLiteral("condition"), btnSearch->text().trimmed(), qelStrQuoted);
        sql = res->getsql();
    }
    if (sql.isEmpty()) {
        ShowMessageBox(QStringLiteral("查询数据库出错"));
        return;
    }
    sg->setUpdatesEnabled(false);
    sg->OpenData(sql, true);
    sg->setUpdatesEnabled(true);
    sgClick();
    SetPrivilege();
}

// Puts the cursor back on the same row number and column after the reload, not on the same record.
// If the list got shorter than that row, the reload's own position stays; focus returns to the
// grid either way.
void TfIhpArrearage::refreshKeepCell()
{
    const int row = sg->Row(), col = sg->Col();
    RefreshList();
    if (row >= sg->FixedRows() && row < sg->RowCount()) {
        sg->setRow(row);
        sg->setCol(col);
        sgClick();
    }
    sg->setFocus();
}

// Keeps the cursor in m_iRow/m_iCol and clears the detail grid and panel 1. A row whose "id" is
// not an id stops there. Otherwise the fee summary of that stay is loaded, and the panel shows the
// row number and name.
void TfIhpArrearage::sgClick()
{
    m_iRow = sg->Row();
    m_iCol = sg->Col();
    sgDetail->ClearGrid(2);
    SB->setPanelText(1, QString());
    const auto inid = RowId(cell("id"));
    if (!inid)
        return;
    TqelParam *session = GetQelParam();
    if (session->setSqlAppCode(QStringLiteral("feesummary"), QStringLiteral("OutHospitalBalance_MX"))) {
        session->qelResSql()->AddParam(QStringLiteral("inid"), QString::number(*inid), qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        if (!sql.isEmpty())
            sgDetail->OpenData(sql, true);
    }
    SB->setPanelText(1, QStringLiteral(" 第") + QString::number(m_iRow) +
                            QStringLiteral("行  名称：") + cell("name"));
}

void TfIhpArrearage::act_AddExecute()
{
    // A handed stay is allowed through even when add is disabled for the current tab.
    if (!act_Add->isEnabled() && m_inid.isEmpty())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    // The handed values are cleared before anything can fail, so a refused or cancelled
    // application does not reopen on a later showing.
    const bool handed = !m_inid.isEmpty();
    const QString stay = handed ? m_inid : cell("id");
    const QString amount = handed ? m_sPayAmt : QString();
    m_inid.clear();
    m_sPayAmt.clear();
    const auto inid = RowId(stay);
    if (inid) {
        TADOQuery yb;
        // Any row of t_yb_result for this stay with flag 1 and state other than 9 blocks the
        // application unless its state is "3"; that patient must be settled first.
        if (OpenSQL(QStringLiteral("select state from t_yb_result where flag = 1 and state != 9 "
                                   "and rrid = ") +
                        QString::number(*inid),
                    &yb) &&
            !yb.IsEmpty() && qel::sql::FieldText(yb, "state") != QLatin1String("3")) {
            ShowHintMessage(QStringLiteral("医农保病人请先结算"));
            return;
        }
    }
    if (!inid) {
        ShowHintMessage(QStringLiteral("请选择一条记录"));
        return;
    }
    TfArrearageAdd dialog;
    // Opens as add (1) for a stay (flag 1), with "0" as record id and the add action's privilege
    // id. The handed amount, or none, replaces the loaded total.
    if (!dialog.initFm(1, QString::number(*inid), QStringLiteral("0"),
                       static_cast<int>(ComponentTag(act_Add)), 1, amount))
        return;
    ShowModalDialog(&dialog);
    if (!dialog.m_isOK)
        return;
    // After a handed stay the list moves to the applied tab, where the new record is listed.
    // m_loading keeps the tab switch from reloading twice. A stay picked from the list reloads in
    // place.
    if (handed) {
        m_loading = true;
        TC->setTabIndex(Applied);
        m_loading = false;
        TCChange();
    } else {
        refreshKeepCell();
    }
}

// The stay id and the record id come from the current row; the dialog opens as modify (2).
void TfIhpArrearage::act_ModifyExecute()
{
    if (!act_Modify->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    const QString stay = cell("id");
    if (stay.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择未审核费处方信息"));
        return;
    }
    TfArrearageAdd dialog;
    if (!dialog.initFm(2, stay, cell("arrid"), static_cast<int>(ComponentTag(act_Modify)), 1))
        return;
    ShowModalDialog(&dialog);
    if (dialog.m_isOK)
        refreshKeepCell();
}

// Shows a Yes/No box listing the current row's signed unit, debtor, guarantor and amount, between
// head and the note tail. Answers true only for Yes.
bool TfIhpArrearage::confirm(const QString &head, const QString &tail)
{
    const QString text = head + QStringLiteral(" \r\n \r\n 签约单位:") + cell("signname") +
                         QStringLiteral("\r\n 欠款人：") + cell("name") +
                         QStringLiteral("\r\n 担保人：") + cell("guarantoridname") +
                         QStringLiteral("\r\n 欠款金额：") + cell("arramt") + QStringLiteral("\r\n") +
                         QStringLiteral(" ") + QStringLiteral("\r\n注：") + tail;
    return ShowMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The conditioned update, its guard with the refusal text and the log entry are put in one
// statement list; SetLogByDB receives the list. TransSQL then runs the list and its result is the
// answer.
bool TfIhpArrearage::moveState(const QString &update, const QString &refusal, const QString &log,
                               const QString &key)
{
    TStringList sqls;
    sqls.Add(update);
    sqls.Add(RowsGuardStatement(1, refusal));
    SetLogByDB(log, key, &sqls);
    return TransSQL(sqls);
}

// A missing or 0 record id, or a No, ends without a message. Only a record still at state 0
// becomes 3; otherwise the guard's refusal text applies.
void TfIhpArrearage::act_DeleteExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Delete);
    if (lock.Skipped())
        return;
    const auto arrid = RowId(cell("arrid"));
    if (!arrid || *arrid == 0 || !confirm(QStringLiteral("请核对需删除信息"),
                                          QStringLiteral("数据删除后不可还原 ")))
        return;
    if (!moveState(QStringLiteral("update t_cli_arrearage set state = 3 where id = ") +
                       QString::number(*arrid) + QStringLiteral(" and state = 0"),
                   QStringLiteral("该欠款单已被审核或删除"), QStringLiteral("删除") + cell("name"),
                   QStringLiteral("0")))
        return;
    ShowHintMessage(QStringLiteral("删除成功"));
    RefreshList();
}

// Only state 0 becomes 1. The checker is the operator's id, or 0 when it is not a number, with the
// server's time. m_isOK marks that a verify happened.
void TfIhpArrearage::ac_VerifyExecute()
{
    if (!ac_Verify->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Verify);
    if (lock.Skipped())
        return;
    const auto arrid = RowId(cell("arrid"));
    if (!arrid || *arrid == 0 ||
        !confirm(QStringLiteral("请核对需审核"), QStringLiteral("数据审核不可还原 ")))
        return;
    if (!moveState(QStringLiteral("update t_cli_arrearage set state = 1, checkedid = ") +
                       QString::number(RowId(GetQelParam()->m_opterID).value_or(0)) +
                       QStringLiteral(", checkeddatetime = getdate() where id = ") +
                       QString::number(*arrid) + QStringLiteral(" and state = 0"),
                   QStringLiteral("该欠款单已被审核或删除"), QStringLiteral("审核") + cell("name"),
                   QStringLiteral("0")))
        return;
    ShowHintMessage(QStringLiteral("审核成功"));
    m_isOK = true;
    RefreshList();
}

// Runs only on the awaiting-repayment tab, for a row with both a record id and a stay id. A booked
// repayment (sflag 1) is refused before the update. The update's not-exists test refuses one
// booked in between. Unlike delete and verify, the log entry keys on the record id.
void TfIhpArrearage::act_InvalidExecute()
{
    if (TC->TabIndex() != ToRepay)
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Invalid);
    if (lock.Skipped())
        return;
    const auto arrid = RowId(cell("arrid"));
    const auto inid = RowId(cell("id"));
    if (!arrid || *arrid == 0 || !inid) {
        ShowHintMessage(QStringLiteral("请选择要作废的欠款"));
        return;
    }
    if (!confirm(QStringLiteral("确定要作废"), QStringLiteral("数据作废后不可还原 ")))
        return;
    const QString id = QString::number(*arrid);
    TADOQuery q;
    if (OpenSQL(QStringLiteral("select 1 from t_cli_repayment where sflag = 1 and arrid=") + id, &q) &&
        !q.IsEmpty()) {
        ShowHintMessage(QStringLiteral("己还款不允许作废"));
        return;
    }
    // A repayment booked after the check above still stops the void.
    if (!moveState(QStringLiteral("update t_cli_arrearage set state = 4 where id = ") + id +
                       QStringLiteral(" and state = 1 and not exists (select 1 from "
                                      "t_cli_repayment where sflag = 1 and arrid = ") +
                       id + QLatin1Char(')'),
                   QStringLiteral("己还款或已作废的欠款不允许作废"),
                   QStringLiteral("作废") + cell("name"), id))
        return;
    ShowHintMessage(QStringLiteral("作废成功"));
    RefreshList();
}

// Only rows with a non-zero record id open the dialog.
void TfIhpArrearage::act_RerturnExecute()
{
    if (!act_Rerturn->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Rerturn);
    if (lock.Skipped())
        return;
    const auto arrid = RowId(cell("arrid"));
    if (!arrid || *arrid == 0) {
        ShowHintMessage(QStringLiteral("请选择未还款处方信息"));
        return;
    }
    // Cells that do not parse count as the default Currency. Example: owed 1000.00, repaid 300.00,
    // written off 100.00 → the dialog's balance shows 600.00.
    Currency owed, repaid, bad;
    Currency::tryParse(cell("arramt"), owed);
    Currency::tryParse(cell("haircutsamt"), repaid);
    Currency::tryParse(cell("baddebtamt"), bad);
    TfRepayment dialog;
    // What is still owed: written-off debt is no longer owed either.
    dialog.m_Arramt = MoneyText(owed - repaid - bad);
    if (!dialog.initFm(1, QString::number(*arrid), static_cast<int>(ComponentTag(act_Rerturn)), 1))
        return;
    ShowModalDialog(&dialog);
    if (dialog.m_isOK)
        refreshKeepCell();
}

// type 2 prints, 1 previews, 0 opens the design. Only the awaiting-repayment tab (keyed by arrid)
// and the repaid tab (keyed by repid) print, and a missing or 0 id prints nothing. A set OnPrint
// hook takes the request instead of the print form. An unknown report code stops silently.
void TfIhpArrearage::PrintExecute(int type)
{
    QAction *a = type == 2 ? act_Print : type == 1 ? act_PrintPreview : act_PrintDesign;
    TQelFormEx::TEventLock lock(QelFormEx1, a);
    if (lock.Skipped())
        return;
    const int tab = TC->TabIndex();
    if (tab != ToRepay && tab != Repaid)
        return;
    const auto id = RowId(cell(tab == ToRepay ? "arrid" : "repid"));
    if (!id || *id == 0)
        return;
    PrintRequest request{tab == ToRepay ? QStringLiteral("TfIhpArrearage_dhk_Print")
                                        : QStringLiteral("TfIhpArrearage_yhk_Print"),
                         QString::number(*id), type};
    if (OnPrint) {
        OnPrint(request);
        return;
    }
    TfQelPrint *print = GetPrintStyleForm();
    if (!print || !print->setAPPCode(request.app))
        return;
    print->AddParam(QStringLiteral("id"), request.id, true);
    print->report(type, QString(), true);
}

// The file name is the window title plus the tab's tag plus ".xls"; the tags follow the tab order.
// An empty path, returned when nothing was saved, shows nothing. Otherwise the path goes to a hint
// and to panel 2.
void TfIhpArrearage::ac_ExportExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Export);
    if (lock.Skipped())
        return;
    static const char *const kTags[] = {"【未收费】", "【未审核】", "【待还款】", "【已还款】"};
    const QString path = sg->SaveToExcellSheet(
        windowTitle() + QString::fromUtf8(kTags[std::clamp(TC->TabIndex(), 0, 3)]) +
            QStringLiteral(".xls"),
        0, true);
    if (path.isEmpty())
        return;
    ShowHintMessage(path + QStringLiteral("   导出成功！"), false, 1500);
    SB->setPanelText(2, QStringLiteral("导出文件路径：") + path);
}

namespace qel::inpatient
{
// The list is registered twice: as a window made without an owner, and as a dialog lent to an
// owner, which is what the host's stay hand-over opens.
void RegisterArrearageWindow()
{
    qel::module::SetWindow(QStringLiteral("TfIhpArrearage"), [] { return new TfIhpArrearage(); });
    qel::module::SetLentDialog(QStringLiteral("TfIhpArrearage"),
                               [](QWidget *owner) { return new TfIhpArrearage(owner); });
}
} // namespace qel::inpatient

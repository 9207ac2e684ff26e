/*
 * Adds or modifies one registration-fee row in a dialog. The constructor builds the fields and
 * wires them up. `initControl` fills the title lookup and picks the starting mode from a system
 * parameter. Each mode change rebuilds the department lookup and selects its first department;
 * `initAdd` and `initModify` then fill the fields on top of that. `CheckFMErr` gathers the field
 * errors and runs a duplicate query. `FunSave` sends an optional statement that clears the default
 * mark, followed by the insert or update, as one transaction.
 */
#include "modules/master/dictionaries/reg_fee_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/shared/baseforms/dept_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/format.h"
#include "platform/vcl/string_list.h"

#include <QLabel>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace rights = qel::master::rights;

using qel::baseforms::CountOf;
using qel::baseforms::SetLookupValue;

namespace
{
// Inclusive bound shared by `leaveFee` on edit and `FeeWithinLimit` at save: 10000.00 passes,
// 10000.01 is refused.
const Currency kFeeLimit = Currency::fromInt(10000);

// Rounds to two places and always prints two decimals, so "12.5" becomes "12.50"; the same text is
// shown, compared in the duplicate query and saved.
QString feeText(const Currency &fee)
{
    return FormatCurr(QStringLiteral("0.00"), fee.rounded(2));
}
} // namespace

TfRegFee::TfRegFee(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fRegFee"));
    setWindowTitle(QStringLiteral("挂号设置"));
    resize(600, 330);
    edtCode = NewEdit("edtCode", QStringLiteral("编　　号："), 0, QRect(90, 16, 170, 22));
    edtCode->setQelNeeded(true);
    cbeType = new TkivComboEdit(pnlClient);
    cbeType->setObjectName(QStringLiteral("cbeType"));
    cbeType->setQelLabelPosition(lpLeft);
    cbeType->setQelCaption(QStringLiteral("挂号模式："));
    cbeType->setQelLabelVisible(true);
    cbeType->setGeometry(370, 16, 170, 22);
    cbeType->Loaded();
    bteDept = NewLookup("bteDept", QStringLiteral("科　　室："), QRect(90, 50, 170, 22));
    bteDept->setQelNeeded(true);
    btnDeptAdd = new QToolButton(pnlClient);
    btnDeptAdd->setObjectName(QStringLiteral("btnDeptAdd"));
    btnDeptAdd->setText(QStringLiteral("+"));
    btnDeptAdd->setGeometry(264, 50, 22, 22);
    SetComponentTag(btnDeptAdd, kDeptAddID);
    bteparam = NewLookup("bteparam", QStringLiteral("职　　称："), QRect(370, 50, 170, 22));
    bteparam->setQelNeeded(true);
    btnParamAdd = new QToolButton(pnlClient);
    btnParamAdd->setObjectName(QStringLiteral("btnParamAdd"));
    btnParamAdd->setText(QStringLiteral("+"));
    btnParamAdd->setGeometry(544, 50, 22, 22);
    SetComponentTag(btnParamAdd, kParamAddID);
    edtRegfee = NewEdit("edtRegfee", QStringLiteral("挂号费用："), 10, QRect(90, 84, 170, 22));
    edtConfee = NewEdit("edtConfee", QStringLiteral("诊　　金："), 10, QRect(370, 84, 170, 22));
    // The validator accepts up to seven integer digits and up to two decimals, and accepts empty
    // text. So "10500" can be typed and only the 10000 check refuses it.
    for (TkivLabeledEdit *fee : {edtRegfee, edtConfee}) {
        fee->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fee->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,7}(\\.\\d{0,2})?")), fee));
    }
    edtOrderNo = NewEdit("edtOrderNo", QStringLiteral("排 序 号："), 5, QRect(90, 118, 170, 22));
    // An optional minus sign and digits, or nothing. An empty order number is saved as "0".
    edtOrderNo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*")), edtOrderNo));
    edtMemo = NewEdit("edtMemo", QStringLiteral("说　　明："), 15, QRect(370, 118, 170, 22));
    edtPinYin = NewEdit("edtPinYin", QStringLiteral("拼　　音："), 15, QRect(90, 152, 170, 22));
    edtwb = NewEdit("edtwb", QStringLiteral("五　　笔："), 15, QRect(370, 152, 170, 22));
    chkSetDefault = new TkivCheckBox(pnlClient);
    chkSetDefault->setObjectName(QStringLiteral("chkSetDefault"));
    chkSetDefault->setText(QStringLiteral("设置为默认值"));
    chkSetDefault->setChecked(true);
    chkSetDefault->setGeometry(90, 186, 170, 22);
    chkSetDefault->Loaded();
    lblNote = new QLabel(QStringLiteral("注：默认值  同科室同职称设置不同的诊金时，医生在【门诊工作站】"
                                        "收取默认的诊金。"),
                         pnlClient);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setGeometry(16, 214, 540, 36);

    // Every mode change rebuilds the department lookup and drops the chosen department.
    // `initModify` blocks this signal so it can run the change once itself.
    connect(cbeType, &QComboBox::currentIndexChanged, this, [this] { cbeTypeChange(); });
    // Each title change overwrites pinyin and wubi with values built from the title text.
    connect(bteparam, &QLineEdit::textChanged, this, [this] { bteparamChange(); });
    connect(edtRegfee, &QLineEdit::editingFinished, this,
            [this] { leaveFee(edtRegfee, QStringLiteral("挂号费不能大于10000")); });
    connect(edtConfee, &QLineEdit::editingFinished, this,
            [this] { leaveFee(edtConfee, QStringLiteral("诊金不能大于10000")); });
    connect(btnDeptAdd, &QToolButton::clicked, this, [this] { btnDeptAddClick(); });
    connect(btnParamAdd, &QToolButton::clicked, this, [this] { btnParamAddClick(); });
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
}

// Blank or unparsable text means no amount and returns false. The caller then treats the fee as
// missing rather than as zero.
bool TfRegFee::ReadFee(const QString &text, Currency &fee)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && Currency::tryParse(t, fee);
}

// False both for text that cannot be read as an amount and for amounts over 10000. An empty fee
// field therefore gets the "不能大于10000" message at save.
bool TfRegFee::FeeWithinLimit(const QString &text)
{
    Currency fee;
    return ReadFee(text, fee) && fee <= kFeeLimit;
}

// Unreadable text is left as typed. A readable amount is rewritten with two decimals, e.g. "12000"
// becomes "12000.00" and is then marked over the limit. The text is kept, not reverted.
void TfRegFee::leaveFee(TkivLabeledEdit *edit, const QString &refusal)
{
    Currency fee;
    if (!ReadFee(edit->text(), fee))
        return;
    edit->setText(feeText(fee));
    if (fee > kFeeLimit) {
        qel::baseforms::TEditErrors errors(this, {edit});
        errors.Add(edit, refusal);
        errors.Finish();
    }
}

QString TfRegFee::mode() const
{
    return cbeType->QelValue().trimmed();
}

// Returns only a parsed number, or empty when the lookup value is not one. This is what lets
// `CheckFMErr` and `FunSave` append the id to SQL without quotes.
QString TfRegFee::deptId() const
{
    const std::optional<qint64> id = qel::guards::RowId(bteDept->QelValue());
    return id ? QString::number(*id) : QString();
}

void TfRegFee::initControl()
{
    InitCodeLookupEdit(bteparam, QStringLiteral("11"), true);
    cbeType->OpenData(QStringLiteral("select code,name from V_bas_code_detail where classid=97 "
                                     "and state =0  order by orderno"),
                      false);
    // With no session or no parameter the value is "1". A value of "0" starts the dialog in mode
    // "1"; any other value starts it in mode "0".
    TqelParam *session = GetQelParam();
    const QString byDoctor =
        session ? session->getSysParam(qel::params::kSysRegistrationByDoctor, QStringLiteral("1"))
                : QStringLiteral("1");
    cbeType->setQelValue(byDoctor.trimmed() == QLatin1String("0") ? QStringLiteral("1")
                                                                  : QStringLiteral("0"));
}

// Runs the department lookup's own query and takes the first row's id and name. The lookup is
// cleared when there is no query, no DM, no row, or fewer than two columns.
void TfRegFee::selectFirstDept()
{
    QString sql = bteDept->QelInputPara()->s_SQL;
    // Removing the placeholder turns each `like '%{QELHISV3}%'` into `like '%%'`, so the search
    // matches every row of the query.
    sql.replace(QStringLiteral("{QELHISV3}"), QString());
    TDM *dm = GetDM();
    if (sql.isEmpty() || !dm || !OpenSQL(sql, dm->qry1) || dm->qry1->IsEmpty() ||
        dm->qry1->FieldCount() < 2) {
        bteDept->InitValue(QString(), QString());
        return;
    }
    dm->qry1->First();
    bteDept->InitValue(dm->qry1->Fields(0)->AsString().trimmed(),
                       dm->qry1->Fields(1)->AsString().trimmed());
}

void TfRegFee::cbeTypeChange()
{
    // In mode "0" the department comes from the named lookup "deptid" and is locked, and the quick
    // add is hidden. Other modes search the active departments by name, pinyin or wubi.
    const bool byDept = mode() == QLatin1String("0");
    bteDept->setEnabled(!byDept);
    btnDeptAdd->setVisible(!byDept);
    if (byDept) {
        InitCodeLookupEdit(bteDept, QStringLiteral("deptid"), false);
    } else {
        // Clears the named-lookup tag left by mode "0" before the own query is assigned.
        bteDept->QelInputPara()->setQelTag(QString());
        bteDept->QelInputPara()->s_SQL =
            QStringLiteral("select id,name from  V_bas_dept  where state = 0  and (name  like "
                           "'%{QELHISV3}%'  or pinyin  like '%{QELHISV3}%'  or wb  like "
                           "'%{QELHISV3}%' )");
    }
    // Runs for both branches, so after any mode change the first department is selected. Callers
    // that know a department set it afterwards.
    selectFirstDept();
}

void TfRegFee::bteparamChange()
{
    QString wb;
    TqelParam *session = GetQelParam();
    if (!session)
        return;
    // `getPinyin` returns the pinyin and fills `wb` through its second argument. Without a session
    // both fields keep their text.
    edtPinYin->setText(session->getPinyin(bteparam->text().trimmed(), wb));
    edtwb->setText(wb);
}

void TfRegFee::initAdd()
{
    BeginAdd();
    // An empty id makes `CheckFMErr` skip the id exclusion and makes `FunSave` insert.
    m_sId.clear();
    edtCode->setText(ProposeCode());
    edtRegfee->setText(QStringLiteral("0.00"));
    edtConfee->setText(QStringLiteral("0.00"));
    for (TkivLabeledEdit *e : {edtOrderNo, edtPinYin, edtMemo, edtwb})
        e->clear();
    // A new row always becomes the default of its department, title and mode.
    chkSetDefault->setChecked(true);
    chkSetDefault->setEnabled(false);
    // Sets the department for the starting mode, then refreshes the initials from whatever title
    // the lookup still shows.
    cbeTypeChange();
    bteparamChange();
}

bool TfRegFee::initModify(const QString &sId)
{
    if (!OpenModifyRow(sId, QStringLiteral("fRegFeeModify")))
        return false;
    TDM *dm = GetDM();
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name)).trimmed();
    };
    // The row's id; the duplicate query excludes it, and the update's where clause uses it.
    m_sId = m_sInitValues;
    const QString dept = field("deptid"), deptName = field("deptname");
    const QString fees[] = {field("regfee"), field("confee")};
    const QString param = field("paramcode"), paramName = field("name");
    const QString isDefault = field("Setdefault");
    const QString code = field("code"), orderNo = field("orderno"), pinyin = field("pinyin");
    const QString wb = field("wb"), memo = field("memo"), flag = field("flag");
    edtCode->setText(code);
    // Blocked so that setting the stored flag does not trigger the mode change early. The explicit
    // call below then picks the first department, and the next line replaces it with the stored
    // one.
    cbeType->blockSignals(true);
    cbeType->setQelValue(flag);
    cbeType->blockSignals(false);
    cbeTypeChange();
    bteDept->InitValue(dept, deptName);
    // Pinyin and wubi are set further down, after the title, so any refill that the title change
    // causes is replaced by the stored values.
    SetLookupValue(bteparam, param, paramName);
    Currency fee;
    // Readable fees are shown with two decimals, e.g. "5" as "5.00". Unreadable stored text is
    // shown unchanged.
    edtRegfee->setText(ReadFee(fees[0], fee) ? feeText(fee) : fees[0]);
    edtConfee->setText(ReadFee(fees[1], fee) ? feeText(fee) : fees[1]);
    edtOrderNo->setText(orderNo);
    edtPinYin->setText(pinyin);
    edtwb->setText(wb);
    edtMemo->setText(memo);
    // The default row keeps its mark until another row takes it.
    chkSetDefault->setChecked(isDefault == QLatin1String("1"));
    chkSetDefault->setEnabled(isDefault != QLatin1String("1"));
    m_sOldCode = code;
    m_sOldName = paramName;
    return true;
}

bool TfRegFee::CheckFMErr()
{
    // The errors are collected for these edits. `Finish` answers whether any were added, which is
    // what `CheckFMErr` returns.
    qel::baseforms::TEditErrors errors(this, {edtCode, bteDept, bteparam, edtRegfee, edtConfee});
    const QString code = edtCode->text().trimmed();
    if (code.size() > kCodeMaxLength)
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    const QString dept = deptId();
    if (dept.isEmpty() || bteDept->text().trimmed().isEmpty())
        errors.Add(bteDept, QStringLiteral("科室不可为空"));
    const QString param = bteparam->QelValue().trimmed();
    if (param.isEmpty() || bteparam->text().trimmed().isEmpty())
        errors.Add(bteparam, QStringLiteral("职称不可为空"));
    // Mode "1" refuses department id "0".
    if (mode() == QLatin1String("1") && dept == QLatin1String("0"))
        errors.Add(bteDept, QStringLiteral("请选择科室！"));
    if (!FeeWithinLimit(edtRegfee->text()))
        errors.Add(edtRegfee, QStringLiteral("挂号费不能大于10000"));
    if (!FeeWithinLimit(edtConfee->text()))
        errors.Add(edtConfee, QStringLiteral("诊金不能大于10000"));
    // When the code check's answer is unreadable, or the department or title is missing, the
    // duplicate query is skipped and only the errors so far are reported.
    const bool unread = CheckCode(edtCode, errors) == qel::baseforms::TCodeCheck::Unread;
    if (unread || dept.isEmpty() || param.isEmpty())
        return errors.Finish();
    // Counts rows with the same title and department, leaving out the row being modified. The mode
    // is not part of the match.
    QString same = QStringLiteral("select count(*) count from T_Bas_Reg_Fee where paramcode = ") +
                   SqlQuoted(param) + QStringLiteral("  and deptid = ") + dept;
    if (!m_sId.isEmpty())
        same += QStringLiteral(" and id not in (") + m_sId + QLatin1Char(')');
    TqelParam *session = GetQelParam();
    // Parameter value "0" also requires equal fees, so the same title may carry other fees. With
    // the default "1", or no session, any fee counts as a duplicate.
    if (session &&
        session->getSysParam(qel::params::kSysFeesPerTitle, QStringLiteral("1")).trimmed() ==
            QLatin1String("0")) {
        // Fees are compared in their two-decimal text, e.g. a typed "8" is matched as 8.00.
        Currency reg, con;
        ReadFee(edtRegfee->text(), reg);
        ReadFee(edtConfee->text(), con);
        same += QStringLiteral("  and regfee = ") + SqlQuoted(feeText(reg)) +
                QStringLiteral(" and confee =") + SqlQuoted(feeText(con));
    }
    if (CountOf(this, same) != 0)
        errors.Add(bteparam, QStringLiteral("该科室职称已有相同信息!"));
    return errors.Finish();
}

bool TfRegFee::FunSave()
{
    // The lock keeps a second save from running while one is in progress; a skipped call writes
    // nothing.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const QString dept = deptId(), param = bteparam->QelValue().trimmed(), flag = mode();
    const QString title = bteparam->text().trimmed();
    Currency reg, con;
    ReadFee(edtRegfee->text(), reg);
    ReadFee(edtConfee->text(), con);
    TStringList sqls;
    // When the box is ticked, the mark is first cleared on the other rows with the same
    // department, title and mode, excluding this row when modifying. Because this runs in the same
    // transaction as the write, exactly the saved row ends up marked.
    if (chkSetDefault->isChecked())
        sqls.Add(QStringLiteral("update T_Bas_Reg_Fee set Setdefault=0 where deptid=") + dept +
                 QStringLiteral(" and paramcode=") + SqlQuoted(param) + QStringLiteral(" and flag=") +
                 SqlQuoted(flag) +
                 (m_sId.isEmpty() ? QString() : QStringLiteral(" and id <> ") + m_sId));
    TResSql *res = GetQelParam()->qelResSql();
    // The where clause serves only the update. While adding, the id is empty and `getInsert` is
    // used instead.
    res->setTable(TableName(), QStringLiteral(" id = ") + m_sId, true);
    // Every value goes in quoted, including the numbers.
    const auto add = [res](const char *column, const QString &value) {
        res->AddParam(QString::fromLatin1(column), value, qelStrQuoted);
    };
    add("code", edtCode->text().trimmed());
    add("paramcode", param);
    add("deptid", dept);
    add("regfee", feeText(reg));
    add("confee", feeText(con));
    const QString orderNo = edtOrderNo->text().trimmed();
    add("orderno", orderNo.isEmpty() ? QStringLiteral("0") : orderNo);
    add("name", title);
    add("memo", edtMemo->text().trimmed());
    add("flag", flag);
    add("pinyin", edtPinYin->text().trimmed());
    add("wb", edtwb->text().trimmed());
    // An unticked box leaves `Setdefault` out of the write entirely.
    if (chkSetDefault->isChecked())
        add("Setdefault", QStringLiteral("1"));
    // An empty statement writes nothing and ends the save as failed.
    const QString write = m_sId.isEmpty() ? res->getInsert(false) : res->getUpdate(false);
    if (write.isEmpty())
        return false;
    sqls.Add(write);
    // The clearing update and the write succeed or fail together; a failure leads to the recheck
    // and no `SaveDone`.
    if (!TransSQL(sqls)) {
        RecheckAfterFailedWrite();
        return false;
    }
    SaveDone(title, bteparam);
    return true;
}

void TfRegFee::btnDeptAddClick()
{
    // Opens the department dialog for one new department with the department add privilege. If it
    // cannot start, nothing changes.
    TfDept dept;
    if (!dept.initFm(1, QString(), rights::kDeptMenu + rights::kAdd))
        return;
    qel::baseforms::ShowModalDialog(&dept);
    if (!dept.m_isOK)
        return;
    // Rebuilds the lookup, which selects the first department. The new one replaces it only if its
    // name can be read back by id; an unparsable id queries id 0.
    cbeTypeChange();
    TDM *dm = GetDM();
    if (dm && OpenSQL(QStringLiteral("select name from T_Bas_Dept where id = ") +
                          QString::number(qel::guards::RowId(dept.m_sOnlyid).value_or(0)),
                      dm->qry1) &&
        !dm->qry1->IsEmpty())
        bteDept->InitValue(dept.m_sOnlyid, dm->getFieldByName(QStringLiteral("name")).trimmed());
}

void TfRegFee::btnParamAddClick()
{
    TfCode code;
    // A title is a code of class "11"; after OK the lookup is reset and shows the new code with
    // its saved name.
    if (!code.setClassName(QStringLiteral("11"), QStringLiteral("职称")))
        return;
    qel::baseforms::ShowModalDialog(&code);
    if (!code.m_isOK)
        return;
    bteparam->SetDefaultValue();
    SetLookupValue(bteparam, code.m_sOnlyid, code.SavedName());
}

/*
 * Implements the shared part of the dictionary edit dialogs: code proposals from the server, the
 * code-taken check, and the writes. SaveRow and SaveWithChildren build their statements through
 * the session's TResSql. Each sets the table and a where clause on the opened id, then adds every
 * value quoted; an add yields the insert and a modify the update. After a failed write,
 * RecheckAfterFailedWrite resets the stored code-check result and reruns the form checks. If those
 * checks call CheckCode, its fresh result decides what the user is shown.
 */
#include "modules/master/dictionaries/dict_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QToolButton>

namespace qel::master
{

bool SelectAdded(TkivButtonedEdit *lookup, const QString &id)
{
    // The lookup's value and text are saved first so they can be put back when the new id cannot
    // be selected.
    const QString value = lookup->QelValue(), text = lookup->text();
    if (!id.trimmed().isEmpty()) {
        lookup->SetValue(id.trimmed(), true);
        // Reading the value back is the test of whether the lookup accepted the id.
        if (lookup->QelValue() == id.trimmed())
            return true;
    }
    // An empty id or an unlisted one restores the previous value and text.
    lookup->InitValue(value, text);
    return false;
}

TfDictDialog::TfDictDialog(QWidget *parent, qint64 tag) : TfRecordDialog(parent, tag)
{
    // The save is a writing action: it asks the session again for the privilege the dialog
    // was opened with (m_iPrivilegeID) before it runs.
}

bool TfDictDialog::initAltBySG(TkivInputGrid *sg, const QString &sValue, int iPrivilegeID)
{
    // initControl fills the combos and lookups before the base class loads the first row.
    initControl();
    return TfRecordDialog::initAltBySG(sg, sValue, iPrivilegeID);
}

QString TfDictDialog::ProposeCode()
{
    TDM *dm = GetDM();
    // The generator gets the table, the column code, an empty string and 0. A missing DM or a
    // failed query gives an empty code.
    if (!dm || !OpenSQL(QStringLiteral("exec p_genOnlyCode ") + TableName() +
                            QStringLiteral(",code,'',0"),
                        dm->qry1))
        return QString();
    return dm->getFieldByName(QStringLiteral("code")).trimmed();
}

bool TfDictDialog::SaveRow(const TColumnValues &values)
{
    // m_iOpt 2 is modify. Any other value, including copy mode's 1, inserts.
    const bool adding = m_iOpt != 2;
    TResSql *res = GetQelParam()->qelResSql();
    // m_sInitValues is the parsed id of the opened row (empty while adding).
    res->setTable(TableName(), QStringLiteral(" id = ") + m_sInitValues, true);
    TAppPara *para = GetAppPara();
    // The host key is added only to inserts into tables whose id the server does not generate.
    if (adding && m_bKeyFromHost && para)
        res->AddParam(QStringLiteral("id"), QString::number(para->GetKeyID()), qelStrQuoted);
    for (const auto &[column, value] : values)
        res->AddParam(column, value, qelStrQuoted);
    const QString sql = adding ? res->getInsert(false) : res->getUpdate(false);
    if (sql.isEmpty())
        return false;
    if (!ExecSQL(sql)) {
        // The recheck turns a unique-key refusal on the code into the dialog's own mark or
        // question.
        RecheckAfterFailedWrite();
        return false;
    }
    return true;
}

QString TfDictDialog::InsertIdRef(qint64 key) const
{
    return QStringLiteral("(select id from ") + TableName() +
           QStringLiteral(" where insertid = ") + QString::number(key) + QLatin1Char(')');
}

bool TfDictDialog::SaveWithChildren(
    const TColumnValues &values,
    const std::function<QStringList(const QString &parentId)> &childInserts)
{
    TAppPara *para = GetAppPara();
    TDM *dm = GetDM();
    if (!para || !dm)
        return false;
    const bool adding = m_iOpt != 2;
    // key tags the parent row through insertid. The child statements and the read-back of
    // m_sOnlyid find the row by that value.
    const qint64 key = para->GetKeyID();
    TResSql *res = GetQelParam()->qelResSql();
    res->setTable(TableName(), QStringLiteral(" id = ") + m_sInitValues, true);
    if (adding && m_bKeyFromHost)
        res->AddParam(QStringLiteral("id"), QString::number(para->GetKeyID()), qelStrQuoted);
    for (const auto &[column, value] : values)
        res->AddParam(column, value, qelStrQuoted);
    // insertid is written on updates too, so the child statements reach a modified parent the same
    // way.
    res->AddParam(QStringLiteral("insertid"), QString::number(key), qelStrQuoted);
    const QString parent = adding ? res->getInsert(false) : res->getUpdate(false);
    if (parent.isEmpty())
        return false;
    TStringList sqls;
    sqls.Add(parent);
    // Children get the subquery text rather than an id, because a new parent has no id until the
    // transaction's first statement runs.
    for (const QString &child : childInserts(InsertIdRef(key)))
        sqls.Add(child);
    // The parent and every child run in one transaction, so a failure leaves none of them written.
    if (!TransSQL(sqls)) {
        RecheckAfterFailedWrite();
        return false;
    }
    // A failed read-back leaves m_sOnlyid as it was but still returns true, since the rows are
    // written.
    if (OpenSQL(QStringLiteral("select id from ") + TableName() +
                    QStringLiteral(" where insertid = ") + QString::number(key),
                dm->qry1))
        m_sOnlyid = dm->getFieldByName(QStringLiteral("id")).trimmed();
    return true;
}

qel::baseforms::TCodeCheck TfDictDialog::CheckCode(TkivLabeledEdit *edit,
                                                   qel::baseforms::TEditErrors &errors,
                                                   const std::function<QString()> &propose,
                                                   const QString &classId)
{
    m_codeCheck = qel::baseforms::CheckCodeTaken(
        this, {TableName(), qel::baseforms::EditedRecordId(this), classId}, edit, errors, propose);
    return m_codeCheck;
}

void TfDictDialog::RecheckAfterFailedWrite()
{
    // Reset first, so a result left over from an earlier check cannot be taken for this one.
    m_codeCheck = qel::baseforms::TCodeCheck::Free;
    const bool errors = CheckFMErr();
    // A code taken meanwhile has been asked about or marked: that is the answer the user
    // gets, not the unique key's refusal.
    if (m_codeCheck == qel::baseforms::TCodeCheck::Renewed ||
        m_codeCheck == qel::baseforms::TCodeCheck::Taken)
        ShowHintMessage(QString());
    if (errors)
        ShowFormErrors(QString());
}

QString TfDictDialog::CodeFromTemplate()
{
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    // The genOnlyCode template under key SQL gets the table as its parameter.
    if (!dm || !session->setSqlAppCode(QStringLiteral("SQL"), QStringLiteral("genOnlyCode")))
        return QString();
    session->qelResSql()->AddParam(QStringLiteral("table"), TableName(), qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !OpenSQL(sql, dm->qry1))
        return QString();
    return dm->getFieldByName(QStringLiteral("code")).trimmed();
}

bool TfDictDialog::ConfirmNameAndSpec(const QString &name, const QString &spec)
{
    const qint64 same = qel::baseforms::CountOf(
        this, QStringLiteral("select count(*) count from ") + TableName() +
                  QStringLiteral(" where name = ") + SqlQuoted(name) +
                  QStringLiteral(" and speccode = ") + SqlQuoted(spec));
    // A negative count means a failed query, and that blocks the save.
    if (same < 0)
        return false;
    TAppPara *para = GetAppPara();
    if (!para)
        return false;
    // No duplicate, or a name unchanged from the loaded record, saves without asking; otherwise
    // the user decides. Example: renaming A to B where a B with the same spec exists asks, while
    // saving A again does not.
    return same == 0 || name == m_sOldName.trimmed() ||
           para->qelMessageBox(QStringLiteral("名称【") + name + QStringLiteral("】规格【") + spec +
                                   QStringLiteral("】已存在是否继续保存"),
                               MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TfDictDialog::SetCopyMode(QToolButton *button, bool on)
{
    // Copy mode makes the dialog add (1); leaving it returns to modify (2).
    m_iOpt = on ? 1 : 2;
    button->setText(on ? QStringLiteral("取消") : QStringLiteral("复制"));
    button->setToolTip(on ? QStringLiteral("取消") : QStringLiteral("复制(T)"));
    SetCaptionMark(on ? QStringLiteral("【增加】") : QStringLiteral("【修改】"));
    chkSeries->setChecked(!on);
    chkSeries->setEnabled(!on);
    // SetPrivilege runs after m_iOpt changes, so the dialog's rights follow the new mode.
    SetPrivilege();
}

} // namespace qel::master

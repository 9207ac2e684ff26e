/*
 * Implements the role dialog over t_sys_role. The constructor builds the name and memo edits and
 * makes FunSave the save action; initAdd clears them, and initModify fills them from the row that
 * OpenModifyRow opens. A save passes CheckBeforeSave, then writes the name, kind "0", the memo and
 * both kinds of initials through SaveRow. It then reads the role's id back by name into m_sOnlyid
 * and ends with SaveDone.
 */
#include "modules/master/people/users/role_dialog.h"

#include "controls/grids/edits/line_edits.h"
#include "core/text/text_utils.h"
#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"

#include <QCheckBox>
#include <QLabel>

TfRole::TfRole(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fRole"));
    setWindowTitle(QStringLiteral("角色管理"));
    resize(420, 220);
    // Role ids are no identity column: a new role takes a fresh key of the host.
    m_bKeyFromHost = true;
    edtName = NewEdit("edtName", QStringLiteral("名称："), 50, QRect(70, 24, 300, 22));
    edtName->setQelNeeded(true);
    edtmemo = NewEdit("edtmemo", QStringLiteral("说明："), 200, QRect(70, 60, 300, 22));
    // FunSave's bool result is dropped here; the action only triggers the save.
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
}

void TfRole::initAdd()
{
    BeginAdd();
    m_sRoleid.clear();
    edtName->clear();
    edtmemo->clear();
}

bool TfRole::initModify(const QString &sId)
{
    // When the row cannot be opened, the edits and m_sRoleid keep their earlier contents and the
    // caller gets false.
    if (!OpenModifyRow(sId, QStringLiteral("fRoleModify")))
        return false;
    TDM *dm = GetDM();
    m_sRoleid = dm->getFieldByName(QStringLiteral("id")).trimmed();
    edtName->setText(dm->getFieldByName(QStringLiteral("name")));
    edtmemo->setText(dm->getFieldByName(QStringLiteral("memo")));
    // Kept so a later step can compare against the name as it was loaded, before the user edits
    // it.
    m_sOldName = edtName->text();
    // Hidden only on modify; initAdd never shows it again.
    chkSeries->hide();
    return true;
}

bool TfRole::CheckFMErr()
{
    qel::baseforms::TEditErrors errors(this, {edtName});
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    return errors.Finish();
}

bool TfRole::FunSave()
{
    // While the lock is held for act_Save, a second trigger is skipped and returns false without
    // writing.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString name = edtName->text().trimmed();
    if (!CheckBeforeSave(TableName(), name))
        return false;
    QString wb;
    // The pinyin initials are returned and the wubi initials are written into wb through the
    // reference; both are stored with the row.
    const QString pinyin = GetQelParam()->getPinyin(name, wb);
    if (!SaveRow({{QStringLiteral("name"), name},
                  {QStringLiteral("type"), QStringLiteral("0")},
                  {QStringLiteral("memo"), edtmemo->text().trimmed()},
                  {QStringLiteral("pinyin"), pinyin},
                  {QStringLiteral("wb"), wb}}))
        return false;
    // A name can belong to several rows, so max(id) takes the newest one. When there is no DM or
    // the query fails, m_sOnlyid keeps its previous value and the save still counts as done.
    if (TDM *dm = GetDM();
        dm && OpenSQL(QStringLiteral("select max(id)id from t_sys_role where name = ") +
                          SqlQuoted(name),
                      dm->qry1))
        m_sOnlyid = dm->getFieldByName(QStringLiteral("id"));
    SaveDone(name, edtName);
    return true;
}

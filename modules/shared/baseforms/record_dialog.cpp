/*
 * Implements the add and modify flow shared by the record dialogs. initFm resets the base and the
 * opened name and code, then hands off to the subclass's initAdd or initModify. OpenModifyRow
 * loads a row through the session's "fm" template into the data module's qry1. CheckBeforeSave
 * runs the subclass's editor check and then the duplicate-name question. SaveDone logs, hints and,
 * when adding, may prepare the next entry. The option m_iOpt (1 from BeginAdd, 2 from
 * OpenModifyRow) decides add versus modify in SaveDone.
 */
#include "modules/shared/baseforms/record_dialog.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"

TfRecordDialog::TfRecordDialog(QWidget *parent, qint64 tag) : TfInputBase(parent, tag)
{
    // The reload re-reads the row the bound grid shows; with no grid, m_isNoErr becomes false
    // without calling initModify.
    ac_Reload->OnExecute = [this](QObject *) {
        TkivInputGrid *sg = BoundGrid();
        m_isNoErr = sg && initModify(sg->GetValue(QStringLiteral("id")));
    };
}

bool TfRecordDialog::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TfInputBase::initFm(iOpt, sValue, iPrivilegeID);
    initControl();
    // Cleared before both branches so an add never inherits the previous modify's name, which
    // CheckBeforeSave passes to the duplicate check.
    m_sOldName.clear();
    m_sOldCode.clear();
    if (iOpt == 1) {
        initAdd();
        return true;
    }
    // Any option other than 1 or 2 answers false without loading anything.
    return iOpt == 2 && initModify(sValue);
}

void TfRecordDialog::BeginAdd()
{
    m_iOpt = 1;
    SetCaptionMark(QStringLiteral("【增加】"));
}

bool TfRecordDialog::OpenModifyRow(const QString &sId, const QString &scene)
{
    bool isId = false;
    // " 42 " parses to 42 and is stored as "42"; "4a" fails before the mode changes.
    const qint64 id = sId.trimmed().toLongLong(&isId);
    if (!isId)
        return false;
    m_iOpt = 2;
    // The normalized number, not the raw text, is what enters the template parameter and later the
    // operation log.
    m_sInitValues = QString::number(id);
    SetCaptionMark(QStringLiteral("【修改】"));
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    // When this fails, the mode and caption already read modify.
    if (!dm || !session->setSqlAppCode(QStringLiteral("fm"), scene))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    // An empty statement, a failed open and an empty result all count as a row that cannot be
    // read.
    return !sql.isEmpty() && OpenSQL(sql, dm->qry1) && !dm->qry1->IsEmpty();
}

bool TfRecordDialog::CheckBeforeSave(const QString &table, const QString &name)
{
    // Editor errors stop the save before the duplicate query runs.
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    return qel::baseforms::ConfirmDuplicateName(this,
                                                QStringLiteral("select count(*) count from ") +
                                                    table + QStringLiteral(" where name = ") +
                                                    SqlQuoted(name),
                                                name, m_sOldName);
}

void TfRecordDialog::SaveDone(const QString &name, QWidget *focusEditor)
{
    // Anything but option 2 counts as an add, so the log gets "0" instead of the row id.
    const bool adding = m_iOpt != 2;
    m_isOK = true;
    SetLogByDB(BaseCaption() + QLatin1Char(':') + name,
               adding ? QStringLiteral("0") : m_sInitValues);
    ShowHintMessage(adding ? QStringLiteral("增加成功") : QStringLiteral("修改成功"), false, 1500);
    // Only an add starts a fresh entry, and only when continuing after save is on.
    if (ContinueAfterSave() && adding)
        initAdd();
    SetControlFocus(focusEditor);
}

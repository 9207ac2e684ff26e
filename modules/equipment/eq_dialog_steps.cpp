/*
 * Holds two helpers for the equipment dialogs. One asks the server procedure p_genOnlyCode for a
 * table's next code; the other runs the code dialog and selects the item it saved.
 */
#include "modules/equipment/eq_dialog_steps.h"

#include "framework/dm.h"
#include "framework/qel_form.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"

namespace qel::equipment
{

QString NextPlainCode(TQelForm *form, const QString &table)
{
    // The generator pads to the widest all-digit code; these registers' codes are plain.
    TDM *dm = GetDM();
    if (!dm || !form->OpenSQL(QStringLiteral("exec p_genOnlyCode ") + table +
                                  QStringLiteral(",code,'',0"),
                              dm->qry1))
        return QString();
    bool ok = false;
    // Re-printing the parsed number drops any padding, so 0012 becomes 12. A non-numeric answer
    // gives an empty string.
    const qint64 next = dm->getFieldByName(QStringLiteral("code")).trimmed().toLongLong(&ok);
    return ok ? QString::number(next) : QString();
}

bool AddCodeAndSelect(TQelForm *form, TkivButtonedEdit *edit, const QString &classId,
                      const QString &className)
{
    TfCode dialog;
    if (!dialog.setClassName(classId, className))
        return false;
    qel::baseforms::ShowModalDialog(&dialog);
    if (!dialog.m_isOK)
        return false;
    // The lookup is bound to the class again before the new item is selected by its id and name.
    form->InitCodeLookupEdit(edit, classId, true);
    qel::baseforms::SetLookupValue(edit, dialog.m_sOnlyid.trimmed(), dialog.SavedName());
    return true;
}

} // namespace qel::equipment

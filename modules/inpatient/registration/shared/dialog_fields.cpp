#include "modules/inpatient/registration/shared/dialog_fields.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

namespace qel::baseforms
{

TEditErrors::TEditErrors(TQelForm *form, std::initializer_list<TQelLineEdit *> editors)
    : m_form(form)
{
    for (TQelLineEdit *e : editors)
        e->SetError(false, QString());
}

void TEditErrors::Add(TQelLineEdit *editor, const QString &text)
{
    if (m_marked.contains(editor))
        return;
    editor->SetError(true, text);
    m_marked << editor;
}

bool TEditErrors::Finish()
{
    if (m_marked.isEmpty())
        return false;
    m_form->SetControlFocus(m_marked.first());
    return true;
}

void FillInitials(const TkivLabeledEdit *name, TkivLabeledEdit *pinyin, TkivLabeledEdit *wb)
{
    QString wubi;
    pinyin->setText(GetQelParam()->getPinyin(name->text().trimmed(), wubi));
    wb->setText(wubi);
}

void SetLookupValue(TkivButtonedEdit *edit, const QString &value, const QString &text)
{
    edit->SetValue(value, false);
    if (edit->QelValue() != value)
        edit->InitValue(value, text.isEmpty() ? value : text);
}

qint64 CountOf(TQelForm *form, const QString &sql)
{
    TDM *dm = GetDM();
    if (!dm || !form->OpenSQL(sql, dm->qry1))
        return -1;
    bool ok = false;
    const qint64 n = dm->getFieldByName(QStringLiteral("count")).trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

int ShowModalDialog(TQelForm *dialog)
{
    if (!dialog)
        return 0;
    if (TDM *dm = GetDM())
        return dm->qelShowModal(dialog, wsNormal);
    return dialog->qelShowModal(wsNormal);
}

bool ConfirmDuplicateName(TQelForm *form, const QString &countSql, const QString &name,
                          const QString &ownName)
{
    const qint64 n = CountOf(form, countSql);
    if (n < 0)
        return false;
    if (n == 0 || name == ownName)
        return true;
    TAppPara *para = GetAppPara();
    return para && para->qelMessageBox(QStringLiteral("名称【") + name +
                                           QStringLiteral("】已存在是否继续保存"),
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace qel::baseforms

/*
 * Holds the small steps the master-data dialogs share. TEditErrors collects the marks of one check
 * and focuses the first one. CountOf runs a count on the data module's qry1, and both
 * CodeTakenCount (under CheckCodeTaken) and ConfirmDuplicateName are built on it. NextNumericCode
 * scans a class's codes on that same query. Every query replaces the previous result of qry1, so a
 * caller must read its fields before the next query is opened.
 */
#include "modules/shared/baseforms/dialog_fields.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <algorithm>

namespace qel::baseforms
{

namespace
{
void markEditor(QWidget *editor, bool on, const QString &text)
{
    if (auto *line = dynamic_cast<TQelLineEdit *>(editor))
        line->SetError(on, text);
    else if (auto *combo = dynamic_cast<TkivComboEdit *>(editor))
        combo->SetError(on, text);
}
} // namespace

TEditErrors::TEditErrors(TQelForm *form, std::initializer_list<QWidget *> editors) : m_form(form)
{
    for (QWidget *e : editors)
        markEditor(e, false, QString());
}

void TEditErrors::Add(QWidget *editor, const QString &text)
{
    // An editor already marked keeps its first text, and m_marked holds each editor once, in the
    // order of its first mark.
    if (m_marked.contains(editor))
        return;
    markEditor(editor, true, text);
    m_marked << editor;
}

bool TEditErrors::Finish()
{
    if (m_marked.isEmpty())
        return false;
    // The focus goes to the editor marked first, not to the first one on screen.
    m_form->SetControlFocus(m_marked.first());
    return true;
}

void FillInitials(const TkivLabeledEdit *name, TkivLabeledEdit *pinyin, TkivLabeledEdit *wb)
{
    QString wubi;
    // getPinyin answers the pinyin and fills wubi through its second argument.
    pinyin->setText(GetQelParam()->getPinyin(name->text().trimmed(), wubi));
    wb->setText(wubi);
}

void SetLookupValue(TkivButtonedEdit *edit, const QString &value, const QString &text)
{
    edit->SetValue(value, false);
    // The value is re-read after SetValue; for example, "12" missing from the cached rows with no
    // text given is set through InitValue and shown as "12".
    if (edit->QelValue() != value)
        edit->InitValue(value, text.isEmpty() ? value : text);
}

bool LookupHoldsNoChoice(const TkivInputGrid *grid, int col)
{
    const auto *lookup = qobject_cast<const TkivButtonedEdit *>(grid->ActiveEditor());
    // True only when all three hold: the active editor is a lookup, it is in column col, and its
    // value is blank.
    return lookup && grid->EditorCol() == col && lookup->QelValue().trimmed().isEmpty();
}

qint64 CountOf(TQelForm *form, const QString &sql)
{
    TDM *dm = GetDM();
    // A missing data module also gives -1, the same as a failed query.
    if (!dm || !form->OpenSQL(sql, dm->qry1))
        return -1;
    bool ok = false;
    const qint64 n = dm->getFieldByName(QStringLiteral("count")).trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

QString EditedRecordId(const TQelForm *form)
{
    return form->m_iOpt == 2 ? form->m_sInitValues.trimmed() : QString();
}

qint64 CodeTakenCount(TQelForm *form, const TCodeScope &scope, const QString &code)
{
    // An id that is set must be a whole number before it enters SQL.
    const auto number = [](const QString &text, QString &out) {
        bool ok = false;
        // For example, " 7 " gives "7", "7a" fails, and an empty text passes with an empty out,
        // which means no filter.
        const qint64 id = text.trimmed().toLongLong(&ok);
        out = ok ? QString::number(id) : QString();
        return text.trimmed().isEmpty() || ok;
    };
    QString classId, ownId;
    // Either malformed id stops the check with -1 before any SQL is built.
    if (!number(scope.classId, classId) || !number(scope.ownId, ownId))
        return -1;
    QString sql = QStringLiteral("select count(*) count from ") + scope.table +
                  QStringLiteral(" where code = ") + SqlQuoted(code);
    if (!classId.isEmpty())
        sql += QStringLiteral(" and classid = ") + classId;
    // Leaves out the record's own row, so an unchanged code counts 0 in modify mode.
    if (!ownId.isEmpty())
        sql += QStringLiteral(" and id <> ") + ownId;
    return CountOf(form, sql);
}

TCodeCheck CheckCodeTaken(TQelForm *form, const TCodeScope &scope, TkivLabeledEdit *edit,
                          TEditErrors &errors, const std::function<QString()> &propose)
{
    const QString code = edit->text().trimmed();
    if (code.isEmpty())
        return TCodeCheck::Free;
    const qint64 taken = CodeTakenCount(form, scope, code);
    // A count that cannot be read returns Unread without a mark, so the check does not block the
    // save.
    if (taken < 0)
        return TCodeCheck::Unread;
    if (taken == 0)
        return TCodeCheck::Free;
    TAppPara *para = GetAppPara();
    // The question is asked only when propose is given and the app parameters exist; if either is
    // absent, or the user answers No, the editor is marked.
    if (propose && para &&
        para->qelMessageBox(QStringLiteral("编号【") + code +
                                QStringLiteral("】已存在！是否重新生成新编号？"),
                            MB_YESNO | MB_ICONQUESTION) == IDYES) {
        edit->setText(propose());
        // The proposed code is not counted again here.
        return TCodeCheck::Renewed;
    }
    errors.Add(edit, QStringLiteral("编号已存在"));
    return TCodeCheck::Taken;
}

QString NextNumericCode(TQelForm *form, const QString &classId)
{
    bool idOk = false;
    const qint64 id = classId.trimmed().toLongLong(&idOk);
    TDM *dm = GetDM();
    if (!idOk || !dm ||
        !form->OpenSQL(QStringLiteral("select code from t_bas_code_detail where classid = ") +
                           QString::number(id),
                       dm->qry1))
        return QString();
    // Filtered here: the server's numeric test takes exponents, signs and currency marks.
    qint64 largest = 0;
    TADOQuery *q = dm->qry1;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString code = q->FieldByName(QStringLiteral("code"))->AsString().trimmed();
        // At most 18 digits always fit in qint64, so neither toLongLong nor the +1 below can
        // overflow.
        if (code.isEmpty() || code.size() > 18)
            continue;
        const bool digits = std::all_of(code.begin(), code.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (digits)
            largest = std::max(largest, code.toLongLong());
    }
    // For example, codes "3", "10", "A2" and "1e3" give largest 10 and the answer "11"; a class
    // without codes gives "1".
    return QString::number(largest + 1);
}

int ShowModalDialog(TQelForm *dialog)
{
    if (!dialog)
        return 0;
    // A dialog goes through the data module's modal display when there is one, and through its own
    // otherwise.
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
    // An exact match with ownName accepts the name even when the count includes the record's own
    // row.
    if (n == 0 || name == ownName)
        return true;
    TAppPara *para = GetAppPara();
    // Without app parameters the answer is false, the same as No.
    return para && para->qelMessageBox(QStringLiteral("名称【") + name +
                                           QStringLiteral("】已存在是否继续保存"),
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace qel::baseforms

/*
 * Adds or modifies one item of a code class in t_bas_code_detail. setClassName prepares an add: it
 * stores the class id, puts the class's next numeric code into an empty code editor and titles the
 * group with the class name. setValue prepares a modify: it loads the row by class id and code,
 * locks the code editor, sets m_iOpt to 2, then calls setClassName. act_SaveExecute validates,
 * asks about duplicate names, writes an insert or update and can renumber the class so this item
 * sorts first. AddCodeToLookup shows the dialog for an add and puts the saved item into a lookup
 * editor.
 */
#include "modules/shared/baseforms/code_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/form_messages.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QShowEvent>
#include <memory>

using namespace qel::baseforms;

TfCode::TfCode(QWidget *parent, qint64 tag) : TfInputBase(parent, tag)
{
    setObjectName(QStringLiteral("fCode"));
    setWindowTitle(QStringLiteral("参数管理"));
    resize(560, 360);
    grpCLass = new QGroupBox(pnlClient);
    grpCLass->setObjectName(QStringLiteral("grpCLass"));
    grpCLass->setGeometry(8, 4, 528, 236);
    edtCode = NewEdit("edtCode", QStringLiteral("编号："), 5, QRect(90, 28, 160, 22));
    edtCode->setQelNeeded(true);
    // The constructor resets m_isCodeFocus to false after FormCreate, so only a real focus entry
    // after construction sets it.
    edtCode->installEventFilter(this); // entering it sets m_isCodeFocus
    edtName = NewEdit("edtName", QStringLiteral("名称："), 75, QRect(340, 28, 180, 22));
    edtName->setQelNeeded(true);
    edtValue = NewEdit("edtValue", QStringLiteral("内容："), 25, QRect(90, 64, 160, 22));
    edtOrderno = NewEdit("edtOrderno", QStringLiteral("序号："), 5, QRect(340, 64, 180, 22));
    edtOrderno->setQelEditStyle(esInteger);
    edtPinyin = NewEdit("edtPinyin", QStringLiteral("拼音："), 15, QRect(90, 100, 160, 22));
    edtWB = NewEdit("edtWB", QStringLiteral("五笔："), 15, QRect(340, 100, 180, 22));
    mmoMemo = new TkivMemo(pnlClient);
    mmoMemo->setObjectName(QStringLiteral("mmoMemo"));
    mmoMemo->setQelMaxLength(15);
    mmoMemo->setGeometry(90, 136, 430, 50);
    mmoMemo->Loaded();
    chkSetDefault = new QCheckBox(QStringLiteral("设置第一排序"), pnlClient);
    chkSetDefault->setObjectName(QStringLiteral("chkSetDefault"));
    chkSetDefault->setGeometry(90, 196, 140, 22);
    lblNote = new QLabel(QStringLiteral("注：设置默认值要重新登录系统方能生效。"), pnlClient);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setGeometry(240, 196, 290, 22);
    // The editors share pnlClient with grpCLass, which covers the same area, so they are raised
    // above it.
    for (QWidget *w :
         std::initializer_list<QWidget *>{edtCode, edtName, edtValue, edtOrderno, edtPinyin, edtWB,
                                          mmoMemo, chkSetDefault, lblNote})
        w->raise();

    // textEdited fires only for user typing, not for setText, so loading a record in setValue
    // keeps its stored pinyin and wubi.
    connect(edtName, &QLineEdit::textEdited, this,
            [this] { FillInitials(edtName, edtPinyin, edtWB); });
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // Reloads the bound grid's current "code" with m_sValue as the class id; without a grid
    // m_isNoErr becomes false.
    ac_Reload->OnExecute = [this](QObject *) {
        TkivInputGrid *sg = BoundGrid();
        m_isNoErr = sg && setValue(m_sValue, sg->GetValue(QStringLiteral("code")));
        SetCaptionMark(QStringLiteral("【修改】"));
    };
    FormCreate();
    m_isCodeFocus = false;
    chkSetDefault->setChecked(false);
    LoadBackground();
}

QString TfCode::classNumber() const
{
    // The class id is pasted into SQL unquoted, so only a parsed integer is returned: " 07" gives
    // "7", "A1" gives an empty string and stops every caller.
    bool ok = false;
    const qint64 id = m_sClassid.trimmed().toLongLong(&ok);
    return ok ? QString::number(id) : QString();
}

bool TfCode::eventFilter(QObject *watched, QEvent *e)
{
    if (edtCode && watched == edtCode && e->type() == QEvent::FocusIn)
        m_isCodeFocus = true;
    return TfInputBase::eventFilter(watched, e);
}

void TfCode::showEvent(QShowEvent *e)
{
    TfInputBase::showEvent(e);
    // A spontaneous show, such as a restore from minimised, skips this; only a show the
    // application makes sets the privilege id and the title.
    if (e->spontaneous())
        return;
    m_iPrivilegeID = kPrivilegeID;
    grpCLass->setTitle(m_sClass + QStringLiteral("："));
}

bool TfCode::setClassName(const QString &sClassid, const QString &sClass)
{
    // The add mark is also set when setValue calls this method; setValue sets the modify mark
    // again afterwards.
    SetCaptionMark(QStringLiteral("【增加】"));
    m_sClassid = sClassid.trimmed();
    const QString classId = classNumber();
    if (classId.isEmpty())
        return false;
    const QString next = qel::baseforms::NextNumericCode(this, classId);
    if (next.isEmpty())
        return false;
    // A code already in the editor is kept, either one the user typed or the loaded code of a
    // modify.
    if (edtCode->text().trimmed().isEmpty())
        edtCode->setText(next);
    m_sClass = sClass;
    grpCLass->setTitle(m_sClass + QStringLiteral("："));
    return true;
}

bool TfCode::setValue(const QString &sClassid, const QString &sCode)
{
    if (sClassid.trimmed().isEmpty() || sCode.trimmed().isEmpty())
        return false;
    m_sClassid = sClassid.trimmed();
    const QString classId = classNumber();
    if (classId.isEmpty())
        return false;
    m_sCode = sCode.trimmed();
    // 2 marks a modify; act_SaveExecute treats any other value as an add.
    m_iOpt = 2;
    edtCode->setEnabled(false);
    SetPrivilege();
    TDM *dm = GetDM();
    if (!dm || !OpenSQL(QStringLiteral("select de.code,de.name,de.value,de.memo,de.pinyin,de.wb , "
                                       "cl.name className,de.orderno from t_bas_code_detail de  "
                                       "left join t_bas_code_class cl on cl.id = de.classid "
                                       "where de.classid=") +
                            classId + QStringLiteral(" and de.code =") + SqlQuoted(m_sCode),
                        dm->qry1))
        return false;
    if (dm->qry1->IsEmpty()) {
        ShowHintMessage(QStringLiteral("找不到可修改的记录,可能该记录己被禁用,请重新查询后再试"),
                        true, 1500);
        return false;
    }
    edtCode->setText(dm->getFieldByName(QStringLiteral("code")));
    edtName->setText(dm->getFieldByName(QStringLiteral("name")));
    edtValue->setText(dm->getFieldByName(QStringLiteral("value")));
    edtPinyin->setText(dm->getFieldByName(QStringLiteral("pinyin")));
    edtWB->setText(dm->getFieldByName(QStringLiteral("wb")));
    edtOrderno->setText(dm->getFieldByName(QStringLiteral("orderno")));
    mmoMemo->setText(dm->getFieldByName(QStringLiteral("memo")));
    m_sOldName = edtName->text();
    // An orderno of 1 means the item sorts first, so the checkbox starts in that state.
    chkSetDefault->setChecked(edtOrderno->text().trimmed() == QLatin1String("1"));
    const QString className = dm->getFieldByName(QStringLiteral("className"));
    if (!setClassName(m_sClassid, className))
        return false;
    SetCaptionMark(QStringLiteral("【修改】"));
    return true;
}

void TfCode::clearEditors()
{
    for (TkivLabeledEdit *e : {edtCode, edtName, edtValue, edtOrderno, edtPinyin, edtWB})
        e->clear();
    mmoMemo->setText(QString());
    chkSetDefault->setChecked(false);
}

bool TfCode::CheckFMErr()
{
    TEditErrors errors(this, {edtCode, edtName});
    const QString code = edtCode->text().trimmed();
    if (code.size() > edtCode->maxLength())
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    // A modify keeps its code (the editor is locked): only a new item's code is checked.
    if (edtCode->isEnabled())
        CheckCodeTaken(this, {QStringLiteral("t_bas_code_detail"), QString(), classNumber()},
                       edtCode, errors);
    return errors.Finish();
}

bool TfCode::act_SaveExecute()
{
    // The lock lets a save that is already running skip a second one.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString classId = classNumber();
    if (classId.isEmpty())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const QString name = edtName->text().trimmed();
    const QString code = edtCode->text().trimmed();
    // The count of same-named items in the class, the new name and the name loaded by setValue go
    // to ConfirmDuplicateName; a false answer stops the save.
    if (!ConfirmDuplicateName(this,
                              QStringLiteral("select count(*) count from t_bas_code_detail where  "
                                             "classid = ") +
                                  classId + QStringLiteral(" and name = ") + SqlQuoted(name),
                              name, m_sOldName))
        return false;
    const bool adding = m_iOpt != 2;
    TResSql *res = GetQelParam()->qelResSql();
    // The WHERE text uses the loaded code m_sCode and serves the update; an insert instead gets
    // code and classID as parameters below.
    res->setTable(QStringLiteral("t_bas_code_detail"),
                  QStringLiteral("code =") + SqlQuoted(m_sCode) + QStringLiteral(" and classID=") +
                      classId,
                  true);
    res->AddParam(QStringLiteral("name"), name, qelStrQuoted);
    res->AddParam(QStringLiteral("value"), edtValue->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("orderno"), QString::number(edtOrderno->AsInteger(0)),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("pinyin"), edtPinyin->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("wb"), edtWB->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("memo"), mmoMemo->Text().trimmed(), qelStrQuoted);
    if (adding) {
        res->AddParam(QStringLiteral("code"), code, qelStrQuoted);
        res->AddParam(QStringLiteral("classID"), classId, qelStrQuoted);
    }
    const QString sql = adding ? res->getInsert(false) : res->getUpdate(false);
    if (sql.isEmpty())
        return false;
    TStringList statements;
    statements.Add(sql);
    // Every item of the class moves down one (a null orderno counts as 1 and becomes 2), then this
    // item gets 1. E.g. orders 1, 2, 3 become 2, 3, 4, and the saved item then becomes 1. In the
    // reverse order the saved item would end at 2.
    if (chkSetDefault->isChecked()) {
        statements.Add(
            QStringLiteral(" update t_bas_code_detail set orderno  = isnull(orderno,1)+1 "
                           " where classid = ") +
            classId);
        statements.Add(
            QStringLiteral(" update t_bas_code_detail set orderno  = 1  where classid = ") +
            classId + QStringLiteral(" and code = ") + SqlQuoted(code));
    }
    if (!TransSQL(statements))
        return false;
    // After the write the cache reload message is posted, and m_isOK, m_sOnlyid and the saved name
    // are set for callers such as AddCodeToLookup.
    SetHisMainMess(qel::fmmess::kReloadCache, 0);
    m_isOK = true;
    m_sOnlyid = code;
    m_sSavedName = name;
    SetLogByDB(BaseCaption() + QLatin1Char(':') +
                   (adding ? QStringLiteral("增加") : QStringLiteral("修改")) + name,
               adding ? QString() : m_sCode);
    // When ContinueAfterSave answers false the save still reports success, but no hint is shown
    // and the editors are not reset.
    if (!ContinueAfterSave())
        return true;
    ShowHintMessage(QStringLiteral("保存成功"), false, 1500);
    // After an add the editors are cleared and setClassName proposes the class's next code, ready
    // for another item.
    if (adding) {
        clearEditors();
        setClassName(m_sClassid, m_sClass);
    }
    SetControlFocus(edtCode->isEnabled() ? static_cast<QWidget *>(edtCode)
                                         : static_cast<QWidget *>(edtName));
    return true;
}

bool qel::baseforms::AddCodeToLookup(TQelForm *form, TkivButtonedEdit *lookup, qint64 tag,
                                     const QString &classId, const QString &className)
{
    // No parent: the unique_ptr frees the dialog when this function returns.
    auto dialog = std::make_unique<TfCode>(nullptr, tag);
    if (!dialog->setClassName(classId, className))
        return false;
    ShowModalDialog(dialog.get());
    if (!dialog->m_isOK)
        return false;
    // The lookup is reinitialised for the class, so it knows the new item before its code and name
    // are set.
    form->InitCodeLookupEdit(lookup, classId, true);
    SetLookupValue(lookup, dialog->m_sOnlyid, dialog->SavedName());
    return true;
}

/*
 * Builds the diagnosis dialog for T_Bas_Diagnosis and fills in the base dialog's steps: initAdd
 * clears the editors without proposing a code, initModify loads one row, CheckFMErr marks wrong
 * input and FunSave inserts or updates under the save action's lock. The class lookup and the "+"
 * button share code list 57: the button opens TfCode for that class and, after a save there,
 * selects the new class in the lookup. A successful save leaves the diagnosis code in m_sOnlyid
 * and its name in m_sDiaName.
 */
#include "modules/shared/baseforms/diagnosis_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"

#include <QToolButton>

using namespace qel::baseforms;

TfDiagnosis::TfDiagnosis(QWidget *parent, qint64 tag) : TfRecordDialog(parent, tag)
{
    setObjectName(QStringLiteral("fDiagnosis"));
    setWindowTitle(QStringLiteral("诊断管理"));
    resize(560, 300);
    edtCode = NewEdit("edtCode", QStringLiteral("编号："), 12, QRect(90, 16, 160, 22));
    edtCode->setQelNeeded(true);
    bteType = NewLookup("bteType", QStringLiteral("分类："), QRect(340, 16, 150, 22));
    btnSigndeUnitDiagnosisAdd = new QToolButton(pnlClient);
    btnSigndeUnitDiagnosisAdd->setObjectName(QStringLiteral("btnSigndeUnitDiagnosisAdd"));
    btnSigndeUnitDiagnosisAdd->setText(QStringLiteral("+"));
    btnSigndeUnitDiagnosisAdd->setToolTip(QStringLiteral("增加诊断分类"));
    btnSigndeUnitDiagnosisAdd->setGeometry(494, 16, 24, 22);
    // The tag kAddClassID goes on the add button only, apart from the dialog's own tag.
    SetComponentTag(btnSigndeUnitDiagnosisAdd, kAddClassID);
    edtName = NewEdit("edtName", QStringLiteral("名称："), 100, QRect(90, 52, 430, 22));
    edtName->setQelNeeded(true);
    edtPinYin = NewEdit("edtPinYin", QStringLiteral("拼音："), 15, QRect(90, 88, 160, 22));
    edtwb = NewEdit("edtwb", QStringLiteral("五笔："), 15, QRect(340, 88, 180, 22));

    connect(edtName, &QLineEdit::textEdited, this,
            [this] { FillInitials(edtName, edtPinYin, edtwb); });
    connect(btnSigndeUnitDiagnosisAdd, &QToolButton::clicked, this,
            [this] { btnSigndeUnitDiagnosisAddClick(); });
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
}

void TfDiagnosis::initControl()
{
    // Must name the same code list as btnSigndeUnitDiagnosisAddClick, or a class added there would
    // not belong to this lookup.
    InitCodeLookupEdit(bteType, QStringLiteral("57"), true);
}

void TfDiagnosis::initAdd()
{
    BeginAdd();
    // Unlike the department dialog, no code is proposed: the code editor starts empty.
    for (TkivLabeledEdit *e : {edtCode, edtName, edtPinYin, edtwb})
        e->clear();
}

bool TfDiagnosis::initModify(const QString &sId)
{
    // The name "fDiagnosistModify" is passed as it stands; the fields below are read from the row
    // this call opens.
    if (!OpenModifyRow(sId, QStringLiteral("fDiagnosistModify")))
        return false;
    TDM *dm = GetDM();
    edtCode->setText(dm->getFieldByName(QStringLiteral("code")));
    edtName->setText(dm->getFieldByName(QStringLiteral("name")));
    SetLookupValue(bteType, dm->getFieldByName(QStringLiteral("class")).trimmed());
    edtPinYin->setText(dm->getFieldByName(QStringLiteral("pinyin")));
    edtwb->setText(dm->getFieldByName(QStringLiteral("wb")));
    m_sOldName = edtName->text();
    m_sOldCode = edtCode->text();
    return true;
}

bool TfDiagnosis::CheckFMErr()
{
    // Marks are added in the order length, class, empty code, name; with an empty code and an
    // empty class the class is marked first, so focus lands on the class lookup.
    TEditErrors errors(this, {edtCode, edtName, bteType});
    const QString code = edtCode->text().trimmed();
    if (code.size() > edtCode->maxLength())
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (bteType->QelValue().trimmed().isEmpty())
        errors.Add(bteType, QStringLiteral("分类不可为空"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    CheckCodeTaken(this, {QStringLiteral("T_Bas_Diagnosis"), EditedRecordId(this)}, edtCode,
                   errors);
    return errors.Finish();
}

bool TfDiagnosis::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString code = edtCode->text().trimmed();
    const QString name = edtName->text().trimmed();
    if (!CheckBeforeSave(QStringLiteral("T_Bas_Diagnosis"), name))
        return false;
    // Only option 2 updates; any other option inserts.
    const bool adding = m_iOpt != 2;
    TResSql *res = GetQelParam()->qelResSql();
    res->setTable(QStringLiteral("T_Bas_Diagnosis"), QStringLiteral(" id = ") + m_sInitValues,
                  true);
    res->AddParam(QStringLiteral("code"), code, qelStrQuoted);
    res->AddParam(QStringLiteral("name"), name, qelStrQuoted);
    res->AddParam(QStringLiteral("class"), bteType->QelValue().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("pinyin"), edtPinYin->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("wb"), edtwb->text().trimmed(), qelStrQuoted);
    const QString sql = adding ? res->getInsert(false) : res->getUpdate(false);
    if (sql.isEmpty() || !ExecSQL(sql))
        return false;
    // The code, not a row id, is handed back in m_sOnlyid.
    m_sOnlyid = code;
    m_sDiaName = name;
    SaveDone(name, edtName);
    return true;
}

void TfDiagnosis::btnSigndeUnitDiagnosisAddClick()
{
    // The code dialog lives on the stack and is destroyed when this method returns.
    TfCode code;
    // False when the class id is no whole number or the code query fails; the dialog is then not
    // shown.
    if (!code.setClassName(QStringLiteral("57"), QStringLiteral("诊断分类")))
        return;
    ShowModalDialog(&code);
    if (!code.m_isOK)
        return;
    bteType->SetDefaultValue();
    // The new code is passed with the saved name as its text, because the lookup's cached rows may
    // not hold it yet.
    SetLookupValue(bteType, code.m_sOnlyid, code.SavedName());
}

/*
 * Builds the department dialog's editors and fills in the base dialog's steps for T_Bas_Dept:
 * initAdd and initModify load the editors, CheckFMErr marks wrong input, and the save action runs
 * FunSave. FunSave works under the action's lock, builds an insert or update through the shared
 * TResSql from the trimmed editor texts, then reads the saved row's id back into m_sOnlyid before
 * handing over to SaveDone. initModify records the loaded name and code in m_sOldName and
 * m_sOldCode.
 */
#include "modules/shared/baseforms/dept_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QCheckBox>

using namespace qel::baseforms;

TfDept::TfDept(QWidget *parent, qint64 tag) : TfRecordDialog(parent, tag)
{
    setObjectName(QStringLiteral("fDept"));
    setWindowTitle(QStringLiteral("科室管理"));
    resize(560, 300);
    edtCode = NewEdit("edtCode", QStringLiteral("编号："), 15, QRect(90, 16, 160, 22));
    edtCode->setQelNeeded(true);
    edtName = NewEdit("edtName", QStringLiteral("名称："), 15, QRect(340, 16, 180, 22));
    edtName->setQelNeeded(true);
    btnSoCode = NewLookup("btnSoCode", QStringLiteral("服务对象："), QRect(90, 52, 160, 22));
    edtSCode = NewEdit("edtSCode", QStringLiteral("简码："), 1, QRect(340, 52, 180, 22));
    edtPinYin = NewEdit("edtPinYin", QStringLiteral("拼音："), 15, QRect(90, 88, 160, 22));
    edtwb = NewEdit("edtwb", QStringLiteral("五笔："), 15, QRect(340, 88, 180, 22));
    edtOrderNo = NewEdit("edtOrderNo", QStringLiteral("序号："), 5, QRect(90, 124, 160, 22));
    // With the integer style FunSave reads the order number through AsInteger(0), so an empty
    // editor is stored as "0".
    edtOrderNo->setQelEditStyle(esInteger);

    // textEdited fires only on the user's typing, not on setText, so initModify's loading of a
    // record keeps the stored pinyin and wubi instead of regenerating them.
    connect(edtName, &QLineEdit::textEdited, this,
            [this] { FillInitials(edtName, edtPinYin, edtwb); });
    // FunSave's result is dropped here; the dialog's state after a save comes from SaveDone.
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
}

void TfDept::initControl()
{
    // The service-object lookup is bound to the code list "@sys_6"; its selected value is what
    // FunSave stores as soCode.
    InitCodeLookupEdit(btnSoCode, QStringLiteral("@sys_6"), true);
}

void TfDept::initAdd()
{
    BeginAdd();
    TDM *dm = GetDM();
    // The procedure proposes the next free code; when the data module is missing or the query
    // fails, the code editor keeps what BeginAdd left in it.
    if (dm && OpenSQL(QStringLiteral("exec p_genOnlyCode t_bas_dept,code,'',0"), dm->qry1))
        edtCode->setText(dm->getFieldByName(QStringLiteral("code")));
    // edtCode is left out because it was just filled; the service-object lookup is not cleared
    // here.
    for (TkivLabeledEdit *e : {edtName, edtSCode, edtOrderNo, edtPinYin, edtwb})
        e->clear();
}

bool TfDept::initModify(const QString &sId)
{
    // On success the row is open on the data module's query, which every getFieldByName below
    // reads, so no other query may be opened before the fields are copied.
    if (!OpenModifyRow(sId, QStringLiteral("fDeptModify")))
        return false;
    TDM *dm = GetDM();
    edtCode->setText(dm->getFieldByName(QStringLiteral("code")));
    edtName->setText(dm->getFieldByName(QStringLiteral("name")));
    // Trimmed before selection; SetLookupValue still shows a code that the lookup's cached rows
    // lack.
    SetLookupValue(btnSoCode, dm->getFieldByName(QStringLiteral("socode")).trimmed());
    edtSCode->setText(dm->getFieldByName(QStringLiteral("scode")));
    edtOrderNo->setText(dm->getFieldByName(QStringLiteral("orderno")));
    edtPinYin->setText(dm->getFieldByName(QStringLiteral("pinyin")));
    edtwb->setText(dm->getFieldByName(QStringLiteral("wb")));
    // Taken after setText, so the recorded values are exactly what the editors show.
    m_sOldName = edtName->text();
    m_sOldCode = edtCode->text();
    return true;
}

bool TfDept::CheckFMErr()
{
    // The three editors lose old marks on each run; focus later goes to the first editor marked,
    // so the code checks come first.
    TEditErrors errors(this, {edtCode, edtName, btnSoCode});
    const QString code = edtCode->text().trimmed();
    // Too long and empty exclude each other, so the code gets at most one of these two texts.
    if (code.size() > edtCode->maxLength())
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    if (btnSoCode->QelValue().trimmed().isEmpty())
        errors.Add(btnSoCode, QStringLiteral("服务对象不可为空"));
    // EditedRecordId yields an id only in modify mode, so an edited department may keep its own
    // code while an added or copied one is checked against every row.
    CheckCodeTaken(this, {QStringLiteral("t_bas_dept"), EditedRecordId(this)}, edtCode, errors);
    return errors.Finish();
}

bool TfDept::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString code = edtCode->text().trimmed();
    const QString name = edtName->text().trimmed();
    const QString soCode = btnSoCode->QelValue().trimmed();
    if (!CheckBeforeSave(QStringLiteral("T_Bas_Dept"), name))
        return false;
    // Only option 2 updates; every other option, copying included, inserts a new row.
    const bool adding = m_iOpt != 2;
    TAppPara *para = GetAppPara();
    TResSql *res = GetQelParam()->qelResSql();
    // The condition names the edited row by m_sInitValues, the id that modify mode loaded.
    res->setTable(QStringLiteral("T_Bas_Dept"), QStringLiteral(" id = ") + m_sInitValues, true);
    // The table's key is no identity column here: a new row takes a fresh key.
    if (adding && para)
        res->AddParam(QStringLiteral("id"), QString::number(para->GetKeyID()), qelStrQuoted);
    res->AddParam(QStringLiteral("code"), code, qelStrQuoted);
    res->AddParam(QStringLiteral("name"), name, qelStrQuoted);
    res->AddParam(QStringLiteral("soCode"), soCode, qelStrQuoted);
    res->AddParam(QStringLiteral("scode"), edtSCode->text().trimmed(), qelStrQuoted);
    // AsInteger(0) turns empty or unreadable input into 0, so the column always gets a number.
    res->AddParam(QStringLiteral("orderno"), QString::number(edtOrderNo->AsInteger(0)),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("pinyin"), edtPinYin->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("wb"), edtwb->text().trimmed(), qelStrQuoted);
    const QString sql = adding ? res->getInsert(false) : res->getUpdate(false);
    // An empty statement or a failed execution ends the save before SaveDone runs.
    if (sql.isEmpty() || !ExecSQL(sql))
        return false;
    TDM *dm = GetDM();
    // The new row's id is found again by its name, code and service object; max(id) picks the
    // newest when several rows share all three, and without a data module or on a failed query
    // m_sOnlyid stays as it was.
    if (dm && OpenSQL(QStringLiteral("select max(id)id from T_Bas_Dept where name = ") +
                          SqlQuoted(name) + QStringLiteral(" and code = ") + SqlQuoted(code) +
                          QStringLiteral(" and soCode = ") + SqlQuoted(soCode),
                      dm->qry1))
        m_sOnlyid = dm->getFieldByName(QStringLiteral("id")).trimmed();
    SaveDone(name, edtName);
    return true;
}

/*
 * Builds the record dialog for one equipment kind, loads a row for modifying, checks the input and
 * writes the row to T_Dev_Master. initAdd or initModify fill the fields, and checkLookupName marks
 * unknown unit or class names as they change. FunSave runs CheckFMErr before building one insert
 * or update through the session's TResSql. The m_loading flag, raised only inside initModify,
 * keeps the lookup checks quiet while a stored row is copied into the edits.
 */
#include "modules/equipment/drive_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/equipment/eq_dialog_steps.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"

#include <QToolButton>

using namespace qel::baseforms;

TfDrive::TfDrive(QWidget *parent, qint64 tag) : TfRecordDialog(parent, tag)
{
    setObjectName(QStringLiteral("fDrive"));
    setWindowTitle(QStringLiteral("设备信息"));
    resize(600, 300);
    edtcode = NewEdit("edtcode", QStringLiteral("编    号："), 30, QRect(90, 16, 170, 22));
    // The code is proposed, not typed: initAdd fills it, and a failed add may replace it.
    edtcode->setEnabled(false);
    edtname = NewEdit("edtname", QStringLiteral("名    称："), 100, QRect(370, 16, 190, 22));
    edtname->setQelNeeded(true);
    edtspeccode = NewEdit("edtspeccode", QStringLiteral("规    格："), 200, QRect(90, 52, 170, 22));
    btnunit = NewLookup("btnunit", QStringLiteral("单    位："), QRect(370, 52, 166, 22));
    edtpinyin = NewEdit("edtpinyin", QStringLiteral("拼    音："), 100, QRect(90, 88, 170, 22));
    // Pinyin and wubi are read-only; they follow the name through FillInitials.
    edtpinyin->setEnabled(false);
    edtwb = NewEdit("edtwb", QStringLiteral("五    笔："), 100, QRect(370, 88, 190, 22));
    edtwb->setEnabled(false);
    btnclasscode = NewLookup("btnclasscode", QStringLiteral("分    类："), QRect(90, 124, 146, 22));
    // The plus buttons share the lookups' parent so their fixed geometry lines up beside the
    // edits. Only the unit button gets a privilege tag.
    const auto plus = [this](const char *name, const QRect &at) {
        auto *b = new QToolButton(btnunit->parentWidget());
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("+"));
        b->setGeometry(at);
        return b;
    };
    btnunitadd = plus("btnunitadd", QRect(538, 52, 22, 22));
    SetComponentTag(btnunitadd, kUnitAddID);
    btnclasscodeadd = plus("btnclasscodeadd", QRect(238, 124, 22, 22));

    // textEdited fires only for user typing, so initModify's setText keeps the stored initials.
    connect(edtname, &QLineEdit::textEdited, this,
            [this] { FillInitials(edtname, edtpinyin, edtwb); });
    // Each lookup checks a changed name against its own code class, with its own message.
    btnunit->OnQelChange = [this](QObject *) {
        checkLookupName(btnunit, QStringLiteral("7"), QStringLiteral("单位不存在，请重新选择"));
    };
    btnclasscode->OnQelChange = [this](QObject *) {
        checkLookupName(btnclasscode, QStringLiteral("1088"),
                        QStringLiteral("设备分类名称不存在，请重新选择"));
    };
    connect(btnunitadd, &QToolButton::clicked, this,
            [this] { qel::equipment::AddCodeAndSelect(this, btnunit, QStringLiteral("7"),
                                                      QStringLiteral("单位")); });
    connect(btnclasscodeadd, &QToolButton::clicked, this, [this] {
        qel::equipment::AddCodeAndSelect(this, btnclasscode, QStringLiteral("1088"),
                                         QStringLiteral("设备分类编号"));
    });
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
}

void TfDrive::initControl()
{
    InitCodeLookupEdit(btnunit, QStringLiteral("7"), true);
    InitCodeLookupEdit(btnclasscode, QStringLiteral("1088"), true);
}

QString TfDrive::NextCode()
{
    return qel::equipment::NextPlainCode(this, QStringLiteral("T_Dev_Master"));
}

void TfDrive::initAdd()
{
    BeginAdd();
    // When NextCode returns empty because the server gave no number, the code stays empty, and
    // CheckFMErr then refuses it.
    edtcode->setText(NextCode());
    for (TkivLabeledEdit *e : {edtname, edtspeccode, edtpinyin, edtwb})
        e->clear();
}

bool TfDrive::initModify(const QString &sId)
{
    // The flag is raised before any field is set, since SetLookupValue may fire OnQelChange and
    // the check must not run on stored values.
    m_loading = true;
    const bool opened = OpenModifyRow(sId, QStringLiteral("fDevViewModify"));
    if (opened) {
        TDM *dm = GetDM();
        edtcode->setText(dm->getFieldByName(QStringLiteral("code")));
        edtname->setText(dm->getFieldByName(QStringLiteral("name")));
        edtspeccode->setText(dm->getFieldByName(QStringLiteral("speccode")));
        edtpinyin->setText(dm->getFieldByName(QStringLiteral("pinyin")));
        edtwb->setText(dm->getFieldByName(QStringLiteral("wb")));
        SetLookupValue(btnunit, dm->getFieldByName(QStringLiteral("unit")).trimmed());
        SetLookupValue(btnclasscode, dm->getFieldByName(QStringLiteral("classcode")).trimmed());
        // The name and code the row had when opened are kept.
        m_sOldName = edtname->text();
        m_sOldCode = edtcode->text();
    }
    // The flag is lowered whether or not the row opened, so later typing is checked again.
    m_loading = false;
    return opened;
}

void TfDrive::checkLookupName(TkivButtonedEdit *edit, const QString &classId, const QString &error)
{
    const QString text = edit->text().trimmed();
    // Empty text is never checked, so clearing a lookup raises no error.
    if (m_loading || text.isEmpty())
        return;
    // The query counts the class's detail rows with exactly this name, and zero marks the edit
    // with the given message. For example, typing a unit name absent from class 7 shows
    // 单位不存在，请重新选择.
    if (CountOf(this, QStringLiteral("select count(code) count from t_bas_code_detail where "
                                     "classid = ") +
                          classId + QStringLiteral(" and name = ") + SqlQuoted(text)) == 0)
        edit->SetError(true, error);
}

bool TfDrive::CheckFMErr()
{
    // Returns true when an error was found, which FunSave reads as a reason not to save.
    TEditErrors errors(this, {edtcode, edtname});
    const QString code = edtcode->text().trimmed();
    const QString name = edtname->text().trimmed();
    if (code.isEmpty())
        errors.Add(edtcode, QStringLiteral("编号不可为空"));
    if (name.isEmpty())
        errors.Add(edtname, QStringLiteral("名称不可为空"));
    // Another row of this name and model (the row being modified aside).
    QString sql = QStringLiteral("select count(*) count from T_Dev_Master where name = ") +
                  SqlQuoted(name) + QStringLiteral(" and speccode = ") +
                  SqlQuoted(edtspeccode->text().trimmed());
    // When modifying (m_iOpt 2), the row's own id is excluded, so saving it unchanged is not
    // counted as a duplicate.
    if (m_iOpt == 2)
        sql += QStringLiteral(" and id <> ") + m_sInitValues;
    // The duplicate query runs only when there is a name. An empty model still matches other rows
    // that have an empty model.
    if (!name.isEmpty() && CountOf(this, sql) != 0)
        errors.Add(edtname, QStringLiteral("相同设备不可重复录入"));
    return errors.Finish();
}

bool TfDrive::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    // When the lock reports Skipped, nothing is saved.
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const QString code = edtcode->text().trimmed();
    const QString name = edtname->text().trimmed();
    // Any m_iOpt other than 2 is treated as adding.
    const bool adding = m_iOpt != 2;
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    // The id condition shapes the update. State 0 and the server time go into both an insert and
    // an update.
    res->setTable(QStringLiteral("T_Dev_Master"), QStringLiteral(" id = ") + m_sInitValues, true);
    res->AddParam(QStringLiteral("code"), code, qelStrQuoted);
    res->AddParam(QStringLiteral("name"), name, qelStrQuoted);
    res->AddParam(QStringLiteral("speccode"), edtspeccode->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("unit"), btnunit->QelValue().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("pinyin"), edtpinyin->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("wb"), edtwb->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("classcode"), btnclasscode->QelValue().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("state"), QStringLiteral("0"), qelStrQuoted);
    res->AddParam(QStringLiteral("creattime"), session->getSrcDateTime(false, true), qelStrQuoted);
    const QString sql = adding ? res->getInsert(false) : res->getUpdate(false);
    // An empty statement from TResSql saves nothing and returns false without a message.
    if (sql.isEmpty())
        return false;
    if (!ExecSQL(sql)) {
        // Most likely another client saved this code first: offer the next one.
        if (adding && CountOf(this, QStringLiteral("select count(*) count from T_Dev_Master "
                                                   "where code = ") +
                                        SqlQuoted(code)) != 0)
            edtcode->setText(NextCode());
        return false;
    }
    if (adding) {
        TDM *dm = GetDM();
        // The new id is read back by code; if that query fails, m_sOnlyid keeps its earlier value.
        if (dm && OpenSQL(QStringLiteral("select id from T_Dev_Master where code = ") +
                              SqlQuoted(code),
                          dm->qry1))
            m_sOnlyid = dm->getFieldByName(QStringLiteral("id")).trimmed();
    }
    // SaveDone gets the saved name and the name edit.
    SaveDone(name, edtname);
    return true;
}

/*
 * Runs the dialog that adds or modifies one login account, tied to a staff record. The constructor
 * lays out the editors on two columns and wires the staff lookup, the quick-add button, reload and
 * save. initControl gives the lookups their queries. initAdd clears the form for a new account,
 * and initModify fills the same editors from one stored account. FunSave validates through
 * CheckFMErr, then writes everything in one transaction. m_sInitValues carries the staff id from
 * whichever path set it (lookup pick, quick add or modify) through to validation and save, and
 * m_iOpt of 2, set by initModify, turns the save into an update.
 */
#include "modules/master/people/users/user_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/input_para.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/people/account_fields.h"
#include "modules/master/people/account_password.h"
#include "modules/master/people/staff_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QLabel>
#include <QToolButton>
#include <memory>

using namespace qel::baseforms;
using qel::guards::RowId;
using namespace qel::master::people;

TfUser::TfUser(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fuser"));
    setWindowTitle(QStringLiteral("用户管理"));
    resize(620, 330);
    auto *group = new QLabel(QStringLiteral("用户信息："), pnlClient);
    group->setGeometry(16, 4, 200, 18);
    const int x1 = 90, x2 = 380, w = 170;
    // Rows are 34 pixels apart from y 28, each 170 by 22. For example, at(x2, 2) is QRect(380, 96,
    // 170, 22).
    auto at = [&](int x, int row) { return QRect(x, 28 + row * 34, w, 22); };
    // The name lookup is 24 pixels narrower (146 wide, ending at 236), which leaves room for the
    // 22-pixel "+" button placed at x 238 on the same row.
    bteName = NewLookup("bteName", QStringLiteral("姓　　名："), at(x1, 0).adjusted(0, 0, -24, 0));
    bteName->setQelNeeded(true);
    btnNameAdd = new QToolButton(pnlClient);
    btnNameAdd->setObjectName(QStringLiteral("btnNameAdd"));
    btnNameAdd->setText(QStringLiteral("+"));
    btnNameAdd->setGeometry(x1 + w - 22, 28, 22, 22);
    // Code and department come from the chosen staff record, so both start disabled; CheckFMErr
    // enables them again only when they are empty.
    edtpcode = NewEdit("edtpcode", QStringLiteral("工　　号："), 8, at(x2, 0));
    edtpcode->setEnabled(false);
    edtdept = NewEdit("edtdept", QStringLiteral("科　　室："), 0, at(x1, 1));
    edtdept->setEnabled(false);
    btnsocode = NewLookup("btnsocode", QStringLiteral("服务对象："), at(x2, 1));
    btnsocode->setQelNeeded(true);
    edtpasswd = NewEdit("edtpasswd", QStringLiteral("密　　码："), 30, at(x1, 2));
    edtpasswd2 = NewEdit("edtpasswd2", QStringLiteral("确认密码："), 30, at(x2, 2));
    for (TkivLabeledEdit *e : {edtpasswd, edtpasswd2})
        e->setEchoMode(QLineEdit::Password);
    edtscode = NewEdit("edtscode", QStringLiteral("简　　码："), 1, at(x1, 3));
    btntitles = NewLookup("btntitles", QStringLiteral("职　　称："), at(x2, 3));
    btnroleid = NewLookup("btnroleid", QStringLiteral("角　　色："), at(x1, 4));
    btnroleid->setQelNeeded(true);
    cbbrecipelevel = NewLabelledCombo(pnlClient, "cbbrecipelevel", QStringLiteral("处方级别："), at(x2, 4));
    cbbpreciouslevel =
        NewLabelledCombo(pnlClient, "cbbpreciouslevel", QStringLiteral("贵重级别："), at(x1, 5));
    cbbanesthesialevel =
        NewLabelledCombo(pnlClient, "cbbanesthesialevel", QStringLiteral("麻醉级别："), at(x2, 5));
    cbbdruglevel = NewLabelledCombo(pnlClient, "cbbdruglevel", QStringLiteral("毒品级别："), at(x1, 6));
    cbbnervelevel = NewLabelledCombo(pnlClient, "cbbnervelevel", QStringLiteral("神经级别："), at(x2, 6));
    // The quick-add button carries the same id that quickAddStaff passes to the staff dialog's
    // initFm.
    SetComponentTag(btnNameAdd, kStaffAddID);

    // Picking a staff record copies its code, department and id; opening the drop-down first
    // rebuilds the search query from the text typed so far.
    bteName->OnQelSelected = [this](QObject *) { staffChosen(); };
    bteName->OnShowDropDown = [this](QObject *) { setSearchSql(); };
    connect(btnNameAdd, &QToolButton::clicked, this, [this] { quickAddStaff(); });
    // Reload takes personnelfilesid from the bound grid's current row. m_isNoErr is false when
    // there is no grid or when initModify fails.
    ac_Reload->OnExecute = [this](QObject *) {
        TkivInputGrid *sg = BoundGrid();
        m_isNoErr = sg && initModify(sg->GetValue(QStringLiteral("personnelfilesid")));
    };
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
}

bool TfUser::initFm(int iOpt, const QString &sValue, int)
{
    // The privilege id passed in is ignored; this dialog always opens under kMenuID.
    return TfDictDialog::initFm(iOpt, sValue, int(kMenuID));
}

void TfUser::setSearchSql()
{
    TqelParam *session = GetQelParam();
    // If the "Search" template of "fuser" can't be set, the lookup keeps its previous query.
    if (!session->setSqlAppCode(QStringLiteral("Search"), QStringLiteral("fuser")))
        return;
    session->qelResSql()->AddParam(QStringLiteral("condition"), bteName->text().trimmed(),
                                   qelStrQuoted);
    bteName->QelInputPara()->s_SQL = session->qelResSql()->getsql();
}

void TfUser::initControl()
{
    InitCodeLookupEdit(btnsocode, QStringLiteral("@sys_6"), true);
    InitCodeLookupEdit(btntitles, QStringLiteral("11"), true);
    btnroleid->QelHideColCount = 1;
    btnroleid->QelShowTitle = false;
    // The {QELHISV3} placeholder is matched against name, pinyin and wb alike, and only roles with
    // state 0 are offered.
    btnroleid->QelInputPara()->s_SQL =
        QStringLiteral("select id,name from  T_Sys_Role  where state = 0  and (name like "
                       "'%{QELHISV3}%' or pinyin like '%{QELHISV3}%' or wb like '%{QELHISV3}%')");
    bteName->QelHideColCount = 1;
    setSearchSql();
    OpenLevelCombos(accountEditors());
}

void TfUser::initAdd()
{
    BeginAdd();
    // Clearing the staff id means a save without a staff pick fails CheckFMErr's name check,
    // because RowId of the empty text is empty.
    m_sInitValues.clear();
    for (TkivLabeledEdit *e : {edtpcode, edtdept, edtpasswd, edtpasswd2, edtscode})
        e->clear();
    bteName->InitValue(QString(), QString());
    for (QWidget *w : {static_cast<QWidget *>(edtpasswd), static_cast<QWidget *>(edtpasswd2),
                       static_cast<QWidget *>(bteName), static_cast<QWidget *>(btnNameAdd)})
        w->setEnabled(true);
}

// sId is the staff id. An unparsable id returns false before any state changes; a valid one is
// stored back as the number's plain text, so " 12" becomes "12".
bool TfUser::initModify(const QString &sId)
{
    const auto id = RowId(sId);
    if (!id)
        return false;
    // From here on, FunSave treats the save as an update rather than an add.
    m_iOpt = 2;
    m_sInitValues = QString::number(*id);
    SetCaptionMark(QStringLiteral("【修改】"));
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    if (!dm || !session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fuser")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    // An empty query, a failed open or no matching row all report failure, leaving the editors as
    // they were.
    if (sql.isEmpty() || !OpenSQL(sql, dm->qry1) || dm->qry1->IsEmpty())
        return false;
    auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name)).trimmed();
    };
    edtpcode->setText(field("code"));
    bteName->InitValue(m_sInitValues, field("name"));
    edtdept->setText(field("dept"));
    ShowAccountRow(accountEditors(), dm);
    btnroleid->InitValue(field("roleid"), field("rolename"));
    m_sOldName = bteName->text();
    // The editors are already filled at this point, but a staff record without a department makes
    // the whole modify report failure.
    if (field("deptid").isEmpty()) {
        ShowHintMessage(QStringLiteral("科室不能为空，请到人事档案设置要科室！"), true, 1500);
        return false;
    }
    // The stored password is never read back: the edits stay empty and the save keeps it.
    for (TkivLabeledEdit *e : {edtpasswd, edtpasswd2})
        e->clear();
    // On modify, neither the staff record nor the password can be changed from this dialog.
    for (QWidget *w : {static_cast<QWidget *>(edtpasswd), static_cast<QWidget *>(edtpasswd2),
                       static_cast<QWidget *>(bteName), static_cast<QWidget *>(btnNameAdd)})
        w->setEnabled(false);
    return true;
}

TAccountEditors TfUser::accountEditors() const
{
    return {btnsocode,      btntitles,          edtscode,     cbbrecipelevel,
            cbbpreciouslevel, cbbanesthesialevel, cbbdruglevel, cbbnervelevel};
}

void TfUser::staffChosen()
{
    // The lookup's result columns are named "编号", "科室" and "id"; a missing column gives an empty
    // text.
    edtpcode->setText(bteName->getFieldByName(QStringLiteral("编号"), QString()).trimmed());
    edtdept->setText(bteName->getFieldByName(QStringLiteral("科室"), QString()).trimmed());
    m_sInitValues = bteName->getFieldByName(QStringLiteral("id"), QString()).trimmed();
    // Each new staff pick resets the service object and title to their defaults.
    btnsocode->SetDefaultValue();
    btntitles->SetDefaultValue();
}

void TfUser::quickAddStaff()
{
    auto dialog = std::make_unique<TfPersonnelFiles>();
    // The staff dialog opens in add mode (1); if it fails to initialise, or the user cancels it,
    // nothing here changes.
    if (!dialog->initFm(1, QString(), int(kStaffAddID)))
        return;
    ShowModalDialog(dialog.get());
    if (!dialog->m_isOK)
        return;
    if (dialog->m_isUser) {
        // The staff dialog made the account as well: nothing is left to do here.
        m_isOK = true;
        close();
        return;
    }
    const auto id = RowId(dialog->m_sOnlyid);
    TDM *dm = GetDM();
    // The name is cleared before the query runs. If the id is bad or the query fails, the empty
    // name then stops the save in CheckFMErr.
    bteName->InitValue(QString(), QString());
    if (!id || !dm ||
        !OpenSQL(QStringLiteral("select a.name,a.code,dept.name deptname from "
                                "v_bas_personnel_files a    left join v_bas_dept dept on "
                                "dept.id = a.deptid where a.id = ") +
                     QString::number(*id),
                 dm->qry1))
        return;
    // Once the staff record is read, its id becomes the dialog's staff id and focus moves to the
    // password for the new account.
    m_sInitValues = QString::number(*id);
    bteName->InitValue(m_sInitValues, dm->getFieldByName(QStringLiteral("name")).trimmed());
    edtpcode->setText(dm->getFieldByName(QStringLiteral("code")).trimmed());
    edtdept->setText(dm->getFieldByName(QStringLiteral("deptname")).trimmed());
    SetControlFocus(edtpasswd);
}

// Returns true when at least one error was added; FunSave treats true as failure. An empty code or
// department re-enables its edit so the user can type it.
bool TfUser::CheckFMErr()
{
    TEditErrors errors(this, {edtpcode, bteName, edtdept, edtpasswd, btnsocode, btnroleid});
    const QString code = edtpcode->text().trimmed();
    if (code.size() > 8)
        errors.Add(edtpcode, QStringLiteral("编号超出范围"));
    if (code.isEmpty()) {
        edtpcode->setEnabled(true);
        errors.Add(edtpcode, QStringLiteral("工号不可为空"));
    }
    // A typed name alone is not enough: a staff id must have come from the lookup, quick add or
    // modify.
    if (bteName->text().trimmed().isEmpty() || !RowId(m_sInitValues)) {
        bteName->setEnabled(true);
        errors.Add(bteName, QStringLiteral("姓名不可为空"));
    }
    if (edtdept->text().trimmed().isEmpty()) {
        edtdept->setEnabled(true);
        errors.Add(edtdept, QStringLiteral("科室不可为空"));
    }
    // On a mismatch, both password edits are cleared and re-enabled, and the remaining checks are
    // skipped. On modify, both are disabled and empty, so this never fires.
    if (edtpasswd->text() != edtpasswd2->text()) {
        for (TkivLabeledEdit *e : {edtpasswd, edtpasswd2}) {
            e->clear();
            e->setEnabled(true);
        }
        errors.Add(edtpasswd, QStringLiteral("两次输入密码不一致"));
        return errors.Finish();
    }
    if (btnsocode->QelValue().trimmed().isEmpty())
        errors.Add(btnsocode, QStringLiteral("服务对象不可为空"));
    if (!RowId(btnroleid->QelValue()) || btnroleid->text().trimmed().isEmpty())
        errors.Add(btnroleid, QStringLiteral("角色不能为空"));
    return errors.Finish();
}

bool TfUser::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    // A save already running under the form's event lock makes this call return false without
    // doing anything.
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const bool adding = m_iOpt != 2;
    // The fallback 0 is never written, because CheckFMErr has already rejected a staff id that
    // doesn't parse.
    const QString staffId = QString::number(RowId(m_sInitValues).value_or(0));
    const QString code = edtpcode->text().trimmed();
    TStringList sqls;
    // Only an add sends a password digest, built from the code and the typed text (which may be
    // empty); a modify passes an empty text with adding false.
    sqls.Add(AccountStatement(accountEditors(), staffId, adding,
                              adding ? AccountPassword(code, edtpasswd->text()) : QString()));
    // The role is stored on the staff record rather than on the account, in the same transaction.
    sqls.Add(QStringLiteral("update  T_Bas_Personnel_Files set roleid =") +
             QString::number(RowId(btnroleid->QelValue()).value_or(0)) +
             QStringLiteral(" where id =") + staffId);
    // Parameter rights are granted only to new accounts, and only when the system parameter reads
    // "0".
    if (adding && GetQelParam()->getSysParam(qel::params::kSysAccountParamRights).trimmed() == u"0")
        sqls.Add(QStringLiteral("exec P_ParamPrivilege ") + SqlQuoted(code));
    if (!TransSQL(sqls)) {
        // When a failed add already has an account for this staff id, that is named as the cause;
        // any other failure only returns false.
        if (adding && CountOf(this, QStringLiteral("select count(*) count from T_Bas_user where "
                                                   "personnelfilesid = ") +
                                        staffId) > 0)
            ShowHintMessage(QStringLiteral("该编号已有账号！"), true, 1500);
        return false;
    }
    SaveDone(bteName->text().trimmed(), btnsocode);
    return true;
}

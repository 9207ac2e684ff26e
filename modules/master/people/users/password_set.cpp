/*
 * Changes the logged-in operator's own password. initFm ignores its arguments and opens on the
 * session's operator code, which initControl shows read-only next to the operator name while
 * clearing the three password edits. The save checks that both new-password edits are filled and
 * equal, then looks up the staff id of the account linked to the staff row whose code is the
 * operator code. It passes the change to ChangePassword with a where-clause on that id; the result
 * chooses the hint, and success logs the change, sets m_isOK and closes the dialog.
 */
#include "modules/master/people/users/password_set.h"

#include "controls/grids/edits/line_edits.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/people/account_password.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/ado/ado_query.h"

#include <QCheckBox>
#include <QLabel>

using qel::guards::RowId;

TfPasswardSet::TfPasswardSet(QWidget *parent, qint64 tag) : TfInputBase(parent, tag)
{
    setObjectName(QStringLiteral("fPasswardSet"));
    setWindowTitle(QStringLiteral("密码修改"));
    resize(340, 280);
    auto *group = new QLabel(QStringLiteral("修改密码："), pnlClient);
    group->setGeometry(16, 4, 200, 18);
    edtaccname = NewEdit("edtaccname", QStringLiteral("登录账户："), 0, QRect(100, 28, 190, 22));
    edtOptName = NewEdit("edtOptName", QStringLiteral("账户名称："), 0, QRect(100, 62, 190, 22));
    for (TkivLabeledEdit *e : {edtaccname, edtOptName})
        e->setReadOnly(true);
    edtoldpwd = NewEdit("edtoldpwd", QStringLiteral("原 密 码："), 30, QRect(100, 96, 190, 22));
    edtnewpwd = NewEdit("edtnewpwd", QStringLiteral("新 密 码："), 30, QRect(100, 130, 190, 22));
    edtconfpwd = NewEdit("edtconfpwd", QStringLiteral("确认密码："), 30, QRect(100, 164, 190, 22));
    for (TkivLabeledEdit *e : {edtoldpwd, edtnewpwd, edtconfpwd})
        e->setEchoMode(QLineEdit::Password);
    chkSeries->hide();
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
    LoadBackground();
}

bool TfPasswardSet::initFm(int, const QString &, int)
{
    // The option is always 2 and the privilege is always kMenuID, whatever the caller passed.
    TfInputBase::initFm(2, GetQelParam()->m_opterCode, int(kMenuID));
    m_sInitValues = GetQelParam()->m_opterCode;
    chkSeries->hide();
    initControl();
    return true;
}

void TfPasswardSet::initControl()
{
    edtaccname->setText(m_sInitValues);
    edtOptName->setText(GetQelParam()->m_opterName);
    for (TkivLabeledEdit *e : {edtoldpwd, edtnewpwd, edtconfpwd})
        e->clear();
}

bool TfPasswardSet::CheckFMErr()
{
    // TEditErrors collects per-edit messages for the two new-password edits. Finish returns true
    // once any message was added, which is why act_SaveExecute stops when CheckFMErr returns true.
    qel::baseforms::TEditErrors errors(this, {edtnewpwd, edtconfpwd});
    if (edtnewpwd->text().isEmpty())
        errors.Add(edtnewpwd, QStringLiteral("新密码不可为空！"));
    if (edtconfpwd->text().isEmpty())
        errors.Add(edtconfpwd, QStringLiteral("确认密码不可为空！"));
    return errors.Finish();
}

bool TfPasswardSet::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    // The comparison is exact with no trimming, so "abc " and "abc" count as different.
    if (edtnewpwd->text() != edtconfpwd->text()) {
        ShowHintMessage(QStringLiteral("两次输入密码不一致"), true, 1500);
        SetControlFocus(edtnewpwd);
        return false;
    }
    TDM *dm = GetDM();
    // The filter on b.code keeps only accounts linked to a staff row with the operator's code.
    // With no such row the field is empty, RowId rejects it and the result becomes WrongOld.
    if (!dm || !OpenSQL(QStringLiteral("select a.PersonnelFilesid from t_bas_user a left join "
                                       "T_Bas_Personnel_Files b on a.PersonnelFilesid = b.id "
                                       "where b.code = ") +
                            SqlQuoted(m_sInitValues),
                        dm->qry1))
        return false;
    const auto staffId = RowId(dm->getFieldByName(QStringLiteral("PersonnelFilesid")));
    using namespace qel::master::people;
    // Without an account there is nothing to compare with: read like a wrong password.
    const TPasswordChange result =
        staffId ? ChangePassword(this, QStringLiteral("PersonnelFilesid = ") +
                                           QString::number(*staffId),
                                 m_sInitValues, edtoldpwd->text(), edtnewpwd->text())
                : TPasswordChange::WrongOld;
    if (result == TPasswordChange::WrongOld) {
        ShowHintMessage(QStringLiteral("原密码错误"), true, 1500);
        SetControlFocus(edtoldpwd);
        return false;
    }
    if (result == TPasswordChange::Failed) {
        ShowHintMessage(QStringLiteral("修改密码失败"), true, 1500);
        return false;
    }
    ShowHintMessage(QStringLiteral("修改密码成功"), false, 1500);
    // The log entry joins the window caption and the operator code, and also keys it by the code.
    SetLogByDB(BaseCaption() + QLatin1Char(':') + m_sInitValues, m_sInitValues);
    m_isOK = true;
    close();
    return true;
}

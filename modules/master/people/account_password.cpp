#include "modules/master/people/account_password.h"

#include "core/session/app_para.h"
#include "core/session/password_digest.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "core/transport/tcp_client.h"
#include "framework/qel_form.h"
#include "modules/inpatient/registration/guarded_write.h"

namespace qel::master::people
{

QString AccountPassword(const QString &staffCode, const QString &password)
{
    // The login salts with the code as it compares it: trailing blanks do not count.
    return PasswordDigest(TqelParam::LoginCode(staffCode), password);
}

QString PasswordChangeSql(const QString &keyCondition, const QString &staffCode,
                          const QString &oldPassword, const QString &newPassword)
{
    if (keyCondition.trimmed().isEmpty())
        return QString();
    QString match = QStringLiteral("password = ") +
                    SqlQuoted(AccountPassword(staffCode, oldPassword));
    // A legacy clear row: the login's one clear try. A typed digest never counts as clear
    // text, and a digest-shaped row is never compared with the typed text.
    if (!oldPassword.startsWith(u"pbkdf2$"))
        match = QLatin1Char('(') + match + QStringLiteral(" or (password = ") +
                SqlQuoted(oldPassword) + QStringLiteral(" and password not like 'pbkdf2$%'))");
    return QStringLiteral("update t_bas_user set password = ") +
           SqlQuoted(AccountPassword(staffCode, newPassword)) + QStringLiteral(" where ") +
           keyCondition + QStringLiteral(" and ") + match;
}

TPasswordChange ChangePassword(TQelForm *form, const QString &keyCondition,
                               const QString &staffCode, const QString &oldPassword,
                               const QString &newPassword)
{
    const QString sql = PasswordChangeSql(keyCondition, staffCode, oldPassword, newPassword);
    if (!form || sql.isEmpty())
        return TPasswordChange::WrongOld;
    if (!form->ExecSQL(sql))
        return TPasswordChange::Failed;
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    // A reply without a count cannot prove the old password matched.
    return client && qel::inpatient::AffectedRows(client->LastError()) == 1
               ? TPasswordChange::Changed
               : TPasswordChange::WrongOld;
}

} // namespace qel::master::people

/*
 * Composes and runs password changes for login accounts. PasswordChangeSql builds a guarded update
 * that matches either the old digest or, with legacy, a stored clear value not in digest form.
 * ChangePassword sends the digest form first. It tries the clear form only when nothing changed
 * and a count shows the row still holds a clear password. The affected-row count of each reply
 * decides the outcome, so every statement goes out on its own.
 */
#include "modules/master/people/account_password.h"

#include "core/session/app_para.h"
#include "core/session/password_digest.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "core/transport/tcp_client.h"
#include "framework/qel_form.h"
#include "modules/shared/guards/guarded_write.h"
#include "modules/shared/baseforms/dialog_fields.h"

namespace qel::master::people
{

QString AccountPassword(const QString &staffCode, const QString &password)
{
    // The login salts with the code as it compares it: trailing blanks do not count.
    return PasswordDigest(TqelParam::LoginCode(staffCode), password);
}

QString PasswordChangeSql(const QString &keyCondition, const QString &staffCode,
                          const QString &oldPassword, const QString &newPassword, bool legacy)
{
    // An empty key would leave the where clause with nothing to name the row. A typed old password
    // that begins with pbkdf2$ is refused for a legacy change, so a stored digest is never matched
    // by its text. Both cases yield no statement.
    if (keyCondition.trimmed().isEmpty() || (legacy && oldPassword.startsWith(u"pbkdf2$")))
        return QString();
    // Example: with key "id = 5", the digest form gives update t_bas_user set password = '<new
    // digest>' where id = 5 and password = '<old digest>'.
    const QString match =
        legacy ? QStringLiteral("password = ") + SqlQuoted(oldPassword) +
                     QStringLiteral(" and password not like 'pbkdf2$%'")
               : QStringLiteral("password = ") +
                     SqlQuoted(AccountPassword(staffCode, oldPassword));
    return QStringLiteral("update t_bas_user set password = ") +
           SqlQuoted(AccountPassword(staffCode, newPassword)) + QStringLiteral(" where ") +
           keyCondition + QStringLiteral(" and ") + match;
}

namespace
{
// Sends sql alone: 1 when it changed one row, 0 when none, -1 when the server refused it.
int changedRows(TQelForm *form, const QString &sql)
{
    // ExecSQL false means the server refused the statement, which ChangePassword reports as
    // Failed.
    if (!form->ExecSQL(sql))
        return -1;
    TAppPara *para = GetAppPara();
    // Without the app parameters or a client there is no reply to read, so the change counts as
    // not made.
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    // A reply without a count cannot prove the old password matched.
    return client && qel::guards::AffectedRows(client->LastError()) == 1 ? 1 : 0;
}
} // namespace

TPasswordChange ChangePassword(TQelForm *form, const QString &keyCondition,
                               const QString &staffCode, const QString &oldPassword,
                               const QString &newPassword)
{
    const QString sql = PasswordChangeSql(keyCondition, staffCode, oldPassword, newPassword);
    // A null form or an empty key both come back as WrongOld, not Failed.
    if (!form || sql.isEmpty())
        return TPasswordChange::WrongOld;
    int changed = changedRows(form, sql);
    if (changed == 0) {
        // Whether the row still holds a clear password; the count reads no password.
        const QString legacy =
            PasswordChangeSql(keyCondition, staffCode, oldPassword, newPassword, true);
        // The legacy statement is empty when the typed old password has the digest form; the count
        // is then skipped and the result stays WrongOld.
        if (!legacy.isEmpty() &&
            qel::baseforms::CountOf(form, QStringLiteral("select count(*) count from t_bas_user "
                                                         "where ") +
                                              keyCondition +
                                              QStringLiteral(" and password not like "
                                                             "'pbkdf2$%'")) > 0)
            changed = changedRows(form, legacy);
    }
    // A -1 from either attempt means Failed, exactly one changed row means Changed, and anything
    // else means WrongOld.
    return changed < 0 ? TPasswordChange::Failed
                       : changed == 1 ? TPasswordChange::Changed : TPasswordChange::WrongOld;
}

} // namespace qel::master::people

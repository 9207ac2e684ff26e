#pragma once
// Passwords of login accounts (T_Bas_user.password) as the staff, account and password
// windows write them. The stored value is always the login's digest (PasswordDigest,
// salted with the staff code), an empty password included; no window reads a stored
// password back. A change of password is one statement that writes the new digest only
// where the row still holds the digest of the old one, sent alone and checked by its
// affected rows, so two changes racing with one old password cannot both succeed. Only a
// row still holding a clear password from before digests gets a second statement that
// compares the typed text, exactly as the login's one clear try does, and rewrites it.

#include <QString>

class TQelForm;

namespace qel::master::people
{

// The stored text of password for the account of staffCode.
QString AccountPassword(const QString &staffCode, const QString &password);

// The change statement for the account row the key condition names (composed by the
// caller: "id = 5", "PersonnelFilesid = 7"); with legacy, the one for a row that still holds
// the clear old password. Empty when the key is empty, or for a legacy change whose typed
// text has the digest form (a digest never counts as a clear password).
QString PasswordChangeSql(const QString &keyCondition, const QString &staffCode,
                          const QString &oldPassword, const QString &newPassword,
                          bool legacy = false);

enum class TPasswordChange { Changed, WrongOld, Failed };

// Runs the change through the form alone. WrongOld when no row changed (the old password
// did not match, or the account is gone); Failed when the server refused the statement
// (the form has shown its error).
TPasswordChange ChangePassword(TQelForm *form, const QString &keyCondition,
                               const QString &staffCode, const QString &oldPassword,
                               const QString &newPassword);

} // namespace qel::master::people

#pragma once
// The client statements that compare a stored login password, answered by the server
// itself: no client statement reads a stored password (rights_guard.h), so under the client
// rules they would find nothing. Each is recognised by its exact shape, as the login window
// and the password windows send it; a text with anything more runs under the client rules.
// An answer tells no more than a login try: whether the given password is the stored one.
//   - the login query: the account's row when code and password are an account's, its
//     password column holding the given text, and the user those credentials name;
//   - the login's count of the code's accounts still holding a clear (or an empty) password;
//   - the password change's count of its row still holding a clear password, answered to
//     the row's own user and to a user who may change every login; refused as the rights
//     guard refuses to anybody else and before a login;
//   - the password change, and the login's rewrite of a clear password: the new password
//     is written only where the old one is stored, as the client's own write (the rights
//     guard decides whose password the connection may change).

#include "peers/appserver/sql_engine.h"

#include <QString>
#include <optional>

namespace qel::appserver
{

struct PasswordQueryAnswer {
    SqlOutcome outcome;
    // For the login query: the user its credentials name (0: none).
    std::optional<qint64> loginUser;
};

// An OpenSQL text of one of the shapes above, answered on s; nullopt for any other text.
std::optional<PasswordQueryAnswer> AnswerPasswordQuery(SqlSession &s, const QString &sql,
                                                       int timeoutSec);

// An ExecSQL text changing a password where the old one is stored, run on s as one write
// transaction; nullopt for any other text.
std::optional<SqlOutcome> AnswerPasswordChange(SqlSession &s, const QString &sql, int timeoutSec);

} // namespace qel::appserver

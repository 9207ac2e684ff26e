#pragma once
// Removes secrets from SQL text before it is logged or shown: password digests
// ("pbkdf2$" + hex), string literals compared with or assigned to a password-like
// column (password, passwd, pwd, pin and names containing them), and the values of
// such columns in "insert into t(cols) values(...)". Everything else stays readable.

#include <QString>

QString RedactSqlSecrets(const QString &sql);

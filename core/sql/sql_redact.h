#pragma once
// Removes secrets from SQL text before it is logged or shown: password digests
// ("pbkdf2$" + hex) anywhere, and the values compared with or assigned to a
// secret-like column (password, passwd, pwd, pin, secret, 密码 and names holding them)
// in "=", "<>", "!=", "like", "in (...)" and the reversed "'x' = password" forms, and
// in "insert into t(cols) values(...)"; an unquoted value ("Password=s3cret;") up to
// the next ";", ",", ")" or blank. A token scanner walks the text, so a literal of any
// length is read whole. It fails closed: when the text cannot be read (an open
// literal or comment, a secret column compared with something that is no value),
// everything after the first secret-like name is replaced.

#include <QString>

QString RedactSqlSecrets(const QString &sql);

#pragma once
// Stored form of passwords and card PINs: PBKDF2-HMAC-SHA256 of the secret, salted with
// a fixed system prefix plus the lower-cased owner code (user code, or card number for
// PINs), 100,000 rounds, written "pbkdf2$" + 64 lower-case hex digits. The login SQL
// compares this text where it once compared the clear password. Never log either form.

#include <QString>

constexpr int PasswordDigestRounds = 100000;
// Part of every salt; changing it invalidates every stored digest.
extern const QString PasswordSaltPrefix;

// The stored text for owner code and secret.
QString PasswordDigest(const QString &ownerCode, const QString &secret);
// Whether a stored or typed text has the digest form ("pbkdf2$" + 64 hex digits).
bool IsPasswordDigest(const QString &text);

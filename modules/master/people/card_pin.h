#pragma once
// Card PIN writes under the digest scheme (core/session/password_digest.h, salted with the
// card number): the PIN itself never enters a reply, a log line or a stored row. Each
// statement carries the condition it relies on, so the server's affected-row count tells
// the caller what happened:
//   set/reset: the digest and a zero wrong-PIN count;
//   change:    the same, only where the row holds the old PIN (its digest, or a legacy
//              clear PIN, which is thereby rewritten); no row touched: the old PIN was wrong;
//   entry:     the wrong-PIN count raised only while it is at most 3 and the stored digest
//              differs: one row touched is a wrong PIN, none a right PIN or a locked card.
//   legacy:    a row holding the typed PIN in clear gets its digest (sent once before an
//              entry is counted).

#include <QString>

class TkivTCPClient;

namespace qel::people
{

// Wrong entries allowed before the card locks: a count of 3 may still be asked.
constexpr int MaxPinErrors = 3;

QString SetPinStatement(const QString &cardNo, const QString &pin);
QString ChangePinStatement(const QString &cardNo, const QString &oldPin, const QString &newPin);
QString CountWrongPinStatement(const QString &cardNo, const QString &pin);
QString UpgradeLegacyPinStatement(const QString &cardNo, const QString &pin);

enum class TPinEntry { Right, Wrong, Locked, Failed };

// Checks a typed PIN against the card: the legacy upgrade, then the counting update, each
// sent alone; a count of none is told apart by reading the count back.
TPinEntry EnterPin(TkivTCPClient *client, const QString &cardNo, const QString &pin);

} // namespace qel::people

#pragma once
// Card PIN writes under the digest scheme (core/session/password_digest.h, salted with the
// card number): a typed PIN goes on the wire only inside its digest, except for the one
// clear try a card still holding a PIN from before digests gets, and never enters a reply,
// a log line or a stored row. A card is addressed by number and class, since numbers are
// unique within a class only. Each statement carries the condition it relies on, so the
// server's affected-row count tells the caller what happened:
//   set/reset: the digest and a zero wrong-PIN count;
//   change:    the same, only where the row holds the digest of the old PIN; no row touched:
//              the old PIN was wrong (or the row holds a legacy clear PIN, see below);
//   entry:     the wrong-PIN count raised only while it is at most 3 and the stored digest
//              differs: one row touched is a wrong PIN, none a right PIN or a locked card.
// Legacy rows: only after the digest failed, and only when the card's row holds a
// non-empty PIN that is no digest (a count that reads no PIN tells), the typed PIN is
// compared in clear once; a match rewrites the row with the digest (an entry also takes
// back the count the digest's failure raised).

#include <QString>

class TkivTCPClient;

namespace qel::people
{

// Wrong entries allowed before the card locks: a count of 3 may still be asked.
constexpr int MaxPinErrors = 3;

struct TPinCard {
    QString cardNo;
    QString cardClass; // empty: the number alone (a site whose card template lacks it)
};

QString SetPinStatement(const TPinCard &card, const QString &pin);
QString ChangePinStatement(const TPinCard &card, const QString &oldPin, const QString &newPin);
QString CountWrongPinStatement(const TPinCard &card, const QString &pin);
// The clear tries of a legacy row; empty for an empty PIN or one shaped like a digest.
QString LegacyChangePinStatement(const TPinCard &card, const QString &oldPin,
                                 const QString &newPin);
QString LegacyEntryPinStatement(const TPinCard &card, const QString &pin);

enum class TPinEntry { Right, Wrong, Locked, Failed };

// Checks a typed PIN against the card: the counting update with the digest, sent alone; a
// count of none is told apart by reading the count back; a counted miss on a legacy row
// gets its one clear try.
TPinEntry EnterPin(TkivTCPClient *client, const TPinCard &card, const QString &pin);

enum class TPinChange { Changed, WrongOld, Failed };

// Changes the PIN where the old one matches (digest first, then a legacy row's clear try),
// each statement sent alone and judged by its row count.
TPinChange ChangePin(TkivTCPClient *client, const TPinCard &card, const QString &oldPin,
                     const QString &newPin);

} // namespace qel::people

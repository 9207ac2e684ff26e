/*
 * Builds the card PIN statements and runs the entry and change flows over T_Bas_Card. Stored PINs
 * are digests salted with the card number. Rows from before digests still hold the clear PIN and
 * are rewritten to the digest on their first right entry or change. EnterPin counts a wrong PIN in
 * the same statement that tests it, then reads the error count back to decide on a lock. ChangePin
 * guards the new value on the old one, and each statement is sent alone so its affected-row count
 * answers the question.
 */
#include "modules/master/people/card_pin.h"

#include "core/session/password_digest.h"
#include "core/text/text_utils.h"
#include "core/transport/tcp_client.h"
#include "modules/master/people/patient_record.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

namespace qel::people
{

namespace
{
QString cardCondition(const TPinCard &card)
{
    // The card class narrows the match only when it is given; with it blank, every row with the
    // card number matches.
    QString sql = QStringLiteral(" where cardno =") + SqlQuoted(card.cardNo);
    if (!card.cardClass.trimmed().isEmpty())
        sql += QStringLiteral(" and CardClassID=") + SqlQuoted(card.cardClass.trimmed());
    return sql;
}

// A PIN of digits only can never equal a digest, nor an empty stored PIN a digest.
QString digestOf(const TPinCard &card, const QString &pin)
{
    // An empty PIN is stored and compared as empty text, so it matches only a row whose password
    // is empty.
    return pin.isEmpty() ? QString() : PasswordDigest(card.cardNo, pin);
}

// A stored PIN from before digests: not empty, not a digest.
QString legacyCondition()
{
    return QStringLiteral(" and password<>'' and password not like 'pbkdf2$%'");
}

bool clearTryAllowed(const QString &pin)
{
    // Typed text in digest form is never tried as a clear PIN, so it cannot match a stored digest
    // by its text.
    return !pin.isEmpty() && !IsPasswordDigest(pin);
}

qint64 execCount(TkivTCPClient *client, const QString &sql)
{
    // Returns -1 for no client, no ExecSQL handler or a refused statement; otherwise the affected
    // rows the reply reports.
    if (!client || !client->ExecSQL || !client->ExecSQL(sql, QString()))
        return -1;
    return AffectedRows(client->LastError());
}

// The card's rows holding a legacy PIN (the count reads no PIN); -1 when it fails.
qint64 legacyRows(TkivTCPClient *client, const TPinCard &card)
{
    TADOQuery q;
    if (!client || !client->OpenSQL ||
        !client->OpenSQL(QStringLiteral("select count(*) count from T_Bas_Card") +
                             cardCondition(card) + legacyCondition(),
                         &q, QString(), false) ||
        q.IsEmpty())
        return -1;
    TField *f = q.FieldByName(QStringLiteral("count"));
    // A missing count column counts as a failure, not as zero.
    return f ? f->AsInteger() : -1;
}
} // namespace

QString SetPinStatement(const TPinCard &card, const QString &pin)
{
    // Setting a PIN also resets the error count to 0, and the digest of the new PIN replaces
    // whatever was stored.
    return QStringLiteral("update T_Bas_Card set password=") + SqlQuoted(digestOf(card, pin)) +
           QStringLiteral(",passErrTimes='0'") + cardCondition(card);
}

QString ChangePinStatement(const TPinCard &card, const QString &oldPin, const QString &newPin)
{
    // The old digest joins the where clause, so a wrong old PIN changes no row.
    return SetPinStatement(card, newPin) + QStringLiteral(" and password=") +
           SqlQuoted(digestOf(card, oldPin));
}

QString LegacyChangePinStatement(const TPinCard &card, const QString &oldPin, const QString &newPin)
{
    if (!clearTryAllowed(oldPin))
        return QString();
    // The clear old PIN is compared only on rows the legacy condition admits, and the new PIN is
    // still stored as a digest.
    return SetPinStatement(card, newPin) + legacyCondition() + QStringLiteral(" and password=") +
           SqlQuoted(oldPin);
}

QString CountWrongPinStatement(const TPinCard &card, const QString &pin)
{
    // The count rises only while it is at most MaxPinErrors and the stored value differs from this
    // PIN's digest. One changed row therefore means a wrong PIN; none means a right one, or a card
    // already past the limit.
    return QStringLiteral("update T_Bas_Card set passErrTimes=passErrTimes+1") +
           cardCondition(card) + QStringLiteral(" and passErrTimes<=") +
           QString::number(MaxPinErrors) + QStringLiteral(" and password<>") +
           SqlQuoted(digestOf(card, pin));
}

QString LegacyEntryPinStatement(const TPinCard &card, const QString &pin)
{
    if (!clearTryAllowed(pin))
        return QString();
    // The digest's miss raised the count; a right clear PIN takes that back.
    return QStringLiteral("update T_Bas_Card set password=") + SqlQuoted(digestOf(card, pin)) +
           QStringLiteral(",passErrTimes=passErrTimes-1") + cardCondition(card) +
           legacyCondition() + QStringLiteral(" and passErrTimes>0 and password=") + SqlQuoted(pin);
}

TPinEntry EnterPin(TkivTCPClient *client, const TPinCard &card, const QString &pin)
{
    // A null client also gives -1 here, so the reads further down always have a client.
    const qint64 counted = execCount(client, CountWrongPinStatement(card, pin));
    if (counted < 0)
        return TPinEntry::Failed;
    // A miss on the digest is a final Wrong unless the row still holds a clear PIN equal to this
    // text.
    if (counted > 0) {
        const QString legacy = LegacyEntryPinStatement(card, pin);
        if (legacy.isEmpty())
            return TPinEntry::Wrong;
        const qint64 rows = legacyRows(client, card);
        if (rows < 0)
            return TPinEntry::Failed;
        if (rows == 0)
            return TPinEntry::Wrong;
        const qint64 upgraded = execCount(client, legacy);
        if (upgraded < 0)
            return TPinEntry::Failed;
        return upgraded > 0 ? TPinEntry::Right : TPinEntry::Wrong;
    }
    // No row changed, so either the digest matched or the count was already past MaxPinErrors, and
    // reading the count tells them apart. Example: at MaxPinErrors, a wrong PIN raises the count
    // one past the limit and returns Wrong. Every later entry, right or wrong, changes nothing and
    // reads Locked.
    TADOQuery q;
    if (!client->OpenSQL ||
        !client->OpenSQL(QStringLiteral("select passErrTimes from T_Bas_Card") +
                             cardCondition(card),
                         &q, QString(), false) ||
        q.IsEmpty())
        return TPinEntry::Failed;
    TField *f = q.FieldByName(QStringLiteral("passErrTimes"));
    return f && f->AsInteger() > MaxPinErrors ? TPinEntry::Locked : TPinEntry::Right;
}

TPinChange ChangePin(TkivTCPClient *client, const TPinCard &card, const QString &oldPin,
                     const QString &newPin)
{
    // A refused first statement gives -1, which skips the legacy try and ends as Failed.
    qint64 changed = execCount(client, ChangePinStatement(card, oldPin, newPin));
    if (changed == 0) {
        const QString legacy = LegacyChangePinStatement(card, oldPin, newPin);
        if (legacy.isEmpty())
            return TPinChange::WrongOld;
        const qint64 rows = legacyRows(client, card);
        if (rows < 0)
            return TPinChange::Failed;
        // The clear comparison goes out only when a legacy row exists; otherwise the result stays
        // WrongOld.
        if (rows > 0)
            changed = execCount(client, legacy);
    }
    // Only exactly one changed row counts as Changed.
    return changed < 0    ? TPinChange::Failed
           : changed == 1 ? TPinChange::Changed
                          : TPinChange::WrongOld;
}

} // namespace qel::people

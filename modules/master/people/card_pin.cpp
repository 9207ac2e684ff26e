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
QString cardCondition(const QString &cardNo)
{
    return QStringLiteral(" where cardno =") + SqlQuoted(cardNo);
}

// A PIN of digits only can never equal a digest, nor an empty stored PIN a digest.
QString digestOf(const QString &cardNo, const QString &pin)
{
    return pin.isEmpty() ? QString() : PasswordDigest(cardNo, pin);
}

qint64 execCount(TkivTCPClient *client, const QString &sql)
{
    if (!client || !client->ExecSQL || !client->ExecSQL(sql, QString()))
        return -1;
    return AffectedRows(client->LastError());
}
} // namespace

QString SetPinStatement(const QString &cardNo, const QString &pin)
{
    return QStringLiteral("update T_Bas_Card set password=") +
           SqlQuoted(digestOf(cardNo, pin)) + QStringLiteral(",passErrTimes='0'") +
           cardCondition(cardNo);
}

QString ChangePinStatement(const QString &cardNo, const QString &oldPin, const QString &newPin)
{
    QString sql = SetPinStatement(cardNo, newPin) + QStringLiteral(" and (password=") +
                  SqlQuoted(digestOf(cardNo, oldPin));
    if (!oldPin.isEmpty())
        sql += QStringLiteral(" or password=") + SqlQuoted(oldPin);
    return sql + QLatin1Char(')');
}

QString CountWrongPinStatement(const QString &cardNo, const QString &pin)
{
    return QStringLiteral("update T_Bas_Card set passErrTimes=passErrTimes+1") +
           cardCondition(cardNo) + QStringLiteral(" and passErrTimes<=") +
           QString::number(MaxPinErrors) + QStringLiteral(" and password<>") +
           SqlQuoted(digestOf(cardNo, pin));
}

QString UpgradeLegacyPinStatement(const QString &cardNo, const QString &pin)
{
    return QStringLiteral("update T_Bas_Card set password=") +
           SqlQuoted(digestOf(cardNo, pin)) + cardCondition(cardNo) +
           QStringLiteral(" and password=") + SqlQuoted(pin);
}

TPinEntry EnterPin(TkivTCPClient *client, const QString &cardNo, const QString &pin)
{
    if (!pin.isEmpty() && execCount(client, UpgradeLegacyPinStatement(cardNo, pin)) < 0)
        return TPinEntry::Failed;
    const qint64 counted = execCount(client, CountWrongPinStatement(cardNo, pin));
    if (counted < 0)
        return TPinEntry::Failed;
    if (counted > 0)
        return TPinEntry::Wrong;
    TADOQuery q;
    if (!client->OpenSQL ||
        !client->OpenSQL(QStringLiteral("select passErrTimes from T_Bas_Card") +
                             cardCondition(cardNo),
                         &q, QString(), false) ||
        q.IsEmpty())
        return TPinEntry::Failed;
    TField *f = q.FieldByName(QStringLiteral("passErrTimes"));
    return f && f->AsInteger() > MaxPinErrors ? TPinEntry::Locked : TPinEntry::Right;
}

} // namespace qel::people

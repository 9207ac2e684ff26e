/*
 * Keeps the server's data locks as a mutex-guarded map from each key to the holder, time and
 * message of its lock. Lock text has the form "key1|key2=message", and every operation parses it
 * through keysOf. take succeeds or fails as a whole for each request, while isFree checks the keys
 * without taking them. release and releaseAll drop only the caller's own keys, but clear drops
 * keys whoever holds them.
 */
#include "peers/appserver/data_locks.h"

#include <QSet>
#include <QStringList>

namespace qel::appserver
{

QStringList DataLockTable::keysOf(const QString &text, QString *message)
{
    // Only the first '=' splits the text. For example, "a| b |a=note=x" gives the keys a and b and
    // the message note=x.
    const int eq = text.indexOf(QLatin1Char('='));
    const QString keys = eq < 0 ? text : text.left(eq);
    if (message)
        *message = eq < 0 ? QString() : text.mid(eq + 1);
    // Linear in the text: a release of many keys must not hold the table for long.
    QStringList out;
    QSet<QString> seen;
    for (const QString &k : keys.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString t = k.trimmed();
        if (!t.isEmpty() && !seen.contains(t)) {
            seen.insert(t);
            out << t;
        }
    }
    return out;
}

QString DataLockTable::busyText(const QString &key, const Lock &lock) const
{
    return QStringLiteral("数据已被锁定【%1】：%2:%3 于 %4 锁定 %5")
        .arg(key, lock.holder.address, lock.holder.client,
             lock.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), lock.message);
}

bool DataLockTable::take(const Holder &holder, const QString &text, QString &reply)
{
    QString message;
    const QStringList keys = keysOf(text, &message);
    if (keys.isEmpty()) {
        reply = QStringLiteral("锁定内容为空");
        return false;
    }
    QMutexLocker lock(&m_lock);
    // Every key is checked before any is inserted, so a request that meets one busy key takes
    // none. Keys that this connection already holds pass the check and get a new time and message
    // below.
    for (const QString &k : keys) {
        auto it = m_locks.constFind(k);
        if (it != m_locks.constEnd() && it->holder.connection != holder.connection) {
            reply = busyText(k, *it);
            return false;
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString &k : keys)
        m_locks.insert(k, Lock{holder, now, message});
    reply = text;
    return true;
}

void DataLockTable::release(quint32 connection, const QString &text)
{
    const QStringList keys = keysOf(text);
    QMutexLocker lock(&m_lock);
    for (const QString &k : keys) {
        auto it = m_locks.find(k);
        // Keys held by another connection stay in the table, and unknown keys are ignored.
        if (it != m_locks.end() && it->holder.connection == connection)
            m_locks.erase(it);
    }
}

bool DataLockTable::isFree(quint32 connection, const QString &text, QString &reply) const
{
    const QStringList keys = keysOf(text);
    QMutexLocker lock(&m_lock);
    for (const QString &k : keys) {
        auto it = m_locks.constFind(k);
        if (it != m_locks.constEnd() && it->holder.connection != connection) {
            reply = busyText(k, *it);
            return false;
        }
    }
    reply = text;
    return true;
}

QString DataLockTable::list() const
{
    QMutexLocker lock(&m_lock);
    QStringList lines;
    for (auto it = m_locks.constBegin(); it != m_locks.constEnd(); ++it) {
        QString msg = it->message;
        // A '|' in the message would add columns to the line, so it is turned into a space.
        msg.replace(QLatin1Char('|'), QLatin1Char(' '));
        lines << QStringList{it.key(), it->holder.address, it->holder.client,
                             it->time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), msg}
                     .join(QLatin1Char('|'));
    }
    // Each line starts with its key, so sorting puts the listing in key order whatever the map's
    // order.
    lines.sort();
    return lines.join(QStringLiteral("\r\n"));
}

void DataLockTable::clear(const QString &keysText)
{
    const QStringList keys = keysOf(keysText);
    QMutexLocker lock(&m_lock);
    for (const QString &k : keys)
        m_locks.remove(k);
}

void DataLockTable::releaseAll(quint32 connection)
{
    QMutexLocker lock(&m_lock);
    // erase returns the next element, so the loop advances only when nothing was removed.
    for (auto it = m_locks.begin(); it != m_locks.end();) {
        if (it->holder.connection == connection)
            it = m_locks.erase(it);
        else
            ++it;
    }
}

int DataLockTable::count() const
{
    QMutexLocker lock(&m_lock);
    return m_locks.size();
}

} // namespace qel::appserver

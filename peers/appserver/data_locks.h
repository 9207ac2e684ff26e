#pragma once
// Named data locks held per client connection and released when it closes. A lock text
// names one or more keys separated by "|", optionally followed by "=" and a message
// saying what is locked. Keys are granted all together or not at all.

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

namespace qel::appserver
{

class DataLockTable
{
public:
    struct Holder {
        quint32 connection = 0;
        QString address; // shown to other clients
        QString client;  // login text or client number
    };

    // Operation 0. True and reply = text when granted (keys this holder already has
    // count as granted); false and reply = who holds the first busy key.
    bool take(const Holder &holder, const QString &text, QString &reply);
    // Operation 2: releases the holder's own keys.
    void release(quint32 connection, const QString &text);
    // Operation 3: true when no other client holds any of the keys.
    bool isFree(quint32 connection, const QString &text, QString &reply) const;
    // Operation -1: one line per lock, "key|address|client|time|message".
    QString list() const;
    // Operation 1: releases the keys whoever holds them.
    void clear(const QString &keysText);
    void releaseAll(quint32 connection);
    int count() const;

private:
    struct Lock {
        Holder holder;
        QDateTime time;
        QString message;
    };
    static QStringList keysOf(const QString &text, QString *message = nullptr);
    QString busyText(const QString &key, const Lock &lock) const;

    mutable QMutex m_lock;
    QHash<QString, Lock> m_locks;
};

} // namespace qel::appserver

/*
 * Implements the helpers the procedure units share: status results, argument parsing, query
 * wrappers, money parsing and SQL literal building. It also holds NewKey, whose slot and counter
 * state is shared by every caller and guarded by one mutex.
 */
#include "peers/appserver/procedures/unit_helpers.h"

#include "core/session/app_para.h"
#include "peers/appserver/sql_engine.h"

#include <QDateTime>
#include <QMutex>
#include <sqlite3.h>

namespace qel::appserver::unit
{

ProcResult Refuse(const QString &text)
{
    return ProcResult::Refuse(StatusRow(1, text), text);
}

ProcResult Done()
{
    return ProcResult::Rows(StatusRow(0, QString()));
}

ProcResult RefuseOrAnswer(ProcContext &ctx, const QString &text)
{
    // sqlite3_get_autocommit gives 0 while a transaction is open on the connection. So inside one
    // this refuses, and outside it only answers with the status row.
    if (sqlite3_get_autocommit(ctx.session.handle()) == 0)
        return Refuse(text);
    return ProcResult::Rows(StatusRow(1, text));
}

std::optional<qint64> ArgId(const ProcedureCall &call, int i)
{
    bool ok = false;
    const qint64 id = call.args.value(i).toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

std::optional<qint64> ArgKey(const ProcedureCall &call, int i)
{
    const auto id = ArgId(call, i);
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

int ArgInt(const ProcedureCall &call, int i, int def)
{
    bool ok = false;
    const int v = call.args.value(i).toString().trimmed().toInt(&ok);
    return ok ? v : def;
}

std::optional<Rows> QueryRows(ProcContext &ctx, const QString &sql, QString *error)
{
    const SqlOutcome r = ctx.session.run(sql);
    if (!r.ok) {
        *error = r.error;
        return std::nullopt;
    }
    // A statement with no result set gives an empty list, not a failure.
    return r.rows ? r.rows->rows : Rows{};
}

std::optional<qint64> QueryCount(ProcContext &ctx, const QString &sql, QString *error)
{
    const auto rows = QueryRows(ctx, sql, error);
    if (!rows)
        return std::nullopt;
    if (rows->empty() || rows->front().empty())
        return 0;
    // A cell that is not a number reads as 0 through toLongLong.
    return rows->front().front().toLongLong();
}

Currency Money(const QVariant &v)
{
    Currency c;
    if (!Currency::tryParse(v.toString().trimmed(), c))
        return Currency();
    return c;
}

QString Quoted(const QString &text)
{
    // Each quote is doubled, so it's becomes 'it''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

QString IdList(const QList<qint64> &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

std::optional<QList<qint64>> ParseIdList(const QString &text)
{
    QList<qint64> ids;
    // Unlike babyOrderGuard's parsing, an empty piece fails here: both "1,,2" and an empty text
    // give nothing.
    for (const QString &piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            return std::nullopt;
        ids << id;
    }
    if (ids.isEmpty())
        return std::nullopt;
    return ids;
}

namespace
{
QMutex g_keyLock;
qint64 g_slotMs = -1; // start (ms) of the 4 ms slot of the last key
int g_inSlot = 0;     // keys drawn in that slot
} // namespace

qint64 NewKey()
{
    // The clients' clock form: the wall-clock time of day read as if it were UTC.
    const QDateTime local = QDateTime::currentDateTime();
    const qint64 ms = QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch();
    // ms is floored to a multiple of 4, negative values included. For example, 1003 gives 1000 and
    // -1 gives -4.
    const qint64 slot = ms - ((ms % 4) + 4) % 4;
    QMutexLocker lock(&g_keyLock);
    // A clock that steps back stays on the last slot; a full slot lends the next one.
    if (slot > g_slotMs) {
        g_slotMs = slot;
        g_inSlot = 0;
    } else if (g_inSlot >= 126) {
        g_slotMs += 4;
        g_inSlot = 0;
    }
    const int counter = ++g_inSlot;
    // The key is composed from the counter, two zero fields and the slot's start read as UTC.
    return TAppPara::ComposeHostKeyID(counter, 0, 0,
                                      QDateTime::fromMSecsSinceEpoch(g_slotMs, Qt::UTC));
}

} // namespace qel::appserver::unit
